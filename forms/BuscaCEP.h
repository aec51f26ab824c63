#pragma once
// "Consulta de C.E.P.": the modal search of a postal code of FAT_CEP by the start of the city
// and/or of the street. After OK the public results hold the chosen code and its address parts
// (all cleared on Cancel or OK without a row).
#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;
class QToolButton;
class TDBGridQel;
class TDataSource;
class TdmFaturamento;
class TClientDataSet;

class TfrmBuscaCEP : public QDialog {
 public:
  explicit TfrmBuscaCEP(QWidget* parent = nullptr, TdmFaturamento* Faturamento = nullptr);
  ~TfrmBuscaCEP() override;

  int CEP = 0;
  QString UF, Bairro, Cidade, TipoVia, Logradouro;

  void FormCreate();
  void FormShow();
  void FormClose();
  void SpdBuscaClick();
  void BtnLimparClick();
  void btnOkClick();
  void btnCancelarClick();
  void GrdCEPsDblClick() { btnOkClick(); }

  QLineEdit* EdtCidade;
  QLineEdit* EdtLogradouro;
  QToolButton* SpdBusca;
  QPushButton* BtnLimpar;
  TDBGridQel* GrdCEPs;
  QPushButton* btnOk;
  QPushButton* btnCancelar;
  TDataSource* dtsCEP;

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int r) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  TClientDataSet* Consulta() const;
  void LimpaResultados();
  TdmFaturamento* FFaturamento;
  bool FMostrado = false;
  bool FFechado = false;
};
