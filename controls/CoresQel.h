#pragma once
// Colours as the grids store them: a colour value 00BBGGRR, system colours with the top byte
// FF and their index below, the two special values clNone and clDefault. Text form: the colour's
// name when it has one ("clWhite", "clDefault", "clBtnFace"), else "$" and eight hexadecimal
// digits ("$00F2E4D7").

#include <QColor>
#include <QString>

using TColor = int;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clMoneyGreen = 0xC0DCC0;
inline constexpr TColor clSkyBlue = 0xF0CAA6;
inline constexpr TColor clCream = 0xF0FBFF;
inline constexpr TColor clMedGray = 0xA4A0A0;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;
// System colours: index of the window system's colour table.
inline constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clHighlight = clSystemColor | 13;
inline constexpr TColor clHighlightText = clSystemColor | 14;
inline constexpr TColor clBtnFace = clSystemColor | 15;

// "clWhite", ..., else "$" + eight hexadecimal digits (upper case).
QString ColorToString(TColor Color);
// A colour name or a number ("$00F2E4D7", "16777215"); raises EConvertError on anything else.
TColor StringToColor(const QString& Texto);
// The colour to paint; invalid for clNone and clDefault (the widget's own colour stays).
QColor CorQt(TColor Color);
