/*
 * Computes the design plane's height text at a point and reads and writes the project's design
 * values, with records of older versions read as a level plane at their H0.
 */
#include "DesignPlane.h"

#include "BlankText.h"
#include "DecimalText.h"

std::string TDesignPlane::At(double x, double y) const
{
    // A level or blank plane returns H0 exactly as typed, without reformatting.
    if (IsLevel() || IsBlankText(H0))
        return H0;
    auto h0 = ParseFloatText(H0);
    if (!h0)
        return H0;
    // Slopes are per mille: H0 100, SlopeX 5 and x 20 m past RefX give 100 + 5 / 1000 · 20 =
    // 100.1.
    return FormatGeneral(*h0 + SlopeX / 1000 * (x - RefX) + SlopeY / 1000 * (y - RefY));
}

TDesignPlane ReadDesignPlane(IKDMRecord& project)
{
    TDesignPlane plane;
    plane.H0 = project.FieldByName("H0")->AsString();
    auto slopeX = project.FindField(DesignSlopeXField);
    auto slopeY = project.FindField(DesignSlopeYField);
    // Without both slope fields the record reads as a level plane at H0; the reference point is
    // read only for a plane that slopes.
    if (!slopeX || !slopeY)
        return plane;
    plane.SlopeX = slopeX->AsFloat();
    plane.SlopeY = slopeY->AsFloat();
    if (plane.IsLevel())
        return plane;
    plane.RefX = project.FieldByName(DesignRefXField)->AsFloat();
    plane.RefY = project.FieldByName(DesignRefYField)->AsFloat();
    return plane;
}

TProjectDesign ReadProjectDesign(IKDMRecord& project)
{
    TProjectDesign design;
    design.Plane = ReadDesignPlane(project);
    auto kind = project.FindField(DesignKindField);
    if (!kind)
        return design;
    const auto k = kind->AsInteger();
    // Any stored kind other than slopes or best fit is read as level.
    design.Kind = k == dkSlopes || k == dkBestFit ? static_cast<TDesignKind>(k) : dkLevel;
    // Once the kind field exists the reference point is read whether the plane is level or not,
    // overwriting what ReadDesignPlane left.
    design.Plane.RefX = project.FieldByName(DesignRefXField)->AsFloat();
    design.Plane.RefY = project.FieldByName(DesignRefYField)->AsFloat();
    design.MinSlope = project.FieldByName(DesignMinSlopeField)->AsFloat();
    design.Swell.Ks = project.FieldByName(SwellKsField)->AsFloat();
    design.Swell.KsFinal = project.FieldByName(SwellKsFinalField)->AsFloat();
    design.Swell.Import = project.FieldByName(ImportVolumeField)->AsFloat();
    design.Swell.Export = project.FieldByName(ExportVolumeField)->AsFloat();
    return design;
}

void WriteProjectDesign(IKDMRecord& project, const TProjectDesign& design)
{
    // A blank H0 is stored as null, not as an empty text.
    if (IsBlankText(design.Plane.H0))
        project.FieldByName("H0")->SetNull(true);
    else
        project.FieldByName("H0")->SetAsString(design.Plane.H0);
    project.FieldByName(DesignKindField)->SetAsInteger(design.Kind);
    project.FieldByName(DesignSlopeXField)->SetAsFloat(design.Plane.SlopeX);
    project.FieldByName(DesignSlopeYField)->SetAsFloat(design.Plane.SlopeY);
    project.FieldByName(DesignRefXField)->SetAsFloat(design.Plane.RefX);
    project.FieldByName(DesignRefYField)->SetAsFloat(design.Plane.RefY);
    project.FieldByName(DesignMinSlopeField)->SetAsFloat(design.MinSlope);
    project.FieldByName(SwellKsField)->SetAsFloat(design.Swell.Ks);
    project.FieldByName(SwellKsFinalField)->SetAsFloat(design.Swell.KsFinal);
    project.FieldByName(ImportVolumeField)->SetAsFloat(design.Swell.Import);
    project.FieldByName(ExportVolumeField)->SetAsFloat(design.Swell.Export);
}
