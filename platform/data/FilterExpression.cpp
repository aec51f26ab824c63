/*
 * Turns a filter text into a tree of nodes once and then tests that tree against one row after
 * another. The constructor runs Tokenize and the recursive descent of TParser, so syntax errors
 * surface there; Evaluate later walks the tree with Test for conditions and Eval for operands,
 * which gets field values through the caller's callback. Logic is two-valued: a comparison, LIKE
 * or IN whose tested value is NULL is false rather than unknown, apart from comparisons with the
 * literal NULL. Evaluation does not change the tree.
 */
#include "platform/data/FilterExpression.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <vector>

#include "platform/data/Field.h"
#include "platform/rtl/SysUtils.h"

namespace {

enum class TTok { End, Name, Text, Number, LParen, RParen, Comma, Op, Keyword };

struct TToken {
  TTok Kind = TTok::End;
  QString Text;  // names, literals, operators, keywords (upper case)
};

bool IsNameStart(QChar c) { return c.isLetter() || c == '_'; }
bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$' || c == '.'; }

// Splits the text in one pass; a branch appends at most one token and moves i past what it read.
// The closing End token lets the parser look at the current token without a bounds check.
std::vector<TToken> Tokenize(const QString& s) {
  std::vector<TToken> out;
  const int n = static_cast<int>(s.size());
  int i = 0;
  auto fail = [&](const QString& why) {
    return EDatabaseError(QString("Invalid filter expression \"%1\": %2").arg(s, why));
  };
  while (i < n) {
    const QChar c = s.at(i);
    if (c.isSpace()) {
      ++i;
    } else if (c == '\'') {
      QString lit;
      int j = i + 1;
      for (;;) {
        if (j >= n) throw fail("unterminated text");
        if (s.at(j) == '\'') {
          // A doubled quote stands for one quote: 'it''s' gives the text it's.
          if (j + 1 < n && s.at(j + 1) == '\'') {
            lit += '\'';
            j += 2;
            continue;
          }
          break;
        }
        lit += s.at(j++);
      }
      out.push_back({TTok::Text, lit});
      i = j + 1;
    } else if (c == '[' || c == '"') {
      // Quoted names skip the keyword check, so [AND] or [Order No] can name a field.
      const QChar close = c == '[' ? QChar(']') : QChar('"');
      const int j = s.indexOf(close, i + 1);
      if (j < 0) throw fail("unterminated field name");
      out.push_back({TTok::Name, s.mid(i + 1, j - i - 1)});
      i = j + 1;
    } else if (c.isDigit() || ((c == '-' || c == '.') && i + 1 < n && s.at(i + 1).isDigit() &&
                               (out.empty() || out.back().Kind == TTok::Op || out.back().Kind == TTok::LParen ||
                                out.back().Kind == TTok::Comma || out.back().Kind == TTok::Keyword))) {
      // A minus sign or leading dot begins a number only where an operand can start: at the
      // beginning or after an operator, '(', ',' or a keyword. A >= -5 gives the number -5, while
      // A -5 fails on the '-'. Extra dots, as in 1.2.3, are collected here and refused by
      // ParseOperand.
      int j = i + 1;
      while (j < n && (s.at(j).isDigit() || s.at(j) == '.')) ++j;
      out.push_back({TTok::Number, s.mid(i, j - i)});
      i = j;
    } else if (IsNameStart(c)) {
      int j = i + 1;
      while (j < n && IsNameChar(s.at(j))) ++j;
      const QString w = s.mid(i, j - i);
      const QString u = w.toUpper();
      static const QStringList keywords{"AND", "OR", "NOT", "IS", "NULL", "LIKE", "IN", "TRUE", "FALSE"};
      if (keywords.contains(u))
        out.push_back({TTok::Keyword, u});
      else
        out.push_back({TTok::Name, w});
      i = j;
    } else if (c == '(') {
      out.push_back({TTok::LParen, "("});
      ++i;
    } else if (c == ')') {
      out.push_back({TTok::RParen, ")"});
      ++i;
    } else if (c == ',') {
      out.push_back({TTok::Comma, ","});
      ++i;
    } else if (c == '<' || c == '>' || c == '=' || c == '!') {
      QString op(c);
      if (i + 1 < n && (s.at(i + 1) == '=' || (c == '<' && s.at(i + 1) == '>'))) op += s.at(i + 1);
      if (op == "!") throw fail("unexpected '!'");
      // Both spellings of inequality become one operator; the replacement is also two characters
      // long, so the step by op.size() below stays right.
      if (op == "!=") op = "<>";
      out.push_back({TTok::Op, op});
      i += static_cast<int>(op.size());
    } else {
      throw fail(QString("unexpected '%1'").arg(c));
    }
  }
  out.push_back({TTok::End, QString()});
  return out;
}

}  // namespace

// One node of the parsed tree, owning its children through Args. And, Or, Compare and Like have
// two children, Not, IsNull and Function one; In holds the tested operand first and the list after
// it. A Literal whose Value is invalid stands for NULL.
struct TFilterExpression::TNode {
  enum TKind { And, Or, Not, Compare, IsNull, Like, In, Field, Literal, Function } Kind = Literal;
  QString Op;  // comparison operator; function name
  // Set for IS NOT NULL, NOT LIKE and NOT IN; a leading NOT gets a node of its own instead.
  bool Negated = false;
  QVariant Value;  // literal
  QString Name;    // field
  std::vector<std::unique_ptr<TNode>> Args;
};

namespace {

using TNode = TFilterExpression::TNode;

// Recursive descent with one method per precedence level: OR binds loosest, then AND, then NOT,
// then the predicates. A = 1 OR B = 2 AND C = 3 becomes Or(A = 1, And(B = 2, C = 3)).
class TParser {
 public:
  TParser(const QString& text) : m_text(text), m_toks(Tokenize(text)) {}

  std::unique_ptr<TNode> Parse() {
    auto e = ParseOr();
    if (Peek().Kind != TTok::End) throw Fail("unexpected '" + Peek().Text + "'");
    return e;
  }

 private:
  const TToken& Peek() const { return m_toks[m_pos]; }
  // Steps forward without a check: callers that can take the End token throw right after it, so
  // m_pos is not read beyond the list.
  TToken Take() { return m_toks[m_pos++]; }
  bool IsKeyword(const char* k) const { return Peek().Kind == TTok::Keyword && Peek().Text == k; }
  EDatabaseError Fail(const QString& why) const {
    return EDatabaseError(QString("Invalid filter expression \"%1\": %2").arg(m_text, why));
  }

  static std::unique_ptr<TNode> Binary(TNode::TKind k, std::unique_ptr<TNode> a, std::unique_ptr<TNode> b) {
    auto n = std::make_unique<TNode>();
    n->Kind = k;
    n->Args.push_back(std::move(a));
    n->Args.push_back(std::move(b));
    return n;
  }

  std::unique_ptr<TNode> ParseOr() {
    auto left = ParseAnd();
    while (IsKeyword("OR")) {
      Take();
      left = Binary(TNode::Or, std::move(left), ParseAnd());
    }
    return left;
  }

  std::unique_ptr<TNode> ParseAnd() {
    auto left = ParseNot();
    while (IsKeyword("AND")) {
      Take();
      left = Binary(TNode::And, std::move(left), ParseNot());
    }
    return left;
  }

  std::unique_ptr<TNode> ParseNot() {
    if (IsKeyword("NOT")) {
      Take();
      auto n = std::make_unique<TNode>();
      n->Kind = TNode::Not;
      // Calls itself, so NOT NOT A is accepted, and NOT covers just the next predicate: NOT A AND
      // B is And(Not(A), B).
      n->Args.push_back(ParseNot());
      return n;
    }
    return ParsePredicate();
  }

  std::unique_ptr<TNode> ParsePredicate() {
    if (Peek().Kind == TTok::LParen) {
      // A parenthesised condition (operands in parentheses are not needed by the filters used).
      Take();
      auto e = ParseOr();
      if (Take().Kind != TTok::RParen) throw Fail("')' expected");
      return e;
    }
    auto left = ParseOperand();
    if (IsKeyword("IS")) {
      Take();
      auto n = std::make_unique<TNode>();
      n->Kind = TNode::IsNull;
      if (IsKeyword("NOT")) {
        Take();
        n->Negated = true;
      }
      if (!IsKeyword("NULL")) throw Fail("NULL expected after IS");
      Take();
      n->Args.push_back(std::move(left));
      return n;
    }
    bool negated = false;
    if (IsKeyword("NOT")) {
      Take();
      negated = true;
      if (!IsKeyword("LIKE") && !IsKeyword("IN")) throw Fail("LIKE or IN expected after NOT");
    }
    if (IsKeyword("LIKE")) {
      Take();
      auto n = Binary(TNode::Like, std::move(left), ParseOperand());
      n->Negated = negated;
      return n;
    }
    if (IsKeyword("IN")) {
      Take();
      if (Take().Kind != TTok::LParen) throw Fail("'(' expected after IN");
      auto n = std::make_unique<TNode>();
      n->Kind = TNode::In;
      n->Negated = negated;
      n->Args.push_back(std::move(left));
      for (;;) {
        // Runs before the closing bracket is looked for, so the list needs at least one item and
        // IN () is refused.
        n->Args.push_back(ParseOperand());
        const TToken t = Take();
        if (t.Kind == TTok::RParen) break;
        if (t.Kind != TTok::Comma) throw Fail("',' or ')' expected in IN list");
      }
      return n;
    }
    if (Peek().Kind != TTok::Op) {
      // A lone boolean field or literal.
      auto n = Binary(TNode::Compare, std::move(left), std::make_unique<TNode>());
      // Completes the lone operand to "operand = TRUE", so Test sees an ordinary comparison and a
      // NULL field yields false.
      n->Op = "=";
      n->Args[1]->Kind = TNode::Literal;
      n->Args[1]->Value = QVariant(true);
      return n;
    }
    const QString op = Take().Text;
    auto n = Binary(TNode::Compare, std::move(left), ParseOperand());
    n->Op = op;
    return n;
  }

  std::unique_ptr<TNode> ParseOperand() {
    const TToken t = Take();
    auto n = std::make_unique<TNode>();
    switch (t.Kind) {
      case TTok::Text:
        n->Kind = TNode::Literal;
        n->Value = QVariant(t.Text);
        return n;
      case TTok::Number: {
        n->Kind = TNode::Literal;
        bool ok = false;
        const double d = QLocale::c().toDouble(t.Text, &ok);
        if (!ok) throw Fail("bad number " + t.Text);
        n->Value = QVariant(d);
        return n;
      }
      case TTok::Keyword:
        if (t.Text == "NULL") {
          n->Kind = TNode::Literal;
          return n;
        }
        if (t.Text == "TRUE" || t.Text == "FALSE") {
          n->Kind = TNode::Literal;
          n->Value = QVariant(t.Text == "TRUE");
          return n;
        }
        throw Fail("unexpected " + t.Text);
      case TTok::Name:
        if (Peek().Kind == TTok::LParen) {
          const QString fn = t.Text.toUpper();
          // Checked while parsing, so Eval can take whatever is not UPPER or LOWER for TRIM. The
          // argument may itself be a call, as in UPPER(TRIM(NAME)).
          if (fn != "UPPER" && fn != "LOWER" && fn != "TRIM") throw Fail("unknown function " + t.Text);
          Take();
          n->Kind = TNode::Function;
          n->Op = fn;
          n->Args.push_back(ParseOperand());
          if (Take().Kind != TTok::RParen) throw Fail("')' expected");
          return n;
        }
        n->Kind = TNode::Field;
        n->Name = t.Text;
        return n;
      default:
        throw Fail(t.Kind == TTok::End ? QString("unexpected end") : "unexpected '" + t.Text + "'");
    }
  }

  QString m_text;
  std::vector<TToken> m_toks;
  size_t m_pos = 0;
};

bool IsNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }

bool IsNumber(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
      return true;
    default:
      return false;
  }
}

bool IsDate(const QVariant& v) {
  return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QTime;
}

QString RightTrimmed(const QString& s) {
  int end = static_cast<int>(s.size());
  while (end > 0 && s.at(end - 1) == ' ') --end;
  return s.left(end);
}

// -1, 0, 1; throws EConvertError when the two cannot be compared.
int CompareFilterValues(const QVariant& a, const QVariant& b) {
  // One side is enough to choose the comparison, tested in the order boolean, date, number, text.
  // A numeric field holding 10 against the literal '9' therefore goes to the ftFloat comparison,
  // not to the text one.
  if (a.typeId() == QMetaType::Bool || b.typeId() == QMetaType::Bool) return TField::CompareValues(a, b, ftBoolean);
  if (IsDate(a) || IsDate(b)) return TField::CompareValues(a, b, ftDateTime);
  if (IsNumber(a) || IsNumber(b)) return TField::CompareValues(a, b, ftFloat);
  return TField::CompareValues(RightTrimmed(a.toString()), RightTrimmed(b.toString()), ftString);
}

QVariant Eval(const TNode& n, const std::function<QVariant(const QString&)>& get);

// Evaluates a condition. Kinds without a case here go to Eval, and kinds without a case there come
// back; the two sets complement each other, so the mutual calls end. A new kind needs a case in
// one of the two, or they would call each other without end.
bool Test(const TNode& n, const std::function<QVariant(const QString&)>& get) {
  switch (n.Kind) {
    case TNode::And:
      return Test(*n.Args[0], get) && Test(*n.Args[1], get);
    case TNode::Or:
      return Test(*n.Args[0], get) || Test(*n.Args[1], get);
    case TNode::Not:
      // Turns the false of a NULL comparison into true: with A NULL, NOT A = 1 holds, whereas A <>
      // 1 does not.
      return !Test(*n.Args[0], get);
    case TNode::IsNull:
      return IsNullValue(Eval(*n.Args[0], get)) != n.Negated;
    case TNode::Compare: {
      const QVariant a = Eval(*n.Args[0], get);
      const QVariant b = Eval(*n.Args[1], get);
      // Counts only a NULL written in the filter; a field that happens to be NULL goes on to the
      // test further down.
      const bool nullLiteral = (n.Args[0]->Kind == TNode::Literal && IsNullValue(a)) ||
                               (n.Args[1]->Kind == TNode::Literal && IsNullValue(b));
      if (nullLiteral) {
        // "= NULL" reads as IS NULL, "<> NULL" as IS NOT NULL.
        const bool bothNull = IsNullValue(a) && IsNullValue(b);
        if (n.Op == "=") return bothNull;
        if (n.Op == "<>") return !bothNull;
        return false;
      }
      if (IsNullValue(a) || IsNullValue(b)) return false;  // a NULL field compares with nothing
      // Partial match: a text literal ending in "*".
      if ((n.Op == "=" || n.Op == "<>") && n.Args[1]->Kind == TNode::Literal && b.typeId() == QMetaType::QString &&
          b.toString().endsWith('*')) {
        // Case matters and the left side is not trimmed: 'AB*' accepts ABC but not abc.
        const bool match = a.toString().startsWith(b.toString().chopped(1));
        return n.Op == "=" ? match : !match;
      }
      int c = 0;
      try {
        c = CompareFilterValues(a, b);
      } catch (const EConvertError&) {
        // Values that cannot be compared count as unequal, so the row fails each operator but <>
        // and filtering goes on.
        return n.Op == "<>";
      }
      if (n.Op == "=") return c == 0;
      if (n.Op == "<>") return c != 0;
      if (n.Op == "<") return c < 0;
      if (n.Op == "<=") return c <= 0;
      if (n.Op == ">") return c > 0;
      if (n.Op == ">=") return c >= 0;
      return false;
    }
    case TNode::Like: {
      const QVariant a = Eval(*n.Args[0], get);
      const QVariant b = Eval(*n.Args[1], get);
      if (IsNullValue(a) || IsNullValue(b)) return false;
      // Translates the SQL pattern into an anchored regular expression: 10_% becomes \A10..*\z.
      // Other characters are escaped, and the dot also matches line ends, so % can span the lines
      // of a memo.
      QString pattern;
      for (QChar ch : b.toString()) {
        if (ch == '%')
          pattern += ".*";
        else if (ch == '_')
          pattern += '.';
        else
          pattern += QRegularExpression::escape(QString(ch));
      }
      const bool match = QRegularExpression("\\A" + pattern + "\\z", QRegularExpression::DotMatchesEverythingOption)
                             .match(RightTrimmed(a.toString()))
                             .hasMatch();
      return match != n.Negated;
    }
    case TNode::In: {
      const QVariant a = Eval(*n.Args[0], get);
      if (IsNullValue(a)) return false;
      bool found = false;
      for (size_t i = 1; i < n.Args.size() && !found; ++i) {
        const QVariant b = Eval(*n.Args[i], get);
        // A NULL in the list is passed over instead of making the result unknown: 2 NOT IN (1,
        // NULL) is true.
        if (IsNullValue(b)) continue;
        try {
          found = CompareFilterValues(a, b) == 0;
        } catch (const EConvertError&) {
        }
      }
      return found != n.Negated;
    }
    default: {
      const QVariant v = Eval(n, get);
      return !IsNullValue(v) && v.toBool();
    }
  }
}

QVariant Eval(const TNode& n, const std::function<QVariant(const QString&)>& get) {
  switch (n.Kind) {
    case TNode::Literal:
      return n.Value;
    case TNode::Field:
      return get(n.Name);
    case TNode::Function: {
      const QVariant v = Eval(*n.Args[0], get);
      // A NULL passes through the function unchanged, so UPPER(NAME) IS NULL still works.
      if (IsNullValue(v)) return v;
      const QString s = v.toString();
      if (n.Op == "UPPER") return QVariant(s.toUpper());
      if (n.Op == "LOWER") return QVariant(s.toLower());
      return QVariant(s.trimmed());
    }
    default:
      return QVariant(Test(n, get));
  }
}

}  // namespace

TFilterExpression::TFilterExpression(const QString& text) : m_text(text) {
  // A blank filter builds no tree, and Evaluate then lets every row pass.
  if (!text.trimmed().isEmpty()) m_root = TParser(text).Parse();
}

// Defined here because unique_ptr needs the complete TNode to delete it, and the header only
// declares that type.
TFilterExpression::~TFilterExpression() = default;

bool TFilterExpression::Evaluate(const std::function<QVariant(const QString&)>& fieldValue) const {
  if (!m_root) return true;
  return Test(*m_root, fieldValue);
}
