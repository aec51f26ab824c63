/*
 * Builds the about window in code and fills it each time it is shown. The constructor creates the
 * widgets and the dataset, then FormCreate picks the images. Each show event runs FormShow, which
 * reads the database, empties the dataset through LimpaModulos and has CarregaModulos ask each
 * library for its version; MostraModulos copies the dataset into the grid. The global FrmSobre
 * points at the window built last until that one closes or is destroyed.
 */
#include "app/FrmSobre.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/BibliotecaDinamica.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/ui/ProgramaExterno.h"

TFrmSobre* FrmSobre = nullptr;

namespace {
QString Texto(const char* utf8) { return QString::fromUtf8(utf8); }

// An output left null by a module becomes an empty text. Without a length, fromUtf16 reads up to
// the terminating NUL.
QString DeUtf16(const char16_t* t) { return t ? QString::fromUtf16(t) : QString(); }

// The last-fetch expression of the database kind.
QString ExpressaoUltimaBusca(const QString& Banco) {
  // Each branch must name its result ULTIMA_BUSCA and give the same layout; a kind other than
  // ORACLE and INTERBASE takes the convert() form.
  if (Banco == QLatin1String("ORACLE"))
    return QStringLiteral("TO_CHAR(ULTIMA_BUSCA_SCRIPT, 'DD/MM/YYYY HH24:MI:SS') ULTIMA_BUSCA");
  if (Banco == QLatin1String("INTERBASE"))
    // Firebird has no convert(): the same "dd/mm/yyyy hh:mm:ss" text from its own functions.
    return QStringLiteral(
        "lpad(extract(day from ULTIMA_BUSCA_SCRIPT), 2, '0') || '/' || lpad(extract(month from "
        "ULTIMA_BUSCA_SCRIPT), 2, '0') || '/' || extract(year from ULTIMA_BUSCA_SCRIPT) || ' ' || "
        "substring(cast(cast(ULTIMA_BUSCA_SCRIPT as time) as varchar(13)) from 1 for 8) ULTIMA_BUSCA");
  // Style 103 gives dd/mm/yyyy and 108 hh:mm:ss, so 5 March 2026 at 14:07:09 reads "05/03/2026
  // 14:07:09".
  return QStringLiteral(
      "convert(varchar, ULTIMA_BUSCA_SCRIPT, 103) + ' ' + convert(varchar, ULTIMA_BUSCA_SCRIPT, 108) ULTIMA_BUSCA");
}
}  // namespace

QStringList TFrmSobre::Modulos() {
  return {QStringLiteral("QuarnKovoNfeCon"),  QStringLiteral("QuarnKovoNfeDb"),  QStringLiteral("QuarnKovoNfeDanfe"),
          QStringLiteral("QuarnKovoNfseCon"), QStringLiteral("QuarnKovoNfseDb"), QStringLiteral("QuarnKovoNfseImp")};
}

QString TFrmSobre::EnderecoNotasAlteracoes() {
  // A variable set to nothing counts as unset: both give the built-in address.
  const QString v = qEnvironmentVariable("QUARN_URL_NOTAS_ALTERACOES");
  return v.isEmpty() ? QStringLiteral("https://www.quarn.com.br/notas-de-alteracoes") : v;
}

// Qt::Window keeps this a top-level window even when it has a parent.
TFrmSobre::TFrmSobre(QWidget* parent) : QWidget(parent, Qt::Window) {
  // A newer window takes the global over while an older one may still be open, so the destructor
  // and closeEvent compare before they clear it.
  FrmSobre = this;
  setObjectName(QStringLiteral("FrmSobre"));
  setWindowTitle(QStringLiteral("Sobre"));
  auto* raiz = new QVBoxLayout(this);
  auto label = [this](const char* nome) {
    auto* l = new QLabel(this);
    l->setObjectName(QString::fromLatin1(nome));
    return l;
  };
  Image1 = label("Image1");
  imgVW = label("imgVW");
  imgToyota = label("imgToyota");
  imgQuarn = label("imgQuarn");
  imgVW->hide();
  imgToyota->hide();
  imgQuarn->hide();
  lblVerPrograma = label("lblVerPrograma");
  lblVersao = label("lblVersao");
  lblDtaComp = label("lblDtaComp");
  lblDriverConexao = label("lblDriverConexao");
  lblUltimaBuscaScript = label("lblUltimaBuscaScript");
  for (QLabel* l : {Image1, imgVW, imgToyota, imgQuarn, lblVerPrograma, lblVersao, lblDtaComp, lblDriverConexao,
                    lblUltimaBuscaScript})
    raiz->addWidget(l);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  // Made without a parent: addTab below hands both pages to the tab widget, which then owns them.
  tabBanco = new QWidget();
  tabBanco->setObjectName(QStringLiteral("tabBanco"));
  auto* lb = new QVBoxLayout(tabBanco);
  lb->addWidget(new QLabel(Texto("Clique no botão abaixo para conhecer as alterações desta versão."), tabBanco));
  btnAlteracoes = new QPushButton(Texto("Acessar Notas de Alterações"), tabBanco);
  btnAlteracoes->setObjectName(QStringLiteral("btnAlteracoes"));
  lb->addWidget(btnAlteracoes);
  tabModulo = new QWidget();
  tabModulo->setObjectName(QStringLiteral("tabModulo"));
  auto* lm = new QVBoxLayout(tabModulo);
  grdModulos = new QTableWidget(tabModulo);
  grdModulos->setObjectName(QStringLiteral("grdModulos"));
  grdModulos->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lm->addWidget(grdModulos);
  PageControl1->addTab(tabBanco, Texto("Alterações"));
  PageControl1->addTab(tabModulo, Texto("Módulos"));
  raiz->addWidget(PageControl1);

  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  raiz->addWidget(Button1);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(btnAlteracoes, &QPushButton::clicked, this, [this] { btnAlteracoesClick(); });

  // Must exist before the first show, as FormShow uses it without a check.
  cdsModulos = std::make_unique<TClientDataSet>();
  cdsModulos->SetName(QStringLiteral("cdsModulos"));
  FormCreate();
}

TFrmSobre::~TFrmSobre() {
  if (FrmSobre == this) FrmSobre = nullptr;
}

void TFrmSobre::FormCreate() {
  if (!Aplicacao) return;
  if (Aplicacao->MostrarParametrosToyota()) {
    Image1->hide();
    imgToyota->show();
    imgQuarn->show();
  }
  // Tested apart from the condition above: when both hold, imgVW shows together with imgToyota and
  // imgQuarn.
  if (Aplicacao->SavrelVW() && Aplicacao->MostrarParametrosVW()) {
    Image1->hide();
    imgVW->show();
  }
}

void TFrmSobre::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The data is read again on each show, but FCentrada limits the sizing and placing to the first,
  // so a later show leaves the window where the user put it.
  FormShow();
  if (FCentrada) return;
  FCentrada = true;
  // Wide enough for the modules' names and build dates, in the middle of the main window (or
  // of the screen).
  grdModulos->horizontalHeader()->setStretchLastSection(true);
  // Measured after FormShow, because the column widths come from the rows loaded there. With a row
  // header of 30, a frame of 1 and columns of 150, 60 and 120, largura is 56 + 330 = 386, and the
  // window becomes at least 426 wide.
  int largura = grdModulos->verticalHeader()->width() + 2 * grdModulos->frameWidth() + 24;
  for (int c = 0; c < grdModulos->columnCount(); ++c) largura += grdModulos->columnWidth(c);
  resize(std::max(width(), largura + 40), height());
  const QWidget* principal = QApplication::activeWindow() && QApplication::activeWindow() != this
                                 ? QApplication::activeWindow()
                                 : nullptr;
  // With no other active window and no screen the rectangle is invalid and the position is left
  // alone. Otherwise the centres are matched: an area centred at (960, 540) puts a 600 by 400
  // window at (661, 341).
  const QRect area = principal ? principal->frameGeometry() : (screen() ? screen()->availableGeometry() : QRect());
  if (area.isValid()) move(area.center() - rect().center());
}

void TFrmSobre::FormShow() {
  lblVerPrograma->setText(Texto("Programa versão: 5.19"));
  lblVersao->setText(QStringLiteral("Quarn Kovo"));
  lblDtaComp->setText(Texto("Data de compilação: 28/03/2026 - 04:17"));
  lblDriverConexao->setText(Texto("Driver da conexão: ") + (Aplicacao ? Aplicacao->DriverBanco() : QString()));
  QString ultima;
  // Both objects are needed, one to run the query and the other to choose the dialect; without
  // them the label ends after its caption.
  if (dmConexao && Aplicacao)
    ultima = dmConexao->ExecutaSQLString(QStringLiteral("select ") + ExpressaoUltimaBusca(Aplicacao->BancoDados()) +
                                         QStringLiteral(" from GER_EMPRESA ") + QStringLiteral(" where EMPRESA = 1"));
  lblUltimaBuscaScript->setText(Texto("Última busca atualização BD: ") + ultima);
  PageControl1->setCurrentWidget(tabBanco);
  // This order matters: CarregaModulos only appends, so without the reset a second show would list
  // each module twice.
  LimpaModulos();
  CarregaModulos();
}

void TFrmSobre::LimpaModulos() {
  cdsModulos->Close();
  // The definitions outlive the close, so they are cleared before the three fields are added
  // again.
  cdsModulos->FieldDefs().Clear();
  cdsModulos->FieldDefs().Add(QStringLiteral("MODULO"), ftString, 20);
  cdsModulos->FieldDefs().Add(QStringLiteral("VERSAO"), ftString, 20);
  cdsModulos->FieldDefs().Add(QStringLiteral("DTA_BUILD"), ftString, 20);
  cdsModulos->CreateDataSet();
  cdsModulos->Open();
  MostraModulos();
}

void TFrmSobre::CarregaModulos() {
  for (const QString& nome : Modulos()) {
    QString versao = QStringLiteral("ND");
    QString build = QStringLiteral("ND");
    try {
      TBibliotecaDinamica lib(nome);
      auto f = lib.Funcao<TVersaoModulo>("VersaoModulo");
      const char16_t* v = nullptr;
      const char16_t* r = nullptr;
      const char16_t* d = nullptr;
      f(&v, &r, &d);
      // The texts belong to the module, so they are copied into QString while lib is still in
      // scope.
      versao = DeUtf16(v);
      build = DeUtf16(d);
    } catch (const std::exception&) {
      // A module that raises does not stop the loop: it still gets its row, with ND in both
      // columns.
      versao = build = QStringLiteral("ND");
    }
    cdsModulos->Append();
    cdsModulos->FieldByName(QStringLiteral("MODULO"))->SetAsString(nome + QStringLiteral(".dll"));
    cdsModulos->FieldByName(QStringLiteral("VERSAO"))->SetAsString(versao);
    cdsModulos->FieldByName(QStringLiteral("DTA_BUILD"))->SetAsString(build);
    cdsModulos->Post();
  }
  MostraModulos();
}

void TFrmSobre::MostraModulos() {
  // clear() drops the headings along with the items, so they are set again on each call.
  grdModulos->clear();
  grdModulos->setColumnCount(3);
  // The dataset's fields under headings a user reads.
  grdModulos->setHorizontalHeaderLabels({Texto("Módulo"), Texto("Versão"), Texto("Data de Compilação")});
  grdModulos->setRowCount(0);
  if (!cdsModulos->Active()) return;
  int linha = 0;
  for (cdsModulos->First(); !cdsModulos->Eof(); cdsModulos->Next()) {
    grdModulos->setRowCount(linha + 1);
    int col = 0;
    // The order must match the headings above: MODULO fills column 0, VERSAO column 1 and
    // DTA_BUILD column 2.
    for (const char* campo : {"MODULO", "VERSAO", "DTA_BUILD"})
      grdModulos->setItem(linha, col++,
                          new QTableWidgetItem(cdsModulos->FieldByName(QString::fromLatin1(campo))->AsString()));
    ++linha;
  }
  grdModulos->resizeColumnsToContents();
}

void TFrmSobre::Button1Click() { close(); }

void TFrmSobre::btnAlteracoesClick() { AbreEnderecoExterno(EnderecoNotasAlteracoes()); }

void TFrmSobre::closeEvent(QCloseEvent* e) {
  cdsModulos->Close();
  // Cleared at the close already, since the object may live on until it is deleted.
  if (FrmSobre == this) FrmSobre = nullptr;
  QWidget::closeEvent(e);
}
