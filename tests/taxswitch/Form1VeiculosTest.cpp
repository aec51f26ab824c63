// The work form itself, offscreen with scripted dialogs, on the vehicles fixture of
// ApuracaoVeiculosTeste.h: "Executar" with "Veículos" (trial and definitive) ends with the run's
// messages and opens the vehicle inventory; the two swap buttons end with theirs; the parts swap
// tab follows the states of the company's dealerships.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "controls/DBLookupComboBox.h"
#include "controls/EditNumero.h"
#include "controls/RadioGroup.h"
#include "taxswitch/ArquivosApuracao.h"
#include "taxswitch/Form1.h"
#include "taxswitch/RelSInventarioVeic.h"
#include "tests/taxswitch/ApuracaoVeiculosTeste.h"

namespace form1_veiculos_test {

const QString kProcessoEncerrado = QStringLiteral("Processo Encerrado");

// Adds to the vehicles fixture what a run through the form needs: a timer that closes the
// inventory window, a form already set up for vehicles, and the expected text of the final
// message. The inventory is modal, so the click on the run button returns only after the timer has
// closed it. The counters it fills are then read by the test.
class Form1VeiculosTest : public ApuracaoVeiculosTeste {
 protected:
  void SetUp() override {
    ApuracaoVeiculosTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The vehicle inventory opened after a run without failure is closed as soon as it is shown.
    QObject::connect(&vigiaInventario, &QTimer::timeout, [this] {
      // The timer goes on firing inside the modal window's own event loop, which is what makes it
      // possible to close the window from here.
      if (auto* f = qobject_cast<TfrmSRelInventarioVeic*>(QApplication::activeModalWidget())) {
        ++inventariosAbertos;
        // Read before the cancel click, because the form releases the window once it closes.
        linhasNoInventario = f->cds5->RecordCount();
        QTest::mouseClick(f->btnCancelar, Qt::LeftButton);
      }
    });
    // A zero interval fires whenever the event loop has nothing else to do, so the window is
    // caught at once.
    vigiaInventario.setInterval(0);
    vigiaInventario.start();
  }
  void TearDown() override {
    // Stopped before the base fixture is taken down, so it cannot fire during that.
    vigiaInventario.stop();
    ApuracaoVeiculosTeste::TearDown();
  }
  std::unique_ptr<TForm1> AbreVeiculos() {
    auto f = std::make_unique<TForm1>(nullptr, con.get());
    f->show();
    f->rdgPecVeic->SetItemIndex(1);
    // Setting the index by code is followed by the handler itself, which switches tabs and lists
    // to vehicles. The rate and NCM list come after it and fill what the checks before a run ask
    // for.
    f->rdgPecVeicClick();
    f->RdgTipoVeiculo->SetItemIndex(2);  // "Todos"
    f->edtAliquota->setText("12,00");
    f->edtClassFiscais->setText("87032100");
    // Messages from opening and switching are dropped, so tests see only their own.
    dialogos->Clear();
    return f;
  }
  void Clica(QPushButton* b) {
    dialogos->Clear();
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // Gives a name only if exactly one file matches; with none or several it returns an empty string
  // and the comparison using it fails.
  QString ArquivoDaExecucao(const QString& padrao) const {
    const QStringList l = QDir(pasta.path()).entryList({padrao}, QDir::Files);
    return l.size() == 1 ? l[0] : QString();
  }
  // The name of the log is not known beforehand, so it is taken from the folder. Call this after
  // the run; the .csv has the same name with another extension.
  QString MensagemArquivos() const {
    const QString log = ArquivoDaExecucao("Confere_SEFAZ_SC_*.txt");
    QString csv = log;
    csv.replace(".txt", ".csv");
    return "Informações adicionais podem ser encontradas nos seguintes arquivos localizados na pasta aonde está "
           "instalado este programa.\n\n" +
           log + "\n" + csv + " (para abrir no Excel) ";
  }

  QTimer vigiaInventario;
  int inventariosAbertos = 0;
  // Starts at -1 so that an inventory never opened differs from one opened with no rows.
  int linhasNoInventario = -1;
};

TEST_F(Form1VeiculosTest, ExecutarComVeiculosEmTesteTerminaComAsMensagensEAbreOInventario) {
  // A picture of the data before the run; the trial must leave it equal, although it calculates
  // and reports the total.
  const QStringList antes = Foto();
  auto f = AbreVeiculos();
  // isVisibleTo asks whether the button would show if the form did, whatever the state of the
  // windows above it.
  EXPECT_TRUE(f->btnRelInventarioVeic->isVisibleTo(f.get()));
  EXPECT_FALSE(f->btnRelInventarioVeic->isEnabled());  // no vehicles file yet
  Clica(f->btnGerar);
  EXPECT_FALSE(f->Erro);
  EXPECT_EQ(dialogos->Texts(),
            (QStringList{" Valor Total do ICMS Calculado = 11.414,81", kProcessoEncerrado, MensagemArquivos()}));
  EXPECT_EQ(inventariosAbertos, 1);
  EXPECT_EQ(linhasNoInventario, 3);
  EXPECT_TRUE(f->btnRelInventarioVeic->isEnabled());
  EXPECT_TRUE(f->frmSRelInventarioVeic.isNull());  // released
  EXPECT_FALSE(f->pnlProgressao->isVisible());
  EXPECT_EQ(f->pbProgressao->value(), 3);
  EXPECT_EQ(Foto(), antes);
  // This file is what enables the inventory button, disabled before the run.
  EXPECT_TRUE(QFile::exists(Arquivo(TArquivosApuracao::NomeDatasetVeiculos)));
  // The session's dealership has the run's parameters.
  const TParametrosApuracao p = f->ParametrosApuracao();
  EXPECT_EQ(p.TipoVeiculo, 2);
}

TEST_F(Form1VeiculosTest, ExecutarComVeiculosDefinitivoGravaANotaPeloFormulario) {
  auto f = AbreVeiculos();
  f->chkGeraDefinitiva->setChecked(true);
  f->chkGeraDefinitivaClick();
  f->edtCodTransacao->setText("AJV");
  f->edtCodTransacaoChange();
  f->dblckDepartamento->SetKeyValue(5);
  f->dblckViaTransporte->SetKeyValue(1);
  Clica(f->btnGerar);
  EXPECT_FALSE(f->Erro) << dialogos->Texts().join(" | ").toStdString();
  EXPECT_EQ(dialogos->Texts(),
            (QStringList{" Valor Total do ICMS Calculado = 11.414,81",
                         "Processo Concluído! \n Foi gerada a N.F. de Ajuste nro.: 1\n Série: AJST\n Tipo Transação: AJV",
                         kProcessoEncerrado, MensagemArquivos()}));
  // The run has to end its own transaction; the values below are then read as it left them.
  EXPECT_FALSE(con->EmTransacao());
  EXPECT_DOUBLE_EQ(CustoVeiculo(1, 1), 44600);
  EXPECT_DOUBLE_EQ(CustoVeiculo(1, 3), 55219.75);
  // The invoice total is the same amount that the first message shows as 11.414,81.
  EXPECT_DOUBLE_EQ(Valor("select TOT_NOTA_FISCAL from FAT_MOVIMENTO_CAPA where TIPO_TRANSACAO = 'AJV'"), 11414.81);
}

TEST_F(Form1VeiculosTest, TrocaDeVeiculosPeloFormulario) {
  auto f = AbreVeiculos();
  f->PgePrincipal->setCurrentWidget(f->tsCodTribVeic);
  EXPECT_TRUE(f->btnTrocarCodigosdeTributVeic->isEnabled());
  f->LcCodTribAntVeic[0]->SetKeyValue(60);
  f->LcCodTribNovVeic[0]->SetKeyValue(61);
  Clica(f->btnTrocarCodigosdeTributVeic);
  EXPECT_FALSE(f->Erro);
  EXPECT_EQ(dialogos->Texts(), QStringList{"Troca dos códigos de tributação realizada com sucesso em 3 veículo(s)!"});
  // The flag that marks a swap is lowered again at the end, so a later run is not taken for one.
  EXPECT_FALSE(f->bPvSoAtualizaCodTributVeic);
  EXPECT_TRUE(f->frmSRelInventarioVeic.isNull());
  EXPECT_EQ(inventariosAbertos, 0);
  // Three vehicles move to 61 in both columns and two keep 60, which shows that the swap does not
  // go by the old code alone.
  EXPECT_EQ(db->Count("VEI_VEICULO", "EMPRESA = 1 and TRIBUTA_VEICULO = 61 and TRIBUTA_OPCIONAIS = 61"), 3);
  EXPECT_EQ(db->Count("VEI_VEICULO", "EMPRESA = 1 and TRIBUTA_VEICULO = 60"), 2);  // 4 and 6 were sold
  // Read before the second click, while there is a single log for ArquivoDaExecucao to find.
  const QString log = LeArquivo(ArquivoDaExecucao("Confere_SEFAZ_SC_*.txt"));
  EXPECT_TRUE(log.contains("Código de tributação Veic Antigo 1 : 60\n")) << log.toStdString();
  EXPECT_TRUE(log.contains("Código de tributação Veic Novo 1 : 61\n"));

  // Nothing left with an old code: committed, and said so.
  Clica(f->btnTrocarCodigosdeTributVeic);
  EXPECT_EQ(dialogos->Texts(), QStringList{"Não foram encontrados veículos!"});
}

TEST_F(Form1VeiculosTest, TrocaDePecasPeloFormularioEDesabilitadaComFiliaisEmOutroEstado) {
  db->Exec("insert into PEC_GRUPO (EMPRESA, MARCA, GRUPO, DES_GRUPO) values (1, 'VW', 10, 'FILTROS')");
  // The item has 70 for entry and 60 for exit, two different codes, so a swap applied to the wrong
  // side would show.
  db->Exec(
      "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, POSICAO_FISCAL, GRUPO, MARCA, "
      "CODIGO_TRIBUTACAO_E, CODIGO_TRIBUTACAO_S) values (1, 1, 'P1', '87089990', 10, 'VW', 70, 60)");
  // All dealerships are put in one state first, since this decides whether the parts swap is open.
  db->Exec("update GER_REVENDA set UF = 'SC' where EMPRESA = 1");
  auto f = std::make_unique<TForm1>(nullptr, con.get());
  f->show();
  f->edtAliquota->setText("12,00");
  f->edtClassFiscais->setText("87089990");
  f->PgePrincipal->setCurrentWidget(f->tsCodTribPecas);
  EXPECT_TRUE(f->bPvPodeTrocarCodTribut);
  EXPECT_TRUE(f->btnTrocarCodigosdeTribut->isEnabled());
  EXPECT_TRUE(f->lblAtencaoTrocaCodTribut->text().startsWith("Atenção:\r\nSó será feita a troca"));
  // Position 5 is the first exit pair and position 0 the first entry pair: 60 becomes 61 on exit
  // and 70 becomes 71 on entry, hence "71/61".
  f->LcCodTribAnt[5]->SetKeyValue(60);
  f->LcCodTribNov[5]->SetKeyValue(61);
  f->LcCodTribAnt[0]->SetKeyValue(70);
  f->LcCodTribNov[0]->SetKeyValue(71);
  Clica(f->btnTrocarCodigosdeTribut);
  EXPECT_EQ(dialogos->Texts(), QStringList{"Troca dos códigos de tributação realizada com sucesso!"});
  EXPECT_FALSE(f->bPvSoAtualizaCodTributPecas);
  EXPECT_EQ(db->Scalar("select CODIGO_TRIBUTACAO_E || '/' || CODIGO_TRIBUTACAO_S from PEC_ITEM_ESTOQUE").toString(),
            "71/61");

  // A dealership of the company in PR: the parts swap is closed, the vehicle swap stays open.
  db->Exec(
      "update or insert into GER_REVENDA (EMPRESA, REVENDA, UF) values (1, 3, 'PR') matching (EMPRESA, REVENDA)");
  // Leaving the tab and coming back makes the form look at the states again; choosing the page
  // already current would change nothing.
  f->PgePrincipal->setCurrentWidget(f->tsPecas);
  f->PgePrincipal->setCurrentWidget(f->tsCodTribPecas);
  EXPECT_FALSE(f->bPvPodeTrocarCodTribut);
  EXPECT_FALSE(f->btnTrocarCodigosdeTribut->isEnabled());
  for (int i = 0; i < 10; ++i) {
    EXPECT_FALSE(f->LcCodTribNov[i]->isEnabled()) << i;
    // toInt gives 0 for a null key, so the number alone would look like a chosen code. The key
    // counts as chosen only if it is also valid and not null.
    EXPECT_FALSE(f->LcCodTribNov[i]->KeyValue().toInt() >= 0 && f->LcCodTribNov[i]->KeyValue().isValid() &&
                 !f->LcCodTribNov[i]->KeyValue().isNull())
        << i;
  }
  f->rdgPecVeic->SetItemIndex(1);
  f->rdgPecVeicClick();
  f->PgePrincipal->setCurrentWidget(f->tsCodTribVeic);
  EXPECT_TRUE(f->btnTrocarCodigosdeTributVeic->isEnabled());
}

}  // namespace form1_veiculos_test
