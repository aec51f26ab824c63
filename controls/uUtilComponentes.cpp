/*
 * Gives the shared controls their date arithmetic, zebra painting, SQL adaptation and owner-form
 * lookup as free functions without shared mutable state. SomaAnosData relies on SomaMesesData,
 * which takes month lengths from RetornaDiasMes and its leap-year test. The SQL functions delegate
 * to the general adapters, except that AdaptaSQLBancoComponentes first does its own aggregate
 * spacing.
 */
#include "controls/uUtilComponentes.h"

#include <QMdiSubWindow>
#include <QPainter>
#include <QWidget>
#include <cmath>

#include "platform/data/DataSet.h"
#include "util/AdaptaSQLBanco.h"
#include "util/AjustaColunasPreco.h"
#include "util/QelTexto.h"

bool EhAnoBissexto(int Ano) { return (Ano % 4 == 0) && ((Ano % 100 != 0) || (Ano % 400 == 0)); }

int RetornaDiasMes(int Mes, int Ano) {
  static const int dias[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (Mes < 1 || Mes > 12) return 0;
  if (Mes == 2 && EhAnoBissexto(Ano)) return 29;
  return dias[Mes - 1];
}

TDateTime SomaMesesData(int Meses, TDateTime Data) {
  const int direcao = Meses < 0 ? -1 : 1;
  int ano = 0, mes = 0, dia = 0;
  DecodeDate(Data, ano, mes, dia);
  const int mesOriginal = mes;

  ano += Meses / 12;  // truncated toward zero, remainder with the sign of Meses
  mes += Meses % 12;
  // The remainder is at most 11 either way, so one correction is enough. January 2024 moved by -14
  // gives year 2023 and month -1, corrected to November 2022.
  if (mes < 1 || mes > 12) {
    ano += direcao;
    mes -= 12 * direcao;
  }
  const int diasMes = RetornaDiasMes(mes, ano);
  if (dia > diasMes) dia = diasMes;
  if (direcao < 0) {
    // Moving back from 30 April by one month gives 31 March, and from 28 February 31 January. The
    // test looks at the day after clamping but at the month before the move.
    const bool fimDeMes = mesOriginal != 2 ? (dia == 30 || dia == 31) : (dia == 28 || dia == 29);
    if (fimDeMes) dia = RetornaDiasMes(mes, ano);
  }
  return EncodeDate(ano, mes, dia) + std::fabs(Frac(Data));
}

TDateTime SomaAnosData(int Anos, TDateTime Data) { return SomaMesesData(Anos * 12, Data); }

int RetornaAnoQuatroDigitos(TDateTime Data) {
  int ano = 0, mes = 0, dia = 0;
  DecodeDate(Data, ano, mes, dia);
  if (ano < 100) ano += ano >= 50 ? 1900 : 2000;
  return ano;
}

int ContaOcorrenciasCaracter(const QString& Texto, QChar Caractere) { return static_cast<int>(Texto.count(Caractere)); }

QColor CorLinhaZebrada() { return QColor(223, 239, 255); }

bool PintaLinhaZebrada(int RecNo, QPainter& Canvas, const QRect& Rect, bool Selecionada,
                       const std::function<void()>& DesenhoPadrao) {
  if (RecNo % 2 != 0 || Selecionada) return false;
  // The background must be filled first; filling after the grid's own drawing would cover the
  // cell's content.
  Canvas.fillRect(Rect, CorLinhaZebrada());
  if (DesenhoPadrao) DesenhoPadrao();
  return true;
}

bool PintaLinhaZebrada(const TDataSet& DataSet, QPainter& Canvas, const QRect& Rect, bool Selecionada,
                       const std::function<void()>& DesenhoPadrao) {
  return PintaLinhaZebrada(DataSet.RecNo(), Canvas, Rect, Selecionada, DesenhoPadrao);
}

QString RemoveAcentosComponentes(const QString& Texto) { return RemoveAcentos(Texto); }

QString AjustaColunasPrecoComponentes(const QString& SQL, int Revenda, bool ForcaAjuste) {
  return AjustaColunasPreco(SQL, Revenda, ForcaAjuste);
}

QString MontaSubSelectPrecoComponentes(const QString& Coluna, const QString& Alias, int Revenda) {
  return MontaSubSelectPreco(Coluna, Alias, Revenda);
}

QString AdaptaSQLBancoComponentes(const QString& SQL, const QString& BancoDados, int Revenda, bool ForcaAjuste) {
  QString sql = AjustaColunasPrecoComponentes(SQL, Revenda, ForcaAjuste);
  // Other databases get the price-column rewrite only.
  if (BancoDados.toUpper() != QLatin1String("SQLSERVER")) return sql;

  // Aggregate spacing: the blank after the name goes, whatever follows it.
  static const char* const padroes[] = {" SUM ", ",SUM ", " COUNT ", ",COUNT ", " MIN ",
                                        ",MIN ", " MAX ", ",MAX ",   " AVG ",   ",AVG "};
  auto algumPresente = [&] {
    const QString upper = sql.toUpper();
    for (const char* p : padroes)
      if (upper.contains(QLatin1String(p))) return true;
    return false;
  };
  // One pass removes one blank per match, so several blanks need several passes: " sum  (x)"
  // becomes " SUM (x)" and then " SUM(x)". Each replacement shortens the text, which ends the
  // loop.
  while (algumPresente()) {
    for (const char* p : padroes) {
      const QString padrao = QString::fromLatin1(p);
      sql.replace(padrao, padrao.left(padrao.size() - 1), Qt::CaseInsensitive);
    }
  }
  // The rest of the steps are the general adapter's: its price rewrite leaves a rewritten text
  // alone and its own aggregate spacing finds nothing left to do. This copy keeps 15 aliases of
  // a sub-select's tables.
  return AdaptaSQLBancoAliases(sql, BancoDados, Revenda, ForcaAjuste, 15);
}

QWidget* FormDono(const QWidget* Controle) {
  if (!Controle) return nullptr;
  // The search starts at the parent, so a control that is itself a window is not its own owner.
  for (QWidget* w = Controle->parentWidget(); w; w = w->parentWidget()) {
    if (qobject_cast<QMdiSubWindow*>(w)) return w;  // a control placed straight in the sub-window
    // Testing the parent stops the climb at the form inside the sub-window, before the sub-window
    // itself or the main window is reached.
    if (w->isWindow() || qobject_cast<QMdiSubWindow*>(w->parentWidget())) return w;
  }
  return nullptr;
}

QString NomeFormDono(const QWidget* Controle) {
  const QWidget* form = FormDono(Controle);
  return form ? form->objectName() : QString();
}
