/*
 * Converts colour values to text, back again, and to the QColor used for painting. One name table
 * serves both text directions, so a named colour survives the round trip, while a value without a
 * name is written in hexadecimal and read back as a number. System colours stay symbolic in the
 * value and are resolved to fixed RGB values only in CorQt.
 */
#include "controls/CoresQel.h"

#include <array>
#include <utility>

#include "platform/rtl/SysUtils.h"

namespace {

struct TNomeCor {
  TColor Cor;
  const char* Nome;
};

// The array size must match the number of rows. System indexes 25 to 28 and 30 have no name here,
// so index 26 is written as "$FF00001A".
constexpr std::array<TNomeCor, 48> kNomes = {{
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
    {clSystemColor | 0, "clScrollBar"},
    {clSystemColor | 1, "clBackground"},
    {clSystemColor | 2, "clActiveCaption"},
    {clSystemColor | 3, "clInactiveCaption"},
    {clSystemColor | 4, "clMenu"},
    {clSystemColor | 5, "clWindow"},
    {clSystemColor | 6, "clWindowFrame"},
    {clSystemColor | 7, "clMenuText"},
    {clSystemColor | 8, "clWindowText"},
    {clSystemColor | 9, "clCaptionText"},
    {clSystemColor | 10, "clActiveBorder"},
    {clSystemColor | 11, "clInactiveBorder"},
    {clSystemColor | 12, "clAppWorkSpace"},
    {clSystemColor | 13, "clHighlight"},
    {clSystemColor | 14, "clHighlightText"},
    {clSystemColor | 15, "clBtnFace"},
    {clSystemColor | 16, "clBtnShadow"},
    {clSystemColor | 17, "clGrayText"},
    {clSystemColor | 18, "clBtnText"},
    {clSystemColor | 19, "clInactiveCaptionText"},
    {clSystemColor | 20, "clBtnHighlight"},
    {clSystemColor | 21, "cl3DDkShadow"},
    {clSystemColor | 22, "cl3DLight"},
    {clSystemColor | 23, "clInfoText"},
    {clSystemColor | 24, "clInfoBk"},
    {clSystemColor | 29, "clMenuHighlight"},
}};

// The usual values of the system colours, by index (0xRRGGBB).
constexpr std::array<unsigned, 31> kCoresSistema = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000, 0xB4B4B4,
    0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969,
    0xE3E3E3, 0x000000, 0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0};

}  // namespace

QString ColorToString(TColor Color) {
  for (const TNomeCor& n : kNomes)
    if (n.Cor == Color) return QString::fromLatin1(n.Nome);
  // The unsigned cast keeps the eight digits of system colours, which are negative as TColor.
  return QStringLiteral("$%1").arg(static_cast<unsigned>(Color), 8, 16, QChar('0')).toUpper();
}

TColor StringToColor(const QString& Texto) {
  const QString t = Texto.trimmed();
  for (const TNomeCor& n : kNomes)
    if (t.compare(QLatin1String(n.Nome), Qt::CaseInsensitive) == 0) return n.Cor;
  bool ok = false;
  qlonglong v = 0;
  if (t.startsWith('$'))
    v = t.mid(1).toLongLong(&ok, 16);
  else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
    v = t.mid(2).toLongLong(&ok, 16);
  else
    v = t.toLongLong(&ok, 10);
  // The range takes both the signed and the unsigned decimal form of the same 32 bits: -16777211
  // and 4278190085 both give clWindow.
  if (!ok || t.isEmpty() || v < -2147483648LL || v > 0xFFFFFFFFLL)
    throw EConvertError(QStringLiteral("'%1' is not a valid color value").arg(Texto));
  return static_cast<TColor>(static_cast<unsigned>(v));
}

QColor CorQt(TColor Color) {
  if (Color == clNone || Color == clDefault) return QColor();
  const unsigned c = static_cast<unsigned>(Color);
  if ((c & 0xFF000000u) == 0xFF000000u) {
    const unsigned indice = c & 0xFFu;
    // An index past the end of the table paints black.
    return QColor::fromRgb(indice < kCoresSistema.size() ? kCoresSistema[indice] : 0u);
  }
  // Red is the lowest byte, the reverse of QRgb: clSkyBlue, 0xF0CAA6, gives red 166, green 202 and
  // blue 240.
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}
