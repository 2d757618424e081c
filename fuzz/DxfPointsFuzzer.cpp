// Feeds arbitrary bytes to the DXF survey point reader: the first byte chooses the layer,
// the block and the kinds of entity taken, the rest is the drawing. The check of every
// group stands before dxflib, which takes what it cannot read as 0. Refusals
// (ESurveyFile) are expected; anything else is a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "DxfPointReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    TDxfPointOptions options;
    options.Layer = (data[0] & 1) ? "GCD" : "";
    options.Block = (data[0] & 2) ? "GC200" : "";
    options.Points = (data[0] & 4) == 0;
    options.Texts = (data[0] & 8) == 0;
    options.Polylines = (data[0] & 16) == 0;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        ParseDxfSurveyPoints(bytes, "fuzz.dxf", options);
    } catch (const ESurveyFile&) {
    }
    try {
        ReadDxfContentsOf(bytes, "fuzz.dxf");
    } catch (const ESurveyFile&) {
    }
    return 0;
}
