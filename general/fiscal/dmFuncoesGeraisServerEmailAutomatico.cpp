// TdmFuncoesGeraisServer: the automatic mail senders: the payment notice to a supplier, the
// generic automatic mail, the scheduled report, the scheduled service-invoice texts, the rental
// receipt, and the failure note to the dealership's return user.
#include <QDateTime>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SQLDataSet.h"
#include "general/EmailQuarn.h"
#include "general/dmGeralServer.h"
#include "general/fiscal/EmailAutomatico.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "general/functions/dmFuncoesGeraisServerSQL.h"
#include "util/QelUtils.h"

// Sends the program's automatic mails over one shared path: a sender loads a mail configuration
// from GER_REVENDA, fills a TMensagemEmail and hands both to Envia, which reports failure as text
// and success as an empty string. Two configuration sets exist, one for scheduled and general mail
// and one for the NFe-related mail, read by the same routine. Company and branch come from the
// global Aplicacao object, and scheduled sends also take their recipients from it. What happens to
// the error text depends on the sender: it is logged, written as a message to the configured
// return user, or handed back to the caller.
Q_LOGGING_CATEGORY(lcEmailAutomatico, "quarn.general.emailautomatico")

namespace emailautomatico {

namespace {
// Both selects must keep the same 13 columns in the same order, because the code below reads them
// by position. The scheduled-mail variant has no message or subject columns, so it fills positions
// 11 and 12 with nulls and MensagemNFe and AssuntoNFe come out empty.
TConfig LeConjunto(int Empresa, int Revenda, bool nfe) {
  const QString sql =
      nfe ? QStringLiteral("select NFE_SERVIDOR_EMAIL, NFE_USUARIO_EMAIL, NFE_SENHA_EMAIL, NFE_PORTA_EMAIL, "
                           "NFE_UTILIZA_SSL_EMAIL, NFE_REQUER_TLS_EMAIL, NFE_UTILIZA_OFFICE_365, READTIMEOUT, "
                           "NFE_EMAIL_ENVIO, USUARIO_RETORNO, NOME_FANTASIA, NFE_MENSAGEM_EMAIL, NFE_ASSUNTO_EMAIL "
                           "from GER_REVENDA where EMPRESA = ? and REVENDA = ?")
          : QStringLiteral("select HOST_EMAIL, USUARIO_EMAIL, SENHA_EMAIL, PORT_EMAIL, UTILIZA_SSL_EMAIL, "
                           "REQUER_TLS_EMAIL, UTILIZA_OFFICE_365, READTIMEOUT, EMAIL_AGENDA, USUARIO_RETORNO, "
                           "NOME_FANTASIA, cast(null as varchar(1)), cast(null as varchar(1)) from GER_REVENDA where "
                           "EMPRESA = ? and REVENDA = ?");
  const QVariantList l = FuncoesGeraisSQL::PrimeiraLinha(sql, {Empresa, Revenda});
  // value(i) on a short or empty list yields a null variant, so a missing column turns into an
  // empty text instead of an out-of-range access.
  const auto t = [&l](int i) { return l.value(i).toString().trimmed(); };
  TConfig c;
  c.Servidor = t(0);
  c.Usuario = t(1);
  // The stored password is decrypted from the untrimmed column value; trimming first could change
  // the encrypted text.
  c.Senha = Descriptografa(l.value(2).toString());
  c.Porta = l.value(3).toInt();
  c.UtilizaSSL = t(4) == QLatin1String("S");
  c.RequerTLS = t(5) == QLatin1String("S");
  c.Office365 = t(6) == QLatin1String("S");
  // A null, zero or negative READTIMEOUT becomes 10; a stored 30 stays 30.
  c.TempoLeitura = l.value(7).toInt() <= 0 ? 10 : l.value(7).toInt();
  c.Remetente = t(8);
  // Assigned only when the column holds a value, so that the senders can tell "no return user" by
  // testing UsuarioRetorno for null before they write a failure note.
  if (l.size() > 9 && !l.value(9).isNull()) c.UsuarioRetorno = l.value(9);
  c.NomeFantasia = t(10);
  c.MensagemNFe = l.value(11).toString();
  c.AssuntoNFe = t(12);
  return c;
}
}  // namespace

TConfig LeAgenda(int Empresa, int Revenda) { return LeConjunto(Empresa, Revenda, false); }
TConfig LeNFe(int Empresa, int Revenda) { return LeConjunto(Empresa, Revenda, true); }

// Returns an empty string on success and a non-empty text on failure, so callers test isEmpty()
// and need no separate flag. The Office 365 route takes company, branch and the APIQuarnKovo value
// in place of the SSL and TLS settings, which only the other route uses.
QString Envia(const TConfig& c, const TMensagemEmail& m) {
  TEmailQuarnObject enviador;
  const bool ok = c.Office365 ? enviador.Enviar365(c.Servidor, c.Usuario, c.Senha, c.Porta, m, c.TempoLeitura,
                                                   Aplicacao ? Aplicacao->Empresa() : 0,
                                                   Aplicacao ? Aplicacao->Revenda() : 0,
                                                   Aplicacao ? Aplicacao->APIQuarnKovo() : QString())
                              : enviador.Enviar(c.Servidor, c.Usuario, c.Senha, c.Porta, c.UtilizaSSL, m,
                                                c.TempoLeitura, c.RequerTLS);
  if (ok) return QString();
  // The fallback text keeps the contract when the sender fails without a message: an empty result
  // here would be read as success.
  QString erro = enviador.MensagemErro.isEmpty() ? QStringLiteral("Erro ao enviar e-mail.") : enviador.MensagemErro;
  // The error text can end up in logs, in messages to users or with the caller, so the password is
  // masked in it. The length test matters: replacing an empty string would scatter asterisks
  // through the whole text, and a one- or two-letter password would blot out ordinary words.
  if (c.Senha.size() >= 3) erro.replace(c.Senha, QStringLiteral("*****"));
  return erro;
}

QString SemApostrofos(QString t) { return t.remove(QLatin1Char('\'')); }

}  // namespace emailautomatico

namespace {

// Runs a select and copies its rows into plain lists, so the result outlives the local data set.
// Values are bound by position, the first to the first parameter; surplus values are ignored.
// Errors from opening the query reach the caller.
QList<QVariantList> LinhasEmailAutomatico(const QString& sql, const QVariantList& valores) {
  TSQLDataSet ds;
  ds.SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
  ds.SetCommandText(sql);
  // ParamCount is read after SetCommandText, since the parameters belong to the command text.
  for (int i = 0; i < valores.size() && i < ds.ParamCount(); ++i) ds.Params()[i].SetValue(valores[i]);
  ds.Open();
  QList<QVariantList> r;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    QVariantList l;
    for (int i = 0; i < ds.Fields().Count(); ++i) l << ds.Fields()[i]->Value();
    r << l;
  }
  return r;
}

int EmpresaSessaoEmail() { return Aplicacao ? Aplicacao->Empresa() : 0; }
int RevendaSessaoEmail() { return Aplicacao ? Aplicacao->Revenda() : 0; }

// Splits on semicolons and commas and drops blank pieces: "a; ,b" gives a and b. An empty list
// text gives an empty result, which the callers here pass on to Envia as it is.
QStringList EnderecosEmailAutomatico(const QString& lista) {
  QStringList r;
  for (const QString& e : lista.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
    if (!e.trimmed().isEmpty()) r << e.trimmed();
  return r;
}

// The scheduled run's row: the body and whether it goes into the subject.
std::pair<QString, bool> AgendamentoEmailAutomatico() {
  // Menu and process identify the scheduled run; text that is not a number converts to 0. When
  // several rows match, the one with the lowest FREQUENCIA supplies the body and the flag.
  const QVariantList l = FuncoesGeraisSQL::PrimeiraLinha(
      QStringLiteral("select CORPO_MENSAGEM, CORPO_NO_ASSUNTO from GER_AGENDAMENTO where MENU = ? and CONTADOR = ? "
                     "order by FREQUENCIA"),
      {Aplicacao ? Aplicacao->MenuLoginAutomatico().trimmed().toInt() : 0,
       Aplicacao ? Aplicacao->ProcessoLoginAutomatico().trimmed().toInt() : 0});
  return {l.value(0).toString(), l.value(1).toString().trimmed() == QLatin1String("S")};
}

// Writes the failure note without letting a std::exception out: the mail has already failed, and a
// second failure here is only logged. Does nothing without a return user or without dmGeralServer.
void NotificaRetornoEmail(const emailautomatico::TConfig& c, const QString& texto) {
  if (c.UsuarioRetorno.isNull() || !c.UsuarioRetorno.isValid() || !dmGeralServer) return;
  try {
    dmGeralServer->GravaMensagem(0, c.UsuarioRetorno.toInt(), QStringLiteral("Erro ao enviar e-mail de geração autom."),
                                 emailautomatico::SemApostrofos(texto));
  } catch (const std::exception& e) {
    qCWarning(lcEmailAutomatico).noquote() << "failure note not written:" << QString::fromUtf8(e.what());
  }
}

}  // namespace

// Unlike NotificaRetornoEmail, this adds its own heading and lets exceptions from GravaMensagem
// through, so callers must catch them. Apostrophes are stripped from the whole text, heading
// included.
void TdmFuncoesGeraisServer::AvisaFalhaEmail(const QString& Texto, int UsuarioDestino) {
  if (!dmGeralServer) return;
  dmGeralServer->GravaMensagem(0, UsuarioDestino, QStringLiteral("Erro ao enviar e-mail de geração autom."),
                               emailautomatico::SemApostrofos(QStringLiteral("Ocorreu um erro ao enviar o e-mail.\n"
                                                                             "Abaixo seguem mais detalhes sobre o "
                                                                             "ocorrido:\n") +
                                                              Texto));
}

// PDestinatario is the supplier's customer code, not a mail address: it is converted to a number
// and used to look up the addresses flagged to receive payment notices.
void TdmFuncoesGeraisServer::EnviaEmailPagar(const QString& PDestinatario, const QString& pempresa,
                                             const QString& prevenda, const QString& PNrotitulo,
                                             const QString& pnroduplicata, double pvalor, const QString& pdatapagto) {
  // The queries raise to the caller; the send's own failure is ignored (the notice is a courtesy).
  const QList<QVariantList> linhas = LinhasEmailAutomatico(
      QStringLiteral("select E.E_MAIL, C.NOME from FAT_CLIENTE_EMAIL E inner join FAT_CLIENTE C on C.CLIENTE = "
                     "E.CLIENTE where E.CLIENTE = :CLIENTE and E.RECEBE_EMAIL_TITULOS_PAGAR = 'S'"),
      {PDestinatario.trimmed().toInt()});
  QStringList para;
  QString nome;
  for (const QVariantList& l : linhas) {
    // The query is limited to one CLIENTE, so overwriting the name on each row does no harm. It is
    // taken even from rows whose address is blank.
    nome = l.value(1).toString().trimmed();
    if (!l.value(0).toString().trimmed().isEmpty()) para << l.value(0).toString().trimmed();
  }
  // A supplier with no flagged address gets no notice, and the mail configuration is not even
  // read.
  if (para.isEmpty()) return;
  const emailautomatico::TConfig c = emailautomatico::LeNFe(EmpresaSessaoEmail(), RevendaSessaoEmail());
  TMensagemEmail m;
  // The mail login serves as sender here, whereas the other senders in this group use Remetente.
  m.De = c.Usuario;
  m.NomeDe = c.Usuario;
  m.Data = QDateTime::currentDateTime().addSecs(3 * 3600);  // the notice is dated now + 3 h
  m.ResponderPara = para.join(QLatin1Char(';'));
  m.Assunto = QStringLiteral("Pagamento de Título");
  m.Para = para;
  // Title and instalment are joined by a slash, so title 1500 with instalment 2 reads "1500/2".
  // The empty strings put a blank line between the statements.
  m.Corpo << QStringLiteral("Prezado Fornecedor ") + nome + QStringLiteral(", ") << QString()
          << QStringLiteral("Pagamento de seu Título: ") + PNrotitulo + QLatin1Char('/') + pnroduplicata << QString()
          << QStringLiteral(" Pago em ") + pdatapagto << QString()
          << QStringLiteral(" Valor de ") + FormatFloat(QStringLiteral("###,###,###,##0.00"), pvalor) << QString()
          << QStringLiteral(" Empresa: ") + pempresa + QStringLiteral(", Revenda:") + prevenda + QLatin1Char('.');
  const QString erro = emailautomatico::Envia(c, m);
  if (!erro.isEmpty()) qCInfo(lcEmailAutomatico).noquote() << "payment notice not sent:" << erro;
}

void TdmFuncoesGeraisServer::EnviaEmailGenerico(const QString& sPfDestinatario, const QString& sPfAssunto,
                                                const QString& sPfCorpo, const QString& sPfAnexo) {
  // Declared outside the try so that the return user is still at hand after a failure. If LeAgenda
  // itself throws, c keeps its initial state and the error text comes from the exception.
  emailautomatico::TConfig c;
  QString erro;
  try {
    c = emailautomatico::LeAgenda(EmpresaSessaoEmail(), RevendaSessaoEmail());
    TMensagemEmail m;
    m.Corpo << sPfCorpo;
    m.De = c.Remetente;
    m.NomeDe = c.Remetente;
    m.ResponderPara = c.Remetente;
    m.Assunto = QStringLiteral("E-mail Automático - ") + sPfAssunto;
    m.Para = EnderecosEmailAutomatico(sPfDestinatario);
    // A path that does not exist is left out and the mail still goes, without the attachment.
    if (!sPfAnexo.trimmed().isEmpty() && QFileInfo::exists(sPfAnexo.trimmed()))
      m.Anexos.append(TAnexoEmail{sPfAnexo.trimmed(), QString(), QString()});
    erro = emailautomatico::Envia(c, m);
  } catch (const std::exception& e) {
    erro = QString::fromUtf8(e.what());
  }
  if (erro.isEmpty() || c.UsuarioRetorno.isNull() || !c.UsuarioRetorno.isValid()) return;
  try {
    // AvisaFalhaEmail can throw, so it has its own try; the caller of this method is not told that
    // the mail or the note failed.
    AvisaFalhaEmail(erro, c.UsuarioRetorno.toInt());
  } catch (const std::exception& e) {
    qCWarning(lcEmailAutomatico).noquote() << "failure note not written:" << QString::fromUtf8(e.what());
  }
}

void TdmFuncoesGeraisServer::EnviaEmails(const QString& Anexo, const QString& Padrao) {
  emailautomatico::TConfig c;
  QString erro;
  try {
    c = emailautomatico::LeAgenda(EmpresaSessaoEmail(), RevendaSessaoEmail());
    const auto [corpo, noAssunto] = AgendamentoEmailAutomatico();
    TMensagemEmail m;
    m.Corpo << corpo;
    m.De = c.Remetente;
    m.NomeDe = c.Remetente;
    m.ResponderPara = c.Remetente;
    // A non-empty Padrao only switches the subject to the attachment's file name; its own text is
    // not used. For example "/tmp/vendas.pdf" gives "vendas.pdf". Otherwise the scheduled body
    // "Fechamento" gives "E-mail Automático - Fechamento" when its flag is S, and the bare prefix
    // when it is not.
    if (!Padrao.isEmpty())
      m.Assunto = QFileInfo(Anexo).fileName();
    else if (!corpo.isEmpty() && noAssunto)
      m.Assunto = QStringLiteral("E-mail Automático - ") + corpo;
    else
      m.Assunto = QStringLiteral("E-mail Automático");
    m.Para = EnderecosEmailAutomatico(Aplicacao ? Aplicacao->AgendDest() : QString());
    if (!Anexo.trimmed().isEmpty() && QFileInfo::exists(Anexo.trimmed()))
      m.Anexos.append(TAnexoEmail{Anexo.trimmed(), QString(), QString()});
    erro = emailautomatico::Envia(c, m);
  } catch (const std::exception& e) {
    erro = QString::fromUtf8(e.what());
  }
  // Both kinds of failure meet here: the text returned by Envia and the text of a caught
  // exception. The note names the attachment so that the user can tell which report was not
  // delivered.
  if (!erro.isEmpty())
    NotificaRetornoEmail(c, QStringLiteral("Ocorreu um erro ao enviar o relatório agendado ") + Anexo +
                                QStringLiteral("\nAbaixo seguem maiores detalhes sobre o ocorrido:\n") + erro);
}

void TdmFuncoesGeraisServer::EnviaEmailsNFSe(const QStringList& pMensagem) {
  emailautomatico::TConfig c;
  QString erro;
  try {
    c = emailautomatico::LeAgenda(EmpresaSessaoEmail(), RevendaSessaoEmail());
    // It still runs inside the try, so an exception from this query stops the mail and is reported
    // as a failed send.
    AgendamentoEmailAutomatico();  // read as for the scheduled report; its texts are not used here
    TMensagemEmail m;
    m.Corpo = pMensagem;
    m.De = c.Remetente;
    m.NomeDe = c.Remetente;
    m.ResponderPara = c.Remetente;
    m.Assunto = QStringLiteral("E-mail Automático");
    m.Para = EnderecosEmailAutomatico(Aplicacao ? Aplicacao->AgendDest() : QString());
    erro = emailautomatico::Envia(c, m);
  } catch (const std::exception& e) {
    erro = QString::fromUtf8(e.what());
  }
  if (!erro.isEmpty())
    NotificaRetornoEmail(c, QStringLiteral("Ocorreu um erro ao enviar o relatório agendado \nAbaixo seguem maiores "
                                           "detalhes sobre o ocorrido:\n") +
                                erro);
}

void TdmFuncoesGeraisServer::EnviaEmailsLocacao(const QString& Anexo, int /*Recibo*/, const QString& DataEmissao,
                                                QString& Retorno, const QString& NumeroNota,
                                                const QString& /*SerieNota*/, const QString& NomeCliente) {
  // Retorno is the only result: empty after the call means the mail was sent, otherwise it holds
  // the error text. No message is written to the return user, so the caller has to show or store
  // it.
  Retorno.clear();
  QString erro;
  try {
    // The NFe set is needed because only that select fills the message model and the subject.
    const emailautomatico::TConfig c = emailautomatico::LeNFe(EmpresaSessaoEmail(), RevendaSessaoEmail());
    QString corpo = c.MensagemNFe;
    // The stored model carries its line breaks as marks, <@#> for line feed and <@$> for carriage
    // return. They are replaced before the data is inserted, so a mark inside a customer name
    // would stay as text. With note 77, "Nota @NUMERO_NOTA@<@#>" becomes "Nota 77" and a line
    // feed.
    corpo.replace(QStringLiteral("<@#>"), QStringLiteral("\n"), Qt::CaseInsensitive);
    corpo.replace(QStringLiteral("<@$>"), QStringLiteral("\r"), Qt::CaseInsensitive);
    corpo.replace(QStringLiteral("@NUMERO_NOTA@"), NumeroNota, Qt::CaseInsensitive);
    corpo.replace(QStringLiteral("@DATA_EMISSAO@"), DataEmissao, Qt::CaseInsensitive);
    corpo.replace(QStringLiteral("@NOME_CLIENTE@"), NomeCliente, Qt::CaseInsensitive);
    TMensagemEmail m;
    m.Corpo << corpo;
    m.De = c.Remetente;
    m.NomeDe = c.Remetente;
    m.ResponderPara = c.Remetente;
    m.Assunto = c.AssuntoNFe;
    m.Para = EnderecosEmailAutomatico(Aplicacao ? Aplicacao->AgendDest() : QString());
    // Attached without a check: a missing file fails the send.
    if (!Anexo.trimmed().isEmpty()) m.Anexos.append(TAnexoEmail{Anexo.trimmed(), QString(), QString()});
    erro = emailautomatico::Envia(c, m);
  } catch (const std::exception& e) {
    erro = QString::fromUtf8(e.what());
  }
  if (!erro.isEmpty())
    Retorno = QStringLiteral("Erro ao enviar e-mail do recibo de locação.\nAbaixo seguem maiores detalhes sobre o "
                             "ocorrido:\n") +
              erro;
}
