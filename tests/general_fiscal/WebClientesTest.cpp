// The web-API clients of the payroll system and of the data-sharing log against a local HTTPS web
// API (certificate made at start, verified by the client): a batch with a bad line, the reply
// forms, a withdrawn batch, an unreachable API; three log records of one key in one post.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "core/Aplicacao.h"
#include "general/GerLumoraMetodos.h"
#include "general/dmGeral.h"
#include "general/fiscal/RhenovaAPI.h"
#include "platform/data/ClientDataSet.h"
#include "tests/general/WebServidorTeste.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"
#include "tests/support/CertificadoTeste.h"
#include "util/CustomIdHTTP.h"
#include "util/QelUtils.h"

namespace {

// Drives the payroll, data-sharing log and loyalty clients against a local HTTPS server and checks
// both what they send and what they make of the reply. A test puts its reply function in Rota,
// calls a client, then reads the recorded requests from Chamadas. Token requests are answered by
// the fixture itself and not recorded, so indexes and counts in Chamadas cover only the calls
// under test. The certificate is shared by the suite, while the server, the settings and the user
// row are set up for each test.
class WebClientesTest : public FuncoesGeraisTeste {
 protected:
  static void SetUpTestSuite() {
    s_pasta = std::make_unique<QTemporaryDir>();
    s_cert = std::make_unique<TCertificadoTeste>(TCertificadoTeste::Gera(s_pasta->path(), "api", "IP:127.0.0.1"));
  }
  static void TearDownTestSuite() {
    // Released before the folder it was generated in, since the temporary folder deletes its
    // content when it goes.
    s_cert.reset();
    s_pasta.reset();
  }
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so without this
    // check the code below would run on a half-built fixture.
    if (IsSkipped() || HasFatalFailure()) return;
    // The list of accepted certificates is static and outlives a test, so it is emptied before
    // this suite's certificate goes in, and again in TearDown.
    TCustomIdHTTP::ClearCACertificates();
    TCustomIdHTTP::AddCACertificates({s_cert->Certificado});
    api = std::make_unique<TServidorWebTeste>(s_cert->ConfiguracaoServidor());
    api->Responde = [this](const TRequisicaoWeb& r) {
      // Answered before the request is recorded; otherwise the token call would shift every index
      // the tests use.
      if (r.Caminho == "/token") return TRespostaWeb{200, R"({"token_type":"Bearer","access_token":"tk-9"})"};
      Chamadas << r;
      // Calling an empty std::function throws, so a test that sets no Rota gets a default reply.
      return Rota ? Rota(r) : TRespostaWeb{};
    };
    apl->SetAPIQuarnKovo(api->Base());
    apl->SetLoginUsuario(QStringLiteral("ana"));
    // Company 1 and dealership 2 come back as the /1/2 at the end of the payroll routes.
    apl->SetEmpresa(1);
    apl->SetRevenda(2);
    db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, NOME, SENHA, CPF) values (7, 'ana', 'ANA', ?, '55566677788')",
             {Criptografa("s3nh4-ana")});
  }
  void TearDown() override {
    // The server's handler uses Rota and Chamadas through this. Both are declared after api and
    // would be destroyed before it, so the server has to go first, here.
    api.reset();
    TCustomIdHTTP::ClearCACertificates();
    FuncoesGeraisTeste::TearDown();
  }
  // A batch of two movements: the first by CPF, the second by user (CPF from the salesperson).
  std::unique_ptr<TClientDataSet> Movimentos(bool comValor = true) {
    auto cds = std::make_unique<TClientDataSet>();
    cds->FieldDefs().Add("COD_PGTO", ftInteger);
    cds->FieldDefs().Add("COMPETENCIA", ftString, 7);
    cds->FieldDefs().Add("VERBA", ftString, 10);
    cds->FieldDefs().Add("DT_LANCAMENTO", ftDate);
    cds->FieldDefs().Add("CPF", ftString, 14);
    cds->FieldDefs().Add("USUARIO", ftInteger);
    // Left out, the column is missing altogether and not merely null, which is the case a default
    // value fills.
    if (comValor) cds->FieldDefs().Add("VALOR_COMISSAO", ftFloat);
    cds->CreateDataSet();
    // The CPF "000 000" has only zeros and blanks and counts as none, so the second movement must
    // get its CPF through user 57.
    const QList<QVariantList> linhas{{10, "12/2026", "V100", QDate(2026, 12, 10), "12345678901", QVariant()},
                                     {10, "12/2026", "V100", QDate(2026, 12, 10), "000 000", 57}};
    for (const QVariantList& l : linhas) {
      cds->Append();
      // Values go in by position, so each row must follow the order of the FieldDefs above. The
      // commission comes last and is set by name because it may be absent.
      for (int i = 0; i < l.size(); ++i) cds->Fields()[i]->SetValue(l[i]);
      if (comValor) cds->FieldByName("VALOR_COMISSAO")->SetValue(150.5);
      cds->Post();
    }
    return cds;
  }

  static std::unique_ptr<QTemporaryDir> s_pasta;
  static std::unique_ptr<TCertificadoTeste> s_cert;
  std::unique_ptr<TServidorWebTeste> api;
  std::function<TRespostaWeb(const TRequisicaoWeb&)> Rota;
  QList<TRequisicaoWeb> Chamadas;
};
// Static members need a definition outside the class; both stay empty until SetUpTestSuite fills
// them.
std::unique_ptr<QTemporaryDir> WebClientesTest::s_pasta;
std::unique_ptr<TCertificadoTeste> WebClientesTest::s_cert;

TEST_F(WebClientesTest, APayrollBatchWithOneBadLineGivesItsErrorLine) {
  // Links user 57 to a salesperson with a CPF, which the second movement then takes.
  db->Exec("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, NOME, USUARIO, CPF) values (1, 2, 3, 'BIA', 57, "
           "'98765432100')");
  // The API answers 200 even when it rejects lines, so the client has to judge by the body. The
  // key "menssagem" is spelled this way on the wire.
  Rota = [](const TRequisicaoWeb&) {
    return TRespostaWeb{200, QString::fromUtf8(R"({"naoImportados":[{"cpf":"98765432100","menssagem":"Verba inválida"}]})")
                                 .toUtf8()};
  };
  auto rh = funcoes->CriaRhenovaAPI();
  const auto movimentos = Movimentos();
  // One rejected line out of two makes the whole call return false.
  EXPECT_FALSE(rh->ImportarMovimento("LOTE-7", movimentos.get()));
  EXPECT_EQ(rh->Erros(), QStringList{QString::fromUtf8("CPF \"98765432100\": Verba inválida")});
  EXPECT_EQ(rh->NomeArq(), "LOTE-7.txt");
  ASSERT_EQ(Chamadas.size(), 1);
  EXPECT_EQ(Chamadas[0].Metodo, "POST");
  EXPECT_EQ(Chamadas[0].Caminho, "/Rhenova/ImportarMovimento/1/2");
  const QJsonObject corpo = QJsonDocument::fromJson(Chamadas[0].Corpo).object();
  EXPECT_EQ(corpo.value("identificacaoProcesso").toString(), "LOTE-7");
  EXPECT_TRUE(corpo.value("continuaProcesso").toBool());
  const QJsonArray itens = corpo.value("itensMovimento").toArray();
  ASSERT_EQ(itens.size(), 2);
  const QJsonObject a = itens[0].toObject(), b = itens[1].toObject();
  EXPECT_EQ(a.value("cpf").toString(), "12345678901");
  EXPECT_EQ(b.value("cpf").toString(), "98765432100") << "zeros and blanks: the salesperson's CPF of the user";
  EXPECT_EQ(a.value("codigoFolha").toDouble(), 10.0);
  EXPECT_EQ(a.value("competencia").toString(), "12/2026");
  EXPECT_EQ(a.value("rubrica").toString(), "V100");
  // The date travels as day/month/year text, not in ISO form, while code and value are JSON
  // numbers.
  EXPECT_EQ(a.value("dataLancamento").toString(), "10/12/2026");
  EXPECT_EQ(a.value("valor").toDouble(), 150.5);
  EXPECT_TRUE(a.value("lotacao").isNull()) << "a field missing without a default goes as null";

  // Replies: blank and "naoImportados" empty succeed; the others fail with their lines.
  struct Caso {
    int status;
    QByteArray corpo;
    bool ok;
    QStringList erros;
  };
  // The outcome depends on status and body together. An unknown object is given back as its raw
  // text, and an empty 500 becomes "Erro 500". In the "errors" form, index 0 in itensMovimento[0]
  // is traced back to the first item sent, whose CPF heads the line, and its two field messages
  // are joined into one line. An error object wrapped in a JSON string is unwrapped first.
  const QList<Caso> casos{
      {204, "", true, {}},
      {200, R"({"naoImportados":[]})", true, {}},
      {200, R"({"outro":1})", false, {R"({"outro":1})"}},
      {500, "", false, {"Erro 500"}},
      {200,
       R"({"errors":{"itensMovimento[0].cpf":["cpf inválido"],"itensMovimento[0].valor":["valor negativo"]}})",
       false,
       {QString::fromUtf8(R"(CPF: 12345678901: "cpf inválido", "valor negativo")")}},
      {200, R"({"error":"Lote duplicado"})", false, {"Lote duplicado"}},
      {200, R"("{\"error\":\"Lote em texto\"}")", false, {"Lote em texto"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.corpo.toStdString());
    // The reply function holds c by reference, which is enough because the call ends within the
    // same pass.
    Rota = [&c](const TRequisicaoWeb&) { return TRespostaWeb{c.status, c.corpo}; };
    EXPECT_EQ(rh->ImportarMovimento("LOTE-7", movimentos.get()), c.ok);
    // The same object serves every case, so an exact match also shows that the errors of the call
    // before are gone.
    EXPECT_EQ(rh->Erros(), c.erros);
  }
}

TEST_F(WebClientesTest, PayrollDefaultsNoRecordsAndTheWithdrawal) {
  auto rh = funcoes->CriaRhenovaAPI();
  // Without a dataset nothing is sent, and no file name is set.
  EXPECT_FALSE(rh->ImportarMovimento("L", nullptr));
  EXPECT_EQ(rh->Erros(), QStringList{QString::fromUtf8("Registros não informados.")});
  EXPECT_TRUE(rh->NomeArq().isEmpty());
  // The user's own CPF when no salesperson has one; a default fills a missing field.
  rh->AddValorDefault("VALOR_COMISSAO", 0).AddValorDefault("COD_LOTACAO", "L1");
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{200, ""}; };
  // Gives the fixture's user the code 57. This test inserts no salesperson, so the search for the
  // second movement's CPF ends at the user's own 55566677788.
  db->Exec("update GER_USUARIO set USUARIO = 57");
  // Built without VALOR_COMISSAO, so the default 0 is sent as the value; COD_LOTACAO is never in
  // the set and takes L1.
  const auto movimentos = Movimentos(false);
  EXPECT_TRUE(rh->ImportarMovimento("L2", movimentos.get())) << rh->Erros().join("|").toStdString();
  const QJsonArray itens = QJsonDocument::fromJson(Chamadas.last().Corpo).object().value("itensMovimento").toArray();
  ASSERT_EQ(itens.size(), 2);
  EXPECT_EQ(itens[1].toObject().value("cpf").toString(), "55566677788");
  EXPECT_EQ(itens[0].toObject().value("valor"), QJsonValue(0.0));
  EXPECT_EQ(itens[0].toObject().value("lotacao").toString(), "L1");

  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{200, ""}; };
  EXPECT_TRUE(rh->ExcluirMovimento("L2"));
  EXPECT_EQ(Chamadas.last().Metodo, "DELETE");
  EXPECT_EQ(Chamadas.last().Caminho, "/Rhenova/ExcluirMovimento/1/2");
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{404, "Lote inexistente"}; };
  EXPECT_FALSE(rh->ExcluirMovimento("L2"));
  // A failed withdrawal gives two entries, a heading that ends in a carriage return and then the
  // detail.
  ASSERT_EQ(rh->Erros().size(), 2);
  EXPECT_EQ(rh->Erros()[0], QString::fromUtf8("Ocorreram erros na execução:\r"));
}

TEST_F(WebClientesTest, AnUnreachablePayrollApiGivesAnErrorLineAndFalse) {
  // Replaces the address set in SetUp before the client is created. Nothing is expected to listen
  // on port 1, so the connection itself fails.
  apl->SetAPIQuarnKovo("https://127.0.0.1:1");
  auto rh = funcoes->CriaRhenovaAPI();
  const auto movimentos = Movimentos();
  EXPECT_FALSE(rh->ImportarMovimento("L", movimentos.get()));
  ASSERT_EQ(rh->Erros().size(), 1);
  // The text of a connection error can differ between systems, so only its presence is checked.
  EXPECT_FALSE(rh->Erros()[0].isEmpty());
}

TEST_F(WebClientesTest, ThreeLgpdRecordsOfOneKeyGoInOnePost) {
  TdmGeral& g = *geral;
  // Added before CriaLogLgpd, this record is dropped: the post further down carries three records,
  // not four.
  g.AdicionaLogLgpd(1, 1, 2, 7, 600, "P", "T", "I", "C", "");
  EXPECT_FALSE(g.EnviaLogLgpd(1)) << "nothing is recorded before a log was opened";
  g.CriaLogLgpd(1);
  const QString dados = g.MontaDadosEnviadosLgpd("JOSE", "RUA A", "SAO PAULO", "CENTRO", "SP", "01001000", "1133334444");
  // Customers 600, 601 and 602 share key 1; the last one gets text that is not JSON.
  for (int i = 0; i < 3; ++i)
    g.AdicionaLogLgpd(1, 1, 2, 7, 600 + i, "Cadastro rápido", "Dados cadastrais", "Lumora", "11222333000181",
                      i == 2 ? QStringLiteral("{nao e json") : dados);
  // A record under key 2 must stay out of the post for key 1 and keeps the log open after it.
  g.AdicionaLogLgpd(2, 1, 2, 7, 700, "P2", "T2", "I2", "C2", dados);
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{200, "ok"}; };
  EXPECT_TRUE(g.EnviaLogLgpd(1));
  ASSERT_EQ(Chamadas.size(), 1);
  EXPECT_EQ(Chamadas[0].Metodo, "POST");
  EXPECT_EQ(Chamadas[0].Caminho, "/GerLogLgpd/Gravar");
  const QJsonArray filtro = QJsonDocument::fromJson(Chamadas[0].Corpo).object().value("Filtro").toArray();
  // All three records go out, including the one with unreadable data, which only loses its
  // DadosEnviados.
  ASSERT_EQ(filtro.size(), 3);
  const QJsonObject capa = filtro[0].toObject().value("Capa").toObject();
  EXPECT_EQ(capa.value("Sequencia").toInt(), 0);
  EXPECT_EQ(capa.value("Empresa").toInt(), 1);
  EXPECT_EQ(capa.value("Usuario").toInt(), 7);
  EXPECT_EQ(capa.value("Cliente").toInt(), 600);
  EXPECT_EQ(capa.value("Processo").toString(), QString::fromUtf8("Cadastro rápido"));
  EXPECT_TRUE(capa.value("DataEnvio").toString().startsWith(QDate::currentDate().toString("yyyy-MM-dd")));
  const QJsonObject item = filtro[0].toObject().value("Item").toObject();
  EXPECT_EQ(item.value("Instituicao").toString(), "Lumora");
  EXPECT_EQ(item.value("Cnpj").toString(), "11222333000181");
  EXPECT_EQ(item.value("TipoDeInformacao").toString(), "Dados cadastrais");
  const QJsonObject d = item.value("DadosEnviados").toArray()[0].toObject();
  EXPECT_EQ(d.value("Nome").toString(), "JOSE");
  EXPECT_EQ(d.value("UF").toString(), "SP");
  EXPECT_EQ(d.value("Telefone").toString(), "1133334444");
  EXPECT_TRUE(filtro[2].toObject().value("Item").toObject().value("DadosEnviados").toArray().isEmpty())
      << "unreadable sent data drops only that record";
  EXPECT_FALSE(g.EnviaLogLgpd(1)) << "a sent key is released";
  // Sending key 1 removed just that key; key 2 still waits.
  EXPECT_TRUE(g.LogLgpdAberto());
  // The last key: a failed post gives false and releases the log.
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{500, "falhou"}; };
  // Releasing does not depend on success: after the 500 the records of key 2 are gone, and with no
  // key left the log closes.
  EXPECT_FALSE(g.EnviaLogLgpd(2));
  EXPECT_FALSE(g.LogLgpdAberto());
}

// The customer code of a CPF: the CPF goes as one segment of the route, whatever it holds.
TEST_F(WebClientesTest, TheCustomerCodeOfACpfAsksOneSegmentOfTheRoute) {
  // Matches the path as received, still encoded, so the second text below cannot pass for the
  // plain CPF and gets 7.
  Rota = [](const TRequisicaoWeb& r) {
    return r.Caminho.startsWith("/GerLogLgpd/BuscaCodCliente/123.456.789-09") ? TRespostaWeb{200, "42"}
                                                                                : TRespostaWeb{200, "7"};
  };
  // Unencoded, the slashes would add segments, and ? and # would start a query and a fragment. As
  // one segment they become %2F, %3F and %23, and = becomes %3D, while the dots need no encoding.
  const struct {
    const char* Cpf;
    const char* Caminho;
    int Codigo;
  } casos[] = {
      {"123.456.789-09", "/GerLogLgpd/BuscaCodCliente/123.456.789-09", 42},
      {"1/../../Admin?x=1#y", "/GerLogLgpd/BuscaCodCliente/1%2F..%2F..%2FAdmin%3Fx%3D1%23y", 7},
  };
  for (const auto& c : casos) {
    // Emptied for each case so that index 0 is the request of this CPF.
    Chamadas.clear();
    EXPECT_EQ(geral->BuscaCodCliente(c.Cpf), c.Codigo) << c.Cpf;
    ASSERT_EQ(Chamadas.size(), 1) << c.Cpf;
    EXPECT_EQ(Chamadas[0].Metodo, "GET");
    EXPECT_EQ(Chamadas[0].Caminho, c.Caminho);
  }
}

TEST_F(WebClientesTest, ACpfLookupAndARegistrationPassThroughTheLoyaltyModels) {
  // Both replies carry a member the models do not know, Extra and NaoExiste, which must be ignored
  // without an error.
  Rota = [](const TRequisicaoWeb& r) {
    if (r.Caminho.startsWith("/Geral/Cadastros/CadastrosLumora/ObterCadastroLumora/1/2"))
      return TRespostaWeb{200, R"({"Empresa":1,"Revenda":2,"TenantId":77,"UtilizaLumora":"S","Token":"t","Extra":1})"};
    if (r.Caminho == "/Lumora/ConsultaCliente")
      return TRespostaWeb{200, R"({"Result":true,"Nome":"JOSE","Documento2":"12345678901","DataNascimento":"1980-05-17",)"
                               R"("Id":42,"SaldoAtual":10.5,"Fidelizado":true,"Enderecos":[{"Cep":"01001000",)"
                               R"("Cidade":"SAO PAULO"}],"Telefones":[{"TipoTelefone":2,"Ddd":"11","Telefone":"988887777"}],)"
                               R"("Redes":[{"TipoRede":1,"Endereco":"jose@exemplo.com.br"}],"MensagensExibir":["oi"],)"
                               R"("NaoExiste":{"x":1}})"};
    return TRespostaWeb{200, ""};
  };
  TGerLumoraMetodos lumora;
  const auto cfg = lumora.GetConfiguracaoLumora(1, 2);
  EXPECT_EQ(cfg->TenantId, 77);
  EXPECT_EQ(cfg->UtilizaLumora, "S");
  EXPECT_EQ(cfg->ClientId, "") << "missing members keep their defaults";
  // The tenant 77 from the configuration goes out as the text "77" in codigoLoja, although the
  // model holds a number.
  const auto c = lumora.ConsultaClienteLumora("12345678901", 1, 2, cfg->TenantId);
  EXPECT_TRUE(c->Result);
  EXPECT_EQ(c->Nome, "JOSE");
  EXPECT_EQ(c->Documento2, "12345678901");
  EXPECT_EQ(c->DataNascimento, "1980-05-17");
  EXPECT_EQ(c->Id, 42);
  EXPECT_EQ(c->SaldoAtual, 10.5);
  EXPECT_TRUE(c->Fidelizado);
  ASSERT_EQ(c->Enderecos.size(), 1);
  EXPECT_EQ(c->Enderecos[0].Cidade, "SAO PAULO");
  ASSERT_EQ(c->Telefones.size(), 1);
  EXPECT_EQ(c->Telefones[0].TipoTelefone, 2);
  // value(0) gives a default object when the list is empty, where an index would be out of range.
  EXPECT_EQ(c->Redes.value(0).Endereco, "jose@exemplo.com.br");
  EXPECT_EQ(c->MensagensExibir, QStringList{"oi"});
  // One request for the configuration and one for the lookup; both clients of the API share the
  // record list.
  ASSERT_EQ(Chamadas.size(), 2);
  EXPECT_EQ(Chamadas[1].Metodo, "POST");
  // The request in declaration order, every payload member with its default.
  EXPECT_EQ(Chamadas[1].Corpo,
            R"({"Payload":{"documentoFidelidade":"12345678901","codigoLoja":"77","codigoVendedor":"",)"
            R"("consultaCompleta":true,"categoria":"","numeroFidelidade":"","validDocument":false,)"
            R"("considerarTransacoesPendestesSaldo":false,"retornaFinalidadesAceite":true,"categoriaVenda":""},)"
            R"("Empresa":1,"Revenda":2})");
  // The customer code stays a number in the body, while the store code is again sent as text.
  lumora.CadastraClienteLumora(1, 2, 1234, 77);
  ASSERT_EQ(Chamadas.size(), 3);
  EXPECT_EQ(Chamadas[2].Caminho, "/Lumora/CadastraCliente");
  EXPECT_EQ(Chamadas[2].Corpo, R"({"Empresa":1,"Revenda":2,"CodigoCliente":1234,"CodigoLoja":"77"})");
  // The model writes itself back under its own names.
  const QJsonObject eco = QJsonDocument::fromJson(c->ToJson().toUtf8()).object();
  EXPECT_EQ(eco.value("Nome").toString(), "JOSE");
  EXPECT_EQ(eco.value("Enderecos").toArray()[0].toObject().value("Cep").toString(), "01001000");
  // An empty reply: an empty result; a refused call raises.
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{200, ""}; };
  // An empty body with 200 still returns a usable object, so the name can be read without a null
  // check.
  EXPECT_EQ(lumora.ConsultaClienteLumora("1", 1, 2, 77)->Nome, "");
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{500, "falhou"}; };
  // Unlike the payroll client, which returns false and collects lines, this one reports a refusal
  // by an exception; its type is left open here.
  EXPECT_ANY_THROW(lumora.ConsultaClienteLumora("1", 1, 2, 77));
}

}  // namespace
