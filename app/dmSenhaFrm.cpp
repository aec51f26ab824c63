/*
 * Reads the password policy, changes the current user's password and prepares the shared user list
 * for the maintenance dialog. A change runs as a chain of checks, each ending in a retry answer
 * with a message, followed by the store and then the history entry. Because store and history are
 * separate steps, the old row values are kept in memory and written back when the history fails.
 * The history functions are replaceable and shared by the whole process. PreparaSenha makes the
 * user list writable, and FinalizaMntSenha has to follow to make it read-only again.
 */
#include "app/dmSenhaFrm.h"

#include <QLoggingCategory>

#include "app/ConsultaShell.h"
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SQLQuery.h"
#include "util/QelTexto.h"
#include "util/QelUtils.h"

Q_LOGGING_CATEGORY(lcSenha, "quarn.shell.senha")

namespace {
QString Texto(const char* utf8) { return QString::fromUtf8(utf8); }

// The general module's user list, reopened with its command and in the given form.
void ReabreUsuarios(bool SoLeitura, const QString& Comando) {
  // Without the general module there is no list to reopen, and the callers carry on as if it had
  // worked.
  if (!dmGeral || !dmGeral->cdsUsuarioConAlt) return;
  TClientDataSet& cds = *dmGeral->cdsUsuarioConAlt;
  // The list is closed before its mode and command change, so both apply to the rows read by the
  // next Open.
  cds.Close();
  cds.SetReadOnly(SoLeitura);
  cds.SetCommandText(Comando);
  cds.Open();
}
}  // namespace

QJsonObject TPreparaSenhaResposta::ToJson(bool SomenteLinhaDataSet) const {
  QJsonObject o = TResposta::ToJson(SomenteLinhaDataSet);
  o.insert(QStringLiteral("ForcaSenha"), ForcaSenha);
  o.insert(QStringLiteral("UsaControleSenhas"), UsaControleSenhas);
  o.insert(QStringLiteral("NroSenhas"), NroSenhas);
  o.insert(QStringLiteral("LimiteSenhas"), LimiteSenhas);
  return o;
}

QJsonObject TTrocaSenhaResposta::ToJson(bool SomenteLinhaDataSet) const {
  QJsonObject o = TResposta::ToJson(SomenteLinhaDataSet);
  o.insert(QStringLiteral("Ok"), Ok);
  return o;
}

// The function lives in a local static and is handed out by reference, so assigning to the result
// replaces the check for all instances. The default accepts every password.
std::function<bool(int, int, const QString&)>& TdmSenhaFrm::VerificaUltimasSenhas() {
  static std::function<bool(int, int, const QString&)> f = [](int, int, const QString&) { return true; };
  return f;
}

std::function<bool(int, const QString&)>& TdmSenhaFrm::GravaHistoricoSenha() {
  static std::function<bool(int, const QString&)> f = [](int, const QString&) { return true; };
  return f;
}

TdmSenhaFrm::TdmSenhaFrm(TComponent* AOwner) : TComponent(AOwner) { SetName(QStringLiteral("dmSenhaFrm")); }

TdmSenhaFrm::~TdmSenhaFrm() = default;

// The policy comes from the row of company 1 and dealership 1, whatever dealership the session
// uses. Without that row the answer keeps its defaults: control "N" and zeros.
std::unique_ptr<TPreparaSenhaResposta> TdmSenhaFrm::PreparaSenha() {
  auto r = std::make_unique<TPreparaSenhaResposta>();
  try {
    auto q =
        TConsultaShell::Abre(QStringLiteral("select USA_CONTROLE_SENHAS, CRITERIO_SEGURANCA_SENHA, "
                                            "NRO_SENHAS_UTILIZADAS, LIMITE_SENHAS_DIGITADAS from GER_REVENDA "
                                            "where EMPRESA = 1 and REVENDA = 1"));
    if (!q->IsEmpty()) {
      r->UsaControleSenhas = q->FieldByName(QStringLiteral("USA_CONTROLE_SENHAS"))->AsString();
      r->ForcaSenha = q->FieldByName(QStringLiteral("CRITERIO_SEGURANCA_SENHA"))->AsFloat();
      r->NroSenhas = q->FieldByName(QStringLiteral("NRO_SENHAS_UTILIZADAS"))->AsFloat();
      r->LimiteSenhas = q->FieldByName(QStringLiteral("LIMITE_SENHAS_DIGITADAS"))->AsFloat();
    }
  } catch (const std::exception& e) {
    // A failed policy read returns at once, so the user list stays as it was.
    r->MensagemErro = QString::fromUtf8(e.what());
    return r;
  }
  // The user list is writable while the password maintenance lives.
  try {
    ReabreUsuarios(false, QStringLiteral("select USUARIO, SENHA, DTA_ULT_TROCA_SENHA from GER_USUARIO where "
                                         "USUARIO >= 0 order by NOME"));
  } catch (const std::exception& e) {
    // Here the policy was already read, so the answer carries both its values and the message.
    r->MensagemErro = QString::fromUtf8(e.what());
  }
  return r;
}

void TdmSenhaFrm::FinalizaMntSenha() {
  // Back to its normal read-only form; the dialog is closing, so a failure is only logged.
  try {
    ReabreUsuarios(true, QStringLiteral("select NOME, USUARIO, SENHA, DTA_ULT_TROCA_SENHA   from GER_USUARIO where "
                                        "USUARIO >= 0 order by NOME"));
  } catch (const std::exception& e) {
    qCWarning(lcSenha) << "lista de usuários não reaberta:" << e.what();
  }
}

int TdmSenhaFrm::ForcadaSenhaFrm(const QString& pSenha) const { return VerificaForcaSenha(pSenha); }

// Works on the user of the session, not on one named in the request. The policy values in the
// request are those the caller passes in; they are not read again here.
std::unique_ptr<TTrocaSenhaResposta> TdmSenhaFrm::TrocaSenha(const TTrocaSenha& p) {
  auto r = std::make_unique<TTrocaSenhaResposta>();
  // Moves the answer out, which leaves r empty. It may therefore be used only in a return
  // statement.
  auto falha = [&r](const QString& m) {
    r->MensagemErro = m;
    r->Acao = arRetry;
    return std::move(r);
  };
  const int usuario = Aplicacao->Usuario();
  QString guardada;
  // The row as it was, put back when the history cannot be written.
  QVariant dataAnterior;
  QString primeiroAcessoAnterior;
  try {
    auto q = TConsultaShell::Abre(QStringLiteral("select SENHA, DTA_ULT_TROCA_SENHA, ALTERA_SENHA_PRIMEIRO_ACESSO "
                                                 "from GER_USUARIO where USUARIO = :P0"),
                                  {usuario});
    if (q->IsEmpty()) return falha(Texto("Usuário não encontrado."));
    guardada = q->FieldByName(QStringLiteral("SENHA"))->AsString();
    // A null date leaves the variant invalid, and the write-back below uses that to tell null from
    // a real date.
    if (!q->FieldByName(QStringLiteral("DTA_ULT_TROCA_SENHA"))->IsNull())
      dataAnterior = q->FieldByName(QStringLiteral("DTA_ULT_TROCA_SENHA"))->AsDateTime();
    primeiroAcessoAnterior = q->FieldByName(QStringLiteral("ALTERA_SENHA_PRIMEIRO_ACESSO"))->AsString();
  } catch (const std::exception& e) {
    return falha(QString::fromUtf8(e.what()));
  }

  // Current password against its stored form (case-insensitive without a strength rule).
  QString senhaAtual = p.SenhaAtual;
  QString formaGuardada = guardada;
  // Both sides are brought to capitals before they are compared. A stored "Abc" is deciphered,
  // becomes "ABC" and is enciphered again, so a typed "abc" matches it. With a strength rule the
  // case must match exactly.
  if (p.ForcaSenha == 0) {
    formaGuardada = Criptografa(Descriptografa(guardada).toUpper());
    senhaAtual = senhaAtual.toUpper();
  }
  if (Criptografa(senhaAtual) != formaGuardada) return falha(Texto("Senha atual não é válida."));
  // The trim serves this test only; the password is stored as typed.
  if (p.SenhaNova.trimmed().isEmpty()) return falha(Texto("Senha não pode estar em branco."));

  const int forca = ForcadaSenhaFrm(p.SenhaNova);
  const QString minimo = Texto("Nível mínimo de segurança da senha exigido deve ser igual ou superior a [%1]");
  // The demanded level is compared with the measured one: with a demand of 2, a password measured
  // as 1 is refused with "Forte", while a demand of 1 lets it pass.
  if (p.ForcaSenha == 1 && forca < 1) return falha(minimo.arg(Texto("Média")));
  if (p.ForcaSenha == 2 && forca < 2) return falha(minimo.arg(QStringLiteral("Forte")));

  const QString novaCifrada = Criptografa(p.SenhaNova);
  // The history is asked only when the control is "S" and the count is above zero. It gets the
  // enciphered form, the same text that is stored and recorded below.
  if (p.UsaControleSenhas == QLatin1String("S") && p.NroSenhas > 0 &&
      !VerificaUltimasSenhas()(usuario, static_cast<int>(p.NroSenhas), novaCifrada))
    return falha(Texto("A nova senha não pode ser igual a uma das últimas [%1] senhas já utilizadas.")
                     .arg(static_cast<int>(p.NroSenhas)));

  // Store: the new password, its date and the first-access flag together.
  TDateTime hoje = Date();
  // A failed read of the server's date does not stop the change; the date of this machine is
  // stored instead.
  try {
    hoje = Aplicacao->DataAtualBanco();
  } catch (const std::exception& e) {
    qCWarning(lcSenha) << "data do banco indisponível:" << e.what();
  }
  QString erro;
  bool gravou = false;
  try {
    TSQLQuery q;
    q.SetSQLConnection(dmConexao->SQLConnection);
    q.SetSQL(
        QStringLiteral("update GER_USUARIO set SENHA = :P0, DTA_ULT_TROCA_SENHA = :P1, "
                       "ALTERA_SENHA_PRIMEIRO_ACESSO = 'N' where USUARIO = :P2"));
    q.Params()[0].SetAsString(novaCifrada);
    q.Params()[1].SetAsDate(hoje);
    q.Params()[2].SetAsInteger(usuario);
    // Exactly one row must change. Zero rows means the user disappeared after the read above, and
    // is reported like a failed store.
    gravou = q.ExecSQL() == 1;
    if (!gravou) erro = Texto("Usuário não encontrado.");
  } catch (const std::exception& e) {
    erro = QString::fromUtf8(e.what());
  }
  if (!gravou) {
    qCWarning(lcSenha) << "gravação da nova senha recusada:" << erro;
    return falha(Texto("Não foi possível gravar a nova senha.\r\n") + erro);
  }
  // Without its history entry the change does not count: the previous password goes back, so
  // the history check of the next change still sees every password used.
  if (!GravaHistoricoSenha()(usuario, novaCifrada)) {
    qCWarning(lcSenha) << "histórico da nova senha não gravado; a senha anterior volta";
    QString erroVolta;
    try {
      TSQLQuery q;
      q.SetSQLConnection(dmConexao->SQLConnection);
      q.SetSQL(
          QStringLiteral("update GER_USUARIO set SENHA = :P0, DTA_ULT_TROCA_SENHA = :P1, "
                         "ALTERA_SENHA_PRIMEIRO_ACESSO = :P2 where USUARIO = :P3"));
      q.Params()[0].SetAsString(guardada);
      // The type is set before the value, so a parameter that is cleared for a null date still has
      // one.
      q.Params()[1].SetDataType(ftDateTime);
      if (dataAnterior.isValid())
        q.Params()[1].SetAsDateTime(dataAnterior.toDouble());
      else
        q.Params()[1].Clear();
      q.Params()[2].SetAsString(primeiroAcessoAnterior);
      q.Params()[3].SetAsInteger(usuario);
      q.ExecSQL();
    } catch (const std::exception& e) {
      erroVolta = QString::fromUtf8(e.what());
      qCWarning(lcSenha) << "a senha anterior não voltou:" << erroVolta;
    }
    // The two messages differ because the user must know which password is valid now: the new one
    // when the write-back failed, the old one when it worked.
    if (!erroVolta.isEmpty())
      return falha(Texto("Não foi possível gravar o histórico de senhas; a nova senha ficou gravada.\r\n") + erroVolta);
    return falha(Texto("Não foi possível gravar o histórico de senhas. A senha não foi alterada."));
  }
  // The success text travels in the error field as well, so a caller has to test Ok and not
  // whether the message is empty.
  r->MensagemErro = Texto("Senha alterada com sucesso.");
  r->Ok = true;
  r->Acao = arNone;
  return r;
}
