// The adjustment invoice on a real database: header, lines, totals, operations and contact as
// written for a non-printable and a printable dealership, the CFOP check and its log, and every
// failing write ending with nothing of the invoice left.
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "platform/ui/ScriptedDialogs.h"
#include "taxswitch/EmissorNotaAjustePadrao.h"
#include "taxswitch/NotaAjuste.h"
#include "tests/general/GeralServerTeste.h"

// Takes the invoice through its whole cycle: CriaNotaAjuste opens a transaction on con and writes
// the header, operations and contact, IncluiItemNotaAjuste adds lines, and FechaNotaAjuste writes
// the totals and commits, or rolls back once Erro is set. SetUp seeds the tax and CFOP tables and
// fills dados, which a test may alter before building the invoice from it. Row counts through db
// see committed data alone, so they show nothing of an invoice still open on con. Messages meant
// for the user are read back from the scripted dialogs, log files from the temporary folder.
class NotaAjusteTest : public GeralServerTeste {
 protected:
  void SetUp() override {
    GeralServerTeste::SetUp();
    // A skip or a fatal failure in the base SetUp returns from that function alone, so it has to
    // be tested here before the inserts go to a database that may not be ready.
    if (IsSkipped() || HasFatalFailure()) return;
    // MODELO_NFPECAS 10 leads to form 10 of the next insert, whose SERIE '3' is what the printable
    // invoices are expected to carry.
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, UF, CLIENTE, MODELO_NFPECAS) values (1, 2, 'SC', 900, 10)");
    db->Exec("insert into GER_FORMULARIO_CAPA (EMPRESA, FORMULARIO, NF_E, SERIE) values (1, 10, 'S', '3')");
    db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, UF) values (900, 'REVENDA', 'J', 'SC')");
    // CFOP by the part's own exit code (60); parts with exit code 70 have none.
    db->Exec("insert into FAT_TRANSACAO_CFOP values (1, 1, 2, 'AJI', 'D', 'P', 60, 5949)");
    // Exit code 60 becomes tax code 41 on the written line, while the CFOP 5949 is still looked up
    // by the 60.
    db->Exec("insert into FAT_TRANSACAO_TRIBUTACAO values (1, 1, 2, 'AJI', 60, 41, null)");
    db->Exec("insert into FAT_TRANSACAO_TRIBUTACAO values (2, 1, 2, 'AJI', null, 70, null)");
    // Both standard parts share exit code 60, so each of their lines gets tax code 41 and CFOP
    // 5949.
    Peca(100, 60);
    Peca(200, 60);
    apl->SetUFRevenda("SC");
    apl->SetClienteRevenda(900);
    dados.Empresa = 1;
    dados.Revenda = 2;
    dados.TipoTransacao = "AJI";
    dados.Departamento = 4;
    dados.ViaTransporte = 1;
    // The invoice date and the cut-over date are one day apart on purpose: the checks can then
    // tell which of the two a column was filled from.
    dados.DataNota = EncodeDate(2021, 6, 30);
    dados.DataCorte = EncodeDate(2021, 7, 1);
    dados.ClienteRevenda = 900;
    dados.UFRevenda = "SC";
    dados.PastaTrabalho = pasta.path();
    dados.ArquivoErros = QDir(pasta.path()).filePath("LogSubstTribt_teste.txt");
  }
  // The entry code is fixed at 10; the exit code is what the tests vary, because 60 has a CFOP
  // mapping and 70 starts without one.
  void Peca(int item, int codSaida) {
    db->Exec(
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, CODIGO_TRIBUTACAO_E, CODIGO_TRIBUTACAO_S) values "
        "(1, ?, 10, ?)",
        {item, codSaida});
  }
  // A file that cannot be opened reads as empty, so an isEmpty check also holds when no log was
  // ever written.
  QString Arquivo(const QString& nome) {
    QFile f(QDir(pasta.path()).filePath(nome));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
  }
  // Counts cannot be negative, so a sum of 0 proves both tables empty.
  int NotasNoBanco() { return db->Count("FAT_MOVIMENTO_CAPA") + db->Count("FAT_MOVIMENTO_ITEM"); }
  // Adds up the tables one invoice writes to. The counter table GER_NUMERADOR is not included;
  // tests that care about drawn numbers count it separately.
  int RestosDaNota() {
    return NotasNoBanco() + db->Count("GER_OPERACAO") + db->Count("FAT_OPERACAO") + db->Count("CAC_CONTATO");
  }
  // Records the dialogs raised during a test, so their number, type and text can be checked
  // without a user.
  TScriptedDialogsScope dialogos;
  // Neither Imprime nor UsaNFe is set by the fixture; the tests of the printable invoice switch
  // both on before they construct it.
  TDadosNotaAjuste dados;
};

// Follows one invoice of two lines from creation to commit, then reads every table it wrote
// through a connection of its own.
TEST_F(NotaAjusteTest, NotaNaoImprimivelGravaCapaItensTotaisEContato) {
  // This row is the source of the contact's AJ, S1 and 3 checked further down.
  db->Exec(
      "insert into OFI_PARAMETRO (EMPRESA, REVENDA, TIPO_CONTATO, SUB_TIPO_CONTATO, FORMA_CONTATO) values "
      "(1, 2, 'AJ', 'S1', 3)");
  // Has to come back as 'S' in INTEGRA_SPED_PIS_COFINS.
  dados.IntegraPisCofins = true;
  TNotaAjuste nota(*con, *dm, dados);
  ASSERT_TRUE(nota.CriaNotaAjuste()) << nota.MensagemErro().toStdString();
  // The transaction stays open between the calls, so header, lines and totals are committed or
  // lost together.
  EXPECT_TRUE(con->EmTransacao());
  EXPECT_EQ(nota.iPvNrNotaAjuste, 1);
  EXPECT_EQ(nota.sPvSerieNfAjuste, "AJST");
  EXPECT_EQ(nota.sPvContador, "1");
  ASSERT_TRUE(nota.IncluiItemNotaAjuste(100, 1, 8, 12.35));
  // 82.30 * 0.15 is 12.345 and has to be stored as 12.35. Without the rounding the total would be
  // 24.695 and not 24.70.
  ASSERT_TRUE(nota.IncluiItemNotaAjuste(200, 2, 8, 82.30 * 0.15));  // same order, other part
  EXPECT_EQ(nota.Linhas(), 2);
  EXPECT_DOUBLE_EQ(nota.TotalICMS(), 24.70);
  // Nothing is visible outside the invoice's transaction before the end.
  EXPECT_EQ(NotasNoBanco(), 0);
  // Writes the totals to the header and commits; from here on other connections can see the
  // invoice.
  ASSERT_TRUE(nota.FechaNotaAjuste()) << nota.MensagemErro().toStdString();
  EXPECT_FALSE(con->EmTransacao());
  EXPECT_TRUE(nota.Comitada());

  // A new connection shares no transaction with con, so whatever it finds has really been
  // committed.
  QSqlDatabase c = db->OpenConnection();
  QSqlQuery q(c);
  ASSERT_TRUE(q.exec(
      "select TIPO_TRANSACAO, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, CONTADOR, DTA_ENTRADA_SAIDA, DTA_DOCUMENTO, "
      "MODALIDADE, STATUS, CANCELAR, VIA_TRANSPORTE, FATOPERACAO, CAIXA, CLIENTE, DEPARTAMENTO, OPERACAO, USUARIO, "
      "CONTATO, DTA_PROCESSAMENTO, INTEGRA_SPED_PIS_COFINS, INTEGRACAO_LIVRO_FISCAL, SOMA_ICMRET_CUSTO, UF_CLIENTE, "
      "FORMULARIO, TOT_MERCADORIA, TOT_NOTA_FISCAL, VAL_OUTROS_ICMS, VAL_ICMS, TOT_CUSTO_MEDIO, "
      "TOT_CUSTO_MEDIO_SEM_ICMSRET from FAT_MOVIMENTO_CAPA"));
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toString(), "AJI");
  EXPECT_EQ(q.value(1).toInt(), 1);
  EXPECT_EQ(q.value(2).toString(), "AJST");
  EXPECT_EQ(q.value(3).toInt(), 1);
  EXPECT_EQ(q.value(4).toDate(), QDate(2021, 6, 30));
  EXPECT_EQ(q.value(5).toDate(), QDate(2021, 6, 30));
  // trimmed() takes off the blanks that pad a fixed-length CHAR column; without it a one-letter
  // value could compare unequal.
  EXPECT_EQ(q.value(6).toString().trimmed(), "V");
  EXPECT_EQ(q.value(7).toString().trimmed(), "F");
  EXPECT_EQ(q.value(8).toString().trimmed(), "E");
  EXPECT_EQ(q.value(9).toInt(), 1);
  // The header must point at the rows written along with it: FATOPERACAO here, OPERACAO and
  // CONTATO below are compared with the numbers the object kept.
  EXPECT_EQ(q.value(10).toInt(), nota.FatOperacao);
  EXPECT_TRUE(q.value(11).isNull());
  EXPECT_EQ(q.value(12).toInt(), 900);
  EXPECT_EQ(q.value(13).toInt(), 4);
  EXPECT_EQ(q.value(14).toInt(), nota.Operacao);
  EXPECT_EQ(q.value(15).toInt(), 0);
  EXPECT_EQ(q.value(16).toInt(), nota.NrContato);
  // The processing date is the cut-over date, 01/07, whereas the two document dates above are the
  // invoice date, 30/06.
  EXPECT_EQ(q.value(17).toDateTime().date(), QDate(2021, 7, 1));
  EXPECT_EQ(q.value(18).toString().trimmed(), "S");
  EXPECT_EQ(q.value(19).toString().trimmed(), "N");
  EXPECT_EQ(q.value(20).toString().trimmed(), "N");
  EXPECT_EQ(q.value(21).toString(), "SC");
  // A non-printable invoice takes its number from its own counter, so no form is recorded.
  EXPECT_TRUE(q.value(22).isNull());
  // Columns 23 to 28 are the six totals. VAL_ICMS, index 26, stays 0 because the adjustment is
  // booked under VAL_OUTROS_ICMS; the other five hold 12.35 + 12.35 = 24.70.
  for (int i = 23; i <= 28; ++i) {
    const double esperado = i == 26 ? 0.0 : 24.70;
    EXPECT_DOUBLE_EQ(q.value(i).toDouble(), esperado) << i;
  }

  ASSERT_TRUE(q.exec(
      "select ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_TOTAL_REAL_ITEM, VAL_TOTAL_NOTA_ITEM, VAL_OUTROS, VAL_CUSTO_MEDIO, "
      "VAL_CUSTO_MEDIO_SEM_ICMSRET, ATUALIZA_DEMANDA, CALCULADO, CONFERENCIA, ORDEM_TRANSACAO, CODTRIBUTACAO_ITEM, "
      "CODFISCAL_OPERACAO, BASE_ICMS, VAL_ICMS, CONTADOR, SERIE_NOTA_FISCAL from FAT_MOVIMENTO_ITEM order by ORDEM"));
  for (int ordem = 1; ordem <= 2; ++ordem) {
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), ordem);
    EXPECT_EQ(q.value(1).toInt(), ordem * 100);
    // An adjustment line moves value and no stock, so its quantity is 0.
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 0);
    // Five value columns repeat the line amount. For the second line this also proves that 12.345
    // was rounded on the line itself and not just in the total.
    for (int i = 3; i <= 7; ++i) EXPECT_DOUBLE_EQ(q.value(i).toDouble(), 12.35) << i;
    EXPECT_EQ(q.value(8).toString().trimmed(), "N");
    EXPECT_EQ(q.value(9).toString().trimmed(), "F");
    EXPECT_EQ(q.value(10).toString().trimmed(), "N");
    // The 8 is the third argument of IncluiItemNotaAjuste; both lines may share it because ORDEM
    // keeps them apart.
    EXPECT_EQ(q.value(11).toInt(), 8);
    EXPECT_EQ(q.value(12).toInt(), 41);  // exit code 60 turned by the transaction
    // Found by the part's exit code 60, not by the 41 stored beside it.
    EXPECT_EQ(q.value(13).toInt(), 5949);
    EXPECT_DOUBLE_EQ(q.value(14).toDouble(), 0);
    EXPECT_DOUBLE_EQ(q.value(15).toDouble(), 0);
    EXPECT_EQ(q.value(16).toInt(), 1);
    EXPECT_EQ(q.value(17).toString(), "AJST");
  }

  ASSERT_TRUE(q.exec("select DES_OPERACAO, USUARIO, DTA_OPERACAO from GER_OPERACAO"));
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toString(), "AJUSTE INDIVIDUAL INVENTARIO");
  EXPECT_EQ(q.value(1).toInt(), 0);
  EXPECT_EQ(q.value(2).toDateTime().date(), QDate(2021, 7, 1));
  // The number held in the header has to match exactly one row, otherwise the invoice would refer
  // to an operation that does not exist.
  EXPECT_EQ(db->Count("FAT_OPERACAO", "OPERACAO = ?", {nota.FatOperacao}), 1);

  ASSERT_TRUE(q.exec(
      "select SITUACAO, DES_CONTATO, ATIVO_PASSIVO, DEPARTAMENTO, TIPO_CONTATO, SUB_TIPO_CONTATO, FORMA_CONTATO, "
      "USUARIO_ABRIU, USUARIO_ENCAMINHADO_ORIGINAL, USUARIO_ENCAMINHADO, CLIENTE, ORIGEM, DTA_CONTATO from "
      "CAC_CONTATO"));
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toString().trimmed(), "F");
  EXPECT_EQ(q.value(1).toString(), "AJUSTE INVENTARIO - PROCESSO S.T.");
  EXPECT_EQ(q.value(2).toString().trimmed(), "P");
  EXPECT_EQ(q.value(3).toInt(), 4);
  EXPECT_EQ(q.value(4).toString(), "AJ");
  EXPECT_EQ(q.value(5).toString(), "S1");
  EXPECT_EQ(q.value(6).toInt(), 3);
  EXPECT_EQ(q.value(7).toInt(), 0);
  EXPECT_EQ(q.value(8).toInt(), 0);
  EXPECT_EQ(q.value(9).toInt(), 0);
  EXPECT_EQ(q.value(10).toInt(), 900);
  EXPECT_EQ(q.value(11).toString().trimmed(), "E");
  // The contact carries the day of the run, unlike the operation above, which is dated with the
  // cut-over.
  EXPECT_EQ(q.value(12).toDateTime().date(), QDate::currentDate());
  // The number came from the counter kept under "AJUSTE_INDIVIDUAL" / "FAT_MOVIMENTO_CAPA".
  TNotaAjuste segunda(*con, *dm, dados);
  // The first invoice committed its counter, so the next number is 2. DesfazNotaAjuste then ends
  // the transaction this second invoice opened.
  ASSERT_TRUE(segunda.CriaNotaAjuste());
  EXPECT_EQ(segunda.iPvNrNotaAjuste, 2);
  segunda.DesfazNotaAjuste();
}

// No OFI_PARAMETRO row exists here. The contact must still be written, with its three type columns
// null instead of filled with a default.
TEST_F(NotaAjusteTest, RevendaSemParametroDaOficinaTemContatoSemTipo) {
  TNotaAjuste nota(*con, *dm, dados);
  ASSERT_TRUE(nota.CriaNotaAjuste());
  ASSERT_TRUE(nota.FechaNotaAjuste());  // no lines: the header, operations and contact stay
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA"), 1);
  EXPECT_EQ(db->Count("CAC_CONTATO", "TIPO_CONTATO is null and SUB_TIPO_CONTATO is null and FORMA_CONTATO is null"), 1);
}

TEST_F(NotaAjusteTest, VerificaMapeamentoCFOPGravaUmaLinhaPorPecaSemCFOP) {
  // Two parts whose exit code 70 has no CFOP, to show that the check reports each part and not
  // each code.
  Peca(300, 70);
  Peca(400, 70);
  TNotaAjuste nota(*con, *dm, dados);
  QStringList mostrados;
  nota.AoMostrarItem = [&](const QString& pub) { mostrados << pub; };
  QStringList rotulos;
  // Puts the visible flag and the text in one string, so "-Verifica..." as the last entry means
  // the label was hidden when the check ended.
  nota.AoMostrarRotulo = [&](bool v, const QString& t) { rotulos << (v ? "+" : "-") + t; };
  EXPECT_TRUE(nota.VerificaMapeamentoCFOP(QList<TItemVerificaCFOP>{{100, "P100"}, {200, "P200"}}));
  EXPECT_FALSE(nota.Erro);
  EXPECT_TRUE(Arquivo("LogCFOP.txt").isEmpty());

  // The mapped part stands between two unmapped ones: the check has to go on after the first miss
  // and must not log P100.
  EXPECT_FALSE(nota.VerificaMapeamentoCFOP(QList<TItemVerificaCFOP>{{300, "P300"}, {100, "P100"}, {400, "P400"}}));
  EXPECT_TRUE(nota.Erro);
  const QString log = Arquivo("LogCFOP.txt");
  EXPECT_EQ(log.count("[Erro 2251]"), 2);
  EXPECT_TRUE(log.contains(
      "] : [Erro 2251] O item [P300 Cód Interno: 300] do Cód Tributação [70] não possui CFOP mapeado para esta "
      "Empresa [1] e Revenda [2] e esta Transacao [AJI]. \r\n Não é possível emitir a nota fiscal."))
      << log.toStdString();
  EXPECT_TRUE(log.contains("[P400 Cód Interno: 400]"));
  EXPECT_FALSE(log.contains("P100"));
  EXPECT_EQ(mostrados.last(), "P400");
  EXPECT_EQ(rotulos.last(), "-Verifica Mapeamento do CFOP.");
  // The check writes no invoice rows and, as the next count shows, draws no number.
  EXPECT_EQ(RestosDaNota(), 0);
  EXPECT_EQ(db->Count("GER_NUMERADOR"), 0);
  // The CFOP log only grows.
  nota.VerificaMapeamentoCFOP(QList<TItemVerificaCFOP>{{300, "P300"}});
  // Two entries from the earlier call plus one from this call.
  EXPECT_EQ(Arquivo("LogCFOP.txt").count("[Erro 2251]"), 3);
}

// The emitter works the tax code and CFOP out once per exit code for the check and all its
// invoices, inside the transaction open on the connection, and a new run asks the database again.
TEST_F(NotaAjusteTest, EmissorGuardaOCFOPPorCodigoDeSaidaEUmNovoProcessoLeDeNovo) {
  Peca(300, 70);
  // Part 300 comes first and lacks a CFOP; the two that follow share exit code 60, which gives the
  // kept result a second use.
  std::vector<TPecaApuracao> pecas(3);
  pecas[0].ItemEstoque = 300, pecas[0].ItemEstoquePub = "P300", pecas[0].CodigoTributacaoS = 70;
  pecas[1].ItemEstoque = 100, pecas[1].ItemEstoquePub = "P100", pecas[1].CodigoTributacaoS = 60;
  pecas[2].ItemEstoque = 200, pecas[2].ItemEstoquePub = "P200", pecas[2].CodigoTributacaoS = 60;
  TEmissorNotaAjustePadrao emissor(*con, *dm, dados);
  ASSERT_TRUE(con->IniciaTransacao(true));  // the check only reads
  EXPECT_FALSE(emissor.VerificaMapeamentoCFOP(pecas));
  // The transaction was opened by the test, so the test ends it; CriaNotaAjuste below opens the
  // one for the invoice.
  ASSERT_TRUE(con->RollbackTransacao());
  EXPECT_EQ(Arquivo("LogCFOP.txt").count("[Erro 2251]"), 1);
  // The mapping the user adds is seen by the next run.
  db->Exec("insert into FAT_TRANSACAO_CFOP values (2, 1, 2, 'AJI', 'D', 'P', 70, 5927)");
  // True only if the earlier "no CFOP" answer for code 70 was dropped and the new row was read.
  EXPECT_TRUE(emissor.VerificaMapeamentoCFOP(pecas));
  // A mapping changed after the check does not change the run's lines: they take what it found.
  db->Exec("update FAT_TRANSACAO_CFOP set CODFISCAL_OPERACAO = 5100 where CODIGO_TRIBUTACAO = 60");
  ASSERT_TRUE(emissor.CriaNotaAjuste());
  // The part with code 70 goes between the two with code 60, so each line has to pick the result
  // of its own code.
  ASSERT_TRUE(emissor.IncluiItemNotaAjuste(100, 1, 1, 10));
  ASSERT_TRUE(emissor.IncluiItemNotaAjuste(300, 2, 1, 5));
  ASSERT_TRUE(emissor.IncluiItemNotaAjuste(200, 3, 1, 2.5));
  ASSERT_TRUE(emissor.FechaNotaAjuste());
  QSqlQuery q(db->OpenConnection());
  // LIST has no ordering of its own; the ordered subquery feeds it the lines by ORDEM.
  ASSERT_TRUE(
      q.exec("select list(ORDEM || ':' || CODFISCAL_OPERACAO, ',') from "
             "(select ORDEM, CODFISCAL_OPERACAO from FAT_MOVIMENTO_ITEM order by ORDEM)"));
  ASSERT_TRUE(q.next());
  // 5949 and not 5100 shows that the lines used what the check had found; 5927 shows that this
  // check had read the added mapping.
  EXPECT_EQ(q.value(0).toString(), "1:5949,2:5927,3:5949");
}

// Each failing write of the invoice: Erro set, the error log names the table, nothing stays and
// the numbers drawn are given back.
TEST_F(NotaAjusteTest, InclusaoQueFalhaMarcaErroEDesfazTudo) {
  struct Caso {
    // Becomes part of the exception and trigger names, so it must be a valid identifier and differ
    // from case to case.
    const char* Nome;
    const char* Gatilho;  // a trigger that refuses the insert
    const char* Texto;    // the error log text
    // True for the tables CriaNotaAjuste writes. The line is inserted later, so its case needs a
    // creation that succeeds first.
    bool FalhaNaCriacao;
  };
  const Caso casos[] = {
      {"capa", "FAT_MOVIMENTO_CAPA", "Erro na Inclusão na tabela FAT_MOVIMENTO_CAPA: ", true},
      {"operacao", "GER_OPERACAO", "Erro na Inclusão na tabela GER_OPERACAO: ", true},
      {"fatoperacao", "FAT_OPERACAO", "Erro na Inclusão na tabela FAT_OPERACAO: ", true},
      {"contato", "CAC_CONTATO", "Erro na Inclusão na tabela CAC_CONTATO: ", true},
      {"item", "FAT_MOVIMENTO_ITEM", "Erro na Inclusão na tabela CAPA_MOVIMENTO_ITEM: ", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    // The exception has to exist before the trigger that raises it, and the clean-up drops them in
    // the opposite order because the trigger depends on it.
    db->Exec(QString("create exception E_TESTE_%1 'recusado'").arg(c.Nome));
    db->Exec(QString("create trigger T_TESTE_%1 for %2 before insert as begin exception E_TESTE_%1; end")
                 .arg(c.Nome, c.Gatilho));
    // Removes the previous case's log, so the text found below must come from this case.
    QFile::remove(dados.ArquivoErros);
    {
      // The invoice lives in a block of its own and is destroyed before the tables are counted and
      // the trigger is dropped.
      TNotaAjuste nota(*con, *dm, dados);
      const bool criou = nota.CriaNotaAjuste();
      EXPECT_EQ(criou, !c.FalhaNaCriacao);
      if (criou) {
        // A refused line sets Erro but does not roll back by itself; the transaction stays open
        // until FechaNotaAjuste ends it.
        EXPECT_FALSE(nota.IncluiItemNotaAjuste(100, 1, 1, 10));
        EXPECT_TRUE(nota.TransacaoAberta());
        EXPECT_FALSE(nota.FechaNotaAjuste());  // Erro set: rolled back, never committed
      }
      EXPECT_TRUE(nota.Erro);
      // In the creation cases nothing else is called, so CriaNotaAjuste must have rolled back
      // before it returned false.
      EXPECT_FALSE(nota.TransacaoAberta());
      EXPECT_FALSE(con->EmTransacao());
      // Compares the beginning alone, because the database's own message follows the colon.
      EXPECT_TRUE(nota.MensagemErro().startsWith(c.Texto)) << nota.MensagemErro().toStdString();
    }
    EXPECT_TRUE(Arquivo("LogSubstTribt_teste.txt").contains(c.Texto));
    EXPECT_EQ(RestosDaNota(), 0);
    // The number is drawn in the same transaction as the invoice, so the rollback takes the
    // counter row away too.
    EXPECT_EQ(db->Count("GER_NUMERADOR"), 0);
    db->Exec(QString("drop trigger T_TESTE_%1").arg(c.Nome));
    db->Exec(QString("drop exception E_TESTE_%1").arg(c.Nome));
  }
}

TEST_F(NotaAjusteTest, TotaisQueFalhamDesfazemANota) {
  TNotaAjuste nota(*con, *dm, dados);
  ASSERT_TRUE(nota.CriaNotaAjuste());
  ASSERT_TRUE(nota.IncluiItemNotaAjuste(100, 1, 1, 10));
  // A series longer than the column makes the totals' statements fail.
  nota.sPvSerieNfAjuste = QString(40, 'X');
  // Header and line were written without error, so this failure comes at the last step before the
  // commit and still has to undo all of them.
  EXPECT_FALSE(nota.FechaNotaAjuste());
  EXPECT_TRUE(nota.Erro);
  EXPECT_TRUE(nota.MensagemErro().startsWith("Erro na atualização tabela FAT_MOVIMENTO_CAPA: "))
      << nota.MensagemErro().toStdString();
  EXPECT_FALSE(con->EmTransacao());
  EXPECT_EQ(RestosDaNota(), 0);
}

TEST_F(NotaAjusteTest, NotaImprimivelNumeradaPeloFormularioNaoFicaAbertaSemNFe) {
  // Imprime moves the numbering to the dealership's form, and UsaNFe makes closing depend on the
  // electronic issue.
  dados.Imprime = true;
  dados.UsaNFe = true;
  {
    TNotaAjuste nota(*con, *dm, dados);
    ASSERT_TRUE(nota.CriaNotaAjuste()) << nota.MensagemErro().toStdString();
    // Form 10 comes from MODELO_NFPECAS of the dealership row and the series "3" from the row of
    // that form.
    EXPECT_EQ(nota.iPvCodFormulario, 10);
    EXPECT_EQ(nota.iPvNrNotaAjuste, 1);  // from the form's numerator
    EXPECT_EQ(nota.sPvSerieNfAjuste, "3");
    EXPECT_EQ(nota.sPvSerie, "3");
    // Numbered by the form, the invoice has counter "0"; the non-printable one had "1".
    EXPECT_EQ(nota.sPvContador, "0");
    ASSERT_TRUE(nota.IncluiItemNotaAjuste(100, 1, 1, 10));
    // The NF-e issue is not part of this build: the run must not end with the invoice open
    // or committed unissued.
    EXPECT_FALSE(nota.FechaNotaAjuste());
    EXPECT_TRUE(nota.Erro);
    EXPECT_FALSE(con->EmTransacao());
    EXPECT_FALSE(nota.MensagemErro().isEmpty());
  }
  EXPECT_EQ(RestosDaNota(), 0);
  {
    // With ICMS 0 there is nothing to issue: rolled back as well, and said so.
    TNotaAjuste nota(*con, *dm, dados);
    ASSERT_TRUE(nota.CriaNotaAjuste());
    // No lines were added, so the total is 0. A non-printable invoice without lines is committed;
    // a printable one is not.
    EXPECT_FALSE(nota.FechaNotaAjuste());
    EXPECT_TRUE(nota.MensagemErro().contains("não tem valor de ICMS"));
    EXPECT_FALSE(con->EmTransacao());
  }
  EXPECT_EQ(RestosDaNota(), 0);
}

TEST_F(NotaAjusteTest, ServicoDeNFeRecusadoNaoDeixaItensSemCapa) {
  dados.Imprime = true;
  dados.UsaNFe = true;
  TNotaAjuste nota(*con, *dm, dados);
  // Stands in for the status query. Returning false refuses the invoice, and the two texts set
  // here must reach the warning.
  nota.VerificaServicoNFe = [](QString& status, QString& descricao) {
    status = "108";
    descricao = "Serviço Paralisado Momentaneamente";
    return false;
  };
  EXPECT_FALSE(nota.CriaNotaAjuste());
  EXPECT_TRUE(nota.Erro);
  EXPECT_FALSE(con->EmTransacao());
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Type, mtWarning);
  EXPECT_EQ(dialogos->LastCall().Text,
            "Nota Fiscal Eletrônica não pôde ser gerada!\r\nMotivo [108] - [Serviço Paralisado Momentaneamente] ");
  // Lines offered afterwards find no open invoice.
  EXPECT_FALSE(nota.IncluiItemNotaAjuste(100, 1, 1, 10));
  // Also covers the line offered after the refusal: accepted, it would stand in FAT_MOVIMENTO_ITEM
  // without a header.
  EXPECT_EQ(RestosDaNota(), 0);
}

TEST_F(NotaAjusteTest, LinhaDeVeiculoSemCFOPAvisaENaoGrava) {
  TNotaAjuste nota(*con, *dm, dados);
  ASSERT_TRUE(nota.CriaNotaAjuste());
  // The tax code "70" is passed in by the caller here, not read from a stock part, and the fixture
  // maps no CFOP for it.
  EXPECT_FALSE(nota.IncluiVeiculoNotaAjuste("55", 1, "70", 100));
  EXPECT_TRUE(nota.Erro);
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Text,
            "Não encontrou CFOP para empresa [1], revenda [2], UF [SC] transacao [AJI] cliente [900] Cod.Trib [70]");
  // The missing CFOP set Erro, so closing rolls back the header that was already written.
  EXPECT_FALSE(nota.FechaNotaAjuste());
  EXPECT_EQ(RestosDaNota(), 0);
}

// Neither FechaNotaAjuste nor DesfazNotaAjuste is called; leaving the block has to be enough to
// roll back.
TEST_F(NotaAjusteTest, DestruirComTransacaoAbertaDesfaz) {
  {
    TNotaAjuste nota(*con, *dm, dados);
    ASSERT_TRUE(nota.CriaNotaAjuste());
    ASSERT_TRUE(nota.IncluiItemNotaAjuste(100, 1, 1, 10));
  }
  // con outlives the invoice, so an abandoned transaction would still be open here and would hold
  // up the next one.
  EXPECT_FALSE(con->EmTransacao());
  EXPECT_EQ(RestosDaNota(), 0);
}
