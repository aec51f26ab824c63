/*
 * An editable combo box for a month and year whose arrow opens a calendar dialog instead of the
 * item list. The text is the only stored value: LeMesAno parses it for the dialog's starting month
 * and for the check on leaving, and TextoMesAno formats the month chosen. m_calMesAtivo links the
 * dialog to the focus handling, suspending that check while the dialog is open.
 */
#include "controls/CustomMesAnoEdit.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>

#include "controls/ExecutaEvento.h"
#include "controls/FCalMes.h"
#include "platform/ui/Dialogs.h"

TCustomMesAnoEdit::TCustomMesAnoEdit(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setMaxVisibleItems(8);
  resize(80, 25);
  setFocusPolicy(Qt::StrongFocus);
  lineEdit()->setMaxLength(255);
  setEditText(TextoMesAno(::Date()));
  // textEdited is not raised by setEditText, so SetText does not call OnChange.
  connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
    if (OnChange) OnChange(this);
  });
  connect(this, qOverload<int>(&QComboBox::activated), this, [this] {
    if (OnClick) OnClick(this);
    if (OnChange) OnChange(this);
  });
}

QString TCustomMesAnoEdit::Text() const { return currentText(); }

void TCustomMesAnoEdit::SetText(const QString& texto) { setEditText(texto); }

void TCustomMesAnoEdit::Clear() {
  clear();
  clearEditText();
}

void TCustomMesAnoEdit::SelectAll() { lineEdit()->selectAll(); }

QString TCustomMesAnoEdit::TextoMesAno(TDateTime data) {
  int ano = 0, mes = 0, dia = 0;
  DecodeDate(data, ano, mes, dia);
  const QString m = mes < 10 ? "0" + QString::number(mes) : QString::number(mes);
  const QString a = ano < 10 ? "0" + QString::number(ano) : QString::number(ano);
  return m + "/" + a;
}

bool TCustomMesAnoEdit::LeMesAno(const QString& texto, TDateTime& data) {
  int mes = 0, ano = 0;
  // The character between month and year is not checked: "03-2024" reads like "03/2024", but
  // "3/2024" fails because its first two characters are "3/".
  if (!TryStrToInt(texto.left(2), mes) || !TryStrToInt(texto.mid(3, 4), ano)) return false;
  return TryEncodeDate(ano, mes, 1, data);
}

QPoint TCustomMesAnoEdit::PosicaoCalMes(const QRect& controle, const QSize& calMes, const QRect& tela) {
  // Left plus width, since QRect::right() is one less. On a 1024 wide screen, a control at 900
  // with a 200 wide picker starts at 901, would end at 1101, and so moves to 823.
  const int direita = tela.left() + tela.width();
  const int baixo = tela.top() + tela.height();
  int x = controle.left() + 1;
  if (x + calMes.width() > direita) x = direita - calMes.width() - 1;
  int y = controle.top() + controle.height() + 1;
  if (y + calMes.height() > baixo) y = controle.top() - calMes.height();
  return {x, y};
}

void TCustomMesAnoEdit::AbreCalMes() {
  // Set before the dialog takes the focus, so that a half-typed month brings no warning over the
  // picker.
  m_calMesAtivo = true;
  // The selection does two jobs: it is the text parsed below, and insert replaces it as a whole.
  SelectAll();
  {
    TFCalMes calMes;
    TDateTime inicio = 0;
    calMes.VData = LeMesAno(lineEdit()->selectedText(), inicio) ? inicio : ::Date();
    calMes.MostraAno();
    const QRect naTela(mapToGlobal(QPoint(0, 0)), size());
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect tela = s ? s->geometry() : QRect(0, 0, 1024, 768);
    calMes.move(PosicaoCalMes(naTela, calMes.size(), tela));
    if (calMes.exec() == QDialog::Accepted) {
      lineEdit()->insert(TextoMesAno(calMes.VData));  // raises OnChange as typing does
    }
  }
  m_calMesAtivo = false;
}

void TCustomMesAnoEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QStyle::SubControl parte =
        style()->hitTestComplexControl(QStyle::CC_ComboBox, &opt, event->position().toPoint(), this);
    if (parte == QStyle::SC_ComboBoxArrow) {
      ExecutaEvento([this] { AbreCalMes(); });
      // Skipping the base class keeps the combo box's own list from opening.
      return;
    }
  }
  QComboBox::mousePressEvent(event);
}

void TCustomMesAnoEdit::focusInEvent(QFocusEvent* event) {
  QComboBox::focusInEvent(event);
  if (!m_foco.Entrou(event)) return;
  if (OnEnter) ExecutaEvento([this] { OnEnter(this); });
}

void TCustomMesAnoEdit::focusOutEvent(QFocusEvent* event) {
  QComboBox::focusOutEvent(event);
  if (!m_foco.Saiu(event)) return;
  ExecutaEvento([this] {
    // OnExit comes first, so its handler can still correct the text before it is checked.
    if (OnExit) OnExit(this);
    if (!m_calMesAtivo) VerificaMesAno();
  });
}

void TCustomMesAnoEdit::VerificaMesAno() {
  TDateTime data = 0;
  if (!LeMesAno(Text(), data))
    MessageDlg("[" + Text() + QStringLiteral("] não é um Mês/Ano válido."), mtWarning, mbOKOnly);
}
