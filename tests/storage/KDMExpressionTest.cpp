// The formulas of computed fields: the language, its errors and totals kept over changes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "KDMEngineUtils.h"
#include "SchemaSupport.h"

namespace {

// A table "Row" with a few data fields and one computed field "F" of the given formula,
// and a one-record table "Head" with a value V.
struct TFormulaModel {
    TKDMPtr<IKDMModel> Model;
    TKDMPtr<IKDMTable> Rows, Head;

    // Builds and prepares the whole model in the constructor, so a formula the engine refuses
    // makes the constructor throw; FormulaErrorTest relies on that. The formula's type defaults to
    // text, which lets every evaluation case compare F through AsString.
    explicit TFormulaModel(const std::string& formula, TKDMDataType type = dtString)
    {
        Model = KDMEngine()->CreateModel(true, 0);
        auto db = Model->CreateDatabase("D");
        // Head gives Row's formulas a second table to name, as in Coalesce(S, Head.V) and the
        // refused Lookup(Head, V, A).
        Head = db->CreateTable({"Head", "", {Field("V", dtString)}});
        Rows = db->CreateTable(
            {"Row",
             "",
             {Field("A", dtFloat), Field("B", dtFloat), Field("S", dtString), Field("T", dtString),
              Field("Flag", dtBoolean), Formula("F", type, formula)}});
        // A refused formula reaches the caller from this constructor, either at CreateTable or at
        // this Prepare; both tables exist before Prepare runs.
        Model->Prepare();
    }
    // Sets all four data fields (Flag stays unset) and appends the record, then hands it back so
    // the caller can read F from it.
    TKDMPtr<IKDMRecord> Add(double a, double b, const std::string& s = "",
                            const std::string& t = "")
    {
        auto r = Rows->NewRecord();
        r->FieldByName("A")->SetAsFloat(a);
        r->FieldByName("B")->SetAsFloat(b);
        r->FieldByName("S")->SetAsString(s);
        r->FieldByName("T")->SetAsString(t);
        Rows->AddRecord(r.Get());
        return r;
    }
};

// One row of the language table: the formula, the values for A, B, S and T, and the text F must
// show. An error shows as the empty string, as the division-by-zero case expects.
struct TEvalCase {
    const char* Formula;
    double A, B;
    const char* S;
    const char* T;
    const char* Expected;  // AsString of F
};

class FormulaEvalTest : public ::testing::TestWithParam<TEvalCase> {};

TEST_P(FormulaEvalTest, Evaluates)
{
    const auto& c = GetParam();
    // Each case builds its own model, because a formula belongs to the schema and is fixed once
    // the model is prepared.
    TFormulaModel m(c.Formula);
    // The single Head record gets V = "7.5" before the Row record is added; only the Coalesce(S,
    // Head.V) case reads it.
    auto head = m.Head->NewRecord();
    head->FieldByName("V")->SetAsString("7.5");
    m.Head->AddRecord(head.Get());
    auto r = m.Add(c.A, c.B, c.S, c.T);
    // The formula goes into the failure message, so a failing case names itself.
    EXPECT_EQ(r->FieldByName("F")->AsString(), c.Expected) << c.Formula;
}

// Pairs pin precedence: with A = 1 and B = 3, A + B * 2 is 1 + 6 = 7 while (A + B) * 2 is 4 * 2 =
// 8; A - B - 1 with 10 and 3 is (10 - 3) - 1 = 6, not 10 - (3 - 1) = 8. Coalesce passes over blank
// values: S of two spaces yields T, and all-blank arguments yield empty. DecimalSub gives 10.5 -
// 10.2 as exactly "0.3", takes exponent text such as 1e3, and shows empty for an empty or
// non-numeric operand.
INSTANTIATE_TEST_SUITE_P(
    Language, FormulaEvalTest,
    ::testing::Values(
        TEvalCase{"A + B * 2", 1, 3, "", "", "7"}, TEvalCase{"(A + B) * 2", 1, 3, "", "", "8"},
        TEvalCase{"A - B - 1", 10, 3, "", "", "6"},  // left to right
        TEvalCase{"-A * -B", 2, 3, "", "", "6"}, TEvalCase{"A / B", 1, 4, "", "", "0.25"},
        TEvalCase{"A / B", 1, 0, "", "", ""},  // division by zero is an error, shown empty
        TEvalCase{"If(A > B, 'more', 'less')", 2, 1, "", "", "more"},
        TEvalCase{"If(A >= B and not (A = 3), 1, 0)", 3, 1, "", "", "0"},
        TEvalCase{"If(A < 0 or B <> 1, 1, 0)", 3, 1, "", "", "0"},
        TEvalCase{"Abs(A - B)", 1, 4, "", "", "3"},
        TEvalCase{"S & '-' & T", 0, 0, "x", "it's", "x-it's"},
        TEvalCase{"'it''s'", 0, 0, "", "", "it's"},
        TEvalCase{"Coalesce(S, T, 'none')", 0, 0, "  ", "t", "t"},
        TEvalCase{"Coalesce(S, T)", 0, 0, "", " ", ""},
        TEvalCase{"Coalesce(S, Head.V)", 0, 0, "", "", "7.5"},
        TEvalCase{"DecimalSub(S, T)", 0, 0, "10.5", "10.2", "0.3"},
        TEvalCase{"DecimalSub(S, T)", 0, 0, "", "10.2", ""},
        TEvalCase{"DecimalSub(S, T)", 0, 0, "1e3", "0.001", "999.999"},
        TEvalCase{"DecimalSub(S, T)", 0, 0, "x1", "2", ""},  // not a number: an error
        TEvalCase{"S + 1", 0, 0, "2.5", "", "3.5"},
        TEvalCase{"S + 1", 0, 0, "", "", "1"},  // empty counts as 0
        TEvalCase{"IsBlank(S)", 0, 0, " ", "", "True"},
        TEvalCase{"Trim(S)", 0, 0, "  a b ", "", "a b"},
        TEvalCase{"A + b", 1, 2, "", "", "3"}));  // names ignore case

// Each formula must be refused with the schema code and a message that names the field as "Row.F".
// The list covers unfinished syntax, unknown fields, tables and functions, wrong argument counts,
// an unclosed quote, a malformed number, a table summing itself, a three-argument Lookup where
// other uses pass four, and a field reading itself.
TEST(FormulaErrorTest, BadFormulasAreRefusedNamingTheField)
{
    const char* bad[] = {
        "A +",
        "(A",
        "A B",
        "Nope + 1",
        "Row.Nope",
        "Other.A",
        "Frobnicate(A)",
        "Abs(A, B)",
        "If(A, B)",
        "'open",
        "1.2.3",
        "Sum(Row, A)",  // a table may not sum itself
        "Lookup(Head, V, A)",
        "F + 1",  // reads itself
    };
    for (const char* formula : bad) {
        // Tags every failure in this pass of the loop with the formula that caused it.
        SCOPED_TRACE(formula);
        try {
            TFormulaModel m(formula);
            FAIL() << "accepted";
        } catch (const EKDMException& e) {
            // Both the code and the field name are checked, so a refusal for another reason, or
            // one that names a different field, does not pass.
            EXPECT_EQ(e.ErrorCode(), kdmeSchema);
            EXPECT_NE(std::string(e.what()).find("Row.F"), std::string::npos) << e.what();
        }
    }
}

// Cycles that close only through other fields must also be found; each refusal must carry the
// cycle wording and name the field given in Named.
TEST(FormulaErrorTest, CyclesThroughOtherFieldsAreRefused)
{
    struct TCase {
        const char* Name;
        std::vector<TKDMFieldInfo> Fields;
        const char* Named;  // the field the refusal names
    };
    // In the first case X reads Y, Y reads Z and Z reads X, so no field names itself, yet the
    // three form a loop and the refusal is expected to name T.X.
    const TCase cases[] = {
        {"through two other fields",
         {Formula("X", dtFloat, "Y + 1"), Formula("Y", dtFloat, "Z * 2"),
          Formula("Z", dtFloat, "X")},
         "T.X"},
        // Finding the record reads G on every record, and G reads the lookup again: this
        // once recursed without end.
        {"through the key field a lookup searches",
         {Field("K", dtInteger), Formula("F", dtFloat, "Lookup(T, G, K, K)"),
          Formula("G", dtInteger, "F + 1")},
         "T.F"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto model = KDMEngine()->CreateModel(true, 0);
        auto db = model->CreateDatabase("D");
        // Creating the table is expected to succeed; the cycle is only looked for when the whole
        // model is prepared.
        db->CreateTable({"T", "", c.Fields});
        try {
            model->Prepare();
            // ADD_FAILURE rather than FAIL, so the remaining cases still run after one is wrongly
            // accepted.
            ADD_FAILURE() << "prepared";
        } catch (const EKDMException& e) {
            EXPECT_NE(std::string(e.what()).find("循环"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.Named), std::string::npos) << e.what();
        }
    }
}

// Totals over records, through a lookup to a parent table, kept step by step, against
// the same totals computed directly from the records.
TEST(FormulaTotalsTest, IncrementalSumsMatchDirectSums)
{
    auto model = KDMEngine()->CreateModel(true, 0);
    auto db = model->CreateDatabase("D");
    // ID numbers itself as parents are added. Children later pick a PID from 1 to 25 against only
    // 20 parents, so some find no parent.
    TKDMFieldInfo id = Field("ID", dtInteger);
    id.Properties.emplace_back("AutoInc", "True");
    auto parents =
        db->CreateTable({"Parent", "", {id, Field("On", dtBoolean), Field("W", dtFloat)}});
    // Weighted multiplies X by the W of the parent whose ID equals PID; whenever X, PID or that
    // parent's W changes, Weighted changes, and the Sum in Head must follow.
    auto children =
        db->CreateTable({"Child",
                         "",
                         {Field("PID", dtInteger), Field("X", dtFloat),
                          Formula("Weighted", dtFloat, "X * Lookup(Parent, ID, PID, W)")}});
    // Total adds Weighted only for children whose parent's On is true; Parents sums the constant 1
    // over Parent, so it counts parent records.
    auto head = db->CreateTable(
        {"Head",
         "",
         {Formula("Total", dtFloat, "Sum(Child, Weighted, Lookup(Parent, ID, PID, On))"),
          Formula("Parents", dtFloat, "Sum(Parent, 1)")}});
    model->Prepare();
    // The single Head record exists before any Parent or Child, so each value it reports later was
    // reached only through step-by-step updates.
    auto h = head->NewRecord();
    head->AddRecord(h.Get());

    // A fixed seed makes the 2000 steps the same on every run, so a failing step number can be
    // replayed.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> value(-1000, 1000);
    // Recomputes Total from the records alone: for each child it finds the parent by ID, as text,
    // and adds the child's Weighted only when that parent exists and is On. It never reads Head,
    // so agreement checks the kept total against a fresh one.
    auto direct = [&]() {
        double sum = 0;
        for (int i = 0; i < children->RecordCount(); ++i) {
            auto c = children->RecordAt(i);
            auto p = parents->FindRecord("ID", c->FieldByName("PID")->AsString());
            if (p && p->FieldByName("On")->AsBoolean())
                sum += c->FieldByName("Weighted")->AsFloat();
        }
        return sum;
    };
    // Every third parent (i = 0, 3, 6, ...) starts with On false, and W cycles 0, 1, 2, 3, so both
    // the condition and the weight vary, and W = 0 makes some terms zero.
    for (int i = 0; i < 20; ++i) {
        auto p = parents->NewRecord();
        p->FieldByName("On")->SetAsBoolean(i % 3 != 0);
        p->FieldByName("W")->SetAsFloat(i % 4);
        parents->AddRecord(p.Get());
    }
    // Kind 0 adds a child, 1 deletes one, 2 flips a parent's On, 3 changes a parent's W, 4 moves a
    // child to another PID, and 5 or 6 change a child's X, so X edits are drawn twice as often as
    // the others.
    for (int step = 0; step < 2000; ++step) {
        int kind = static_cast<int>(random() % 7);
        // While there are fewer than five children a child is always added, so the branches below
        // never take random() % 0 on an empty table.
        if (kind == 0 || children->RecordCount() < 5) {
            auto c = children->NewRecord();
            c->FieldByName("PID")->SetAsInteger(1 +
                                                static_cast<int>(random() % 25));  // some orphans
            c->FieldByName("X")->SetAsFloat(value(random));
            children->AddRecord(c.Get());
        } else if (kind == 1) {
            // A deleted child's weighted value must leave the kept Total.
            children->RecordAt(static_cast<int>(random() % children->RecordCount()))->Delete();
        } else if (kind == 2) {
            auto p = parents->RecordAt(static_cast<int>(random() % parents->RecordCount()));
            // Flipping On changes whether all of that parent's children count, without any child
            // record changing.
            p->FieldByName("On")->SetAsBoolean(!p->FieldByName("On")->AsBoolean());
        } else if (kind == 3) {
            auto p = parents->RecordAt(static_cast<int>(random() % parents->RecordCount()));
            // A new W reaches Total in two steps: through the Lookup in each child's Weighted,
            // then through the Sum.
            p->FieldByName("W")->SetAsFloat(static_cast<double>(random() % 5));
        } else if (kind == 4) {
            auto c = children->RecordAt(static_cast<int>(random() % children->RecordCount()));
            // Moving a child can change its weight and its condition at once, or leave it without
            // a parent.
            c->FieldByName("PID")->SetAsInteger(1 + static_cast<int>(random() % 25));
        } else {
            auto c = children->RecordAt(static_cast<int>(random() % children->RecordCount()));
            c->FieldByName("X")->SetAsFloat(value(random));
        }
        // Checked every 100 steps; ASSERT stops at the first divergence, and the message gives its
        // step.
        if (step % 100 == 0) {
            ASSERT_NEAR(h->FieldByName("Total")->AsFloat(), direct(), 1e-6) << "step " << step;
        }
    }
    EXPECT_NEAR(h->FieldByName("Total")->AsFloat(), direct(), 1e-6);
    // No parent is added or deleted after the first 20, so counting them must still give 20.
    EXPECT_EQ(h->FieldByName("Parents")->AsInteger(), 20);
}

}  // namespace

// Sum terms and conditions of plain arithmetic over stored fields take a shorter road
// than other formulas; over every kind of value a field can hold (empty, numbers, flags,
// number texts, other texts, zero divisors) both roads must give the same total.
TEST(FormulaTotalsTest, ArithmeticTermsAgreeWithTheGeneralEvaluation)
{
    auto model = KDMEngine()->CreateModel(true, 0);
    auto db = model->CreateDatabase("D");
    auto items = db->CreateTable({"Item",
                                  "",
                                  {Field("A", dtFloat), Field("B", dtInteger),
                                   Field("C", dtBoolean), Field("T", dtString)}});
    // The term mixes a function, a product with the flag C, unary minus and a division by B - 1,
    // which is zero when B = 1; C is also the condition. ShortByNumber adds the text T to a
    // number, so each text conversion must match on both roads.
    const std::string term = "Abs(A) - B * C + -A / (B - 1)";
    // If(...) is outside the short road, so these evaluate the same term the long way.
    auto head = db->CreateTable(
        {"Head",
         "",
         {Formula("Short", dtFloat, "Sum(Item, " + term + ", C)"),
          Formula("Long", dtFloat, "Sum(Item, If(1 = 1, " + term + ", 0), If(1 = 1, C, 0))"),
          Formula("ShortByNumber", dtFloat, "Sum(Item, A * 3 + T, B)"),
          Formula("LongByNumber", dtFloat,
                  "Sum(Item, If(1 = 1, A * 3 + T, 0), If(1 = 1, B, 0))")}});
    model->Prepare();
    // The Head record is added before any item, so both roads keep their totals up from the first
    // record on.
    auto h = head->NewRecord();
    head->AddRecord(h.Get());

    // A fixed seed makes the 400 records and the later edits the same on every run.
    std::mt19937 random(5);
    // The texts cover empty, blank, a decimal, exponent notation, a non-number and zero, so A * 3
    // + T meets each conversion.
    const char* texts[] = {"", " ", "2.5", "-1e3", "abc", "0"};
    for (int i = 0; i < 400; ++i) {
        auto r = items->NewRecord();
        // Each of A, B and C is left unset about one time in five, so empty fields also reach both
        // roads.
        if (random() % 5)
            r->FieldByName("A")->SetAsFloat(static_cast<double>(random() % 2001) / 8 - 125);
        if (random() % 5)
            r->FieldByName("B")->SetAsInteger(static_cast<int>(random() % 5) -
                                              1);  // 1 divides by zero
        if (random() % 5)
            r->FieldByName("C")->SetAsBoolean(random() % 2);
        // Indexes 0 to 5, the six texts above.
        r->FieldByName("T")->SetAsString(texts[random() % 6]);
        items->AddRecord(r.Get());
        // Every 50 records both pairs must be exactly equal, not merely close: the two roads must
        // give the same total.
        if (i % 50 == 49) {
            ASSERT_EQ(h->FieldByName("Short")->AsFloat(), h->FieldByName("Long")->AsFloat());
            ASSERT_EQ(h->FieldByName("ShortByNumber")->AsFloat(),
                      h->FieldByName("LongByNumber")->AsFloat());
        }
    }
    // And kept up as the records change.
    for (int i = 0; i < 400; ++i) {
        // The second phase rewrites only B and C of existing records, so changes of both the term
        // and the condition must be kept up, not only additions.
        auto r = items->RecordAt(static_cast<int>(random() % items->RecordCount()));
        r->FieldByName("B")->SetAsInteger(static_cast<int>(random() % 5) - 1);
        r->FieldByName("C")->SetAsBoolean(random() % 2);
    }
    EXPECT_EQ(h->FieldByName("Short")->AsFloat(), h->FieldByName("Long")->AsFloat());
    EXPECT_EQ(h->FieldByName("ShortByNumber")->AsFloat(),
              h->FieldByName("LongByNumber")->AsFloat());
    // Rules out agreement that holds only because neither road counts anything.
    EXPECT_NE(h->FieldByName("Short")->AsFloat(), 0);
}
