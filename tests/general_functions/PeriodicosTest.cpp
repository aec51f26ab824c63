// The periodic maintenance schedule of a vehicle: the cycle's revisions, forecasts by time and by
// km, the classification, revisions done by service orders, and a second run that changes nothing.
#include <gtest/gtest.h>

#include "tests/general/GeralServerTeste.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace periodicos_test {

class PeriodicosTest : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetDataProcessamento(EncodeDate(2026, 1, 15));
    db->Exec("insert into VEI_FAMILIA (EMPRESA, FAMILIA, DES_FAMILIA, MARCA) values (1, 'FAM', 'KA', 'FORD')");
    db->Exec("insert into VEI_MODELO (EMPRESA, MODELO, DES_MODELO, FAMILIA) values (1, 'KA', 'KA 1.0', 'FAM')");
    db->Exec("insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, MODELO, ANO_MODELO, DTA_VENDA, KM_MEDIA) values "
             "(1, 'CH1', 'KA', 2024, '2025-01-15', 1000)");
    db->Exec("insert into OFI_CICLO_MODELO (ID, MARCA, MODELO, DES_FAMILIA) values (1, 'FORD', 'KA', 'KA')");
    db->Exec("insert into OFI_CICLO_MODELO_ANO (ID_CICLO_MODELO, ID_PERIODICO, ANO_INI, ANO_FIM) values (1, 10, 2020, "
             "2030)");
    db->Exec("insert into OFI_CICLO_TAB_PERIODICOS (ID, REVISAO_RESETA_DATA) values (10, 'N')");
    db->Exec("insert into OFI_CICLO_TAB_PERIODICOS_ITENS (ID_CICLO_TAB_PERIODICO, GRUPO_MANUTENCAO, "
             "TIPO_REVISAO_SERVICO, KM, QTD_MESES, MAODEOBRA) values (10, 2, 1, 10000, 12, 501)");
    db->Exec("insert into OFI_CICLO_TAB_PERIODICOS_ITENS (ID_CICLO_TAB_PERIODICO, GRUPO_MANUTENCAO, "
             "TIPO_REVISAO_SERVICO, KM, QTD_MESES, MAODEOBRA) values (10, 2, 2, 20000, 24, 502)");
    db->Exec("insert into OFI_REVISAO_SERVICO (TIPO_REVISAO_SERVICO, DES_REVISAO_SERVICO, "
             "CONSIDERA_CLASSIFICAO_VEICULO) values (1, 'PRIMEIRA', 'S')");
    db->Exec("insert into OFI_REVISAO_SERVICO (TIPO_REVISAO_SERVICO, DES_REVISAO_SERVICO, "
             "CONSIDERA_CLASSIFICAO_VEICULO) values (2, 'SEGUNDA', 'S')");
  }
  void Calcula(const QString& chassi, int km = 0, bool recalcula = false) {
    Servidor().CalculaPeriodicos(nullptr, chassi, km, &cb, false, "", "", "", "", recalcula, false);
  }
  // The schedule as text, one "type:km:months:status:kind:forecast[:contact]" per row.
  QString Agenda() {
    return db->Scalar("select list(TIPO_REVISAO || ':' || coalesce(KILOMETRAGEM, '') || ':' || coalesce(QTD_MESES, '') "
                      "|| ':' || STATUS || ':' || TIPO_LCTO || ':' || coalesce(DTA_PREVISTA, '') || ':' || "
                      "coalesce(CONTATO, ''), ' ') from (select * from OFI_FICHA_PERIODICOS order by TIPO_REVISAO)")
        .toString();
  }
  TCallbackGravador cb;
};

TEST_F(PeriodicosTest, CicloPrevisoesEClassificacao) {
  // A hand-made row of a type outside the cycle goes.
  db->Exec("insert into OFI_FICHA_PERIODICOS (CHASSI, TIPO_REVISAO, STATUS, TIPO_LCTO) values ('CH1', 9, 'P', 'M')");
  Calcula("CH1");
  // By time 15/01/2026 and 15/01/2027; by km (1000 a month) 300 and 600 days after the sale.
  const QDate venda(2025, 1, 15);
  EXPECT_EQ(Agenda(), QString("1:10000:12:P:A:%1: 2:20000:24:P:A:%2:")
                          .arg(venda.addDays(300).toString("yyyy-MM-dd"), venda.addDays(600).toString("yyyy-MM-dd")));
  EXPECT_EQ(db->Scalar("select TIPO_PERIODICO from OFI_FICHA_SEGUIMENTO where CHASSI = 'CH1'").toString(), QString("K"));
  EXPECT_TRUE(cb.Mensagens.isEmpty()) << cb.Mensagens.join(" | ").toStdString();

  const QString antes = Agenda();
  Calcula("CH1");
  EXPECT_EQ(Agenda(), antes);

  // No km average: the time-based dates stay, and the vehicle is time-driven.
  db->Exec("update OFI_FICHA_SEGUIMENTO set KM_MEDIA = 0 where CHASSI = 'CH1'");
  db->Exec("delete from OFI_FICHA_PERIODICOS");
  Calcula("CH1");
  EXPECT_EQ(Agenda(), QString("1:10000:12:P:A:2026-01-15: 2:20000:24:P:A:2027-01-15:"));
  EXPECT_EQ(db->Scalar("select TIPO_PERIODICO from OFI_FICHA_SEGUIMENTO where CHASSI = 'CH1'").toString(), QString("T"));
}

TEST_F(PeriodicosTest, RevisaoFeitaPelaOrdemDeServico) {
  db->Exec("update OFI_CICLO_TAB_PERIODICOS set REVISAO_RESETA_DATA = 'S'");
  db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CHASSI, TIPO_REVISAO_SERVICO) values (1, 2, 70, 'CH1', "
           "1)");
  db->Exec("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, DTA_EMISSAO, KILOMETRAGEM) values (1, 2, "
           "700, 70, '2025-10-01', 11500)");
  db->Exec("insert into OFI_SERVICO (EMPRESA, SERVICO, MAODEOBRA) values (1, 5, 501)");
  db->Exec("insert into OFI_SERVICO_OS (EMPRESA, REVENDA, NRO_OS, ORDEM, CONTATO, SERVICO, SITUACAO) values (1, 2, 700, "
           "1, 70, 5, 'N')");
  Calcula("CH1");
  EXPECT_TRUE(cb.Mensagens.isEmpty()) << cb.Mensagens.join(" | ").toStdString();
  EXPECT_EQ(db->Scalar("select STATUS || ':' || CONTATO || ':' || DTA_REALIZACAO || ':' || KILOMETRAGEM from "
                       "OFI_FICHA_PERIODICOS where TIPO_REVISAO = 1")
                .toString(),
            QString("R:70:2025-10-01:11500"));
  EXPECT_EQ(db->Scalar("select DIF_KM_REVISAO || ':' || DTA_ULTIMA_REVISAO || ':' || QTD_MESES_ULTIMA_REVISAO from "
                       "OFI_FICHA_SEGUIMENTO where CHASSI = 'CH1'")
                .toString(),
            QString("1500:2025-10-01:12"));
  // The second revision: km re-based by the difference, its time-based date counted from the
  // revision (24 - 12 months later), earlier than by km (21500 at 1000 a month: 12/10/2026).
  EXPECT_EQ(db->Scalar("select KILOMETRAGEM from OFI_FICHA_PERIODICOS where TIPO_REVISAO = 2").toInt(), 21500);
  EXPECT_EQ(db->Scalar("select DTA_PREVISTA from OFI_FICHA_PERIODICOS where TIPO_REVISAO = 2").toDate(),
            QDate(2026, 10, 1));
  const QString antes = Agenda();
  Calcula("CH1");
  EXPECT_EQ(Agenda(), antes);
}

TEST_F(PeriodicosTest, LeituraDeKmEAbrangenciaGeral) {
  Calcula("CH1", 12000);
  EXPECT_EQ(db->Scalar("select KM_ATUAL from OFI_FICHA_SEGUIMENTO where CHASSI = 'CH1'").toInt(), 12000);
  const int media = db->Scalar("select KM_MEDIA from OFI_FICHA_SEGUIMENTO where CHASSI = 'CH1'").toInt();
  EXPECT_GT(media, 900);
  EXPECT_LT(media, 1100);
  EXPECT_FALSE(db->Scalar("select DTA_ATUALIZACAO_KM from OFI_FICHA_SEGUIMENTO where CHASSI = 'CH1'").isNull());

  // Broad scope: the vehicle without a cycle year row is not touched; the other gets its schedule.
  db->Exec("insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, MODELO, ANO_MODELO, DTA_VENDA) values (1, 'CH2', 'KA', "
           "2010, '2011-01-01')");
  db->Exec("insert into OFI_FICHA_PERIODICOS (CHASSI, TIPO_REVISAO, STATUS, TIPO_LCTO) values ('CH2', 9, 'P', 'M')");
  db->Exec("delete from OFI_FICHA_PERIODICOS where CHASSI = 'CH1'");
  Servidor().CalculaPeriodicos(nullptr, "", 0, &cb, true, "FORD", "", "", "10", false, false);
  EXPECT_EQ(db->Count("OFI_FICHA_PERIODICOS", "CHASSI = 'CH1'"), 2);
  EXPECT_EQ(db->Count("OFI_FICHA_PERIODICOS", "CHASSI = 'CH2'"), 1);
  ASSERT_EQ(cb.Mensagens.size(), 1);
  EXPECT_EQ(cb.Mensagens[0], QString("mtInformation#$#Atualização Efetuada com Sucesso."));
  // For a chassis outside every cycle, every row goes, hand-made ones too.
  Calcula("CH2");
  EXPECT_EQ(db->Count("OFI_FICHA_PERIODICOS", "CHASSI = 'CH2'"), 0);
}

// A vehicle sold again: the cycle's dates, the forecasts of the types outside the classification and
// the km forecasts count from its sale (DTA_VENDA); the time-based forecasts of the classification
// types from its first sale.
TEST_F(PeriodicosTest, RevendidoContaDaVendaEOTempoDaPrimeiraVenda) {
  db->Exec("update OFI_REVISAO_SERVICO set CONSIDERA_CLASSIFICAO_VEICULO = 'N' where TIPO_REVISAO_SERVICO = 2");
  db->Exec("insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, MODELO, ANO_MODELO, DTA_PRIMEIRA_VENDA, DTA_VENDA, "
           "KM_MEDIA) values (1, 'CH3', 'KA', 2022, '2023-01-15', '2025-01-15', 1000)");
  Calcula("CH3");
  // Type 1: 12 months after the first sale (15/01/2024), earlier than by km (300 days after the
  // sale: 11/11/2025). Type 2: 24 months after the sale.
  EXPECT_EQ(Agenda(), QString("1:10000:12:P:A:2024-01-15: 2:20000:24:P:A:2027-01-15:"));
  EXPECT_TRUE(cb.Mensagens.isEmpty()) << cb.Mensagens.join(" | ").toStdString();
}

}  // namespace periodicos_test
