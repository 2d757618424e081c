/*
 * Draws the laid-out pages as a grid of equal cells on a grey desk inside a scroll area, and keeps
 * zoom, fit mode, layout and the current page in step with what is drawn. Refresh copies the page
 * sizes from the page set into Sizes and derives one cell from the largest page. Every geometry
 * helper (CellSize, ContentSize, RowTop, PageRect) turns that cell, the zoom and the scroll bar
 * values into pixels. Zoom and layout changes go through UpdateScrollBars and ScrollToCurrent with
 * the Scrolling flag set, so programmatic scrolling leaves the current page alone while user
 * scrolling in scrollContentsBy moves it. Changes are reported through pageChanged and
 * scaleChanged, and F5 only emits rebuildRequested.
 */
#include "LVXPreviewWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>

#include "LVXPageSet.h"

namespace {

constexpr int Gap = 16;  // around and between pages, in pixels
// 96 screen pixels per inch over 25.4 mm per inch gives about 3.78 pixels per millimetre at 100%.
constexpr double ScreenPixelsPerMm = 96 / 25.4;
// The stops that ZoomIn and ZoomOut step between. A zoom set directly or by fitting need not be
// one of them; the binary searches still find the neighbouring stop.
constexpr std::array<int, 9> ZoomSteps = {20, 25, 33, 50, 75, 100, 125, 150, 200};
// The cell used while there are no pages, so an empty view still has a geometry to lay out.
const QSizeF A4Portrait(210, 297);

}  // namespace

// The view starts with an A4 cell and no pages until the first Refresh.
TLVXPreviewWidget::TLVXPreviewWidget(QWidget* parent)
    : QAbstractScrollArea(parent), CellMm(A4Portrait)
{
    // Strong focus is needed so that the view receives the F5, Page Up/Down, Home and End keys
    // handled in keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    // paintEvent fills the whole exposed rectangle itself, so the viewport does not need to paint
    // a background first.
    viewport()->setAutoFillBackground(false);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
}

// Only the pointer is stored here; Refresh is what reads the count and sizes, so later changes to
// the set are seen only after the next Refresh.
void TLVXPreviewWidget::SetPages(const TLVXPageSet* pages)
{
    Pages = pages;
    Refresh();
}

// The sizes are emptied but the Pages pointer is kept, so the next Refresh shows the set again.
// pageChanged fires when the index goes from a page to -1.
void TLVXPreviewWidget::ClearPages()
{
    const int before = PageIndex();
    Sizes.clear();
    CellMm = A4Portrait;
    Current = 0;
    UpdateScrollBars();
    viewport()->update();
    if (PageIndex() != before)
        emit pageChanged();
}

void TLVXPreviewWidget::Refresh()
{
    // The index is recorded first so that the signal fires only on a real change, for example from
    // -1 to 0 when the first pages arrive.
    const int before = PageIndex();
    Sizes.clear();
    if (Pages)
        for (int i = 0; i < Pages->PageCount(); ++i) Sizes.push_back(Pages->PageSize(i));
    // Starting from a zero size, the loop keeps the largest width and the largest height, which
    // may come from different pages: pages of 210×297 and 297×210 give a 297×297 cell.
    CellMm = Sizes.empty() ? A4Portrait : QSizeF(0, 0);
    for (const QSizeF& size : Sizes) CellMm = CellMm.expandedTo(size);
    // The current page is kept when it still exists and otherwise moves to the last page; with no
    // pages it becomes 0.
    Current = std::clamp(Current, 0, std::max(0, PageCount() - 1));
    UpdateScrollBars();
    // The fit is applied before scrolling to the current page, because the fitted zoom changes the
    // cell size. With notify false, scaleChanged comes only if the fitted zoom differs.
    ApplyFit(false);
    ScrollToCurrent();
    viewport()->update();
    if (PageIndex() != before)
        emit pageChanged();
}

// Out-of-range indexes are clamped by SetCurrent. The view scrolls to the page's row even when the
// index did not change.
void TLVXPreviewWidget::GoToPage(int index)
{
    if (PageCount() == 0)
        return;
    SetCurrent(index);
    ScrollToCurrent();
    viewport()->update();
}

// Page Up/Down passes ±ScreenPages, so with a 2×3 layout one key press moves six pages.
void TLVXPreviewWidget::StepPages(int delta)
{
    if (PageCount() > 0)
        GoToPage(std::clamp(Current + delta, 0, PageCount() - 1));
}

// Any explicit zoom drops the fit mode, so later resizes no longer refit.
void TLVXPreviewWidget::SetZoomPercent(int percent)
{
    FitMode = TFitMode::None;
    ChangeZoom(percent, true);
}

void TLVXPreviewWidget::ZoomIn()
{
    // upper_bound gives the first stop above the zoom: 100 goes to 125 and 110 goes to 125. At 200
    // or above there is no stop, so the zoom stays the same, but scaleChanged is still emitted.
    const auto next = std::upper_bound(ZoomSteps.begin(), ZoomSteps.end(), Zoom);
    FitMode = TFitMode::None;
    ChangeZoom(next != ZoomSteps.end() ? *next : Zoom, true);
}

void TLVXPreviewWidget::ZoomOut()
{
    // lower_bound gives the first stop not below the zoom, and the stop before it is the next
    // lower one: 100 goes to 75 and 110 goes to 100. At 20 or below the zoom stays.
    const auto next = std::lower_bound(ZoomSteps.begin(), ZoomSteps.end(), Zoom);
    FitMode = TFitMode::None;
    ChangeZoom(next != ZoomSteps.begin() ? *(next - 1) : Zoom, true);
}

// With pages, the fit is applied at once and notified. With no pages or mode None, only the signal
// is sent; the stored mode is applied by ApplyFit on the next Refresh, layout change or resize.
void TLVXPreviewWidget::Fit(TFitMode mode)
{
    FitMode = mode;
    if (mode != TFitMode::None && PageCount() > 0)
        ChangeZoom(FitZoom(mode), true);
    else
        emit scaleChanged();
}

void TLVXPreviewWidget::SetLayout(int columns, int rows)
{
    // Columns and rows are limited to 1..10. Rows matter only for fitting and Page Up/Down, since
    // the grid grows downward as far as the pages need.
    Columns = std::clamp(columns, 1, 10);
    Rows = std::clamp(rows, 1, 10);
    UpdateScrollBars();
    ApplyFit(false);
    ScrollToCurrent();
    viewport()->update();
}

double TLVXPreviewWidget::PixelsPerMm() const
{
    // At 150% this is 3.78 × 1.5 ≈ 5.67 pixels per millimetre.
    return ScreenPixelsPerMm * Zoom / 100.0;
}

QSize TLVXPreviewWidget::CellSize() const
{
    const QSizeF mm = CellSizeMm();
    // Values are rounded up so a cell is never smaller than the page drawn in it: 210 mm at 100%
    // is 793.7 pixels, which gives 794.
    return {static_cast<int>(std::ceil(mm.width() * PixelsPerMm())),
            static_cast<int>(std::ceil(mm.height() * PixelsPerMm()))};
}

int TLVXPreviewWidget::PageRowCount() const
{
    // Ceiling division: 7 pages in 3 columns need 3 rows.
    return (PageCount() + Columns - 1) / Columns;
}

QSize TLVXPreviewWidget::ContentSize() const
{
    if (PageCount() == 0)
        return {0, 0};
    const QSize cell = CellSize();
    const int rows = PageRowCount();
    // There is a gap on each side of the cells and between them: 2 columns of 794-pixel cells take
    // 2×794 + 3×16 = 1636 pixels.
    return {Columns * cell.width() + (Columns + 1) * Gap, rows * cell.height() + (rows + 1) * Gap};
}

int TLVXPreviewWidget::ContentLeft() const
{
    const int width = ContentSize().width();
    const int view = viewport()->width();
    // Content narrower than the viewport is centred and does not scroll sideways; wider content
    // starts at the left edge, shifted by the horizontal scroll.
    return width < view ? (view - width) / 2 : -horizontalScrollBar()->value();
}

int TLVXPreviewWidget::RowTop(int pageRow) const
{
    // The result is in content coordinates, before the vertical scroll is subtracted.
    return Gap + pageRow * (CellSize().height() + Gap);
}

QRect TLVXPreviewWidget::PageRect(int index) const
{
    if (index < 0 || index >= PageCount())
        return {};
    const QSize cell = CellSize();
    const int column = index % Columns;
    // The page size is rounded to nearest, while the cell is rounded up, so the page always fits
    // its cell. A smaller page is centred horizontally in its cell and sits at the top of its row.
    const QSize page(qRound(Sizes[index].width() * PixelsPerMm()),
                     qRound(Sizes[index].height() * PixelsPerMm()));
    const int left =
        ContentLeft() + Gap + column * (cell.width() + Gap) + (cell.width() - page.width()) / 2;
    const int top = RowTop(index / Columns) - verticalScrollBar()->value();
    return {QPoint(left, top), page};
}

int TLVXPreviewWidget::FitZoom(TFitMode mode) const
{
    // The whole area the view may take; a page-width fit leaves room for the vertical bar.
    const QSize area = maximumViewportSize();
    // Fitting solves for the pixels per millimetre at which the cells plus their gaps fill the
    // area. PageWidth ignores the height, WholePage fits one cell, and Layout fits Columns × Rows
    // cells.
    const QSizeF cell = CellSizeMm();
    double width = area.width();
    if (mode == TFitMode::PageWidth)
        width -= verticalScrollBar()->sizeHint().width();
    const int columns = mode == TFitMode::WholePage ? 1 : Columns;
    const int rows = mode == TFitMode::WholePage ? 1 : Rows;
    // For example, an 800-pixel width with one column and a 210 mm cell gives (800 − 32) / 210 ≈
    // 3.66 px/mm, which becomes 96% after flooring.
    double pixelsPerMm = (width - (columns + 1) * Gap) / (columns * cell.width());
    if (mode != TFitMode::PageWidth)
        pixelsPerMm =
            std::min(pixelsPerMm, (area.height() - (rows + 1) * Gap) / (rows * cell.height()));
    // The value is rounded down so the fitted pages are never a pixel too large, then kept within
    // MinZoom..MaxZoom.
    const int percent = static_cast<int>(std::floor(pixelsPerMm / ScreenPixelsPerMm * 100));
    return std::clamp(percent, MinZoom, MaxZoom);
}

void TLVXPreviewWidget::ApplyFit(bool notify)
{
    // This does nothing in mode None or when there are no pages.
    if (FitMode != TFitMode::None && PageCount() > 0)
        ChangeZoom(FitZoom(FitMode), notify);
}

void TLVXPreviewWidget::ChangeZoom(int percent, bool notifyAlways)
{
    // After clamping, the scroll ranges are rebuilt and the view scrolls back to the current page,
    // so the same page stays in view at the new scale.
    percent = std::clamp(percent, MinZoom, MaxZoom);
    const bool changed = percent != Zoom;
    Zoom = percent;
    UpdateScrollBars();
    ScrollToCurrent();
    viewport()->update();
    if (changed || notifyAlways)
        emit scaleChanged();
}

void TLVXPreviewWidget::UpdateScrollBars()
{
    const QSize content = ContentSize();
    const QSize view = viewport()->size();
    // The ranges let the content's far edge meet the viewport's edge; content smaller than the
    // view gets the range 0..0. The flag stops the clamping caused by a shrinking range from
    // moving the current page.
    Scrolling = true;
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - view.width()));
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setRange(0, std::max(0, content.height() - view.height()));
    Scrolling = false;
}

void TLVXPreviewWidget::ScrollToCurrent()
{
    if (PageCount() == 0)
        return;
    const QSize cell = CellSize();
    Scrolling = true;
    // RowTop less one gap puts the current row's upper gap at the top of the view; setValue clamps
    // this near the end of the content.
    verticalScrollBar()->setValue(RowTop(Current / Columns) - Gap);
    const int left = Gap + (Current % Columns) * (cell.width() + Gap);
    QScrollBar* bar = horizontalScrollBar();
    // The view scrolls sideways only when the page's cell is partly outside it, so moving to a
    // page in a visible column does not jump.
    if (left < bar->value() || left + cell.width() > bar->value() + viewport()->width())
        bar->setValue(left - Gap);
    Scrolling = false;
}

void TLVXPreviewWidget::SetCurrent(int index)
{
    // The index is clamped to the pages there are, and pageChanged is emitted only on an actual
    // change.
    const int before = PageIndex();
    Current = std::clamp(index, 0, std::max(0, PageCount() - 1));
    if (PageIndex() != before)
        emit pageChanged();
}

void TLVXPreviewWidget::scrollContentsBy(int /*dx*/, int dy)
{
    viewport()->update();
    // Programmatic scrolls and horizontal-only scrolls repaint but leave the current page
    // unchanged.
    if (Scrolling || dy == 0 || PageCount() == 0)
        return;
    // The row whose larger part is at the top of the view holds the current page.
    const int step = CellSize().height() + Gap;
    // Adding half a step rounds to the nearest row: with 810-pixel steps, a scroll value of 500
    // picks row 1. The current page then becomes the first page of that row.
    const int row =
        std::clamp((verticalScrollBar()->value() + step / 2) / step, 0, PageRowCount() - 1);
    if (row != Current / Columns)
        SetCurrent(row * Columns);
}

void TLVXPreviewWidget::resizeEvent(QResizeEvent* event)
{
    // The base class adjusts the viewport first; the scroll ranges and any fit then follow the new
    // size.
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
    ApplyFit(false);
}

void TLVXPreviewWidget::wheelEvent(QWheelEvent* event)
{
    // Without Ctrl the wheel scrolls as usual. With Ctrl each notch steps through the zoom stops,
    // which also drops any fit mode.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    const int delta = event->angleDelta().y();
    if (delta > 0)
        ZoomIn();
    else if (delta < 0)
        ZoomOut();
    event->accept();
}

void TLVXPreviewWidget::keyPressEvent(QKeyEvent* event)
{
    // F5 is only forwarded as a signal, because the widget builds nothing itself. Keys not handled
    // here go to the base class and are not accepted here.
    switch (event->key()) {
        case Qt::Key_F5:
            emit rebuildRequested();
            break;
        case Qt::Key_PageUp:
            StepPages(-ScreenPages());
            break;
        case Qt::Key_PageDown:
            StepPages(ScreenPages());
            break;
        case Qt::Key_Home:
            GoToPage(0);
            break;
        case Qt::Key_End:
            // With no pages this index is -1, and GoToPage returns at once.
            GoToPage(PageCount() - 1);
            break;
        default:
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    event->accept();
}

void TLVXPreviewWidget::mousePressEvent(QMouseEvent* event)
{
    // The left button starts dragging the desk like a hand; other buttons get the default
    // handling.
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    Dragging = true;
    DragStart = event->position().toPoint();
    viewport()->setCursor(Qt::ClosedHandCursor);
}

void TLVXPreviewWidget::mouseMoveEvent(QMouseEvent* event)
{
    // The scroll bars move opposite to the mouse by the distance since the last event, so the
    // content follows the pointer. DragStart is reset each time so the steps do not add up. These
    // scrolls are not flagged, so dragging vertically can change the current page.
    if (!Dragging)
        return;
    const QPoint at = event->position().toPoint();
    const QPoint moved = at - DragStart;
    DragStart = at;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - moved.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() - moved.y());
}

void TLVXPreviewWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (Dragging && event->button() == Qt::LeftButton) {
        Dragging = false;
        viewport()->unsetCursor();
    }
}

void TLVXPreviewWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    // The grey desk is painted over the exposed area first, and the pages are painted on top of
    // it.
    painter.fillRect(event->rect(), QColor(0x80, 0x80, 0x80));
    // The page set may have been emptied for a build before the preview was told.
    const int drawable = Pages ? std::min(PageCount(), Pages->PageCount()) : 0;
    if (drawable == 0)
        return;
    // Only the rows of pages in the exposed band: a long report at a small zoom has
    // hundreds of pages.
    const int step = CellSize().height() + Gap;
    // The band is widened upward by one gap and the 4-pixel shadow, so that a row just above the
    // exposed area is still considered. Band edges are in content coordinates.
    const int top = verticalScrollBar()->value() + event->rect().top() - Gap - 4;
    const int bottom = verticalScrollBar()->value() + event->rect().bottom();
    // Rows are found by integer division by the row step; pages past the last drawable one are
    // skipped by the loop bound.
    const int firstRow = std::max(0, top / step);
    const int lastRow = std::max(0, bottom / step);
    const int last = std::min(drawable - 1, (lastRow + 1) * Columns - 1);
    for (int i = firstRow * Columns; i <= last; ++i) {
        const QRect rect = PageRect(i);
        // A page is drawn only if the page or its shadow meets the exposed rectangle.
        if (rect.adjusted(0, 0, 4, 4).intersects(event->rect()))
            PaintPage(painter, i, rect);
    }
}

void TLVXPreviewWidget::PaintPage(QPainter& painter, int index, const QRect& rect) const
{
    // The shadow is drawn first, then the page is clipped to its rectangle with the origin at its
    // corner, so the page set paints in page coordinates at the view's scale.
    painter.fillRect(rect.translated(4, 4), QColor(0x40, 0x40, 0x40));
    // save and restore keep the clip and translation from leaking into the frame and the next
    // page.
    painter.save();
    painter.setClipRect(rect);
    painter.translate(rect.topLeft());
    Pages->PaintPage(index, painter, PixelsPerMm());
    painter.restore();
    // The current page gets a one-pixel frame drawn around it after its content.
    if (index == Current) {
        painter.setPen(QPen(QColor(0x30, 0x60, 0xc0), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect.adjusted(-1, -1, 0, 0));
    }
}
