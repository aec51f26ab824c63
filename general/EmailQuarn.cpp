/*
 * Builds e-mail messages as MIME text and sends them by SMTP through libcurl, or hands their
 * content to a web API that sends them. Enviar and Enviar365 choose the address, port and kind of
 * TLS, then end in EnviaSMTP, which renders the message with TextoMIME and lets libcurl pull it
 * through LeDados. Enviar365 may first ask the API whether the given Empresa and Revenda use the
 * API road, and then sends that way instead. A failed send returns false with the reason in
 * MensagemErro, which a success does not clear.
 */
#include "general/EmailQuarn.h"

#include <curl/curl.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThread>
#include <QTimeZone>
#include <QUuid>
#include <mutex>

#include "util/CustomIdHTTP.h"
#include "util/QelHTTP.h"

Q_LOGGING_CATEGORY(lcEmail, "quarn.general.functions.email")

namespace {

const QString kErroEnvio = QStringLiteral("Erro ao enviar e-mail: ");
const QString kErroParametro = QStringLiteral("Erro ao buscar parâmetro: ");

// Header texts never carry a line break of their own (no header can be slipped in).
QString UmaLinha(const QString& t) {
  QString r = t;
  r.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  return r.trimmed();
}

// Printable ASCII only (32 to 126): a tab or other control character also fails, and an empty text
// passes.
bool EhAscii(const QString& t) {
  for (QChar c : t)
    if (c.unicode() > 126 || c.unicode() < 32) return false;
  return true;
}

// RFC 2047 encoded words ("=?UTF-8?B?...?="), each at most 75 characters, split between characters.
QByteArray PalavraCodificada(const QString& t) {
  if (EhAscii(t)) return t.toUtf8();
  QList<QByteArray> palavras;
  QByteArray atual;
  for (int i = 0; i < t.size(); ++i) {
    QString ch = t.mid(i, 1);
    // A surrogate pair is taken as one character and i moves past its second half; encoding the
    // halves apart would destroy the character.
    if (t.at(i).isHighSurrogate() && i + 1 < t.size()) ch = t.mid(i++, 2);
    const QByteArray b = ch.toUtf8();
    // 45 bytes give 60 Base64 characters, and the 12 of the "=?UTF-8?B?" and "?=" frame make 72,
    // within the limit of 75. A character has at most 4 bytes, so atual is never empty when it is
    // stored here.
    if (atual.size() + b.size() > 45) {
      palavras << atual;
      atual.clear();
    }
    atual += b;
  }
  if (!atual.isEmpty()) palavras << atual;
  QByteArray r;
  for (const QByteArray& p : palavras) {
    // The line break plus space folds the header; readers drop the white space between
    // neighbouring encoded words, so the text joins up again.
    if (!r.isEmpty()) r += "\r\n ";
    r += "=?UTF-8?B?" + p.toBase64() + "?=";
  }
  return r;
}

// Breaks the Base64 text into lines of 76 characters, each ended by CRLF, the last one included,
// so a boundary line can follow directly. 100 bytes give 136 characters: one line of 76 and one of
// 60.
QByteArray Base64Linhas(const QByteArray& dados) {
  const QByteArray b = dados.toBase64();
  QByteArray r;
  for (qsizetype i = 0; i < b.size(); i += 76) r += b.mid(i, 76) + "\r\n";
  return r;
}

QByteArray Endereco(const QString& nome, const QString& endereco) {
  const QString e = UmaLinha(endereco);
  if (nome.trimmed().isEmpty()) return e.toUtf8();
  const QString n = UmaLinha(nome);
  // Plain names go in quotes, so a comma in one does not split the address list; inner quotes are
  // removed because they would end the string early. Encoded words stay outside quotes, where
  // readers would not decode them.
  QByteArray nomeCod = EhAscii(n) ? "\"" + QString(n).remove(QLatin1Char('"')).toUtf8() + "\"" : PalavraCodificada(n);
  return nomeCod + " <" + e.toUtf8() + ">";
}

QByteArray Lista(const QStringList& l) {
  QStringList r;
  for (const QString& e : l)
    if (!UmaLinha(e).isEmpty()) r << UmaLinha(e);
  return r.join(QStringLiteral(", ")).toUtf8();
}

// The underscore is not in the Base64 alphabet, so no encoded line can be mistaken for this
// boundary; the random part keeps nested boundaries apart.
QByteArray Fronteira() { return "=_Quarn_" + QUuid::createUuid().toString(QUuid::Id128).toLatin1(); }

// The C locale keeps day and month names in English, as mail headers require, whatever the user's
// language. The offset name "UTC-03:00" loses "UTC" and the colon and becomes "-0300".
QByteArray DataRFC5322(const QDateTime& d) {
  return QLocale::c().toString(d, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1() +
         d.timeZone()
             .displayName(d, QTimeZone::OffsetName)
             .remove(QStringLiteral("UTC"))
             .remove(QLatin1Char(':'))
             .toLatin1();
}

void GlobalInit() {
  // Run once per process, even when several threads create their first mail object together. The
  // constructor calls this, so it precedes any curl handle made by EnviaSMTP.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The system's authorities plus the program's extra ones, as one PEM text (empty: the system's
// store alone is used).
QByteArray AutoridadesPEM() {
  const QList<QSslCertificate> extras = TCustomIdHTTP::CACertificates();
  if (extras.isEmpty()) return QByteArray();
  QByteArray pem;
  // The PEM text takes the place of libcurl's default bundle, so the system's authorities have to
  // be repeated in it; with the extras alone, servers certified by public authorities could be
  // refused.
  for (const QSslCertificate& c : QSslConfiguration::systemCaCertificates()) pem += c.toPem();
  for (const QSslCertificate& c : extras) pem += c.toPem();
  return pem;
}

// The rendered message and how much of it libcurl has already taken.
struct TLeitura {
  QByteArray Dados;
  qsizetype Pos = 0;
};

// Read callback for libcurl: copies at most what fits the buffer and returns the count, where 0
// means the end of the message. With 40000 bytes and a buffer of 16384 the calls return 16384,
// 16384, 7232 and 0.
size_t LeDados(char* buffer, size_t tamanho, size_t n, void* contexto) {
  auto* l = static_cast<TLeitura*>(contexto);
  const size_t max = tamanho * n;
  const size_t resto = static_cast<size_t>(l->Dados.size() - l->Pos);
  const size_t k = std::min(max, resto);
  memcpy(buffer, l->Dados.constData() + l->Pos, k);
  l->Pos += static_cast<qsizetype>(k);
  return k;
}

QString TextoFalhaCurl(CURLcode rc, const char* detalhe) {
  switch (rc) {
    case CURLE_USE_SSL_FAILED:
      return QStringLiteral(
          "o servidor SMTP não oferece conexão segura (STARTTLS); nada foi enviado sem criptografia.");
    case CURLE_PEER_FAILED_VERIFICATION:
      return QStringLiteral("o certificado do servidor SMTP não é confiável (%1).").arg(QString::fromUtf8(detalhe));
    case CURLE_LOGIN_DENIED:
      return QStringLiteral("usuário ou senha recusados pelo servidor SMTP.");
    default:
      break;
  }
  QString t = QString::fromUtf8(curl_easy_strerror(rc));
  // The detail comes from the error buffer, which stays empty when libcurl has nothing to add.
  if (detalhe && *detalhe) t += QStringLiteral(" (") + QString::fromUtf8(detalhe).trimmed() + QStringLiteral(")");
  return t;
}

// Whether a web API reply reports a failure, and the text it gives for it.
bool RespostaFalhou(const QString& resposta, QString& motivo) {
  const QString t = resposta.trimmed();
  if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
    motivo = t;
    return true;
  }
  const QJsonDocument doc = QJsonDocument::fromJson(t.toUtf8());
  // Plain text, arrays and an empty reply are not taken as failures; only a bare "false" or an
  // object with a false flag is.
  if (!doc.isObject()) return false;
  const QJsonObject o = doc.object();
  for (auto it = o.begin(); it != o.end(); ++it) {
    const QString nome = it.key().toLower();
    // The flag's name matches in any letter case, but its value must be a JSON boolean: the text
    // "false" or the number 0 does not count.
    if ((nome == QLatin1String("sucesso") || nome == QLatin1String("success") || nome == QLatin1String("enviado")) &&
        it.value().isBool() && !it.value().toBool()) {
      motivo = t;
      // The whole reply is the reason unless a message member holds text; with several, the last
      // name in this list wins. {"Sucesso": false, "Mensagem": "Caixa cheia"} gives "Caixa cheia".
      for (const char* m : {"Mensagem", "mensagem", "Message", "message"})
        if (o.value(QLatin1String(m)).isString()) motivo = o.value(QLatin1String(m)).toString();
      return true;
    }
  }
  return false;
}

}  // namespace

// The SMTP envelope's recipients, blank entries left out and duplicates kept. Cco addresses appear
// here but TextoMIME writes no header for them, which is what hides them from the other readers.
QStringList TMensagemEmail::Destinatarios() const {
  QStringList r;
  for (const QStringList* l : {&Para, &Cc, &Cco})
    for (const QString& e : *l)
      if (!UmaLinha(e).isEmpty()) r << UmaLinha(e);
  return r;
}

TEmailQuarnObject::TEmailQuarnObject() { GlobalInit(); }
TEmailQuarnObject::~TEmailQuarnObject() = default;

QStringList TEmailQuarnObject::ObterCaminhoDosAnexosArray(const TMensagemEmail& Mensagem) {
  QStringList r;
  for (const TAnexoEmail& a : Mensagem.Anexos) r << a.Arquivo;
  return r;
}

// Renders headers and body as one text. Without HTML the body is a single plain part; with HTML it
// is a multipart/alternative holding both; attachments wrap either form in a multipart/mixed.
// Throws when an attachment cannot be read.
QByteArray TEmailQuarnObject::TextoMIME(const TMensagemEmail& m) {
  QByteArray r;
  r += "Date: " + DataRFC5322(m.Data.isValid() ? m.Data : QDateTime::currentDateTime()) + "\r\n";
  r += "From: " + Endereco(m.NomeDe, m.De) + "\r\n";
  if (!m.Para.isEmpty()) r += "To: " + Lista(m.Para) + "\r\n";
  if (!m.Cc.isEmpty()) r += "Cc: " + Lista(m.Cc) + "\r\n";
  if (!UmaLinha(m.ResponderPara).isEmpty()) r += "Reply-To: " + Endereco(QString(), m.ResponderPara) + "\r\n";
  r += "Subject: " + PalavraCodificada(UmaLinha(m.Assunto)) + "\r\n";
  const QString dominio = UmaLinha(m.De).section(QLatin1Char('@'), 1);
  r += "Message-ID: <" + QUuid::createUuid().toString(QUuid::Id128).toLatin1() + "@" +
       (dominio.isEmpty() ? QByteArray("localhost") : dominio.toUtf8()) + ">\r\n";
  r += "MIME-Version: 1.0\r\n";

  // Base64 keeps long lines and accented letters intact on servers that accept only short ASCII
  // lines.
  const QByteArray texto = Base64Linhas(m.Corpo.join(QStringLiteral("\r\n")).toUtf8());
  QByteArray corpo;
  if (m.CorpoHtml.isEmpty()) {
    corpo = "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" + texto;
  } else {
    const QByteArray alt = Fronteira();
    corpo = "Content-Type: multipart/alternative; boundary=\"" + alt + "\"\r\n\r\n";
    // The plain text comes before the HTML because readers show the last alternative they support.
    corpo +=
        "--" + alt + "\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" + texto;
    corpo += "--" + alt + "\r\nContent-Type: text/html; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
             Base64Linhas(m.CorpoHtml.toUtf8());
    corpo += "--" + alt + "--\r\n";
  }
  // corpo starts with its own Content-Type header, so it can either finish the message headers
  // here or stand as the first part behind a mixed boundary below.
  if (m.Anexos.isEmpty()) return r + corpo;

  const QByteArray mix = Fronteira();
  r += "Content-Type: multipart/mixed; boundary=\"" + mix + "\"\r\n\r\n";
  r += "--" + mix + "\r\n" + corpo;
  QMimeDatabase tipos;
  for (const TAnexoEmail& a : m.Anexos) {
    QFile f(a.Arquivo);
    // One unreadable file gives up the whole message; EnviaSMTP catches this before it connects.
    if (!f.open(QIODevice::ReadOnly))
      throw std::runtime_error(
          QStringLiteral("anexo %1 não pode ser lido: %2").arg(a.Arquivo, f.errorString()).toStdString());
    const QString nome = UmaLinha(a.Nome.isEmpty() ? QFileInfo(a.Arquivo).fileName() : a.Nome).remove(QLatin1Char('"'));
    QString tipo = UmaLinha(a.ContentType);
    // The type is guessed from the file name's extension alone, without looking at the content.
    if (tipo.isEmpty()) tipo = tipos.mimeTypeForFile(a.Arquivo, QMimeDatabase::MatchExtension).name();
    if (tipo.isEmpty() || tipo == QLatin1String("application/octet-stream"))
      tipo = QStringLiteral("application/octet-stream");
    const QByteArray nomeCod = PalavraCodificada(nome);
    r += "--" + mix + "\r\n";
    r += "Content-Type: " + tipo.toLatin1() + "; name=\"" + nomeCod + "\"\r\n";
    r += "Content-Transfer-Encoding: base64\r\n";
    r += "Content-Disposition: attachment; filename=\"" + nomeCod + "\"\r\n\r\n";
    r += Base64Linhas(f.readAll());
  }
  r += "--" + mix + "--\r\n";
  return r;
}

// When set, it receives the pause in milliseconds in place of the thread's sleep; shared by all
// objects.
std::function<void(int)> TEmailQuarnObject::Espera;

// The SMTP road shared by Enviar and Enviar365; it blocks the calling thread until the transfer
// ends. With SempreAutentica the login is set exactly as given, even if empty; otherwise it is
// trimmed and used only when both parts remain.
bool TEmailQuarnObject::EnviaSMTP(const QString& Url, const QString& Usuario, const QString& Senha,
                                  const TMensagemEmail& Mensagem, int iLcTimeOut, bool SempreAutentica, int EsperaMs) {
  const QStringList destinatarios = Mensagem.Destinatarios();
  if (destinatarios.isEmpty()) {
    MensagemErro = kErroEnvio + QStringLiteral("a mensagem não tem destinatários.");
    return false;
  }
  TLeitura leitura;
  try {
    // The message is complete in memory before a curl handle exists, so an exception here leaves
    // nothing to release.
    leitura.Dados = TextoMIME(Mensagem);
  } catch (const std::exception& e) {
    MensagemErro = kErroEnvio + QString::fromUtf8(e.what());
    return false;
  }
  CURL* c = curl_easy_init();
  if (!c) {
    MensagemErro = kErroEnvio + QStringLiteral("cliente SMTP não pôde ser criado.");
    return false;
  }
  char detalhe[CURL_ERROR_SIZE] = {0};
  curl_slist* rcpt = nullptr;
  const QByteArray url = Url.toUtf8();
  const QByteArray de = UmaLinha(Mensagem.De).toUtf8();
  QList<QByteArray> enderecos;
  for (const QString& d : destinatarios) enderecos << ("<" + d.toUtf8() + ">");
  // curl_slist_append copies each string, but the list itself is not copied by CURLOPT_MAIL_RCPT
  // and has to last until the transfer is over.
  for (const QByteArray& d : enderecos) rcpt = curl_slist_append(rcpt, d.constData());
  const QByteArray usuario = (SempreAutentica ? Usuario : Usuario.trimmed()).toUtf8();
  const QByteArray senha = (SempreAutentica ? Senha : Senha.trimmed()).toUtf8();
  const QByteArray autoridades = AutoridadesPEM();
  // Zero or a negative limit means 30 seconds.
  const long segundos = iLcTimeOut > 0 ? iLcTimeOut : 30;

  curl_easy_setopt(c, CURLOPT_URL, url.constData());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detalhe);
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // "smtp": STARTTLS required (never AUTH or data in clear); "smtps": TLS from the first byte.
  curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  // Sets the lowest version accepted, TLS 1.2.
  curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 demands that the certificate names the host connected to.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!autoridades.isEmpty()) {
    // With the copy flag libcurl keeps its own data, so blob may go out of scope before the
    // transfer.
    curl_blob blob{const_cast<char*>(autoridades.constData()), static_cast<size_t>(autoridades.size()), CURL_BLOB_COPY};
    curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob);
  }
  if (SempreAutentica || (!usuario.isEmpty() && !senha.isEmpty())) {
    curl_easy_setopt(c, CURLOPT_USERNAME, usuario.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, senha.constData());
  }
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, ("<" + de + ">").constData());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
  curl_easy_setopt(c, CURLOPT_READFUNCTION, &LeDados);
  curl_easy_setopt(c, CURLOPT_READDATA, &leitura);
  // Makes libcurl send a mail, with the read callback as the source of its text.
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, segundos);
  // There is no limit on the total time: a transfer ends only when it stays below 1 byte per
  // second for segundos, so a large attachment on a slow line can still finish.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, segundos);

  if (EsperaMs > 0) {
    if (Espera)
      Espera(EsperaMs);
    else
      QThread::msleep(static_cast<unsigned long>(EsperaMs));
  }
  const CURLcode rc = curl_easy_perform(c);
  // Released only now, since the transfer was still reading the list.
  curl_slist_free_all(rcpt);
  curl_easy_cleanup(c);
  if (rc != CURLE_OK) {
    MensagemErro = kErroEnvio + TextoFalhaCurl(rc, detalhe);
    qCWarning(lcEmail).noquote() << "mail not sent to" << Url << ":" << MensagemErro;
    return false;
  }
  return true;
}

bool TEmailQuarnObject::Enviar(const QString& ServidorSmtp, const QString& Usuario, const QString& Senha, int Porta,
                               bool UtilizaSSL, const TMensagemEmail& Mensagem, int iLcTimeOut, bool RequerTLS) {
  // The TLS settings are set only when asked for; a call without UtilizaSSL keeps the earlier ones.
  if (UtilizaSSL) {
    FTLSDefinido = true;
    FTLSImplicito = !RequerTLS;
  }
  // With UtilizaSSL, no RequerTLS and port 0 the address is smtps on 465; with RequerTLS it is
  // smtp on 587. A later call without UtilizaSSL on the same object repeats the last choice, and
  // until one is made smtp applies.
  const bool implicito = FTLSDefinido && FTLSImplicito;
  const QString url = QStringLiteral("%1://%2:%3")
                          .arg(implicito ? QStringLiteral("smtps") : QStringLiteral("smtp"), UmaLinha(ServidorSmtp))
                          .arg(Porta > 0 ? Porta : (implicito ? 465 : 587));
  return EnviaSMTP(url, Usuario, Senha, Mensagem, iLcTimeOut, false, 1000);
}

bool TEmailQuarnObject::Enviar365(const QString& ServidorSmtp, const QString& Usuario, const QString& Senha, int Porta,
                                  const TMensagemEmail& Mensagem, int iLcTimeOut, int Empresa, int Revenda,
                                  const QString& ApiQuarnKovo) {
  // The API is asked only when both numbers are positive and its address is given. A failed query
  // counts as "no" and the mail goes by SMTP, with the query's error left in MensagemErro even if
  // that succeeds. The API road gets Para, Cc and Cco as one list joined by ";", and neither
  // CorpoHtml nor ResponderPara.
  if (Empresa > 0 && Revenda > 0 && !ApiQuarnKovo.isEmpty() &&
      RevendaUsaMicrosoftOAuth2(Empresa, Revenda, ApiQuarnKovo))
    return EnviarMicrosoftOAuth2(Empresa, Revenda, Mensagem.Destinatarios().join(QStringLiteral(";")), Mensagem.Assunto,
                                 ObterCaminhoDosAnexosArray(Mensagem), Mensagem.Corpo, ApiQuarnKovo);
  // The SMTP road always logs in, with the user and password as given, so the switch to TLS is
  // required, never only taken when offered.
  const QString url = QStringLiteral("smtp://%1:%2").arg(UmaLinha(ServidorSmtp)).arg(Porta > 0 ? Porta : 587);
  return EnviaSMTP(url, Usuario, Senha, Mensagem, iLcTimeOut, true, 0);  // no pause on this road
}

QJsonObject TRevenda::ToJson(bool /*SomenteLinhaDataSet*/) const {
  return QJsonObject{{QStringLiteral("Empresa"), Empresa}, {QStringLiteral("Revenda"), Revenda}};
}

// Adds the mail's members to those of TRevenda; Anexos carries file paths, not file contents.
QJsonObject TEmailMicrosoft2::ToJson(bool SomenteLinhaDataSet) const {
  QJsonObject o = TRevenda::ToJson(SomenteLinhaDataSet);
  o.insert(QStringLiteral("Destinatario"), Destinatario);
  o.insert(QStringLiteral("Assunto"), Assunto);
  o.insert(QStringLiteral("Mensagem"), QJsonArray::fromStringList(Mensagem));
  o.insert(QStringLiteral("Anexos"), QJsonArray::fromStringList(Anexos));
  return o;
}

// Posts the mail to the API as JSON. Exceptions become false with a reason, and a reply that
// RespostaFalhou does not recognise as a failure counts as sent.
bool TEmailQuarnObject::EnviarMicrosoftOAuth2(int Empresa, int Revenda, const QString& Destinatario,
                                              const QString& Assunto, const QStringList& Anexos,
                                              const QStringList& Mensagem, const QString& ApiQuarnKovo) {
  TEmailMicrosoft2 corpo;
  corpo.Empresa = Empresa;
  corpo.Revenda = Revenda;
  corpo.Destinatario = Destinatario;
  corpo.Assunto = Assunto;
  corpo.Mensagem = StringListToArray(Mensagem);
  corpo.Anexos = Anexos;
  const QJsonObject o = corpo.ToJson();
  try {
    QString resposta;
    ExecutaRequisicaoHTTP(ApiQuarnKovo + QStringLiteral("/Geral/EmailNFeOAuth2/EnviarEmail"), QStringLiteral("POST"),
                          QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)), true,
                          QStringLiteral("application/json"), nullptr, resposta);
    QString motivo;
    if (RespostaFalhou(resposta, motivo)) {
      MensagemErro = kErroEnvio + motivo;
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    MensagemErro = kErroEnvio + QString::fromUtf8(e.what());
    return false;
  }
}

bool TEmailQuarnObject::RevendaUsaMicrosoftOAuth2(int Empresa, int Revenda, const QString& ApiQuarnKovo) {
  TRevenda revenda;
  revenda.Empresa = Empresa;
  revenda.Revenda = Revenda;
  const QJsonObject o = revenda.ToJson();
  try {
    QString resposta;
    ExecutaRequisicaoHTTP(ApiQuarnKovo + QStringLiteral("/Geral/EmailNFeOAuth2/NFeUsaMicrosoftOAuth2"),
                          QStringLiteral("POST"), QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)),
                          true, QStringLiteral("application/json"), nullptr, resposta);
    // Looks for lower-case "true" anywhere in the reply, so a bare true and an object with a true
    // member both count.
    return resposta.contains(QLatin1String("true"));
  } catch (const std::exception& e) {
    MensagemErro = kErroParametro + QString::fromUtf8(e.what());
    return false;
  }
}
