#pragma once
// The customer credit check: whether a customer (or the customer's group) may buy on credit,
// as a numeric verdict. The module has no session of its own: each caller creates one for the
// call and hands it the connection, company, dealership, customer, the document being granted
// and the database kind. Every value reaches the SQL as a bound parameter.
//
// Verdicts: 0 no restriction; 1 credit situation "0" with a credit-bearing payment form; 2
// situation "1", such a form and a block code other than "1"; 3 credit limit exceeded (overall
// or in one installment month); 4 titles overdue for the allowed days; 8 titles in status "CD";
// 9 workshop customer without a visit for longer than allowed; 10 to 13 block codes "2" to "5".
// A later finding replaces an earlier one (block code, situation, limit, overdue, "CD",
// inactivity).
#include <QString>
#include <QVariantList>
#include <memory>

#include "platform/rtl/Component.h"

class TDataSet;
class TDataSetProvider;
class TRegraAberturaPadrao;
class TSQLConnection;
class TSQLDataSet;

class TdmIntegracaoQuarnKovoGeral : public TComponent {
 public:
  explicit TdmIntegracaoQuarnKovoGeral(TComponent* AOwner = nullptr);
  ~TdmIntegracaoQuarnKovoGeral() override;

  // Contato/Contador: the counter sale whose payment forms are in OFI_FORMA_PAGAMENTO (0: none);
  // Nro_OS/Tipo_Servico_OS: the service order of OFI_FORMA_PAGAMENTO_OS (0: none); Status 1 to 4
  // (3: the contact's last approval decides first); DataProcessamento in the program's format;
  // pParcelas: one installment a line, days after the processing date "||" value. A malformed
  // installment line raises EConvertError; database errors reach the caller.
  int VerificaCreditoClienteA(TSQLConnection* Conexao, int Empresa, int Revenda, int Contato, int Contador, int Nro_OS,
                              int Cliente, int Status, const QString& Tipo_Servico_OS, const QString& DataProcessamento,
                              const QString& BancoDados, const QString& pParcelas);
  void sdsPadraoBeforeOpen(TDataSet& DataSet);

  QString sPbBanco;
  int iPbRevenda = 0;
  TSQLDataSet* sdsAux = nullptr;
  TDataSetProvider* dspAux = nullptr;

 private:
  QVariant Valor(const QString& sql, const QVariantList& valores);
  std::unique_ptr<TRegraAberturaPadrao> FRegra;
};

// The module while TdmGeralServer.VerificaCreditoClienteA runs it (nullptr otherwise).
extern TdmIntegracaoQuarnKovoGeral* dmIntegracaoQuarnKovoGeral;
