#pragma once
// The standard dataset-open rule: every server module's sdsPadraoBeforeOpen hands the command
// dataset about to open to this function, which adapts its command text to the database kind.
// Parameters are never touched.

#include <QString>

class TSQLDataSet;

// How a SQL Server text with parameters is treated: rewritten only when needed, or always.
enum TReescritaSQLServer { rsQuandoNecessario, rsSempre };

void AplicaRegraAberturaPadrao(TSQLDataSet& DataSet, const QString& BancoDados, int Revenda,
                               TReescritaSQLServer Reescrita);
