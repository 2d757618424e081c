/*
 * Compiles formula text into a tree of TExprNode and evaluates it against records. A
 * recursive-descent parser resolves table and field names to indices at compile time through
 * IExprSchema, so evaluation never looks up names. Evaluation walks the tree and reads fields,
 * first records, key lookups and totals through IExprData. NumberOf and TruthOf offer shortcut
 * paths that build no TExprValue. The dependency and Sum collectors feed the database's cycle
 * check and its totals: each Sum hands out a pointer to its AggregateId, which is filled outside
 * this file and later read by nkSum evaluation.
 */
#include "KDMExpression.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BlankText.h"
#include "ClippedText.h"
#include "DecimalText.h"
#include "KDMConvert.h"
#include "KDMInterface.h"
#include "KDMTableSchema.h"

// nkSub, nkDiv and nkConcat appear only in Ops, as operators within an nkAdd or nkMul chain, never
// as a node's own kind.
enum TNodeKind : std::uint8_t {
    nkLiteral,
    nkField,       // Field
    nkFirstField,  // Table.Field
    nkLookup,
    nkSum,
    nkNeg,
    nkNot,
    nkAdd,  // a chain of +, - and &: Ops[i] joins Args[i] to what comes before
    nkSub,
    nkMul,  // a chain of * and /
    nkDiv,
    nkConcat,
    nkEq,
    nkNe,
    nkLt,
    nkLe,
    nkGt,
    nkGe,
    nkAnd,  // all Args, left to right
    nkOr,
    nkIf,
    nkAbs,
    nkIsBlank,
    nkTrim,
    nkCoalesce,
    nkDecimalSub,
};

// Table and Field address the field read. KeyField is the field a lookup searches. LocalTable and
// LocalField hold a lookup's key on the current record.
struct TExprNode {
    TNodeKind Kind = nkLiteral;
    TExprValue Value;  // literals
    int Table = -1;
    int Field = -1;
    int KeyField = -1;
    int LocalField = -1;
    int LocalTable = -1;
    // Stays -1 until assigned through the pointer that Sums hands out, which is why it is mutable
    // on an otherwise const tree.
    mutable int AggregateId = -1;
    std::vector<std::unique_ptr<TExprNode>> Args;
    std::vector<TNodeKind> Ops;  // chains: the operator before each argument
};

namespace {

// ---------------------------------------------------------------------------
// Parsing

class TParser {
public:
    TParser(std::string_view text, const IExprSchema& schema, int ownTable,
            const std::string& fieldName)
        : Text(text), Schema(schema), OwnTable(ownTable), FieldName(fieldName)
    {
    }

    // The whole text must be consumed. For example, "a b" parses the field a and then fails on the
    // leftover b.
    std::unique_ptr<TExprNode> ParseFormula()
    {
        auto node = ParseOr();
        SkipSpaces();
        if (Pos < Text.size())
            Fail("多余的内容");
        return node;
    }

private:
    std::string_view Text;
    const IExprSchema& Schema;
    int OwnTable;
    const std::string& FieldName;
    std::size_t Pos = 0;

    [[noreturn]] void Fail(const std::string& what) const
    {
        // The formula is clipped to 80 characters in the message, and the position is reported
        // 1-based.
        throw EKDMException("字段 " + FieldName + " 的公式 \"" + ClippedText(Text, 80) +
                                "\" 有误：" + what + "（位置 " + std::to_string(Pos + 1) + "）",
                            kdmeSchema);
    }

    // Every level of brackets, arguments, `not` and unary minus is a level of recursion
    // here and in evaluation.
    class TNesting {
    public:
        explicit TNesting(TParser& parser) : Parser(parser)
        {
            // Depth counts the open ParseOr calls (each bracket, each function argument, each Sum
            // term), plus each `not` and each unary minus. The limit fails the parse before the
            // recursion can grow further.
            if (++Parser.Depth > KDMMaxFormulaNesting) {
                Parser.Fail("嵌套超过 " + std::to_string(KDMMaxFormulaNesting) + " 层");
            }
        }
        ~TNesting() { --Parser.Depth; }
        TNesting(const TNesting&) = delete;
        TNesting& operator=(const TNesting&) = delete;

    private:
        TParser& Parser;
    };
    int Depth = 0;

    void SkipSpaces()
    {
        while (Pos < Text.size() &&
               (Text[Pos] == ' ' || Text[Pos] == '\t' || Text[Pos] == '\n' || Text[Pos] == '\r'))
            ++Pos;
    }
    bool Accept(std::string_view token)
    {
        SkipSpaces();
        // Matches the token as a literal prefix, so callers must try longer tokens before their
        // prefixes.
        if (Text.substr(Pos, token.size()) != token)
            return false;
        Pos += token.size();
        return true;
    }
    void Expect(std::string_view token)
    {
        if (!Accept(token))
            Fail("缺少 \"" + std::string(token) + "\"");
    }
    static bool IdentStart(char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    }
    static bool IdentChar(char c) { return IdentStart(c) || (c >= '0' && c <= '9'); }
    // Does not advance. Identifiers are ASCII letters, digits and underscores, not starting with a
    // digit; anything else gives an empty view.
    std::string_view PeekIdent()
    {
        SkipSpaces();
        std::size_t end = Pos;
        if (end < Text.size() && IdentStart(Text[end])) {
            while (end < Text.size() && IdentChar(Text[end])) ++end;
        }
        return Text.substr(Pos, end - Pos);
    }
    bool AcceptKeyword(std::string_view word)
    {
        // The whole identifier is compared, so AcceptKeyword("or") does not match the start of
        // "orange".
        auto ident = PeekIdent();
        if (!KDMSameName(ident, word))
            return false;
        Pos += ident.size();
        return true;
    }
    std::string_view Ident()
    {
        auto ident = PeekIdent();
        if (ident.empty())
            Fail("缺少名称");
        Pos += ident.size();
        return ident;
    }

    static std::unique_ptr<TExprNode> Make(TNodeKind kind)
    {
        auto n = std::make_unique<TExprNode>();
        n->Kind = kind;
        return n;
    }
    static std::unique_ptr<TExprNode> Binary(TNodeKind kind, std::unique_ptr<TExprNode> a,
                                             std::unique_ptr<TExprNode> b)
    {
        auto n = Make(kind);
        n->Args.push_back(std::move(a));
        n->Args.push_back(std::move(b));
        return n;
    }
    // Operands joined by operators of one precedence, as one node of the given kind.
    template <class TOperand>
    std::unique_ptr<TExprNode> ParseChain(
        TNodeKind kind, std::initializer_list<std::pair<const char*, TNodeKind>> ops,
        TOperand operand)
    {
        // Worked example: "a - b & c" becomes one nkAdd node with Args [a, b, c] and Ops [nkAdd,
        // nkSub, nkConcat]. Ops[0] only pads the list so that Ops[i] pairs with Args[i]. A lone
        // operand is returned without a chain.
        auto first = (this->*operand)();
        std::unique_ptr<TExprNode> chain;
        for (;;) {
            const std::pair<const char*, TNodeKind>* found = nullptr;
            for (auto& op : ops) {
                if (Accept(op.first)) {
                    found = &op;
                    break;
                }
            }
            if (!found)
                return chain ? std::move(chain) : std::move(first);
            if (!chain) {
                chain = Make(kind);
                chain->Args.push_back(std::move(first));
                chain->Ops.push_back(kind);
            }
            chain->Args.push_back((this->*operand)());
            chain->Ops.push_back(found->second);
        }
    }

    std::unique_ptr<TExprNode> ParseOr()
    {
        // Every nested ParseOr goes through here, so brackets, function arguments and Sum terms
        // all count toward the nesting limit.
        TNesting nesting(*this);
        auto first = ParseAnd();
        if (!AcceptKeyword("or"))
            return first;
        auto n = Make(nkOr);
        n->Args.push_back(std::move(first));
        // A chain of `or`, like a chain of `and`, becomes a single node with all its operands in
        // Args.
        do {
            n->Args.push_back(ParseAnd());
        } while (AcceptKeyword("or"));
        return n;
    }
    std::unique_ptr<TExprNode> ParseAnd()
    {
        auto first = ParseNot();
        if (!AcceptKeyword("and"))
            return first;
        auto n = Make(nkAnd);
        n->Args.push_back(std::move(first));
        do {
            n->Args.push_back(ParseNot());
        } while (AcceptKeyword("and"));
        return n;
    }
    std::unique_ptr<TExprNode> ParseNot()
    {
        if (AcceptKeyword("not")) {
            TNesting nesting(*this);
            auto n = Make(nkNot);
            // Recursing allows "not not x", and each `not` counts as one level of nesting.
            n->Args.push_back(ParseNot());
            return n;
        }
        return ParseCompare();
    }
    std::unique_ptr<TExprNode> ParseCompare()
    {
        auto left = ParseAdd();
        // "<=", ">=" and "<>" come before "<", ">" and "=" so they are not read as their first
        // character. Only one comparison is taken, so in "a < b < c" the second "< c" is left over
        // and rejected.
        static const std::pair<std::string_view, TNodeKind> ops[] = {
            {"<=", nkLe}, {">=", nkGe}, {"<>", nkNe}, {"=", nkEq}, {"<", nkLt}, {">", nkGt}};
        for (auto& [token, kind] : ops) {
            if (Accept(token))
                return Binary(kind, std::move(left), ParseAdd());
        }
        return left;
    }
    std::unique_ptr<TExprNode> ParseAdd()
    {
        return ParseChain(nkAdd, {{"+", nkAdd}, {"-", nkSub}, {"&", nkConcat}}, &TParser::ParseMul);
    }
    std::unique_ptr<TExprNode> ParseMul()
    {
        return ParseChain(nkMul, {{"*", nkMul}, {"/", nkDiv}}, &TParser::ParseUnary);
    }
    std::unique_ptr<TExprNode> ParseUnary()
    {
        if (Accept("-")) {
            TNesting nesting(*this);
            auto n = Make(nkNeg);
            // Recursing allows "--x". Number literals carry no sign themselves; "-5" is a negation
            // of 5.
            n->Args.push_back(ParseUnary());
            return n;
        }
        return ParsePrimary();
    }

    std::unique_ptr<TExprNode> ParseNumber()
    {
        std::size_t start = Pos;
        // Digits and dots are scanned as one token, so "1.2.3" reaches ParseFloatText whole and
        // stands or falls as one number.
        while (Pos < Text.size() && ((Text[Pos] >= '0' && Text[Pos] <= '9') || Text[Pos] == '.'))
            ++Pos;
        if (Pos < Text.size() && (Text[Pos] == 'e' || Text[Pos] == 'E')) {
            ++Pos;
            if (Pos < Text.size() && (Text[Pos] == '+' || Text[Pos] == '-'))
                ++Pos;
            while (Pos < Text.size() && Text[Pos] >= '0' && Text[Pos] <= '9') ++Pos;
        }
        auto value = ParseFloatText(Text.substr(start, Pos - start));
        if (!value)
            Fail("数字有误");
        auto n = Make(nkLiteral);
        n->Value = TExprValue::Num(*value);
        return n;
    }
    std::unique_ptr<TExprNode> ParseString()
    {
        ++Pos;  // opening quote
        std::string value;
        for (;;) {
            if (Pos >= Text.size())
                Fail("文本缺少结束的引号");
            char c = Text[Pos++];
            // A doubled quote inside a string is one literal quote: 'it''s' reads as it's.
            if (c == '\'') {
                if (Pos < Text.size() && Text[Pos] == '\'') {
                    value += '\'';
                    ++Pos;
                } else {
                    break;
                }
            } else {
                value += c;
            }
        }
        auto n = Make(nkLiteral);
        n->Value = TExprValue::Str(std::move(value));
        return n;
    }

    int TableNamed(std::string_view name)
    {
        int t = Schema.TableIndex(name);
        if (t < 0)
            Fail("没有表 " + std::string(name));
        return t;
    }
    int FieldNamed(int table, std::string_view name)
    {
        int f = Schema.FieldIndex(table, name);
        if (f < 0)
            Fail("表 " + Schema.TableName(table) + " 没有字段 " + std::string(name));
        return f;
    }

    std::vector<std::unique_ptr<TExprNode>> Arguments(std::size_t min, std::size_t max)
    {
        std::vector<std::unique_ptr<TExprNode>> args;
        Expect("(");
        if (!Accept(")")) {
            do {
                args.push_back(ParseOr());
            } while (Accept(","));
            Expect(")");
        }
        if (args.size() < min || args.size() > max)
            Fail("参数个数不对");
        return args;
    }

    // Sum and Lookup name a table and fields as their first arguments.
    std::unique_ptr<TExprNode> ParseLookup()
    {
        auto n = Make(nkLookup);
        Expect("(");
        // The syntax is Lookup(Table, KeyField, LocalField, Field). KeyField and Field belong to
        // Table; LocalField belongs to CurrentTable, which inside a Sum is the summed table.
        n->Table = TableNamed(Ident());
        Expect(",");
        n->KeyField = FieldNamed(n->Table, Ident());
        Expect(",");
        n->LocalTable = CurrentTable;
        n->LocalField = FieldNamed(CurrentTable, Ident());
        Expect(",");
        n->Field = FieldNamed(n->Table, Ident());
        Expect(")");
        return n;
    }
    std::unique_ptr<TExprNode> ParseSum()
    {
        // Inside a Sum, CurrentTable is the summed table, so a second Sum within it is refused
        // here.
        if (CurrentTable != OwnTable)
            Fail("Sum 不能嵌套");
        auto n = Make(nkSum);
        Expect("(");
        n->Table = TableNamed(Ident());
        if (n->Table == OwnTable)
            Fail("Sum 不能汇总本表");
        Expect(",");
        int saved = CurrentTable;
        // The syntax is Sum(Table, term [, condition]). While the term and condition are parsed,
        // bare field names resolve in the summed table.
        CurrentTable = n->Table;
        n->Args.push_back(ParseOr());
        if (Accept(","))
            n->Args.push_back(ParseOr());
        CurrentTable = saved;
        Expect(")");
        return n;
    }

    std::unique_ptr<TExprNode> ParsePrimary()
    {
        SkipSpaces();
        if (Pos >= Text.size())
            Fail("公式不完整");
        char c = Text[Pos];
        // The first character chooses the form: a digit or dot for a number, a quote for text, "("
        // for a group; anything else must be a name.
        if ((c >= '0' && c <= '9') || c == '.')
            return ParseNumber();
        if (c == '\'')
            return ParseString();
        if (Accept("(")) {
            auto n = ParseOr();
            Expect(")");
            return n;
        }
        std::string_view name = Ident();
        if (KDMSameName(name, "true") || KDMSameName(name, "false")) {
            auto n = Make(nkLiteral);
            n->Value = TExprValue::Bool(KDMSameName(name, "true"));
            return n;
        }
        // A null literal is a default node whose Value is left as constructed.
        if (KDMSameName(name, "null"))
            return Make(nkLiteral);
        SkipSpaces();
        // A name followed by "(" is a call. "Table.Field" reads the table's first record. Any
        // other name is a field of CurrentTable.
        if (Pos < Text.size() && Text[Pos] == '(')
            return ParseCall(name);
        if (Accept(".")) {
            auto n = Make(nkFirstField);
            n->Table = TableNamed(name);
            n->Field = FieldNamed(n->Table, Ident());
            return n;
        }
        auto n = Make(nkField);
        n->Table = CurrentTable;
        n->Field = FieldNamed(CurrentTable, name);
        return n;
    }

    std::unique_ptr<TExprNode> ParseCall(std::string_view name)
    {
        if (KDMSameName(name, "Sum"))
            return ParseSum();
        if (KDMSameName(name, "Lookup"))
            return ParseLookup();
        static const struct {
            std::string_view Name;
            TNodeKind Kind;
            std::size_t Min, Max;
        } functions[] = {
            {"If", nkIf, 3, 3},
            {"Abs", nkAbs, 1, 1},
            {"IsBlank", nkIsBlank, 1, 1},
            {"Trim", nkTrim, 1, 1},
            {"Coalesce", nkCoalesce, 1, 64},
            {"DecimalSub", nkDecimalSub, 2, 2},
        };
        for (auto& f : functions) {
            if (KDMSameName(name, f.Name)) {
                auto n = Make(f.Kind);
                n->Args = Arguments(f.Min, f.Max);
                return n;
            }
        }
        Fail("没有函数 " + std::string(name));
    }

public:
    // Public so that Compile can set it to the formula's own table before parsing.
    int CurrentTable = -1;
};

// ---------------------------------------------------------------------------
// Evaluation

bool IsBlankValue(const TExprValue& v)
{
    // Null, and text that IsBlankText accepts, count as blank. Numbers, booleans and errors never
    // do.
    return v.Kind == TExprValue::evNull || (v.Kind == TExprValue::evText && IsBlankText(v.Text));
}

std::string TextOf(const TExprValue& v)
{
    // An error becomes empty text, so it contributes nothing when joined with &.
    switch (v.Kind) {
        case TExprValue::evNull:
            return {};
        case TExprValue::evNumber:
            return FormatGeneral(v.Number);
        case TExprValue::evText:
            return v.Text;
        case TExprValue::evBoolean:
            return v.Flag ? "True" : "False";
        case TExprValue::evError:
            return {};
    }
    return {};
}

int Compare(const TExprValue& a, const TExprValue& b, bool& failed, std::string& message)
{
    // Numbers when both sides are numeric, else texts.
    auto na = TExpression::ToNumber(a);
    auto nb = TExpression::ToNumber(b);
    if (na.Kind == TExprValue::evNumber && nb.Kind == TExprValue::evNumber) {
        return na.Number < nb.Number ? -1 : (na.Number > nb.Number ? 1 : 0);
    }
    if (a.Kind == TExprValue::evError || b.Kind == TExprValue::evError) {
        failed = true;
        message = a.Kind == TExprValue::evError ? a.Text : b.Text;
        return 0;
    }
    return TextOf(a).compare(TextOf(b));
}

}  // namespace

bool TExpression::Truth(const TExprValue& value)
{
    switch (value.Kind) {
        case TExprValue::evNull:
            return false;
        case TExprValue::evBoolean:
            return value.Flag;
        case TExprValue::evNumber:
            return value.Number != 0;
        case TExprValue::evText: {
            // Text is trimmed, then read as a flag name, then as a number. For example, ' 0 ' is
            // false, '2' is true and 'yes' is false.
            auto t = TrimBlanks(value.Text);
            if (t.empty() || KDMSameName(t, "false"))
                return false;
            if (KDMSameName(t, "true"))
                return true;
            auto n = ParseFloatText(t);
            return n && *n != 0;
        }
        case TExprValue::evError:
            return false;
    }
    return false;
}

TExprValue TExpression::ToNumber(const TExprValue& value)
{
    switch (value.Kind) {
        case TExprValue::evNull:
            return TExprValue::Num(0);
        case TExprValue::evNumber:
            return value;
        case TExprValue::evBoolean:
            return TExprValue::Num(value.Flag ? 1 : 0);
        case TExprValue::evText: {
            // Blank text is 0, and text that does not parse becomes an error value naming the
            // text. Errors pass through unchanged.
            if (IsBlankText(value.Text))
                return TExprValue::Num(0);
            if (auto n = ParseFloatText(value.Text))
                return TExprValue::Num(*n);
            return TExprValue::Error("\"" + value.Text + "\" 不是有效的数字");
        }
        case TExprValue::evError:
            return value;
    }
    return value;
}

bool TExpression::NumberOf(const TExprNode* node, IExprData& data, TKDMRecordImpl* record,
                           double& out)
{
    double a = 0, b = 0;
    // Computes a number without building TExprValue and returns false whenever this path cannot
    // decide. Callers then evaluate the node through EvaluateNode.
    switch (node->Kind) {
        case nkLiteral:
            switch (node->Value.Kind) {
                case TExprValue::evNull:
                    out = 0;
                    return true;
                case TExprValue::evNumber:
                    out = node->Value.Number;
                    return true;
                case TExprValue::evBoolean:
                    out = node->Value.Flag ? 1 : 0;
                    return true;
                default:
                    return false;
            }
        case nkField:
            // Only stored fields are handled; a computed field returns false through StoredNumber.
            return data.StoredNumber(node->Table, record, node->Field, out);
        case nkNeg:
            if (!NumberOf(node->Args[0].get(), data, record, a))
                return false;
            out = -a;
            return true;
        case nkAbs:
            if (!NumberOf(node->Args[0].get(), data, record, a))
                return false;
            out = std::fabs(a);
            return true;
        case nkAdd:
        case nkMul:
            if (!NumberOf(node->Args[0].get(), data, record, a))
                return false;
            for (std::size_t i = 1; i < node->Args.size(); ++i) {
                // Text joined in is the general path's; so is a division by zero, an error
                // it reports.
                if (node->Ops[i] == nkConcat || !NumberOf(node->Args[i].get(), data, record, b))
                    return false;
                switch (node->Ops[i]) {
                    case nkAdd:
                        a += b;
                        break;
                    case nkSub:
                        a -= b;
                        break;
                    case nkMul:
                        a *= b;
                        break;
                    default:
                        if (b == 0)
                            return false;
                        a /= b;
                        break;
                }
            }
            out = a;
            return true;
        default:
            return false;
    }
}

bool TExpression::TruthOf(const TExprNode* node, IExprData& data, TKDMRecordImpl* record, bool& out)
{
    // A lone stored field: a flag, a number or empty reads as it would through Truth.
    if (node->Kind != nkField)
        return false;
    double value = 0;
    if (!data.StoredNumber(node->Table, record, node->Field, value))
        return false;
    out = value != 0;
    return true;
}

TExprValue TExpression::EvaluateNode(const TExprNode* node, IExprData& data, TKDMRecordImpl* record)
{
    // Each call to arg re-evaluates its argument, so each use below costs a full evaluation of
    // that subtree.
    auto arg = [&](std::size_t i) { return EvaluateNode(node->Args[i].get(), data, record); };
    auto number = [&](std::size_t i) { return ToNumber(arg(i)); };
    auto comparison = [&](auto test) {
        bool failed = false;
        std::string message;
        int c = Compare(arg(0), arg(1), failed, message);
        if (failed)
            return TExprValue::Error(message);
        return TExprValue::Bool(test(c));
    };

    switch (node->Kind) {
        case nkLiteral:
            return node->Value;
        case nkField:
            return data.FieldValue(node->Table, record, node->Field);
        case nkFirstField: {
            TKDMRecordImpl* first = data.FirstRecord(node->Table);
            return first ? data.FieldValue(node->Table, first, node->Field) : TExprValue::Null();
        }
        case nkLookup: {
            // The local key is a field of the record being computed, in its own table.
            auto key = data.FieldValue(node->LocalTable, record, node->LocalField);
            // An error in the local key is returned as is rather than searched for.
            if (key.Kind == TExprValue::evError)
                return key;
            TKDMRecordImpl* found = data.FindRecord(node->Table, node->KeyField, key);
            return found ? data.FieldValue(node->Table, found, node->Field) : TExprValue::Null();
        }
        case nkSum:
            // Returns whatever total the data side holds for this Sum's AggregateId.
            return TExprValue::Num(data.AggregateValue(node->AggregateId));
        case nkNeg: {
            auto a = number(0);
            // Errors pass through with no sign change; a null operand becomes 0, and -0 at that.
            if (a.Kind == TExprValue::evNumber)
                a.Number = -a.Number;
            return a;
        }
        case nkNot:
            return TExprValue::Bool(!Truth(arg(0)));
        case nkAdd:
        case nkMul: {
            // Left to right, as nested pairs would be: ((a + b) - c) & d.
            TExprValue result = arg(0);
            for (std::size_t i = 1; i < node->Args.size(); ++i) {
                TNodeKind op = node->Ops[i];
                if (op == nkConcat) {
                    // Appending in place when the result is already text avoids building a new
                    // string. For example, 1 & 2 gives "12" through FormatGeneral.
                    if (result.Kind == TExprValue::evText)
                        result.Text += TextOf(arg(i));
                    else
                        result = TExprValue::Str(TextOf(result) + TextOf(arg(i)));
                    continue;
                }
                auto a = ToNumber(result);
                // An error on either side ends the chain with that error. Text that is not numeric
                // becomes an error in ToNumber.
                if (a.Kind == TExprValue::evError)
                    return a;
                auto b = number(i);
                if (b.Kind == TExprValue::evError)
                    return b;
                switch (op) {
                    case nkAdd:
                        result = TExprValue::Num(a.Number + b.Number);
                        break;
                    case nkSub:
                        result = TExprValue::Num(a.Number - b.Number);
                        break;
                    case nkMul:
                        result = TExprValue::Num(a.Number * b.Number);
                        break;
                    default:
                        if (b.Number == 0)
                            return TExprValue::Error("除数为零");
                        result = TExprValue::Num(a.Number / b.Number);
                        break;
                }
            }
            return result;
        }
        case nkSub:
        case nkDiv:
        case nkConcat:
            break;  // operators of a chain only
        case nkEq:
            return comparison([](int c) { return c == 0; });
        case nkNe:
            return comparison([](int c) { return c != 0; });
        case nkLt:
            return comparison([](int c) { return c < 0; });
        case nkLe:
            return comparison([](int c) { return c <= 0; });
        case nkGt:
            return comparison([](int c) { return c > 0; });
        case nkGe:
            return comparison([](int c) { return c >= 0; });
        case nkAnd:
            // `and` stops at the first false argument, so later arguments are never evaluated;
            // `or` stops likewise at the first true one. An error counts as false.
            for (std::size_t i = 0; i < node->Args.size(); ++i)
                if (!Truth(arg(i)))
                    return TExprValue::Bool(false);
            return TExprValue::Bool(true);
        case nkOr:
            for (std::size_t i = 0; i < node->Args.size(); ++i)
                if (Truth(arg(i)))
                    return TExprValue::Bool(true);
            return TExprValue::Bool(false);
        case nkIf:
            // Only the chosen branch is evaluated.
            return Truth(arg(0)) ? arg(1) : arg(2);
        case nkAbs: {
            auto a = number(0);
            if (a.Kind == TExprValue::evNumber)
                a.Number = std::fabs(a.Number);
            return a;
        }
        case nkIsBlank:
            return TExprValue::Bool(IsBlankValue(arg(0)));
        case nkTrim: {
            auto a = arg(0);
            // The trimmed text of any non-error value; Null trims to empty text.
            return a.Kind == TExprValue::evError
                       ? a
                       : TExprValue::Str(std::string(TrimBlanks(TextOf(a))));
        }
        case nkCoalesce:
            for (std::size_t i = 0; i < node->Args.size(); ++i) {
                auto a = arg(i);
                // Returns the first argument that is not blank, or Null if all of them are.
                if (!IsBlankValue(a))
                    return a;
            }
            return TExprValue::Null();
        case nkDecimalSub: {
            auto a = arg(0);
            if (a.Kind == TExprValue::evError)
                return a;
            auto b = arg(1);
            if (b.Kind == TExprValue::evError)
                return b;
            // Subtraction on decimal text through DecimalSubtract, with Null if either side is
            // blank.
            if (IsBlankValue(a) || IsBlankValue(b))
                return TExprValue::Null();
            std::string ta = TextOf(a), tb = TextOf(b);
            if (auto r = DecimalSubtract(ta, tb))
                return TExprValue::Str(std::move(*r));
            // When subtraction fails, the error names the first operand if IsDecimalText rejects
            // it, and otherwise the second.
            const std::string& bad = IsDecimalText(ta) ? tb : ta;
            return TExprValue::Error("\"" + bad + "\" 不是有效的数字");
        }
    }
    return TExprValue::Null();
}

namespace {

void CollectDeps(const TExprNode* node, TExprDeps& deps)
{
    switch (node->Kind) {
        case nkField:
            // Each reference is recorded, duplicates included, which is how repeated reads add
            // repeated cost in CheckCycles.
            deps.LocalFields.push_back(node->Field);
            break;
        case nkFirstField:
            deps.Globals.push_back({node->Table, node->Field});
            break;
        case nkLookup:
            // A lookup reads its local key on this record, and its key and result fields through
            // Vias.
            deps.LocalFields.push_back(node->LocalField);
            deps.Vias.push_back({node->Table, node->KeyField, node->LocalField, node->Field});
            break;
        case nkSum:
            return;  // a Sum's own terms are the model's business
        default:
            break;
    }
    for (auto& a : node->Args) CollectDeps(a.get(), deps);
}

void CollectSums(TExprNode* node, std::vector<TExpression::TSum>& sums)
{
    if (node->Kind == nkSum) {
        // The pointer into the node lets AggregateId be assigned from outside; it remains valid as
        // long as this expression's tree does.
        sums.push_back({node->Table, node->Args[0].get(),
                        node->Args.size() > 1 ? node->Args[1].get() : nullptr, &node->AggregateId});
        return;
    }
    for (auto& a : node->Args) CollectSums(a.get(), sums);
}

// The parser bounds the depth; these recurse no deeper than evaluation does.
void CountNodes(const TExprNode* node, std::size_t& count, int depth, int& height)
{
    // Depth starts at 1 for the root. Height ends as the deepest depth reached, and count as the
    // total number of nodes.
    ++count;
    height = std::max(height, depth);
    for (auto& a : node->Args) CountNodes(a.get(), count, depth + 1, height);
}

}  // namespace

std::size_t TExpression::NodeCount(const TExprNode* node)
{
    std::size_t count = 0;
    int height = 0;
    // A null node, such as a Sum without a condition, counts as 0 nodes and height 0.
    if (node)
        CountNodes(node, count, 1, height);
    return count;
}

int TExpression::NodeHeight(const TExprNode* node)
{
    std::size_t count = 0;
    int height = 0;
    if (node)
        CountNodes(node, count, 1, height);
    return height;
}

std::unique_ptr<TExpression> TExpression::Compile(std::string_view text, const IExprSchema& schema,
                                                  int ownTable, const std::string& fieldName)
{
    // Over-long text is refused before any parsing.
    if (text.size() > KDMMaxFormulaLength) {
        throw EKDMException("字段 " + fieldName + " 的公式过长（" + std::to_string(text.size()) +
                                " 字节，最多 " + std::to_string(KDMMaxFormulaLength) + " 字节）",
                            kdmeSchema);
    }
    TParser parser(text, schema, ownTable, fieldName);
    // Bare field names at the top level resolve in the formula's own table.
    parser.CurrentTable = ownTable;
    std::unique_ptr<TExpression> result(new TExpression);
    result->Root = parser.ParseFormula();
    return result;
}

TExpression::~TExpression() = default;

TExprValue TExpression::Evaluate(IExprData& data, TKDMRecordImpl* record) const
{
    // Root is always set by Compile, which either parses fully or raises.
    return EvaluateNode(Root.get(), data, record);
}

TExprDeps TExpression::Dependencies() const
{
    return NodeDependencies(Root.get());
}

TExprDeps TExpression::NodeDependencies(const TExprNode* node)
{
    TExprDeps deps;
    if (node)
        CollectDeps(node, deps);
    return deps;
}

// Every Sum in the tree, in the order they appear from left to right; each one's term and
// condition are not searched further.
std::vector<TExpression::TSum> TExpression::Sums() const
{
    std::vector<TSum> sums;
    CollectSums(Root.get(), sums);
    return sums;
}
