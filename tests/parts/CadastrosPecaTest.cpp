// The register rules of the parts catalogue, through the client datasets as the maintenance forms
// use them (post, delete, cancel): the audit rows each change writes, the defaults and checks
// before a post with their messages, the category's discount group, the markup-adjustment
// ranges, the history extensions and the integrations.
#include <QDateTime>

#include "platform/data/Field.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/parts/PecaTeste.h"

// Runs the register datasets of a parts module against a test database and reads the tables back
// afterwards. A test usually opens a dataset by name through Abre, changes it as a form would, and
// then compares the stored rows, the audit keys from Auditoria and the last dialog kept by
// dialogos. The tables are queried right after Post or Delete with no apply in between, so these
// datasets must reach the database by themselves; cdsParametros is the exception and waits for
// ApplyUpdates. Refused applies collect in recusas, and peca exposes the module whose fields the
// datasets share.
TEST_F(CadastroPecaTeste, UnitOfMeasureEditInsertAndDeleteAreAuditedByItsCode) {
  db->Exec("insert into PEC_UNIDADE_MEDIDA (UNIDADE_MEDIDA, DES_UNIDADE_MEDIDA) values ('PC', 'PECA')");
  TClientDataSet& cds = Abre("cdsUnidadeMedida");
  // Edit and Delete act on the current record, so the row is located before each; a failed Locate
  // ends the test instead of changing another row.
  ASSERT_TRUE(cds.Locate("UNIDADE_MEDIDA", "PC"));
  cds.Edit();
  cds.FieldByName("DES_UNIDADE_MEDIDA")->SetAsString("PEÇA");
  cds.Post();
  cds.Append();
  cds.FieldByName("UNIDADE_MEDIDA")->SetAsString("LT");
  cds.FieldByName("DES_UNIDADE_MEDIDA")->SetAsString("LITRO");
  cds.Post();
  // The insert left the cursor on LT. Without this step the delete would remove LT, and the last
  // audit entry would read E|LT.
  ASSERT_TRUE(cds.Locate("UNIDADE_MEDIDA", "PC"));
  cds.Delete();
  EXPECT_EQ(db->Count("PEC_UNIDADE_MEDIDA"), 1);
  EXPECT_EQ(Auditoria("PEC_UNIDADE_MEDIDA"), (QStringList{"A|PC", "I|LT", "E|PC"}));
  // The edit item holds the old and the new text; the delete's items the deleted values.
  EXPECT_EQ(db->Scalar("select VALOR_ANTERIOR || '>' || VALOR_ATUAL from GER_LOG_CADASTROS_ITENS I join "
                       "GER_LOG_CADASTROS L on L.LOG_CADASTROS = I.LOG_CADASTROS where L.TIPO_ALTERACAO = 'A'")
                .toString(),
            "PECA>PEÇA");
  // The delete must log the value as it stood after the edit, so PECA, the text first inserted,
  // would not match here.
  EXPECT_EQ(db->Count("GER_LOG_CADASTROS L join GER_LOG_CADASTROS_ITENS I on I.LOG_CADASTROS = L.LOG_CADASTROS",
                      "L.TIPO_ALTERACAO = 'E' and I.VALOR_ANTERIOR = 'PEÇA'"),
            1);
  // Cancelling an edit writes nothing.
  cds.Edit();
  // With PC deleted, LT is the one record left, so this unposted text would have gone onto LT.
  cds.FieldByName("DES_UNIDADE_MEDIDA")->SetAsString("X");
  cds.Cancel();
  // The three rows are the edit, the insert and the delete above; a fourth would mean that the
  // cancelled edit was logged.
  EXPECT_EQ(db->Count("GER_LOG_CADASTROS"), 3);
}

TEST_F(CadastroPecaTeste, DefaultsBeforePostOfThePlainRegisters) {
  // VALOR_MEIO_TURNO is kept between 0 and 1 (the form applies the parameters itself).
  const struct {
    // A QVariant rather than a double, so that the table can hold an empty value beside the
    // numbers; empty is expected to be stored as 0.
    QVariant Valor;
    double Salvo;
  } casos[] = {{1.5, 1}, {-2.0, 0}, {0.25, 0.25}, {QVariant(), 0}, {1.0, 1}};
  // The loop edits and never appends, so the row for company 1, dealership 2 has to exist before
  // the dataset is opened with those parameters.
  db->Exec("insert into PEC_PARAMETRO (EMPRESA, REVENDA) values (1, 2)");
  TClientDataSet& par = Abre("cdsParametros", {{"Empresa", 1}, {"Revenda", 2}});
  for (const auto& c : casos) {
    par.Edit();
    par.FieldByName("VALOR_MEIO_TURNO")->SetValue(c.Valor);
    par.Post();
    // A count of 1 on each pass also shows that the apply of the pass before emptied the change
    // log; otherwise the second pass would count 2.
    EXPECT_EQ(par.ChangeCount(), 1) << "no AfterPost: the form applies";
    // The -1 sets no limit on errors, and the result is the number of records refused, so 0 means
    // the post reached the table.
    EXPECT_EQ(par.ApplyUpdates(-1), 0);
    // Values outside the range move to the nearest limit: 1.5 is stored as 1 and -2 as 0, while
    // 0.25 passes unchanged. The query needs no filter because the table holds one row.
    EXPECT_DOUBLE_EQ(db->Scalar("select VALOR_MEIO_TURNO from PEC_PARAMETRO").toDouble(), c.Salvo)
        << c.Valor.toString().toStdString();
  }
  // One edit entry for each of the five passes, all under the key company-dealership, 1-2.
  EXPECT_EQ(Auditoria("PEC_PARAMETRO"), QStringList(5, "A|1-2"));

  // A minimum price is stored with the session's company and dealership, whatever the form put.
  TClientDataSet& pm = Abre("cdsPrecoMinimo", {{"Empresa", 1}, {"Revenda", 2}});
  pm.Append();
  // Both classes are already filled by Append, before the test has set a field.
  EXPECT_EQ(pm.FieldByName("CLASS_ABC")->AsString(), "A");
  EXPECT_EQ(pm.FieldByName("CLASS_XYZ")->AsString(), "1");
  // Company 5 and dealership 9 are put in to be overwritten: the stored row must read 1 and 2.
  pm.FieldByName("EMPRESA")->SetAsInteger(5);
  pm.FieldByName("REVENDA")->SetAsInteger(9);
  pm.FieldByName("DEPARTAMENTO")->SetAsInteger(3);
  pm.FieldByName("GRUPO_DESCONTO")->SetAsInteger(4);
  pm.Post();
  EXPECT_EQ(db->Scalar("select EMPRESA || '/' || REVENDA || '/' || TIPO_CUSTO || '/' || FORMULA_PADRAO from "
                       "PEC_PRECO_MINIMO")
                .toString(),
            "1/2/M/N");
  // The key joins company, dealership, department, discount group and the two classes. It starts
  // with 1-2 and not 5-9, so it is built from the corrected values.
  EXPECT_EQ(Auditoria("PEC_PRECO_MINIMO"), QStringList{"I|1-2-3-4-A-1"});

  // A discount group gets the session's company and 0 for an empty single-phase discount.
  TClientDataSet& gd = Abre("cdsGrupoDesconto", {{"Empresa", 1}});
  gd.Append();
  // The group code is all that is entered here; the company checked below has to come from the
  // module.
  gd.FieldByName("GRUPO_DESCONTO")->SetAsInteger(8);
  gd.Post();
  EXPECT_EQ(db->Scalar("select EMPRESA from PEC_GRUPO_DESCONTO").toInt(), 1);
  EXPECT_EQ(db->Scalar("select PCT_DESC_MONOFASICAS from PEC_GRUPO_DESCONTO").toDouble(), 0.0);
  EXPECT_EQ(gd.FieldByName("PCT_DESCONTO")->DisplayFormat(), "##0.00");
  EXPECT_EQ(Auditoria("PEC_GRUPO_DESCONTO"), QStringList{"I|1-8"});
}

TEST_F(CadastroPecaTeste, ColourWithoutNameIsRefusedAndANewColourDrawsItsNumber) {
  TClientDataSet& cds = Abre("cdsCorItemEstoque");
  cds.Append();
  // The number is drawn on Append, not on Post, so it is known while the record is still unsaved.
  const int id = cds.FieldByName("ID")->AsInteger();
  EXPECT_GT(id, 0);
  // EAbort is the silent exception: the reason reaches the user through the dialog, which is why
  // the text is read from dialogos and not from the exception.
  EXPECT_THROW(cds.Post(), EAbort);
  EXPECT_EQ(dialogos->LastCall().Text, "Descrição deve ser preenchido!\r\n");
  // A refused post leaves the record in insert state with its values, so the user can complete it
  // or cancel it.
  EXPECT_EQ(cds.State(), dsInsert);
  // Cancelling the insert consumes the number: the next colour gets the following one.
  cds.Cancel();
  cds.Append();
  // Numbers are not given back, so gaps in the colour numbers are normal and id + 1 is expected
  // here.
  EXPECT_EQ(cds.FieldByName("ID")->AsInteger(), id + 1);
  cds.FieldByName("NOME")->SetAsString("AZUL");
  cds.Post();
  EXPECT_EQ(db->Scalar("select NOME from PEC_COR_ITEM_ESTOQUE where ID = ?", {id + 1}).toString(), "AZUL");

  // An item grouping needs both code and name; the message lists what is missing.
  TClientDataSet& ag = Abre("cdsAgrupaItens", {{"EMPRESA", 1}, {"REVENDA", 2}});
  ag.Append();
  EXPECT_EQ(ag.FieldByName("EMPRESA")->AsInteger(), 1);
  EXPECT_EQ(ag.FieldByName("REVENDA")->AsInteger(), 2);
  EXPECT_THROW(ag.Post(), EAbort);
  // One line is added for each missing field, code before name. The comparison is exact, including
  // the blank before the first line break.
  EXPECT_EQ(dialogos->LastCall().Text, "Código deve ser preenchido! \r\nDescrição deve ser preenchido!\r\n");
  // No second Append is needed: the refused post left the same insert open, and it is completed
  // and posted here.
  ag.FieldByName("CODIGO")->SetAsString("KIT1");
  ag.FieldByName("NOME")->SetAsString("KIT REVISAO");
  ag.Post();
  // The test never sets this date, so a value here shows that the module stamps it while saving.
  EXPECT_FALSE(db->Scalar("select DTA_ALTER_COMMERCE from PEC_AGRUPA_ITENS").isNull());
}

TEST_F(CadastroPecaTeste, CategoryPushesItsDiscountGroupOntoItsPartsOfTheCompany) {
  // Of the three parts, the first matches both category 5 and company 1. The second has another
  // category and the third another company, so each catches one missing condition in the update.
  db->Exec("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, CATEGORIA, GRUPO_DESCONTO) values (1, 1, 5, 1)");
  db->Exec("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, CATEGORIA, GRUPO_DESCONTO) values (1, 2, 6, 1)");
  db->Exec("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, CATEGORIA, GRUPO_DESCONTO) values (2, 3, 5, 1)");
  TClientDataSet& cds = Abre("cdsCategoria", {{"Empresa", 1}});
  cds.Append();
  cds.FieldByName("EMPRESA")->SetAsInteger(1);
  cds.FieldByName("CATEGORIA")->SetAsInteger(5);
  cds.FieldByName("DES_CATEGORIA")->SetAsString("FILTROS");
  cds.FieldByName("GRUPO_DESCONTO")->SetAsInteger(7);
  // Posting a new category is enough to push its group; it does not take a later edit.
  cds.Post();
  // The inner select sorts by part before list joins the rows, since the expected text depends on
  // their order. Part 1 goes from group 1 to 7 and the other two keep 1.
  EXPECT_EQ(db->Scalar("select list(EMPRESA || ':' || ITEM_ESTOQUE || '=' || GRUPO_DESCONTO, ' ') from "
                       "(select * from PEC_ITEM_ESTOQUE order by ITEM_ESTOQUE)")
                .toString(),
            "1:1=7 1:2=1 2:3=1");
  EXPECT_EQ(Auditoria("PEC_CATEGORIA"), QStringList{"I|1-5"});
  // Without a discount group nothing is pushed.
  cds.Edit();
  cds.FieldByName("GRUPO_DESCONTO")->Clear();
  cds.Post();
  // Part 1 keeps the 7 pushed earlier; clearing the category's group neither empties the part's
  // group nor brings back the old 1.
  EXPECT_EQ(db->Scalar("select GRUPO_DESCONTO from PEC_ITEM_ESTOQUE where ITEM_ESTOQUE = 1").toInt(), 7);
  // Deleting the category is audited with its key.
  cds.Delete();
  EXPECT_EQ(Auditoria("PEC_CATEGORIA"), (QStringList{"I|1-5", "A|1-5", "E|1-5"}));
}

TEST_F(CadastroPecaTeste, MarkupRangeMustNotTakeInARangeOfAnotherCode) {
  db->Exec(
      "insert into PEC_REAJUSTE_MARKUP (EMPRESA, COD_REAJUSTE_MARKUP, VALOR1, VALOR2, PCT_REAJUSTE, PRECO_BASE) "
      "values (1, 1, 20, 30, 5, 'P')");
  TClientDataSet& cds = Abre("cdsReajusteMarkUp", {{"Empresa", 1}});
  // Fills a new range but leaves it unposted, so each case decides for itself whether Post should
  // pass or be refused. A null base leaves PRECO_BASE empty for the first check.
  auto novo = [&](int codigo, double de, double ate, const char* base) {
    cds.Append();
    cds.FieldByName("EMPRESA")->SetAsInteger(1);
    cds.FieldByName("COD_REAJUSTE_MARKUP")->SetAsInteger(codigo);
    cds.FieldByName("VALOR1")->SetAsFloat(de);
    cds.FieldByName("VALOR2")->SetAsFloat(ate);
    if (base) cds.FieldByName("PRECO_BASE")->SetAsString(base);
  };
  // No base price.
  novo(2, 100, 200, nullptr);
  EXPECT_THROW(cds.Post(), EAbort);
  EXPECT_EQ(dialogos->LastCall().Text, "Verificar as seguintes informações:\r\n\r\nPreço Base");
  // The kind of dialog differs by cause: missing data is a warning, while a clash with another
  // range is an error.
  EXPECT_EQ(dialogos->LastCall().Type, mtWarning);
  cds.Cancel();
  // 10 to 50 takes in 20 to 30 of code 1.
  novo(2, 10, 50, "P");
  // The clash rule is containment: the new range 10 to 50 starts below 20 and ends above 30, so
  // the range of code 1 lies wholly inside it.
  EXPECT_THROW(cds.Post(), EAbort);
  EXPECT_EQ(dialogos->LastCall().Text,
            "Atenção! Já existe código de Reajuste cadastrado - [1] - para este intervalo de valores.");
  EXPECT_EQ(dialogos->LastCall().Type, mtError);
  EXPECT_EQ(cds.State(), dsInsert);
  cds.Cancel();
  // 22 to 28 lies inside 20 to 30, which is not inside it: accepted.
  novo(3, 22, 28, "P");
  // For code 3 the test fails at the lower end, since 20 lies below 22. Overlapping ranges are
  // therefore accepted as long as the new one does not enclose an old one.
  cds.Post();
  EXPECT_EQ(db->Count("PEC_REAJUSTE_MARKUP"), 2);
  // The range of code 1 edited in place finds only itself.
  ASSERT_TRUE(cds.Locate("COD_REAJUSTE_MARKUP", 1));
  // The range 20 to 30 encloses itself, so the check has to leave out the record's own code or no
  // existing range could be edited.
  cds.Edit();
  cds.FieldByName("PCT_REAJUSTE")->SetAsFloat(6);
  cds.Post();
  EXPECT_EQ(db->Scalar("select PCT_REAJUSTE from PEC_REAJUSTE_MARKUP where COD_REAJUSTE_MARKUP = 1").toDouble(), 6);
  // Code 2 was refused twice and does not appear, so a post that fails its checks leaves no audit
  // row.
  EXPECT_EQ(Auditoria("PEC_REAJUSTE_MARKUP"), (QStringList{"I|1-3", "A|1-1"}));
  EXPECT_EQ(cds.FieldByName("VALOR1")->DisplayFormat(), "###,###,###,##0.00");
}

TEST_F(CadastroPecaTeste, HistoryExtensionNumbersFromItsOwnTable) {
  // Both tables get the same invoice, series, transaction and part, but three rows here and six in
  // the other. Numbering that mixed up the tables would show at once.
  for (int n : {1, 2, 3})
    db->Exec(
        "insert into PEC_ARMAZENAGEM_HISTORICO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, NRO_PRORROGACAO) values (1, 2, 500, 'U', 'E21', 0, 4, 77, ?)",
        {n});
  for (int n : {1, 2, 3, 4, 5, 6})
    db->Exec(
        "insert into PEC_RECON_HISTORICO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, ORDEM, ITEM_ESTOQUE, NRO_PRORROGACAO) values (1, 2, 500, 'U', 'E21', 0, 4, 77, ?)",
        {n});
  TClientDataSet& cds = Abre("cdsarmazemhist", {{"Empresa", 1},
                                                {"Revenda", 2},
                                                {"numero_nota_fiscal", 500},
                                                {"serie_nota_fiscal", QStringLiteral("U")},
                                                {"tipo_transacao", QStringLiteral("E21")},
                                                {"Item_estoque", 77}});
  ASSERT_EQ(cds.RecordCount(), 3);
  cds.Append();
  // The next number is the highest in this history plus one, 3 + 1. ORDEM 4 and CONTADOR 0 are
  // those of the rows already there.
  EXPECT_EQ(cds.FieldByName("NRO_PRORROGACAO")->AsInteger(), 4);
  EXPECT_EQ(cds.FieldByName("ORDEM")->AsInteger(), 4);
  EXPECT_EQ(cds.FieldByName("CONTADOR")->AsInteger(), 0);
  // User 7 and the date of 10/03/2026 appear in none of the inserted rows, so Append fills them
  // from outside the history.
  EXPECT_EQ(cds.FieldByName("USU_PRORROGACAO")->AsInteger(), 7);
  EXPECT_EQ(cds.FieldByName("DTA_PRORROGACAO")->AsDateTime(), EncodeDate(2026, 3, 10));
  cds.Post();
  EXPECT_TRUE(recusas.isEmpty()) << recusas.join(" | ").toStdString();
  EXPECT_EQ(db->Scalar("select max(NRO_PRORROGACAO) from PEC_ARMAZENAGEM_HISTORICO").toInt(), 4);
  // The module keeps the invoice and series of the history last extended in its own fields, as
  // text. They are shared state, which the datasets opened afterwards also see.
  EXPECT_EQ(peca->Pnota, "500");
  EXPECT_EQ(peca->Pserie, "U");
  // The reconciliation history of the same item numbers after its own highest.
  TClientDataSet& rec = Abre("cdsreconhist", {{"Empresa", 1},
                                              {"Revenda", 2},
                                              {"numero_nota_fiscal", 500},
                                              {"serie_nota_fiscal", QStringLiteral("U")},
                                              {"tipo_transacao", QStringLiteral("E21")},
                                              {"Item_estoque", 77}});
  rec.Append();
  // The highest number here is 6, so 7 is expected; counting on from the storage history would
  // have given 5.
  EXPECT_EQ(rec.FieldByName("NRO_PRORROGACAO")->AsInteger(), 7);
  rec.Cancel();
}

// Every insert takes the keys of the history it is made in: the shown record's, or, in an empty
// history, the history's own (its company, dealership, invoice, series, transaction and part),
// never those of the item extended before.
TEST_F(CadastroPecaTeste, HistoryExtensionTakesTheKeysOfItsOwnHistory) {
  db->Exec(
      "insert into PEC_ARMAZENAGEM_HISTORICO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
      "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, NRO_PRORROGACAO) values (1, 2, 500, 'U', 'E21', 0, 4, 77, 1)");
  // The second history, with number 5 and dealership 3, belongs to a part that is not opened
  // below. Its values must not turn up in the keys or numbers of the others.
  db->Exec(
      "insert into PEC_ARMAZENAGEM_HISTORICO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
      "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, NRO_PRORROGACAO) values (1, 3, 600, 'V', 'E22', 0, 2, 88, 5)");
  // The inserted rows are all in the storage table, so under cdsreconhist part 77 starts from an
  // empty history as well.
  for (const char* nome : {"cdsarmazemhist", "cdsreconhist"}) {
    SCOPED_TRACE(nome);
    auto historico = [&](int revenda, int nota, const char* serie, const char* transacao, int item) -> TClientDataSet& {
      return Abre(QString::fromLatin1(nome), {{"Empresa", 1},
                                              {"Revenda", revenda},
                                              {"numero_nota_fiscal", nota},
                                              {"serie_nota_fiscal", QString::fromLatin1(serie)},
                                              {"tipo_transacao", QString::fromLatin1(transacao)},
                                              {"Item_estoque", item}});
    };
    // Item A (a storage history with a record, a reconciliation history without one).
    TClientDataSet& a = historico(2, 500, "U", "E21", 77);
    a.Append();
    EXPECT_EQ(a.FieldByName("ITEM_ESTOQUE")->AsInteger(), 77);
    // Extending part 77 came first on purpose: it leaves that part's keys in the module before the
    // empty history of part 99 is opened.
    a.Cancel();
    // Item B's empty history: its own keys, numbered in its own history.
    TClientDataSet& b = historico(2, 510, "W", "E23", 99);
    // With no record shown there is nothing to copy, so the keys can come only from the parameters
    // the history was opened with.
    ASSERT_TRUE(b.IsEmpty());
    b.Append();
    auto chave = [&b] {
      QStringList k;
      for (const char* c : {"EMPRESA", "REVENDA", "NUMERO_NOTA_FISCAL", "SERIE_NOTA_FISCAL", "TIPO_TRANSACAO",
                            "ITEM_ESTOQUE", "NRO_PRORROGACAO"})
        k << b.FieldByName(QString::fromLatin1(c))->AsString();
      return k.join('|');
    };
    // An empty history starts at number 1. A 500, U or 77 in this text would be a key left over
    // from the part extended before.
    EXPECT_EQ(chave(), "1|2|510|W|E23|99|1");
    b.Cancel();
    // Another empty history of another dealership; the earlier module fields play no part.
    TClientDataSet& c = historico(3, 610, "X", "E24", 55);
    c.Append();
    EXPECT_EQ(c.FieldByName("REVENDA")->AsInteger(), 3);
    EXPECT_EQ(c.FieldByName("NUMERO_NOTA_FISCAL")->AsString(), "610");
    EXPECT_EQ(c.FieldByName("ITEM_ESTOQUE")->AsInteger(), 55);
    // The module field does follow the latest insert, as text; it is written by Append but not
    // used as the source of the keys.
    EXPECT_EQ(peca->Pitem, "55");
    c.Cancel();
  }
}

TEST_F(CadastroPecaTeste, IntegrationNumberingNameCheckAndRemovalOfItsDependants) {
  TClientDataSet& cds = *peca->Cds("cdsIntegracoes");
  // The handler is called directly, and before Open, because it belongs to the moment just before
  // the dataset loads its rows.
  peca->cdsIntegracoesBeforeOpen(cds);
  cds.Open();
  cds.Append();
  const int id = cds.FieldByName("ID_INTEGRACAO")->AsInteger();
  // One above the number drawn from the numbering of company 1, dealership 1.
  EXPECT_EQ(db->Scalar("select PROXIMO_NUMERO from GER_NUMERADOR where EMPRESA = 1 and REVENDA = 1 and TABELA = "
                       "'PEC_INTEGRACOES'")
                .toInt(),
            id);
  EXPECT_EQ(cds.FieldByName("ACTIVE")->AsString(), "S");
  // The record belongs to dealership 2, although its number comes from the numbering kept under
  // dealership 1.
  EXPECT_EQ(cds.FieldByName("REVENDA")->AsInteger(), 2);
  EXPECT_THROW(cds.Post(), EAbort);
  EXPECT_EQ(dialogos->LastCall().Text, "Descrição deve ser preenchido!\r\n");
  cds.FieldByName("INTEGRACAO")->SetAsString("MERCADO LIVRE");
  cds.Post();
  ASSERT_EQ(db->Count("PEC_INTEGRACOES"), 1);

  // Each table gets one row for the new integration and one for id + 50. The second set must
  // survive, which shows that the removal is limited to one integration.
  for (const char* tabela :
       {"PEC_INTEGRACOES_CONTROLE", "PEC_INTEGRACOES_ML", "PEC_INTEGRACOES_PLUGGTO", "PEC_INTEGRACOES_FILA"}) {
    db->Exec(QStringLiteral("insert into %1 (ID_INTEGRACAO, EMPRESA) values (?, 1)").arg(tabela), {id});
    db->Exec(QStringLiteral("insert into %1 (ID_INTEGRACAO, EMPRESA) values (?, 1)").arg(tabela), {id + 50});
  }
  // This table names its link column INTEGRACAO, so it cannot share the loop above.
  db->Exec("insert into PEC_ITENS_INTEGRADOS (INTEGRACAO, EMPRESA) values (?, 1)", {id});
  db->Exec("insert into PEC_ITENS_INTEGRADOS (INTEGRACAO, EMPRESA) values (?, 1)", {id + 50});
  db->Exec("insert into PEC_INTEGRACOES_SFTP (ID_INTSFPT, ID_INTEGRACAO) values (1, ?)", {id});
  db->Exec("insert into PEC_INTEGRACOES_SFTP (ID_INTSFPT, ID_INTEGRACAO) values (2, ?)", {id + 50});
  // The path rows carry no integration number, only the SFTP row's. The removal has to find path 1
  // through SFTP row 1, so that link must still be readable when the paths are deleted.
  db->Exec("insert into PEC_INTEGRACOES_SFTP_PATH (ID_INTSFPT, CAMINHO) values (1, '/in')");
  db->Exec("insert into PEC_INTEGRACOES_SFTP_PATH (ID_INTSFPT, CAMINHO) values (2, '/out')");
  cds.Delete();
  EXPECT_EQ(db->Count("PEC_INTEGRACOES"), 0);
  for (const char* tabela : {"PEC_INTEGRACOES_CONTROLE", "PEC_INTEGRACOES_ML", "PEC_INTEGRACOES_PLUGGTO",
                             "PEC_INTEGRACOES_FILA", "PEC_INTEGRACOES_SFTP"})
    EXPECT_EQ(db->Count(tabela, "ID_INTEGRACAO = ?", {id + 50}), 1) << tabela;
  for (const char* tabela : {"PEC_INTEGRACOES_CONTROLE", "PEC_INTEGRACOES_ML", "PEC_INTEGRACOES_PLUGGTO",
                             "PEC_INTEGRACOES_FILA", "PEC_INTEGRACOES_SFTP"})
    EXPECT_EQ(db->Count(tabela, "ID_INTEGRACAO = ?", {id}), 0) << tabela;
  // With both rows left, list would return two numbers joined by a comma, which do not convert to
  // a number; equality therefore also proves that one row remains.
  EXPECT_EQ(db->Scalar("select list(INTEGRACAO) from PEC_ITENS_INTEGRADOS").toInt(), id + 50);
  EXPECT_EQ(db->Scalar("select list(CAMINHO) from PEC_INTEGRACOES_SFTP_PATH").toString(), "/out");
  EXPECT_EQ(dialogos->CallCount(), 1);  // only the name check spoke
}

TEST_F(CadastroPecaTeste, DemandModelsTellTheFormsAndFillTheirMonths) {
  TClientDataSet& cds = Abre("cdsModConsumo", {{"Empresa", 1}});
  // Reset after the dataset is opened, so the true expected below can come only from the insert
  // and its post.
  peca->alterou_parametros = false;
  cds.Append();
  EXPECT_EQ(cds.FieldByName("TIPO_MODELO")->AsString(), "M");
  cds.FieldByName("EMPRESA")->SetAsInteger(1);
  cds.FieldByName("MODELO")->SetAsInteger(2);
  cds.FieldByName("MES03")->SetAsInteger(5);
  cds.Post();
  EXPECT_TRUE(peca->alterou_parametros);
  EXPECT_EQ(db->Scalar("select MES01 from PEC_MODELO_CONSUMO").toDouble(), 0.0);
  // The month that was entered keeps its 5; filling the blank months must not overwrite it.
  EXPECT_EQ(db->Scalar("select MES03 from PEC_MODELO_CONSUMO").toDouble(), 5.0);
  EXPECT_EQ(db->Scalar("select MES12 from PEC_MODELO_CONSUMO").toDouble(), 0.0);
  EXPECT_EQ(Auditoria("PEC_MODELO_CONSUMO"), QStringList{"I|1-2"});
}

TEST_F(CadastroPecaTeste, RefusedDeletesStayAndAreNotAuditedButAGroupsDeleteIsAuditedFirst) {
  db->Exec("insert into PEC_GRUPO_DESCONTO (EMPRESA, GRUPO_DESCONTO) values (1, 4)");
  db->Exec("insert into PEC_GRUPO_DESCONTO_UF (EMPRESA, GRUPO_DESCONTO, UF) values (1, 4, 'SC')");
  TClientDataSet& gd = Abre("cdsGrupoDesconto", {{"Empresa", 1}});
  // Scrolling to a discount group shows its states.
  TClientDataSet& uf = *peca->Cds("cdsGrupoDescontoUF");
  // Moving to the group is what opens the detail dataset, so uf is checked after this call and not
  // before.
  gd.First();
  ASSERT_TRUE(uf.Active());
  EXPECT_EQ(uf.RecordCount(), 1);
  uf.Append();
  // A new state row takes its group from the discount group currently shown, without the form
  // setting it.
  EXPECT_EQ(uf.FieldByName("GRUPO_DESCONTO")->AsInteger(), 4);
  uf.Cancel();
  // Another session removed the group meanwhile: the delete is refused, undone and not audited.
  db->Exec("delete from PEC_GRUPO_DESCONTO_UF");
  // Deleted by plain SQL behind the dataset, which still holds the group. Its own delete then
  // finds no row in the table and is refused.
  db->Exec("delete from PEC_GRUPO_DESCONTO");
  gd.Delete();
  EXPECT_FALSE(recusas.isEmpty());
  EXPECT_EQ(gd.RecordCount(), 1);
  // Zero pending changes means that the refused delete was taken back, so a later apply will not
  // try it again.
  EXPECT_EQ(gd.ChangeCount(), 0);
  EXPECT_TRUE(Auditoria("PEC_GRUPO_DESCONTO").isEmpty());

  // The group's delete audit is written before the delete is applied.
  db->Exec("insert into PEC_GRUPO (EMPRESA, MARCA, GRUPO, DES_GRUPO) values (1, 'GM', 3, 'FREIOS')");
  TClientDataSet& grupos = Abre("cdsGrupo", {{"Empresa", 1}});
  // Fields separated by semicolons are matched with the values in the same order, brand first and
  // then group.
  ASSERT_TRUE(grupos.Locate("MARCA;GRUPO", QVariantList{"GM", 3}));
  grupos.Delete();
  EXPECT_EQ(db->Count("PEC_GRUPO"), 0);
  EXPECT_EQ(Auditoria("PEC_GRUPO"), QStringList{"E|GM-3"});
  grupos.Append();
  // The default shows right after Append, before a brand or group is entered.
  EXPECT_EQ(grupos.FieldByName("GRUPO_DA_MONTADORA")->AsString(), "S");
  grupos.Cancel();
}

TEST_F(CadastroPecaTeste, KitAndFiscalClassificationDefaults) {
  TClientDataSet& kit = Abre("cdsKit");
  EXPECT_EQ(kit.FieldByName("KIT")->DisplayFormat(), "####0");
  kit.Append();
  EXPECT_EQ(kit.FieldByName("EMPRESA")->AsInteger(), 1);
  EXPECT_EQ(kit.FieldByName("TIPO")->AsString(), "K");
  EXPECT_EQ(kit.FieldByName("CALCULA_PRECO")->AsString(), "N");
  kit.FieldByName("KIT")->SetAsInteger(3);
  kit.Post();
  EXPECT_TRUE(recusas.isEmpty()) << recusas.join(" | ").toStdString();
  EXPECT_EQ(db->Scalar("select EMPRESA || '/' || TIPO || '/' || CALCULA_PRECO from PEC_KIT").toString(), "1/K/N");

  TClientDataSet& cf = Abre("cdsClassFiscal");
  // The mask pads to seven digits, so 12345 is shown as 0012345.
  EXPECT_EQ(cf.FieldByName("CEST")->DisplayFormat(), "0000000");
  cf.Append();
  cf.FieldByName("CLASSIFICACAO")->SetAsString("87089990");
  cf.Post();
  EXPECT_TRUE(recusas.isEmpty()) << recusas.join(" | ").toStdString();
  EXPECT_EQ(db->Scalar("select MONOFASICA || '/' || UTILIZACAO_NCM || '/' || COD_SEGMENTO_NCM from PEC_CLASS_FISCAL")
                .toString(),
            "N/P/1");
  const QString quando = db->Scalar("select DTA_ALTERACAO from PEC_CLASS_FISCAL").toString();
  // The date is stored as text. Parsing must consume the whole string, so a value with seconds, or
  // in year-first order, would fail here.
  EXPECT_TRUE(QDateTime::fromString(quando, "dd/MM/yyyy hh:mm").isValid()) << quando.toStdString();
  EXPECT_EQ(Auditoria("PEC_CLASS_FISCAL"), QStringList{"I|87089990-1"});
}
