// The database grid: the squares and their child squares of a TKDMDBDataSource as a
// tree (a subdivided square folds its children), laid out by a settings file, with
// title rows of merged cells, fixed columns that stay while scrolling right, and
// in-place editing with a key hook and a hook before the editor closes.
#pragma once

#include <QPointer>
#include <QTreeView>
#include <functional>
#include <memory>

#include "KDMDBDataSource.h"
#include "KDMGridSettings.h"
#include "KDMInterface.h"

class QKeyEvent;
class IKDMGridContent;
class TKDMDataSourceContent;
class TKDMDBGridLook;
class TKDMGridDelegate;
class TKDMGridHeader;

class TKDMDBGrid : public QTreeView {
    Q_OBJECT

public:
    explicit TKDMDBGrid(QWidget* parent = nullptr);
    ~TKDMDBGrid() override;

    // Reads a settings file and lays the grid out by it. Raises EKDMException naming
    // the file and line for a faulty file, or for a field the data source's tables lack;
    // the grid then keeps its layout.
    void LoadSettings(const QString& path);
    void ApplySettings(const TKDMGridSettings& settings);
    const TKDMGridSettings& Settings() const { return GridSettings; }

    // The grid does not own the data source. Settings loaded before apply to it, and
    // raise here what LoadSettings would for a field its tables lack.
    void SetDataSource(TKDMDBDataSource* source);
    TKDMDBDataSource* DataSource() const { return Source.data(); }

    // Called for each character typed into a cell editor, and for the key that starts
    // editing; setting key to 0 drops the character, another value types that instead.
    // Backspace is 8, Enter 13; a character beyond ASCII is 26.
    std::function<void(QKeyEvent& event, char& key)> OnKeyPress;
    // Called when an edit is committed (not when Escape cancels it), with the text the
    // handler may replace; the text is then stored, unless it equals the stored text.
    std::function<void(QString& text, IKDMRecord* record, IKDMField* field)> OnQueryEditHide;
    // The paste key (Ctrl+V, Shift+Insert) on the grid or in a cell editor, with the
    // current cell and the clipboard's text; without a handler nothing is pasted.
    std::function<void(const QModelIndex& at, const QString& text)> OnPaste;
    // Runs OnPaste at the current cell.
    void Paste();
    // Shows an error of storing an edited text; by default a message box.
    std::function<void(const QString& message)> OnEditError;

    // Moves the cursor to the cell of a record's field, unfolding its group, and scrolls
    // it into view; false when the grid does not show that cell.
    bool LocateField(IKDMField* field);
    TKDMPtr<IKDMRecord> CurrentRecord() const;

    TKDMGridHeader* TitleHeader() const { return Header; }
    // The view over the fixed columns that stays at the left; none without fixed columns.
    QTreeView* FixedColumnView() const;
    // Every row, title and cell as shown, for the export.
    const IKDMGridContent& Content() const;

    // Stores the text of a cell editor still open, as Enter would, and closes it. When the
    // text is refused (the hook before the editor closes called RefuseEdit, or storing it
    // failed) the editor stays open with the text and has the focus: false.
    bool CommitEdit();
    // Called by the hook before the editor closes: the text is not stored.
    void RefuseEdit() { EditRefused = true; }

    // For the cell editor.
    void MoveCurrentDown();
    void ReportEditError(const QString& message);
    void BeginCommit() { EditRefused = false; }
    bool EditWasRefused() const { return EditRefused; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

private:
    friend class TKDMGridDelegate;
    QModelIndex NextCell(bool forward, Qt::KeyboardModifiers modifiers);
    void ApplyLayout();
    void CreateFixedView();
    void PlaceFixedView();
    int FixedWidth() const;

    TKDMGridSettings GridSettings;
    bool SettingsLoaded = false;
    bool ForwardingStartKey = false;  // the key that opens an editor, already hooked
    bool EditRefused = false;         // the last commit was refused
    QPointer<TKDMDBDataSource> Source;
    TKDMGridHeader* Header;
    TKDMGridDelegate* Delegate;
    QTreeView* FixedView = nullptr;
    TKDMGridHeader* FixedHeader = nullptr;
    std::unique_ptr<TKDMDBGridLook> GridLook;
    std::unique_ptr<TKDMDataSourceContent> GridContent;
};
