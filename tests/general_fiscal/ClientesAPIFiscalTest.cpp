// The developer-company and tax-movement clients against a local HTTPS web API: addresses and
// authentication, replies, HTTP error bodies, failures without a status, their boxes, error
// files and logs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "general/fiscal/EmpresaDesenvolvedora.h"
#include "general/fiscal/MovimentoImpostos.h"
#include "tests/general_fiscal/APIFiscalTeste.h"
#include "util/Log.h"

namespace clientes_api_fiscal_test {

// Drives the two web clients against the local server of the fixture and checks what was sent,
// what came back and what traces were left. A test sets Rota to the reply it wants, calls the
// client, then reads the received requests from Chamadas, the boxes from dialogos and the files
// under corrente. The route has to be set before the call, because the server answers from it
// during the call. An HTTP error status lets the client return normally, while an unreachable
// server ends in EAbort after a box. The company client writes an error file per failure and a log
// at a path of its own; the tax client logs to the path it is given.
const QByteArray kRespostaEmpresa = R"({"CnpjEmpresaDesenv":"12345678000195","RazaoSocialDesenv":"Quarn Sistemas Ltda",
"ResponsavelTecnicoDesenv":"João Técnico","EmailDesenv":"suporte@quarn.com.br","TelefoneDesenv":"4733334444",
"CepDesenv":89010000,"UfDesenv":"SC","VigenciaInicial":"2026-01-01T00:00:00.000","Desconhecido":1})";

class EmpresaDesenvolvedoraTest : public APIFiscalTeste {
 protected:
  // A skip or fatal failure inside the base SetUp returns from that function alone, so it is
  // tested here before going on. The log is removed because its path is fixed by the client, and
  // text from an earlier test could satisfy the checks on its content.
  void SetUp() override {
    APIFiscalTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    QFile::remove(TEmpresaDesenvolvedoraMetodos::ArquivoLogEmpresaDesenvolvedora());
  }
  // The session supplies the company and dealership, which the first test expects as 1 and 2 in
  // the body.
  QString Requisicao() {
    TRequest_RetornaEmpresaDesenvolvedora req;
    req.PreencheSessao();
    return req.AsJSON();
  }
  // Qt gives an empty list for a folder that does not exist, so an empty result also covers the
  // case where no error folder was created.
  QStringList ArquivosErro() {
    return QDir(corrente.path() + "/BuscaEmpresaDesenErrors").entryList(QDir::Files, QDir::Name);
  }
};

TEST_F(EmpresaDesenvolvedoraTest, RequestCarriesTheSessionAndTodayAndTheReplyIsRead) {
  // The override address with authentication off sends the call straight to the local server, so
  // no token is requested.
  apl->SetURL_API_QUARN(api->Base());
  apl->SetAutenticaQuarnKovo(false);
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{200, kRespostaEmpresa}; };
  TEmpresaDesenvolvedoraMetodos m;
  const QString r = m.BuscaEmpresaDesenvedora(Requisicao());
  ASSERT_FALSE(r.isEmpty());
  ASSERT_EQ(Chamadas().size(), 1);
  const TRequisicaoWeb c = Chamadas()[0];
  EXPECT_EQ(c.Metodo, "POST");
  EXPECT_EQ(c.Caminho, "/Geral/GerEmpresaDesenvolvedora/BuscaEmpresaDesenvolvedora");
  EXPECT_TRUE(c.Cabecalho("Authorization").isEmpty()) << "the override base without authentication";
  EXPECT_EQ(Tokens, 0);
  const QJsonObject corpo = QJsonDocument::fromJson(c.Corpo).object();
  EXPECT_EQ(corpo.value("Empresa").toInt(), 1);
  EXPECT_EQ(corpo.value("Revenda").toInt(), 2);
  EXPECT_EQ(corpo.value("Consolidado").toString(), "S");
  // The validity date travels as a plain date without a time.
  EXPECT_EQ(corpo.value("Vigencia").toString(), QDate::currentDate().toString("yyyy-MM-dd"));

  TResponse_GerEmpresaDesenvolvedora emp;
  // The reply also holds a field the class does not know, Desconhecido, which must not disturb the
  // reading of the others.
  emp.AssignFromJSON(r);
  EXPECT_EQ(emp.CnpjEmpresaDesenv, "12345678000195");
  EXPECT_EQ(emp.ResponsavelTecnicoDesenv, QString::fromUtf8("João Técnico"));
  EXPECT_EQ(emp.EmailDesenv, "suporte@quarn.com.br");
  EXPECT_EQ(emp.TelefoneDesenv, "4733334444");
  EXPECT_EQ(emp.CepDesenv, 89010000);
  // The reply carries a date with time as text; the field keeps it as a date-time number, hence
  // the conversion before comparing.
  EXPECT_EQ(DateTimeToQDate(emp.VigenciaInicial.Valor), QDate(2026, 1, 1));
  EXPECT_EQ(emp.VigenciaFinal.Valor, 0) << "absent fields keep their default";
  EXPECT_TRUE(emp.NomeFantasiaDesenv.isEmpty());
  EXPECT_EQ(dialogos->CallCount(), 0);
  EXPECT_TRUE(ArquivosErro().isEmpty());
}

TEST_F(EmpresaDesenvolvedoraTest, WithoutTheOverrideTheCallIsAuthenticated) {
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{200, kRespostaEmpresa}; };
  struct Caso {
    QString override;
    bool autentica;
  };
  // URL_API_QUARN empty, or set with AutenticaQuarnKovo on: a token for the session user.
  for (const Caso& caso : {Caso{QString(), false}, Caso{"base", true}}) {
    // The server is shared by both rounds, so the requests are cleared for the count of one to
    // hold in the second.
    api->Recebidas.clear();
    // The text "base" is just a marker: the real address comes from the running server and is
    // filled in here.
    apl->SetURL_API_QUARN(caso.override.isEmpty() ? QString() : api->Base());
    apl->SetAutenticaQuarnKovo(caso.autentica);
    TEmpresaDesenvolvedoraMetodos m;
    EXPECT_FALSE(m.BuscaEmpresaDesenvedora(Requisicao()).isEmpty());
    ASSERT_EQ(Chamadas().size(), 1);
    EXPECT_EQ(Chamadas()[0].Caminho, "/Geral/GerEmpresaDesenvolvedora/BuscaEmpresaDesenvolvedora");
    EXPECT_EQ(Chamadas()[0].Cabecalho("Authorization"), "Bearer tk-fiscal");
  }
  // Each round makes a new client and obtains its own token, so two rounds give two token
  // requests.
  EXPECT_EQ(Tokens, 2);
}

// Status 200 alone is not success: an empty body gives an empty result and an error box, but no
// exception.
TEST_F(EmpresaDesenvolvedoraTest, AnEmptyReplyShowsTheBoxAndGivesNothing) {
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{200, ""}; };
  TEmpresaDesenvolvedoraMetodos m;
  EXPECT_TRUE(m.BuscaEmpresaDesenvedora(Requisicao()).isEmpty());
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Text,
            QString::fromUtf8("Não foi possível localizar os dados da empresa desenvolvedora - entre em contato com o "
                              "suporte"));
  EXPECT_EQ(dialogos->LastCall().Type, mtError);
  EXPECT_EQ(dialogos->LastCall().Buttons, mbOKOnly);
}

TEST_F(EmpresaDesenvolvedoraTest, AnHttpErrorWritesTheErrorFileAndTheLogWithoutABox) {
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{500, "falhou no servidor", "text/plain"}; };
  TEmpresaDesenvolvedoraMetodos m;
  // The request is kept because the error file must begin with the same text that was sent.
  const QString envio = Requisicao();
  EXPECT_TRUE(m.BuscaEmpresaDesenvedora(envio).isEmpty());
  EXPECT_EQ(dialogos->CallCount(), 0);
  // The status becomes the error code as text, and a plain text body becomes the message
  // unchanged.
  EXPECT_EQ(m.Error->error->code, "500");
  EXPECT_EQ(m.Error->error->_message, "falhou no servidor");
  const QStringList arquivos = ArquivosErro();
  ASSERT_EQ(arquivos.size(), 1);
  // The name joins a fixed prefix, a 36-character identifier in upper case and a 14-digit time
  // stamp, so it can be matched by pattern but not known in advance.
  EXPECT_TRUE(QRegularExpression("^BuscaEmpresaDesen-[0-9A-F-]{36}-\\d{14}\\.txt$").match(arquivos[0]).hasMatch())
      << arquivos[0].toStdString();
  const QString texto = LeTexto(corrente.path() + "/BuscaEmpresaDesenErrors/" + arquivos[0]);
  EXPECT_TRUE(texto.startsWith("Envio: " + envio + "\r\n")) << texto.toStdString();
  // The closing brace belongs to the text the client writes, so it is part of the expected string
  // here and in the log.
  EXPECT_TRUE(texto.contains(QString::fromUtf8("Erro: Código Erro:500falhou no servidor}"))) << texto.toStdString();
  const QString log = LeTexto(TEmpresaDesenvolvedoraMetodos::ArquivoLogEmpresaDesenvolvedora());
  // The log numbers the failure path: 1 for a reply with an error status, 2 when no server
  // answered, as the next test shows.
  EXPECT_TRUE(log.contains(QString::fromUtf8("Erro do retorno do Envio JSON Exception 1:Código Erro:500falhou no servidor}")))
      << log.toStdString();
}

TEST_F(EmpresaDesenvolvedoraTest, NoServerShowsTheBoxAndAbandonsTheStep) {
  apl->SetURL_API_QUARN(EnderecoSemServidor());
  apl->SetAutenticaQuarnKovo(false);
  TEmpresaDesenvolvedoraMetodos m;
  // EAbort stops the calling step after the box has been shown, so a caller must not count on an
  // empty string in this case.
  EXPECT_THROW(m.BuscaEmpresaDesenvedora(Requisicao()), EAbort);
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Text,
            QString::fromUtf8("Erro ao encontrar API buscaEmpresaDesenvolvedora : QuarnKovo Web desatualizado ou parado."));
  // The error file is written before the step is abandoned, although there was no reply to record.
  EXPECT_EQ(ArquivosErro().size(), 1);
  const QString log = LeTexto(TEmpresaDesenvolvedoraMetodos::ArquivoLogEmpresaDesenvolvedora());
  EXPECT_TRUE(log.contains(QString::fromUtf8("Erro do retorno do Envio JSON Exception 2:Código Erro:"))) << log.toStdString();
}

TEST_F(EmpresaDesenvolvedoraTest, TheErrorTextPrefersTheLastPortugueseEntry) {
  struct Caso {
    std::vector<std::pair<QString, QString>> idiomas;
    QString esperado;
  };
  // The tag is compared without regard to case and the last match wins: of "PT-BR" and "pt-br" the
  // later gives "terceiro". Without a Portuguese entry, or with an empty description in it, the
  // general message is used.
  const Caso casos[] = {
      {{{"EN", "english"}, {"PT-BR", "primeiro"}, {"pt-br", "terceiro"}}, "terceiro"},
      {{{"en", "english"}}, "mensagem"},
      {{}, "mensagem"},
      {{{"pt-BR", ""}}, "mensagem"},
  };
  for (const Caso& caso : casos) {
    // The two clients have separate error classes, so the same entries go into both to keep their
    // choice of text equal.
    TEmpresaDesenvolvedoraError e;
    TMovimentoImpostosError i;
    e.error->_message = i.error->_message = "mensagem";
    for (const auto& [tag, desc] : caso.idiomas) {
      e.error->languages.push_back({tag, desc});
      i.error->languages.push_back({tag, desc});
    }
    EXPECT_EQ(e.RetornaMensagemErro(), caso.esperado);
    EXPECT_EQ(i.RetornaMensagemErro(), caso.esperado);
  }
}

// ---------------------------------------------------------------------------------------------

class MovimentoImpostosTest : public APIFiscalTeste {
 protected:
  // The tests of this class call the local server directly and without a token, so the tax call is
  // the single request they count. The log path is set last because it lies under the folder of
  // the fixture.
  void SetUp() override {
    APIFiscalTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetURL_API_QUARN(api->Base());
    apl->SetAutenticaQuarnKovo(false);
    arquivoLog = corrente.path() + "/impostos.log";
  }
  // The values are fixed so that the first test can compare the sent body; the date has a time of
  // day so that its full format is checked.
  QString Requisicao() {
    TRequest_RetornaMovimentoImpostos req;
    req.Empresa = 1;
    req.Revenda = 2;
    req.NCM = "87089990";
    req.BaseCalculo = 1234.56;
    req.Quantidade = 2;
    req.DataMovimentacao.Valor = EncodeDateTime(2026, 12, 17, 10, 20, 30, 0);
    return req.AsJSON();
  }
  // Passed to each call and repeated at the end of the error boxes, where the expected text
  // includes it.
  QString arquivoLog;
};

TEST_F(MovimentoImpostosTest, TheReplyIsTheResultAndQuotesLeaveTheAddress) {
  // A single quote in front and a double quote behind imitate a quoted setting; both must go, or
  // the address would not reach the server.
  apl->SetURL_API_QUARN("'" + api->Base() + "\"");
  Rota = [](const TRequisicaoWeb&) {
    return TRespostaWeb{200, R"({"CstCbsIbs":410,"AliquotaCbs":0.9,"ValorCbs":11.11,"EhSuframa":true,"IdReferenciaCst":"R1","LogNFChave":"k"})"};
  };
  TMovimentoImpostosMetodos m;
  const QString r = m.BuscaMovimentoImpostos(Requisicao(), arquivoLog);
  ASSERT_EQ(Chamadas().size(), 1);
  EXPECT_EQ(Chamadas()[0].Caminho, "/api/fiscal/tributacao");
  const QJsonObject corpo = QJsonDocument::fromJson(Chamadas()[0].Corpo).object();
  EXPECT_EQ(corpo.value("NCM").toString(), "87089990");
  EXPECT_DOUBLE_EQ(corpo.value("BaseCalculo").toDouble(), 1234.56);
  // The date is sent with milliseconds and without a time zone.
  EXPECT_EQ(corpo.value("DataMovimentacao").toString(), "2026-12-17T10:20:30.000");
  // The result is the reply text itself, and reading it into the response class is left to the
  // caller.
  TResponse_GeraMovimentoImpostos imp;
  imp.AssignFromJSON(r);
  EXPECT_EQ(imp.CstCbsIbs, 410);
  EXPECT_DOUBLE_EQ(imp.AliquotaCbs, 0.9);
  EXPECT_DOUBLE_EQ(imp.ValorCbs, 11.11);
  EXPECT_TRUE(imp.EhSuframa);
  EXPECT_EQ(imp.IdReferenciaCst, "R1");
  EXPECT_EQ(imp.LogNFChave, "k");
  EXPECT_EQ(dialogos->CallCount(), 0);
  EXPECT_FALSE(QFile::exists(arquivoLog)) << "without savrelFiscal.ini a good call leaves no trace";
}

TEST_F(MovimentoImpostosTest, TheDebugFileTracesTheRequestAndTheReply) {
  // The file is left empty: its presence is enough to turn the tracing on, whatever it contains.
  QFile ini(corrente.path() + "/savrelFiscal.ini");
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.close();
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{200, R"({"ValorIs":1})"}; };
  TMovimentoImpostosMetodos m;
  const QString envio = Requisicao();
  EXPECT_FALSE(m.BuscaMovimentoImpostos(envio, arquivoLog).isEmpty());
  // Request and reply are traced as two lines each, a label line and a content line, which makes
  // four.
  const QStringList linhas = LeTexto(arquivoLog).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(linhas.size(), 4);
  const QRegularExpression carimbo("^\\d{14} ");
  for (const QString& l : linhas) EXPECT_TRUE(carimbo.match(l).hasMatch()) << l.toStdString();
  EXPECT_TRUE(linhas[0].endsWith(" Envio: debugando JSONEnvio:"));
  // The content goes out under the label Erro.: even though the call succeeded, so that label in a
  // trace does not by itself mean a failure.
  EXPECT_TRUE(linhas[1].endsWith(" Erro.: " + envio));
  EXPECT_TRUE(linhas[2].endsWith(" Envio: debugando JSONRetorno:"));
  EXPECT_TRUE(linhas[3].endsWith(R"( Erro.: {"ValorIs":1})"));
}

TEST_F(MovimentoImpostosTest, HttpErrorBodiesBecomeTheErrorText) {
  struct Caso {
    const char* nome;
    int status;
    QByteArray corpo;
    QString esperado;  // empty: no error text, the M3800 box
  };
  // A JSON object with MensagemDeErro gives that text plus the status. Other text is wrapped as a
  // message; a quoted body first loses its quotes and has its escaped line break turned into a
  // real one. Valid JSON without the key gives no text, while a body that starts with a brace but
  // does not parse is treated as plain text.
  const Caso casos[] = {
      {"json with MensagemDeErro", 400, R"({"MensagemDeErro":"NCM sem classificação"})",
       QString::fromUtf8("NCM sem classificação. [Erro: 400]")},
      {"plain text", 500, "falha interna", "[Mensagem: falha interna] [Erro: 500]"},
      {"quoted with an escaped line break", 500, R"("linha 1\r\nlinha 2")",
       "[Mensagem: linha 1\r\nlinha 2] [Erro: 500]"},
      {"json without the key", 422, R"({"outro":"x"})", QString()},
      {"brace but not json", 400, "{quebrado", "[Mensagem: {quebrado] [Erro: 400]"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // The boxes add up across the cases, so they are cleared for the check of exactly one per
    // call.
    dialogos->Clear();
    Rota = [&caso](const TRequisicaoWeb&) { return TRespostaWeb{caso.status, caso.corpo, "text/plain; charset=utf-8"}; };
    TMovimentoImpostosMetodos m;
    const QString r = m.BuscaMovimentoImpostos(Requisicao(), arquivoLog);
    // The error text is returned as the result, so a caller cannot take a non-empty string as
    // success; the status is kept in the error object.
    EXPECT_EQ(r, caso.esperado);
    EXPECT_EQ(m.Error->error->code, QString::number(caso.status));
    ASSERT_EQ(dialogos->CallCount(), 1);
    // When no text could be drawn from the body, the box falls back to the general message
    // followed by the log path.
    EXPECT_EQ(dialogos->LastCall().Text,
              caso.esperado.isEmpty() ? TMovimentoImpostosMetodos::MensagemM3800() + arquivoLog : caso.esperado);
    EXPECT_TRUE(LeTexto(arquivoLog).contains(QString::fromUtf8(" Erro.: Código Erro:") + QString::number(caso.status)));
  }
}

// As in the company client, a 200 without a body counts as a failure, and here the box joins
// messages 3800 and 3801 and ends with the log path.
TEST_F(MovimentoImpostosTest, AnEmptyReplyShowsM3800) {
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{200, ""}; };
  TMovimentoImpostosMetodos m;
  EXPECT_TRUE(m.BuscaMovimentoImpostos(Requisicao(), arquivoLog).isEmpty());
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Text,
            QString::fromUtf8("[Erro 3800] Não foi possível localizar os dados para calcular os Impostos CBS / IBS / IS - "
                              "entre em contato com o suporte.[Erro 3801] Problemas no recebimento da resposta do retorno "
                              "do Cálculo  dos impostos CBS / IBS/ IS! Para mais detalhes, veja no arquivo de log: ") +
                arquivoLog);
}

TEST_F(MovimentoImpostosTest, NoServerShowsM3802AndAbandons) {
  apl->SetURL_API_QUARN(EnderecoSemServidor());
  TMovimentoImpostosMetodos m;
  const QString envio = Requisicao();
  // Unlike an HTTP error, which returns its text, a failure without a status shows the box and
  // then raises EAbort.
  EXPECT_THROW(m.BuscaMovimentoImpostos(envio, arquivoLog), EAbort);
  ASSERT_EQ(dialogos->CallCount(), 1);
  const QString texto = dialogos->LastCall().Text;
  // The box names the route that was tried, then a carriage return and the 3801 text, so the order
  // of these parts is fixed by the test.
  EXPECT_TRUE(texto.startsWith("[Erro 3802] Erro ao encontrar API BuscaCalcularMovimentoImpostos da "
                               "ROTA=/api/fiscal/tributacao : QuarnKovo Web desatualizado ou parado.\r Erro ao"));
  EXPECT_TRUE(texto.endsWith(QString::fromUtf8("veja no arquivo de log: ") + arquivoLog));
  EXPECT_TRUE(texto.contains("[Erro 3801]"));
  const QString log = LeTexto(arquivoLog);
  // The request is logged on failure even without savrelFiscal.ini, so the lost call can be traced
  // from the log.
  EXPECT_TRUE(log.contains(" Envio: " + envio)) << log.toStdString();
  EXPECT_TRUE(log.contains(QString::fromUtf8(" Erro.: Código Erro:"))) << log.toStdString();
}

TEST_F(MovimentoImpostosTest, TheRequestAndReplyKeepEveryFieldThroughJson) {
  // Four fields of different kinds are set, an integer, two decimals and a boolean, so a field
  // lost on the way back would make the two texts differ.
  TResponse_GeraMovimentoImpostos a;
  a.CstIs = 7;
  a.TribCbsGov = 3.25;
  a.EhNullGrupoRegular = true;
  a.ValorEstCredCbs = 0.01;
  TResponse_GeraMovimentoImpostos b;
  b.AssignFromJSON(a.AsJSON(true));
  EXPECT_EQ(b.AsJSON(), a.AsJSON());
  // The counts fix the number of fields in the JSON, 66 for the response and 24 for the request.
  // The request object is untouched, so fields at their default value are written too; a field
  // added to or removed from either class must change its count here.
  EXPECT_EQ(a.AsJSONObject().size(), 66);
  TRequest_RetornaMovimentoImpostos r;
  EXPECT_EQ(r.AsJSONObject().size(), 24);
}

}  // namespace clientes_api_fiscal_test
