/*
 * Builds the exception's message from the place of a fault and its reason. Each part is also kept
 * on its own for callers that show them separately.
 */
#include "SurveyFileError.h"

namespace {

std::string Place(const std::string& file, int line, const std::string& field)
{
    std::string place = file;
    // A line of 0 or less and an empty field are left out, so a fault of the whole file names only
    // the file.
    if (line > 0)
        place += " 第 " + std::to_string(line) + " 行";
    if (!field.empty())
        place += " 字段“" + field + "”";
    return place;
}

}  // namespace

ESurveyFile::ESurveyFile(const std::string& file, int line, const std::string& field,
                         const std::string& what)
    : std::runtime_error(Place(file, line, field) + "：" + what),
      FileName(file),
      LineNo(line),
      FieldName(field),
      Why(what)
{
}
