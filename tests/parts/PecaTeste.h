#pragma once
// Fixture of the parts tests: the connected modules of the connection tests and the parts client
// module on them (which creates its server module and starts the parts library), with helpers
// that read whole rows of a table for before/after comparisons.
#include <QMap>
#include <QSqlQuery>
#include <QSqlRecord>
#include <memory>

#include "parts/dmPeca.h"
#include "parts/dmPecaServer.h"
#include "tests/core/ConexaoTeste.h"

class PecaTeste : public ConexaoTeste {
 protected:
  void SetUp() override {
    ConexaoTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetVersaoBD(QStringLiteral("1"));
    peca = std::make_unique<TdmPeca>();
  }
  void TearDown() override {
    peca.reset();
    ConexaoTeste::TearDown();
  }
  TdmPecaServer& Servidor() { return *peca->Servidor(); }

  // Every row of a table, ordered by its first columns, as "COLUMN=value" texts (NULL as "<null>").
  QStringList Linhas(const QString& tabela, const QString& ordem, const QStringList& semColunas = {}) {
    QSqlQuery q(con->SQLConnection->Database());
    EXPECT_TRUE(q.exec(QStringLiteral("select * from %1 order by %2").arg(tabela, ordem))) << tabela.toStdString();
    QStringList linhas;
    while (q.next()) {
      QStringList campos;
      const QSqlRecord r = q.record();
      for (int i = 0; i < r.count(); ++i) {
        if (semColunas.contains(r.fieldName(i))) continue;
        const QVariant v = q.value(i);
        campos << r.fieldName(i) + u'=' + (v.isNull() ? QStringLiteral("<null>") : v.toString());
      }
      linhas << campos.join(u';');
    }
    return linhas;
  }

  std::unique_ptr<TdmPeca> peca;
};
