#pragma once
// Edit masks as the platform's mask edits write them: "mask;save-literals;blank".
// Mask characters that take a character of the value: 0 9 # L l A a C c; "\" makes the next
// character literal; ! > < are modifiers; every other character is a literal. With
// save-literals "0" the value carries no literals and they are put in; otherwise the value's
// characters stand in the literals' places. A value shorter than the mask leaves the blank
// character in the missing places.

#include <QString>

QString FormatMaskText(const QString& editMask, const QString& value);
