#pragma once
// "Manutenção de C.E.P.": the postal-code register FAT_CEP on the generic maintenance window,
// with the municipality-code check and the copy of a municipality's ISSQN rate to other cities.
// The edited dataset is the billing module's postal-code register (cdsCEPCad): while the window
// is open its before-post runs the window's checks and then the billing module's own (date of
// change and audit); both of the dataset's handlers are put back when the window closes.
#include <QString>
#include <array>
#include <memory>

#include "forms/MntPadraoAva.h"
#include "platform/data/DataSet.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;
class TClientDataSet;
class TDBEdit;
class TDBEditNumero;
class TDBEditSelRegistro;
class TDBLookupCampo;
class TSQLDataSet;
class TdmFaturamento;

class TfrmMntCEP : public TfrmMntPadraoAva {
 public:
  explicit TfrmMntCEP(QWidget* parent = nullptr, TdmFaturamento* Faturamento = nullptr);
  ~TfrmMntCEP() override;

  int CodigoCep = 0;

  void FormCreate() override;
  void FormShow() override;
  bool FormClose() override;
  void tabManutencaoShow() override;
  void btnProcurarClick();
  void navManutencaoBeforeAction();
  // The municipality lookup of the row's state (before every search of edtMunicipio).
  void DBEdit3Exit();
  void edtMunicipioAfterFind();
  void tmrMunicipioTimer();
  void spbSelMunicClick();
  void btnGravaClick();
  void btnLegendaClick();

  bool ReabreCadastroVazio();
  void AtualizaBloqueioCidade();
  void CEPAfterScroll(TDataSet& DataSet);
  void CEPBeforePost(TDataSet& DataSet);
  bool PreencheCidadeMunicipio();
  void BuscaNomeMunicipio(int Codigo, QString& Municipio);
  // The cities chosen for the copy of the rate (records separated by ",", fields by ";").
  void DefineCidadesSelecionadas(const QString& Selecionados);
  bool MunicipioObrigatorio() const { return bLcBloqCampoMunicipio; }

  TClientDataSet* Cadastro() const { return FCadastro; }

  // ---- Controls ----
  QLineEdit *edtCEPCon, *edtCidadeCon, *edtLogradouroCon, *edtBairroCon;
  TDBEdit* edtCEP;
  TDBLookupCampo* DBLookupComboBox2;
  TDBEdit* DBEdit5;
  TDBLookupCampo* DBLookupComboBox1;
  TDBLookupCampo* DBLookupComboBox3;
  TDBEditSelRegistro* edtMunicipio;
  TDBEditNumero* DBEditNumero2;
  TDBEdit *DBEdit3, *DBEdit4, *DBEdit1, *DBEdit6, *edtCodANP, *edtCodTom, *DBEditNumero3, *dbEdtCOD_MUNICIPIO_GOIANIA;
  QLabel* lblCodANP;
  QGroupBox* gbxDuplicacao;
  QToolButton* spbSelMunic;
  QToolButton* btnGrava;
  QToolButton* btnLegenda;
  QGroupBox* gbxLegenda;
  QTimer* tmrMunicipio;

 protected:
  std::vector<TSQLDataSet*> DataSetsJanela() const override { return {FEstados.get(), FTiposVia.get()}; }
  TdmFaturamento* FFaturamento;

 private:
  void MontaCampos();
  std::array<QString, 2001> Cidades;
  QString sPvCidades;
  int iLcCodMunicipioAnt = -1;
  bool bLcBloqCampoMunicipio = false;
  TClientDataSet* FCadastro = nullptr;
  std::unique_ptr<TSQLDataSet> FEstados, FTiposVia;
  TDataSet::TDataSetNotifyEvent FAfterScrollAnterior, FBeforePostAnterior;
  bool FHandlersTrocados = false;
};
