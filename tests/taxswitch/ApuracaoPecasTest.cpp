// The parts run end to end on a real embedded database: selection at the cut-over date, ICMS
// credit and new cost, the run files, and the definitive run's revaluation and rollback.
#include <gtest/gtest.h>

#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "taxswitch/ApuracaoPecas.h"
#include "taxswitch/ArquivosApuracao.h"
#include "tests/taxswitch/ApuracaoTeste.h"

namespace {

// Checks the parts run from three sides: the result it returns, the files it leaves in the run
// folder and the rows in the tables. Cases seed parts and purchase notes with the base fixture's
// helpers, set the run's parameters and mostly go through Roda; the selection case calls the
// selection directly. Definitive cases also hand over a test invoice writer, which can be told to
// fail at a chosen point and whose counters are read after the run. Where one case loops over
// several runs, the rows in the database carry over from one round to the next, so a round that
// needs fresh stock seeds it again.
class ApuracaoPecasTest : public ApuracaoTeste {
 protected:
  // The run object lives only for this call, so a case judges it by the returned result, the files
  // and the tables. The writer stays with the caller, which reads its counters afterwards; the
  // trial runs here leave it null.
  TResultadoApuracao Roda(const TParametrosApuracao& p, TEmissorNotaAjuste* emissor = nullptr) {
    TApuracaoPecas run(*con, p, emissor);
    return run.Executa();
  }
  // Joins the message texts into one string, so a case can look for a phrase without knowing which
  // message holds it, and a failed assertion can print them all.
  static QString Textos(const TResultadoApuracao& r) {
    QStringList t;
    for (const auto& m : r.Mensagens) t << m.Texto;
    return t.join(" | ");
  }
  // Parts 1-3 alone (1000.00, 200.00, 200.00 of stock), in place of whatever a case left.
  void TresPecas() {
    // Needed because the looping cases call this once per round on the same database. The rollback
    // of a failed run puts the previous round's parts back as they were seeded; it does not remove
    // them.
    db->Exec("DELETE FROM PEC_ESTOQUEINICIAL");
    db->Exec("DELETE FROM PEC_ITEM_REVENDA");
    db->Exec("DELETE FROM PEC_ITEM_ESTOQUE");
    // At 17% these parts give 170.00, 34.00 and 34.00 of ICMS. The starting order 7 of part 1 lets
    // a case tell an undone run (still 7) from one that kept its update (8).
    Peca(1, "A1", "87089990", 10, 1000, 7);
    Peca(2, "A2", "87089990", 4, 200, 3);
    Peca(3, "A3", "87089990", 4, 200, 3);
  }
  // Loads the parts dataset from its fixed file name, so it must be called after the run whose
  // figures are wanted. The caller owns the returned copy.
  std::unique_ptr<TClientDataSet> Inventario() {
    auto c = std::make_unique<TClientDataSet>();
    c->LoadFromFile(Arquivo(TArquivosApuracao::NomeDatasetPecas));
    return c;
  }
};

// The selection keeps parts that have no opening stock for the date and dealership, with quantity
// 0, instead of dropping them. Parts 4 and 5 prove it: one has a row for June only, the other a
// row at dealership 1 only, and both come back.
TEST_F(ApuracaoPecasTest, SelecaoNaDataDeCorte) {
  Peca(1, "A1", "87089990", 10, 100);
  Peca(2, "A2", "40169990", 5, 50, 5, 20);
  Peca(3, "A3", "87089990", 0, 0);                      // zero stock: selected, skipped later
  Peca(4, "A4", "87089990", 3, 30, 5, 10, 2021, 6);     // opening stock of June only
  Peca(5, "A5", "87089990", 3, 30, 5, 10, 2021, 7, 1);  // other dealership
  TApuracaoPecas run(*con, Parametros());
  auto sel = run.SelecionaPecas();
  ASSERT_EQ(sel.size(), 5u);  // every part of the company, once (the group exists in two companies)
  EXPECT_EQ(sel[0].ItemEstoque, 1);
  EXPECT_DOUBLE_EQ(sel[0].ValEstoque, 100);
  EXPECT_DOUBLE_EQ(sel[0].QtdContabil, 10);
  EXPECT_EQ(sel[0].OrdemTransacao, 5);
  EXPECT_EQ(sel[0].DesGrupo, "FILTROS");
  EXPECT_EQ(sel[1].DesGrupo, "FREIOS");
  EXPECT_DOUBLE_EQ(sel[3].QtdContabil, 0);  // no July row
  EXPECT_DOUBLE_EQ(sel[4].QtdContabil, 0);  // no row in dealership 2
  EXPECT_EQ(run.DataBase(), QDate(2021, 6, 30));

  struct Filtro {
    const char* ncm;
    const char* grupos;
    const char* teste;
    std::vector<int> itens;
  };
  // Each row gives the three filter texts and the parts they must leave. An empty text filters
  // nothing, and neither does the literal "Classificações Fiscais". The filters narrow each other:
  // in the last row the classification and the group both match parts 1, 3, 4 and 5, and the test
  // code then leaves only part 3.
  const Filtro filtros[] = {
      {"40169990", "", "", {2}},
      {"40169990, 87089990", "", "", {1, 2, 3, 4, 5}},
      {"Classificações Fiscais", "", "", {1, 2, 3, 4, 5}},
      {"", "20", "", {2}},
      {"", "", "1,3", {1, 3}},
      {"87089990", "10", "3", {3}},
  };
  for (const Filtro& f : filtros) {
    auto p = Parametros();
    p.ClassFiscais = f.ncm;
    p.Grupos = f.grupos;
    p.CodigoTeste = f.teste;
    TApuracaoPecas r(*con, p);
    std::vector<int> itens;
    for (const auto& x : r.SelecionaPecas()) itens.push_back(x.ItemEstoque);
    EXPECT_EQ(itens, f.itens) << f.ncm << "/" << f.grupos << "/" << f.teste;
  }
  // The group list must consist of numbers. Text that does not convert raises EConvertError out of
  // the selection, so the caller gets no list at all, not a partly filtered one.
  auto ruim = Parametros();
  ruim.Grupos = "10; DROP TABLE PEC_GRUPO";
  TApuracaoPecas r(*con, ruim);
  EXPECT_THROW(r.SelecionaPecas(), EConvertError);
}

TEST_F(ApuracaoPecasTest, CustoMedioCreditoENovoCusto) {
  Peca(1, "A1", "87089990", 10, 1000);
  auto p = Parametros();
  p.BasePecasOriginais = TBasePecasOriginais::CustoMedio;
  const auto r = Roda(p);
  ASSERT_FALSE(r.Erro) << Textos(r).toStdString();
  // With average cost as the base, the whole stock value is taxed: 1000.00 x 17% = 170.00. The
  // stock keeps 1000.00 - 170.00 = 830.00, which is 83.00 for each of the 10 units.
  EXPECT_DOUBLE_EQ(r.TotalICMS, 170.0);
  EXPECT_DOUBLE_EQ(r.ValorFinalEstoque, 830.0);
  auto inv = Inventario();
  ASSERT_EQ(inv->RecordCount(), 1);
  EXPECT_DOUBLE_EQ(inv->FieldByName("BASE_ICMS")->AsFloat(), 1000);
  EXPECT_DOUBLE_EQ(inv->FieldByName("VALOR_ICMS")->AsFloat(), 170);
  EXPECT_DOUBLE_EQ(inv->FieldByName("NOVO_CUSTO_MEDIO_TOTAL")->AsFloat(), 830);
  EXPECT_DOUBLE_EQ(inv->FieldByName("NOVO_CUSTO_MEDIO")->AsFloat(), 83);
  EXPECT_DOUBLE_EQ(inv->FieldByName("ALIQUOTA")->AsFloat(), 17);
  // No purchase was seeded and the base came from the average cost, so the note date must stay
  // null instead of holding a default date.
  EXPECT_TRUE(inv->FieldByName("DTA_NOTA")->IsNull());
}

TEST_F(ApuracaoPecasTest, CreditoPorPecaComArredondamentos) {
  // ICMS 15% of a base of 82.30: 12.345 in decimal, 12.3449... in binary -> 12.35.
  Peca(1, "A1", "87089990", 1, 100);
  Compra(1, 1, QDate(2021, 6, 1), 1, 1, 82.30);
  // No note (average cost): ICMS 15% of 1.18 = 0.177 -> 0.18; new unit cost 1.00 / 8 = 0.125 -> 0.12.
  Peca(2, "A2", "87089990", 8, 1.18);
  auto p = Parametros();
  // The rate is passed both as a number and as text, so a case that changes one has to change the
  // other to keep them in step.
  p.Aliquota = 15;
  p.AliquotaTexto = "15,00";
  const auto r = Roda(p);
  ASSERT_FALSE(r.Erro) << Textos(r).toStdString();
  auto inv = Inventario();
  ASSERT_TRUE(inv->Locate("ITEM_ESTOQUE", 1));
  EXPECT_DOUBLE_EQ(inv->FieldByName("BASE_ICMS")->AsFloat(), 82.30);
  EXPECT_DOUBLE_EQ(inv->FieldByName("VALOR_ICMS")->AsFloat(), 12.35);
  // The tax comes off the stock value, not off the note's base: 100.00 - 12.35 = 87.65, although
  // the base was 82.30.
  EXPECT_DOUBLE_EQ(inv->FieldByName("NOVO_CUSTO_MEDIO_TOTAL")->AsFloat(), 87.65);
  EXPECT_EQ(inv->FieldByName("ULT_NOTA")->AsString(), "1");
  ASSERT_TRUE(inv->Locate("ITEM_ESTOQUE", 2));
  EXPECT_DOUBLE_EQ(inv->FieldByName("VALOR_ICMS")->AsFloat(), 0.18);
  EXPECT_DOUBLE_EQ(inv->FieldByName("NOVO_CUSTO_MEDIO")->AsFloat(), 0.12);
  // The total adds the tax already rounded per part: 12.35 + 0.18 = 12.53. Summing first and
  // rounding once would give 12.345 + 0.177 = 12.522, so 12.52.
  EXPECT_DOUBLE_EQ(r.TotalICMS, 12.53);
}

TEST_F(ApuracaoPecasTest, ExecucaoDeTesteGravaOsArquivosENaoAlteraTabelas) {
  Peca(1, "5U0807221", "87089990", 10, 500);
  // The 10 units in stock are covered from the newest note backwards: all 6 of note 2 at 120 / 6 =
  // 20.00, then 4 of the 8 of note 1 at 200 / 8 = 25.00. The base is 120.00 + 100.00 = 220.00.
  Compra(2, 2, QDate(2021, 6, 10), 1, 6, 120);
  Compra(1, 1, QDate(2021, 5, 10), 1, 8, 200);
  Peca(2, "SEMNOTA", "87089990", 2, 40);  // no note: average cost (consider choice)
  Peca(3, "ZERO", "87089990", 0, 0);
  const auto r = Roda(Parametros());
  ASSERT_FALSE(r.Erro) << Textos(r).toStdString();
  EXPECT_FALSE(r.Abandonada);
  // The part without stock counts as selected but not as a part with ICMS, which is why the two
  // counters differ by one.
  EXPECT_EQ(r.PecasSelecionadas, 3);
  EXPECT_EQ(r.PecasComICMS, 2);
  // Base 220.00 x 17% = 37.40; average cost 40.00 x 17% = 6.80.
  EXPECT_DOUBLE_EQ(r.TotalICMS, 44.20);
  EXPECT_EQ(r.NomeLogProcesso, "Confere_SEFAZ_SC_30062021143005.txt");
  ASSERT_GE(r.Mensagens.size(), 2u);
  EXPECT_EQ(r.Mensagens.front().Texto, " Valor Total do ICMS Calculado = 44,20");
  EXPECT_EQ(r.Mensagens.back().Texto,
            "Informações adicionais podem ser encontradas nos seguintes arquivos localizados na pasta aonde está "
            "instalado este programa.\n\nConfere_SEFAZ_SC_30062021143005.txt\nConfere_SEFAZ_SC_30062021143005.csv "
            "(para abrir no Excel) ");
  EXPECT_TRUE(r.AbrirRelatorio);

  const QStringList log = LeArquivo(r.NomeLogProcesso).split('\n');
  ASSERT_GE(log.size(), 14);
  EXPECT_EQ(log[10], "Geração Definitiva do Arquivo?  NÃO");
  EXPECT_EQ(log[11], "Usar como Base de Cálculo da Operação das Peças Originais:  Base ICMS Retido Última Compra.  ");
  EXPECT_EQ(log[12],
            "Código reduzido da Peça : 1 Código Publico da Peça : 5U0807221 Código do Fornecedor : 100 Nome do "
            "Fornecedor : AUTOPECAS SUL LTDA CNPJ do Fornecedor : 12345678000195 Classif. Fiscal : 87089990 Base "
            "ICMS Total do Item : 220,00 Valor ICMS Total do Item : 37,40 N.F. Última Compra : 2 Data Última N.F. : "
            "10/06/2021 Tipo de Transação : P01 Base do ICMS Retido: 20,00 Quantidade: 6,00 N.F. Última Compra : 1 "
            "Data Última N.F. : 10/05/2021 Tipo de Transação : P01 Base do ICMS Retido: 25,00 Quantidade: 8,00 Qtde. "
            "em estoque  : 10,00 Custo médio Atual : 500,00 - Valor ICMS : 37,40 = Custo médio Novo : 46,26 Valor "
            "TOTAL ICMS até aqui : 37,40 Valor Final do estoque até aqui : 462,60");
  EXPECT_TRUE(log[13].startsWith("Código reduzido da Peça : 2 Código Publico da Peça : SEMNOTA"));
  // The log totals run on from part to part: 37.40 + 6.80 = 44.20 of ICMS, and 462.60 + 33.20 =
  // 495.80 of remaining stock.
  EXPECT_TRUE(log[13].endsWith("Valor TOTAL ICMS até aqui : 44,20 Valor Final do estoque até aqui : 495,80"));

  // The CSV does not repeat the log's figures. For the first part it names note 1, the older one,
  // and 250,00 equals that note's 25,00 times the 10 in stock, not the 220,00 drawn from both
  // notes.
  EXPECT_EQ(LeCSV(r.NomeCSV),
            "Cód Item;Custo Médio;Quant. Estoque;N.F. Ult. Compra;Base ICMS Ret./ICMS Ret.a Recolher;"
            "Vlr.ICMS Ret/Vlr.ICMS Ret.Recolher;Base ICMS; Valor ICMS\n"
            "5U0807221;50,00;10,00;1;250,00;0,00;0,00;0,00\n"
            "SEMNOTA;20,00;2,00;;0,00;0,00;0,00;0,00\n");
  // The error log exists only when something was written to it, so a run without errors must not
  // leave even an empty one.
  EXPECT_FALSE(QFile::exists(Arquivo(r.NomeLogErro)));

  auto inv = Inventario();
  EXPECT_EQ(inv->RecordCount(), 2);
  ASSERT_TRUE(inv->Locate("ITEM_ESTOQUE", 1));
  // The dataset carries the date of the newest note, 10/06/2021, even though the older one also
  // supplied part of the base.
  EXPECT_EQ(DateTimeToQDate(inv->FieldByName("DTA_NOTA")->AsDateTime()), QDate(2021, 6, 10));
  EXPECT_DOUBLE_EQ(inv->FieldByName("NOVO_CUSTO_MEDIO")->AsFloat(), 46.26);
  TClientDataSet grupos;
  grupos.LoadFromFile(Arquivo(TArquivosApuracao::NomeDatasetGrupo));
  ASSERT_EQ(grupos.RecordCount(), 1);
  // Both parts fall in the same group, so the group file has one row with the sum of their new
  // stock values.
  EXPECT_DOUBLE_EQ(grupos.FieldByName("VAL_CUSTO_MEDIO")->AsFloat(), 462.60 + 33.20);

  // Nothing in the database changed.
  EXPECT_DOUBLE_EQ(Valor("SELECT VAL_ESTOQUE FROM PEC_ESTOQUEINICIAL WHERE ITEM_ESTOQUE = 1"), 500);
  EXPECT_EQ(db->Scalar("SELECT ORDEM_TRANSACAO FROM PEC_ITEM_REVENDA WHERE ITEM_ESTOQUE = 1").toInt(), 5);
}

TEST_F(ApuracaoPecasTest, PecaDesconsideradaSemBase) {
  Peca(1, "SEMBASE", "87089990", 4, 80);
  Compra(1, 1, QDate(2021, 6, 10), 1, 4, 0);
  Peca(2, "SEMNOTA", "87089990", 2, 40);
  auto p = Parametros();
  // This choice reverses the outcome for parts without a retained base: they are left out instead
  // of falling back to the average cost. The two parts get there differently, one through a note
  // whose base is 0, the other for lack of any note.
  p.CasoSemBase = TCasoSemBaseRetido::Desconsiderar;
  const auto r = Roda(p);
  ASSERT_FALSE(r.Erro);
  EXPECT_EQ(r.PecasComICMS, 0);
  EXPECT_DOUBLE_EQ(r.TotalICMS, 0);
  const QStringList log = LeArquivo(r.NomeLogProcesso).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(log.size(), 13);  // the part without any note is left out silently
  EXPECT_EQ(log[12],
            "Código reduzido da Peça : 1 Código Publico da Peça : SEMBASE Código do Fornecedor : 100 Nome do "
            "Fornecedor : AUTOPECAS SUL LTDA CNPJ do Fornecedor : 12345678000195 Classif. Fiscal : 87089990 PEÇA "
            "FOI DESCONSIDERADA - SEM BASE DE ICMS Retido da última compra");
  // Row 0 is the heading. The disregarded part still gets its CSV row, with its present unit cost
  // 80 / 4 = 20,00 and zeros for the tax.
  EXPECT_EQ(LeCSV(r.NomeCSV).split('\n', Qt::SkipEmptyParts).value(1), "SEMBASE;20,00;4,00;1;0,00;0,00;0,00;0,00");
}

TEST_F(ApuracaoPecasTest, SemPecasAbandonaAntesDeGravar) {
  auto p = Parametros();
  p.GeraDefinitiva = true;
  TEmissorNotaAjusteTeste emissor(*con);
  const auto r = Roda(p, &emissor);
  EXPECT_TRUE(r.Abandonada);
  ASSERT_EQ(r.Mensagens.size(), 1u);
  EXPECT_EQ(r.Mensagens[0].Texto, "Não foram encontradas peças!");
  // The writer was never asked to check a part, so the empty selection ended the run before any
  // invoice work, even with a definitive run requested.
  EXPECT_EQ(emissor.PecasVerificadas, 0);
  EXPECT_FALSE(con->EmTransacao());
}

TEST_F(ApuracaoPecasTest, DefinitivaReavaliaEstoqueEGeraANota) {
  Peca(1, "A1", "87089990", 10, 1000, 7);
  Peca(2, "A2", "87089990", 4, 200, 3);
  Peca(3, "ZERO", "87089990", 0, 0, 9);
  auto p = Parametros();
  p.BasePecasOriginais = TBasePecasOriginais::CustoMedio;
  p.GeraDefinitiva = true;
  TEmissorNotaAjusteTeste emissor(*con);
  const auto r = Roda(p, &emissor);
  ASSERT_FALSE(r.Erro) << Textos(r).toStdString();
  EXPECT_FALSE(emissor.TransacaoJaAberta);
  // The check covers the part without stock too, so it counts 3 although only two lines reach the
  // invoice.
  EXPECT_EQ(emissor.PecasVerificadas, 3);
  EXPECT_EQ(emissor.Fechamentos, 1);
  EXPECT_EQ(r.NotasEmitidas, 1);
  EXPECT_FALSE(con->EmTransacao());
  EXPECT_TRUE(
      Textos(r).contains("Processo Concluído! \n Foi gerada a N.F. de Ajuste nro.: 1\n Série: AJST\n Tipo "
                         "Transação: S90"))
      << Textos(r).toStdString();

  // Opening stock and dealership stock lose the ICMS (170.00 and 34.00); the order moves by one.
  EXPECT_DOUBLE_EQ(Valor("SELECT VAL_ESTOQUE FROM PEC_ESTOQUEINICIAL WHERE ITEM_ESTOQUE = 1"), 830);
  EXPECT_DOUBLE_EQ(Valor("SELECT BASE_ICMS_RETIDO FROM PEC_ESTOQUEINICIAL WHERE ITEM_ESTOQUE = 1"), 0);
  EXPECT_DOUBLE_EQ(Valor("SELECT VAL_ICMS_RETIDO FROM PEC_ESTOQUEINICIAL WHERE ITEM_ESTOQUE = 1"), 0);
  EXPECT_DOUBLE_EQ(Valor("SELECT VAL_ESTOQUE FROM PEC_ITEM_REVENDA WHERE ITEM_ESTOQUE = 2"), 166);
  EXPECT_EQ(db->Scalar("SELECT ORDEM_TRANSACAO FROM PEC_ITEM_REVENDA WHERE ITEM_ESTOQUE = 1").toInt(), 8);
  EXPECT_EQ(db->Scalar("SELECT ORDEM_TRANSACAO FROM PEC_ITEM_REVENDA WHERE ITEM_ESTOQUE = 2").toInt(), 4);
  EXPECT_EQ(db->Scalar("SELECT DTA_ULT_ALTERACAO FROM PEC_ITEM_REVENDA WHERE ITEM_ESTOQUE = 1").toDate(),
            QDate(2021, 7, 2));
  EXPECT_DOUBLE_EQ(Valor("SELECT BASE_ICMS_RETIDO FROM PEC_ITEM_REVENDA WHERE ITEM_ESTOQUE = 1"), 0);
  // The part without stock is untouched.
  EXPECT_EQ(db->Scalar("SELECT ORDEM_TRANSACAO FROM PEC_ITEM_REVENDA WHERE ITEM_ESTOQUE = 3").toInt(), 9);
  // The invoice lines: order within the invoice, the part's new order and its ICMS.
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_ITEM", "SERIE_NOTA_FISCAL = 'AJST'"), 2);
  // The order within the invoice and the part's new order are in the condition, so a line stored
  // with other orders would not be found and the amount would not match.
  EXPECT_DOUBLE_EQ(Valor("SELECT VAL_TOTAL_NOTA_ITEM FROM FAT_MOVIMENTO_ITEM WHERE SERIE_NOTA_FISCAL = 'AJST'"
                         " AND ITEM_ESTOQUE = 1 AND ORDEM = 1 AND ORDEM_TRANSACAO = 8"),
                   170);
}

TEST_F(ApuracaoPecasTest, DefinitivaComFalhaDesfazTudo) {
  struct Caso {
    const char* nome;
    int falhaNaLinha;
    bool falhaNoFechamento;
    bool deixaAberta;
  };
  // The line number counts from 1, and 0 means no failure there. Together the rows cover a failure
  // with part 1 already updated, one with every line written, and a writer that returns leaving
  // its transaction open, which the run must also treat as an error.
  const Caso casos[] = {
      {"linha", 2, false, false},
      {"fechamento", 0, true, false},
      {"transação esquecida aberta", 0, false, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    TresPecas();
    auto p = Parametros();
    p.BasePecasOriginais = TBasePecasOriginais::CustoMedio;
    p.GeraDefinitiva = true;
    TEmissorNotaAjusteTeste emissor(*con);
    emissor.FalhaNaLinha = c.falhaNaLinha;
    emissor.FalhaNoFechamento = c.falhaNoFechamento;
    emissor.DeixaAberta = c.deixaAberta;
    const auto r = Roda(p, &emissor);
    EXPECT_TRUE(r.Erro);
    EXPECT_EQ(r.CodigoErro, "e2");
    EXPECT_TRUE(
        Textos(r).contains("e2 - Ocorreu um erro durante a execução deste processo! \nVerifique o arquivo "
                           "de log <LogSubstTribt_30062021143005.txt> para \nidentificar o erro"))
        << Textos(r).toStdString();
    EXPECT_FALSE(Textos(r).contains("Processo Concluído"));
    EXPECT_FALSE(r.AbrirRelatorio);
    EXPECT_FALSE(con->EmTransacao());
    // Part 1 had been processed before the failure in each of these cases, so its original value
    // and order show that the updates were undone along with the invoice.
    EXPECT_DOUBLE_EQ(Valor("SELECT VAL_ESTOQUE FROM PEC_ESTOQUEINICIAL WHERE ITEM_ESTOQUE = 1"), 1000);
    EXPECT_EQ(db->Scalar("SELECT ORDEM_TRANSACAO FROM PEC_ITEM_REVENDA WHERE ITEM_ESTOQUE = 1").toInt(), 7);
    EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA", "SERIE_NOTA_FISCAL = 'AJST'"), 0);
    EXPECT_EQ(db->Count("FAT_MOVIMENTO_ITEM", "SERIE_NOTA_FISCAL = 'AJST'"), 0);
    if (c.falhaNaLinha) {
      // The writer counts the line it refuses, hence 2 and not 1; a 3 would mean the run went on
      // to the next part.
      EXPECT_EQ(emissor.LinhasTotais, 2);  // the loop stopped at the failing part
    }
  }
}

// The database refuses one part's stock update: the log names the table and gives the statement
// with that part's values, the loop stops there and the whole run is undone.
TEST_F(ApuracaoPecasTest, AtualizacaoDeEstoqueRecusadaParaOLaco) {
  // Created once, ahead of the loop, because the trigger of each round refers to it by name.
  db->Exec("CREATE EXCEPTION E_RECUSA 'atualização recusada'");
  const std::pair<const char*, const char*> casos[] = {{"PEC_ESTOQUEINICIAL", "[34, 1, 2, 2021, 7, 2]"},
                                                      {"PEC_ITEM_REVENDA", "[34, 02/07/2021, 1, 2, 2]"}};
  for (const auto& [tabela, valores] : casos) {
    SCOPED_TRACE(tabela);
    TresPecas();
    // The trigger refuses part 2 only, so part 1 goes through first and there is something to
    // undo. Deletes do not fire it, and it is dropped right after the run because the next round
    // creates one of the same name on the other table.
    db->Exec(QStringLiteral("CREATE TRIGGER T_RECUSA FOR %1 BEFORE UPDATE AS BEGIN"
                            " IF (NEW.ITEM_ESTOQUE = 2) THEN EXCEPTION E_RECUSA; END")
                 .arg(QLatin1String(tabela)));
    auto p = Parametros();
    p.BasePecasOriginais = TBasePecasOriginais::CustoMedio;
    p.GeraDefinitiva = true;
    TEmissorNotaAjusteTeste emissor(*con);
    const auto r = Roda(p, &emissor);
    db->Exec("DROP TRIGGER T_RECUSA");
    EXPECT_TRUE(r.Erro);
    EXPECT_EQ(r.CodigoErro, "e2");
    const QString log = LeArquivo(r.NomeLogErro);
    // arg replaces both %1 markers with the same table name, so the message and the statement it
    // quotes must agree on the table.
    const QString linha = QStringLiteral("Erro na atualização tabela %1: UPDATE %1 SET VAL_ESTOQUE = VAL_ESTOQUE - ")
                              .arg(QLatin1String(tabela));
    EXPECT_EQ(log.count(linha), 1) << log.toStdString();
    // Both value lists start with 34, the ICMS of part 2 (200.00 x 17%), which ties the logged
    // statement to the part that was refused.
    EXPECT_TRUE(log.contains(QLatin1String(valores))) << log.toStdString();
    EXPECT_TRUE(log.contains("atualização recusada")) << log.toStdString();
    // Only one line, unlike the 2 in the failing-line case above: a part's stock updates come
    // before its invoice line, so a refused update means the writer never sees that part's line.
    EXPECT_EQ(emissor.LinhasTotais, 1);  // part 1's line; part 3 never reached
    EXPECT_FALSE(con->EmTransacao());
    EXPECT_DOUBLE_EQ(Valor("SELECT VAL_ESTOQUE FROM PEC_ESTOQUEINICIAL WHERE ITEM_ESTOQUE = 1"), 1000);
    EXPECT_EQ(db->Scalar("SELECT ORDEM_TRANSACAO FROM PEC_ITEM_REVENDA WHERE ITEM_ESTOQUE = 1").toInt(), 7);
    EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA", "SERIE_NOTA_FISCAL = 'AJST'"), 0);
  }
}

TEST_F(ApuracaoPecasTest, FalhaNoMapeamentoCFOPNaoGravaNada) {
  Peca(1, "A1", "87089990", 10, 1000);
  auto p = Parametros();
  p.GeraDefinitiva = true;
  TEmissorNotaAjusteTeste emissor(*con);
  emissor.FalhaCFOP = true;
  const auto r = Roda(p, &emissor);
  EXPECT_TRUE(r.Abandonada);
  // e1 marks a failure in the check made before any invoice, when there is nothing to undo;
  // failures while stock and invoice are being written give e2.
  EXPECT_EQ(r.CodigoErro, "e1");
  ASSERT_EQ(r.Mensagens.size(), 1u);
  EXPECT_EQ(r.Mensagens[0].Texto,
            "e1 - Ocorreu um erro durante a Verificação do Mapeamento do CFOP para o Tipo de Transação \nselecionado "
            "para a geração da nota de ajuste! Verifique o arquivo de log <LogCFOP.txt> para \nidentificar o erro");
  EXPECT_EQ(emissor.Fechamentos, 0);
  EXPECT_TRUE(emissor.Linhas.empty());
}

TEST_F(ApuracaoPecasTest, NotaImprimivelCortadaACada990Linhas) {
  // 995 parts with stock, found through their average cost: invoices of 990 and 5 lines.
  MuitasPecas(995);
  auto p = Parametros();
  p.BasePecasOriginais = TBasePecasOriginais::CustoMedio;
  p.GeraDefinitiva = true;
  p.ImprimeNFAjusteInv = true;
  TEmissorNotaAjusteTeste emissor(*con);
  const auto r = Roda(p, &emissor);
  ASSERT_FALSE(r.Erro) << Textos(r).toStdString();
  ASSERT_EQ(emissor.Linhas.size(), 2u);
  EXPECT_EQ(emissor.Linhas[0], 990);
  EXPECT_EQ(emissor.Linhas[1], 5);
  EXPECT_EQ(emissor.Fechamentos, 2);
  EXPECT_EQ(r.NotasEmitidas, 2);
  // With several invoices the result keeps the number of the last one, while NotasEmitidas counts
  // them.
  EXPECT_EQ(r.NumeroNota, 2);
  EXPECT_DOUBLE_EQ(r.TotalICMS, 995 * 17.0);
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_ITEM", "SERIE_NOTA_FISCAL = 'AJST' AND NUMERO_NOTA_FISCAL = 1"), 990);
  EXPECT_EQ(db->Count("PEC_ESTOQUEINICIAL", "VAL_ESTOQUE = 83"), 995);
  EXPECT_FALSE(con->EmTransacao());
}

TEST_F(ApuracaoPecasTest, Exatamente990LinhasNaoAbremOutraNota) {
  MuitasPecas(990);
  // One more part without stock after the cut: it adds no line.
  Peca(991, "ZERO", "87089990", 0, 0);
  auto p = Parametros();
  p.BasePecasOriginais = TBasePecasOriginais::CustoMedio;
  p.GeraDefinitiva = true;
  p.ImprimeNFAjusteInv = true;
  TEmissorNotaAjusteTeste emissor(*con);
  const auto r = Roda(p, &emissor);
  ASSERT_FALSE(r.Erro) << Textos(r).toStdString();
  EXPECT_EQ(emissor.Linhas.size(), 1u);
  EXPECT_EQ(emissor.Fechamentos, 1);
  // An invoice opened for part 991 and then dropped for lack of lines would leave the closings at
  // 1 but show up here. The cut therefore has to wait until another line really needs a new
  // invoice.
  EXPECT_EQ(emissor.Desfeitas, 0);
  EXPECT_FALSE(con->EmTransacao());
}

// An invoice without lines, printable or not, is dropped with its transaction (no number used,
// nothing written), and the run says so.
TEST_F(ApuracaoPecasTest, SemICMSNenhumaNotaEGerada) {
  Peca(1, "ZERO", "87089990", 0, 0);
  // The part is seeded once for both rounds, because a run that drops its invoice leaves the stock
  // as it found it.
  for (const bool imprime : {false, true}) {
    SCOPED_TRACE(imprime ? "printable" : "not printable");
    auto p = Parametros();
    p.GeraDefinitiva = true;
    p.ImprimeNFAjusteInv = imprime;
    TEmissorNotaAjusteTeste emissor(*con);
    const auto r = Roda(p, &emissor);
    ASSERT_FALSE(r.Erro) << Textos(r).toStdString();
    EXPECT_EQ(r.NotasEmitidas, 0);
    EXPECT_EQ(emissor.Fechamentos, 0);
    // One undo and no closing: the invoice is started before it is known whether any part will
    // give a line, so its transaction has to be rolled back at the end.
    EXPECT_EQ(emissor.Desfeitas, 1);
    EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA", "SERIE_NOTA_FISCAL = 'AJST'"), 0);
    EXPECT_TRUE(Textos(r).contains("a N.F. de Ajuste não foi gerada e nada foi alterado.")) << Textos(r).toStdString();
    EXPECT_FALSE(Textos(r).contains("Foi gerada a N.F. de Ajuste"));
    EXPECT_FALSE(con->EmTransacao());
  }
}

}  // namespace
