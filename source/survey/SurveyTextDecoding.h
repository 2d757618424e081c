// Point files come from survey software as UTF-8 or, on Chinese systems, GB18030 (of
// which GBK and GB2312 are subsets). The text is turned into UTF-8 before it is parsed.
#pragma once

#include <string>
#include <string_view>

struct TDecodedText {
    std::string Text;      // UTF-8, without a byte-order mark
    std::string Encoding;  // "UTF-8" or "GB18030"
};

// Raises ESurveyFile naming the file and the line of the first byte that is neither
// UTF-8 nor GB18030.
TDecodedText DecodeSurveyText(std::string_view bytes, const std::string& fileName);

// True when the bytes are all valid UTF-8.
bool IsValidUtf8(std::string_view bytes);
