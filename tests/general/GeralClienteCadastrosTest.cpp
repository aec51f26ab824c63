// The general registers of the client module: the change audit of edits, insertions and
// deletions, the menu checks, the registers' defaults, the company and group scrolls, and the
// dealership register (CNPJ rules, head office, the copy to sister companies, the EIS link).
#include "core/Aplicacao.h"
#include "core/ReconcileError.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "tests/general/GeralClienteTeste.h"

// Drives the client module's register datasets against the test database and checks what reaches
// the tables, the audit and the user. The audit hook turns a call into one line of text in
// auditoria, and the dialog recorder of the base fixture keeps the messages shown, so a refused
// operation is checked by its message, an unchanged table and an empty audit. Abre opens a
// register with its parameters. The dealership tests build on this fixture, adding four companies
// and the hook that names the companies to copy to.
class GeralClienteCadastrosTest : public GeralClienteTeste {
 protected:
  void SetUp() override {
    GeralClienteTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    geral->GravaLogAlteracao = [this](TDataSet& ds, const QString& t, const QString& c, const QString& k, int e,
                                      int r) {
      // The audit reads the row it is given: for a deletion, the copy on the deleted row.
      const TField* primeiro = ds.Fields().Count() > 0 ? ds.Fields()[0] : nullptr;
      // The line reads table, key, kind, company, dealership and first field, as in
      // "GER_ESTADO|XX|I|-1|-1|XX". The last part comes from the dataset handed to the hook, so it
      // shows whether that dataset is on the right row.
      auditoria << QStringList{t, c, k, QString::number(e), QString::number(r), primeiro ? primeiro->AsString() : ""}
                       .join('|');
    };
  }
  // Parameters can be set once FetchParams has brought them from the provider. Closing first
  // allows the same dataset to be reopened to pick up rows changed by SQL.
  static void Abre(TClientDataSet& cds, std::initializer_list<std::pair<const char*, QVariant>> parametros = {}) {
    cds.Close();
    cds.FetchParams();
    for (const auto& [nome, valor] : parametros) cds.Params().ParamByName(QLatin1String(nome)).SetValue(valor);
    cds.Open();
  }
  QStringList auditoria;
};

TEST_F(GeralClienteCadastrosTest, EstadoAuditaInclusaoAlteracaoEExclusao) {
  TClientDataSet& cds = *geral->cdsEstado;
  Abre(cds);
  cds.Insert();
  cds.FieldByName("UF")->SetAsString("XX");
  // Post alone takes the row to the table, with no ApplyUpdates in the test.
  cds.Post();
  ASSERT_EQ(auditoria.size(), 1);
  EXPECT_EQ(auditoria[0], "GER_ESTADO|XX|I|-1|-1|XX");
  EXPECT_EQ(db->Scalar("select count(*) from GER_ESTADO where UF = 'XX'").toInt(), 1);
  // No field is changed, yet the Post is audited as a change.
  cds.Edit();
  cds.Post();
  ASSERT_EQ(auditoria.size(), 2);
  EXPECT_EQ(auditoria[1], "GER_ESTADO|XX|A|-1|-1|XX");
  ASSERT_TRUE(cds.Locate("UF", "XX"));
  // By the time the audit is written the row has left the dataset, so the hook is given
  // cdsLcDelete, the copy kept of it. That is why the sixth part is still XX.
  cds.Delete();
  ASSERT_EQ(auditoria.size(), 3);
  EXPECT_EQ(auditoria[2], "GER_ESTADO|XX|E|-1|-1|XX");
  EXPECT_EQ(db->Scalar("select count(*) from GER_ESTADO where UF = 'XX'").toInt(), 0);
  ASSERT_NE(geral->cdsLcDelete, nullptr);
  EXPECT_EQ(geral->cdsLcDelete->FieldByName("UF")->AsString(), "XX");
}

TEST_F(GeralClienteCadastrosTest, ExclusaoRecusadaPeloBancoNaoAudita) {
  db->Exec("insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO) values (1, 10)");
  db->Exec("insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO) values (1, 11)");
  // Code 10 is still in use: the database refuses its deletion.
  db->Exec(
      "create table T_USA_TRIBUTACAO (EMPRESA integer, CODIGO integer, foreign key (EMPRESA, CODIGO) references "
      "GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO))");
  db->Exec("insert into T_USA_TRIBUTACAO values (1, 10)");
  TClientDataSet& cds = *geral->cdsCodigoTributacaoSai;
  Abre(cds, {{"EMPRESA", 1}});
  ASSERT_TRUE(cds.Locate("CODIGO_TRIBUTACAO", 10));
  bool mostrouErro = false;
  // The handler must be registered before Delete, because the error form is modal and would
  // otherwise wait for an answer. Rejecting it closes the form without a correction.
  AoAbrirModal<TReconcileErrorForm>([&](TReconcileErrorForm* f) {
    mostrouErro = true;
    f->reject();
  });
  cds.Delete();
  EXPECT_TRUE(mostrouErro);
  EXPECT_TRUE(auditoria.isEmpty());
  // No deletion stays pending, so the refused one is not sent again with the deletion of code 11
  // below.
  EXPECT_EQ(cds.ChangeCount(), 0);
  EXPECT_TRUE(cds.Locate("CODIGO_TRIBUTACAO", 10));  // the deletion was undone
  EXPECT_EQ(db->Scalar("select count(*) from GER_CODIGO_TRIBUTACAO").toInt(), 2);
  // Deleting from the exit tax codes records the key of the row deleted from that dataset.
  ASSERT_TRUE(cds.Locate("CODIGO_TRIBUTACAO", 11));
  cds.Delete();
  ASSERT_EQ(auditoria.size(), 1);
  // The key is the company and the code, 1 and 11.
  EXPECT_TRUE(auditoria[0].startsWith("GER_CODIGO_TRIBUTACAO|1-11|E|")) << auditoria[0].toStdString();
  EXPECT_EQ(db->Scalar("select count(*) from GER_CODIGO_TRIBUTACAO").toInt(), 1);
}

TEST_F(GeralClienteCadastrosTest, MenuNaoExcluiComSubmenuGrupoOuUsuario) {
  db->Exec("insert into GER_MENU (MENU, MENU_PAI, ATIVO) values (100, 0, 'S')");
  struct Caso {
    const char* Preparo;
    const char* Mensagem;
  };
  // Each case prepares one obstacle and gives the message it must cause, with the number of rows
  // found in brackets. The submenu of the first case is inactive: it still blocks a deletion,
  // although inactive submenus do not stop a menu from being deactivated.
  const Caso casos[] = {
      {"insert into GER_MENU (MENU, MENU_PAI, ATIVO) values (101, 100, 'N')",
       "Este item de menu possui [1] sub-menus. Impossível excluir."},
      {"insert into GER_GRUPO_MENU (GRUPO, EMPRESA, REVENDA, MENU) values (5, 1, 1, 100)",
       "Este item de menu está liberado para [1] Grupos de Usuários. Impossível excluir."},
      {"insert into GER_USUARIO_MENU (USUARIO, EMPRESA, REVENDA, MENU) values (7, 1, 1, 100)",
       "Este item de menu está liberado para [1] Usuários. Impossível excluir."},
  };
  TClientDataSet& cds = *geral->cdsMenu;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Mensagem);
    // The obstacles of the previous case are removed first, so that the message can come from the
    // new one alone.
    db->Exec("delete from GER_MENU where MENU_PAI = 100");
    db->Exec("delete from GER_GRUPO_MENU");
    db->Exec("delete from GER_USUARIO_MENU");
    db->Exec(c.Preparo);
    Abre(cds);
    ASSERT_TRUE(cds.Locate("MENU", 100));
    dialogos->Clear();
    // The check runs before the deletion, so the abort leaves both the dataset and the table with
    // the row.
    EXPECT_THROW(cds.Delete(), EAbort);
    ASSERT_EQ(dialogos->CallCount(), 1);
    EXPECT_EQ(dialogos->LastCall().Text, QString::fromUtf8(c.Mensagem));
    EXPECT_EQ(db->Scalar("select count(*) from GER_MENU where MENU = 100").toInt(), 1);
  }
  EXPECT_TRUE(auditoria.isEmpty());
}

TEST_F(GeralClienteCadastrosTest, MenuDesativadoSoSemSubmenusAtivos) {
  db->Exec("insert into GER_MENU (MENU, MENU_PAI, ATIVO) values (200, 0, 'S')");
  // Two active submenus, so the message must count 2.
  db->Exec("insert into GER_MENU (MENU, MENU_PAI, ATIVO) values (201, 200, 'S')");
  db->Exec("insert into GER_MENU (MENU, MENU_PAI, ATIVO) values (202, 200, 'S')");
  TClientDataSet& cds = *geral->cdsMenu;
  Abre(cds);
  ASSERT_TRUE(cds.Locate("MENU", 200));
  cds.Edit();
  cds.FieldByName("ATIVO")->SetAsString("N");
  // This refusal also cancels the edit itself, so the row is back to "S" with no Cancel in the
  // test. A refused dealership, further down, stays in edit.
  EXPECT_THROW(cds.Post(), EAbort);
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Text, "Este item de menu possui [2] sub-menus. Impossível Desativá-lo");
  EXPECT_EQ(cds.State(), dsBrowse);  // the edit was cancelled
  EXPECT_EQ(cds.FieldByName("ATIVO")->AsString(), "S");
  EXPECT_TRUE(auditoria.isEmpty());

  // The submenus stay in the table but are inactive, and the same edit now goes through.
  db->Exec("update GER_MENU set ATIVO = 'N' where MENU_PAI = 200");
  dialogos->Clear();
  cds.Edit();
  cds.FieldByName("ATIVO")->SetAsString("N");
  cds.Post();
  EXPECT_EQ(dialogos->CallCount(), 0);
  EXPECT_EQ(db->Scalar("select ATIVO from GER_MENU where MENU = 200").toString(), "N");
  ASSERT_EQ(auditoria.size(), 1);
  EXPECT_TRUE(auditoria[0].startsWith("GER_MENU|200|A|"));
}

TEST_F(GeralClienteCadastrosTest, PadroesDeInclusaoDosCadastros) {
  // The default for NFE_ENVIA_PDF comes from the session's dealership, so this row must match the
  // company and dealership set just below.
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NFE_ENVIA_PDF) values (1, 1, 'S')");
  apl->SetEmpresa(1);
  apl->SetRevenda(1);
  // Builds an unconnected dataset in memory with the columns a handler touches, so the handlers
  // run without a server query or a table. The columns are strings, so numbers are compared as
  // text further down.
  auto local = [](std::initializer_list<const char*> campos) {
    auto cds = std::make_unique<TClientDataSet>();
    for (const char* c : campos) cds->FieldDefs().Add(c, ftString, 10);
    cds->CreateDataSet();
    return cds;
  };
  // Each register's own handler, on a dataset with its columns.
  auto dep = local({"COBRA_TAXA", "NFE_ENVIA_PDF", "MODALIDADE"});
  // The handlers work on the dataset they are called with, which is what lets them be borrowed
  // from the module's own datasets.
  dep->AfterInsert = geral->cdsCadDepartamento->AfterInsert;
  dep->BeforePost = geral->cdsCadDepartamento->BeforePost;
  dep->Insert();
  EXPECT_EQ(dep->FieldByName("COBRA_TAXA")->AsString(), "N");
  EXPECT_EQ(dep->FieldByName("NFE_ENVIA_PDF")->AsString(), "S");
  dep->Post();
  // MODALIDADE is filled at Post and not at Insert, and just when it was left empty: the second
  // row keeps its "P".
  EXPECT_EQ(dep->FieldByName("MODALIDADE")->AsString(), "V");
  dep->Insert();
  dep->FieldByName("MODALIDADE")->SetAsString("P");
  dep->Post();
  EXPECT_EQ(dep->FieldByName("MODALIDADE")->AsString(), "P");

  // The setting changes in the table and the next insertion must follow it, so the default is not
  // fixed to "S".
  db->Exec("update GER_REVENDA set NFE_ENVIA_PDF = 'N'");
  auto con = local({"COBRA_TAXA", "NFE_ENVIA_PDF"});
  con->AfterInsert = geral->cdsConDepartamento->AfterInsert;
  con->Insert();
  EXPECT_EQ(con->FieldByName("NFE_ENVIA_PDF")->AsString(), "N");

  auto doc = local({"EMPRESA", "TIPO"});
  doc->AfterInsert = geral->cdsDocumento->AfterInsert;
  doc->Insert();
  EXPECT_EQ(doc->FieldByName("EMPRESA")->AsString(), "1");
  EXPECT_EQ(doc->FieldByName("TIPO")->AsString(), "C");

  auto motivo = local({"TIPO_MOTIVO"});
  motivo->AfterInsert = geral->cdsMotivo1->AfterInsert;
  motivo->Insert();
  EXPECT_EQ(motivo->FieldByName("TIPO_MOTIVO")->AsString(), "T");

  auto servidor = local({"CRIADO", "ATIVO"});
  servidor->AfterInsert = geral->cdsServidorNFe->AfterInsert;
  servidor->Insert();
  EXPECT_EQ(servidor->FieldByName("CRIADO")->AsString(), "N");
  EXPECT_EQ(servidor->FieldByName("ATIVO")->AsString(), "N");

  auto romaneio = local({"EMPRESA", "REVENDA", "USUARIO"});
  // The missing columns are filled from the dataset's own parameters at Post. The dealership typed
  // by hand, 9, must win over the parameter's 4.
  romaneio->Params().CreateParam(ftInteger, "Empresa", ptInput).SetAsInteger(3);
  romaneio->Params().CreateParam(ftInteger, "Revenda", ptInput).SetAsInteger(4);
  romaneio->Params().CreateParam(ftInteger, "Usuario", ptInput).SetAsInteger(5);
  romaneio->BeforePost = geral->cdsRomaneioUsuario->BeforePost;
  romaneio->Insert();
  romaneio->FieldByName("REVENDA")->SetAsString("9");
  romaneio->Post();
  EXPECT_EQ(romaneio->FieldByName("EMPRESA")->AsString(), "3");
  EXPECT_EQ(romaneio->FieldByName("REVENDA")->AsString(), "9");
  EXPECT_EQ(romaneio->FieldByName("USUARIO")->AsString(), "5");
}

TEST_F(GeralClienteCadastrosTest, EmpresaRecarregaAsRevendasEGrupoOsMenus) {
  db->Exec("insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Um')");
  db->Exec("insert into GER_EMPRESA (EMPRESA, NOME) values (2, 'Dois')");
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME) values (1, 1, 'A')");
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME) values (2, 1, 'B')");
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME) values (2, 2, 'C')");
  apl->SetEmpresa(1);
  Abre(*geral->cdsEmpresa);
  // Opening the companies already loads the dealerships of the current one, company 1, which has
  // one.
  EXPECT_EQ(geral->cdsRevenda->RecordCount(), 1);
  // Moving to another company is enough to reload the list: company 2 has two dealerships.
  ASSERT_TRUE(geral->cdsEmpresa->Locate("EMPRESA", 2));
  EXPECT_EQ(geral->cdsRevenda->RecordCount(), 2);
  EXPECT_EQ(geral->cdsRevenda->FieldByName("EMPRESA")->AsInteger(), 2);
  EXPECT_EQ(apl->Empresa(), 1);  // the session company is back

  db->Exec("insert into GER_GRUPO (GRUPO) values (1)");
  db->Exec("insert into GER_GRUPO (GRUPO) values (2)");
  db->Exec("insert into GER_GRUPO_MENU (GRUPO, EMPRESA, REVENDA, MENU) values (2, 1, 1, 10)");
  db->Exec("insert into GER_GRUPO_MENU (GRUPO, EMPRESA, REVENDA, MENU) values (2, 1, 1, 11)");
  Abre(*geral->cdsGrupo);
  // The list opens on group 1, which has no menus, so the two rows seen after moving must belong
  // to group 2.
  EXPECT_EQ(geral->cdsGrupoMenu->RecordCount(), 0);
  ASSERT_TRUE(geral->cdsGrupo->Locate("GRUPO", 2));
  EXPECT_EQ(geral->cdsGrupoMenu->RecordCount(), 2);
  // A new row takes the group the cursor is on. It is cancelled afterwards, so nothing is written.
  geral->cdsGrupoMenu->Insert();
  EXPECT_EQ(geral->cdsGrupoMenu->FieldByName("GRUPO")->AsInteger(), 2);
  geral->cdsGrupoMenu->Cancel();
}

// ---------------------------------------------------------------- the dealership register

class GeralClienteRevendaTest : public GeralClienteCadastrosTest {
 protected:
  void SetUp() override {
    GeralClienteCadastrosTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Company 1 is the master with 2 and 3 as destinations, and 4 stays outside the copy. No
    // dealership is created here, because the tests depend on which ones exist.
    db->Exec("insert into GER_EMPRESA (EMPRESA, NOME, EMPRESA_MASTER, EMPRESAS_DESTINO) values (1, 'Um', 'S', '2,3')");
    db->Exec("insert into GER_EMPRESA (EMPRESA, NOME) values (2, 'Dois')");
    db->Exec("insert into GER_EMPRESA (EMPRESA, NOME) values (3, 'Tres')");
    db->Exec("insert into GER_EMPRESA (EMPRESA, NOME) values (4, 'Quatro')");
    apl->SetEmpresa(1);
    apl->SetRevenda(1);
    // Names the companies that receive the copy and records who asked, so that a test can check
    // that the question was put once and for the right company.
    geral->EmpresasDuplicacao = [this](int empresa) {
      pedidasDuplicacao << empresa;
      return empresa == 1 ? QList<int>{2, 3} : QList<int>{};
    };
  }
  QList<int> pedidasDuplicacao;
};

TEST_F(GeralClienteRevendaTest, CnpjEHorariosDeBloqueioComMascaraDeEdicao) {
  // A time with no date is stored on 30 December 1899, day zero of the date type used by the
  // fields.
  db->Exec(
      "insert into GER_REVENDA (EMPRESA, REVENDA, CNPJ, HORARIO_BLOQUEIO_INI) values (1, 1, '11222333000181', "
      "'1899-12-30 08:30:00')");
  TClientDataSet& cds = *geral->cdsRevenda;
  Abre(cds);
  TField* cnpj = cds.FieldByName("CNPJ");
  // The middle part of the mask decides whether literals are stored: 0 for the CNPJ, which keeps
  // just its 14 digits, and 1 for the hours.
  EXPECT_EQ(cnpj->EditMask(), "99\\.999\\.999\\.0000\\-00;0;_");
  EXPECT_EQ(cnpj->DisplayText(), "11.222.333.0001-81");
  TField* ini = cds.FieldByName("HORARIO_BLOQUEIO_INI");
  TField* fim = cds.FieldByName("HORARIO_BLOQUEIO_FIM");
  // The seconds are literal zeros in the mask, so a user can type hours and minutes only. An empty
  // field therefore shows "__:__:00".
  EXPECT_EQ(ini->EditMask(), "!90:00:\\0\\0;1;_");
  EXPECT_EQ(fim->EditMask(), "!90:00:\\0\\0;1;_");
  EXPECT_EQ(ini->DisplayText(), "08:30:00");
  EXPECT_EQ(fim->EditText(), "__:__:00");
  cds.Edit();
  cnpj->SetEditText("99.888.777.0001-00");
  fim->SetEditText("18:00:00");
  EXPECT_EQ(cnpj->AsString(), "99888777000100");  // the literals are not stored
  EXPECT_EQ(fim->Value().toDateTime(), QDateTime(QDate(1899, 12, 30), QTime(18, 0)));
  // The typed CNPJ served the mask alone. Cancelling keeps it away from the checks that run at
  // Post.
  cds.Cancel();
}

TEST_F(GeralClienteRevendaTest, NovaRevendaTomaARaizDoCnpjDaRevendaUm) {
  TClientDataSet& cds = *geral->cdsRevenda;
  Abre(cds);
  cds.Insert();
  EXPECT_EQ(cds.FieldByName("EMPRESA")->AsInteger(), 1);
  // With no dealership 1 to take the root from, the CNPJ stays empty and the other defaults are
  // still filled.
  EXPECT_EQ(cds.FieldByName("CNPJ")->AsString(), "");  // the company has no dealership 1 yet
  EXPECT_EQ(cds.FieldByName("DESC_ICMS")->AsString(), "N");
  EXPECT_EQ(cds.FieldByName("EH_ENCERRAMES_CONVERSAO")->AsString(), "S");
  EXPECT_EQ(cds.FieldByName("PCT_PIS")->AsFloat(), 0.0);
  cds.Cancel();

  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, CNPJ) values (1, 1, '11222333000181')");
  Abre(cds);
  cds.Insert();
  // The root is the first 8 of the 14 digits: 11222333000181 gives 11222333, and the user
  // completes the rest.
  EXPECT_EQ(cds.FieldByName("CNPJ")->AsString(), "11222333");
  cds.Cancel();
}

TEST_F(GeralClienteRevendaTest, CnpjInvalidoOuDeOutraRaizRecusado) {
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, CNPJ) values (1, 1, '11222333000181')");
  // The row goes in by SQL because the register itself would refuse a second root in the company.
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, CNPJ) values (1, 2, '99888777000100')");
  TClientDataSet& cds = *geral->cdsRevenda;
  Abre(cds);
  struct Caso {
    int Revenda;
    const char* Cnpj;  // nullptr: not touched
    const char* Mensagem;
  };
  // The first number has a wrong last check digit, 82 where 81 is right. The last one has correct
  // digits, so it passes that check and reaches the root rule, which refuses it while the
  // company's stored rows still hold two different roots.
  const Caso casos[] = {
      {1, "11222333000182", "CNPJ informado não é válido."},
      // The sibling's root differs: refused even when the edit did not touch CNPJ.
      {1, nullptr, "[Erro 2011] Parte inicial do CNPJ deve ser igual em todas as revendas cadastradas."},
      {2, "11222333000262", "[Erro 2011] Parte inicial do CNPJ deve ser igual em todas as revendas cadastradas."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Mensagem);
    dialogos->Clear();
    ASSERT_TRUE(cds.Locate("REVENDA", c.Revenda));
    cds.Edit();
    // The name works as a marker: the count at the end proves that none of the refused edits
    // reached the table.
    cds.FieldByName("NOME")->SetAsString("Editada");
    if (c.Cnpj) cds.FieldByName("CNPJ")->SetAsString(c.Cnpj);
    EXPECT_THROW(cds.Post(), EAbort);
    ASSERT_EQ(dialogos->CallCount(), 1);
    EXPECT_EQ(dialogos->LastCall().Text, QString::fromUtf8(c.Mensagem));
    // The refusal leaves the row in edit, so it has to be cancelled before moving on to the next
    // case.
    cds.Cancel();
  }
  EXPECT_TRUE(auditoria.isEmpty());
  EXPECT_EQ(db->Scalar("select count(*) from GER_REVENDA where NOME = 'Editada'").toInt(), 0);
}

TEST_F(GeralClienteRevendaTest, IntegracaoDeChatExigeSeusCampos) {
  // The dataset holds just the columns this check needs and has no provider, so an accepted Post
  // stays in memory.
  TClientDataSet cds;
  cds.FieldDefs().Add("EMPRESA", ftInteger);
  cds.FieldDefs().Add("REVENDA", ftInteger);
  cds.FieldDefs().Add("CNPJ", ftString, 18);
  cds.FieldDefs().Add("USA_INTEGRACAO_FLYCHAT", ftString, 1);
  cds.FieldDefs().Add("TIPO_TRANSACAO_FLYCHAT", ftString, 50);
  cds.FieldDefs().Add("USUARIO_FLYCHAT", ftInteger);
  cds.FieldDefs().Add("VENDEDORES_FLYCHAT", ftString, 50);
  cds.FieldDefs().Add("DEPARTAMENTO_FLYCHAT", ftInteger);
  cds.CreateDataSet();
  cds.BeforePost = [this](TDataSet& d) { geral->cdsRevendaBeforePost(d); };
  struct Caso {
    const char* Usa;
    const char* Tipo;
    int Usuario;
    const char* Faltam;  // nullptr: accepted
  };
  // The missing fields are listed one to a line in a fixed order. Sellers and department are left
  // empty in all cases, so the second case, with type and user given, still lists those two. With
  // "N" none of them is asked for.
  const Caso casos[] = {
      {"S", "", 0,
       "Tipos de Transação na aba FlyChats.\r\nUsuário na aba FlyChats.\r\nVendedores na aba FlyChats.\r\n"
       "Departamento na aba FlyChats.\r\n"},
      {"S", "V21", 3, "Vendedores na aba FlyChats.\r\nDepartamento na aba FlyChats.\r\n"},
      {"N", "", 0, nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Usa);
    dialogos->Clear();
    cds.Insert();
    // Company 4 has no dealership in the table and the CNPJ is valid, so neither the root rule nor
    // the digit check can interfere. What is left to refuse the row is the chat fields.
    cds.FieldByName("EMPRESA")->SetAsInteger(4);
    cds.FieldByName("REVENDA")->SetAsInteger(1);
    cds.FieldByName("CNPJ")->SetAsString("11222333000181");
    cds.FieldByName("USA_INTEGRACAO_FLYCHAT")->SetAsString(c.Usa);
    cds.FieldByName("TIPO_TRANSACAO_FLYCHAT")->SetAsString(c.Tipo);
    // A user of zero counts as not informed.
    cds.FieldByName("USUARIO_FLYCHAT")->SetAsInteger(c.Usuario);
    if (c.Faltam) {
      EXPECT_THROW(cds.Post(), EAbort);
      ASSERT_EQ(dialogos->CallCount(), 1);
      EXPECT_EQ(dialogos->LastCall().Text,
                QStringLiteral("ATENÇÃO. É necessário informar os campos abaixo: \n") + QString::fromUtf8(c.Faltam));
      cds.Cancel();
    } else {
      cds.Post();
      EXPECT_EQ(dialogos->CallCount(), 0);
    }
  }
}

TEST_F(GeralClienteRevendaTest, MatrizUnicaECopiaParaAsEmpresasIrmas) {
  // Company 4 starts as the head office. Saving company 1 with the flag must take it away,
  // although 4 is not among the companies that receive the copy.
  db->Exec(
      "insert into GER_REVENDA (EMPRESA, REVENDA, CNPJ, EMPRESA_REVENDA_MATRIZ) values (4, 1, '99888777000100', "
      "'S')");
  db->Exec(
      "insert into GER_REVENDA (EMPRESA, REVENDA, CNPJ, PCT_PIS, MODELO_NFPECAS, OBS_FRETE) values (1, 1, "
      "'11222333000181', 1.65, 3, 'frete da matriz')");
  db->Exec(
      "insert into GER_REVENDA (EMPRESA, REVENDA, CNPJ, PCT_PIS, MODELO_NFPECAS) values (2, 1, '55444333000100', "
      "0, 0)");
  // Company 3 has no dealership 1: it is left as it is.
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, CNPJ, PCT_PIS) values (3, 2, '55444333000100', 0.5)");
  TClientDataSet& cds = *geral->cdsRevenda;
  Abre(cds);
  ASSERT_TRUE(cds.Locate("REVENDA", 1));
  cds.Edit();
  cds.FieldByName("EMPRESA_REVENDA_MATRIZ")->SetAsString("S");
  // Changed in the same edit, so finding 7.6 in company 2 shows that the copy carries the values
  // just saved and not the earlier ones.
  cds.FieldByName("PCT_COFINS")->SetAsFloat(7.6);
  cds.Post();
  EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join(" | ").toStdString();
  EXPECT_EQ(pedidasDuplicacao, QList<int>{1});
  // The updates in companies 2 and 4 are not audited: the one line belongs to the row the user
  // saved.
  ASSERT_EQ(auditoria.size(), 1);
  EXPECT_TRUE(auditoria[0].startsWith("GER_REVENDA|1-1|A|"));

  EXPECT_EQ(db->Scalar("select EMPRESA_REVENDA_MATRIZ from GER_REVENDA where EMPRESA = 4").toString(), "N");
  // One flagged row in the whole table also shows that the head office mark is not copied to
  // company 2 along with the settings.
  EXPECT_EQ(db->Scalar("select count(*) from GER_REVENDA where EMPRESA_REVENDA_MATRIZ = 'S'").toInt(), 1);
  EXPECT_EQ(db->Scalar("select EMPRESA_REVENDA_MATRIZ from GER_REVENDA where EMPRESA = 1").toString(), "S");
  // The settings reached the sister company's dealership 1; its own identity stayed.
  EXPECT_DOUBLE_EQ(db->Scalar("select PCT_PIS from GER_REVENDA where EMPRESA = 2").toDouble(), 1.65);
  EXPECT_DOUBLE_EQ(db->Scalar("select PCT_COFINS from GER_REVENDA where EMPRESA = 2").toDouble(), 7.6);
  EXPECT_EQ(db->Scalar("select MODELO_NFPECAS from GER_REVENDA where EMPRESA = 2").toInt(), 3);
  EXPECT_EQ(db->Scalar("select OBS_FRETE from GER_REVENDA where EMPRESA = 2").toString(), "frete da matriz");
  EXPECT_EQ(db->Scalar("select CNPJ from GER_REVENDA where EMPRESA = 2").toString(), "55444333000100");
  EXPECT_DOUBLE_EQ(db->Scalar("select PCT_PIS from GER_REVENDA where EMPRESA = 3").toDouble(), 0.5);
  EXPECT_EQ(db->Scalar("select count(*) from GER_REVENDA where EMPRESA = 3").toInt(), 1);
}

TEST_F(GeralClienteRevendaTest, CopiaDiretaSemRevendaNaEmpresaDestinoNaoMudaNada) {
  // Guards the list of copied columns. A column added to or taken from the list has to be
  // reflected in this number.
  EXPECT_EQ(geral->ColunasCopiaRevenda().size(), 306);
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, PCT_IR, HOST_EMAIL) values (1, 5, 1.5, 'smtp.um')");
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, PCT_IR) values (2, 5, 0)");
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, PCT_IR) values (3, 6, 0)");
  // The copy goes to the dealership with the same number, 5. Company 3 has just number 6, so the
  // second call finds no row to update and must not create one: the table still has 3 rows at the
  // end.
  geral->CopiaParametrosRevenda(1, 5, 2);
  geral->CopiaParametrosRevenda(1, 5, 3);
  EXPECT_DOUBLE_EQ(db->Scalar("select PCT_IR from GER_REVENDA where EMPRESA = 2").toDouble(), 1.5);
  EXPECT_EQ(db->Scalar("select HOST_EMAIL from GER_REVENDA where EMPRESA = 2").toString(), "smtp.um");
  EXPECT_DOUBLE_EQ(db->Scalar("select PCT_IR from GER_REVENDA where EMPRESA = 3").toDouble(), 0.0);
  EXPECT_EQ(db->Scalar("select count(*) from GER_REVENDA").toInt(), 3);
}

TEST_F(GeralClienteRevendaTest, VinculoEISDaTelaDeConfiguracao) {
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, CNPJ) values (1, 1, '11222333000181')");
  // Dealership 1/1 starts tied to the EIS pair 8/8, so choosing another pair means undoing this
  // tie.
  db->Exec("insert into EIS_REVENDA (EMPRESA, REVENDA, EMPRESA_SAVREL, REVENDA_SAVREL) values (8, 8, 1, 1)");
  // Without this hook no company is copied to, which keeps the test to the EIS tie.
  geral->EmpresasDuplicacao = nullptr;
  // Plays the configuration screen: the chosen pair comes back through the references, and true
  // says that there is a choice.
  geral->ParRevendaEIS = [](int& e, int& r) {
    e = 9;
    r = 3;
    return true;
  };
  TClientDataSet& cds = *geral->cdsRevenda;
  Abre(cds);
  // Nothing is edited, but the tie is written by saving the dealership, so an empty edit is
  // enough.
  cds.Edit();
  cds.Post();
  EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join(" | ").toStdString();
  // The old tie is undone, the new one written with its company.
  EXPECT_EQ(db->Scalar("select EMPRESA_SAVREL from EIS_REVENDA where EMPRESA = 8").toInt(), 0);
  // Joining the two columns checks company and dealership in one query: "1.1" means that 9/3 now
  // points to 1/1.
  EXPECT_EQ(db->Scalar("select EMPRESA_SAVREL || '.' || REVENDA_SAVREL from EIS_REVENDA where EMPRESA = 9 and REVENDA "
                       "= 3")
                .toString(),
            "1.1");
  EXPECT_EQ(db->Scalar("select count(*) from EIS_EMPRESA where EMPRESA = 9").toInt(), 1);
  // A second save keeps one row and one company.
  cds.Edit();
  // The hook answers 9/3 again, so the save meets rows that already exist and must not insert them
  // a second time.
  cds.Post();
  EXPECT_EQ(db->Scalar("select count(*) from EIS_REVENDA where EMPRESA = 9").toInt(), 1);
  EXPECT_EQ(db->Scalar("select count(*) from EIS_EMPRESA").toInt(), 1);
}
