/*
 * Runs SQL on the connection module's database connection: scalar queries, statements,
 * transactions, change-log and JSON writes, and the rows that record user sessions. The
 * constructor builds the datasets and providers as owned components, then SetaConexao walks that
 * component list to bind them to the connection, so the components have to exist first. The named
 * datasets are shared between calls, and a routine closes its dataset before giving it a new
 * command. Many routines catch a failure, leave its text in sPvMensagemErro and return a fallback
 * value, while the JSON write and the primary key lookup raise. A timer renews the session row and
 * purges expired ones, and it stays idle while a transaction is open.
 */
#include "core/dmConexaoServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTimer>
#include <memory>

#include "core/Aplicacao.h"
#include "core/RegraAberturaPadrao.h"
#include "core/SQLMonitor.h"
#include "core/SegredosConexao.h"
#include "core/dmConexao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "util/JSONGravacao.h"
#include "util/QelUtils.h"

Q_LOGGING_CATEGORY(lcConexaoServer, "quarn.core.conexaoserver")

TdmConexaoServer* dmConexaoServer = nullptr;

namespace {

// GravaLogErro cuts to this length after masking, so a secret that reaches across the cut is still
// seen whole by the masking step.
constexpr int kTamanhoMaximoLog = 4000;

// Exception keeps its text as a QString and hands it over directly; the text of another exception
// type is read as UTF-8.
QString TextoErro(const std::exception& e) {
  if (auto* ex = dynamic_cast<const Exception*>(&e)) return ex->Message();
  return QString::fromUtf8(e.what());
}

// A session identifier as the integer text the statements carry.
QString IdTexto(double id) { return QString::number(id, 'f', 0); }

}  // namespace

TdmConexaoServer::TdmConexaoServer(TComponent* AOwner) : TComponent(AOwner) {
  SetName(QStringLiteral("dmConexaoServer"));
  // Providers with this option accept command text sent by their client dataset. Those created
  // with 0 keep the fixed select given to their dataset.
  constexpr unsigned CQ = poAllowCommandText;
  sdsSelRegistro = CriaSds("sdsSelRegistro");
  dspSelRegistro = CriaDsp("dspSelRegistro", sdsSelRegistro, CQ);
  sdsEditSelRegistro = CriaSds("sdsEditSelRegistro");
  dspEditSelRegistro = CriaDsp("dspEditSelRegistro", sdsEditSelRegistro, CQ);
  sdsBuscaUmRegistro = CriaSds("sdsBuscaUmRegistro");
  dspBuscaUmRegistro = CriaDsp("dspBuscaUmRegistro", sdsBuscaUmRegistro, CQ);
  sdsBuscaInativo = CriaSds("sdsBuscaInativo");
  dspBuscaInativo = CriaDsp("dspBuscaInativo", sdsBuscaInativo, CQ);
  sdsTipoTela = CriaSds("sdsTipoTela");
  dspTipoTela = CriaDsp("dspTipoTela", sdsTipoTela, CQ);
  sdsAux = CriaSds("sdsAux", "select EMPRESA from GER_EMPRESA where EMPRESA = 0");
  dspAux = CriaDsp("dspAux", sdsAux, CQ);
  sdsDBGridQel = CriaSds("sdsDBGridQel");
  dspDBGridQel = CriaDsp("dspDBGridQel", sdsDBGridQel, CQ);
  sdsDBGridPanelQel = CriaSds("sdsDBGridPanelQel");
  dspDBGridPanelQel = CriaDsp("dspDBGridPanelQel", sdsDBGridPanelQel, CQ);
  sdsConfigGrade = CriaSds("sdsConfigGrade");
  dspConfigGrade = CriaDsp("dspConfigGrade", sdsConfigGrade, CQ);
  sdsConfigGradeAux = CriaSds("sdsConfigGradeAux");
  dspConfigGradeAux = CriaDsp("dspConfigGradeAux", sdsConfigGradeAux, CQ);
  sdsConsulta = CriaSds("sdsConsulta");
  sdsConsulta->AfterOpen = [this](TDataSet& ds) { sdsConsultaAfterOpen(ds); };
  // The client must keep the row order produced by the query's own "order by", hence the extra
  // option.
  dspConsulta = CriaDsp("dspConsulta", sdsConsulta, CQ | poRetainServerOrder);
  sdsFileTextCam = CriaSds("sdsFileTextCam");
  dspFileTextCam = CriaDsp("dspFileTextCam", sdsFileTextCam, CQ);
  sdsFileTextReg = CriaSds("sdsFileTextReg", "select * from GER_REGISTRO_CAPA where PROCESSO = :Processo");
  dspFileTextReg = CriaDsp("dspFileTextReg", sdsFileTextReg, 0);
  sdsExecutaDMLParamDS = CriaSds("sdsExecutaDMLParamDS");
  dspExecutaDMLParamDS = CriaDsp("dspExecutaDMLParamDS", sdsExecutaDMLParamDS, CQ);
  dspExecutaDMLParamDS->AfterExecute = [this](TDataSetProvider& p) { dspExecutaDMLParamDSAfterExecute(p); };
  sdsTransacao = CriaSds("sdsTransacao");
  dspTransacao = CriaDsp("dspTransacao", sdsTransacao, CQ);
  sdsGravaRegistro = CriaSds("sdsGravaRegistro");
  dspGravaRegistro = CriaDsp("dspGravaRegistro", sdsGravaRegistro, CQ);
  // Updates sent through this provider come from a select that may not reveal its table; the
  // handler supplies the name ApplyUpdatesMem left in sPvTabela.
  dspGravaRegistro->OnGetTableName = [this](TDataSetProvider& p, TDataSet* ds, QString& t) {
    dspGravaRegistroGetTableName(p, ds, t);
  };
  sdsAgenda = CriaSds("sdsAgenda", "SELECT * FROM GER_AGENDAMENTO WHERE MENU = :Menu");
  sdsAgenda->AfterOpen = [this](TDataSet& ds) { sdsAgendaAfterOpen(ds); };
  // Key-only updates need fields flagged as key, and sdsAgendaAfterOpen sets those flags on each
  // opening.
  dspAgenda = CriaDsp("dspAgenda", sdsAgenda, 0, upWhereKeyOnly);
  sdsAgendaProc = CriaSds(
      "sdsAgendaProc", "SELECT * FROM GER_AGENDAMENTO WHERE MENU = :Menu AND CONTADOR = :Contador order by FREQUENCIA");
  sdsAgendaProc->AfterOpen = [this](TDataSet& ds) { sdsAgendaAfterOpen(ds); };
  dspAgendaProc = CriaDsp("dspAgendaProc", sdsAgendaProc, 0, upWhereKeyOnly);
  sdsEmailSMS = CriaSds("sdsEmailSMS");
  dspEmailSMS = CriaDsp("dspEmailSMS", sdsEmailSMS, CQ | poUseQuoteChar, upWhereKeyOnly);
  sdsRevendaAtual =
      CriaSds("sdsRevendaAtual", "select * from GER_REVENDA where EMPRESA = :Empresa and REVENDA = :Revenda");
  dspRevendaAtual = CriaDsp("dspRevendaAtual", sdsRevendaAtual, 0);
  sdsAux1 = CriaSds("sdsAux1");
  dspAux1 = CriaDsp("dspAux1", sdsAux1, CQ);
  // No provider is attached to these; ExecutaEscalar, ExecutaDML and RetornaChavePrimaria run the
  // first three directly.
  sdsExecutaSQL = CriaSds("sdsExecutaSQL");
  sdsExecutaDML = CriaSds("sdsExecutaDML");
  sdsConsultaLoc = CriaSds("sdsConsultaLoc");
  sdsConsultaExt = CriaSds("sdsConsultaExt");

  cdsAux1 = new TClientDataSet(this);
  cdsAux1->SetName("cdsAux1");
  cdsAux1->SetProviderName("dspAux1");
  cdsAux1->SetProvider(dspAux1);
  cdsAux1->AfterPost = [this](TDataSet& ds) { cdsPadraoAfterPost(ds); };
  cdsAux1->AfterCancel = [this](TDataSet& ds) { cdsPadraoAfterCancel(ds); };
  cdsAux1->AfterDelete = [this](TDataSet& ds) { cdsPadraoAfterDelete(ds); };
  // Keeps the text of a refused row so that the JSON write can report it.
  cdsAux1->OnReconcileError = [this](TClientDataSet&, EReconcileError& e, TUpdateKind, TReconcileAction& action) {
    sPvErroAux1 = e.Message();
    // Skipping leaves the refused row in the change log, which is why GravaBanco also looks at
    // ChangeCount.
    action = raSkip;
  };

  SQLMonitor1 = new TSQLMonitor(this);
  SQLMonitor1->SetName("SQLMonitor1");
  SQLMonitor1->OnLogTrace = [this](TSQLMonitor& m) { SQLMonitor1LogTrace(m); };

  // The timers have no parent, so the destructor deletes them. This one ticks every 5 minutes
  // against a session validity of 30, so a few ticks skipped during a transaction do not let the
  // row expire.
  tmrSessoes = new QTimer();
  tmrSessoes->setInterval(300000);
  QObject::connect(tmrSessoes, &QTimer::timeout, tmrSessoes, [this] { tmrSessoesTimer(); });
  tmrMemoria = new QTimer();
  tmrMemoria->setInterval(150000);
  QObject::connect(tmrMemoria, &QTimer::timeout, tmrMemoria, [this] { tmrMemoriaTimer(); });

  // DSServerModuleCreate
  SetaConexao(Aplicacao);
}

TdmConexaoServer::~TdmConexaoServer() {
  // DSServerModuleDestroy
  tmrSessoes->stop();
  // Needs the connection and the datasets, so it comes before they are closed. It leaves the row
  // in place when a transaction is still open.
  RemoveSessaoAtiva();
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* ds = dynamic_cast<TSQLDataSet*>(Components(i))) {
      // An exception leaving a destructor would end the program, so a failed close is logged and
      // the loop goes on to the next dataset.
      try {
        ds->Close();
      } catch (const std::exception& e) {
        qCWarning(lcConexaoServer) << "closing" << ds->Name() << TextoErro(e);
      }
    }
  delete tmrSessoes;
  delete tmrMemoria;
  // A newer server module may already have taken the global; it is cleared just when it still
  // points here.
  if (dmConexaoServer == this) dmConexaoServer = nullptr;
}

// Owned by this module, which is how SetaConexao and the destructor find the dataset among the
// components. An empty command leaves the text for a later caller to set.
TSQLDataSet* TdmConexaoServer::CriaSds(const QString& nome, const QString& comando) {
  auto* ds = new TSQLDataSet(this);
  ds->SetName(nome);
  if (!comando.isEmpty()) ds->SetCommandText(comando);
  return ds;
}

// modo is the integer value of a TUpdateMode and decides which fields identify the row in an
// update or delete.
TDataSetProvider* TdmConexaoServer::CriaDsp(const QString& nome, TSQLDataSet* ds, unsigned opcoes, int modo) {
  auto* p = new TDataSetProvider(this);
  p->SetName(nome);
  p->SetDataSet(ds);
  p->SetOptions(opcoes);
  p->SetUpdateMode(static_cast<TUpdateMode>(modo));
  return p;
}

// Resets the session state and binds every TSQLDataSet of this module. A dataset created after
// this call has to be given its connection by its creator, as RetornaValorSQL does.
void TdmConexaoServer::SetaConexao(TComponent* /*apl*/) {
  idUsuario = -1;
  idSessaoAtiva = -1;
  sPvChave.clear();
  // The owner comes before the global, so a server module works on the connection of the module
  // that owns it. With neither, sqlCon stays null and the routines that test it report that the
  // connection was not configured.
  auto* conexao = dynamic_cast<TdmConexao*>(Owner());
  if (!conexao) conexao = dmConexao;
  sqlCon = conexao ? conexao->SQLConnection : nullptr;
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* ds = dynamic_cast<TSQLDataSet*>(Components(i));
    if (!ds) continue;
    // A BeforeOpen handler that is already assigned is kept.
    if (!ds->BeforeOpen) ds->BeforeOpen = [this](TDataSet& d) { sdsPadraoBeforeOpen(d); };
    ds->SetNoMetadata(true);
    ds->SetSQLConnection(sqlCon);
  }
}

// Without an application object this is false, and the callers then build the non-Oracle date
// syntax.
bool TdmConexaoServer::Oracle() const { return Aplicacao && Aplicacao->BancoDados() == QLatin1String("ORACLE"); }

// ---------------------------------------------------------------------------------------------
// Scalar queries and statements

void TdmConexaoServer::GravaLogErro(TSQLDataSet& ds, const QString& rotina, const QString& comando,
                                    const QString& erro) {
  // Called from catch blocks, so nothing may escape: a failure here goes to the program log and
  // the caller still returns its own result with the first error.
  try {
    TDateTime quando = 0;
    try {
      quando = Aplicacao ? Aplicacao->DataHora(false, true) : Now();
    } catch (const std::exception&) {
      quando = Now();  // the clock query failed too: the workstation's time keeps the row
    }
    // Reuses the dataset whose command just failed, so its former command and parameters are lost.
    // When ExecutaDML runs on a clone, the dataset is still bound to it and the log row goes
    // through the clone too.
    ds.Close();
    ds.SetCommandText(
        "insert into GER_LOG_ERRO (USUARIO, DTA_ERRO, FORMULARIO, EMESSAGE, SQL, MENSAGEM, EMPRESA, REVENDA, "
        "QUARN_KOVO) values (:USUARIO, :DTA_ERRO, :FORMULARIO, :EMESSAGE, :SQL, :MENSAGEM, :EMPRESA, :REVENDA, "
        ":QUARN_KOVO)");
    ds.ParamByName("USUARIO").SetAsInteger(Aplicacao ? Aplicacao->Usuario() : 0);
    ds.ParamByName("DTA_ERRO").SetAsDateTime(quando);
    ds.ParamByName("FORMULARIO").SetAsString(QStringLiteral("udmConexaoServer"));
    ds.ParamByName("EMESSAGE").SetAsString(MascaraSegredos(erro).left(kTamanhoMaximoLog));
    ds.ParamByName("SQL").SetAsString(MascaraSegredos(RetiraEspacosDuplos(comando, true)).left(kTamanhoMaximoLog));
    ds.ParamByName("MENSAGEM").SetAsString(QStringLiteral("Erro ao executar a rotina [%1]").arg(rotina));
    ds.ParamByName("EMPRESA").SetAsInteger(Aplicacao ? Aplicacao->Empresa() : 0);
    ds.ParamByName("REVENDA").SetAsInteger(Aplicacao ? Aplicacao->Revenda() : 0);
    ds.ParamByName("QUARN_KOVO").SetAsString(QStringLiteral("N"));
    ds.ExecSQL(false);
  } catch (const std::exception& e) {
    qCWarning(lcConexaoServer) << "error log row not written:" << MascaraSegredos(TextoErro(e));
  }
}

// Shared body of the scalar queries: opens the command and passes the first field of the first row
// to ler, which decides what null becomes. On an error it stores the text, writes a log row and
// returns falha.
template <class T, class F>
T TdmConexaoServer::ExecutaEscalar(const QString& comando, const QString& rotina, T falha, F ler) {
  try {
    sdsExecutaSQL->Close();
    sdsExecutaSQL->SetCommandText(comando);
    sdsExecutaSQL->Open();
    // An empty result also returns falha, but without touching sPvMensagemErro, so an old message
    // there does not prove that this query failed.
    T resultado = falha;
    if (!sdsExecutaSQL->IsEmpty() && sdsExecutaSQL->FieldCount() > 0) resultado = ler(*sdsExecutaSQL->Fields()[0]);
    sdsExecutaSQL->Close();
    return resultado;
  } catch (const std::exception& e) {
    sPvMensagemErro = TextoErro(e);
    // The failure may have come after the opening, while reading the field. A second error on
    // closing is dropped because the first is the one to report.
    try {
      sdsExecutaSQL->Close();
    } catch (const std::exception&) {
    }
    GravaLogErro(*sdsExecutaSQL, rotina, comando, sPvMensagemErro);
    return falha;
  }
}

// Null, no row and failure all give a null string, so the result alone does not tell them apart.
QString TdmConexaoServer::ExecutaSQLString(const QString& sPfComando) {
  return ExecutaEscalar<QString>(sPfComando, "ExecutaSQLString", QString(),
                                 [](TField& f) { return f.IsNull() ? QString() : f.AsString(); });
}

// A null value gives 0, while no row or a failure gives -1. A query that can really return -1 is
// therefore ambiguous.
int TdmConexaoServer::ExecutaSQLInteger(const QString& sPfComando) {
  return ExecutaEscalar<int>(sPfComando, "ExecutaSQLInteger", -1,
                             [](TField& f) { return f.IsNull() ? 0 : f.AsInteger(); });
}

double TdmConexaoServer::ExecutaSQLFloat(const QString& sPfComando) {
  // A text column holds the number as the database writes it ("12.35"), not in the session's format.
  return ExecutaEscalar<double>(sPfComando, "ExecutaSQLFloat", -1.0, [](TField& f) {
    if (f.IsNull()) return 0.0;
    // Text that is not a number makes StrToFloat raise, which ExecutaEscalar turns into -1 and a
    // log row.
    if (IsStringFieldType(f.DataType()) || f.DataType() == ftMemo || f.DataType() == ftWideMemo)
      return StrToFloat(f.AsString(), DotFormatSettings());
    return f.AsFloat();
  });
}

// With pClonaConexao the statement runs on a second connection, outside any transaction open on
// the shared one, so a rollback there does not undo it.
bool TdmConexaoServer::ExecutaDML(const QString& sPfComando, bool pClonaConexao) {
  std::unique_ptr<TSQLConnection> clone;
  TSQLConnection* conexao = sqlCon;
  if (pClonaConexao) {
    try {
      if (!sqlCon) throw EDatabaseError(QStringLiteral("A conexão com o banco de dados não foi configurada."));
      // Created without an owner, so the unique_ptr alone frees it, including on the early return
      // below.
      clone.reset(sqlCon->CloneConnection(nullptr));
      clone->Open();
      conexao = clone.get();
    } catch (const std::exception& e) {
      // Returns before any statement has run, and no log row is written for this case.
      sPvMensagemErro = QStringLiteral("Erro ao buscar/clonar a conexão - ") + TextoErro(e);
      return false;
    }
  }
  bool resultado = true;
  try {
    sdsExecutaDML->Close();
    sdsExecutaDML->SetSQLConnection(conexao);
    sdsExecutaDML->SetCommandText(sPfComando);
    sdsExecutaDML->ExecSQL(false);
  } catch (const std::exception& e) {
    resultado = false;
    sPvMensagemErro = TextoErro(e);
    GravaLogErro(*sdsExecutaDML, "ExecutaDML", sPfComando, sPvMensagemErro);
  }
  // Done on success and on failure alike, and before the clone is freed; otherwise the shared
  // dataset would keep pointing at a destroyed connection.
  sdsExecutaDML->SetSQLConnection(sqlCon);
  if (clone) {
    try {
      clone->Close();
      clone.reset();
    } catch (const std::exception& e) {
      sPvMensagemErro = QStringLiteral("Erro ao liberar a conexão - ") + TextoErro(e);
      // A clone that fails to close also gives false, even when the statement itself went through.
      resultado = false;
    }
  }
  return resultado;
}

bool TdmConexaoServer::ExecutaDMLParam(TSQLDataSet& sdsPfDataset) {
  try {
    // The caller's dataset is moved to the shared connection and stays bound to it afterwards.
    // Unlike ExecutaDML, a failure here writes no log row.
    sdsPfDataset.SetSQLConnection(sqlCon);
    sdsPfDataset.ExecSQL(false);
    return true;
  } catch (const std::exception& e) {
    sPvMensagemErro = TextoErro(e);
    return false;
  }
}

bool TdmConexaoServer::ExecutaDireto(const QString& sPfComando) {
  try {
    if (!sqlCon) throw EDatabaseError(QStringLiteral("A conexão com o banco de dados não foi configurada."));
    // Goes straight to the connection without using any dataset of this module; a failure is kept
    // in sPvMensagemErro but not logged in the database.
    sqlCon->ExecuteDirect(sPfComando);
    return true;
  } catch (const std::exception& e) {
    sPvMensagemErro = TextoErro(e);
    return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Transactions

bool TdmConexaoServer::IniciaTransacao(bool SoLeitura) {
  try {
    if (!sqlCon) throw EDatabaseError(QStringLiteral("A conexão com o banco de dados não foi configurada."));
    sqlCon->StartTransaction(SoLeitura);
    // tPbTD records the last begin, commit or rollback that succeeded here, whereas EmTransacao
    // asks the connection itself.
    tPbTD = true;
    return true;
  } catch (const std::exception& e) {
    sPvMensagemErro = TextoErro(e);
    return false;
  }
}

bool TdmConexaoServer::ComitaTransacao() {
  try {
    if (!sqlCon) throw EDatabaseError(QStringLiteral("A conexão com o banco de dados não foi configurada."));
    sqlCon->Commit();
    tPbTD = false;
    return true;
  } catch (const std::exception& e) {
    // RollbackTransacao overwrites sPvMensagemErro when it fails too, so the commit error is held
    // in a local and put back afterwards. The result is false even when the rollback succeeds.
    const QString erro = TextoErro(e);
    RollbackTransacao();
    sPvMensagemErro = erro;
    return false;
  }
}

bool TdmConexaoServer::RollbackTransacao() {
  try {
    if (!sqlCon) throw EDatabaseError(QStringLiteral("A conexão com o banco de dados não foi configurada."));
    sqlCon->Rollback();
    tPbTD = false;
    return true;
  } catch (const std::exception& e) {
    sPvMensagemErro = TextoErro(e);
    return false;
  }
}

bool TdmConexaoServer::EmTransacao() const { return sqlCon && sqlCon->InTransaction(); }

void TdmConexaoServer::FechaSds(const QString& pNomeSds) {
  // Finds any dataset component by name, client datasets included; an unknown name is ignored.
  if (auto* ds = FindComponentAs<TDataSet>(pNomeSds)) ds->Close();
}

// ---------------------------------------------------------------------------------------------
// Change logs and JSON writes

bool TdmConexaoServer::ApplyUpdatesMem(const TDataPacket& pDelta, const QString& pTabela, int pMaxErro,
                                       const QString& pChave) {
  bool resultado = false;
  // Without pChave, a row is located by comparing all its fields; with it, by key fields alone.
  // Just whether pChave is empty matters here, its names are not read.
  dspGravaRegistro->SetUpdateMode(pChave.isEmpty() ? upWhereAll : upWhereKeyOnly);
  try {
    // The table name is joined into the command text below, since a table name cannot be bound as
    // a parameter, so it is checked first.
    ValidaIdentificador(pTabela, QStringLiteral("tabela"));
    sdsGravaRegistro->Close();
    // An empty result that names the table (and fails at once when there is no such table).
    std::unique_ptr<TClientDataSet> temp(new TClientDataSet(this));
    temp->SetProviderName("dspGravaRegistro");
    temp->SetProvider(dspGravaRegistro);
    temp->SetCommandText("select 1 from " + pTabela + " where 1 = 0");
    // Has to be set before the updates are applied, because dspGravaRegistroGetTableName reads it
    // when the provider asks for the table.
    sPvTabela = pTabela;
    temp->Open();
    int erros = 0;
    const TDataPacket resposta = dspGravaRegistro->ApplyUpdates(pDelta, pMaxErro, erros);
    // A negative pMaxErro tolerates no error, otherwise up to pMaxErro are accepted. With 2
    // errors, -1 gives false, 1 gives false and 2 gives true.
    resultado = pMaxErro < 0 ? erros == 0 : erros <= pMaxErro;
    // Takes the text of the first returned row. It is stored even when the error count is within
    // the limit and the result is true.
    if (erros > 0 && !resposta.Rows.empty()) sPvMensagemErro = resposta.Rows.front().ErrorMessage;
    sPvTabela.clear();
  } catch (const std::exception& e) {
    sPvMensagemErro = TextoErro(e);
    // Clears the name on failure as well, so that a later update cannot pick up the table of this
    // one.
    sPvTabela.clear();
    resultado = false;
  }
  // The provider is shared, so the mode goes back to comparing all fields for its next user.
  dspGravaRegistro->SetUpdateMode(upWhereAll);
  return resultado;
}

void TdmConexaoServer::dspGravaRegistroGetTableName(TDataSetProvider& /*Sender*/, TDataSet* /*DataSet*/,
                                                    QString& TableName) {
  // A name the provider has already found wins over sPvTabela. The stored name is then dropped, so
  // it serves a single call.
  if (TableName.isEmpty() && !sPvTabela.isEmpty()) TableName = sPvTabela;
  sPvTabela.clear();
}

void TdmConexaoServer::GravaBanco(const QString& pJson) {
  // The key lookup is passed in as a callback. All this happens before a transaction begins, so an
  // error in the JSON or in the lookup raises with nothing to undo.
  const TGravacaoJSON gravacao =
      PreparaGravacaoJSON(pJson, [this](const QString& tabela) { return RetornaChavePrimaria(tabela); });

  // Inside a caller's transaction the write joins it and leaves both commit and rollback to the
  // caller.
  const bool transacaoPropria = !EmTransacao();
  if (transacaoPropria && !IniciaTransacao()) throw EDatabaseError(sPvMensagemErro);
  try {
    cdsAux1->Close();
    // Parameters of the table written before must not remain; FetchParams below loads those of the
    // new select through the provider.
    cdsAux1->Params().Clear();
    sdsAux1->SetCommandText(gravacao.ComandoSelecao());
    if (!gravacao.CamposChave().empty()) cdsAux1->FetchParams();
    // Without this, a refusal left by an earlier write would make this one fail.
    sPvErroAux1.clear();
    // The check passed to GravaLinhasJSON raises when a row was refused or when a change is still
    // waiting in the log, even if no error text came with it.
    GravaLinhasJSON(gravacao, *cdsAux1, [&] {
      if (!sPvErroAux1.isEmpty() || cdsAux1->ChangeCount() > 0)
        throw EDatabaseError(QStringLiteral("Erro ao gravar na tabela [%1]: %2").arg(gravacao.Tabela, sPvErroAux1));
    });
    cdsAux1->Close();
    // A failed commit has already tried a rollback inside ComitaTransacao, and the EmTransacao
    // test in the catch block avoids repeating one that succeeded.
    if (transacaoPropria && !ComitaTransacao()) throw EDatabaseError(sPvMensagemErro);
  } catch (...) {
    // Leaves cdsAux1 closed and without pending changes for the next write: an open edit is
    // cancelled first, then the change log. Errors in this cleanup are dropped so that the
    // original exception is the one raised again.
    try {
      if (cdsAux1->State() == dsEdit || cdsAux1->State() == dsInsert) cdsAux1->Cancel();
      if (cdsAux1->Active()) cdsAux1->CancelUpdates();
      cdsAux1->Close();
    } catch (const std::exception&) {
    }
    if (transacaoPropria && EmTransacao()) RollbackTransacao();
    throw;
  }
}

// Reads the key columns from the catalogue of the current database kind. Each branch selects the
// column name first and takes the table as :TABELA, so the reading loop below serves them all.
QString TdmConexaoServer::RetornaChavePrimaria(const QString& Tabela) {
  const QString banco = Aplicacao ? Aplicacao->BancoDados() : QString();
  QString comando;
  QString nome = Tabela.trimmed();
  if (banco == QLatin1String("SQLSERVER")) {
    comando =
        "select k.COLUMN_NAME from INFORMATION_SCHEMA.KEY_COLUMN_USAGE k "
        "join INFORMATION_SCHEMA.TABLE_CONSTRAINTS t on t.CONSTRAINT_NAME = k.CONSTRAINT_NAME "
        "and t.TABLE_NAME = k.TABLE_NAME and t.CONSTRAINT_TYPE = 'PRIMARY KEY' "
        "where k.TABLE_NAME = :TABELA order by k.ORDINAL_POSITION";
  } else if (banco == QLatin1String("ORACLE")) {
    // The USER_ views list objects of the connected schema, so a table owned by another schema is
    // reported as having no key.
    comando =
        "select cols.COLUMN_NAME from USER_CONS_COLUMNS cols, USER_CONSTRAINTS cons "
        "where cons.CONSTRAINT_TYPE = 'P' and cons.CONSTRAINT_NAME = cols.CONSTRAINT_NAME "
        "and cols.TABLE_NAME = :TABELA order by cols.POSITION";
    // Oracle keeps unquoted names in upper case and the comparison is case-sensitive.
    nome = nome.toUpper();
  } else if (banco == QLatin1String("INTERBASE")) {
    comando =
        "select trim(s.RDB$FIELD_NAME) from RDB$RELATION_CONSTRAINTS c "
        "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME "
        "where c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' and c.RDB$RELATION_NAME = :TABELA "
        "order by s.RDB$FIELD_POSITION";
    nome = nome.toUpper();  // unquoted names are kept upper-cased in the catalogue
  } else {
    // Also reached when there is no application object, since the database kind is then empty.
    throw EDatabaseError(
        QStringLiteral("Leitura da chave primária não disponível para o banco de dados [%1].").arg(banco));
  }
  sdsConsultaLoc->Close();
  sdsConsultaLoc->SetCommandText(comando);
  sdsConsultaLoc->ParamByName("TABELA").SetAsString(nome);
  sdsConsultaLoc->Open();
  QStringList colunas;
  while (!sdsConsultaLoc->Eof()) {
    colunas << sdsConsultaLoc->Fields()[0]->AsString().trimmed();
    sdsConsultaLoc->Next();
  }
  sdsConsultaLoc->Close();
  if (colunas.isEmpty())
    throw EDatabaseError(QStringLiteral("A tabela [%1] não tem chave primária; informe \"where\".").arg(Tabela));
  // Columns are joined with commas in key order, for example "EMPRESA,REVENDA"; the field list in
  // sPvChave uses semicolons instead.
  return colunas.join(',');
}

QString TdmConexaoServer::RetornaValorSQL(const QString& comando) {
  try {
    // Uses a temporary dataset of its own, so sdsExecutaSQL is left alone and a failure writes no
    // log row. Failure and no row both return a null string, which RemoveSessaoAtiva detects when
    // the conversion to a number fails.
    auto ds = std::make_unique<TSQLDataSet>(nullptr);
    ds->SetSQLConnection(sqlCon);
    ds->SetNoMetadata(true);
    ds->SetCommandText(comando);
    ds->Open();
    const QString valor = ds->IsEmpty() ? QString() : ds->Fields()[0]->AsString();
    ds->Close();
    return valor;
  } catch (const std::exception& e) {
    sPvMensagemErro = TextoErro(e);
    return QString();
  }
}

// ---------------------------------------------------------------------------------------------
// Dataset handlers

void TdmConexaoServer::sdsPadraoBeforeOpen(TDataSet& DataSet) {
  // This module's row of the rule keeps no command cache: one rule serves every instance.
  static TRegraAberturaPadrao regra(ConfiguracaoRegraAbertura(QStringLiteral("TdmConexaoServer")));
  regra.sdsPadraoBeforeOpen(DataSet);
}

void TdmConexaoServer::sdsPadraoAfterOpen(TDataSet& DataSet) {
  // Fields can be written but take no part in locating the row; sdsAgendaAfterOpen adds the key
  // flag where it is needed.
  for (TField* f : DataSet.Fields()) f->SetProviderFlags(pfInUpdate);
}

void TdmConexaoServer::sdsConsultaAfterOpen(TDataSet& DataSet) {
  if (sPvChave.isEmpty()) return;
  // sPvChave holds field names separated by semicolons: "EMPRESA; REVENDA" flags both fields,
  // since blanks are trimmed. Names absent from the result are skipped.
  const QStringList nomes = sPvChave.trimmed().split(';', Qt::SkipEmptyParts);
  for (const QString& n : nomes)
    if (TField* f = DataSet.FindField(n.trimmed())) f->SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
  // The key list applies to one opening, so the next query on this dataset does not inherit it.
  sPvChave.clear();
}

void TdmConexaoServer::sdsAgendaAfterOpen(TDataSet& DataSet) {
  sdsPadraoAfterOpen(DataSet);
  // Adds the key flag to the flags set just before, so both columns stay writable and also
  // identify the row in the key-only updates.
  for (const char* nome : {"MENU", "CONTADOR"})
    if (TField* f = DataSet.FindField(nome)) f->SetProviderFlags(f->ProviderFlags() | pfInKey);
}

void TdmConexaoServer::dspExecutaDMLParamDSAfterExecute(TDataSetProvider& /*Sender*/) {
  // The next command sent through this provider must not start with the parameters of the last
  // one.
  sdsExecutaDMLParamDS->Params().Clear();
}

void TdmConexaoServer::cdsPadraoAfterPost(TDataSet& DataSet) { PadraoAfterPost(DataSet); }

void TdmConexaoServer::cdsPadraoAfterCancel(TDataSet& DataSet) { PadraoAfterCancel(DataSet); }

void TdmConexaoServer::cdsPadraoAfterDelete(TDataSet& DataSet) { PadraoAfterDelete(DataSet); }

// ---------------------------------------------------------------------------------------------
// User session

QString TdmConexaoServer::RetornaIDBD() {
  const QString banco = Aplicacao ? Aplicacao->BancoDados() : QString();
  if (banco == QLatin1String("ORACLE")) return ExecutaSQLString("SELECT DISTINCT SID FROM V$MYSTAT");
  // Firebird has no @@SPID: its attachment number is unique among the sessions of a database.
  if (banco == QLatin1String("INTERBASE")) return ExecutaSQLString("SELECT CURRENT_CONNECTION SID FROM RDB$DATABASE");
  // SQL Server syntax, and also the fallback for an unknown or empty database kind.
  return ExecutaSQLString("SELECT @@SPID SID");
}

// On Oracle this is the audit session number rather than the SID used by RetornaIDBD; on the
// others both give the same number. A failure gives -1, which IncluiSessaoUsuario stores as it is.
double TdmConexaoServer::RetornaIDGeralBD() {
  const QString banco = Aplicacao ? Aplicacao->BancoDados() : QString();
  if (banco == QLatin1String("ORACLE"))
    return ExecutaSQLFloat("select AUDSID from GV$SESSION where AUDSID = userenv('sessionid')");
  if (banco == QLatin1String("INTERBASE")) return ExecutaSQLFloat("SELECT CURRENT_CONNECTION SID FROM RDB$DATABASE");
  return ExecutaSQLFloat("SELECT @@SPID SID");
}

namespace {
QString AgoraMais30(bool oracle) {
  // Oracle adds days to a date, so 30 minutes is 1/24/60*30, about 0.0208 of a day.
  return oracle ? QStringLiteral("SYSDATE + (1/24/60*30)") : QStringLiteral("dateadd(minute,30,current_timestamp)");
}
QString Agora(bool oracle) { return oracle ? QStringLiteral("SYSDATE") : QStringLiteral("CURRENT_TIMESTAMP"); }
}  // namespace

// Replaces the session row of this module with one for the given user and starts its renewal.
void TdmConexaoServer::IncluiSessaoUsuario(int Usuario, const QString& pExeName) {
  if (idSessaoAtiva > 0) RemoveSessaoAtiva();
  // Joins the database session number, "000" and a random number below 10000: session 57 with 1234
  // gives 570001234. The random part keeps a session number that the database uses again from
  // repeating an old ID.
  const QString texto =
      RetornaIDBD().trimmed() + QStringLiteral("000") + QString::number(QRandomGenerator::global()->bounded(10000));
  // A double holds whole numbers exactly up to 2^53, about 16 digits, and IdTexto writes it back
  // without an exponent.
  idSessaoAtiva = texto.toDouble();
  idUsuario = Usuario;
  // Runs again with the new ID, to remove a leftover row that happens to carry it.
  RemoveSessaoAtiva();
  const double idBanco = RetornaIDGeralBD();
  // The result is not checked: if the insert fails, the error is logged and the user goes on
  // without a session row.
  ExecutaDML(QStringLiteral("insert into GER_SESSAO_USUARIO (ID, USUARIO, DTA_VALIDADE, NOME_APLICATIVO, EMPRESA, "
                            "REVENDA, ID_BANCO) values (%1, %2, %3, %4, %5, %6, %7)")
                 .arg(IdTexto(idSessaoAtiva), QString::number(Usuario), AgoraMais30(Oracle()), QuotedStr(pExeName),
                      QString::number(Aplicacao ? Aplicacao->Empresa() : 0),
                      QString::number(Aplicacao ? Aplicacao->Revenda() : 0), IdTexto(idBanco)),
             false);
  AtualizaTimerSessoes();
}

void TdmConexaoServer::RemoveSessaoAtiva() {
  // The deletion would otherwise become part of the caller's transaction and be undone by its
  // rollback.
  if (idSessaoAtiva < 0 || EmTransacao()) return;
  const QString id = IdTexto(idSessaoAtiva);
  bool ok = false;
  const int usuario = RetornaValorSQL("select USUARIO from GER_SESSAO_USUARIO where ID = " + id).toInt(&ok);
  // No row with this ID, or a failed read, gives text that is not a number, and there is nothing
  // to delete.
  if (!ok) return;
  // Counts the user's rows apart from the main program's. With this row and the main program's,
  // the count is 1 and both are deleted; with another module's row as well, it is 2 and just this
  // row goes.
  const QString outros = RetornaValorSQL(QStringLiteral("select count(*) from GER_SESSAO_USUARIO where USUARIO = %1 "
                                                        "and NOME_APLICATIVO <> 'QuarnKovoPrincipal'")
                                             .arg(usuario));
  bool contou = false;
  const int n = outros.toInt(&contou);
  // A count that cannot be read leaves the main program's rows alone.
  if (contou && n < 2)
    ExecutaDML(QStringLiteral("delete from GER_SESSAO_USUARIO where ID = %1 or (USUARIO = %2 and NOME_APLICATIVO = "
                              "'QuarnKovoPrincipal')")
                   .arg(id)
                   .arg(usuario),
               false);
  else
    ExecutaDML("delete from GER_SESSAO_USUARIO where ID = " + id, false);
}

void TdmConexaoServer::AtualizaTimerSessoes() {
  if (idSessaoAtiva > 0) {
    // Starting an active timer again would postpone its next tick. Qt timers also need the
    // application object to run.
    if (!tmrSessoes->isActive() && QCoreApplication::instance()) tmrSessoes->start();
  } else {
    tmrSessoes->stop();
  }
}

void TdmConexaoServer::RemoveSessoesVencidas() {
  if (EmTransacao()) return;
  // The validity was written with the database clock and is compared with it too, so differing
  // workstation clocks do not matter.
  ExecutaDML("delete from GER_SESSAO_USUARIO where DTA_VALIDADE < " + Agora(Oracle()), false);
}

void TdmConexaoServer::tmrSessoesTimer() {
  // The whole tick is skipped, so the renewal never becomes part of a caller's transaction.
  if (EmTransacao()) return;
  bool purga = false;
  try {
    auto ds = std::make_unique<TSQLDataSet>(nullptr);
    ds->SetSQLConnection(sqlCon);
    ds->SetNoMetadata(true);
    // The last purge time and the database clock come from the same query, so both are on the same
    // clock.
    ds->SetCommandText("select ULTIMA_ATUALIZACAO_SESSAO, " + Agora(Oracle()) + " from GER_EMPRESA where EMPRESA = 1");
    ds->Open();
    // A missing row or an empty time means no purge is recorded, so one is due. Otherwise 1/72 of
    // a day, 20 minutes, must have passed: after a purge at 10:00, a tick at 10:19 does nothing
    // and one at 10:21 purges.
    if (ds->IsEmpty() || ds->Fields()[0]->IsNull())
      purga = true;
    else
      purga = ds->Fields()[1]->AsDateTime() - 1.0 / 72.0 > ds->Fields()[0]->AsDateTime();
    ds->Close();
  } catch (const std::exception& e) {
    sPvMensagemErro = TextoErro(e);  // tried again at the next tick
  }
  if (purga) {
    // The time is stamped before deleting, so another program instance that ticks shortly
    // afterwards sees a recent purge and skips its own.
    ExecutaDML("update GER_EMPRESA set ULTIMA_ATUALIZACAO_SESSAO = " + Agora(Oracle()) + " where EMPRESA = 1", false);
    RemoveSessoesVencidas();
  }
  // The session is renewed whether or not a purge was due, and also after the read above failed.
  if (idSessaoAtiva > 0)
    ExecutaDML("update GER_SESSAO_USUARIO set DTA_VALIDADE = " + AgoraMais30(Oracle()) +
                   " where ID = " + IdTexto(idSessaoAtiva),
               false);
}

void TdmConexaoServer::SQLMonitor1LogTrace(TSQLMonitor& Sender) {
  // Nothing is saved when the formatter returns false for the last line.
  if (!FormataUltimaLinhaMonitor(Sender.TraceList(), Now())) return;
  const QString pasta = Aplicacao ? Aplicacao->PastaTrabalho() : QDir::currentPath();
  // The in-process module is remote session 0.
  if (!SalvaListaMonitor(Sender.TraceList(), QDir(pasta).filePath(QStringLiteral("Monitor0.txt"))))
    qCWarning(lcConexaoServer) << "monitor file not written in" << pasta;
}

// Without an application object there is no form to show and the result is 0.
int TdmConexaoServer::ShowModalQuarn() { return Aplicacao ? Aplicacao->SolicitaFormularioWeb(*this) : 0; }
