/*
 * Parses survey point text. It decodes the bytes and walks the non-blank lines, keeping their line
 * numbers in the file. A first line without any number is taken as a header, and the layout comes
 * from the lines' field counts unless one is given. Each line is read into a point; the parse
 * either throws at the first bad line or lists it. ReadSurveyPoints feeds in a whole size-bounded
 * file, and PreviewSurveyPoints a prefix cut at a line end, with bad lines always skipped.
 */
#include "SurveyPointFile.h"

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>

#include <unistd.h>

#include "BoundedFile.h"
#include "DecimalText.h"
#include "SurveyTextDecoding.h"

namespace {

struct TLine {
    int Number = 0;
    // Views into the reader's text, valid while that text lives and only until the next Next call
    // refills them.
    std::vector<std::string_view> Fields;
};

bool IsBlank(char c)
{
    // No newline here, because the reader cuts lines at '\n' before trimming. The '\r' of CRLF
    // text is trimmed as a blank.
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Commas when the line has one, else tabs, else runs of spaces. A comma-separated line
// keeps its empty fields (an empty code); spaces cannot hold one.
void SplitFields(std::string_view line, std::vector<std::string_view>& fields)
{
    fields.clear();
    auto splitOn = [&](std::string_view separator) {
        std::size_t begin = 0;
        for (;;) {
            std::size_t end = line.find(separator, begin);
            // When no separator is left, end is npos, so end - begin exceeds the rest and substr
            // takes everything to the line's end.
            fields.push_back(Trim(line.substr(begin, end - begin)));
            if (end == std::string_view::npos)
                break;
            begin = end + separator.size();
        }
    };
    // The first separator found in this order decides the split, so a comma line that also holds
    // tabs splits only on commas. Example: P1,,100,200,5 gives five fields with an empty code.
    if (line.find(',') != std::string_view::npos)
        splitOn(",");
    else if (line.find("\xEF\xBC\x8C") != std::string_view::npos)  // ，
        splitOn("\xEF\xBC\x8C");
    else if (line.find('\t') != std::string_view::npos)
        splitOn("\t");
    else {
        // A run of blanks counts as one separator, and the fields come out already trimmed.
        std::size_t k = 0;
        while (k < line.size()) {
            while (k < line.size() && IsBlank(line[k])) ++k;
            std::size_t begin = k;
            while (k < line.size() && !IsBlank(line[k])) ++k;
            if (k > begin)
                fields.push_back(line.substr(begin, k - begin));
        }
    }
    // A separator after the last field (a trailing comma) adds nothing.
    while (fields.size() > 1 && fields.back().empty()) fields.pop_back();
}

// The lines that are not blank, one after the other, into one line whose fields are
// reused: a file of a million points is not split into a million vectors.
class TLineReader {
public:
    // TLineReader is cheap to copy, and a copy resumes at the same line without moving the
    // original; the code below relies on this to scan ahead.
    explicit TLineReader(std::string_view text) : Text(text) {}
    bool Next(TLine& line)
    {
        // Using <= lets a last line without a final '\n' be read; after it, At passes the end and
        // the loop stops. Empty text gives one blank line and then false.
        while (At <= Text.size()) {
            std::size_t end = Text.find('\n', At);
            if (end == std::string_view::npos)
                end = Text.size();
            // Counted for blank lines too, so Number is the line's number in the file.
            ++Number;
            std::string_view content = Trim(Text.substr(At, end - At));
            At = end + 1;
            if (content.empty())
                continue;
            line.Number = Number;
            SplitFields(content, line.Fields);
            return true;
        }
        return false;
    }

private:
    std::string_view Text;
    std::size_t At = 0;
    int Number = 0;
};

bool IsNumber(std::string_view field)
{
    return ParseFloatText(field).has_value();
}

// The field names of each layout, as errors name them.
struct TLayoutInfo {
    std::size_t FieldCount;
    std::array<const char*, 5> Names;
};

TLayoutInfo InfoOf(TSurveyLayout layout)
{
    switch (layout) {
        case TSurveyLayout::Cn5:
            // Names are listed in field order, so a field's index also picks its name for error
            // messages.
            return {5, {"点名", "编码", "Y", "X", "H"}};
        case TSurveyLayout::Cn4:
            return {4, {"点名", "Y", "X", "H"}};
        // Auto would get the xyz names here, but ParseSurveyPoints resolves Auto before any line
        // is read.
        default:
            return {3, {"E", "N", "Z"}};
    }
}

// By the number of fields most of the first lines have: 5 is cn5, 4 cn4, 3 xyz.
TSurveyLayout DetectLayout(TLineReader lines, const std::string& fileName)
{
    // lines is a copy, so scanning up to 50 lines here leaves the caller's reader where it was.
    std::map<std::size_t, int> counts;
    TLine line;
    int firstLine = 0;
    for (int k = 0; k < 50 && lines.Next(line); ++k) {
        if (k == 0)
            firstLine = line.Number;
        ++counts[line.Fields.size()];
    }
    // Ties go to the smallest field count, the first key in the map's ascending order. Example: 20
    // lines of 4 fields and 20 of 5 give cn4.
    auto most = std::max_element(counts.begin(), counts.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    if (most != counts.end()) {
        switch (most->first) {
            case 5:
                return TSurveyLayout::Cn5;
            case 4:
                return TSurveyLayout::Cn4;
            case 3:
                return TSurveyLayout::Xyz;
            default:
                break;
        }
    }
    throw ESurveyFile(fileName, firstLine, "",
                      "无法识别点文件的格式（应为 点名,编码,Y,X,H、点名,Y,X,H 或 x,y,z）");
}

double NumberField(const TLine& line, std::size_t index, const TLayoutInfo& info,
                   const std::string& fileName)
{
    std::string_view field = line.Fields[index];
    // An empty field, possible only when splitting on a separator character, is reported as a
    // missing value, not as a bad number.
    if (field.empty())
        throw ESurveyFile(fileName, line.Number, info.Names[index], "缺少数值");
    auto value = ParseFloatText(field);
    if (!value)
        throw ESurveyFile(fileName, line.Number, info.Names[index],
                          "“" + std::string(field) + "”不是数");
    return *value;
}

TSurveyPoint ReadPoint(const TLine& line, TSurveyLayout layout, const std::string& fileName)
{
    const TLayoutInfo info = InfoOf(layout);
    // The count must match exactly. A cn5 line without its code field, or with an extra non-empty
    // field, is a bad line.
    if (line.Fields.size() != info.FieldCount) {
        throw ESurveyFile(fileName, line.Number, "",
                          "有 " + std::to_string(line.Fields.size()) + " 个字段，应为 " +
                              std::to_string(info.FieldCount) + " 个");
    }
    TSurveyPoint point;
    point.Line = line.Number;
    if (layout == TSurveyLayout::Xyz) {
        point.Easting = NumberField(line, 0, info, fileName);
        point.Northing = NumberField(line, 1, info, fileName);
        point.Elevation = NumberField(line, 2, info, fileName);
        return point;
    }
    // The xyz layout has no name. The cn layouts require one, while the cn5 code may be empty.
    if (line.Fields[0].empty())
        throw ESurveyFile(fileName, line.Number, info.Names[0], "缺少点名");
    point.Name = line.Fields[0];
    // cn5 numbers start at index 2, after the name and code; cn4 numbers start at index 1, after
    // the name.
    const std::size_t y = layout == TSurveyLayout::Cn5 ? 2 : 1;
    if (layout == TSurveyLayout::Cn5)
        point.Code = line.Fields[1];
    // Y is the easting and X the northing in Chinese survey practice.
    point.Easting = NumberField(line, y, info, fileName);
    point.Northing = NumberField(line, y + 1, info, fileName);
    point.Elevation = NumberField(line, y + 2, info, fileName);
    return point;
}

}  // namespace

TSurveyLayout SurveyLayoutNamed(const std::string& name)
{
    // Matching runs through SurveyLayoutName, so each accepted word is exactly the one that
    // function gives.
    for (auto layout :
         {TSurveyLayout::Auto, TSurveyLayout::Cn5, TSurveyLayout::Cn4, TSurveyLayout::Xyz}) {
        if (SurveyLayoutName(layout) == name)
            return layout;
    }
    throw std::invalid_argument("unknown point file layout \"" + name + "\"");
}

std::string SurveyLayoutName(TSurveyLayout layout)
{
    switch (layout) {
        case TSurveyLayout::Cn5:
            return "cn5";
        case TSurveyLayout::Cn4:
            return "cn4";
        case TSurveyLayout::Xyz:
            return "xyz";
        // Auto, and any value outside the enumerators, fall through to the name auto.
        case TSurveyLayout::Auto:
            break;
    }
    return "auto";
}

TSurveyPointFile ParseSurveyPoints(std::string_view bytes, const std::string& fileName,
                                   const TSurveyReadOptions& options)
{
    TSurveyPointFile result;
    TDecodedText decoded = DecodeSurveyText(bytes, fileName);
    result.Encoding = decoded.Encoding;
    TLineReader lines(decoded.Text);
    TLine line;
    // Blank lines before the first text are skipped; a text of only blank lines has no points.
    if (!lines.Next(line))
        throw ESurveyFile(fileName, 0, "", "文件中没有测量点");

    // A header names the columns and holds no number.
    result.Header = std::none_of(line.Fields.begin(), line.Fields.end(), IsNumber);
    // This copy starts after the header line. Without a header, data restarts at the text's
    // beginning so the first line is read as a point.
    TLineReader data = lines;  // after the header
    if (!result.Header)
        data = TLineReader(decoded.Text);
    result.Layout =
        options.Layout == TSurveyLayout::Auto ? DetectLayout(data, fileName) : options.Layout;

    // At most one point a line.
    result.Points.reserve(
        static_cast<std::size_t>(std::count(decoded.Text.begin(), decoded.Text.end(), '\n')) + 1);
    while (data.Next(line)) {
        try {
            result.Points.push_back(ReadPoint(line, result.Layout, fileName));
        } catch (const ESurveyFile& e) {
            // Without skipping, the exception goes out unchanged, its message naming the file,
            // line and field.
            if (!options.SkipBadLines)
                throw;
            // The listed reason carries the field name but not the file, since the line is stored
            // beside it.
            result.Skipped.push_back({e.Line(), e.Field().empty()
                                                    ? e.Reason()
                                                    : "字段“" + e.Field() + "”" + e.Reason()});
        }
    }
    // Also reached when every line was skipped, or when a given layout met a file with only a
    // header.
    if (result.Points.empty())
        throw ESurveyFile(fileName, 0, "", "文件中没有可用的测量点");
    return result;
}

TSurveyPointFile ReadSurveyPoints(const std::string& fileName, const TSurveyReadOptions& options)
{
    // The whole file is held in memory, bounded by MaxSurveyFileBytes.
    TBoundedFile file = ReadBoundedFile(fileName, MaxSurveyFileBytes);
    if (!file.Ok())
        throw ESurveyFile(fileName, 0, "", BoundedFileReason(file, MaxSurveyFileBytes));
    return ParseSurveyPoints(file.Bytes, fileName, options);
}

TSurveyPointFile PreviewSurveyPoints(const std::string& fileName, TSurveyLayout layout,
                                     std::size_t maxBytes)
{
    int fd = -1;
    TBoundedFile file = OpenBoundedFile(fileName, MaxSurveyFileBytes, fd);
    // A failed open gives its reason from the same bounded-file checks the full read uses.
    if (!file.Ok() || fd < 0)
        throw ESurveyFile(fileName, 0, "", BoundedFileReason(file, MaxSurveyFileBytes));
    std::string bytes(maxBytes, '\0');
    std::size_t got = 0;
    // read may return fewer bytes than asked, so it loops. A return of 0 at end of file, or a
    // failure, ends the read with what was got.
    while (got < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    // A line cut short would read as a bad one, or split a character in two.
    if (got == maxBytes) {
        auto end = bytes.rfind('\n');
        bytes.resize(end == std::string::npos ? 0 : end + 1);
    }
    // Bad lines are always skipped, so a preview shows the points it can read and lists the rest.
    return ParseSurveyPoints(bytes, fileName, {layout, true});
}
