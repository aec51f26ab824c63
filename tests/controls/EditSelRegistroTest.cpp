/*
 * Exercises a lookup edit: the user types a key, a label shows the description of the matching
 * row, and a button opens a search dialog. The fixture puts the control in an active window over a
 * CLI_TESTE table, beside a second field that takes the focus away. Typing searches rows that are
 * loaded on entry and then kept, and leaving confirms or rejects the key. Further tests follow the
 * dialog's choice back into the edit, the filtering of inactive rows on maintenance screens, and a
 * data-aware variant that writes the key into a dataset field.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "BancoControlesTeste.h"
#include "controls/DBEditSelRegistro.h"
#include "controls/DataSetModel.h"
#include "controls/DataSource.h"
#include "controls/EditSelRegistro.h"
#include "controls/FindRegistro.h"
#include "controls/cxDBGridQel.h"
#include "platform/data/ClientDataSet.h"

namespace {

using namespace ControlesTeste;

TEST(EditSelRegistro, LayoutAndEditWidth) {
  TEditSelRegistro e;
  EXPECT_EQ(e.fEditCampo->geometry(), QRect(1, 0, 42, 22));
  EXPECT_EQ(e.fButton->geometry(), QRect(45, 0, 23, 22));
  EXPECT_EQ(e.fLabelTexto->x(), 70);
  const int largura = e.fLabelTexto->width();
  EXPECT_EQ(e.MensagemInvalido(), QString::fromUtf8("Registro não encontrado!"));
  EXPECT_EQ(e.Caption(), "Selecione um Registro");
  // Growing from 42 to 60 adds 18, so the button goes from 45 to 63 and the label from 70 to 88.
  // The label gives up the same 18, which keeps its right edge in place.
  e.SetEditWidth(60);
  EXPECT_EQ(e.fEditCampo->width(), 60);
  EXPECT_EQ(e.fButton->x(), 63);
  EXPECT_EQ(e.fLabelTexto->x(), 88);
  EXPECT_EQ(e.fLabelTexto->width(), largura - 18);
  e.SetEnabled(false);
  EXPECT_FALSE(e.fEditCampo->isEnabled());
  EXPECT_FALSE(e.fButton->isEnabled());
}

// gtest builds a new fixture object for each test, so the counters start at zero and the window is
// fresh. The window owns both child controls.
class EditSelRegistroBanco : public BancoControles {
 protected:
  void SetUp() override {
    BancoControles::SetUp();
    InsereClientes();
    janela.setObjectName("frmTeste");
    janela.resize(400, 120);
    edit = new TEditSelRegistro(&janela);
    edit->setObjectName("edtCliente");
    outro = new QLineEdit(&janela);
    outro->setObjectName("edtOutro");
    outro->move(0, 60);
    Configura(*edit, "CODIGO");
    edit->OnBeforeFind = [this](QObject*) { ++antesBusca; };
    edit->OnAfterFind = [this](QObject*) { ++aposBusca; };
    // A fatal failure in SetUp makes gtest skip the test body, so nothing is typed into a window
    // that never became active.
    ASSERT_TRUE(Ativa(janela));
  }

  // Sets up the same query with either CODIGO or SIGLA as the key, marking that column in the
  // list. Columns are cleared first so that a second call does not duplicate them. Rows already
  // loaded keep the old key type, so tests that switch the key call Close() afterwards.
  void Configura(TEditSelRegistro& e, const QString& chave) {
    e.SetConnection(Conexao());
    e.SetCommandText("select CODIGO, SIGLA, NOME from CLI_TESTE");
    e.SetFieldIndex(chave);
    e.SetFieldLabel("NOME");
    e.Columns().Clear();
    e.Columns().Add("Código", 6, chave == "CODIGO", "");
    e.Columns().Add("Sigla", 4, chave == "SIGLA", "");
    e.Columns().Add("Nome", 20, false, "");
  }

  void Entra() {
    edit->fEditCampo->setFocus();
    Processa();
  }
  // Moving focus away is what makes the edit confirm or reject the key.
  void Sai() {
    outro->setFocus();
    Processa();
  }

  QWidget janela;
  TEditSelRegistro* edit = nullptr;
  QLineEdit* outro = nullptr;
  int antesBusca = 0;
  int aposBusca = 0;
};

TEST_F(EditSelRegistroBanco, TypingShowsTheDescriptionAndKeepsNumericKeysNumeric) {
  Entra();
  EXPECT_TRUE(edit->Carregada());
  Digita(edit->fEditCampo, "3");
  // The label follows each key press; leaving the edit is not needed for it.
  EXPECT_EQ(edit->LabelCaption(), "Gama");
  Digita(edit->fEditCampo, "x");  // a letter in a numeric key goes at once
  EXPECT_EQ(edit->fEditCampo->text(), "3");
  EXPECT_EQ(edit->LabelCaption(), "Gama");
  Digita(edit->fEditCampo, ",5");  // "3,5" still counts as numeric
  EXPECT_EQ(edit->fEditCampo->text(), "3,5");
  // No row has the key 3,5, so the description is cleared while the text stays.
  EXPECT_EQ(edit->LabelCaption(), "");
  EXPECT_FALSE(edit->ChaveTipoString());
}

TEST_F(EditSelRegistroBanco, LeavingWithAKeyThatExistsConfirmsIt) {
  Entra();
  Digita(edit->fEditCampo, "1");
  Sai();
  EXPECT_EQ(edit->Text(), "1");
  EXPECT_EQ(edit->LabelCaption(), "Alfa");
  // Typing filled the label without raising OnAfterFind; the event marks the confirmation on
  // leaving, so an unknown key leaves the count at zero.
  EXPECT_EQ(aposBusca, 1);
  EXPECT_EQ(dialogos->CallCount(), 0);
}

TEST_F(EditSelRegistroBanco, LeavingWithAnUnknownKeyShowsTheMessageAndEmptiesTheEdit) {
  Entra();
  Digita(edit->fEditCampo, "99");
  Sai();
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Type, mtError);
  EXPECT_EQ(dialogos->LastCall().Text, QString::fromUtf8("Registro não encontrado!"));
  EXPECT_EQ(edit->fEditCampo->text(), "");
  EXPECT_EQ(edit->Text(), "");
  EXPECT_TRUE(edit->fEditCampo->hasFocus());  // back to the edit
  EXPECT_EQ(aposBusca, 0);

  // Accepted silently when invalid keys are allowed.
  edit->LiberaInvalidos = true;
  // No Entra() is needed, because the rejection has already put the focus back in the edit.
  Digita(edit->fEditCampo, "98");
  Sai();
  EXPECT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(edit->Text(), "98");
  EXPECT_EQ(edit->LabelCaption(), "");
}

TEST_F(EditSelRegistroBanco, TheLookupIsLoadedOnceUntilTheCommandChanges) {
  Entra();
  Digita(edit->fEditCampo, "12");
  Sai();
  Entra();
  EXPECT_EQ(ComandosCom("from CLI_TESTE"), 1);
  // OnBeforeFind is raised for each search, not for each load, so it runs at least three times
  // against a single SQL command.
  EXPECT_GE(antesBusca, 3);
  edit->SetCommandText("select CODIGO, SIGLA, NOME from CLI_TESTE");  // the same text
  Digita(edit->fEditCampo, "1");
  EXPECT_EQ(ComandosCom("from CLI_TESTE"), 1);
  edit->SetCommandText("select CODIGO, SIGLA, NOME from CLI_TESTE where CODIGO > 2");
  Digita(edit->fEditCampo, "3");
  EXPECT_EQ(ComandosCom("from CLI_TESTE"), 2);
  // Closing discards the rows although the command has not changed, so the next key press runs the
  // query a third time.
  edit->Close();
  Digita(edit->fEditCampo, "4");
  EXPECT_EQ(ComandosCom("from CLI_TESTE"), 3);
}

TEST_F(EditSelRegistroBanco, WritingTextLooksTheKeyUp) {
  // Entering loads the rows, and leaving means SetText runs without focus, so the description
  // comes from the write and not from typing.
  Entra();
  Sai();
  edit->SetText("4");
  EXPECT_EQ(edit->fEditCampo->text(), "4");
  EXPECT_EQ(edit->LabelCaption(), "Alfabeto");
}

TEST_F(EditSelRegistroBanco, TextKeysAreLookedUpExactlyAsTyped) {
  Configura(*edit, "SIGLA");
  edit->Close();  // the key type is read when the rows are loaded
  edit->SetEditMaxLength(4);
  Entra();
  Digita(edit->fEditCampo, "al");
  EXPECT_EQ(edit->fEditCampo->text(), "al");  // letters stay in a text key
  EXPECT_TRUE(edit->ChaveTipoString());
  // The stored key is "AL" and the comparison is case-sensitive, so "al" finds nothing.
  EXPECT_EQ(edit->LabelCaption(), "");
  edit->fEditCampo->clear();
  edit->SetSomenteMaiusculas(true);
  edit->Open();
  Digita(edit->fEditCampo, "al");
  EXPECT_EQ(edit->fEditCampo->text(), "AL");
  EXPECT_EQ(edit->LabelCaption(), "Alfa");
}

TEST_F(EditSelRegistroBanco, TheButtonOpensTheDialogAndPutsTheChosenKeyInTheEdit) {
  Configura(*edit, "SIGLA");
  edit->Close();
  Entra();
  Digita(edit->fEditCampo, "AL");
  // Installed before the click, since it has to act on the dialog while the dialog is open.
  AoAbrir<TfrmFindRegistro>([](TfrmFindRegistro* d) {
    EXPECT_FALSE(d->columnCheck->Visible);
    QTableView* t = d->cxdbgrdqelConsulta->TableView();
    // Ordered by the key column (Sigla) and placed on the row of the text typed.
    TDataSetModel* m = d->cxdbgrdqelConsulta->Model();
    EXPECT_EQ(t->currentIndex().row(), 1);
    EXPECT_EQ(m->data(m->index(2, 1)).toString(), "D'AV");
    t->setFocus();
    // One step down goes from row 1, the "AL" typed, to row 2, "D'AV", a key whose apostrophe
    // tests the quoting.
    Tecla(t, Qt::Key_Down);
    QTest::mouseClick(d->btnOk, Qt::LeftButton);
  });
  QTest::mouseClick(edit->fButton, Qt::LeftButton);
  Processa();
  // Selecionados holds the key as an SQL literal, quoted and with its apostrophe doubled, while
  // the edit shows it raw.
  EXPECT_EQ(edit->Selecionados, "'D''AV'");
  EXPECT_EQ(edit->fEditCampo->text(), "D'AV");
  EXPECT_EQ(edit->LabelCaption(), "Beta");
  EXPECT_EQ(aposBusca, 2);  // AL when the button took the focus, then the key chosen
}

TEST_F(EditSelRegistroBanco, OnAMaintenanceScreenTheLookupLeavesInactiveRowsOut) {
  TelaManutencao();
  UVariaveis::BancoDados = "INTERBASE";
  edit->SetCommandText("select GRUPO, count(*) as QTD from CLI_TESTE group by GRUPO");
  edit->SetFieldIndex("GRUPO");
  edit->SetFieldLabel("QTD");
  Entra();
  Digita(edit->fEditCampo, "1");
  EXPECT_EQ(edit->LabelCaption(), "3");
  // The condition goes ahead of GROUP BY, so inactive rows are dropped before they are counted.
  // Group 1 counts 3, and Beta's group yields no row at all, which makes key 2 unknown on leaving.
  // With no alias in the statement, the table name qualifies the column.
  EXPECT_EQ(ComandosCom("from CLI_TESTE WHERE (coalesce(CLI_TESTE.INATIVO_CONSULTAS,'N') <> 'S') group by GRUPO"), 1);
  edit->fEditCampo->clear();
  Digita(edit->fEditCampo, "2");  // only Beta's group, all inactive
  Sai();
  EXPECT_EQ(dialogos->CallCount(), 1);
  // The screen type is read once per menu entry.
  EXPECT_EQ(ComandosCom("from GER_MENU"), 1);
}

TEST_F(EditSelRegistroBanco, TheDataAwareEditWritesTheKeyIntoItsField) {
  TClientDataSet cds;
  cds.FieldDefs().Add("PEDIDO", ftInteger);
  cds.FieldDefs().Add("CLIENTE", ftInteger);
  cds.CreateDataSet();
  // The second record has a null CLIENTE, to show that moving to it empties the edit.
  for (const auto& [pedido, cliente] : {std::pair<int, QVariant>{1, 4}, {2, QVariant()}}) {
    cds.Append();
    cds.FieldByName("PEDIDO")->SetAsInteger(pedido);
    cds.FieldByName("CLIENTE")->SetValue(cliente);
    cds.Post();
  }
  // Makes the two appended records the baseline, so they no longer count as pending inserts.
  cds.MergeChangeLog();
  cds.First();
  TDataSource ds;
  ds.SetDataSet(&cds);

  auto* dbe = new TDBEditSelRegistro(&janela);
  dbe->move(0, 30);
  Configura(*dbe, "CODIGO");
  dbe->SetDataField("CLIENTE");
  dbe->SetDataSource(&ds);
  // A child created after its parent is on screen stays hidden until shown, and a hidden widget
  // cannot take focus.
  dbe->show();
  EXPECT_EQ(dbe->fEditCampo->text(), "4");
  EXPECT_EQ(dbe->LabelCaption(), "Alfabeto");
  cds.Next();
  EXPECT_EQ(dbe->fEditCampo->text(), "");

  dbe->fEditCampo->setFocus();
  Processa();
  Digita(dbe->fEditCampo, "3");
  // Typing alone puts the dataset in edit state and fills the field; Post is left to the caller.
  EXPECT_EQ(cds.State(), dsEdit);
  EXPECT_EQ(cds.FieldByName("CLIENTE")->AsInteger(), 3);
  EXPECT_EQ(dbe->LabelCaption(), "Gama");
  Digita(dbe->fEditCampo, "k");
  EXPECT_EQ(dbe->fEditCampo->text(), "3");
  cds.Post();
  // Going to the first record and back shows that the key was stored in the second one only.
  cds.First();
  EXPECT_EQ(dbe->fEditCampo->text(), "4");
  cds.Last();
  EXPECT_EQ(dbe->fEditCampo->text(), "3");
}

}  // namespace
