// The advanced customer search: its query by the filters on a real database, the second pass of
// a document as CNPJ, the credit-balance range and the window's own checks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <set>

#include "controls/DBLookupComboBox.h"
#include "controls/DataSource.h"
#include "controls/RadioGroup.h"
#include "forms/PesqCliente.h"
#include "forms/dmPesqClienteFrm.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/forms/CadastroFormsTeste.h"
#include "tests/forms/ClienteTeste.h"

namespace {

// Walks the dataset from the first row to Eof and gathers the CLIENTE codes. A null dataset gives
// an empty set, as a search without a dataset returns. Rows hidden by an active filter are not
// visited, so the result shows what the filter lets through. The set drops row order, and the
// cursor ends past the last row, so a caller that reads a field afterwards must position the
// dataset again.
std::set<int> CodigosPesquisa(TClientDataSet* cds) {
  std::set<int> c;
  if (!cds) return c;
  for (cds->First(); !cds->Eof(); cds->Next()) c.insert(cds->FieldByName("CLIENTE")->AsInteger());
  return c;
}

}  // namespace

// Runs the search logic without its window, on the dataset that the fat module holds. Successive
// searches in one test share that dataset, so a check of the rows belongs before the next Busca.
class PesqClienteTeste : public ClienteTeste {
 protected:
  // The parameters are taken by value, so a test can change one field and search again with the
  // same structure.
  std::unique_ptr<TResultadoBtnPesquisarClick> Busca(TParametrosBtnPesquisarClick p) {
    return logica.BuscaBtnPesquisarClick(p, fat->cdsConCliente);
  }
  TdmPesqClienteFrm logica;
};

// "JO" alone finds 10, 11, 13 and 14, and the person type splits that set: index 1 keeps 10, 11
// and 13, index 2 keeps 14. A new fixture customer that matches one of these filters changes the
// expected sets.
TEST_F(PesqClienteTeste, FiltersOfTheQuery) {
  const struct {
    const char* Caso;
    std::function<void(TParametrosBtnPesquisarClick&)> Prepara;
    std::set<int> Esperado;
  } casos[] = {
      {"name prefix", [](auto& p) { p.EdtNomeText = "JO"; }, {10, 11, 13, 14}},
      {"natural person",
       [](auto& p) {
         p.EdtNomeText = "JO";
         p.RgpPessoaItemIndex = 1;
       },
       {10, 11, 13}},
      {"legal person",
       [](auto& p) {
         p.EdtNomeText = "JO";
         p.RgpPessoaItemIndex = 2;
       },
       {14}},
      {"supplier classification",
       [](auto& p) {
         p.EdtNomeText = "J";
         p.RgpClassificaItemIndex = 2;
       },
       {14}},
      {"city", [](auto& p) { p.EdtCidadeText = "FLORIAN"; }, {10}},
      {"state and telephone",
       [](auto& p) {
         p.EdtUfText = "SC";
         p.EdtTelefoneText = "33334444";
       },
       {10}},
      {"RG",
       [](auto& p) {
         p.EdtRGText = "445566";
         p.RgpPessoaItemIndex = 1;
       },
       {10}},
      {"CPF", [](auto& p) { p.EdtCGCCPFText = "12345678909"; }, {10}},
      {"CNPJ in the second pass", [](auto& p) { p.EdtCGCCPFText = "11222333000181"; }, {14}},
      {"suppliers of services only",
       [](auto& p) {
         p.EdtNomeText = "J";
         p.BuscaFornecedoreServicoTerceiro = true;
       },
       {14}},
  };
  for (const auto& c : casos) {
    // Each case starts from default parameters, so a filter set by one case cannot narrow the
    // next.
    TParametrosBtnPesquisarClick p;
    c.Prepara(p);
    std::unique_ptr<TResultadoBtnPesquisarClick> r = Busca(p);
    EXPECT_TRUE(r->Sucesso()) << c.Caso << ": " << r->MensagemErro.toStdString();
    EXPECT_EQ(CodigosPesquisa(r->cdsConCliente), c.Esperado) << c.Caso;
    EXPECT_TRUE(r->Fechar) << c.Caso;
  }
}

// The two failures differ in what they return. Without a filter there is no dataset at all; with a
// filter that matches nobody the dataset is there but Fechar stays false, which keeps the window
// open for another try.
TEST_F(PesqClienteTeste, NoFilterAndNoRowsAreReported) {
  TParametrosBtnPesquisarClick vazio;
  std::unique_ptr<TResultadoBtnPesquisarClick> r = Busca(vazio);
  EXPECT_FALSE(r->Sucesso());
  EXPECT_EQ(r->MensagemErro, QString::fromUtf8("Nenhuma opção do filtro foi preenchida. Utilize os campos da tela "
                                               "para filtrar os registros desejados."));
  EXPECT_EQ(r->cdsConCliente, nullptr);

  TParametrosBtnPesquisarClick p;
  p.EdtNomeText = "ZZZ";
  r = Busca(p);
  EXPECT_EQ(r->MensagemErro, QString::fromUtf8("Nenhum registro encontrado com os parâmetros informados."));
  EXPECT_FALSE(r->Fechar);
  EXPECT_NE(r->cdsConCliente, nullptr);
}

// The range is tested on limit less the sum of both credit figures, and its lower end is
// inclusive: customer 10 has exactly 1,000.00 and stays.
TEST_F(PesqClienteTeste, CreditBalanceRangeHidesRowsOutsideIt) {
  // Stands in for the credit check and hands both amounts back by reference; 500 + 250.50 is the
  // 750.50 taken from customer 11's limit.
  logica.VerificaCreditoCliente = [](int cliente, double& aVencer, double& vencido) {
    aVencer = cliente == 11 ? 500 : 0;
    vencido = cliente == 11 ? 250.5 : 0;
  };
  TParametrosBtnPesquisarClick p;
  p.EdtNomeText = "JO";
  p.EdtValorBuscaText = "1.000,00";
  p.EdtValorBusca2Text = "5.500,00";
  std::unique_ptr<TResultadoBtnPesquisarClick> r = Busca(p);
  ASSERT_TRUE(r->Sucesso()) << r->MensagemErro.toStdString();
  // 10: 1000 - 0; 11: 6000 - 750.50 = 5249.50; 13 and 14 have no limit (0).
  EXPECT_EQ(CodigosPesquisa(r->cdsConCliente), (std::set<int>{10, 11}));
  // CodigosPesquisa has left the cursor at the end, so the row must be located before SALDO is
  // read.
  ASSERT_TRUE(r->cdsConCliente->Locate("CLIENTE", 11));
  EXPECT_DOUBLE_EQ(r->cdsConCliente->FieldByName("SALDO")->AsFloat(), 5249.5);
  r->cdsConCliente->SetFiltered(false);
  EXPECT_EQ(r->cdsConCliente->RecordCount(), 4);  // hidden, not deleted
  // Filling SALDO and hiding rows must leave no pending change in the dataset.
  EXPECT_EQ(r->cdsConCliente->ChangeCount(), 0);
}

// A column name cannot be bound as a parameter, so it becomes part of the SQL text. Anything
// beyond a plain identifier has to fail before a dataset is returned, while a plain column such as
// UF passes.
TEST_F(PesqClienteTeste, CallerColumnMustBeAPlainIdentifier) {
  TParametrosBtnPesquisarClick p;
  p.EdtNomeText = "JO";
  p.Ultimo_Contato = "NOME from FAT_CLIENTE; --";
  std::unique_ptr<TResultadoBtnPesquisarClick> r = Busca(p);
  EXPECT_FALSE(r->Sucesso());
  EXPECT_EQ(r->cdsConCliente, nullptr);
  p.Ultimo_Contato = "UF";
  r = Busca(p);
  EXPECT_TRUE(r->Sucesso()) << r->MensagemErro.toStdString();
}

TEST_F(PesqClienteTeste, TypedValuesAreBoundNotPasted) {
  TParametrosBtnPesquisarClick p;
  p.EdtNomeText = "JO' or 'x'='x";
  p.procura = "T";
  bool preenchido = false;
  QString sql;
  TParams params;
  // Builds the query without running it, so the SQL text and the parameters can be inspected
  // separately. The name is bound with a trailing %, which makes it a prefix search.
  logica.MontaSQLFiltro(preenchido, p, sql, params);
  EXPECT_TRUE(preenchido);
  EXPECT_FALSE(sql.contains("'x'"));
  EXPECT_EQ(params.ParamByName("Nome").AsString(), "JO' or 'x'='x%");
  // The temporary result lives until the end of the full expression, so its dataset pointer is
  // still valid while the codes are read.
  EXPECT_EQ(CodigosPesquisa(Busca(p)->cdsConCliente), std::set<int>{});
}

// The name filter is valid here, so only the range, 1,000.00 down to 500.00, can stop the search.
// The dataset staying inactive shows that the refusal comes before the query.
TEST_F(PesqClienteTeste, WindowRefusesAnInvertedRangeAndClearKeepsTheAddress) {
  TScriptedDialogsScope dlg;
  TfrmPesqCliente f;
  f.dtsConCliente->SetDataSet(fat->cdsConCliente);
  f.show();
  EXPECT_EQ(f.RgpPessoa->ItemIndex(), 0);
  f.EdtValorBusca->setText("1.000,00");
  f.EdtValorBusca2->setText("500,00");
  f.EdtNome->setText("JO");
  QTest::mouseClick(f.BtnPesquisar, Qt::LeftButton);
  // This must be an ASSERT, because LastCall is read next and needs a recorded call.
  ASSERT_EQ(dlg->CallCount(), 1);
  EXPECT_EQ(dlg->LastCall().Text, QString::fromUtf8("Intervalo de Saldos de Crédito Inválidos!"));
  EXPECT_FALSE(fat->cdsConCliente->Active());

  f.edtEndereco->setText("RUA A");
  QTest::mouseClick(f.BtnLimpar, Qt::LeftButton);
  EXPECT_EQ(f.edtEndereco->text(), "RUA A");
  EXPECT_TRUE(f.EdtNome->text().isEmpty());
  EXPECT_TRUE(f.EdtValorBusca->text().isEmpty());
}

TEST_F(PesqClienteTeste, WindowSearchHandsTheRowsToItsCallerAndCloses) {
  TScriptedDialogsScope dlg;
  TfrmPesqCliente f;
  f.dtsConCliente->SetDataSet(fat->cdsConCliente);
  // Starts at -1 so that a handler that was never called differs from one that received zero rows.
  int linhas = -1;
  f.SetOnObterDadosDataSet([&](const TDataPacket& d) { linhas = static_cast<int>(d.Rows.size()); });
  f.show();
  // Typed as key strokes in lower case, since the check below is about the field turning input
  // into capitals.
  QTest::keyClicks(f.EdtNome, "joa");
  EXPECT_EQ(f.EdtNome->text(), "JOA");
  QTest::mouseClick(f.BtnPesquisar, Qt::LeftButton);
  EXPECT_EQ(dlg->CallCount(), 0);
  EXPECT_EQ(linhas, 2);
  EXPECT_EQ(f.result(), QDialog::Accepted);
  EXPECT_EQ(fat->cdsConCliente->IndexFieldNames(), "NOME");
}

// Category -1 and activity 9999 are inserted to prove that the lists leave them out. NORMAL (code
// 1) comes first although ESPECIAL (code 2) was inserted before it and precedes it alphabetically.
TEST_F(PesqClienteTeste, ListsOfTheWindowComeFromTheirTables) {
  db->Exec("insert into FAT_CATEGORIA_CLIENTE (CATEGORIA, DES_CATEGORIA_CLIENTE) values (-1, 'OCULTA')");
  db->Exec("insert into FAT_CATEGORIA_CLIENTE (CATEGORIA, DES_CATEGORIA_CLIENTE) values (2, 'ESPECIAL')");
  db->Exec("insert into FAT_CATEGORIA_CLIENTE (CATEGORIA, DES_CATEGORIA_CLIENTE) values (1, 'NORMAL')");
  db->Exec("insert into CAC_RAMO_ATIVIDADE (RAMO_ATIVIDADE, DES_RAMO_ATIVIDADE) values (5, 'COMERCIO')");
  db->Exec("insert into CAC_RAMO_ATIVIDADE (RAMO_ATIVIDADE, DES_RAMO_ATIVIDADE) values (9999, 'SEM RAMO')");
  std::unique_ptr<TResultadoBuscaOnCreate> r = logica.BuscaOnCreate();
  ASSERT_NE(r->cdsCategoriaCli, nullptr);
  EXPECT_EQ(r->cdsCategoriaCli->RecordCount(), 2);
  r->cdsCategoriaCli->First();
  EXPECT_EQ(r->cdsCategoriaCli->FieldByName("DES_CATEGORIA_CLIENTE")->AsString(), "NORMAL");
  ASSERT_NE(r->cdsRamoAtividade, nullptr);
  EXPECT_EQ(r->cdsRamoAtividade->RecordCount(), 1);

  // Created after the inserts and never shown, so the combo box must already be filled on
  // construction.
  TfrmPesqCliente f;
  EXPECT_EQ(f.DBCbxCategoria->count(), 2);
  f.DBCbxCategoria->SetKeyValue(2);
  EXPECT_EQ(f.DBCbxCategoria->currentText(), "ESPECIAL");
}

// The balance of the credit range comes from the general module's credit check of the session:
// customer 11 (limit 6,000.00) with a title of 250.00 overdue and one of 1,000.00 still due on
// the processing date 15/01/2027 has 6,000.00 - (1,000.00 + 250.00) = 4,750.00.
class PesqClienteCreditoTeste : public CadastroFormsTeste {};

TEST_F(PesqClienteCreditoTeste, TheBalanceIsTheLimitLessTheTotalsOfTheCreditCheck) {
  // The processing date divides the titles: 10/01 is already overdue and 10/02 is still due.
  Aplicacao->SetDataProcessamento(DateTimeFromQDate(QDate(2027, 1, 15)));
  db->Exec("insert into FIN_PARAMETRO (EMPRESA, REVENDA) values (1, 2)");
  const struct {
    int Titulo;
    QDate Vencimento;
    double Valor;
  } titulos[] = {{1, QDate(2027, 1, 10), 250}, {2, QDate(2027, 2, 10), 1000}};
  for (const auto& t : titulos)
    db->Exec("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, PAGAR_RECEBER, STATUS, "
             "DTA_VENCIMENTO, VAL_TITULO) values (1, 2, ?, '1', 'CR', 11, 'R', 'EM', ?, ?)",
             {t.Titulo, t.Vencimento, t.Valor});
  TdmPesqClienteFrm logica;
  TParametrosBtnPesquisarClick p;
  p.EdtNomeText = "JO";
  // 4,750.00 lies inside this range. Customer 11's full limit of 6,000.00 would not, so ignoring
  // the titles would drop the customer from the result.
  p.EdtValorBuscaText = "1.000,00";
  p.EdtValorBusca2Text = "5.000,00";
  std::unique_ptr<TResultadoBtnPesquisarClick> r = logica.BuscaBtnPesquisarClick(p, fat->cdsConCliente);
  ASSERT_TRUE(r->Sucesso()) << r->MensagemErro.toStdString();
  ASSERT_TRUE(r->cdsConCliente->Locate("CLIENTE", 11));
  EXPECT_DOUBLE_EQ(r->cdsConCliente->FieldByName("SALDO")->AsFloat(), 4750);
  EXPECT_EQ(CodigosPesquisa(r->cdsConCliente), (std::set<int>{10, 11}));
}

// The credit balances take the money mask when left.
TEST_F(PesqClienteTeste, CreditBalancesAreWrittenWithTheMoneyMask) {
  TfrmPesqCliente f;
  f.show();
  f.activateWindow();
  // The mask is applied on a focus change, and focus events reach only an active window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  const struct {
    const char* Digitado;
    const char* Mostrado;
  } casos[] = {{"1500", "1.500,00"}, {"1234567,5", "1.234.567,50"}, {"0", "0,00"}};
  for (const auto& c : casos) {
    f.EdtValorBusca->setFocus();
    // Without the selection, the second and third values would be typed into the text left by the
    // case before.
    f.EdtValorBusca->selectAll();
    QTest::keyClicks(f.EdtValorBusca, c.Digitado);
    f.EdtNome->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(f.EdtValorBusca->text(), c.Mostrado) << c.Digitado;
  }
}
