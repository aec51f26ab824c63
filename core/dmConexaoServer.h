#pragma once
// The in-process server module behind the connection module: runs every scalar query, DML
// statement and transaction request on the one shared connection, writes failed statements to
// GER_LOG_ERRO, writes JSON-described rows into a table, applies change logs of client datasets
// to a named table, keeps the user's session row and offers the providers of the shared controls.
// Its one instance is the global dmConexaoServer, created by TdmConexao::CriaServidor.

#include <QString>
#include <memory>

#include "platform/data/DataPacket.h"
#include "platform/rtl/Component.h"

class QTimer;
class TClientDataSet;
class TDataSet;
class TDataSetProvider;
class TSQLConnection;
class TSQLDataSet;
class TSQLMonitor;
class TdmConexao;

class TdmConexaoServer : public TComponent {
 public:
  // Creates the datasets and providers and binds them to the owner's connection (SetaConexao).
  explicit TdmConexaoServer(TComponent* AOwner);
  ~TdmConexaoServer() override;

  // ---- Command datasets and providers ----
  TSQLDataSet* sdsSelRegistro;
  TDataSetProvider* dspSelRegistro;
  TSQLDataSet* sdsEditSelRegistro;
  TDataSetProvider* dspEditSelRegistro;
  TSQLDataSet* sdsBuscaUmRegistro;
  TDataSetProvider* dspBuscaUmRegistro;
  TSQLDataSet* sdsBuscaInativo;
  TDataSetProvider* dspBuscaInativo;
  TSQLDataSet* sdsTipoTela;
  TDataSetProvider* dspTipoTela;
  TSQLDataSet* sdsAux;
  TDataSetProvider* dspAux;
  TSQLDataSet* sdsDBGridQel;
  TDataSetProvider* dspDBGridQel;
  TSQLDataSet* sdsDBGridPanelQel;
  TDataSetProvider* dspDBGridPanelQel;
  TSQLDataSet* sdsConfigGrade;
  TDataSetProvider* dspConfigGrade;
  TSQLDataSet* sdsConfigGradeAux;
  TDataSetProvider* dspConfigGradeAux;
  TSQLDataSet* sdsConsulta;
  TDataSetProvider* dspConsulta;
  TSQLDataSet* sdsFileTextCam;
  TDataSetProvider* dspFileTextCam;
  TSQLDataSet* sdsFileTextReg;
  TDataSetProvider* dspFileTextReg;
  TSQLDataSet* sdsExecutaDMLParamDS;
  TDataSetProvider* dspExecutaDMLParamDS;
  TSQLDataSet* sdsTransacao;
  TDataSetProvider* dspTransacao;
  TSQLDataSet* sdsGravaRegistro;
  TDataSetProvider* dspGravaRegistro;
  TSQLDataSet* sdsAgenda;
  TDataSetProvider* dspAgenda;
  TSQLDataSet* sdsAgendaProc;
  TDataSetProvider* dspAgendaProc;
  TSQLDataSet* sdsEmailSMS;
  TDataSetProvider* dspEmailSMS;
  TSQLDataSet* sdsRevendaAtual;
  TDataSetProvider* dspRevendaAtual;
  TSQLDataSet* sdsAux1;
  TDataSetProvider* dspAux1;
  TSQLDataSet* sdsExecutaSQL;
  TSQLDataSet* sdsExecutaDML;
  TSQLDataSet* sdsConsultaLoc;
  TSQLDataSet* sdsConsultaExt;
  TClientDataSet* cdsAux1;
  TSQLMonitor* SQLMonitor1;
  QTimer* tmrSessoes;  // 300000 ms, runs while a session row is registered
  QTimer* tmrMemoria;  // 150000 ms, does nothing

  // ---- SQL interface ----
  void SetaConexao(TComponent* apl);
  // First column of the first row; the empty text / -1 when no row or on error (the error is
  // kept and logged to GER_LOG_ERRO). A NULL gives the empty text / 0.
  QString ExecutaSQLString(const QString& sPfComando);
  int ExecutaSQLInteger(const QString& sPfComando);
  double ExecutaSQLFloat(const QString& sPfComando);
  // Executes one statement; with pClonaConexao on a separate session of its own (outside any open
  // transaction). False, the error kept and logged, on failure.
  bool ExecutaDML(const QString& sPfComando, bool pClonaConexao);
  // Runs the caller's prepared command dataset on the shared connection; no log row.
  bool ExecutaDMLParam(TSQLDataSet& sdsPfDataset);
  // Runs the text unprepared on the shared connection; no log row.
  bool ExecutaDireto(const QString& sPfComando);
  bool IniciaTransacao(bool SoLeitura = false);  // SoLeitura: a transaction that only reads
  bool ComitaTransacao();                        // a failed commit rolls back and keeps the commit's error
  bool RollbackTransacao();
  bool EmTransacao() const;
  QString GetMensagemErro() const { return sPvMensagemErro; }
  void SetMensagemErro(const QString& sPfMensagemErro) { sPvMensagemErro = sPfMensagemErro; }
  // Key field names (";"-separated) for the next opening of sdsConsulta only.
  void SetChaveSdsConsulta(const QString& pChave) { sPvChave = pChave; }
  // Closes the module's dataset of that name; any other name is ignored.
  void FechaSds(const QString& pNomeSds);
  // Applies a change log to pTabela: by key only when pChave is given, else by all fields.
  // False when more rows failed than pMaxErro allows (pMaxErro < 0: when any failed); the first
  // failure's text is kept.
  bool ApplyUpdatesMem(const TDataPacket& pDelta, const QString& pTabela, int pMaxErro, const QString& pChave);
  // Writes the rows of a JSON record-write request (insert, update, or delete with "acao" "E")
  // under one transaction (the caller's, when one is open). Raises on a document that cannot be
  // read, a table or field name that is not a plain identifier, a table without key and without
  // "where", a field the table lacks, and a row the database refuses.
  void GravaBanco(const QString& pJson);

  // ---- User session ----
  void IncluiSessaoUsuario(int Usuario, const QString& pExeName);
  void RemoveSessaoAtiva();
  double RetornaIDSessaoUsuario() const { return idSessaoAtiva; }
  QString RetornaIDBD();
  double RetornaIDGeralBD();

  int ShowModalQuarn();
  void CriadmServer() {}
  void VerificaAtividadeCliente() {}

  // ---- Event handlers ----
  void sdsPadraoBeforeOpen(TDataSet& DataSet);
  void sdsPadraoAfterOpen(TDataSet& DataSet);
  void sdsConsultaAfterOpen(TDataSet& DataSet);
  void sdsAgendaAfterOpen(TDataSet& DataSet);
  void dspGravaRegistroGetTableName(TDataSetProvider& Sender, TDataSet* DataSet, QString& TableName);
  void dspExecutaDMLParamDSAfterExecute(TDataSetProvider& Sender);
  void cdsPadraoAfterPost(TDataSet& DataSet);
  void cdsPadraoAfterCancel(TDataSet& DataSet);
  void cdsPadraoAfterDelete(TDataSet& DataSet);
  void tmrSessoesTimer();
  void tmrMemoriaTimer() {}
  void SQLMonitor1LogTrace(TSQLMonitor& Sender);

  // ---- State (read by the connection module and the tests) ----
  TSQLConnection* SQLConnection() const { return sqlCon; }
  int IdUsuario() const { return idUsuario; }
  // The table's primary-key columns joined with ","; raises when it has none or the database
  // kind has no catalogue query.
  QString RetornaChavePrimaria(const QString& Tabela);
  // Writes the GER_LOG_ERRO row of a failed statement through ds (so on ds's connection and
  // inside its open transaction): texts cut to 4000 characters, blanks of the statement
  // collapsed, secrets masked. A failure of the write itself is ignored.
  void GravaLogErro(TSQLDataSet& ds, const QString& rotina, const QString& comando, const QString& erro);

 private:
  TSQLDataSet* CriaSds(const QString& nome, const QString& comando = QString());
  TDataSetProvider* CriaDsp(const QString& nome, TSQLDataSet* ds, unsigned opcoes, int modo = 0);
  template <class T, class F>
  T ExecutaEscalar(const QString& comando, const QString& rotina, T falha, F ler);
  QString RetornaValorSQL(const QString& comando);
  void AtualizaTimerSessoes();
  void RemoveSessoesVencidas();
  bool Oracle() const;

  TSQLConnection* sqlCon = nullptr;
  bool tPbTD = false;  // the one open transaction
  QString sPvMensagemErro;
  QString sPvTabela;
  QString sPvChave;
  int idUsuario = -1;
  double idSessaoAtiva = -1;
  // Text of the last row the database refused while cdsAux1 applied its change.
  QString sPvErroAux1;
};

extern TdmConexaoServer* dmConexaoServer;
