// The part-code edit mask and the sort key, as tables of cases, and both derived when a part is
// saved through the part master, and the sort keys of a group derived again when its
// classification mask changes.
#include "parts/MascaraPeca.h"
#include "platform/data/Field.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/parts/PecaTeste.h"

TEST(MascaraPeca, EditedCodeIsCutBeforeTheFirstUnfilledPosition) {
  const struct {
    const char* Publico;
    const char* Mascara;
    const char* Esperado;
  } casos[] = {
      {"12345678", "000-000-00", "123-456-78"},
      {"1234", "000-000-00", "123-4"},              // shorter than the mask: no trailing literals or blanks
      {"12345678901", "000-000-00", "123-456-78"},  // the rest of a longer code is dropped
      {"ab12", ">LL.00", "AB.12"},
      {"AB12", "<ll/99", "ab/12"},
      {"123", "\\A000", "A123"},  // an escaped mask character is a literal
      {"12 4", "0000", "12 4"},   // a blank in the code is a character, not an unfilled place
      {"", "000", ""},
      {"5x", "!9a", "5x"},
  };
  TEditadoPeca edicao;
  for (const auto& c : casos) {
    edicao.SetaMascara(QString::fromUtf8(c.Mascara) + ";0;");
    edicao.SetText(QString::fromUtf8(c.Publico));
    QString editado = edicao.EditText();
    if (editado.contains(u'_')) editado = editado.left(editado.indexOf(u'_'));
    EXPECT_EQ(editado, QString::fromUtf8(c.Esperado)) << c.Publico << " " << c.Mascara;
  }
  // The blank character shows the unfilled positions; a mask that keeps literals takes them back.
  edicao.SetaMascara("000-00;0;");
  edicao.SetText("12");
  EXPECT_EQ(edicao.EditText(), "12_-__");
  edicao.SetaMascara("000-00;1;_");
  edicao.SetText("123-45");
  EXPECT_EQ(edicao.EditText(), "123-45");
  EXPECT_EQ(edicao.Text(), "123-45");
}

TEST(MascaraPeca, SortKeyReordersWithoutSlashesAndCodesEachCharacter) {
  const struct {
    const char* Edicao;
    const char* Mascara;
    const char* Esperado;
  } casos[] = {
      {"AB-12", "0102030405", "1112035152"},
      {"AB-1/2", "0102030405", "1112035152"},  // sorts as if the "/" were absent
      {"123.45", "0605040302", "5554015352"},
      {"AB", "0103", "11"},         // a position beyond the code is skipped
      {"a b", "010203", "110012"},  // lower case as upper, blank 00
      {"A#B", "010203", "1112"},    // characters without a code are dropped
      {"AB-12", "", ""},            // no classification mask: no key
  };
  for (const auto& c : casos)
    EXPECT_EQ(CodigoInvertidoPeca(QString::fromUtf8(c.Edicao), QString::fromUtf8(c.Mascara)),
              QString::fromUtf8(c.Esperado))
        << c.Edicao << " " << c.Mascara;
}

class MascaraGrupoTeste : public CadastroPecaTeste {
 protected:
  void SetUp() override {
    CadastroPecaTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Concede({39, 88});
    db->Exec(
        "insert into PEC_GRUPO (EMPRESA, MARCA, GRUPO, DES_GRUPO, MASCARA_EDICAO, MASCARA_CLASSIFICACAO) values "
        "(1, 'VW', 10, 'MOTOR', '000-000-00', '0102030405')");
    db->Exec("insert into PEC_GRUPO (EMPRESA, MARCA, GRUPO, DES_GRUPO) values (1, 'VW', 20, 'SEM MASCARA')");
  }
  void NovaPeca(int item, const QString& publico, int grupo, const QString& edicao = QString()) {
    TClientDataSet& cds = *peca->Cds("cdsItemEstoque");
    cds.Append();
    cds.FieldByName("EMPRESA")->SetAsInteger(1);
    cds.FieldByName("ITEM_ESTOQUE")->SetAsInteger(item);
    cds.FieldByName("ITEM_ESTOQUE_PUB")->SetAsString(publico);
    cds.FieldByName("MARCA")->SetAsString("VW");
    cds.FieldByName("GRUPO")->SetAsInteger(grupo);
    if (!edicao.isEmpty()) cds.FieldByName("ITEM_EDICAO")->SetAsString(edicao);
    cds.Post();
  }
  QString Coluna(const char* coluna, int item) {
    return db
        ->Scalar(QStringLiteral("select %1 from PEC_ITEM_ESTOQUE where EMPRESA = 1 and ITEM_ESTOQUE = ?")
                     .arg(QString::fromLatin1(coluna)),
                 {item})
        .toString();
  }
};

TEST_F(MascaraGrupoTeste, SavedPartGetsItsDisplayedCodeAndSortKeyFromItsGroup) {
  Abre("cdsItemEstoque", {{"Empresa", 1}});
  NovaPeca(1, "12345678", 10);
  EXPECT_EQ(Coluna("ITEM_EDICAO", 1), "123-456-78");
  EXPECT_EQ(Coluna("CODIGO_INVERTIDO", 1), "5152530354");  // "123-4" coded
  // A group without masks: the public code as displayed code, no sort key.
  NovaPeca(2, "ABC", 20);
  EXPECT_EQ(Coluna("ITEM_EDICAO", 2), "ABC");
  EXPECT_EQ(Coluna("CODIGO_INVERTIDO", 2), "");
  // A group that does not exist: the same.
  NovaPeca(3, "XYZ", 99);
  EXPECT_EQ(Coluna("ITEM_EDICAO", 3), "XYZ");
  EXPECT_EQ(Coluna("CODIGO_INVERTIDO", 3), "");
  // A displayed code given by the form is kept; its slash does not reach the key.
  NovaPeca(4, "9", 10, "AB-1/2");
  EXPECT_EQ(Coluna("ITEM_EDICAO", 4), "AB-1/2");
  EXPECT_EQ(Coluna("CODIGO_INVERTIDO", 4), "1112035152");
  // A changed public code derives the key again from the displayed code.
  TClientDataSet& cds = *peca->Cds("cdsItemEstoque");
  ASSERT_TRUE(cds.Locate("ITEM_ESTOQUE", 4));
  cds.Edit();
  cds.FieldByName("ITEM_ESTOQUE_PUB")->SetAsString("10");
  cds.FieldByName("ITEM_EDICAO")->SetAsString("CD-99");
  cds.Post();
  EXPECT_EQ(Coluna("CODIGO_INVERTIDO", 4), "1314035959");
}

TEST_F(MascaraGrupoTeste, ChangedClassificationMaskRederivesTheGroupsSortKeysWhenConfirmed) {
  Abre("cdsItemEstoque", {{"Empresa", 1}});
  NovaPeca(1, "12345678", 10);
  NovaPeca(2, "87654321", 10);
  NovaPeca(3, "ABC", 20);
  TClientDataSet& pecas = *peca->Cds("cdsItemEstoque");
  const QString textoDoFormulario = pecas.CommandText();
  TClientDataSet& grupos = Abre("cdsGrupo", {{"Empresa", 1}});
  ASSERT_TRUE(grupos.Locate("MARCA;GRUPO", QVariantList{"VW", 10}));

  // No: the mask is saved, the stored keys stay.
  dialogos->PushAnswer(mrNo);
  grupos.Edit();
  grupos.FieldByName("MASCARA_CLASSIFICACAO")->SetAsString("0504");
  grupos.Post();
  EXPECT_TRUE(peca->alterou_classificacao);
  EXPECT_FALSE(peca->alterou_edicao);
  EXPECT_EQ(dialogos->LastCall().Text, "Confirma repassar itens do grupo, alterando o código invertido?");
  EXPECT_EQ(db->Scalar("select MASCARA_CLASSIFICACAO from PEC_GRUPO where GRUPO = 10").toString(), "0504");
  EXPECT_EQ(Coluna("CODIGO_INVERTIDO", 1), "5152530354");

  // Yes: every part of the group gets the key of the new mask; other groups are not touched.
  dialogos->PushAnswer(mrYes);
  grupos.Edit();
  grupos.FieldByName("MASCARA_CLASSIFICACAO")->SetAsString("0605");
  grupos.Post();
  EXPECT_EQ(Coluna("CODIGO_INVERTIDO", 1), "5554");  // "123-456-78": positions 6 and 5
  EXPECT_EQ(Coluna("CODIGO_INVERTIDO", 2), "5455");
  EXPECT_EQ(Coluna("CODIGO_INVERTIDO", 3), "");
  // The part master is left with the text its form gave it.
  EXPECT_FALSE(pecas.Active());
  EXPECT_EQ(pecas.CommandText(), textoDoFormulario);

  // A change of the edit mask alone asks nothing and changes no part.
  dialogos->Clear();
  grupos.Edit();
  grupos.FieldByName("MASCARA_EDICAO")->SetAsString("00.00");
  grupos.Post();
  EXPECT_TRUE(peca->alterou_edicao);
  EXPECT_FALSE(peca->alterou_classificacao);
  EXPECT_EQ(dialogos->CallCount(), 0);
  EXPECT_EQ(Coluna("ITEM_EDICAO", 1), "123-456-78");
  // The group's changes are audited by brand and group.
  EXPECT_EQ(Auditoria("PEC_GRUPO"), (QStringList{"A|VW-10", "A|VW-10", "A|VW-10"}));
}

TEST_F(MascaraGrupoTeste, RederivationCommitsEveryThousandPartsAndAFailureKeepsTheEarlierBlocks) {
  // 2,500 parts of the group with the displayed code "AB-<n>"; the update of part 1500 fails.
  db->Exec(
      "execute block as declare i integer = 1; begin while (i <= 2500) do begin insert into PEC_ITEM_ESTOQUE "
      "(EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, ITEM_EDICAO, MARCA, GRUPO, CODIGO_INVERTIDO) values (1, :i, :i, "
      "'AB-' || :i, 'VW', 10, 'X'); i = i + 1; end end");
  db->Exec("create exception E_TESTE_PECA 'recusada'");
  db->Exec(
      "create trigger T_TESTE_PECA for PEC_ITEM_ESTOQUE before update as begin if (new.ITEM_ESTOQUE = 1500) then "
      "exception E_TESTE_PECA; end");
  TClientDataSet& grupos = Abre("cdsGrupo", {{"Empresa", 1}});
  ASSERT_TRUE(grupos.Locate("MARCA;GRUPO", QVariantList{"VW", 10}));
  dialogos->PushAnswer(mrYes);
  grupos.Edit();
  grupos.FieldByName("MASCARA_CLASSIFICACAO")->SetAsString("0102");
  grupos.Post();
  // The first block of 1000 is committed; the failure rolls back the second and ends the run.
  EXPECT_EQ(db->Count("PEC_ITEM_ESTOQUE", "CODIGO_INVERTIDO = '1112'"), 1000);
  EXPECT_EQ(db->Count("PEC_ITEM_ESTOQUE", "CODIGO_INVERTIDO = 'X'"), 1500);
  EXPECT_EQ(db->Scalar("select max(ITEM_ESTOQUE) from PEC_ITEM_ESTOQUE where CODIGO_INVERTIDO = '1112'").toInt(), 1000);
  EXPECT_FALSE(dmConexao->EmTransacao());
  EXPECT_EQ(db->Scalar("select MASCARA_CLASSIFICACAO from PEC_GRUPO where GRUPO = 10").toString(), "0102");
  // Without the failure every part gets the new key, over three blocks.
  db->Exec("drop trigger T_TESTE_PECA");
  dialogos->PushAnswer(mrYes);
  grupos.Edit();
  grupos.FieldByName("MASCARA_CLASSIFICACAO")->SetAsString("0201");
  grupos.Post();
  EXPECT_EQ(db->Count("PEC_ITEM_ESTOQUE", "CODIGO_INVERTIDO = '1211'"), 2500);
  EXPECT_FALSE(dmConexao->EmTransacao());
}
