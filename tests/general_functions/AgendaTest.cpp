// The report agenda: the first save's defaults and what later saves keep, restoring by entry, and
// the period presets that move the saved dates.
#include <QLineEdit>
#include <QWidget>

#include "controls/DatePicker.h"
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
