#pragma once

#include "koDataProvider.h"

#include <QString>

#include <memory>

// A compiled filter text. The grammar is what the system writes:
//   expr    := term { "or" term }
//   term    := factor { "and" factor }
//   factor  := "not" factor | "(" expr ")" | operand op operand | operand "is" ["not"] "null"
//   op      := "=" | "<>" | "<" | ">" | "<=" | ">="
//   operand := field name (any case, or [in brackets]) | 'text' ('' for a quote) | number | True | False | null
// "F = null" holds for NULL, "F <> null" for any value. Otherwise a NULL field satisfies only "<>".
// Text compares with case.
class FilterExpression
{
public:
    // Raises EDatabaseError with a Czech message naming the problem.
    static std::unique_ptr<FilterExpression> Parse(const QString &text, const QList<FieldDef> &fields);
    ~FilterExpression();

    bool Matches(const QVariant *values) const; // one value per field def

    struct Node;

private:
    FilterExpression() = default;
    std::unique_ptr<Node> m_root;
};
