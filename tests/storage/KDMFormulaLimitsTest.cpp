// Formulas come from project files: hostile ones (deep, long, exploding through other
// computed fields) are refused with the field's name, and long ones within the limits
// evaluate exactly as short ones do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KDMEngineUtils.h"
#include "SchemaSupport.h"

namespace {

std::string Repeat(const std::string& part, int count)
{
    std::string text;
    text.reserve(part.size() * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) text += part;
    return text;
}

// A table "Row" with A, Flag and a computed field F of the formula.
TKDMPtr<IKDMModel> FormulaModel(const std::string& formula)
{
    auto model = KDMEngine()->CreateModel(true, 0);
    auto db = model->CreateDatabase("D");
    db->CreateTable(
        {"Row",
         "",
         {Field("A", dtFloat), Field("Flag", dtBoolean), Formula("F", dtString, formula)}});
    model->Prepare();
    return model;
}

// The message of the EKDMException that preparing the model raises; empty when none.
template <class TMake>
std::string PrepareError(TMake make)
{
    try {
        make();
    } catch (const EKDMException& e) {
        EXPECT_EQ(e.ErrorCode(), kdmeSchema) << e.what();
        return e.what();
    }
    return {};
}

struct THostileCase {
    const char* Name;
    std::string Formula;
    const char* Reason;
};

void PrintTo(const THostileCase& c, std::ostream* os)
{
    *os << c.Name;
}

class FormulaHostileTest : public ::testing::TestWithParam<THostileCase> {};

TEST_P(FormulaHostileTest, IsRefusedNamingTheField)
{
    const auto& c = GetParam();
    std::string message = PrepareError([&] { FormulaModel(c.Formula); });
    ASSERT_FALSE(message.empty()) << "accepted";
    EXPECT_NE(message.find("Row.F"), std::string::npos) << message;
    EXPECT_NE(message.find(c.Reason), std::string::npos) << message;
    // The formula is quoted cut short, not whole.
    EXPECT_LT(message.size(), 400u) << message.substr(0, 400);
}

INSTANTIATE_TEST_SUITE_P(
    Formula, FormulaHostileTest,
    ::testing::Values(
        THostileCase{"NestedBrackets", Repeat("(", 30000) + "A" + Repeat(")", 30000), "嵌套"},
        THostileCase{"NestedNots", Repeat("not ", 15000) + "Flag", "嵌套"},
        THostileCase{"MinusSigns", Repeat("-", 60000) + "A", "嵌套"},
        THostileCase{"NestedCalls", Repeat("Abs(", 10000) + "A" + Repeat(")", 10000), "嵌套"},
        THostileCase{"HundredThousandBrackets", Repeat("(", 100000) + "A" + Repeat(")", 100000),
                     "过长"},
        THostileCase{"OneLevelTooDeep", Repeat("(", 64) + "A" + Repeat(")", 64), "嵌套"},
        THostileCase{"MillionTerms", "1" + Repeat(" + 1", 1000000), "过长"},
        THostileCase{"HundredThousandAnds", "Flag" + Repeat(" and Flag", 100000), "过长"}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TLongCase {
    const char* Name;
    std::string Formula;
    double A;
    std::string Expected;  // AsString of F
};

void PrintTo(const TLongCase& c, std::ostream* os)
{
    *os << c.Name;
}

class FormulaLongChainTest : public ::testing::TestWithParam<TLongCase> {};

TEST_P(FormulaLongChainTest, EvaluatesLeftToRight)
{
    const auto& c = GetParam();
    auto model = FormulaModel(c.Formula);
    auto rows = model->DatabaseAt(0)->TableByName("Row");
    auto r = rows->NewRecord();
    r->FieldByName("A")->SetAsFloat(c.A);
    r->FieldByName("Flag")->SetAsBoolean(true);
    rows->AddRecord(r.Get());
    EXPECT_EQ(r->FieldByName("F")->AsString(), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Formula, FormulaLongChainTest,
    ::testing::Values(
        TLongCase{"Sum", "1" + Repeat(" + 1", 16000), 0, "16001"},
        TLongCase{"Difference", "A" + Repeat(" - 1", 16000), 20000, "4000"},
        TLongCase{"ProductAndQuotient", "A" + Repeat(" * 3 / 3", 7000), 0.1, "0.1"},
        // Rounding happens at every step, left to right: 0.1 + 0.2 first.
        TLongCase{"RoundsStepByStep", "0.1 + 0.2 - 0.3" + Repeat(" + 0", 10000), 0,
                  "5.55111512312578E-17"},
        TLongCase{"Ands", "Flag" + Repeat(" and A = 1", 6000), 1, "True"},
        TLongCase{"AndsOneFalse", "Flag" + Repeat(" and A = 1", 6000) + " and A = 2", 1, "False"},
        TLongCase{"Ors", "A = 2" + Repeat(" or A = 2", 6000) + " or Flag", 1, "True"},
        TLongCase{"Joined", "'x'" + Repeat(" & 'x'", 9000), 0, std::string(9001, 'x')},
        // A text joined in and then added to: the whole joined text is the number.
        TLongCase{"JoinedThenAdded", "1 & 2 & 3 + A", 4, "127"},
        TLongCase{"AddedThenJoined", "1 + 2 & 3 + A", 4, "37"},
        TLongCase{"NestedWithinTheLimit", Repeat("(", 60) + "A" + Repeat(")", 60), 7, "7"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A sum's term over a long chain: the fast path for plain arithmetic and the general one.
TEST(FormulaLongChainSumTest, SumsALongTermOverRecords)
{
    auto model = KDMEngine()->CreateModel(true, 0);
    auto db = model->CreateDatabase("D");
    auto rows = db->CreateTable({"Row", "", {Field("A", dtFloat), Field("T", dtString)}});
    auto head = db->CreateTable(
        {"Head",
         "",
         {Formula("Fast", dtFloat, "Sum(Row, A" + Repeat(" + A", 15000) + ")"),
          Formula("General", dtFloat, "Sum(Row, T" + Repeat(" + T", 15000) + ")")}});
    model->Prepare();
    auto h = head->NewRecord();
    head->AddRecord(h.Get());
    for (int a : {1, 2, 3}) {
        auto r = rows->NewRecord();
        r->FieldByName("A")->SetAsFloat(a);
        r->FieldByName("T")->SetAsString(std::to_string(a));
        rows->AddRecord(r.Get());
    }
    EXPECT_EQ(h->FieldByName("Fast")->AsFloat(), 15001.0 * 6);
    EXPECT_EQ(h->FieldByName("General")->AsFloat(), 15001.0 * 6);
}

// Computed fields X1 … Xn of one table, each made of the next by the given pattern
// ("{} + {}" reads the next twice), the last reading the stored field A.
TKDMPtr<IKDMModel> FieldChain(int count, const std::string& pattern)
{
    std::vector<TKDMFieldInfo> fields{Field("A", dtFloat)};
    for (int i = 1; i <= count; ++i) {
        std::string next = i == count ? "A" : "X" + std::to_string(i + 1);
        std::string formula;
        for (char c : pattern) {
            if (c == '#')
                formula += next;
            else
                formula += c;
        }
        fields.push_back(Formula("X" + std::to_string(i), dtFloat, formula));
    }
    auto model = KDMEngine()->CreateModel(true, 0);
    model->CreateDatabase("D")->CreateTable({"T", "", fields});
    model->Prepare();
    return model;
}

struct TChainCase {
    const char* Name;
    int Count;
    const char* Pattern;  // # is the next field
    const char* Reason;
};

void PrintTo(const TChainCase& c, std::ostream* os)
{
    *os << c.Name;
}

class FormulaFieldChainTest : public ::testing::TestWithParam<TChainCase> {};

// Each of these would take exponential time or stack on every read.
TEST_P(FormulaFieldChainTest, IsRefusedNamingAField)
{
    const auto& c = GetParam();
    std::string message = PrepareError([&] { FieldChain(c.Count, c.Pattern); });
    ASSERT_FALSE(message.empty()) << "accepted";
    EXPECT_NE(message.find("字段 T.X"), std::string::npos) << message;
    EXPECT_NE(message.find(c.Reason), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(Formula, FormulaFieldChainTest,
                         ::testing::Values(TChainCase{"FortyReadingTheNextTwice", 40, "# + #", ""},
                                           TChainCase{"TwelveReadingTheNextThrice", 12, "# + # + #",
                                                      "展开"},
                                           TChainCase{"FiftyThousandInARow", 50000, "# + 1", "层"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FormulaFieldChainAcceptedTest, ChainsWithinTheLimitsReadExactly)
{
    struct TCase {
        int Count;
        const char* Pattern;
        double (*Step)(double next);
    } cases[] = {
        {8, "# + #", [](double x) { return x + x; }},
        {16, "# + 1", [](double x) { return x + 1; }},
        {6, "# * # - #", [](double x) { return x * x - x; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Pattern);
        auto model = FieldChain(c.Count, c.Pattern);
        auto table = model->DatabaseAt(0)->TableByName("T");
        auto r = table->NewRecord();
        r->FieldByName("A")->SetAsFloat(1.5);
        table->AddRecord(r.Get());
        double expected = 1.5;
        for (int i = 0; i < c.Count; ++i) expected = c.Step(expected);
        EXPECT_EQ(r->FieldByName("X1")->AsFloat(), expected);
    }
}

}  // namespace
