// The dual-taxation client against a local HTTPS web API (replies, HTTP error bodies, failures
// without a status, error files and the process log, the consultation page) and the client
// routines that link sales and workshop lines to the entry invoice items they consume.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "general/dmGeralServer.h"
#include "general/fiscal/BitributacaoMetodos.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/ProgramaExternoGravador.h"
#include "tests/general_fiscal/APIFiscalTeste.h"

namespace bitributacao_test {

// The first group of tests calls TBitributacaoMetodos over HTTPS, with Rota giving the reply, and
// checks the returned text, the log, the error files and the dialogs. The second group calls the
// routines of funcoes, which link a sale or a workshop order to entry rows made by Entrada; Saldo
// then shows how much each entry has left. Both groups share the log read by Log, so a test that
// needs a clean one deletes the file first.
class BitributacaoTest : public APIFiscalTeste {
 protected:
  void SetUp() override {
    APIFiscalTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(temporaria.isValid());
    // The old value has to be read before it is replaced, since TearDown restores the variable
    // from it. Changing TMPDIR keeps temporary files in a folder that disappears with the test.
    tmpAnterior = qgetenv("TMPDIR");
    qputenv("TMPDIR", temporaria.path().toLocal8Bit());
    apl->SetBitributacao(true);
  }
  void TearDown() override {
    // A null value means the variable did not exist before, so it is removed rather than left
    // behind as an empty one.
    if (tmpAnterior.isNull())
      qunsetenv("TMPDIR");
    else
      qputenv("TMPDIR", tmpAnterior);
    APIFiscalTeste::TearDown();
  }
  // Gives empty text when the log does not exist, so a check for an expected line then fails
  // instead of stopping the test.
  QString Log() { return LeTexto(TdmGeralServer::ArquivoLogBitributacao()); }
  // The folder is looked for under the test's own current folder, set by the base fixture. When no
  // error was written the list is simply empty.
  QStringList ArquivosErro() {
    return QDir(corrente.path() + "/BitributacaoErrors").entryList(QDir::Files, QDir::Name);
  }
  // Adds an entry of item 500 with 10 units on the invoice and the given balance still free. The
  // day of January 2026 sets its age, which decides the entry that is consumed first. The access
  // key is four digits repeated 11 times, giving the 44 digits such a key has.
  void Entrada(int nota, double saldo, int dia) {
    db->Exec(
        "insert into PEC_PECA_DUAS_TRIBUTACOES (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, CONTADOR, ITEM_ESTOQUE, ORDEM_ITEM_NF, OPERACAO_ENTRADA_SAIDA, STATUS, QTDE_NOTA, "
        "QTDE_SALDO, DATA_HORA_ENTRADA_SAIDA, NFE_CHAVE_ACESSO, CODTRIBUTACAO_ITEM, CODFISCAL_OPERACAO) values "
        "(1, 2, ?, '1', 'E01', 1, 500, 1, 'E', 'F', 10, ?, ?, ?, 60, 1403)",
        {nota, saldo, QDateTime(QDate(2026, 1, dia), QTime(8, 0)), QString("4126").repeated(11)});
  }
  // Searches by invoice number alone, so the entries of one test need different numbers.
  double Saldo(int nota) {
    return db->Scalar("select QTDE_SALDO from PEC_PECA_DUAS_TRIBUTACOES where NUMERO_NOTA_FISCAL = ?", {nota})
        .toDouble();
  }
  // The sale that consumes the entries. Its number, 900, differs from the entries' 100 and 101, so
  // a link row shows which side each column holds.
  static TNFRequest_bitributacao Nota() {
    TNFRequest_bitributacao r;
    r.Empresa = 1;
    r.Revenda = 2;
    r.NumeroNotaFiscal = 900;
    r.SerieNotaFiscal = "2";
    r.TipoTransacao = "V01";
    r.Contador = 1;
    return r;
  }
  // A workshop order, type "O"; the budget test changes the type to "R" and the document number.
  static TNFRequest_Bitrib_Oficina Ordem() {
    TNFRequest_Bitrib_Oficina r;
    r.Empresa = 1;
    r.Revenda = 2;
    r.Contato = 30;
    r.NroDocumento = 50;
    r.NroSolicitacao = 1;
    r.NroLancamento = 1;
    r.TipoAtendimento = "O";
    return r;
  }
  QTemporaryDir temporaria;
  QByteArray tmpAnterior;
};

// ---- Route calls ----

TEST_F(BitributacaoTest, CadaTipoDeRespostaDaSeuTextoSuaLinhaDeLogESeuAviso) {
  // These routes use this address, not the one the base fixture sets with SetAPIQuarnKovo, so each
  // route test has to set it.
  apl->SetURL_API_QUARN(api->Base());
  apl->SetAutenticaQuarnKovo(false);
  struct Caso {
    const char* Nome;
    int Status;
    QByteArray Corpo;
    QString Retorno;  // empty: the reply itself
    QString Log;
    bool ArquivoErro;
  };
  // With Codigo 0 the log gets only the message, with another code the whole reply. An HTTP error
  // returns a text built from the status, the body and a closing brace: 500 and "falhou no
  // servidor" give "Código Erro:500falhou no servidor}".
  const Caso casos[] = {
      {"ok", 200, R"({"Codigo":0,"Mensagem":"gravada"})", {}, "Retorno OK gravada", false},
      {"erro", 200, R"({"Codigo":5,"Mensagem":"sem saldo"})", {}, R"(Retorno com Erro : {"Codigo":5,"Mensagem":"sem saldo"})", false},
      {"http", 500, "falhou no servidor", QString::fromUtf8("Código Erro:500falhou no servidor}"),
       QString::fromUtf8("Erro do retorno do Envio JSON Exception 1:Código Erro:500falhou no servidor}"), true},
  };
  for (const Caso& c : casos) {
    // The log and the recorded requests start afresh for each case, but the error files are left
    // to add up for the count after the loop.
    QFile::remove(TdmGeralServer::ArquivoLogBitributacao());
    api->Recebidas.clear();
    Rota = [&c](const TRequisicaoWeb&) { return TRespostaWeb{c.Status, c.Corpo, "application/json"}; };
    TBitributacaoMetodos m;
    const QString envio = Nota().AsJSON();
    const QString r = m.GravaNotaPecPecaDuasTributacoes(envio);
    EXPECT_EQ(r, c.Retorno.isEmpty() ? QString::fromUtf8(c.Corpo) : c.Retorno) << c.Nome;
    EXPECT_TRUE(Log().contains(c.Log)) << c.Nome << " " << Log().toStdString();
    ASSERT_EQ(Chamadas().size(), 1) << c.Nome;
    EXPECT_EQ(Chamadas()[0].Caminho, "/Pecas/PecPecaDuasTributacoes/GravaNotaPecPecaDuasTributacoes");
    EXPECT_EQ(QJsonDocument::fromJson(Chamadas()[0].Corpo).object().value("NumeroNotaFiscal").toDouble(), 900);
    // Even the HTTP 500 opens no dialog; the warning belongs to failures without a status, as in
    // the next test.
    EXPECT_EQ(dialogos->CallCount(), 0) << c.Nome;
  }
  // Of the three cases only the HTTP error leaves a file; a reply with a non-zero Codigo is just
  // logged.
  EXPECT_EQ(ArquivosErro().size(), 1);
}

TEST_F(BitributacaoTest, ConexaoRecusadaAvisaEGravaOArquivoDeErro) {
  // With nothing listening there is no HTTP status at all. The text in the middle of the result
  // depends on the network layer, so only its start and end are checked.
  apl->SetURL_API_QUARN(EnderecoSemServidor());
  apl->SetAutenticaQuarnKovo(false);
  TBitributacaoMetodos m;
  const QString r = m.CancelaNotaPecPecaDuasTributacoes("{}");
  EXPECT_TRUE(r.startsWith(QString::fromUtf8("Código Erro:"))) << r.toStdString();
  EXPECT_TRUE(r.endsWith("}"));
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Text, QString::fromUtf8("Informação da BITRIBUTAÇÃO não foi gravada\r\nPossível "
                                                         "causa - acesso ao QUARN KOVO WEB"));
  EXPECT_EQ(dialogos->LastCall().Type, mtWarning);
  const QStringList arquivos = ArquivosErro();
  ASSERT_EQ(arquivos.size(), 1);
  // The name carries an identifier in upper case without braces and then 14 digits.
  EXPECT_TRUE(QRegularExpression("^Bitributacao-[0-9A-F-]{36}-\\d{14}\\.txt$").match(arquivos[0]).hasMatch());
  EXPECT_TRUE(LeTexto(corrente.path() + "/BitributacaoErrors/" + arquivos[0]).startsWith("Envio: {}\r\nErro: "));
  // The log says "Exception 2" for a failure without a status and "Exception 1" when the server
  // answered with an error status.
  EXPECT_TRUE(Log().contains(QString::fromUtf8("Erro do retorno do Envio JSON Exception 2:Código Erro:")));
  EXPECT_FALSE(m.Error->RetornaMensagemErro().isEmpty());
}

TEST_F(BitributacaoTest, ReprocessamentoTestaOTextoExato) {
  apl->SetURL_API_QUARN(api->Base());
  apl->SetAutenticaQuarnKovo(false);
  struct Caso {
    QByteArray Corpo;
    QString Rotulo;
  };
  // Both replies hold the same JSON value, but the second has a space after the colon and is
  // logged as not OK: the text is compared, not the parsed Codigo. The reply itself is returned
  // unchanged in both cases.
  for (const Caso& c : {Caso{R"([{"Codigo":0,"Mensagem":""}])", "ReprocessaNotasPendentes Retorno OK "},
                        Caso{R"([{"Codigo": 0,"Mensagem":""}])", QString::fromUtf8("ReprocessaNotasPendentes Retorno não OK ")}}) {
    Rota = [&c](const TRequisicaoWeb&) { return TRespostaWeb{200, c.Corpo, "application/json"}; };
    TBitributacaoMetodos m;
    EXPECT_EQ(m.ReprocessaNotasPendentes("[]"), QString::fromUtf8(c.Corpo));
    EXPECT_TRUE(Log().contains(c.Rotulo + QString::fromUtf8(c.Corpo))) << Log().toStdString();
  }
}

TEST_F(BitributacaoTest, AsOutrasRotasEOEnvioDaOficina) {
  apl->SetURL_API_QUARN(api->Base());
  apl->SetAutenticaQuarnKovo(false);
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{200, R"({"Codigo":0})", "application/json"}; };
  TBitributacaoMetodos m;
  m.ExclusaoNotaEntrada("{}");
  m.PermiteCancelarExcluirNotaPecPecaDuasTributacoes("{}");
  m.SelecionaNotaBiTributacoesPendetes("{}");
  // The three calls above may have written to the log, so it is deleted to let the last check
  // speak only for the workshop call.
  QFile::remove(TdmGeralServer::ArquivoLogBitributacao());
  // This call returns empty text, sends no request and writes no log, even with a filled body: the
  // path list below holds only the three earlier routes.
  EXPECT_EQ(m.ChamaGravaOSOfiPecaDuasTributacoes("{\"x\":1}"), QString());
  QStringList caminhos;
  for (const auto& c : Chamadas()) caminhos << c.Caminho;
  EXPECT_EQ(caminhos, QStringList({"/Pecas/PecPecaDuasTributacoes/ExcluiNotaEntrada",
                                   "/Pecas/PecPecaDuasTributacoes/PermiteCancelarExcluirNotaPecPecaDuasTributacoes",
                                   "/Pecas/PecPecaDuasTributacoes/SelecionaNotaBiTributacoesPendetes"}));
  EXPECT_FALSE(QFile::exists(TdmGeralServer::ArquivoLogBitributacao()));
}

TEST_F(BitributacaoTest, PaginaDeConsultaLevaOsFiltrosSemSenha) {
  // The recorder has to exist before the page is opened, because it takes the call in place of the
  // browser.
  TProgramaExternoGravadorScope gravador;
  apl->SetURLQuarnKovo("https://web.local/QuarnKovoWeb");
  TFiltrosConsultaMovimentoBiTributacao filtros(1, 2);
  TBitributacaoMetodos m;
  m.AbreTelaExternaConsultaMovimentoBiTributacao(filtros);
  ASSERT_EQ(gravador->CallCount(), 1);
  const TChamadaProgramaExterno& c = gravador->UltimaChamada();
  EXPECT_EQ(c.Programa, "chrome.exe");
  const QString prefixo = "https://web.local/QuarnKovoWeb/#/externallogin?token=";
  ASSERT_TRUE(c.Endereco.startsWith(prefixo)) << c.Endereco.toStdString();
  // All that follows the prefix is Base64 of a JSON object; the line breaks put into the encoded
  // text are removed before decoding.
  const QByteArray json = QByteArray::fromBase64(c.Endereco.mid(prefixo.size()).remove("\r\n").toLatin1());
  const QJsonObject o = QJsonDocument::fromJson(json).object();
  EXPECT_EQ(o.value("pathFrontend").toString(), "consulta-bi-tributacao");
  EXPECT_EQ(o.value("user").toObject().value("login").toString(), "ana");
  // The user's password begins with s3nh4, so searching the whole decoded text covers every field
  // at once.
  EXPECT_FALSE(json.contains("s3nh4"));
  const QJsonObject d = o.value("data").toObject();
  EXPECT_EQ(d.value("Empresa").toInt(), 1);
  // Only company and branch were given. Numeric filters left unset travel as -1, which differs
  // from the 0 that toInt would give for a missing field.
  EXPECT_EQ(d.value("NumeroNotaFiscal").toInt(), -1);
  EXPECT_EQ(d.value("Contador").toInt(), -1);
  EXPECT_EQ(d.value("ItemEstoque").toInt(), -1);
  EXPECT_EQ(d.value("SerieNotaFiscal").toString(), "");
}

TEST_F(BitributacaoTest, RetornoLeAsListasEOErroPrefereOPortugues) {
  TRetornoBitributacao r;
  // The code starts at 1, so an object into which no reply was read does not look like a success,
  // which is 0.
  EXPECT_EQ(r.Codigo, 1);
  r.AssignFromJSON(R"({"Codigo":0,"PermiteCancelarExcluirNota":true,"ItensNota":[{"ItemEstoque":500,
    "QuantidadeSaldo":2.5,"DataHoraDocumento":"2026-03-01T10:00:00.000"}],"NotasPendentes":[{"NumeroNotaFiscal":7}]})");
  EXPECT_EQ(r.Codigo, 0);
  EXPECT_TRUE(r.PermiteCancelarExcluirNota);
  ASSERT_EQ(r.ItensNota.size(), 1u);
  EXPECT_EQ(r.ItensNota[0].ItemEstoque, 500);
  EXPECT_DOUBLE_EQ(r.ItensNota[0].QuantidadeSaldo, 2.5);
  ASSERT_EQ(r.NotasPendentes.size(), 1u);
  EXPECT_EQ(r.NotasPendentes[0].NumeroNotaFiscal, 7);
  // A list absent from the JSON stays empty and is no error.
  EXPECT_TRUE(r.ItensComMovimentacao.empty());
  TRetornoBitributacao copia;
  // Reading back its own output shows that AsJSON writes the lists in the form AssignFromJSON
  // expects.
  copia.AssignFromJSON(r.AsJSON());
  EXPECT_EQ(copia.ItensNota.size(), 1u);

  TBitributacaoError e;
  e.error->_message = "mensagem";
  EXPECT_EQ(e.RetornaMensagemErro(), "mensagem");
  // Once translations are present, the text under pt-br wins over _message, over the English one
  // and over the entry spelled PT-BR.
  e.error->languages = {{"en", "english"}, {"PT-BR", "primeira"}, {"pt-br", "portugues"}};
  EXPECT_EQ(e.RetornaMensagemErro(), QString::fromUtf8("portugues"));
}

// ---- Client routines ----

TEST_F(BitributacaoTest, ItemDaNotaTomaOSaldoDaEntradaMaisAntiga) {
  Entrada(100, 3, 1);
  Entrada(101, 10, 2);
  // Five units are wanted but the oldest entry has 3, so 3 are linked and returned. The other 2
  // are not taken from entry 101 in the same call: one call uses one entry, and the result tells
  // how much it covered.
  EXPECT_DOUBLE_EQ(funcoes->GravaFatMovimentoItemReferencia(Nota(), 500, 1, 5, nullptr, "", ""), 3);
  EXPECT_DOUBLE_EQ(Saldo(100), 0);
  EXPECT_DOUBLE_EQ(Saldo(101), 10);
  ASSERT_EQ(db->Count("FAT_MOVIMENTO_ITEM_REFERENCIA"), 1);
  // The REF_ columns hold the entry that was consumed, the plain ones the sale.
  EXPECT_EQ(db->Scalar("select REF_NUMERO_NOTA_FISCAL from FAT_MOVIMENTO_ITEM_REFERENCIA").toInt(), 100);
  EXPECT_EQ(db->Scalar("select NUMERO_NOTA_FISCAL from FAT_MOVIMENTO_ITEM_REFERENCIA").toInt(), 900);
  // Option "E" links without lowering.
  EXPECT_DOUBLE_EQ(funcoes->GravaFatMovimentoItemReferencia(Nota(), 500, 2, 4, nullptr, "", "E"), 4);
  // The balance would be 6 had the 4 linked units been taken off.
  EXPECT_DOUBLE_EQ(Saldo(101), 10);
  EXPECT_TRUE(Log().contains(QString::fromUtf8("SQL inclusão na FAT_MOVIMENTO_ITEM_REFERENCIA : ")));
}

TEST_F(BitributacaoTest, EntradaQueJaNaoTemOSaldoLidoCedeParaAProxima) {
  Entrada(100, 3, 1);
  Entrada(101, 10, 2);
  // The caller's query read entry 100 when it still held 8 units.
  const QString lida =
      "select EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ITEM_ESTOQUE, "
      "ORDEM_ITEM_NF, 8 QTDE_SALDO from PEC_PECA_DUAS_TRIBUTACOES where NUMERO_NOTA_FISCAL = 100";
  // The query offers 8 units, enough for the 5 wanted, but the stored row has only 3. Entry 100 is
  // therefore left untouched and the whole quantity comes from entry 101, 10 - 5 = 5. The balance
  // that counts is the one in the table at the time of the update, not the one read earlier.
  EXPECT_DOUBLE_EQ(funcoes->GravaFatMovimentoItemReferencia(Nota(), 500, 1, 5, nullptr, lida, ""), 5);
  EXPECT_DOUBLE_EQ(Saldo(100), 3);
  EXPECT_DOUBLE_EQ(Saldo(101), 5);
  EXPECT_EQ(db->Scalar("select REF_NUMERO_NOTA_FISCAL from FAT_MOVIMENTO_ITEM_REFERENCIA").toInt(), 101);
}

TEST_F(BitributacaoTest, SemEntradaDevolveOSentinelaENaoGrava) {
  // 100000 means that no entry was found and is not a linked quantity, so a caller must test for
  // it before using the result in a sum.
  EXPECT_DOUBLE_EQ(funcoes->GravaFatMovimentoItemReferencia(Nota(), 500, 1, 5, nullptr, "", ""), 100000);
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_ITEM_REFERENCIA"), 0);
  EXPECT_TRUE(Log().contains("Nao localizamos nota de entrada do item : 500"));
}

TEST_F(BitributacaoTest, OrdemVinculaUmaVezEChamadaRepetidaNaoMudaNada) {
  Entrada(100, 3, 1);
  Entrada(101, 10, 2);
  TNFRequest_Bitrib_Oficina r = Ordem();
  EXPECT_DOUBLE_EQ(funcoes->GravaOficinaMaisTrib(r, 500, 2), 2);
  EXPECT_DOUBLE_EQ(Saldo(100), 1);
  ASSERT_EQ(db->Count("OFI_PECA_OS_MAISTRIB"), 1);
  // The fiscal operation code is copied from the entry, where Entrada set it to 1403.
  EXPECT_EQ(db->Scalar("select CODFISCAL_OPERACAO_E from OFI_PECA_OS_MAISTRIB").toInt(), 1403);
  // The order already has its link for this item, so the repeated call neither adds a row nor
  // takes 2 more units; entry 100 stays at 3 - 2 = 1.
  funcoes->GravaOficinaMaisTrib(r, 500, 2);
  EXPECT_DOUBLE_EQ(Saldo(100), 1);
  EXPECT_DOUBLE_EQ(Saldo(101), 10);
  EXPECT_EQ(db->Count("OFI_PECA_OS_MAISTRIB"), 1);
}

TEST_F(BitributacaoTest, OrcamentoJaVinculadoDevolveAQuantidadeToda) {
  Entrada(100, 3, 1);
  TNFRequest_Bitrib_Oficina r = Ordem();
  // Type "R" sends the link to OFI_ORCAMENTO_MAISTRIB instead of the table of the orders.
  r.TipoAtendimento = "R";
  r.NroDocumento = 7;
  EXPECT_DOUBLE_EQ(funcoes->GravaOficinaMaisTrib(r, 500, 5), 3);
  EXPECT_EQ(db->Count("OFI_ORCAMENTO_MAISTRIB"), 1);
  EXPECT_DOUBLE_EQ(Saldo(100), 3) << "a budget does not lower the balance";
  // The first call covered only the 3 units the entry had, while the repeated one returns all 5
  // without adding a row. A caller that subtracts the result from what it still needs thus reaches
  // 0.
  EXPECT_DOUBLE_EQ(funcoes->GravaOficinaMaisTrib(r, 500, 5), 5);
  EXPECT_EQ(db->Count("OFI_ORCAMENTO_MAISTRIB"), 1);
}

TEST_F(BitributacaoTest, TipoDeAtendimentoDaTransacao) {
  // B01 has both a subtype and the workshop flag, and the subtype wins. Without a subtype the flag
  // gives "O", without either the answer is "P", and a type that is not registered also gives "P".
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, SUBTIPO_TRANSACAO, UTILIZA_OFICINA) values ('B01', 'A', 'S')");
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, UTILIZA_OFICINA) values ('O01', 'S')");
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO) values ('P01')");
  EXPECT_EQ(funcoes->TipoAtendimentoBitributacao("B01"), "A");
  EXPECT_EQ(funcoes->TipoAtendimentoBitributacao("O01"), "O");
  EXPECT_EQ(funcoes->TipoAtendimentoBitributacao("P01"), "P");
  EXPECT_EQ(funcoes->TipoAtendimentoBitributacao("X99"), "P");
}

TEST_F(BitributacaoTest, NotaComErroDoServidorAvisaComOCaminhoDoLog) {
  apl->SetURL_API_QUARN(api->Base());
  apl->SetAutenticaQuarnKovo(false);
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{200, R"({"Codigo":3,"Mensagem":"nota duplicada"})", "application/json"}; };
  funcoes->ChamaGravaNotaPecPecaDuasTributacoes(1, 2, 900, "2", "V01", 1);
  // The server answered with HTTP 200, so the warning comes from the non-zero Codigo. Calling
  // TBitributacaoMetodos directly with such a reply opens no dialog, as the first route test
  // shows; this routine adds the warning.
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_TRUE(dialogos->LastCall().Text.contains(TdmGeralServer::ArquivoLogBitributacao()));
  EXPECT_TRUE(dialogos->LastCall().Text.endsWith("nota duplicada"));
  EXPECT_TRUE(Log().contains(QString::fromUtf8("Inicio Inserção BiTributação - Nota : 900 Série: 2")));
  // This test registers no transaction type V01, so the request goes out with the default "P".
  EXPECT_EQ(QJsonDocument::fromJson(Chamadas()[0].Corpo).object().value("TipoAtendimento").toString(), "P");
}

}  // namespace bitributacao_test
