#pragma once
// The trace monitor of a connection: while active and attached, every statement the connection
// runs is added to TraceList (secrets masked) and OnLogTrace is called after the line was added.

#include <QStringList>
#include <functional>

#include "platform/rtl/Component.h"
#include "platform/rtl/SysUtils.h"

class TSQLConnection;

class TSQLMonitor : public TComponent {
 public:
  explicit TSQLMonitor(TComponent* owner = nullptr);
  ~TSQLMonitor() override;

  TSQLConnection* SQLConnection() const { return FSQLConnection; }
  // Detaches from the previous connection first.
  void SetSQLConnection(TSQLConnection* c);
  bool Active() const { return FActive; }
  void SetActive(bool v);

  QStringList& TraceList() { return FTraceList; }
  const QStringList& TraceList() const { return FTraceList; }

  std::function<void(TSQLMonitor&)> OnLogTrace;

  // What the connection's trace hook calls (also callable directly).
  void Trace(const QString& text);

 private:
  void Hook();
  void Unhook();

  TSQLConnection* FSQLConnection = nullptr;
  bool FActive = false;
  bool FHooked = false;
  QStringList FTraceList;
};

// The line rule of the connection modules' monitors, applied to the last line of the list: runs
// of blanks become one blank and the line is trimmed; driver chatter (a line beginning "OCI",
// "INTER", "OLEDB" or "DB2 -") is deleted and false returned; any other line becomes
// DateTimeToStr(Agora) + " -  " + the line, and true is returned (the list is then saved).
bool FormataUltimaLinhaMonitor(QStringList& Lista, TDateTime Agora);
// Writes the list whole (temporary file, then rename), one line each.
bool SalvaListaMonitor(const QStringList& Lista, const QString& Arquivo);
