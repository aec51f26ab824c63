// The shared vehicle server module: pricing (sale value, model, edition and package prices, present
// value, profitability) and the pricing properties.
#include "vehicles/dmVeiculoCompartilhadoServer.h"

#include "vehicles/dmVeiculoCompartilhadoServerInterno.h"

// Forwards pricing calls and property reads and writes to entry points of an external library,
// looked up by name through FLib. The usual path is to convert the arguments to plain C types,
// call the entry point with ChaveSessao() as the last argument, and convert any returned text
// back. Methods ending in Str parse or format dates as text and hand over to the sibling that
// takes TDateTime. No result or property value is cached here, so the values behind the getters
// and setters live on the library side, addressed by the session key.
double TdmVeiculoCompartilhadoServer::CalculoValorVenda(int PEmpresa, int PRevenda, const QString& PValorCR,
                                                        const QString& PVeiculo, TDateTime PDataProcessamento,
                                                        bool PUsaPrecoEdicao, bool PUsaPrecoPacote,
                                                        TDBXCallback* cbPfMensagem) {
  // Pairs the caller's callback with ExecutaCallback, the plain function the library can call
  // through a C pointer. The struct is a local, so its address is valid only until this method
  // returns; the callback can be used during the call but not kept for later.
  ZbCallback cb_cbPfMensagem{cbPfMensagem, &ExecutaCallback};
  // The template argument is the entry point's whole signature. The compiler checks the arguments
  // against this type but cannot check the type against the library, so a change in order, width
  // or count must be made on both sides together. int32_t fixes the integer width at the boundary.
  const double r = FLib->Funcao<double (*)(int32_t, int32_t, const char16_t*, const char16_t*, ZbDateTime, bool, bool,
                                           const ZbCallback*, int32_t)>("DLL_CalculoValorVenda")(
      PEmpresa, PRevenda, U16(PValorCR), U16(PVeiculo), PDataProcessamento, PUsaPrecoEdicao, PUsaPrecoPacote,
      cbPfMensagem ? &cb_cbPfMensagem : nullptr, ChaveSessao());
  return r;
}

// Parses the date and then takes the same path as CalculoValorVenda. Text that does not parse is
// dealt with by StrToDateTime before the library is reached.
double TdmVeiculoCompartilhadoServer::CalculoValorVendaStr(int PEmpresa, int PRevenda, const QString& PValorCR,
                                                           const QString& PVeiculo, const QString& PDataProcessamento,
                                                           bool PUsaPrecoEdicao, bool PUsaPrecoPacote,
                                                           TDBXCallback* cbPfMensagem) {
  return CalculoValorVenda(PEmpresa, PRevenda, PValorCR, PVeiculo, StrToDateTime(PDataProcessamento), PUsaPrecoEdicao,
                           PUsaPrecoPacote, cbPfMensagem);
}

// Takes a data packet and returns a new one. pData is const and is not updated, so callers must
// use the returned packet to see the outcome.
TDataPacket TdmVeiculoCompartilhadoServer::CalculaVenda(const TDataPacket& pData, TDateTime PDataProcessamento,
                                                        bool PUsaPrecoEdicao, bool PUsaPrecoPacote,
                                                        TDBXCallback* cbPfMensagem, bool PCalculaBonus) {
  // The packet crosses the boundary as text. Keeping that text in a named local ensures the
  // characters behind the raw pointer stay alive for the whole call below.
  const QString _pData = PacoteTexto(pData);
  ZbCallback cb_cbPfMensagem{cbPfMensagem, &ExecutaCallback};
  // The returned character pointer goes through DeU16 and then TextoPacote in the same statement,
  // so callers receive a packet and never handle library memory. In the C signature PCalculaBonus
  // comes after the callback pointer, not beside the other two flags.
  TDataPacket r = TextoPacote(DeU16(
      FLib->Funcao<const char16_t* (*)(const char16_t*, ZbDateTime, bool, bool, const ZbCallback*, bool, int32_t)>(
          "DLL_CalculaVenda")(U16(_pData), PDataProcessamento, PUsaPrecoEdicao, PUsaPrecoPacote,
                              cbPfMensagem ? &cb_cbPfMensagem : nullptr, PCalculaBonus, ChaveSessao())));
  return r;
}

TDataPacket TdmVeiculoCompartilhadoServer::CalculaVendaStr(const TDataPacket& pData, const QString& PDataProcessamento,
                                                           bool PUsaPrecoEdicao, bool PUsaPrecoPacote,
                                                           TDBXCallback* cbPfMensagem, bool PCalculaBonus) {
  // Passes on each argument explicitly, the bonus flag included, so a default value declared for
  // CalculaVenda cannot replace what the caller chose.
  return CalculaVenda(pData, StrToDateTime(PDataProcessamento), PUsaPrecoEdicao, PUsaPrecoPacote, cbPfMensagem,
                      PCalculaBonus);
}

// Works like CalculaVenda but calls a different entry point and carries two flags after the
// callback instead of one. The two methods are not interchangeable at the library level, because
// their signatures differ in length.
TDataPacket TdmVeiculoCompartilhadoServer::CalculaVendaDiasEstoque(const TDataPacket& pData,
                                                                   TDateTime PDataProcessamento, bool PUsaPrecoEdicao,
                                                                   bool PUsaPrecoPacote, TDBXCallback* cbPfMensagem,
                                                                   bool PCalculaVendaDireta, bool PCalculaVenda) {
  const QString _pData = PacoteTexto(pData);
  ZbCallback cb_cbPfMensagem{cbPfMensagem, &ExecutaCallback};
  // PCalculaVendaDireta goes before PCalculaVenda. Both are bool, so swapping them here or in a
  // caller would still compile and would silently ask for the other combination: direct true with
  // sale false would arrive as direct false with sale true.
  TDataPacket r =
      TextoPacote(DeU16(FLib->Funcao<const char16_t* (*)(const char16_t*, ZbDateTime, bool, bool, const ZbCallback*,
                                                         bool, bool, int32_t)>("DLL_CalculaVendaDiasEstoque")(
          U16(_pData), PDataProcessamento, PUsaPrecoEdicao, PUsaPrecoPacote, cbPfMensagem ? &cb_cbPfMensagem : nullptr,
          PCalculaVendaDireta, PCalculaVenda, ChaveSessao())));
  return r;
}

TDataPacket TdmVeiculoCompartilhadoServer::CalculaVendaDiasEstoqueStr(const TDataPacket& pData,
                                                                      const QString& PDataProcessamento,
                                                                      bool PUsaPrecoEdicao, bool PUsaPrecoPacote,
                                                                      TDBXCallback* cbPfMensagem,
                                                                      bool PCalculaVendaDireta, bool PCalculaVenda) {
  // Keeps the order of the two trailing flags the same as in the TDateTime version; the compiler
  // would not notice an exchange.
  return CalculaVendaDiasEstoque(pData, StrToDateTime(PDataProcessamento), PUsaPrecoEdicao, PUsaPrecoPacote,
                                 cbPfMensagem, PCalculaVendaDireta, PCalculaVenda);
}

// Takes no model argument. The library gets only the company, the two price flags and the session
// key, so the choice of model cannot be made through this call's parameters.
double TdmVeiculoCompartilhadoServer::BuscaValorCadastroModelos(int PEmpresa, bool PUsaPrecoEdicao,
                                                                bool PUsaPrecoPacote) {
  const double r = FLib->Funcao<double (*)(int32_t, bool, bool, int32_t)>("DLL_BuscaValorCadastroModelos")(
      PEmpresa, PUsaPrecoEdicao, PUsaPrecoPacote, ChaveSessao());
  return r;
}

// Looks up one value from the company, three text keys and a model year. Model, paint type and
// edition share one type and stand side by side, so their order is the only thing telling them
// apart. A call with (1, "M", "T", "E", 2024) reaches the library as 1, M, T, E, 2024 and then the
// session key.
double TdmVeiculoCompartilhadoServer::BuscaValorEdicao(int PEmpresa, const QString& PModelo,
                                                       const QString& PTipoPintura, const QString& PEdicao,
                                                       int PAnoModelo) {
  const double r =
      FLib->Funcao<double (*)(int32_t, const char16_t*, const char16_t*, const char16_t*, int32_t, int32_t)>(
          "DLL_BuscaValorEdicao")(PEmpresa, U16(PModelo), U16(PTipoPintura), U16(PEdicao), PAnoModelo, ChaveSessao());
  return r;
}

// The model year comes before the paint type here, the reverse of BuscaValorEdicao. With a year of
// 2024 the library receives company, package, 2024, paint type, session key.
double TdmVeiculoCompartilhadoServer::BuscaValorPacote(int PEmpresa, const QString& PPacote, int pAnomodelo,
                                                       const QString& pTipoPintura) {
  const double r = FLib->Funcao<double (*)(int32_t, const char16_t*, int32_t, const char16_t*, int32_t)>(
      "DLL_BuscaValorPacote")(PEmpresa, U16(PPacote), pAnomodelo, U16(pTipoPintura), ChaveSessao());
  return r;
}

// pfConsideraOpc is text, not a bool, and is passed on unchecked, so its accepted values are set
// by the library. The sum itself is also done there; nothing is added up in this method.
double TdmVeiculoCompartilhadoServer::SomaOpcionais(int pfEmpresa, const QString& pfConsideraOpc,
                                                    const QString& pfChassi) {
  const double r = FLib->Funcao<double (*)(int32_t, const char16_t*, const char16_t*, int32_t)>("DLL_SomaOpcionais")(
      pfEmpresa, U16(pfConsideraOpc), U16(pfChassi), ChaveSessao());
  return r;
}

// Sends a new minimum value for a model and returns the library's text answer unchanged. That text
// is the only result this method gives, so a caller that needs the outcome has to inspect it.
QString TdmVeiculoCompartilhadoServer::AtualizaPrecoMinimo(TSQLConnection* pfConexao, const QString& pfBancoDados,
                                                           int pfEmpresa, const QString& pfModelo, double pfValMinimo) {
  // The connection object itself does not cross the library boundary; only its name does. The name
  // is kept in a local so that its characters outlive the call.
  const QString _pfConexao = NomeConexao(pfConexao);
  const QString r = DeU16(
      FLib->Funcao<const char16_t* (*)(const char16_t*, const char16_t*, int32_t, const char16_t*, double, int32_t)>(
          "DLL_AtualizaPrecoMinimo")(U16(_pfConexao), U16(pfBancoDados), pfEmpresa, U16(pfModelo), pfValMinimo,
                                     ChaveSessao()));
  return r;
}

// Has no input besides the session key, so anything that varies in the returned text comes from
// state on the library side.
QString TdmVeiculoCompartilhadoServer::MontaClassificacaoVeiculo() {
  const QString r = DeU16(FLib->Funcao<const char16_t* (*)(int32_t)>("DLL_MontaClassificacaoVeiculo")(ChaveSessao()));
  return r;
}

// Takes two dates of the same type, passed in the order pfData1, pfData2. Neither their order nor
// the sign of the amount is checked here. Unlike CalculaValorPresente, it takes no branch or
// vehicle.
double TdmVeiculoCompartilhadoServer::BuscaValorPresente(int pfEmpresa, int pfIndice, double pfValor, TDateTime pfData1,
                                                         TDateTime pfData2, const QString& pfIncidencia) {
  const double r = FLib->Funcao<double (*)(int32_t, int32_t, double, ZbDateTime, ZbDateTime, const char16_t*, int32_t)>(
      "DLL_BuscaValorPresente")(pfEmpresa, pfIndice, pfValor, pfData1, pfData2, U16(pfIncidencia), ChaveSessao());
  return r;
}

double TdmVeiculoCompartilhadoServer::BuscaValorPresenteStr(int pfEmpresa, int pfIndice, double pfValor,
                                                            const QString& pfData1, const QString& pfData2,
                                                            const QString& pfIncidencia) {
  // Both dates are parsed separately, and both must parse before the library call can happen. C++
  // does not fix which of the two is parsed first.
  return BuscaValorPresente(pfEmpresa, pfIndice, pfValor, StrToDateTime(pfData1), StrToDateTime(pfData2), pfIncidencia);
}

// Differs from BuscaValorPresente in more than the extra branch and vehicle: pfIncidencia moves
// from last place to before the vehicle and the amount. Code moved from one method to the other
// needs its arguments reordered, not just extended.
double TdmVeiculoCompartilhadoServer::CalculaValorPresente(int pfEmpresa, int pfRevenda, int pfIndice,
                                                           const QString& pfIncidencia, const QString& pfVeiculo,
                                                           double pfValor, TDateTime pfData1, TDateTime pfData2) {
  const double r = FLib->Funcao<double (*)(int32_t, int32_t, int32_t, const char16_t*, const char16_t*, double,
                                           ZbDateTime, ZbDateTime, int32_t)>("DLL_CalculaValorPresente")(
      pfEmpresa, pfRevenda, pfIndice, U16(pfIncidencia), U16(pfVeiculo), pfValor, pfData1, pfData2, ChaveSessao());
  return r;
}

double TdmVeiculoCompartilhadoServer::CalculaValorPresenteStr(int pfEmpresa, int pfRevenda, int pfIndice,
                                                              const QString& pfIncidencia, const QString& pfVeiculo,
                                                              double pfValor, const QString& pfData1,
                                                              const QString& pfData2) {
  // Only the two dates change form; the amount and the keys go through as they are. pfData1 must
  // stay ahead of pfData2, since the target sees two values of the same type.
  return CalculaValorPresente(pfEmpresa, pfRevenda, pfIndice, pfIncidencia, pfVeiculo, pfValor, StrToDateTime(pfData1),
                              StrToDateTime(pfData2));
}

// Vehicle and PRetorno are adjacent texts, so an exchange would compile. The double that comes
// back is returned as is, with no rounding or scaling, and PRetorno is an input even though its
// name suggests a return value.
double TdmVeiculoCompartilhadoServer::CalculaRentabilidade(int PEmpresa, int PRevenda, const QString& PVeiculo,
                                                           const QString& PRetorno, TDateTime PDataProcessamento) {
  const double r = FLib->Funcao<double (*)(int32_t, int32_t, const char16_t*, const char16_t*, ZbDateTime, int32_t)>(
      "DLL_CalculaRentabilidade")(PEmpresa, PRevenda, U16(PVeiculo), U16(PRetorno), PDataProcessamento, ChaveSessao());
  return r;
}

double TdmVeiculoCompartilhadoServer::CalculaRentabilidadeStr(int PEmpresa, int PRevenda, const QString& PVeiculo,
                                                              const QString& PRetorno,
                                                              const QString& PDataProcessamento) {
  // Uses the same entry point as the TDateTime version, so both give the library the same request
  // once the date has been parsed.
  return CalculaRentabilidade(PEmpresa, PRevenda, PVeiculo, PRetorno, StrToDateTime(PDataProcessamento));
}

// Asks the library for a value that fits a wanted percentage. PPercentual is not scaled on the
// way: 12.5 arrives as 12.5, not 0.125. The optional formula packet travels with a separate flag,
// pPassouCds, and nothing here checks that the two agree.
double TdmVeiculoCompartilhadoServer::CalculaValorCfeLucroDesejado(
    int PEmpresa, int PRevenda, const QString& PVeiculo, const QString& PRentabilidade, const QString& PValorizacao,
    double PPercentual, TDateTime PDataProcessamento, bool PUsaPrecoEdicao, bool PUsaPrecoPacote,
    TDBXCallback* cbPfMensagem, const TDataPacket& cdsFormulaAlterada, bool pPassouCds) {
  ZbCallback cb_cbPfMensagem{cbPfMensagem, &ExecutaCallback};
  // The packet is turned into text even when pPassouCds is false, so the caller must always supply
  // a valid packet object. The flag, not the text, is how the caller states whether a packet was
  // passed.
  const QString _cdsFormulaAlterada = PacoteTexto(cdsFormulaAlterada);
  // The longest signature in this group: thirteen parameters, with the formula text and its flag
  // between the callback and the session key. Adding or moving one means changing this type, the
  // argument list and the library's entry point together.
  const double r = FLib->Funcao<double (*)(int32_t, int32_t, const char16_t*, const char16_t*, const char16_t*, double,
                                           ZbDateTime, bool, bool, const ZbCallback*, const char16_t*, bool, int32_t)>(
      "DLL_CalculaValorCfeLucroDesejado")(PEmpresa, PRevenda, U16(PVeiculo), U16(PRentabilidade), U16(PValorizacao),
                                          PPercentual, PDataProcessamento, PUsaPrecoEdicao, PUsaPrecoPacote,
                                          cbPfMensagem ? &cb_cbPfMensagem : nullptr, U16(_cdsFormulaAlterada),
                                          pPassouCds, ChaveSessao());
  return r;
}

// Reads the value from the library on each call, so a result may differ from an earlier one if the
// session's state has changed in between. This pattern holds for the getters below.
int TdmVeiculoCompartilhadoServer::GetiPvProposta() {
  return FLib->Funcao<int32_t (*)(int32_t)>("DLL_GetiPvProposta")(ChaveSessao());
}

// Setters send the new value first and the session key last: setting 7 passes 7 and then the key.
// Both are 32-bit integers here, so exchanging them would compile and send the key as the value.
void TdmVeiculoCompartilhadoServer::SetiPvProposta(int Valor) {
  FLib->Funcao<void (*)(int32_t, int32_t)>("DLL_SetiPvProposta")(Valor, ChaveSessao());
}

int TdmVeiculoCompartilhadoServer::GetiPvNegociacao() {
  return FLib->Funcao<int32_t (*)(int32_t)>("DLL_GetiPvNegociacao")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetiPvNegociacao(int Valor) {
  FLib->Funcao<void (*)(int32_t, int32_t)>("DLL_SetiPvNegociacao")(Valor, ChaveSessao());
}

int TdmVeiculoCompartilhadoServer::GetiPvUsuario() {
  return FLib->Funcao<int32_t (*)(int32_t)>("DLL_GetiPvUsuario")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetiPvUsuario(int Valor) {
  FLib->Funcao<void (*)(int32_t, int32_t)>("DLL_SetiPvUsuario")(Valor, ChaveSessao());
}

int TdmVeiculoCompartilhadoServer::GetiPvIndicePagamento() {
  return FLib->Funcao<int32_t (*)(int32_t)>("DLL_GetiPvIndicePagamento")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetiPvIndicePagamento(int Valor) {
  FLib->Funcao<void (*)(int32_t, int32_t)>("DLL_SetiPvIndicePagamento")(Valor, ChaveSessao());
}

// Calls its own entry point, not the one behind GetiPvProposta. In this code the two are separate
// properties, and neither is an alias of the other.
int TdmVeiculoCompartilhadoServer::GetProposta() {
  return FLib->Funcao<int32_t (*)(int32_t)>("DLL_GetProposta")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetProposta(int Valor) {
  FLib->Funcao<void (*)(int32_t, int32_t)>("DLL_SetProposta")(Valor, ChaveSessao());
}

// Separate from GetiPvNegociacao in the same way, down to the entry point name.
int TdmVeiculoCompartilhadoServer::GetNegociacao() {
  return FLib->Funcao<int32_t (*)(int32_t)>("DLL_GetNegociacao")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetNegociacao(int Valor) {
  FLib->Funcao<void (*)(int32_t, int32_t)>("DLL_SetNegociacao")(Valor, ChaveSessao());
}

// Has its own entry point too, distinct from the one used by GetiPvIndicePagamento.
int TdmVeiculoCompartilhadoServer::GetIndicePagamento() {
  return FLib->Funcao<int32_t (*)(int32_t)>("DLL_GetIndicePagamento")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetIndicePagamento(int Valor) {
  FLib->Funcao<void (*)(int32_t, int32_t)>("DLL_SetIndicePagamento")(Valor, ChaveSessao());
}

int TdmVeiculoCompartilhadoServer::GetMens_Proposta() {
  return FLib->Funcao<int32_t (*)(int32_t)>("DLL_GetMens_Proposta")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetMens_Proposta(int Valor) {
  FLib->Funcao<void (*)(int32_t, int32_t)>("DLL_SetMens_Proposta")(Valor, ChaveSessao());
}

int TdmVeiculoCompartilhadoServer::GetMens_UsuarioDestino() {
  return FLib->Funcao<int32_t (*)(int32_t)>("DLL_GetMens_UsuarioDestino")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetMens_UsuarioDestino(int Valor) {
  FLib->Funcao<void (*)(int32_t, int32_t)>("DLL_SetMens_UsuarioDestino")(Valor, ChaveSessao());
}

int TdmVeiculoCompartilhadoServer::GetUB() { return FLib->Funcao<int32_t (*)(int32_t)>("DLL_GetUB")(ChaveSessao()); }

void TdmVeiculoCompartilhadoServer::SetUB(int Valor) {
  FLib->Funcao<void (*)(int32_t, int32_t)>("DLL_SetUB")(Valor, ChaveSessao());
}

int TdmVeiculoCompartilhadoServer::GetUF() { return FLib->Funcao<int32_t (*)(int32_t)>("DLL_GetUF")(ChaveSessao()); }

void TdmVeiculoCompartilhadoServer::SetUF(int Valor) {
  FLib->Funcao<void (*)(int32_t, int32_t)>("DLL_SetUF")(Valor, ChaveSessao());
}

// The date comes back as ZbDateTime and is converted to TDateTime by the return statement.
TDateTime TdmVeiculoCompartilhadoServer::GettPvDataProcessamento() {
  return FLib->Funcao<ZbDateTime (*)(int32_t)>("DLL_GettPvDataProcessamento")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SettPvDataProcessamento(TDateTime Valor) {
  FLib->Funcao<void (*)(ZbDateTime, int32_t)>("DLL_SettPvDataProcessamento")(Valor, ChaveSessao());
}

// Formats the date held by the library at the moment of the call; no separate text copy is stored.
QString TdmVeiculoCompartilhadoServer::GettPvDataProcessamentoStr() { return DateTimeToStr(GettPvDataProcessamento()); }

// Parses before writing, so the library receives only a date value. For text from the getter above
// to be accepted again, DateTimeToStr and StrToDateTime have to agree on the format, and any part
// the format drops is lost in the round trip.
void TdmVeiculoCompartilhadoServer::SettPvDataProcessamentoStr(const QString& Valor) {
  SettPvDataProcessamento(StrToDateTime(Valor));
}

// DeU16 turns the library's character pointer into a QString before returning, so callers hold a
// Qt string rather than a raw pointer.
QString TdmVeiculoCompartilhadoServer::GetMens_Assunto() {
  return DeU16(FLib->Funcao<const char16_t* (*)(int32_t)>("DLL_GetMens_Assunto")(ChaveSessao()));
}

// The pointer made from Valor refers to text that is only guaranteed for the duration of the call,
// so the library has to copy whatever it wants to keep.
void TdmVeiculoCompartilhadoServer::SetMens_Assunto(const QString& Valor) {
  FLib->Funcao<void (*)(const char16_t*, int32_t)>("DLL_SetMens_Assunto")(U16(Valor), ChaveSessao());
}

QString TdmVeiculoCompartilhadoServer::GetMens_Mensagem() {
  return DeU16(FLib->Funcao<const char16_t* (*)(int32_t)>("DLL_GetMens_Mensagem")(ChaveSessao()));
}

void TdmVeiculoCompartilhadoServer::SetMens_Mensagem(const QString& Valor) {
  FLib->Funcao<void (*)(const char16_t*, int32_t)>("DLL_SetMens_Mensagem")(U16(Valor), ChaveSessao());
}

// The floating-point properties from here on move as plain doubles in both directions, without
// rounding, range checks or currency conversion in this layer.
double TdmVeiculoCompartilhadoServer::GetdPbValorVenda() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetdPbValorVenda")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetdPbValorVenda(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetdPbValorVenda")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetdPbValorAuxiliar() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetdPbValorAuxiliar")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetdPbValorAuxiliar(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetdPbValorAuxiliar")(Valor, ChaveSessao());
}

// The entry point name begins with a lowercase "get", unlike its neighbours. The string is the
// lookup key, so keep its spelling when tidying names.
double TdmVeiculoCompartilhadoServer::GetrPbDeflacaoPagamento() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_getrPbDeflacaoPagamento")(ChaveSessao());
}

// The lowercase "set" in the entry point name is likewise part of the lookup key.
void TdmVeiculoCompartilhadoServer::SetrPbDeflacaoPagamento(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_setrPbDeflacaoPagamento")(Valor, ChaveSessao());
}

// Works with a different entry point from GetPreco_Publico further down, so writing one property
// does not write the other in this code.
double TdmVeiculoCompartilhadoServer::GetdPvPrecoPublico() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetdPvPrecoPublico")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetdPvPrecoPublico(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetdPvPrecoPublico")(Valor, ChaveSessao());
}

// Has its own entry points apart from GetdPvPrecoPublico; setting the public price here does not
// also set this value.
double TdmVeiculoCompartilhadoServer::GetdPvPrecoPublicoOri() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetdPvPrecoPublicoOri")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetdPvPrecoPublicoOri(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetdPvPrecoPublicoOri")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetdPvFreteVenda() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetdPvFreteVenda")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetdPvFreteVenda(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetdPvFreteVenda")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetdPvValorSeguro() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetdPvValorSeguro")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetdPvValorSeguro(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetdPvValorSeguro")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetdPvValorFixo() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetdPvValorFixo")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetdPvValorFixo(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetdPvValorFixo")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetBaseComissaoVendedor() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetBaseComissaoVendedor")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetBaseComissaoVendedor(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetBaseComissaoVendedor")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetPrecoAVista() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetPrecoAVista")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetPrecoAVista(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetPrecoAVista")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetBase_Financeiro() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetBase_Financeiro")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetBase_Financeiro(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetBase_Financeiro")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetPreco_Publico() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetPreco_Publico")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetPreco_Publico(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetPreco_Publico")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetPreco_PublicoOri() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetPreco_PublicoOri")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetPreco_PublicoOri(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetPreco_PublicoOri")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetFrete_Venda() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetFrete_Venda")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetFrete_Venda(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetFrete_Venda")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetValor_Seguro() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetValor_Seguro")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetValor_Seguro(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetValor_Seguro")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetValor_Venda_presente() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetValor_Venda_presente")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetValor_Venda_presente(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetValor_Venda_presente")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetValor_Auxiliar() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetValor_Auxiliar")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetValor_Auxiliar(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetValor_Auxiliar")(Valor, ChaveSessao());
}

// Starts four groups of three figures each: total cost, profit and profit percentage. The names
// differ only in CV or CVd and in the final H or P, so when editing, compare the method name with
// the string letter by letter; a mismatch would compile and reach another property.
double TdmVeiculoCompartilhadoServer::GetCV_Custo_Total_H() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetCV_Custo_Total_H")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetCV_Custo_Total_H(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetCV_Custo_Total_H")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetCV_Lucro_H() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetCV_Lucro_H")(ChaveSessao());
}

// Sends only this one number. This layer does not derive the cost or the percentage from it, so a
// caller that wants the three figures to agree must set them consistently: with cost 80 and profit
// 20, nothing here works out a percentage.
void TdmVeiculoCompartilhadoServer::SetCV_Lucro_H(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetCV_Lucro_H")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetCV_Per_Lucro_H() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetCV_Per_Lucro_H")(ChaveSessao());
}

// Passes the percentage in whatever scale the caller uses; it is neither divided nor multiplied by
// 100.
void TdmVeiculoCompartilhadoServer::SetCV_Per_Lucro_H(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetCV_Per_Lucro_H")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetCV_Custo_Total_P() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetCV_Custo_Total_P")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetCV_Custo_Total_P(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetCV_Custo_Total_P")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetCV_Lucro_P() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetCV_Lucro_P")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetCV_Lucro_P(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetCV_Lucro_P")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetCV_Per_Lucro_P() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetCV_Per_Lucro_P")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetCV_Per_Lucro_P(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetCV_Per_Lucro_P")(Valor, ChaveSessao());
}

// The CVd group mirrors the CV group but has its own entry points, so the two sets of figures are
// read and written independently here.
double TdmVeiculoCompartilhadoServer::GetCVd_Custo_Total_H() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetCVd_Custo_Total_H")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetCVd_Custo_Total_H(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetCVd_Custo_Total_H")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetCVd_Lucro_H() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetCVd_Lucro_H")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetCVd_Lucro_H(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetCVd_Lucro_H")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetCVd_Per_Lucro_H() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetCVd_Per_Lucro_H")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetCVd_Per_Lucro_H(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetCVd_Per_Lucro_H")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetCVd_Custo_Total_P() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetCVd_Custo_Total_P")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetCVd_Custo_Total_P(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetCVd_Custo_Total_P")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetCVd_Lucro_P() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetCVd_Lucro_P")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetCVd_Lucro_P(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetCVd_Lucro_P")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetCVd_Per_Lucro_P() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetCVd_Per_Lucro_P")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetCVd_Per_Lucro_P(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetCVd_Per_Lucro_P")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetPis_Cofins() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetPis_Cofins")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetPis_Cofins(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetPis_Cofins")(Valor, ChaveSessao());
}

// Only the date is converted; the callback pointer, the formula packet and its flag are passed
// through, and the null callback and packet handling happens in the TDateTime version. A new
// parameter there must be added here as well, in the same position.
double TdmVeiculoCompartilhadoServer::CalculaValorCfeLucroDesejadoStr(
    int PEmpresa, int PRevenda, const QString& PVeiculo, const QString& PRentabilidade, const QString& PValorizacao,
    double PPercentual, const QString& PDataProcessamento, bool PUsaPrecoEdicao, bool PUsaPrecoPacote,
    TDBXCallback* cbPfMensagem, const TDataPacket& cdsFormulaAlterada, bool pPassouCds) {
  return CalculaValorCfeLucroDesejado(PEmpresa, PRevenda, PVeiculo, PRentabilidade, PValorizacao, PPercentual,
                                      StrToDateTime(PDataProcessamento), PUsaPrecoEdicao, PUsaPrecoPacote, cbPfMensagem,
                                      cdsFormulaAlterada, pPassouCds);
}
