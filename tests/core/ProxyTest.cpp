// The remote-call proxy of the server module, with a server of the test's own behind the
// remote-call connection: the commands it prepares and reuses, the parameters by position, what
// comes back, and the command dataset's remote road. Where a real server module answers, it is
// the in-process TdmConexaoServer on a Firebird database.

#include <gtest/gtest.h>

#include <QJsonObject>
#include <functional>
#include <map>
#include <memory>

#include "core/DBXCommand.h"
#include "core/DBXConnection.h"
#include "core/SQLConnectionDataSnap.h"
#include "core/SQLDataSetQuarn.h"
#include "core/dmConexaoServerClient.h"
#include "platform/data/SQLDataSet.h"
#include "tests/core/ConexaoTeste.h"

namespace {

// A server behind the remote-call connection: one handler per "TdmConexaoServer.Method"; it
// records what was prepared and executed.
class TServidorTeste : public TDBXConnection {
 public:
  using TMetodo = std::function<void(TDBXCommand&)>;
  // The key is the full command text, such as "TdmConexaoServer.ExecutaDML", so a handler is found
  // only when the proxy sends exactly that text.
  std::map<QString, TMetodo> Metodos;
  bool AceitaQualquer = false;  // methods without a handler run and answer nothing
  // Grows once for each accepted preparation, while Executados grows once for each run. Comparing
  // the two shows whether a command was reused.
  QStringList Preparados;
  QStringList Executados;

  // Takes the bare method name and adds the module prefix. A second definition under the same name
  // replaces the first. Handlers often capture locals of the test by reference, so they must not
  // run after those are gone.
  void Define(const QString& metodo, TMetodo m) {
    Metodos[QStringLiteral("TdmConexaoServer.") + metodo] = std::move(m);
  }

  // Refuses by exception, and before recording, so Preparados holds only the commands that were
  // accepted.
  void PrepareCommand(TDBXCommand& c) override {
    if (c.CommandType() != QLatin1String("DataSnap.ServerMethod"))
      throw EDatabaseError("tipo de comando inesperado: " + c.CommandType());
    if (!AceitaQualquer && !Metodos.count(c.Text())) throw EDatabaseError("método desconhecido: " + c.Text());
    Preparados << c.Text();
  }
  void ExecuteCommand(TDBXCommand& c) override {
    // Recorded before the handler runs, so a call whose handler throws still counts as executed.
    // Without a handler the parameters stay as the proxy left them.
    Executados << c.Text();
    if (auto it = Metodos.find(c.Text()); it != Metodos.end()) it->second(c);
  }
};

// The parameter list of a command: "direction type" per position.
QString Forma(const TDBXCommand& c) {
  // Both tables are indexed directly by the enum values, so their order must follow the enums:
  // direction 3 reads "return" and type 1 reads "Int32". A value inserted in the middle of an enum
  // needs its name at the same position here.
  static const char* direcoes[] = {"in", "out", "inout", "return"};
  static const char* tipos[] = {"WideString", "Int32", "Boolean", "Double", "Variant", "JSON", "Stream", "Table"};
  QStringList partes;
  for (const TDBXParameter& p : c.Parameters())
    partes << QString("%1 %2").arg(direcoes[p.Direction()], tipos[p.DataType()]);
  // A command without parameters gives an empty string, which is what the RemoveSessaoAtiva row
  // below expects.
  return partes.join(", ");
}

TEST(Proxy, ACreationWithoutConnectionFailsWithTheBasesMessage) {
  try {
    // The null connection is refused in the constructor itself, before any method is called.
    TdmConexaoServerClient proxy(nullptr);
    FAIL() << "no error raised";
  } catch (const EDatabaseError& e) {
    // The text is compared exactly, including the two blanks after the first sentence.
    EXPECT_EQ(e.Message(), QString("Connection cannot be nil.  Make sure the connection has been opened."));
  }
  TServidorTeste servidor;
  // Ownership of returned objects is on unless the second argument turns it off.
  EXPECT_TRUE(TdmConexaoServerClient(&servidor).InstanceOwner());
  EXPECT_FALSE(TdmConexaoServerClient(&servidor, false).InstanceOwner());
}

TEST(Proxy, EachMethodPreparesOneCommandOnFirstUseAndReusesIt) {
  TServidorTeste servidor;
  int chamadas = 0;
  // The result is the text length plus a running count: "abc" gives 3 + 0 = 3 on the first call
  // and 3 + 1 = 4 on the second. Different answers to the same argument show that the result comes
  // from the server each time.
  servidor.Define("ExecutaSQLInteger",
                  [&](TDBXCommand& c) { c.Parameter(1).SetInt32(c.Parameter(0).GetWideString().size() + chamadas++); });
  TdmConexaoServerClient proxy(&servidor);
  EXPECT_EQ(proxy.ComandoPreparado("ExecutaSQLInteger"), nullptr);
  EXPECT_EQ(proxy.ExecutaSQLInteger("abc"), 3);
  // Kept to compare addresses later: the second call must leave the same command in place, not an
  // equal new one.
  TDBXCommand* comando = proxy.ComandoPreparado("ExecutaSQLInteger");
  ASSERT_NE(comando, nullptr);
  EXPECT_EQ(comando->CommandType(), QString("DataSnap.ServerMethod"));
  EXPECT_EQ(comando->Text(), QString("TdmConexaoServer.ExecutaSQLInteger"));
  EXPECT_EQ(proxy.ExecutaSQLInteger("abc"), 4);
  EXPECT_EQ(proxy.ComandoPreparado("ExecutaSQLInteger"), comando);
  // One preparation against two executions is the whole point of the reuse.
  EXPECT_EQ(servidor.Preparados, QStringList{"TdmConexaoServer.ExecutaSQLInteger"});
  EXPECT_EQ(servidor.Executados.size(), 2);
}

TEST(Proxy, AMethodTheServerRefusesToPrepareIsTriedAgainOnTheNextCall) {
  TServidorTeste servidor;
  TdmConexaoServerClient proxy(&servidor);
  // No handler is defined yet, so PrepareCommand throws. The proxy must not keep the command that
  // failed, or the next call would run one that was never prepared.
  EXPECT_THROW(proxy.RetornaIDBD(), EDatabaseError);
  EXPECT_EQ(proxy.ComandoPreparado("RetornaIDBD"), nullptr);
  // With the method now known, the same proxy prepares it and succeeds. It takes no arguments, so
  // its result sits at position 0.
  servidor.Define("RetornaIDBD", [](TDBXCommand& c) { c.Parameter(0).SetWideString("77"); });
  EXPECT_EQ(proxy.RetornaIDBD(), QString("77"));
}

// The positions a server reads and writes: the arguments in call order, then the result.
TEST(Proxy, ParametersFollowTheArgumentsThenTheResult) {
  TServidorTeste servidor;
  // Lets every call below run without a handler. The values returned are ignored because only the
  // shape of each command is checked.
  servidor.AceitaQualquer = true;
  TdmConexaoServerClient proxy(&servidor);
  QString a, b, c, d, tabela;
  QVariant dono;
  int n = 0;
  TDBXStreamValue fluxo;
  proxy.ConectaBanco(true, a, b, c, d);
  proxy.ExecutaDML("x", true);
  proxy.MostraMonitor("1", fluxo);
  // The two absent streams still take up positions 5 and 6, so the result stays at position 7
  // whether or not they carry data.
  proxy.AS_GetRecords("dsp", -1, n, 0, "", std::nullopt, std::nullopt);
  proxy.AS_ApplyUpdates("dsp", QVariant(), 0, n, std::nullopt);
  proxy.dspGravaRegistroGetTableName(nullptr, nullptr, tabela);
  proxy.dspExecutaDMLParamDSAfterExecute(nullptr, dono);
  proxy.ApplyUpdatesMem(QVariant(), "T", 0, "");
  proxy.IncluiSessaoUsuario(1, "x");
  proxy.RetornaIDSessaoUsuario();
  proxy.SQLConnection();
  proxy.RemoveSessaoAtiva();

  const std::pair<const char*, const char*> formas[] = {
      {"ConectaBanco",
       "in Boolean, inout WideString, inout WideString, inout WideString, inout WideString, return Boolean"},
      {"ExecutaDML", "in WideString, in Boolean, return Boolean"},
      {"MostraMonitor", "in WideString, out Stream, return Boolean"},
      {"AS_GetRecords",
       "in WideString, in Int32, out Int32, in Int32, in WideString, in Stream, in Stream, return Variant"},
      {"AS_ApplyUpdates", "in WideString, in Variant, in Int32, out Int32, in Stream, return Variant"},
      {"dspGravaRegistroGetTableName", "in JSON, in Table, inout WideString"},
      {"dspExecutaDMLParamDSAfterExecute", "in JSON, inout Variant"},
      {"ApplyUpdatesMem", "in Variant, in WideString, in Int32, in WideString, return Boolean"},
      {"IncluiSessaoUsuario", "in Int32, in WideString"},
      {"RetornaIDSessaoUsuario", "return Double"},
      {"SQLConnection", "return JSON"},
      {"RemoveSessaoAtiva", ""},
  };
  // A command exists only after its method has been called, so a row added to the table needs a
  // matching call above. Otherwise ComandoPreparado gives null and the assertion stops the test.
  for (const auto& [metodo, forma] : formas) {
    TDBXCommand* comando = proxy.ComandoPreparado(metodo);
    ASSERT_NE(comando, nullptr) << metodo;
    EXPECT_EQ(Forma(*comando), QString(forma)) << metodo;
  }
}

TEST(Proxy, VarAndOutArgumentsAndResultsComeBack) {
  TServidorTeste servidor;
  servidor.Define("ConectaBanco", [](TDBXCommand& c) {
    ASSERT_TRUE(c.Parameter(0).GetBoolean());
    // Positions 1 to 4 are read before being written, which proves that each text travels both
    // ways: "d" goes out and "d!" comes back, and an empty text comes back as "!".
    for (int i = 1; i <= 4; ++i) c.Parameter(i).SetWideString(c.Parameter(i).GetWideString() + "!");
    c.Parameter(5).SetBoolean(true);
  });
  servidor.Define("AS_ApplyUpdates", [](TDBXCommand& c) {
    EXPECT_EQ(c.Parameter(4).GetStream(), TDBXStreamValue(QByteArray("dono")));
    // Derived from the input at position 2, so the 4 passed below comes back as 4 + 1 = 5. The
    // caller's variable starts at -1 and can only become 5 through this write.
    c.Parameter(3).SetInt32(c.Parameter(2).GetInt32() + 1);
    c.Parameter(5).SetVariant(QVariant(QStringLiteral("resposta")));
  });
  servidor.Define("MostraMonitor", [](TDBXCommand& c) {
    // For any text but "1" the stream is left unset. The second call reuses the command that has
    // just carried "linhas", so it also shows that no stream survives from one execution to the
    // next.
    if (c.Parameter(0).GetWideString() == "1") c.Parameter(1).SetStream(QByteArray("linhas"));
    c.Parameter(2).SetBoolean(c.Parameter(0).GetWideString() == "1");
  });
  // The number is beyond the 32-bit integer range but exact in a double, so a narrowing on the way
  // back would show.
  servidor.Define("RetornaIDGeralBD", [](TDBXCommand& c) { c.Parameter(0).SetDouble(123456789012.0); });
  TdmConexaoServerClient proxy(&servidor);

  QString banco = "SQLSERVER", driver = "d", base = "b", espelhado = "";
  EXPECT_TRUE(proxy.ConectaBanco(true, banco, driver, base, espelhado));
  // Joining the four texts checks their order as well: "SQLSERVER!", "d!", "b!" and "!" would give
  // another string if two positions were swapped.
  EXPECT_EQ(banco + driver + base + espelhado, QString("SQLSERVER!d!b!!"));

  int erros = -1;
  EXPECT_EQ(proxy.AS_ApplyUpdates("dspAux", QVariant(1), 4, erros, QByteArray("dono")).toString(), QString("resposta"));
  EXPECT_EQ(erros, 5);

  // Starts with other content, so the comparison below proves that the call replaced it.
  TDBXStreamValue arquivo = QByteArray("antes");
  EXPECT_TRUE(proxy.MostraMonitor("1", arquivo));
  EXPECT_EQ(arquivo, TDBXStreamValue(QByteArray("linhas")));
  EXPECT_FALSE(proxy.MostraMonitor("2", arquivo));
  EXPECT_FALSE(arquivo.has_value()) << "a null stream comes back as none";

  EXPECT_DOUBLE_EQ(proxy.RetornaIDGeralBD(), 123456789012.0);
}

TEST(Proxy, ObjectsGoAsTheirJSONFormAndNilAsNull) {
  TServidorTeste servidor;
  std::vector<QJsonValue> recebidos;
  servidor.Define("SQLConnectionAfterConnect",
                  [&](TDBXCommand& c) { recebidos.push_back(c.Parameter(0).GetJSONValue()); });
  TdmConexaoServerClient proxy(&servidor);
  TSQLConnection conexao;
  conexao.SetName("SQLConnection");
  conexao.SetDriverName("Firebird");
  conexao.Params().SetValues("DataBase", "/dados/base.fdb");
  // Set on purpose: its absence from the JSON form then means it was filtered out, not that there
  // was nothing to send.
  conexao.Params().SetValues("Password", "segredo");
  proxy.SQLConnectionAfterConnect(&conexao);
  proxy.SQLConnectionAfterConnect(nullptr);

  ASSERT_EQ(recebidos.size(), 2u);
  // A missing key yields an empty object in Qt, not an error, so a wrong shape shows up as failed
  // comparisons. The DataBase check matters for this reason: without it, the absence of Password
  // would also hold for an empty form.
  const QJsonObject campos = recebidos[0].toObject().value("fields").toObject();
  EXPECT_EQ(recebidos[0].toObject().value("type").toString(), QString("TSQLConnection"));
  EXPECT_EQ(campos.value("Name").toString(), QString("SQLConnection"));
  EXPECT_EQ(campos.value("DriverName").toString(), QString("Firebird"));
  EXPECT_EQ(campos.value("Params").toObject().value("DataBase").toString(), QString("/dados/base.fdb"));
  EXPECT_FALSE(campos.value("Params").toObject().contains("Password")) << "secrets never leave in a JSON form";
  EXPECT_TRUE(recebidos[1].isNull());
  EXPECT_EQ(conexao.Params().Values("Password"), QString("segredo")) << "the caller's object is left as it was";
}

TEST(Proxy, AReturnedObjectIsRebuiltAndFreedWithItsCommandWhenTheProxyOwnsIt) {
  TServidorTeste servidor;
  QJsonValue resposta =
      QJsonObject{{"type", "TSQLConnection"},
                  {"fields", QJsonObject{{"Name", "SQLConnection"},
                                         {"DriverName", "Firebird"},
                                         {"Params", QJsonObject{{"DataBase", "srv:/dados/base.fdb"}}}}}};
  // The answer is captured by reference, so assigning null to it further down changes what this
  // same handler returns.
  servidor.Define("SQLConnection", [&](TDBXCommand& c) { c.Parameter(0).SetJSONValue(resposta); });

  TdmConexaoServerClient dono(&servidor);
  // The object belongs to the prepared command and lasts until that command runs again.
  TSQLConnection* c = dono.SQLConnection();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->DriverName(), QString("Firebird"));
  EXPECT_EQ(c->Params().Values("DataBase"), QString("srv:/dados/base.fdb"));
  EXPECT_EQ(dono.ComandoPreparado("SQLConnection")->ObjetosGuardados(), 1);
  // This run frees the object held in c, which must not be read from here on. The count stays at 1
  // instead of growing to 2.
  dono.SQLConnection();
  EXPECT_EQ(dono.ComandoPreparado("SQLConnection")->ObjetosGuardados(), 1) << "the previous one went on execution";

  TdmConexaoServerClient naoDono(&servidor, false);
  // Without ownership in the proxy the caller has to free the object, hence the unique_ptr.
  std::unique_ptr<TSQLConnection> meu(naoDono.SQLConnection());
  ASSERT_NE(meu, nullptr);
  EXPECT_EQ(naoDono.ComandoPreparado("SQLConnection")->ObjetosGuardados(), 0) << "the caller owns it";

  resposta = QJsonValue(QJsonValue::Null);
  // A JSON null becomes a null pointer, not an empty connection object.
  EXPECT_EQ(dono.SQLConnection(), nullptr);
}

TEST(Proxy, ADatasetGoesAsAReaderAndItsParametersComeBack) {
  TServidorTeste servidor;
  TDBXDataSetReader recebido;
  servidor.Define("ExecutaDMLParam", [&](TDBXCommand& c) {
    // Kept for the checks after the call, because the handler then answers with changed
    // parameters.
    recebido = c.Parameter(0).GetDBXReader();
    TDBXDataSetReader volta = recebido;
    // ID leaves as 1 and returns as 42 while NOME is not touched. Together they show that a
    // changed value reaches the caller's dataset and an unchanged one is not lost.
    volta.Params.ParamByName("ID").SetAsInteger(42);
    c.Parameter(0).SetDBXReader(volta);
    c.Parameter(1).SetBoolean(true);
  });
  TdmConexaoServerClient proxy(&servidor);
  TSQLDataSet ds;
  ds.SetName("sdsGrava");
  // The text comes first, since the parameters are then addressed by the names found in it.
  ds.SetCommandText("update GER_EMPRESA set NOME = :NOME where EMPRESA = :ID");
  ds.ParamByName("NOME").SetAsString("Nova");
  ds.ParamByName("ID").SetAsInteger(1);
  EXPECT_TRUE(proxy.ExecutaDMLParam(ds));
  EXPECT_EQ(recebido.Nome, QString("sdsGrava"));
  EXPECT_EQ(recebido.CommandText, ds.CommandText());
  EXPECT_EQ(recebido.Params.ParamByName("NOME").AsString(), QString("Nova"));
  EXPECT_EQ(ds.ParamByName("ID").AsInteger(), 42);
  EXPECT_EQ(ds.ParamByName("NOME").AsString(), QString("Nova"));
}

TEST(Proxy, ErrorsOfTheCallReachTheCallerUnchanged) {
  TServidorTeste servidor;
  servidor.Define("ExecutaDML", [](TDBXCommand&) { throw EDatabaseError("Conexão com o servidor perdida"); });
  TdmConexaoServerClient proxy(&servidor);
  try {
    proxy.ExecutaDML("delete from GER_EMPRESA", false);
    // FAIL returns from the test and does not throw, so the catch below cannot mistake it for the
    // expected error.
    FAIL() << "no error raised";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), QString("Conexão com o servidor perdida"));
  }
}

// ---------------------------------------------------------------------------------------------
// The in-process server module behind the proxy

// Forwards the SQL interface to a server module, as an application server would.
void LigaAoServidor(TServidorTeste& servidor, TdmConexaoServer& modulo) {
  // Positions follow the proxy's layout: statement, flag, then result. The module is held by
  // reference and must outlive the calls. Methods not defined here are refused at preparation as
  // unknown.
  servidor.Define("ExecutaDML", [&](TDBXCommand& c) {
    c.Parameter(2).SetBoolean(modulo.ExecutaDML(c.Parameter(0).GetWideString(), c.Parameter(1).GetBoolean()));
  });
  servidor.Define("GetMensagemErro", [&](TDBXCommand& c) { c.Parameter(0).SetWideString(modulo.GetMensagemErro()); });
  servidor.Define("ExecutaSQLInteger", [&](TDBXCommand& c) {
    c.Parameter(1).SetInt32(modulo.ExecutaSQLInteger(c.Parameter(0).GetWideString()));
  });
}

class ProxyServidor : public ConexaoTeste {
 protected:
  void SetUp() override {
    ConexaoTeste::SetUp();
    // A skip inside the base SetUp returns only from the base, so it has to be tested here before
    // the server module is used.
    if (IsSkipped()) return;
    LigaAoServidor(servidor, Servidor());
  }
  TServidorTeste servidor;
};

TEST_F(ProxyServidor, TheSQLInterfaceReportsFailureByItsResultAndTheServersText) {
  TdmConexaoServerClient proxy(&servidor);
  EXPECT_TRUE(proxy.ExecutaDML("insert into GER_EMPRESA (EMPRESA, NOME) values (5, 'Cinco')", false));
  // Counted through the database helper and not the proxy, so the insert is confirmed apart from
  // the result the proxy reported.
  EXPECT_EQ(db->Count("GER_EMPRESA", "EMPRESA = 5"), 1);
  EXPECT_EQ(proxy.ExecutaSQLInteger("select EMPRESA from GER_EMPRESA where EMPRESA = 5"), 5);
  EXPECT_EQ(proxy.ExecutaSQLInteger("select EMPRESA from GER_EMPRESA where EMPRESA = 6"), -1) << "no row";

  // A rejected statement gives false, not an exception. The reason has to be fetched with a second
  // call, GetMensagemErro.
  EXPECT_FALSE(proxy.ExecutaDML("delete from TABELA_QUE_NAO_EXISTE", false));
  EXPECT_TRUE(proxy.GetMensagemErro().contains("TABELA_QUE_NAO_EXISTE")) << proxy.GetMensagemErro().toStdString();
}

TEST_F(ProxyServidor, TheCommandDatasetsRemoteRoadRunsTheStatementThroughTheProxy) {
  // Wraps the test server as the dataset's connection. Together with tDataSnap this sends ExecSQL
  // through the proxy.
  TSQLConnectionDataSnap remota(&servidor);
  TSQLDataSetQuarn sds;
  sds.SetTecnologia(tDataSnap);
  sds.SetSQLConnection(&remota);
  sds.SetCommandText("insert into GER_EMPRESA (EMPRESA, NOME) values (8, 'Oito')");
  for (bool direto : {true, false}) {
    // Clears the row left by the previous pass, so each count of 1 belongs to its own insert. It
    // goes straight to the database and adds nothing to Executados.
    db->Exec("delete from GER_EMPRESA where EMPRESA = 8");
    EXPECT_TRUE(sds.ExecSQL(direto));
    EXPECT_EQ(db->Count("GER_EMPRESA", "EMPRESA = 8"), 1);
  }
  // Two passes and two remote calls: the argument of ExecSQL does not open a way around the proxy.
  EXPECT_EQ(servidor.Executados.count("TdmConexaoServer.ExecutaDML"), 2);
}

TEST_F(ProxyServidor, UnderTheRemoteRoadARejectedStatementRaisesTheServersText) {
  TSQLConnectionDataSnap remota(&servidor);
  TSQLDataSetQuarn sds;
  sds.SetTecnologia(tDataSnap);
  sds.SetSQLConnection(&remota);
  sds.SetCommandText("delete from TABELA_QUE_NAO_EXISTE");
  try {
    sds.ExecSQL(false);
    FAIL() << "no error raised";
  } catch (const EDatabaseError& e) {
    // The false result is turned into an exception carrying the module's own text, with nothing
    // added before or after it.
    EXPECT_EQ(e.Message(), Servidor().GetMensagemErro());
    EXPECT_TRUE(e.Message().contains("TABELA_QUE_NAO_EXISTE"));
  }
}

TEST(ProxyDataSet, TheRemoteRoadWithoutRemoteConnectionFailsAtTheProxy) {
  TSQLConnection local;
  TSQLDataSetQuarn sds;
  sds.SetTecnologia(tDataSnap);
  // An ordinary connection gives the proxy nothing to call through, so the error is the same one
  // raised when a proxy is built with nullptr.
  sds.SetSQLConnection(&local);
  sds.SetCommandText("delete from GER_EMPRESA");
  try {
    sds.ExecSQL(false);
    FAIL() << "no error raised";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), QString("Connection cannot be nil.  Make sure the connection has been opened."));
  }
}

TEST(ProxyDataSet, TheRemoteRoadSendsTheCompleteTextAndRaisesErrorsOfTheCallUnchanged) {
  TServidorTeste servidor;
  QString recebido;
  // Starts as true so that the false checked below must have come from the call.
  bool clona = true;
  servidor.Define("ExecutaDML", [&](TDBXCommand& c) {
    recebido = c.Parameter(0).GetWideString();
    clona = c.Parameter(1).GetBoolean();
    // The statement text chooses the outcome: "falha" throws from inside the call, "recusa"
    // answers false, and other texts succeed.
    if (recebido.contains("falha")) throw EDatabaseError("servidor fora do ar");
    c.Parameter(2).SetBoolean(!recebido.contains("recusa"));
  });
  servidor.Define("GetMensagemErro", [](TDBXCommand& c) { c.Parameter(0).SetWideString(QString()); });
  TSQLConnectionDataSnap remota(&servidor);
  TSQLDataSetQuarn sds;
  sds.SetTecnologia(tDataSnap);
  sds.SetSQLConnection(&remota);
  sds.SetCommandText("update GER_EMPRESA set NOME = :NOME");
  // Given a value to show that it is neither sent nor merged into the text: the server still
  // receives the bare :NOME.
  sds.Params().CreateParam(ftString, "NOME").SetAsString("nao vai");
  EXPECT_TRUE(sds.ExecSQL(false));
  EXPECT_EQ(recebido, QString("update GER_EMPRESA set NOME = :NOME")) << "parameters are not sent";
  EXPECT_FALSE(clona);

  sds.SetCommandText("falha");
  try {
    sds.ExecSQL(false);
    FAIL() << "no error raised";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), QString("servidor fora do ar"));
  }

  // A refusal that comes without a reason is still a failure.
  sds.SetCommandText("recusa");
  // Only the type is checked, as the server gives an empty message here.
  EXPECT_THROW(sds.ExecSQL(false), EDatabaseError);
}

}  // namespace
