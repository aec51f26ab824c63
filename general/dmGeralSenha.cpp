// TdmGeral: password rules. The wrong-password count of the processing day and the block at the
// daily limit, the reset of that count, the history of the last passwords and the comparison of a
// typed password with the stored one. Passwords arrive in their stored (enciphered) form.
#include <QLoggingCategory>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeral.h"
#include "general/dmGeralServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/SQLDataSet.h"
#include "platform/ui/Dialogs.h"
#include "util/MensagemDlg.h"

// Records wrong password attempts on the user's row and keeps the password history in its own
// table. Changes to the user's row follow one path: AbreUsuario loads it, the method edits it in
// memory, and GravaUsuario applies it or raises. History reads and inserts go through dmConexao
// instead, and the password comparison is handed to dmGeralServer. The methods do not call each
// other, and each checks the modules it needs before working.
Q_LOGGING_CATEGORY(lcGeralSenha, "quarn.general.senha")

namespace {

// Starts the messages of GravaSenhaErrada and stands alone when nothing is counted.
const QString kSenhaInvalida = QStringLiteral("Usuário ou senha inválida.");

// The user's row, editable: only USUARIO is used to find it again when the change is applied.
std::unique_ptr<TClientDataSet> AbreUsuario(int usuario) {
  if (!dmGeralServer) throw EDatabaseError(QStringLiteral("Módulo servidor geral não criado."));
  auto* dsp = dmGeralServer->FindComponentAs<TDataSetProvider>(QStringLiteral("dspAux"));
  if (!dsp) throw EDatabaseError(QStringLiteral("Provedor dspAux não encontrado."));
  auto cdsAux = std::make_unique<TClientDataSet>();
  cdsAux->SetProvider(dsp);
  cdsAux->SetCommandText(QStringLiteral("select * from GER_USUARIO where USUARIO = :Usuario"));
  cdsAux->Params().CreateParam(ftInteger, QStringLiteral("Usuario")).SetAsInteger(usuario);
  cdsAux->Open();
  // The fields exist only after Open, so the flags are set here. Old values of the other columns
  // stay out of the where clause, so a change made to them meanwhile does not stop the update.
  for (TField* f : cdsAux->Fields()) {
    if (f->FieldName().compare(QLatin1String("USUARIO"), Qt::CaseInsensitive) == 0)
      f->SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
    else
      f->SetProviderFlags(pfInUpdate);
  }
  // The caller owns the dataset. It is open but empty for an unknown user, so IsEmpty has to be
  // tested before Edit.
  return cdsAux;
}

// Posts the row and sends it to the database; a refusal raises with the database's text.
void GravaUsuario(TClientDataSet& cdsAux) {
  cdsAux.Post();
  // With nothing changed there is nothing to send, and that counts as success.
  if (cdsAux.ChangeCount() == 0) return;
  QString erro;
  cdsAux.OnReconcileError = [&erro](TClientDataSet&, EReconcileError& e, TUpdateKind, TReconcileAction& a) {
    erro = QString::fromUtf8(e.what());
    a = raAbort;
  };
  // Zero means no error is tolerated. Changes still pending after the call also count as a
  // failure, and the generic text serves when the handler received no message.
  if (cdsAux.ApplyUpdates(0) > 0 || cdsAux.ChangeCount() > 0)
    throw EDatabaseError(erro.isEmpty() ? QStringLiteral("O usuário não foi gravado.") : erro);
}

}  // namespace

// Returns true while the user may try again and false when this attempt reaches the limit. With a
// limit of 3 and 2 errors already stored today, the count becomes 3, the row is blocked and the
// result is false.
bool TdmGeral::GravaSenhaErrada(int pfUsuario, int pfLimiteSenhas, const QString& pfUsaControleSenhas,
                                QString* Mensagem) {
  // With a null Mensagem the text is shown in a dialog; otherwise it is only handed back to the
  // caller.
  auto avisa = [Mensagem](const QString& texto) {
    if (Mensagem)
      *Mensagem = texto;
    else
      ExibeMensagemDlg(texto, mtWarning, mbOKOnly);
  };
  // Counting needs exactly "S" and a limit of at least 1; otherwise the row is not even read.
  if (pfUsaControleSenhas != QLatin1String("S") || pfLimiteSenhas < 1) {
    avisa(kSenhaInvalida);
    return true;
  }
  auto cdsAux = AbreUsuario(pfUsuario);
  if (cdsAux->IsEmpty()) {  // nobody to count against
    avisa(kSenhaInvalida);
    return true;
  }
  // Int drops the time of day, so dates compare by whole day. The day is the application's
  // processing date, not the machine's clock.
  const TDateTime hoje = Int(Aplicacao->DataProcessamento());
  TField* data = cdsAux->FieldByName(QStringLiteral("DTA_DIGITACAO_SENHA_ERRADA"));
  TField* numero = cdsAux->FieldByName(QStringLiteral("NRO_DIGITACAO_SENHA_ERRADA"));
  cdsAux->Edit();
  // A first error, or one from another day, starts the count again from null, which is read below
  // as 0.
  if (data->IsNull() || Int(data->AsDateTime()) != hoje) {
    data->Clear();
    numero->Clear();
  }
  data->SetAsDateTime(hoje);
  const int contagem = (numero->IsNull() ? 0 : numero->AsInteger()) + 1;
  numero->SetAsInteger(contagem);
  bool resultado = true;
  // The test is >= because the stored count may already be above the limit: 5 errors today and a
  // limit since lowered to 3 still block.
  if (contagem >= pfLimiteSenhas) {
    cdsAux->FieldByName(QStringLiteral("BLOQUEADO"))->SetAsString(QStringLiteral("S"));
    cdsAux->FieldByName(QStringLiteral("IP_BLOQUEIO"))->SetAsString(Aplicacao->IP());
    resultado = false;
  }
  // Saved before any message, so a refused update raises and the user is not told of a count that
  // was not stored.
  GravaUsuario(*cdsAux);
  cdsAux->Close();
  if (resultado)
    avisa(kSenhaInvalida + QStringLiteral("\r\nUsuário ainda possui [%1] tentativas antes do bloqueio do sistema.")
                               .arg(pfLimiteSenhas - contagem));
  else
    avisa(kSenhaInvalida + QStringLiteral("\r\nUsuário ultrapassou o limite diário de [%1] senhas erradas e será "
                                          "bloqueado. \r\nFavor entrar em contato com o Administrador do Sistema "
                                          "para desbloqueio.")
                               .arg(pfLimiteSenhas));
  return resultado;
}

// Null in both columns is what GravaSenhaErrada reads as no errors. BLOQUEADO is left as it is, so
// this alone does not unblock anyone.
void TdmGeral::InicializaContagemSenha(int pfUsuario) {
  auto cdsAux = AbreUsuario(pfUsuario);
  if (cdsAux->IsEmpty()) return;
  cdsAux->Edit();
  cdsAux->FieldByName(QStringLiteral("DTA_DIGITACAO_SENHA_ERRADA"))->Clear();
  cdsAux->FieldByName(QStringLiteral("NRO_DIGITACAO_SENHA_ERRADA"))->Clear();
  GravaUsuario(*cdsAux);
  cdsAux->Close();
}

// True means the new password may be used. A pfNroSenhas of zero or less turns the check off.
bool TdmGeral::VerificaUltimasSenhas(int pfUsuario, int pfNroSenhas, const QString& pfNovaSenha) {
  if (pfNroSenhas <= 0) return true;
  if (!dmConexao) throw EDatabaseError(QStringLiteral("Conexão não criada."));
  // The user code is an integer: written as a plain number.
  TClientDataSet* cds = nullptr;
  const bool ok = dmConexao->RetornaDataset(
      cds, QStringLiteral("select SENHA from GER_USUARIO_HISTORICO where USUARIO = %1 order by DTA_SENHA desc")
               .arg(pfUsuario));
  // Takes ownership before ok is tested, so the dataset is also freed when the throw below
  // happens.
  std::unique_ptr<TClientDataSet> dono(cds);
  // An unread history cannot clear the new password.
  if (!ok) throw EDatabaseError(dmConexao->GetMensagemErro());
  int lidas = 0;
  // Rows come newest first and the loop does the limiting: with pfNroSenhas 3 and 5 rows, only the
  // 3 latest are compared. The match is exact, on the stored form.
  for (cds->First(); !cds->Eof() && lidas < pfNroSenhas; cds->Next(), ++lidas)
    if (cds->Fields()[0]->AsString() == pfNovaSenha) return false;
  return true;
}

bool TdmGeral::GravaHistoricoSenha(int pfUsuario, const QString& pfSenha) {
  if (!dmConexao || !dmGeralServer) return false;
  TDateTime quando = 0;
  // The database's time is preferred because VerificaUltimasSenhas sorts by this column; the local
  // clock is used only when that text is not a valid date.
  if (!TryStrToDateTime(dmGeralServer->DataHoraBD(false, true), quando)) quando = Now();
  TSQLDataSet sds;
  sds.SetCommandText(QStringLiteral(
      "insert into GER_USUARIO_HISTORICO (USUARIO, DTA_SENHA, SENHA) values (:Usuario, :DtaSenha, :Senha)"));
  sds.ParamByName(QStringLiteral("Usuario")).SetAsInteger(pfUsuario);
  sds.ParamByName(QStringLiteral("DtaSenha")).SetAsDateTime(quando);
  sds.ParamByName(QStringLiteral("Senha")).SetAsString(pfSenha);
  if (dmConexao->ExecutaDMLParam(sds)) return true;
  // The log carries the user code and the database's message, not the password. The caller learns
  // of the failure only by the false result.
  qCWarning(lcGeralSenha) << "Histórico de senha do usuário" << pfUsuario
                          << "não gravado:" << dmConexao->GetMensagemErro();
  return false;
}

// False means either a wrong password or a check that could not be made; only the log tells them
// apart.
bool TdmGeral::ValidaSenhaUsuario(int PUsuario, const QString& PSenha) {
  if (!dmGeralServer) return false;
  try {
    return dmGeralServer->ValidaSenhaUsuario(PUsuario, PSenha);
  } catch (const std::exception& e) {
    qCWarning(lcGeralSenha) << "Senha do usuário" << PUsuario << "não conferida:" << e.what();
    return false;
  }
}
