/*
 * Lays out the printed DANFE of an electronic invoice as a portrait A4 report. The constructor
 * takes the note and the options, wraps the long texts first because band heights depend on their
 * line counts, and then registers bands whose draw functions append text, frames, lines and fills
 * in millimetres. Those functions run later, when the report handed out by Relatorio() is
 * produced, and they read the note, the wrapped texts and the current item through one shared
 * TDados. The TDanfeRelatorio must therefore outlive any use of its report. Band heights and the
 * offsets inside the draw functions are separate sums that have to be changed together.
 */
#include "libs/QuarnKovoNfeDanfe/DanfeLayout.h"

#include <zint.h>

#include <QDateTime>
#include <QFontMetricsF>
#include <stdexcept>

#include "platform/data/ClientDataSet.h"
#include "platform/report/RLBand.h"
#include "platform/report/RLElement.h"

namespace {

// The widths in kColunas add up to exactly this value, and the boxes of the header and title rows
// are also sized to fill it, so changing it alone leaves gaps or overlaps.
constexpr double kLargura = 200;    // A4 less 5 mm each side
constexpr double kFonteItem = 5.5;  // points
// Used both for the row height and for the step between description lines, so the two stay in
// agreement.
constexpr double kLinhaItem = 2.6;  // mm per line of an item

// An element that draws what its function appends.
class TDanfeDesenho : public TRLElement {
 public:
  using TDesenha = std::function<void(std::vector<TRLDrawItem>&, double x, double y)>;
  // The function is stored and called on later evaluations, so whatever it captures must still
  // exist then. Locals of the constructor have to be captured by value.
  TDanfeDesenho(TRLContainer* parent, const QString& name, TDesenha desenha)
      : TRLElement(parent, name), m_desenha(std::move(desenha)) {}
  // A BeforePrint handler can suppress the drawing by clearing the flag. The text it may set in t
  // is ignored, because the content comes entirely from the stored function.
  void Evaluate(std::vector<TRLDrawItem>& items, double x, double y) override {
    QString t;
    bool imprime = true;
    if (BeforePrint) BeforePrint(*this, t, imprime);
    if (imprime) m_desenha(items, x, y);
  }

 private:
  TDesenha m_desenha;
};

QFont Fonte(double pontos, bool negrito = false) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPointSizeF(pontos);
  f.setBold(negrito);
  return f;
}

// Like the other small drawing helpers, it only appends an item to the list, with position and
// size in millimetres. Order matters only as the order of the items in that list.
void Texto(std::vector<TRLDrawItem>& v, double x, double y, double w, double h, const QString& t, const QFont& f,
           int flags = Qt::AlignLeft | Qt::AlignVCenter, QColor cor = Qt::black) {
  TRLDrawItem i;
  i.Kind = TRLDrawItem::dkText;
  i.Rect = QRectF(x, y, w, h);
  i.Text = t;
  i.Font = f;
  i.Flags = flags;
  i.Color = cor;
  v.push_back(std::move(i));
}

void Quadro(std::vector<TRLDrawItem>& v, double x, double y, double w, double h) {
  TRLDrawItem i;
  i.Kind = TRLDrawItem::dkFrame;
  i.Rect = QRectF(x, y, w, h);
  v.push_back(std::move(i));
}

void Linha(std::vector<TRLDrawItem>& v, double x1, double y1, double x2, double y2, double pena = 0.2) {
  TRLDrawItem i;
  i.Kind = TRLDrawItem::dkLine;
  // The rectangle carries the two end points, not an area: a vertical line has zero width and a
  // horizontal one zero height. Normalising it or discarding empty rectangles would lose lines.
  i.Rect = QRectF(QPointF(x1, y1), QPointF(x2, y2));
  i.PenWidth = pena;
  v.push_back(std::move(i));
}

// A field box: its caption in small capitals at the top, the value below.
void Campo(std::vector<TRLDrawItem>& v, double x, double y, double w, double h, const QString& rotulo,
           const QString& valor, int alinha = Qt::AlignLeft, double pontos = 7.5, bool negrito = false) {
  // The caption takes the top 2.4 mm and the value gets the rest less a small margin: in a 7 mm
  // box the value runs from 2.4 to 6.8 mm. An empty value leaves a captioned blank box, which the
  // receipt stub uses for the handwritten fields.
  Quadro(v, x, y, w, h);
  Texto(v, x + 0.6, y + 0.2, w - 1.2, 2.4, rotulo, Fonte(4.5));
  Texto(v, x + 0.6, y + 2.4, w - 1.2, h - 2.6, valor, Fonte(pontos, negrito), alinha | Qt::AlignVCenter);
}

// The title occupies 3 mm, and callers move y down by that much before drawing the boxes under it.
void Secao(std::vector<TRLDrawItem>& v, double x, double y, const QString& titulo) {
  Texto(v, x, y, kLargura, 3, titulo, Fonte(5.5, true));
}

// Word-wrapped lines of a text within a width (mm) in a font.
QStringList Quebra(const QString& texto, const QFont& f, double largura) {
  QFont fm = f;
  fm.setPointSizeF(f.pointSizeF() * 4);  // measured at 4x and scaled back: points to mm
  const QFontMetricsF m(fm);
  // Millimetres become inches, then points, then device pixels at the font's resolution, with the
  // same factor of 4 as the measuring font. At 96 dpi, 127 mm is 5 inches, 360 points, 1440 after
  // scaling and 1920 pixels. The 4 here and the 4 in the font size must stay equal.
  const double limite = largura / 25.4 * 72 * 4 * m.fontDpi() / 72.0;
  QStringList linhas;
  // Each line break in the text starts a new paragraph, and an empty paragraph still yields one
  // empty line. The result therefore has at least one entry, even for an empty text.
  for (const QString& paragrafo : texto.split(QLatin1Char('\n'))) {
    QString atual;
    for (const QString& palavra : paragrafo.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      const QString tentativa = atual.isEmpty() ? palavra : atual + QLatin1Char(' ') + palavra;
      // Words are added greedily until the next one would pass the limit. A single word wider than
      // the limit is not split: it gets a line of its own and may run past the width. Runs of
      // spaces collapse to one.
      if (!atual.isEmpty() && m.horizontalAdvance(tentativa) > limite) {
        linhas << atual;
        atual = palavra;
      } else {
        atual = tentativa;
      }
    }
    linhas << atual;
  }
  return linhas;
}

// Lets the formatting functions accept input with or without punctuation, since they decide by the
// number of digits.
QString Digitos(const QString& s) {
  QString r;
  for (QChar c : s)
    if (c.isDigit()) r += c;
  return r;
}

// The digit count chooses the mask: 14 digits give the CNPJ form and 11 the CPF form, so
// "12345678901" becomes "123.456.789-01". Any other length, including empty, comes back exactly as
// received, with its own punctuation.
QString FormataDocumento(const QString& doc) {
  const QString d = Digitos(doc);
  if (d.size() == 14)
    return QStringLiteral("%1.%2.%3/%4-%5").arg(d.mid(0, 2), d.mid(2, 3), d.mid(5, 3), d.mid(8, 4), d.mid(12, 2));
  if (d.size() == 11) return QStringLiteral("%1.%2.%3-%4").arg(d.mid(0, 3), d.mid(3, 3), d.mid(6, 3), d.mid(9, 2));
  return doc;
}

// Groups of four characters separated by spaces, so a key of 44 digits prints as 11 groups. A last
// group may be shorter if the length is not a multiple of four.
QString FormataChave(const QString& chave) {
  QStringList g;
  for (int i = 0; i < chave.size(); i += 4) g << chave.mid(i, 4);
  return g.join(QLatin1Char(' '));
}

QString FormataNumeroNota(const QString& nNF) {
  // Zero padding to nine digits makes the three fixed cuts valid: "1234" becomes "000001234" and
  // then "000.001.234". A text that is not a number converts to 0 and prints as "000.000.000".
  const QString d = QStringLiteral("%1").arg(nNF.toLongLong(), 9, 10, QLatin1Char('0'));
  return QStringLiteral("%1.%2.%3").arg(d.mid(0, 3), d.mid(3, 3), d.mid(6, 3));
}

QString DataXml(const QString& dh, bool hora = false) {
  if (dh.isEmpty()) return {};
  QDateTime t = QDateTime::fromString(dh, Qt::ISODate);
  // When the whole text does not parse as a date and time, its first ten characters are tried as a
  // plain date. That can supply a date but no time, so a request for the hour then gives an empty
  // text.
  if (!t.isValid()) {
    const QDate d = QDate::fromString(dh.left(10), Qt::ISODate);
    return d.isValid() && !hora ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
  }
  // The local time of the issuer, as written in the document.
  const QDateTime local = QDateTime(t.date(), t.time());
  return local.toString(hora ? QStringLiteral("HH:mm:ss") : QStringLiteral("dd/MM/yyyy"));
}

// Eight digits get the hyphen after the fifth, as in "01310100" to "01310-100". Anything else is
// returned unchanged.
QString FormataCep(const QString& cep) {
  const QString d = Digitos(cep);
  return d.size() == 8 ? d.left(5) + QLatin1Char('-') + d.mid(5) : cep;
}

// Codes 0 to 4 index the table, so its order must follow the codes. Code 9 is handled apart
// because it is not contiguous, and an unknown or empty code is printed as it came.
QString ModalidadeFrete(const QString& m) {
  static const char* nomes[] = {"0-Por conta do Remetente", "1-Por conta do Destinatário", "2-Por conta de Terceiros",
                                "3-Próprio por conta do Remetente", "4-Próprio por conta do Destinatário"};
  bool ok = false;
  const int i = m.toInt(&ok);
  if (ok && i >= 0 && i <= 4) return QString::fromUtf8(nomes[i]);
  if (m == QLatin1String("9")) return QStringLiteral("9-Sem Transporte");
  return m;
}

// The bars of the Code-128 symbol of the key (set C: digits in pairs), scaled into the box.
void CodigoBarras(std::vector<TRLDrawItem>& v, const QString& chave, double x, double y, double w, double h) {
  zint_symbol* s = ZBarcode_Create();
  if (!s) throw std::runtime_error("Sem memória para o código de barras.");
  s->symbology = BARCODE_CODE128;
  // Without the readable text, white space and border, the vector holds just the bars and the
  // scaling below can fill the box exactly. The key is printed as text in its own field.
  s->show_hrt = 0;
  s->height = 50;
  s->whitespace_width = 0;
  s->border_width = 0;
  const QByteArray dados = chave.toLatin1();
  const int r = ZBarcode_Encode_and_Buffer_Vector(s, reinterpret_cast<const unsigned char*>(dados.constData()),
                                                  static_cast<int>(dados.size()), 0);
  // Codes below ZINT_ERROR are warnings and the symbol is still used.
  if (r >= ZINT_ERROR || !s->vector) {
    // The message lives inside the symbol, so it is copied before the symbol is deleted. Each path
    // out after creation has to delete the symbol itself, as no guard object owns it.
    const QString erro = QString::fromLatin1(s->errtxt);
    ZBarcode_Delete(s);
    throw std::runtime_error(QStringLiteral("Código de barras da chave %1: %2").arg(chave, erro).toStdString());
  }
  // The two axes are scaled independently: stretching the height is harmless, while one common
  // factor across the width keeps the proportions between bars and gaps that a reader depends on.
  const double escalaX = w / s->vector->width;
  const double escalaY = h / s->vector->height;
  for (zint_vector_rect* b = s->vector->rectangles; b; b = b->next) {
    TRLDrawItem i;
    i.Kind = TRLDrawItem::dkFill;
    i.Rect = QRectF(x + b->x * escalaX, y + b->y * escalaY, b->width * escalaX, b->height * escalaY);
    v.push_back(std::move(i));
  }
  ZBarcode_Delete(s);
}

struct TColuna {
  const char* Rotulo;
  double Largura;
  int Alinha;
};

// The position in this table is significant: the detail band lists its values in the same order
// and treats index 1 as the wrapped description. A column added, removed or moved here needs the
// same change there, with the widths still adding up to 200.
const TColuna kColunas[] = {
    {"CÓDIGO PRODUTO", 16, Qt::AlignLeft}, {"DESCRIÇÃO DO PRODUTO / SERVIÇO", 52, Qt::AlignLeft},
    {"NCM/SH", 13, Qt::AlignHCenter},      {"O/CST", 9, Qt::AlignHCenter},
    {"CFOP", 8, Qt::AlignHCenter},         {"UN", 7, Qt::AlignHCenter},
    {"QUANT.", 14, Qt::AlignRight},        {"VALOR UNIT.", 15, Qt::AlignRight},
    {"VALOR TOTAL", 15, Qt::AlignRight},   {"B.CÁLC ICMS", 14, Qt::AlignRight},
    {"VALOR ICMS", 12, Qt::AlignRight},    {"VALOR IPI", 11, Qt::AlignRight},
    {"% ICMS", 7, Qt::AlignRight},         {"% IPI", 7, Qt::AlignRight},
};

}  // namespace

// Turns a number with a decimal point into Brazilian notation: "1234567.891" with 2 places becomes
// "1.234.567,89". Empty input stays empty, so an absent value prints blank and not as zero, and
// text that is not a number is returned unchanged. With 0 places no comma is written.
QString FormataNumeroDanfe(const QString& valorXml, int casas, bool separadorMilhar) {
  if (valorXml.trimmed().isEmpty()) return {};
  bool ok = false;
  const double v = valorXml.toDouble(&ok);
  if (!ok) return valorXml;
  // The sign is taken off before grouping and put back at the end. Left in place it would count as
  // a digit, and "-123456" would come out as "-.123.456".
  QString s = QString::number(v < 0 ? -v : v, 'f', casas);
  QString inteira = s.section(QLatin1Char('.'), 0, 0);
  const QString fracao = s.section(QLatin1Char('.'), 1, 1);
  if (separadorMilhar)
    for (int i = static_cast<int>(inteira.size()) - 3; i > 0; i -= 3) inteira.insert(i, QLatin1Char('.'));
  return (v < 0 ? QStringLiteral("-") : QString()) + inteira + (casas > 0 ? QLatin1Char(',') + fracao : QString());
}

// Held on the heap by TDanfeRelatorio, so its address stays fixed for the draw functions that keep
// a raw pointer to it.
struct TDanfeRelatorio::TDados {
  TDanfeNota Nota;
  TDanfeOpcoes Op;
  // Entry i belongs to item i of Nota.Itens, and the IDX field of the data set carries that same
  // i.
  std::vector<QStringList> Descricoes;  // the wrapped description of each item
  QStringList Adicionais;               // the wrapped additional information
  TClientDataSet Itens;
  // Declared after the data set it points to, so it is destroyed first, while that data set still
  // exists.
  TRLReport Rel;
  // N formats money with two fixed decimals, while Q uses the configurable number of places for
  // quantities and unit values.
  QString N(const QString& v) const { return FormataNumeroDanfe(v, 2, Op.SeparadorMilhar); }
  QString Q(const QString& v) const { return FormataNumeroDanfe(v, Op.CasasDecimais, Op.SeparadorMilhar); }
};

TDanfeRelatorio::TDanfeRelatorio(TDanfeNota nota, TDanfeOpcoes opcoes) : d(std::make_unique<TDados>()) {
  d->Nota = std::move(nota);
  d->Op = std::move(opcoes);
  // From here on the stored copies are read, because the parameters nota and opcoes have been
  // moved from.
  const TDanfeNota& n = d->Nota;
  TDados* D = d.get();

  // The 0.8 mm matches the margin taken off when the description lines are drawn. If the two
  // differed, the lines would be broken for another width than the one they print in.
  const double largDescr = kColunas[1].Largura - 0.8;
  for (const TDanfeItem& it : n.Itens) {
    QString descr = it.xProd;
    if (!it.infAdProd.isEmpty()) descr += QStringLiteral(" - ") + it.infAdProd;
    if (d->Op.ICMSSTNaDescricao && !it.vICMSST.isEmpty())
      descr += QStringLiteral(" - BC ICMS-ST R$ %1 - ICMS-ST R$ %2").arg(d->N(it.vBCST), d->N(it.vICMSST));
    d->Descricoes.push_back(Quebra(descr, Fonte(kFonteItem), largDescr));
  }
  // The data set holds just an index per item; it gives the detail band one record for each item
  // while the real values stay in the note. The field must be defined before CreateDataSet.
  d->Itens.FieldDefs().Add("IDX", ftInteger);
  d->Itens.CreateDataSet();
  for (int i = 0; i < static_cast<int>(n.Itens.size()); ++i) {
    d->Itens.Append();
    d->Itens.FieldByName("IDX")->SetAsInteger(i);
    d->Itens.Post();
  }
  // Appending leaves the cursor on the last record, so it is moved back to the first item.
  d->Itens.First();

  TRLReport& r = d->Rel;
  r.SetName(QStringLiteral("rlrDanfe"));
  r.SetTitle(QStringLiteral("DANFE %1").arg(n.Chave));
  r.SetOrientation(poPortrait);
  r.SetMargins(5, 5, 5, 5);
  r.SetFont(Fonte(7));
  r.SetDataSet(&d->Itens);

  // Receipt stub, first page only.
  TRLBand* canhoto = r.AddBand(btHeader, QStringLiteral("rlbCanhoto"), 20);
  canhoto->BeforePrint = [&r](TRLBand&, bool& imprime) { imprime = r.PageNumber() == 1; };
  new TDanfeDesenho(canhoto, QStringLiteral("rldCanhoto"), [D](std::vector<TRLDrawItem>& v, double x, double y) {
    const TDanfeNota& n = D->Nota;
    Quadro(v, x, y, 160, 8);
    Texto(v, x + 0.6, y + 0.3, 158, 7.4,
          QStringLiteral(
              "RECEBEMOS DE %1 OS PRODUTOS E/OU SERVIÇOS CONSTANTES DA NOTA FISCAL ELETRÔNICA INDICADA AO LADO")
              .arg(n.emitNome),
          Fonte(5.5), Qt::AlignLeft | Qt::AlignVCenter);
    Campo(v, x, y + 8, 40, 8, QStringLiteral("DATA DE RECEBIMENTO"), {});
    Campo(v, x + 40, y + 8, 120, 8, QStringLiteral("IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR"), {});
    Quadro(v, x + 160, y, 40, 16);
    Texto(v, x + 160, y + 0.5, 40, 5, QStringLiteral("NF-e"), Fonte(10, true), Qt::AlignHCenter | Qt::AlignVCenter);
    Texto(v, x + 160, y + 5.5, 40, 5, QStringLiteral("Nº %1").arg(FormataNumeroNota(n.nNF)), Fonte(8, true),
          Qt::AlignHCenter | Qt::AlignVCenter);
    Texto(v, x + 160, y + 10.5, 40, 5, QStringLiteral("Série %1").arg(n.serie.rightJustified(3, QLatin1Char('0'))),
          Fonte(8, true), Qt::AlignHCenter | Qt::AlignVCenter);
    // A dashed cutting line: dashes of 1 mm every 2 mm across the width, 2 mm below the stub's
    // boxes and still inside the 20 mm band.
    for (double px = x; px < x + kLargura; px += 2) Linha(v, px, y + 18, px + 1, y + 18, 0.15);
  });

  // The header of every page.
  TRLBand* cab = r.AddBand(btHeader, QStringLiteral("rlbCabecalho"), 46);
  new TDanfeDesenho(cab, QStringLiteral("rldCabecalho"), [D](std::vector<TRLDrawItem>& v, double x, double y) {
    const TDanfeNota& n = D->Nota;
    const TDanfeEndereco& e = n.emitEnder;
    Quadro(v, x, y, 80, 31);
    Texto(v, x + 1, y + 1, 78, 5, QStringLiteral("IDENTIFICAÇÃO DO EMITENTE"), Fonte(4.5), Qt::AlignHCenter);
    // With a logo, the logo on the left and the texts beside it.
    double tx = x + 2, tw = 76;
    if (!D->Op.Logo.isNull()) {
      TRLDrawItem logo;
      logo.Kind = TRLDrawItem::dkImage;
      logo.Rect = QRectF(x + 1.5, y + 5, 23, 23);
      logo.Image = D->Op.Logo;
      v.push_back(std::move(logo));
      // The texts start 1.5 mm after the 23 mm logo and end at 79 mm, just inside the 80 mm frame.
      tx = x + 26;
      tw = 53;
    }
    const QStringList nome = Quebra(n.emitNome, Fonte(9, true), tw);
    double ly = y + 5;
    // At most two lines of the issuer's name are printed and any further ones are dropped, so that
    // the three address lines below still fit in the box. With a one-line name the address moves
    // up.
    for (const QString& l : nome.mid(0, 2)) {
      Texto(v, tx, ly, tw, 4.5, l, Fonte(9, true), Qt::AlignHCenter | Qt::AlignVCenter);
      ly += 4.5;
    }
    const QString linhas[] = {
        e.xLgr + (e.nro.isEmpty() ? QString() : QStringLiteral(", ") + e.nro) +
            (e.xCpl.isEmpty() ? QString() : QStringLiteral(" - ") + e.xCpl),
        e.xBairro + QStringLiteral(" - CEP ") + FormataCep(e.CEP),
        e.xMun + QStringLiteral(" - ") + e.UF + (e.fone.isEmpty() ? QString() : QStringLiteral(" - Fone: ") + e.fone)};
    for (const QString& l : linhas) {
      Texto(v, tx, ly + 1, tw, 3.5, l, Fonte(6.5), Qt::AlignHCenter | Qt::AlignVCenter);
      ly += 3.5;
    }
    // The DANFE box.
    Quadro(v, x + 80, y, 35, 31);
    Texto(v, x + 80, y + 0.5, 35, 5, QStringLiteral("DANFE"), Fonte(11, true), Qt::AlignHCenter | Qt::AlignVCenter);
    Texto(v, x + 81, y + 5.5, 33, 2.8, QStringLiteral("Documento Auxiliar da"), Fonte(5.5), Qt::AlignHCenter);
    Texto(v, x + 81, y + 8.1, 33, 2.8, QStringLiteral("Nota Fiscal Eletrônica"), Fonte(5.5), Qt::AlignHCenter);
    Texto(v, x + 83, y + 11.5, 22, 3, QStringLiteral("0 - ENTRADA"), Fonte(6));
    Texto(v, x + 83, y + 14.5, 22, 3, QStringLiteral("1 - SAÍDA"), Fonte(6));
    Quadro(v, x + 106, y + 12, 6, 5);
    Texto(v, x + 106, y + 12, 6, 5, n.tpNF, Fonte(9, true), Qt::AlignCenter);
    Texto(v, x + 80, y + 18.5, 35, 4, QStringLiteral("Nº %1").arg(FormataNumeroNota(n.nNF)), Fonte(8, true),
          Qt::AlignHCenter | Qt::AlignVCenter);
    Texto(v, x + 80, y + 22.5, 35, 4, QStringLiteral("Série %1").arg(n.serie.rightJustified(3, QLatin1Char('0'))),
          Fonte(8, true), Qt::AlignHCenter | Qt::AlignVCenter);
    // The sheet number and the total are marks taken from TRLPreparedPages, as this function has
    // no page total to print.
    Texto(v, x + 80, y + 26.5, 35, 4,
          QStringLiteral("Folha %1/%2").arg(TRLPreparedPages::PageMark(), TRLPreparedPages::LastPageMark()), Fonte(7),
          Qt::AlignHCenter | Qt::AlignVCenter);
    // Barcode, key and the consultation note.
    Quadro(v, x + 115, y, 85, 13);
    CodigoBarras(v, n.Chave, x + 119, y + 1.2, 77, 10.6);
    Campo(v, x + 115, y + 13, 85, 7, QStringLiteral("CHAVE DE ACESSO"), FormataChave(n.Chave), Qt::AlignHCenter, 6.5,
          true);
    Quadro(v, x + 115, y + 20, 85, 11);
    Texto(v, x + 116, y + 21, 83, 3, QStringLiteral("Consulta de autenticidade no portal nacional da NF-e"), Fonte(6.5),
          Qt::AlignHCenter);
    Texto(v, x + 116, y + 24.5, 83, 3, QStringLiteral("www.nfe.fazenda.gov.br/portal"), Fonte(6.5, true),
          Qt::AlignHCenter);
    Texto(v, x + 116, y + 28, 83, 3, QStringLiteral("ou no site da Sefaz Autorizadora"), Fonte(6.5), Qt::AlignHCenter);
    // Nature of the operation, protocol, registrations.
    Campo(v, x, y + 31, 115, 7, QStringLiteral("NATUREZA DA OPERAÇÃO"), n.natOp);
    // Without a protocol the field stays blank; otherwise the separator would be printed alone.
    Campo(v, x + 115, y + 31, 85, 7, QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"),
          n.nProt.isEmpty()
              ? QString()
              : n.nProt + QStringLiteral(" - ") + DataXml(n.dhRecbto) + QLatin1Char(' ') + DataXml(n.dhRecbto, true),
          Qt::AlignHCenter);
    Campo(v, x, y + 38, 67, 7, QStringLiteral("INSCRIÇÃO ESTADUAL"), n.emitIE);
    Campo(v, x + 67, y + 38, 67, 7, QStringLiteral("INSCRIÇÃO ESTADUAL DO SUBST. TRIBUT."), n.emitIEST);
    Campo(v, x + 134, y + 38, 66, 7, QStringLiteral("CNPJ"), FormataDocumento(n.emitCNPJ));
  });

  // Recipient, invoice, taxes and carrier: first page.
  const int porLinha = 6;
  // Division rounded up to whole rows of six: 7 instalments give (7 + 5) / 6 = 2 rows.
  const int linhasDup = n.Duplicatas.empty() ? 0 : static_cast<int>((n.Duplicatas.size() + porLinha - 1) / porLinha);
  // Zero removes the whole section when there are neither instalments nor an invoice number.
  // Otherwise it is 4 mm of heading and spacing plus 7 mm per row, with at least one row for the
  // invoice line: 11 mm for up to six instalments, 18 mm for seven.
  const double altDup = n.Duplicatas.empty() && n.nFat.isEmpty() ? 0 : 3 + 1 + std::max(1, linhasDup) * 7.0;
  // The terms follow the steps of y in the draw function below: recipient, invoice, taxes, carrier
  // and 1 mm of space. It gives 66 mm plus altDup, and a row added there must be added here too.
  const double altTitulo = 3 + 21 + altDup + 3 + 14 + 3 + 21 + 1;
  TRLBand* titulo = r.AddBand(btTitle, QStringLiteral("rlbQuadros"), altTitulo);
  new TDanfeDesenho(
      titulo, QStringLiteral("rldQuadros"), [D, altDup, porLinha](std::vector<TRLDrawItem>& v, double x, double y) {
        const TDanfeNota& n = D->Nota;
        const TDanfeEndereco& e = n.destEnder;
        Secao(v, x, y, QStringLiteral("DESTINATÁRIO / REMETENTE"));
        y += 3;
        Campo(v, x, y, 120, 7, QStringLiteral("NOME / RAZÃO SOCIAL"), n.destNome);
        Campo(v, x + 120, y, 45, 7, QStringLiteral("CNPJ / CPF"), FormataDocumento(n.destDoc), Qt::AlignHCenter);
        Campo(v, x + 165, y, 35, 7, QStringLiteral("DATA DA EMISSÃO"), DataXml(n.dhEmi), Qt::AlignHCenter);
        y += 7;
        Campo(v, x, y, 90, 7, QStringLiteral("ENDEREÇO"),
              e.xLgr + (e.nro.isEmpty() ? QString() : QStringLiteral(", ") + e.nro) +
                  (e.xCpl.isEmpty() ? QString() : QStringLiteral(" - ") + e.xCpl));
        Campo(v, x + 90, y, 45, 7, QStringLiteral("BAIRRO / DISTRITO"), e.xBairro);
        Campo(v, x + 135, y, 30, 7, QStringLiteral("CEP"), FormataCep(e.CEP), Qt::AlignHCenter);
        Campo(v, x + 165, y, 35, 7, QStringLiteral("DATA DA SAÍDA/ENTRADA"), DataXml(n.dhSaiEnt), Qt::AlignHCenter);
        y += 7;
        Campo(v, x, y, 80, 7, QStringLiteral("MUNICÍPIO"), e.xMun);
        Campo(v, x + 80, y, 35, 7, QStringLiteral("FONE / FAX"), e.fone);
        Campo(v, x + 115, y, 10, 7, QStringLiteral("UF"), e.UF, Qt::AlignHCenter);
        Campo(v, x + 125, y, 40, 7, QStringLiteral("INSCRIÇÃO ESTADUAL"), n.destIE);
        Campo(v, x + 165, y, 35, 7, QStringLiteral("HORA DA SAÍDA"), DataXml(n.dhSaiEnt, true), Qt::AlignHCenter);
        y += 7;
        if (altDup > 0) {
          Secao(v, x, y + 1, QStringLiteral("FATURA / DUPLICATAS"));
          y += 4;
          const double h = altDup - 4;
          Quadro(v, x, y, kLargura, h);
          // The invoice summary is printed just when there are no instalments, as both would
          // occupy the same first row.
          if (n.Duplicatas.empty()) {
            Texto(v, x + 1, y, 198, 7,
                  QStringLiteral("Fatura %1 - Valor original R$ %2 - Valor líquido R$ %3")
                      .arg(n.nFat, D->N(n.vOrig), D->N(n.vLiq)),
                  Fonte(7));
          }
          const double w = kLargura / porLinha;
          for (size_t i = 0; i < n.Duplicatas.size(); ++i) {
            const auto& dup = n.Duplicatas[i];
            // Fills the rows from left to right: the instalment with index 7 goes to column 1 of
            // row 1, at 33.3 mm across and 7 mm down.
            const double dx = x + (i % porLinha) * w, dy = y + (i / porLinha) * 7.0;
            Texto(v, dx + 1, dy + 0.3, w - 2, 2.2, QStringLiteral("Num. ") + dup.nDup, Fonte(5.5));
            Texto(v, dx + 1, dy + 2.5, w - 2, 2.2, QStringLiteral("Venc. ") + DataXml(dup.dVenc), Fonte(5.5));
            Texto(v, dx + 1, dy + 4.7, w - 2, 2.2, QStringLiteral("Valor R$ ") + D->N(dup.vDup), Fonte(5.5));
          }
          y += h;
        }
        Secao(v, x, y, QStringLiteral("CÁLCULO DO IMPOSTO"));
        y += 3;
        const QStringList r1{QStringLiteral("BASE DE CÁLC. DO ICMS"), QStringLiteral("VALOR DO ICMS"),
                             QStringLiteral("BASE DE CÁLC. ICMS S.T."), QStringLiteral("VALOR DO ICMS SUBST."),
                             QStringLiteral("V. TOTAL PRODUTOS")};
        const QStringList v1{D->N(n.vBC), D->N(n.vICMS), D->N(n.vBCST), D->N(n.vST), D->N(n.vProd)};
        // Captions and values are parallel lists, so their order must match. Five boxes of 40 mm
        // fill the width.
        for (int i = 0; i < 5; ++i) Campo(v, x + i * 40, y, 40, 7, r1[i], v1[i], Qt::AlignRight);
        y += 7;
        const QStringList r2{QStringLiteral("VALOR DO FRETE"),  QStringLiteral("VALOR DO SEGURO"),
                             QStringLiteral("DESCONTO"),        QStringLiteral("OUTRAS DESPESAS"),
                             QStringLiteral("VALOR TOTAL IPI"), QStringLiteral("V. TOTAL DA NOTA")};
        const QStringList v2{D->N(n.vFrete), D->N(n.vSeg), D->N(n.vDesc), D->N(n.vOutro), D->N(n.vIPI), D->N(n.vNF)};
        for (int i = 0; i < 6; ++i)
          Campo(v, x + i * (kLargura / 6), y, kLargura / 6, 7, r2[i], v2[i], Qt::AlignRight, 7.5, i == 5);
        y += 7;
        Secao(v, x, y, QStringLiteral("TRANSPORTADOR / VOLUMES TRANSPORTADOS"));
        y += 3;
        Campo(v, x, y, 70, 7, QStringLiteral("NOME / RAZÃO SOCIAL"), n.transpNome);
        Campo(v, x + 70, y, 30, 7, QStringLiteral("FRETE POR CONTA"), ModalidadeFrete(n.modFrete), Qt::AlignLeft, 5.5);
        Campo(v, x + 100, y, 20, 7, QStringLiteral("CÓDIGO ANTT"), n.rntc);
        Campo(v, x + 120, y, 20, 7, QStringLiteral("PLACA DO VEÍCULO"), n.placa);
        Campo(v, x + 140, y, 10, 7, QStringLiteral("UF"), n.placaUF, Qt::AlignHCenter);
        Campo(v, x + 150, y, 50, 7, QStringLiteral("CNPJ / CPF"), FormataDocumento(n.transpDoc));
        y += 7;
        Campo(v, x, y, 90, 7, QStringLiteral("ENDEREÇO"), n.transpEnder);
        Campo(v, x + 90, y, 50, 7, QStringLiteral("MUNICÍPIO"), n.transpMun);
        Campo(v, x + 140, y, 10, 7, QStringLiteral("UF"), n.transpUF, Qt::AlignHCenter);
        Campo(v, x + 150, y, 50, 7, QStringLiteral("INSCRIÇÃO ESTADUAL"), n.transpIE);
        y += 7;
        Campo(v, x, y, 30, 7, QStringLiteral("QUANTIDADE"), n.qVol, Qt::AlignRight);
        Campo(v, x + 30, y, 35, 7, QStringLiteral("ESPÉCIE"), n.esp);
        Campo(v, x + 65, y, 35, 7, QStringLiteral("MARCA"), n.marca);
        Campo(v, x + 100, y, 35, 7, QStringLiteral("NUMERAÇÃO"), n.nVol);
        // Weights use three decimals and thousands separators regardless of the report's number
        // options.
        Campo(v, x + 135, y, 32.5, 7, QStringLiteral("PESO BRUTO"), FormataNumeroDanfe(n.pesoB, 3, true),
              Qt::AlignRight);
        Campo(v, x + 167.5, y, 32.5, 7, QStringLiteral("PESO LÍQUIDO"), FormataNumeroDanfe(n.pesoL, 3, true),
              Qt::AlignRight);
      });

  // Items: the column heads on every page, one line per item.
  TRLBand* colunas = r.AddBand(btColumnHeader, QStringLiteral("rlbColunas"), 9.5);
  new TDanfeDesenho(colunas, QStringLiteral("rldColunas"), [](std::vector<TRLDrawItem>& v, double x, double y) {
    Secao(v, x, y + 0.5, QStringLiteral("DADOS DOS PRODUTOS / SERVIÇOS"));
    double cx = x;
    for (const TColuna& c : kColunas) {
      Quadro(v, cx, y + 3.5, c.Largura, 6);
      Texto(v, cx + 0.3, y + 3.5, c.Largura - 0.6, 6, QString::fromUtf8(c.Rotulo), Fonte(4.2),
            Qt::AlignHCenter | Qt::AlignVCenter);
      cx += c.Largura;
    }
  });
  TRLBand* detalhe = r.AddBand(btDetail, QStringLiteral("rlbItem"), kLinhaItem + 1);
  // One line per line of the description: a long description grows its item's row.
  detalhe->BeforePrint = [D](TRLBand& b, bool&) {
    const auto idx = static_cast<size_t>(D->Itens.FieldByName("IDX")->AsInteger());
    // Three description lines need 3 * 2.6 + 1 = 8.8 mm. The draw function computes the same
    // height again for its vertical and bottom lines, so both formulas must change together.
    b.SetHeight(static_cast<double>(std::max<qsizetype>(1, D->Descricoes.at(idx).size())) * kLinhaItem + 1);
  };
  new TDanfeDesenho(detalhe, QStringLiteral("rldItem"), [D](std::vector<TRLDrawItem>& v, double x, double y) {
    const auto idx = static_cast<size_t>(D->Itens.FieldByName("IDX")->AsInteger());
    const TDanfeItem& it = D->Nota.Itens.at(idx);
    const QStringList& descr = D->Descricoes.at(idx);
    const double h = static_cast<double>(std::max<qsizetype>(1, descr.size())) * kLinhaItem + 1;
    QString vUnCom = it.vUnCom, vProd = it.vProd;
    if (D->Op.ValorLiquido && !it.vDesc.isEmpty()) {
      // Net of the item's discount: the total less the discount, the unit value from it.
      const double liquido = it.vProd.toDouble() - it.vDesc.toDouble();
      const double q = it.qCom.toDouble();
      vProd = QString::number(liquido, 'f', 2);
      // A zero, empty or unreadable quantity would make the division meaningless, so the original
      // unit value is kept.
      if (q > 0) vUnCom = QString::number(liquido / q, 'f', 10);
    }
    // One value per entry of kColunas, in the same order. The second is left empty because the
    // description is drawn from its wrapped lines.
    const QString valores[] = {it.cProd,       QString(),     Digitos(it.NCM), it.CST,       it.CFOP,
                               it.uCom,        D->Q(it.qCom), D->Q(vUnCom),    D->N(vProd),  D->N(it.vBC),
                               D->N(it.vICMS), D->N(it.vIPI), D->N(it.pICMS),  D->N(it.pIPI)};
    double cx = x;
    int i = 0;
    for (const TColuna& c : kColunas) {
      // Each column draws its left edge over the full row height, and the line after the loop
      // closes the right side of the table.
      Linha(v, cx, y, cx, y + h, 0.15);
      if (i == 1) {
        for (qsizetype l = 0; l < descr.size(); ++l)
          Texto(v, cx + 0.4, y + 0.5 + l * kLinhaItem, c.Largura - 0.8, kLinhaItem, descr[l], Fonte(kFonteItem));
      } else {
        Texto(v, cx + 0.4, y + 0.5, c.Largura - 0.8, kLinhaItem, valores[i], Fonte(kFonteItem),
              c.Alinha | Qt::AlignVCenter);
      }
      ++i;
      cx += c.Largura;
    }
    Linha(v, cx, y, cx, y + h, 0.15);
    Linha(v, x, y + h, cx, y + h, 0.15);
  });

  // Additional information at the foot of the first page; what does not fit there follows the
  // items, under "DADOS ADICIONAIS (CONTINUAÇÃO)", in blocks that each fit a page.
  {
    QString info = n.infCpl;
    // The tax authority's text goes ahead of the taxpayer's. The optional parts each begin with a
    // line break, and trimming before the wrap removes the one left in front when nothing precedes
    // them.
    if (!n.infAdFisco.isEmpty()) info = n.infAdFisco + (info.isEmpty() ? QString() : QStringLiteral(" ") + info);
    if (!d->Op.RegimeEspecialST.isEmpty()) info += QStringLiteral("\n") + d->Op.RegimeEspecialST;
    if (!d->Op.Reimpressao.isEmpty()) info += QStringLiteral("\n") + d->Op.Reimpressao;
    if (!n.vTotTrib.isEmpty()) info += QStringLiteral("\nValor aproximado dos tributos: R$ ") + d->N(n.vTotTrib);
    d->Adicionais = Quebra(info.trimmed(), Fonte(5.5), 127);
  }
  // Eleven lines of 2.4 mm starting at 6.8 mm end at 33.2 mm, inside the frame that ends at 35 mm.
  // Being a constant expression also lets the footer's draw function use the value without
  // capturing it.
  constexpr int kLinhasRodape = 11, kLinhasBloco = 60;
  TRLBand* rodape = r.AddBand(btFooter, QStringLiteral("rlbDadosAdicionais"), 36);
  r.OnPageStarting = [rodape](TRLReport& rel) { rodape->SetVisible(rel.PageNumber() == 1); };
  new TDanfeDesenho(rodape, QStringLiteral("rldDadosAdicionais"), [D](std::vector<TRLDrawItem>& v, double x, double y) {
    Secao(v, x, y + 1, QStringLiteral("DADOS ADICIONAIS"));
    Quadro(v, x, y + 4, 130, 31);
    Texto(v, x + 0.6, y + 4.2, 128, 2.4, QStringLiteral("INFORMAÇÕES COMPLEMENTARES"), Fonte(4.5));
    double ly = y + 6.8;
    // Eleven lines fit and are all printed; with twelve, ten are printed and the eleventh position
    // goes to the note.
    const bool continua = D->Adicionais.size() > kLinhasRodape;
    for (const QString& l : D->Adicionais.mid(0, continua ? kLinhasRodape - 1 : kLinhasRodape)) {
      Texto(v, x + 1, ly, 128, 2.4, l, Fonte(5.5));
      ly += 2.4;
    }
    if (continua)
      Texto(v, x + 1, ly, 128, 2.4, QStringLiteral("(continua após os produtos)"), Fonte(5.5, true));
    Quadro(v, x + 130, y + 4, 70, 31);
    Texto(v, x + 130.6, y + 4.2, 68, 2.4, QStringLiteral("RESERVADO AO FISCO"), Fonte(4.5));
  });
  for (qsizetype ini = kLinhasRodape - 1, bloco = 0; ini + 1 < d->Adicionais.size(); ini += kLinhasBloco, ++bloco) {
    // The footer's last line is given to the "continues" note, so its line starts here.
    const QStringList linhas = d->Adicionais.mid(ini, kLinhasBloco);
    // The height covers the heading, the lines and a small margin: a full block of 60 lines takes
    // 149.5 mm.
    TRLBand* cont = r.AddBand(btSummary, QStringLiteral("rlbAdicionais%1").arg(bloco),
                              4 + static_cast<double>(linhas.size()) * 2.4 + 1.5);
    // The lines are captured by value because the local list is gone by the time the band is
    // drawn.
    new TDanfeDesenho(cont, QStringLiteral("rldAdicionais%1").arg(bloco),
                      [linhas](std::vector<TRLDrawItem>& v, double x, double y) {
                        Secao(v, x, y + 1, QStringLiteral("DADOS ADICIONAIS (CONTINUAÇÃO)"));
                        Quadro(v, x, y + 4, kLargura, static_cast<double>(linhas.size()) * 2.4 + 1);
                        double ly = y + 4.5;
                        for (const QString& l : linhas) {
                          Texto(v, x + 1, ly, kLargura - 2, 2.4, l, Fonte(5.5));
                          ly += 2.4;
                        }
                      });
  }

  // Watermarks: homologation, cancelled, reprint, the caller's text.
  QStringList marcas;
  if (n.tpAmb == QLatin1String("2")) marcas << QStringLiteral("SEM VALOR FISCAL");
  if (!d->Op.MarcaDagua.isEmpty()) marcas << d->Op.MarcaDagua.split(QLatin1Char('\n'));
  if (!marcas.isEmpty()) {
    // Attached to the column heads, the marks appear wherever that band is printed, starting 70 mm
    // below its top and so well outside its own height. Each text takes a 14 mm step, and the pale
    // grey keeps the item rows in the same area readable.
    new TDanfeDesenho(colunas, QStringLiteral("rldMarcaDagua"),
                      [marcas](std::vector<TRLDrawItem>& v, double x, double y) {
                        double my = y + 70;
                        for (const QString& m : marcas) {
                          Texto(v, x, my, kLargura, 12, m, Fonte(28, true), Qt::AlignCenter, QColor(200, 200, 200));
                          my += 14;
                        }
                      });
  }
}

// Defined here because destroying the unique_ptr needs the complete TDados, which is declared in
// this source alone.
TDanfeRelatorio::~TDanfeRelatorio() = default;

// The reference points into this object's own data and is valid only while the object lives.
TRLReport& TDanfeRelatorio::Relatorio() { return d->Rel; }
