// Card and terminal payment lines of a counter attendance and a workshop order, their settlement
// by QR payment items, and the online payment page opened through the recorder instead of a
// browser.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "general/PagamentoQRQuarnClasses.h"
#include "tests/general/WebTeste.h"

namespace {

// Fixture for the payment tests. Its helpers write payment lines, orders, QR items and the links
// between them directly into the tables, all for company 1, branch 2, and the tests then call
// geral on that data. A line counts as settled when its link leads to a QR item with a paid
// STATUS, so a settled case needs all three rows. Page openings are recorded by navegador and
// message boxes by dialogos.
class PagamentosCartaoTest : public WebTeste {
 protected:
  void SetUp() override {
    WebTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // This address and user 7 come back in the payment link, where the tests look for them.
    apl->SetURLQuarnKovo(QStringLiteral("https://web.exemplo/QuarnKovoPrincipal"));
    apl->SetUsuario(7);
    // Conditions 50 and 51 are the terminal ones of this branch and 60 becomes one through its
    // card reference below; 10 and 11, used by the tests as cash, are neither.
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, USA_POSCONECT, CONDICAO_PAGCRE_POSCONECT, "
             "CONDICAO_PAGDEB_POSCONECT) values (1, 2, 'S', 50, 51)");
    db->Exec("insert into FIN_REF_PAGTO_CARTAO (EMPRESA, REVENDA, CONDICAO) values (1, 2, 60)");
  }
  // The days are a QVariant so that a test can store SQL NULL. Lines written with the default
  // contador, ordem and dias differ in SEQUENCIA alone when condition and value are the same.
  void Balcao(int contato, int sequencia, int condicao, double valor, int contador = 1, int ordem = 1,
              const QVariant& dias = 30) {
    db->Exec("insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, SEQUENCIA, CONDICAO, VALOR, "
             "ORIGEM, NRO_DIAS, ORDEM) values (1, 2, ?, ?, ?, ?, ?, 'P', ?, ?)",
             {contato, contador, sequencia, condicao, valor, dias, ordem});
  }
  // ORIGEM 'G' and zero days are fixed here and repeated in LigaOficina; the two must stay equal
  // for a link to find its line.
  void Oficina(int os, const QString& tipo, int sequencia, int condicao, double valor) {
    db->Exec("insert into OFI_FORMA_PAGAMENTO_OS (EMPRESA, REVENDA, NRO_OS, TIPO_SERVICO_OS, SEQUENCIA, CONDICAO, "
             "VALOR, ORIGEM, NRO_DIAS) values (1, 2, ?, ?, ?, ?, ?, 'G', 0)",
             {os, tipo, sequencia, condicao, valor});
  }
  // Ties an order to its contact. The workshop lines hold no contact, so totals by contact depend
  // on this row.
  void Ordem(int os, int contato) {
    db->Exec("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO) values (1, 2, ?, ?)", {os, contato});
  }
  void ItemQR(int contato, int sequencia, int status) {
    db->Exec("insert into FAT_PAGTO_QRQUARN_ITEM (EMPRESA, REVENDA, CONTATO, SEQUENCIA, STATUS) values (1, 2, ?, ?, ?)",
             {contato, sequencia, status});
  }
  // Links a counter line to a QR item by contact, CONTADOR 1, condition and days. The line's own
  // sequence is not part of the link, so condition and days must repeat those of the line, null
  // days included.
  void LigaBalcao(int contato, int condicao, const QVariant& dias, int sequenciaQR) {
    db->Exec("insert into FAT_MEIOSPAGAMENTO_TITULO (EMP_FORMPAG, REV_FORMPAG, CONTATO_FORMPAG, CONTADOR_FORMPAG, "
             "CONDICAO_FORMPAG, NRO_DIAS_FORMPAG, EMP_QRQUARN, REV_QRQUARN, CONTATO_QRQUARN, SEQUENCIA_QRQUARN) "
             "values (1, 2, ?, 1, ?, ?, 1, 2, ?, ?)",
             {contato, condicao, dias, contato, sequenciaQR});
  }
  // The order line is identified by order, service type and condition; the contact has to be given
  // separately because it belongs to the QR item.
  void LigaOficina(int os, const QString& tipo, int condicao, int contatoQR, int sequenciaQR) {
    db->Exec("insert into FAT_MEIOSPAGAMENTO_TITULO (EMP_FORMPAG_OS, REV_FORMPAG_OS, NRO_OS, TIPO_SERVICO_OS, "
             "CONDICAO_FORMPAG_OS, ORIGEM_OS, NRO_DIAS_FORMPAG_OS, EMP_QRQUARN, REV_QRQUARN, CONTATO_QRQUARN, "
             "SEQUENCIA_QRQUARN) values (1, 2, ?, ?, ?, 'G', 0, 1, 2, ?, ?)",
             {os, tipo, condicao, contatoQR, sequenciaQR});
  }
  // The payment request the link of the last page opened carries.
  QJsonObject PedidoDoLink() {
    const QString url = navegador->UltimaChamada().Endereco;
    const qsizetype p = url.indexOf("/#/externallogin?token=");
    // The token starts 23 characters after the position found, the length of the marker text. Line
    // breaks are removed before the Base64 is decoded into JSON. Should the marker be missing,
    // decoding yields an empty object and the pathFrontend check fails.
    const QJsonObject dados =
        QJsonDocument::fromJson(QByteArray::fromBase64(url.mid(p + 23).remove("\r\n").toLatin1())).object();
    EXPECT_EQ(dados.value("pathFrontend").toString(), QStringLiteral("meios-de-pagamento"));
    return dados.value("data").toObject();
  }
};

TEST_F(PagamentosCartaoTest, TerminalCounterLinesSumIdenticalLinesOnce) {
  Balcao(100, 1, 50, 300);          // POS credit condition
  Balcao(100, 2, 50, 300);          // identical line: counted once
  Balcao(100, 3, 60, 200, 1, 2);    // a condition with a card reference
  Balcao(100, 4, 10, 150, 1, 3);    // cash
  Balcao(100, 5, 11, 50.25, 1, 4);  // cash
  // 300 counted once plus 200 gives 500; the cash lines give 150 + 50.25 = 200.25. The kind " B"
  // with a leading blank works like "B".
  EXPECT_DOUBLE_EQ(geral->ValorCondicoesPosConnect(1, 2, 100, 999, "B", 0, ""), 500);
  EXPECT_DOUBLE_EQ(geral->ValorCondicoesNaoSaoCondicoesConnect(1, 2, 100, " B", ""), 200.25);
  // Another kind: the total given back, and nothing that is not a terminal line.
  EXPECT_DOUBLE_EQ(geral->ValorCondicoesPosConnect(1, 2, 100, 999, "X", 0, ""), 999);
  EXPECT_DOUBLE_EQ(geral->ValorCondicoesNaoSaoCondicoesConnect(1, 2, 100, "X", ""), 0);
  // An empty kind is handled like an unknown one: the total passed in comes back.
  EXPECT_DOUBLE_EQ(geral->ValorCondicoesPosConnect(1, 2, 100, 999, "", 0, ""), 999);

  // With the integration off only the card reference makes a terminal line.
  db->Exec("update GER_REVENDA set USA_POSCONECT = 'N' where EMPRESA = 1 and REVENDA = 2");
  // The 50 lines stop counting and the 200 of condition 60 remains.
  EXPECT_DOUBLE_EQ(geral->ValorCondicoesPosConnect(1, 2, 100, 0, "B", 0, ""), 200);
  // A POS condition not set: no line passes the comparison.
  db->Exec("update GER_REVENDA set CONDICAO_PAGDEB_POSCONECT = null where EMPRESA = 1 and REVENDA = 2");
  // The cash lines are still there, but in SQL a comparison with NULL is not true, so the earlier
  // 200.25 becomes 0.
  EXPECT_DOUBLE_EQ(geral->ValorCondicoesNaoSaoCondicoesConnect(1, 2, 100, "B", ""), 0);
}

TEST_F(PagamentosCartaoTest, WorkshopLinesOfTheOrderAndOfTheContact) {
  Ordem(7, 100);
  Ordem(8, 100);
  Ordem(9, 200);
  Oficina(7, "CLI", 1, 51, 400);
  Oficina(7, "GAR", 1, 51, 70);
  Oficina(7, "CLI", 2, 10, 90);
  Oficina(8, "CLI", 1, 10, 10);
  Oficina(9, "CLI", 1, 10, 1000);  // another contact's order
  // Order and service type both narrow the sum: the 70 under GAR and the 90 paid by condition 10
  // stay out, leaving 400. Type INT has no lines and gives 0.
  EXPECT_DOUBLE_EQ(geral->ValorCondicoesPosConnect(1, 2, 0, 0, "O", 7, "CLI"), 400);
  EXPECT_DOUBLE_EQ(geral->ValorCondicoesPosConnect(1, 2, 0, 0, "O", 7, "INT"), 0);
  // Here the contact selects the lines, across its orders 7 and 8: 90 + 10 = 100. The service type
  // has no effect on this sum.
  EXPECT_DOUBLE_EQ(geral->ValorCondicoesNaoSaoCondicoesConnect(1, 2, 100, "O", "ignored"), 100);

  EXPECT_FALSE(geral->CondicoesPosConnectPagamentoCompleto(1, 2, 100, "O", "CLI"));
  // A link alone settles nothing: the item it points to has STATUS 2, and the answer turns true
  // when that becomes 5.
  LigaOficina(7, "CLI", 51, 100, 1);
  ItemQR(100, 1, 2);  // not yet paid
  EXPECT_FALSE(geral->CondicoesPosConnectPagamentoCompleto(1, 2, 100, "O", "CLI"));
  db->Exec("update FAT_PAGTO_QRQUARN_ITEM set STATUS = 5 where CONTATO = 100 and SEQUENCIA = 1");
  EXPECT_TRUE(geral->CondicoesPosConnectPagamentoCompleto(1, 2, 100, "O", "CLI"));
  // The GAR line of the same order is still open.
  EXPECT_FALSE(geral->CondicoesPosConnectPagamentoCompleto(1, 2, 100, "O", "GAR"));
  // An unknown kind is never reported as complete, unlike a counter contact without terminal
  // lines.
  EXPECT_FALSE(geral->CondicoesPosConnectPagamentoCompleto(1, 2, 100, "X", "CLI"));
}

TEST_F(PagamentosCartaoTest, CounterSettlementByQrItems) {
  // No terminal line at all: complete.
  Balcao(300, 1, 10, 100);
  EXPECT_TRUE(geral->CondicoesPosConnectPagamentoCompleto(1, 2, 300, "B", ""));

  Balcao(100, 1, 50, 300);
  // Null days are stored in the line and again in its link below, and the two must still be
  // matched, although a plain SQL equality of two nulls would not be true.
  Balcao(100, 2, 60, 200, 1, 2, QVariant(QMetaType(QMetaType::Int)));  // a line without days
  EXPECT_FALSE(geral->CondicoesPosConnectPagamentoCompleto(1, 2, 100, "B", ""));
  LigaBalcao(100, 50, 30, 1);
  LigaBalcao(100, 60, QVariant(QMetaType(QMetaType::Int)), 2);
  // STATUS 3 already counts as paid: this item keeps it to the end, and the contact is complete
  // once item 2 reaches 5.
  ItemQR(100, 1, 3);
  EXPECT_FALSE(geral->CondicoesPosConnectPagamentoCompleto(1, 2, 100, "B", ""));  // item 2 missing
  ItemQR(100, 2, 4);
  EXPECT_FALSE(geral->CondicoesPosConnectPagamentoCompleto(1, 2, 100, "B", ""));  // item 2 not paid
  db->Exec("update FAT_PAGTO_QRQUARN_ITEM set STATUS = 5 where CONTATO = 100 and SEQUENCIA = 2");
  EXPECT_TRUE(geral->CondicoesPosConnectPagamentoCompleto(1, 2, 100, "B", ""));

  EXPECT_TRUE(geral->CondicaoReferenciaPagtoCartao(1, 2, 60));
  EXPECT_FALSE(geral->CondicaoReferenciaPagtoCartao(1, 2, 50));
  // The card reference belongs to a branch, so condition 60 is not one in 1/3.
  EXPECT_FALSE(geral->CondicaoReferenciaPagtoCartao(1, 3, 60));
}

TEST_F(PagamentosCartaoTest, OnlinePaymentOpensTheSignedInPageAndReadsTheQrItems) {
  db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DEPARTAMENTO) values (1, 2, 100, 4)");
  ItemQR(100, 1, 2);
  // The kind is sent trimmed, " B" arriving as 'B'. The first amount, 1250.5, travels as
  // ValorTotal and the second, 800.25, as Valor. The result is false because the contact's item
  // has STATUS 2.
  EXPECT_FALSE(geral->PagamentOnline(1, 2, 100, 55, " B", "CLI", 1250.5, 800.25, "TROCA DE OLEO", false));
  ASSERT_EQ(navegador->CallCount(), 1);
  EXPECT_EQ(navegador->UltimaChamada().Tipo, TChamadaProgramaExterno::tpAbreEndereco);
  EXPECT_TRUE(navegador->UltimaChamada().Endereco.startsWith("https://web.exemplo/QuarnKovoPrincipal/#/externallogin"));
  // Reads the link back through the class's own FromJson, so the names written into the request
  // must be the ones that class reads.
  const QJsonObject pedido = PedidoDoLink();
  TInicializaPagamentoQRQuarn lido;
  lido.FromJson(pedido);
  EXPECT_EQ(lido.Empresa, 1);
  EXPECT_EQ(lido.Revenda, 2);
  EXPECT_EQ(lido.Contato, 100);
  EXPECT_EQ(lido.Cliente, 55);
  EXPECT_EQ(lido.TipoAtendimento, QLatin1Char('B'));
  EXPECT_EQ(lido.TipoServicoOS, QStringLiteral("CLI"));
  EXPECT_EQ(lido.SolicitacoesOs, QStringLiteral("TROCA DE OLEO"));
  EXPECT_EQ(lido.Tipo, QStringLiteral("Q"));
  EXPECT_EQ(lido.Subtipo, QStringLiteral("Q"));
  EXPECT_DOUBLE_EQ(lido.Valor, 800.25);
  EXPECT_EQ(lido.Departamento, 4);
  EXPECT_EQ(lido.Usuario, 7);
  EXPECT_DOUBLE_EQ(lido.ValorTotal, 1250.5);
  // The waiting box, bounded.
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Kind, TDialogCall::dkTimed);
  // The box closes by itself after the number of seconds held in the module's public setting.
  EXPECT_EQ(dialogos->LastCall().Seconds, geral->iPbEsperaPagamentoOnline);

  // Paid (STATUS 3 or 5).
  db->Exec("update FAT_PAGTO_QRQUARN_ITEM set STATUS = 3 where CONTATO = 100");
  EXPECT_TRUE(geral->PagamentOnline(1, 2, 100, 55, "B", "CLI", 1250.5, 800.25, "", false));
  // The department of a contact without CRM row, and of no contact.
  ItemQR(101, 1, 5);
  EXPECT_TRUE(geral->PagamentOnline(1, 2, 101, 55, "", "", 10, 10, "", false));
  // A contact that is given but has no CAC_CONTATO row sends department -1, whereas contact 0
  // sends 0.
  EXPECT_EQ(PedidoDoLink().value("Departamento").toInt(), -1);
  // An empty kind is sent as a string holding one null character, not as an empty string.
  EXPECT_EQ(PedidoDoLink().value("TipoAtendimento").toString(), QString(QChar(0)));
  EXPECT_FALSE(geral->PagamentOnline(1, 2, 0, 55, "B", "", 10, 10, "", false));
  EXPECT_EQ(PedidoDoLink().value("Departamento").toInt(), 0);
}

TEST_F(PagamentosCartaoTest, OnlinePaymentAtTheCashDeskNeedsEveryTerminalLineSettled) {
  Balcao(100, 1, 50, 300);
  LigaBalcao(100, 50, 30, 1);
  ItemQR(100, 1, 1);
  ItemQR(100, 2, 5);  // another item paid does not settle the line
  // With the last argument true, one paid item is not enough: the line of 300 is linked to item 1,
  // so the paid item 2 changes nothing until item 1 is paid as well.
  EXPECT_FALSE(geral->PagamentOnline(1, 2, 100, 55, "B", "", 300, 300, "", true));
  db->Exec("update FAT_PAGTO_QRQUARN_ITEM set STATUS = 5 where CONTATO = 100 and SEQUENCIA = 1");
  EXPECT_TRUE(geral->PagamentOnline(1, 2, 100, 55, "B", "", 300, 300, "", true));
}

TEST_F(PagamentosCartaoTest, NegativeAmountOpensNothing) {
  // One cent below zero is enough to stop the call before the page is opened; the warning is the
  // only dialog.
  EXPECT_FALSE(geral->PagamentOnline(1, 2, 100, 55, "B", "", 10, -0.01, "", false));
  EXPECT_EQ(navegador->CallCount(), 0);
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Type, mtWarning);
  EXPECT_EQ(dialogos->LastCall().Text, QStringLiteral("Valor inválido! Verifique os valores da condição do tipo Q."));
}

TEST_F(PagamentosCartaoTest, WaitThatRunsOutUnpaidIsToldAndPageThatDoesNotOpenSkipsTheWait) {
  int esperas = 0;
  geral->iPbEsperaPagamentoOnline = 120;
  // Stands in for the waiting box, so that the test does not wait and the warnings are the only
  // dialogs counted. Returning true says that the time ran out.
  geral->AguardaPagamentoOnline = [&](int segundos) {
    ++esperas;
    EXPECT_EQ(segundos, 120);
    return true;  // the bound ran out
  };
  EXPECT_FALSE(geral->PagamentOnline(1, 2, 100, 55, "B", "", 10, 10, "", false));
  EXPECT_EQ(esperas, 1);
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Type, mtWarning);
  // The 120 seconds are shown to the user as 2 minutes.
  EXPECT_TRUE(dialogos->LastCall().Text.startsWith("O tempo de espera do pagamento (2 minutos) terminou"));

  // Paid while the wait ran out: nothing to tell.
  dialogos->Clear();
  // The wait runs out again, but the item now has STATUS 3 and the result follows the table, so no
  // warning appears.
  ItemQR(100, 1, 3);
  EXPECT_TRUE(geral->PagamentOnline(1, 2, 100, 55, "B", "", 10, 10, "", false));
  EXPECT_EQ(dialogos->CallCount(), 0);

  // The page does not open: no wait, the database decides.
  dialogos->Clear();
  // Makes the next opening fail. The wait count stays at 2, and the call still returns true
  // because the item is already paid.
  navegador->PushResultado(ResultadoInicioSemAssociacao);
  EXPECT_TRUE(geral->PagamentOnline(1, 2, 100, 55, "B", "", 10, 10, "", false));
  EXPECT_EQ(esperas, 2);
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Text, QStringLiteral("Não foi possível abrir a página de pagamento no navegador."));
}

}  // namespace
