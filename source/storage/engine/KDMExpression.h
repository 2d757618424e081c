// The engine's small expression language for computed fields.
//
//   literals     12  1.5  'text' ('' inside for a quote)  true  false  null
//   names        Field             a field of the record being computed
//                Table.Field       that field of the first record of Table
//   operators    or  and  not  = <> < <= > >=  &(text)  + -  * /  unary -
//   functions    If(c, a, b)  Abs(x)  IsBlank(x)  Trim(x)
//                Coalesce(a, b, ...)      the first argument whose trimmed text is not empty
//                DecimalSub(a, b)         a - b exactly on decimal texts; empty when
//                                          either is blank
//                Lookup(Table, KeyField, LocalField, Field)
//                                         Field of the first record of Table whose KeyField
//                                          equals this record's LocalField
//                Sum(Table, term [, condition])
//                                         term summed over the records of Table where
//                                          condition holds; only at the top of a formula's
//                                          terms, never nested in another Sum or a Lookup
// Names of tables, fields and functions match regardless of case. Empty values count as 0
// in arithmetic and as false in conditions.
//
// Formulas come from project files, so their size is bounded: KDMMaxFormulaLength bytes
// and KDMMaxFormulaNesting levels of brackets, arguments, `not` and unary minus. Chains of
// one precedence (a + b - c ..., a and b and ...) are single nodes evaluated in a loop, so
// a long formula is a wide tree, never a deep one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TKDMRecordImpl;

inline constexpr std::size_t KDMMaxFormulaLength = 65536;
inline constexpr int KDMMaxFormulaNesting = 64;

struct TExprValue {
    enum TKind : std::uint8_t { evNull, evNumber, evText, evBoolean, evError };
    TKind Kind = evNull;
    bool Flag = false;
    double Number = 0;
    std::string Text;  // the text, or the message of an error

    static TExprValue Null() { return {}; }
    static TExprValue Num(double v)
    {
        TExprValue r;
        r.Kind = evNumber;
        r.Number = v;
        return r;
    }
    static TExprValue Str(std::string v)
    {
        TExprValue r;
        r.Kind = evText;
        r.Text = std::move(v);
        return r;
    }
    static TExprValue Bool(bool v)
    {
        TExprValue r;
        r.Kind = evBoolean;
        r.Flag = v;
        return r;
    }
    static TExprValue Error(std::string message)
    {
        TExprValue r;
        r.Kind = evError;
        r.Text = std::move(message);
        return r;
    }
};

// Names the compiler resolves, within one database.
class IExprSchema {
public:
    virtual int TableIndex(std::string_view name) const = 0;  // -1 when unknown
    virtual int FieldIndex(int table, std::string_view name) const = 0;
    virtual const std::string& TableName(int table) const = 0;
    virtual const std::string& FieldName(int table, int field) const = 0;

protected:
    ~IExprSchema() = default;
};

// What evaluation reads.
class IExprData {
public:
    virtual TExprValue FieldValue(int table, TKDMRecordImpl* record, int field) = 0;
    // A stored field that is empty, a number or a flag, as the number ToNumber makes of
    // it; false for anything else (text, computed fields), which takes the general path.
    virtual bool StoredNumber(int table, TKDMRecordImpl* record, int field, double& out) = 0;
    virtual TKDMRecordImpl* FirstRecord(int table) = 0;
    virtual TKDMRecordImpl* FindRecord(int table, int field, const TExprValue& key) = 0;
    virtual double AggregateValue(int aggregate) = 0;

protected:
    ~IExprData() = default;
};

// What a formula reads, for keeping computed values up to date.
struct TExprDeps {
    struct TGlobal {
        int Table, Field;
    };
    struct TVia {
        int Table, KeyField, LocalField, Field;
    };
    std::vector<int> LocalFields;
    std::vector<TGlobal> Globals;
    std::vector<TVia> Vias;
};

struct TExprNode;

class TExpression {
public:
    // Compiles a formula of a field of table ownTable; raises EKDMException naming the
    // field and saying what is wrong.
    static std::unique_ptr<TExpression> Compile(std::string_view text, const IExprSchema& schema,
                                                int ownTable, const std::string& fieldName);
    ~TExpression();

    TExprValue Evaluate(IExprData& data, TKDMRecordImpl* record) const;
    TExprDeps Dependencies() const;

    // The Sum calls of the formula, in order of appearance. The model numbers them and
    // keeps their totals; AggregateValue answers with those numbers.
    struct TSum {
        int Table;
        const TExprNode* Term;
        const TExprNode* Condition;  // may be null
        int* Id;                     // where the model writes the aggregate's number
    };
    std::vector<TSum> Sums() const;

    // A part of a formula evaluated on a record: a Sum's term or condition.
    static TExprValue EvaluateNode(const TExprNode* node, IExprData& data, TKDMRecordImpl* record);
    // Fast paths for the terms and conditions of sums, which are evaluated once per record
    // write: arithmetic and Abs over stored numbers and flags, without building values.
    // They give what ToNumber(EvaluateNode(...)) and Truth(EvaluateNode(...)) give, or
    // false where the general path must decide.
    static bool NumberOf(const TExprNode* node, IExprData& data, TKDMRecordImpl* record,
                         double& out);
    static bool TruthOf(const TExprNode* node, IExprData& data, TKDMRecordImpl* record, bool& out);
    static TExprDeps NodeDependencies(const TExprNode* node);
    // The nodes one evaluation of the part may visit, and how deep it nests; 0 for none.
    static std::size_t NodeCount(const TExprNode* node);
    static int NodeHeight(const TExprNode* node);
    const TExprNode* RootNode() const { return Root.get(); }

    // Conversions shared with the fields.
    static bool Truth(const TExprValue& value);
    static TExprValue ToNumber(const TExprValue& value);  // number, or an error

private:
    TExpression() = default;
    std::unique_ptr<TExprNode> Root;
};
