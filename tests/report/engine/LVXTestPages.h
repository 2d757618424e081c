// Page sets laid out by hand for the preview and exporter tests: every page carries its
// number as text and a small table of cells, as the builder's pages do.
#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "LVXPageSet.h"

namespace lvxtest {

inline const QSizeF A4Portrait(210, 297);
inline const QSizeF A4Landscape(297, 210);

inline TLVXResultCell Text(const std::string& text, bool header = false, int alignment = 0)
{
    TLVXResultCell cell;
    cell.Text = text;
    cell.Header = header;
    cell.Bold = header;
    cell.Alignment = alignment;
    return cell;
}

inline TLVXResultCell Number(const std::string& text, bool bold = false)
{
    TLVXResultCell cell = Text(text, false, 2);
    cell.Number = true;
    cell.Bold = bold;
    return cell;
}

inline TLVXResultCell Covered()
{
    TLVXResultCell cell;
    cell.Covered = true;
    return cell;
}

// The column titles every page repeats: a grouped title over two columns.
inline std::vector<std::vector<TLVXResultCell>> ColumnTitles()
{
    TLVXResultCell name = Text("名称", true, 1);
    name.RowSpan = 2;
    TLVXResultCell volumes = Text("土方量", true, 1);
    volumes.ColumnSpan = 2;
    return {{name, volumes, Covered()}, {Covered(), Text("挖方", true, 1), Text("填方", true, 1)}};
}

// A page: the title on the first, the column titles, rowsPerPage data rows, and the
// totals on the last.
inline std::unique_ptr<TLVXPageSet::TPage> MakePage(int index, int count, QSizeF size,
                                                    int rowsPerPage)
{
    auto page = std::make_unique<TLVXPageSet::TPage>();
    page->SizeMm = size;
    TLVXPageItem text;
    text.RectMm = QRectF(20, 20, 100, 10);
    text.Text = QStringLiteral("第 %1 页").arg(index + 1);
    text.FontSizePt = 14;
    page->Items.push_back(text);
    TLVXPageItem box;
    box.Kind = TLVXPageItem::TKind::Box;
    box.RectMm = QRectF(20, 40, size.width() - 40, 50);
    page->Items.push_back(box);
    if (index == 0) {
        TLVXResultCell title = Text("土方工程量计算书", true, 1);
        title.ColumnSpan = 3;
        page->Cells.push_back({title, Covered(), Covered()});
    }
    for (auto& row : ColumnTitles()) page->Cells.push_back(row);
    for (int r = 0; r < rowsPerPage; ++r) {
        const int n = index * rowsPerPage + r + 1;
        page->Cells.push_back({Text("FG" + std::to_string(n)), Number(std::to_string(n) + ".25"),
                               Number(std::to_string(n * 2))});
    }
    if (index == count - 1)
        page->Cells.push_back({Text("合计", false), Number("1,234.500", true), Number("88", true)});
    page->ColumnWidths = {90, 70, 60};
    return page;
}

// count pages; the sizes repeat from the list.
inline TLVXPtr<TLVXPageSet> MakePages(int count, std::vector<QSizeF> sizes = {A4Portrait},
                                      int rowsPerPage = 3)
{
    TLVXPtr<TLVXPageSet> pages(new TLVXPageSet);
    for (int i = 0; i < count; ++i)
        pages->AddPage(MakePage(i, count, sizes[i % sizes.size()], rowsPerPage));
    return pages;
}

}  // namespace lvxtest
