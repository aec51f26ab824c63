// Login variables of the session, the workshop agenda dates counted in working days and the tax
// totals written into an invoice header.
#include "tests/general/GeralServerTeste.h"

// Checks what three operations of the data module read, store and return: the login variables, the
// agenda dates and the invoice totals. Each fixture adds rows for company 1 and dealership 2 and
// wraps the call in a small helper; the tests then compare the output arguments, the session
// values in apl and the stored rows. Rows of other dealerships are added as well, so a statement
// that forgets to filter by dealership gives a visible wrong result.
class LoginParametrosTest : public GeralServerTeste {
 protected:
  // The starting values appear in no inserted row, so an output that was left alone can be told
  // from one set to zero or to an empty text.
  struct Saida {
    QString Ramal = "entrada", Modalidade = "entrada", TipoMarca = "entrada";
    int Vendedor = -9, Departamento = -9, Mecanico = -9;
  };
  // Logs in at company 1, dealership 2, and gathers the six output arguments.
  Saida Login(int usuario, const QString& ip = "10.0.0.1") {
    Saida s;
    dm->AtualizaVarLogin(usuario, 1, 2, ip, s.Ramal, s.Modalidade, s.TipoMarca, s.Vendedor, s.Departamento, s.Mecanico);
    return s;
  }
  // User 7 has a full chain at dealership 2: salesman 45 in department 3, whose mode is PEC, and
  // mechanic 12, plus three wrong passwords on record. User 8 is a salesman at dealership 9 only
  // and no mechanic.
  void Usuarios() {
    db->Exec(
        "insert into GER_USUARIO (USUARIO, NOME, IP, DTA_DIGITACAO_SENHA_ERRADA, NRO_DIGITACAO_SENHA_ERRADA, "
        "RAMAL_TELEFONICO) values (7, 'ANA', '1.1.1.1', '2026-01-01 10:00:00', 3, '2101')");
    db->Exec("insert into GER_USUARIO (USUARIO, NOME, RAMAL_TELEFONICO) values (8, 'BIA', '2202')");
    db->Exec(
        "insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, NOME, USUARIO, DEPARTAMENTO) values "
        "(1, 2, 45, 'ANA', 7, 3)");
    db->Exec(
        "insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, NOME, USUARIO, DEPARTAMENTO) values "
        "(1, 9, 46, 'BIA', 8, 4)");
    db->Exec("insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, MODALIDADE) values (1, 2, 3, 'PEC')");
    db->Exec("insert into OFI_MECANICO (EMPRESA, REVENDA, MECANICO, USUARIO) values (1, 2, 12, 7)");
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, TIPO_MARCA) values (1, 2, 'A')");
  }
};

TEST_F(LoginParametrosTest, LoginCarregaOsDadosDoUsuarioELimpaAsSenhasErradas) {
  Usuarios();
  const Saida s = Login(7, "192.168.0.15");
  EXPECT_EQ(s.Ramal, "2101");
  EXPECT_EQ(s.Vendedor, 45);
  EXPECT_EQ(s.Departamento, 3);
  EXPECT_EQ(s.Modalidade, "PEC");
  EXPECT_EQ(s.Mecanico, 12);
  EXPECT_EQ(s.TipoMarca, "A");
  // The same values must also be in the session, not just in the output arguments.
  EXPECT_EQ(apl->RamalUsuario(), "2101");
  EXPECT_EQ(apl->VendedorUsuario(), 45);
  EXPECT_EQ(apl->DepartamentoUsuario(), 3);
  EXPECT_EQ(apl->Modalidade(), "PEC");
  EXPECT_EQ(apl->MecanicoUsuario(), 12);
  EXPECT_EQ(apl->TipoMarca(), "A");
  EXPECT_EQ(db->Scalar("select IP from GER_USUARIO where USUARIO = 7").toString(), "192.168.0.15");
  // Both wrong-password columns must be null after the login, not zero.
  EXPECT_EQ(db->Count("GER_USUARIO",
                      "USUARIO = 7 and DTA_DIGITACAO_SENHA_ERRADA is null and "
                      "NRO_DIGITACAO_SENHA_ERRADA is null"),
            1);
}

TEST_F(LoginParametrosTest, OutroUsuarioSemVendedorNemMecanicoNaoHerdaOsDoAnterior) {
  Usuarios();
  // This first login fills the session with salesman 45, department 3, mode PEC and mechanic 12,
  // which the second one has to clear.
  Login(7);
  // User 8 is a salesman of another dealership only.
  const Saida s = Login(8);
  EXPECT_EQ(s.Ramal, "2202");
  EXPECT_EQ(s.Vendedor, 0);
  EXPECT_EQ(s.Departamento, 0);
  EXPECT_EQ(s.Modalidade, "");
  EXPECT_EQ(s.Mecanico, 0);
  // The brand type belongs to the dealership, not to the user, so it stays.
  EXPECT_EQ(s.TipoMarca, "A");
  EXPECT_EQ(apl->VendedorUsuario(), 0);
  EXPECT_EQ(apl->Modalidade(), "");
  EXPECT_EQ(apl->MecanicoUsuario(), 0);
}

// No rows are inserted. The extension and brand type already in the session are kept and returned
// in place of the starting text, while the salesman goes to zero.
TEST_F(LoginParametrosTest, UsuarioERevendaSemLinhaMantemRamalETipoDeMarca) {
  apl->SetRamalUsuario("99");
  apl->SetTipoMarca("C");
  const Saida s = Login(55);
  EXPECT_EQ(s.Ramal, "99");
  EXPECT_EQ(s.TipoMarca, "C");
  EXPECT_EQ(s.Vendedor, 0);
}

TEST_F(LoginParametrosTest, FalhaDoBancoNoLoginNaoSobeEMantemAsSaidas) {
  Usuarios();
  // An address longer than the column: the first statement fails; nothing is raised.
  Saida s;
  EXPECT_NO_THROW(dm->AtualizaVarLogin(7, 1, 2, QString(200, QChar('9')), s.Ramal, s.Modalidade, s.TipoMarca,
                                       s.Vendedor, s.Departamento, s.Mecanico));
  // The failure comes before any output is assigned, so the caller's values survive, and the row
  // keeps its former IP.
  EXPECT_EQ(s.Ramal, "entrada");
  EXPECT_EQ(s.Vendedor, -9);
  EXPECT_EQ(db->Scalar("select IP from GER_USUARIO where USUARIO = 7").toString(), "1.1.1.1");
}

class AgendaTest : public GeralServerTeste {
 protected:
  void SetUp() override {
    GeralServerTeste::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that method, so it is tested
    // here before the session is touched.
    if (IsSkipped() || HasFatalFailure()) return;
    // A fixed processing date keeps the expected dates independent of the day the test runs.
    apl->SetDataProcessamento(EncodeDate(2026, 3, 2));
  }
  // Working days from 3 March 2026 on, a holiday and a half-shift day after every fourth one.
  QList<QDate> Calendario(int diasUteis) {
    QList<QDate> uteis;
    // The processing day is itself a working day but is left out of the returned list, because
    // counting starts on the day after it.
    db->Exec(
        "insert into GER_CALENDARIO (EMPRESA, REVENDA, DTA_CALENDARIO, TIPO_DA_DATA) values "
        "(1, 2, '2026-03-02', 'N')");
    QDate d(2026, 3, 3);
    while (uteis.size() < diasUteis) {
      // With 3, 4 and 5 March collected, the 6th becomes a holiday and the 7th a half-shift day,
      // so the fourth working day is the 8th.
      if (uteis.size() % 4 == 3 && (d.day() % 2) == 0) {
        Dia(1, 2, d, "F");
        d = d.addDays(1);
        Dia(1, 2, d, "1");
        d = d.addDays(1);
      }
      Dia(1, 2, d, "N");
      uteis << d;
      d = d.addDays(1);
    }
    // It falls right after the last working day, so a count that ignored the dealership would land
    // on it.
    Dia(1, 3, d, "N");  // another dealership
    return uteis;
  }
  struct Resultado {
    int Cliente = -1, Lembrar = -1, PreAgendado = -1, TolPre = -1, TolLem = -1;
    bool Buscar = true;
    QString DLembrar, DPre, DTolPre, DTolLem;
  };
  // Buscar goes in as the caller's request and comes back as the operation left it, so both uses
  // share one field.
  Resultado Executa(bool buscar = true) {
    Resultado r;
    r.Buscar = buscar;
    dm->AtualizaParametros(r.Cliente, r.Lembrar, r.PreAgendado, r.TolPre, r.TolLem, r.Buscar, r.DLembrar, r.DPre,
                           r.DTolPre, r.DTolLem, &cb);
    return r;
  }
  static QString Texto(const QDate& d) { return DateTimeToStr(DateTimeFromQDate(d)); }
};

// The parameters are 3, 0, 30 and 1. Three working days give 5 March, zero repeats that date, 30
// goes past the 20 days on file and stops at the last, and one gives 3 March.
TEST_F(AgendaTest, DatasContadasEmDiasUteisComZeroRepetindoAAnterior) {
  const QList<QDate> uteis = Calendario(20);
  db->Exec(
      "insert into OFI_PARAMETRO (EMPRESA, REVENDA, FABRICANTE, OS_GARANTIA_FABRICA, AGENDA_DIAS_LEMBRAR, "
      "AGENDA_DIAS_PREAGENDA, AGENDA_DIAS_TOLER_PRE, AGENDA_DIAS_TOLER_LEM) values (1, 2, 77, 'S', 3, 0, 30, 1)");
  const Resultado r = Executa();
  EXPECT_TRUE(cb.Mensagens.isEmpty());
  EXPECT_TRUE(r.Buscar);
  // The manufacturer becomes the warranty client because the flag is 'S'; the next test has 'N'
  // and expects zero.
  EXPECT_EQ(r.Cliente, 77);
  EXPECT_EQ(apl->ClienteOSGarantiaFabrica(), 77);
  EXPECT_EQ(r.Lembrar, 3);
  EXPECT_EQ(r.PreAgendado, 0);
  EXPECT_EQ(r.TolPre, 30);
  EXPECT_EQ(r.TolLem, 1);
  EXPECT_EQ(r.DLembrar, Texto(uteis[2]));
  EXPECT_EQ(r.DPre, Texto(uteis[2]));
  EXPECT_EQ(r.DTolPre, Texto(uteis.last()));  // the list is shorter than the count
  EXPECT_EQ(r.DTolLem, Texto(uteis[0]));
  EXPECT_EQ(apl->DataPreAgendado(), DateTimeFromQDate(uteis[2]));
  EXPECT_EQ(apl->DataToleranciaLem(), DateTimeFromQDate(uteis[0]));
}

// The reminder has no earlier date to repeat, so zero means now, and the pre-schedule zero repeats
// that moment. The last zero repeats the tolerance date before it.
TEST_F(AgendaTest, LembrarZeroEhOMomentoAtual) {
  Calendario(16);
  db->Exec(
      "insert into OFI_PARAMETRO (EMPRESA, REVENDA, FABRICANTE, OS_GARANTIA_FABRICA, AGENDA_DIAS_LEMBRAR, "
      "AGENDA_DIAS_PREAGENDA, AGENDA_DIAS_TOLER_PRE, AGENDA_DIAS_TOLER_LEM) values (1, 2, 77, 'N', 0, 0, 2, 0)");
  apl->SetClienteOSGarantiaFabrica(5);
  const TDateTime antes = Now();
  const Resultado r = Executa();
  const TDateTime depois = Now();
  EXPECT_EQ(r.Cliente, 0);
  // TDateTime counts in days, so 1.0 / 86400 allows one second of difference on each side.
  EXPECT_GE(apl->DataLembrar(), antes - 1.0 / 86400);
  EXPECT_LE(apl->DataLembrar(), depois + 1.0 / 86400);
  EXPECT_EQ(apl->DataPreAgendado(), apl->DataLembrar());
  EXPECT_EQ(apl->DataToleranciaLem(), apl->DataToleranciaPre());
  EXPECT_EQ(r.DLembrar, DateTimeToStr(apl->DataLembrar()));
}

// Fourteen working days are too few and bring the warning, while the sixteen of the test above are
// enough. The dates already in the session are returned unchanged, and one never set shows as date
// zero.
TEST_F(AgendaTest, CalendarioCurtoAvisaENaoRecalcula) {
  Calendario(14);
  apl->SetDataLembrar(EncodeDate(2025, 1, 10));
  apl->SetDataToleranciaLem(EncodeDate(2025, 1, 11));
  const Resultado r = Executa();
  ASSERT_EQ(cb.Mensagens.size(), 1);
  EXPECT_EQ(cb.Mensagens[0], QString("mtInformation#$#O calendário para o próximo mês não está cadastrado.\rAcesse "
                                     "o menu: Configuração > Cadastros > Calendário, e inclua os dados solicitados."));
  // The request flag is cleared on the way out, which tells the caller that nothing was
  // recalculated.
  EXPECT_FALSE(r.Buscar);
  EXPECT_EQ(r.Lembrar, 0);  // no parameter row
  EXPECT_EQ(r.DLembrar, DateTimeToStr(EncodeDate(2025, 1, 10)));
  EXPECT_EQ(r.DTolLem, DateTimeToStr(EncodeDate(2025, 1, 11)));
  EXPECT_EQ(r.DPre, DateTimeToStr(0));
}

// With the flag false on entry, a calendar that is long enough is not used and the stored reminder
// date is returned.
TEST_F(AgendaTest, ChamadorQueNaoPedeOsDadosSoRecebeOsGuardados) {
  Calendario(20);
  apl->SetDataLembrar(EncodeDate(2025, 1, 10));
  const Resultado r = Executa(false);
  EXPECT_TRUE(cb.Mensagens.isEmpty());
  EXPECT_FALSE(r.Buscar);
  EXPECT_EQ(r.DLembrar, DateTimeToStr(EncodeDate(2025, 1, 10)));
}

class TotalOutrosTest : public GeralServerTeste {
 protected:
  // Two headers alike in every key but the dealership. Their different VAL_ICMS values, 1.11 and
  // 2.22, show which one was written.
  void Nota() {
    db->Exec(
        "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, CONTADOR, CONTATO, VAL_ICMS) values (1, 2, 500, '1', 'P21', 1, 900, 1.11)");
    db->Exec(
        "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, CONTADOR, CONTATO, VAL_ICMS) values (1, 3, 500, '1', 'P21', 1, 900, 2.22)");
  }
  // The sixteen amounts go as text, in the same order as the column table of the test below; only
  // the ICMS value can be varied.
  void Grava(const QString& contato, const QString& nota, const QString& valorIcms = "18.5") {
    dm->AtualizaTotalOutros(contato, nota, "P21", "1", "100.25", valorIcms, "3.01", "4.02", "50", "9.9", "11.11",
                            "2.22", "100.25", "1.65", "100.25", "7.6", "80.4", "75.35", "12.5", "2.25");
  }
};

TEST_F(TotalOutrosTest, GravaOsTotaisSoNaNotaDaRevendaDaSessao) {
  Nota();
  Grava("900", "500");
  const char* colunas[][2] = {
      {"VAL_BASE_ICMS", "100.25"},
      {"VAL_ICMS", "18.5"},
      {"VAL_ISENTO", "3.01"},
      {"VAL_OUTROS_ICMS", "4.02"},
      {"VAL_BASE_ICM_RETIDO", "50"},
      {"VAL_ICMS_RETIDO", "9.9"},
      {"BASE_ICMS_AUX_OUTROS", "11.11"},
      {"VALOR_ICMS_AUX_OUTROS", "2.22"},
      {"VAL_BASE_PIS", "100.25"},
      {"VAL_PIS", "1.65"},
      {"VAL_BASE_COFINS", "100.25"},
      {"VAL_COFINS", "7.6"},
      {"TOT_CUSTO_MEDIO", "80.4"},
      {"TOT_CUSTO_MEDIO_SEM_ICMSRET", "75.35"},
      {"BASE_ICMSRET_ARECOLHER", "12.5"},
      {"VALOR_ICMSRET_ARECOLHER", "2.25"},
  };
  // The values are compared as numbers, so the way the database formats a decimal does not matter.
  for (const auto& c : colunas)
    EXPECT_DOUBLE_EQ(db->Scalar(QString("select %1 from FAT_MOVIMENTO_CAPA where REVENDA = 2").arg(c[0])).toDouble(),
                     QString(c[1]).toDouble())
        << c[0];
  // The twin header of dealership 3 must still hold its first value.
  EXPECT_DOUBLE_EQ(db->Scalar("select VAL_ICMS from FAT_MOVIMENTO_CAPA where REVENDA = 3").toDouble(), 2.22);
}

TEST_F(TotalOutrosTest, NotaInexistenteOuValorInvalidoFalhaSemGravar) {
  Nota();
  // An update that finds no header is an error, whether the contact or the number is the one that
  // differs.
  EXPECT_THROW(Grava("901", "500"), EDatabaseError);
  EXPECT_THROW(Grava("900", "501"), EDatabaseError);
  // Amounts take a dot as the decimal separator; a comma fails in the conversion, as does a
  // contact that is not a number.
  EXPECT_THROW(Grava("900", "500", "18,5"), EConvertError);
  EXPECT_THROW(Grava("abc", "500"), EConvertError);
  // Read after all four failures, so none of them may have changed the header.
  EXPECT_DOUBLE_EQ(db->Scalar("select VAL_ICMS from FAT_MOVIMENTO_CAPA where REVENDA = 2").toDouble(), 1.11);
}
