#pragma once
// A list of strings with the members the system's code uses: indexed access with a bounds
// check, comma and delimited text, "name=value" items, an optional sorted mode, and files.

#include <QString>
#include <QStringList>

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList {
 public:
  TStringList() = default;
  explicit TStringList(const QStringList& items) : m_items(items) {}

  int Count() const { return static_cast<int>(m_items.size()); }
  // Adds at the end, or at the sorted place when Sorted; returns the index.
  int Add(const QString& s);
  void AddStrings(const QStringList& items);
  void Insert(int index, const QString& s);  // EListError on a sorted list or a bad index
  void Delete(int index);
  void Clear() { m_items.clear(); }
  void Exchange(int i, int j);

  // Strings[i]; out of range raises EListError "List index out of bounds (N)".
  QString& operator[](int index);
  const QString& operator[](int index) const;
  QString Strings(int index) const { return (*this)[index]; }
  void SetStrings(int index, const QString& s);

  // Case-insensitive unless CaseSensitive is set, as the platform's list.
  int IndexOf(const QString& s) const;
  // Binary search of a sorted list: true when found; index is where it is or would go.
  bool Find(const QString& s, int& index) const;

  // Lines joined by "\n", each one ended by it.
  QString Text() const;
  // Splits on CR, LF or CR LF; a final line break adds no empty line.
  void SetText(const QString& text);

  QString CommaText() const;
  void SetCommaText(const QString& text);

  QChar Delimiter() const { return m_delimiter; }
  void SetDelimiter(QChar c) { m_delimiter = c; }
  QChar QuoteChar() const { return m_quoteChar; }
  void SetQuoteChar(QChar c) { m_quoteChar = c; }
  bool StrictDelimiter() const { return m_strictDelimiter; }
  void SetStrictDelimiter(bool b) { m_strictDelimiter = b; }
  QString DelimitedText() const;
  void SetDelimitedText(const QString& text);

  // "name=value" items.
  QChar NameValueSeparator() const { return m_nameValueSeparator; }
  void SetNameValueSeparator(QChar c) { m_nameValueSeparator = c; }
  QString Names(int index) const;
  QString ValueFromIndex(int index) const;
  int IndexOfName(const QString& name) const;
  QString Values(const QString& name) const;
  // An empty value removes the item, as on the platform.
  void SetValues(const QString& name, const QString& value);

  bool Sorted() const { return m_sorted; }
  void SetSorted(bool sorted);
  void Sort();
  TDuplicates Duplicates() const { return m_duplicates; }
  void SetDuplicates(TDuplicates d) { m_duplicates = d; }
  bool CaseSensitive() const { return m_caseSensitive; }
  void SetCaseSensitive(bool b);

  // UTF-8 text (a byte-order mark is skipped); EInOutError when the file cannot be read.
  void LoadFromFile(const QString& fileName);
  // Written whole (to a temporary name, then renamed); EInOutError on failure.
  void SaveToFile(const QString& fileName) const;

  const QStringList& List() const { return m_items; }
  void SetList(const QStringList& items);

 private:
  int Compare(const QString& a, const QString& b) const;
  void CheckIndex(int index) const;

  QStringList m_items;
  QChar m_delimiter = ',';
  QChar m_quoteChar = '"';
  QChar m_nameValueSeparator = '=';
  bool m_strictDelimiter = false;
  bool m_sorted = false;
  bool m_caseSensitive = false;
  TDuplicates m_duplicates = dupIgnore;
};
