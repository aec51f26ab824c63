// Grid, chart and report-page services of the listing forms.
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "controls/cxDBGridQel.h"
#include "controls/cxGridDBChartView.h"
#include "controls/cxGridDBTableView.h"
#include "controls/cxGridDataController.h"
#include "general/functions/dmFuncoesGerais.h"
#include "platform/rtl/SysUtils.h"

// Serves the listing forms by laying out report pages, switching chart series, reading a grid's
// sort order and showing a legend panel. ImprimeGridGrafico always lays out the page through
// PadraoRelatorio before it previews, and ConfiguraGrafico uses TipoGrafico to show one kind of
// series at a time. The methods work on the controls they are given and keep nothing between
// calls.
void TdmFuncoesGerais::PadraoRelatorio(TdxGridReportLink& pLink, const QString& pTitulo, const QString& pUsuario,
                                       const QString& pEmpresa, const QString& pRevenda, const QString& pFiltro1,
                                       const QString& pFiltro2, const QString& pFiltro3, const QString& pFiltro4,
                                       const QString& pFiltro5) {
  // The margin grows with the header: 25000 for three filters, 28000 when the fourth is filled and
  // 31000 when the fifth is.
  pLink.TopMargin = 25000;
  if (!pFiltro4.isEmpty()) pLink.TopMargin = 28000;
  if (!pFiltro5.isEmpty()) pLink.TopMargin = 31000;
  pLink.ReportTitle.clear();

  QStringList& esquerda = pLink.PageHeader.Left;
  esquerda.clear();
  // The first three filters take a line even when empty, so this column has at least five lines.
  esquerda << QStringLiteral("Empresa: ") + pEmpresa << QStringLiteral("Revenda: ") + pRevenda << pFiltro1 << pFiltro2
           << pFiltro3;
  if (!pFiltro4.isEmpty()) esquerda << pFiltro4;
  if (!pFiltro5.isEmpty()) esquerda << pFiltro5;

  QStringList& centro = pLink.PageHeader.Center;
  centro.clear();
  // Blank lines push the title down as the filters grow: it is on the third line without filters 4
  // and 5, and on the fifth with both.
  centro << QString() << QString();
  if (!pFiltro4.isEmpty()) centro << QString();
  if (!pFiltro5.isEmpty()) centro << QString();
  centro << pTitulo;

  QStringList& direita = pLink.PageHeader.Right;
  direita.clear();
  direita << QStringLiteral("Página: [Página #]") << QStringLiteral("  Data: ") + DateTimeToStr(Now());

  pLink.PageFooter.Right.clear();
  pLink.PageFooter.Right << pUsuario;
}

void TdmFuncoesGerais::ImprimeGridGrafico(TdxGridReportLink& pLink, TcxGridLevel* pLevelChart, const QString& pTitulo,
                                          const QString& pUsuario, const QString& pEmpresa, const QString& pRevenda,
                                          const QString& pFiltro1, const QString& pFiltro2, const QString& pFiltro3,
                                          const QString& pFiltro4, const QString& pFiltro5) {
  PadraoRelatorio(pLink, pTitulo, pUsuario, pEmpresa, pRevenda, pFiltro1, pFiltro2, pFiltro3, pFiltro4, pFiltro5);
  // Only the chart level changes the scale; when another level is active the link keeps the mode
  // it had.
  if (pLevelChart && pLink.Component && pLink.Component->ActiveLevel == pLevelChart) pLink.ScaleMode = smAdjust;
  // The page goes back to fit-to-page even when the preview fails.
  struct RestauraEscalaGraficos {
    TdxGridReportLink& link;
    ~RestauraEscalaGraficos() { link.ScaleMode = smFit; }
  } restaura{pLink};
  pLink.Preview();
}

// Sets one series visible or hidden by whether its name contains pTipo, case-sensitively. An index
// out of range is ignored.
void TdmFuncoesGerais::TipoGrafico(const QString& pTipo, int pContador, TcxGridDBChartView* pView) {
  if (!pView || pContador < 0 || pContador >= pView->SeriesCount()) return;
  TcxGridDBChartSeries* s = pView->Series(pContador);
  s->Visible = s->Name.contains(pTipo);
}

// Items 0 to 2 leave only the series with the matching name part visible, and 3 shows them all.
// Any other item leaves the series as they are, but the level is still brought forward.
void TdmFuncoesGerais::ConfiguraGrafico(TcxGridLevel* pLevel, int pItem) {
  if (!pLevel) return;
  pLevel->Visible = true;
  TcxGridDBChartView* view = pLevel->ChartView;
  if (view) {
    const char* tipo = nullptr;
    switch (pItem) {
      case 0: tipo = "_VLR"; break;
      case 1: tipo = "_QTD"; break;
      case 2: tipo = "_PER"; break;
      default: break;
    }
    for (int i = 0; i < view->SeriesCount(); ++i) {
      if (tipo) {
        TipoGrafico(QString::fromLatin1(tipo), i, view);
      } else if (pItem == 3) {
        view->Series(i)->Visible = true;
      }
    }
  }
  pLevel->MakeVisible();
}

// Returns the field of the sorted column. With none sorted the result is empty and both reference
// parameters keep the caller's values.
QString TdmFuncoesGerais::RetornarIndiceCxGridQel(QString& AscDesc, bool& IndiceDefault,
                                                  const TcxGridDBTableView& Grade) {
  std::vector<TcxGridDBColumn*> colunas;
  for (int i = 0; i < Grade.ColumnCount(); ++i) colunas.push_back(Grade.Columns(i));
  // Only this local list is reordered, not the grid.
  std::stable_sort(colunas.begin(), colunas.end(),
                   [](TcxGridDBColumn* a, TcxGridDBColumn* b) { return a->Index() < b->Index(); });
  QString resultado;
  for (TcxGridDBColumn* c : colunas) {
    if (c->SortIndex < 0) continue;
    // There is no early exit: with several sorted columns, the one with the highest Index is
    // returned.
    resultado = c->FieldName;
    AscDesc = c->SortOrder == soDescending ? QStringLiteral("D") : QStringLiteral("A");
    IndiceDefault = true;
  }
  return resultado;
}

// Each limit belongs to the next band: 30 days is gray, 31 is teal. A null value counts as 0 and
// is black.
void TdmFuncoesGerais::CorDiasEstoque(int pColuna, const TcxGridTableDataCellViewInfo& pAViewInfo,
                                      TcxCanvas& pACanvas) {
  const QVariant v = pAViewInfo.Valor(pColuna);
  const double dias = v.isNull() ? 0.0 : v.toDouble();
  if (dias < 16) {
    pACanvas.FontColor = clBlack;
  } else if (dias < 31) {
    pACanvas.FontColor = clGray;
  } else if (dias < 61) {
    pACanvas.FontColor = clTeal;
  } else if (dias < 91) {
    pACanvas.FontColor = clBlue;
  } else {
    pACanvas.FontColor = clRed;
  }
}

// The button's object name selects the action; any other name does nothing.
void TdmFuncoesGerais::AgrupaExpandeGrid(QObject* pBotao, TcxGridDBTableView* pView) {
  if (!pBotao || !pView) return;
  const QString nome = pBotao->objectName();
  if (nome == QLatin1String("spdExpande"))
    pView->DataController()->FullExpand();
  else if (nome == QLatin1String("spdAgrupa"))
    pView->DataController()->FullCollapse();
}

// Borrows the panel for a modal dialog and gives it back hidden, at its old place.
void TdmFuncoesGerais::AbreFormLegenda(const QString& pCaption, QWidget* pPanel) {
  if (!pPanel) return;
  QWidget* paiAnterior = pPanel->parentWidget();
  const QPoint posAnterior = pPanel->pos();
  QDialog form;
  form.setObjectName(QStringLiteral("frmLegenda"));
  form.setWindowTitle(pCaption);
  form.setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  // Two extra pixels leave a border of one on each side, matching the move to (1, 1) below.
  form.setFixedSize(pPanel->width() + 2, pPanel->height() + 2);
  if (QScreen* tela = QGuiApplication::primaryScreen()) {
    const QRect g = tela->geometry();
    // A form 402 wide on a 1920 screen starts at 960 - 201 = 759.
    form.move(static_cast<int>(std::lround(g.width() / 2.0)) - static_cast<int>(std::lround(form.width() / 2.0)),
              static_cast<int>(std::lround(g.height() / 2.0)) - static_cast<int>(std::lround(form.height() / 2.0)));
  }
  pPanel->setParent(&form);
  pPanel->move(1, 1);
  // Needed because setParent hides the widget.
  pPanel->show();
  form.exec();
  pPanel->hide();
  // Must happen before form is destroyed, or the panel would be deleted with it as a child.
  pPanel->setParent(paiAnterior);
  // Comes after setParent, which resets the position.
  pPanel->move(posAnterior);
}
