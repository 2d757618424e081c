// The syntax tree of an expression, shared by the parser and the evaluation.
#pragma once

#include "LVXExpression.h"

struct TLVXExpression::TNode {
    enum class TKind { Literal, Field, Variable, Unary, Binary, Call, Aggregate, Lookup };
    TKind Kind = TKind::Literal;
    TLVXValue Literal;
    QString Source;  // Field, Aggregate
    QString Name;    // Field, Variable, operator, function
    std::vector<std::shared_ptr<const TNode>> Args;

    TNode() = default;
    TNode(const TNode&) = delete;
    TNode& operator=(const TNode&) = delete;
    // Releases a deep tree (a long chain of operators) without recursing.
    ~TNode();
};

namespace lvxexpr {

using TNode = TLVXExpression::TNode;
using TNodePtr = std::shared_ptr<const TNode>;

// The tree of text; nullptr for an empty text. Raises ELVXEngine.
TNodePtr ParseTree(const QString& text);

}  // namespace lvxexpr
