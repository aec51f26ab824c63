#pragma once
// The client of the dual-taxation bookkeeping: six routes of the maker's web API under
// "/Pecas/PecPecaDuasTributacoes/" (posted through TdmGeral::RequisicaoJSON to URL_API_QUARN when
// set, else APIQuarnKovo; authenticated unless URL_API_QUARN is set and AutenticaQuarnKovo is
// off), the five balance and workshop-order operations of the general server module (through
// TdmGeral), and the web system's consultation page of the dual-taxation movements.
//
// A route call never raises for a failed request: it returns
//   - the reply text, logged "Retorno OK " + Mensagem or "Retorno com Erro : " + reply
//     (ReprocessaNotasPendentes: "... Retorno OK " / "... Retorno não OK " + reply, by the exact
//     text [{"Codigo":0,);
//   - after an HTTP error status: "Código Erro:" + status + body + "}" (no dialog);
//   - after any other failure: "Código Erro:" + the failure's text + "}" and the warning
//     "Informação da BITRIBUTAÇÃO não foi gravada / Possível causa - acesso ao QUARN KOVO WEB".
// Every failure also writes "BitributacaoErrors/Bitributacao-<GUID>-<ddmmyyyyhhnnss>.txt" under
// the current folder (EInOutError when that cannot be written). The log is
// TdmGeralServer::ArquivoLogBitributacao().
#include <QJsonObject>
#include <QString>
#include <memory>

#include "general/fiscal/BitributacaoClasses.h"

class TBitributacaoMetodos {
 public:
  TBitributacaoMetodos();
  ~TBitributacaoMetodos();

  QString GravaNotaPecPecaDuasTributacoes(const QString& PJSONEnvio);
  QString ExclusaoNotaEntrada(const QString& PJSONEnvio);
  QString PermiteCancelarExcluirNotaPecPecaDuasTributacoes(const QString& PJSONEnvio);
  QString CancelaNotaPecPecaDuasTributacoes(const QString& PJSONEnvio);
  QString ReprocessaNotasPendentes(const QString& PJSONEnvio);
  QString SelecionaNotaBiTributacoesPendetes(const QString& PJSONEnvio);
  // Sends nothing and returns an empty text (the workshop orders are posted by the server module).
  QString ChamaGravaOSOfiPecaDuasTributacoes(const QString& PJSONEnvio);

  bool ExclusaoItemOS(int Empresa, int Revenda, int Contato, int NroSolicitacao, int NroLancamento);
  bool DevolveItemOS(int Empresa, int Revenda, int Contato, int NroSolicitacao, int NroLancamento, double Quantidade);
  bool Orcamento_OperacoesNaPecPecaDuasTrib(int Empresa, int Revenda, int Contato, int NroOrcamento,
                                            int NroSolicitacao, int NroLancamento, int ItemEstoque,
                                            const QString& TipoOperacao);
  void SubtraiQuantidadePecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                               const QString& SerieNotaFiscal, const QString& TipoTransacao,
                                               int Contador, int ItemEstoque, int OrdemItemNf,
                                               double quantidadeUtilizada);
  void SomaQuantidadePecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                            const QString& SerieNotaFiscal, const QString& TipoTransacao,
                                            int Contador, int ItemEstoque, int OrdemItemNf,
                                            double quantidadeDevolvida);

  // Opens the consultation page in a browser application window ("chrome.exe", "--app=" + the
  // web system's address + "/#/externallogin?token=" + the Base64 sign-in data with the filters);
  // the token carries no password. Reports nothing when the browser does not start.
  void AbreTelaExternaConsultaMovimentoBiTributacao(
      const TFiltrosConsultaMovimentoBiTributacao& FiltrosConsultaMovimentoBiTributacao);

  // The error of the last route call (a fresh one each call).
  std::unique_ptr<TBitributacaoError> Error;
  QJsonObject ToJson(bool UniversalTime = false) const;
  void FromJson(const QJsonObject& o);
  CAMPOS_JSON_METODOS

 private:
  QString ExecutaRequisicao(const QString& Rota, const QString& Metodo, const QString& Corpo);
  void GravaArquivoErro(const QString& Envio, const QString& Erro);
  QString FResponse;
};
