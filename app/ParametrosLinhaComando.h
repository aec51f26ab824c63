#pragma once
// The program's command-line switches: "/PRO", "/USU", "/SEN", "/EMP", "/REV", "/MEN" and
// "/MARCA", each one parameter "switch=value". "/PRO" counts when the upper-cased parameter
// contains "/PRO" anywhere; every other switch counts when the upper-cased text before the
// parameter's first "=" is exactly the switch. A later parameter of the same switch overrides an
// earlier one.

#include <QString>
#include <QStringList>

class TParametrosLinhaComando {
 public:
  // The values of the switches in Parametros (the program's arguments, without the program).
  static TParametrosLinhaComando Le(const QStringList& Parametros);
  // The program's own arguments (QCoreApplication::arguments() without the program).
  static QStringList ParametrosPrograma();

  // The "/PRO" value: the parameter from the character after its first "=" to its end, or the
  // whole parameter when it has no "="; empty when absent.
  static QString LeProcesso(const QStringList& Parametros);
  // The "/MARCA" value: the second "="-field of the trimmed parameter, upper-cased.
  static QString LeMarca(const QStringList& Parametros);
  // Exactly two parameters: the bare user and password of the unattended login.
  static bool DoisParametros(const QStringList& Parametros) { return Parametros.size() == 2; }

  QString Processo;  // "/PRO"
  QString Usuario;   // "/USU": trimmed, upper-cased
  QString Senha;     // "/SEN": trimmed, upper-cased
  QString Empresa;   // "/EMP": unchanged
  QString Revenda;   // "/REV": unchanged
  QString Menu;      // "/MEN": unchanged
  QString Marca;     // "/MARCA"
};
