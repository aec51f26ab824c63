/*
 * Joins a masked line edit and a drop-down calendar around one value, FDate, a whole day where 0
 * means no date. Typing changes the text alone; FDate follows when VerificaData parses it, on
 * Enter or, by default, when the focus leaves. SetDate and a pick in the calendar go the other
 * way, FDate first and then the text. A change of the text runs Change, so OnChange can fire in
 * the middle of typing, while FDate still holds the old day.
 */
#include "controls/DatePicker.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include "controls/DropDown.h"
#include "controls/ExecutaEvento.h"

namespace {
const QString kFormato = QStringLiteral("dd/mm/yyyy");
// The blank after the semicolon is what the mask shows in empty positions, so an empty edit
// displays kVazio, the text VerificaData looks for.
const QString kMascara = QStringLiteral("00/00/0000; ");
const QString kVazio = QStringLiteral("  /  /    ");
}  // namespace

TDatePicker::TDatePicker(QWidget* parent) : QFrame(parent) {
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
  FEdit->setInputMask(kMascara);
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

  // These are defaults: a handler assigned to OnExit replaces SaidaPadrao, and with it the check
  // of the typed text on leaving.
  OnEnter = [this](QObject*) { EntradaPadrao(); };
  OnExit = [this](QObject*) { SaidaPadrao(); };

  connect(FEdit, &QLineEdit::textChanged, this, [this] { ExecutaEvento([this] { Change(); }); });
  connect(FButton, &QToolButton::clicked, this, [this] { ButtonClick(); });
  connect(qApp, &QApplication::focusChanged, this, &TDatePicker::FocoMudou);
  FEdit->installEventFilter(this);
  FButton->installEventFilter(this);

  SetDate(::Date());
}

// Tearing down the widget can move the focus, and focusChanged would then call FocoMudou on a
// partly destroyed object.
TDatePicker::~TDatePicker() { disconnect(qApp, nullptr, this, nullptr); }

void TDatePicker::SetDate(TDateTime value) {
  FDate = Int(value);
  MostraData(FDate);
}

void TDatePicker::MostraData(TDateTime d) {
  if (d == 0)
    FEdit->clear();
  else
    FEdit->setText(FormatDateTime(kFormato, d));
}

QString TDatePicker::Text() const { return FDate == 0 ? QString() : FormatDateTime(kFormato, FDate); }

void TDatePicker::SetText(const QString& value) {
  if (value.isEmpty()) {
    SetDate(0);
    FEdit->clear();
    return;
  }
  TDateTime d = 0;
  // Text that does not parse is still shown below, but FDate keeps its previous day.
  if (TryStrToDate(value, d)) SetDate(d);
  FEdit->setText(value);
}

// The edit's text with its literals; an empty position reads as a blank whatever the mask shows
// there (the data-aware picker shows "_").
QString TDatePicker::EditText() const { return FEdit->displayText().replace(u'_', u' '); }

void TDatePicker::SetEditText(const QString& value) { FEdit->setText(value); }

void TDatePicker::SetEnabled(bool value) {
  FEnabled = value;
  FEdit->setEnabled(value);
  FButton->setEnabled(value);
}

void TDatePicker::SetFocus() {
  QWidget::setFocus();
  if (FEnabled && FEdit->isEnabled()) FEdit->setFocus();
}

void TDatePicker::FechaPopup(QObject*, TDateTime Data) {
  FDroppedDown = false;
  SetDate(Data);
  FEdit->setFocus();
}

// Brings FDate in line with the text: blank gives 0, a valid date its day. When parsing fails,
// OnDateConvertError may ask for an exception or supply another day; without a handler the last
// FDate returns to the edit, so 30 February typed over a good date brings that date back. Change
// runs at the end even for an unchanged day, but not after the exception.
void TDatePicker::VerificaData() {
  const QString t = FEdit->displayText();
  if (t.isEmpty() || t == kVazio) {
    FDate = 0;
  } else {
    TDateTime d = 0;
    if (TryStrToDate(t, d)) {
      FDate = Int(d);
    } else {
      TDateTime anterior = FDate;
      bool levanta = false;
      if (OnDateConvertError) OnDateConvertError(this, t, anterior, levanta);
      if (levanta) {
        FDate = 0;
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(t));
      }
      FDate = Int(anterior);
      MostraData(FDate);
    }
  }
  Change();
}

void TDatePicker::Change() {
  if (OnChange) OnChange(this);
}

void TDatePicker::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  FButton->setIcon(QIcon(TDropDown::GlifoCalendario()));
}

void TDatePicker::ButtonClick() {
  if (OnClick) OnClick(this);
  // A click while the flag is set only clears it and opens nothing; FechaPopup clears it too.
  const bool estava = FDroppedDown;
  FDroppedDown = !FDroppedDown;
  if (estava) return;
  // pos() is relative to the parent, so the parent maps it to the screen. A picker 21 high at (10,
  // 20) in a parent at (300, 200) drops its calendar at (310, 241).
  const QPoint canto = parentWidget() ? parentWidget()->mapToGlobal(pos()) : mapToGlobal(QPoint(0, 0));
  FCalendario->Mostra(canto.x(), canto.y() + height(), FDate);
}

void TDatePicker::EntradaPadrao() {
  if (FEdit->isEnabled() && !FEdit->hasFocus()) FEdit->setFocus();
}

void TDatePicker::SaidaPadrao() { VerificaData(); }

void TDatePicker::FocoMudou(QWidget*, QWidget* novo) {
  // m_dentro makes entering and leaving alternate. When the application loses the focus, novo is
  // null and the picker still counts as entered, so coming back gives no second OnEnter.
  const bool dentro = novo && (novo == this || isAncestorOf(novo));
  if (dentro && !m_dentro) {
    m_dentro = true;
    ExecutaEvento([this] {
      if (OnEnter) OnEnter(this);
    });
  } else if (!dentro && m_dentro && novo && novo->window() == window()) {
    // Focus moved to another control of the same window; pop-ups and dialogs do not count.
    m_dentro = false;
    ExecutaEvento([this] {
      if (OnExit) OnExit(this);
    });
  }
}

bool TDatePicker::eventFilter(QObject* watched, QEvent* event) {
  if (watched != FEdit && watched != FButton) return QFrame::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* ke = static_cast<QKeyEvent*>(event);
      int key = ke->key();
      if (OnKeyDown) OnKeyDown(this, key, ke->modifiers());
      if (key == 0) return true;
      // Only Shift, Ctrl and Alt are tested, because Enter on the numeric keypad carries a
      // modifier of its own. The key ends here, so it does not press a dialog's default button.
      if (watched == FEdit && (key == Qt::Key_Return || key == Qt::Key_Enter) &&
          (ke->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0) {
        ExecutaEvento([this] { VerificaData(); });
        return true;
      }
      if (OnKeyPress && !ke->text().isEmpty()) {
        QChar c = ke->text().at(0);
        OnKeyPress(this, c);
        if (c.isNull()) return true;
        // The edit would insert the character as typed, so a replaced one is inserted by hand and
        // the event dropped: a letter turned into 0 enters as 0.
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
      // FButton is left out because its clicked signal already runs OnClick through ButtonClick.
      if (watched == FEdit && me->button() == Qt::LeftButton && OnClick) OnClick(this);
      return false;
    }
    case QEvent::MouseButtonDblClick:
      if (watched == FEdit) {
        SetDate(::Date());
        return true;
      }
      return false;
    default:
      return false;
  }
}
