#pragma once
// Edit masks of fields and edits: the text "mask;save-literals;blank-char", e.g. "!00000\-999;0;_".
//
// Mask characters: 0 digit required, 9 digit optional, # digit or sign optional, L/l letter
// required/optional, A/a letter or digit required/optional, C/c any character required/optional;
// directives (no position of their own): ! optional characters stand as leading blanks (the text
// is right-aligned), > upper case, < lower case, <> case as typed; \ makes the next character a
// literal, _ stands for a literal space, any other character is a literal. The second part "0"
// means the value keeps only the typed characters (literals are not saved); anything else, or no
// second part, saves the literals. The third part is the character shown in the empty positions
// of the edit ("_" when absent).
#include <QChar>
#include <QString>

// Whether the value under the mask holds the literals.
bool MaskGetMaskSave(const QString& EditMask);
// Character of the empty positions while editing.
QChar MaskGetMaskBlank(const QString& EditMask);
// Number of input (non-literal) positions of the mask.
int MaskInputPositions(const QString& EditMask);
// Text shown for a stored value: literals in place, positions the value leaves empty as the blank
// character; an empty value stays empty.
QString FormatMaskText(const QString& EditMask, const QString& Value);
// Text of the edit for a stored value: as FormatMaskText, but an empty value gives the mask with
// all its positions blank.
QString FormatMaskEditText(const QString& EditMask, const QString& Value);
// Value of an edit's text (one character per mask position, empty ones as the blank character or
// a space): without saved literals, the typed characters alone; with them, the whole text with
// empty positions as spaces, trailing spaces dropped. Empty when nothing was typed.
QString MaskEditTextToValue(const QString& EditMask, const QString& EditText);
// The mask as a QLineEdit input mask (empty for an empty mask). The right alignment of "!" has no
// counterpart there: positions fill from the left.
QString MaskToQtInputMask(const QString& EditMask);
// Whether the mask shapes a time of day (its literals hold ':' and no '/'); gives the number of
// ':' separators in Separadores.
bool MaskIsTimeOfDay(const QString& EditMask, int* Separadores = nullptr);
