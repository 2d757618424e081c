// The small expression language of templates.
//
//   literals     12  3.5  "text"  'text'  true  false  null
//   fields       Source.Field (the current row of Source, else its first record);
//                Field (the current row of the innermost table or aggregate)
//   variables    Today  Page  Pages (Page and Pages only in page header and footer texts)
//   operators    + - * / %   & (join as text)   = <> < > <= >=   and or not   ( )
//                + joins when either side is text
//   functions    sum(Source, expr [, cond])  sum(Source.Field [, cond])  avg(...) like sum
//                count(Source [, cond])  abs(x)  round(x [, d])  format(x, d)  if(c, a, b)
//                min(a, b, ...)  max(a, b, ...)  param("name")  len(s)  year(Today)
//                lookup(Source, key, value, result): result in the first row of Source
//                whose key equals value (value is read in the calling row)
//
// An enumeration field's value is its number in arithmetic and its item text when shown
// or compared with text. Division by zero gives null, shown as an empty text.
#pragma once

#include <QString>

#include <memory>
#include <vector>

struct TLVXValue {
    enum class TKind { Null, Boolean, Number, Text };
    TKind Kind = TKind::Null;
    double Number = 0;
    bool Bool = false;
    QString Text;
    QString EnumText;  // item text of an enumeration value (Kind Number)

    static TLVXValue Null() { return {}; }
    static TLVXValue FromNumber(double value);
    static TLVXValue FromBool(bool value);
    static TLVXValue FromText(const QString& value);
    static TLVXValue FromEnum(double value, const QString& item);

    bool IsNull() const { return Kind == TKind::Null; }
    bool IsNumeric() const { return Kind == TKind::Number || Kind == TKind::Boolean; }
    double ToNumber() const;
    bool ToBool() const;
    // Numbers in the general format, or with fixed decimals (decimals >= 0); true and
    // false as 是 and 否; enumeration values as their item text.
    QString ToText(int decimals = -1) const;
};

// Bounds of an expression's text: templates come from outside. Beyond them an expression
// is refused, so neither parsing nor evaluation can exhaust the stack.
inline constexpr qsizetype LVXMaxExpressionLength = 100000;  // characters
// Levels of parentheses, function arguments, not and signs inside one another.
inline constexpr int LVXMaxExpressionNesting = 128;

// A number as text: fixed decimals when decimals >= 0, else the general format (up to
// ten decimals, no trailing zeros); never "-0".
QString LVXFormatNumber(double value, int decimals = -1);

// What an expression reads. Implementations raise ELVXEngine for unknown names.
class ILVXEvalContext {
public:
    // source empty: the current row of the innermost scope.
    virtual TLVXValue FieldValue(const QString& source, const QString& field) = 0;
    virtual int RecordCount(const QString& source) = 0;
    virtual void EnterRow(const QString& source, int index) = 0;
    virtual void LeaveRow() = 0;
    virtual TLVXValue Parameter(const QString& name) = 0;
    virtual TLVXValue Variable(const QString& name) = 0;  // Today, Page, Pages
    // The first record of source whose numeric field equals value, -1 for none; -2 when
    // the context cannot tell (then lookup walks the records itself).
    virtual int FindRecord(const QString& /*source*/, const QString& /*field*/, double /*value*/)
    {
        return -2;
    }

protected:
    ~ILVXEvalContext() = default;
};

class TLVXExpression {
public:
    TLVXExpression();
    ~TLVXExpression();
    TLVXExpression(const TLVXExpression&);
    TLVXExpression& operator=(const TLVXExpression&);

    // Raises ELVXEngine with the position and the reason.
    static TLVXExpression Parse(const QString& text);

    bool IsEmpty() const { return !Root; }
    QString Source() const { return Text; }
    TLVXValue Evaluate(ILVXEvalContext& context) const;  // empty: null

    struct TNode;

private:
    QString Text;
    std::shared_ptr<const TNode> Root;
};

// A text with {expression} parts; {{ and }} stand for the braces themselves.
class TLVXTextTemplate {
public:
    static TLVXTextTemplate Parse(const QString& text);  // raises ELVXEngine
    QString Evaluate(ILVXEvalContext& context) const;
    bool IsConstant() const;

private:
    struct TPart {
        QString Literal;
        TLVXExpression Expression;
    };
    std::vector<TPart> Parts;
};
