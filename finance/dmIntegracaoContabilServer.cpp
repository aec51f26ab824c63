/*
 * Wraps a C-style accounting library behind one module object, so that the rest of the program can
 * pass QString, TSQLConnection and TDBXCallback while the library gets UTF-16 text, a connection
 * name and a callback struct. CriadmServer starts the library; most wrappers then call Atualiza
 * first, which hands over the current session values, and pass ChaveSessao() along with their own
 * call. Connections cross the border by name only, so the library works on the caller's connection
 * and inside whatever transaction is open there. Some wrappers open a transaction of their own
 * when the caller has none, while others leave that wholly to the caller. The two counting methods
 * bypass the library and read the postings table with plain SQL.
 */
#include "finance/dmIntegracaoContabilServer.h"

#include <QLoggingCategory>

#include "core/Aplicacao.h"
#include "core/RegraAberturaPadrao.h"
#include "core/VinculaDataSetsModulo.h"
#include "core/dmConexao.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/libs/ZbIntegracaoContabil01/ZbIntegracaoContabil01.h"
#include "platform/rtl/DBXCallback.h"
#include "platform/rtl/SysUtils.h"
#include "util/AdaptaSQLBanco.h"
#include "util/MessageCallback.h"

Q_LOGGING_CATEGORY(lcIntegracaoContabil, "quarn.finance.contabil")

TdmIntegracaoContabilServer* dmIntegracaoContabilServer = nullptr;

namespace {

using BibliotecaC::ChaveSessao;
using BibliotecaC::U16;
using BibliotecaC::DeU16;
using BibliotecaC::ExecutaCallback;

// Null until dmConexao exists. NomeConexao then turns that into an empty name, and the transaction
// helpers treat it as "open nothing".
TSQLConnection* ConexaoPrincipal() { return dmConexao ? dmConexao->SQLConnection : nullptr; }

// The library receives this Qt connection name instead of the TSQLConnection pointer; a null
// connection becomes an empty string.
QString NomeConexao(TSQLConnection* c) { return c ? c->QtConnectionName() : QString(); }

}  // namespace

// The first instance becomes the shared one and a later instance leaves it in place. FAplicacaoLib
// has to exist before any wrapper runs, because Atualiza dereferences it without a check.
// DataModuleCreate comes last, so the three datasets and their providers already exist when the
// module is bound.
TdmIntegracaoContabilServer::TdmIntegracaoContabilServer(TComponent* AOwner) : TComponent(AOwner) {
  SetName(QStringLiteral("dmIntegracaoContabilServer"));
  if (!dmIntegracaoContabilServer) dmIntegracaoContabilServer = this;
  FAplicacaoLib = std::make_unique<ZbAplicacao>();
  // Ownership goes to the module through the constructor argument, which is also why FechaSds can
  // find these datasets again by name among the components.
  auto sds = [this](const char* nome) {
    auto* ds = new TSQLDataSet(this);
    ds->SetName(QLatin1String(nome));
    return ds;
  };
  auto dsp = [this](const char* nome, TSQLDataSet* ds) {
    auto* p = new TDataSetProvider(this);
    p->SetName(QLatin1String(nome));
    p->SetDataSet(ds);
    // The datasets are given no SQL here; this option lets a client dataset send its own command
    // text through the provider.
    p->SetOptions(poAllowCommandText);
    return p;
  };
  sdsAuxiliar = sds("sdsAuxiliar");
  dspAuxiliar = dsp("dspAuxiliar", sdsAuxiliar);
  sdsAtualizaSum = sds("sdsAtualizaSum");
  dspAtualizaSum = dsp("dspAtualizaSum", sdsAtualizaSum);
  sdsAuxiliar2 = sds("sdsAuxiliar2");
  dspAuxiliar2 = dsp("dspAuxiliar2", sdsAuxiliar2);
  DataModuleCreate(this);
}

// The library is finalised in the destructor body, before the members are destroyed, so the
// FAplicacaoLib struct whose address it was given is still alive at that moment. The global is
// cleared only if it points to this object, so destroying a second instance does not unhook the
// shared one.
TdmIntegracaoContabilServer::~TdmIntegracaoContabilServer() {
  DSServerModuleDestroy(this);
  if (dmIntegracaoContabilServer == this) dmIntegracaoContabilServer = nullptr;
}

// Builds the opening rule first, because the binding takes it by reference. FRegra stays a member
// so that it lives on for sdsPadraoBeforeOpen, which consults it on later opens. Without an
// Aplicacao the binding gets an empty database name and dealership 1, whereas Atualiza falls back
// to 0 for the same value.
void TdmIntegracaoContabilServer::DataModuleCreate(TComponent* /*Sender*/) {
  FRegra =
      std::make_unique<TRegraAberturaPadrao>(ConfiguracaoRegraAbertura(QStringLiteral("TdmIntegracaoContabilServer")));
  TSQLConnection* con = ConexaoPrincipal();
  VinculaDataSetsModulo(*this, *FRegra, con, Aplicacao ? Aplicacao->BancoDados() : QString(), Aplicacao ? Aplicacao->Revenda() : 1);
}

void TdmIntegracaoContabilServer::sdsPadraoBeforeOpen(TDataSet& DataSet) {
  if (FRegra) FRegra->sdsPadraoBeforeOpen(DataSet);
}

void TdmIntegracaoContabilServer::DSServerModuleDestroy(TComponent* /*Sender*/) {
  // Finalises with the key stored by CriadmServer, and only if that method ran. Clearing FIniciada
  // afterwards makes a second call harmless, which matters because the method is public and the
  // destructor calls it too.
  if (FIniciada) DLL_FinalizaIntegracaoContabil01(iPvIDSessao);
  FIniciada = false;
}

// Refreshes the session struct and passes it to the library with the connection name. It runs at
// the start of the wrappers because company, dealership, user or processing date may have changed
// since the previous call, and because each call may use another connection. With no Aplicacao the
// numbers become 0 and the database name empty. A new wrapper that depends on session values needs
// this call first.
void TdmIntegracaoContabilServer::Atualiza(TSQLConnection* Conexao) {
  // Kept in a member, not a local, so the text behind a.BancoDados lasts beyond this method, just
  // as the struct itself does.
  FBancoDadosLib = Aplicacao ? Aplicacao->BancoDados() : QString();
  ZbAplicacao& a = *FAplicacaoLib;
  a.Empresa = Aplicacao ? Aplicacao->Empresa() : 0;
  a.Revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  a.Usuario = Aplicacao ? Aplicacao->Usuario() : 0;
  a.BancoDados = U16(FBancoDadosLib);
  a.QtdHorasDifServidor = Aplicacao ? Aplicacao->QtdHorasDifServidor() : 0;
  a.DataProcessamento = Aplicacao ? Aplicacao->DataProcessamento() : 0;
  a.NfeAmbiente = Aplicacao ? Aplicacao->NfeAmbiente() : 0;
  const QString nome = NomeConexao(Conexao);
  DLL_AtualizaTAplicacaoIntegracaoContabil01(FAplicacaoLib.get(), U16(nome), ChaveSessao());
}

// Must run before the posting wrappers, since it initialises the library for the main connection.
// The version is fetched after the initialisation and regardless of its result, so the caller can
// name the library version in a refusal message.
bool TdmIntegracaoContabilServer::CriadmServer(QString& pVersaoDll) {
  // Stored because DSServerModuleDestroy finalises with this value rather than asking
  // ChaveSessao() again.
  iPvIDSessao = ChaveSessao();
  const QString versaoBD = Aplicacao ? Aplicacao->VersaoBD() : QString();
  const QString nome = NomeConexao(ConexaoPrincipal());
  const bool ok = DLL_InicializaIntegracaoContabil01(U16(nome), U16(versaoBD), iPvIDSessao);
  const char16_t* v = nullptr;
  DLL_VersaoIntegracaoContabil01(&v);
  pVersaoDll = DeU16(v);
  // Set even when the version was refused, so the destructor still finalises the library after a
  // failed start.
  FIniciada = true;
  if (!ok) qCWarning(lcIntegracaoContabil) << "accounting library refused database version" << versaoBD;
  return ok;
}

void TdmIntegracaoContabilServer::FinalizaIntegracaoContabil01() {}

// The name must match exactly, including case. Components that are not TSQLDataSet, such as the
// providers, are skipped by the cast. The loop does not stop at the first match.
void TdmIntegracaoContabilServer::FechaSds(const QString& pNomeSds) {
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* ds = dynamic_cast<TSQLDataSet*>(Components(i)); ds && ds->Name() == pNomeSds) ds->Close();
}

// Refreshes the session, opens a transaction if needed, makes the library call and then settles
// only the transaction it opened. When the caller already holds one, a false result leaves the
// earlier work and any partial posting pending there, so the caller must decide on the rollback.
bool TdmIntegracaoContabilServer::IntegraContabilidade(const QString& Tipo, TSQLConnection* Conexao, int Usuario,
                                                       int Empresa, int Revenda, int Operacao,
                                                       TDBXCallback* cbPfMensagem, int LctoInicial, double Documento,
                                                       bool VlrLiquido, bool AbaterIss, bool AbaterPCC) {
  Atualiza(Conexao);
  // The posting's rows go in together: on the caller's transaction when it holds one, else in
  // one of their own.
  const bool propria = Conexao && Conexao->Connected() && !Conexao->InTransaction();
  // With a null or closed Conexao propria is false, so no transaction is started and the library
  // call still goes ahead.
  if (propria) Conexao->StartTransaction();
  // Lives on the stack and is therefore valid only during the call. When the caller gave no
  // callback the library gets a null pointer instead of a struct with an empty target.
  ZbCallback cb{cbPfMensagem, &ExecutaCallback};
  bool ok = false;
  try {
    ok = DLL_IntegraContabilidade(U16(Tipo), U16(NomeConexao(Conexao)), Usuario, Empresa, Revenda, Operacao,
                                  cbPfMensagem ? &cb : nullptr, LctoInicial, Documento, VlrLiquido, AbaterIss,
                                  AbaterPCC, ChaveSessao());
  } catch (...) {
    // InTransaction is asked again because the transaction may already have ended by the time the
    // exception arrives. The exception is passed on, so callers must expect throws as well as a
    // false result.
    if (propria && Conexao->InTransaction()) Conexao->Rollback();
    throw;
  }
  // Tests the value taken before the call, not the present state, so a transaction belonging to
  // the caller is never committed or rolled back here.
  if (propria) {
    if (ok)
      Conexao->Commit();
    else
      Conexao->Rollback();
  }
  if (!ok)
    qCWarning(lcIntegracaoContabil) << "accounting" << Tipo << "of operation" << Operacao << "refused:" << UltimoErro();
  return ok;
}

namespace {

// A count of posting rows on Conexao; the values bind the statement's parameters in order.
int ContaLancamentos(TSQLConnection* Conexao, const QString& Filtro, const QVariantList& Valores) {
  // A local dataset keeps the count apart from the module's own datasets and lets the static
  // LancamentosTituloAbertos work without an instance.
  TSQLDataSet ds;
  ds.SetSQLConnection(Conexao);
  ds.SetNoMetadata(true);
  ds.SetCommandText(QStringLiteral("select count(*) from CTB_LANCAMENTO_INTEGRACAO where ") + Filtro);
  // Binding is by position, so Valores must follow the order in which the placeholders appear in
  // Filtro. The double bound avoids running past either list; a surplus on one side is passed over
  // silently.
  for (int i = 0; i < Valores.size() && i < ds.ParamCount(); ++i) ds.Params()[i].SetValue(Valores[i]);
  ds.Open();
  const int n = ds.Eof() ? 0 : ds.Fields()[0]->AsInteger();
  ds.Close();
  return n;
}

}  // namespace

// The condition on the note number and its value are added under the same test, keeping
// placeholders and values in step. With LctoInicial 1500 there are four of each, the last being
// :NOTA = 1500; with 0 or a negative number there are three and all notes of the operation count.
int TdmIntegracaoContabilServer::LancamentosAEstornar(TSQLConnection* Conexao, int Empresa, int Revenda, int Operacao,
                                                      int LctoInicial) {
  QVariantList v{Empresa, Revenda, Operacao};
  if (LctoInicial > 0) v << LctoInicial;
  return ContaLancamentos(Conexao,
                          QStringLiteral("EMPRESA = :EMPRESA and REVENDA = :REVENDA and OPERACAO = :OPERACAO and TIPO = "
                                         "'A' and ESTORNADO = 'N'") +
                              (LctoInicial > 0 ? QStringLiteral(" and NUMERO_NOTA_FISCAL = :NOTA") : QString()),
                          v);
}

// Builds the filter and the value list side by side. The order is company, dealership, title,
// installment, title type, then the operation if above 0, then one value per event; any new
// condition must be added to both in the same place. Installment and type are trimmed before
// comparison.
int TdmIntegracaoContabilServer::LancamentosTituloAbertos(TSQLConnection* Conexao, int Empresa, int Revenda,
                                                          int Operacao, int Titulo, const QString& Duplicata,
                                                          const QString& TipoTitulo, const QString& Eventos) {
  const QString tipo = TipoTitulo.trimmed();
  QString kinds = Eventos.trimmed().toUpper();
  // An empty or blank Eventos means all three kinds. Letters are matched in upper case, so "tp"
  // works like "TP".
  if (kinds.isEmpty()) kinds = QStringLiteral("TPD");
  QString filtro = QStringLiteral(
      "EMPRESA = :EMPRESA and REVENDA = :REVENDA and TIPO = 'T' and ESTORNADO = 'N' and DOCUMENTO = :DOCUMENTO and "
      "DUPLICATA = :DUPLICATA and TIPO_TITULO = :TIPO_TITULO");
  QVariantList v{Empresa, Revenda, Titulo, Duplicata.trimmed(), tipo};
  if (Operacao > 0) {
    filtro += QStringLiteral(" and OPERACAO = :OPERACAO");
    v << Operacao;
  }
  QStringList eventos;
  // Each requested letter adds one placeholder and one value, numbered by the current list size.
  // For Eventos "TD" and type "XX" the filter ends in "and (EVENTO = :EVENTO0 or EVENTO =
  // :EVENTO1)", with the values "TITULO_XX" and "DEVOL_XX". The order is that of this list, not of
  // the letters in Eventos.
  for (const auto& [letra, prefixo] : {std::pair{u'T', "TITULO_"}, std::pair{u'P', "PAGTO_"}, std::pair{u'D', "DEVOL_"}}) {
    if (!kinds.contains(QChar(letra))) continue;
    eventos << QStringLiteral("EVENTO = :EVENTO%1").arg(eventos.size());
    v << QLatin1String(prefixo) + tipo;
  }
  // Reached when Eventos holds text but none of the three letters. Returning here avoids an empty
  // "and ()", which would not be valid SQL.
  if (eventos.isEmpty()) return 0;
  return ContaLancamentos(Conexao, filtro + QStringLiteral(" and (") + eventos.join(QStringLiteral(" or ")) + u')', v);
}

// Goes through the main connection, as do the two iPbLctoOrigem methods below. The value is handed
// to the library together with the session key and is not kept in this module.
void TdmIntegracaoContabilServer::SetbPbContaCliente(bool pContaCliente) {
  Atualiza(ConexaoPrincipal());
  DLL_SetbPbContaCliente(pContaCliente, ChaveSessao());
}

void TdmIntegracaoContabilServer::SetiPbLctoOrigem(int pLctoOrigem) {
  Atualiza(ConexaoPrincipal());
  DLL_SetiPbLctoOrigem(pLctoOrigem, ChaveSessao());
}

int TdmIntegracaoContabilServer::GetiPbLctoOrigem() {
  Atualiza(ConexaoPrincipal());
  return DLL_GetiPbLctoOrigem(ChaveSessao());
}

// Asks the library afresh each time instead of caching, so read it before making another library
// call, which may replace the text.
QString TdmIntegracaoContabilServer::UltimoErro() const { return DeU16(DLL_UltimoErroIntegracaoContabil01()); }

// Opens no transaction here, unlike IntegraContabilidade. A caller that wants the posting undone
// together with its own work must already hold a transaction on Conexao.
bool TdmIntegracaoContabilServer::LancaContabilidade(const QString& Tipo, TSQLConnection* Conexao, int Empresa,
                                                     int Revenda, int Operacao, int OperacaoTitulo, int Usuario,
                                                     TDBXCallback* cbPfMensagem, const QString& Identificador,
                                                     const QString& DataContabil, int LctoInicial,
                                                     const QString& Duplicata, int RefCruzada, const QString& Titulo) {
  Atualiza(Conexao);
  TDateTime data = 0;
  // Text that does not parse is not reported as an error; it ends up as 0, the same as giving no
  // date. The explicit reset discards anything a failed parse may have left in the variable.
  if (!TryStrToDateTime(DataContabil.trimmed(), data)) data = 0;
  ZbCallback cb{cbPfMensagem, &ExecutaCallback};
  const bool ok = DLL_LancaContabilidade(U16(Tipo), U16(NomeConexao(Conexao)), Empresa, Revenda, Operacao,
                                         OperacaoTitulo, Usuario, cbPfMensagem ? &cb : nullptr, U16(Identificador),
                                         data, LctoInicial, U16(Duplicata), RefCruzada, U16(Titulo), ChaveSessao());
  if (!ok)
    qCWarning(lcIntegracaoContabil) << "posting" << Tipo << "of operation" << Operacao << "refused:" << UltimoErro();
  return ok;
}

// The result has three outcomes: negative is a refusal, 0 means nothing was open and a positive
// number counts the reversed rows. Testing it as a boolean would take -1 for success. No
// transaction is opened here.
int TdmIntegracaoContabilServer::EstornaLancamentosTitulo(TSQLConnection* Conexao, int Empresa, int Revenda,
                                                          int Operacao, int Titulo, const QString& Duplicata,
                                                          const QString& TipoTitulo, int Cliente,
                                                          const QString& Eventos, int Usuario,
                                                          const QString& DataEstorno, TDBXCallback* cbPfMensagem) {
  Atualiza(Conexao);
  TDateTime data = 0;
  if (!TryStrToDateTime(DataEstorno.trimmed(), data)) data = 0;
  ZbCallback cb{cbPfMensagem, &ExecutaCallback};
  const int n = DLL_EstornaLancamentosTitulo(U16(NomeConexao(Conexao)), Empresa, Revenda, Operacao, Titulo,
                                             U16(Duplicata), U16(TipoTitulo), Cliente, U16(Eventos), Usuario, data,
                                             cbPfMensagem ? &cb : nullptr, ChaveSessao());
  if (n < 0)
    qCWarning(lcIntegracaoContabil) << "reversal of the postings of title" << Titulo << Duplicata << TipoTitulo
                                    << "refused:" << UltimoErro();
  return n;
}

// Differs from LancaContabilidade in how the refusal text comes back: through an output pointer of
// this very call, copied into vMensagemErro before returning, so later library calls cannot change
// what the caller sees.
bool TdmIntegracaoContabilServer::LancaContabilidadeCGI(const QString& Tipo, TSQLConnection* Conexao, int Empresa,
                                                        int Revenda, int Operacao, int OperacaoTitulo, int Usuario,
                                                        QString& vMensagemErro, TDBXCallback* cbPfMensagem,
                                                        const QString& Identificador, const QString& DataContabil,
                                                        int LctoInicial, const QString& Duplicata, int RefCruzada,
                                                        const QString& Titulo) {
  Atualiza(Conexao);
  TDateTime data = 0;
  if (!TryStrToDateTime(DataContabil.trimmed(), data)) data = 0;
  ZbCallback cb{cbPfMensagem, &ExecutaCallback};
  const char16_t* mensagem = nullptr;
  const bool ok = DLL_LancaContabilidadeCGI(U16(Tipo), U16(NomeConexao(Conexao)), Empresa, Revenda, Operacao,
                                            OperacaoTitulo, Usuario, &mensagem, cbPfMensagem ? &cb : nullptr,
                                            U16(Identificador), data, LctoInicial, U16(Duplicata), RefCruzada,
                                            U16(Titulo), ChaveSessao());
  vMensagemErro = DeU16(mensagem);
  if (!ok)
    qCWarning(lcIntegracaoContabil) << "posting" << Tipo << "of operation" << Operacao << "refused:" << vMensagemErro;
  return ok;
}

// Opens no transaction here. As Valor is added to or taken from a running balance, repeating a
// call that succeeded applies the amount twice.
bool TdmIntegracaoContabilServer::AtualizaSaldoSumarizado(TSQLConnection* Conexao, const QString& Tipo,
                                                          const QString& Operacao, const QString& TipoItem,
                                                          const QString& Modalidade, const QString& Conta,
                                                          const QString& Natureza, int Empresa, int Revenda,
                                                          int AnoMes, int CCusto, int Fonte, int Categoria,
                                                          int SecaoOfi, int RevendaDivisao, double Valor) {
  Atualiza(Conexao);
  const bool ok = DLL_AtualizaSaldoSumarizado(U16(NomeConexao(Conexao)), U16(Tipo), U16(Operacao), U16(TipoItem),
                                              U16(Modalidade), U16(Conta), U16(Natureza), Empresa, Revenda, AnoMes,
                                              CCusto, Fonte, Categoria, SecaoOfi, RevendaDivisao, Valor,
                                              ChaveSessao());
  if (!ok)
    qCWarning(lcIntegracaoContabil) << "summarized balance of account" << Conta << AnoMes << "refused:" << UltimoErro();
  return ok;
}

// The library gets the connection name near the end of its arguments here, unlike most of the
// other calls. There is no callback, so UltimoErro() is the way to learn why a false came back.
bool TdmIntegracaoContabilServer::IntegraPagamentoCompostoContabil(int aRevenda, int aOperacao, int aOrigem,
                                                                   bool aExcluir, const QString& aDataPagamento,
                                                                   bool aEstornar, int aOperacaoEstorno,
                                                                   TSQLConnection* Conexao) {
  Atualiza(Conexao);
  TDateTime data = 0;
  if (!TryStrToDateTime(aDataPagamento.trimmed(), data)) data = 0;
  const bool ok = DLL_IntegraPagamentoCompostoContabil(aRevenda, aOperacao, aOrigem, aExcluir, data, aEstornar,
                                                       aOperacaoEstorno, U16(NomeConexao(Conexao)), ChaveSessao());
  if (!ok)
    qCWarning(lcIntegracaoContabil) << "payment posting of operation" << aOperacao << "refused:" << UltimoErro();
  return ok;
}

namespace {

// Runs a library call that writes on the caller's transaction when Conexao holds one, else in a
// transaction of its own, committed when the call answered true.
template <class F>
bool NaTransacaoDocContabil(TSQLConnection* Conexao, F chamada) {
  const bool propria = Conexao && Conexao->Connected() && !Conexao->InTransaction();
  if (propria) Conexao->StartTransaction();
  bool ok = false;
  try {
    ok = chamada();
  } catch (...) {
    if (propria && Conexao->InTransaction()) Conexao->Rollback();
    throw;
  }
  if (propria) {
    if (ok)
      Conexao->Commit();
    else
      Conexao->Rollback();
  }
  return ok;
}

// Surrounding blanks are ignored, and unreadable text gives 0, which is passed to the library as
// "no date given".
TDateTime DataDocContabil(const QString& texto) {
  TDateTime data = 0;
  if (!TryStrToDateTime(texto.trimmed(), data)) data = 0;
  return data;
}

}  // namespace

// The session refresh, the date and the callback struct are prepared before the transaction opens,
// so only the library call runs inside it. The lambda captures by reference, which works because
// NaTransacaoDocContabil runs it before returning.
bool TdmIntegracaoContabilServer::IntegraOSInterna(TSQLConnection* Conexao, const QString& Tipo, int Empresa,
                                                   int Revenda, int NroOs, int Usuario, const QString& DataLancamento,
                                                   TDBXCallback* cbPfMensagem, int LctoInicial) {
  Atualiza(Conexao);
  const TDateTime data = DataDocContabil(DataLancamento);
  ZbCallback cb{cbPfMensagem, &ExecutaCallback};
  const bool ok = NaTransacaoDocContabil(Conexao, [&] {
    return DLL_IntegraOSInterna(U16(NomeConexao(Conexao)), U16(Tipo), Empresa, Revenda, NroOs, Usuario, data,
                                cbPfMensagem ? &cb : nullptr, LctoInicial, ChaveSessao());
  });
  if (!ok) qCWarning(lcIntegracaoContabil) << "internal work order" << NroOs << Tipo << "refused:" << UltimoErro();
  return ok;
}

bool TdmIntegracaoContabilServer::IntegraRequisicaoConsumo(TSQLConnection* Conexao, const QString& Tipo, int Empresa,
                                                           int Revenda, int Romaneio, int Usuario,
                                                           const QString& DataLancamento, TDBXCallback* cbPfMensagem,
                                                           int LctoInicial) {
  Atualiza(Conexao);
  const TDateTime data = DataDocContabil(DataLancamento);
  ZbCallback cb{cbPfMensagem, &ExecutaCallback};
  const bool ok = NaTransacaoDocContabil(Conexao, [&] {
    return DLL_IntegraRequisicaoConsumo(U16(NomeConexao(Conexao)), U16(Tipo), Empresa, Revenda, Romaneio, Usuario,
                                        data, cbPfMensagem ? &cb : nullptr, LctoInicial, ChaveSessao());
  });
  if (!ok) qCWarning(lcIntegracaoContabil) << "requisition" << Romaneio << Tipo << "refused:" << UltimoErro();
  return ok;
}

// Returns nothing, so a caller that needs the outcome has to read UltimoErro() straight
// afterwards.
void TdmIntegracaoContabilServer::ProcessaProximoLancamentoContabil(int sEmpresa, int sRevenda, int sRevendaTitulo,
                                                                    int sOrigem, const QString& sDataPagamento,
                                                                    const QString& sOperacao,
                                                                    TDBXCallback* cbPfMensagem, int sQuantidade) {
  Atualiza(ConexaoPrincipal());
  const TDateTime data = DataDocContabil(sDataPagamento);
  ZbCallback cb{cbPfMensagem, &ExecutaCallback};
  NaTransacaoDocContabil(ConexaoPrincipal(), [&] {
    DLL_ProcessaProximoLancamentoContabil(sEmpresa, sRevenda, sRevendaTitulo, sOrigem, data, U16(sOperacao),
                                          cbPfMensagem ? &cb : nullptr, sQuantidade, ChaveSessao());
    // The library call gives no result here, so an empty last-error text stands for success. It is
    // read inside the lambda because it decides between commit and rollback when the transaction
    // was opened here.
    return UltimoErro().isEmpty();
  });
}

// Takes no connection or callback: it works on the main connection, joins a transaction already
// open there, and reports a refusal through the false result and UltimoErro().
bool TdmIntegracaoContabilServer::MontaRateioDespesa(int sUsuario, int sContato, int sOrigem, int sEmpresa,
                                                     int sRevenda, int sRateio_Valor, double sValor) {
  Atualiza(ConexaoPrincipal());
  const bool ok = NaTransacaoDocContabil(ConexaoPrincipal(), [&] {
    return DLL_MontaRateioDespesa(sUsuario, sContato, sOrigem, sEmpresa, sRevenda, sRateio_Valor, sValor,
                                  ChaveSessao());
  });
  if (!ok) qCWarning(lcIntegracaoContabil) << "expense split" << sRateio_Valor << "refused:" << UltimoErro();
  return ok;
}

// Answers 0 when there is no Aplicacao to pass the request to.
int TdmIntegracaoContabilServer::ShowModalQuarn() { return Aplicacao ? Aplicacao->SolicitaFormularioWeb(*this) : 0; }

// vRevendaIntegracao is both input and output: its value on entry goes to the library and is
// overwritten with whatever the library leaves there, also when the result is -1. Callers that
// need the original dealership after a failed lookup must keep a copy.
int TdmIntegracaoContabilServer::BuscaRefCruzada(int pEmpresa, int pRevenda, int pCaixa, int pBanco, int pOrigem,
                                                 const QString& pTipo, const QString& pOperacao,
                                                 const QString& pTipoCobranca, int& vRevendaIntegracao,
                                                 QString& vMensagemErro, TDBXCallback* cbPfMensagem, bool vMostraErro,
                                                 const QString& pPagarReceber) {
  Atualiza(ConexaoPrincipal());
  ZbCallback cb{cbPfMensagem, &ExecutaCallback};
  // A separate int32_t gives the library a variable of exactly the width it writes through the
  // pointer; the result is copied back afterwards.
  int32_t revenda = vRevendaIntegracao;
  const char16_t* mensagem = nullptr;
  const int ref = DLL_BuscaRefCruzada(pEmpresa, pRevenda, pCaixa, pBanco, pOrigem, U16(pTipo), U16(pOperacao),
                                      U16(pTipoCobranca), &revenda, &mensagem, cbPfMensagem ? &cb : nullptr,
                                      vMostraErro, U16(pPagarReceber), ChaveSessao());
  vRevendaIntegracao = revenda;
  vMensagemErro = DeU16(mensagem);
  return ref;
}

// Without a shared instance the library is not reached and vRevendaIntegracao keeps its value. The
// -1 is the same as for "no reference found", so only vMensagemErro tells the two cases apart.
int BuscaRefCruzadaContabil(int pEmpresa, int pRevenda, int pCaixa, int pBanco, int pOrigem, const QString& pTipo,
                            const QString& pOperacao, const QString& pTipoCobranca, int& vRevendaIntegracao,
                            QString& vMensagemErro, TDBXCallback* cbPfMensagem, bool vMostraErro,
                            const QString& pPagarReceber) {
  if (!dmIntegracaoContabilServer) {
    vMensagemErro = QStringLiteral("Módulo de integração contábil não criado.");
    return -1;
  }
  return dmIntegracaoContabilServer->BuscaRefCruzada(pEmpresa, pRevenda, pCaixa, pBanco, pOrigem, pTipo, pOperacao,
                                                     pTipoCobranca, vRevendaIntegracao, vMensagemErro, cbPfMensagem,
                                                     vMostraErro, pPagarReceber);
}
