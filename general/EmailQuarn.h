#pragma once
// The one object that hands a prepared mail message to the outside world, by one of two roads:
// SMTP (libcurl), always over TLS 1.2 or later with the server's certificate verified, or, for
// dealerships whose mailbox is on the Microsoft identity platform, the maker's web API (HTTPS),
// which sends the mail on the dealership's behalf. Callers create one object per send.
//
// SMTP settings map as: UtilizaSSL with RequerTLS -> the connection starts in clear and must
// switch to TLS (STARTTLS); UtilizaSSL alone -> TLS from the first byte (implicit TLS, "smtps");
// neither -> STARTTLS required. A server that does not offer STARTTLS is refused before anything
// (user, password or message) is sent. Trusted authorities: the system's plus those added to
// TCustomIdHTTP (the program's one list of extra authorities).
//
// No failure escapes as an exception: a failing operation answers false and keeps its text in
// MensagemErro ("Erro ao enviar e-mail: ..." or "Erro ao buscar parâmetro: ..."), which a success
// leaves as it was. No text of this object ever holds the password.
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// A file attached to a message: the file's path, the name shown (empty: the file's name) and its
// content type (empty: from the extension, "application/octet-stream" when unknown).
struct TAnexoEmail {
  QString Arquivo;
  QString Nome;
  QString ContentType;
};

// A mail message as the callers prepare it.
class TMensagemEmail {
 public:
  QString De;      // sender address
  QString NomeDe;  // sender name (optional)
  QString ResponderPara;  // Reply-To address (optional)
  QStringList Para, Cc, Cco;
  QString Assunto;    // any text: non-ASCII subjects are sent encoded (RFC 2047, UTF-8)
  QStringList Corpo;  // plain-text body lines
  QString CorpoHtml;  // optional HTML alternative of the body
  QList<TAnexoEmail> Anexos;
  QDateTime Data;  // the Date header (invalid: the moment of sending)
  // Every recipient address (To, Cc, Bcc) in order.
  QStringList Destinatarios() const;
};

// The JSON bodies of the web API's mail routes, each member carrying the field's name.
class TRevenda {
 public:
  virtual ~TRevenda() = default;
  int Empresa = 0;
  int Revenda = 0;
  // {"Empresa": n, "Revenda": n}
  virtual QJsonObject ToJson(bool SomenteLinhaDataSet = false) const;
};

class TEmailMicrosoft2 : public TRevenda {
 public:
  QString Destinatario;  // the recipients' addresses as one text
  QString Assunto;
  QStringList Mensagem;  // the body lines, in order
  QStringList Anexos;    // full paths of the attached files
  // TRevenda's members, then "Destinatario", "Assunto", "Mensagem" and "Anexos" (arrays of strings).
  QJsonObject ToJson(bool SomenteLinhaDataSet = false) const override;
};

class TEmailQuarnObject {
 public:
  TEmailQuarnObject();
  ~TEmailQuarnObject();

  // SMTP. iLcTimeOut in seconds (connection and stalled transfer). True when the server accepted
  // the message. A user and a password both given (trimmed) authenticate; otherwise no login.
  // The TLS settings are the object's: a call with UtilizaSSL sets them (RequerTLS: STARTTLS
  // required; otherwise implicit TLS), a call without it keeps those of an earlier call (none yet:
  // STARTTLS required). Waits a second before it connects (the thread waits; no events are
  // processed meanwhile).
  bool Enviar(const QString& ServidorSmtp, const QString& Usuario, const QString& Senha, int Porta, bool UtilizaSSL,
              const TMensagemEmail& Mensagem, int iLcTimeOut, bool RequerTLS);
  // The web API road when the dealership is set up for it (company and dealership above 0, an API
  // address and RevendaUsaMicrosoftOAuth2 true); otherwise SMTP with STARTTLS required and a login
  // with the user and password exactly as given, whatever they hold.
  bool Enviar365(const QString& ServidorSmtp, const QString& Usuario, const QString& Senha, int Porta,
                 const TMensagemEmail& Mensagem, int iLcTimeOut, int Empresa, int Revenda, const QString& ApiQuarnKovo);
  // Posts the mail to ApiQuarnKovo + "/Geral/EmailNFeOAuth2/EnviarEmail"; true when the web API
  // answered with a success status and its reply does not report a failure (the text "false", or
  // a JSON object whose "Sucesso"/"Success"/"Enviado" member is false).
  bool EnviarMicrosoftOAuth2(int Empresa, int Revenda, const QString& Destinatario, const QString& Assunto,
                             const QStringList& Anexos, const QStringList& Mensagem, const QString& ApiQuarnKovo);
  // Asks ApiQuarnKovo + "/Geral/EmailNFeOAuth2/NFeUsaMicrosoftOAuth2": true when the reply contains
  // "true" (exact case).
  bool RevendaUsaMicrosoftOAuth2(int Empresa, int Revenda, const QString& ApiQuarnKovo);
  static QStringList ObterCaminhoDosAnexosArray(const TMensagemEmail& Mensagem);
  static QStringList StringListToArray(const QStringList& List) { return List; }

  // The message as sent (RFC 5322 with MIME parts): for the logs of the callers and the tests.
  static QByteArray TextoMIME(const TMensagemEmail& Mensagem);

  QString MensagemErro;

  // The wait of Enviar before it connects, in milliseconds (tests watch it); empty: the calling
  // thread sleeps.
  static std::function<void(int)> Espera;

 private:
  // SempreAutentica: log in with Usuario and Senha as given; otherwise only when both, trimmed,
  // are not empty. EsperaMs: the wait before connecting (0: none).
  bool EnviaSMTP(const QString& Url, const QString& Usuario, const QString& Senha, const TMensagemEmail& Mensagem,
                 int iLcTimeOut, bool SempreAutentica, int EsperaMs);
  // The TLS settings of Enviar, set by its first call with UtilizaSSL and kept by the calls without.
  bool FTLSDefinido = false;
  bool FTLSImplicito = false;
};
