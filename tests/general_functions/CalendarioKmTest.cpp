// The date a number of working or calendar days ahead on the dealership's calendar (with the end
// of the calendar as a clear error), the km reading check of a new service order under the normal
// and the strict rule, and the family kind of a vehicle.
#include <gtest/gtest.h>

#include "tests/general/GeralServerTeste.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace calendario_km_test {

class CalendarioKmTest : public FuncoesGeraisTeste {
 protected:
  // 2026-03-06 is a Friday.
  void Dia(int d, const QString& tipo) {
    db->Exec("insert into GER_CALENDARIO (EMPRESA, REVENDA, DTA_CALENDARIO, TIPO_DA_DATA) values (1, 2, ?, ?)",
             {QDate(2026, 3, d), tipo});
  }
  // Friday the 6th to Wednesday the 11th: a Saturday of type N, a Sunday off, a Monday half day.
  void Semana() {
    Dia(6, "N");
    Dia(7, "N");
    Dia(8, "S");
    Dia(9, "1");
    Dia(10, "N");
    Dia(11, "N");
  }
  QString Proximo(int dias, int dia, bool sabado, bool meio, bool corridos) {
    return Servidor().ProximoDiaUtil(1, 2, dias, DateToStr(EncodeDate(2026, 3, dia)), sabado, meio, corridos);
  }
  static QString D(int dia) { return DateToStr(EncodeDate(2026, 3, dia)); }
  void Ordem(int contato, int os, const QDateTime& emissao, int km, int virada, int situacao = 1) {
    db->Exec("update or insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, CHASSI) values (1, 2, ?, 'CH1') "
             "matching (EMPRESA, REVENDA, CONTATO)",
             {contato});
    db->Exec("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, DTA_EMISSAO, KILOMETRAGEM, NRO_VIRADA, "
             "SITUACAO_OS) values (1, 2, ?, ?, ?, ?, ?, ?)",
             {os, contato, emissao, km, virada, situacao});
  }
  TCallbackGravador cb;
};

TEST_F(CalendarioKmTest, DiasUteisContamOsDiasQueValem) {
  Semana();
  struct Caso {
    int Dias;
    bool Sabado, Meio, Corridos;
    int Esperado;
  } casos[] = {
      {2, false, false, false, 10},  // the Saturday of type N counts, the half day does not
      {2, false, true, false, 9},    // half days counted
      {0, false, false, false, 7},   // below 1: the next calendar date
      {1, true, false, true, 7},     // calendar days: the next working or half day
      {1, false, false, true, 10},   // Saturday and half day not counted: searched again
      {1, false, true, true, 9},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(Proximo(c.Dias, 6, c.Sabado, c.Meio, c.Corridos), D(c.Esperado))
        << c.Dias << c.Sabado << c.Meio << c.Corridos;
}

// Calendar days with n of 0 or less: the first search starts after the reference + (n - 1), so
// it may answer the reference itself or a day before it; a search started again from a day that
// does not count goes forward from that day.
TEST_F(CalendarioKmTest, DiasCorridosAteZeroComecamAntesDaReferencia) {
  Semana();
  struct Caso {
    int Dias, Referencia;
    bool Sabado, Meio;
    int Esperado;
  } casos[] = {
      {0, 7, true, true, 7},     // after the 6th: the reference itself
      {-1, 9, true, true, 9},    // after the 7th: the Monday of the reference
      {-2, 9, true, true, 7},    // after the 6th: the Saturday before it
      {0, 8, false, false, 10},  // the half day starts the search again, forward from it
      {-1, 8, false, true, 9},   // after the 6th: the Saturday is not counted, again from it
  };
  for (const Caso& c : casos)
    EXPECT_EQ(Proximo(c.Dias, c.Referencia, c.Sabado, c.Meio, true), D(c.Esperado))
        << c.Dias << " " << c.Referencia << c.Sabado << c.Meio;
}

TEST_F(CalendarioKmTest, CalendarioSemDiaSuficienteDaErroClaro) {
  Dia(6, "N");
  Dia(9, "N");
  Dia(14, "1");  // a half day on a Saturday at the end of the calendar
  for (bool corridos : {false, true}) {
    try {
      Proximo(5, 6, false, false, corridos);
      ADD_FAILURE() << "no error with corridos " << corridos;
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8("O calendário da revenda 1.2 não possui dia útil")))
          << e.Message().toStdString();
    }
  }
  EXPECT_THROW(Proximo(1, 9, false, false, true), Exception);  // only the Saturday half day is left
  EXPECT_THROW(Servidor().ProximoDiaUtil(1, 2, 1, "31/02/2026x", true, true, false), EConvertError);
}

TEST_F(CalendarioKmTest, KmDaOrdemNovaContraAAnterior) {
  Ordem(10, 100, QDateTime(QDate(2026, 1, 5), QTime(9, 0)), 5000, 0);
  Ordem(11, 101, QDateTime(QDate(2026, 2, 5), QTime(9, 0)), 9000, 0);
  Ordem(12, 102, QDateTime(QDate(2026, 3, 1), QTime(9, 0)), 20000, 0, 7);  // cancelled: does not count
  struct Caso {
    QString Marca;
    int Km, Virada;
    QString Emissao;
    bool Aceita;
  } casos[] = {
      {"VW", 9000, 0, "", true},  {"VW", 8999, 0, "", false}, {"VW", 100, 1, "", true}, {"VW", 9500, -1, "", true},
      {"MBB", 9000, 0, "", false}, {"MBB", 9001, -1, "", true}, {"MBB", 100, 1, "", true},
      {"MBB", 9000, 0, DateToStr(EncodeDate(2026, 2, 5)), true},  // same day as the last: normal rule
  };
  for (const Caso& c : casos) {
    apl->SetMarca(c.Marca);
    cb.Mensagens.clear();
    EXPECT_EQ(Servidor().KmValida(nullptr, "CH1", c.Km, &cb, c.Virada, c.Emissao), c.Aceita)
        << c.Marca.toStdString() << " " << c.Km << " " << c.Emissao.toStdString();
    EXPECT_EQ(cb.Mensagens.size(), c.Aceita ? 0 : 1);
  }
  apl->SetMarca("VW");
  cb.Mensagens.clear();
  Servidor().KmValida(nullptr, "CH1", 10, &cb, 0, "");
  ASSERT_EQ(cb.Mensagens.size(), 1);
  EXPECT_EQ(cb.Mensagens[0], QString::fromUtf8("mtWarning#$#Quilometragem do veículo inferior a quilometragem da O.S. "
                                               "anterior. Revenda [2] O.S. [101] KM [0][9000]"));
  EXPECT_FALSE(Servidor().KmValida(nullptr, " ", 10, &cb, 0, ""));
}

TEST_F(CalendarioKmTest, VeiculoSemOrdensETipoDaFamilia) {
  apl->SetMarca("MBB");
  EXPECT_FALSE(Servidor().KmValida(nullptr, "NOVO", 0, &cb, 0, ""));
  EXPECT_TRUE(Servidor().KmValida(nullptr, "NOVO", 1, &cb, 0, ""));
  apl->SetMarca("VW");
  EXPECT_TRUE(Servidor().KmValida(nullptr, "NOVO", 0, &cb, 0, ""));
  db->Exec("insert into VEI_FAMILIA (EMPRESA, FAMILIA, TIPO_FAMILIA) values (1, 'ACTROS', 'C')");
  db->Exec("insert into VEI_MODELO (EMPRESA, MODELO, FAMILIA) values (1, 'A2546', 'ACTROS')");
  db->Exec("insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, MODELO) values (1, 'CH9', 'A2546')");
  EXPECT_EQ(Servidor().BuscaTipoFamilia("CH9"), QString("C"));
  EXPECT_EQ(Servidor().BuscaTipoFamilia("XX"), QString());
}

// Through the client: the refusal reaches the user as a warning, and the family kind.
TEST_F(CalendarioKmTest, PeloClienteOAvisoChegaAoUsuario) {
  Ordem(11, 101, QDateTime(QDate(2026, 2, 5), QTime(9, 0)), 9000, 0);
  apl->SetMarca("VW");
  EXPECT_TRUE(funcoes->KmValida(nullptr, "CH1", 9100, 0, ""));
  EXPECT_TRUE(dialogos->Texts().isEmpty());
  EXPECT_FALSE(funcoes->KmValida(nullptr, "CH1", 10, 0, ""));
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Type, mtWarning);
  EXPECT_EQ(dialogos->LastCall().Text, QString::fromUtf8("Quilometragem do veículo inferior a quilometragem da O.S. "
                                                         "anterior. Revenda [2] O.S. [101] KM [0][9000]"));
  db->Exec("insert into VEI_FAMILIA (EMPRESA, FAMILIA, TIPO_FAMILIA) values (1, 'ACTROS', 'C')");
  db->Exec("insert into VEI_MODELO (EMPRESA, MODELO, FAMILIA) values (1, 'A2546', 'ACTROS')");
  db->Exec("insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, MODELO) values (1, 'CH9', 'A2546')");
  EXPECT_EQ(funcoes->BuscaTipoFamilia("CH9"), QString("C"));
}

}  // namespace calendario_km_test
