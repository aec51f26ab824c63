/*
 * Lets a plug-in library customize a host window by hooking some of its controls and adding
 * buttons. DLLPontoEntrada starts the work and needs SetForm first: it looks for the plug-in of
 * the current menu, reads its list once into JsonDLL, puts an event filter on the listed controls
 * and builds the buttons. Later, leaving a hooked control or clicking a button reaches
 * ExecutaPontoEntrada, which gathers the window's values; ChamaDLLCustomizado passes them to the
 * library and AplicaRetornoDLL writes the reply back. Controls are matched by object name
 * throughout, so renaming one in the host window breaks its link to the plug-in.
 */
#include "forms/PontoEntrada.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLibrary>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/DBCheckBox.h"
#include "controls/DBComboBoxQel.h"
#include "controls/DBDatePicker.h"
#include "controls/DBEditNumero.h"
#include "controls/DBEditSelRegistro.h"
#include "controls/DBLookupComboBox.h"
#include "controls/DataSource.h"
#include "controls/ExecutaEvento.h"
#include "controls/RadioGroup.h"
#include "core/Aplicacao.h"
#include "forms/DBEdit.h"
#include "platform/data/Field.h"
#include "platform/rtl/SysUtils.h"

namespace {

using TListaCamposBotoesFn = const char* (*)();
using TCustomizadoFn = const char* (*)(const char*);

// The plug-in, loaded by its full path; both exports present or it counts as not loaded.
class TBibliotecaPontoEntrada {
 public:
  // The exact file name is checked before load(), because QLibrary may try variants of the name it
  // is given. On an early return both function pointers keep their null defaults, which is how
  // Carregada() reports the failure.
  TBibliotecaPontoEntrada() : FLib(TPontoEntrada::ArquivoPlugin()) {
    if (!TPontoEntrada::ExisteDLLPontoEntrada(QFileInfo(FLib.fileName()).fileName())) return;
    if (!FLib.load()) return;
    Lista = reinterpret_cast<TListaCamposBotoesFn>(FLib.resolve("DLLListaCamposBotoes"));
    Customizado = reinterpret_cast<TCustomizadoFn>(FLib.resolve("DLLCustomizado"));
    if (!Lista || !Customizado) {
      Lista = nullptr;
      Customizado = nullptr;
    }
  }
  // After unloading, the function pointers and any text the library returned may no longer be
  // used, so callers must parse the text while this object is alive.
  ~TBibliotecaPontoEntrada() {
    if (FLib.isLoaded()) FLib.unload();
  }
  bool Carregada() const { return Lista && Customizado; }
  TListaCamposBotoesFn Lista = nullptr;
  TCustomizadoFn Customizado = nullptr;

 private:
  QLibrary FLib;
};

// Parses into an object that owns its data, so the result outlives the library. Null text,
// malformed JSON or a top-level value that is not an object all give an empty object, which
// callers treat as nothing to do.
QJsonObject LeJsonPontoEntrada(const char* texto) {
  if (!texto) return {};
  return QJsonDocument::fromJson(QByteArray(texto)).object();
}

// Qt keeps override cursors on a stack, so each set needs one restore. Tying the pair to a scope
// keeps it balanced on early returns too.
class TCursorOcupadoPontoEntrada {
 public:
  TCursorOcupadoPontoEntrada() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TCursorOcupadoPontoEntrada() { QApplication::restoreOverrideCursor(); }
};

// Classes whose exit can call the plug-in.
bool ClasseSaidaPontoEntrada(QWidget* w) {
  return qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || dynamic_cast<TDBDatePicker*>(w) ||
         dynamic_cast<TRadioGroup*>(w) || dynamic_cast<TEditSelRegistro*>(w) || dynamic_cast<TDBCheckBox*>(w);
}

// Selects the item whose name part (before "=") is the value; none when there is no such item.
int IndiceNomePontoEntrada(const QStringList& itens, const QString& valor) {
  // With the items "1=Sim" and "2=Não", the value "2" gives index 1. An item without "=" is
  // compared whole, and the first match wins when names repeat.
  for (int i = 0; i < itens.size(); ++i)
    if (itens[i].section(QLatin1Char('='), 0, 0) == valor) return i;
  return -1;
}

// Writes through the field so that the dataset holds the value, not just the control. A control
// with no field is skipped.
void AtribuiCampoPontoEntrada(TField* f, const QString& valor) {
  if (!f) return;
  TDataSet* d = f->DataSet();
  // Only a browsing dataset is switched to edit; one already editing or inserting stays in its
  // state, so a pending new record is kept.
  if (d && d->State() == dsBrowse) d->Edit();
  f->SetAsString(valor);
}

}  // namespace

TPontoEntrada::TPontoEntrada(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PontoEntrada"));
  setWindowTitle(QStringLiteral("Ponto de entrada"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(1, 1, 1, 1);
  pnlPontoEntrada = new QWidget(this);
  pnlPontoEntrada->setObjectName(QStringLiteral("pnlPontoEntrada"));
  // The layout installs itself on the panel; MontaBotoesPontoEntrada adds its buttons through
  // pnlPontoEntrada->layout(), which would otherwise be null.
  new QVBoxLayout(pnlPontoEntrada);
  l->addWidget(pnlPontoEntrada);
}

QString TPontoEntrada::PastaPlugin() {
  return QDir(Aplicacao ? Aplicacao->PastaPrograma() : QCoreApplication::applicationDirPath())
      .filePath(QStringLiteral("CustomizacaoDLL"));
}

QString TPontoEntrada::ArquivoPlugin() {
  // The menu is read at each call: menu 120 gives "customizacao_120.so", and without an
  // application object the number is 0.
  const int menu = Aplicacao ? Aplicacao->UltimoMenuChamado() : 0;
  return QDir(PastaPlugin()).filePath(QStringLiteral("customizacao_%1.so").arg(menu));
}

bool TPontoEntrada::ExisteDLLPontoEntrada(const QString& Arquivo) {
  QDir pasta(PastaPlugin());
  if (!pasta.exists()) return false;
  // Names compared exactly: a file that differs only in letter case is not the plug-in.
  const QStringList arquivos = pasta.entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name);
  return arquivos.contains(Arquivo, Qt::CaseSensitive);
}

void TPontoEntrada::DLLPontoEntrada() {
  if (!FForm) return;
  // For group 0 with development mode on, tooltips show the object names a plug-in must use. This
  // comes before the file check so that the names can be seen while no plug-in exists yet.
  if (Aplicacao && Aplicacao->Desenvolvimento() == QLatin1String("S") && Aplicacao->GrupoUsu() == 0) {
    for (QWidget* w : FForm->findChildren<QWidget*>())
      if (dynamic_cast<TDBEdit*>(w) || dynamic_cast<TDBComboBoxQel*>(w))
        w->setToolTip(QStringLiteral("Campo de ponto de entrada: (") + w->objectName() + QStringLiteral(")"));
  }
  if (!ExisteDLLPontoEntrada(QFileInfo(ArquivoPlugin()).fileName())) return;
  CarregaDLLPontoEntrada();
  if (auto* b = FForm->findChild<QToolButton*>(QStringLiteral("btnPontoEntrada"))) b->setVisible(true);
  FForm->setWindowTitle(FForm->windowTitle() + QStringLiteral(" - DLL Customizada"));
}

void TPontoEntrada::CarregaDLLPontoEntrada() {
  TCursorOcupadoPontoEntrada cursor;
  TBibliotecaPontoEntrada lib;
  if (!lib.Carregada()) return;
  // The text is parsed while lib is still loaded. JsonDLL then keeps the list, so
  // MontaFormPontoEntrada can rebuild the buttons without loading the library again.
  JsonDLL = LeJsonPontoEntrada(lib.Lista());
  IncluiEventosCampos(JsonDLL);
  MontaFormPontoEntrada();
}

// Expects a list such as {"INCLUIREVENTOBTN":[{"CAMPO":"EdtNome"}]}. A missing key gives an empty
// array and hooks nothing.
void TPontoEntrada::IncluiEventosCampos(const QJsonObject& Json) {
  if (!FForm) return;
  const QJsonArray campos = Json.value(QStringLiteral("INCLUIREVENTOBTN")).toArray();
  for (const QJsonValue& v : campos) {
    const QString nome = v.toObject().value(QStringLiteral("CAMPO")).toString();
    for (QWidget* w : FForm->findChildren<QWidget*>()) {
      if (w->objectName() != nome || !ClasseSaidaPontoEntrada(w)) continue;
      // A control with its own exit handler keeps it and never calls the plug-in.
      if (w->property("quarnOnExit").toBool() || FCamposSaida.count(w)) continue;
      // The set stops a control from being hooked twice and is also what eventFilter checks before
      // calling the plug-in.
      FCamposSaida.insert(w);
      w->installEventFilter(this);
    }
  }
}

// The plug-in call does not consume the event: the base class still decides, so the control goes
// on to handle its own loss of focus.
bool TPontoEntrada::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::FocusOut && FCamposSaida.count(o)) ExecutaEvento([this, o] { ExecutaPontoEntrada(o); });
  return QDialog::eventFilter(o, e);
}

void TPontoEntrada::MontaFormPontoEntrada() { MontaBotoesPontoEntrada(JsonDLL); }

void TPontoEntrada::MontaBotoesPontoEntrada(const QJsonObject& Json) {
  setWindowTitle(QStringLiteral("Ponto de entrada"));
  // findChildren returns a separate list, so deleting buttons inside the loop does not disturb it.
  // Removing the old ones first keeps a rebuild from doubling them.
  for (QPushButton* b : pnlPontoEntrada->findChildren<QPushButton*>()) delete b;
  for (const QJsonValue& v : Json.value(QStringLiteral("BOTAOCUSTOMIZADO")).toArray()) {
    const QJsonObject o = v.toObject();
    // TEXTO "Consultar" and EVENTO "btnConsulta" join as "Consultar;btnConsulta", then split into
    // caption and object name. The name matters: it goes to the plug-in as CAMPOCHAMADADLL and
    // tells it which button was clicked.
    const QString junto = o.value(QStringLiteral("TEXTO")).toString() + QStringLiteral(";") +
                          o.value(QStringLiteral("EVENTO")).toString();
    auto* b = new QPushButton(junto.section(QLatin1Char(';'), 0, 0), pnlPontoEntrada);
    b->setObjectName(junto.section(QLatin1Char(';'), 1, 1));
    b->setFixedHeight(23);
    // Push buttons in a QDialog are auto-default, so without this Enter could trigger a plug-in
    // call.
    b->setAutoDefault(false);
    pnlPontoEntrada->layout()->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, b] { ExecutaEvento([this, b] { ExecutaPontoEntrada(b); }); });
  }
  adjustSize();
  // Runs after adjustSize because it needs the final size: on a 1920 by 1080 screen, a 300 by 200
  // window moves to 810, 440.
  if (QScreen* s = QGuiApplication::primaryScreen())
    move(s->size().width() / 2 - width() / 2, s->size().height() / 2 - height() / 2);
}

// The specific classes are tested before QLineEdit and QComboBox, so a control that is also one of
// those is still read by its own rule. On false, valor is left untouched.
bool TPontoEntrada::ValorControle(QWidget* w, QString& valor) {
  if (auto* cb = dynamic_cast<TDBCheckBox*>(w)) {
    valor = cb->Field() ? cb->Field()->AsString() : QString();  // the value of its field
  } else if (auto* dp = dynamic_cast<TDBDatePicker*>(w)) {
    // Date 0 stands for no date and is sent as empty text rather than as a formatted day.
    valor = dp->Date() == 0 ? QString() : FormatDateTime(QStringLiteral("dd/mm/yyyy"), dp->Date());
  } else if (auto* sr = dynamic_cast<TDBEditSelRegistro*>(w)) {
    valor = sr->Text() + QStringLiteral(" - ") + sr->LabelCaption();
  } else if (auto* r = dynamic_cast<TRadioGroup*>(w)) {
    // The whole item text is sent, while a reply selects an item by the part before "=" alone.
    valor = r->ItemIndex() >= 0 ? r->Items().value(r->ItemIndex()) : QString();
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    valor = e->text();
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    valor = c->currentText();
  } else {
    return false;
  }
  return true;
}

void TPontoEntrada::ExecutaPontoEntrada(QObject* Sender) {
  if (!FForm || !Sender) return;
  QJsonObject valores;
  for (QWidget* w : FForm->findChildren<QWidget*>()) {
    // The object name is the JSON key, so an unnamed control cannot be sent; if two share a name,
    // the later value replaces the earlier.
    if (w->objectName().isEmpty()) continue;
    QString v;
    if (ValorControle(w, v)) valores.insert(w->objectName(), v);
  }
  // FORMNAME is the title as displayed, including the suffix DLLPontoEntrada appended.
  // VALORESCAMPOS is an array holding a single object with all the values.
  QJsonObject chamada{{"FORMNAME", FForm->windowTitle()},
                      {"CAMPOCHAMADADLL", Sender->objectName()},
                      {"EMPRESA", QString::number(Aplicacao ? Aplicacao->Empresa() : 0)},
                      {"REVENDA", QString::number(Aplicacao ? Aplicacao->Revenda() : 0)},
                      {"VALORESCAMPOS", QJsonArray{valores}}};
  ChamaDLLCustomizado(chamada);
}

void TPontoEntrada::ChamaDLLCustomizado(const QJsonObject& Chamada) {
  TCursorOcupadoPontoEntrada cursor;
  QJsonObject retorno;
  {
    // The inner block unloads the library before the reply is applied; retorno is already a parsed
    // copy by then. If the library cannot be loaded, the window stays unchanged.
    TBibliotecaPontoEntrada lib;
    if (!lib.Carregada()) return;
    // Kept in a variable so that the buffer passed to the library lives for the whole call.
    const QByteArray texto = QJsonDocument(Chamada).toJson(QJsonDocument::Compact);
    retorno = LeJsonPontoEntrada(lib.Customizado(texto.constData()));
  }
  AplicaRetornoDLL(retorno);
}

// Expects a reply such as {"CAMPORETORNO":[{"EdtNome":"Ana"}]}. Entries are applied in array
// order, so a later one for the same control wins; names that match no control are ignored.
void TPontoEntrada::AplicaRetornoDLL(const QJsonObject& Retorno) {
  if (!FForm) return;
  for (const QJsonValue& item : Retorno.value(QStringLiteral("CAMPORETORNO")).toArray()) {
    const QJsonObject o = item.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
      // A number or boolean becomes text through its variant, so 15 arrives as "15".
      const QString valor = it.value().isString() ? it.value().toString() : it.value().toVariant().toString();
      for (QWidget* w : FForm->findChildren<QWidget*>()) {
        if (w->objectName() != it.key()) continue;
        // Data-bound classes come first so that their value goes to the field; the plain QLineEdit
        // and QComboBox branches are the fallback.
        if (auto* de = dynamic_cast<TDBEdit*>(w)) {
          AtribuiCampoPontoEntrada(de->Field(), valor);
        } else if (auto* dc = dynamic_cast<TDBComboBoxQel*>(w)) {
          AtribuiCampoPontoEntrada(dc->Field(), valor);
        } else if (auto* cb = dynamic_cast<TDBCheckBox*>(w)) {
          AtribuiCampoPontoEntrada(cb->Field(), valor);
        } else if (auto* dl = dynamic_cast<TDBLookupCampo*>(w)) {
          AtribuiCampoPontoEntrada(dl->Field(), valor);
        } else if (auto* dn = dynamic_cast<TDBEditNumero*>(w)) {
          dn->setText(valor);
        } else if (auto* dp = dynamic_cast<TDBDatePicker*>(w)) {
          TDateTime d = 0;
          // Text that is not a date leaves the picker as it was.
          if (TryStrToDate(valor, d)) dp->SetDate(d);
        } else if (auto* r = dynamic_cast<TRadioGroup*>(w)) {
          // A value matching no item gives -1, which clears the selection.
          r->SetItemIndex(IndiceNomePontoEntrada(r->Items(), valor));
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
          e->setText(valor);
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
          QStringList itens;
          for (int i = 0; i < c->count(); ++i) itens << c->itemText(i);
          c->setCurrentIndex(IndiceNomePontoEntrada(itens, valor));
        }
      }
    }
  }
}
