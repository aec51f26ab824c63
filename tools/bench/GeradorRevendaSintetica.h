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

  // A dealership of QtdPecas parts whose entry notes are drawn from a fixed pseudo-random
  // sequence (Semente): shuffled entry dates, processing times and operations (some operations
  // shared with another part's notes, some null), cancelled notes, "EP" notes, exit notes,
  // transfers from the dealership's own customer and from others, notes of several lines or two
  // counters, notes without a retained base or with only one of the other two bases, suppliers
  // without a company register or a customer register, notes after the base date and parts
  // without notes or without opening stock. Company 1, dealership 1, opening stock of July 2021.
  static bool GeraEmbaralhada(QSqlDatabase& Banco, int QtdPecas, unsigned Semente, QString* Erro);
};
