/*
 * Edits a number under a mask. Entering the field switches on the typing filter and shows the
 * number without thousands separators; leaving switches the filter off and writes the number back
 * through the mask. Every route, including the calculator's default one, ends in SetText, which
 * keeps the shown text and FValue in step. The flag editando selects between the two ways of
 * showing, so DoEnter and DoExit set it before they call SetText.
 */
#include "controls/EditNumero.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>

#include "controls/Calculadora.h"
#include "controls/ExecutaEvento.h"
#include "controls/MascaraNumero.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"

namespace {

// "," decimal and "." thousands for the duration of the guard; the previous ones come back.
class TSeparadoresBrasil {
 public:
  TSeparadoresBrasil() : m_decimal(FormatSettings().DecimalSeparator), m_milhar(FormatSettings().ThousandSeparator) {
    FormatSettings().DecimalSeparator = ',';
    FormatSettings().ThousandSeparator = '.';
  }
  ~TSeparadoresBrasil() {
    FormatSettings().DecimalSeparator = m_decimal;
    FormatSettings().ThousandSeparator = m_milhar;
  }
  TSeparadoresBrasil(const TSeparadoresBrasil&) = delete;
  TSeparadoresBrasil& operator=(const TSeparadoresBrasil&) = delete;

 private:
  QChar m_decimal;
  QChar m_milhar;
};

}  // namespace

TEditNumero::TEditNumero(QWidget* parent) : TEditNumero(parent, Qt::AlignRight) {}

TEditNumero::TEditNumero(QWidget* parent, Qt::Alignment alinhamento) : QLineEdit(parent), FAlignment(alinhamento) {
  setAlignment(FAlignment);
  connect(this, &QLineEdit::textChanged, this, [this] { ExecutaEvento([this] { Change(); }); });
}

TEditNumero::~TEditNumero() = default;

void TEditNumero::SetAlignment(Qt::Alignment a) {
  FAlignment = a;
  setAlignment(a);
}

QString TEditNumero::Text() const { return text().trimmed(); }

void TEditNumero::Esvazia() {
  // While this flag is up Change returns at once, so clearing raises no OnChange and runs no
  // typing filter.
  naopassou = true;
  clear();
  naopassou = false;
}

void TEditNumero::SetText(const QString& V) {
  StMascara = MascaraNumero::Normaliza(StMascara);
  if (V.trimmed().isEmpty() || !MascaraNumero::TextoNumerico(V)) {
    FValue = 0;
    Esvazia();
    return;
  }
  QString semPontos = V.trimmed();
  // Dots count only as thousands separators here: "1.234,5" is converted as "1234,5".
  semPontos.remove(QLatin1Char('.'));
  const double n = StrToFloat(semPontos);
  QString mostrado = StMascara.isEmpty() ? FloatToStr(n) : FormatFloat(StMascara, n);
  // While being edited the number is shown without its thousands separators, which the
  // typing filter does not accept.
  if (editando) mostrado.remove(FormatSettings().ThousandSeparator);
  setText(mostrado);
  FValue = n;
}

void TEditNumero::SetValue(double X) {
  StMascara = MascaraNumero::Normaliza(StMascara);
  // Set before SetText, so an OnChange handler raised by the new text already reads this number.
  // SetText then stores the number read back from the formatted text, so Value ends with the
  // decimals the mask shows.
  FValue = X;
  SetText(StMascara.isEmpty() ? FloatToStr(X) : FormatFloat(StMascara, X));
}

double TEditNumero::ValorFloat() const {
  QString t = text();
  // Dots are dropped and the first comma becomes the decimal point of the local settings copy:
  // "1.234,56" is read as 1234.56, whatever the global separators are.
  t.remove(QLatin1Char(' ')).remove(QLatin1Char('.'));
  const qsizetype virgula = t.indexOf(QLatin1Char(','));
  if (virgula >= 0) t[virgula] = QLatin1Char('.');
  if (t.isEmpty()) return 0;
  TFormatSettings fs = FormatSettings();
  fs.DecimalSeparator = '.';
  double v = 0;
  return TryStrToFloat(t, v, fs) ? v : 0;
}

void TEditNumero::InjetaBackspace() {
  // Posted rather than sent, so the key is handled after the current text change has finished. The
  // deletion then changes the text again and brings it back through Change.
  QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier));
  QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Backspace, Qt::NoModifier));
}

void TEditNumero::Change() {
  if (naopassou) return;
  // Runs before the filter, so the handler also sees a text whose last character is about to be
  // removed.
  if (OnChange) OnChange(this);
  if (!editando) return;

  const QString t = text();
  QString permitidos = QStringLiteral("-0123456789");
  // The mask writes its decimal point as ".", while the user types ",". A mask without "."
  // therefore refuses the comma.
  if (StMascara.contains(QLatin1Char('.'))) permitidos += QLatin1Char(',');

  // A minus is accepted only in first place: "12-" is set again as "12".
  if (t.contains(QLatin1Char('-')) && !t.startsWith(QLatin1Char('-'))) {
    ExecutaEvento([&] { SetText(t.left(t.size() - 1)); });
    return;
  }
  for (QChar c : t)
    if (!permitidos.contains(c)) {
      InjetaBackspace();
      return;
    }
  if (StMascara.isEmpty()) return;
  const MascaraNumero::TLimites lim = MascaraNumero::Limites(StMascara);
  const qsizetype virgula = t.indexOf(QLatin1Char(','));
  if (virgula >= 0) {
    // With two decimals allowed, "1,234" has three after the comma and loses one. The integer part
    // is tested separately: the comma's index is the number of characters before it, a minus sign
    // included.
    if (t.mid(virgula + 1, 20).size() > lim.Decimais) InjetaBackspace();
    if (virgula + 1 > lim.Inteiros + 1) InjetaBackspace();
  } else if (t.size() > lim.Inteiros) {
    InjetaBackspace();
  }
}

void TEditNumero::DoEnter() {
  saindo = false;
  editando = true;
  StMascara = MascaraNumero::Normaliza(StMascara);
  QString t = text();
  t.remove(QLatin1Char('.'));
  SetText(t);
  selectAll();
}

void TEditNumero::DoExit() {
  saindo = true;
  // Must come before SetText, which would otherwise strip the thousands separators that the
  // formatting puts in.
  editando = false;
  if (StMascara.isEmpty() || Text().isEmpty() || StMascara.contains(QLatin1Char(':'))) return;
  QString t = Text();
  t.remove(QLatin1Char('.'));
  double n = 0;
  if (!TryStrToFloat(t, n)) {
    SetText(QString());
    return;
  }
  // Lives until the end of the method, so FormatFloat writes and SetText reads with the same
  // separators. With the mask "#,##0.00", 1234.5 is shown as "1.234,50" and read back as 1234.5.
  TSeparadoresBrasil separadores;
  SetText(FormatFloat(StMascara, n));
}

void TEditNumero::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (m_foco.Entrou(event)) EntraNoControle(event->reason());
}

void TEditNumero::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (m_foco.Saiu(event)) SaiDoControle();
}

void TEditNumero::EntraNoControle(Qt::FocusReason) {
  ExecutaEvento([this] {
    if (OnEnter) OnEnter(this);
    DoEnter();
  });
}

void TEditNumero::SaiDoControle() {
  ExecutaEvento([this] {
    if (OnExit) OnExit(this);
    DoExit();
  });
}

void TEditNumero::ExecutaCalculadora() {
  TCalculadora calculadora(this);
  // Points to a local dialog, so it is valid only while exec runs and is reset right after.
  Calculadora = &calculadora;
  const bool confirmou = calculadora.exec() == QDialog::Accepted;
  Calculadora = nullptr;
  if (!confirmou) return;
  try {
    AntesDoResultado();
    StMascara = MascaraNumero::Normaliza(StMascara);
    const QString maior = MascaraNumero::MaiorValor(StMascara);
    if (!MascaraNumero::TextoNumerico(maior)) return;
    const double resultado = calculadora.Value();
    if (StrToFloat(maior) >= resultado) {
      EscreveResultado(FloatToStr(resultado));
    } else {
      MessageDlg(QStringLiteral("Número inválido!"), mtError, mbOKOnly);
      EscreveResultado(QString());
    }
  } catch (const Exception&) {
    EscreveResultado(QString());
  }
}

void TEditNumero::keyPressEvent(QKeyEvent* event) {
  ContaCtrl(event);
  QLineEdit::keyPressEvent(event);
}

void TEditNumero::ContaCtrl(const QKeyEvent* event) {
  if (event->key() == Qt::Key_Control) {
    ++iPvQtdVezesTeclaCtrl;
    if (iPvQtdVezesTeclaCtrl == 2) {
      // Reset before the calculator opens, so the next opening needs two new presses. Ctrl, A,
      // Ctrl leaves the count at 1.
      iPvQtdVezesTeclaCtrl = 0;
      ExecutaCalculadora();
    }
  } else {
    iPvQtdVezesTeclaCtrl = 0;
  }
}
