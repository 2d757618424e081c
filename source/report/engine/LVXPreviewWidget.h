// The page view of the preview: the laid-out pages on a grey desk, several side by side,
// scrolled and zoomed. It keeps the view's state (zoom, layout, current page) itself so
// that what is drawn and what is answered never disagree.
#pragma once

#include <QAbstractScrollArea>
#include <QPoint>
#include <QSizeF>

#include <vector>

class TLVXPageSet;

class TLVXPreviewWidget final : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int MinZoom = 5;
    static constexpr int MaxZoom = 800;

    enum class TFitMode { None, PageWidth, WholePage, Layout };

    explicit TLVXPreviewWidget(QWidget* parent);

    // The pages drawn; not owned. Re-read by Refresh only.
    void SetPages(const TLVXPageSet* pages);
    // Drops the pages from view until the next Refresh.
    void ClearPages();
    // Takes the page count and sizes from the page set again, keeping the zoom.
    void Refresh();

    int PageCount() const { return static_cast<int>(Sizes.size()); }
    int PageIndex() const { return PageCount() > 0 ? Current : -1; }
    void GoToPage(int index);
    void StepPages(int delta);  // forward or back, clamped
    int ScreenPages() const { return Columns * Rows; }

    int ZoomPercent() const { return Zoom; }
    // Sets the zoom; always notifies, as an explicit request.
    void SetZoomPercent(int percent);
    void ZoomIn();
    void ZoomOut();
    // Fits the pages to the view, now and after every later resize, until the next zoom.
    void Fit(TFitMode mode);

    void SetLayout(int columns, int rows);

    // Where a page is drawn, in viewport coordinates (for tests and hit testing).
    QRect PageRect(int index) const;
    double PixelsPerMm() const;

signals:
    void pageChanged();
    void scaleChanged();
    void rebuildRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QSizeF CellSizeMm() const { return CellMm; }  // the largest page
    QSize CellSize() const;                       // in pixels at the zoom
    int PageRowCount() const;
    QSize ContentSize() const;
    int ContentLeft() const;  // centres narrow content
    int RowTop(int pageRow) const;
    int FitZoom(TFitMode mode) const;
    void ApplyFit(bool notify);
    void ChangeZoom(int percent, bool notifyAlways);
    void UpdateScrollBars();
    void ScrollToCurrent();
    void SetCurrent(int index);
    void PaintPage(QPainter& painter, int index, const QRect& rect) const;

    const TLVXPageSet* Pages = nullptr;
    std::vector<QSizeF> Sizes;  // as of the last Refresh
    QSizeF CellMm;              // the largest of them, what every page is laid out in
    int Zoom = 100;
    TFitMode FitMode = TFitMode::None;
    int Columns = 1;
    int Rows = 1;
    int Current = 0;
    bool Scrolling = false;  // our own scrolling does not move the current page
    QPoint DragStart;
    bool Dragging = false;
};
