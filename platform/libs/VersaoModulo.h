#pragma once
// The "VersaoModulo" export of the fiscal-document module libraries (QuarnKovoNfeCon,
// QuarnKovoNfeDb, QuarnKovoNfeDanfe, QuarnKovoNfseCon), read by the about box:
//   void VersaoModulo(const char16_t** Versao, const char16_t** Reservado, const char16_t** DtaBuild)
// Three text outputs, NUL-terminated UTF-16 owned by the library and valid while it is loaded
// (the caller copies them): the module's version, a text the about box does not show (empty),
// and the build date. A null output address is skipped.

extern "C" {
typedef void (*TVersaoModulo)(const char16_t** Versao, const char16_t** Reservado, const char16_t** DtaBuild);
}

namespace versaomodulo {

// The release these modules belong to, and its build stamp (the program's own).
inline constexpr const char16_t* kVersao = u"5.19";
inline constexpr const char16_t* kDtaBuild = u"28/03/2026 - 04:17";

inline void Entrega(const char16_t** Versao, const char16_t** Reservado, const char16_t** DtaBuild) {
  if (Versao) *Versao = kVersao;
  if (Reservado) *Reservado = u"";
  if (DtaBuild) *DtaBuild = kDtaBuild;
}

}  // namespace versaomodulo

// Defines the export in the library that uses it (once per library).
#define QUARN_EXPORTA_VERSAO_MODULO                                                                     \
  extern "C" __attribute__((visibility("default"))) void VersaoModulo(                                   \
      const char16_t** Versao, const char16_t** Reservado, const char16_t** DtaBuild) {                  \
    versaomodulo::Entrega(Versao, Reservado, DtaBuild);                                                   \
  }
