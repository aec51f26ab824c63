/*
 * Searches, edits and inserts rows of FAT_CEP through a dataset owned by the billing module.
 * FormCreate loads the lookup lists, opens an empty query and hooks the dataset's AfterScroll and
 * BeforePost, which FormClose or the destructor gives back. btnProcurarClick turns the filters
 * into a query and moves to the result or maintenance tab. The municipality code governs the city:
 * finding a code fills CIDADE, a timer and AfterScroll decide whether the city can be typed, and
 * BeforePost checks the code when a parameter demands it. Cities marked in a picker receive the
 * current row's ISSQN rate.
 */
#include "forms/MntCEP.h"

#include "controls/DBEditNumero.h"
#include "controls/DBEditSelRegistro.h"

#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "billing/dmFaturamento.h"
#include "controls/DBEditSelRegistro.h"
#include "controls/DBGridQel.h"
#include "controls/DataSource.h"
#include "controls/ExecutaEvento.h"
#include "controls/SelRegistro.h"
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "forms/DBEdit.h"
#include "general/dmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "util/QelUtils.h"

namespace {

QLineEdit* EditFiltroMntCEP(QWidget* pai, const char* nome, bool maiusculo) {
  auto* e = new QLineEdit(pai);
  e->setObjectName(QString::fromLatin1(nome));
  e->setMaxLength(50);
  if (maiusculo)
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
      // setText does not emit textEdited, so the handler does not call itself; the cursor is
      // restored because setText sends it to the end.
      if (t != t.toUpper()) {
        const int pos = e->cursorPosition();
        e->setText(t.toUpper());
        e->setCursorPosition(pos);
      }
    });
  return e;
}

// A maximo of 0 leaves Qt's own length limit in place, as for DBEdit5.
TDBEdit* CampoMntCEP(QWidget* pai, TDataSource* fonte, const char* nome, const char* campo, int maximo, bool maiusculo) {
  auto* e = new TDBEdit(pai);
  e->setObjectName(QString::fromLatin1(nome));
  e->SetDataSource(fonte);
  e->SetDataField(QString::fromLatin1(campo));
  if (maximo > 0) e->setMaxLength(maximo);
  if (maiusculo) e->SetCharCase(TCharCaseQel::Maiusculo);
  return e;
}

int EmpresaMntCEP() { return Aplicacao ? Aplicacao->Empresa() : 0; }
int RevendaMntCEP() { return Aplicacao ? Aplicacao->Revenda() : 0; }

}  // namespace

TfrmMntCEP::TfrmMntCEP(QWidget* parent, TdmFaturamento* Faturamento)
    : TfrmMntPadraoAva(parent), FFaturamento(Faturamento ? Faturamento : dmFaturamento) {
  setObjectName(QStringLiteral("frmMntCEP"));
  setWindowTitle(QStringLiteral("Manutenção de C.E.P."));
  // The controls must exist before FormCreate, which fills their lists and sets the connection of
  // the municipality lookup. Being called from a constructor, FormCreate runs as this class
  // defines it, even when a derived window is being built.
  MontaCampos();
  FormCreate();
}

TfrmMntCEP::~TfrmMntCEP() {
  // A window destroyed without closing still gives the dataset its own handlers back.
  if (FHandlersTrocados && FCadastro) {
    FCadastro->AfterScroll = FAfterScrollAnterior;
    FCadastro->BeforePost = FBeforePostAnterior;
  }
}

void TfrmMntCEP::MontaCampos() {
  auto* lf = new QGridLayout(tabFiltro);
  edtCEPCon = EditFiltroMntCEP(tabFiltro, "edtCEPCon", false);
  // Replaces the 50 of the helper: the filter takes the eight digits without a hyphen, since the
  // search converts the text to an integer.
  edtCEPCon->setMaxLength(8);
  edtCidadeCon = EditFiltroMntCEP(tabFiltro, "edtCidadeCon", true);
  edtLogradouroCon = EditFiltroMntCEP(tabFiltro, "edtLogradouroCon", true);
  edtBairroCon = EditFiltroMntCEP(tabFiltro, "edtBairroCon", true);
  const char* rotulos[] = {"CEP", "Cidade", "Logradouro", "Bairro"};
  // Must stay in the order of rotulos, as the loop pairs label and edit by index.
  QLineEdit* filtros[] = {edtCEPCon, edtCidadeCon, edtLogradouroCon, edtBairroCon};
  for (int i = 0; i < 4; ++i) {
    lf->addWidget(new QLabel(QString::fromUtf8(rotulos[i]), tabFiltro), i, 0);
    lf->addWidget(filtros[i], i, 1);
    connect(filtros[i], &QLineEdit::textChanged, this, [this] { EdtConsultaChange(); });
  }
  lf->setRowStretch(4, 1);
  grdResultado->AddColumn(QStringLiteral("CEP"), QStringLiteral("CEP"), 70);
  grdResultado->AddColumn(QStringLiteral("TIPOVIA"), QStringLiteral("Tipo de Via"), 60);
  grdResultado->AddColumn(QStringLiteral("UF"), QStringLiteral("UF"), 30);
  grdResultado->AddColumn(QStringLiteral("CIDADE"), QStringLiteral("Cidade"), 150);
  grdResultado->AddColumn(QStringLiteral("LOGRADOURO"), QStringLiteral("Logradouro"), 250);
  connect(btnProcurar, &QPushButton::clicked, this, [this] { ExecutaEvento([this] { btnProcurarClick(); }); });

  auto* lm = new QGridLayout(pnlCentral);
  edtCEP = CampoMntCEP(pnlCentral, dtsCadastro, "edtCEP", "CEP", 9, false);
  edtCEP->setInputMask(QStringLiteral("00000-000;_"));
  DBLookupComboBox2 = new TDBLookupCampo(pnlCentral);
  DBLookupComboBox2->setObjectName(QStringLiteral("DBLookupComboBox2"));
  DBLookupComboBox2->SetDataSource(dtsCadastro);
  DBLookupComboBox2->SetDataField(QStringLiteral("TIPOVIA"));
  // Shows the key of the same TIPOVIA field whose description the combo box beside it shows.
  DBEdit5 = CampoMntCEP(pnlCentral, dtsCadastro, "DBEdit5", "TIPOVIA", 0, false);
  // This box and DBLookupComboBox3 edit the same UF field, one listing state names and the other
  // the abbreviations. A choice in either goes to the field, and the data link then brings the
  // other into step.
  DBLookupComboBox1 = new TDBLookupCampo(pnlCentral);
  DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
  DBLookupComboBox1->SetDataSource(dtsCadastro);
  DBLookupComboBox1->SetDataField(QStringLiteral("UF"));
  DBLookupComboBox3 = new TDBLookupCampo(pnlCentral);
  DBLookupComboBox3->setObjectName(QStringLiteral("DBLookupComboBox3"));
  DBLookupComboBox3->SetDataSource(dtsCadastro);
  DBLookupComboBox3->SetDataField(QStringLiteral("UF"));
  DBEdit3 = CampoMntCEP(pnlCentral, dtsCadastro, "DBEdit3", "CIDADE", 50, true);
  DBEdit4 = CampoMntCEP(pnlCentral, dtsCadastro, "DBEdit4", "LOGRADOURO", 50, true);
  DBEdit1 = CampoMntCEP(pnlCentral, dtsCadastro, "DBEdit1", "BAIRRO", 50, true);
  // The municipality code: a lookup of the register of municipalities of the row's state.
  edtMunicipio = new TDBEditSelRegistro(pnlCentral);
  edtMunicipio->setObjectName(QStringLiteral("edtMunicipio"));
  edtMunicipio->SetDataSource(dtsCadastro);
  edtMunicipio->SetDataField(QStringLiteral("COD_MUNICIPIO"));
  edtMunicipio->SetFieldIndex(QStringLiteral("COD_MUNICIPIO"));
  edtMunicipio->SetFieldLabel(QStringLiteral("MUNICIPIO"));
  // The three columns are in the order of the select list that DBEdit3Exit sets: code, state,
  // name.
  edtMunicipio->Columns().Add(QStringLiteral("Cód."), 20, true, QString());
  edtMunicipio->Columns().Add(QStringLiteral("UF"), 2, false, QString());
  edtMunicipio->Columns().Add(QStringLiteral("Município"), 40, false, QString());
  edtMunicipio->SetMensagemInvalido(QStringLiteral("Registro não encontrado!"));
  DBEdit6 = CampoMntCEP(pnlCentral, dtsCadastro, "DBEdit6", "SIAFI_MUNICIPIO", 10, true);
  DBEdit6->setToolTip(QStringLiteral("Código do SIAFI que define o município"));
  edtCodANP = CampoMntCEP(pnlCentral, dtsCadastro, "edtCodANP", "COD_MUNICIPIO_ANP", 5, false);
  edtCodTom = CampoMntCEP(pnlCentral, dtsCadastro, "edtCodTom", "COD_TOM", 8, false);
  // The municipality's ISSQN rate: a number field with its mask.
  DBEditNumero2 = new TDBEditNumero(pnlCentral);
  DBEditNumero2->setObjectName(QStringLiteral("DBEditNumero2"));
  DBEditNumero2->SetMascaraEdicao(QStringLiteral("#######0.00"));
  DBEditNumero2->SetDataField(QStringLiteral("ALIQUOTA_ISSQN"));
  DBEditNumero2->SetDataSource(dtsCadastro);
  DBEditNumero3 = CampoMntCEP(pnlCentral, dtsCadastro, "DBEditNumero3", "COD_MUNICIPIO_POMPEIA", 4, false);
  dbEdtCOD_MUNICIPIO_GOIANIA =
      CampoMntCEP(pnlCentral, dtsCadastro, "dbEdtCOD_MUNICIPIO_GOIANIA", "COD_MUNICIPIO_GOIANIA", 6, false);
  lblCodANP = new QLabel(QStringLiteral("Cód. ANP"), pnlCentral);
  lblCodANP->setObjectName(QStringLiteral("lblCodANP"));
  int linha = 0;
  // Adds one grid row with label, control and optional second control, then advances linha, which
  // the rows below go on using. A ready label is passed when it must be reached later, as
  // lblCodANP, which FormShow shows or hides.
  auto par = [&](const QString& rotulo, QWidget* a, QWidget* b = nullptr, QLabel* lbl = nullptr) {
    lm->addWidget(lbl ? lbl : new QLabel(rotulo, pnlCentral), linha, 0);
    lm->addWidget(a, linha, 1);
    if (b) lm->addWidget(b, linha, 2);
    ++linha;
  };
  par(QStringLiteral("CEP"), edtCEP);
  par(QStringLiteral("Tipo de Via"), DBLookupComboBox2, DBEdit5);
  par(QStringLiteral("UF"), DBLookupComboBox1, DBLookupComboBox3);
  par(QStringLiteral("Cidade"), DBEdit3);
  par(QStringLiteral("Logradouro"), DBEdit4);
  par(QStringLiteral("Bairro"), DBEdit1);
  par(QStringLiteral("Cód. Município (455)"), edtMunicipio);
  par(QStringLiteral("SIAFI"), DBEdit6);
  par(QString(), edtCodANP, nullptr, lblCodANP);
  par(QStringLiteral("Cód. Tomador"), edtCodTom);
  par(QStringLiteral("% ISSQN do município"), DBEditNumero2);
  par(QStringLiteral("Cód. Município 4"), DBEditNumero3);
  par(QStringLiteral("Cód. Município Goiânia"), dbEdtCOD_MUNICIPIO_GOIANIA);
  gbxDuplicacao = new QGroupBox(QStringLiteral("Duplicação"), pnlCentral);
  gbxDuplicacao->setObjectName(QStringLiteral("gbxDuplicacao"));
  auto* ld = new QHBoxLayout(gbxDuplicacao);
  spbSelMunic = new QToolButton(gbxDuplicacao);
  spbSelMunic->setObjectName(QStringLiteral("spbSelMunic"));
  spbSelMunic->setToolTip(QStringLiteral("Selecionar Municípios com esta Alíquota de ISSQN."));
  btnGrava = new QToolButton(gbxDuplicacao);
  btnGrava->setObjectName(QStringLiteral("btnGrava"));
  btnGrava->setToolTip(QStringLiteral("Duplicação desta alíquota de ISSQN nos municípios aqui selecionados."));
  ld->addWidget(spbSelMunic);
  ld->addWidget(btnGrava);
  lm->addWidget(gbxDuplicacao, linha++, 0, 1, 3);
  btnLegenda = new QToolButton(pnlCentral);
  btnLegenda->setObjectName(QStringLiteral("btnLegenda"));
  btnLegenda->setToolTip(QStringLiteral("Legenda"));
  lm->addWidget(btnLegenda, linha++, 0);
  gbxLegenda = new QGroupBox(pnlCentral);
  gbxLegenda->setObjectName(QStringLiteral("gbxLegenda"));
  auto* ll = new QVBoxLayout(gbxLegenda);
  ll->addWidget(new QLabel(
      QStringLiteral("O código SIAFI pode ser carregado através do programa de apoio \"GravarCodSIAFI\"."), gbxLegenda));
  // Kept hidden and outside the grid; btnLegendaClick lends it to a dialog for as long as that is
  // open.
  gbxLegenda->setVisible(false);
  tmrMunicipio = new QTimer(this);
  tmrMunicipio->setObjectName(QStringLiteral("tmrMunicipio"));
  tmrMunicipio->setInterval(500);

  connect(tmrMunicipio, &QTimer::timeout, this, [this] { ExecutaEvento([this] { tmrMunicipioTimer(); }); });
  connect(spbSelMunic, &QToolButton::clicked, this, [this] { ExecutaEvento([this] { spbSelMunicClick(); }); });
  connect(btnGrava, &QToolButton::clicked, this, [this] { ExecutaEvento([this] { btnGravaClick(); }); });
  connect(btnLegenda, &QToolButton::clicked, this, [this] { btnLegendaClick(); });
  // The lookup's query is rebuilt just before each search, so it follows the state now in the row
  // even if the user never passed through the city edit.
  edtMunicipio->OnBeforeFind = [this](QObject*) { DBEdit3Exit(); };
  edtMunicipio->OnAfterFind = [this](QObject*) { ExecutaEvento([this] { edtMunicipioAfterFind(); }); };
  connect(DBEdit3, &QLineEdit::editingFinished, this, [this] { DBEdit3Exit(); });
  navManutencao->BeforeAction = [this](TNavigateBtn) { navManutencaoBeforeAction(); };
}

void TfrmMntCEP::FormCreate() {
  FEstados = AbreConsultaConexao(QStringLiteral("select UF, NOME_ESTADO from GER_ESTADO order by UF"), {});
  FTiposVia = AbreConsultaConexao(QStringLiteral("select TIPOVIA, DES_TIPOVIA from GER_TIPOVIA order by TIPOVIA"), {});
  // One state list feeds both boxes: the key is UF in each, but the first shows the name and the
  // second the abbreviation.
  DBLookupComboBox1->CarregaLista(*FEstados, QStringLiteral("UF"), QStringLiteral("NOME_ESTADO"));
  DBLookupComboBox3->CarregaLista(*FEstados, QStringLiteral("UF"), QStringLiteral("UF"));
  DBLookupComboBox2->CarregaLista(*FTiposVia, QStringLiteral("TIPOVIA"), QStringLiteral("DES_TIPOVIA"));
  FCadastro = FFaturamento ? FFaturamento->Cds(QStringLiteral("cdsCEPCad")) : nullptr;
  // Thrown while the constructor is still running, so no window comes into being and its
  // destructor does not run; no handler has been replaced yet at this point.
  if (!FCadastro) throw EDatabaseError(QStringLiteral("Módulo de faturamento não criado."));
  dtsCadastro->SetDataSet(FCadastro);
  TfrmMntPadraoAva::FormCreate();
  CodigoCep = 0;
  edtMunicipio->SetConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
  // Without the general module or a session the flag is false.
  edtMunicipio->LiberaInvalidos =
      dmGeral && Aplicacao && dmGeral->PermissaoFuncao(Aplicacao->Usuario(), 455);
  // Runs before the hooks are installed, so opening the empty query, or posting a row that was
  // left pending, still goes through the handlers already on the dataset.
  ReabreCadastroVazio();
  FAfterScrollAnterior = FCadastro->AfterScroll;
  FBeforePostAnterior = FCadastro->BeforePost;
  FHandlersTrocados = true;
  // Takes the place of the earlier AfterScroll, which is not called while the hook is in place;
  // BeforePost below does chain to the earlier one.
  FCadastro->AfterScroll = [this](TDataSet& d) { CEPAfterScroll(d); };
  // The window's checks first, then the billing module's own handler (date of change, audit).
  FCadastro->BeforePost = [this](TDataSet& d) {
    // An exception here ends the post before the earlier handler has run.
    CEPBeforePost(d);
    if (FBeforePostAnterior) FBeforePostAnterior(d);
  };
}

void TfrmMntCEP::FormShow() {
  TfrmMntPadraoAva::FormShow();
  resize(570, 425);
  PrimeiroCampo = edtCEP;
  PrimeiroCampoConsulta = edtCEPCon;
  // The ANP code and its label appear only for brand type P; without a session both stay hidden.
  const bool anp = Aplicacao && Aplicacao->TipoMarca() == QLatin1String("P");
  lblCodANP->setVisible(anp);
  edtCodANP->setVisible(anp);
  btnLimparClick();
  const QList<QVariantList> par = LinhasConexao(
      QStringLiteral("select OBRIGAR_INF_COD_MUNICIPIO_VAL from FAT_PARAMETRO where EMPRESA = ? and REVENDA = ?"),
      {EmpresaMntCEP(), RevendaMntCEP()});
  // Only "S" turns the rule on; a dealership without a parameter row counts as not requiring the
  // code. When on, the city cannot be typed and CEPBeforePost insists on a registered code.
  bLcBloqCampoMunicipio = !par.isEmpty() && par.first().value(0).toString() == QLatin1String("S");
  // Started after the parameter has been read, because each tick depends on it.
  tmrMunicipio->start();
}

bool TfrmMntCEP::FormClose() {
  // The base form can refuse to close; the timer and the hooks must then stay as they are, since
  // the window goes on working.
  if (!TfrmMntPadraoAva::FormClose()) return false;
  tmrMunicipio->stop();
  MostraConsulta();
  if (FHandlersTrocados && FCadastro) {
    FCadastro->AfterScroll = FAfterScrollAnterior;
    FCadastro->BeforePost = FBeforePostAnterior;
    FHandlersTrocados = false;
  }
  return true;
}

// Leaves the dataset open without rows. A pending edit is settled first: on yes the typed values
// are flushed and posted, on no they are cancelled. When the post raises, the exception leaves
// from there and the pending row is not closed, so the result is true whenever the method returns.
bool TfrmMntCEP::ReabreCadastroVazio() {
  if (FCadastro->State() == dsEdit || FCadastro->State() == dsInsert) {
    if (MessageDlg(QStringLiteral("Esta transação ainda não foi salva.\r\nDeseja salvar?"), mtConfirmation, mbYesNo) ==
        mrYes) {
      dtsCadastro->UpdateRecord();
      FCadastro->Post();
    } else {
      FCadastro->Cancel();
    }
  }
  FCadastro->Close();
  // The key -1 is there to get no rows while still giving the dataset its fields, which the bound
  // controls and a later Insert need.
  FCadastro->SetCommandText(QStringLiteral("select * from FAT_CEP where CEP = -1"));
  FCadastro->Params().Clear();
  FCadastro->Open();
  barMsg->clearMessage();
  return true;
}

// Each filled filter adds one condition and one parameter of the same name, joined by "and". The
// values travel as parameters; only the fixed column names become part of the SQL text.
void TfrmMntCEP::btnProcurarClick() {
  QStringList cond;
  TParams params;
  if (!edtCEPCon->text().trimmed().isEmpty()) {
    bool ok = false;
    // "01001000" becomes 1001000, matching CEP as a number. Text that is not a number searches for
    // -1 and so leads to the message that nothing was found, instead of dropping the condition and
    // widening the search.
    const int cep = edtCEPCon->text().trimmed().toInt(&ok);
    cond << QStringLiteral("CEP = :CEP");
    params.CreateParam(ftInteger, QStringLiteral("CEP")).SetAsInteger(ok ? cep : -1);
  }
  const struct {
    QLineEdit* e;
    const char* coluna;
  } textos[] = {{edtCidadeCon, "CIDADE"}, {edtLogradouroCon, "LOGRADOURO"}, {edtBairroCon, "BAIRRO"}};
  // A prefix search: "SAO" in the city filter gives "CIDADE like :CIDADE" with the value "SAO%".
  // Unlike the code, these texts are not trimmed, so a leading space is part of the prefix.
  for (const auto& t : textos)
    if (!t.e->text().isEmpty()) {
      const QString c = QString::fromLatin1(t.coluna);
      cond << c + QStringLiteral(" like :") + c;
      params.CreateParam(ftString, c).SetAsString(t.e->text() + QStringLiteral("%"));
    }
  // A new search drops the cities marked for copying the rate, even when the search then stops for
  // lack of a filter. The picker's raw text goes too, so its next opening starts with nothing
  // marked.
  for (QString& c : Cidades) c.clear();
  sPvCidades.clear();
  if (cond.isEmpty()) {
    MessageDlg(QStringLiteral("Nenhuma opção do filtro foi preenchida. Utilize os campos da tela para filtrar os "
                              "registros desejados."),
               mtWarning, mbOKOnly);
    ReabreCadastroVazio();
    return;
  }
  FCadastro->Close();
  FCadastro->SetCommandText(QStringLiteral("select * from FAT_CEP where ") + cond.join(QStringLiteral(" and ")) +
                            QStringLiteral(" order by CEP"));
  FCadastro->Params().Clear();
  // The parameters were collected apart and reach the dataset only now, once at least one
  // condition is known to exist and the old ones have been cleared.
  for (int i = 0; i < params.Count(); ++i)
    FCadastro->Params().CreateParam(params.Items(i).DataType(), params.Items(i).Name()).SetValue(params.Items(i).Value());
  FCadastro->Open();
  if (FCadastro->IsEmpty()) {
    MessageDlg(QStringLiteral("Nenhum registro foi encontrado para as opções informadas."), mtWarning, mbOKOnly);
    ReabreCadastroVazio();
    return;
  }
  MostraResultado();
  // A single hit skips the list and opens for maintenance. PrimeiroCampo is assigned in FormShow,
  // hence the null test.
  if (FCadastro->RecordCount() == 1) {
    MostraManutencao();
    if (PrimeiroCampo) PrimeiroCampo->setFocus();
  } else {
    grdResultado->setFocus();
  }
}

void TfrmMntCEP::tabManutencaoShow() {
  TfrmMntPadraoAva::tabManutencaoShow();
  // A nonzero CodigoCep turns the opening of the tab into the insertion of that code; the 0 set in
  // FormCreate leaves the current row on show.
  if (CodigoCep != 0) {
    FCadastro->Insert();
    FCadastro->FieldByName(QStringLiteral("CEP"))->SetAsInteger(CodigoCep);
    edtCEP->setText(FormataCampoTamanho(QString::number(CodigoCep), QStringLiteral("N"), 8));
  }
}

// Runs before every navigator button and copies the three texts from the edits without outer
// spaces. Outside edit or insert state the fields cannot be written, so it returns. On cancel the
// copies are harmless, because the dataset then discards the whole edit.
void TfrmMntCEP::navManutencaoBeforeAction() {
  if (FCadastro->State() != dsEdit && FCadastro->State() != dsInsert) return;
  FCadastro->FieldByName(QStringLiteral("CIDADE"))->SetAsString(DBEdit3->text().trimmed());
  FCadastro->FieldByName(QStringLiteral("BAIRRO"))->SetAsString(DBEdit1->text().trimmed());
  FCadastro->FieldByName(QStringLiteral("LOGRADOURO"))->SetAsString(DBEdit4->text().trimmed());
}

// Rebuilds the municipality lookup's query for the state of the current row. It is connected
// before FormCreate assigns the dataset, which is why a null or closed one is accepted and treated
// like an empty state: the whole register is then offered.
void TfrmMntCEP::DBEdit3Exit() {
  const QString uf = FCadastro && FCadastro->Active() ? FCadastro->FieldByName(QStringLiteral("UF"))->AsString().trimmed()
                                                      : QString();
  QString sql = QStringLiteral("select COD_MUNICIPIO, UF, MUNICIPIO from FAT_COD_MUNICIPIO");
  if (uf.isEmpty()) {
    edtMunicipio->Valores.clear();
  } else {
    // With UF "SP" the list holds the municipalities of SP plus those registered without a state.
    // Valores carries the value for :UF, so query and list are changed together.
    sql += QStringLiteral(" where (UF = :UF or UF is null)");
    edtMunicipio->Valores = {uf};
  }
  edtMunicipio->SetCommandText(sql);
}

// An empty Municipio is the answer for a code that is unknown or belongs to another state; the
// callers test for exactly that. If several rows match, the first one returned is used.
void TfrmMntCEP::BuscaNomeMunicipio(int Codigo, QString& Municipio) {
  Municipio.clear();
  const QString uf = FCadastro->FieldByName(QStringLiteral("UF"))->AsString();
  const QList<QVariantList> l = LinhasConexao(
      QStringLiteral("select MUNICIPIO from FAT_COD_MUNICIPIO where COD_MUNICIPIO = ? and (UF = ? or UF is null)"),
      {Codigo, uf});
  if (!l.isEmpty()) Municipio = l.first().value(0).toString();
}

bool TfrmMntCEP::PreencheCidadeMunicipio() {
  // A browsed row is put into edit mode here. The two callers in this class come with the row
  // already in edit or insert state, so for them this line changes nothing.
  if (FCadastro->State() == dsBrowse) FCadastro->Edit();
  if (FCadastro->State() != dsEdit && FCadastro->State() != dsInsert) return false;
  TField* cod = FCadastro->FieldByName(QStringLiteral("COD_MUNICIPIO"));
  // Both the field and the lookup's visible text must hold a code. Otherwise, as when the name is
  // not found below, the city stays as it is and the result is false.
  if (cod->IsNull() || cod->AsString().trimmed().isEmpty() || edtMunicipio->fEditCampo->text().trimmed().isEmpty()) return false;
  QString nome;
  BuscaNomeMunicipio(cod->AsInteger(), nome);
  if (nome.isEmpty()) return false;
  // Upper case, as the city edit itself would have stored it.
  FCadastro->FieldByName(QStringLiteral("CIDADE"))->SetAsString(nome.toUpper());
  return true;
}

void TfrmMntCEP::edtMunicipioAfterFind() {
  // The state is tested first because PreencheCidadeMunicipio would otherwise start an edit on a
  // row that is only being viewed.
  if (FCadastro->State() == dsEdit || FCadastro->State() == dsInsert) PreencheCidadeMunicipio();
}

// Decides whether the city can be typed. Where the code is mandatory the answer is fixed: the city
// comes from the register. Otherwise it depends on whether the row's code has a name there.
void TfrmMntCEP::AtualizaBloqueioCidade() {
  if (!FCadastro || !FCadastro->Active()) return;
  if (bLcBloqCampoMunicipio) {
    DBEdit3->setEnabled(false);
    return;
  }
  TField* cod = FCadastro->FieldByName(QStringLiteral("COD_MUNICIPIO"));
  const int codigo = cod->IsNull() ? 0 : cod->AsInteger();
  // The last code is remembered so that the timer, which ticks twice a second, queries the
  // register only when the code differs from it.
  if (codigo != iLcCodMunicipioAnt) {
    QString nome;
    if (codigo != 0) BuscaNomeMunicipio(codigo, nome);
    // Code 0, which stands for null, leaves the name empty and the city open for typing; a code
    // with a registered name locks it. An unregistered code also leaves it open.
    DBEdit3->setEnabled(nome.isEmpty());
    iLcCodMunicipioAnt = codigo;
  }
}

// Polling catches a code changed within the same row, which raises no scroll event.
void TfrmMntCEP::tmrMunicipioTimer() { AtualizaBloqueioCidade(); }

void TfrmMntCEP::CEPAfterScroll(TDataSet&) { AtualizaBloqueioCidade(); }

// Raising an exception stops the post and keeps the row in edit state for correction. The register
// check uses the row's UF, so a valid code combined with another state is refused too.
void TfrmMntCEP::CEPBeforePost(TDataSet& DataSet) {
  if (bLcBloqCampoMunicipio) {
    TField* cod = DataSet.FieldByName(QStringLiteral("COD_MUNICIPIO"));
    if (cod->IsNull() || cod->AsString().trimmed().isEmpty())
      throw Exception(QStringLiteral("Código do município não informado."));
    QString nome;
    BuscaNomeMunicipio(cod->AsInteger(), nome);
    if (nome.isEmpty())
      throw Exception(QStringLiteral(
          "Código do município não cadastrado no Cadastro de Municípios ou não corresponde a UF informada."));
  }
  // Also done when the code is optional: a known code replaces the typed city with the registered
  // name, and without one the typed city is kept.
  PreencheCidadeMunicipio();
}

void TfrmMntCEP::DefineCidadesSelecionadas(const QString& Selecionados) {
  // The raw selection is kept beside the split entries, because the picker needs it in its own
  // format to show the same rows marked when reopened.
  sPvCidades = Selecionados;
  for (QString& c : Cidades) c.clear();
  // The picker quotes text keys (a quote inside one doubled): each record is read back with the
  // picker's own reader, so an entry holds the city and the state as stored, joined by ";".
  const QStringList chaves = TSelRegistro::DesmontaSelecionados(Selecionados, QStringLiteral(","), true,
                                                                QStringLiteral(";"));
  // Entries are filled from 1 without gaps; btnGravaClick looks at entry 1 to see whether anything
  // was chosen and stops at the first empty one.
  size_t i = 1;
  for (QString chave : chaves) {
    // A record "SANTOS<|>SP" is stored as "SANTOS;SP", the form that btnGravaClick splits again.
    chave.replace(QLatin1String("<|>"), QLatin1String(";"));
    // Reading ends after 2000 entries or at the first record with fewer than two characters;
    // whatever follows is left out.
    if (i > 2000 || chave.trimmed().size() < 2) break;
    Cidades[i++] = chave;
  }
}

void TfrmMntCEP::spbSelMunicClick() {
  TSelRegistro sel;
  sel.SetConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
  sel.SetCaption(QStringLiteral("Selecione um Registro"));
  // The order matters: btnGravaClick takes part 0 of an entry as the city and part 1 as the state.
  // The names must match the query's columns, hence the alias ESTADO for UF below.
  sel.SetCampoChave(QStringLiteral("CIDADE;ESTADO"));
  sel.SetChaveTipoString(true);
  sel.SetMultiplaEscolha(true);
  sel.SetSeparadorCampos(QStringLiteral(";"));
  sel.SetSeparadorRegistros(QStringLiteral(","));
  sel.Columns().Add(QStringLiteral("Cidade"), 30, QString());
  sel.Columns().Add(QStringLiteral("Estado"), 8, QString());
  sel.SetCommandText(QStringLiteral(
      "select distinct CIDADE, UF as ESTADO from FAT_CEP where CIDADE is not null and CIDADE <> ' ' and UF is not "
      "null order by CIDADE"));
  sel.SetJanelaPai(this);
  sel.SetSelecionados(sPvCidades);
  // Cancelling the picker keeps the previous selection.
  if (sel.Execute()) DefineCidadesSelecionadas(sel.Selecionados());
}

void TfrmMntCEP::btnGravaClick() {
  if (Cidades[1].isEmpty()) {
    MessageDlg(QStringLiteral("Nenhuma opção foi selecionada"), mtWarning, mbOKOnly);
    return;
  }
  // The rate is the field's value in the current row, read once, so every city receives the same
  // one. A null rate is passed on as null.
  const QVariant aliquota = FCadastro->FieldByName(QStringLiteral("ALIQUOTA_ISSQN"))->Value();
  const QString sql = QStringLiteral("update FAT_CEP set ALIQUOTA_ISSQN = :ALIQUOTA where CIDADE = :CIDADE and UF = :UF");
  int processados = 0;
  for (size_t i = 1; i <= 2000 && !Cidades[i].isEmpty(); ++i) {
    // "SANTOS;SP" gives city "SANTOS" and state "SP"; the update then reaches all postal codes of
    // that pair, not just one row.
    const QString cidade = Cidades[i].section(QLatin1Char(';'), 0, 0);
    const QString uf = Cidades[i].section(QLatin1Char(';'), 1, 1);
    ++processados;
    // Each city has its own command and its own handler, so an error is reported and the loop goes
    // on with the next city.
    try {
      TSQLDataSet cmd;
      cmd.SetSQLConnection(dmConexao->SQLConnection);
      cmd.SetCommandText(sql);
      cmd.ParamByName(QStringLiteral("ALIQUOTA")).SetValue(aliquota);
      cmd.ParamByName(QStringLiteral("CIDADE")).SetAsString(cidade);
      cmd.ParamByName(QStringLiteral("UF")).SetAsString(uf);
      cmd.ExecSQL();
    } catch (const Exception& e) {
      if (dmGeral)
        dmGeral->MensagemErro(objectName(), QStringLiteral("Erro ao atualizar a Alíquota de ISSQN no cad. de CEP."), sql,
                              e.Message(), Aplicacao ? Aplicacao->Usuario() : 0, EmpresaMntCEP(), RevendaMntCEP(),
                              Now());
      else
        MessageDlg(QStringLiteral("Erro ao atualizar a Alíquota de ISSQN no cad. de CEP.\r\n") + e.Message(), mtError,
                   mbOKOnly);
    }
  }
  if (processados > 0) {
    MessageDlg(QStringLiteral("Alíquota de ISSQN duplicada com sucesso!"), mtInformation, mbOKOnly);
    // The updates went straight to the table, past the open dataset, so it is read again to show
    // the new rates.
    FCadastro->Refresh();
  }
}

void TfrmMntCEP::btnLegendaClick() {
  QDialog d(this);
  d.setObjectName(QStringLiteral("dlgLegenda"));
  d.setWindowTitle(QStringLiteral("Legenda"));
  auto* l = new QVBoxLayout(&d);
  QWidget* pai = gbxLegenda->parentWidget();
  // Changing the parent hides a Qt widget, so the box is made visible again after it has entered
  // the dialog.
  gbxLegenda->setParent(&d);
  l->addWidget(gbxLegenda);
  gbxLegenda->setVisible(true);
  d.exec();
  gbxLegenda->setVisible(false);
  // The dialog lives on the stack and deletes its children when it goes, so the box has to return
  // to its former parent before the method ends; otherwise gbxLegenda would point to a deleted
  // widget at the next click.
  gbxLegenda->setParent(pai);
}
