// The report agenda: the first save's defaults and what later saves keep, restoring by entry, and
// the period presets that move the saved dates.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QWidget>

#include "controls/CheckListBox.h"
#include "controls/DatePicker.h"
#include "controls/MesAnoEdit.h"
#include "controls/ValoresTela.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"
#include "util/QelUtils.h"

namespace {

// A form with a filter panel: a period (dtpDataIni / dtpDataFim), a single date and a text.
struct TFormAgenda {
  QWidget form;
  QWidget* pnlFiltro;
  TDatePicker *dtpDataIni, *dtpDataFim, *dtpData;
  QLineEdit* edtData;
  TFormAgenda() {
    form.setObjectName("frmRelatorio");
    pnlFiltro = new QWidget(&form);
    pnlFiltro->setObjectName("pnlFiltro");
    dtpDataIni = new TDatePicker(pnlFiltro);
    dtpDataIni->setObjectName("dtpDataIni");
    dtpDataFim = new TDatePicker(pnlFiltro);
    dtpDataFim->setObjectName("dtpDataFim");
    dtpData = new TDatePicker(pnlFiltro);
    dtpData->setObjectName("dtpData");
    edtData = new QLineEdit(pnlFiltro);
    edtData->setObjectName("edtData");
    for (TDatePicker* d : {dtpDataIni, dtpDataFim, dtpData}) d->SetDate(0);  // no date
  }
};

TDateTime D(int d, int m, int a) { return EncodeDate(a, m, d); }

// A report's filters: the stores of a check list, a month of a year (a hidden one and an empty
// one beside it), a radio button and a combo box.
struct TFormFiltros {
  QWidget form;
  QWidget* pnlFiltro;
  TCheckListBox* clbLojas;
  TMesAnoEdit *edtMesAno, *edtMesOculto, *edtMesVazio;
  QRadioButton* rbtAnalitico;
  QComboBox* cbxOrdem;
  explicit TFormFiltros(const QStringList& lojas) {
    form.setObjectName("frmRelatorio");
    pnlFiltro = new QWidget(&form);
    pnlFiltro->setObjectName("pnlFiltro");
    clbLojas = new TCheckListBox(pnlFiltro);
    clbLojas->setObjectName("clbLojas");
    for (const QString& l : lojas) clbLojas->AddItem(l);
    edtMesAno = new TMesAnoEdit(pnlFiltro);
    edtMesAno->setObjectName("edtMesAno");
    edtMesOculto = new TMesAnoEdit(pnlFiltro);
    edtMesOculto->setObjectName("edtMesOculto");
    edtMesOculto->hide();
    edtMesVazio = new TMesAnoEdit(pnlFiltro);
    edtMesVazio->setObjectName("edtMesVazio");
    edtMesVazio->SetText("");
    rbtAnalitico = new QRadioButton(pnlFiltro);
    rbtAnalitico->setObjectName("rbtAnalitico");
    cbxOrdem = new QComboBox(pnlFiltro);
    cbxOrdem->setObjectName("cbxOrdem");
    cbxOrdem->addItems({"Código", "Nome"});
  }
  QStringList Marcadas() const {
    QStringList l;
    for (int i = 0; i < clbLojas->count(); ++i)
      if (clbLojas->Checked(i)) l << clbLojas->item(i)->text();
    return l;
  }
};

}  // namespace

using Agenda = FuncoesGeraisTeste;

TEST_F(Agenda, FirstSaveWritesTheDefaultsLaterSavesKeepTheScheduleScreens) {
  TFormAgenda f;
  f.dtpDataIni->SetDate(D(1, 3, 2024));
  f.dtpDataFim->SetDate(D(31, 3, 2024));
  f.dtpData->SetDate(D(2, 1, 2024));
  f.edtData->setText("x");
  funcoes->GravaAgenda(&f.form, f.pnlFiltro, true, 5, 982000, "btnGerar");
  ASSERT_EQ(db->Count("GER_AGENDAMENTO"), 1);
  EXPECT_EQ(db->Scalar("select FORMULARIO || '/' || PANEL || '/' || BOTAO || '/' || EMPRESA || '/' || REVENDA || '/' "
                       "|| USUARIO || '/' || SITUACAO || '/' || FREQUENCIA || '/' || DIA_GERACAO || '/' || PERIODO "
                       "|| '/' || PROGRAMA from GER_AGENDAMENTO where MENU = 982000 and CONTADOR = 5")
                .toString(),
            "frmRelatorio/pnlFiltro/btnGerar/1/2/7/A/M/1/AU/test_general_functions");
  EXPECT_EQ(db->Scalar("select DIRETORIO from GER_AGENDAMENTO").toString(), apl->PastaTrabalho());
  EXPECT_EQ(db->Scalar("select CONFIGURACAO from GER_AGENDAMENTO").toString().toStdString(),
            "dtpDataIni||01/03/2024;;dtpDataFim||31/03/2024;;dtpData||02/01/2024;;edtData||x;;");

  db->Exec("update GER_AGENDAMENTO set FREQUENCIA = 'D', DIRETORIO = '/saida', PERIODO = 'ME', SITUACAO = 'I'");
  f.edtData->setText("y");
  funcoes->GravaAgenda(&f.form, f.pnlFiltro, true, 5, 982000, "btnGerar");
  EXPECT_EQ(db->Scalar("select FREQUENCIA || DIRETORIO || PERIODO || SITUACAO from GER_AGENDAMENTO").toString(),
            "D/saidaMEA");
  EXPECT_TRUE(db->Scalar("select CONFIGURACAO from GER_AGENDAMENTO").toString().contains("edtData||y;;"));

  funcoes->GravaAgenda(&f.form, f.pnlFiltro, false, 5, 982000, "btnGerar");
  EXPECT_EQ(db->Count("GER_AGENDAMENTO"), 0);
}

TEST_F(Agenda, RestoreMatchesWholeNamesAndSetsTheProcess) {
  db->Exec(
      "insert into GER_AGENDAMENTO (MENU, CONTADOR, CONFIGURACAO, PROCESSO) values (10, 2, "
      "'edtData||texto;;xdtpData||01/01/2000;;dtpDataIni||05/04/2024;;', 33)");
  TFormAgenda f;
  f.dtpData->SetDate(D(9, 9, 2020));
  funcoes->RestauraAgenda(&f.form, f.pnlFiltro, 2, 10);
  EXPECT_EQ(f.edtData->text(), "texto");
  EXPECT_EQ(f.dtpDataIni->Date(), D(5, 4, 2024));
  EXPECT_EQ(f.dtpData->Date(), D(9, 9, 2020)) << "\"dtpData||\" inside \"xdtpData||\" is not its entry";
  EXPECT_EQ(apl->ProcessoAgenda(), 33);
  db->Exec("update GER_AGENDAMENTO set PROCESSO = null");
  funcoes->RestauraAgenda(&f.form, f.pnlFiltro, 2, 10);
  EXPECT_EQ(apl->ProcessoAgenda(), -1);
  apl->SetProcessoAgenda(8);
  funcoes->RestauraAgenda(&f.form, f.pnlFiltro, 2, 99);  // no row: nothing changes
  EXPECT_EQ(apl->ProcessoAgenda(), 8);
}

TEST_F(Agenda, PeriodPresetsMoveTheDates) {
  const struct {
    const char* Preset;
    TDateTime Ant, Hoje, Ini, Fim, IniEsperado, FimEsperado;
  } casos[] = {
      {"ME", D(15, 3, 2024), D(15, 5, 2024), D(1, 3, 2024), D(31, 3, 2024), D(1, 5, 2024), D(31, 5, 2024)},
      {"ME", D(15, 3, 2024), D(20, 3, 2024), D(1, 3, 2024), D(31, 3, 2024), D(1, 3, 2024), D(31, 3, 2024)},
      {"AU", D(1, 3, 2024), D(13, 3, 2024), D(1, 2, 2024), D(29, 2, 2024), D(13, 2, 2024), D(12, 3, 2024)},
      {"AD", D(31, 12, 2024), D(5, 1, 2025), D(1, 1, 2024), D(31, 12, 2024), D(1, 1, 2025), D(5, 1, 2025)},
      {"AC", D(31, 12, 2024), D(5, 1, 2025), D(1, 1, 2024), D(31, 12, 2024), D(1, 1, 2024), D(5, 1, 2025)},
      {"MD", D(28, 3, 2024), D(2, 4, 2024), D(1, 3, 2024), D(28, 3, 2024), D(1, 4, 2024), D(2, 4, 2024)},
  };
  for (const auto& c : casos) {
    TFormAgenda f;
    f.dtpDataIni->SetDate(c.Ini);
    f.dtpDataFim->SetDate(c.Fim);
    funcoes->AtualizaDatas(&f.form, f.pnlFiltro, c.Preset, c.Ant, c.Hoje);
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", f.dtpDataIni->Date()), FormatDateTime("dd/mm/yyyy", c.IniEsperado))
        << c.Preset;
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", f.dtpDataFim->Date()), FormatDateTime("dd/mm/yyyy", c.FimEsperado))
        << c.Preset;
    EXPECT_EQ(f.dtpData->Date(), 0) << "a control without a date is never changed";
  }
  // No last run: nothing moves.
  TFormAgenda f;
  f.dtpDataIni->SetDate(D(1, 3, 2024));
  funcoes->AtualizaDatas(&f.form, f.pnlFiltro, "AU", 0, D(1, 4, 2024));
  EXPECT_EQ(f.dtpDataIni->Date(), D(1, 3, 2024));
}

// The agenda keeps a check-list item by its text and a month-year field by its text: the stores
// come back to the same items after the list was reordered or gained an item before the last,
// and the month filter comes back; a row the replaced system wrote restores the same way. The
// screen defaults of the same form keep their index form.
TEST_F(Agenda, ItemsByTextAndTheMonthComeBack) {
  TFormFiltros f({"Loja 1", "Loja 2", "Loja 3"});
  f.clbLojas->SetChecked(1, true);
  f.edtMesAno->SetText("03/2024");
  f.edtMesOculto->SetText("04/2024");
  f.rbtAnalitico->setChecked(true);
  f.cbxOrdem->setCurrentIndex(1);
  funcoes->GravaAgenda(&f.form, f.pnlFiltro, true, 3, 983000, "btnGerar");
  EXPECT_EQ(db->Scalar("select CONFIGURACAO from GER_AGENDAMENTO where MENU = 983000 and CONTADOR = 3")
                .toString()
                .toStdString(),
            "clbLojas[Loja 1]||False;;clbLojas[Loja 2]||True;;clbLojas[Loja 3]||False;;edtMesAno||03/2024;;"
            "rbtAnalitico||True;;cbxOrdem||1;;")
      << "the hidden and the empty month are not saved";

  // The list now in another order, with a store added before the last one already checked.
  TFormFiltros g({"Loja 3", "Loja 9", "Loja 2", "Loja 1"});
  g.clbLojas->SetChecked(1, true);
  g.clbLojas->SetChecked(3, true);
  g.edtMesOculto->SetText("12/2025");
  funcoes->RestauraAgenda(&g.form, g.pnlFiltro, 3, 983000);
  EXPECT_EQ(g.Marcadas(), QStringList({"Loja 9", "Loja 2"}));
  EXPECT_EQ(g.edtMesAno->Text(), "03/2024");
  EXPECT_EQ(g.edtMesOculto->Text(), "12/2025") << "not saved: kept";
  EXPECT_TRUE(g.rbtAnalitico->isChecked());
  EXPECT_EQ(g.cbxOrdem->currentIndex(), 1);

  // A row as the replaced system wrote it.
  db->Exec("insert into GER_AGENDAMENTO (MENU, CONTADOR, CONFIGURACAO) values (983000, 4, "
           "'clbLojas[Loja 3]||True;;clbLojas[Loja 1]||False;;edtMesAno||11/2023;;rbtAnalitico||False;;')");
  TFormFiltros h({"Loja 1", "Loja 2", "Loja 3"});
  h.clbLojas->SetChecked(0, true);
  h.rbtAnalitico->setChecked(true);
  funcoes->RestauraAgenda(&h.form, h.pnlFiltro, 4, 983000);
  EXPECT_EQ(h.Marcadas(), QStringList({"Loja 3"}));
  EXPECT_EQ(h.edtMesAno->Text(), "11/2023");
  EXPECT_FALSE(h.rbtAnalitico->isChecked());

  // The screen defaults of the same form: items by index, no radio button, no month-year field.
  EXPECT_EQ(TValoresTela::Grava(&f.form, f.pnlFiltro).toStdString(),
            "clbLojas[0]||False;;clbLojas[1]||True;;clbLojas[2]||False;;cbxOrdem||1;;");
  TValoresTela::Restaura(&g.form, g.pnlFiltro, "clbLojas[0]||True;;edtMesAno||-1;;cbxOrdem||0;;");
  EXPECT_TRUE(g.clbLojas->Checked(0));
  EXPECT_EQ(g.edtMesAno->Text(), "03/2024") << "an index never reaches the month";
  EXPECT_EQ(g.cbxOrdem->currentIndex(), 0);
}

// A schedule saved before its form gained a list box runs with the list as the form fills it;
// an empty or hidden date is not saved and keeps its value; a saved date that does not read as
// one stops the run.
TEST_F(Agenda, ControlsWithoutAnEntryKeepTheirValues) {
  TFormAgenda f;
  auto* lstContas = new QListWidget(f.pnlFiltro);
  lstContas->setObjectName("lstContas");
  lstContas->addItems({"1.1.01", "1.1.02"});
  f.dtpDataIni->SetDate(D(1, 3, 2024));
  f.dtpDataFim->SetDate(D(31, 3, 2024));
  f.dtpDataFim->hide();
  funcoes->GravaAgenda(&f.form, f.pnlFiltro, true, 6, 982000, "btnGerar");
  EXPECT_EQ(db->Scalar("select CONFIGURACAO from GER_AGENDAMENTO where MENU = 982000 and CONTADOR = 6")
                .toString()
                .toStdString(),
            "dtpDataIni||01/03/2024;;edtData||;;lstContas||1.1.01\r\n1.1.02\r\n;;")
      << "the hidden end date and the empty date are not saved";

  db->Exec("insert into GER_AGENDAMENTO (MENU, CONTADOR, CONFIGURACAO) values (982000, 7, "
           "'dtpDataIni||01/02/2024;;edtData||x;;')");
  TFormAgenda g;
  auto* lst = new QListWidget(g.pnlFiltro);
  lst->setObjectName("lstContas");
  lst->addItems({"2.1.01"});
  g.dtpDataFim->SetDate(D(29, 2, 2024));
  funcoes->RestauraAgenda(&g.form, g.pnlFiltro, 7, 982000);
  EXPECT_EQ(g.dtpDataIni->Date(), D(1, 2, 2024));
  EXPECT_EQ(g.dtpDataFim->Date(), D(29, 2, 2024));
  ASSERT_EQ(lst->count(), 1) << "no entry: the list keeps its items";
  EXPECT_EQ(lst->item(0)->text(), "2.1.01");

  db->Exec("update GER_AGENDAMENTO set CONFIGURACAO = 'dtpDataIni||31/02/2024;;' where CONTADOR = 7");
  EXPECT_THROW(funcoes->RestauraAgenda(&g.form, g.pnlFiltro, 7, 982000), EConvertError);
}
