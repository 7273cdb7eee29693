/*
 * Compiles filter text into a tree of Nodes and evaluates that tree against one row's values.
 * Parser tokenizes on demand and keeps one lookahead token in m_token. It parses by recursive
 * descent from ParseOr down to ParseOperand, and Resolve then fixes each comparison's field and
 * converts its constant ahead of time. Evaluate walks the finished tree for each row, indexing the
 * values array by field-def position. Every syntax or type error is raised as EDatabaseError
 * through DatabaseError, quoting the trimmed text.
 */
#include "koDataFilter.h"

#include "koDataError.h"
#include "koDataResStr.h"
#include "koDataValue.h"

#include <vector>

namespace {

// Holds maps each operator to a test on the sign that Compare returns.
enum class Op { Eq, Ne, Lt, Gt, Le, Ge };

// End is both the default kind and the token after the last character.
enum class TokenKind { End, Name, Text, Number, LParen, RParen, Operator };

struct Token {
    TokenKind kind = TokenKind::End;
    QString text;
    // Zero-based offset into the text; messages show it plus one.
    int pos = 0;
};

// An operand: a field (index >= 0) or a constant.
struct Operand {
    int field = -1;
    QVariant constant;
    // Set for an unbracketed null; the constant then stays empty.
    bool isNullLiteral = false;
};

} // namespace

struct FilterExpression::Node {
    // And and Or use left and right, Not uses only left, and Compare and IsNull use a and b.
    enum class Kind { And, Or, Not, Compare, IsNull } kind = Kind::Compare;
    std::unique_ptr<Node> left;
    std::unique_ptr<Node> right;
    Op op = Op::Eq;
    Operand a;
    Operand b;
    // The left field's type, filled in by Resolve and used for every comparison the node makes.
    FieldType type = FieldType::Unknown;
    bool negate = false; // IsNull: "is not null"
};

namespace {

using Node = FilterExpression::Node;

class Parser
{
public:
    // Advance runs here so that every parse step finds its lookahead already in m_token.
    Parser(const QString &text, const QList<FieldDef> &fields) : m_text(text), m_fields(fields) { Advance(); }

    std::unique_ptr<Node> ParseAll()
    {
        auto node = ParseOr();
        // Leftover input fails: "A = 1 B" stops at B.
        if (m_token.kind != TokenKind::End)
            Unexpected();
        return node;
    }

private:
    [[noreturn]] void Fail(const QString &detail) const
    {
        DatabaseError(QString::fromUtf8(_STR_BadFilter).arg(m_text.trimmed(), detail));
    }

    [[noreturn]] void Unexpected() const
    {
        // Running out of text gets its own message, because the End token has no text to show.
        if (m_token.kind == TokenKind::End)
            Fail(QString::fromUtf8(_STR_FilterUnexpectedEnd));
        Fail(QString::fromUtf8(_STR_FilterUnexpectedToken).arg(m_token.text).arg(m_token.pos + 1));
    }

    bool IsKeyword(const char *word) const
    {
        return m_token.kind == TokenKind::Name && m_token.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    // Skips whitespace, records the start offset and picks a reader by the first character; at the
    // end of the text it leaves an End token.
    void Advance()
    {
        const int n = m_text.size();
        while (m_pos < n && m_text.at(m_pos).isSpace())
            ++m_pos;
        m_token = Token();
        m_token.pos = m_pos;
        if (m_pos >= n)
            return;
        const QChar c = m_text.at(m_pos);
        if (c == QLatin1Char('\''))
            return ReadText();
        if (c == QLatin1Char('['))
            return ReadBracketName();
        // A sign starts a number only when a digit follows at once: "-5" is a number, while "- 5"
        // reaches ReadOperator and fails.
        if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('+')) && m_pos + 1 < n && m_text.at(m_pos + 1).isDigit()))
            return ReadNumber();
        if (c.isLetter() || c == QLatin1Char('_'))
            return ReadName();
        if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            m_token.kind = c == QLatin1Char('(') ? TokenKind::LParen : TokenKind::RParen;
            m_token.text = c;
            ++m_pos;
            return;
        }
        ReadOperator();
    }

    void ReadText()
    {
        QString value;
        int i = m_pos + 1;
        for (;;) {
            // Running off the end reports the position of the opening quote.
            if (i >= m_text.size())
                Fail(QString::fromUtf8(_STR_FilterUnclosedString).arg(m_pos + 1));
            const QChar c = m_text.at(i);
            if (c == QLatin1Char('\'')) {
                // Two quotes in a row stand for one quote: 'O''Brien' reads as O'Brien.
                if (i + 1 < m_text.size() && m_text.at(i + 1) == QLatin1Char('\'')) {
                    value += c;
                    i += 2;
                    continue;
                }
                break;
            }
            value += c;
            ++i;
        }
        m_token.kind = TokenKind::Text;
        m_token.text = value;
        m_pos = i + 1;
    }

    void ReadBracketName()
    {
        const int close = m_text.indexOf(QLatin1Char(']'), m_pos + 1);
        if (close < 0)
            Fail(QString::fromUtf8(_STR_FilterUnclosedString).arg(m_pos + 1));
        m_token.kind = TokenKind::Name;
        // There is no escape for ']'; the first one closes the name, and spaces around the name
        // are trimmed.
        m_token.text = m_text.mid(m_pos + 1, close - m_pos - 1).trimmed();
        m_pos = close + 1;
        // Lets a bracketed name such as [null] be a field, because ParseOperand skips the
        // reserved-word check for it.
        m_bracketed = true;
    }

    void ReadNumber()
    {
        int i = m_pos + 1;
        // Takes digits and dots only, so "1.2.3" becomes one token that fails conversion later,
        // and a comma ends the number.
        while (i < m_text.size() && (m_text.at(i).isDigit() || m_text.at(i) == QLatin1Char('.')))
            ++i;
        m_token.kind = TokenKind::Number;
        m_token.text = m_text.mid(m_pos, i - m_pos);
        m_pos = i;
    }

    void ReadName()
    {
        int i = m_pos + 1;
        while (i < m_text.size() && (m_text.at(i).isLetterOrNumber() || m_text.at(i) == QLatin1Char('_')))
            ++i;
        m_token.kind = TokenKind::Name;
        m_token.text = m_text.mid(m_pos, i - m_pos);
        m_pos = i;
        m_bracketed = false;
    }

    void ReadOperator()
    {
        // Two-character operators come first so that "<=" is not read as "<" followed by "=".
        static const char *const ops[] = {"<>", "<=", ">=", "=", "<", ">"};
        for (const char *op : ops) {
            const QLatin1String s(op);
            if (QStringView(m_text).mid(m_pos).startsWith(s)) {
                m_token.kind = TokenKind::Operator;
                m_token.text = s;
                m_pos += s.size();
                return;
            }
        }
        // Any other character fails, with the token filled in so the message can show it.
        m_token.kind = TokenKind::Operator;
        m_token.text = m_text.at(m_pos);
        Unexpected();
    }

    std::unique_ptr<Node> Binary(Node::Kind kind, std::unique_ptr<Node> left, std::unique_ptr<Node> right)
    {
        auto node = std::make_unique<Node>();
        node->kind = kind;
        node->left = std::move(left);
        node->right = std::move(right);
        return node;
    }

    // Or binds loosest and groups to the left: "A=1 or B=2 and C=3" parses as A=1 or (B=2 and
    // C=3).
    std::unique_ptr<Node> ParseOr()
    {
        auto node = ParseAnd();
        while (IsKeyword("or")) {
            Advance();
            node = Binary(Node::Kind::Or, std::move(node), ParseAnd());
        }
        return node;
    }

    std::unique_ptr<Node> ParseAnd()
    {
        auto node = ParseFactor();
        while (IsKeyword("and")) {
            Advance();
            node = Binary(Node::Kind::And, std::move(node), ParseFactor());
        }
        return node;
    }

    std::unique_ptr<Node> ParseFactor()
    {
        if (IsKeyword("not")) {
            Advance();
            // Not applies to the next factor only: "not A=1 and B=2" negates just A=1.
            return Binary(Node::Kind::Not, ParseFactor(), nullptr);
        }
        if (m_token.kind == TokenKind::LParen) {
            Advance();
            auto node = ParseOr();
            if (m_token.kind != TokenKind::RParen)
                Unexpected();
            Advance();
            return node;
        }
        return ParseComparison();
    }

    std::unique_ptr<Node> ParseComparison()
    {
        auto node = std::make_unique<Node>();
        node->a = ParseOperand();
        if (IsKeyword("is")) {
            Advance();
            node->kind = Node::Kind::IsNull;
            if (IsKeyword("not")) {
                node->negate = true;
                Advance();
            }
            if (!IsKeyword("null"))
                Unexpected();
            Advance();
            // Checked only after the whole clause is read, so "5 is null" fails with the no-field
            // message.
            if (node->a.field < 0)
                Fail(QString::fromUtf8(_STR_FilterNoField));
            return node;
        }
        if (m_token.kind != TokenKind::Operator)
            Unexpected();
        // OpOf only sees texts that ReadOperator accepted, so its fallback is "=".
        node->op = OpOf(m_token.text);
        Advance();
        node->b = ParseOperand();
        Resolve(*node);
        return node;
    }

    static Op OpOf(const QString &text)
    {
        if (text == QLatin1String("<>"))
            return Op::Ne;
        if (text == QLatin1String("<="))
            return Op::Le;
        if (text == QLatin1String(">="))
            return Op::Ge;
        if (text == QLatin1String("<"))
            return Op::Lt;
        if (text == QLatin1String(">"))
            return Op::Gt;
        return Op::Eq;
    }

    Operand ParseOperand()
    {
        Operand operand;
        switch (m_token.kind) {
        case TokenKind::Text:
            operand.constant = m_token.text;
            break;
        case TokenKind::Number: {
            bool ok = false;
            // A dot selects double, otherwise qlonglong; a value beyond qlonglong fails the
            // conversion and is reported as unexpected.
            if (m_token.text.contains(QLatin1Char('.')))
                operand.constant = m_token.text.toDouble(&ok);
            else
                operand.constant = m_token.text.toLongLong(&ok);
            if (!ok)
                Unexpected();
            break;
        }
        case TokenKind::Name:
            // Unbracketed null, true and false become constants; and, or, not and is in operand
            // position raise an error.
            if (!m_bracketed && IsReservedOperand(operand))
                break;
            operand.field = FieldOf(m_token.text);
            break;
        default:
            Unexpected();
        }
        Advance();
        return operand;
    }

    bool IsReservedOperand(Operand &operand) const
    {
        if (IsKeyword("null")) {
            operand.isNullLiteral = true;
            return true;
        }
        if (IsKeyword("true") || IsKeyword("false")) {
            // The constant is a bool, true only for the word true in any case.
            operand.constant = IsKeyword("true");
            return true;
        }
        if (IsKeyword("and") || IsKeyword("or") || IsKeyword("not") || IsKeyword("is"))
            Unexpected();
        return false;
    }

    int FieldOf(const QString &name) const
    {
        for (int i = 0; i < m_fields.size(); ++i) {
            if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            // Lazy fields are refused: loaded rows leave their values invalid, so a filter could
            // not read them.
            if (m_fields.at(i).lazy)
                Fail(QString::fromUtf8(_STR_FilterBlobField).arg(m_fields.at(i).name));
            return i;
        }
        Fail(QString::fromUtf8(_STR_FilterUnknownField).arg(name));
    }

    // Puts the field on the left and converts the constant to the field's type once, so rows compare fast.
    void Resolve(Node &node) const
    {
        // A constant on the left swaps sides with the operator mirrored: "5 < Price" becomes
        // "Price > 5".
        if (node.a.field < 0 && node.b.field >= 0) {
            std::swap(node.a, node.b);
            node.op = Mirrored(node.op);
        }
        // A comparison needs a field on at least one side: "1 = 1" fails.
        if (node.a.field < 0)
            Fail(QString::fromUtf8(_STR_FilterNoField));
        const FieldDef &def = m_fields.at(node.a.field);
        node.type = def.type;
        // Field-to-field and null-literal comparisons have nothing to convert.
        if (node.b.field >= 0 || node.b.isNullLiteral)
            return;
        try {
            node.b.constant = DataValue::ToCanonical(def.type, node.b.constant, 0, def.name);
        } catch (const EDatabaseError &) {
            Fail(QString::fromUtf8(_STR_FilterBadValue).arg(node.b.constant.toString(), def.name));
        }
    }

    static Op Mirrored(Op op)
    {
        switch (op) {
        case Op::Lt: return Op::Gt;
        case Op::Gt: return Op::Lt;
        case Op::Le: return Op::Ge;
        case Op::Ge: return Op::Le;
        // Eq and Ne read the same either way round.
        default: return op;
        }
    }

    // References to the caller's text and field list; Parse keeps the parser on its stack, within
    // their lifetime.
    const QString &m_text;
    const QList<FieldDef> &m_fields;
    int m_pos = 0;
    // Whether the current Name token came from brackets; ReadName and ReadBracketName each set it.
    bool m_bracketed = false;
    Token m_token;
};

// order is the sign of a comparison: negative, zero or positive for less, equal or greater.
bool Holds(Op op, int order)
{
    switch (op) {
    case Op::Eq: return order == 0;
    case Op::Ne: return order != 0;
    case Op::Lt: return order < 0;
    case Op::Gt: return order > 0;
    case Op::Le: return order <= 0;
    case Op::Ge: return order >= 0;
    }
    return false;
}

// values holds one entry per field def, in their order, and the field indexes in the nodes point
// into it.
bool Evaluate(const Node &node, const QVariant *values)
{
    switch (node.kind) {
    case Node::Kind::And:
        return Evaluate(*node.left, values) && Evaluate(*node.right, values);
    case Node::Kind::Or:
        return Evaluate(*node.left, values) || Evaluate(*node.right, values);
    case Node::Kind::Not:
        return !Evaluate(*node.left, values);
    case Node::Kind::IsNull:
        // Comparing with negate flips the result for "is not null".
        return DataValue::IsNull(values[node.a.field]) != node.negate;
    case Node::Kind::Compare:
        break;
    }
    const QVariant &left = values[node.a.field];
    // Against the literal null only = and <> have a meaning; every other operator gives false.
    if (node.b.isNullLiteral) {
        if (node.op == Op::Eq)
            return DataValue::IsNull(left);
        if (node.op == Op::Ne)
            return !DataValue::IsNull(left);
        return false;
    }
    const QVariant &right = node.b.field >= 0 ? values[node.b.field] : node.b.constant;
    const bool leftNull = DataValue::IsNull(left);
    const bool rightNull = DataValue::IsNull(right);
    // With NULL on either side only <> holds, and only when exactly one side is NULL. Price NULL
    // against 5 passes "<>" and fails "=", and two NULL fields fail both.
    if (leftNull || rightNull)
        return node.op == Op::Ne && leftNull != rightNull;
    return Holds(node.op, DataValue::Compare(node.type, left, right, false));
}

} // namespace

FilterExpression::~FilterExpression() = default;

std::unique_ptr<FilterExpression> FilterExpression::Parse(const QString &text, const QList<FieldDef> &fields)
{
    Parser parser(text, fields);
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<FilterExpression> expression(new FilterExpression);
    expression->m_root = parser.ParseAll();
    return expression;
}

bool FilterExpression::Matches(const QVariant *values) const
{
    // m_root is never null here: Parse either sets it or raises.
    return Evaluate(*m_root, values);
}
