// The postal-code windows on a real database: the search by city and street, the maintenance
// window with the municipality check, the copy of the ISSQN rate and the billing module's own
// before-post (date of change, audit) kept while the window is open and after it closes; the
// insertion of one given code.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <set>

#include "controls/DataSetModel.h"
#include "controls/FindRegistro.h"
#include "controls/cxDBGridQel.h"
#include "forms/BuscaCEP.h"
#include "general/MsgErro.h"
#include "forms/DBEdit.h"
#include "forms/IncluirCEP.h"
#include "forms/MntCEP.h"
#include "platform/data/ClientDataSet.h"
#include "controls/DBEditNumero.h"
#include "controls/DBEditSelRegistro.h"
#include "core/dmConexao.h"
#include "platform/data/Field.h"
#include "platform/data/SQLDataSet.h"
#include "tests/forms/CadastroFormsTeste.h"

namespace {

// Collects the postal codes into a set, so row order does not matter. It leaves the cursor past
// the last row; a test that goes on to use the current row has to position it again.
std::set<int> CEPs(TDataSet* d) {
  std::set<int> r;
  for (d->First(); !d->Eof(); d->Next()) r.insert(d->FieldByName("CEP")->AsInteger());
  return r;
}

}  // namespace

// Seeds two states with their cities, streets and municipalities on top of the shared form
// fixture. The municipality check is left off, and a test that wants it asks for it.
class CEPTeste : public CadastroFormsTeste {
 protected:
  void SetUp() override {
    CadastroFormsTeste::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that method, so it has to be
    // checked here before the database is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // The rows are chosen for contrast. RUA FELIPE begins a street in two cities, only 88010000
    // has a street type, municipality 4106902 belongs to PR, and 9999999 has no state, so it fits
    // any of them. No row sets an ISSQN rate.
    const char* linhas[] = {
        "insert into GER_ESTADO (UF, NOME_ESTADO) values ('SC', 'SANTA CATARINA')",
        "insert into GER_ESTADO (UF, NOME_ESTADO) values ('PR', 'PARANA')",
        "insert into GER_TIPOVIA (TIPOVIA, DES_TIPOVIA) values (1, 'RUA')",
        "insert into FAT_CEP (CEP, UF, CIDADE, LOGRADOURO, BAIRRO, TIPOVIA) values (88010000, 'SC', 'FLORIANOPOLIS', "
        "'RUA FELIPE SCHMIDT', 'CENTRO', 1)",
        "insert into FAT_CEP (CEP, UF, CIDADE, LOGRADOURO, BAIRRO) values (88015000, 'SC', 'FLORIANOPOLIS', 'RUA "
        "BOCAIUVA', 'CENTRO')",
        "insert into FAT_CEP (CEP, UF, CIDADE, LOGRADOURO) values (89010000, 'SC', 'BLUMENAU', 'RUA FELIPE CAMARAO')",
        "insert into FAT_CEP (CEP, UF, CIDADE, LOGRADOURO) values (80010000, 'PR', 'CURITIBA', 'RUA XV')",
        "insert into FAT_CEP (CEP, UF, CIDADE, LOGRADOURO) values (80020000, 'PR', 'CURITIBA', 'RUA XVI')",
        "insert into FAT_COD_MUNICIPIO (COD_MUNICIPIO, UF, MUNICIPIO) values (4205407, 'SC', 'Florianopolis')",
        "insert into FAT_COD_MUNICIPIO (COD_MUNICIPIO, UF, MUNICIPIO) values (4106902, 'PR', 'Curitiba')",
        "insert into FAT_COD_MUNICIPIO (COD_MUNICIPIO, UF, MUNICIPIO) values (9999999, null, 'Qualquer')",
    };
    for (const char* s : linhas) db->Exec(QString::fromLatin1(s));
  }
  // Turns on the mandatory municipality code for company 1, branch 2. Without this row a post with
  // no code goes through, as in the insertion test. It is called before the window is built.
  void MunicipioObrigatorio() {
    db->Exec("insert into FAT_PARAMETRO (EMPRESA, REVENDA, OBRIGAR_INF_COD_MUNICIPIO_VAL) values (1, 2, 'S')");
  }
};

TEST_F(CEPTeste, SearchByStreetOnlyListsEveryCityWithThatPrefix) {
  TfrmBuscaCEP f(nullptr, fat.get());
  f.show();
  f.EdtLogradouro->setText("RUA FELIPE");
  f.SpdBusca->click();
  EXPECT_EQ(CEPs(fat->Cds("cdsConCEP")), (std::set<int>{88010000, 89010000}));
  EXPECT_TRUE(f.btnOk->isEnabled());
  // CEPs has run the cursor to the end, so the wanted row is made current again before OK copies
  // its fields into the form.
  fat->Cds("cdsConCEP")->Locate("CEP", 88010000);
  f.btnOk->click();
  EXPECT_EQ(f.result(), QDialog::Accepted);
  EXPECT_EQ(f.CEP, 88010000);
  EXPECT_EQ(f.Cidade, "FLORIANOPOLIS");
  EXPECT_EQ(f.Bairro, "CENTRO");
  EXPECT_EQ(f.UF, "SC");
  // The street type is handed over as text, although the column was filled with the number 1.
  EXPECT_EQ(f.TipoVia, "1");
  EXPECT_EQ(f.Logradouro, "RUA FELIPE SCHMIDT");
}

TEST_F(CEPTeste, SearchNeedsCityOrStreetAndReportsNoRows) {
  TfrmBuscaCEP f(nullptr, fat.get());
  f.show();
  f.SpdBusca->click();
  EXPECT_EQ(dialogos->LastCall().Text, QString::fromUtf8("Campo requerido não informado. [Nome da Cidade e/ou Logradouro]"));
  // The quotes are part of the city name that is searched. No city has that name, so the answer is
  // the no-rows message and not the whole table.
  f.EdtCidade->setText("X' or '1'='1");
  f.SpdBusca->click();
  EXPECT_EQ(dialogos->LastCall().Text, QString::fromUtf8("Nenhum registro encontrado com os parâmetros informados."));
  EXPECT_FALSE(f.btnOk->isEnabled());
  f.btnCancelar->click();
  EXPECT_EQ(f.CEP, 0);
  EXPECT_TRUE(f.Cidade.isEmpty());
}

TEST_F(CEPTeste, MaintenanceSearchOfOneRowOpensItAndThePostKeepsTheBillingStampAndAudit) {
  // This dataset belongs to the shared billing module, not to the window. It outlives the window,
  // so the handlers the window puts on it have to be given back at the close.
  TClientDataSet* cds = fat->Cds("cdsCEPCad");
  {
    TfrmMntCEP f(nullptr, fat.get());
    f.show();
    // The search button stays disabled until a criterion is filled in.
    EXPECT_FALSE(f.btnProcurar->isEnabled());
    f.edtCEPCon->setText("88015000");
    EXPECT_TRUE(f.btnProcurar->isEnabled());
    f.btnProcurar->click();
    // A search with a single hit skips the list and goes straight to the maintenance tab with that
    // row loaded.
    EXPECT_EQ(f.pgePrincipal->currentWidget(), f.tabManutencao);
    ASSERT_EQ(cds->RecordCount(), 1);
    cds->Edit();
    cds->FieldByName("BAIRRO")->SetAsString("  CENTRO NOVO ");
    // The edit gets the same text as the field, so the post has one value to store whichever of
    // them it takes. The spaces around it are gone from the stored row.
    f.DBEdit1->setText("  CENTRO NOVO ");
    f.navManutencao->BtnClick(nbPost);
    // Back in browse state means the post was accepted; after a refusal the dataset would still be
    // in edit. The dialog texts are printed to show the reason.
    EXPECT_EQ(cds->State(), dsBrowse) << dialogos->Texts().join(" | ").toStdString();
    f.close();
  }
  EXPECT_EQ(db->Scalar("select BAIRRO from FAT_CEP where CEP = 88015000").toString(), "CENTRO NOVO");
  // The billing module's own before-post ran while the window was open: the date of change is
  // stamped and the change audited.
  EXPECT_FALSE(db->Scalar("select DTA_ULT_ALTERACAO from FAT_CEP where CEP = 88015000").isNull());
  EXPECT_GE(Conta("select count(*) from GER_LOG_CADASTROS where TABELA = 'FAT_CEP'"), 1);
  // After the close the dataset has its own handlers back (not the window's, nor none).
  ASSERT_TRUE(static_cast<bool>(cds->BeforePost));
  cds->Close();
  // A different row from the one posted through the window, so its date of change can come only
  // from the post below, made with no window open.
  cds->SetCommandText("select * from FAT_CEP where CEP = 80010000");
  cds->Open();
  cds->Edit();
  cds->FieldByName("BAIRRO")->SetAsString("CENTRO");
  cds->Post();
  EXPECT_FALSE(db->Scalar("select DTA_ULT_ALTERACAO from FAT_CEP where CEP = 80010000").isNull());
}

// The window's look-up lists are closed with it; a query of another window on the shared
// connection stays open.
TEST_F(CEPTeste, ClosingTheMaintenanceWindowClosesOnlyItsOwnQueries) {
  // The local struct inherits the constructors and makes DataSetsJanela public, so the test can
  // reach the window's own query list without a change to the form.
  struct TJanela : TfrmMntCEP {
    using TfrmMntCEP::TfrmMntCEP;
    using TfrmMntCEP::DataSetsJanela;
  } f(nullptr, fat.get());
  // Opened before the window is shown, on the same connection, so it would be caught if the close
  // shut every query of the connection.
  auto outra = AbreConsultaConexao("select UF from GER_ESTADO", {});
  f.show();
  const std::vector<TSQLDataSet*> proprias = f.DataSetsJanela();
  ASSERT_EQ(proprias.size(), 2u);
  for (TSQLDataSet* ds : proprias) EXPECT_TRUE(ds->Active());
  // Closing hides the window but does not destroy it, since f lives until the end of the test. The
  // list taken before the close can therefore be checked again after it.
  f.close();
  EXPECT_FALSE(f.isVisible());
  for (TSQLDataSet* ds : proprias) EXPECT_FALSE(ds->Active());
  EXPECT_TRUE(outra->Active());
}

TEST_F(CEPTeste, MandatoryMunicipalityCodeIsCheckedBeforeThePost) {
  MunicipioObrigatorio();
  TfrmMntCEP f(nullptr, fat.get());
  f.show();
  // Checks that the window has picked up the parameter; without it the cases below would post with
  // no check at all.
  ASSERT_TRUE(f.MunicipioObrigatorio());
  TClientDataSet* cds = f.Cadastro();
  // The new rows are in SC. Code 4106902 exists but belongs to PR, so it is refused; 9999999 has
  // no state and is accepted for SC.
  const struct {
    const char* Caso;
    QVariant Codigo;
    const char* Erro;  // nullptr: accepted
  } casos[] = {
      {"no code", QVariant(), "Código do município não informado."},
      {"code of another state", 4106902,
       "Código do município não cadastrado no Cadastro de Municípios ou não corresponde a UF informada."},
      {"code of any state", 9999999, nullptr},
  };
  int cep = 88020000;
  for (const auto& c : casos) {
    dialogos->Clear();
    cds->Insert();
    // Each case takes the next code, from 88020001 to 88020003, so the count after a refusal
    // cannot meet a row from another case.
    cds->FieldByName("CEP")->SetAsInteger(++cep);
    cds->FieldByName("UF")->SetAsString("SC");
    cds->FieldByName("CIDADE")->SetAsString("X");
    cds->FieldByName("COD_MUNICIPIO")->SetValue(c.Codigo);
    // The look-up edit is filled along with the field, so that both hold the same code when the
    // button posts.
    f.edtMunicipio->fEditCampo->setText(c.Codigo.toString());
    f.navManutencao->Botao(nbPost)->click();
    if (c.Erro) {
      EXPECT_EQ(dialogos->LastCall().Text, QString::fromUtf8(c.Erro)) << c.Caso;
      EXPECT_EQ(cds->State(), dsInsert) << c.Caso;
      EXPECT_EQ(Conta("select count(*) from FAT_CEP where CEP = ?", {cep}), 0) << c.Caso;
      // A refused post leaves the row in insert state for the user to correct. It is cancelled
      // here so that the next case starts from a fresh insert.
      cds->Cancel();
    } else {
      EXPECT_EQ(cds->State(), dsBrowse) << c.Caso << dialogos->Texts().join(" | ").toStdString();
      // The row was given city X, but the stored one is QUALQUER: the post replaces the city with
      // the municipality's name in capitals.
      EXPECT_EQ(db->Scalar("select CIDADE from FAT_CEP where CEP = ?", {cep}).toString(), "QUALQUER") << c.Caso;
    }
  }
  f.close();
}

// The municipality code is looked up among the municipalities of the row's state (and those of
// no state): its name shows beside it; an unknown code is refused unless the user holds function
// 455.
TEST_F(CEPTeste, MunicipalityCodeIsLookedUpInTheRowsState) {
  // The pass without the function has to come first: the permission row inserted for the second
  // pass is not removed. Each pass builds a new window.
  for (const bool funcao455 : {false, true}) {
    if (funcao455) db->Exec("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, 455)");
    TfrmMntCEP f(nullptr, fat.get());
    f.show();
    TClientDataSet* cds = f.Cadastro();
    cds->Insert();
    cds->FieldByName("CEP")->SetAsInteger(88030000);
    cds->FieldByName("UF")->SetAsString("SC");
    const struct {
      const char* Codigo;
      const char* Nome;  // nullptr: not in the state's list
    } casos[] = {{"4205407", "Florianopolis"}, {"9999999", "Qualquer"}, {"4106902", nullptr}};
    for (const auto& c : casos) {
      dialogos->Clear();
      f.edtMunicipio->fEditCampo->setText(c.Codigo);
      // Calls the exit handler directly, as if the user had left the field, so the look-up runs
      // without moving the focus.
      f.edtMunicipio->EditExit();
      const std::string caso = std::string(c.Codigo) + (funcao455 ? " with 455" : " without 455");
      if (c.Nome) {
        EXPECT_EQ(f.edtMunicipio->LabelCaption(), c.Nome) << caso;
        EXPECT_EQ(cds->FieldByName("COD_MUNICIPIO")->AsString(), c.Codigo) << caso;
        EXPECT_EQ(dialogos->CallCount(), 0) << caso;
      } else if (funcao455) {
        EXPECT_EQ(dialogos->CallCount(), 0) << caso;
        // With function 455 the unlisted code stays in the edit and no message appears. Without it
        // the message is shown and the edit is emptied.
        EXPECT_EQ(f.edtMunicipio->fEditCampo->text(), c.Codigo) << caso;
      } else {
        EXPECT_EQ(dialogos->Texts(), QStringList{QString::fromUtf8("Registro não encontrado!")}) << caso;
        EXPECT_EQ(f.edtMunicipio->fEditCampo->text(), "") << caso;
      }
    }
    // The row is never posted, so the second pass can insert 88030000 again.
    cds->Cancel();
    f.close();
  }
}

// The ISSQN rate of the row shows through its mask "#######0.00".
TEST_F(CEPTeste, TheIssqnRateShowsThroughItsMask) {
  TfrmMntCEP f(nullptr, fat.get());
  f.show();
  f.edtCEPCon->setText("88010000");
  f.btnProcurar->click();
  TClientDataSet* cds = f.Cadastro();
  ASSERT_EQ(cds->RecordCount(), 1);
  // The values test the mask: 2.5 is padded to two decimals, 12345.678 is rounded to 12345,68 with
  // no thousands separator, and zero shows as 0,00 instead of blank because the mask has fixed
  // zeros around the decimal point.
  for (const auto& [valor, texto] : {std::pair{2.5, "2,50"}, std::pair{12345.678, "12345,68"}, std::pair{0.0, "0,00"}}) {
    cds->Edit();
    cds->FieldByName("ALIQUOTA_ISSQN")->SetAsFloat(valor);
    cds->Post();
    EXPECT_EQ(f.DBEditNumero2->text(), texto) << valor;
  }
  f.close();
}

// The cities come from the picker as the user checks them: its keys are quoted texts (a quote
// inside a name doubled), and each chosen city gets the rate on every one of its codes.
TEST_F(CEPTeste, RateCopiedToThreeCitiesUpdatesEveryCodeOfThem) {
  // This city is given two codes, so the copy has to reach both. The doubled quote is SQL's way of
  // writing the single one in the name.
  db->Exec("insert into FAT_CEP (CEP, UF, CIDADE, LOGRADOURO) values (13450000, 'SP', 'SANTA BARBARA D''OESTE', "
           "'RUA A')");
  db->Exec("insert into FAT_CEP (CEP, UF, CIDADE, LOGRADOURO) values (13451000, 'SP', 'SANTA BARBARA D''OESTE', "
           "'RUA B')");
  TfrmMntCEP f(nullptr, fat.get());
  f.show();
  // With no city chosen yet the copy is refused by a message.
  f.btnGrava->click();
  EXPECT_EQ(dialogos->LastCall().Text, QString::fromUtf8("Nenhuma opção foi selecionada"));
  f.edtCEPCon->setText("88010000");
  f.btnProcurar->click();
  TClientDataSet* cds = f.Cadastro();
  cds->Edit();
  cds->FieldByName("ALIQUOTA_ISSQN")->SetAsFloat(3.5);
  // The rate is posted on 88010000 first, and this is the row whose rate is copied to the chosen
  // cities.
  f.navManutencao->BtnClick(nbPost);
  dialogos->Clear();
  // Rows by city: BLUMENAU, CURITIBA, FLORIANOPOLIS, SANTA BARBARA D'OESTE; all but CURITIBA
  // are checked with the space bar.
  QStringList cidades;
  // Registered before the click on spbSelMunic because the picker is modal: that click does not
  // return until the picker is closed, so the keys have to be sent from inside this callback.
  AoAbrirModalCadastro<TfrmFindRegistro>(vigia.get(), [&cidades](TfrmFindRegistro* d) {
    TDataSetModel* m = d->cxdbgrdqelConsulta->Model();
    for (int i = 0; i < m->rowCount(); ++i) cidades << m->data(m->index(i, 1), Qt::DisplayRole).toString();
    QTableView* t = d->cxdbgrdqelConsulta->TableView();
    t->setFocus();
    // Space checks BLUMENAU, two steps down pass over CURITIBA to FLORIANOPOLIS, which is checked,
    // and one more step reaches SANTA BARBARA D'OESTE. The table needs the focus first so that it
    // takes the keys.
    for (Qt::Key k : {Qt::Key_Space, Qt::Key_Down, Qt::Key_Down, Qt::Key_Space, Qt::Key_Down, Qt::Key_Space})
      QTest::keyClick(t, k);
    QTest::mouseClick(d->btnOk, Qt::LeftButton);
  });
  f.spbSelMunic->click();
  EXPECT_EQ(cidades, (QStringList{"BLUMENAU", "CURITIBA", "FLORIANOPOLIS", "SANTA BARBARA D'OESTE"}));
  // A city whose update fails would open the error report; none may.
  int relatorios = 0;
  // Counts each error report and closes it, then registers itself again, so that a second or third
  // report would be counted too and not block the test in a modal window.
  std::function<void()> vigiaRelatorio = [&] {
    AoAbrirModalCadastro<TfrmMsgErro>(vigia.get(), [&](TfrmMsgErro* w) {
      ++relatorios;
      w->close();
      vigiaRelatorio();
    });
  };
  vigiaRelatorio();
  f.btnGrava->click();
  EXPECT_EQ(relatorios, 0);
  EXPECT_EQ(dialogos->Texts(), QStringList{QString::fromUtf8("Alíquota de ISSQN duplicada com sucesso!")});
  // The five are two codes of FLORIANOPOLIS, one of BLUMENAU and two of SANTA BARBARA D'OESTE. The
  // source row 88010000 is among them.
  EXPECT_EQ(Conta("select count(*) from FAT_CEP where ALIQUOTA_ISSQN = 3.5"), 5);
  // CURITIBA was left unchecked, so the rate on both its codes must still be null.
  EXPECT_EQ(Conta("select count(*) from FAT_CEP where CIDADE = 'CURITIBA' and ALIQUOTA_ISSQN is not null"), 0);
  EXPECT_EQ(Conta("select count(*) from FAT_CEP where CIDADE = 'SANTA BARBARA D''OESTE' and ALIQUOTA_ISSQN = 3.5"), 2);
  f.close();
}

TEST_F(CEPTeste, InsertionWindowStartsANewRowWithTheGivenCode) {
  TfrmIncluirCEP f(nullptr, fat.get());
  // Set before the show, because the window starts the new row as it opens and fills the code in
  // then. It is given as text and read back as a number.
  f.sPbCEP = "88099000";
  f.show();
  TClientDataSet* cds = f.Cadastro();
  EXPECT_EQ(cds->State(), dsInsert);
  EXPECT_EQ(cds->FieldByName("CEP")->AsInteger(), 88099000);
  // With the first tab hidden, only the maintenance tab is left to the user.
  EXPECT_FALSE(f.pgePrincipal->isTabVisible(0));
  EXPECT_EQ(f.pgePrincipal->currentWidget(), f.tabManutencao);
  // Visibility is asked relative to the form, so the answer depends on whether the button itself
  // was hidden. The window is for one new row: another insert is not offered, while the post
  // stays.
  EXPECT_FALSE(f.navManutencao->Botao(nbInsert)->isVisibleTo(&f));
  EXPECT_TRUE(f.navManutencao->Botao(nbPost)->isVisibleTo(&f));
  cds->FieldByName("UF")->SetAsString("SC");
  cds->FieldByName("CIDADE")->SetAsString("PALHOCA");
  // No municipality code is given, and the post goes through because this test does not turn the
  // mandatory check on.
  f.navManutencao->BtnClick(nbPost);
  EXPECT_EQ(db->Scalar("select CIDADE from FAT_CEP where CEP = 88099000").toString(), "PALHOCA");
  f.close();
}
