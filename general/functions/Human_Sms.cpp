/*
 * Describes the messages of an SMS gateway in one table and uses it to build, check, write and
 * read them as XML. Cria looks a name up in the table and returns an object holding its member
 * list; Set and NovoItem fill it under that list's rules, ParaXML writes it and DeXML rebuilds it
 * from text. RegistraHumanSms hands the same table to the SOAP registry, with factories that go
 * back to Cria. The service address doubles as the XML namespace, so writing, reading and
 * registering must all see the same environment setting.
 */
#include "general/functions/Human_Sms.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtGlobal>
#include <limits>

#include "platform/rtl/SysUtils.h"

namespace Human_Sms {

namespace {

using TM = TRemotavelSms::TMembro;

// The members of the gateway's types.
std::vector<TM> MembrosEnvio(bool comAgregado) {
  // Each entry gives name, kind and whether the member may be missing. The order matters, because
  // the writer emits elements in the order of this list.
  std::vector<TM> m = {{"from", TRemotavelSms::tmTexto, true},
                       {"to", TRemotavelSms::tmTexto, false},
                       {"msg", TRemotavelSms::tmTexto, false},
                       {"id", TRemotavelSms::tmTexto, true},
                       {"schedule", TRemotavelSms::tmDataHora, true},
                       {"expiryDate", TRemotavelSms::tmDataHora, true},
                       {"timeToLive", TRemotavelSms::tmInteiro, true},
                       {"callbackOption", TRemotavelSms::tmOpcaoCallback, true}};
  // Inserted at this point so that aggregate comes before dataCoding in the written XML. Items of
  // a multiple request do without it, since there it belongs to the enclosing request.
  if (comAgregado) m.push_back({"aggregate", TRemotavelSms::tmInteiro, true});
  m.push_back({"dataCoding", TRemotavelSms::tmInteiro8, true});
  return m;
}

std::vector<TM> MembrosResposta() {
  return {{"status", TRemotavelSms::tmTexto, true},
          {"statusMessage", TRemotavelSms::tmTexto, true},
          {"statusDetail", TRemotavelSms::tmTexto, true},
          {"statusDetailMessage", TRemotavelSms::tmTexto, true}};
}

std::vector<TM> MembrosSituacao() {
  // Starts from the plain reply, so a member added there also appears here, ahead of these four.
  std::vector<TM> m = MembrosResposta();
  m.push_back({"id", TRemotavelSms::tmTexto, true});
  m.push_back({"received", TRemotavelSms::tmDataHora, true});
  m.push_back({"shortcode", TRemotavelSms::tmTexto, true});
  m.push_back({"mobileOperatorName", TRemotavelSms::tmTexto, true});
  return m;
}

std::vector<TM> MembrosMo() {
  return {{"id", TRemotavelSms::tmInteiro64, true},         {"dateReceived", TRemotavelSms::tmDataHora, true},
          {"mobile", TRemotavelSms::tmTexto, true},         {"body", TRemotavelSms::tmTexto, true},
          {"shortcode", TRemotavelSms::tmTexto, true},      {"mobileOperatorName", TRemotavelSms::tmTexto, true},
          {"mtId", TRemotavelSms::tmTexto, true}};
}

// One remotable type: its class, the XML type it is registered under, whether it is a literal
// parameter, its members, and the element classes that derive from it with no fields of their own.
struct TDefTipoSms {
  QString Classe;
  QString NomeXML;
  bool Literal;
  std::vector<TM> Membros;
  // Names that share this definition's members; looking one of them up finds this entry.
  QStringList Elementos;
};

const std::vector<TDefTipoSms>& TiposSms() {
  // Built once, on first use, and not changed afterwards, so the pointers that DefinicaoSms
  // returns into it stay valid.
  static const std::vector<TDefTipoSms> tipos = [] {
    // The last field of a list says whether it is inline. sendSmsReq is, so its items repeat
    // directly under the request; mos is not, so its mo items stand inside one mos element.
    std::vector<TM> multi = {{"aggregate", TRemotavelSms::tmInteiro, true},
                             {"sendSmsReq", TRemotavelSms::tmLista, false, "sendSmsRequest", "sendSmsReq", true}};
    std::vector<TM> moResp = MembrosResposta();
    moResp.push_back({"mos", TRemotavelSms::tmLista, true, "mo", "mo", false});
    const std::vector<TM> mensagem = {{"message", TRemotavelSms::tmTexto, true}};
    const std::vector<TM> arrayResp = {
        {"sendSmsResponse", TRemotavelSms::tmLista, false, "sendSmsResponse", "sendSmsResponse", true}};
    // A class name ending in 2 keeps the class apart from the element it is written as; ParaXML
    // drops that digit. A name should appear once in the table, because the lookup stops at the
    // first entry that has it.
    return std::vector<TDefTipoSms>{
        {"simpleSendSmsRequest2", "simpleSendSmsRequest", true, MembrosEnvio(true), {"simpleSendSmsRequest", "sendSmsReq"}},
        {"sendSmsRequest", "sendSmsRequest", false, MembrosEnvio(false), {}},
        {"sendSmsMultiReq2", "sendSmsMultiReq", true, multi, {"sendSmsMultiReq", "sendSmsMultiRequest"}},
        {"cancelSmsReq2", "cancelSmsReq", true, {{"id", TRemotavelSms::tmTexto, false}}, {"cancelSmsRequest", "cancelSmsReq"}},
        {"getSmsStatusReq2", "getSmsStatusReq", true, {{"id", TRemotavelSms::tmTexto, false}},
         {"getStatusSmsReq", "getSmsStatusRequest"}},
        {"getMoReq2",
         "getMoReq",
         true,
         {{"id", TRemotavelSms::tmTexto, true},
          {"mobile", TRemotavelSms::tmTexto, true},
          {"startPeriod", TRemotavelSms::tmDataHora, true},
          {"endPeriod", TRemotavelSms::tmDataHora, true}},
         {"getMoReq", "getMoRequest"}},
        {"smsServiceResponse", "smsServiceResponse", false, MembrosResposta(), {}},
        {"sendSmsResponse2", "sendSmsResponse", true, MembrosResposta(), {"sendSmsResp", "sendSmsResponse"}},
        {"cancelSmsResponse2", "cancelSmsResponse", true, MembrosResposta(), {"cancelSmsResponse", "cancelSmsResp"}},
        {"getSmsStatusResp2", "getSmsStatusResp", true, MembrosSituacao(), {"getSmsStatusResp", "getSmsStatusResponse"}},
        {"callbackMtReq", "callbackMtReq", false, MembrosSituacao(), {"callbackMtRequest"}},
        {"getMoResp2", "getMoResp", true, moResp, {"getMoResp"}},
        {"mo", "mo", false, MembrosMo(), {"moNotification"}},
        {"SmsServiceException", "SmsServiceException", false, mensagem, {}},
        {"InvalidRequestException", "InvalidRequestException", false, mensagem, {}},
        // The replies of sendSmsMulti: arrays of sendSmsResponse, each item inline.
        {"sendSmsMultiResponse", "sendSmsMultiResponse", true, arrayResp, {}},
        // The operation's reply element is the second, without the literal option.
        {"sendSmsMultiResp", "sendSmsMultiResp", false, arrayResp, {}},
    };
  }();
  return tipos;
}

// The definition and class name of an element or class name.
const TDefTipoSms* DefinicaoSms(const QString& classe) {
  // An element name leads to the entry that lists it: "sendSmsReq" gives the members of
  // simpleSendSmsRequest2, including aggregate. The match is exact and letter case counts; an
  // unknown name gives null.
  for (const TDefTipoSms& t : TiposSms()) {
    if (t.Classe == classe) return &t;
    if (t.Elementos.contains(classe)) return &t;
  }
  return nullptr;
}

// The concrete class that Cria instantiates for every message. It adds no fields, since what sets
// one message apart from another is its class name and member list.
class TMensagemSms : public TRemotavelSms {
 public:
  TMensagemSms(const QString& classe, std::vector<TMembro> membros) : TRemotavelSms(classe, std::move(membros)) {}
};

const TM* MembroSms(const std::vector<TM>& membros, const QString& nome) {
  for (const TM& m : membros)
    if (m.Nome == nome) return &m;
  return nullptr;
}

// Keeps the milliseconds, in the same ISO form that ValorMembroSms parses, so a date survives
// being written and read back.
QString TextoDataHoraSms(const QVariant& v) { return v.toDateTime().toString(Qt::ISODateWithMs); }

// A value of a member in the member's kind: 32-bit, 64-bit or 8-bit signed integers, a date-time,
// one of the callback options, or a text. EConvertError for a value the kind cannot hold (a set
// value or a text read back), so that what is written is what is read.
QVariant ValorMembroSms(const QString& classe, const TM& m, const QVariant& v) {
  // Throws in every case, so the code after a call to it runs just for accepted values.
  const auto recusa = [&] {
    throw EConvertError(QStringLiteral("%1.%2: valor inválido para o membro: %3").arg(classe, m.Nome, v.toString()));
  };
  const bool texto = v.typeId() == QMetaType::QString;
  switch (m.Tipo) {
    case TRemotavelSms::tmInteiro:
    case TRemotavelSms::tmInteiro64:
    case TRemotavelSms::tmInteiro8: {
      bool ok = false;
      // Text is trimmed before parsing, so " 5 " is accepted, while empty text is refused because
      // it is not a number.
      const qlonglong n = texto ? v.toString().trimmed().toLongLong(&ok) : v.toLongLong(&ok);
      // Everything is parsed as 64 bits and then held to the range of the kind: 200 is fine for
      // tmInteiro but refused for tmInteiro8, which ends at 127.
      const qlonglong minimo = m.Tipo == TRemotavelSms::tmInteiro8 ? -128
                               : m.Tipo == TRemotavelSms::tmInteiro ? std::numeric_limits<qint32>::min()
                                                                    : std::numeric_limits<qint64>::min();
      const qlonglong maximo = m.Tipo == TRemotavelSms::tmInteiro8 ? 127
                               : m.Tipo == TRemotavelSms::tmInteiro ? std::numeric_limits<qint32>::max()
                                                                    : std::numeric_limits<qint64>::max();
      if (!ok || n < minimo || n > maximo) recusa();
      // 8-bit and 32-bit members are both stored as int; the range check above makes the narrowing
      // lossless.
      return m.Tipo == TRemotavelSms::tmInteiro64 ? QVariant(qint64(n)) : QVariant(int(n));
    }
    case TRemotavelSms::tmDataHora: {
      // Text must be in ISO form; any other date format is invalid and refused.
      const QDateTime d = texto ? QDateTime::fromString(v.toString(), Qt::ISODateWithMs) : v.toDateTime();
      if (!d.isValid()) recusa();
      return d;
    }
    case TRemotavelSms::tmOpcaoCallback: {
      callbackOption c = callbackOption::NONE;
      // Accepts the option's exact name or its number, and stores the number either way, which the
      // writer turns back into the name.
      if (texto) {
        if (!callbackOptionDeTexto(v.toString(), c)) recusa();
        return static_cast<int>(c);
      }
      bool ok = false;
      const int n = v.toInt(&ok);
      // The range test relies on NONE being the lowest and ALL the highest option; a new option
      // must lie between them or move this limit.
      if (!ok || n < static_cast<int>(callbackOption::NONE) || n > static_cast<int>(callbackOption::ALL)) recusa();
      return n;
    }
    default: return v.toString();
  }
}

}  // namespace

QString EnderecoServicoSms() {
  // Trailing slashes are removed first, so the path is joined with exactly one. A setting that
  // already ends in the service path is returned as it is, without adding the path twice.
  QString base = qEnvironmentVariable("QUARN_SMS_GATEWAY_URL", QStringLiteral("https://127.0.0.1"));
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  const QString caminho = QStringLiteral("/services/soap/v1/sms");
  return base.endsWith(caminho) ? base : base + caminho;
}

QString callbackOptionTexto(callbackOption o) {
  switch (o) {
    case callbackOption::NONE: return QStringLiteral("NONE");
    case callbackOption::FINAL: return QStringLiteral("FINAL");
    case callbackOption::ALL: return QStringLiteral("ALL");
  }
  // A number outside the three options gives an empty text.
  return QString();
}

bool callbackOptionDeTexto(const QString& t, callbackOption& o) {
  // Compares against callbackOptionTexto, so names are spelled in one place, but a new option has
  // to be added both there and to this list. When nothing matches, o is left untouched.
  for (callbackOption c : {callbackOption::NONE, callbackOption::FINAL, callbackOption::ALL})
    if (callbackOptionTexto(c) == t) {
      o = c;
      return true;
    }
  return false;
}

TRemotavelSms::TRemotavelSms(const QString& classe, std::vector<TMembro> membros)
    : FClasse(classe), FMembros(std::move(membros)) {}

void TRemotavelSms::Set(const QString& membro, const QVariant& valor) {
  const TM* m = MembroSms(FMembros, membro);
  // Lists are refused here as well as unknown names, because their items live in FItens and are
  // reached through Itens and NovoItem.
  if (!m || m->Tipo == tmLista)
    throw EConvertError(QStringLiteral("%1 não tem o membro %2").arg(FClasse, membro));
  // The value is checked and converted before it is stored, so a refused one throws and leaves the
  // earlier value in place.
  FValores[membro] = ValorMembroSms(FClasse, *m, valor);
}

QVariant TRemotavelSms::Get(const QString& membro) const {
  // An unset member and a name the class does not have both give an invalid QVariant; unlike Set,
  // this does not throw.
  const auto it = FValores.find(membro);
  return it == FValores.end() ? QVariant() : it->second;
}

bool TRemotavelSms::Definido(const QString& membro) const {
  // A list counts as defined once Itens has been called for it, even with no items in it.
  return FValores.count(membro) > 0 || FItens.count(membro) > 0;
}

std::vector<std::unique_ptr<TRemotavelSms>>& TRemotavelSms::Itens(const QString& membro) {
  const TM* m = MembroSms(FMembros, membro);
  if (!m || m->Tipo != tmLista)
    throw EConvertError(QStringLiteral("%1 não tem a lista %2").arg(FClasse, membro));
  // Creates the entry when it is missing, so merely asking for an optional list has an effect: mos
  // would then be written as an empty element instead of being left out.
  return FItens[membro];
}

TRemotavelSms& TRemotavelSms::NovoItem(const QString& membro) {
  const TM* m = MembroSms(FMembros, membro);
  // Must come before m is used: Itens throws when the member is unknown or not a list, which is
  // exactly when m could be null.
  auto& itens = Itens(membro);
  itens.push_back(Cria(m->ClasseItem));
  // The list owns the item. Since it holds pointers, the returned reference stays good while more
  // items are added, until the item is removed or the parent destroyed.
  return *itens.back();
}

std::unique_ptr<TRemotavelSms> TRemotavelSms::Cria(const QString& classe) {
  const TDefTipoSms* d = DefinicaoSms(classe);
  if (!d) return nullptr;
  // The object keeps the name asked for, not the name of the definition found, and ParaXML takes
  // its root element from it. An unknown name gives null, which DeXML turns into an error.
  return std::make_unique<TMensagemSms>(classe, d->Membros);
}

// Writer and reader side by side, both guided by the member list and both calling themselves for
// the items of a list.
struct TEscritaSms {
  static void Escreve(QXmlStreamWriter& w, const TRemotavelSms& o, const QString& elemento, const QString& ns) {
    w.writeStartElement(ns, elemento);
    for (const TM& m : o.FMembros) {
      if (m.Tipo == TRemotavelSms::tmLista) {
        const auto it = o.FItens.find(m.Nome);
        // An optional list that was never touched is left out. A required one still gets its
        // wrapper element, unless it is inline, where no items means nothing is written.
        if (it == o.FItens.end() && m.Opcional) continue;
        if (!m.EmLinha) w.writeStartElement(ns, m.Nome);
        if (it != o.FItens.end())
          for (const auto& item : it->second) Escreve(w, *item, m.ElementoItem, ns);
        if (!m.EmLinha) w.writeEndElement();
        continue;
      }
      const auto it = o.FValores.find(m.Nome);
      // An optional member without a value is left out; a required one, such as to or msg, is
      // written as an empty element.
      if (it == o.FValores.end() && m.Opcional) continue;
      const QVariant v = it == o.FValores.end() ? QVariant() : it->second;
      QString texto;
      switch (m.Tipo) {
        case TRemotavelSms::tmDataHora: texto = v.isValid() ? TextoDataHoraSms(v) : QString(); break;
        case TRemotavelSms::tmOpcaoCallback:
          // The option is stored as a number but travels as its name, for example FINAL.
          texto = callbackOptionTexto(static_cast<callbackOption>(v.toInt()));
          break;
        case TRemotavelSms::tmInteiro:
        case TRemotavelSms::tmInteiro64:
        case TRemotavelSms::tmInteiro8: texto = QString::number(v.toLongLong()); break;
        default: texto = v.toString(); break;
      }
      w.writeTextElement(ns, m.Nome, texto);
    }
    w.writeEndElement();
  }

  static void Le(QXmlStreamReader& r, TRemotavelSms& o) {
    // The reader stands on o's start element.
    while (r.readNextStartElement()) {
      const QString nome = r.name().toString();
      const TM* m = MembroSms(o.FMembros, nome);
      const TM* lista = nullptr;
      // Covers inline lists whose items carry another element name than the member; when both
      // names are the same, the item has already been found as m.
      if (!m)
        for (const TM& x : o.FMembros)
          if (x.Tipo == TRemotavelSms::tmLista && x.EmLinha && x.ElementoItem == nome) lista = &x;
      if (m && m->Tipo == TRemotavelSms::tmLista && !m->EmLinha) {
        // The entry is made before any child is read, so an empty wrapper still leaves the list
        // defined, with no items.
        auto& itens = o.FItens[m->Nome];
        while (r.readNextStartElement()) {
          itens.push_back(TRemotavelSms::Cria(m->ClasseItem));
          // The nested call consumes the item up to its end tag, which leaves this loop on the
          // next sibling. Each child becomes an item whatever its element name is.
          Le(r, *itens.back());
        }
        continue;
      }
      if (m && m->Tipo == TRemotavelSms::tmLista) lista = m;
      if (lista) {
        // Inline items arrive one element at a time between other members, so each pass adds one
        // to the same list, in document order.
        auto& itens = o.FItens[lista->Nome];
        itens.push_back(TRemotavelSms::Cria(lista->ClasseItem));
        Le(r, *itens.back());
        continue;
      }
      // Read before the test for an unknown member, because this is what moves the reader past the
      // element; skipping it would make the loop descend into that element.
      const QString texto = r.readElementText();
      if (!m) continue;  // a member this description does not know
      // Text from outside passes the same check as Set, so a bad number or date throws. If an
      // element comes twice, the last one stays.
      o.FValores[m->Nome] = ValorMembroSms(o.FClasse, *m, texto);
    }
  }
};

QString TRemotavelSms::ParaXML() const {
  QString xml;
  QXmlStreamWriter w(&xml);
  const QString ns = EnderecoServicoSms();
  // Declared ahead of the root element so that it becomes the default namespace and the elements
  // are written without a prefix.
  w.writeDefaultNamespace(ns);
  // Takes one final 2 off the class name: sendSmsMultiReq2 is written as sendSmsMultiReq. Names
  // without it are used unchanged.
  TEscritaSms::Escreve(w, *this, FClasse.endsWith(QLatin1Char('2')) ? FClasse.chopped(1) : FClasse, ns);
  return xml;
}

std::unique_ptr<TRemotavelSms> TRemotavelSms::DeXML(const QString& xml) {
  QXmlStreamReader r(xml);
  if (!r.readNextStartElement()) throw EConvertError(QStringLiteral("XML sem elemento: %1").arg(r.errorString()));
  const QString elemento = r.name().toString();
  // The namespace must equal the configured service address character for character, so XML
  // written under another setting is refused.
  if (r.namespaceUri().toString() != EnderecoServicoSms())
    throw EConvertError(QStringLiteral("Elemento %1 fora do namespace do serviço de SMS").arg(elemento));
  auto o = Cria(elemento);
  if (!o) throw EConvertError(QStringLiteral("Elemento desconhecido: %1").arg(elemento));
  TEscritaSms::Le(r, *o);
  // Malformed XML merely ends the loops of Le, so this check is what keeps a half-filled object
  // from being returned as complete.
  if (r.hasError()) throw EConvertError(QStringLiteral("XML inválido: %1").arg(r.errorString()));
  return o;
}

void RegistraHumanSms() {
  const QString ns = EnderecoServicoSms();
  TInterfaceSOAP i;
  i.Nome = QStringLiteral("SmsService");
  i.Namespace = ns;
  i.Codificacao = QStringLiteral("UTF-8");
  i.Documento = true;
  i.Literal = true;
  // Each entry names the operation, its request element and its reply element. The message names
  // are those of the type table, such as getStatusSmsReq, which is listed there under
  // getSmsStatusReq2.
  i.Operacoes = {{"sendSms", "sendSmsReq", "sendSmsResp"},
                 {"sendSmsMulti", "sendSmsMultiReq", "sendSmsMultiResp"},
                 {"cancelSms", "cancelSmsReq", "cancelSmsResp"},
                 {"getSmsStatus", "getStatusSmsReq", "getSmsStatusResp"},
                 {"getMo", "getMoReq", "getMoResp"}};
  RegistroSOAP::RegistraInterface(i);
  for (const TDefTipoSms& t : TiposSms()) {
    const QString classe = t.Classe;
    // The factory holds its own copy of the name, since the registry calls it after this loop has
    // ended. Release passes ownership on to a pointer of the base type.
    RegistroSOAP::RegistraTipo({classe, t.NomeXML, ns, t.Literal, [classe] {
                                  return std::unique_ptr<TRemotavelSOAP>(TRemotavelSms::Cria(classe).release());
                                }});
    // Each element name is registered as a type of its own, with a factory asking for that name,
    // so the object created carries the element's name.
    for (const QString& e : t.Elementos) {
      if (e == classe) continue;
      RegistroSOAP::RegistraTipo({e, e, ns, t.Literal, [e] {
                                    return std::unique_ptr<TRemotavelSOAP>(TRemotavelSms::Cria(e).release());
                                  }});
    }
  }
  // These names have no entry in the type table, so they are registered without a factory, and
  // just when the registry does not know them yet.
  for (const char* a : {"Array_Of_sendSmsRequest", "mos", "callbackOption"})
    if (!RegistroSOAP::TipoPorClasse(QString::fromLatin1(a)))
      RegistroSOAP::RegistraTipo({QString::fromLatin1(a), QString::fromLatin1(a), ns, false, nullptr});
}

}  // namespace Human_Sms
