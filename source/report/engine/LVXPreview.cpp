/*
 * Wraps a preview widget behind the engine's preview interface. Page, zoom and layout commands are
 * forwarded to the widget, and every method checks that the widget still exists first. The
 * widget's page and scale signals are passed on to Events, and its rebuild request goes to
 * Rebuild. Printing and rebuilding report their errors in a message box instead of throwing. The
 * page container can be any ILVXPageContainer, but the widget and printing use it only when it is
 * a TLVXPageSet.
 */
#include "LVXPreview.h"

#include <QMessageBox>

#include <algorithm>

#include "LVXPageSet.h"
#include "LVXPreviewWidget.h"
#include "LVXPrinter.h"

// The widget is the connections' context, so the lambdas stop firing once it is destroyed. Events
// may be unset, in which case signals are dropped.
TLVXPreview::TLVXPreview(QWidget* window) : View(new TLVXPreviewWidget(window))
{
    QObject::connect(View, &TLVXPreviewWidget::pageChanged, View, [this] {
        if (Events)
            Events->PageChanged();
    });
    QObject::connect(View, &TLVXPreviewWidget::scaleChanged, View, [this] {
        if (Events)
            Events->ScaleChanged();
    });
    QObject::connect(View, &TLVXPreviewWidget::rebuildRequested, View,
                     [this] { RequestRebuild(); });
    // Without a window the view stays hidden rather than becoming a window of its own.
    if (window)
        View->show();
}

TLVXPreview::~TLVXPreview()
{
    // The preview deletes its widget here, even when the widget has a parent window.
    delete View.data();
}

TLVXPreviewWidget* TLVXPreview::Widget() const
{
    return View.data();
}

// Answers only ILVXRebuildRequest, adding a reference the caller must release. Any other id
// returns null and adds no reference.
void* TLVXPreview::QueryInterface(const std::string& iid) noexcept
{
    if (iid != IID_ILVXRebuildRequest)
        return nullptr;
    AddRef();
    return static_cast<ILVXRebuildRequest*>(this);
}

void TLVXPreview::SetSize(int width, int height)
{
    if (View)
        View->setGeometry(0, 0, std::max(width, 0), std::max(height, 0));
}

void TLVXPreview::SetPageContainer(ILVXPageContainer* pages)
{
    Pages = pages;
    // A container that is not a TLVXPageSet leaves the widget with a null page set.
    if (View)
        View->SetPages(dynamic_cast<TLVXPageSet*>(pages));
}

void TLVXPreview::Clear()
{
    if (View)
        View->ClearPages();
}

void TLVXPreview::Refresh()
{
    if (View)
        View->Refresh();
}

// The mode argument is ignored. Printing starts from the current page, or from page 0 when there
// is none, and returns false when the pages are not a TLVXPageSet.
bool TLVXPreview::Print(int /*how*/)
{
    const auto* pages = dynamic_cast<TLVXPageSet*>(Pages.Get());
    if (!pages)
        return false;
    // Called from a command of the program's window: a printing failure is told here
    // rather than thrown into the window's event handling.
    try {
        return LVXPrintWithDialog(*pages, std::max(PageIndex(), 0), View);
    } catch (const ELVXEngine& error) {
        QMessageBox::warning(View, QStringLiteral("警告"), QString::fromStdString(error.what()));
        return false;
    }
}

void TLVXPreview::Zoom(int mode)
{
    if (!View)
        return;
    // Unknown modes do nothing.
    switch (mode) {
        case lzmZoomIn:
            View->ZoomIn();
            break;
        case lzmZoomOut:
            View->ZoomOut();
            break;
        case lzmPageWidth:
            View->Fit(TLVXPreviewWidget::TFitMode::PageWidth);
            break;
        case lzmWholePage:
            View->Fit(TLVXPreviewWidget::TFitMode::WholePage);
            break;
        case lzmFit:
            View->Fit(TLVXPreviewWidget::TFitMode::Layout);
            break;
        default:
            break;
    }
}

void TLVXPreview::SetZoomPercent(int percent)
{
    if (View)
        View->SetZoomPercent(percent);
}

int TLVXPreview::ZoomPercent() const
{
    // Reports 100 when there is no widget.
    return View ? View->ZoomPercent() : 100;
}

void TLVXPreview::SetLayout(int columns, int rows)
{
    if (View)
        View->SetLayout(columns, rows);
}

void TLVXPreview::FirstPage()
{
    GoToPage(0);
}

void TLVXPreview::PrevPage()
{
    if (View)
        View->StepPages(-1);
}

void TLVXPreview::NextPage()
{
    if (View)
        View->StepPages(1);
}

// Moves back by as many pages as the screen shows.
void TLVXPreview::PageUp()
{
    if (View)
        View->StepPages(-View->ScreenPages());
}

void TLVXPreview::PageDown()
{
    if (View)
        View->StepPages(View->ScreenPages());
}

void TLVXPreview::LastPage()
{
    GoToPage(PageCount() - 1);
}

void TLVXPreview::GoToPage(int index)
{
    if (View)
        View->GoToPage(index);
}

int TLVXPreview::PageIndex() const
{
    // −1 means there is no widget; IsFirstPage and IsLastPage then both report true.
    return View ? View->PageIndex() : -1;
}

int TLVXPreview::PageCount() const
{
    return View ? View->PageCount() : 0;
}

bool TLVXPreview::IsFirstPage() const
{
    return PageIndex() <= 0;
}

bool TLVXPreview::IsLastPage() const
{
    return PageIndex() < 0 || PageIndex() == PageCount() - 1;
}

void TLVXPreview::RequestRebuild()
{
    // Only std::exception is caught.
    if (!Rebuild)
        return;
    // Reached from a key press: an error must not run into Qt's event handling.
    try {
        Rebuild->Rebuild();
    } catch (const std::exception& error) {
        QMessageBox::warning(View, QStringLiteral("警告"), QString::fromStdString(error.what()));
    }
}
