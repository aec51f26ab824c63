#pragma once
// The dialog in which the user picks rows for the record-selection component and the lookup
// edit. Its owner creates the grid columns (CriaCamposGrid) and the fields (CriaCampos) of the
// in-memory dataset cdsConsRegistro, creates it (CriaDataSet), fills the rows, shows the dialog
// modally and reads the checked rows ("Sel") or the current row. With SelecaoMultipla the first
// column is the check column "Sel." and "&Todos" / "&Nenhum" check or clear every row (only the
// rows passing the find panel's text when it holds one).
//
// The dialog also owns the inactive-rows filter (VerificaColunaInativo): on a maintenance screen
// (the menu entry in use has TIPO_TELA "M" in GER_MENU) the SELECT of a pick-list leaves out the
// rows flagged INATIVO_CONSULTAS = 'S'.

#include <QDialog>
#include <QString>
#include <QStringList>

#include "platform/data/FieldTypes.h"
#include "platform/rtl/Component.h"
#include "util/StringLista.h"

class QPushButton;
class QStatusBar;
class TClientDataSet;
class TDataSource;
class TSQLDataSet;
class TcxDBGridQel;
class TcxGridDBColumn;
class TcxGridDBTableView;

class TfrmFindRegistro : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmFindRegistro(QWidget* parent = nullptr);
  ~TfrmFindRegistro() override;

  // ---- Components ----
  TcxDBGridQel* cxdbgrdqelConsulta;
  TcxGridDBTableView* cxgrdbtblvwConsulta;
  TcxGridDBColumn* columnCheck;
  QPushButton* btnMarcaTodos;
  QPushButton* btnNenhum;
  QPushButton* btnOk;
  QPushButton* btnCancelar;
  QStatusBar* StatusBar1;
  TClientDataSet* cdsConsRegistro;
  TDataSource* dtsConsRegistro;
  TSQLDataSet* sdsBuscaInativo;
  TClientDataSet* cdsBuscaInativo;  // remote path: provider "dspBuscaInativo"

  // ---- Fields ----
  QString vIndice;
  QStringList LstCampos;
  QStringList LstCamposDetalhe;
  QStringList LstNomeCol;
  bool EscolhaSelecao = false;
  bool TemDetalhes = false;
  bool VAbrirOrdenada = false;
  bool SelecaoMultipla = false;
  QString LinhaSELECT, LinhaJOIN, LinhaORDEM, LinhaSELECT_Detalhe;
  QString CamposSelecionados, NomeCampoSelecionados, CamposChave;
  QString SelecaoString;
  QString Tecnologia;
  QString BancoDados;
  TStringLista ListaCamposChave;
  // Showing the dialog moves to the first row; an owner that placed the dataset on a row of
  // its own clears it.
  bool IrParaPrimeiro = true;

  // ---- Operations ----
  void CriaCamposGrid(const QString& TituloCampo, int Index);
  void CriaCampos(const QString& TNome, TFieldType TTipo, int TTamanho, const QString& TCampoSQL = QString());
  void CriaDataSet();
  void CriaIndice(const QString& TIndice);
  void FinalizaSelecao();
  void SelecionaRegistros(const QString& RegSelecionados);
  // The inactive-rows filter: the conditions inserted into pCommandText as written.
  QString VerificaColunaInativo(const QString& pCommandText);
  bool VerificaTipoTelaManutencao();

  void btnMarcaTodosClick();
  void btnNenhumClick();
  void cxgrdbtblvwConsultaColumn1PropertiesChange();

  // The checking shared by the pick forms: checks the rows of cds whose ListaCamposChave fields
  // match an entry of RegSelecionados ("-1": the remembered SelecaoString).
  static void MarcaSelecionados(TClientDataSet& cds, const TStringLista& ListaCamposChave, QString& SelecaoString,
                                const QString& RegSelecionados);
  // "&Todos" / "&Nenhum": sets "Sel" to valor on the rows of cds that grade shows (every row
  // while the find panel is empty, from the last one with doUltimo), with visao detached
  // meanwhile. visao gets fonte back (also when a row fails) and cds ends on its first row.
  static void MarcaTodosRegistros(TClientDataSet& cds, TcxDBGridQel& grade, TcxGridDBTableView& visao,
                                  TDataSource* fonte, bool valor, bool doUltimo = false);

 protected:
  void showEvent(QShowEvent* event) override;
  virtual void FormShow();

 private:
  void MarcaTodos(bool valor);

  TComponent FComponentes;  // owner of the datasets
};
