// Printing the laid-out pages: the print dialog, and the painting of a range of pages onto
// any paged device (a printer, a PDF file), each page scaled to the paper it lands on.
#pragma once

#include <functional>

class QPagedPaintDevice;
class QPrintDialog;
class QPrinter;
class QWidget;
class TLVXPageSet;
class ILVXProgressHandler;

// Paints the pages first..last (zero-based, clamped) onto the device, one paper each.
// With followPageSize the paper takes each page's size and orientation (PDF output);
// otherwise the device keeps its paper, turned to the page's orientation, and the page is
// scaled to fit it and centred. The number of pages painted; ELVXEngine when the device
// cannot be painted on.
int LVXPaintPages(const TLVXPageSet& pages, QPagedPaintDevice& device, int first, int last,
                  bool followPageSize, ILVXProgressHandler* progress = nullptr);

// The same on a printer: PDF output follows the page sizes, a real printer keeps its paper.
int LVXPrintPages(const TLVXPageSet& pages, QPrinter& printer, int first, int last);

// Shows the print dialog (all pages, a range, or the current page) and prints what was
// chosen; false when there is nothing to print or the dialog was cancelled.
bool LVXPrintWithDialog(const TLVXPageSet& pages, int currentPage, QWidget* parent);

// Runs the print dialog and gives its result (QDialog::Accepted or Rejected); tests
// replace it to answer the dialog. An empty function restores the modal dialog.
using TLVXPrintDialogRunner = std::function<int(QPrintDialog&)>;
void SetLVXPrintDialogRunner(TLVXPrintDialogRunner runner);
