#pragma once
// What the benchmarks measure of their own process: CPU seconds, resident memory and its peak
// (Linux's /proc), and the machine's load beside them (the machine is shared: the wall time holds
// the waits for a processor).
#include <sys/resource.h>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace medidas_bench {

// CPU seconds of the process (all its threads, the embedded database engine's among them).
inline double SegundosCPU() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The peak resident size of the process's whole life.
inline long PicoMemoriaKB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// A "Nome:   123 kB" line of /proc/self/status (0 where the system has none).
inline long StatusKB(const char* Nome) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QByteArray chave = QByteArray(Nome) + ':';
  for (const QByteArray& l : f.readAll().split('\n'))
    if (l.startsWith(chave)) return l.mid(chave.size()).trimmed().split(' ').value(0).toLong();
  return 0;
}
// The peak resident size since the last ZeraPicoFaixa (VmHWM), and the present one (VmRSS).
inline long PicoFaixaKB() { return StatusKB("VmHWM"); }
inline long MemoriaAtualKB() { return StatusKB("VmRSS"); }
// Starts a new peak from the present resident size (Linux: clear_refs 5).
inline void ZeraPicoFaixa() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// The load averages of the machine over 1, 5 and 15 minutes, as uptime gives them.
inline QString Carga() {
  QFile f(QStringLiteral("/proc/loadavg"));
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("?");
  const QList<QByteArray> v = f.readAll().split(' ');
  return QString::fromLatin1(v.value(0) + ' ' + v.value(1) + ' ' + v.value(2));
}

}  // namespace medidas_bench
