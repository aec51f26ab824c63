// The catalogue datasets of the parts server module against the schema: every design-time text
// prepares on a fresh database (its tables and columns exist).
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSqlError>

#include "platform/data/SQLDataSet.h"
#include "tests/parts/PecaTeste.h"

TEST_F(PecaTeste, EveryCatalogueTextPreparesOnTheSchema) {
  int preparados = 0;
  for (const QString& provedor : TdmPecaServer::NomesProvedores()) {
    const QString nome = QStringLiteral("sds") + provedor.mid(3);
    TSQLDataSet* sds = Servidor().Sds(nome);
    ASSERT_NE(sds, nullptr) << nome.toStdString();
    QString sql = sds->CommandText();
    if (sql.trimmed().isEmpty()) continue;  // scratch datasets get their text at each use
    sql.replace(QRegularExpression(QStringLiteral(":[A-Za-z_][A-Za-z_0-9]*")), QStringLiteral("?"));
    QSqlQuery q(con->SQLConnection->Database());
    EXPECT_TRUE(q.prepare(sql)) << nome.toStdString() << ": " << q.lastError().text().toStdString();
    ++preparados;
  }
  EXPECT_GE(preparados, 60);
}
