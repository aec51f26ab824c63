#pragma once
// "Dados do Cliente": the modal quick registration of a new customer with the few data a counter
// needs. Its queries and the save live in TdmMntCliSimplificadoFrm; on OK the caller reads
// Nr_Cliente, Nome_Cliente and Tipo (the number is also left in TAplicacao::Codigo_do_Cliente).
#include <QDialog>
#include <QString>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class TDatePicker;
class TDBLookupComboBox;
class TRadioGroup;
class TSQLDataSet;
class TdmFaturamento;
class TfrmBuscaUmCliente;
class TdmMntCliSimplificadoFrm;
class TLumoraConfiguracaoModel;
class TClienteLumoraResult;

class TfrmMntCliSimplificado : public QDialog {
 public:
  explicit TfrmMntCliSimplificado(QWidget* parent = nullptr, TdmFaturamento* Faturamento = nullptr);
  ~TfrmMntCliSimplificado() override;

  int Nr_Cliente = 0;
  QString Nome_Cliente;
  QString Tipo = QStringLiteral("P");
  bool bPbMarcaUsoNissan = false;
  bool bObrigaCPFParametro = false;

  void FormCreate();
  void FormShow();
  void edtCNPJExit();
  void radTipoPessoaClick();
  void edtCEPExit();
  void btnProcuraClick();
  void btnOKClick();
  void cbxVendedorClick();
  void btnSelOrigemClick();
  void btnSelVendedorClick();
  void btnBuscaClienteDataLakeClick();
  // Link tab ("Vincular à Cliente"): writes the identified number of the current call into a
  // telephone of an existing customer. Its number comes from the telephony integration
  // (DefineNumeroIdentificado), which also shows the tab.
  void btnProcuraClienteClick();
  void edtCodClienteChange();
  void BtnAtualizaClienteClick();
  void DefineNumeroIdentificado(const QString& Numero);
  // Fills the window from the loyalty service's customer of the typed CPF.
  void PreencheClienteLumora(const TClienteLumoraResult& Cliente);
  int IdLumora() const { return iPvIdLumora; }

  TdmMntCliSimplificadoFrm* Logica() const { return FLogica.get(); }

  // ---- Controls ----
  QTabWidget* pgcCliente;
  QWidget* tstIncluiCliente;
  QWidget* tstClienteExistente;
  QLineEdit *edtNome, *edtDDD, *edtTelefone, *edtRamal, *edtDDD_Celular, *edtCelular, *edtPaisCelular, *edtCEP;
  QLabel *lblTelefone, *lblPaisCelular, *lblCNPJ, *lblInscricaoEstadual;
  QToolButton* btnProcura;
  TDBLookupComboBox* cbxTipoVia;
  QLineEdit *edtEndereco, *edtComplemento, *edtBairro, *edtCidade;
  TDBLookupComboBox* cbxUF;
  QLineEdit *edtEmailCasa, *edtEmailTrabalho, *edtOrigemCadastro;
  QToolButton* btnSelOrigem;
  TDBLookupComboBox *cbxCategoria, *cbxSegmento;
  TDatePicker* edtDataNascimento;
  QComboBox* edtEstadoCivil;
  QCheckBox* edt_ICMS_COMO_DESCONTO;
  QWidget* pnlCPF;
  QLineEdit *edtCNPJ, *edtInscricaoEstadual;
  TDBLookupComboBox* cbxRamoAtividade;
  TRadioGroup* radTipoPessoa;
  QToolButton* btnBuscaClienteDataLake;
  QWidget* pnlDadosAdicionais;
  TDBLookupComboBox *cbxRegiao, *cbxVendedor;
  QToolButton* btnSelVendedor;
  QLineEdit *edtVendedor, *edtCNH;
  QPushButton *btnOK, *btnCancel;
  QLineEdit *edtCodCliente, *edtNomeClienteSel;
  QToolButton* btnProcuraCliente;
  QLineEdit *edtIncDDDTelefone, *edtIncTelefone, *edtIncDDDCelular, *edtIncCelular, *edtIncDDDFax, *edtIncFax,
      *edtIncDDDComercial, *edtIncComercial;
  QRadioButton *rbtTelefone, *rbtCelular, *rbtFax, *rbtComercial;
  QLabel *lblNumeroIdentificado, *lblComercial;
  QPushButton *BtnAtualizaCliente, *BtnCancelaInclusao;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void MontaTela();
  void MontaAbaVinculo();
  std::unique_ptr<TfrmBuscaUmCliente> FBuscaUmCliente;
  QString sPvFisJur;
  TdmFaturamento* FFaturamento;
  std::unique_ptr<TdmMntCliSimplificadoFrm> FLogica;
  std::unique_ptr<TLumoraConfiguracaoModel> ConfiguracaoLumora;
  std::unique_ptr<TSQLDataSet> cdsPvCategoriaCliente, cdsPvTipoVia, cdsPvSegmento, cdsPvEstado, cdsPvCEP, cdsPvRegiao,
      cdsPvRamoAtividade, cdsPvProfissoes, cdsPvVendedor, cdsPvCadastro;
  bool VerificaTelefone = false;
  bool BPVCategoria = false;
  int iPVCategoria = -1;
  int iPvIdLumora = 0;
  bool ObrigaCPF = false;
  bool FMostrado = false;
  bool FEmSaidaCEP = false;
};
