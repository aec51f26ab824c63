// The quick customer registration on a real database: the window driven by object name (a
// valid CPF writes one customer and its person row; a registered CPF warns and writes nothing;
// an unknown postal code offers its insertion window) and the save's checks and statuses, with
// the customer and its person row written in one transaction.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTest>

#include "controls/DBLookupComboBox.h"
#include "controls/DataSetModel.h"
#include "controls/DatePicker.h"
#include "controls/FindRegistro.h"
#include "controls/RadioGroup.h"
#include "controls/cxDBGridQel.h"
#include "core/ReconcileError.h"
#include "forms/BuscaUmCliente.h"
#include "forms/IncluirCEP.h"
#include "forms/MntCliSimplificado.h"
#include "forms/dmMntCliSimplificadoFrm.h"
#include "general/GerLumoraClasses.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SQLDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "tests/forms/CadastroFormsTeste.h"

// Tests here either drive the window TfrmMntCliSimplificado through its widgets or call the logic
// module TdmMntCliSimplificadoFrm with filled parameter objects, then read the tables back with
// Conta and db->Scalar. The class adds to its base one known postal code, a set of valid save
// parameters and the number of customers at the start.
class CliSimplificadoTeste : public CadastroFormsTeste {
 protected:
  void SetUp() override {
    CadastroFormsTeste::SetUp();
    // A return or a fatal failure inside the base SetUp does not stop this one, so the state is
    // asked again before db is used.
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("insert into GER_ESTADO (UF) values ('SC')");
    db->Exec("insert into FAT_CEP (CEP, UF, CIDADE, LOGRADOURO, BAIRRO) values (88010000, 'SC', 'FLORIANOPOLIS', "
             "'RUA FELIPE SCHMIDT', 'CENTRO')");
    // Taken after the base rows are in place, so tests compare with antes or antes + 1 and do not
    // depend on how many customers the base fixture creates.
    antes = Conta("select count(*) from FAT_CLIENTE");
  }
  // Returns a new object that passes the save's checks, so a test changes only the field it is
  // about. The apostrophe in the name is deliberate: the save drops it, and the tests look for
  // "MARIA DNOVA".
  TParametrosbtnOKClick Valido() {
    TParametrosbtnOKClick p;
    p.edtNometext = "MARIA D'NOVA";
    // A CPF with correct check digits. For 529982247 the weights 10 down to 2 give 295, 295 mod 11
    // is 9 and 11 - 9 = 2; with that 2 added, the weights 11 down to 2 give 347, whose remainder 6
    // leads to 5.
    p.edtCNPJText = "529.982.247-25";
    // Index 0 is a natural person and 1 a legal person; the index decides whether the document is
    // checked as CPF or CNPJ and which person table gets the row.
    p.radTipoPessoaItemIndex = 0;
    // One field serves both kinds: for a natural person it is stored as IDENTIDADE, for a legal
    // person as INSCRICAO_ESTADUAL.
    p.edtInscricaoEstadualText = "445577";
    p.Tipo = "P";
    return p;
  }
  int antes = 0;
};

// Goes through the whole window path: the document's exit handler, the save button, then the two
// rows and the values the window hands back to its caller.
TEST_F(CliSimplificadoTeste, ValidCPFWritesOneCustomerAndItsPersonRow) {
  TfrmMntCliSimplificado f(nullptr, fat.get());
  f.show();
  f.edtNome->setText("MARIA NOVA");
  f.edtCNPJ->setText("52998224725");
  // Setting the text from code does not move the focus, so the exit handler is called directly. It
  // recognises the 11 digits as a CPF, selects the natural person and puts the punctuation in.
  f.edtCNPJExit();
  EXPECT_EQ(f.radTipoPessoa->ItemIndex(), 0);
  EXPECT_EQ(f.edtCNPJ->text(), "529.982.247-25");
  f.edtInscricaoEstadual->setText("445577");
  f.edtCelular->setText("999887766");
  f.btnOK->click();
  // A fatal check, because the queries below use Nr_Cliente as their key and would mean nothing
  // after a refused save. The dialog texts give the reason for a refusal.
  ASSERT_EQ(f.result(), QDialog::Accepted) << dialogos->Texts().join(" | ").toStdString();
  ASSERT_GT(f.Nr_Cliente, 0);
  EXPECT_EQ(f.Nome_Cliente, "MARIA NOVA");
  EXPECT_EQ(Conta("select count(*) from FAT_CLIENTE"), antes + 1);
  EXPECT_EQ(db->Scalar("select NOME from FAT_CLIENTE where CLIENTE = ?", {f.Nr_Cliente}).toString(), "MARIA NOVA");
  EXPECT_EQ(db->Scalar("select FISJUR from FAT_CLIENTE where CLIENTE = ?", {f.Nr_Cliente}).toString(), "F");
  EXPECT_EQ(db->Scalar("select CODIGO_PAIS from FAT_CLIENTE where CLIENTE = ?", {f.Nr_Cliente}).toInt(), 1058);
  // The window shows the CPF as 529.982.247-25, but the row must hold the digits alone; a search
  // for the punctuated text would not find it.
  EXPECT_EQ(Conta("select count(*) from FAT_PESSOA_FISICA where CLIENTE = ? and CPF = '52998224725' and "
                  "IDENTIDADE = '445577'",
                  {f.Nr_Cliente}),
            1);
  // The number is also published on Aplicacao, where
  // TheFindOneCustomerDialogRegistersInTheQuickRegistrationWindow expects the search dialog to
  // agree with it.
  EXPECT_EQ(Aplicacao->Codigo_do_Cliente(), f.Nr_Cliente);
}

// The CPF used here belongs to a customer of the base data: this test inserts none, and still one
// person row with it is expected at the end.
TEST_F(CliSimplificadoTeste, RegisteredCPFWarnsAndWritesNothing) {
  TfrmMntCliSimplificado f(nullptr, fat.get());
  f.show();
  f.edtNome->setText("OUTRO JOAO");
  f.edtCNPJ->setText("12345678909");
  f.edtCNPJExit();
  f.edtInscricaoEstadual->setText("1");
  // Cleared after the exit handler, so that the last dialog read below can only come from the
  // save.
  dialogos->Clear();
  f.btnOK->click();
  EXPECT_NE(f.result(), QDialog::Accepted);
  ASSERT_GE(dialogos->CallCount(), 1);
  EXPECT_TRUE(dialogos->LastCall().Text.startsWith(QString::fromUtf8("CPF/CNPJ já cadastrado para o cliente")))
      << dialogos->LastCall().Text.toStdString();
  EXPECT_EQ(Conta("select count(*) from FAT_CLIENTE"), antes);
  EXPECT_EQ(Conta("select count(*) from FAT_PESSOA_FISICA where CPF = '12345678909'"), 1);
  f.reject();
}

// Covers the three ways a postal code can end: unknown and inserted, unknown and declined, and
// known.
TEST_F(CliSimplificadoTeste, UnknownPostalCodeOffersItsInsertion) {
  TfrmMntCliSimplificado f(nullptr, fat.get());
  // The permission callback is replaced before the exit handler runs. It says yes to menu 58050
  // alone, so a request for another number would be refused.
  f.Logica()->PermissaoMenu = [](int menu) { return menu == 58050; };
  f.show();
  f.edtCEP->setText("88099000");
  // The answer is queued before edtCEPExit because the question is asked, and answered, inside
  // that call.
  dialogos->PushAnswer(mrYes);
  QString cepDaJanela;
  bool aberta = false;
  // Armed before the call that opens the window: edtCEPExit returns only after the modal window
  // has closed, so the look-out has to act from within its event loop.
  AoAbrirModalCadastro<TfrmIncluirCEP>(vigia.get(), [&](TfrmIncluirCEP* w) {
    // Without this flag a window that never opened would skip the callback unnoticed.
    aberta = true;
    cepDaJanela = w->Cadastro()->FieldByName("CEP")->AsString();
    // Cancel abandons the pending record before the window closes, so the new postal code is not
    // posted.
    w->Cadastro()->Cancel();
    w->close();
  });
  f.edtCEPExit();
  EXPECT_TRUE(aberta);
  EXPECT_EQ(cepDaJanela, "88099000");
  EXPECT_EQ(dialogos->Texts().value(0), QString::fromUtf8("CEP não encontrado, deseja cadastrá-lo?"));
  // A "No" empties the field; a known code fills the address.
  dialogos->Clear();
  dialogos->PushAnswer(mrNo);
  f.edtCEP->setText("88098000");
  f.edtCEPExit();
  EXPECT_TRUE(f.edtCEP->text().isEmpty());
  f.edtCEP->setText("88010000");
  f.edtCEPExit();
  EXPECT_EQ(f.edtCidade->text(), "FLORIANOPOLIS");
  EXPECT_EQ(f.edtBairro->text(), "CENTRO");
  f.reject();
}

// Each case starts from valid parameters and breaks one rule, and the save must answer with that
// rule's status and message and write nothing.
TEST_F(CliSimplificadoTeste, SaveChecksInOrder) {
  TdmMntCliSimplificadoFrm logica(nullptr, fat.get());
  // The document cases differ from valid numbers only in the last digit: 52998224726 should end in
  // 5, and 11444777000162 in 1. The name of the last case is two apostrophes, which the save
  // strips, so it counts as empty.
  const struct {
    const char* Caso;
    std::function<void(TParametrosbtnOKClick&)> Ajuste;
    const char* Status;
    const char* Mensagem;
  } casos[] = {
      {"CPF required", [](TParametrosbtnOKClick& p) { p.ObrigaCPF = true; p.edtCNPJText.clear(); }, "00001",
       "Cadastro de CPF é obrigatório."},
      {"CEP row missing", [](TParametrosbtnOKClick& p) { p.edtCEPText = "88077000"; p.edtCidadeText = "X"; }, "00002",
       "Nome da cidade diferente do cadastro de CEP"},
      {"state differs", [](TParametrosbtnOKClick& p) {
         // Postal code and city agree with the row inserted in SetUp, so the city check is passed
         // and only the state, PR against SC, is left to refuse the save.
         p.edtCEPText = "88010000"; p.edtCidadeText = "FLORIANOPOLIS"; p.cbxUFText = "PR"; }, "00003",
       "UF diferente do cadastro de CEP"},
      {"mobile of 8 digits", [](TParametrosbtnOKClick& p) { p.edtCelularText = "99887766"; }, "00005",
       "Número de celular deve possuir 9 dígitos."},
      {"telephone required", [](TParametrosbtnOKClick& p) { p.VerificaTelefone = true; }, "00006",
       "Campo requerido não informado. [Telefone/Celular]"},
      {"invalid CPF", [](TParametrosbtnOKClick& p) { p.edtCNPJText = "52998224726"; }, "00007",
       "CPF informado não é válido."},
      {"invalid CNPJ", [](TParametrosbtnOKClick& p) { p.radTipoPessoaItemIndex = 1; p.edtCNPJText = "11444777000162"; },
       "00008", "CNPJ informado não é válido."},
      {"category required", [](TParametrosbtnOKClick& p) { p.BPVCategoria = true; }, "00007",
       "Campo requerido não informado. [Categoria]"},
      {"empty name", [](TParametrosbtnOKClick& p) { p.edtNometext = "''"; }, "00009",
       "O campo nome do cliente deve ser preenchido."},
  };
  for (const auto& c : casos) {
    // Built again for each case; a shared object would carry the faults of earlier cases along and
    // an earlier check would answer first.
    TParametrosbtnOKClick p = Valido();
    c.Ajuste(p);
    std::unique_ptr<TResultadobtnOKClick> r = logica.btnOKClick(p);
    EXPECT_EQ(r->Status, c.Status) << c.Caso;
    // The status alone does not identify the rule: "00007" is returned both for an invalid CPF and
    // for a missing category, so the message is compared too.
    EXPECT_EQ(r->MensagemErro, QString::fromUtf8(c.Mensagem)) << c.Caso;
    EXPECT_FALSE(r->ModalResultOK) << c.Caso;
  }
  // One count after the loop is enough, since none of the refused cases may leave a customer
  // behind.
  EXPECT_EQ(Conta("select count(*) from FAT_CLIENTE"), antes);
  // A mobile of exactly 9 digits passes.
  TParametrosbtnOKClick p = Valido();
  p.edtCelularText = "999887766";
  std::unique_ptr<TResultadobtnOKClick> r = logica.btnOKClick(p);
  EXPECT_TRUE(r->Sucesso()) << r->MensagemErro.toStdString();
  // The name went in as "MARIA D'NOVA"; the result carries it as stored, without the apostrophe.
  EXPECT_EQ(r->Nome_Cliente, "MARIA DNOVA");
}

// Follows CPF_SEM_RG_PROSPECT through its values: blank keeps the customer without a person row,
// 'N' refuses a customer without identity, and 'S' is in force for the two saves that must succeed
// with a person row.
TEST_F(CliSimplificadoTeste, PersonRowsByKindAndProspectRule) {
  TdmMntCliSimplificadoFrm logica(nullptr, fat.get());
  // A legal person without state registration is saved as "ISENTO".
  TParametrosbtnOKClick j = Valido();
  j.radTipoPessoaItemIndex = 1;
  j.edtCNPJText = "11444777000161";
  // Blanks only, not an empty string: the save must treat a field of spaces as not filled in.
  j.edtInscricaoEstadualText = "   ";
  db->Exec("insert into CAC_PARAMETRO (EMPRESA, REVENDA, CPF_SEM_RG_PROSPECT) values (1, 2, 'S')");
  std::unique_ptr<TResultadobtnOKClick> r = logica.btnOKClick(j);
  ASSERT_TRUE(r->Sucesso()) << r->MensagemErro.toStdString();
  EXPECT_EQ(db->Scalar("select INSCRICAO_ESTADUAL from FAT_PESSOA_JURIDICA where CLIENTE = ?", {r->nr_cliente}).toString(),
            "ISENTO");
  // With the prospect rule blank and no identity the customer is kept without its person row,
  // and the loyalty registration is not made.
  db->Exec("update CAC_PARAMETRO set CPF_SEM_RG_PROSPECT = null");
  int lumora = 0;
  // Replaces the loyalty registration with a counter, so no service is called and each attempt can
  // be counted.
  logica.RealizaCadastroLumora = [&](int, int, int, int) { ++lumora; };
  TParametrosbtnOKClick f = Valido();
  f.edtInscricaoEstadualText.clear();
  // The service is switched on and a tenant given, so a count of zero can only come from the
  // missing person row and not from the service being unused.
  f.UtilizaLumora = "S";
  f.TenantId = 5;
  r = logica.btnOKClick(f);
  ASSERT_TRUE(r->Sucesso()) << r->MensagemErro.toStdString();
  EXPECT_EQ(Conta("select count(*) from FAT_CLIENTE where CLIENTE = ?", {r->nr_cliente}), 1);
  EXPECT_EQ(Conta("select count(*) from FAT_PESSOA_FISICA where CLIENTE = ?", {r->nr_cliente}), 0);
  EXPECT_EQ(lumora, 0);
  // "N" refuses a prospect without identity.
  db->Exec("update CAC_PARAMETRO set CPF_SEM_RG_PROSPECT = 'N'");
  // Another CPF keeps this case apart from the customer just saved with the first one.
  f.edtCNPJText = "111.444.777-35";
  r = logica.btnOKClick(f);
  EXPECT_EQ(r->Status, "00011");
  // A failing loyalty registration never stops the save.
  db->Exec("update CAC_PARAMETRO set CPF_SEM_RG_PROSPECT = 'S'");
  // Counts before it throws, so the count of 1 at the end proves that the registration was tried
  // and that its exception did not reach the caller.
  logica.RealizaCadastroLumora = [&](int, int, int, int) {
    ++lumora;
    throw Exception("serviço fora do ar");
  };
  // The CPF is the one refused a moment ago; it can be used again because that save wrote nothing.
  // Only the identity is new.
  f.edtInscricaoEstadualText = "77";
  r = logica.btnOKClick(f);
  EXPECT_TRUE(r->Sucesso()) << r->MensagemErro.toStdString();
  // The counter is never reset, so 1 also shows that neither the save without a person row nor the
  // refused one called the service.
  EXPECT_EQ(lumora, 1);
}

// The save must collect the missing fields of both tables into one message and not stop at the
// first.
TEST_F(CliSimplificadoTeste, MissingMandatoryFieldsAreListedTogether) {
  // OBRIGA_CAMPOS_CLI_PROSPECCAO is set for company 1, dealership 2, the same pair as in the
  // parameter row below.
  db->Exec("insert into FAT_PARAMETRO (EMPRESA, REVENDA, OBRIGA_CAMPOS_CLI_PROSPECCAO) values (1, 2, 'S')");
  db->Exec("insert into CAC_PARAMETRO (EMPRESA, REVENDA, TIPO_CLIENTE) values (1, 2, 'N')");
  // Table, column and the label for the user. The message is checked for the labels, not the
  // column names, and the rows span the customer and the natural person so that both are examined.
  const char* campos[][3] = {{"FAT_CLIENTE", "E_MAIL_CASA", "E-mail"},
                             {"FAT_CLIENTE", "BAIRRO_ENTREGA", "Bairro"},
                             {"FAT_PESSOA_FISICA", "CARTEIRA_HABILITACAO", "CNH"}};
  for (const auto& c : campos)
    db->Exec("insert into FAT_CAMPOS_OBRIGATORIOS (TABELA, NOME_CAMPO, DESCRICAO_CAMPO, OBRIGATORIO) values (?, ?, ?, 'S')",
             {c[0], c[1], c[2]});
  TdmMntCliSimplificadoFrm logica(nullptr, fat.get());
  // Valido() fills in none of the three fields, so each of them must be reported.
  std::unique_ptr<TResultadobtnOKClick> r = logica.btnOKClick(Valido());
  EXPECT_EQ(r->Status, "00010");
  EXPECT_TRUE(r->MensagemErro.contains("E-mail")) << r->MensagemErro.toStdString();
  EXPECT_TRUE(r->MensagemErro.contains("Bairro")) << r->MensagemErro.toStdString();
  EXPECT_TRUE(r->MensagemErro.contains("CNH")) << r->MensagemErro.toStdString();
  // Since fields of both tables are missing, the message names the two registers together.
  EXPECT_TRUE(r->MensagemErro.contains(QString::fromUtf8("Cadastro de Cliente e Pessoa Física"))) << r->MensagemErro.toStdString();
  EXPECT_EQ(Conta("select count(*) from FAT_CLIENTE"), antes);
}

// A person row the database refuses is reported by the billing module's reconcile handling, and
// the whole registration (the customer and its insertion audit too) is undone.
TEST_F(CliSimplificadoTeste, CustomerAndPersonRowAreWrittenInOneTransaction) {
  // A Firebird trigger can only raise by name an exception that already exists, so it is created
  // first.
  db->Exec("create exception E_TESTE_PESSOA 'pessoa recusada'");
  // The trigger sits on the person table alone, so the customer row is accepted and the failure
  // comes at the second write. That is the situation in which a half-written registration could
  // remain.
  db->Exec("create trigger T_TESTE_PESSOA for FAT_PESSOA_FISICA before insert as begin exception E_TESTE_PESSOA; end");
  const int auditorias = Conta("select count(*) from GER_LOG_CADASTROS");
  bool reconciliacao = false;
  // The reconcile window opens inside btnOKClick and is modal; with no look-out armed beforehand
  // the save would wait there for a user.
  AoAbrirModalCadastro<TReconcileErrorForm>(vigia.get(), [&reconciliacao](TReconcileErrorForm* w) {
    reconciliacao = true;
    w->reject();
  });
  TdmMntCliSimplificadoFrm logica(nullptr, fat.get());
  std::unique_ptr<TResultadobtnOKClick> r = logica.btnOKClick(Valido());
  EXPECT_TRUE(reconciliacao);
  EXPECT_EQ(r->Status, "00012");
  EXPECT_FALSE(r->ModalResultOK);
  EXPECT_EQ(Conta("select count(*) from FAT_CLIENTE"), antes);
  EXPECT_EQ(Conta("select count(*) from FAT_CLIENTE where NOME = 'MARIA DNOVA'"), 0);
  // The audit of the customer's insertion belongs to the same transaction, so it must disappear
  // with the customer.
  EXPECT_EQ(Conta("select count(*) from GER_LOG_CADASTROS"), auditorias);
}

// The customer row goes through the billing module's insertion dataset: it carries the company
// and dealership it was registered in and the origin "A", and its insertion is audited, field by
// field, with the customer's number as the key.
TEST_F(CliSimplificadoTeste, ACustomerIsRegisteredWithItsOriginAndItsInsertionAudit) {
  TdmMntCliSimplificadoFrm logica(nullptr, fat.get());
  std::unique_ptr<TResultadobtnOKClick> r = logica.btnOKClick(Valido());
  ASSERT_TRUE(r->Sucesso()) << r->MensagemErro.toStdString();
  const int cliente = r->nr_cliente;
  // The three columns are joined into one text. In SQL a null part makes the whole result null, so
  // a single missing origin column is enough to fail the comparison.
  EXPECT_EQ(db->Scalar("select EMPRESA_ORIGEM || '-' || REVENDA_ORIGEM || '-' || ORIGEM from FAT_CLIENTE where "
                       "CLIENTE = ?",
                       {cliente})
                .toString(),
            QStringLiteral("%1-%2-A").arg(Aplicacao->Empresa()).arg(Aplicacao->Revenda()));
  // The audit is split into a header row and one item per field, hence the exists. CONTEUDO_CHAVE
  // holds the key as text, so the customer's number is passed as a string.
  EXPECT_EQ(Conta("select count(*) from GER_LOG_CADASTROS L where L.TABELA = 'FAT_CLIENTE' and "
                  "L.TIPO_ALTERACAO = 'I' and exists (select 1 from GER_LOG_CADASTROS_ITENS I where "
                  "I.LOG_CADASTROS = L.LOG_CADASTROS and I.CONTEUDO_CHAVE = ? and I.CAMPO = 'NOME' and "
                  "I.VALOR_ATUAL = 'MARIA DNOVA')",
                  {QString::number(cliente)}),
            1);
  EXPECT_EQ(Conta("select count(*) from FAT_PESSOA_FISICA where CLIENTE = ?", {cliente}), 1);
}

// The area codes are taken as numbers ("011" is 11), the numbers themselves as typed.
TEST_F(CliSimplificadoTeste, AreaCodesAreStoredAsNumbers) {
  TdmMntCliSimplificadoFrm logica(nullptr, fat.get());
  TParametrosbtnOKClick p = Valido();
  p.edtDDDText = "011";
  p.edtTelefoneText = "033221100";
  p.edtDDD_CelularText = "047";
  // Nine digits with the leading zero, which satisfies the mobile rule; the zero must still be
  // there when the number is read back.
  p.edtCelularText = "099887766";
  std::unique_ptr<TResultadobtnOKClick> r = logica.btnOKClick(p);
  ASSERT_TRUE(r->Sucesso()) << r->MensagemErro.toStdString();
  // trim takes away any blank padding of the columns, so the joined text can be compared exactly.
  EXPECT_EQ(db->Scalar("select trim(DDD_TELEFONE) || '/' || trim(TELEFONE) || '/' || trim(DDD_CELULAR) || '/' || "
                       "trim(CELULAR) from FAT_CLIENTE where CLIENTE = ?",
                       {r->nr_cliente})
                .toString(),
            "11/033221100/47/099887766");
}

// Passes a complete loyalty customer straight to the window, with no service involved, and checks
// where each list element ends up.
TEST_F(CliSimplificadoTeste, LoyaltyCustomerFillsTheWindowAndAThirdEmailIsDropped) {
  TfrmMntCliSimplificado f(nullptr, fat.get());
  f.show();
  TClienteLumoraResult c;
  c.Id = 77;
  c.Nome = "ANA FIEL";
  // The second document lands in the field that holds the identity of a natural person.
  c.Documento2 = "9988";
  c.DataNascimento = "1990-05-17T00:00:00";
  TEnderecoResultModel e;
  e.Cep = "88010000";
  e.Cidade = "FLORIANOPOLIS";
  e.Uf = "SC";
  e.Logradouro = "RUA FELIPE SCHMIDT";
  c.Enderecos << e;
  TTelefoneResultModel fixo, cel;
  // The type decides the field, not the position in the list: 1 goes to the telephone and 2 to the
  // mobile.
  fixo.TipoTelefone = 1;
  fixo.Ddd = "48";
  fixo.Telefone = "33330000";
  cel.TipoTelefone = 2;
  cel.Ddd = "48";
  cel.Telefone = "999990000";
  c.Telefones << fixo << cel;
  // Three addresses of the same type in a fixed order: the first fills the home e-mail, the second
  // the work e-mail, and the third has no field left.
  for (const char* m : {"a@x.com", "b@x.com", "c@x.com"}) {
    TRedeResultModel r;
    r.TipoRede = 1;
    r.Endereco = m;
    c.Redes << r;
  }
  f.PreencheClienteLumora(c);
  EXPECT_EQ(f.IdLumora(), 77);
  EXPECT_EQ(f.edtNome->text(), "ANA FIEL");
  EXPECT_EQ(f.edtInscricaoEstadual->text(), "9988");
  EXPECT_EQ(f.edtCidade->text(), "FLORIANOPOLIS");
  EXPECT_EQ(f.edtTelefone->text(), "33330000");
  EXPECT_EQ(f.edtCelular->text(), "999990000");
  EXPECT_EQ(f.edtEmailCasa->text(), "a@x.com");
  EXPECT_EQ(f.edtEmailTrabalho->text(), "b@x.com");
  // The ISO text "1990-05-17T00:00:00" must be read as year, month, day; formatting it the other
  // way round shows that day and month were not exchanged.
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy", f.edtDataNascimento->Date()), "17/05/1990");
  f.reject();
}

TEST_F(CliSimplificadoTeste, DocumentFieldTakesOnlyDigits) {
  TfrmMntCliSimplificado f(nullptr, fat.get());
  f.show();
  f.edtCNPJ->setFocus();
  // Key events are used because setText could bypass input filtering. Of the nine characters
  // typed, 5, 2, 9, 9 and 8 remain.
  QTest::keyClicks(f.edtCNPJ, "5a2.9-9/8");
  EXPECT_EQ(f.edtCNPJ->text(), "52998");
  f.edtCNPJ->setText("11444777000161");
  f.edtCNPJExit();
  EXPECT_EQ(f.radTipoPessoa->ItemIndex(), 1);
  // Fourteen digits select the legal person, and the text stays unpunctuated, unlike a CPF, which
  // the same handler formats.
  EXPECT_EQ(f.edtCNPJ->text(), "11444777000161");
  // The driving licence belongs to a natural person, so its field is closed for a legal one.
  EXPECT_FALSE(f.edtCNH->isEnabled());
  f.reject();
}

// The logic module splits the identified number into area code and number and writes both to the
// customer's chosen telephone.
TEST_F(CliSimplificadoTeste, IdentifiedNumberIsWrittenToTheChosenTelephone) {
  TdmMntCliSimplificadoFrm logica(nullptr, fat.get());
  const struct {
    const char* Caso;
    // After the customer's code, the first flag chooses the telephone, the second the mobile and
    // the fourth the commercial one, which also needs the person's kind to find its table. The
    // last value is the identified number: "4833224455" becomes 48 and 33224455, while "1234" is
    // too short to contain an area code.
    TParametrosBtnAtualizaClienteClick P;
    const char* Tabela;
    const char* Numero;
    const char* Ddd;
    const char* Cliente;
    const char* EsperaNumero;
    const char* EsperaDdd;  // "(null)": no DDD
  } casos[] = {
      {"telephone", {"12", true, false, false, false, "", "4833224455"}, "FAT_CLIENTE", "TELEFONE", "DDD_TELEFONE", "12",
       "33224455", "48"},
      {"mobile of 4 characters: no DDD", {"12", false, true, false, false, "", "1234"}, "FAT_CLIENTE", "CELULAR",
       "DDD_CELULAR", "12", "1234", "(null)"},
      {"commercial of a natural person", {"10", false, false, false, true, "F", "4899887766"}, "FAT_PESSOA_FISICA",
       "TELEFONE_COMERCIAL", "DDD_COMERCIAL", "10", "99887766", "48"},
  };
  for (const auto& c : casos) {
    std::unique_ptr<TResultadoBtnAtualizaClienteClick> r = logica.BtnAtualizaClienteClick(c.P);
    EXPECT_TRUE(r->Sucesso()) << c.Caso << r->MensagemErro.toStdString();
    EXPECT_EQ(r->FCodigo_do_Cliente, c.P.edtCodClienteText) << c.Caso;
    const QString onde = QString(" from %1 where CLIENTE = %2").arg(c.Tabela, c.Cliente);
    EXPECT_EQ(db->Scalar(QString("select %1").arg(c.Numero) + onde).toString(), c.EsperaNumero) << c.Caso;
    // A null read as a string looks the same as an empty one; coalesce turns it into "(null)", so
    // the case without an area code proves that the column is null.
    EXPECT_EQ(db->Scalar(QString("select coalesce(%1, '(null)')").arg(c.Ddd) + onde).toString(), c.EsperaDdd) << c.Caso;
  }
}

TEST_F(CliSimplificadoTeste, StreetTypesFeedTheirComboAndReachTheCustomer) {
  // Inserted with code 2 before code 1, so the order checked below cannot be just the order of
  // insertion.
  db->Exec("insert into GER_TIPOVIA (TIPOVIA, DES_TIPOVIA) values (2, 'AVENIDA')");
  db->Exec("insert into GER_TIPOVIA (TIPOVIA, DES_TIPOVIA) values (1, 'RUA')");
  db->Exec("update FAT_CEP set TIPOVIA = 2 where CEP = 88010000");
  TfrmMntCliSimplificado f(nullptr, fat.get());
  f.show();
  // The list in code order, one item per street type.
  ASSERT_EQ(f.cbxTipoVia->count(), 2);
  EXPECT_EQ(f.cbxTipoVia->itemText(0), "RUA");
  EXPECT_EQ(f.cbxTipoVia->itemText(1), "AVENIDA");
  // A known postal code picks its street type.
  f.edtCEP->setText("88010000");
  f.edtCEPExit();
  EXPECT_EQ(f.cbxTipoVia->currentText(), "AVENIDA");
  f.edtNome->setText("MARIA NOVA");
  f.edtCNPJ->setText("52998224725");
  f.edtCNPJExit();
  f.edtInscricaoEstadual->setText("445577");
  f.edtCelular->setText("999887766");
  f.btnOK->click();
  ASSERT_EQ(f.result(), QDialog::Accepted) << dialogos->Texts().join(" | ").toStdString();
  // The combo shows descriptions, but the customer must receive the code behind AVENIDA, in the
  // delivery address.
  EXPECT_EQ(db->Scalar("select TIPOVIA_ENTREGA from FAT_CLIENTE where CLIENTE = ?", {f.Nr_Cliente}).toInt(), 2);
  EXPECT_EQ(db->Scalar("select CEP_ENTREGA from FAT_CLIENTE where CLIENTE = ?", {f.Nr_Cliente}).toInt(), 88010000);
}

// The category list shows the categories active for look-ups, in code order; where the
// dealership requires a category the first one shown is taken and the customer saved with it.
TEST_F(CliSimplificadoTeste, ActiveCategoriesAreListedAndARequiredCategoryIsSaved) {
  db->Exec("insert into FAT_CATEGORIA_CLIENTE (CATEGORIA, DES_CATEGORIA_CLIENTE, INATIVO_CONSULTAS) values "
           "(3, 'ANTIGA', 'S')");
  db->Exec("insert into FAT_CATEGORIA_CLIENTE (CATEGORIA, DES_CATEGORIA_CLIENTE, INATIVO_CONSULTAS) values "
           "(2, 'ATACADO', 'N')");
  // INATIVO_CONSULTAS is left out here: a category without an explicit 'S' still counts as active,
  // so two of the three are listed.
  db->Exec("insert into FAT_CATEGORIA_CLIENTE (CATEGORIA, DES_CATEGORIA_CLIENTE) values (1, 'VAREJO')");
  db->Exec("insert into CAC_PARAMETRO (EMPRESA, REVENDA, REQUISITAR_CATEGORIA) values (1, 2, 'S')");
  TfrmMntCliSimplificado f(nullptr, fat.get());
  f.show();
  // Lets the events queued by show() run before the combo is read.
  QApplication::processEvents();
  ASSERT_EQ(f.cbxCategoria->count(), 2);
  EXPECT_EQ(f.cbxCategoria->itemText(0), "VAREJO");
  EXPECT_EQ(f.cbxCategoria->itemText(1), "ATACADO");
  EXPECT_EQ(f.cbxCategoria->currentText(), "VAREJO");
  // Moves away from the preselected first item, so the stored code 2 must come from the user's
  // choice and not from the default, 1.
  f.cbxCategoria->setCurrentIndex(1);
  f.edtNome->setText("MARIA NOVA");
  f.edtCNPJ->setText("52998224725");
  f.edtCNPJExit();
  f.edtInscricaoEstadual->setText("445577");
  f.edtCelular->setText("999887766");
  f.btnOK->click();
  ASSERT_EQ(f.result(), QDialog::Accepted) << dialogos->Texts().join(" | ").toStdString();
  EXPECT_EQ(db->Scalar("select CATEGORIA from FAT_CLIENTE where CLIENTE = ?", {f.Nr_Cliente}).toInt(), 2);
}

// A category coded 0 that is shown is stored; with no category shown none is.
TEST_F(CliSimplificadoTeste, AShownCategoryOfCodeZeroIsStored) {
  db->Exec("insert into FAT_CATEGORIA_CLIENTE (CATEGORIA, DES_CATEGORIA_CLIENTE) values (0, 'GERAL')");
  const struct {
    bool Mostrada;
    // Each pass saves a customer, so each needs its own CPF; the second save would otherwise meet
    // one already registered.
    const char* Cpf;
    bool Gravada;
  } casos[] = {{true, "52998224725", true}, {false, "11144477735", false}};
  for (const auto& c : casos) {
    TfrmMntCliSimplificado f(nullptr, fat.get());
    f.show();
    QApplication::processEvents();
    ASSERT_EQ(f.cbxCategoria->currentText(), "GERAL");
    // Only the visibility changes: GERAL stays selected in both passes, so the save has to look at
    // whether the combo is shown, not at its current item.
    f.cbxCategoria->setVisible(c.Mostrada);
    f.edtNome->setText("CLIENTE GERAL");
    f.edtCNPJ->setText(c.Cpf);
    f.edtCNPJExit();
    f.edtInscricaoEstadual->setText("445577");
    f.edtCelular->setText("999887766");
    f.btnOK->click();
    ASSERT_EQ(f.result(), QDialog::Accepted) << dialogos->Texts().join(" | ").toStdString();
    // Kept as a QVariant because toInt() gives 0 for null as well, which could not be told from
    // the category coded 0.
    const QVariant categoria = db->Scalar("select CATEGORIA from FAT_CLIENTE where CLIENTE = ?", {f.Nr_Cliente});
    EXPECT_EQ(categoria.isNull(), !c.Gravada) << c.Mostrada;
    if (c.Gravada) {
      EXPECT_EQ(categoria.toInt(), 0);
    }
  }
}

// Follows the link tab from the search dialog to the update: choosing the customer, showing the
// commercial telephone by kind, refusing a hidden choice, then writing the number.
TEST_F(CliSimplificadoTeste, LinkTabWritesTheIdentifiedNumberIntoTheChosenTelephone) {
  db->Exec("update FAT_PESSOA_FISICA set TELEFONE_COMERCIAL = '32220000', DDD_COMERCIAL = '47' where CLIENTE = 10");
  db->Exec("update FAT_PESSOA_JURIDICA set TELEFONE_LOCADOR = '30301010', DDD_LOCADOR = '11' where CLIENTE = 14");
  TfrmMntCliSimplificado f(nullptr, fat.get());
  f.show();
  auto* codigo = f.findChild<QLineEdit*>("edtCodCliente");
  auto* comercial = f.findChild<QRadioButton*>("rbtComercial");
  auto* rotulo = f.findChild<QLabel*>("lblComercial");
  auto* ok = f.findChild<QPushButton*>("BtnAtualizaCliente");
  // The widgets are found by object name, so renaming one breaks this test. The check is fatal
  // because the pointers are used right after it.
  ASSERT_TRUE(codigo && comercial && rotulo && ok && f.findChild<QToolButton*>("btnProcuraCliente") &&
              f.findChild<QLineEdit*>("edtNomeClienteSel") && f.findChild<QLineEdit*>("edtIncComercial") &&
              f.findChild<QRadioButton*>("rbtTelefone") && f.findChild<QRadioButton*>("rbtCelular") &&
              f.findChild<QRadioButton*>("rbtFax") && f.findChild<QLabel*>("lblNumeroIdentificado") &&
              f.findChild<QPushButton*>("BtnCancelaInclusao"));
  EXPECT_TRUE(codigo->isReadOnly());
  // isHidden() reads the button's own state; isVisible() would also be false when merely the tab
  // page around it is not shown.
  EXPECT_TRUE(comercial->isHidden());

  // The customer comes from the find-one-customer dialog with its telephones.
  AoAbrirModalCadastro<TfrmBuscaUmCliente>(vigia.get(), [](TfrmBuscaUmCliente* b) {
    // Sets the fields the dialog would fill after a search and accepts it, so no search is run.
    // The click further down returns once the dialog has closed.
    b->CodigoSelecionado = 10;
    b->NomeSelecionado = "JOAO DA SILVA";
    b->sPbDDD_Telefone = "48";
    b->sPbTelefone = "32221111";
    b->sPbDDD_Fax = "48";
    b->sPbFax = "32229999";
    b->accept();
  });
  f.findChild<QToolButton*>("btnProcuraCliente")->click();
  EXPECT_EQ(codigo->text(), "10");
  EXPECT_EQ(f.edtNomeClienteSel->text(), "JOAO DA SILVA");
  EXPECT_EQ(f.edtIncTelefone->text(), "32221111");
  EXPECT_EQ(f.edtIncFax->text(), "32229999");
  EXPECT_FALSE(comercial->isHidden());

  // The commercial telephone shows by the customer's kind; a customer without one hides it.
  const struct {
    const char* Codigo;
    bool Visivel;
    const char* Rotulo;
    const char* Numero;
  } tipos[] = {{"10", true, "Comercial", "32220000"}, {"14", true, "Locador", "30301010"}, {"12", false, "", ""}};
  dialogos->Clear();
  for (const auto& t : tipos) {
    // Changing the code from the program still fires the field's change handling, although users
    // cannot type in it; that handling looks up the commercial telephone again.
    codigo->setText(t.Codigo);
    EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join(" | ").toStdString();
    EXPECT_EQ(!comercial->isHidden(), t.Visivel) << t.Codigo;
    EXPECT_FALSE(comercial->isChecked()) << t.Codigo;
    if (t.Visivel) {
      EXPECT_EQ(rotulo->text(), t.Rotulo) << t.Codigo;
      EXPECT_EQ(f.edtIncComercial->text(), t.Numero) << t.Codigo;
    }
  }

  // A commercial choice hidden by a change of customer does not count: no telephone chosen.
  f.DefineNumeroIdentificado("4833221100");
  codigo->setText("10");
  comercial->setChecked(true);
  // Customer 12 has no commercial telephone, so the button chosen for customer 10 disappears. The
  // update must then find nothing chosen and not write to the hidden one.
  codigo->setText("12");
  dialogos->Clear();
  ok->click();
  EXPECT_NE(f.result(), QDialog::Accepted);
  EXPECT_EQ(dialogos->Texts().join(" | "), "Selecione um cliente e o tipo de telefone para atualização.");

  codigo->setText("10");
  f.edtNomeClienteSel->setText("JOAO DA SILVA");
  comercial->setChecked(true);
  dialogos->Clear();
  ok->click();
  ASSERT_EQ(f.result(), QDialog::Accepted) << dialogos->Texts().join(" | ").toStdString();
  // "4833221100" replaces both parts set at the start: 32220000 becomes 33221100 and the area code
  // 47 becomes 48.
  EXPECT_EQ(db->Scalar("select TELEFONE_COMERCIAL from FAT_PESSOA_FISICA where CLIENTE = 10").toString(), "33221100");
  EXPECT_EQ(db->Scalar("select DDD_COMERCIAL from FAT_PESSOA_FISICA where CLIENTE = 10").toString(), "48");
  EXPECT_EQ(f.Nr_Cliente, 10);
  EXPECT_EQ(Aplicacao->Codigo_do_Cliente(), 10);
}

// The reply is turned into window fields: names and address go to upper case including accented
// letters, while the e-mail keeps its case.
TEST_F(CliSimplificadoTeste, DataLakeReplyFillsTheWindow) {
  TfrmMntCliSimplificado f(nullptr, fat.get());
  f.show();
  auto* busca = f.findChild<QToolButton*>("btnBuscaClienteDataLake");
  ASSERT_NE(busca, nullptr);
  EXPECT_TRUE(busca->isHidden());
  QString perguntado, resposta = QString::fromUtf8(
      R"({"gender":"m","cpf":"52998224725","phone":"4833224455","name":"joão da conceição","email":"Joao@X.com",)"
      R"("address":{"city":"florianópolis","street":"rua felipe schmidt","district":"centro","state":"sc",)"
      R"("country":"brasil","complement":"ap 2","number":"100","zipcode":"88010000"}})");
  // resposta is captured by reference, so the later steps change the reply by assigning to it,
  // without replacing the callback.
  f.Logica()->ConsultaDataLake = [&](const QString& cpf, const QString&, const QString&) {
    perguntado = cpf;
    return resposta;
  };
  f.edtCNPJ->setText("52998224725");
  // The button is hidden here, but click() works on a hidden button as long as it is enabled.
  busca->click();
  EXPECT_EQ(perguntado, "52998224725");
  EXPECT_EQ(f.edtNome->text(), QString::fromUtf8("JOÃO DA CONCEIÇÃO"));
  EXPECT_EQ(f.edtTelefone->text(), "4833224455");
  EXPECT_EQ(f.edtCEP->text(), "88010000");
  // Street and number arrive under separate keys and are joined in one field, "rua felipe schmidt"
  // and "100".
  EXPECT_EQ(f.edtEndereco->text(), "RUA FELIPE SCHMIDT 100");
  EXPECT_EQ(f.edtComplemento->text(), "AP 2");
  EXPECT_EQ(f.edtBairro->text(), "CENTRO");
  EXPECT_EQ(f.edtCidade->text(), QString::fromUtf8("FLORIANÓPOLIS"));
  EXPECT_EQ(f.cbxUF->KeyValue().toString(), "SC");
  EXPECT_EQ(f.edtEmailCasa->text(), "Joao@X.com");

  // An empty reply changes nothing; a reply that is not JSON is a warning.
  resposta.clear();
  // A value that no reply contains, so both failing replies can be seen to leave the field alone.
  f.edtNome->setText("OUTRO");
  busca->click();
  EXPECT_EQ(f.edtNome->text(), "OUTRO");
  resposta = "<html>erro</html>";
  dialogos->Clear();
  busca->click();
  EXPECT_EQ(f.edtNome->text(), "OUTRO");
  EXPECT_EQ(dialogos->CallCount(), 1);
  f.reject();

  // Missing keys and a missing address leave their fields empty.
  TResultadobtnBuscaClienteDataLakeClick r;
  // The parser is static and needs neither window nor database. A reply with only name and cpf is
  // still a success: Execute is set.
  TdmMntCliSimplificadoFrm::LeClienteDataLake(R"({"name":"ana","cpf":"1"})", r);
  EXPECT_TRUE(r.Execute);
  EXPECT_EQ(r.Nome, "ANA");
  EXPECT_EQ(r.Cpf, "1");
  EXPECT_TRUE(r.Telefone.isEmpty() && r.Cidade.isEmpty() && r.Endereco.isEmpty() && r.Cep.isEmpty());
}

// The window's lists and settings come from the logic module: the telephone and category rules
// of CAC_PARAMETRO, without a default category the first one, an empty customer template and
// the salesmen keyed "company.dealership.salesman".
TEST_F(CliSimplificadoTeste, ShowingReadsTheSettingsAndTheTenLists) {
  // Code 4 is inserted before code 2, so a default of 2 shows that "first" means the lowest code.
  db->Exec("insert into FAT_CATEGORIA_CLIENTE (CATEGORIA, DES_CATEGORIA_CLIENTE) values (4, 'FROTA')");
  db->Exec("insert into FAT_CATEGORIA_CLIENTE (CATEGORIA, DES_CATEGORIA_CLIENTE) values (2, 'VAREJO')");
  db->Exec("insert into CAC_PARAMETRO (EMPRESA, REVENDA, REQUISITAR_TELEFONE) values (1, 2, 'S')");
  db->Exec("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, NOME, DEPARTAMENTO) values (1, 2, 5, 'ANA', 3)");
  TdmMntCliSimplificadoFrm logica(nullptr, fat.get());
  std::unique_ptr<TResultadoRetornaOnShow> r = logica.RetornaOnShow();
  EXPECT_EQ(r->REQUISITAR_TELEFONE, "S");
  EXPECT_FALSE(r->BPVCategoria);
  EXPECT_EQ(r->iPVCategoria, 2.0) << "no default category: the first one";
  // Each pointer is tested before Active(), and the check is fatal because the lists are read
  // afterwards.
  for (TSQLDataSet* d : {r->cdsPvCategoriaCliente.get(), r->cdsPvTipoVia.get(), r->cdsPvSegmento.get(),
                         r->cdsPvEstado.get(), r->cdsPvCEP.get(), r->cdsPvRegiao.get(), r->cdsPvRamoAtividade.get(),
                         r->cdsPvProfissoes.get(), r->cdsPvVendedor.get(), r->cdsPvCadastro.get()})
    ASSERT_TRUE(d && d->Active());
  EXPECT_TRUE(r->cdsPvCadastro->IsEmpty());
  EXPECT_NE(r->cdsPvCadastro->FindField("NOME"), nullptr) << "the customer template has the customer's columns";
  // SetUp has inserted a postal code, yet this list is empty: postal codes are not loaded when the
  // window opens.
  EXPECT_TRUE(r->cdsPvCEP->IsEmpty());
  EXPECT_EQ(r->cdsPvVendedor->FieldByName("CHAVE")->AsString(), "1.2.5");
  // The window takes them: the telephone is required and the default category chosen.
  TfrmMntCliSimplificado f(nullptr, fat.get());
  f.show();
  QApplication::processEvents();
  EXPECT_EQ(f.cbxCategoria->currentText(), "VAREJO");
  EXPECT_EQ(f.cbxVendedor->count(), 1);
  f.reject();
}

// A list that cannot be read is told in a warning with the failure's text; the window opens all
// the same, with the lists read before it.
TEST_F(CliSimplificadoTeste, AListThatCannotBeReadIsToldAndTheWindowStillOpens) {
  db->Exec("insert into FAT_CATEGORIA_CLIENTE (CATEGORIA, DES_CATEGORIA_CLIENTE) values (2, 'VAREJO')");
  // Removing the column makes the segment query itself fail, and its name in the database's
  // message lets the checks recognise the failure.
  db->Exec("alter table FAT_SEGMENTO drop DES_SEGMENTO");
  TdmMntCliSimplificadoFrm logica(nullptr, fat.get());
  std::unique_ptr<TResultadoRetornaOnShow> r = logica.RetornaOnShow();
  EXPECT_EQ(r->Status, "00002");
  EXPECT_TRUE(r->MensagemErro.contains("DES_SEGMENTO")) << r->MensagemErro.toStdString();
  ASSERT_TRUE(r->cdsPvCategoriaCliente && r->cdsPvCategoriaCliente->Active()) << "read before the failure";
  // The list that failed stays null, not an empty dataset, so whoever uses the result must test
  // the pointer.
  EXPECT_EQ(r->cdsPvSegmento, nullptr);

  TfrmMntCliSimplificado f(nullptr, fat.get());
  f.show();
  QApplication::processEvents();
  // Exactly one dialog, although the lists were read twice: the direct call above only returns its
  // status, and the warning comes from the window.
  ASSERT_EQ(dialogos->CallCount(), 1) << dialogos->Texts().join(" | ").toStdString();
  EXPECT_EQ(dialogos->LastCall().Type, mtWarning);
  EXPECT_TRUE(dialogos->LastCall().Text.contains("DES_SEGMENTO")) << dialogos->LastCall().Text.toStdString();
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(f.cbxCategoria->currentText(), "VAREJO");
  EXPECT_EQ(f.cbxSegmento->count(), 0);
  f.reject();
}

TEST_F(CliSimplificadoTeste, SalesmanKeyInTheDialectOfEachKind) {
  const QString fb = TdmMntCliSimplificadoFrm::SqlVendedores("INTERBASE");
  EXPECT_TRUE(fb.contains("EMPRESA || '.' || REVENDA || '.' || VENDEDOR CHAVE")) << fb.toStdString();
  EXPECT_EQ(TdmMntCliSimplificadoFrm::SqlVendedores("ORACLE"), fb);
  // SQL Server joins text with +, which would add up numeric columns, so each part is converted to
  // varchar first.
  const QString ss = TdmMntCliSimplificadoFrm::SqlVendedores("SQLSERVER");
  EXPECT_TRUE(ss.contains("convert(varchar, EMPRESA, 103) + '.' + convert(varchar, REVENDA, 103) + '.' + "
                          "convert(varchar, VENDEDOR, 103) CHAVE"))
      << ss.toStdString();
  EXPECT_FALSE(ss.contains("||"));
}

// The CPF exit of the logic module: the formatted CPF and its digits, the loyalty customer when
// the dealership uses the service (none on any failure of it), and the CNPJ check.
TEST_F(CliSimplificadoTeste, DocumentExitChecksFormatsAndLooksTheLoyaltyCustomerUp) {
  TdmMntCliSimplificadoFrm logica(nullptr, fat.get());
  // Keeps each request as "cpf/tenant/company/dealership", so one comparison shows both the
  // arguments and that there was a single request.
  QStringList pedidos;
  bool falha = false;
  logica.ConsultaClienteLumora = [&](const QString& cpf, int tenant, int empresa, int revenda) {
    pedidos << QString("%1/%2/%3/%4").arg(cpf).arg(tenant).arg(empresa).arg(revenda);
    // falha is captured by reference; switching it on later makes the same callback fail after
    // noting the request.
    if (falha) throw Exception("serviço fora do ar");
    auto c = std::make_unique<TClienteLumoraResult>();
    c->Id = 77;
    c->Nome = "ANA FIEL";
    return c;
  };
  TParametrosedtCNPJExit p;
  p.edtCNPJText = "529.982.247-25";
  p.radTipoPessoaItemIndex = 0;
  p.TenantId = 9;
  p.UtilizaLumora = "S";
  p.Empresa = 1;
  p.Revenda = 2;
  std::unique_ptr<TResultadoedtCNPJExit> r = logica.edtCNPJExit(p);
  EXPECT_TRUE(r->CPFValido);
  EXPECT_EQ(r->cpfs, "52998224725");
  EXPECT_EQ(r->edtCNPJText, "529.982.247-25");
  ASSERT_NE(r->ClienteLumora, nullptr);
  EXPECT_EQ(r->ClienteLumora->Nome, "ANA FIEL");
  // The CPF was entered with punctuation but is sent to the service as digits only.
  EXPECT_EQ(pedidos, QStringList{"52998224725/9/1/2"});
  falha = true;
  EXPECT_EQ(logica.edtCNPJExit(p)->ClienteLumora, nullptr) << "a failing service gives no customer";
  EXPECT_EQ(logica.BuscaClienteLumora("52998224725", 9, 1, 2), nullptr);
  p.UtilizaLumora = "N";
  pedidos.clear();
  EXPECT_EQ(logica.edtCNPJExit(p)->ClienteLumora, nullptr);
  EXPECT_TRUE(pedidos.isEmpty()) << "without the service it is not asked";
  p.edtCNPJText = "11.222.333/0001-81";
  p.radTipoPessoaItemIndex = 1;
  EXPECT_TRUE(logica.edtCNPJExit(p)->CGCValido);
  // Only the last digit is wrong. For 1122233300018 the weighted sum is 120 and 120 mod 11 is 10,
  // so the second check digit is 11 - 10 = 1, not 0.
  p.edtCNPJText = "11.222.333/0001-80";
  EXPECT_FALSE(logica.edtCNPJExit(p)->CGCValido);
}

// The origin picker lists the active origins and puts the chosen description in the window.
TEST_F(CliSimplificadoTeste, OriginPickerPutsTheChosenOriginInTheWindow) {
  db->Exec("insert into FAT_ORIGEM_CADASTRO (ORIGEM_CADASTRO, DES_ORIGEM_CADASTRO, ATIVO) values (1, 'BALCAO', 'S')");
  db->Exec("insert into FAT_ORIGEM_CADASTRO (ORIGEM_CADASTRO, DES_ORIGEM_CADASTRO, ATIVO) values (2, 'SITE', 'S')");
  db->Exec("insert into FAT_ORIGEM_CADASTRO (ORIGEM_CADASTRO, DES_ORIGEM_CADASTRO, ATIVO) values (3, 'ANTIGA', 'N')");
  TfrmMntCliSimplificado f(nullptr, fat.get());
  f.show();
  QApplication::processEvents();
  // Starts at -1 so that a picker that never opened differs from one that opened with an empty
  // list.
  int linhas = -1;
  AoAbrirModalCadastro<TfrmFindRegistro>(vigia.get(), [&](TfrmFindRegistro* d) {
    EXPECT_EQ(d->windowTitle(), QString::fromUtf8("Seleção de Origens"));
    linhas = d->cxdbgrdqelConsulta->Model()->rowCount();
    QTableView* t = d->cxdbgrdqelConsulta->TableView();
    t->setFocus();
    // The first row, BALCAO, is current; one step down reaches SITE and Return takes it and closes
    // the picker.
    QTest::keyClick(t, Qt::Key_Down);
    QTest::keyClick(t, Qt::Key_Return);
  });
  f.btnSelOrigemClick();
  EXPECT_EQ(linhas, 2);
  EXPECT_EQ(f.edtOrigemCadastro->text(), "SITE");
  f.reject();
}

// The find-one-customer dialog registers a customer it did not find in the quick registration
// window: with the typed name after its question, and, when called to include one, with the
// caller's name, telephone, document and e-mail; the new customer is then chosen by itself.
TEST_F(CliSimplificadoTeste, TheFindOneCustomerDialogRegistersInTheQuickRegistrationWindow) {
  {
    TfrmBuscaUmCliente busca(nullptr, fat.get());
    // Grants every function, so the button for including a customer is there to be seen.
    busca.Logica()->PermissaoFuncao = [](int) { return true; };
    busca.show();
    EXPECT_TRUE(busca.btnIncluiCliente->isVisible());
    QTest::keyClicks(busca.EdtNomeCli, "CLIENTE NOVO");
    bool abriu = false;
    AoAbrirModalCadastro<TfrmMntCliSimplificado>(vigia.get(), [&](TfrmMntCliSimplificado* w) {
      abriu = true;
      EXPECT_EQ(w->edtNome->text(), "CLIENTE NOVO");
      w->edtCNPJ->setText("52998224725");
      w->edtCNPJExit();
      w->edtInscricaoEstadual->setText("445577");
      w->edtCelular->setText("999887766");
      w->btnOK->click();
    });
    // Answers the question whether to register the customer that was not found. It is asked during
    // the mouse click, so the answer has to be waiting already.
    dialogos->PushAnswer(mrYes);
    QTest::mouseClick(busca.SpdBuscaCli, Qt::LeftButton);
    ASSERT_TRUE(abriu);
    EXPECT_EQ(Conta("select count(*) from FAT_CLIENTE"), antes + 1) << dialogos->Texts().join(" | ").toStdString();
    // After the registration the dialog closes itself through a timer. Its handler is called
    // directly below, so the test does not wait for the interval.
    ASSERT_TRUE(busca.tmrFechaTela->isActive());
    busca.tmrFechaTelaTimer();
    EXPECT_EQ(busca.result(), QDialog::Accepted);
    EXPECT_EQ(busca.NomeSelecionado, "CLIENTE NOVO");
    EXPECT_EQ(busca.CodigoSelecionado, Aplicacao->Codigo_do_Cliente());
  }
  TfrmBuscaUmCliente inclusao(nullptr, fat.get());
  // The caller's data must be set before show(), because in this mode showing the dialog opens the
  // registration window at once.
  inclusao.InclusaoCliente = true;
  inclusao.NomeSelecionado = "ANA NOVA";
  // Nine digits, so the window must put it in the mobile field and leave the telephone empty.
  inclusao.sPbTelefone = "988776655";
  inclusao.cpfCNPJ = "11222333000181";
  inclusao.email = "ana@exemplo.com.br";
  inclusao.bPbMarcaUsoNissan = true;
  bool abriu = false;
  AoAbrirModalCadastro<TfrmMntCliSimplificado>(vigia.get(), [&](TfrmMntCliSimplificado* w) {
    abriu = true;
    EXPECT_EQ(w->edtNome->text(), "ANA NOVA");
    EXPECT_EQ(w->edtCelular->text(), "988776655");
    EXPECT_EQ(w->edtTelefone->text(), "");
    EXPECT_EQ(w->radTipoPessoa->ItemIndex(), 1);  // 14 characters: a legal person
    EXPECT_EQ(w->edtCNPJ->text(), "11222333000181");
    EXPECT_EQ(w->edtEmailCasa->text(), "ana@exemplo.com.br");
    EXPECT_EQ(w->edtEmailTrabalho->text(), "ana@exemplo.com.br");
    EXPECT_TRUE(w->bPbMarcaUsoNissan);
    w->reject();
  });
  inclusao.show();
  EXPECT_TRUE(abriu);
  // Still the one customer of the first half: rejecting the second registration writes nothing.
  EXPECT_EQ(Conta("select count(*) from FAT_CLIENTE"), antes + 1);
}
