// Feeds arbitrary text to the data engine's formula language: up to five lines become the
// formulas of four computed fields of a record table and of one field of a table that may
// sum over it, so that references between computed fields, cycles, lookups and totals are
// all reached. When the model prepares, records are added, every computed field is read,
// a stored value is changed and everything is read again. Refusals (EKDMException) are
// expected; anything else is a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "KDMInterface.h"
#include "KDMModelImpl.h"

namespace {

TKDMFieldInfo Stored(const char* name, TKDMDataType type)
{
    TKDMFieldInfo f;
    f.Name = name;
    f.Caption = name;
    f.DataType = type;
    return f;
}

TKDMFieldInfo Computed(const char* name, TKDMDataType type, std::string formula)
{
    TKDMFieldInfo f = Stored(name, type);
    f.Kind = fkExpr;
    f.Formula = std::move(formula);
    return f;
}

std::vector<std::string> Formulas(std::string_view input)
{
    std::vector<std::string> lines;
    while (lines.size() < 4) {
        auto end = input.find('\n');
        if (end == std::string_view::npos)
            break;
        lines.emplace_back(input.substr(0, end));
        input.remove_prefix(end + 1);
    }
    lines.emplace_back(input);
    // Fields without a formula of the input read a stored field.
    while (lines.size() < 5) lines.emplace_back("A");
    return lines;
}

void ReadAll(IKDMTable& table)
{
    for (int r = 0; r < table.RecordCount(); ++r) {
        auto record = table.RecordAt(r);
        for (int f = 0; f < record->FieldCount(); ++f) {
            auto field = record->FieldAt(f);
            try {
                (void)field->AsString();
                (void)field->IsNull();
            } catch (const EKDMException&) {
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto formulas = Formulas({reinterpret_cast<const char*>(data), size});
    TKDMPtr<IKDMModel> model(new TKDMModelImpl);
    TKDMPtr<IKDMTable> rows, head;
    try {
        auto db = model->CreateDatabase("D");
        TKDMFieldInfo id = Stored("ID", dtInteger);
        id.Properties.emplace_back("AutoInc", "True");
        rows = db->CreateTable(
            {"Row",
             "",
             {id, Stored("PID", dtInteger), Stored("A", dtFloat), Stored("B", dtInteger),
              Stored("S", dtString), Stored("Flag", dtBoolean),
              Computed("F1", dtString, formulas[0]), Computed("F2", dtFloat, formulas[1]),
              Computed("F3", dtBoolean, formulas[2]), Computed("F4", dtInteger, formulas[3])}});
        head = db->CreateTable({"Head",
                                "",
                                {Stored("ID", dtInteger), Stored("V", dtString),
                                 Computed("H", dtFloat, formulas[4])}});
        model->Prepare();
    } catch (const EKDMException&) {
        return 0;
    }
    try {
        auto h = head->NewRecord();
        h->FieldByName("ID")->SetAsInteger(1);
        h->FieldByName("V")->SetAsString("7.5");
        head->AddRecord(h.Get());
        const char* texts[] = {"", "2.5", "abc", "1e3", " -0 "};
        for (int i = 0; i < 3; ++i) {
            auto r = rows->NewRecord();
            r->FieldByName("PID")->SetAsInteger(i % 2);
            r->FieldByName("A")->SetAsFloat(i * 1.5 - 1);
            r->FieldByName("B")->SetAsInteger(i - 1);
            r->FieldByName("S")->SetAsString(texts[(size + static_cast<std::size_t>(i)) % 5]);
            r->FieldByName("Flag")->SetAsBoolean(i != 1);
            rows->AddRecord(r.Get());
        }
        ReadAll(*rows);
        ReadAll(*head);
        model->BeginUpdate();
        rows->RecordAt(0)->FieldByName("A")->SetAsFloat(4);
        rows->RecordAt(1)->FieldByName("PID")->SetAsInteger(1);
        model->EndUpdate();
        rows->RecordAt(2)->Delete();
        ReadAll(*rows);
        ReadAll(*head);
    } catch (const EKDMException&) {
    }
    return 0;
}
