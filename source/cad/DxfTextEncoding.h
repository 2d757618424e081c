// Texts of a DXF 2000 file, which holds bytes of the drawing's code page: Chinese
// drawings use ANSI_936 (GBK), which CAD programs and readers map to the right
// characters. A character GBK lacks is written as a \U+XXXX escape.
#pragma once

#include <iconv.h>

#include <string>

inline constexpr const char* DxfCodePage = "ANSI_936";

class TDxfTextEncoder {
public:
    TDxfTextEncoder();
    ~TDxfTextEncoder();
    TDxfTextEncoder(const TDxfTextEncoder&) = delete;
    TDxfTextEncoder& operator=(const TDxfTextEncoder&) = delete;

    // UTF-8 in; ASCII as it is, control characters as spaces, bytes that are not UTF-8
    // as '?'.
    std::string Encode(const std::string& text) const;

private:
    iconv_t ToGbk;
};
