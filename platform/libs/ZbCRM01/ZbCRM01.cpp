/*
 * Picks the user who takes over a user's CRM contacts; DLL_AtualizaTAplicacaoCRM01 has to run
 * first, because the lookup works on the session's connection.
 */
#include "platform/libs/ZbCRM01/ZbCRM01.h"

#include "platform/libs/ZbGeral01/ZbComum.h"

extern "C" {

void DLL_AtualizaTAplicacaoCRM01(const ZbAplicacao* Aplicacao, const char16_t* Conexao, int32_t ChaveSessao) {
  ZbAtualizaContexto(Aplicacao, Conexao, ChaveSessao);
}

const char16_t* DLL_UltimoErroCRM01(void) { return ZbDevolveTexto(ZbErro()); }

int32_t DLL_BuscaUsuarioResgateCRM01(int32_t Empresa, int32_t Revenda, int32_t Usuario, int32_t /*ChaveSessao*/) {
  // A failed lookup answers -1, so a caller must not take the result for a user number unchecked.
  return ZbChamada<int32_t>(-1, [&]() -> int32_t {
    QSqlDatabase db = ZbConexaoSessao();
    const int resgate = ZbEscalar(db,
                                  QStringLiteral("select USUARIO_RESGATE from CAC_PARAMETRO where EMPRESA = ? and "
                                                 "REVENDA = ?"),
                                  {Empresa, Revenda})
                            .toInt();
    // No row or a null column reads as 0 here, which leads on to the manager.
    if (resgate > 0) return resgate;
    const int gerente =
        ZbEscalar(db, QStringLiteral("select GERENTE from GER_USUARIO where USUARIO = ?"), {Usuario}).toInt();
    return gerente > 0 ? gerente : Usuario;
  });
}

}  // extern "C"
