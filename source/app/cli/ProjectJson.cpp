/*
 * Serializes a project's tables and design settings as JSON text. WriteProjectJson walks the
 * Project, Square and ChildSquare tables, writing each record through WriteRecord and WriteValue.
 * It then appends the uncomputed names, the survey point counts, the design and any extra members.
 * JsonString and JsonNumber turn texts and floats into JSON literals.
 */
#include "ProjectJson.h"

#include <charconv>
#include <cmath>

#include "DesignPlane.h"
#include "EditCommands.h"
#include "KDMInterface.h"
#include "ProjectSchema.h"

namespace {

// Length of the valid UTF-8 sequence at text[k], or 0.
std::size_t Utf8Length(std::string_view text, std::size_t k)
{
    // Example: é is C3 A9. C3 lies in C2..DF, so two bytes; A9 has the continuation form 10xxxxxx,
    // so 2 is returned. C0, C1 and F5 to FF are never accepted as lead bytes.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(k);
    std::size_t length = lead < 0x80                    ? 1
                         : lead >= 0xC2 && lead <= 0xDF ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || k + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(k + i) & 0xC0) != 0x80)
            return 0;
    }
    // Only the second byte can reveal these cases: after E0 below A0, after ED above 9F, after F0
    // below 90, after F4 above 8F.
    unsigned char second = length > 1 ? byte(k + 1) : 0;
    // Overlong forms, surrogates and values beyond U+10FFFF.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
        return 0;
    }
    return length;
}

void WriteValue(IKDMField& field, std::ostream& out)
{
    if (field.IsNull()) {
        out << "null";
        return;
    }
    switch (field.Info().DataType) {
        case dtString:
            out << JsonString(field.AsString());
            break;
        case dtInteger:
            out << field.AsInteger();
            break;
        case dtFloat:
            out << JsonNumber(field.AsFloat());
            break;
        case dtBoolean:
            out << (field.AsBoolean() ? "true" : "false");
            break;
    }
}

void WriteRecord(IKDMRecord& record, std::ostream& out)
{
    out << '{';
    bool first = true;
    for (int k = 0; k < record.FieldCount(); ++k) {
        auto field = record.FieldAt(k);
        // Nested-table fields are skipped, so the first flag, not k, decides whether a comma
        // precedes a member.
        if (field->Info().Kind == fkNestedTable)
            continue;
        out << (first ? "" : ",") << JsonString(field->Info().Name) << ':';
        WriteValue(*field, out);
        first = false;
    }
    out << '}';
}

}  // namespace

std::string JsonString(std::string_view text)
{
    std::string json = "\"";
    for (std::size_t k = 0; k < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[k]);
        std::size_t length = Utf8Length(text, k);
        // A byte that starts no valid sequence becomes one replacement character and the scan
        // moves on by one byte, so each bad byte yields one U+FFFD.
        if (length == 0) {
            json += "\uFFFD";
            ++k;
            continue;
        }
        if (c == '"' || c == '\\') {
            json += '\\';
            json += static_cast<char>(c);
        } else if (c < 0x20) {
            static const char* hex = "0123456789abcdef";
            json += "\\u00";
            json += hex[c >> 4];
            json += hex[c & 15];
        } else {
            json.append(text.substr(k, length));
        }
        k += length;
    }
    return json + '"';
}

std::string JsonNumber(double value)
{
    if (!std::isfinite(value))
        return "null";
    // Negative zero also compares equal to 0, so it is written as 0 rather than -0.
    if (value == 0)
        return "0";
    char text[32];
    // to_chars with no format gives the shortest text that reads back as the same double; 32
    // characters is more than such text needs.
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

void WriteProjectJson(IKDMModel& model, const std::vector<std::string>& uncomputed,
                      std::ostream& out, const std::string& more)
{
    auto database = model.DatabaseByName(ProjectDatabaseName);
    auto project = database->TableByName("Project");
    out << "{\"Project\":";
    // With no Project record, Project is written as null and the Design member is left out.
    if (project->RecordCount() > 0)
        WriteRecord(*project->RecordAt(0), out);
    else
        out << "null";
    for (const char* name : {"Square", "ChildSquare"}) {
        auto table = database->TableByName(name);
        out << ",\n" << JsonString(name) << ":[";
        for (int k = 0; k < table->RecordCount(); ++k) {
            out << (k ? ",\n" : "\n");
            WriteRecord(*table->RecordAt(k), out);
        }
        out << "]";
    }
    out << ",\n\"Uncomputed\":[";
    for (std::size_t k = 0; k < uncomputed.size(); ++k)
        out << (k ? "," : "") << JsonString(uncomputed[k]);
    out << "],\n\"SurveyPoints\":{\"natural\":" << SurveyPointCount(model, true)
        << ",\"design\":" << SurveyPointCount(model, false) << "}";
    if (project->RecordCount() > 0)
        out << ",\n\"Design\":" << DesignJson(ReadProjectDesign(*project->RecordAt(0)));
    // more is inserted verbatim, so the caller must pass well-formed members.
    if (!more.empty())
        out << ",\n" << more;
    out << "}\n";
}

std::string DesignJson(const TProjectDesign& design)
{
    static const char* kinds[] = {"level", "slopes", "best-fit"};
    const TDesignPlane& plane = design.Plane;
    // An empty H0 text becomes null.
    std::string h0 = plane.H0.empty() ? "null" : JsonString(plane.H0);
    return std::string("{\"kind\":\"") + kinds[design.Kind] + "\",\"H0\":" + h0 +
           ",\"ix\":" + JsonNumber(plane.SlopeX) + ",\"iy\":" + JsonNumber(plane.SlopeY) +
           ",\"reference\":{\"x\":" + JsonNumber(plane.RefX) + ",\"y\":" + JsonNumber(plane.RefY) +
           "},\"minSlope\":" + JsonNumber(design.MinSlope) +
           ",\"ks\":" + JsonNumber(design.Swell.Ks) +
           ",\"ksFinal\":" + JsonNumber(design.Swell.KsFinal) +
           ",\"import\":" + JsonNumber(design.Swell.Import) +
           ",\"export\":" + JsonNumber(design.Swell.Export) + "}";
}
