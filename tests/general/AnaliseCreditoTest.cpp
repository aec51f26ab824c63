// The services around the credit check: monthly open receivables, the credit analysis of the web
// API over HTTPS (certificate verified), the limit send queue, the zero-value condition block,
// billing to another customer, the latest approval and the title change permission by type.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>

#include "general/dmGeralServer.h"
#include "platform/data/ClientDataSet.h"
#include "tests/general/WebTeste.h"
#include "tests/support/CertificadoTeste.h"
#include "tests/support/ServidorSMTPTeste.h"
#include "util/CustomIdHTTP.h"

namespace {

// Fixture for these tests: it fixes the processing date, trusts the suite's certificate during
// each test and offers helpers to insert a title and to start an HTTPS API that the module under
// test then calls. Tests seed tables through db and call the module through geral.
class AnaliseCreditoTest : public WebTeste {
 protected:
  // The certificate is created once for the whole suite and released after the last test; SetUp
  // and TearDown only switch the trust in it on and off.
  static void SetUpTestSuite() { TCertificadoSMTPSuite::Cria(); }
  static void TearDownTestSuite() { TCertificadoSMTPSuite::Libera(); }
  void SetUp() override {
    WebTeste::SetUp();
    // A return inside the base SetUp leaves only that method, so its skip or fatal failure has to
    // be checked again here. GoogleTest still runs TearDown in that case, so Esquece can run
    // without a preceding Confia.
    if (IsSkipped() || HasFatalFailure()) return;
    TCertificadoSMTPSuite::Confia();
    apl->SetDataProcessamento(DateTimeFromQDate(QDate(2027, 1, 15)));
  }
  void TearDown() override {
    TCertificadoSMTPSuite::Esquece();
    WebTeste::TearDown();
  }
  // The fixed key parts (company 1, dealership 2, duplicata '1', type 'CR') must match those in
  // any payment row inserted for the same title.
  void Titulo(int titulo, int cliente, const QString& status, const QDate& vencimento, double valor) {
    db->Exec("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, PAGAR_RECEBER, STATUS, "
             "DTA_VENCIMENTO, VAL_TITULO) values (1, 2, ?, '1', 'CR', ?, 'R', ?, ?, ?)",
             {titulo, cliente, status, vencimento, valor});
  }
  // An HTTPS web API on 127.0.0.1 with the token route and the analysis route answering resposta.
  std::unique_ptr<TServidorWebTeste> ApiHttps(const QByteArray& resposta) {
    // The caller must keep the returned server alive while it makes calls. The handler copies
    // resposta, so the argument may be a temporary. Every path except /token gets that reply, so a
    // wrong route shows up only when the test inspects Recebidas.
    auto s = std::make_unique<TServidorWebTeste>(TCertificadoSMTPSuite::Atual()->ConfiguracaoServidor());
    s->Responde = [resposta](const TRequisicaoWeb& r) {
      if (r.Caminho == "/token") return TRespostaWeb{200, R"({"token_type":"Bearer","access_token":"tk-1"})"};
      return TRespostaWeb{200, resposta};
    };
    // The module is pointed at the newest server, so a second call to this helper diverts later
    // requests away from the first one.
    apl->SetAPIQuarnKovo(s->Base());
    return s;
  }
};

// Each month is set against the full limit, not a running balance: February leaves 1500 - 1000 =
// 500 and March leaves 1500 - 2300 = -800. March is expected before February.
TEST_F(AnaliseCreditoTest, MonthlyOpenReceivablesOneRowPerMonthAgainstTheLimit) {
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, LIMITE_CREDITO) values (5, 'A', 1500)");
  Titulo(1, 5, "EM", QDate(2027, 2, 20), 1000);
  Titulo(2, 5, "EM", QDate(2027, 3, 5), 2000);
  Titulo(3, 5, "PP", QDate(2027, 3, 25), 500);
  // A partial payment on title 3 leaves 500 - 200 = 300 open, which with the 2000 of title 2 makes
  // the 2300 expected for March.
  db->Exec("insert into FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, SEQUENCIA, "
           "VAL_PAGAMENTO) values (1, 2, 3, '1', 'CR', 5, 1, 200)");
  Titulo(4, 5, "LQ", QDate(2027, 3, 25), 7000);  // settled: left out
  TClientDataSet* cds = nullptr;
  ASSERT_TRUE(geral->ValorTitulosAbertoMensal(cds, 5, 0));
  ASSERT_NE(cds, nullptr);
  ASSERT_EQ(cds->RecordCount(), 2);
  cds->First();
  EXPECT_EQ(cds->FieldByName("MES")->AsString(), "03/2027");
  EXPECT_DOUBLE_EQ(cds->FieldByName("VALOR")->AsFloat(), 2300);
  EXPECT_DOUBLE_EQ(cds->FieldByName("SALDO")->AsFloat(), -800);
  cds->Next();
  EXPECT_EQ(cds->FieldByName("MES")->AsString(), "02/2027");
  EXPECT_DOUBLE_EQ(cds->FieldByName("SALDO")->AsFloat(), 500);
  // A group without customers lists nothing.
  TDataPacket pacote;
  // Customer 5 still has open titles here, so the false result shows that passing group 9 is not
  // ignored in favour of the customer.
  EXPECT_FALSE(ServidorGeral().ValorTitulosAbertoMensal(pacote, 5, 9));
}

TEST_F(AnaliseCreditoTest, CreditAnalysisOverHttpsApprovalRefusalAndDownServer) {
  // Starts filled so that the check for an empty text proves the call clears it.
  QString retorno = "x";
  // Integration not asked for: true, nothing sent.
  EXPECT_TRUE(geral->ConsultarAnaliseCreditoDeps(1, 2, 5, 6000, retorno, false));
  EXPECT_TRUE(retorno.isEmpty());
  // An inactive integration row also gives true, although the analysis was asked for; no API has
  // been set up by this test yet. The value 'P' set below is what lets the request go out.
  db->Exec("insert into GER_INTEGRA_DEPS (EMPRESA, REVENDA, ATIVO) values (1, 2, 'N')");
  EXPECT_TRUE(geral->ConsultarAnaliseCreditoDeps(1, 2, 5, 6000, retorno, true));
  db->Exec("update GER_INTEGRA_DEPS set ATIVO = 'P'");

  // The body is a JSON string, hence the inner quotes. The expected text is that string without
  // quotes, in upper case and with the bar turned into a carriage return.
  auto api = ApiHttps(R"("Ok cliente aprovado|Limite 6.000,00")");
  EXPECT_TRUE(geral->ConsultarAnaliseCreditoDeps(1, 2, 5, 6000, retorno, true));
  EXPECT_EQ(retorno, "OK CLIENTE APROVADO\rLIMITE 6.000,00");
  QList<TRequisicaoWeb> chamadas;
  // Token requests are filtered out so that the count covers analysis calls only, however the
  // client obtains its token.
  for (const auto& r : api->Recebidas)
    if (r.Caminho != "/token") chamadas << r;
  ASSERT_EQ(chamadas.size(), 1);
  EXPECT_EQ(chamadas[0].Caminho, "/IntegracaoDeps/ConsultarAnaliseCreditoDeps");
  EXPECT_EQ(chamadas[0].Metodo, "POST");
  const QJsonObject corpo = QJsonDocument::fromJson(chamadas[0].Corpo).object();
  // QJsonObject returns its keys sorted, so the list is alphabetical; comparing the whole list
  // also catches an additional field.
  EXPECT_EQ(corpo.keys(), QStringList({"Cliente", "Empresa", "LimiteRequisitado", "Revenda"}));
  EXPECT_EQ(corpo.value("Empresa").toInt(), 1);
  EXPECT_EQ(corpo.value("Revenda").toInt(), 2);
  EXPECT_EQ(corpo.value("Cliente").toInt(), 5);
  // The limit travels as formatted text, not as a JSON number: 6000 becomes "6.000,00".
  EXPECT_EQ(corpo.value("LimiteRequisitado").toString(), "6.000,00");

  auto recusa = ApiHttps(R"("Cliente reprovado")");
  EXPECT_FALSE(geral->ConsultarAnaliseCreditoDeps(1, 2, 5, 1234567.891, retorno, true));
  EXPECT_EQ(retorno, "CLIENTE REPROVADO");

  // A server that is gone: false, the failure in the text, nothing raised.
  QString base;
  {
    // Listening on port 0 makes the system choose a free port. The port is read before the block
    // ends, and leaving the block closes the socket, so the address has no listener when the
    // module connects.
    QTcpServer livre;
    ASSERT_TRUE(livre.listen(QHostAddress::LocalHost, 0));
    base = QStringLiteral("https://127.0.0.1:%1").arg(livre.serverPort());
  }
  apl->SetAPIQuarnKovo(base);
  retorno.clear();
  EXPECT_NO_THROW(EXPECT_FALSE(geral->ConsultarAnaliseCreditoDeps(1, 2, 5, 10, retorno, true)));
  // Only the shape is checked, a space followed by some text, because the wording of a network
  // failure is not fixed.
  EXPECT_TRUE(retorno.startsWith(' ')) << retorno.toStdString();
  EXPECT_GT(retorno.size(), 1);
}

TEST_F(AnaliseCreditoTest, LimitQueueZeroConditionBlockAndApprovals) {
  // The send queue, only when the dealership uses the API.
  geral->GravaLimiteCredito(1, 2, 5, false);
  db->Exec("insert into REN_PARAMETRO (EMPRESA, REVENDA, UTILIZA_PLR_API) values (1, 2, 'S')");
  geral->GravaLimiteCredito(1, 2, 0, true);
  // Neither call so far may queue anything: the first passes false with no parameter row, the
  // second names customer 0 with the API switched on.
  EXPECT_EQ(db->Scalar("select count(*) from REN_LIMITE_CREDITO").toInt(), 0);
  geral->GravaLimiteCredito(1, 2, 5, true);
  // Marking the row as sent forces the next call to produce a pending entry again. The check
  // counts unsent rows only, so it does not say whether the sent row is kept.
  db->Exec("update REN_LIMITE_CREDITO set DTA_ENVIO = current_timestamp");
  geral->GravaLimiteCredito(1, 2, 5, true);
  EXPECT_EQ(db->Scalar("select count(*) from REN_LIMITE_CREDITO where CLIENTE = 5 and DTA_ENVIO is null").toInt(), 1);

  // An entry return whose source invoices total zero.
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('E51', 'E', 'D')");
  // Contact 40 points to source operation 555, which has no invoice yet. With the parameter at 'N'
  // that counts as zero and gives false; the invoice of 10 added below turns it to true. Contact
  // 41 has no movement and gives true.
  db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
           "CONTADOR, CONTATO, FATOPERACAO_ORIGINAL) values (1, 2, 1, '1', 'E51', 1, 40, 555)");
  EXPECT_TRUE(geral->BloqueiaCondicaoZerada(40));  // no workshop parameter row
  db->Exec("insert into OFI_PARAMETRO (EMPRESA, REVENDA, BLOQUEAR_OS_ZERADA) values (1, 2, 'N')");
  EXPECT_FALSE(geral->BloqueiaCondicaoZerada(40));
  EXPECT_TRUE(geral->BloqueiaCondicaoZerada(41));
  db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
           "CONTADOR, FATOPERACAO, TOT_NOTA_FISCAL) values (1, 2, 2, '1', 'V21', 1, 555, 10)");
  EXPECT_TRUE(geral->BloqueiaCondicaoZerada(40));
  db->Exec("update OFI_PARAMETRO set BLOQUEAR_OS_ZERADA = 'S'");
  EXPECT_TRUE(geral->BloqueiaCondicaoZerada(40));

  // Billing a counter sale to another customer with an advance condition: the approval decides.
  db->Exec("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ORDEM, CLIENTE_ATENDIMENTO) values (1, 2, "
           "60, 1, 5)");
  db->Exec("insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, TIPO_PAGTO) values (1, 3, 'A')");
  EXPECT_EQ(geral->ValidaClienteFaturamento(1, 2, 60, 0, 6, ""), 0);  // no advance condition yet
  db->Exec("insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, SEQUENCIA, CONDICAO, VALOR) values "
           "(1, 2, 60, 1, 1, 3, 100)");
  EXPECT_EQ(geral->ValidaClienteFaturamento(1, 2, 60, 0, 5, ""), 0);  // its own customer
  EXPECT_EQ(geral->ValidaClienteFaturamento(1, 2, 60, 0, 6, ""), 1);
  // Estado is the state read from the approval and Codigo the answer of the billing check; in
  // every row Codigo is Estado + 1, so an unknown letter gives 0 and 1, the same answer as no
  // approval.
  struct Caso {
    QVariant Aprovado;
    int Estado, Codigo;
  };
  // The typed null QVariant stores NULL in APROVADO, an approval not yet answered, which must
  // differ from an unknown letter.
  const Caso casos[] = {{QVariant(QMetaType(QMetaType::QString)), 1, 2}, {"N", 2, 3}, {"C", 2, 3},
                        {"S", 3, 4},                                     {"B", 3, 4}, {"X", 0, 1}};
  int numero = 10;
  // Earlier approvals stay in the table, so each pass also proves that the highest number decides:
  // "X" gives state 0 although an "S" and a "B" came before it.
  for (const Caso& c : casos) {
    ++numero;
    db->Exec("insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, CONTATO, FUNCAO, CONDICAO, APROVADO) values "
             "(1, 2, ?, 60, 368, 3, ?)",
             {numero, c.Aprovado});
    // Starts at -1 so that the expected 0 proves the call writes the number even when it finds no
    // usable state.
    int aprovacao = -1;
    EXPECT_EQ(geral->BuscaSituacaoAprovacao(1, 2, 60, 368, aprovacao, -1, 0), c.Estado) << numero;
    EXPECT_EQ(aprovacao, c.Estado > 0 ? numero : 0);
    EXPECT_EQ(geral->ValidaClienteFaturamento(1, 2, 60, 0, 6, ""), c.Codigo) << numero;
  }
  int aprovacao = -1;
  EXPECT_EQ(geral->BuscaSituacaoAprovacao(1, 2, 60, 368, aprovacao, 4, 0), 0);  // another condition
  EXPECT_EQ(aprovacao, 0);
}

// The permission to change a title by its document type.
TEST_F(AnaliseCreditoTest, TitleChangePermissionByDocumentType) {
  const QString cabecalho = QString::fromUtf8(
      "Não é possível prosseguir! Alteração do Título depende de permissão da função: \r\n");
  const QString rodape =
      QString::fromUtf8("\r\n\r\nCaso o Título tenha sido criado de forma indesejada, cancele este Título e refaça o processo.");
  const QString ch = QString::fromUtf8("[1002] MANUTENÇÃO DE TÍTULOS DO TIPO CH -> CHEQUE PRÉ-DATADO");
  const QString chOutra = QString::fromUtf8("[0996] MANUTENÇÃO EM OUTRA REVENDA DE TÍTULOS DO TIPO CH -> CHEQUE PRÉ-DATADO");
  const QString adPagar = QString::fromUtf8("[1004] MANUTENÇÃO DE TÍTULOS DO TIPO AD -> ADIANTAMENTO (A PAGAR)");
  db->Exec("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, 1005)");  // CR, own dealership
  db->Exec("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, 999)");   // CR, another one
  // Botao is the button's state passed in, Propria and Outra select the own-dealership and
  // other-dealership functions, and the last three fields are the expected results.
  struct Caso {
    const char* Tipo;
    const char* PR;
    bool Botao, Propria, Outra;
    int Usuario;
    bool Resultado, Complementares;
    QString Mensagem;
  };
  // User 7 holds only the CR functions, so CR is allowed even with the button off, while CH is
  // refused with the button on. The message names the functions the user lacks, own dealership
  // first. Type XX is not controlled: it returns the button's state and an empty message.
  const Caso casos[] = {
      {"XX", "R", true, true, true, 7, true, false, ""},
      {"CR", "R", false, true, false, 7, true, true, cabecalho + rodape},
      {"CR", "R", false, false, true, 7, true, true, cabecalho + rodape},
      {"CH", "R", true, true, false, 7, false, true, cabecalho + ch + rodape},
      // Lower case is the same type.
      {"ch", "R", true, true, false, 7, false, true, cabecalho + ch + rodape},
      {"CH", "R", true, true, true, 7, false, true, cabecalho + ch + chOutra + rodape},
      {"AD", "P", true, true, false, 7, false, true, cabecalho + adPagar + rodape},
      {"AD", "X", true, true, false, 7, false, true, cabecalho + rodape},
      {"CH", "R", true, false, false, 7, false, false, cabecalho + rodape},
      // A user without any of the functions keeps the button's state.
      {"CH", "R", true, true, true, 8, true, false, cabecalho + rodape},
      {"CH", "R", false, true, false, 8, false, false, cabecalho + rodape},
  };
  for (const Caso& c : casos) {
    // Starts as the opposite of the expected value, so a call that leaves the flag untouched fails
    // the check; "antes" does the same for the message.
    bool complementares = !c.Complementares;
    QString msg = "antes";
    EXPECT_EQ(geral->PermiteAlterarPorTipoDocumento(c.Tipo, c.PR, c.Botao, c.Propria, c.Outra, c.Usuario,
                                                    complementares, msg),
              c.Resultado)
        << c.Tipo << c.PR << c.Usuario;
    EXPECT_EQ(complementares, c.Complementares) << c.Tipo << c.PR << c.Usuario;
    EXPECT_EQ(msg, c.Mensagem) << c.Tipo << c.PR << c.Usuario;
  }
  // A failing check gives False with the header and the footer (never the button's state).
  db->Exec("drop table GER_FUNCAO_USUARIO");
  // The button is on and user 7 held the CR function until the table was dropped, so false can
  // come only from the failed query. This step stays last because the cases above need the table.
  bool complementares = true;
  QString msg;
  EXPECT_FALSE(geral->PermiteAlterarPorTipoDocumento("CR", "R", true, true, false, 7, complementares, msg));
  EXPECT_EQ(msg, cabecalho + rodape);
}

}  // namespace
