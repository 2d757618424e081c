/*
 * Reads and writes a project's site boundary and side-slope settings through the model. Reading
 * walks the BoundaryVertex records in order and appends each point to the ring its number names.
 * Ring numbers must stay the same or rise by one from record to record. Writing deletes every
 * vertex record and appends the rings in ring order, so a read gets them back in the same
 * sequence. The slope settings live on the first record of the Project table.
 */
#include "BoundaryRecords.h"

#include <string>

#include "ProjectSchema.h"

namespace {

TKDMPtr<IKDMTable> VertexTable(IKDMModel& model)
{
    return model.DatabaseByName(ProjectDatabaseName)->TableByName(BoundaryVertexTableName);
}

TKDMPtr<IKDMRecord> ProjectRecord(IKDMModel& model)
{
    return model.DatabaseByName(ProjectDatabaseName)->TableByName("Project")->RecordAt(0);
}

}  // namespace

TSiteBoundary ReadSiteBoundary(IKDMModel& model)
{
    auto table = VertexTable(model);
    TSiteBoundary boundary;
    const int ring = table->FieldIndex("Ring");
    const int east = table->FieldIndex("Easting");
    const int north = table->FieldIndex("Northing");
    std::int64_t current = 0;
    for (int r = 0; r < table->RecordCount(); ++r) {
        auto record = table->RecordAt(r);
        const std::int64_t number = record->FieldAt(ring)->AsInteger();
        // Ring numbers 0, 0, 1, 1, 2 pass; 0, 2 or 0, 1, 0 raise. The first record may be ring 0
        // or 1, since current starts at 0.
        if (number != current && number != current + 1)
            throw EKDMEngine(std::string(BoundaryVertexTableName) + " 第 " + std::to_string(r + 1) +
                                 " 条记录的环号 " + std::to_string(number) + " 不接续",
                             kdmeFile);
        current = number;
        const TWorldPoint point{record->FieldAt(east)->AsFloat(),
                                record->FieldAt(north)->AsFloat()};
        if (number == 0)
            boundary.Outline.push_back(point);
        else {
            // Because numbers rise by at most one, a keep-out count below the number is exactly
            // one short, so one new ring is opened.
            if (boundary.KeepOuts.size() < static_cast<std::size_t>(number))
                boundary.KeepOuts.emplace_back();
            boundary.KeepOuts.back().push_back(point);
        }
    }
    return boundary;
}

void WriteSiteBoundary(IKDMModel& model, const TSiteBoundary& boundary)
{
    auto table = VertexTable(model);
    while (table->RecordCount() > 0) table->RecordAt(table->RecordCount() - 1)->Delete();
    auto add = [&](int ring, const TWorldRing& points) {
        for (const auto& point : points) {
            auto record = table->NewRecord();
            record->FieldByName("Ring")->SetAsInteger(ring);
            record->FieldByName("Easting")->SetAsFloat(point.Easting);
            record->FieldByName("Northing")->SetAsFloat(point.Northing);
            table->AddRecord(record.Get());
        }
    };
    // The outline goes first as ring 0, then keep-out k as ring k + 1, matching the numbering
    // ReadSiteBoundary expects.
    add(0, boundary.Outline);
    for (std::size_t k = 0; k < boundary.KeepOuts.size(); ++k)
        add(static_cast<int>(k + 1), boundary.KeepOuts[k]);
}

TSlopeSettings ReadSlopeSettings(IKDMModel& model)
{
    auto project = ProjectRecord(model);
    return {project->FieldByName("SlopeCut")->AsFloat(),
            project->FieldByName("SlopeFill")->AsFloat(),
            project->FieldByName("SlopesInTotals")->AsBoolean()};
}

void WriteSlopeSettings(IKDMModel& model, const TSlopeSettings& slopes)
{
    auto project = ProjectRecord(model);
    project->FieldByName("SlopeCut")->SetAsFloat(slopes.Cut);
    project->FieldByName("SlopeFill")->SetAsFloat(slopes.Fill);
    project->FieldByName("SlopesInTotals")->SetAsBoolean(slopes.InTotals);
}
