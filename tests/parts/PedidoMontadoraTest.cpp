// The Toyota purchase-order rules of the parts client module: the purchase batch, the parts
// incorporated into the maker's suggestion (web API and local tables), the kinds of a selection
// of purchase orders, body-shop services, emergency orders and the release of pending requests.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>

#include "platform/rtl/StringList.h"
#include "tests/parts/PecaRotinasTeste.h"

namespace {

// Seeds tables or web answers, calls one method of peca, then checks its return value, the dialogs
// it raised and the rows it left. Ordem fills the purchase orders that the selection test
// classifies, and Incorporados installs the web handler that the same test relies on. The web
// tests steer the server through Rota and the address held by apl, while dialogos records the
// messages and must be cleared between cases. The remaining tests work on rows of company 1,
// dealership 2, with a few rows or calls for dealership 3 to show that it is kept apart.
class PedidoMontadoraTeste : public PecaRotinasTeste {
 protected:
  // Purchase order n of origin, demand flag, suggestion and contact, with its parts.
  void Ordem(int n, const char* origem, const char* demanda, QVariant sugestao, QVariant contato,
             std::initializer_list<int> pecas = {}) {
    // A null demanda is stored as SQL null, not as an empty text, so an order whose flag was never
    // filled can be told from one marked 'N'.
    db->Exec("insert into PEC_ORDEM_COMPRA (EMPRESA, REVENDA, ORDEM_COMPRA, ORIGEM, DEMANDA_CRIADA, TOY_SUGESTAO, "
             "CONTATO) values (1, 2, ?, ?, ?, ?, ?)",
             {n, QString::fromLatin1(origem), demanda ? QVariant(QString::fromLatin1(demanda)) : QVariant(), sugestao,
              contato});
    for (int p : pecas)
      db->Exec("insert into PEC_PECA_ORDEM_COMPRA (EMPRESA, REVENDA, ORDEM_COMPRA, ITEM_ESTOQUE) values (1, 2, ?, ?)",
               {n, p});
  }
  // The web API answers "S" for the parts in incorporados.
  void Incorporados(QList<int> incorporados) {
    // The list is captured by value because the handler runs later, after Incorporados has
    // returned.
    Rota = [incorporados](const TRequisicaoWeb& r) {
      const QList<QByteArray> partes = r.Caminho.split('/');
      // The path ends in item and flag, so the item is the last segment but one: ".../1/2/55/N"
      // gives 55.
      const int peca = partes.value(partes.size() - 2).toInt();
      return TRespostaWeb{200, incorporados.contains(peca) ? R"({"result":"S"})" : R"({"result":"N"})"};
    };
  }
};

// Rows are added step by step, each newer than the relevant ones before it, and the method is
// asked again after each step. An empty answer means the batch is up to date; otherwise the text
// names the date and status of the latest run.
TEST_F(PedidoMontadoraTeste, PurchaseBatch) {
  const QString inicio = QStringLiteral(
      "Lote de compra não atualizado - atualize o lote de compra através do Fabrica Toyota -> Peças -> Importa Lote de "
      "Compra.\r");
  EXPECT_EQ(peca->ValidaLoteCompraPecasToyota(), inicio + "Motivo: Não executou o robo do frmImpLoteCompraToyota");
  // The clock is read once so that yesterday's and today's rows are all derived from the same
  // moment.
  const QDateTime agora = QDateTime::currentDateTime();
  const QDate ontem = agora.date().addDays(-1);
  // The defaults are the robot and dealership the method looks for; the two calls that override
  // them create rows it has to ignore.
  auto processo = [&](const QDateTime& quando, const char* status, const char* nome = "frmImpLoteCompraToyota",
                      int revenda = 2) {
    db->Exec("insert into TOY_PROCESSOS (EMPRESA, REVENDA, PROCESSO, DTA_PROCESSO, STATUS_COMUNICACAO) values (1, ?, ?, "
             "?, ?)",
             {revenda, QString::fromLatin1(nome), quando, QString::fromUtf8(status)});
  };
  processo(QDateTime(ontem, QTime(23, 0)), "Processado");
  EXPECT_EQ(peca->ValidaLoteCompraPecasToyota(),
            inicio + "Ultima atualização em: " + ontem.toString("dd/MM/yyyy") + ".\rMotivo: Processado");
  // Another process or another dealership does not count.
  processo(agora, "OK", "frmOutroRobo");
  // This row has the right robot name but belongs to dealership 3, so the answer must still report
  // an outdated batch.
  processo(agora, "OK", "frmImpLoteCompraToyota", 3);
  EXPECT_TRUE(peca->ValidaLoteCompraPecasToyota().startsWith(inicio + "Ultima atualização em: "));
  // One minute past midnight is later than yesterday's 23:00, so this run becomes the latest and
  // its failure text replaces "Processado" as the reason.
  processo(QDateTime(agora.date(), QTime(0, 1)), "Falha: erro de comunicação");
  EXPECT_EQ(peca->ValidaLoteCompraPecasToyota(), inicio + "Ultima atualização em: " +
                                                     agora.date().toString("dd/MM/yyyy") +
                                                     ".\rMotivo: Falha: erro de comunicação");
  // At 00:02 it overtakes the failure of 00:01. The failed row stays in the table, so a success
  // clears the message only because the latest run decides.
  processo(QDateTime(agora.date(), QTime(0, 2)), "Processado com sucesso");
  EXPECT_EQ(peca->ValidaLoteCompraPecasToyota(), "");
}

// Covers the two regular answers first, then each way the request can fail. A failure never comes
// back as false: it throws, so a caller cannot mistake it for "not incorporated".
TEST_F(PedidoMontadoraTeste, IncorporatedPartAskedOfTheWebApi) {
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{200, R"({"result":"S"})"}; };
  EXPECT_TRUE(peca->ItemEstoqueIncorporadaToyota(55, "N"));
  // This has to be an ASSERT, since the next lines index the first call.
  ASSERT_EQ(Chamadas().size(), 1);
  EXPECT_EQ(Chamadas()[0].Metodo, "GET");
  // The path carries company 1, dealership 2, item 55 and, last, the flag given as second
  // argument.
  EXPECT_EQ(Chamadas()[0].Caminho,
            "/Fabrica/Toyota/ClassificacaoEstoque/ClassificacaoEstoque/VerificaItemEstoqueIncorporado/1/2/55/N");
  EXPECT_EQ(Chamadas()[0].Cabecalho("Authorization"), "Bearer tk-1");
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{200, R"({"result":"N"})"}; };
  EXPECT_FALSE(peca->ItemEstoqueIncorporadaToyota(55, "S"));
  EXPECT_TRUE(dialogos->Texts().isEmpty());

  // Failures: a dialog, then the caller's operation is aborted.
  const struct {
    int status;
    // A body that is a JSON string is shown decoded, so the escaped line break in the first case
    // becomes a real one. The plain text of status 500 is shown as it stands, and for 404 the
    // status line replaces the body.
    QByteArray corpo;
    // The value "-" leaves the address unset, so the request fails on the bare path "/token" and
    // the 200 of that case is never served.
    QString base;  // empty: the local API
    QString mensagem;
  } casos[] = {
      {400, "\"Parte inválida\\r\\nverifique\"", "", "Parte inválida\r\nverifique"},
      {412, "\"Sem classificação\"", "", "Sem classificação"},
      {500, "Falha interna", "", "Falha interna"},
      {404, "nada", "", "Não foi possível verificar Item Incorporado:[ HTTP/1.1 404 Erro]"},
      {200, "", "-", "Quarn Kovo Web Não configurado no Cadastro de Empresas e Revendas. Não foi possível verificar "
                     "Item Incorporado. :[ URL inválida: /token]"},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.mensagem.toStdString());
    dialogos->Clear();
    apl->SetAPIQuarnKovo(k.base == "-" ? QString() : api.Base());
    Rota = [&](const TRequisicaoWeb&) { return TRespostaWeb{k.status, k.corpo}; };
    // EAbort is the silent exception of the Delphi runtime, so the dialog checked below is the
    // only thing that tells the user what happened.
    EXPECT_THROW(peca->ItemEstoqueIncorporadaToyota(55, "N"), EAbort);
    ASSERT_EQ(dialogos->CallCount(), 1);
    EXPECT_EQ(dialogos->LastCall().Type, mtError);
    EXPECT_EQ(dialogos->LastCall().Text, k.mensagem);
  }
  // No server at the address, or a reply that is not JSON.
  dialogos->Clear();
  // Only the start of the message is compared for this refused connection; the text after the
  // bracket is left open.
  apl->SetAPIQuarnKovo("http://127.0.0.1:1");
  EXPECT_THROW(peca->ItemEstoqueIncorporadaToyota(55, "N"), EAbort);
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_TRUE(dialogos->LastCall().Text.startsWith(
      "Não foi possível se conectar no Quarn Kovo Web. Não foi possível verificar Item Incorporado:["));
  dialogos->Clear();
  // The address must be restored before the next case, or it would fail on the connection and
  // never reach the parsing of the reply.
  apl->SetAPIQuarnKovo(api.Base());
  Rota = [](const TRequisicaoWeb&) { return TRespostaWeb{200, "ok"}; };
  EXPECT_THROW(peca->ItemEstoqueIncorporadaToyota(55, "N"), EAbort);
  EXPECT_EQ(dialogos->CallCount(), 1);
}

// The item's class is looked at before its weeks: the priority class if filled, else the special
// class, and the weekly flag only when the item has neither.
TEST_F(PedidoMontadoraTeste, IncorporatedPartFromTheLocalTables) {
  db->Exec("insert into TOY_CLASSE_ESPECIAL (EMPRESA, REVENDA, CLASSE_ESPECIAL, FAZ_SUGESTAO) values (1, 2, 'A', 'S')");
  db->Exec("insert into TOY_CLASSE_ESPECIAL (EMPRESA, REVENDA, CLASSE_ESPECIAL, FAZ_SUGESTAO) values (1, 2, 'B', 'N')");
  const struct {
    int item;
    // "A " must match the registered class 'A', so trailing blanks are ignored, and a value of
    // blanks only counts as no priority class.
    const char* prioritaria;
    const char* especial;
    // Item 4 inserts its weeks in rising order and item 5 in falling order, so a lookup that took
    // the last inserted row would answer wrongly for item 5.
    std::vector<std::pair<int, const char*>> semanas;  // week, INCORPORADO
    bool esperado;
  } casos[] = {
      {1, "A ", "B", {{202650, "N"}}, true},    // the priority class decides
      {2, "  ", "A", {}, true},                 // blank priority: the special class
      {3, nullptr, "B", {{202650, "S"}}, false},  // a class without suggestion, weeks not read
      {4, nullptr, nullptr, {{202649, "N"}, {202651, "S"}}, true},  // no class: the latest week
      {5, nullptr, nullptr, {{202651, "N"}, {202649, "S"}}, false},
      {6, "Z", nullptr, {{202651, "S"}}, false},  // a class not registered
      {7, nullptr, nullptr, {}, false},           // nothing at all
  };
  for (const auto& k : casos) {
    // With both classes null no class row is written at all, which is how items 4, 5 and 7 reach
    // the weekly lookup.
    if (k.prioritaria || k.especial)
      db->Exec("insert into TOY_ITEM_CLASSE_ESPECIAL (EMPRESA, REVENDA, ITEM_ESTOQUE, CLASSE_ESP_PRIORITARIA, "
               "CLASSE_ESPECIAL) values (1, 2, ?, ?, ?)",
               {k.item, k.prioritaria ? QVariant(QString::fromLatin1(k.prioritaria)) : QVariant(),
                k.especial ? QVariant(QString::fromLatin1(k.especial)) : QVariant()});
    for (const auto& [semana, inc] : k.semanas)
      db->Exec("insert into TOY_DEMANDA_SEMANA (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO_SEMANA, INCORPORADO) values (1, 2, "
               "?, ?, ?)",
               {k.item, semana, QString::fromLatin1(inc)});
  }
  // The checks run after all items are stored, so each answer must also hold with the other items'
  // rows present.
  for (const auto& k : casos) EXPECT_EQ(peca->VerificaItemEstoqueIncorporadoToyota(k.item), k.esperado) << k.item;
}

// The result is a kind code, "ERRO" with one warning, or an empty text when no kind applies.
// Orders 1 and 3 differ in origin and also in contact, yet the origin warning is the one expected,
// so that rule comes before the contact rule.
TEST_F(PedidoMontadoraTeste, KindOfASelectionOfPurchaseOrders) {
  Ordem(1, "B", "N", 0, 500, {10});
  Ordem(2, "B", nullptr, QVariant(), 500, {11});
  Ordem(3, "O", "N", 0, 600, {12});
  Ordem(4, "O", "N", 0, 700);
  Ordem(5, "B", "S", 0, 500);
  Ordem(6, "O", "S", 0, 600);
  Ordem(7, "B", "N", 3, 500);
  Ordem(8, "B", "N", 0, 500, {77});
  Ordem(9, "O", "N", 0, QVariant());
  // Only part 77 of order 8 is reported as incorporated; parts 10, 11 and 12 get "N" and let their
  // orders pass.
  Incorporados({77});
  const QString sugestao = QStringLiteral(
      "Foi selecionada uma Ordem de Compra gerada através da Sugestão de Compra.\rDeve-se utilizar a tela \"Projeção "
      "Sugestão de Compra em Pedido de Compra\"");
  const QString balcaoOficina =
      QStringLiteral("Foi selecionada uma Ordem de Compra de Balcão e Oficina.\rDeve-se selecionar apenas Balcão ou "
                     "Oficina.");
  const QString contatos = QStringLiteral(
      "Foram selecionadas Ordens de Compra com atendimentos diferentes (Contato).\rDeve-se selecionar Ondens de Compra "
      "apenas de um Contato.");
  const QString demanda = QStringLiteral(
      "Foi selecionada uma Ordem de Compra de Demanda Criada, juntamente com Balcão e Oficina.\rDeve-se selecionar "
      "apenas Demanda Criada.");
  const QString incorporado = QStringLiteral(
      "Itens incorporados NÃO podem ser incluidos manualmente no pedido de compra.\rDeve-se utilizar a Sugestão de "
      "Compra.");
  const struct {
    QStringList ordens;
    QString resultado;
    // An empty text means that no dialog may appear, even where the result is empty too.
    QString aviso;
  } casos[] = {
      {{"1", "2"}, "4", ""},           // two counter orders of one customer
      {{"1", "3"}, "ERRO", balcaoOficina},
      {{"3", "4"}, "ERRO", contatos},  // two workshop orders of different services
      {{"3"}, "2", ""},
      {{"9"}, "", ""},                 // a workshop order without service
      {{"5", "6"}, "F", ""},           // demand orders only (contacts are not compared)
      {{"5", "1"}, "ERRO", demanda},
      {{"1", "7"}, "ERRO", sugestao},
      {{"1", "8"}, "ERRO", incorporado},
      {{"1", "99"}, "ERRO", contatos},  // a number without row reads as contact 0
      {{}, "", ""},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.ordens.join(",").toStdString());
    dialogos->Clear();
    EXPECT_EQ(peca->VerificaOrdemComprasTipoPedidoToyota(TStringList(k.ordens)), k.resultado);
    EXPECT_EQ(dialogos->Texts(), k.aviso.isEmpty() ? QStringList() : QStringList({k.aviso}));
    if (!k.aviso.isEmpty()) {
      EXPECT_EQ(dialogos->LastCall().Type, mtWarning);
    }
  }
  // The incorporation check stops at the first incorporated part and is skipped once a demand
  // order was met.
  api.Recebidas.clear();
  peca->VerificaOrdemComprasTipoPedidoToyota(TStringList(QStringList{"5", "8"}));
  // Order 8 holds the incorporated part 77, so a check would have left a call here; the empty list
  // shows that order 5 switched it off.
  EXPECT_TRUE(Chamadas().isEmpty());
}

TEST_F(PedidoMontadoraTeste, BodyShopServiceAndEmergencyOrders) {
  db->Exec("insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO) values (1, 2, 900, 1, "
           "'MEC')");
  // The contact has only a 'MEC' request so far. Adding one 'CFP' request turns the answer to true
  // although the first one remains.
  EXPECT_FALSE(peca->VerificaTipoServicoFunilariaToyota(1, 2, 900));
  db->Exec("insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO) values (1, 2, 900, 2, "
           "'CFP')");
  EXPECT_TRUE(peca->VerificaTipoServicoFunilariaToyota(1, 2, 900));
  EXPECT_FALSE(peca->VerificaTipoServicoFunilariaToyota(1, 3, 900));

  // The defaults describe the vehicle and service order under test, so each deviating row differs
  // from order A in a single field.
  auto pedido = [&](const char* p, const char* situacao, const char* tipo, int os = 70, const char* chassi = "CH1") {
    db->Exec("insert into PEC_PEDIDO (EMPRESA, REVENDA, PEDIDO, CHASSI_KIA, NUMERO_OS, SITUACAO, TIPO_PEDIDO_TOYOTA) "
             "values (1, 2, ?, ?, ?, ?, ?)",
             {QString::fromLatin1(p), QString::fromLatin1(chassi), os, QString::fromLatin1(situacao),
              QString::fromLatin1(tipo)});
  };
  pedido("A", "1", "1");
  pedido("B", "9", "1");        // cancelled
  pedido("C", "1", "2");        // not an emergency order
  pedido("D", "1", "1", 71);    // another service order
  pedido("E", "1", "1", 70, "CH2");
  const QString aviso = QStringLiteral(
      "Não é permitido incluir mais um pedido VOR para esse Chassis e OS.\rLimite máximo de 2 pedidos por Chassis e OS.");
  const struct {
    const char* pedido;
    const char* chassi;
    bool esperado;
  } antes[] = {{"", "", true}, {"", "CH1", true}, {"A", "CH1", true}, {"X", "CH1", true}};
  // Of the five rows only A is open, of type 1, and on CH1 with service order 70. One is below the
  // limit of 2, so every call is allowed.
  for (const auto& k : antes)
    EXPECT_EQ(peca->VerificaQtdePedidoVORToyota(1, 2, k.pedido, k.chassi, 70), k.esperado) << k.pedido;
  pedido("F", "1", "1");
  pedido("G", "2", "1");
  const struct {
    const char* pedido;
    const char* chassi;
    bool esperado;
  } depois[] = {{"", "", true}, {"", "CH1", false}, {"F", "CH1", false}, {"X", "CH1", false}, {"", "CH2", true}};
  // The rows open for CH1 and service order 70 are now A, F and G. Leaving F out of the count
  // would still leave two, so asking for F is refused as well, while CH2 has only E.
  for (const auto& k : depois) {
    dialogos->Clear();
    EXPECT_EQ(peca->VerificaQtdePedidoVORToyota(1, 2, k.pedido, k.chassi, 70), k.esperado) << k.pedido;
    EXPECT_EQ(dialogos->Texts(), k.esperado ? QStringList() : QStringList({aviso}));
  }
}

TEST_F(PedidoMontadoraTeste, ReceivedPartsReleaseTheWaitingRequests) {
  db->Exec("insert into OFI_PECA_PENDENTE (EMPRESA, REVENDA, CONTATO, ITEM_ESTOQUE, CONTADOR, QUANTIDADE, PEDIDO, "
           "REVENDA_PEDIDO, STATUS_PROVIDENCIA) values (1, 2, 900, 10, 1, 2, 'P1', 2, '1')");
  // The snapshot is compared after both calls, so a change made by either of them would show.
  const QStringList antes = Linhas("OFI_PECA_PENDENTE", "CONTADOR");
  // Without the workshop parameter nothing is released.
  EXPECT_TRUE(peca->AtualizaItensRecebidosToyota(1, 2, 900));
  // The parameter is switched on between two identical calls, which leaves the status '1' of the
  // request as the reason why nothing changes the second time.
  db->Exec("insert into OFI_PARAMETRO (EMPRESA, REVENDA, ATUALIZAR_ITEM_PENDENTE) values (1, 2, 'S')");
  // Only requests in status 5 or 6 are handed to the release; this one waits.
  EXPECT_TRUE(peca->AtualizaItensRecebidosToyota(1, 2, 900));
  EXPECT_EQ(Linhas("OFI_PECA_PENDENTE", "CONTADOR"), antes);
}

}  // namespace
