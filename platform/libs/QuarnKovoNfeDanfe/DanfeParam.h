#pragma once
// The DANFE module's call interface (libQuarnKovoNfeDanfe.so), shared by the module and its
// callers.
//
// TDanfeParam is a fixed binary block of 572 bytes, little-endian, read by offset. Its reference
// fields hold 32-bit handles issued by the module (0 for none), never addresses: the caller
// creates the text streams and counted texts through DanfeCriaTexto once the module is loaded,
// and releases them with DanfeLiberaTexto. A stream holds the text in the workstation's code
// page (UTF-8 here); a counted text holds UTF-16.
//
// Exports (extern "C"):
//   ImprimeDanfe(block): prints the DANFE on the default printer; with no printer set, prints
//     to the PDF file "<key>-nfe.pdf" in the folder of QUARN_DANFE_IMPRESSAO (default: the
//     system's temporary folder). 0 on success.
//   GravaDanfe(block, folder, &file): saves "<key>-nfe.pdf" in the folder and stores its full
//     name as a new malloc'd UTF-16 text in *file (the caller frees it). 0 on success.
//   DanfeUltimoErro(&text): the reason of the last failure of this thread, as a new malloc'd
//     UTF-16 text.

#include <cstddef>
#include <cstdint>

extern "C" {

// The header word of a block: the block's type descriptor.
constexpr uint32_t kDanfeParamTipo = 0x50464E44u;  // "DNFP"

struct TDanfeTextoCurto {
  uint8_t Tamanho;  // 0-255
  char Texto[255];  // 8-bit text, not terminated
};

// Packed to 4: the block ends at 572 bytes, not rounded up to the double's alignment.
#pragma pack(push, 4)
struct TDanfeParam {
  uint32_t Cabecalho;                     // 0
  uint8_t ImprimeDireto;                  // 4
  uint8_t Reservado1[3];                  // 5
  uint32_t MarcaDagua;                    // 8: text stream
  uint8_t ImpMarcaAguaReimpNF;            // 12
  uint8_t ImprimeSeparadorMilhar;         // 13
  uint8_t Reservado2[2];                  // 14
  uint32_t Logotipo;                      // 16: text stream
  uint8_t ValorLiquido;                   // 20
  uint8_t Reservado3[3];                  // 21
  int32_t CasasDecimais;                  // 24
  uint32_t NFe;                           // 28: text stream
  double DataHora;                        // 32: days since 30 December 1899
  TDanfeTextoCurto Usuario;               // 40
  TDanfeTextoCurto RegimeEspecialST;      // 296
  uint8_t Utiliza4DecimaisPecas;          // 552
  uint8_t ImpMarcaAguaCancelada;          // 553
  uint8_t IncluiICMSSTDestacNaDescrProd;  // 554
  uint8_t Reservado4;                     // 555
  uint32_t LocalLogoImage;                // 556: counted UTF-16 text
  uint32_t TextoEmMarcaDagua;             // 560: counted UTF-16 text
  uint8_t Reservado5[8];                  // 564
};
#pragma pack(pop)

static_assert(sizeof(TDanfeParam) == 572, "TDanfeParam is a 572-byte block");
static_assert(offsetof(TDanfeParam, DataHora) == 32 && offsetof(TDanfeParam, Usuario) == 40 &&
                  offsetof(TDanfeParam, RegimeEspecialST) == 296 && offsetof(TDanfeParam, LocalLogoImage) == 556 &&
                  offsetof(TDanfeParam, TextoEmMarcaDagua) == 560,
              "TDanfeParam offsets");

// Kinds of text a handle refers to.
enum TDanfeTipoTexto : int32_t { dttFluxo = 1, dttContado = 2 };

typedef uint32_t (*TDanfeCriaTexto)(int32_t Tipo, const void* Dados, int32_t Bytes);
typedef void (*TDanfeLiberaTexto)(uint32_t Handle);
typedef int32_t (*TImprimeDanfe)(const TDanfeParam* Param);
typedef int32_t (*TGravaDanfe)(const TDanfeParam* Param, const char16_t* Pasta, char16_t** Arquivo);
typedef void (*TDanfeUltimoErro)(char16_t** Texto);

uint32_t DanfeCriaTexto(int32_t Tipo, const void* Dados, int32_t Bytes);
void DanfeLiberaTexto(uint32_t Handle);
int32_t ImprimeDanfe(const TDanfeParam* Param);
int32_t GravaDanfe(const TDanfeParam* Param, const char16_t* Pasta, char16_t** Arquivo);
void DanfeUltimoErro(char16_t** Texto);
}
