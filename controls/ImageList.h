#pragma once
// A list of small images used by a control by index (the check images of the data grid:
// 0 unchecked, 1 checked).

#include <QList>
#include <QPixmap>

class TImageList {
 public:
  TImageList() = default;
  explicit TImageList(const QList<QPixmap>& imagens) : Imagens(imagens) {}

  int Count() const { return static_cast<int>(Imagens.size()); }
  QPixmap Imagem(int i) const { return i >= 0 && i < Imagens.size() ? Imagens.at(i) : QPixmap(); }
  void Add(const QPixmap& p) { Imagens.append(p); }

  QList<QPixmap> Imagens;
};
