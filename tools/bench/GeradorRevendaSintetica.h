#pragma once
// A synthetic dealership for the benchmark of the parts run: company 1, dealership 1, N parts
// with stock in the opening stock of July 2021 and K purchase notes each (the newest in June
// 2021, each older one a month before), every note carrying a retained ICMS-ST base, so that
// the run walks back through all K notes of a part to cover its stock.

#include <QSqlDatabase>
#include <QString>

class TGeradorRevendaSintetica {
 public:
  // Fills an open connection (one transaction), then recomputes the index statistics. False
  // with the driver's text on failure.
  static bool Gera(QSqlDatabase& Banco, int QtdPecas, int NotasPorPeca, QString* Erro);
};
