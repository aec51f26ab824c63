#pragma once
// A list of 64-bit integers (the application object keeps its menu lists in it).

#include <QList>
#include <QtGlobal>

class TIntList {
 public:
  TIntList() = default;

  void Add(qint64 PValor);
  // Linear search of the value; PPosicao is its first position, or 0 when absent.
  bool Find(int PValor, int& PPosicao) const;
  // Removes the entry and returns its low 32 bits; EListError outside the list.
  int Delete(int PPosicao);
  int Count() const { return VCount; }
  // Ascending.
  void Sort();
  void Clear();
  // EListError outside 0 .. Count - 1.
  qint64 GetInts(int PPosicao) const;
  // A write outside 0 .. Count - 1 is ignored.
  void SetInts(int PPosicao, const qint64 Num);
  // The array property Ints[PPosicao].
  qint64 Ints(int PPosicao) const { return GetInts(PPosicao); }
  qint64 operator[](int PPosicao) const { return GetInts(PPosicao); }

 private:
  int VCount = 0;
  QList<qint64> Lista;
};
