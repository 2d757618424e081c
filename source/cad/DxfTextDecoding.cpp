/*
 * Converts DXF strings to UTF-8 using the header's version and code page. Pure ASCII is left as it
 * is, and text in UTF-8 drawings is validated. Otherwise an iconv converter for the code page is
 * opened on first need and reused. Every path ends in Unescape, which turns \U+XXXX escapes into
 * UTF-8. SetCodePage closes any open converter, so the next Decode opens one for the new page.
 */
#include "DxfTextDecoding.h"

#include <cerrno>
#include <cstdlib>
#include <map>

#include "Utf8Text.h"

namespace {

// The code pages of DXF headers by iconv's names.
std::string IconvName(const std::string& codePage)
{
    static const std::map<std::string, std::string> names = {
        {"ANSI_936", "GBK"},     {"ANSI_950", "BIG5"},    {"ANSI_932", "SHIFT_JIS"},
        {"ANSI_949", "CP949"},   {"ANSI_874", "CP874"},   {"ANSI_1250", "CP1250"},
        {"ANSI_1251", "CP1251"}, {"ANSI_1252", "CP1252"}, {"ANSI_1253", "CP1253"},
        {"ANSI_1254", "CP1254"}, {"ANSI_1255", "CP1255"}, {"ANSI_1256", "CP1256"},
        {"ANSI_1257", "CP1257"}, {"ANSI_1258", "CP1258"}, {"GB2312", "GBK"},
        {"DOS936", "GBK"},
    };
    std::string upper;
    // ASCII is upper-cased so "ansi_936" matches; an empty or unknown code page falls back to GBK.
    for (char c : codePage) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    auto found = names.find(upper);
    return found == names.end() ? "GBK" : found->second;
}

void AppendUtf8(std::string& out, unsigned code)
{
    // Three bytes at most cover the basic plane, which is all that Unescape passes in.
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// \U+XXXX escapes as their characters (basic plane, no surrogates).
std::string Unescape(const std::string& text)
{
    if (text.find("\\U+") == std::string::npos)
        return text;
    std::string out;
    for (std::size_t k = 0; k < text.size();) {
        // Needs four characters after "\U+", and strtoul must consume exactly four hex digits, so
        // "\U+12G4" stays as written; code 0 and surrogates also stay as text. Example: "\U+00B0"
        // appends the two bytes C2 B0.
        if (text.compare(k, 3, "\\U+") == 0 && k + 7 <= text.size()) {
            const std::string hex = text.substr(k + 3, 4);
            char* end = nullptr;
            const unsigned long code = std::strtoul(hex.c_str(), &end, 16);
            if (end == hex.c_str() + 4 && code != 0 && (code < 0xD800 || code > 0xDFFF)) {
                AppendUtf8(out, static_cast<unsigned>(code));
                k += 7;
                continue;
            }
        }
        out += text[k++];
    }
    return out;
}

}  // namespace

TDxfTextDecoder::~TDxfTextDecoder()
{
    if (Opened)
        iconv_close(Converter);
}

void TDxfTextDecoder::SetVersion(const std::string& acadVersion)
{
    // AC1021 is AutoCAD 2007; later versions count up.
    Utf8 = acadVersion.size() == 6 && acadVersion.rfind("AC", 0) == 0 && acadVersion >= "AC1021";
}

void TDxfTextDecoder::SetCodePage(const std::string& codePage)
{
    if (Opened)
        iconv_close(Converter);
    Opened = false;
    CodePage = codePage;
}

void TDxfTextDecoder::Open()
{
    Converter = iconv_open("UTF-8", IconvName(CodePage).c_str());
    Opened = Converter != reinterpret_cast<iconv_t>(-1);
}

std::string TDxfTextDecoder::Decode(const std::string& text)
{
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii)
        return Unescape(text);
    // In a UTF-8 drawing, text that is not valid UTF-8 becomes one '?' per byte instead of being
    // converted from a code page.
    if (Utf8 || (CodePage.empty() && IsValidUtf8(text)))
        return Unescape(IsValidUtf8(text) ? text : std::string(text.size(), '?'));
    if (!Opened)
        Open();
    if (!Opened)
        return Unescape(text);
    std::string out;
    out.reserve(text.size() * 2);
    char* from = const_cast<char*>(text.data());
    std::size_t left = text.size();
    // Resets the converter's shift state so no state is carried over from the previous string.
    iconv(Converter, nullptr, nullptr, nullptr, nullptr);
    while (left > 0) {
        char buffer[256];
        char* to = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t done = iconv(Converter, &from, &left, &to, &room);
        out.append(buffer, to);
        // E2BIG only means the 256-byte buffer filled; its contents are already appended, so the
        // loop goes on. Any other error writes '?', skips one byte and resets the state.
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // A byte that is not of the code page.
            out += '?';
            ++from;
            --left;
            iconv(Converter, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return Unescape(out);
}
