/*
 * Lets the user pick a month on a small borderless dialog and leaves the first day of that month
 * in VData. The caller sets VData and calls MostraAno before showing the form; the arrows then
 * shift VData by a year and rewrite the label. A month button takes the year from the label, not
 * from VData, so the label is part of the state and must hold the year before a month is clicked.
 */
#include "controls/FCalMes.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "controls/uUtilComponentes.h"

TFCalMes::TFCalMes(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("FCalMes");
  setWindowTitle(QStringLiteral("Calendario"));
  setFixedSize(187, 172);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Active, QPalette::Highlight));
  setPalette(pal);
  setAutoFillBackground(true);

  BtnAnoAnt = new QToolButton(this);
  BtnAnoAnt->setObjectName("BtnAnoAnt");
  BtnAnoAnt->setText(QStringLiteral("<"));
  BtnAnoAnt->setGeometry(2, 2, 22, 22);
  BtnProxAno = new QToolButton(this);
  BtnProxAno->setObjectName("BtnProxAno");
  BtnProxAno->setText(QStringLiteral(">"));
  BtnProxAno->setGeometry(187 - 24, 2, 22, 22);
  LblAno = new QLabel(this);
  LblAno->setObjectName("LblAno");
  LblAno->setAlignment(Qt::AlignCenter);
  LblAno->setGeometry(26, 2, 187 - 52, 22);
  QPalette palAno = LblAno->palette();
  palAno.setColor(QPalette::WindowText, Qt::white);
  LblAno->setPalette(palAno);
  QFont negrito = LblAno->font();
  negrito.setBold(true);
  LblAno->setFont(negrito);

  static const char* nomes[12] = {"BtnJan", "BtnFev", "BtnMar", "BtnAbr", "BtnMai", "BtnJun",
                                  "BtnJul", "BtnAgo", "BtnSet", "BtnOut", "BtnNov", "BtnDez"};
  for (int i = 0; i < 12; ++i) {
    BtnMes[i] = new QToolButton(this);
    BtnMes[i]->setObjectName(QString::fromLatin1(nomes[i]));
    // Rows of four squares, 46 pixels each: i = 9 gives column 1 and row 2, so left 47 and top
    // 120.
    BtnMes[i]->setGeometry(1 + (i % 4) * 46, 28 + (i / 4) * 46, 46, 46);
    connect(BtnMes[i], &QToolButton::clicked, this, [this, i] { EscolheMes(i + 1); });
  }
  BtnOk = new QPushButton(QStringLiteral("OK"), this);
  BtnOk->setObjectName("BtnOk");
  // Stays out of sight; EscolheMes clicks it so that a chosen month ends the dialog through
  // accept.
  BtnOk->hide();
  connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnAnoAnt, &QToolButton::clicked, this, [this] { MudaAno(-1); });
  connect(BtnProxAno, &QToolButton::clicked, this, [this] { MudaAno(1); });
}

void TFCalMes::MostraAno() {
  int ano = 0, mes = 0, dia = 0;
  DecodeDate(VData, ano, mes, dia);
  LblAno->setText(QString::number(ano));
}

void TFCalMes::showEvent(QShowEvent* event) {
  const TFormatSettings& fs = FormatSettings();
  for (int i = 0; i < 12; ++i) {
    BtnMes[i]->setText(fs.ShortMonthNames.value(i).toUpper());
    BtnMes[i]->setToolTip(fs.LongMonthNames.value(i));
  }
  BtnAnoAnt->setToolTip(QStringLiteral("Ano anterior"));
  BtnProxAno->setToolTip(QStringLiteral("Próximo ano"));
  QDialog::showEvent(event);
}

void TFCalMes::MudaAno(int anos) {
  VData = SomaAnosData(anos, VData);
  LblAno->setText(QString::number(RetornaAnoQuatroDigitos(VData)));
}

void TFCalMes::EscolheMes(int mes) {
  // Day 1 exists in every month, so no day has to be cut back: a label of 2024 and mes = 2 give 1
  // February 2024.
  VData = EncodeDate(LblAno->text().toInt(), mes, 1);
  BtnOk->click();
}
