// The standard dataset-open rule: a table of command texts as the rule leaves them for each
// database kind and module choice, the command cache, the binding, and the rule on a real
// Firebird database through the server module (reads pass it; statements do not).

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <memory>

#include "core/RegraAberturaPadrao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SQLDataSet.h"
#include "tests/core/ConexaoTeste.h"

namespace {

// Joins only runs of blanks, "a   b" into "a b". Line breaks are left alone, so a break that
// should have become a blank still fails the comparison.
QString UmBranco(QString s) {
  static const QRegularExpression brancos(QStringLiteral(" {2,}"));
  return s.replace(brancos, QStringLiteral(" "));
}

// The parameters of a dataset: "NOME=valor" pairs separated by "|"; "NOME" alone has no value.
void DefineParametros(TSQLDataSet& ds, const char* parametros) {
  // An empty list yields no pairs because empty parts are skipped, and the dataset's parameters
  // then keep their null values.
  const QStringList pares = QString::fromUtf8(parametros).split('|', Qt::SkipEmptyParts);
  for (const QString& par : pares) {
    const int igual = par.indexOf('=');
    if (igual < 0) continue;
    // "EMPRESA=" has its sign at index 7 and an empty remainder, so the parameter is set to an
    // empty text. That is a different case from a parameter never set, and the table tests both.
    // The command text must already be in place for the name to be found.
    ds.ParamByName(par.left(igual)).SetAsString(par.mid(igual + 1));
  }
}

struct TCasoRegra {
  // Becomes the test's name, so it must be unique and use only letters, digits and underscores.
  const char* Nome;
  // Given with the exact spelling, because upper and lower case lead the rule down different
  // roads.
  const char* BancoDados;
  TReescritaSQLServer Reescrita;
  const char* Entrada;
  const char* Parametros;
  const char* Saida;  // compared with runs of blanks read as one blank
};

// Holds what the rule reacts to: a second select, a parameter, "count (*)" with its blank, and
// line breaks. The same text can be kept or rewritten depending only on the kind, the choice and
// the parameter's value.
const char* const kSubSelect =
    "select A.EMPRESA,\n(select count (*) from GER_REVENDA B where B.EMPRESA = A.EMPRESA) QTD\nfrom GER_EMPRESA A "
    "where A.EMPRESA = :EMPRESA";
// Compared with the text above, the blank inside count is gone and the line breaks have become
// blanks. The parameter stays where it was.
const char* const kSubSelectReescrito =
    "select A.EMPRESA, (select COUNT(*) from GER_REVENDA B where B.EMPRESA = A.EMPRESA) QTD from GER_EMPRESA A "
    "where A.EMPRESA = :EMPRESA";
// Has a price column and no parameters, which is the case where kinds other than SQL Server are
// rewritten too.
const char* const kPrecoPublico = "select I.ITEM_ESTOQUE, I.PRECO_PUBLICO_ATUAL from PEC_ITEM_ESTOQUE I";
// The column becomes a lookup in the dealership's price table, with the item's own price as the
// fallback when the lookup finds nothing. It keeps its old name as alias, so code reading the
// field by name still works.
const char* const kPrecoPublicoReescrito =
    "select I.ITEM_ESTOQUE, coalesce((select PRECO from PEC_TABELA_PRECO_ITEM ZZY inner join PEC_PARAMETRO PPZ on "
    "(PPZ.EMPRESA = ZZY.EMPRESA and PPZ.REVENDA = 2 and PPZ.PRECO_PUBLICO_ATUAL = ZZY.TABELA) where ZZY.EMPRESA = "
    "I.EMPRESA and ZZY.ITEM_ESTOQUE = I.ITEM_ESTOQUE),I.PRECO_PUBLICO_ATUAL) PRECO_PUBLICO_ATUAL from "
    "PEC_ITEM_ESTOQUE I";

// Dealership 2 throughout.
const TCasoRegra kCasos[] = {
    // Other kinds: only the price-column rewrite.
    {"oracle_texto_sem_precos_chega_intacto", "ORACLE", rsQuandoNecessario,
     "select EMPRESA,\nNOME from GER_EMPRESA\nwhere EMPRESA = 1", "",
     "select EMPRESA,\nNOME from GER_EMPRESA\nwhere EMPRESA = 1"},
    {"oracle_parametros_nao_forcam_a_reescrita_de_precos", "ORACLE", rsQuandoNecessario,
     "select I.PRECO_PUBLICO_ATUAL from PEC_ITEM_ESTOQUE I where I.ITEM_ESTOQUE = :ITEM", "ITEM=A",
     "select I.PRECO_PUBLICO_ATUAL from PEC_ITEM_ESTOQUE I where I.ITEM_ESTOQUE = :ITEM"},
    {"firebird_precos_sem_parametros_reescritos", "INTERBASE", rsQuandoNecessario, kPrecoPublico, "",
     kPrecoPublicoReescrito},
    {"firebird_nunca_recebe_dialeto_sql_server", "INTERBASE", rsSempre,
     "select count (*) QTD from GER_EMPRESA\nwhere CURRENT_DATE > '2020-01-01'", "",
     "select count (*) QTD from GER_EMPRESA\nwhere CURRENT_DATE > '2020-01-01'"},
    {"db2_subselect_com_valor_intacto", "DB2", rsQuandoNecessario, kSubSelect, "EMPRESA=1", kSubSelect},
    // The kind is compared exactly: in lower case it takes the other kinds' road, where the
    // adapter (which upper-cases it) rewrites for SQL Server without the choices below.
    {"sqlserver_minusculo_reescreve_texto_simples_com_valor", "sqlserver", rsQuandoNecessario,
     "select count (*) from GER_EMPRESA where EMPRESA = :EMPRESA", "EMPRESA=1",
     "select COUNT(*) from GER_EMPRESA where EMPRESA = :EMPRESA"},

    // SQL Server, rewritten when needed.
    {"sqlserver_texto_simples_com_valor_fica_exato", "SQLSERVER", rsQuandoNecessario,
     "select count (*) from GER_EMPRESA\nwhere EMPRESA = :EMPRESA", "EMPRESA=1",
     "select count (*) from GER_EMPRESA\nwhere EMPRESA = :EMPRESA"},
    {"sqlserver_subselect_com_valor_reescrito_e_aparado", "SQLSERVER", rsQuandoNecessario, kSubSelect, "EMPRESA=1",
     kSubSelectReescrito},
    {"sqlserver_subselect_com_parametro_vazio_fica", "SQLSERVER", rsQuandoNecessario, kSubSelect,
     "EMPRESA=", kSubSelect},
    {"sqlserver_subselect_com_parametro_nulo_fica", "SQLSERVER", rsQuandoNecessario, kSubSelect, "", kSubSelect},
    {"sqlserver_sem_parametros_sempre_reescrito", "SQLSERVER", rsQuandoNecessario,
     "select count (*) QTD\nfrom GER_EMPRESA where DTA < CURRENT_DATE", "",
     "select COUNT(*) QTD from GER_EMPRESA where DTA < CURRENT_TIMESTAMP"},
    {"sqlserver_um_select_so_nao_conta_como_dois", "SQLSERVER", rsQuandoNecessario,
     "select A.NOME || ' - ' || A.EMPRESA NOME from GER_EMPRESA A where A.EMPRESA = :EMPRESA", "EMPRESA=1",
     "select A.NOME || ' - ' || A.EMPRESA NOME from GER_EMPRESA A where A.EMPRESA = :EMPRESA"},
    {"sqlserver_precos_com_valor_forcam_a_reescrita", "SQLSERVER", rsQuandoNecessario,
     "select I.PRECO_PUBLICO_ATUAL from PEC_ITEM_ESTOQUE I where I.EMPRESA = :EMPRESA and exists (select 1 from "
     "PEC_ESTOQUE E where E.ITEM = I.ITEM_ESTOQUE)",
     "EMPRESA=1",
     "select coalesce((select PRECO from PEC_TABELA_PRECO_ITEM ZZY inner join PEC_PARAMETRO PPZ on (PPZ.EMPRESA = "
     "ZZY.EMPRESA and PPZ.REVENDA = 2 and PPZ.PRECO_PUBLICO_ATUAL = ZZY.TABELA) where ZZY.EMPRESA = I.EMPRESA and "
     "ZZY.ITEM_ESTOQUE = I.ITEM_ESTOQUE),I.PRECO_PUBLICO_ATUAL) PRECO_PUBLICO_ATUAL from PEC_ITEM_ESTOQUE I where "
     "I.EMPRESA = :EMPRESA and exists (select 1 from PEC_ESTOQUE E where E.ITEM = I.ITEM_ESTOQUE)"},

    // SQL Server, always rewritten.
    {"sqlserver_sempre_texto_simples_com_valor_reescrito", "SQLSERVER", rsSempre,
     "select count (*) from GER_EMPRESA\nwhere DTA = CURRENT_DATE and EMPRESA = :EMPRESA", "EMPRESA=1",
     "select COUNT(*) from GER_EMPRESA where DTA = CURRENT_TIMESTAMP and EMPRESA = :EMPRESA"},
    {"sqlserver_sempre_parametro_sem_valor_reescrito", "SQLSERVER", rsSempre, kSubSelect,
     "EMPRESA=", kSubSelectReescrito},
};

class RegraAberturaTabela : public ::testing::TestWithParam<TCasoRegra> {};

TEST_P(RegraAberturaTabela, LeavesTheCommandTextAsExpected) {
  const TCasoRegra& c = GetParam();
  TSQLDataSet ds;
  // Text first, then parameter values, then the rule: the decision to rewrite depends on whether
  // the parameters have values.
  ds.SetCommandText(QString::fromUtf8(c.Entrada));
  DefineParametros(ds, c.Parametros);
  // The 2 is the dealership that must appear as "PPZ.REVENDA = 2" in the expected texts.
  AplicaRegraAberturaPadrao(ds, QString::fromUtf8(c.BancoDados), 2, c.Reescrita);
  EXPECT_EQ(UmBranco(ds.CommandText()).toStdString(), UmBranco(QString::fromUtf8(c.Saida)).toStdString());
  // Texts the rule leaves alone are kept to the character.
  if (QByteArray(c.Entrada) == QByteArray(c.Saida)) {
    // The comparison above would also pass if the rule had merely squeezed blanks, so an untouched
    // text is compared once more without that tolerance.
    EXPECT_EQ(ds.CommandText(), QString::fromUtf8(c.Entrada));
  }
}

INSTANTIATE_TEST_SUITE_P(Casos, RegraAberturaTabela, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<TCasoRegra>& i) { return std::string(i.param.Nome); });

TEST(RegraAbertura, ParametersStayBoundWithTheirValuesAndTypes) {
  TSQLDataSet ds;
  // Adds a second parameter of another type. Both get values below, as a parameter without one
  // would keep this text from being rewritten.
  ds.SetCommandText(QString::fromUtf8(kSubSelect) + " and A.NOME = :NOME");
  ds.ParamByName("EMPRESA").SetAsInteger(7);
  ds.ParamByName("NOME").SetAsString("Sete");
  AplicaRegraAberturaPadrao(ds, "SQLSERVER", 2, rsQuandoNecessario);
  // Checked first, because parameters surviving an unchanged text would prove nothing.
  ASSERT_NE(ds.CommandText(), QString::fromUtf8(kSubSelect) + " and A.NOME = :NOME") << "was to be rewritten";
  // Replacing the command text must neither drop nor duplicate parameters, nor reset the values
  // and types set before.
  ASSERT_EQ(ds.ParamCount(), 2);
  EXPECT_EQ(ds.ParamByName("EMPRESA").AsInteger(), 7);
  EXPECT_EQ(ds.ParamByName("EMPRESA").DataType(), ftInteger);
  EXPECT_EQ(ds.ParamByName("NOME").AsString(), QString("Sete"));
}

// ---------------------------------------------------------------------------------------------
// The table of modules and where each takes its values from

class RegraAberturaModulos : public ::testing::Test {
 protected:
  void SetUp() override {
    apl = std::make_unique<TAplicacao>();
    // The global pointer is saved before being replaced, so that TearDown can put it back.
    anterior = Aplicacao;
    Aplicacao = apl.get();
    apl->SetBancoDados("INTERBASE");
    apl->SetRevenda(2);
  }
  // Runs before the members are destroyed, so the global never points to the freed application
  // object.
  void TearDown() override { Aplicacao = anterior; }

  // The dealership a module's rule hands the adapter, read from the price-table sub-select.
  static QString RevendaUsada(TRegraAberturaPadrao& regra) {
    TSQLDataSet ds;
    ds.SetCommandText(kPrecoPublico);
    // The handler is called directly, so no database is needed. INTERBASE and a text without
    // parameters make sure the price sub-select is written.
    regra.sdsPadraoBeforeOpen(ds);
    static const QRegularExpression revenda(QStringLiteral("PPZ\\.REVENDA = (\\d+)"));
    // Without a match the capture is empty, so a text left unrewritten fails the comparison
    // instead of passing unnoticed.
    return revenda.match(ds.CommandText()).captured(1);
  }

  std::unique_ptr<TAplicacao> apl;
  TAplicacao* anterior = nullptr;
};

// The session's dealership is 2, so the rows expecting 1 show modules that do not follow it. A
// name absent from the configuration gets the session's value.
TEST_F(RegraAberturaModulos, EachModuleHandsTheAdapterTheDealershipOfItsRow) {
  struct {
    const char* Modulo;
    const char* Revenda;
  } casos[] = {{"TdmConexaoServer", "2"},       {"TdmPecaServer", "2"},
               {"TdmFuncoesGeraisServer", "1"}, {"TdmIntegracaoFinanceiraServer", "1"},
               {"TdmFaturamentoServer", "2"},   {"TdmModuloQueNaoEstaNaTabela", "2"}};
  for (const auto& c : casos) {
    TRegraAberturaPadrao regra(ConfiguracaoRegraAbertura(c.Modulo));
    EXPECT_EQ(RevendaUsada(regra), QString(c.Revenda)) << c.Modulo;
  }
}

TEST_F(RegraAberturaModulos, ModulesWithFieldsOfTheirOwnReadThem) {
  TRegraAberturaPadrao regra(ConfiguracaoRegraAbertura("TdmIntegracaoQuarnKovoGeral"));
  // The callbacks stand for fields of the module. Their values, ORACLE and 15, differ from the
  // application's INTERBASE and 2, so each check shows which source was read.
  regra.BancoDadosModulo = [] { return QStringLiteral("ORACLE"); };
  regra.RevendaModulo = [] { return 15; };
  EXPECT_EQ(regra.BancoDados(), QString("ORACLE"));
  EXPECT_EQ(RevendaUsada(regra), QString("15"));

  // The module's kind, not the application object's, picks the road: SQL Server here.
  regra.BancoDadosModulo = [] { return QStringLiteral("SQLSERVER"); };
  TSQLDataSet ds;
  // On INTERBASE this text would be left as it is, blank included. Getting COUNT(*) therefore
  // proves that the module's kind was used.
  ds.SetCommandText("select count (*) from GER_EMPRESA");
  regra.sdsPadraoBeforeOpen(ds);
  EXPECT_EQ(ds.CommandText(), QString("select COUNT(*) from GER_EMPRESA"));
}

TEST_F(RegraAberturaModulos, TheSameRuleServesBothRewritingChoices) {
  // The lookup finds the module although the name is all in lower case, unlike the database kind,
  // which is compared exactly.
  EXPECT_EQ(ConfiguracaoRegraAbertura("tdmgeralbdserver").Reescrita, rsSempre) << "names ignore case";
  EXPECT_EQ(ConfiguracaoRegraAbertura("TdmVeiculoServer").Reescrita, rsQuandoNecessario);
  EXPECT_FALSE(ConfiguracaoRegraAbertura("TdmConexaoServer").CacheComandos);
  EXPECT_TRUE(ConfiguracaoRegraAbertura("TdmGeralServer").CacheComandos);
}

// ---------------------------------------------------------------------------------------------
// Binding and command cache

TEST_F(RegraAberturaModulos, BindingGivesTheRuleOnlyWhereNoHandlerIsSet) {
  TRegraAberturaPadrao semCache(ConfiguracaoRegraAbertura("TdmConexaoServer"));
  TSQLDataSet livre, proprio;
  bool chamado = false;
  // Set before the binding on purpose: the rule is assigned only to an empty handler, so the order
  // decides which one stays.
  proprio.BeforeOpen = [&](TDataSet&) { chamado = true; };
  semCache.VinculaDataSet(livre);
  semCache.VinculaDataSet(proprio);
  EXPECT_TRUE(static_cast<bool>(livre.BeforeOpen));
  EXPECT_FALSE(static_cast<bool>(livre.AfterClose)) << "no cache, no AfterClose";
  EXPECT_EQ(semCache.cdsComandos(), nullptr);
  // Calling the handler by hand shows which one survived, since a filled BeforeOpen alone would
  // not tell them apart.
  proprio.BeforeOpen(proprio);
  EXPECT_TRUE(chamado) << "the module's own handler replaces the rule";

  TRegraAberturaPadrao comCache(ConfiguracaoRegraAbertura("TdmPecaServer"));
  TSQLDataSet ds;
  comCache.VinculaDataSet(ds);
  EXPECT_TRUE(static_cast<bool>(ds.AfterClose));
  ASSERT_NE(comCache.cdsComandos(), nullptr);
  // The cache is ready as soon as a dataset is bound. With change logging off, replacing entries
  // does not pile up a log of old texts.
  EXPECT_TRUE(comCache.cdsComandos()->Active());
  EXPECT_FALSE(comCache.cdsComandos()->LogChanges());
  EXPECT_TRUE(comCache.cdsComandos()->IndexNames().contains("IDX_SDS"));
}

class RegraAberturaCache : public RegraAberturaModulos {
 protected:
  void SetUp() override {
    // The base goes first because it sets the kind to INTERBASE, which would otherwise overwrite
    // the SQLSERVER chosen here.
    RegraAberturaModulos::SetUp();
    apl->SetBancoDados("SQLSERVER");
    regra = std::make_unique<TRegraAberturaPadrao>(ConfiguracaoRegraAbertura("TdmGeralServer"));
    // Cache entries are kept per dataset name, so the name has to be set before the first opening.
    ds.SetName("sdsConsultaRevendas");
    regra->VinculaDataSet(ds);
  }
  // What an opening and a closing do to the dataset's text (no database: the handlers alone).
  QString AbreEFecha() {
    ds.BeforeOpen(ds);
    // Copied before AfterClose, which may put another text back. The caller gets the text as
    // opened and finds the text after closing in the dataset.
    const QString aberto = ds.CommandText();
    ds.AfterClose(ds);
    return aberto;
  }
  // Declared before the dataset and so destroyed after it: the handlers bound to the dataset do
  // not outlive their rule.
  std::unique_ptr<TRegraAberturaPadrao> regra;
  TSQLDataSet ds;
};

TEST_F(RegraAberturaCache, EachOpeningRewritesTheTextTheModuleWrote) {
  ds.SetCommandText(kSubSelect);
  ds.ParamByName("EMPRESA").SetAsInteger(1);
  EXPECT_EQ(AbreEFecha(), QString(kSubSelectReescrito));
  EXPECT_EQ(ds.CommandText(), QString(kSubSelect)) << "closing brings back the module's text";
  // The second opening starts from the module's text again and gives the same result, not a
  // rewrite of a rewrite.
  EXPECT_EQ(AbreEFecha(), QString(kSubSelectReescrito));
  EXPECT_EQ(regra->cdsComandos()->RecordCount(), 1) << "one entry per dataset name";
  EXPECT_EQ(ds.ParamByName("EMPRESA").AsInteger(), 1);

  // A new text under the same name replaces the entry.
  const QString outro = QString(kSubSelect) + " and A.NOME = :NOME";
  ds.SetCommandText(outro);
  AbreEFecha();
  // Had the first entry been kept, closing would have brought back kSubSelect without the NOME
  // condition.
  EXPECT_EQ(ds.CommandText(), outro);
  EXPECT_EQ(regra->cdsComandos()->RecordCount(), 1);
}

// A parameterised text with a sub-select, of the given length.
QString TextoLongo(int tamanho) {
  QString texto = QString(kSubSelect) + " and A.NOME <> '";
  // The filler makes up the length less one place for the closing quote. With 200 characters so
  // far and 250 wanted, 49 letters and the quote complete it. The wanted length must exceed the
  // beginning.
  texto += QString(tamanho - texto.size() - 1, u'x') + "'";
  return texto;
}

TEST_F(RegraAberturaCache, TextsOfTheCacheLimitOrMoreAreNotKept) {
  // The two lengths sit on either side of the limit: one character below it is still kept, and the
  // limit itself is not.
  for (int tamanho : {kTamanhoMaximoComandoCache - 1, kTamanhoMaximoComandoCache}) {
    // A name for each length keeps the entry of the first pass from being found in the second.
    ds.SetName(QString("sds%1").arg(tamanho));
    const QString texto = TextoLongo(tamanho);
    ASSERT_EQ(texto.size(), tamanho);
    ds.SetCommandText(texto);
    ds.ParamByName("EMPRESA").SetAsInteger(1);
    const QString aberto = AbreEFecha();
    // If opening had changed nothing, the two outcomes below would look the same.
    ASSERT_NE(aberto, texto);
    if (tamanho < kTamanhoMaximoComandoCache)
      EXPECT_EQ(ds.CommandText(), texto) << "kept and brought back";
    else
      EXPECT_EQ(ds.CommandText(), aberto) << "not kept: the next opening starts from the rewritten text";
  }
}

TEST_F(RegraAberturaCache, ATextNotKeptDropsTheOlderTextOfItsDataset) {
  ds.SetCommandText(kSubSelect);
  ds.ParamByName("EMPRESA").SetAsInteger(1);
  AbreEFecha();
  ASSERT_EQ(regra->cdsComandos()->RecordCount(), 1);

  const QString longo = TextoLongo(kTamanhoMaximoComandoCache);
  ds.SetCommandText(longo);
  const QString aberto = AbreEFecha();
  EXPECT_EQ(ds.CommandText(), aberto) << "not the older text of this dataset";
  // The stale entry must go even though nothing takes its place. If it stayed, closing would
  // overwrite the long text with the shorter one from before.
  EXPECT_EQ(regra->cdsComandos()->RecordCount(), 0);

  ds.SetCommandText("select count (*) from GER_EMPRESA");
  AbreEFecha();
  // Without parameters nothing was kept, so closing has no text to restore and the rewritten one
  // remains.
  EXPECT_EQ(ds.CommandText(), QString("select COUNT(*) from GER_EMPRESA"));
}

TEST_F(RegraAberturaCache, OnlyParameterisedSQLServerTextsAreKept) {
  ds.SetCommandText("select count (*)\nfrom GER_EMPRESA");
  AbreEFecha();
  EXPECT_EQ(regra->cdsComandos()->RecordCount(), 0) << "no parameters";
  EXPECT_EQ(ds.CommandText(), QString("select COUNT(*) from GER_EMPRESA"));

  // Changed after the binding and still effective, because the rule asks for the kind at each
  // opening.
  apl->SetBancoDados("ORACLE");
  ds.SetCommandText(kSubSelect);
  ds.ParamByName("EMPRESA").SetAsInteger(1);
  AbreEFecha();
  EXPECT_EQ(regra->cdsComandos()->RecordCount(), 0) << "other kinds keep nothing";
}

// ---------------------------------------------------------------------------------------------
// On a real Firebird database, through the server module

class RegraAberturaFirebird : public ConexaoTeste {
 protected:
  void SetUp() override {
    ConexaoTeste::SetUp();
    // The base may have skipped the test, and then there is no database to insert into.
    if (IsSkipped()) return;
    // The items cost 10 and 20 on their own, and table 5 gives 99 for item 1 alone. A price of 99
    // thus means the lookup was used, while 10 or 20 means the item's own price.
    const char* linhas[] = {
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, PRECO_PUBLICO_ATUAL, PRECO_GARANTIA) values (1, 1, 10, "
        "11)",
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, PRECO_PUBLICO_ATUAL, PRECO_GARANTIA) values (1, 2, 20, "
        "21)",
        // Dealership 2 (the session's) reads the public price from table 5; only item 1 is in it.
        "insert into PEC_PARAMETRO (EMPRESA, REVENDA, PRECO_PUBLICO_ATUAL) values (1, 2, 5)",
        "insert into PEC_TABELA_PRECO_ITEM (EMPRESA, TABELA, ITEM_ESTOQUE, PRECO) values (1, 5, 1, 99)",
    };
    for (const char* l : linhas) db->Exec(l);
  }
};

TEST_F(RegraAberturaFirebird, ADatasetOpenedThroughTheServerModulePassesTheRuleAndOpens) {
  // This dataset belongs to the server module, which has already bound the rule to it, so the test
  // attaches nothing itself.
  TSQLDataSet& sds = *Servidor().sdsConsulta;
  sds.Close();
  // The order makes item 1 the first record, on which the checks below rely.
  sds.SetCommandText(QString(kPrecoPublico) + " order by I.ITEM_ESTOQUE");
  sds.Open();
  EXPECT_TRUE(sds.CommandText().contains("PEC_TABELA_PRECO_ITEM ZZY")) << sds.CommandText().toStdString();
  ASSERT_EQ(sds.RecordCount(), 2);
  EXPECT_DOUBLE_EQ(sds.FieldByName("PRECO_PUBLICO_ATUAL")->AsFloat(), 99) << "the price table's price";
  sds.Next();
  // Item 2 has no row in the price table, so the sub-select is null and coalesce falls back to 20.
  EXPECT_DOUBLE_EQ(sds.FieldByName("PRECO_PUBLICO_ATUAL")->AsFloat(), 20) << "the register's own price";
  sds.Close();
}

TEST_F(RegraAberturaFirebird, ClientReadsAndScalarQueriesPassItToo) {
  TClientDataSet* cds = nullptr;
  ASSERT_TRUE(con->RetornaDataset(cds, QString(kPrecoPublico) + " where I.ITEM_ESTOQUE = 1"))
      << con->GetMensagemErro().toStdString();
  // RetornaDataset hands over the dataset through its reference argument, and the unique_ptr frees
  // it even if a later check fails.
  std::unique_ptr<TClientDataSet> dono(cds);
  EXPECT_DOUBLE_EQ(cds->FieldByName("PRECO_PUBLICO_ATUAL")->AsFloat(), 99);

  // The same item read as a single value must also give 99 and not its own 10.
  EXPECT_DOUBLE_EQ(
      con->ExecutaSQLFloat("select I.PRECO_PUBLICO_ATUAL from PEC_ITEM_ESTOQUE I where I.ITEM_ESTOQUE = 1"), 99);
}

TEST_F(RegraAberturaFirebird, ParametersStayBoundAndTheTextIsKept) {
  TSQLDataSet& sds = *Servidor().sdsConsulta;
  sds.Close();
  // The line break is there to be preserved: the text is compared exactly once the dataset is
  // open.
  const QString texto = "select I.PRECO_PUBLICO_ATUAL from PEC_ITEM_ESTOQUE I\nwhere I.ITEM_ESTOQUE = :ITEM";
  sds.SetCommandText(texto);
  sds.ParamByName("ITEM").SetAsInteger(1);
  sds.Open();
  EXPECT_EQ(sds.CommandText(), texto) << "a text with parameters is not rewritten on Firebird";
  ASSERT_EQ(sds.RecordCount(), 1);
  // Since the text is not rewritten, item 1 shows its own 10 here and not the table's 99.
  EXPECT_DOUBLE_EQ(sds.Fields()[0]->AsFloat(), 10);
  sds.Close();
}

TEST_F(RegraAberturaFirebird, StatementsDoNotPassIt) {
  // Rewritten as a read, the column to set would become a sub-select and the statement fail.
  ASSERT_TRUE(con->ExecutaDML("update PEC_ITEM_ESTOQUE set PRECO_GARANTIA = 5 where ITEM_ESTOQUE = 2"))
      << con->GetMensagemErro().toStdString();
  // Read directly through the database helper. The value was 21 before, so 5 shows that the update
  // took effect.
  EXPECT_EQ(db->Scalar("select PRECO_GARANTIA from PEC_ITEM_ESTOQUE where ITEM_ESTOQUE = 2").toDouble(), 5);
}

}  // namespace
