/*
 * Applies a prepared design plane and soil swell to the first record of the project table, then
 * recomputes every square. Also writes the command in the journal form and reads it back. Encode
 * and Decode share one order: kind byte, design-kind byte, H0 text, then nine doubles in a fixed
 * sequence.
 */
#include "DesignCommand.h"

#include <cmath>
#include <memory>

#include "ByteCodec.h"
#include "CommandCodec.h"
#include "ProjectDocument.h"
#include "SquareGrid.h"

namespace {

constexpr std::size_t MaxTextLength = 4096;

}  // namespace

std::string TApplyDesign::Text() const
{
    return "应用设计面";
}

void TApplyDesign::Apply(TProjectDocument& document)
{
    TSquareGrid& grid = document.Grid();
    // Automatic H0 is switched off only when the design's H0 text differs from the grid's current
    // H0; an equal value leaves it on.
    if (grid.AutoH0() && grid.H0() != Design.Plane.H0)
        grid.SetAutoH0(false);
    WriteProjectDesign(*grid.ProjectTable()->RecordAt(0), Design);
    grid.CalculateAll();
}

void TApplyDesign::Encode(TByteWriter& out) const
{
    out.U8(static_cast<std::uint8_t>(TCommandKind::Design));
    out.U8(static_cast<std::uint8_t>(Design.Kind));
    out.Text(Design.Plane.H0);
    for (double value : {Design.Plane.SlopeX, Design.Plane.SlopeY, Design.Plane.RefX,
                         Design.Plane.RefY, Design.MinSlope, Design.Swell.Ks, Design.Swell.KsFinal,
                         Design.Swell.Import, Design.Swell.Export})
        out.F64(value);
}

std::unique_ptr<TApplyDesign> TApplyDesign::Decode(TByteReader& in)
{
    TProjectDesign design;
    const std::uint8_t kind = in.U8();
    // Any design-kind byte above dkBestFit is rejected before the cast, so the enum never holds an
    // unlisted value.
    if (kind > dkBestFit)
        throw EJournalFormat("日志记录中的设计面种类 " + std::to_string(kind) + " 无效");
    design.Kind = static_cast<TDesignKind>(kind);
    design.Plane.H0 = in.Text(MaxTextLength);
    for (double* value : {&design.Plane.SlopeX, &design.Plane.SlopeY, &design.Plane.RefX,
                          &design.Plane.RefY, &design.MinSlope, &design.Swell.Ks,
                          &design.Swell.KsFinal, &design.Swell.Import, &design.Swell.Export}) {
        *value = in.F64();
        // Each of the nine doubles is checked as it is read, so a NaN or infinity raises before
        // the command is built.
        if (!std::isfinite(*value))
            throw EJournalFormat("日志记录中的设计面数值无效");
    }
    return std::make_unique<TApplyDesign>(std::move(design));
}
