// terrava-cli report: the quantity report of a project laid out by the report engine, as
// the program prints it, and written to PDF and page images. It needs Qt, without a
// display, and the engine library beside the tool.
#pragma once

// Adds the command to the tool.
void RegisterReportCommand();
