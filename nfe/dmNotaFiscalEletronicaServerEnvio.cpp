// Transmission of an NF-e and the recording of its outcomes. Not available in this build yet:
// every operation answers with a clear "not available" text and changes nothing.
#include "nfe/dmNotaFiscalEletronicaServer.h"

#include <QLoggingCategory>

#include "util/MessageCallback.h"

namespace {

Q_LOGGING_CATEGORY(lcNfeEnvio, "quarn.nfe.envio")

const QString kEnvioIndisponivel = QStringLiteral("Transmissão da NF-e não disponível nesta versão.");

void IndisponivelRegistro(const char* operacao) {
  qCWarning(lcNfeEnvio) << operacao << "não disponível nesta versão.";
}

}  // namespace

bool TdmNotaFiscalEletronicaServer::EnviaNfe(int PEmpresa, int PRevenda, int PRequisicao, int PNroNota,
                                             const QString& PTipoTransacao, const QString& PSerie,
                                             const QString& PSituacaoEnvio, QString& PStatusNFE,
                                             QString& PDescrStatusNFE, QString& PSituacaoNFE, QString& vEmailCliente,
                                             QString& vChaveNFe, QByteArray& vXMLNFe, TDBXCallback* cbPfMensagem,
                                             int pFuso, const QString& pPagamentosTef, const QString& pPagamentosPOS,
                                             const QString& pPagamentosDigitado, const QString& pCnpjDes,
                                             const QString& pResDes, const QString& pEmailDes,
                                             const QString& pTelDes) {
  const QString chave = QStringLiteral("%1;%2;%3;%4").arg(PEmpresa).arg(PRevenda).arg(PRequisicao).arg(PNroNota);
  return EnviaNfeServer(chave, PTipoTransacao, PSerie, PSituacaoEnvio, QString(), QString(), QString(), QString(), 0, 0,
                        QString(), QString(), QString(), QString(), QString(), QString(), QString(), QString(),
                        QString(), QString(), QString(), QString(), QString(), PStatusNFE, PDescrStatusNFE,
                        PSituacaoNFE, vEmailCliente, vChaveNFe, vXMLNFe, cbPfMensagem, pFuso, pPagamentosTef,
                        pPagamentosPOS, pPagamentosDigitado, pCnpjDes, pResDes, pEmailDes, pTelDes);
}

bool TdmNotaFiscalEletronicaServer::EnviaNfeServer(
    const QString& /*PEmpRevReqNroNota*/, const QString& /*PTipoTransacao*/, const QString& /*PSerie*/,
    const QString& /*PSituacaoEnvio*/, const QString& /*PCNPJ*/, const QString& /*PNfeTipoUtilizacao*/,
    const QString& /*PWsIntegracaoNfe*/, const QString& /*PPathSchemaNfe*/, int /*PNfeAmbiente*/,
    int /*PNfeCodigoUf*/, const QString& /*PNfeCertificado*/, const QString& /*PPathCertificado*/,
    const QString& /*PPasswordCertificado*/, const QString& /*PWsRecepcaoDpec*/, const QString& /*PWsNferecepcao*/,
    const QString& /*PWsNferetrecepcao*/, const QString& /*PWsNfecancelamento*/,
    const QString& /*PWsNfeinutilizacao*/, const QString& /*PWsNfeconsultaprotocolo*/,
    const QString& /*PWsNfestatusservico*/, const QString& /*PWsNfeevento*/, const QString& /*PWsNfeCartaCorrecao*/,
    const QString& /*PPathNfeEmitida*/, QString& PStatusNFE, QString& PDescrStatusNFE, QString& PSituacaoNFE,
    QString& /*vEmailCliente*/, QString& /*vChaveNFe*/, QByteArray& /*vXMLNFe*/, TDBXCallback* cbPfMensagem,
    int /*pFuso*/, const QString& /*pPagamentosTef*/, const QString& /*pPagamentosPOS*/,
    const QString& /*pPagamentosDigitado*/, const QString& /*pCnpjDes*/, const QString& /*pResDes*/,
    const QString& /*pEmailDes*/, const QString& /*pTelDes*/) {
  PStatusNFE = QStringLiteral("99");
  PDescrStatusNFE = kEnvioIndisponivel;
  PSituacaoNFE = QStringLiteral("E");
  IndisponivelRegistro("EnviaNfeServer");
  if (cbPfMensagem) EnviaMensagemServidor(cbPfMensagem, QStringLiteral("mtError"), kEnvioIndisponivel);
  return false;
}

void TdmNotaFiscalEletronicaServer::AtualizaMovimentoNfe(
    const QString& /*Chave*/, const QString& /*Recibo*/, const QString& /*Protocolo*/, const QString& /*Situacao*/,
    const QString& /*Status*/, const QString& /*Descricao*/, const QString& /*NroRegDpec*/, double /*DtHrRegDpec*/,
    double /*Lote*/, const QByteArray& /*Xml*/, const QString& /*FormaEnvio*/, const QByteArray& /*XmlDpec*/,
    const QString& /*UrlDanfe*/, const QString& /*Danfe*/, const QString& /*NumeroCfeSat*/,
    const QString& /*SerieCfeSat*/) {
  IndisponivelRegistro("AtualizaMovimentoNfe");
}

void TdmNotaFiscalEletronicaServer::MontaNfeProcComAssinatura(const QByteArray& /*Xml*/, const QByteArray& /*Retorno*/,
                                                              QByteArray& XmlProc) {
  XmlProc.clear();
  IndisponivelRegistro("MontaNfeProcComAssinatura");
}

void TdmNotaFiscalEletronicaServer::AtivaDpecAutomatico(const QString& /*UF*/) {
  IndisponivelRegistro("AtivaDpecAutomatico");
}

void TdmNotaFiscalEletronicaServer::AtualizaPagamentosSat(const QString& /*RetornoSat*/) {
  IndisponivelRegistro("AtualizaPagamentosSat");
}

void TdmNotaFiscalEletronicaServer::RegistraInutilizacao(const QString& /*Justificativa*/, const QString& /*Status*/,
                                                         const QString& /*Descricao*/, const QString& /*Modelo*/,
                                                         const QString& /*Protocolo*/) {
  IndisponivelRegistro("RegistraInutilizacao");
}

bool TdmNotaFiscalEletronicaServer::SalvaXmlNaPasta(const QString& /*Pasta*/, const QString& /*NomeArquivo*/,
                                                    const QByteArray& /*Texto*/) {
  IndisponivelRegistro("SalvaXmlNaPasta");
  return false;
}

void TdmNotaFiscalEletronicaServer::SalvaXmlEvento(const QString& /*Pasta*/, const QString& /*Nome*/,
                                                   const QString& /*Tipo*/, const QByteArray& /*Texto*/) {
  IndisponivelRegistro("SalvaXmlEvento");
}

void TdmNotaFiscalEletronicaServer::GravaLogBrivo(const QString& /*Texto*/) { IndisponivelRegistro("GravaLogBrivo"); }
