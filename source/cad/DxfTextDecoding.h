// Names read from a DXF file as UTF-8. Before AutoCAD 2007 a drawing holds its texts in
// the code page its header names ($DWGCODEPAGE, ANSI_936 for Chinese drawings) with
// \U+XXXX escapes for other characters; from 2007 on ($ACADVER AC1021 and later) in
// UTF-8. A survey's layer "高程点" must match the layer the user chose whatever the file.
#pragma once

#include <iconv.h>

#include <string>

class TDxfTextDecoder {
public:
    TDxfTextDecoder() = default;
    ~TDxfTextDecoder();
    TDxfTextDecoder(const TDxfTextDecoder&) = delete;
    TDxfTextDecoder& operator=(const TDxfTextDecoder&) = delete;

    // The header's variables as they are read.
    void SetVersion(const std::string& acadVersion);
    void SetCodePage(const std::string& codePage);

    // Bytes that are not of the code page become '?'; without a code page, text that is
    // not UTF-8 is taken as GBK.
    std::string Decode(const std::string& text);

private:
    void Open();

    bool Utf8 = false;
    std::string CodePage;
    iconv_t Converter = reinterpret_cast<iconv_t>(-1);
    bool Opened = false;
};
