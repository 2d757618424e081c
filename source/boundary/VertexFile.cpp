/*
 * Reads a vertex ring from text. Each line is split into words at separators, and a line of two
 * finite numbers becomes a vertex. One leading line of two non-numbers is taken as a header. Every
 * other failure, and a ring over the size limit, raises EBoundary naming the file and line. A
 * closing repeat of the first vertex is dropped. ReadVertexFile loads the file with a size cap
 * before parsing.
 */
#include "VertexFile.h"

#include <cmath>
#include <vector>

#include "BoundedFile.h"
#include "DecimalText.h"

namespace {

std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        // Any of comma, space, tab or semicolon ends a word. Runs of them give empty words, which
        // are dropped, so "1,, 2" yields two words.
        const std::size_t end = line.find_first_of(", \t;", at);
        const std::string_view word =
            line.substr(at, end == std::string_view::npos ? end : end - at);
        if (!word.empty())
            words.push_back(word);
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }
    return words;
}

}  // namespace

TWorldRing ParseVertexText(std::string_view text, const std::string& fileName)
{
    TWorldRing ring;
    std::size_t lineNumber = 0;
    bool seenData = false;
    std::size_t at = 0;
    // The ≤ reads a last line that has no newline. Text ending in a newline gives an empty last
    // line, which is skipped.
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // A fixed three-byte prefix is removed from the first line only.
        if (lineNumber == 1 && line.starts_with("\xEF\xBB\xBF"))
            line.remove_prefix(3);
        const auto words = Words(line);
        if (words.empty())
            continue;
        auto where = [&] {
            return "顶点文件 " + fileName + " 第 " + std::to_string(lineNumber) + " 行：";
        };
        std::optional<double> x, y;
        if (words.size() == 2) {
            x = ParseFloatText(words[0]);
            y = ParseFloatText(words[1]);
        }
        if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y)) {
            // The first line with words may be a header such as "E,N".
            if (!seenData && ring.empty() && words.size() == 2 && !x && !y) {
                seenData = true;
                continue;
            }
            throw EBoundary(where() + "应为两个数（东坐标, 北坐标）");
        }
        seenData = true;
        // Checked before adding, so the ring never exceeds MaxVertexCount.
        if (ring.size() >= MaxVertexCount)
            throw EBoundary(where() + "顶点超过 " + std::to_string(MaxVertexCount) + " 个");
        ring.push_back({*x, *y});
    }
    // A closed ring may repeat its first vertex at the end.
    if (ring.size() > 3 && ring.front() == ring.back())
        ring.pop_back();
    // A file of only blank lines or a header has no vertices and is refused.
    if (ring.empty())
        throw EBoundary("顶点文件 " + fileName + " 中没有顶点");
    return ring;
}

TWorldRing ReadVertexFile(const std::string& fileName)
{
    const TBoundedFile file = ReadBoundedFile(fileName, MaxVertexFileBytes);
    if (!file.Ok())
        throw EBoundary("顶点文件 " + fileName + " 无法读取：" +
                        BoundedFileReason(file, MaxVertexFileBytes));
    return ParseVertexText(file.Bytes, fileName);
}
