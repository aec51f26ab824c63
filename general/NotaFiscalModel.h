#pragma once
// An invoice of the dealership as the web API's entry-note routes take it (the note cancelled or
// deleted in the system, sent to the XML batch entry). Members named as the fields.
#include <QJsonObject>
#include <QString>

class NotaFiscalModel {
 public:
  virtual ~NotaFiscalModel() = default;
  int Empresa = 0;
  int Revenda = 0;
  int NumeroNotaFiscal = 0;
  QString SerieNotaFiscal;
  QString TipoTransacao;
  int Contador = 0;
  QString ChaveAcessoNfe;
  int UsuarioCancelamento = 0;

  QJsonObject ToJson(bool SomenteLinhaDataSet = false) const;
};
