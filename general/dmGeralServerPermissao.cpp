// The general server module: users and permissions.
#include "general/dmGeralServer.h"

#include "general/dmGeralServerInterno.h"

// ============================================================================================
// Users: the CRM user lookup
// ============================================================================================

int TdmGeralServer::BuscaUsuarioResgate(int iPfEmpresa, int iPfRevenda, int iPfUsuario) {
  // The three entry points are looked up by name, so the compiler can't check these signatures
  // against the library. A change of parameters there has to be repeated here by hand.
  auto atualiza = FCRM01->Funcao<void (*)(const ZbAplicacao*, const char16_t*, int32_t)>("DLL_AtualizaTAplicacaoCRM01");
  auto busca = FCRM01->Funcao<int32_t (*)(int32_t, int32_t, int32_t, int32_t)>("DLL_BuscaUsuarioResgateCRM01");
  auto erro = FCRM01->Funcao<const char16_t* (*)()>("DLL_UltimoErroCRM01");
  // The session data is refreshed before it is handed over, and the library receives it with the
  // connection name and session key before the search runs. Reversing these steps would search
  // with the data of an earlier call.
  PreencheAplicacao();
  TSQLConnection* con = Conexao();
  const QString nome = con ? con->QtConnectionName() : QString();
  atualiza(FAplicacaoLib.get(), U16(nome), ChaveSessao());
  const int r = busca(iPfEmpresa, iPfRevenda, iPfUsuario, ChaveSessao());
  // The library reports failure through a separate text and not through the return value, so r
  // counts as a result only once this text is known to be empty.
  const QString texto = DeU16(erro());
  if (!texto.isEmpty()) throw EDatabaseError(texto);
  return r;
}

// ============================================================================================
// Users and permissions
// ============================================================================================

namespace {

// Closing first is what forces a new read: the parameter takes effect when the dataset is opened,
// and an open one would still hold the rows of the previous user.
TDataPacket AbreCdsUsuario(TClientDataSet& cds, int usuario) {
  cds.Close();
  cds.FetchParams();
  cds.Params().ParamByName(QStringLiteral("USUARIO")).SetAsInteger(usuario);
  cds.Open();
  return cds.Data();
}

}  // namespace

TDataPacket TdmGeralServer::PermissaoMenuA(int pUsuario) { return AbreCdsUsuario(*cdsPermissaoMenuA, pUsuario); }

TDataPacket TdmGeralServer::PermissaoFuncaoA(int PUsuario) {
  TDataPacket pacote = AbreCdsUsuario(*cdsPermissaoFuncao, PUsuario);
  // The owner of the cached rows is recorded only after a successful load. PermissaoFuncaoServer
  // relies on it to know whose functions the dataset holds.
  iPvUsuarioFuncao = PUsuario;
  return pacote;
}

// Asks the database on each call, so a grant changed a moment ago is seen at once. User 0 has
// every function and needs no query.
bool TdmGeralServer::PermissaoFuncao(int PUsuario, int PFuncao) {
  if (PUsuario == 0) return true;
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select FUNCAO from GER_FUNCAO_USUARIO where USUARIO = :Usuario and FUNCAO = "
                                       ":Funcao"),
                        {PUsuario, PFuncao});
  const bool tem = !q.IsEmpty();
  q.Close();
  return tem;
}

// Answers from the rows kept in cdsPermissaoFuncao instead of querying per function. A change in
// the user's grants is not seen until the rows are loaded again.
bool TdmGeralServer::PermissaoFuncaoServer(int PUsuario, int PFuncao) {
  TClientDataSet& cache = *cdsPermissaoFuncao;
  // Reloads when the dataset is closed, empty or belongs to another user. A user without functions
  // therefore causes a load on each call.
  if (!cache.Active() || cache.IsEmpty() || iPvUsuarioFuncao != PUsuario) {
    PermissaoFuncaoA(PUsuario);
    // The index is created once and then only selected, since a second index of the same name
    // would clash with the first.
    if (!cache.IndexNames().contains(QStringLiteral("IDX_CHAVE")))
      cache.AddIndex(QStringLiteral("IDX_CHAVE"), QStringLiteral("FUNCAO"));
    cache.SetIndexName(QStringLiteral("IDX_CHAVE"));
  }
  if (PUsuario == 0) return true;
  // The search moves the current row of the shared dataset, so code that walks it must not call
  // this method in between.
  return cache.Locate(QStringLiteral("FUNCAO"), QVariant(PFuncao));
}

// True means that the user is restricted: the function is missing and there is at least one row in
// FIN_USUARIO_ORIGEM. A user who has the function, or who has no such rows, gets false.
bool TdmGeralServer::ValidaFuncao(int /*iPfEmpresa*/, int /*iPfRevenda*/, int iPfUsuario, int iPfFuncao) {
  try {
    if (PermissaoFuncao(iPfUsuario, iPfFuncao)) return false;
    TSQLDataSet& q =
        Abre(*sdsConsultaLoc, QStringLiteral("select count(*) from FIN_USUARIO_ORIGEM where USUARIO = :Usuario"),
             {iPfUsuario});
    const bool restrito = !q.IsEmpty() && q.Fields()[0]->AsInteger() > 0;
    q.Close();
    return restrito;
  } catch (const std::exception& e) {
    qCWarning(lcGeralServer) << "ValidaFuncao:" << e.what();
    return false;
  }
}

// The comparison ignores case. The stored value is decoded, upper-cased and encoded again, so that
// both sides have gone through the same steps before they are compared.
bool TdmGeralServer::ValidaSenhaUsuario(int PUsuario, const QString& PSenha) {
  TSQLDataSet& q =
      Abre(*sdsConsultaLoc, QStringLiteral("select SENHA from GER_USUARIO where USUARIO = :Usuario"), {PUsuario});
  if (q.IsEmpty()) {
    q.Close();
    return false;
  }
  const QString guardada = Criptografa(Descriptografa(q.Fields()[0]->AsString()).toUpper());
  q.Close();
  return guardada == Criptografa(PSenha.toUpper());
}

int TdmGeralServer::BuscaGerenteUsuario(int PUsuario) {
  TSQLDataSet& q =
      Abre(*sdsConsultaLoc, QStringLiteral("select GERENTE from GER_USUARIO where USUARIO = :Usuario"), {PUsuario});
  const int gerente = q.IsEmpty() ? 0 : q.Fields()[0]->AsInteger();
  q.Close();
  return gerente;
}

// Both values come from one row and are read before the dataset is closed. Without a row the
// result and Departamento are both 0, so an earlier department never survives in the caller's
// variable.
int TdmGeralServer::BuscaVendedorPorUsuario(int Empresa, int Revenda, int Usuario, int& Departamento) {
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select VENDEDOR, DEPARTAMENTO from FAT_VENDEDOR where EMPRESA = :Empresa and "
                                       "REVENDA = :Revenda and USUARIO = :Usuario"),
                        {Empresa, Revenda, Usuario});
  const int vendedor = q.IsEmpty() ? 0 : q.Fields()[0]->AsInteger();
  Departamento = q.IsEmpty() ? 0 : q.Fields()[1]->AsInteger();
  q.Close();
  return vendedor;
}

// The reverse search of BuscaVendedorPorUsuario, also with 0 for no match.
int TdmGeralServer::BuscaUsuarioPorVendedor(int Empresa, int Revenda, int Vendedor) {
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select USUARIO from FAT_VENDEDOR where EMPRESA = :Empresa and REVENDA = "
                                       ":Revenda and VENDEDOR = :Vendedor"),
                        {Empresa, Revenda, Vendedor});
  const int usuario = q.IsEmpty() ? 0 : q.Fields()[0]->AsInteger();
  q.Close();
  return usuario;
}
