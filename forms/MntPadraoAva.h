#pragma once
// "Form Manutenção Padrão Avançado": the base window of the register maintenance screens. A
// consultation page (filter and result tabs) and a maintenance page where one record of the
// client dataset behind dtsCadastro is edited through data-aware controls; the same keys, status
// line, totals of the result grid and the customization hook for every descendant.
//
// A descendant builds its controls, binds dtsCadastro, gives btnProcurar its click, sets
// PrimeiroCampo/PrimeiroCampoConsulta and calls FormCreate, FormShow and FormClose from its own.
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>
#include <memory>

class QLabel;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QToolButton;
class QKeyEvent;
class TDBGridQel;
class TDBNavigator;
class TDataSource;
class TPontoEntrada;
class TSQLDataSet;

class TfrmMntPadraoAva : public QWidget {
 public:
  explicit TfrmMntPadraoAva(QWidget* parent = nullptr);
  ~TfrmMntPadraoAva() override;

  // ---- Handlers ----
  virtual void FormCreate();
  virtual void FormShow();
  // Answers whether the window may close.
  virtual bool FormClose();
  void FormKeyDown(QKeyEvent* Key);
  // The shared key handler of the maintenance page; true when the key was used.
  bool DBEditKeyDown(QKeyEvent* Key);
  void EdtConsultaChange();
  void btnLimparClick();
  void btnFecharClick();
  void btnPontoEntradaClick();
  void grdResultadoDblClick();
  virtual void tabResultadoShow();
  void tabResultadoExit();
  virtual void tabManutencaoShow();
  void pnlCentralEnter();
  void SpbPadraoAvaClick();
  void dtsCadastroStateChange();

  // ---- Own operations ----
  bool VerificaFiltroPreenchido(QWidget* Parent) const;
  void LimpaCamposFiltro(QWidget* Parent);
  void AtribuiTeclasCampos(QWidget* Parent);
  bool FocaPrimeiroCampoEdicao(QWidget* Parent, bool SoChave);

  // Shows the page (and runs its show handler as the page control does).
  void MostraConsulta();
  void MostraResultado();
  void MostraManutencao();

  TPontoEntrada* PontoEntrada() const { return FPontoEntrada.get(); }

  // ---- Public fields ----
  int Substituto = 0;
  QWidget* PrimeiroCampo = nullptr;
  QWidget* PrimeiroCampoConsulta = nullptr;
  std::function<void()> PosConfirmacao;

  // ---- Components ----
  QTabWidget* pgePrincipal;
  QWidget* tabConsulta;
  QWidget* tabManutencao;
  QTabWidget* pgeConsulta;
  QWidget* tabFiltro;
  QWidget* tabResultado;
  QPushButton* btnProcurar;
  QPushButton* btnLimpar;
  QPushButton* btnFecharCon;
  TDBGridQel* grdResultado;
  QWidget* pnlPadraoAva;
  QToolButton* SpbPadraoAva;
  QLabel* labTotalizacao;
  QWidget* pnlCentral;
  QWidget* pnlNavigator;
  QToolButton* btnFechar;
  QToolButton* btnPontoEntrada;
  TDBNavigator* navManutencao;
  QStatusBar* barMsg;
  TDataSource* dtsCadastro;
  TDataSource* dtsItemSelec;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  // The window's own queries (look-up lists and the like): closed when the window closes.
  virtual std::vector<TSQLDataSet*> DataSetsJanela() const { return {}; }

 private:
  void MontaTela();
  bool Editando() const;
  bool bPvAchouDBEdit = false;
  bool FMostrado = false;
  bool FFechando = false;
  std::unique_ptr<TPontoEntrada> FPontoEntrada;
};
