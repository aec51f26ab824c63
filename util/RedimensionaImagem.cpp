/*
 * Turns encoded picture bytes into a JPEG of a fixed canvas size. The kind is settled first, then
 * the bytes are decoded, flattened to opaque 32-bit RGB, resampled when they do not fit, copied
 * onto a filled canvas and encoded. The stages hand over Format_RGB32 images whose rows are read
 * as QRgb. JPEG goes through libjpeg, whose errors come back as a message, while BMP and PNG go
 * through Qt. The result is built in memory first, so a decoding or encoding failure leaves the
 * destination untouched.
 */
#include "util/RedimensionaImagem.h"

#include <QByteArray>
#include <QImage>
#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include "platform/rtl/SysUtils.h"

extern "C" {
#include <jpeglib.h>
}

namespace {

constexpr int kQualidadeJPEG = 80;
// Kernel radius in samples; it also sets the width of the window that fades the kernel out.
constexpr double kLanczosRaio = 3.0;

// ---- Colours ----

// The usual values of the system colours, by index (0xRRGGBB).
constexpr std::array<unsigned, 31> kCoresSistema = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000, 0xB4B4B4,
    0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969,
    0xE3E3E3, 0x000000, 0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0};

// Red is the low byte of a TColor but the high colour byte of a QRgb, so 0x000000FF becomes
// qRgb(255, 0, 0). With 0xFF in the top byte the low byte is an index: 0xFF00000D takes entry 13,
// 0x0078D7. The table has no alpha, so qRgb(0, 0, 0) supplies it. An index above 30 gives black.
QRgb CorReal(TColor Cor) {
  const unsigned c = static_cast<unsigned>(Cor);
  if ((c & 0xFF000000u) == 0xFF000000u) {
    const unsigned indice = c & 0xFFu;
    return qRgb(0, 0, 0) | (indice < kCoresSistema.size() ? kCoresSistema[indice] : 0u);
  }
  return qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// ---- libjpeg ----

struct TErroJPEG {
  // Must stay the first member: libjpeg keeps only a pointer to this part, and SaidaErroJPEG casts
  // it back to the whole struct.
  jpeg_error_mgr Padrao;
  std::jmp_buf Retorno;
  char Mensagem[JMSG_LENGTH_MAX];
};

// Takes the place of libjpeg's own handler, which ends the process. An error_exit handler must not
// return, so this one keeps the text and jumps to the setjmp of the function that owns the struct;
// that function must still be running.
void SaidaErroJPEG(j_common_ptr cinfo) {
  auto* erro = reinterpret_cast<TErroJPEG*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, erro->Mensagem);
  std::longjmp(erro->Retorno, 1);
}

// Drops warnings and trace messages, so data that libjpeg can still decode after a warning gives
// an image instead of an error.
void AvisoJPEG(j_common_ptr, int) {}

// Decoded into 32-bit RGB; a null image when libjpeg refuses the data (Mensagem says why).
QImage DecodificaJPEG(const QByteArray& Dados, QString& Mensagem) {
  jpeg_decompress_struct cinfo{};
  TErroJPEG erro{};
  cinfo.err = jpeg_std_error(&erro.Padrao);
  erro.Padrao.error_exit = SaidaErroJPEG;
  erro.Padrao.emit_message = AvisoJPEG;
  QImage imagem;
  // Returns 0 when set and 1 after SaidaErroJPEG jumps here. It has to come before the first
  // libjpeg call that can fail, with the handlers already installed.
  if (setjmp(erro.Retorno)) {
    jpeg_destroy_decompress(&cinfo);
    Mensagem = QString::fromLocal8Bit(erro.Mensagem);
    return QImage();
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(Dados.constData()),
               static_cast<unsigned long>(Dados.size()));
  jpeg_read_header(&cinfo, TRUE);
  // jpeg_read_header chooses a default output space, so this goes after it and before
  // jpeg_start_decompress. A source that libjpeg cannot convert to RGB, such as CMYK, ends in the
  // error branch.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  imagem = QImage(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height), QImage::Format_RGB32);
  std::vector<JSAMPLE> linha(static_cast<size_t>(cinfo.output_width) * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW p = linha.data();
    // Taken before the read, because jpeg_read_scanlines advances output_scanline.
    const int y = static_cast<int>(cinfo.output_scanline);
    jpeg_read_scanlines(&cinfo, &p, 1);
    auto* destino = reinterpret_cast<QRgb*>(imagem.scanLine(y));
    for (unsigned x = 0; x < cinfo.output_width; ++x)
      destino[x] = qRgb(linha[x * 3], linha[x * 3 + 1], linha[x * 3 + 2]);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return imagem;
}

// Encoded at quality 80; false with Mensagem when libjpeg fails.
bool CodificaJPEG(const QImage& Imagem, QByteArray& Saida, QString& Mensagem) {
  jpeg_compress_struct cinfo{};
  TErroJPEG erro{};
  cinfo.err = jpeg_std_error(&erro.Padrao);
  erro.Padrao.error_exit = SaidaErroJPEG;
  erro.Padrao.emit_message = AvisoJPEG;
  // Starting from null and zero makes jpeg_mem_dest allocate the buffer and enlarge it as needed;
  // releasing it is left to this function.
  unsigned char* memoria = nullptr;
  unsigned long tamanho = 0;
  if (setjmp(erro.Retorno)) {
    jpeg_destroy_compress(&cinfo);
    std::free(memoria);
    Mensagem = QString::fromLocal8Bit(erro.Mensagem);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &memoria, &tamanho);
  cinfo.image_width = static_cast<JDIMENSION>(Imagem.width());
  cinfo.image_height = static_cast<JDIMENSION>(Imagem.height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, which must be set by now, and they include a quality,
  // so jpeg_set_quality has to follow.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, kQualidadeJPEG, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> linha(static_cast<size_t>(Imagem.width()) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    const auto* origem = reinterpret_cast<const QRgb*>(Imagem.constScanLine(static_cast<int>(cinfo.next_scanline)));
    for (int x = 0; x < Imagem.width(); ++x) {
      linha[static_cast<size_t>(x) * 3] = static_cast<JSAMPLE>(qRed(origem[x]));
      linha[static_cast<size_t>(x) * 3 + 1] = static_cast<JSAMPLE>(qGreen(origem[x]));
      linha[static_cast<size_t>(x) * 3 + 2] = static_cast<JSAMPLE>(qBlue(origem[x]));
    }
    JSAMPROW p = linha.data();
    jpeg_write_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // QByteArray copies the bytes here, which is why the buffer can be freed right after. The size
  // is final only once jpeg_finish_compress has run.
  Saida = QByteArray(reinterpret_cast<const char*>(memoria), static_cast<qsizetype>(tamanho));
  std::free(memoria);
  return true;
}

// ---- Lanczos resampling ----

double Lanczos(double x) {
  // A sinc multiplied by a wider sinc: 1 at the centre, about 0.61 at 0.5 and negative between 1
  // and 2. The test near zero avoids dividing 0 by 0.
  x = std::fabs(x);
  if (x < 1e-12) return 1.0;
  if (x >= kLanczosRaio) return 0.0;
  const double px = M_PI * x;
  return kLanczosRaio * std::sin(px) * std::sin(px / kLanczosRaio) / (px * px);
}

// Pesos[k] belongs to source position Primeiro + k. Positions may lie outside the source, so the
// reader must clamp them.
struct TContribuicao {
  int Primeiro = 0;
  std::vector<double> Pesos;
};

// For each target position, the weights of the source positions (edges repeated).
std::vector<TContribuicao> Contribuicoes(int Origem, int Destino) {
  std::vector<TContribuicao> r(static_cast<size_t>(Destino));
  const double escala = static_cast<double>(Origem) / Destino;
  // When shrinking, the kernel is widened by the scale so that no source sample is skipped; when
  // enlarging, it keeps its radius of 3.
  const double largura = std::max(escala, 1.0);
  const double suporte = kLanczosRaio * largura;
  for (int d = 0; d < Destino; ++d) {
    // Pixel centres are aligned, not pixel corners. From 4 to 2 samples the scale is 2, so target
    // 0 is centred at 0.5 with a reach of 6, covering positions -5 to 6; once clamped, those below
    // 0 read sample 0 and those above 3 read sample 3.
    const double centro = (d + 0.5) * escala - 0.5;
    const int ini = static_cast<int>(std::floor(centro - suporte)) + 1;
    const int fim = static_cast<int>(std::floor(centro + suporte));
    TContribuicao& c = r[static_cast<size_t>(d)];
    c.Primeiro = ini;
    double soma = 0;
    for (int s = ini; s <= fim; ++s) {
      const double w = Lanczos((s - centro) / largura);
      c.Pesos.push_back(w);
      soma += w;
    }
    // Makes the weights add up to 1, so an area of one colour keeps its level.
    if (soma != 0)
      for (double& w : c.Pesos) w /= soma;
  }
  return r;
}

// The negative weights can push a channel outside its range near sharp edges: 255.6 rounds to 256
// and becomes 255, and -3.2 becomes 0.
int Satura(double v) { return static_cast<int>(std::clamp(std::lround(v), 0L, 255L)); }

// Works on rows first and columns second, which the kernel allows and which costs far less than
// weighing a whole square per pixel. The middle buffer is Largura wide and as high as the source,
// and holds unrounded values so that rounding and clamping happen once, at the end. The sizes must
// be positive.
QImage Reamostra(const QImage& Origem, int Largura, int Altura) {
  if (Origem.width() == Largura && Origem.height() == Altura) return Origem;
  const int lo = Origem.width();
  const int ao = Origem.height();
  const auto horizontais = Contribuicoes(lo, Largura);
  const auto verticais = Contribuicoes(ao, Altura);

  // Horizontal pass into floating-point rows, then the vertical pass.
  std::vector<double> meio(static_cast<size_t>(Largura) * ao * 3);
  for (int y = 0; y < ao; ++y) {
    const auto* linha = reinterpret_cast<const QRgb*>(Origem.constScanLine(y));
    for (int x = 0; x < Largura; ++x) {
      const TContribuicao& c = horizontais[static_cast<size_t>(x)];
      double rr = 0, gg = 0, bb = 0;
      for (size_t k = 0; k < c.Pesos.size(); ++k) {
        const QRgb p = linha[std::clamp(c.Primeiro + static_cast<int>(k), 0, lo - 1)];
        rr += c.Pesos[k] * qRed(p);
        gg += c.Pesos[k] * qGreen(p);
        bb += c.Pesos[k] * qBlue(p);
      }
      double* m = &meio[(static_cast<size_t>(y) * Largura + x) * 3];
      m[0] = rr;
      m[1] = gg;
      m[2] = bb;
    }
  }
  QImage r(Largura, Altura, QImage::Format_RGB32);
  for (int y = 0; y < Altura; ++y) {
    const TContribuicao& c = verticais[static_cast<size_t>(y)];
    auto* destino = reinterpret_cast<QRgb*>(r.scanLine(y));
    for (int x = 0; x < Largura; ++x) {
      double rr = 0, gg = 0, bb = 0;
      for (size_t k = 0; k < c.Pesos.size(); ++k) {
        const int yo = std::clamp(c.Primeiro + static_cast<int>(k), 0, ao - 1);
        const double* m = &meio[(static_cast<size_t>(yo) * Largura + x) * 3];
        rr += c.Pesos[k] * m[0];
        gg += c.Pesos[k] * m[1];
        bb += c.Pesos[k] * m[2];
      }
      destino[x] = qRgb(Satura(rr), Satura(gg), Satura(bb));
    }
  }
  return r;
}

// A null result means a kind that is not decoded here, while a failed decode of a known kind
// raises. Only the JPEG branch fills mensagem, so the detail after the colon appears for that kind
// alone.
QImage Carrega(const QByteArray& Dados, int Tipo) {
  QImage imagem;
  QString mensagem;
  switch (Tipo) {
    case tiBMP:
      imagem = QImage::fromData(Dados, "BMP");
      break;
    case tiJPEG:
      imagem = DecodificaJPEG(Dados, mensagem);
      break;
    case tiPNG:
      imagem = QImage::fromData(Dados, "PNG");
      break;
    default:
      return QImage();  // GIF and other kinds load nothing
  }
  if (imagem.isNull()) {
    throw EInOutError(QStringLiteral("Imagem inválida (%1)%2")
                          .arg(Tipo == tiBMP    ? QStringLiteral("BMP")
                               : Tipo == tiJPEG ? QStringLiteral("JPEG")
                                                : QStringLiteral("PNG"),
                               mensagem.isEmpty() ? QString() : ": " + mensagem));
  }
  // Opaque drawing: the colour channels as they are, the alpha channel dropped.
  const QImage fonte = imagem.convertToFormat(imagem.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  QImage opaca(fonte.size(), QImage::Format_RGB32);
  for (int y = 0; y < fonte.height(); ++y) {
    const auto* o = reinterpret_cast<const QRgb*>(fonte.constScanLine(y));
    auto* d = reinterpret_cast<QRgb*>(opaca.scanLine(y));
    // ARGB32 is not premultiplied, so the colour needs no correction: half-transparent red
    // 0x80FF0000 becomes 0xFFFF0000.
    for (int x = 0; x < fonte.width(); ++x) d[x] = o[x] | 0xFF000000u;
  }
  return opaca;
}

}  // namespace

int IdentificaImagem(QIODevice& Stream) {
  // A shorter stream gives fewer bytes and simply fails the longer comparisons.
  const QByteArray b = Stream.peek(8);
  if (b.startsWith("GIF")) return tiGIF;
  if (b.startsWith("\xFF\xD8\xFF")) return tiJPEG;
  if (b.startsWith(QByteArray("\x89PNG\r\n\x1A\n", 8))) return tiPNG;
  if (b.startsWith("BM")) return tiBMP;
  return tiDesconhecido;
}

bool RedimensionaImagem(QIODevice& Origem, QIODevice& Destino, int Largura, int Altura, TColor CorFundo, int Tipo) {
  if (Tipo == tiDesconhecido) {
    // Detection only peeks, so the readAll below still gets the picture from its first byte. It
    // also runs before the size check: an unknown kind gives false even when the size is invalid.
    Tipo = IdentificaImagem(Origem);
    if (Tipo == tiDesconhecido) return false;
  }
  if (Largura <= 0 || Altura <= 0)
    throw EInOutError(QStringLiteral("Tamanho inválido para a imagem: %1 x %2").arg(Largura).arg(Altura));

  const QImage origem = Carrega(Origem.readAll(), Tipo);

  QImage tela(Largura, Altura, QImage::Format_RGB32);
  tela.fill(CorReal(CorFundo));
  if (!origem.isNull() && origem.width() > 0 && origem.height() > 0) {
    int w = origem.width();
    int h = origem.height();
    // One side being too large is enough to replace both: 100 x 50 on a canvas of 80 x 200 becomes
    // 80 x 200, so the height grows while the width shrinks.
    if (Largura < w || Altura < h) {
      w = Largura;
      h = Altura;
    }
    // An odd remainder leaves the extra pixel on the right or at the bottom: 51 spare columns give
    // 25 on the left and 26 on the right.
    const int esquerda = (Largura - w) / 2;  // never negative: w <= Largura and h <= Altura
    const int topo = (Altura - h) / 2;
    const QImage ajustada = Reamostra(origem, w, h);
    for (int y = 0; y < h; ++y) {
      const auto* o = reinterpret_cast<const QRgb*>(ajustada.constScanLine(y));
      auto* d = reinterpret_cast<QRgb*>(tela.scanLine(topo + y)) + esquerda;
      std::copy(o, o + w, d);
    }
  }

  QByteArray jpeg;
  QString mensagem;
  if (!CodificaJPEG(tela, jpeg, mensagem)) throw EInOutError(QStringLiteral("Falha ao gravar o JPEG: ") + mensagem);
  // Comparing sizes catches a partial write as well as the -1 of a failed one.
  if (Destino.write(jpeg) != jpeg.size())
    throw EInOutError(QStringLiteral("Falha ao gravar o JPEG: ") + Destino.errorString());
  return true;
}
