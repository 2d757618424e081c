// The main window's survey point import: the file through the file dialog, the options
// through their dialog, one undoable step, and the summary or the fault as a message.
#include <gtest/gtest.h>
#include <QUndoStack>

#include <fstream>
#include <string>

#include "MainFrm.h"
#include "ProjectFrm.h"
#include "SquareGrid.h"
#include "SurveyImportFrm.h"
#include "UiTestSupport.h"

namespace {

// z = 10 + 0.05 E + 0.025 N, sampled around a grid of 2 x 3 squares of 20 m whose first
// node is at (0, 0); Y is east and X north. A duplicate of P1 and one bad line.
const char* PlanePoints =
    "点名,编码,Y,X,H\n"
    "P1,,-1,1,9.975\n"
    "P2,,61,1,13.075\n"
    "P3,,61,-41,12.025\n"
    "P4,,-1,-41,8.925\n"
    "P5,ctr,30,-20,11\n"
    "P6,,30,1,11.525\n"
    "P7,,-1,1,9.975\n"
    "P8,,abc,1,2\n";

// Node (2, 3), at E 40, N -20, on the plane.
constexpr double PlaneAtNode23 = 11.5;

struct SurveyImportTest : ::testing::Test, TMainWindowFixture {
    std::string PointFile(const std::string& name, const std::string& text)
    {
        std::string path = Files.File(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The next import takes this file and answers its dialog with edit and OK.
    void AnswerImport(const std::string& path, std::function<void(TSurveyImportFrm&)> edit)
    {
        Prompts.Files.push_back(QString::fromStdString(path));
        Prompts.Dialogs.push_back([edit](QDialog& dialog) {
            auto& form = dynamic_cast<TSurveyImportFrm&>(dialog);
            edit(form);
            form.ButtonOKClick();
            return form.result();
        });
    }
};

double NodeValue(const std::string& text)
{
    return text.empty() ? -1e9 : std::stod(text);
}

TEST_F(SurveyImportTest, APlaneLandsOnTheNodesAsOneUndoStep)
{
    TProjectForm* form = NewProject("测量", 2, 3);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(Main->acImportPoints->isEnabled());
    EXPECT_EQ(Main->acImportPoints->text(), "导入测量点(&P)...");
    TSquareGrid& grid = form->Grid();
    const std::string before = grid.SquareAt(2, 3)->NaturalHA();
    const int steps = form->UndoStack().count();

    AnswerImport(PointFile("plane.txt", PlanePoints), [](TSurveyImportFrm& dialog) {
        // The preview reads the first lines as the import will.
        EXPECT_TRUE(dialog.LabelPreview->text().contains("点名,编码,Y,X,H"));
        EXPECT_TRUE(dialog.LabelPreview->text().contains("第 9 行"));
        ASSERT_EQ(dialog.Preview->rowCount(), 7);
        EXPECT_EQ(dialog.Preview->item(4, 1)->text(), "P5");
        EXPECT_EQ(dialog.Preview->item(4, 2)->text(), "ctr");
        EXPECT_EQ(dialog.Preview->item(4, 3)->text(), "30.000");
        EXPECT_EQ(dialog.Preview->item(4, 4)->text(), "-20.000");
        dialog.CheckBoxSkipBadLines->setChecked(true);
    });
    Main->acImportPoints->trigger();

    ASSERT_EQ(Prompts.Messages().size(), 1) << Prompts.Messages().join("\n").toStdString();
    const QString summary = Prompts.Messages().front();
    for (const char* line : {"读入测量点: 7", "跳过的行: 1", "重复点: 1", "已赋值节点: 12",
                             "未赋值节点: 0", "跳过第 9 行"})
        EXPECT_TRUE(summary.contains(QString::fromUtf8(line))) << line;
    EXPECT_NEAR(NodeValue(grid.SquareAt(2, 3)->NaturalHA()), PlaneAtNode23, 1e-9);
    EXPECT_NEAR(NodeValue(grid.SquareAt(1, 1)->NaturalHA()), 10, 1e-9);
    EXPECT_EQ(grid.SquareAt(2, 3)->DesignHA(), "");
    ASSERT_EQ(form->UndoStack().count(), steps + 1);

    Main->acUndo->trigger();
    EXPECT_EQ(grid.SquareAt(2, 3)->NaturalHA(), before);
    Main->acRedo->trigger();
    EXPECT_NEAR(NodeValue(grid.SquareAt(2, 3)->NaturalHA()), PlaneAtNode23, 1e-9);
}

// The dialog's choices reach the import: the surface and the method.
TEST_F(SurveyImportTest, TheDesignSurfaceByNaturalNeighbours)
{
    TProjectForm* form = NewProject("测量", 2, 3);
    ASSERT_NE(form, nullptr);
    AnswerImport(PointFile("plane.txt", PlanePoints), [](TSurveyImportFrm& dialog) {
        dialog.CheckBoxSkipBadLines->setChecked(true);
        dialog.ComboSurface->setCurrentIndex(1);
        dialog.ComboMethod->setCurrentIndex(1);
        EXPECT_EQ(dialog.ComboSurface->currentText(), "设计标高");
        EXPECT_EQ(dialog.ComboMethod->currentText(), "自然邻点");
    });
    Main->acImportPoints->trigger();
    TSquareGrid& grid = form->Grid();
    EXPECT_NEAR(NodeValue(grid.SquareAt(2, 3)->DesignHA()), PlaneAtNode23, 1e-9);
    EXPECT_EQ(grid.SquareAt(2, 3)->NaturalHA(), "");
}

// Nothing is written when the file cannot be imported or the dialog is left: the message
// names the file and the line.
TEST_F(SurveyImportTest, FaultsAndCancelLeaveTheProjectAsItWas)
{
    TProjectForm* form = NewProject("测量", 2, 3);
    ASSERT_NE(form, nullptr);
    const std::string plane = PointFile("plane.txt", PlanePoints);
    const int steps = form->UndoStack().count();

    // Bad lines are refused unless skipped.
    AnswerImport(plane, [](TSurveyImportFrm&) {});
    Main->acImportPoints->trigger();
    ASSERT_EQ(Prompts.Messages().size(), 1);
    EXPECT_TRUE(Prompts.Messages().back().startsWith("测量点无法导入，工程未作改动"));
    EXPECT_TRUE(Prompts.Messages().back().contains(QString::fromStdString(plane) + " 第 9 行"))
        << Prompts.Messages().back().toStdString();

    // A longest edge that is not a number keeps the dialog open with its message.
    Prompts.Files.push_back(QString::fromStdString(plane));
    Prompts.Dialogs.push_back([](QDialog& dialog) {
        auto& form = dynamic_cast<TSurveyImportFrm&>(dialog);
        form.EditMaxEdge->setText("1.2.3");
        form.ButtonOKClick();
        EXPECT_EQ(form.result(), 0);
        return int(QDialog::Rejected);
    });
    Main->acImportPoints->trigger();
    EXPECT_EQ(Prompts.Messages().back(), "最大边长应为 0 或正数");

    // A file of no points at all, previewed and imported.
    AnswerImport(PointFile("empty.txt", "点名,编码,Y,X,H\n"), [](TSurveyImportFrm& dialog) {
        EXPECT_TRUE(dialog.LabelPreview->text().contains("empty.txt"));
        EXPECT_EQ(dialog.Preview->rowCount(), 0);
    });
    Main->acImportPoints->trigger();
    EXPECT_TRUE(Prompts.Messages().back().contains("empty.txt"));

    // No file chosen: no dialog.
    Prompts.Files.push_back(std::nullopt);
    Main->acImportPoints->trigger();
    EXPECT_TRUE(Prompts.Dialogs.empty());

    EXPECT_EQ(form->UndoStack().count(), steps);
    EXPECT_EQ(form->Grid().SquareAt(2, 3)->NaturalHA(), "");
    EXPECT_EQ(Prompts.Messages().size(), 3);
}

}  // namespace
