// A grid of text cells addressed by (column, row) with one fixed header row and column,
// for the node matrices of the data-entry views. Cells live in one flat array, so a site
// of a million nodes stays cheap to fill and to scroll.
#pragma once

#include <QAbstractTableModel>
#include <QTableView>
#include <functional>
#include <vector>

class TStringGridModel;

class TStringGrid : public QTableView {
    Q_OBJECT

public:
    explicit TStringGrid(QWidget* parent = nullptr);

    // Counts include the header row and column: a grid of colCount x rowCount cells of
    // which (colCount - 1) x (rowCount - 1) are editable. Empties every cell.
    void SetSize(int colCount, int rowCount);
    int ColCount() const;
    int RowCount() const;

    // Row 0 and column 0 are the headers.
    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& text);
    // Many cells at once: stores without telling the view, then one update at the end.
    void BeginFill();
    void EndFill();

    // Sizes of the cells, not of the headers.
    void SetCellSize(int width, int height);
    // The editor opens on the current cell as soon as the cursor moves there.
    void SetAlwaysShowEditor(bool always);
    bool AlwaysShowEditor() const { return AlwaysEdit; }

    // Each character typed into a cell; a handler that sets it to 0 drops it.
    std::function<void(char& key)> OnKeyPress;
    // The text of the cell being edited changed (every keystroke).
    std::function<void(int col, int row, const QString& value)> OnSetEditText;
    // The paste key (Ctrl+V, Shift+Insert) on the grid or in its editor, with the current
    // cell and the clipboard's text; without a handler nothing is pasted.
    std::function<void(int col, int row, const QString& text)> OnPaste;
    // Runs OnPaste at the current cell.
    void Paste();

    // The cell the cursor is on, in grid coordinates; (-1, -1) when none.
    int Col() const;
    int Row() const;
    void SetCurrentCell(int col, int row);

    // The editor of the current cell, when one is open.
    QWidget* CellEditor() const;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    friend class TStringGridDelegate;
    void EditorTextChanged(const QModelIndex& index, const QString& text);
    // The next or previous cell in reading order, wrapping to the next row.
    QModelIndex Step(const QModelIndex& from, int delta) const;
    void MoveTo(const QModelIndex& index);

    TStringGridModel* Cells_;
    bool AlwaysEdit = false;
    bool Filling = false;
};
