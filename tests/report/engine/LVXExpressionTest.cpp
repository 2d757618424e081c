// The template expression language over a small project.
#include <gtest/gtest.h>

#include "FakeProject.h"
#include "LVXDataContext.h"
#include "LVXParameters.h"

namespace {

// Fixture that evaluates expressions against a fake project of four squares and a parameter set;
// the helpers below share all three members.
class LVXExpressionTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so Project and Parameters exist before Context takes
    // pointers to their store and parameter set. Moving Context above them would hand it pointers
    // to objects not yet built.
    TFakeProject Project = MakeFakeProject({2, 2, false, false});
    TLVXPtr<TLVXParameters> Parameters{new TLVXParameters};
    TLVXDataContext Context{Project.Store.Get(), Parameters.Get()};

    // Parses, evaluates in Context and formats the result. Decimals -1 asks for the general form
    // seen in the LVXFormatNumber cases, while a fixed count pads or rounds numbers only.
    QString Text(const QString& expression, int decimals = -1)
    {
        return TLVXExpression::Parse(expression).Evaluate(Context).ToText(decimals);
    }
    // Returns the message of the ELVXEngine thrown by parsing or evaluating, or an empty string
    // when nothing is thrown, so a search for an expected fragment then fails.
    std::string Error(const QString& expression)
    {
        try {
            TLVXExpression::Parse(expression).Evaluate(Context);
        } catch (const ELVXEngine& error) {
            return error.what();
        }
        return {};
    }
};

TEST_F(LVXExpressionTest, EvaluatesTheLanguage)
{
    // Stored as Checker but read below as param('checker'), so parameter names match without
    // regard to case here, as project.sidelength does for fields.
    Parameters->SetValue("Checker", "李工");
    // Squares: ID 1..4, cut 0, -1.25, -2.5, -3.75; fill 0, 2.5, 5, 0; soil 0..3.
    const std::vector<std::pair<QString, QString>> cases = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"7 / 2", "3.5"},
        {"7 % 4", "3"},
        {"-2 - -3", "1"},
        {"1 / 0", ""},
        {"0.1 + 0.2", "0.3"},
        {"1e3", "1000"},
        {"'a' & 1", "a1"},
        {"\"x\" + 2", "x2"},
        {"'it''s'", "it's"},
        {"2 > 1 and not (1 = 2)", "是"},
        {"1 >= 2 or false", "否"},
        {"'abc' < 'abd'", "是"},
        {"null = null", "是"},
        {"null + 1", ""},
        {"abs(-2.5)", "2.5"},
        {"round(2.345, 2)", "2.35"},
        {"round(2.5)", "3"},
        {"round(2.675, 2)", "2.68"},  // the double lies below 2.675; the printed figure does not
        {"round(-2.5)", "-3"},
        {"format(2.675, 2)", "2.68"},
        {"format(1.005, 2)", "1.01"},
        {"format(2, 3)", "2.000"},
        {"format(-0.0001, 2)", "0.00"},
        {"if(1 > 2, 'yes', 'no')", "no"},
        {"IIF(true, 1, 2)", "1"},
        {"min(3, 1, 2) + max(3, 1, 2)", "4"},
        {"len('土方量')", "3"},
        {"param('checker')", "李工"},
        {"param('unknown')", ""},
        {"Project.Name", "示例工程"},
        {"project.sidelength * 2", "40"},
        {"Project.工程名称", "示例工程"},
        {"Project.AutoH0", "是"},
        {"Project.H0 + 'm'", "12.35m"},
        {"Square.Name", "A1"},
        {"sum(Square, abs(ExcavationVolume))", "7.5"},
        {"sum(Square.FillingVolume)", "7.5"},
        {"sum(Square.FillingVolume, SoilComposition = '松次石')", "2.5"},
        {"sum(Square, FillingVolume, SoilComposition = 2)", "5"},
        {"count(Square)", "4"},
        {"count(Square, FillingVolume > 0)", "2"},
        {"avg(Square, Row)", "1.5"},
        {"count(ChildSquare)", "0"},
        {"sum(Square, Square.Row * Col)", "9"},
        {"lookup(Square, ID, 3, Name)", "B1"},
        {"lookup(Square, Name, 'A2', FillingVolume)", "2.5"},
        {"lookup(Square, ID, 99, Name)", ""},
        {"count(Square, lookup(Square, ID, 5 - ID, Row) = 2)", "2"},
    };
    // No row is entered, so Square names the whole table. Worked sums: the cuts give 0 + 1.25 +
    // 2.5 + 3.75 = 7.5, and Row * Col gives 1·1 + 1·2 + 2·1 + 2·2 = 9. In the nested lookup, IDs 1
    // and 2 find IDs 4 and 3, which lie in row 2, while IDs 3 and 4 find row 1, so the count is 2.
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Text(expression), expected) << expression.toStdString();
}

TEST_F(LVXExpressionTest, EnumerationShowsItsItemAndCountsAsANumber)
{
    // Row index 2 counts from zero: it is the third square, with cut -2.5 and soil item 2. That
    // item prints as 普坚石 yet adds as the number 2.
    Context.EnterRow("Square", 2);
    EXPECT_EQ(Text("SoilComposition"), "普坚石");
    EXPECT_EQ(Text("SoilComposition + 1"), "3");
    EXPECT_EQ(Text("SoilComposition = '普坚石'"), "是");
    // Concatenation with & takes the item's text, not its number.
    EXPECT_EQ(Text("'土质：' & SoilComposition"), "土质：普坚石");
    // Fixed decimals do not turn an item into a number.
    EXPECT_EQ(Text("SoilComposition", 2), "普坚石");
    EXPECT_EQ(Text("ExcavationVolume", 2), "-2.50");
    Context.LeaveRow();
}

TEST(LVXFormatNumber, GeneralAndFixedFormats)
{
    const std::vector<std::tuple<double, int, QString>> cases = {
        {0, -1, "0"},         {1.5, -1, "1.5"},
        {-0.0, -1, "0"},      {1234567.25, -1, "1234567.25"},
        {1e20, -1, "1e+20"},  {2.0 / 3, -1, "0.6666666667"},
        {2.0 / 3, 2, "0.67"}, {-0.004, 2, "0.00"},
        {12, 0, "12"},        {-3.456, 1, "-3.5"},
    };
    for (const auto& [value, decimals, expected] : cases)
        EXPECT_EQ(LVXFormatNumber(value, decimals), expected) << value << " " << decimals;
}

// Construction heights and elevations arrive as decimal texts: a column's decimals apply
// to them exactly, and other texts are left alone.
TEST(LVXFormatNumber, DecimalTextsTakeTheColumnsDecimals)
{
    const std::vector<std::tuple<QString, int, QString>> cases = {
        {"0.0797226859581", 3, "0.080"}, {"-1.2345", 3, "-1.235"},
        {"12.5", 3, "12.500"},           {"12.5", -1, "12.5"},
        {"FG1_1", 3, "FG1_1"},           {"", 3, ""},
    };
    // FromText keeps the string as given, and ToText rounds it only when it reads as a decimal. So
    // 0.0797226859581 at 3 places becomes 0.080, keeping the trailing zero.
    for (const auto& [text, decimals, expected] : cases)
        EXPECT_EQ(TLVXValue::FromText(text).ToText(decimals), expected) << text.toStdString();
}

// Each message must contain the fragment that names what failed: the unknown function, table or
// field, or a word such as 不完整 for a dangling operator.
TEST_F(LVXExpressionTest, ErrorsSayWhatIsWrong)
{
    const std::vector<std::pair<QString, std::string>> cases = {
        {"1 +", "不完整"},
        {"(1", ")"},
        {"1 2", "多余"},
        {"'abc", "引号"},
        {"1 # 2", "#"},
        {"frob(1)", "frob"},
        {"abs(1, 2)", "abs"},
        {"sum(1, 2)", "sum"},
        {"lookup(Square.ID, 1, 2, 3)", "lookup"},
        {"Nowhere.Name", "Nowhere"},
        {"Project.Missing", "Missing"},
        {"Name", "Name"},
        {"sum(Square, Missing)", "Missing"},
        {"Page", "Page"},
    };
    for (const auto& [expression, expected] : cases) {
        // Name fails because no row is entered for a bare field to refer to, and Page fails
        // because page text mode is off, unlike in the template test below.
        const std::string message = Error(expression);
        EXPECT_NE(message.find(expected), std::string::npos)
            << expression.toStdString() << " -> " << message;
    }
}

QString Repeat(const QString& part, int times)
{
    return part.repeated(times);
}

TEST_F(LVXExpressionTest, DeepNestingIsRefusedNotACrash)
{
    // Far beyond what the stack holds without the limit, within the length limit.
    constexpr int deep = 15000;
    // Every case but the last sits 15000 levels deep; the last is one past
    // LVXMaxExpressionNesting. The unclosed run must also report nesting rather than a missing ),
    // so the limit stops parsing before the end of the text is reached.
    const std::vector<std::pair<const char*, QString>> cases = {
        {"parentheses", Repeat("(", deep) + "1" + Repeat(")", deep)},
        {"not", Repeat("not ", deep) + "true"},
        {"minus", Repeat("-", deep) + "1"},
        {"plus", Repeat("+", deep) + "1"},
        {"function arguments", Repeat("abs(", deep) + "1" + Repeat(")", deep)},
        {"unclosed parentheses", Repeat("(", deep)},
        {"just past the limit", Repeat("(", LVXMaxExpressionNesting + 1) + "1" +
                                    Repeat(")", LVXMaxExpressionNesting + 1)},
    };
    for (const auto& [name, expression] : cases) {
        const std::string message = Error(expression);
        // The same limit must hold for prefix operators and function calls as well as for
        // parentheses.
        EXPECT_NE(message.find("嵌套超过"), std::string::npos) << name << ": " << message;
        // The message shows the start of the text, not all of it.
        EXPECT_LT(message.size(), 1000u) << name;
    }
}

TEST_F(LVXExpressionTest, TooLongTextIsRefused)
{
    const QString text = "1" + Repeat("+1", LVXMaxExpressionLength / 2);
    // Guards that the built text really exceeds the limit before its refusal is checked.
    ASSERT_GT(text.size(), LVXMaxExpressionLength);
    const std::string message = Error(text);
    EXPECT_NE(message.find("上限"), std::string::npos) << message.substr(0, 300);
    // The refusal quotes only the start of the overlong text, keeping the message under 1000
    // bytes.
    EXPECT_LT(message.size(), 1000u);
}

TEST_F(LVXExpressionTest, LongChainsAtOneLevelEvaluate)
{
    // Chains of binary operators at one level do not count toward the nesting limit, so 40000
    // terms evaluate. Worked: 100 minus 40000 ones is -39900, and the sum of 5001 ones over 4
    // squares is 20004.
    const QString terms = "1" + Repeat("+1", 39999);
    const std::vector<std::pair<QString, QString>> cases = {
        {terms, "40000"},
        {"100" + Repeat("-1", 40000), "-39900"},
        {Repeat("1*", 30000) + "7", "7"},
        {"true" + Repeat(" and true", 10000), "是"},
        {"true" + Repeat(" and true", 10000) + " and false", "否"},
        {"false" + Repeat(" or false", 10000) + " or 1 = 1", "是"},
        {"'a'" + Repeat(" & 'b'", 5000), "a" + Repeat("b", 5000)},
        {"(" + terms + ") * 2", "80000"},
        {"if(" + terms + " = 40000, 'yes', 'no')", "yes"},
        {"sum(Square, 1" + Repeat(" + 1", 5000) + ")", "20004"},
        {Repeat("(", LVXMaxExpressionNesting) + "1" + Repeat(")", LVXMaxExpressionNesting) +
             Repeat(" + 1", 1000),
         "1001"},
        {Repeat("-", LVXMaxExpressionNesting) + "3", "3"},
        {Repeat("not ", LVXMaxExpressionNesting - 1) + "false", "是"},
    };
    // The cases with exactly LVXMaxExpressionNesting parentheses or minus signs show that the
    // limit itself is accepted. A failure prints only the first 60 characters.
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Text(expression), expected) << expression.left(60).toStdString();
}

// Templates interpolate {expression} parts, and {{ and }} stand for literal braces. A } inside a
// quoted string does not close its expression.
TEST(LVXTextTemplate, InterpolatesExpressions)
{
    TFakeProject project = MakeFakeProject({1, 1, false, false});
    // The context gets no parameter set, since these templates make no param() call.
    TLVXDataContext context(project.Store.Get(), nullptr);
    EXPECT_EQ(TLVXTextTemplate::Parse("{Project.Name}计算书").Evaluate(context), "示例工程计算书");
    EXPECT_EQ(TLVXTextTemplate::Parse("{{a}} {'}'}").Evaluate(context), "{a} }");
    // A template with no expression reports itself constant.
    EXPECT_TRUE(TLVXTextTemplate::Parse("plain").IsConstant());
    // An unclosed { or a lone } is refused at Parse, before any evaluation.
    EXPECT_THROW(TLVXTextTemplate::Parse("{Project.Name"), ELVXEngine);
    EXPECT_THROW(TLVXTextTemplate::Parse("a}"), ELVXEngine);
    // Page is known only in page text mode. The check asks only that some text lands between the
    // four fixed characters 第, space, space and 页.
    context.SetPageTextMode(true);
    const QString page = TLVXTextTemplate::Parse("第 {Page} 页").Evaluate(context);
    EXPECT_TRUE(page.startsWith("第 ") && page.size() > 4);
}

}  // namespace
