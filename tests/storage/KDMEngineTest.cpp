// The engine's records, fields, lookups and notifications, on a small schema of its own.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <vector>

#include "KDMEngineUtils.h"
#include "SchemaSupport.h"

namespace {

// Records every notification it gets.
struct TRecorder : IKDMFieldChangedHandler {
    // One heard notification: the record handle it named and the field name exactly as the
    // notification spelled it.
    struct TCall {
        IKDMRecord* Record;
        std::string Field;
    };
    std::vector<TCall> Calls;
    // Optional reaction run after the call is recorded, so a write made from here is recorded
    // after the change that caused it.
    std::function<void(const TKDMFieldChange&)> Then;
    void FieldChanged(const TKDMFieldChange& change) override
    {
        Calls.push_back({change.Record, change.FieldName});
        if (Then)
            Then(change);
    }
    // Counts recorded calls whose field name matches exactly; the comparison is case-sensitive, so
    // tests must use the schema's spelling.
    int Count(const std::string& field) const
    {
        int n = 0;
        for (auto& c : Calls) n += c.Field == field;
        return n;
    }
};

class KDMEngineTest : public ::testing::Test {
protected:
    // Builds one database with an Item table and a Totals table whose formulas sum over Item;
    // Prepare runs after every table is defined and before any record is made, and Totals gets its
    // single record, which Total() reads at index 0.
    void SetUp() override
    {
        Model = KDMEngine()->CreateModel(true, 0);
        auto db = Model->CreateDatabase("Site");
        TKDMFieldInfo id = Field("ID", dtInteger);
        // ID is marked auto-incrementing, so Add never sets it and each added record gets its own
        // ID.
        id.Properties.emplace_back("AutoInc", "True");
        Items =
            db->CreateTable({"Item",
                             "条目",
                             {id, Field("Name", dtString), Field("Amount", dtFloat, "0"),
                              Field("Count", dtInteger), Field("Active", dtBoolean, "True"),
                              Field("Text", dtString), Formula("Twice", dtFloat, "Amount * 2")}});
        Totals = db->CreateTable({"Totals",
                                  "合计",
                                  {Field("Bonus", dtFloat, "0"),
                                   Formula("Total", dtFloat, "Sum(Item, Amount, Active) + Bonus"),
                                   Formula("Actives", dtInteger, "Sum(Item, 1, Active)")}});
        Model->Prepare();
        auto totals = Totals->NewRecord();
        Totals->AddRecord(totals.Get());
    }

    // Adds a record with only Name and Amount set; Active takes its default True, so the record
    // counts in Total and Actives.
    TKDMPtr<IKDMRecord> Add(const std::string& name, double amount)
    {
        auto r = Items->NewRecord();
        r->FieldByName("Name")->SetAsString(name);
        r->FieldByName("Amount")->SetAsFloat(amount);
        Items->AddRecord(r.Get());
        return r;
    }
    double Total() { return Totals->RecordAt(0)->FieldByName("Total")->AsFloat(); }

    TKDMPtr<IKDMModel> Model;
    TKDMPtr<IKDMTable> Items, Totals;
};

TEST_F(KDMEngineTest, EngineReportsItsVersion)
{
    EXPECT_EQ(KDMEngine()->Version(), "2.5.13");
    EXPECT_TRUE(KDMVersionAccepted(KDMEngine()->Version()));
}

TEST_F(KDMEngineTest, FloatsWrittenAsTextUseTheGeneralFormat)
{
    auto r = Add("a", 0);
    auto text = r->FieldByName("Text");
    // Expected texts use at most 15 significant digits: 1/3 stops after fifteen threes, 0.1 + 0.2
    // rounds back to 0.3, and -0.0 prints without its sign.
    const std::pair<double, const char*> cases[] = {
        {11.0, "11"},   {1.0 / 3.0, "0.333333333333333"},   {0.1 + 0.2, "0.3"}, {-0.0, "0"},
        {-2.5, "-2.5"}, {123456789012.5, "123456789012.5"},
    };
    for (auto& [value, expected] : cases) {
        text->SetAsFloat(value);
        EXPECT_EQ(text->AsString(), expected) << value;
    }
    // The same general format applies when a float field reads its own value as text, and text
    // written to integer and boolean fields is parsed back.
    r->FieldByName("Amount")->SetAsFloat(11.0);
    EXPECT_EQ(r->FieldByName("Amount")->AsString(), "11");
    r->FieldByName("Count")->SetAsString("42");
    EXPECT_EQ(r->FieldByName("Count")->AsInteger(), 42);
    EXPECT_DOUBLE_EQ(r->FieldByName("Count")->AsFloat(), 42.0);
    r->FieldByName("Active")->SetAsString("false");
    EXPECT_FALSE(r->FieldByName("Active")->AsBoolean());
    EXPECT_EQ(r->FieldByName("Active")->AsString(), "False");
}

TEST_F(KDMEngineTest, TextThatIsNotANumberRaisesNamingFieldAndText)
{
    auto r = Add("a", 0);
    r->FieldByName("Text")->SetAsString("12,5");
    // The unary plus turns each captureless lambda into a plain function pointer, so the
    // initializer list has a single element type.
    for (auto read : {+[](IKDMField* f) { f->AsFloat(); }, +[](IKDMField* f) { f->AsInteger(); },
                      +[](IKDMField* f) { f->AsBoolean(); }}) {
        try {
            read(r->FieldByName("Text").Get());
            FAIL() << "no error";
        } catch (const EKDMException& e) {
            EXPECT_EQ(e.ErrorCode(), kdmeConvert);
            EXPECT_NE(std::string(e.what()).find("Text"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("12,5"), std::string::npos) << e.what();
        }
    }
    // Each of these is refused by both the float and the integer field, including special values
    // and hex notation.
    for (const char* bad : {"nan", "inf", "abc", "1.2.3", "0x10"}) {
        EXPECT_THROW(r->FieldByName("Amount")->SetAsString(bad), EKDMException) << bad;
        EXPECT_THROW(r->FieldByName("Count")->SetAsString(bad), EKDMException) << bad;
    }
    // An integer field rejects fractional text and an infinite float instead of truncating them.
    EXPECT_THROW(r->FieldByName("Count")->SetAsString("1.5"), EKDMException);
    EXPECT_THROW(r->FieldByName("Count")->SetAsFloat(std::numeric_limits<double>::infinity()),
                 EKDMException);
    EXPECT_DOUBLE_EQ(r->FieldByName("Amount")->AsFloat(), 0.0);  // failed writes change nothing
}

TEST_F(KDMEngineTest, SetNullEmptiesAField)
{
    auto r = Add("a", 5);
    r->FieldByName("Text")->SetAsString("x");
    // Nulling a field that held text makes it read as null and as empty text.
    r->FieldByName("Text")->SetNull(true);
    EXPECT_TRUE(r->FieldByName("Text")->IsNull());
    EXPECT_EQ(r->FieldByName("Text")->AsString(), "");
    r->FieldByName("Text")->SetAsString("");
    EXPECT_FALSE(r->FieldByName("Text")->IsNull());  // empty text is a value
    // A null float reads as 0 and as empty text; as the only Item, it leaves Total at 0 + 0 Bonus
    // = 0.
    r->FieldByName("Amount")->SetNull(true);
    EXPECT_EQ(r->FieldByName("Amount")->AsFloat(), 0.0);
    EXPECT_EQ(r->FieldByName("Amount")->AsString(), "");
    EXPECT_DOUBLE_EQ(Total(), 0.0);
}

TEST_F(KDMEngineTest, FieldNamesIgnoreCaseAndUnknownNamesRaise)
{
    auto r = Add("a", 1);
    // Lookup ignores case, but Info().Name keeps the schema's spelling.
    EXPECT_EQ(r->FieldByName("nAmE")->AsString(), "a");
    EXPECT_EQ(r->FieldByName("name")->Info().Name, "Name");
    // FindField returns an empty handle for an unknown name, while FieldByName raises.
    EXPECT_FALSE(r->FindField("Nme"));
    EXPECT_THROW(r->FieldByName("Nme"), EKDMException);
    EXPECT_THROW(Model->TableOf("Nothing", "Site"), EKDMException);
    EXPECT_THROW(Model->DatabaseByName("Elsewhere"), EKDMException);
    EXPECT_EQ(Model->TableOf("item", "site").Get(), Items.Get());
    EXPECT_EQ(Model->DatabaseAt(0)->FindTable("ITEM").Get(), Items.Get());
}

// Many fields whose names share their first and last bytes, or differ only in case or
// length: every name finds its own field, in any case, and near misses find none.
TEST(KDMFieldNames, EveryNameFindsItsOwnFieldAmongLookAlikes)
{
    // Each middle makes two look-alike names, one sharing the Longfield prefix and Tail_end suffix
    // and one sharing A and B, plus F0 to F39: 66 fields in all.
    std::vector<std::string> names;
    for (const char* middle : {"", "X", "Y", "XX", "XY", "YX", "Mid", "Mie", "Midd", "Middl",
                               "Middm", "Middle", "Middlf"}) {
        names.push_back(std::string("Longfield") + middle + "Tail_end");
        names.push_back(std::string("A") + middle + "B");
    }
    for (int i = 0; i < 40; ++i) names.push_back("F" + std::to_string(i));
    TKDMTableInfo info{"Wide", "", {}};
    for (const auto& name : names) info.Fields.push_back(Field(name, dtInteger));
    auto model = KDMEngine()->CreateModel(true, 0);
    auto table = model->CreateDatabase("Site")->CreateTable(info);
    model->Prepare();
    auto record = table->NewRecord();
    // Each field stores its own index, so a lookup that lands on the wrong field reads a different
    // number.
    for (int i = 0; i < static_cast<int>(names.size()); ++i)
        record->FieldByName(names[i])->SetAsInteger(i);
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        std::string upper = names[i], lower = names[i];
        for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(table->FieldIndex(names[i]), i) << names[i];
        EXPECT_EQ(table->FieldIndex(upper), i) << upper;
        EXPECT_EQ(record->FieldByName(lower)->AsInteger(), i) << lower;
    }
    // Near misses: one byte changed, one byte short, a trailing space, one past F39, a bare prefix
    // and the empty name must all give -1.
    for (const char* missing :
         {"LongfieldZTail_end", "LongfieldXTail_en", "AZB", "AB ", "F40", "F", "", "Longfield"}) {
        EXPECT_EQ(table->FieldIndex(missing), -1) << missing;
    }
}

TEST_F(KDMEngineTest, FindRecordFollowsAddsWritesAndDeletes)
{
    // Records N0 to N199 with Amount equal to their number; N200 was never added.
    for (int i = 0; i < 200; ++i) Add("N" + std::to_string(i), i);
    EXPECT_EQ(Items->FindRecord("Name", "N150")->FieldByName("Amount")->AsInteger(), 150);
    EXPECT_FALSE(Items->FindRecord("Name", "N200"));

    auto r = Items->FindRecord("Name", "N7");
    // Renaming through a field write must move the record in the lookup: the old name finds
    // nothing and the new one finds the same handle.
    r->FieldByName("Name")->SetAsString("Seven");
    EXPECT_FALSE(Items->FindRecord("Name", "N7"));
    EXPECT_EQ(Items->FindRecord("Name", "Seven").Get(), r.Get());

    // The first of several matches is the one added first, also after a delete.
    Add("Twin", 1);
    Add("Twin", 2);
    Add("Twin", 3);
    EXPECT_EQ(Items->FindRecord("Name", "Twin")->FieldByName("Amount")->AsInteger(), 1);
    // Deleting the first Twin (Amount 1) makes the Twin with Amount 2 the first match.
    Items->FindRecord("Name", "Twin")->Delete();
    EXPECT_EQ(Items->FindRecord("Name", "Twin")->FieldByName("Amount")->AsInteger(), 2);

    // Numeric fields match as numbers.
    auto id = Items->FindRecord("Name", "N10")->FieldByName("ID")->AsInteger();
    // The integer ID matches its decimal text, and "10.0" matches Amount 10 as a number even
    // though the texts differ.
    EXPECT_EQ(Items->FindRecord("ID", std::to_string(id))->FieldByName("Name")->AsString(), "N10");
    EXPECT_EQ(Items->FindRecord("Amount", "10.0")->FieldByName("Name")->AsString(), "N10");
    // Text that is no number matches nothing in an integer field rather than raising, while an
    // unknown field name raises.
    EXPECT_FALSE(Items->FindRecord("ID", "abc"));
    EXPECT_THROW(Items->FindRecord("Nope", "1"), EKDMException);
}

TEST_F(KDMEngineTest, RecordsKeepTheOrderOfAddingAcrossDeletes)
{
    // Handles are kept so deleted records can still be inspected afterwards.
    std::vector<TKDMPtr<IKDMRecord>> records;
    for (int i = 0; i < 10; ++i) records.push_back(Add("R" + std::to_string(i), i));
    records[0]->Delete();
    records[4]->Delete();
    records[9]->Delete();
    // R10 goes to the end rather than into a freed position: ten adds, three deletes and one more
    // add leave 8 records.
    Add("R10", 10);
    std::string order;
    auto view = Items->DefaultView();
    ASSERT_EQ(view->RecordCount(), 8);
    // The default view lists the same record handles at the same indexes as the table.
    for (int i = 0; i < Items->RecordCount(); ++i) {
        order += Items->RecordAt(i)->FieldByName("Name")->AsString() + " ";
        EXPECT_EQ(view->RecordAt(i).Get(), Items->RecordAt(i).Get());
    }
    EXPECT_EQ(order, "R1 R2 R3 R5 R6 R7 R8 R10 ");
    // Index 8 is one past the last of the 8 records.
    EXPECT_THROW(Items->RecordAt(8), EKDMException);
    EXPECT_THROW(Items->RecordAt(-1), EKDMException);

    // IDs are never handed out twice.
    EXPECT_GT(Items->RecordAt(7)->FieldByName("ID")->AsInteger(),
              records[9]->FieldByName("ID")->AsInteger());
    // A deleted record stays readable and refuses writes.
    EXPECT_FALSE(records[4]->InTable());
    EXPECT_EQ(records[4]->FieldByName("Name")->AsString(), "R4");
    EXPECT_THROW(records[4]->FieldByName("Name")->SetAsString("x"), EKDMException);
    // Deleting a record a second time raises.
    EXPECT_THROW(records[4]->Delete(), EKDMException);
}

TEST_F(KDMEngineTest, RecordsOfAnotherTableOrAddedTwiceAreRefused)
{
    // A new record belongs to no table until AddRecord; the failed add to Totals and the second
    // add to Items both leave the count at 1.
    auto r = Items->NewRecord();
    EXPECT_FALSE(r->InTable());
    EXPECT_THROW(Totals->AddRecord(r.Get()), EKDMException);
    Items->AddRecord(r.Get());
    EXPECT_THROW(Items->AddRecord(r.Get()), EKDMException);
    EXPECT_EQ(Items->RecordCount(), 1);
}

TEST_F(KDMEngineTest, HandlersHearWhoChangedWhatAndNotUnchangedWrites)
{
    auto a = Add("a", 1);
    TRecorder items, totals;
    // Each table has its own event, so a handler on Items hears nothing from Totals.
    Items->FieldChanged().AddHandler(&items);
    Totals->FieldChanged().AddHandler(&totals);
    EXPECT_TRUE(Items->FieldChanged().HasHandler(&items));
    EXPECT_FALSE(Items->FieldChanged().HasHandler(&totals));

    // The lookup uses lower case, but the notification carries the schema spelling; the write also
    // recomputes Total, so Totals hears Total once: 4 + 0 Bonus = 4.
    a->FieldByName("amount")->SetAsFloat(4);
    ASSERT_EQ(items.Calls.size(), 1u);
    EXPECT_EQ(items.Calls[0].Record, a.Get());
    EXPECT_EQ(items.Calls[0].Field, "Amount");  // as the schema spells it
    EXPECT_EQ(totals.Count("Total"), 1);
    EXPECT_DOUBLE_EQ(Total(), 4);

    // "4" parses to the 4 Amount already holds, and Name is rewritten with its own value, so
    // neither write notifies anyone.
    a->FieldByName("Amount")->SetAsString("4");  // the value it holds
    a->FieldByName("Name")->SetAsString("a");
    EXPECT_EQ(items.Calls.size(), 1u);
    EXPECT_EQ(totals.Calls.size(), 1u);

    a->FieldByName("Text")->SetAsString("note");  // no total depends on it
    EXPECT_EQ(items.Calls.size(), 2u);
    EXPECT_EQ(totals.Calls.size(), 1u);

    // Once removed, the handler hears nothing more; both recorders are detached before they go out
    // of scope.
    Items->FieldChanged().RemoveHandler(&items);
    a->FieldByName("Amount")->SetAsFloat(5);
    EXPECT_EQ(items.Calls.size(), 2u);
    Totals->FieldChanged().RemoveHandler(&totals);
}

TEST_F(KDMEngineTest, TotalsNotifyOnceAtTheOutermostEndUpdate)
{
    auto a = Add("a", 1), b = Add("b", 2);
    TRecorder items, totals;
    Items->FieldChanged().AddHandler(&items);
    Totals->FieldChanged().AddHandler(&totals);
    // Two nested batches; only the outer EndUpdate ends the batch.
    Model->BeginUpdate();
    Model->BeginUpdate();
    a->FieldByName("Amount")->SetAsFloat(10);
    b->FieldByName("Amount")->SetAsFloat(20);
    Add("c", 30);
    Add("d", 0);
    Model->EndUpdate();
    // Still inside the outer batch: items has heard a's Amount, b's Amount and b's Active, while
    // the two adds count as no writes.
    b->FieldByName("Active")->SetAsBoolean(false);
    EXPECT_EQ(items.Calls.size(), 3u);  // data fields as they change; adds are no writes
    EXPECT_EQ(totals.Calls.size(), 0u);
    // Read inside the batch, Total is a 10 + c 30 + d 0 = 40, since b is inactive, although no
    // total has been notified yet.
    EXPECT_DOUBLE_EQ(Total(), 40);  // read inside the batch: current all the same
    // The outermost EndUpdate notifies Total (from 3 to 40) and Actives (from 2 to a, c and d: 3)
    // once each.
    Model->EndUpdate();
    EXPECT_EQ(totals.Count("Total"), 1);
    EXPECT_EQ(totals.Count("Actives"), 1);
    EXPECT_DOUBLE_EQ(Total(), 40);
    EXPECT_EQ(Totals->RecordAt(0)->FieldByName("Actives")->AsInteger(), 3);
    // One EndUpdate more than BeginUpdate raises.
    EXPECT_THROW(Model->EndUpdate(), EKDMException);

    // A batch that ends where it began notifies nothing.
    Model->BeginUpdate();
    // Amount goes 10 to 11 and back to 10, so Total ends unchanged and its count stays at 1.
    a->FieldByName("Amount")->SetAsFloat(11);
    a->FieldByName("Amount")->SetAsFloat(10);
    Model->EndUpdate();
    EXPECT_EQ(totals.Count("Total"), 1);
    Items->FieldChanged().RemoveHandler(&items);
    Totals->FieldChanged().RemoveHandler(&totals);
}

TEST_F(KDMEngineTest, HandlersMayWriteAndDetachWhileNotified)
{
    auto a = Add("a", 1);
    TRecorder first, second;
    // The first handler keeps Count equal to Amount, and detaches the second one.
    first.Then = [&](const TKDMFieldChange& change) {
        // The handler writes Count from inside an Amount notification, so a Count notification
        // runs nested inside the Amount one.
        if (change.FieldName == "Amount") {
            change.Record->FieldByName("Count")->SetAsInteger(
                static_cast<std::int64_t>(change.Record->FieldByName("Amount")->AsFloat()));
            // The second handler is removed while the outer Amount notification is still in
            // progress, before it has reached that handler.
            Items->FieldChanged().RemoveHandler(&second);
        }
    };
    Items->FieldChanged().AddHandler(&first);
    Items->FieldChanged().AddHandler(&second);
    a->FieldByName("Amount")->SetAsFloat(7);
    EXPECT_EQ(a->FieldByName("Count")->AsInteger(), 7);
    EXPECT_EQ(first.Count("Count"), 1);
    // The second handler heard the nested Count change before it was removed, and
    // nothing after.
    EXPECT_EQ(second.Count("Amount"), 0);
    Items->FieldChanged().RemoveHandler(&first);
}

TEST_F(KDMEngineTest, ComputedFieldsAreReadOnly)
{
    auto a = Add("a", 1.5);
    EXPECT_DOUBLE_EQ(a->FieldByName("Twice")->AsFloat(), 3.0);
    try {
        // Twice is computed as Amount * 2, so 1.5 gives 3.0; writing it raises with kdmeReadOnly.
        a->FieldByName("Twice")->SetAsFloat(1);
        FAIL();
    } catch (const EKDMException& e) {
        EXPECT_EQ(e.ErrorCode(), kdmeReadOnly);
    }
}

TEST_F(KDMEngineTest, HandlesOutliveTheirModel)
{
    auto a = Add("a", 1);
    auto field = a->FieldByName("Name");
    // Drops the fixture's own references, so only the record and field handles remain.
    Items = nullptr;
    Totals = nullptr;
    Model = nullptr;
    EXPECT_EQ(field->AsString(), "a");
    EXPECT_FALSE(a->InTable());
    // The record now reports no table; reading still works, while a write raises.
    EXPECT_FALSE(a->Table());
    EXPECT_THROW(field->SetAsString("b"), EKDMException);
}

}  // namespace
