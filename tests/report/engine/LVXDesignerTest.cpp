// The template designer: the dialog edits a copy, the live preview builds that copy, and
// Execute writes it back only when the user accepts a change.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <functional>
#include <string>

#include "FakeProject.h"
#include "LVXDesignDialog.h"
#include "LVXDesignPreview.h"
#include "LVXDesigner.h"
#include "LVXMetaData.h"
#include "LVXParameters.h"
#include "ReportTestUtils.h"

namespace {

// Holds four bands: title, conditional text, Square table with a two-column group, and signature
// text. The band-list tests rely on that count and order.
const char* const SquareReport = R"xml(<report>
  <page paper="A4" orientation="portrait"/>
  <title text="方格土方量"/>
  <text text="按方格土质" if="not Project.CalcWithSoilComposition"/>
  <table source="Square" order="Row, Col">
    <column caption="名称" value="Name" width="20"/>
    <column caption="挖方" group="工程量" value="abs(ExcavationVolume)" width="25" align="right"
            decimals="2" total="sum"/>
    <column caption="填方" group="工程量" value="FillingVolume" width="25" align="right"
            decimals="2" total="sum"/>
  </table>
  <text text="计算：          校核：          审核："/>
</report>)xml";

// Every text of the first page's table cells.
std::vector<std::string> PageTexts(const TLVXPageSet& pages)
{
    // Stays empty when the build produced no pages.
    std::vector<std::string> texts;
    if (pages.PageCount() > 0)
        for (const auto& row : pages.PageCells(0))
            for (const TLVXResultCell& cell : row) texts.push_back(cell.Text);
    return texts;
}

bool Contains(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::vector<std::string> ColumnCaptions(const TLVXTemplate& source)
{
    std::vector<std::string> captions;
    // Dereferences MainTable() without a check, so the template must have a main table.
    for (const TLVXColumn& column : source.MainTable()->Columns)
        captions.push_back(column.Caption.toStdString());
    return captions;
}

// Each test gets a fresh fake project and metadata loaded with SquareReport. The designer is wired
// to the metadata, the fake store and the parameters before the test body runs.
class LVXDesigner : public ::testing::Test {
protected:
    TFakeProject Project = MakeFakeProject({3, 4, false, false});
    TLVXPtr<TLVXMetaData> MetaData = new TLVXMetaData(true);
    TLVXPtr<TLVXParameters> Parameters = new TLVXParameters;
    TLVXPtr<TLVXDesigner> Designer = new TLVXDesigner;

    void SetUp() override
    {
        MetaData->LoadFromText(SquareReport);
        Designer->SetMetaData(MetaData.Get());
        Designer->SetDataStore(Project.Store.Get());
        Designer->SetParameters(Parameters.Get());
    }
    // RunDialog is static, and a test's lambda captures locals of that test, so it must not
    // outlive it.
    void TearDown() override { TLVXDesigner::RunDialog = nullptr; }

    // Runs Execute with the dialog answered by answer.
    bool Execute(const std::function<int(TLVXDesignDialog&)>& answer)
    {
        // Execute passes its dialog to RunDialog instead of showing it. Here the answer callback
        // edits the dialog and supplies the result code. The lambda holds answer by reference,
        // which is valid only for the duration of this call.
        TLVXDesigner::RunDialog = [&](QDialog& dialog) {
            auto* design = qobject_cast<TLVXDesignDialog*>(&dialog);
            EXPECT_NE(design, nullptr);
            // If Execute shows some other dialog, the test fails and that dialog is rejected.
            return design ? answer(*design) : int(QDialog::Rejected);
        };
        // Returns whether the edited copy was written back to the template.
        return Designer->Execute(0);
    }

    std::unique_ptr<TLVXDesignDialog> MakeDialog()
    {
        // Builds the dialog directly on the live template, without Execute. Tests then read
        // dialog->Template(), the dialog's copy, and compare it with MetaData.
        return std::make_unique<TLVXDesignDialog>(MetaData->Template(), Project.Store.Get(),
                                                  Parameters.Get());
    }
};

TEST_F(LVXDesigner, AcceptedCaptionChangeIsWrittenBack)
{
    const bool changed = Execute([](TLVXDesignDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("报表设计"));
        EXPECT_TRUE(dialog.isModal());
        dialog.ColumnList->setCurrentRow(1);
        dialog.CaptionEdit->setText(QStringLiteral("挖方量"));
        // The list item reads "group / caption" and follows the caption as it is typed.
        EXPECT_EQ(dialog.ColumnList->item(1)->text(), QStringLiteral("工程量 / 挖方量"));
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(changed);
    EXPECT_EQ(ColumnCaptions(MetaData->Template()),
              (std::vector<std::string>{"名称", "挖方量", "填方"}));
    // Only the caption moved: the column's other values are as they were.
    const TLVXColumn& column = MetaData->Template().MainTable()->Columns[1];
    EXPECT_EQ(column.Value, QStringLiteral("abs(ExcavationVolume)"));
    EXPECT_EQ(column.Group, QStringLiteral("工程量"));
    EXPECT_EQ(column.Decimals, 2);
    EXPECT_EQ(column.Total, QStringLiteral("sum"));
}

// Three ways of closing with no net change. In each one, Execute must return false and the saved
// text must match the text saved before the loop.
TEST_F(LVXDesigner, CancelOrNoChangeLeavesTheTemplate)
{
    struct TCase {
        const char* Name;
        std::function<void(TLVXDesignDialog&)> Edit;
        int Result;
    };
    const TCase cases[] = {
        {"edited then cancelled",
         [](TLVXDesignDialog& dialog) { dialog.TitleEdit->setText(QStringLiteral("新标题")); },
         QDialog::Rejected},
        {"accepted untouched", [](TLVXDesignDialog&) {}, QDialog::Accepted},
        {"edited back before accepting",
         [](TLVXDesignDialog& dialog) {
             // The edits are undone before accepting. Change is judged by the resulting copy, not
             // by whether any edit happened.
             dialog.ColumnList->setCurrentRow(0);
             dialog.CaptionEdit->setText(QStringLiteral("编号"));
             dialog.CaptionEdit->setText(QStringLiteral("名称"));
             dialog.OrientationBox->setCurrentIndex(1);
             dialog.OrientationBox->setCurrentIndex(0);
         },
         QDialog::Accepted},
    };
    const std::string before = MetaData->SaveToText();
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        const bool changed = Execute([&](TLVXDesignDialog& dialog) {
            test.Edit(dialog);
            return test.Result;
        });
        EXPECT_FALSE(changed);
        EXPECT_EQ(MetaData->SaveToText(), before);
    }
}

TEST_F(LVXDesigner, ExecuteWithoutTemplateRaises)
{
    // With no metadata, Execute throws before any dialog is run, so the answer callback never sets
    // ran.
    Designer->SetMetaData(nullptr);
    bool ran = false;
    EXPECT_THROW(Execute([&](TLVXDesignDialog&) {
                     ran = true;
                     return int(QDialog::Accepted);
                 }),
                 ELVXEngine);
    EXPECT_FALSE(ran);
}

// A theme named after an installed Qt style applies that style to the dialog and its child
// widgets, matching the name in any case. Any other name, or an empty one, leaves the
// application's style.
TEST_F(LVXDesigner, ThemeNamingAQtStyleDressesTheDialog)
{
    const QString appStyle = QApplication::style()->name();
    // A style other than the application's, named in another case.
    QString other;
    // Picks the last style key that differs from the application's style.
    for (const QString& key : QStyleFactory::keys())
        if (key.compare(appStyle, Qt::CaseInsensitive) != 0)
            other = key;
    if (other.isEmpty())
        GTEST_SKIP() << "only one Qt style is installed";
    const struct {
        std::string Theme;
        QString Style;
    } cases[] = {
        {other.toUpper().toStdString(), other.toLower()}, {"OfficeXP", appStyle}, {"", appStyle}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Theme);
        Designer->SetThemeName(test.Theme);
        Execute([&](TLVXDesignDialog& dialog) {
            EXPECT_EQ(dialog.style()->name(), test.Style);
            EXPECT_EQ(dialog.CaptionEdit->style()->name(), test.Style);
            return int(QDialog::Rejected);
        });
    }
}

// A3 landscape shows as 420 wide by 297 high in the preview. The template stores the portrait 297
// × 420 together with the Landscape flag. The top margin, never edited, keeps 15.
TEST_F(LVXDesigner, PageSetupEditsReachTheTemplateAndThePreview)
{
    const bool changed = Execute([](TLVXDesignDialog& dialog) {
        dialog.PaperBox->setCurrentText(QStringLiteral("A3"));
        dialog.OrientationBox->setCurrentIndex(1);
        dialog.MarginLeftBox->setValue(25);
        dialog.TitleEdit->setText(QStringLiteral("场地平整土方量"));
        // Builds the preview right away instead of waiting for PreviewTimer.
        dialog.RefreshPreview();
        EXPECT_FALSE(dialog.Preview->HasError()) << dialog.Preview->ErrorText().toStdString();
        EXPECT_GE(dialog.Preview->PageCount(), 1);
        const QSizeF size = dialog.Preview->PageSet().PageSize(0);
        EXPECT_DOUBLE_EQ(size.width(), 420);
        EXPECT_DOUBLE_EQ(size.height(), 297);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(changed);
    const TLVXTemplate& model = MetaData->Template();
    EXPECT_EQ(model.Page.Paper, QStringLiteral("A3"));
    EXPECT_DOUBLE_EQ(model.Page.WidthMm, 297);
    EXPECT_DOUBLE_EQ(model.Page.HeightMm, 420);
    EXPECT_TRUE(model.Page.Landscape);
    EXPECT_DOUBLE_EQ(model.Page.MarginLeftMm, 25);
    EXPECT_DOUBLE_EQ(model.Page.MarginTopMm, 15);
    EXPECT_EQ(model.TitleText(), QStringLiteral("场地平整土方量"));
}

// With the title band erased, typing a title inserts a checked title band at the front of the
// dialog's copy. The band list grows from 3 to 4 items, while MetaData still has 3 bands.
TEST_F(LVXDesigner, TitleTypedIntoATemplateWithoutOneAddsATitleBand)
{
    MetaData->Template().Bands.erase(MetaData->Template().Bands.begin());
    auto dialog = MakeDialog();
    EXPECT_TRUE(dialog->TitleEdit->text().isEmpty());
    ASSERT_EQ(dialog->BandList->count(), 3);
    dialog->TitleEdit->setText(QStringLiteral("土方量"));
    ASSERT_EQ(dialog->BandList->count(), 4);
    EXPECT_EQ(dialog->BandList->item(0)->text(), QStringLiteral("标题：土方量"));
    EXPECT_EQ(dialog->BandList->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(dialog->Template().TitleText(), QStringLiteral("土方量"));
    EXPECT_TRUE(dialog->Changed());
    EXPECT_EQ(MetaData->Template().Bands.size(), 3u);
}

TEST_F(LVXDesigner, ShippedTemplateOpensAndPreviews)
{
    // Loads the template file named by TERRAVA_REPORT_TEMPLATE.
    MetaData->LoadFromFile(TERRAVA_REPORT_TEMPLATE);
    auto dialog = MakeDialog();
    ASSERT_NE(MetaData->Template().MainTable(), nullptr);
    EXPECT_EQ(dialog->ColumnList->count(),
              static_cast<int>(MetaData->Template().MainTable()->Columns.size()));
    EXPECT_EQ(dialog->BandList->count(), static_cast<int>(MetaData->Template().Bands.size()));
    dialog->ColumnList->setCurrentRow(1);
    // The second column's plain field is shown by its caption, not its field name.
    EXPECT_EQ(dialog->ExpressionBox->currentText(), QStringLiteral("角点A施工高度"));
    dialog->RefreshPreview();
    ASSERT_FALSE(dialog->Preview->HasError()) << dialog->Preview->ErrorText().toStdString();
    EXPECT_GE(dialog->Preview->PageCount(), 1);
    // Opening and previewing alone must not mark the copy as changed.
    EXPECT_FALSE(dialog->Changed());
}

// The shipped template's plan carries the colour map; the page tab switches it and fixes
// its range for every plan of the template, and a template without a plan has nothing
// to switch.
TEST_F(LVXDesigner, ThePlansColourMapIsSwitchedAndItsRangeFixed)
{
    MetaData->LoadFromFile(TERRAVA_REPORT_TEMPLATE);
    // Adds a second plan band with default values, so the test can check that the settings reach
    // every plan.
    TLVXBand second;
    second.Kind = TLVXBandKind::Plan;
    MetaData->Template().Bands.push_back(second);
    const auto plans = [](const TLVXTemplate& model) {
        std::vector<std::pair<bool, double>> maps;
        for (const TLVXBand& band : model.Bands)
            if (band.Kind == TLVXBandKind::Plan)
                maps.emplace_back(band.PlanMap, band.PlanMapRange);
        return maps;
    };
    const bool changed = Execute([&](TLVXDesignDialog& dialog) {
        EXPECT_TRUE(dialog.PlanMapBox->isEnabled());
        // The check box mirrors the first plan's map flag.
        EXPECT_TRUE(dialog.PlanMapBox->isChecked()) << "as the first plan has it";
        EXPECT_TRUE(dialog.PlanMapRangeBox->isEnabled());
        EXPECT_EQ(dialog.PlanMapRangeBox->text(), QStringLiteral("按数据自动"));
        dialog.PlanMapRangeBox->setValue(0.75);
        // The range box is disabled while the map is off. Turning the map back on keeps the 0.75
        // entered earlier.
        dialog.PlanMapBox->setChecked(false);
        EXPECT_FALSE(dialog.PlanMapRangeBox->isEnabled());
        dialog.PlanMapBox->setChecked(true);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(changed);
    using TMaps = std::vector<std::pair<bool, double>>;
    // Both plans, including the default-built second one, end with the map on and a range of 0.75.
    EXPECT_EQ(plans(MetaData->Template()), (TMaps{{true, 0.75}, {true, 0.75}}));
    // Off, saved and read back.
    Execute([](TLVXDesignDialog& dialog) {
        dialog.PlanMapBox->setChecked(false);
        return int(QDialog::Accepted);
    });
    // A save-and-load round trip through text keeps the off flag and the range on both plans.
    TLVXMetaData reread;
    reread.LoadFromText(MetaData->SaveToText());
    EXPECT_EQ(plans(reread.Template()), (TMaps{{false, 0.75}, {false, 0.75}}));

    // SquareReport has no plan, so both controls are disabled.
    MetaData->LoadFromText(SquareReport);
    ASSERT_TRUE(plans(MetaData->Template()).empty());
    auto dialog = MakeDialog();
    EXPECT_FALSE(dialog->PlanMapBox->isEnabled());
    EXPECT_FALSE(dialog->PlanMapRangeBox->isEnabled());
}

// Custom paper keeps its own size. Letter sets the width to 215.9, and choosing Custom again
// restores 100 × 150, so the copy ends with no change.
TEST_F(LVXDesigner, CustomPaperKeepsItsSizeWhenPickedAgain)
{
    MetaData->Template().Page.Paper = QStringLiteral("Custom");
    MetaData->Template().Page.WidthMm = 100;
    MetaData->Template().Page.HeightMm = 150;
    auto dialog = MakeDialog();
    EXPECT_EQ(dialog->PaperBox->currentText(), QStringLiteral("Custom"));
    dialog->PaperBox->setCurrentText(QStringLiteral("Letter"));
    EXPECT_DOUBLE_EQ(dialog->Template().Page.WidthMm, 215.9);
    dialog->PaperBox->setCurrentText(QStringLiteral("Custom"));
    EXPECT_DOUBLE_EQ(dialog->Template().Page.WidthMm, 100);
    EXPECT_DOUBLE_EQ(dialog->Template().Page.HeightMm, 150);
    EXPECT_FALSE(dialog->Changed());
}

// A template of another engine, reached only through its text.
class TTextMetaData final : public TLVXObject<ILVXMetaData> {
public:
    // Nothing is read from a file. Text is this object's whole state.
    void LoadFromFile(const std::string& /*fileName*/) override {}
    void LoadFromText(const std::string& text) override { Text = text; }
    std::string SaveToText() const override { return Text; }
    bool IsEmpty() const override { return Text.empty(); }

    std::string Text;
};

// The designer edits a template held by a different metadata class through SaveToText and
// LoadFromText. The result is checked by parsing the text back with ReadLVXTemplate.
TEST_F(LVXDesigner, ForeignTemplateIsEditedThroughItsText)
{
    TLVXPtr<TTextMetaData> foreign = new TTextMetaData;
    foreign->Text = SquareReport;
    Designer->SetMetaData(foreign.Get());
    const bool changed = Execute([](TLVXDesignDialog& dialog) {
        dialog.ColumnList->setCurrentRow(0);
        dialog.CaptionEdit->setText(QStringLiteral("方格"));
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(changed);
    const TLVXTemplate reread = ReadLVXTemplate(QString::fromStdString(foreign->Text), {});
    EXPECT_EQ(ColumnCaptions(reread), (std::vector<std::string>{"方格", "挖方", "填方"}));
}

// The steps run on [名称, 挖方, 填方]. Adding after row 0 gives [名称, new, 挖方, 填方]. Moving 填方 up gives
// [名称, new, 填方, 挖方]. Removing row 0 leaves [土质, 填方, 挖方].
TEST_F(LVXDesigner, ColumnsAreAddedRemovedAndMoved)
{
    auto dialog = MakeDialog();
    // Fields offered by caption; picking one puts the field into the column.
    ASSERT_GE(dialog->ExpressionBox->findText(QStringLiteral("填方量")), 0);
    dialog->ColumnList->setCurrentRow(0);
    dialog->AddColumnButton->click();
    EXPECT_EQ(dialog->ColumnList->currentRow(), 1);
    dialog->CaptionEdit->setText(QStringLiteral("土质"));
    // Picking the caption 土质 stores the field name SoilComposition in the column's value.
    dialog->ExpressionBox->setCurrentIndex(dialog->ExpressionBox->findText(QStringLiteral("土质")));
    dialog->WidthBox->setValue(18);
    dialog->AlignBox->setCurrentIndex(1);
    dialog->TotalBox->setChecked(true);
    // Switching the total on and then off leaves Total empty.
    dialog->TotalBox->setChecked(false);

    dialog->ColumnList->setCurrentRow(3);  // 填方
    dialog->ColumnUpButton->click();
    EXPECT_EQ(dialog->ColumnList->currentRow(), 2);
    dialog->ColumnList->setCurrentRow(0);
    dialog->RemoveColumnButton->click();

    const TLVXTemplate& edited = dialog->Template();
    EXPECT_EQ(ColumnCaptions(edited), (std::vector<std::string>{"土质", "填方", "挖方"}));
    const TLVXColumn& soil = edited.MainTable()->Columns[0];
    EXPECT_EQ(soil.Value, QStringLiteral("SoilComposition"));
    EXPECT_DOUBLE_EQ(soil.WidthMm, 18);
    // Align index 1 maps to Center.
    EXPECT_EQ(soil.Align, TLVXAlign::Center);
    EXPECT_TRUE(soil.Total.isEmpty());
    EXPECT_EQ(dialog->ColumnList->item(0)->text(), QStringLiteral("土质"));
    // The original stays as it was until the dialog is accepted.
    EXPECT_EQ(ColumnCaptions(MetaData->Template()),
              (std::vector<std::string>{"名称", "挖方", "填方"}));

    // The preview builds the edited copy: the enumeration shows as its item text.
    dialog->RefreshPreview();
    ASSERT_FALSE(dialog->Preview->HasError()) << dialog->Preview->ErrorText().toStdString();
    // The enumerated soil shows as its item text 松次石. 名称 is gone because its column was removed.
    const auto texts = PageTexts(dialog->Preview->PageSet());
    EXPECT_TRUE(Contains(texts, "土质"));
    EXPECT_TRUE(Contains(texts, "松次石"));
    EXPECT_FALSE(Contains(texts, "名称"));
}

// A plain field shows by its caption, and an expression shows as its text. Total, decimals and
// align index 2 (right) follow the selected column.
TEST_F(LVXDesigner, ExpressionBoxShowsTheColumnsField)
{
    auto dialog = MakeDialog();
    // A plain field shows by its caption, an expression as its text.
    dialog->ColumnList->setCurrentRow(2);
    EXPECT_EQ(dialog->ExpressionBox->currentText(), QStringLiteral("填方量"));
    dialog->ColumnList->setCurrentRow(1);
    EXPECT_EQ(dialog->ExpressionBox->currentText(), QStringLiteral("abs(ExcavationVolume)"));
    EXPECT_TRUE(dialog->TotalBox->isChecked());
    EXPECT_EQ(dialog->DecimalsBox->value(), 2);
    EXPECT_EQ(dialog->AlignBox->currentIndex(), 2);
    // Typing an expression keeps it as typed.
    dialog->ExpressionBox->setEditText(QStringLiteral("ExcavationVolume * -1"));
    EXPECT_EQ(dialog->Template().MainTable()->Columns[1].Value,
              QStringLiteral("ExcavationVolume * -1"));
}

// Hiding works through each band's condition, so all four bands stay in the copy. Moving row 3 up
// gives Title, Text, Text, Table.
TEST_F(LVXDesigner, HiddenBandsAreLeftOutAndMovedBandsReordered)
{
    auto dialog = MakeDialog();
    ASSERT_EQ(dialog->BandList->count(), 4);
    EXPECT_EQ(dialog->BandList->item(0)->text(), QStringLiteral("标题：方格土方量"));
    EXPECT_EQ(dialog->BandList->item(1)->text(), QStringLiteral("文字：按方格土质（有条件）"));
    EXPECT_EQ(dialog->BandList->item(2)->text(), QStringLiteral("表格：Square"));
    // Hide the conditional text band and the title.
    dialog->BandList->item(0)->setCheckState(Qt::Unchecked);
    dialog->BandList->item(1)->setCheckState(Qt::Unchecked);
    // The signature line goes above the table.
    dialog->BandList->setCurrentRow(3);
    dialog->BandUpButton->click();
    EXPECT_EQ(dialog->BandList->currentRow(), 2);

    TLVXPtr<TLVXMetaData> edited = new TLVXMetaData;
    edited->Template() = dialog->Template();
    const std::vector<TLVXBandKind> kinds{TLVXBandKind::Title, TLVXBandKind::Text,
                                          TLVXBandKind::Text, TLVXBandKind::Table};
    ASSERT_EQ(edited->Template().Bands.size(), kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(edited->Template().Bands[i].Kind, kinds[i]) << i;
    // Bands[2] is the moved signature line, which was never hidden, so it gains no condition.
    EXPECT_TRUE(edited->Template().Bands[2].Condition.isEmpty());

    // Builds from the saved text, so hiding and reordering must survive serialisation.
    const auto rows = MatrixTexts(*BuildReport(edited->SaveToText(), Project.Store.Get(), nullptr));
    EXPECT_EQ(FindRow(rows, "方格土方量"), -1);
    EXPECT_EQ(FindRow(rows, "按方格土质"), -1);
    EXPECT_LT(FindRow(rows, "计算：          校核：          审核："), FindRow(rows, "名称"));

    // Shown again, the text band gets its own condition back.
    dialog->BandList->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(dialog->Template().Bands[1].Condition,
              QStringLiteral("not Project.CalcWithSoilComposition"));
}

// Covers an empty, a simple and a compound condition. Hiding twice behaves like hiding once, and
// showing restores the condition exactly.
TEST_F(LVXDesigner, BandHiddenStateRoundTrips)
{
    for (const QString& condition :
         {QString(), QStringLiteral("Project.AutoH0"), QStringLiteral("a or (b and c)")}) {
        SCOPED_TRACE(condition.toStdString());
        TLVXBand band;
        band.Condition = condition;
        EXPECT_FALSE(TLVXDesignDialog::IsBandHidden(band));
        TLVXDesignDialog::SetBandHidden(band, true);
        EXPECT_TRUE(TLVXDesignDialog::IsBandHidden(band));
        TLVXDesignDialog::SetBandHidden(band, true);
        TLVXDesignDialog::SetBandHidden(band, false);
        EXPECT_FALSE(TLVXDesignDialog::IsBandHidden(band));
        EXPECT_EQ(band.Condition, condition);
    }
}

TEST_F(LVXDesigner, PreviewShowsABuildErrorAsRedText)
{
    auto dialog = MakeDialog();
    dialog->RefreshPreview();
    ASSERT_FALSE(dialog->Preview->HasError()) << dialog->Preview->ErrorText().toStdString();
    EXPECT_TRUE(dialog->Preview->ErrorLabel->isHidden());
    EXPECT_FALSE(dialog->Preview->PageView->isHidden());

    // The preview follows an edit after a short pause, not at once.
    dialog->ColumnList->setCurrentRow(1);
    // The unclosed parenthesis starts PreviewTimer but does not rebuild yet. The wait then allows
    // up to 3000 ms for the timed rebuild to fail.
    dialog->ExpressionBox->setEditText(QStringLiteral("abs(ExcavationVolume"));
    EXPECT_FALSE(dialog->Preview->HasError());
    EXPECT_TRUE(dialog->PreviewTimer->isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->Preview->HasError(); }, 3000));

    EXPECT_FALSE(dialog->Preview->ErrorLabel->isHidden());
    EXPECT_TRUE(dialog->Preview->PageView->isHidden());
    // The red error label replaces the page view and contains the error text. No pages remain.
    EXPECT_TRUE(dialog->Preview->ErrorLabel->text().contains(dialog->Preview->ErrorText()));
    EXPECT_TRUE(dialog->Preview->ErrorLabel->styleSheet().contains(QStringLiteral("red")));
    EXPECT_EQ(dialog->Preview->PageCount(), 0);

    // Mended, the pages come back.
    dialog->ExpressionBox->setEditText(QStringLiteral("abs(ExcavationVolume)"));
    dialog->RefreshPreview();
    EXPECT_FALSE(dialog->Preview->HasError());
    EXPECT_TRUE(dialog->Preview->ErrorLabel->isHidden());
    EXPECT_GE(dialog->Preview->PageCount(), 1);
}

TEST_F(LVXDesigner, PreviewPicksAPageOfALongReport)
{
    // Replaces the project after SetUp. MakeDialog reads Project.Store, so the dialog sees the
    // larger store.
    Project = MakeFakeProject({20, 10, false, false});
    auto dialog = MakeDialog();
    dialog->RefreshPreview();
    const int count = dialog->Preview->PageCount();
    ASSERT_GT(count, 1);
    EXPECT_EQ(dialog->Preview->PageBox->maximum(), count);
    dialog->Preview->ShowPage(count - 1);
    EXPECT_EQ(dialog->Preview->PageIndex(), count - 1);
    // A rebuild keeps the page shown while it still exists.
    dialog->MarginTopBox->setValue(20);
    dialog->RefreshPreview();
    // The rebuilt report may have fewer pages, so the shown index is clamped to the last page.
    EXPECT_EQ(dialog->Preview->PageIndex(), std::min(count - 1, dialog->Preview->PageCount() - 1));

    // Shown, the page is drawn white on grey with ink on it.
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    const QImage image = dialog->Preview->PageView->grab().toImage();
    int white = 0;
    int ink = 0;
    // Counts pure white pixels and dark pixels (lightness below 60). At least a tenth of the view
    // must be white, and some ink must be present.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            white += pixel == Qt::white;
            ink += pixel.lightness() < 60;
        }
    EXPECT_GT(white, image.width() * image.height() / 10);
    EXPECT_GT(ink, 0);
}

}  // namespace
