#pragma once
// The portrait DANFE laid out on the banded report engine: receipt stub, header with issuer,
// DANFE box, access key and its Code-128C barcode, protocol; recipient, invoice and duplicates,
// tax totals and carrier on the first page; the items over as many pages as they need, under the
// header repeated on every page; the additional information at the foot of the first page.

#include <QImage>
#include <QString>
#include <memory>

#include "libs/QuarnKovoNfeDanfe/DanfeNota.h"
#include "platform/report/RLReport.h"

struct TDanfeOpcoes {
  int CasasDecimais = 2;
  bool SeparadorMilhar = true;
  bool ValorLiquido = false;       // item values net of the item's discount
  bool ICMSSTNaDescricao = false;  // the item's ICMS-ST printed after its description
  QString MarcaDagua;              // watermark lines (reprint, cancelled, the caller's text)
  QString RegimeEspecialST;
  QString Reimpressao;
  QImage Logo;  // the issuer's logo, beside its name (none: the name takes the whole box)  // "Reimpresso por <user> em
                // <date>", in the additional information
};

class TDanfeRelatorio {
 public:
  TDanfeRelatorio(TDanfeNota nota, TDanfeOpcoes opcoes);
  ~TDanfeRelatorio();
  TRLReport& Relatorio();

 private:
  struct TDados;
  std::unique_ptr<TDados> d;
};

// "1.234,56": the XML's decimal value in the DANFE's number format.
QString FormataNumeroDanfe(const QString& valorXml, int casas, bool separadorMilhar);
