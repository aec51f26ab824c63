#pragma once

#include <QString>

class TComponent;
class TRegraAberturaPadrao;
class TSQLConnection;

// What every server module does with its command datasets when it is created: each one is bound
// to the module's open rule, reads without metadata, runs on the module's connection, and a
// command with parameters gets the SQL of the session's database kind and dealership.
void VinculaDataSetsModulo(TComponent& Modulo, TRegraAberturaPadrao& Regra, TSQLConnection* Conexao,
                           const QString& BancoDados, int Revenda);
