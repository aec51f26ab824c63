#pragma once
// A Qt SQL driver for Firebird over the engine's own object-oriented client API, registered as
// "QFIREBIRD", so that QSqlDatabase/QSqlQuery users run on it unchanged.
//
// Database name: a plain path is attached through the embedded engine (no server); "host:path"
// or "host/port:path" goes to the server. Host and port may also come from setHostName/setPort.
// The character set is UTF8.
//
// Transactions: every transaction is read committed with record versions and waits on locks for
// the lock time-out (seconds; connect option "LOCK_TIMEOUT=n", default 30; 0 does not wait at all,
// -1 waits without limit). An UPDATE or DELETE that waited for a row and found it changed by the
// transaction it waited for (committed meanwhile) runs again, up to 5 times, on the row as now
// committed, as the engine's read-consistency mode of later versions does; a conflict left after
// that, or a wait that ran out (reported as a lock time-out), fails the statement.
// Outside an explicit transaction each statement runs in a short transaction of its own: a read in
// a read-only one (committed when its rows are read or the query is freed), anything else in a
// read-write one committed at once. BeginTransaction(true) opens an explicit read-only transaction.
//
// Values: NULL stays NULL (a NULL bound to a NOT NULL column is refused by the engine); NUMERIC
// and DECIMAL are read back as the double nearest to their exact decimal and written rounded to
// the column's scale (a decimal text is converted by the engine, exactly); text BLOBs are read and
// written as UTF-8 text, binary BLOBs as bytes; TIMESTAMP and TIME come back to the millisecond
// (the engine holds tenths of it). Errors carry the engine's text, its SQLCODE as the native code
// and the engine's status codes (FirebirdStatusCodes).

#include <QHash>
#include <QList>
#include <QSqlDriver>
#include <QSqlError>
#include <QString>
#include <QVariantList>

namespace Firebird {
class IAttachment;
class ITransaction;
}  // namespace Firebird

class QSqlQuery;
class TFirebirdResult;

// The driver name under which the driver is registered with Qt SQL.
inline constexpr const char* kFirebirdDriverName = "QFIREBIRD";

// Registers the driver with Qt SQL (once per process; later calls do nothing).
void RegisterFirebirdDriver();

// Sees every statement the drivers of this process run and every explicit transaction they begin
// and end, for the benchmarks that send the same statements again: Statement gets the text and the
// bound values before each run, Transaction "START" (readOnly given), "COMMIT" or "ROLLBACK".
// Installed and removed from the thread that uses the connections, while none runs a statement.
struct TFirebirdRecorder {
  virtual ~TFirebirdRecorder() = default;
  virtual void Statement(const QString& sql, const QVariantList& values) = 0;
  virtual void Transaction(const char* what, bool readOnly) = 0;
};
// null: nothing is recorded (the default).
void SetFirebirdRecorder(TFirebirdRecorder* recorder);

// The values of the row a query of this driver stands on, each as value() gives it, read in place
// (for readers of many columns of many rows); null for a query of another driver or off a row.
const QVector<QVariant>* FirebirdRowValues(const QSqlQuery& q);

// The engine's status codes (GDS codes) carried by an error of this driver, in the engine's order.
QList<long> FirebirdStatusCodes(const QSqlError& e);

// Status codes that callers test.
namespace FirebirdCode {
inline constexpr long Deadlock = 335544336;             // deadlock (an update conflict or lock wait gave up)
inline constexpr long LockConflict = 335544345;         // lock conflict on no wait transaction
inline constexpr long UpdateConflict = 335544451;       // update conflicts with concurrent update
inline constexpr long LockTimeout = 335544510;          // lock time-out on wait transaction
inline constexpr long UniqueKey = 335544665;            // violation of PRIMARY or UNIQUE KEY constraint
inline constexpr long NoDuplicate = 335544349;          // attempt to store duplicate value (unique index)
inline constexpr long NotValid = 335544347;             // validation error for column (NOT NULL among others)
inline constexpr long ReadOnlyTransaction = 335544361;  // attempted update during read-only transaction
}  // namespace FirebirdCode

class TFirebirdDriver : public QSqlDriver {
 public:
  explicit TFirebirdDriver(QObject* parent = nullptr);
  ~TFirebirdDriver() override;

  bool hasFeature(DriverFeature f) const override;
  bool open(const QString& db, const QString& user, const QString& password, const QString& host, int port,
            const QString& connOpts) override;
  void close() override;
  QSqlResult* createResult() const override;
  bool beginTransaction() override;
  bool commitTransaction() override;
  bool rollbackTransaction() override;
  QString escapeIdentifier(const QString& identifier, IdentifierType type) const override;
  QVariant handle() const override;

  // An explicit transaction that only reads (read committed, read-only).
  bool BeginTransaction(bool readOnly);
  bool InTransaction() const { return m_transaction != nullptr; }
  int LockTimeout() const { return m_lockTimeout; }

  // ---- used by the results ----
  Firebird::IAttachment* Attachment() const { return m_attachment; }
  Firebird::ITransaction* Transaction() const { return m_transaction; }
  // A transaction of its own for one statement, or nullptr with lastError set.
  Firebird::ITransaction* StartOwnTransaction(bool readOnly, QSqlError* error) const;
  void Attach(TFirebirdResult* r) const;
  // NUMERIC/DECIMAL precision of a table column (-1: not known); read once per column.
  int NumericPrecision(Firebird::ITransaction* tra, const QString& relation, const QString& field) const;
  // The transaction of that number is still running (seen from a transaction of its own).
  bool TransactionActive(qint64 number) const;
  void Detach(TFirebirdResult* r) const;

 private:
  bool EndTransaction(bool commit);
  QByteArray TransactionParameters(bool readOnly) const;

  Firebird::IAttachment* m_attachment = nullptr;
  Firebird::ITransaction* m_transaction = nullptr;
  int m_lockTimeout = 30;
  mutable QList<TFirebirdResult*> m_results;
  mutable QHash<QString, int> m_precisions;
};
