#pragma once
// Bound reads and writes of the shell's own forms on the program's connection: every value
// travels as a parameter (":P0", ":P1", ... by position in the command text).

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

class TSQLQuery;

class TConsultaShell {
 public:
  // Opens the query; raises the driver's error (EDatabaseError/ESQLError) on failure.
  static std::unique_ptr<TSQLQuery> Abre(const QString& Comando, const QVariantList& Valores = {});
  // The first column of the first row; an invalid value when there is no row or the read fails.
  static QVariant Valor(const QString& Comando, const QVariantList& Valores = {});
  // Runs one statement; false (the driver's text in Erro when given) on failure. Nothing raises.
  static bool Executa(const QString& Comando, const QVariantList& Valores = {}, QString* Erro = nullptr);
  // Whether the table has that column (names in upper case).
  static bool TemColuna(const QString& Tabela, const QString& Coluna);
};
