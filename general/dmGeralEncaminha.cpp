// Forwarders of the general client module to its server half. Dates cross as text in the
// program's date-time format (no time part at midnight) and come back the same way; a
// character crosses as a one-character text; the message callbacks are added here.
#include <QLoggingCategory>
#include <exception>

#include "core/dmConexao.h"
#include "general/dmGeral.h"
#include "general/dmGeralServer.h"
#include "util/MessageCallback.h"

// Carries the module's numbering, calendar, tax, price, form and login calls over to FServidor and
// brings the answers back. Most arguments pass straight through; Texto and Data convert dates at
// the border, and some calls gain a callback through which the server can reach the user. No
// result is kept here, and the properties at the end live in FServidor, which must be set before
// any of these methods runs. Two methods do more than forward: AtualizaVarLogin puts the skin back
// after the login data, and AtualizaParametros converts four dates in both directions.
Q_DECLARE_LOGGING_CATEGORY(lcGeral)

namespace {

// Outgoing half of the date conversion. It has to stay the exact inverse of Data, because
// AtualizaParametros sends a date through one and reads it back through the other.
QString Texto(TDateTime d) { return DateTimeToStr(d); }
// Incoming half: the server's text must be in the format StrToDateTime reads, the same one Texto
// writes.
TDateTime Data(const QString& t) { return StrToDateTime(t); }

}  // namespace

// Works on the connection the caller gives, so the number can be taken on the same connection as
// the caller's other statements. Unlike BuscaProximoNumero, it passes no error-report callback.
int TdmGeral::BuscaProximoNumeroTran(TSQLConnection* PConexao, int PEmpresa, int PRevenda, const QString& PTabela,
                                     const QString& PCampo, int PIncremento) {
  return FServidor->BuscaProximoNumeroTran(PConexao, PEmpresa, PRevenda, PTabela, PCampo, PIncremento);
}

// The caller's PIncremento comes last on the server side, after the callback, so the order differs
// from this signature. CallbackRelatorioErro gives null while no callback has been created, and
// that null is then what the server receives.
int TdmGeral::BuscaProximoNumero(int PEmpresa, int PRevenda, const QString& PTabela, const QString& PCampo,
                                 int PIncremento) {
  return FServidor->BuscaProximoNumero(PEmpresa, PRevenda, PTabela, PCampo, CallbackRelatorioErro(), PIncremento);
}

// The server answers with text, which is parsed here; the caller works with a TDateTime and never
// sees the text form.
TDateTime TdmGeral::DataBD() { return Data(FServidor->DataBD()); }

// Both switches go to the server untouched, so the choice of clock and of time zone is made there.
// Only the parsing of the answer happens here.
TDateTime TdmGeral::DataHoraBD(bool DataBanco, bool FusoHorario) {
  return Data(FServidor->DataHoraBD(DataBanco, FusoHorario));
}

double TdmGeral::CalculaCustoReposicao(int PEmpresa, int PRevenda, int Codigo_Interno) {
  return FServidor->CalculaCustoReposicao(PEmpresa, PRevenda, Codigo_Interno);
}

double TdmGeral::CalculaCustoFidelidade(int PEmpresa, int PRevenda, int Codigo_Interno, double Perc_Lote, bool pGeral) {
  return FServidor->CalculaCustoFidelidade(PEmpresa, PRevenda, Codigo_Interno, Perc_Lote, pGeral);
}

// The packet is both input and output: the server gets the caller's own object, so its contents
// may differ after the call. A caller that still needs the old rows must keep a copy.
void TdmGeral::CalculaCustoFidelidadeDataset(TDataPacket& pCds) { FServidor->CalculaCustoFidelidadeDataset(pCds); }

// PDataEntSai is handed over as it is, without going through Texto, unlike the dates of DiasUteis
// or NroFeriados. Keep that difference in mind when changing the server signature.
TDataPacket TdmGeral::BuscaUltimaNotaCompra(int PEmpresa, int PRevenda, const QString& PCodigoProduto,
                                            const QString& PTipoProduto, TDateTime PDataEntSai) {
  return FServidor->BuscaUltimaNotaCompra(PEmpresa, PRevenda, PCodigoProduto, PTipoProduto, PDataEntSai);
}

// The argument types pick the server method: two ints, such as DiasUteis(5, 2020), mean month and
// year and go to DiasUteisA. The month comes first; swapped arguments would still compile.
double TdmGeral::DiasUteis(int Mes, int Ano) { return FServidor->DiasUteisA(Mes, Ano, CallbackMensagem()); }

// Has its own name rather than being one more DiasUteis overload, and puts company and branch
// before month and year. Like the month version, it passes the message callback.
double TdmGeral::DiasUteisEmpRev(int Empresa, int Revenda, int Mes, int Ano) {
  return FServidor->DiasUteisEmpRev(Empresa, Revenda, Mes, Ano, CallbackMensagem());
}

// Two dates go to DiasUteisB as text, the start first. No message callback is passed here, so this
// version differs from the month version in more than its arguments.
double TdmGeral::DiasUteis(TDateTime DataIni, TDateTime DataFim) {
  return FServidor->DiasUteisB(Texto(DataIni), Texto(DataFim));
}

// A single date goes to DiasUteisC. How the day is used to choose the period is decided by the
// server, not here.
double TdmGeral::DiasUteis(TDateTime DataRef) { return FServidor->DiasUteisC(Texto(DataRef)); }

// TipoItem is a single character here, while the server takes text, so QString(TipoItem) makes a
// text of length one: 'P' becomes "P". The other arguments keep their order, which matters because
// several neighbours share a type and a swap would compile.
int TdmGeral::RetornaCFO(int Empresa, int Revenda, const QString& UF, const QString& TipoTransacao, int Cliente,
                         int Tributacao, QChar TipoItem, const QString& UFForaMunicipio, const QString& NCM,
                         int PIndicadorPresenca, double EndClienteEmissaoNF) {
  return FServidor->RetornaCFO(Empresa, Revenda, UF, TipoTransacao, Cliente, Tributacao, QString(TipoItem),
                               UFForaMunicipio, NCM, PIndicadorPresenca, EndClienteEmissaoNF);
}

// This overload is picked when the fifth argument is a QString variable: it goes to
// RetornaCodTributacaoBenef, which can fill in the benefit code beside the int result. A literal
// or temporary text cannot bind to that parameter.
int TdmGeral::RetornaCodTributacao(int Empresa, int Revenda, const QString& TipoTransacao, int CodTributacao,
                                   QString& vCodBeneficioFiscal, int pCodCliente, const QString& NCM,
                                   int PIndicadorPresenca) {
  return FServidor->RetornaCodTributacaoBenef(Empresa, Revenda, TipoTransacao, CodTributacao, vCodBeneficioFiscal,
                                              pCodCliente, NCM, PIndicadorPresenca);
}

// Picked when the fifth argument is the customer number. It goes to a different server method and
// gives no benefit code, so a caller that needs the code must use the overload above.
int TdmGeral::RetornaCodTributacao(int Empresa, int Revenda, const QString& TipoTransacao, int CodTributacao,
                                   int pCodCliente, const QString& NCM, int PIndicadorPresenca) {
  return FServidor->RetornaCodTributacao(Empresa, Revenda, TipoTransacao, CodTributacao, pCodCliente, NCM,
                                         PIndicadorPresenca);
}

QString TdmGeral::RetornaCodigoCST(int PEmpresa, int PCodTributacao) {
  return FServidor->RetornaCodigoCST(PEmpresa, PCodTributacao);
}

QString TdmGeral::RetornaSubstituicao(int PEmpresa, int PCodTributacao) {
  return FServidor->RetornaSubstituicao(PEmpresa, PCodTributacao);
}

// Has no return value: the four last doubles are the caller's variables and carry the answer.
// TipoItem is already text here, unlike in RetornaCFO, so it needs no conversion.
void TdmGeral::RetornaPctPisPctCofins(int Empresa, int Revenda, const QString& UF, const QString& TipoTransacao,
                                      int Cliente, int Tributacao, const QString& TipoItem,
                                      const QString& UFForaMunicipio, const QString& NCM, double& PctPISRefNCM,
                                      double& PctCOFINSRefNCM, double& PBasePISNCM, double& PBaseCOFINSNCM) {
  FServidor->RetornaPctPisPctCofins(Empresa, Revenda, UF, TipoTransacao, Cliente, Tributacao, TipoItem, UFForaMunicipio,
                                    NCM, PctPISRefNCM, PctCOFINSRefNCM, PBasePISNCM, PBaseCOFINSNCM);
}

double TdmGeral::CalculaPrecoAcrescimo(int PEmpresa, int PRevenda, int PItemEstoque, const QString& PTipoTransacao,
                                       double PValor) {
  return FServidor->CalculaPrecoAcrescimo(PEmpresa, PRevenda, PItemEstoque, PTipoTransacao, PValor);
}

double TdmGeral::CalculaPrecoCusto(int Empresa, int Revenda, int ItemEstoque, const QString& TipoTransacao,
                                   int pCliente) {
  return FServidor->CalculaPrecoCusto(Empresa, Revenda, ItemEstoque, TipoTransacao, pCliente);
}

// The command text crosses unchanged and there is no parameter list, so the values it needs must
// already be part of it. SelQueryInt works the same way, and the two differ in the type of the
// answer.
QString TdmGeral::SelQueryStr(const QString& pCmd) { return FServidor->SelQueryStr(pCmd); }

int TdmGeral::SelQueryInt(const QString& pCmd) { return FServidor->SelQueryInt(pCmd); }

bool TdmGeral::ItemTributaIPI(int PEmpresa, int CodigoInterno) {
  return FServidor->ItemTributaIPI(PEmpresa, CodigoInterno);
}

double TdmGeral::BuscaAliquotaICMS(int PCfop, int pEmpresa, int pRevenda) {
  return FServidor->BuscaAliquotaICMS(PCfop, pEmpresa, pRevenda);
}

// Two answers come back: the seller as the result and the department in the caller's variable.
int TdmGeral::BuscaVendedorPorUsuario(int Empresa, int Revenda, int Usuario, int& Departamento) {
  return FServidor->BuscaVendedorPorUsuario(Empresa, Revenda, Usuario, Departamento);
}

// The message callback is added here, so callers need not know that the server may want to tell
// the user something during the search.
int TdmGeral::BuscaFormularioNotas(const QString& PSaidaEntrada, const QString& POrigem) {
  return FServidor->BuscaFormularioNotas(PSaidaEntrada, POrigem, CallbackMensagem());
}

int TdmGeral::BuscaGerenteUsuario(int PUsuario) { return FServidor->BuscaGerenteUsuario(PUsuario); }

QString TdmGeral::BuscaSerieNota(int CodFormulario) {
  return FServidor->BuscaSerieNota(CodFormulario, CallbackMensagem());
}

int TdmGeral::BuscaNumeroNF(int PCodFormulario, const QString& PScan) {
  return FServidor->BuscaNumeroNF(PCodFormulario, PScan);
}

// ItemEstoque is text here, while CalculaPrecoCusto and CalculaPrecoAcrescimo take the stock item
// as an int. The two bases come back through the caller's variables.
int TdmGeral::PegaCodTributacaoPeca(const QString& ItemEstoque, const QString& EntradaSaida, double& PBasePis,
                                    double& PBaseCofins) {
  return FServidor->PegaCodTributacaoPeca(ItemEstoque, EntradaSaida, PBasePis, PBaseCofins);
}

// Runs in two steps: the server first gets the caller's six output variables, then the skin is put
// back. The server call stands outside the try block, so an error in it reaches the caller and the
// skin step is not run.
void TdmGeral::AtualizaVarLogin(int pUsuario, int pEmpresa, int pRevenda, const QString& pIP, QString& pRamalUsuario,
                                QString& pModalidade, QString& pTipoMarca, int& pVendedorUsuario,
                                int& pDepartamentoUsuario, int& pMecanicoUsuario) {
  FServidor->AtualizaVarLogin(pUsuario, pEmpresa, pRevenda, pIP, pRamalUsuario, pModalidade, pTipoMarca,
                              pVendedorUsuario, pDepartamentoUsuario, pMecanicoUsuario);
  // Every login puts the user's own skin back (or the program's look when none is stored). A
  // skin that cannot be read leaves the look as it is: the login goes on.
  try {
    // Runs after the login data has been fetched, so a failure here cannot cost the caller those
    // values. The catch covers std::exception and its descendants; anything else still gets out.
    VerificaSkin();
  } catch (const std::exception& e) {
    qCWarning(lcGeral) << "skin do usuário não aplicado:" << e.what();
  }
}

// The first eleven parameters are inputs, the fourteen from PBaseICMS on are outputs passed as the
// caller's variables. They are all doubles in one long row, so the order here and in the server
// call must match exactly: two swapped names would compile and silently exchange, for instance, a
// base and a tax value.
void TdmGeral::CalculaImpostoNFAjuste(int PCodTributacao, int PCodFiscalOperacao, double PMargemLucro,
                                      double PValor_Item, bool PEstPecas_St, const QString& PEntradaSaida,
                                      const QString& PCalculaPisCofins, double PPctPis, double PPctCofins,
                                      double PPercentPis, double PPercentCofins, double& PBaseICMS, double& PAliqICMS,
                                      double& PValorICMS, double& PIsento, double& POutros, double& PBaseICMSRet,
                                      double& PValorICMSRet, double& PBaseICMS_Outros, double& PAliqICMS_Outros,
                                      double& PValorICMS_Outros, double& PBasePis, double& PValorPis,
                                      double& PBaseCofins, double& PValorCofins) {
  FServidor->CalculaImpostoNFAjuste(PCodTributacao, PCodFiscalOperacao, PMargemLucro, PValor_Item, PEstPecas_St,
                                    PEntradaSaida, PCalculaPisCofins, PPctPis, PPctCofins, PPercentPis, PPercentCofins,
                                    PBaseICMS, PAliqICMS, PValorICMS, PIsento, POutros, PBaseICMSRet, PValorICMSRet,
                                    PBaseICMS_Outros, PAliqICMS_Outros, PValorICMS_Outros, PBasePis, PValorPis,
                                    PBaseCofins, PValorCofins);
}

int TdmGeral::ItemSubstituido(int codempresa, int coditem) { return FServidor->ItemSubstituido(codempresa, coditem); }

int TdmGeral::BuscaUsuarioPorVendedor(int Empresa, int Revenda, int Vendedor) {
  return FServidor->BuscaUsuarioPorVendedor(Empresa, Revenda, Vendedor);
}

void TdmGeral::SetsdsMenuAfterOpen(bool pbNulo) { FServidor->SetsdsMenuAfterOpen(pbNulo); }

// Both ends of the period cross as text, start first. Whether the end day itself counts is settled
// by the server.
int TdmGeral::NroFeriados(TDateTime DataIni, TDateTime DataFim) {
  return FServidor->NroFeriados(Texto(DataIni), Texto(DataFim));
}

bool TdmGeral::UtilizaNovaRefCTCFOP() { return FServidor->UtilizaNovaRefCTCFOP(); }

// The date makes a round trip: the base date goes out through Texto, the server works with
// NroDias, and its text answer is parsed by Data into the result.
TDateTime TdmGeral::CalculaDataValidade(int Empresa, int Revenda, int NroDias, TDateTime DataBase) {
  return Data(FServidor->CalculaDataValidade(Empresa, Revenda, NroDias, Texto(DataBase)));
}

int TdmGeral::BuscaUsuarioResgate(int iPfEmpresa, int iPfRevenda, int iPfUsuario) {
  return FServidor->BuscaUsuarioResgate(iPfEmpresa, iPfRevenda, iPfUsuario);
}

// Takes the same arguments in the same order as RetornaCodBenefCredPresumido. The compiler cannot
// tell the two calls apart by type, so the name alone decides which code comes back.
QString TdmGeral::RetornaCodBenefFiscalRBC(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                                           const QString& pTipoTransacao, const QString& pUF, const QString& PNCM,
                                           int PIndicadorPresenca) {
  return FServidor->RetornaCodBenefFiscalRBC(pEmpresa, pRevenda, pCliente, PCodTributacao, pTipoTransacao, pUF, PNCM,
                                             PIndicadorPresenca);
}

QString TdmGeral::RetornaCodBenefCredPresumido(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                                               const QString& pTipoTransacao, const QString& pUF, const QString& PNCM,
                                               int PIndicadorPresenca) {
  return FServidor->RetornaCodBenefCredPresumido(pEmpresa, pRevenda, pCliente, PCodTributacao, pTipoTransacao, pUF,
                                                 PNCM, PIndicadorPresenca);
}

// The two last parameters carry the answer: the effective rate and the credit value. The first
// three are plain copies, so the caller's base, rate and tax value stay as they were.
void TdmGeral::CalculaValorCredPresumido(double pBaseICMS, double pAliqICMS, double pValICMS, int PCodFiscal,
                                         double& pAliqICMSEFetiva, double& pValCredPresumido) {
  FServidor->CalculaValorCredPresumido(pBaseICMS, pAliqICMS, pValICMS, PCodFiscal, pAliqICMSEFetiva, pValCredPresumido);
}

bool TdmGeral::ValidaFuncao(int piEmpresa, int piRevenda, int piUsuario, int piFuncao) {
  return FServidor->ValidaFuncao(piEmpresa, piRevenda, piUsuario, piFuncao);
}

// The int and bool references go to the server directly, but a TDateTime cannot, as dates cross as
// text. The four dates therefore pass through local texts: converted before the call, rewritten by
// the server if it wishes, and parsed afterwards.
void TdmGeral::AtualizaParametros(int& pClienteOSGarantiaFabrica, int& iDiasLembrar, int& iDiasPreAgendado,
                                  int& iDiasToleranciaPre, int& iDiasToleranciaLem, bool& pBuscarDados,
                                  TDateTime& pDataLembrar, TDateTime& pDataPreAgendado, TDateTime& pDataToleranciaPre,
                                  TDateTime& pDataToleranciaLem) {
  // The incoming dates are converted too, not just the outgoing ones. A date the server leaves
  // alone thus comes back as the value that was sent, instead of being parsed from an empty text.
  QString lembrar = Texto(pDataLembrar);
  QString preAgendado = Texto(pDataPreAgendado);
  QString toleranciaPre = Texto(pDataToleranciaPre);
  QString toleranciaLem = Texto(pDataToleranciaLem);
  FServidor->AtualizaParametros(pClienteOSGarantiaFabrica, iDiasLembrar, iDiasPreAgendado, iDiasToleranciaPre,
                                iDiasToleranciaLem, pBuscarDados, lembrar, preAgendado, toleranciaPre, toleranciaLem,
                                CallbackRelatorioErro());
  // The caller's dates are replaced only after the server call has returned. If that call throws,
  // the four dates keep their old values, though the ints and the flag may already have changed.
  pDataLembrar = Data(lembrar);
  pDataPreAgendado = Data(preAgendado);
  pDataToleranciaPre = Data(toleranciaPre);
  pDataToleranciaLem = Data(toleranciaLem);
}

// The amounts arrive as text and leave as text, with no conversion or check here, so the caller
// must format them the way the server expects. With twenty texts in a row the compiler cannot
// catch a swap; compare the order with the server signature when adding one.
void TdmGeral::AtualizaTotalOutros(const QString& PNrContato, const QString& PNrNota, const QString& PTransacao,
                                   const QString& PSerie, const QString& PBaseICMS, const QString& PValorICMS,
                                   const QString& PIsento, const QString& POutros, const QString& PBaseICMSRet,
                                   const QString& PValorICMSRet, const QString& PBaseICMS_Outros,
                                   const QString& PValorICMS_Outros, const QString& PBasePis, const QString& PValorPis,
                                   const QString& PBaseCofins, const QString& PValorCofins,
                                   const QString& PCustoComICMSRet, const QString& PCustoSemICMSRet,
                                   const QString& PBaseICMSRetARecol, const QString& PValorICMSRetARecol) {
  FServidor->AtualizaTotalOutros(PNrContato, PNrNota, PTransacao, PSerie, PBaseICMS, PValorICMS, PIsento, POutros,
                                 PBaseICMSRet, PValorICMSRet, PBaseICMS_Outros, PValorICMS_Outros, PBasePis, PValorPis,
                                 PBaseCofins, PValorCofins, PCustoComICMSRet, PCustoSemICMSRet, PBaseICMSRetARecol,
                                 PValorICMSRetARecol);
}

QString TdmGeral::ListaDLL() { return FServidor->ListaDLL(); }

// ---- Properties kept by the server module ----

bool TdmGeral::AtendeLigacao() const { return FServidor->GetAtendeLigacao(); }
// No copy of these values is kept in this class. A setter writes to FServidor and the matching
// getter asks it again, so a change made there by other code is seen at the next read.
void TdmGeral::SetAtendeLigacao(bool v) { FServidor->SetAtendeLigacao(v); }
int TdmGeral::DDDLigacaoTelefonica() const { return FServidor->GetDDDLigacaoTelefonica(); }
void TdmGeral::SetDDDLigacaoTelefonica(int v) { FServidor->SetDDDLigacaoTelefonica(v); }
int TdmGeral::NroLigacaoTelefonica() const { return FServidor->GetNroLigacaoTelefonica(); }
void TdmGeral::SetNroLigacaoTelefonica(int v) { FServidor->SetNroLigacaoTelefonica(v); }
bool TdmGeral::bPbFormularioEhNFe() const { return FServidor->GetbPbFormularioEhNFe(); }
// A getter can be const although it calls another object: FServidor is a pointer, and const here
// protects the pointer, not what it points to.
void TdmGeral::SetbPbFormularioEhNFe(bool v) { FServidor->SetbPbFormularioEhNFe(v); }
QString TdmGeral::sPbSerieNFe() const { return FServidor->GetsPbSerieNFe(); }
void TdmGeral::SetsPbSerieNFe(const QString& v) { FServidor->SetsPbSerieNFe(v); }
QString TdmGeral::sPbSerieNFeContingencia() const { return FServidor->GetsPbSerieNFeContingencia(); }
void TdmGeral::SetsPbSerieNFeContingencia(const QString& v) { FServidor->SetsPbSerieNFeContingencia(v); }
QString TdmGeral::sPbDepartamentoPromocao() const { return FServidor->GetsPbDepartamentoPromocao(); }
void TdmGeral::SetsPbDepartamentoPromocao(const QString& v) { FServidor->SetsPbDepartamentoPromocao(v); }
