#pragma once
/*
 * libQuarnKovoDlkNFePdt.so: the maker's data-lake library for the documents the general-functions
 * server does not build itself: one vehicle (EnviaDLVeiculo) or one labour service
 * (EnviaDLMaoDeObra), posted synchronously to the company's data lake.
 *
 * Call interface (fixed): the database connection handed over as its connection name (see
 * platform/libs/ZbGeral01/ZbGeral01.h), the technology as a length-prefixed short string (one
 * length byte, then that many Latin-1 characters: "CLIENTSERVER"), company, dealership and the
 * record's code. No result; the text of the last failure of the calling thread is given by
 * UltimoErroDlkNFePdt ("" after a call that succeeded).
 *
 * Rules of this build:
 * - The record is read on the connection of the call: VEI_VEICULO (with its model and, through
 *   the chassis, its plate) for a vehicle, whose code must be a number; OFI_SERVICO with its
 *   labour code (OFI_MAODEOBRA) for a labour service. A record not found is a failure.
 * - The settings are the company's data-lake address (GER_EMPRESA.URL_DATALAKE, https only; the
 *   peer's certificate verified) and domain (DMN_DATALAKE, "savrel" when empty), and the
 *   dealership's CNPJ and trading name (GER_REVENDA).
 * - The post is the data lake's registration form (".../datalake/restregistra.php", URL-encoded,
 *   empty fields left out): "operacao" ("vehicles" or "labour-services"), "company" (the trading
 *   name), "tecnologia", "versao" "5.19", "CNPJ", "referenceDate" (today, yyyy-mm-dd), "dateTime"
 *   (now, yyyy-mm-ddThh:nn:ss.zzz) and "bodyJson" (a one-object JSON array: see the sources).
 * - A reply other than 2xx is a failure: "Erro ao enviar Quarn DLK: [" + reply body + "]".
 */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QUARNKOVODLKNFEPDT_API __attribute__((visibility("default")))

QUARNKOVODLKNFEPDT_API void EnviaDLVeiculo(const char16_t* Conexao, const unsigned char* Tecnologia, int32_t Empresa,
                                           int32_t Revenda, const char16_t* Veiculo);
QUARNKOVODLKNFEPDT_API void EnviaDLMaoDeObra(const char16_t* Conexao, const unsigned char* Tecnologia,
                                             int32_t Empresa, int32_t Revenda, int32_t Servico);
QUARNKOVODLKNFEPDT_API const char16_t* UltimoErroDlkNFePdt(void);

#ifdef __cplusplus
}
#endif
