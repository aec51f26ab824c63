/*
 * A modal calculator that works left to right, without operator precedence. Clicks on the digit
 * and operator buttons and typed characters both go to Tecla, which edits the display text or, on
 * an operator or "=", lets Calcula combine m_acumulado with the number shown. The display text is
 * itself the current operand: Value parses it back. m_novoNumero tells whether the next digit
 * replaces that text or extends it, and m_erro blocks calculation until C or a new number resets
 * the state through SetValue.
 */
#include "controls/Calculadora.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "platform/rtl/SysUtils.h"

TCalculadora::TCalculadora(QWidget* parent) : QDialog(parent) {
  setObjectName("Calculadora");
  setWindowTitle(QStringLiteral("Calculadora"));
  auto* grade = new QGridLayout(this);
  m_visor = new QLineEdit(this);
  m_visor->setObjectName("Visor");
  m_visor->setReadOnly(true);
  m_visor->setAlignment(Qt::AlignRight);
  m_visor->setFocusPolicy(Qt::NoFocus);
  grade->addWidget(m_visor, 0, 0, 1, 4);

  const char* teclas[4][4] = {{"7", "8", "9", "/"}, {"4", "5", "6", "*"}, {"1", "2", "3", "-"}, {"0", ",", "=", "+"}};
  for (int l = 0; l < 4; ++l)
    for (int c = 0; c < 4; ++c) {
      const QString t = QString::fromLatin1(teclas[l][c]);
      auto* b = new QPushButton(t, this);
      b->setObjectName("btn" + t);
      b->setFocusPolicy(Qt::NoFocus);
      b->setAutoDefault(false);
      connect(b, &QPushButton::clicked, this, [this, t] { Tecla(t[0]); });
      grade->addWidget(b, l + 1, c);
    }
  auto* limpa = new QPushButton(QStringLiteral("C"), this);
  limpa->setObjectName("btnC");
  // This button can take the focus; with autoDefault off it leaves Enter to keyPressEvent instead
  // of clicking itself.
  limpa->setAutoDefault(false);
  connect(limpa, &QPushButton::clicked, this, [this] { Tecla(QLatin1Char('C')); });
  grade->addWidget(limpa, 5, 0);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName("btnOK");
  ok->setAutoDefault(false);
  connect(ok, &QPushButton::clicked, this, [this] {
    // Finishes a pending operation first, so "2 + 3" followed by OK returns 5.
    Calcula();
    accept();
  });
  grade->addWidget(ok, 5, 2);
  auto* cancela = new QPushButton(QStringLiteral("Cancelar"), this);
  cancela->setObjectName("btnCancelar");
  cancela->setAutoDefault(false);
  connect(cancela, &QPushButton::clicked, this, &QDialog::reject);
  grade->addWidget(cancela, 5, 3);
  SetValue(0);
}

QString TCalculadora::Visor() const { return m_visor->text(); }

void TCalculadora::Mostra(const QString& texto) { m_visor->setText(texto); }

double TCalculadora::Value() const {
  if (m_erro) return 0;
  double v = 0;
  QString t = m_visor->text();
  // A number still being typed may end in the separator ("5,"); it is read as 5.
  if (t.endsWith(FormatSettings().DecimalSeparator)) t.chop(1);
  return TryStrToFloat(t, v) ? v : 0;
}

void TCalculadora::SetValue(double V) {
  m_erro = false;
  m_acumulado = V;
  m_operacao = QChar();
  m_novoNumero = true;
  Mostra(FloatToStr(V));
}

// Applies the pending operator to m_acumulado and the number shown. With 2 + 3 * 4 =, the "*"
// first gives 5 and "=" then gives 20. With no second number typed the shown one is used again: 5
// + = gives 10.
void TCalculadora::Calcula() {
  if (m_erro) return;
  const double v = Value();
  if (m_operacao.isNull()) {
    m_acumulado = v;
  } else if (m_operacao == QLatin1Char('+')) {
    m_acumulado += v;
  } else if (m_operacao == QLatin1Char('-')) {
    m_acumulado -= v;
  } else if (m_operacao == QLatin1Char('*')) {
    m_acumulado *= v;
  } else if (m_operacao == QLatin1Char('/')) {
    if (v == 0) {
      m_erro = true;
      m_acumulado = 0;
      m_operacao = QChar();
      m_novoNumero = true;
      Mostra(QStringLiteral("Error"));
      return;
    }
    m_acumulado /= v;
  }
  m_operacao = QChar();
  m_novoNumero = true;
  Mostra(FloatToStr(m_acumulado));
}

void TCalculadora::Tecla(QChar c) {
  const QChar decimal = FormatSettings().DecimalSeparator;
  if (c == QLatin1Char('C') || c == QLatin1Char('c')) {
    SetValue(0);
    return;
  }
  if (c == QLatin1Char('\b')) {
    // Results are not editable digit by digit, only a number being typed.
    if (m_erro || m_novoNumero) return;
    QString t = m_visor->text();
    t.chop(1);
    if (t.isEmpty() || t == QLatin1String("-")) t = QStringLiteral("0");
    Mostra(t);
    return;
  }
  if (c.isDigit() || c == QLatin1Char(',') || c == QLatin1Char('.')) {
    if (m_erro) SetValue(0);
    // Both "," and "." enter the separator of the format settings, once per number; typed first,
    // it gives "0" plus the separator.
    const bool ehDecimal = !c.isDigit();
    QString t = m_novoNumero ? QStringLiteral("0") : m_visor->text();
    m_novoNumero = false;
    if (ehDecimal) {
      if (!t.contains(decimal)) t += decimal;
    } else if (t == QLatin1String("0")) {
      t = c;
    } else {
      t += c;
    }
    Mostra(t);
    return;
  }
  if (c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('*') || c == QLatin1Char('/')) {
    // A second operator in a row only replaces the first. After "=" no operator is pending, so
    // Calcula runs to take the shown result as the left operand.
    if (!m_novoNumero || m_operacao.isNull()) Calcula();
    if (m_erro) return;
    m_operacao = c;
    m_novoNumero = true;
    return;
  }
  if (c == QLatin1Char('=')) Calcula();
}

void TCalculadora::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Calcula();
      accept();
      return;
    case Qt::Key_Escape:
      reject();
      return;
    case Qt::Key_Backspace:
      Tecla(QLatin1Char('\b'));
      return;
    case Qt::Key_Delete:
      Tecla(QLatin1Char('C'));
      return;
    default:
      break;
  }
  const QString t = event->text();
  if (!t.isEmpty()) {
    Tecla(t[0]);
    return;
  }
  QDialog::keyPressEvent(event);
}
