// The design page of the project settings: the plane and totals shown before anything is
// applied, the design handed over on Apply, and input refused with a message.
#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>

#include "DecimalText.h"
#include "GridTestSupport.h"
#include "ScriptedPrompts.h"
#include "SetPrjCalcFrm.h"

namespace {

// 2 x 3 squares of 10 m on ground rising 0.1 m a metre along the columns (100 per mille),
// a level design at 110 with the automatic design elevation on.
struct DesignPageTest : ::testing::Test {
    TScriptedPromptsScope Scope;
    TScriptedPrompts& Prompts = Scope.Prompts;
    TTestGrid Project = TTestGrid::Make(2, 3, 10);
    TSquareGrid& Grid = *Project.Grid;
    std::unique_ptr<TSetCalFrm> Form;
    std::vector<TProjectDesign> Applied;

    DesignPageTest()
    {
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 4; ++j) Grid.SetNodeNatural(i, j, FormatGeneral(100 + (j - 1)));
        Grid.SetH0("110");
        Grid.SetAutoH0(true);
        Grid.CalculateAll();
        Form = std::make_unique<TSetCalFrm>();
        Form->Initialize(Grid);
        Form->SetDesignApply([this](const TProjectDesign& design) {
            Applied.push_back(design);
            return true;
        });
        Form->show();
        Form->Tabs->setCurrentWidget(Form->DesignPage);
    }
    TDesignPage& Page() { return *Form->DesignPage; }
};

TEST_F(DesignPageTest, PreviewShowsThePlaneAndTotalsWithoutWriting)
{
    EXPECT_TRUE(Page().RadioLevel->isChecked());
    EXPECT_EQ(Page().EditH0->text(), "110");
    // The project as it stands: 600 m2 of fill averaging 8.5 m; volumes and elevations to
    // three decimals as the result bar gives them.
    EXPECT_TRUE(Page().LabelResult->text().contains("填方 5100.000 m3"))
        << Page().LabelResult->text().toStdString();

    Page().RadioBestFit->setChecked(true);
    EXPECT_FALSE(Page().EditH0->isEnabled());
    EXPECT_TRUE(Page().EditMinSlope->isEnabled());
    auto solution = Page().Preview();
    ASSERT_TRUE(solution);
    EXPECT_NEAR(solution->Design.Plane.SlopeX, 100, 1e-9);
    EXPECT_NEAR(solution->Design.Plane.SlopeY, 0, 1e-9);
    const QString text = Page().LabelResult->text();
    EXPECT_TRUE(text.contains("设计标高 H0 = 101.500 m，ix = 100‰，iy = 0‰")) << text.toStdString();
    EXPECT_TRUE(text.contains("平均设计标高（算术平均法）101.500 m")) << text.toStdString();
    EXPECT_TRUE(text.contains("挖方自然方 0.000 m3")) << text.toStdString();
    EXPECT_EQ(Grid.H0(), "110");
    EXPECT_TRUE(Applied.empty());
}

TEST_F(DesignPageTest, ApplyHandsOverTheBalancedDesign)
{
    Page().CheckBoxBalance->setChecked(true);
    Page().EditKsFinal->setText("1.44");
    ASSERT_TRUE(Page().ButtonApplyClick());
    ASSERT_EQ(Applied.size(), 1u);
    // Cut x 1.44 = fill splits the 30 m at 30 x 1.2 / 2.2 (wedges (30 - x)^2 and x^2).
    const double level = 100 + 0.1 * (30 * 1.2 / 2.2);
    EXPECT_NEAR(std::stod(Applied[0].Plane.H0), level, 1e-4);
    EXPECT_EQ(Applied[0].Swell.KsFinal, 1.44);
    // The settings page now shows that height, no longer computed automatically.
    EXPECT_EQ(Form->EditDesignHeight->text().toStdString(), Applied[0].Plane.H0);
    EXPECT_FALSE(Form->CheckBoxAutoH0->isChecked());
    EXPECT_TRUE(Prompts.Errors().isEmpty());
}

TEST_F(DesignPageTest, BadInputIsRefusedWithAMessage)
{
    const struct {
        const char* Name;
        std::function<void(TDesignPage&)> Set;
    } cases[] = {
        {"slope not a number",
         [](TDesignPage& p) {
             p.RadioSlopes->setChecked(true);
             p.EditSlopeX->setText("abc");
         }},
        {"one coordinate of the reference",
         [](TDesignPage& p) {
             p.RadioSlopes->setChecked(true);
             p.EditRefX->setText("5");
             p.EditRefY->setText("");
         }},
        {"no Ks'", [](TDesignPage& p) { p.EditKsFinal->setText(""); }},
        {"negative Ks", [](TDesignPage& p) { p.EditKs->setText("-1"); }},
    };
    for (const auto& c : cases) {
        Form->Initialize(Grid);
        c.Set(Page());
        const auto errors = Prompts.Errors().size();
        EXPECT_FALSE(Page().ButtonApplyClick()) << c.Name;
        EXPECT_EQ(Prompts.Errors().size(), errors + 1) << c.Name;
    }
    EXPECT_TRUE(Applied.empty());
    EXPECT_EQ(Grid.H0(), "110");
}

}  // namespace
