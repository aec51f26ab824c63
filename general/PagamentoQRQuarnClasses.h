#pragma once
// The QR-code payment page's request: the head (company, dealership, contact, customer,
// attendance kind, service kind, order requests) and the payment that starts the page. The JSON
// members carry the field names.
#include <QChar>
#include <QJsonObject>
#include <QString>

class TPagamentoQRQuarnCapa {
 public:
  virtual ~TPagamentoQRQuarnCapa() = default;

  int Empresa = 0;
  int Revenda = 0;
  int Contato = 0;
  int Cliente = 0;
  QChar TipoAtendimento;  // the zero character when blank
  QString TipoServicoOS;
  QString SolicitacoesOs;

  virtual QJsonObject ToJson() const;
  virtual void FromJson(const QJsonObject& o);
};

class TInicializaPagamentoQRQuarn : public TPagamentoQRQuarnCapa {
 public:
  QString Tipo;
  QString Subtipo;
  double Valor = 0;
  int Departamento = 0;
  int Usuario = 0;
  double ValorTotal = 0;

  QJsonObject ToJson() const override;
  void FromJson(const QJsonObject& o) override;
};
