// The parts business-rule module: working days, list cutting, fraction rounding, the ABC/XYZ
// classification of items with a worked-out demand history, the month carry-over, a retroactive
// run with its audit rows, and the monthly customer classification run.
#include <QDate>
#include <QDateTime>
#include <cmath>

#include "parts/dmIntegracaoQuarnKovoPecas.h"
#include "tests/parts/PecaTeste.h"

// ---- Routines without a database ----

TEST(SeparaListaTest, CortaNoSeparador) {
  struct Caso {
    const char* Texto;
    QStringList Pecas;
  };
  // Blanks around the whole text go first, so a text of blanks gives no pieces at all. A separator
  // at the end still opens a last, empty piece; the list run below depends on that for "1.2,".
  const Caso casos[] = {
      {"  1.2,1.3  ", {"1.2", "1.3"}}, {"", {}},         {"   ", {}},
      {"1.2,", {"1.2", ""}},           {"1.2", {"1.2"}}, {"1.2, 1.3", {"1.2", " 1.3"}},  // pieces are not trimmed
  };
  for (const Caso& c : casos) EXPECT_EQ(SeparaLista(c.Texto, ","), c.Pecas) << c.Texto;
}

TEST(ArredondaFracaoTest, LimitesAbaixoEAcimaDeUm) {
  // Thresholds 50000 and 30000 (in 1/100000).
  struct Caso {
    double Valor, Esperado;
  };
  // Below 1 the first threshold decides: 0.4 goes to 0 and 0.5 to 1. From 1 up the second one
  // does: 1.2 falls to 1, 1.3 rises to 2. The fraction of 2.29998 is 29998 hundred-thousandths,
  // just under 30000, so it goes down to 2.
  const Caso casos[] = {{0.4, 0}, {0.5, 1}, {1.3, 2}, {1.2, 1}, {1.5, 2}, {3, 3}, {0, 0}, {2.29998, 2}};
  for (const Caso& c : casos)
    EXPECT_DOUBLE_EQ(TdmIntegracaoQuarnKovoPecas::ArredondaFracao(c.Valor, 0.5, 0.3), c.Esperado) << c.Valor;
}

TEST(MontaSQLPeriodosTest, ParaNoPrimeiroPesoNulo) {
  QList<TdmIntegracaoQuarnKovoPecas::TPeriodo> p;
  const int pesos[] = {3, 2, 1, 0, 5, 0, 0, 0, 0, 0, 0, 0};
  int mes = 6, ano = 2026;
  for (int k = 0; k < 12; ++k) {
    // The step back comes before the period is stored, so the first period is May 2026, the month
    // before the base. After January 2026 it wraps to December 2025.
    if (--mes < 1) mes = 12, --ano;
    p << TdmIntegracaoQuarnKovoPecas::TPeriodo{mes, ano, pesos[k], 20};
  }
  const QString sql = TdmIntegracaoQuarnKovoPecas::MontaSQLPeriodos(p);
  EXPECT_TRUE(
      sql.startsWith("select PER_5_2026.DEMANDA_TOTAL PER_5_2026 , PER_4_2026.DEMANDA_TOTAL PER_4_2026 , "
                     "PER_3_2026.DEMANDA_TOTAL PER_3_2026 from PEC_ITEM_ESTOQUE PIE "))
      << sql.toStdString();
  EXPECT_FALSE(sql.contains("PER_2_2026")) << "the fifth weight lies after a zero";
  EXPECT_TRUE(sql.endsWith(" where PIE.EMPRESA = :Empresa"));
  // The month and year may appear in the column aliases, but the conditions must not have them
  // written in as values.
  EXPECT_FALSE(sql.contains("2026 and")) << "years and months are parameters";
  // With the first weight at zero no period counts, and the result is an empty text. A caller has
  // to check for that before running the query.
  p[0].Peso = 0;
  EXPECT_TRUE(TdmIntegracaoQuarnKovoPecas::MontaSQLPeriodos(p).isEmpty());
}

// ---- On the database ----

class ClassificacaoTest : public PecaTeste {
 protected:
  void SetUp() override {
    PecaTeste::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function. Setup that needs
    // the database has to come after this test.
    if (IsSkipped() || HasFatalFailure()) return;
  }
  TSQLConnection* Con() { return con->SQLConnection; }
  // The hour defaults to ten, so the runs receive a processing date with a time of day, as they
  // would from a clock.
  static QDateTime Dia(int a, int m, int d, int h = 10) { return QDateTime(QDate(a, m, d), QTime(h, 0)); }
  QVariant Valor(const QString& sql, const QVariantList& v = {}) { return db->Scalar(sql, v); }
  // Reads one column of an item in dealership 1.2. The column name is placed in the text because
  // names cannot be bound, while the item is. The result stays a QVariant so that a test can tell
  // null from zero.
  QVariant Campo(int item, const QString& campo) {
    return Valor(QStringLiteral("select %1 from PEC_ITEM_REVENDA where EMPRESA = 1 and REVENDA = 2 and "
                                "ITEM_ESTOQUE = ?")
                     .arg(campo),
                 {item});
  }
  // A classification of dealership 1.2 on 15/06/2026 (base month June 2026).
  void Classifica(TdmIntegracaoQuarnKovoPecas& m, bool lancaEncerramento, TDBXCallback* cb,
                  const QString& marca = "FORD", bool somenteOrdem = false) {
    m.ExecutaClassificacao(apl.get(), Con(), "INTERBASE", marca, 1, 2, 7, 0, Dia(2026, 6, 15), cb, lancaEncerramento,
                           somenteOrdem, false, QString(), -1, QString());
  }
  // Calendar of June 2026 and the twelve months before; the worked-out items of the group.
  void Cenario() {
    // A period month without calendar rows would be reported as an error, so the base month and
    // the twelve before it, May 2026 back to June 2025, all get a calendar.
    CalendarioMes(1, 2, 2026, 6);
    for (int k = 1; k <= 12; ++k) {
      const QDate d = QDate(2026, 6, 1).addMonths(-k);
      CalendarioMes(1, 2, d.year(), d.month());
    }
    // 100 and 20 are the cost limits behind the second class: 150 gives "1", 20.02 gives "2" and
    // 10 gives "3". The last two values are the rounding thresholds, in hundred-thousandths.
    ParametroClassificacao(1, 2, 100, 20, 50000, 30000);
    // Weights 3, 2, 1, 0, 5: three periods count, the span is 4 x 30 days; consumption 1, 1, 1.
    ModeloGrupo(1, "FORD", 10, 1, {3, 2, 1, 0, 5}, {1, 1, 1}, 6, 4, 2, "N");
    // 101: demand May 20, April 10 -> score 5 "B"; cost 150 -> "1".
    ItemClassificacao(1, 2, 101, "FORD", 10, 150, QDate(2020, 1, 1));
    // The three quantities add up to 20, and each month with demand adds its weight to the score:
    // May 3 plus April 2 makes 5. That reaches 4 but not 6, so the class is "B". March has a row
    // with zero demand and adds nothing.
    Demanda(1, 2, 101, 2026, 5, 12, 6, 2);
    Demanda(1, 2, 101, 2026, 4, 10);
    Demanda(1, 2, 101, 2026, 3, 0);
    // 102: demand in April only (weight 2) -> "C", registered 50 days before: new -> "N"; cost 10 -> "3".
    ItemClassificacao(1, 2, 102, "FORD", 10, 10, QDate(2026, 4, 26));
    // April alone scores 2, which is enough for "C". The item was registered 50 days before
    // 15/06/2026, inside the 120-day span, so "N" replaces it.
    Demanda(1, 2, 102, 2026, 4, 4);
    // 103: 5 a month in the three periods -> score 6 "A"; cost 20.02 -> "2".
    ItemClassificacao(1, 2, 103, "FORD", 10, 20.02, QDate(2020, 1, 1));
    // All three weights count, 3 + 2 + 1 = 6, which just reaches the limit for "A".
    for (int mes = 3; mes <= 5; ++mes) Demanda(1, 2, 103, 2026, mes, 5);
    // 104: a group without frequency model.
    ItemClassificacao(1, 2, 104, "FORD", 99, 50, QDate(2020, 1, 1));
    // The demand of 7 is there so that the zero figures expected for this item come from the
    // missing model and not from missing sales.
    Demanda(1, 2, 104, 2026, 5, 7);
    // There are models for B1 and A2 but none for N3, so item 102 exercises a class pair without
    // replenishment data. A2 has turnover 0, which must not be used as a divisor.
    ModeloReposicao(1, 2, "B", "1", 4, 10, 5);
    ModeloReposicao(1, 2, "A", "2", 0, 12, 2);
  }
};

TEST_F(ClassificacaoTest, DiasUteisDoMes) {
  // 20 "N" days and two half-shift days of weight 0.5.
  ParametroClassificacao(1, 2, 100, 20, 50000, 30000);
  // The month adds up to 20 + 2 x 0.5 = 21 working days. Days 23 to 31 have no calendar row and
  // count for nothing.
  for (int d = 1; d <= 22; ++d)
    db->Exec("insert into GER_CALENDARIO (EMPRESA, REVENDA, DTA_CALENDARIO, TIPO_DA_DATA) values (1, 2, ?, ?)",
             {QDate(2026, 3, d), d <= 20 ? "N" : (d == 21 ? "1" : "2")});
  // April: holidays only.
  for (int d = 1; d <= 30; ++d)
    db->Exec("insert into GER_CALENDARIO (EMPRESA, REVENDA, DTA_CALENDARIO, TIPO_DA_DATA) values (1, 2, ?, 'F')",
             {QDate(2026, 4, d)});
  TdmIntegracaoQuarnKovoPecas m;
  TCallbackPecas cb;
  struct Caso {
    int Mes;
    double Dias;
    int Mensagens;
  };
  // April and May both give 0, but for different reasons: April has a calendar made up of holidays
  // and stays silent, while May has no calendar at all and is reported once.
  const Caso casos[] = {{3, 21, 0}, {4, 0, 0}, {5, 0, 1}};
  for (const Caso& c : casos) {
    // Cleared on each pass, so the count belongs to one month and the text checked after the loop
    // is the one for May.
    cb.Mensagens.clear();
    m.ExecutaClassificacaoCliente(Con(), "INTERBASE", 1, 2, Dia(2026, 3, 1), nullptr, false);  // binds the datasets
    EXPECT_DOUBLE_EQ(m.DiasUteisEmpRev(1, 2, c.Mes, 2026, "INTERBASE", &cb), c.Dias) << c.Mes;
    EXPECT_EQ(cb.Mensagens.size(), c.Mensagens) << c.Mes;
  }
  EXPECT_EQ(cb.Mensagens.value(0),
            "mtError#$#[Erro 2043] Emp/Rev/Mes/Ano [1.2] [5] [2026] não possui calendário definido.\r\nDefinir em "
            "Configuração > Cadastros > Calendário.");
}

TEST_F(ClassificacaoTest, ClassesETaxasDosItens) {
  Cenario();
  TdmIntegracaoQuarnKovoPecas m;
  TCallbackPecas cb;
  Classifica(m, false, &cb);
  EXPECT_TRUE(m.bPvProcessou);
  EXPECT_FALSE(m.bPvProcessando);
  // Four items are processed, so each one moves the progress by 25.
  EXPECT_EQ(cb.DoTipo("pgbClassifica"), QStringList({"25", "50", "75", "100"}));
  EXPECT_EQ(cb.DoTipo("lblInfo.Caption"), QStringList({"Classificação Executada!"}));

  // The reorder point is the reserve plus the delivery need, R + L: 5 + 3 = 8 for item 101 and 3 +
  // 1 = 4 for 103. The mean demand divides by the four months of the span, so 103 gets 15 / 4 =
  // 3.75.
  struct Caso {
    int Item;
    const char *Abc, *Xyz;
    double Taxa, Reserva, Reposicao, Medio, Maximo, DemandaMedia;
  };
  // 101: rates 20/20, 10/20, 0 -> Z 0.5; model B1 (turnover 4, reserve 10, delivery 5):
  //      R = 5, L = Ar(2.5) = 3, EM = Ar(20 x 0.5 / 4) = 3, EMAX = (3 - 5) x 2 + 5 = 1; DM 30 / 4.
  // 102: Z = (4/20) / 3; no model for N3.
  // 103: Z 0.25; model A2 without turnover: R = 3, L = Ar(0.5) = 1, EM = Ar(1.5) = 2, EMAX = R.
  const Caso casos[] = {
      {101, "B", "1", 0.5, 5, 8, 3, 1, 7.5},
      {102, "N", "3", 0.0667, 0, 0, 0, 0, 1},
      {103, "A", "2", 0.25, 3, 4, 2, 3, 3.75},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Item);
    EXPECT_EQ(Campo(c.Item, "CLASS_ABC").toString(), c.Abc);
    EXPECT_EQ(Campo(c.Item, "CLASS_XYZ").toString(), c.Xyz);
    // The rate is stored with four decimals: 0.2 / 3 becomes 0.0667. The narrow tolerance makes
    // that rounding part of the check.
    EXPECT_NEAR(Campo(c.Item, "TAXA_ESGOTAMENTO").toDouble(), c.Taxa, 1e-9);
    EXPECT_DOUBLE_EQ(Campo(c.Item, "QTD_RESERVA").toDouble(), c.Reserva);
    EXPECT_DOUBLE_EQ(Campo(c.Item, "PONTO_REPOSICAO").toDouble(), c.Reposicao);
    EXPECT_DOUBLE_EQ(Campo(c.Item, "ESTOQUE_MEDIO").toDouble(), c.Medio);
    EXPECT_DOUBLE_EQ(Campo(c.Item, "ESTOQUE_MAXIMO").toDouble(), c.Maximo);
    EXPECT_DOUBLE_EQ(Campo(c.Item, "DEMANDA_MEDIA").toDouble(), c.DemandaMedia);
  }
  // A group without frequency model has no weights: no rate, no average, nothing divided by zero.
  EXPECT_DOUBLE_EQ(Campo(104, "TAXA_ESGOTAMENTO").toDouble(), 0);
  EXPECT_DOUBLE_EQ(Campo(104, "DEMANDA_MEDIA").toDouble(), 0);
  // The period rates of the demand history.
  auto taxa = [&](int item, int mes) {
    return Valor(
               "select TAXA_ESGOTAMENTO from PEC_DEMANDA_HISTORICA where ITEM_ESTOQUE = ? and ANO = 2026 and "
               "MES = ?",
               {item, mes})
        .toDouble();
  };
  // A period's rate is its demand over the 20 working days of that month: 20 / 20 for May, 10 / 20
  // for April, and 4 / 20 = 0.2 for item 102.
  EXPECT_DOUBLE_EQ(taxa(101, 5), 1);
  EXPECT_DOUBLE_EQ(taxa(101, 4), 0.5);
  EXPECT_DOUBLE_EQ(taxa(101, 3), 0);
  EXPECT_DOUBLE_EQ(taxa(102, 4), 0.2);
}

TEST_F(ClassificacaoTest, BrandToyotaAndOrderOnlyKeepTheClasses) {
  Cenario();
  TdmIntegracaoQuarnKovoPecas m;
  // The items are FORD, yet a run under "TOYO" still computes their rate. In this form the brand
  // does not choose the items; it only keeps the classes from being written.
  Classifica(m, false, nullptr, "TOYO");
  EXPECT_TRUE(m.bPvProcessou);
  EXPECT_EQ(Campo(101, "CLASS_ABC").toString(), "D");
  EXPECT_DOUBLE_EQ(Campo(101, "TAXA_ESGOTAMENTO").toDouble(), 0.5);
  // Emptied first, because the run before left 0.5 here; the null expected below then shows that
  // an order-only run does not write the rate.
  db->Exec("update PEC_ITEM_REVENDA set TAXA_ESGOTAMENTO = null");
  Classifica(m, false, nullptr, "FORD", true);
  EXPECT_EQ(Campo(101, "CLASS_ABC").toString(), "D");
  EXPECT_TRUE(Campo(101, "TAXA_ESGOTAMENTO").isNull());
  // A reserve of 5 needs the B1 model, while the row still says D. The class is therefore worked
  // out in memory and used even when it is not stored.
  EXPECT_DOUBLE_EQ(Campo(101, "QTD_RESERVA").toDouble(), 5) << "the figures follow the classes computed now";
}

TEST_F(ClassificacaoTest, MonthWithoutWorkingDaysCancelsWithoutWriting) {
  Cenario();
  // June keeps its calendar but loses its working days, and the earlier months stay intact. The
  // classification rejects this with the same text as a missing calendar, although the day count
  // alone stays silent for a month of holidays.
  db->Exec("update GER_CALENDARIO set TIPO_DA_DATA = 'F' where DTA_CALENDARIO >= ?", {QDate(2026, 6, 1)});
  TdmIntegracaoQuarnKovoPecas m;
  TCallbackPecas cb;
  cb.Responde = [](const QString&) { return false; };
  // The carry-over is requested as well, so the checks below cover both kinds of writing.
  Classifica(m, true, &cb);
  EXPECT_FALSE(m.bPvProcessou);
  ASSERT_EQ(cb.Mensagens.size(), 1);
  EXPECT_EQ(cb.Mensagens[0],
            "mtError#$#[Erro 2043] Emp/Rev/Mes/Ano [1.2] [6] [2026] não possui calendário definido.\r\nDefinir em "
            "Configuração > Cadastros > Calendário.#$#Classificação Cancelada!");
  EXPECT_EQ(Campo(101, "CLASS_ABC").toString(), "D");
  // The scenario gives item 102 no May history, and a carry-over would have added it; zero rows
  // shows that the run stopped before that step.
  EXPECT_EQ(Valor("select count(*) from PEC_DEMANDA_HISTORICA where MES = 5 and ITEM_ESTOQUE = 102").toInt(), 0);
}

TEST_F(ClassificacaoTest, CancelledByTheUser) {
  Cenario();
  TdmIntegracaoQuarnKovoPecas m;
  TCallbackPecas cb;
  cb.ParaApos(2);  // the reply to the second progress message stops the run
  Classifica(m, false, &cb);
  EXPECT_FALSE(m.bPvProcessou);
  EXPECT_EQ(cb.DoTipo("lblInfo.Caption"), QStringList({"Classificação Cancelada!"}));
  EXPECT_EQ(Campo(101, "CLASS_ABC").toString(), "B") << "the item before the stop is written";
  // A stopped run is not undone: the dealership is left with some items in their new class and the
  // rest in the old one, until the classification is run again.
  EXPECT_EQ(Campo(103, "CLASS_ABC").toString(), "D");
}

TEST_F(ClassificacaoTest, MonthCarryOver) {
  Cenario();
  db->Exec(
      "insert into PEC_ESTOQUEINICIAL (EMPRESA, REVENDA, ANO, MES, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE, "
      "QTD_BOUTIQUE) values (1, 2, 2026, 5, 101, 4, 600, 1)");
  db->Exec(
      "insert into PEC_ITEM_ARMAZEM (EMPRESA, REVENDA, ITEM_ESTOQUE, CLIENTE_ARMAZEM, ANO, MES, QUANTIDADE) "
      "values (1, 2, 101, 55, 2026, 5, 3)");
  // The two items have the same counter demand and differ in the date of their last sale. May 20
  // lies before the base month, so 103 is reset, while June 2 keeps the counter of 101.
  db->Exec("update PEC_ITEM_REVENDA set DEMANDA_BALCAO = 4, DTA_SAIDA = ? where ITEM_ESTOQUE = 103",
           {QDate(2026, 5, 20)});
  db->Exec("update PEC_ITEM_REVENDA set DEMANDA_BALCAO = 4, DTA_SAIDA = ? where ITEM_ESTOQUE = 101",
           {QDate(2026, 6, 2)});
  TdmIntegracaoQuarnKovoPecas m;
  Classifica(m, true, nullptr);
  ASSERT_TRUE(m.bPvProcessou);
  // One row for May, inserted above, and one for June, created from it by the carry-over.
  EXPECT_EQ(Linhas("PEC_ESTOQUEINICIAL", "ANO, MES, ITEM_ESTOQUE", {"QTD_PEDIDA"}).size(), 2);
  EXPECT_DOUBLE_EQ(Valor("select PRECO_CUSTO from PEC_ESTOQUEINICIAL where ANO = 2026 and MES = 6").toDouble(), 150);
  EXPECT_DOUBLE_EQ(Valor("select QTD_BOUTIQUE from PEC_ESTOQUEINICIAL where ANO = 2026 and MES = 6").toDouble(), 1);
  EXPECT_DOUBLE_EQ(Campo(103, "DEMANDA_BALCAO").toDouble(), 0) << "no sale this month";
  EXPECT_DOUBLE_EQ(Campo(101, "DEMANDA_BALCAO").toDouble(), 4);
  // The May history of the items without one, with the item's classes of the time.
  EXPECT_EQ(Valor("select CLASS_ABC || CLASS_XYZ from PEC_DEMANDA_HISTORICA where ITEM_ESTOQUE = 102 and ANO = "
                  "2026 and MES = 5")
                .toString(),
            "D3");
  // The stored quantity passes to June unchanged, as a new row beside the one for May.
  EXPECT_DOUBLE_EQ(Valor("select QUANTIDADE from PEC_ITEM_ARMAZEM where ANO = 2026 and MES = 6").toDouble(), 3);
  // A second run of the month adds nothing.
  Classifica(m, true, nullptr);
  // Two rows are May and June. The carry-over has to notice that June already exists, or repeating
  // a run would double the opening stock.
  EXPECT_EQ(Valor("select count(*) from PEC_ESTOQUEINICIAL").toInt(), 2);
  EXPECT_EQ(Valor("select count(*) from PEC_ITEM_ARMAZEM").toInt(), 2);
}

TEST_F(ClassificacaoTest, ListFormStampsTheCloseAndClassifiesTheCustomers) {
  Cenario();
  // A close on 31 May lies before the processing month, June, so the month still counts as open
  // and the run may stamp it.
  db->Exec("update PEC_PARAMETRO set DATA_ENCERRAMENTO = ?", {QDate(2026, 5, 31)});
  db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, TIPOCLI, DTA_ULTIMA_CLASSIFICACAO) values (1, 'A', '1', ?)",
           {QDateTime(QDate(2026, 5, 31), QTime(0, 0))});
  TdmIntegracaoQuarnKovoPecas m;
  // The QString in this position selects the list form of the call. A bare "1.2" would turn into a
  // bool, since C++ prefers that to building a QString, and the form for one dealership would run
  // instead.
  m.ExecutaClassificacao(apl.get(), Con(), "INTERBASE", "FORD", 1, 2, 7, 0, Dia(2026, 6, 15), nullptr,
                         QStringLiteral("1.2"), false, false, QString(), -1, QString());
  EXPECT_EQ(Valor("select DATA_ENCERRAMENTO from PEC_PARAMETRO").toDate(), QDate(2026, 6, 15));
  EXPECT_EQ(Campo(101, "CLASS_ABC").toString(), "B");
  // The month is carried over from the stock rows of the month before. None were inserted for May,
  // so none appear for June, and the close is stamped all the same.
  EXPECT_EQ(Valor("select count(*) from PEC_ESTOQUEINICIAL").toInt(), 0);
  // The list form also runs the customer classification. Processed in June, a customer is moved to
  // the end of the following month, 31 July.
  EXPECT_EQ(Valor("select DTA_ULTIMA_CLASSIFICACAO from FAT_CLIENTE").toDateTime(),
            QDateTime(QDate(2026, 7, 31), QTime(0, 0)));
}

TEST_F(ClassificacaoTest, RetroactiveRunWritesTheHistoryAndItsAudit) {
  // Base month March 2026 (the last day of the date given); periods February, January, December.
  CalendarioMes(1, 2, 2026, 3);
  for (const auto& [a, mm] : {std::pair{2026, 2}, {2026, 1}, {2025, 12}}) CalendarioMes(1, 2, a, mm);
  // The closing date falls in June, the same month as the processing date, so the month counts as
  // closed and the retroactive run is allowed to go on.
  ParametroClassificacao(1, 2, 100, 20, 50000, 30000, "P", QDate(2026, 6, 1));
  ModeloGrupo(1, "FORD", 10, 1, {3, 2, 1}, {1, 1, 1}, 6, 4, 2, "N");
  ItemClassificacao(1, 2, 101, "FORD", 10, 150, QDate(2020, 1, 1), "C", "1");
  // February weighs 3 and January 2, which makes 5 and therefore "B". The March row below holds
  // the old class "C", the value that the audit must report as the previous one.
  Demanda(1, 2, 101, 2026, 2, 6);
  Demanda(1, 2, 101, 2026, 1, 6);
  Demanda(1, 2, 101, 2026, 3, 0, 0, 0, "C");
  TdmIntegracaoQuarnKovoPecas m;
  // The caller opens the transaction and commits it after the run, so the history change and its
  // audit rows become permanent together.
  con->SQLConnection->StartTransaction();
  m.ExecutaClassificacao(apl.get(), Con(), "INTERBASE", "FORD", 1, 2, 7, 0, Dia(2026, 6, 15), nullptr,
                         QStringLiteral("1.2"), false, true, "15/03/2026", -1, QString());
  con->SQLConnection->Commit();
  EXPECT_TRUE(m.bPvProcessou);
  EXPECT_EQ(Valor("select CLASS_ABC from PEC_DEMANDA_HISTORICA where ANO = 2026 and MES = 3").toString(), "B");
  EXPECT_EQ(Campo(101, "CLASS_ABC").toString(), "C") << "the dealership row is not touched";
  EXPECT_TRUE(Campo(101, "TAXA_ESGOTAMENTO").isNull());
  // The columns in the last argument are left out of the text because the number and the time of
  // the log row vary from run to run.
  EXPECT_EQ(Linhas("GER_LOG_CADASTROS", "LOG_CADASTROS", {"LOG_CADASTROS", "DTA_ALTERACAO"}),
            QStringList({"EMPRESA=1;REVENDA=2;USUARIO=7;TIPO_ALTERACAO=A;TABELA=PEC_DEMANDA_HISTORICA"}));
  // The key of the changed history row is company, dealership, item, year and month, so the entry
  // points to March 2026 and not to the processing date.
  EXPECT_EQ(Linhas("GER_LOG_CADASTROS_ITENS", "LOG_CADASTROS", {"LOG_CADASTROS"}),
            QStringList({"CAMPO=CLASS_ABC;VALOR_ANTERIOR=C;VALOR_ATUAL=B;CONTEUDO_CHAVE=1-2-101-2026-3"}));
  // A retroactive run leaves the closing date as it was, unlike the normal list run, which stamps
  // it.
  EXPECT_EQ(Valor("select DATA_ENCERRAMENTO from PEC_PARAMETRO").toDate(), QDate(2026, 6, 1));
}

TEST_F(ClassificacaoTest, RetroactiveRunStopsAtAMonthStillToClose) {
  Cenario();
  db->Exec("update PEC_PARAMETRO set DATA_ENCERRAMENTO = ?", {QDate(2026, 5, 31)});
  TdmIntegracaoQuarnKovoPecas m;
  m.ExecutaClassificacao(apl.get(), Con(), "INTERBASE", "FORD", 1, 2, 7, 0, Dia(2026, 6, 15), nullptr,
                         QStringLiteral("1.2,1.3"), false, true, "15/03/2026", -1, QString());
  // No audit row at all means that the list ended at its first dealership; a class changed in the
  // March history would have been logged.
  EXPECT_EQ(Valor("select count(*) from GER_LOG_CADASTROS").toInt(), 0);
  EXPECT_EQ(Campo(101, "CLASS_ABC").toString(), "D");
  EXPECT_EQ(Valor("select DATA_ENCERRAMENTO from PEC_PARAMETRO").toDate(), QDate(2026, 5, 31));
}

TEST_F(ClassificacaoTest, ModelListCannotWidenTheFilter) {
  Cenario();
  TdmIntegracaoQuarnKovoPecas m;
  // A quote in the list cannot leave its literal: no brand is called that, nothing is classified.
  m.ExecutaClassificacao(apl.get(), Con(), "INTERBASE", "FORD", 1, 2, 7, 0, Dia(2026, 6, 15), nullptr, false, false,
                         false, QString(), -1, "FORD' or '1'='1.10");
  // A filter that matches no item is not an error: the run ends as processed with nothing written.
  EXPECT_TRUE(m.bPvProcessou);
  EXPECT_EQ(Valor("select count(*) from PEC_ITEM_REVENDA where CLASS_ABC <> 'D'").toInt(), 0);
  // A list entry is a brand and a group joined by a dot. Group 99 holds item 104 alone, so 101
  // must keep its class while 104 leaves "D".
  m.ExecutaClassificacao(apl.get(), Con(), "INTERBASE", "FORD", 1, 2, 7, 0, Dia(2026, 6, 15), nullptr, false, false,
                         false, QString(), -1, "FORD.99");
  EXPECT_EQ(Campo(101, "CLASS_ABC").toString(), "D");
  EXPECT_NE(Campo(104, "CLASS_ABC").toString(), "D");
}

// ---- Customer classification run ----

class ClassificacaoClienteTest : public ClassificacaoTest {
 protected:
  void Cliente(int c, const QString& tipo, const QVariant& data) {
    // An invalid QVariant stands for a customer never classified. It is replaced by a null of date
    // type, so that the column receives a typed null.
    db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, TIPOCLI, DTA_ULTIMA_CLASSIFICACAO) values (?, 'X', ?, ?)",
             {c, tipo, data.isValid() ? data : QVariant(QMetaType(QMetaType::QDateTime))});
  }
  // A null date comes back as an invalid QDateTime, so a customer who must stay null is checked
  // with isNull on the raw value instead.
  QDateTime Ultima(int c) {
    return Valor("select DTA_ULTIMA_CLASSIFICACAO from FAT_CLIENTE where CLIENTE = ?", {c}).toDateTime();
  }
  static QDateTime Meia(int a, int m, int d) { return QDateTime(QDate(a, m, d), QTime(0, 0)); }
};

TEST_F(ClassificacaoClienteTest, CutOffIsTheEndOfTheNextMonth) {
  // Processing in March 2026 sets the cut-off to 30 April. Customers 1, 5 and 6 lie before it and
  // are due. Customer 2 already stands on it, customer 3 is left out by its type and customer 4 by
  // its empty date.
  Cliente(1, "1", Meia(2026, 3, 31));
  Cliente(2, "2", Meia(2026, 4, 30));
  Cliente(3, "N", Meia(2026, 1, 1));
  Cliente(4, "3", QVariant());
  Cliente(5, "3", Meia(2026, 2, 10));
  Cliente(6, "2", Meia(2025, 12, 1));
  TdmIntegracaoQuarnKovoPecas m;
  TCallbackPecas cb;
  m.ExecutaClassificacaoCliente(Con(), "INTERBASE", 1, 2, Dia(2026, 3, 15), &cb, true);
  EXPECT_EQ(m.tPvDataNova, EncodeDate(2026, 4, 30));
  EXPECT_TRUE(m.bPvProcessou);
  EXPECT_FALSE(m.bPvErro);
  for (int c : {1, 2, 5, 6}) EXPECT_EQ(Ultima(c), Meia(2026, 4, 30)) << c;
  EXPECT_EQ(Ultima(3), Meia(2026, 1, 1));
  EXPECT_TRUE(Valor("select DTA_ULTIMA_CLASSIFICACAO from FAT_CLIENTE where CLIENTE = 4").isNull());
  // The percentages confirm the selection: three due customers give 33, 66 and 100, with the
  // fraction cut off. Customer 2 would have made it four steps of 25.
  EXPECT_EQ(cb.Mensagens,
            QStringList({"pgbClassifica#$#0", "lblInfo.Caption#$#Classificando clientes. Aguarde... Emp/Rev: 1.2 ",
                         "pgbClassifica#$#33", "pgbClassifica#$#66", "pgbClassifica#$#100",
                         "lblInfo.Caption#$#3a. parte do encerramento Executado! 1.2 "}));
  // A second run later in March, or in April on the same module (which keeps its processing
  // date), finds none of them.
  cb.Mensagens.clear();
  // A new module works out the same cut-off from any day in March, so the customers moved to 30
  // April are no longer before it.
  TdmIntegracaoQuarnKovoPecas m2;
  m2.ExecutaClassificacaoCliente(Con(), "INTERBASE", 1, 2, Dia(2026, 3, 28), &cb, true);
  EXPECT_TRUE(m2.bPvProcessou);
  m.ExecutaClassificacaoCliente(Con(), "INTERBASE", 1, 2, Dia(2026, 4, 20), &cb, true);
  // Worked out afresh from 20 April the date would be 31 May and the customers would be due again;
  // the module holds on to the date of its first run.
  EXPECT_EQ(m.tPvDataNova, EncodeDate(2026, 4, 30));
  EXPECT_TRUE(m.bPvProcessou);
  // When no customer is due, not even the opening caption is sent, though the run still counts as
  // processed.
  EXPECT_TRUE(cb.Mensagens.isEmpty());
}

TEST_F(ClassificacaoClienteTest, DecemberGoesToTheEndOfJanuary) {
  Cliente(1, "1", Meia(2026, 12, 31));
  TdmIntegracaoQuarnKovoPecas m;
  m.ExecutaClassificacaoCliente(Con(), "INTERBASE", 1, 2, Dia(2026, 12, 10), nullptr, false);
  // The month after December has to carry into the next year, giving 31 January 2027 and not a
  // thirteenth month of 2026.
  EXPECT_EQ(m.tPvDataNova, EncodeDate(2027, 1, 31));
  EXPECT_EQ(Ultima(1), Meia(2027, 1, 31));
  EXPECT_FALSE(m.bPvProcessou) << "without messages the flags stay as the loop left them";
}

TEST_F(ClassificacaoClienteTest, CancelledRunMarksTheError) {
  for (int c = 1; c <= 3; ++c) Cliente(c, "1", Meia(2026, 1, 1));
  TdmIntegracaoQuarnKovoPecas m;
  TCallbackPecas cb;
  // The messages before it are the zero progress and the caption, so the third one is the 33
  // percent sent after the first of three customers.
  cb.ParaApos(3);  // the first progress percentage is answered "stop"
  m.ExecutaClassificacaoCliente(Con(), "INTERBASE", 1, 2, Dia(2026, 3, 15), &cb, true);
  EXPECT_FALSE(m.bPvProcessou);
  EXPECT_TRUE(m.bPvErro);
  EXPECT_EQ(cb.Mensagens.last(), "lblInfo.Caption#$#3a. parte do encerramento Cancelado! 1.2 ");
  // A customer is written before its progress is reported, so the first one keeps the new date
  // when the reply stops the run; the second was not reached.
  EXPECT_EQ(Ultima(1), Meia(2026, 4, 30));
  EXPECT_EQ(Ultima(2), Meia(2026, 1, 1));
}

TEST_F(ClassificacaoTest, GroupModelsAndAddedMaximum) {
  Cenario();
  // Two independent switches: one takes the replenishment models from the brand and group table,
  // the other changes the rule for the maximum stock.
  db->Exec("update PEC_PARAMETRO set REPOSICAO_MARCA_GRUPO = 'S', CALCULO_ESTOQUE_MAXIMO = 'A'");
  db->Exec(
      "insert into PEC_MODELO_REPOSICAO_GRUPO (EMPRESA, REVENDA, MARCA, GRUPO, CLASS_ABC, CLASS_XYZ, GIRO_IDEAL, "
      "PRAZO_RESERVA, PRAZO_ENTREGA) values (1, 2, 'FORD', 10, 'B', '1', 4, 10, 5)");
  TdmIntegracaoQuarnKovoPecas m;
  Classifica(m, false, nullptr);
  ASSERT_TRUE(m.bPvProcessou);
  // 101: EM 3 and R 5 as with the dealership model; under rule "A" the maximum is EM + R.
  EXPECT_DOUBLE_EQ(Campo(101, "ESTOQUE_MEDIO").toDouble(), 3);
  // The sum is 3 + 5 = 8, where the scenario's usual rule gives (3 - 5) x 2 + 5 = 1 for the same
  // item.
  EXPECT_DOUBLE_EQ(Campo(101, "ESTOQUE_MAXIMO").toDouble(), 8);
  // 103 (A2) has no group model: the dealership's is not used.
  EXPECT_DOUBLE_EQ(Campo(103, "QTD_RESERVA").toDouble(), 0);
  // The class does not depend on the replenishment model: 103 is still "A" by its demand, although
  // its stock figures are zero.
  EXPECT_EQ(Campo(103, "CLASS_ABC").toString(), "A");
}

TEST_F(ClassificacaoTest, LibraryCallsOnTheCallersConnection) {
  // The replacement cost is zero, so the cost has to be derived from the stock: a value of 100
  // over 3 pieces gives 33.33 after rounding to two decimals.
  db->Exec(
      "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, CUSTO_REPOSICAO, QTD_CONTABIL, VAL_ESTOQUE) "
      "values (1, 2, 1, 0, 3, 100)");
  TdmIntegracaoQuarnKovoPecas m;
  EXPECT_DOUBLE_EQ(m.CalculaCustoReposicao(apl.get(), Con(), 1, 2, 1), 33.33);
  // An item that does not exist gives 0 and raises no error, so a caller cannot tell it from an
  // item whose cost is zero.
  EXPECT_DOUBLE_EQ(m.CalculaCustoReposicao(apl.get(), Con(), 1, 2, 999), 0);
  con->SQLConnection->StartTransaction();
  const int n =
      m.BuscaProximoNumeroTran(apl.get(), Con(), 1, 1, "GER_LOG_CADASTROS", "LOG_CADASTROS", "INTERBASE", 0, 1);
  // The second draw inside the open transaction must already see the first one, so the two numbers
  // are consecutive.
  EXPECT_EQ(m.BuscaProximoNumeroTran(apl.get(), Con(), 1, 1, "GER_LOG_CADASTROS", "LOG_CADASTROS", "INTERBASE", 0, 1),
            n + 1);
  con->SQLConnection->Rollback();
  TDateTime agora = 0;
  ASSERT_TRUE(TryStrToDateTime(m.DataHoraBD(apl.get(), Con(), false, false), agora));
  // Dates count in days, so 2 / 86400 allows a difference of two seconds between the database's
  // clock and the local one.
  EXPECT_NEAR(agora, Now(), 2.0 / 86400);
  EXPECT_THROW(m.CalculaCustoReposicao(apl.get(), nullptr, 1, 2, 1), EDatabaseError);
}

TEST_F(ClassificacaoTest, MonthStaysOpenUntilItsCarryOverIsWritten) {
  Cenario();
  db->Exec("update PEC_PARAMETRO set DATA_ENCERRAMENTO = ?", {QDate(2026, 5, 31)});
  db->Exec(
      "insert into PEC_ESTOQUEINICIAL (EMPRESA, REVENDA, ANO, MES, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE) "
      "values (1, 2, 2026, 5, 101, 4, 600)");
  db->Exec("update GER_CALENDARIO set TIPO_DA_DATA = 'F' where DTA_CALENDARIO >= ?", {QDate(2026, 6, 1)});
  TdmIntegracaoQuarnKovoPecas m;
  // The same call is made twice; what changes between the two runs is the calendar, so the second
  // behaves like a user repeating a failed close.
  auto lista = [&] {
    m.ExecutaClassificacao(apl.get(), Con(), "INTERBASE", "FORD", 1, 2, 7, 0, Dia(2026, 6, 15), nullptr,
                           QStringLiteral("1.2"), false, false, QString(), -1, QString());
  };
  lista();  // June has no working day: cancelled before the carry-over
  // The closing date is stamped after the carry-over. If it were stamped first, the cancelled run
  // would leave June marked as closed, and the repeat below would skip its opening stock.
  EXPECT_EQ(Valor("select DATA_ENCERRAMENTO from PEC_PARAMETRO").toDate(), QDate(2026, 5, 31));
  EXPECT_EQ(Valor("select count(*) from PEC_ESTOQUEINICIAL where MES = 6").toInt(), 0);
  db->Exec("update GER_CALENDARIO set TIPO_DA_DATA = 'N' where DTA_CALENDARIO >= ?", {QDate(2026, 6, 1)});
  lista();
  EXPECT_EQ(Valor("select DATA_ENCERRAMENTO from PEC_PARAMETRO").toDate(), QDate(2026, 6, 15));
  // The repeat finds June still open and writes the one row that comes from the May stock of item
  // 101.
  EXPECT_EQ(Valor("select count(*) from PEC_ESTOQUEINICIAL where MES = 6").toInt(), 1);
}

// The month is still to be closed when the closing year is below the processing year, or, the year
// not being below, when the closing month is below the processing month: a closing date in a later
// year with an earlier month (31/03/2027 against 15/06/2026) stops a retroactive list and carries
// the month over in a normal one; one of the same month or a later month of the same year does not.
TEST_F(ClassificacaoTest, MonthStillToCloseByYearAndThenByMonth) {
  const struct {
    QDate Encerramento;
    bool AFechar;
  } casos[] = {
      {QDate(2027, 3, 31), true}, {QDate(2025, 12, 31), true}, {QDate(2026, 5, 31), true},
      {QDate(2026, 6, 1), false}, {QDate(2026, 7, 31), false}, {QDate(2027, 6, 30), false},
  };
  Cenario();
  // The retroactive base is March 2026, whose twelve periods reach back to March 2025. The
  // scenario's calendar starts in June 2025, so these three months would otherwise be missing.
  for (int mes = 3; mes <= 5; ++mes) CalendarioMes(1, 2, 2025, mes);  // the retroactive run's earliest periods
  db->Exec(
      "insert into PEC_ESTOQUEINICIAL (EMPRESA, REVENDA, ANO, MES, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE) "
      "values (1, 2, 2026, 5, 101, 4, 600)");
  TdmIntegracaoQuarnKovoPecas m;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Encerramento.toString("dd/MM/yyyy").toStdString());
    // Each case starts without June stock and without audit rows, so the counts below belong to
    // its own two runs. The log items go before the log rows they refer to.
    db->Exec("delete from PEC_ESTOQUEINICIAL where MES = 6");
    db->Exec("delete from GER_LOG_CADASTROS_ITENS");
    db->Exec("delete from GER_LOG_CADASTROS");
    db->Exec("update PEC_PARAMETRO set DATA_ENCERRAMENTO = ?", {c.Encerramento});
    // Retroactive: a month still to close stops the list before its dealership is classified.
    m.ExecutaClassificacao(apl.get(), Con(), "INTERBASE", "FORD", 1, 2, 7, 0, Dia(2026, 6, 15), nullptr,
                           QStringLiteral("1.2"), false, true, "15/03/2026", -1, QString());
    // A retroactive run that reaches the dealership logs at least one changed class, so an empty
    // log is the sign that it stopped early.
    EXPECT_EQ(Valor("select count(*) from GER_LOG_CADASTROS").toInt() == 0, c.AFechar);
    EXPECT_EQ(Valor("select DATA_ENCERRAMENTO from PEC_PARAMETRO").toDate(), c.Encerramento);
    // Normal: a month still to close is carried over and stamped with the processing date.
    m.ExecutaClassificacao(apl.get(), Con(), "INTERBASE", "FORD", 1, 2, 7, 0, Dia(2026, 6, 15), nullptr,
                           QStringLiteral("1.2"), false, false, QString(), -1, QString());
    // The one June row comes from the May stock inserted before the loop; a month counted as
    // closed gets neither the row nor a new closing date.
    EXPECT_EQ(Valor("select count(*) from PEC_ESTOQUEINICIAL where MES = 6").toInt(), c.AFechar ? 1 : 0);
    EXPECT_EQ(Valor("select DATA_ENCERRAMENTO from PEC_PARAMETRO").toDate(),
              c.AFechar ? QDate(2026, 6, 15) : c.Encerramento);
  }
}

// A piece of the list that is no company.dealership pair stops the list with a conversion error
// (the caller sees it); the pairs before it are classified.
TEST_F(ClassificacaoTest, ListPieceThatIsNoPairStopsTheList) {
  Cenario();
  TdmIntegracaoQuarnKovoPecas m;
  // The pieces fail in different ways: a company that is not a number, the empty piece after a
  // closing comma, and a number without a dealership.
  for (const char* lista : {"1.2,x.3", "1.2,", "1.2,1"}) {
    SCOPED_TRACE(lista);
    // Resets the class on each pass, so that the "B" checked below was written by this list and
    // not by the one before.
    db->Exec("update PEC_ITEM_REVENDA set CLASS_ABC = 'D'");
    TCallbackPecas cb;
    EXPECT_THROW(m.ExecutaClassificacao(apl.get(), Con(), "INTERBASE", "FORD", 1, 2, 7, 0, Dia(2026, 6, 15), &cb,
                                        QString::fromLatin1(lista), false, false, QString(), -1, QString()),
                 EConvertError);
    // A piece is converted when the list reaches it, not before the first pair runs. Dealership
    // 1.2 is therefore already classified when the error is raised, and it stays that way.
    EXPECT_EQ(Campo(101, "CLASS_ABC").toString(), "B");
    EXPECT_FALSE(cb.Mensagens.join('|').contains("[0.")) << "no dealership 0 is classified";
  }
}
