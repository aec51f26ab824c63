#pragma once
// The benchmarks' synthetic dealership in a database of its own, made by the benchmark's own
// program in a process of its own (its command line "--gera-banco FILE N K"), so that the
// generation's memory is not in the figures of the runs measured after it.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QString>
#include <cstdio>

#include "db/DbCreate.h"
#include "tools/bench/GeradorRevendaSintetica.h"

namespace banco_bench {

// What the program does for "--gera-banco FILE N K": a new database of N parts with K notes each.
inline int GeraBanco(const QString& Arquivo, int N, int K) {
  TDbCreateOptions o;
  o.Target = Arquivo;
  QString erro;
  QFile::remove(Arquivo);
  if (!TDbCreate::Create(o, &erro)) {
    std::fprintf(stderr, "banco: %s\n", qPrintable(erro));
    return 1;
  }
  {
    QSqlDatabase db = TDbCreate::OpenConnection("bench_gerador", Arquivo, o.User, TDbCreate::DefaultPassword(), &erro);
    if (!db.isOpen() || !TGeradorRevendaSintetica::Gera(db, N, K, &erro)) {
      std::fprintf(stderr, "gerador: %s\n", qPrintable(erro));
      return 1;
    }
    db.close();
  }
  QSqlDatabase::removeDatabase("bench_gerador");
  return 0;
}

// This program with "--gera-banco FILE N K"; false with the reason when it failed.
inline bool GeraBancoEmOutroProcesso(const QString& Arquivo, int N, int K, QString* Erro) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(QCoreApplication::applicationFilePath(),
          {QStringLiteral("--gera-banco"), Arquivo, QString::number(N), QString::number(K)});
  if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    *Erro = QStringLiteral("gerador terminou com %1 %2").arg(p.exitCode()).arg(QString::fromLocal8Bit(p.readAll()));
    return false;
  }
  return true;
}

}  // namespace banco_bench
