/*
 * Builds the data-entry frame: a tab widget filling the frame, with pages for the squares table,
 * the natural elevation matrix and the design elevation matrix.
 */
#include "GridInDataFrame.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "KDMDBDataSource.h"
#include "KDMDBGrid.h"
#include "StringGrid.h"

namespace {

// Wraps content in a page without margins so it fills the tab. Pages are indexed in call order,
// which must match TableTab, NaturalTab and DesignTab.
QWidget* AddPage(QTabWidget* tabs, const QString& caption, const char* name, QWidget* content)
{
    auto* page = new QWidget;
    page->setObjectName(name);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    tabs->addTab(page, caption);
    return page;
}

}  // namespace

TFrame1::TFrame1(QWidget* parent) : QWidget(parent)
{
    setObjectName("frmGridInData");
    pgcGridInData = new QTabWidget(this);
    pgcGridInData->setObjectName("pgcGridInData");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pgcGridInData);

    ggSquareData = new TKDMDBGrid;
    ggSquareData->setObjectName("ggSquareData");
    sgNatureGrid = new TStringGrid;
    sgNatureGrid->setObjectName("sgNatureGrid");
    // Only the natural matrix keeps its editor always shown.
    sgNatureGrid->SetAlwaysShowEditor(true);
    sgDesignGrid = new TStringGrid;
    sgDesignGrid->setObjectName("sgDesignGrid");

    tstGridInData =
        AddPage(pgcGridInData, QStringLiteral("表格输入标高数据"), "tstGridInData", ggSquareData);
    tstMatrixInNatrualH = AddPage(pgcGridInData, QStringLiteral("矩阵输入自然标高"),
                                  "tstMatrixInNatrualH", sgNatureGrid);
    tstMatrixInDesignH = AddPage(pgcGridInData, QStringLiteral("矩阵输入设计标高"),
                                 "tstMatrixInDesignH", sgDesignGrid);
}
