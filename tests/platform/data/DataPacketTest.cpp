// The XML data packet's values: the text of every double, and the file given value by value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include "platform/data/DataPacket.h"
#include "platform/data/DataPacketXml.h"
#include "platform/rtl/SysUtils.h"

namespace {

QByteArray LeArquivoPacote(const QString& caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  return f.readAll();
}

double DoubleDosBits(quint64 b) {
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}

// A double is written as the shortest text that reads back as it, without exponent ("0" for -0).
TEST(DataPacketValues, DoublesAsTheShortestFixedText) {
  std::vector<double> valores = {0.0, -0.0, 1, -1, 17, 0.1, 0.1 + 0.2, 83.33, -12.5, 1e-7, 5e-324, 1e22, 1e23,
                                 1.7976931348623157e308, 123456789.125, 4503599627370496.0, 4503599627370497.0,
                                 9007199254740991.0, 9007199254740992.0, 9007199254740994.0, -9007199254740993.0,
                                 18014398509481988.0, 1e15 + 0.5, 999999999999999.9, 0.5, 2.5e-5};
  std::mt19937_64 gerador(20240229);
  for (int i = 0; i < 20000; ++i) {
    double d = DoubleDosBits(gerador());
    if (!std::isfinite(d)) continue;
    valores.push_back(d);
    // Whole numbers and amounts of cents, the values the files mostly hold.
    valores.push_back(static_cast<double>(static_cast<long long>(gerador() >> (11 + i % 50))) * (i % 2 ? -1 : 1));
    valores.push_back(static_cast<double>(gerador() % 100000000) / 100.0);
    valores.push_back(-static_cast<double>(gerador() % 2000000000000000ULL) / 100.0);
    valores.push_back(static_cast<double>(gerador() % 100000) / 1000.0);
    valores.push_back(static_cast<double>(gerador() % 1000) / 100.0 + 0.001 * (i % 3));
  }
  for (double d : {9999999999999.99, 10000000000000.01, 9999999999999.995, 0.005, 0.015, -0.01, 1e13, 0.29})
    valores.push_back(d);
  TDataPacket p;
  p.FieldDefs.Add("V", ftFloat);
  for (double d : valores) {
    TDataPacket::TRow r;
    r.Values = {QVariant(d)};
    p.Rows.push_back(r);
  }
  const QByteArray xml = p.ToXml();
  QByteArray esperado;
  for (double d : valores) {
    QString texto = QString::number(d, 'f', QLocale::FloatingPointShortest);
    if (texto == "-0") texto = "0";
    esperado += "<ROW V=\"" + texto.toLatin1() + "\"/>";
  }
  const qsizetype inicio = xml.indexOf("<ROWDATA>") + 9;
  EXPECT_EQ(xml.mid(inicio, xml.indexOf("</ROWDATA>") - inicio), esperado);
}

// Given value by value, a row has the bytes of the same values given whole; a value of another
// kind than its column's is converted as there, and one that does not convert leaves no part
// of its row in the file.
TEST(DataPacketValues, ARowGivenValueByValueHasTheBytesOfTheWholeRow) {
  QTemporaryDir dir;
  TFieldDefs defs;
  defs.Add("CODIGO", ftInteger);
  defs.Add("NOME", ftString, 20);
  defs.Add("VALOR", ftFloat);
  defs.Add("DIA", ftDate);
  defs.Add("OBS", ftMemo);
  defs.Add("GRANDE", ftLargeint);
  const QString todo = dir.filePath("todo.xml"), valores = dir.filePath("valores.xml");
  {
    TArquivoPacoteXml a(todo, defs);
    a.AcrescentaLinha({7, QString::fromUtf8("Peça & <\"x\">\t_x0041_\x01"), 83.33, QDate(2021, 6, 15),
                       QString::fromUtf8("linha 1\nlinha 2 😀"), 9007199254740993LL});
    a.AcrescentaLinha({QVariant(), QString(""), QVariant(), QVariant(), QVariant(), QVariant()});
    a.AcrescentaLinha({QVariant(-3), QVariant()});
    // Values of another kind than the column's.
    a.AcrescentaLinha({QVariant(2.6), QVariant(qlonglong(12)), QVariant(qlonglong(5)), QVariant(), QVariant(1.5),
                       QVariant(-4.4)});
    a.Conclui();
  }
  {
    TArquivoPacoteXml a(valores, defs);
    a.IniciaLinha();
    a.Inteiro(7);
    a.Texto(QString::fromUtf8("Peça & <\"x\">\t_x0041_\x01"));
    a.Real(83.33);
    a.Valor(QDate(2021, 6, 15));
    a.Texto(QString::fromUtf8("linha 1\nlinha 2 😀"));
    a.Inteiro(9007199254740993LL);
    a.ConcluiLinha();
    a.IniciaLinha();
    a.Nulo();
    a.Texto(u"");
    a.ConcluiLinha();  // the columns after the last value are NULL
    // A row left unfinished is dropped by the next one.
    a.IniciaLinha();
    a.Inteiro(99);
    a.IniciaLinha();
    a.Inteiro(-3);
    a.ConcluiLinha();
    // A value that does not convert: none of its row is written.
    a.IniciaLinha();
    a.Inteiro(1);
    a.Nulo();
    a.Nulo();
    EXPECT_THROW(a.Texto(u"abc"), EConvertError);
    EXPECT_THROW(a.ConcluiLinha(), EDatabaseError);
    a.IniciaLinha();
    a.Real(2.6);
    a.Inteiro(12);
    a.Inteiro(5);
    a.Nulo();
    a.Real(1.5);
    a.Real(-4.4);
    a.Inteiro(8);  // past the last column: not written
    a.ConcluiLinha();
    EXPECT_EQ(a.Linhas(), 4);
    a.Conclui();
    EXPECT_THROW(a.IniciaLinha(), EDatabaseError);
  }
  const QByteArray bytes = LeArquivoPacote(todo);
  EXPECT_EQ(LeArquivoPacote(valores), bytes);
  EXPECT_TRUE(bytes.contains("<ROW NOME=\"\"/><ROW CODIGO=\"-3\"/><ROW CODIGO=\"3\" NOME=\"12\" VALOR=\"5\" OBS=\"1.5\" GRANDE=\"-4\"/>"))
      << bytes.constData();
}

// A packet file read row by row gives the current rows FromXml gives for the same text: the field
// definitions with their flags, every value as read whole (escaped texts, NULLs, dates), the
// modified row's new values, no deleted row; a file cut short fails.
TEST(DataPacketValues, AFileReadRowByRowGivesTheRowsOfTheWholeText) {
  QTemporaryDir dir;
  TFieldDefs defs;
  defs.Add("CODIGO", ftInteger, 0, true);
  defs.Add("NOME_X", ftString, 20);
  defs.Add("VALOR", ftFloat);
  defs.Add("DIA", ftDate);
  defs.Add("PRECO", ftBCD, 2).Precision = 15;
  defs[0].ProviderFlags = pfInKey | pfInUpdate;
  const QString arquivo = dir.filePath("pacote.xml");
  {
    TArquivoPacoteXml a(arquivo, defs);
    a.AcrescentaLinha({7, QString::fromUtf8("Peça & <\"x\">\t_x0041_\x01"), 83.33, QDate(2021, 6, 15), 12.5});
    a.AcrescentaLinha({8, QVariant(), QVariant(), QVariant(), QVariant()});
    a.AcrescentaLinha({11, QString(""), -0.5, QVariant(), QVariant()});
    a.Conclui();
  }
  QByteArray xml = LeArquivoPacote(arquivo);
  // A change log: the second row modified, a third row deleted.
  xml.replace("<ROW CODIGO=\"8\"", "<ROW RowState=\"1\" CODIGO=\"8\"/><ROW RowState=\"8\" CODIGO=\"8\" NOME_X=\"novo\"");
  xml.replace("</ROWDATA>", "<ROW RowState=\"2\" CODIGO=\"9\"/><ROW RowState=\"4\" CODIGO=\"10\"/></ROWDATA>");
  {
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(xml);
  }
  const TDataPacket inteiro = TDataPacket::FromXml(xml);
  std::vector<QVector<QVariant>> esperadas;
  for (const TDataPacket::TRow& r : inteiro.Rows)
    if (r.Status != usDeleted) esperadas.push_back(r.Values);
  ASSERT_EQ(esperadas.size(), 4u);

  TLeitorPacoteXml leitor(arquivo);
  ASSERT_EQ(leitor.Defs().Count(), inteiro.FieldDefs.Count());
  for (int i = 0; i < inteiro.FieldDefs.Count(); ++i) EXPECT_TRUE(leitor.Defs()[i] == inteiro.FieldDefs[i]) << i;
  EXPECT_EQ(leitor.IndiceDe("VALOR"), 2);
  EXPECT_EQ(leitor.IndiceDe("NOME_X"), 1);
  EXPECT_EQ(leitor.IndiceDe("OUTRO"), -1);
  std::vector<QVector<QVariant>> lidas;
  QVector<QVariant> v;
  while (leitor.Proxima(v)) lidas.push_back(v);
  EXPECT_FALSE(leitor.Proxima(v));
  EXPECT_EQ(lidas, esperadas);
  EXPECT_EQ(lidas[0][1].toString(), QString::fromUtf8("Peça & <\"x\">\t_x0041_\x01"));
  EXPECT_EQ(lidas[1][1].toString(), "novo");

  // Cut short after the first row.
  const QString cortado = dir.filePath("cortado.xml");
  {
    QFile f(cortado);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xml.left(xml.indexOf("<ROW RowState")));
  }
  const auto leTudo = [&] {
    TLeitorPacoteXml parcial(cortado);
    while (parcial.Proxima(v)) {
    }
  };
  EXPECT_THROW(leTudo(), EDatabaseError);
  EXPECT_THROW(TLeitorPacoteXml(dir.filePath("nenhum.xml")), EInOutError);
  const QString outro = dir.filePath("outro.xml");
  {
    QFile f(outro);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<OUTRO/>");
  }
  EXPECT_THROW(TLeitorPacoteXml{outro}, EDatabaseError);
}

}  // namespace
