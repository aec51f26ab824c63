/*
 * Turns calls of the server module's methods into remote commands and reads their answers back. A
 * public method lists its parameter types, gets the matching command from Comando, fills the input
 * slots, executes and reads the output slots. Methods that share a signature go through the Chama
 * helpers, while the functions in the unnamed namespace convert components and datasets to and
 * from the forms that can travel. FComandos, the one state added here, keeps a prepared command
 * per method name, so slots are reused between calls and have to be refilled before each
 * execution. Slot numbers follow the order of the parameter list, and a list and its indexes must
 * change together.
 */
#include "core/dmConexaoServerClient.h"

#include <QJsonArray>
#include <QJsonObject>

#include "core/DBXCommand.h"
#include "core/DBXConnection.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"

namespace {

const QString kServerMethod = QStringLiteral("DataSnap.ServerMethod");
// The trailing dot belongs to the prefix: with "EmTransacao" the command text becomes
// "TdmConexaoServer.EmTransacao". The method names passed to Comando are therefore part of the
// remote contract, and renaming one here needs the same name on the server.
const QString kClasseServidor = QStringLiteral("TdmConexaoServer.");

// Shorthands for the four parameter directions, so that a list reads like the server method's
// signature: Ent goes in, Var goes in and comes back, Sai only comes back, and Ret is the result.
// In the lists below the result, where there is one, stands last.
TDBXParameter Ent(TDBXDataType t) { return TDBXParameter(t, pdIn); }
TDBXParameter Var(TDBXDataType t) { return TDBXParameter(t, pdInOut); }
TDBXParameter Sai(TDBXDataType t) { return TDBXParameter(t, pdOut); }
TDBXParameter Ret(TDBXDataType t) { return TDBXParameter(t, pdReturn); }

// Settings keys that never leave the program in an object's JSON form.
bool ChaveSecreta(const QString& nome) {
  // Matches a part of the key in any letter case, so "Password", "User_Password" and "SENHA" are
  // all held back. JSONDoObjeto copies every named setting that this test does not match.
  const QString n = nome.trimmed().toLower();
  return n.contains(QLatin1String("password")) || n.contains(QLatin1String("senha"));
}

// The JSON form of an object argument: {"type": class, "fields": {...}}; null for nil.
QJsonValue JSONDoObjeto(const TComponent* obj) {
  // Null has to be told apart from an object without details: nil becomes a JSON null, while a
  // component of any other class still sends the type "TComponent" and its name.
  if (!obj) return QJsonValue(QJsonValue::Null);
  QJsonObject campos{{QStringLiteral("Name"), obj->Name()}};
  QString tipo = QStringLiteral("TComponent");
  // The dynamic type of the object decides how much is sent. Only a connection contributes more
  // than its name.
  if (auto* c = dynamic_cast<const TSQLConnection*>(obj)) {
    tipo = QStringLiteral("TSQLConnection");
    campos.insert(QStringLiteral("DriverName"), c->DriverName());
    campos.insert(QStringLiteral("ConnectionName"), c->ConnectionName());
    QJsonObject params;
    for (int i = 0; i < c->Params().Count(); ++i) {
      const QString nome = c->Params().Names(i);
      // An entry without a name has no key to be stored under, so it is left out together with the
      // secret ones.
      if (!nome.isEmpty() && !ChaveSecreta(nome)) params.insert(nome, c->Params().ValueFromIndex(i));
    }
    campos.insert(QStringLiteral("Params"), params);
  } else if (dynamic_cast<const TDataSet*>(obj)) {
    // Just the type and the name travel in this form. A dataset's command text, parameters and
    // rows go through LeitorDe instead, in a table parameter.
    tipo = QStringLiteral("TDataSet");
  }
  return QJsonObject{{QStringLiteral("type"), tipo}, {QStringLiteral("fields"), campos}};
}

// A connection rebuilt from its JSON form; nullptr for a null value.
std::unique_ptr<TSQLConnection> ConexaoDoJSON(const QJsonValue& v) {
  // Inverse of JSONDoObjeto for connections. The "type" member is not looked at, and a missing
  // field reads as empty text, so a value that is not an object yields a connection with empty
  // names and no settings copied.
  if (v.isNull() || v.isUndefined()) return nullptr;
  const QJsonObject campos = v.toObject().value(QStringLiteral("fields")).toObject();
  auto c = std::make_unique<TSQLConnection>();
  c->SetName(campos.value(QStringLiteral("Name")).toString());
  c->SetDriverName(campos.value(QStringLiteral("DriverName")).toString());
  c->SetConnectionName(campos.value(QStringLiteral("ConnectionName")).toString());
  const QJsonObject params = campos.value(QStringLiteral("Params")).toObject();
  // toString gives empty text for a JSON value that is not a string; JSONDoObjeto writes the
  // settings as strings, which is the form expected here.
  for (auto it = params.begin(); it != params.end(); ++it) c->Params().SetValues(it.key(), it.value().toString());
  return c;
}

// Describes a dataset by what its class can offer: a command dataset gives text and parameters, a
// client dataset adds its rows, and any other class gives its name alone. The source dataset is
// only read, neither opened nor moved.
TDBXDataSetReader LeitorDe(const TDataSet& ds) {
  TDBXDataSetReader r;
  r.Nome = ds.Name();
  if (auto* sds = dynamic_cast<const TSQLDataSet*>(&ds)) {
    r.CommandText = sds->CommandText();
    r.Params = sds->Params();
  } else if (auto* cds = dynamic_cast<const TClientDataSet*>(&ds)) {
    r.CommandText = cds->CommandText();
    r.Params = cds->Params();
    // Rows are taken only from an open dataset; for a closed one Dados keeps its initial state.
    if (cds->Active()) r.Dados = cds->Data();
  }
  return r;
}

// Both branches write the slot. The command is reused, so leaving it untouched for a nil dataset
// would send the reader of the previous call again.
void DefineDataSet(TDBXParameter& p, const TDataSet* ds) {
  if (ds)
    p.SetDBXReader(LeitorDe(*ds));
  else
    p.SetNull();
}

// Needs no nil branch of its own, since JSONDoObjeto already turns nil into a JSON null.
void DefineObjeto(TDBXParameter& p, const TComponent* obj) { p.SetJSONValue(JSONDoObjeto(obj)); }

}  // namespace

TdmConexaoServerClient::TdmConexaoServerClient(TDBXConnection* ADBXConnection) : TDSAdminClient(ADBXConnection) {}

// The flag is handed to the base class and read back through InstanceOwner in SQLConnection, where
// it decides who frees the returned object.
TdmConexaoServerClient::TdmConexaoServerClient(TDBXConnection* ADBXConnection, bool AInstanceOwner)
    : TDSAdminClient(ADBXConnection, AInstanceOwner) {}

// Defined here and not in the header because FComandos holds unique_ptr to TDBXCommand, which the
// header only declares; deleting the commands needs the full class. They are destroyed before the
// base class part.
TdmConexaoServerClient::~TdmConexaoServerClient() = default;

// Uses find rather than the index operator, so that asking about a method does not add an empty
// entry. The map keeps ownership of the returned command.
TDBXCommand* TdmConexaoServerClient::ComandoPreparado(const QString& Metodo) const {
  const auto it = FComandos.find(Metodo);
  return it == FComandos.end() ? nullptr : it->second.get();
}

// The cache key is the method name alone, and Parametros counts only when the command is first
// built. Two callers using one name with different lists would share the first list, so each name
// needs a single signature.
TDBXCommand& TdmConexaoServerClient::Comando(const QString& Metodo, std::initializer_list<TDBXParameter> Parametros) {
  // Adds an empty slot when the name is new. An empty slot means "not prepared", so a call that
  // failed while creating the command is simply tried again next time.
  auto& slot = FComandos[Metodo];
  if (!slot) {
    auto c = DBXConnection().CreateCommand();
    c->SetCommandType(kServerMethod);
    c->SetText(kClasseServidor + Metodo);
    // The parameter list has to be complete before Prepare, which is called once per command.
    c->Parameters().assign(Parametros.begin(), Parametros.end());
    try {
      c->Prepare();
    } catch (...) {
      // The erase destroys the entry that slot refers to, so slot must not be touched after it;
      // the exception goes on to the caller.
      FComandos.erase(Metodo);
      throw;
    }
    // Stored only after Prepare has succeeded, so a filled slot is a prepared command.
    slot = std::move(c);
  }
  // The reference stays valid while other methods add their commands, because inserting into a
  // std::map does not move existing entries.
  return *slot;
}

// ---------------------------------------------------------------------------------------------
// Shapes shared by several methods

void TdmConexaoServerClient::ChamaEvento(const QString& Metodo, const TComponent* Sender) {
  // The sender goes in as a description, not as a live object: whatever the server does to its
  // copy does not come back.
  TDBXCommand& c = Comando(Metodo, {Ent(dbxJSONValue)});
  DefineObjeto(c.Parameter(0), Sender);
  c.ExecuteUpdate();
}

void TdmConexaoServerClient::ChamaEventoDataSet(const QString& Metodo, const TDataSet* DataSet) {
  // Input only, so the server works on a snapshot of the dataset and its changes are not returned.
  // ExecutaDMLParam, which needs values back, builds its own command for that reason.
  TDBXCommand& c = Comando(Metodo, {Ent(dbxTable)});
  DefineDataSet(c.Parameter(0), DataSet);
  c.ExecuteUpdate();
}

void TdmConexaoServerClient::ChamaSemArgumentos(const QString& Metodo) { Comando(Metodo, {}).ExecuteUpdate(); }

bool TdmConexaoServerClient::ChamaBooleano(const QString& Metodo) {
  // With no arguments the result is the only parameter, hence slot 0.
  TDBXCommand& c = Comando(Metodo, {Ret(dbxBoolean)});
  c.ExecuteUpdate();
  return c.Parameter(0).GetBoolean();
}

void TdmConexaoServerClient::ChamaTexto(const QString& Metodo, const QString& Texto) {
  TDBXCommand& c = Comando(Metodo, {Ent(dbxWideString)});
  c.Parameter(0).SetWideString(Texto);
  c.ExecuteUpdate();
}

// ---------------------------------------------------------------------------------------------
// Module, timer, dataset and provider events

void TdmConexaoServerClient::DSServerModuleCreate(const TComponent* Sender) {
  ChamaEvento("DSServerModuleCreate", Sender);
}
void TdmConexaoServerClient::DSServerModuleDestroy(const TComponent* Sender) {
  ChamaEvento("DSServerModuleDestroy", Sender);
}
void TdmConexaoServerClient::tmrSessoesTimer(const TComponent* Sender) { ChamaEvento("tmrSessoesTimer", Sender); }
void TdmConexaoServerClient::SQLConnection1BeforeDisconnect(const TComponent* Sender) {
  ChamaEvento("SQLConnection1BeforeDisconnect", Sender);
}
void TdmConexaoServerClient::SQLConnectionAfterConnect(const TComponent* Sender) {
  ChamaEvento("SQLConnectionAfterConnect", Sender);
}
void TdmConexaoServerClient::tmrMemoriaTimer(const TComponent* Sender) { ChamaEvento("tmrMemoriaTimer", Sender); }

void TdmConexaoServerClient::sdsPadraoBeforeOpen(const TDataSet* DataSet) {
  ChamaEventoDataSet("sdsPadraoBeforeOpen", DataSet);
}
void TdmConexaoServerClient::sdsPadraoAfterOpen(const TDataSet* DataSet) {
  ChamaEventoDataSet("sdsPadraoAfterOpen", DataSet);
}
void TdmConexaoServerClient::sdsConsultaAfterOpen(const TDataSet* DataSet) {
  ChamaEventoDataSet("sdsConsultaAfterOpen", DataSet);
}
void TdmConexaoServerClient::sdsAgendaAfterOpen(const TDataSet* DataSet) {
  ChamaEventoDataSet("sdsAgendaAfterOpen", DataSet);
}
// The three cds events usually concern client datasets, and for an open one the call carries its
// whole row data, not only the text and parameters.
void TdmConexaoServerClient::cdsPadraoAfterPost(const TDataSet* DataSet) {
  ChamaEventoDataSet("cdsPadraoAfterPost", DataSet);
}
void TdmConexaoServerClient::cdsPadraoAfterCancel(const TDataSet* DataSet) {
  ChamaEventoDataSet("cdsPadraoAfterCancel", DataSet);
}
void TdmConexaoServerClient::cdsPadraoAfterDelete(const TDataSet* DataSet) {
  ChamaEventoDataSet("cdsPadraoAfterDelete", DataSet);
}

void TdmConexaoServerClient::dspGravaRegistroGetTableName(const TComponent* Sender, const TDataSet* DataSet,
                                                          QString& TableName) {
  // TableName travels both ways: its present value is loaded before the call, and the variable is
  // replaced by what the slot holds afterwards.
  TDBXCommand& c = Comando("dspGravaRegistroGetTableName", {Ent(dbxJSONValue), Ent(dbxTable), Var(dbxWideString)});
  DefineObjeto(c.Parameter(0), Sender);
  DefineDataSet(c.Parameter(1), DataSet);
  c.Parameter(2).SetWideString(TableName);
  c.ExecuteUpdate();
  TableName = c.Parameter(2).GetWideString();
}

void TdmConexaoServerClient::dspExecutaDMLParamDSAfterExecute(const TComponent* Sender, QVariant& OwnerData) {
  TDBXCommand& c = Comando("dspExecutaDMLParamDSAfterExecute", {Ent(dbxJSONValue), Var(dbxVariant)});
  DefineObjeto(c.Parameter(0), Sender);
  c.Parameter(1).SetVariant(OwnerData);
  c.ExecuteUpdate();
  OwnerData = c.Parameter(1).GetVariant();
}

// ---------------------------------------------------------------------------------------------
// Connection management

void TdmConexaoServerClient::RemoveListaConexao(int iPfConexao) {
  TDBXCommand& c = Comando("RemoveListaConexao", {Ent(dbxInt32)});
  c.Parameter(0).SetInt32(iPfConexao);
  c.ExecuteUpdate();
}

TSQLConnection* TdmConexaoServerClient::SQLConnection() {
  TDBXCommand& c = Comando("SQLConnection", {Ret(dbxJSONValue)});
  c.ExecuteUpdate();
  // The answer is a description, so each call builds a new local connection object that is
  // separate from the server's own session.
  std::unique_ptr<TSQLConnection> conexao = ConexaoDoJSON(c.Parameter(0).GetJSONValue());
  // The plain pointer is taken first, because conexao is empty after either branch below.
  TSQLConnection* resultado = conexao.get();
  // As instance owner the proxy leaves the object with the command, and the pointer must not be
  // kept past the next call of this method. Otherwise release gives it up without deleting it, and
  // the caller has to.
  if (InstanceOwner())
    c.FreeOnExecute(std::move(conexao));
  else
    conexao.release();
  return resultado;
}

QString TdmConexaoServerClient::AtribuiConexao() {
  TDBXCommand& c = Comando("AtribuiConexao", {Ret(dbxWideString)});
  c.ExecuteUpdate();
  return c.Parameter(0).GetWideString();
}

bool TdmConexaoServerClient::ConectaBanco(bool bPfConecta, QString& pBancoDados, QString& pDriverBanco,
                                          QString& pDataBase, QString& pEspelhado) {
  // Slot 0 is the input flag, slots 1 to 4 are the var texts in signature order, and slot 5 is the
  // result.
  TDBXCommand& c = Comando("ConectaBanco", {Ent(dbxBoolean), Var(dbxWideString), Var(dbxWideString), Var(dbxWideString),
                                            Var(dbxWideString), Ret(dbxBoolean)});
  c.Parameter(0).SetBoolean(bPfConecta);
  c.Parameter(1).SetWideString(pBancoDados);
  c.Parameter(2).SetWideString(pDriverBanco);
  c.Parameter(3).SetWideString(pDataBase);
  c.Parameter(4).SetWideString(pEspelhado);
  c.ExecuteUpdate();
  // The four texts are overwritten whatever the result is, so a caller that needs its old values
  // after a false must keep copies.
  pBancoDados = c.Parameter(1).GetWideString();
  pDriverBanco = c.Parameter(2).GetWideString();
  pDataBase = c.Parameter(3).GetWideString();
  pEspelhado = c.Parameter(4).GetWideString();
  return c.Parameter(5).GetBoolean();
}

void TdmConexaoServerClient::HabilitaMonitor(bool pAtivar) {
  TDBXCommand& c = Comando("HabilitaMonitor", {Ent(dbxBoolean)});
  c.Parameter(0).SetBoolean(pAtivar);
  c.ExecuteUpdate();
}

bool TdmConexaoServerClient::MostraMonitor(const QString& pID, TDBXStreamValue& pFileStr) {
  // Slot 1 is output only and is not filled before the call; the content pFileStr had on entry is
  // not sent, and it is replaced even when the result is false.
  TDBXCommand& c = Comando("MostraMonitor", {Ent(dbxWideString), Sai(dbxStream), Ret(dbxBoolean)});
  c.Parameter(0).SetWideString(pID);
  c.ExecuteUpdate();
  pFileStr = c.Parameter(1).GetStream();
  return c.Parameter(2).GetBoolean();
}

// Sent as an object description: a connection arrives with driver and settings, any other
// component with type and name alone.
void TdmConexaoServerClient::SetaConexao(const TComponent* apl) { ChamaEvento("SetaConexao", apl); }

// ---------------------------------------------------------------------------------------------
// SQL interface

bool TdmConexaoServerClient::EmTransacao() { return ChamaBooleano("EmTransacao"); }
// The in-process method takes an optional SoLeitura flag; this call sends no argument, so a
// read-only transaction cannot be asked for here.
bool TdmConexaoServerClient::IniciaTransacao() { return ChamaBooleano("IniciaTransacao"); }
bool TdmConexaoServerClient::ComitaTransacao() { return ChamaBooleano("ComitaTransacao"); }
bool TdmConexaoServerClient::RollbackTransacao() { return ChamaBooleano("RollbackTransacao"); }

void TdmConexaoServerClient::SetMensagemErro(const QString& sPfMensagemErro) {
  ChamaTexto("SetMensagemErro", sPfMensagemErro);
}

QString TdmConexaoServerClient::GetMensagemErro() {
  TDBXCommand& c = Comando("GetMensagemErro", {Ret(dbxWideString)});
  c.ExecuteUpdate();
  return c.Parameter(0).GetWideString();
}

void TdmConexaoServerClient::IncluiSessaoUsuario(int Usuario, const QString& pExeName) {
  TDBXCommand& c = Comando("IncluiSessaoUsuario", {Ent(dbxInt32), Ent(dbxWideString)});
  c.Parameter(0).SetInt32(Usuario);
  c.Parameter(1).SetWideString(pExeName);
  c.ExecuteUpdate();
}

void TdmConexaoServerClient::RemoveSessaoAtiva() { ChamaSemArgumentos("RemoveSessaoAtiva"); }
void TdmConexaoServerClient::VerificaAtividadeCliente() { ChamaSemArgumentos("VerificaAtividadeCliente"); }
void TdmConexaoServerClient::CriadmServer() { ChamaSemArgumentos("CriadmServer"); }

// Identifiers travel as doubles, which hold whole numbers exactly up to 2^53. The server's session
// field starts at -1, the value to expect while no session has been registered.
double TdmConexaoServerClient::RetornaIDSessaoUsuario() {
  TDBXCommand& c = Comando("RetornaIDSessaoUsuario", {Ret(dbxDouble)});
  c.ExecuteUpdate();
  return c.Parameter(0).GetDouble();
}

double TdmConexaoServerClient::RetornaIDGeralBD() {
  TDBXCommand& c = Comando("RetornaIDGeralBD", {Ret(dbxDouble)});
  c.ExecuteUpdate();
  return c.Parameter(0).GetDouble();
}

QString TdmConexaoServerClient::RetornaIDBD() {
  TDBXCommand& c = Comando("RetornaIDBD", {Ret(dbxWideString)});
  c.ExecuteUpdate();
  return c.Parameter(0).GetWideString();
}

// With pClonaConexao true the statement runs outside the open transaction, so a later
// RollbackTransacao does not undo it.
bool TdmConexaoServerClient::ExecutaDML(const QString& sPfComando, bool pClonaConexao) {
  TDBXCommand& c = Comando("ExecutaDML", {Ent(dbxWideString), Ent(dbxBoolean), Ret(dbxBoolean)});
  c.Parameter(0).SetWideString(sPfComando);
  c.Parameter(1).SetBoolean(pClonaConexao);
  c.ExecuteUpdate();
  return c.Parameter(2).GetBoolean();
}

bool TdmConexaoServerClient::ExecutaDMLParam(TSQLDataSet& sdsPfDataset) {
  TDBXCommand& c = Comando("ExecutaDMLParam", {Var(dbxTable), Ret(dbxBoolean)});
  DefineDataSet(c.Parameter(0), &sdsPfDataset);
  c.ExecuteUpdate();
  // A null slot has no reader to take values from, and the dataset then keeps its parameters as
  // they were. Only parameter values are copied back, not the command text, and this happens
  // before the result is looked at.
  if (!c.Parameter(0).IsNull()) sdsPfDataset.Params().AssignValues(c.Parameter(0).GetDBXReader().Params);
  return c.Parameter(1).GetBoolean();
}

// Empty text stands for no row, a NULL and an error alike, so the value alone does not tell a
// caller which one happened.
QString TdmConexaoServerClient::ExecutaSQLString(const QString& sPfComando) {
  TDBXCommand& c = Comando("ExecutaSQLString", {Ent(dbxWideString), Ret(dbxWideString)});
  c.Parameter(0).SetWideString(sPfComando);
  c.ExecuteUpdate();
  return c.Parameter(1).GetWideString();
}

// A NULL column gives 0, while no row or an error gives -1. For a column that can itself hold -1
// the two cases look the same.
int TdmConexaoServerClient::ExecutaSQLInteger(const QString& sPfComando) {
  TDBXCommand& c = Comando("ExecutaSQLInteger", {Ent(dbxWideString), Ret(dbxInt32)});
  c.Parameter(0).SetWideString(sPfComando);
  c.ExecuteUpdate();
  return c.Parameter(1).GetInt32();
}

double TdmConexaoServerClient::ExecutaSQLFloat(const QString& sPfComando) {
  TDBXCommand& c = Comando("ExecutaSQLFloat", {Ent(dbxWideString), Ret(dbxDouble)});
  c.Parameter(0).SetWideString(sPfComando);
  c.ExecuteUpdate();
  return c.Parameter(1).GetDouble();
}

bool TdmConexaoServerClient::ExecutaDireto(const QString& sPfComando) {
  TDBXCommand& c = Comando("ExecutaDireto", {Ent(dbxWideString), Ret(dbxBoolean)});
  c.Parameter(0).SetWideString(sPfComando);
  c.ExecuteUpdate();
  return c.Parameter(1).GetBoolean();
}

void TdmConexaoServerClient::FechaSds(const QString& pNomeSds) { ChamaTexto("FechaSds", pNomeSds); }
void TdmConexaoServerClient::SetChaveSdsConsulta(const QString& pChave) { ChamaTexto("SetChaveSdsConsulta", pChave); }
// There is no result to test: a refused document or row shows only as an exception raised by the
// call.
void TdmConexaoServerClient::GravaBanco(const QString& pJson) { ChamaTexto("GravaBanco", pJson); }

bool TdmConexaoServerClient::ApplyUpdatesMem(const QVariant& pDelta, const QString& pTabela, int pMaxErro,
                                             const QString& pChave) {
  // The delta is sent as a variant, where the in-process method takes a TDataPacket. With pMaxErro
  // 2, two refused rows still give true and a third gives false; with 0 or -1 a single refused row
  // gives false.
  TDBXCommand& c = Comando("ApplyUpdatesMem",
                           {Ent(dbxVariant), Ent(dbxWideString), Ent(dbxInt32), Ent(dbxWideString), Ret(dbxBoolean)});
  c.Parameter(0).SetVariant(pDelta);
  c.Parameter(1).SetWideString(pTabela);
  c.Parameter(2).SetInt32(pMaxErro);
  c.Parameter(3).SetWideString(pChave);
  c.ExecuteUpdate();
  return c.Parameter(4).GetBoolean();
}

// ---------------------------------------------------------------------------------------------
// Provider interface

QVariant TdmConexaoServerClient::AS_ApplyUpdates(const QString& ProviderName, const QVariant& DeltaStream,
                                                 int MaxErrors, int& ErrorCount,
                                                 const TDBXStreamValue& OwnerDataStream) {
  TDBXCommand& c = Comando("AS_ApplyUpdates", {Ent(dbxWideString), Ent(dbxVariant), Ent(dbxInt32), Sai(dbxInt32),
                                               Ent(dbxStream), Ret(dbxVariant)});
  c.Parameter(0).SetWideString(ProviderName);
  c.Parameter(1).SetVariant(DeltaStream);
  c.Parameter(2).SetInt32(MaxErrors);
  // Slot 3 is skipped on purpose: it is the output ErrorCount, whose value on entry is not sent.
  // The owner data therefore goes to slot 4, its place in the signature.
  c.Parameter(4).SetStream(OwnerDataStream);
  c.ExecuteUpdate();
  ErrorCount = c.Parameter(3).GetInt32();
  return c.Parameter(5).GetVariant();
}

QVariant TdmConexaoServerClient::AS_GetRecords(const QString& ProviderName, int Count, int& RecsOut, int Options,
                                               const QString& CommandText, const TDBXStreamValue& ParamReader,
                                               const TDBXStreamValue& OwnerDataStream) {
  TDBXCommand& c = Comando("AS_GetRecords", {Ent(dbxWideString), Ent(dbxInt32), Sai(dbxInt32), Ent(dbxInt32),
                                             Ent(dbxWideString), Ent(dbxStream), Ent(dbxStream), Ret(dbxVariant)});
  c.Parameter(0).SetWideString(ProviderName);
  c.Parameter(1).SetInt32(Count);
  // Slot 2 is the output RecsOut and is not filled, so Options goes to slot 3.
  c.Parameter(3).SetInt32(Options);
  c.Parameter(4).SetWideString(CommandText);
  // Slots 5 and 6 have the same type, so swapping the parameter stream and the owner data would
  // pass the compiler unnoticed.
  c.Parameter(5).SetStream(ParamReader);
  c.Parameter(6).SetStream(OwnerDataStream);
  c.ExecuteUpdate();
  RecsOut = c.Parameter(2).GetInt32();
  return c.Parameter(7).GetVariant();
}

QVariant TdmConexaoServerClient::AS_DataRequest(const QString& ProviderName, const QVariant& DataStream) {
  TDBXCommand& c = Comando("AS_DataRequest", {Ent(dbxWideString), Ent(dbxVariant), Ret(dbxVariant)});
  c.Parameter(0).SetWideString(ProviderName);
  c.Parameter(1).SetVariant(DataStream);
  c.ExecuteUpdate();
  return c.Parameter(2).GetVariant();
}

// The names come back as one text, exactly as the server joined them; nothing is split here.
QString TdmConexaoServerClient::AS_GetProviderNames() {
  TDBXCommand& c = Comando("AS_GetProviderNames", {Ret(dbxWideString)});
  c.ExecuteUpdate();
  return c.Parameter(0).GetWideString();
}

QVariant TdmConexaoServerClient::AS_GetParams(const QString& ProviderName, const TDBXStreamValue& OwnerDataStream) {
  TDBXCommand& c = Comando("AS_GetParams", {Ent(dbxWideString), Ent(dbxStream), Ret(dbxVariant)});
  c.Parameter(0).SetWideString(ProviderName);
  c.Parameter(1).SetStream(OwnerDataStream);
  c.ExecuteUpdate();
  return c.Parameter(2).GetVariant();
}

QVariant TdmConexaoServerClient::AS_RowRequest(const QString& ProviderName, const QVariant& RowStream, int RequestType,
                                               const TDBXStreamValue& OwnerDataStream) {
  // The result is in slot 4, after four inputs; none of the arguments is changed for the caller.
  TDBXCommand& c =
      Comando("AS_RowRequest", {Ent(dbxWideString), Ent(dbxVariant), Ent(dbxInt32), Ent(dbxStream), Ret(dbxVariant)});
  c.Parameter(0).SetWideString(ProviderName);
  c.Parameter(1).SetVariant(RowStream);
  c.Parameter(2).SetInt32(RequestType);
  c.Parameter(3).SetStream(OwnerDataStream);
  c.ExecuteUpdate();
  return c.Parameter(4).GetVariant();
}

void TdmConexaoServerClient::AS_Execute(const QString& ProviderName, const QString& CommandText,
                                        const TDBXStreamValue& ParamReader, const TDBXStreamValue& OwnerDataStream) {
  // No slot carries anything back, so the caller learns of a failure only through an exception.
  // Slots 0 and 1 are both texts, and their order is the only thing that tells provider from
  // command.
  TDBXCommand& c = Comando("AS_Execute", {Ent(dbxWideString), Ent(dbxWideString), Ent(dbxStream), Ent(dbxStream)});
  c.Parameter(0).SetWideString(ProviderName);
  c.Parameter(1).SetWideString(CommandText);
  c.Parameter(2).SetStream(ParamReader);
  c.Parameter(3).SetStream(OwnerDataStream);
  c.ExecuteUpdate();
}
