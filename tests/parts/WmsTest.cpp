// The warehouse-system calls of the parts client module and the parts-order status, against a
// local web API: the new part's body, the switch, the reply convention, the cancellation rules of
// a workshop service's picking orders, the invoice key, the quantity on order and the failures.
#include <gtest/gtest.h>

#include <memory>

#include "parts/dmPecaTipos.h"
#include "tests/parts/PecaRotinasTeste.h"

namespace {

// Fixture on which each test plays one exchange: it fills the tables, sets Rota to the reply the
// local web API will give, calls a method of peca, and then reads Chamadas() for the requests that
// went out and dialogos for the messages shown. Clearing api.Recebidas or dialogos between steps
// makes the following counts start from zero.
class WmsTeste : public PecaRotinasTeste {
 protected:
  void SetUp() override {
    PecaRotinasTeste::SetUp();
    // A skip or fatal failure in the base SetUp leaves just that function, so this one must check
    // for it before using db.
    if (IsSkipped() || HasFatalFailure()) return;
    // Company 1 gets two dealerships: 2 has the warehouse switch on and 3 has it off. Tests pass
    // or select 3 to reach the paths that send nothing.
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, UF, USAR_INTEGRACAO_WMS) values (1, 2, 'SC', 'S')");
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, UF, USAR_INTEGRACAO_WMS) values (1, 3, 'SC', 'N')");
  }
  // Part 10 of dealership 2: brand X, unit "PC" converted by unit "MT" of sale multiple multiplo.
  void Peca(double multiplo, const char* gtin) {
    db->Exec("insert into GER_MARCA (MARCA, NOME_MARCA) values ('X', 'MARCA X')");
    // The sale multiple decides NumeroCasasDecimais in the request: the tests expect "1" for 0.5
    // and "0" for 2.
    db->Exec("insert into PEC_UNIDADE_MEDIDA (UNIDADE_MEDIDA, FATOR_CONVERSAO_MEDIDA, MULTIPLO_VENDA) values ('MT', 1, ?)",
             {multiplo});
    // The row mixes cases on purpose: an accented description that must go out without accents, a
    // null width that must go as "0", and fractions that must go with a decimal comma.
    db->Exec(
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, DES_ITEM_ESTOQUE, UNIDADE_MEDIDA, "
        "UNIDADE_MEDIDA_CONVERSAO, COD_EAN_GTIN, ALTURA_ITEM, LARGURA_ITEM, COMPRIMENTO_ITEM, PESO_ITEM, MARCA) values "
        "(1, 10, 'AB-10', 'CORREIA DENTADA ÇÃO Ü', 'PC', 'MT', ?, 1.5, null, 20, 0.25, 'X')",
        {QString::fromLatin1(gtin)});
    // The 3 reserved for the workshop is what arrives as EstoqueSeguranca. The part is tied to
    // dealership 2 alone.
    db->Exec("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_RES_OFICINA) values (1, 2, 10, 3)");
  }
  // Workshop service 900 with picking orders 11 (two rows) and 12, and a sale order of another kind.
  void Romaneios() {
    // The item number is bound twice, as NRO_LANCAMENTO and as ITEM_ESTOQUE, so the two rows of
    // order 11 differ in both. Order 13 has type 'D' and must not show up among the cancellations.
    for (const auto& [romaneio, item, tipo] :
         {std::tuple{11, 10, "V"}, std::tuple{11, 20, "V"}, std::tuple{12, 10, "V"}, std::tuple{13, 10, "D"}})
      db->Exec("insert into PEC_ROMANEIO (EMPRESA, REVENDA, CONTATO, ROMANEIO, NRO_LANCAMENTO, ITEM_ESTOQUE, TIPO) "
               "values (1, 2, 900, ?, ?, ?, ?)",
               {romaneio, item, item, QString::fromLatin1(tipo)});
  }
};

TEST_F(WmsTeste, NewPartIsSentWithItsDataInOrder) {
  Peca(0.5, "SEM GTIN");
  // The reply is a JSON string, quotes included. The caller must get it back without them, as the
  // check on retorno shows.
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{200, "\"true\""}; };
  QString retorno = "antes";
  EXPECT_TRUE(peca->InsereItemWMS(1, 2, 10, retorno, true));
  EXPECT_EQ(retorno, "true");
  ASSERT_EQ(Chamadas().size(), 1);
  const auto c = Chamadas()[0];
  EXPECT_EQ(c.Metodo, "POST");
  EXPECT_EQ(c.Caminho, "/Pecas/IntegracaoWMS/CadastroNovoItem/1/2");
  EXPECT_EQ(c.Cabecalho("Authorization"), "Bearer tk-1");
  // The whole text is compared, so the order of the members counts too. Traced from Peca: 1.5
  // becomes "1,5", the null width "0", the text "SEM GTIN" an empty Etiqueta, and company 1 with
  // dealership 2 the client "1.2".
  EXPECT_EQ(QString::fromUtf8(c.Corpo),
            QStringLiteral(R"({"NumeroCliente":"1.2","Nome":"CORREIA DENTADA CAO U","CodigoProduto":"AB-10",)"
                           R"("DescricaoProduto":"CORREIA DENTADA CAO U","EstoqueSeguranca":"3","Lote":"0",)"
                           R"("EntradaEstoque":"0","UnidadeMedida":"PC","NumeroCasasDecimais":"1","Etiqueta":"",)"
                           R"("Zona":"","Altura":"1,5","Largura":"0","Profundidade":"20","Peso":"0,25","Volume":"0",)"
                           R"("Marca":"MARCA X"})"));
  // The request's own reading of its text.
  TRequestNovoItem lido;
  // Reading the body and writing it again must give the same text, so numbers kept as text, such
  // as "0,25", may not be reformatted on the way.
  lido.AssignFromJSON(QString::fromUtf8(c.Corpo));
  EXPECT_EQ(lido.Peso, "0,25");
  EXPECT_EQ(lido.AsJSON(), QString::fromUtf8(c.Corpo));
}

// A part without a weight goes with an empty weight (a null is no zero); the sizes without a
// value go as "0".
TEST_F(WmsTeste, NewPartWithoutAWeightSendsAnEmptyWeight) {
  Peca(2, "7891234567895");
  // Height and weight are both cleared, and the width is null from Peca already, so the two
  // treatments of null meet in one request.
  db->Exec("update PEC_ITEM_ESTOQUE set PESO_ITEM = null, ALTURA_ITEM = null where ITEM_ESTOQUE = 10");
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{200, "true"}; };
  QString retorno;
  EXPECT_TRUE(peca->InsereItemWMS(1, 2, 10, retorno, true));
  ASSERT_EQ(Chamadas().size(), 1);
  const QString corpo = QString::fromUtf8(Chamadas()[0].Corpo);
  EXPECT_TRUE(
      corpo.contains(QStringLiteral(R"("Altura":"0","Largura":"0","Profundidade":"20","Peso":"","Volume":"0")")))
      << corpo.toStdString();
}

TEST_F(WmsTeste, NewPartRepliesSwitchAndFailures) {
  Peca(2, "7891234567895");
  // The reply counts as success just when its text, without quotes, is exactly "true": "True" with
  // a capital fails. A refused 200 hands the reply back in retorno, while a 500 hands back the
  // request's own JSON.
  struct Caso {
    int status;
    QByteArray corpo;
    bool esperado;
    QString retorno;  // sPfRetorno afterwards; "<json>" for the request's text
  } casos[] = {
      {200, "true", true, "true"},
      {200, "\"true\"", true, "true"},
      {200, "True", false, "True"},
      {200, "\"false\"", false, "false"},
      {500, "{\"erro\":\"x\"}", false, "<json>"},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.corpo.toStdString());
    api.Recebidas.clear();
    Rota = [&](const TRequisicaoWeb&) { return TRespostaWeb{k.status, k.corpo}; };
    QString retorno;
    EXPECT_EQ(peca->InsereItemWMS(1, 2, 10, retorno, true), k.esperado);
    ASSERT_EQ(Chamadas().size(), 1);
    const QJsonObject corpo = QJsonDocument::fromJson(Chamadas()[0].Corpo).object();
    EXPECT_EQ(corpo.value("NumeroCasasDecimais").toString(), "0");
    EXPECT_EQ(corpo.value("Etiqueta").toString(), "7891234567895");
    EXPECT_EQ(retorno, k.retorno == "<json>" ? QString::fromUtf8(Chamadas()[0].Corpo) : k.retorno);
  }
  // The session's dealership without the warehouse system: nothing is sent.
  api.Recebidas.clear();
  // The check looks at the session's dealership and not at the one passed: the call below still
  // names dealership 2, yet nothing is sent and retorno keeps its text.
  apl->SetRevenda(3);
  QString retorno = "intocado";
  EXPECT_TRUE(peca->InsereItemWMS(1, 2, 10, retorno, true));
  EXPECT_EQ(retorno, "intocado");
  // Without the check the part goes all the same; a part unknown in the dealership does not.
  EXPECT_FALSE(peca->InsereItemWMS(1, 2, 10, retorno, false));
  // A part that is not found counts as success without a request, which is why the count below
  // stays at the single call made for part 10.
  EXPECT_TRUE(peca->InsereItemWMS(1, 2, 99, retorno, false));
  EXPECT_EQ(Chamadas().size(), 1);
  EXPECT_TRUE(dialogos->Texts().isEmpty());
}

TEST_F(WmsTeste, OrderStatusOfAWorkshopService) {
  // Just service 900 of dealership 2 gets a status; another path gets a 500, which the check on
  // service 901 uses.
  Rota = [](const TRequisicaoWeb& r) {
    return r.Caminho == "/Pecas/IntegracaoWMS/ConsultaSituacaoPedido/1/2/900" ? TRespostaWeb{200, "\"PARADO\""}
                                                                              : TRespostaWeb{500, "falhou"};
  };
  EXPECT_EQ(peca->SituacaoPedidoWMS(1, 2, 900), "PARADO");
  EXPECT_EQ(Chamadas().last().Metodo, "GET");
  // Here the switch is taken from the dealership passed, 3, and "N" comes back without a request.
  EXPECT_EQ(peca->SituacaoPedidoWMS(1, 3, 900), "N") << "dealership without the warehouse system";
  EXPECT_EQ(Chamadas().size(), 1);
  // "N" is also the answer after a failed call. What tells the two apart is the error dialog,
  // which the switched-off dealership does not produce.
  EXPECT_EQ(peca->SituacaoPedidoWMS(1, 2, 901), "N");
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Type, mtError);
  // The call raised: no reply was received, so the text ends with none.
  EXPECT_EQ(dialogos->LastCall().Text, "Erro ao consultar status do(s) pedido(s) no WMS: ");
}

TEST_F(WmsTeste, CancellationOfThePickingOrders) {
  Romaneios();
  // Rota holds this variable by reference, so assigning it later changes what the server answers
  // without setting a new route.
  QByteArray status = "\"EM SEPARACAO\"";
  Rota = [&](const TRequisicaoWeb& r) {
    // Status queries are told from cancellations by their path. A cancellation is answered by the
    // order number in its body: 11 is confirmed and 12 is refused with a text under status 200.
    if (r.Caminho.startsWith("/Pecas/IntegracaoWMS/ConsultaSituacaoPedido/")) return TRespostaWeb{200, status};
    const QString pedido = QJsonDocument::fromJson(r.Corpo).object().value("NumeroPedido").toString();
    return TRespostaWeb{200, pedido == "11" ? "\"true\"" : "\"Pedido em uso\""};
  };
  // Separation under way: a warning and no cancellation.
  peca->CancelaPedidoWMS(1, 2, 900);
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Type, mtWarning);
  EXPECT_EQ(dialogos->LastCall().Text, "Não é possível realizar o cancelamento automático do\r\npedido. A separação do "
                                       "pedido já está em andamento.");
  EXPECT_EQ(Chamadas().size(), 1);

  // Stopped: one cancellation per distinct picking order of sale kind.
  status = "PARADO";
  dialogos->Clear();
  api.Recebidas.clear();
  peca->CancelaPedidoWMS(1, 2, 900);
  // One status query plus one cancellation each for 11 and 12: the two rows of order 11 collapse
  // into one, and order 13 is left out.
  ASSERT_EQ(Chamadas().size(), 3);
  EXPECT_EQ(Chamadas()[1].Caminho, "/Pecas/IntegracaoWMS/CancelamentoPedido/1/2");
  EXPECT_EQ(Chamadas()[1].Corpo, R"({"NumeroPedido":"11"})");
  EXPECT_EQ(Chamadas()[2].Corpo, R"({"NumeroPedido":"12"})");
  // A 200 reply other than true is reported with its text, whereas a failed call leaves the end of
  // the message empty.
  EXPECT_EQ(dialogos->Texts(), QStringList({"Pedido [11] cancelado com sucesso no WMS. ",
                                            "Erro ao cancelar o pedido [12] no WMS: Pedido em uso"}));

  // Parts already requested in the appointment: never cancelled automatically.
  db->Exec("insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, ITEM_ESTOQUE, "
           "ROMANEIO) values (1, 2, 900, 1, 1, 10, 'S')");
  dialogos->Clear();
  api.Recebidas.clear();
  peca->CancelaPedidoWMS(1, 2, 900);
  // Not even the status is asked for: the requested parts are checked before the first call.
  EXPECT_TRUE(Chamadas().isEmpty());
  EXPECT_EQ(dialogos->Texts(), QStringList({"O.S. possui itens requisitados no agendamento.\r\nO cancelamento automático "
                                            "do pedido no WMS não\r\npode ser realizado."}));
  // A dealership without the warehouse system does nothing.
  dialogos->Clear();
  peca->CancelaPedidoWMS(1, 3, 900);
  EXPECT_TRUE(dialogos->Texts().isEmpty());
}

// A call that raises brings no reply: the error text ends where the reply would go.
TEST_F(WmsTeste, StatusFailureStopsTheCancellation) {
  Romaneios();
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{503, "fora do ar"}; };
  peca->CancelaPedidoWMS(1, 2, 900);
  // The single call is the status query. The "N" it yields after the failure is not taken as leave
  // to cancel, and no second message follows the first.
  EXPECT_EQ(Chamadas().size(), 1);
  EXPECT_EQ(dialogos->Texts(), QStringList({"Erro ao consultar status do(s) pedido(s) no WMS: "}));
}

TEST_F(WmsTeste, AFailedCancellationStopsTheLoop) {
  Romaneios();
  Rota = [](const TRequisicaoWeb& r) {
    if (r.Caminho.startsWith("/Pecas/IntegracaoWMS/ConsultaSituacaoPedido/")) return TRespostaWeb{200, "PARADO"};
    // A 500 on the first cancellation ends the loop, and the server's text "Pedido bloqueado" does
    // not reach the message.
    return TRespostaWeb{500, "Pedido bloqueado"};
  };
  peca->CancelaPedidoWMS(1, 2, 900);
  ASSERT_EQ(Chamadas().size(), 2) << "picking order 12 is not sent";
  EXPECT_EQ(Chamadas()[1].Corpo, R"({"NumeroPedido":"11"})");
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Type, mtError);
  EXPECT_EQ(dialogos->LastCall().Text, "Erro ao cancelar o pedido [11] no WMS: ");
}

TEST_F(WmsTeste, InvoiceKeyGoesToEveryPickingOrder) {
  Romaneios();
  db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
           "CONTADOR, NFE_CHAVE_ACESSO) values (1, 2, 555, '1', 'V01', 0, '42261200000000000000550010000005551000005559')");
  // Order 11 fails and order 12 succeeds, so the second request proves that this loop goes on
  // after an error, unlike the cancellation loop.
  Rota = [](const TRequisicaoWeb& r) {
    const QString pedido = QJsonDocument::fromJson(r.Corpo).object().value("ReferenciaPedido").toString();
    return pedido == "11" ? TRespostaWeb{500, "indisponível"} : TRespostaWeb{200, "true"};
  };
  // Number 555, counter 0, series "1" and transaction "V01" match the note inserted above, whose
  // access key is to be sent. The last argument is the kind of note.
  peca->AtualizaChaveNFWMS(1, 2, 900, 555, 0, "1", "V01", "V");
  ASSERT_EQ(Chamadas().size(), 2) << "a failure does not stop the next order";
  EXPECT_EQ(Chamadas()[1].Caminho, "/Pecas/IntegracaoWMS/InsereChaveNfe/1/2");
  EXPECT_EQ(Chamadas()[1].Corpo,
            R"({"ReferenciaPedido":"12","Chave":"42261200000000000000550010000005551000005559","ReferenciaCliente":"1.2"})");
  EXPECT_EQ(dialogos->Texts(), QStringList({"Erro ao atualizar chave da NFE no pedido [11] do WMS: "}));
  // Another kind of note sends an empty key; a reply other than true is reported.
  api.Recebidas.clear();
  dialogos->Clear();
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{200, "false"}; };
  // The same note with kind "D": the row is still there, but its key is not sent. Both replies are
  // "false", hence the two dialogs.
  peca->AtualizaChaveNFWMS(1, 2, 900, 555, 0, "1", "V01", "D");
  ASSERT_EQ(Chamadas().size(), 2);
  EXPECT_EQ(QJsonDocument::fromJson(Chamadas()[0].Corpo).object().value("Chave").toString(), "");
  EXPECT_EQ(dialogos->CallCount(), 2);
}

TEST_F(WmsTeste, QuantityOnOrder) {
  // Point and comma are both taken as the decimal sign, with or without quotes around the number.
  // An empty reply, a failed call and a text that is no number all give 0, and no dialog is shown
  // for them.
  const struct {
    int status;
    QByteArray corpo;
    double esperado;
  } casos[] = {{200, "12", 12},   {200, "\"12.5\"", 12.5}, {200, "12,5", 12.5}, {200, "", 0},
               {200, "\"\"", 0},  {500, "7", 0},           {200, "abc", 0}};
  for (const auto& k : casos) {
    SCOPED_TRACE(k.corpo.toStdString());
    api.Recebidas.clear();
    Rota = [&](const TRequisicaoWeb&) { return TRespostaWeb{k.status, k.corpo}; };
    // Dealership 3 has the switch off and the query is sent all the same, so this method does not
    // depend on it.
    EXPECT_DOUBLE_EQ(peca->ConsultaEstoqueWMS(1, 3, "AB-10"), k.esperado);
    ASSERT_EQ(Chamadas().size(), 1);
    EXPECT_EQ(Chamadas()[0].Caminho, "/Pecas/IntegracaoWMS/ObterQuantidadePedido/1/3");
    EXPECT_EQ(Chamadas()[0].Corpo, R"({"ReferenciaCliente":"1.3","CodigoItem":"AB-10"})");
  }
  EXPECT_TRUE(dialogos->Texts().isEmpty());
}

TEST_F(WmsTeste, OrderStatusModel) {
  Rota = [](const TRequisicaoWeb&) {
    // The reply carries 10:20:30 as time of day, but the model is expected at 00:00: the issue
    // date keeps the day alone.
    return TRespostaWeb{200, R"({"Pedido":"P-1","Situacao":"Não atendido","DtaEmissao":"2026-12-01T10:20:30"})"};
  };
  // The caller owns the returned model, so it goes straight into a unique_ptr.
  std::unique_ptr<TPecPedidoModel> m(peca->VerificaSituacaoPedido(1, 2, "P-1"));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Empresa, 1);
  EXPECT_EQ(m->Revenda, 2);
  EXPECT_EQ(m->Pedido, "P-1");
  EXPECT_EQ(m->Situacao, QStringLiteral("Não atendido"));
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", m->DtaEmissao), "01/12/2026 00:00");
  ASSERT_EQ(Chamadas().size(), 1);
  EXPECT_EQ(Chamadas()[0].Caminho, "/Pecas/Cadastros/PecPedido/ObtemRegistro");
  const QJsonObject corpo = QJsonDocument::fromJson(Chamadas()[0].Corpo).object();
  EXPECT_EQ(corpo.value("Empresa").toInt(), 1);
  EXPECT_EQ(corpo.value("Revenda").toInt(), 2);
  EXPECT_EQ(corpo.value("Pedido").toString(), "P-1");
  // The query posts the model itself, with the key members filled and Situacao still empty. Just
  // the beginning is compared, which leaves the later members free.
  EXPECT_TRUE(Chamadas()[0].Corpo.startsWith(R"({"Empresa":1,"Revenda":2,"Pedido":"P-1","Situacao":"")"));
  // A reply without the members keeps the model as sent; failures reach the caller.
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{200, "{}"}; };
  m.reset(peca->VerificaSituacaoPedido(1, 2, "P-2"));
  EXPECT_EQ(m->Situacao, "");
  EXPECT_EQ(m->DtaEmissao, 0);
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{200, "não é JSON"}; };
  // Unlike the dialog-based calls above, this one lets the exception through. The delete frees the
  // model should the call return one after all.
  EXPECT_ANY_THROW(delete peca->VerificaSituacaoPedido(1, 2, "P-3"));
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{500, "{}"}; };
  EXPECT_ANY_THROW(delete peca->VerificaSituacaoPedido(1, 2, "P-4"));
}

}  // namespace
