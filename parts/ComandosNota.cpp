/*
 * Runs SQL texts on one connection and hands back a row count, a single value, a yes or no, or the
 * open query. Executa, Comando, Consulta, Escalar and Existe all go through Prepara, which finds
 * or prepares the text, binds the values and executes it. Running a text again resets its query,
 * so a caller must be done with the rows from Consulta before sending the same text.
 */
#include "parts/ComandosNota.h"

#include <QSqlError>

#include "general/dmGeralServer.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLError.h"
#include "platform/numeracao/Numeracao.h"

TComandosNota::TComandosNota(TSQLConnection* Conexao) : FConexao(Conexao) {
  if (!FConexao) throw EDatabaseError(QStringLiteral("Conexão não informada."));
  if (!FConexao->Connected()) FConexao->Open();
}

QSqlQuery& TComandosNota::Prepara(const QString& Sql, const QVariantList& Valores) {
  auto it = FPreparados.find(Sql);
  if (it == FPreparados.end()) {
    QSqlQuery q(FConexao->Database());
    q.setForwardOnly(true);
    if (!q.prepare(Sql)) throw ESQLError(q.lastError().text(), Sql, q.lastError().nativeErrorCode());
    // Stored only after a successful prepare, so a text that was refused is prepared afresh next
    // time.
    it = FPreparados.insert(Sql, q);
  }
  QSqlQuery& q = it.value();
  // Drops the result of the previous run while keeping the statement prepared.
  q.finish();
  for (int i = 0; i < Valores.size(); ++i) q.bindValue(i, Valores.at(i));
  // Traced and counted before execution, so a refused statement shows up too.
  FConexao->Trace(Sql);
  ++FContador;
  if (!q.exec()) throw ESQLError(q.lastError().text(), Sql, q.lastError().nativeErrorCode());
  return q;
}

int ProximoNumeroTranPecas(TComandosNota& c, int Empresa, int Revenda, const QString& Tabela, const QString& Campo) {
  if (!dmGeralServer)
    throw EDatabaseError(QStringLiteral("Não foi possível numerar %1/%2: o módulo geral não está carregado.")
                             .arg(Tabela, Campo));
  return dmGeralServer->BuscaProximoNumeroTran(c.Conexao(), Empresa, Revenda, Tabela, Campo, 1);
}

int NumeraPecas(TComandosNota& c, const TSerieNumerada& Serie, const std::function<void(int)>& grava) {
  return Numeracao::Grava(c.Conexao()->Database(), Serie, grava);
}

int TComandosNota::Executa(const QString& Sql, const QVariantList& Valores) {
  QSqlQuery& q = Prepara(Sql, Valores);
  // Has to be read before finish, since an inactive query reports -1.
  const int n = q.numRowsAffected();
  q.finish();
  return n;
}

void TComandosNota::Comando(const QString& Sql) { Prepara(Sql, {}).finish(); }

QSqlQuery& TComandosNota::Consulta(const QString& Sql, const QVariantList& Valores) { return Prepara(Sql, Valores); }

QVariant TComandosNota::Escalar(const QString& Sql, const QVariantList& Valores) {
  QSqlQuery& q = Prepara(Sql, Valores);
  QVariant v = q.next() ? q.value(0) : QVariant();
  q.finish();
  return v;
}

bool TComandosNota::Existe(const QString& Sql, const QVariantList& Valores) {
  QSqlQuery& q = Prepara(Sql, Valores);
  const bool r = q.next();
  q.finish();
  return r;
}

double Num(const QVariant& v) { return v.isNull() || !v.isValid() ? 0.0 : v.toDouble(); }
QString Txt(const QVariant& v) { return v.isNull() || !v.isValid() ? QString() : v.toString().trimmed(); }
