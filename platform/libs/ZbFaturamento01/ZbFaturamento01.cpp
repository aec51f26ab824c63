/*
 * Decides whether an invoice may still be changed and keeps a small record per session key. A
 * business call takes its connection from the context that DLL_AtualizaTAplicacaoFaturamento01
 * sets, not from the record that the initialization stores, so that update must come first. The
 * check stops at the first reason for refusal it finds.
 */
#include "platform/libs/ZbFaturamento01/ZbFaturamento01.h"

#include <QHash>

#include "platform/libs/ZbGeral01/ZbComum.h"

namespace {

struct TSessaoFaturamento {
  QString Conexao;
  QString VersaoBD;
};

// One map per thread: an entry has to be removed on the thread that inserted it.
QHash<int, TSessaoFaturamento>& Sessoes() {
  thread_local QHash<int, TSessaoFaturamento> s;
  return s;
}

bool VersaoAceita(const QString& versao) {
  QString v = versao.trimmed();
  v.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double n = v.toDouble(&ok);
  return ok && n >= ZBFATURAMENTO01_VERSAO_BD_MINIMA;
}

}  // namespace

extern "C" {

bool DLL_InicializaFaturamento01(const char16_t* Conexao, const char16_t* VersaoBD, int32_t ChaveSessao) {
  // Stored even when the version is then refused; a repeated key replaces its entry.
  Sessoes().insert(ChaveSessao, TSessaoFaturamento{ZbTexto(Conexao), ZbTexto(VersaoBD)});
  return VersaoAceita(ZbTexto(VersaoBD));
}

void DLL_AtualizaTAplicacaoFaturamento01(const ZbAplicacao* Aplicacao, const char16_t* Conexao, int32_t ChaveSessao) {
  ZbAtualizaContexto(Aplicacao, Conexao, ChaveSessao);
}

int32_t DLL_ValidarAlteracaoNotaFiscal(int32_t pEmpresa, int32_t pRevenda, int32_t pNumeroNotaFiscal, int32_t pContador,
                                       const char16_t* pSerie, const char16_t* pTipoTransacao,
                                       const char16_t** pMensagem, int32_t /*ChaveSessao*/) {
  QString mensagem;
  const int32_t r = ZbChamada<int32_t>(-1, [&]() -> int32_t {
    QSqlDatabase db = ZbConexaoSessao();
    const QString chave = QStringLiteral(
        " from FAT_MOVIMENTO_CAPA where EMPRESA = ? and REVENDA = ? and NUMERO_NOTA_FISCAL = ? and "
        "SERIE_NOTA_FISCAL = ? and TIPO_TRANSACAO = ? and CONTADOR = ?");
    const QVariantList valores{pEmpresa, pRevenda, pNumeroNotaFiscal, ZbTexto(pSerie), ZbTexto(pTipoTransacao),
                               pContador};
    // coalesce turns a null STATUS into an empty text, so an invalid value is left to mean that no
    // row matched.
    const QVariant status = ZbEscalar(db, QStringLiteral("select coalesce(STATUS, '')") + chave, valores);
    if (!status.isValid()) {
      mensagem = QStringLiteral("Nota fiscal não encontrada.");
      return 1;
    }
    if (status.toString().trimmed() == QLatin1String("C")) {
      mensagem = QStringLiteral("Nota fiscal cancelada não pode ser alterada.");
      return 2;
    }
    if (!ZbEscalar(db, QStringLiteral("select coalesce(NFE_CHAVE_ACESSO, '')") + chave, valores)
             .toString()
             .trimmed()
             .isEmpty()) {
      mensagem = QStringLiteral("Nota fiscal eletrônica já emitida não pode ser alterada.");
      return 3;
    }
    return 0;
  });
  // On a failure the lambda has set no message, so the kept error text takes its place.
  if (r == -1) mensagem = ZbErro();
  if (pMensagem) *pMensagem = ZbDevolveTexto(mensagem);
  return r;
}

void DLL_FinalizaFaturamento01(int32_t ChaveSessao) { Sessoes().remove(ChaveSessao); }

}  // extern "C"
