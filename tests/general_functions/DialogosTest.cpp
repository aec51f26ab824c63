// Record selection over a query, the list-choice dialog and the grid of function descriptions,
// driven offscreen by their object names.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "controls/BuscaUmRegistro.h"
#include "controls/DBGridQel.h"
#include "controls/cxGridDBTableView.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/rtl/StringList.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace dialogos_funcoes_test {

// Runs the modal dialogs opened by funcoes and checks both what they show and what they hand back.
// Since such a call blocks until its dialog closes, each test first registers a handler with
// AoAbrirModal. The handler inspects the open dialog and closes it by a button or accept(), which
// lets the blocked call return. The test then compares the return value with the key list or text
// that the call changed. SetUp provides known rows in GER_FUNCAO and GER_REVENDA, on which the
// expected codes and row counts rest.
class DialogosTest : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    // A skip or fatal failure in the base SetUp ends that function, not this one, so without this
    // return the statements below would still run on db.
    if (IsSkipped() || HasFatalFailure()) return;
    // Emptied first so that the table holds exactly codes 1 to 30; the row counts expected further
    // down depend on it.
    db->Exec("delete from GER_FUNCAO");
    for (int f = 1; f <= 30; ++f)
      db->Exec("insert into GER_FUNCAO (FUNCAO, DES_FUNCAO) values (?, ?)", {f, QStringLiteral("Função %1").arg(f)});
    // Matching on the key pair lets this work whether or not the rows exist already; other rows of
    // the table stay, so the query on it limits REVENDA to 3.
    for (int r = 1; r <= 3; ++r)
      db->Exec("update or insert into GER_REVENDA (EMPRESA, REVENDA, NOME) values (1, ?, ?) matching (EMPRESA, REVENDA)",
               {r, QStringLiteral("Revenda %1").arg(r)});
  }
  // Checks the rows of the open dialog whose first key field (after "Sel") is among codigos.
  static void Marca(TfrmBuscaUmRegistro* d, const QList<int>& codigos, const QString& campo) {
    TClientDataSet& cds = *d->cdsConsRegistro;
    cds.First();
    while (!cds.Eof()) {
      cds.Edit();
      // Rows outside codigos are written as well, with false, so the call replaces the earlier
      // marks: with 2 and 4 checked, {5, 1, 4} leaves 1, 4 and 5.
      cds.FieldByName("Sel")->SetAsBoolean(codigos.contains(cds.FieldByName(campo)->AsInteger()));
      cds.Post();
      cds.Next();
    }
  }
  // Yields codes 1 to 5 in two columns; a multiple selection puts "Sel" in front, which makes the
  // three fields counted in the tests.
  static const char* SqlFuncoes() { return "select FUNCAO, DES_FUNCAO from GER_FUNCAO where FUNCAO <= 5"; }
};

TEST_F(DialogosTest, SplittingAListKeepsEmptyPartsAndBlanksInside) {
  struct Caso {
    const char* texto;
    QStringList partes;
  };
  // Blanks are trimmed at the outer ends of the text but kept around an inner semicolon, so "a ;
  // b" gives "a " and " b". Text of blanks alone gives no part, while "a;;b" keeps its empty
  // middle one. The bar does not split.
  const Caso casos[] = {{"", {}}, {"   ", {}}, {" a;b ", {"a", "b"}}, {"a;;b", {"a", "", "b"}},
                        {"a ; b", {"a ", " b"}}, {"Código|8;Nome|40", {"Código|8", "Nome|40"}}};
  for (const Caso& c : casos) {
    TStringList lista;
    // An item already in the list shows that the call replaces the contents: for "" the list must
    // end up empty, without "antes".
    lista.Add("antes");
    TdmFuncoesGerais::SeparaItensLista(QString::fromUtf8(c.texto), lista);
    EXPECT_EQ(lista.List(), c.partes) << c.texto;
  }
}

TEST_F(DialogosTest, MultipleSelectionChecksTheGivenKeysAndReturnsTheCheckedOnes) {
  TStringList sel;
  sel.Add("4");
  sel.Add("2");
  sel.Add("99");  // not in the result: not checked, gone after the confirmation
  AoAbrirModal<TfrmBuscaUmRegistro>([this](TfrmBuscaUmRegistro* d) {
    EXPECT_EQ(d->windowTitle(), "Funções");
    EXPECT_TRUE(d->columnCheck->Visible);
    TClientDataSet& cds = *d->cdsConsRegistro;
    ASSERT_EQ(cds.Fields().Count(), 3);
    EXPECT_EQ(cds.Fields().Fields(0)->FieldName(), "Sel");
    EXPECT_EQ(cds.Fields().Fields(1)->FieldName(), "FUNCAO");
    // Titles go to the query's columns by position: "Descrição|40" renames DES_FUNCAO to
    // "Descrição", and the number after the bar becomes its display width.
    EXPECT_EQ(cds.Fields().Fields(2)->FieldName(), "Descrição");
    EXPECT_EQ(cds.Fields().Fields(2)->DisplayWidth(), 40);
    EXPECT_EQ(cds.RecordCount(), 5);
    QList<int> marcados;
    cds.First();
    while (!cds.Eof()) {
      if (cds.FieldByName("Sel")->AsBoolean()) marcados << cds.FieldByName("FUNCAO")->AsInteger();
      cds.Next();
    }
    EXPECT_EQ(marcados, (QList<int>{2, 4}));
    Marca(d, {5, 1, 4}, "FUNCAO");
    QTest::mouseClick(d->btnOk, Qt::LeftButton);
  });
  ASSERT_TRUE(funcoes->SelecionaRegistros(SqlFuncoes(), "FUNCAO", "Funções", "FUNCAO;Descrição|40", &sel));
  // The list is rebuilt from the checked rows: 2 was given but unchecked, so it is gone, and the
  // keys come back as 1, 4, 5 although Marca received 5, 1, 4.
  EXPECT_EQ(sel.List(), (QStringList{"1", "4", "5"}));
  EXPECT_EQ(dialogos->CallCount(), 0);
}

TEST_F(DialogosTest, ATitleListShorterThanTheResultKeepsTheFieldNames) {
  TStringList sel;
  AoAbrirModal<TfrmBuscaUmRegistro>([](TfrmBuscaUmRegistro* d) {
    TClientDataSet& cds = *d->cdsConsRegistro;
    ASSERT_EQ(cds.Fields().Count(), 3);
    EXPECT_EQ(cds.Fields().Fields(1)->FieldName(), "Cod");
    EXPECT_EQ(cds.Fields().Fields(1)->DisplayWidth(), 8);
    EXPECT_EQ(cds.Fields().Fields(2)->FieldName(), "DES_FUNCAO");
    QTest::mouseClick(d->btnCancelar, Qt::LeftButton);
  });
  // The key field is named "Cod", as the title list renames it, not FUNCAO as in the query: keys
  // are looked up after the renaming.
  EXPECT_FALSE(funcoes->SelecionaRegistros(SqlFuncoes(), "Cod", "Funções", "Cod|8", &sel));
}

TEST_F(DialogosTest, SingleSelectionReturnsTheCurrentRowOnly) {
  TStringList sel;
  sel.Add("1");
  AoAbrirModal<TfrmBuscaUmRegistro>([](TfrmBuscaUmRegistro* d) {
    EXPECT_EQ(d->windowTitle(), "Escolha uma função");
    EXPECT_FALSE(d->columnCheck->Visible);
    TClientDataSet& cds = *d->cdsConsRegistro;
    // A single selection has no "Sel" field at all, so code that reads it must first know which
    // mode the dialog is in.
    EXPECT_FALSE(cds.FindField("Sel"));
    ASSERT_TRUE(cds.Locate("FUNCAO", QVariantList{3}));
    QTest::mouseClick(d->btnOk, Qt::LeftButton);
  });
  // The prefix NOTMULT in the title switches to single selection and is cut off before the rest
  // becomes the window caption.
  ASSERT_TRUE(funcoes->SelecionaRegistros(SqlFuncoes(), "FUNCAO", "NOTMULTEscolha uma função", "FUNCAO;Nome", &sel));
  EXPECT_EQ(sel.List(), QStringList{"3"});
}

TEST_F(DialogosTest, ACancelKeepsTheCallersKeysSorted) {
  TStringList sel;
  for (const char* k : {"5", "1", "3"}) sel.Add(k);
  AoAbrirModal<TfrmBuscaUmRegistro>([](TfrmBuscaUmRegistro* d) {
    Marca(d, {2}, "FUNCAO");
    QTest::mouseClick(d->btnCancelar, Qt::LeftButton);
  });
  EXPECT_FALSE(funcoes->SelecionaRegistros(SqlFuncoes(), "FUNCAO", "Funções", "FUNCAO", &sel));
  // The mark set on 2 is discarded, but the list is not left untouched: 5, 1, 3 comes back as 1,
  // 3, 5 even though the call returned false.
  EXPECT_EQ(sel.List(), (QStringList{"1", "3", "5"}));
}

TEST_F(DialogosTest, TwoKeyFieldsJoinTheirValues) {
  TStringList sel;
  // A key of several fields is one string, its values joined by "<|>" in the order of the key
  // fields: EMPRESA 1 and REVENDA 2 give "1<|>2".
  sel.Add("1<|>2");
  AoAbrirModal<TfrmBuscaUmRegistro>([](TfrmBuscaUmRegistro* d) {
    TClientDataSet& cds = *d->cdsConsRegistro;
    ASSERT_TRUE(cds.Locate("REVENDA", QVariantList{2}));
    EXPECT_TRUE(cds.FieldByName("Sel")->AsBoolean());
    // Comparing REVENDA alone is enough here because the query fixes EMPRESA at 1.
    Marca(d, {1, 3}, "REVENDA");
    QTest::mouseClick(d->btnOk, Qt::LeftButton);
  });
  ASSERT_TRUE(funcoes->SelecionaRegistros(
      "select EMPRESA, REVENDA, NOME from GER_REVENDA where EMPRESA = 1 and REVENDA <= 3 order by REVENDA desc",
      "EMPRESA;REVENDA", "Revendas", "EMPRESA;REVENDA;Nome|30", &sel));
  // In the order of the key index, whatever the query's.
  EXPECT_EQ(sel.List(), (QStringList{"1<|>1", "1<|>3"}));
}

TEST_F(DialogosTest, TheConfirmOnlyModeChecksEveryRowAndConfirmsTheCurrentOne) {
  // Must be set before the selection is opened. With an empty text the caption is "Confirme os
  // dados" instead of the title passed to the call.
  funcoes->ApenasConfirmaMultiSelecaoRegistros("");
  TStringList sel;
  AoAbrirModal<TfrmBuscaUmRegistro>([](TfrmBuscaUmRegistro* d) {
    EXPECT_EQ(d->windowTitle(), "Confirme os dados");
    EXPECT_FALSE(d->columnCheck->Visible);
    TClientDataSet& cds = *d->cdsConsRegistro;
    cds.First();
    while (!cds.Eof()) {
      EXPECT_TRUE(cds.FieldByName("Sel")->AsBoolean());
      cds.Next();
    }
    ASSERT_TRUE(cds.Locate("FUNCAO", QVariantList{2}));
    QTest::mouseClick(d->btnOk, Qt::LeftButton);
  });
  ASSERT_TRUE(funcoes->SelecionaRegistros(SqlFuncoes(), "FUNCAO", "Funções", "FUNCAO", &sel));
  EXPECT_EQ(sel.List(), QStringList{"2"});
  EXPECT_FALSE(funcoes->ApenasConfirmaMultiSelecao());
  // One shot: the next selection is an ordinary one with its own caption.
  AoAbrirModal<TfrmBuscaUmRegistro>([](TfrmBuscaUmRegistro* d) {
    EXPECT_EQ(d->windowTitle(), "Funções");
    EXPECT_TRUE(d->columnCheck->Visible);
    QTest::mouseClick(d->btnCancelar, Qt::LeftButton);
  });
  EXPECT_FALSE(funcoes->SelecionaRegistros(SqlFuncoes(), "FUNCAO", "Funções", "FUNCAO", &sel));
}

TEST_F(DialogosTest, ABadQueryRaisesAndClearsTheConfirmOnlyMode) {
  funcoes->ApenasConfirmaMultiSelecaoRegistros("Confira");
  TStringList sel;
  sel.Add("1");
  EXPECT_ANY_THROW(funcoes->SelecionaRegistros("select NADA from TABELA_INEXISTENTE", "NADA", "x", "", &sel));
  // The mode has to be cleared on the exception path too; otherwise the next selection would open
  // as a confirmation.
  EXPECT_FALSE(funcoes->ApenasConfirmaMultiSelecao());
  EXPECT_EQ(sel.List(), QStringList{"1"});
}

TEST_F(DialogosTest, ListChoice) {
  struct Caso {
    const char* inicial;
    bool confirma;
    int escolhe;  // index chosen before closing, -1 none
    const char* esperado;
    bool resultado;
    int posicaoInicial;
  };
  const Caso casos[] = {
      {"Beta", true, -1, "Beta", true, 1},  // opens on the given item
      {"Zeta", true, -1, "", true, -1},     // not in the list: nothing chosen, confirmed empty
      {"Alfa", true, 2, "Gama", true, 0},   // a new choice
      {"Alfa", false, 2, "Alfa", false, 0}, // cancelled: unchanged
  };
  for (const Caso& c : casos) {
    QString selecao = QString::fromUtf8(c.inicial);
    // Capturing c by reference holds because InputComboBox returns only after the dialog has
    // closed, within the same turn of the loop.
    AoAbrirModal<QDialog>([&c](QDialog* d) {
      EXPECT_EQ(d->objectName(), "frmInputComboBox");
      EXPECT_EQ(d->windowTitle(), "Escolha");
      auto* cbx = d->findChild<QComboBox*>("cbxLista");
      ASSERT_TRUE(cbx);
      EXPECT_FALSE(cbx->isEditable());
      EXPECT_EQ(cbx->count(), 3);
      // Qt reports -1 when no item is current, which is the "Zeta" case.
      EXPECT_EQ(cbx->currentIndex(), c.posicaoInicial);
      EXPECT_EQ(d->findChild<QLabel*>("lblPrompt")->text(), "Qual letra?");
      auto* ok = d->findChild<QPushButton*>("btnOK");
      auto* cancelar = d->findChild<QPushButton*>("btnCancelar");
      ASSERT_TRUE(ok && cancelar);
      // Qt's bottom() is the last pixel row inside the button, so adding 1 gives the first row
      // beneath it; the dialog ends 13 pixels further down.
      EXPECT_EQ(d->height(), ok->geometry().bottom() + 1 + 13);
      if (c.escolhe >= 0) cbx->setCurrentIndex(c.escolhe);
      QTest::mouseClick(c.confirma ? ok : cancelar, Qt::LeftButton);
    });
    EXPECT_EQ(funcoes->InputComboBox("Escolha", "Qual letra?", {"Alfa", "Beta", "Gama"}, selecao), c.resultado)
        << c.inicial;
    EXPECT_EQ(selecao, QString::fromUtf8(c.esperado)) << c.inicial;
  }
}

TEST_F(DialogosTest, FunctionGridHeightGrowsWithTheRowsUpTo400) {
  struct Caso {
    const char* lista;
    int linhas;
    int altura;
  };
  // Each row adds 25 to a fixed 82: three rows give 157, two give 132 and an empty list leaves 82.
  // Codes may also come quoted and with blanks after the comma.
  const Caso casos[] = {{"1,2,3", 3, 3 * 25 + 2 * 41}, {"'4', '5'", 2, 2 * 25 + 2 * 41}, {"", 0, 82}};
  for (const Caso& c : casos) {
    AoAbrirModal<QDialog>([&c](QDialog* d) {
      EXPECT_EQ(d->objectName(), "frmFuncoes");
      EXPECT_EQ(d->windowTitle(), "Funções do usuário");
      EXPECT_EQ(d->width(), 500);
      EXPECT_EQ(d->height(), c.altura);
      auto* grade = d->findChild<TDBGridQel*>("grdFuncoes");
      ASSERT_TRUE(grade);
      EXPECT_EQ(grade->model()->rowCount(), c.linhas);
      QTest::mouseClick(d->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    funcoes->MostraGrigFuncoes(c.lista, "Funções do usuário");
  }
  QStringList todas;
  for (int f = 1; f <= 30; ++f) todas << QString::number(f);
  AoAbrirModal<QDialog>([](QDialog* d) {
    // Thirty rows would need 30 * 25 + 82 = 832, so the limit of 400 applies while the grid still
    // holds all the rows.
    EXPECT_EQ(d->height(), 400);
    auto* grade = d->findChild<TDBGridQel*>("grdFuncoes");
    ASSERT_TRUE(grade);
    EXPECT_EQ(grade->model()->rowCount(), 30);
    d->accept();
  });
  funcoes->MostraGrigFuncoes(todas.join(","), "Funções do usuário");
  // Anything but a code list is refused before it reaches the statement.
  EXPECT_THROW(funcoes->MostraGrigFuncoes("1) or (1=1", "x"), EConvertError);
}

}  // namespace dialogos_funcoes_test
