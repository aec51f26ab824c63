/*
 * Supplies text functions that return new text or a position and leave their arguments unchanged.
 * A position from Posicao can go straight into Copia or CopiaDesde, but 0 must be tested first,
 * since both treat it as 1.
 */
#include "util/TextoSQL.h"

namespace TextoSQL {

QString Maiusculas(const QString& Texto) {
  QString r = Texto;
  // Converting the whole string at once could lengthen it ("ß" becomes "SS"), and positions found
  // in the capitals would no longer fit the original.
  for (QChar& c : r) c = c.toUpper();
  return r;
}

QString Apara(const QString& Texto) {
  qsizetype ini = 0;
  qsizetype fim = Texto.size();
  while (ini < fim && Texto.at(ini).unicode() <= 32) ++ini;
  while (fim > ini && Texto.at(fim - 1).unicode() <= 32) --fim;
  return Texto.mid(ini, fim - ini);
}

QString AparaEsquerda(const QString& Texto) {
  qsizetype ini = 0;
  while (ini < Texto.size() && Texto.at(ini).unicode() <= 32) ++ini;
  return Texto.mid(ini);
}

int Posicao(const QString& Padrao, const QString& Texto) {
  // Without this, indexOf would find an empty pattern at the start; here Contem answers false for
  // it.
  if (Padrao.isEmpty()) return 0;
  return static_cast<int>(Texto.indexOf(Padrao, 0, Qt::CaseSensitive)) + 1;
}

int PosicaoMaiuscula(const QString& Padrao, const QString& Texto) {
  return Posicao(Maiusculas(Padrao), Maiusculas(Texto));
}

bool Contem(const QString& Texto, const QString& Padrao) { return Posicao(Padrao, Texto) > 0; }

bool ContemMaiuscula(const QString& Texto, const QString& Padrao) { return PosicaoMaiuscula(Padrao, Texto) > 0; }

QString Copia(const QString& Texto, int Inicio, int Quantidade) {
  // The count is not reduced when the start is moved: Copia("abc", -1, 2) gives "ab".
  if (Inicio < 1) Inicio = 1;
  if (Quantidade <= 0 || Inicio > Texto.size()) return QString();
  return Texto.mid(Inicio - 1, Quantidade);
}

QString CopiaDesde(const QString& Texto, int Inicio) {
  if (Inicio < 1) Inicio = 1;
  if (Inicio > Texto.size()) return QString();
  return Texto.mid(Inicio - 1);
}

QString SubstituiTodos(const QString& Texto, const QString& De, const QString& Para) {
  if (De.isEmpty()) return Texto;
  QString r = Texto;
  r.replace(De, Para, Qt::CaseInsensitive);
  return r;
}

QString SubstituiPrimeiro(const QString& Texto, const QString& De, const QString& Para) {
  if (De.isEmpty()) return Texto;
  const qsizetype p = Texto.indexOf(De, 0, Qt::CaseInsensitive);
  if (p < 0) return Texto;
  QString r = Texto;
  r.replace(p, De.size(), Para);
  return r;
}

QString PrefixoBalanceado(const QString& Texto) {
  int abre = 0;
  int fecha = 0;
  for (qsizetype i = 0; i < Texto.size(); ++i) {
    const QChar c = Texto.at(i);
    if (c == u'(')
      ++abre;
    else if (c == u')')
      ++fecha;
    // "a(b(c)d)e" gives "a(b(c)d)": the counts first meet at 2 and 2. Order is not checked, so
    // ")(" is returned too, and parentheses inside quotes count.
    if (abre == fecha && abre != 0) return Texto.left(i + 1);
  }
  return QString();
}

}  // namespace TextoSQL
