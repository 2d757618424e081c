/*
 * Reads a column as checked text: NULL yields an empty string, and a non-text value or invalid
 * UTF-8 raises TKDMBadFile naming the value.
 */
#include "KDMFileQuery.h"

#include "Utf8Text.h"

std::string TKDMFileQuery::Text(int i, const std::string& what) const
{
    int type = Type(i);
    if (type == SQLITE_NULL)
        return {};
    if (type != SQLITE_TEXT)
        throw TKDMBadFile{what + " 不是文本"};
    std::string_view text = TextView(i);
    if (!IsValidUtf8(text))
        throw TKDMBadFile{what + " 不是有效的 UTF-8 文本"};
    return std::string(text);
}
