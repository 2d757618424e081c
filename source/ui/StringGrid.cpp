/*
 * The grid's texts live in a table model that holds only the editable cells, row-major in one
 * vector, with the header row and column kept as two separate title vectors. TStringGrid speaks in
 * grid coordinates, where row 0 and column 0 are the headers, and shifts each by one to reach the
 * model's 0-based indices. A delegate gives each cell a frameless line edit that stores every
 * keystroke through EditorTextChanged, hands the paste key to Paste, and turns Enter into a move
 * to the next cell. Between BeginFill and EndFill, SetCells writes straight into the vector and
 * EndFill sends one change signal for the whole range.
 */
#include "StringGrid.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include "CheckIllegalChar.h"

// At does no bounds check: callers keep col below Cols and row below Rows, which TStringGrid's own
// range tests and valid model indices ensure.
class TStringGridModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Negative counts clamp to 0, every text and title is emptied, and the reset tells views that
    // all earlier indices are gone.
    void Resize(int cols, int rows)
    {
        beginResetModel();
        Cols = std::max(cols, 0);
        Rows = std::max(rows, 0);
        // Multiplied as size_t, so the product of two large ints is not computed in int.
        Texts.assign(static_cast<std::size_t>(Cols) * Rows, QString());
        ColTitles.assign(Cols, QString());
        RowTitles.assign(Rows, QString());
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A flat table: any valid parent has no children.
        return parent.isValid() ? 0 : Rows;
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : Cols;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only the display and edit roles carry the text; other roles return an empty QVariant, so
        // the view uses its defaults.
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        return At(index.column(), index.row());
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole)
            return false;
        QString text = value.toString();
        QString& cell = At(index.column(), index.row());
        // An unchanged text sends no signal, yet the call still succeeds, because the value held
        // is the one asked for.
        if (cell != text) {
            cell = text;
            emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
        }
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignCenter);
        if (role != Qt::DisplayRole)
            return {};
        const auto& titles = orientation == Qt::Horizontal ? ColTitles : RowTitles;
        // A section outside the titles gets no text rather than an out-of-range read.
        if (section < 0 || section >= static_cast<int>(titles.size()))
            return {};
        return titles[section];
    }

    // Row-major: with Cols = 4, cell (col 2, row 3) is element 3 * 4 + 2 = 14.
    QString& At(int col, int row) { return Texts[static_cast<std::size_t>(row) * Cols + col]; }
    const QString& At(int col, int row) const
    {
        return Texts[static_cast<std::size_t>(row) * Cols + col];
    }

    // No range check; SetCells only calls it after testing the section against the counts.
    void SetTitle(Qt::Orientation orientation, int section, const QString& text)
    {
        auto& titles = orientation == Qt::Horizontal ? ColTitles : RowTitles;
        titles[section] = text;
        emit headerDataChanged(orientation, section, section);
    }
    const QString& Title(Qt::Orientation orientation, int section) const
    {
        return (orientation == Qt::Horizontal ? ColTitles : RowTitles)[section];
    }

    // One signal for the whole block; on an empty grid index(0, 0) would be invalid, so nothing is
    // sent.
    void AllChanged()
    {
        if (Rows > 0 && Cols > 0)
            emit dataChanged(index(0, 0), index(Rows - 1, Cols - 1),
                             {Qt::DisplayRole, Qt::EditRole});
    }

    // Public so that TStringGrid can read them for its counts and for Step; in the code shown,
    // only Resize changes them.
    int Cols = 0;
    int Rows = 0;

private:
    std::vector<QString> Texts;  // row-major
    std::vector<QString> ColTitles;
    std::vector<QString> RowTitles;
};

// The cell editor: a plain line edit whose every change reaches the grid, whose typed
// characters pass the grid's key hook, and where Enter moves on like Tab.
class TStringGridDelegate : public QStyledItemDelegate {
public:
    explicit TStringGridDelegate(TStringGrid& grid) : QStyledItemDelegate(&grid), Grid(grid) {}

    // OnKeyPress is checked when each editor is made, so a handler set later reaches only editors
    // opened after it. The persistent index keeps the connection pointing at its cell, and with
    // the editor as context the connection goes when the editor is destroyed.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        if (Grid.OnKeyPress)
            InstallKeyHook(editor, [this](char& key) { Grid.OnKeyPress(key); });
        editor->installEventFilter(const_cast<TStringGridDelegate*>(this));
        QPersistentModelIndex at(index);
        QObject::connect(editor, &QLineEdit::textEdited, editor,
                         [this, at](const QString& text) { Grid.EditorTextChanged(at, text); });
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* edit = static_cast<QLineEdit*>(editor);
        QString text = index.data(Qt::EditRole).toString();
        // The editor already shows what was typed; rewriting it would move the caret.
        if (edit->text() != text) {
            edit->setText(text);
            edit->selectAll();
        }
    }

    // EditorTextChanged has already stored each edit, so here the text normally equals the cell's
    // and setData sends no signal.
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override
    {
        model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // A block from a spreadsheet goes to the grid, not into the one cell.
            if (key->matches(QKeySequence::Paste)) {
                Grid.Paste();
                return true;
            }
            // The commit comes first so the text is stored; EditNextItem then makes the view call
            // moveCursor with MoveNext, which ends in Step. Returning true keeps the key from the
            // line edit.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::EditNextItem);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TStringGrid& Grid;
};

// The model is a child of the view; the delegate takes the grid as its parent. Fixed section sizes
// leave row and column sizes to SetCellSize, and ContiguousSelection keeps any selection to one
// rectangle.
TStringGrid::TStringGrid(QWidget* parent) : QTableView(parent)
{
    Cells_ = new TStringGridModel(this);
    setModel(Cells_);
    setItemDelegate(new TStringGridDelegate(*this));
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setTabKeyNavigation(true);
    setShowGrid(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(true);
    SetAlwaysShowEditor(false);
}

// The counts include the headers: SetSize(5, 3) gives the model 4 x 2 editable cells.
void TStringGrid::SetSize(int colCount, int rowCount)
{
    Cells_->Resize(colCount - 1, rowCount - 1);
}

int TStringGrid::ColCount() const
{
    return Cells_->Cols + 1;
}

int TStringGrid::RowCount() const
{
    return Cells_->Rows + 1;
}

// Anything out of range and the corner cell read as empty; row 0 reads column titles and column 0
// reads row titles.
QString TStringGrid::Cells(int col, int row) const
{
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount() || (col == 0 && row == 0))
        return {};
    if (row == 0)
        return Cells_->Title(Qt::Horizontal, col - 1);
    if (col == 0)
        return Cells_->Title(Qt::Vertical, row - 1);
    return Cells_->At(col - 1, row - 1);
}

void TStringGrid::SetCells(int col, int row, const QString& text)
{
    // Header cells send headerDataChanged even during a fill; only the body cells go unsignalled.
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount() || (col == 0 && row == 0))
        return;
    if (row == 0)
        Cells_->SetTitle(Qt::Horizontal, col - 1, text);
    else if (col == 0)
        Cells_->SetTitle(Qt::Vertical, row - 1, text);
    else if (Filling)
        Cells_->At(col - 1, row - 1) = text;
    else
        Cells_->setData(Cells_->index(row - 1, col - 1), text, Qt::EditRole);
}

void TStringGrid::BeginFill()
{
    Filling = true;
}

void TStringGrid::EndFill()
{
    Filling = false;
    Cells_->AllChanged();
}

void TStringGrid::SetCellSize(int width, int height)
{
    horizontalHeader()->setDefaultSectionSize(width);
    verticalHeader()->setDefaultSectionSize(height);
    // The vertical header's minimum is lowered to the height when it is larger, so rows can be as
    // short as asked.
    verticalHeader()->setMinimumSectionSize(
        std::min(height, verticalHeader()->minimumSectionSize()));
}

void TStringGrid::SetAlwaysShowEditor(bool always)
{
    AlwaysEdit = always;
    // CurrentChanged added to the triggers opens the editor each time the current cell changes.
    EditTriggers triggers = AnyKeyPressed | DoubleClicked | EditKeyPressed | SelectedClicked;
    if (always)
        triggers |= CurrentChanged;
    setEditTriggers(triggers);
}

int TStringGrid::Col() const
{
    QModelIndex index = currentIndex();
    // Model column plus one for the header column; -1 when there is no current cell.
    return index.isValid() ? index.column() + 1 : -1;
}

int TStringGrid::Row() const
{
    QModelIndex index = currentIndex();
    return index.isValid() ? index.row() + 1 : -1;
}

void TStringGrid::SetCurrentCell(int col, int row)
{
    // A header or out-of-range position makes an invalid index, which MoveTo ignores.
    MoveTo(Cells_->index(row - 1, col - 1));
}

QWidget* TStringGrid::CellEditor() const
{
    QModelIndex index = currentIndex();
    return index.isValid() ? indexWidget(index) : nullptr;
}

// Tab and Enter stop at the last node instead of wrapping round to the first, where the
// next digits typed would overwrite it.
QModelIndex TStringGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Tab and Backtab arrive here as MoveNext and MovePrevious; since Step clamps, Backtab on the
    // first cell stays there.
    if (action == MoveNext || action == MovePrevious)
        return Step(currentIndex(), action == MoveNext ? 1 : -1);
    return QTableView::moveCursor(action, modifiers);
}

void TStringGrid::Paste()
{
    // Nothing happens without a handler or a current cell; the handler gets grid coordinates.
    if (OnPaste && currentIndex().isValid())
        OnPaste(Col(), Row(), QGuiApplication::clipboard()->text());
}

void TStringGrid::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste)) {
        Paste();
        return;
    }
    // Enter moves on through the cells, as in the editor.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        state() != EditingState) {
        MoveTo(Step(currentIndex(), event->modifiers().testFlag(Qt::ShiftModifier) ? -1 : 1));
        return;
    }
    QTableView::keyPressEvent(event);
}

void TStringGrid::EditorTextChanged(const QModelIndex& index, const QString& text)
{
    if (!index.isValid())
        return;
    // Stored without a change signal: the editor over the cell already shows it.
    Cells_->At(index.column(), index.row()) = text;
    // The index is in model coordinates, so one is added to each for the handler.
    if (OnSetEditText)
        OnSetEditText(index.column() + 1, index.row() + 1, text);
}

// Cells count as one sequence in reading order: position row * Cols + col, moved by delta and
// clamped to the first and last cell. With Cols = 4 and Rows = 3, (row 1, col 3) + 1 is 8, giving
// row 2, col 0; (row 2, col 3) + 1 is 12, clamped to 11. An empty grid has no valid index, so the
// division by Cols is never reached with Cols = 0, and the invalid index(0, 0) goes back.
QModelIndex TStringGrid::Step(const QModelIndex& from, int delta) const
{
    if (!from.isValid())
        return Cells_->index(0, 0);
    long long at = static_cast<long long>(from.row()) * Cells_->Cols + from.column() + delta;
    long long last = static_cast<long long>(Cells_->Rows) * Cells_->Cols - 1;
    at = std::clamp(at, 0LL, last);
    return Cells_->index(static_cast<int>(at / Cells_->Cols), static_cast<int>(at % Cells_->Cols));
}

void TStringGrid::MoveTo(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // ClearAndSelect leaves the new current cell as the only selected one.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
    // Already current, the cursor did not move and no editor opened by itself.
    if (AlwaysEdit && !indexWidget(index))
        edit(index);
}

void TStringGrid::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    QModelIndex index = currentIndex();
    // With AlwaysEdit, coming back to the grid reopens the editor on the current cell.
    if (AlwaysEdit && index.isValid() && !indexWidget(index))
        edit(index);
}
