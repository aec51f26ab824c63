// The NF-e client module's transmission forwards: the time-zone offset of the dealership and the
// call of the server's transmission with the general message callback. The XML passes as its
// bytes both ways.
#include <QDateTime>

#include "core/Aplicacao.h"
#include "nfe/dmNotaFiscalEletronica.h"
#include "nfe/dmNotaFiscalEletronicaServer.h"
#include "platform/data/Field.h"
#include "platform/data/SQLDataSet.h"
#include "util/MessageCallback.h"

int TdmNotaFiscalEletronica::FusoHorarioRevenda(int PEmpresa, int PRevenda) {
  TSQLDataSet& ds = *FServidor->sdsAux1NFE;
  ds.Close();
  ds.SetCommandText(
      QStringLiteral("select FUSO_HORARIO from GER_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA"));
  ds.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(PEmpresa);
  ds.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(PRevenda);
  ds.Open();
  int fuso = ds.IsEmpty() || ds.Fields()[0]->IsNull() ? 0 : ds.Fields()[0]->AsInteger();
  ds.Close();
  // The workstation's bias (minutes to add to local time to reach UTC) when the dealership has
  // none.
  if (fuso == 0) fuso = -QDateTime::currentDateTime().offsetFromUtc() / 60;
  return fuso;
}

bool TdmNotaFiscalEletronica::EnviaNfe(int PEmpresa, int PRevenda, int PRequisicao, int PNroNota,
                                       const QString& PTipoTransacao, const QString& PSerie,
                                       const QString& PSituacaoEnvio, QString& PStatusNFE, QString& PDescrStatusNFE,
                                       QString& PSituacaoNFE, QString& vEmailCliente, QString& vChaveNFe,
                                       QByteArray& vXMLNFe, const QString& pPagamentosTef,
                                       const QString& pPagamentosPOS, const QString& pPagamentosDigitado,
                                       const QString& pCnpjDes, const QString& pResDes, const QString& pEmailDes,
                                       const QString& pTelDes) {
  const int fuso = FusoHorarioRevenda(PEmpresa, PRevenda);
  return FServidor->EnviaNfe(PEmpresa, PRevenda, PRequisicao, PNroNota, PTipoTransacao, PSerie, PSituacaoEnvio,
                             PStatusNFE, PDescrStatusNFE, PSituacaoNFE, vEmailCliente, vChaveNFe, vXMLNFe,
                             CallbackMensagem(), fuso, pPagamentosTef, pPagamentosPOS, pPagamentosDigitado, pCnpjDes,
                             pResDes, pEmailDes, pTelDes);
}

bool TdmNotaFiscalEletronica::EnviaNfeServer(
    int PEmpresa, int PRevenda, int PRequisicao, int PNroNota, const QString& PTipoTransacao, const QString& PSerie,
    const QString& PSituacaoEnvio, const QString& PCNPJ, const QString& PNfeTipoUtilizacao,
    const QString& PWsIntegracaoNfe, const QString& PPathSchemaNfe, int PNfeAmbiente, int PNfeCodigoUf,
    const QString& PNfeCertificado, const QString& PPathCertificado, const QString& PPasswordCertificado,
    const QString& PWsRecepcaoDpec, const QString& PWsNferecepcao, const QString& PWsNferetrecepcao,
    const QString& PWsNfecancelamento, const QString& PWsNfeinutilizacao, const QString& PWsNfeconsultaprotocolo,
    const QString& PWsNfestatusservico, const QString& PWsNfeevento, const QString& PWsNfeCartaCorrecao,
    const QString& PPathNfeEmitida, QString& PStatusNFE, QString& PDescrStatusNFE, QString& PSituacaoNFE,
    QString& vEmailCliente, QString& vChaveNFe, QByteArray& vXMLNFe, const QString& pPagamentosTef,
    const QString& pPagamentosPOS, const QString& pPagamentosDigitado, const QString& pCnpjDes, const QString& pResDes,
    const QString& pEmailDes, const QString& pTelDes) {
  const int fuso = FusoHorarioRevenda(PEmpresa, PRevenda);
  const QString chave = QStringLiteral("%1;%2;%3;%4").arg(PEmpresa).arg(PRevenda).arg(PRequisicao).arg(PNroNota);
  return FServidor->EnviaNfeServer(
      chave, PTipoTransacao, PSerie, PSituacaoEnvio, PCNPJ, PNfeTipoUtilizacao, PWsIntegracaoNfe, PPathSchemaNfe,
      PNfeAmbiente, PNfeCodigoUf, PNfeCertificado, PPathCertificado, PPasswordCertificado, PWsRecepcaoDpec,
      PWsNferecepcao, PWsNferetrecepcao, PWsNfecancelamento, PWsNfeinutilizacao, PWsNfeconsultaprotocolo,
      PWsNfestatusservico, PWsNfeevento, PWsNfeCartaCorrecao, PPathNfeEmitida, PStatusNFE, PDescrStatusNFE,
      PSituacaoNFE, vEmailCliente, vChaveNFe, vXMLNFe, CallbackMensagem(), fuso, pPagamentosTef, pPagamentosPOS,
      pPagamentosDigitado, pCnpjDes, pResDes, pEmailDes, pTelDes);
}
