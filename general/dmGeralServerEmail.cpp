// TdmGeralServer: the HTML e-mail sent with the session dealership's mail settings and the mail
// body with the dealership's logo.
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

#include "core/Aplicacao.h"
#include "general/EmailQuarn.h"
#include "general/dmGeralServer.h"
#include "platform/data/Field.h"
#include "platform/data/SQLDataSet.h"
#include "util/QelUtils.h"

// Category of the warnings below; its name is what logging rules filter on.
Q_LOGGING_CATEGORY(lcGeralServerEmail, "quarn.general.server.email")

namespace {

// Mail settings of a dealership (GER_REVENDA).
struct TConfigEmailRevendaGeral {
  // The defaults stand when the dealership has no row, so sending is still attempted, with empty
  // settings.
  QString Servidor, Usuario, Senha, Remetente;
  int Porta = 0;
  bool UtilizaSSL = false, RequerTLS = false, Office365 = false;
  int TempoLeitura = 10;
  // User who receives the failure notice; 0 or less means nobody is notified.
  int UsuarioRetorno = 0;
};

// Accepts semicolons and commas alike and drops blank entries, so "a; ,b" gives two entries, a and
// b.
QStringList ListaEnderecosEmailGeral(const QString& texto) {
  static const QRegularExpression separador(QStringLiteral("[;,]"));
  QStringList r;
  for (const QString& e : texto.split(separador, Qt::SkipEmptyParts))
    if (!e.trimmed().isEmpty()) r << e.trimmed();
  return r;
}

}  // namespace

// Reads the dealership's settings, builds the message and sends it. The caller gets no result: a
// failure, refused or raised as a std::exception, is collected in erro, then logged and reported
// to the configured user.
void TdmGeralServer::EnviaEmail(const QString& pAssunto, const QString& pMensagem, const QString& pDestinatario,
                                const QString& pAnexo, const QString& pEmailResposta, const QString& pEmailCopia,
                                const QString& pNomeConsultor) {
  // Declared outside the try because the failure handling below still needs the password, to mask
  // it, and the user to notify.
  TConfigEmailRevendaGeral cfg;
  QString erro;
  try {
    Abre(*sdsAux,
         QStringLiteral("select HOST_EMAIL, PORT_EMAIL, USUARIO_EMAIL, SENHA_EMAIL, UTILIZA_SSL_EMAIL, REQUER_TLS_EMAIL, "
                        "UTILIZA_OFFICE_365, READTIMEOUT, EMAIL_AGENDA, USUARIO_RETORNO from GER_REVENDA where "
                        "EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
         {Empresa(), Revenda()});
    if (!sdsAux->IsEmpty()) {
      auto t = [this](const char* c) { return sdsAux->FieldByName(QString::fromLatin1(c))->AsString().trimmed(); };
      cfg.Servidor = t("HOST_EMAIL");
      cfg.Porta = t("PORT_EMAIL").toInt();
      cfg.Usuario = t("USUARIO_EMAIL");
      // Read directly rather than through t, so the stored text reaches Descriptografa untrimmed.
      cfg.Senha = Descriptografa(sdsAux->FieldByName(QStringLiteral("SENHA_EMAIL"))->AsString());
      cfg.UtilizaSSL = t("UTILIZA_SSL_EMAIL") == QLatin1String("S");
      cfg.RequerTLS = t("REQUER_TLS_EMAIL") == QLatin1String("S");
      cfg.Office365 = t("UTILIZA_OFFICE_365") == QLatin1String("S");
      const int leitura = sdsAux->FieldByName(QStringLiteral("READTIMEOUT"))->AsInteger();
      // A missing or non-positive timeout falls back to 10.
      cfg.TempoLeitura = leitura <= 0 ? 10 : leitura;
      cfg.Remetente = t("EMAIL_AGENDA");
      cfg.UsuarioRetorno = sdsAux->FieldByName(QStringLiteral("USUARIO_RETORNO"))->AsInteger();
    }
    sdsAux->Close();

    TMensagemEmail m;
    m.CorpoHtml = pMensagem;
    // The plain body carries the same text as the HTML one, markup included.
    m.Corpo = QStringList{pMensagem};
    m.De = cfg.Remetente;
    // Without a consultant name the sender address doubles as the display name; replies likewise
    // go to the sender unless another address is given.
    m.NomeDe = pNomeConsultor.isEmpty() ? cfg.Remetente : CapitalizaPalavras(pNomeConsultor);
    m.ResponderPara = pEmailResposta.isEmpty() ? cfg.Remetente : pEmailResposta;
    if (!pEmailCopia.isEmpty()) m.Cco = ListaEnderecosEmailGeral(pEmailCopia);
    m.Assunto = pAssunto;
    m.Para = ListaEnderecosEmailGeral(pDestinatario);
    // The whole text is taken as one path: unlike the recipients, it is not split at separators.
    if (!pAnexo.trimmed().isEmpty()) m.Anexos.append(TAnexoEmail{pAnexo.trimmed(), QString(), QString()});

    TEmailQuarnObject enviador;
    // The Office 365 route does not receive the SSL and TLS settings; they matter only for the
    // ordinary one.
    const bool enviado =
        cfg.Office365 ? enviador.Enviar365(cfg.Servidor, cfg.Usuario, cfg.Senha, cfg.Porta, m, cfg.TempoLeitura,
                                           Empresa(), Revenda(), Aplicacao ? Aplicacao->APIQuarnKovo() : QString())
                      : enviador.Enviar(cfg.Servidor, cfg.Usuario, cfg.Senha, cfg.Porta, cfg.UtilizaSSL, m,
                                        cfg.TempoLeitura, cfg.RequerTLS);
    // A send the mail object refuses is a failure like a raised one (it used to vanish unreported).
    if (!enviado)
      erro = enviador.MensagemErro.isEmpty() ? QStringLiteral("Erro ao enviar e-mail.") : enviador.MensagemErro;
  } catch (const std::exception& e) {
    erro = QString::fromUtf8(e.what());
  }
  // An empty text is the sign of success, which is why a refusal without a message gets a default
  // text above.
  if (erro.isEmpty()) return;
  // Masking comes before both the log and the notice, since each uses this text.
  erro = MascaraCredenciais(erro);
  // The test for an empty password is needed: replacing an empty string in a QString would insert
  // the asterisks between all characters.
  if (!cfg.Senha.isEmpty()) erro.replace(cfg.Senha, QStringLiteral("*****"));
  qCWarning(lcGeralServerEmail).noquote() << "mail not sent:" << erro;
  if (cfg.UsuarioRetorno <= 0) return;
  // The notice has its own try, so failing to write it ends in a log line instead of an exception
  // for a caller who only wanted to send mail.
  try {
    GravaMensagem(0, cfg.UsuarioRetorno, QStringLiteral("Erro ao enviar e-mail"), erro);
  } catch (const std::exception& e) {
    qCWarning(lcGeralServerEmail).noquote() << "failure notice not written:" << QString::fromUtf8(e.what());
  }
}

// Wraps the content in an HTML page with the logo below it. The content is inserted as it stands,
// so it must already be HTML.
QString TdmGeralServer::RetornaLogoCorpoEmail(int pEmpresa, int pRevenda, const QString& pConteudo) {
  // LOGOMARCA names the dealership's JPEG logo file; a dealership without one (or whose file is
  // missing) gives an empty image text.
  Abre(*sdsAux, QStringLiteral("select LOGOMARCA from GER_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
       {pEmpresa, pRevenda});
  const QString logo = sdsAux->IsEmpty() ? QString() : sdsAux->FieldByName(QStringLiteral("LOGOMARCA"))->AsString();
  sdsAux->Close();
  // Stays empty when there is no logo or the file cannot be opened; the page is still built, with
  // no image data.
  QByteArray bytes;
  if (!logo.trimmed().isEmpty()) {
    QFile f(logo.trimmed());
    if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
  }
  // The logo is embedded as base64 in the image tag itself, so the mail needs no separate image
  // file.
  return QStringLiteral("<html><body>") + pConteudo + QStringLiteral("<h1> </h1>") + QStringLiteral("<img src=") +
         QLatin1Char('"') + QStringLiteral("data:image/jpeg;base64, ") + Base64MIME(bytes) + QLatin1Char('"') +
         QLatin1Char('>') + QStringLiteral("</body></html>");
}
