// The last entry invoice of a part or vehicle before a date, followed back along transfers, with
// its ICMS and retained ICMS per unit.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/data/ClientDataSet.h"
#include "tests/general/GeralServerTeste.h"

// Builds small chains of invoices and checks which entry BuscaUltimaNotaCompra ends on and what it
// computes per unit. Capa writes a header, Item a part line for it, and Busca runs the search and
// opens the returned packet as a dataset. A transfer is a pair of notes: an exit with an operation
// number in the sending dealership, and an entry in the receiving one that names that dealership
// and operation. The search hops from the entry to the sender until it meets an ordinary purchase,
// finds nothing, or reaches its limit of hops.
class UltimaNotaCompraTest : public GeralServerTeste {
 protected:
  void SetUp() override {
    GeralServerTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The subtype tells a purchase (N) from a transfer (T), and only a transfer is followed back;
    // S01 is an exit and never counts as an entry.
    db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('E01', 'E', 'N')");
    db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('E02', 'E', 'T')");
    db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('S01', 'S', 'N')");
  }
  // An invoice header; a transfer names the sending dealership and operation.
  void Capa(int revenda, int nota, const char* tipo, const char* entrada, const char* processamento,
            QVariant revOrigem = {}, QVariant operacaoOrigem = {}, const char* status = "F", QVariant operacao = {}) {
    // A typed null, so that omitted operations and origins are bound as integer nulls. Without an
    // origin dealership all the origin columns stay null; with one, the origin note takes the same
    // number as this note.
    const QVariant nulo(QMetaType(QMetaType::Int));
    db->Exec(
        "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, CONTADOR, STATUS, DTA_ENTRADA_SAIDA, DTA_PROCESSAMENTO, OPERACAO, NFE_CHAVE_ACESSO, "
        "EMPRESA_ORIGINAL_TRANS, REVENDA_ORIGINAL_TRANS, NF_ORIGINAL_TRANS, OPERACAO_ORIGINAL_TRANS) values "
        "(1, ?, ?, '1', ?, 1, ?, ?, ?, ?, 'CHAVE', ?, ?, ?, ?)",
        {revenda, nota, tipo, status, entrada, processamento, operacao.isValid() ? operacao : nulo,
         revOrigem.isValid() ? QVariant(1) : nulo, revOrigem.isValid() ? revOrigem : nulo,
         revOrigem.isValid() ? QVariant(nota) : nulo, operacaoOrigem.isValid() ? operacaoOrigem : nulo});
  }
  // A part line: quantity, own ICMS base and value, retained base and value, last-purchase ST base and value.
  int linhas = 0;  // line numbers, distinct across the test's notes
  // The three rates are fixed at 18, 12 and 7, so the rate in a result shows which group of
  // columns it came from. The argument ordem fills ORDEM_TRANSACAO, while ORDEM takes the running
  // line number.
  void Item(int revenda, int nota, const char* tipo, double qtd, double base, double icms, double baseRet,
            double valRet, double baseRetUlt = 0, double valRetUlt = 0, int ordem = 1, int item = 500) {
    db->Exec(
        "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, CONTADOR, ORDEM_TRANSACAO, ITEM_ESTOQUE, QUANTIDADE, BASE_ICMS, VAL_ICMS, "
        "ALIQUOTA_ICMS, VAL_BASE_ICM_RETIDO, VAL_ICMS_RETIDO, ALIQ_ICMS_RETIDO, BASE_ICMS_RET_ULT_COMPRA, "
        "VAL_ICMS_RET_ULT_COMPRA, ALIQ_ICMS_RET_ULT_COMPRA, ORDEM) values (1, ?, ?, '1', ?, 1, ?, ?, ?, ?, ?, 18, "
        "?, ?, 12, ?, ?, 7, ?)",
        {revenda, nota, tipo, ordem, item, qtd, base, icms, baseRet, valRet, baseRetUlt, valRetUlt, ++linhas});
  }
  // By default looks for part 500 up to 31 March 2026. The caller owns the dataset, which works on
  // the returned packet and stays valid after the search.
  std::unique_ptr<TClientDataSet> Busca(int revenda, const char* produto = "500", const char* tipo = "P", int a = 2026,
                                        int m = 3, int d = 31) {
    auto cds = std::make_unique<TClientDataSet>();
    cds->SetData(dm->BuscaUltimaNotaCompra(1, revenda, produto, tipo, EncodeDate(a, m, d)));
    cds->Open();
    return cds;
  }
  static double F(TClientDataSet& c, const char* n) { return c.FieldByName(n)->AsFloat(); }
};

TEST_F(UltimaNotaCompraTest, PecaNuncaCompradaDaPacoteVazio) {
  // The note exists but its only line is for part 501, so a search for 500 must come back empty
  // and not fail.
  Capa(2, 1, "E01", "2026-03-01", "2026-03-01 10:00:00");
  Item(2, 1, "E01", 1, 10, 1.8, 0, 0, 0, 0, 1, 501);
  EXPECT_EQ(Busca(2)->RecordCount(), 0);
}

TEST_F(UltimaNotaCompraTest, CompraNormalTemOIcmsProprioPorUnidade) {
  Capa(2, 1, "E01", "2026-03-01", "2026-03-01 10:00:00");
  Item(2, 1, "E01", 2, 50, 9, 0, 0);
  Capa(2, 2, "E01", "2026-03-05", "2026-03-05 10:00:00");
  Item(2, 2, "E01", 3, 100, 18, 30, 5, 0, 0, 1);
  Item(2, 2, "E01", 1, 10, 1.8, 0, 0, 0, 0, 2, 501);
  Capa(2, 3, "E01", "2026-04-02", "2026-04-02 10:00:00");  // after the date
  Item(2, 3, "E01", 1, 1, 1, 1, 1);
  Capa(2, 4, "E01", "2026-03-06", "2026-03-06 10:00:00", {}, {}, "C");  // cancelled
  Item(2, 4, "E01", 1, 1, 1, 1, 1);
  Capa(2, 5, "S01", "2026-03-07", "2026-03-07 10:00:00");  // an exit
  Item(2, 5, "S01", 1, 1, 1, 1, 1);
  // Only notes 1 and 2 qualify, newest first. The line for part 501 on note 2 adds no row.
  auto c = Busca(2);
  ASSERT_EQ(c->RecordCount(), 2);
  c->First();
  EXPECT_EQ(c->FieldByName("NUMERO_NOTA_FISCAL")->AsInteger(), 2);
  // This is the order given to Item, 1, and not the running line number, which is already 2 for
  // this line.
  EXPECT_EQ(c->FieldByName("ORDEM")->AsInteger(), 1);
  EXPECT_EQ(c->FieldByName("NFE_CHAVE_ACESSO")->AsString(), "CHAVE");
  // Values are divided by the 3 units and rounded to cents: 100 / 3 = 33.33, 18 / 3 = 6, 30 / 3 =
  // 10 and 5 / 3 = 1.67.
  EXPECT_DOUBLE_EQ(F(*c, "BASE_ICMS_ULT_COMPRA"), 33.33);
  EXPECT_DOUBLE_EQ(F(*c, "VAL_ICMS_ULT_COMPRA"), 6);
  EXPECT_DOUBLE_EQ(F(*c, "ALIQ_ICMS_ULT_COMPRA"), 18);
  EXPECT_DOUBLE_EQ(F(*c, "BASE_ICMS_RET_ULT_COMPRA"), 10);
  EXPECT_DOUBLE_EQ(F(*c, "VAL_ICMS_RET_ULT_COMPRA"), 1.67);
  EXPECT_DOUBLE_EQ(F(*c, "ALIQ_ICMS_RET_ULT_COMPRA"), 12);
  c->Next();
  EXPECT_EQ(c->FieldByName("NUMERO_NOTA_FISCAL")->AsInteger(), 1);
  EXPECT_DOUBLE_EQ(F(*c, "BASE_ICMS_ULT_COMPRA"), 0);  // only the first row is adjusted
}

TEST_F(UltimaNotaCompraTest, TransferenciaSemSTSegueAteACompraDaRevendaQueEnviou) {
  // Dealership 1 bought with ST values, then sent the part to dealership 2.
  Capa(1, 7, "E01", "2026-03-02", "2026-03-02 09:00:00");
  Item(1, 7, "E01", 4, 400, 72, 0, 0, 200, 40);
  // Falls between the sender's exit on the 10th and the arrival on the 12th. Skipping it shows
  // that the next search is limited by the date of the exit, not by that of the arrival or the
  // date first asked for.
  Capa(1, 8, "E01", "2026-03-11", "2026-03-11 09:00:00");  // after the transfer left
  Item(1, 8, "E01", 1, 1, 1, 1, 1, 1, 1);
  // The exit needs no part line: it is found through operation 900, which the entry below names as
  // its origin.
  Capa(1, 20, "S01", "2026-03-10", "2026-03-10 10:00:00", {}, {}, "F", 900);
  Capa(2, 20, "E02", "2026-03-12", "2026-03-12 10:00:00", 1, 900);
  Item(2, 20, "E02", 2, 80, 14.4, 0, 0);
  auto c = Busca(2);
  ASSERT_EQ(c->RecordCount(), 1);
  EXPECT_EQ(c->FieldByName("REVENDA")->AsInteger(), 1);
  EXPECT_EQ(c->FieldByName("NUMERO_NOTA_FISCAL")->AsInteger(), 7);
  EXPECT_EQ(c->FieldByName("SUBTIPO_TRANSACAO")->AsString(), "N");
  // The division uses the 4 units of the purchase, not the 2 transferred: 200 / 4 = 50, 40 / 4 =
  // 10, 400 / 4 = 100 and 72 / 4 = 18. The ST figures come from the line's last-purchase columns,
  // since its retained ones are zero.
  EXPECT_DOUBLE_EQ(F(*c, "BASE_ICMS_RET_ULT_COMPRA"), 50);
  EXPECT_DOUBLE_EQ(F(*c, "VAL_ICMS_RET_ULT_COMPRA"), 10);
  EXPECT_DOUBLE_EQ(F(*c, "BASE_ICMS_ULT_COMPRA"), 100);
  EXPECT_DOUBLE_EQ(F(*c, "VAL_ICMS_ULT_COMPRA"), 18);
}

TEST_F(UltimaNotaCompraTest, RemetenteSemEntradaAnteriorDaPacoteVazio) {
  Capa(1, 20, "S01", "2026-03-10", "2026-03-10 10:00:00", {}, {}, "F", 900);
  Capa(2, 20, "E02", "2026-03-12", "2026-03-12 10:00:00", 1, 900);
  Item(2, 20, "E02", 2, 80, 14.4, 0, 0);
  // The transfer itself is not returned as a substitute when the sender has no earlier entry.
  EXPECT_EQ(Busca(2)->RecordCount(), 0);
}

TEST_F(UltimaNotaCompraTest, CicloDeTransferenciasParaNaQuinquagesimaBusca) {
  // The dates close the loop: each entry, of the 15th, is earlier than the exit that leads to it,
  // on the 20th or the 25th, so every hop finds another transfer and only the limit can end the
  // search.
  Capa(1, 10, "S01", "2026-03-20", "2026-03-20 10:00:00", {}, {}, "F", 1);
  Capa(2, 10, "E02", "2026-03-15", "2026-03-21 10:00:00", 1, 1);
  Item(2, 10, "E02", 1, 10, 1, 0, 0);
  Capa(2, 11, "S01", "2026-03-25", "2026-03-25 10:00:00", {}, {}, "F", 2);
  Capa(1, 11, "E02", "2026-03-15", "2026-03-15 10:00:00", 2, 2);
  Item(1, 11, "E02", 1, 10, 1, 0, 0);
  // The trace switch: every search written to the trace file of the session.
  // A working folder of this test's own, so that parallel test processes never see its switch.
  QTemporaryDir trabalho;
  ASSERT_TRUE(trabalho.isValid());
  Aplicacao->SetPastaTrabalho(trabalho.path());
  const QDir pasta(trabalho.path());
  // The existence of this file is the switch, so it is created empty and closed before the search
  // runs.
  QFile chave(pasta.filePath("DEBUGANDO.TXT"));
  ASSERT_TRUE(chave.open(QIODevice::WriteOnly));
  chave.close();
  // The session number is a floating value, so it is formatted without decimals or exponent to
  // match the trace file's name.
  const QString rastro =
      pasta.filePath(QString::number(con->RetornaIDSessaoUsuario(), 'f', 0) + "_SQL_Recursividade.txt");
  auto c = Busca(2);
  // Turns the trace off again before the file it produced is read.
  chave.remove();
  QFile arquivo(rastro);
  ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
  const QString texto = QString::fromUtf8(arquivo.readAll());
  arquivo.close();
  arquivo.remove();
  // The first search is marked 01 and each hop 02, so the limit of 50 counts hops alone. Odd hops
  // search dealership 1 and even ones dealership 2, where the last one stops on note 10.
  EXPECT_EQ(texto.count(" 01 - select"), 1);
  EXPECT_EQ(texto.count(" 02 - select"), 50);
  ASSERT_EQ(c->RecordCount(), 1);
  EXPECT_EQ(c->FieldByName("REVENDA")->AsInteger(), 2);  // the 50th search is in dealership 2
  EXPECT_EQ(c->FieldByName("NUMERO_NOTA_FISCAL")->AsInteger(), 10);
}

TEST_F(UltimaNotaCompraTest, VeiculoContaQuantidadeUm) {
  Capa(2, 30, "E01", "2026-03-03", "2026-03-03 10:00:00");
  // Vehicle lines are in a table of their own and are given no quantity here; the result reports
  // 1, so the values per unit are those of the whole line.
  db->Exec(
      "insert into FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
      "TIPO_TRANSACAO, CONTADOR, ORDEM, VEICULO, VAL_BASE_ICMS, VAL_ICMS, ALIQUOTA_ICMS, VAL_BASE_ICMS_RETIDO, "
      "VAL_ICMS_RETIDO, ALIQ_ICMS_RETIDO) values (1, 2, 30, '1', 'E01', 1, 1, 8001, 50000, 6000, 12, 0, 0, 0)");
  auto c = Busca(2, "8001", "V");
  ASSERT_EQ(c->RecordCount(), 1);
  EXPECT_DOUBLE_EQ(F(*c, "QUANTIDADE"), 1);
  EXPECT_DOUBLE_EQ(F(*c, "BASE_ICMS_ULT_COMPRA"), 50000);
  EXPECT_DOUBLE_EQ(F(*c, "VAL_ICMS_ULT_COMPRA"), 6000);
  EXPECT_DOUBLE_EQ(F(*c, "ALIQ_ICMS_ULT_COMPRA"), 12);
  // The product type selects the table searched, so the vehicle note is not found when a part is
  // asked for.
  EXPECT_EQ(Busca(2, "500", "P")->RecordCount(), 0);
}
