#pragma once
// The statements of the parts routines, on one connection: each text is prepared once and kept
// (a posting sends the same few texts for every line), values always bound by position ("?"),
// every statement traced through the connection (the SQL monitor) and counted. A refused
// statement raises ESQLError with the driver's text and the statement. The last text given for
// the header, the lines and the updates is kept for the failure dump of the posting.
#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

class TSQLConnection;

class TComandosNota {
 public:
  explicit TComandosNota(TSQLConnection* Conexao);
  TComandosNota(const TComandosNota&) = delete;
  TComandosNota& operator=(const TComandosNota&) = delete;

  // A statement that changes rows: the number of rows it changed.
  int Executa(const QString& Sql, const QVariantList& Valores = {});
  // A statement without a row count (savepoints).
  void Comando(const QString& Sql);
  // A query: positioned before its first row.
  QSqlQuery& Consulta(const QString& Sql, const QVariantList& Valores = {});
  // First column of the first row; an invalid QVariant when there is no row.
  QVariant Escalar(const QString& Sql, const QVariantList& Valores = {});
  // Whether the query has a row.
  bool Existe(const QString& Sql, const QVariantList& Valores = {});

  int Contador() const { return FContador; }
  TSQLConnection* Conexao() const { return FConexao; }

  QString UltimoCapa, UltimoItens, UltimoAtualiza;

 private:
  QSqlQuery& Prepara(const QString& Sql, const QVariantList& Valores);
  TSQLConnection* FConexao;
  QHash<QString, QSqlQuery> FPreparados;
  int FContador = 0;
};

// The next number of a GER_NUMERADOR counter (the work-order lines of an order, the boutique
// documents), in the connection's running transaction: BuscaProximoNumeroTran of the general
// server module, always. Raises EDatabaseError when the module is not there.
int ProximoNumeroTranPecas(TComandosNota& c, int Empresa, int Revenda, const QString& Tabela, const QString& Campo);
// A series numbered as its key's highest + 1 (platform/numeracao) on the commands' connection:
// grava(numero) writes the row; ENumeracao when no number was drawn.
struct TSerieNumerada;
int NumeraPecas(TComandosNota& c, const TSerieNumerada& Serie, const std::function<void(int)>& grava);

// Numbers of a query row: a NULL reads as 0.
double Num(const QVariant& v);
// Text of a query row, trimmed; a NULL reads as empty.
QString Txt(const QVariant& v);
