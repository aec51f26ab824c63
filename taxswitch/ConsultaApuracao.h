#pragma once
// The statements of a run over the shared connection: inside a transaction each distinct text is
// prepared once and kept until the transaction ends, and every value (codes, dates, lists) is
// bound to a "?" marker.
// The run issues the same few statements once or more per part, so preparing them once is what
// keeps a run over tens of thousands of parts fast.

#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <memory>

class TSQLConnection;

class TConsultaApuracao {
 public:
  explicit TConsultaApuracao(TSQLConnection& Conexao);
  ~TConsultaApuracao();

  // Runs a query; the returned query is positioned before its first row and stays valid until
  // the same text is run again. ESQLError (driver text and statement) on failure.
  QSqlQuery& Abre(const QString& Sql, const QVariantList& Valores);
  // Runs a data-changing statement; the rows affected. ESQLError on failure.
  int Executa(const QString& Sql, const QVariantList& Valores);
  // Runs a statement without values and without keeping it (session statements).
  void ExecutaDireto(const QString& Sql);

  // Drops the prepared statements; called at every transaction boundary, since a statement
  // prepared inside one transaction must not run in the next.
  void Esquece();

  // "?" markers joined by ", " for an IN list of n values.
  static QString Marcadores(int n);
  // "Coluna IN (?, ...)" for n values (n > 0), as several lists joined with OR when n is above
  // what the database takes in one list.
  static QString CondicaoIN(const QString& Coluna, int n);
  // The statement with its values, for the error log.
  static QString TextoComValores(const QString& Sql, const QVariantList& Valores);

 private:
  QSqlQuery& Prepara(const QString& Sql);
  void Roda(QSqlQuery& q, const QString& Sql, const QVariantList& Valores);

  TSQLConnection& FConexao;
  QHash<QString, std::shared_ptr<QSqlQuery>> FPreparadas;
  std::shared_ptr<QSqlQuery> FAvulsa;  // the last statement run outside a transaction
  bool FEmTransacao = false;           // the connection's state when the kept statements were prepared
};
