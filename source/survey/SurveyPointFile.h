// Survey point files as total stations, RTK receivers and survey software write them:
//   cn5  点名,编码,Y,X,H  the common Chinese layout: name, code (may be empty), Y east,
//                          X north (note the swap against screen axes), elevation
//   cn4  点名,Y,X,H       the same without the code
//   xyz  x,y,z / E,N,Z    easting, northing, elevation
// Fields are separated by commas (a full-width comma too), tabs or spaces; a first line
// without any number is a header. UTF-8 or GB18030 text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "SurveyFileError.h"

enum class TSurveyLayout { Auto, Cn5, Cn4, Xyz };

// "auto", "cn5", "cn4", "xyz"; raises std::invalid_argument for another word.
TSurveyLayout SurveyLayoutNamed(const std::string& name);
std::string SurveyLayoutName(TSurveyLayout layout);

struct TSurveyPoint {
    std::string Name;
    std::string Code;
    double Easting = 0;
    double Northing = 0;
    double Elevation = 0;
    int Line = 0;  // in the file
};

struct TSkippedLine {
    int Line = 0;
    std::string Reason;
};

struct TSurveyReadOptions {
    TSurveyLayout Layout = TSurveyLayout::Auto;
    // Off: the first bad line refuses the whole file. On: bad lines are left out and listed.
    bool SkipBadLines = false;
};

struct TSurveyPointFile {
    TSurveyLayout Layout = TSurveyLayout::Auto;  // the layout read, never Auto
    std::string Encoding;
    bool Header = false;
    std::vector<TSurveyPoint> Points;  // in the order of the file
    std::vector<TSkippedLine> Skipped;
};

// Raises ESurveyFile naming the file, line and field of the first fault (or, skipping
// bad lines, of a file with no point at all).
TSurveyPointFile ParseSurveyPoints(std::string_view bytes, const std::string& fileName,
                                   const TSurveyReadOptions& options);
// Only a regular file of at most MaxSurveyFileBytes is read.
TSurveyPointFile ReadSurveyPoints(const std::string& fileName, const TSurveyReadOptions& options);

// The points of the file's first lines as the import would read them, bad lines left
// out and listed, for a preview before the import: reads at most maxBytes, up to the last
// whole line within them. Raises ESurveyFile as ReadSurveyPoints.
TSurveyPointFile PreviewSurveyPoints(const std::string& fileName, TSurveyLayout layout,
                                     std::size_t maxBytes = 16384);

// Some ten million points: far beyond a survey, bounded so a wrong file cannot exhaust
// memory.
inline constexpr std::uint64_t MaxSurveyFileBytes = std::uint64_t{512} << 20;
