// The work form end to end, offscreen with scripted dialogs on a real embedded database: a trial
// run writes its files and changes no table, a definitive run revalues the stock and writes the
// adjustment invoice, a failed part undoes everything, and bad input stops before any change.
//
// The fixture (company 1, dealership 2, 17% rate, cut-over 01/07/2021, base date 30/06/2021):
// - part 1 "5U0807221": 10 units, stock 500.00 (unit cost 50.00), order 5. Entry notes: nº 2 of
//   10/06/2021, 6 units with retained base 120.00 (20.00 a unit), and nº 1 of 10/05/2021, 8 units
//   with 200.00 (25.00 a unit). The newest note covers 6 units (120.00), the older one the other
//   4 (4 x 25.00 = 100.00): base 220.00, ICMS 17% = 37.40, new stock 462.60, new unit cost 46.26.
// - part 2 "SEMNOTA": 2 units, stock 40.00, no entry note: the average cost is the base (the
//   default choice), ICMS 17% of 40.00 = 6.80, new stock 33.20, new unit cost 16.60.
// - part 3 "ZERO": no stock, skipped.
// Run total: 37.40 + 6.80 = 44.20; final stock value 462.60 + 33.20 = 495.80.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <functional>

#include "controls/DBLookupComboBox.h"
#include "controls/DatePicker.h"
#include "controls/EditNumero.h"
#include "controls/RadioGroup.h"
#include "general/dmGeralServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/ui/ScriptedDialogs.h"
#include "taxswitch/ArquivosApuracao.h"
#include "taxswitch/Form1.h"
#include "taxswitch/RelSInventarioItens.h"
#include "tests/taxswitch/ApuracaoTeste.h"

namespace {

const QString kMsgAliquota = QStringLiteral("É preciso informar a Alíquota de ICMS!");

class Form1AceitacaoTest : public ApuracaoTeste {
 protected:
  void SetUp() override {
    ApuracaoTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("insert into GER_EMPRESA (EMPRESA, NOME, TIPOINT_NFE) values (1, 'EMPRESA', 'M')");
    // A dealership that does not print the adjustment invoice: one "AJST" invoice takes all lines.
    db->Exec(
        "insert into GER_REVENDA (EMPRESA, REVENDA, UF, CLIENTE, IMPRIME_NF_AJUSTE_INV, USA_NFE) values "
        "(1, 2, 'SC', 900, 'N', 'N')");
    db->Exec("update FAT_TIPO_TRANSACAO set UTILIZA_PECAS = 'S' where TIPO_TRANSACAO = 'S90'");
    db->Exec("insert into FAT_VIA_TRANSPORTE values (1, 'RODOVIARIO')");
    db->Exec(
        "insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, NOME, IDENTIFICACAO) values (1, 2, 4, "
        "'PECAS', 'B')");
    Peca(1, "5U0807221", "87089990", 10, 500);
    Compra(2, 2, QDate(2021, 6, 10), 1, 6, 120);
    Compra(1, 1, QDate(2021, 5, 10), 1, 8, 200);
    Peca(2, "SEMNOTA", "87089990", 2, 40);
    Peca(3, "ZERO", "87089990", 0, 0);
    // The inventory opened after a run without failure is closed as soon as it is shown.
    QObject::connect(&vigia, &QTimer::timeout, [] {
      if (auto* f = qobject_cast<TfrmSRelInventarioItens*>(QApplication::activeModalWidget()))
        QTest::mouseClick(f->btnCancelar, Qt::LeftButton);
    });
    vigia.setInterval(0);
    vigia.start();
  }

  std::unique_ptr<TForm1> Abre() {
    auto f = std::make_unique<TForm1>(nullptr, con.get());
    f->show();
    f->edtAliquota->setText("17,00");
    f->edtClassFiscais->setText("87089990");
    return f;
  }
  // The adjustment invoice of the definitive run: the test one of the fixture, kept for the checks.
  void Definitiva(TForm1& f) {
    f.chkGeraDefinitiva->setChecked(true);
    f.chkGeraDefinitivaClick();
    f.edtCodTransacao->setText("S90");
    f.edtCodTransacaoChange();
    f.dblckDepartamento->SetKeyValue(4);
    f.dblckViaTransporte->SetKeyValue(1);
    f.CriaEmissorNota = [this](const TParametrosApuracao&) -> std::unique_ptr<TEmissorNotaAjuste> {
      auto e = std::make_unique<TEmissorNotaAjusteTeste>(*con);
      emissor = e.get();
      return e;
    };
  }
  void Executa(TForm1& f) {
    dialogos->Clear();
    QTest::mouseClick(f.btnGerar, Qt::LeftButton);
  }
  // Every row of the tables a run may write, as text, in a fixed order.
  QStringList Foto() {
    QStringList linhas;
    QSqlDatabase c = db->OpenConnection();
    for (const char* t :
         {"PEC_ESTOQUEINICIAL", "PEC_ITEM_REVENDA", "PEC_ITEM_ESTOQUE", "FAT_MOVIMENTO_CAPA", "FAT_MOVIMENTO_ITEM"}) {
      QSqlQuery q(c);
      EXPECT_TRUE(q.exec(QStringLiteral("select * from ") + t)) << t;
      QStringList tabela;
      while (q.next()) {
        QStringList campos;
        for (int i = 0; i < q.record().count(); ++i) campos << q.value(i).toString();
        tabela << QString::fromLatin1(t) + ": " + campos.join('|');
      }
      tabela.sort();
      linhas << tabela;
    }
    return linhas;
  }
  // The single run file matching the pattern (empty when none or several).
  QString ArquivoDaExecucao(const QString& padrao) const {
    const QStringList l = QDir(pasta.path()).entryList({padrao}, QDir::Files);
    return l.size() == 1 ? l[0] : QString();
  }

  TScriptedDialogsScope dialogos;
  QTimer vigia;
  TEmissorNotaAjusteTeste* emissor = nullptr;
};

TEST_F(Form1AceitacaoTest, ExecucaoDeTesteGravaOsArquivosSemAlterarTabelas) {
  const QStringList antes = Foto();
  auto f = Abre();
  Executa(*f);
  const QStringList textos = dialogos->Texts();
  EXPECT_TRUE(textos.contains(" Valor Total do ICMS Calculado = 44,20")) << textos.join(" | ").toStdString();
  EXPECT_FALSE(f->Erro);
  EXPECT_EQ(Foto(), antes);

  const QString log = ArquivoDaExecucao("Confere_SEFAZ_SC_*.txt");
  ASSERT_FALSE(log.isEmpty());
  const QStringList linhas = LeArquivo(log).split('\n', Qt::SkipEmptyParts);
  EXPECT_TRUE(linhas.contains("Geração Definitiva do Arquivo?  NÃO"));
  QStringList pecas;
  for (const QString& l : linhas)
    if (l.startsWith("Código reduzido da Peça : ")) pecas << l;
  ASSERT_EQ(pecas.size(), 2);  // the part without stock writes nothing
  EXPECT_TRUE(pecas[0].contains("Base ICMS Total do Item : 220,00 Valor ICMS Total do Item : 37,40"))
      << pecas[0].toStdString();
  EXPECT_TRUE(
      pecas[0].endsWith("Custo médio Atual : 500,00 - Valor ICMS : 37,40 = Custo médio Novo : 46,26 Valor TOTAL "
                        "ICMS até aqui : 37,40 Valor Final do estoque até aqui : 462,60"));
  EXPECT_TRUE(pecas[1].endsWith("Valor TOTAL ICMS até aqui : 44,20 Valor Final do estoque até aqui : 495,80"))
      << pecas[1].toStdString();

  const QString csv = ArquivoDaExecucao("Confere_SEFAZ_SC_*.csv");
  ASSERT_FALSE(csv.isEmpty());
  EXPECT_EQ(LeCSV(csv),
            TArquivosApuracao::CabecalhoCSVPecas +
                "\n5U0807221;50,00;10,00;1;250,00;0,00;0,00;0,00\nSEMNOTA;20,00;2,00;;0,00;0,00;0,00;0,00\n");

  TClientDataSet inv;
  inv.LoadFromFile(Arquivo(TArquivosApuracao::NomeDatasetPecas));
  ASSERT_EQ(inv.RecordCount(), 2);
  ASSERT_TRUE(inv.Locate("ITEM_ESTOQUE", 1));
  EXPECT_DOUBLE_EQ(inv.FieldByName("BASE_ICMS")->AsFloat(), 220);
  EXPECT_DOUBLE_EQ(inv.FieldByName("VALOR_ICMS")->AsFloat(), 37.40);
  EXPECT_DOUBLE_EQ(inv.FieldByName("NOVO_CUSTO_MEDIO_TOTAL")->AsFloat(), 462.60);
  EXPECT_DOUBLE_EQ(inv.FieldByName("NOVO_CUSTO_MEDIO")->AsFloat(), 46.26);
  EXPECT_DOUBLE_EQ(inv.FieldByName("ALIQUOTA")->AsFloat(), 17);
  ASSERT_TRUE(inv.Locate("ITEM_ESTOQUE", 2));
  EXPECT_DOUBLE_EQ(inv.FieldByName("VALOR_ICMS")->AsFloat(), 6.80);
  EXPECT_DOUBLE_EQ(inv.FieldByName("NOVO_CUSTO_MEDIO")->AsFloat(), 16.60);
}

TEST_F(Form1AceitacaoTest, AliquotaComPontoOuVirgulaDaOMesmoCredito) {
  // 17.5% of 220.00 = 38.50 and of 40.00 = 7.00: 45.50 either way.
  for (const char* aliquota : {"17,5", "17.5"}) {
    SCOPED_TRACE(aliquota);
    auto f = Abre();
    f->edtAliquota->setText(aliquota);
    EXPECT_DOUBLE_EQ(f->ParametrosApuracao().Aliquota, 17.5);
    Executa(*f);
    EXPECT_TRUE(dialogos->Texts().contains(" Valor Total do ICMS Calculado = 45,50"))
        << dialogos->Texts().join(" | ").toStdString();
  }
}

TEST_F(Form1AceitacaoTest, LeituraDaAliquota) {
  struct Caso {
    const char* Texto;
    bool Valida;
    double Valor;
  };
  const Caso casos[] = {
      {"17", true, 17},
      {"17,5", true, 17.5},
      {"17.5", true, 17.5},
      {" 17,00 ", true, 17},
      {"0", true, 0},
      {"100", true, 100},
      {"100,01", false, 0},
      {"150", false, 0},
      {"-1", false, 0},
      {"abc", false, 0},
      {"", false, 0},
      {"1,2,3", false, 0},
      {"1.2.3", false, 0},
      {"17,5%", false, 0},
      {"nan", false, 0},
      {"1e2", false, 0},
      // Blanks and thousands dots inside the number are not dropped to make a number of them.
      {"1 7", false, 0},
      {"1.7,5", false, 0},
      {"1 7,5", false, 0},
  };
  for (const Caso& c : casos) {
    double v = -1;
    EXPECT_EQ(TForm1::LeAliquota(c.Texto, v), c.Valida) << c.Texto;
    EXPECT_DOUBLE_EQ(v, c.Valor) << c.Texto;
  }
}

TEST_F(Form1AceitacaoTest, FalhaNumaPecaDesfazTudo) {
  // The stock of part 2 may not go below 40.00: its update (to 33.20) fails after part 1's went through.
  db->Exec("alter table PEC_ITEM_REVENDA add constraint CK_TESTE_FALHA check (ITEM_ESTOQUE <> 2 or VAL_ESTOQUE >= 40)");
  const QStringList antes = Foto();
  auto f = Abre();
  Definitiva(*f);
  Executa(*f);
  const QStringList textos = dialogos->Texts();
  EXPECT_TRUE(f->Erro);
  bool e2 = false;
  for (const QString& t : textos) e2 = e2 || t.startsWith("e2 - Ocorreu um erro durante a execução deste processo!");
  EXPECT_TRUE(e2) << textos.join(" | ").toStdString();
  EXPECT_FALSE(con->EmTransacao());
  EXPECT_EQ(Foto(), antes);
  const QString erros = ArquivoDaExecucao("LogSubstTribt_*.txt");
  EXPECT_FALSE(erros.isEmpty()) << QDir(pasta.path()).entryList(QDir::Files).join(", ").toStdString();
  if (!erros.isEmpty()) {
    EXPECT_TRUE(LeArquivo(erros).contains("PEC_ITEM_REVENDA"));
  }
}

// The files of a definitive run that was rolled back show what was computed, but the books do not
// print them: their costs never reached the database.
TEST_F(Form1AceitacaoTest, LivrosRecusamOsArquivosDeUmaExecucaoDesfeita) {
  db->Exec("alter table PEC_ITEM_REVENDA add constraint CK_TESTE_FALHA check (ITEM_ESTOQUE <> 2 or VAL_ESTOQUE >= 40)");
  auto f = Abre();
  Definitiva(*f);
  Executa(*f);
  ASSERT_TRUE(f->Erro);
  ASSERT_TRUE(QFile::exists(QDir(pasta.path()).filePath(TArquivosApuracao::NomeDatasetPecas)));
  for (void (TForm1::*clique)() : {&TForm1::btnInventarioClick, &TForm1::btnMerSemSTClick}) {
    dialogos->Clear();
    (f.get()->*clique)();
    ASSERT_EQ(dialogos->Texts().size(), 1);
    const QString m = dialogos->Texts()[0];
    EXPECT_TRUE(m.startsWith("O arquivo Apur_ICMS.XML é do processo definitivo da Empresa 1 / Revenda 2")) << m.toStdString();
    EXPECT_TRUE(m.contains("terminou com erro")) << m.toStdString();
    EXPECT_TRUE(f->frmSRelInventarioItens.isNull());
  }
}

TEST_F(Form1AceitacaoTest, PredefinicoesDeDepuracaoPelaVariavelDeAmbiente) {
  const QByteArray antigo = qgetenv("QUARN_DEBUG_APURACAO");
  struct Caso {
    const char* Valor;
    bool Ligado;
  };
  for (const Caso c : {Caso{"1", true}, Caso{"0", false}, Caso{"", false}, Caso{"sim", false}}) {
    SCOPED_TRACE(c.Valor);
    qputenv("QUARN_DEBUG_APURACAO", c.Valor);
    TForm1 f(nullptr, con.get());
    f.show();
    EXPECT_EQ(f.bPvDebugando, c.Ligado);
    EXPECT_EQ(f.EdtCodigoTeste->text() == "720865", c.Ligado);
    EXPECT_EQ(f.edtTransEntradas->text() == "'P01', 'P60'", c.Ligado);
  }
  if (antigo.isNull())
    qunsetenv("QUARN_DEBUG_APURACAO");
  else
    qputenv("QUARN_DEBUG_APURACAO", antigo);
}

// The run uses the state, customer and invoice flags of the dealership it is for, read at the
// run: typed in edtCodRevenda (or restored from the saved values) after the form opened on
// another one, a printable PR dealership gets its own data, and its files are named for PR.
TEST_F(Form1AceitacaoTest, ExecucaoUsaOsDadosDaRevendaDigitada) {
  db->Exec(
      "insert into GER_REVENDA (EMPRESA, REVENDA, UF, CLIENTE, IMPRIME_NF_AJUSTE_INV, USA_NFE) values "
      "(1, 3, 'PR', 901, 'S', 'S')");
  db->Exec("insert into GER_USUARIO_REVENDA (USUARIO, EMPRESA, REVENDA, PADRAO) values (7, 1, 3, 'N')");
  // The invoice's department is one of that dealership's.
  db->Exec(
      "insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, NOME, IDENTIFICACAO) values (1, 3, 4, "
      "'PECAS PR', 'B')");
  auto f = Abre();
  ASSERT_EQ(f->UFRevenda, "SC");
  Definitiva(*f);
  TParametrosApuracao recebidos;
  f->CriaEmissorNota = [&](const TParametrosApuracao& p) -> std::unique_ptr<TEmissorNotaAjuste> {
    recebidos = p;
    auto e = std::make_unique<TEmissorNotaAjusteTeste>(*con);
    emissor = e.get();
    return e;
  };
  f->edtCodRevenda->setText("3");
  Executa(*f);
  EXPECT_EQ(recebidos.Revenda, 3);
  EXPECT_EQ(recebidos.UFRevenda, "PR");
  EXPECT_EQ(recebidos.ClienteRevenda, 901);
  EXPECT_TRUE(recebidos.ImprimeNFAjusteInv);
  EXPECT_TRUE(recebidos.UsaNFeletronica);
  EXPECT_FALSE(ArquivoDaExecucao("Confere_SEFAZ_PR_*.txt").isEmpty())
      << QDir(pasta.path()).entryList(QDir::Files).join(", ").toStdString();
}

// A refused click (any check) puts the session back on the dealership it was on, so that a
// dealership the user is not linked to never becomes the session's.
TEST_F(Form1AceitacaoTest, CliqueRecusadoDevolveASessao) {
  struct Caso {
    const char* revenda;
    const char* aliquota;
  };
  for (const Caso c : {Caso{"5", ""}, Caso{"5", "17,00"}, Caso{"2", ""}}) {
    SCOPED_TRACE(std::string(c.revenda) + " / " + c.aliquota);
    auto f = Abre();
    f->edtCodRevenda->setText(c.revenda);
    f->edtAliquota->setText(c.aliquota);
    Executa(*f);
    EXPECT_EQ(apl->Empresa(), 1);
    EXPECT_EQ(apl->Revenda(), 2);
  }
}

// The CFOP check shows the part it is at beside its label: the test-code field (a saved screen
// value) keeps what the user typed, so a later run is not limited to the last part checked.
TEST_F(Form1AceitacaoTest, VerificacaoDoCFOPNaoMudaOCodigoDeTeste) {
  apl->SetVersaoBD(QStringLiteral("1"));
  TdmGeralServer dm;
  QString versao;
  ASSERT_TRUE(dm.CriadmServer(versao)) << versao.toStdString();
  for (const char* codigo : {"", "1, 2"}) {
    SCOPED_TRACE(codigo);
    auto f = Abre();
    Definitiva(*f);
    f->CriaEmissorNota = nullptr;  // the standard invoice writer; the fixture maps no CFOP
    f->EdtCodigoTeste->setText(codigo);
    Executa(*f);
    bool e1 = false;
    for (const QString& t : dialogos->Texts()) e1 = e1 || t.startsWith("e1 - ");
    EXPECT_TRUE(e1) << dialogos->Texts().join(" | ").toStdString();
    EXPECT_EQ(f->EdtCodigoTeste->text(), codigo);
  }
}

// At 1366 x 768 the work form fits its main window: the pages scroll, and the buttons and the
// progress bar stay in view below them (screenshot kept in the test folder).
TEST_F(Form1AceitacaoTest, FormularioCabeEmTelaDe1366Por768) {
  QMainWindow janela;
  auto* mdi = new QMdiArea(&janela);
  janela.setCentralWidget(mdi);
  janela.statusBar()->showMessage("pronto");
  auto* form = new TForm1(nullptr, con.get());
  QMdiSubWindow* sub = mdi->addSubWindow(form);
  janela.resize(1366, 768);
  janela.show();
  sub->showMaximized();
  form->pnlProgressao->setVisible(true);
  QApplication::processEvents();
  EXPECT_LE(janela.minimumSizeHint().height(), 768);
  EXPECT_LE(janela.height(), 768);
  const QRect vista = form->rect();
  for (QWidget* w :
       std::initializer_list<QWidget*>{form->btnGerar, form->btnSair, form->pnlProgressao, form->dpDataNFInvent}) {
    SCOPED_TRACE(w->objectName().toStdString());
    if (w == form->dpDataNFInvent) continue;  // inside the scrolling pages
    const QRect r(w->mapTo(form, QPoint(0, 0)), w->size());
    EXPECT_TRUE(vista.contains(r)) << r.y() << "+" << r.height() << " in " << vista.height();
  }
  const QRect barra(janela.statusBar()->mapTo(&janela, QPoint(0, 0)), janela.statusBar()->size());
  EXPECT_LE(barra.bottom(), 767);
  // The invoice date keeps its size with the progress bar shown.
  EXPECT_GE(form->dpDataNFInvent->height(), form->dpDataNFInvent->sizeHint().height());
  const QImage tela = janela.grab().toImage();
  EXPECT_EQ(tela.size(), QSize(1366, 768));
  EXPECT_TRUE(tela.save(Arquivo("Form1_1366x768.png")));
}

}  // namespace
