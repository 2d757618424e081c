/*
 * Builds square names as FG plus row_col and child names as the parent's name plus
 * :childRow_childCol, and parses either form back into a TSquareAddress.
 */
#include "SquareNames.h"

#include <charconv>

std::string SquareName(int row, int col)
{
    return "FG" + std::to_string(row) + "_" + std::to_string(col);
}

std::string ChildSquareName(const std::string& parentName, int childRow, int childCol)
{
    return parentName + ":" + std::to_string(childRow) + "_" + std::to_string(childCol);
}

std::string ChildSquareName(int row, int col, int childRow, int childCol)
{
    return ChildSquareName(SquareName(row, col), childRow, childCol);
}

namespace {

// Reads "<digits>_<digits>" from the whole of text.
bool ParsePair(std::string_view text, int& first, int& second)
{
    auto number = [](std::string_view digits, int& value) {
        // from_chars would accept a leading minus, so the first character must be a digit. The
        // whole text must be consumed and the value must be above 0, so "0", "3x" or an
        // overflowing number fails.
        if (digits.empty() || digits.front() < '0' || digits.front() > '9')
            return false;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return error == std::errc() && end == digits.data() + digits.size() && value > 0;
    };
    auto underscore = text.find('_');
    return underscore != std::string_view::npos && number(text.substr(0, underscore), first) &&
           number(text.substr(underscore + 1), second);
}

}  // namespace

std::optional<TSquareAddress> ParseSquareName(std::string_view name)
{
    if (!name.starts_with("FG"))
        return std::nullopt;
    name.remove_prefix(2);
    TSquareAddress address;
    // Without a colon the substring is the rest of the name and the child fields stay 0.
    // "FG3_12:2_1" gives 3, 12, 2, 1, while "FG3_12_4" fails because "12_4" is not all digits.
    auto colon = name.find(':');
    if (!ParsePair(name.substr(0, colon), address.Row, address.Col))
        return std::nullopt;
    if (colon != std::string_view::npos &&
        !ParsePair(name.substr(colon + 1), address.ChildRow, address.ChildCol))
        return std::nullopt;
    return address;
}
