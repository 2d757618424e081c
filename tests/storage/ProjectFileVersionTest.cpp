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

class ProjectFileVersionTest : public ::testing::Test {
protected:
    TTempFolder Temp;
};

// A file the program wrote before files carried a version (tests/data/version-1).
TEST_F(ProjectFileVersionTest, FileOfTheFirstVersionOpensWithIdenticalValues)
{
    const std::string file = Temp.File("site.ewcdb");
    fs::copy_file(TERRAVA_VERSION1_FILE, file);
    ASSERT_EQ(SchemaVersionOf(file), "(none)");

    // As the file itself states its schema, formulas included.
    auto asWritten = TProjectModel::Load(file);
    TProjectFileLoad load = LoadProjectFile(file, true);
    EXPECT_EQ(load.FileVersion, 1);
    EXPECT_EQ(load.Notes, std::vector<std::string>());
    EXPECT_EQ(Values(*load.Model, ProjectTables), Values(*asWritten.Model, ProjectTables));
    EXPECT_EQ(load.Model->TableOf("Square", "EWC")->RecordCount(), 12);
    EXPECT_EQ(load.Model->TableOf("ChildSquare", "EWC")->RecordCount(), 4);

    // Saved again, it records its version.
    const std::string saved = Temp.File("saved.ewcdb");
    KDMEngine()->CreateWriter()->SaveToFile(saved, load.Model.Get(), true, true);
    EXPECT_EQ(SchemaVersionOf(saved), "1");
    EXPECT_EQ(Values(*LoadProjectFile(saved, true).Model, ProjectTables),
              Values(*asWritten.Model, ProjectTables));
}

// A second version made for the test: a table of survey points, a slope on every square
// (its default), and a coordinate system the upgrade fills in for older files.
TProjectSchemaHistory SecondVersion()
{
    TProjectSchemaStep step;
    step.Extend = [](std::vector<TKDMTableInfo>& tables) {
        TKDMTableInfo points{"SurveyPoint", "测量点", {}};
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
    return TProjectSchemaHistory(ProjectSchemaTablesOfVersion1(), {step});
}

TEST_F(ProjectFileVersionTest, OlderFileIsUpgradedAndSavedInTheNewVersion)
{
    const auto second = SecondVersion();
    ASSERT_EQ(second.LatestVersion(), 2);
    const std::string first = Temp.File("first.ewcdb");
    auto original = ValidProjectModel();
    original.Save(first);
    ASSERT_EQ(SchemaVersionOf(first), "1");

    for (bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read only" : "writable");
        TProjectFileLoad load = LoadProjectFile(first, readOnly, second);
        EXPECT_EQ(load.FileVersion, 1);
        ASSERT_EQ(load.Notes.size(), 1u);
        EXPECT_NE(load.Notes[0].find(first), std::string::npos) << load.Notes[0];
        EXPECT_NE(load.Notes[0].find("已升级为版本 2"), std::string::npos) << load.Notes[0];
        // The first version's values, unchanged; the new ones at their defaults or
        // filled in by the upgrade.
        auto upgraded = Values(*load.Model, ProjectTables);
        std::erase_if(upgraded, [](const std::string& line) {
            return line.ends_with(".Slope = " +
                                  std::to_string(std::bit_cast<std::uint64_t>(1.5))) ||
                   line.ends_with(".CoordinateSystem = local");
        });
        EXPECT_EQ(upgraded, Values(*original.Model, ProjectTables));
        EXPECT_EQ(load.Model->TableOf("SurveyPoint", "EWC")->RecordCount(), 0);
        EXPECT_EQ(load.Model->Property(ProjectSchemaVersionProperty), "2");
    }

    // Edited in the new version's fields, saved, and opened again.
    TProjectFileLoad load = LoadProjectFile(first, false, second);
    auto points = load.Model->TableOf("SurveyPoint", "EWC");
    auto point = points->NewRecord();
    point->FieldByName("X")->SetAsFloat(123.25);
    points->AddRecord(point.Get());
    load.Model->TableOf("Square", "EWC")->RecordAt(4)->FieldByName("Slope")->SetAsFloat(0.75);
    const std::string saved = Temp.File("second.ewcdb");
    KDMEngine()->CreateWriter()->SaveToFile(saved, load.Model.Get(), true, true);
    EXPECT_EQ(SchemaVersionOf(saved), "2");

    TProjectFileLoad reopened = LoadProjectFile(saved, true, second);
    EXPECT_EQ(reopened.FileVersion, 2);
    EXPECT_EQ(reopened.Notes, std::vector<std::string>());
    const std::vector<std::string> all = {"Project", "Square", "ChildSquare", "SurveyPoint"};
    EXPECT_EQ(Values(*reopened.Model, all), Values(*load.Model, all));
    EXPECT_EQ(
        reopened.Model->TableOf("SurveyPoint", "EWC")->RecordAt(0)->FieldByName("ID")->AsInteger(),
        1);

    // The program that knows only the first version refuses it.
    std::string message = EngineError([&] { LoadProjectFile(saved, true); });
    EXPECT_NE(message.find(saved + " 由更新版本的程序创建"), std::string::npos) << message;
}

TEST_F(ProjectFileVersionTest, NewerVersionIsRefused)
{
    for (const char* version : {"2", "17", "999999999"}) {
        SCOPED_TRACE(version);
        const std::string file = Temp.File(std::string("v") + version + ".ewcdb");
        WriteValidProjectFile(file);
        EditProjectFile(file, std::string("UPDATE kdm_model_properties SET value = '") + version +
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
