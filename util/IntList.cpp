/*
 * Keeps 64-bit integers in a QList with a separate count that the index checks rely on. Each
 * method that changes the size must therefore update VCount as well.
 */
#include "util/IntList.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"

namespace {

[[noreturn]] void ErroIndice(int posicao) {
  throw EListError(QStringLiteral("List index out of bounds (%1)").arg(posicao));
}

}  // namespace

void TIntList::Add(qint64 PValor) {
  Lista.append(PValor);
  VCount = static_cast<int>(Lista.size());
}

bool TIntList::Find(int PValor, int& PPosicao) const {
  const auto i = Lista.indexOf(static_cast<qint64>(PValor));
  // An absent value and a match at the start both give position 0, so only the return value tells
  // them apart.
  PPosicao = i < 0 ? 0 : static_cast<int>(i);
  return i >= 0;
}

int TIntList::Delete(int PPosicao) {
  if (PPosicao < 0 || PPosicao >= VCount) ErroIndice(PPosicao);
  const qint64 valor = Lista.takeAt(PPosicao);
  VCount = static_cast<int>(Lista.size());
  // Keeps the low 32 bits and reads them as signed: 4294967301 returns 5, and 4294967295 returns
  // -1.
  return static_cast<int>(static_cast<quint32>(static_cast<quint64>(valor) & 0xFFFFFFFFu));
}

void TIntList::Sort() {
  if (VCount >= 2) std::sort(Lista.begin(), Lista.end());
}

void TIntList::Clear() {
  Lista.clear();
  VCount = 0;
}

qint64 TIntList::GetInts(int PPosicao) const {
  if (PPosicao < 0 || PPosicao >= VCount) ErroIndice(PPosicao);
  return Lista[PPosicao];
}

void TIntList::SetInts(int PPosicao, const qint64 Num) {
  // Unlike GetInts and Delete, a bad index raises nothing here.
  if (PPosicao < 0 || PPosicao >= VCount) return;
  Lista[PPosicao] = Num;
}
