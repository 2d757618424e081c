/*
 * Encodes UTF-8 as GBK with one iconv converter, opened in the constructor, which throws if the
 * system lacks it. Characters are decoded and converted one at a time, so a character GBK cannot
 * hold becomes a \U+XXXX escape without affecting its neighbours.
 */
#include "DxfTextEncoding.h"

#include <cstdio>
#include <stdexcept>

TDxfTextEncoder::TDxfTextEncoder() : ToGbk(iconv_open("GBK", "UTF-8"))
{
    if (ToGbk == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("the system cannot convert text to GBK");
}

TDxfTextEncoder::~TDxfTextEncoder()
{
    iconv_close(ToGbk);
}

std::string TDxfTextEncoder::Encode(const std::string& text) const
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t k = 0; k < text.size();) {
        const auto lead = static_cast<unsigned char>(text[k]);
        if (lead < 0x80) {
            out += lead < 0x20 ? ' ' : static_cast<char>(lead);
            ++k;
            continue;
        }
        // Lead bytes below 0xC2, including stray continuation bytes, get length 0 and become a
        // single '?'.
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        unsigned code = length == 4 ? lead & 0x07u : length == 3 ? lead & 0x0Fu : lead & 0x1Fu;
        bool good = length > 0 && k + length <= text.size();
        for (std::size_t i = 1; good && i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[k + i]);
            good = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3Fu);
        }
        if (!good || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            out += '?';
            ++k;
            continue;
        }
        char in[4], gbk[8];
        for (std::size_t i = 0; i < length; ++i) in[i] = text[k + i];
        char* from = in;
        char* to = gbk;
        std::size_t inLeft = length, outLeft = sizeof gbk;
        // Resets the state before each character, so a failure on one leaves no trace on the next.
        iconv(ToGbk, nullptr, nullptr, nullptr, nullptr);
        if (iconv(ToGbk, &from, &inLeft, &to, &outLeft) != static_cast<std::size_t>(-1) &&
            inLeft == 0) {
            out.append(gbk, to);
        } else {
            char escape[16];
            // A four-digit escape cannot hold code points above 0xFFFF, so these are written as
            // U+FFFD.
            std::snprintf(escape, sizeof escape, "\\U+%04X", code > 0xFFFF ? 0xFFFDu : code);
            out += escape;
        }
        k += length;
    }
    return out;
}
