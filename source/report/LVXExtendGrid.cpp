/*
 * Shows an engine result matrix in a read-only table. SetResult and Clear only store the matrix,
 * or drop it, and call Fill, which rebuilds the whole table from it. Fill makes one item for each
 * cell that is not covered by another cell's span. Bold and heading cells get a bold font, number
 * cells are right-aligned, and spans are cut to fit inside the table.
 */
#include "LVXExtendGrid.h"

#include <QHeaderView>

TLVXCustomExtendGrid::TLVXCustomExtendGrid(QWidget* parent) : QTableWidget(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The result carries its own headings; the grid's own would only repeat numbers.
    horizontalHeader()->hide();
    verticalHeader()->hide();
}

void TLVXCustomExtendGrid::SetResult(ILVXResultMatrix* result)
{
    FResult = result;
    Fill();
}

void TLVXCustomExtendGrid::Clear()
{
    FResult = nullptr;
    Fill();
}

void TLVXCustomExtendGrid::Fill()
{
    // Spans are removed as well as items, since clear() alone would leave the old result's merged
    // areas over the new one.
    clearSpans();
    clear();
    if (!FResult) {
        setRowCount(0);
        setColumnCount(0);
        return;
    }
    int rows = FResult->RowCount();
    int columns = FResult->ColumnCount();
    setRowCount(rows);
    setColumnCount(columns);
    for (int column = 0; column < columns; ++column)
        setColumnWidth(column, FResult->ColumnWidth(column));
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            TLVXResultCell cell = FResult->Cell(row, column);
            // Covered cells lie inside another cell's span, so they get no item of their own.
            if (cell.Covered)
                continue;
            auto* item = new QTableWidgetItem(QString::fromStdString(cell.Text));
            if (cell.Bold || cell.Header) {
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
            }
            Qt::Alignment horizontal = Qt::AlignLeft;
            // The Number flag wins over Alignment. Alignment 2 gives right, 1 gives centre, and
            // any other value gives left.
            if (cell.Number || cell.Alignment == 2)
                horizontal = Qt::AlignRight;
            else if (cell.Alignment == 1)
                horizontal = Qt::AlignHCenter;
            item->setTextAlignment(horizontal | Qt::AlignVCenter);
            setItem(row, column, item);
            // Spans are cut to what is left of the table. With 10 rows, a cell at row index 8 with
            // RowSpan 5 spans only 2 rows.
            int rowSpan = std::min(cell.RowSpan, rows - row);
            int columnSpan = std::min(cell.ColumnSpan, columns - column);
            if (rowSpan > 1 || columnSpan > 1)
                setSpan(row, column, rowSpan, columnSpan);
        }
    }
}
