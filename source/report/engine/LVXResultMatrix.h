// A built report: the matrix of cells the query view shows, and what the pagination needs
// besides: the kind and height of each row, the page setup, the page texts and the plans.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "LVXGridPlan.h"
#include "LVXObject.h"
#include "LVXTemplate.h"

enum class TLVXRowKind {
    Title,
    Text,
    Fields,
    Header,  // table column titles, repeated on every page of the table
    Data,
    Child,
    Total,
    SummaryHeader,
    Summary,
    Plan,
    Spacer,
};

struct TLVXRowInfo {
    TLVXRowKind Kind = TLVXRowKind::Text;
    int Band = -1;        // index of the band in the template
    double HeightMm = 7;  // natural height; a plan row's is the largest wanted
    double FontSizePt = 9;
    bool NewPage = false;  // the row starts a new page
    int Plan = -1;         // index into Plans for a plan row
    int PlanSheet = -1;    // its sheet; -1 for the key plan or a plan fitted to its room
    bool Framed = true;    // drawn with cell rules
};

// Page number placeholders left in page texts until the pages are counted.
inline const QString LVXPagePlaceholder = QStringLiteral("\x01P\x01");
inline const QString LVXPagesPlaceholder = QStringLiteral("\x01N\x01");

class TLVXResultMatrix final : public TLVXObject<ILVXResultMatrix> {
public:
    explicit TLVXResultMatrix(int columnCount = 1);

    int RowCount() const override;
    int ColumnCount() const override;
    TLVXResultCell Cell(int row, int column) const override;
    int ColumnWidth(int column) const override;

    // Appends an empty row; returns its index.
    int AddRow(const TLVXRowInfo& info);
    // Sets a cell and marks the cells under its span covered; the span is clipped to
    // the matrix (rows must exist).
    void SetCell(int row, int column, const TLVXResultCell& cell);
    void SetColumnWidthMm(int column, double widthMm);
    double ColumnWidthMm(int column) const;
    const TLVXRowInfo& RowInfo(int row) const { return Rows[row]; }
    // The cells of a row, made from the packed store.
    std::vector<TLVXResultCell> RowCells(int row) const;

    TLVXPageSetup Page;
    QString Title;        // the document's title, evaluated
    TLVXPageText Header;  // evaluated, with the page placeholders
    TLVXPageText Footer;
    std::vector<std::shared_ptr<const TLVXGridPlan>> Plans;

private:
    // A cell as kept: its text in its block's text, flags in bits. A report of a million
    // squares keeps ten million cells, so a cell takes 12 bytes instead of a string each.
    struct TStoredCell {
        std::uint32_t TextAt = 0;
        std::uint32_t TextSize = 0;
        std::uint8_t Flags = 0;
        std::uint8_t Alignment = 0;
    };
    // Rows are kept in blocks, so that a growing report never copies all its cells at once.
    struct TBlock {
        std::vector<TStoredCell> Cells;
        std::string Text;
    };
    static constexpr int BlockRows = 1024;

    TStoredCell& Stored(int row, int column);
    const TStoredCell& Stored(int row, int column) const;
    TLVXResultCell Unpack(int row, int column) const;

    int Columns;
    std::vector<double> WidthsMm;
    std::vector<TLVXRowInfo> Rows;
    std::vector<TBlock> Blocks;
    // Spans other than 1 x 1, by row * Columns + column; few cells have them.
    std::unordered_map<std::int64_t, std::pair<int, int>> Spans;
};

// Pixels at 100 % (96 dpi) of a width in mm, as ColumnWidth and PageColumnWidths give it.
int LVXMmToPixels(double mm);
