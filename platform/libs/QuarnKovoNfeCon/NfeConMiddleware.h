#pragma once
// The fiscal middleware (the dealership's NFC-e / CF-e SAT client) reached for the service kinds
// "MD" (NFC-e), "SS" (CF-e SAT) and "MI" (NF-e through the middleware). One POST of a JSON object
// per call over Qt Network (http on the shop's network; https verified against the process's
// authorities plus QUARN_NFE_CAINFO), answered with one JSON object:
//   cStat, xMotivo, chNFe, nProt, dhRecbto, nRec, xml (the answer document), xmlCompactado (the
//   processed document; gzip in Base64 for the NFC-e), danfe (the DANFE PDF in Base64), urlDanfe,
//   nCFe, nSerieSAT, retornoSat (the card-payment answers, JSON) and, for the sale start,
//   IdPagamento and IdReferenciaClient.
// Paths under the middleware's base address: "Norvel/Consulta_Status", "NFe/Consulta",
// "NFe/Autoriza", "NFe/CancelaXML", "NFe/CartaCorrecaoXML", "NFEntrada/ManifestaXml", "NFe/Evento"
// (the other events), "NFe/Inutiliza", "NFe/GetChaves_Destinacao" (the NF-e distribution, "MI"
// only) and "Integrador/IniciaVenda". With "MI" the settings
// already point each service's address at its path; an empty one takes the base address and the
// path. With "MD" and "SS" the state's addresses are not the middleware's: the base address
// (UrlWebService) and the path are used.

#include <QString>

#include "NfeConRetorno.h"

namespace nfecon {

struct TChamadaMiddleware {
  QString TipoServico, UrlWebService, Versao;
  int Ambiente = 2, CodigoUF = 0;
};

TRetorno StatusMiddleware(const TChamadaMiddleware& c, const QString& Endereco);
TRetorno ConsultaMiddleware(const TChamadaMiddleware& c, const QString& Endereco, const QString& Chave);
// RetornoSAT receives the middleware's card-payment answers (empty when none).
TRetorno AutorizaMiddleware(const TChamadaMiddleware& c, const QString& Endereco, const QString& Xml, int Lote,
                            bool Sincrono, bool Contingencia, const QString& PagamentosTEF,
                            const QString& PagamentosPOS, const QString& PagamentosDigitado, QString& RetornoSAT);
// The event request (envEvento) as built by the caller; the middleware signs it.
TRetorno EventoMiddleware(const TChamadaMiddleware& c, const QString& Endereco, const QString& XmlEvento);
TRetorno InutilizaMiddleware(const TChamadaMiddleware& c, const QString& Endereco, const QString& XmlInutilizacao);
// The NF-e distribution of the kind "MI" ("NFe/GetChaves_Destinacao"): the batch after ultNSU
// addressed to Cnpj. The request carries ultNSU (15 digits) and Cnpj beside the common fields; the
// answer carries the distribution reply document (retDistDFeInt) in "xml", whose cStat and xMotivo
// are the reply's status.
TRetorno DistribuicaoMiddleware(const TChamadaMiddleware& c, const QString& Endereco, qint64 ultNSU,
                                const QString& Cnpj);
// The DF-e service's distribution (DistribuicaoBrivo): the JSON body posted unchanged to Url. An
// answer "null" sets Nulo (the export then replies "null"); a JSON object is read as the
// middleware's distribution answer.
TRetorno DistribuicaoServicoDFe(const QString& Url, const QString& CorpoJson, bool& Nulo);
// A service the middleware does not offer: status 9500 with the reason.
TRetorno ForaDoMiddleware(const QString& Servico, const QString& Motivo);

struct TVendaPos {
  QString UrlServico, ChaveRequisicao, Estabelecimento, SerialPos, Cnpj;
  double IcmsBase = 0, ValorTotalVenda = 0;
  QString HabilitarMultiplosPagamentos, HabilitarControleAntiFraude, CodigoMoeda, EmitirCupomNFCE, OrigemPagamento;
};
// The start of a card payment on the POS: both identifiers empty unless the middleware started it.
TRetorno IniciaVendaPos(const TVendaPos& v, QString& IdPagamento, QString& IdReferenciaClient);

}  // namespace nfecon
