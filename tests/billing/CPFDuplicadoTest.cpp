// The duplicate CPF check that lets one customer and one supplier share a CPF: the customer being
// edited never counts, one holder of the other kind is allowed, any other holding warns; without
// the user right (or when not asked) the plain check answers.
#include <gtest/gtest.h>

#include "platform/ui/ScriptedDialogs.h"
#include "tests/billing/FaturamentoTeste.h"

namespace {

class CPFDuplicadoTest : public FaturamentoTeste {
 protected:
  void Titular(int cliente, const char* nome, const char* clifor, const char* cpf = "12345678909") {
    db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, CLIFOR) values (?, ?, ?)", {cliente, nome, clifor});
    db->Exec("insert into FAT_PESSOA_FISICA (CLIENTE, CPF) values (?, ?)", {cliente, cpf});
  }
  bool Existe(const char* clifor, int cliente, bool dpa = true) {
    return fat->ExisteCPFCNPJ("12345678909", "F", clifor, dpa, cliente);
  }
};

TEST_F(CPFDuplicadoTest, CustomerAndSupplierMayShareACpfWithTheRight) {
  Titular(10, "JOAO", "F");
  TScriptedDialogsScope dlg;
  // Without the right: the plain check, any other holder is a duplicate.
  EXPECT_TRUE(Existe("C", 0));
  EXPECT_EQ(dlg->LastCall().Text, "CPF/CNPJ já cadastrado para o cliente [10] JOAO");
  db->Exec("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, 1018)");
  EXPECT_TRUE(Existe("C", 0, false));  // not asked for
  EXPECT_EQ(dlg->CallCount(), 2);
  // One supplier: a customer may share its CPF; another supplier may not.
  EXPECT_FALSE(Existe("C", 0));
  EXPECT_FALSE(Existe("c", 0));  // lower case never equals the stored kind
  EXPECT_EQ(dlg->CallCount(), 2);
  EXPECT_TRUE(Existe("F", 0));
  EXPECT_EQ(dlg->LastCall().Text, "CPF/CNPJ já cadastrado para o cliente 10 - JOAO - F");
  EXPECT_EQ(dlg->LastCall().Type, mtWarning);
  // The supplier's own registration being edited: nobody else holds the CPF.
  EXPECT_FALSE(Existe("F", 10));
  EXPECT_FALSE(fat->ExisteCPFCNPJ("", "F", "C", true, 0));
}

// The customer being edited is not a holder, and three holders are still a duplicate.
TEST_F(CPFDuplicadoTest, TheEditedCustomerNeverCountsAndMoreHoldersStillWarn) {
  db->Exec("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, 1018)");
  Titular(10, "JOAO", "C");
  Titular(20, "JOAO ME", "F");
  TScriptedDialogsScope dlg;
  // Editing the customer 10 itself: only the supplier 20 holds it, of the other kind.
  EXPECT_FALSE(Existe("C", 10));
  EXPECT_EQ(dlg->CallCount(), 0);
  // A new registration: both hold it.
  EXPECT_TRUE(Existe("C", 0));
  EXPECT_EQ(dlg->LastCall().Text, "CPF/CNPJ já cadastrado para os clientes: \r\n\r\n10 - JOAO\r\n20 - JOAO ME\r\n");
  Titular(30, "JOAO 3", "C");
  EXPECT_TRUE(Existe("F", 0));
  EXPECT_TRUE(dlg->LastCall().Text.contains("30 - JOAO 3"));
  EXPECT_EQ(dlg->CallCount(), 2);
  // Nothing written by the check.
  EXPECT_EQ(db->Count("FAT_PESSOA_FISICA"), 3);
}

}  // namespace
