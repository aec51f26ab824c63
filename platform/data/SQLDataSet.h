#pragma once
// Command text plus parameters over a connection: Open reads the whole result into memory
// (read-only), ExecSQL runs a statement. Parameters ":Name" are read from the command text
// and bound by position; statements never carry values as text.

#include <QSqlRecord>
#include <QStringList>
#include <memory>

#include "platform/data/DataSet.h"
#include "platform/data/Param.h"
#include "platform/data/SQLError.h"

class TSQLConnection;

class TSQLDataSet : public TDataSet {
 public:
  explicit TSQLDataSet(TComponent* owner = nullptr);
  ~TSQLDataSet() override;

  const QString& CommandText() const { return m_commandText; }
  // Re-reads the parameters (values of parameters of the same name are kept).
  void SetCommandText(const QString& text);
  TParams& Params() { return m_params; }
  const TParams& Params() const { return m_params; }
  TParam& ParamByName(const QString& name) { return m_params.ParamByName(name); }
  int ParamCount() const { return m_params.Count(); }
  // When false, ":" is not read as a parameter mark.
  bool ParamCheck() const { return m_paramCheck; }
  void SetParamCheck(bool v);

  TSQLConnection* SQLConnection() const { return m_connection; }
  void SetSQLConnection(TSQLConnection* c) { m_connection = c; }

  bool Prepared() const { return m_prepared; }
  void SetPrepared(bool v) { m_prepared = v; }
  bool NoMetadata() const { return m_noMetadata; }
  void SetNoMetadata(bool v) { m_noMetadata = v; }

  // Runs the command text; returns the rows affected. execDirect runs it unprepared (then it
  // must carry no parameters). Failures raise ESQLError with the driver's text. The statement
  // stays prepared while the command text, the connection and its attachment are the same, so a
  // dataset run again only binds its parameters anew.
  int ExecSQL(bool execDirect = false);
  // Lets the statement ExecSQL holds go (the next ExecSQL prepares it again).
  void UnPrepare();
  int RowsAffected() const { return m_rowsAffected; }

  bool CanModify() const override { return false; }

 protected:
  void InternalOpen() override;
  void InternalClose() override;

 private:
  QString m_commandText;
  TParams m_params;
  bool m_paramCheck = true;
  TSQLConnection* m_connection = nullptr;
  bool m_prepared = false;
  bool m_noMetadata = false;
  int m_rowsAffected = -1;
  struct TStatement;
  std::unique_ptr<TStatement> m_statement;  // the statement ExecSQL holds prepared
};
