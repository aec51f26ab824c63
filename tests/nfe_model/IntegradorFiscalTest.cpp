// The NF-e service objects through the connector against the local fiscal middleware
// (tools/norvellocal): the NFC-e and CF-e SAT services of the kinds "MD" and "SS", the NF-e of
// the kind "MI" on the middleware's paths, the card-payment start on the POS and its
// reconciliation, the NF-e distribution of the kind "MI", the DF-e service's distribution and the
// calls the middleware does not offer.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "NorvelLocalTeste.h"
#include "nfe/NfeKovoServer.h"
#include "tests/general/WebServidorTeste.h"
#include "util/DigitoModulo11.h"
#include "util/QelUtils.h"

namespace integrador_fiscal_test {

const QString kCnpjIntegrador = QStringLiteral("11222333000181");
// Incremented before use, so the first document is 301 and no two in the run share a key.
int gNumeroIntegrador = 300;

// A document of the model (65 NFC-e, 59 CF-e SAT, 55 NF-e) with a key of its own.
QString Documento(const QString& Modelo, QString* Chave) {
  // The 43 digits before the check digit: state (2), year and month (4), CNPJ (14), model (2),
  // series (3), number (9), issue type (1) and code (8). The number is padded with zeros, so 301
  // becomes 000000301.
  QString k = QStringLiteral("42") + QDateTime::currentDateTime().toString(QStringLiteral("yyMM")) + kCnpjIntegrador +
              Modelo + QStringLiteral("001") + QString::number(++gNumeroIntegrador).rightJustified(9, u'0') +
              QStringLiteral("1") + QStringLiteral("12345678");
  // The modulo 11 digit completes the key to 44.
  k += CalculaDigitoModulo11(k, 9, false);
  if (Chave) *Chave = k;
  // Holds no more than the key and the model. It starts with an XML declaration and has no
  // signature; a test below checks that the request leaves without either.
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
             "<infNFe Id=\"NFe%1\" versao=\"4.00\"><ide><mod>%2</mod></ide></infNFe></NFe>")
      .arg(k, Modelo);
}

// One middleware process object serves the whole suite. The tests set its answers through Controle
// and read what it received through Pedidos.
class IntegradorFiscalTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Norvel = new TNorvelLocalTeste(); }
  static void TearDownTestSuite() {
    delete Norvel;
    Norvel = nullptr;
  }
  // Undoes the answers set by the previous test. The receipt query test also relies on a request
  // list that starts empty.
  void SetUp() override { Norvel->Normal(); }

  // Sets the kind of service and the middleware's base address. No certificate is given, because
  // it is the middleware that signs.
  template <class T>
  void Prepara(T& o, const QString& Tipo = QStringLiteral("MD")) {
    o.TipoServico = Tipo;
    o.UrlWebService = Norvel->Base();
    o.Ambiente = 2;
    o.CodigoUF = 42;
    o.Versao = QStringLiteral("4.00");
    o.SetCnpj(kCnpjIntegrador);
  }
  // Returns an empty object when nothing was received: the comparisons then fail on empty text,
  // whereas last() must not be called on an empty array.
  QJsonObject UltimoPedido() const {
    const QJsonArray p = Norvel->Pedidos();
    return p.isEmpty() ? QJsonObject() : p.last().toObject();
  }
  // Starts a sale and returns the reference it was given. The result of Executa is not looked at,
  // so a refused start shows as an empty string; the payment's identifier is handed over when the
  // caller asks for it.
  QString Inicia(const QString& Serial = QStringLiteral("POS-1"), QString* Pagamento = nullptr) {
    TIniciaVendaNorvelSat v;
    v.UrlServico = Norvel->Base();
    v.ChaveRequisicao = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    v.Estabelecimento = QStringLiteral("EST-9");
    v.SerialPos = Serial;
    v.Cnpj = kCnpjIntegrador;
    v.IcmsBase = 100;
    v.ValorTotalVenda = 130.5;
    // These switches are texts, not booleans, and the payment test checks that "false" goes out as
    // a string.
    v.HabilitarMultiplosPagamentos = v.HabilitarControleAntiFraude = v.EmitirCupomNFCE = v.OrigemPagamento =
        QStringLiteral("false");
    v.CodigoMoeda = QStringLiteral("BRL");
    v.Executa();
    if (Pagamento) *Pagamento = v.IdPagamento;
    return v.IdReferenciaClient;
  }
  static TNorvelLocalTeste* Norvel;
};

TNorvelLocalTeste* IntegradorFiscalTest::Norvel = nullptr;

TEST_F(IntegradorFiscalTest, TheProbeAndTheServiceStatus) {
  // The NFC-e probe: a query without its own address, at the middleware's base address.
  QString chave;
  Documento(QStringLiteral("65"), &chave);
  TConsultaNFe q;
  Prepara(q);
  q.ChaveNfe = chave;
  // Executa is true although the key is unknown (217): it tells that an answer came, and the
  // answer itself is in Status.
  ASSERT_TRUE(q.Executa()) << q.Motivo().toStdString();
  EXPECT_EQ(q.Status(), QStringLiteral("217"));
  EXPECT_EQ(UltimoPedido().value("Rota").toString(), QStringLiteral("/NFe/Consulta"));
  EXPECT_EQ(UltimoPedido().value("Corpo").toObject().value("ChaveAcesso").toString(), chave);

  TConsultaServico s;
  Prepara(s, QStringLiteral("SS"));
  s.UrlConsultaServico = QStringLiteral("https://nfce.sefaz.example/ws/NFeStatusServico4");  // the state's: not used
  ASSERT_TRUE(s.Executa());
  EXPECT_EQ(s.Status(), QStringLiteral("107"));
  EXPECT_EQ(UltimoPedido().value("Rota").toString(), QStringLiteral("/Norvel/Consulta_Status"));
  // Replaces the middleware's answer for the service status until it is changed again or Normal()
  // runs.
  Norvel->Controle(QStringLiteral("status=MC009"));
  EXPECT_FALSE(s.Executa()) << "not a status of the authority's three digits";
  EXPECT_EQ(s.Status(), QStringLiteral("MC009")) << "the SAT equipment not answering reaches the caller";
}

TEST_F(IntegradorFiscalTest, AnNfceIsAuthorisedWithItsDanfeAndQueriedAgain) {
  QString chave;
  TRecepcaoNFe r;
  Prepara(r);
  // The state's address, which this kind of service does not use: the request is expected at the
  // middleware's own path.
  r.urlRecepcao = QStringLiteral("https://nfce.sefaz.example/ws/NFeAutorizacao4");
  r.Sincronia = QStringLiteral("1");
  r.Lote = 12;
  r.XmlNfe = Documento(QStringLiteral("65"), &chave);
  ASSERT_TRUE(r.Executa()) << r.Motivo().toStdString();
  // The middleware's own code for an issued document, passed on without being turned into 100.
  EXPECT_EQ(r.Status(), QStringLiteral("06000"));
  EXPECT_EQ(r.ChaveNfe, chave);
  EXPECT_FALSE(r.Protocolo().isEmpty());
  EXPECT_TRUE(r.XmlCompactado.startsWith(QStringLiteral("<nfeProc"))) << "the NFC-e's processed document, unpacked";
  EXPECT_TRUE(r.XmlCompactado.contains(chave));
  EXPECT_TRUE(QByteArray::fromBase64(r.Danfe.toLatin1()).startsWith("%PDF")) << "the DANFE as a Base64 PDF";
  EXPECT_TRUE(r.UrlDanfe.endsWith(chave));
  const QJsonObject pedido = UltimoPedido().value("Corpo").toObject();
  EXPECT_EQ(UltimoPedido().value("Rota").toString(), QStringLiteral("/NFe/Autoriza"));
  EXPECT_EQ(pedido.value("Lote").toInt(), 12);
  EXPECT_EQ(pedido.value("TipoServico").toString(), QStringLiteral("MD"));
  // Documento puts a declaration at the start, so it was taken off before sending.
  EXPECT_FALSE(pedido.value("Xml").toString().contains(QStringLiteral("<?xml")));
  EXPECT_FALSE(pedido.value("Xml").toString().contains(QStringLiteral("<Signature"))) << "the middleware signs";

  TConsultaNFe q;
  Prepara(q);
  q.UrlConsultaNfe = QStringLiteral("https://nfce.sefaz.example/ws/NFeConsultaProtocolo4");
  q.ChaveNfe = chave;
  ASSERT_TRUE(q.Executa());
  EXPECT_EQ(q.Status(), QStringLiteral("06000"));
  EXPECT_EQ(q.ChaveNfe, chave);
  // The same protocol as in the authorisation shows that the query found that very document.
  EXPECT_EQ(q.Protocolo(), r.Protocolo());
  EXPECT_FALSE(q.Danfe.isEmpty());

  SCOPED_TRACE("the middleware's own answers reach the caller as they are");
  Norvel->Controle(QStringLiteral("consulta=MC042"));
  // True again with a code of the middleware, unlike the service status above, where a code that
  // is not three digits makes Executa false.
  ASSERT_TRUE(q.Executa());
  EXPECT_EQ(q.Status(), QStringLiteral("MC042"));
  // One setting per line. The empty value takes back the query's forced answer, and the second
  // line forces that of the authorisation.
  Norvel->Controle(QStringLiteral("consulta=\nautoriza=MC015"));
  TRecepcaoNFe c;
  Prepara(c);
  c.XmlNfe = Documento(QStringLiteral("65"), &chave);
  // A code other than an ordinary authorisation does not make the call fail; the caller has to
  // read Status.
  ASSERT_TRUE(c.Executa());
  EXPECT_EQ(c.Status(), QStringLiteral("MC015"));
  EXPECT_FALSE(c.XmlCompactado.isEmpty()) << "the document issued in contingency";
}

TEST_F(IntegradorFiscalTest, ASatPaymentStartedOnThePosComesBackWithTheCouponAndItsReconciliation) {
  QString pagamento;
  // The sale must be started first, since its reference goes into the coupon's payment and is
  // looked for in the reconciliation.
  const QString referencia = Inicia(QStringLiteral("POS-1"), &pagamento);
  ASSERT_FALSE(referencia.isEmpty());
  EXPECT_FALSE(pagamento.isEmpty());
  const QJsonObject venda = UltimoPedido().value("Corpo").toObject();
  EXPECT_EQ(UltimoPedido().value("Rota").toString(), QStringLiteral("/Integrador/IniciaVenda"));
  EXPECT_EQ(venda.value("ChaveRequisicao").toString(), QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
  EXPECT_EQ(venda.value("Estabelecimento").toString(), QStringLiteral("EST-9"));
  EXPECT_EQ(venda.value("SerialPos").toString(), QStringLiteral("POS-1"));
  EXPECT_EQ(venda.value("Cnpj").toString(), kCnpjIntegrador);
  EXPECT_DOUBLE_EQ(venda.value("IcmsBase").toDouble(), 100);
  EXPECT_DOUBLE_EQ(venda.value("ValorTotalVenda").toDouble(), 130.5);
  EXPECT_EQ(venda.value("CodigoMoeda").toString(), QStringLiteral("BRL"));
  EXPECT_EQ(venda.value("HabilitarMultiplosPagamentos").toString(), QStringLiteral("false"));

  QString chave;
  TRecepcaoNFe r;
  Prepara(r, QStringLiteral("SS"));
  r.XmlNfe = Documento(QStringLiteral("59"), &chave);
  // Three parts separated by semicolons: the payment code, the value with a decimal comma and the
  // reference of the sale. 130,50 is the ValorTotalVenda of 130.5 that Inicia sent.
  r.PagamentosPOS = QStringLiteral("03;130,50;") + referencia;
  ASSERT_TRUE(r.Executa()) << r.Motivo().toStdString();
  EXPECT_EQ(r.Status(), QStringLiteral("100"));
  EXPECT_FALSE(r.nCFe.isEmpty());
  EXPECT_FALSE(r.nSerieSAT.isEmpty());
  const QJsonObject sat = QJsonDocument::fromJson(r.RetornoSAT.toUtf8()).object();
  // The size is asserted first because the next check reads element 0.
  ASSERT_EQ(sat.value("RetornoIntegradorList").toArray().size(), 1) << r.RetornoSAT.toStdString();
  // The identifier is a number in this JSON and a text in pagamento, so it is read as a 64-bit
  // integer and converted before the comparison.
  EXPECT_EQ(
      QString::number(sat.value("RetornoIntegradorList").toArray()[0].toObject().value("IdPagamento").toInteger()),
      pagamento);

  TConciliarCFeMFE c;
  // The address ends at the equals sign of its parameter, and the key is given separately in
  // Chave.
  c.UrlGetConciliacao = Norvel->Base() + QStringLiteral("Integrador/GetRetornoConciliacaoByChaveNota?chaveAcesso=");
  c.Chave = chave;
  ASSERT_TRUE(c.Executa()) << c.XmlRetorno().toStdString();
  EXPECT_TRUE(c.Retorno.contains(referencia));
}

TEST_F(IntegradorFiscalTest, ARefusedOrUnreachedSaleStartLeavesBothIdentifiersEmpty) {
  Norvel->Controle(QStringLiteral("recusaVenda=S"));
  EXPECT_TRUE(Inicia().isEmpty());
  // The refusal is withdrawn first, so that the next empty result is due to the missing POS serial
  // alone.
  Norvel->Controle(QStringLiteral("recusaVenda="));
  EXPECT_TRUE(Inicia(QString()).isEmpty()) << "no POS";

  TIniciaVendaNorvelSat v;
  // An address at which no service is expected to answer.
  v.UrlServico = QStringLiteral("http://127.0.0.1:9/");
  v.ChaveRequisicao = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
  v.SerialPos = QStringLiteral("POS-1");
  v.ValorTotalVenda = 1;
  // An old value planted to show that Executa empties the identifier even when the connection
  // fails.
  v.IdPagamento = QStringLiteral("velho");
  EXPECT_FALSE(v.Executa());
  EXPECT_TRUE(v.IdPagamento.isEmpty());
  // The failed connection is still reported as a reply document, with the client's own status
  // 9100.
  EXPECT_TRUE(v.XmlRetorno().contains(QStringLiteral("<NfeStatus>9100</NfeStatus>"))) << v.XmlRetorno().toStdString();
}

TEST_F(IntegradorFiscalTest, EventsAndVoidingGoToTheMiddlewaresPaths) {
  QString chave;
  TRecepcaoNFe r;
  Prepara(r, QStringLiteral("MI"));
  // For the kind "MI" the full path is given in the address, unlike the "MD" requests, for which
  // the client finds the path.
  r.urlRecepcao = Norvel->Base() + QStringLiteral("NFe/Autoriza");
  r.XmlNfe = Documento(QStringLiteral("55"), &chave);
  ASSERT_TRUE(r.Executa());
  // The kind "MI" gives the authority's 100, where the NFC-e test gets 06000.
  EXPECT_EQ(r.Status(), QStringLiteral("100"));

  TEvento canc;
  Prepara(canc, QStringLiteral("MI"));
  canc.UrlEvento = Norvel->Base() + QStringLiteral("NFe/CancelaXML");
  canc.TipoEvento = QStringLiteral("110111");
  canc.ChaveNfe = chave;
  canc.Sequencia = 1;
  canc.DtHrRequisicao = Now();
  canc.FusoLocal = 3;
  // A cancellation must quote the protocol of the authorisation, so the note is authorised first.
  canc.Protocolo = r.Protocolo();
  canc.MotivoOUCorrecao = QStringLiteral("Cancelamento pedido pelo cliente da loja");
  ASSERT_TRUE(canc.Executa()) << canc.Motivo().toStdString();
  EXPECT_EQ(UltimoPedido().value("Rota").toString(), QStringLiteral("/NFe/CancelaXML"));
  EXPECT_TRUE(canc.XmlRetorno().contains(QStringLiteral("<cStat>135</cStat>"))) << canc.XmlRetorno().toStdString();

  // An NFC-e correction letter at the middleware's base address: the path by the event's kind.
  TEvento cce;
  Prepara(cce);
  cce.UrlEvento = QStringLiteral("https://nfce.sefaz.example/ws/NFeRecepcaoEvento4");
  cce.TipoEvento = QStringLiteral("110110");
  cce.ChaveNfe = chave;
  cce.Sequencia = 1;
  cce.DtHrRequisicao = Now();
  cce.FusoLocal = 3;
  cce.MotivoOUCorrecao = QStringLiteral("Correcao do endereco de entrega do cliente");
  // The result is not checked, as the key belongs to the note just cancelled; what matters is the
  // path the request took.
  cce.Executa();
  EXPECT_EQ(UltimoPedido().value("Rota").toString(), QStringLiteral("/NFe/CartaCorrecaoXML"));

  TInutilizaNfe i;
  Prepara(i);
  i.Setano(2026);
  i.modNF = 65;
  i.serie = 1;
  i.nNFIni = 40;
  i.nNFFin = 41;
  i.xJust = QStringLiteral("Numeracao pulada pelo caixa da loja");
  ASSERT_TRUE(i.Executa()) << i.Motivo().toStdString();
  EXPECT_EQ(i.Status(), QStringLiteral("102"));
  EXPECT_EQ(UltimoPedido().value("Rota").toString(), QStringLiteral("/NFe/Inutiliza"));
  // The voiding travels as an XML message inside the JSON body, beginning directly at its root
  // element.
  EXPECT_TRUE(UltimoPedido().value("Corpo").toObject().value("Xml").toString().startsWith(QStringLiteral("<inutNFe")));
}

TEST_F(IntegradorFiscalTest, CallsTheMiddlewareDoesNotOfferAreRefusedWithTheirReason) {
  // The receipt query: the middleware answers the authorisation at once.
  TRetRecepcaoNFe rr;
  Prepara(rr);
  rr.NroRecibo = QStringLiteral("421000000000001");
  // Refused on the client's side with status 9500, before any request is made.
  EXPECT_FALSE(rr.Executa());
  EXPECT_EQ(rr.Status(), QStringLiteral("9500"));
  EXPECT_TRUE(Norvel->Pedidos().isEmpty()) << "nothing reached the middleware";
}

// A resNFe summary of another company's note addressed to the dealership.
QByteArray ResumoIntegrador(int Numero) {
  return QStringLiteral(
             "<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><chNFe>4224039988877700016655001%1"
             "1000012345</chNFe><CNPJ>99888777000166</CNPJ><xNome>Fornecedor</xNome><IE>253346251</IE><dhEmi>"
             "2024-03-05T10:20:30-03:00</dhEmi><tpNF>1</tpNF><vNF>10.00</vNF><digVal>vFL68WETQ+mvj1aJAMDx+oVi928="
             "</digVal><dhRecbto>2024-03-05T10:21:00-03:00</dhRecbto><nProt>142240000012345</nProt><cSitNFe>1"
             "</cSitNFe></resNFe>")
      .arg(Numero, 9, 10, QChar(u'0'))
      .toUtf8();
}

TEST_F(IntegradorFiscalTest, TheNfeDistributionOfTheKindMiIsTheMiddlewaresBatch) {
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  QString linhas;
  // Writes three summaries to files and lists each path, with the name of its schema, in the
  // control text. The files are closed before the middleware is told of them, and the folder has
  // to last until the requests are done.
  for (int i = 1; i <= 3; ++i) {
    const QString arq = pasta.filePath(QStringLiteral("%1.xml").arg(i));
    QFile f(arq);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ResumoIntegrador(i));
    f.close();
    linhas += QStringLiteral("documento=resNFe_v1.01.xsd %1\n").arg(arq);
  }
  // The first document takes NSU 100000000000001, so the three end in 1, 2 and 3. A request that
  // already knows the first leaves two, and the last NSU in the reply ends in 3.
  Norvel->Controle(QStringLiteral("nsuInicial=100000000000001\n") + linhas);
  TDistribuicaoDFe d;
  Prepara(d, QStringLiteral("MI"));
  d.urlDistribuicaoDFe = Norvel->Base() + QStringLiteral("NFe/GetChaves_Destinacao");
  // Fifteen digits do not fit in 32 bits, so a narrower type anywhere on the way would change the
  // number.
  d.ultNSU = 100000000000001LL;
  ASSERT_TRUE(d.Executa()) << d.Motivo().toStdString();
  EXPECT_EQ(d.Status(), QStringLiteral("138")) << d.Motivo().toStdString();
  EXPECT_TRUE(d.XmlRetorno().startsWith(QStringLiteral("<retDistDFeInt"))) << d.XmlRetorno().left(200).toStdString();
  EXPECT_EQ(d.XmlRetorno().count(QStringLiteral("<docZip ")), 2) << "the two after the NSU asked";
  EXPECT_TRUE(d.XmlRetorno().contains(QStringLiteral("<ultNSU>100000000000003</ultNSU>")));
  EXPECT_EQ(UltimoPedido().value("Rota").toString(), QStringLiteral("/NFe/GetChaves_Destinacao"));
  const QJsonObject pedido = UltimoPedido().value("Corpo").toObject();
  EXPECT_EQ(pedido.value("ultNSU").toString(), QStringLiteral("100000000000001")) << "the NSU whole";
  EXPECT_EQ(pedido.value("Cnpj").toString(), kCnpjIntegrador);
  EXPECT_EQ(pedido.value("TipoServico").toString(), QStringLiteral("MI"));
  // Starts from the last NSU received: nothing is left, which is answer 137 and not a failure of
  // the call.
  d.ultNSU = 100000000000003LL;
  ASSERT_TRUE(d.Executa());
  EXPECT_EQ(d.Status(), QStringLiteral("137"));

  SCOPED_TRACE("an answer whose document is not a distribution reply is refused");
  TServidorWebTeste outro;
  // The transport and the status are those of a success; just the enclosed document is of another
  // type, and that is what must be noticed.
  outro.Responde = [](const TRequisicaoWeb&) {
    return TRespostaWeb{200, R"({"cStat":"138","xMotivo":"Documento localizado","xml":"<retConsSitNFe/>"})"};
  };
  d.urlDistribuicaoDFe = outro.Base() + QStringLiteral("/NFe/GetChaves_Destinacao");
  EXPECT_FALSE(d.Executa());
  EXPECT_EQ(d.Status(), QStringLiteral("9300"));
  // The object still had the reply of the earlier requests, so empty text shows that the refused
  // call leaves no old document behind.
  EXPECT_TRUE(d.XmlRetorno().isEmpty());
}

TEST_F(IntegradorFiscalTest, TheDfeServiceAnswersNullOrItsEnvelope) {
  TServidorWebTeste servico;
  QByteArray resposta = "null";
  // The answer is captured by reference, so assigning to resposta below changes the next reply
  // without setting the handler again.
  servico.Responde = [&resposta](const TRequisicaoWeb&) { return TRespostaWeb{200, resposta}; };
  TDistribuicaoDFe d;
  Prepara(d, QStringLiteral("MI"));
  // Here UrlWebService is the complete address of the service, not a base to which a path is
  // added.
  d.UrlWebService = servico.Base() + QStringLiteral("/dfe/distribuicao");
  d.BrivoEmpresa = 1;
  d.BrivoRevenda = 2;
  d.BrivoCorpoJson = QStringLiteral(R"({"cnpj":"11222333000181","ultNSU":"000000000000041"})");
  // A false result with an empty Status means that there was nothing, whereas a real refusal
  // carries a code, such as 9400 further down.
  EXPECT_FALSE(d.ExecutaBrivo()) << "null: nothing for the dealership";
  EXPECT_TRUE(d.Status().isEmpty());
  // Asserted before element 0 is read.
  ASSERT_EQ(servico.Recebidas.size(), 1);
  EXPECT_EQ(servico.Recebidas[0].Caminho, QByteArray("/dfe/distribuicao"));
  EXPECT_EQ(servico.Recebidas[0].Corpo, d.BrivoCorpoJson.toUtf8()) << "the body as it was given";

  // The XML sits inside a JSON string, so its quotes must arrive escaped: \\\" in the source puts
  // a backslash and a quote into the bytes, and the final \" closes the JSON string.
  resposta = QByteArray(R"({"cStat":"138","xMotivo":"Documento localizado","xml":")") +
             "<retDistDFeInt xmlns=\\\"http://www.portalfiscal.inf.br/nfe\\\" versao=\\\"1.01\\\"><tpAmb>2</tpAmb>"
             "<cStat>138</cStat><xMotivo>Documento localizado</xMotivo><ultNSU>000000000000042</ultNSU>"
             "<maxNSU>000000000000042</maxNSU></retDistDFeInt>\"}";
  ASSERT_TRUE(d.ExecutaBrivo()) << d.Motivo().toStdString();
  EXPECT_EQ(d.Status(), QStringLiteral("138"));
  EXPECT_TRUE(d.XmlRetorno().contains(QStringLiteral("<ultNSU>000000000000042</ultNSU>")));

  SCOPED_TRACE("a body that is not JSON is not sent");
  d.BrivoCorpoJson = QStringLiteral("cnpj=11222333000181");
  EXPECT_FALSE(d.ExecutaBrivo());
  EXPECT_EQ(d.Status(), QStringLiteral("9400"));
  // Still the two requests made before: the text was rejected before anything was sent.
  EXPECT_EQ(servico.Recebidas.size(), 2);
}

// The middleware's reply is taken up to 16 MiB: one byte more fails the call as status 9300,
// Executa false; at the bound it is read as usual.
TEST_F(IntegradorFiscalTest, AReplyPastTheBoundIsRefused) {
  TServidorWebTeste integrador;
  const qsizetype limite = 16 * 1024 * 1024;
  // The bound itself, 16777216 bytes, and the first size above it.
  for (qsizetype tamanho : {limite, limite + 1}) {
    SCOPED_TRACE(tamanho);
    integrador.Responde = [tamanho](const TRequisicaoWeb&) {
      QByteArray corpo = R"({"cStat":"107","xMotivo":"Servico em Operacao"})";
      // Spaces after the object are still valid JSON, so both replies say the same and differ by
      // one byte in length.
      corpo += QByteArray(tamanho - corpo.size(), ' ');
      return TRespostaWeb{200, corpo};
    };
    TConsultaServico s;
    Prepara(s, QStringLiteral("SS"));
    s.UrlWebService = integrador.Base();
    if (tamanho == limite) {
      EXPECT_TRUE(s.Executa()) << s.Motivo().toStdString();
      EXPECT_EQ(s.Status(), QStringLiteral("107"));
      continue;
    }
    EXPECT_FALSE(s.Executa());
    EXPECT_EQ(s.Status(), QStringLiteral("9300"));
    EXPECT_TRUE(s.Motivo().contains(QStringLiteral("acima do limite e recusada"))) << s.Motivo().toStdString();
  }
  // Both requests reached the server, so it is the reply that is refused and not the request.
  EXPECT_EQ(integrador.Recebidas.size(), 2);
}

}  // namespace integrador_fiscal_test
