/*
 * Implements the key filters. Each filter is a set of allowed ASCII characters: digits, Backspace
 * and Enter, plus a per-filter extra string. A character outside the set is replaced by 0.
 * InstallKeyHook attaches an event filter, parented to the control, that turns each key press
 * carrying one ASCII character into a char and lets the hook rewrite it. The press is swallowed
 * when the hook set that char to 0. Paste shortcuts and non-ASCII text are swallowed before the
 * hook. CheckFloatText separately checks a whole text once typed.
 */
#include "CheckIllegalChar.h"

#include <QAbstractSpinBox>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>
#include <string_view>
#include <utility>

#include "FloatInputText.h"
#include "UserPrompts.h"

namespace {

constexpr char Backspace = 8;
constexpr char Enter = 13;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool Passes(char key, std::string_view extra)
{
    // A 0 character never passes, so a key already dropped stays dropped if it is filtered again.
    return IsDigit(key) || key == Backspace || key == Enter ||
           (key != 0 && extra.find(key) != std::string_view::npos);
}

void Filter(char& key, std::string_view extra)
{
    if (!Passes(key, extra))
        key = 0;
}

std::string_view ExtraCharacters(TKeyFilter filter)
{
    switch (filter) {
        case TKeyFilter::Integer:
            return "";
        case TKeyFilter::UnsignedDecimal:
            return ".";
        case TKeyFilter::SignedDecimal:
            return "-.";
        case TKeyFilter::Expression:
            return "()*+-./";
    }
    // Reached only for a value outside the four enumerators, which then gets the digits-only set.
    return "";
}

// Keys that move the caret, delete, or belong to the dialog rather than the field.
bool TypesNothing(const QKeyEvent& event)
{
    switch (event.key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
        case Qt::Key_Delete:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return true;
        default:
            // Any other key that carries no text is left to the control.
            return event.text().isEmpty();
    }
}

class TKeyHookObject : public QObject {
public:
    TKeyHookObject(QObject* parent, std::function<void(char&)> hook)
        : QObject(parent), Hook(std::move(hook))
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto& key = static_cast<const QKeyEvent&>(*event);
        // Shift+Insert pastes too and types no character, so the text test below misses it.
        if (key.matches(QKeySequence::Paste))
            return true;
        // Returning false lets the control handle the key normally.
        if (TypesNothing(key))
            return false;
        QString text = key.text();
        char16_t c = text.at(0).unicode();
        // A press carrying several characters, or any character at or above 128, is swallowed
        // without reaching the hook.
        if (text.size() != 1 || c >= 128)
            return true;
        char typed = static_cast<char>(c);
        Hook(typed);
        // True swallows the press. Otherwise the control types the key's own text, so a hook that
        // changes the character to anything but 0 has no effect.
        return typed == 0;
    }

private:
    std::function<void(char&)> Hook;
};

}  // namespace

void FilterInteger(char& key)
{
    Filter(key, ExtraCharacters(TKeyFilter::Integer));
}

void FilterUnsignedDecimal(char& key)
{
    Filter(key, ExtraCharacters(TKeyFilter::UnsignedDecimal));
}

void FilterSignedDecimal(char& key)
{
    Filter(key, ExtraCharacters(TKeyFilter::SignedDecimal));
}

void FilterExpression(char& key)
{
    Filter(key, ExtraCharacters(TKeyFilter::Expression));
}

bool KeyPasses(TKeyFilter filter, char key)
{
    return Passes(key, ExtraCharacters(filter));
}

void InstallKeyHook(QWidget* control, std::function<void(char& key)> hook)
{
    // Parented to the control, the filter object is deleted with it.
    control->installEventFilter(new TKeyHookObject(control, std::move(hook)));
    control->setAttribute(Qt::WA_InputMethodEnabled, false);
    // A spin box hands its keys to its own line edit, which must not take typed text
    // from an input method either.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) {
        for (QWidget* child : spin->findChildren<QWidget*>())
            child->setAttribute(Qt::WA_InputMethodEnabled, false);
    }
}

void InstallKeyFilter(QWidget* control, TKeyFilter filter)
{
    InstallKeyHook(control, [filter](char& key) {
        if (!KeyPasses(filter, key))
            key = 0;
    });
}

bool CheckFloatText(const QString& text, QWidget* parent)
{
    QByteArray utf8 = text.toUtf8();
    // IsFloatInputText works on bytes, so the text is checked in its UTF-8 form.
    if (IsFloatInputText(std::string_view(utf8.constData(), utf8.size())))
        return true;
    ShowMessage(InvalidFloatMessage, parent);
    return false;
}
