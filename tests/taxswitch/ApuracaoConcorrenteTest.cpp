// A definitive parts run while another user of the database commits stock changes to parts of
// the run: the run ends with the right figures and the other user's changes kept, or refuses
// with a clear message and changes nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "taxswitch/ApuracaoPecas.h"
#include "tests/taxswitch/ApuracaoTeste.h"

namespace {

class ApuracaoConcorrenteTest : public ApuracaoTeste {};

}  // namespace

TEST_F(ApuracaoConcorrenteTest, DefinitivaComOutraConexaoGravandoEstoque) {
  constexpr int n = 1000;
  MuitasPecas(n);
  auto p = Parametros();
  p.BasePecasOriginais = TBasePecasOriginais::CustoMedio;
  p.GeraDefinitiva = true;
  TEmissorNotaAjusteTeste emissor(*con);

  // The other user: a stock movement of one part of the run, committed every few milliseconds.
  std::atomic<bool> parar{false};
  std::map<int, int> entradas;  // committed movements per part
  int recusadas = 0;
  QString erroOutra;
  std::thread outra([&] {
    try {
      TSQLConnection c;
      c.SetDriverName("Firebird");
      c.Params().Add("DataBase=" + db->Path());
      c.Params().Add("User_Name=" + db->User());
      c.Params().Add("Password=" + db->Password());
      c.Params().Add("LockTimeout=0");  // a row the run holds is refused at once
      c.Open();
      TSQLDataSet mov;
      mov.SetSQLConnection(&c);
      mov.SetCommandText(
          "UPDATE PEC_ITEM_REVENDA SET QTD_CONTABIL = QTD_CONTABIL + 1 WHERE EMPRESA = 1 AND REVENDA = 2 AND"
          " ITEM_ESTOQUE = :ITEM");
      for (int k = 0; !parar; ++k) {
        const int item = 1 + (k * 37) % n;
        try {
          c.StartTransaction();
          mov.ParamByName("ITEM").SetAsInteger(item);
          mov.ExecSQL();
          c.Commit();
          ++entradas[item];
        } catch (const ESQLError&) {
          if (c.InTransaction()) c.Rollback();
          ++recusadas;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    } catch (const std::exception& e) {
      erroOutra = QString::fromUtf8(e.what());
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  TApuracaoPecas run(*con, p, &emissor);
  const TResultadoApuracao r = run.Executa();
  parar = true;
  outra.join();
  ASSERT_TRUE(erroOutra.isEmpty()) << erroOutra.toStdString();
  int movimentos = 0;
  for (const auto& [item, qtd] : entradas) movimentos += qtd;
  EXPECT_GT(movimentos, 0) << "the other connection never committed";

  // The other user's changes are all kept, whatever the run did.
  for (const auto& [item, qtd] : entradas)
    EXPECT_EQ(Valor("SELECT QTD_CONTABIL FROM PEC_ITEM_REVENDA WHERE ITEM_ESTOQUE = ?", {item}), 1.0 + qtd)
        << "part " << item;
  EXPECT_FALSE(con->EmTransacao());
  QStringList textos;
  for (const auto& m : r.Mensagens) textos << m.Texto;
  if (!r.Erro) {
    EXPECT_DOUBLE_EQ(r.TotalICMS, n * 17.0);
    EXPECT_EQ(db->Count("PEC_ESTOQUEINICIAL", "VAL_ESTOQUE = 83"), n);
    EXPECT_EQ(db->Count("PEC_ITEM_REVENDA", "VAL_ESTOQUE = 83 AND ORDEM_TRANSACAO = 1"), n);
    EXPECT_EQ(db->Count("FAT_MOVIMENTO_ITEM", "SERIE_NOTA_FISCAL = 'AJST'"), n);
  } else {
    // Refused: a clear message, and nothing of the run written.
    EXPECT_FALSE(textos.join(" ").isEmpty());
    EXPECT_EQ(db->Count("PEC_ESTOQUEINICIAL", "VAL_ESTOQUE = 100"), n);
    EXPECT_EQ(db->Count("PEC_ITEM_REVENDA", "VAL_ESTOQUE = 100 AND ORDEM_TRANSACAO = 0"), n);
    EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA", "SERIE_NOTA_FISCAL = 'AJST'"), 0);
    EXPECT_EQ(db->Count("FAT_MOVIMENTO_ITEM", "SERIE_NOTA_FISCAL = 'AJST'"), 0);
  }
  std::printf("run %s; the other connection committed %d movements, %d refused\n%s\n", r.Erro ? "refused" : "completed",
              movimentos, recusadas, qPrintable(textos.join(" | ")));
}
