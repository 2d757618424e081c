/*
 * Presents a square table and its child-square table as a two-level Qt item model: each square is
 * a top-level row, its child squares hang under it sorted by Row and Col, and an optional total
 * row follows the squares. Bind resolves grid settings into bound columns and total terms; Rebuild
 * then reads the row count, key field indexes and child grouping, both inside a model reset, and
 * Bind must come first because Rebuild resets the totals Bind configured. Cell text comes from the
 * bound field, then from optional callbacks and fallback fields when it is blank. Edits go through
 * WriteText into the engine, whose field-change events reach this model through handlers
 * registered on the tables. FlatIndex maps a flat numbering, in which each square's children
 * follow it, back to model indexes.
 */
#include "KDMDBDataSource.h"

#include <QColor>
#include <QFont>
#include <algorithm>
#include <tuple>

#include "BlankText.h"
#include "DecimalText.h"

namespace {

// A number in full (shortest form, up to 15 significant digits), or with a fixed count
// of decimals; a value that rounds to zero shows no sign.
QString NumberText(double value, int decimals)
{
    // A negative decimals value means the whole number; with fixed decimals, -0.001 at 2 decimals
    // rounds to "-0.00", whose sign is dropped below.
    if (decimals < 0)
        return QString::fromStdString(FormatGeneral(value));
    QString text = QString::number(value, 'f', decimals);
    if (text.startsWith(QLatin1Char('-')) && text.toDouble() == 0)
        text.remove(0, 1);
    return text;
}

const std::string ChildRowName = "ChildRow";

// Backgrounds of the total row and of read-only columns, and the foreground for text taken from a
// fallback or dimmed.
const QColor TotalBackground(0xFF, 0xF4, 0xCE);
const QColor ReadOnlyBackground(0xEE, 0xEE, 0xEE);
const QColor FallbackForeground(0x80, 0x80, 0x80);

}  // namespace

// Both square tables are required and checked before anything is dereferenced; the project table
// may be null.
TKDMDBDataSource::TKDMDBDataSource(IKDMTable* squares, IKDMTable* childSquares, IKDMTable* project,
                                   QObject* parent)
    : QAbstractItemModel(parent), Squares(squares), Children(childSquares), Project(project)
{
    if (!Squares || !Children)
        throw EKDMException("数据源需要方格表和子方格表", kdmeNoSuchTable);
    // The first settings come from the square table; Bind must run before Rebuild, since Rebuild
    // resets the totals that Bind configures.
    Bind(TKDMGridSettings::ForTable(*Squares));
    Rebuild();
    // Handlers are registered once the model is built and removed in the destructor, which relies
    // on the constructor's check that both tables exist.
    Squares->FieldChanged().AddHandler(this);
    Children->FieldChanged().AddHandler(this);
    if (Project)
        Project->FieldChanged().AddHandler(this);
}

TKDMDBDataSource::~TKDMDBDataSource()
{
    Squares->FieldChanged().RemoveHandler(this);
    Children->FieldChanged().RemoveHandler(this);
    if (Project)
        Project->FieldChanged().RemoveHandler(this);
}

// Swaps in new settings inside one model reset; when Bind throws, the reset is closed and the old
// columns and data stay as they were, with no Rebuild.
void TKDMDBDataSource::ApplySettings(const TKDMGridSettings& settings)
{
    beginResetModel();
    try {
        Bind(settings);
    } catch (...) {
        endResetModel();
        throw;
    }
    Rebuild();
    endResetModel();
}

// Rereads rows and child groups while keeping the current columns.
void TKDMDBDataSource::Refresh()
{
    beginResetModel();
    Rebuild();
    endResetModel();
}

// Resolves every field the settings name; the old layout stays when one is missing.
void TKDMDBDataSource::Bind(const TKDMGridSettings& settings)
{
    // Binding, which can fail, runs before any member is assigned, so a throw leaves the bound
    // state whole.
    TKDMColumnLayout layout = BindGridColumns(settings, *Squares, *Children, Project.Get());
    std::vector<TKDMGridTotals::TTerm> terms;
    // Each summed column becomes a term holding its column index and square field, with expression
    // fields flagged for the totals.
    if (settings.HasTotalRow()) {
        for (int c = 0; c < static_cast<int>(layout.Columns.size()); ++c) {
            const TKDMBoundColumn& column = layout.Columns[c];
            if (column.Def.Summed)
                terms.push_back({c, column.Field.SquareField, column.Info->Kind == fkExpr});
        }
    }
    GridSettings = settings;
    Columns = std::move(layout.Columns);
    ProjectFieldsUsed = std::move(layout.ProjectFieldsUsed);
    ShowTotal = settings.HasTotalRow();
    Totals.Configure(std::move(terms), layout.FilterField, Squares->FieldCount());
    // The caption goes to the first shown column that holds no sum.
    TotalCaptionColumn = 0;
    // Columns of zero width are passed over; with no match the caption stays in column 0.
    for (int c = 0; c < static_cast<int>(Columns.size()); ++c) {
        if (!Columns[c].Def.Summed && Columns[c].Def.Width > 0) {
            TotalCaptionColumn = c;
            break;
        }
    }
}

// Clears every cache keyed by rows or records, rereads the row count and key field indexes, then
// groups child squares under their squares. The field indexes and GridColumns are set before the
// grouping because SquareRowOf, called for each new parent, reads them.
void TKDMDBDataSource::Rebuild()
{
    // A reset repaints everything.
    PendingTopRows = TRowRange();
    PendingChildRows.clear();
    ChildRecords.clear();
    ChildPositions.clear();
    PendingParents.clear();
    SquareRowMap.clear();
    SquareRowMapBuilt = false;
    FlatGroupsValid = false;

    SquareRows = Squares->RecordCount();
    RowField = Squares->FieldIndex("Row");
    ColField = Squares->FieldIndex("Col");
    NameField = Squares->FieldIndex("Name");
    ChildRowField = Squares->FieldIndex(ChildRowName);
    ChildNameField = Children->FieldIndex("Name");
    // GridColumns stays 0 when there is no project record, no column-count field or a value that
    // does not read as an integer; SquareRowOf then always uses its map.
    GridColumns = 0;
    if (auto project = ProjectRecord()) {
        if (auto field = project->FindField(ColCountField)) {
            try {
                GridColumns = static_cast<int>(field->AsInteger());
            } catch (const EKDMException&) {
            }
        }
    }

    Totals.Reset(*Squares, SquareRows);

    // One pass over the child squares, which are few, groups them under their squares.
    const int pidField = Children->FieldIndex("PID");
    const int childRow = Children->FieldIndex("Row");
    const int childCol = Children->FieldIndex("Col");
    // Without a PID field on children or an ID field on squares, no square gets child rows.
    if (pidField < 0 || Squares->FieldIndex("ID") < 0)
        return;
    std::map<int, std::vector<std::tuple<std::int64_t, std::int64_t, TKDMPtr<IKDMRecord>>>> groups;
    // Caches each PID's square row, -1 for none, so each parent is searched once however many
    // children share it.
    std::unordered_map<std::string, int> parentRows;
    const int childCount = Children->RecordCount();
    for (int i = 0; i < childCount; ++i) {
        TKDMPtr<IKDMRecord> child = Children->RecordAt(i);
        try {
            std::string pid = child->FieldAt(pidField)->AsString();
            auto known = parentRows.find(pid);
            if (known == parentRows.end()) {
                auto parentRecord = Squares->FindRecord("ID", pid);
                // A parent whose row cannot be found counts as absent, and its children are
                // dropped like those of a missing parent.
                int row = parentRecord ? SquareRowOf(parentRecord.Get()) : -1;
                known = parentRows.emplace(pid, row).first;
            }
            if (known->second < 0)
                continue;
            // A missing Row or Col field sorts as 0.
            std::int64_t r = childRow >= 0 ? child->FieldAt(childRow)->AsInteger() : 0;
            std::int64_t c = childCol >= 0 ? child->FieldAt(childCol)->AsInteger() : 0;
            groups[known->second].emplace_back(r, c, std::move(child));
        } catch (const EKDMException&) {
            // A child whose keys do not read as numbers belongs to no square shown.
        }
    }
    for (auto& [row, group] : groups) {
        // Stable sort by (Row, Col), so children with equal keys keep their table order.
        std::stable_sort(group.begin(), group.end(), [](const auto& a, const auto& b) {
            return std::tie(std::get<0>(a), std::get<1>(a)) <
                   std::tie(std::get<0>(b), std::get<1>(b));
        });
        auto& records = ChildRecords[row];
        for (auto& entry : group) {
            // Each child's position is (square row, index in its group), the reverse lookup
            // IndexOf uses and FlatRowCount counts.
            ChildPositions[std::get<2>(entry).Get()] = {row, static_cast<int>(records.size())};
            records.push_back(std::move(std::get<2>(entry)));
        }
    }
}

TKDMPtr<IKDMRecord> TKDMDBDataSource::ProjectRecord() const
{
    if (!Project || Project->RecordCount() == 0)
        return nullptr;
    return Project->RecordAt(0);
}

// Squares are stored row by row, so Row and Col give the position; the map is only for
// a table in another order.
int TKDMDBDataSource::SquareRowOf(IKDMRecord* record) const
{
    if (GridColumns > 0 && RowField >= 0 && ColField >= 0) {
        try {
            std::int64_t r = record->FieldAt(RowField)->AsInteger();
            std::int64_t c = record->FieldAt(ColField)->AsInteger();
            if (r >= 1 && c >= 1 && c <= GridColumns) {
                // With 10 grid columns, Row 3 and Col 4 give (3 - 1) * 10 + (4 - 1) = 23.
                std::int64_t at = (r - 1) * GridColumns + (c - 1);
                // The computed position counts only when the record stored there is this very
                // record; otherwise the map decides.
                if (at < SquareRows && Squares->RecordAt(static_cast<int>(at)).Get() == record)
                    return static_cast<int>(at);
            }
        } catch (const EKDMException&) {
        }
    }
    // The map is built at most once per Rebuild, which clears it, and covers no more than
    // SquareRows records.
    if (!SquareRowMapBuilt) {
        SquareRowMapBuilt = true;
        const int count = std::min(SquareRows, Squares->RecordCount());
        SquareRowMap.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) SquareRowMap.emplace(Squares->RecordAt(i).Get(), i);
    }
    auto found = SquareRowMap.find(record);
    return found == SquareRowMap.end() ? -1 : found->second;
}

// ---------------------------------------------------------------------------
// Item model

QModelIndex TKDMDBDataSource::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    // A child's internal id is its square's row + 1; top-level rows have 0.
    quintptr id = parent.isValid() ? static_cast<quintptr>(parent.row()) + 1 : 0;
    // parent() decodes the id back to the square's row without any lookup.
    return createIndex(row, column, id);
}

QModelIndex TKDMDBDataSource::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // A child with id 6 has top-level row 5, column 0, as its parent.
    return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr{0});
}

int TKDMDBDataSource::rowCount(const QModelIndex& parent) const
{
    // The top level holds every square and, when shown, one total row after them.
    if (!parent.isValid())
        return SquareRows + (ShowTotal ? 1 : 0);
    // Only column 0 of a top-level row has children; children have none.
    if (parent.internalId() != 0 || parent.column() != 0)
        return 0;
    auto found = ChildRecords.find(parent.row());
    return found == ChildRecords.end() ? 0 : static_cast<int>(found->second.size());
}

int TKDMDBDataSource::columnCount(const QModelIndex&) const
{
    return static_cast<int>(Columns.size());
}

bool TKDMDBDataSource::IsTotalRow(const QModelIndex& index) const
{
    return index.isValid() && index.internalId() == 0 && index.row() == TotalRowIndex();
}

TKDMGridRowKind TKDMDBDataSource::RowKind(const QModelIndex& index) const
{
    return IsTotalRow(index) ? TKDMGridRowKind::Total : TKDMGridRowKind::Record;
}

int TKDMDBDataSource::TreeLevel(const QModelIndex& index) const
{
    return index.isValid() && index.internalId() != 0 ? 1 : 0;
}

// A top-level record is fetched fresh and stored in holder, which the caller keeps while it uses
// the pointer; child records are held by ChildRecords, so holder stays empty. Gives null for an
// invalid index, the total row or a child past its group's end.
IKDMRecord* TKDMDBDataSource::RowRecord(const QModelIndex& index, TKDMPtr<IKDMRecord>& holder) const
{
    if (!index.isValid() || IsTotalRow(index))
        return nullptr;
    if (index.internalId() == 0) {
        holder = Squares->RecordAt(index.row());
        return holder.Get();
    }
    auto found = ChildRecords.find(static_cast<int>(index.internalId() - 1));
    if (found == ChildRecords.end() || index.row() >= static_cast<int>(found->second.size()))
        return nullptr;
    return found->second[index.row()].Get();
}

TKDMPtr<IKDMRecord> TKDMDBDataSource::RecordAt(const QModelIndex& index) const
{
    TKDMPtr<IKDMRecord> holder;
    IKDMRecord* record = RowRecord(index, holder);
    return record ? TKDMPtr<IKDMRecord>(record) : nullptr;
}

// Project columns read the project's first record whatever the row; the others read the child or
// square field index, and a negative index means the column has no field in that table.
TKDMPtr<IKDMField> TKDMDBDataSource::BoundField(const TKDMFieldBinding& binding, IKDMRecord* record,
                                                bool child) const
{
    if (binding.FromProject) {
        auto project = ProjectRecord();
        return project ? project->FieldAt(binding.ProjectField) : nullptr;
    }
    int field = child ? binding.ChildField : binding.SquareField;
    if (!record || field < 0)
        return nullptr;
    return record->FieldAt(field);
}

TKDMPtr<IKDMField> TKDMDBDataSource::FieldAt(const QModelIndex& index) const
{
    // Null for columns past the layout, for the total row and for rows without a record.
    if (!index.isValid() || index.column() >= columnCount())
        return nullptr;
    TKDMPtr<IKDMRecord> holder;
    IKDMRecord* record = RowRecord(index, holder);
    if (!record)
        return nullptr;
    return BoundField(Columns[index.column()].Field, record, index.internalId() != 0);
}

const std::string& TKDMDBDataSource::ColumnFieldName(int column) const
{
    return Columns.at(column).Def.FieldName;
}

// List columns show the item named by the stored number, boolean columns the true or false text,
// float columns a number with the given decimals; any other case, a list number out of range
// included, shows the stored string.
QString TKDMDBDataSource::DisplayText(const TKDMBoundColumn& column, IKDMField& field,
                                      int decimals) const
{
    if (field.IsNull())
        return {};
    try {
        if (column.IsList) {
            auto item = field.AsInteger();
            if (item >= 0 && item < column.Items.size())
                return column.Items[static_cast<int>(item)];
        } else if (column.IsBoolean) {
            return field.AsBoolean() ? KDMTrueText : KDMFalseText;
        } else if (column.Info->DataType == dtFloat) {
            return NumberText(field.AsFloat(), decimals);
        }
    } catch (const EKDMException&) {
        // Shown as stored when it does not convert.
    }
    return QString::fromStdString(field.AsString());
}

// Takes the field's own text first; when it is blank, the ComputedFallback callback, then the
// first non-blank fallback field. fallback is set only when the shown text came from elsewhere and
// is not blank, and the callback is asked only for columns that have fallback bindings.
QString TKDMDBDataSource::CellText(const QModelIndex& index, bool* fallback) const
{
    if (fallback)
        *fallback = false;
    TKDMPtr<IKDMRecord> holder;
    IKDMRecord* record = RowRecord(index, holder);
    if (!record)
        return {};
    const TKDMBoundColumn& column = Columns[index.column()];
    const bool child = index.internalId() != 0;
    auto field = BoundField(column.Field, record, child);
    if (!field)
        return {};
    QString text = DisplayText(column, *field, column.Def.Decimals);
    if (!text.trimmed().isEmpty())
        return text;
    if (ComputedFallback && !column.Fallbacks.empty()) {
        // The callback's answer wins even when blank, and then no fallback field is tried.
        if (auto value = ComputedFallback(*record, column.Def.FieldName)) {
            if (fallback)
                *fallback = !IsBlankText(*value);
            return QString::fromStdString(*value);
        }
    }
    for (const TKDMFieldBinding& binding : column.Fallbacks) {
        auto other = BoundField(binding, record, child);
        if (!other)
            continue;
        std::string value = other->AsString();
        if (!IsBlankText(value)) {
            if (fallback)
                *fallback = true;
            return QString::fromStdString(value);
        }
    }
    // Every source was blank, so the field's own blank text is returned.
    return text;
}

QString TKDMDBDataSource::EditText(const QModelIndex& index) const
{
    auto field = FieldAt(index);
    if (!field)
        return {};
    // An edit starts from the whole number, not from its rounded display.
    return DisplayText(Columns[index.column()], *field, -1);
}

QString TKDMDBDataSource::WholeText(const QModelIndex& index) const
{
    // Only columns with fixed decimals have a whole text that differs from their display.
    if (index.column() >= columnCount() || Columns[index.column()].Def.Decimals < 0)
        return {};
    if (IsTotalRow(index)) {
        const TKDMBoundColumn& column = Columns[index.column()];
        // In the total row only summed columns have a whole value.
        return column.Def.Summed ? NumberText(Total(index.column()), -1) : QString();
    }
    return EditText(index);
}

// Gives the tooltip text: the whole value when it differs from the cell, so 3.14159 in a 2-decimal
// column shows 3.14 and gets the tooltip; a summed total always gets its whole value.
QString TKDMDBDataSource::FullText(const QModelIndex& index) const
{
    QString whole = WholeText(index);
    if (whole.isEmpty() || IsTotalRow(index))
        return whole;
    return whole == CellText(index, nullptr) ? QString() : whole;
}

QVariant TKDMDBDataSource::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= columnCount())
        return {};
    const TKDMBoundColumn& column = Columns[index.column()];
    const bool total = IsTotalRow(index);
    try {
        switch (role) {
            case Qt::DisplayRole:
                if (total) {
                    if (column.Def.Summed)
                        return NumberText(Total(index.column()), column.Def.Decimals);
                    if (index.column() == TotalCaptionColumn)
                        return GridSettings.TotalCaption();
                    return {};
                }
                // ShownText may rewrite the cell's text for its record and field name; rows
                // without a record show the text unchanged.
                if (ShownText) {
                    if (auto record = RecordAt(index))
                        return ShownText(*record, column.Def.FieldName, CellText(index, nullptr));
                }
                return CellText(index, nullptr);
            case Qt::EditRole:
                return total ? QVariant() : QVariant(EditText(index));
            case Qt::ForegroundRole: {
                bool fallback = false;
                // The fallback flag can only be set for columns with fallback bindings, so other
                // columns skip the text lookup.
                if (!total && !column.Fallbacks.empty())
                    CellText(index, &fallback);
                // IsDimmedCell is asked only when the text is the field's own.
                if (!fallback && !total && IsDimmedCell) {
                    if (auto record = RecordAt(index))
                        fallback = IsDimmedCell(*record, column.Def.FieldName);
                }
                return fallback ? QVariant(FallbackForeground) : QVariant();
            }
            case Qt::TextAlignmentRole:
                return static_cast<int>(column.Align);
            case Qt::ToolTipRole: {
                // A rounded number shows its whole value when the mouse rests on it.
                QString full = FullText(index);
                return full.isEmpty() ? QVariant() : QVariant(full);
            }
            case Qt::BackgroundRole:
                if (total)
                    return TotalBackground;
                return column.ReadOnly ? QVariant(ReadOnlyBackground) : QVariant();
            case Qt::FontRole:
                if (total) {
                    // Only the weight: the rest comes from the grid's own font.
                    QFont bold;
                    bold.setBold(true);
                    return bold;
                }
                return {};
            default:
                return {};
        }
    } catch (const EKDMException&) {
        // A model closed under a view that has not been told yet shows nothing.
        return {};
    }
}

// Child rows never have children; a cell is editable outside the total row when its column is
// writable and has a field in that row's table or in the project.
Qt::ItemFlags TKDMDBDataSource::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.internalId() != 0)
        flags |= Qt::ItemNeverHasChildren;
    const TKDMBoundColumn& column = Columns[index.column()];
    const bool hasField =
        column.Field.FromProject ||
        (index.internalId() == 0 ? column.Field.SquareField >= 0 : column.Field.ChildField >= 0);
    if (!IsTotalRow(index) && !column.ReadOnly && hasField)
        flags |= Qt::ItemIsEditable;
    return flags;
}

// Only EditRole writes, and an engine error gives false instead of a throw.
bool TKDMDBDataSource::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    try {
        WriteText(index, value.toString());
        return true;
    } catch (const EKDMException&) {
        return false;
    }
}

// Turns shown text back into stored form: a boolean column's true or false text becomes True or
// False and a list item its index, while text matching neither is stored as typed. OnWrite may
// take over the write by returning true.
void TKDMDBDataSource::WriteText(const QModelIndex& index, const QString& text)
{
    // Raises EKDMException with kdmeReadOnly for a cell that cannot be edited or has no field.
    if (!(flags(index) & Qt::ItemIsEditable))
        throw EKDMException("该单元格不能编辑", kdmeReadOnly);
    auto field = FieldAt(index);
    if (!field)
        throw EKDMException("该单元格不能编辑", kdmeReadOnly);
    const TKDMBoundColumn& column = Columns[index.column()];
    QString stored = text;
    if (column.IsBoolean) {
        if (text == KDMTrueText)
            stored = QStringLiteral("True");
        else if (text == KDMFalseText)
            stored = QStringLiteral("False");
    } else if (column.IsList) {
        int item = column.Items.indexOf(text);
        if (item >= 0)
            stored = QString::number(item);
    }
    if (OnWrite) {
        auto record = field->Record();
        if (record && OnWrite(*record, *field, stored.toStdString()))
            return;
    }
    // The engine notifies the change, and the notification repaints the row.
    field->SetAsString(stored.toStdString());
}

// Horizontal headers only: the caption as text and the field name as tooltip.
QVariant TKDMDBDataSource::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return Columns[section].Def.Caption;
    if (role == Qt::ToolTipRole)
        return QString::fromStdString(Columns[section].Def.FieldName);
    return {};
}

// These lookups use at, so a column out of range raises std::out_of_range.
int TKDMDBDataSource::DataTypeCode(int column) const
{
    return Columns.at(column).TypeCode;
}

bool TKDMDBDataSource::IsColumnReadOnly(int column) const
{
    return Columns.at(column).ReadOnly;
}

QStringList TKDMDBDataSource::EditItems(int column) const
{
    return Columns.at(column).Items;
}

double TKDMDBDataSource::Total(int column) const
{
    return Totals.Total(column);
}

// Finds the first column bound to fieldName in the record's own table, passing over project
// columns. A child record is placed under its square, and a square's record is found by
// SquareRowOf; records of other tables give an invalid index.
QModelIndex TKDMDBDataSource::IndexOf(IKDMRecord* record, const std::string& fieldName) const
{
    if (!record)
        return {};
    int column = -1;
    for (int c = 0; c < columnCount(); ++c) {
        if (!Columns[c].Field.FromProject &&
            KDMSameFieldName(Columns[c].Def.FieldName, fieldName)) {
            column = c;
            break;
        }
    }
    if (column < 0)
        return {};
    auto child = ChildPositions.find(record);
    if (child != ChildPositions.end())
        return index(child->second.second, column, index(child->second.first, 0));
    if (record->Table().Get() != Squares.Get())
        return {};
    int row = SquareRowOf(record);
    return row < 0 ? QModelIndex() : index(row, column);
}

// Each square, each child and the total row take one flat row.
int TKDMDBDataSource::FlatRowCount() const
{
    return SquareRows + static_cast<int>(ChildPositions.size()) + (ShowTotal ? 1 : 0);
}

// The flat numbering lists each square followed by its children. FlatGroups holds, for each square
// with children, its row and its flat row, and is built lazily once per Rebuild.
QModelIndex TKDMDBDataSource::FlatIndex(int flatRow, int column) const
{
    if (!FlatGroupsValid) {
        FlatGroups.clear();
        int before = 0;
        for (const auto& [row, records] : ChildRecords) {
            FlatGroups.emplace_back(row, row + before);
            before += static_cast<int>(records.size());
        }
        FlatGroupsValid = true;
    }
    // The last subdivided square at or above the flat row.
    auto next = std::upper_bound(FlatGroups.begin(), FlatGroups.end(), flatRow,
                                 [](int flat, const auto& group) { return flat < group.second; });
    // With no subdivided square at or before this flat row, the flat and model rows agree.
    if (next == FlatGroups.begin())
        return index(flatRow, column);
    // Example: 3 children under row 2 and 2 under row 5 give groups (2,2) and (5,8); flat row 4 is
    // child 1 of row 2, flat 6 is row 3, and flat 9 is child 0 of row 5.
    const auto& [row, flat] = *(next - 1);
    const int children = static_cast<int>(ChildRecords.at(row).size());
    if (flatRow == flat)
        return index(row, column);
    if (flatRow <= flat + children)
        return index(flatRow - flat - 1, column, index(row, 0));
    // Past a group's children the rows are top-level again, shifted by all the children before
    // them.
    return index(row + (flatRow - flat - children), column);
}
