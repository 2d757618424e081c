// A point file or raster that cannot be read as it should, with the place of the fault:
// the file, the line (0 for the file as a whole) and the field (empty when none).
#pragma once

#include <stdexcept>
#include <string>

class ESurveyFile : public std::runtime_error {
public:
    ESurveyFile(const std::string& file, int line, const std::string& field,
                const std::string& what);
    const std::string& File() const { return FileName; }
    int Line() const { return LineNo; }
    const std::string& Field() const { return FieldName; }
    // The reason without the file and line, as the list of skipped lines shows it.
    const std::string& Reason() const { return Why; }

private:
    std::string FileName;
    int LineNo;
    std::string FieldName;
    std::string Why;
};
