#pragma once
/*
 * libZbICarros01.so: the vehicle classifieds and credit service, our own stand-in behind the
 * library's call interface; loaded on first call. Conventions as in ZbGeral01.h (texts UTF-16;
 * failures kept for DLL_UltimoErro_iCarros).
 *
 * The service is reached at the address of the environment variable QUARN_ICARROS_URL (for
 * example "https://classificados.exemplo.com.br/api"); without it every service call fails.
 *
 *  - DLL_Inicializa_iCarros: starts the library; true when the service address is configured.
 *  - DLL_Finaliza_iCarros: ends it.
 *  - DLL_ExecutaServico_iCarros(Servico, Corpo): one request of service N, a POST of the JSON
 *    text Corpo to <address>/servicos/<N> with "Content-Type: application/json"; the reply text
 *    (valid until the next call on the thread), or null on failure: an address that is not set,
 *    the network, an HTTP status of 400 or more (the error is the reply's text, or the status
 *    line when it is empty), a reply that is not a JSON object, or a redirect to another origin
 *    (the dealer's user and password stay with the service). QUARN_HTTP_TIMEOUT seconds (60) for
 *    the whole call and half of that at most without data (30 seconds); either one running out
 *    fails the call with the library's own text.
 *
 * The request body (built by the caller, TICarrosMetodosClass):
 *   {"servico": N, "nome": "<service name>", "empresa": E, "revenda": R,
 *    "dealer": "<GER_REVENDA.ID_NO_ICARROS>", "parametros": {<the service's arguments by name>}}
 * The services 3, 5 and 6 carry "segmento" ("CARRO", "CAMINHAO" or "MOTO") among the arguments.
 * The reply: {"resultado": <text, or the integer of service 17>} and, for service 10,
 *   {"precos": {"PrecoFipe": x, "PrecoFipeBrasil": x, ... the nine prices by their names}}.
 */
#include "platform/libs/ZbGeral01/ZbTipos.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZBICARROS01_API __attribute__((visibility("default")))

ZBICARROS01_API bool DLL_Inicializa_iCarros(void);
ZBICARROS01_API void DLL_Finaliza_iCarros(void);
ZBICARROS01_API const char16_t* DLL_UltimoErro_iCarros(void);
ZBICARROS01_API const char16_t* DLL_ExecutaServico_iCarros(int32_t Servico, const char16_t* Corpo);

#ifdef __cplusplus
}
#endif
