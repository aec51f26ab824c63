#pragma once
// "Consulta de Clientes": the modal dialog with which a screen picks one customer (or supplier)
// of FAT_CLIENTE by the start of the name, a telephone, a vehicle plate or a dealer number, or
// through the advanced search; it can show the vehicles the chosen customer owns and applies the
// data-protection block on OK when asked. Its queries live in TdmBuscaUmClienteFrm.
//
// Caller's protocol: create it, optionally set the public inputs, exec(); after OK read
// CodigoSelecionado (0: nothing usable chosen), NomeSelecionado and the telephones.
//
// A new customer is registered in the quick registration window (TfrmMntCliSimplificado) with
// the typed name; with InclusaoCliente it also takes the caller's telephone, document and e-mail.
// OnCadastroRapido, when set, replaces that window: it is called with the name and answers the
// new customer's code (0: cancelled).
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTimer;
class QToolButton;
class TClientDataSet;
class TDataSource;
class TDBGridQel;
class TdmBuscaUmClienteFrm;
class TdmFaturamento;
struct TDataPacket;

class TfrmBuscaUmCliente : public QDialog {
 public:
  // Faturamento: the billing module whose customer query dataset the dialog shows (nullptr:
  // dmFaturamento).
  explicit TfrmBuscaUmCliente(QWidget* parent = nullptr, TdmFaturamento* Faturamento = nullptr);
  ~TfrmBuscaUmCliente() override;

  // ---- Public fields ----
  int CodigoSelecionado = 0;
  bool InclusaoCliente = false;
  QString NomeSelecionado;
  QString cpfCNPJ;
  QString email;
  QString sPbTelefone, sPbDDD_Telefone, sPbFax, sPbDDD_Fax, sPbCelular, sPbDDD_Celular;
  bool bPbMarcaUsoNissan = false;
  bool bBuscaFornecedoreServicoTerceiro = false;
  bool bPbBuscaPossivelConjugeDependente = false;
  bool Consulta_LGPD = false;
  std::function<int(const QString& Nome)> OnCadastroRapido;

  // ---- Handlers ----
  void FormCreate();
  void FormShow();
  void FormClose();
  void SpdBuscaCliClick();
  void BtnProcurarClick();
  void btnIncluiClienteClick();
  void BtnLimparClick();
  void ChkExibeVeicClick();
  void dtsClienteDataChange();
  void btnOkClick();
  void btnCancelarClick();
  void tmrFechaTelaTimer();
  void ObterDadosDataSet(const TDataPacket& Dados);
  bool ClienteBloqueadoLGPD();
  void CarregaVeiculos();

  TdmBuscaUmClienteFrm* Logica() const { return FLogica.get(); }

  // ---- Controls ----
  QLineEdit* EdtNomeCli;
  QLineEdit* edtCelularCli;
  QLabel* lblPlacaVei;
  QLineEdit* EdtPlacaVei;
  QLabel* lblDN;
  QLineEdit* edtDN;
  QToolButton* SpdBuscaCli;
  QToolButton* btnIncluiCliente;
  QPushButton* BtnProcurar;
  QPushButton* BtnLimpar;
  QPushButton* btnOk;
  QPushButton* btnCancelar;
  QCheckBox* ChkExibeVeic;
  TDBGridQel* GrdClientes;
  QSplitter* Splitter1;
  TDBGridQel* GrdVeiculos;
  QTimer* tmrFechaTela;
  TDataSource* dtsCliente;
  TDataSource* dtsVeiculo;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void done(int r) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void MontaTela();
  void LimpaCampos();
  void AposBusca(bool comLinhas, bool avisa);
  void CadastroRapido(const QString& nome, bool marcaFornecedor);
  // The quick registration window, shown modally; the new customer's code, 0 when cancelled.
  int JanelaCadastroRapido(const QString& nome, bool preenche);
  TClientDataSet* Clientes() const;
  void SelecionaDadosCliente();
  void LimpaSelecao();

  TdmFaturamento* FFaturamento;
  std::unique_ptr<TdmBuscaUmClienteFrm> FLogica;
  std::unique_ptr<TClientDataSet> cdsPvConCliente;
  std::unique_ptr<TClientDataSet> cdsPvConVeiculo;
  double iPvClienteSelecionado = 0;
  bool FMostrado = false;
  bool FFechado = false;
};
