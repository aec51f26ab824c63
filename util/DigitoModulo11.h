#pragma once
// The modulo-11 check digit of NF-e access keys, contingency data codes and the keys the
// general functions validate: one routine for every caller.

#include <QString>

// Walks Valor from its last character to its first, weights 2, 3, ... PesoMaximo, then 2
// again; rest = sum mod 11. Rest 0 or 1 gives "0"; otherwise the rest itself when
// RetornaResto, else 11 - rest. A character that is not a digit raises EConvertError naming
// it and its position (the alphanumeric CNPJ's letters are not accepted here yet).
QString CalculaDigitoModulo11(const QString& Valor, int PesoMaximo, bool RetornaResto);

// True when Texto is not empty and made of the digits 0-9 only.
bool SomenteDigitos(const QString& Texto);
