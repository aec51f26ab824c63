#pragma once
// The connection module: the one database connection of the program, configured for the
// database kind of the application object, and the small data interface through which every
// other module reaches the database. It creates the in-process server module (TdmConexaoServer)
// that executes the SQL and forwards its data interface to it one to one.
// Its one instance is the global dmConexao.

#include <QString>
#include <QList>
#include <QVariantList>
#include <memory>

#include "platform/data/FieldTypes.h"
#include "platform/rtl/Component.h"

class QTimer;
class TClientDataSet;
class TDataSet;
class TSQLConnection;
class TSQLDataSet;
class TSQLDataSetQuarn;
class TSQLMonitor;
class TdmConexaoServer;
class EReconcileError;

class TdmConexao : public TComponent {
 public:
  // Becomes the global dmConexao when none is set.
  explicit TdmConexao(TComponent* AOwner = nullptr);
  ~TdmConexao() override;

  // ---- Components ----
  TSQLConnection* SQLConnection;
  TSQLMonitor* SQLMonitor1;
  TClientDataSet* cdsAux;
  TClientDataSet* cdsConsulta;
  TClientDataSet* cdsServidores;
  TClientDataSet* cdsTransacao;
  TSQLDataSetQuarn* sdsTransacao;
  QTimer* tmrMemoria;   // 150000 ms, enabled
  QTimer* tmrDatasnap;  // 60000 ms, disabled

  // ---- Connection ----
  // Configures SQLConnection for Aplicacao->BancoDados() (nothing when already connected) and
  // creates the server module. Does not open the connection.
  void AtribuiConexao();
  // Creates the server module (the new global dmConexaoServer) and binds this module's datasets.
  void CriaServidor();
  void CriaProxy() {}
  // The server module this module forwards to (the last one it created).
  TdmConexaoServer* Servidor() const { return FServidor; }

  // ---- Forwarded data interface ----
  QString ExecutaSQLString(const QString& sPfComando);
  int ExecutaSQLInteger(const QString& sPfComando);
  double ExecutaSQLFloat(const QString& sPfComando);
  bool ExecutaDML(const QString& sPfComando, bool pClonaConexao = false);
  bool ExecutaDMLParam(TSQLDataSet& sdsPfDataset);
  bool ExecutaDireto(const QString& sPfComando);
  // SoLeitura: a transaction that only reads (a write in it fails).
  bool IniciaTransacao(bool SoLeitura = false);
  bool ComitaTransacao();
  bool RollbackTransacao();
  bool EmTransacao() const;
  // PEmTransacao false: "I" begins, "C" commits, "R" rolls back; anything else does nothing.
  void TratarTransacao(const QString& PTipo, bool PEmTransacao);
  QString GetMensagemErro() const;
  void SetMensagemErro(const QString& sPfMensagemErro);
  void FechaSds(const QString& pNomeSds);

  // Runs a query into a client dataset owned by this module (created when PfcdsTemp is null; the
  // caller frees it). With pTabela, posts and deletes are applied to that table at once (by the
  // key fields pChave, ";"-separated, when given; else by all fields). False, with the error
  // kept for GetMensagemErro, on failure; nothing is raised.
  bool RetornaDataset(TClientDataSet*& PfcdsTemp, const QString& sPfComando, const QString& pTabela = QString(),
                      const QString& pChave = QString());
  // Sends the change log of pCds to pTabela; true without a call when there is nothing to send.
  bool ApplyUpdatesMem(TClientDataSet& pCds, const QString& pTabela, int pMaxErro, const QString& pChave);
  void GravaBanco(const QString& pJson);
  // The JSON write through the caller's dataset: its command text becomes "select * from "
  // table with the key condition; each JSON row is copied into it field by field by name and
  // posted (applying is up to its own handlers). Raises as the server's GravaBanco.
  void GravaBanco(const QString& pJson, TClientDataSet& pDataset);
  // Fills the text column pColuna of every row with the first column of pSQL run per row (its
  // parameters taken from the row's fields of the same name), joined with pSeparador.
  bool PovoaColunaDataset(TClientDataSet& pCds, const QString& pColuna, const QString& pSQL, const QString& pSeparador);

  // ---- Sessions and monitor ----
  void HabilitaMonitor(bool pAtivar);
  void IncluiSessaoUsuario(int Usuario);
  void RemoveSessaoAtiva();
  double RetornaIDSessaoUsuario() const;
  QString RetornaScriptsPendentes() const { return QString(); }

  // ---- Event handlers ----
  void SQLConnectionAfterConnect();
  void cdsPadraoBeforeOpen(TDataSet& DataSet);
  void cdsPadraoAfterPost(TDataSet& DataSet);
  void cdsPadraoAfterCancel(TDataSet& DataSet);
  void cdsPadraoReconcileError(TClientDataSet& DataSet, EReconcileError& E, TUpdateKind UpdateKind,
                               TReconcileAction& Action);
  void SQLMonitor1LogTrace(TSQLMonitor& Sender);
  void tmrMemoriaTimer();
  void tmrDatasnapTimer() {}

 private:
  void cdsTabelaAfterPost(TDataSet& DataSet);
  void cdsTabelaAfterDelete(TDataSet& DataSet);
  QString RetornaChavePrimaria(const QString& Tabela);
  bool ServidorPronto() const;
  void RetornaDatasetUmaVez(TClientDataSet*& PfcdsTemp, bool& criado, const QString& sPfComando, const QString& pTabela,
                            const QString& pChave);

  TdmConexaoServer* FServidor = nullptr;
  QString FMensagemSemServidor;
};

extern TdmConexao* dmConexao;

// A read on the shared connection with its values bound in order (the caller reads and frees it);
// raises when the connection module does not exist or the statement fails.
std::unique_ptr<TSQLDataSet> AbreConsultaConexao(const QString& sql, const QVariantList& valores);

// Every row of a query on the shared connection ("?" marks bound in order), each as its column
// values; raises when there is no connection or the statement fails.
QList<QVariantList> LinhasConexao(const QString& sql, const QVariantList& valores);
