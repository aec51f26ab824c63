#pragma once
// libQuarnKovoNfeCon.so: NF-e transmission, events and distribution. It signs with XML-DSig
// (enveloped, RSA-SHA1, C14N) using the dealership's A1 certificate (PKCS#12 file and password),
// wraps requests in the SOAP 1.2 envelopes of the NF-e 4.00 web services, sends them over HTTPS
// with the certificate as TLS client certificate and the server verified, and answers with a
// "QuarnDmNfeRet" reply.
//
// Call interface. Every export is extern "C"; texts are NUL-terminated UTF-16 (char16_t) and
// may be null (read as empty); Ambiente, CodigoUF and Lote are 32-bit integers, ultNSU a 64-bit
// one (the national NSUs are 15 digits). The first
// argument is the address of the reply text: the library stores there a new text allocated with
// malloc, which the caller releases with free (an earlier text found there is not touched).
// In-out texts (RetornoSAT, IdPagamento, IdReferenciaClient, Retorno) follow the same rule:
// the library writes a new malloc'd text and frees the one it replaces.
// S5 = Versao, TipoServico, UrlWebService, Ambiente, CodigoUF;
// C3 = SerialCertificado, PathCertificado, PasswordCertificado.
//
// The reply "QuarnDmNfeRet": NfeStatus "0000" when the authority answered (its cStat and
// xMotivo in NfeCStat and NfeXMotivo), a status beginning "9" for a failure of the component
// (9100 the authority could not be reached or did not answer in time, 9200 signing or
// certificate, 9300 an answer that is not a valid SOAP reply, 9400 a request that could not be
// built, 9500 a service this installation does not offer); NfeMotivo the reason, NfeDetalhe
// the detail. NfeXml the authority's answer (for a processed NF-e the protNFe's values in
// NfeCStat, NfeXMotivo, NfeChave, NfeProtocolo and the processed document nfeProc in
// NfceXmlComp), NfeEnv the request sent, NfeRecibo the receipt number of an asynchronous
// batch, NfeDtHrProcessamento "yyyy/mm/dd hh:nn:ss".
//
// With the service kinds "MD", "SS" and "MI" the S5 exports and IniciaVendaNorvelSat go to the
// fiscal middleware (JSON over HTTP, NfeConMiddleware.h); what it does not offer answers 9500.
// The distributions are the exception: only the NF-e one of "MI" has a middleware route; the CT-e
// one, and both with "SS" and "MD", go to the authority's address given, as without a middleware.
// DistribuicaoBrivo posts corpoJson unchanged to UrlWebService and replies "null" when the DF-e
// service answers null, else the usual reply (its distribution document in NfeXml).
//
// Settings read from the environment: QUARN_NFE_CAINFO, a PEM file of the certificate
// authorities trusted for the authority's servers (default: the system's store);
// QUARN_NFE_TIMEOUT, seconds of one call as a whole (default 60). The JSON calls (the fiscal
// middleware, the reconciliation) follow a redirect only within their address's origin.

#include <cstdint>

extern "C" {

typedef char16_t* NfeTexto;
typedef const char16_t* NfeTextoIn;

void AcessoInternet(NfeTexto* Retorno, NfeTextoIn TipoUtilizacao, NfeTextoIn UrlIntegracao);
void AssinaNfe(NfeTexto* Retorno, NfeTextoIn TipoServico, NfeTextoIn UrlWebService, NfeTextoIn SerialCertificado,
               NfeTextoIn PathCertificado, NfeTextoIn PasswordCertificado, NfeTextoIn TipoAssinatura,
               NfeTextoIn XmlNfe);
void ConsultaStatus(NfeTexto* Retorno, NfeTextoIn Versao, NfeTextoIn TipoServico, NfeTextoIn UrlWebService,
                    int32_t Ambiente, int32_t CodigoUF, NfeTextoIn UrlConsultaServico, NfeTextoIn SerialCertificado,
                    NfeTextoIn PathCertificado, NfeTextoIn PasswordCertificado);
void ConsultaNfe(NfeTexto* Retorno, NfeTextoIn Versao, NfeTextoIn TipoServico, NfeTextoIn UrlWebService,
                 int32_t Ambiente, int32_t CodigoUF, NfeTextoIn UrlConsultaNfe, NfeTextoIn SerialCertificado,
                 NfeTextoIn PathCertificado, NfeTextoIn PasswordCertificado, NfeTextoIn ChaveNfe);
void RecepcaoNfe(NfeTexto* Retorno, NfeTextoIn Versao, NfeTextoIn Sincronia, NfeTextoIn TipoServico,
                 NfeTextoIn UrlWebService, int32_t Ambiente, int32_t CodigoUF, int32_t Lote, NfeTextoIn urlRecepcao,
                 NfeTextoIn SerialCertificado, NfeTextoIn PathCertificado, NfeTextoIn PasswordCertificado,
                 NfeTextoIn XmlNfe, uint8_t EmiteNFCeContingencia, NfeTexto* RetornoSAT, NfeTextoIn PagamentosTEF,
                 NfeTextoIn PagamentosPOS, NfeTextoIn PagamentosDigitado);
void RetRecepcaoNfe(NfeTexto* Retorno, NfeTextoIn Versao, NfeTextoIn TipoServico, NfeTextoIn UrlWebService,
                    int32_t Ambiente, int32_t CodigoUF, NfeTextoIn urlRetRecepcao, NfeTextoIn SerialCertificado,
                    NfeTextoIn PathCertificado, NfeTextoIn PasswordCertificado, NfeTextoIn NroRecibo);
void EventoNfe(NfeTexto* Retorno, NfeTextoIn Versao, NfeTextoIn TipoServico, NfeTextoIn UrlWebService, int32_t Ambiente,
               int32_t CodigoUF, NfeTextoIn UrlEvento, NfeTextoIn SerialCertificado, NfeTextoIn PathCertificado,
               NfeTextoIn PasswordCertificado, NfeTextoIn XmlEnvioEvento);
void InutilizaNfe(NfeTexto* Retorno, NfeTextoIn Versao, NfeTextoIn TipoServico, NfeTextoIn UrlWebService,
                  int32_t Ambiente, int32_t CodigoUF, NfeTextoIn urlInutilizacao, NfeTextoIn SerialCertificado,
                  NfeTextoIn PathCertificado, NfeTextoIn PasswordCertificado, NfeTextoIn infInut);
void RecepcaoDpec(NfeTexto* Retorno, NfeTextoIn Versao, NfeTextoIn TipoServico, NfeTextoIn UrlWebService,
                  int32_t Ambiente, int32_t CodigoUF, NfeTextoIn urlRecepcaoDpec, NfeTextoIn SerialCertificado,
                  NfeTextoIn PathCertificado, NfeTextoIn PasswordCertificado, NfeTextoIn infDPEC);
void DistribuicaoNFe(NfeTexto* Retorno, NfeTextoIn Versao, NfeTextoIn TipoServico, NfeTextoIn UrlWebService,
                     int32_t Ambiente, int32_t CodigoUF, int64_t ultNSU, NfeTextoIn Cnpj, NfeTextoIn urlDistribuicaoDFe,
                     NfeTextoIn SerialCertificado, NfeTextoIn PathCertificado, NfeTextoIn PasswordCertificado);
void DistribuicaoCTe(NfeTexto* Retorno, NfeTextoIn Versao, NfeTextoIn TipoServico, NfeTextoIn UrlWebService,
                     int32_t Ambiente, int32_t CodigoUF, int64_t ultNSU, NfeTextoIn Cnpj, NfeTextoIn urlDistribuicaoCTe,
                     NfeTextoIn SerialCertificado, NfeTextoIn PathCertificado, NfeTextoIn PasswordCertificado);
void DistribuicaoBrivo(NfeTexto* Retorno, int32_t empresa, int32_t revenda, NfeTextoIn UrlWebService,
                       NfeTextoIn TipoServico, NfeTextoIn Cnpj, NfeTextoIn corpoJson);
void IniciaVendaNorvelSat(NfeTexto* Retorno, NfeTextoIn UrlServico, NfeTextoIn ChaveRequisicao,
                          NfeTextoIn Estabelecimento, NfeTextoIn SerialPos, NfeTextoIn Cnpj, double IcmsBase,
                          double ValorTotalVenda, NfeTextoIn HabilitarMultiplosPagamentos,
                          NfeTextoIn HabilitarControleAntiFraude, NfeTextoIn CodigoMoeda, NfeTextoIn EmitirCupomNFCE,
                          NfeTextoIn OrigemPagamento, NfeTexto* IdPagamento, NfeTexto* IdReferenciaClient);
// The middleware's reconciliation of a CF-e/MFE: GET UrlGetConciliacao + the key (see
// NfeConConciliacao.h); RetornoTexto receives the JSON answer (empty on a failure).
void ConciliarCFeMFE(NfeTexto* Retorno, NfeTextoIn UrlGetConciliacao, NfeTextoIn Chave, NfeTexto* RetornoTexto);
}
