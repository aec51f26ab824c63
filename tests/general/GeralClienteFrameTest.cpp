// The general client module's frame: datasets bound by name to the server providers (without
// regard to case), the standard handlers, and the version check that ends the start-up.
#include <QPushButton>
#include <QStringList>

#include "core/ReconcileError.h"
#include "core/SQLDataSetQuarn.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/Field.h"
#include "tests/general/GeralClienteTeste.h"

// Checks how the general module connects its client datasets to the server module and the
// database. Opening a dataset finds its provider by name, posting or deleting sends the change to
// the database at once, and a refused change goes through the reconcile form. The first fixture
// works on the module in geral; the version fixture further down has none, because its tests
// create TdmGeral themselves and a refused version throws from the constructor.
class GeralClienteFrameTest : public GeralClienteTeste {
 protected:
  TClientDataSet* Cds(const QString& nome) { return geral->FindComponentAs<TClientDataSet>(nome); }
};

TEST_F(GeralClienteFrameTest, CadaDataSetLigaAoProvedorDoMesmoNome) {
  struct Caso {
    const char* DataSet;
    const char* Provedor;  // "" = none
  };
  // The provider's name is the dataset's with its cds or sds prefix replaced by dsp: "sdsAux" goes
  // to "dspAux".
  const Caso casos[] = {
      {"cdsUsuarioV", "dspUsuarioV"},     {"cdslocacoes", "dsplocacoes"},   {"cdsServidorNFe", "dspServidorNFe"},
      {"cdsDBVersao", "dspDBVersao"},     {"cdsConEstado", "dspConEstado"}, {"sdsAux", "dspAux"},
      {"sdsDisponivel", "dspDisponivel"}, {"cdsMarcaCumpas", ""},           {"cdsGrupoCumpas", ""},
      {"cdsPermissaoMenuB", ""},
  };
  for (const Caso& c : casos) {
    TClientDataSet* cds = Cds(c.DataSet);
    ASSERT_NE(cds, nullptr) << c.DataSet;
    const QString esperado = QString::fromLatin1(c.Provedor);
    if (esperado.isEmpty()) {
      EXPECT_EQ(cds->Provider(), nullptr) << c.DataSet;
    } else {
      ASSERT_NE(cds->Provider(), nullptr) << c.DataSet;
      EXPECT_EQ(cds->Provider()->Name(), esperado) << c.DataSet;
      // The name alone would not show which module the provider lives in; it has to belong to the
      // server module.
      EXPECT_EQ(cds->Provider()->Owner(), &ServidorGeral()) << c.DataSet;
    }
  }
  // This dataset has a class of its own, working on the SQL connection directly, hence the cast
  // from the client dataset type.
  auto* sds = dynamic_cast<TSQLDataSetQuarn*>(Cds("sdsConsulta"));
  ASSERT_NE(sds, nullptr);
  EXPECT_EQ(sds->SQLConnection(), con->SQLConnection);
  EXPECT_EQ(sds->Tecnologia(), tClientServer);
  EXPECT_EQ(dmGeralServer, &ServidorGeral());
  EXPECT_EQ(ServidorGeral().Owner(), geral.get());
}

TEST_F(GeralClienteFrameTest, NomesComparadosSemDiferencaDeCaixa) {
  // A provider spelled in other letters and a dataset whose prefix is upper case.
  auto* prov = new TDataSetProvider(&ServidorGeral());
  prov->SetName("DSPTESTECAIXA");
  // Borrows the dataset behind an existing provider, so that opening through the new one gives a
  // known row with VERSAO "1".
  prov->SetDataSet(ServidorGeral().FindComponentAs<TDataSetProvider>("dspDBVersao")->DataSet());
  auto* cds = new TClientDataSet(geral.get());
  cds->SetName("CDSTesteCaixa");
  // A dataset created here has no handlers yet. This one does the binding, so it must be in place
  // before Open; "TESTECAIXA" and "TesteCaixa" then match.
  cds->BeforeOpen = [this](TDataSet& d) { geral->cdsPadraoBeforeOpen(d); };
  cds->Open();
  EXPECT_EQ(cds->Provider(), prov);
  EXPECT_GE(cds->RecordCount(), 1);
  EXPECT_EQ(cds->FieldByName("VERSAO")->AsString(), "1");
}

TEST_F(GeralClienteFrameTest, DataSetSemProvedorFalhaAoAbrir) {
  // A missing provider raises an error instead of giving an empty dataset, and the dataset stays
  // closed.
  EXPECT_THROW(geral->cdsMarcaCumpas->Open(), EDatabaseError);
  EXPECT_FALSE(geral->cdsMarcaCumpas->Active());
}

TEST_F(GeralClienteFrameTest, RevendaEGrupoMenuGuardamOProprioAbrir) {
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME) values (1, 1, 'Matriz')");
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME) values (1, 2, 'Filial')");
  // A row of another company, which the count of 2 below must leave out.
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, NOME) values (3, 1, 'Outra')");
  geral->cdsRevenda->Open();
  EXPECT_EQ(geral->cdsRevenda->RecordCount(), 2);  // the session company's dealerships
  EXPECT_EQ(geral->cdsRevenda->Provider()->Name(), "dspRevenda");
  ASSERT_TRUE(static_cast<bool>(geral->cdsGrupoMenu->BeforeOpen));
}

TEST_F(GeralClienteFrameTest, GravarEnviaAoBancoEErroDesfaz) {
  db->Exec("insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Um')");
  db->Exec("insert into GER_EMPRESA (EMPRESA, NOME) values (2, 'Dois')");
  TClientDataSet& cds = *geral->cdsEmpresa;
  cds.Open();
  ASSERT_EQ(cds.RecordCount(), 2);
  cds.Edit();
  cds.FieldByName("NOME")->SetAsString("Primeira");
  cds.Post();
  // No Post leaves a change waiting: the handler has already sent it, and the next line reads it
  // back from the database itself.
  EXPECT_EQ(cds.ChangeCount(), 0);
  EXPECT_EQ(db->Scalar("select NOME from GER_EMPRESA where EMPRESA = 1").toString(), "Primeira");

  // Cancelling an insert with nothing pending does nothing.
  cds.Insert();
  cds.Cancel();
  EXPECT_EQ(cds.RecordCount(), 2);

  // A deletion the database does not take (the row is gone already) comes back.
  db->Exec("delete from GER_EMPRESA where EMPRESA = 2");
  // The row was deleted behind the dataset's back, so the client copy still holds it and can try
  // to delete it.
  ASSERT_TRUE(cds.Locate("EMPRESA", 2));
  bool dialogo = false;
  // Registered before Delete, because the form opens while that call is running.
  AoAbrirModal<TReconcileErrorForm>([&](TReconcileErrorForm* f) {
    dialogo = true;
    f->OK->click();
  });
  cds.Delete();
  EXPECT_TRUE(dialogo);
  // The failed deletion is dropped rather than kept pending, so the dataset shows 2 records
  // although the table now has one.
  EXPECT_EQ(cds.ChangeCount(), 0);
  EXPECT_EQ(cds.RecordCount(), 2);
}

// The version check without an already created module.
class GeralClienteVersaoTest : public ConexaoTeste {
 protected:
  // In place before a test creates the module, as the error dialog appears during construction.
  TScriptedDialogsScope dialogos;
};

TEST_F(GeralClienteVersaoTest, VersaoRecusadaMostraErroEEncerra) {
  apl->SetVersaoBD(QStringLiteral("0"));
  ASSERT_EQ(dmGeral, nullptr);
  try {
    TdmGeral recusado;
    FAIL() << "the module was created";
  } catch (const EVersaoBibliotecaIncompativel& e) {
    EXPECT_TRUE(e.Message().startsWith("Versão da DLL ZbGeral01.dll ")) << e.Message().toStdString();
    EXPECT_TRUE(e.Message().endsWith(" incompatível com banco versão 0")) << e.Message().toStdString();
  }
  // A constructor that throws never gets its own destructor run, so both global pointers have to
  // be cleared on the way out; otherwise they would point to destroyed objects.
  EXPECT_EQ(dmGeral, nullptr);
  EXPECT_EQ(dmGeralServer, nullptr);
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Type, mtError);
  EXPECT_EQ(dialogos->LastCall().Buttons, mbOKOnly);
  EXPECT_TRUE(dialogos->LastCall().Text.contains("incompatível com banco versão 0"));
}

TEST_F(GeralClienteVersaoTest, VersaoAceitaDeixaCachesDePermissaoVazios) {
  apl->SetVersaoBD(QStringLiteral("1"));
  TdmGeral aceito;
  EXPECT_EQ(dmGeral, &aceito);
  EXPECT_FALSE(aceito.bPbNaoMostraTela);
  EXPECT_EQ(dialogos->CallCount(), 0);
}
