// terrava-cli export: the table of squares written to a workbook by the same code as the
// program's "导出excel..", laid out by the shipped grid settings. It needs Qt Gui, without
// a display, and no widget.
#pragma once

// Adds the command to the tool.
void RegisterExportCommand();
