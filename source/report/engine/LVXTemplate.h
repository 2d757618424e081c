// The in-memory report template: plain values the reader fills, the designer edits, the
// writer saves and the builder reads. Texts named Text/Caption are literal with {expr}
// parts; members named Value/Expression/Condition hold expressions.
#pragma once

#include <QString>

#include <vector>

enum class TLVXAlign { Left = 0, Center = 1, Right = 2 };

struct TLVXPageSetup {
    QString Paper = "A4";  // A3, A4, A5, B5, Letter or Custom
    double WidthMm = 210;  // portrait size; used as given for Custom
    double HeightMm = 297;
    bool Landscape = false;
    double MarginLeftMm = 20;
    double MarginTopMm = 15;
    double MarginRightMm = 15;
    double MarginBottomMm = 15;
    double FontSizePt = 9;  // table text

    // The paper size with the orientation applied.
    double PageWidthMm() const;
    double PageHeightMm() const;
    // Fills WidthMm/HeightMm from Paper; false for an unknown name.
    bool ApplyPaper();
};

// A line at the top or the bottom of every page: left, centre and right texts.
struct TLVXPageText {
    QString Left;
    QString Center;
    QString Right;
    bool Rule = true;  // a thin line between it and the body
    bool IsEmpty() const { return Left.isEmpty() && Center.isEmpty() && Right.isEmpty(); }
};

// One caption/value pair of a key/value block, or one cell of a summary row.
struct TLVXField {
    QString Caption;
    QString Value;      // expression
    int Decimals = -1;  // -1: general number format
    QString Suffix;     // appended to the value text, e.g. a unit
    int Line = 0;       // template line, for messages
};

struct TLVXColumn {
    QString Caption;
    QString Group;       // a spanning title over consecutive columns with the same group
    QString Value;       // expression over the current row
    QString ChildValue;  // for nested child rows; empty: Value
    double WidthMm = 20;
    TLVXAlign Align = TLVXAlign::Left;
    int Decimals = -1;
    QString Total;  // "sum", an expression, or empty for no total
    int Line = 0;
};

struct TLVXSummaryRow {
    std::vector<TLVXField> Cells;  // Caption unused; Value per cell
    QString Condition;             // empty: always shown
    bool Bold = false;
    int Line = 0;
};

enum class TLVXBandKind {
    Title,    // Text, large and bold, centred
    Text,     // a paragraph: Text, Align
    Fields,   // key/value block: Fields, Columns pairs per row
    Table,    // rows of Source with nested Child rows, Columns, totals
    Summary,  // a small grid: Columns (captions, widths, alignment) and SummaryRows
    Plan,     // the grid plan of the squares
    Spacer,   // vertical space of HeightMm
};

struct TLVXBand {
    TLVXBandKind Kind = TLVXBandKind::Text;
    QString Condition;  // "if": the band is shown only when it is true
    int Line = 0;

    // The text of a Title or Text band; the caption row above a Fields, Table, Summary
    // or Plan band ("title" in the XML; empty for none).
    QString Text;
    TLVXAlign Align = TLVXAlign::Left;
    double FontSizePt = 0;  // 0: the kind's default
    bool Bold = false;

    // Fields.
    std::vector<TLVXField> Fields;
    int PairsPerRow = 2;

    // Table.
    QString Source;
    QString Filter;       // expression; rows where it is false are left out
    QString Order;        // comma-separated expressions, ascending
    QString ChildSource;  // nested rows under each row
    QString ChildLink;    // field of the child holding the parent's key
    QString ParentKey = "ID";
    QString ChildOrder;
    QString TotalCaption = "合计";
    std::vector<TLVXColumn> Columns;  // also the Summary's columns

    // Summary.
    std::vector<TLVXSummaryRow> SummaryRows;

    // Plan: the three sources it reads; HeightMm is the Spacer height or the plan's
    // largest height (0: as much as the page allows).
    QString PlanSquare = "Square";
    QString PlanChild = "ChildSquare";
    QString PlanProject = "Project";
    // The cut/fill colour map under the plan; its range in metres, 0 from the data.
    bool PlanMap = false;
    double PlanMapRange = 0;
    double HeightMm = 0;
    bool NewPage = false;  // start the band on a new page
};

struct TLVXTemplate {
    QString Name;
    // The document's title in exported files, with {expr} parts; empty: Name.
    QString Title;
    TLVXPageSetup Page;
    TLVXPageText Header;
    TLVXPageText Footer;
    std::vector<TLVXBand> Bands;

    bool IsEmpty() const { return Bands.empty() && Header.IsEmpty() && Footer.IsEmpty(); }
    // The first title band's text, or empty; the designer edits it through these.
    QString TitleText() const;
    void SetTitleText(const QString& text);
    // The first table band, or nullptr.
    TLVXBand* MainTable();
    const TLVXBand* MainTable() const;
};

// Reads and writes the XML form; reading raises ELVXEngine naming fileName (may be empty),
// the line and column.
TLVXTemplate ReadLVXTemplate(const QString& xml, const QString& fileName);
QString WriteLVXTemplate(const TLVXTemplate& source);

QString LVXAlignName(TLVXAlign align);
QString LVXBandKindName(TLVXBandKind kind);  // the element name
