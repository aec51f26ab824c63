// The NCM update: the register's rows pushed into the parts and vehicles filed under each code,
// by origin and tariff exception, with the result text of each outcome.
#include <gtest/gtest.h>

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacket.h"
#include "platform/data/Field.h"
#include "tests/parts/PecaTeste.h"

namespace {

struct TLinhaNCM {
  const char* Classificacao;
  int Segmento;
  const char* Utilizacao;
  const char* TributacaoSaida;
  int Extarifario2 = 0;
};

class NCMTeste : public PecaTeste {
 protected:
  // One row per NCM code: national bases 40/50 and IPI 5 (exception 2: code 7 at 12 %), imported
  // bases 60/70, IPI 8, PIS 2.1, COFINS 9.65, import tax 14, COFINS surcharge 1, CEST 0100100,
  // entry tax code 3.
  TDataPacket Pacote(const QList<TLinhaNCM>& linhas) {
    TClientDataSet cds;
    for (const char* f : {"CLASSIFICACAO", "UTILIZACAO_NCM", "CEST", "CODIGO_TRIBUTACAO_ENTRADA",
                          "CODIGO_TRIBUTACAO_SAIDA"})
      cds.FieldDefs().Add(f, ftString, 20);
    cds.FieldDefs().Add("COD_SEGMENTO_NCM", ftInteger);
    for (const char* f : {"BASE_PIS_NAC", "BASE_COFINS_NAC", "ALIQ_IPI_NAC", "CODIGO_EXTARIFARIO_1",
                          "CODIGO_EXTARIFARIO_2", "CODIGO_EXTARIFARIO_3", "PCT_IPI_EXTARIFARIO_1",
                          "PCT_IPI_EXTARIFARIO_2", "PCT_IPI_EXTARIFARIO_3", "BASE_PIS_IMP", "BASE_COFINS_IMP",
                          "ALIQ_IPI_IMP", "ALIQ_PIS_IMP", "ALIQ_COFINS_IMP", "IMPOSTO_IMPORTACAO",
                          "ALIQ_MAJORACAO_COFINS"})
      cds.FieldDefs().Add(f, ftFloat);
    cds.CreateDataSet();
    for (const TLinhaNCM& l : linhas) {
      cds.Append();
      auto poe = [&](const char* f, const QVariant& v) { cds.FieldByName(f)->SetValue(v); };
      poe("CLASSIFICACAO", l.Classificacao);
      poe("COD_SEGMENTO_NCM", l.Segmento);
      poe("UTILIZACAO_NCM", l.Utilizacao);
      poe("CEST", "0100100");
      poe("CODIGO_TRIBUTACAO_ENTRADA", "3");
      poe("CODIGO_TRIBUTACAO_SAIDA", l.TributacaoSaida);
      poe("BASE_PIS_NAC", 40.004);  // rounded to two decimals when written
      poe("BASE_COFINS_NAC", 50);
      poe("ALIQ_IPI_NAC", 5);
      poe("CODIGO_EXTARIFARIO_1", 0);
      poe("PCT_IPI_EXTARIFARIO_1", 99);
      poe("CODIGO_EXTARIFARIO_2", l.Extarifario2);
      poe("PCT_IPI_EXTARIFARIO_2", 12);
      poe("BASE_PIS_IMP", 60);
      poe("BASE_COFINS_IMP", 70);
      poe("ALIQ_IPI_IMP", 8);
      poe("ALIQ_PIS_IMP", 2.1);
      poe("ALIQ_COFINS_IMP", 9.65);
      poe("IMPOSTO_IMPORTACAO", 14);
      poe("ALIQ_MAJORACAO_COFINS", 1);
      cds.Post();
    }
    return cds.Data();
  }
  void Peca(int item, const char* ncm, int segmento, const char* origem, int extarifario) {
    db->Exec(
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, POSICAO_FISCAL, COD_SEGMENTO_NCM, "
        "ORIGEM_PECA, CODIGO_EXTARIFARIO, BASE_PIS, BASE_COFINS, PCT_PIS_IMPORTA, CODIGO_TRIBUTACAO_S) values (1, "
        "?, ?, ?, ?, ?, ?, 1, 1, 3, 9)",
        {item, QString("P%1").arg(item), QString::fromLatin1(ncm), segmento, QString::fromLatin1(origem),
         extarifario});
  }
  // The tax columns of a part, as "BASE_PIS/BASE_COFINS/ALIQUOTA_IPI/PCT_PIS_IMPORTA/IMPOSTO_IMPORTACAO/
  // COD_SEGMENTO_NCM/CEST/CODIGO_TRIBUTACAO_E/CODIGO_TRIBUTACAO_S" with "-" for null.
  QString Colunas(int item) {
    QStringList t;
    for (const char* c : {"BASE_PIS", "BASE_COFINS", "ALIQUOTA_IPI", "PCT_PIS_IMPORTA", "IMPOSTO_IMPORTACAO",
                          "COD_SEGMENTO_NCM", "CEST", "CODIGO_TRIBUTACAO_E", "CODIGO_TRIBUTACAO_S"}) {
      const QVariant v = db->Scalar(
          QStringLiteral("select %1 from PEC_ITEM_ESTOQUE where ITEM_ESTOQUE = ?").arg(QLatin1String(c)), {item});
      t << (v.isNull() ? QStringLiteral("-") : QString::number(v.toDouble()));
      if (QLatin1String(c) == QLatin1String("CEST") && !v.isNull()) t.last() = v.toString().trimmed();
    }
    return t.join(u'/');
  }
};

}  // namespace

TEST_F(NCMTeste, PartsByOriginAndExceptionAndVehicles) {
  Peca(1, "87089990", 1, "N", 0);
  Peca(2, "87089990", 1, "I", 0);
  Peca(3, "87089990", 1, "N", 7);  // exception 7: keeps its bases, takes the exception's IPI rate
  Peca(4, "87089990", 1, "I", 7);
  Peca(5, "87089990", 2, "N", 0);  // another segment: untouched
  Peca(6, "40111000", 1, "N", 0);  // another code: untouched
  db->Exec(
      "insert into VEI_VEICULO (EMPRESA, VEICULO, POSICAO_FISCAL, ORIGEM_VEICULO, TRIBUTA_VEICULO) values (1, 10, "
      "'87089990', 'N', 4)");
  db->Exec(
      "insert into VEI_VEICULO (EMPRESA, VEICULO, POSICAO_FISCAL, ORIGEM_VEICULO, TRIBUTA_VEICULO) values (2, 11, "
      "'87089990', 'I', 4)");
  // Four groups of parts (one update each) and two vehicles.
  EXPECT_EQ(peca->AtualizaNCM(Pacote({{"87089990", 1, "A", "", 7}}), ""), "6");
  EXPECT_EQ(Colunas(1), "40/50/5/-/-/1/0100100/3/9");
  EXPECT_EQ(Colunas(2), "60/70/8/2.1/14/1/0100100/3/9");
  EXPECT_EQ(Colunas(3), "1/1/12/-/-/1/0100100/3/9");
  EXPECT_EQ(Colunas(4), "1/1/8/2.1/14/1/0100100/3/9");
  EXPECT_EQ(Colunas(5), "1/1/-/3/-/2/-/-/9");
  EXPECT_EQ(Colunas(6), "1/1/-/3/-/1/-/-/9");
  // An empty exit tax code leaves TRIBUTA_VEICULO as it was; the imported vehicle takes the import rates.
  auto veiculo = [this](int v, const char* c) {
    return db->Scalar(QStringLiteral("select %1 from VEI_VEICULO where VEICULO = ?").arg(QLatin1String(c)), {v});
  };
  EXPECT_DOUBLE_EQ(veiculo(10, "PCT_BASE_PIS").toDouble(), 40);
  EXPECT_DOUBLE_EQ(veiculo(10, "ALIQUOTA_IPI").toDouble(), 5);
  EXPECT_EQ(veiculo(10, "TRIBUTA_VEICULO").toInt(), 4);
  EXPECT_TRUE(veiculo(10, "PCT_IMPOSTO_IMPORTACAO").isNull());
  EXPECT_DOUBLE_EQ(veiculo(11, "PCT_BASE_PIS").toDouble(), 60);
  EXPECT_DOUBLE_EQ(veiculo(11, "ALIQUOTA_IPI").toDouble(), 8);
  EXPECT_DOUBLE_EQ(veiculo(11, "PCT_IMPOSTO_IMPORTACAO").toDouble(), 14);
  EXPECT_EQ(veiculo(11, "CEST").toString().trimmed(), "0100100");
}

TEST_F(NCMTeste, UseOfTheCodeOldSegmentAndResultTexts) {
  Peca(1, "87089990", 1, "N", 0);
  Peca(2, "87089990", 1, "N", 5);  // a part with an exception that no row has: the national IPI rate
  db->Exec("insert into VEI_VEICULO (EMPRESA, VEICULO, POSICAO_FISCAL) values (1, 10, '87089990')");
  // No rows; a use of the code other than P, V and A.
  EXPECT_EQ(peca->AtualizaNCM(Pacote({}), ""), "Nenhum registro alterado");
  EXPECT_EQ(peca->AtualizaNCM(Pacote({{"87089990", 1, "X", "6"}}), ""), "Nenhum registro alterado");
  // Vehicles only: the parts stay; the exit tax code goes to the vehicle.
  EXPECT_EQ(peca->AtualizaNCM(Pacote({{"87089990", 1, "V", "6"}}), ""), "1");
  EXPECT_EQ(Colunas(1), "1/1/-/3/-/1/-/-/9");
  EXPECT_EQ(db->Scalar("select TRIBUTA_VEICULO from VEI_VEICULO").toInt(), 6);
  // Parts only, found under their old segment 1 and moved to segment 4.
  EXPECT_EQ(peca->AtualizaNCM(Pacote({{"87089990", 4, "P", "6"}}), "1"), "2");
  EXPECT_EQ(Colunas(1), "40/50/5/-/-/4/0100100/3/6");
  EXPECT_EQ(Colunas(2), "1/1/5/-/-/4/0100100/3/6");
  // A refused statement: the database's text and the statement.
  db->Exec("update PEC_ITEM_ESTOQUE set COD_SEGMENTO_NCM = 1");
  const QString r = peca->AtualizaNCM(Pacote({{"87089990123456789", 1, "P", "6"}}), "");
  EXPECT_TRUE(r.contains(" - Comando: select EMPRESA, ITEM_ESTOQUE, ORIGEM_PECA")) << r.toStdString();
}
