#pragma once
// Client-side proxy of the server module's methods for the remote edition, where
// TdmConexaoServer runs in an application server and is reached through remote server-method
// calls. This program calls its server module directly; the proxy serves only the remote roads
// of the command dataset and of the shared controls, which this program never takes.
//
// One call of a method M: on first use a command "DataSnap.ServerMethod" with the text
// "TdmConexaoServer.M" is created and prepared (later calls reuse it); the arguments are set by
// position (texts, integers, Booleans, variants as such; a dataset as a reader over it; any other
// object as its JSON form, nil as null; a stream as a stream or null); the command runs; the var
// and out arguments and then the result are read back by position. Errors of the call raise to
// the caller; methods that report failure by their result do so here too, the reason read with
// GetMensagemErro. One thread at a time.

#include <QString>
#include <QVariant>
#include <map>
#include <memory>

#include "core/DBXParameter.h"
#include "core/DSAdminClient.h"

class TComponent;
class TDBXCommand;
class TDataSet;
class TSQLConnection;
class TSQLDataSet;

class TdmConexaoServerClient : public TDSAdminClient {
 public:
  explicit TdmConexaoServerClient(TDBXConnection* ADBXConnection);
  TdmConexaoServerClient(TDBXConnection* ADBXConnection, bool AInstanceOwner);
  ~TdmConexaoServerClient() override;

  // ---- Module and timer events ----
  void DSServerModuleCreate(const TComponent* Sender);
  void DSServerModuleDestroy(const TComponent* Sender);
  void tmrSessoesTimer(const TComponent* Sender);
  void SQLConnection1BeforeDisconnect(const TComponent* Sender);
  void SQLConnectionAfterConnect(const TComponent* Sender);
  void tmrMemoriaTimer(const TComponent* Sender);

  // ---- Dataset and provider events ----
  void sdsPadraoBeforeOpen(const TDataSet* DataSet);
  void sdsPadraoAfterOpen(const TDataSet* DataSet);
  void sdsConsultaAfterOpen(const TDataSet* DataSet);
  void sdsAgendaAfterOpen(const TDataSet* DataSet);
  void cdsPadraoAfterPost(const TDataSet* DataSet);
  void cdsPadraoAfterCancel(const TDataSet* DataSet);
  void cdsPadraoAfterDelete(const TDataSet* DataSet);
  void dspGravaRegistroGetTableName(const TComponent* Sender, const TDataSet* DataSet, QString& TableName);
  void dspExecutaDMLParamDSAfterExecute(const TComponent* Sender, QVariant& OwnerData);

  // ---- Connection management (remote edition only) ----
  void RemoveListaConexao(int iPfConexao);
  // The server's connection rebuilt from its JSON form (nullptr for nil). With the instance-owner
  // flag the proxy frees it on the next call of this method or when it goes; otherwise the
  // caller owns it.
  TSQLConnection* SQLConnection();
  QString AtribuiConexao();
  bool ConectaBanco(bool bPfConecta, QString& pBancoDados, QString& pDriverBanco, QString& pDataBase,
                    QString& pEspelhado);
  void HabilitaMonitor(bool pAtivar);
  // pFileStr: the monitor file's bytes, nullopt when the server sent none.
  bool MostraMonitor(const QString& pID, TDBXStreamValue& pFileStr);
  void SetaConexao(const TComponent* apl);

  // ---- SQL interface ----
  bool EmTransacao();
  bool IniciaTransacao();
  bool ComitaTransacao();
  bool RollbackTransacao();
  void SetMensagemErro(const QString& sPfMensagemErro);
  QString GetMensagemErro();
  void IncluiSessaoUsuario(int Usuario, const QString& pExeName);
  void RemoveSessaoAtiva();
  void VerificaAtividadeCliente();
  void CriadmServer();
  double RetornaIDSessaoUsuario();
  double RetornaIDGeralBD();
  QString RetornaIDBD();
  bool ExecutaDML(const QString& sPfComando, bool pClonaConexao);
  // The dataset goes as a reader over its text and parameters; the parameter values the server
  // hands back are written into it.
  bool ExecutaDMLParam(TSQLDataSet& sdsPfDataset);
  QString ExecutaSQLString(const QString& sPfComando);
  int ExecutaSQLInteger(const QString& sPfComando);
  double ExecutaSQLFloat(const QString& sPfComando);
  bool ExecutaDireto(const QString& sPfComando);
  void FechaSds(const QString& pNomeSds);
  void SetChaveSdsConsulta(const QString& pChave);
  void GravaBanco(const QString& pJson);
  bool ApplyUpdatesMem(const QVariant& pDelta, const QString& pTabela, int pMaxErro, const QString& pChave);

  // ---- Provider interface ----
  QVariant AS_ApplyUpdates(const QString& ProviderName, const QVariant& DeltaStream, int MaxErrors, int& ErrorCount,
                           const TDBXStreamValue& OwnerDataStream);
  QVariant AS_GetRecords(const QString& ProviderName, int Count, int& RecsOut, int Options, const QString& CommandText,
                         const TDBXStreamValue& ParamReader, const TDBXStreamValue& OwnerDataStream);
  QVariant AS_DataRequest(const QString& ProviderName, const QVariant& DataStream);
  QString AS_GetProviderNames();
  QVariant AS_GetParams(const QString& ProviderName, const TDBXStreamValue& OwnerDataStream);
  QVariant AS_RowRequest(const QString& ProviderName, const QVariant& RowStream, int RequestType,
                         const TDBXStreamValue& OwnerDataStream);
  void AS_Execute(const QString& ProviderName, const QString& CommandText, const TDBXStreamValue& ParamReader,
                  const TDBXStreamValue& OwnerDataStream);

  // The prepared command of a method, nullptr before its first call.
  TDBXCommand* ComandoPreparado(const QString& Metodo) const;

 private:
  // The method's command (created and prepared on first use with the given parameter list).
  TDBXCommand& Comando(const QString& Metodo, std::initializer_list<TDBXParameter> Parametros);
  void ChamaEvento(const QString& Metodo, const TComponent* Sender);
  void ChamaEventoDataSet(const QString& Metodo, const TDataSet* DataSet);
  void ChamaSemArgumentos(const QString& Metodo);
  bool ChamaBooleano(const QString& Metodo);
  void ChamaTexto(const QString& Metodo, const QString& Texto);

  std::map<QString, std::unique_ptr<TDBXCommand>> FComandos;
};
