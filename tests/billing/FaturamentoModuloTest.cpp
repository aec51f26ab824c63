// The billing module pair: binding of the client datasets, key marking of the server registers,
// the module's dataset-open rule and the command datasets the callers fill.
#include <gtest/gtest.h>

#include "core/SQLDataSetQuarn.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/Field.h"
#include "platform/data/SQLDataSet.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/billing/FaturamentoTeste.h"

namespace {

// Returns the provider a client dataset is bound to, or null both when the module has no client
// dataset of that name and when it has one without a provider.
TDataSetProvider* ProvedorDe(TdmFaturamento& fat, const QString& nome) {
  auto* cds = fat.FindComponentAs<TClientDataSet>(nome);
  return cds ? cds->Provider() : nullptr;
}

}  // namespace

// Walks the module's components instead of a fixed list, so a newly added client dataset is
// checked without touching the test.
TEST_F(FaturamentoTeste, EveryClientDatasetBindsToTheProviderOfItsName) {
  int ligados = 0;
  for (int i = 0; i < fat->ComponentCount(); ++i) {
    auto* cds = dynamic_cast<TClientDataSet*>(fat->Components(i));
    if (!cds) continue;
    const QString nome = cds->Name();
    // These two are built in memory by the module itself, the share view by
    // AtualizaDespesaRateioCalc and the mandatory fields by CarregaCamposObrigatorios, so a
    // provider on them would be an error.
    if (nome == QLatin1String("cdsDespesaRateioCalc") || nome == QLatin1String("cdsCamposObr2")) {
      EXPECT_EQ(cds->Provider(), nullptr) << nome.toStdString();
      continue;
    }
    ASSERT_NE(cds->Provider(), nullptr) << nome.toStdString();
    // Only the part after the three-letter prefix is compared, in lower case: cdscodMunic and
    // dspCodMunic both give "codmunic".
    EXPECT_EQ(cds->Provider()->Name().mid(3).toLower(), nome.mid(3).toLower()) << nome.toStdString();
    EXPECT_EQ(cds->Provider()->Owner(), &Servidor());
    EXPECT_TRUE(static_cast<bool>(cds->BeforeOpen)) << nome.toStdString();
    ++ligados;
  }
  // Ties the number of bound datasets to the server's own list of provider names, plus four. A
  // dataset added or removed on one side alone changes the balance and fails here, so both must be
  // changed together.
  EXPECT_EQ(ligados, TdmFaturamentoServer::NomesProvedores().size() + 4);
  EXPECT_FALSE(fat->bPbSenhaAlterada);
}

// In each pair the client's and the provider's names differ only in case after the prefix, and in
// the last one the prefix differs too. The provider's name is compared exactly, which shows that
// the match ignores case without renaming the provider.
TEST_F(FaturamentoTeste, ProviderLookupIgnoresCase) {
  const struct {
    const char* Cliente;
    const char* Provedor;
  } casos[] = {{"cdscodMunic", "dspCodMunic"},
               {"cdsOperacaoEVA", "dspOperacaoEVa"},
               {"cdsRateioDespesaCOMPRA", "dspRateioDespesacompra"},
               {"cdsMovtoNotaItemBiTribut", "dSpMovtoNotaItemBiTribut"}};
  for (const auto& c : casos) {
    TDataSetProvider* p = ProvedorDe(*fat, QString::fromLatin1(c.Cliente));
    ASSERT_NE(p, nullptr) << c.Cliente;
    EXPECT_EQ(p->Name(), QString::fromLatin1(c.Provedor));
  }
}

// These datasets carry the statements callers write themselves. They must use the very connection
// object of the session, compared by pointer, since a second connection would not see work still
// uncommitted on the first. Their providers follow the same naming: sdsAux goes with dspAux.
TEST_F(FaturamentoTeste, CommandDatasetsRunDirectlyOnTheSharedConnection) {
  for (TSQLDataSetQuarn* sds : {fat->sdsAux, fat->sdsBux, fat->sdsAuxB, fat->sdsCon}) {
    EXPECT_EQ(sds->SQLConnection(), con->SQLConnection);
    EXPECT_EQ(sds->Tecnologia(), tClientServer);
    ASSERT_NE(sds->Provider(), nullptr);
    EXPECT_EQ(sds->Provider()->Name(), QStringLiteral("dsp") + sds->Name().mid(3));
  }
}

TEST_F(FaturamentoTeste, ReopeningBindsAgainToTheProvider) {
  TClientDataSet* cds = fat->cdsCategoriaCliente;
  // With the provider taken away, the Open can only succeed if opening itself looks the provider
  // up again by name.
  cds->SetProvider(nullptr);
  cds->Open();
  EXPECT_EQ(cds->Provider(), Servidor().FindComponentAs<TDataSetProvider>(QStringLiteral("dspCategoriaCliente")));
}

// The roles decide how an edit is written back: a field in the update is written, a field in the
// where clause locates the row. With only the key locating it, an edit still finds its row after
// another user has changed some other column.
TEST_F(FaturamentoTeste, RegistersMarkTheirKeysAtOpen) {
  db->Exec("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, NOME, ATIVO) values (1, 2, 5, 'ANA', 'N')");
  const struct {
    // Chaves lists the fields expected as key, SemPapel those expected without any role; every
    // other field should be written but not used to locate the row.
    const char* Sds;
    QStringList Chaves;
    QStringList SemPapel;
  } casos[] = {{"sdsCategoriaCliente", {"CATEGORIA"}, {}},
               {"sdsDadosCliente", {"CLIENTE"}, {}},
               {"sdsTipoTransacaoE", {"TIPO_TRANSACAO"}, {}},
               {"sdsCadVendedor", {"EMPRESA", "REVENDA", "VENDEDOR"}, {"ATIVO_INVERTIDO"}},
               {"sdsPAFECF", {"LAUDO_MD5", "UF"}, {}}};
  for (const auto& c : casos) {
    auto* sds = Servidor().FindComponentAs<TSQLDataSet>(QString::fromLatin1(c.Sds));
    ASSERT_NE(sds, nullptr) << c.Sds;
    // Every parameter gets 1 except the dealership, which gets 2, matching the salesperson seeded
    // above.
    for (TParam& p : sds->Params()) p.SetAsInteger(p.Name().compare("Revenda", Qt::CaseInsensitive) == 0 ? 2 : 1);
    sds->Open();
    for (TField* f : sds->Fields()) {
      unsigned esperado = pfInUpdate;
      if (c.Chaves.contains(f->FieldName())) esperado = pfInUpdate | pfInWhere | pfInKey;
      // A field without any role is left out of both the written columns and the where clause, as
      // the inverted flag must be, since it is derived from ATIVO when the row is read.
      if (c.SemPapel.contains(f->FieldName())) esperado = 0;
      EXPECT_EQ(static_cast<unsigned>(f->ProviderFlags()), esperado) << c.Sds << "." << f->FieldName().toStdString();
    }
    if (QLatin1String(c.Sds) == QLatin1String("sdsCadVendedor")) {
      ASSERT_FALSE(sds->IsEmpty());
      // The seeded salesperson has ATIVO 'N', so the inverted flag reads 'S'.
      EXPECT_EQ(sds->FieldByName(QStringLiteral("ATIVO_INVERTIDO"))->AsString(), QStringLiteral("S"));
    }
    sds->Close();
  }
}

// The dealership's authority levels mark their keys only (as the agreements' members do): the
// other fields keep the roles the dataset gave them.
TEST_F(FaturamentoTeste, AuthorityLevelsMarkTheirKeysOnly) {
  db->Exec("insert into FAT_ALCADAS (EMPRESA, REVENDA, ALCADA_1, ALCADA_2, ALCADA_3) values (1, 2, 100, 500, 1000)");
  auto* sds = Servidor().FindComponentAs<TSQLDataSet>(QStringLiteral("sdsAlcadas"));
  ASSERT_NE(sds, nullptr);
  sds->ParamByName(QStringLiteral("Empresa")).SetAsInteger(1);
  sds->ParamByName(QStringLiteral("Revenda")).SetAsInteger(2);
  sds->Open();
  ASSERT_FALSE(sds->IsEmpty());
  const unsigned chave = pfInUpdate | pfInWhere | pfInKey;
  EXPECT_EQ(static_cast<unsigned>(sds->FieldByName(QStringLiteral("EMPRESA"))->ProviderFlags()), chave);
  EXPECT_EQ(static_cast<unsigned>(sds->FieldByName(QStringLiteral("REVENDA"))->ProviderFlags()), chave);
  // A dataset outside the module shows the roles a field has when nobody sets them. Comparing with
  // it avoids writing those default roles into the test.
  TSQLDataSet outro;
  outro.SetSQLConnection(con->SQLConnection);
  outro.SetCommandText(QStringLiteral("select ALCADA_1 from FAT_ALCADAS"));
  outro.Open();
  EXPECT_EQ(sds->FieldByName(QStringLiteral("ALCADA_1"))->ProviderFlags(), outro.Fields()[0]->ProviderFlags());
  EXPECT_FALSE(sds->FieldByName(QStringLiteral("ALCADA_1"))->ProviderFlags() & pfInKey);
  sds->Close();
}

// The lookups that join a description from another table show only the rows that find it: a
// salesperson's region gone from FAT_REGIAO, a position gone from CAC_CARGO, a salesperson of the
// team without a department of the dealership.
TEST_F(FaturamentoTeste, JoinedDescriptionsShowOnlyTheRowsThatFindThem) {
  // For each lookup one row finds its description and one does not: region 1 exists and 9 does
  // not, position 3 exists and 8 does not, department 10 exists and 99 does not.
  db->Exec("insert into FAT_REGIAO (REGIAO, DES_REGIAO) values (1, 'NORTE')");
  db->Exec("insert into FAT_REGIAO_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, REGIAO) values (1, 2, 5, 1)");
  db->Exec("insert into FAT_REGIAO_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, REGIAO) values (1, 2, 5, 9)");
  db->Exec("insert into CAC_CARGO (EMPRESA, CARGO, DES_CARGO) values (1, 3, 'GERENTE')");
  for (int cargo : {3, 8})
    db->Exec("insert into FAT_POLITICA_ALCADAS (EMPRESA, REVENDA, CENTRO_CUSTO, ALCADA, CARGO) values (1, 2, 40, 1, ?)",
             {cargo});
  db->Exec("insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, NOME) values (1, 2, 10, 'VENDAS')");
  db->Exec("insert into FAT_TIME_VENDA (EMPRESA, REVENDA, TIME_VENDA) values (1, 2, 7)");
  db->Exec("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, NOME, DEPARTAMENTO, TIME_VENDA) values "
           "(1, 2, 5, 'ANA', 10, 7)");
  db->Exec("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, NOME, DEPARTAMENTO, TIME_VENDA) values "
           "(1, 2, 6, 'BIA', 99, 7)");
  const struct {
    const char* Sds;
    const char* Coluna;
    // The values of Coluna in the rows expected, joined with '|' in the order read.
    const char* Linhas;
  } casos[] = {{"sdsRegiaoVendedor", "REGIAO", "1"}, {"sdsPolAlcada1", "CARGO", "3"}, {"sdsConTimeVendas", "VENDEDOR", "5"}};
  for (const auto& c : casos) {
    auto* sds = Servidor().FindComponentAs<TSQLDataSet>(QString::fromLatin1(c.Sds));
    ASSERT_NE(sds, nullptr) << c.Sds;
    for (TParam& p : sds->Params()) {
      const QString n = p.Name().toUpper();
      // Parameters are set by name, in upper case, because their spelling and number vary between
      // the three statements. Whatever is not named here, such as the company, gets 1.
      p.SetAsInteger(n == u"REVENDA" ? 2 : n == u"VENDEDOR" ? 5 : n == u"CENTRO_CUSTO" ? 40 : n == u"TIMEVENDA" ? 7 : 1);
    }
    sds->Open();
    QStringList linhas;
    // All rows are collected, so an orphan that slipped through would show in the text: region 9
    // would turn "1" into a list of two values.
    for (sds->First(); !sds->Eof(); sds->Next()) linhas << sds->FieldByName(QLatin1String(c.Coluna))->AsString();
    sds->Close();
    EXPECT_EQ(linhas.join(u'|').toStdString(), c.Linhas) << c.Sds;
  }
}

// Two rows are seeded and only category 4 is edited. Category 3 must keep its text, which would
// fail if the update located rows by anything wider than the key.
TEST_F(FaturamentoTeste, RegisterEditsAreWrittenBackByTheKey) {
  db->Exec("insert into FAT_CATEGORIA_CLIENTE (CATEGORIA, DES_CATEGORIA_CLIENTE) values (3, 'NORMAL')");
  db->Exec("insert into FAT_CATEGORIA_CLIENTE (CATEGORIA, DES_CATEGORIA_CLIENTE) values (4, 'ESPECIAL')");
  TClientDataSet* cds = fat->cdsCategoriaCliente;
  cds->Open();
  ASSERT_TRUE(cds->Locate(QStringLiteral("CATEGORIA"), 4));
  cds->Edit();
  cds->FieldByName(QStringLiteral("DES_CATEGORIA_CLIENTE"))->SetAsString(QStringLiteral("OURO"));
  cds->Post();
  // ApplyUpdates returns the number of errors, and the argument 0 tolerates none.
  EXPECT_EQ(cds->ApplyUpdates(0), 0);
  EXPECT_EQ(db->Scalar("select DES_CATEGORIA_CLIENTE from FAT_CATEGORIA_CLIENTE where CATEGORIA = 4").toString(),
            QStringLiteral("OURO"));
  EXPECT_EQ(db->Scalar("select DES_CATEGORIA_CLIENTE from FAT_CATEGORIA_CLIENTE where CATEGORIA = 3").toString(),
            QStringLiteral("NORMAL"));
}

// This dataset has no fixed statement: the caller supplies the text and its parameters, and the
// module still formats the fields it recognises in the result.
TEST_F(FaturamentoTeste, CustomerQueryDatasetRunsTheStatementItsCallerSets) {
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME) values (10, 'JOAO DA SILVA')");
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME) values (11, 'MARIA SOUZA')");
  db->Exec("insert into FAT_PESSOA_FISICA (CLIENTE, CPF) values (10, '12345678909')");
  TClientDataSet* cds = fat->cdsConCliente;
  cds->SetCommandText(
      QStringLiteral("select FCL.CLIENTE, FCL.NOME, FPF.CPF from FAT_CLIENTE FCL left join FAT_PESSOA_FISICA FPF on "
                     "FPF.CLIENTE = FCL.CLIENTE where FCL.NOME like :Nome order by FCL.NOME"));
  // The list is emptied first so that Nome is the only parameter sent, whatever earlier use or the
  // new text left in it.
  cds->Params().Clear();
  cds->Params().CreateParam(ftString, QStringLiteral("Nome")).SetAsString(QStringLiteral("JO%"));
  cds->Open();
  ASSERT_EQ(cds->RecordCount(), 1);
  EXPECT_EQ(cds->FieldByName(QStringLiteral("CLIENTE"))->AsInteger(), 10);
  // The groups follow the document's own layout: 12345678909 shows as 123 456 789-09.
  EXPECT_EQ(cds->FieldByName(QStringLiteral("CPF"))->DisplayFormat(), QStringLiteral("000 000 000-00"));
  cds->Close();
  // A quote in the value stays a value.
  cds->Params().ParamByName(QStringLiteral("Nome")).SetAsString(QStringLiteral("X' or 1=1 or NOME like '%"));
  cds->Open();
  // Pasted into the statement, the "or 1=1" would have returned both customers. Bound as a
  // parameter, the whole text is one pattern that no name matches.
  EXPECT_EQ(cds->RecordCount(), 0);
}

TEST_F(FaturamentoTeste, OnlyTextProvidersAcceptTheClientsStatement) {
  TClientDataSet* cds = fat->cdsCategoriaCliente;  // a register without "text"
  cds->SetCommandText(QStringLiteral("select * from GER_USUARIO"));
  // Setting the text raises nothing; the refusal comes at the Open, when the statement would reach
  // the provider.
  EXPECT_THROW(cds->Open(), EDatabaseError);
  // With the client's text emptied, the provider's own statement is used and the same dataset
  // opens normally.
  cds->SetCommandText(QString());
  cds->Open();
  EXPECT_TRUE(cds->Active());
}

// Closing by a name that does not exist neither raises nor affects another dataset, which the
// still open register shows.
TEST_F(FaturamentoTeste, FechaSdsClosesByNameAndIgnoresUnknownNames) {
  auto* sds = Servidor().FindComponentAs<TSQLDataSet>(QStringLiteral("sdsCategoriaCliente"));
  sds->Open();
  Servidor().FechaSds(QStringLiteral("sdsNaoExiste"));
  EXPECT_TRUE(sds->Active());
  Servidor().FechaSds(QStringLiteral("sdsCategoriaCliente"));
  EXPECT_FALSE(sds->Active());
}

// ---- The module's dataset-open rule ----

TEST_F(FaturamentoTeste, SetupAdaptsOnlyTextsWithParameters) {
  auto* semParam = Servidor().FindComponentAs<TSQLDataSet>(QStringLiteral("sdsCategoriaCliente"));
  // This text has no parameters, so it must be exactly as defined. The remaining checks are on
  // what the setup gives every case alike: the open and close handlers, no metadata queries and
  // the session's connection.
  EXPECT_EQ(semParam->CommandText(), QStringLiteral("select * from FAT_CATEGORIA_CLIENTE order by CATEGORIA"));
  EXPECT_TRUE(static_cast<bool>(semParam->BeforeOpen));
  EXPECT_TRUE(static_cast<bool>(semParam->AfterClose));
  EXPECT_TRUE(semParam->NoMetadata());
  EXPECT_EQ(semParam->SQLConnection(), con->SQLConnection);
}

// The handlers are called directly on a loose dataset, so only the rewriting and the cache are
// exercised, without any SQL Server. Opening keeps the original text under the dataset's name and
// replaces it with the adapted one; closing puts the original back, so the next opening starts
// from it again.
TEST_F(FaturamentoTeste, SqlServerTextsAreCachedAdaptedAndRestoredOnClose) {
  apl->SetBancoDados(QStringLiteral("SQLSERVER"));
  TSQLDataSet sds;
  sds.SetName(QStringLiteral("sdsTeste"));
  const QString original = QStringLiteral("select * from FAT_CLIENTE\nwhere CLIENTE = :Cliente");
  sds.SetCommandText(original);
  Servidor().sdsPadraoBeforeOpen(sds);
  // The line break is gone while the parameter is still recognised, so the rewriting did not lose
  // it.
  EXPECT_FALSE(sds.CommandText().contains(QLatin1Char('\n')));
  EXPECT_EQ(sds.ParamCount(), 1);
  TClientDataSet* cache = Servidor().cdsComandosds();
  ASSERT_TRUE(cache->Locate(QStringLiteral("SDS"), QStringLiteral("sdsTeste")));
  EXPECT_EQ(cache->FieldByName(QStringLiteral("COMANDO"))->AsString(), original);
  Servidor().sdsPadraoAfterClose(sds);
  EXPECT_EQ(sds.CommandText(), original);

  // A text of the cache limit or longer is not kept, so the closing leaves the adapted text.
  TSQLDataSet longo;
  longo.SetName(QStringLiteral("sdsLongo"));
  QString texto = QStringLiteral("select * from FAT_CLIENTE where CLIENTE = :Cliente");
  // Pads the text with spaces to exactly 20000 characters, the first length that is no longer
  // kept. The blanks at the end do not change the statement.
  texto += QString(20000 - texto.size(), QLatin1Char(' '));
  longo.SetCommandText(texto);
  Servidor().sdsPadraoBeforeOpen(longo);
  EXPECT_FALSE(cache->Locate(QStringLiteral("SDS"), QStringLiteral("sdsLongo")));
  // Taken between the opening and the closing, so the comparison shows that the closing changed
  // nothing when the cache has no entry.
  const QString adaptado = longo.CommandText();
  Servidor().sdsPadraoAfterClose(longo);
  EXPECT_EQ(longo.CommandText(), adaptado);
}

// ---- Customer rules ----

TEST_F(FaturamentoTeste, MandatoryFieldsFlagFollowsTheCustomerType) {
  db->Exec(
      "insert into FAT_PARAMETRO (EMPRESA, REVENDA, OBRIGA_CAMPOS_CLI_ESPECIAL, OBRIGA_CAMPOS_CLI_NORMAL, "
      "OBRIGA_CAMPOS_CLI_PROSPECCAO, OBRIGA_CAMPOS_CLI_LISTA_NEGRA, OBRIGA_CAMPOS_CLI_OURO, OBRIGA_CAMPOS_CLI_PRATA, "
      "OBRIGA_CAMPOS_CLI_BRONZE) values (1, 2, 'S', 'N', 'S', null, 'S', 'N', 'S')");
  // Each type reads its own column: E, P, 1 and 3 find 'S'; N and 2 find 'N'; L finds null, which
  // counts as not mandatory. X and the empty type have no column and give false as well.
  const struct {
    const char* Tipo;
    bool Obriga;
  } casos[] = {{"E", true},  {"N", false}, {"P", true},  {"L", false}, {"1", true},
               {"2", false}, {"3", true},  {"X", false}, {"", false}};
  for (const auto& c : casos)
    EXPECT_EQ(fat->VerificaObrigaCamposCliente(QString::fromLatin1(c.Tipo)), c.Obriga) << c.Tipo;
  apl->SetRevenda(3);  // no parameter row for this dealership
  EXPECT_FALSE(fat->VerificaObrigaCamposCliente(QStringLiteral("E")));
}

// The third argument is the customer being edited, whose own document is not a duplicate; 0 stands
// for a new customer. The type chooses the register searched, F for individuals and J for
// companies, so a CPF asked for as J is not found.
TEST_F(FaturamentoTeste, DuplicateDocumentIsReportedWithItsHolder) {
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME) values (10, 'JOAO')");
  db->Exec("insert into FAT_PESSOA_FISICA (CLIENTE, CPF) values (10, '12345678909')");
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME) values (20, 'AUTO PECAS LTDA')");
  db->Exec("insert into FAT_PESSOA_JURIDICA (CLIENTE, CGC) values (20, '11222333000181')");
  TScriptedDialogsScope dlg;
  EXPECT_FALSE(fat->ExisteCPFCNPJ(QString(), QStringLiteral("F"), 0));
  EXPECT_FALSE(fat->ExisteCPFCNPJ(QStringLiteral("12345678909"), QStringLiteral("F"), 10));  // his own
  // An empty document and the customer's own both answer false without a warning.
  EXPECT_EQ(dlg->CallCount(), 0);
  EXPECT_TRUE(fat->ExisteCPFCNPJ(QStringLiteral("12345678909"), QStringLiteral("F"), 0));
  ASSERT_EQ(dlg->CallCount(), 1);
  EXPECT_EQ(dlg->LastCall().Text, QStringLiteral("CPF/CNPJ já cadastrado para o cliente [10] JOAO"));
  EXPECT_EQ(dlg->LastCall().Type, mtWarning);
  EXPECT_TRUE(fat->ExisteCPFCNPJ(QStringLiteral("11222333000181"), QStringLiteral("J"), 0));
  EXPECT_FALSE(fat->ExisteCPFCNPJ(QStringLiteral("12345678909"), QStringLiteral("J"), 0));  // not a CNPJ
}

// Of the three seeded fields only NOME is both of the table and marked 'S'. The list is loaded
// twice on purpose: if the second load added to the first instead of replacing it, there would be
// two rows.
TEST_F(FaturamentoTeste, MandatoryFieldListIsRebuiltForTheTable) {
  // The inserts name no columns, so they depend on the table having exactly these four in this
  // order.
  db->Exec("insert into FAT_CAMPOS_OBRIGATORIOS values ('FAT_CLIENTE', 'NOME', 'Nome', 'S')");
  db->Exec("insert into FAT_CAMPOS_OBRIGATORIOS values ('FAT_CLIENTE', 'CELULAR', 'Celular', 'N')");
  db->Exec("insert into FAT_CAMPOS_OBRIGATORIOS values ('FAT_PESSOA_FISICA', 'CPF', 'CPF', 'S')");
  fat->CarregaCamposObrigatorios(QStringLiteral("FAT_CLIENTE"));
  fat->CarregaCamposObrigatorios(QStringLiteral("FAT_CLIENTE"));
  ASSERT_EQ(fat->cdsCamposObr2->RecordCount(), 1);
  EXPECT_EQ(fat->cdsCamposObr2->FieldByName(QStringLiteral("NOME_CAMPO"))->AsString(), QStringLiteral("NOME"));
}

// The masks change only what is shown. The postal code is a number and has lost its leading zero,
// so 1310100 must be filled up to eight digits before the hyphen is placed: 01310-100.
TEST_F(FaturamentoTeste, PostalCodeAndCompanyNumberShowThroughTheirEditMasks) {
  db->Exec("insert into FAT_CEP (CEP, UF, COD_MUNICIPIO) values (1310100, 'SP', '3550308')");
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME) values (20, 'AUTO PECAS LTDA')");
  db->Exec("insert into FAT_PESSOA_JURIDICA (CLIENTE, CGC) values (20, '11222333000181')");
  // The postal-code register (the caller's statement) and the one-postal-code lookup.
  for (const char* nome : {"cdsCEP", "cdsConUmCEP"}) {
    SCOPED_TRACE(nome);
    TClientDataSet* cep = fat->Cds(QLatin1String(nome));
    ASSERT_NE(cep, nullptr);
    // The register has no statement until the caller gives one, here without parameters. The
    // lookup keeps its own statement and needs only the postal code.
    if (QLatin1String(nome) == QLatin1String("cdsCEP")) {
      cep->SetCommandText(QStringLiteral("select CEP, UF from FAT_CEP order by CEP"));
      cep->Params().Clear();
    } else {
      cep->Params().Clear();
      cep->Params().CreateParam(ftInteger, QStringLiteral("Cep")).SetAsInteger(1310100);
    }
    cep->Open();
    TField* fCep = cep->FieldByName(QStringLiteral("CEP"));
    EXPECT_EQ(fCep->EditMask(), QStringLiteral("!00000\\-999;0;_"));
    EXPECT_EQ(fCep->DisplayText(), QStringLiteral("01310-100"));
    cep->Close();
  }

  TClientDataSet* cli = fat->cdsConCliente;
  cli->SetCommandText(
      QStringLiteral("select FCL.CLIENTE, FPJ.CGC from FAT_CLIENTE FCL join FAT_PESSOA_JURIDICA FPJ on "
                     "FPJ.CLIENTE = FCL.CLIENTE"));
  cli->Params().Clear();
  cli->Open();
  TField* cgc = cli->FieldByName(QStringLiteral("CGC"));
  EXPECT_EQ(cgc->EditMask(), QStringLiteral("00 000 000/0000-00;0;_"));
  // The 0 in the mask's second part means its literals are not stored, so the value stays the
  // fourteen plain digits while the display text shows them grouped.
  EXPECT_EQ(cgc->AsString(), QStringLiteral("11222333000181"));
  EXPECT_EQ(cgc->DisplayText(), QStringLiteral("11 222 333/0001-81"));
  cli->Close();
}
