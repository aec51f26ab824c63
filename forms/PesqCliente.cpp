/*
 * Modal dialog that collects customer search filters and hands them to a logic object that runs
 * the search. The constructor builds the controls, then loads the category and business-branch
 * lists; the first display resets the filters. Executing a search copies the controls' values and
 * some of their states into one parameter structure, so the logic never touches the widgets. The
 * answer comes back as an error message or a data set, which goes to the caller through an
 * optional callback, plus a flag that decides whether the dialog closes.
 */
#include "forms/PesqCliente.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "controls/EditNumero.h"
#include "controls/DBLookupComboBox.h"
#include "controls/DataSource.h"
#include "controls/DatePicker.h"
#include "controls/RadioGroup.h"
#include "forms/dmPesqClienteFrm.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Dialogs.h"

namespace {

// Builds one filter field owned by pai. With maximo at 0 no limit is set and Qt's own default
// length stays in force.
QLineEdit* Edit(QWidget* pai, const char* nome, bool digitos, bool maiusculo, int maximo = 0) {
  auto* e = new QLineEdit(pai);
  e->setObjectName(QString::fromLatin1(nome));
  if (maximo > 0) e->setMaxLength(maximo);
  // The pattern also matches empty text, so the field can be emptied by the user. The validator
  // restricts typing and pasting only; setText from code bypasses it.
  if (digitos) e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
  // textEdited is emitted for user edits but not for setText, so rewriting the text inside the
  // handler does not call it again. Typing "a" becomes "A".
  if (maiusculo)
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
      if (t != t.toUpper()) e->setText(t.toUpper());
    });
  return e;
}

// Converts an amount in Brazilian notation. The dots must go before the comma is turned into one:
// "1.234,56" becomes "1234,56", then "1234.56". In the opposite order the decimal point would be
// removed too, giving 123456. Empty or unreadable text yields 0.
double ValorDigitado(const QString& t) {
  QString s = t.trimmed();
  s.remove(QLatin1Char('.'));
  s.replace(QLatin1Char(','), QLatin1Char('.'));
  return s.toDouble();
}

}  // namespace

// MontaTela has to run first, because FormCreate writes to the date pickers and combos it creates.
TfrmPesqCliente::TfrmPesqCliente(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmPesqCliente"));
  MontaTela();
  FormCreate();
}

// The data source is created without a parent in MontaTela, so it is destroyed here; the widgets
// go with their Qt parents.
TfrmPesqCliente::~TfrmPesqCliente() { delete dtsConCliente; }

void TfrmPesqCliente::MontaTela() {
  setWindowTitle(QStringLiteral("Pesquisa Clientes"));
  setModal(true);
  auto* raiz = new QVBoxLayout(this);
  auto* titulo = new QLabel(QStringLiteral(" Pesquisa no Cadastro de Clientes"), this);
  titulo->setObjectName(QStringLiteral("pnlTitulo"));
  raiz->addWidget(titulo);

  RgpPessoa = new TRadioGroup(QStringLiteral("Pessoa"), this);
  RgpPessoa->setObjectName(QStringLiteral("RgpPessoa"));
  RgpPessoa->SetColumns(3);
  RgpPessoa->SetItems(
      {QStringLiteral("&Todas"), QStringLiteral("&Física"), QStringLiteral("&Jurídica"), QStringLiteral("&Outras")});
  raiz->addWidget(RgpPessoa);

  auto* grade = new QGridLayout();
  int linha = 0;
  // Captures linha by reference, so each ++linha below moves the following calls to the next row.
  // A col of 0 uses grid columns 0 and 1 for label and field, a col of 1 uses 2 and 3.
  auto campo = [&](const QString& rotulo, QWidget* w, int col) {
    grade->addWidget(new QLabel(rotulo, this), linha, col * 2);
    grade->addWidget(w, linha, col * 2 + 1);
  };
  EdtCGCCPF = Edit(this, "EdtCGCCPF", true, false);
  edtrg = Edit(this, "edtrg", true, false, 15);
  EdtNome = Edit(this, "EdtNome", false, true);
  campo(QStringLiteral("CNPJ / CPF"), EdtCGCCPF, 0);
  campo(QStringLiteral("Identidade (RG)"), edtrg, 1);
  ++linha;
  campo(QStringLiteral("Nome"), EdtNome, 0);
  ++linha;
  edtEndereco = Edit(this, "edtEndereco", false, true);
  EdtCidade = Edit(this, "EdtCidade", false, true);
  EdtUf = Edit(this, "EdtUf", false, true, 2);
  EdtCep = Edit(this, "EdtCep", true, false, 8);
  campo(QStringLiteral("Endereço"), edtEndereco, 0);
  campo(QStringLiteral("Cidade"), EdtCidade, 1);
  ++linha;
  campo(QStringLiteral("UF"), EdtUf, 0);
  campo(QStringLiteral("CEP"), EdtCep, 1);
  ++linha;
  EdtDDD = Edit(this, "EdtDDD", true, false, 4);
  EdtTelefone = Edit(this, "EdtTelefone", true, false, 15);
  edtDDDCelular = Edit(this, "edtDDDCelular", true, false, 4);
  edtCelular = Edit(this, "edtCelular", true, false, 15);
  campo(QStringLiteral("DDD"), EdtDDD, 0);
  campo(QStringLiteral("Telefone"), EdtTelefone, 1);
  ++linha;
  campo(QStringLiteral("DDD"), edtDDDCelular, 0);
  campo(QStringLiteral("Celular"), edtCelular, 1);
  raiz->addLayout(grade);

  ChkNascimento = new QCheckBox(QStringLiteral("Nascimento entre "), this);
  ChkNascimento->setObjectName(QStringLiteral("ChkNascimento"));
  grpNascimento = new QGroupBox(this);
  grpNascimento->setObjectName(QStringLiteral("grpNascimento"));
  auto* datas = new QHBoxLayout(grpNascimento);
  DtpIni = new TDatePicker(grpNascimento);
  DtpIni->setObjectName(QStringLiteral("DtpIni"));
  DtpFim = new TDatePicker(grpNascimento);
  DtpFim->setObjectName(QStringLiteral("DtpFim"));
  datas->addWidget(DtpIni);
  datas->addWidget(new QLabel(QStringLiteral("e"), grpNascimento));
  datas->addWidget(DtpFim);
  // Starts disabled to match the unchecked box above it; ChkNascimentoClick keeps the two in step.
  grpNascimento->setEnabled(false);
  raiz->addWidget(ChkNascimento);
  raiz->addWidget(grpNascimento);

  RgpClassifica = new TRadioGroup(QStringLiteral("Classificação"), this);
  RgpClassifica->setObjectName(QStringLiteral("RgpClassifica"));
  RgpClassifica->SetColumns(5);
  RgpClassifica->SetItems({QStringLiteral("&Todos"), QStringLiteral("&Cliente"), QStringLiteral("&Fornecedor"),
                           QStringLiteral("&Revenda"), QStringLiteral("&Ambos")});
  raiz->addWidget(RgpClassifica);

  chkCategoriaCli = new QCheckBox(QStringLiteral("Categoria"), this);
  chkCategoriaCli->setObjectName(QStringLiteral("chkCategoriaCli"));
  grpCategoriaCli = new QGroupBox(this);
  grpCategoriaCli->setObjectName(QStringLiteral("grpCategoriaCli"));
  auto* cat = new QHBoxLayout(grpCategoriaCli);
  DBCbxCategoria = new TDBLookupComboBox(grpCategoriaCli);
  DBCbxCategoria->setObjectName(QStringLiteral("DBCbxCategoria"));
  cat->addWidget(DBCbxCategoria);
  grpCategoriaCli->setEnabled(false);
  raiz->addWidget(chkCategoriaCli);
  raiz->addWidget(grpCategoriaCli);

  auto* ramos = new QGroupBox(QStringLiteral("Ramo de Atividade 1 e 2"), this);
  auto* lr = new QHBoxLayout(ramos);
  DBRAMO1 = new TDBLookupComboBox(ramos);
  DBRAMO1->setObjectName(QStringLiteral("DBRAMO1"));
  DBRAMO2 = new TDBLookupComboBox(ramos);
  DBRAMO2->setObjectName(QStringLiteral("DBRAMO2"));
  // Both branch combos stay disabled until RgpPessoaClick sees "Jurídica" selected.
  DBRAMO1->setEnabled(false);
  DBRAMO2->setEnabled(false);
  lr->addWidget(DBRAMO1);
  lr->addWidget(DBRAMO2);
  raiz->addWidget(ramos);

  auto* saldo = new QGroupBox(QStringLiteral("Saldo de Crédito"), this);
  auto* ls = new QHBoxLayout(saldo);
  // The credit balances are number fields with the money mask.
  for (TEditNumero** e : {&EdtValorBusca, &EdtValorBusca2}) {
    *e = new TEditNumero(saldo);
    (*e)->SetMascaraEdicao(QStringLiteral("###,###,##0.00"));
  }
  EdtValorBusca->setObjectName(QStringLiteral("EdtValorBusca"));
  EdtValorBusca2->setObjectName(QStringLiteral("EdtValorBusca2"));
  ls->addWidget(EdtValorBusca);
  ls->addWidget(new QLabel(QStringLiteral("à"), saldo));
  ls->addWidget(EdtValorBusca2);
  raiz->addWidget(saldo);

  auto* botoes = new QHBoxLayout();
  BtnPesquisar = new QPushButton(QStringLiteral("Executar"), this);
  BtnPesquisar->setObjectName(QStringLiteral("BtnPesquisar"));
  BtnLimpar = new QPushButton(QStringLiteral("Limpar"), this);
  BtnLimpar->setObjectName(QStringLiteral("BtnLimpar"));
  BtnFechar = new QPushButton(QStringLiteral("Fechar"), this);
  BtnFechar->setObjectName(QStringLiteral("BtnFechar"));
  botoes->addStretch();
  for (QPushButton* b : {BtnPesquisar, BtnLimpar, BtnFechar}) {
    // Push buttons in a QDialog are auto-default, so Enter could press one of them. That is turned
    // off here because eventFilter already gives Enter a meaning in the edit fields.
    b->setAutoDefault(false);
    botoes->addWidget(b);
  }
  raiz->addLayout(botoes);

  dtsConCliente = new TDataSource();

  connect(BtnPesquisar, &QPushButton::clicked, this, [this]() { BtnPesquisarClick(); });
  connect(BtnLimpar, &QPushButton::clicked, this, [this]() { BtnLimparClick(); });
  connect(BtnFechar, &QPushButton::clicked, this, [this]() { BtnFecharClick(); });
  // clicked reacts to the user and not to setChecked, so code that changes a check box must update
  // the dependent group itself.
  connect(ChkNascimento, &QCheckBox::clicked, this, [this]() { ChkNascimentoClick(); });
  connect(chkCategoriaCli, &QCheckBox::clicked, this, [this]() { chkCategoriaCliClick(); });
  RgpPessoa->OnClick = [this]() { RgpPessoaClick(); };
  // Has to come after all fields exist. The search is recursive, so the credit balance fields
  // inside their group box get the Enter and Escape handling too.
  for (QLineEdit* e : findChildren<QLineEdit*>()) e->installEventFilter(this);
}

void TfrmPesqCliente::FormCreate() {
  DtpIni->SetDate(Date());
  DtpFim->SetDate(Date());
  DBCbxCategoria->SetKeyValue(-1);
  DBRAMO1->SetKeyValue(-1);
  Ultimo_Contato.clear();
  // Kept for the life of the window: it supplies the lists now and runs each search later.
  FLogica = std::make_unique<TdmPesqClienteFrm>();
  std::unique_ptr<TResultadoBuscaOnCreate> r = FLogica->BuscaOnCreate();
  cdsPvCategoriaCli = r->cdsCategoriaCli;
  cdsPvRamoAtividade = r->cdsRamoAtividade;
  // A list that did not come back is skipped, and its combo is simply not loaded.
  if (cdsPvCategoriaCli)
    DBCbxCategoria->CarregaLista(*cdsPvCategoriaCli, QStringLiteral("CATEGORIA"),
                                 QStringLiteral("DES_CATEGORIA_CLIENTE"));
  if (cdsPvRamoAtividade) {
    DBRAMO1->CarregaLista(*cdsPvRamoAtividade, QStringLiteral("RAMO_ATIVIDADE"), QStringLiteral("DES_RAMO_ATIVIDADE"));
    DBRAMO2->CarregaLista(*cdsPvRamoAtividade, QStringLiteral("RAMO_ATIVIDADE"), QStringLiteral("DES_RAMO_ATIVIDADE"));
  }
  DBRAMO2->SetKeyValue(-1);
  // Set during construction and not touched by the reset on first display, so a value assigned
  // between creating and showing the dialog survives until the search.
  bPbBuscaPossivelConjugeDependente = false;
}

// Qt sends a show event every time the window appears. The flag limits the reset to the first one,
// so filters already typed are kept when the same dialog is shown again.
void TfrmPesqCliente::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (FMostrado) return;
  FMostrado = true;
  FormShow();
}

void TfrmPesqCliente::FormShow() { BtnLimparClick(); }

void TfrmPesqCliente::BtnPesquisarClick() {
  // The range is checked only when both ends are filled in; a single value goes on to the logic as
  // it is. With "1.500,00" and "900,00" the comparison is 1500 > 900 and the search stops with a
  // warning, while equal ends pass.
  const bool comSaldo = !EdtValorBusca->text().trimmed().isEmpty() && !EdtValorBusca2->text().trimmed().isEmpty();
  if (comSaldo && ValorDigitado(EdtValorBusca->text()) > ValorDigitado(EdtValorBusca2->text())) {
    MessageDlg(QStringLiteral("Intervalo de Saldos de Crédito Inválidos!"), mtWarning, mbOKOnly);
    EdtValorBusca->setFocus();
    return;
  }
  // Qt stacks override cursors, so this call needs exactly one restore. It comes after the early
  // return above, and the restore precedes the message box so that the box does not show the wait
  // cursor.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TParametrosBtnPesquisarClick p;
  p.EdtCGCCPFText = EdtCGCCPF->text();
  p.EdtNomeText = EdtNome->text();
  p.edtEnderecoText = edtEndereco->text();
  p.EdtCidadeText = EdtCidade->text();
  p.EdtUfText = EdtUf->text();
  p.EdtCepText = EdtCep->text();
  p.EdtDDDText = EdtDDD->text();
  p.EdtTelefoneText = EdtTelefone->text();
  p.EdtDDDCelularText = edtDDDCelular->text();
  p.EdtCelularText = edtCelular->text();
  p.DBCbxCategoriaText = DBCbxCategoria->currentText();
  p.EdtRGText = edtrg->text();
  p.DBramo1Text = DBRAMO1->currentText();
  p.DBramo2Text = DBRAMO2->currentText();
  p.Ultimo_Contato = Ultimo_Contato;
  p.EdtValorBuscaText = EdtValorBusca->text();
  p.EdtValorBusca2Text = EdtValorBusca2->text();
  p.RgpPessoaItemIndex = RgpPessoa->ItemIndex();
  // The key is a variant that may hold nothing; -1 then stands for no selection, so the logic
  // receives an integer either way. The branch keys below follow the same rule.
  p.DBCbxCategoriaKeyValue = DBCbxCategoria->KeyValue().isValid() ? DBCbxCategoria->KeyValue().toInt() : -1;
  p.RgpClassificaItemIndex = RgpClassifica->ItemIndex();
  p.DBramo1KeyValue = DBRAMO1->KeyValue().isValid() ? DBRAMO1->KeyValue().toInt() : -1;
  p.DBramo2KeyValue = DBRAMO2->KeyValue().isValid() ? DBRAMO2->KeyValue().toInt() : -1;
  p.chkCategoriaCliChecked = chkCategoriaCli->isChecked();
  // Enabled states travel with the values because disabling a control does not clear it: after
  // "Jurídica" is chosen, the birth date box may be disabled and still checked.
  p.EdtRGEnabled = edtrg->isEnabled();
  p.ChkNascimentoEnabled = ChkNascimento->isEnabled();
  p.ChkNascimentoChecked = ChkNascimento->isChecked();
  p.BuscaPossivelConjugeDependente = bPbBuscaPossivelConjugeDependente;
  p.BuscaFornecedoreServicoTerceiro = bBuscaFornecedoreServicoTerceiro;
  p.DtpIniDate = DtpIni->Date();
  p.DtpFimDate = DtpFim->Date();
  // The cast gives null when no data set is attached to the source or when it is of another type.
  std::unique_ptr<TResultadoBtnPesquisarClick> r =
      FLogica->BuscaBtnPesquisarClick(p, dynamic_cast<TClientDataSet*>(dtsConCliente->DataSet()));
  QApplication::restoreOverrideCursor();
  // An error message takes precedence: the callback is then not called, even if a data set came
  // back as well.
  if (!r->MensagemErro.isEmpty()) {
    MessageDlg(r->MensagemErro, mtWarning, mbOKOnly);
  } else if (r->cdsConCliente) {
    if (FOnObterDadosDataSet) FOnObterDadosDataSet(r->cdsConCliente->Data());
    r->cdsConCliente->SetIndexFieldNames(QStringLiteral("NOME"));
  }
  // Tested apart from the outcome above, so the dialog can also close after an error message.
  // Closing comes last, so the callback has already run when the caller regains control.
  if (r->Fechar) accept();
}

void TfrmPesqCliente::BtnLimparClick() {
  RgpPessoa->SetItemIndex(0);
  RgpClassifica->SetItemIndex(0);
  // The element type is spelled out because the list mixes plain line edits with number fields,
  // and a bare braced list could not deduce one common type.
  for (QLineEdit* e : std::initializer_list<QLineEdit*>{EdtCGCCPF, edtrg, EdtNome, EdtCidade, EdtUf, EdtCep, EdtDDD,
                                                        EdtTelefone, edtDDDCelular, edtCelular, EdtValorBusca,
                                                        EdtValorBusca2})
    e->clear();
  DtpIni->SetDate(Date());
  DtpFim->SetDate(Date());
  DBRAMO1->SetKeyValue(0);
  DBRAMO2->SetKeyValue(0);
  EdtCGCCPF->setFocus();
}

// Ends the dialog as rejected, the same result as Escape in an edit field.
void TfrmPesqCliente::BtnFecharClick() { reject(); }

// The index follows the item order set in MontaTela: 0 "Todas", 1 "Física", 2 "Jurídica", 3
// "Outras". The branch combos are switched off first, so only case 2 has to turn them back on.
void TfrmPesqCliente::RgpPessoaClick() {
  DBRAMO1->setEnabled(false);
  DBRAMO2->setEnabled(false);
  switch (RgpPessoa->ItemIndex()) {
    case 2:
      ChkNascimento->setEnabled(false);
      grpNascimento->setEnabled(false);
      DBRAMO1->setEnabled(true);
      DBRAMO2->setEnabled(true);
      break;
    case 1:
    case 3:
      ChkNascimento->setEnabled(true);
      // The dates follow the check box instead of being enabled outright, so an unchecked filter
      // keeps them locked.
      grpNascimento->setEnabled(ChkNascimento->isChecked());
      break;
    default:
      break;
  }
}

void TfrmPesqCliente::ChkNascimentoClick() { grpNascimento->setEnabled(ChkNascimento->isChecked()); }

// Disabling the group leaves the chosen category in the combo, which is why the search also sends
// the state of the box.
void TfrmPesqCliente::chkCategoriaCliClick() {
  grpCategoriaCli->setEnabled(chkCategoriaCli->isChecked());
  DBCbxCategoria->setStyleSheet(chkCategoriaCli->isChecked() ? QStringLiteral("background-color: white;") : QString());
}

// Sees keys of the line edits before they do. Returning true consumes the key, so the dialog's own
// handling of Enter and Escape does not act on it a second time.
bool TfrmPesqCliente::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(o)) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Escape) {
      reject();
      return true;
    }
    // Key_Return is the main keyboard key and Key_Enter the one on the numeric keypad; both start
    // the search.
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      BtnPesquisarClick();
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}
