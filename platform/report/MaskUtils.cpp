/*
 * Lays a value out along an edit mask to give the text to print. The mask is first cut at its
 * unescaped semicolons into pattern, literal flag and blank character; the pattern is then walked
 * with a separate index into the value.
 */
#include "platform/report/MaskUtils.h"

#include <QStringList>

namespace {

bool IsMaskChar(QChar c) {
  switch (c.unicode()) {
    case '0':
    case '9':
    case '#':
    case 'L':
    case 'l':
    case 'A':
    case 'a':
    case 'C':
    case 'c':
      return true;
    default:
      return false;
  }
}

}  // namespace

QString FormatMaskText(const QString& editMask, const QString& value) {
  if (editMask.isEmpty() || value.isEmpty()) return value;
  // Split off the two trailing sections (an escaped ";" belongs to the mask).
  QString mask;
  bool saveLiterals = true;
  QChar blank = QLatin1Char('_');
  QStringList sections;
  {
    QString cur;
    for (qsizetype i = 0; i < editMask.size(); ++i) {
      const QChar c = editMask.at(i);
      if (c == QLatin1Char('\\') && i + 1 < editMask.size()) {
        // The backslash stays in the section, since the second loop needs it to tell an escaped
        // literal from a mask character.
        cur += c;
        cur += editMask.at(++i);
      } else if (c == QLatin1Char(';')) {
        sections << cur;
        cur.clear();
      } else {
        cur += c;
      }
    }
    sections << cur;
  }
  mask = sections.value(0);
  if (sections.size() > 1) saveLiterals = sections.at(1).trimmed() != QLatin1String("0");
  if (sections.size() > 2 && !sections.at(2).isEmpty()) blank = sections.at(2).at(0);

  QString out;
  qsizetype v = 0;
  for (qsizetype i = 0; i < mask.size(); ++i) {
    QChar c = mask.at(i);
    if (c == QLatin1Char('!') || c == QLatin1Char('>') || c == QLatin1Char('<')) continue;
    if (c == QLatin1Char('\\') && i + 1 < mask.size()) {
      out += mask.at(++i);
      if (saveLiterals && v < value.size()) ++v;
      continue;
    }
    if (IsMaskChar(c)) {
      // A value that runs out early is padded: 00/00;0 turns 12 into 12/__.
      out += v < value.size() ? value.at(v++) : blank;
    } else {
      out += c;
      // With literals saved the value already holds them, so its character is skipped: 00/00 takes
      // 12/34, while 00/00;0 takes 1234.
      if (saveLiterals && v < value.size()) ++v;
    }
  }
  return out;
}
