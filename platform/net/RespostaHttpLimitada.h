#pragma once
// The one wait of the clients that talk to web services synchronously (the maker's libraries and
// the program's own): a reply read as it arrives, within a size bound and a deadline for the
// whole exchange, its redirects kept within the origin of the request. The caller's thread waits
// in a local event loop, so a peer served by that same thread keeps answering. Qt Network only,
// so the maker's libraries link it as well as the modules.
#include <QByteArray>
#include <QString>
#include <QUrl>

class QNetworkReply;
class QNetworkRequest;

// The setting of the whole-exchange deadline of the program's web clients (the HTTP client of the
// web APIs, the classifieds service, the libraries' HTTPS helper), in seconds.
inline constexpr const char* VariavelPrazoHttp = "QUARN_HTTP_TIMEOUT";

// Milliseconds an exchange may take as a whole: the environment variable's value, in seconds,
// when it is a positive integer; otherwise PadraoSegundos.
int PrazoHttpMs(const char* Variavel, int PadraoSegundos);

// Same scheme, host and port (a port not written is the scheme's own: 443 for https, 80 for http).
bool MesmaOrigemHttp(const QUrl& A, const QUrl& B);
// The address as a message may show it: no user, password or query.
QString EnderecoPublicoHttp(const QUrl& Url);
// The failure text of a redirect from De to another origin, refused.
QString TextoRedirecionamentoRecusado(const QUrl& De, const QUrl& Para);

// The request's redirects wait for a check: a wait that answers QNetworkReply::redirected
// (LeRespostaHttpLimitada, TCustomIdHTTP) follows one only within the origin of the request.
void RedirecionaSoNaOrigem(QNetworkRequest& Pedido);
// The check of one redirect of Resposta (sent to Origem): to the same origin it is followed
// (true); to another nothing is sent there and the answer is false (the caller aborts the reply).
bool SegueRedirecionamentoNaOrigem(QNetworkReply* Resposta, const QUrl& Origem, const QUrl& Destino);

enum class TLeituraHttp {
  Completa,  // the reply finished (its status and error tell the rest); Corpo holds its body
  Excedeu,   // its body passed Limite, or it announced more: aborted, Corpo empty
  Esgotou,   // PrazoMs passed first: the reply is left unfinished (the caller aborts it), Corpo empty
  Desviou,   // a redirect to another origin, refused: aborted, Corpo empty, Desvio its address
};

// Waits for Resposta to finish, appending its body to Corpo, for at most PrazoMs (0: no
// deadline). A request prepared with RedirecionaSoNaOrigem has its redirects checked here. An
// unfinished or refused reply never leaves a partial body behind.
TLeituraHttp LeRespostaHttpLimitada(QNetworkReply* Resposta, qint64 Limite, QByteArray& Corpo, int PrazoMs,
                                    QUrl* Desvio = nullptr);
