/*
 * Shows a user's internal mail in three pages, inbox, sent and trash, over two datasets that
 * belong to the general data module. Inbox and trash are the same received list under different
 * filters, so each page change filters, sorts and positions the list again. Two flags steer the
 * reading: FMarcando silences the reactions to cursor moves made by the code itself, and
 * FEscolhida tells whether the user has picked a message since the page was set up. Picking a new
 * inbox message shows its text and saves it as read. Reply, forward and new message share one
 * compose dialog, and printing turns the text into report rows.
 */
#include "app/frmCorreio.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

#include "app/ConsultaShell.h"
#include "app/DialogoModal.h"
#include "app/frmNovaMensagem.h"
#include "app/frmOpcoesCorreio.h"
#include "controls/DBGridQel.h"
#include "controls/DataSource.h"
#include "controls/ExecutaEvento.h"
#include "core/Aplicacao.h"
#include "general/dmGeral.h"
#include "general/dmGeralBD.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/report/RLBand.h"
#include "platform/report/RLDBText.h"
#include "platform/report/RLLabel.h"
#include "platform/report/RLReport.h"
#include "platform/report/RLSystemInfo.h"
#include "platform/ui/Dialogs.h"
#include "util/QelUtils.h"

namespace {

// A received message goes from "N" to "L" when read, to "E" when put in the trash and to "D" when
// deleted from there. No filter accepts "D", so such a row disappears from every page. The
// sender's side has its own field, SITUACAO_ORIGEM, which leaves the sent page once it is filled.
const char* const kFiltroEntrada = "SITUACAO = 'N' or SITUACAO = 'L'";
const char* const kFiltroEnviados = "SITUACAO_ORIGEM is null or SITUACAO_ORIGEM = ''";
const char* const kFiltroLixeira = "SITUACAO = 'E'";

// Builds the one grid of a page and fills the page with it. The sent page names the recipient
// where the others name the sender; the remaining columns are the same.
TDBGridQel* CorreioGrade(QWidget* pagina, const char* nome, TDataSource* fonte, bool enviados) {
  auto* layout = new QVBoxLayout(pagina);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* g = new TDBGridQel(pagina);
  g->setObjectName(QLatin1String(nome));
  g->GravarEstado = false;
  const QList<TColumn*> colunas{
      g->AddColumn(QStringLiteral("LIDA"), QStringLiteral("Lida"), 30),
      g->AddColumn(enviados ? QStringLiteral("ENVIADOPARA") : QStringLiteral("ENVIADOPOR"),
                   enviados ? QStringLiteral("Enviado para") : QStringLiteral("Enviado por"), 100),
      g->AddColumn(QStringLiteral("ASSUNTO"), QStringLiteral("Assunto"), 220),
      g->AddColumn(QStringLiteral("DTA_MENSAGEM"), QStringLiteral("Data Mensagem"), 120),
      g->AddColumn(QStringLiteral("USUARIO_ORIGEM"), QStringLiteral("Usuário Origem"), 60),
      g->AddColumn(QStringLiteral("USUARIO_DESTINO"), QStringLiteral("Usuário Destino"), 60)};
  g->SetDataSource(fonte);
  // Every heading whole, and the message's date and time.
  const int margem = 2 * (g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 2);
  // Index 3 is the date column. The widths only grow: 120 stays unless the sample date plus its
  // margins needs more.
  colunas[3]->Width = qMax(colunas[3]->Width,
                           g->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00:00")) + margem);
  for (int i = 0; i < colunas.size(); ++i)
    colunas[i]->Width = qMax(colunas[i]->Width, g->horizontalHeader()->sectionSizeHint(i));
  // The widths were written straight to the column objects, so the grid is told to take them over.
  g->ColumnsChanged();
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  layout->addWidget(g);
  return g;
}

// A button no narrower than its text: the row of eight buttons is squeezed into the mailbox's
// opening width, below the style's common button width.
void CorreioLarguraBotao(QPushButton* b) {
  // The border counts on both sides: with a button margin of 6 and a frame of 1, a text 40 wide
  // gives 40 + 2 * 7 = 54. The text is measured with its mnemonic, so the "&" takes no room.
  const QStyle* estilo = b->style();
  const int borda = estilo->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) +
                    estilo->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
  b->setMinimumWidth(b->fontMetrics().size(Qt::TextShowMnemonic, b->text()).width() + 2 * borda);
}

// The filter is switched off while its text changes, so the list never runs under a half-made
// change and is filtered anew at the end.
void CorreioFiltra(TClientDataSet& cds, const char* filtro) {
  cds.SetFiltered(false);
  cds.SetFilter(QLatin1String(filtro));
  cds.SetFiltered(true);
}

QString CorreioDataHora(const TField* f) {
  // In this format "nn" stands for the minutes, because "mm" is the month.
  return FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), f->AsDateTime());
}

// Lines of at most `largura` characters, broken at blanks where one is at hand.
QStringList CorreioQuebraLinhas(const QString& texto, int largura) {
  QStringList linhas;
  for (QString resto : texto.split(QLatin1Char('\n'))) {
    // Texts with CR and LF were split at the LF, so the CR left over is removed. Empty lines are
    // kept, as they separate paragraphs.
    resto.remove(QLatin1Char('\r'));
    if (resto.isEmpty()) {
      linhas << QString();
      continue;
    }
    while (resto.size() > largura) {
      // The search starts at index `largura`, so a blank right after a full line still counts.
      // With a width of 10, "abcdefghij klm" gives "abcdefghij" and "klm".
      int corte = resto.lastIndexOf(QLatin1Char(' '), largura);
      // Without a usable blank the word is cut hard at the width. A cut at 0 would take nothing
      // off the rest and the loop would not end.
      if (corte <= 0) corte = largura;
      linhas << resto.left(corte);
      resto = resto.mid(corte).trimmed();
    }
    linhas << resto;
  }
  return linhas;
}

}  // namespace

// The widgets come first, then the signals, and the datasets last. No list is opened here; that
// waits for the first show. dmGeralBD must already exist, since its lists are attached below.
TfrmCorreio::TfrmCorreio(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmCorreio"));
  setWindowTitle(QStringLiteral("Correio Eletrônico"));
  // The two data sources have no owner, so the destructor deletes them.
  dtsMensagemRec = new TDataSource();
  dtsMensagemRec->SetName(QStringLiteral("dtsMensagemRec"));
  dtsMensagemEnv = new TDataSource();
  dtsMensagemEnv->SetName(QStringLiteral("dtsMensagemEnv"));

  auto* layout = new QVBoxLayout(this);
  auto* topo = new QHBoxLayout;
  // Makes a button and appends it to the top row, so the order of the calls below is the order on
  // screen.
  const auto botao = [this, topo](const char* nome, const QString& texto) {
    auto* b = new QPushButton(texto, this);
    b->setObjectName(QLatin1String(nome));
    b->setAutoDefault(false);
    CorreioLarguraBotao(b);
    topo->addWidget(b);
    return b;
  };
  btnNova = botao("btnNova", QStringLiteral("&Nova"));
  btnExcluir = botao("btnExcluir", QStringLiteral("Ex&cluir"));
  btnEncaminhar = botao("btnEncaminhar", QStringLiteral("Encamin&har"));
  btnOpcoes = botao("btnOpcoes", QStringLiteral("&Opções"));
  btnResponder = botao("btnResponder", QStringLiteral("&Responder"));
  btnReceber = botao("btnReceber", QStringLiteral("Rece&ber"));
  btnImprimeEmail = botao("btnImprimeEmail", QStringLiteral("Imprimir "));
  btnFechar = botao("btnFechar", QStringLiteral("&Fechar"));
  layout->addLayout(topo);
  ckbTodas = new QCheckBox(QStringLiteral("Todas as Mensagens"), this);
  ckbTodas->setObjectName(QStringLiteral("ckbTodas"));
  layout->addWidget(ckbTodas);

  pgeCaixa = new QTabWidget(this);
  pgeCaixa->setObjectName(QStringLiteral("pgeCaixa"));
  tbsEntrada = new QWidget(pgeCaixa);
  tbsEntrada->setObjectName(QStringLiteral("tbsEntrada"));
  tbsEnviados = new QWidget(pgeCaixa);
  tbsEnviados->setObjectName(QStringLiteral("tbsEnviados"));
  tbsLixeira = new QWidget(pgeCaixa);
  tbsLixeira->setObjectName(QStringLiteral("tbsLixeira"));
  // Inbox and trash share one data source. Only the filter of the current page decides which rows
  // they hold, so the hidden one of the two shows the wrong rows until its page is set up.
  grdEntrada = CorreioGrade(tbsEntrada, "grdEntrada", dtsMensagemRec, false);
  grdEnviados = CorreioGrade(tbsEnviados, "grdEnviados", dtsMensagemEnv, true);
  grdLixeira = CorreioGrade(tbsLixeira, "grdLixeira", dtsMensagemRec, false);
  pgeCaixa->addTab(tbsEntrada, QStringLiteral("&Entrada"));
  pgeCaixa->addTab(tbsEnviados, QStringLiteral("En&viados"));
  pgeCaixa->addTab(tbsLixeira, QStringLiteral("Li&xeira"));
  layout->addWidget(pgeCaixa, 1);
  mmoMensagem = new QPlainTextEdit(this);
  mmoMensagem->setObjectName(QStringLiteral("mmoMensagem"));
  mmoMensagem->setReadOnly(true);
  layout->addWidget(mmoMensagem);

  // The filter catches Escape in the widgets that hold the keyboard focus while reading.
  for (QWidget* w : {static_cast<QWidget*>(grdEntrada), static_cast<QWidget*>(grdEnviados),
                     static_cast<QWidget*>(grdLixeira), static_cast<QWidget*>(mmoMensagem)})
    w->installEventFilter(this);
  // Binds a button to a member function and runs it inside ExecutaEvento, like the other user
  // actions of this window.
  const auto liga = [this](QPushButton* b, void (TfrmCorreio::*m)()) {
    connect(b, &QPushButton::clicked, this, [this, m] { ExecutaEvento([this, m] { (this->*m)(); }); });
  };
  liga(btnNova, &TfrmCorreio::btnNovaClick);
  liga(btnExcluir, &TfrmCorreio::btnExcluirClick);
  liga(btnEncaminhar, &TfrmCorreio::btnEncaminharClick);
  liga(btnOpcoes, &TfrmCorreio::btnOpcoesClick);
  liga(btnResponder, &TfrmCorreio::btnResponderClick);
  liga(btnReceber, &TfrmCorreio::btnReceberClick);
  liga(btnImprimeEmail, &TfrmCorreio::btnImprimeEmailClick);
  liga(btnFechar, &TfrmCorreio::btnFecharClick);
  connect(ckbTodas, &QCheckBox::clicked, this, [this] { ExecutaEvento([this] { ckbTodasClick(); }); });
  // Page changes before the first show are ignored, because the lists are not open yet.
  connect(pgeCaixa, &QTabWidget::currentChanged, this, [this] {
    if (FMostrado) ExecutaEvento([this] { pgeCaixaChange(); });
  });
  connect(grdEntrada, &QAbstractItemView::clicked, this, [this] { ExecutaEvento([this] { MarcaComoLida(); }); });
  // The double click is read from the grid's viewport: the read mark of its first click reloads
  // the grid's rows, after which the view would take the second click for a new press.
  grdEntrada->viewport()->installEventFilter(this);

  // FormCreate: the two lists of the general data module.
  dtsMensagemRec->SetDataSet(&Recebidas());
  dtsMensagemEnv->SetDataSet(&Enviadas());
  // A null field means that the current row changed and not just one value in it. The message is
  // marked as read only while the inbox grid has the focus, which means the user moved there with
  // the keyboard or mouse.
  dtsMensagemRec->OnDataChange = [this](TDataSource&, TField* campo) {
    if (campo || FMarcando) return;
    AtualizaMemo();
    if (grdEntrada->hasFocus()) ExecutaEvento([this] { MarcaComoLida(); });
  };
  dtsMensagemEnv->OnDataChange = [this](TDataSource&, TField* campo) {
    if (!campo) AtualizaMemo();
  };
  CampoIndice = QStringLiteral("DTA_MENSAGEM");
  resize(653, 423);
}

// The grids are child widgets and outlive this body, so they are detached before the data sources
// are deleted. dmGeralBD must still exist here, because its lists are reset afterwards.
TfrmCorreio::~TfrmCorreio() {
  grdEntrada->SetDataSource(nullptr);
  grdEnviados->SetDataSource(nullptr);
  grdLixeira->SetDataSource(nullptr);
  delete dtsMensagemRec;
  delete dtsMensagemEnv;
  // The lists stay with the general module, closed, unfiltered and in no order: the next
  // mailbox opens sorted by date.
  for (TClientDataSet* l : {&Recebidas(), &Enviadas()}) {
    l->Close();
    l->SetFiltered(false);
    l->SetIndexFieldNames(QString());
  }
}

TClientDataSet& TfrmCorreio::Recebidas() const { return *dmGeralBD->cdsMensagemRec; }
TClientDataSet& TfrmCorreio::Enviadas() const { return *dmGeralBD->cdsMensagemEnv; }
TClientDataSet& TfrmCorreio::ListaDaPagina() const {
  return pgeCaixa->currentWidget() == tbsEnviados ? Enviadas() : Recebidas();
}

// Reopens a list for the current user from a start date on. A TDateTime counts days, so a
// processing date of 45000 gives 44970, thirty days earlier; "all messages" starts in 1900
// instead.
void TfrmCorreio::AbreLista(TClientDataSet& Lista, bool Todas) {
  const TDateTime dataIni = Todas ? EncodeDate(1900, 1, 1) : (Aplicacao ? Aplicacao->DataProcessamento() : 0) - 30;
  Lista.Close();
  // The parameters are built anew at each opening, so none of an earlier opening remains.
  Lista.Params().Clear();
  Lista.Params().CreateParam(ftTimeStamp, QStringLiteral("DataIni")).SetValue(DateTimeToQDateTime(dataIni));
  Lista.Params().CreateParam(ftInteger, QStringLiteral("Usuario")).SetAsInteger(Aplicacao ? Aplicacao->Usuario() : 0);
  Lista.Open();
}

// The code arrives as field text. A text that is no number gives an empty name without asking the
// database.
void TfrmCorreio::BuscaNomeUsuario(const QString& Usuario, QString& Nome) {
  bool ok = false;
  const int codigo = Usuario.trimmed().toInt(&ok);
  Nome = ok ? TConsultaShell::Valor(QStringLiteral("select NOME from GER_USUARIO where USUARIO = :P0"), {codigo})
                  .toString()
            : QString();
}

QString TfrmCorreio::Cabecalho(const QString& Nome, TDateTime Quando) {
  return Nome + QLatin1Char('\n') + RetornaDiaSemana(1, Quando) + QStringLiteral(", ") +
         FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), Quando);
}

void TfrmCorreio::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (FMostrado) return;
  // Set before FormShow, so page changes made in there are already handled, and a later show does
  // not load the lists again.
  FMostrado = true;
  ExecutaEvento([this] { FormShow(); });
}

void TfrmCorreio::FormShow() {
  btnReceberClick();
  // When the inbox is already current, this sends no signal, so the page's rules are run by hand
  // in the next line.
  pgeCaixa->setCurrentWidget(tbsEntrada);
  pgeCaixaChange();
}

void TfrmCorreio::ckbTodasClick() { btnReceberClick(); }

void TfrmCorreio::btnReceberClick() {
  {
    // Reloading moves the lists to their first rows: no viewing, and the grid may have the focus.
    const bool marcando = FMarcando;
    // The former value is kept and put back instead of false, so a caller that had already
    // silenced the reactions stays silent. The guard also restores it when the opening fails with
    // an exception.
    FMarcando = true;
    const auto fim = qScopeGuard([this, marcando] { FMarcando = marcando; });
    AbreLista(Recebidas(), ckbTodas->isChecked());
  }
  // The sent page's rules reopen the sent list when that page is showing.
  pgeCaixaChange();
}

void TfrmCorreio::NovaSessao() {
  // Shown before the change: nothing of the former user's may stay on screen. The lists are the
  // new user's, the mailbox on "Entrada" with the reading pane empty; the sent list is read again
  // when its page shows.
  if (!FMostrado) return;
  {
    // Without the blocker the page change would run the page's rules over the former user's list
    // before the new one is read.
    const QSignalBlocker semEvento(pgeCaixa);
    pgeCaixa->setCurrentWidget(tbsEntrada);
  }
  Enviadas().Close();
  btnReceberClick();
}

void TfrmCorreio::pgeCaixaChange() {
  // Filtering, ordering and positioning the page's list (the first new message) is no viewing:
  // the reading pane stays empty and nothing is marked read until the user clicks a message or
  // moves to it in the grid.
  FEscolhida = false;
  const bool marcando = FMarcando;
  FMarcando = true;
  const auto fim = qScopeGuard([this, marcando] { FMarcando = marcando; });
  QWidget* pagina = pgeCaixa->currentWidget();
  TDBGridQel* grade = grdEntrada;
  // The trash page changes caption, width and permission of this button, so each page change
  // starts from the normal state.
  btnExcluir->setText(QStringLiteral("Ex&cluir"));
  CorreioLarguraBotao(btnExcluir);
  btnExcluir->setEnabled(true);
  // The user's own order (a click on a title) stays; a list in no order is sorted by date.
  const auto ordena = [this](TClientDataSet& lista) {
    if (lista.IndexFieldNames().isEmpty()) lista.SetIndexFieldNames(CampoIndice);
  };
  if (pagina == tbsEntrada) {
    // Filter and order come before the search, as the position must hold in the rows that are
    // finally shown. Without a new message the first row is taken.
    CorreioFiltra(Recebidas(), kFiltroEntrada);
    ordena(Recebidas());
    if (!Recebidas().Locate(QStringLiteral("SITUACAO"), QVariant(QStringLiteral("N")))) Recebidas().First();
    btnResponder->setEnabled(true);
  } else if (pagina == tbsEnviados) {
    // Read again each time it shows, with the window of days of "Todas as Mensagens" as it is now.
    AbreLista(Enviadas(), ckbTodas->isChecked());
    CorreioFiltra(Enviadas(), kFiltroEnviados);
    ordena(Enviadas());
    Enviadas().First();
    // Replying reads the received list, which is not the one shown on this page.
    btnResponder->setEnabled(false);
    grade = grdEnviados;
  } else {
    CorreioFiltra(Recebidas(), kFiltroLixeira);
    ordena(Recebidas());
    Recebidas().First();
    btnResponder->setEnabled(true);
    // The number in the caption is the function code checked just below. Without the general
    // module or the application object the button stays disabled.
    btnExcluir->setText(QStringLiteral("Ex&cluir (342)"));
    CorreioLarguraBotao(btnExcluir);
    btnExcluir->setEnabled(dmGeral && Aplicacao && dmGeral->PermissaoFuncao(Aplicacao->Usuario(), 342));
    grade = grdLixeira;
  }
  AtualizaMemo();
  // A hidden window takes no focus.
  if (isVisible()) grade->setFocus();
}

// Only the inbox hides its text until the user picks a message; the sent and trash pages show the
// current row at once. A closed or empty list clears the pane.
void TfrmCorreio::AtualizaMemo() {
  TClientDataSet& lista = ListaDaPagina();
  const bool escondida = pgeCaixa->currentWidget() == tbsEntrada && !FEscolhida;
  mmoMensagem->setPlainText(lista.Active() && !lista.IsEmpty() && !escondida
                                ? lista.FieldByName(QStringLiteral("MENSAGEM"))->AsString()
                                : QString());
}

void TfrmCorreio::AplicaOuMantem(TClientDataSet& Lista) {
  // A refused change stays in edit mode for the user to see.
  if (Lista.ApplyUpdates(0) > 0) Lista.Edit();
}

// Called both by a click in the grid and by a row change while it has the focus. FMarcando keeps
// the second call out while the first is saving, because editing and posting report changes of
// their own.
void TfrmCorreio::MarcaComoLida() {
  TClientDataSet& rec = Recebidas();
  if (FMarcando || !rec.Active() || rec.IsEmpty() || pgeCaixa->currentWidget() != tbsEntrada) return;
  // The user picked this message: the pane shows it, and a new one is read from now on.
  FEscolhida = true;
  AtualizaMemo();
  // A message read before needs no write; showing its text was enough.
  if (rec.FieldByName(QStringLiteral("SITUACAO"))->AsString() != QLatin1String("N")) return;
  FMarcando = true;
  // Clears the flag on every way out, exceptions included. Plain false is right here, since the
  // check at the top let only false through.
  struct TFim {
    bool& f;
    ~TFim() { f = false; }
  } fim{FMarcando};
  // Date and sender are noted before the save, because saving may move the cursor; they lead back
  // to the same message.
  const QVariant chave = rec.FieldByName(QStringLiteral("DTA_MENSAGEM"))->Value();
  const QVariant origem = rec.FieldByName(QStringLiteral("USUARIO_ORIGEM"))->Value();
  rec.Edit();
  rec.FieldByName(QStringLiteral("SITUACAO"))->SetAsString(QStringLiteral("L"));
  rec.Post();
  AplicaOuMantem(rec);
  // After a refused save the row is still being edited, and a search would leave it, so the cursor
  // moves only in browse state.
  if (rec.State() == dsBrowse)
    rec.Locate(QStringLiteral("DTA_MENSAGEM;USUARIO_ORIGEM"), QVariantList{chave, origem});
}

namespace {

QString CorreioSemAtalho(QString texto) { return texto.remove(QLatin1Char('&')); }

// The sub-item of a top-level item of the main window's menu bar, by their captions.
QAction* CorreioItemMenu(QMainWindow& principal, const QString& item, const QString& subitem) {
  // Captions are compared without their "&" marks, at both levels. Items without a submenu are
  // passed over, and no match gives null.
  for (QAction* a : principal.menuBar()->actions()) {
    if (!a->menu() || CorreioSemAtalho(a->text()) != item) continue;
    for (QAction* s : a->menu()->actions())
      if (CorreioSemAtalho(s->text()) == subitem) return s;
  }
  return nullptr;
}

}  // namespace

// Opens the parts counter form for messages that ask for service and fills in the contact from the
// subject. Other subjects, or a missing form or field, end it quietly.
void TfrmCorreio::grdEntradaDblClick() {
  TClientDataSet& rec = Recebidas();
  if (!rec.Active() || rec.IsEmpty() || pgeCaixa->currentWidget() != tbsEntrada) return;
  const QString assunto = rec.FieldByName(QStringLiteral("ASSUNTO"))->AsString();
  if (!assunto.contains(QStringLiteral("Solicitação Atendimento "))) return;
  // The marker is 24 characters long, its last blank included, so "Solicitação Atendimento 123"
  // leaves "123".
  const QString contato = assunto.mid(24);
  auto* principal = qobject_cast<QMainWindow*>(window());
  if (!principal) return;
  const QString nomeForm = QStringLiteral("frmRecepcaoPecas");
  if (!principal->findChild<QObject*>(nomeForm)) {
    // Not open: its menu item opens it (this program's own menu has no such item).
    if (QAction* item = CorreioItemMenu(*principal, QStringLiteral("Peças"), QStringLiteral("Atendimento Balcão")))
      item->trigger();
  }
  // Searched again, because the menu item may just have created the form.
  auto* form = principal->findChild<QWidget*>(nomeForm);
  if (!form) return;
  auto* contatoEdit = form->findChild<QLineEdit*>(QStringLiteral("edtContato"));
  if (!contatoEdit) return;
  contatoEdit->setText(contato);
  // Inside an MDI area the frame around the form has to be activated; a form of its own is raised
  // and activated directly.
  if (auto* janela = qobject_cast<QMdiSubWindow*>(form->parentWidget())) {
    if (QMdiArea* area = janela->mdiArea()) area->setActiveSubWindow(janela);
    janela->raise();
  } else {
    form->raise();
    form->activateWindow();
  }
  // The focus comes last, once the form's window is in front.
  contatoEdit->setFocus();
}

// Deleting only changes a state field; no row is removed. From the inbox the message goes to the
// trash, from the trash to "D".
void TfrmCorreio::btnExcluirClick() {
  QWidget* pagina = pgeCaixa->currentWidget();
  TClientDataSet& lista = ListaDaPagina();
  if (!lista.Active() || lista.IsEmpty()) return;
  QString campo = QStringLiteral("SITUACAO");
  QString valor = QStringLiteral("E");
  // The sender's deletion touches only the sender's field, so the message stays in the recipient's
  // inbox.
  if (pagina == tbsEnviados) {
    campo = QStringLiteral("SITUACAO_ORIGEM");
  } else if (pagina == tbsLixeira) {
    if (MessageDlg(QStringLiteral("Deseja excluir permanentemente esta mensagem?"), mtConfirmation, mbYesNo) != mrYes)
      return;
    // Only a row still in the trash state may be deleted for good.
    if (lista.FieldByName(QStringLiteral("SITUACAO"))->AsString() != QLatin1String("E")) return;
    valor = QStringLiteral("D");
  }
  lista.Edit();
  lista.FieldByName(campo)->SetAsString(valor);
  lista.Post();
  AplicaOuMantem(lista);
  // The row has usually left the page's filter, so the pane is set to the row that is current now.
  AtualizaMemo();
}

// FComposicao points at a dialog on the stack, so it is valid only while the dialog runs and is
// cleared right after. A cancelled dialog leaves the lists untouched; an accepted one loads them
// again.
void TfrmCorreio::Compoe(const QString& Para, const QString& Assunto, const QString& Texto) {
  TfrmNovaMensagem dlg(this);
  dlg.edtPara->setText(Para);
  dlg.edtAssunto->setText(Assunto);
  dlg.mmoMensagem->setPlainText(Texto);
  FComposicao = &dlg;
  const int r = ExecutaModal(dlg);
  FComposicao = nullptr;
  if (r != QDialog::Accepted) return;
  btnReceberClick();
}

void TfrmCorreio::btnNovaClick() {
  const QString nome = Aplicacao ? Aplicacao->NomeUsuario() : QString();
  // The two line breaks leave room for the text above the signature.
  Compoe(QString(), QString(), QStringLiteral("\n\n") + Cabecalho(nome, Now()));
}

// Answers the current received message: the new signature comes first, then a separator and the
// original text.
void TfrmCorreio::btnResponderClick() {
  TClientDataSet& rec = Recebidas();
  if (!rec.Active() || rec.IsEmpty()) return;
  QString remetente;
  BuscaNomeUsuario(rec.FieldByName(QStringLiteral("USUARIO_ORIGEM"))->AsString(), remetente);
  QString texto = rec.FieldByName(QStringLiteral("MENSAGEM"))->AsString();
  // The sender's heading is added only when the text does not already name the sender. An empty
  // name counts as contained, so an unknown sender adds no heading.
  if (!texto.contains(remetente))
    texto += QLatin1Char('\n') + Cabecalho(remetente, rec.FieldByName(QStringLiteral("DTA_MENSAGEM"))->AsDateTime());
  const QString nome = Aplicacao ? Aplicacao->NomeUsuario() : QString();
  Compoe(rec.FieldByName(QStringLiteral("ENVIADOPOR"))->AsString(),
         QStringLiteral("RESPOSTA: ") + rec.FieldByName(QStringLiteral("ASSUNTO"))->AsString(),
         QStringLiteral("\n\n") + Cabecalho(nome, Now()) +
             QStringLiteral("\n-------------- MENSAGEM ORIGINAL --------------\n") + texto);
}

// Unlike a reply, this takes the list of the current page, so sent messages can be forwarded too.
// The recipient is left for the user to fill in.
void TfrmCorreio::btnEncaminharClick() {
  TClientDataSet& lista = ListaDaPagina();
  if (!lista.Active() || lista.IsEmpty()) return;
  QString remetente;
  BuscaNomeUsuario(lista.FieldByName(QStringLiteral("USUARIO_ORIGEM"))->AsString(), remetente);
  QString texto = lista.FieldByName(QStringLiteral("MENSAGEM"))->AsString();
  if (!texto.contains(remetente))
    texto += QLatin1Char('\n') + Cabecalho(remetente, lista.FieldByName(QStringLiteral("DTA_MENSAGEM"))->AsDateTime());
  const QString nome = Aplicacao ? Aplicacao->NomeUsuario() : QString();
  Compoe(QString(), QStringLiteral("ENC.: ") + lista.FieldByName(QStringLiteral("ASSUNTO"))->AsString(),
         QStringLiteral("\n\n") + Cabecalho(nome, Now()) +
             QStringLiteral("\n-------------- MENSAGEM ORIGINAL --------------\n") + texto);
}

void TfrmCorreio::btnOpcoesClick() {
  TfrmOpcoesCorreio dlg(this);
  ExecutaModal(dlg);
}

void TfrmCorreio::btnFecharClick() {
  // In an MDI area the frame is closed, and the mailbox with it; closing only the mailbox would
  // leave the frame to deal with.
  if (QWidget* janela = parentWidget(); janela && janela->inherits("QMdiSubWindow"))
    janela->close();
  else
    close();
}

bool TfrmCorreio::eventFilter(QObject* o, QEvent* e) {
  // The position is already in viewport coordinates, as indexAt expects. A double click on the
  // empty area is ignored, and the event still goes on to the grid.
  if (o == grdEntrada->viewport() && e->type() == QEvent::MouseButtonDblClick) {
    auto* m = static_cast<QMouseEvent*>(e);
    if (m->button() == Qt::LeftButton && grdEntrada->indexAt(m->position().toPoint()).isValid())
      ExecutaEvento([this] { grdEntradaDblClick(); });
  }
  if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
    btnFecharClick();
    // Escape ends here, so the grid or the text pane does not handle it as well.
    return true;
  }
  return QWidget::eventFilter(o, e);
}

// Prints the current message of any page: its details go into the header band, its text into one
// detail row per line.
void TfrmCorreio::btnImprimeEmailClick() {
  QWidget* pagina = pgeCaixa->currentWidget();
  TClientDataSet& lista = ListaDaPagina();
  if (!lista.Active() || lista.IsEmpty()) {
    MessageDlg(QStringLiteral("Mensagem a ser impressa não encontrada!"), mtWarning, mbOKOnly);
    return;
  }
  QString de, para;
  BuscaNomeUsuario(lista.FieldByName(QStringLiteral("USUARIO_ORIGEM"))->AsString(), de);
  BuscaNomeUsuario(lista.FieldByName(QStringLiteral("USUARIO_DESTINO"))->AsString(), para);
  const TField* quando = lista.FieldByName(QStringLiteral("DTA_MENSAGEM"));
  const QString enviadoEm = RetornaDiaSemana(1, quando->AsDateTime()) + QStringLiteral(", ") + CorreioDataHora(quando);
  const QString rotulo = pagina == tbsEnviados   ? QStringLiteral("Mensagem Enviada")
                         : pagina == tbsEntrada ? QStringLiteral("Mensagem Recebida")
                                                : QStringLiteral("Mensagem");

  // An in-memory list with one row for each printed line. Its field holds 200 characters, more
  // than the 105 a wrapped line can have. It is declared before the report, so it is destroyed
  // after it.
  TClientDataSet linhas;
  linhas.FieldDefs().Add(QStringLiteral("MENSAGEM"), ftString, 200);
  linhas.CreateDataSet();
  constexpr double larguraTexto = 190;  // mm, the text column
  constexpr int caracteres = 105;       // what that column holds in the report's font
  for (const QString& l : CorreioQuebraLinhas(lista.FieldByName(QStringLiteral("MENSAGEM"))->AsString(), caracteres)) {
    linhas.Append();
    linhas.FieldByName(QStringLiteral("MENSAGEM"))->SetAsString(l);
    linhas.Post();
  }
  // Appending left the cursor on the last line; the report starts from the first.
  linhas.First();

  TRLReport rel(nullptr, QStringLiteral("rlrEmail"));
  rel.SetDataSet(&linhas);
  rel.SetTitle(QStringLiteral("Email´s do Correio Eletrônico do Quarn Kovo"));
  // The height of 52 has to hold everything placed below: the four detail lines start at 20, 26,
  // 32 and 38, and the message label at 45 ends at 50. Another detail line needs a higher band.
  TRLBand* cab = rel.AddBand(btHeader, QStringLiteral("rlbCabecalho"), 52);
  (new TRLSystemInfo(cab, QStringLiteral("rliData"), itDate, QStringLiteral("Data: ")))->SetBounds(0, 0, 50, 5);
  (new TRLLabel(cab, QStringLiteral("rllEmpresa"), Aplicacao ? Aplicacao->NomeEmpresa() : QString()))
      ->SetBounds(55, 0, 100, 5);
  (new TRLSystemInfo(cab, QStringLiteral("rliPagina"), itPageNumber, QStringLiteral("Página: ")))
      ->SetBounds(160, 0, 30, 5);
  (new TRLLabel(cab, QStringLiteral("rllRazaoSocial"), Aplicacao ? Aplicacao->RazaoSocial() : QString()))
      ->SetBounds(55, 5, 100, 5);
  (new TRLLabel(cab, QStringLiteral("rllTitulo"), rel.Title()))->SetBounds(0, 12, 190, 6);
  const struct {
    const char* nome;
    QString rotulo;
    QString valor;
  } campos[] = {{"Assunto", QStringLiteral("Assunto:"), lista.FieldByName(QStringLiteral("ASSUNTO"))->AsString()},
                {"Para", QStringLiteral("Para:"), para},
                {"EnviadoEm", QStringLiteral("Enviado em:"), enviadoEm},
                {"De", QStringLiteral("De:"), de}};
  double y = 20;
  for (const auto& c : campos) {
    (new TRLLabel(cab, QStringLiteral("rll") + QLatin1String(c.nome), c.rotulo))->SetBounds(0, y, 25, 5);
    (new TRLLabel(cab, QStringLiteral("rllValor") + QLatin1String(c.nome), c.valor))->SetBounds(26, y, 164, 5);
    y += 6;
  }
  (new TRLLabel(cab, QStringLiteral("rllMensagem"), rotulo))->SetBounds(0, y + 1, 60, 5);
  // As high as one text line, so the rows follow each other without gaps.
  TRLBand* detalhe = rel.AddBand(btDetail, QStringLiteral("rlbDetalhe"), 5);
  (new TRLDBText(detalhe, QStringLiteral("rldMensagem"), QStringLiteral("MENSAGEM")))
      ->SetBounds(0, 0, larguraTexto, 5);
  TRLBand* rodape = rel.AddBand(btFooter, QStringLiteral("rlbRodape"), 6);
  (new TRLLabel(rodape, QStringLiteral("rllUsuario"), Aplicacao ? Aplicacao->NomeUsuario() : QString()))
      ->SetBounds(0, 0, 100, 5);
  rel.Preview();
}
