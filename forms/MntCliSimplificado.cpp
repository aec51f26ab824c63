/*
 * Runs a dialog that either registers a new customer from a short form or ties an identified phone
 * number to an existing customer. The constructor builds the widgets and reads the start-up flags
 * through FLogica, and the first show loads the look-up lists. From then on the handlers pack
 * widget contents into parameter structs, pass them to FLogica and copy the result object back
 * into the form. The document check in edtCNPJExit sets the person type and the loyalty id, which
 * btnOKClick later sends along with the rest. A successful save or link leaves the customer in
 * Nr_Cliente and Nome_Cliente for the caller to read after the dialog is accepted.
 */
#include "forms/MntCliSimplificado.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "billing/dmFaturamento.h"
#include "controls/DBLookupComboBox.h"
#include "controls/DatePicker.h"
#include "controls/ExecutaEvento.h"
#include "controls/RadioGroup.h"
#include "controls/SelRegistro.h"
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "forms/BuscaCEP.h"
#include "forms/BuscaUmCliente.h"
#include "forms/IncluirCEP.h"
#include "forms/dmMntCliSimplificadoFrm.h"
#include "general/GerLumoraMetodos.h"
#include "general/dmGeral.h"
#include "platform/data/Field.h"
#include "platform/data/SQLDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "util/QelUtils.h"

namespace {

// With Normal no handler is connected at all, so only the other two values rewrite what the user
// types.
enum class TCaixaCliSimplificado { Normal, Maiusculo, Minusculo };

// Creates a named line edit; a maximo of 0 or less keeps Qt's own length limit. The case
// conversion hangs on textEdited, which fires for user input but not for setText, so values filled
// in by a look-up keep the case they came with.
QLineEdit* EditCliSimplificado(QWidget* pai, const char* nome, int maximo,
                               TCaixaCliSimplificado caixa = TCaixaCliSimplificado::Normal) {
  auto* e = new QLineEdit(pai);
  e->setObjectName(QString::fromLatin1(nome));
  if (maximo > 0) e->setMaxLength(maximo);
  if (caixa != TCaixaCliSimplificado::Normal)
    QObject::connect(e, &QLineEdit::textEdited, e, [e, caixa](const QString& t) {
      const QString m = caixa == TCaixaCliSimplificado::Maiusculo ? t.toUpper() : t.toLower();
      if (m != t) {
        // setText moves the cursor to the end, so the position is saved and put back. Typing "b"
        // after the first letter of "ANA" gives "ABNA" with the cursor still at 2; without this
        // the next letter would land at the end.
        const int pos = e->cursorPosition();
        e->setText(m);
        e->setCursorPosition(pos);
      }
    });
  return e;
}

TDBLookupComboBox* ComboCliSimplificado(QWidget* pai, const char* nome) {
  auto* c = new TDBLookupComboBox(pai);
  c->setObjectName(QString::fromLatin1(nome));
  return c;
}

QToolButton* BotaoCliSimplificado(QWidget* pai, const char* nome, const QString& dica) {
  auto* b = new QToolButton(pai);
  b->setObjectName(QString::fromLatin1(nome));
  b->setToolTip(dica);
  b->setText(QStringLiteral("..."));
  return b;
}

// Shows a window modally and waits until it is closed.
void MostraModalCliSimplificado(QWidget* janela) {
  // Qt ignores a change of modality on a window that is already visible, so it has to be set
  // before show().
  janela->setWindowModality(Qt::ApplicationModal);
  janela->show();
  // The pointer turns null if the window is deleted while events are being processed, which ends
  // the loop below instead of leaving it to read a destroyed object.
  QPointer<QWidget> w(janela);
  QEventLoop laco;
  while (w && w->isVisible()) laco.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
}

}  // namespace

// Falls back to the global dmFaturamento when no module is passed. MontaTela must run before
// FormCreate, which hides tabs and writes to widgets that MontaTela creates.
TfrmMntCliSimplificado::TfrmMntCliSimplificado(QWidget* parent, TdmFaturamento* Faturamento)
    : QDialog(parent), FFaturamento(Faturamento ? Faturamento : dmFaturamento) {
  setObjectName(QStringLiteral("frmMntCliSimplificado"));
  setWindowTitle(QStringLiteral("Dados do Cliente"));
  setModal(true);
  MontaTela();
  FormCreate();
}

// Defaulted here, where the headers of the owned logic object and search dialog are included,
// because destroying an owned object needs its complete type.
TfrmMntCliSimplificado::~TfrmMntCliSimplificado() = default;

// Builds the registration tab, the button row and the connections, then lets MontaAbaVinculo build
// the second tab. The widgets hang in Qt's parent tree, so they are destroyed with the dialog and
// the raw member pointers own nothing.
void TfrmMntCliSimplificado::MontaTela() {
  auto* raiz = new QVBoxLayout(this);
  pgcCliente = new QTabWidget(this);
  pgcCliente->setObjectName(QStringLiteral("pgcCliente"));
  // The pages are created without a parent because addTab hands them over to the tab widget.
  tstIncluiCliente = new QWidget();
  tstIncluiCliente->setObjectName(QStringLiteral("tstIncluiCliente"));
  tstClienteExistente = new QWidget();
  tstClienteExistente->setObjectName(QStringLiteral("tstClienteExistente"));
  pgcCliente->addTab(tstIncluiCliente, QStringLiteral("Incluir Cliente"));
  // This page gets index 1, the number that FormCreate hides and DefineNumeroIdentificado shows
  // again; a tab inserted before it would break both.
  pgcCliente->addTab(tstClienteExistente, QStringLiteral("Vincular à Cliente"));
  raiz->addWidget(pgcCliente, 1);

  QWidget* t = tstIncluiCliente;
  auto* g = new QGridLayout(t);
  edtNome = EditCliSimplificado(t, "edtNome", 70, TCaixaCliSimplificado::Maiusculo);
  edtDDD = EditCliSimplificado(t, "edtDDD", 3);
  edtTelefone = EditCliSimplificado(t, "edtTelefone", 10);
  edtRamal = EditCliSimplificado(t, "edtRamal", 6);
  edtDDD_Celular = EditCliSimplificado(t, "edtDDD_Celular", 3);
  edtCelular = EditCliSimplificado(t, "edtCelular", 10);
  edtPaisCelular = EditCliSimplificado(t, "edtPaisCelular", 4);
  edtCEP = EditCliSimplificado(t, "edtCEP", 9);
  btnProcura = BotaoCliSimplificado(t, "btnProcura", QStringLiteral("Pesquisa CEP"));
  cbxTipoVia = ComboCliSimplificado(t, "cbxTipoVia");
  edtEndereco = EditCliSimplificado(t, "edtEndereco", 60, TCaixaCliSimplificado::Maiusculo);
  edtComplemento = EditCliSimplificado(t, "edtComplemento", 15, TCaixaCliSimplificado::Maiusculo);
  edtBairro = EditCliSimplificado(t, "edtBairro", 30, TCaixaCliSimplificado::Maiusculo);
  edtCidade = EditCliSimplificado(t, "edtCidade", 50, TCaixaCliSimplificado::Maiusculo);
  cbxUF = ComboCliSimplificado(t, "cbxUF");
  edtEmailCasa = EditCliSimplificado(t, "edtEmailCasa", 50, TCaixaCliSimplificado::Minusculo);
  edtEmailTrabalho = EditCliSimplificado(t, "edtEmailTrabalho", 50, TCaixaCliSimplificado::Minusculo);
  edtOrigemCadastro = EditCliSimplificado(t, "edtOrigemCadastro", 50, TCaixaCliSimplificado::Maiusculo);
  // Read-only because the text comes from the selection made in btnSelOrigemClick.
  edtOrigemCadastro->setReadOnly(true);
  btnSelOrigem = BotaoCliSimplificado(t, "btnSelOrigem", QStringLiteral("Selecionar Origem do Cadastro"));
  cbxCategoria = ComboCliSimplificado(t, "cbxCategoria");
  cbxSegmento = ComboCliSimplificado(t, "cbxSegmento");
  edtDataNascimento = new TDatePicker(t);
  edtDataNascimento->setObjectName(QStringLiteral("edtDataNascimento"));
  edtEstadoCivil = new QComboBox(t);
  edtEstadoCivil->setObjectName(QStringLiteral("edtEstadoCivil"));
  // btnOKClick sends the position in this list, not the text: 0 is "Solteiro", 8 is "Outros".
  // Reordering or inserting entries would change the meaning of the number sent.
  edtEstadoCivil->addItems({QStringLiteral("Solteiro"), QStringLiteral("Casado com comunhão de bens"),
                            QStringLiteral("Casado com comunhão parcial de bens"),
                            QStringLiteral("Casado com separação de bens"), QStringLiteral("Viúvo"),
                            QStringLiteral("Desquitado"), QStringLiteral("Divorciado"), QStringLiteral("Separado"),
                            QStringLiteral("Outros")});
  // A new combo box with items selects the first one by itself; -1 keeps "nothing chosen" distinct
  // from "Solteiro".
  edtEstadoCivil->setCurrentIndex(-1);
  edt_ICMS_COMO_DESCONTO = new QCheckBox(QStringLiteral("Considerar ICMS como Desconto"), t);
  edt_ICMS_COMO_DESCONTO->setObjectName(QStringLiteral("edt_ICMS_COMO_DESCONTO"));
  lblTelefone = new QLabel(QStringLiteral("Telefone"), t);
  lblTelefone->setObjectName(QStringLiteral("lblTelefone"));
  lblPaisCelular = new QLabel(QStringLiteral("País Cel."), t);
  lblPaisCelular->setObjectName(QStringLiteral("lblPaisCelular"));

  pnlCPF = new QWidget(t);
  pnlCPF->setObjectName(QStringLiteral("pnlCPF"));
  auto* gc = new QGridLayout(pnlCPF);
  edtCNPJ = EditCliSimplificado(pnlCPF, "edtCNPJ", 14, TCaixaCliSimplificado::Maiusculo);
  edtCNPJ->setToolTip(QStringLiteral(
      "Preencha aqui o CPF oU CNPJ do novo cliente. O Tipo de Pessoa será ajustado de forma automática"));
  edtInscricaoEstadual = EditCliSimplificado(pnlCPF, "edtInscricaoEstadual", 20, TCaixaCliSimplificado::Maiusculo);
  cbxRamoAtividade = ComboCliSimplificado(pnlCPF, "cbxRamoAtividade");
  radTipoPessoa = new TRadioGroup(QStringLiteral("Tipo de Pessoa"), pnlCPF);
  radTipoPessoa->setObjectName(QStringLiteral("radTipoPessoa"));
  // The order fixes the indexes used elsewhere: 0 for Física, 1 for Jurídica, and -1 while no
  // valid document has been entered.
  radTipoPessoa->SetItems({QStringLiteral("Física"), QStringLiteral("Jurídica")});
  // The user cannot choose the type; edtCNPJExit derives it from the document number.
  radTipoPessoa->setEnabled(false);
  btnBuscaClienteDataLake = BotaoCliSimplificado(pnlCPF, "btnBuscaClienteDataLake", QStringLiteral("Consulta on-line de cliente"));
  lblCNPJ = new QLabel(QStringLiteral("CPF/CNPJ"), pnlCPF);
  lblCNPJ->setObjectName(QStringLiteral("lblCNPJ"));
  lblInscricaoEstadual = new QLabel(QStringLiteral("R.G. / I.E."), pnlCPF);
  lblInscricaoEstadual->setObjectName(QStringLiteral("lblInscricaoEstadual"));
  gc->addWidget(lblCNPJ, 0, 0);
  gc->addWidget(edtCNPJ, 1, 0);
  gc->addWidget(btnBuscaClienteDataLake, 1, 1);
  gc->addWidget(lblInscricaoEstadual, 0, 2);
  gc->addWidget(edtInscricaoEstadual, 1, 2);
  gc->addWidget(new QLabel(QStringLiteral("Atividade (Ramo/Profissão)"), pnlCPF), 0, 3);
  gc->addWidget(cbxRamoAtividade, 1, 3);
  gc->addWidget(radTipoPessoa, 0, 4, 2, 1);

  pnlDadosAdicionais = new QWidget(t);
  pnlDadosAdicionais->setObjectName(QStringLiteral("pnlDadosAdicionais"));
  auto* ga = new QHBoxLayout(pnlDadosAdicionais);
  cbxRegiao = ComboCliSimplificado(pnlDadosAdicionais, "cbxRegiao");
  cbxVendedor = ComboCliSimplificado(pnlDadosAdicionais, "cbxVendedor");
  btnSelVendedor = BotaoCliSimplificado(pnlDadosAdicionais, "btnSelVendedor", QString());
  edtVendedor = EditCliSimplificado(pnlDadosAdicionais, "edtVendedor", 0);
  edtVendedor->setReadOnly(true);
  edtCNH = EditCliSimplificado(pnlDadosAdicionais, "edtCNH", 15);
  for (QWidget* w : std::initializer_list<QWidget*>{cbxRegiao, cbxVendedor, btnSelVendedor, edtVendedor, edtCNH})
    ga->addWidget(w);

  int l = 0;
  // Lays out one form line as two grid rows, captions in row l and widgets in row l + 1, one
  // column per item. The first call puts "Nome" in row 0 and its edit in row 1, then leaves l at
  // 2. A null caption leaves its cell free for buttons or for a label placed by the caller.
  auto linha = [&](std::initializer_list<std::pair<const char*, QWidget*>> itens) {
    int c = 0;
    for (const auto& [rotulo, w] : itens) {
      if (rotulo) g->addWidget(new QLabel(QString::fromUtf8(rotulo), t), l, c);
      g->addWidget(w, l + 1, c++);
    }
    l += 2;
  };
  linha({{"Nome", edtNome}});
  // Placed before the call to linha, which moves l on. Column 1 of the caption row belongs to
  // edtTelefone, whose caption is null below; the label is a member because FormShow sets its
  // colour.
  g->addWidget(lblTelefone, l, 1);
  linha({{"DDD", edtDDD}, {nullptr, edtTelefone}, {"Ramal", edtRamal}, {"DDD", edtDDD_Celular}, {"Celular", edtCelular}});
  // Takes the caption cell above edtPaisCelular, so that FormCreate can show or hide the label
  // together with the field.
  g->addWidget(lblPaisCelular, l, 0);
  linha({{nullptr, edtPaisCelular}, {"CEP", edtCEP}, {nullptr, btnProcura}, {"Tipo de Via", cbxTipoVia}});
  linha({{"Endereço", edtEndereco}, {"Complemento", edtComplemento}, {"Bairro", edtBairro}});
  linha({{"Cidade", edtCidade}, {"UF", cbxUF}});
  linha({{"E-mail Casa", edtEmailCasa}, {"E-mail Trabalho", edtEmailTrabalho}});
  linha({{"Origem do Cadastro", edtOrigemCadastro}, {nullptr, btnSelOrigem}, {"Categoria", cbxCategoria},
         {"Segmento", cbxSegmento}});
  linha({{"Data de Nascimento", edtDataNascimento}, {"Estado Civil", edtEstadoCivil}, {nullptr, edt_ICMS_COMO_DESCONTO}});
  g->addWidget(pnlCPF, l++, 0, 1, 6);
  g->addWidget(pnlDadosAdicionais, l++, 0, 1, 6);

  auto* botoes = new QHBoxLayout();
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancelar"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // Without autoDefault a focused Cancelar does not become the default button, so OK stays the one
  // that Enter triggers.
  btnCancel->setAutoDefault(false);
  botoes->addStretch();
  botoes->addWidget(btnOK);
  botoes->addWidget(btnCancel);
  raiz->addLayout(botoes);

  connect(btnOK, &QPushButton::clicked, this, [this] { ExecutaEvento([this] { btnOKClick(); }); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(btnProcura, &QToolButton::clicked, this, [this] { ExecutaEvento([this] { btnProcuraClick(); }); });
  // activated is emitted for a choice made by the user, not for one set by code, so code that
  // changes the seller must update edtVendedor itself.
  connect(cbxVendedor, qOverload<int>(&QComboBox::activated), this, [this] { cbxVendedorClick(); });
  connect(btnSelOrigem, &QToolButton::clicked, this, [this] { ExecutaEvento([this] { btnSelOrigemClick(); }); });
  connect(btnSelVendedor, &QToolButton::clicked, this, [this] { ExecutaEvento([this] { btnSelVendedorClick(); }); });
  radTipoPessoa->OnClick = [this] { radTipoPessoaClick(); };
  connect(btnBuscaClienteDataLake, &QToolButton::clicked, this,
          [this] { ExecutaEvento([this] { btnBuscaClienteDataLakeClick(); }); });
  // The event filter supplies the exit handling of these two edits and also screens the keys typed
  // into edtCNPJ.
  edtCNPJ->installEventFilter(this);
  edtCEP->installEventFilter(this);
  MontaAbaVinculo();
}

// Builds the link tab: the customer picked by search, four phone rows and the identified number.
// The radio buttons share the parent t, which is what makes them mutually exclusive.
void TfrmMntCliSimplificado::MontaAbaVinculo() {
  QWidget* t = tstClienteExistente;
  auto* g = new QGridLayout(t);
  edtCodCliente = EditCliSimplificado(t, "edtCodCliente", 0);
  edtCodCliente->setReadOnly(true);
  btnProcuraCliente = BotaoCliSimplificado(t, "btnProcuraCliente", QStringLiteral("Procura cliente"));
  edtNomeClienteSel = EditCliSimplificado(t, "edtNomeClienteSel", 0);
  // ddd and numero are references to the member pointers, so one call both creates a read-only
  // pair and stores it in the class.
  auto par = [t](const char* nomeDDD, const char* nomeNumero, QLineEdit*& ddd, QLineEdit*& numero) {
    ddd = EditCliSimplificado(t, nomeDDD, 0);
    ddd->setReadOnly(true);
    numero = EditCliSimplificado(t, nomeNumero, 8);
    numero->setReadOnly(true);
  };
  par("edtIncDDDTelefone", "edtIncTelefone", edtIncDDDTelefone, edtIncTelefone);
  par("edtIncDDDCelular", "edtIncCelular", edtIncDDDCelular, edtIncCelular);
  par("edtIncDDDFax", "edtIncFax", edtIncDDDFax, edtIncFax);
  par("edtIncDDDComercial", "edtIncComercial", edtIncDDDComercial, edtIncComercial);
  auto radio = [t](const char* nome, const QString& texto) {
    auto* r = new QRadioButton(texto, t);
    r->setObjectName(QString::fromLatin1(nome));
    return r;
  };
  rbtTelefone = radio("rbtTelefone", QStringLiteral("Telefone"));
  rbtCelular = radio("rbtCelular", QStringLiteral("Celular"));
  rbtFax = radio("rbtFax", QStringLiteral("Fax"));
  // It has no caption of its own because lblComercial beside it carries the text, which
  // edtCodClienteChange switches between "Comercial" and "Locador".
  rbtComercial = radio("rbtComercial", QString());
  lblComercial = new QLabel(QStringLiteral("Comercial"), t);
  lblComercial->setObjectName(QStringLiteral("lblComercial"));
  lblNumeroIdentificado = new QLabel(t);
  lblNumeroIdentificado->setObjectName(QStringLiteral("lblNumeroIdentificado"));
  BtnAtualizaCliente = new QPushButton(QStringLiteral("OK"), t);
  BtnAtualizaCliente->setObjectName(QStringLiteral("BtnAtualizaCliente"));
  BtnAtualizaCliente->setAutoDefault(false);
  BtnCancelaInclusao = new QPushButton(QStringLiteral("Cancelar"), t);
  BtnCancelaInclusao->setObjectName(QStringLiteral("BtnCancelaInclusao"));
  BtnCancelaInclusao->setAutoDefault(false);

  g->addWidget(new QLabel(QStringLiteral("Cliente"), t), 0, 0);
  g->addWidget(edtCodCliente, 1, 0);
  g->addWidget(btnProcuraCliente, 1, 1);
  g->addWidget(edtNomeClienteSel, 1, 2, 1, 3);
  const struct {
    QRadioButton* r;
    QWidget* rotulo;
    QLineEdit *ddd, *numero;
  } linhas[] = {{rbtTelefone, nullptr, edtIncDDDTelefone, edtIncTelefone},
                {rbtCelular, nullptr, edtIncDDDCelular, edtIncCelular},
                {rbtFax, nullptr, edtIncDDDFax, edtIncFax},
                {rbtComercial, lblComercial, edtIncDDDComercial, edtIncComercial}};
  int l = 2;
  for (const auto& x : linhas) {
    g->addWidget(x.r, l, 0);
    if (x.rotulo) g->addWidget(x.rotulo, l, 1);
    g->addWidget(x.ddd, l, 2);
    g->addWidget(x.numero, l++, 3);
  }
  g->addWidget(new QLabel(QStringLiteral("Número:"), t), l, 0);
  g->addWidget(lblNumeroIdentificado, l++, 1, 1, 3);
  g->addWidget(BtnAtualizaCliente, l, 3);
  g->addWidget(BtnCancelaInclusao, l, 4);
  g->setRowStretch(l + 1, 1);
  // The commercial row starts hidden and is shown by edtCodClienteChange once a customer has been
  // found.
  for (QWidget* w : std::initializer_list<QWidget*>{lblComercial, edtIncDDDComercial, edtIncComercial, rbtComercial})
    w->setVisible(false);

  connect(btnProcuraCliente, &QToolButton::clicked, this, [this] { ExecutaEvento([this] { btnProcuraClienteClick(); }); });
  // textChanged also fires for setText, the way this read-only field gets its value, so picking a
  // customer triggers the look-up. Setting the same code again emits nothing.
  connect(edtCodCliente, &QLineEdit::textChanged, this, [this] { ExecutaEvento([this] { edtCodClienteChange(); }); });
  connect(BtnAtualizaCliente, &QPushButton::clicked, this,
          [this] { ExecutaEvento([this] { BtnAtualizaClienteClick(); }); });
  connect(BtnCancelaInclusao, &QPushButton::clicked, this, [this] { reject(); });
}

// Stores the number that BtnAtualizaClienteClick will send and reveals the link tab. FormCreate
// hides that tab, so without this call the dialog offers registration alone.
void TfrmMntCliSimplificado::DefineNumeroIdentificado(const QString& Numero) {
  lblNumeroIdentificado->setText(Numero);
  pgcCliente->setTabVisible(1, true);
}

void TfrmMntCliSimplificado::btnProcuraClienteClick() {
  FBuscaUmCliente.reset();  // a dialog left from an earlier search goes first
  FBuscaUmCliente = std::make_unique<TfrmBuscaUmCliente>(this, FFaturamento);
  // A cancelled search, or a code of 0 or less, leaves the customer chosen earlier in place.
  if (FBuscaUmCliente->exec() != QDialog::Accepted || FBuscaUmCliente->CodigoSelecionado <= 0) return;
  // Changing the code starts edtCodClienteChange, which fetches the commercial number; the other
  // three phone pairs come straight from the search dialog below.
  edtCodCliente->setText(QString::number(FBuscaUmCliente->CodigoSelecionado));
  edtNomeClienteSel->setText(FBuscaUmCliente->NomeSelecionado);
  edtIncDDDTelefone->setText(FBuscaUmCliente->sPbDDD_Telefone);
  edtIncTelefone->setText(FBuscaUmCliente->sPbTelefone);
  edtIncDDDCelular->setText(FBuscaUmCliente->sPbDDD_Celular);
  edtIncCelular->setText(FBuscaUmCliente->sPbCelular);
  edtIncDDDFax->setText(FBuscaUmCliente->sPbDDD_Fax);
  edtIncFax->setText(FBuscaUmCliente->sPbFax);
}

// Looks up the commercial phone and the person type of the chosen customer and shows the
// commercial row only if both the call succeeds and a record is found. sPvFisJur is cleared first,
// so an empty code or a failed look-up cannot leave the previous customer's type behind for the
// update.
void TfrmMntCliSimplificado::edtCodClienteChange() {
  sPvFisJur.clear();
  bool achou = false;
  if (!edtCodCliente->text().trimmed().isEmpty()) {
    std::unique_ptr<TResultadoedtCodClienteChange> r = FLogica->edtCodClienteChange(edtCodCliente->text());
    if (!r->Sucesso()) MessageDlg(r->MensagemErro, mtWarning, mbOKOnly);
    achou = r->Sucesso() && r->Encontrado;
    if (achou) {
      edtIncComercial->setText(r->TELEFONE);
      edtIncDDDComercial->setText(r->DDD);
      sPvFisJur = r->FISJUR;
      lblComercial->setText(sPvFisJur == QLatin1String("F") ? QStringLiteral("Comercial") : QStringLiteral("Locador"));
    }
  }
  // A hidden commercial choice must not stay checked behind the user's back.
  rbtComercial->setAutoExclusive(false);
  // Qt refuses to uncheck the checked button of an exclusive group, so exclusivity is lifted just
  // for this call and restored right after. A choice among the other three buttons is not touched.
  rbtComercial->setChecked(false);
  rbtComercial->setAutoExclusive(true);
  for (QWidget* w : std::initializer_list<QWidget*>{lblComercial, edtIncDDDComercial, edtIncComercial, rbtComercial})
    w->setVisible(achou);
}

void TfrmMntCliSimplificado::BtnAtualizaClienteClick() {
  // isHidden tells whether the button itself was hidden, whereas isVisible would also be false
  // whenever a parent is not on screen.
  const bool comercial = !rbtComercial->isHidden() && rbtComercial->isChecked();
  // Both a customer and one phone type are needed, since the type tells the update which of the
  // customer's numbers is meant.
  if (edtCodCliente->text().trimmed().isEmpty() ||
      !(rbtTelefone->isChecked() || rbtCelular->isChecked() || rbtFax->isChecked() || comercial)) {
    MessageDlg(QStringLiteral("Selecione um cliente e o tipo de telefone para atualização."), mtWarning, mbOKOnly);
    return;
  }
  TParametrosBtnAtualizaClienteClick p;
  p.edtCodClienteText = edtCodCliente->text().trimmed();
  p.rbtTelefoneChecked = rbtTelefone->isChecked();
  p.rbtCelularChecked = rbtCelular->isChecked();
  p.rbtFaxChecked = rbtFax->isChecked();
  p.rbtComercialChecked = comercial;
  p.sPvFisJur = sPvFisJur;
  p.NumeroIdentificado = lblNumeroIdentificado->text().trimmed();
  std::unique_ptr<TResultadoBtnAtualizaClienteClick> r = FLogica->BtnAtualizaClienteClick(p);
  if (!r->Sucesso()) {
    MessageDlg(r->MensagemErro, mtWarning, mbOKOnly);
    return;
  }
  Nr_Cliente = r->FCodigo_do_Cliente.toInt();
  Nome_Cliente = edtNomeClienteSel->text();
  // The linked customer is also passed to the global application object, which may be null.
  if (Aplicacao) Aplicacao->SetCodigo_do_Cliente(Nr_Cliente);
  accept();
}

// Fills the form from an online look-up by document number. Each field it covers is overwritten,
// including with empty text when the answer has none.
void TfrmMntCliSimplificado::btnBuscaClienteDataLakeClick() {
  std::unique_ptr<TResultadobtnBuscaClienteDataLakeClick> r = FLogica->btnBuscaClienteDataLakeClick(edtCNPJ->text());
  if (!r->Sucesso()) {
    MessageDlg(r->MensagemErro, mtWarning, mbOKOnly);
    return;
  }
  // A call can succeed and still have nothing to apply; the form then stays as typed, without a
  // message.
  if (!r->Execute) return;
  edtNome->setText(r->Nome);
  edtTelefone->setText(r->Telefone);
  edtCEP->setText(r->Cep);
  // Street and number share one field. trimmed() removes the blank left over when the number is
  // empty, and the edit cuts the result at its 60 characters.
  edtEndereco->setText((r->Endereco + QLatin1Char(' ') + r->Numero).trimmed());
  edtComplemento->setText(r->Complemento);
  edtBairro->setText(r->Bairro);
  edtCidade->setText(r->Cidade);
  cbxUF->SetKeyValue(r->Estado);
  edtEmailCasa->setText(r->Email);
}

// Creates FLogica, which the other handlers depend on, and applies the flags that decide which
// optional fields appear. It runs from the constructor, before the dialog is shown, and loads no
// lists.
void TfrmMntCliSimplificado::FormCreate() {
  FLogica = std::make_unique<TdmMntCliSimplificadoFrm>(nullptr, FFaturamento);
  Tipo = QStringLiteral("P");
  pgcCliente->setCurrentWidget(tstIncluiCliente);
  pgcCliente->setTabVisible(1, false);
  pnlDadosAdicionais->setVisible(false);
  // The loyalty configuration is optional. When it is not read, edtCNPJExit and btnOKClick leave
  // the tenant fields of their parameters at their defaults.
  if (dmGeral && Aplicacao && !Aplicacao->APIQuarnKovo().isEmpty()) {
    try {
      ConfiguracaoLumora = TGerLumoraMetodos().GetConfiguracaoLumora(Aplicacao->Empresa(), Aplicacao->Revenda());
    } catch (...) {
      ConfiguracaoLumora.reset();  // the window works without the loyalty service
    }
  }
  std::unique_ptr<TResultadoRetornaOnCreate> r = FLogica->RetornaOnCreate();
  pnlDadosAdicionais->setVisible(r->pnlDadosAdicionaisVisible);
  ObrigaCPF = r->ObrigaCPF;
  bObrigaCPFParametro = r->ObrigaCPF;
  btnBuscaClienteDataLake->setVisible(false);
  // The country code belongs to SMS use: label and field appear together, and the default code is
  // filled in only in that case.
  lblPaisCelular->setVisible(r->UsaSMS);
  edtPaisCelular->setVisible(r->UsaSMS);
  if (r->UsaSMS) edtPaisCelular->setText(QString::number(static_cast<int>(r->edtPaisCelularValue)));
  edt_ICMS_COMO_DESCONTO->setVisible(r->edt_ICMS_Como_DescontoVisible);
}

void TfrmMntCliSimplificado::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // A show event comes again whenever the dialog is hidden and shown, and running FormShow once
  // more would reset the choices already made in the combo boxes.
  if (FMostrado) return;
  // Set before FormShow runs, because FormShow can open a message box and a further show event
  // during it must find the flag already true.
  FMostrado = true;
  ExecutaEvento([this] { FormShow(); });
}

// Loads the lists, then applies the defaults that depend on them. The order counts: selections can
// only be made after the combo boxes are filled, and radTipoPessoaClick needs the two activity
// datasets in their members.
void TfrmMntCliSimplificado::FormShow() {
  std::unique_ptr<TResultadoRetornaOnShow> r = FLogica->RetornaOnShow();
  // Lists that cannot be read stay empty; the user is told why and the window still works.
  if (!r->Sucesso()) MessageDlg(r->MensagemErro, mtWarning, mbOKOnly);
  VerificaTelefone = r->REQUISITAR_TELEFONE == QLatin1String("S");
  BPVCategoria = r->BPVCategoria;
  iPVCategoria = static_cast<int>(r->iPVCategoria);
  // The datasets are moved into members because the result object ends with this method, while
  // radTipoPessoaClick and btnOKClick read some of them later.
  cdsPvCategoriaCliente = std::move(r->cdsPvCategoriaCliente);
  cdsPvTipoVia = std::move(r->cdsPvTipoVia);
  cdsPvSegmento = std::move(r->cdsPvSegmento);
  cdsPvEstado = std::move(r->cdsPvEstado);
  cdsPvCEP = std::move(r->cdsPvCEP);
  cdsPvRegiao = std::move(r->cdsPvRegiao);
  cdsPvRamoAtividade = std::move(r->cdsPvRamoAtividade);
  cdsPvProfissoes = std::move(r->cdsPvProfissoes);
  cdsPvVendedor = std::move(r->cdsPvVendedor);
  cdsPvCadastro = std::move(r->cdsPvCadastro);
  // A dataset that was not delivered is null and is skipped, which leaves its combo box empty.
  auto carrega = [](TDBLookupComboBox* cb, TSQLDataSet* d, const char* chave, const char* texto) {
    if (d) cb->CarregaLista(*d, QString::fromLatin1(chave), QString::fromLatin1(texto));
  };
  // The categories inactive for look-ups are not offered.
  cbxCategoria->clear();
  // Filled row by row instead of through carrega, since the inactive rows have to be left out. The
  // category code travels as the data of each item.
  if (cdsPvCategoriaCliente && cdsPvCategoriaCliente->Active())
    for (cdsPvCategoriaCliente->First(); !cdsPvCategoriaCliente->Eof(); cdsPvCategoriaCliente->Next())
      if (cdsPvCategoriaCliente->FieldByName(QStringLiteral("INATIVO_CONSULTAS"))->AsString().trimmed() !=
          QLatin1String("S"))
        cbxCategoria->addItem(cdsPvCategoriaCliente->FieldByName(QStringLiteral("DES_CATEGORIA_CLIENTE"))->AsString(),
                              cdsPvCategoriaCliente->FieldByName(QStringLiteral("CATEGORIA"))->Value());
  // Qt selects the first item added to an empty combo box; clearing that lets the default below
  // decide.
  cbxCategoria->setCurrentIndex(-1);
  carrega(cbxTipoVia, cdsPvTipoVia.get(), "TIPOVIA", "DES_TIPOVIA");
  carrega(cbxSegmento, cdsPvSegmento.get(), "SEGMENTO", "DES_SEGMENTO");
  carrega(cbxUF, cdsPvEstado.get(), "UF", "UF");
  carrega(cbxRegiao, cdsPvRegiao.get(), "REGIAO", "DES_REGIAO");
  carrega(cbxVendedor, cdsPvVendedor.get(), "CHAVE", "NOME");
  lblTelefone->setStyleSheet(VerificaTelefone ? QStringLiteral("color: black") : QStringLiteral("color: navy"));
  // A negative value means no default, while 0 is a valid category code.
  if (iPVCategoria >= 0) cbxCategoria->SetKeyValue(iPVCategoria);
  // Covers the case where there is no default or it selected nothing, for instance because that
  // category is inactive: the first entry is taken if the list has one.
  if (cbxCategoria->currentIndex() < 0 && cbxCategoria->count() > 0) cbxCategoria->setCurrentIndex(0);
  // findText returns -1 when the list has no such entry, and the segment is then left as it was.
  const int outros = cbxSegmento->findText(QStringLiteral("OUTROS"));
  if (outros >= 0) cbxSegmento->setCurrentIndex(outros);
  // isVisible takes the parents into account, so this test works here, during the show, but would
  // be false in FormCreate.
  if (pnlDadosAdicionais->isVisible() && Aplicacao && Aplicacao->VendedorUsuario() > 0) {
    // The key joins three numbers with dots: company 1, branch 2 and seller 35 give "1.2.35", the
    // form expected in the CHAVE column. edtVendedor shows just the 35 and is set by hand because
    // no activated signal follows.
    cbxVendedor->SetKeyValue(QStringLiteral("%1.%2.%3").arg(Aplicacao->Empresa()).arg(Aplicacao->Revenda()).arg(
        Aplicacao->VendedorUsuario()));
    edtVendedor->setText(QString::number(Aplicacao->VendedorUsuario()));
  }
  // Black marks a field that must be filled in and navy an optional one; lblTelefone follows the
  // same scheme with VerificaTelefone.
  const QString cor = ObrigaCPF ? QStringLiteral("color: black") : QStringLiteral("color: navy");
  lblCNPJ->setStyleSheet(cor);
  lblInscricaoEstadual->setStyleSheet(cor);
  // Fills the activity list for the initial state; otherwise it would stay empty until a document
  // number had been entered.
  radTipoPessoaClick();
  edtNome->setFocus();
}

// Screens the keys typed into edtCNPJ and turns loss of focus into the exit handlers of both
// edits. Returning true swallows the key; focus events still go on to the base class so that Qt
// can finish handling them.
bool TfrmMntCliSimplificado::eventFilter(QObject* o, QEvent* e) {
  if (o == edtCNPJ && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    const bool colar = k->matches(QKeySequence::Paste);
    // isDigit also accepts digits of other scripts, whose codes lie above '9', so the comparison
    // narrows the test to 0 to 9.
    const bool digito = k->text().size() == 1 && k->text().at(0).isDigit() && k->text().at(0) <= QLatin1Char('9');
    const bool controle = k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab ||
                          k->key() == Qt::Key_Left || k->key() == Qt::Key_Right || k->key() == Qt::Key_Delete ||
                          k->key() == Qt::Key_Home || k->key() == Qt::Key_End;
    // Keys that produce no text, such as Shift or F1, pass through. A paste also passes whole, and
    // its content is examined when the field is left.
    if (!colar && !digito && !controle && !k->text().isEmpty()) return true;
  } else if (e->type() == QEvent::FocusOut) {
    if (o == edtCNPJ) ExecutaEvento([this] { edtCNPJExit(); });
    // The flag is true while edtCEPExit is running, so focus lost to its own message boxes does
    // not start it a second time.
    if (o == edtCEP && !FEmSaidaCEP) ExecutaEvento([this] { edtCEPExit(); });
  }
  return QDialog::eventFilter(o, e);
}

// Matches the activity list and the personal fields to the person type. Only index 1 counts as a
// company; -1, meaning no type yet, is treated like an individual and gets the professions. The
// list is cleared first, so an activity already chosen is dropped by each call.
void TfrmMntCliSimplificado::radTipoPessoaClick() {
  const bool juridica = radTipoPessoa->ItemIndex() == 1;
  cbxRamoAtividade->clear();
  if (juridica && cdsPvRamoAtividade)
    cbxRamoAtividade->CarregaLista(*cdsPvRamoAtividade, QStringLiteral("RAMO_ATIVIDADE"), QStringLiteral("DES_RAMO_ATIVIDADE"));
  else if (!juridica && cdsPvProfissoes)
    cbxRamoAtividade->CarregaLista(*cdsPvProfissoes, QStringLiteral("PROFISSAO"), QStringLiteral("DES_PROFISSAO"));
  for (QWidget* w : std::initializer_list<QWidget*>{edtCNH, edtDataNascimento, edtEstadoCivil}) w->setEnabled(!juridica);
}

// Works in two stages: a local check that decides the person type, then a call to FLogica that
// checks the number again and may bring a loyalty customer. An invalid number returns the focus to
// the field, whereas an empty one is accepted here and left for btnOKClick to judge.
void TfrmMntCliSimplificado::edtCNPJExit() {
  // Reset before anything else, so that the loyalty id of an earlier document is not saved with a
  // new one.
  iPvIdLumora = 0;
  const QString texto = edtCNPJ->text();
  const QString limpo = RetiraSeparadores(texto).remove(QLatin1Char(' '));
  if (texto.isEmpty()) {
    radTipoPessoa->SetItemIndex(-1);
    radTipoPessoaClick();
    return;
  }
  // Text longer than 11 characters skips the CPF check. Shorter text that fails it is still tried
  // as a CNPJ before the error is shown, so the order of the two tests decides the type.
  if (limpo.size() <= 11 && ValidaCPF(limpo, false)) {
    radTipoPessoa->SetItemIndex(0);
  } else if (ValidaCNPJ(limpo)) {
    radTipoPessoa->SetItemIndex(1);
  } else {
    MessageDlg(ObrigaCPF ? QStringLiteral("O CPF / CNPJ informado \"%1\", é incorreto. Por favor informe um número válido.").arg(texto)
                         : QStringLiteral("O CPF / CNPJ informado \"%1\", é incorreto. Por favor informe um número "
                                          "válido ou deixe o campo em branco.")
                               .arg(texto),
               mtWarning, mbOKOnly);
    // No type stays selected after an invalid number, and the call below brings the activity list
    // into line with that.
    radTipoPessoa->SetItemIndex(-1);
    radTipoPessoaClick();
    edtCNPJ->setFocus();
    return;
  }
  radTipoPessoaClick();
  const bool fisica = radTipoPessoa->ItemIndex() == 0;
  TParametrosedtCNPJExit p;
  p.edtCNPJText = texto;
  p.radTipoPessoaItemIndex = radTipoPessoa->ItemIndex();
  // Without a loyalty configuration these four parameters keep the defaults of the struct.
  if (ConfiguracaoLumora) {
    p.TenantId = ConfiguracaoLumora->TenantId;
    p.UtilizaLumora = ConfiguracaoLumora->UtilizaLumora;
    p.Empresa = ConfiguracaoLumora->Empresa;
    p.Revenda = ConfiguracaoLumora->Revenda;
  }
  std::unique_ptr<TResultadoedtCNPJExit> r = FLogica->edtCNPJExit(p);
  // Only an individual gets the number written back as FLogica returned it and can have the form
  // filled from a loyalty record; for a company just the validity is checked.
  if (fisica) {
    if (!r->CPFValido) {
      MessageDlg(QStringLiteral("CPF informado não é válido."), mtWarning, mbOKOnly);
      edtCNPJ->setFocus();
      return;
    }
    edtCNPJ->setText(r->edtCNPJText);
    if (r->ClienteLumora) PreencheClienteLumora(*r->ClienteLumora);
  } else if (!r->CGCValido) {
    MessageDlg(QStringLiteral("CNPJ informado não é válido."), mtWarning, mbOKOnly);
    edtCNPJ->setFocus();
  }
}

// Completes the address from the postal code, or offers to register an unknown code. After that
// offer the focus goes back to edtCEP whatever the answer, so a code just registered is looked up
// when the user leaves the field again.
void TfrmMntCliSimplificado::edtCEPExit() {
  const QString texto = RetiraSeparadores(edtCEP->text()).trimmed();
  if (texto.isEmpty()) return;
  FEmSaidaCEP = true;
  // Clears the flag on each way out, including the early return and an exception. A flag left true
  // would stop eventFilter from starting the look-up again.
  struct TFimSaida {
    bool& f;
    ~TFimSaida() { f = false; }
  } fim{FEmSaidaCEP};
  // The code is searched as a number, so leading zeros drop out: "01234567" becomes 1234567.
  std::unique_ptr<TResultadoedtCEPExit> r = FLogica->edtCEPExit(texto.toInt());
  if (r->Encontrado) {
    // Empty parts of the record do not overwrite the form, so a code stored without a street keeps
    // the street already typed. The state, by contrast, is set in any case.
    if (!r->CIDADE.isEmpty()) edtCidade->setText(r->CIDADE);
    if (!r->LOGRADOURO.isEmpty()) edtEndereco->setText(r->LOGRADOURO);
    if (!r->BAIRRO.isEmpty()) edtBairro->setText(r->BAIRRO);
    if (!r->TIPOVIA.isNull()) cbxTipoVia->SetKeyValue(r->TIPOVIA);
    cbxUF->SetKeyValue(r->UF);
    return;
  }
  if (MessageDlg(QStringLiteral("CEP não encontrado, deseja cadastrá-lo?"), mtConfirmation, mbYesNo) != mrYes) {
    // Refusing the registration empties the field, since an unknown code is not kept.
    edtCEP->clear();
  } else if (r->PermissaoMenu58050) {
    TfrmIncluirCEP inclusao(nullptr, FFaturamento);
    // The new window receives the code without separators, as it was searched.
    inclusao.sPbCEP = texto;
    MostraModalCliSimplificado(&inclusao);
  } else {
    MessageDlg(QStringLiteral("Sem permissão de acesso ao menu. \r\nMenu: [%1]").arg(QStringLiteral("58050 - Faturamento > Cadastros > CEP")),
               mtInformation, mbOKOnly);
    edtCEP->clear();
  }
  edtCEP->setFocus();
}

void TfrmMntCliSimplificado::btnProcuraClick() {
  TfrmBuscaCEP busca(this, FFaturamento);
  // A search that was cancelled or returned no code changes nothing on the form.
  if (busca.exec() != QDialog::Accepted || busca.CEP == 0) return;
  // Pads the numeric code to eight digits, so 1234567 appears as "01234567".
  edtCEP->setText(FormatFloat(QStringLiteral("00000000"), busca.CEP));
  edtCidade->setText(busca.Cidade);
  edtBairro->setText(busca.Bairro);
  edtEndereco->setText(busca.Logradouro);
  // Called directly because setText causes no loss of focus. It also fills in the state and the
  // street type, which are not taken from the search dialog.
  edtCEPExit();
}

// Copies a loyalty customer over the form after edtCNPJExit has found one. Name, second document
// and the first address replace what was typed, while e-mails only fill empty fields.
void TfrmMntCliSimplificado::PreencheClienteLumora(const TClienteLumoraResult& c) {
  if (!c.DataNascimento.isEmpty()) {
    // The first ten characters hold the date, so "1980-05-17T00:00:00" is read as 1980-05-17. Text
    // that is no valid date leaves the field alone.
    const QDate d = QDate::fromString(c.DataNascimento.left(10), QStringLiteral("yyyy-MM-dd"));
    if (d.isValid()) edtDataNascimento->SetDate(DateTimeFromQDate(d));
  }
  edtNome->setText(c.Nome);
  edtInscricaoEstadual->setText(c.Documento2);
  // Kept for btnOKClick, which sends it with the customer; the next run of edtCNPJExit sets it
  // back to 0.
  iPvIdLumora = c.Id;
  if (!c.Enderecos.isEmpty()) {
    const auto& e = c.Enderecos.first();
    edtCEP->setText(e.Cep);
    edtBairro->setText(e.Bairro);
    edtCidade->setText(e.Cidade);
    cbxUF->SetKeyValue(e.Uf);
    edtComplemento->setText(e.Complemento);
    edtEndereco->setText(e.Logradouro);
  }
  // Type 1 goes to the phone fields and type 2 to the mobile fields, other types being ignored. If
  // a type occurs more than once, the last entry wins.
  for (const auto& t : c.Telefones) {
    if (t.TipoTelefone == 1) {
      edtDDD->setText(t.Ddd);
      edtTelefone->setText(t.Telefone);
    } else if (t.TipoTelefone == 2) {
      edtDDD_Celular->setText(t.Ddd);
      edtCelular->setText(t.Telefone);
    }
  }
  for (const auto& r : c.Redes) {
    if (r.TipoRede != 1) continue;
    // Entries take the first empty e-mail field. With edtEmailCasa already filled and two entries
    // available, the first goes to edtEmailTrabalho and the second is dropped.
    if (edtEmailCasa->text().isEmpty())
      edtEmailCasa->setText(r.Endereco);
    else if (edtEmailTrabalho->text().isEmpty())
      edtEmailTrabalho->setText(r.Endereco);
  }
}

void TfrmMntCliSimplificado::btnSelOrigemClick() {
  // The selector belongs to FLogica, so this dialog is set as its parent window before the call
  // that uses it.
  FLogica->SelRegistro->SetJanelaPai(this);
  std::unique_ptr<TResultadobtnSelOrigemClick> r = FLogica->btnSelOrigemClick(edtOrigemCadastro->text());
  if (r->Execute) edtOrigemCadastro->setText(r->Selecionados);
}

void TfrmMntCliSimplificado::btnSelVendedorClick() {
  FLogica->SelRegistro->SetJanelaPai(this);
  std::unique_ptr<TResultadobtnSelVendedorClick> r = FLogica->btnSelVendedorClick(edtVendedor->text());
  if (r->Execute) {
    cbxVendedor->SetKeyValue(r->Selecionados);
    // Setting the key from code emits no activated signal, so edtVendedor has to be updated by
    // this call.
    cbxVendedorClick();
  }
}

void TfrmMntCliSimplificado::cbxVendedorClick() {
  // Takes the third part of the dotted key: "1.2.35" shows 35, and an empty key clears the field.
  edtVendedor->setText(cbxVendedor->KeyValue().toString().section(QLatin1Char('.'), 2, 2));
}

// Checks the form, packs it into one parameter struct and lets FLogica save it. Each failed check
// returns with the dialog open and the input intact, so the user can correct it and press OK
// again.
void TfrmMntCliSimplificado::btnOKClick() {
  // A disabled document field is exempt from this rule; edtCNPJEnabled is passed on as well, so
  // that FLogica knows the difference.
  if (ObrigaCPF && edtCNPJ->isEnabled() && edtCNPJ->text().isEmpty()) {
    MessageDlg(QStringLiteral("Cadastro de CPF é obrigatório."), mtWarning, mbOKOnly);
    return;
  }
  // These stricter limits apply only with the flag set. The messages are collected first and shown
  // together, so the user sees every problem at once.
  if (bPbMarcaUsoNissan) {
    QString erros;
    // The edit itself accepts 10 characters, so a 10-character number passes without the flag and
    // is refused with it. The area code has its own field and does not count.
    if (!edtTelefone->text().isEmpty() && edtTelefone->text().size() > 9)
      erros += QStringLiteral("Número Telefone excedeu o limite de caracteres(Permitido 9 caracteres),");
    if (!edtCelular->text().isEmpty() && edtCelular->text().size() > 9)
      erros += QStringLiteral("Número Celular excedeu o limite de caracteres(Permitido 9 caracteres),");
    const struct {
      QLineEdit* e;
      const char* invalido;
      const char* duplo;
    } emails[] = {{edtEmailCasa, "E-mail de Casa em Formato Inválido,", " - E-mail de Casa em Formato Inválido"},
                  {edtEmailTrabalho, "E-mail do Trabalho em Formato Inválido,", " - E-mail do Trabalho em Formato Inválido"}};
    for (const auto& m : emails) {
      if (m.e->text().isEmpty()) continue;
      // The count of "@" is tested only when ValidaEmail has accepted the text, so one address
      // yields at most one message.
      if (!ValidaEmail(m.e->text()))
        erros += QString::fromUtf8(m.invalido);
      else if (m.e->text().count(QLatin1Char('@')) > 1)
        erros += QString::fromUtf8(m.duplo);
    }
    if (!erros.isEmpty()) {
      MessageDlg(QStringLiteral("Atenção:\r\nEssa empresa utiliza o Processo Nissan Dealer Integration.\r\nConferir os "
                                "campos abaixo:\r\n") +
                     RetiraVirgulasExtremas(erros),
                 mtWarning, mbOKOnly);
      return;
    }
  }
  TParametrosbtnOKClick p;
  p.ObrigaCPF = ObrigaCPF;
  p.edtCNPJEnabled = edtCNPJ->isEnabled();
  p.edtCNPJText = edtCNPJ->text();
  p.edtCEPText = edtCEP->text();
  p.edtCidadeText = edtCidade->text();
  p.cbxUFText = cbxUF->currentText();
  p.edtInscricaoEstadualText = edtInscricaoEstadual->text();
  p.edtNometext = edtNome->text();
  p.edtCelularText = edtCelular->text();
  p.edtTelefoneText = edtTelefone->text();
  p.edtDDDText = edtDDD->text();
  p.edtRamalText = edtRamal->text();
  p.edtDDD_CelularText = edtDDD_Celular->text();
  // A hidden country code is sent as empty text rather than with whatever the field holds.
  p.edtPaisCelularText = edtPaisCelular->isVisible() ? edtPaisCelular->text() : QString();
  p.edtEnderecoText = edtEndereco->text();
  p.edtComplementoText = edtComplemento->text();
  p.edtBairroText = edtBairro->text();
  p.edtEmailCasaText = edtEmailCasa->text();
  p.edtEmailTrabalhoText = edtEmailTrabalho->text();
  p.edtCNHText = edtCNH->text();
  p.cbxTipoViaText = cbxTipoVia->currentIndex() >= 0 ? cbxTipoVia->currentText() : QString();
  p.VerificaTelefone = VerificaTelefone;
  p.BPVCategoria = BPVCategoria;
  // A category is taken only when one is shown (its code may be 0).
  const bool categoria = cbxCategoria->isVisible() && cbxCategoria->currentIndex() >= 0;
  p.cbxCategoriaText = categoria ? cbxCategoria->currentText() : QString();
  // The number is 0 both for no category and for the category with code 0; the text, empty in the
  // first case, tells them apart.
  p.cbxCategoriaKeyValue = categoria ? cbxCategoria->KeyValue().toInt() : 0;
  p.radTipoPessoaItemIndex = radTipoPessoa->ItemIndex();
  p.Tipo = Tipo;
  p.cbxRamoAtividadeKeyValue = cbxRamoAtividade->KeyValue().toInt();
  p.cbxRegiaoKeyValue = cbxRegiao->KeyValue().toInt();
  p.edtOrigemCadastroText = edtOrigemCadastro->text();
  p.cbxSegmentoKeyValue = cbxSegmento->KeyValue().toInt();
  // The dotted key supplies three of the seller's values: "1.2.35" gives company 1, branch 2 and
  // seller 35. The department is not in the key, so it is read from the seller's row, and it keeps
  // its default if that row is not found.
  if (cbxVendedor->currentIndex() >= 0 && cdsPvVendedor) {
    const QString chave = cbxVendedor->KeyValue().toString();
    p.cdsVendedorEMPRESA = chave.section(QLatin1Char('.'), 0, 0).toInt();
    p.cdsVendedorREVENDA = chave.section(QLatin1Char('.'), 1, 1).toInt();
    p.cdsVendedorVENDEDOR = chave.section(QLatin1Char('.'), 2, 2).toInt();
    p.cbxVendedorKeyValue = p.cdsVendedorVENDEDOR;
    if (cdsPvVendedor->Locate(QStringLiteral("CHAVE"), chave))
      p.cdsVendedorDEPARTAMENTO = cdsPvVendedor->FieldByName(QStringLiteral("DEPARTAMENTO"))->AsInteger();
  }
  // A date of 0 counts as not filled in, and the parameter then keeps its default.
  if (edtDataNascimento->Date() > 0) p.edtDataNascimentoDate = DateTimeToQDateTime(edtDataNascimento->Date()).date();
  p.edtEstadoCivilItemIndex = edtEstadoCivil->currentIndex();
  p.bUtilizaNissanDI = bPbMarcaUsoNissan;
  p.IdLumora = iPvIdLumora;
  if (ConfiguracaoLumora) {
    p.TenantId = ConfiguracaoLumora->TenantId;
    p.UtilizaLumora = ConfiguracaoLumora->UtilizaLumora;
    p.Empresa = ConfiguracaoLumora->Empresa;
    p.Revenda = ConfiguracaoLumora->Revenda;
  }
  p.bICMS_COMO_DESCONTO = edt_ICMS_COMO_DESCONTO->isChecked();
  std::unique_ptr<TResultadobtnOKClick> r = FLogica->btnOKClick(p);
  if (!r->Sucesso()) {
    MessageDlg(r->MensagemErro, mtWarning, mbOKOnly);
    return;
  }
  // Shows the registration number as FLogica returned it, which may differ from what was typed.
  edtInscricaoEstadual->setText(r->edtInscricaoEstadualText);
  Nome_Cliente = r->Nome_Cliente;
  Nr_Cliente = r->nr_cliente;
  // The returned value is sent as p.Tipo if OK is pressed again while the dialog is still open.
  Tipo = r->Tipo;
  // Success alone does not close the dialog: without ModalResultOK it stays open, with the
  // customer's name and number already stored.
  if (r->ModalResultOK) accept();
}
