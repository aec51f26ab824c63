// The accounting codes (analytic accounts only, the reference type required), the customer
// insert with its own audit of every filled field, an effective ICMS rate posted twice (the
// database's duplicate told once, plainly, nothing pending) and the customer name of the NF-e
// download authorisations, on embedded Firebird.
#include <gtest/gtest.h>

#include <QPushButton>

#include "billing/dmFaturamento.h"
#include "core/ReconcileError.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/rtl/SysUtils.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace {

// Posts records through the client datasets of the billing module and checks what reaches the
// user, the dataset and the database. The fixture creates the module after the base has prepared
// the database and records the dialogs in dialogos. A refused Post raises EAbort and leaves the
// record in insertion, so a test can correct the same record and post it again. An accepted one is
// written at once, which is why ChangeCount is expected to be 0 after it.
class CodigoContabil : public FuncoesGeraisTeste {
 protected:
  // Clearing dialogos after the module is built keeps any message of its construction out of the
  // tests' exact comparisons.
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    modulo = std::make_unique<TdmFaturamento>();
    dialogos->Clear();
  }
  // The module is destroyed before the base tears down; left to the member's destructor, it would
  // outlive that TearDown.
  void TearDown() override {
    modulo.reset();
    FuncoesGeraisTeste::TearDown();
  }
  // Opens a dataset with integer parameters written as NAME=value: "REVENDA=2" sets REVENDA to 2.
  // It closes the dataset first so that the new values are used by the Open that follows.
  TClientDataSet& Abre(const char* nome, const QStringList& parametros = {}) {
    TClientDataSet& c = *modulo->Cds(QLatin1String(nome));
    c.Close();
    for (const QString& v : parametros) {
      const QString n = v.section(u'=', 0, 0);
      TParam* p = c.Params().FindParam(n);
      // A parameter the dataset does not have yet is created, so p can be used below in either
      // case.
      if (!p) p = &c.Params().CreateParam(ftInteger, n);
      p->SetAsInteger(v.section(u'=', 1).toInt());
    }
    c.Open();
    return c;
  }
  std::unique_ptr<TdmFaturamento> modulo;
};

}  // namespace

TEST_F(CodigoContabil, OnlyAnalyticAccountsAndAReferenceType) {
  db->Exec("insert into CTB_CONTA (EMPRESA, REVENDA, CONTA, NIVEL) values (1, 2, '1.1.01', 'A')");
  db->Exec("insert into CTB_CONTA (EMPRESA, REVENDA, CONTA, NIVEL) values (1, 2, '1.1', 'S')");
  TClientDataSet& c = Abre("cdsCodigoContabil", {"EMPRESA=1", "REVENDA=2"});
  // All cases work on the one record appended below, so the accepted case has to come last. The
  // fourth has a synthetic credit account and no type, and only the type is reported: that check
  // comes before the one on the accounts.
  const struct {
    const char* Debito;
    const char* Credito;
    const char* Tipo;
    const char* Mensagem;  // "" accepted
  } casos[] = {
      {"1.1", "1.1.01", "V", "[Erro 2051] Contas devem ser analiticas."},  // synthetic debit
      {"1.1.01", "9.9", "V", "[Erro 2051] Contas devem ser analiticas."},  // credit not found
      {"", "", nullptr, "Falta informar o campo [Tipo Referencia]."},      // no accounts: only the type
      {"1.1.01", "1.1", nullptr, "Falta informar o campo [Tipo Referencia]."}, {"", "1.1.01", "V", ""},
  };
  c.Append();
  c.FieldByName("EMPRESA")->SetAsInteger(1);
  c.FieldByName("REVENDA")->SetAsInteger(2);
  c.FieldByName("CODIGO_CONTABIL")->SetAsInteger(15);
  for (const auto& k : casos) {
    SCOPED_TRACE(k.Mensagem);
    dialogos->Clear();
    c.FieldByName("CONTA_DEBITO")->SetAsString(QLatin1String(k.Debito));
    c.FieldByName("CONTA_CREDITO")->SetAsString(QLatin1String(k.Credito));
    if (k.Tipo)
      c.FieldByName("TIPO_REFERENCIA")->SetAsString(QLatin1String(k.Tipo));
    else
      c.FieldByName("TIPO_REFERENCIA")->Clear();
    // An empty message marks the accepted case; for the others exactly one dialog is expected,
    // with the exception itself carrying no further text to the user.
    if (*k.Mensagem) {
      EXPECT_THROW(c.Post(), EAbort);
      EXPECT_EQ(dialogos->Texts(), QStringList{QString::fromUtf8(k.Mensagem)});
      // The refused record stays open for correction, with nothing pending and nothing written.
      EXPECT_EQ(c.State(), dsInsert);
      EXPECT_EQ(c.ChangeCount(), 0);
      EXPECT_EQ(db->Count("FAT_CODIGO_CONTABIL"), 0);
    } else {
      c.Post();
      EXPECT_TRUE(dialogos->Texts().isEmpty());
    }
  }
  EXPECT_EQ(c.ChangeCount(), 0);
  // The empty debit account is stored as null.
  EXPECT_TRUE(db->Scalar("select CONTA_DEBITO from FAT_CODIGO_CONTABIL where CODIGO_CONTABIL = 15").isNull());
  // The four refusals leave no audit; the single insertion is logged once, under the key made of
  // company, dealership and code, 1-2-15.
  EXPECT_EQ(db->Count("GER_LOG_CADASTROS", "TABELA = 'FAT_CODIGO_CONTABIL' and TIPO_ALTERACAO = 'I'"), 1);
  EXPECT_EQ(db->Count("GER_LOG_CADASTROS_ITENS", "CONTEUDO_CHAVE = '1-2-15'"), 1);
}

TEST_F(CodigoContabil, ANewCustomerWritesItsOwnAuditOfEveryFilledField) {
  TClientDataSet& c = Abre("cdsIncluiCliente", {"Cliente=0"});
  c.Append();
  c.FieldByName("CLIENTE")->SetAsInteger(4321);
  c.FieldByName("NOME")->SetAsString(QString::fromUtf8("José da Silva"));
  c.Post();
  EXPECT_EQ(c.ChangeCount(), 0);
  // The test sets only CLIENTE and NOME, so this value was filled in by the insertion.
  EXPECT_EQ(db->Scalar("select ORIGEM from FAT_CLIENTE where CLIENTE = 4321").toString(), "A");
  // User, company and dealership are not set by the test either; they come from the session the
  // audit is written for.
  EXPECT_EQ(db->Count("GER_LOG_CADASTROS",
                      "TABELA = 'FAT_CLIENTE' and TIPO_ALTERACAO = 'I' and USUARIO = 7 and "
                      "EMPRESA = 1 and REVENDA = 2"),
            1);
  // CLIENTE, NOME and the three the insert filled: the company and dealership of origin, ORIGEM.
  EXPECT_EQ(db->Count("GER_LOG_CADASTROS_ITENS", "CONTEUDO_CHAVE = '4321' and VALOR_ANTERIOR = ''"), 5);
  EXPECT_EQ(db->Scalar("select VALOR_ATUAL from GER_LOG_CADASTROS_ITENS where CAMPO = 'NOME'").toString(),
            QString::fromUtf8("José da Silva"));
  // The dealership of origin is the session's own, 2, and is audited like a typed field.
  EXPECT_EQ(db->Scalar("select VALOR_ATUAL from GER_LOG_CADASTROS_ITENS where CAMPO = 'REVENDA_ORIGEM'").toString(),
            "2");
}

TEST_F(CodigoContabil, AnEffectiveRatePostedTwiceIsToldOncePlainly) {
  db->Exec("insert into FAT_ALIQ_EFETIVA (CODFISCAL_OPERACAO, ALIQ_ICMS_OP, ALIQ_ICMS_EF) values (5102, 18, 12)");
  int reconcile = 0;
  // Would count and close the reconcile form if it opened, so that a modal window could not hold
  // up the test; the count must still be 0 at the end.
  AoAbrirModal<TReconcileErrorForm>([&](TReconcileErrorForm* f) {
    ++reconcile;
    f->OK->click();
  });
  TClientDataSet& c = Abre("cdsAliqICMSEfetivo");
  c.Append();
  c.FieldByName("ALIQ_ICMS_OP")->SetAsFloat(18);
  c.FieldByName("CODFISCAL_OPERACAO")->SetAsInteger(5102);
  // A field missing: refused without a message.
  EXPECT_THROW(c.Post(), EAbort);
  EXPECT_TRUE(dialogos->Texts().isEmpty());
  // Operation 5102 and rate 18 are already stored with 12. Offering 7 still counts as a duplicate,
  // so the effective rate is not part of what makes a row unique.
  c.FieldByName("ALIQ_ICMS_EF")->SetAsFloat(7);
  EXPECT_THROW(c.Post(), EAbort);
  EXPECT_EQ(dialogos->Texts(), QStringList{QString::fromUtf8("Registro já cadastrado!")});
  EXPECT_EQ(c.State(), dsInsert);
  EXPECT_EQ(c.ChangeCount(), 0);
  // The typed value survives the refusal, and the stored row keeps its 12.
  EXPECT_EQ(c.FieldByName("ALIQ_ICMS_EF")->AsFloat(), 7);
  EXPECT_EQ(c.RecordCount(), 1);
  EXPECT_EQ(db->Scalar("select ALIQ_ICMS_EF from FAT_ALIQ_EFETIVA where CODFISCAL_OPERACAO = 5102").toDouble(), 12.0);
  // Corrected, it is written.
  c.FieldByName("CODFISCAL_OPERACAO")->SetAsInteger(6102);
  c.Post();
  EXPECT_EQ(c.ChangeCount(), 0);
  EXPECT_EQ(db->Count("FAT_ALIQ_EFETIVA"), 2);
  EXPECT_EQ(reconcile, 0);
  // dialogos was not cleared after the refusal, so one text means that the successful Post added
  // none.
  EXPECT_EQ(dialogos->Texts().size(), 1);
}

TEST_F(CodigoContabil, DownloadAuthorisationsShowTheCustomersName) {
  // The name is longer than the 40 characters of the calculated field, so its first 40 are
  // expected below.
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME) values (8, ?)", {QString(60, u'N')});
  db->Exec("insert into GER_NFE_AUTXML (EMPRESA, REVENDA, CLIENTE, CPF_CNPJ) values (1, 2, 8, '12345678901')");
  // Customer 9 has no row in FAT_CLIENTE; its authorisation is still listed, with an empty name.
  db->Exec("insert into GER_NFE_AUTXML (EMPRESA, REVENDA, CLIENTE, CPF_CNPJ) values (1, 2, 9, '12345678902')");
  TClientDataSet& c = *modulo->Cds(QStringLiteral("cdsAutorizaDownloadNfe"));
  c.Close();
  // The calculated field is added while the dataset is closed, and only if the module has not made
  // it already; this is why Abre, which opens at once, is not used.
  if (!c.FindField(QStringLiteral("NOME"))) c.CreateCalcField(QStringLiteral("NOME"), ftString, 40);
  c.Open();
  ASSERT_TRUE(c.Locate("CLIENTE", 8));
  EXPECT_EQ(c.FieldByName("NOME")->AsString(), QString(40, u'N'));
  ASSERT_TRUE(c.Locate("CLIENTE", 9));
  EXPECT_EQ(c.FieldByName("NOME")->AsString(), "");
}
