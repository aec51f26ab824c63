#pragma once
// The mod-11 check digit of a digit string (NF-e access keys, invoice numbers): weights 2 to
// PesoMaximo cycling from the right; a rest below 2 gives "0", else 11 minus the rest. With
// RetornaResto the rest itself is returned. A character that is not a digit raises EConvertError.
// One routine for the general functions and the invoice object model.
#include <QString>

QString CalculaDigitoModulo11(const QString& Valor, int PesoMaximo, bool RetornaResto);
