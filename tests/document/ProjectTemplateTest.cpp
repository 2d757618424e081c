// What a document makes of the files it starts from: a template is checked as strictly as
// a project file and must be empty, a new project must read back, what opening a file
// repaired is told about the file the user chose, and a file of an older version is a
// project of the latest at once.
#include <gtest/gtest.h>

#include "CommandHistory.h"
#include "DocumentTestSupport.h"
#include "EditCommands.h"
#include "ProjectFileEdits.h"
#include "ProjectFileLoader.h"

namespace {

namespace fs = std::filesystem;

const std::string AreaFormulaChanged =
    "UPDATE kdm_fields SET formula = '0' WHERE database = 0 AND table_position = 0 AND"
    " name = 'Area'";

class ProjectTemplateTest : public ::testing::Test, protected TDocumentFixture {
protected:
    // The program's template copied where a test may change it.
    TDocumentPlaces OwnTemplate()
    {
        TDocumentPlaces places = Places();
        places.TemplateFile = Files.File("Original");
        fs::copy_file(ProgramFolder() + ProjectTemplateName, places.TemplateFile);
        return places;
    }

    std::string NewError(const TDocumentPlaces& places)
    {
        try {
            TProjectDocument::New(Host, places, "x", 2, 2, 20);
        } catch (const EKDMEngine& e) {
            EXPECT_EQ(e.ErrorCode(), kdmeFile) << e.what();
            return e.what();
        }
        ADD_FAILURE() << "a new project was made";
        return {};
    }
};

// A project file put in the template's place would give every new project a second
// project record and its squares twice over: a file that does not open again.
TEST_F(ProjectTemplateTest, ProjectFileAsTheTemplateIsRefused)
{
    TDocumentPlaces places = Places();
    places.TemplateFile = SavedProject("used-as-template.ewcdb");
    std::string message = NewError(places);
    EXPECT_EQ(message,
              "项目模板 " + places.TemplateFile + " 不是空的模板：表 Project 已有 1 个记录");
    EXPECT_TRUE(WorkingCopies().empty());
}

TEST_F(ProjectTemplateTest, TemplateOfANewerVersionIsRefused)
{
    TDocumentPlaces places = OwnTemplate();
    EditProjectFile(places.TemplateFile,
                    "UPDATE kdm_model_properties SET value = '7' WHERE name = 'SchemaVersion'");
    std::string message = NewError(places);
    EXPECT_NE(message.find("由更新版本的程序创建"), std::string::npos) << message;
    EXPECT_TRUE(WorkingCopies().empty());
}

TEST_F(ProjectTemplateTest, TemplateWithAChangedFormulaMakesAProjectOfTheProgramsFormulas)
{
    TDocumentPlaces places = OwnTemplate();
    EditProjectFile(places.TemplateFile, AreaFormulaChanged);
    auto document = TProjectDocument::New(Host, places, "x", 2, 3, 20);
    ASSERT_EQ(document->OpenNotes().size(), 1u);
    EXPECT_NE(document->OpenNotes()[0].find(places.TemplateFile), std::string::npos)
        << document->OpenNotes()[0];
    EXPECT_EQ(
        document->Model()->TableOf("Project", "EWC")->RecordAt(0)->FieldByName("Area")->AsFloat(),
        6 * 400);
}

TEST_F(ProjectTemplateTest, RepairOnOpenIsToldAboutTheChosenFile)
{
    const std::string file = SavedProject();
    {
        auto document = Open(file);
        EXPECT_EQ(document->OpenNotes(), std::vector<std::string>());
        document->CloseQuery();
    }
    EditProjectFile(file, AreaFormulaChanged);
    auto document = Open(file);
    ASSERT_EQ(document->OpenNotes().size(), 1u);
    EXPECT_EQ(document->OpenNotes()[0], "工程文件 " + file +
                                            " 中字段 Project.Area 的公式与本程序的不同，"
                                            "已改用本程序的公式计算");
    EXPECT_EQ(
        document->Model()->TableOf("Project", "EWC")->RecordAt(0)->FieldByName("Area")->AsFloat(),
        6 * 400);
    // The working copy, which the journal and a recovery start from, is the repaired
    // project; the chosen file is left as it is until it is saved.
    EXPECT_EQ(LoadProjectFile(document->WorkingCopy(), true).Notes, std::vector<std::string>());
    EXPECT_EQ(LoadProjectFile(file, true).Notes.size(), 1u);
    EXPECT_FALSE(document->Modified());
}

// The test data's file of the first version has a saddle, FG2_3:1_2, that its program
// counted as 0. Opened, the file takes the setting version 2 added, with undo, and the
// save writes the latest version.
TEST_F(ProjectTemplateTest, FileOfTheFirstVersionTakesTheSettingsOfTheLatest)
{
    const std::string file = Files.File("first.ewcdb");
    fs::copy_file(TERRAVA_VERSION1_FILE, file);
    auto document = Open(file);
    ASSERT_EQ(document->OpenNotes().size(), 1u);
    EXPECT_NE(document->OpenNotes()[0].find(
                  file + " 是格式版本 1，已升级为版本 " +
                  std::to_string(TProjectSchemaHistory::Program().LatestVersion())),
              std::string::npos)
        << document->OpenNotes()[0];
    EXPECT_FALSE(document->Modified());
    TSquareGrid& grid = document->Grid();
    EXPECT_FALSE(grid.SaddleByPrisms());
    ASSERT_EQ(grid.UncomputedSquares().size(), 1u);
    EXPECT_EQ(grid.UncomputedSquares()[0]->Name(), "FG2_3:1_2");
    const double cut = grid.ExcavationVolume();

    TCommandHistory history(*document);
    TProjectSettings settings;
    settings.SaddleByPrisms = true;
    history.Execute(std::make_unique<TSetProjectSettings>(settings));
    EXPECT_TRUE(grid.SaddleByPrisms());
    EXPECT_TRUE(grid.UncomputedSquares().empty());
    EXPECT_LT(grid.ExcavationVolume(), cut);
    history.Undo();
    EXPECT_FALSE(grid.SaddleByPrisms());
    EXPECT_EQ(grid.UncomputedSquares().size(), 1u);
    EXPECT_EQ(grid.ExcavationVolume(), cut);
    history.Redo();
    ASSERT_TRUE(document->SaveFile());

    TProjectFileLoad saved = LoadProjectFile(file, true);
    EXPECT_EQ(saved.FileVersion, TProjectSchemaHistory::Program().LatestVersion());
    EXPECT_EQ(saved.Notes, std::vector<std::string>());
    auto reopened = TSquareGrid::Create(saved.Model);
    EXPECT_TRUE(reopened->SaddleByPrisms());
    EXPECT_TRUE(reopened->UncomputedSquares().empty());
}

}  // namespace
