// Report agenda: the GER_AGENDAMENTO row of a scheduled form (its control values as the
// "name||value;;" text of the controls' walk in its agenda form, TValoresTela) and the period
// presets that move the saved dates to the day of a scheduled run.
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QWidget>
#include <cmath>

#include "controls/DatePicker.h"
#include "controls/ValoresTela.h"
#include "core/Aplicacao.h"
#include "general/functions/dmFuncoesGerais.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "util/QelUtils.h"

namespace {

// Leaves cds open on the rows matching the MENU and CONTADOR pair, or empty when there are none.
// Whatever an earlier use left in the dataset is closed and its parameters dropped first, because
// callers pass the shared cdsAux.
void AbreAgenda(TClientDataSet& cds, const QString& colunas, int Menu, int Contador) {
  cds.Close();
  cds.Params().Clear();
  // colunas goes into the SQL text as it is, so callers pass fixed column lists, while the two key
  // values are bound as parameters. A field that a caller reads or writes must be named in its
  // list.
  cds.SetCommandText(QStringLiteral("select ") + colunas +
                     QStringLiteral(" from GER_AGENDAMENTO where MENU = :Menu and CONTADOR = :Contador"));
  cds.Params().CreateParam(ftInteger, QStringLiteral("Menu")).SetAsInteger(Menu);
  cds.Params().CreateParam(ftInteger, QStringLiteral("Contador")).SetAsInteger(Contador);
  cds.Open();
}

void FechaAgenda(TClientDataSet& cds) {
  cds.Params().Clear();
  cds.Close();
}

// Falls back to the executable's folder when there is no Aplicacao object or its working folder is
// empty.
QString PastaTrabalho() {
  QString pasta = Aplicacao ? Aplicacao->PastaTrabalho() : QString();
  if (pasta.isEmpty()) pasta = QCoreApplication::applicationDirPath();
  return pasta;
}

QString NomePrograma() { return QFileInfo(QCoreApplication::applicationFilePath()).fileName(); }

int Mes(TDateTime d) { return RetornaMes(d); }
int Ano(TDateTime d) { return RetornaAno(d); }

}  // namespace

// Appends to Config instead of replacing it, so the caller has to clear Config first, as
// GravaAgenda does.
void TdmFuncoesGerais::GravaConfiguracaoTela(QWidget* PForm, QWidget* PPai) {
  Config += TValoresTela::Grava(PForm, PPai, TFormaTela::Agenda);
}

void TdmFuncoesGerais::RestauraConfiguracaoTela(QWidget* PForm, QWidget* PPai) {
  TValoresTela::Restaura(PForm, PPai, Config, TFormaTela::Agenda);
}

// With PGravar true, inserts or updates the schedule row from the current control values; with
// false, deletes it, and a missing row is not an error. The dataset is closed on success and on an
// exception raised after it was opened.
void TdmFuncoesGerais::GravaAgenda(QWidget* PForm, QWidget* PPai, bool PGravar, int Contador, int Menu,
                                   const QString& Botao) {
  TClientDataSet& cds = *cdsAux;
  AbreAgenda(cds,
             QStringLiteral("FORMULARIO, CONTADOR, CONFIGURACAO, MENU, PANEL, BOTAO, EMPRESA, REVENDA, USUARIO, "
                            "FREQUENCIA, DIA_GERACAO, HORA_GERACAO, DIRETORIO, PERIODO, SITUACAO, PROGRAMA"),
             Menu, Contador);
  try {
    if (PGravar) {
      if (cds.IsEmpty())
        cds.Append();
      else
        cds.Edit();
      // Without this, the values left by an earlier save or restore would be stored in front of
      // the new ones.
      Config.clear();
      GravaConfiguracaoTela(PForm, PPai);
      cds.FieldByName(QStringLiteral("FORMULARIO"))->SetAsString(PForm ? PForm->objectName() : QString());
      cds.FieldByName(QStringLiteral("CONTADOR"))->SetAsInteger(Contador);
      cds.FieldByName(QStringLiteral("CONFIGURACAO"))->SetAsString(Config);
      cds.FieldByName(QStringLiteral("MENU"))->SetAsInteger(Menu);
      cds.FieldByName(QStringLiteral("PANEL"))->SetAsString(PPai ? PPai->objectName() : QString());
      cds.FieldByName(QStringLiteral("BOTAO"))->SetAsString(Botao);
      cds.FieldByName(QStringLiteral("EMPRESA"))->SetAsInteger(Aplicacao ? Aplicacao->Empresa() : 0);
      cds.FieldByName(QStringLiteral("REVENDA"))->SetAsInteger(Aplicacao ? Aplicacao->Revenda() : 0);
      cds.FieldByName(QStringLiteral("USUARIO"))->SetAsInteger(Aplicacao ? Aplicacao->Usuario() : 0);
      cds.FieldByName(QStringLiteral("SITUACAO"))->SetAsString(QStringLiteral("A"));
      cds.FieldByName(QStringLiteral("PROGRAMA"))->SetAsString(NomePrograma());
      // A null FREQUENCIA marks a row whose schedule was never filled in, such as one just
      // appended. Saving an existing schedule again therefore keeps its frequency, day, time,
      // folder and period, and refreshes only the form values and the fields above.
      if (cds.FieldByName(QStringLiteral("FREQUENCIA"))->IsNull()) {
        cds.FieldByName(QStringLiteral("FREQUENCIA"))->SetAsString(QStringLiteral("M"));
        cds.FieldByName(QStringLiteral("DIA_GERACAO"))->SetAsString(QStringLiteral("1"));
        cds.FieldByName(QStringLiteral("HORA_GERACAO"))->SetAsString(FormatDateTime(QStringLiteral("hh:nn:ss"), Now()));
        // The output folder of a new schedule is the program's working folder.
        cds.FieldByName(QStringLiteral("DIRETORIO"))->SetAsString(PastaTrabalho());
        cds.FieldByName(QStringLiteral("PERIODO"))->SetAsString(QStringLiteral("AU"));
      }
      cds.Post();
      // The standard after-post handling applied the change; a refused row stays pending.
      if (cds.ChangeCount() > 0) throw EDatabaseError(QStringLiteral("O agendamento não foi gravado."));
    } else if (!cds.IsEmpty()) {
      cds.Delete();
      if (cds.ChangeCount() > 0) throw EDatabaseError(QStringLiteral("O agendamento não foi excluído."));
    }
  } catch (...) {
    // An edit still open is abandoned before the dataset is closed, then the original exception
    // goes on to the caller.
    if (cds.State() == dsEdit || cds.State() == dsInsert) cds.Cancel();
    FechaAgenda(cds);
    throw;
  }
  FechaAgenda(cds);
}

// When no row matches, Config, the process number and the controls all stay as they were.
void TdmFuncoesGerais::RestauraAgenda(QWidget* PForm, QWidget* PPai, int Contador, int Menu) {
  TClientDataSet& cds = *cdsAux;
  AbreAgenda(cds, QStringLiteral("PROCESSO, CONFIGURACAO"), Menu, Contador);
  try {
    if (!cds.IsEmpty()) {
      Config = cds.FieldByName(QStringLiteral("CONFIGURACAO"))->AsString();
      const TField* processo = cds.FieldByName(QStringLiteral("PROCESSO"));
      // A null PROCESSO is passed on as -1. This is set before the controls are restored.
      if (Aplicacao) Aplicacao->SetProcessoAgenda(processo->IsNull() ? -1 : processo->AsInteger());
      RestauraConfiguracaoTela(PForm, PPai);
    }
  } catch (...) {
    FechaAgenda(cds);
    throw;
  }
  FechaAgenda(cds);
}

void TdmFuncoesGerais::AtualizaDatas(QWidget* PForm, QWidget* PPai, const QString& Tipo, TDateTime DataAnt) {
  AtualizaDatas(PForm, PPai, Tipo, DataAnt, Date());
}

void TdmFuncoesGerais::AtualizaDatas(QWidget* PForm, QWidget* PPai, const QString& Tipo, TDateTime DataAnt,
                                     TDateTime Hoje) {
  // A previous date of zero or less means there is nothing to measure from, so no control is
  // changed.
  if (DataAnt <= 0) return;
  // Dropping the time of day makes the shift a whole number of days: from 18:00 on the 10th to
  // 06:00 on the 11th counts as 1, not 0.5.
  AtualizaDatasPasso(PForm, PPai, Tipo, std::floor(DataAnt), std::floor(Hoje));
}

void TdmFuncoesGerais::AtualizaDatasPasso(QWidget* PForm, QWidget* PPai, const QString& Tipo, TDateTime DataAnt,
                                          TDateTime Hoje) {
  const double D = Hoje - DataAnt;
  // The year is compared too, so going from March of one year to March of the next counts as a
  // change.
  const bool mesMudou = Mes(Hoje) != Mes(DataAnt) || Ano(Hoje) != Ano(DataAnt);
  const QList<QWidget*> controles = TValoresTela::Controles(PForm, PPai);
  auto data = [](QWidget* w) { return dynamic_cast<TDatePicker*>(w); };
  // Finds the end picker paired with a start by name, anywhere under the form: dtIniVenda leads to
  // dtFimVenda. The match on "Ini" is case-sensitive and only its first occurrence is replaced;
  // with no match the result is null.
  auto fimDe = [PForm](const QString& nomeIni) -> TDatePicker* {
    QString nome = nomeIni;
    const int p = nome.indexOf(QStringLiteral("Ini"));
    if (p < 0) return nullptr;
    nome.replace(p, 3, QStringLiteral("Fim"));
    return PForm->findChild<TDatePicker*>(nome);
  };

  // Pass 1: start dates (every date for "AU"); containers are walked into here.
  for (QWidget* w : controles) {
    // Pickers without a date are skipped, so an empty filter stays empty.
    if (TDatePicker* dp = data(w); dp && dp->Date() > 0) {
      const QString nome = w->objectName().toUpper();
      if (Tipo == QLatin1String("AU")) {
        dp->SetDate(dp->Date() + D);
      } else if (nome.contains(QLatin1String("INI"))) {
        const TDateTime ini = dp->Date();
        if (Tipo == QLatin1String("ME")) {
          // The start moves by whole months and then snaps to the first day: with a difference of
          // two months, 5 January becomes 1 March. Within the same month it stays.
          if (mesMudou) dp->SetDate(RetornaInicioMes(SomaMeses(ini, CalculaDiferencaMeses(Hoje, DataAnt))));
        } else if (Tipo == QLatin1String("MD") || Tipo == QLatin1String("AM") || Tipo == QLatin1String("AD")) {
          // Without its end date the start stays.
          if (TDatePicker* fim = fimDe(w->objectName()); fim && fim->Date() > 0) {
            const TDateTime F = fim->Date();
            const TDateTime F2 = F + D;
            if (Tipo == QLatin1String("MD")) {
              // Here the end date shifted by D decides, not the run date: the start moves only
              // when that shift takes the end into another month.
              if (Mes(F2) != Mes(F)) dp->SetDate(RetornaInicioMes(SomaMeses(ini, CalculaDiferencaMeses(F2, F))));
            } else if (Tipo == QLatin1String("AM")) {
              // The year test uses the last day of the month the shifted end falls in, and the
              // start gains one year only if that day is in a different year from F.
              const TDateTime E = RetornaUltimoDia(SomaMeses(F, CalculaDiferencaMeses(F2, F)));
              // For "AD" the shifted end is tested directly: 20 December plus 15 days is 4
              // January, so the start moves one year ahead.
              if (Ano(E) != Ano(F)) dp->SetDate(SomaAnos(ini, 1));
            } else if (Ano(F2) != Ano(F)) {
              dp->SetDate(SomaAnos(ini, 1));
            }
          }
        }
      }
    }
    // The recursive call runs both passes for the nested container, with the same dates and
    // preset.
    if (TValoresTela::EhConteiner(w, PPai)) AtualizaDatasPasso(PForm, w, Tipo, DataAnt, Hoje);
  }

  // Pass 2: end dates, under this container only.
  if (Tipo == QLatin1String("AU")) return;
  // Ends move after the starts because "MD", "AM" and "AD" work out the start from the end's old
  // date.
  for (QWidget* w : controles) {
    TDatePicker* dp = data(w);
    if (!dp || dp->Date() <= 0 || !w->objectName().toUpper().contains(QLatin1String("FIM"))) continue;
    if (Tipo == QLatin1String("ME") || Tipo == QLatin1String("AM")) {
      // Snapping to the last day keeps month ends intact across months of different length: 28
      // February moved by one month becomes 31 March.
      if (mesMudou) dp->SetDate(RetornaUltimoDia(SomaMeses(dp->Date(), CalculaDiferencaMeses(Hoje, DataAnt))));
    } else if (Tipo == QLatin1String("MD") || Tipo == QLatin1String("AD") || Tipo == QLatin1String("AC")) {
      dp->SetDate(dp->Date() + D);
    }
  }
}
