// The records of the tables "Square" and "ChildSquare" as one item model: every square
// a top-level row in table order, the child squares of a subdivided square one level
// below it, and a total row at the bottom. Columns are fields of the row's record, or of
// the one "Project" record, laid out by the grid settings.
//
// The model holds no values: data() reads the record when asked. It listens to the
// engine's field changes of the three tables to repaint the rows concerned, to follow
// subdivisions and to keep the totals, which it maintains term by term so that an edit
// in a grid of a million squares costs no more than one in a small one.
#pragma once

#include <functional>
#include <optional>

#include <QAbstractItemModel>
#include <QStringList>
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <functional>
#include "KDMGridColumnBinding.h"
#include "KDMGridContent.h"
#include "KDMGridSettings.h"

#include "KDMGridTotals.h"
#include "KDMInterface.h"

class TKDMDBDataSource : public QAbstractItemModel, private IKDMFieldChangedHandler {
    Q_OBJECT

public:
    TKDMDBDataSource(IKDMTable* squares, IKDMTable* childSquares, IKDMTable* project,
                     QObject* parent = nullptr);
    ~TKDMDBDataSource() override;

    // Lays the columns out by the settings and rebuilds the rows. Raises EKDMException
    // naming the settings file and line for a field the tables do not have.
    void ApplySettings(const TKDMGridSettings& settings);
    const TKDMGridSettings& Settings() const { return GridSettings; }
    // Reads the tables anew: every row, subdivision and total.
    void Refresh();
    // Tells the views now of the rows changed since the last time; otherwise they hear
    // of them once control returns to the event loop.
    void FlushChanges();

    IKDMTable* SquareTable() const { return Squares.Get(); }
    IKDMTable* ChildSquareTable() const { return Children.Get(); }
    IKDMTable* ProjectTable() const { return Project.Get(); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The fallback of an empty cell worked out by the program, in place of the column's
    // fallback fields; none leaves those to apply.
    std::function<std::optional<std::string>(IKDMRecord& record, const std::string& fieldName)>
        ComputedFallback;

    // A cell shown grey like a fallback though its record holds the value: one the program
    // filled in for the user, not typed.
    std::function<bool(IKDMRecord& record, const std::string& fieldName)> IsDimmedCell;

    // The text a cell shows (and exports) in place of its value's text, given that text:
    // a state the value alone does not tell.
    std::function<QString(IKDMRecord& record, const std::string& fieldName, const QString& text)>
        ShownText;

    // The record of a row; none for the total row.
    TKDMPtr<IKDMRecord> RecordAt(const QModelIndex& index) const;
    // The field a cell shows; none for the total row or a field the row's table lacks.
    TKDMPtr<IKDMField> FieldAt(const QModelIndex& index) const;
    // As in the settings, "Project." included for project fields.
    const std::string& ColumnFieldName(int column) const;
    // The cell of a record's field; invalid when the record or field is not shown.
    QModelIndex IndexOf(IKDMRecord* record, const std::string& fieldName) const;
    TKDMGridRowKind RowKind(const QModelIndex& index) const;
    // 0 for squares and the total row, 1 for child squares.
    int TreeLevel(const QModelIndex& index) const;
    bool IsTotalRow(const QModelIndex& index) const;
    // TKDMDataTypeCode of a column's field.
    int DataTypeCode(int column) const;
    // Read-only by the settings, or a computed field.
    bool IsColumnReadOnly(int column) const;
    // The choices of a list or boolean column, empty for others.
    QStringList EditItems(int column) const;
    // The text an editor starts with: empty for an empty field, even when a fallback is
    // shown; a list or boolean field as its item text.
    QString EditText(const QModelIndex& index) const;
    // The whole value of a number the column rounds, when it differs from the display.
    QString FullText(const QModelIndex& index) const;
    // The whole value of a number the column rounds, whether it differs or not; empty for a
    // column that does not round or a cell without a value.
    QString WholeText(const QModelIndex& index) const;
    // Stores the text into the cell's field, a list item or "是"/"否" by its value.
    // Raises EKDMException when the field does not take it.
    void WriteText(const QModelIndex& index, const QString& text);
    // Takes a user's edit of a field in place of the write (the project window runs it as
    // a command); false lets the data source write it itself.
    std::function<bool(IKDMRecord& record, IKDMField& field, const std::string& text)> OnWrite;
    // The sum of a summed column over the counted squares.
    double Total(int column) const;

    // Rows in the order the grid shows them with every group unfolded, the total row last.
    int FlatRowCount() const;
    QModelIndex FlatIndex(int flatRow, int column = 0) const;

private:
    void FieldChanged(const TKDMFieldChange& change) override;
    void SquareChanged(IKDMRecord* record, const std::string& fieldName);
    void ChildSquareChanged(IKDMRecord* record);
    void ProjectChanged(const std::string& fieldName);

    void Bind(const TKDMGridSettings& settings);
    void Rebuild();
    void EmitRowChanged(const QModelIndex& first);
    void EmitTotalChanged();
    void QueueFlush();

    int TotalRowIndex() const { return ShowTotal ? SquareRows : -1; }
    int SquareRowOf(IKDMRecord* record) const;
    TKDMPtr<IKDMRecord> ProjectRecord() const;
    IKDMRecord* RowRecord(const QModelIndex& index, TKDMPtr<IKDMRecord>& holder) const;
    TKDMPtr<IKDMField> BoundField(const TKDMFieldBinding& binding, IKDMRecord* record,
                                  bool child) const;
    // decimals -1 shows a number whole.
    QString DisplayText(const TKDMBoundColumn& column, IKDMField& field, int decimals) const;
    // The text shown and whether it comes from a fallback.
    QString CellText(const QModelIndex& index, bool* fallback) const;

    // Subdivisions.
    void ChildRowChanged(int row, IKDMRecord* record);
    bool InsertChildren(int row, IKDMRecord* record);
    void RemoveChildren(int row);
    void ScheduleResolve();
    void ResolvePending();
    std::vector<TKDMPtr<IKDMRecord>> FindChildren(IKDMRecord* record, int n) const;

    static constexpr const char* ColCountField = "ColCount";
    // A subdivision beyond this is no grid of ours; its children are not looked for.
    static constexpr int MaxSubdivision = 100;

    TKDMPtr<IKDMTable> Squares, Children, Project;
    TKDMGridSettings GridSettings;
    std::vector<TKDMBoundColumn> Columns;
    std::vector<std::string> ProjectFieldsUsed;  // lower case
    bool ShowTotal = false;
    int TotalCaptionColumn = 0;

    int SquareRows = 0;
    int GridColumns = 0;  // the project's ColCount, for finding a square's row
    int RowField = -1, ColField = -1, NameField = -1, ChildRowField = -1;
    int ChildNameField = -1;
    TKDMGridTotals Totals;  // over the squares

    // Children of subdivided squares, by square row, in Row/Col order.
    std::map<int, std::vector<TKDMPtr<IKDMRecord>>> ChildRecords;
    std::unordered_map<IKDMRecord*, std::pair<int, int>> ChildPositions;
    std::set<int> PendingParents;  // subdivided, children not added yet
    bool ResolveQueued = false;
    // Rows changed and not yet told to the views.
    struct TRowRange {
        int First = 0;
        int Last = -1;
        bool Empty() const { return Last < First; }
        void Add(int first, int last)
        {
            if (Empty()) {
                First = first;
                Last = last;
            } else {
                First = std::min(First, first);
                Last = std::max(Last, last);
            }
        }
    };
    TRowRange PendingTopRows;
    std::map<int, TRowRange> PendingChildRows;  // by the square's row
    bool FlushQueued = false;

    // Built on first need when a square is not where its Row and Col put it.
    mutable std::unordered_map<IKDMRecord*, int> SquareRowMap;
    mutable bool SquareRowMapBuilt = false;
    // (square row, its flat row) for each subdivided square, for FlatIndex.
    mutable std::vector<std::pair<int, int>> FlatGroups;
    mutable bool FlatGroupsValid = false;
};
