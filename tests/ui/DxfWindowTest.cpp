// The main window's CAD exchange: the drawing exported through its dialog and the file
// dialog, and survey points imported from a DXF drawing with its layer chosen.
#include <gtest/gtest.h>
#include <QUndoStack>

#include <fstream>
#include <sstream>
#include <string>

#include "CadDrawing.h"
#include "DxfExportFrm.h"
#include "DxfFileWriter.h"
#include "MainFrm.h"
#include "ProjectFrm.h"
#include "SquareGrid.h"
#include "SurveyImportFrm.h"
#include "UiTestSupport.h"

namespace {

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct DxfWindowTest : ::testing::Test, TMainWindowFixture {
    // The next export's dialog gets this height and OK.
    void AnswerHeight(const QString& height)
    {
        Prompts.Dialogs.push_back([height](QDialog& dialog) {
            auto& form = dynamic_cast<TDxfExportFrm&>(dialog);
            form.EditTextHeight->setText(height);
            form.ButtonOKClick();
            return form.result();
        });
    }
};

TEST_F(DxfWindowTest, TheDrawingIsWrittenAtTheHeightAsked)
{
    TProjectForm* form = NewProject("城南", 2, 3);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(Main->acExportDxf->isEnabled());
    EXPECT_EQ(Main->acExportDxf->text(), "导出CAD图(DXF)(&X)...");
    const std::string path = Files.File("plan.dxf");

    // The height offered fits the side; a height that is no number keeps the dialog open.
    Prompts.Dialogs.push_back([](QDialog& dialog) {
        auto& form = dynamic_cast<TDxfExportFrm&>(dialog);
        EXPECT_GT(form.EditTextHeight->text().toDouble(), 0);
        form.EditTextHeight->setText("0");
        form.ButtonOKClick();
        EXPECT_EQ(form.result(), 0);
        return int(QDialog::Rejected);
    });
    Main->acExportDxf->trigger();
    EXPECT_EQ(Prompts.Messages().back(), "文字高度应为大于 0 的数（米）");
    EXPECT_TRUE(Prompts.SaveRequests.empty());

    AnswerHeight("0.75");
    Prompts.Files.push_back(QString::fromStdString(path));
    Main->acExportDxf->trigger();
    ASSERT_EQ(Prompts.SaveRequests.size(), 1u);
    EXPECT_EQ(Prompts.SaveRequests[0].DefaultExt, "dxf");
    EXPECT_TRUE(Prompts.Messages().back().contains(QString::fromStdString(path)));
    const std::string dxf = FileText(path);
    EXPECT_NE(dxf.find("AC1015"), std::string::npos);
    EXPECT_NE(dxf.find("ANSI_936"), std::string::npos);
    EXPECT_NE(dxf.find("TW-NODE-LABEL"), std::string::npos);
    EXPECT_NE(dxf.find("\n 40\n0.75\n"), std::string::npos);
    // The project name in GBK.
    EXPECT_NE(dxf.find("\xB3\xC7\xC4\xCF"), std::string::npos);

    // A folder that does not exist: the error, and no file.
    AnswerHeight("1");
    const std::string nowhere = Files.File("none/plan.dxf");
    Prompts.Files.push_back(QString::fromStdString(nowhere));
    Main->acExportDxf->trigger();
    ASSERT_EQ(Prompts.Errors().size(), 1);
    EXPECT_TRUE(Prompts.Errors().back().contains(QString::fromStdString(nowhere)));
    EXPECT_EQ(Prompts.Unanswered, 0);
}

// z = 10 + 0.05 E + 0.025 N as elevation texts on the survey layer around a grid of 2 x 3
// squares of 20 m whose first node is at (0, 0); a decoy on another layer.
TEST_F(DxfWindowTest, SurveyPointsFromTheChosenLayer)
{
    TProjectForm* form = NewProject("测量", 2, 3);
    ASSERT_NE(form, nullptr);
    TCadDrawing drawing;
    const int survey = drawing.AddLayer("GC", 3);
    const int other = drawing.AddLayer("TREES", 2);
    for (auto [e, n] : {std::pair{-1.0, 1.0}, {61, 1}, {61, -41}, {-1, -41}, {30, -20}}) {
        std::ostringstream z;
        z << 10 + 0.05 * e + 0.025 * n;
        drawing.Texts.push_back(
            {survey, {e, n}, 1, 0, TCadHAlign::Left, TCadVAlign::Bottom, z.str()});
    }
    drawing.Texts.push_back({other, {40, -20}, 1, 0, TCadHAlign::Left, TCadVAlign::Bottom, "99"});
    const std::string path = Files.File("survey.dxf");
    WriteDxfFile(drawing, path);

    Prompts.Files.push_back(QString::fromStdString(path));
    Prompts.Dialogs.push_back([](QDialog& dialog) {
        auto& form = dynamic_cast<TSurveyImportFrm&>(dialog);
        EXPECT_TRUE(form.IsDxf());
        EXPECT_TRUE(form.ComboLayout->isHidden());
        EXPECT_EQ(form.Preview->rowCount(), 6);  // every layer at first
        const int layer = form.ComboDxfLayer->findData(QStringLiteral("GC"));
        EXPECT_GE(form.ComboDxfLayer->findData(QStringLiteral("TREES")), 0);
        EXPECT_GT(layer, 0);
        form.ComboDxfLayer->setCurrentIndex(layer);
        EXPECT_EQ(form.Preview->rowCount(), 5);
        form.ButtonOKClick();
        return form.result();
    });
    const int steps = form->UndoStack().count();
    Main->acImportPoints->trigger();
    ASSERT_FALSE(Prompts.Messages().isEmpty());
    EXPECT_TRUE(Prompts.Messages().back().contains("读入测量点: 5"))
        << Prompts.Messages().back().toStdString();
    EXPECT_NEAR(std::stod(form->Grid().SquareAt(2, 3)->NaturalHA()), 11.5, 1e-9);
    EXPECT_EQ(form->UndoStack().count(), steps + 1);
    EXPECT_EQ(Prompts.OpenRequests.back().Filter.contains("*.dxf"), true);
}

}  // namespace
