/*
 * Checks the NF-e serializer piece by piece: the unit table keyed by NCM, the text of dates and
 * numbers, and a predicate over a parsed XML document. The table tests write a CSV, load it with
 * CarregaNT2016001 and ask UnidadeTributavelExportacao, which gives back the caller's unit when
 * the CFOP or the NCM does not match. The date tests depend on order: NotaToXML runs first,
 * because FormataDataHoraUTC takes its offset from the note that call lent. The predicate tests
 * hand over a libxml2 document through SetDocumentoEscrita and free it themselves.
 */
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <QFile>
#include <QTemporaryDir>

#include "nfe/NFeSerializer.h"
#include "nfe/NfeKovoServer.h"

namespace {

// Each call in the same folder writes the same file name, and WriteOnly truncates, so a second
// call replaces the table. The file is flushed and closed when f goes out of scope, before the
// caller can load it. The path is good only while dir lives.
QString Grava(const QTemporaryDir& dir, const QByteArray& conteudo) {
  const QString nome = dir.filePath(QStringLiteral("NT2016-001.csv"));
  QFile f(nome);
  f.open(QIODevice::WriteOnly);
  f.write(conteudo);
  return nome;
}

// Three NCMs survive the load: 87089990, 84099118 (kept with an empty unit) and 87032100. An empty
// unit counts as an entry in the size, yet the lookup treats it as no unit and gives the default
// PC.
TEST(UnidadeTributavelTest, TableFileRulesAndExportCfops) {
  QTemporaryDir dir;
  TNFeSerializer s;
  s.CarregaNT2016001(Grava(dir,
                           "87089990;KG\n"    // header with the form of an entry: not data
                           "87089990;KG\r\n"  // the same as a data line counts
                           "40111000;UN;X\n"  // three fields: ignored
                           "85071010\n"       // no separator: ignored
                           "84099118;\n"      // empty unit
                           "87032100;UN\n"
                           "87032100;PAR\n"));  // a later line wins
  EXPECT_EQ(s.NT2016001().size(), 3);
  struct {
    const char* CFOP;
    const char* NCM;
    const char* Esperado;
  } casos[] = {
      {"7101", "87089990", "KG"},  {"5501", "87089990", "KG"}, {"5102", "87089990", "PC"},
      {"", "87089990", "PC"},      {"7101", "99999999", "PC"}, {"7101", "84099118", "PC"},
      {"7101", "87032100", "PAR"}, {"501", "87089990", "PC"},  // a substring of an export code is not one
      {"650", "87089990", "PC"},
  };
  // The default is PC throughout, so PC means that either the CFOP or the table gave nothing. The
  // CFOP is compared whole: 501 is part of 5501 but still gets PC.
  for (const auto& c : casos)
    EXPECT_EQ(
        s.UnidadeTributavelExportacao(QString::fromLatin1(c.CFOP), QString::fromLatin1(c.NCM), QStringLiteral("PC")),
        QString::fromLatin1(c.Esperado))
        << c.CFOP << " " << c.NCM;
}

TEST(UnidadeTributavelTest, ATableFileChangedIsReadAgain) {
  QTemporaryDir dir;
  TNFeSerializer s;
  const QString nome = Grava(dir, "ncm;unidade\n87089990;KG\n");
  s.CarregaNT2016001(nome);
  EXPECT_EQ(s.NT2016001().value(QStringLiteral("87089990")), QStringLiteral("KG"));
  // KG and UN have the same length, so neither the path nor the size tells the two tables apart. A
  // reader that went by those alone would still answer KG to the second serializer.
  Grava(dir, "ncm;unidade\n87089990;UN\n");  // same size, same file
  TNFeSerializer outro;
  outro.CarregaNT2016001(nome);
  EXPECT_EQ(outro.NT2016001().value(QStringLiteral("87089990")), QStringLiteral("UN"));
  QFile::remove(nome);
  // Loading a missing file empties a table that was already filled; the UN entry read just before
  // must not remain.
  outro.CarregaNT2016001(nome);
  EXPECT_TRUE(outro.NT2016001().isEmpty());
}

TEST(UnidadeTributavelTest, MissingFileGivesTheDefault) {
  TNFeSerializer s;
  s.CarregaNT2016001(QStringLiteral("/nonexistent/NT2016-001.csv"));
  EXPECT_TRUE(s.NT2016001().isEmpty());
  EXPECT_EQ(s.UnidadeTributavelExportacao(QStringLiteral("7101"), QStringLiteral("87089990"), QStringLiteral("UN")),
            QStringLiteral("UN"));
}

TEST(UnidadeTributavelTest, ShippedTableIsBesideTheProgram) {
  TNFeSerializer s;  // loads the program folder's file
  // The default passed is UN, so KG can only come from the loaded table. The test needs the table
  // file in the program folder.
  EXPECT_EQ(s.UnidadeTributavelExportacao(QStringLiteral("7102"), QStringLiteral("87089990"), QStringLiteral("UN")),
            QStringLiteral("KG"));
}

// The offset is only written after the time, not applied to it: 10:15:30 stays 10:15:30 for each
// zone. The serializer keeps using the lent note itself, so a TimeZone changed after NotaToXML
// shows in the next text, and the note must outlive those calls.
TEST(FormataDataHoraUTCTest, OffsetOfTheNote) {
  TNotaFiscalEletronica n;
  TNFeSerializer s;
  QString xml, erro;
  n.Versao = tv110;
  s.NotaToXML(&n, xml, erro);  // lends the note
  const TDateTime dt = EncodeDate(2020, 3, 5) + EncodeTime(10, 15, 30, 0);
  // The first element names std::pair so that the type of the list can be deduced; the plain
  // braces after it rely on that.
  for (auto [fuso, fim] : {std::pair{-3, "-03:00"}, {0, "+00:00"}, {-10, "-10:00"}, {2, "+02:00"}}) {
    n.TimeZone = fuso;
    EXPECT_EQ(s.FormataDataHoraUTC(dt), QStringLiteral("2020-03-05T10:15:30") + QString::fromLatin1(fim));
  }
}

// A date-time is the second its instant is in, in the note's fields and in an event's alike; only a
// value a hair under the next second (the error a sum of fractions of a day leaves) reads as that
// next second.
TEST(FormataDataHoraTest, TheSecondTheInstantIsIn) {
  TNotaFiscalEletronica n;
  TNFeSerializer s;
  QString xml, erro;
  n.Versao = tv110;
  s.NotaToXML(&n, xml, erro);  // lends the note
  n.TimeZone = -3;
  const TDateTime base = EncodeDate(2021, 7, 31) + EncodeTime(10, 12, 0, 0);
  const double segundo = 1.0 / 86400.0;
  struct TCaso {
    double Segundos;
    const char* Esperado;
  };
  // Fractions are cut, not rounded: 12.6 and 12.999 both give second 12. Only 12.9999999, a
  // ten-millionth of a second short, moves on to 13.
  for (const TCaso& c : {TCaso{12.0, "2021-07-31T10:12:12"}, TCaso{12.6, "2021-07-31T10:12:12"},
                         TCaso{12.999, "2021-07-31T10:12:12"}, TCaso{12.9999999, "2021-07-31T10:12:13"}}) {
    SCOPED_TRACE(c.Segundos);
    const TDateTime instante = base + c.Segundos * segundo;
    const QString esperado = QString::fromLatin1(c.Esperado);
    EXPECT_EQ(TNFeSerializer::FormataDataHora(instante), esperado);
    EXPECT_EQ(s.FormataDataHoraUTC(instante), esperado + QStringLiteral("-03:00"));
    TEvento e;
    e.TipoEvento = QStringLiteral("110110");
    e.ChaveNfe = QStringLiteral("35210799999999000191550010000000011000000011");
    e.Sequencia = 1;
    // The event takes its offset with the opposite sign to the note: FusoLocal 3 and TimeZone -3
    // both write -03:00.
    e.FusoLocal = 3;
    e.MotivoOUCorrecao = QStringLiteral("Corrige o peso");
    e.DtHrRequisicao = instante;
    QString evento;
    e.MontaXmlEvento(evento);
    EXPECT_TRUE(evento.contains(QStringLiteral("<dhEvento>") + esperado + QStringLiteral("-03:00</dhEvento>")))
        << evento.left(600).toStdString();
  }
  // The last instant of a day stays on that day; a hair under midnight is the next day.
  EXPECT_EQ(TNFeSerializer::FormataDataHora(EncodeDate(2021, 7, 31) + EncodeTime(23, 59, 59, 999)),
            QStringLiteral("2021-07-31T23:59:59"));
  // The step to the next second has to carry through the whole date: one ten-millionth of a second
  // before midnight turns 31 July into 1 August.
  EXPECT_EQ(TNFeSerializer::FormataDataHora(EncodeDate(2021, 8, 1) - 1e-7 * segundo),
            QStringLiteral("2021-08-01T00:00:00"));
}

// No Versao is set here, unlike in the date tests. Both strings start with text, so finding them
// empty proves that the call clears them even when it writes nothing.
TEST(NotaToXMLTest, UnwrittenLayoutGivesFalseAndNoError) {
  TNotaFiscalEletronica n;
  TNFeSerializer s;
  QString xml = QStringLiteral("x"), erro = QStringLiteral("y");
  EXPECT_FALSE(s.NotaToXML(&n, xml, erro));
  EXPECT_TRUE(erro.isEmpty());
  EXPECT_TRUE(xml.isEmpty());
}

// The separator is a process-wide setting, so it is put back at the end; EXPECT does not leave the
// test on a failure, and the last line is still reached. A value that rounds to zero loses its
// sign (-0.001 gives 0.00). A 0 in the mask pads, 123 becoming 00000123, while # adds nothing for
// a missing digit.
TEST(FormataNumeroTest, LocaleFreeWhateverTheProcessSettings) {
  const QChar antes = FormatSettings().DecimalSeparator;
  FormatSettings().DecimalSeparator = u',';
  EXPECT_EQ(TNFeSerializer::FormataNumero(QStringLiteral("0.00"), 1234.5), QStringLiteral("1234.50"));
  EXPECT_EQ(TNFeSerializer::FormataNumero(QStringLiteral("0.00"), 82.345), QStringLiteral("82.35"));
  EXPECT_EQ(TNFeSerializer::FormataNumero(QStringLiteral("0.00"), -0.001), QStringLiteral("0.00"));
  EXPECT_EQ(TNFeSerializer::FormataNumero(QStringLiteral("0.0000"), 12.34567), QStringLiteral("12.3457"));
  EXPECT_EQ(TNFeSerializer::FormataNumero(QStringLiteral("00000000"), 123), QStringLiteral("00000123"));
  EXPECT_EQ(TNFeSerializer::FormataNumero(QStringLiteral("##############0"), 47464), QStringLiteral("47464"));
  FormatSettings().DecimalSeparator = antes;
}

// The first case meets all three conditions (idDest 2, indFinal 1, indIEDest 9), and each of the
// others changes one of them, which is enough to turn the answer to true.
TEST(PredicadoV400Test, OnlyInterstateFinalNonContributorIsFalse) {
  struct {
    const char* idDest;
    const char* indFinal;
    const char* indIEDest;
    bool Esperado;
  } casos[] = {{"2", "1", "9", false}, {"2", "1", "1", true}, {"1", "1", "9", true}, {"2", "0", "9", true}};
  for (const auto& c : casos) {
    const QByteArray xml = QStringLiteral(
                               "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe><infNFe><ide><idDest>%1</"
                               "idDest><indFinal>%2</indFinal></ide><dest><indIEDest>%3</indIEDest></dest></infNFe>"
                               "</NFe></nfeProc>")
                               .arg(QLatin1String(c.idDest), QLatin1String(c.indFinal), QLatin1String(c.indIEDest))
                               .toUtf8();
    xmlDocPtr doc = xmlReadMemory(xml.constData(), xml.size(), nullptr, nullptr, XML_PARSE_NONET);
    TNFeSerializer s;
    s.SetDocumentoEscrita(doc);
    EXPECT_EQ(s.NaoEhVendaInterestadualNaoContribuinte(), c.Esperado) << c.idDest << c.indFinal << c.indIEDest;
    xmlChar* depois = nullptr;
    int tam = 0;
    xmlDocDumpMemory(doc, &depois, &tam);
    // The dump adds an XML declaration that the source text lacks, which accounts for the one
    // extra "<". An element created by the predicate while looking for a missing path would raise
    // the count further.
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(depois), tam).count("<"), QByteArray(xml).count("<") + 1)
        << "the predicate created nodes";
    xmlFree(depois);
    // The serializer only borrows the document. It is still alive here, so it must not free or
    // touch the document when it is destroyed.
    xmlFreeDoc(doc);
  }
  TNFeSerializer vazio;
  QTemporaryDir dir;
  xmlDocPtr doc = xmlReadMemory("<nfeProc/>", 10, nullptr, nullptr, 0);
  vazio.SetDocumentoEscrita(doc);
  // With none of the three fields present the answer is true, the same as for a sale that does not
  // match.
  EXPECT_TRUE(vazio.NaoEhVendaInterestadualNaoContribuinte());
  xmlFreeDoc(doc);
}

}  // namespace
