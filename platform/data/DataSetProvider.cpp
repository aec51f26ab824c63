/*
 * Copies the rows of a SQL dataset into detached packets and writes changed rows back as bound
 * statements. In an apply the table name is resolved once, TApplyScope brackets the run, and each
 * row then passes through the hooks, BuildStatement and Run, ending as an applied id or as an
 * error row. AddWhere and ReadCurrentValues both take the key from BaseValues, so that the
 * statement and the error report look for the same record. Reading and executing go through
 * PrepareCommand first, which checks the dataset pointer they use.
 */
#include "platform/data/DataSetProvider.h"

#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <memory>

#include "platform/data/ClientDataSet.h"
#include "platform/data/ReconcileError.h"
#include "platform/data/SQLBinding.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/data/SQLError.h"
#include "platform/numeracao/Numeracao.h"

Q_LOGGING_CATEGORY(lcProvider, "quarn.data.provider", QtWarningMsg)

namespace {

const char* kRecordChanged = "Record not found or changed by another user";
const char* kNoKey = "Unable to find record. No key specified";

// Shared by the savepoints of applies and of records, so that an apply started from a hook of
// another one does not reuse a name that is still open; atomic so that two threads cannot draw the
// same number.
std::atomic<long long> g_savepointSerial{0};

// Row vectors may be shorter than the field list: value(i) past their end gives an invalid
// QVariant, which counts as null here.
bool IsNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }

// Savepoints are bookkeeping of the apply, not statements of the program: not traced.
void RunSilently(TSQLConnection* con, const QString& sql) {
  QSqlQuery q(con->Database());
  if (!q.exec(sql)) throw ESQLError::FromSqlError(q.lastError(), sql);
}

// Rolls the apply back unless it was closed (commit or release) on purpose.
class TApplyScope {
 public:
  // Ownership is settled before anything starts: a transaction found open belongs to the caller,
  // and Keep and Undo then touch the savepoint alone.
  TApplyScope(TSQLConnection* con) : m_con(con), m_own(!con->InTransaction()) {
    if (m_own) {
      con->StartTransaction();
    } else if (con->IsFirebird()) {
      m_savepoint = QString("SP_APPLY_%1").arg(++g_savepointSerial);
      RunSilently(con, "SAVEPOINT " + m_savepoint);
    }
  }
  // Reached with m_open still set when an exception, EAbort included, leaves ApplyUpdates. Errors
  // of the undo are swallowed, since an exception leaving a destructor ends the program.
  ~TApplyScope() {
    if (m_open) {
      try {
        Undo();
      } catch (...) {
      }
    }
  }
  TApplyScope(const TApplyScope&) = delete;
  TApplyScope& operator=(const TApplyScope&) = delete;

  void Keep() {
    // Cleared first, so that the destructor does not undo a second time when the commit fails.
    m_open = false;
    if (m_own) {
      try {
        m_con->Commit();
      } catch (...) {
        // The destructor no longer steps in, so the failed commit is rolled back here; an error of
        // that rollback is dropped to let the commit's own error reach the caller.
        try {
          m_con->Rollback();
        } catch (...) {
        }
        throw;
      }
    } else if (!m_savepoint.isEmpty()) {
      RunSilently(m_con, "RELEASE SAVEPOINT " + m_savepoint);
    }
  }
  void Undo() {
    m_open = false;
    if (m_own) {
      if (m_con->InTransaction()) m_con->Rollback();
    } else if (!m_savepoint.isEmpty()) {
      // Rolling back to a savepoint leaves the savepoint itself defined, hence the release that
      // follows.
      RunSilently(m_con, "ROLLBACK TO SAVEPOINT " + m_savepoint);
      RunSilently(m_con, "RELEASE SAVEPOINT " + m_savepoint);
    }
  }

 private:
  TSQLConnection* m_con;
  bool m_own;
  bool m_open = true;
  QString m_savepoint;
};

struct TStatement {
  QString Sql;
  QVariantList Values;
};

}  // namespace

TDataSetProvider::TDataSetProvider(TComponent* owner) : TComponent(owner) {}

TDataSetProvider::~TDataSetProvider() = default;

// The ASCII test matters beside the letter test, because isLetter alone accepts accented letters.
// ITEM_2 passes, while 2ITEM, ITEM 2 and an empty name fail.
bool TDataSetProvider::IsPlainIdentifier(const QString& name) {
  if (name.isEmpty() || name.size() > 63) return false;
  const QChar first = name.at(0);
  if (!(first.isLetter() && first.unicode() < 128)) return false;
  for (QChar c : name)
    if (!((c.isLetterOrNumber() && c.unicode() < 128) || c == '_' || c == '$')) return false;
  return true;
}

// Walks the text once, jumping over literals and comments and tracking parentheses, and takes the
// first FROM outside them. For "select (select max(X) from B) from A" the first FROM lies at depth
// 1 and is passed over, so the result is A.
QString TDataSetProvider::TableNameFromSQL(const QString& sql) {
  const int n = static_cast<int>(sql.size());
  int depth = 0;
  int i = 0;
  auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; };
  while (i < n) {
    const QChar c = sql.at(i);
    if (c == '\'' || c == '"') {
      const int j = sql.indexOf(c, i + 1);
      i = j < 0 ? n : j + 1;
      continue;
    }
    if (c == '-' && i + 1 < n && sql.at(i + 1) == '-') {
      const int j = sql.indexOf('\n', i);
      i = j < 0 ? n : j + 1;
      continue;
    }
    if (c == '/' && i + 1 < n && sql.at(i + 1) == '*') {
      const int j = sql.indexOf("*/", i + 2);
      i = j < 0 ? n : j + 2;
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (depth == 0 && (c == 'f' || c == 'F') && (i == 0 || !isWordChar(sql.at(i - 1))) &&
        sql.mid(i, 4).compare("from", Qt::CaseInsensitive) == 0 && (i + 4 >= n || !isWordChar(sql.at(i + 4)))) {
      int j = i + 4;
      while (j < n && sql.at(j).isSpace()) ++j;
      if (j < n && sql.at(j) == '"') {
        const int k = sql.indexOf('"', j + 1);
        return k < 0 ? QString() : sql.mid(j + 1, k - j - 1);
      }
      int k = j;
      while (k < n && isWordChar(sql.at(k))) ++k;
      return sql.mid(j, k - j);
    }
    ++i;
  }
  return QString();
}

// Empty or unchanged text passes without poAllowCommandText; the option is asked for just when the
// text would really change. The new text stays on the dataset for later calls.
void TDataSetProvider::PrepareCommand(const QString& commandText) {
  if (!m_dataSet) throw EDatabaseError(QString("%1: missing DataSet property").arg(Name()));
  if (commandText.isEmpty() || commandText == m_dataSet->CommandText()) return;
  if (!HasOption(poAllowCommandText)) throw EDatabaseError("CommandText changes are not allowed");
  m_dataSet->Close();
  m_dataSet->SetCommandText(commandText);
}

TDataPacket TDataSetProvider::GetPacket(const QString& commandText, const TParams& params) {
  PrepareCommand(commandText);
  if (BeforeGetRecords) BeforeGetRecords(*this);
  if (params.Count() > 0) {
    // An open dataset holds rows of the old parameter values; closing it makes the Open below run
    // with the new ones.
    if (m_dataSet->Active()) m_dataSet->Close();
    m_dataSet->Params().AssignValues(params);
  }
  // Read after that close, so a dataset reopened for new values is closed again at the end, while
  // one left open by the caller and given no values stays open.
  const bool wasActive = m_dataSet->Active();
  if (!wasActive) m_dataSet->Open();
  TDataPacket p;
  try {
    std::vector<TField*> fields;
    for (TField* f : m_dataSet->Fields()) {
      if (f->FieldKind() != fkData) continue;
      TFieldDef d;
      if (const TFieldDef* src = m_dataSet->FieldDefs().Find(f->FieldName())) d = *src;
      d.Name = f->FieldName();
      d.DataType = f->DataType();
      d.Size = f->Size();
      d.Precision = f->Precision();
      d.Required = f->Required();
      d.ProviderFlags = f->ProviderFlags();  // as the dataset's AfterOpen left them
      p.FieldDefs.Add(d);
      // Grows in step with p.FieldDefs, so value i of a row belongs to definition i. The apply
      // side relies on the same index.
      fields.push_back(f);
    }
    m_dataSet->DisableControls();
    m_dataSet->First();
    while (!m_dataSet->Eof()) {
      TDataPacket::TRow row;
      row.Values.reserve(static_cast<int>(fields.size()));
      for (TField* f : fields) row.Values.append(f->Value());
      p.Rows.push_back(std::move(row));
      m_dataSet->Next();
    }
    m_dataSet->EnableControls();
    p.Params = m_dataSet->Params();
  } catch (...) {
    m_dataSet->EnableControls();
    if (!wasActive) m_dataSet->Close();
    throw;
  }
  if (!wasActive) m_dataSet->Close();
  if (AfterGetRecords) AfterGetRecords(*this);
  return p;
}

TParams TDataSetProvider::GetParams(const QString& commandText) {
  PrepareCommand(commandText);
  return m_dataSet->Params();
}

int TDataSetProvider::Execute(const QString& commandText, const TParams& params) {
  PrepareCommand(commandText);
  if (params.Count() > 0) m_dataSet->Params().AssignValues(params);
  const int rows = m_dataSet->ExecSQL();
  if (AfterExecute) AfterExecute(*this);
  return rows;
}

QString TDataSetProvider::ResolveTableName() {
  QString table = m_dataSet ? TableNameFromSQL(m_dataSet->CommandText()) : QString();
  if (OnGetTableName) OnGetTableName(*this, m_dataSet, table);
  return table.trimmed();
}

namespace {

struct TApplyContext {
  const TDataPacket& Delta;
  QString Table;
  TUpdateMode Mode;
  bool Quote;
  TSQLConnection* Con;
};

QString Ident(const TApplyContext& c, const QString& name) {
  if (!TDataSetProvider::IsPlainIdentifier(name)) throw EDatabaseError(QString("Invalid field name '%1'").arg(name));
  return c.Quote ? "\"" + name + "\"" : name;
}

bool Changed(const TDataPacket::TRow& row, int i) {
  const QVariant a = row.Values.value(i);
  const QVariant b = row.OldValues.value(i);
  // Null against a value is a change, null against null is not; a field missing from OldValues
  // reads as null.
  if (IsNullValue(a) || IsNullValue(b)) return IsNullValue(a) != IsNullValue(b);
  return a != b;
}

// The values a change was based on (what the record held when read).
const QVector<QVariant>& BaseValues(const TDataPacket::TRow& row) {
  // If a key was edited from 7 to 8, the database still holds 7, so the old value must locate the
  // record. Deleted rows carry their record in Values.
  return row.Status == usModified && !row.OldValues.isEmpty() ? row.OldValues : row.Values;
}

// WHERE of UPDATE and DELETE by the update mode; raises when no field locates the record.
void AddWhere(const TApplyContext& c, const TDataPacket::TRow& row, TStatement& st) {
  const TFieldDefs& defs = c.Delta.FieldDefs;
  const QVector<QVariant>& base = BaseValues(row);
  QStringList terms;
  for (int i = 0; i < defs.Count(); ++i) {
    const TFieldDef& d = defs[i];
    const bool key = d.ProviderFlags & pfInKey;
    bool use = key;
    if (!use && (d.ProviderFlags & pfInWhere) && !IsBlobFieldType(d.DataType)) {
      if (c.Mode == upWhereAll) use = true;
      // A deleted row does not count as changed, so in this mode its key alone locates it.
      if (c.Mode == upWhereChanged) use = row.Status == usModified && Changed(row, i);
    }
    if (!use) continue;
    const QVariant v = base.value(i);
    // In SQL a comparison with = NULL is never true. This term binds nothing, so st.Values may
    // hold fewer entries than there are terms.
    if (IsNullValue(v)) {
      terms << Ident(c, d.Name) + " IS NULL";
    } else if (d.DataType == ftTimeStamp || d.DataType == ftDateTime || d.DataType == ftTime) {
      // Read to the millisecond, held finer by the database: the value read stands for its
      // whole millisecond.
      terms << "(" + Ident(c, d.Name) + " >= ? AND " + Ident(c, d.Name) + " < ?)";
      // A read value of 10:15:30.123 becomes >= .123 and < .124, which still finds a stored
      // 10:15:30.1237; plain equality would report the record as changed by someone else.
      const QVariant from = TField::ConvertToType(v, d.DataType);
      st.Values << from;
      st.Values << (from.typeId() == QMetaType::QTime ? QVariant(from.toTime().addMSecs(1))
                                                      : QVariant(from.toDateTime().addMSecs(1)));
    } else {
      terms << Ident(c, d.Name) + " = ?";
      st.Values << TField::ConvertToType(v, d.DataType);
    }
  }
  // Without a term the statement would reach every row of the table.
  if (terms.isEmpty()) throw EDatabaseError(kNoKey);
  st.Sql += " WHERE " + terms.join(" AND ");
}

// The inserted record with the number drawn for its numbered column (SetNumeracao).
TDataPacket::TRow NumeraRegistro(const TApplyContext& c, const TDataPacket::TRow& row, const QString& campo,
                                 const QStringList& chave, const QString& descricao) {
  const TFieldDefs& defs = c.Delta.FieldDefs;
  auto indice = [&](const QString& nome) {
    for (int i = 0; i < defs.Count(); ++i)
      if (defs[i].Name.compare(nome, Qt::CaseInsensitive) == 0) return i;
    throw EDatabaseError(QString("Field '%1' of the numbering not found").arg(nome));
  };
  TSerieNumerada serie{c.Table, campo, chave, {}, descricao};
  for (const QString& k : chave) {
    const int i = indice(k);
    const QVariant v = row.Values.value(i);
    serie.Valores << (IsNullValue(v) ? QVariant() : TField::ConvertToType(v, defs[i].DataType));
  }
  // A copy, because the row in the change log must stay as it came: an error row reports the
  // number it originally showed.
  TDataPacket::TRow numerada = row;
  const int i = indice(campo);
  if (numerada.Values.size() <= i) numerada.Values.resize(i + 1);
  const QVariant mostrado = numerada.Values[i];
  numerada.Values[i] = Numeracao::Proximo(c.Con->Database(), serie, IsNullValue(mostrado) ? 0 : mostrado.toInt());
  return numerada;
}

// The statement for one record; an empty text when there is nothing to write.
TStatement BuildStatement(const TApplyContext& c, const TDataPacket::TRow& row) {
  const TFieldDefs& defs = c.Delta.FieldDefs;
  TStatement st;
  const QString table = c.Quote ? "\"" + c.Table + "\"" : c.Table;
  switch (row.Status) {
    case usInserted: {
      QStringList cols, marks;
      for (int i = 0; i < defs.Count(); ++i) {
        const TFieldDef& d = defs[i];
        if (!(d.ProviderFlags & pfInUpdate)) continue;
        const QVariant v = row.Values.value(i);
        if (IsNullValue(v)) continue;  // left to the column's default
        cols << Ident(c, d.Name);
        marks << "?";
        st.Values << TField::ConvertToType(v, d.DataType);
      }
      if (cols.isEmpty())
        st.Sql = "INSERT INTO " + table + " DEFAULT VALUES";
      else
        st.Sql = "INSERT INTO " + table + " (" + cols.join(", ") + ") VALUES (" + marks.join(", ") + ")";
      break;
    }
    case usModified: {
      QStringList sets;
      for (int i = 0; i < defs.Count(); ++i) {
        const TFieldDef& d = defs[i];
        // Unlike in an insert, null values are not skipped: a field that went from 5 to null is a
        // change to write.
        if (!(d.ProviderFlags & pfInUpdate) || !Changed(row, i)) continue;
        sets << Ident(c, d.Name) + " = ?";
        st.Values << TField::ConvertToType(row.Values.value(i), d.DataType);
      }
      // Changes confined to fields without pfInUpdate give an empty text; ApplyUpdates then runs
      // nothing and lists the record as applied.
      if (sets.isEmpty()) return TStatement();
      st.Sql = "UPDATE " + table + " SET " + sets.join(", ");
      // Comes after the SET values are in st.Values, because marks are filled by position: with
      // NAME changed and ID as key, NAME's new value precedes ID.
      AddWhere(c, row, st);
      break;
    }
    case usDeleted:
      st.Sql = "DELETE FROM " + table;
      AddWhere(c, row, st);
      break;
    case usUnmodified:
      break;
  }
  return st;
}

int Run(TSQLConnection* con, const TStatement& st) {
  con->Trace(st.Sql);
  QSqlQuery q(con->Database());
  if (!PrepareAndBind(q, st.Sql, st.Values))
    throw ESQLError::FromSqlError(q.lastError(), st.Sql);
  if (!q.exec()) throw ESQLError::FromSqlError(q.lastError(), st.Sql);
  return q.numRowsAffected();
}

// The record as the database holds it now, located by its key fields; per field the value when
// it differs from the one the change was based on. Empty when it cannot be read.
QVector<QVariant> ReadCurrentValues(const TApplyContext& c, const TDataPacket::TRow& row) {
  const TFieldDefs& defs = c.Delta.FieldDefs;
  const QVector<QVariant>& base = BaseValues(row);
  QStringList cols, terms;
  TSQLDataSet q;
  q.SetSQLConnection(c.Con);
  TParams values;
  for (int i = 0; i < defs.Count(); ++i) {
    const TFieldDef& d = defs[i];
    if (!TDataSetProvider::IsPlainIdentifier(d.Name)) return {};
    cols << Ident(c, d.Name);
    if (!(d.ProviderFlags & pfInKey)) continue;
    const QVariant v = base.value(i);
    if (IsNullValue(v)) {
      terms << Ident(c, d.Name) + " IS NULL";
    } else {
      const QString p = QString("K%1").arg(i);
      terms << Ident(c, d.Name) + " = :" + p;
      values.CreateParam(d.DataType, p).SetValue(TField::ConvertToType(v, d.DataType));
    }
  }
  if (terms.isEmpty() || cols.isEmpty()) return {};
  const QString table = c.Quote ? "\"" + c.Table + "\"" : c.Table;
  // Searches by key alone whatever the update mode, since the other values may be the very ones
  // that changed.
  q.SetCommandText("SELECT " + cols.join(", ") + " FROM " + table + " WHERE " + terms.join(" AND "));
  q.Params().AssignValues(values);
  q.Open();
  if (q.RecordCount() != 1) return {};
  QVector<QVariant> cur(defs.Count());
  for (int i = 0; i < defs.Count() && i < q.FieldCount(); ++i) {
    const QVariant now = q.Fields()[i]->Value();
    const QVariant was = base.value(i);
    const bool differs = IsNullValue(now) != IsNullValue(was) ||
                         (!IsNullValue(now) && TField::CompareValues(now, was, defs[i].DataType) != 0);
    if (differs) cur[i] = IsNullValue(now) ? QVariant() : now;
  }
  return cur;
}

}  // namespace

TDataPacket TDataSetProvider::ApplyUpdates(const TDataPacket& delta, int maxErrors, int& errorCount) {
  errorCount = 0;
  TDataPacket result;
  result.FieldDefs = delta.FieldDefs;
  if (delta.Rows.empty()) return result;
  if (!m_dataSet) throw EDatabaseError(QString("%1: missing DataSet property").arg(Name()));
  TSQLConnection* con = m_dataSet->SQLConnection();
  if (!con) throw EDatabaseError("No connection assigned to the dataset");
  if (!con->Connected()) con->Open();
  // Runs before the scope opens: what this hook writes is not covered by the scope's undo, and a
  // transaction it starts counts as the caller's.
  if (BeforeApplyUpdates) BeforeApplyUpdates(*this);

  TApplyContext ctx{delta, QString(), m_updateMode, HasOption(poUseQuoteChar), con};
  if (!m_resolveToDataSet) {
    ctx.Table = ResolveTableName();
    if (ctx.Table.isEmpty()) throw EDatabaseError("Unable to resolve the table name of the updates");
    if (!IsPlainIdentifier(ctx.Table)) throw EDatabaseError(QString("Invalid table name '%1'").arg(ctx.Table));
  }

  // The change log as a dataset, for the hooks.
  std::unique_ptr<TClientDataSet> deltaDs;
  if (BeforeUpdateRecord || AfterUpdateRecord) {
    deltaDs = std::make_unique<TClientDataSet>();
    deltaDs->SetName("Delta");
    deltaDs->SetData(delta);
  }

  TApplyScope scope(con);
  const bool savepoints = con->IsFirebird();
  for (const TDataPacket::TRow& row : delta.Rows) {
    if (row.Status == usUnmodified) continue;
    const TUpdateKind kind = row.Status == usInserted ? ukInsert : (row.Status == usDeleted ? ukDelete : ukModify);
    // Each record under a savepoint of its own, so that a failed one leaves nothing behind.
    const QString recordSavepoint = savepoints ? QString("SP_REC_%1").arg(++g_savepointSerial) : QString();
    if (savepoints) RunSilently(con, "SAVEPOINT " + recordSavepoint);
    try {
      // Tested per record inside the try, so a forbidden change becomes an error row and counts
      // against maxErrors.
      if (HasOption(poReadOnly)) throw EDatabaseError("Cannot modify a read-only dataset");
      if (kind == ukInsert && HasOption(poDisableInserts)) throw EDatabaseError("Inserts not allowed");
      if (kind == ukModify && HasOption(poDisableEdits)) throw EDatabaseError("Modifications not allowed");
      if (kind == ukDelete && HasOption(poDisableDeletes)) throw EDatabaseError("Deletes not allowed");
      bool applied = false;
      if (BeforeUpdateRecord) {
        deltaDs->SetPacketRowContext(&row);
        BeforeUpdateRecord(*this, m_dataSet, deltaDs.get(), kind, applied);
      }
      if (!applied) {
        if (m_resolveToDataSet) throw EDatabaseError("Resolving to the dataset is not supported");
        TDataPacket::TRow numerada;
        const bool numera = kind == ukInsert && !m_numCampo.isEmpty();
        if (numera) numerada = NumeraRegistro(ctx, row, m_numCampo, m_numChave, m_numDescricao);
        const TStatement st = BuildStatement(ctx, numera ? numerada : row);
        if (!st.Sql.isEmpty()) {
          const int rows = Run(con, st);
          // With upWhereAll, a price read as 10 and since set to 12 by another user no longer
          // matches "= 10", so the UPDATE touches 0 rows.
          if (kind != ukInsert && rows == 0) throw EDatabaseError(kRecordChanged);
          if (kind != ukInsert && rows > 1 && !HasOption(poAllowMultiRecordUpdates))
            throw EDatabaseError("Update affected more than one record");
        }
      }
      if (AfterUpdateRecord) {
        // Set again because the hook before may be unassigned or may have moved the dataset.
        deltaDs->SetPacketRowContext(&row);
        AfterUpdateRecord(*this, m_dataSet, deltaDs.get(), kind);
      }
      if (savepoints) RunSilently(con, "RELEASE SAVEPOINT " + recordSavepoint);
      result.AppliedRecordIds.append(row.RecordId);
    } catch (const EAbort&) {
      // The remaining rows, AfterApplyUpdates and the answer are all skipped; the caller gets the
      // exception.
      throw;  // the scope undoes everything
    } catch (const Exception& e) {
      // Undone before ReadCurrentValues runs, which would otherwise read back what this record's
      // hook or statement wrote.
      if (savepoints) {
        RunSilently(con, "ROLLBACK TO SAVEPOINT " + recordSavepoint);
        RunSilently(con, "RELEASE SAVEPOINT " + recordSavepoint);
      }
      ++errorCount;
      TDataPacket::TRow err = row;
      err.ErrorMessage = e.Message();
      if (auto* sqlError = dynamic_cast<const ESQLError*>(&e)) {
        err.ErrorCode = sqlError->NativeErrorCode().toInt();
        qCDebug(lcProvider) << "statement:" << sqlError->Statement();
      }
      // An insert has no earlier record to compare with, and when resolving to the dataset no
      // table name was set.
      if (kind != ukInsert && !m_resolveToDataSet) {
        try {
          err.CurValues = ReadCurrentValues(ctx, row);
        } catch (const Exception& readError) {
          qCDebug(lcProvider) << "current values not read:" << readError.Message();
        }
      }
      qCDebug(lcProvider) << Name() << "record" << row.RecordId << "failed:" << err.ErrorMessage;
      result.Rows.push_back(std::move(err));
      // With maxErrors 0 the first failure stops the loop (1 > 0), with 2 the third does, and -1
      // lets it run to the end.
      if (maxErrors >= 0 && errorCount > maxErrors) break;
    }
  }
  if (maxErrors >= 0 && errorCount > maxErrors) {
    scope.Undo();
    result.RolledBack = true;
    // An apply reported as rolled back must list no applied records; the error rows stay in the
    // answer.
    result.AppliedRecordIds.clear();
  } else {
    // Failures within the limit do not hold back the rest: with maxErrors -1, 3 failures among 10
    // records keep 7. A commit that fails raises here, and no answer is returned.
    scope.Keep();
  }
  if (AfterApplyUpdates) AfterApplyUpdates(*this);
  return result;
}
