/*
 * Reports the grid's font, palette colours, column widths and title height to the export. It reads
 * the live widget on each call, so resizes or palette changes made after construction are seen.
 */
#include "KDMDBGridLook.h"

#include <QPalette>

#include "KDMDBGrid.h"
#include "KDMGridHeader.h"

QFont TKDMDBGridLook::Font() const
{
    return Grid.font();
}

QColor TKDMDBGridLook::TitleBackground() const
{
    return Grid.palette().color(QPalette::Button);
}

QColor TKDMDBGridLook::Background() const
{
    return Grid.palette().color(QPalette::Base);
}

int TKDMDBGridLook::ColumnWidth(int column) const
{
    // A hidden column counts as width 0.
    if (Grid.isColumnHidden(column))
        return 0;
    return Grid.columnWidth(column);
}

// A grid not shown yet has a header of the height it asks for.
int TKDMDBGridLook::TitleHeight() const
{
    const TKDMGridHeader* header = Grid.TitleHeader();
    return header->isVisible() ? header->height() : header->sizeHint().height();
}

int TKDMDBGridLook::FontHeight() const
{
    return Grid.fontMetrics().height();
}
