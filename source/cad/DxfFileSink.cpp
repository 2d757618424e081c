#include "DxfFileSink.h"

#include <cerrno>
#include <charconv>
#include <system_error>

namespace {

constexpr std::size_t BlockBytes = std::size_t{1} << 20;

}  // namespace

// The library's stream is opened on the null device and never written to.
TDxfFileSink::TDxfFileSink(const std::string& path)
    : DL_WriterA("/dev/null", DL_Codes::AC1015), File(std::fopen(path.c_str(), "wb"))
{
    if (!File)
        throw std::system_error(errno, std::generic_category());
    Buffer.reserve(BlockBytes + 4096);
}

TDxfFileSink::~TDxfFileSink()
{
    if (File)
        std::fclose(File);
}

void TDxfFileSink::Spill() const
{
    if (!Buffer.empty() && Error == 0 &&
        std::fwrite(Buffer.data(), 1, Buffer.size(), File) != Buffer.size())
        Error = errno ? errno : EIO;
    Buffer.clear();
}

// Group codes right-aligned in three places, as AutoCAD writes them.
void TDxfFileSink::Code(int gc) const
{
    if (Buffer.size() >= BlockBytes)
        Spill();
    if (gc >= 0 && gc < 10)
        Buffer += "  ";
    else if (gc >= 0 && gc < 100)
        Buffer += ' ';
    char text[16];
    Buffer.append(text, std::to_chars(text, text + sizeof text, gc).ptr);
    Buffer += '\n';
}

// The shortest digits that read back as the same double, never with an exponent, and
// always with a point, as DXF readers expect of a real.
void TDxfFileSink::dxfReal(int gc, double value) const
{
    Code(gc);
    char text[400];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
    Buffer.append(text, end);
    if (std::string_view(text, static_cast<std::size_t>(end - text)).find('.') ==
        std::string_view::npos)
        Buffer += ".0";
    Buffer += '\n';
}

void TDxfFileSink::dxfInt(int gc, int value) const
{
    Code(gc);
    char text[16];
    Buffer.append(text, std::to_chars(text, text + sizeof text, value).ptr);
    Buffer += '\n';
}

void TDxfFileSink::dxfHex(int gc, int value) const
{
    Code(gc);
    char text[16];
    char* end = std::to_chars(text, text + sizeof text, static_cast<unsigned>(value), 16).ptr;
    for (char* c = text; c != end; ++c) {
        if (*c >= 'a' && *c <= 'f')
            *c = static_cast<char>(*c - 'a' + 'A');
    }
    Buffer.append(text, end);
    Buffer += '\n';
}

void TDxfFileSink::dxfString(int gc, const char* value) const
{
    Code(gc);
    Buffer += value;
    Buffer += '\n';
}

void TDxfFileSink::dxfString(int gc, const std::string& value) const
{
    Code(gc);
    Buffer += value;
    Buffer += '\n';
}

void TDxfFileSink::Finish()
{
    Spill();
    if (std::fflush(File) != 0 && Error == 0)
        Error = errno ? errno : EIO;
    if (std::fclose(File) != 0 && Error == 0)
        Error = errno ? errno : EIO;
    File = nullptr;
    if (Error != 0)
        throw std::system_error(Error, std::generic_category());
}
