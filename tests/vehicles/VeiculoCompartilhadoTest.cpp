// The shared vehicle calculations on embedded Firebird: the pair's creation and binding, the
// connection, the vehicle and parameter reading, the accounting cost against the vehicle
// inventory's own cost, the dates as text, the forwarders' conversions and the CRM library.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>
#include <map>

#include "core/SQLDataSetQuarn.h"
#include "core/dmConexao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "tests/vehicles/VeiculoCompartilhadoTeste.h"
#include "util/MessageCallback.h"

namespace veiculo_compartilhado_test {

// The fields of a "Name;arg;...;key" record.
QStringList Campos(const QString& chamada) { return chamada.split(QLatin1Char(';')); }

}  // namespace veiculo_compartilhado_test

using veiculo_compartilhado_test::Campos;

using VeiculoCompartilhado = VeiculoCompartilhadoTeste;

// Checks the state right after the pair is built and before a connection is given: the library is
// loaded and initialised, the client datasets are bound and their parameters are in place. The
// later tests build on this state.
TEST_F(VeiculoCompartilhado, CreationBindsTheClientDatasetsAndStartsTheLibrary) {
  ASSERT_NE(dmVeiculoCompartilhadoServer, nullptr);
  EXPECT_EQ(dmVeiculoCompartilhadoServer, &ServidorVeiculo());
  EXPECT_TRUE(ServidorVeiculo().BibliotecaVeiculo().Carregada());
  // UltimaChamada gives the library's record of its latest call as fields joined by semicolons,
  // the function's name first and the key last. Each further call replaces it, so it has to be
  // read straight after the call under test.
  EXPECT_EQ(Campos(UltimaChamada()).value(0), "InicializaVeiculoCompartilhado01");
  EXPECT_EQ(ServidorVeiculo().iPvIDSessao, 0);
  EXPECT_TRUE(ServidorVeiculo().sPvBancoDados.isEmpty()) << "no connection handed over yet";
  // Each client dataset is bound to the server's provider of its name.
  for (TClientDataSet* c : {veiculos->cdsVeiculo, veiculos->cdsFormulaLinha, veiculos->cdsBonus, veiculos->cdsSubsidio,
                            veiculos->cdsAuxiliar, veiculos->cdsEdicao}) {
    ASSERT_NE(c->Provider(), nullptr) << c->Name().toStdString();
    // The name is copied before the change, since replace works in place: "cdsVeiculo" becomes
    // "dspVeiculo" without renaming the dataset.
    EXPECT_EQ(c->Provider()->Name(), QString(c->Name()).replace(0, 3, "dsp"));
  }
  // The parameters are those of the server's query, but for three datasets.
  EXPECT_EQ(veiculos->cdsVeiculo->Params().Count(), 2);
  EXPECT_EQ(veiculos->cdsAuxiliar->Params().Count(), 0);
  EXPECT_EQ(veiculos->cdsBonusOpcVei->Params()[0].Name(), "Empresa");
  EXPECT_EQ(veiculos->cdsBonusOpcVei->Params().Count(), 3);
  // The sale date is a parameter of this dataset and the production date is not, so code that sets
  // the latter by name would not find it.
  EXPECT_EQ(veiculos->cdsBonus->Params().FindParam("DataProducao"), nullptr);
  EXPECT_NE(veiculos->cdsBonus->Params().FindParam("DataVenda"), nullptr);
  // 33 SQL datasets, 32 providers (sdsConsultaLoc has none).
  int sds = 0, dsp = 0;
  // Each cast that succeeds adds 1. The totals are fixed on purpose: whoever adds a dataset or a
  // provider has to come here and decide whether its partner is needed too.
  for (int i = 0; i < ServidorVeiculo().ComponentCount(); ++i) {
    sds += dynamic_cast<TSQLDataSet*>(ServidorVeiculo().Components(i)) != nullptr;
    dsp += dynamic_cast<TDataSetProvider*>(ServidorVeiculo().Components(i)) != nullptr;
  }
  EXPECT_EQ(sds, 33);
  EXPECT_EQ(dsp, 32);
  EXPECT_EQ(ServidorVeiculo().FindComponent("dspConsultaLoc"), nullptr);
}

// Needs neither fixture nor database, as the function works on the name alone. A name that is not
// recognised falls to SQLSERVER, the empty one included, so "firebird" in small letters gives
// SQLSERVER while "Firebird" gives INTERBASE.
TEST(VeiculoCompartilhadoDriver, DatabaseKindComesFromTheDriverNameComparedExactly) {
  const std::pair<const char*, const char*> casos[] = {{"ORACLE", "ORACLE"},
                                                       {"DevartOracle", "ORACLE"},
                                                       {"Firebird", "INTERBASE"},
                                                       {"Interbase", "INTERBASE"},
                                                       {"DevartInterBase", "INTERBASE"},
                                                       {"firebird", "SQLSERVER"},
                                                       {"Oracle", "SQLSERVER"},
                                                       {"DB2", "SQLSERVER"},
                                                       {"MSSQL", "SQLSERVER"},
                                                       {"DevartSQLServer", "SQLSERVER"},
                                                       {"", "SQLSERVER"}};
  for (const auto& [driver, banco] : casos) EXPECT_EQ(BancoDadosDoDriver(driver), banco) << driver;
}

TEST_F(VeiculoCompartilhado, AtribuiConexaoRebindsTheDatasetsAndHandsTheConnectionOver) {
  // Does two things that must agree: it points the server's datasets at the connection and tells
  // the library about it. The checks below take the two sides in turn.
  veiculos->AtribuiConexao(dmConexao->SQLConnection);
  EXPECT_EQ(ServidorVeiculo().sPvBancoDados, "INTERBASE");
  EXPECT_EQ(ServidorVeiculo().Conexao, dmConexao->SQLConnection);
  EXPECT_EQ(ServidorVeiculo().sdsParametro->SQLConnection(), dmConexao->SQLConnection);
  // The library receives the name of the Qt connection, not a pointer to the object, so both sides
  // look up the same registered connection.
  EXPECT_EQ(Campos(UltimaChamada()),
            (QStringList{"AtribuiConexaoVeiculoCompartilhado01", dmConexao->SQLConnection->QtConnectionName(), "0"}));
  // A dataset of the module reads through its provider on that connection.
  veiculos->cdsParametro->Params().ParamByName("Empresa").SetValue(1);
  veiculos->cdsParametro->Params().ParamByName("Revenda").SetValue(2);
  db->Exec("insert into VEI_PARAMETRO (EMPRESA, REVENDA, UTILIZA_PRECO_PACOTE) values (1, 2, 'S')");
  veiculos->cdsParametro->Open();
  EXPECT_EQ(veiculos->cdsParametro->RecordCount(), 1);
  // The counterpart of the assignment: the server's dataset no longer refers to the connection
  // afterwards.
  ServidorVeiculo().LimpaSQLConnection();
  EXPECT_EQ(ServidorVeiculo().sdsParametro->SQLConnection(), nullptr);
}

TEST_F(VeiculoCompartilhado, LerVeiculoLoadsTheRowWithItsPriceAndStopsOnTheCostLine) {
  // Has to come before the reading; the library refuses to work without a connection.
  veiculos->AtribuiConexao(dmConexao->SQLConnection);
  ASSERT_TRUE(veiculos->LerVeiculo(1, "1", false));
  TClientDataSet& v = *veiculos->cdsVeiculo;
  ASSERT_TRUE(v.Active());
  ASSERT_EQ(v.RecordCount(), 1);
  EXPECT_EQ(v.FieldByName("VEICULO")->AsInteger(), 1);
  EXPECT_EQ(v.FieldByName("FORMULA_CUSTEIO")->AsInteger(), 1);
  // The dealership's price (72,000) and its metallic surcharge (2,000).
  EXPECT_DOUBLE_EQ(v.FieldByName("PRECO_PUBLICO")->AsFloat(), 74000);
  EXPECT_EQ(v.FieldByName("DES_MODELO")->AsString(), "Gol");
  EXPECT_EQ(v.FieldByName("EDICAO_MODELO")->AsString(), "ED1");
  EXPECT_EQ(v.FieldByName("PORTAS")->AsInteger(), 4);
  // Both formula lines are loaded, but the cursor has been left on the one of type "C". Callers
  // read the current line, so its position is part of the result.
  EXPECT_EQ(veiculos->cdsFormulaLinha->RecordCount(), 2);
  EXPECT_EQ(veiculos->cdsFormulaLinha->FieldByName("TIPO")->AsString(), "C");
  // The record names the server form although LerVeiculo was called: the client's call goes
  // through it. The first "0" is the false argument and the last one is the key.
  EXPECT_EQ(Campos(UltimaChamada()), (QStringList{"LerVeiculoServer", "1", "1", "0", "0"}));

  // The model's price and surcharge when the dealership has none (solid paint: 300).
  db->Exec("delete from VEI_MODELO_PRECO");
  // With the dealership's price deleted, the model's own 70,000 is used and the solid paint adds
  // 300, which makes 70,300.
  ASSERT_TRUE(veiculos->LerVeiculo(1, "2", false));
  EXPECT_DOUBLE_EQ(veiculos->cdsVeiculo->FieldByName("PRECO_PUBLICO")->AsFloat(), 70300);
  // A paint kind of no surcharge adds nothing; a formula without a cost line stays on its first.
  ASSERT_TRUE(veiculos->LerVeiculo(1, "4", false));
  EXPECT_DOUBLE_EQ(veiculos->cdsVeiculo->FieldByName("PRECO_PUBLICO")->AsFloat(), 50000);
  EXPECT_EQ(veiculos->cdsFormulaLinha->FieldByName("LINHA_FORMULA")->AsInteger(), 1);
  // A vehicle that does not exist: false and no rows.
  EXPECT_FALSE(veiculos->LerVeiculo(1, "99", false));
  EXPECT_EQ(veiculos->cdsVeiculo->RecordCount(), 0);
}

TEST_F(VeiculoCompartilhado, LibraryRefusesToReadBeforeAConnectionIsHandedOver) {
  // Caught by hand instead of with EXPECT_THROW, because the text of the message matters too. FAIL
  // covers the case where nothing is thrown.
  try {
    veiculos->LerVeiculo(1, "1", false);
    FAIL() << "read without a connection";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().contains(QString::fromUtf8("Conexão com o banco de dados não informada")))
        << e.Message().toStdString();
  }
}

// Every call of the pair that the library can refuse raises the library's own text to its caller,
// the reference date and the bonus data among them (never a date or an empty text in its place).
TEST_F(VeiculoCompartilhado, EveryRefusalOfTheLibraryReachesTheCaller) {
  const TDateTime data = EncodeDate(2024, 6, 30);
  // Output arguments that the server forms demand. The calls are refused before a result is due,
  // so their contents are not examined.
  TDataPacket a, b;
  int ub = 0, uf = 0;
  double pis = 0;
  // Calls through the server and through the client stand side by side, since the message has to
  // survive both routes. No connection is assigned in this test, which is what makes each of them
  // fail.
  const struct {
    const char* Nome;
    std::function<void()> Chama;
  } casos[] = {
      {"LerVeiculo", [&] { ServidorVeiculo().LerVeiculo(1, "1", false); }},
      {"LerVeiculoServer", [&] { ServidorVeiculo().LerVeiculoServer(1, "1", a, b, false); }},
      {"LerParametro", [&] { veiculos->LerParametro(1, 2); }},
      {"LerParametroServer", [&] { ServidorVeiculo().LerParametroServer(1, 2, a, b, ub, uf, pis); }},
      {"CalculaCustoContabil", [&] { veiculos->CalculaCustoContabil(1, 2, "1", "1", data, "I"); }},
      {"BuscaReferencia", [&] { ServidorVeiculo().BuscaReferencia("1", "1", 1, 2, data); }},
      {"BuscaReferencia of the client", [&] { veiculos->BuscaReferencia("1", "1", 1, 2, data); }},
      {"BuscaDadosBonus",
       [&] { ServidorVeiculo().BuscaDadosBonus("1", "CHASSI1", "GOL", "ED1", "", "", "", 1, 2023, 2024, 4, "", 4); }},
      {"BuscaValorBonus",
       [&] { veiculos->BuscaValorBonus("1", "CHASSI1", "GOL", "ED1", "", "", "", 1, 2023, 2024, 4, ""); }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Nome);
    try {
      c.Chama();
      // Records the failure and lets the loop go on, so one run lists every call that swallowed
      // its refusal.
      ADD_FAILURE() << "the refusal was turned into a value";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8("Conexão com o banco de dados não informada")))
          << e.Message().toStdString();
    }
  }
}

TEST_F(VeiculoCompartilhado, LerParametroFillsTheParameterAndDealershipDatasets) {
  db->Exec("insert into VEI_PARAMETRO (EMPRESA, REVENDA, UTILIZA_PRECO_EDICAO) values (1, 2, 'S')");
  veiculos->AtribuiConexao(dmConexao->SQLConnection);
  EXPECT_TRUE(veiculos->LerParametro(1, 2));
  ASSERT_TRUE(veiculos->cdsParametro->Active());
  EXPECT_EQ(veiculos->cdsParametro->FieldByName("UTILIZA_PRECO_EDICAO")->AsString(), "S");
  ASSERT_TRUE(veiculos->cdsRevenda->Active());
  // Trimmed so that padding of the stored brand does not count as a difference.
  EXPECT_EQ(veiculos->cdsRevenda->FieldByName("MARCA")->AsString().trimmed(), "VW");
  EXPECT_EQ(veiculos->UB, 0);
  // There is no parameter row for dealership 9, and that is reported as false, not as an
  // exception.
  EXPECT_FALSE(veiculos->LerParametro(1, 9));
  // The server's own form keeps the library's packet in its cdsParametro.
  EXPECT_TRUE(ServidorVeiculo().LerParametro(1, 2));
  EXPECT_EQ(ServidorVeiculo().cdsParametro->RecordCount(), 1);
}

TEST_F(VeiculoCompartilhado, AccountingCostIsTheInventorysCostAtTheDate) {
  veiculos->AtribuiConexao(dmConexao->SQLConnection);
  // The vehicle inventory at the date, by its movements and with the expenses its formula counts.
  TParametrosMontaSQL p;
  // The inventory is asked for a past date and with expenses, matching what the cost calculation
  // does for the same day. With other options the two figures would not be comparable.
  p.bPfDatasPassadas = true;
  p.bPfConsideraDespesas = true;
  p.tPfDataInventario = EncodeDate(2024, 6, 30);
  QSqlQuery q(dmConexao->SQLConnection->Database());
  const QString sql = funcoes->MontaSQL(1, "2", p);
  ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
  // Keyed by vehicle, so the order in which the query returns its rows has no influence on the
  // comparison.
  std::map<int, double> inventario;
  while (q.next())
    inventario[q.value(q.record().indexOf("VEICULO")).toInt()] =
        q.value(q.record().indexOf("VAL_CUSTO_CONTABIL")).toDouble();
  // The amounts are fixed before the loop, so an empty or wrong inventory cannot pass by agreeing
  // with itself. Vehicle 2 is 40,000 plus an adjustment of 1,500; vehicle 3 is 30,000 plus an
  // expense of 800.
  ASSERT_EQ(inventario, (std::map<int, double>{{1, 50000}, {2, 41500}, {3, 30800}}));
  // Two separate calculations, the inventory's SQL and the library's function, have to reach the
  // same figure for each vehicle.
  for (const auto& [veiculo, custo] : inventario) {
    veiculos->LerVeiculo(1, QString::number(veiculo), false);
    EXPECT_DOUBLE_EQ(veiculos->CalculaCustoContabil(1, 2, QString::number(veiculo), "1", EncodeDate(2024, 6, 30), "I"),
                     custo)
        << veiculo;
  }
  // Before the adjustment, and before the purchase's own date; a vehicle without notes keeps its
  // register's cost; an unknown one costs 0.
  EXPECT_DOUBLE_EQ(veiculos->CalculaCustoContabil(1, 2, "2", "1", EncodeDate(2024, 5, 31), "I"), 40000);
  EXPECT_DOUBLE_EQ(veiculos->CalculaCustoContabil(1, 2, "1", "1", EncodeDate(2024, 5, 1), "I"), 50000);
  EXPECT_DOUBLE_EQ(veiculos->CalculaCustoContabil(1, 2, "4", "2", EncodeDate(2024, 6, 30), "I"), 12345.67);
  EXPECT_DOUBLE_EQ(veiculos->CalculaCustoContabil(1, 2, "99", "1", EncodeDate(2024, 6, 30), "I"), 0);
  // The expense dated after the inventory date does not count yet.
  EXPECT_DOUBLE_EQ(veiculos->CalculaCustoContabil(1, 2, "3", "1", EncodeDate(2024, 5, 10), "I"), 30000);
}

TEST_F(VeiculoCompartilhado, DatesCrossToTheServerAsTextToTheSecond) {
  veiculos->AtribuiConexao(dmConexao->SQLConnection);
  struct Caso {
    TDateTime Enviada, Recebida;
  };
  // The second case sends 10:15:30.750 and expects 10:15:30. The fraction is cut off and not
  // rounded, which would have given second 31.
  const Caso casos[] = {
      {EncodeDate(2020, 12, 31), EncodeDate(2020, 12, 31)},
      {EncodeDate(2020, 12, 31) + EncodeTime(10, 15, 30, 750), EncodeDate(2020, 12, 31) + EncodeTime(10, 15, 30, 0)}};
  for (const Caso& c : casos) {
    veiculos->CalculaCustoContabil(1, 2, "1", "1", c.Enviada, "I");
    const QStringList f = Campos(UltimaChamada());
    // The name, six arguments and the key make 8 fields. Checked first and fatally, because the
    // lines below index into the list.
    ASSERT_EQ(f.size(), 8) << UltimaChamada().toStdString();
    EXPECT_EQ(f.mid(0, 5), (QStringList{"CalculaCustoContabil", "1", "2", "1", "1"}));
    // The unit is a day, so 1e-9 is less than a tenth of a millisecond: wide enough for
    // floating-point noise, far too narrow for the 750 milliseconds to slip through.
    EXPECT_NEAR(f[5].toDouble(), c.Recebida, 1e-9);
    EXPECT_EQ(f[6], "I");
    // The reference date comes back as it went, through the text twin.
    EXPECT_NEAR(veiculos->BuscaReferencia("1", "1", 1, 2, c.Enviada), c.Recebida, 1e-9);
  }
}

TEST_F(VeiculoCompartilhado, ForwardersPassTheirArgumentsInOrderAndConvertDatesAndCallbacks) {
  TMessageCallback::CreateCallback();
  const TDateTime d = EncodeDate(2024, 6, 30) + EncodeTime(8, 0, 1, 500);
  const TDateTime dSeg = EncodeDate(2024, 6, 30) + EncodeTime(8, 0, 1, 0);
  // The record is compared as text, and 17 significant digits are what a double needs to be
  // written without loss. It is built from the time without milliseconds, since that is what
  // arrives.
  const QString ds = QString::number(dSeg, 'g', 17);
  struct Caso {
    std::function<void()> Chama;
    QStringList Esperado;
  };
  // Each case pairs a call with the exact record it must leave, so swapped arguments show even
  // when they have the same type; the numbers in a call mostly differ for that reason. Booleans
  // appear as 1 and 0, a null application or connection as an empty field, and the key closes the
  // record. CalculoValorVenda leaves one field more than the call here passes.
  const Caso casos[] = {
      {[&] { veiculos->CalculaRentabilidade(1, 2, "7", "R", d); },
       {"CalculaRentabilidade", "1", "2", "7", "R", ds, "0"}},
      {[&] { veiculos->CalculoValorVenda(1, 2, "CR", "7", d, true, false); },
       {"CalculoValorVenda", "1", "2", "CR", "7", ds, "1", "0", "1", "0"}},
      {[&] { veiculos->CalculoDiasEstoque(1, "7", d); }, {"CalculoDiasEstoque", "1", "7", ds, "0"}},
      {[&] { veiculos->BuscaValorPresente(1, 3, 10.5, d, d, "I"); },
       {"BuscaValorPresente", "1", "3", "10.5", ds, ds, "I", "0"}},
      {[&] { veiculos->StatusVendaFIB(1, 2, 3); }, {"StatusVendaFIB", "1", "2", "3", "0"}},
      {[&] { veiculos->RejeitarProposta(nullptr, "INTERBASE", 1, 2, 3, 4, d, 5, "M", "C", "F", true, "ACAO"); },
       {"RejeitarPropostaStr", "", "INTERBASE", "1", "2", "3", "4", DateTimeToStr(d), "", "5", "M", "C", "F", "1",
        "ACAO", "0"}},
      {[&] {
         // The server's own form sends the date as a number, whereas the client's call above goes
         // to the text form with the date written out. The time is given without milliseconds
         // here, as there is no text step to cut them.
         ServidorVeiculo().RejeitarProposta(nullptr, "INTERBASE", 1, 2, 3, 4, dSeg, 5, "M", "C", "F", false, "AC");
       },
       {"RejeitarProposta", "", "INTERBASE", "1", "2", "3", "4", ds, "5", "M", "C", "F", "0", "AC", "0"}},
      {[&] { veiculos->GravaMensagem(d, 1, 2, 3, 4, 5, "Assunto", "Texto"); },
       {"GravaMensagem", ds, "1", "2", "3", "4", "5", "Assunto", "Texto", "0"}},
  };
  for (const Caso& c : casos) {
    // Called and read in turn, because the next call overwrites the record.
    c.Chama();
    EXPECT_EQ(Campos(UltimaChamada()), c.Esperado);
  }
  // In-out arguments come back as the library left them.
  int revenda = 2;
  EXPECT_EQ(veiculos->BuscaProposta(1, revenda, "7", 9), 0);
  EXPECT_EQ(revenda, 2);
  // Starting texts that are easy to recognise: had the forwarder lost the values on the way back,
  // they would come out empty or changed.
  QString texto = "SQL", erro = "ERRO";
  EXPECT_FALSE(veiculos->GravaRetornoFin(1, 2, 3, 4, 5, 6, "FI", 1.5, 2.5, d, texto, erro));
  EXPECT_EQ(texto, "SQL");
  EXPECT_EQ(erro, "ERRO");
}

TEST_F(VeiculoCompartilhado, CusteioSendsTheFiveDatesAsAPacketNewestArgumentFirst) {
  double v[19] = {};
  // Five consecutive days, one for each argument, so that the order in the packet can be read from
  // the day alone.
  const TDateTime venda = EncodeDate(2024, 1, 1), fim = EncodeDate(2024, 1, 2), aux = EncodeDate(2024, 1, 3),
                  recompra = EncodeDate(2024, 1, 4), dd = EncodeDate(2024, 1, 5);
  veiculos->CalculaCusteio(1, 1, 2, "7", "1", TDataPacket(), v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9],
                           v[10], v[11], v[12], v[13], v[14], v[15], v[16], v[17], v[18], venda, fim, aux, recompra, dd,
                           TDataPacket());
  const QStringList f = Campos(UltimaChamada());
  ASSERT_EQ(f.value(0), "CalculaCusteio");
  // pEmpresa..pF, the nineteen doubles, then pcdsCusteio, pcdsDatas, pcdsLocalCadastro, the key.
  ASSERT_EQ(f.size(), 1 + 5 + 19 + 3 + 1);
  // The name, five arguments and nineteen doubles take up fields 0 to 24, and the costing packet
  // is field 25, so the dates are field 26. The packet travels as XML text and is parsed back
  // here.
  const TDataPacket datas = TDataPacket::FromXml(f[26].toUtf8());
  ASSERT_EQ(datas.RecordCount(), 5);
  QList<QDate> lidas;
  for (const auto& r : datas.Rows) lidas << r.Values[0].toDateTime().date();
  // The rows run from the last date argument to the first: 5 January, passed last, comes first. A
  // reader that takes the dates by row number depends on this order.
  EXPECT_EQ(lidas, (QList<QDate>{QDate(2024, 1, 5), QDate(2024, 1, 4), QDate(2024, 1, 3), QDate(2024, 1, 2),
                                 QDate(2024, 1, 1)}));
  // Without a changed formula the packet is empty and the flag false.
  veiculos->CalculaValorCfeLucroDesejado(1, 2, "7", "R", "V", 3, dd, false, false, nullptr);
  // The last three fields are the packet, its flag and the key. Counting from the end keeps the
  // check independent of how many arguments come before them.
  const QStringList g = Campos(UltimaChamada());
  EXPECT_EQ(g.mid(g.size() - 3), (QStringList{"", "0", "0"}));
}

TEST_F(VeiculoCompartilhado, BonusValueReadsAPlainDecimalOrZero) {
  // The library answers an empty text (no bonus of the model): 0, never an error.
  veiculos->AtribuiConexao(dmConexao->SQLConnection);
  EXPECT_EQ(veiculos->BuscaValorBonus("7", "CH", "GOL", "ED", "PC", "01/01/2024", "02/01/2024", 1, 2023, 2024, 4, "G"),
            0);
  // The value is not a library function of its own: it asks for the bonus data and converts the
  // text of the answer.
  EXPECT_EQ(Campos(UltimaChamada()).mid(0, 2), (QStringList{"BuscaDadosBonus", "7"}));
  // The name is field 0 and the twelve arguments of the call are fields 1 to 12, so field 13 is
  // the type, which the client adds by itself. The notice form below takes it from its caller,
  // hence 4.
  EXPECT_EQ(Campos(UltimaChamada()).value(13), "1") << "type 1";
  veiculos->BuscaComunicadoBonus("7", "CH", "GOL", "ED", "PC", "", "", 1, 2023, 2024, 4, "G", 4);
  EXPECT_EQ(Campos(UltimaChamada()).value(13), "4");
}

TEST_F(VeiculoCompartilhado, BonusDataAreTheMakersBonusesThatApplyToTheVehicle) {
  veiculos->AtribuiConexao(dmConexao->SQLConnection);
  // Bonuses 1 and 2 apply to a Gol bought in February 2024; the first has no end date, so its
  // purchase period stays open. Number 3 closed in 2023, number 4 is tied to package P2 and number
  // 5 belongs to the UP.
  for (const char* s : {
           "insert into VEI_BONUS (EMPRESA, BONUS, MODELO, GRUPO_BONUS, VAL_BONUS, COMUNICADO, DTA_COMPRA_INICIAL, "
           "DTA_COMPRA_FINAL) values (1, 1, 'GOL', 'K', 100.5, 'N1', '2024-01-01', null)",
           "insert into VEI_BONUS (EMPRESA, BONUS, MODELO, GRUPO_BONUS, VAL_BONUS, COMUNICADO) values (1, 2, 'GOL', "
           "'L', 30, 'N3')",
           // Bought too early, another package, another model.
           "insert into VEI_BONUS (EMPRESA, BONUS, MODELO, GRUPO_BONUS, VAL_BONUS, DTA_COMPRA_INICIAL, "
           "DTA_COMPRA_FINAL) values (1, 3, 'GOL', 'K', 7, '2023-01-01', '2023-12-31')",
           "insert into VEI_BONUS (EMPRESA, BONUS, MODELO, GRUPO_BONUS, VAL_BONUS) values (1, 4, 'GOL', 'K', 9)",
           "insert into VEI_BONUS_PACOTE (EMPRESA, BONUS, PACOTE) values (1, 4, 'P2')",
           "insert into VEI_BONUS (EMPRESA, BONUS, MODELO, GRUPO_BONUS, VAL_BONUS) values (1, 5, 'UP', 'K', 11)",
       })
    db->Exec(s);
  // Type 4 lists the bonuses as number;group;notice;value, with § between them. Type 1 gives their
  // sum alone: 100.50 + 30.00 = "130,50". Both use a decimal comma. A group narrows the list, and
  // one without a bonus gives an empty text, not "0,00".
  const struct {
    const char* Grupo;
    int Tipo;
    const char* Esperado;
  } casos[] = {
      {"", 4, "1;K;N1;100,50§2;L;N3;30,00"},
      {"L", 4, "2;L;N3;30,00"},
      {"", 1, "130,50"},
      {"Z", 1, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Esperado);
    EXPECT_EQ(veiculos->BuscaComunicadoBonus("7", "CH", "GOL", "ED", "P1", "10/02/2024", "02/03/2024", 1, 2023, 2024, 4,
                                             c.Grupo, c.Tipo),
              QString::fromUtf8(c.Esperado));
  }
  // With package P2 bonus 4 joins the other two, which are tied to no package: 100.5 + 30 + 9 =
  // 139.5. The result also shows that the text with its decimal comma is read as a number in full.
  EXPECT_NEAR(veiculos->BuscaValorBonus("7", "CH", "GOL", "ED", "P2", "10/02/2024", "", 1, 2023, 2024, 4, ""), 139.5,
              1e-9);
}

// Values are written on one side of the pair and read on the other. Neither object keeps a copy
// that could go stale; the library holds the value for both.
TEST_F(VeiculoCompartilhado, PricingPropertiesLiveInTheLibraryForTheKey) {
  veiculos->SetPrecoAVista(81234.5);
  EXPECT_DOUBLE_EQ(ServidorVeiculo().GetPrecoAVista(), 81234.5);
  veiculos->SetrPbDeflacaoPagamento(0.25);
  EXPECT_DOUBLE_EQ(veiculos->GetrPbDeflacaoPagamento(), 0.25);
  veiculos->SetMens_Assunto(QString::fromUtf8("Proposta nº 5"));
  EXPECT_EQ(ServidorVeiculo().GetMens_Assunto(), QString::fromUtf8("Proposta nº 5"));
  ServidorVeiculo().SetUB(3);
  EXPECT_EQ(ServidorVeiculo().GetUB(), 3);
  // One millisecond before midnight is the hard case: rounding to the second would move the date
  // to 1 July, while cutting keeps 30 June.
  veiculos->SettPvDataProcessamento(EncodeDate(2024, 6, 30) + EncodeTime(23, 59, 59, 999));
  EXPECT_NEAR(veiculos->GettPvDataProcessamento(), EncodeDate(2024, 6, 30) + EncodeTime(23, 59, 59, 0), 1e-9);
  EXPECT_EQ(veiculos->GetiPvProposta(), 0) << "unset";
}

TEST_F(VeiculoCompartilhado, CrmLibraryIsUsedOnlyWhenItsFileIsPresent) {
  // Fatal when missing, because the calls below go straight into this library.
  ASSERT_TRUE(ServidorVeiculo().ExisteSalesChrysler()) << "built beside the program";
  EXPECT_TRUE(ServidorVeiculo().bPvCriouChrysler);
  // Asks the CRM library for its own latest notice, which is separate from the record read by
  // UltimaChamada. The function is looked up by name and cast, so the signature written here must
  // match the exported one.
  auto ultima = [&] {
    return BibliotecaC::DeU16(ServidorVeiculo().BibliotecaChrysler().Funcao<const char16_t* (*)(int32_t)>(
        "DLL_UltimaNotificacaoSalesForceChrysler01")(0));
  };
  veiculos->SalesChrAtualizaPedido(Aplicacao, dmConexao->SQLConnection, 1, 2, 55, "Pedido", "INTERBASE",
                                   EncodeDate(2024, 6, 30));
  // The application, the connection, the database kind and the date do not show up in the notice;
  // the numbers and the text do, followed by the key.
  EXPECT_EQ(ultima(), "SFChr_AtualizaPedido;1;2;55;Pedido;0");
  // Brand "JEEP" and sub-type "D": the library's call, then the CRM stock notice.
  ServidorVeiculo().AtualizaSalesforce(1, 2, "7", "D", "JEEP", "30/06/2024", Aplicacao);
  EXPECT_EQ(Campos(UltimaChamada()).value(0), "AtualizaSalesforce");
  EXPECT_EQ(ultima(), "SFChr_AtualizaEstoque;1;2;7;Estoque;0");
  // Another letter case or sub-type: one call only.
  ServidorVeiculo().AtualizaSalesforce(1, 2, "8", "D", "Jeep", "30/06/2024", Aplicacao);
  ServidorVeiculo().AtualizaSalesforce(1, 2, "9", "d", "JEEP", "30/06/2024", Aplicacao);
  // The notice still speaks of vehicle 7, so neither vehicle 8 (brand "Jeep") nor vehicle 9
  // (sub-type "d") reached the CRM library. The comparison respects letter case for both values.
  EXPECT_EQ(ultima(), "SFChr_AtualizaEstoque;1;2;7;Estoque;0");

  // Without the file the server is silent and the client warns once per call.
  ServidorVeiculo().BibliotecaChrysler().SetArquivo(
      QDir::temp().filePath("naoexiste/libZbFuncoesSalesForceChrysler01.so"));
  EXPECT_FALSE(ServidorVeiculo().ExisteSalesChrysler());
  ServidorVeiculo().SalesChrAtualizaEntrega(Aplicacao, nullptr, 1, 2, 3, "INTERBASE", "30/06/2024");
  // The same call is made on the server first and on the client after it. With no dialog counted
  // up to here, the single one below must come from the client.
  EXPECT_EQ(dialogos->CallCount(), 0);
  veiculos->SalesChrAtualizaEntrega(Aplicacao, nullptr, 1, 2, 3, "INTERBASE", EncodeDate(2024, 6, 30));
  // Exactly one message, checked before its text is read.
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->Texts().value(0),
            QString::fromUtf8("Arquivo ZbFuncoesSalesForceChrysler01.dll não localizado na pasta do executável. "
                              "\r\nIntegração com o Toravex não será realizada."));
}

TEST_F(VeiculoCompartilhado, MissingLibraryFailsEachCallAndTheModuleStillStarts) {
  const QString ausente = QDir::temp().filePath("naoexiste/libZbVeiculoCompartilhado01.so");
  // Points the library at a path that does not exist, after the module has started. The calls then
  // raise an exception the caller can tell from the library's own refusals.
  ServidorVeiculo().BibliotecaVeiculo().SetArquivo(ausente);
  EXPECT_THROW(veiculos->LerVeiculo(1, "1", false), EBibliotecaDinamica);
  EXPECT_THROW(veiculos->CalculaCustoContabil(1, 2, "1", "1", EncodeDate(2024, 6, 30), "I"), EBibliotecaDinamica);
  // An empty file name does not mean no library: it brings back the default path, recognised here
  // by its ending.
  ServidorVeiculo().BibliotecaVeiculo().SetArquivo(QString());
  EXPECT_TRUE(ServidorVeiculo().BibliotecaVeiculo().Arquivo().endsWith("libZbVeiculoCompartilhado01.so"));
}

TEST_F(VeiculoCompartilhado, AlteraCommandTextReachesTheLibraryAndOnlyANonEmptyTextTheSqlDataset) {
  const QString sql = "select * from VEI_VEICULO where EMPRESA = :Empresa and VEICULO = :Veiculo";
  // One name serves both levels: "cdsVeiculo" changes the server's client dataset and also the SQL
  // dataset behind it.
  ServidorVeiculo().AlteraCommandText("cdsVeiculo", sql);
  EXPECT_EQ(ServidorVeiculo().cdsVeiculo->CommandText(), sql);
  EXPECT_EQ(ServidorVeiculo().sdsVeiculo->CommandText(), sql);
  // Clearing is passed on to the library and empties the client dataset, but the SQL dataset keeps
  // its statement, so it can still be opened afterwards.
  ServidorVeiculo().AlteraCommandText("cdsVeiculo", "");
  EXPECT_EQ(Campos(UltimaChamada()), (QStringList{"AlteraCommandText", "cdsVeiculo", "", "0"}));
  EXPECT_TRUE(ServidorVeiculo().cdsVeiculo->CommandText().isEmpty());
  EXPECT_EQ(ServidorVeiculo().sdsVeiculo->CommandText(), sql) << "the SQL dataset keeps its SQL";
  // A name that matches no dataset is not an error; the request is handed to the library all the
  // same.
  ServidorVeiculo().FechaSds("sdsNenhum");
  EXPECT_EQ(Campos(UltimaChamada()), (QStringList{"FechaSds", "sdsNenhum", "0"}));
}

TEST_F(VeiculoCompartilhado, TheVehicleModuleBindsItsAuxiliaryDatasetToTheServer) {
  // A local module for this test alone. Its constructor sets the global dmVeiculo, through which
  // other code reaches the module.
  TdmVeiculo modulo;
  EXPECT_EQ(dmVeiculo, &modulo);
  ASSERT_NE(modulo.cdsAuxVeiculo->Provider(), nullptr);
  EXPECT_EQ(modulo.cdsAuxVeiculo->Provider()->Name(), "dspAuxVeiculo");
  EXPECT_EQ(modulo.sdsAuxVeiculo->Provider()->Name(), "dspAuxVeiculo");
  EXPECT_EQ(modulo.sdsAux->Provider()->Name(), "dspAux");
  EXPECT_FALSE(modulo.UtilizaECommerceNissan());
  // The order is stated because the check below reads the first row; without it the database could
  // return the four vehicles in another sequence.
  modulo.cdsAuxVeiculo->SetCommandText("select VEICULO, CHASSI from VEI_VEICULO where EMPRESA = 1 order by VEICULO");
  modulo.cdsAuxVeiculo->Open();
  EXPECT_EQ(modulo.cdsAuxVeiculo->RecordCount(), 4);
  EXPECT_EQ(modulo.cdsAuxVeiculo->FieldByName("CHASSI")->AsString(), "CHASSI1");
}

TEST_F(VeiculoCompartilhado, SubsidyScrollReloadsItsPeriods) {
  // S1 gets two periods and S2 one, so the number of rows tells which subsidy the detail was
  // loaded for.
  for (const char* s : {"insert into VEI_SUBSIDIO (EMPRESA, SUBSIDIO, DES_SUBSIDIO) values (1, 'S1', 'Um')",
                        "insert into VEI_SUBSIDIO (EMPRESA, SUBSIDIO, DES_SUBSIDIO) values (1, 'S2', 'Dois')",
                        "insert into VEI_SUBSIDIO_PERIODO (EMPRESA, SUBSIDIO, PERIODO) values (1, 'S1', 1)",
                        "insert into VEI_SUBSIDIO_PERIODO (EMPRESA, SUBSIDIO, PERIODO) values (1, 'S1', 2)",
                        "insert into VEI_SUBSIDIO_PERIODO (EMPRESA, SUBSIDIO, PERIODO) values (1, 'S2', 1)"})
    db->Exec(s);
  veiculos->AtribuiConexao(dmConexao->SQLConnection);
  veiculos->cdsSubsidio->Params().ParamByName("Empresa").SetValue(1);
  veiculos->cdsSubsidio->Open();
  veiculos->cdsSubsidio->First();
  veiculos->cdsSubsidio->Next();
  ASSERT_EQ(veiculos->cdsSubsidio->FieldByName("SUBSIDIO")->AsString(), "S2");
  // The test does not open the periods itself: moving to S2 did. Fatal if it did not, as the
  // counts below need an open dataset.
  ASSERT_TRUE(veiculos->cdsSubsidioPeriodo->Active());
  EXPECT_EQ(veiculos->cdsSubsidioPeriodo->RecordCount(), 1);
  veiculos->cdsSubsidio->First();
  // Going back loads the other set again, so the detail follows each move and not just the first
  // opening.
  EXPECT_EQ(veiculos->cdsSubsidioPeriodo->RecordCount(), 2);
}

TEST_F(VeiculoCompartilhado, ProposalRowIsAppliedAtOnceAfterAPost) {
  db->Exec("insert into VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, SITUACAO) values (1, 2, 10, 'A')");
  veiculos->AtribuiConexao(dmConexao->SQLConnection);
  // The server's dataset is used directly, without the client module in between, so the applying
  // after a post is shown to belong to the server.
  TClientDataSet& p = *ServidorVeiculo().cdsProposta;
  p.Params().ParamByName("EMPRESA").SetValue(1);
  p.Params().ParamByName("REVENDA").SetValue(2);
  p.Params().ParamByName("PROPOSTA").SetValue(10);
  p.Open();
  ASSERT_EQ(p.RecordCount(), 1);
  p.Edit();
  p.FieldByName("SITUACAO")->SetAsString("F");
  p.Post();
  // No updates are applied by hand here; the post alone emptied the change log. The query below
  // confirms that the row was stored and not merely dropped from the log.
  EXPECT_EQ(p.ChangeCount(), 0);
  EXPECT_EQ(db->Scalar("select SITUACAO from VEI_PROPOSTA where PROPOSTA = 10").toString().trimmed(), "F");
}
