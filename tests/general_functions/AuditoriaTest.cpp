// The change audit: the header and item rows of each kind of change, the generic handlers of the
// datasets that carry their metadata in aggregates, the audit of the registers of TdmGeralBD, a
// failed audit refusing the change, and the error log.
#include <QDateTime>
#include <QSqlQuery>
#include <functional>

#include "general/dmGeralBD.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace {

// Each audit test brings a client dataset to a pending change, lets GravaLogAlteracao log it and
// compares the rows written to the log tables. The call is made directly, from a BeforePost
// handler or through the hook of TdmGeralBD. For edits and inserts it has to run before the post
// completes, while the row still has its old and new values. TItemLog is the form in which
// expected and stored items are compared. In-memory datasets cover the logging rules, and a real
// table shows whether a refused audit also keeps the change out of the database.
struct TItemLog {
  QString Campo, Anterior, Atual, Chave;
  bool operator==(const TItemLog&) const = default;
};

// GoogleTest finds this through the namespace of the type, so it has to stay beside TItemLog;
// without it a mismatch would be printed as raw bytes.
void PrintTo(const TItemLog& i, std::ostream* os) {
  *os << i.Campo.toStdString() << "|" << i.Anterior.toStdString() << "|" << i.Atual.toStdString() << "|"
      << i.Chave.toStdString();
}

}  // namespace

class Auditoria : public FuncoesGeraisTeste {
 protected:
  // An in-memory register with one stored row (EMPRESA 1, REVENDA 2, CEP 88000000, NOME "Centro").
  std::unique_ptr<TClientDataSet> Cadastro() {
    auto cds = std::make_unique<TClientDataSet>();
    cds->FieldDefs().Add("EMPRESA", ftInteger);
    cds->FieldDefs().Add("REVENDA", ftInteger);
    cds->FieldDefs().Add("CEP", ftString, 9);
    // Wide enough for the 450-character text used to pass the logging limit of 400.
    cds->FieldDefs().Add("NOME", ftString, 500);
    cds->FieldDefs().Add("CIDADE", ftString, 60);
    cds->CreateDataSet();
    cds->Append();
    cds->FieldByName("EMPRESA")->SetAsInteger(1);
    cds->FieldByName("REVENDA")->SetAsInteger(2);
    cds->FieldByName("CEP")->SetAsString("88000000");
    cds->FieldByName("NOME")->SetAsString("Centro");
    cds->Post();
    // Merging makes the posted row the stored original, so a later edit is compared with these
    // values. CIDADE stays null, which is why its old text is expected to be empty.
    cds->MergeChangeLog();
    return cds;
  }
  // Items come back by log number and then field name, so expected lists are alphabetical and not
  // in field order: CIDADE before NOME. A null value reads as empty text, so the two can't be told
  // apart here.
  std::vector<TItemLog> Itens() {
    std::vector<TItemLog> r;
    QSqlDatabase c = db->OpenConnection();
    QSqlQuery q(c);
    q.exec(
        "select CAMPO, VALOR_ANTERIOR, VALOR_ATUAL, CONTEUDO_CHAVE from GER_LOG_CADASTROS_ITENS order by "
        "LOG_CADASTROS, CAMPO");
    while (q.next())
      r.push_back(
          {q.value(0).toString().trimmed(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    return r;
  }
};

TEST_F(Auditoria, EditWritesOneHeaderAndOneItemPerChangedField) {
  auto cds = Cadastro();
  cds->Edit();
  cds->FieldByName("NOME")->SetAsString("Centro Novo");
  cds->FieldByName("CIDADE")->SetAsString("Floripa");
  // With -1 for company and dealership the header still gets 1 and 2; values passed explicitly are
  // stored as given, as the service desk test shows with 5.
  funcoes->GravaLogAlteracao(*cds, "FAT_CEP", "1-2-88000000", "A", -1, -1);
  cds->Post();

  ASSERT_EQ(db->Count("GER_LOG_CADASTROS"), 1);
  EXPECT_EQ(db->Scalar("select EMPRESA || '/' || REVENDA || '/' || USUARIO || '/' || TIPO_ALTERACAO || '/' || TABELA "
                       "from GER_LOG_CADASTROS")
                .toString(),
            "1/2/7/A/FAT_CEP");
  const QDateTime quando = db->Scalar("select DTA_ALTERACAO from GER_LOG_CADASTROS").toDateTime();
  // A whole day of tolerance keeps the check independent of clock or time zone differences between
  // the database and the test.
  EXPECT_LT(std::abs(quando.secsTo(QDateTime::currentDateTime())), 24 * 3600);
  // The number is read back rather than assumed, then compared with the register, which must hold
  // the next free one: after log n it holds n + 1.
  const int numero = db->Scalar("select LOG_CADASTROS from GER_LOG_CADASTROS").toInt();
  EXPECT_EQ(Itens(), (std::vector<TItemLog>{{"CIDADE", "", "Floripa", "1-2-88000000"},
                                            {"NOME", "Centro", "Centro Novo", "1-2-88000000"}}));
  // One counter for the whole database, drawn from the numbering register of company 1, dealership 1.
  EXPECT_EQ(db->Scalar("select PROXIMO_NUMERO from GER_NUMERADOR where EMPRESA = 1 and REVENDA = 1 and "
                       "NUMERADOR = 'LOG_CADASTROS' and TABELA = 'GER_LOG_CADASTROS'")
                .toInt(),
            numero + 1);
}

TEST_F(Auditoria, WhatEachKindOfChangeLogs) {
  const QString longo(450, QLatin1Char('x'));
  const QString medio(300, QLatin1Char('y'));
  const struct {
    const char* Nome;
    const char* Tabela;
    const char* Tipo;
    // Brings the dataset to the state the audit will see; edits and inserts are left unposted.
    std::function<void(TClientDataSet&)> Muda;
    // An empty list also means that no header is written and no number is drawn.
    std::vector<TItemLog> Esperado;
  } casos[] = {
      {"no field changed: nothing, no number", "FAT_CEP", "A", [](TClientDataSet& c) { c.Edit(); }, {}},
      {"null to empty text is no change",
       "FAT_CEP",
       "A",
       [](TClientDataSet& c) {
         c.Edit();
         c.FieldByName("CIDADE")->SetAsString("");
       },
       {}},
      {"a value past 400 characters is not logged",
       "FAT_CEP",
       "A",
       [&](TClientDataSet& c) {
         c.Edit();
         // Stored first as the original, so the old value of 300 characters is within the limit
         // and only the new one of 450 exceeds it. The CIDADE item shows that the other changes of
         // the row are still logged.
         c.FieldByName("NOME")->SetAsString(medio);
         c.Post();
         c.MergeChangeLog();
         c.Edit();
         c.FieldByName("NOME")->SetAsString(longo);
         c.FieldByName("CIDADE")->SetAsString("Floripa");
       },
       {{"CIDADE", "", "Floripa", "k"}}},
      {"an insert logs its first field with a value",
       "FAT_CEP",
       "I",
       [](TClientDataSet& c) {
         c.Append();
         // EMPRESA is left null, so REVENDA is the first field with a value. CEP and NOME are
         // filled too but give no item.
         c.FieldByName("REVENDA")->SetAsInteger(3);
         c.FieldByName("CEP")->SetAsString("01000000");
         c.FieldByName("NOME")->SetAsString("Sé");
       },
       {{"REVENDA", "", "3", "k"}}},
      {"an insert into OFI_ATENDIMENTO logs only the department",
       "OFI_ATENDIMENTO",
       "I",
       [](TClientDataSet& c) {
         c.Append();
         // In another table this value would be logged as the first one filled. Here the table
         // name selects the department, and this dataset has no such field, so nothing is written.
         c.FieldByName("EMPRESA")->SetAsInteger(1);
         c.FieldByName("CIDADE")->SetAsString("Oficina");
       },
       {}},
      {"a delete logs every field with a value as old text",
       "FAT_CEP",
       "E",
       [](TClientDataSet&) {},
       {{"CEP", "88000000", "", "k"},
        {"EMPRESA", "1", "", "k"},
        {"NOME", "Centro", "", "k"},
        {"REVENDA", "2", "", "k"}}},
  };
  for (const auto& c : casos) {
    db->Exec("delete from GER_LOG_CADASTROS_ITENS");
    db->Exec("delete from GER_LOG_CADASTROS");
    // The numbering register is emptied too, so a count of 0 after a case proves that no number
    // was used up.
    db->Exec("delete from GER_NUMERADOR");
    auto cds = Cadastro();
    c.Muda(*cds);
    funcoes->GravaLogAlteracao(*cds, c.Tabela, "k", c.Tipo, -1, -1);
    // The delete case expects four items for five fields, because CIDADE is null and has no old
    // text to keep.
    EXPECT_EQ(Itens(), c.Esperado) << c.Nome;
    EXPECT_EQ(db->Count("GER_LOG_CADASTROS"), c.Esperado.empty() ? 0 : 1) << c.Nome;
    EXPECT_EQ(db->Count("GER_NUMERADOR"), c.Esperado.empty() ? 0 : 1) << c.Nome;
  }
}

TEST_F(Auditoria, DepartmentOfAnInsertIntoTheServiceDesk) {
  auto cds = std::make_unique<TClientDataSet>();
  cds->FieldDefs().Add("ATENDIMENTO", ftInteger);
  cds->FieldDefs().Add("DEPARTAMENTO", ftInteger);
  cds->CreateDataSet();
  cds->Append();
  // This is the first field with a value, yet only DEPARTAMENTO is expected: for this table the
  // general insert rule does not apply.
  cds->FieldByName("ATENDIMENTO")->SetAsInteger(10);
  cds->FieldByName("DEPARTAMENTO")->SetAsInteger(4);
  funcoes->GravaLogAlteracao(*cds, "OFI_ATENDIMENTO", "10", "I", 1, 5);
  EXPECT_EQ(Itens(), (std::vector<TItemLog>{{"DEPARTAMENTO", "", "4", "10"}}));
  EXPECT_EQ(db->Scalar("select REVENDA from GER_LOG_CADASTROS").toInt(), 5);
}

TEST_F(Auditoria, GenericHandlersTakeTableAndKeyFromTheAggregates) {
  auto cds = Cadastro();
  // The first aggregate holds the table name, the second the key fields after "CHAVE:", separated
  // by semicolons. Their values are joined with hyphens in that order: 1, 2 and 88000000 give
  // 1-2-88000000.
  cds->Aggregates().Add("FAT_CEP");
  cds->Aggregates().Add("CHAVE:EMPRESA;REVENDA;CEP");
  cds->BeforePost = [this](TDataSet& d) { funcoes->GravaLogAlteracaoBeforePost(d); };
  cds->Edit();
  cds->FieldByName("CIDADE")->SetAsString("Floripa");
  cds->Post();
  EXPECT_EQ(Itens(), (std::vector<TItemLog>{{"CIDADE", "", "Floripa", "1-2-88000000"}}));
  EXPECT_EQ(db->Scalar("select TABELA from GER_LOG_CADASTROS").toString(), "FAT_CEP");

  // Without aggregates nothing is audited.
  auto sem = Cadastro();
  // The handler is attached here as well, so only the lack of aggregates can explain the silence.
  sem->BeforePost = [this](TDataSet& d) { funcoes->GravaLogAlteracaoBeforePost(d); };
  sem->Edit();
  sem->FieldByName("CIDADE")->SetAsString("Outra");
  sem->Post();
  // The one header left is that of the first dataset.
  EXPECT_EQ(db->Count("GER_LOG_CADASTROS"), 1);
}

// Runs the audit through the datasets of TdmGeralBD against a real table, with the hook connected
// to funcoes.
class AuditoriaGeralBD : public Auditoria {
 protected:
  void SetUp() override {
    Auditoria::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    bd = std::make_unique<TdmGeralBD>();
    // As the main window sets it.
    bd->GravaLogAlteracao = [this](TDataSet& ds, const QString& t, const QString& c, const QString& k, int e, int r) {
      funcoes->GravaLogAlteracao(ds, t, c, k, e, r);
    };
    // The key fields give the expected key 1-2-3-202601, and 1000 is the old value in the tests
    // below.
    db->Exec(
        "insert into GER_OBJETIVO_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, ANO_MES, VAL_OBJETIVO_PECAS) "
        "values (1, 2, 3, 202601, 1000)");
  }
  void TearDown() override {
    // Released before the base TearDown, so the datasets and the hook that calls funcoes are gone
    // before the base fixture is taken down.
    bd.reset();
    Auditoria::TearDown();
  }
  // Closes and reopens the dataset to read the current rows. The reference belongs to bd and is
  // valid only until TearDown.
  TClientDataSet& Objetivos() {
    TClientDataSet& cds = *bd->cdsObjetivoDepartamento;
    cds.Close();
    cds.SetCommandText("select * from GER_OBJETIVO_DEPARTAMENTO where EMPRESA = 1");
    cds.Open();
    return cds;
  }
  std::unique_ptr<TdmGeralBD> bd;
};

TEST_F(AuditoriaGeralBD, EditOfAnObjectiveIsAuditedAndApplied) {
  TClientDataSet& cds = Objetivos();
  cds.Edit();
  cds.FieldByName("VAL_OBJETIVO_PECAS")->SetAsFloat(1500.5);
  cds.Post();
  // Read from the table straight after Post: posting both audits the change and applies it, with
  // no separate call.
  EXPECT_EQ(db->Scalar("select VAL_OBJETIVO_PECAS from GER_OBJETIVO_DEPARTAMENTO").toDouble(), 1500.5);
  EXPECT_EQ(db->Scalar("select TABELA || '/' || TIPO_ALTERACAO from GER_LOG_CADASTROS").toString(),
            "GER_OBJETIVO_DEPARTAMENTO/A");
  const std::vector<TItemLog> itens = Itens();
  ASSERT_EQ(itens.size(), 1u);
  EXPECT_EQ(itens[0].Campo, "VAL_OBJETIVO_PECAS");
  // The expected text is built with the field's own formatting, so the test does not fix how a
  // decimal is written.
  EXPECT_EQ(itens[0].Anterior, TField::ValueToString(1000.0, ftBCD));
  EXPECT_EQ(itens[0].Atual, TField::ValueToString(1500.5, ftBCD));
  EXPECT_EQ(itens[0].Chave, "1-2-3-202601");
}

TEST_F(AuditoriaGeralBD, FailedAuditRefusesTheEditWithAClearError) {
  // Makes the database reject the item whose new value is 999, which fails the audit in the middle
  // of its work, while the objective itself could still be saved.
  db->Exec("alter table GER_LOG_CADASTROS_ITENS add constraint CK_TESTE_FALHA check (VALOR_ATUAL <> '999')");
  TClientDataSet& cds = Objetivos();
  cds.Edit();
  cds.FieldByName("VAL_OBJETIVO_PECAS")->SetAsFloat(999);
  // A try block instead of EXPECT_THROW, because the message is checked as well.
  try {
    cds.Post();
    ADD_FAILURE() << "the post went through";
  } catch (const EGravaLogAlteracao& e) {
    EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8("Não foi possível gravar o log de alteração do cadastro")))
        << e.Message().toStdString();
  }
  EXPECT_EQ(cds.State(), dsEdit) << "the edit stays on screen";
  // Drops the pending edit, so the same row can be edited again below.
  cds.Cancel();
  EXPECT_EQ(db->Scalar("select VAL_OBJETIVO_PECAS from GER_OBJETIVO_DEPARTAMENTO").toDouble(), 1000.0);
  EXPECT_EQ(db->Count("GER_LOG_CADASTROS"), 0) << "the header went with its items";
  // A transaction left open here would make the IniciaTransacao below start from the wrong state.
  EXPECT_FALSE(dmConexao->EmTransacao());

  // Inside the caller's transaction the failure reaches the caller, whose rollback undoes it all.
  ASSERT_TRUE(dmConexao->IniciaTransacao());
  cds.Edit();
  cds.FieldByName("VAL_OBJETIVO_PECAS")->SetAsFloat(999);
  EXPECT_THROW(cds.Post(), EGravaLogAlteracao);
  // The failed audit must not end a transaction it did not start; the rollback is left to the
  // caller.
  EXPECT_TRUE(dmConexao->EmTransacao());
  dmConexao->RollbackTransacao();
  cds.Cancel();
  EXPECT_EQ(db->Count("GER_LOG_CADASTROS"), 0);
}

TEST_F(Auditoria, ErrorLogRow) {
  // SQL made only of blanks is stored as null. With company 0 the dealership becomes null too,
  // although 5 was passed.
  EXPECT_TRUE(funcoes->GravaLogErro(7, "frmTeste", "falhou", "   ", "Erro ao executar", 0, 5, ""));
  EXPECT_EQ(db->Count("GER_LOG_ERRO",
                      "USUARIO = 7 and FORMULARIO = 'frmTeste' and SQL is null and EMPRESA is null "
                      "and REVENDA is null and MENSAGEM = 'Erro ao executar'"),
            1);
  EXPECT_TRUE(funcoes->GravaLogErro(7, "", "", "select 1", "", 1, 2, "N"));
  // The table now has two rows, but only the second meets these conditions: an empty form name is
  // stored as null, while a real company keeps its dealership.
  EXPECT_EQ(db->Count("GER_LOG_ERRO",
                      "FORMULARIO is null and SQL = 'select 1' and EMPRESA = 1 and REVENDA = 2 and "
                      "QUARN_KOVO = 'N'"),
            1);
}
