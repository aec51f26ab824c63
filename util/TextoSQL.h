#pragma once
// Text primitives of the SQL rewriters (the price-column rewrite and the dialect adapter).
// They work the way those rewriters are written: positions are 1-based and 0 means "absent",
// upper-casing keeps the length of the text, trimming removes blanks and control characters,
// and replacements ignore case without rescanning what they put in.

#include <QString>

namespace TextoSQL {

// Upper case character by character (a-z, accented Latin letters); the length never changes.
QString Maiusculas(const QString& Texto);
// Removes every character up to the blank (code 32 and below) from both ends.
QString Apara(const QString& Texto);
QString AparaEsquerda(const QString& Texto);
// 1-based position of the first occurrence, 0 when absent (case-sensitive).
int Posicao(const QString& Padrao, const QString& Texto);
// The same searched in the upper-cased text with the pattern in capitals.
int PosicaoMaiuscula(const QString& Padrao, const QString& Texto);
bool Contem(const QString& Texto, const QString& Padrao);
bool ContemMaiuscula(const QString& Texto, const QString& Padrao);
// 1-based Copy: from Inicio (1-based) Quantidade characters; out-of-range parts are cut.
QString Copia(const QString& Texto, int Inicio, int Quantidade);
// From Inicio (1-based) to the end.
QString CopiaDesde(const QString& Texto, int Inicio);
// Replaces every occurrence ignoring case (the inserted text is not searched again).
QString SubstituiTodos(const QString& Texto, const QString& De, const QString& Para);
// Replaces the first occurrence ignoring case; the text unchanged when absent or De is empty.
QString SubstituiPrimeiro(const QString& Texto, const QString& De, const QString& Para);
// The beginning of the text up to and including the first character at which the counts of
// "(" and ")" read so far are equal and not zero; empty when that never happens.
QString PrefixoBalanceado(const QString& Texto);

}  // namespace TextoSQL
