// The work form offscreen on a real database: lookups filled at show, tab switching, the checks
// before a run with their messages, the tax-code pairs, the NCM lists and the saved screen values.
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "controls/DBLookupComboBox.h"
#include "controls/DatePicker.h"
#include "controls/EditNumero.h"
#include "controls/RadioGroup.h"
#include "platform/ui/ScriptedDialogs.h"
#include "general/dmGeral.h"
#include "taxswitch/Form1.h"
#include "tests/core/ConexaoTeste.h"

// Runs each test on a fresh set of rows put in through the base fixture's db, with the form opened
// on the same fixture's con. SetUp fills the tables that the lookups read, Abre builds and shows
// the form, and the test then drives it through widgets found by object name, through its public
// members or through handlers called directly. Rows that a test adds or deletes for the opening
// lists must be in place before Abre, because the lists are loaded at show. Messages go to the
// scripted dialogs, which record their texts and give the queued answers, so no test waits for a
// user.
class Form1Test : public ConexaoTeste {
 protected:
  void SetUp() override {
    ConexaoTeste::SetUp();
    // A skip or a fatal failure in the base SetUp only returns from that function, so it is asked
    // again here; otherwise the inserts would run without a prepared connection.
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("insert into GER_EMPRESA (EMPRESA, NOME, TIPOINT_NFE) values (1, 'EMPRESA', 'M')");
    // USA_NFE is left null so that the opening test can see how a null flag is read; SC and 900
    // come back there as UFRevenda and iPvClienteRevenda.
    db->Exec(
        "insert into GER_REVENDA (EMPRESA, REVENDA, UF, CLIENTE, IMPRIME_NF_AJUSTE_INV, USA_NFE) values "
        "(1, 2, 'SC', 900, 'S', null)");
    // The description is built from the code ("COD 10"), so a test can tell which of the two a
    // lookup is showing.
    for (int c : {10, 60, 61})
      db->Exec("insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, DES_CODIGO_TRIBUTACAO) values (1, ?, ?)",
               {c, QString("COD %1").arg(c)});
    // AJI and AJV differ in the UTILIZA_PECAS and UTILIZA_VEICULOS flags, which decide the choice
    // that lists them. P01 also uses parts, but it is an entry of another subtype and must stay
    // out of the list.
    db->Exec(
        "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO, UTILIZA_PECAS, "
        "UTILIZA_VEICULOS) values ('AJI', 'AJUSTE PECAS', 'S', 'A', 'S', 'N')");
    db->Exec(
        "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO, UTILIZA_PECAS, "
        "UTILIZA_VEICULOS) values ('AJV', 'AJUSTE VEICULOS', 'S', 'A', 'N', 'S')");
    db->Exec(
        "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO, UTILIZA_PECAS, "
        "UTILIZA_VEICULOS) values ('P01', 'COMPRA', 'E', 'N', 'S', 'N')");
    // Mode 0 is there to be left out: the tests expect the lookup to offer 1 and 2 only, sorted by
    // name and not by key.
    db->Exec("insert into FAT_VIA_TRANSPORTE values (0, 'NENHUMA')");
    db->Exec("insert into FAT_VIA_TRANSPORTE values (1, 'RODOVIARIO')");
    db->Exec("insert into FAT_VIA_TRANSPORTE values (2, 'AEREO')");
    // IDENTIFICACAO tells the two departments apart: the 'B' row is expected with parts and the
    // 'V' row with vehicles.
    db->Exec(
        "insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, NOME, IDENTIFICACAO) values (1, 2, 4, 'PECAS', "
        "'B')");
    db->Exec(
        "insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, NOME, IDENTIFICACAO) values (1, 2, 5, "
        "'VEICULOS', 'V')");
  }
  // The caller owns the form. Held in a local of the test, it is destroyed before the fixture's
  // TearDown, so it does not outlive the connection it was given as a bare pointer.
  std::unique_ptr<TForm1> Abre() {
    auto f = std::make_unique<TForm1>(nullptr, con.get());
    f->show();
    return f;
  }
  // Finds a child by its object name and type. A fatal assertion cannot be used in a function that
  // returns a value, so a missing control is recorded as a failure and null goes back to the
  // caller.
  template <class T>
  static T* Controle(QWidget& f, const char* nome) {
    T* c = f.findChild<T*>(nome);
    EXPECT_NE(c, nullptr) << nome;
    return c;
  }
  // A radio button takes clicks on its indicator and text only.
  static void Clica(QRadioButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }
  // Keeps the row order, so comparing the result checks the sorting of a lookup as well as its
  // contents.
  static QStringList Itens(QComboBox* c) {
    QStringList l;
    for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
    return l;
  }
  // Being a member, it exists before SetUp and is still there when a test's local form is
  // destroyed. Messages add up during a test until Clear is called.
  TScriptedDialogsScope dialogos;
};

TEST_F(Form1Test, AbreComAsListasDaRevendaEDaEmpresa) {
  auto f = Abre();
  EXPECT_EQ(f->windowTitle(), "Decretos de Troca da tributação de Substituição Tributária par ICMS Normal");
  EXPECT_EQ(f->width(), 850);
  // An opening with complete data shows no message at all, which is what lets later tests count
  // messages from zero.
  EXPECT_EQ(dialogos->CallCount(), 0);
  EXPECT_EQ(Controle<QLineEdit>(*f, "edtCodEmpresa")->text(), "1");
  EXPECT_EQ(Controle<QLineEdit>(*f, "edtCodRevenda")->text(), "2");
  EXPECT_EQ(f->UFRevenda, "SC");
  EXPECT_EQ(f->iPvClienteRevenda, 900);
  EXPECT_TRUE(f->bPVImprimeNFAjusteInv);
  EXPECT_FALSE(f->bPvUsaNFeletronica);  // a null column counts as false
  EXPECT_EQ(f->sPvTipoIntegracao, "M");
  // The object names count from 1 to 10 on the old and on the new side, twenty lookups in all,
  // each offering the three codes with none chosen.
  for (int i = 1; i <= 10; ++i) {
    for (const char* lado : {"Ant", "Nov"}) {
      // The byte array made by toLatin1 lives until the end of the full expression, so the pointer
      // stays valid while Controle uses it.
      auto* l = Controle<TDBLookupComboBox>(*f, QString("LcCodTrib%1%2").arg(lado).arg(i).toLatin1().constData());
      ASSERT_NE(l, nullptr);
      EXPECT_EQ(l->count(), 3);
      EXPECT_TRUE(l->KeyValue().isNull());
    }
  }
  EXPECT_EQ(Itens(Controle<TDBLookupComboBox>(*f, "dblckTransacao")), QStringList{"AJUSTE PECAS"});
  // The extra parentheses are needed because the macro would otherwise split its arguments at the
  // comma inside the braces.
  EXPECT_EQ(Itens(Controle<TDBLookupComboBox>(*f, "dblckViaTransporte")), (QStringList{"AEREO", "RODOVIARIO"}));
  EXPECT_EQ(Itens(Controle<TDBLookupComboBox>(*f, "dblckDepartamento")), QStringList{"PECAS"});
  EXPECT_TRUE(Controle<TDBLookupComboBox>(*f, "dblckViaTransporte")->KeyValue().isNull());
  // The form starts on parts: both parts tabs can be reached, while the vehicle tab and the
  // progress tab stay hidden until they are wanted.
  auto* pge = Controle<QTabWidget>(*f, "PgePrincipal");
  EXPECT_TRUE(pge->isTabVisible(pge->indexOf(f->tsPecas)));
  EXPECT_TRUE(pge->isTabVisible(pge->indexOf(f->tsCodTribPecas)));
  EXPECT_FALSE(pge->isTabVisible(pge->indexOf(f->tsVeiculos)));
  EXPECT_FALSE(pge->isTabVisible(pge->indexOf(f->tsAndamento)));
  EXPECT_EQ(pge->currentWidget(), f->tsPecas);
  // The two default dates belong together: the cut-off is the first of July and the adjustment
  // invoice is dated the day before. ParametrosApuracao passes them on as DataCorte and
  // DataNotaAjuste.
  EXPECT_EQ(Controle<TDatePicker>(*f, "dtAnoMes")->Date(), EncodeDate(2021, 7, 1));
  EXPECT_EQ(Controle<TDatePicker>(*f, "dpDataNFInvent")->Date(), EncodeDate(2021, 6, 30));
  EXPECT_EQ(Controle<TRadioGroup>(*f, "rgCasoNaoTemBaseICMSRetUltCompra")->ItemIndex(), 1);
  // Disabled because the definitive run is not ticked yet; that tick is what enables it.
  EXPECT_FALSE(Controle<QCheckBox>(*f, "ckbIntegraPisCofins")->isEnabled());
  EXPECT_TRUE(Controle<QWidget>(*f, "btnGerar")->isEnabled());
  EXPECT_FALSE(Controle<QWidget>(*f, "btnRelInventario")->isEnabled());  // no dataset files yet
}

TEST_F(Form1Test, AbrirDeixaOModuloGeralMostrarSuasTelas) {
  Aplicacao->SetVersaoBD("1");
  // The module is never handed to the form, which has to reach it by itself. It is created first
  // and so, as a local, destroyed after the form.
  auto geral = std::make_unique<TdmGeral>();
  geral->bPbNaoMostraTela = true;
  auto f = Abre();
  EXPECT_FALSE(geral->bPbNaoMostraTela);
}

TEST_F(Form1Test, SemCodigosDeTributacaoAvisa) {
  // Deleted before Abre, since the warning comes from loading the lists at show.
  db->Exec("delete from GER_CODIGO_TRIBUTACAO");
  auto f = Abre();
  EXPECT_TRUE(dialogos->Texts().contains("Não foram encontrados Códigos de Tributação!"));
}

TEST_F(Form1Test, TrocarParaVeiculosRecarregaTransacoesEDepartamentos) {
  auto f = Abre();
  auto* transacao = Controle<TDBLookupComboBox>(*f, "dblckTransacao");
  // Typed in lower case on purpose: the edit turns it into "AJI", and that text then selects the
  // matching row of the lookup.
  QTest::keyClicks(Controle<QLineEdit>(*f, "edtCodTransacao"), "aji");
  EXPECT_EQ(Controle<QLineEdit>(*f, "edtCodTransacao")->text(), "AJI");
  EXPECT_EQ(transacao->KeyValue().toString(), "AJI");
  // Department, transport mode and transaction all get a value before the switch, so that finding
  // them null afterwards proves they were cleared.
  Controle<TDBLookupComboBox>(*f, "dblckDepartamento")->SetKeyValue(4);
  auto* via = Controle<TDBLookupComboBox>(*f, "dblckViaTransporte");
  via->SetKeyValue(2);
  ASSERT_EQ(via->KeyValue().toInt(), 2);
  // Button 1 is vehicles and button 0 is parts. A real click is sent so that the form's own
  // handler does the reloading.
  Clica(Controle<TRadioGroup>(*f, "rdgPecVeic")->Botao(1));
  EXPECT_EQ(Itens(transacao), QStringList{"AJUSTE VEICULOS"});
  // The transport mode is chosen again, as the transaction and the department are.
  EXPECT_EQ(Itens(via), (QStringList{"AEREO", "RODOVIARIO"}));
  EXPECT_TRUE(via->KeyValue().isNull());
  // AJI is not in the vehicle list, so both the key and the typed code must go; one left behind
  // would name a transaction that can no longer be chosen.
  EXPECT_TRUE(transacao->KeyValue().isNull());
  EXPECT_TRUE(Controle<QLineEdit>(*f, "edtCodTransacao")->text().isEmpty());
  EXPECT_EQ(Itens(Controle<TDBLookupComboBox>(*f, "dblckDepartamento")), QStringList{"VEICULOS"});
  EXPECT_TRUE(Controle<TDBLookupComboBox>(*f, "dblckDepartamento")->KeyValue().isNull());
  auto* pge = Controle<QTabWidget>(*f, "PgePrincipal");
  // The parts and vehicle tabs change places, and the current page moves along, so the user is not
  // left on a hidden tab.
  EXPECT_FALSE(pge->isTabVisible(pge->indexOf(f->tsPecas)));
  EXPECT_TRUE(pge->isTabVisible(pge->indexOf(f->tsVeiculos)));
  EXPECT_EQ(pge->currentWidget(), f->tsVeiculos);
  EXPECT_EQ(f->lblCodigoTeste->text(), "Cód. Interno Veic. para testes:");
  EXPECT_EQ(f->lblTransEntradas->text(), "Transações para buscar a nota de compra:");
  // The lookup moved by hand writes its key into the edit.
  transacao->setCurrentIndex(0);
  EXPECT_EQ(Controle<QLineEdit>(*f, "edtCodTransacao")->text(), "AJV");
}

TEST_F(Form1Test, DefinitivaEBaseDeCalculoHabilitamSeusCampos) {
  auto f = Abre();
  auto* definitiva = Controle<QCheckBox>(*f, "chkGeraDefinitiva");
  auto* pis = Controle<QCheckBox>(*f, "ckbIntegraPisCofins");
  QTest::mouseClick(definitiva, Qt::LeftButton);
  EXPECT_TRUE(pis->isEnabled());
  // Ticked by hand to show that unticking the definitive run clears this option as well as
  // disabling it; it must not stay checked while it cannot be reached.
  pis->setChecked(true);
  QTest::mouseClick(definitiva, Qt::LeftButton);
  EXPECT_FALSE(pis->isEnabled());
  EXPECT_FALSE(pis->isChecked());

  auto* base = Controle<TRadioGroup>(*f, "rgBasePecasOriginais");
  auto* caso = Controle<TRadioGroup>(*f, "rgCasoNaoTemBaseICMSRetUltCompra");
  // The second base makes the other question pointless, so its choice is removed (-1) and the
  // group disabled. Going back to the first base enables it again with item 1, the value it has at
  // opening.
  Clica(base->Botao(1));
  EXPECT_EQ(caso->ItemIndex(), -1);
  EXPECT_FALSE(caso->isEnabled());
  Clica(base->Botao(0));
  EXPECT_TRUE(caso->isEnabled());
  EXPECT_EQ(caso->ItemIndex(), 1);
}

// The parts pairs' lookups list each tax code beside its description, in the order of the codes:
// the drop-down list shows both, whole, on the row the user picks; the closed box shows the code
// and keeps it as its key. The vehicle pairs keep the description alone.
TEST_F(Form1Test, OsParesDePecasListamCodigoEDescricao) {
  auto f = Abre();
  // Pending events are processed before and after the tab change so that the page is laid out
  // before the list is opened and its cells are measured.
  QCoreApplication::processEvents();
  f->PgePrincipal->setCurrentWidget(f->tsCodTribPecas);
  QCoreApplication::processEvents();
  for (int i = 0; i < 10; ++i)
    for (TDBLookupComboBox* l : {f->LcCodTribAnt[i], f->LcCodTribNov[i]}) {
      // Names the lookup in a failure, as the same checks run for twenty of them.
      SCOPED_TRACE(l->objectName().toStdString());
      ASSERT_EQ(l->model()->columnCount(), 2);
      ASSERT_EQ(l->model()->rowCount(), 3);
      for (int r = 0; r < 3; ++r) {
        const int codigo = QList<int>{10, 60, 61}[r];
        EXPECT_EQ(l->model()->index(r, 0).data().toString(), QString::number(codigo));
        EXPECT_EQ(l->model()->index(r, 1).data().toString(), QString("COD %1").arg(codigo));
      }
    }
  TDBLookupComboBox* l = f->LcCodTribAnt[0];
  l->showPopup();
  QCoreApplication::processEvents();
  auto* lista = qobject_cast<QAbstractItemView*>(l->view());
  ASSERT_NE(lista, nullptr);
  ASSERT_TRUE(lista->isVisible());
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c) {
      const QModelIndex i = l->model()->index(r, c);
      // visualRect answers in viewport coordinates, which is why the cell is compared with the
      // viewport's rectangle and the click further down is sent to the viewport.
      const QRect celula = lista->visualRect(i);
      EXPECT_TRUE(lista->viewport()->rect().contains(celula)) << r << "," << c;
      // A cell narrower than its text in the list's font would show it cut.
      EXPECT_GE(celula.width(), lista->fontMetrics().horizontalAdvance(i.data().toString())) << r << "," << c;
    }
  // The user picks the row of 60.
  QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualRect(l->model()->index(1, 0)).center());
  QCoreApplication::processEvents();
  EXPECT_FALSE(lista->isVisible());
  EXPECT_EQ(l->currentText(), "60");
  EXPECT_EQ(l->KeyValue().toInt(), 60);
  // The last pair is checked as well, with the key set by code instead of picked from the list:
  // the closed box must show the code here too.
  f->LcCodTribNov[9]->SetKeyValue(61);
  EXPECT_EQ(f->LcCodTribNov[9]->currentText(), "61");
  // Vehicle lookups have a single column, so their closed box shows "COD 60" where a parts lookup
  // shows "60", although the key is 60 in both.
  EXPECT_EQ(f->LcCodTribAntVeic[0]->model()->columnCount(), 1);
  EXPECT_EQ(Itens(f->LcCodTribAntVeic[0]), (QStringList{"COD 10", "COD 60", "COD 61"}));
  f->LcCodTribAntVeic[0]->SetKeyValue(60);
  EXPECT_EQ(f->LcCodTribAntVeic[0]->currentText(), "COD 60");
}

TEST_F(Form1Test, ValidaParametrosPedeCadaCampoNaOrdem) {
  // One row of the table is a full set of screen values and the expected outcome. A Departamento
  // or Via of -1 means nothing chosen and is turned into a null key.
  struct Caso {
    const char* Nome;
    const char* Aliquota;
    bool Definitiva;
    const char* Transacao;
    int Departamento;
    int Via;
    const char* Teste;
    const char* NCM;
    int Resposta;  // to the NCM question; mrNone: no question expected
    bool Esperado;
    const char* Mensagem;  // the first message expected ("" none)
  };
  const char* msgAliq = "É preciso informar a Alíquota de ICMS!";
  const char* msgTran =
      "Atenção, você não informou o Tipo da Transação para gerar a Nota Fiscal de Ajuste de Inventário!";
  const char* msgDep = "Atenção, você não informou o Departamento para gerar a Nota Fiscal de Ajuste de Inventário!";
  const char* msgVia =
      "Atenção, você não informou a Via de Transporte para gerar a Nota Fiscal de Ajuste de Inventário!";
  const char* msgNCM =
      "Atenção, você não informou as Classificações Fiscais a serem consideradas neste processo!\nConfirma a "
      "execução do processo mesmo assim? ";
  // The checks run in order and stop at the first one that fails: "sem aliquota" leaves everything
  // blank and still expects the rate message alone. The transaction, department and transport mode
  // are asked for in a definitive run only. The NCM question comes last and only when both the
  // test code and the NCM list are empty, where the caption "Classificações Fiscais" left in the
  // edit counts as empty.
  const Caso casos[] = {
      {"sem aliquota", "", true, "", -1, -1, "", "", mrNone, false, msgAliq},
      {"aliquota invalida", "abc", false, "", -1, -1, "1", "", mrNone, false, msgAliq},
      {"sem transacao", "17", true, "", 4, 1, "1", "", mrNone, false, msgTran},
      {"transacao inexistente", "17", true, "ZZZ", 4, 1, "1", "", mrNone, false, msgTran},
      {"sem departamento", "17", true, "AJI", -1, 1, "1", "", mrNone, false, msgDep},
      {"sem via", "17", true, "AJI", 4, -1, "1", "", mrNone, false, msgVia},
      {"tentativa nao confere nota", "17", false, "", -1, -1, "1", "", mrNone, true, ""},
      {"definitiva completa", "17", true, "AJI", 4, 1, "1", "", mrNone, true, ""},
      {"sem NCM e nao confirma", "17", false, "", -1, -1, "", "", mrNo, false, msgNCM},
      {"sem NCM e confirma", "17", false, "", -1, -1, "", "", mrYes, true, msgNCM},
      {"texto padrao do NCM", "17", false, "", -1, -1, "", "Classificações Fiscais", mrNo, false, msgNCM},
      {"com NCM", "17,5", false, "", -1, -1, "", "87089990", mrNone, true, ""},
  };
  // One form serves all cases, so every pass must set every field; a value left from the previous
  // case would change which check fails first.
  auto f = Abre();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    dialogos->Clear();
    f->edtAliquota->setText(c.Aliquota);
    f->chkGeraDefinitiva->setChecked(c.Definitiva);
    f->edtCodTransacao->setText(c.Transacao);
    // Called directly so that the lookup follows the code just set; "ZZZ" has no matching row and
    // is therefore treated like a missing transaction.
    f->edtCodTransacaoChange();
    f->dblckDepartamento->SetKeyValue(c.Departamento < 0 ? QVariant() : QVariant(c.Departamento));
    f->dblckViaTransporte->SetKeyValue(c.Via < 0 ? QVariant() : QVariant(c.Via));
    f->EdtCodigoTeste->setText(c.Teste);
    f->edtClassFiscais->setText(c.NCM);
    // The answer must be queued before the call, because the question is asked inside
    // ValidaParametros.
    if (c.Resposta != mrNone) dialogos->PushAnswer(c.Resposta);
    EXPECT_EQ(f->ValidaParametros(), c.Esperado);
    if (*c.Mensagem) {
      // Fatal, so that Calls[0] is not read from an empty list.
      ASSERT_EQ(dialogos->CallCount(), 1);
      EXPECT_EQ(dialogos->Calls[0].Text, QString(c.Mensagem));
    } else {
      EXPECT_EQ(dialogos->CallCount(), 0);
    }
  }
  // Three cases queue an answer; none left over means that the NCM question was really asked in
  // each of them.
  EXPECT_EQ(dialogos->PendingAnswers(), 0);
}

TEST_F(Form1Test, ParesDeCodigosDeTributacao) {
  auto f = Abre();
  QStringList log;
  // The log writer is replaced by one that collects the lines in memory, so the test can read them
  // without a log file.
  f->GravaLinhaLog = [&](const QString& t) { log << t; };
  // Outside a swap selection nothing is captured.
  EXPECT_TRUE(f->ConfereCodTributPecas());
  EXPECT_TRUE(log.isEmpty());

  f->bPvSoAtualizaCodTributPecas = true;
  f->chkGeraDefinitiva->setChecked(true);
  // With the parts swap selected and no pair filled in, there is nothing to swap: the check fails
  // with one message.
  EXPECT_FALSE(f->ConfereCodTributPecas());
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Text,
            "É preciso informar códigos de tributação antigos e os seus respectivos códigos novos para poder gerar o "
            "arquivo!");

  // Positions 0 to 4 are the entry pairs and 5 to 9 the exit pairs. Position 7 is therefore logged
  // as exit number 3 (7 - 5 + 1) and position 5 as exit number 1. Several halves are left blank to
  // show that a missing partner does not make the check fail.
  f->LcCodTribAnt[0]->SetKeyValue(10);
  f->LcCodTribNov[0]->SetKeyValue(61);
  f->LcCodTribAnt[1]->SetKeyValue(60);
  f->LcCodTribAnt[7]->SetKeyValue(10);
  f->LcCodTribNov[5]->SetKeyValue(61);
  EXPECT_TRUE(f->ConfereCodTributPecas());
  EXPECT_EQ(f->CodTribAnt[0], "10");
  EXPECT_EQ(f->CodTribNov[0], "61");
  EXPECT_EQ(f->CodTribAnt[1], "60");
  // A lookup without a choice is captured as an empty string, not as 0.
  EXPECT_EQ(f->CodTribNov[1], "");
  EXPECT_EQ(f->CodTribAnt[7], "10");
  EXPECT_TRUE(log.contains("Código de tributação Entrada Antigo 1 : 10"));
  EXPECT_TRUE(log.contains("Código de tributação Entrada Novo 1 : 61"));
  EXPECT_TRUE(log.contains("Código de tributação Saída Antigo 3: 10"));
  EXPECT_TRUE(log.contains("Código de tributação Saída Novo 1: 61"));
  // The list holds the old codes that were chosen, followed by -1. On the exit side position 5 has
  // a new code only, so it adds nothing and just the 10 of position 7 remains.
  EXPECT_EQ(f->ListaCodTribAntEntrada(), "10, 60, -1");
  EXPECT_EQ(f->ListaCodTribAntSaida(), "10, -1");
  EXPECT_EQ(f->ListaCodTribAntVeic(), "");

  QTest::mouseClick(f->btnLimpacampos, Qt::LeftButton);
  EXPECT_TRUE(f->LcCodTribAnt[0]->KeyValue().isNull());
  // With no old code chosen the list is an empty string, not a lone -1.
  EXPECT_EQ(f->ListaCodTribAntEntrada(), "");

  // Vehicles: the five pairs, always allowed.
  f->bPvSoAtualizaCodTributVeic = true;
  // This flag closes the parts swap; the vehicle check must succeed in spite of it.
  f->bPvPodeTrocarCodTribut = false;
  f->LcCodTribAntVeic[2]->SetKeyValue(60);
  f->LcCodTribNovVeic[2]->SetKeyValue(61);
  log.clear();
  EXPECT_TRUE(f->ConfereCodTributVeic());
  EXPECT_EQ(f->CodTribAnt[2], "60");
  // The vehicle pairs are captured in the same CodTribAnt and CodTribNov arrays as the parts
  // pairs. Position 0 held "10" before, so the empty value shows that nothing is carried over.
  EXPECT_EQ(f->CodTribAnt[0], "");
  EXPECT_EQ(log, (QStringList{"Código de tributação Veic Antigo 3 : 60", "Código de tributação Veic Novo 3 : 61"}));
  EXPECT_EQ(f->ListaCodTribAntVeic(), "60, -1");
}

TEST_F(Form1Test, ListasDeClassificacoesFiscais) {
  auto f = Abre();
  QStringList codigos;
  // Enough codes for two full blocks and a partial one: 2500 splits into 1000, 1000 and 500.
  for (int i = 0; i < 2500; ++i) codigos << QString::number(87000000 + i);
  f->edtClassFiscais->setText(codigos.join(","));
  f->SeparaClassFiscais();
  // A block of n codes has n - 1 commas. An empty block would count as one this way, so the unused
  // ones are checked with isEmpty instead.
  EXPECT_EQ(f->aPvSelectIn[0].count(',') + 1, 1000);
  EXPECT_EQ(f->aPvSelectIn[1].count(',') + 1, 1000);
  EXPECT_EQ(f->aPvSelectIn[2].count(',') + 1, 500);
  EXPECT_TRUE(f->aPvSelectIn[0].startsWith("87000000,87000001"));
  EXPECT_TRUE(f->aPvSelectIn[2].endsWith("87002499"));
  for (int i = 3; i < 10; ++i) EXPECT_TRUE(f->aPvSelectIn[i].isEmpty()) << i;

  struct Caso {
    const char* Texto;
    const char* Tipo;
    const char* Esperado;
  };
  // The type decides the treatment. Transactions are quoted, while fiscal codes and categories are
  // not, and surrounding blanks are dropped. For GRUPOS the part after the hyphen is taken, so
  // "VW-001x" gives 001; for MARCAS the part before it, quoted. "SEM" has no hyphen and is left
  // out of both.
  const Caso casos[] = {
      {"P01 P60", "Transações", "'P01','P60'"},
      {" 8708 8709 ", "Classificações Fiscais", "8708,8709"},
      {"1,2,3", "Classificações Fiscais", "1,2,3"},
      {"A B", "CATEGORIA", "A,B"},
      {"VW-001x FORD-123 SEM", "GRUPOS", "001,123"},
      {"VW-001 FORD-123 SEM", "MARCAS", "'VW','FORD'"},
      {"", "Transações", ""},
  };
  for (const Caso& c : casos) EXPECT_EQ(TForm1::MontaListaIN(c.Texto, c.Tipo), QString(c.Esperado)) << c.Texto;
}

TEST_F(Form1Test, ValoresDaTelaVoltamNaProximaAbertura) {
  {
    // The inner block destroys the first form before the second one opens, so the values checked
    // below can only have come back through the database.
    auto f = Abre();
    f->edtAliquota->setText("12,00");
    f->edtClassFiscais->setText("87089990,40169990");
    f->EdtCodigoTeste->setText("123");
    f->dtAnoMes->SetDate(EncodeDate(2022, 3, 1));
    f->rgBasePecasOriginais->SetItemIndex(1);
    f->edtCodTransacao->setText("AJI");
    f->edtCodTransacaoChange();
    f->dblckViaTransporte->SetKeyValue(2);
    f->LcCodTribAnt[3]->SetKeyValue(60);
    f->edtCodRevenda->setText("2");
    EXPECT_TRUE(f->FormClose());
  }
  // Closing leaves exactly one row for this company, dealership and user.
  EXPECT_EQ(db->Count("GER_DEFAULT", "EMPRESA = 1 and REVENDA = 2 and USUARIO = 7 and CONTADOR = 0"), 1);
  auto f = Abre();
  EXPECT_EQ(f->edtAliquota->text(), "12,00");
  EXPECT_EQ(f->edtClassFiscais->text(), "87089990,40169990");
  EXPECT_EQ(f->EdtCodigoTeste->text(), "123");
  EXPECT_EQ(f->dtAnoMes->Date(), EncodeDate(2022, 3, 1));
  EXPECT_EQ(f->rgBasePecasOriginais->ItemIndex(), 1);
  // Keys come back as well as texts, so they have to be set once the lookups have their rows.
  EXPECT_EQ(f->dblckViaTransporte->KeyValue().toInt(), 2);
  EXPECT_EQ(f->LcCodTribAnt[3]->KeyValue().toInt(), 60);
  EXPECT_EQ(f->edtCodTransacao->text(), "AJI");
}

TEST_F(Form1Test, ParametrosDaApuracaoVemDosControles) {
  auto f = Abre();
  f->edtAliquota->setText("17,00");
  f->chkGeraDefinitiva->setChecked(true);
  // setChecked does not emit clicked, so the handler is called by hand to enable the option ticked
  // next.
  f->chkGeraDefinitivaClick();
  f->ckbIntegraPisCofins->setChecked(true);
  f->edtCodTransacao->setText("AJI");
  f->dblckDepartamento->SetKeyValue(4);
  f->dblckViaTransporte->SetKeyValue(1);
  f->rgCasoNaoTemBaseICMSRetUltCompra->SetItemIndex(0);
  const TParametrosApuracao p = f->ParametrosApuracao();
  EXPECT_EQ(p.Empresa, 1);
  EXPECT_EQ(p.Revenda, 2);
  EXPECT_EQ(p.UFRevenda, "SC");
  EXPECT_EQ(p.ClienteRevenda, 900);
  EXPECT_TRUE(p.ImprimeNFAjusteInv);
  // The rate is typed with a decimal comma, "17,00", and reaches the parameters as the number 17.
  EXPECT_DOUBLE_EQ(p.Aliquota, 17);
  EXPECT_TRUE(p.GeraDefinitiva);
  EXPECT_TRUE(p.IntegraPisCofins);
  EXPECT_EQ(p.TransacaoAjuste, "AJI");
  EXPECT_EQ(p.Departamento, 4);
  // The department travels both as its key and as the text shown for it.
  EXPECT_EQ(p.DepartamentoTexto, "PECAS");
  EXPECT_EQ(p.ViaTransporte, 1);
  // The item index of the group becomes an enum value; item 0 is Desconsiderar.
  EXPECT_EQ(p.CasoSemBase, TCasoSemBaseRetido::Desconsiderar);
  EXPECT_EQ(p.DataCorte, EncodeDate(2021, 7, 1));
  EXPECT_EQ(p.DataNotaAjuste, EncodeDate(2021, 6, 30));
}

TEST_F(Form1Test, JanelaDeAguardeMostraOPainelEDevolve) {
  auto f = Abre();
  // Remembered to prove that the panel goes back to where it came from. MostraAguarde moves it
  // into a window of its own and keeps the former parent in mlbl.
  QWidget* casa = f->pnlAndamento->parentWidget();
  f->MostraAguarde("Andamento de Processo", f->pnlAndamento);
  ASSERT_NE(f->mform, nullptr);
  EXPECT_EQ(f->mform->windowTitle(), "Andamento de Processo");
  EXPECT_EQ(f->pnlAndamento->parentWidget(), f->mform);
  EXPECT_EQ(f->mlbl, casa);
  // Neither the caption nor the panel's texts are cut.
  EXPECT_GE(f->mform->width(), f->mform->fontMetrics().horizontalAdvance("Andamento de Processo") + 100);
  EXPECT_GE(f->pnlAndamento->width(), f->pnlAndamento->sizeHint().width());
  EXPECT_GE(f->pnlAndamento->height(), f->pnlAndamento->sizeHint().height());
  f->FechaAguarde();
  // The text is changed while the window is closed, so the second opening must measure the panel
  // again instead of keeping the first size.
  f->lblMensagem->setText("Validando Nota Fiscal Eletronica.");
  f->MostraAguarde("Andamento de Processo", f->pnlAndamento);
  EXPECT_GE(f->pnlAndamento->width(), f->lblMensagem->sizeHint().width());
  EXPECT_GE(f->mform->height(), f->pnlAndamento->sizeHint().height());
  f->FechaAguarde();
  // The pointer is reset on closing, so mform also tells whether the waiting window is open.
  EXPECT_EQ(f->mform, nullptr);
  EXPECT_EQ(f->pnlAndamento->parentWidget(), casa);
}

TEST_F(Form1Test, FornecedorEscolhidoEntraNaLista) {
  auto f = Abre();
  // The lambda holds this variable by reference, so changing it sets what the next click on the
  // search button returns.
  int proximo = 15;
  f->BuscaUmCliente = [&] { return proximo; };
  QTest::mouseClick(Controle<QToolButton>(*f, "btnConProcurar"), Qt::LeftButton);
  // The first code goes in without a separator; later ones are appended after ", ".
  EXPECT_EQ(f->edtFornecedores->text(), "15");
  proximo = 27;
  QTest::mouseClick(Controle<QToolButton>(*f, "btnConProcurar"), Qt::LeftButton);
  EXPECT_EQ(f->edtFornecedores->text(), "15, 27");
  proximo = -1;  // cancelled
  QTest::mouseClick(Controle<QToolButton>(*f, "btnConProcurar"), Qt::LeftButton);
  EXPECT_EQ(f->edtFornecedores->text(), "15, 27");
}

TEST_F(Form1Test, ExecutarSemAliquotaParaAntesDeQualquerArquivo) {
  auto f = Abre();
  f->edtAliquota->setText("");
  QTest::mouseClick(Controle<QPushButton>(*f, "btnGerar"), Qt::LeftButton);
  // The test fixes that the rate message is among those shown, not how many there are, and that no
  // invoice header was written.
  ASSERT_GE(dialogos->CallCount(), 1);
  EXPECT_TRUE(dialogos->Texts().contains("É preciso informar a Alíquota de ICMS!"));
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA"), 0);
}

// Another dealership typed in the edits: its departments (and the lists of another company) are
// loaded when the edit is left, and a department of the former one is refused for its invoice.
TEST_F(Form1Test, TrocarDeRevendaRecarregaAsListasERecusaDepartamentoDeOutra) {
  db->Exec(
      "insert into GER_REVENDA (EMPRESA, REVENDA, UF, CLIENTE, IMPRIME_NF_AJUSTE_INV, USA_NFE) values "
      "(1, 3, 'SC', 901, 'N', 'N')");
  db->Exec(
      "insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, NOME, IDENTIFICACAO) values (1, 3, 6, "
      "'PECAS LOJA 3', 'B')");
  auto f = Abre();
  auto* departamento = Controle<TDBLookupComboBox>(*f, "dblckDepartamento");
  auto* revenda = Controle<QLineEdit>(*f, "edtCodRevenda");
  ASSERT_EQ(Itens(departamento), QStringList{"PECAS"});
  // A transaction belongs to the company, so this choice must survive a change of dealership
  // within company 1, while the department is cleared.
  QTest::keyClicks(Controle<QLineEdit>(*f, "edtCodTransacao"), "AJI");
  departamento->SetKeyValue(4);
  revenda->setText("3");
  // setText does not emit editingFinished, so the signal is sent by hand to stand for leaving the
  // edit.
  emit revenda->editingFinished();
  EXPECT_EQ(Itens(departamento), QStringList{"PECAS LOJA 3"});
  EXPECT_TRUE(departamento->KeyValue().isNull());
  EXPECT_EQ(Controle<TDBLookupComboBox>(*f, "dblckTransacao")->KeyValue().toString(), "AJI");
  // The dealership's own data is read again along with the lists: client 901 and 'N' for printing
  // the adjustment invoice.
  EXPECT_EQ(f->iPvClienteRevenda, 901);
  EXPECT_FALSE(f->bPVImprimeNFAjusteInv);
  revenda->setText("2");
  emit revenda->editingFinished();
  EXPECT_EQ(Itens(departamento), QStringList{"PECAS"});

  // The edit changed without being left: the department of dealership 2 is not taken for 3.
  f->edtAliquota->setText("17");
  f->edtClassFiscais->setText("87089990");
  f->chkGeraDefinitiva->setChecked(true);
  departamento->SetKeyValue(4);
  f->dblckViaTransporte->SetKeyValue(1);
  // No signal this time: the lookup still holds department 4 of dealership 2 while the edit
  // already says 3. The check must go by the edits.
  revenda->setText("3");
  dialogos->Clear();
  EXPECT_FALSE(f->ValidaParametros());
  ASSERT_EQ(dialogos->Texts().size(), 1);
  EXPECT_EQ(dialogos->Texts()[0],
            "Atenção, o Departamento 4 (PECAS) não é da Empresa 1 / Revenda 3! Escolha um departamento desta revenda "
            "para gerar a Nota Fiscal de Ajuste de Inventário.");
  // Typing 2 again is enough to pass, with nothing reloaded, because the department fits the
  // dealership once more.
  revenda->setText("2");
  dialogos->Clear();
  EXPECT_TRUE(f->ValidaParametros()) << dialogos->Texts().join(" | ").toStdString();
}

// A company or dealership code that is no number within an integer is refused naming what was typed.
TEST_F(Form1Test, RevendaLongaDemaisERecusadaPeloQueFoiDigitado) {
  auto f = Abre();
  f->edtAliquota->setText("17");
  f->edtClassFiscais->setText("87089990");
  struct Caso {
    const char* Empresa;
    const char* Revenda;
    QString Mensagem;
  };
  // 2147483647 is the largest 32-bit signed integer; 99999999999 goes beyond it and "2x" is only
  // partly a number. The message repeats the typed text, not a converted value.
  const Caso casos[] = {
      {"1", "99999999999",
       "Atenção, a Revenda informada (\"99999999999\") não é um código válido! Informe um número de 1 a 2147483647."},
      {"1", "2x", "Atenção, a Revenda informada (\"2x\") não é um código válido! Informe um número de 1 a 2147483647."},
      {"123456789012", "2",
       "Atenção, a Empresa informada (\"123456789012\") não é um código válido! Informe um número de 1 a "
       "2147483647."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Revenda);
    f->edtCodEmpresa->setText(c.Empresa);
    f->edtCodRevenda->setText(c.Revenda);
    dialogos->Clear();
    f->btnGerarClick();
    // The whole list is compared, so the run must stop at this refusal without a second message.
    EXPECT_EQ(dialogos->Texts(), QStringList{c.Mensagem});
  }
}
