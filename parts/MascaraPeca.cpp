/*
 * Turns an edit mask into a list of positions and lays a text over them, one character per input
 * position. Setting the mask rebuilds that list and discards the earlier values, so the text has
 * to be set after the mask. Both ways of reading the text back walk the same list; they differ in
 * how they treat literals and unfilled positions. The sort key at the end is a separate function
 * that uses none of this state.
 */
#include "parts/MascaraPeca.h"

#include "util/QelUtils.h"

TEditadoPeca::TEditadoPeca(TComponent* AOwner) : TComponent(AOwner) {}

void TEditadoPeca::SetaMascara(const QString& Msk) {
  FMascara = Msk;
  FPosicoes.clear();
  FSalvaLiterais = true;
  FBranco = u'_';
  int caixa = 0;
  qsizetype i = 0;
  for (; i < Msk.size(); ++i) {
    const QChar c = Msk[i];
    if (c == u';') break;
    if (c == u'\\') {
      // The escaped character is consumed here, so "\;" gives a literal semicolon instead of
      // ending the mask. A backslash at the very end adds no position.
      if (i + 1 < Msk.size()) FPosicoes.push_back({false, Msk[++i], 0});
      continue;
    }
    if (c == u'!') continue;
    if (c == u'<' && i + 1 < Msk.size() && Msk[i + 1] == u'>') {
      caixa = 0;
      ++i;
      continue;
    }
    if (c == u'>') {
      caixa = 1;
      continue;
    }
    if (c == u'<') {
      caixa = -1;
      continue;
    }
    if (QStringLiteral("LlAaCc09#").contains(c)) {
      FPosicoes.push_back({true, QChar(), caixa});
      continue;
    }
    FPosicoes.push_back({false, c == u'_' ? QChar(u' ') : c, 0});
  }
  // The fields after the mask: the literal-saving flag, then the blank character.
  if (i < Msk.size()) {
    const QStringList campos = Msk.mid(i + 1).split(u';');
    if (!campos.isEmpty() && !campos[0].isEmpty()) FSalvaLiterais = campos[0][0] != u'0';
    if (campos.size() > 1 && !campos[1].isEmpty()) FBranco = campos[1][0];
  }
  // Kept the same length as FPosicoes, because the reading methods index both with the same p.
  FValores = QVector<QChar>(FPosicoes.size());
}

void TEditadoPeca::SetText(const QString& Texto) {
  FValores = QVector<QChar>(FPosicoes.size());
  qsizetype n = 0;
  for (int p = 0; p < FPosicoes.size(); ++p) {
    const TPosicao& pos = FPosicoes[p];
    if (!pos.Entrada) {
      // A text that holds the literals carries them in their places.
      if (FSalvaLiterais && n < Texto.size()) ++n;
      continue;
    }
    // A short text leaves the remaining positions null; characters beyond the last position are
    // dropped. With mask ">AA-99;0", the text "ab12" is shown as "AB-12" and read back as "AB12".
    if (n >= Texto.size()) break;
    QChar c = Texto[n++];
    if (pos.Caixa > 0) c = c.toUpper();
    if (pos.Caixa < 0) c = c.toLower();
    FValores[p] = c;
  }
}

QString TEditadoPeca::EditText() const {
  if (FPosicoes.isEmpty()) return QString();
  QString r;
  for (int p = 0; p < FPosicoes.size(); ++p) {
    const TPosicao& pos = FPosicoes[p];
    if (!pos.Entrada)
      r += pos.Literal;
    else
      r += FValores[p].isNull() ? FBranco : FValores[p];
  }
  return r;
}

QString TEditadoPeca::Text() const {
  QString r;
  for (int p = 0; p < FPosicoes.size(); ++p) {
    const TPosicao& pos = FPosicoes[p];
    if (!pos.Entrada) {
      if (FSalvaLiterais) r += pos.Literal;
    } else {
      // An unfilled position reads back as a space, whatever blank character the mask shows on
      // screen.
      r += FValores[p].isNull() ? QChar(u' ') : FValores[p];
    }
  }
  return r;
}

QString CodigoInvertidoPeca(const QString& ItemEdicao, const QString& MascaraClassificacao) {
  if (MascaraClassificacao.isEmpty()) return QString();
  QString codigo = ItemEdicao;
  codigo.remove(QLatin1Char('/'), Qt::CaseInsensitive);
  return ConverteCodigoNumerico(ReordenaPorMascara(codigo, MascaraClassificacao));
}
