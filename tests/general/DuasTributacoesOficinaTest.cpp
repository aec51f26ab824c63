// Workshop part lines consuming entry invoice lines of a dealership under two tax regimes: the
// balances given back and taken, the order's pending part line and the workshop checks.
#include <QFile>
#include <QTemporaryDir>

#include "tests/general/GeralServerTeste.h"

// Exercises the balance that each entry invoice line keeps, and the workshop operations that raise
// or lower it. SetUp switches the two-regime handling on and stores two entries linked to one
// order line; the tests call dm and read the result back with Saldo, row counts or the log file.
// Balances carry over from one call to the next within a test, so the order of calls matters
// there. The later tests cover pending part lines, open attendances and the checks on internal
// orders and on closing by request.
class DuasTributacoesOficinaTest : public GeralServerTeste {
 protected:
  void SetUp() override {
    GeralServerTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(temporaria.isValid());
    // The old value is saved before TMPDIR is pointed at a folder of this test's own, so that a
    // log left by another run cannot affect the checks on the log file.
    tmpAnterior = qgetenv("TMPDIR");
    qputenv("TMPDIR", temporaria.path().toLocal8Bit());
    apl->SetBitributacao(true);
    apl->SetDataProcessamento(EncodeDate(2026, 3, 10));
    // Entry 100 starts with a balance of 3 and entry 101 with 10; the expected balances below are
    // worked out from these two numbers.
    Entrada(100, 1, 3);
    Entrada(101, 1, 10);
    // Order 50, line 1: two units of part 500 of request 1 of contact 30, linked to both entries.
    db->Exec(
        "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, ITEM_ESTOQUE, "
        "QUANTIDADE) values (1, 2, 50, 1, 30, 1, 500, 2)");
    Vinculo(100);
    Vinculo(101);
  }
  void TearDown() override {
    // A variable that was not set reads back as a null array; it is then removed again instead of
    // being left as an empty string.
    if (tmpAnterior.isNull())
      qunsetenv("TMPDIR");
    else
      qputenv("TMPDIR", tmpAnterior);
    GeralServerTeste::TearDown();
  }
  // The entry date is derived from the note number: 100 is 01/01/2026 and 101 the day after, which
  // makes 100 the older entry. The invoiced quantity stays 10 whatever the balance.
  void Entrada(int nota, int ordem, double saldo) {
    db->Exec(
        "insert into PEC_PECA_DUAS_TRIBUTACOES (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, CONTADOR, ITEM_ESTOQUE, ORDEM_ITEM_NF, OPERACAO_ENTRADA_SAIDA, STATUS, QTDE_NOTA, "
        "QTDE_SALDO, DATA_HORA_ENTRADA_SAIDA) values (1, 2, ?, '1', 'E01', 1, 500, ?, 'E', 'F', 10, ?, ?)",
        {nota, ordem, saldo, QDateTime(QDate(2026, 1, 1).addDays(nota - 100), QTime(8, 0))});
  }
  // The series, type, counter and item order must equal the values written by Entrada, since
  // together with the note number they are the key from the order line to its entry.
  void Vinculo(int nota) {
    db->Exec(
        "insert into OFI_PECA_OS_MAISTRIB (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
        "EMPRESA_NOTA_FISCAL_E, REVENDA_NOTA_FISCAL_E, NUMERO_NOTA_FISCAL_E, SERIE_NOTA_FISCAL_E, TIPO_TRANSACAO_E, "
        "CONTADOR_E, ORDEM_ITEM_NF_E) values (1, 2, 50, 1, 30, 1, 1, 2, ?, '1', 'E01', 1, 1)",
        {nota});
  }
  // Filters by note number alone, which is enough because each note is stored here with a single
  // line.
  double Saldo(int nota) {
    return db->Scalar("select QTDE_SALDO from PEC_PECA_DUAS_TRIBUTACOES where NUMERO_NOTA_FISCAL = ?", {nota})
        .toDouble();
  }
  // A log that is missing or cannot be opened gives an empty string, so a check on its text fails
  // normally.
  QString Log() {
    QFile f(TdmGeralServer::ArquivoLogBitributacao());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  // Request 1 of contact 30 matches the keys used by the calls below. alocada is separate from
  // quantidade because the estimate operations move the allocated quantity.
  void Solicitada(int lancamento, int item, double quantidade, double alocada = 0) {
    db->Exec(
        "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, ITEM_ESTOQUE, "
        "QUANTIDADE, QTD_ALOCADA, VAL_UNITARIO) values (1, 2, 30, 1, ?, ?, ?, ?, 12.5)",
        {lancamento, item, quantidade, alocada});
  }
  // Deletes its folder, with the log in it, when the fixture is destroyed, which happens after
  // TearDown has restored TMPDIR.
  QTemporaryDir temporaria;
  QByteArray tmpAnterior;
};

TEST_F(DuasTributacoesOficinaTest, ChaveDesligadaNaoMudaNadaNemEscreveLog) {
  apl->SetBitributacao(false);
  // With the switch off the calls still answer True, so a caller cannot tell from the result that
  // nothing was moved.
  EXPECT_TRUE(dm->ExclusaoItemOS(1, 2, 30, 1, 1));
  EXPECT_TRUE(dm->DevolveItemOS(1, 2, 30, 1, 1, 1));
  dm->SubtraiQuantidadePecPecaDuasTributacoes(1, 2, 100, "1", "E01", 1, 500, 1, 1);
  dm->SomaQuantidadePecPecaDuasTributacoes(1, 2, 100, "1", "E01", 1, 500, 1, 1);
  EXPECT_DOUBLE_EQ(Saldo(100), 3);
  EXPECT_DOUBLE_EQ(Saldo(101), 10);
  EXPECT_EQ(db->Count("OFI_PECA_OS_MAISTRIB"), 2);
  EXPECT_FALSE(QFile::exists(TdmGeralServer::ArquivoLogBitributacao()));
}

TEST_F(DuasTributacoesOficinaTest, DevolucaoArredondaACentavosEVaiParaAPrimeiraEntrada) {
  EXPECT_TRUE(dm->DevolveItemOS(1, 2, 30, 1, 1, 1.256));
  // 1.256 is rounded to 1.26 before it is added: 3 + 1.26 = 4.26. Although both entries are
  // linked, only the first receives the return.
  EXPECT_DOUBLE_EQ(Saldo(100), 4.26);
  EXPECT_DOUBLE_EQ(Saldo(101), 10);
  EXPECT_TRUE(Log().contains("SQL TdmGeralServer.SomaQuantidadePecPecaDuasTributacoes  update "
                             "PEC_PECA_DUAS_TRIBUTACOES set QTDE_SALDO = QTDE_SALDO + 1.26 where EMPRESA = 1"))
      << Log().toStdString();
}

TEST_F(DuasTributacoesOficinaTest, ExclusaoDevolveACadaEntradaERemoveOsVinculos) {
  EXPECT_TRUE(dm->ExclusaoItemOS(1, 2, 30, 1, 1));
  // The line's quantity of 2 goes back in full to each linked entry and is not split: 3 + 2 = 5
  // and 10 + 2 = 12.
  EXPECT_DOUBLE_EQ(Saldo(100), 5);
  EXPECT_DOUBLE_EQ(Saldo(101), 12);
  EXPECT_EQ(db->Count("OFI_PECA_OS_MAISTRIB"), 0);
}

TEST_F(DuasTributacoesOficinaTest, BaixaGuardadaNaoDeixaSaldoNegativo) {
  // Taking 5 from a balance of 3 is refused as a whole, with no partial lowering. Taking exactly 3
  // is accepted and ends at 0.
  EXPECT_FALSE(dm->SubtraiQuantidadeComSaldoPecPecaDuasTributacoes(1, 2, 100, "1", "E01", 1, 500, 1, 5));
  EXPECT_DOUBLE_EQ(Saldo(100), 3);
  EXPECT_TRUE(dm->SubtraiQuantidadeComSaldoPecPecaDuasTributacoes(1, 2, 100, "1", "E01", 1, 500, 1, 3));
  EXPECT_DOUBLE_EQ(Saldo(100), 0);
  // The plain lowering keeps its unguarded form.
  dm->SubtraiQuantidadePecPecaDuasTributacoes(1, 2, 100, "1", "E01", 1, 500, 1, 1);
  EXPECT_DOUBLE_EQ(Saldo(100), -1);
}

TEST_F(DuasTributacoesOficinaTest, OrcamentoConsomeOuDevolveAQuantidadeAlocada) {
  Solicitada(1, 500, 2, 2);
  db->Exec(
      "insert into OFI_ORCAMENTO_MAISTRIB (EMPRESA, REVENDA, NRO_ORCAMENTO, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
      "EMPRESA_NOTA_FISCAL_E, REVENDA_NOTA_FISCAL_E, NUMERO_NOTA_FISCAL_E, SERIE_NOTA_FISCAL_E, TIPO_TRANSACAO_E, "
      "CONTADOR_E, ORDEM_ITEM_NF_E) values (1, 2, 7, 1, 30, 1, 1, 2, 101, '1', 'E01', 1, 1)");
  struct Caso {
    QString Tipo;
    double Saldo;
  };
  // The cases build on each other, so their order matters. With 2 allocated, "S" takes 10 to 8,
  // "E" gives back to 10, and an empty type also gives back, to 12.
  for (const Caso& c : {Caso{"S", 8}, Caso{"E", 10}, Caso{"", 12}}) {
    EXPECT_TRUE(dm->Orcamento_OperacoesNaPecPecaDuasTrib(1, 2, 30, 7, 1, 1, 500, c.Tipo));
    EXPECT_DOUBLE_EQ(Saldo(101), c.Saldo) << c.Tipo.toStdString();
  }
}

TEST_F(DuasTributacoesOficinaTest, PecaPendenteGanhaONumeroDoContadorDaOrdem) {
  Solicitada(1, 500, 2);
  Solicitada(2, 501, 1);
  EXPECT_TRUE(dm->GravaPecaPendenteOS(1, 2, 30, 1, 1, 60, &cb));
  EXPECT_TRUE(dm->GravaPecaPendenteOS(1, 2, 30, 1, 2, 60, &cb));
  // The same request line is used again for another order. Line numbers are counted per order, so
  // 61 starts at 1 while 60 has reached 2.
  EXPECT_TRUE(dm->GravaPecaPendenteOS(1, 2, 30, 1, 1, 61, &cb));
  EXPECT_EQ(db->Count("OFI_PECA_OS", "NRO_OS = 60"), 2);
  EXPECT_EQ(db->Scalar("select max(NRO_LANCAMENTO) from OFI_PECA_OS where NRO_OS = 60").toInt(), 2);
  EXPECT_EQ(db->Scalar("select NRO_LANCAMENTO from OFI_PECA_OS where NRO_OS = 61").toInt(), 1);
  EXPECT_EQ(db->Scalar("select INDTOT from OFI_PECA_OS where NRO_OS = 61").toInt(), 1);
  EXPECT_EQ(db->Scalar("select TIPO_ATENDIMENTO from OFI_PECA_OS where NRO_OS = 61").toString(), QString("1"));
  EXPECT_TRUE(db->Scalar("select KIT from OFI_PECA_OS where NRO_OS = 61").isNull());
  // Part 500 was written twice with quantity 2, once for order 60 and once for 61, so the reserved
  // quantity adds up to 4. Part 501 has its own row.
  EXPECT_DOUBLE_EQ(
      db->Scalar("select ORCADA from PEC_ITEM_AREA where ITEM_ESTOQUE = 500 and AREA = 'OFICINA'").toDouble(), 4);
  // A request line that does not exist writes nothing.
  EXPECT_FALSE(dm->GravaPecaPendenteOS(1, 2, 30, 1, 9, 62, &cb));
  EXPECT_EQ(db->Count("OFI_PECA_OS", "NRO_OS = 62"), 0);
}

// A refused reservation answers False and keeps the line it inserted: the caller's transaction
// decides what becomes of it.
TEST_F(DuasTributacoesOficinaTest, ReservaRecusadaMantemALinhaInseridaParaOChamador) {
  Solicitada(1, 500, 2);
  // The stock move answers -1 (what the reservation gives back when it is refused).
  db->Exec("insert into PEC_ITEM_AREA (EMPRESA, REVENDA, ITEM_ESTOQUE, AREA, ORCADA) values (1, 2, 500, 'OFICINA', -3)");
  // The quantity of 2 added to the prepared -3 gives -1, the same value as a refusal.
  EXPECT_FALSE(dm->GravaPecaPendenteOS(1, 2, 30, 1, 1, 60, &cb));
  EXPECT_EQ(db->Count("OFI_PECA_OS", "NRO_OS = 60"), 1);
  // One string checks line number, part and situation together, showing that the kept line is
  // complete.
  EXPECT_EQ(db->Scalar("select NRO_LANCAMENTO || '/' || ITEM_ESTOQUE || '/' || SITUACAO from OFI_PECA_OS where "
                       "NRO_OS = 60")
                .toString(),
            "1/500/A");
}

TEST_F(DuasTributacoesOficinaTest, AtendimentosAbertosSemOrdem) {
  for (int c : {12, 15, 20, 22})
    db->Exec(
        "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, VENDEDOR, ORIGEM, SITUACAO, DTA_VALIDADE, "
        "CLIENTE_EMISSAO_NF) values (1, 2, ?, 4, 'O', 1, '2026-03-01', 9)",
        {c});
  // Contact 22 now has an order and must drop out of the list. The other three count as open
  // although their validity, 01/03, is before the processing date 10/03.
  db->Exec("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO) values (1, 2, 70, 22)");
  QString contatos;
  EXPECT_TRUE(dm->PossuiAtendimentoAberto(1, 2, 4, "O", contatos, 0));
  EXPECT_EQ(contatos, QString("12, 15, 20"));
  contatos.clear();
  // The attendances carry customer 9, so filtering by 8 finds none, while the 0 above applied no
  // filter.
  EXPECT_FALSE(dm->PossuiAtendimentoAberto(1, 2, 4, "O", contatos, 8));
  EXPECT_EQ(contatos, QString());
}

TEST_F(DuasTributacoesOficinaTest, OrdemInternaAbertaBloqueiaSoOTipoMarcado) {
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, BLOQUEAR_TRAN_OS_INT_ABERTA) values ('V01', 'S')");
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO) values ('V02')");
  // The order holds no chassis itself; it leads to CH9 through contact 40 of the attendance.
  db->Exec("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, CHASSI) values (1, 2, 40, 'CH9')");
  db->Exec(
      "insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, SITUACAO_OS, SERVICO_INTERNO) values "
      "(1, 2, 71, 40, 1, 8)");
  // Starts with a text so that the negative answer below also proves that the message is cleared.
  QString msg = "x";
  EXPECT_FALSE(dm->VeiculoPossuiOSInternaAberta("V02", "CH9", msg));
  EXPECT_EQ(msg, QString());
  EXPECT_TRUE(dm->VeiculoPossuiOSInternaAberta("V01", "CH9", msg));
  EXPECT_EQ(msg, QString("\r\rEmp.Rev. | O.S.\r1.2 | 71"));
  // A blank chassis answers False even for the blocking type V01.
  EXPECT_FALSE(dm->VeiculoPossuiOSInternaAberta("V01", " ", msg));
}

TEST_F(DuasTributacoesOficinaTest, EncerramentoPorSolicitacaoSoParaScania) {
  // The parameter stays 'S' for both calls, so the make alone changes the answer.
  db->Exec("insert into OFI_PARAMETRO (EMPRESA, REVENDA, ENCERRAR_OS_POR_SOLICITACAO) values (1, 2, 'S')");
  apl->SetMarca("FORD");
  EXPECT_FALSE(dm->EncerrarOSPorSolicitacaoScania());
  apl->SetMarca("SCA");
  EXPECT_TRUE(dm->EncerrarOSPorSolicitacaoScania());
}
