// The look of a TKDMDBGrid as it is on screen, for the export of its content: its font and
// palette, its columns as the user left them and its title header's height.
#pragma once

#include "KDMGridLook.h"

class TKDMDBGrid;

class TKDMDBGridLook : public IKDMGridLook {
public:
    explicit TKDMDBGridLook(const TKDMDBGrid& grid) : Grid(grid) {}

    QFont Font() const override;
    QColor TitleBackground() const override;
    QColor Background() const override;
    int ColumnWidth(int column) const override;
    int TitleHeight() const override;
    int FontHeight() const override;

private:
    const TKDMDBGrid& Grid;
};
