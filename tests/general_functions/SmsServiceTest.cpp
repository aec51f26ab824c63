// The SMS gateway's SOAP description: the interface and types registered at start, and each
// request and reply element written as document/literal XML (optional members only when set)
// and read back.
#include <gtest/gtest.h>

#include <QTimeZone>
#include <QXmlStreamReader>

#include "general/functions/Human_Sms.h"
#include "platform/rtl/SysUtils.h"

using namespace Human_Sms;

namespace {

// The child element names of the root, in order.
QStringList FilhosSms(const QString& xml) {
  // The first call enters the root, and each later one stops at a direct child of it.
  QXmlStreamReader r(xml);
  r.readNextStartElement();
  QStringList nomes;
  while (r.readNextStartElement()) {
    nomes << r.name().toString();
    // Consumes the child with all it contains, so nested elements such as the mo inside mos are
    // not listed and the loop ends at the root's end tag.
    r.skipCurrentElement();
  }
  return nomes;
}

QString RaizSms(const QString& xml) {
  QXmlStreamReader r(xml);
  r.readNextStartElement();
  // Joins name and namespace so that one comparison checks both.
  return r.name().toString() + "|" + r.namespaceUri().toString();
}

}  // namespace

TEST(SmsServiceTest, InterfaceETiposRegistrados) {
  // The lookups below read the registry that this call fills, so it comes first.
  RegistraHumanSms();
  const TInterfaceSOAP* i = RegistroSOAP::Interface("SmsService");
  ASSERT_NE(i, nullptr);
  EXPECT_TRUE(i->Namespace.endsWith("/services/soap/v1/sms"));
  EXPECT_EQ(i->Codificacao, QString("UTF-8"));
  EXPECT_TRUE(i->AcaoSOAP.isEmpty());
  EXPECT_TRUE(i->Documento && i->Literal);
  // The element names are listed because they cannot be derived from the operation: getSmsStatus
  // takes getStatusSmsReq but answers with getSmsStatusResp.
  const struct {
    const char *Op, *Req, *Resp;
  } ops[] = {{"sendSms", "sendSmsReq", "sendSmsResp"},
             {"sendSmsMulti", "sendSmsMultiReq", "sendSmsMultiResp"},
             {"cancelSms", "cancelSmsReq", "cancelSmsResp"},
             {"getSmsStatus", "getStatusSmsReq", "getSmsStatusResp"},
             {"getMo", "getMoReq", "getMoResp"}};
  for (const auto& o : ops) {
    const TOperacaoSOAP* op = i->Operacao(o.Op);
    ASSERT_NE(op, nullptr) << o.Op;
    EXPECT_EQ(op->Requisicao, QString(o.Req));
    EXPECT_EQ(op->Resposta, QString(o.Resp));
    // Every element of an operation is a registered class that can be created.
    for (const char* e : {o.Req, o.Resp}) {
      const TTipoRemotavelSOAP* t = RegistroSOAP::TipoPorClasse(e);
      ASSERT_NE(t, nullptr) << e;
      // Cria is a callable held by the registration; it is checked before being called on the next
      // line.
      ASSERT_TRUE(t->Cria) << e;
      EXPECT_NE(t->Cria(), nullptr) << e;
    }
  }
  // A class ending in 2 is registered under the XML name without it.
  ASSERT_NE(RegistroSOAP::TipoPorClasse("simpleSendSmsRequest2"), nullptr);
  EXPECT_EQ(RegistroSOAP::TipoPorClasse("simpleSendSmsRequest2")->NomeXML, QString("simpleSendSmsRequest"));
  EXPECT_TRUE(RegistroSOAP::TipoPorClasse("simpleSendSmsRequest2")->Literal);
  EXPECT_FALSE(RegistroSOAP::TipoPorClasse("sendSmsRequest")->Literal);
  // Of the two arrays of sendSmsResponse only the first has the literal option.
  ASSERT_NE(RegistroSOAP::TipoPorClasse("sendSmsMultiResponse"), nullptr);
  EXPECT_TRUE(RegistroSOAP::TipoPorClasse("sendSmsMultiResponse")->Literal);
  EXPECT_FALSE(RegistroSOAP::TipoPorClasse("sendSmsMultiResp")->Literal);
  for (const char* c : {"Array_Of_sendSmsRequest", "mos", "sendSmsMultiResponse", "callbackOption", "mo",
                        "moNotification", "callbackMtRequest", "SmsServiceException", "InvalidRequestException"})
    EXPECT_NE(RegistroSOAP::TipoPorClasse(c), nullptr) << c;
}

TEST(SmsServiceTest, EnvioSimplesSoOpcionaisDefinidos) {
  auto req = TRemotavelSms::Cria("sendSmsReq");
  ASSERT_NE(req, nullptr);
  req->Set("to", "5547999998888");
  req->Set("msg", "Olá & até");
  req->Set("schedule", QDateTime(QDate(2026, 3, 11), QTime(10, 30), Qt::UTC));
  // The option is set as the enum's integer but written to the XML by its name, and reading turns
  // the name back into the integer.
  req->Set("callbackOption", static_cast<int>(callbackOption::FINAL));
  req->Set("dataCoding", 8);
  const QString xml = req->ParaXML();
  EXPECT_EQ(RaizSms(xml), "sendSmsReq|" + EnderecoServicoSms());
  // The members left unset, such as from and aggregate, leave no element at all, not even an empty
  // one.
  EXPECT_EQ(FilhosSms(xml), QStringList({"to", "msg", "schedule", "callbackOption", "dataCoding"}));
  EXPECT_TRUE(xml.contains("<callbackOption>FINAL</callbackOption>")) << xml.toStdString();
  EXPECT_TRUE(xml.contains("Olá &amp; até")) << xml.toStdString();

  // No class is passed in: the root element's name decides which one is created.
  auto lido = TRemotavelSms::DeXML(xml);
  EXPECT_EQ(lido->Classe(), QString("sendSmsReq"));
  EXPECT_EQ(lido->Get("msg").toString(), QString("Olá & até"));
  EXPECT_EQ(lido->Get("schedule").toDateTime(), QDateTime(QDate(2026, 3, 11), QTime(10, 30), Qt::UTC));
  EXPECT_EQ(lido->Get("callbackOption").toInt(), static_cast<int>(callbackOption::FINAL));
  // Definido tells a member absent from the XML from one that was read, so absence survives the
  // round trip.
  EXPECT_FALSE(lido->Definido("from"));
  EXPECT_FALSE(lido->Definido("aggregate"));

  // The required members are written even when never set.
  EXPECT_EQ(FilhosSms(TRemotavelSms::Cria("sendSmsReq")->ParaXML()), QStringList({"to", "msg"}));
  EXPECT_EQ(FilhosSms(TRemotavelSms::Cria("cancelSmsReq")->ParaXML()), QStringList({"id"}));
  EXPECT_TRUE(FilhosSms(TRemotavelSms::Cria("getMoReq")->ParaXML()).isEmpty());
  // A name the class does not declare raises an error instead of being stored, so a misspelt
  // member cannot go unnoticed.
  EXPECT_THROW(req->Set("aggregate2", 1), EConvertError);
}

TEST(SmsServiceTest, EnvioMultiploELista) {
  auto req = TRemotavelSms::Cria("sendSmsMultiReq");
  req->Set("aggregate", 77);
  for (const char* to : {"111", "222"}) {
    // NovoItem adds the item to the request and returns a reference to it, so the values set next
    // go straight into the parent.
    TRemotavelSms& item = req->NovoItem("sendSmsReq");
    item.Set("to", to);
    item.Set("msg", "m");
    item.Set("id", QString("id-") + to);
  }
  const QString xml = req->ParaXML();
  // Items of this list are written directly under the root, one sendSmsReq element each, with no
  // wrapping element.
  EXPECT_EQ(FilhosSms(xml), QStringList({"aggregate", "sendSmsReq", "sendSmsReq"}));
  auto lido = TRemotavelSms::DeXML(xml);
  // Guards the index below; [1] being id-222 then shows that the order of the items is kept.
  ASSERT_EQ(lido->Itens("sendSmsReq").size(), 2u);
  EXPECT_EQ(lido->Itens("sendSmsReq")[1]->Get("id").toString(), QString("id-222"));
  // The same element name gives class sendSmsRequest as an item but sendSmsReq as the root, so the
  // class depends on where the element stands.
  EXPECT_EQ(lido->Itens("sendSmsReq")[1]->Classe(), QString("sendSmsRequest"));
  EXPECT_EQ(lido->Get("aggregate").toInt(), 77);
}

TEST(SmsServiceTest, RespostasDeSituacaoEMensagensRecebidas) {
  auto st = TRemotavelSms::Cria("getSmsStatusResp");
  st->Set("status", "00");
  st->Set("id", "abc");
  // The 250 ms are there to show that fractions of a second are written and read back.
  st->Set("received", QDateTime(QDate(2026, 3, 11), QTime(9, 0, 1, 250), Qt::UTC));
  const QString xml = st->ParaXML();
  EXPECT_EQ(FilhosSms(xml), QStringList({"status", "id", "received"}));
  auto lido = TRemotavelSms::DeXML(xml);
  EXPECT_EQ(lido->Get("received").toDateTime().time().msec(), 250);

  auto mo = TRemotavelSms::Cria("getMoResp");
  EXPECT_EQ(FilhosSms(mo->ParaXML()), QStringList());  // no mos set: none written
  mo->Set("statusMessage", "OK");
  // Unlike the sendSmsReq items, this list has a wrapper: one mos element holds a mo element for
  // each message.
  TRemotavelSms& m = mo->NovoItem("mos");
  // 9000000000 is above 2147483647, the largest 32-bit signed value, so a member cut to 32 bits
  // would fail here.
  m.Set("id", qint64(9000000000LL));
  m.Set("body", "SIM");
  const QString xmlMo = mo->ParaXML();
  EXPECT_EQ(FilhosSms(xmlMo), QStringList({"statusMessage", "mos"}));
  EXPECT_TRUE(xmlMo.contains("<mos><mo><id>9000000000</id><body>SIM</body></mo></mos>")) << xmlMo.toStdString();
  auto moLido = TRemotavelSms::DeXML(xmlMo);
  ASSERT_EQ(moLido->Itens("mos").size(), 1u);
  EXPECT_EQ(moLido->Itens("mos")[0]->Get("id").toLongLong(), 9000000000LL);

  auto multi = TRemotavelSms::Cria("sendSmsMultiResp");
  // The status is text: as a number, "00" would lose its leading zero.
  multi->NovoItem("sendSmsResponse").Set("status", "00");
  multi->NovoItem("sendSmsResponse").Set("status", "10");
  auto multiLido = TRemotavelSms::DeXML(multi->ParaXML());
  ASSERT_EQ(multiLido->Itens("sendSmsResponse").size(), 2u);
  EXPECT_EQ(multiLido->Itens("sendSmsResponse")[1]->Get("status").toString(), QString("10"));

  // The service's exceptions are written and read in the same way as the replies.
  auto erro = TRemotavelSms::Cria("InvalidRequestException");
  erro->Set("message", "numero invalido");
  EXPECT_EQ(TRemotavelSms::DeXML(erro->ParaXML())->Get("message").toString(), QString("numero invalido"));
  EXPECT_THROW(TRemotavelSms::DeXML("<desconhecido xmlns=\"" + EnderecoServicoSms() + "\"/>"), EConvertError);
  // The element name is known here and only the namespace differs, so both have to match.
  EXPECT_THROW(TRemotavelSms::DeXML("<sendSmsReq xmlns=\"urn:outro\"/>"), EConvertError);
}

// A member holds only what its kind holds (32-, 64- or 8-bit signed integer, date-time, callback
// option), whether set or read back, so that what is written is what is read.
TEST(SmsServiceTest, MembrosSoGuardamValoresDoSeuTipo) {
  // The values sit at the edges of each kind: dataCoding takes -128 to 127, so 200 must be refused
  // and not wrapped to -56, and timeToLive ends at 2147483647. Text that is no number or date, and
  // an integer that is no callback option, are refused too.
  const struct {
    const char *Classe, *Membro;
    QVariant Valor;
    bool Aceito;
  } casos[] = {
      {"sendSmsReq", "dataCoding", 127, true},
      {"sendSmsReq", "dataCoding", -128, true},
      {"sendSmsReq", "dataCoding", 200, false},
      {"sendSmsReq", "dataCoding", -129, false},
      {"sendSmsReq", "timeToLive", qint64(2147483647), true},
      {"sendSmsReq", "timeToLive", qint64(3000000000LL), false},
      {"sendSmsReq", "timeToLive", QString("dez"), false},
      {"sendSmsReq", "callbackOption", static_cast<int>(callbackOption::ALL), true},
      {"sendSmsReq", "callbackOption", 7, false},
      {"sendSmsReq", "schedule", QString("amanhã"), false},
      {"mo", "id", qint64(9000000000LL), true},
  };
  for (const auto& c : casos) {
    // A new object for each case, so that a value set earlier cannot hide what a refused one
    // leaves behind.
    auto o = TRemotavelSms::Cria(c.Classe);
    if (c.Aceito) {
      EXPECT_NO_THROW(o->Set(c.Membro, c.Valor)) << c.Membro << " " << c.Valor.toString().toStdString();
      // The comparison is numeric, so an accepted case added to the table needs a value that
      // converts to an integer; a date would compare as 0 on both sides. The required to and msg
      // are not set here and the XML still reads back.
      EXPECT_EQ(TRemotavelSms::DeXML(o->ParaXML())->Get(c.Membro).toLongLong(), c.Valor.toLongLong()) << c.Membro;
    } else {
      EXPECT_THROW(o->Set(c.Membro, c.Valor), EConvertError) << c.Membro << " " << c.Valor.toString().toStdString();
      // A refused value leaves the member unset, so it would not be written either.
      EXPECT_FALSE(o->Definido(c.Membro)) << c.Membro;
    }
  }
  // A reply whose member is no value of its kind is refused, not read as another number.
  const QString ns = EnderecoServicoSms();
  // The namespace, to and msg are valid in each document, which leaves the inserted member as the
  // reason for the error.
  for (const char* membro : {"<dataCoding>200</dataCoding>", "<timeToLive>abc</timeToLive>",
                             "<schedule>ontem</schedule>"})
    EXPECT_THROW(TRemotavelSms::DeXML("<sendSmsReq xmlns=\"" + ns + "\"><to>1</to><msg>m</msg>" + membro +
                                      "</sendSmsReq>"),
                 EConvertError)
        << membro;
}
