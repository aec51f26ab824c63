#pragma once
// Plain-text forms of texts that leave the system (fiscal documents, partner services, search
// keys) and the strength rating of a new password. Stateless; nothing here raises.

#include <QString>

// Repairs the usual UTF-8-read-as-Latin-1 pairs ("Ã§" -> "c", "Ã£" -> "a", "Ãº" -> "u",
// "Ã‡" -> "Ç"), keeps ASCII letters, digits, the blank, the double quote, the signs
// !@#$%*()_+-=\,.;/[]|<>:?{} and every character of Permitidos; "&" stays when ManterEComercial
// (else "e"), the apostrophe becomes a double quote, "ª" "a", "º" "o", the accented Latin-1
// letters their plain letter of the same case; anything else (control characters included)
// becomes a blank. The result is trimmed.
QString NormalizaTexto(const QString& Texto, const QString& Permitidos, bool ManterEComercial);
QString NormalizaTextoUnicode(const QString& Texto, const QString& Permitidos, bool ManterEComercial);
// NormalizaTextoUnicode(Texto, "", false).
QString LimpaTexto(const QString& Texto);
// Search-key form: a few accented letters folded, letters, digits and .:;-\/[]()*,@_ kept,
// every other character (the blank included) a blank; not trimmed.
QString RemoveAcentos(const QString& Texto);

// Password tests (accented letters count for none of them).
bool TemCaracterEspecial(const QString& Texto);  // one of !-,.@#$%¨&*()_;:?/\]}{[=+
bool TemNumero(const QString& Texto);            // 0-9
bool TemMaiuscula(const QString& Texto);         // A-Z
bool TemMinuscula(const QString& Texto);         // a-z
// 0 weak, 1 medium, 2 strong: 6 characters or fewer are weak; otherwise 10 points for 7
// characters, 20 for 8 or more, plus 20 for each class present (special, upper case, lower
// case, digit); 100 points are strong, more than 69 medium.
int VerificaForcaSenha(const QString& Senha);
