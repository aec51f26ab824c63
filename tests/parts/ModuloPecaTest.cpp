// The parts module pair: creation and binding, the parts library's start and finish, the dataset
// marks, and the SQL Server inlining of parameter values with the command-text cache.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include "core/SQLDataSetQuarn.h"
#include "general/BibliotecaDinamica.h"
#include "parts/InlineParametros.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SQLDataSet.h"
#include "platform/libs/ZbPecas02/ZbPecas02.h"
#include "tests/parts/PecaTeste.h"

TEST_F(PecaTeste, CreationBindsTheClientDatasetsAndStartsTheLibrary) {
  EXPECT_EQ(dmPeca, peca.get());
  EXPECT_EQ(dmPecaServer, peca->Servidor());
  EXPECT_TRUE(Servidor().BibliotecaIniciada());
  EXPECT_TRUE(Servidor().RespostaInicializacao());
  EXPECT_TRUE(Servidor().BibliotecaPecas02().Carregada());
  EXPECT_EQ(Servidor().iPvIDSessao, 0);
  EXPECT_GE(TdmPecaServer::NomesProvedores().size(), 70);
  // Every client dataset whose provider exists is bound to it; cdsSelPromocao has none.
  int ligados = 0;
  for (const QString& nome : TdmPeca::NomesClientes()) {
    TClientDataSet* cds = peca->Cds(nome);
    ASSERT_NE(cds, nullptr) << nome.toStdString();
    if (cds->Provider()) ++ligados;
  }
  EXPECT_EQ(ligados, TdmPeca::NomesClientes().size() - 1);
  EXPECT_EQ(peca->Cds("cdsSelPromocao")->Provider(), nullptr);
  EXPECT_EQ(peca->Cds("cdsCategoria")->Provider()->Name(), "dspCategoria");
  EXPECT_EQ(peca->sdsAAux->Provider()->Name(), "dspAAux");
}

// The providers over the module's scratch datasets: each over the dataset of its name, the
// client's text allowed, changes found by every field, names quoted for the first four; the client
// datasets of their names reach them with a text of their own.
TEST_F(PecaTeste, ScratchProvidersTakeTheClientsTextAndFindChangesByEveryField) {
  const struct {
    const char* Provedor;
    bool Aspas;
    const char* Cliente;  // the client dataset bound to it, when the client module has one
  } casos[] = {
      {"dspAlteraItem", true, "sdsAlteraItem"}, {"dspBAux", true, "sdsBAux"},
      {"dspEncerra", true, nullptr},            {"dspFCI", true, nullptr},
      {"dspAuxGeraMarkUp", false, "cdsAuxGeraMarkUp"}, {"dspAuxMensagem", false, "cdsAuxMensagem"},
      {"dspAuxPecas", false, "cdsAuxPecas"},    {"dspAuxPecas1", false, "cdsAuxPecas1"},
      {"dspItemEstoqueG", false, "cdsItemEstoqueG"}, {"dspItemRevendaG", false, "cdsItemRevendaG"},
      {"dspKitValorPecas", false, "cdsKitValorPecas"}, {"dspKitValorServicos", false, "cdsKitValorServicos"},
      {"dspTrNF01", false, "cdsTrNF01"},
  };
  db->Exec("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, DES_ITEM_ESTOQUE) values (1, 10, 'FILTRO')");
  for (const auto& c : casos) {
    const QString nome = QString::fromLatin1(c.Provedor);
    auto* p = Servidor().FindComponentAs<TDataSetProvider>(nome);
    ASSERT_NE(p, nullptr) << c.Provedor;
    EXPECT_TRUE(TdmPecaServer::NomesProvedores().contains(nome)) << c.Provedor;
    ASSERT_NE(p->DataSet(), nullptr) << c.Provedor;
    EXPECT_EQ(p->DataSet()->Name(), QStringLiteral("sds") + nome.mid(3));
    EXPECT_TRUE(p->DataSet()->CommandText().isEmpty()) << c.Provedor;
    EXPECT_TRUE(p->Options() & poAllowCommandText) << c.Provedor;
    EXPECT_EQ(bool(p->Options() & poUseQuoteChar), c.Aspas) << c.Provedor;
    EXPECT_EQ(p->UpdateMode(), upWhereAll) << c.Provedor;
    if (!c.Cliente) continue;
    auto* cds = peca->FindComponentAs<TClientDataSet>(QString::fromLatin1(c.Cliente));
    ASSERT_NE(cds, nullptr) << c.Cliente;
    EXPECT_EQ(cds->Provider(), p) << c.Cliente;
    cds->Close();
    cds->SetCommandText("select DES_ITEM_ESTOQUE from PEC_ITEM_ESTOQUE where EMPRESA = 1 and ITEM_ESTOQUE = 10");
    cds->Open();
    EXPECT_EQ(cds->RecordCount(), 1) << c.Cliente;
    EXPECT_EQ(cds->FieldByName("DES_ITEM_ESTOQUE")->AsString(), "FILTRO") << c.Cliente;
    cds->Close();
  }
}

TEST_F(PecaTeste, LibraryRefusingTheVersionDoesNotStopTheModuleAndFinishIsSwallowed) {
  apl->SetVersaoBD(QStringLiteral("0.5"));
  TdmPecaServer servidor;
  EXPECT_NO_THROW(servidor.CriadmServer());
  EXPECT_TRUE(servidor.BibliotecaIniciada());
  EXPECT_FALSE(servidor.RespostaInicializacao());
  // A missing library fails the start with the loader's error.
  TdmPecaServer sem;
  sem.BibliotecaPecas02().SetArquivo(QDir::temp().filePath(QStringLiteral("libNaoExiste.so")));
  EXPECT_THROW(sem.CriadmServer(), EBibliotecaDinamica);
}

TEST_F(PecaTeste, KeyFieldsAreMarkedAtOpenAndJoinedColumnsAreNotWritten) {
  db->Exec("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, DES_ITEM_ESTOQUE) values (1, 10, 'FILTRO')");
  TSQLDataSet* sds = Servidor().Sds("sdsIESelecionado");
  ASSERT_NE(sds, nullptr);
  sds->ParamByName("Empresa").SetAsInteger(1);
  sds->ParamByName("ItemEstoque").SetAsInteger(10);
  sds->Open();
  EXPECT_EQ(sds->FieldByName("EMPRESA")->ProviderFlags(), pfInUpdate | pfInWhere | pfInKey);
  EXPECT_EQ(sds->FieldByName("ITEM_ESTOQUE")->ProviderFlags(), pfInUpdate | pfInWhere | pfInKey);
  EXPECT_EQ(sds->FieldByName("DES_ITEM_ESTOQUE")->ProviderFlags(), pfInUpdate);
  sds->Close();
  EXPECT_THROW(Servidor().FechaSds("sdsNaoExiste"), Exception);
  EXPECT_NO_THROW(Servidor().FechaSds("sdsIESelecionado"));
}

// ---- SQL Server inlining ----

namespace {
TParams Parametros(std::initializer_list<std::pair<const char*, QVariant>> valores) {
  TParams p;
  for (const auto& [nome, valor] : valores) p.CreateParam(ftUnknown, QString::fromLatin1(nome)).SetValue(valor);
  return p;
}
}  // namespace

TEST(InlineParametros, OnePassOutsideLiteralsAndComments) {
  const struct {
    const char* Texto;
    const char* Esperado;
  } casos[] = {
      // Each reference, whatever follows it (blank, parenthesis, comma, end of text).
      {"select * from T where A = :Empresa and B in (:Revenda)",
       "select * from T where A = /*Empresa*/'1' and B in (/*Revenda*/'2')"},
      {"select :empresa, :Revenda", "select /*Empresa*/'1', /*Revenda*/'2'"},
      // A parameter without a value keeps its reference; a colon left behind never loops.
      {"select * from T where A = :Vazio and B = :Empresa", "select * from T where A = :Vazio and B = /*Empresa*/'1'"},
      // Colons inside literals, comments and "::" are not references.
      {"select '10:30', ':Empresa' from T where X = :Empresa -- :Revenda\n and Y = :Revenda",
       "select '10:30', ':Empresa' from T where X = /*Empresa*/'1' -- :Revenda\n and Y = /*Revenda*/'2'"},
      {"select /* :Empresa */ a::b from T where \"C:D\" = :Revenda",
       "select /* :Empresa */ a::b from T where \"C:D\" = /*Revenda*/'2'"},
      // A name that only starts like a parameter's is another name.
      {"select :EmpresaX from T", "select :EmpresaX from T"},
      // Quotes in a value are doubled, and a value with a colon is taken as it is.
      {"select * from T where N = :Nome", "select * from T where N = /*Nome*/'D''Avila: 10:30'"},
  };
  const TParams p = Parametros({{"Empresa", 1}, {"Revenda", 2}, {"Vazio", QString()}, {"Nome", "D'Avila: 10:30"}});
  for (const auto& c : casos)
    EXPECT_EQ(InlineParametrosSQLServer(QString::fromUtf8(c.Texto), p), QString::fromUtf8(c.Esperado)) << c.Texto;
}

TEST_F(PecaTeste, OtherKindsKeepParametersBoundAndTheCacheEmpty) {
  TSQLDataSet* sds = Servidor().Sds("sdsConsultaLoc");
  sds->SetCommandText(
      "select EMPRESA from GER_EMPRESA where EMPRESA = (select max(EMPRESA) from GER_EMPRESA where "
      "EMPRESA <= :Empresa)");
  sds->ParamByName("Empresa").SetAsInteger(1);
  sds->Open();
  EXPECT_EQ(sds->ParamCount(), 1);
  EXPECT_TRUE(sds->CommandText().contains(":Empresa"));
  sds->Close();
  EXPECT_TRUE(Servidor().cdsComandosds() == nullptr || Servidor().cdsComandosds()->IsEmpty());
}

// The SQL Server rule, on a dataset whose opening is stopped right after the rule ran (there is
// no SQL Server here): the rewritten text and parameters are what the rule made of them.
class PecaSQLServerTeste : public PecaTeste {
 protected:
  void SetUp() override {
    PecaTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetBancoDados("SQLSERVER");
  }
  void TearDown() override {
    apl->SetBancoDados("INTERBASE");
    PecaTeste::TearDown();
  }
  // Runs the module's rule as the opening would, and the closing handler after it.
  QString Abre(TSQLDataSet& sds) {
    Servidor().sdsPadraoBeforeOpen(sds);
    return sds.CommandText();
  }
};

TEST_F(PecaSQLServerTeste, NestedSelectIsInlinedCachedAndRestoredAtClose) {
  TSQLDataSet& sds = *Servidor().Sds("sdsConsultaLoc");
  const QString original = "select A from T where E = :Empresa and R in (select R from U where R = :Revenda)";
  sds.SetCommandText(original);
  sds.ParamByName("Empresa").SetAsInteger(1);
  sds.ParamByName("Revenda").SetAsInteger(2);
  const QString texto = Abre(sds);
  EXPECT_TRUE(texto.contains("/*Empresa*/'1'")) << texto.toStdString();
  EXPECT_TRUE(texto.contains("/*Revenda*/'2'")) << texto.toStdString();
  EXPECT_FALSE(texto.contains(':'));
  EXPECT_EQ(sds.ParamCount(), 0);
  ASSERT_NE(Servidor().cdsComandosds(), nullptr);
  ASSERT_TRUE(Servidor().cdsComandosds()->Locate("SDS", "sdsConsultaLoc"));
  EXPECT_EQ(Servidor().cdsComandosds()->FieldByName("COMANDO")->AsString(), original);
  Servidor().sdsPadraoAfterClose(sds);
  EXPECT_EQ(sds.CommandText(), original);
  EXPECT_EQ(sds.ParamCount(), 2);
  // Opened again with other values, from the parameterised text.
  sds.ParamByName("Empresa").SetAsInteger(5);
  sds.ParamByName("Revenda").SetAsInteger(6);
  const QString segundo = Abre(sds);
  EXPECT_TRUE(segundo.contains("/*Empresa*/'5'")) << segundo.toStdString();
  EXPECT_FALSE(segundo.contains("'1'"));
}

TEST_F(PecaSQLServerTeste, WithoutNestedSelectTheTextOpensUnchangedWithBoundParameters) {
  TSQLDataSet& sds = *Servidor().Sds("sdsConsultaLoc");
  const QString original = "select A from T where E = :Empresa";
  sds.SetCommandText(original);
  sds.ParamByName("Empresa").SetAsInteger(1);
  EXPECT_EQ(Abre(sds), original);
  EXPECT_EQ(sds.ParamCount(), 1);
}

TEST_F(PecaSQLServerTeste, LongTextIsInlinedNotCachedAndReinlinedFromTheCallersText) {
  TSQLDataSet& sds = *Servidor().Sds("sdsConsultaLoc");
  // A value holding a quote and a closing-quote look-alike: the re-inlining must not cut there.
  const QString original = "select A from T where N = :Nome and R in (select R from U where X = :Revenda) " +
                           QString(20000, u' ') + "and Z = :Revenda";
  sds.SetCommandText(original);
  sds.ParamByName("Nome").SetAsString("O' ");
  sds.ParamByName("Revenda").SetAsInteger(2);
  const QString texto = Abre(sds);
  EXPECT_TRUE(texto.contains("/*Nome*/'O'' '")) << texto.left(120).toStdString();
  EXPECT_TRUE(Servidor().cdsComandosds()->IsEmpty() || !Servidor().cdsComandosds()->Locate("SDS", "sdsConsultaLoc"));
  Servidor().sdsPadraoAfterClose(sds);
  EXPECT_EQ(sds.CommandText(), texto);  // nothing cached: the inlined text stays
  // Reopened with new values: inlined again from the caller's text, not from the inlined one.
  sds.Params().CreateParam(ftUnknown, "Nome").SetAsString("P");
  sds.Params().CreateParam(ftUnknown, "Revenda").SetAsInteger(7);
  const QString segundo = Abre(sds);
  EXPECT_TRUE(segundo.contains("/*Nome*/'P'")) << segundo.left(120).toStdString();
  EXPECT_EQ(segundo.count("/*Revenda*/'7'"), 2);
  EXPECT_FALSE(segundo.contains("O''"));
}

TEST_F(PecaTeste, SavingARegisterAppliesOnlyThatRow) {
  TClientDataSet& cds = *peca->Cds("cdsCategoria");
  cds.Params().CreateParam(ftInteger, "Empresa").SetAsInteger(1);
  cds.Open();
  cds.Append();
  cds.FieldByName("EMPRESA")->SetAsInteger(1);
  cds.FieldByName("CATEGORIA")->SetAsInteger(5);
  cds.FieldByName("DES_CATEGORIA")->SetAsString("LUBRIFICANTES");
  cds.Post();
  EXPECT_EQ(db->Scalar("select DES_CATEGORIA from PEC_CATEGORIA where CATEGORIA = 5").toString(), "LUBRIFICANTES");
  EXPECT_EQ(cds.ChangeCount(), 0);
  // Only that row changes: the key is company and category.
  db->Exec("insert into PEC_CATEGORIA (EMPRESA, CATEGORIA, DES_CATEGORIA) values (1, 6, 'PNEUS')");
  cds.Edit();
  cds.FieldByName("DES_CATEGORIA")->SetAsString("OLEOS");
  cds.Post();
  EXPECT_EQ(db->Scalar("select DES_CATEGORIA from PEC_CATEGORIA where CATEGORIA = 6").toString(), "PNEUS");
  // Cancelling an edit with nothing pending leaves the change log alone.
  cds.Edit();
  cds.Cancel();
  EXPECT_EQ(cds.ChangeCount(), 0);
}

TEST_F(PecaTeste, SavingAnIntegrationDiscardsItsStoredConfiguration) {
  db->Exec(
      "insert into PEC_INTEGRACOES (EMPRESA, REVENDA, ID_INTEGRACAO, DESCRICAO, INTEGRACAO, CONFIGURACOES) values "
      "(1, 2, 3, 'WMS', 'WMS', '{\"token\":1}')");
  TClientDataSet& cds = *peca->Cds("cdsIntegracoes");
  cds.Params().CreateParam(ftInteger, "EMPRESA").SetAsInteger(1);
  cds.Params().CreateParam(ftInteger, "REVENDA").SetAsInteger(2);
  cds.Open();
  ASSERT_FALSE(cds.IsEmpty());
  cds.Edit();
  cds.FieldByName("DESCRICAO")->SetAsString("WMS NOVO");
  cds.Post();
  EXPECT_EQ(db->Scalar("select DESCRICAO from PEC_INTEGRACOES").toString(), "WMS NOVO");
  EXPECT_TRUE(db->Scalar("select CONFIGURACOES from PEC_INTEGRACOES").isNull());
}
