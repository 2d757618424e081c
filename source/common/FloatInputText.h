// What an elevation typed by hand may look like: only digits, a minus sign and a point
// can be typed into a signed decimal field, and the sign and the point must stand where a
// number has them. The windows show a message when the rule fails; batch input reports
// the place of the fault.
#pragma once

#include <string_view>

// A character a signed decimal field lets through: "0" to "9", "-" and ".".
bool IsSignedDecimalChar(char c);

// The placement rule for the sign and the point: a minus sign only first and followed by
// something, at most one point, never first and always right after a digit. The empty
// text (or spaces only) passes, as a value not entered; "12." passes and reads as 12.
bool FloatTextPlacementOk(std::string_view text);

// A value typed into a signed decimal field that is stored as it stands: blank, or made
// of the field's characters only, with sign and point in their places, and at least one
// digit.
bool IsFloatInputText(std::string_view text);
