// The vehicle module's log of the exchanges with the car maker's incoming-order service, written
// on a connection of its own so that it stays whatever the caller's transaction does; and the
// module's answer to a form request of the web front end.
#include <memory>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "platform/data/Param.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/numeracao/Numeracao.h"
#include "platform/rtl/SysUtils.h"
#include "vehicles/dmVeiculoInterno.h"
#include "vehicles/dmVeiculoServer.h"

bool TdmVeiculoServer::GravaIncomingOrder(int pEmpresa, int pRevenda, int pProposta, int pCodigoRetorno,
                                          int pIncomingOrder, const QString& pTipo, const QString& pStatus,
                                          const QString& pMensagemRetorno, const QString& pChassi,
                                          const QString& pData, const QString& pXmlEnvio, const QString& pXmlRetorno) {
  // A moment that is no date-time stops here, before any row.
  const TDateTime envio = StrToDateTime(pData);
  if (!dmConexao || !dmConexao->SQLConnection) return false;
  std::unique_ptr<TSQLConnection> propria(dmConexao->SQLConnection->CloneConnection());
  TSQLDataSet ds;
  bool gravou = false;
  try {
    propria->Open();
    ds.SetSQLConnection(propria.get());
    ds.SetCommandText(QStringLiteral(
        "insert into VWB_LOG_INCOMING_ORDER (SEQUENCIA, EMPRESA, REVENDA, PROPOSTA, DTA_ENVIO, TIPO, STATUS, "
        "CODIGO_RETORNO, MENSAGEM_RETORNO, XML_ENVIO, XML_RETORNO, CHASSI, INCOMING_ORDER) values (:Sequencia, "
        ":Empresa, :Revenda, :Proposta, :Envio, :Tipo, :Status, :Codigo, :Mensagem, :XmlEnvio, :XmlRetorno, :Chassi, "
        ":IncomingOrder)"));
    const QVariantList valores{pEmpresa,         static_cast<double>(pRevenda), static_cast<double>(pProposta),
                               DateTimeToQDateTime(envio), pTipo, pStatus, static_cast<double>(pCodigoRetorno),
                               pMensagemRetorno, pXmlEnvio, pXmlRetorno, pChassi, pIncomingOrder};
    // The number is the table's highest + 1, drawn through the numbering routine in a transaction
    // of the log's own: two workstations logging at once both get their row.
    propria->StartTransaction();
    try {
      Numeracao::Grava(propria->Database(),
                       {QStringLiteral("VWB_LOG_INCOMING_ORDER"),
                        QStringLiteral("SEQUENCIA"),
                        {},
                        {},
                        QStringLiteral("o registro do pedido da proposta %1").arg(pProposta)},
                       [&](int sequencia) {
                         ds.Params()[0].SetValue(sequencia);
                         for (int i = 1; i < ds.Params().Count() && i - 1 < valores.size(); ++i)
                           ds.Params()[i].SetValue(valores[i - 1]);
                         ds.ExecSQL();
                       });
      propria->Commit();
      gravou = true;
    } catch (...) {
      if (propria->InTransaction()) propria->Rollback();
      throw;
    }
  } catch (const std::exception&) {
    gravou = false;
  }
  ds.Close();
  propria->Close();
  return gravou;
}

int TdmVeiculoServer::ShowModalQuarn() { return Aplicacao ? Aplicacao->SolicitaFormularioWeb(*this) : 0; }
