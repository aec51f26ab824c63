/*
 * Reads edit masks (a pattern, then optionally a flag for saving literals and a blank character,
 * parted by ";") and uses them to show a value, to get the value back from typed text and to build
 * Qt's input mask. Nothing is kept between calls: EditMaskLe parses the mask anew each time into a
 * list of positions, literal or to be filled. Showing and reading back walk that list, while the
 * Qt conversion walks the raw pattern, because case directives hold no position.
 */
#include "platform/data/EditMask.h"

#include <QList>
#include <QStringList>

namespace {

struct EditMaskPosicao {
  bool literal = false;
  QChar caractere;  // the literal, or the mask character of the position
};

struct EditMaskPartes {
  QString mascara;
  bool salvaLiterais = true;
  QChar branco = u'_';
  bool direita = false;  // "!": right-aligned
  QList<EditMaskPosicao> posicoes;
};

// Splits at the ';' not escaped by '\'.
QStringList EditMaskSeparaPartes(const QString& m) {
  QStringList partes;
  QString atual;
  for (qsizetype i = 0; i < m.size(); ++i) {
    const QChar c = m[i];
    // The backslash is kept with its character, so that EditMaskLe still sees the escape:
    // "00\;00;0" gives "00\;00" and "0".
    if (c == u'\\' && i + 1 < m.size()) {
      atual += c;
      atual += m[++i];
    } else if (c == u';') {
      partes << atual;
      atual.clear();
    } else {
      atual += c;
    }
  }
  partes << atual;
  return partes;
}

bool EditMaskCaractereDeMascara(QChar c) {
  return QStringView(u"09#LlAaCc").contains(c);
}

// "!99/99;1;_" gives right alignment and five positions, the third a literal "/". A part left out
// keeps its default: literals saved, "_" as blank.
EditMaskPartes EditMaskLe(const QString& EditMask) {
  EditMaskPartes p;
  QStringList partes = EditMaskSeparaPartes(EditMask);
  // Only the last two parts are the flags: a mask itself may hold an escaped ';'.
  p.mascara = partes.value(0);
  if (partes.size() >= 2) p.salvaLiterais = partes[1].trimmed() != QLatin1String("0");
  if (partes.size() >= 3 && !partes[2].isEmpty()) p.branco = partes[2][0];
  const QString& m = p.mascara;
  for (qsizetype i = 0; i < m.size(); ++i) {
    const QChar c = m[i];
    if (c == u'!') {
      p.direita = true;
    } else if (c == u'>' || c == u'<') {
      // case directives hold no position ("<>" included)
    } else if (c == u'\\') {
      if (i + 1 < m.size()) p.posicoes.push_back({true, m[++i]});
    } else if (c == u'_') {
      p.posicoes.push_back({true, u' '});
    } else if (EditMaskCaractereDeMascara(c)) {
      p.posicoes.push_back({false, c});
    } else {
      p.posicoes.push_back({true, c});
    }
  }
  return p;
}

// Places the value in the mask's positions, empty ones as the given blank.
QString EditMaskFormata(const EditMaskPartes& p, const QString& valor, QChar branco) {
  const qsizetype n = p.posicoes.size();
  QString r(n, branco);
  if (p.direita) {
    // Filled from the end, so "!9999" shows 12 as "__12"; a value too long loses its first
    // characters.
    qsizetype v = valor.size() - 1;
    for (qsizetype i = n - 1; i >= 0; --i) {
      const EditMaskPosicao& pos = p.posicoes[i];
      if (pos.literal) {
        r[i] = pos.caractere;
        if (p.salvaLiterais && v >= 0 && valor[v] == pos.caractere) --v;
      } else if (v >= 0) {
        r[i] = valor[v--];
      }
    }
  } else {
    qsizetype v = 0;
    for (qsizetype i = 0; i < n; ++i) {
      const EditMaskPosicao& pos = p.posicoes[i];
      if (pos.literal) {
        r[i] = pos.caractere;
        // A value saved with its literals brings the "/" along: it is consumed here, or 12/34 in
        // "99/99" would put "/" into the next position.
        if (p.salvaLiterais && v < valor.size() && valor[v] == pos.caractere) ++v;
      } else if (v < valor.size()) {
        r[i] = valor[v++];
      }
    }
  }
  return r;
}

QString EditMaskTiraBrancosFinais(QString s) {
  while (!s.isEmpty() && s.back() == u' ') s.chop(1);
  return s;
}

}  // namespace

bool MaskGetMaskSave(const QString& EditMask) { return EditMaskLe(EditMask).salvaLiterais; }

QChar MaskGetMaskBlank(const QString& EditMask) { return EditMaskLe(EditMask).branco; }

int MaskInputPositions(const QString& EditMask) {
  int n = 0;
  for (const EditMaskPosicao& pos : EditMaskLe(EditMask).posicoes)
    if (!pos.literal) ++n;
  return n;
}

QString FormatMaskText(const QString& EditMask, const QString& Value) {
  const EditMaskPartes p = EditMaskLe(EditMask);
  if (p.posicoes.isEmpty() || Value.isEmpty()) return Value;
  return EditMaskFormata(p, Value, p.branco);
}

QString FormatMaskEditText(const QString& EditMask, const QString& Value) {
  const EditMaskPartes p = EditMaskLe(EditMask);
  // Unlike in FormatMaskText, an empty value still shows the mask: "99/99" gives "__/__".
  if (p.posicoes.isEmpty()) return Value;
  return EditMaskFormata(p, Value, p.branco);
}

QString MaskEditTextToValue(const QString& EditMask, const QString& EditText) {
  const EditMaskPartes p = EditMaskLe(EditMask);
  if (p.posicoes.isEmpty()) return EditText;
  // Two results grow side by side: digitado holds just what was typed, inteiro also the literals
  // and a space per empty position. For "99/99", "12/3_" gives "123" and "12/3 ".
  QString digitado, inteiro;
  bool algum = false;
  for (qsizetype i = 0; i < p.posicoes.size(); ++i) {
    const EditMaskPosicao& pos = p.posicoes[i];
    const QChar c = i < EditText.size() ? EditText[i] : u' ';
    if (pos.literal) {
      inteiro += pos.caractere;
      continue;
    }
    const bool vazio = c == p.branco || c == u' ';
    if (vazio) {
      inteiro += u' ';
    } else {
      inteiro += c;
      digitado += c;
      algum = true;
    }
  }
  // Literals alone are no value, so an untouched mask reads back as empty.
  if (!algum) return QString();
  if (!p.salvaLiterais) return digitado;
  // Right-aligned masks put their empty positions in front: those blanks are no part of the value.
  QString r = EditMaskTiraBrancosFinais(inteiro);
  if (p.direita)
    while (!r.isEmpty() && r.front() == u' ') r.remove(0, 1);
  return r;
}

QString MaskToQtInputMask(const QString& EditMask) {
  const EditMaskPartes p = EditMaskLe(EditMask);
  if (p.posicoes.isEmpty()) return QString();
  static const QStringView especiaisQt = u"AaNnXx90Dd#HhBb><!{}[];\\";
  QString r;
  const QString& m = p.mascara;
  for (qsizetype i = 0; i < m.size(); ++i) {
    const QChar c = m[i];
    auto literal = [&r](QChar l) {
      if (especiaisQt.contains(l)) r += u'\\';
      r += l;
    };
    switch (c.unicode()) {
      case u'!': break;  // no right alignment in Qt's masks
      case u'>': r += u'>'; break;
      // "<>" ends case conversion, which Qt writes as "!". Both characters are consumed, or the
      // ">" would switch to upper case.
      case u'<':
        if (i + 1 < m.size() && m[i + 1] == u'>') {
          r += u'!';
          ++i;
        } else {
          r += u'<';
        }
        break;
      case u'\\':
        if (i + 1 < m.size()) literal(m[++i]);
        break;
      case u'_': r += u' '; break;
      // The digits trade places: in Qt's masks 9 demands a digit and 0 merely permits one.
      case u'0': r += u'9'; break;
      case u'9': r += u'0'; break;
      case u'#': r += u'#'; break;
      // Qt's A takes a letter and N a letter or digit, so the letters shift as well.
      case u'L': r += u'A'; break;
      case u'l': r += u'a'; break;
      case u'A': r += u'N'; break;
      case u'a': r += u'n'; break;
      case u'C': r += u'X'; break;
      case u'c': r += u'x'; break;
      default: literal(c); break;
    }
  }
  r += u';';
  r += p.branco;
  return r;
}

// A "/" among the literals marks a date and gives false without writing Separadores. "99:99:99"
// gives true with 2.
bool MaskIsTimeOfDay(const QString& EditMask, int* Separadores) {
  const EditMaskPartes p = EditMaskLe(EditMask);
  int doisPontos = 0;
  for (const EditMaskPosicao& pos : p.posicoes) {
    if (!pos.literal) continue;
    if (pos.caractere == u'/') return false;
    if (pos.caractere == u':') ++doisPontos;
  }
  if (Separadores) *Separadores = doisPontos;
  return doisPontos > 0;
}
