// The printed inspection check-list of a workshop order and the grid of diagnostic trouble codes.
#include <gtest/gtest.h>

#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace oficina_dtc_test {

class OficinaDTCTest : public FuncoesGeraisTeste {
 protected:
  // The order's trouble-code rows as the screen keeps them.
  static void DefineDestino(TClientDataSet& d) {
    for (const char* c : {"EMPRESA", "REVENDA", "NRO_OS", "TIPO_DTC", "LINHA", "SEQUENCIA"})
      d.FieldDefs().Add(QString::fromLatin1(c), ftInteger);
    for (int i = 1; i <= 6; ++i) d.FieldDefs().Add(QStringLiteral("COD_DTC_%1").arg(i), ftString, 10);
    d.CreateDataSet();
  }
  static void Codigo(TClientDataSet& grade, int tipo, int coluna, const QString& codigo) {
    ASSERT_TRUE(grade.Locate(QStringLiteral("TIPO_DTC"), tipo));
    grade.Edit();
    grade.FieldByName(QStringLiteral("DTC%1").arg(coluna))->SetAsString(codigo);
    grade.Post();
  }
  void Kits() {
    db->Exec("insert into OFI_TIPO_SERVICO (EMPRESA, TIPO_SERVICO, TIPO_SERVICO_OS) values (1, 1, 'E')");
    db->Exec("insert into OFI_TIPO_SERVICO (EMPRESA, TIPO_SERVICO, TIPO_SERVICO_OS) values (1, 2, 'G')");
    db->Exec("insert into OFI_TIPO_SERVICO (EMPRESA, TIPO_SERVICO, TIPO_SERVICO_OS) values (1, 3, 'C')");
    db->Exec("insert into PEC_KIT (EMPRESA, KIT, DES_KIT, VERSAO_CHECKLIST) values (1, 10, 'REVISAO', 'V1')");
    db->Exec("insert into PEC_KIT (EMPRESA, KIT, DES_KIT) values (1, 20, 'GARANTIA')");
    db->Exec("insert into PEC_KIT (EMPRESA, KIT, DES_KIT) values (1, 30, 'CORTESIA')");
    db->Exec("insert into PEC_CHECKLIST (EMPRESA, CHECKLIST, DES_CHECKLIST, TIPO) values (1, 1, 'PNEUS', '1')");
    db->Exec("insert into PEC_CHECKLIST (EMPRESA, CHECKLIST, DES_CHECKLIST, TIPO) values (1, 2, 'FREIOS', '2')");
    db->Exec("insert into PEC_KIT_CHECKLIST (EMPRESA, KIT, CHECKLIST, ORDEM) values (1, 10, 1, 1)");
    db->Exec("insert into PEC_KIT_CHECKLIST (EMPRESA, KIT, CHECKLIST, ORDEM) values (1, 20, 2, 1)");
    db->Exec("insert into PEC_KIT_CHECKLIST (EMPRESA, KIT, CHECKLIST, ORDEM) values (1, 30, 1, 1)");
    db->Exec(
        "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, TIPO_SERVICO, KIT) values "
        "(1, 2, 500, 1, '1', 10)");
    db->Exec(
        "insert into OFI_SERVICO_OS (EMPRESA, REVENDA, NRO_OS, ORDEM, TIPO_SERVICO, KIT) values "
        "(1, 2, 500, 1, 2, 20)");
    db->Exec(
        "insert into OFI_SERVICO_OS (EMPRESA, REVENDA, NRO_OS, ORDEM, TIPO_SERVICO, KIT) values "
        "(1, 2, 500, 2, 3, 30)");
  }
  QStringList KitsImpressos() {
    QStringList kits;
    TClientDataSet& c = *funcoes->cdsRelCheckListInspecao;
    for (c.First(); !c.Eof(); c.Next())
      kits << c.FieldByName(QStringLiteral("KIT"))->AsString() + ":" +
                  c.FieldByName(QStringLiteral("DES_TIPO"))->AsString();
    return kits;
  }
};

TEST_F(OficinaDTCTest, CheckListDosKitsDaOrdemPeloTipoDeServico) {
  Kits();
  ASSERT_TRUE(funcoes->GravaCheckListInspecao(500, "S", "N", "S", "N"));
  EXPECT_EQ(KitsImpressos(),
            QStringList({QString::fromUtf8("10:INSPEÇÃO EXTERNA"), QString::fromUtf8("20:VEÍCULO ELEVADO"),
                         QString::fromUtf8("30:INSPEÇÃO EXTERNA")}));
  EXPECT_EQ(funcoes->cdsRelCheckListInspecao->FieldByName("NRO_OS")->AsInteger(), 500);
  // The maker SCA prints the warranty kind without the courtesy one.
  apl->SetMarca("SCA");
  ASSERT_TRUE(funcoes->GravaCheckListInspecao(500, "N", "N", "S", "N"));
  EXPECT_EQ(KitsImpressos(), QStringList({QString::fromUtf8("20:VEÍCULO ELEVADO")}));
  // Nothing asked: no kind of the order is printed.
  EXPECT_FALSE(funcoes->GravaCheckListInspecao(500, "N", "N", "N", "N"));
  // An order without kits.
  EXPECT_FALSE(funcoes->GravaCheckListInspecao(501, "S", "S", "S", "S"));
}

TEST_F(OficinaDTCTest, GradeVerificacaoEGravacaoDosCodigos) {
  TClientDataSet grade(nullptr), fonte(nullptr), destino(nullptr);
  DefineDestino(fonte);
  fonte.Append();
  fonte.FieldByName("TIPO_DTC")->SetAsInteger(4);
  fonte.FieldByName("COD_DTC_1")->SetAsString("B1001");
  fonte.Post();
  fonte.Append();
  fonte.FieldByName("TIPO_DTC")->SetAsInteger(9);  // no such system: ignored
  fonte.FieldByName("COD_DTC_1")->SetAsString("Z0000");
  fonte.Post();
  fonte.First();
  funcoes->CarregaGridDTC(grade, fonte, true);
  ASSERT_EQ(grade.RecordCount(), 7);
  EXPECT_EQ(grade.FieldByName("TIPO_DTC")->AsInteger(), 1);
  ASSERT_TRUE(grade.Locate("TIPO_DTC", 4));
  EXPECT_EQ(grade.FieldByName("DES_TIPO_DTC")->AsString(), QString("Carroceria"));
  EXPECT_EQ(grade.FieldByName("DTC1")->AsString(), QString("B1001"));
  // Codes of the body, chassis or other systems only: the check does not find any.
  Codigo(grade, 5, 2, "C2002");
  Codigo(grade, 7, 6, "U9999");
  EXPECT_FALSE(funcoes->VerificaDTC(grade));
  EXPECT_EQ(grade.FieldByName("TIPO_DTC")->AsInteger(), 1);
  // They are stored all the same; without a line number LINHA and SEQUENCIA stay empty.
  DefineDestino(destino);
  funcoes->AtualizaDTC(grade, destino, 500, -1);
  ASSERT_EQ(destino.RecordCount(), 3);
  ASSERT_TRUE(destino.Locate("TIPO_DTC", 5));
  EXPECT_EQ(destino.FieldByName("NRO_OS")->AsInteger(), 500);
  EXPECT_EQ(destino.FieldByName("EMPRESA")->AsInteger(), 1);
  EXPECT_EQ(destino.FieldByName("REVENDA")->AsInteger(), 2);
  EXPECT_EQ(destino.FieldByName("COD_DTC_2")->AsString(), QString("C2002"));
  EXPECT_TRUE(destino.FieldByName("LINHA")->IsNull());
  EXPECT_TRUE(destino.FieldByName("SEQUENCIA")->IsNull());
  // An engine code is found; clearing the body code deletes its row.
  Codigo(grade, 2, 3, "P0300");
  Codigo(grade, 4, 1, "");
  EXPECT_TRUE(funcoes->VerificaDTC(grade));
  funcoes->AtualizaDTC(grade, destino, 500, 3);
  EXPECT_EQ(destino.RecordCount(), 3);
  EXPECT_FALSE(destino.Locate("TIPO_DTC", 4));
  ASSERT_TRUE(destino.Locate("TIPO_DTC", 2));
  EXPECT_EQ(destino.FieldByName("LINHA")->AsInteger(), 3);
  EXPECT_EQ(destino.FieldByName("SEQUENCIA")->AsInteger(), 1);
  EXPECT_EQ(destino.FieldByName("COD_DTC_3")->AsString(), QString("P0300"));
  // Loading the stored rows back onto the existing grid.
  TClientDataSet outra(nullptr);
  funcoes->CarregaGridDTC(outra, destino, true);
  destino.First();
  funcoes->CarregaGridDTC(outra, destino, false);
  ASSERT_TRUE(outra.Locate("TIPO_DTC", 7));
  EXPECT_EQ(outra.FieldByName("DTC6")->AsString(), QString("U9999"));
}

}  // namespace oficina_dtc_test
