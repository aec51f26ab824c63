#pragma once
// The credit-analysis request sent to the maker's web API: company, dealership, customer and the
// requested limit as formatted text ("###,###,###,##0.00" in the program's number format).
#include <QJsonObject>
#include <QString>

class TRequestAnaliseCreditoDeps {
 public:
  TRequestAnaliseCreditoDeps() = default;
  TRequestAnaliseCreditoDeps(int pEmpresa, int pRevenda, int pCliente, double pLimiteRequisitado);

  // The four members under the field names, in this order. SomenteLinhaDataSet is the
  // serialiser's switch for dataset members; the record has none.
  QJsonObject ToJson(bool SomenteLinhaDataSet = false) const;
  static TRequestAnaliseCreditoDeps FromJson(const QJsonObject& json);

  int Empresa = 0;
  int Revenda = 0;
  int Cliente = 0;
  QString LimiteRequisitado;
};
