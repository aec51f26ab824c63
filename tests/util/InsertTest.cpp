/*
 * Checks how a TInsert, a table name plus an ordered list of typed columns, becomes an INSERT
 * statement. MontaInsert writes the values into the text as literals, while MontaInsertParametros
 * writes question marks and fills a value list in the same order. The FormataInsert functions are
 * also tested alone; each returns its literal with a trailing comma. The last test runs both forms
 * against a Firebird table and reads the rows back, so the two must agree on nulls, quotes,
 * accents, decimals and times.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

#include "tests/support/TestDatabase.h"
#include "util/Insert.h"
#include "util/QelUtils.h"

namespace {

TEST(MontaInsert, ColunasNaOrdemELiterais) {
  TInsert ins(QStringLiteral("T"), QStringLiteral("ORACLE"));
  ins.AddCampo(QStringLiteral("A"), QStringLiteral("x"));
  ins.AddCampo(QStringLiteral("B"), 1);
  EXPECT_EQ(MontaInsert(ins), QStringLiteral("INSERT INTO T(A, B)VALUES('x',1)"));

  TInsert outro(QStringLiteral("PAR_ANUNCIO"), QStringLiteral("ORACLE"));
  outro.AddCampo(QStringLiteral("NOME"), QStringLiteral("D'Ávila"));
  // An empty QString is written as null, not as ''.
  outro.AddCampo(QStringLiteral("OBS"), QString());
  outro.AddCampo(QStringLiteral("PRECO"), 1234.5);
  outro.AddCampo(QStringLiteral("QTDE"), -3);
  EXPECT_EQ(MontaInsert(outro),
            QStringLiteral("INSERT INTO PAR_ANUNCIO(NOME, OBS, PRECO, QTDE)VALUES('D''Ávila',null,1234.5,-3)"));
  ASSERT_EQ(outro.GetCampos().size(), 4u);
  // Index 2 is PRECO: AddCampo picked the type letter F from the double argument.
  EXPECT_EQ(outro.GetCampos()[2].Tipo, QStringLiteral("F"));
  EXPECT_EQ(outro.GetTabela(), QStringLiteral("PAR_ANUNCIO"));
  EXPECT_EQ(outro.GetBancoDados(), QStringLiteral("ORACLE"));
}

// SQL needs a point as decimal separator and no thousands separator, whatever the session uses.
// The same number is formatted under a point/comma setting and under the setting found at the
// start, and both must give the same text.
TEST(MontaInsert, NumeroComPontoQualquerQueSejaOFormatoDaSessao) {
  TFormatSettings antes = FormatSettings();
  FormatSettings().DecimalSeparator = u'.';
  FormatSettings().ThousandSeparator = u',';
  const QString comPonto = FormataInsertFloat(QVariant(), 1234.56);
  // The settings are global to the process, so they are put back before the checks; otherwise
  // later tests would run with the changed separators.
  FormatSettings() = antes;
  EXPECT_EQ(comPonto, QStringLiteral("1234.56,"));
  EXPECT_EQ(FormataInsertFloat(QVariant(), 1234.56), QStringLiteral("1234.56,"));
  EXPECT_EQ(FormataInsertFloat(QVariant(), -0.5), QStringLiteral("-0.5,"));
  // Large values are written in full, since an exponent form such as 5e+09 would be a different
  // literal.
  EXPECT_EQ(FormataInsertFloat(QVariant(), 5e9), QStringLiteral("5000000000,"));
  EXPECT_EQ(FormataInsertFloat(QVariant(), 19.9), QStringLiteral("19.9,"));
  // The QVariant names the value that stands for null: 0.0 equals it here, so null is written. An
  // invalid QVariant switches this off. Note the order: the float version takes it first, the
  // integer version second.
  EXPECT_EQ(FormataInsertFloat(QVariant(0.0), 0.0), QStringLiteral("null,"));
  EXPECT_EQ(FormataInsertInteiro(5, QVariant(5)), QStringLiteral("null,"));
  EXPECT_EQ(FormataInsertInteiro(5, QVariant()), QStringLiteral("5,"));
  // Each quote is doubled on its own, so the two already in the text become four.
  EXPECT_EQ(FormataInsertTexto(QStringLiteral("a'b''c")), QStringLiteral("'a''b''''c',"));
}

// The time part decides the literal: midnight gives a plain date, anything later gives date and
// time. A zero date is written as null.
TEST(MontaInsert, DatasComESemHora) {
  const TDateTime dia = EncodeDate(2024, 3, 5);
  EXPECT_EQ(FormataInsertData("ORACLE", dia), FormataDataSQL("ORACLE", dia) + ",");
  const TDateTime dezHoras = dia + EncodeTime(10, 0, 0, 0);
  EXPECT_EQ(FormataInsertData("ORACLE", dezHoras), FormataDataHoraSQL("ORACLE", dezHoras) + ",");
  // Late in the evening the time of day is kept as well.
  const TDateTime noite = dia + EncodeTime(23, 30, 0, 0);
  EXPECT_EQ(FormataInsertData("ORACLE", noite), FormataDataHoraSQL("ORACLE", noite) + ",");
  // Without this check, the comparison above would also pass if both formats dropped the time.
  EXPECT_NE(FormataDataHoraSQL("ORACLE", noite), FormataDataSQL("ORACLE", noite));
  EXPECT_EQ(FormataInsertData("ORACLE", 0), QStringLiteral("null,"));
}

// The column type follows the content of the variant. 42 becomes an integer, while 5000000000 does
// not fit in 32 bits and is stored as F, yet still printed with all its digits. An invalid variant
// becomes a text column with null.
TEST(MontaInsert, Variantes) {
  TInsert ins(QStringLiteral("T"), QStringLiteral("INTERBASE"));
  ins.AddCampo(QStringLiteral("NULO"), QVariant());
  ins.AddCampo(QStringLiteral("PRECO"), QVariant(19.9));
  ins.AddCampo(QStringLiteral("ID"), QVariant(qlonglong(42)));
  ins.AddCampo(QStringLiteral("GRANDE"), QVariant(qlonglong(5000000000LL)));
  ins.AddCampo(QStringLiteral("NOME"), QVariant(QStringLiteral("x")));
  ins.AddCampo(QStringLiteral("DIA"), QVariant(QDate(2024, 1, 2)));
  ins.AddCampo(QStringLiteral("LISTA"), QVariant(QStringList{"a"}));  // not a column value: left out
  std::vector<QString> tipos;
  for (const TInsertCampo& c : ins.GetCampos()) tipos.push_back(c.Campo + ":" + c.Tipo);
  EXPECT_EQ(tipos, (std::vector<QString>{"NULO:S", "PRECO:F", "ID:I", "GRANDE:F", "NOME:S", "DIA:D"}));
  EXPECT_EQ(MontaInsert(ins).toStdString(),
            ("INSERT INTO T(NULO, PRECO, ID, GRANDE, NOME, DIA)VALUES(null,19.9,42,5000000000,'x'," +
             FormataDataSQL("INTERBASE", EncodeDate(2024, 1, 2)) + ")")
                .toStdString());
}

// Table and column names go into the SQL text as they are, even in the parameter form, so both
// builders check them. Blanks, brackets, semicolons, a leading digit and an empty name are
// refused; a schema prefix, digits further on, underscore and $ are accepted.
TEST(MontaInsert, NomesInvalidosRecusados) {
  for (const char* nome : {"T; drop table X", "T(A", "", "1T", "A B"}) {
    SCOPED_TRACE(nome);
    TInsert tabela(QString::fromUtf8(nome), QStringLiteral("ORACLE"));
    tabela.AddCampo(QStringLiteral("A"), 1);
    EXPECT_THROW(MontaInsert(tabela), EConvertError);
    TInsert coluna(QStringLiteral("T"), QStringLiteral("ORACLE"));
    coluna.AddCampo(QString::fromUtf8(nome), 1);
    QVariantList valores;
    EXPECT_THROW(MontaInsertParametros(coluna, valores), EConvertError);
  }
  // An insert without columns is refused as well.
  TInsert vazio(QStringLiteral("T"), QStringLiteral("ORACLE"));
  EXPECT_THROW(MontaInsert(vazio), EConvertError);
  TInsert qualificado(QStringLiteral("ESQ.T_1$"), QStringLiteral("ORACLE"));
  qualificado.AddCampo(QStringLiteral("A"), 1);
  EXPECT_EQ(MontaInsert(qualificado), QStringLiteral("INSERT INTO ESQ.T_1$(A)VALUES(1)"));
}

TEST(MontaInsertParametros, MarcadoresEValores) {
  TInsert ins(QStringLiteral("T"), QStringLiteral("ORACLE"));
  ins.AddCampo(QStringLiteral("A"), QStringLiteral("it's"));
  ins.AddCampo(QStringLiteral("B"), QString());
  ins.AddCampo(QStringLiteral("C"), 7);
  ins.AddCampoData(QStringLiteral("D"), EncodeDate(2024, 3, 5));
  ins.AddCampoData(QStringLiteral("E"), EncodeDate(2024, 3, 5) + EncodeTime(23, 30, 0, 0));
  QVariantList valores;
  EXPECT_EQ(MontaInsertParametros(ins, valores), QStringLiteral("INSERT INTO T(A, B, C, D, E)VALUES(?,?,?,?,?)"));
  ASSERT_EQ(valores.size(), 5);
  // The bound value keeps its single quote; doubling belongs to the literal form only.
  EXPECT_EQ(valores[0], QVariant(QStringLiteral("it's")));
  EXPECT_TRUE(valores[1].isNull());
  EXPECT_EQ(valores[2], QVariant(7));
  // A date at midnight is bound as a QDate, one with a time as a QDateTime, the same split as in
  // the literal form.
  EXPECT_EQ(valores[3], QVariant(QDate(2024, 3, 5)));
  EXPECT_EQ(valores[4], QVariant(QDateTime(QDate(2024, 3, 5), QTime(23, 30))));
}

// Both forms insert the same row into a real table.
TEST(MontaInsertFirebird, LiteraisEParametrosGravamAMesmaLinha) {
  auto db = TestDatabase::Create();
  db->Exec(
      QStringLiteral("create table TST_INSERT (ID integer, NOME varchar(40), OBS varchar(20), PRECO double "
                     "precision, DIA date, MOMENTO timestamp)"));
  // Builds the same row for either id, so any difference read back comes from the way it was
  // written.
  auto monta = [](int id) {
    TInsert ins(QStringLiteral("TST_INSERT"), QStringLiteral("INTERBASE"));
    ins.AddCampo(QStringLiteral("ID"), id);
    ins.AddCampo(QStringLiteral("NOME"), QStringLiteral("Pe'dro, \"o\" 1º"));
    ins.AddCampo(QStringLiteral("OBS"), QString());
    ins.AddCampo(QStringLiteral("PRECO"), 1234.56);
    ins.AddCampoData(QStringLiteral("DIA"), EncodeDate(2024, 2, 29));
    ins.AddCampoData(QStringLiteral("MOMENTO"), EncodeDate(2024, 2, 29) + EncodeTime(23, 30, 15, 0));
    return ins;
  };
  db->Exec(MontaInsert(monta(1)));
  QVariantList valores;
  // This call fills valores, so it must finish before Exec reads the list.
  const QString sql = MontaInsertParametros(monta(2), valores);
  db->Exec(sql, valores);

  for (int id : {1, 2}) {
    SCOPED_TRACE(id);
    const QVariantList b{id};
    EXPECT_EQ(db->Scalar(QStringLiteral("select NOME from TST_INSERT where ID = ?"), b).toString(),
              QStringLiteral("Pe'dro, \"o\" 1º"));
    // The empty text arrives as a real null in both rows.
    EXPECT_TRUE(db->Scalar(QStringLiteral("select OBS from TST_INSERT where ID = ?"), b).isNull());
    EXPECT_DOUBLE_EQ(db->Scalar(QStringLiteral("select PRECO from TST_INSERT where ID = ?"), b).toDouble(), 1234.56);
    EXPECT_EQ(db->Scalar(QStringLiteral("select DIA from TST_INSERT where ID = ?"), b).toDate(), QDate(2024, 2, 29));
    EXPECT_EQ(db->Scalar(QStringLiteral("select MOMENTO from TST_INSERT where ID = ?"), b).toDateTime(),
              QDateTime(QDate(2024, 2, 29), QTime(23, 30, 15)));
  }
}

}  // namespace
