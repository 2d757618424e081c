// Keeps typed numbers well-formed: four key filters that drop every character a field
// cannot hold, and the check of a number's sign and point run when a value is left or
// committed.
#pragma once

#include <QString>
#include <functional>

class QWidget;

// Each replaces a character its field cannot hold by 0, which the field then ignores.
// Integer: "0" … "9", Backspace (8), Enter (13).
void FilterInteger(char& key);
// As above and ".".
void FilterUnsignedDecimal(char& key);
// As above and "-" and ".".
void FilterSignedDecimal(char& key);
// Digits, Backspace, Enter and "(", ")", "*", "+", "-", ".", "/".
void FilterExpression(char& key);

enum class TKeyFilter { Integer, UnsignedDecimal, SignedDecimal, Expression };

// Applies the filter to one character: true when it goes through.
bool KeyPasses(TKeyFilter filter, char key);

// Filters the characters typed into a line edit, a spin box or a table cell editor.
// Keys that type nothing (arrows, Delete, Tab, Escape) pass; other control characters,
// among them those of the clipboard shortcuts, are dropped, and so is every paste key
// (Shift+Insert types nothing); the input method is switched off, so only the filter's
// characters can be typed.
void InstallKeyFilter(QWidget* control, TKeyFilter filter);
// The same with a filter of one's own: the hook sees each typed character and sets it to 0
// to drop it. Characters beyond ASCII never reach it and are dropped.
void InstallKeyHook(QWidget* control, std::function<void(char& key)> hook);

inline const QString InvalidFloatMessage = QStringLiteral("输入的浮点数不合法");

// True when the text is blank or a number with its minus sign and point in place;
// otherwise shows "输入的浮点数不合法" and returns false. Text that never passed a
// filter (pasted through a context menu) fails too when it is not a number at all.
bool CheckFloatText(const QString& text, QWidget* parent = nullptr);
