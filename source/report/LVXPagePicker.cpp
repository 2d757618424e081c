/*
 * A popup frame that draws a small grid of page cells for choosing a preview layout. Mouse moves
 * go through CellAt to Mark. Mark records the marked rows and columns, grows the shown grid one
 * step beyond the mark within the Min and Max bounds, relabels the caption and resizes the frame.
 * Releasing the mouse or pressing Escape goes to Choose, which hides the frame and emits Picked
 * only for a real cell. Popup shrinks the grid back to its minimum before each showing.
 */
#include "LVXPagePicker.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int CellWidth = 28;
constexpr int CellHeight = 36;
constexpr int Gap = 4;
constexpr int CaptionHeight = 18;

}  // namespace

// Qt::Popup makes the frame close when the user clicks outside it. Mouse tracking delivers moves
// without a button held, so cells light up while hovering.
TLVXPagePicker::TLVXPagePicker(QWidget* parent) : QFrame(parent, Qt::Popup)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setMouseTracking(true);
    Caption = new QLabel(this);
    Caption->setAlignment(Qt::AlignCenter);
    Mark(0, 0);
}

void TLVXPagePicker::Popup(const QPoint& screenPosition)
{
    // The grid never shrinks while it is open, because Mark only grows it, so each showing starts
    // again from the minimum.
    Rows = MinRows;
    Columns = MinColumns;
    Mark(0, 0);
    move(screenPosition);
    show();
}

void TLVXPagePicker::Choose(int rows, int columns)
{
    hide();
    if (rows > 0 && columns > 0)
        emit Picked(rows, columns);
}

void TLVXPagePicker::Mark(int rows, int columns)
{
    HotRows = rows;
    HotColumns = columns;
    // One more row and column than marked are offered, within the bounds.
    Rows = std::clamp(std::max(Rows, rows + 1), MinRows, MaxRows);
    Columns = std::clamp(std::max(Columns, columns + 1), MinColumns, MaxColumns);
    Caption->setText(rows > 0 && columns > 0 ? QStringLiteral("%1 x %2 页").arg(rows).arg(columns)
                                             : QStringLiteral("取消"));
    resize(sizeHint());
    Caption->setGeometry(0, height() - CaptionHeight - Gap, width(), CaptionHeight);
    update();
}

QSize TLVXPagePicker::sizeHint() const
{
    // The width is always that of MaxColumns, so the frame keeps its width while columns appear.
    // Only the height follows Rows: 4 + 3 × 32 = 100 pixels wide, and 4 + 40 + 18 + 4 = 66 pixels
    // high for one row.
    return {Gap + MaxColumns * (CellWidth + Gap),
            Gap + Rows * (CellHeight + Gap) + CaptionHeight + Gap};
}

QPoint TLVXPagePicker::CellAt(const QPoint& point) const
{
    // For the point (40, 10), the column is 36 / 32 + 1 = 2 and the row is 6 / 40 + 1 = 1. A point
    // in a gap counts toward the cell to its left or above.
    int column = (point.x() - Gap) / (CellWidth + Gap) + 1;
    int row = (point.y() - Gap) / (CellHeight + Gap) + 1;
    // The check on Gap is needed because integer division truncates toward zero, so x values from
    // -27 to 3 would otherwise give column 1.
    if (point.x() < Gap || point.y() < Gap || column > Columns || row > Rows)
        return {};
    return {column, row};
}

void TLVXPagePicker::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    for (int row = 0; row < Rows; ++row) {
        for (int column = 0; column < Columns; ++column) {
            QRect cell(Gap + column * (CellWidth + Gap), Gap + row * (CellHeight + Gap), CellWidth,
                       CellHeight);
            bool hot = row < HotRows && column < HotColumns;
            painter.fillRect(cell, hot ? palette().highlight() : palette().base());
            painter.setPen(palette().color(QPalette::Dark));
            painter.drawRect(cell.adjusted(0, 0, -1, -1));
        }
    }
}

void TLVXPagePicker::mouseMoveEvent(QMouseEvent* event)
{
    QPoint cell = CellAt(event->position().toPoint());
    Mark(cell.y(), cell.x());
}

void TLVXPagePicker::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the frame cancels the choice; Choose(0, 0) only hides the frame.
    if (!rect().contains(event->position().toPoint())) {
        Choose(0, 0);
        return;
    }
    QPoint cell = CellAt(event->position().toPoint());
    Choose(cell.y(), cell.x());
}

void TLVXPagePicker::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        Choose(0, 0);
        return;
    }
    QFrame::keyPressEvent(event);
}
