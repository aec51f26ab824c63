// The payment conditions on embedded Firebird: defaults of a new condition, the ranges of days and
// of card instalments normalised and refused when inverted, the payment days shown for the current
// condition, a condition deleted with its days (a refused deletion keeps them), and the
// salesperson's extension password stored scrambled and kept out of the change audit.
#include <gtest/gtest.h>

#include <QPushButton>

#include "billing/dmFaturamento.h"
#include "core/ReconcileError.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/rtl/SysUtils.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"
#include "util/QelUtils.h"

namespace {

// Edits payment conditions and a salesperson through the billing module's datasets and compares
// the outcome with the tables. Condicao and Dia write rows directly to the database, so they are
// called before AbreCondicoes reads them. The days dataset is not opened by the tests: the module
// keeps it on the current condition. Refusals come in two kinds, a validation that raises EAbort
// with one dialog, and a database error that goes through the reconcile form.
class CondicaoPagto : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    modulo = std::make_unique<TdmFaturamento>();
    dialogos->Clear();
  }
  // The module goes before the base fixture is torn down, since as a member it would otherwise
  // last until after TearDown.
  void TearDown() override {
    modulo.reset();
    FuncoesGeraisTeste::TearDown();
  }
  TClientDataSet& Cds(const char* nome) {
    TClientDataSet* c = modulo->Cds(QLatin1String(nome));
    EXPECT_NE(c, nullptr) << nome;
    return *c;
  }
  // Opens the conditions of one company. The parameter is set between Close and Open so that the
  // query runs with it, and is created when the dataset lacks it.
  TClientDataSet& AbreCondicoes(int empresa) {
    TClientDataSet& c = Cds("cdsCondicaoPagto");
    c.Close();
    TParam* p = c.Params().FindParam(QStringLiteral("Empresa"));
    if (!p) p = &c.Params().CreateParam(ftInteger, QStringLiteral("Empresa"));
    p->SetAsInteger(empresa);
    c.Open();
    return c;
  }
  // Inserts for company 1, bypassing the module: no defaults, checks or audit apply to these rows.
  void Condicao(int condicao, const char* descricao) {
    db->Exec("insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, DES_CONDICAO) values (1, ?, ?)",
             {condicao, QString::fromUtf8(descricao)});
  }
  // Each call adds one payment day, so a 30/60 condition takes two calls.
  void Dia(int condicao, int dias) {
    db->Exec("insert into FAT_CONDICAO_DIAS (EMPRESA, CONDICAO, QUANTIDADE_DIAS) values (1, ?, ?)", {condicao, dias});
  }
  std::unique_ptr<TdmFaturamento> modulo;
};

}  // namespace

TEST_F(CondicaoPagto, ANewConditionGetsItsDefaultsAndItsRangesAreNormalised) {
  TClientDataSet& c = AbreCondicoes(1);
  c.Append();
  // These defaults are present right after Append, before any field has been typed.
  EXPECT_EQ(c.FieldByName("BLOQUEIA_CREDITO")->AsString(), "N");
  EXPECT_EQ(c.FieldByName("SOLICITA_APROVACAO")->AsString(), "N");
  EXPECT_EQ(c.FieldByName("ENVIA_TRELVIX")->AsString(), "N");
  EXPECT_EQ(c.FieldByName("RESTRICAO_NFE")->AsInteger(), 0);
  c.FieldByName("EMPRESA")->SetAsInteger(1);
  c.FieldByName("CONDICAO")->SetAsInteger(5);
  c.FieldByName("DES_CONDICAO")->SetAsString(QStringLiteral("30 dias"));
  c.FieldByName("ORIGEM")->SetAsInteger(4);            // without its dealership: cleared
  c.FieldByName("DIAS_MINIMO")->SetAsInteger(10);      // no maximum: 0, which is below 10
  // The validation fails before anything is sent, so the record stays in insertion and can be
  // corrected below.
  EXPECT_THROW(c.Post(), EAbort);
  ASSERT_EQ(dialogos->Texts().size(), 1);
  EXPECT_TRUE(dialogos->Texts().first().startsWith("[Erro 2324]")) << dialogos->Texts().first().toStdString();
  EXPECT_EQ(c.State(), dsInsert);
  EXPECT_EQ(db->Count("FAT_CONDICAO_PAGAMENTO", "CONDICAO = 5"), 0);

  dialogos->Clear();
  c.FieldByName("DIAS_MINIMO")->Clear();
  // With the minimum cleared and 45 as maximum the days are in order, so the one message expected
  // next comes from the instalments, 3 to 2.
  c.FieldByName("DIAS_MAXIMO")->SetAsInteger(45);
  c.FieldByName("QTDE_PARCELAS_CARTAO_MIN")->SetAsInteger(3);
  c.FieldByName("QTDE_PARCELAS_CARTAO_MAX")->SetAsInteger(2);
  EXPECT_THROW(c.Post(), EAbort);
  EXPECT_EQ(dialogos->Texts().size(), 1);

  dialogos->Clear();
  c.FieldByName("QTDE_PARCELAS_CARTAO_MIN")->Clear();
  // Both minimums are now empty and count as 0, giving the ranges 0 to 45 and 0 to 2, which are
  // accepted.
  c.Post();
  EXPECT_TRUE(dialogos->Texts().isEmpty()) << dialogos->Texts().join(" | ").toStdString();
  // The empty minimums are stored as 0 rather than null.
  EXPECT_EQ(db->Scalar("select DIAS_MINIMO from FAT_CONDICAO_PAGAMENTO where CONDICAO = 5").toInt(), 0);
  EXPECT_EQ(db->Scalar("select DIAS_MAXIMO from FAT_CONDICAO_PAGAMENTO where CONDICAO = 5").toInt(), 45);
  EXPECT_EQ(db->Scalar("select QTDE_PARCELAS_CARTAO_MIN from FAT_CONDICAO_PAGAMENTO where CONDICAO = 5").toInt(), 0);
  // The 4 typed at the start was dropped because no dealership came with it.
  EXPECT_TRUE(db->Scalar("select ORIGEM from FAT_CONDICAO_PAGAMENTO where CONDICAO = 5").isNull());
}

TEST_F(CondicaoPagto, TheDaysShownAreThoseOfTheCurrentCondition) {
  Condicao(1, "À vista");
  Condicao(2, "30/60");
  Dia(2, 30);
  Dia(2, 60);
  TClientDataSet& c = AbreCondicoes(1);
  TClientDataSet& dias = Cds("cdsCondicaoDias");
  c.Locate("CONDICAO", QVariant(2));
  // Moving to condition 2 is enough to have its days open; the return to condition 1, which has
  // none, must empty the list again.
  ASSERT_TRUE(dias.Active());
  EXPECT_EQ(dias.RecordCount(), 2);
  c.Locate("CONDICAO", QVariant(1));
  EXPECT_EQ(dias.RecordCount(), 0);
}

TEST_F(CondicaoPagto, AConditionIsDeletedWithItsDaysAndARefusalKeepsThem) {
  Condicao(1, "30");
  Dia(1, 30);
  Condicao(2, "30/60");
  Dia(2, 30);
  Dia(2, 60);
  TClientDataSet& c = AbreCondicoes(1);
  TClientDataSet& dias = Cds("cdsCondicaoDias");

  ASSERT_TRUE(c.Locate("CONDICAO", QVariant(1)));
  c.Delete();
  EXPECT_EQ(db->Count("FAT_CONDICAO_PAGAMENTO", "CONDICAO = 1"), 0);
  EXPECT_EQ(db->Count("FAT_CONDICAO_DIAS", "CONDICAO = 1"), 0);
  // The deletion of the condition is audited once, with type E; this count is the base for the one
  // after the refused deletion.
  EXPECT_EQ(db->Count("GER_LOG_CADASTROS", "TABELA = 'FAT_CONDICAO_PAGAMENTO' and TIPO_ALTERACAO = 'E'"), 1);

  db->Exec("create exception E_CONDICAO_TESTE 'em uso'");
  // From here on the database refuses every deletion of a condition, so the trigger can only be
  // created after the successful one above.
  db->Exec("create trigger T_CONDICAO_TESTE for FAT_CONDICAO_PAGAMENTO before delete as begin exception "
           "E_CONDICAO_TESTE; end");
  int reconcile = 0;
  // The refusal opens the reconcile form as a modal window; the handler counts it and presses OK
  // so that Delete can return.
  AoAbrirModal<TReconcileErrorForm>([&](TReconcileErrorForm* f) {
    ++reconcile;
    f->OK->click();
  });
  ASSERT_TRUE(c.Locate("CONDICAO", QVariant(2)));
  c.Delete();
  EXPECT_EQ(reconcile, 1);
  // Condition 1 is already gone, so the one record is condition 2, back in the dataset with no
  // deletion left pending.
  EXPECT_EQ(c.RecordCount(), 1);
  EXPECT_EQ(c.ChangeCount(), 0);
  EXPECT_EQ(db->Count("FAT_CONDICAO_PAGAMENTO", "CONDICAO = 2"), 1);
  // Both days are still stored, so removing them stands or falls with removing the condition.
  EXPECT_EQ(db->Count("FAT_CONDICAO_DIAS", "CONDICAO = 2"), 2);
  // Still the single entry of the first deletion: a refused one leaves no audit.
  EXPECT_EQ(db->Count("GER_LOG_CADASTROS", "TABELA = 'FAT_CONDICAO_PAGAMENTO' and TIPO_ALTERACAO = 'E'"), 1);
  EXPECT_EQ(dias.RecordCount(), 2);
}

TEST_F(CondicaoPagto, TheExtensionPasswordIsStoredScrambledAndNeverAudited) {
  db->Exec("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, NOME) values (1, 2, 7, 'Ana')");
  TClientDataSet& v = Cds("cdsCadVendedor");
  v.Close();
  for (const auto& [nome, valor] : {std::pair<const char*, int>{"Empresa", 1}, {"Revenda", 2}}) {
    TParam* p = v.Params().FindParam(QLatin1String(nome));
    if (!p) p = &v.Params().CreateParam(ftInteger, QLatin1String(nome));
    p->SetAsInteger(valor);
  }
  v.Open();
  ASSERT_TRUE(v.Locate("VENDEDOR", QVariant(7)));
  v.Edit();
  // The password is handed over in a member of the module, not in the dataset field, and the flag
  // marks it as changed; both must be set before Post.
  modulo->sPbSenhaRamal = QStringLiteral("4321");
  modulo->bPbSenhaAlterada = true;
  v.FieldByName("NOME")->SetAsString(QStringLiteral("Ana Lima"));
  v.Post();
  const QString gravada = db->Scalar("select SENHA_RAMAL from FAT_VENDEDOR where VENDEDOR = 7").toString();
  // Comparing with a second call works because Criptografa gives the same result for the same
  // text.
  EXPECT_EQ(gravada, Criptografa(QStringLiteral("4321")));
  EXPECT_NE(gravada, "4321");
  // Post empties the password and lowers the flag, so a later Post does not carry this password to
  // another record.
  EXPECT_TRUE(modulo->sPbSenhaRamal.isEmpty());
  EXPECT_FALSE(modulo->bPbSenhaAlterada);
  // The password must not appear among the audited fields, although the change of name still
  // leaves an entry for the salesperson.
  EXPECT_EQ(db->Count("GER_LOG_CADASTROS_ITENS", "CAMPO = 'SENHA_RAMAL'"), 0);
  EXPECT_GE(db->Count("GER_LOG_CADASTROS", "TABELA = 'FAT_VENDEDOR'"), 1);
}
