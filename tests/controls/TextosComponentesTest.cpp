#include <gtest/gtest.h>

#include "controls/TextosComponentes.h"

namespace {

using namespace TextosComponentes;

class TextosComponentesTest : public ::testing::Test {
 protected:
  void TearDown() override { RemoveSubstitutos(); }
};

TEST_F(TextosComponentesTest, BuiltInTextsUntilThePortugueseOnesAreRegistered) {
  RemoveSubstitutos();
  EXPECT_EQ(Texto(GridNoDataInfo), "<No data to display>");
  EXPECT_EQ(Texto(DateEditNow), "Now");
  RegistraTextosPortugues();
  EXPECT_EQ(Texto(GridNoDataInfo), "<Não existem dados para visualizar>");
  EXPECT_EQ(Texto(DateEditNow), "Agora");
  EXPECT_EQ(Texto(DateEditInvalidDate), "Data inválida");
  EXPECT_EQ(Texto(FilterOpToday), "é hoje");
  EXPECT_EQ(Texto(FilterOpYesterday), "foi ontem");
  EXPECT_EQ(Texto(FilterOpNext7Days), "Próximos 7 días");
  // The built-in text is kept.
  EXPECT_EQ(TextoPadrao(GridNoDataInfo), "<No data to display>");
}

TEST_F(TextosComponentesTest, SameBuiltInTextOwnedByDifferentParts) {
  RegistraTextosPortugues();
  EXPECT_EQ(TextoPadrao(EditPopupCopy), TextoPadrao(PreviewMenuCopy));
  EXPECT_EQ(Texto(EditPopupCopy), "Copiar");
  EXPECT_EQ(Texto(PreviewMenuCopy), "&Copiar");
  EXPECT_EQ(Texto(PrintDialogHelp), "Aj&uda");
  EXPECT_EQ(Texto(PreviewMenuHelp), "&Ajuda");
  EXPECT_EQ(Texto(UnitInches), "\"");
  EXPECT_EQ(Texto(FilterOpIn), "em");
  EXPECT_EQ(Texto(PageOfPages), "Página # de # Página(s)");
  EXPECT_EQ(Texto(GridTrue), "Sim");
  EXPECT_EQ(Texto(PrintFalse), "Não");
  EXPECT_EQ(Texto(PreviewFontSample), "AaBbCcDdEeXxYyZz");
  EXPECT_EQ(Texto(DateSeventh), "7");
}

TEST_F(TextosComponentesTest, RegisteringAgainReplacesTheEarlierReplacement) {
  Registra(GridDataLevels, "x");
  Registra(GridDataLevels, "Níveis");
  EXPECT_EQ(Texto(GridDataLevels), "Níveis");
  EXPECT_TRUE(TemSubstituto(GridDataLevels));
  EXPECT_FALSE(TemSubstituto(GridDeletingConfirmation));
}

TEST_F(TextosComponentesTest, DateEditorsAreToldWhenTheWordsChange) {
  int avisos = 0;
  const int id = AddOuvinteDatas([&] { ++avisos; });
  RegistraTextosPortugues();
  EXPECT_EQ(avisos, 1);
  RemoveOuvinteDatas(id);
  RegistraTextosPortugues();
  EXPECT_EQ(avisos, 1);
}

}  // namespace
