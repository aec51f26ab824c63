// The generic maintenance window on an in-memory dataset: the filter enabling the search, the
// keys of the filter and maintenance pages, the totals of the result grid, the status line and
// the close with a pending record; and the customization plug-in built by the tests changing a
// field of the window, while a plug-in of the wrong name, outside its folder or lacking an
// export is ignored.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "controls/DBCheckBox.h"
#include "controls/DBGridQel.h"
#include "controls/DataSource.h"
#include "controls/RadioGroup.h"
#include "core/Aplicacao.h"
#include "forms/DBEdit.h"
#include "forms/MntPadraoAva.h"
#include "forms/PontoEntrada.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ScriptedDialogs.h"

namespace {

// A maintenance window over an in-memory dataset with a filter edit, a radio group and a check
// box, two data edits and a search that shows every row.
class TfrmTesteMnt : public TfrmMntPadraoAva {
 public:
  // The filter controls and data edits exist, are named and have the dataset behind them before
  // FormCreate runs. They are children of the window's own pages and are deleted with it.
  explicit TfrmTesteMnt(TClientDataSet* cds) {
    setObjectName("frmTesteMnt");
    edtFiltro = new QLineEdit(tabFiltro);
    edtFiltro->setObjectName("edtFiltro");
    radFiltro = new TRadioGroup("Tipo", tabFiltro);
    radFiltro->setObjectName("radFiltro");
    radFiltro->SetItems({"A", "B"});
    chkFiltro = new QCheckBox("Ativos", tabFiltro);
    chkFiltro->setObjectName("chkFiltro");
    // Each filter control reports its changes to EdtConsultaChange, which decides whether the
    // search button is enabled. A filter control added without such a call would leave the button
    // in its old state.
    connect(edtFiltro, &QLineEdit::textChanged, this, [this] { EdtConsultaChange(); });
    connect(chkFiltro, &QCheckBox::toggled, this, [this] { EdtConsultaChange(); });
    radFiltro->OnClick = [this] { EdtConsultaChange(); };
    DBEditOrigem = new TDBEdit(pnlCentral);
    DBEditOrigem->setObjectName("DBEditOrigem");
    DBEditOrigem->SetDataSource(dtsCadastro);
    DBEditOrigem->SetDataField("NOME");
    DBEditDestino = new TDBEdit(pnlCentral);
    DBEditDestino->setObjectName("DBEditDestino");
    DBEditDestino->SetDataSource(dtsCadastro);
    DBEditDestino->SetDataField("OBS");
    // No query is run: the dataset already holds its rows, so a search just counts itself and
    // shows the result page.
    connect(btnProcurar, &QPushButton::clicked, this, [this] {
      ++buscas;
      MostraResultado();
    });
    dtsCadastro->SetDataSet(cds);
    FormCreate();
    PrimeiroCampo = DBEditOrigem;
  }
  QLineEdit* edtFiltro;
  TRadioGroup* radFiltro;
  QCheckBox* chkFiltro;
  TDBEdit* DBEditOrigem;
  TDBEdit* DBEditDestino;
  int buscas = 0;
};

// sendEvent delivers the key straight to the widget and returns after it is handled, so the tests
// need neither focus nor an active window. It does not take ownership, which is why the event can
// live on the stack.
void Tecla(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent e(QEvent::KeyPress, key, mods);
  QApplication::sendEvent(w, &e);
}

class MntPadraoAvaTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    apl = std::make_unique<TAplicacao>();
    // The global pointer does not own the session. It is set before a window is built and cleared
    // in TearDown before the object is freed.
    Aplicacao = apl.get();
    apl->SetEmpresa(3);
    apl->SetRevenda(4);
    cds.FieldDefs().Add("NOME", ftString, 30);
    cds.FieldDefs().Add("OBS", ftString, 60);
    cds.FieldDefs().Add("V1", ftFloat, 0);
    cds.FieldDefs().Add("V2", ftFloat, 0);
    cds.FieldDefs().Add("V3", ftFloat, 0);
    cds.FieldDefs().Add("V4", ftFloat, 0);
    cds.CreateDataSet();
    // The three rows hold 1000.25, 2000.50 and 3000.75 in each value column, a sum of 6001.50;
    // quarters are exact in binary, so no rounding enters the totals. OBS stays null, which the
    // check box and plug-in tests rely on.
    for (int i = 1; i <= 3; ++i) {
      cds.Append();
      cds.FieldByName("NOME")->SetAsString(QString("LINHA %1").arg(i));
      for (const char* v : {"V1", "V2", "V3", "V4"}) cds.FieldByName(v)->SetAsFloat(i * 1000.25);
      cds.Post();
    }
    cds.First();
  }
  void TearDown() override {
    Aplicacao = nullptr;
    apl.reset();
  }
  std::unique_ptr<TAplicacao> apl;
  // The windows are locals of the test bodies and so are destroyed before this dataset and before
  // TearDown frees the session.
  TClientDataSet cds;
  // Answers to dialogs are queued here ahead of the action that asks; the calls made are recorded
  // for the checks.
  TScriptedDialogsScope dialogos;
};

}  // namespace

TEST_F(MntPadraoAvaTeste, FilterEnablesTheSearchAndClearDisablesIt) {
  TfrmTesteMnt f(&cds);
  f.show();
  EXPECT_FALSE(f.btnProcurar->isEnabled());
  f.edtFiltro->setText("x");
  EXPECT_TRUE(f.btnProcurar->isEnabled());
  f.btnLimpar->click();
  EXPECT_FALSE(f.btnProcurar->isEnabled());
  EXPECT_TRUE(f.edtFiltro->text().isEmpty());
  f.chkFiltro->setChecked(true);
  EXPECT_TRUE(f.btnProcurar->isEnabled());
  f.btnLimpar->click();
  EXPECT_FALSE(f.chkFiltro->isChecked());
  f.radFiltro->SetItemIndex(1);
  // Called directly so that the check does not depend on whether setting the index from code fires
  // OnClick.
  f.EdtConsultaChange();
  EXPECT_TRUE(f.btnProcurar->isEnabled());
  f.btnLimpar->click();
  EXPECT_EQ(f.radFiltro->ItemIndex(), -1);
  EXPECT_FALSE(f.btnProcurar->isEnabled());
}

TEST_F(MntPadraoAvaTeste, EnterOnTheFilterSearchesOnlyWhenItMay) {
  TfrmTesteMnt f(&cds);
  f.show();
  Tecla(&f, Qt::Key_Return);
  EXPECT_EQ(f.buscas, 0);  // search disabled
  f.edtFiltro->setText("x");
  f.btnLimpar->setFocus();
  QApplication::processEvents();
  // Without an active window the focus may not move; the case is then passed over instead of
  // failing because of the platform.
  if (QApplication::focusWidget() == f.btnLimpar) {
    Tecla(&f, Qt::Key_Return);
    EXPECT_EQ(f.buscas, 0);  // not from "Limpar"
  }
  f.edtFiltro->setFocus();
  Tecla(&f, Qt::Key_Return);
  EXPECT_EQ(f.buscas, 1);
}

TEST_F(MntPadraoAvaTeste, MaintenanceKeys) {
  TfrmTesteMnt f(&cds);
  f.show();
  QWidget* e = f.DBEditOrigem;
  cds.First();
  Tecla(e, Qt::Key_Down);
  EXPECT_EQ(cds.RecNo(), 2);
  Tecla(e, Qt::Key_Up);
  EXPECT_EQ(cds.RecNo(), 1);
  Tecla(e, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(cds.RecNo(), 3);
  Tecla(e, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(cds.RecNo(), 1);
  // Delete needs exactly Ctrl.
  Tecla(e, Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
  Tecla(e, Qt::Key_Delete);
  EXPECT_EQ(cds.RecordCount(), 3);
  EXPECT_EQ(dialogos->CallCount(), 0);
  // The answer must be queued first, because the question is asked while the key event is still
  // being handled.
  dialogos->PushAnswer(mrYes);
  Tecla(e, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(dialogos->LastCall().Text, "Excluir este registro?");
  EXPECT_EQ(cds.RecordCount(), 2);
  // F3 inserts, F9 cancels, F3 and F2 post.
  Tecla(e, Qt::Key_F3);
  EXPECT_EQ(cds.State(), dsInsert);
  EXPECT_EQ(f.barMsg->currentMessage(), "INSERINDO");
  EXPECT_FALSE(f.btnFechar->isEnabled());
  Tecla(e, Qt::Key_F9);
  EXPECT_EQ(cds.State(), dsBrowse);
  EXPECT_TRUE(f.btnFechar->isEnabled());
  Tecla(e, Qt::Key_F3);
  cds.FieldByName("NOME")->SetAsString("NOVA");
  Tecla(e, Qt::Key_F2);
  EXPECT_EQ(cds.State(), dsBrowse);
  EXPECT_EQ(cds.RecordCount(), 3);
  // F8 goes back to the result list.
  f.MostraManutencao();
  Tecla(e, Qt::Key_F8);
  EXPECT_EQ(f.pgePrincipal->currentWidget(), f.tabConsulta);
  EXPECT_EQ(f.pgeConsulta->currentWidget(), f.tabResultado);
}

TEST_F(MntPadraoAvaTeste, InsertingWithoutCompanyFieldsSetsNothing) {
  TfrmTesteMnt f(&cds);
  f.show();
  // This dataset has neither EMPRESA nor REVENDA, and FieldByName throws for an unknown field, so
  // filling in the session's company must not assume that they exist.
  EXPECT_NO_THROW(cds.Insert());
  EXPECT_EQ(f.barMsg->currentMessage(), "INSERINDO");
  cds.Cancel();
  // The second dataset has both fields and must receive 3 and 4 from the session. It also carries
  // NOME and OBS, because the two data edits are bound to those names.
  TClientDataSet com;
  com.FieldDefs().Add("EMPRESA", ftInteger, 0);
  com.FieldDefs().Add("REVENDA", ftInteger, 0);
  com.FieldDefs().Add("NOME", ftString, 10);
  com.FieldDefs().Add("OBS", ftString, 10);
  com.CreateDataSet();
  f.dtsCadastro->SetDataSet(&com);
  com.Insert();
  EXPECT_EQ(com.FieldByName("EMPRESA")->AsInteger(), 3);
  EXPECT_EQ(com.FieldByName("REVENDA")->AsInteger(), 4);
  com.Cancel();
  // com is declared after f and is destroyed first, so the data source must point back to cds
  // before the test ends.
  f.dtsCadastro->SetDataSet(&cds);
}

TEST_F(MntPadraoAvaTeste, TotalsOfTheResultGrid) {
  // The heading decides whether a column is summed: "Valor" and headings with a leading plus are,
  // "Total" is not. The last case has four headings that qualify but its text stops after three,
  // so +D is left out.
  const struct {
    const char* Caso;
    QStringList Titulos;
    const char* Texto;  // nullptr: hidden
  } casos[] = {
      {"only a \"Total\" column", {"Total"}, nullptr},
      {"exactly \"Valor\"", {"Valor"}, "Valor:  6.001,50"},
      {"leading plus, a fourth not totalled", {"+A", "+B", "Valor", "+D"}, "+A:  6.001,50   +B:  6.001,50   Valor:  6.001,50"},
  };
  for (const auto& c : casos) {
    TfrmTesteMnt f(&cds);
    f.grdResultado->ClearColumns();
    f.grdResultado->AddColumn("NOME", "Nome");
    // Heading number i is bound to field V(i+1). All these fields hold the same figures, so each
    // total reads 6.001,50.
    for (int i = 0; i < c.Titulos.size(); ++i) f.grdResultado->AddColumn(QString("V%1").arg(i + 1), c.Titulos[i]);
    f.show();
    // Starting from the last row makes the later check for row 1 meaningful; from the first row it
    // would pass even if nothing had moved.
    cds.Last();
    f.MostraResultado();
    // isVisibleTo looks at hidden states from the label up to the window, so it does not depend on
    // the window being on the screen.
    EXPECT_EQ(f.labTotalizacao->isVisibleTo(&f), c.Texto != nullptr) << c.Caso;
    if (c.Texto) {
      EXPECT_EQ(f.labTotalizacao->text(), QString::fromUtf8(c.Texto)) << c.Caso;
    }
    if (c.Texto) {
      EXPECT_EQ(cds.RecNo(), 1) << c.Caso;  // walked for the sums and put back on its first row
    }
    EXPECT_TRUE(f.barMsg->currentMessage().startsWith(" Foram encontrados 3 registros ")) << c.Caso;
  }
}

TEST_F(MntPadraoAvaTeste, ExportWritesTheGridToTheExportFolderUnderTheDateAndUser) {
  QTemporaryDir pasta;
  const QString dir = pasta.path() + "/";
  // The general folder differs from the export folder, so a file written to the wrong one is not
  // found below.
  apl->SetDirArquivos(dir + "arquivos/");
  apl->SetDirArquivosExportacao(dir);
  // The file name joins the processing date as day, month and year with the user number: 09, 03,
  // 2026 and 57 give 0903202657.txt.
  apl->SetDataProcessamento(EncodeDate(2026, 3, 9));
  apl->SetUsuario(57);
  TfrmTesteMnt f(&cds);
  f.grdResultado->ClearColumns();
  f.grdResultado->AddColumn("NOME", "Nome");
  f.show();
  f.MostraResultado();
  // No folder is asked for: a dialog left open would be closed here and the file never written.
  QTimer::singleShot(0, [] {
    if (QWidget* m = QApplication::activeModalWidget()) m->close();
  });
  f.SpbPadraoAvaClick();
  QFile arquivo(dir + "0903202657.txt");
  ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
  // The headings come first, then one line per row; each value is followed by a semicolon, the
  // last one included, and each line ends in CR LF.
  EXPECT_EQ(QString::fromLocal8Bit(arquivo.readAll()), "Nome;\r\nLINHA 1;\r\nLINHA 2;\r\nLINHA 3;\r\n");
  EXPECT_EQ(dialogos->LastCall().Text, "Arquivo Texto [" + dir + "0903202657.txt] gerado.");
}

TEST_F(MntPadraoAvaTeste, AGrayedDataCheckBoxIsWrittenUncheckedWhileEditing) {
  TfrmTesteMnt f(&cds);
  auto* chkAtivo = new TDBCheckBox(f.pnlCentral);
  chkAtivo->setObjectName("chkAtivo");
  chkAtivo->ValueChecked = "S";
  chkAtivo->ValueUnchecked = "N";
  chkAtivo->SetAllowGrayed(true);
  chkAtivo->SetDataSource(f.dtsCadastro);
  chkAtivo->SetDataField("OBS");
  f.show();
  cds.First();
  // A null OBS matches neither "S" nor "N", so the box shows its third state.
  ASSERT_EQ(chkAtivo->checkState(), Qt::PartiallyChecked);
  EXPECT_TRUE(cds.FieldByName("OBS")->IsNull());  // browsing writes nothing
  // Entering edit mode is enough to write "N": the field changes before the user touches the box.
  cds.Edit();
  EXPECT_EQ(cds.FieldByName("OBS")->AsString(), "N");
  cds.Post();
  EXPECT_EQ(cds.FieldByName("OBS")->AsString(), "N");
}

TEST_F(MntPadraoAvaTeste, ClosingWithARejectedPostKeepsTheWindowOpen) {
  // Makes each post fail, as a refusal by a server would, until the hook is removed further down.
  cds.BeforePost = [](TDataSet&) { throw Exception("recusado pelo servidor"); };
  TfrmTesteMnt f(&cds);
  f.show();
  cds.Insert();
  dialogos->PushAnswer(mrYes);
  f.close();
  // The Yes led to a post that threw, so the window must stay and the row must still be in
  // insertion; otherwise the typed data would be lost.
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(cds.State(), dsInsert);
  // Looks at the first dialog only, since others may follow it; value(0) gives an empty text
  // instead of crashing when there was none.
  EXPECT_EQ(dialogos->Texts().value(0), "Registro ainda não foi gravado. Deseja salvar ?");
  cds.BeforePost = nullptr;
  // With No the pending row is dropped rather than posted, and the window may close.
  dialogos->PushAnswer(mrNo);
  f.close();
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(cds.State(), dsBrowse);
}

TEST_F(MntPadraoAvaTeste, AControlWithItsOwnKeyHandlerKeepsIt) {
  TfrmTesteMnt f(&cds);
  // The property marks a control whose own key handling takes precedence. Down then leaves the
  // dataset on row 1, while the unmarked edit still moves it to row 2.
  f.DBEditDestino->setProperty("quarnKeyDownProprio", true);
  f.show();
  cds.First();
  Tecla(f.DBEditDestino, Qt::Key_Down);
  EXPECT_EQ(cds.RecNo(), 1);
  Tecla(f.DBEditOrigem, Qt::Key_Down);
  EXPECT_EQ(cds.RecNo(), 2);
}

// ---- The customization plug-in ----

class PontoEntradaTeste : public MntPadraoAvaTeste {
 protected:
  void SetUp() override {
    MntPadraoAvaTeste::SetUp();
    ASSERT_TRUE(pasta.isValid());
    apl->SetPastaPrograma(pasta.path());
    // This menu number is part of the plug-in's file name, customizacao_58050.so, so the two must
    // agree.
    apl->SetUltimoMenuChamado(58050);
    QDir(pasta.path()).mkpath("CustomizacaoDLL");
  }
  // The test plug-ins are expected beside the test executable, whatever the current directory is.
  static QString Modulo(const char* nome) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(nome) + ".so");
  }
  // A failed ASSERT leaves just this helper and the calling test goes on, though it is already
  // marked as failed. QFile::copy does not overwrite, so the destination must be free.
  void Instala(const char* modulo, const QString& destino) {
    ASSERT_TRUE(QFile::exists(Modulo(modulo))) << Modulo(modulo).toStdString();
    ASSERT_TRUE(QFile::copy(Modulo(modulo), QDir(pasta.path()).filePath(destino)));
  }
  QTemporaryDir pasta;
};

TEST_F(PontoEntradaTeste, PluginChangesAFieldOfTheWindow) {
  // The file must be in place before the window is shown, since the caption set in between is
  // already extended after show.
  Instala("customizacao_teste", "CustomizacaoDLL/customizacao_58050.so");
  TfrmTesteMnt f(&cds);
  f.setWindowTitle("Cadastro Teste");
  f.show();
  EXPECT_EQ(f.windowTitle(), "Cadastro Teste - DLL Customizada");
  EXPECT_FALSE(f.btnPontoEntrada->isHidden());
  ASSERT_TRUE(f.PontoEntrada()->JsonDLL.contains("INCLUIREVENTOBTN"));
  auto* botao = f.PontoEntrada()->findChild<QPushButton*>("btnRecalcular");
  ASSERT_NE(botao, nullptr);
  EXPECT_EQ(botao->text(), "Recalcular");
  cds.First();
  // Leaving the wired field calls the plug-in; its reply goes into the other field (the later of
  // two values for one control wins, a member naming no control is ignored).
  f.MostraManutencao();
  f.DBEditOrigem->setFocus();
  QApplication::processEvents();
  f.DBEditDestino->setFocus();
  QApplication::processEvents();
  if (!f.DBEditOrigem->hasFocus() && cds.FieldByName("OBS")->AsString().isEmpty())
    f.PontoEntrada()->ExecutaPontoEntrada(f.DBEditOrigem);  // focus changes need an active window
  // The reply contains the NOME of the current row and the name of the control that caused the
  // call, so it proves both what was sent and who sent it.
  EXPECT_EQ(cds.FieldByName("OBS")->AsString(), "PLUGIN LINHA 1 DBEditOrigem");
  botao->click();
  // The same field now ends in the button's name: the click made a new call and its reply replaced
  // the former one.
  EXPECT_EQ(cds.FieldByName("OBS")->AsString(), "PLUGIN LINHA 1 btnRecalcular");
  // A reply written into a field leaves the row in editing; it is cancelled so that no change is
  // pending when the window is destroyed.
  if (cds.State() != dsBrowse) cds.Cancel();
}

// A data check box sends its field's value, calls the plug-in when left and takes a value back
// into its field.
TEST_F(PontoEntradaTeste, ADataCheckBoxTakesPartInThePlugin) {
  Instala("customizacao_teste", "CustomizacaoDLL/customizacao_58050.so");
  TfrmTesteMnt f(&cds);
  auto* chk = new TDBCheckBox(f.pnlCentral);
  chk->setObjectName("chkAtivo");
  chk->ValueChecked = "S";
  chk->ValueUnchecked = "N";
  chk->SetDataSource(f.dtsCadastro);
  chk->SetDataField("NOME");
  f.show();
  cds.First();
  f.MostraManutencao();
  // The focus event is sent by hand, so leaving the box does not depend on an active window.
  QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(chk, &saida);
  QApplication::processEvents();
  // The plug-in got the text LINHA 1, the field's value, and not a checked or unchecked state.
  EXPECT_EQ(cds.FieldByName("OBS")->AsString(), "CAIXA LINHA 1");
  // The reply also went through the box into its own field: NOME changed from LINHA 1 to "S", the
  // value that counts as checked.
  EXPECT_EQ(cds.FieldByName("NOME")->AsString(), "S");
  EXPECT_TRUE(chk->isChecked());
  if (cds.State() != dsBrowse) cds.Cancel();
}

TEST_F(PontoEntradaTeste, PluginOfAnotherNameOrPlaceOrIncompleteIsIgnored) {
  // In the first three cases no file of the expected name is in the folder and the caption stays
  // as it was. The plug-in lacking an export still extends the caption, yet gives no settings or
  // buttons. The letter case row needs a case-sensitive file system.
  const struct {
    const char* Caso;
    const char* Modulo;
    const char* Destino;
    bool Legenda;  // the window's caption is extended
  } casos[] = {
      {"wrong letter case", "customizacao_teste", "CustomizacaoDLL/Customizacao_58050.so", false},
      {"outside the folder", "customizacao_teste", "customizacao_58050.so", false},
      {"another menu", "customizacao_teste", "CustomizacaoDLL/customizacao_58051.so", false},
      {"lacking an export", "customizacao_incompleta", "CustomizacaoDLL/customizacao_58050.so", true},
  };
  for (const auto& c : casos) {
    // The folder and the file outside it are cleared for each case; a plug-in left by the former
    // one could be loaded or block the copy.
    QDir(QDir(pasta.path()).filePath("CustomizacaoDLL")).removeRecursively();
    QDir(pasta.path()).mkpath("CustomizacaoDLL");
    QFile::remove(QDir(pasta.path()).filePath("customizacao_58050.so"));
    Instala(c.Modulo, c.Destino);
    TfrmTesteMnt f(&cds);
    f.setWindowTitle("Cadastro Teste");
    f.show();
    EXPECT_EQ(f.windowTitle() != "Cadastro Teste", c.Legenda) << c.Caso;
    EXPECT_TRUE(f.PontoEntrada()->JsonDLL.isEmpty()) << c.Caso;
    EXPECT_TRUE(f.PontoEntrada()->findChildren<QPushButton*>().isEmpty()) << c.Caso;
    cds.First();
    // Calling the entry point without a usable plug-in must be harmless and leave OBS empty.
    f.PontoEntrada()->ExecutaPontoEntrada(f.DBEditOrigem);
    EXPECT_TRUE(cds.FieldByName("OBS")->AsString().isEmpty()) << c.Caso;
    if (cds.State() != dsBrowse) cds.Cancel();
  }
}
