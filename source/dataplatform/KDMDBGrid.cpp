/*
 * A tree view over TKDMDBDataSource that acts as a table grid, taking column widths, hidden
 * columns, font and a fixed-column count from TKDMGridSettings. A second tree view shares the
 * model and selection model and is laid over the left edge to show the fixed columns; the two
 * follow each other's vertical scrolling, folding and fixed-column widths. Keyboard moves, Tab and
 * scrolling are adjusted so the current cell never ends up behind the fixed columns. Typed keys
 * open editors through an optional hook, and CommitEdit writes the open editor on demand, keeping
 * it open when the write was refused.
 */
#include "KDMDBGrid.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScrollBar>

#include "KDMDBDataSource.h"
#include "KDMDBGridLook.h"
#include "KDMDataSourceContent.h"
#include "KDMGridDelegate.h"
#include "KDMGridHeader.h"

TKDMDBGrid::TKDMDBGrid(QWidget* parent)
    : QTreeView(parent),
      Header(new TKDMGridHeader(this)),
      Delegate(new TKDMGridDelegate(this)),
      GridLook(std::make_unique<TKDMDBGridLook>(*this)),
      GridContent(std::make_unique<TKDMDataSourceContent>(GridSettings, *GridLook))
{
    setHeader(Header);
    Header->setStretchLastSection(false);
    Header->SetSettings(&GridSettings);
    setItemDelegate(Delegate);
    // A million rows are laid out only at one height.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(false);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::DoubleClicked);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setAlternatingRowColors(false);
    setIndentation(14);
    // Runs after setIndentation so the fixed view copies the indentation of 14.
    CreateFixedView();
}

TKDMDBGrid::~TKDMDBGrid() = default;

void TKDMDBGrid::CreateFixedView()
{
    // Qt's frozen-column arrangement: a second view over the same model and selection,
    // showing only the fixed columns, laid over the left of this one and scrolled with it.
    FixedView = new QTreeView(this);
    FixedHeader = new TKDMGridHeader(FixedView);
    FixedHeader->SetSettings(&GridSettings);
    FixedHeader->setStretchLastSection(false);
    FixedView->setHeader(FixedHeader);
    // A delegate's commit and close signals go to every view using it; one each.
    FixedView->setItemDelegate(new TKDMGridDelegate(this));
    FixedView->setUniformRowHeights(true);
    FixedView->setFocusPolicy(Qt::NoFocus);
    FixedView->setEditTriggers(QAbstractItemView::DoubleClicked);
    FixedView->setSelectionBehavior(QAbstractItemView::SelectItems);
    FixedView->setSelectionMode(QAbstractItemView::SingleSelection);
    FixedView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FixedView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FixedView->setFrameShape(QFrame::NoFrame);
    FixedView->setIndentation(indentation());
    FixedView->hide();
    // Puts the fixed view above this view's viewport, so it covers the leftmost columns rather
    // than sitting behind them.
    viewport()->stackUnder(FixedView);

    // Linked both ways; setValue emits nothing when the value is already equal, so the pair does
    // not loop.
    connect(FixedView->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, FixedView->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(this, &QTreeView::expanded, FixedView, &QTreeView::expand);
    connect(this, &QTreeView::collapsed, FixedView, &QTreeView::collapse);
    connect(FixedView, &QTreeView::expanded, this, &QTreeView::expand);
    connect(FixedView, &QTreeView::collapsed, this, &QTreeView::collapse);
    // Only fixed columns are mirrored; a new width changes the overlay's width, so it is placed
    // again.
    connect(Header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section < GridSettings.FixedColumnCount()) {
            FixedView->setColumnWidth(section, size);
            PlaceFixedView();
        }
    });
    // The width set here fires this view's own sectionResized, whose handler above places the
    // overlay.
    connect(FixedHeader, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section < GridSettings.FixedColumnCount())
            setColumnWidth(section, size);
    });
}

QTreeView* TKDMDBGrid::FixedColumnView() const
{
    // Null when the settings fix no columns; callers use this to skip every fixed-column
    // adjustment.
    return GridSettings.FixedColumnCount() > 0 ? FixedView : nullptr;
}

void TKDMDBGrid::LoadSettings(const QString& path)
{
    ApplySettings(TKDMGridSettings::LoadFromFile(path));
}

void TKDMDBGrid::ApplySettings(const TKDMGridSettings& settings)
{
    // The source takes the settings first, so a field the tables lack raises EKDMException before
    // GridSettings is replaced.
    if (Source)
        Source->ApplySettings(settings);
    GridSettings = settings;
    SettingsLoaded = true;
    ApplyLayout();
}

void TKDMDBGrid::SetDataSource(TKDMDBDataSource* source)
{
    // Whichever comes second adapts: settings already loaded are pushed to the new source,
    // otherwise the grid adopts the source's own settings.
    if (source && SettingsLoaded)
        source->ApplySettings(GridSettings);
    else if (source)
        GridSettings = source->Settings();
    Source = source;
    GridContent->SetDataSource(source);
    setModel(source);
    FixedView->setModel(source);
    // Must follow setModel, which gives this view a new selection model; sharing it makes a
    // selection show in both views.
    FixedView->setSelectionModel(selectionModel());
    ApplyLayout();
}

void TKDMDBGrid::ApplyLayout()
{
    const QFont font = KDMGridFont(GridSettings, this->font());
    setFont(font);
    FixedView->setFont(font);
    Header->SetSettings(&GridSettings);
    FixedHeader->SetSettings(&GridSettings);

    const int columns = model() ? model()->columnCount() : 0;
    const int fixed = GridSettings.FixedColumnCount();
    // Width 0 hides a column. With 2 fixed columns and widths 80, 0, 60, this view shows columns 0
    // and 2 and the fixed view only column 0.
    for (int c = 0; c < columns && c < GridSettings.ColumnCount(); ++c) {
        const int width = GridSettings.Columns()[c].Width;
        setColumnHidden(c, width == 0);
        FixedView->setColumnHidden(c, width == 0 || c >= fixed);
        if (width > 0) {
            setColumnWidth(c, width);
            FixedView->setColumnWidth(c, width);
        }
    }
    Header->updateGeometry();
    FixedHeader->updateGeometry();
    // Hidden when nothing is fixed or the model has no columns; PlaceFixedView then reports no
    // covered width.
    FixedView->setVisible(fixed > 0 && columns > 0);
    updateGeometries();
    PlaceFixedView();
    viewport()->update();
}

// Sums the visible fixed columns of this view; with widths 80 and 40 that gives 120, the overlay's
// width.
int TKDMDBGrid::FixedWidth() const
{
    int width = 0;
    for (int c = 0; c < GridSettings.FixedColumnCount(); ++c) {
        if (model() && c < model()->columnCount() && !isColumnHidden(c))
            width += columnWidth(c);
    }
    return width;
}

void TKDMDBGrid::PlaceFixedView()
{
    // The header is told the width under the overlay, 0 while the overlay is hidden.
    Header->SetCoveredWidth(FixedView->isVisibleTo(this) ? FixedWidth() : 0);
    if (!FixedView->isVisibleTo(this))
        return;
    // Tall enough for the header as well, so the fixed view's own header covers that part of this
    // header.
    FixedView->setGeometry(frameWidth(), frameWidth(), FixedWidth(),
                           viewport()->height() + header()->height());
}

void TKDMDBGrid::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    PlaceFixedView();
}

void TKDMDBGrid::updateGeometries()
{
    QTreeView::updateGeometries();
    PlaceFixedView();
}

// A cell reached by the keyboard must not end up behind the fixed columns.
QModelIndex TKDMDBGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Tab and Backtab go along the row through NextCell; every other move is the tree's.
    QModelIndex current = cursorAction == MoveNext || cursorAction == MovePrevious
                              ? NextCell(cursorAction == MoveNext, modifiers)
                              : QTreeView::moveCursor(cursorAction, modifiers);
    const int fixed = FixedWidth();
    if (FixedColumnView() && current.isValid() &&
        current.column() >= GridSettings.FixedColumnCount()) {
        const int x = visualRect(current).left();
        // With 120 pixels fixed and the cell starting at 90, the view scrolls 30 pixels left so
        // the cell starts at 120.
        if (x < fixed)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + x - fixed);
    }
    return current;
}

// Tab goes along the row, as in a table, and on to the next row after its last cell; a
// tree would go down instead.
QModelIndex TKDMDBGrid::NextCell(bool forward, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !model())
        return QTreeView::moveCursor(forward ? MoveDown : MoveUp, modifiers);
    const int columns = model()->columnCount(current.parent());
    const int step = forward ? 1 : -1;
    for (int c = current.column() + step; c >= 0 && c < columns; c += step) {
        if (!isColumnHidden(c))
            return current.siblingAtColumn(c);
    }
    QModelIndex row = QTreeView::moveCursor(forward ? MoveDown : MoveUp, modifiers);
    // A move that stays on the same row means there is no row further on, so the cursor stays
    // where it is.
    if (!row.isValid() || row.siblingAtColumn(0) == current.siblingAtColumn(0))
        return current;
    // Forward lands on the first visible column of the new row, backward on the last.
    for (int c = forward ? 0 : columns - 1; c >= 0 && c < columns; c += step) {
        if (!isColumnHidden(c))
            return row.siblingAtColumn(c);
    }
    return row;
}

void TKDMDBGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!FixedColumnView() || index.column() >= GridSettings.FixedColumnCount()) {
        QTreeView::scrollTo(index, hint);
        return;
    }
    // A fixed cell is always in view across; only its row needs scrolling to, and
    // without moving sideways.
    const int across = horizontalScrollBar()->value();
    QTreeView::scrollTo(index, hint);
    // Restores the sideways position that the plain scrollTo may have changed.
    horizontalScrollBar()->setValue(across);
}

void TKDMDBGrid::keyPressEvent(QKeyEvent* event)
{
    // Paste goes to the OnPaste hook only when one is set; otherwise the tree handles the key.
    if (event->matches(QKeySequence::Paste) && OnPaste) {
        Paste();
        return;
    }
    char typed = 0;
    const QModelIndex current = currentIndex();
    // An editor starts only from a printable character on an editable cell while no editor is
    // open.
    const bool starts =
        state() != EditingState && model() && (model()->flags(current) & Qt::ItemIsEditable) &&
        TKDMGridDelegate::TypedCharacter(*event, typed) && static_cast<unsigned char>(typed) >= 32;
    if (!starts) {
        QTreeView::keyPressEvent(event);
        return;
    }
    // A key the hook drops opens no editor.
    char key = typed;
    // The hook sees keys only for columns without list or boolean items; it may replace the
    // character or set it to 0.
    if (OnKeyPress && Source && Source->EditItems(current.column()).isEmpty()) {
        OnKeyPress(*event, key);
        if (key == 0) {
            event->accept();
            return;
        }
    }
    // A replaced character is sent with key code 0 and the new character as text, so the editor
    // starts with that character.
    QKeyEvent forwarded(QEvent::KeyPress, key == typed ? event->key() : 0, event->modifiers(),
                        key == typed ? event->text() : QString(QChar(key)));
    // Past the tree's own handling, where "+", "-" and "*" fold and unfold: here they
    // start a number.
    ForwardingStartKey = true;
    QAbstractItemView::keyPressEvent(&forwarded);
    ForwardingStartKey = false;
    event->setAccepted(forwarded.isAccepted());
}

bool TKDMDBGrid::LocateField(IKDMField* field)
{
    if (!field || !Source)
        return false;
    auto record = field->Record();
    QModelIndex index = Source->IndexOf(record.Get(), field->Info().Name);
    if (!index.isValid() || isColumnHidden(index.column()))
        return false;
    // A child square's row stays hidden until its square is unfolded.
    if (index.parent().isValid())
        expand(index.parent());
    setCurrentIndex(index);
    scrollTo(index, EnsureVisible);
    return true;
}

TKDMPtr<IKDMRecord> TKDMDBGrid::CurrentRecord() const
{
    return Source ? Source->RecordAt(currentIndex()) : nullptr;
}

const IKDMGridContent& TKDMDBGrid::Content() const
{
    return *GridContent;
}

void TKDMDBGrid::MoveCurrentDown()
{
    // Goes through this class's moveCursor, so the fixed-column scroll adjustment applies.
    QModelIndex next = moveCursor(MoveDown, Qt::NoModifier);
    if (next.isValid())
        setCurrentIndex(next);
}

void TKDMDBGrid::Paste()
{
    if (OnPaste && currentIndex().isValid())
        OnPaste(currentIndex(), QGuiApplication::clipboard()->text());
}

bool TKDMDBGrid::CommitEdit()
{
    if (state() != EditingState)
        return true;
    QWidget* editor = indexWidget(currentIndex());
    if (!editor)
        return true;
    // The delegate writes the value; a write that fails calls ReportEditError, which sets
    // EditRefused, and the editor then keeps focus instead of closing.
    emit Delegate->commitData(editor);
    if (EditRefused) {
        editor->setFocus();
        return false;
    }
    emit Delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void TKDMDBGrid::ReportEditError(const QString& message)
{
    // Set before the message so CommitEdit, waiting on the commit, sees the refusal.
    EditRefused = true;
    if (OnEditError)
        OnEditError(message);
    else
        QMessageBox::warning(this, QStringLiteral("提示"), message);
}
