#pragma once
// One row of the run's CSV file, filled while a part (or vehicle) is processed and written by
// TArquivosApuracao::GravaLinhaCSV. Holds the values of the last entry note read.

#include <QString>

struct TCVSItem {
  int NoItem = 1;                                // number of the row about to be written in this run
  QString sefCodForn, sefNomeForn, sefCNPJForn;  // suppliers of the notes read, joined with " / "
  double fBaseIcms = 0, fValIcms = 0;
  double fBaseIcmsAux = 0, fValIcmsAux = 0;
  double fBaseIcmsRetido = 0, fValIcmsRetido = 0;
  double fBaseIcmsRetArec = 0;  // BASE_ICMSRET_ARECOLHER of the last note
  double fValIcmsRetArec = 0;
  double fQuantidade = 0;
  QString arqCodItem;
  double arqCustoMedio = 0, arqQuantEstoque = 0;
  QString arqNFUtCompra;
  double arqBICMSRetOuRec = 0, arqVICMSRetOuRec = 0, arqBaseICMS = 0, arqValorICMS = 0;

  // LimpaCVSItem: every field but NoItem.
  void Limpa() {
    const int n = NoItem;
    *this = TCVSItem();
    NoItem = n;
  }
};
