// Project files spoilt through SQL, opened as the program opens them: each is refused
// with a message that names the file and what in it is at fault, nothing in the file
// runs, and the program is never left hanging or half loaded.
#include <gtest/gtest.h>

#include <filesystem>

#include "LocalFiles.h"
#include "ProjectFileEdits.h"
#include "ProjectFileLoader.h"
#include "ProjectModelSupport.h"

namespace {

namespace fs = std::filesystem;

// A view that never ends and a text SQLite cannot hold: whoever queries them hangs or
// runs out of memory.
const std::string Endless =
    "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT x FROM r";
// The text is built inside SQLite so the SQL stays short: zeroblob(1100000) gives 1,100,000 zero
// bytes, hex doubles that to 2,200,000 characters of "0", and substr keeps the first 2,100,000.
const std::string TwoMegabytes = "substr(hex(zeroblob(1100000)), 1, 2100000)";

// Each row's Name becomes the test's name, its Sql runs on a freshly written valid file, and every
// string in Named must appear in the refusal. Messages count records from one while _seq counts
// from zero, so "_seq = 3" is named as the 4th record.
const TSpoiledFileCase SpoiltFiles[] = {
    // Code in the file.
    {"View", "CREATE VIEW extra AS " + Endless, {"视图 “extra”"}},
    {"EndlessViewInPlaceOfTheInfo",
     "DROP TABLE kdm_info; CREATE VIEW kdm_info(key, value) AS"
     " WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT 'format', x FROM r",
     {"视图 “kdm_info”"}},
    {"EndlessViewInPlaceOfADataTable",
     "DROP TABLE \"EWC.ChildSquare\"; CREATE VIEW \"EWC.ChildSquare\" AS " + Endless,
     {"视图 “EWC.ChildSquare”"}},
    {"Trigger",
     "CREATE TRIGGER wipe AFTER UPDATE ON kdm_info BEGIN DELETE FROM \"EWC.Square\"; END",
     {"触发器 “wipe”"}},
    {"ComputedColumn",
     "ALTER TABLE \"EWC.Square\" ADD COLUMN Extra AS (Name || 'x') VIRTUAL",
     {"“Extra” 是计算列"}},
    {"IndexOfItsOwn", "CREATE INDEX byname ON \"EWC.Square\"(Name)", {"索引 “byname”"}},
    {"TableOfItsOwn", "CREATE TABLE notes(text)", {"不属于工程的表 “notes”"}},
    {"RowOrderNotTheRowNumber",
     "CREATE TABLE p AS SELECT * FROM \"EWC.Project\"; DROP TABLE \"EWC.Project\";"
     " ALTER TABLE p RENAME TO \"EWC.Project\"",
     {"“EWC.Project” 的列 “_seq” 不是记录序号"}},
    {"SchemaTableWithAnotherColumn",
     "ALTER TABLE kdm_tables ADD COLUMN note",
     {"“kdm_tables” 的列 “note” 多余"}},
    {"DataTableWithoutAColumn",
     "ALTER TABLE \"EWC.Square\" DROP COLUMN \"NaturalHC\"",
     {"缺少列 “NaturalHC”"}},

    // Values of the wrong type.
    {"TextForAFieldType",
     "UPDATE kdm_fields SET data_type = 'text'" + SquareFieldRow("Row"),
     {"字段 Row 的类型 不是整数"}},
    {"RealForAPosition",
     "UPDATE kdm_tables SET position = 0.5 WHERE position = 2",
     {"kdm_tables.position 不是整数"}},
    {"TextInAnIntegerColumn",
     "UPDATE \"EWC.Square\" SET Row = 'abc' WHERE _seq = 3",
     {"表 Square 第 4 个记录的字段 Row 的值类型不对"}},
    {"BlobInATextColumn",
     "UPDATE \"EWC.ChildSquare\" SET Name = x'00ff' WHERE _seq = 1",
     {"表 ChildSquare 第 2 个记录的字段 Name 的值类型不对"}},

    // Integers beyond their range, checked before they are narrowed.
    {"FieldTypeOf2To32",
     "UPDATE kdm_fields SET data_type = 4294967296" + SquareFieldRow("Row"),
     {"字段类型 4294967296 超出范围"}},
    {"FieldKindOf2To32Plus1",
     "UPDATE kdm_fields SET kind = 4294967297" + SquareFieldRow("Col"),
     {"字段种类 4294967297 超出范围"}},
    {"TableOf2To32",
     "INSERT INTO kdm_fields SELECT database, 4294967297, 0, 'Extra', caption, data_type, kind,"
     " formula, default_value, nested_table, nested_key FROM kdm_fields" +
         SquareFieldRow("Col"),
     {"字段所属的表 4294967297 超出范围"}},
    {"NegativeDatabase",
     "UPDATE kdm_tables SET database = -1 WHERE position = 2",
     {"表所属的数据库 -1 超出范围"}},
    {"DatabasePositionOf2To32",
     "UPDATE kdm_databases SET position = 4294967296",
     {"数据库的序号不连续"}},
    {"NegativeNextId",
     "UPDATE kdm_tables SET next_id = -5 WHERE position = 1",
     {"表 Square 的下一个编号 -5 超出范围"}},
    {"LargestNextId",
     "UPDATE kdm_tables SET next_id = 9223372036854775807 WHERE position = 2",
     {"表 ChildSquare 的下一个编号 9223372036854775807 超出范围"}},
    {"LargestId",
     "UPDATE \"EWC.Square\" SET ID = 9223372036854775807 WHERE _seq = 5",
     {"表 Square 第 6 个记录的字段 ID 超出范围"}},

    // Numbers as texts SQLite keeps as they are.
    {"InfinityText",
     "UPDATE \"EWC.Square\" SET ExcavationVolume = 'Inf' WHERE _seq = 0",
     {"表 Square 第 1 个记录的字段 ExcavationVolume 的值类型不对"}},
    {"MinusInfinityText",
     "UPDATE \"EWC.ChildSquare\" SET FillingVolume = '-Infinity' WHERE _seq = 3",
     {"表 ChildSquare 第 4 个记录的字段 FillingVolume 的值类型不对"}},
    {"LowerCaseNaNText",
     "UPDATE \"EWC.Project\" SET PersentOfMud = 'nan'",
     {"表 Project 第 1 个记录的字段 PersentOfMud 的值类型不对"}},

    // Texts too long or not UTF-8.
    {"TwoMegabyteName",
     "UPDATE \"EWC.Square\" SET Name = " + TwoMegabytes + " WHERE _seq = 2",
     {"表 Square 第 3 个记录读不出"}},
    {"TwoMegabyteFormula",
     "UPDATE kdm_fields SET formula = " + TwoMegabytes + ProjectFieldRow("Area"),
     {"kdm_fields"}},
    {"Latin1Name",
     "UPDATE \"EWC.Square\" SET Name = CAST(x'46c73131' AS TEXT) WHERE _seq = 0",
     {"表 Square 第 1 个记录的字段 Name 不是有效的 UTF-8 文本"}},
    {"CutShortCaption",
     "UPDATE kdm_tables SET caption = CAST(x'e696b9e6a0' AS TEXT) WHERE position = 1",
     {"表 Square 的标题 不是有效的 UTF-8 文本"}},
    {"OverlongFieldName",
     "UPDATE kdm_fields SET name = CAST(x'c1b3' AS TEXT)" + SquareFieldRow("H0"),
     {"字段名 不是有效的 UTF-8 文本"}},

    // A schema that is not the project's.
    {"FieldOfAnotherType",
     "UPDATE kdm_fields SET data_type = 2" + SquareFieldRow("Row"),
     {"字段 Square.Row 应为数据字段（整数），文件中为数据字段（实数）"}},
    {"DataFieldMadeComputed",
     "UPDATE kdm_fields SET kind = 1, formula = '1'" + ProjectFieldRow("PersentOfMud"),
     {"字段 Project.PersentOfMud 应为数据字段（实数），文件中为计算字段（实数）"}},
    {"TableOfAnotherName",
     "UPDATE kdm_tables SET name = 'Squares' WHERE position = 1;"
     " ALTER TABLE \"EWC.Square\" RENAME TO \"EWC.Squares\"",
     {"没有表 Squares"}},
    {"AnotherDatabase",
     "UPDATE kdm_databases SET name = 'Other';"
     " ALTER TABLE \"EWC.Project\" RENAME TO \"Other.Project\";"
     " ALTER TABLE \"EWC.Square\" RENAME TO \"Other.Square\";"
     " ALTER TABLE \"EWC.ChildSquare\" RENAME TO \"Other.ChildSquare\";"
     " ALTER TABLE \"EWC.SurveyPoint\" RENAME TO \"Other.SurveyPoint\";"
     " ALTER TABLE \"EWC.BoundaryVertex\" RENAME TO \"Other.BoundaryVertex\"",
     {"应只有数据库 EWC"}},
    {"VersionNotANumber",
     "UPDATE kdm_model_properties SET value = 'abc' WHERE name = 'SchemaVersion'",
     {"格式版本号 “abc” 不是正整数"}},
    {"VersionZero",
     "UPDATE kdm_model_properties SET value = '0' WHERE name = 'SchemaVersion'",
     {"格式版本号 “0” 不是正整数"}},
    {"NewerFormat",
     "UPDATE kdm_info SET value = '2' WHERE key = 'version'",
     {"文件格式版本 2 由更新版本的程序创建"}},
};

// Google Test builds a new fixture for every case, so each case gets its own Temp folder, and the
// count of entries at the end sees only that case's file.
class MalformedProjectFileTest : public ::testing::TestWithParam<TSpoiledFileCase> {
protected:
    TTempFolder Temp;
};

// Any exception other than EKDMEngine escapes the catch below and fails the case through Google
// Test itself.
TEST_P(MalformedProjectFileTest, IsRefusedNamingTheFileAndTheFault)
{
    const auto& spoilt = GetParam();
    // The same file name serves every case; the folder is new each time.
    const std::string file = Temp.File("spoilt.ewcdb");
    // The file is written from ValidProjectModel, the 2 x 3 grid with one square split 2 x 2 that
    // the row SQL relies on, for example _seq values up to 5 and a ChildSquare row 3.
    WriteValidProjectFile(file);
    // Loading the file read-only before the edit shows that the refusal below comes from the edit
    // alone.
    ASSERT_NO_THROW(LoadProjectFile(file, true)) << "the file was not valid to begin with";
    // EditProjectFile fails through ASSERT, which only leaves the helper, so the next line stops
    // the test itself when SQLite rejects the row's SQL.
    EditProjectFile(file, spoilt.Sql);
    if (HasFatalFailure())
        return;
    // The bytes are taken after the edit and before the load, so any write by the failing load
    // shows up as a difference.
    const auto before = ReadFileBytes(file);
    try {
        // The file is opened writable, so a load that could write to the file is the one being
        // checked.
        LoadProjectFile(file, false);
        ADD_FAILURE() << "the spoilt file was opened";
    } catch (const EKDMEngine& e) {
        // The message is copied into a string so each fragment can be found with find and printed
        // when it is missing.
        const std::string message = e.what();
        // A refusal of a file must carry the kdmeFile error code, not some other engine error.
        EXPECT_EQ(e.ErrorCode(), kdmeFile) << message;
        // The full path returned by Temp.File must appear in the message, not just the file's
        // name.
        EXPECT_NE(message.find(file), std::string::npos) << message;
        // Fragments are matched as substrings, so a row may name only the part of the message it
        // cares about, as "kdm_fields" does for the long formula.
        for (const auto& part : spoilt.Named)
            EXPECT_NE(message.find(part), std::string::npos) << part << " not in: " << message;
    }
    // Reading wrote nothing, in the file or beside it.
    EXPECT_EQ(ReadFileBytes(file), before);
    // The folder must hold exactly one entry, spoilt.ewcdb, so a journal or any other file left
    // beside it fails the case. These checks also run after a load that wrongly succeeded, since
    // ADD_FAILURE does not end the test.
    EXPECT_EQ(std::distance(fs::directory_iterator(Temp.Path()), fs::directory_iterator()), 1);
}

// Test names come from each row's Name, so Names must stay unique and made only of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(ProjectFile, MalformedProjectFileTest, ::testing::ValuesIn(SpoiltFiles),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
