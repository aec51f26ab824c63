// The NF-e transmission of the server module: EnviaNfe takes the settings from the application
// object and runs EnviaNfeServer, which runs the steps (dmNotaFiscalEletronicaServerEnvioEtapas.cpp)
// and their recording (dmNotaFiscalEletronicaServerGravacao.cpp) in a transaction of its own.

#include <QLoggingCategory>

#include "EnvioNfe.h"
#include "core/Aplicacao.h"
#include "dmNotaFiscalEletronicaServer.h"
#include "platform/data/SQLConnection.h"
#include "platform/rtl/SysUtils.h"

Q_DECLARE_LOGGING_CATEGORY(lcEnvioNfe)

namespace {

// Points the module at the call under way while it runs.
class TEnvioEmCurso {
 public:
  TEnvioEmCurso(TEnvioNfe*& Atual, TEnvioNfe* Novo) : FAtual(Atual), FAnterior(Atual) { FAtual = Novo; }
  ~TEnvioEmCurso() { FAtual = FAnterior; }
  TEnvioEmCurso(const TEnvioEmCurso&) = delete;
  TEnvioEmCurso& operator=(const TEnvioEmCurso&) = delete;

 private:
  TEnvioNfe*& FAtual;
  TEnvioNfe* FAnterior;
};

}  // namespace

bool TdmNotaFiscalEletronicaServer::EnviaNfe(
    int PEmpresa, int PRevenda, int PRequisicao, int PNroNota, const QString& PTipoTransacao, const QString& PSerie,
    const QString& PSituacaoEnvio, QString& PStatusNFE, QString& PDescrStatusNFE, QString& PSituacaoNFE,
    QString& vEmailCliente, QString& vChaveNFe, QByteArray& vXMLNFe, TDBXCallback* cbPfMensagem, int pFuso,
    const QString& pPagamentosTef, const QString& pPagamentosPOS, const QString& pPagamentosDigitado,
    const QString& pCnpjDes, const QString& pResDes, const QString& pEmailDes, const QString& pTelDes) {
  const QString chave = QStringLiteral("%1;%2;%3;%4").arg(PEmpresa).arg(PRevenda).arg(PRequisicao).arg(PNroNota);
  const TAplicacao& a = *Aplicacao;
  return EnviaNfeServer(chave, PTipoTransacao, PSerie, PSituacaoEnvio, a.CNPJ(), a.NfeTipoUtilizacao(),
                        a.WsIntegracaoNfe(), a.PathSchemaNfe(), a.NfeAmbiente(), a.NfeCodigoUf(), a.NfeCertificado(),
                        a.PathCertificado(), a.PasswordCertificado(), a.WsRecepcaoDpec(), a.WsNfeRecepcao(),
                        a.WsNfeRetRecepcao(), a.WsNfeCancelamento(), a.WsNfeInutilizacao(),
                        a.WsNfeConsultaProtocolo(), a.WsNfeStatusServico(), a.WsNfeEvento(), a.WsNfeCartaCorrecao(),
                        a.PathNfeEmitida(), PStatusNFE, PDescrStatusNFE, PSituacaoNFE, vEmailCliente, vChaveNFe,
                        vXMLNFe, cbPfMensagem, pFuso, pPagamentosTef, pPagamentosPOS, pPagamentosDigitado, pCnpjDes,
                        pResDes, pEmailDes, pTelDes);
}

bool TdmNotaFiscalEletronicaServer::EnviaNfeServer(
    const QString& PEmpRevReqNroNota, const QString& PTipoTransacao, const QString& PSerie,
    const QString& PSituacaoEnvio, const QString& PCNPJ, const QString& PNfeTipoUtilizacao,
    const QString& PWsIntegracaoNfe, const QString& PPathSchemaNfe, int PNfeAmbiente, int PNfeCodigoUf,
    const QString& PNfeCertificado, const QString& PPathCertificado, const QString& PPasswordCertificado,
    const QString& PWsRecepcaoDpec, const QString& PWsNferecepcao, const QString& PWsNferetrecepcao,
    const QString& PWsNfecancelamento, const QString& PWsNfeinutilizacao, const QString& PWsNfeconsultaprotocolo,
    const QString& PWsNfestatusservico, const QString& PWsNfeevento, const QString& PWsNfeCartaCorrecao,
    const QString& PPathNfeEmitida, QString& PStatusNFE, QString& PDescrStatusNFE, QString& PSituacaoNFE,
    QString& vEmailCliente, QString& vChaveNFe, QByteArray& vXMLNFe, TDBXCallback* cbPfMensagem, int pFuso,
    const QString& pPagamentosTef, const QString& pPagamentosPOS, const QString& pPagamentosDigitado,
    const QString& pCnpjDes, const QString& pResDes, const QString& pEmailDes, const QString& pTelDes) {
  // The developer data would only serve a new generation of the note, which the transmission no
  // longer does: an authorised note keeps the document it was signed and sent with.
  Q_UNUSED(pCnpjDes);
  Q_UNUSED(pResDes);
  Q_UNUSED(pEmailDes);
  Q_UNUSED(pTelDes);
  if (!Aplicacao) throw Exception(QStringLiteral("A transmissão da NF-e precisa do objeto da aplicação."));
  TSQLConnection* conexao = SQLConnection();
  if (!conexao) throw EDatabaseError(QStringLiteral("A transmissão da NF-e não tem conexão com o banco de dados."));

  TEnvioNfe envio(*this, cbPfMensagem);
  TConfiguracaoEnvioNfe& c = envio.Cfg;
  c.CNPJ = PCNPJ;
  c.TipoUtilizacao = PNfeTipoUtilizacao;
  c.WsIntegracao = PWsIntegracaoNfe;
  c.PathSchema = PPathSchemaNfe;
  c.Ambiente = PNfeAmbiente;
  c.CodigoUf = PNfeCodigoUf;
  c.Certificado = PNfeCertificado;
  c.PathCertificado = PPathCertificado;
  c.PasswordCertificado = PPasswordCertificado;
  c.WsRecepcaoDpec = PWsRecepcaoDpec;
  c.WsRecepcao = PWsNferecepcao;
  c.WsRetRecepcao = PWsNferetrecepcao;
  c.WsCancelamento = PWsNfecancelamento;
  c.WsInutilizacao = PWsNfeinutilizacao;
  c.WsConsulta = PWsNfeconsultaprotocolo;
  c.WsStatus = PWsNfestatusservico;
  c.WsEvento = PWsNfeevento;
  c.WsCartaCorrecao = PWsNfeCartaCorrecao;
  c.PathNfeEmitida = PPathNfeEmitida;
  envio.PagamentosTef = pPagamentosTef;
  envio.PagamentosPOS = pPagamentosPOS;
  envio.PagamentosDigitado = pPagamentosDigitado;

  // The outcome of a transmission is the authority's: it is committed when the call returns,
  // also when a later step raised, so that it is never lost with the caller's next transaction.
  // A caller that already holds a transaction keeps it and commits it itself.
  const bool propria = !conexao->InTransaction();
  if (propria) conexao->StartTransaction();
  auto confirma = [&] {
    if (!propria || !conexao->InTransaction()) return;
    try {
      conexao->Commit();
    } catch (...) {
      if (conexao->InTransaction()) conexao->Rollback();
      throw;
    }
  };

  TSaidaEnvioNfe saida;
  bool resultado = false;
  try {
    TEnvioEmCurso emCurso(FEnvio, &envio);
    resultado = envio.Executa(PEmpRevReqNroNota, PTipoTransacao, PSerie, PSituacaoEnvio, pFuso, saida);
  } catch (...) {
    PStatusNFE = saida.Status;
    PDescrStatusNFE = saida.Descricao;
    PSituacaoNFE = saida.Situacao;
    vChaveNFe = saida.Chave;
    confirma();
    throw;
  }
  confirma();
  PStatusNFE = saida.Status;
  PDescrStatusNFE = saida.Descricao;
  PSituacaoNFE = saida.Situacao;
  vEmailCliente = saida.EmailCliente;
  vChaveNFe = saida.Chave;
  vXMLNFe = saida.Xml;
  qCInfo(lcEnvioNfe).noquote() << "NF-e" << vChaveNFe << "situação" << PSituacaoNFE << "status" << PStatusNFE;
  return resultado;
}
