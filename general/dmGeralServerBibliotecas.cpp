// The general server module: the maker's general, parts and CRM libraries (loading, session,
// errors) and the parts library calls.
#include "general/dmGeralServer.h"

#include "general/dmGeralServerInterno.h"

// ============================================================================================
// Service libraries
// ============================================================================================

TBibliotecaDinamica& TdmGeralServer::BibliotecaGeral01() { return *FGeral01; }
TBibliotecaDinamica& TdmGeralServer::BibliotecaPecas01() { return *FPecas01; }
TBibliotecaDinamica& TdmGeralServer::BibliotecaCRM01() { return *FCRM01; }

// Fills the one record that both libraries receive. The database name is first stored in the
// member FBancoDadosLib, because the record outlives this method and a local string would be
// destroyed on return. Without Aplicacao the user, dates and environment are 0.
void TdmGeralServer::PreencheAplicacao() {
  ZbAplicacao& a = *FAplicacaoLib;
  FBancoDadosLib = BancoDados();
  a.Empresa = Empresa();
  a.Revenda = Revenda();
  a.Usuario = Aplicacao ? Aplicacao->Usuario() : 0;
  a.BancoDados = U16(FBancoDadosLib);
  a.QtdHorasDifServidor = Aplicacao ? Aplicacao->QtdHorasDifServidor() : 0;
  a.DataProcessamento = Aplicacao ? Aplicacao->DataProcessamento() : 0;
  a.NfeAmbiente = Aplicacao ? Aplicacao->NfeAmbiente() : 0;
}

void TdmGeralServer::AtualizaGeral01() {
  PreencheAplicacao();
  TSQLConnection* con = Conexao();
  // The library gets the connection by name. The name stays in a local so its text is still alive
  // during the call.
  const QString nome = con ? con->QtConnectionName() : QString();
  DLL_AtualizaTAplicacaoGeral01(FAplicacaoLib.get(), U16(nome), ChaveSessao());
}

// Does for the parts library what AtualizaGeral01 does for the general one, but looks the function
// up by name at run time. The type written here must match the exported function.
void TdmGeralServer::AtualizaPecas01() {
  PreencheAplicacao();
  TSQLConnection* con = Conexao();
  const QString nome = con ? con->QtConnectionName() : QString();
  auto f = FPecas01->Funcao<void (*)(const ZbAplicacao*, const char16_t*, int32_t)>("DLL_AtualizaTAplicacaoPecas01");
  f(FAplicacaoLib.get(), U16(nome), ChaveSessao());
}

// The libraries report failure as a text, and an empty one means success. Turning it into an
// exception lets callers handle it like any other database error.
void TdmGeralServer::VerificaErroGeral01() {
  const QString erro = DeU16(DLL_UltimoErroGeral01());
  if (!erro.isEmpty()) throw EDatabaseError(erro);
}

void TdmGeralServer::VerificaErroPecas01() {
  auto f = FPecas01->Funcao<const char16_t* (*)()>("DLL_UltimoErroPecas01");
  const QString erro = DeU16(f());
  if (!erro.isEmpty()) throw EDatabaseError(erro);
}

// Starts the general library and, only if that accepts the database version, the parts library.
// pVersaoDll is filled on success too, and names the parts library only when that one refused.
bool TdmGeralServer::CriadmServer(QString& pVersaoDll) {
  // The session is kept in the member so that DSServerModuleDestroy ends the same one that was
  // started here.
  iPvIDSessao = ChaveSessao();
  const QString versaoBD = Aplicacao ? Aplicacao->VersaoBD() : QString();
  QString textoPecas;
  bool ok = DLL_InicializaGeral01(U16(versaoBD), iPvIDSessao);
  if (ok) {
    auto iniciaPecas = FPecas01->Funcao<bool (*)(const char16_t*, int32_t)>("DLL_InicializaPecas01");
    if (!iniciaPecas(U16(versaoBD), iPvIDSessao)) {
      ok = false;
      const char16_t* v = nullptr;
      FPecas01->Funcao<void (*)(const char16_t**)>("DLL_VersaoPecas01")(&v);
      textoPecas = QStringLiteral(" e ZbPecas01.dll ") + DeU16(v);
    }
  }
  const char16_t* v = nullptr;
  DLL_VersaoGeral01(&v);
  pVersaoDll = DeU16(v) + textoPecas;
  // Set even after a refusal, so the clean-up still runs for what was started.
  FBibliotecasIniciadas = true;
  if (!ok) qCWarning(lcGeralServer) << "service libraries refused database version" << versaoBD << pVersaoDll;
  return ok;
}

void TdmGeralServer::DSServerModuleDestroy(TComponent* /*Sender*/) {
  if (!FBibliotecasIniciadas) return;
  // Cleared before the calls, so a second run does nothing even if one of them throws. Exceptions
  // are swallowed because the module is being taken down.
  FBibliotecasIniciadas = false;
  try {
    DLL_FinalizaGeral01(iPvIDSessao);
    // The parts library may not be loaded, as CriadmServer does not reach it when the general one
    // refuses.
    if (FPecas01->Carregada()) FPecas01->Funcao<void (*)(int32_t)>("DLL_FinalizaPecas01")(iPvIDSessao);
  } catch (...) {
  }
}

// ============================================================================================
// Parts library calls
// ============================================================================================

double TdmGeralServer::MovimentaItem(TSQLConnection* PConexao, int PEmpresa, int PRevenda, int Codigo_Interno,
                                     const QString& PCampo, const QString& Opcao, double Quantidade,
                                     bool UsaTransacao) {
  // The library must have the current branch, user and session before the call. This step uses the
  // module's own connection; the movement itself runs on PConexao when one is given.
  AtualizaPecas01();
  auto f = FPecas01->Funcao<decltype(&DLL_MovimentaItemCon)>("DLL_MovimentaItemCon");
  TSQLConnection* con = PConexao ? PConexao : Conexao();
  const QString nome = con ? con->QtConnectionName() : QString();
  const double quantidade =
      f(U16(nome), PEmpresa, PRevenda, Codigo_Interno, U16(PCampo), U16(Opcao), Quantidade, UsaTransacao, 0);
  // The returned quantity says nothing about failure, so the error text is checked before it is
  // handed out.
  VerificaErroPecas01();
  return quantidade;
}

bool TdmGeralServer::LancaEncerramentoItem(int PEmpresa, int PRevenda, int Codigo_Interno,
                                           const QString& pDataInicialMovimento, bool pEncerramento) {
  // Parsed before the library is touched, so a date that fails to convert stops the method with
  // nothing posted.
  const TDateTime inicio = StrToDateTime(pDataInicialMovimento);
  AtualizaPecas01();
  auto f = FPecas01->Funcao<decltype(&DLL_LancaEncerramentoItem)>("DLL_LancaEncerramentoItem");
  const bool ok = f(PEmpresa, PRevenda, Codigo_Interno, inicio, 0, pEncerramento);
  // Here failure does not throw, unlike in MovimentaItem: the result is false and the library's
  // text goes to dmConexao. Without dmConexao the text is dropped and only the false remains.
  if (!ok && dmConexao) {
    auto ultimo = FPecas01->Funcao<const char16_t* (*)()>("DLL_UltimoErroPecas01");
    dmConexao->SetMensagemErro(DeU16(ultimo()));
  }
  return ok;
}
