#pragma once
// The chart side of the dealership grid: a chart view over a data source (one bar series per
// value field, the categories from one field), the grid levels that hold the views, the cell
// drawing context of a table view, and the grid report link (the printed page: margins, title,
// header and footer parts, scale mode) that renders the active level to PDF.

#include <QChartView>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "controls/CoresQel.h"

class TDataSource;
class TcxDBGridQel;
class TcxGridDBTableView;
class TcxGridLevel;

enum TcxChartPartPosition { cppDefault, cppNone, cppLeft, cppTop, cppRight, cppBottom };
enum TcxChartToolBoxBorder { tbDefault, tbNone, tbSingle };
enum TcxGridDetailTabsPosition : int { dtpNone, dtpLeft, dtpTop };

// Where each diagram writes the value captions of its points.
enum TcxGridChartColumnDiagramValueCaptionPosition { cdvcpNone, cdvcpInsideBase, cdvcpCenter, cdvcpInsideEnd, cdvcpOutsideEnd };
enum TcxGridChartPieDiagramValueCaptionPosition {
  pdvcpNone,
  pdvcpCenter,
  pdvcpInsideEnd,
  pdvcpOutsideEnd,
  pdvcpOutsideEndWithLeaderLines
};
enum TcxGridChartLineDiagramValueCaptionPosition { ldvcpNone, ldvcpLeft, ldvcpAbove, ldvcpRight, ldvcpBelow, ldvcpCenter };

// The value settings of one diagram of a chart view.
template <class TPosicao>
struct TcxGridChartDiagramValues {
  TPosicao CaptionPosition{};
};
template <class TPosicao>
struct TcxGridChartDiagram {
  TcxGridChartDiagramValues<TPosicao> Values;
};

class TcxGridDBChartSeries {
 public:
  QString Name;       // component name (serQtd_QTD, serVal_VLR, ...)
  QString FieldName;  // the value field
  QString DisplayText;
  bool Visible = true;
};

class TcxGridDBChartView : public QChartView {
  Q_OBJECT
 public:
  explicit TcxGridDBChartView(const QString& name, QWidget* parent = nullptr);
  ~TcxGridDBChartView() override;

  TcxGridDBChartSeries* CreateSeries(const QString& name, const QString& fieldName,
                                     const QString& displayText = QString());
  int SeriesCount() const { return static_cast<int>(m_series.size()); }
  TcxGridDBChartSeries* Series(int i) const { return m_series.at(static_cast<size_t>(i)).get(); }

  TDataSource* DataSource = nullptr;
  QString CategoryFieldName;  // the field that names each bar group
  TcxGridLevel* Level = nullptr;

  // Look
  TcxChartPartPosition LegendPosition = cppDefault;
  TcxChartToolBoxBorder ToolBoxBorder = tbDefault;
  bool ToolBoxCustomizeButton = false;
  bool ToolBoxDiagramSelector = false;

  // The diagrams of the view with their value captions (none at creation). The view draws its
  // series as columns (vertical bars), with the column diagram's captions.
  TcxGridChartDiagram<TcxGridChartColumnDiagramValueCaptionPosition> DiagramColumn;
  TcxGridChartDiagram<TcxGridChartColumnDiagramValueCaptionPosition> DiagramBar;
  TcxGridChartDiagram<TcxGridChartPieDiagramValueCaptionPosition> DiagramPie;
  TcxGridChartDiagram<TcxGridChartLineDiagramValueCaptionPosition> DiagramLine;
  TcxGridChartDiagram<TcxGridChartLineDiagramValueCaptionPosition> DiagramArea;

  // Builds the chart again from the data source and the visible series (the dataset keeps its
  // position).
  void Refresh();

 private:
  std::vector<std::unique_ptr<TcxGridDBChartSeries>> m_series;
};

// A level of the grid: the view it shows (a table view or a chart view) and whether its tab is
// offered.
class TcxGridLevel {
 public:
  TcxGridLevel(TcxDBGridQel* grid, const QString& name) : Grid(grid), Name(name) {}
  TcxDBGridQel* Grid;
  QString Name;
  bool Visible = true;
  TcxGridDBTableView* TableView = nullptr;
  TcxGridDBChartView* ChartView = nullptr;
  // Makes this the grid's active level (a chart view is refreshed and raised).
  void MakeVisible();
};

// The canvas of a custom-drawn cell: what the handler may change.
struct TcxCanvas {
  TColor FontColor = clBlack;
};

// The cell being drawn: the values of its record, by column index of its view.
struct TcxGridTableDataCellViewInfo {
  std::vector<QVariant> Valores;
  QVariant Valor(int coluna) const {
    return coluna >= 0 && coluna < static_cast<int>(Valores.size()) ? Valores[static_cast<size_t>(coluna)] : QVariant();
  }
};

enum TdxScaleMode { smAdjust, smFit };

struct TdxPageParte {
  QStringList Left, Center, Right;
};

// The printed page of a grid. Margins in thousandths of a millimetre. Page header and footer
// texts may hold "[Página #]" (the page number).
class TdxGridReportLink {
 public:
  explicit TdxGridReportLink(TcxDBGridQel* component = nullptr) : Component(component) {}
  TcxDBGridQel* Component;
  QString ReportTitle;
  int TopMargin = 25000;
  int BottomMargin = 25000;
  int LeftMargin = 12700;
  int RightMargin = 12700;
  TdxPageParte PageHeader, PageFooter;
  TdxScaleMode ScaleMode = smFit;
  // The preview: shown by Preview. Without a handler the page is written to PreviewFileName
  // (PDF); a run without either does nothing.
  std::function<void(TdxGridReportLink&)> OnPreview;
  QString PreviewFileName;
  void Preview();
  // Writes the page (header, the active level's chart or rows, footer) as PDF. False (file left
  // untouched) when it cannot be written.
  bool ExportaPDF(const QString& arquivo) const;
};
