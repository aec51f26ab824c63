/*
 * Converts the QR payment request to and from JSON in two layers: the derived class lets the base
 * handle the head and then adds or reads the payment members in the same flat object. Missing
 * members, or members of another JSON type, read as 0 or empty text, so a number sent as "12" in
 * quotes gives 0.
 */
#include "general/PagamentoQRQuarnClasses.h"

#include <QJsonValue>

QJsonObject TPagamentoQRQuarnCapa::ToJson() const {
  return QJsonObject{{QStringLiteral("Empresa"), Empresa},
                     {QStringLiteral("Revenda"), Revenda},
                     {QStringLiteral("Contato"), Contato},
                     {QStringLiteral("Cliente"), Cliente},
                     {QStringLiteral("TipoAtendimento"), QString(TipoAtendimento)},
                     {QStringLiteral("TipoServicoOS"), TipoServicoOS},
                     {QStringLiteral("SolicitacoesOs"), SolicitacoesOs}};
}

void TPagamentoQRQuarnCapa::FromJson(const QJsonObject& o) {
  Empresa = o.value(QLatin1String("Empresa")).toInt();
  Revenda = o.value(QLatin1String("Revenda")).toInt();
  Contato = o.value(QLatin1String("Contato")).toInt();
  Cliente = o.value(QLatin1String("Cliente")).toInt();
  const QString tipo = o.value(QLatin1String("TipoAtendimento")).toString();
  // Keeps the first character: "OS" gives 'O'. The empty case is tested first because at(0) needs
  // at least one character.
  TipoAtendimento = tipo.isEmpty() ? QChar(0) : tipo.at(0);
  TipoServicoOS = o.value(QLatin1String("TipoServicoOS")).toString();
  SolicitacoesOs = o.value(QLatin1String("SolicitacoesOs")).toString();
}

QJsonObject TInicializaPagamentoQRQuarn::ToJson() const {
  // The class name is needed: a plain ToJson() would dispatch back to this override and recurse
  // without end.
  QJsonObject o = TPagamentoQRQuarnCapa::ToJson();
  o.insert(QStringLiteral("Tipo"), Tipo);
  o.insert(QStringLiteral("Subtipo"), Subtipo);
  o.insert(QStringLiteral("Valor"), Valor);
  o.insert(QStringLiteral("Departamento"), Departamento);
  o.insert(QStringLiteral("Usuario"), Usuario);
  o.insert(QStringLiteral("ValorTotal"), ValorTotal);
  return o;
}

void TInicializaPagamentoQRQuarn::FromJson(const QJsonObject& o) {
  TPagamentoQRQuarnCapa::FromJson(o);
  Tipo = o.value(QLatin1String("Tipo")).toString();
  Subtipo = o.value(QLatin1String("Subtipo")).toString();
  Valor = o.value(QLatin1String("Valor")).toDouble();
  Departamento = o.value(QLatin1String("Departamento")).toInt();
  Usuario = o.value(QLatin1String("Usuario")).toInt();
  ValorTotal = o.value(QLatin1String("ValorTotal")).toDouble();
}
