// Company/dealership filters by the user's menu rights, the small permission lookups and the
// publishing of a user's saved grid query to other users.
#include <QLoggingCategory>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "general/functions/dmFuncoesGeraisServerSQL.h"
#include "platform/data/SQLConnection.h"
#include "platform/numeracao/Numeracao.h"

Q_LOGGING_CATEGORY(lcFuncoesGeraisPermissao, "quarn.general.functions.permission")

namespace {

int PermissaoEmpresaSessao() { return Aplicacao ? Aplicacao->Empresa() : 0; }
int PermissaoRevendaSessao() { return Aplicacao ? Aplicacao->Revenda() : 0; }
int PermissaoUsuarioSessao() { return Aplicacao ? Aplicacao->Usuario() : 0; }

bool PermissaoTemMenu(const QString& condicao, const QVariantList& valores) {
  return !FuncoesGeraisSQL::PrimeiraLinha(
              QStringLiteral("select first 1 1 from GER_USUARIO_MENU where USUARIO = ? and MENU = ? and ") + condicao,
              valores)
              .isEmpty();
}

}  // namespace

QString TdmFuncoesGeraisServer::VerificaEmpresaRevenda(const QString& sPfCampo, const QString& sPfEmpresaRevenda,
                                                      int iPfMenu, int iPfUsuario) {
  if (iPfUsuario == 0 || BuscaGrupo(iPfUsuario) == 0) return sPfCampo;
  QStringList mantidos;
  QString separador = QStringLiteral(", ");
  for (const QString& bruto : sPfCampo.split(QLatin1Char(','))) {
    const QString item = bruto.trimmed();
    if (item.isEmpty()) break;  // the walk ends at the first empty item
    bool ok = false;
    if (sPfEmpresaRevenda == QLatin1String("E")) {
      const int empresa = item.toInt(&ok);
      if (ok && PermissaoTemMenu(QStringLiteral("EMPRESA = ?"), {iPfUsuario, iPfMenu, empresa})) mantidos << item;
    } else if (sPfEmpresaRevenda == QLatin1String("R")) {
      const int revenda = item.toInt(&ok);
      if (ok && PermissaoTemMenu(QStringLiteral("EMPRESA = ? and REVENDA = ?"),
                                 {iPfUsuario, iPfMenu, PermissaoEmpresaSessao(), revenda}))
        mantidos << item;
    } else if (sPfEmpresaRevenda == QLatin1String("ER")) {
      separador = QStringLiteral(",");
      const QString e = item.section(QLatin1Char('.'), 0, 0).trimmed();
      const QString r = item.section(QLatin1Char('.'), 1).trimmed();
      bool okR = false;
      const int empresa = e.toInt(&ok);
      const int revenda = r.toInt(&okR);
      if (ok && okR &&
          PermissaoTemMenu(QStringLiteral("EMPRESA = ? and REVENDA = ?"), {iPfUsuario, iPfMenu, empresa, revenda}))
        mantidos << e + QLatin1Char('.') + r;
    }
  }
  QString r = mantidos.join(separador);
  if (r.startsWith(QLatin1Char(','))) r.remove(0, 1);
  if (r.endsWith(QLatin1Char(','))) r.chop(1);
  return r.trimmed();
}

bool TdmFuncoesGeraisServer::BuscaMenuLiberado(int PMenu, int PUsuario) {
  if (PUsuario == 0 && BuscaGrupo(0) == 0) return true;
  return PermissaoTemMenu(QStringLiteral("EMPRESA = ? and REVENDA = ?"),
                          {PUsuario, PMenu, PermissaoEmpresaSessao(), PermissaoRevendaSessao()});
}

QString TdmFuncoesGeraisServer::BuscaDescricaoFuncao(int pfFuncao) {
  const QVariantList l =
      FuncoesGeraisSQL::PrimeiraLinha(QStringLiteral("select DES_FUNCAO from GER_FUNCAO where FUNCAO = ?"), {pfFuncao});
  return l.isEmpty() ? QStringLiteral("FUNÇÃO NÃO ENCONTRADA") : l[0].toString();
}

bool TdmFuncoesGeraisServer::PlublicaConsultaCxGrid(const QStringList& LstUsuarios, const QString& pFormulario,
                                                    int PConsultaSalvar) {
  TSQLConnection* con = dmConexao ? dmConexao->SQLConnection : nullptr;
  if (!con) return false;
  const bool propria = !con->InTransaction();
  try {
    if (propria) con->StartTransaction();
    const int empresa = PermissaoEmpresaSessao();
    const int revenda = PermissaoRevendaSessao();
    const QVariantList origem = FuncoesGeraisSQL::PrimeiraLinha(
        QStringLiteral("select CONFIGURACAO, TITULO from GER_DEFAULT where EMPRESA = ? and REVENDA = ? and "
                       "USUARIO = ? and FORMULARIO = ? and CONTADOR = ?"),
        {empresa, revenda, PermissaoUsuarioSessao(), pFormulario, PConsultaSalvar});
    const QVariant configuracao = origem.value(0);
    const QVariant titulo = origem.value(1);
    for (const QString& login : LstUsuarios) {
      const QVariantList u = FuncoesGeraisSQL::PrimeiraLinha(
          QStringLiteral("select USUARIO from GER_USUARIO where LOGIN = ?"), {login});
      if (u.isEmpty()) {
        // A login that does not exist gets nothing (it would otherwise land on user 0).
        qCWarning(lcFuncoesGeraisPermissao) << "consulta não publicada: usuário inexistente" << login;
        continue;
      }
      const int destino = u[0].toInt();
      // The user's defaults of the form run as their highest + 1, drawn in this transaction.
      Numeracao::Grava(con->Database(),
                       {QStringLiteral("GER_DEFAULT"),
                        QStringLiteral("CONTADOR"),
                        {QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("USUARIO"),
                         QStringLiteral("FORMULARIO")},
                        {empresa, revenda, destino, pFormulario},
                        QStringLiteral("a consulta salva do usuário %1").arg(destino)},
                       [&](int proximo) {
                         FuncoesGeraisSQL::ExecutaComando(
                             QStringLiteral("insert into GER_DEFAULT (EMPRESA, REVENDA, FORMULARIO, USUARIO, CONTADOR, "
                                            "CONFIGURACAO, TITULO) values (?, ?, ?, ?, ?, ?, ?)"),
                             {empresa, revenda, pFormulario, destino, proximo, configuracao, titulo});
                       });
    }
    if (propria) con->Commit();
    return true;
  } catch (const std::exception& e) {
    qCWarning(lcFuncoesGeraisPermissao) << "publicação da consulta desfeita:" << e.what();
    if (propria && con->InTransaction()) con->Rollback();
    return false;
  }
}
