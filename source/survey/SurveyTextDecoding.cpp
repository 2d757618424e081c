/*
 * Decodes a point file's bytes into UTF-8. A leading UTF-8 byte-order mark is dropped, and text
 * that is already valid UTF-8 is kept as it is. Anything else is converted from GB18030 through
 * iconv, and a failed conversion becomes an ESurveyFile naming the line where conversion stopped.
 */
#include "SurveyTextDecoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "SurveyFileError.h"
#include "Utf8Text.h"

namespace {

// Counts the newlines before offset and adds one. An offset on the first line gives 1, and one
// after two newlines gives 3.
int LineOf(std::string_view bytes, std::size_t offset)
{
    return 1 + static_cast<int>(std::count(bytes.begin(), bytes.begin() + offset, '\n'));
}

// Owns one iconv descriptor and closes it when the scope ends, including when a conversion throws.
// iconv_open reports failure as (iconv_t)-1, which Ok tests and the destructor skips.
class TIconv {
public:
    TIconv(const char* to, const char* from) : Handle(iconv_open(to, from)) {}
    ~TIconv()
    {
        if (Handle != reinterpret_cast<iconv_t>(-1))
            iconv_close(Handle);
    }
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;
    bool Ok() const { return Handle != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return Handle; }

private:
    iconv_t Handle;
};

std::string FromGb18030(std::string_view bytes, const std::string& fileName)
{
    TIconv converter("UTF-8", "GB18030");
    if (!converter.Ok())
        throw ESurveyFile(fileName, 0, "", "本系统不能转换 GB18030 编码的文本");
    std::string text;
    text.resize(bytes.size() * 2 + 16);  // GB18030 takes 1 to 4 bytes, UTF-8 at most twice
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* out = text.data();
    std::size_t outLeft = text.size();
    if (iconv(converter.Get(), &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) {
        // inLeft counts the bytes iconv did not consume, so this is the offset of the byte it
        // stopped at.
        const std::size_t offset = bytes.size() - inLeft;
        throw ESurveyFile(fileName, LineOf(bytes, offset), "",
                          "文本既不是 UTF-8 也不是 GB18030 编码");
    }
    text.resize(text.size() - outLeft);
    return text;
}

}  // namespace

TDecodedText DecodeSurveyText(std::string_view bytes, const std::string& fileName)
{
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (bytes.substr(0, bom.size()) == bom)
        bytes.remove_prefix(bom.size());
    if (IsValidUtf8(bytes))
        return {std::string(bytes), "UTF-8"};
    return {FromGb18030(bytes, fileName), "GB18030"};
}
