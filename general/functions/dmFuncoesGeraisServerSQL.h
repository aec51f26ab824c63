#pragma once
// The statements of the general-functions server's lookups: bound values, on the shared
// connection (inside any transaction the caller has open), and the small helpers of the rows its
// methods post through datasets. Database failures raise EDatabaseError with the driver's text.
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVariantList>

class TClientDataSet;
class TDataSet;
class TSQLConnection;
class TSQLDataSet;

namespace FuncoesGeraisSQL {

// The first row of a query (empty when there is none).
QVariantList PrimeiraLinha(const QString& sql, const QVariantList& valores);
// The same on a connection of the caller's.
QVariantList PrimeiraLinha(TSQLConnection* conexao, const QString& sql, const QVariantList& valores);
// The first row of a query run through one of the module's SQL datasets (its connection and
// open rule): sql carries ":Name" parameters, given their values in order; the dataset is closed
// again before the answer.
QVariantList PrimeiraLinha(TSQLDataSet& ds, const QString& sql, const QVariantList& valores);
// Sets the fields of ds's current record by name, in order; a null value clears the field.
void PreencheCampos(TDataSet& ds, const QList<QPair<QString, QVariant>>& valores);
// Closes a client dataset as the scope ends, a record still being edited cancelled first (its
// after-cancel handler drops what is pending); never raises.
class TFechaAoSair {
 public:
  explicit TFechaAoSair(TClientDataSet* cds) : FCds(cds) {}
  ~TFechaAoSair();
  TFechaAoSair(const TFechaAoSair&) = delete;
  TFechaAoSair& operator=(const TFechaAoSair&) = delete;

 private:
  TClientDataSet* FCds;
};
// Runs one data-changing statement; the number of rows it changed.
int ExecutaComando(const QString& sql, const QVariantList& valores);

}  // namespace FuncoesGeraisSQL
