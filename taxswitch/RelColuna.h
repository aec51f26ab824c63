#pragma once
// The column of a report line (left and width, mm) and the label and data field placed in one,
// shared by the parts run's reports. Each report passes its own line height.
#include <QString>

#include "platform/report/RLDBText.h"
#include "platform/report/RLLabel.h"

struct TColuna {
  double x, w;
};

inline TRLLabel* RotuloColuna(TRLContainer* pai, const QString& nome, const QString& texto, TColuna c, double altura,
                              double y = 0, TRLTextAlignment a = taLeftJustify) {
  auto* l = new TRLLabel(pai, nome, texto);
  l->SetBounds(c.x, y, c.w, altura);
  l->SetAlignment(a);
  return l;
}

inline TRLDBText* CampoColuna(TRLContainer* pai, const QString& nome, const QString& campo, const QString& mascara,
                              TColuna c, double altura, TRLTextAlignment a = taLeftJustify) {
  auto* t = new TRLDBText(pai, nome, campo, mascara);
  t->SetBounds(c.x, 0, c.w, altura);
  t->SetAlignment(a);
  return t;
}
