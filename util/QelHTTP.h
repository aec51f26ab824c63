#pragma once
// Calls to web APIs (the maker's web API with token authentication, the mail provider's OAuth2
// end points, partner services) and the JSON dataset helpers.
//
// Every request goes through TCustomIdHTTP (TLS 1.2 or later, certificates and host names
// verified, connect time-out 10000 ms, read time-out 60000 ms, the whole exchange within
// QUARN_HTTP_TIMEOUT seconds (60), replies up to 16 MiB, redirects followed, never from https to
// http, and for a request with a user, password, token or body only within its origin) and raises its
// exceptions to the
// caller: EIdHTTPProtocolException for a 4xx or 5xx reply, EIdSocketError and its kinds for
// network failures (see util/CustomIdHTTP.h). One request at a time: the two globals below are
// process-wide and unguarded. Passwords, tokens and bodies are never logged.

#include <QJsonArray>
#include <QString>

#include "util/CustomIdHTTP.h"
#include "util/RetornoAutenticacaoQuarnKovo.h"

class QByteArray;
class QHttpMultiPart;
class QIODevice;
class TClientDataSet;
class TDataSet;
class TFieldDefs;
class TSQLDataSet;

// Header pairs added to every request of ExecutaRequisicaoHTTP and EnviaFormularioHTTP; empty
// unless an authenticated request is in progress.
extern TCustomIdHTTP::THeaders HeadersHTTP;
// HTTP status of the last ExecutaRequisicaoHTTP that completed (a raising call leaves it as it was).
extern int UltimoStatusHTTP;
// Time-outs, in milliseconds, of the clients of ExecutaRequisicaoHTTP and EnviaFormularioHTTP:
// to reach the server (10000) and without any data while waiting for the reply (60000; 0: no
// limit). Either one running out raises; it never gives an answer.
extern int TempoConexaoHTTP;
extern int TempoLeituraHTTP;

// Whether a request to URL may carry a user, a password or a token: an https address with a host,
// or plain http to this machine itself (a loopback address, "localhost"). Anything else would
// hand the secret to whoever is on the way.
bool EnderecoAceitaCredenciais(const QString& URL);
// Raises EIdException naming the address (without user, password or query) when it may not
// carry credentials; nothing is sent. An address without a host passes: the client refuses it as
// an invalid URL ("URL inválida"), before anything is sent.
void ExigeEnderecoParaCredenciais(const QString& URL);

// One request. Resposta is emptied first. The body (Corpo) is sent as UTF-8 when UTF8, else in
// the single-byte Windows-1252 encoding; ContentType is the request's Content-Type, Accept is
// "application/json". Metodo (any case):
//   "GET"    the reply goes to RespostaStream when given, else into Resposta
//   "POST"   posts Corpo; the reply goes to RespostaStream when given, else into Resposta
//   "PUT"    puts Corpo; the reply into Resposta
//   "DELETE" sends a DELETE with Corpo; no reply text
// Another method raises EIdException without sending anything. The reply text is decoded by the
// charset of its Content-Type, else in the encoding of the body. UltimoStatusHTTP := the status
// of the reply (200 when there is none). CorpoComCredenciais: the body holds a password, a token
// or a code that grants one, which keeps the redirects within the origin (as an "Authorization"
// pair of HeadersHTTP does).
void ExecutaRequisicaoHTTP(const QString& URL, const QString& Metodo, const QString& Corpo, bool UTF8,
                           const QString& ContentType, QIODevice* RespostaStream, QString& Resposta,
                           bool CorpoComCredenciais = false);

// Posts a multipart form (made with QHttpMultiPart::FormDataType; the caller keeps it) with the
// HeadersHTTP pairs; Resposta := the reply text. UltimoStatusHTTP is not changed.
// FormularioComCredenciais as CorpoComCredenciais above.
void EnviaFormularioHTTP(const QString& URL, QHttpMultiPart* Formulario, QString& Resposta,
                         bool FormularioComCredenciais = false);

// Posts to URLBase + "/token" the form fields "username", "password" (as "application/json;
// charset=utf-8", "8bit") and "grant_type" = "client_credentials"; returns token_type + " " +
// access_token of the reply ("Bearer abc..."; a lone blank when the reply has neither).
// EConvertError when the reply is not a JSON object; an address that may not carry credentials
// (ExigeEnderecoParaCredenciais) raises before anything is built.
QString ObtemTokenAutenticacao(const QString& URLBase, const QString& Usuario, const QString& Senha);

// Refuses URLBase as ObtemTokenAutenticacao does, before any header is built. The token request
// and the call share one deadline of QUARN_HTTP_TIMEOUT seconds (60) from the start: the call
// fails with EIdReadTimeout when both together take longer. A new token for every call: HeadersHTTP := "Authorization" = the token and "CodUser" =
// CodUsuario; ExecutaRequisicaoHTTP(URLBase + "/" + Rota, Metodo, Corpo, UTF-8, "application/json",
// Stream, Resposta); HeadersHTTP is emptied afterwards, also when something raised. When Stream
// is given, GET and POST replies replace its contents (Resposta stays empty).
void ExecutaRequisicaoAutenticada(const QString& URLBase, const QString& Rota, const QString& Metodo,
                                  const QString& Corpo, const QString& Usuario, const QString& Senha, int CodUsuario,
                                  QByteArray* Stream, QString& Resposta);

// Fills DataSet from a JSON array of row objects; an empty text leaves the dataset untouched.
//   - An open dataset gets one appended record per row: each data field takes the member of the
//     same name (ignoring case); members without a field are ignored, fields without a member
//     stay NULL. FieldDefs is not used then.
//   - A closed TClientDataSet is created first, with FieldDefs when given, else with its own
//     field definitions or persistent fields, else with definitions derived from the rows: one
//     field per member name, in the order they first appear in the text; whole numbers
//     ftLargeint, other numbers ftFloat, true/false ftBoolean, texts ftString sized to the longest
//     (a column mixing kinds is ftString; nested arrays and objects are kept as JSON text). With
//     nothing to derive from (no rows) it stays closed and without fields.
//   - Any other closed dataset raises EDatabaseError.
// Texts read into date and time fields may be ISO 8601 ("2024-03-01", "2024-03-01T10:20:30")
// or in the program's date format. The records are not in the change log; the dataset ends on
// its first record. Bad JSON, a row that is not an object or a value that does not convert
// raises EConvertError before the dataset changes.
void CarregaDataSetJSON(TDataSet* DataSet, const QString& JSONArray, const TFieldDefs* FieldDefs = nullptr);
// The same from a parsed array (derived fields then follow the member order of QJsonObject,
// which is by name).
void CarregaDataSetJSON(TDataSet* DataSet, const QJsonArray& Linhas, const TFieldDefs* FieldDefs = nullptr);

// Destino := a new client dataset (owned by the caller) with one field per field of Origem (same
// name, type, size and precision) and every record of Origem copied value by value, positioned on
// the first (the copies are not in its change log). False when anything fails (Origem closed,
// without fields, ...): Destino may then hold a partly filled dataset, and still belongs to the caller.
bool CopiaDataSetCliente(TClientDataSet*& Destino, TSQLDataSet* Origem);
