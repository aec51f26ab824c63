// Generation of the NF-e of a recorded note: the parameter block's binary layout, the block the
// server hands to the library (through a stand-in that echoes it), the missing library, and the
// real library writing FAT_MOVIMENTO_NFE with XML that meets the official 4.00 schema, on the
// caller's transaction, and leaving everything as it was when it fails.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "NfeModuloTeste.h"
#include "platform/data/SQLConnection.h"
#include "platform/libs/QuarnKovoNfeDb/NfeParam.h"

namespace nfe_geracao_test {

// Checks the generation of an NF-e down to the bytes and the XML. The layout test pins the
// parameter block, and the echo test then reads a block really passed to a library at those same
// offsets. The other tests load a note with InsereNota, alter single columns, bind the module to
// con's connection, call Gera and read the result back through db, which sees rows only once they
// are committed. ValidaNoSchema runs the stored XML through xmllint, independently of the
// validation done during generation. Status, description and table contents are checked together,
// since a failure has to show in all three.
class GeracaoNfeTest : public NfeModuloTeste {};

// The stored document with a placeholder signature, checked by xmllint against the schema.
bool ValidaNoSchema(const QByteArray& Xml, QString& Saida) {
  QTemporaryDir dir;
  // Works on a copy, so the caller's bytes stay as they were stored and can still be compared or
  // searched afterwards.
  QByteArray doc = Xml;
  // The signature goes just before the last closing NFe tag, as the last child of the root
  // element. xmllint checks only structure and value types and verifies no digest or signature, so
  // short base64 text is enough.
  doc.insert(doc.lastIndexOf("</NFe>"),
             "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><CanonicalizationMethod "
             "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/><SignatureMethod "
             "Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/><Reference URI=\"#x\"><Transforms><Transform "
             "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/><Transform "
             "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms><DigestMethod "
             "Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue>AAAA</DigestValue></Reference>"
             "</SignedInfo><SignatureValue>AAAA</SignatureValue><KeyInfo><X509Data><X509Certificate>AAAA"
             "</X509Certificate></X509Data></KeyInfo></Signature>");
  QFile f(dir.filePath("nfe.xml"));
  f.open(QIODevice::WriteOnly);
  f.write(doc);
  // Closing flushes the buffered bytes to disk; xmllint is another process and would otherwise
  // find a short or empty file.
  f.close();
  QProcess p;
  // xmllint reports validation errors on standard error, so the channels are merged for readAll to
  // pick them up.
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start("xmllint", {"--noout", "--schema", QUARN_REFDATA_DIR "/xsd/nfe-4.00/nfe_v4.00.xsd", f.fileName()});
  p.waitForFinished(60000);
  // The end of the output is kept, at most 1500 characters, for the caller to print beside a
  // failed check. It is overwritten on each call, so one string can serve several validations.
  Saida = QString::fromUtf8(p.readAll()).right(1500);
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The offsets are a binary contract with a separately loaded library, so moving, resizing or
// inserting a field breaks it even though everything still compiles. Short texts take 256 bytes:
// EntradaSaida at 20 puts TipoNota at 276, and 276 + 256 gives NroNota at 532. Integers go to
// multiples of 4: SerieNotaCupom ends at 2345 + 256 = 2601, so CodCFONFCupom starts at 2604 after
// three bytes of padding.
TEST(NfeParamLayout, FieldsSitAtTheirOffsets) {
  const struct {
    const char* Campo;
    // Tamanho holds the expected offset, not a size; the loop below compares the two numbers and
    // names the field on a mismatch.
    size_t Offset, Tamanho;
  } campos[] = {
      {"Cabecalho", offsetof(TNfeParam, Cabecalho), 0},
      {"DataHora", offsetof(TNfeParam, DataHora), 8},
      {"Revenda", offsetof(TNfeParam, Revenda), 16},
      {"EntradaSaida", offsetof(TNfeParam, EntradaSaida), 20},
      {"TipoNota", offsetof(TNfeParam, TipoNota), 276},
      {"NroNota", offsetof(TNfeParam, NroNota), 532},
      {"Serie", offsetof(TNfeParam, Serie), 536},
      {"Empresa", offsetof(TNfeParam, Empresa), 792},
      {"TipoPeca", offsetof(TNfeParam, TipoPeca), 796},
      {"TipoMarca", offsetof(TNfeParam, TipoMarca), 1052},
      {"TipoTransacao", offsetof(TNfeParam, TipoTransacao), 1308},
      {"Formulario", offsetof(TNfeParam, Formulario), 1564},
      {"ValorLiquido", offsetof(TNfeParam, ValorLiquido), 1568},
      {"Contato", offsetof(TNfeParam, Contato), 1572},
      {"Marca", offsetof(TNfeParam, Marca), 1576},
      {"ImpTitulosVlrProporcional", offsetof(TNfeParam, ImpTitulosVlrProporcional), 1832},
      {"CodigoMD5", offsetof(TNfeParam, CodigoMD5), 1833},
      {"Origem", offsetof(TNfeParam, Origem), 2089},
      {"SerieNotaCupom", offsetof(TNfeParam, SerieNotaCupom), 2345},
      {"CodCFONFCupom", offsetof(TNfeParam, CodCFONFCupom), 2604},
      {"NumeroNotaCupom", offsetof(TNfeParam, NumeroNotaCupom), 2608},
      {"OSSelecIVECO", offsetof(TNfeParam, OSSelecIVECO), 2612},
      {"NotaCupom", offsetof(TNfeParam, NotaCupom), 2868},
      {"GeraNFSeAposCupom", offsetof(TNfeParam, GeraNFSeAposCupom), 2869},
      {"ImprimeVlrLiquidoFCX", offsetof(TNfeParam, ImprimeVlrLiquidoFCX), 2870},
      {"UsaQuarnTef", offsetof(TNfeParam, UsaQuarnTef), 2871},
      {"CnpjEmpresaDesenvolvedora", offsetof(TNfeParam, CnpjEmpresaDesenvolvedora), 2872},
      {"ResponsavelEmpresaDesenvolvedora", offsetof(TNfeParam, ResponsavelEmpresaDesenvolvedora), 3128},
      {"EmailEmpresaDesenvolvedora", offsetof(TNfeParam, EmailEmpresaDesenvolvedora), 3384},
      {"TelefoneEmpresaDesenvolvedora", offsetof(TNfeParam, TelefoneEmpresaDesenvolvedora), 3640},
      {"Reservado4", offsetof(TNfeParam, Reservado4), 3896},
  };
  for (const auto& c : campos) EXPECT_EQ(c.Offset, c.Tamanho) << c.Campo;
  // The last field starts at 3896 and ends the block at 3900. That is not a multiple of 8, so the
  // block is packed to 4 bytes; where a double aligns to 8, natural alignment would round the size
  // up to 3904.
  EXPECT_EQ(sizeof(TNfeParam), 3900u);
  // One length byte followed by 255 characters, with no terminating zero counted.
  EXPECT_EQ(sizeof(TNfeTextoCurto), 256u);
  EXPECT_EQ(sizeof(TNfeParam::Cabecalho), 4u) << "a 32-bit handle, not a pointer";

  // A new block is not simply zeroed: the codes and numbers checked here start at -1, while the
  // text length, the date and the flag start at zero.
  const TNfeParam p = NfeParamNovo();
  EXPECT_EQ(p.Cabecalho, kNfeParamTipo);
  EXPECT_EQ(p.Empresa, -1);
  EXPECT_EQ(p.Revenda, -1);
  EXPECT_EQ(p.NroNota, -1);
  EXPECT_EQ(p.Contato, -1);
  EXPECT_EQ(p.Formulario, -1);
  EXPECT_EQ(p.TipoNota.Tamanho, 0);
  EXPECT_EQ(p.DataHora, 0.0);
  EXPECT_EQ(p.NotaCupom, 0);

  TNfeTextoCurto t;
  // Each of the 300 characters becomes one Latin-1 byte, so the limit of 255 characters is also
  // the limit of the buffer. In UTF-8 the same letter would take two bytes and the limits would
  // differ.
  NfeTextoCurto(t, QString(300, QChar(u'é')));
  EXPECT_EQ(t.Tamanho, 255) << "cut at 255 characters";
  // The cast matters where plain char is signed: 0xE9 would compare as a negative number.
  EXPECT_EQ(static_cast<unsigned char>(t.Texto[0]), 0xE9u) << "Latin-1";
  EXPECT_EQ(NfeTexto(t), QString(255, QChar(u'é')));
}

TEST_F(GeracaoNfeTest, TheServerFillsTheBlockAsLaidOut) {
  QTemporaryDir dir;
  const QString eco = dir.filePath("bloco.bin");
  // Names the file in which the echo library leaves the block it received; the test reads that
  // file back after the call.
  qputenv("QUARN_NFEDB_ECO", eco.toLocal8Bit());
  Srv().NomeBibliotecaNfeDb = "NfeDbEcoTeste";
  // These three values are not arguments of the call. They travel as module state and have to be
  // set beforehand to turn up at offsets 2345, 2608 and 2870.
  nfe->SetsPbSerieNotaCupom("CUP");
  nfe->SetiPbNumeroNotaCupom(321);
  nfe->SetbPbImprimeVlrLiquidoFCX(true);
  // The three strings go in and come back through the block. Two are longer than a short text can
  // hold, so the round trip shows the cut at 255, while the short status returns unchanged.
  QString status = "ST", descricao(300, QChar(u'd')), situacao(260, QChar(u's'));
  const TDateTime quando = EncodeDate(2026, 12, 17) + EncodeTime(9, 30, 15, 0);
  ASSERT_TRUE(nfe->GeraNFeletronica(1, 2, 55, 1234, 77, "AJE", "1", "E", "P", "N", "VW", "A", "INTERBASE", quando, 10,
                                    status, descricao, situacao, 20, true, false, "PC", "md5", true, "",
                                    "11222333000181", "Suporte", "s@q.com", "4833335555"));
  // The environment belongs to the whole process, so the variable would otherwise stay set for the
  // tests that follow.
  qunsetenv("QUARN_NFEDB_ECO");
  EXPECT_EQ(status, "ST");
  EXPECT_EQ(descricao, QString(255, QChar(u'd'))) << "a description over 255 characters comes back cut";
  EXPECT_EQ(situacao, QString(255, QChar(u's')));
  QFile f(eco);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray b = f.readAll();
  // Fatal on purpose: the readers below use fixed offsets and would run past the end of a shorter
  // file.
  ASSERT_EQ(b.size(), 3900);
  // Copies the four bytes out instead of reading them through a cast pointer, which would break
  // the aliasing rules.
  auto i32 = [&b](int o) {
    int32_t v;
    std::memcpy(&v, b.constData() + o, 4);
    return v;
  };
  // The byte at the offset is the length and the characters start one byte later. The unsigned
  // cast keeps lengths above 127 from turning negative.
  auto texto = [&b](int o) { return QString::fromLatin1(b.constData() + o + 1, static_cast<uint8_t>(b[o])); };
  double dh;
  std::memcpy(&dh, b.constData() + 8, 8);
  // The date is a count of days, so the tolerance of 1e-6 is about 0.09 seconds.
  EXPECT_NEAR(dh, quando, 1e-6);
  EXPECT_EQ(static_cast<uint32_t>(i32(0)), kNfeParamTipo);
  EXPECT_EQ(i32(16), 2);
  EXPECT_EQ(texto(20), "E");
  // No argument of the call carries this text; the server fills in the note type itself.
  EXPECT_EQ(texto(276), "NFe");
  EXPECT_EQ(i32(532), 1234);
  EXPECT_EQ(texto(536), "1");
  EXPECT_EQ(i32(792), 1);
  EXPECT_EQ(texto(796), "PC");
  EXPECT_EQ(texto(1052), "A");
  EXPECT_EQ(texto(1308), "AJE");
  EXPECT_EQ(i32(1564), 20);
  // Boolean arguments arrive as single bytes: the true after form 20 lands here, the false after
  // it at 1832 and the later true at 2871.
  EXPECT_EQ(b[1568], 1);
  EXPECT_EQ(i32(1572), 77);
  EXPECT_EQ(texto(1576), "VW");
  EXPECT_EQ(b[1832], 0);
  EXPECT_EQ(texto(1833), "md5");
  EXPECT_EQ(texto(2089), "P");
  EXPECT_EQ(texto(2345), "CUP");
  EXPECT_EQ(i32(2604), 0) << "never set: zero";
  EXPECT_EQ(i32(2608), 321);
  EXPECT_EQ(texto(2612), "");
  EXPECT_EQ(b[2868], 0);
  EXPECT_EQ(b[2870], 1);
  EXPECT_EQ(b[2871], 1);
  EXPECT_EQ(texto(2872), "11222333000181");
  EXPECT_EQ(texto(3128), "Suporte");
  EXPECT_EQ(texto(3384), "s@q.com");
  EXPECT_EQ(texto(3640), "4833335555");
}

TEST_F(GeracaoNfeTest, MissingLibraryGivesStatus99) {
  // No note is loaded and no connection is bound, because the failure to load the library is
  // reported without either.
  Srv().NomeBibliotecaNfeDb = "BibliotecaQueNaoExiste";
  QString status, descricao;
  EXPECT_FALSE(Gera(status, descricao));
  EXPECT_EQ(status, "99");
  // Only the start is compared, since the reason inside the brackets depends on the system's
  // loader.
  EXPECT_TRUE(descricao.startsWith(QString::fromUtf8("Não foi possível gerar o XML da NFe. Motivo: [")))
      << descricao.toStdString();
}

TEST_F(GeracaoNfeTest, GenerationWritesTheRowsOnTheCallersTransaction) {
  InsereNota(3);
  // Puts the module on the connection whose transaction the test controls; the checks on that
  // transaction below depend on it.
  nfe->AtribuiConexao(con->SQLConnection);
  con->SQLConnection->StartTransaction();
  QString status, descricao;
  ASSERT_TRUE(Gera(status, descricao)) << status.toStdString() << " " << descricao.toStdString();
  EXPECT_EQ(status, "0");
  // Generation has to leave the transaction open: the caller alone decides whether the note and
  // its XML are committed together or dropped together.
  EXPECT_TRUE(con->SQLConnection->InTransaction());
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_NFE"), 0) << "nothing committed before the caller commits";
  con->SQLConnection->Commit();

  ASSERT_EQ(db->Count("FAT_MOVIMENTO_NFE", "NUMERO_NOTA_FISCAL = 1234 and CONTADOR = 1"), 1);
  const QString chave =
      db->Scalar("select NFE_CHAVE_ACESSO from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 1234").toString();
  const QString chaveDpec =
      db->Scalar("select DPEC_CHAVE_NFE from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 1234").toString();
  // Fatal because the checks that follow pick digits by position.
  ASSERT_EQ(chave.size(), 44);
  // The prefix is state 42, year and month, CNPJ 11222333000181, model 55, series 001 and number
  // 000001234, which makes 2 + 4 + 14 + 2 + 3 + 9 = 34 digits. Digit 34, counted from zero, is
  // therefore the emission type checked next. Year and month come from the current clock, not from
  // the December 2026 date that Gera passes.
  EXPECT_TRUE(chave.startsWith("42" + QDateTime::currentDateTime().toString("yyMM") +
                                "1122233300018155001000001234"))
      << chave.toStdString();
  EXPECT_EQ(chave.mid(34, 1), "1") << "normal emission";
  EXPECT_EQ(chaveDpec.mid(34, 1), "4") << "EPEC contingency";
  EXPECT_TRUE(descricao.contains(chave));
  EXPECT_EQ(db->Scalar("select COD_MODELO_NF_USOFISCAL from FAT_MOVIMENTO_CAPA").toString(), "55");

  const QByteArray xml = db->Scalar("select XML_NFE from FAT_MOVIMENTO_NFE").toByteArray();
  const QByteArray xmlDpec = db->Scalar("select XML_NFE_DPEC from FAT_MOVIMENTO_NFE").toByteArray();
  QString saida;
  // The normal and the contingency document are separate XMLs with separate keys, so each is
  // validated on its own.
  EXPECT_TRUE(ValidaNoSchema(xml, saida)) << saida.toStdString();
  EXPECT_TRUE(ValidaNoSchema(xmlDpec, saida)) << saida.toStdString();
  const QString texto = QString::fromUtf8(xml);
  EXPECT_TRUE(texto.contains("Id=\"NFe" + chave + "\""));
  EXPECT_EQ(texto.count("<det nItem="), 3);
  // Value 3 agrees with FINALIDADE_NFE of transaction type AJE, and tpNF 0 below marks an entry,
  // in line with its TIPO of E.
  EXPECT_TRUE(texto.contains("<finNFe>3</finNFe>"));
  EXPECT_TRUE(texto.contains("<tpNF>0</tpNF>"));
  // The moment of issue is now (not the caller's date-time), in the dealership's offset: without
  // FUSO_HORARIO, this machine's own.
  const QDateTime dhEmi = QDateTime::fromString(
      QRegularExpression("<dhEmi>([^<]*)</dhEmi>").match(texto).captured(1), Qt::ISODate);
  ASSERT_TRUE(dhEmi.isValid());
  // Two minutes leave room for a slow run while still ruling out the date of the caller.
  EXPECT_LT(std::abs(dhEmi.secsTo(QDateTime::currentDateTimeUtc())), 120);
  // Compared in whole hours: an offset of -10800 seconds gives -3 on both sides.
  EXPECT_EQ(dhEmi.offsetFromUtc() / 3600, QDateTime::currentDateTime().offsetFromUtc() / 3600);
  // The item is stored as "PEÇA DE REPOSIÇÃO 2"; the accents are gone in the XML.
  EXPECT_TRUE(texto.contains("<xProd>PECA DE REPOSICAO 2</xProd>"));
  // The dealership has NFE_AMBIENTE 2, the test environment, where a fixed text takes the place of
  // the customer's name. The CNPJ is still that of customer 900.
  EXPECT_TRUE(texto.contains("<dest><CNPJ>11222333000181</CNPJ><xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO"));
  // Three lines of 12.35 each.
  EXPECT_TRUE(texto.contains("<vICMS>37.05</vICMS>"));
  EXPECT_TRUE(texto.contains("<infRespTec><CNPJ>11222333000181</CNPJ>"));
  EXPECT_TRUE(QString::fromUtf8(xmlDpec).contains("@REG_DPEC@"));

  // A second generation of the same note replaces its XML (one row still).
  QString status2, descricao2;
  ASSERT_TRUE(Gera(status2, descricao2)) << descricao2.toStdString();
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_NFE"), 1);
}

TEST_F(GeracaoNfeTest, WithNoSchemaSettingTheNoteIsValidatedAgainstThePackagesBesideTheProgram) {
  // An installed program has no source tree: with neither the dealership's folder nor the
  // environment's, it reads the packages installed beside itself.
  const QString instalados = QDir(QCoreApplication::applicationDirPath()).filePath("schemas");
  // Checked first, so that an incomplete installation is not mistaken for a fault in the lookup.
  ASSERT_TRUE(QFileInfo::exists(instalados + "/nfe-4.00/nfe_v4.00.xsd")) << instalados.toStdString();
  InsereNota(2);
  db->Exec("UPDATE GER_REVENDA SET PATH_SCHEMA_NFE = NULL");
  // A null result means the variable was not set at all, which differs from set but empty; the
  // restore below relies on that difference.
  const QByteArray antes = qgetenv("QUARN_NFE_SCHEMAS");
  qunsetenv("QUARN_NFE_SCHEMAS");
  nfe->AtribuiConexao(con->SQLConnection);
  con->SQLConnection->StartTransaction();
  QString status, descricao;
  // The result is kept in a variable so that the environment is restored before a fatal check can
  // leave the test.
  const bool gerou = Gera(status, descricao);
  if (!antes.isNull()) qputenv("QUARN_NFE_SCHEMAS", antes);
  ASSERT_TRUE(gerou) << status.toStdString() << " " << descricao.toStdString();
  EXPECT_EQ(status, "0");
  con->SQLConnection->Commit();
  QString saida;
  EXPECT_TRUE(ValidaNoSchema(db->Scalar("select XML_NFE from FAT_MOVIMENTO_NFE").toByteArray(), saida))
      << saida.toStdString();
}

TEST_F(GeracaoNfeTest, AuthorisedNoteKeepsItsXml) {
  InsereNota(1);
  nfe->AtribuiConexao(con->SQLConnection);
  db->Exec(
      "INSERT INTO FAT_MOVIMENTO_NFE (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, XML_NFE) VALUES (1, 2, 1234, '1', 'AJE', 1, ?)",
      {QByteArray("<nfeProc>assinado</nfeProc>")});
  // Status 100 with situation A marks the note as authorised. The call then succeeds, returns the
  // stored 100 as its status and leaves the XML alone, since replacing it would lose the signed
  // document.
  db->Exec("UPDATE FAT_MOVIMENTO_CAPA SET CSTAT = 100, NFE_SITUACAO = 'A', NFE_CHAVE_ACESSO = '42261211222333000181'");
  QString status, descricao;
  ASSERT_TRUE(Gera(status, descricao));
  EXPECT_EQ(status, "100");
  EXPECT_EQ(db->Scalar("select XML_NFE from FAT_MOVIMENTO_NFE").toByteArray(),
            QByteArray("<nfeProc>assinado</nfeProc>"));
}

TEST_F(GeracaoNfeTest, FailedGenerationLeavesTheTablesAsBefore) {
  InsereNota(2);
  nfe->AtribuiConexao(con->SQLConnection);
  // Each case spoils one column and expects its own status: 225 when the document is built but
  // fails the schema, 99 when the schema file or the note cannot be found. The last case changes
  // the type in the header, so the search for AJE matches nothing.
  const struct {
    const char* Caso;
    const char* Ajuste;
    const char* Status;
    const char* Texto;
  } casos[] = {
      {"no municipality code", "UPDATE GER_REVENDA SET COD_MUNICIPIO = NULL", "225", "schema"},
      {"no schema folder", "UPDATE GER_REVENDA SET PATH_SCHEMA_NFE = '/nao/existe'", "99", "nfe_v4.00.xsd"},
      {"unknown note", "UPDATE FAT_MOVIMENTO_CAPA SET TIPO_TRANSACAO = 'XXX'", "99", "não encontrada"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Caso);
    // The adjustments are committed and outlast their round, so the columns are put back first.
    // Without this, the case of the schema folder would still lack the municipality code of the
    // case before it.
    db->Exec("UPDATE GER_REVENDA SET COD_MUNICIPIO = 4205407, PATH_SCHEMA_NFE = ?",
             {QStringLiteral(QUARN_REFDATA_DIR "/xsd")});
    db->Exec("UPDATE FAT_MOVIMENTO_CAPA SET TIPO_TRANSACAO = 'AJE'");
    db->Exec(c.Ajuste);
    con->SQLConnection->StartTransaction();
    QString status, descricao;
    EXPECT_FALSE(Gera(status, descricao));
    EXPECT_EQ(status, c.Status);
    EXPECT_TRUE(descricao.contains(QString::fromUtf8(c.Texto))) << descricao.toStdString();
    // A failed generation leaves the transaction for its caller to end. The counts after the
    // rollback then show that nothing was committed separately.
    con->SQLConnection->Rollback();
    EXPECT_EQ(db->Count("FAT_MOVIMENTO_NFE"), 0);
    EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA", "NFE_CHAVE_ACESSO is not null or DPEC_CHAVE_NFE is not null"), 0);
  }
}

TEST_F(GeracaoNfeTest, NonNumericSeriesTakesTheFormsSeries) {
  InsereNota(1);
  // A key has room only for a three-digit series, so AJST cannot go into it. The form is stored in
  // the header because Gera passes -1 as the form.
  db->Exec("UPDATE FAT_MOVIMENTO_CAPA SET SERIE_NOTA_FISCAL = 'AJST', FORMULARIO = 20");
  // The lines carry the series too and have to change with the header to keep belonging to the
  // same note.
  db->Exec("UPDATE FAT_MOVIMENTO_ITEM SET SERIE_NOTA_FISCAL = 'AJST'");
  db->Exec("INSERT INTO GER_FORMULARIO_CAPA (EMPRESA, FORMULARIO, NF_E, SERIE) VALUES (1, 20, 'S', '7')");
  nfe->AtribuiConexao(con->SQLConnection);
  QString status, descricao;
  // The caller opens no transaction here, yet db reads the key right after the call, so the rows
  // are already committed when it returns.
  ASSERT_TRUE(Gera(status, descricao, "AJST")) << descricao.toStdString();
  // The series starts after 2 + 4 + 14 + 2 = 22 digits, and the form's 7 is padded to 007.
  EXPECT_EQ(db->Scalar("select NFE_CHAVE_ACESSO from FAT_MOVIMENTO_CAPA").toString().mid(22, 3), "007");
  // With the form's row gone no numeric series is left, and generation has to refuse rather than
  // make one up.
  db->Exec("DELETE FROM GER_FORMULARIO_CAPA");
  EXPECT_FALSE(Gera(status, descricao, "AJST"));
  EXPECT_TRUE(descricao.contains(QString::fromUtf8("não é numérica"))) << descricao.toStdString();
}

TEST_F(GeracaoNfeTest, VehicleLinesAreItemsOfTheNote) {
  InsereNota(1);
  db->Exec(
      "INSERT INTO VEI_VEICULO (EMPRESA, VEICULO, CHASSI, MODELO, POSICAO_FISCAL) VALUES (1, 50, "
      "'9BWZZZ377VT004251', 'GOL 1.0', '87032310')");
  // The row repeats the key of the header, including counter 1, and points to vehicle 50, from
  // which the chassis and the fiscal code in the XML are taken.
  db->Exec(
      "INSERT INTO FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
      "TIPO_TRANSACAO, CONTADOR, ORDEM, VEICULO, VAL_TOTAL, CODTRIBUTACAO_VEICULO, CODFISCAL_OPERACAO, "
      "VAL_BASE_ICMS, ALIQUOTA_ICMS, VAL_ICMS) VALUES (1, 2, 1234, '1', 'AJE', 1, 1, 50, 1234.56, 90, 1949, 0, 0, 0)");
  nfe->AtribuiConexao(con->SQLConnection);
  QString status, descricao;
  ASSERT_TRUE(Gera(status, descricao)) << descricao.toStdString();
  const QString texto = QString::fromUtf8(db->Scalar("select XML_NFE from FAT_MOVIMENTO_NFE").toByteArray());
  // One part from InsereNota and one vehicle, numbered together as items of a single note.
  EXPECT_EQ(texto.count("<det nItem="), 2);
  EXPECT_TRUE(texto.contains("<cProd>9BWZZZ377VT004251</cProd>"));
  EXPECT_TRUE(texto.contains("<NCM>87032310</NCM>"));
  EXPECT_TRUE(texto.contains("<vProd>1316.86</vProd>")) << "82.30 + 1,234.56";
  QString saida;
  EXPECT_TRUE(ValidaNoSchema(texto.toUtf8(), saida)) << saida.toStdString();
}

}  // namespace nfe_geracao_test
