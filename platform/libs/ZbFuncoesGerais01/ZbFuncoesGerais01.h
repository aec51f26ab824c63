#pragma once
/*
 * libZbFuncoesGerais01.so: the general-functions library behind its fixed DLL_ call interface
 * (C types of platform/libs/ZbGeral01/ZbTipos.h; texts, result buffers, errors and the connection
 * handed over as described in platform/libs/ZbGeral01/ZbGeral01.h). Every call takes the session
 * key last (0 in this program).
 *
 * Versions: the library is built for database versions ZBFUNCOESGERAIS01_VERSAO_BD_MINIMA up to
 * ZBFUNCOESGERAIS01_VERSAO_BD_MAXIMA (GER_DBVERSAO.VERSAO read as a number, "." or "," as
 * decimal mark). DLL_InicializaFuncoesGerais01 refuses (false) an empty or non-numeric version,
 * an older one, and a database newer than the library (the library must be updated first).
 *
 * Program version (DLL_VerificaVersao): records the program name and its version text for the
 * session user in GER_VERSAO_PROGRAMA (PROGRAMA, USUARIO, VERSAO, DTA_VERIFICACAO: the row of
 * program and user updated, or inserted), on the session connection; an empty program name is
 * refused. Failures are kept for DLL_UltimoErroFuncoesGerais01.
 *
 * Appraisal (DLL_AtualizaVMotors): stores the JSON text of an appraisal for the valuation service
 * in VEI_AVALIACAO_VMOTORS (AVALIACAO, ID_VMOTORS, JSON, DTA_ATUALIZACAO; row replaced).
 *
 * SMS: DLL_BuscaFrequenciaSMS gives CAC_PARAMETRO.FREQUENCIA_SMS of the dealership (0 when
 * none); DLL_EnviaSMS and DLL_EnviaSMSProvidencia have no provider configured in this build:
 * they send the warning "mtWarning#$#Nenhum provedor de SMS configurado." through the callback
 * and return "" (nothing is sent).
 *
 * Certificates (DLL_VerificaCertificados): reads the dealership's certificate settings
 * (GER_REVENDA.NFE_CERTIFICADO_VALIDADE; -1 when empty or unreadable) on the connection of the call and keeps
 * the days left for DLL_DiasValidadeCertificado; nothing is shown. Safe to call from a thread of
 * its own that handed over its own connection.
 *
 * Data-lake customer (DLL_BuscaClienteDataLake): posts the lookup form (URL-encoded: "operacao"
 * "customer-lookup", "cpf" (digits), "usuario", "CNPJ" of the company) to EnderecoWeb +
 * "/datalake/restconsulta.php" over HTTPS (the peer's certificate verified against the process's
 * TLS authorities; an http address is refused) and gives the reply body unchanged in Resultado.
 * An empty CPF, a transport failure or a status other than 2xx fails the call (Resultado "").
 */
#include "platform/libs/ZbGeral01/ZbTipos.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZBFUNCOESGERAIS01_API __attribute__((visibility("default")))
#define ZBFUNCOESGERAIS01_VERSAO "24.12.0"
#define ZBFUNCOESGERAIS01_VERSAO_BD_MINIMA 1.0
#define ZBFUNCOESGERAIS01_VERSAO_BD_MAXIMA 24.12

ZBFUNCOESGERAIS01_API bool DLL_InicializaFuncoesGerais01(const char16_t* VersaoBD, int32_t ChaveSessao);
ZBFUNCOESGERAIS01_API void DLL_VersaoFuncoesGerais01(const char16_t** Versao);
ZBFUNCOESGERAIS01_API void DLL_FinalizaFuncoesGerais01(int32_t ChaveSessao);
ZBFUNCOESGERAIS01_API void DLL_AtualizaTAplicacaoFuncoesGerais01(const ZbAplicacao* Aplicacao, const char16_t* Conexao,
                                                                 int32_t ChaveSessao);
ZBFUNCOESGERAIS01_API const char16_t* DLL_UltimoErroFuncoesGerais01(void);
ZBFUNCOESGERAIS01_API void DLL_VerificaVersao(const char16_t* Programa, const char16_t* Versao, int32_t ChaveSessao);
ZBFUNCOESGERAIS01_API void DLL_AtualizaVMotors(int32_t Avaliacao, int32_t IDVMotors, const char16_t* JSon,
                                               int32_t ChaveSessao);
ZBFUNCOESGERAIS01_API int32_t DLL_BuscaFrequenciaSMS(int32_t iPfEmpresa, int32_t iPfRevenda, int32_t ChaveSessao);
ZBFUNCOESGERAIS01_API const char16_t* DLL_EnviaSMS(int32_t iPfEmpresa, int32_t iPfRevenda, int32_t iPfContato,
                                                   const char16_t* sPfProvedor, const ZbCallback* cbPfMensagem,
                                                   int32_t ChaveSessao);
ZBFUNCOESGERAIS01_API const char16_t* DLL_EnviaSMSProvidencia(int32_t iPfEmpresa, int32_t iPfRevenda,
                                                              int32_t iPfContato, int32_t iPfProvidencia,
                                                              const char16_t* sPfProvedor,
                                                              const ZbCallback* cbPfMensagem, int32_t ChaveSessao);
ZBFUNCOESGERAIS01_API void DLL_VerificaCertificados(int32_t ChaveSessao);
ZBFUNCOESGERAIS01_API int32_t DLL_DiasValidadeCertificado(void);
ZBFUNCOESGERAIS01_API void DLL_BuscaClienteDataLake(const char16_t** Resultado, const char16_t* Cpf,
                                                    const char16_t* Usuario, const char16_t* CgcEmpresa,
                                                    const char16_t* EnderecoWeb, int32_t ChaveSessao);

#ifdef __cplusplus
}
#endif
