/*
 * Keeps strings in one QStringList, either in the order given or, once sorted, in the order set by
 * Compare. In sorted mode Find's binary search serves both the lookups and the choice of place in
 * Add, so a change of the case rule sorts again, and Insert and SetStrings are refused. Text,
 * comma text, delimited text and files are first parsed into a plain list and then go through
 * SetList, which applies the sorted and duplicate rules. The name and value methods use the same
 * items, splitting them at the first separator on demand.
 */
#include "platform/rtl/StringList.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>

#include "platform/rtl/SysUtils.h"

int TStringList::Compare(const QString& a, const QString& b) const {
  return QString::compare(a, b, m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

void TStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) throw EListError(QString("List index out of bounds (%1)").arg(index));
}

int TStringList::Add(const QString& s) {
  // m_duplicates has no say here: an unsorted list takes a repeated string whatever the setting.
  if (!m_sorted) {
    m_items.append(s);
    return Count() - 1;
  }
  int index = 0;
  // Even without a match, Find leaves in index the slot that keeps the order, so the insert below
  // needs no second search. Under dupAccept an equal string goes in before those already there.
  if (Find(s, index)) {
    if (m_duplicates == dupIgnore) return index;
    if (m_duplicates == dupError) throw EListError("String list does not allow duplicates");
  }
  m_items.insert(index, s);
  return index;
}

void TStringList::AddStrings(const QStringList& items) {
  for (const QString& s : items) Add(s);
}

void TStringList::Insert(int index, const QString& s) {
  if (m_sorted) throw EListError("Operation not allowed on sorted list");
  // Count() itself is accepted and appends, which CheckIndex would refuse.
  if (index < 0 || index > Count()) throw EListError(QString("List index out of bounds (%1)").arg(index));
  m_items.insert(index, s);
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  m_items.removeAt(index);
}

void TStringList::Exchange(int i, int j) {
  CheckIndex(i);
  CheckIndex(j);
  m_items.swapItemsAt(i, j);
}

QString& TStringList::operator[](int index) {
  CheckIndex(index);
  return m_items[index];
}

const QString& TStringList::operator[](int index) const {
  CheckIndex(index);
  return m_items[index];
}

void TStringList::SetStrings(int index, const QString& s) {
  if (m_sorted) throw EListError("Operation not allowed on sorted list");
  CheckIndex(index);
  m_items[index] = s;
}

int TStringList::IndexOf(const QString& s) const {
  if (m_sorted) {
    int index = 0;
    return Find(s, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (Compare(m_items[i], s) == 0) return i;
  return -1;
}

bool TStringList::Find(const QString& s, int& index) const {
  int lo = 0;
  int hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = Compare(m_items[mid], s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // Without dupAccept one hit is enough: lo becomes mid while hi is already mid - 1, so the
        // loop ends with index on the match. With dupAccept the search goes on to the left and
        // ends on the first equal string: in a, b, b, b a search for b gives 1.
        if (m_duplicates != dupAccept) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

QString TStringList::Text() const {
  QString r;
  for (const QString& s : m_items) {
    r += s;
    r += '\n';
  }
  return r;
}

void TStringList::SetText(const QString& text) {
  QStringList items;
  const int n = static_cast<int>(text.size());
  int start = 0;
  int i = 0;
  while (i < n) {
    if (text[i] == '\r' || text[i] == '\n') {
      items << text.mid(start, i - start);
      // Steps over the LF of a CR LF pair, so that the pair counts as one break and adds no empty
      // item.
      if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  // Only text after the last break makes one more item: "a\n" gives one item, "a\n\n" gives "a"
  // and an empty one.
  if (start < n) items << text.mid(start);
  SetList(items);
}

QString TStringList::CommaText() const { return ListToDelimitedText(m_items, ',', '"', false); }

void TStringList::SetCommaText(const QString& text) { SetList(DelimitedTextToList(text, ',', '"', false)); }

QString TStringList::DelimitedText() const {
  return ListToDelimitedText(m_items, m_delimiter, m_quoteChar, m_strictDelimiter);
}

void TStringList::SetDelimitedText(const QString& text) {
  SetList(DelimitedTextToList(text, m_delimiter, m_quoteChar, m_strictDelimiter));
}

QString TStringList::Names(int index) const {
  const QString& s = (*this)[index];
  const int p = static_cast<int>(s.indexOf(m_nameValueSeparator));
  // A separator in first place leaves no name, so "=x" is treated like text without a separator.
  return p > 0 ? s.left(p) : QString();
}

QString TStringList::ValueFromIndex(int index) const {
  const QString& s = (*this)[index];
  const int p = static_cast<int>(s.indexOf(m_nameValueSeparator));
  // Only the first separator splits: "a=b=c" has the value "b=c".
  return p > 0 ? s.mid(p + 1) : QString();
}

int TStringList::IndexOfName(const QString& name) const {
  for (int i = 0; i < Count(); ++i) {
    const QString& s = m_items[i];
    const int p = static_cast<int>(s.indexOf(m_nameValueSeparator));
    if (p > 0 && Compare(s.left(p), name) == 0) return i;
  }
  return -1;
}

QString TStringList::Values(const QString& name) const {
  const int i = IndexOfName(name);
  return i >= 0 ? ValueFromIndex(i) : QString();
}

void TStringList::SetValues(const QString& name, const QString& value) {
  const int i = IndexOfName(name);
  if (value.isEmpty()) {
    if (i >= 0) m_items.removeAt(i);
    return;
  }
  const QString item = name + m_nameValueSeparator + value;
  if (i < 0) {
    Add(item);
  } else if (m_sorted) {
    // The new value can change where the item belongs, so it is taken out and added again; writing
    // it in place could break the order Find relies on.
    m_items.removeAt(i);
    Add(item);
  } else {
    m_items[i] = item;
  }
}

void TStringList::Sort() {
  // Stable, so strings that differ only in case keep their relative order when case is ignored.
  std::stable_sort(m_items.begin(), m_items.end(),
                   [this](const QString& a, const QString& b) { return Compare(a, b) < 0; });
}

void TStringList::SetSorted(bool sorted) {
  if (sorted && !m_sorted) Sort();
  m_sorted = sorted;
}

void TStringList::SetCaseSensitive(bool b) {
  m_caseSensitive = b;
  // Find compares under the current case rule; items left in the old rule's order could be missed
  // by the binary search.
  if (m_sorted) Sort();
}

void TStringList::SetList(const QStringList& items) {
  if (!m_sorted) {
    m_items = items;
    return;
  }
  // Going through Add places each string and applies m_duplicates, so under dupIgnore the list can
  // end up shorter than items.
  m_items.clear();
  AddStrings(items);
}

void TStringList::LoadFromFile(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly))
    throw EInOutError(QString("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
  QByteArray data = f.readAll();
  if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
  SetText(QString::fromUtf8(data));
}

void TStringList::SaveToFile(const QString& fileName) const {
  QSaveFile f(fileName);
  if (!f.open(QIODevice::WriteOnly))
    throw EInOutError(QString("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
  const QByteArray data = Text().toUtf8();
  // The target is replaced only by commit, so after a short write the previous file is still
  // there.
  if (f.write(data) != data.size() || !f.commit())
    throw EInOutError(QString("Cannot write file \"%1\". %2").arg(fileName, f.errorString()));
}
