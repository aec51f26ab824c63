#pragma once
/*
 * Plain-C types shared by the call interfaces of libZbGeral01.so, libZbPecas01.so and
 * libZbCRM01.so.
 *
 * The application object crosses the interface as ZbAplicacao: a snapshot of the session values
 * the libraries read, filled by the program before every business call (DLL_AtualizaTAplicacao...).
 * The database connection crosses it as the name of the program's open Qt connection
 * (QSqlDatabase connection name, UTF-16): the libraries run their SQL on that very connection, so
 * a transaction the program holds there is the one they work in.
 *
 * The message callback crosses it as ZbCallback: Execute(Contexto, text) sends one text of the
 * server-to-user protocol (kind + "#$#" + message) and answers whether the library may go on.
 */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#include <uchar.h>
#endif

typedef double ZbDateTime;  // days since 30/12/1899, the time of day as the fraction

typedef struct ZbAplicacao {
  int32_t Empresa;
  int32_t Revenda;
  int32_t Usuario;
  const char16_t* BancoDados;  // "INTERBASE", "ORACLE", "SQLSERVER", "DB2"
  int32_t QtdHorasDifServidor; // hours added to the database clock for the dealership
  ZbDateTime DataProcessamento;
  int32_t NfeAmbiente;         // 1 production, else homologation
} ZbAplicacao;

typedef struct ZbCallback {
  void* Contexto;
  bool (*Execute)(void* Contexto, const char16_t* Mensagem);
} ZbCallback;

#ifdef __cplusplus
}
#endif
