/*
 * Runs parameterised SQL on the connection held by dmConexao. Liga prepares the query for both
 * Abre and Executa; Valor reads through Abre, and TemColuna through Valor. Abre lets exceptions
 * out to its caller, while Valor and Executa turn a std::exception into a log line and a failure
 * result.
 */
#include "app/ConsultaShell.h"

#include <QLoggingCategory>

#include "core/dmConexao.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLQuery.h"
#include "platform/rtl/SysUtils.h"

Q_LOGGING_CATEGORY(lcConsultaShell, "quarn.shell.sql")

namespace {

void Liga(TSQLQuery& q, const QString& Comando, const QVariantList& Valores) {
  if (!dmConexao || !dmConexao->SQLConnection)
    throw EDatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
  q.SetSQLConnection(dmConexao->SQLConnection);
  q.SetSQL(Comando);
  // Binding stops at the shorter list: with three values and two parameters the third value is
  // dropped.
  for (int i = 0; i < Valores.size() && i < q.Params().Count(); ++i) q.Params()[i].SetValue(Valores[i]);
}

}  // namespace

std::unique_ptr<TSQLQuery> TConsultaShell::Abre(const QString& Comando, const QVariantList& Valores) {
  auto q = std::make_unique<TSQLQuery>();
  Liga(*q, Comando, Valores);
  q->Open();
  return q;
}

QVariant TConsultaShell::Valor(const QString& Comando, const QVariantList& Valores) {
  try {
    auto q = Abre(Comando, Valores);
    if (q->IsEmpty() || q->Fields().Count() == 0) return {};
    const QVariant v = q->Fields()[0]->Value();
    q->Close();
    return v;
  } catch (const std::exception& e) {
    qCWarning(lcConsultaShell) << "leitura falhou:" << e.what();
    return {};
  }
}

bool TConsultaShell::Executa(const QString& Comando, const QVariantList& Valores, QString* Erro) {
  try {
    TSQLQuery q;
    Liga(q, Comando, Valores);
    q.ExecSQL();
    return true;
  } catch (const std::exception& e) {
    qCWarning(lcConsultaShell) << "comando falhou:" << e.what();
    // Written only on failure: after a success the caller's text is as it was.
    if (Erro) *Erro = QString::fromUtf8(e.what());
    return false;
  }
}

bool TConsultaShell::TemColuna(const QString& Tabela, const QString& Coluna) {
  const QVariant v = Valor(QStringLiteral("select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = :P0 "
                                          "and RDB$FIELD_NAME = :P1"),
                           {Tabela.toUpper(), Coluna.toUpper()});
  // A failed read gives an invalid value, so it answers false just as a missing column does.
  return v.isValid() && v.toInt() > 0;
}
