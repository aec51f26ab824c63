/*
 * Runs the modal customer search and returns the choice in public fields, with code 0 when nobody
 * was chosen. The filters go as one parameter object to FLogica, and the rows appear in the
 * billing module's cdsConCliente, which the grid reads through dtsCliente. The vehicle grid
 * follows the current customer while its checkbox is on. A customer registered from here is
 * searched by its new code and confirmed by a timer. The widgets are built before the data is
 * connected, and FormClose releases sources, datasets and logic once, after which the window can't
 * be used again.
 */
#include "forms/BuscaUmCliente.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "billing/dmFaturamento.h"
#include "controls/DBGridQel.h"
#include "controls/DataSource.h"
#include "controls/RadioGroup.h"
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "forms/MntCliSimplificado.h"
#include "forms/PesqCliente.h"
#include "forms/dmBuscaUmClienteFrm.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/ui/Dialogs.h"

namespace {

// Also the first half of the question that offers to register a new customer.
const QString kNenhumRegistro = QStringLiteral("Nenhum registro encontrado com os parâmetros informados.");

// The handler reacts to typing only: setText does not emit textEdited, so the correction can't
// call it again, and names filled in by code keep their case. The cursor is restored because
// setText moves it to the end.
QLineEdit* EditMaiusculo(QWidget* pai, const char* nome, int maximo) {
  auto* e = new QLineEdit(pai);
  e->setObjectName(QString::fromLatin1(nome));
  e->setMaxLength(maximo);
  QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
    const QString m = t.toUpper();
    if (m != t) {
      const int pos = e->cursorPosition();
      e->setText(m);
      e->setCursorPosition(pos);
    }
  });
  return e;
}

}  // namespace

// The module may still be null after the fallback, so the methods test FFaturamento before they
// use its datasets. MontaTela has to precede FormCreate, which connects the data sources created
// there.
TfrmBuscaUmCliente::TfrmBuscaUmCliente(QWidget* parent, TdmFaturamento* Faturamento)
    : QDialog(parent), FFaturamento(Faturamento ? Faturamento : dmFaturamento) {
  setObjectName(QStringLiteral("frmBuscaUmCliente"));
  MontaTela();
  FormCreate();
}

TfrmBuscaUmCliente::~TfrmBuscaUmCliente() { FormClose(); }

void TfrmBuscaUmCliente::MontaTela() {
  setWindowTitle(QStringLiteral("Consulta de Clientes"));
  setModal(true);
  auto* raiz = new QVBoxLayout(this);
  auto* titulo = new QLabel(QStringLiteral(" Procura Cliente"), this);
  titulo->setObjectName(QStringLiteral("pnlTitulo"));
  raiz->addWidget(titulo);

  auto* filtros = new QGridLayout();
  EdtNomeCli = EditMaiusculo(this, "EdtNomeCli", 70);
  edtCelularCli = EditMaiusculo(this, "edtCelularCli", 70);
  EdtPlacaVei = EditMaiusculo(this, "EdtPlacaVei", 7);
  edtDN = EditMaiusculo(this, "edtDN", 6);
  auto* lblNome = new QLabel(QStringLiteral("Nome do Cliente"), this);
  auto* lblTelefone = new QLabel(QStringLiteral("Telefone"), this);
  lblPlacaVei = new QLabel(QStringLiteral("Placa do Veículo"), this);
  lblPlacaVei->setObjectName(QStringLiteral("lblPlacaVei"));
  lblDN = new QLabel(QStringLiteral("Número DN"), this);
  lblDN->setObjectName(QStringLiteral("lblDN"));
  SpdBuscaCli = new QToolButton(this);
  SpdBuscaCli->setObjectName(QStringLiteral("SpdBuscaCli"));
  SpdBuscaCli->setToolTip(QStringLiteral("Selecionar cliente através do filtro"));
  SpdBuscaCli->setText(QStringLiteral("..."));
  btnIncluiCliente = new QToolButton(this);
  btnIncluiCliente->setObjectName(QStringLiteral("btnIncluiCliente"));
  btnIncluiCliente->setToolTip(QStringLiteral("Incluir novo cliente"));
  btnIncluiCliente->setText(QStringLiteral("+"));
  filtros->addWidget(lblNome, 0, 0);
  filtros->addWidget(EdtNomeCli, 1, 0);
  filtros->addWidget(lblTelefone, 0, 1);
  filtros->addWidget(edtCelularCli, 1, 1);
  filtros->addWidget(lblPlacaVei, 0, 2);
  filtros->addWidget(EdtPlacaVei, 1, 2);
  filtros->addWidget(lblDN, 0, 3);
  filtros->addWidget(edtDN, 1, 3);
  filtros->addWidget(SpdBuscaCli, 1, 4);
  filtros->addWidget(btnIncluiCliente, 1, 5);
  raiz->addLayout(filtros);
  // The DN filter starts hidden but is created all the same, because the search, the clearing and
  // the key filter use it.
  lblDN->setVisible(false);
  edtDN->setVisible(false);

  // Neither source has a parent; FormClose deletes both.
  dtsCliente = new TDataSource();
  dtsVeiculo = new TDataSource();
  Splitter1 = new QSplitter(Qt::Vertical, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  GrdClientes = new TDBGridQel(Splitter1);
  GrdClientes->setObjectName(QStringLiteral("GrdClientes"));
  GrdClientes->setSelectionBehavior(QAbstractItemView::SelectRows);
  GrdClientes->setEditTriggers(QAbstractItemView::NoEditTriggers);
  GrdClientes->AddColumn(QStringLiteral("NOME"), QStringLiteral("Nome"), 250);
  GrdClientes->AddColumn(QStringLiteral("DDD_TELEFONE"), QStringLiteral("DDD"), 40);
  GrdClientes->AddColumn(QStringLiteral("TELEFONE"), QStringLiteral("Telefone"), 90);
  GrdClientes->AddColumn(QStringLiteral("DDD_CELULAR"), QStringLiteral("DDD"), 40);
  GrdClientes->AddColumn(QStringLiteral("CELULAR"), QStringLiteral("Celular"), 90);
  GrdClientes->AddColumn(QStringLiteral("CPF"), QStringLiteral("CPF"), 100);
  GrdClientes->AddColumn(QStringLiteral("CGC"), QStringLiteral("CGC"), 120);
  GrdClientes->AddColumn(QStringLiteral("LOGRADOURO_ENTREGA"), QStringLiteral("Endereço"), 200);
  GrdClientes->AddColumn(QStringLiteral("CLIENTE"), QStringLiteral("Código"), 60);
  GrdClientes->AddColumn(QStringLiteral("MUNICIPIO_ENTREGA"), QStringLiteral("Município"), 120);
  GrdClientes->AddColumn(QStringLiteral("DN"), QStringLiteral("DN"), 50);
  GrdClientes->SetDataSource(dtsCliente);
  GrdVeiculos = new TDBGridQel(Splitter1);
  GrdVeiculos->setObjectName(QStringLiteral("GrdVeiculos"));
  GrdVeiculos->SetDataSource(dtsVeiculo);
  GrdVeiculos->setVisible(false);
  raiz->addWidget(Splitter1, 1);

  auto* botoes = new QHBoxLayout();
  ChkExibeVeic = new QCheckBox(QStringLiteral("Exibir Veículos"), this);
  ChkExibeVeic->setObjectName(QStringLiteral("ChkExibeVeic"));
  // Enabled by AposBusca once a search has found rows, since vehicles are listed for a customer.
  ChkExibeVeic->setEnabled(false);
  BtnProcurar = new QPushButton(QStringLiteral("Avançado"), this);
  BtnProcurar->setObjectName(QStringLiteral("BtnProcurar"));
  BtnLimpar = new QPushButton(QStringLiteral("Limpar"), this);
  BtnLimpar->setObjectName(QStringLiteral("BtnLimpar"));
  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setEnabled(false);
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
  // Without this Qt would let a focused button take over Enter from btnOk.
  for (QPushButton* b : {BtnProcurar, BtnLimpar, btnOk, btnCancelar}) b->setAutoDefault(false);
  btnOk->setDefault(true);
  botoes->addWidget(ChkExibeVeic);
  botoes->addStretch();
  for (QPushButton* b : {BtnProcurar, BtnLimpar, btnOk, btnCancelar}) botoes->addWidget(b);
  raiz->addLayout(botoes);

  tmrFechaTela = new QTimer(this);
  tmrFechaTela->setObjectName(QStringLiteral("tmrFechaTela"));
  // Half a second, started only after a registration. The timer repeats, so its handler has to
  // stop it.
  tmrFechaTela->setInterval(500);

  connect(SpdBuscaCli, &QToolButton::clicked, this, [this]() { SpdBuscaCliClick(); });
  connect(btnIncluiCliente, &QToolButton::clicked, this, [this]() { btnIncluiClienteClick(); });
  connect(BtnProcurar, &QPushButton::clicked, this, [this]() { BtnProcurarClick(); });
  connect(BtnLimpar, &QPushButton::clicked, this, [this]() { BtnLimparClick(); });
  connect(btnOk, &QPushButton::clicked, this, [this]() { btnOkClick(); });
  connect(btnCancelar, &QPushButton::clicked, this, [this]() { btnCancelarClick(); });
  // clicked, unlike toggled, is not emitted by setChecked, so code can uncheck the box without
  // entering the handler again.
  connect(ChkExibeVeic, &QCheckBox::clicked, this, [this]() { ChkExibeVeicClick(); });
  connect(tmrFechaTela, &QTimer::timeout, this, [this]() { tmrFechaTelaTimer(); });
  for (QLineEdit* e : {EdtNomeCli, edtCelularCli, EdtPlacaVei, edtDN}) e->installEventFilter(this);
}

// Runs inside the constructor and sets the public inputs to their defaults. A caller therefore
// sets InclusaoCliente, NomeSelecionado and the search flags after construction and before showing
// the window, where FormShow reads them.
void TfrmBuscaUmCliente::FormCreate() {
  InclusaoCliente = false;
  bBuscaFornecedoreServicoTerceiro = false;
  bPbBuscaPossivelConjugeDependente = false;
  CodigoSelecionado = 0;
  NomeSelecionado.clear();
  FLogica = std::make_unique<TdmBuscaUmClienteFrm>(nullptr, FFaturamento);
  if (FFaturamento) dtsCliente->SetDataSet(FFaturamento->cdsConCliente);
  cdsPvConVeiculo = std::make_unique<TClientDataSet>();
  cdsPvConVeiculo->SetName(QStringLiteral("cdsPvConVeiculo"));
  dtsVeiculo->SetDataSet(cdsPvConVeiculo.get());
  // A change without a field concerns the whole row, such as a move to another customer. A change
  // of one field does not call for a new vehicle list.
  dtsCliente->OnDataChange = [this](TDataSource&, TField* f) {
    if (!f) dtsClienteDataChange();
  };
}

// The flag matters because FormShow can start a search or open the registration, which must not
// happen again on a later show event.
void TfrmBuscaUmCliente::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (FMostrado) return;
  FMostrado = true;
  FormShow();
}

// There are three openings: with InclusaoCliente the registration opens at once, with only a name
// that name is searched, and with neither the window waits for input. The fields are cleared first
// so that the given name is not wiped.
void TfrmBuscaUmCliente::FormShow() {
  LimpaCampos();
  EdtNomeCli->setFocus();
  btnIncluiCliente->setEnabled(true);
  if (!InclusaoCliente && !NomeSelecionado.isEmpty()) {
    EdtNomeCli->setText(NomeSelecionado);
    SpdBuscaCliClick();
  }
  if (InclusaoCliente) btnIncluiClienteClick();
}

void TfrmBuscaUmCliente::LimpaCampos() {
  for (QLineEdit* e : {EdtNomeCli, edtCelularCli, EdtPlacaVei, edtDN}) e->clear();
}

// Null when the source has no dataset or one of another class, so callers test the result. It
// reads dtsCliente, which FormClose sets to null, and therefore can't be called after the cleanup.
TClientDataSet* TfrmBuscaUmCliente::Clientes() const { return dynamic_cast<TClientDataSet*>(dtsCliente->DataSet()); }

// Shared end of the quick and the advanced search. avisa matters only without rows: it is false
// with rows and true where no other message has told the user of the empty result.
void TfrmBuscaUmCliente::AposBusca(bool comLinhas, bool avisa) {
  if (comLinhas) {
    ChkExibeVeic->setEnabled(true);
    GrdClientes->setFocus();
    btnOk->setEnabled(true);
    return;
  }
  if (avisa) MessageDlg(kNenhumRegistro, mtInformation, mbOKOnly);
  EdtNomeCli->setFocus();
  btnOk->setEnabled(false);
}

// Order of the steps: check the filters, run the search, report an error, show the rows, and only
// for an empty result think of a new customer. iPvClienteSelecionado carries a code only while
// CadastroRapido is calling.
void TfrmBuscaUmCliente::SpdBuscaCliClick() {
  TParametrosRealizaBusca p;
  p.EdtNomeCliText = EdtNomeCli->text();
  p.EdtCelularCliText = edtCelularCli->text();
  p.iPvClienteSelecionado = iPvClienteSelecionado;
  p.EdtPlacaVeiText = EdtPlacaVei->text();
  p.EdtDNText = edtDN->text();
  p.BuscaFornecedoreServicoTerceiro = bBuscaFornecedoreServicoTerceiro;
  p.BuscaPossivelConjugeDependente = bPbBuscaPossivelConjugeDependente;
  if (!TdmBuscaUmClienteFrm::EntradaValida(p)) {
    MessageDlg(QStringLiteral("Campo requerido não informado. [%1]").arg(QStringLiteral("Nome do Cliente ou Telefone")),
               mtWarning, mbOKOnly);
    EdtNomeCli->setFocus();
    return;
  }
  std::unique_ptr<TResultadoRealizaBusca> r = FLogica->RealizaBuscaCliente(p);
  if (!r->MensagemErro.isEmpty()) {
    MessageDlg(r->MensagemErro, mtWarning, mbOKOnly);
    return;
  }
  // The source is pointed at the billing module's dataset again before its rows are counted,
  // because Clientes reads whatever the source holds.
  if (FFaturamento) dtsCliente->SetDataSet(FFaturamento->cdsConCliente);
  TClientDataSet* cds = Clientes();
  if (cds && !cds->IsEmpty()) {
    AposBusca(true, false);
    return;
  }
  // Registration is offered only with both permissions; lacking either one, the user just gets the
  // plain message.
  if (!r->PermissaoFuncao82 || !r->PermissaoFuncao83) {
    AposBusca(false, true);
    return;
  }
  if (MessageDlg(kNenhumRegistro + QStringLiteral(" Deseja incluir novo cliente?"), mtConfirmation, mbYesNo) == mrYes) {
    // The typed name is kept before the fields are cleared, so that it can start the registration.
    const QString nome = EdtNomeCli->text();
    LimpaCampos();
    CadastroRapido(nome, true);
  } else {
    EdtNomeCli->setFocus();
    btnOk->setEnabled(false);
  }
}

// After the registration's OK the new customer is searched by its code and chosen half a
// second later.
void TfrmBuscaUmCliente::CadastroRapido(const QString& nome, bool marcaFornecedor) {
  // A caller can replace the window by setting OnCadastroRapido. The window is pre-filled only
  // when the include button is the origin and InclusaoCliente is set. Zero or less means no
  // customer was registered, and nothing else changes.
  const int novo = OnCadastroRapido ? OnCadastroRapido(nome) : JanelaCadastroRapido(nome, !marcaFornecedor && InclusaoCliente);
  if (novo <= 0) return;
  iPvClienteSelecionado = novo;
  // Marks the new customer as a third-party supplier when the empty search was one for such
  // suppliers. This comes before the search below, which passes the same flag and so meets a
  // customer already marked.
  if (marcaFornecedor && bBuscaFornecedoreServicoTerceiro) {
    TSQLDataSet sds;
    sds.SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
    sds.SetCommandText(QStringLiteral("update FAT_CLIENTE set FORNEC_SERVICO_TERCEIRO = 'S' where CLIENTE = :Cliente"));
    sds.ParamByName(QStringLiteral("Cliente")).SetAsInteger(novo);
    sds.ExecSQL();
  }
  // The code is valid for this one search. It goes back to 0 right after, so that later searches
  // use the typed filters again.
  SpdBuscaCliClick();
  iPvClienteSelecionado = 0;
  tmrFechaTela->start();
}

// Returns the new customer's code, or 0 when the registration is not accepted, which is the value
// CadastroRapido takes as "nothing registered".
int TfrmBuscaUmCliente::JanelaCadastroRapido(const QString& nome, bool preenche) {
  TfrmMntCliSimplificado cadastro(this, FFaturamento);
  cadastro.bPbMarcaUsoNissan = bPbMarcaUsoNissan;
  cadastro.edtNome->setText(nome);
  if (preenche) {
    // A number starting with 9 is taken as a mobile: 99990000 goes to edtCelular and 32220000 to
    // edtTelefone. An empty one leaves both fields alone.
    if (!sPbTelefone.isEmpty())
      (sPbTelefone.startsWith(QLatin1Char('9')) ? cadastro.edtCelular : cadastro.edtTelefone)->setText(sPbTelefone);
    // The person type from the document's length (only its exact lengths when no CPF is required).
    if (cadastro.bObrigaCPFParametro)
      cadastro.radTipoPessoa->SetItemIndex(cpfCNPJ.size() > 11 ? 1 : 0);
    else if (cpfCNPJ.size() == 11)
      cadastro.radTipoPessoa->SetItemIndex(0);
    else if (cpfCNPJ.size() == 14)
      cadastro.radTipoPessoa->SetItemIndex(1);
    // With 11 characters the index is now 0 and with 14 it is 1, whichever branch ran. An empty
    // document gives 0 if bObrigaCPFParametro is set and otherwise keeps the form's index. The
    // handler is called with that index in place, before the document is filled in.
    cadastro.radTipoPessoaClick();
    cadastro.edtCNPJ->setText(cpfCNPJ);
    cadastro.edtEmailCasa->setText(email);
    cadastro.edtEmailTrabalho->setText(email);
  }
  if (cadastro.exec() != QDialog::Accepted) return 0;
  return cadastro.Nr_Cliente;
}

// The typed name is read before the fields are cleared, but in inclusion mode the caller's name
// wins. The false argument means that no supplier mark is written and that pre-filling is
// possible.
void TfrmBuscaUmCliente::btnIncluiClienteClick() {
  const QString nome = EdtNomeCli->text();
  LimpaCampos();
  CadastroRapido(InclusaoCliente ? NomeSelecionado : nome, false);
}

// Stopped first, since OK may show a message and the timer would fire again behind it. click does
// nothing on a disabled button, so if the search did not find the new customer the window stays
// open.
void TfrmBuscaUmCliente::tmrFechaTelaTimer() {
  tmrFechaTela->stop();
  btnOk->click();
}

// Lends the same customer dataset to the advanced search, so its rows are already in this grid's
// dataset when that window ends. The result is judged by the dataset alone, not by how the window
// was closed.
void TfrmBuscaUmCliente::BtnProcurarClick() {
  LimpaCampos();
  TClientDataSet* cds = FFaturamento ? FFaturamento->cdsConCliente : nullptr;
  if (!cds) return;
  auto* pesq = new TfrmPesqCliente(this);
  pesq->dtsConCliente->SetDataSet(cds);
  pesq->SetOnObterDadosDataSet([this](const TDataPacket& d) { ObterDadosDataSet(d); });
  pesq->bPbBuscaPossivelConjugeDependente = bPbBuscaPossivelConjugeDependente;
  pesq->bBuscaFornecedoreServicoTerceiro = bBuscaFornecedoreServicoTerceiro;
  pesq->exec();
  // The window has this one as its parent and would otherwise live until this one is destroyed.
  delete pesq;
  dtsCliente->SetDataSet(cds);
  AposBusca(cds->Active() && !cds->IsEmpty(), true);
}

// Each call replaces the previous copy; the last one is released by FormClose.
void TfrmBuscaUmCliente::ObterDadosDataSet(const TDataPacket& Dados) {
  cdsPvConCliente = std::make_unique<TClientDataSet>();
  cdsPvConCliente->SetName(QStringLiteral("cdsPvConCliente"));
  cdsPvConCliente->SetData(Dados);
}

void TfrmBuscaUmCliente::BtnLimparClick() {
  // Detached before the datasets close and attached again afterwards, so that the grid does not
  // follow the closing.
  dtsCliente->SetDataSet(nullptr);
  if (FFaturamento) {
    FFaturamento->cdsConCliente->Close();
    FFaturamento->cdsConVeiculo->Close();
    dtsCliente->SetDataSet(FFaturamento->cdsConCliente);
  }
  LimpaCampos();
  EdtNomeCli->setFocus();
  // Unchecking by code does not run the checkbox's handler, so the vehicle grid has to be hidden
  // here as well.
  ChkExibeVeic->setChecked(false);
  ChkExibeVeic->setEnabled(false);
  GrdVeiculos->setVisible(false);
  btnOk->setEnabled(false);
}

void TfrmBuscaUmCliente::CarregaVeiculos() {
  TClientDataSet* cds = Clientes();
  if (!cds || cds->IsEmpty()) return;
  TParametrosRetornaVeiculo p;
  p.Cliente = cds->FieldByName(QStringLiteral("CLIENTE"))->AsString();
  std::unique_ptr<TResultadoRetornaVeiculo> r = FLogica->RetornaVeiculo(p);
  if (!r->cdsConVeiculo) return;
  // The data is copied into the form's own dataset, so the grid does not depend on r, which is
  // destroyed on return.
  cdsPvConVeiculo->SetData(r->cdsConVeiculo->Data());
  dtsVeiculo->SetDataSet(cdsPvConVeiculo.get());
}

// Serves the user's click and, through dtsClienteDataChange, each change of customer while the box
// is checked. Without a current customer the box is unchecked again, so it never stays on over an
// empty list.
void TfrmBuscaUmCliente::ChkExibeVeicClick() {
  TClientDataSet* cds = Clientes();
  if (!cds || !cds->Active() || cds->IsEmpty()) {
    ChkExibeVeic->setChecked(false);
    GrdVeiculos->setVisible(false);
    return;
  }
  if (ChkExibeVeic->isChecked()) {
    CarregaVeiculos();
    GrdVeiculos->setVisible(true);
  } else {
    GrdVeiculos->setVisible(false);
  }
}

// With the box off no vehicle query is run, so moving through the customers stays cheap.
void TfrmBuscaUmCliente::dtsClienteDataChange() {
  if (ChkExibeVeic && ChkExibeVeic->isChecked()) ChkExibeVeicClick();
}

// Used when OK has no usable customer. The dialog still ends as accepted, so code 0 is how the
// caller learns that nobody was chosen.
void TfrmBuscaUmCliente::LimpaSelecao() {
  CodigoSelecionado = 0;
  NomeSelecionado.clear();
  sPbTelefone.clear();
  sPbDDD_Telefone.clear();
  sPbFax.clear();
  sPbDDD_Fax.clear();
  sPbCelular.clear();
  sPbDDD_Celular.clear();
}

// Needs a dataset with a current row, which btnOkClick checks beforehand. Except for CLIENTE the
// columns are optional: a missing one gives an empty text. sPbTelefone is also the input that
// pre-fills a registration, and it is overwritten here.
void TfrmBuscaUmCliente::SelecionaDadosCliente() {
  TClientDataSet* cds = Clientes();
  auto valor = [cds](const char* campo) {
    TField* f = cds->FindField(QString::fromLatin1(campo));
    return f ? f->AsString() : QString();
  };
  CodigoSelecionado = cds->FieldByName(QStringLiteral("CLIENTE"))->AsInteger();
  NomeSelecionado = valor("NOME");
  sPbTelefone = valor("TELEFONE");
  sPbDDD_Telefone = valor("DDD_TELEFONE");
  sPbCelular = valor("CELULAR");
  sPbDDD_Celular = valor("DDD_CELULAR");
  sPbFax = valor("FAX");
  sPbDDD_Fax = valor("DDD_FAX");
}

void TfrmBuscaUmCliente::btnOkClick() {
  TClientDataSet* cds = Clientes();
  if (!cds || !cds->Active() || cds->IsEmpty())
    LimpaSelecao();
  else if (Consulta_LGPD && ClienteBloqueadoLGPD())
    LimpaSelecao();
  else
    SelecionaDadosCliente();
  // Calls the base class directly, so this class's done and its FormClose are not entered from
  // here. The cleanup is left to closeEvent or the destructor.
  QDialog::done(QDialog::Accepted);
}

// Looks only at the current company and dealership, so a mark recorded for another one does not
// block. A null DIREITO_ESQUECIMENTO counts as N.
bool TfrmBuscaUmCliente::ClienteBloqueadoLGPD() {
  TClientDataSet* cds = Clientes();
  if (!cds || cds->IsEmpty()) return false;
  TSQLDataSet sds;
  sds.SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
  sds.SetCommandText(QStringLiteral(
      "select count(*) from FAT_CLIENTE_LGPD where EMPRESA = :Empresa and REVENDA = :Revenda and CLIENTE = :Cliente "
      "and coalesce(DIREITO_ESQUECIMENTO, 'N') = 'S'"));
  sds.ParamByName(QStringLiteral("Empresa")).SetAsInteger(Aplicacao ? Aplicacao->Empresa() : 0);
  sds.ParamByName(QStringLiteral("Revenda")).SetAsInteger(Aplicacao ? Aplicacao->Revenda() : 0);
  sds.ParamByName(QStringLiteral("Cliente")).SetAsInteger(cds->FieldByName(QStringLiteral("CLIENTE"))->AsInteger());
  sds.Open();
  // count(*) always gives exactly one row, so the field can be read without testing for the end.
  const bool bloqueado = sds.Fields()[0]->AsInteger() > 0;
  sds.Close();
  if (bloqueado) MessageDlg(QStringLiteral("Cliente Bloqueado conforme Função 832 (LGPD)."), mtWarning, mbOKOnly);
  return bloqueado;
}

void TfrmBuscaUmCliente::btnCancelarClick() { done(QDialog::Rejected); }

// Cancelling must not leave a name the caller put in NomeSelecionado looking like a choice, so
// code and name are cleared first.
void TfrmBuscaUmCliente::done(int r) {
  if (r != QDialog::Accepted) {
    CodigoSelecionado = 0;
    NomeSelecionado.clear();
  }
  QDialog::done(r);
  FormClose();
}

// The base class may already have led to done by rejecting the dialog; the flag in FormClose makes
// this second call harmless.
void TfrmBuscaUmCliente::closeEvent(QCloseEvent* e) {
  QDialog::closeEvent(e);
  FormClose();
}

// Reached from done, closeEvent and the destructor, so the flag lets it run once. The timer stops
// first because its handler presses OK, which reads dtsCliente. The sources are then detached from
// datasets and grids before they are deleted, and the datasets go only after that.
void TfrmBuscaUmCliente::FormClose() {
  if (FFechado) return;
  FFechado = true;
  tmrFechaTela->stop();
  LimpaCampos();
  dtsCliente->SetDataSet(nullptr);
  dtsVeiculo->SetDataSet(nullptr);
  if (Aplicacao) Aplicacao->SetPosicaoForm(y());
  GrdClientes->SetDataSource(nullptr);
  GrdVeiculos->SetDataSource(nullptr);
  delete dtsCliente;
  dtsCliente = nullptr;
  delete dtsVeiculo;
  dtsVeiculo = nullptr;
  cdsPvConCliente.reset();
  cdsPvConVeiculo.reset();
  FLogica.reset();
}

bool TfrmBuscaUmCliente::eventFilter(QObject* o, QEvent* e) {
  // The four filters form two groups. Enter in name or phone runs the quick search, while Enter in
  // plate or DN opens the advanced one.
  const bool nomeOuFone = o == EdtNomeCli || o == edtCelularCli;
  const bool placaOuDN = o == EdtPlacaVei || o == edtDN;
  if (nomeOuFone || placaOuDN) {
    if (e->type() == QEvent::FocusIn) {
      // Entering one group clears the main field of the other, so a name and a plate are not left
      // filled in together.
      if (nomeOuFone)
        EdtPlacaVei->clear();
      else
        EdtNomeCli->clear();
      // OK stops being the default button while a filter is edited and is the default again when
      // the focus leaves.
      btnOk->setDefault(false);
    } else if (e->type() == QEvent::FocusOut) {
      btnOk->setDefault(true);
    } else if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        if (nomeOuFone)
          SpdBuscaCliClick();
        else
          BtnProcurarClick();
        // The key counts as handled, so the dialog does not also act on it.
        return true;
      }
      if (k->key() == Qt::Key_Escape) {
        done(QDialog::Rejected);
        return true;
      }
    }
  }
  return QDialog::eventFilter(o, e);
}
