/*
 * Draws a dataset as a bar chart, brings a grid level's chart or table to the front, and prints
 * the active level to PDF. Refresh reads the series, caption and legend settings only while it
 * runs and puts the result in a new chart, so MakeVisible applies the grid's settings first and
 * refreshes afterwards. ExportaPDF renders the chart the view already holds, or walks the table
 * view's dataset row by row. Both dataset walks move the cursor that other users of the dataset
 * share, and put it back at the end.
 */
#include "controls/cxGridDBChartView.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCoreApplication>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QValueAxis>

#include "controls/DataSource.h"
#include "controls/cxDBGridQel.h"
#include "controls/cxGridDBTableView.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

TcxGridDBChartView::TcxGridDBChartView(const QString& name, QWidget* parent) : QChartView(parent) {
  setObjectName(name);
  setRenderHint(QPainter::Antialiasing);
}

TcxGridDBChartView::~TcxGridDBChartView() = default;

// The view owns the series through a unique_ptr, so the returned pointer stays valid when later
// calls make the vector grow. An empty displayText falls back to the field name. The bars appear
// at the next Refresh.
TcxGridDBChartSeries* TcxGridDBChartView::CreateSeries(const QString& name, const QString& fieldName,
                                                       const QString& displayText) {
  auto s = std::make_unique<TcxGridDBChartSeries>();
  s->Name = name;
  s->FieldName = fieldName;
  s->DisplayText = displayText.isEmpty() ? fieldName : displayText;
  m_series.push_back(std::move(s));
  return m_series.back().get();
}

void TcxGridDBChartView::Refresh() {
  auto* grafico = new QChart();
  auto* barras = new QBarSeries(grafico);
  QStringList categorias;
  TDataSet* ds = DataSource ? DataSource->DataSet() : nullptr;
  if (ds && ds->Active()) {
    // The loop below moves the dataset's own cursor, so the record number is kept here and set
    // again after the loop.
    const int posicao = ds->RecNo();
    std::vector<QBarSet*> conjuntos;
    for (const auto& s : m_series) {
      // A hidden series, or one whose field the dataset lacks, gets no bar set. The record loop
      // must apply the same test, because it finds the sets by counting the accepted series: with
      // A hidden and B and C visible, B is set 0 and C is set 1.
      if (!s->Visible || !ds->FindField(s->FieldName)) continue;
      auto* c = new QBarSet(s->DisplayText);
      conjuntos.push_back(c);
      barras->append(c);
    }
    ds->First();
    while (!ds->Eof()) {
      TField* cat = CategoryFieldName.isEmpty() ? nullptr : ds->FindField(CategoryFieldName);
      // Without a category field, or when the dataset does not have it, the record number labels
      // the group.
      categorias << (cat ? cat->AsString() : QString::number(ds->RecNo()));
      size_t i = 0;
      for (const auto& s : m_series) {
        if (!s->Visible || !ds->FindField(s->FieldName)) continue;
        conjuntos[i++]->append(ds->FieldByName(s->FieldName)->AsFloat());
      }
      ds->Next();
    }
    // A RecNo of zero or less names no record to go back to, so the cursor is then left where the
    // loop ended.
    if (posicao > 0) ds->SetRecNo(posicao);
  }
  switch (DiagramColumn.Values.CaptionPosition) {
    case cdvcpNone: barras->setLabelsVisible(false); break;
    case cdvcpInsideBase: barras->setLabelsPosition(QAbstractBarSeries::LabelsInsideBase); break;
    case cdvcpCenter: barras->setLabelsPosition(QAbstractBarSeries::LabelsCenter); break;
    case cdvcpInsideEnd: barras->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd); break;
    case cdvcpOutsideEnd: barras->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd); break;
  }
  // Choosing a position does not make the labels visible, so they are switched on separately for
  // every position except cdvcpNone.
  if (DiagramColumn.Values.CaptionPosition != cdvcpNone) barras->setLabelsVisible(true);
  grafico->addSeries(barras);
  auto* eixoX = new QBarCategoryAxis(grafico);
  eixoX->append(categorias);
  grafico->addAxis(eixoX, Qt::AlignBottom);
  // An axis can be attached only when both it and the series already belong to the chart, hence
  // addSeries and addAxis come first.
  barras->attachAxis(eixoX);
  auto* eixoY = new QValueAxis(grafico);
  grafico->addAxis(eixoY, Qt::AlignLeft);
  barras->attachAxis(eixoY);
  switch (LegendPosition) {
    case cppNone: grafico->legend()->hide(); break;
    case cppLeft: grafico->legend()->setAlignment(Qt::AlignLeft); break;
    case cppTop: grafico->legend()->setAlignment(Qt::AlignTop); break;
    case cppBottom: grafico->legend()->setAlignment(Qt::AlignBottom); break;
    case cppRight:
    // cppDefault shares the case of cppRight, so a view whose legend was never configured shows it
    // on the right.
    case cppDefault: grafico->legend()->setAlignment(Qt::AlignRight); break;
  }
  // setChart takes ownership of the new chart and hands the previous one back to the caller, so
  // the old chart is deleted here, and only after it has been replaced.
  QChart* antigo = chart();
  setChart(grafico);
  delete antigo;
}

// A chart view takes precedence over a table view when the level has both. A level without a grid
// can still show its chart, but a table view is activated through the grid and needs one.
void TcxGridLevel::MakeVisible() {
  Visible = true;
  if (Grid) Grid->ActiveLevel = this;
  if (ChartView) {
    // The grid's stored caption setting reaches the chart it shows.
    if (Grid) Grid->AjustaPropriedadesDefault(false);
    ChartView->Refresh();
    ChartView->show();
    ChartView->raise();
  } else if (Grid && TableView) {
    Grid->SetActiveView(TableView);
  }
}

void TdxGridReportLink::Preview() {
  if (OnPreview) {
    OnPreview(*this);
  } else if (!PreviewFileName.isEmpty()) {
    ExportaPDF(PreviewFileName);
  }
}

namespace {

// Joins the lines of one header or footer part and puts the page number in place of each marker:
// on page 3, "Folha [Página #]" becomes "Folha 3".
QString TextoParteGridReportLink(const QStringList& linhas, int pagina) {
  QString t = linhas.join(QLatin1Char('\n'));
  t.replace(QStringLiteral("[Página #]"), QString::number(pagina));
  return t;
}

}  // namespace

bool TdxGridReportLink::ExportaPDF(const QString& arquivo) const {
  // QSaveFile writes to a temporary file and replaces the target only in commit(), so the early
  // returns below leave an existing file as it was.
  QSaveFile saida(arquivo);
  if (!saida.open(QIODevice::WriteOnly)) return false;
  {
    QPdfWriter pdf(&saida);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    // The link keeps thousandths of a millimetre, so the default 12700 becomes 12.7 mm and 25000
    // becomes 25 mm.
    pdf.setPageMargins(QMarginsF(LeftMargin / 1000.0, TopMargin / 1000.0, RightMargin / 1000.0, BottomMargin / 1000.0),
                       QPageLayout::Millimeter);
    pdf.setResolution(96);
    QPainter p;
    if (!p.begin(&pdf)) return false;
    const QRect area = p.viewport();
    const int altLinha = p.fontMetrics().height();
    int pagina = 1;
    // Draws the header, footer and title of the current page and returns the vertical range left
    // for the body. With 15-pixel lines and a one-line header, the header's bottom() is 14 and the
    // body starts at 29, or at 59 when there is a title. The body ends one line above the footer.
    // It has to run once per page, after pagina is updated.
    auto cabecalho = [&]() {
      const int linhasCab = static_cast<int>(std::max({PageHeader.Left.size(), PageHeader.Center.size(), PageHeader.Right.size()}));
      // An empty header still takes the height of one line, so the body starts where it would with
      // a one-line header.
      const QRect cab(0, 0, area.width(), altLinha * std::max(linhasCab, 1));
      p.drawText(cab, Qt::AlignLeft | Qt::AlignTop, TextoParteGridReportLink(PageHeader.Left, pagina));
      p.drawText(cab, Qt::AlignHCenter | Qt::AlignTop, TextoParteGridReportLink(PageHeader.Center, pagina));
      p.drawText(cab, Qt::AlignRight | Qt::AlignTop, TextoParteGridReportLink(PageHeader.Right, pagina));
      const int linhasRod = static_cast<int>(std::max({PageFooter.Left.size(), PageFooter.Center.size(), PageFooter.Right.size()}));
      const QRect rod(0, area.height() - altLinha * std::max(linhasRod, 1), area.width(), altLinha * std::max(linhasRod, 1));
      p.drawText(rod, Qt::AlignLeft | Qt::AlignBottom, TextoParteGridReportLink(PageFooter.Left, pagina));
      p.drawText(rod, Qt::AlignHCenter | Qt::AlignBottom, TextoParteGridReportLink(PageFooter.Center, pagina));
      p.drawText(rod, Qt::AlignRight | Qt::AlignBottom, TextoParteGridReportLink(PageFooter.Right, pagina));
      int y = cab.bottom() + altLinha;
      if (!ReportTitle.isEmpty()) {
        p.drawText(QRect(0, y, area.width(), altLinha), Qt::AlignHCenter, ReportTitle);
        y += 2 * altLinha;
      }
      return std::pair<int, int>(y, rod.top() - altLinha);
    };
    auto [y, fim] = cabecalho();
    TcxGridLevel* nivel = Component ? Component->ActiveLevel : nullptr;
    if (nivel && nivel->ChartView) {
      // The chart is laid out again at the size it gets on the page: its own (natural) size
      // with smAdjust, the whole free area with smFit; then drawn as vectors.
      QRect alvo(0, y, area.width(), std::max(fim - y, altLinha));
      if (ScaleMode == smAdjust)
        alvo.setSize(nivel->ChartView->size().boundedTo(alvo.size()));
      if (!nivel->ChartView->chart()->scene()) nivel->ChartView->Refresh();
      QChart* grafico = nivel->ChartView->chart();
      const QSizeF tamanhoAnterior = grafico->size();
      grafico->resize(alvo.size());
      // Activating the layout and delivering the posted events lets the pending relayout finish
      // before the scene is rendered at the new size. The on-screen size is put back afterwards.
      if (grafico->layout()) grafico->layout()->activate();
      QCoreApplication::sendPostedEvents();
      grafico->scene()->render(&p, alvo, grafico->sceneBoundingRect(), Qt::IgnoreAspectRatio);
      grafico->resize(tamanhoAnterior);
    } else if (Component && Component->ActiveView() && Component->ActiveView()->DataSource() &&
               Component->ActiveView()->DataSource()->DataSet()) {
      TcxGridDBTableView* v = Component->ActiveView();
      TDataSet* ds = v->DataSource()->DataSet();
      const auto colunas = v->VisibleColumns();
      // All columns get the same width, whatever their Width says. The division drops the
      // remainder: 700 pixels for 3 columns gives 233 each.
      const int largura = colunas.empty() ? area.width() : area.width() / static_cast<int>(colunas.size());
      // Writes one table row, with texto supplying each cell. The space is checked before drawing,
      // so a row that does not fit opens a new page, and cabecalho then gives y and fim for that
      // page.
      auto linha = [&](const std::function<QString(TcxGridDBColumn*)>& texto) {
        if (y + altLinha > fim) {
          pdf.newPage();
          ++pagina;
          std::tie(y, fim) = cabecalho();
        }
        int x = 0;
        for (TcxGridDBColumn* c : colunas) {
          p.drawText(QRect(x, y, largura, altLinha), Qt::AlignLeft, texto(c));
          x += largura;
        }
        y += altLinha;
      };
      // The caption row comes before the Active() test, so a closed dataset still prints its
      // column captions.
      linha([](TcxGridDBColumn* c) { return c->Caption.isEmpty() ? c->FieldName : c->Caption; });
      if (ds->Active()) {
        const int posicao = ds->RecNo();
        ds->First();
        while (!ds->Eof()) {
          linha([ds](TcxGridDBColumn* c) {
            TField* f = ds->FindField(c->FieldName);
            return f ? f->DisplayText() : QString();
          });
          ds->Next();
        }
        if (posicao > 0) ds->SetRecNo(posicao);
      }
    }
    // The painter has to finish and the writer has to be destroyed at the end of this block before
    // commit() closes the file they write to.
    p.end();
  }
  return saida.commit();
}

// Accepts a null chart view, in which case only the tab position is set. The current chart's
// legend is hidden directly because LegendPosition has no effect until the next Refresh.
void TcxDBGridQel::SetarPadraoGraficoQel(TcxGridDBChartView* grafico) {
  if (grafico) {
    grafico->LegendPosition = cppNone;
    grafico->ToolBoxBorder = tbNone;
    grafico->ToolBoxCustomizeButton = true;
    grafico->ToolBoxDiagramSelector = true;
    if (grafico->chart()) grafico->chart()->legend()->hide();
  }
  RootLevelDetailTabsPosition = dtpTop;
}
