// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shell/PluralRule.h"

#include <algorithm>
#include <climits>

namespace {
// Sums and products wrap around instead of overflowing: a rule is text from a file.
long long wrapped(unsigned long long v) {
    // The callers compute in unsigned long long, where overflow wraps by definition, and this cast
    // turns the wrapped bits back into a signed value, so LLONG_MAX + 1 comes back as LLONG_MIN.
    return static_cast<long long>(v);
}
} // namespace

// Kind decides which fields count: Number uses Value, N uses none, Unary uses A with Op "!" or
// "-", Binary uses A and B with Op, and Choice is A ? B : C. The children are const and shared, so
// copies of a rule share one tree.
struct TPluralRule::TNode {
    enum class TKind { Number, N, Unary, Binary, Choice } Kind = TKind::Number;
    long long Value = 0;
    QString Op;
    std::shared_ptr<const TNode> A, B, C;

    long long Eval(long long n) const {
        switch (Kind) {
        case TKind::Number:
            return Value;
        case TKind::N:
            return n;
        case TKind::Unary:
            // Negation goes through unsigned, so -LLONG_MIN wraps to LLONG_MIN.
            return Op == QLatin1String("!") ? !A->Eval(n)
                                            : wrapped(0ULL - static_cast<unsigned long long>(A->Eval(n)));
        case TKind::Choice:
            // Only the chosen branch is evaluated, as with C's ?:.
            return A->Eval(n) ? B->Eval(n) : C->Eval(n);
        case TKind::Binary:
            break;
        }
        const long long a = A->Eval(n);
        // && and || look at their right side only when they have to, as C does.
        if (Op == QLatin1String("&&"))
            return a && B->Eval(n);
        if (Op == QLatin1String("||"))
            return a || B->Eval(n);
        const long long b = B->Eval(n);
        if (Op == QLatin1String("=="))
            return a == b;
        if (Op == QLatin1String("!="))
            return a != b;
        if (Op == QLatin1String("<"))
            return a < b;
        if (Op == QLatin1String("<="))
            return a <= b;
        if (Op == QLatin1String(">"))
            return a > b;
        if (Op == QLatin1String(">="))
            return a >= b;
        // Comparisons above use the signed values; the arithmetic below uses unsigned copies so
        // that it wraps.
        const auto ua = static_cast<unsigned long long>(a), ub = static_cast<unsigned long long>(b);
        if (Op == QLatin1String("+"))
            return wrapped(ua + ub);
        if (Op == QLatin1String("-"))
            return wrapped(ua - ub);
        if (Op == QLatin1String("*"))
            return wrapped(ua * ub);
        // A rule that divides by zero picks the first form rather than ending the program.
        if (Op == QLatin1String("/"))
            return b == 0 || (b == -1 && a == LLONG_MIN) ? 0 : a / b;
        // The parser builds Binary nodes only from its operator lists, so "%" is the one operator
        // left here. Both n % 0 and n % -1 give 0; the second is always 0 in arithmetic, and
        // LLONG_MIN % -1 would overflow.
        return b == 0 || b == -1 ? 0 : a % b;
    }
};

namespace {
using TNodePtr = std::shared_ptr<const TPluralRule::TNode>;
using TKind = TPluralRule::TNode::TKind;

// Recursive descent over the C precedence levels a plural rule uses.
class TRuleParser {
public:
    explicit TRuleParser(const QString& text) : m_text(text) {}

    // The whole text must be used up: "n != 1 )" stops before ")", and the rule is refused.
    TNodePtr Rule() {
        TNodePtr root = choice();
        skipBlanks();
        return m_failed || m_at != m_text.size() ? nullptr : root;
    }

private:
    static constexpr int kMaxDepth = 64; // a rule is a line; nesting deeper is no rule
    const QString m_text;
    qsizetype m_at = 0;
    int m_depth = 0;
    bool m_failed = false;

    void skipBlanks() {
        while (m_at < m_text.size() && m_text[m_at].isSpace())
            ++m_at;
    }
    bool take(const char* op) {
        skipBlanks();
        const QString o = QLatin1String(op);
        if (!m_text.mid(m_at).startsWith(o))
            return false;
        // "<" is not the start of "<=", "!" not of "!=", "=" never stands alone.
        const QChar next = m_at + o.size() < m_text.size() ? m_text[m_at + o.size()] : QChar();
        if (o.size() == 1 &&
            (o == QLatin1String("<") || o == QLatin1String(">") || o == QLatin1String("!")) &&
            next == QLatin1Char('='))
            return false;
        m_at += o.size();
        return true;
    }
    // Returns a placeholder Number node so callers can keep building without null checks; m_failed
    // makes Rule return null.
    TNodePtr fail() {
        m_failed = true;
        return std::make_shared<TPluralRule::TNode>();
    }
    static TNodePtr binary(const char* op, TNodePtr a, TNodePtr b) {
        auto node = std::make_shared<TPluralRule::TNode>();
        node->Kind = TKind::Binary;
        node->Op = QLatin1String(op);
        node->A = std::move(a);
        node->B = std::move(b);
        return node;
    }
    // One level of left-associative binary operators.
    template <class Next> TNodePtr level(std::initializer_list<const char*> ops, Next next) {
        // Builds left to right, so "n - 1 - 2" becomes (n - 1) - 2. After each match the operator
        // list is tried again from the start.
        TNodePtr left = (this->*next)();
        // Stops once anything has failed, so the rest of a bad rule is not parsed.
        for (bool more = true; more && !m_failed;) {
            more = false;
            for (const char* op : ops) {
                if (take(op)) {
                    left = binary(op, left, (this->*next)());
                    more = true;
                    break;
                }
            }
        }
        return left;
    }
    // Both branches parse as a full choice, so "a ? b : c ? d : e" groups as a ? b : (c ? d : e).
    // A missing ':' refuses the whole rule. Parentheses come back through here, so they count
    // against kMaxDepth as well.
    TNodePtr choice() {
        if (++m_depth > kMaxDepth)
            return fail();
        TNodePtr condition = orLevel();
        if (take("?")) {
            auto node = std::make_shared<TPluralRule::TNode>();
            node->Kind = TKind::Choice;
            node->A = condition;
            node->B = choice();
            if (!take(":"))
                return fail();
            node->C = choice();
            condition = node;
        }
        --m_depth;
        return condition;
    }
    TNodePtr orLevel() { return level({"||"}, &TRuleParser::andLevel); }
    TNodePtr andLevel() { return level({"&&"}, &TRuleParser::equality); }
    TNodePtr equality() { return level({"==", "!="}, &TRuleParser::relation); }
    TNodePtr relation() { return level({"<=", ">=", "<", ">"}, &TRuleParser::sum); }
    TNodePtr sum() { return level({"+", "-"}, &TRuleParser::product); }
    TNodePtr product() { return level({"*", "/", "%"}, &TRuleParser::unary); }
    // Prefixes such as "!-n" nest by recursion, and each one counts toward kMaxDepth.
    TNodePtr unary() {
        for (const char* op : {"!", "-"}) {
            if (take(op)) {
                if (++m_depth > kMaxDepth)
                    return fail();
                auto node = std::make_shared<TPluralRule::TNode>();
                node->Kind = TKind::Unary;
                node->Op = QLatin1String(op);
                node->A = unary();
                --m_depth;
                return node;
            }
        }
        return primary();
    }
    TNodePtr primary() {
        skipBlanks();
        if (take("(")) {
            TNodePtr inner = choice();
            return take(")") ? inner : fail();
        }
        // Only a single "n" is a name: in "nn" the second n is left over, and Rule refuses it.
        if (m_at < m_text.size() && m_text[m_at] == QLatin1Char('n')) {
            ++m_at;
            auto node = std::make_shared<TPluralRule::TNode>();
            node->Kind = TKind::N;
            return node;
        }
        const qsizetype start = m_at;
        // At most 9 digits, so a literal stays below one billion. In "1234567890" the parser reads
        // 123456789; the "0" left over matches no operator, and the rule fails.
        while (m_at < m_text.size() && m_text[m_at].isDigit() && m_at - start < 9)
            ++m_at;
        if (m_at == start)
            return fail();
        auto node = std::make_shared<TPluralRule::TNode>();
        node->Value = m_text.mid(start, m_at - start).toLongLong();
        return node;
    }
};
} // namespace

// m_root is set here and replaced by Parse only on success, so Form can always evaluate it.
TPluralRule::TPluralRule() {
    Parse(QStringLiteral("n != 1"));
}
TPluralRule::~TPluralRule() = default;
TPluralRule::TPluralRule(const TPluralRule& other) = default;
TPluralRule& TPluralRule::operator=(const TPluralRule& other) = default;

bool TPluralRule::Parse(const QString& expression) {
    TNodePtr root = TRuleParser(expression).Rule();
    if (!root)
        return false;
    m_root = std::move(root);
    return true;
}

// The absolute value of LLONG_MIN does not fit, so it becomes LLONG_MAX. For example, n = -5 is
// evaluated as 5, and English's rule gives form 1.
int TPluralRule::Form(long long n) const {
    // Counts are never negative; a negative one takes the form of its size.
    const long long form = m_root->Eval(n == LLONG_MIN ? LLONG_MAX : n < 0 ? -n : n);
    // The result is clamped to 0..100, so any value the rule gives fits an int.
    return form < 0 ? 0 : static_cast<int>(std::min<long long>(form, 100));
}

QString TPluralRule::Pick(const QString& forms, long long n) const {
    const QStringList list = PluralForms(forms);
    // With "%d file|%d files" and a rule that gives form 2, min(2, 1) picks "%d files". Text
    // without "|" is one form, which is used for every n.
    return list.value(std::min<qsizetype>(Form(n), list.size() - 1));
}

// Empty parts are kept: "a||b" has three forms, with an empty one in the middle.
QStringList PluralForms(const QString& text) {
    return text.split(QLatin1Char('|'));
}
