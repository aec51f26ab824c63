#include "controls/DBDatePicker.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include "controls/DataSource.h"
#include "controls/DropDown.h"
#include "controls/ExecutaEvento.h"

TDBDatePicker::TDBDatePicker(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(1);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  resize(120, 21);

  FEdit = new QLineEdit(this);
  FEdit->setObjectName("FEdit");
  FEdit->setFrame(false);
  FEdit->setFixedHeight(19);
  FButton = new QToolButton(this);
  FButton->setObjectName("FButton");
  FButton->setFixedWidth(18);
  FButton->setFocusPolicy(Qt::NoFocus);
  FButton->setIcon(QIcon(TDropDown::GlifoCalendario()));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(0);
  layout->addWidget(FEdit, 1);
  layout->addWidget(FButton);
  setFocusProxy(FEdit);
  setFocusPolicy(Qt::StrongFocus);

  FCalendario = new TDropDown(this);
  FCalendario->OnFechaPopup = [this](QObject* sender, TDateTime data) { FechaPopup(sender, data); };

  FHeaderColor = QColor(0, 0, 128);
  FCalendarColor = QColor(255, 255, 255);
  FFooterColor = QColor(192, 192, 192);
  FTodayColor = QColor(255, 0, 0);
  FDayNameFont = {font(), QColor(Qt::black)};
  FDayNameFont.Fonte.setBold(true);
  FGrayDateFont = {font(), QColor(192, 192, 192)};
  FNormalDateFont = {font(), QColor(Qt::black)};
  FSelectedDateFont = {font(), QColor(0, 0, 255)};
  FSelectedDateFont.Fonte.setBold(true);
  FTodayCaption = QStringLiteral("\"Hoje: \"d \" de \" mmmm, yyy");

  OnEnter = [this](QObject*) {
    if (FEdit->isEnabled() && !FEdit->hasFocus()) FEdit->setFocus();
  };
  OnExit = [this](QObject*) { VerificaData(); };

  FDataLink.OnDataChange = [this] { DataChange(); };
  FDataLink.OnUpdateData = [this] { UpdateData(); };

  AplicaMascara();
  connect(FEdit, &QLineEdit::textChanged, this, [this] { ExecutaEvento([this] { Change(); }); });
  connect(FButton, &QToolButton::clicked, this, [this] { ButtonClick(); });
  connect(qApp, &QApplication::focusChanged, this, &TDBDatePicker::FocoMudou);
  FEdit->installEventFilter(this);
  FButton->installEventFilter(this);

  FTextLocked = true;
  FDate = ::Date();
  AtualizaEdit();
  FTextLocked = false;
}

TDBDatePicker::~TDBDatePicker() {
  disconnect(qApp, nullptr, this, nullptr);
  FDataLink.OnDataChange = nullptr;
  FDataLink.OnUpdateData = nullptr;
}

// ---- Formats of the kind ----

QString TDBDatePicker::Mascara() const {
  switch (FKind) {
    case dtkDate:
      return QStringLiteral("00/00/0000; ");
    case dtkDateTime:
      return FTimeFormat == hhmmss ? QStringLiteral("00/00/0000 00:00:00; ") : QStringLiteral("00/00/0000 00:00; ");
    case dtkTime:
      return FTimeFormat == hhmmss ? QStringLiteral("00:00:00; ") : QStringLiteral("00:00; ");
  }
  return QString();
}

QString TDBDatePicker::TextoEscrito(TDateTime valor) const {
  switch (FKind) {
    case dtkDate:
      return FormatDateTime(QStringLiteral("dd/mm/yyyy"), valor);
    case dtkDateTime:
      return FormatDateTime(
          FTimeFormat == hhmmss ? QStringLiteral("dd/mm/yyyy hh:nn:ss") : QStringLiteral("dd/mm/yyyy hh:nn"), valor);
    case dtkTime:
      return FTimeFormat == hhmmss ? TimeToStr(valor) : TimeToStr(valor).left(5);
  }
  return QString();
}

QString TDBDatePicker::TextoDoCampo(TDateTime valor) const {
  switch (FKind) {
    case dtkDate:
      return DateToStr(valor);
    case dtkDateTime:
      return FTimeFormat == hhmmss ? DateTimeToStr(valor) : DateTimeToStr(valor).left(16);
    case dtkTime:
      return FTimeFormat == hhmmss ? TimeToStr(valor) : TimeToStr(valor).left(5);
  }
  return QString();
}

int TDBDatePicker::TamanhoMaximo() const {
  const TFormatSettings& fs = FormatSettings();
  const int hora = static_cast<int>(FTimeFormat == hhmmss ? fs.LongTimeFormat.size() : fs.ShortTimeFormat.size());
  switch (FKind) {
    case dtkDate:
      return static_cast<int>(fs.ShortDateFormat.size());
    case dtkDateTime:
      return static_cast<int>(fs.ShortDateFormat.size()) + 1 + hora;
    case dtkTime:
      return hora;
  }
  return 0;
}

bool TDBDatePicker::TextoEmBranco(const QString& texto) const {
  static const QStringList brancos = {QStringLiteral("  /  /  "),
                                      QStringLiteral("  /  /     :  :  "),
                                      QStringLiteral("  /  /     :  "),
                                      QStringLiteral("  /  /   00:00:00"),
                                      QStringLiteral("  /  /   00:00"),
                                      QStringLiteral("  /  /    "),
                                      QStringLiteral("  /  /       :  :  "),
                                      QStringLiteral("  /  /       :  "),
                                      QStringLiteral("  /  /     00:00:00"),
                                      QStringLiteral("  /  /     00:00"),
                                      QStringLiteral("__/__/____")};
  return texto.isEmpty() || brancos.contains(texto);
}

QString TDBDatePicker::ZeraHorasEmBranco(QString texto) {
  texto.replace(QStringLiteral("  :  "), QStringLiteral("00:00"));
  texto.replace(QStringLiteral(":  "), QStringLiteral(":00"));
  return texto;
}

bool TDBDatePicker::Converte(const QString& texto, TDateTime& valor) const {
  switch (FKind) {
    case dtkDate:
      return TryStrToDate(texto, valor);
    case dtkDateTime:
      return TryStrToDateTime(texto, valor);
    case dtkTime:
      return TryStrToTime(texto, valor);
  }
  return false;
}

void TDBDatePicker::AplicaMascara() {
  const bool travado = FTextLocked;
  FTextLocked = true;
  FEdit->setInputMask(Mascara());
  FButton->setVisible(FKind != dtkTime);
  FTextLocked = travado;
}

// ---- Properties ----

QString TDBDatePicker::EditText() const { return FEdit->displayText(); }

void TDBDatePicker::SetEditText(const QString& texto) { FEdit->setText(texto); }

void TDBDatePicker::AtualizaEdit() {
  if (FDate == 0) {
    FEdit->clear();
  } else if (EditText() != TextoEscrito(FDate)) {
    FEdit->setText(TextoEscrito(FDate));
  }
  const QString zerado = ZeraHorasEmBranco(EditText());
  if (zerado != EditText()) FEdit->setText(zerado);
}

void TDBDatePicker::SetDate(TDateTime value) {
  FDate = value;
  AtualizaEdit();
  UpdateData();
}

void TDBDatePicker::SetKind(TDisplayKind k) {
  FKind = k;
  AplicaMascara();
  AtualizaEdit();
}

void TDBDatePicker::SetTimeFormat(TTimeFormat f) {
  FTimeFormat = f;
  AplicaMascara();
  AtualizaEdit();
}

void TDBDatePicker::SetEnabled(bool value) {
  FEnabled = value;
  FEdit->setEnabled(value);
  FButton->setEnabled(value);
}

void TDBDatePicker::SetTabStop(bool value) {
  FTabStop = value;
  FEdit->setFocusPolicy(value ? Qt::StrongFocus : Qt::ClickFocus);
  setFocusPolicy(value ? Qt::StrongFocus : Qt::ClickFocus);
}

// ---- The field ----

void TDBDatePicker::DataChange() {
  if (FDatasetLocked) return;
  TField* f = FDataLink.Field();
  if (!f) return;
  FTextLocked = true;
  const TDateTime valor = f->IsNull() ? 0 : f->AsDateTime();
  const QString doCampo = valor == 0 ? QString() : TextoDoCampo(valor);
  const QString atual = TextoEmBranco(EditText()) ? QString() : EditText();
  if (atual != doCampo) {
    FDate = valor;
    if (valor == 0)
      FEdit->clear();
    else
      FEdit->setText(doCampo);
  }
  FEdit->setModified(false);
  FTextLocked = false;
}

void TDBDatePicker::UpdateData() {
  TField* f = FDataLink.Field();
  if (!f) return;
  FDatasetLocked = true;
  try {
    if (!FDataLink.Editing()) FDataLink.DataSource()->Edit();
    if (TextoEmBranco(EditText()))
      f->Clear();
    else
      f->SetAsString(ZeraHorasEmBranco(EditText()));
  } catch (...) {
    FDatasetLocked = false;
    throw;
  }
  FEdit->setModified(true);
  FDatasetLocked = false;
}

void TDBDatePicker::Clear() {
  TField* f = FDataLink.Field();
  if (!f) return;
  if (!FDataLink.Editing()) FDataLink.DataSource()->Edit();
  f->Clear();
}

void TDBDatePicker::Change() {
  if (OnChange) OnChange(this);
  if (FTextLocked) return;
  FDatasetLocked = true;
  try {
    FDataLink.Edit();
    FDataLink.Modified();
  } catch (...) {
    FDatasetLocked = false;
    throw;
  }
  FDatasetLocked = false;
}

void TDBDatePicker::VerificaData() {
  if (TextoEmBranco(EditText())) {
    FDate = 0;
    UpdateData();
    return;
  }
  if (FKind == dtkDateTime && EditText().mid(10, 6) == QLatin1String("   :  ")) {
    FEdit->setText(ZeraHorasEmBranco(EditText()));
  }
  TDateTime valor = 0;
  if (Converte(EditText(), valor)) {
    FDate = valor;
    UpdateData();
    return;
  }
  const QString texto = EditText();
  TDateTime anterior = FDate;
  bool levanta = true;
  if (OnDateConvertError) OnDateConvertError(this, texto, anterior, levanta);
  if (levanta) {
    FDate = 0;
    switch (FKind) {
      case dtkDate:
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(texto));
      case dtkDateTime:
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(texto));
      case dtkTime:
        throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(texto));
    }
  }
  FDate = anterior;
  if (FDate == 0)
    FEdit->clear();
  else
    FEdit->setText(TextoEscrito(FDate));
}

// ---- Pop-up, focus, keys ----

void TDBDatePicker::FechaPopup(QObject*, TDateTime Data) {
  TDateTime digitado = 0;
  const TDateTime hora = Converte(ZeraHorasEmBranco(EditText()), digitado) ? Frac(digitado) : 0;
  FDroppedDown = false;
  ExecutaEvento([&] { SetDate(Int(Data) + hora); });
  FEdit->setFocus();
}

void TDBDatePicker::ButtonClick() {
  if (OnClick) OnClick(this);
  const bool estava = FDroppedDown;
  FDroppedDown = !FDroppedDown;
  if (estava) return;
  const QPoint canto = parentWidget() ? parentWidget()->mapToGlobal(pos()) : mapToGlobal(QPoint(0, 0));
  FCalendario->Mostra(canto.x(), canto.y() + height(), FDate);
}

void TDBDatePicker::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  FButton->setIcon(QIcon(TDropDown::GlifoCalendario()));
}

void TDBDatePicker::FocoMudou(QWidget*, QWidget* novo) {
  const bool dentro = novo && (novo == this || isAncestorOf(novo));
  if (dentro && !m_dentro) {
    m_dentro = true;
    ExecutaEvento([this] {
      if (OnEnter) OnEnter(this);
    });
  } else if (!dentro && m_dentro && novo && novo->window() == window()) {
    m_dentro = false;
    ExecutaEvento([this] {
      if (OnExit) OnExit(this);
    });
  }
}

bool TDBDatePicker::eventFilter(QObject* watched, QEvent* event) {
  if (watched != FEdit && watched != FButton) return QFrame::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* ke = static_cast<QKeyEvent*>(event);
      int key = ke->key();
      if (OnKeyDown) OnKeyDown(this, key, ke->modifiers());
      if (key == 0) return true;
      if (watched == FEdit && (key == Qt::Key_Return || key == Qt::Key_Enter) &&
          (ke->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0) {
        ExecutaEvento([this] { VerificaData(); });
        return true;
      }
      if (OnKeyPress && !ke->text().isEmpty()) {
        QChar c = ke->text().at(0);
        OnKeyPress(this, c);
        if (c.isNull()) return true;
        if (c != ke->text().at(0) && watched == FEdit) {
          FEdit->insert(QString(c));
          return true;
        }
      }
      return false;
    }
    case QEvent::KeyRelease: {
      auto* ke = static_cast<QKeyEvent*>(event);
      int key = ke->key();
      if (watched == FEdit && FDataLink.DataSource()) {
        const TDataSetState estado = FDataLink.DataSource()->State();
        if (estado != dsEdit && estado != dsInsert) ExecutaEvento([this] { FDataLink.Edit(); });
      }
      if (OnKeyUp) OnKeyUp(this, key, ke->modifiers());
      return key == 0;
    }
    case QEvent::MouseButtonPress: {
      auto* me = static_cast<QMouseEvent*>(event);
      if (OnMouseDown)
        OnMouseDown(this, me->button(), me->modifiers(), me->position().toPoint().x(), me->position().toPoint().y());
      return false;
    }
    case QEvent::MouseButtonRelease: {
      auto* me = static_cast<QMouseEvent*>(event);
      if (OnMouseUp)
        OnMouseUp(this, me->button(), me->modifiers(), me->position().toPoint().x(), me->position().toPoint().y());
      if (watched == FEdit && me->button() == Qt::LeftButton && OnClick) OnClick(this);
      return false;
    }
    default:
      return false;
  }
}
