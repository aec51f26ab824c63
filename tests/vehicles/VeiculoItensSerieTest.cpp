// The model series items on embedded Firebird: the model's key on insert and their own change
// audit; and the billing-type description of a model edition by brand.
#include <gtest/gtest.h>

#include "core/Aplicacao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"
#include "vehicles/dmVeiculo.h"

namespace {

// Opens the module's datasets by name, edits them as a screen would and checks what reaches the
// database. The fixture sets company 1, dealership 2 and user 7 and stores model K1 before it
// builds the module. Abre binds parameters and opens a dataset, and Itens turns the audit rows of
// one series item into comparable texts. The billing-type test builds its own module for each
// brand instead of using the fixture's.
class VeiculoItensSerie : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetEmpresa(1);
    apl->SetRevenda(2);
    apl->SetUsuario(7);
    db->Exec("insert into VEI_MODELO (EMPRESA, MODELO, DES_MODELO) values (1, 'K1', 'Kicks')");
    modulo = std::make_unique<TdmVeiculo>();
    dialogos->Clear();
  }
  void TearDown() override {
    modulo.reset();
    FuncoesGeraisTeste::TearDown();
  }
  TClientDataSet& Abre(const char* nome, std::initializer_list<std::pair<const char*, QVariant>> parametros) {
    TClientDataSet& c = *modulo->Cds(QLatin1String(nome));
    // Closed first, so that the Open below runs the query again with the new parameter values.
    c.Close();
    for (const auto& [n, v] : parametros) {
      TParam* p = c.Params().FindParam(QLatin1String(n));
      // A parameter the dataset lacks is created with a type taken from the value: a QString gives
      // ftString, anything else ftInteger. Callers should therefore pass only strings and
      // integers.
      if (!p) p = &c.Params().CreateParam(v.typeId() == QMetaType::QString ? ftString : ftInteger, QLatin1String(n));
      p->SetValue(v);
    }
    c.Open();
    return c;
  }
  // "CAMPO=anterior>atual" of the audit items of the key, in field order.
  QStringList Itens(const QString& tipo) {
    // The inner select sorts before list() joins the texts. The coalesce calls are needed because
    // a null operand makes the whole concatenation null; an insert, with no previous value, reads
    // as "EDICAO=>ED1".
    const QString t =
        db->Scalar("select list(X, '|') from (select LI.CAMPO || '=' || coalesce(LI.VALOR_ANTERIOR, '') || '>' || "
                   "coalesce(LI.VALOR_ATUAL, '') X from GER_LOG_CADASTROS LC join GER_LOG_CADASTROS_ITENS LI on "
                   "LI.LOG_CADASTROS = LC.LOG_CADASTROS where LC.TABELA = 'VEI_ITENS_SERIE' and LC.TIPO_ALTERACAO = ? "
                   "and LI.CONTEUDO_CHAVE = '1-K1-ED1-2026' order by LI.CAMPO)",
                   {tipo})
            .toString();
    return t.split(u'|', Qt::SkipEmptyParts);
  }
  std::unique_ptr<TdmVeiculo> modulo;
};

}  // namespace

TEST_F(VeiculoItensSerie, ItemsTakeTheModelAndAuditThemselves) {
  TClientDataSet& modelo = Abre("cdsModelo", {{"Empresa", 1}});
  ASSERT_FALSE(modelo.IsEmpty());
  TClientDataSet& itens = Abre("cdsItensSerie", {{"Empresa", 1}, {"Modelo", QStringLiteral("K1")}});
  itens.Append();
  // Append alone has to fill the two key fields; the test sets only the other three.
  EXPECT_EQ(itens.FieldByName("EMPRESA")->AsInteger(), 1);
  EXPECT_EQ(itens.FieldByName("MODELO")->AsString(), "K1");
  itens.FieldByName("ANO_MODELO")->SetAsInteger(2026);
  itens.FieldByName("EDICAO")->SetAsString("ED1");
  itens.FieldByName("ITENS_SERIE")->SetAsString(" Ar 'digital'\t");
  itens.Post();
  // Post is enough to store the row; no separate apply step is called.
  EXPECT_EQ(db->Count("VEI_ITENS_SERIE", "MODELO = 'K1' and EDICAO = 'ED1'"), 1);
  // An insert records every field with a value, trimmed; a quote as typed.
  EXPECT_EQ(Itens("I"), (QStringList{"ANO_MODELO=>2026", "EDICAO=>ED1", "EMPRESA=>1", "ITENS_SERIE=>Ar 'digital'",
                                     "MODELO=>K1"}));
  EXPECT_EQ(db->Scalar("select USUARIO from GER_LOG_CADASTROS where TABELA = 'VEI_ITENS_SERIE'").toInt(), 7);
  // An edit records the changed fields only.
  itens.Edit();
  itens.FieldByName("ITENS_SERIE")->SetAsString("Ar");
  itens.Post();
  // The previous value is the trimmed text, although it was typed with a leading blank and a
  // trailing tab.
  EXPECT_EQ(Itens("A"), QStringList{"ITENS_SERIE=Ar 'digital'>Ar"});
  EXPECT_EQ(db->Scalar("select ITENS_SERIE from VEI_ITENS_SERIE").toString(), "Ar");
}

TEST_F(VeiculoItensSerie, TheEditionsBillingTypeByBrand) {
  db->Exec("insert into VEI_MODELO_EDICAO (EMPRESA, MODELO, ANO_MODELO, EDICAO) values (1, 'K1', 2026, 'ED1')");
  db->Exec("insert into FIA_TIPO_FATURAMENTO (CODIGO, DESCRICAO) values (3, 'Venda direta')");
  // Edition ED1 leads to type 3, and type 3 to the description "Venda direta".
  db->Exec("insert into FIA_REF_TIPO_FATURAMENTO (EDICAO, TIPO_FATURAMENTO) values ('ED1', 3)");
  for (const char* marca : {"FIAT", "VW"}) {
    // The old module goes before the brand changes and the new one is built after it, so nothing
    // set up under the former brand is carried over.
    modulo.reset();
    apl->SetMarca(QLatin1String(marca));
    modulo = std::make_unique<TdmVeiculo>();
    modulo->PreparaCampos();
    TClientDataSet& edicao = Abre("cdsEdicao", {{"Empresa", 1}, {"Modelo", QStringLiteral("K1")}});
    ASSERT_FALSE(edicao.IsEmpty()) << marca;
    TField* f = edicao.FindField("DES_TIPO_FATURAMENTO");
    if (QLatin1String(marca) == QLatin1String("FIAT")) {
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(f->AsString(), "Venda direta");
    } else {
      // For the other brand the field may be absent or present but empty; both are accepted.
      EXPECT_TRUE(f == nullptr || f->AsString().isEmpty()) << marca;
    }
  }
}
