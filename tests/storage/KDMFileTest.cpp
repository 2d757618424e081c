// Project files through the engine library: what a save and a load keep, how a save fails
// without harming the file it replaces, and how a load refuses files it cannot trust.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "KDMEngineUtils.h"
#include "LocalFiles.h"
#include "ProjectFileEdits.h"
#include "ProjectModelSupport.h"
#include "ProjectSchema.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be read gives an empty string.
std::string ReadBytes(const std::string& file)
{
    return ReadFileBytes(file).value_or("");
}

void WriteBytes(const std::string& file, const std::string& bytes)
{
    // Binary and truncating, so the file ends up holding exactly these bytes.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Files the writer leaves behind while it saves.
std::vector<std::string> SavingLeftovers(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        // A name counts if ".saving-" appears anywhere in it, so leftovers of any saved name are
        // found.
        if (name.find(".saving-") != std::string::npos)
            found.push_back(name);
    }
    return found;
}

std::vector<std::string> FolderNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted because directory iteration order is unspecified; two listings of the same names then
    // compare equal.
    std::sort(names.begin(), names.end());
    return names;
}

// readOnly goes straight to the reader; by default the model is loaded writable.
void LoadInto(IKDMModel* model, const std::string& file, bool readOnly = false)
{
    KDMEngine()->CreateReader()->LoadFromFile(file, model, readOnly);
}

// Every field of every record of a model as text, floats with all their bits, so that two
// models compare line by line.
std::vector<std::string> Snapshot(IKDMModel* model)
{
    std::vector<std::string> lines;
    for (int d = 0; d < model->DatabaseCount(); ++d) {
        auto database = model->DatabaseAt(d);
        for (int t = 0; t < database->TableCount(); ++t) {
            auto table = database->TableAt(t);
            // A header line per table with its record count makes a missing or extra record show
            // up even where fields line up.
            lines.push_back(database->Name() + "." + table->Name() + " " +
                            std::to_string(table->RecordCount()) + " records");
            for (int r = 0; r < table->RecordCount(); ++r) {
                auto record = table->RecordAt(r);
                for (int f = 0; f < record->FieldCount(); ++f) {
                    auto field = record->FieldAt(f);
                    const auto& info = field->Info();
                    // Lines look like "Square[0].Name = FG1_1" or "Square[0].NaturalHA null", so a
                    // null and an empty text differ.
                    std::string line = table->Name() + "[" + std::to_string(r) + "]." + info.Name +
                                       (field->IsNull() ? " null" : " = " + field->AsString());
                    // Stored floats also get their bits, so values that print alike, such as 0 and
                    // -0, still differ; computed floats are compared by text only.
                    if (info.Kind == fkData && info.DataType == dtFloat && !field->IsNull()) {
                        line += " bits " +
                                std::to_string(std::bit_cast<std::uint64_t>(field->AsFloat()));
                    }
                    lines.push_back(line);
                }
            }
        }
    }
    return lines;
}

// A record's ID with its Name, for comparing record order and IDs before and after a save;
// equality is member by member.
struct TIdName {
    std::int64_t Id;
    std::string Name;
    bool operator==(const TIdName&) const = default;
};

std::vector<TIdName> IdsAndNames(const TKDMPtr<IKDMTable>& table)
{
    std::vector<TIdName> rows;
    for (int r = 0; r < table->RecordCount(); ++r) {
        auto record = table->RecordAt(r);
        rows.push_back(
            {record->FieldByName("ID")->AsInteger(), record->FieldByName("Name")->AsString()});
    }
    return rows;
}

// Lets gtest print rows as "ID:Name" in failure messages.
void PrintTo(const TIdName& row, std::ostream* os)
{
    *os << row.Id << ":" << row.Name;
}

// Each test gets a fresh TTempFolder for its files.
class KDMFileTest : public ::testing::Test {
protected:
    TTempFolder Temp;
};

// ---------------------------------------------------------------------------
// Round trip

TEST_F(KDMFileTest, KeepsRecordOrderIdsAndNextIdAcrossDeletes)
{
    auto site = TProjectModel::Empty();
    site.AddGrid(3, 4, 20);        // squares 1..12
    site.AddChildren("FG2_2", 2);  // children 1..4 of square 6
    // Squares are deleted at the front, the middle and the end, and children likewise, so the
    // loaded order must skip the gaps: 12 - 4 = 8 squares and 4 - 2 = 2 children remain.
    site.Square->FindRecord("Name", "FG1_1")->Delete();
    site.Square->FindRecord("Name", "FG2_3")->Delete();
    // The last ones given out: a reload must not hand their IDs out again.
    site.Square->FindRecord("Name", "FG3_3")->Delete();
    site.Square->FindRecord("Name", "FG3_4")->Delete();
    site.Child->FindRecord("Name", "FG2_2:1_2")->Delete();
    site.Child->FindRecord("Name", "FG2_2:2_2")->Delete();
    // Captured before saving, in table order, to compare with the loaded tables.
    const auto squares = IdsAndNames(site.Square);
    const auto children = IdsAndNames(site.Child);
    ASSERT_EQ(squares.size(), 8u);
    ASSERT_EQ(children.size(), 2u);

    const std::string file = Temp.File("order.ewc");
    site.Save(file);
    auto loaded = TProjectModel::Load(file);

    EXPECT_EQ(IdsAndNames(loaded.Square), squares);
    EXPECT_EQ(IdsAndNames(loaded.Child), children);
    // The Project table must come back with exactly one record.
    EXPECT_EQ(loaded.Project->RecordCount(), 1);

    // 12 was the last square ID given out, though its record has been deleted, so the next square
    // must get 13; the next ID is kept with the file rather than taken from the IDs still present.
    auto square = loaded.Square->NewRecord();
    square->FieldByName("Name")->SetAsString("FG4_1");
    loaded.Square->AddRecord(square.Get());
    EXPECT_EQ(square->FieldByName("ID")->AsInteger(), 13);
    // Children 1 to 4 were given out, so the next child is 5 even after the deletes.
    auto child = loaded.Child->NewRecord();
    loaded.Child->AddRecord(child.Get());
    EXPECT_EQ(child->FieldByName("ID")->AsInteger(), 5);
    // Appended after the loaded records, not in place of a deleted one.
    EXPECT_EQ(loaded.Square->RecordAt(8)->FieldByName("Name")->AsString(), "FG4_1");
}

using TValue = std::variant<std::monostate, std::string, double, std::int64_t, bool>;

// A value to write into one field of one square; the case's index in the list picks the square.
struct TValueCase {
    const char* Label;
    const char* Field;  // of a square
    TValue Value;
};

// Repeats a piece of mixed text with a running count until the size is reached, so no two pieces
// are alike; the result can run past the size by part of a piece.
std::string LongText(std::size_t bytes)
{
    std::string text;
    while (text.size() < bytes) text += "挖填方量 cut/fill " + std::to_string(text.size()) + ";";
    return text;
}

const std::vector<TValueCase>& ValueCases()
{
    // Each case writes into its own square, so NeedCalc can appear twice without conflict. The
    // values sit at the edges of each type: texts of 15 and 16 bytes, text over 1000 bytes, a zero
    // byte kept by the length-16 constructor, subnormal, largest, NaN, negative infinity and -0
    // floats, both 64-bit integer limits, and empty fields labelled as having defaults.
    static const std::vector<TValueCase> cases = {
        {"empty text", "NaturalHA", std::string()},
        {"empty field", "NaturalHA", std::monostate{}},
        {"Chinese text", "Name", std::string("方格一号（挖方区）")},
        {"text of 15 bytes", "NaturalHB", std::string("123456789.12345")},
        {"text of 16 bytes", "NaturalHB", std::string("123456789.123456")},
        {"text over 1000 bytes", "DesignHA", LongText(1500)},
        {"quotes and a zero byte", "DesignHB", std::string("it's \"q\"; --\0end", 16)},
        {"0.1 + 0.2", "ZeroPointAB", 0.1 + 0.2},
        {"1e-300", "ZeroPointAB", 1e-300},
        {"negative zero", "ZeroPointCB", -0.0},
        {"smallest subnormal", "ZeroPointCD", std::numeric_limits<double>::denorm_min()},
        {"largest double", "ZeroPointAD", DBL_MAX},
        {"not a number", "FillingVolume", std::numeric_limits<double>::quiet_NaN()},
        {"infinity", "ExtraExcavationVolume", -std::numeric_limits<double>::infinity()},
        {"negative volume", "ExcavationVolume", -1234.5678901234567},
        {"empty float with a default", "ExtraFillingVolume", std::monostate{}},
        {"smallest integer", "Row", std::numeric_limits<std::int64_t>::min()},
        {"largest integer", "Col", std::numeric_limits<std::int64_t>::max()},
        {"empty integer with a default", "ChildRow", std::monostate{}},
        {"empty choice with a default", "CalcMode", std::monostate{}},
        {"choice", "SoilComposition", std::int64_t{3}},
        {"true", "OnlyCalcByUser", true},
        {"false over a default of true", "NeedCalc", false},
        {"empty flag with a default", "NeedCalc", std::monostate{}},
    };
    return cases;
}

void WriteValue(IKDMField& field, const TValue& value)
{
    // The variant holds one alternative, so exactly one branch runs; monostate makes the field
    // null, which is not the same as writing an empty string.
    if (std::holds_alternative<std::monostate>(value))
        field.SetNull(true);
    if (auto* s = std::get_if<std::string>(&value))
        field.SetAsString(*s);
    if (auto* d = std::get_if<double>(&value))
        field.SetAsFloat(*d);
    if (auto* i = std::get_if<std::int64_t>(&value))
        field.SetAsInteger(*i);
    if (auto* b = std::get_if<bool>(&value))
        field.SetAsBoolean(*b);
}

void ExpectValue(IKDMField& field, const TValue& value)
{
    bool empty = std::holds_alternative<std::monostate>(value);
    // On a nullness mismatch ASSERT returns from this helper only, so the value checks below are
    // skipped for that field while the caller's loop goes on.
    ASSERT_EQ(field.IsNull(), empty);
    if (auto* s = std::get_if<std::string>(&value)) {
        EXPECT_EQ(field.AsString(), *s);
    }
    // Comparing bits also lets NaN match itself, which == never does.
    if (auto* d = std::get_if<double>(&value)) {
        // Every bit, the sign of zero included.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(field.AsFloat()), std::bit_cast<std::uint64_t>(*d))
            << field.AsFloat() << " read, " << *d << " written";
    }
    if (auto* i = std::get_if<std::int64_t>(&value)) {
        EXPECT_EQ(field.AsInteger(), *i);
    }
    if (auto* b = std::get_if<bool>(&value)) {
        EXPECT_EQ(field.AsBoolean(), *b);
    }
}

TEST_F(KDMFileTest, KeepsEveryValueExactly)
{
    const auto& cases = ValueCases();
    auto site = TProjectModel::Empty();
    // One row with one square per case, so case i writes into square i.
    site.AddGrid(1, static_cast<int>(cases.size()), 20);
    site.ProjectField("Name")->SetAsString("某小区场地平整工程");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto field = site.Square->RecordAt(static_cast<int>(i))->FieldByName(cases[i].Field);
        WriteValue(*field, cases[i].Value);
        // Also checked before saving, so a setter that alters the value is told apart from a save
        // that loses it.
        SCOPED_TRACE(std::string(cases[i].Label) + " before saving");
        ExpectValue(*field, cases[i].Value);
    }

    const std::string file = Temp.File("values.ewc");
    site.Save(file);
    auto loaded = TProjectModel::Load(file);

    ASSERT_EQ(loaded.Square->RecordCount(), static_cast<int>(cases.size()));
    EXPECT_EQ(loaded.ProjectField("Name")->AsString(), "某小区场地平整工程");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Label);
        auto field = loaded.Square->RecordAt(static_cast<int>(i))->FieldByName(cases[i].Field);
        ExpectValue(*field, cases[i].Value);
    }
    // The snapshot also covers the fields no case set, and the computed ones.
    EXPECT_EQ(Snapshot(loaded.Model.Get()), Snapshot(site.Model.Get()));
}

// A 2 x 3 grid as a survey fills it: natural elevations everywhere, the design elevation
// given by corner, by square or only for the project, one square left out of the totals
// and one divided into 2 x 2 children.
TProjectModel MakeSite()
{
    auto site = TProjectModel::Empty();
    site.AddGrid(2, 3, 20);
    site.ProjectField("H0")->SetAsString("10.5");
    site.ProjectField("ExtraExcavationVolume")->SetAsFloat(-2);
    site.Model->BeginUpdate();
    for (int r = 0; r < site.Square->RecordCount(); ++r) {
        auto square = site.Square->RecordAt(r);
        square->FieldByName("NaturalHA")->SetAsString("9.25");
        square->FieldByName("NaturalHB")->SetAsString("9.3");
        square->FieldByName("NaturalHC")->SetAsString("10.125");
        square->FieldByName("NaturalHD")->SetAsString("11");
        square->FieldByName("ExcavationVolume")->SetAsFloat(-100.5);
        square->FieldByName("FillingVolume")->SetAsFloat(30.25);
    }
    site.Model->EndUpdate();
    // FG1_2 gets its own design level, FG1_3 a design elevation at corner A as well as a level,
    // FG2_1 is left out of the totals, and FG2_3 gets an extra excavation.
    site.Field(site.Square, "FG1_2", "H0")->SetAsString("11");
    site.Field(site.Square, "FG1_3", "DesignHA")->SetAsString("12.345");
    site.Field(site.Square, "FG1_3", "H0")->SetAsString("11");
    site.Field(site.Square, "FG2_1", "NeedCalc")->SetAsBoolean(false);
    site.Field(site.Square, "FG2_3", "ExtraExcavationVolume")->SetAsFloat(7.25);
    site.AddChildren("FG2_2", 2);
    for (int r = 0; r < site.Child->RecordCount(); ++r) {
        auto child = site.Child->RecordAt(r);
        child->FieldByName("NaturalHA")->SetAsString("8.75");
        child->FieldByName("ExtraExcavationVolume")->SetAsFloat(-1.5);
    }
    return site;
}

// Each figure follows from MakeSite: ConstructH is design minus natural elevation, so FG1_1 has
// 10.5 - 9.25 = 1.25 at A and 10.5 - 11 = -0.5 at D; FG1_2's own 11 gives 11 - 9.25 = 1.75; on
// FG1_3 the corner value wins at A (12.345 - 9.25 = 3.095) while C falls back to the square's 11
// (11 - 10.125 = 0.875).
void ExpectSiteFigures(const TProjectModel& site)
{
    // No design elevation at the corner nor on the square: the project's.
    EXPECT_EQ(site.Field(site.Square, "FG1_1", "ConstructHA")->AsString(), "1.25");
    EXPECT_EQ(site.Field(site.Square, "FG1_1", "ConstructHD")->AsString(), "-0.5");
    EXPECT_EQ(site.Field(site.Square, "FG1_2", "ConstructHA")->AsString(), "1.75");
    EXPECT_EQ(site.Field(site.Square, "FG1_3", "ConstructHA")->AsString(), "3.095");
    EXPECT_EQ(site.Field(site.Square, "FG1_3", "ConstructHC")->AsString(), "0.875");
    EXPECT_EQ(site.Field(site.Square, "FG2_2", "SideLength")->AsFloat(), 20);
    // Children of a square divided 2 x 2 have half its side: 10.
    EXPECT_EQ(site.Field(site.Child, "FG2_2:1_2", "SideLength")->AsFloat(), 10);
    EXPECT_EQ(site.Field(site.Child, "FG2_2:2_1", "ConstructHA")->AsString(), "1.75");
    // FG2_1 does not count, leaving 5 of the 6 squares of 20 x 20 = 400 each.
    EXPECT_EQ(site.ProjectField("Area")->AsFloat(), 5 * 400);
    // 5 squares of 100.5, extras 7.25 + 4 x 1.5 + 2, whatever sign they were typed with.
    EXPECT_EQ(site.ProjectField("ExcavationVolume")->AsFloat(), -517.75);
    // No filling extras are set, so only 5 x 30.25 = 151.25.
    EXPECT_EQ(site.ProjectField("FillingVolume")->AsFloat(), 151.25);
}

TEST_F(KDMFileTest, ComputedFieldsReadTheSameAfterLoad)
{
    auto site = MakeSite();
    ExpectSiteFigures(site);
    const std::string file = Temp.File("site.ewc");
    site.Save(file);

    auto loaded = TProjectModel::Load(file);
    {
        SCOPED_TRACE("loaded");
        ExpectSiteFigures(loaded);
    }
    EXPECT_EQ(Snapshot(loaded.Model.Get()), Snapshot(site.Model.Get()));

    // The totals follow later changes of the loaded records.
    loaded.Field(loaded.Square, "FG1_1", "ExcavationVolume")->SetAsFloat(-200.5);
    // FG1_1's volume grows by 100, so the total moves from -517.75 to -617.75.
    EXPECT_EQ(loaded.ProjectField("ExcavationVolume")->AsFloat(), -617.75);
    // Leaving FG2_2 out also drops its four children's 1.5 extras: the total rises by 100.5 + 4 x
    // 1.5 = 106.5, so children follow their square's flag.
    loaded.Field(loaded.Square, "FG2_2", "NeedCalc")->SetAsBoolean(false);
    EXPECT_EQ(loaded.ProjectField("Area")->AsFloat(), 4 * 400);
    EXPECT_EQ(loaded.ProjectField("ExcavationVolume")->AsFloat(), -617.75 + 100.5 + 6);
}

// The shipped template must match ProjectSchemaTables field by field and hold no records, so the
// schema in code and the template file cannot drift apart.
TEST_F(KDMFileTest, TemplateLoadsAsAnEmptyProject)
{
    auto project = TProjectModel::Load(ProgramFolder() + ProjectTemplateName);
    ASSERT_EQ(project.Model->DatabaseCount(), 1);
    auto database = project.Model->DatabaseAt(0);
    EXPECT_EQ(database->Name(), ProjectDatabaseName);
    const auto expected = ProjectSchemaTables();
    ASSERT_EQ(database->TableCount(), static_cast<int>(expected.size()));
    // Table captions are compared with fixed texts in table order.
    const char* captions[] = {"工程", "方格", "子方格", "测量点", "边界顶点"};
    for (int t = 0; t < database->TableCount(); ++t) {
        auto table = database->TableAt(t);
        SCOPED_TRACE(table->Name());
        EXPECT_EQ(table->Name(), expected[t].Name);
        EXPECT_EQ(table->Caption(), captions[t]);
        EXPECT_EQ(table->RecordCount(), 0);
        ASSERT_EQ(table->FieldCount(), static_cast<int>(expected[t].Fields.size()));
        for (int f = 0; f < table->FieldCount(); ++f) {
            const auto& got = table->FieldInfo(f);
            const auto& want = expected[t].Fields[f];
            SCOPED_TRACE(want.Name);
            EXPECT_EQ(got.Name, want.Name);
            EXPECT_EQ(got.Caption, want.Caption);
            // Each field's Position must equal its index in the table.
            EXPECT_EQ(got.Position, f);
            EXPECT_EQ(got.DataType, want.DataType);
            EXPECT_EQ(got.Kind, want.Kind);
            EXPECT_EQ(got.Formula, want.Formula);
            EXPECT_EQ(got.DefaultValue, want.DefaultValue);
            EXPECT_EQ(got.Properties, want.Properties);
        }
    }
    // New projects are of the latest version, and say so.
    EXPECT_EQ(project.Model->Property(ProjectSchemaVersionProperty),
              std::to_string(TProjectSchemaHistory::Program().LatestVersion()));

    // A new project starts from it and computes.
    project.AddGrid(2, 2, 10);
    // Numbering starts at 1 in the template, so the fourth square of the 2 x 2 grid gets ID 4; the
    // area is 4 x 10 x 10 = 400.
    EXPECT_EQ(project.Square->RecordAt(3)->FieldByName("ID")->AsInteger(), 4);
    EXPECT_EQ(project.ProjectField("Area")->AsFloat(), 400);
}

// Sets the working folder for the life of a test, then restores it.
class TWorkingFolder {
public:
    // The old folder is captured in the initializer, before the change.
    explicit TWorkingFolder(const fs::path& folder) : Old(fs::current_path())
    {
        fs::current_path(folder);
    }
    ~TWorkingFolder()
    {
        // The non-throwing overload, since a destructor must not throw; a failure to go back is
        // ignored.
        std::error_code ignored;
        fs::current_path(Old, ignored);
    }
    TWorkingFolder(const TWorkingFolder&) = delete;
    TWorkingFolder& operator=(const TWorkingFolder&) = delete;

private:
    fs::path Old;
};

TEST_F(KDMFileTest, RelativeNameThatLooksLikeAnAddressIsAPlainFile)
{
    TWorkingFolder here(Temp.Path());
    // SQLite reads "file:..." as an address naming another file: "site.ewc" here.
    auto decoy = TProjectModel::Empty();
    decoy.AddGrid(1, 1, 10);
    // The decoy holds one square; if "file:site.ewc" were taken as an address, the next save would
    // overwrite it.
    decoy.Save("site.ewc");
    auto site = MakeSite();
    // The checks below see that a file named literally "file:site.ewc" appeared, that the decoy
    // still has its one square, and that the name loads back the full site.
    site.Save("file:site.ewc");
    EXPECT_TRUE(fs::is_regular_file(Temp.Path() / "file:site.ewc"));
    EXPECT_EQ(TProjectModel::Load("site.ewc").Square->RecordCount(), 1);

    auto loaded = TProjectModel::Load("file:site.ewc");
    EXPECT_EQ(Snapshot(loaded.Model.Get()), Snapshot(site.Model.Get()));
    EXPECT_EQ(SavingLeftovers(Temp.Path()), std::vector<std::string>());
}

TEST_F(KDMFileTest, IdsNeverRunPastTheLargestInteger)
{
    auto site = TProjectModel::Empty();
    site.AddGrid(1, 1, 10);
    auto last = site.Square->NewRecord();
    // An explicit ID at the top of the range; the engine would have to number the next record past
    // the largest int64.
    last->FieldByName("ID")->SetAsInteger(std::numeric_limits<std::int64_t>::max());
    try {
        site.Square->AddRecord(last.Get());
        auto next = site.Square->NewRecord();
        site.Square->AddRecord(next.Get());
        ADD_FAILURE() << "a record after the largest ID got "
                      << next->FieldByName("ID")->AsString();
    } catch (const EKDMException&) {
        // Refusing either record is fine; numbering past the end is not.
    }
}

// Stored rows carry a _seq column, as the bad-file cases show; a field of that name may be refused
// when the table is created, otherwise its value must survive a save and a load.
TEST_F(KDMFileTest, FieldNamedLikeTheRowOrderColumnIsRefusedOrSaved)
{
    auto model = KDMEngine()->CreateModel(true, 0);
    TKDMFieldInfo seq;
    seq.Name = "_Seq";
    seq.DataType = dtInteger;
    TKDMPtr<IKDMTable> table;
    try {
        table = model->CreateDatabase("D")->CreateTable({"T", "", {seq}});
    } catch (const EKDMException&) {
        return;  // refused up front
    }
    auto record = table->NewRecord();
    record->FieldByName("_Seq")->SetAsInteger(7);
    table->AddRecord(record.Get());
    const std::string file = Temp.File("seq.ewc");
    KDMEngine()->CreateWriter()->SaveToFile(file, model.Get(), true, true);
    auto loaded = KDMEngine()->CreateModel(true, 0);
    LoadInto(loaded.Get(), file);
    EXPECT_EQ(loaded->TableOf("T", "D")->RecordAt(0)->FieldByName("_Seq")->AsInteger(), 7);
}

// ---------------------------------------------------------------------------
// Saving

TEST_F(KDMFileTest, SavingOverAFileReplacesItAndKeepsItsPermissions)
{
    const std::string file = Temp.File("over.ewc");
    auto small = TProjectModel::Empty();
    small.AddGrid(1, 1, 10);
    small.Save(file);
    // 0640 is set by hand, so finding it after the next save shows the mode was carried over.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);

    auto site = MakeSite();
    // The second save must replace the content, keep the mode and leave no ".saving-" file behind.
    site.Save(file);

    auto loaded = TProjectModel::Load(file);
    EXPECT_EQ(Snapshot(loaded.Model.Get()), Snapshot(site.Model.Get()));
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(SavingLeftovers(Temp.Path()), std::vector<std::string>());
}

// A save through a symbolic link changes the file it points to; the link stays a link and
// the file keeps its permission bits.
TEST_F(KDMFileTest, SavingThroughALinkWritesTheFileItPointsTo)
{
    fs::create_directory(Temp.Path() / "real");
    struct TLinkCase {
        const char* Name;
        std::string Link, Points, Real;
        mode_t Mode;
    };
    // "relative" points to a path taken from the link's folder; "to a link" points to rel.ewc, the
    // first case's link, so two hops reach real/rel.ewc. The third case therefore needs the first
    // one to have run, and it sets real/rel.ewc to 0644 before its own save.
    const std::vector<TLinkCase> cases = {
        {"relative", Temp.File("rel.ewc"), "real/rel.ewc", Temp.File("real/rel.ewc"), 0640},
        {"absolute", Temp.File("abs.ewc"), Temp.File("real/abs.ewc"), Temp.File("real/abs.ewc"),
         0600},
        {"to a link", Temp.File("twice.ewc"), "rel.ewc", Temp.File("real/rel.ewc"), 0644},
    };
    for (const TLinkCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto small = TProjectModel::Empty();
        small.AddGrid(1, 1, 10);
        small.Save(c.Real);
        ASSERT_EQ(chmod(c.Real.c_str(), c.Mode), 0);
        // The link is made after the real file is saved and given its mode.
        fs::create_symlink(c.Points, c.Link);

        auto site = MakeSite();
        site.Save(c.Link);
        EXPECT_TRUE(fs::is_symlink(c.Link));
        EXPECT_EQ(Snapshot(TProjectModel::Load(c.Real).Model.Get()), Snapshot(site.Model.Get()));
        struct stat st;
        ASSERT_EQ(stat(c.Real.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.Mode);
        // Both folders are checked, since a temporary file could sit beside the link or beside the
        // file it reaches.
        EXPECT_EQ(SavingLeftovers(Temp.Path()), std::vector<std::string>());
        EXPECT_EQ(SavingLeftovers(Temp.Path() / "real"), std::vector<std::string>());
    }
}

// Checks that a save that raised left the folder as it was.
void ExpectSaveFailed(const std::string& message, const std::string& file, const fs::path& folder)
{
    EXPECT_NE(message.find(file), std::string::npos) << message;
    if (fs::exists(folder)) {
        EXPECT_EQ(SavingLeftovers(folder), std::vector<std::string>());
    }
}

TEST_F(KDMFileTest, SaveIntoAMissingFolderFails)
{
    auto site = MakeSite();
    const std::string file = Temp.File("missing/site.ewc");
    std::string message = EngineError([&] { site.Save(file); });
    ExpectSaveFailed(message, file, Temp.Path());
    // A failed save must not create the missing folder either.
    EXPECT_FALSE(fs::exists(Temp.Path() / "missing"));
}

TEST_F(KDMFileTest, SaveOverAFolderFailsAndLeavesNoTemporaryFile)
{
    auto site = MakeSite();
    const std::string file = Temp.File("folder.ewc");
    // A folder stands at the file's name, so the save cannot end with a file there; the folder
    // must survive.
    fs::create_directory(file);
    std::string message = EngineError([&] { site.Save(file); });
    ExpectSaveFailed(message, file, Temp.Path());
    EXPECT_TRUE(fs::is_directory(file));
}

TEST_F(KDMFileTest, SaveIntoAReadOnlyFolderKeepsThePreviousFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const std::string file = Temp.File("kept.ewc");
    MakeSite().Save(file);
    const std::string before = ReadBytes(file);
    // Only the folder is made read-only; the file keeps its own permission bits.
    ASSERT_EQ(chmod(Temp.Path().c_str(), 0555), 0);

    auto other = TProjectModel::Empty();
    other.AddGrid(2, 2, 10);
    std::string message = EngineError([&] { other.Save(file); });
    // Write permission comes back right after the save, before any check runs.
    chmod(Temp.Path().c_str(), 0755);
    ExpectSaveFailed(message, file, Temp.Path());
    EXPECT_EQ(ReadBytes(file), before);
}

TEST_F(KDMFileTest, SaveOverAReadOnlyFileSaysSoAndKeepsIt)
{
    const std::string file = Temp.File("signed.ewc");
    MakeSite().Save(file);
    // No root skip here: the refusal is expected on the file's own bits even where the process
    // could write it.
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    const std::string before = ReadBytes(file);

    auto other = TProjectModel::Empty();
    other.AddGrid(2, 2, 10);
    std::string message = EngineError([&] { other.Save(file); });
    ExpectSaveFailed(message, file, Temp.Path());
    EXPECT_NE(message.find("只读"), std::string::npos) << message;
    // The English word must not appear in the message.
    EXPECT_EQ(message.find("readonly"), std::string::npos) << message;
    EXPECT_EQ(ReadBytes(file), before);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

TEST_F(KDMFileTest, SaveThatFailsHalfwayKeepsThePreviousFile)
{
    const std::string file = Temp.File("kept.ewc");
    auto small = TProjectModel::Empty();
    small.AddGrid(1, 1, 10);
    small.Save(file);
    const std::string before = ReadBytes(file);

    auto big = TProjectModel::Empty();
    // 60 x 60 = 3600 squares, far larger than the one-square file, so the write crosses the limit.
    big.AddGrid(60, 60, 10);
    // Files may not grow past twice the small one: the big project's pages are refused
    // partway through, as on a full disk, even for root.
    rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limited = old;
    // Counted in bytes: twice the size of the one-square file.
    limited.rlim_cur = before.size() * 2;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // Going past RLIMIT_FSIZE sends SIGXFSZ, whose default action ends the process; ignoring it
    // turns the excess into a failed write the engine must report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    std::string message = EngineError([&] { big.Save(file); });
    // The handler and the limit are restored before any check, so the load below is not limited.
    std::signal(SIGXFSZ, oldHandler);
    setrlimit(RLIMIT_FSIZE, &old);

    ExpectSaveFailed(message, file, Temp.Path());
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_EQ(TProjectModel::Load(file).Square->RecordCount(), 1);
}

// A formula that does not parse keeps the model from preparing; the save must fail and the
// previous file's bytes must be unchanged.
TEST_F(KDMFileTest, SaveOfAModelThatDoesNotPrepareKeepsThePreviousFile)
{
    const std::string file = Temp.File("kept.ewc");
    MakeSite().Save(file);
    const std::string before = ReadBytes(file);

    auto model = KDMEngine()->CreateModel(true, 0);
    TKDMFieldInfo broken;
    broken.Name = "Broken";
    broken.Kind = fkExpr;
    broken.Formula = "Sum(";
    model->CreateDatabase("EWC")->CreateTable({"T", "表", {broken}});
    std::string message = EngineError(
        [&] { KDMEngine()->CreateWriter()->SaveToFile(file, model.Get(), true, true); });
    ExpectSaveFailed(message, file, Temp.Path());
    EXPECT_EQ(ReadBytes(file), before);
}

TEST_F(KDMFileTest, ReadOnlyModelRefusesWritesAndSaves)
{
    const std::string file = Temp.File("site.ewc");
    MakeSite().Save(file);
    auto model = KDMEngine()->CreateModel(true, 0);
    // The third argument loads the model read-only.
    LoadInto(model.Get(), file, true);
    // A TProjectModel is built by hand around the loaded model, and Bind is called so that
    // site.Square can be used below.
    TProjectModel site;
    site.Model = model;
    site.Bind();
    const auto before = Snapshot(model.Get());

    auto square = site.Square->RecordAt(0);
    // Each write must throw with the read-only code; the five calls cover text, float, null,
    // delete and add.
    auto expectReadOnly = [](auto call) {
        try {
            call();
            ADD_FAILURE() << "a write to a read-only model went through";
        } catch (const EKDMException& e) {
            EXPECT_EQ(e.ErrorCode(), kdmeReadOnly) << e.what();
        }
    };
    expectReadOnly([&] { square->FieldByName("NaturalHA")->SetAsString("1"); });
    expectReadOnly([&] { square->FieldByName("ExcavationVolume")->SetAsFloat(1); });
    expectReadOnly([&] { square->FieldByName("NaturalHA")->SetNull(true); });
    expectReadOnly([&] { square->Delete(); });
    expectReadOnly([&] {
        auto record = site.Square->NewRecord();
        site.Square->AddRecord(record.Get());
    });
    EXPECT_EQ(Snapshot(model.Get()), before);

    const std::string copy = Temp.File("copy.ewc");
    // A copy is written from the read-only model, and loading it the ordinary way gives the same
    // snapshot.
    KDMEngine()->CreateWriter()->SaveToFile(copy, model.Get(), true, true);
    auto reloaded = TProjectModel::Load(copy);
    EXPECT_EQ(Snapshot(reloaded.Model.Get()), before);
    // The copy is an ordinary project again.
    reloaded.Field(reloaded.Square, "FG1_1", "NaturalHA")->SetAsString("9");
    // 10.5 - 9 = 1.5: the computed field follows the edit, so the copy loads writable.
    EXPECT_EQ(reloaded.Field(reloaded.Square, "FG1_1", "ConstructHA")->AsString(), "1.5");
}

// The model already holds a grid; the load must fail, name the file, and leave the model's data
// exactly as it was.
TEST_F(KDMFileTest, LoadIntoAModelThatHoldsDataIsRefusedAndKeepsIt)
{
    const std::string file = Temp.File("site.ewc");
    MakeSite().Save(file);
    auto site = TProjectModel::Empty();
    site.AddGrid(1, 2, 10);
    const auto before = Snapshot(site.Model.Get());
    std::string message = EngineError([&] { LoadInto(site.Model.Get(), file); });
    EXPECT_NE(message.find(file), std::string::npos) << message;
    EXPECT_EQ(Snapshot(site.Model.Get()), before);
}

// ---------------------------------------------------------------------------
// Files a load must refuse

struct TBadFileCase {
    // Also names the test, through the name generator at the end.
    const char* Name;
    // Spoils a good project file in place (or removes it).
    std::function<void(const std::string& file)> Spoil;
    const char* Reason = "";  // a part of the message that says why, when it is certain
};

// The SQL is captured by value, so the function outlives the argument.
std::function<void(const std::string&)> Sql(std::string sql)
{
    return [sql](const std::string& file) { EditProjectFile(file, sql); };
}

// The bytes are captured by value and written over the whole file.
std::function<void(const std::string&)> Replace(std::string bytes)
{
    return [bytes](const std::string& file) { WriteBytes(file, bytes); };
}

// Cuts the file to a fraction of its size, plus or minus some bytes.
std::function<void(const std::string&)> Truncate(double fraction, long offset)
{
    // For a file of 24576 bytes, Truncate(1, -8192) keeps 16384 and Truncate(0, 100) keeps 100.
    // The ASSERTs return only from this function; the test then checks HasFatalFailure.
    return [fraction, offset](const std::string& file) {
        auto size = static_cast<long>(fs::file_size(file));
        long keep = static_cast<long>(static_cast<double>(size) * fraction) + offset;
        ASSERT_GT(keep, 0);
        ASSERT_LT(keep, size);
        fs::resize_file(file, static_cast<std::uintmax_t>(keep));
    };
}

std::string RandomBytes(std::size_t count)
{
    // A fixed seed, so the spoiled file is the same on every run.
    std::mt19937 random(12345);
    std::string bytes(count, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// A field row of the Square table (table position 1) chosen by name.
std::string SquareField(const std::string& name)
{
    return " WHERE database = 0 AND table_position = 1 AND name = '" + name + "'";
}
// The same clause for a field row of the Project table, at table position 0.
std::string ProjectField(const std::string& name)
{
    return " WHERE database = 0 AND table_position = 0 AND name = '" + name + "'";
}

const std::vector<TBadFileCase>& BadFiles()
{
    // TruncatedByOnePage cuts this many bytes off the end.
    const long page = 8192;
    // The cases cover files that are not databases at all, cut files, other schemas, wrong format
    // or version, missing tables or columns, metadata out of range, names that break identifier
    // quoting, names that clash only by case ("NAME" with "Name", "square" with "Square"), IDs
    // with no successor, bad formulas, cells of the wrong storage class, and formula cycles.
    static const std::vector<TBadFileCase> cases = {
        {"Missing", [](const std::string& file) { fs::remove(file); }},
        {"Folder",
         [](const std::string& file) {
             fs::remove(file);
             fs::create_directory(file);
         }},
        {"Empty", Replace("")},
        {"Text", Replace("工程名称=测试工程\nRowCount=3\n")},
        {"RandomBytes", Replace(RandomBytes(64 * 1024))},
        {"TruncatedToHalf", Truncate(0.5, 0)},
        {"TruncatedToItsHeader", Truncate(0, 100)},
        {"TruncatedByOnePage", Truncate(1, -page)},
        {"OtherTables", Sql("DROP TABLE kdm_info; DROP TABLE kdm_databases; DROP TABLE kdm_tables;"
                            " DROP TABLE kdm_fields; DROP TABLE kdm_properties;"
                            " CREATE TABLE customers(id INTEGER, name TEXT)")},
        {"WrongFormatName", Sql("UPDATE kdm_info SET value = 'Other model' WHERE key = 'format'")},
        {"NewerVersion", Sql("UPDATE kdm_info SET value = '2' WHERE key = 'version'"), "2"},
        {"NoVersion", Sql("DELETE FROM kdm_info WHERE key = 'version'")},
        {"MissingDataTable", Sql("DROP TABLE \"EWC.ChildSquare\"")},
        {"MissingDataColumn", Sql("ALTER TABLE \"EWC.Square\" DROP COLUMN \"NaturalHC\"")},
        {"FieldTypeOutOfRange", Sql("UPDATE kdm_fields SET data_type = 4" + SquareField("Row")),
         "超出范围"},
        {"FieldTypeNegative", Sql("UPDATE kdm_fields SET data_type = -1" + SquareField("Row")),
         "超出范围"},
        {"FieldKindOutOfRange", Sql("UPDATE kdm_fields SET kind = 4" + SquareField("Col")),
         "超出范围"},
        {"FieldTypeNotANumber",
         Sql("UPDATE kdm_fields SET data_type = 'text'" + SquareField("Row"))},
        {"FieldNameInjection",
         Sql("CREATE TABLE y(a); UPDATE kdm_fields SET name = 'x\" ; DROP TABLE y; --'" +
             SquareField("NaturalHA")),
         "不合法"},
        {"TableNameInjection",
         Sql("CREATE TABLE y(a); UPDATE kdm_tables SET name = 'Square\" ; DROP TABLE y; --'"
             " WHERE database = 0 AND position = 1"),
         "不合法"},
        {"FieldNameNotAscii", Sql("UPDATE kdm_fields SET name = '名称'" + SquareField("Name")),
         "不合法"},
        {"EmptyFieldName", Sql("UPDATE kdm_fields SET name = ''" + SquareField("Name")), "不合法"},
        {"DuplicateFieldName", Sql("UPDATE kdm_fields SET name = 'NAME'" + SquareField("Row")),
         "重复"},
        {"DuplicateTableName",
         Sql("UPDATE kdm_tables SET name = 'square' WHERE database = 0 AND position = 2")},
        {"FieldsOutOfOrder", Sql("DELETE FROM kdm_fields" + SquareField("Col"))},
        {"FieldOfNoTable",
         Sql("INSERT INTO kdm_fields SELECT database, 9, 0, name, caption, data_type, kind,"
             " formula, default_value, nested_table, nested_key FROM kdm_fields" +
             SquareField("Row")),
         "超出范围"},
        {"PropertyOfNoField",
         Sql("UPDATE kdm_properties SET field_position = 99"
             " WHERE table_position = 1 AND field_position = 0"),
         "超出范围"},
        {"NoNextId", Sql("UPDATE kdm_tables SET next_id = NULL WHERE position = 1")},
        {"IdWithoutSuccessor",
         Sql("UPDATE \"EWC.Square\" SET ID = 9223372036854775807 WHERE _seq = 2")},
        {"NextIdWithoutSuccessor",
         Sql("UPDATE kdm_tables SET next_id = 9223372036854775807 WHERE position = 1")},
        {"FieldNamedLikeTheSequence",
         Sql("UPDATE kdm_fields SET name = '_SEQ'" + SquareField("Row"))},
        {"FormulaDoesNotParse",
         Sql("UPDATE kdm_fields SET formula = 'Sum('" + ProjectField("Area")), "Area"},
        {"FormulaNamesUnknownField",
         Sql("UPDATE kdm_fields SET formula = 'Project.NoSuchField * 2'" +
             SquareField("SideLength")),
         "NoSuchField"},
        {"ComputedFieldWithoutFormula",
         Sql("UPDATE kdm_fields SET formula = NULL" + SquareField("ConstructHB"))},
        {"DefaultOfTheWrongType",
         Sql("UPDATE kdm_fields SET default_value = 'abc'" + SquareField("ExtraFillingVolume"))},
        {"TextInAFloatColumn",
         Sql("UPDATE \"EWC.Square\" SET ExcavationVolume = 'abc' WHERE _seq = 1"),
         "ExcavationVolume"},
        {"BlobInAFloatColumn",
         Sql("UPDATE \"EWC.Square\" SET FillingVolume = x'0102' WHERE _seq = 0"), "FillingVolume"},
        {"TwoInABooleanColumn", Sql("UPDATE \"EWC.Square\" SET NeedCalc = 2 WHERE _seq = 2"),
         "NeedCalc"},
        {"TextInABooleanColumn", Sql("UPDATE \"EWC.Square\" SET NeedCalc = 'True' WHERE _seq = 2"),
         "NeedCalc"},
        {"RealInAnIntegerColumn", Sql("UPDATE \"EWC.Square\" SET Row = 1.5 WHERE _seq = 0"), "Row"},
        {"NumberInATextColumn", Sql("UPDATE \"EWC.Square\" SET NaturalHA = 9.25 WHERE _seq = 0"),
         "NaturalHA"},
        {"FormulaCycle",
         Sql("UPDATE kdm_fields SET kind = 1, formula = 'PersentOfEarth + 1'" +
             ProjectField("PersentOfMud") +
             "; UPDATE kdm_fields SET kind = 1, formula = 'PersentOfMud + 1'" +
             ProjectField("PersentOfEarth")),
         "循环"},
        {"FormulaNamingItself",
         Sql("UPDATE kdm_fields SET kind = 1, formula = 'PersentOfMud * 2'" +
             ProjectField("PersentOfMud")),
         "循环"},
        {"FormulaCycleThroughFirstRecord",
         Sql("UPDATE kdm_fields SET kind = 1, formula = 'Square.ExtraFillingVolume'" +
             ProjectField("ExtraFillingVolume") +
             "; UPDATE kdm_fields SET kind = 1, formula = 'Project.ExtraFillingVolume'" +
             SquareField("ExtraFillingVolume")),
         "循环"},
        {"FormulaCycleThroughLookup",
         Sql("UPDATE kdm_fields SET formula = 'Lookup(ChildSquare, PID, ID, SideLength)'" +
             SquareField("SideLength")),
         "循环"},
        {"FormulaCycleThroughSum",
         Sql("UPDATE kdm_fields SET formula = 'Project.Area'" + SquareField("SideLength"))},
    };
    return cases;
}

// Prints only the case name, since the Spoil function has nothing printable.
void PrintTo(const TBadFileCase& bad, std::ostream* os)
{
    *os << bad.Name;
}

// Each case gets its own temporary folder.
class KDMFileMalformedTest : public ::testing::TestWithParam<TBadFileCase> {
protected:
    TTempFolder Temp;
};

TEST_P(KDMFileMalformedTest, IsRefusedAndLeavesTheModelEmpty)
{
    const auto& bad = GetParam();
    const std::string good = Temp.File("good.ewc");
    const std::string file = Temp.File("bad.ewc");
    auto site = MakeSite();
    // The same site is saved twice: "good" stays whole for the reload at the end and "bad" is
    // spoiled.
    site.Save(good);
    site.Save(file);
    bad.Spoil(file);
    // A spoiler that failed an ASSERT, such as Truncate's bounds, leaves nothing meaningful to
    // load.
    if (HasFatalFailure())
        return;
    // The state after spoiling is captured, so the checks below compare the load against the
    // spoiled file, not the good one.
    const bool exists = fs::exists(file);
    const std::string bytes = exists && fs::is_regular_file(file) ? ReadBytes(file) : "";
    const auto names = FolderNames(Temp.Path());

    auto model = KDMEngine()->CreateModel(true, 0);
    // A fresh model each time, so nothing left from an earlier case can affect this one.
    std::string message = EngineError([&] { LoadInto(model.Get(), file); });
    EXPECT_NE(message.find(file), std::string::npos) << message;
    EXPECT_NE(message.find(bad.Reason), std::string::npos) << message;
    // A refused load must leave no database behind, not even a partial one.
    EXPECT_EQ(model->DatabaseCount(), 0);
    // Nothing in the file ran, and nothing was written to it or beside it.
    EXPECT_EQ(fs::exists(file), exists);
    if (exists && fs::is_regular_file(file)) {
        EXPECT_TRUE(ReadBytes(file) == bytes);
    }
    EXPECT_EQ(FolderNames(Temp.Path()), names);

    // The same model takes a good file afterwards.
    ASSERT_NO_THROW(LoadInto(model.Get(), good));
    TProjectModel loaded;
    loaded.Model = model;
    loaded.Bind();
    ExpectSiteFigures(loaded);
}

// The test names come from each case's Name, so those names must be unique and valid test names.
INSTANTIATE_TEST_SUITE_P(KDMFile, KDMFileMalformedTest, ::testing::ValuesIn(BadFiles()),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
