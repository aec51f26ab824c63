#pragma once
// The larger pick form: besides checking rows of a result grid it runs its own search from a
// text the user types (CampoBUSCA compared with LIKE to the text followed by "%", the text passed
// as a bound value), shows a detail grid for the current row (TemDetalhes) and collects chosen
// rows into a second grid (EscolhaSelecao) with "Seleciona" / "Remove". Its owner creates the
// fields (CriaCampos, CriaCamposDetalhe), the datasets (CriaDataSet) and the index (CriaIndice),
// gives the SQL pieces, shows it modally and reads the checked rows ("Sel") or the selected list.

#include <QDialog>
#include <QString>
#include <QStringList>

#include "platform/data/FieldTypes.h"
#include "platform/rtl/Component.h"
#include "util/StringLista.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStatusBar;
class QToolButton;
class TClientDataSet;
class TDataSet;
class TDataSource;
class TcxDBGridQel;
class TcxGridDBColumn;
class TcxGridDBTableView;

class TfrmBuscaUmRegistro : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmBuscaUmRegistro(QWidget* parent = nullptr);
  ~TfrmBuscaUmRegistro() override;

  // ---- Components ----
  QWidget* pnlSELECAO;
  QLabel* lblSeleciona;
  QLineEdit* edtSeleciona;
  QToolButton* SpdBuscaCli;
  QSplitter* splPrincipal;
  QWidget* pnlConsulta;
  TcxDBGridQel* cxdbgrdqelConsulta;
  TcxGridDBTableView* cxgrdtvConsulta;
  TcxGridDBColumn* columnCheck;
  QWidget* PanelBotoes;
  QWidget* pnlButtons;
  QPushButton* btnSelecionar;
  QPushButton* btnRemover;
  QPushButton* btnSelTodos;
  QPushButton* BitBtn2;
  QWidget* pnlDetalhe;
  TcxDBGridQel* cxgrdDetalhe;
  TcxGridDBTableView* cxgrdtvDetalhe;
  QWidget* pnlSelecionado;
  TcxDBGridQel* cxgrdSelecionado;
  TcxGridDBTableView* cxgrdtvSelecionado;
  QPushButton* btnMarcaTodos;
  QPushButton* btnNenhum;
  QPushButton* btnOk;
  QPushButton* btnCancelar;
  QStatusBar* StatusBar1;
  TClientDataSet* cdsConsRegistro;
  TClientDataSet* cdsConsDetalhe;
  TClientDataSet* cdsSelecionado;
  TDataSource* dtsConsRegistro;
  TDataSource* dtsConDetalhe;
  TDataSource* dtsSelecionado;

  // ---- Fields ----
  QString vIndice;
  QString SQL_Busca;
  QStringList LstCampos;
  QStringList LstCamposDetalhe;
  QStringList LstNomeCol;
  int iColuna = 0;
  int iColunaSelecao = 0;
  int iColunaDetalhe = 0;
  bool EscolhaSelecao = false;
  bool PermiteSelTodos = false;
  bool TemDetalhes = false;
  bool VAbrirOrdenada = false;
  bool SelecaoMultipla = false;
  QString LinhaSELECT, LinhaJOIN, CampoBUSCA, LinhaORDEM, LinhaSELECT_Detalhe;
  QString CamposSelecionados, NomeCampoSelecionados, SelecaoString, CamposChave;
  TStringLista ListaCamposChave;

  // ---- Operations ----
  void CriaCampos(const QString& TNome, TFieldType TTipo, int TTamanho, const QString& TCampoSQL = QString());
  void CriaCamposDetalhe(const QString& TNome, TFieldType TTipo, int TTamanho, const QString& TCampoSQL);
  void CriaDataSet();
  void CriaIndice(const QString& TIndice);
  void FinalizaSelecao();
  void SelecionaRegistros(const QString& RegSelecionados);

  void btnSelecionarClick();
  void btnRemoverClick();
  void BitBtn2Click();
  void btnSelTodosClick();
  void btnMarcaTodosClick();
  void btnNenhumClick();
  void columnCheckPropertiesChange();
  void cdsConsRegistroAfterScroll(TDataSet& DataSet);
  void edtSelecionaChange();
  void SpdBuscaCliClick();
  // Toggles "Sel" of the current row when the column is the check column.
  void grdConsultaCellClick(TcxGridDBColumn* Column);

  // The text the detail rows of the current result row are filtered with.
  QString FiltroDetalhe() const;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  virtual void FormShow();

 private:
  void Pesquisa();
  void MarcaTodos(bool valor);
  TcxGridDBColumn* NovaColuna(TcxGridDBTableView* view, const QString& nome, int posicao);

  TComponent FComponentes;  // owner of the datasets
};
