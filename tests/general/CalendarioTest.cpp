// Working days, day weights, non-working minutes and validity dates counted from the
// dealership's calendar.
#include "tests/general/GeralServerTeste.h"

class CalendarioTest : public GeralServerTeste {
 protected:
  // March 2026 of company 1, dealership 2: 20 "N", 2 half-shift days ("1", "2"), 1 "F", the rest "S".
  void Marco() {
    int n = 0, meio = 0;
    for (int d = 1; d <= 31; ++d) {
      const QDate data(2026, 3, d);
      QString tipo = "S";
      if (d == 20)
        tipo = "F";
      else if (data.dayOfWeek() <= 5 && n < 20)
        tipo = "N", ++n;
      else if (data.dayOfWeek() == 6 && meio < 2)
        tipo = meio == 0 ? "1" : "2", ++meio;
      Dia(1, 2, data, tipo, tipo == "F" ? QVariant("R") : QVariant());
    }
  }
  void MeioTurno(double v) {
    db->Exec("insert into PEC_PARAMETRO (EMPRESA, REVENDA, VALOR_MEIO_TURNO) values (1, 2, ?)", {v});
  }
  static QString T(int a, int m, int d, int h = 0, int mi = 0) {
    return DateTimeToStr(EncodeDateTime(a, m, d, h, mi, 0, 0));
  }
};

TEST_F(CalendarioTest, DiasUteisDoMesPesamOMeioTurno) {
  Marco();
  EXPECT_DOUBLE_EQ(dm->DiasUteisA(3, 2026, &cb), 20);  // no parts parameters: half-shift days weigh 0
  MeioTurno(0.5);
  EXPECT_DOUBLE_EQ(dm->DiasUteisA(3, 2026, &cb), 21);
  EXPECT_DOUBLE_EQ(dm->DiasUteisEmpRev(1, 2, 3, 2026, &cb), 21);
  EXPECT_TRUE(cb.Mensagens.isEmpty());
}

TEST_F(CalendarioTest, MesSemCalendarioAvisaEDevolveZero) {
  Marco();
  Dia(1, 2, QDate(2026, 12, 31), "N");
  Dia(1, 2, QDate(2027, 1, 1), "N");
  EXPECT_DOUBLE_EQ(dm->DiasUteisEmpRev(1, 3, 3, 2026, &cb), 0);
  EXPECT_DOUBLE_EQ(dm->DiasUteisA(4, 2026, &cb), 0);
  EXPECT_DOUBLE_EQ(dm->DiasUteisA(12, 2026, &cb), 1);  // December ends on the 31st
  ASSERT_EQ(cb.Mensagens.size(), 2);
  EXPECT_EQ(cb.Mensagens[0], QString("mtError#$#[Erro 2043] Emp/Rev/Mes/Ano [1.3] [3] [2026] não possui calendário "
                                     "definido.\r\nDefinir em Configuração > Cadastros > Calendário."));
  EXPECT_TRUE(cb.Mensagens[1].contains("[1.2] [4] [2026]"));
}

TEST_F(CalendarioTest, DiasUteisEntreDuasDatas) {
  Marco();
  MeioTurno(0.5);
  for (int d = 1; d <= 30; ++d) Dia(1, 2, QDate(2026, 4, d), d <= 10 ? "N" : "S");
  struct Caso {
    QString Ini, Fim;
    double Dias;
  };
  const Caso casos[] = {
      {T(2026, 3, 1), T(2026, 3, 31), 21},   {T(2026, 3, 2), T(2026, 3, 2), 1},  // 2 March is a Monday
      {T(2026, 3, 2, 10), T(2026, 3, 3), 1},  // a start at 10:00 leaves its own day out
      {T(2026, 3, 1), T(2026, 4, 5), 26},    {T(2026, 3, 25), T(2026, 5, 2), 0},  // May has no calendar: nothing counts
      {T(2026, 3, 10), T(2026, 3, 1), 0},
  };
  for (const Caso& c : casos)
    EXPECT_DOUBLE_EQ(dm->DiasUteisB(c.Ini, c.Fim), c.Dias) << c.Ini.toStdString() << " " << c.Fim.toStdString();
  EXPECT_THROW(dm->DiasUteisB("32/13/2026", T(2026, 3, 1)), EConvertError);
}

TEST_F(CalendarioTest, PesoDeUmDia) {
  Marco();
  MeioTurno(0.25);
  EXPECT_DOUBLE_EQ(dm->DiasUteisC(T(2026, 3, 2, 15)), 1);  // "N"
  EXPECT_DOUBLE_EQ(dm->DiasUteisC(T(2026, 3, 7)), 0.25);   // first Saturday: "1"
  EXPECT_DOUBLE_EQ(dm->DiasUteisC(T(2026, 3, 14)), 0.25);  // "2"
  EXPECT_DOUBLE_EQ(dm->DiasUteisC(T(2026, 3, 20)), 0);     // "F"
  EXPECT_DOUBLE_EQ(dm->DiasUteisC(T(2026, 3, 21)), 0);     // "S"
  EXPECT_DOUBLE_EQ(dm->DiasUteisC(T(2026, 6, 1)), 0);      // no row
}

TEST_F(CalendarioTest, MinutosNaoUteisDoIntervalo) {
  Dia(1, 2, QDate(2026, 5, 1), "F", "N");
  Dia(1, 2, QDate(2026, 5, 2), "1");
  Dia(1, 2, QDate(2026, 5, 3), "S");
  Dia(1, 2, QDate(2026, 5, 4), "N");
  Dia(1, 2, QDate(2026, 5, 5), "F", "R");
  Dia(1, 3, QDate(2026, 5, 6), "F");
  apl->SetDataProcessamento(EncodeDate(2026, 4, 1));
  EXPECT_EQ(dm->NroFeriados(T(2026, 5, 1), T(2026, 5, 6)), 4 * 1440);  // half-shift days count whole
  EXPECT_EQ(dm->NroFeriados(T(2026, 5, 4), T(2026, 5, 4, 23)), 0);
  db->Exec("insert into CAC_PARAMETRO (EMPRESA, REVENDA, FERIADO_NACIONAL) values (1, 2, 'S')");
  EXPECT_EQ(dm->NroFeriados(T(2026, 5, 1), T(2026, 5, 6)), 3 * 1440);  // the regional holiday is left out
  // The processing date's holiday counts only up to the end of the range.
  apl->SetDataProcessamento(EncodeDate(2026, 5, 1));
  EXPECT_EQ(dm->NroFeriados(T(2026, 5, 1), T(2026, 5, 1, 18)), 1440 - 359);
}

TEST_F(CalendarioTest, ProximoDiaUtilNaHoraCheia) {
  Marco();
  EXPECT_DOUBLE_EQ(dm->DiaUtilSeguinte(EncodeDateTime(2026, 3, 19, 14, 35, 20, 0)),
                   EncodeDateTime(2026, 3, 23, 14, 0, 0, 0));  // 20 is a holiday, 21 and 22 are not "N"
  EXPECT_THROW(dm->DiaUtilSeguinte(EncodeDateTime(2026, 3, 31, 9, 0, 0, 0)), EAbort);
}

TEST_F(CalendarioTest, DataDeValidadePulaFeriados) {
  Dia(1, 2, QDate(2026, 12, 24), "N");
  Dia(1, 2, QDate(2026, 12, 25), "F");
  Dia(1, 2, QDate(2026, 12, 26), "F");
  Dia(1, 2, QDate(2026, 12, 27), "S");
  Dia(9, 2, QDate(2026, 12, 27), "F");
  struct Caso {
    int Empresa, Dias;
    QString Base, Esperado;
  };
  const Caso casos[] = {
      {1, 10, T(2026, 12, 15, 8, 30), T(2026, 12, 27, 8, 30)},  // two holidays in a row
      {1, 9, T(2026, 12, 15), T(2026, 12, 24)},
      {1, 20, T(2026, 12, 15), T(2027, 1, 4)},    // no row: that date
      {9, 12, T(2026, 12, 15), T(2026, 12, 28)},  // the other company's calendar
  };
  for (const Caso& c : casos)
    EXPECT_EQ(dm->CalculaDataValidade(c.Empresa, 2, c.Dias, c.Base), c.Esperado) << c.Base.toStdString();
}
