/*
 * Reads the program's settings from command-line arguments of the form "/KEY=value". Le walks the
 * list for the simple keys and leaves Processo and Marca to LeProcesso and LeMarca, which scan the
 * whole list themselves. When a key is repeated, the last one wins.
 */
#include "app/ParametrosLinhaComando.h"

#include <QCoreApplication>

#include "util/QelUtils.h"

namespace {

// The upper-cased text before the parameter's first "=" (the whole parameter without one).
QString Chave(const QString& Parametro) { return Parametro.section(QLatin1Char('='), 0, 0).toUpper(); }

// The text between the first and the second "=".
QString SegundoCampo(const QString& Parametro) { return ExtraiCampo(Parametro, 2, QLatin1Char('=')); }

}  // namespace

QStringList TParametrosLinhaComando::ParametrosPrograma() {
  QStringList args = QCoreApplication::arguments();
  // Qt puts the program's own name first; removeFirst needs a list that is not empty.
  if (!args.isEmpty()) args.removeFirst();
  return args;
}

QString TParametrosLinhaComando::LeProcesso(const QStringList& Parametros) {
  QString processo;
  for (const QString& p : Parametros) {
    // Matches "/PRO" anywhere in the parameter, in either case. Everything after the first "=" is
    // kept, so "/PRO=A=B" gives "A=B", and "/PRO" alone gives "/PRO".
    if (!p.toUpper().contains(QLatin1String("/PRO"))) continue;
    const int igual = p.indexOf(QLatin1Char('='));
    processo = igual < 0 ? p : p.mid(igual + 1);
  }
  return processo;
}

QString TParametrosLinhaComando::LeMarca(const QStringList& Parametros) {
  QString marca;
  for (const QString& p : Parametros)
    if (Chave(p) == QLatin1String("/MARCA")) marca = SegundoCampo(p.trimmed()).toUpper();
  return marca;
}

TParametrosLinhaComando TParametrosLinhaComando::Le(const QStringList& Parametros) {
  TParametrosLinhaComando r;
  r.Processo = LeProcesso(Parametros);
  r.Marca = LeMarca(Parametros);
  for (const QString& p : Parametros) {
    // Keys match in either case; only Usuario and Senha also have their values put in upper case
    // here.
    const QString chave = Chave(p);
    if (chave == QLatin1String("/USU"))
      r.Usuario = SegundoCampo(p.trimmed()).trimmed().toUpper();
    else if (chave == QLatin1String("/SEN"))
      r.Senha = SegundoCampo(p.trimmed()).trimmed().toUpper();
    else if (chave == QLatin1String("/EMP"))
      r.Empresa = SegundoCampo(p);
    else if (chave == QLatin1String("/REV"))
      r.Revenda = SegundoCampo(p);
    else if (chave == QLatin1String("/MEN"))
      r.Menu = SegundoCampo(p);
  }
  return r;
}
