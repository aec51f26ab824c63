/*
 * Keeps a nullable amount in m_editValue and treats the text as a rendering of it. keyPressEvent
 * passes typed characters to DigitaCaractere, which strips the shown text to its digits, has
 * LeCentavos read them as cents and stores the result through SetEditValue; the operator keys take
 * the way through AbreCalculadora instead. SetEditValue redraws text and colour and then raises
 * OnChange. Since the text is parsed back at a keystroke, the display formats and the parsing must
 * agree on separators, minus sign and currency symbol.
 */
#include "controls/cxMoedaEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <algorithm>

#include "controls/Calculadora.h"
#include "controls/ExecutaEvento.h"
#include "platform/rtl/SysUtils.h"

namespace {

QString Inverte(QString s) {
  std::reverse(s.begin(), s.end());
  return s;
}

// The cash-register digits read as cents: "1234" -> "12,34", "5" -> "0,05" once converted.
double LeCentavos(QString t) {
  // Works on the reversed text so that the cents come first: "1234" turns into "4321", "43,21" and
  // then "12,34". A lone "5" is padded to "50", becomes "50," and turns back into ",05".
  t = Inverte(t);
  if (t.size() == 1) t += QLatin1Char('0');
  t.insert(std::min<qsizetype>(2, t.size()), FormatSettings().DecimalSeparator);
  t = Inverte(t);
  // A number written without its integer digit (",05", "-,12") reads with a zero there.
  if (t.startsWith(FormatSettings().DecimalSeparator)) t.prepend(QLatin1Char('0'));
  if (t.startsWith(QStringLiteral("-") + FormatSettings().DecimalSeparator)) t.insert(1, QLatin1Char('0'));
  return StrToFloat(t);
}

}  // namespace

TcxMoedaEdit::TcxMoedaEdit(QWidget* parent) : QLineEdit(parent) {
  m_properties.UseDisplayFormatWhenEditing = true;
  m_properties.Alignment = Qt::AlignRight;
  m_properties.ImmediatePost = true;
  setAlignment(Qt::AlignRight);
  m_editValue = 0.0;
  m_negativoVermelho = true;
  AplicaFormatos();
}

void TcxMoedaEdit::AplicaFormatos() {
  const QString formato = m_mostrarSimboloMoeda ? QStringLiteral("R$ ,0.00;R$ -,0.00") : QStringLiteral(",0.00;-,0.00");
  m_properties.DisplayFormat = formato;
  m_properties.EditFormat = formato;
  Mostra();
}

void TcxMoedaEdit::Mostra() {
  setText(m_properties.GetDisplayText(m_editValue));
  AtualizaCor();
}

void TcxMoedaEdit::AtualizaCor() {
  if (!m_negativoVermelho) return;
  QPalette pal = palette();
  pal.setColor(QPalette::Text, Value() < 0 ? Qt::red : Qt::black);
  setPalette(pal);
}

double TcxMoedaEdit::Value() const {
  if (!m_editValue.isValid() || m_editValue.isNull()) return 0;
  return m_editValue.toDouble();
}

void TcxMoedaEdit::SetValue(double v) { SetEditValue(v); }

void TcxMoedaEdit::SetEditValue(const QVariant& v) {
  // Compared before the assignment, since OnChange depends on the old value. The redraw happens
  // even without a change, because the text can differ from the value, as after Delete or a failed
  // calculation.
  const bool mudou = v != m_editValue;
  m_editValue = v.isValid() && !v.isNull() ? QVariant(v.toDouble()) : QVariant();
  Mostra();
  if (mudou && OnChange) OnChange(this);
}

void TcxMoedaEdit::SetProperties(const TcxCurrencyCalcProperties& p) {
  m_properties = p;
  setAlignment(p.Alignment);
  Mostra();
}

void TcxMoedaEdit::SetMostrarSimboloMoeda(bool v) {
  m_mostrarSimboloMoeda = v;
  AplicaFormatos();
}

void TcxMoedaEdit::SetNegativoVermelho(bool v) {
  m_negativoVermelho = v;
  AtualizaCor();
}

void TcxMoedaEdit::AbreCalculadora(QChar Tecla) {
  TCalculadora calculadora(this);
  calculadora.SetValue(Value());
  calculadora.Tecla(Tecla);
  if (calculadora.exec() != QDialog::Accepted) return;
  if (calculadora.Erro()) {
    // Only the text changes here, not m_editValue; focusInEvent recognises this text and sets the
    // amount to zero.
    setText(QStringLiteral("Error"));
    return;
  }
  SetValue(calculadora.Value());
  end(false);
}

void TcxMoedaEdit::DigitaCaractere(QChar c) {
  const bool backspace = c == QLatin1Char('\b');
  const bool digito = c >= QLatin1Char('0') && c <= QLatin1Char('9');
  if (backspace || digito || c == QLatin1Char('.')) {
    if (isReadOnly() || m_properties.ReadOnly) return;
    // Typing a digit over a fully selected text starts a new amount, so the old one is zeroed
    // before the digit is added.
    if (digito && !text().isEmpty() && selectedText() == text()) {
      SetValue(0);
      end(false);
    }
    // "R$ " takes three characters, hence the higher limit. Backspace passes at any length, so a
    // long amount can still be shortened.
    const int limite = m_mostrarSimboloMoeda ? 22 : 19;
    if (text().size() <= limite || backspace) {
      // With "1.234,56" shown, typing 7 gives "1.234,567", then "1234567" and 12345.67; Backspace
      // gives "12345" and 123.45.
      QString t = text().trimmed();
      if (digito) t += c;
      t.remove(QLatin1Char('.'));
      t.remove(QStringLiteral("R$ "), Qt::CaseInsensitive);
      t.remove(QLatin1Char(','));
      t.remove(QLatin1Char(')'));
      t.replace(QLatin1Char('('), QLatin1Char('-'));
      if (backspace) t.chop(1);
      double v = LeCentavos(t);
      // The point key adds no character: it flips the sign of the amount when negative values are
      // accepted.
      if (c == QLatin1Char('.') && m_aceitaNegativo) v = -v;
      SetValue(v);
      end(false);
    }
    return;
  }
  if (c == QLatin1Char('*') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('/'))
    AbreCalculadora(c);
}

void TcxMoedaEdit::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      SetValue(0);
      end(false);
      return;
    case Qt::Key_Delete:
      QLineEdit::keyPressEvent(event);
      SetValue(0);
      end(false);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      QLineEdit::keyPressEvent(event);
      return;
    default:
      break;
  }
  if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  // Backspace is mapped to a fixed character so that DigitaCaractere handles it like typed input
  // and the base class never deletes from the formatted text.
  const QString t = event->key() == Qt::Key_Backspace ? QStringLiteral("\b") : event->text();
  if (t.isEmpty()) {
    QLineEdit::keyPressEvent(event);  // navigation keys
    return;
  }
  // Every character is consumed: nothing reaches the edit's own text editing.
  ExecutaEvento([&] {
    for (QChar c : t) DigitaCaractere(c);
  });
}

void TcxMoedaEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (!m_foco.Entrou(event)) return;
  ExecutaEvento([this] {
    if (OnEnter) OnEnter(this);
    if (text() == QLatin1String("Error")) m_editValue = 0.0;
    if (m_editValue.isValid() && !m_editValue.isNull()) {
      double v = m_editValue.toDouble();
      // OnEnter has already run, so an amount it sets is also normalised here: without negative
      // values, -5 becomes 5. A null value stays null.
      if (v < 0 && !m_aceitaNegativo) v = -v;
      SetValue(v);
    }
    if (m_properties.AutoSelect)
      selectAll();
    else
      end(false);
  });
}

void TcxMoedaEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (!m_foco.Saiu(event)) return;
  if (OnExit) ExecutaEvento([this] { OnExit(this); });
}
