// The shared vehicle server module: the car-maker operations (proposals and negotiations, financing,
// invoicing, the car maker's CRM).
#include "vehicles/dmVeiculoCompartilhadoServer.h"

#include "vehicles/dmVeiculoCompartilhadoServerInterno.h"

// Carries the car-maker operations over to functions looked up by name in two libraries: FChrysler
// for the SalesChr group, FLib for the rest. Each wrapper turns strings into UTF-16 pointers,
// connections into their names, adds the session key and hands back what the library answered,
// without judging it. The function type written at each lookup must match the export exactly,
// since the compiler cannot check it. Most methods ending in Str only parse a text date and call
// their TDateTime twin. The SalesChr calls depend on AtualizaChrysler having run just before them,
// because it supplies the context their own arguments lack.
QString TdmVeiculoCompartilhadoServer::RejeitarProposta(TSQLConnection* pfConexao, const QString& pfBancoDados,
                                                        int pfEmpresa, int pfRevenda, int pfProposta, int pfUsuario,
                                                        TDateTime pfDataProcessamento, int pfIntegracaoFI,
                                                        const QString& pfMotivo, const QString& pfConcessionaria,
                                                        const QString& pfFormaContato, bool pGerarProvidencia,
                                                        const QString& pfAcaoRejeicao) {
  using F =
      const char16_t* (*)(const char16_t*, const char16_t*, int32_t, int32_t, int32_t, int32_t, ZbDateTime, int32_t,
                          const char16_t*, const char16_t*, const char16_t*, bool, int32_t, const char16_t*);
  // Only the connection's name crosses the interface, never the object. A null connection becomes
  // an empty name here, so it does not crash on this side.
  const QString con = NomeConexao(pfConexao);
  // In the two rejection calls the session key is not the last argument: pfAcaoRejeicao follows
  // it. Moving the key to the end, as in the other wrappers, would still compile if the function
  // type were changed along with it, but the arguments would reach the library shifted.
  return DeU16(FLib->Funcao<F>("DLL_RejeitarProposta")(U16(con), U16(pfBancoDados), pfEmpresa, pfRevenda, pfProposta,
                                                       pfUsuario, pfDataProcessamento, pfIntegracaoFI, U16(pfMotivo),
                                                       U16(pfConcessionaria), U16(pfFormaContato), pGerarProvidencia,
                                                       ChaveSessao(), U16(pfAcaoRejeicao)));
}

// Not a thin wrapper over RejeitarProposta: it calls a library function of its own. The date goes
// over as the text received, with no StrToDateTime, and pAgenda is both input and output, so a
// change made to one of the two methods does not reach the other.
QString TdmVeiculoCompartilhadoServer::RejeitarPropostaStr(TSQLConnection* pfConexao, const QString& pfBancoDados,
                                                           int pfEmpresa, int pfRevenda, int pfProposta, int pfUsuario,
                                                           const QString& pfDataProcessamento, TDataPacket& pAgenda,
                                                           int pfIntegracaoFI, const QString& pfMotivo,
                                                           const QString& pfConcessionaria,
                                                           const QString& pfFormaContato, bool pGerarProvidencia,
                                                           const QString& pfAcaoRejeicao) {
  using F = const char16_t* (*)(const char16_t*, const char16_t*, int32_t, int32_t, int32_t, int32_t, const char16_t*,
                                const char16_t**, int32_t, const char16_t*, const char16_t*, const char16_t*, bool,
                                int32_t, const char16_t*);
  const QString con = NomeConexao(pfConexao);
  // The XML text is kept in a named local because pa points to it during the call and may still
  // point to it when it is read afterwards.
  const QString agenda = PacoteTexto(pAgenda);
  // The library receives the address of this pointer and may redirect it to a text of its own. If
  // it leaves it alone, pa still refers to the agenda that was sent, and the caller gets the same
  // content back after a trip through XML.
  const char16_t* pa = U16(agenda);
  const QString r = DeU16(FLib->Funcao<F>("DLL_RejeitarPropostaStr")(
      U16(con), U16(pfBancoDados), pfEmpresa, pfRevenda, pfProposta, pfUsuario, U16(pfDataProcessamento), &pa,
      pfIntegracaoFI, U16(pfMotivo), U16(pfConcessionaria), U16(pfFormaContato), pGerarProvidencia, ChaveSessao(),
      U16(pfAcaoRejeicao)));
  // Replaces the caller's packet whatever r says. A blank text gives an empty packet, so an agenda
  // that went in with rows comes out empty if the library answers with "".
  pAgenda = TextoPacote(DeU16(pa));
  return r;
}

// Tests only that the file is on disk; it neither loads it nor looks up a function. The answer is
// not cached here, so a library file added or removed while the program runs changes the outcome
// of the next SalesChr call.
bool TdmVeiculoCompartilhadoServer::ExisteSalesChrysler() { return QFileInfo::exists(FChrysler->Arquivo()); }

// Notifies the general library first, for whatever brand is given, and then the Chrysler one for
// certain vehicles only. For example, "JEEP" with subtype "D" goes through both, while "JEEP" with
// "N", or "FIAT" with "D", stops after the first call.
void TdmVeiculoCompartilhadoServer::AtualizaSalesforce(int iPfEmpresa, int iPfRevenda, const QString& sPfVeiculo,
                                                       const QString& sPfSubTipo, const QString& pMarca,
                                                       const QString& pDataProcessamento, TAplicacao* pAplicacao) {
  // Value initialisation zeroes the structure, so a field that is not filled below reaches the
  // library as zero or null rather than as stack garbage.
  ZbAplicacao apl{};
  // Declared outside the if on purpose: apl.BancoDados holds a bare pointer obtained from this
  // string, which therefore has to live until the library call has returned.
  QString banco;
  if (pAplicacao) {
    banco = pAplicacao->BancoDados();
    apl.Empresa = pAplicacao->Empresa();
    apl.Revenda = pAplicacao->Revenda();
    apl.Usuario = pAplicacao->Usuario();
    apl.BancoDados = U16(banco);
    apl.DataProcessamento = pAplicacao->DataProcessamento();
  }
  // With no application object the library gets a null pointer, not a structure full of zeros, so
  // it can tell the two cases apart. The date crosses as text here and is parsed only for the
  // second step.
  FLib->Funcao<void (*)(int32_t, int32_t, const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                        const ZbAplicacao*, int32_t)>("DLL_AtualizaSalesforce")(
      iPfEmpresa, iPfRevenda, U16(sPfVeiculo), U16(sPfSubTipo), U16(pMarca), U16(pDataProcessamento),
      pAplicacao ? &apl : nullptr, ChaveSessao());
  // The comparisons are exact and case-sensitive: "jeep" or "d" does not match. No connection is
  // at hand, so nullptr is passed and the library sees an empty connection name. The database
  // comes from the member sPvBancoDados, not from pAplicacao, and the date text is parsed before
  // SalesChrAtualizaEstoque checks whether the Chrysler library exists.
  if ((pMarca == QLatin1String("CHRY") || pMarca == QLatin1String("JEEP")) && sPfSubTipo == QLatin1String("D"))
    SalesChrAtualizaEstoque(pAplicacao, nullptr, iPfEmpresa, iPfRevenda, sPfVeiculo, QStringLiteral("Estoque"),
                            sPvBancoDados, StrToDateTime(pDataProcessamento));
}

// Hands the Chrysler library the application data, connection name, database, date and pRevenda
// that the DLL_SFChr functions do not take as arguments. It does not test for the library file
// itself, so callers must check ExisteSalesChrysler first. A new SalesChr operation has to call
// this before its own function, or it would run on whatever context an earlier operation left.
void TdmVeiculoCompartilhadoServer::AtualizaChrysler(TAplicacao* pAplicacao, TSQLConnection* pConexao,
                                                     const QString& pBanco, TDateTime pDataProcessamento,
                                                     int pRevenda) {
  ZbAplicacao apl{};
  // Has to outlive the block below, since the structure keeps only a pointer to its text.
  QString banco;
  if (pAplicacao) {
    banco = pAplicacao->BancoDados();
    apl.Empresa = pAplicacao->Empresa();
    apl.Revenda = pAplicacao->Revenda();
    apl.Usuario = pAplicacao->Usuario();
    apl.BancoDados = U16(banco);
    apl.DataProcessamento = pAplicacao->DataProcessamento();
  }
  const QString con = NomeConexao(pConexao);
  // pRevenda is sent on its own besides apl.Revenda, and the two may differ: the caller can act
  // for another pRevenda than the one the application is set to. The structure and its strings
  // exist only until this method returns.
  FChrysler->Funcao<void (*)(const ZbAplicacao*, const char16_t*, const char16_t*, ZbDateTime, int32_t, int32_t)>(
      "DLL_AtualizaTAplicacaoFuncoesSalesForceChrysler01")(pAplicacao ? &apl : nullptr, U16(con), U16(pBanco),
                                                           pDataProcessamento, pRevenda, ChaveSessao());
}

// Shared path for stock changes: AtualizaSalesforce and the text-date variant both end up here.
// The vehicle and operation are passed straight to the library; database and date reach it only
// through the context step.
void TdmVeiculoCompartilhadoServer::SalesChrAtualizaEstoque(TAplicacao* pAplicacao, TSQLConnection* pConexao,
                                                            int pEmpresa, int pRevenda, const QString& pVeiculo,
                                                            const QString& pOperacao, const QString& pBanco,
                                                            TDateTime pDataProcessamento) {
  // A missing library file makes the operation a silent no-op, so installations without it carry
  // on normally. The test must come before AtualizaChrysler, which already calls into that
  // library. The caller gets no sign that nothing was sent.
  if (!ExisteSalesChrysler()) return;
  // Repeated on each call instead of once at start-up, because connection, database, date and
  // pRevenda can change from one operation to the next.
  AtualizaChrysler(pAplicacao, pConexao, pBanco, pDataProcessamento, pRevenda);
  FChrysler->Funcao<void (*)(int32_t, int32_t, const char16_t*, const char16_t*, int32_t)>("DLL_SFChr_AtualizaEstoque")(
      pEmpresa, pRevenda, U16(pVeiculo), U16(pOperacao), ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SalesChrAtualizaEstoqueStr(TAplicacao* pAplicacao, TSQLConnection* pConexao,
                                                               int pEmpresa, int pRevenda, const QString& pVeiculo,
                                                               const QString& pOperacao, const QString& pBanco,
                                                               const QString& pDataProcessamento) {
  // The method called below makes the same test, but checking here as well keeps the date text
  // from being parsed when there is no library to receive it.
  if (!ExisteSalesChrysler()) return;
  SalesChrAtualizaEstoque(pAplicacao, pConexao, pEmpresa, pRevenda, pVeiculo, pOperacao, pBanco,
                          StrToDateTime(pDataProcessamento));
}

// Works on a proposal rather than a vehicle. It has no TDateTime twin: the text date is parsed
// here and goes into the context, not into the order call.
void TdmVeiculoCompartilhadoServer::SalesChrAtualizaPedido(TAplicacao* pAplicacao, TSQLConnection* pConexao,
                                                           int pEmpresa, int pRevenda, int pProposta,
                                                           const QString& pOperacao, const QString& pBanco,
                                                           const QString& pDataProcessamento) {
  if (!ExisteSalesChrysler()) return;
  // Must precede the order function, whose arguments carry neither the date nor the database.
  AtualizaChrysler(pAplicacao, pConexao, pBanco, StrToDateTime(pDataProcessamento), pRevenda);
  FChrysler->Funcao<void (*)(int32_t, int32_t, int32_t, const char16_t*, int32_t)>("DLL_SFChr_AtualizaPedido")(
      pEmpresa, pRevenda, pProposta, U16(pOperacao), ChaveSessao());
}

// Needs both the proposal and the vehicle, unlike SalesAtualizaReserva further down, which goes to
// the general library and identifies the reservation by vehicle alone.
void TdmVeiculoCompartilhadoServer::SalesChrAtualizaReserva(TAplicacao* pAplicacao, TSQLConnection* pConexao,
                                                            int pEmpresa, int pRevenda, int pProposta,
                                                            const QString& pVeiculo, const QString& pOperacao,
                                                            const QString& pBanco, const QString& pDataProcessamento) {
  if (!ExisteSalesChrysler()) return;
  // The same pRevenda is used for the context and for the reservation call below; passing
  // different values would leave the library with two conflicting ones.
  AtualizaChrysler(pAplicacao, pConexao, pBanco, StrToDateTime(pDataProcessamento), pRevenda);
  FChrysler->Funcao<void (*)(int32_t, int32_t, int32_t, const char16_t*, const char16_t*, int32_t)>(
      "DLL_SFChr_AtualizaReserva")(pEmpresa, pRevenda, pProposta, U16(pVeiculo), U16(pOperacao), ChaveSessao());
}

// Takes no operation text, unlike the stock, order and reservation calls: the proposal is all that
// tells the library which delivery is meant.
void TdmVeiculoCompartilhadoServer::SalesChrAtualizaEntrega(TAplicacao* pAplicacao, TSQLConnection* pConexao,
                                                            int pEmpresa, int pRevenda, int pProposta,
                                                            const QString& pBanco, const QString& pDataProcessamento) {
  if (!ExisteSalesChrysler()) return;
  AtualizaChrysler(pAplicacao, pConexao, pBanco, StrToDateTime(pDataProcessamento), pRevenda);
  FChrysler->Funcao<void (*)(int32_t, int32_t, int32_t, int32_t)>("DLL_SFChr_AtualizaEntrega")(
      pEmpresa, pRevenda, pProposta, ChaveSessao());
}

// Sends no vehicle or proposal, only the company, iPfRevenda and the two price flags. The flags
// are adjacent and of the same type, so swapping them compiles without a warning.
void TdmVeiculoCompartilhadoServer::SalesChrGeraCargaEstoqueOnline(TAplicacao* pAplicacao, TSQLConnection* pConexao,
                                                                   bool bPfUsaPrecoEdicao, bool bPfUsaPrecoPacote,
                                                                   int iPfEmpresa, int iPfRevenda,
                                                                   const QString& sPfBanco,
                                                                   TDateTime tPfDataProcessamento) {
  if (!ExisteSalesChrysler()) return;
  // The only route by which sPfBanco and the processing date get to the library, as the load
  // function below has no parameters for them.
  AtualizaChrysler(pAplicacao, pConexao, sPfBanco, tPfDataProcessamento, iPfRevenda);
  FChrysler->Funcao<void (*)(bool, bool, int32_t, int32_t, int32_t)>("DLL_SFChr_GeraCargaEstoqueOnline")(
      bPfUsaPrecoEdicao, bPfUsaPrecoPacote, iPfEmpresa, iPfRevenda, ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SalesChrGeraCargaEstoqueOnlineStr(TAplicacao* pAplicacao, TSQLConnection* pConexao,
                                                                      bool bPfUsaPrecoEdicao, bool bPfUsaPrecoPacote,
                                                                      int iPfEmpresa, int iPfRevenda,
                                                                      const QString& sPfBanco,
                                                                      const QString& tPfDataProcessamento) {
  // Leaves before StrToDateTime is evaluated, so the date text does not matter when the library is
  // absent.
  if (!ExisteSalesChrysler()) return;
  SalesChrGeraCargaEstoqueOnline(pAplicacao, pConexao, bPfUsaPrecoEdicao, bPfUsaPrecoPacote, iPfEmpresa, iPfRevenda,
                                 sPfBanco, StrToDateTime(tPfDataProcessamento));
}

// Acts on one negotiation of a proposal, so both numbers are needed. The returned text is the
// library's own answer; nothing here decides whether it means success or failure, which is left to
// the caller.
QString TdmVeiculoCompartilhadoServer::AprovacaoGerencialProposta(TSQLConnection* pfConexao,
                                                                  const QString& pfBancoDados, int pfEmpresa,
                                                                  int pfRevenda, int pfProposta, int pfNegociacao,
                                                                  int pfUsuario, TDateTime pfDataProcessamento,
                                                                  int pfIntegracaoFI) {
  const QString _pfConexao = NomeConexao(pfConexao);
  const QString r = DeU16(FLib->Funcao<const char16_t* (*)(const char16_t*, const char16_t*, int32_t, int32_t, int32_t,
                                                           int32_t, int32_t, ZbDateTime, int32_t, int32_t)>(
      "DLL_AprovacaoGerencialProposta")(U16(_pfConexao), U16(pfBancoDados), pfEmpresa, pfRevenda, pfProposta,
                                        pfNegociacao, pfUsuario, pfDataProcessamento, pfIntegracaoFI, ChaveSessao()));
  return r;
}

// Unlike RejeitarPropostaStr, it uses the same library function as its twin. The library therefore
// receives a date value in either case and never sees the text.
QString TdmVeiculoCompartilhadoServer::AprovacaoGerencialPropostaStr(TSQLConnection* pfConexao,
                                                                     const QString& pfBancoDados, int pfEmpresa,
                                                                     int pfRevenda, int pfProposta, int pfNegociacao,
                                                                     int pfUsuario, const QString& pfDataProcessamento,
                                                                     int pfIntegracaoFI) {
  return AprovacaoGerencialProposta(pfConexao, pfBancoDados, pfEmpresa, pfRevenda, pfProposta, pfNegociacao, pfUsuario,
                                    StrToDateTime(pfDataProcessamento), pfIntegracaoFI);
}

// Rejects a single negotiation, whereas RejeitarProposta targets the proposal and also takes a
// reason, a form of contact and a follow-up flag. The argument list matches
// AprovacaoGerencialProposta exactly, so the function name is all that separates approval from
// rejection; take care when copying one to the other.
QString TdmVeiculoCompartilhadoServer::RejeitarNegociacao(TSQLConnection* pfConexao, const QString& pfBancoDados,
                                                          int pfEmpresa, int pfRevenda, int pfProposta,
                                                          int pfNegociacao, int pfUsuario,
                                                          TDateTime pfDataProcessamento, int pfIntegracaoFI) {
  const QString _pfConexao = NomeConexao(pfConexao);
  const QString r = DeU16(FLib->Funcao<const char16_t* (*)(const char16_t*, const char16_t*, int32_t, int32_t, int32_t,
                                                           int32_t, int32_t, ZbDateTime, int32_t, int32_t)>(
      "DLL_RejeitarNegociacao")(U16(_pfConexao), U16(pfBancoDados), pfEmpresa, pfRevenda, pfProposta, pfNegociacao,
                                pfUsuario, pfDataProcessamento, pfIntegracaoFI, ChaveSessao()));
  return r;
}

QString TdmVeiculoCompartilhadoServer::RejeitarNegociacaoStr(TSQLConnection* pfConexao, const QString& pfBancoDados,
                                                             int pfEmpresa, int pfRevenda, int pfProposta,
                                                             int pfNegociacao, int pfUsuario,
                                                             const QString& pfDataProcessamento, int pfIntegracaoFI) {
  // The text is converted on this side, so the format accepted is the one StrToDateTime
  // understands, not one the library chooses.
  return RejeitarNegociacao(pfConexao, pfBancoDados, pfEmpresa, pfRevenda, pfProposta, pfNegociacao, pfUsuario,
                            StrToDateTime(pfDataProcessamento), pfIntegracaoFI);
}

// pfRevenda goes in as a starting value and may come back changed, because the library gets its
// address. If the caller passes 1 and the library stores 3, the caller's variable holds 3
// afterwards. Keep a copy if the original value is still needed.
int TdmVeiculoCompartilhadoServer::BuscaProposta(int pfEmpresa, int& pfRevenda, const QString& pfVeiculo,
                                                 int pfCliente) {
  // The return value is the library's number, passed on unchecked; a caller has to allow for
  // whatever it uses to report that no proposal was found.
  const int r = FLib->Funcao<int32_t (*)(int32_t, int32_t*, const char16_t*, int32_t, int32_t)>("DLL_BuscaProposta")(
      pfEmpresa, &pfRevenda, U16(pfVeiculo), pfCliente, ChaveSessao());
  return r;
}

// Gets no connection or database, so the library must rely on what it already holds for the
// session.
int TdmVeiculoCompartilhadoServer::BuscaNegociacao(int pfEmpresa, int pfRevenda, int pfProposta) {
  const int r = FLib->Funcao<int32_t (*)(int32_t, int32_t, int32_t, int32_t)>("DLL_BuscaNegociacao")(
      pfEmpresa, pfRevenda, pfProposta, ChaveSessao());
  return r;
}

// Goes the opposite way to BuscaProposta: the proposal is known and the pfRevenda it belongs to is
// the result, returned as a value instead of through a reference.
int TdmVeiculoCompartilhadoServer::BuscaRevendaProposta(int pfEmpresa, int pfProposta, const QString& pfVeiculo) {
  const int r = FLib->Funcao<int32_t (*)(int32_t, int32_t, const char16_t*, int32_t)>("DLL_BuscaRevendaProposta")(
      pfEmpresa, pfProposta, U16(pfVeiculo), ChaveSessao());
  return r;
}

// The one lookup of this group that names a connection, so its query can run on the caller's. A
// null pfConexao reaches the library as an empty name.
QString TdmVeiculoCompartilhadoServer::BuscaAcessoriosProposta(TSQLConnection* pfConexao, int pfEmpresa, int pfRevenda,
                                                               int pfProposta, int pfNegociacao) {
  const QString _pfConexao = NomeConexao(pfConexao);
  const QString r =
      DeU16(FLib->Funcao<const char16_t* (*)(const char16_t*, int32_t, int32_t, int32_t, int32_t, int32_t)>(
          "DLL_BuscaAcessoriosProposta")(U16(_pfConexao), pfEmpresa, pfRevenda, pfProposta, pfNegociacao,
                                         ChaveSessao()));
  return r;
}

// The chassis comes first here, ahead of the three numbers that identify the proposal. Nothing is
// returned, so the caller cannot learn from this method whether any values were frozen.
void TdmVeiculoCompartilhadoServer::CongelaValoresDaProposta(const QString& pfChassi, int pfEmpresa, int pfRevenda,
                                                             int pfProposta) {
  FLib->Funcao<void (*)(const char16_t*, int32_t, int32_t, int32_t, int32_t)>("DLL_CongelaValoresDaProposta")(
      U16(pfChassi), pfEmpresa, pfRevenda, pfProposta, ChaveSessao());
}

// The date stays text all the way to the library although the method has no Str ending, so the
// caller must supply the format the library expects. The five integers after it share one type,
// and a wrong order would not be caught by the compiler.
bool TdmVeiculoCompartilhadoServer::GravaDiferencaAvaliacaoSaida(const QString& pfBancoDados,
                                                                 const QString& pfDataProcessamento, int pfEmpresa,
                                                                 int pfRevenda, int pfProposta, int pfNegociacao,
                                                                 int pfDifAvaliacaoSaida) {
  const bool r =
      FLib->Funcao<bool (*)(const char16_t*, const char16_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>(
          "DLL_GravaDiferencaAvaliacaoSaida")(U16(pfBancoDados), U16(pfDataProcessamento), pfEmpresa, pfRevenda,
                                              pfProposta, pfNegociacao, pfDifAvaliacaoSaida, ChaveSessao());
  return r;
}

// Returns the library's flag and, through the two references, its SQL text and error message. Both
// strings are in-out: what the caller had in them is sent along.
bool TdmVeiculoCompartilhadoServer::GravaRetornoFin(int pfEmpresa, int pfRevenda, int pfProposta, int pfNegociacao,
                                                    int pfFinanceira, int pfContaFI, const QString& pfDescricaoFI,
                                                    double pfValorFI, double pfComissao, TDateTime pfDataProcessamento,
                                                    QString& pfSQLText, QString& pfSQLEMessage) {
  // Working copies keep the pointers independent of the caller's strings, which are assigned below
  // while a pointer may still refer to the text that was sent.
  QString _pfSQLText = pfSQLText;
  const char16_t* p_pfSQLText = U16(_pfSQLText);
  QString _pfSQLEMessage = pfSQLEMessage;
  const char16_t* p_pfSQLEMessage = U16(_pfSQLEMessage);
  // Takes the addresses of both pointers, so the library can point them at its own texts. The
  // parameter order is fixed by the function type: SQL text first, then message, then the session
  // key.
  const bool r =
      FLib->Funcao<bool (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const char16_t*, double, double,
                            ZbDateTime, const char16_t**, const char16_t**, int32_t)>("DLL_GravaRetornoFin")(
          pfEmpresa, pfRevenda, pfProposta, pfNegociacao, pfFinanceira, pfContaFI, U16(pfDescricaoFI), pfValorFI,
          pfComissao, pfDataProcessamento, &p_pfSQLText, &p_pfSQLEMessage, ChaveSessao());
  // Copied back whether r is true or false, so the statement and message are available for
  // reporting a failure. A pointer the library did not touch gives the caller its own text again:
  // "abc" in, "abc" out.
  pfSQLText = DeU16(p_pfSQLText);
  pfSQLEMessage = DeU16(p_pfSQLEMessage);
  return r;
}

bool TdmVeiculoCompartilhadoServer::GravaRetornoFinStr(int pfEmpresa, int pfRevenda, int pfProposta, int pfNegociacao,
                                                       int pfFinanceira, int pfContaFI, const QString& pfDescricaoFI,
                                                       double pfValorFI, double pfComissao,
                                                       const QString& pfDataProcessamento, QString& pfSQLText,
                                                       QString& pfSQLEMessage) {
  // The two references are passed straight through, so the SQL text and message arrive in the
  // caller's variables just as with the TDateTime version.
  return GravaRetornoFin(pfEmpresa, pfRevenda, pfProposta, pfNegociacao, pfFinanceira, pfContaFI, pfDescricaoFI,
                         pfValorFI, pfComissao, StrToDateTime(pfDataProcessamento), pfSQLText, pfSQLEMessage);
}

// Links a contact to a proposal and sets its situation and form of contact in one call. Both texts
// are forwarded as they are, without checking them against a list of known values, and no result
// comes back.
void TdmVeiculoCompartilhadoServer::AtualizaContato(int pfEmpresa, int pfRevenda, int pfContato, int pfProposta,
                                                    const QString& pfSituacao, const QString& pfFormaContato) {
  FLib->Funcao<void (*)(int32_t, int32_t, int32_t, int32_t, const char16_t*, const char16_t*, int32_t)>(
      "DLL_AtualizaContato")(pfEmpresa, pfRevenda, pfContato, pfProposta, U16(pfSituacao), U16(pfFormaContato),
                             ChaveSessao());
}

// The two user numbers sit side by side, pfUsuarioOri before pfUsuarioDes, amid five integers of
// the same type. Exchanging them compiles and would turn the message around.
void TdmVeiculoCompartilhadoServer::GravaMensagem(TDateTime pfDataProcessamento, int pfEmpresa, int pfRevenda,
                                                  int pfUsuarioOri, int pfUsuarioDes, int pfProposta,
                                                  const QString& pfAssunto, const QString& pfMensagem) {
  FLib->Funcao<void (*)(ZbDateTime, int32_t, int32_t, int32_t, int32_t, int32_t, const char16_t*, const char16_t*,
                        int32_t)>("DLL_GravaMensagem")(pfDataProcessamento, pfEmpresa, pfRevenda, pfUsuarioOri,
                                                       pfUsuarioDes, pfProposta, U16(pfAssunto), U16(pfMensagem),
                                                       ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::GravaMensagemStr(const QString& pfDataProcessamento, int pfEmpresa, int pfRevenda,
                                                     int pfUsuarioOri, int pfUsuarioDes, int pfProposta,
                                                     const QString& pfAssunto, const QString& pfMensagem) {
  // The date is the first argument here, not the last as in most of the other pairs.
  GravaMensagem(StrToDateTime(pfDataProcessamento), pfEmpresa, pfRevenda, pfUsuarioOri, pfUsuarioDes, pfProposta,
                pfAssunto, pfMensagem);
}

// Starts the sale from the proposal, vehicle and value. The later steps also take a separate
// pfPropostaFIB number, which must not be confused with pfProposta even though both are plain
// integers.
QString TdmVeiculoCompartilhadoServer::IniciaVendaFIB(int pfEmpresa, int pfRevenda, int pfProposta,
                                                      const QString& pfVeiculo, double pfValor) {
  const QString r =
      DeU16(FLib->Funcao<const char16_t* (*)(int32_t, int32_t, int32_t, const char16_t*, double, int32_t)>(
          "DLL_IniciaVendaFIB")(pfEmpresa, pfRevenda, pfProposta, U16(pfVeiculo), pfValor, ChaveSessao()));
  return r;
}

// Needs both proposal numbers plus the negotiation: pfProposta and pfNegociacao come first,
// pfPropostaFIB after them. The library's answer is returned as text for the caller to interpret.
QString TdmVeiculoCompartilhadoServer::FechaVendaFIB(int pfEmpresa, int pfRevenda, int pfProposta, int pfNegociacao,
                                                     int pfPropostaFIB, const QString& pfChassi,
                                                     TDateTime pfDataProcessamento) {
  const QString r = DeU16(FLib->Funcao<const char16_t* (*)(int32_t, int32_t, int32_t, int32_t, int32_t, const char16_t*,
                                                           ZbDateTime, int32_t)>("DLL_FechaVendaFIB")(
      pfEmpresa, pfRevenda, pfProposta, pfNegociacao, pfPropostaFIB, U16(pfChassi), pfDataProcessamento,
      ChaveSessao()));
  return r;
}

QString TdmVeiculoCompartilhadoServer::FechaVendaFIBStr(int pfEmpresa, int pfRevenda, int pfProposta, int pfNegociacao,
                                                        int pfPropostaFIB, const QString& pfChassi,
                                                        const QString& pfDataProcessamento) {
  return FechaVendaFIB(pfEmpresa, pfRevenda, pfProposta, pfNegociacao, pfPropostaFIB, pfChassi,
                       StrToDateTime(pfDataProcessamento));
}

// Differs from FechaVendaFIB in taking a status in place of the negotiation and the date, and so
// has no Str variant. pfPropostaFIB is the fourth argument here but the fifth there.
QString TdmVeiculoCompartilhadoServer::FechaVendaConfirmadaFIB(int pfEmpresa, int pfRevenda, int pfProposta,
                                                               int pfPropostaFIB, int pfStatus,
                                                               const QString& pfChassi) {
  const QString r =
      DeU16(FLib->Funcao<const char16_t* (*)(int32_t, int32_t, int32_t, int32_t, int32_t, const char16_t*, int32_t)>(
          "DLL_FechaVendaConfirmadaFIB")(pfEmpresa, pfRevenda, pfProposta, pfPropostaFIB, pfStatus, U16(pfChassi),
                                         ChaveSessao()));
  return r;
}

// The sale is identified by pfPropostaFIB alone; passing the ordinary proposal number compiles
// just as well but would name a different record.
QString TdmVeiculoCompartilhadoServer::ReabrirVendaFIB(int pfEmpresa, int pfRevenda, int pfPropostaFIB) {
  const QString r = DeU16(FLib->Funcao<const char16_t* (*)(int32_t, int32_t, int32_t, int32_t)>("DLL_ReabrirVendaFIB")(
      pfEmpresa, pfRevenda, pfPropostaFIB, ChaveSessao()));
  return r;
}

// Answers for the whole pfRevenda and as text, while StatusVendaFIB answers for a single proposal
// and as a number.
QString TdmVeiculoCompartilhadoServer::StatusFIB(int pfEmpresa, int pfRevenda) {
  const QString r = DeU16(FLib->Funcao<const char16_t* (*)(int32_t, int32_t, int32_t)>("DLL_StatusFIB")(
      pfEmpresa, pfRevenda, ChaveSessao()));
  return r;
}

// The status number is passed on as received; this method attaches no meaning to its values.
int TdmVeiculoCompartilhadoServer::StatusVendaFIB(int pfEmpresa, int pfRevenda, int pfProposta) {
  const int r = FLib->Funcao<int32_t (*)(int32_t, int32_t, int32_t, int32_t)>("DLL_StatusVendaFIB")(
      pfEmpresa, pfRevenda, pfProposta, ChaveSessao());
  return r;
}

// Takes the same arguments as StatusFIB, with no proposal to narrow it down, so the text covers
// pfRevenda as a whole.
QString TdmVeiculoCompartilhadoServer::VendasAndamentoFIB(int pfEmpresa, int pfRevenda) {
  const QString r = DeU16(FLib->Funcao<const char16_t* (*)(int32_t, int32_t, int32_t)>("DLL_VendasAndamentoFIB")(
      pfEmpresa, pfRevenda, ChaveSessao()));
  return r;
}

// Ties the invoice number pfNota to the proposal on the given date. Proposal and invoice are
// neighbouring integers, so their order deserves a second look at each call.
QString TdmVeiculoCompartilhadoServer::FaturaPedido(int pfEmpresa, int pfRevenda, int pfProposta, int pfNota,
                                                    TDateTime pfDataProcessamento) {
  const QString r = DeU16(FLib->Funcao<const char16_t* (*)(int32_t, int32_t, int32_t, int32_t, ZbDateTime, int32_t)>(
      "DLL_FaturaPedido")(pfEmpresa, pfRevenda, pfProposta, pfNota, pfDataProcessamento, ChaveSessao()));
  return r;
}

QString TdmVeiculoCompartilhadoServer::FaturaPedidoStr(int pfEmpresa, int pfRevenda, int pfProposta, int pfNota,
                                                       const QString& pfDataProcessamento) {
  return FaturaPedido(pfEmpresa, pfRevenda, pfProposta, pfNota, StrToDateTime(pfDataProcessamento));
}

// Identifies what to undo by the same four numbers FaturaPedido was given, so the caller must
// still have the invoice number. No date is involved, hence no text-date twin.
QString TdmVeiculoCompartilhadoServer::CancelaFaturamento(int pfEmpresa, int pfRevenda, int pfProposta, int pfNota) {
  const QString r = DeU16(FLib->Funcao<const char16_t* (*)(int32_t, int32_t, int32_t, int32_t, int32_t)>(
      "DLL_CancelaFaturamento")(pfEmpresa, pfRevenda, pfProposta, pfNota, ChaveSessao()));
  return r;
}

// Counterpart of SalesChrAtualizaEstoque in the general library. It needs no file check and no
// context step, because the date is an argument of the library function itself.
void TdmVeiculoCompartilhadoServer::SalesAtualizaEstoque(int Empresa, int Revenda, const QString& Veiculo,
                                                         const QString& Operacao, TDateTime DataProcessamento) {
  FLib->Funcao<void (*)(int32_t, int32_t, const char16_t*, const char16_t*, ZbDateTime, int32_t)>(
      "DLL_SalesAtualizaEstoque")(Empresa, Revenda, U16(Veiculo), U16(Operacao), DataProcessamento, ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SalesAtualizaEstoqueStr(int Empresa, int Revenda, const QString& Veiculo,
                                                            const QString& Operacao, const QString& DataProcessamento) {
  SalesAtualizaEstoque(Empresa, Revenda, Veiculo, Operacao, StrToDateTime(DataProcessamento));
}

// Takes neither a date nor a connection, so unlike SalesChrAtualizaPedido there is nothing to set
// up beforehand.
void TdmVeiculoCompartilhadoServer::SalesAtualizaPedido(int Empresa, int Revenda, int Proposta,
                                                        const QString& Operacao) {
  FLib->Funcao<void (*)(int32_t, int32_t, int32_t, const char16_t*, int32_t)>("DLL_SalesAtualizaPedido")(
      Empresa, Revenda, Proposta, U16(Operacao), ChaveSessao());
}

// The reservation is found by vehicle, with no proposal number, which is why the parameter list is
// shorter than that of SalesChrAtualizaReserva.
void TdmVeiculoCompartilhadoServer::SalesAtualizaReserva(int Empresa, int Revenda, const QString& Veiculo,
                                                         const QString& Operacao) {
  FLib->Funcao<void (*)(int32_t, int32_t, const char16_t*, const char16_t*, int32_t)>("DLL_SalesAtualizaReserva")(
      Empresa, Revenda, U16(Veiculo), U16(Operacao), ChaveSessao());
}

// Here the database and date are arguments of the library call, where the Chrysler version
// delivers them beforehand through AtualizaChrysler. The two price flags again come first and are
// easily swapped.
void TdmVeiculoCompartilhadoServer::SalesGeraCargaEstoqueOnline(bool UsaPrecoEdicao, bool UsaPrecoPacote, int Empresa,
                                                                int Revenda, const QString& BancoDados,
                                                                TDateTime DataProcessamento) {
  FLib->Funcao<void (*)(bool, bool, int32_t, int32_t, const char16_t*, ZbDateTime, int32_t)>(
      "DLL_SalesGeraCargaEstoqueOnline")(UsaPrecoEdicao, UsaPrecoPacote, Empresa, Revenda, U16(BancoDados),
                                         DataProcessamento, ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SalesGeraCargaEstoqueOnlineStr(bool UsaPrecoEdicao, bool UsaPrecoPacote,
                                                                   int Empresa, int Revenda, const QString& BancoDados,
                                                                   const QString& DataProcessamento) {
  SalesGeraCargaEstoqueOnline(UsaPrecoEdicao, UsaPrecoPacote, Empresa, Revenda, BancoDados,
                              StrToDateTime(DataProcessamento));
}

// Passes four texts in a row, the date among them, without parsing or checking any. An invalid
// date is therefore noticed by the library, if at all, and not on this side.
void TdmVeiculoCompartilhadoServer::ProcessaSalesForce(const QString& pDataProcessamento, const QString& pTipo,
                                                       const QString& pSub_Tipo, const QString& pVeiculo, int pEmpresa,
                                                       int pRevenda, int pProposta) {
  FLib->Funcao<void (*)(const char16_t*, const char16_t*, const char16_t*, const char16_t*, int32_t, int32_t, int32_t,
                        int32_t)>("DLL_ProcessaSalesForce")(
      U16(pDataProcessamento), U16(pTipo), U16(pSub_Tipo), U16(pVeiculo), pEmpresa, pRevenda, pProposta, ChaveSessao());
}

// Takes the same texts in the same order as ProcessaSalesForce but no proposal, so its function
// type has one integer less. Copying the other's type here would shift the session key out of its
// place.
void TdmVeiculoCompartilhadoServer::ProcCanSalesForce(const QString& pDataProcessamento, const QString& pTipo,
                                                      const QString& pSubTipo, const QString& pVeiculo, int pEmpresa,
                                                      int pRevenda) {
  FLib->Funcao<void (*)(const char16_t*, const char16_t*, const char16_t*, const char16_t*, int32_t, int32_t, int32_t)>(
      "DLL_ProcCanSalesForce")(U16(pDataProcessamento), U16(pTipo), U16(pSubTipo), U16(pVeiculo), pEmpresa, pRevenda,
                               ChaveSessao());
}
