/*
 * Builds the credit-analysis request and converts it to and from JSON. The limit becomes text
 * once, in the constructor, and travels as that text in both directions; FromJson does not parse
 * it back into a number.
 */
#include "general/RequestAnaliseCreditoDeps.h"

#include "platform/rtl/SysUtils.h"

// With a comma as decimal sign, 1234.5 becomes "1.234,50" and 0 becomes "0,00".
TRequestAnaliseCreditoDeps::TRequestAnaliseCreditoDeps(int pEmpresa, int pRevenda, int pCliente,
                                                       double pLimiteRequisitado)
    : Empresa(pEmpresa),
      Revenda(pRevenda),
      Cliente(pCliente),
      LimiteRequisitado(FormatFloat(QStringLiteral("###,###,###,##0.00"), pLimiteRequisitado)) {}

QJsonObject TRequestAnaliseCreditoDeps::ToJson(bool /*SomenteLinhaDataSet*/) const {
  QJsonObject o;
  o.insert(QStringLiteral("Empresa"), Empresa);
  o.insert(QStringLiteral("Revenda"), Revenda);
  o.insert(QStringLiteral("Cliente"), Cliente);
  o.insert(QStringLiteral("LimiteRequisitado"), LimiteRequisitado);
  return o;
}

TRequestAnaliseCreditoDeps TRequestAnaliseCreditoDeps::FromJson(const QJsonObject& json) {
  TRequestAnaliseCreditoDeps r;
  r.Empresa = json.value(QStringLiteral("Empresa")).toInt();
  r.Revenda = json.value(QStringLiteral("Revenda")).toInt();
  r.Cliente = json.value(QStringLiteral("Cliente")).toInt();
  r.LimiteRequisitado = json.value(QStringLiteral("LimiteRequisitado")).toString();
  return r;
}
