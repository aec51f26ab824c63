// Validators, text routines and fiscal document rules.
#include "tests/general_functions/FuncoesGeraisTeste.h"
#include "util/DigitoModulo11.h"

using Regras = FuncoesGeraisTeste;

TEST_F(Regras, PostalCodesAndTheirStates) {
  EXPECT_EQ(funcoes->FaixaCEPValidos("SP"), "01000-000 a 19999-999");
  // "EX" has no range and gives an empty text, while an unknown state gives a message, so callers
  // can tell the two apart.
  EXPECT_EQ(funcoes->FaixaCEPValidos("EX"), "");
  EXPECT_EQ(funcoes->FaixaCEPValidos("XX"), QString::fromUtf8("Intervalo não definido"));
  // The codes are integers and lose their leading zero: 1000001 stands for 01000-001. "EX" accepts
  // a code that belongs to SC, neighbouring ranges such as DF and GO are told apart, and 99999999
  // still falls within RS.
  const struct {
    int Cep;
    const char* UF;
    bool Valido;
  } casos[] = {{88000000, "SC", true}, {88000000, "PR", false}, {88000000, "EX", true}, {0, "SP", false},
               {1000000, "SP", false}, {1000001, "SP", true},   {69300000, "RR", true}, {69300000, "AM", false},
               {73700000, "GO", true}, {73000000, "DF", true},  {99999999, "RS", true}};
  for (const auto& c : casos) EXPECT_EQ(funcoes->ChecaCEP(c.Cep, c.UF), c.Valido) << c.Cep << " " << c.UF;
}

TEST_F(Regras, DealerCodes) {
  // The brand is given in lower case and must still select the rule that the code starts with 9.
  const QString fiat = funcoes->ValidarNumeroDN("12345", "", "fiat", false, "");
  EXPECT_TRUE(fiat.contains(QString::fromUtf8("deve começar com dígito 9"))) << fiat.toStdString();
  EXPECT_TRUE(fiat.contains("Digito DN"));
  // An empty answer means that the code is accepted; otherwise the answer is the message itself.
  EXPECT_EQ(funcoes->ValidarNumeroDN("812345", "", "LEAP", false, ""), "");
  // The last argument is a suffix added after the message, here the "!" at its end.
  EXPECT_EQ(funcoes->ValidarNumeroDN("1234C", "1", "PEUG", false, "!"),
            QString::fromUtf8("\n    Código DN SINCOM deve terminar com a letra \"P\". !"));
  apl->SetMarca("JEEP");
  // Padding to six digits needs both the flag and a brand that uses it: with JEEP "123" becomes
  // "000123", while FORD below leaves it alone even with the flag set.
  EXPECT_EQ(funcoes->FormataNumeroDN("123", "", true), "000123");
  EXPECT_EQ(funcoes->FormataNumeroDN("123", "", false), "123");
  EXPECT_TRUE(funcoes->ValidaMarca());
  apl->SetMarca("FORD");
  EXPECT_EQ(funcoes->FormataNumeroDN("123", "", true), "123");
  EXPECT_FALSE(funcoes->ValidaMarca());
  // The blank, the leading zero and the 7 are dropped, but the zero after the 7 belongs to the
  // code and stays: " 0701234" gives "01234".
  EXPECT_EQ(funcoes->ExtraiDigito7DoNumeroDN(" 0701234"), "01234");
  // A leading 8 is dropped like a 7, whereas the 6 on the next line is part of the code.
  EXPECT_EQ(funcoes->ExtraiDigito7DoNumeroDN("812"), "12");
  EXPECT_EQ(funcoes->ExtraiDigito7DoNumeroDN("612"), "612");
  EXPECT_EQ(funcoes->IncluiDigito7NoNumeroDN(" 123", "CHR_PARAMETROS"), "7123");
  // The digit put in front depends on the second argument: 8 for LEAPMOTOR, 7 in the case above.
  EXPECT_EQ(funcoes->IncluiDigito7NoNumeroDN("123", "LEAPMOTOR"), "8123");
}

TEST_F(Regras, TextRoutines) {
  EXPECT_EQ(funcoes->FormataCNPJCPF("12345678901"), "123.456.789-01");
  // The 14 digits are padded to 15 before the mask is applied, hence the extra zero in front.
  EXPECT_EQ(funcoes->FormataCNPJCPF("12345678000190"), "012.345.678/0001-90");
  // Blanks count as no document and give an empty text, not an empty mask.
  EXPECT_EQ(funcoes->FormataCNPJCPF("  "), "");
  EXPECT_EQ(funcoes->ValidarFormatoAnoMes("2025-07"), "");
  EXPECT_EQ(funcoes->ValidarFormatoAnoMes("202507"),
            QString::fromUtf8("Formato inválido [202507].\rO formato correto é AAAA-MM"));
  // The last zero is kept so that a number made only of zeros does not become empty; a text that
  // was empty stays so.
  EXPECT_EQ(TdmFuncoesGerais::RetiraZeros("000"), "0");
  EXPECT_EQ(TdmFuncoesGerais::RetiraZeros("00120"), "120");
  EXPECT_EQ(TdmFuncoesGerais::RetiraZeros(""), "");
  EXPECT_EQ(TdmFuncoesGerais::Retiratraco("1-2-3"), "123");
  // True means that a forbidden character was found, and the user has already been told by a
  // dialog.
  EXPECT_TRUE(funcoes->ProcuraStringEmString("a;b", ";"));
  EXPECT_EQ(dialogos->LastCall().Text, QString::fromUtf8("Campo não pode conter o(s) caracter(es) [;]."));
  EXPECT_FALSE(funcoes->ProcuraStringEmString("ab", ";"));
}

TEST_F(Regras, ChassisAndPeriodicity) {
  // The result is a code: 2 for the 16 characters here, 3 for 17 characters with one that is not
  // allowed, and 0 for a chassis that passes.
  EXPECT_EQ(funcoes->ChassiValido("9BWZZZ377VT00425"), 2);
  EXPECT_EQ(funcoes->ChassiValido("9BWZZZ377VT00425-"), 3);
  EXPECT_EQ(funcoes->ChassiValido("9BWZZZ377VT004251"), 0);
  // With brand type "T" even "x" gives 0, so the chassis is not checked at all.
  apl->SetTipoMarca("T");
  EXPECT_EQ(funcoes->ChassiValido("x"), 0);
  // The span chooses the unit: half a day becomes 12 hours, 10 days stay days, and 45 days become
  // one month.
  const struct {
    double Dias;
    const char *Per, *Qtd;
  } casos[] = {{0.5, "H", "12"}, {1, "D", "1"}, {45, "M", "1"}, {10, "D", "10"}};
  for (const auto& c : casos) {
    QString per, qtd;
    TDateTime alt = 0;
    const TDateTime ini = EncodeDate(2024, 1, 10);
    funcoes->CalculaTempo(ini, ini + c.Dias, true, per, qtd, alt);
    EXPECT_EQ(per, c.Per) << c.Dias;
    EXPECT_EQ(qtd, c.Qtd) << c.Dias;
    if (per == "M") {
      // The date is rebuilt from the whole quantity, not taken from the end of the span: one
      // calendar month after 10 January is 10 February, although 45 days would reach 24 February.
      EXPECT_EQ(alt, EncodeDate(2024, 2, 10));
    } else if (per == "D") {
      EXPECT_EQ(alt, ini + qtd.toInt());
    }
  }
}

// The quantity is the whole part of the figure, toward zero: a span back in time (always counted
// in hours) of -0.5, -1 and -2 days is -12, -24 and -48 hours; 29.999 days are 29 days.
TEST_F(Regras, NegativePeriodsKeepTheirWholeQuantity) {
  // In hours, -0.01 of a day is -0.24 and is cut to 0, and -10.5 days are -252. Going forward, 1.5
  // days are cut to 1 day.
  const struct {
    double Dias;
    const char *Per, *Qtd;
  } casos[] = {{-0.5, "H", "-12"}, {-1, "H", "-24"},     {-2, "H", "-48"},    {-0.01, "H", "0"},
               {1.5, "D", "1"},    {-10.5, "H", "-252"}, {29.999, "D", "29"}, {45, "M", "1"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Dias);
    QString per, qtd;
    TDateTime alt = 0;
    const TDateTime ini = EncodeDate(2024, 1, 10);
    funcoes->CalculaTempo(ini, ini + c.Dias, true, per, qtd, alt);
    EXPECT_EQ(per, c.Per);
    EXPECT_EQ(qtd, c.Qtd);
    if (per == "H") {
      // Hours are fractions of a day held in a double, so the date is compared with a tolerance.
      EXPECT_NEAR(alt, ini + qtd.toInt() / 24.0, 1e-9);
    }
  }
}

// Without a new periodicity the caller's quantity moves the date; a quantity that is no integer is
// refused, not taken for 0; another periodicity leaves the date as it was.
TEST_F(Regras, PeriodGivenByTheCaller) {
  const TDateTime ini = EncodeDate(2024, 1, 10);
  // The blank before the 3 is accepted; only a text that is no integer is refused.
  QString per = "D", qtd = " 3";
  TDateTime alt = 0;
  funcoes->CalculaTempo(ini, ini, false, per, qtd, alt);
  EXPECT_EQ(alt, ini + 3);
  per = "M";
  qtd = "2";
  funcoes->CalculaTempo(ini, ini, false, per, qtd, alt);
  // Months are added by the calendar: two months after 10 January is 10 March.
  EXPECT_EQ(alt, EncodeDate(2024, 3, 10));
  for (const char* p : {"H", "D", "M"}) {
    per = p;
    qtd = "1,5";
    EXPECT_THROW(funcoes->CalculaTempo(ini, ini, false, per, qtd, alt), EConvertError) << p;
  }
  // For "S" the quantity is not even converted, or the "x" would throw; the 7 set beforehand shows
  // that the date was not written.
  per = "S";
  qtd = "x";
  alt = 7;
  funcoes->CalculaTempo(ini, ini, false, per, qtd, alt);
  EXPECT_EQ(alt, 7);
}

TEST_F(Regras, AccessKeyCheckDigit) {
  // A real key shape: 43 digits and their mod-11 digit.
  const QString base = "4224061234567800019055001000000123112345678";
  const QString chave = base + CalculaDigitoModulo11(base, 9, false);
  EXPECT_TRUE(funcoes->ValidaChaveAcesso(1, 2, chave));
  EXPECT_TRUE(funcoes->ValidaChaveAcesso(1, 2, ""));
  QString modelo65 = chave;
  // Positions 20 and 21, counting from 0, hold the document model, which is 55 in the base key.
  modelo65.replace(20, 2, "65");
  // Swapping the last digit makes sure that it differs from the one computed, so acceptance can't
  // be luck.
  modelo65[43] = modelo65[43] == '0' ? '1' : '0';
  EXPECT_TRUE(funcoes->ValidaChaveAcesso(1, 2, modelo65)) << "model 65 is not checked";
  // No key so far was refused, the empty one included, so no dialog may have appeared.
  EXPECT_EQ(dialogos->CallCount(), 0);
  QString errada = chave;
  errada[43] = errada[43] == '0' ? '1' : '0';
  EXPECT_FALSE(funcoes->ValidaChaveAcesso(1, 2, errada));
  // Reason 99 goes with a key that fails the local check; a refusal by the authority carries its
  // own code, as the 217 below shows.
  EXPECT_EQ(dialogos->LastCall().Text,
            QString::fromUtf8("[Erro 2647] Não foi possível validar a chave de acesso.\r\nMotivo [99] - [Chave de "
                              "Acesso da Nota Fiscal Eletrônica inválida.] "));
  EXPECT_EQ(dialogos->LastCall().Type, mtWarning);
  // With the authority's answer.
  funcoes->ConsultaSituacaoChaveAcesso = [](int, int, const QString&, QString& s, QString& d) {
    s = "217";
    d = QString::fromUtf8("NF-e não consta na base de dados da SEFAZ");
    return false;
  };
  // The key has a correct digit and passed at the start of the test, so this refusal comes from
  // the query's answer alone.
  EXPECT_FALSE(funcoes->ValidaChaveAcesso(1, 2, chave));
  EXPECT_TRUE(dialogos->LastCall().Text.contains("Motivo [217]"));
  EXPECT_EQ(CalculaDigitoModulo11("0", 9, false), "0");
  // A character that is no digit raises the conversion error instead of counting as zero.
  EXPECT_THROW(CalculaDigitoModulo11("12a", 9, false), EConvertError);
}

TEST_F(Regras, FiscalModelAndBookRegister) {
  // The series "ECF" decides by itself: the result is 2D although model 55 is passed.
  EXPECT_EQ(funcoes->fRetornaModeloNF("ECF", "55", "", "", "5102", 0, "", ""), "2D");
  EXPECT_EQ(funcoes->fRetornaModeloNF("1", "", "", "NFSE1", "5933", 0, "", ""), "SERVICO");
  // The same arguments give "SERVICO" in general but "01" when the caller is SpedFiscal.
  EXPECT_EQ(funcoes->fRetornaModeloNF("1", "", "", "NFSE1", "5933", 0, "SpedFiscal", ""), "01");
  // A filled access key outweighs the model passed in, so "01" becomes "55".
  EXPECT_EQ(funcoes->fRetornaModeloNF("1", "01", "4224...", "", "5102", 0, "", ""), "55");
  EXPECT_EQ(funcoes->fRetornaModeloNF("1", "62", "", "", "5102", 0, "SpedFiscal", "17"), "62");
  EXPECT_EQ(TdmFuncoesGerais::RetornaBlocoPisCofins("06", "5101"), "C500");
  EXPECT_EQ(TdmFuncoesGerais::RetornaBlocoPisCofins("57", "5353"), "D100");
  // Model 99 does not settle the block, so the operation code does: 1302 leads to D500, while 5102
  // below falls to the remaining block F.
  EXPECT_EQ(TdmFuncoesGerais::RetornaBlocoPisCofins("99", "1302"), "D500");
  EXPECT_EQ(TdmFuncoesGerais::RetornaBlocoPisCofins("SERVICO", ""), "A100");
  EXPECT_EQ(TdmFuncoesGerais::RetornaBlocoPisCofins("99", "5102"), "F");
}

TEST_F(Regras, ExemptionReasonAgainstTheTaxSituation) {
  QString erro;
  EXPECT_TRUE(TdmFuncoesGerais::VerificaMotivoDesoneracaoPorCST("20", "9", erro));
  // Reason 7 is refused for situation 20 and accepted for 41 below, so the pair is what counts.
  // The message names the refused reason and lists the ones accepted for that situation: 3, 9 and
  // 12.
  EXPECT_FALSE(TdmFuncoesGerais::VerificaMotivoDesoneracaoPorCST("20", "7", erro));
  EXPECT_EQ(erro, QString::fromUtf8("Motivo da Desoneração informada \"7=SUFRAMA\" Incorreta.\r\rInforme os seguintes "
                                    "motivos aceitos para esta(s) CST(s) \"20\":\r3=Produtor Agropecuário\r9=Outros\r"
                                    "12=Órgão de fomento e desenvolvimento agropecuário"));
  EXPECT_TRUE(TdmFuncoesGerais::VerificaMotivoDesoneracaoPorCST("41", "7", erro));
}
