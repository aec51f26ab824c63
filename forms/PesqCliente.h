#pragma once
// "Pesquisa Clientes": the advanced customer search, a modal window with optional filters over
// FAT_CLIENTE and its natural- and legal-person rows, including a credit-balance range. It fills
// the client dataset its caller puts in dtsConCliente and can hand the result on through
// OnObterDadosDataSet. The query is built by TdmPesqClienteFrm. The caller deletes the window
// after exec().
#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class TEditNumero;
class QPushButton;
class TDataSource;
class TDatePicker;
class TDBLookupComboBox;
class TRadioGroup;
class TClientDataSet;
class TdmPesqClienteFrm;
struct TDataPacket;

class TfrmPesqCliente : public QDialog {
 public:
  using TOnObterDadosDataSet = std::function<void(const TDataPacket& Dados)>;

  explicit TfrmPesqCliente(QWidget* parent = nullptr);
  ~TfrmPesqCliente() override;

  const TOnObterDadosDataSet& OnObterDadosDataSet() const { return FOnObterDadosDataSet; }
  void SetOnObterDadosDataSet(TOnObterDadosDataSet f) { FOnObterDadosDataSet = std::move(f); }

  QString Ultimo_Contato;
  bool bPbBuscaPossivelConjugeDependente = false;
  bool bBuscaFornecedoreServicoTerceiro = false;

  void FormCreate();
  void FormShow();
  void BtnPesquisarClick();
  void BtnLimparClick();
  void BtnFecharClick();
  void RgpPessoaClick();
  void ChkNascimentoClick();
  void chkCategoriaCliClick();

  TdmPesqClienteFrm* Logica() const { return FLogica.get(); }

  TRadioGroup* RgpPessoa;
  QLineEdit* EdtCGCCPF;
  QLineEdit* edtrg;
  QLineEdit* EdtNome;
  QLineEdit* edtEndereco;
  QLineEdit* EdtCidade;
  QLineEdit* EdtUf;
  QLineEdit* EdtCep;
  QLineEdit* EdtDDD;
  QLineEdit* EdtTelefone;
  QLineEdit* edtDDDCelular;
  QLineEdit* edtCelular;
  QCheckBox* ChkNascimento;
  QGroupBox* grpNascimento;
  TDatePicker* DtpIni;
  TDatePicker* DtpFim;
  TRadioGroup* RgpClassifica;
  QCheckBox* chkCategoriaCli;
  QGroupBox* grpCategoriaCli;
  TDBLookupComboBox* DBCbxCategoria;
  TDBLookupComboBox* DBRAMO1;
  TDBLookupComboBox* DBRAMO2;
  TEditNumero* EdtValorBusca;
  TEditNumero* EdtValorBusca2;
  QPushButton* BtnPesquisar;
  QPushButton* BtnLimpar;
  QPushButton* BtnFechar;
  TDataSource* dtsConCliente;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void MontaTela();
  TOnObterDadosDataSet FOnObterDadosDataSet;
  std::unique_ptr<TdmPesqClienteFrm> FLogica;
  TClientDataSet* cdsPvCategoriaCli = nullptr;
  TClientDataSet* cdsPvRamoAtividade = nullptr;
  bool FMostrado = false;
};
