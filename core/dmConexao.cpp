/*
 * Owns the program's database connection with its monitor, client datasets and timers, and routes
 * database work to a server module in the same process. AtribuiConexao sets the connection up for
 * the configured database kind and then creates that module; until then the forwarders fail and
 * keep a message for GetMensagemErro. RetornaDataset reads through the shared cdsConsulta into the
 * caller's dataset, and the handlers it attaches send later posts and deletes back through
 * ApplyUpdatesMem. The dmConexao global names the first instance and serves the free query
 * functions at the end.
 */
#include "core/dmConexao.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <memory>

#include "core/Aplicacao.h"
#include "core/ClientBinding.h"
#include "core/ReconcileError.h"
#include "core/SQLDataSetQuarn.h"
#include "core/SQLMonitor.h"
#include "core/dmConexaoServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "util/JSONGravacao.h"
#include "util/QelUtils.h"

Q_LOGGING_CATEGORY(lcConexao, "quarn.core.conexao")

TdmConexao* dmConexao = nullptr;

namespace {

const QString kSemServidor = QStringLiteral("A conexão com o banco de dados não foi configurada.");

// The platform's Exception carries its text as a QString; for other exceptions what() is read as
// UTF-8.
QString TextoErro(const std::exception& e) {
  if (auto* ex = dynamic_cast<const Exception*>(&e)) return ex->Message();
  return QString::fromUtf8(e.what());
}

// Clears the parameters as its last step, so it has to run before the first Add of a database
// kind; called later, it would wipe what was added.
void DefineDriver(TSQLConnection& c, const QString& driver, const QString& conexao, const QString& funcao,
                  const QString& biblioteca, const QString& cliente) {
  c.SetDriverName(driver);
  c.SetConnectionName(conexao);
  c.SetGetDriverFunc(funcao);
  c.SetLibraryName(biblioteca);
  c.SetVendorLib(cliente);
  c.Params().Clear();
}

}  // namespace

TdmConexao::TdmConexao(TComponent* AOwner) : TComponent(AOwner) {
  SetName(QStringLiteral("dmConexao"));
  SQLConnection = new TSQLConnection(this);
  SQLConnection->SetName("SQLConnection");
  SQLConnection->SetLoginPrompt(false);
  SQLConnection->AfterConnect = [this](TSQLConnection&) { SQLConnectionAfterConnect(); };

  SQLMonitor1 = new TSQLMonitor(this);
  SQLMonitor1->SetName("SQLMonitor1");
  SQLMonitor1->OnLogTrace = [this](TSQLMonitor& m) { SQLMonitor1LogTrace(m); };

  // Sets only the provider's name. The datasets get their server module in CriaServidor, which
  // finds them by walking the components this module owns.
  auto cria = [this](const QString& nome, const QString& provedor) {
    auto* cds = new TClientDataSet(this);
    cds->SetName(nome);
    cds->SetProviderName(provedor);
    return cds;
  };
  cdsAux = cria("cdsAux", "dspAux");
  cdsConsulta = cria("cdsConsulta", "dspConsulta");
  cdsServidores = cria("cdsServidores", QString());
  cdsTransacao = cria("cdsTransacao", "dspTransacao");
  sdsTransacao = new TSQLDataSetQuarn(this);
  sdsTransacao->SetName("sdsTransacao");
  sdsTransacao->SetProviderName("dspTransacao");

  // The timers are created without a parent, so the destructor has to delete them itself.
  tmrMemoria = new QTimer();
  tmrMemoria->setInterval(150000);
  QObject::connect(tmrMemoria, &QTimer::timeout, tmrMemoria, [this] { tmrMemoriaTimer(); });
  // Qt timers need a running application's event loop, so without an application object the timer
  // stays stopped.
  if (QCoreApplication::instance()) tmrMemoria->start();
  tmrDatasnap = new QTimer();
  tmrDatasnap->setInterval(60000);
  QObject::connect(tmrDatasnap, &QTimer::timeout, tmrDatasnap, [this] { tmrDatasnapTimer(); });

  // The first instance takes the global; a later one leaves it alone, and the destructor clears it
  // only if it names the object being destroyed.
  if (!dmConexao) dmConexao = this;
}

TdmConexao::~TdmConexao() {
  delete tmrMemoria;
  delete tmrDatasnap;
  // The server modules go first: their destruction removes the session row on the connection.
  for (int i = ComponentCount() - 1; i >= 0; --i)
    if (auto* s = dynamic_cast<TdmConexaoServer*>(Components(i))) delete s;
  FServidor = nullptr;
  // The monitor lets go of the connection while both still exist. Its own destructor, which runs
  // later with the other owned components, then finds nothing hooked and does not touch the
  // connection.
  SQLMonitor1->SetActive(false);
  if (dmConexao == this) dmConexao = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Connection

void TdmConexao::AtribuiConexao() {
  // While the connection is open a further call changes nothing, so neither its parameters nor the
  // server module are replaced under running work.
  if (SQLConnection->Connected()) return;
  SQLConnection->SetLoadParamsOnConnect(false);
  SQLConnection->SetLoginPrompt(false);
  if (!Aplicacao) throw EDatabaseError(QStringLiteral("O objeto da aplicação não foi criado."));
  TAplicacao& apl = *Aplicacao;
  // The trimmed name is stored back because it is compared exactly, here and again in
  // SQLConnectionAfterConnect; a trailing blank would make every comparison fail.
  apl.SetBancoDados(apl.BancoDados().trimmed());
  const QString banco = apl.BancoDados();
  const TSegredosConexao& seg = apl.Segredos();
  TSQLConnectionParams& p = SQLConnection->Params();

  if (banco == QLatin1String("ORACLE")) {
    // The configured library name picks the driver, and the parameters that follow are the same
    // for both choices.
    if (apl.DriverBanco() == QLatin1String("dbexpoda40.dll"))
      DefineDriver(*SQLConnection, "DevartOracle", "Devart Oracle", "getSQLDriverORA", "dbexpoda40.dll", "oci.dll");
    else
      DefineDriver(*SQLConnection, "ORACLE", "ORACLE", "getSQLDriverORACLE", "dbxora.dll", "OCI.DLL");
    p.Add("EnableBCD=False");
    p.Add("BlobSize=-1");
    p.Add("Oracle TransIsolation=ReadCommited");
    p.Add("DataBase=" + apl.DataBase());
    p.Add("User_Name=" + apl.UsuarioOracle());
    p.Add("Password=" + apl.SenhadoBanco());
    p.Add("UseUnicode=True");
    p.Add("CharLength=1");
    p.Add("TrimFixedChar=True");
  }
  if (banco == QLatin1String("INTERBASE")) {
    DefineDriver(*SQLConnection, "Firebird", "FBConnection", "getSQLDriverINTERBASE", "dbxfb.dll", "fbclient.dll");
    p.Add("EnableBCD=False");
    p.Add("BlobSize=-1");
    p.Add("CommitRetain=False");
    p.Add("LocaleCode=0000");
    p.Add("RoleName=RoleName");
    p.Add("IsolationLevel=ReadCommited");
    p.Add("WaitOnLocks=True");
    // How long a statement waits for a row another transaction holds: "[TEMPO_LOCK]" of
    // conexao.dat in seconds (0: no wait), the connection's default when absent or invalid.
    p.Add("LockTimeout=" +
          QString::number(apl.TempoLock() >= 0 ? apl.TempoLock() : TSQLConnection::kDefaultLockTimeout));
    p.Add("SQLDialect=3");
    p.Add("VendorLib=fbclient.dll");
    p.Add("DataBase=" + apl.DataBase());
    p.Add("User_Name=" + seg.UsuarioFirebird);
    // Firebird takes its user and password from the settings object, with a flag of the
    // application choosing between two passwords; the other kinds use the application's
    // SenhadoBanco.
    p.Add("Password=" + (apl.UsuarioPadraoFirebird() ? seg.SenhaFirebirdPadrao : seg.SenhaFirebird));
  }
  if (banco == QLatin1String("DB2")) {
    DefineDriver(*SQLConnection, "DB2", "DB2", "getSQLDriverDB2", "dbexpdb2.dll", "db2cli.DLL");
    p.Add("EnableBCD=False");
    p.Add("BlobSize=-1");
    p.Add("LocaleCode=0000");
    p.Add("DB2 TransIsolation=ReadCommited");
    p.Add("DataBase=" + apl.DataBase());
    p.Add("User_Name=" + seg.UsuarioBanco);
    p.Add("Password=" + apl.SenhadoBanco());
  }
  if (banco == QLatin1String("SQLSERVER")) {
    if (apl.DriverBanco() == QLatin1String("dbexpsda40.dll"))
      DefineDriver(*SQLConnection, "DevartSQLServer", "Devart SQL Server", "getSQLDriverSQLServer", "dbexpsda40.dll",
                   "sqloledb.dll");
    else
      DefineDriver(*SQLConnection, "MSSQL", "MSSQLConnection", "getSQLDriverMSSQL", "dbxmss.dll", "sqlncli10.dll");
    // The target is "host:database", split at the first colon. For "srv01:vendas" dois is 5, so
    // HostName becomes "srv01" and DataBase "vendas"; without a colon HostName stays empty and the
    // whole text is the database.
    const QString alvo = apl.DataBase();
    const int dois = alvo.indexOf(':');
    p.Add("EnableBCD=False");
    p.Add("BlobSize=-1");
    p.Add("HostName=" + (dois < 0 ? QString() : alvo.left(dois)));
    p.Add("DataBase=" + (dois < 0 ? alvo : alvo.mid(dois + 1)));
    if (!apl.Espelhado().isEmpty()) p.Add("Custom String=FailoverPartner=" + apl.Espelhado());
    p.Add("User_Name=" + seg.UsuarioBanco);
    p.Add("Password=" + apl.SenhadoBanco());
    p.Add("ErrorResourceFile=");
    p.Add("LocaleCode=0000");
    p.Add("MSSQL TransIsolation=ReadCommited");
    p.Add("OS Authentication=False");
  }
  // Comes last, once the driver and the parameters are set, because the server module and the
  // datasets bound to it work on this connection.
  CriaServidor();
}

// Creates the server module and binds the client datasets this module owns at that moment. A
// dataset created later is not reached by this loop and has to get its data or its provider from
// the code that creates it, as RetornaDatasetUmaVez and PovoaColunaDataset do.
void TdmConexao::CriaServidor() {
  FServidor = new TdmConexaoServer(this);
  dmConexaoServer = FServidor;
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* cds = dynamic_cast<TClientDataSet*>(Components(i));
    if (!cds) continue;
    cds->SetRemoteServer(nullptr);
    // A TSQLDataSetQuarn is a client dataset too, so it passes the first cast, but its ExecSQL
    // also needs a connection and the direct road.
    if (auto* quarn = dynamic_cast<TSQLDataSetQuarn*>(cds)) {
      quarn->SetSQLConnection(SQLConnection);
      BindClientDataSet(*quarn, *FServidor, false);
      quarn->SetTecnologia(tClientServer);
    } else {
      BindClientDataSet(*cds, *FServidor, false);
    }
    // A handler that is already assigned is kept; such a dataset then does without the renewed
    // binding at each opening.
    if (!cds->BeforeOpen) cds->BeforeOpen = [this](TDataSet& ds) { cdsPadraoBeforeOpen(ds); };
  }
}

bool TdmConexao::ServidorPronto() const { return FServidor != nullptr; }

// ---------------------------------------------------------------------------------------------
// Forwarders

QString TdmConexao::ExecutaSQLString(const QString& sPfComando) {
  // The comma expression stores the message first and then yields the failure value. The
  // forwarders below follow the same pattern, with -1 for numbers and false for commands, so the
  // caller can ask GetMensagemErro for the reason.
  if (!ServidorPronto()) return (FMensagemSemServidor = kSemServidor), QString();
  return FServidor->ExecutaSQLString(sPfComando);
}

int TdmConexao::ExecutaSQLInteger(const QString& sPfComando) {
  if (!ServidorPronto()) return (FMensagemSemServidor = kSemServidor), -1;
  return FServidor->ExecutaSQLInteger(sPfComando);
}

double TdmConexao::ExecutaSQLFloat(const QString& sPfComando) {
  if (!ServidorPronto()) return (FMensagemSemServidor = kSemServidor), -1.0;
  return FServidor->ExecutaSQLFloat(sPfComando);
}

bool TdmConexao::ExecutaDML(const QString& sPfComando, bool pClonaConexao) {
  if (!ServidorPronto()) return (FMensagemSemServidor = kSemServidor), false;
  return FServidor->ExecutaDML(sPfComando, pClonaConexao);
}

bool TdmConexao::ExecutaDMLParam(TSQLDataSet& sdsPfDataset) {
  if (!ServidorPronto()) return (FMensagemSemServidor = kSemServidor), false;
  return FServidor->ExecutaDMLParam(sdsPfDataset);
}

bool TdmConexao::ExecutaDireto(const QString& sPfComando) {
  if (!ServidorPronto()) return (FMensagemSemServidor = kSemServidor), false;
  return FServidor->ExecutaDireto(sPfComando);
}

bool TdmConexao::IniciaTransacao(bool SoLeitura) {
  if (!ServidorPronto()) return (FMensagemSemServidor = kSemServidor), false;
  return FServidor->IniciaTransacao(SoLeitura);
}

bool TdmConexao::ComitaTransacao() {
  if (!ServidorPronto()) return (FMensagemSemServidor = kSemServidor), false;
  return FServidor->ComitaTransacao();
}

bool TdmConexao::RollbackTransacao() {
  if (!ServidorPronto()) return (FMensagemSemServidor = kSemServidor), false;
  return FServidor->RollbackTransacao();
}

bool TdmConexao::EmTransacao() const { return SQLConnection->InTransaction(); }

// PEmTransacao true means that the caller already works inside a transaction, so nothing is begun
// or ended here and the outer code keeps control. Otherwise "I" begins, "C" commits and "R" rolls
// back; another text does nothing.
void TdmConexao::TratarTransacao(const QString& PTipo, bool PEmTransacao) {
  if (PEmTransacao) return;
  if (PTipo == QLatin1String("I"))
    IniciaTransacao();
  else if (PTipo == QLatin1String("C"))
    ComitaTransacao();
  else if (PTipo == QLatin1String("R"))
    RollbackTransacao();
}

// The message has two homes: the server module's once it exists, this object's before that.
// SetMensagemErro chooses in the same way, so a text set is read back from the same place.
QString TdmConexao::GetMensagemErro() const {
  return ServidorPronto() ? FServidor->GetMensagemErro() : FMensagemSemServidor;
}

void TdmConexao::SetMensagemErro(const QString& sPfMensagemErro) {
  if (ServidorPronto())
    FServidor->SetMensagemErro(sPfMensagemErro);
  else
    FMensagemSemServidor = sPfMensagemErro;
}

void TdmConexao::FechaSds(const QString& pNomeSds) {
  if (ServidorPronto()) FServidor->FechaSds(pNomeSds);
}

void TdmConexao::GravaBanco(const QString& pJson) {
  // There is no result to carry a failure, so this one raises where the other forwarders return a
  // value.
  if (!ServidorPronto()) throw EDatabaseError(kSemServidor);
  FServidor->GravaBanco(pJson);
}

void TdmConexao::IncluiSessaoUsuario(int Usuario) {
  if (!ServidorPronto()) return;
  const QString exe =
      QCoreApplication::instance() ? QFileInfo(QCoreApplication::applicationFilePath()).fileName() : QString();
  FServidor->IncluiSessaoUsuario(Usuario, exe);
}

void TdmConexao::RemoveSessaoAtiva() {
  if (ServidorPronto()) FServidor->RemoveSessaoAtiva();
}

double TdmConexao::RetornaIDSessaoUsuario() const {
  return ServidorPronto() ? FServidor->RetornaIDSessaoUsuario() : -1;
}

// ---------------------------------------------------------------------------------------------
// Datasets

void TdmConexao::RetornaDatasetUmaVez(TClientDataSet*& PfcdsTemp, bool& criado, const QString& sPfComando,
                                      const QString& pTabela, const QString& pChave) {
  // The key has to reach the server module before the opening below, which is what consumes it.
  if (!pChave.isEmpty()) FServidor->SetChaveSdsConsulta(pChave);
  cdsConsulta->Close();
  cdsConsulta->SetCommandText(sPfComando);
  cdsConsulta->Open();
  if (!PfcdsTemp) {
    // The new dataset belongs to this module; criado tells RetornaDataset that it may delete it if
    // a later step fails.
    PfcdsTemp = new TClientDataSet(this);
    criado = true;
  } else {
    PfcdsTemp->Close();
    // Names left from an earlier use must go, or the new table would land behind them and the
    // handlers would write to the old one.
    PfcdsTemp->Aggregates().Clear();
  }
  PfcdsTemp->OnReconcileError = [this](TClientDataSet& ds, EReconcileError& e, TUpdateKind k, TReconcileAction& a) {
    cdsPadraoReconcileError(ds, e, k, a);
  };
  PfcdsTemp->AfterCancel = [this](TDataSet& ds) { cdsPadraoAfterCancel(ds); };
  if (!pTabela.isEmpty()) {
    PfcdsTemp->AfterPost = [this](TDataSet& ds) { cdsTabelaAfterPost(ds); };
    PfcdsTemp->AfterDelete = [this](TDataSet& ds) { cdsTabelaAfterDelete(ds); };
    // The aggregates serve as storage for names: slot 0 holds the table and slot 1 the key. With
    // pTabela "CLIENTE" and pChave "CODIGO", cdsTabelaAfterPost later reads "CLIENTE" from slot 0
    // and "CODIGO" from slot 1, so the order of the two Add calls matters.
    PfcdsTemp->Aggregates().Add(pTabela);
  }
  if (!pChave.isEmpty()) PfcdsTemp->Aggregates().Add(pChave);
  // The rows are handed over before the shared query dataset is closed and becomes free for the
  // next call.
  PfcdsTemp->SetData(cdsConsulta->Data());
  cdsConsulta->Close();
}

bool TdmConexao::RetornaDataset(TClientDataSet*& PfcdsTemp, const QString& sPfComando, const QString& pTabela,
                                const QString& pChave) {
  if (!ServidorPronto()) return (FMensagemSemServidor = kSemServidor), false;
  bool criado = false;
  // Undoes a failed attempt. Only a dataset created by this call is deleted, with the caller's
  // pointer set back to null so that a retry creates a new one; a dataset the caller brought stays
  // alive.
  auto descarta = [&]() {
    if (criado) {
      delete PfcdsTemp;
      PfcdsTemp = nullptr;
      criado = false;
    }
    FServidor->SetChaveSdsConsulta(QString());  // a key not consumed by an opening must not reach the next one
    try {
      cdsConsulta->Close();
    } catch (const std::exception&) {
    }
  };
  try {
    RetornaDatasetUmaVez(PfcdsTemp, criado, sPfComando, pTabela, pChave);
    return true;
  } catch (const std::exception& e) {
    QString erro = TextoErro(e);
    descarta();
    // An error text that mentions an open dataset, in upper or lower case, gets one retry after
    // the server's query dataset is closed. If that fails as well, the second error is the one
    // reported.
    if (erro.toUpper().contains(QLatin1String("OPEN DATASET"))) {
      try {
        FServidor->FechaSds("sdsConsulta");
        cdsConsulta->Close();
        RetornaDatasetUmaVez(PfcdsTemp, criado, sPfComando, pTabela, pChave);
        return true;
      } catch (const std::exception& e2) {
        erro = TextoErro(e2);
        descarta();
      }
    }
    SetMensagemErro(erro);
    return false;
  }
}

// Sends each posted row to the database at once. If the server refuses it, the row goes back into
// edit mode, so the values typed are kept and can be corrected.
void TdmConexao::cdsTabelaAfterPost(TDataSet& DataSet) {
  auto& cds = static_cast<TClientDataSet&>(DataSet);
  if (cds.Aggregates().Count() == 0) return;
  const QString chave = cds.Aggregates().Count() >= 2 ? cds.Aggregates()[1].AggregateName : QString();
  if (!ApplyUpdatesMem(cds, cds.Aggregates()[0].AggregateName, 0, chave)) cds.Edit();
}

void TdmConexao::cdsTabelaAfterDelete(TDataSet& DataSet) {
  auto& cds = static_cast<TClientDataSet&>(DataSet);
  if (cds.Aggregates().Count() == 0) return;
  const QString chave = cds.Aggregates().Count() >= 2 ? cds.Aggregates()[1].AggregateName : QString();
  // A refused delete has no row left to edit, so the pending changes are dropped, which brings the
  // row back.
  if (!ApplyUpdatesMem(cds, cds.Aggregates()[0].AggregateName, 0, chave)) cds.CancelUpdates();
}

// Sends the pending changes to the server module; having none counts as success. The change log is
// merged only after the server accepted it: merging earlier would lose the changes on a failure,
// and not merging would send them again with the next call.
bool TdmConexao::ApplyUpdatesMem(TClientDataSet& pCds, const QString& pTabela, int pMaxErro, const QString& pChave) {
  if (pCds.ChangeCount() == 0) return true;
  if (!ServidorPronto()) return (FMensagemSemServidor = kSemServidor), false;
  const bool ok = FServidor->ApplyUpdatesMem(pCds.Delta(), pTabela, pMaxErro, pChave);
  if (ok) pCds.MergeChangeLog();
  return ok;
}

QString TdmConexao::RetornaChavePrimaria(const QString& Tabela) {
  if (!ServidorPronto()) throw EDatabaseError(kSemServidor);
  // The server's catalogue query, with the table name bound.
  return FServidor->RetornaChavePrimaria(Tabela);
}

void TdmConexao::GravaBanco(const QString& pJson, TClientDataSet& pDataset) {
  // The JSON is prepared and the keys are looked up before a transaction begins, so an error here
  // leaves nothing to roll back.
  const TGravacaoJSON gravacao =
      PreparaGravacaoJSON(pJson, [this](const QString& tabela) { return RetornaChavePrimaria(tabela); });

  // Only a transaction begun here is committed or rolled back here; inside the caller's own, the
  // exception passes on and the caller decides.
  const bool transacaoPropria = !EmTransacao();
  if (transacaoPropria && !IniciaTransacao()) throw EDatabaseError(GetMensagemErro());
  try {
    pDataset.Close();
    pDataset.Params().Clear();
    // The parameters are declared from the key fields, so each has the type of its column before
    // the selection command is used.
    for (const TField* f : gravacao.CamposChave())
      pDataset.Params().CreateParam(f->DataType(), f->FieldName().trimmed(), ptInput);
    pDataset.SetCommandText(gravacao.ComandoSelecao());
    GravaLinhasJSON(gravacao, pDataset);
    if (transacaoPropria && !ComitaTransacao()) throw EDatabaseError(GetMensagemErro());
  } catch (...) {
    // An error while cancelling is swallowed so that the original exception is the one raised
    // again below.
    try {
      if (pDataset.State() == dsEdit || pDataset.State() == dsInsert) pDataset.Cancel();
    } catch (const std::exception&) {
    }
    // The second test covers a transaction that has already ended by the time the error arrives
    // here.
    if (transacaoPropria && EmTransacao()) RollbackTransacao();
    throw;
  }
}

// For each row of pCds, runs pSQL with parameters filled from the fields of the same name, joins
// the first column of the result with pSeparador and stores the text in pColuna. A parameter name
// therefore has to exist as a field of pCds. The caller's dataset is left at its end, and an error
// midway leaves the rows already posted filled.
bool TdmConexao::PovoaColunaDataset(TClientDataSet& pCds, const QString& pColuna, const QString& pSQL,
                                    const QString& pSeparador) {
  if (!ServidorPronto()) return (FMensagemSemServidor = kSemServidor), false;
  try {
    auto consulta = std::make_unique<TClientDataSet>(this);
    consulta->SetProviderName("dspExecutaDMLParamDS");
    consulta->SetProvider(FServidor->dspExecutaDMLParamDS);
    consulta->SetCommandText(pSQL);
    consulta->Params().ParseSQL(pSQL, true);
    pCds.First();
    while (!pCds.Eof()) {
      consulta->SetProvider(FServidor->dspExecutaDMLParamDS);
      for (TParam& p : consulta->Params()) p.SetValue(pCds.FieldByName(p.Name())->Value());
      consulta->Open();
      QString texto;
      for (consulta->First(); !consulta->Eof(); consulta->Next()) {
        const QString valor = consulta->Fields()[0]->AsString();
        // The test looks at the text, not at the row number: with "," the values "", "A", "", "B"
        // give "A,,B", so leading empty values leave no separator while later ones do.
        if (texto.isEmpty())
          texto = valor;
        else
          texto += pSeparador + valor;
      }
      pCds.Edit();
      pCds.FieldByName(pColuna)->SetAsString(texto);
      // Posting runs the dataset's AfterPost; on one filled by RetornaDataset with a table name,
      // that sends the row to the database.
      pCds.Post();
      // Closed for each row, so that the next Open runs the query with the new parameter values.
      consulta->Close();
      pCds.Next();
    }
    return true;
  } catch (const std::exception& e) {
    SetMensagemErro(TextoErro(e));
    return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Handlers

void TdmConexao::SQLConnectionAfterConnect() {
  LiberaMemoria();
  // The language belongs to the SQL Server session and also sets its date order, so it has to be
  // set again after each connect.
  if (Aplicacao && Aplicacao->BancoDados() == QLatin1String("SQLSERVER")) ExecutaDML("SET LANGUAGE 'Brazilian'", false);
}

// Renews the binding right before a dataset opens; without a server module the dataset is left as
// it is.
void TdmConexao::cdsPadraoBeforeOpen(TDataSet& DataSet) {
  if (auto* cds = dynamic_cast<TClientDataSet*>(&DataSet))
    if (FServidor) BindClientDataSet(*cds, *FServidor, false);
}

void TdmConexao::cdsPadraoAfterPost(TDataSet& DataSet) { PadraoAfterPost(DataSet); }

void TdmConexao::cdsPadraoAfterCancel(TDataSet& DataSet) { PadraoAfterCancel(DataSet); }

void TdmConexao::cdsPadraoReconcileError(TClientDataSet& DataSet, EReconcileError& E, TUpdateKind UpdateKind,
                                         TReconcileAction& Action) {
  Action = TrataErroReconciliacao(DataSet, UpdateKind, E);
}

// On activation the connection is assigned before the monitor becomes active, and on the way out
// the order is reversed. Either way the list is emptied, so the file written next holds only lines
// traced since then.
void TdmConexao::HabilitaMonitor(bool pAtivar) {
  if (pAtivar) {
    SQLMonitor1->SetSQLConnection(SQLConnection);
    SQLMonitor1->SetActive(true);
  } else {
    SQLMonitor1->SetActive(false);
    SQLMonitor1->SetSQLConnection(nullptr);
  }
  SQLMonitor1->TraceList().clear();
}

void TdmConexao::SQLMonitor1LogTrace(TSQLMonitor& Sender) {
  // A line of driver chatter has been removed again, so there is nothing new to save. Otherwise
  // the file is rewritten whole from the list, and a failure to write is only logged, so the
  // traced statement goes on.
  if (!FormataUltimaLinhaMonitor(Sender.TraceList(), Now())) return;
  const QString pasta = Aplicacao ? Aplicacao->PastaTrabalho() : QDir::currentPath();
  if (!SalvaListaMonitor(Sender.TraceList(), QDir(pasta).filePath(QStringLiteral("monitor.txt"))))
    qCWarning(lcConexao) << "monitor file not written in" << pasta;
}

void TdmConexao::tmrMemoriaTimer() {
  // Stopped during the work and started again after it, so the next 150 seconds count from the
  // end. Memory is released only above the limit: 120000 KB does nothing, 120001 KB does.
  tmrMemoria->stop();
  if (RetornaMemoriaUsadaKB() > 120000) LiberaMemoria();
  if (QCoreApplication::instance()) tmrMemoria->start();
}

// Opens a query on the shared connection and hands the open dataset to the caller, who owns it.
// Values are matched to parameters by position; surplus values are ignored and parameters without
// a value are left unset.
std::unique_ptr<TSQLDataSet> AbreConsultaConexao(const QString& sql, const QVariantList& valores) {
  if (!dmConexao) throw EDatabaseError(QStringLiteral("O módulo de conexão não foi criado."));
  auto ds = std::make_unique<TSQLDataSet>();
  ds->SetSQLConnection(dmConexao->SQLConnection);
  ds->SetNoMetadata(true);
  ds->SetCommandText(sql);
  for (int i = 0; i < valores.size() && i < ds->ParamCount(); ++i) ds->Params().Items(i).SetValue(valores.at(i));
  ds->Open();
  return ds;
}

// Runs a query directly on the Qt database beneath the connection and returns its rows as plain
// lists, with the values in column order. No rows give an empty list, while a failure raises with
// the driver's text.
QList<QVariantList> LinhasConexao(const QString& sql, const QVariantList& valores) {
  if (!dmConexao || !dmConexao->SQLConnection)
    throw EDatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
  QSqlQuery q(dmConexao->SQLConnection->Database());
  // The rows are read once from first to last, so the driver need not keep them for moving back.
  q.setForwardOnly(true);
  if (!q.prepare(sql)) throw EDatabaseError(q.lastError().text());
  for (const QVariant& v : valores) q.addBindValue(v);
  if (!q.exec()) throw EDatabaseError(q.lastError().text());
  QList<QVariantList> linhas;
  while (q.next()) {
    QVariantList l;
    for (int i = 0; i < q.record().count(); ++i) l << q.value(i);
    linhas << l;
  }
  return linhas;
}
