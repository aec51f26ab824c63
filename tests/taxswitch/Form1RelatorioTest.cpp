// The inventory reports of the work form offscreen: the buttons follow the dataset files of the
// last run, the checks before opening a report, and the options form opened after a trial run and
// from the buttons, with its kind, caption, date and dataset.
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "controls/DatePicker.h"
#include "controls/EditNumero.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/RLPreview.h"
#include "platform/report/RLReport.h"
#include "platform/ui/ScriptedDialogs.h"
#include "taxswitch/ArquivosApuracao.h"
#include "taxswitch/Form1.h"
#include "taxswitch/RelSInventarioItens.h"
#include "tests/taxswitch/ApuracaoTeste.h"

namespace {

const QString kMsgArquivo = QStringLiteral(
    "Arquivo Apur_ICMS.XML não foi encontrado, Não será possível gerar o Inventário sem antes refazer o processo de "
    "cálculo!");
const QString kMsgAliquota = QStringLiteral("É preciso informar a Alíquota de ICMS!");
// Shown after a report was opened and closed, both by the run and by the report buttons; the
// refused cases expect their own message instead.
const QString kMsgEncerrado = QStringLiteral("Processo Encerrado");

// What the options form held when it was shown.
struct TOpcoesVistas {
  // These are copies taken while the form is open, because the watcher closes it at once and the
  // tests compare the values after it is gone.
  QString Tipo, Titulo, Data, Indice, CodEmpresa, CodRevenda;
  // Stays at -1 when the form's dataset is not active, so a dataset that never opened can be told
  // from one open with 0 records.
  int Registros = -1;
  // The form's width and the advance of its caption: the whole caption fits its title bar.
  int Largura = 0, LarguraTitulo = 0;
  bool GrupoAberto = false;
  // Becomes null by itself when the form is destroyed. The watcher uses it to recognise a form it
  // has already read, and the tests use it to check that the form was released.
  QPointer<TfrmSRelInventarioItens> Form;
};

// A modal options form blocks the test's own code until it closes, so a timer running inside the
// form's event loop reads and closes it. The tests then look at vistas, previews and the dialog
// texts after the click has returned.
class Form1RelatorioTest : public ApuracaoTeste {
 protected:
  void SetUp() override {
    ApuracaoTeste::SetUp();
    // A skip or fatal failure in the base SetUp only leaves that function, so it is tested here
    // before the database is used.
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("insert into GER_EMPRESA (EMPRESA, NOME, TIPOINT_NFE) values (1, 'EMPRESA', 'M')");
    db->Exec(
        "insert into GER_REVENDA (EMPRESA, REVENDA, UF, CLIENTE, IMPRIME_NF_AJUSTE_INV, USA_NFE) values "
        "(1, 2, 'SC', 900, 'N', 'N')");
    // The options form, whenever it is shown modally, is read, previewed and closed.
    QObject::connect(&vigia, &QTimer::timeout, [this] {
      auto* f = qobject_cast<TfrmSRelInventarioItens*>(QApplication::activeModalWidget());
      // The timer fires again and again while one form is open, so a form that is already the last
      // entry is left alone and each showing adds one entry. A destroyed form compares as null, so
      // a later form at the same address is still read.
      if (!f || (!vistas.empty() && vistas.back().Form == f)) return;
      TOpcoesVistas v;
      v.Tipo = f->sPbTipoRel;
      v.Titulo = f->windowTitle();
      v.Largura = f->width();
      v.LarguraTitulo = f->fontMetrics().horizontalAdvance(f->windowTitle());
      v.Data = f->dpDataInventario->Text();
      v.Indice = f->cds5->IndexFieldNames();
      // The record count is asked for only when the dataset is open; otherwise -1 is recorded.
      v.Registros = f->cds5->Active() ? f->cds5->RecordCount() : -1;
      v.CodEmpresa = f->sPbCodEmpresa;
      v.CodRevenda = f->sPbCodRevenda;
      v.GrupoAberto = f->cdsInventarioPorGrupo && f->cdsInventarioPorGrupo->Active();
      v.Form = f;
      // Stored before the clicks, so that a timer tick arriving while they are handled finds the
      // form already listed and does not read it twice.
      vistas.push_back(v);
      QTest::mouseClick(f->btnVisualizar, Qt::LeftButton);
      // Ends the modal form; without this the click or run that opened it would not return to the
      // test.
      QTest::mouseClick(f->btnCancelar, Qt::LeftButton);
    });
    // An interval of 0 fires on each pass of the event loop, so the form is caught as soon as its
    // modal loop starts.
    vigia.setInterval(0);
    vigia.start();
  }

  std::unique_ptr<TForm1> Abre() {
    auto f = std::make_unique<TForm1>(nullptr, con.get());
    f->show();
    return f;
  }
  // Objects released with deleteLater wait for an event loop to delete them. The test body runs
  // outside one, so the pending deletions are forced here.
  static void ProcessaExclusoes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  bool Existe(const QString& nome) const { return QFile::exists(Arquivo(nome)); }

  TScriptedDialogsScope dialogos;
  QStringList previews;
  // Records the report name instead of leaving a preview to be handled by hand. It is declared
  // after previews, so the list exists before this scope can write to it and outlives it.
  TRLPreviewScope preview{[this](TRLReport& r) { previews << r.Name(); }};
  QTimer vigia;
  std::vector<TOpcoesVistas> vistas;
};

TEST_F(Form1RelatorioTest, SemArquivosDaApuracaoOsRelatoriosAvisam) {
  auto f = Abre();
  // Visibility is asked relative to the form, so it tells which buttons the form offers in its
  // initial mode: those of the parts, not the vehicles one.
  EXPECT_TRUE(f->btnRelInventario->isVisibleTo(f.get()));
  EXPECT_TRUE(f->btnRelMercSemST->isVisibleTo(f.get()));
  EXPECT_FALSE(f->btnRelInventarioVeic->isVisibleTo(f.get()));
  EXPECT_FALSE(f->btnRelInventario->isEnabled());
  EXPECT_FALSE(f->btnRelMercSemST->isEnabled());
  EXPECT_FALSE(f->cdsInventarioPorGrupo->Active());

  struct Caso {
    const char* Nome;
    const char* Aliquota;
    // The handlers are called directly, because the buttons are disabled here and a simulated
    // mouse click on them would do nothing.
    void (TForm1::*Clique)();
    QString Mensagem;
  };
  // No dataset file exists in any case, so an empty or invalid rate giving the rate message shows
  // that the rate is checked before the file. With "17" the same handler goes on to the file
  // message.
  const Caso casos[] = {
      {"inventario sem aliquota", "", &TForm1::btnInventarioClick, kMsgAliquota},
      {"inventario com aliquota invalida", "17x", &TForm1::btnInventarioClick, kMsgAliquota},
      {"veiculos sem aliquota", "", &TForm1::btnInventarioVeicClick, kMsgAliquota},
      {"inventario sem arquivo", "17", &TForm1::btnInventarioClick, kMsgArquivo},
      {"mercadorias sem ST sem arquivo, aliquota nao conta", "", &TForm1::btnMerSemSTClick, kMsgArquivo},
      {"veiculos sem arquivo", "17", &TForm1::btnInventarioVeicClick,
       QStringLiteral("Arquivo Apur_ICMSVeic.XML não foi encontrado, Não será possível gerar o Inventário sem antes "
                      "refazer o processo de cálculo!")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    dialogos->Clear();
    f->edtAliquota->setText(c.Aliquota);
    (f.get()->*c.Clique)();
    // Comparing the whole list also proves that the first failed check stops the handler: exactly
    // one message, not one for each problem.
    EXPECT_EQ(dialogos->Texts(), QStringList{c.Mensagem});
    EXPECT_TRUE(f->frmSRelInventarioItens.isNull());
    EXPECT_TRUE(f->frmSRelInventarioVeic.isNull());
  }
  EXPECT_TRUE(vistas.empty());
}

TEST_F(Form1RelatorioTest, ExecucaoDeTesteAbreOInventarioEHabilitaOsRelatorios) {
  Peca(1, "5U0807221", "87089990", 10, 500);
  Compra(2, 2, QDate(2021, 6, 10), 1, 6, 120);
  Peca(2, "FREIO", "87089990", 4, 80, 5, 20);
  Compra(3, 1, QDate(2021, 6, 12), 2, 4, 30);
  auto f = Abre();
  ASSERT_FALSE(f->btnRelInventario->isEnabled());
  f->dtAnoMes->SetDate(EncodeDate(2021, 7, 1));
  f->edtAliquota->setText("17");
  f->edtClassFiscais->setText("87089990");
  dialogos->Clear();
  // Returns only after the watcher has closed the inventory opened by the run, so vistas is
  // already filled on the next lines.
  QTest::mouseClick(f->btnGerar, Qt::LeftButton);

  ASSERT_TRUE(Existe(TArquivosApuracao::NomeDatasetPecas));
  ASSERT_TRUE(Existe(TArquivosApuracao::NomeDatasetGrupo));
  // The run opened the parts inventory on its file, before the note on the run files.
  ASSERT_EQ(vistas.size(), 1u);
  EXPECT_EQ(vistas[0].Tipo, "Inventario");
  EXPECT_EQ(vistas[0].Titulo, "Inventário de Itens");
  EXPECT_EQ(vistas[0].Data, "01/07/2021");
  EXPECT_EQ(vistas[0].Indice, "GRUPO;MARCA;POSICAO_FISCAL");
  EXPECT_EQ(vistas[0].Registros, 2);
  EXPECT_EQ(vistas[0].CodEmpresa, "1");
  EXPECT_EQ(vistas[0].CodRevenda, "2");
  EXPECT_TRUE(vistas[0].GrupoAberto);
  EXPECT_EQ(previews, QStringList{"rlrPadrao"});
  const QStringList textos = dialogos->Texts();
  const qsizetype encerrado = textos.indexOf(kMsgEncerrado);
  // An index of at least 1 means the message was found (a missing one gives -1) and that another
  // came before it. Being at size - 2 leaves just the note on the run files after it: with 3
  // texts, the index is 1.
  ASSERT_GE(encerrado, 1) << textos.join(" | ").toStdString();
  ASSERT_EQ(encerrado, textos.size() - 2);
  EXPECT_TRUE(textos.last().startsWith("Informações adicionais podem ser encontradas"));
  EXPECT_TRUE(f->btnRelInventario->isEnabled());
  EXPECT_TRUE(f->btnRelMercSemST->isEnabled());
  EXPECT_TRUE(f->cdsInventarioPorGrupo->Active());
  EXPECT_EQ(f->cdsInventarioPorGrupo->RecordCount(), 2);

  // From the buttons.
  struct Caso {
    const char* Botao;
    const char* Tipo;
    QString Titulo;
    const char* Indice;
  };
  // The other report comes first, so returning to the inventory also checks that its index order
  // is set again and not left over from the previous report.
  const Caso casos[] = {
      {"btnRelMercSemST", "MercSemST",
       QStringLiteral("Mercadorias Recebidas SEM a Retenção do ICMS por Substituição Tributária - para SC"),
       "ITEM_ESTOQUE;POSICAO_FISCAL"},
      {"btnRelInventario", "Inventario", QStringLiteral("Inventário de Itens"), "GRUPO;MARCA;POSICAO_FISCAL"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Botao);
    dialogos->Clear();
    const size_t antes = vistas.size();
    QTest::mouseClick(f->findChild<QPushButton*>(c.Botao), Qt::LeftButton);
    // Stops the test if no form was shown, since vistas.back() would otherwise still be the entry
    // of the previous form.
    ASSERT_EQ(vistas.size(), antes + 1);
    EXPECT_EQ(vistas.back().Tipo, c.Tipo);
    EXPECT_EQ(vistas.back().Titulo, c.Titulo);
    EXPECT_GE(vistas.back().Largura, vistas.back().LarguraTitulo);
    EXPECT_EQ(vistas.back().Indice, c.Indice);
    EXPECT_EQ(vistas.back().Registros, 2);
    EXPECT_EQ(dialogos->Texts(), QStringList{kMsgEncerrado});
    EXPECT_TRUE(f->frmSRelInventarioItens.isNull());
  }
  // previews is not cleared during the test: the first name comes from the run itself, the other
  // two from the buttons in the order of the cases.
  EXPECT_EQ(previews, (QStringList{"rlrPadrao", "rlrRelMerSemST", "rlrPadrao"}));
  // Every options form was released.
  ProcessaExclusoes();
  for (const TOpcoesVistas& v : vistas) EXPECT_TRUE(v.Form.isNull());

  // A new work form finds the files of the last run; without the group file the reports are off.
  vigia.stop();
  auto outro = Abre();
  EXPECT_TRUE(outro->btnRelInventario->isEnabled());
  EXPECT_TRUE(outro->cdsInventarioPorGrupo->Active());
  outro.reset();
  // The parts file stays in place, so the disabled buttons below show that it is not enough by
  // itself. A new form is built afterwards because the check is on the state a form opens with.
  ASSERT_TRUE(QFile::remove(Arquivo(TArquivosApuracao::NomeDatasetGrupo)));
  auto semGrupo = Abre();
  EXPECT_FALSE(semGrupo->btnRelInventario->isEnabled());
  EXPECT_FALSE(semGrupo->btnRelMercSemST->isEnabled());
}

// The books print only the files of a run of the dealership of the edits: after a trial run at
// dealership 2, both buttons refuse them for dealership 1, naming the run they are of.
TEST_F(Form1RelatorioTest, ArquivosDeOutraRevendaSaoRecusados) {
  Peca(1, "5U0807221", "87089990", 10, 500);
  Compra(2, 2, QDate(2021, 6, 10), 1, 6, 120);
  auto f = Abre();
  f->dtAnoMes->SetDate(EncodeDate(2021, 7, 1));
  f->edtAliquota->setText("17");
  f->edtClassFiscais->setText("87089990");
  QTest::mouseClick(f->btnGerar, Qt::LeftButton);
  ASSERT_EQ(vistas.size(), 1u);
  ASSERT_TRUE(f->btnRelInventario->isEnabled());
  // Only the field changes; the buttons stay clickable and the refusal comes when one is clicked,
  // from comparing the field with the run's dealership.
  f->edtCodRevenda->setText("1");
  for (QPushButton* b : {f->btnRelInventario, f->btnRelMercSemST}) {
    SCOPED_TRACE(b->objectName().toStdString());
    dialogos->Clear();
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(vistas.size(), 1u);  // no options form
    ASSERT_EQ(dialogos->Texts().size(), 1);
    const QString m = dialogos->Texts()[0];
    EXPECT_TRUE(m.startsWith("O arquivo Apur_ICMS.XML é do processo de teste da Empresa 1 / Revenda 2, Data Base "
                             "01/07/2021"))
        << m.toStdString();
    EXPECT_TRUE(m.contains("não da Empresa 1 / Revenda 1 informada")) << m.toStdString();
    EXPECT_TRUE(f->frmSRelInventarioItens.isNull());
  }
  // Back on dealership 2 the same files print.
  f->edtCodRevenda->setText("2");
  dialogos->Clear();
  QTest::mouseClick(f->btnRelInventario, Qt::LeftButton);
  // One form from the trial run and one from this click; the two refused clicks added none.
  EXPECT_EQ(vistas.size(), 2u);
  EXPECT_EQ(dialogos->Texts(), QStringList{kMsgEncerrado});
}

}  // namespace
