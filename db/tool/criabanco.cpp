// criabanco [--user U] [--password-env VAR | --password-stdin] <path | host:path> [--demo]
//
// Creates a fresh Firebird database from the DDL of db/schema. The password never goes on
// the command line: it is read from the environment variable named by --password-env
// (default QUARN_FB_PASSWORD; "masterkey" when that is unset) or from the first line of stdin.
// An existing file is never overwritten.
//
// Exit codes: 0 created, 1 creation failed, 2 bad command line.

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <string>

#include "db/DbCreate.h"

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

void PrintUsage() {
  std::fprintf(stderr,
               "uso: criabanco [--user USUARIO] [--password-env VARIAVEL | --password-stdin] "
               "<arquivo.fdb | host:arquivo.fdb> [--demo]\n"
               "  --user USUARIO       usuário do Firebird (padrão SYSDBA)\n"
               "  --password-env VAR   lê a senha da variável de ambiente VAR (padrão QUARN_FB_PASSWORD)\n"
               "  --password-stdin     lê a senha da primeira linha da entrada padrão\n"
               "  --demo               carrega também a revenda de demonstração (db/demo)\n");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments();
  args.removeFirst();

  TDbCreateOptions options;
  QString passwordEnv = "QUARN_FB_PASSWORD";
  bool passwordStdin = false;
  bool demo = false;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == "--help" || a == "-h") {
      PrintUsage();
      return kOk;
    } else if (a == "--user" && i + 1 < args.size()) {
      options.User = args[++i];
    } else if (a == "--password-env" && i + 1 < args.size()) {
      passwordEnv = args[++i];
    } else if (a == "--password-stdin") {
      passwordStdin = true;
    } else if (a == "--demo") {
      demo = true;
    } else if (a.startsWith("--")) {
      std::fprintf(stderr, "criabanco: opção desconhecida ou incompleta: %s\n", qPrintable(a));
      PrintUsage();
      return kUsage;
    } else if (options.Target.isEmpty()) {
      options.Target = a;
    } else {
      std::fprintf(stderr, "criabanco: mais de um banco informado.\n");
      PrintUsage();
      return kUsage;
    }
  }
  if (options.Target.isEmpty()) {
    PrintUsage();
    return kUsage;
  }
  if (options.User.trimmed().isEmpty()) {
    std::fprintf(stderr, "criabanco: usuário vazio.\n");
    return kUsage;
  }

  if (passwordStdin) {
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    options.Password = QString::fromStdString(line);
  } else {
    const QByteArray v = qgetenv(passwordEnv.toLocal8Bit().constData());
    options.Password = v.isEmpty() ? QStringLiteral("masterkey") : QString::fromUtf8(v);
  }

  if (!TDbCreate::IsServerTarget(options.Target))
    options.Target = QDir::cleanPath(QDir::current().absoluteFilePath(options.Target));

  if (demo) {
    const QString demoDir = TDbCreate::DefaultDemoDir();
    if (QDir(demoDir).entryList({"*.sql"}, QDir::Files).isEmpty()) {
      std::fprintf(stderr, "criabanco: nenhum script de demonstração em [%s].\n", qPrintable(demoDir));
      return kFailed;
    }
    options.ExtraDirs << demoDir;
  }

  // A demo database takes a minute or two: say so at once, then each script as it runs.
  std::printf("Criando o banco %s%s...\n", qPrintable(options.Target), demo ? " com a revenda de demonstração" : "");
  std::fflush(stdout);
  options.Progress = [](int Posicao, int Total, const QString& Script) {
    if (Posicao > 0)
      std::printf("  script %d de %d: %s\n", Posicao, Total, qPrintable(Script));
    else
      std::printf("  estatísticas dos índices\n");
    std::fflush(stdout);
  };
  QString error;
  if (!TDbCreate::Create(options, &error)) {
    std::fprintf(stderr, "criabanco: %s\n", qPrintable(error));
    return kFailed;
  }
  std::printf("Banco criado: %s\n", qPrintable(options.Target));
  return kOk;
}
