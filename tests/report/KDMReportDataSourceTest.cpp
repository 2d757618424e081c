// The data bridge over real project models: the sources the report engine is handed, the
// report's view of every field, the values read through records, and the snapshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "KDMReportDataSource.h"
#include "LocalFiles.h"
#include "SmallSite.h"

namespace {

// Keeps what the bridge adds, with the arguments it was added with.
class TRecordingStore final : public TLVXObject<ILVXDataStore> {
public:
    // One AddDataSource call's arguments; the source is kept in a TLVXPtr held by the store.
    struct TAdded {
        TLVXPtr<ILVXDataSource> Source;
        std::string Alias, MasterSource, MasterField, DetailField;
    };
    std::vector<TAdded> Added;

    // Appends every call in order, so Added[i] is the i-th source the bridge handed over.
    void AddDataSource(ILVXDataSource* source, const std::string& alias,
                       const std::string& masterSource, const std::string& masterField,
                       const std::string& detailField) override
    {
        Added.push_back({source, alias, masterSource, masterField, detailField});
    }
    int DataSourceCount() const override { return static_cast<int>(Added.size()); }
    // at() throws std::out_of_range for an index past the end.
    TLVXPtr<ILVXDataSource> DataSourceAt(int index) override { return Added.at(index).Source; }
    // Searches by each source's own Name(), not by the alias; the first match wins and nullptr
    // means none.
    TLVXPtr<ILVXDataSource> DataSourceByName(const std::string& name) override
    {
        for (const auto& added : Added) {
            if (added.Source->Name() == name)
                return added.Source;
        }
        return nullptr;
    }
};

// Builds a fresh store on every call, so two fills never share sources.
TLVXPtr<TRecordingStore> Fill(IKDMModel* model)
{
    TLVXPtr<TRecordingStore> store = new TRecordingStore;
    FillReportDataStore(store.Get(), model);
    return store;
}

// The record of a source whose field "Name" reads the given text.
TLVXPtr<ILVXRecord> RecordNamed(ILVXDataSource& source, const std::string& name)
{
    auto field = source.FieldByName("Name");
    if (!field)
        return nullptr;
    for (int i = 0; i < source.RecordCount(); ++i) {
        auto record = source.RecordAt(i);
        if (record->AsString(field.Get()) == name)
            return record;
    }
    return nullptr;
}

// A 2 x 3 site with elevations and results, FG1_2 subdivided in two.
class KDMReportDataSourceTest : public ::testing::Test {
protected:
    // CalculateAll runs before Fill so the computed results are already in the model when the
    // sources are built.
    void SetUp() override
    {
        Site = MakeSmallSite();
        Site.Grid->CalculateAll();
        Store = Fill(Site.Model.Get());
    }
    // Throws instead of dereferencing null, so a missing source fails the test with its name.
    ILVXDataSource& Source(const char* name)
    {
        auto source = Store->DataSourceByName(name);
        if (!source)
            throw std::runtime_error(std::string("no source ") + name);
        return *source;
    }
    // The same for a field: a missing one fails the test naming it rather than crashing.
    TLVXPtr<ILVXFieldSchema> Field(const char* source, const char* name)
    {
        auto field = Source(source).FieldByName(name);
        if (!field)
            throw std::runtime_error(std::string("no field ") + name);
        return field;
    }

    TTestGrid Site;
    TLVXPtr<TRecordingStore> Store;
};

TEST_F(KDMReportDataSourceTest, EveryTableIsASourceInTheDatabaseOrder)
{
    // ASSERT first, since the loop indexes Added[0] to Added[2].
    ASSERT_EQ(Store->DataSourceCount(), 3);
    struct {
        const char* Name;
        const char* Caption;
        int Records;
    } expected[] = {{"Project", "工程", 1}, {"Square", "方格", 6}, {"ChildSquare", "子方格", 4}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].Name);
        const auto& added = Store->Added[i];
        EXPECT_EQ(added.Source->Name(), expected[i].Name);
        EXPECT_EQ(added.Source->Caption(), expected[i].Caption);
        EXPECT_EQ(added.Source->Description(), "");
        EXPECT_EQ(added.Source->RecordCount(), expected[i].Records);
        // Added under their own names, with no master.
        EXPECT_EQ(added.Alias + added.MasterSource + added.MasterField + added.DetailField, "");
    }
    // Index 6 is one past the last square and -1 is before the first; both read nullptr rather
    // than throwing.
    EXPECT_EQ(Source("Square").RecordAt(6), nullptr);
    EXPECT_EQ(Source("Square").RecordAt(-1), nullptr);
}

TEST_F(KDMReportDataSourceTest, FieldsCarryTypeKindAndPosition)
{
    struct {
        const char* Source;
        const char* Field;
        int Type;
        int Kind;
        const char* RefTable;
    } cases[] = {
        {"Project", "Name", ldtString, lfkOther, ""},
        {"Project", "RowCount", ldtInteger, lfkOther, ""},
        {"Project", "AutoH0", ldtBoolean, lfkOther, ""},
        {"Project", "ExcavationVolume", ldtFloat, lfkOther, ""},
        {"Square", "ID", ldtInteger, lfkPrimaryKey, ""},
        {"Square", "NaturalHA", ldtString, lfkOther, ""},
        {"Square", "ConstructHA", ldtString, lfkOther, ""},
        {"Square", "SideLength", ldtFloat, lfkOther, ""},
        {"Square", "CalcMode", ldtInteger, lfkOther, ""},
        {"Square", "NeedCalc", ldtBoolean, lfkOther, ""},
        {"ChildSquare", "ID", ldtInteger, lfkPrimaryKey, ""},
        {"ChildSquare", "PID", ldtInteger, lfkForeignKey, "Square"},
        {"ChildSquare", "ExcavationVolume", ldtFloat, lfkOther, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Source) + "." + c.Field);
        auto field = Field(c.Source, c.Field);
        EXPECT_EQ(field->Name(), c.Field);
        EXPECT_EQ(field->DataType(), c.Type);
        EXPECT_EQ(field->Kind(), c.Kind);
        EXPECT_EQ(field->RefTableName(), c.RefTable);
        // Size and Precision read 0 for every field checked.
        EXPECT_EQ(field->Size(), 0);
        EXPECT_EQ(field->Precision(), 0);
        auto table = Site.Model->TableOf(c.Source, ProjectDatabaseName);
        // Position is the field's index in the model table, and FieldAt(Position) hands back the
        // same field object.
        EXPECT_EQ(field->Position(), table->FieldIndex(c.Field));
        EXPECT_EQ(Source(c.Source).FieldAt(field->Position()), field);
    }
    EXPECT_EQ(Source("Square").PrimaryKeyField(), Field("Square", "ID"));
    // Project has no primary-key field, so the source reports none.
    EXPECT_EQ(Source("Project").PrimaryKeyField(), nullptr);
    // PID refers to the squares, not to its own table.
    EXPECT_EQ(Source("ChildSquare").SelfReferenceField(), nullptr);
    // The properties come along: the enumeration's items, the ID's AutoInc.
    const auto properties = Field("Square", "ID")->ExtProperties();
    // ExtProperties is a list of name and value pairs; only the presence of AutoInc=True is
    // checked.
    EXPECT_NE(std::find(properties.begin(), properties.end(),
                        std::pair<std::string, std::string>("AutoInc", "True")),
              properties.end());
}

TEST_F(KDMReportDataSourceTest, ExtraSchemasFollowThePlainOnesInFieldOrder)
{
    ILVXDataSource& squares = Source("Square");
    // The model table's field count, which is also the FieldAt index where the extra schemas
    // begin.
    const int plain = Site.Grid->SquareTable()->FieldCount();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"ConstructHA_Expr", "角点A施工高度计算公式"},
        {"ConstructHB_Expr", "角点B施工高度计算公式"},
        {"ConstructHC_Expr", "角点C施工高度计算公式"},
        {"ConstructHD_Expr", "角点D施工高度计算公式"},
        {"SideLength_Expr", "边长计算公式"},
        {"CalcMode_EnumString", "计算方法_枚举值"},
        {"SoilComposition_EnumString", "土质_枚举值"},
        {"BoundaryCover_EnumString", "边界覆盖_枚举值"},
        {"InsideArea_Expr", "边界内面积计算公式"},
    };
    // Nine extra schemas follow the plain fields, in the order their plain fields come.
    ASSERT_EQ(squares.FieldCount(), plain + static_cast<int>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        auto field = squares.FieldAt(plain + static_cast<int>(i));
        EXPECT_EQ(field->Name(), expected[i].first);
        EXPECT_EQ(field->Caption(), expected[i].second);
        EXPECT_EQ(field->DataType(), ldtString) << expected[i].first;
        EXPECT_EQ(field->Kind(), lfkOther) << expected[i].first;
    }
    // An extra schema reports its plain field's Position, so for these Position is not the FieldAt
    // index.
    EXPECT_EQ(squares.FieldByName("SideLength_Expr")->Position(),
              squares.FieldByName("SideLength")->Position());
}

TEST_F(KDMReportDataSourceTest, RecordsReadTheFieldValues)
{
    ILVXDataSource& squares = Source("Square");
    auto record = RecordNamed(squares, "FG1_1");
    ASSERT_TRUE(record);
    auto data = Site.Grid->SquareTable()->FindRecord("Name", "FG1_1");
    // value reads through the report's record; data is the model's own record, used as the
    // reference.
    auto value = [&](const char* name) { return record->AsVariant(Field("Square", name).Get()); };

    // The field's type picks the variant alternative: text stays std::string, integers come as
    // std::int64_t, booleans as bool, floats as double.
    EXPECT_EQ(value("NaturalHA"), TLVXVariant(std::string("11.1")));
    EXPECT_EQ(value("Row"), TLVXVariant(std::int64_t{1}));
    EXPECT_EQ(value("NeedCalc"), TLVXVariant(true));
    EXPECT_EQ(value("ExcavationVolume"),
              TLVXVariant(data->FieldByName("ExcavationVolume")->AsFloat()));
    // Guards against a vacuous pass, since 0.0 against 0.0 would match even with no computed
    // results.
    EXPECT_NE(data->FieldByName("ExcavationVolume")->AsFloat(), 0.0) << "the site has cut";
    EXPECT_EQ(value("ConstructHA"), TLVXVariant(data->FieldByName("ConstructHA")->AsString()));
    EXPECT_EQ(value("DesignHA"), TLVXVariant()) << "an empty field is Null";
    EXPECT_EQ(record->AsFloat(Field("Square", "SideLength").Get()), 20.0);
    EXPECT_EQ(record->AsInteger(Field("Square", "Col").Get()), 1);
    EXPECT_TRUE(record->AsBoolean(Field("Square", "NeedCalc").Get()));

    // The enumeration's extra schema reads just as the plain one.
    data->FieldByName("SoilComposition")->SetAsInteger(2);
    auto plain = Field("Square", "SoilComposition");
    auto enumeration = Field("Square", "SoilComposition_EnumString");
    EXPECT_EQ(record->AsVariant(enumeration.Get()), TLVXVariant(std::int64_t{2}));
    // The enumeration schema reads its plain field's value, as a variant, a string and an integer
    // alike.
    EXPECT_EQ(record->AsString(enumeration.Get()), record->AsString(plain.Get()));
    EXPECT_EQ(record->AsInteger(enumeration.Get()), 2);

    // The expression's extra schema is the formula, never a number.
    auto formula = Field("Square", "ConstructHA_Expr");
    // The corner's own design, else its square's, else the project's design surface.
    const std::string text = record->AsString(formula.Get());
    // rfind with position 0 returning 0 is a starts-with check.
    EXPECT_EQ(text.rfind("DecimalSub(Coalesce(DesignHA, H0, ", 0), 0u) << text;
    EXPECT_TRUE(text.ends_with("), NaturalHA)")) << text;
    EXPECT_EQ(record->AsVariant(formula.Get()), TLVXVariant(text));
    // Integer, float and boolean reads of a formula throw ELVXEngine instead of converting it.
    EXPECT_THROW(record->AsInteger(formula.Get()), ELVXEngine);
    EXPECT_THROW(record->AsFloat(formula.Get()), ELVXEngine);
    EXPECT_THROW(record->AsBoolean(formula.Get()), ELVXEngine);

    // A text that is not a number is the report's error, naming the field.
    data->FieldByName("NaturalHA")->SetAsString("abc");
    try {
        record->AsFloat(Field("Square", "NaturalHA").Get());
        ADD_FAILURE() << "read as a number";
    } catch (const ELVXEngine& error) {
        EXPECT_NE(std::string(error.what()).find("NaturalHA"), std::string::npos) << error.what();
    }
}

TEST_F(KDMReportDataSourceTest, ChildSquaresBelongToTheirSquare)
{
    ILVXDataSource& children = Source("ChildSquare");
    auto parent = RecordNamed(Source("Square"), "FG1_2");
    ASSERT_TRUE(parent);
    // FG1_2's ID, which every child's PID must equal.
    const auto parentId = parent->AsInteger(Field("Square", "ID").Get());
    // Loops over every child record, so in this site all four belong to FG1_2.
    for (int i = 0; i < children.RecordCount(); ++i) {
        auto child = children.RecordAt(i);
        EXPECT_EQ(child->AsInteger(Field("ChildSquare", "PID").Get()), parentId);
        // Each child's name starts with its parent's name and a colon.
        EXPECT_EQ(child->AsString(Field("ChildSquare", "Name").Get()).rfind("FG1_2:", 0), 0u);
    }
}

TEST_F(KDMReportDataSourceTest, FieldsAreFoundByNameThenCaption)
{
    ILVXDataSource& project = Source("Project");
    struct {
        const char* Text;
        const char* Found;  // nullptr: none
    } cases[] = {
        {"ExcavationVolume", "ExcavationVolume"},
        {"excavationVOLUME", "ExcavationVolume"},
        {"挖方量", "ExcavationVolume"},
        {"工程名称", "Name"},
        {"h0", "H0"},
        {"挖方", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        auto field = project.FieldByName(c.Text);
        if (c.Found) {
            ASSERT_TRUE(field);
            EXPECT_EQ(field->Name(), c.Found);
        } else {
            EXPECT_EQ(field, nullptr);
        }
    }
}

// A table written for the case: a name wins over an earlier field's caption.
TEST(KDMReportDataSourceSchemaTest, NameWinsOverCaption)
{
    auto model = KDMEngine()->CreateModel(false, 0);
    TKDMTableInfo info{"T", "表", {}};
    // Total comes first with the caption "Amount", yet looking up "amount" returns the field named
    // Amount, so names are searched before captions.
    info.Fields.push_back({"Total", "Amount", 0, dtFloat, fkData, "", "", "", "", {}});
    info.Fields.push_back({"Amount", "数量", 1, dtFloat, fkData, "", "", "", "", {}});
    model->CreateDatabase("D")->CreateTable(info);
    auto store = Fill(model.Get());
    EXPECT_EQ(store->DataSourceAt(0)->FieldByName("amount")->Name(), "Amount");
}

// At most 255 schemas, the extra ones included; one more is refused with a message.
TEST(KDMReportDataSourceSchemaTest, TooManyFieldsAreRefused)
{
    // 250 integer fields plus one extra schema per enumeration field: 5 enumerations give 255
    // schemas, 6 give 256.
    for (const int enums : {5, 6}) {
        SCOPED_TRACE(enums);
        auto model = KDMEngine()->CreateModel(false, 0);
        TKDMTableInfo info{"Wide", "宽表", {}};
        for (int i = 0; i < 250; ++i) {
            TKDMFieldInfo field;
            field.Name = "F" + std::to_string(i);
            field.Caption = field.Name;
            field.Position = i;
            field.DataType = dtInteger;
            if (i < enums) {
                field.Kind = fkEnum;
                field.Properties.emplace_back("Items", "a;b");
            }
            info.Fields.push_back(field);
        }
        model->CreateDatabase("D")->CreateTable(info);
        // The branch follows LVXMaxFieldCount; with 5 enumerations the source must hold exactly
        // 255 schemas.
        if (250 + enums <= LVXMaxFieldCount) {
            EXPECT_EQ(Fill(model.Get())->DataSourceAt(0)->FieldCount(), 255);
        } else {
            try {
                Fill(model.Get());
                ADD_FAILURE() << "256 schemas accepted";
            } catch (const ELVXEngine& error) {
                // The message names the table and the 255 limit.
                EXPECT_NE(std::string(error.what()).find("Wide"), std::string::npos);
                EXPECT_NE(std::string(error.what()).find("255"), std::string::npos);
            }
        }
    }
}

TEST(KDMReportDataSourceSchemaTest, NestedTableReadsNull)
{
    auto model = KDMEngine()->CreateModel(false, 0);
    auto database = model->CreateDatabase("D");
    TKDMTableInfo items{"Item", "明细", {}};
    items.Fields.push_back({"OwnerID", "所属", 0, dtInteger, fkData, "", "", "", "", {}});
    TKDMTableInfo owners{"Owner", "主表", {}};
    owners.Fields.push_back(
        {"ID", "编号", 0, dtInteger, fkData, "", "", "", "", {{"AutoInc", "true"}}});
    owners.Fields.push_back(
        {"Items", "明细", 1, dtInteger, fkNestedTable, "", "", "Item", "OwnerID", {}});
    database->CreateTable(items);
    auto table = database->CreateTable(owners);
    table->AddRecord(table->NewRecord().Get());
    // Prepare runs after the tables and the owner record exist and before Fill reads them.
    model->Prepare();

    auto store = Fill(model.Get());
    auto owner = store->DataSourceByName("Owner");
    ASSERT_TRUE(owner);
    auto nested = owner->FieldByName("Items");
    // The nested field appears as ldtLargeInt and reads Null for the owner record.
    EXPECT_EQ(nested->DataType(), ldtLargeInt);
    EXPECT_EQ(owner->RecordAt(0)->AsVariant(nested.Get()), TLVXVariant());
    EXPECT_EQ(owner->PrimaryKeyField(), owner->FieldByName("ID")) << "AutoInc in any case";
}

TEST(KDMReportDataSourceSnapshotTest, WithoutSubdivisionChildSquaresAreAnEmptySource)
{
    // No subdivision and no CalculateAll: the site has squares but no children.
    TTestGrid site = TTestGrid::Make(2, 3);
    auto store = Fill(site.Model.Get());
    auto children = store->DataSourceByName("ChildSquare");
    ASSERT_TRUE(children);
    EXPECT_EQ(children->RecordCount(), 0);
    // The child source has no records but still lists its fields.
    EXPECT_GT(children->FieldCount(), 0);
}

// The report reads the working copy into a model of its own: edits of the open project
// after that do not reach it, edits before it do.
TEST(KDMReportDataSourceSnapshotTest, WorkingCopyIsASnapshot)
{
    TTempFolder folder;
    const std::string copy = folder.File("site.~kdb");
    TTestGrid site = TTestGrid::Make(2, 3);
    // These edits are saved before loading, so the snapshot sees the new name and the 3 x 3 = 9
    // children of FG2_3.
    site.Grid->SetName("改名之后");
    site.Square(2, 3).Subdivide(3);
    site.Save(copy);

    // LoadReportModel reads the saved file into a separate model; the store is filled from it, not
    // from site.Model.
    auto snapshot = LoadReportModel(copy);
    auto store = Fill(snapshot.Get());
    auto project = store->DataSourceByName("Project");
    auto children = store->DataSourceByName("ChildSquare");
    auto name = project->FieldByName("Name");

    // Later edits saved to the same file do not change the model already loaded.
    site.Grid->SetName("再次改名");
    site.Square(2, 3).RemoveChildren();
    site.Save(copy);

    EXPECT_EQ(project->RecordAt(0)->AsString(name.Get()), "改名之后");
    EXPECT_EQ(children->RecordCount(), 9);
    // Index 8 is the last of the nine children, row 3 column 3.
    EXPECT_EQ(children->RecordAt(8)->AsString(children->FieldByName("Name").Get()), "FG2_3:3_3");
}

// The computed totals of the snapshot are the open project's, while that project stays
// open beside it, and after whoever read the snapshot has let go of its model.
TEST(KDMReportDataSourceSnapshotTest, SnapshotCarriesTheComputedTotals)
{
    TTempFolder folder;
    const std::string copy = folder.File("site.~kdb");
    TTestGrid site = MakeSmallSite();
    site.Grid->CalculateAll();
    site.Save(copy);

    // The TLVXPtr from LoadReportModel is a temporary released at the end of this statement;
    // afterwards only the store's sources are used.
    auto store = Fill(LoadReportModel(copy).Get());
    auto project = store->DataSourceByName("Project");
    // The open project's own record, from its database "EWC", is the reference for each total.
    auto open = site.Model->TableOf("Project", "EWC")->RecordAt(0);
    for (const char* name : {"Area", "ExcavationVolume", "FillingVolume"}) {
        SCOPED_TRACE(name);
        const double expected = open->FieldByName(name)->AsFloat();
        // A nonzero guard, so matching zeros cannot pass without computed totals.
        EXPECT_NE(expected, 0.0);
        EXPECT_EQ(project->RecordAt(0)->AsFloat(project->FieldByName(name).Get()), expected);
        EXPECT_EQ(
            std::get<double>(project->RecordAt(0)->AsVariant(project->FieldByName(name).Get())),
            expected);
    }
}

TEST(KDMReportDataSourceSnapshotTest, UnreadableWorkingCopyIsTheDataEnginesError)
{
    TTempFolder folder;
    // A file that does not exist makes LoadReportModel throw EKDMEngine.
    EXPECT_THROW(LoadReportModel(folder.File("none.~kdb")), EKDMEngine);
}

}  // namespace
