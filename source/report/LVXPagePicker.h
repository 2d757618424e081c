// A drop-down chooser of a page layout: rows by columns of pages, picked by pointing at a
// cell of a small grid that grows from 1 x 2 up to 2 x 3 as the pointer moves.
#pragma once

#include <QFrame>

class QLabel;

class TLVXPagePicker : public QFrame {
    Q_OBJECT

public:
    static constexpr int MinRows = 1;
    static constexpr int MinColumns = 2;
    static constexpr int MaxRows = 2;
    static constexpr int MaxColumns = 3;

    explicit TLVXPagePicker(QWidget* parent = nullptr);

    // Shows the picker with its top left at a point of the screen.
    void Popup(const QPoint& screenPosition);
    // The chosen layout as if the cell were clicked; both counts above zero.
    void Choose(int rows, int columns);

    // The cells shown and the cells marked.
    int ShownRows() const { return Rows; }
    int ShownColumns() const { return Columns; }
    int MarkedRows() const { return HotRows; }
    int MarkedColumns() const { return HotColumns; }

signals:
    void Picked(int rows, int columns);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QSize sizeHint() const override;

private:
    void Mark(int rows, int columns);
    // The cell under a point, counted from 1; 0 outside the grid.
    QPoint CellAt(const QPoint& point) const;

    int Rows = MinRows;
    int Columns = MinColumns;
    int HotRows = 0;
    int HotColumns = 0;
    QLabel* Caption;
};
