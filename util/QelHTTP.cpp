/*
 * Sends HTTP requests through a TCustomIdHTTP made for each call, and loads JSON arrays into
 * datasets. An authenticated call clears the shared HeadersHTTP, obtains a token by posting a
 * form, puts the token in HeadersHTTP and then makes the request; Prepara copies those headers,
 * the time-outs and the thread's deadline into each client. Scope objects undo the headers and the
 * deadline on the way out, also after an exception. On the JSON side both loaders work out the
 * order of the member names and hand the rows to Preenche, which converts every value before it
 * creates or appends anything.
 */
#include "util/QelHTTP.h"

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QHttpMultiPart>
#include <QHttpPart>
#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QStringConverter>
#include <QTime>
#include <QUrl>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSet.h"
#include "platform/data/FieldDef.h"
#include "platform/data/SQLDataSet.h"
#include "platform/net/RespostaHttpLimitada.h"
#include "platform/rtl/SysUtils.h"

Q_LOGGING_CATEGORY(lcQelHTTP, "quarn.util.qelhttp")

TCustomIdHTTP::THeaders HeadersHTTP;
int UltimoStatusHTTP = 0;
int TempoConexaoHTTP = 10000;
int TempoLeituraHTTP = TCustomIdHTTP::ReadTimeoutPadrao;

namespace {

// ---------------------------------------------------------------- encodings

QByteArray CodificaTexto(const QString& texto, bool utf8) {
  if (utf8) return texto.toUtf8();
  // Windows-1252 may be unknown to the Qt converters of the platform, hence the check. Latin-1
  // then stands in: it differs in the range 0x80 to 0x9F, so a character such as the euro sign
  // does not survive that fallback.
  QStringEncoder codificador("windows-1252");
  if (codificador.isValid()) return codificador.encode(texto);
  return texto.toLatin1();
}

QString DecodificaTexto(const QByteArray& dados, const QString& charset, bool utf8) {
  // The charset the server declared wins over the utf8 flag. An empty or unknown name falls
  // through to the encoding the caller asked for.
  if (!charset.isEmpty()) {
    QStringDecoder decodificador(charset.toLatin1().constData());
    if (decodificador.isValid()) return decodificador.decode(dados);
  }
  if (utf8) return QString::fromUtf8(dados);
  QStringDecoder decodificador("windows-1252");
  if (decodificador.isValid()) return decodificador.decode(dados);
  return QString::fromLatin1(dados);
}

// The reply text of the request just made (the body must be read before the charset).
QString TextoDaResposta(const TCustomIdHTTP& http, const QByteArray& corpo, bool utf8) {
  // The charset is read here, inside the function, so a caller may write the request itself as the
  // corpo argument: arguments are evaluated before the body runs, and the reply has arrived by
  // then.
  return DecodificaTexto(corpo, http.ResponseCharSet(), utf8);
}

// The deadline of the authenticated call in progress on this thread (its token request and the
// call itself share it); forever outside one.
thread_local struct {
  QDeadlineTimer Fim{QDeadlineTimer::Forever};
  // Has a meaning only while Fim is not Forever; it is left as it was when the call ends.
  int Ms = 0;
} PrazoChamadaAutenticada;

// A client set up as every helper of this unit uses it.
void Prepara(TCustomIdHTTP& http, bool credenciais) {
  // A copy: pairs added to HeadersHTTP after this point do not reach this client.
  http.CustomHeaders() = HeadersHTTP;
  http.SetCredentialsInBody(credenciais);
  http.SetConnectTimeout(TempoConexaoHTTP);
  http.SetReadTimeout(TempoLeituraHTTP);
  http.SetHandleRedirects(true);
  // Both requests of an authenticated call receive the same end instant, not a fresh period each.
  // With 60 seconds, a token request that takes 20 leaves 40 for the call. Outside such a call the
  // client keeps its own total limit.
  if (!PrazoChamadaAutenticada.Fim.isForever()) {
    http.SetTotalTimeout(PrazoChamadaAutenticada.Ms);
    http.SetDeadline(PrazoChamadaAutenticada.Fim);
  }
}

// One deadline for the requests of an authenticated call while in scope: QUARN_HTTP_TIMEOUT
// seconds from its start, for the token and the call together.
struct TPrazoChamadaAutenticada {
  TPrazoChamadaAutenticada() {
    // The default is passed in seconds, hence the division, while the result is in milliseconds.
    // Ms has to be set before Fim, which is computed from it.
    PrazoChamadaAutenticada.Ms = PrazoHttpMs(VariavelPrazoHttp, TCustomIdHTTP::TotalTimeoutPadrao / 1000);
    PrazoChamadaAutenticada.Fim = QDeadlineTimer(PrazoChamadaAutenticada.Ms);
  }
  // Not copyable, because the destructor of a copy would lift the deadline while the call is still
  // running.
  TPrazoChamadaAutenticada(const TPrazoChamadaAutenticada&) = delete;
  TPrazoChamadaAutenticada& operator=(const TPrazoChamadaAutenticada&) = delete;
  // Goes back to Forever, not to an earlier value, so these scopes must not be nested on one
  // thread.
  ~TPrazoChamadaAutenticada() { PrazoChamadaAutenticada.Fim = QDeadlineTimer(QDeadlineTimer::Forever); }
};

// HeadersHTTP is emptied when this goes out of scope, whatever happened.
struct TLimpaHeadersHTTP {
  TLimpaHeadersHTTP() = default;
  TLimpaHeadersHTTP(const TLimpaHeadersHTTP&) = delete;
  TLimpaHeadersHTTP& operator=(const TLimpaHeadersHTTP&) = delete;
  ~TLimpaHeadersHTTP() { HeadersHTTP.clear(); }
};

// The value is given as bytes already encoded by the caller. Further headers, such as a content
// type, can be set on the returned part before it is appended to a form.
QHttpPart CampoFormulario(const QString& nome, const QByteArray& valor) {
  QHttpPart parte;
  parte.setRawHeader("Content-Disposition", QStringLiteral("form-data; name=\"%1\"").arg(nome).toUtf8());
  parte.setBody(valor);
  return parte;
}

// ---------------------------------------------------------------- JSON rows

enum TTipoColuna { tcNenhum, tcInteiro, tcReal, tcLogico, tcTexto };

// Below 2 to the 53rd a double holds every whole number exactly, so the conversion to qint64 in
// TextoDoValor loses nothing. 3.0 counts as whole; a larger whole number is treated as a real.
bool EhInteiro(double d) { return std::floor(d) == d && std::fabs(d) < 9007199254740992.0; }

// Null and absent members give tcNenhum, so they have no say in the type of a column. Arrays and
// objects count as text, since they are stored as JSON text.
TTipoColuna TipoDoValor(const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
      return tcNenhum;
    case QJsonValue::Bool:
      return tcLogico;
    case QJsonValue::Double:
      return EhInteiro(v.toDouble()) ? tcInteiro : tcReal;
    default:
      return tcTexto;
  }
}

// Merges the kind seen so far with that of the next row. The values 1, null, 2.5 give tcInteiro,
// tcInteiro, tcReal; a following true makes it tcTexto, and no later value changes that.
TTipoColuna Combina(TTipoColuna a, TTipoColuna b) {
  if (a == tcNenhum) return b;
  if (b == tcNenhum || a == b) return a;
  if ((a == tcInteiro && b == tcReal) || (a == tcReal && b == tcInteiro)) return tcReal;
  return tcTexto;
}

QString TextoDoValor(const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::String:
      return v.toString();
    case QJsonValue::Bool:
      return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QJsonValue::Double: {
      const double d = v.toDouble();
      // Whole values are written without exponent or decimals, so 3.0 becomes "3" and 1000000 does
      // not turn into "1e+06".
      if (EhInteiro(d)) return QString::number(qint64(d));
      // The shortest digits that read back as the same double: 0.1 gives "0.1", not a long tail.
      return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
      return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
      return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    default:
      return QString();
  }
}

// Member names of the row objects of a well-formed JSON array, in the order they first appear.
QStringList NomesNaOrdemDoTexto(const QString& texto) {
  // QJsonObject sorts its members, so the order of the text can be found only by scanning it. In
  // [{"b":1,"a":{"x":2}}] the names b and a are met at level 2 and x at level 3, which gives b, a.
  QStringList nomes;
  int nivel = 0;  // 1: inside the array; 2: inside a row object
  bool esperaNome = false;
  const qsizetype n = texto.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = texto.at(i);
    if (c == QLatin1Char('"')) {
      // Looks for the closing quote. A backslash skips the next character as well, so an escaped
      // quote does not end the string.
      qsizetype j = i + 1;
      while (j < n && texto.at(j) != QLatin1Char('"')) j += texto.at(j) == QLatin1Char('\\') ? 2 : 1;
      if (nivel == 2 && esperaNome) {
        // The raw name, quotes included, is wrapped as a one-element array so that the JSON parser
        // resolves its escapes. The result then matches the key QJsonObject holds.
        const QString bruto = QLatin1Char('[') + texto.mid(i, j - i + 1) + QLatin1Char(']');
        const QString nome = QJsonDocument::fromJson(bruto.toUtf8()).array().at(0).toString();
        if (!nomes.contains(nome)) nomes << nome;
        // The next string at this level is a value; a comma at level 2 announces a name again.
        esperaNome = false;
      }
      // Jumps past the string, so braces, brackets and commas inside it are not counted.
      i = j;
    } else if (c == QLatin1Char('{') || c == QLatin1Char('[')) {
      ++nivel;
      if (nivel == 2) esperaNome = c == QLatin1Char('{');
    } else if (c == QLatin1Char('}') || c == QLatin1Char(']')) {
      --nivel;
    } else if (c == QLatin1Char(',') && nivel == 2) {
      esperaNome = true;
    }
  }
  return nomes;
}

// With no text to scan, the order is that of the sorted keys of the first row, followed by names
// that first turn up in later rows. A row that is not an object adds no names here;
// ObjetosDasLinhas refuses it afterwards.
QStringList NomesNaOrdemDosObjetos(const QJsonArray& linhas) {
  QStringList nomes;
  for (const QJsonValue& l : linhas)
    for (const QString& k : l.toObject().keys())
      if (!nomes.contains(k)) nomes << k;
  return nomes;
}

// Checks all rows before the dataset is touched; the number in the message counts from 1.
std::vector<QJsonObject> ObjetosDasLinhas(const QJsonArray& linhas) {
  std::vector<QJsonObject> r;
  r.reserve(static_cast<size_t>(linhas.size()));
  for (qsizetype i = 0; i < linhas.size(); ++i) {
    if (!linhas.at(i).isObject())
      throw EConvertError(QStringLiteral("Dados JSON inválidos: a linha %1 não é um objeto").arg(i + 1));
    r.push_back(linhas.at(i).toObject());
  }
  return r;
}

TFieldDefs DefinicoesDerivadas(const std::vector<QJsonObject>& linhas, const QStringList& nomes) {
  TFieldDefs defs;
  for (const QString& nome : nomes) {
    TTipoColuna tipo = tcNenhum;
    // Starts at 1 so that a column with nothing but nulls or empty texts, which becomes ftString,
    // does not get size zero.
    int tamanho = 1;
    for (const QJsonObject& l : linhas) {
      const QJsonValue v = l.value(nome);
      tipo = Combina(tipo, TipoDoValor(v));
      // Measured for every kind, because a column may turn into text at a later row: 12.5 followed
      // by "abc" ends as ftString of size 4, the length of "12.5".
      tamanho = std::max<int>(tamanho, static_cast<int>(TextoDoValor(v).size()));
    }
    switch (tipo) {
      case tcInteiro:
        defs.Add(nome, ftLargeint);
        break;
      case tcReal:
        defs.Add(nome, ftFloat);
        break;
      case tcLogico:
        defs.Add(nome, ftBoolean);
        break;
      default:
        defs.Add(nome, ftString, tamanho);
        break;
    }
  }
  return defs;
}

// The member of a row for a field name: the exact name, else the first that differs only in case.
QJsonValue MembroDaLinha(const QJsonObject& linha, const QString& nome) {
  // The exact match comes first, so when a row has both "Codigo" and "CODIGO" each field finds its
  // own member.
  const auto exato = linha.constFind(nome);
  if (exato != linha.constEnd()) return exato.value();
  for (auto it = linha.constBegin(); it != linha.constEnd(); ++it)
    if (it.key().compare(nome, Qt::CaseInsensitive) == 0) return it.value();
  // Undefined, unlike null, tells Preenche that the row lacks the member and that the field is not
  // to be assigned.
  return QJsonValue(QJsonValue::Undefined);
}

// Brings a JSON value to the type of its field. The order of the tests matters: text fields come
// first and accept any kind, so true becomes "True" and an array its JSON text. campo and linha
// serve the error messages only.
QVariant ValorParaCampo(const QJsonValue& v, TFieldType tipo, const QString& campo, int linha) {
  if (v.isNull() || v.isUndefined()) return QVariant();
  QVariant valor;
  if (IsStringFieldType(tipo) || tipo == ftMemo || tipo == ftWideMemo) {
    valor = TextoDoValor(v);
  } else if (v.isString() && IsDateTimeFieldType(tipo)) {
    // ISO forms are tried first. A text that is none of them goes on unchanged, and ConvertToType
    // below decides whether it is a date.
    const QString s = v.toString().trimmed();
    QDateTime dh = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dh.isValid()) dh = QDateTime::fromString(s, Qt::ISODate);
    const QDate d = QDate::fromString(s, Qt::ISODate);
    if (dh.isValid())
      valor = dh;
    else if (d.isValid())
      valor = d;
    else
      valor = s;
  } else if (v.isArray() || v.isObject()) {
    valor = TextoDoValor(v);
  } else if (v.isString() && IsFloatFieldType(tipo)) {
    // JSON writes numbers in the "." form, also when a peer sends one as text ("12.35").
    const QString s = v.toString();
    double d = 0;
    if (!TryStrToFloat(s, d, DotFormatSettings()))
      throw EConvertError(QStringLiteral("Dados JSON inválidos: valor do campo %1 na linha %2: '%3' não é um número")
                              .arg(campo)
                              .arg(linha)
                              .arg(s));
    valor = d;
  } else {
    valor = v.toVariant();
  }
  try {
    // Any conversion failure is raised again as EConvertError with the field and the row, which
    // the inner exception cannot know.
    return TField::ConvertToType(valor, tipo);
  } catch (const Exception& e) {
    throw EConvertError(QStringLiteral("Dados JSON inválidos: valor do campo %1 na linha %2: %3")
                            .arg(campo)
                            .arg(linha)
                            .arg(e.Message()));
  }
}

struct TColuna {
  QString Nome;
  TFieldType Tipo;
};

// Controls of the dataset held back and its change log off while the rows go in.
class TPreenchimento {
 public:
  // The cast gives null for other kinds of dataset, which then only have their controls held back.
  explicit TPreenchimento(TDataSet& ds) : m_ds(ds), m_cds(dynamic_cast<TClientDataSet*>(&ds)) {
    m_ds.DisableControls();
    if (m_cds) {
      // The setting found is kept, so a dataset whose log was already off still has it off
      // afterwards.
      m_log = m_cds->LogChanges();
      m_cds->SetLogChanges(false);
    }
  }
  TPreenchimento(const TPreenchimento&) = delete;
  TPreenchimento& operator=(const TPreenchimento&) = delete;
  ~TPreenchimento() {
    if (m_cds) m_cds->SetLogChanges(m_log);
    m_ds.EnableControls();
  }

 private:
  TDataSet& m_ds;
  TClientDataSet* m_cds;
  bool m_log = true;
};

// Works in three stages: choose the columns, convert all rows into memory, then create the dataset
// if it was closed and append. An error in the first two leaves the dataset as it was.
void Preenche(TDataSet* DataSet, const QJsonArray& array, const QStringList& nomes, const TFieldDefs* FieldDefs) {
  if (!DataSet) throw EDatabaseError(QStringLiteral("Dataset não informado para os dados JSON"));
  const std::vector<QJsonObject> linhas = ObjetosDasLinhas(array);

  // The columns that will receive the values, and the structure to create when closed.
  std::vector<TColuna> colunas;
  TFieldDefs criar;
  bool cria = false;
  TClientDataSet* cds = nullptr;
  // For an open dataset its own fields set the columns. Fields of other kinds than fkData are left
  // out, as they do not take row data.
  if (DataSet->Active()) {
    for (TField* f : DataSet->Fields())
      if (f->FieldKind() == fkData) colunas.push_back({f->FieldName(), f->DataType()});
  } else {
    cds = dynamic_cast<TClientDataSet*>(DataSet);
    if (!cds)
      throw EDatabaseError(
          QStringLiteral("O dataset %1 precisa estar aberto para receber os dados JSON").arg(DataSet->Name()));
    std::vector<TField*> persistentes;
    for (TField* f : DataSet->Fields())
      if (f->FieldKind() == fkData) persistentes.push_back(f);
    // Order of preference for the structure: the caller's definitions, the dataset's own, then
    // those derived from the rows, the last only when there are no persistent fields.
    if (FieldDefs)
      criar = *FieldDefs;
    else if (DataSet->FieldDefs().Count() > 0)
      criar = DataSet->FieldDefs();
    else if (persistentes.empty())
      criar = DefinicoesDerivadas(linhas, nomes);
    // Persistent fields decide names and types of the columns even when definitions were given,
    // because the values will be stored through them.
    if (!persistentes.empty()) {
      for (TField* f : persistentes) colunas.push_back({f->FieldName(), f->DataType()});
    } else {
      for (const TFieldDef& d : criar) colunas.push_back({d.Name, d.DataType});
    }
    if (colunas.empty()) return;  // nothing to build a dataset from
    cria = true;
  }

  // Every value converted before anything changes.
  std::vector<QVector<QVariant>> valores;
  std::vector<QVector<bool>> presentes;
  valores.reserve(linhas.size());
  presentes.reserve(linhas.size());
  for (size_t i = 0; i < linhas.size(); ++i) {
    QVector<QVariant> vs(static_cast<qsizetype>(colunas.size()));
    QVector<bool> ps(static_cast<qsizetype>(colunas.size()), false);
    for (size_t j = 0; j < colunas.size(); ++j) {
      const QJsonValue v = MembroDaLinha(linhas[i], colunas[j].Nome);
      // A missing member leaves the flag false and the field unassigned after Append. An explicit
      // null goes on and is assigned as an empty variant.
      if (v.isUndefined()) continue;
      ps[qsizetype(j)] = true;
      vs[qsizetype(j)] = ValorParaCampo(v, colunas[j].Tipo, colunas[j].Nome, static_cast<int>(i) + 1);
    }
    valores.push_back(std::move(vs));
    presentes.push_back(std::move(ps));
  }

  if (cria) {
    // The dataset's own definitions stay in place unless the caller supplied others or there were
    // none.
    if (FieldDefs || cds->FieldDefs().Count() == 0) cds->FieldDefs() = criar;
    cds->CreateDataSet();
  }
  std::vector<TField*> campos;
  // Looked up only now, since a closed dataset may get its fields from CreateDataSet.
  for (const TColuna& c : colunas) campos.push_back(DataSet->FieldByName(c.Nome));

  TPreenchimento preenchimento(*DataSet);
  for (size_t i = 0; i < valores.size(); ++i) {
    DataSet->Append();
    try {
      for (size_t j = 0; j < campos.size(); ++j)
        if (presentes[i][qsizetype(j)]) campos[j]->SetValue(valores[i][qsizetype(j)]);
      DataSet->Post();
    } catch (...) {
      // Drops the record being built and passes the error on; rows posted before it remain.
      DataSet->Cancel();
      throw;
    }
  }
  // Runs before preenchimento is destroyed, so the controls come back already on the first record.
  DataSet->First();
}

}  // namespace

// ---------------------------------------------------------------- HTTP

bool EnderecoAceitaCredenciais(const QString& URL) {
  // Strict parsing makes a malformed address fail here instead of being silently corrected.
  const QUrl url(URL.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString esquema = url.scheme().toLower();
  if (esquema == QLatin1String("https")) return true;
  if (esquema != QLatin1String("http")) return false;
  const QString host = url.host().toLower();
  if (host == QLatin1String("localhost")) return true;
  // Parses a literal address and does no name lookup, so a host name other than "localhost" gives
  // a null address and is refused over plain http.
  const QHostAddress endereco(host);
  return !endereco.isNull() && endereco.isLoopback();
}

void ExigeEnderecoParaCredenciais(const QString& URL) {
  if (EnderecoAceitaCredenciais(URL)) return;
  // Parsed leniently this time, so that an address the strict test rejected can still be examined
  // and shown in the message.
  const QUrl url(URL.trimmed());
  // No host, no address: the client refuses it as an invalid URL, sending nothing.
  if (url.host().isEmpty()) return;
  throw EIdException(
      QStringLiteral("O endereço [%1] não é HTTPS: usuário, senha e token só vão a um servidor remoto por HTTPS.")
          .arg(url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
}

void ExecutaRequisicaoHTTP(const QString& URL, const QString& Metodo, const QString& Corpo, bool UTF8,
                           const QString& ContentType, QIODevice* RespostaStream, QString& Resposta,
                           bool CorpoComCredenciais) {
  Resposta.clear();
  // A new client each time, so no headers or reply state carry over from an earlier request.
  TCustomIdHTTP http;
  Prepara(http, CorpoComCredenciais);
  http.SetContentType(ContentType);
  http.SetAccept(QStringLiteral("application/json"));
  const QByteArray corpo = CodificaTexto(Corpo, UTF8);
  const QString metodo = Metodo.toUpper();

  if (metodo == QLatin1String("GET")) {
    if (RespostaStream)
      http.Get(URL, RespostaStream);
    else
      Resposta = TextoDaResposta(http, http.Get(URL), UTF8);
  } else if (metodo == QLatin1String("POST")) {
    if (RespostaStream)
      http.Post(URL, corpo, RespostaStream);
    else
      Resposta = TextoDaResposta(http, http.Post(URL, corpo), UTF8);
  } else if (metodo == QLatin1String("PUT")) {
    Resposta = TextoDaResposta(http, http.Put(URL, corpo), UTF8);
  } else if (metodo == QLatin1String("DELETE")) {
    http.Delete(URL, corpo);
  } else {
    throw EIdException(QStringLiteral("Método HTTP não suportado: %1").arg(Metodo));
  }

  // Reached only when no branch above raised, which is how a failed call keeps the earlier status.
  // A negative code means there was no status, and 200 is reported.
  UltimoStatusHTTP = 200;
  if (http.ResponseCode() >= 0) UltimoStatusHTTP = http.ResponseCode();
  http.Disconnect();
}

void EnviaFormularioHTTP(const QString& URL, QHttpMultiPart* Formulario, QString& Resposta,
                         bool FormularioComCredenciais) {
  Resposta.clear();
  TCustomIdHTTP http;
  Prepara(http, FormularioComCredenciais);
  // The last argument makes UTF-8 the encoding of a reply that declares no charset.
  Resposta = TextoDaResposta(http, http.Post(URL, Formulario), true);
  http.Disconnect();
}

QString ObtemTokenAutenticacao(const QString& URLBase, const QString& Usuario, const QString& Senha) {
  ExigeEnderecoParaCredenciais(URLBase + QStringLiteral("/token"));
  QHttpMultiPart formulario(QHttpMultiPart::FormDataType);
  formulario.append(CampoFormulario(QStringLiteral("username"), Usuario.toUtf8()));
  QHttpPart senha = CampoFormulario(QStringLiteral("password"), Senha.toUtf8());
  // The extra headers must be set before append, which stores a copy of the part.
  senha.setRawHeader("Content-Type", "application/json; charset=utf-8");
  senha.setRawHeader("Content-Transfer-Encoding", "8bit");
  formulario.append(senha);
  formulario.append(CampoFormulario(QStringLiteral("grant_type"), "client_credentials"));

  QString resposta;
  EnviaFormularioHTTP(URLBase + QStringLiteral("/token"), &formulario, resposta, true);
  const TRetornoAutenticacaoQuarnKovo retorno = TRetornoAutenticacaoQuarnKovo::FromJsonText(resposta);
  // Only a warning, without the reply's contents; the caller still gets the joined text and the
  // server judges it.
  if (retorno.access_token.isEmpty()) qCWarning(lcQelHTTP) << "Resposta de autenticação sem access_token";
  return retorno.token_type + QLatin1Char(' ') + retorno.access_token;
}

void ExecutaRequisicaoAutenticada(const QString& URLBase, const QString& Rota, const QString& Metodo,
                                  const QString& Corpo, const QString& Usuario, const QString& Senha, int CodUsuario,
                                  QByteArray* Stream, QString& Resposta) {
  // Declared before anything that can raise, so that headers and deadline are undone on every way
  // out.
  const TLimpaHeadersHTTP limpa;
  const TPrazoChamadaAutenticada prazo;
  // The token request also sends HeadersHTTP, so pairs left from before must go first. The new
  // token is added only after that request and travels with the call alone.
  HeadersHTTP.clear();
  ExigeEnderecoParaCredenciais(URLBase);
  const QString token = ObtemTokenAutenticacao(URLBase, Usuario, Senha);
  HeadersHTTP.append({QStringLiteral("Authorization"), token});
  HeadersHTTP.append({QStringLiteral("CodUser"), QString::number(CodUsuario)});

  // Declared outside the block because it has to live until the request ends. Without a Stream it
  // stays null, and the reply goes into Resposta.
  std::unique_ptr<QBuffer> buffer;
  if (Stream) {
    Stream->clear();
    buffer = std::make_unique<QBuffer>(Stream);
    buffer->open(QIODevice::WriteOnly);
  }
  ExecutaRequisicaoHTTP(URLBase + QLatin1Char('/') + Rota, Metodo, Corpo, true, QStringLiteral("application/json"),
                        buffer.get(), Resposta);
}

// ---------------------------------------------------------------- datasets

void CarregaDataSetJSON(TDataSet* DataSet, const QString& JSONArray, const TFieldDefs* FieldDefs) {
  // Returns before DataSet is looked at, so a null dataset raises only when there is text to load.
  if (JSONArray.isEmpty()) return;
  QJsonParseError erro{};
  // Parsing runs on the UTF-8 bytes, so the position in the error message counts bytes: an
  // accented letter before it counts as two.
  const QJsonDocument doc = QJsonDocument::fromJson(JSONArray.toUtf8(), &erro);
  if (erro.error != QJsonParseError::NoError)
    throw EConvertError(
        QStringLiteral("Dados JSON inválidos: %1 (posição %2)").arg(erro.errorString()).arg(erro.offset));
  if (!doc.isArray()) throw EConvertError(QStringLiteral("Dados JSON inválidos: o texto não é uma lista"));
  // The name scan relies on well-formed text, which the parse above has established.
  Preenche(DataSet, doc.array(), NomesNaOrdemDoTexto(JSONArray), FieldDefs);
}

void CarregaDataSetJSON(TDataSet* DataSet, const QJsonArray& Linhas, const TFieldDefs* FieldDefs) {
  Preenche(DataSet, Linhas, NomesNaOrdemDosObjetos(Linhas), FieldDefs);
}

bool CopiaDataSetCliente(TClientDataSet*& Destino, TSQLDataSet* Origem) {
  // Assigned before the try, so the caller has an object to delete even on failure. The pointer
  // passed in is overwritten, not freed.
  Destino = new TClientDataSet(nullptr);
  try {
    if (!Origem) throw EDatabaseError(QStringLiteral("Dataset de origem não informado"));
    for (TField* f : Origem->Fields()) {
      TFieldDef& d = Destino->FieldDefs().Add(f->FieldName(), f->DataType(), f->Size());
      // Add returns a reference to the stored definition, so this completes it in place.
      d.Precision = f->Precision();
    }
    Destino->CreateDataSet();
    // Lives inside the try: on an exception the log setting and the controls are restored before
    // the handler runs.
    TPreenchimento preenchimento(*Destino);
    const int n = Origem->FieldCount();
    // Moves the cursor of Origem, which is left at its end after a full copy.
    Origem->First();
    while (!Origem->Eof()) {
      Destino->Append();
      // Copies by position, which relies on the fields of Destino following the order in which the
      // definitions were added.
      for (int i = 0; i < n; ++i) Destino->Fields()[i]->SetValue(Origem->Fields()[i]->Value());
      Destino->Post();
      Origem->Next();
    }
    Destino->First();
    return true;
  } catch (const std::exception& e) {
    qCWarning(lcQelHTTP).noquote() << "CopiaDataSetCliente:" << QString::fromUtf8(e.what());
    return false;
  }
}
