/*
 * Runs the picture resizer between in-memory buffers and checks the JPEG it writes, along with
 * format recognition from the leading bytes. Several tests build a source picture, pass it through
 * Redimensiona and examine the decoded size, pixels and quantiser; those on positions and refusals
 * call the functions directly. GravaJPEG and LeJPEG talk to libjpeg themselves. JPEG is lossy, so
 * colours are compared through Perto, at points chosen with the block grid in mind.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <csetjmp>
#include <cstdlib>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "util/RedimensionaImagem.h"

extern "C" {
#include <jpeglib.h>
}

namespace {

// ---- JPEG through libjpeg, independent of the code under test ----

struct TErro {
  // Must stay the first member: libjpeg holds a pointer to this part, and Falha casts that pointer
  // back to the whole TErro.
  jpeg_error_mgr Padrao;
  std::jmp_buf Volta;
};

// libjpeg requires that error_exit does not return, and its default handler ends the process. The
// jump makes the caller's setjmp return 1, so its clean-up branch runs.
void Falha(j_common_ptr c) { std::longjmp(reinterpret_cast<TErro*>(c->err)->Volta, 1); }

QByteArray GravaJPEG(const QImage& img, int qualidade) {
  jpeg_compress_struct c{};
  TErro erro{};
  // Set before jpeg_create_compress, which can already raise an error. jpeg_std_error fills in
  // every handler, so error_exit is replaced after it.
  c.err = jpeg_std_error(&erro.Padrao);
  erro.Padrao.error_exit = Falha;
  unsigned char* mem = nullptr;
  unsigned long tam = 0;
  if (setjmp(erro.Volta)) {
    jpeg_destroy_compress(&c);
    std::free(mem);
    return {};
  }
  jpeg_create_compress(&c);
  // With a null pointer and size 0 libjpeg allocates the buffer itself and enlarges it as needed;
  // the caller has to release it with free.
  jpeg_mem_dest(&c, &mem, &tam);
  c.image_width = static_cast<JDIMENSION>(img.width());
  c.image_height = static_cast<JDIMENSION>(img.height());
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // Takes its defaults from in_color_space, which must be set by now, and resets the tables, so
  // the quality comes after it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, qualidade, TRUE);
  jpeg_start_compress(&c, TRUE);
  const QImage rgb = img.convertToFormat(QImage::Format_RGB888);
  while (c.next_scanline < c.image_height) {
    auto* linha = const_cast<JSAMPLE*>(rgb.constScanLine(static_cast<int>(c.next_scanline)));
    jpeg_write_scanlines(&c, &linha, 1);
  }
  // Flushes the last bytes and stores the final address and size in mem and tam, which are not to
  // be read earlier.
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  QByteArray r(reinterpret_cast<const char*>(mem), static_cast<qsizetype>(tam));
  std::free(mem);
  return r;
}

struct TJPEGLido {
  bool Ok = false;
  QImage Imagem;
  int QuantDC = 0;  // first entry of the luminance quantisation table
};

TJPEGLido LeJPEG(const QByteArray& dados) {
  TJPEGLido r;
  jpeg_decompress_struct c{};
  TErro erro{};
  c.err = jpeg_std_error(&erro.Padrao);
  erro.Padrao.error_exit = Falha;
  if (setjmp(erro.Volta)) {
    jpeg_destroy_decompress(&c);
    // A fresh value instead of r, so a failure halfway does not hand out a partly filled picture.
    return TJPEGLido{};
  }
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, reinterpret_cast<const unsigned char*>(dados.constData()), static_cast<unsigned long>(dados.size()));
  jpeg_read_header(&c, TRUE);
  r.QuantDC = c.quant_tbl_ptrs[0] ? c.quant_tbl_ptrs[0]->quantval[0] : 0;
  // Goes between the header, which sets the default colour space, and the start call, which fixes
  // the output size and format.
  c.out_color_space = JCS_RGB;
  jpeg_start_decompress(&c);
  r.Imagem = QImage(static_cast<int>(c.output_width), static_cast<int>(c.output_height), QImage::Format_RGB888);
  while (c.output_scanline < c.output_height) {
    JSAMPROW linha = r.Imagem.scanLine(static_cast<int>(c.output_scanline));
    jpeg_read_scanlines(&c, &linha, 1);
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
  r.Ok = true;
  return r;
}

// The luminance DC quantiser libjpeg writes for a quality (its standard table scaled).
int QuantDCPara(int qualidade) {
  // Quality 80 gives a scale of 40 and (16 * 40 + 50) / 100 = 6; quality 95 gives 10 and then 2.
  // At 100 the scale is 0 and the floor of 1 applies. qualidade must be at least 1, as the lower
  // branch divides by it.
  const int escala = qualidade < 50 ? 5000 / qualidade : 200 - qualidade * 2;
  return std::max(1, (16 * escala + 50) / 100);
}

QImage Quadro(int w, int h, QColor cor) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(cor);
  return img;
}

QByteArray EmFormato(const QImage& img, const char* formato) {
  QByteArray b;
  QBuffer buf(&b);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, formato);
  return b;
}

// Compares channel by channel and ignores alpha; tol is the largest difference accepted in each
// channel.
bool Perto(QColor a, QColor b, int tol = 12) {
  return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
         std::abs(a.blue() - b.blue()) <= tol;
}

// Decodes whatever was written, so an empty output comes back with Ok false. The resizer's own
// answer goes to ok when given, and its exceptions pass through.
TJPEGLido Redimensiona(const QByteArray& origem, int w, int h, TColor fundo, int tipo, bool* ok = nullptr) {
  QByteArray saida;
  QBuffer in(const_cast<QByteArray*>(&origem));
  in.open(QIODevice::ReadOnly);
  QBuffer out(&saida);
  out.open(QIODevice::WriteOnly);
  const bool r = RedimensionaImagem(in, out, w, h, fundo, tipo);
  if (ok) *ok = r;
  return LeJPEG(saida);
}

TEST(RedimensionaImagem, MenorQueATelaFicaCentradoSemEscala) {
  const QColor vermelho(220, 30, 30);
  const TJPEGLido r = Redimensiona(GravaJPEG(Quadro(100, 50, vermelho), 95), 200, 200, 0, tiJPEG);
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(r.Imagem.size(), QSize(200, 200));
  // The source was written at 95, whose DC quantiser is 2; finding 6 shows the output was encoded
  // anew at 80.
  EXPECT_EQ(r.QuantDC, QuantDCPara(80));
  // Picture at (50, 75) to (149, 124); black around it.
  EXPECT_TRUE(Perto(r.Imagem.pixelColor(100, 100), vermelho));
  // The 16-pixel block around (57, 82) starts at x = 48 and takes in two black columns; the one
  // around (142, 117) runs to y = 127, past the picture's last row, 124. Mixed blocks lose more,
  // hence the tolerance of 20.
  EXPECT_TRUE(Perto(r.Imagem.pixelColor(57, 82), vermelho, 20));
  EXPECT_TRUE(Perto(r.Imagem.pixelColor(142, 117), vermelho, 20));
  // Points outside the picture, in JPEG blocks that hold none of it.
  for (QPoint p : {QPoint(45, 100), QPoint(165, 100), QPoint(100, 60), QPoint(100, 140), QPoint(2, 2)})
    EXPECT_TRUE(Perto(r.Imagem.pixelColor(p), Qt::black)) << p.x() << "," << p.y();
}

TEST(RedimensionaImagem, MaiorQueATelaEsticaNaTelaInteira) {
  // Left half blue, right half green: stretched to 200 x 200, the halves keep their sides.
  QImage img(400, 100, QImage::Format_RGB32);
  img.fill(QColor(20, 40, 220));
  for (int y = 0; y < 100; ++y)
    for (int x = 200; x < 400; ++x) img.setPixelColor(x, y, QColor(30, 200, 40));
  // Width is halved and height doubled, so the colour border moves from x = 200 to 100. Kept in
  // proportion, the picture would cover only 50 rows and the white background would show at rows 3
  // and 196.
  const TJPEGLido r = Redimensiona(GravaJPEG(img, 95), 200, 200, 0xFFFFFF, tiJPEG);
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(r.Imagem.size(), QSize(200, 200));
  for (int y : {3, 100, 196}) {
    EXPECT_TRUE(Perto(r.Imagem.pixelColor(40, y), QColor(20, 40, 220))) << y;
    EXPECT_TRUE(Perto(r.Imagem.pixelColor(160, y), QColor(30, 200, 40))) << y;
  }
}

TEST(RedimensionaImagem, PNGDetectadoEAlfaIgnorado) {
  QImage img(40, 20, QImage::Format_ARGB32);
  img.fill(QColor(250, 200, 0, 0));  // fully transparent yellow: drawn as yellow
  const QByteArray png = EmFormato(img, "PNG");
  bool ok = false;
  // The unknown type forces detection by signature. Blending the transparent pixels would show the
  // blue background at the centre.
  const TJPEGLido r = Redimensiona(png, 60, 60, 0x00FF0000 /* blue, 0x00BBGGRR */, tiDesconhecido, &ok);
  ASSERT_TRUE(ok);
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(r.Imagem.size(), QSize(60, 60));
  EXPECT_TRUE(Perto(r.Imagem.pixelColor(30, 30), QColor(250, 200, 0)));
  EXPECT_TRUE(Perto(r.Imagem.pixelColor(2, 2), QColor(0, 0, 255)));
}

TEST(RedimensionaImagem, BMPECorDeSistema) {
  const QByteArray bmp = EmFormato(Quadro(32, 32, QColor(10, 120, 10)), "BMP");
  // 0xFF000005: the system window colour, white. The picture fills the 16-pixel blocks 16 to 47.
  const TJPEGLido r = Redimensiona(bmp, 64, 64, static_cast<TColor>(0xFF000005u), tiBMP);
  ASSERT_TRUE(r.Ok);
  EXPECT_TRUE(Perto(r.Imagem.pixelColor(32, 32), QColor(10, 120, 10)));
  EXPECT_TRUE(Perto(r.Imagem.pixelColor(1, 1), Qt::white));
}

TEST(RedimensionaImagem, GIFDaApenasOFundo) {
  bool ok = false;
  // Ten bytes hold no picture data, so success here depends on the GIF being recognised but not
  // decoded. The length is explicit because of the zero bytes.
  const TJPEGLido r = Redimensiona(QByteArray("GIF89a\x01\x00\x01\x00", 10), 16, 8, 0x0000FF, tiDesconhecido, &ok);
  ASSERT_TRUE(ok);
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(r.Imagem.size(), QSize(16, 8));
  EXPECT_TRUE(Perto(r.Imagem.pixelColor(8, 4), QColor(255, 0, 0)));
}

TEST(RedimensionaImagem, TextoNaoEImagem) {
  QByteArray saida;
  QByteArray texto("apenas um texto qualquer");
  QBuffer in(&texto);
  in.open(QIODevice::ReadOnly);
  QBuffer out(&saida);
  out.open(QIODevice::WriteOnly);
  // An unrecognised format is answered with false; the exception is for data that contradicts a
  // stated type.
  EXPECT_FALSE(RedimensionaImagem(in, out, 50, 50, 0, tiDesconhecido));
  EXPECT_TRUE(saida.isEmpty());
  // Stated as a JPEG, the decoder refuses it and nothing is written.
  in.seek(0);
  EXPECT_THROW(RedimensionaImagem(in, out, 50, 50, 0, tiJPEG), EInOutError);
  EXPECT_TRUE(saida.isEmpty());
  in.seek(0);
  EXPECT_THROW(RedimensionaImagem(in, out, 50, 50, 0, tiPNG), EInOutError);
  EXPECT_TRUE(saida.isEmpty());
}

TEST(RedimensionaImagem, LeDaPosicaoAtualEEscreveNaDoDestino) {
  const QByteArray jpeg = GravaJPEG(Quadro(8, 8, Qt::white), 90);
  QByteArray origem = QByteArray("prefixo") + jpeg;
  QBuffer in(&origem);
  in.open(QIODevice::ReadOnly);
  // Skips the 7 bytes of "prefixo", so both calls must work from the current position and not from
  // 0.
  in.seek(7);
  EXPECT_EQ(IdentificaImagem(in), tiJPEG);
  EXPECT_EQ(in.pos(), 7);
  QByteArray saida("cabecalho");
  QBuffer out(&saida);
  out.open(QIODevice::ReadWrite);
  // The buffer opens at position 0; without this seek the JPEG would overwrite "cabecalho", whose
  // 9 bytes are skipped again before decoding.
  out.seek(saida.size());
  ASSERT_TRUE(RedimensionaImagem(in, out, 8, 8, 0, tiDesconhecido));
  EXPECT_TRUE(saida.startsWith("cabecalho"));
  const TJPEGLido r = LeJPEG(saida.mid(9));
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(r.Imagem.size(), QSize(8, 8));
}

TEST(IdentificaImagem, Assinaturas) {
  struct TCaso {
    QByteArray Dados;
    int Tipo;
  };
  // A signature counts only when complete: seven of the eight PNG bytes, or a JPEG start without
  // the third 0xFF, stay unknown.
  const std::vector<TCaso> casos = {
      {QByteArray("BM\x00\x00", 4), tiBMP},
      {QByteArray("GIF87a"), tiGIF},
      {QByteArray("\xFF\xD8\xFF\xE0", 4), tiJPEG},
      {QByteArray("\x89PNG\r\n\x1A\n", 8), tiPNG},
      {QByteArray("\x89PNG\r\n\x1A", 7), tiDesconhecido},
      {QByteArray("\xFF\xD8\x00", 3), tiDesconhecido},
      {QByteArray(), tiDesconhecido},
  };
  for (const TCaso& c : casos) {
    QByteArray d = c.Dados;
    QBuffer b(&d);
    b.open(QIODevice::ReadOnly);
    EXPECT_EQ(IdentificaImagem(b), c.Tipo) << c.Dados.toHex().toStdString();
    EXPECT_EQ(b.pos(), 0);
  }
}

TEST(RedimensionaImagem, TelaDeTamanhoInvalido) {
  const QByteArray jpeg = GravaJPEG(Quadro(8, 8, Qt::white), 90);
  QByteArray saida;
  QBuffer in(const_cast<QByteArray*>(&jpeg));
  in.open(QIODevice::ReadOnly);
  QBuffer out(&saida);
  out.open(QIODevice::WriteOnly);
  EXPECT_THROW(RedimensionaImagem(in, out, 0, 10, 0, tiJPEG), EInOutError);
  EXPECT_TRUE(saida.isEmpty());
}

}  // namespace
