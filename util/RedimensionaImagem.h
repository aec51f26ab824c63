#pragma once
// Image resizer: fits a picture (BMP, JPEG or PNG) into a canvas of a given width and height on
// a background colour and returns it as a JPEG of quality 80, so that it can be stored in a
// blob field at a bounded size. A picture larger than the canvas in either direction is
// stretched to the whole canvas (proportions not kept); one that fits keeps its size and is
// centred. Resampling with a Lanczos kernel; the picture's alpha channel is ignored.

#include <QIODevice>

// A colour as the system stores it: 0x00BBGGRR, or a system colour (0xFF000000 + index).
using TColor = int;

// Image kinds; 0 as an argument means "detect the kind".
constexpr int tiDesconhecido = 0;
constexpr int tiBMP = 1;
constexpr int tiGIF = 2;
constexpr int tiJPEG = 3;
constexpr int tiPNG = 4;

// Reads the picture from Origem at its current position and writes the JPEG to Destino at its
// current position. False (nothing written) only when Tipo is 0 and the kind cannot be
// detected. A GIF loads nothing: the result is a plain canvas of the background colour.
// Raises EInOutError when the data is not a picture of the kind given, or the canvas size is not
// positive; nothing is written to Destino then.
bool RedimensionaImagem(QIODevice& Origem, QIODevice& Destino, int Largura, int Altura, TColor CorFundo, int Tipo);

// The kind from the first bytes at the stream's current position (GIF, JPEG, PNG, BMP tried in
// that order; 0 when none matches). The position is left where it was.
int IdentificaImagem(QIODevice& Stream);
