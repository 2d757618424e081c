// Reads expression text into its syntax tree, by recursive descent. Templates come from
// outside, so the text's length and its nesting are bounded: the descent and the
// evaluation recurse once per level of nesting, and a chain of operators at one level
// (1+1+...+1) is a loop, not a recursion.
#include "LVXExpressionNode.h"
#include "LVXInterface.h"

namespace lvxexpr {
namespace {

// The longest text shown in a message; longer ones are cut.
constexpr qsizetype MessageExcerpt = 80;

// Identifiers start with a letter or underscore and go on with letters, digits or underscores, so
// a digit never begins a name: "2x" reads as the number 2, and the leftover "x" fails as surplus
// text.
bool IsIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}
bool IsIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Compares with an ASCII word regardless of case, so TRUE, True and true all give the same
// literal, and SUM matches "sum".
bool Same(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

class TParser {
public:
    // Keeps a reference to the text rather than a copy, so the text must outlive the parser;
    // ParseTree builds and uses it within one statement.
    explicit TParser(const QString& text) : Text(text) {}

    // The text must be exactly one expression. Whitespace alone gives nullptr, which is an empty
    // expression. Anything left over after the top-level or-chain is reported at the position
    // where it starts.
    TNodePtr Parse()
    {
        // Checked before any reading, so an oversized text fails at once with Pos still 0.
        if (Text.size() > LVXMaxExpressionLength)
            Fail(QStringLiteral("表达式长 %1 个字符，超过了 %2 个字符的上限")
                     .arg(Text.size())
                     .arg(LVXMaxExpressionLength));
        Skip();
        if (Pos >= Text.size())
            return nullptr;
        TNodePtr root = Or();
        Skip();
        if (Pos < Text.size())
            Fail(QStringLiteral("多余的“%1”").arg(Excerpt(Text.mid(Pos))));
        return root;
    }

private:
    const QString& Text;
    qsizetype Pos = 0;
    // The number of TNesting guards currently alive, that is, how deep the descent is right now.
    int Depth = 0;

    // One more level of parentheses, function arguments, not or sign; refused beyond
    // the limit before the recursion can exhaust the stack.
    class TNesting {
    public:
        // Counts up before the check, and Fail throws out of the whole parse, so a refused level
        // is never counted back down; the parser is discarded at that point anyway.
        explicit TNesting(TParser& parser) : Parser(parser)
        {
            if (++Parser.Depth > LVXMaxExpressionNesting)
                Parser.Fail(QStringLiteral("括号、函数、not 或正负号嵌套超过 %1 层")
                                .arg(LVXMaxExpressionNesting));
        }
        ~TNesting() { --Parser.Depth; }
        TNesting(const TNesting&) = delete;
        TNesting& operator=(const TNesting&) = delete;

    private:
        TParser& Parser;
    };

    static QString Excerpt(const QString& text)
    {
        return text.size() <= MessageExcerpt ? text
                                             : text.left(MessageExcerpt) + QStringLiteral("…");
    }

    // Pos + 1 gives a 1-based character position in the message, which quotes at most
    // MessageExcerpt characters of the text.
    [[noreturn]] void Fail(const QString& reason) const
    {
        throw ELVXEngine(QStringLiteral("表达式“%1”第 %2 个字符处有误：%3")
                             .arg(Excerpt(Text))
                             .arg(Pos + 1)
                             .arg(reason)
                             .toStdString());
    }

    void Skip()
    {
        while (Pos < Text.size() && Text[Pos].isSpace()) ++Pos;
    }

    // Consumes an operator or punctuation.
    bool Accept(const char* token)
    {
        Skip();
        const QLatin1String t(token);
        // A view, not a copy of the rest: a copy per token makes long texts quadratic.
        if (!QStringView(Text).mid(Pos).startsWith(t))
            return false;
        Pos += t.size();
        return true;
    }

    // Consumes a keyword that is a whole word.
    bool Keyword(const char* word)
    {
        Skip();
        const QLatin1String w(word);
        if (QStringView(Text).mid(Pos, w.size()).compare(w, Qt::CaseInsensitive) != 0)
            return false;
        const qsizetype end = Pos + w.size();
        if (end < Text.size() && IsIdentPart(Text[end]))
            return false;
        Pos = end;
        return true;
    }

    static TNodePtr Binary(const QString& op, TNodePtr left, TNodePtr right)
    {
        auto node = std::make_shared<TNode>();
        node->Kind = TNode::TKind::Binary;
        node->Name = op;
        node->Args = {std::move(left), std::move(right)};
        return node;
    }

    // Precedence climbs from here, loosest first: or, and, not, comparison, &, + and -, then * /
    // %, signs and primaries. Each chain of one level is a loop that folds to the left, so a+b+c
    // becomes (a+b)+c without deeper recursion.
    TNodePtr Or()
    {
        TNodePtr left = And();
        while (Keyword("or")) left = Binary(QStringLiteral("or"), left, And());
        return left;
    }

    TNodePtr And()
    {
        TNodePtr left = Not();
        while (Keyword("and")) left = Binary(QStringLiteral("and"), left, Not());
        return left;
    }

    TNodePtr Not()
    {
        if (Keyword("not")) {
            const TNesting nesting(*this);
            auto node = std::make_shared<TNode>();
            node->Kind = TNode::TKind::Unary;
            node->Name = QStringLiteral("not");
            node->Args = {Not()};
            return node;
        }
        return Compare();
    }

    TNodePtr Compare()
    {
        // At most one comparison per level: in "1 < 2 < 3" the second "<" is left unread and Parse
        // fails it as surplus text; parentheses are needed to chain.
        TNodePtr left = Concat();
        // Two-character operators come before one-character ones so that "<=" is not read as "<"
        // followed by "=". The spellings "!=" and "==" are normalised below to "<>" and "=", so
        // the evaluation sees only one name for each.
        static const char* const operators[] = {"<=", ">=", "<>", "!=", "==", "=", "<", ">"};
        for (const char* op : operators)
            if (Accept(op)) {
                QString name = QLatin1String(op);
                if (name == QLatin1String("!="))
                    name = QStringLiteral("<>");
                if (name == QLatin1String("=="))
                    name = QStringLiteral("=");
                return Binary(name, left, Concat());
            }
        return left;
    }

    TNodePtr Concat()
    {
        TNodePtr left = Additive();
        while (Accept("&")) left = Binary(QStringLiteral("&"), left, Additive());
        return left;
    }

    TNodePtr Additive()
    {
        TNodePtr left = Multiplicative();
        for (;;) {
            if (Accept("+"))
                left = Binary(QStringLiteral("+"), left, Multiplicative());
            else if (Accept("-"))
                left = Binary(QStringLiteral("-"), left, Multiplicative());
            else
                return left;
        }
    }

    TNodePtr Multiplicative()
    {
        TNodePtr left = Unary();
        // Left-associative: 8/4/2 folds to (8/4)/2 = 1, and 7%4*2 to (7%4)*2 = 6.
        for (;;) {
            if (Accept("*"))
                left = Binary(QStringLiteral("*"), left, Unary());
            else if (Accept("/"))
                left = Binary(QStringLiteral("/"), left, Unary());
            else if (Accept("%"))
                left = Binary(QStringLiteral("%"), left, Unary());
            else
                return left;
        }
    }

    TNodePtr Unary()
    {
        // A minus sign makes a Unary node over its operand instead of a negative literal, so "-2"
        // is a node above the literal 2. Signs stack: "--2" costs two nesting levels.
        if (Accept("-")) {
            const TNesting nesting(*this);
            auto node = std::make_shared<TNode>();
            node->Kind = TNode::TKind::Unary;
            node->Name = QStringLiteral("-");
            node->Args = {Unary()};
            return node;
        }
        // A plus sign adds no node and only counts a nesting level.
        if (Accept("+")) {
            const TNesting nesting(*this);
            return Unary();
        }
        return Primary();
    }

    TNodePtr Literal(const TLVXValue& value)
    {
        auto node = std::make_shared<TNode>();
        node->Literal = value;
        return node;
    }

    TNodePtr Primary()
    {
        Skip();
        if (Pos >= Text.size())
            Fail(QStringLiteral("表达式不完整"));
        // Read after Skip, so c is the first non-space character. A dot starts a number only when
        // a digit follows, as in ".5".
        const QChar c = Text[Pos];
        if (Accept("(")) {
            const TNesting nesting(*this);
            TNodePtr inner = Or();
            if (!Accept(")"))
                Fail(QStringLiteral("缺少“)”"));
            return inner;
        }
        if (c.isDigit() ||
            (c == QLatin1Char('.') && Pos + 1 < Text.size() && Text[Pos + 1].isDigit()))
            return NumberLiteral();
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            return StringLiteral(c);
        if (IsIdentStart(c))
            return Identifier();
        Fail(QStringLiteral("不认识的符号“%1”").arg(c));
    }

    TNodePtr NumberLiteral()
    {
        const qsizetype start = Pos;
        while (Pos < Text.size() && (Text[Pos].isDigit() || Text[Pos] == QLatin1Char('.'))) ++Pos;
        if (Pos < Text.size() && (Text[Pos] == QLatin1Char('e') || Text[Pos] == QLatin1Char('E'))) {
            ++Pos;
            if (Pos < Text.size() &&
                (Text[Pos] == QLatin1Char('+') || Text[Pos] == QLatin1Char('-')))
                ++Pos;
            while (Pos < Text.size() && Text[Pos].isDigit()) ++Pos;
        }
        bool ok = false;
        const QString digits = Text.mid(start, Pos - start);
        const double value = digits.toDouble(&ok);
        if (!ok) {
            Pos = start;
            Fail(QStringLiteral("无效的数字“%1”").arg(Excerpt(digits)));
        }
        return Literal(TLVXValue::FromNumber(value));
    }

    TNodePtr StringLiteral(QChar quote)
    {
        // Skips the opening quote. There is no escape character besides a doubled quote, so
        // 'it''s' gives it's, and the other kind of quote stands for itself inside the text.
        ++Pos;
        QString value;
        for (;;) {
            if (Pos >= Text.size())
                Fail(QStringLiteral("字符串缺少结束的引号"));
            const QChar c = Text[Pos++];
            if (c == quote) {
                // A doubled quote stands for itself.
                if (Pos < Text.size() && Text[Pos] == quote) {
                    value += c;
                    ++Pos;
                    continue;
                }
                break;
            }
            value += c;
        }
        return Literal(TLVXValue::FromText(value));
    }

    // Reads a required identifier, used directly after a dot, where a missing name is an error
    // rather than the end of the expression.
    QString Name()
    {
        Skip();
        if (Pos >= Text.size() || !IsIdentStart(Text[Pos]))
            Fail(QStringLiteral("此处应为名称"));
        const qsizetype start = Pos;
        while (Pos < Text.size() && IsIdentPart(Text[Pos])) ++Pos;
        return Text.mid(start, Pos - start);
    }

    TNodePtr Identifier()
    {
        const QString name = Name();
        // The literals are checked before "(" and ".", so true, false and null can be neither
        // functions nor sources; "true(1)" leaves "(1)" as surplus text.
        if (Same(name, "true"))
            return Literal(TLVXValue::FromBool(true));
        if (Same(name, "false"))
            return Literal(TLVXValue::FromBool(false));
        if (Same(name, "null"))
            return Literal(TLVXValue::Null());
        if (Accept("("))
            return Call(name);
        auto node = std::make_shared<TNode>();
        // A dot is checked before the variable names, so "Today.X" is field X of a source named
        // Today, not the variable.
        if (Accept(".")) {
            node->Kind = TNode::TKind::Field;
            node->Source = name;
            node->Name = Name();
            return node;
        }
        // Variables match in any case and are stored in lower case, so PAGE becomes "page". Any
        // other bare name is a field of the innermost scope.
        if (Same(name, "Today") || Same(name, "Page") || Same(name, "Pages")) {
            node->Kind = TNode::TKind::Variable;
            node->Name = name.toLower();
            return node;
        }
        node->Kind = TNode::TKind::Field;
        node->Name = name;
        return node;
    }

    TNodePtr Call(const QString& name)
    {
        // The whole call counts as one nesting level. Each argument is parsed with Or, so a full
        // expression, comparisons included, fits in each slot.
        const TNesting nesting(*this);
        std::vector<TNodePtr> args;
        if (!Accept(")")) {
            do args.push_back(Or());
            while (Accept(","));
            if (!Accept(")"))
                Fail(QStringLiteral("函数 %1 缺少“)”").arg(name));
        }
        // Functions are matched in lower case; error messages keep the name as it was written.
        const QString function = name.toLower();
        auto node = std::make_shared<TNode>();
        node->Name = function;
        const auto arity = [&](std::size_t low, std::size_t high) {
            if (args.size() < low || args.size() > high)
                Fail(QStringLiteral("函数 %1 的参数个数不对").arg(name));
        };
        // With "f()", args is empty; each function's arity check rejects that before args[0] is
        // read.
        if (function == QLatin1String("sum") || function == QLatin1String("avg") ||
            function == QLatin1String("count")) {
            // The first argument names the source: Source, or Source.Field.
            arity(1, 3);
            const TNode& first = *args[0];
            if (first.Kind != TNode::TKind::Field)
                Fail(QStringLiteral("函数 %1 的第一个参数应为数据源或“数据源.字段”").arg(name));
            node->Kind = TNode::TKind::Aggregate;
            TNodePtr value;
            TNodePtr condition;
            // A bare first name is the source: count takes an optional condition, while sum and
            // avg need a value expression, which is then evaluated per row. For example,
            // sum(Orders, Price*Qty) gives Args {Price*Qty, null}.
            if (first.Source.isEmpty()) {
                node->Source = first.Name;
                if (function == QLatin1String("count")) {
                    arity(1, 2);
                    if (args.size() == 2)
                        condition = args[1];
                } else {
                    arity(2, 3);
                    value = args[1];
                    if (args.size() == 3)
                        condition = args[2];
                }
            } else {
                // In the form Source.Field, the field becomes a bare Field node read in each row
                // of the source. For example, sum(Orders.Amount, Qty > 1) gives Source "Orders"
                // and Args {Amount, Qty > 1}.
                arity(1, 2);
                node->Source = first.Source;
                auto field = std::make_shared<TNode>();
                field->Kind = TNode::TKind::Field;
                field->Name = first.Name;
                value = field;
                if (args.size() == 2)
                    condition = args[1];
            }
            // Always two entries, value then condition, and either may be null.
            node->Args = {value, condition};
            return node;
        }
        if (function == QLatin1String("lookup")) {
            // lookup(Source, key, value, result): result of the first row whose key is value.
            arity(4, 4);
            // The first argument must be a bare name, which is taken as the source. Args keeps
            // key, value and result in the order they were written.
            if (args[0]->Kind != TNode::TKind::Field || !args[0]->Source.isEmpty())
                Fail(QStringLiteral("函数 lookup 的第一个参数应为数据源"));
            node->Kind = TNode::TKind::Lookup;
            node->Source = args[0]->Name;
            node->Args = {args[1], args[2], args[3]};
            return node;
        }
        // Every other function becomes a Call node after its argument count is checked here. "iif"
        // is accepted with the same arity as "if", and min and max take from 1 to 64 arguments.
        node->Kind = TNode::TKind::Call;
        if (function == QLatin1String("abs") || function == QLatin1String("len") ||
            function == QLatin1String("year") || function == QLatin1String("param"))
            arity(1, 1);
        else if (function == QLatin1String("round"))
            arity(1, 2);
        else if (function == QLatin1String("format"))
            arity(2, 2);
        else if (function == QLatin1String("if") || function == QLatin1String("iif"))
            arity(3, 3);
        else if (function == QLatin1String("min") || function == QLatin1String("max"))
            arity(1, 64);
        else
            Fail(QStringLiteral("不认识的函数 %1").arg(name));
        node->Args = std::move(args);
        return node;
    }
};

}  // namespace

// The parser lives only for this call, which is what makes its reference to text valid.
TNodePtr ParseTree(const QString& text)
{
    return TParser(text).Parse();
}

}  // namespace lvxexpr
