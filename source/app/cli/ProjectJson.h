// A project's records as JSON, for scripts: {"Project": {...}, "Square": [...],
// "ChildSquare": [...], "Uncomputed": [...]}, each record an object keyed by the engine's field
// names in the order of the schema. Numbers are JSON numbers (the shortest text that reads back the
// same), texts strings, booleans true/false, an empty field null. "Uncomputed" lists the
// names of the squares counted as 0 because they could not be computed; "SurveyPoints"
// counts the survey points kept for each surface: {"natural": n, "design": m}; "Design" is
// the design surface (DesignJson).
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

class IKDMModel;

// more: further members, written last as they are ("\"Name\":value"), none when empty.
void WriteProjectJson(IKDMModel& model, const std::vector<std::string>& uncomputed,
                      std::ostream& out, const std::string& more = {});

struct TProjectDesign;
// {"kind": "level"|"slopes"|"best-fit", "H0": text or null, "ix": per mille, "iy": per
// mille, "reference": {"x": m, "y": m}, "minSlope": per mille, "ks": Ks, "ksFinal": Ks',
// "import": m3, "export": m3}; positions in metres from the grid's first node along the
// columns (x) and rows (y).
std::string DesignJson(const TProjectDesign& design);

// A JSON string literal of UTF-8 text; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(std::string_view text);
// A JSON number, or null for NaN and infinities, which JSON cannot hold.
std::string JsonNumber(double value);
