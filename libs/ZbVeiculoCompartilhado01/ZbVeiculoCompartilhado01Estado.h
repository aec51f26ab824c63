#pragma once
// Internal to libZbVeiculoCompartilhado01.so: what the library keeps per session key and the
// record of the last call. Not part of the call interface.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <initializer_list>

namespace zbveiculo {

struct TEstado {
  QString Conexao;     // name of the program's Qt connection
  QString BancoDados;  // kind the program named with the connection's driver
  int Empresa = 0;     // current vehicle
  QString Veiculo;
  bool TemVeiculo = false;
  QString Parametro;  // packet of the last LerParametro
  QHash<QString, QString> CommandText;
  QHash<QString, QVariant> Propriedades;
  QString UltimaChamada;
};

// The state of a key, made on first use. Calls come on one thread at a time per key.
TEstado& Estado(int chave);
void Descarta(int chave);
int Sessoes();

QString Num(double v);
QString Marca(bool dado);
// Keeps "Nome;arg;...;key" as the key's last call (the key is the last element of args).
void Registra(const char16_t* nome, std::initializer_list<QString> args);

}  // namespace zbveiculo
