// Project files of older, current and newer versions of the schema, and files whose
// formulas are not the program's, opened as the program opens them.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>

#include "LocalFiles.h"
#include "ProjectFileEdits.h"
#include "ProjectFileLoader.h"
#include "ProjectModelSupport.h"

namespace {

namespace fs = std::filesystem;

// Every field of every record by table and field name, floats with all their bits.
std::vector<std::string> Values(IKDMModel& model, const std::vector<std::string>& tables)
{
    std::vector<std::string> lines;
    auto database = model.DatabaseAt(0);
    for (const auto& name : tables) {
        auto table = database->TableByName(name);
        lines.push_back(name + " " + std::to_string(table->RecordCount()) + " records");
        for (int r = 0; r < table->RecordCount(); ++r) {
            auto record = table->RecordAt(r);
            for (int f = 0; f < record->FieldCount(); ++f) {
                auto field = record->FieldAt(f);
                const auto& info = field->Info();
                std::string line = name + "[" + std::to_string(r) + "]." + info.Name;
                if (field->IsNull()) {
                    line += " null";
                } else if (info.DataType == dtFloat) {
                    line += " = " + std::to_string(std::bit_cast<std::uint64_t>(field->AsFloat()));
                } else {
                    line += " = " + field->AsString();
                }
                lines.push_back(line);
            }
        }
    }
    return lines;
}

const std::vector<std::string> ProjectTables = {"Project", "Square", "ChildSquare"};

std::string SchemaVersionOf(const std::string& file)
{
    for (const auto& [name, value] : KDMEngine()->CreateReader()->ReadSchema(file).Properties)
        if (name == ProjectSchemaVersionProperty)
            return value;
    return "(none)";
}

std::string FloatText(double value)
{
    return std::to_string(std::bit_cast<std::uint64_t>(value));
}

// The fields version 5 added (the slopes' settings and volumes, each square's cover by
// the boundary), taken out of the lines. Every square of a file without a boundary is
// wholly inside with its full area, and the slopes, none, stay out of the totals.
void ExpectNoBoundaryFields(std::vector<std::string>& lines, const std::string& squareArea)
{
    std::vector<std::string> project, squares;
    std::erase_if(lines, [&](const std::string& line) {
        for (const char* name : {"].SlopeCut ", "].SlopeFill ", "].SlopesInTotals ",
                                 "].SlopeExcavationVolume ", "].SlopeFillingVolume "}) {
            if (line.find(name) != std::string::npos) {
                project.push_back(line);
                return true;
            }
        }
        for (const char* name : {"].BoundaryCover ", "].ClippedArea ", "].InsideArea "}) {
            if (line.find(name) != std::string::npos) {
                squares.push_back(line);
                return true;
            }
        }
        return false;
    });
    EXPECT_EQ(project,
              std::vector<std::string>({"Project[0].SlopeCut = 0", "Project[0].SlopeFill = 0",
                                        "Project[0].SlopesInTotals = False",
                                        "Project[0].SlopeExcavationVolume = 0",
                                        "Project[0].SlopeFillingVolume = 0"}));
    ASSERT_FALSE(squares.empty());
    for (const auto& line : squares) {
        const bool fine =
            line.ends_with(".BoundaryCover = 0") || line.ends_with(".ClippedArea = 0") ||
            (line.starts_with("Square[") && line.ends_with(".InsideArea = " + squareArea)) ||
            (line.starts_with("ChildSquare[") && line.find(".InsideArea = ") != std::string::npos);
        EXPECT_TRUE(fine) << line;
    }
}

class ProjectFileVersionTest : public ::testing::Test {
protected:
    TTempFolder Temp;
};

// The fields the design surface and soil swell of version 4 added.
const std::vector<std::string> DesignFields = {
    "DesignKind",     "DesignSlopeX", "DesignSlopeY", "DesignRefX",   "DesignRefY",
    "DesignMinSlope", "SwellKs",      "SwellKsFinal", "ImportVolume", "ExportVolume"};

// Their lines at the defaults: a level plane, loosening factors of 1, nothing planned in
// or out.
std::vector<std::string> DesignDefaults()
{
    std::vector<std::string> lines;
    for (const auto& name : DesignFields) {
        const double value = name.starts_with("SwellKs") ? 1.0 : 0.0;
        lines.push_back("Project[0]." + name + " = " +
                        (name == "DesignKind"
                             ? std::string("0")
                             : std::to_string(std::bit_cast<std::uint64_t>(value))));
    }
    return lines;
}

// The fields versions 2, 3 and 4 added, as the lines Values gives for them, taken out of
// the lines.
std::vector<std::string> TakeLaterFields(std::vector<std::string>& lines)
{
    std::vector<std::string> taken;
    std::erase_if(lines, [&](const std::string& line) {
        const bool added =
            line.find("].SaddleByPrisms ") != std::string::npos ||
            line.find("].InterpolatedCorners ") != std::string::npos ||
            line.find("].OriginEasting ") != std::string::npos ||
            line.find("].OriginNorthing ") != std::string::npos ||
            line.find("].Rotation ") != std::string::npos ||
            std::any_of(DesignFields.begin(), DesignFields.end(), [&](const std::string& name) {
                return line.find("]." + name + " ") != std::string::npos;
            });
        if (added)
            taken.push_back(line);
        return added;
    });
    return taken;
}

// A file the program wrote before files carried a version (tests/data/version-1): it
// has neither the project's choice of prisms for saddles nor the marks of interpolated
// child corners that version 2 added, nor the grid's placement and the survey points of
// version 3, nor the design surface of version 4: its construction heights and totals
// are those it was written with.
TEST_F(ProjectFileVersionTest, FileOfTheFirstVersionOpensWithIdenticalValues)
{
    ASSERT_EQ(TProjectSchemaHistory::Program().LatestVersion(), 5);
    const std::string file = Temp.File("site.ewcdb");
    fs::copy_file(TERRAVA_VERSION1_FILE, file);
    ASSERT_EQ(SchemaVersionOf(file), "(none)");

    // As the file itself states its schema, formulas included.
    auto asWritten = TProjectModel::Load(file);
    ASSERT_EQ(asWritten.Project->FieldIndex("SaddleByPrisms"), -1);
    ASSERT_EQ(asWritten.Child->FieldIndex("InterpolatedCorners"), -1);
    const auto written = Values(*asWritten.Model, ProjectTables);
    const double side = asWritten.Project->RecordAt(0)->FieldByName("SideLength")->AsFloat();
    const std::string squareArea = FloatText(side * side);
    // The later versions' fields at their defaults: off, at (0, 0) unturned, and no corner
    // marked.
    std::vector<std::string> defaults = {
        "Project[0].SaddleByPrisms = False", "Project[0].OriginEasting = 0",
        "Project[0].OriginNorthing = 0", "Project[0].Rotation = 0"};
    for (const auto& line : DesignDefaults()) defaults.push_back(line);
    for (const char* line :
         {"ChildSquare[0].InterpolatedCorners = 0", "ChildSquare[1].InterpolatedCorners = 0",
          "ChildSquare[2].InterpolatedCorners = 0", "ChildSquare[3].InterpolatedCorners = 0"})
        defaults.push_back(line);

    for (bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read only" : "writable");
        TProjectFileLoad load = LoadProjectFile(file, readOnly);
        EXPECT_EQ(load.FileVersion, 1);
        ASSERT_EQ(load.Notes.size(), 1u);
        EXPECT_NE(load.Notes[0].find(file + " 是格式版本 1，已升级为版本 5"), std::string::npos)
            << load.Notes[0];
        EXPECT_EQ(load.Model->Property(ProjectSchemaVersionProperty), "5");
        EXPECT_EQ(load.Model->TableOf("SurveyPoint", "EWC")->RecordCount(), 0);
        EXPECT_EQ(load.Model->TableOf(BoundaryVertexTableName, "EWC")->RecordCount(), 0);
        auto values = Values(*load.Model, ProjectTables);
        EXPECT_EQ(TakeLaterFields(values), defaults);
        ExpectNoBoundaryFields(values, squareArea);
        EXPECT_EQ(values, written);
    }
    EXPECT_EQ(SchemaVersionOf(file), "(none)") << "opening changes no file";

    // Saved, it is a file of version 5 with the same values, and opens without a note.
    TProjectFileLoad load = LoadProjectFile(file, false);
    const std::string saved = Temp.File("saved.ewcdb");
    KDMEngine()->CreateWriter()->SaveToFile(saved, load.Model.Get(), true, true);
    EXPECT_EQ(SchemaVersionOf(saved), "5");
    TProjectFileLoad reopened = LoadProjectFile(saved, true);
    EXPECT_EQ(reopened.FileVersion, 5);
    EXPECT_EQ(reopened.Notes, std::vector<std::string>());
    EXPECT_EQ(Values(*reopened.Model, ProjectTables), Values(*load.Model, ProjectTables));
    // Its schema is version 5's as the file itself states it, field for field.
    EXPECT_EQ(Values(*TProjectModel::Load(saved).Model, ProjectTables),
              Values(*load.Model, ProjectTables));

    // The new fields hold what is set in them.
    reopened = LoadProjectFile(saved, false);
    reopened.Model->TableOf("Project", "EWC")
        ->RecordAt(0)
        ->FieldByName("SaddleByPrisms")
        ->SetAsBoolean(true);
    reopened.Model->TableOf("Project", "EWC")
        ->RecordAt(0)
        ->FieldByName("Rotation")
        ->SetAsFloat(0.5);
    reopened.Model->TableOf("ChildSquare", "EWC")
        ->RecordAt(3)
        ->FieldByName("InterpolatedCorners")
        ->SetAsInteger(0x24);
    KDMEngine()->CreateWriter()->SaveToFile(saved, reopened.Model.Get(), true, true);
    auto values = Values(*LoadProjectFile(saved, true).Model, ProjectTables);
    std::vector<std::string> set = {
        "Project[0].SaddleByPrisms = True", "Project[0].OriginEasting = 0",
        "Project[0].OriginNorthing = 0",
        "Project[0].Rotation = " + std::to_string(std::bit_cast<std::uint64_t>(0.5))};
    for (const auto& line : DesignDefaults()) set.push_back(line);
    for (const char* line :
         {"ChildSquare[0].InterpolatedCorners = 0", "ChildSquare[1].InterpolatedCorners = 0",
          "ChildSquare[2].InterpolatedCorners = 0", "ChildSquare[3].InterpolatedCorners = 36"})
        set.push_back(line);
    EXPECT_EQ(TakeLaterFields(values), set);
    ExpectNoBoundaryFields(values, squareArea);
    EXPECT_EQ(values, written);
}

// The tables of each version, as the program defines them: version 1 is the schema of the
// test data's file exactly, and the template of new projects is the latest.
TEST_F(ProjectFileVersionTest, VersionsAreTheSchemasTheirFilesHave)
{
    const auto& program = TProjectSchemaHistory::Program();
    auto names = [](const std::vector<TKDMTableInfo>& tables) {
        std::vector<std::string> fields;
        for (const auto& table : tables)
            for (const auto& field : table.Fields)
                fields.push_back(table.Name + "." + field.Name + " " + field.DefaultValue);
        return fields;
    };
    const auto first = KDMEngine()->CreateReader()->ReadSchema(TERRAVA_VERSION1_FILE);
    ASSERT_EQ(first.Databases.size(), 1u);
    EXPECT_EQ(names(first.Databases[0].Tables), names(program.TablesOf(1)));

    auto second = names(program.TablesOf(1));
    second.insert(std::find(second.begin(), second.end(), "Project.Area "),
                  "Project.SaddleByPrisms False");
    second.push_back("ChildSquare.InterpolatedCorners 0");
    EXPECT_EQ(names(program.TablesOf(2)), second);

    auto third = second;
    third.insert(std::find(third.begin(), third.end(), "Project.Area "),
                 {"Project.OriginEasting 0", "Project.OriginNorthing 0", "Project.Rotation 0"});
    third.insert(third.end(), {"SurveyPoint.ID ", "SurveyPoint.Name ", "SurveyPoint.Code ",
                               "SurveyPoint.Easting 0", "SurveyPoint.Northing 0",
                               "SurveyPoint.Elevation 0", "SurveyPoint.Surface 0"});
    EXPECT_EQ(names(program.TablesOf(3)), third);

    auto fourth = third;
    fourth.insert(std::find(fourth.begin(), fourth.end(), "Project.Area "),
                  {"Project.DesignKind 0", "Project.DesignSlopeX 0", "Project.DesignSlopeY 0",
                   "Project.DesignRefX 0", "Project.DesignRefY 0", "Project.DesignMinSlope 0",
                   "Project.SwellKs 1", "Project.SwellKsFinal 1", "Project.ImportVolume 0",
                   "Project.ExportVolume 0"});
    EXPECT_EQ(names(program.TablesOf(4)), fourth);

    auto fifth = fourth;
    fifth.insert(std::find(fifth.begin(), fifth.end(), "Project.Area "),
                  {"Project.SlopeCut 0", "Project.SlopeFill 0", "Project.SlopesInTotals True",
                   "Project.SlopeExcavationVolume 0", "Project.SlopeFillingVolume 0"});
    fifth.insert(std::find(fifth.begin(), fifth.end(), "ChildSquare.ID "),
                  {"Square.BoundaryCover 0", "Square.ClippedArea 0", "Square.InsideArea "});
    fifth.insert(
        std::find(fifth.begin(), fifth.end(), "SurveyPoint.ID "),
        {"ChildSquare.BoundaryCover 0", "ChildSquare.ClippedArea 0", "ChildSquare.InsideArea "});
    fifth.insert(fifth.end(), {"BoundaryVertex.ID ", "BoundaryVertex.Ring 0",
                                 "BoundaryVertex.Easting 0", "BoundaryVertex.Northing 0"});
    EXPECT_EQ(names(program.TablesOf(5)), fifth);

    const std::string file = Temp.File("new.ewcdb");
    TProjectModel::Empty().Save(file);
    EXPECT_EQ(SchemaVersionOf(file), "5");
    EXPECT_EQ(names(KDMEngine()->CreateReader()->ReadSchema(file).Databases[0].Tables), fifth);
}

// A version after the program's latest, made for the test: a table of haul zones, a
// slope on every square (its default), and a coordinate system the upgrade fills in for
// older files.
TProjectSchemaHistory NextVersion()
{
    TProjectSchemaStep step;
    step.Extend = [](std::vector<TKDMTableInfo>& tables) {
        TKDMTableInfo points{"HaulZone", "调配区", {}};
        TKDMFieldInfo id;
        id.Name = "ID";
        id.DataType = dtInteger;
        id.Properties = {{"AutoInc", "True"}, {"ReadOnly", "True"}};
        TKDMFieldInfo x;
        x.Name = "X";
        x.DataType = dtFloat;
        x.DefaultValue = "0";
        points.Fields = {id, x};
        tables.push_back(points);
        for (auto& table : tables) {
            if (table.Name == "Square") {
                TKDMFieldInfo slope;
                slope.Name = "Slope";
                slope.DataType = dtFloat;
                slope.DefaultValue = "1.5";
                table.Fields.push_back(slope);
            }
            if (table.Name == "Project") {
                TKDMFieldInfo system;
                system.Name = "CoordinateSystem";
                system.DataType = dtString;
                table.Fields.push_back(system);
            }
        }
    };
    step.Upgrade = [](IKDMModel& model) {
        model.TableOf("Project", "EWC")
            ->RecordAt(0)
            ->FieldByName("CoordinateSystem")
            ->SetAsString("local");
    };
    return TProjectSchemaHistory::Program().Then(step);
}

TEST_F(ProjectFileVersionTest, OlderFileIsUpgradedAndSavedInTheNewVersion)
{
    const auto next = NextVersion();
    const int latest = TProjectSchemaHistory::Program().LatestVersion();
    ASSERT_EQ(next.LatestVersion(), latest + 1);
    const std::string first = Temp.File("first.ewcdb");
    auto original = ValidProjectModel();
    original.Save(first);
    ASSERT_EQ(SchemaVersionOf(first), std::to_string(latest));

    for (bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read only" : "writable");
        TProjectFileLoad load = LoadProjectFile(first, readOnly, next);
        EXPECT_EQ(load.FileVersion, latest);
        ASSERT_EQ(load.Notes.size(), 1u);
        EXPECT_NE(load.Notes[0].find(first), std::string::npos) << load.Notes[0];
        EXPECT_NE(load.Notes[0].find("已升级为版本 " + std::to_string(latest + 1)),
                  std::string::npos)
            << load.Notes[0];
        // The older version's values, unchanged; the new ones at their defaults or
        // filled in by the upgrade.
        auto upgraded = Values(*load.Model, ProjectTables);
        std::erase_if(upgraded, [](const std::string& line) {
            return line.ends_with(".Slope = " +
                                  std::to_string(std::bit_cast<std::uint64_t>(1.5))) ||
                   line.ends_with(".CoordinateSystem = local");
        });
        EXPECT_EQ(upgraded, Values(*original.Model, ProjectTables));
        EXPECT_EQ(load.Model->TableOf("HaulZone", "EWC")->RecordCount(), 0);
        EXPECT_EQ(load.Model->Property(ProjectSchemaVersionProperty), std::to_string(latest + 1));
    }

    // Edited in the new version's fields, saved, and opened again.
    TProjectFileLoad load = LoadProjectFile(first, false, next);
    auto points = load.Model->TableOf("HaulZone", "EWC");
    auto point = points->NewRecord();
    point->FieldByName("X")->SetAsFloat(123.25);
    points->AddRecord(point.Get());
    load.Model->TableOf("Square", "EWC")->RecordAt(4)->FieldByName("Slope")->SetAsFloat(0.75);
    const std::string saved = Temp.File("second.ewcdb");
    KDMEngine()->CreateWriter()->SaveToFile(saved, load.Model.Get(), true, true);
    EXPECT_EQ(SchemaVersionOf(saved), std::to_string(latest + 1));

    TProjectFileLoad reopened = LoadProjectFile(saved, true, next);
    EXPECT_EQ(reopened.FileVersion, latest + 1);
    EXPECT_EQ(reopened.Notes, std::vector<std::string>());
    const std::vector<std::string> all = {"Project", "Square", "ChildSquare", "HaulZone"};
    EXPECT_EQ(Values(*reopened.Model, all), Values(*load.Model, all));
    EXPECT_EQ(
        reopened.Model->TableOf("HaulZone", "EWC")->RecordAt(0)->FieldByName("ID")->AsInteger(), 1);

    // The program, which knows the versions up to its latest, refuses it.
    std::string message = EngineError([&] { LoadProjectFile(saved, true); });
    EXPECT_NE(message.find(saved + " 由更新版本的程序创建"), std::string::npos) << message;
}

TEST_F(ProjectFileVersionTest, NewerVersionIsRefused)
{
    const std::string next = std::to_string(TProjectSchemaHistory::Program().LatestVersion() + 1);
    for (const std::string& version : {next, std::string("17"), std::string("999999999")}) {
        SCOPED_TRACE(version);
        const std::string file = Temp.File("v" + version + ".ewcdb");
        WriteValidProjectFile(file);
        EditProjectFile(file, "UPDATE kdm_model_properties SET value = '" + version +
                                  "' WHERE name = 'SchemaVersion'");
        std::string message = EngineError([&] { LoadProjectFile(file, false); });
        EXPECT_NE(message.find(file + " 由更新版本的程序创建"), std::string::npos) << message;
        EXPECT_NE(message.find(std::string("格式版本 ") + version), std::string::npos) << message;
    }
}

// The program's formulas stand, whatever a file says: a file whose formulas differ is
// read with the program's (never compiling its own), the user is told, and a save
// writes the program's.
struct TFormulaCase {
    const char* Name;
    std::string Where;  // the field's row of the schema
    const char* Formula;
    const char* Field;  // as the note names it
};

void PrintTo(const TFormulaCase& c, std::ostream* os)
{
    *os << c.Name;
}

const TFormulaCase FormulaCases[] = {
    {"TotalCutIsZero", ProjectFieldRow("ExcavationVolume"), "0", "Project.ExcavationVolume"},
    {"TotalFillCountsEverySquare", ProjectFieldRow("FillingVolume"),
     "Sum(Square, FillingVolume, 1)", "Project.FillingVolume"},
    {"AreaDoubled", ProjectFieldRow("Area"), "2 * Sum(Square, SideLength * SideLength, NeedCalc)",
     "Project.Area"},
    {"ConstructionHeightIsTheNatural", SquareFieldRow("ConstructHA"), "NaturalHA",
     "Square.ConstructHA"},
    {"SideLengthConstant", SquareFieldRow("SideLength"), "1000", "Square.SideLength"},
    {"ChildSideOfItsParent", FieldRow(2, "SideLength"), "Lookup(Square, ID, PID, SideLength)",
     "ChildSquare.SideLength"},
    {"FormulaThatDoesNotParse", ProjectFieldRow("Area"), "Sum(", "Project.Area"},
    {"FormulaThatRefersToItself", SquareFieldRow("SideLength"), "Project.Area",
     "Square.SideLength"},
};

class ChangedFormulaTest : public ::testing::TestWithParam<TFormulaCase> {
protected:
    TTempFolder Temp;
};

TEST_P(ChangedFormulaTest, IsRepairedToTheProgramsFormula)
{
    const auto& c = GetParam();
    const std::string good = Temp.File("good.ewcdb");
    const std::string file = Temp.File("changed.ewcdb");
    WriteValidProjectFile(good);
    WriteValidProjectFile(file);
    EditProjectFile(file,
                    std::string("UPDATE kdm_fields SET formula = '") + c.Formula + "'" + c.Where);
    if (HasFatalFailure())
        return;

    TProjectFileLoad load = LoadProjectFile(file, false);
    ASSERT_EQ(load.Notes.size(), 1u);
    EXPECT_NE(load.Notes[0].find(file), std::string::npos) << load.Notes[0];
    EXPECT_NE(load.Notes[0].find(std::string("字段 ") + c.Field + " 的公式"), std::string::npos)
        << load.Notes[0];
    // Every value, the totals included, as the unchanged file gives them.
    const auto expected = Values(*LoadProjectFile(good, true).Model, ProjectTables);
    EXPECT_EQ(Values(*load.Model, ProjectTables), expected);

    const std::string saved = Temp.File("saved.ewcdb");
    KDMEngine()->CreateWriter()->SaveToFile(saved, load.Model.Get(), true, true);
    TProjectFileLoad reopened = LoadProjectFile(saved, true);
    EXPECT_EQ(reopened.Notes, std::vector<std::string>());
    EXPECT_EQ(Values(*reopened.Model, ProjectTables), expected);
}

INSTANTIATE_TEST_SUITE_P(ProjectFile, ChangedFormulaTest, ::testing::ValuesIn(FormulaCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
