/*
 * Builds the default set of login services as lambdas stored in a struct, so a caller can
 * overwrite single entries after taking the set. The lambdas capture nothing: they reach the
 * application object, the general module and the database through globals at the moment they run,
 * not when the set is built. Database work goes through bound parameters, and each service decides
 * for itself which failures reach its caller.
 */
#include "app/ServicosLogin.h"

#include <QVariant>

#include "app/ConsultaShell.h"
#include "app/DialogoModal.h"
#include "app/frmMntSenha.h"
#include "core/Aplicacao.h"
#include "general/AzureFederatedAuth.h"
#include "general/dmGeral.h"
#include "platform/data/Field.h"
#include "platform/data/SQLQuery.h"
#include "util/QelHTTP.h"

TServicosLogin TServicosLogin::Padrao() {
  TServicosLogin s;
  s.DataBD = [] { return Aplicacao ? Aplicacao->DataAtualBanco() : Date(); };
  // The update and the extension query stand outside the try, so their errors reach the caller;
  // only the salesperson lookup may fail quietly. A user with no FAT_VENDEDOR row keeps 0 for
  // salesperson and department.
  s.AtualizaVarLogin = [](int Usuario, int Empresa, int Revenda, const QString& IP) {
    TVarLogin v;
    TConsultaShell::Executa(QStringLiteral("update GER_USUARIO set IP = :P0, NRO_DIGITACAO_SENHA_ERRADA = 0 "
                                           "where USUARIO = :P1"),
                            {IP, Usuario});
    v.RamalUsuario =
        TConsultaShell::Valor(QStringLiteral("select RAMAL_TELEFONICO from GER_USUARIO where USUARIO = :P0"), {Usuario})
            .toString();
    try {
      auto q =
          TConsultaShell::Abre(QStringLiteral("select VENDEDOR, DEPARTAMENTO from FAT_VENDEDOR where EMPRESA = :P0 "
                                              "and REVENDA = :P1 and USUARIO = :P2"),
                               {Empresa, Revenda, Usuario});
      if (!q->IsEmpty()) {
        v.VendedorUsuario = q->FieldByName(QStringLiteral("VENDEDOR"))->AsInteger();
        v.DepartamentoUsuario = q->FieldByName(QStringLiteral("DEPARTAMENTO"))->AsInteger();
      }
    } catch (const std::exception&) {
      // errors of the session details are swallowed
    }
    if (Aplicacao) v.TipoMarca = Aplicacao->TipoMarca();
    return v;
  };
  s.EhBaseDeProducao = [] { return true; };
  s.AbrirWebControleMenus = [] { return false; };
  s.RequisicaoJSON = [](const QString& Metodo, const QString& URL, const QString& Corpo) {
    QString resposta;
    ExecutaRequisicaoHTTP(URL, Metodo, Corpo, true, QStringLiteral("application/json"), nullptr, resposta);
    return resposta;
  };
  s.MostraTrocaSenha = [] {
    TfrmMntSenha dlg;
    ExecutaModal(dlg);
  };
  // The steps depend on each other: the code is exchanged for a token, the decoded token yields
  // the login, and that login must be found by the application object. Login and Senha are written
  // only after all of this succeeded, so a false result leaves them as the caller passed them.
  s.AutenticacaoFederada = [](QString& Login, QString& Senha) {
    // One sign-in attempt; the object is freed in every case.
    try {
      TAzureFederatedAuth auth(Aplicacao->Application_id(), Aplicacao->Url_Callback_Desktop(), Aplicacao->scopo(),
                               Aplicacao->Tenand_id());
      auth.RequestUserLogin();
      const QString codigo = auth.WaitForAuthorizationCode();
      if (codigo.isEmpty()) return false;
      auth.decodeJWTpart(auth.GetAccessToken(codigo));
      const QString email = auth.Usuario().Login;
      if (email.isEmpty() || !Aplicacao->BuscaUsuarioAutenticacaoFederada(email)) return false;
      Login = Aplicacao->UsuarioAutenticacaoFederada().Login;
      Senha.clear();  // the identity platform checked the user; no password goes with it
      return true;
    } catch (const std::exception&) {
      return false;
    }
  };
  s.GravaSenhaErrada = [](int Usuario, int Empresa, int Revenda, QString& Mensagem) {
    if (!dmGeral) {
      Mensagem = QStringLiteral("Usuário ou senha inválida.");
      return true;
    }
    QString usaControle;
    int limite = 0;
    auto q = TConsultaShell::Abre(QStringLiteral("select USA_CONTROLE_SENHAS, LIMITE_SENHAS_DIGITADAS from GER_REVENDA "
                                                 "where EMPRESA = :P0 and REVENDA = :P1"),
                                  {Empresa, Revenda});
    // A dealership without a row passes on an empty control flag and a limit of 0.
    if (!q->IsEmpty()) {
      usaControle = q->FieldByName(QStringLiteral("USA_CONTROLE_SENHAS"))->AsString().trimmed();
      limite = q->FieldByName(QStringLiteral("LIMITE_SENHAS_DIGITADAS"))->AsInteger();
    }
    q->Close();
    return dmGeral->GravaSenhaErrada(Usuario, limite, usaControle, &Mensagem);
  };
  s.VerificaVersao = [](const QString&) {};
  s.AposLogin = [] {};
  return s;
}
