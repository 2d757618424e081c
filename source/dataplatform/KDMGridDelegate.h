// In-place editing of a database grid's cells: a line edit whose typed characters pass
// the grid's key hook, a list for list and boolean fields, and the grid's hook before
// the editor closes, which may replace the text before it is stored.
#pragma once

#include <QStyledItemDelegate>

class TKDMDBGrid;

class TKDMGridDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit TKDMGridDelegate(TKDMDBGrid* grid);

    // The character a key press types, as the key hook sees it: printable characters,
    // Backspace (8) and Enter (13); a character beyond ASCII is 26. False for other keys.
    static bool TypedCharacter(const QKeyEvent& event, char& key);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    // Runs the key hook on a key typed into a line editor; true when the hook dropped or
    // replaced it.
    bool FilterTypedKey(QWidget* editor, QKeyEvent& event);

    TKDMDBGrid* Grid;
    bool Resending = false;
};
