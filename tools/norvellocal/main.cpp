// norvellocal: the local stand-in for the fiscal middleware, for tests and the demo.
//   norvellocal [--porta N] [--log <file>]
// Listens on 127.0.0.1 (plain HTTP, as the middleware on the shop's network) and prints
// "PORTA <n>" once ready.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "NorvelLocal.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser p;
  p.addOption({QStringLiteral("porta"), QStringLiteral("port"), QStringLiteral("porta"), QStringLiteral("0")});
  p.addOption({QStringLiteral("log"), QStringLiteral("request log"), QStringLiteral("log")});
  p.process(app);
  TNorvelLocal norvel(p.value(QStringLiteral("log")));
  const quint16 porta = norvel.Escuta(static_cast<quint16>(p.value(QStringLiteral("porta")).toUInt()));
  if (!porta) {
    std::fprintf(stderr, "não foi possível escutar em 127.0.0.1\n");
    return 4;
  }
  std::printf("PORTA %u\n", static_cast<unsigned>(porta));
  std::fflush(stdout);
  return app.exec();
}
