#include "KDMGridDelegate.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include "KDMDBDataSource.h"
#include "KDMDBGrid.h"

namespace {

constexpr char16_t Backspace = 8;
constexpr char16_t Enter = 13;
// What the key hook sees for a character beyond ASCII: the substitute character, which
// no number filter lets through, and which never aliases a digit.
constexpr char NonAsciiKey = '\x1a';
const QColor GridLineColor(0xD4, 0xD4, 0xD4);

QString EditorText(QWidget* editor)
{
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        return combo->currentText();
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        return line->text();
    return {};
}

}  // namespace

TKDMGridDelegate::TKDMGridDelegate(TKDMDBGrid* grid) : QStyledItemDelegate(grid), Grid(grid) {}

QWidget* TKDMGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    TKDMDBDataSource* source = Grid->DataSource();
    if (!source)
        return QStyledItemDelegate::createEditor(parent, option, index);
    const QStringList items = source->EditItems(index.column());
    if (!items.isEmpty()) {
        auto* combo = new QComboBox(parent);
        combo->addItems(items);
        return combo;
    }
    auto* line = new QLineEdit(parent);
    line->setFrame(false);
    line->setAlignment(option.displayAlignment);
    // Only the key hook's characters may reach the cell; an input method would bypass it.
    if (Grid->OnKeyPress)
        line->setAttribute(Qt::WA_InputMethodEnabled, false);
    return line;
}

void TKDMGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    TKDMDBDataSource* source = Grid->DataSource();
    if (!source)
        return;
    const QString text = source->EditText(index);
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        combo->setCurrentIndex(combo->findText(text));
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // A row repainted while its cell is edited must not lose what was typed.
        if (!line->isModified())
            line->setText(text);
    }
}

void TKDMGridDelegate::setModelData(QWidget* editor, QAbstractItemModel*,
                                    const QModelIndex& index) const
{
    TKDMDBDataSource* source = Grid->DataSource();
    if (!source)
        return;
    QString text = EditorText(editor);
    Grid->BeginCommit();
    try {
        if (Grid->OnQueryEditHide) {
            auto record = source->RecordAt(index);
            auto field = source->FieldAt(index);
            Grid->OnQueryEditHide(text, record.Get(), field.Get());
            if (Grid->EditWasRefused())
                return;
        }
        // An unchanged text writes nothing, so nothing is notified or marked modified.
        if (text == source->EditText(index))
            return;
        source->WriteText(index, text);
    } catch (const std::exception& e) {
        Grid->ReportEditError(QString::fromUtf8(e.what()));
    }
}

// Cells are ruled like a table's, on their right and bottom edges.
void TKDMGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    painter->setPen(GridLineColor);
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

QSize TKDMGridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (Grid->Settings().RowHeight() > 0)
        size.setHeight(Grid->Settings().RowHeight());
    return size;
}

bool TKDMGridDelegate::TypedCharacter(const QKeyEvent& event, char& key)
{
    const QString text = event.text();
    if (text.size() != 1)
        return false;
    const char16_t c = text.at(0).unicode();
    // Escape, Tab and Delete belong to the grid; other control characters type nothing.
    if (c == 127 || (c < 32 && c != Backspace && c != Enter))
        return false;
    key = c < 128 ? static_cast<char>(c) : NonAsciiKey;
    return true;
}

bool TKDMGridDelegate::FilterTypedKey(QWidget* editor, QKeyEvent& event)
{
    char typed = 0;
    if (!Grid->OnKeyPress || !qobject_cast<QLineEdit*>(editor) || !TypedCharacter(event, typed))
        return false;
    // The key that opened the editor has been through the hook already.
    if (Grid->ForwardingStartKey)
        return false;
    char key = typed;
    Grid->OnKeyPress(event, key);
    if (key == typed)
        return false;
    if (key != 0) {
        // The hook put another character in place of the typed one.
        QKeyEvent replaced(QEvent::KeyPress, 0, event.modifiers(), QString(QChar(key)));
        Resending = true;
        QCoreApplication::sendEvent(editor, &replaced);
        Resending = false;
    }
    return true;
}

bool TKDMGridDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && event->type() == QEvent::KeyPress && !Resending) {
        auto& key = static_cast<QKeyEvent&>(*event);
        // A block from a spreadsheet goes to the grid, which writes it from this cell on.
        if (key.matches(QKeySequence::Paste) && Grid->OnPaste) {
            Grid->Paste();
            return true;
        }
        if (FilterTypedKey(editor, key))
            return true;
        const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
        auto* combo = qobject_cast<QComboBox*>(editor);
        if (enter && !(combo && combo->view()->isVisible())) {
            // Enter commits and goes on to the cell below, as in a spreadsheet.
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            Grid->MoveCurrentDown();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
