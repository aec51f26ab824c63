#pragma once
// The NF-e database library's call interface (libQuarnKovoNfeDb.so), shared by the library and
// its callers.
//
// TNfeParam is a fixed binary block of 3,900 bytes, little-endian, read by offset. Integers are
// 32-bit, booleans one byte (0/1), DataHora an IEEE double of days since 30 December 1899. Each
// text is a counted 8-bit text: one length byte (0-255) and 255 character bytes in the ANSI code
// page (Latin-1 here); longer texts are cut. The header word holds a 32-bit handle naming the
// block's type (kNfeParamTipo), never an address.
//
// Export (extern "C"):
//   GeraNFeletronica(connection, technology, block, status, status capacity, description,
//     description capacity): builds the NF-e 4.00 of the note the block describes from the
//     billing tables, on the program's open Qt connection named by the first argument (UTF-16)
//     and inside the transaction the caller holds there, validates it against the official
//     schema and writes FAT_MOVIMENTO_NFE and the header's NF-e columns. 1 on success; 0 with
//     the status and description (counted texts, at most the capacity) set on failure, having
//     written nothing.
#include <cstddef>
#include <cstdint>

extern "C" {

constexpr uint32_t kNfeParamTipo = 0x5045464Eu;  // "NFEP"

struct TNfeTextoCurto {
  uint8_t Tamanho;  // 0-255
  char Texto[255];  // 8-bit text, not terminated
};

#pragma pack(push, 1)
struct TNfeParam {
  uint32_t Cabecalho;                               // 0: the block's type
  uint8_t Reservado1[4];                            // 4
  double DataHora;                                  // 8
  int32_t Revenda;                                  // 16
  TNfeTextoCurto EntradaSaida;                      // 20
  TNfeTextoCurto TipoNota;                          // 276
  int32_t NroNota;                                  // 532
  TNfeTextoCurto Serie;                             // 536
  int32_t Empresa;                                  // 792
  TNfeTextoCurto TipoPeca;                          // 796
  TNfeTextoCurto TipoMarca;                         // 1052
  TNfeTextoCurto TipoTransacao;                     // 1308
  int32_t Formulario;                               // 1564
  uint8_t ValorLiquido;                             // 1568
  uint8_t Reservado2[3];                            // 1569
  int32_t Contato;                                  // 1572
  TNfeTextoCurto Marca;                             // 1576
  uint8_t ImpTitulosVlrProporcional;                // 1832
  TNfeTextoCurto CodigoMD5;                         // 1833
  TNfeTextoCurto Origem;                            // 2089
  TNfeTextoCurto SerieNotaCupom;                    // 2345
  uint8_t Reservado3[3];                            // 2601
  int32_t CodCFONFCupom;                            // 2604
  int32_t NumeroNotaCupom;                          // 2608
  TNfeTextoCurto OSSelecIVECO;                      // 2612
  uint8_t NotaCupom;                                // 2868
  uint8_t GeraNFSeAposCupom;                        // 2869
  uint8_t ImprimeVlrLiquidoFCX;                     // 2870
  uint8_t UsaQuarnTef;                              // 2871
  TNfeTextoCurto CnpjEmpresaDesenvolvedora;         // 2872
  TNfeTextoCurto ResponsavelEmpresaDesenvolvedora;  // 3128
  TNfeTextoCurto EmailEmpresaDesenvolvedora;        // 3384
  TNfeTextoCurto TelefoneEmpresaDesenvolvedora;     // 3640
  uint8_t Reservado4[4];                            // 3896
};
#pragma pack(pop)

static_assert(sizeof(TNfeParam) == 3900, "TNfeParam is a 3,900-byte block");
static_assert(offsetof(TNfeParam, DataHora) == 8 && offsetof(TNfeParam, NroNota) == 532 &&
                  offsetof(TNfeParam, Empresa) == 792 && offsetof(TNfeParam, Formulario) == 1564 &&
                  offsetof(TNfeParam, Contato) == 1572 && offsetof(TNfeParam, CodigoMD5) == 1833 &&
                  offsetof(TNfeParam, CodCFONFCupom) == 2604 && offsetof(TNfeParam, NotaCupom) == 2868 &&
                  offsetof(TNfeParam, CnpjEmpresaDesenvolvedora) == 2872 &&
                  offsetof(TNfeParam, TelefoneEmpresaDesenvolvedora) == 3640,
              "TNfeParam offsets");

typedef uint8_t (*TGeraNFeletronica)(const char16_t* Conexao, const TNfeTextoCurto* Tecnologia, TNfeParam* Param,
                                     TNfeTextoCurto* Status, int32_t CapacidadeStatus, TNfeTextoCurto* Descricao,
                                     int32_t CapacidadeDescricao);
}

#ifdef __cplusplus
#include <QString>
#include <cstring>

// A counted text from a text: Latin-1, characters outside it as "?", cut at Capacidade (at most
// 255) characters.
inline void NfeTextoCurto(TNfeTextoCurto& Destino, const QString& Texto, int Capacidade = 255) {
  const int cap = Capacidade < 0 ? 0 : (Capacidade > 255 ? 255 : Capacidade);
  const QByteArray b = Texto.left(cap).toLatin1();
  std::memset(&Destino, 0, sizeof Destino);
  Destino.Tamanho = static_cast<uint8_t>(b.size());
  std::memcpy(Destino.Texto, b.constData(), static_cast<size_t>(b.size()));
}

inline QString NfeTexto(const TNfeTextoCurto& Texto) { return QString::fromLatin1(Texto.Texto, Texto.Tamanho); }

// A new block with the defaults of its creation: company, dealership, note number, contact and
// form -1; every text empty; booleans false; DataHora and the coupon numbers 0.
inline TNfeParam NfeParamNovo() {
  TNfeParam p;
  std::memset(&p, 0, sizeof p);
  p.Cabecalho = kNfeParamTipo;
  p.Empresa = p.Revenda = p.NroNota = p.Contato = p.Formulario = -1;
  return p;
}
#endif
