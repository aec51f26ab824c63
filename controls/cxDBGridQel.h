#pragma once
// The grid of the search and selection forms: one or more table views over data sources, a
// find panel, a fixed set of named styles with a zebra option, and each user's layouts of a
// view saved in GER_GRID_USUARIO (layout bytes of the view followed by a block with the style
// colours and the chart caption setting). The layout a view has when it is first painted is
// kept in memory, so LimpaConfiguracao can put the view back to it; at that first paint the
// user's layout 0 is loaded. The datasets the views show must outlive the grid (or be detached
// with SetDataSource(nullptr) before they go).

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "controls/EventosControles.h"
#include "controls/cxGridDBTableView.h"
#include "controls/cxStyle.h"

class QLineEdit;
class QLabel;
class QTableView;
class QTimer;
class TComponent;
class TDataSetModel;
class TSQLConnection;
class TcxGridDBChartView;
class TcxGridGroupModel;
class TcxGridLevel;
enum TcxGridDetailTabsPosition : int;

class TcxDBGridQel : public QWidget {
  Q_OBJECT
 public:
  explicit TcxDBGridQel(QWidget* parent = nullptr);
  ~TcxDBGridQel() override;

  // ---- Views ----
  // The first view created becomes the active one.
  TcxGridDBTableView* CreateView(const QString& name);
  int ViewCount() const { return static_cast<int>(m_views.size()); }
  TcxGridDBTableView* Views(int i) const { return m_views.at(static_cast<size_t>(i)).get(); }
  TcxGridDBTableView* ActiveView() const { return m_ativa; }
  void SetActiveView(TcxGridDBTableView* view);

  // ---- Levels and charts ----
  // The level shown (set by TcxGridLevel::MakeVisible; nullptr: the active table view).
  TcxGridLevel* ActiveLevel = nullptr;
  // Where the root level shows the tabs of its detail levels (0: none).
  TcxGridDetailTabsPosition RootLevelDetailTabsPosition{};
  // The standard chart look: no legend, tool box without border with its customize button and
  // diagram selector, and the root level's detail tabs at the top.
  void SetarPadraoGraficoQel(TcxGridDBChartView* grafico);

  // ---- Published ----
  int Usuario() const { return fUsuario; }
  void SetUsuario(int v) { fUsuario = v; }
  int Contador() const { return fContador; }
  void SetContador(int v) { fContador = v; }
  int Idioma() const { return fIdioma; }
  void SetIdioma(int v) { fIdioma = v; }
  TSQLConnection* SQLConnection() const { return fSQLConnection; }
  void SetSQLConnection(TSQLConnection* c) { fSQLConnection = c; }
  const QString& Tecnologia() const { return fTecnologia; }
  void SetTecnologia(const QString& v) { fTecnologia = v; }
  TComponent* RemoteServer() const { return fRemoteServer; }
  void SetRemoteServer(TComponent* v) { fRemoteServer = v; }
  bool Zebrar() const { return fZebrar; }
  void SetZebrar(bool v) { AjustaZebra(v); }
  const QString& ArqExcelExporta() const { return fsPvNomeArquivoExcel; }
  void SetArqExcelExporta(const QString& v) { fsPvNomeArquivoExcel = v; }
  const QString& ArqHTMLExporta() const { return fsPvNomeArquivoHTML; }
  void SetArqHTMLExporta(const QString& v) { fsPvNomeArquivoHTML = v; }
  TNotifyEvent AfterRestore;

  // Owner name stored as NOME_UNIT; searched again before each save or load while empty.
  QString NomeFormPai;
  // While true, every paint sets the active view up once (RestauraConfiguracaoPadrao).
  bool RestauraConfig = true;

  // ---- Styles ----
  TcxStyle cxEstiloTitulo{QStringLiteral("cxEstiloTitulo")};
  TcxStyle cxEstiloGrupo{QStringLiteral("cxEstiloGrupo")};
  TcxStyle cxEstiloLinha{QStringLiteral("cxEstiloLinha")};
  TcxStyle cxEstiloTotalTitulo{QStringLiteral("cxEstiloTotalTitulo")};
  TcxStyle cxEstiloGraficoLegenda{QStringLiteral("cxEstiloGraficoLegenda")};
  TcxStyle cxEstiloZebrado{QStringLiteral("cxEstiloZebrado"), 15918295};
  TcxStyle cxEstiloNormal{QStringLiteral("cxEstiloNormal"), clWhite};

  void SetarVariaveisPadrao();
  // The style assignment of the active table view and, when the active level shows a chart, the
  // chart caption setting (cxEstiloGraficoLegenda's tag) on the chart's diagrams.
  void AjustaPropriedadesDefault(bool bLcReiniciaCores);
  void AjustaZebra(bool Value);
  // The block of the current style colours and chart setting, as stored after the layout.
  QString StringConfigAuxiliar() const;
  // Text between <Tag> and </Tag>; without the opening tag "0" for LEG-BKG-VALOR and
  // "clDefault" for any other tag.
  static QString ObtemTagConfiguracao(const QString& Texto, const QString& sLcTagIni);

  // Saves the active view's layout as (Usuario, NomeFormPai, view name, Contador): the old row
  // is replaced in one transaction, so a failed save keeps it whole. With bLcSomenteUpdate only
  // an existing row is changed. False without a connection. Failures raise.
  bool GravaPadraoGrid(bool bLcSomenteUpdate);
  // Loads that row into the active view (true whenever the query ran). False without an open
  // connection. Failures raise.
  bool RestauraPadraoGrid();
  // Once per view: keeps its current layout in memory and loads the user's layout 0.
  void RestauraConfiguracaoPadrao();
  // Puts the active view back to its layout kept in memory (nothing for a view never set up).
  void LimpaConfiguracao();
  void AfterRestoreConf(QObject* Sender);
  // The owner name: objectName of the form that holds the grid (the MDI form, not the main
  // window around it).
  QString BuscaNomeFormPai() const;

  // ---- Parts ----
  QTableView* TableView() const { return m_tabela; }
  QLineEdit* FindPanel() const { return m_busca; }
  TDataSetModel* Model() const { return m_modelo; }
  // The find text in force (applied FindPanelDelay ms after typing stops, or at once by Enter).
  QString TextoBusca() const;
  void AplicaBusca();
  // The dataset row shown in a grid row (-1 for a group row).
  int RecNoDaLinha(int linha) const;
  // The grouped display; the table shows it while the active view has grouping columns.
  TcxGridGroupModel* GroupModel() const { return m_agrupado; }
  bool Agrupada() const;

  // Called by the views when their columns or options change.
  void ViewChanged(TcxGridDBTableView* view);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AjustaLegendaGrafico(TcxGridDBChartView& grafico) const;
  void Sincroniza();
  void AplicaEstilos();
  void AtualizaTecnologia();
  QString Texto(const char* portugues, const char* espanhol) const;
  void Marca(int linha, int coluna, bool marcado);
  QVariant Dado(int linha, int coluna, int role) const;
  void ColunaMovida();
  void ColunaClicada(int secao);
  void MenuColunas(const QPoint& pos);
  void AjustaAgrupamento();
  void ExibeModelo(QAbstractItemModel* modelo);
  void MarcaGrupos();
  int LinhaModelo(int linhaTabela) const;
  int LinhaTabela(int linhaModelo) const;

  int fUsuario = 0;
  int fContador = 0;
  int fIdioma = 1;
  TSQLConnection* fSQLConnection = nullptr;
  QString fTecnologia;
  TComponent* fRemoteServer = nullptr;
  bool fZebrar = false;
  QString fsPvNomeArquivoExcel;
  QString fsPvNomeArquivoHTML;
  QString sPvListaAbasCriadas;
  QByteArray sPvConfiguracoes;

  std::vector<std::unique_ptr<TcxGridDBTableView>> m_views;
  TcxGridDBTableView* m_ativa = nullptr;
  QLineEdit* m_busca;
  QTableView* m_tabela;
  TDataSetModel* m_modelo;
  TcxGridGroupModel* m_agrupado;
  QLabel* m_semDados;  // shown over the empty view
  void AtualizaSemDados();
  QTimer* m_atrasoBusca;
  std::vector<TcxGridDBColumn*> m_mostradas;  // the columns of the model, in order
  bool m_sincronizando = false;
  bool m_restaurando = false;
};
