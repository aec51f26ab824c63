/*
 * Builds a data module with its datasets, providers and client datasets, ties them to the
 * session's connection, and wraps calls to the general-functions library. The wrapped operations
 * share one sequence: send the current session values and connection name, make the call, then
 * turn the library's error text into an exception. CriadmServer starts the library session and
 * DSServerModuleDestroy ends it, with FIniciada recording that it was started. The certificate
 * check runs apart on one background thread with its own connection, guarded by a mutex, a flag
 * and a condition variable, and the destructor waits for it before finalizing the library.
 */
#include "general/functions/dmFuncoesGeraisServer.h"

#include <QLoggingCategory>

#include "core/Aplicacao.h"
#include "core/ReconcileError.h"
#include "core/RegraAberturaPadrao.h"
#include "core/VinculaDataSetsModulo.h"
#include "controls/DataSource.h"
#include "core/dmConexao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/libs/ZbFuncoesGerais01/ZbFuncoesGerais01.h"
#include "platform/rtl/DBXCallback.h"
#include "util/AdaptaSQLBanco.h"
#include "util/MessageCallback.h"

Q_LOGGING_CATEGORY(lcFuncoesGeraisServer, "quarn.general.functions.server")

TdmFuncoesGeraisServer* dmFuncoesGeraisServer = nullptr;

namespace {

using BibliotecaC::ChaveSessao;
using BibliotecaC::U16;
using BibliotecaC::DeU16;
using BibliotecaC::ExecutaCallback;

QString BancoDadosSessao() { return Aplicacao ? Aplicacao->BancoDados() : QString(); }

// With no Aplicacao the numeric fields become 0. Callers keep banco alive as long as they use the
// struct: AtualizaFuncoesGerais01 holds it in a member, the certificate thread in a shared
// pointer.
void PreencheAplicacao(ZbAplicacao& a, const QString& banco) {
  a.Empresa = Aplicacao ? Aplicacao->Empresa() : 0;
  a.Revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  a.Usuario = Aplicacao ? Aplicacao->Usuario() : 0;
  a.BancoDados = U16(banco);
  a.QtdHorasDifServidor = Aplicacao ? Aplicacao->QtdHorasDifServidor() : 0;
  a.DataProcessamento = Aplicacao ? Aplicacao->DataProcessamento() : 0;
  a.NfeAmbiente = Aplicacao ? Aplicacao->NfeAmbiente() : 0;
}

// The lead-programme records of a contact's providence (FOR_FORD_FACIL, FOR_FORD_SEIS).
QString TextoFordDataSet(const QString& tabela) {
  // A table name cannot be a bound parameter, so it is put into the text here and must come from
  // the program's own constants. The record's key values stay parameters.
  return QStringLiteral("select * from %1 where EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO and "
                        "PROVIDENCIA = :PROVIDENCIA order by CONTATO, PROVIDENCIA")
      .arg(tabela);
}

// The module's client dataset of a lead programme over its provider: the four input parameters
// and the standard handlers.
TClientDataSet* CriaCdsFord(TComponent* dono, const QString& nome, TDataSetProvider* provedor) {
  auto* cds = new TClientDataSet(dono);
  cds->SetName(nome);
  for (const char* p : {"Empresa", "Revenda", "Contato", "Providencia"})
    cds->Params().CreateParam(ftInteger, QString::fromLatin1(p));
  // The provider's own name is used here, so CriaDsp must have created and named the provider
  // before the client dataset is made.
  cds->SetProviderName(provedor->Name());
  cds->SetProvider(provedor);
  TdmFuncoesGeraisServer::LigaHandlersPadrao(*cds);
  return cds;
}

}  // namespace

// ============================================================================================
// Frame
// ============================================================================================

TdmFuncoesGeraisServer::TdmFuncoesGeraisServer(TComponent* AOwner) : TComponent(AOwner) {
  SetName(QStringLiteral("dmFuncoesGeraisServer"));
  // The global keeps the first instance alive at the time; a later one does not replace it. The
  // destructor clears it only when it points to the object being destroyed.
  if (!dmFuncoesGeraisServer) dmFuncoesGeraisServer = this;
  // One struct is kept for the module's life and refilled by AtualizaFuncoesGerais01 before each
  // wrapped operation.
  FAplicacaoLib = std::make_unique<ZbAplicacao>();

  // In design order. Options: C command text from the client, Q quoted names, K key only.
  sdsAux = CriaSds(QStringLiteral("sdsAux"));
  dspAux = CriaDsp(QStringLiteral("dspAux"), sdsAux, QStringLiteral("CK"));
  // No field keeps this dataset: the module is its owner and it is identified by its component
  // name. The same holds for the other CriaSds calls whose result is dropped.
  CriaSds(QStringLiteral("sdsAuxClassificacao"));
  sdsDisponivel = CriaSds(QStringLiteral("sdsDisponivel"));
  dspDisponivel = CriaDsp(QStringLiteral("dspDisponivel"), sdsDisponivel, QString());
  sdsRateio = CriaSds(QStringLiteral("sdsRateio"));
  dspRateio = CriaDsp(QStringLiteral("dspRateio"), sdsRateio, QStringLiteral("CK"));
  sdsFordAux = CriaSds(QStringLiteral("sdsFordAux"));
  dspFordAux = CriaDsp(QStringLiteral("dspFordAux"), sdsFordAux, QStringLiteral("CQ"));
  sdsFordFacil = CriaSds(QStringLiteral("sdsFordFacil"), TextoFordDataSet(QStringLiteral("FOR_FORD_FACIL")));
  dspFordFacil = CriaDsp(QStringLiteral("dspFordFacil"), sdsFordFacil, QString());
  cdsFordFacil = CriaCdsFord(this, QStringLiteral("cdsFordFacil"), dspFordFacil);
  sdsAuxiliar = CriaSds(QStringLiteral("sdsAuxiliar"));
  sdsAux2 = CriaSds(QStringLiteral("sdsAux2"));
  dspAux2 = CriaDsp(QStringLiteral("dspAux2"), sdsAux2, QStringLiteral("CQ"));
  CriaSds(QStringLiteral("sdsSMSAux"));
  sdsEnviaSMS = CriaSds(QStringLiteral("sdsEnviaSMS"), TextoEnviaSMS(false));
  dspEnviaSMS = CriaDsp(QStringLiteral("dspEnviaSMS"), sdsEnviaSMS, QStringLiteral("CQK"));
  sdsEmailSMS = CriaSds(QStringLiteral("sdsEmailSMS"));
  dspEmailSMS = CriaDsp(QStringLiteral("dspEmailSMS"), sdsEmailSMS, QStringLiteral("CQK"));
  sdsBuscaGrupo = CriaSds(QStringLiteral("sdsBuscaGrupo"));
  CriaSds(QStringLiteral("sdsExecutaDML"));
  CriaSds(QStringLiteral("sdsAuxLoc"));
  sdsAux1 = CriaSds(QStringLiteral("sdsAux1"));
  // The data-lake documents' datasets and the tax averages' (the third is not used).
  sdsRevendaDlk = CriaSds(QStringLiteral("sdsRevendaDlk"));
  sdsSoldItemsDlk = CriaSds(QStringLiteral("sdsSoldItemsDlk"));
  sdsNotaDlk = CriaSds(QStringLiteral("sdsNotaDlk"));
  cdsImpostos = new TClientDataSet(this);
  cdsImpostos->SetName(QStringLiteral("cdsImpostos"));
  dtsImpostos = new TDataSource(this);
  dtsImpostos->SetName(QStringLiteral("dtsImpostos"));
  dtsImpostos->SetDataSet(cdsImpostos);
  SQLDataSet1 = CriaSds(QStringLiteral("SQLDataSet1"));
  SQLDataSet2 = CriaSds(QStringLiteral("SQLDataSet2"));
  SQLDataSet3 = CriaSds(QStringLiteral("SQLDataSet3"));
  sdsFordSEIS = CriaSds(QStringLiteral("sdsFordSEIS"), TextoFordDataSet(QStringLiteral("FOR_FORD_SEIS")));
  dspFordSEIS = CriaDsp(QStringLiteral("dspFordSEIS"), sdsFordSEIS, QString());
  cdsFordSEIS = CriaCdsFord(this, QStringLiteral("cdsFordSEIS"), dspFordSEIS);
  sdsMovtoItemSubstituido = CriaSds(QStringLiteral("sdsMovtoItemSubstituido"));
  dspMovtoItemSubstituido =
      CriaDsp(QStringLiteral("dspMovtoItemSubstituido"), sdsMovtoItemSubstituido, QStringLiteral("CQ"));
  sdsMovtoCapaSubstituido = CriaSds(QStringLiteral("sdsMovtoCapaSubstituido"));
  dspMovtoCapaSubstituido =
      CriaDsp(QStringLiteral("dspMovtoCapaSubstituido"), sdsMovtoCapaSubstituido, QStringLiteral("CQ"));

  // The flags are set after opening because the handlers work on the fields of the opened dataset.
  sdsAux->AfterOpen = [this](TDataSet& d) { sdsAuxAfterOpen(d); };
  sdsRateio->AfterOpen = [this](TDataSet& d) { sdsAuxAfterOpen(d); };
  sdsEnviaSMS->AfterOpen = [this](TDataSet& d) { sdsEnviaSMSAfterOpen(d); };
  sdsFordFacil->AfterOpen = [this](TDataSet& d) { sdsFordFacilAfterOpen(d); };
  sdsFordSEIS->AfterOpen = [this](TDataSet& d) { sdsFordSEISAfterOpen(d); };

  // Runs last, because SetaConexao passes the whole module to VinculaDataSetsModulo and the
  // datasets must exist by then.
  DataModuleCreate(this);
}

TdmFuncoesGeraisServer::~TdmFuncoesGeraisServer() {
  // The order matters: the check's thread uses this object's mutex, flag and condition variable as
  // well as the library, so it must be finished before the library session is ended and the
  // members are destroyed.
  AguardaVerificacaoCertificados();
  // The wait alone is not enough, since the thread clears the flag shortly before it really ends.
  // Destroying a std::thread that is still joinable would terminate the program.
  if (FThreadCertificados.joinable()) FThreadCertificados.join();
  DSServerModuleDestroy(this);
  if (dmFuncoesGeraisServer == this) dmFuncoesGeraisServer = nullptr;
}

TSQLDataSet* TdmFuncoesGeraisServer::CriaSds(const QString& nome, const QString& comando) {
  auto* ds = new TSQLDataSet(this);
  ds->SetName(nome);
  if (!comando.isEmpty()) ds->SetCommandText(comando);
  return ds;
}

// The letters may come in any order. C and Q add bits to the options, while K selects the update
// mode instead: "CQK" gives poAllowCommandText | poUseQuoteChar with upWhereKeyOnly, and an empty
// text gives 0 with upWhereAll.
TDataSetProvider* TdmFuncoesGeraisServer::CriaDsp(const QString& nome, TSQLDataSet* ds, const QString& opcoes) {
  auto* p = new TDataSetProvider(this);
  p->SetName(nome);
  p->SetDataSet(ds);
  unsigned o = 0;
  if (opcoes.contains(QLatin1Char('C'))) o |= poAllowCommandText;
  if (opcoes.contains(QLatin1Char('Q'))) o |= poUseQuoteChar;
  p->SetOptions(o);
  p->SetUpdateMode(opcoes.contains(QLatin1Char('K')) ? upWhereKeyOnly : upWhereAll);
  return p;
}

void TdmFuncoesGeraisServer::DataModuleCreate(TComponent* /*Sender*/) { SetaConexao(Aplicacao); }

// The argument is ignored; the session values come from the global Aplicacao. Each call replaces
// FRegra and binds the module again. Without a session the dealership passed is 1, not the 0 that
// PreencheAplicacao uses, and without dmConexao the connection passed is null.
void TdmFuncoesGeraisServer::SetaConexao(TComponent* /*apl*/) {
  FRegra = std::make_unique<TRegraAberturaPadrao>(ConfiguracaoRegraAbertura(QStringLiteral("TdmFuncoesGeraisServer")));
  TSQLConnection* con = dmConexao ? dmConexao->SQLConnection : nullptr;
  VinculaDataSetsModulo(*this, *FRegra, con, BancoDadosSessao(), Aplicacao ? Aplicacao->Revenda() : 1);
}

void TdmFuncoesGeraisServer::sdsPadraoBeforeOpen(TDataSet& DataSet) {
  if (FRegra) FRegra->sdsPadraoBeforeOpen(DataSet);
}

// Gives every field pfInUpdate alone, wiping any earlier flags. Handlers that mark key fields must
// therefore call this first and add their own flags afterwards.
void TdmFuncoesGeraisServer::sdsPadraoAfterOpen(TDataSet& DataSet) {
  for (TField* f : DataSet.Fields()) f->SetProviderFlags(pfInUpdate);
}

void TdmFuncoesGeraisServer::sdsAuxAfterOpen(TDataSet& DataSet) {
  sdsPadraoAfterOpen(DataSet);
  // Only the names present in the result are marked, so the same handler serves queries that
  // return one, both or neither of these columns.
  for (const char* n : {"MENU", "CONTADOR"})
    if (TField* f = DataSet.FindField(QLatin1String(n))) f->SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
}

void TdmFuncoesGeraisServer::sdsEnviaSMSAfterOpen(TDataSet& DataSet) {
  sdsPadraoAfterOpen(DataSet);
  for (const char* n : {"EMPRESA", "REVENDA", "CONTATO"})
    if (TField* f = DataSet.FindField(QLatin1String(n))) f->SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
  for (const char* n : {"NOME", "GRAVA"})
    if (TField* f = DataSet.FindField(QLatin1String(n))) {
      // These two columns take no part in the update or the key, and dropping the required mark
      // lets a record be posted with them empty.
      f->SetProviderFlags(0);
      f->SetRequired(false);
    }
}

void TdmFuncoesGeraisServer::sdsFordFacilAfterOpen(TDataSet& DataSet) {
  sdsPadraoAfterOpen(DataSet);
  for (const char* n : {"EMPRESA", "REVENDA", "CONTATO", "PROVIDENCIA"})
    if (TField* f = DataSet.FindField(QLatin1String(n))) f->SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
}

void TdmFuncoesGeraisServer::sdsFordSEISAfterOpen(TDataSet& DataSet) { sdsFordFacilAfterOpen(DataSet); }

void TdmFuncoesGeraisServer::cdsPadraoAfterPost(TDataSet& DataSet) { PadraoAfterPost(DataSet); }

void TdmFuncoesGeraisServer::cdsPadraoAfterCancel(TDataSet& DataSet) { PadraoAfterCancel(DataSet); }

void TdmFuncoesGeraisServer::cdsPadraoAfterDelete(TDataSet& DataSet) { PadraoAfterDelete(DataSet); }

void TdmFuncoesGeraisServer::cdsPadraoReconcileError(TClientDataSet& DataSet, EReconcileError& E,
                                                     TUpdateKind UpdateKind, TReconcileAction& Action) {
  Action = TrataErroReconciliacao(DataSet, UpdateKind, E);
}

// The handlers are static functions, so the client dataset holds no pointer to a module through
// them and may belong to any owner.
void TdmFuncoesGeraisServer::LigaHandlersPadrao(TClientDataSet& cds) {
  cds.AfterPost = &TdmFuncoesGeraisServer::cdsPadraoAfterPost;
  cds.AfterCancel = &TdmFuncoesGeraisServer::cdsPadraoAfterCancel;
  cds.AfterDelete = &TdmFuncoesGeraisServer::cdsPadraoAfterDelete;
  cds.OnReconcileError = &TdmFuncoesGeraisServer::cdsPadraoReconcileError;
}

// Does nothing unless CriadmServer has run. The flag is cleared before the call, so a second call
// cannot finalize twice, and exceptions are swallowed because the destructor calls this and one
// escaping there would end the program.
void TdmFuncoesGeraisServer::DSServerModuleDestroy(TComponent* /*Sender*/) {
  if (!FIniciada) return;
  FIniciada = false;
  try {
    // Uses the key stored by CriadmServer, so the session closed is the one opened, whatever
    // ChaveSessao would return now.
    DLL_FinalizaFuncoesGerais01(iPvIDSessao);
  } catch (...) {
  }
}

// ============================================================================================
// The general-functions library
// ============================================================================================

void TdmFuncoesGeraisServer::AtualizaFuncoesGerais01() {
  // The database name is kept in a member because the struct filled from it is also a member and
  // remains in use after this method returns.
  FBancoDadosLib = BancoDadosSessao();
  PreencheAplicacao(*FAplicacaoLib, FBancoDadosLib);
  TSQLConnection* con = dmConexao ? dmConexao->SQLConnection : nullptr;
  const QString nome = con ? con->QtConnectionName() : QString();
  DLL_AtualizaTAplicacaoFuncoesGerais01(FAplicacaoLib.get(), U16(nome), ChaveSessao());
}

// The library reports failure as a text, empty when there is none. It has to be read right after
// the operation concerned, before another call.
void TdmFuncoesGeraisServer::VerificaErro() {
  const QString erro = DeU16(DLL_UltimoErroFuncoesGerais01());
  if (!erro.isEmpty()) throw EFuncoesGerais01(erro);
}

// Unlike the wrapped operations, a refusal is reported by the false result and a log warning, not
// by an exception. pVersaoDll is filled in either case, so the caller can show the library's
// version.
bool TdmFuncoesGeraisServer::CriadmServer(QString& pVersaoDll) {
  iPvIDSessao = ChaveSessao();
  const QString versaoBD = Aplicacao ? Aplicacao->VersaoBD() : QString();
  const bool ok = DLL_InicializaFuncoesGerais01(U16(versaoBD), iPvIDSessao);
  const char16_t* v = nullptr;
  DLL_VersaoFuncoesGerais01(&v);
  pVersaoDll = DeU16(v);
  // Set even when the database version was refused, so the session is finalized on destruction in
  // that case too.
  FIniciada = true;
  if (!ok) qCWarning(lcFuncoesGeraisServer) << "general-functions library refused database version" << versaoBD;
  return ok;
}

// The session values are sent again on every call, so a change of company, user or connection
// since the last one reaches the library.
void TdmFuncoesGeraisServer::VerificaVersao(const QString& pPrograma, const QString& pVersao) {
  AtualizaFuncoesGerais01();
  DLL_VerificaVersao(U16(pPrograma), U16(pVersao), ChaveSessao());
  VerificaErro();
}

void TdmFuncoesGeraisServer::AtualizaVMotors(int pAvaliacao, int pIDVMotors, const QString& pJSon) {
  AtualizaFuncoesGerais01();
  DLL_AtualizaVMotors(pAvaliacao, pIDVMotors, U16(pJSon), ChaveSessao());
  VerificaErro();
}

int TdmFuncoesGeraisServer::BuscaFrequenciaSMS(int iPfEmpresa, int iPfRevenda) {
  AtualizaFuncoesGerais01();
  const int r = DLL_BuscaFrequenciaSMS(iPfEmpresa, iPfRevenda, ChaveSessao());
  // On an error text this throws, so the number already obtained is never returned to the caller.
  VerificaErro();
  return r;
}

QString TdmFuncoesGeraisServer::EnviaSMS(int iPfEmpresa, int iPfRevenda, int iPfContato, const QString& sPfProvedor,
                                         TDBXCallback* cbPfMensagem) {
  AtualizaFuncoesGerais01();
  // The callback record lives on the stack and is valid only during the call. Without a callback
  // the library receives null instead of a record with an empty target.
  ZbCallback cb{cbPfMensagem, &ExecutaCallback};
  // The answer is turned into a QString before VerificaErro calls the library again.
  const QString r = DeU16(
      DLL_EnviaSMS(iPfEmpresa, iPfRevenda, iPfContato, U16(sPfProvedor), cbPfMensagem ? &cb : nullptr, ChaveSessao()));
  VerificaErro();
  return r;
}

QString TdmFuncoesGeraisServer::EnviaSMSProvidencia(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfProvidencia,
                                                    const QString& sPfProvedor, TDBXCallback* cbPfMensagem) {
  AtualizaFuncoesGerais01();
  ZbCallback cb{cbPfMensagem, &ExecutaCallback};
  const QString r = DeU16(DLL_EnviaSMSProvidencia(iPfEmpresa, iPfRevenda, iPfContato, iPfProvidencia, U16(sPfProvedor),
                                                  cbPfMensagem ? &cb : nullptr, ChaveSessao()));
  VerificaErro();
  return r;
}

void TdmFuncoesGeraisServer::VerificaCertificados() {
  std::lock_guard<std::mutex> trava(FMutexCertificados);
  // The lock is held from this test until the thread is started, so two callers cannot both start
  // a check. A request made during a running check is dropped, not queued.
  if (FVerificandoCertificados) return;  // one check at a time
  // The former check has ended; its thread only waits to be joined.
  if (FThreadCertificados.joinable()) FThreadCertificados.join();
  TSQLConnection* principal = dmConexao ? dmConexao->SQLConnection : nullptr;
  if (!principal) return;
  // The values the thread needs are copied here, on the caller's thread; the thread makes,
  // opens and removes its own connection (a Qt connection belongs to the thread that made it).
  auto aplicacao = std::make_shared<ZbAplicacao>();
  auto banco = std::make_shared<QString>(BancoDadosSessao());
  PreencheAplicacao(*aplicacao, *banco);
  // The hook is copied so that a later change of the member does not touch the running thread.
  const std::function<void()> antes = AntesVerificacaoCertificados;
  // Set before the thread exists, otherwise a very quick check could clear the flag first and
  // leave it true for good.
  FVerificandoCertificados = true;
  try {
    FThreadCertificados = std::thread([this, principal, aplicacao, banco, antes] {
      try {
        std::unique_ptr<TSQLConnection> clone(principal->CloneConnection());
        // Keeps a trace handler from being run on this thread by the clone.
        clone->OnTrace = nullptr;
        clone->Open();
        const QString nome = clone->QtConnectionName();
        if (antes) antes();
        aplicacao->BancoDados = U16(*banco);
        DLL_AtualizaTAplicacaoFuncoesGerais01(aplicacao.get(), U16(nome), ChaveSessao());
        DLL_VerificaCertificados(ChaveSessao());
        DLL_AtualizaTAplicacaoFuncoesGerais01(aplicacao.get(), u"", ChaveSessao());
        clone->Close();
      } catch (const std::exception& e) {
        // A failure is only logged: the caller has long returned, and an exception leaving a
        // thread's function would terminate the program.
        qCInfo(lcFuncoesGeraisServer) << "certificate check failed:" << e.what();
      } catch (...) {
      }
      {
        // Reached after success and after either catch, so the flag is cleared however the check
        // ended. The inner block releases the mutex before the waiters are woken.
        std::lock_guard<std::mutex> fim(FMutexCertificados);
        FVerificandoCertificados = false;
      }
      FFimCertificados.notify_all();
    });
  } catch (...) {
    // If the thread could not be started nobody else would clear the flag, and
    // AguardaVerificacaoCertificados, and with it the destructor, would wait forever.
    FVerificandoCertificados = false;
    throw;
  }
}

void TdmFuncoesGeraisServer::AguardaVerificacaoCertificados() {
  std::unique_lock<std::mutex> trava(FMutexCertificados);
  // Returns at once when no check is running. The condition is tested again at each wake-up, so a
  // spurious one does not end the wait. The thread itself still has to be joined afterwards.
  FFimCertificados.wait(trava, [this] { return !FVerificandoCertificados; });
}
