// A stand-in for the NF-e database library in the tests of the caller's side: it writes the
// parameter block it received, byte for byte, to the file named by QUARN_NFEDB_ECO, leaves the
// status and description texts as the caller filled them and reports success.
#include <cstdio>
#include <cstdlib>

#include "platform/libs/QuarnKovoNfeDb/NfeParam.h"

extern "C" __attribute__((visibility("default"))) uint8_t GeraNFeletronica(const char16_t*, const TNfeTextoCurto*,
                                                                           TNfeParam* Param, TNfeTextoCurto*, int32_t,
                                                                           TNfeTextoCurto*, int32_t) {
  const char* arquivo = std::getenv("QUARN_NFEDB_ECO");
  if (!arquivo || !Param) return 0;
  FILE* f = std::fopen(arquivo, "wb");
  if (!f) return 0;
  const size_t n = std::fwrite(Param, 1, sizeof(TNfeParam), f);
  std::fclose(f);
  return n == sizeof(TNfeParam) ? 1 : 0;
}
