// The data-entry views of a project window: the table of squares and the two
// matrices of node elevations, one tab each. The frame only holds the controls;
// the project window owns what they do.
#pragma once

#include <QWidget>

class QTabWidget;
class TKDMDBGrid;
class TStringGrid;

class TFrame1 : public QWidget {
    Q_OBJECT

public:
    explicit TFrame1(QWidget* parent = nullptr);

    // Tab indexes of pgcGridInData.
    static constexpr int TableTab = 0;
    static constexpr int NaturalTab = 1;
    static constexpr int DesignTab = 2;

    QTabWidget* pgcGridInData;
    QWidget* tstGridInData;
    QWidget* tstMatrixInNatrualH;
    QWidget* tstMatrixInDesignH;
    TKDMDBGrid* ggSquareData;
    TStringGrid* sgNatureGrid;
    TStringGrid* sgDesignGrid;
};
