#pragma once
// The filter expressions of a client dataset: comparisons of a field with a literal
// (=, <>, <, <=, >, >=), IS [NOT] NULL, AND, OR, NOT and parentheses. Text literals in single
// quotes ('' for a quote), numbers with "." as decimal point; field names plain or in [brackets].
// Text compares ignoring trailing blanks; "*" at the end of a text literal compared with = or <>
// matches any ending (the platform's partial match).

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class TFilterExpression {
 public:
  // Raises EDatabaseError on an expression that does not parse.
  explicit TFilterExpression(const QString& text);
  ~TFilterExpression();
  TFilterExpression(const TFilterExpression&) = delete;
  TFilterExpression& operator=(const TFilterExpression&) = delete;

  // fieldValue gives a field's value by name (raising for unknown names).
  bool Evaluate(const std::function<QVariant(const QString&)>& fieldValue) const;
  const QString& Text() const { return m_text; }

  struct TNode;

 private:
  QString m_text;
  std::unique_ptr<TNode> m_root;
};
