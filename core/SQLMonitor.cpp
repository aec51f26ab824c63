/*
 * Collects the statements a connection traces and prepares them for a log file. The connection's
 * OnTrace callback leads to Trace, which masks the text, appends it and then calls OnLogTrace,
 * whose handler can tidy the last line and save the list. The callback is installed once the
 * monitor is active and has a connection, whichever comes first.
 */
#include "core/SQLMonitor.h"

#include <QSaveFile>

#include "core/SegredosConexao.h"
#include "platform/data/SQLConnection.h"

TSQLMonitor::TSQLMonitor(TComponent* owner) : TComponent(owner) {}

TSQLMonitor::~TSQLMonitor() { Unhook(); }

void TSQLMonitor::SetSQLConnection(TSQLConnection* c) {
  if (c == FSQLConnection) return;
  // Must come before the pointer changes, because Unhook clears the callback of the connection
  // FSQLConnection still names.
  Unhook();
  FSQLConnection = c;
  if (FActive) Hook();
}

void TSQLMonitor::SetActive(bool v) {
  FActive = v;
  if (v)
    Hook();
  else
    Unhook();
}

void TSQLMonitor::Hook() {
  if (FHooked || !FSQLConnection) return;
  FSQLConnection->OnTrace = [this](const QString& text) { Trace(text); };
  FHooked = true;
}

void TSQLMonitor::Unhook() {
  if (!FHooked) return;
  if (FSQLConnection) FSQLConnection->OnTrace = nullptr;
  FHooked = false;
}

void TSQLMonitor::Trace(const QString& text) {
  if (!FActive) return;
  FTraceList.append(MascaraSegredos(text));
  if (OnLogTrace) OnLogTrace(*this);
}

bool FormataUltimaLinhaMonitor(QStringList& Lista, TDateTime Agora) {
  if (Lista.isEmpty()) return false;
  // One pass is not enough for long runs: four blanks become two, and only the second pass leaves
  // one.
  QString linha = Lista.last();
  while (linha.contains(QLatin1String("  "))) linha.replace(QLatin1String("  "), QLatin1String(" "));
  linha = linha.trimmed();
  const QString tres = linha.left(3);
  const QString cinco = linha.left(5);
  if (tres == QLatin1String("OCI") || cinco == QLatin1String("INTER") || cinco == QLatin1String("OLEDB") ||
      cinco == QLatin1String("DB2 -")) {
    Lista.removeLast();
    return false;
  }
  Lista.last() = DateTimeToStr(Agora) + QStringLiteral(" -  ") + linha;
  return true;
}

bool SalvaListaMonitor(const QStringList& Lista, const QString& Arquivo) {
  QSaveFile f(Arquivo);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  for (const QString& l : Lista) {
    f.write(l.toUtf8());
    f.write("\n");
  }
  return f.commit();
}
