/*
 * Runs SQL texts with positional values over one shared connection. Abre and Executa both go
 * through Prepara, which finds or prepares the statement, and then Roda, which binds and executes
 * it; a failure in either step leaves as ESQLError. Kept statements are looked up by their exact
 * text, so callers that send the same text share one query object and must finish reading a result
 * before that text runs again.
 */
#include "taxswitch/ConsultaApuracao.h"

#include <QDate>
#include <QSqlError>
#include <QStringList>
#include <algorithm>

#include "platform/data/SQLConnection.h"
#include "platform/data/SQLError.h"

namespace {

// The driver text goes in front unless the database text already contains it: "Unable to execute"
// and "lock conflict" give "Unable to execute: lock conflict".
QString TextoDoErro(const QSqlError& e) {
  QString t = e.databaseText().trimmed();
  const QString d = e.driverText().trimmed();
  if (t.isEmpty()) return d;
  if (!d.isEmpty() && !t.contains(d)) t = d + QStringLiteral(": ") + t;
  return t;
}

}  // namespace

TConsultaApuracao::TConsultaApuracao(TSQLConnection& Conexao) : FConexao(Conexao) {}

TConsultaApuracao::~TConsultaApuracao() { Esquece(); }

// Destroys the query objects, so a reference obtained from Abre must not be used after this.
void TConsultaApuracao::Esquece() {
  for (auto& q : FPreparadas) q->finish();
  FPreparadas.clear();
  FAvulsa.reset();
}

QSqlQuery& TConsultaApuracao::Prepara(const QString& Sql) {
  // A changed transaction state drops the kept statements here. A commit followed by a new begin
  // between two calls looks unchanged, which is why the boundary itself must call Esquece.
  if (FConexao.InTransaction() != FEmTransacao) {
    Esquece();
    FEmTransacao = FConexao.InTransaction();
  }
  auto it = FPreparadas.find(Sql);
  if (it != FPreparadas.end()) return **it;
  if (!FConexao.Connected()) FConexao.Open();
  auto q = std::make_shared<QSqlQuery>(FConexao.Database());
  q->setForwardOnly(true);
  if (!q->prepare(Sql)) throw ESQLError(TextoDoErro(q->lastError()), Sql, q->lastError().nativeErrorCode());
  if (FEmTransacao) {
    FPreparadas.insert(Sql, q);
  } else {
    // Outside a transaction each statement runs in its own short one, ended when the statement
    // is released: kept statements would go on reading their first snapshot.
    FAvulsa = q;
  }
  return *q;
}

void TConsultaApuracao::Roda(QSqlQuery& q, const QString& Sql, const QVariantList& Valores) {
  FConexao.Trace(Sql);
  // A kept statement may still have the cursor of its previous run open; it is closed before new
  // values are bound.
  q.finish();
  for (int i = 0; i < Valores.size(); ++i) q.bindValue(i, Valores[i]);
  if (!q.exec())
    throw ESQLError(TextoDoErro(q.lastError()), TextoComValores(Sql, Valores), q.lastError().nativeErrorCode());
}

QSqlQuery& TConsultaApuracao::Abre(const QString& Sql, const QVariantList& Valores) {
  QSqlQuery& q = Prepara(Sql);
  Roda(q, Sql, Valores);
  return q;
}

int TConsultaApuracao::Executa(const QString& Sql, const QVariantList& Valores) {
  QSqlQuery& q = Prepara(Sql);
  Roda(q, Sql, Valores);
  // Read before finish(), after which Qt reports -1.
  const int n = q.numRowsAffected();
  q.finish();
  return n;
}

void TConsultaApuracao::ExecutaDireto(const QString& Sql) {
  if (!FConexao.Connected()) FConexao.Open();
  FConexao.Trace(Sql);
  QSqlQuery q(FConexao.Database());
  if (!q.exec(Sql)) throw ESQLError(TextoDoErro(q.lastError()), Sql, q.lastError().nativeErrorCode());
}

QString TConsultaApuracao::Marcadores(int n) {
  QStringList m;
  for (int i = 0; i < n; ++i) m << QStringLiteral("?");
  return m.join(QStringLiteral(", "));
}

QString TConsultaApuracao::CondicaoIN(const QString& Coluna, int n) {
  // Firebird refuses an IN list of more than 1,500 values: longer lists are cut into lists of
  // 1,000 joined with OR, which selects the same rows.
  constexpr int kPorLista = 1000;
  QStringList listas;
  // With n = 2500 the lists take 1000, 1000 and 500 markers. The outer parentheses keep the ORs
  // together when the caller adds AND conditions.
  for (int feitos = 0; feitos < n; feitos += kPorLista)
    listas << Coluna + QStringLiteral(" IN (") + Marcadores(std::min(kPorLista, n - feitos)) + u')';
  if (listas.size() == 1) return listas.first();
  return u'(' + listas.join(QStringLiteral(" OR ")) + u')';
}

QString TConsultaApuracao::TextoComValores(const QString& Sql, const QVariantList& Valores) {
  if (Valores.isEmpty()) return Sql;
  QStringList v;
  for (const QVariant& x : Valores) {
    if (x.typeId() == QMetaType::QDate)
      v << x.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    else if (x.typeId() == QMetaType::QString)
      v << QStringLiteral("'") + x.toString() + QStringLiteral("'");
    else
      v << x.toString();
  }
  return Sql + QStringLiteral(" [") + v.join(QStringLiteral(", ")) + QStringLiteral("]");
}
