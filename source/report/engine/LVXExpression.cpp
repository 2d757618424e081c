// Evaluation of expression trees and of texts with expressions.
#include "LVXExpression.h"

#include <QDate>

#include <algorithm>
#include <cmath>

#include "DecimalText.h"
#include "ExactSum.h"
#include "LVXExpressionNode.h"
#include "LVXInterface.h"

namespace {

using lvxexpr::TNode;

// Rounded and clamped to 0..10: 2.6 gives 3, -1 gives 0, 15 gives 10.
int Decimals(double value)
{
    return static_cast<int>(std::clamp(std::round(value), 0.0, 10.0));
}

bool IsText(const TLVXValue& value)
{
    return value.Kind == TLVXValue::TKind::Text;
}

TLVXValue Evaluate(const TNode& node, ILVXEvalContext& context);

// Null equals only Null, and every other comparison involving Null is false, <= and >= included.
// Text on either side compares both as text, otherwise both as numbers. Any operator other than =,
// <>, <, >, <= is treated as >=.
TLVXValue Compare(const QString& op, const TLVXValue& a, const TLVXValue& b)
{
    int order = 0;
    if (a.IsNull() || b.IsNull()) {
        if (op == QLatin1String("="))
            return TLVXValue::FromBool(a.IsNull() && b.IsNull());
        if (op == QLatin1String("<>"))
            return TLVXValue::FromBool(a.IsNull() != b.IsNull());
        return TLVXValue::FromBool(false);
    }
    if (IsText(a) || IsText(b)) {
        order = QString::compare(a.ToText(), b.ToText());
    } else {
        const double x = a.ToNumber();
        const double y = b.ToNumber();
        order = x < y ? -1 : (x > y ? 1 : 0);
    }
    bool result = false;
    if (op == QLatin1String("="))
        result = order == 0;
    else if (op == QLatin1String("<>"))
        result = order != 0;
    else if (op == QLatin1String("<"))
        result = order < 0;
    else if (op == QLatin1String(">"))
        result = order > 0;
    else if (op == QLatin1String("<="))
        result = order <= 0;
    else
        result = order >= 0;
    return TLVXValue::FromBool(result);
}

// The operator of node applied to a, its left operand's value, and its right operand.
TLVXValue ApplyBinary(const TNode& node, const TLVXValue& a, ILVXEvalContext& context)
{
    const QString& op = node.Name;
    // and and or evaluate the right operand only when the left does not decide, and always give a
    // Bool.
    if (op == QLatin1String("and")) {
        if (!a.ToBool())
            return TLVXValue::FromBool(false);
        return TLVXValue::FromBool(Evaluate(*node.Args[1], context).ToBool());
    }
    if (op == QLatin1String("or")) {
        if (a.ToBool())
            return TLVXValue::FromBool(true);
        return TLVXValue::FromBool(Evaluate(*node.Args[1], context).ToBool());
    }
    const TLVXValue b = Evaluate(*node.Args[1], context);
    // & always joins text; + joins when either side is text, so "a"+1 gives "a1".
    if (op == QLatin1String("&") || (op == QLatin1String("+") && (IsText(a) || IsText(b))))
        return TLVXValue::FromText(a.ToText() + b.ToText());
    // Comparisons are told by their first character.
    if (op.size() <= 2 &&
        (op[0] == QLatin1Char('=') || op[0] == QLatin1Char('<') || op[0] == QLatin1Char('>')))
        return Compare(op, a, b);
    // Arithmetic with a Null operand gives Null.
    if (a.IsNull() || b.IsNull())
        return TLVXValue::Null();
    const double x = a.ToNumber();
    const double y = b.ToNumber();
    if (op == QLatin1String("+"))
        return TLVXValue::FromNumber(x + y);
    if (op == QLatin1String("-"))
        return TLVXValue::FromNumber(x - y);
    if (op == QLatin1String("*"))
        return TLVXValue::FromNumber(x * y);
    // Division and modulo by zero give Null; after +, - and * any other operator is taken as
    // modulo.
    if (y == 0)
        return TLVXValue::Null();
    if (op == QLatin1String("/"))
        return TLVXValue::FromNumber(x / y);
    // std::fmod keeps the sign of x: -7 mod 3 is -1.
    return TLVXValue::FromNumber(std::fmod(x, y));
}

// Operators of one level associate to the left, so a chain a+b+...+z is a tree as deep as
// it is long: walked down its left edge and evaluated back up in a loop.
TLVXValue EvaluateBinary(const TNode& node, ILVXEvalContext& context)
{
    std::vector<const TNode*> chain;
    const TNode* left = &node;
    // Walking the left edge in a loop keeps the stack flat for long chains; right operands still
    // recurse.
    while (left->Kind == TNode::TKind::Binary) {
        chain.push_back(left);
        left = left->Args[0].get();
    }
    TLVXValue value = Evaluate(*left, context);
    // The innermost operator is applied first, so a-b-c is (a-b)-c.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        value = ApplyBinary(**it, value, context);
    return value;
}

TLVXValue EvaluateAggregate(const TNode& node, ILVXEvalContext& context)
{
    const int count = context.RecordCount(node.Source);
    // Summed exactly, as the table's totals row and the project's totals are, so the
    // report agrees with them to the last digit.
    TExactSum total;
    int matched = 0;
    for (int i = 0; i < count; ++i) {
        // Each record is entered and left around its evaluation, also when it throws, so the
        // context's rows stay balanced.
        context.EnterRow(node.Source, i);
        try {
            // Args[1] is the optional condition and Args[0] the optional value; without a value
            // the total stays 0.
            if (!node.Args[1] || Evaluate(*node.Args[1], context).ToBool()) {
                ++matched;
                if (node.Args[0])
                    total.Add(Evaluate(*node.Args[0], context).ToNumber());
            }
        } catch (...) {
            context.LeaveRow();
            throw;
        }
        context.LeaveRow();
    }
    // count gives the matching rows, avg of no rows gives Null, and any other name the total.
    if (node.Name == QLatin1String("count"))
        return TLVXValue::FromNumber(matched);
    if (node.Name == QLatin1String("avg"))
        return matched ? TLVXValue::FromNumber(total.Value() / matched) : TLVXValue::Null();
    return TLVXValue::FromNumber(total.Value());
}

TLVXValue EvaluateLookup(const TNode& node, ILVXEvalContext& context)
{
    const TLVXValue wanted = Evaluate(*node.Args[1], context);
    // Keys that are plain fields matched against numbers (IDs) use the context's index.
    const TNode& key = *node.Args[0];
    // The index is used only for an unqualified field key and a plain number without EnumText.
    if (key.Kind == TNode::TKind::Field && key.Source.isEmpty() &&
        wanted.Kind == TLVXValue::TKind::Number && wanted.EnumText.isEmpty()) {
        // -1 means no record and an index from 0 a hit; any other result falls through to the scan
        // below.
        const int found = context.FindRecord(node.Source, key.Name, wanted.Number);
        if (found == -1)
            return TLVXValue::Null();
        if (found >= 0) {
            context.EnterRow(node.Source, found);
            try {
                TLVXValue result = Evaluate(*node.Args[2], context);
                context.LeaveRow();
                return result;
            } catch (...) {
                context.LeaveRow();
                throw;
            }
        }
    }
    const int count = context.RecordCount(node.Source);
    for (int i = 0; i < count; ++i) {
        context.EnterRow(node.Source, i);
        try {
            // The scan uses the same = as Compare, so the first record whose key equals the wanted
            // value wins, and Null matches only Null.
            if (Compare(QStringLiteral("="), Evaluate(*node.Args[0], context), wanted).Bool) {
                TLVXValue result = Evaluate(*node.Args[2], context);
                context.LeaveRow();
                return result;
            }
        } catch (...) {
            context.LeaveRow();
            throw;
        }
        context.LeaveRow();
    }
    return TLVXValue::Null();
}

TLVXValue EvaluateCall(const TNode& node, ILVXEvalContext& context)
{
    const QString& f = node.Name;
    // if and iif evaluate only the chosen branch.
    if (f == QLatin1String("if") || f == QLatin1String("iif"))
        return Evaluate(*node.Args[Evaluate(*node.Args[0], context).ToBool() ? 1 : 2], context);
    std::vector<TLVXValue> args;
    // Every other function evaluates all its arguments first.
    for (const auto& arg : node.Args) args.push_back(Evaluate(*arg, context));
    if (f == QLatin1String("param"))
        return context.Parameter(args[0].ToText());
    if (f == QLatin1String("len"))
        return TLVXValue::FromNumber(static_cast<double>(args[0].ToText().size()));
    if (f == QLatin1String("year")) {
        // The first four characters are read as an ISO year; anything that is no valid year gives
        // Null.
        const QDate date =
            QDate::fromString(args[0].ToText().left(4) + QStringLiteral("-01-01"), Qt::ISODate);
        return date.isValid() ? TLVXValue::FromNumber(date.year()) : TLVXValue::Null();
    }
    // The numeric functions give Null for a Null first argument.
    if (args[0].IsNull())
        return TLVXValue::Null();
    const double x = args[0].ToNumber();
    if (f == QLatin1String("abs"))
        return TLVXValue::FromNumber(std::fabs(x));
    if (f == QLatin1String("round")) {
        // On the decimal digits, so that round(2.675, 2) is 2.68 as printed.
        const int decimals = args.size() > 1 ? Decimals(args[1].ToNumber()) : 0;
        // Rounds the decimal text of x rather than the binary value, and keeps x when rounding or
        // parsing the result fails.
        const auto rounded = DecimalRound(FormatGeneral(x), decimals);
        const auto value = rounded ? ParseFloatText(*rounded) : std::nullopt;
        return TLVXValue::FromNumber(value ? *value : x);
    }
    if (f == QLatin1String("format"))
        return TLVXValue::FromText(LVXFormatNumber(x, Decimals(args[1].ToNumber())));
    // min and max
    double best = x;
    // min keeps the smallest non-null argument, any other name the largest.
    for (const TLVXValue& arg : args) {
        if (arg.IsNull())
            continue;
        const double v = arg.ToNumber();
        best = f == QLatin1String("min") ? std::min(best, v) : std::max(best, v);
    }
    return TLVXValue::FromNumber(best);
}

TLVXValue Evaluate(const TNode& node, ILVXEvalContext& context)
{
    switch (node.Kind) {
        case TNode::TKind::Literal:
            return node.Literal;
        case TNode::TKind::Field:
            return context.FieldValue(node.Source, node.Name);
        case TNode::TKind::Variable:
            return context.Variable(node.Name);
        case TNode::TKind::Unary: {
            const TLVXValue value = Evaluate(*node.Args[0], context);
            if (node.Name == QLatin1String("not"))
                return TLVXValue::FromBool(!value.ToBool());
            return value.IsNull() ? value : TLVXValue::FromNumber(-value.ToNumber());
        }
        case TNode::TKind::Binary:
            return EvaluateBinary(node, context);
        case TNode::TKind::Call:
            return EvaluateCall(node, context);
        case TNode::TKind::Aggregate:
            return EvaluateAggregate(node, context);
        case TNode::TKind::Lookup:
            return EvaluateLookup(node, context);
    }
    return {};
}

}  // namespace

// Frees a deep tree without deep recursion: a child is moved out only when this node is its sole
// owner, and its own children are taken the same way before it is destroyed, so each node dies
// with empty Args. Subtrees shared with other owners stay with them.
TLVXExpression::TNode::~TNode()
{
    std::vector<std::shared_ptr<const TNode>> pending;
    const auto release = [&pending](std::vector<std::shared_ptr<const TNode>>& args) {
        for (auto& arg : args)
            if (arg && arg.use_count() == 1)
                pending.push_back(std::move(arg));
    };
    release(Args);
    while (!pending.empty()) {
        std::shared_ptr<const TNode> last = std::move(pending.back());
        pending.pop_back();
        // The only owner: its children can be taken before it goes.
        release(const_cast<TNode&>(*last).Args);
    }
}

TLVXExpression::TLVXExpression() = default;
TLVXExpression::~TLVXExpression() = default;
TLVXExpression::TLVXExpression(const TLVXExpression&) = default;
TLVXExpression& TLVXExpression::operator=(const TLVXExpression&) = default;

TLVXExpression TLVXExpression::Parse(const QString& text)
{
    TLVXExpression result;
    result.Text = text;
    result.Root = lvxexpr::ParseTree(result.Text);
    return result;
}

TLVXValue TLVXExpression::Evaluate(ILVXEvalContext& context) const
{
    // An expression without a tree, as a default one is, gives Null.
    return Root ? ::Evaluate(*Root, context) : TLVXValue::Null();
}

TLVXTextTemplate TLVXTextTemplate::Parse(const QString& text)
{
    TLVXTextTemplate result;
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        // Doubled braces are literal braces: "{{x}}" gives the text "{x}".
        if ((c == QLatin1Char('{') || c == QLatin1Char('}')) && i + 1 < text.size() &&
            text[i + 1] == c) {
            literal += c;
            i += 2;
            continue;
        }
        // A single } outside an expression is an error.
        if (c == QLatin1Char('}'))
            throw ELVXEngine(QStringLiteral("文本“%1”中有多余的“}”").arg(text).toStdString());
        if (c != QLatin1Char('{')) {
            literal += c;
            ++i;
            continue;
        }
        // Braces inside quoted strings do not close the expression.
        qsizetype end = i + 1;
        // Holds the open quote character; the other quote character inside it does not close it.
        QChar quote;
        while (end < text.size()) {
            const QChar d = text[end];
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
            } else if (d == QLatin1Char('"') || d == QLatin1Char('\'')) {
                quote = d;
            } else if (d == QLatin1Char('}')) {
                break;
            }
            ++end;
        }
        // Reaching the end without } is an error.
        if (end >= text.size())
            throw ELVXEngine(
                QStringLiteral("文本“%1”中的“{”缺少对应的“}”").arg(text).toStdString());
        // Each expression part carries the literal before it: "a{x}b" gives ("a", x) and then
        // ("b", no expression).
        result.Parts.push_back({literal, TLVXExpression::Parse(text.mid(i + 1, end - i - 1))});
        literal.clear();
        i = end + 1;
    }
    if (!literal.isEmpty())
        result.Parts.push_back({literal, TLVXExpression()});
    return result;
}

QString TLVXTextTemplate::Evaluate(ILVXEvalContext& context) const
{
    QString out;
    for (const TPart& part : Parts) {
        out += part.Literal;
        if (!part.Expression.IsEmpty())
            out += part.Expression.Evaluate(context).ToText();
    }
    return out;
}

// True when no part holds an expression, as for text with only doubled braces.
bool TLVXTextTemplate::IsConstant() const
{
    for (const TPart& part : Parts)
        if (!part.Expression.IsEmpty())
            return false;
    return true;
}
