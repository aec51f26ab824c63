/*
 * Fills a set of callbacks with the NF-e operations and hands it to the general functions, which
 * can then call them without depending on this code. Each callback passes its arguments on and
 * adds the application object, the shared connection or both. None captures anything: these
 * globals are read at the moment of the call, so Aplicacao must exist by then wherever it is
 * dereferenced.
 */
#include "nfe/LigacaoFuncoesGerais.h"

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "nfe/NfeKovoServer.h"
#include "nfe/ParamNfeRevenda.h"
#include "platform/data/SQLConnection.h"

namespace {

// Null while there is no connection module; that null is passed on to the called function.
TSQLConnection* ConexaoCompartilhada() { return dmConexao ? dmConexao->SQLConnection : nullptr; }

}  // namespace

void LigaNFeAsFuncoesGerais(TdmFuncoesGerais& Funcoes) {
  TServicosNFeFuncoesGerais s;
  s.CarregaParamNfeRevenda = [](int pEmpresa, int pRevenda, const QString& pTipoNota) {
    CarregaParamNfeRevenda(*Aplicacao, ConexaoCompartilhada(), pEmpresa, pRevenda, pTipoNota);
  };
  s.VerificaServidoNFeQel = [](int pEmpresa, int pRevenda, QString& PDescrStatusNFE, QString& PStatusNFE,
                               bool pEmissaoNfe, const QString& pTipoNota) {
    return VerificaServidoNFeQel(*Aplicacao, ConexaoCompartilhada(), pEmpresa, pRevenda, PDescrStatusNFE, PStatusNFE,
                                 pEmissaoNfe, pTipoNota);
  };
  s.CriaImprimeDanfe = [](int pEmpresa, int pRevenda, const QString& pChaveNFe, int& pTipoIntegracaoNFe,
                          QString& pLogotipo, QString& pMarcaDagua) {
    CriaImprimeDanfe(ConexaoCompartilhada(), pEmpresa, pRevenda, pChaveNFe, pTipoIntegracaoNFe, pLogotipo, pMarcaDagua);
  };
  s.ConsultaNfe = [](const QString& pChaveNFe, QString& pStatus, QString& pMotivo, QString& pProtoco,
                     QString& pDtHrProcessamento) {
    ConsultaNfe(*Aplicacao, pChaveNFe, pStatus, pMotivo, pProtoco, pDtHrProcessamento);
  };
  s.IniciaVendaSat = [](const TVendaSatNorvel& v, QString& IdReferenciaClient, QString& IdPagamento,
                       QString& Retorno) {
    TIniciaVendaNorvelSat sat;
    sat.UrlServico = v.UrlServico;
    sat.ChaveRequisicao = v.ChaveRequisicao;
    sat.Estabelecimento = v.Estabelecimento;
    sat.SerialPos = v.SerialPos;
    sat.Cnpj = v.Cnpj;
    sat.IcmsBase = v.IcmsBase;
    sat.ValorTotalVenda = v.ValorTotalVenda;
    // These four fields carry the text "false", not a boolean.
    sat.HabilitarMultiplosPagamentos = sat.HabilitarControleAntiFraude = sat.EmitirCupomNFCE = sat.OrigemPagamento =
        QStringLiteral("false");
    sat.CodigoMoeda = QStringLiteral("BRL");
    // All inputs must be set before this call. The results are copied out whatever it returns, so
    // the caller also gets Retorno when the start fails.
    const bool iniciou = sat.Executa();
    IdReferenciaClient = sat.IdReferenciaClient;
    IdPagamento = sat.IdPagamento;
    Retorno = sat.XmlRetorno();
    return iniciou;
  };
  Funcoes.LigaServicosNFe(s);
}
