// The settings of a database grid, read from a settings file (such as "EWC.kdf"): its
// columns, title rows with merged cells, fixed columns, font, row height and total row.
// The file is outside input: it is parsed without a DTD or entities and every element
// and attribute is checked, so a faulty file is refused with its name and line.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <vector>

#include "KDMInterface.h"

// The settings of the table of squares, beside the program.
inline constexpr char GridSettingsFileName[] = "EWC.kdf";

// Field names match regardless of case, as the engine matches them.
bool KDMSameFieldName(const std::string& a, const std::string& b);

// Horizontal alignment of a column's cells; General puts numbers right and text left.
// In the order of the export's alignment codes 0 … 3.
enum class TKDMAlignment { General, Left, Right, Center };

struct TKDMGridColumn {
    // A field of the row's record, or "Project.X" for field X of the one project record.
    std::string FieldName;
    QString Caption;
    int Width = 80;  // pixels; 0 hides the column
    bool ReadOnly = false;
    TKDMAlignment Alignment = TKDMAlignment::General;
    // Shown in grey, the first that is not empty, when the field itself is empty.
    std::vector<std::string> Fallbacks;
    bool Summed = false;  // its sum is shown in the total row
    // Decimals a number is shown with; -1 shows it in full (up to 15 significant digits).
    int Decimals = -1;
    int Line = 0;  // in the settings file, for messages

    bool FromProject() const;
    // The field name without the "Project." prefix.
    std::string BareFieldName() const;
};

// A title cell of an upper title row spanning the columns First … Last.
struct TKDMTitleSpan {
    int Row = 0;  // 0 is the top row
    int FirstColumn = 0;
    int LastColumn = 0;
    QString Caption;
};

// One cell of the title rows as shown: the area it belongs to and that area's caption.
// Areas of more than one cell have a MergeId above 0, unique within the title rows.
struct TKDMTitleCell {
    QString Caption;
    int FirstRow = 0, LastRow = 0;
    int FirstColumn = 0, LastColumn = 0;
    int MergeId = 0;
};

class TKDMGridSettings {
public:
    // Raises EKDMException naming the file and line for a file that cannot be read or
    // does not hold valid settings.
    static TKDMGridSettings LoadFromFile(const QString& path);
    // sourceName names the text in messages.
    static TKDMGridSettings Parse(const QByteArray& xml, const QString& sourceName);
    // Every field of a table, in its order, with the field captions: for a grid
    // that has no settings file.
    static TKDMGridSettings ForTable(IKDMTable& table);

    const QString& SourceName() const { return Source; }
    const std::vector<TKDMGridColumn>& Columns() const { return ColumnList; }
    int ColumnCount() const { return static_cast<int>(ColumnList.size()); }
    int TitleRowCount() const { return TitleRows; }
    const std::vector<TKDMTitleSpan>& TitleSpans() const { return Spans; }
    // The cell of title row row (0 at the top) over column column.
    const TKDMTitleCell& TitleCell(int row, int column) const;
    int FixedColumnCount() const { return FixedColumns; }
    bool ShowLevelColumn() const { return LevelColumn; }
    // Empty name and size 0: the widget's own font.
    const QString& FontName() const { return Font; }
    double FontSize() const { return FontPoints; }
    int RowHeight() const { return Height; }  // pixels; 0 means the font's height
    bool HasTotalRow() const { return TotalRow; }
    const QString& TotalCaption() const { return TotalText; }
    // A boolean field: only records where it is true are summed; empty sums all.
    const std::string& TotalFilter() const { return Filter; }

    // The error for a fault at a line of the settings file.
    [[noreturn]] void Fail(int line, const QString& what) const;
    int TotalLine() const { return TotalAt; }

private:
    friend class TKDMGridSettingsReader;
    void BuildTitleCells();

    QString Source;
    std::vector<TKDMGridColumn> ColumnList;
    int TitleRows = 1;
    std::vector<TKDMTitleSpan> Spans;
    std::vector<TKDMTitleCell> TitleCells;  // [row * columns + column]
    int FixedColumns = 0;
    bool LevelColumn = false;
    QString Font;
    double FontPoints = 0;
    int Height = 0;
    bool TotalRow = false;
    QString TotalText;
    std::string Filter;
    int TotalAt = 0;
};
