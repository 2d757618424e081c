/*
 * Checks a DXF text file two lines at a time before it is parsed, and raises ESurveyFile at the
 * first line that breaks the group structure. Each code line must parse as an integer from -5 to
 * 1071. Its value line must parse as a real or an integer when KindOf gives the code that type;
 * text values pass unchecked. The walk succeeds only at a 0/EOF group after some 0/SECTION group,
 * so a file that runs out first is reported as incomplete.
 */
#include "DxfGroupCheck.h"

#include <dl_codes.h>

#include <optional>
#include <string_view>

#include "BlankText.h"
#include "DecimalText.h"
#include "SurveyFileError.h"

namespace {

enum class TValueKind { Text, Real, Integer };

// The value types of the group codes (DXF reference, "Group Code Value Types").
TValueKind KindOf(long code)
{
    // Both ends of each range are inclusive; a code outside every listed range, such as 0 or 8, is
    // taken as text.
    auto in = [code](long low, long high) { return code >= low && code <= high; };
    if (in(10, 59) || in(110, 149) || in(210, 239) || in(460, 469) || in(1010, 1059))
        return TValueKind::Real;
    if (in(60, 79) || in(90, 99) || in(170, 179) || in(270, 289) || in(370, 389) || in(400, 409) ||
        in(420, 429) || in(440, 459) || in(1060, 1071))
        return TValueKind::Integer;
    return TValueKind::Text;
}

}  // namespace

void CheckDxfGroups(const std::string& bytes, const std::string& fileName)
{
    // rfind at position 0 tests only the prefix, so a binary DXF is refused before any line is
    // split.
    if (bytes.rfind("AutoCAD Binary DXF", 0) == 0)
        throw ESurveyFile(fileName, 0, {}, "二进制 DXF 文件不受支持，请在 CAD 中另存为文本 DXF");
    std::string_view rest(bytes);
    int lineNo = 0;
    // Splits on '\n' and drops one trailing '\r', so CRLF and LF files read alike; lineNo is the
    // number, from 1, of the line just returned.
    auto nextLine = [&]() -> std::optional<std::string_view> {
        if (rest.empty())
            return std::nullopt;
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ++lineNo;
        // Lines longer than DL_DXF_MAXLINE are refused here instead of being handed to dxflib.
        if (line.size() > DL_DXF_MAXLINE)
            throw ESurveyFile(fileName, lineNo, {}, "行过长，不是 DXF 文件");
        return line;
    };
    bool sawSection = false;
    while (auto codeLine = nextLine()) {
        // Saved because reading the value line advances lineNo, and a faulty code must be reported
        // at its own line.
        const int codeAt = lineNo;
        auto code = ParseIntegerText(TrimBlanks(*codeLine));
        if (!code || *code < -5 || *code > 1071) {
            // Only a blank line with nothing after it passes; a blank line with more text after it
            // is reported as a bad group code.
            if (TrimBlanks(*codeLine).empty() && rest.empty())
                break;  // a last empty line
            throw ESurveyFile(fileName, codeAt, {},
                              "\"" + std::string(*codeLine).substr(0, 40) + "\" 不是 DXF 组码");
        }
        auto value = nextLine();
        if (!value)
            throw ESurveyFile(fileName, codeAt, {}, "组码后缺少值，文件不完整");
        const std::string_view trimmed = TrimBlanks(*value);
        switch (KindOf(*code)) {
            case TValueKind::Real:
                if (!ParseFloatText(trimmed))
                    throw ESurveyFile(fileName, lineNo, {},
                                      "组码 " + std::to_string(*code) + " 的值 \"" +
                                          std::string(trimmed).substr(0, 40) + "\" 不是数");
                break;
            case TValueKind::Integer:
                if (!ParseIntegerText(trimmed))
                    throw ESurveyFile(fileName, lineNo, {},
                                      "组码 " + std::to_string(*code) + " 的值 \"" +
                                          std::string(trimmed).substr(0, 40) + "\" 不是整数");
                break;
            case TValueKind::Text:
                break;
        }
        // SECTION is only noted here; the check happens at EOF, so a 0/EOF seen before any
        // 0/SECTION is refused.
        if (*code == 0 && trimmed == "SECTION")
            sawSection = true;
        if (*code == 0 && trimmed == "EOF") {
            if (!sawSection)
                throw ESurveyFile(fileName, lineNo, {}, "文件没有任何段（SECTION），不是 DXF 图");
            return;
        }
    }
    throw ESurveyFile(fileName, lineNo, {}, "文件不完整：没有 EOF 结尾");
}
