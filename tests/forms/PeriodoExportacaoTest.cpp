// The period record of the export screens on a real database: status per period, the file of
// an export and its download, the screen settings with their change log, the restore into the
// screen and the settings file.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

#include "controls/CheckListBox.h"
#include "controls/DBGridQel.h"
#include "controls/DataSource.h"
#include "controls/RadioGroup.h"
#include "controls/cxDBGridQel.h"
#include "controls/cxGridDBTableView.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "tests/general/GeralClienteTeste.h"

namespace {

struct TTelaPeriodo {
  QWidget form;
  QLineEdit* MyEdit1;
  QLineEdit* Edit1;
  TRadioGroup* rgpTipo;
  QComboBox* cbxOrdem;
  QCheckBox* chkAtivo;
  TCheckListBox* clbLojas;
  QPlainTextEdit* mmoObs;
  TTelaPeriodo() {
    form.setObjectName("frmPeriodo");
    MyEdit1 = new QLineEdit(&form);
    MyEdit1->setObjectName("MyEdit1");
    Edit1 = new QLineEdit(&form);
    Edit1->setObjectName("Edit1");
    rgpTipo = new TRadioGroup("Tipo", &form);
    rgpTipo->setObjectName("rgpTipo");
    rgpTipo->SetItems({"Analítico", "Sintético"});
    cbxOrdem = new QComboBox(&form);
    cbxOrdem->setObjectName("cbxOrdem");
    cbxOrdem->addItems({"Código", "Nome"});
    chkAtivo = new QCheckBox(&form);
    chkAtivo->setObjectName("chkAtivo");
    chkAtivo->setProperty("HelpKeyword", "Somente ativos");
    clbLojas = new TCheckListBox(&form);
    clbLojas->setObjectName("clbLojas");
    clbLojas->AddItem("Loja 1");
    clbLojas->AddItem("Loja 2");
    mmoObs = new QPlainTextEdit(&form);
    mmoObs->setObjectName("mmoObs");
  }
};

}  // namespace

class PeriodoExportacaoTest : public GeralClienteTeste {
 protected:
  static TDateTime Ini() { return EncodeDate(2026, 11, 1); }
  static TDateTime Fim() { return EncodeDate(2026, 11, 30); }
  void Salva(const QString& status, QWidget* form = nullptr, const QString& arquivo = QString()) {
    geral->SalvaPeriodo(1, 2, 4500, Ini(), Fim(), status, form, arquivo, false);
  }
  int Conta(const char* tabela) { return db->Scalar(QString("select count(*) from ") + tabela).toInt(); }
  QString Log() {
    QString t;
    for (int id = 1; id <= 50; ++id) {
      const QVariant c = db->Scalar("select CAMPO || ': ' || VALOR_ANTERIOR || ' -> ' || VALOR_ATUAL from "
                                    "GER_PERIODO_MOV_LOG where ID = ?",
                                    {id});
      if (c.isValid()) t += c.toString() + "\n";
    }
    return t;
  }
  QTemporaryDir pasta;
};

// The statuses of a period that does not exist yet and of one that does.
struct CasoStatus {
  const char* primeiro;  // "" for none
  const char* segundo;
  int periodos, movimentos;
  const char* situacao;
};

class PeriodoStatusTest : public PeriodoExportacaoTest, public ::testing::WithParamInterface<CasoStatus> {};

TEST_P(PeriodoStatusTest, Caso) {
  const CasoStatus c = GetParam();
  if (*c.primeiro) Salva(c.primeiro);
  Salva(c.segundo);
  EXPECT_EQ(Conta("GER_PERIODO"), c.periodos);
  EXPECT_EQ(Conta("GER_PERIODO_MOVIMENTACAO"), c.movimentos);
  EXPECT_EQ(geral->BuscaSituacaoPeriodo(1, 2, 4500, Ini(), Fim()), c.situacao);
}

INSTANTIATE_TEST_SUITE_P(Casos, PeriodoStatusTest,
                         ::testing::Values(CasoStatus{"", "A", 0, 0, ""},    // nothing to open
                                           CasoStatus{"", "C", 0, 0, ""},    // nothing to cancel
                                           CasoStatus{"", "X", 0, 0, ""},    // not a status
                                           CasoStatus{"", "F", 1, 1, "F"},
                                           CasoStatus{"", "G", 1, 1, "A"},   // settings leave it open
                                           CasoStatus{"F", "A", 1, 2, "A"},
                                           CasoStatus{"F", "C", 1, 2, "C"},  // cancelled still found
                                           CasoStatus{"C", "F", 1, 1, "F"},
                                           CasoStatus{"F", "X", 1, 1, "F"}));

TEST_F(PeriodoExportacaoTest, PeriodoCanceladoDaLugarAUmNovo) {
  Salva("F");
  Salva("C");
  Salva("F");
  EXPECT_EQ(Conta("GER_PERIODO"), 2);
  EXPECT_EQ(db->Scalar("select list(STATUS) from GER_PERIODO").toString().size(), 3);
  EXPECT_EQ(geral->BuscaSituacaoPeriodo(1, 2, 4500, Ini(), Fim()), "F");
  // Another period of the same menu is another key.
  EXPECT_EQ(geral->BuscaSituacaoPeriodo(1, 2, 4500, Ini(), EncodeDate(2026, 11, 29)), "");
}

TEST_F(PeriodoExportacaoTest, ArquivoGuardadoSemPastaEBaixado) {
  const QString origem = pasta.filePath("SPED_112026.txt");
  {
    QFile f(origem);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("|0000|conteúdo|\r\n");
  }
  Salva("F", nullptr, origem);
  EXPECT_EQ(db->Scalar("select NOME_ARQUIVO from GER_PERIODO_MOV_ARQ").toString(), "SPED_112026.txt");
  QDir(pasta.path()).mkdir("saida");
  const QString escrito = geral->BaixaArquivoPeriodo(1, 2, 4500, Ini(), Fim(), "  " + pasta.filePath("saida") + " ");
  EXPECT_EQ(escrito, pasta.filePath("saida") + "/SPED_112026.txt");
  QFile f(escrito);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("|0000|conteúdo|\r\n"));
  // The same by the movement.
  const double mov = db->Scalar("select ID_PERIODO_MOVIMENTACAO from GER_PERIODO_MOV_ARQ").toDouble();
  EXPECT_EQ(geral->BaixaArquivoPeriodo(mov, pasta.path() + "/"), pasta.path() + "/SPED_112026.txt");
  EXPECT_EQ(geral->BaixaArquivoPeriodo(mov, "  "), "");
}

// A stored name with folder parts (written by another program) never leaves the folder.
TEST_F(PeriodoExportacaoTest, NomeGuardadoComPastaFicaNaPastaDestino) {
  Salva("F");
  const int mov = db->Scalar("select max(ID) from GER_PERIODO_MOVIMENTACAO").toInt();
  const QStringList nomes{"../fora.txt", "C:\\Temp\\..\\fora2.txt", "/tmp/fora3.txt", ".."};
  const QStringList esperados{"fora.txt", "fora2.txt", "fora3.txt", ""};
  QDir(pasta.path()).mkdir("dentro");
  const QString destino = pasta.filePath("dentro");
  for (int i = 0; i < nomes.size(); ++i) {
    db->Exec("delete from GER_PERIODO_MOV_ARQ");
    db->Exec("insert into GER_PERIODO_MOV_ARQ (ID, ID_PERIODO_MOVIMENTACAO, NOME_ARQUIVO, ARQUIVO) values (?, ?, ?, ?)",
             {i + 1, mov, nomes[i], QByteArray("x")});
    const QString escrito = geral->BaixaArquivoPeriodo(1, 2, 4500, Ini(), Fim(), destino);
    EXPECT_EQ(escrito, esperados[i].isEmpty() ? QString() : destino + "/" + esperados[i]) << nomes[i].toStdString();
  }
  EXPECT_FALSE(QFile::exists(pasta.filePath("fora.txt")));
  EXPECT_TRUE(QFile::exists(destino + "/fora3.txt"));
}

TEST_F(PeriodoExportacaoTest, UltimoFSemArquivoDaVazio) {
  const QString origem = pasta.filePath("a.txt");
  QFile f(origem);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("a");
  f.close();
  Salva("F", nullptr, origem);
  Salva("F", nullptr, pasta.filePath("nao_existe.txt"));
  EXPECT_EQ(Conta("GER_PERIODO_MOV_ARQ"), 1);
  EXPECT_EQ(geral->BaixaArquivoPeriodo(1, 2, 4500, Ini(), Fim(), pasta.path()), "");
}

TEST_F(PeriodoExportacaoTest, ConfiguracaoGuardaSoAUltimaERegistraMudancas) {
  TTelaPeriodo t;
  t.MyEdit1->setText("meu");
  t.Edit1->setText("um");
  t.rgpTipo->SetItemIndex(0);
  t.cbxOrdem->setCurrentIndex(0);
  t.chkAtivo->setChecked(true);
  t.mmoObs->setPlainText("linha 1\r\nlinha 2");
  Salva("G", &t.form);
  EXPECT_EQ(Conta("GER_PERIODO_MOV_LOG"), 0);  // the first save logs nothing
  EXPECT_EQ(Conta("GER_PERIODO_MOV_CONFTELA"), 1);

  t.Edit1->setText("dois");
  t.rgpTipo->SetItemIndex(1);
  t.chkAtivo->setChecked(false);
  t.clbLojas->SetChecked(1, true);
  Salva("G", &t.form);
  EXPECT_EQ(Conta("GER_PERIODO_MOV_CONFTELA"), 1);  // only the newest settings stay
  EXPECT_EQ(db->Scalar("select ID_PERIODO_MOVIMENTACAO from GER_PERIODO_MOV_CONFTELA").toInt(),
            db->Scalar("select max(ID) from GER_PERIODO_MOVIMENTACAO").toInt());
  EXPECT_EQ(Log(),
            "Edit1: um -> dois\n"
            "rgpTipo: Analítico -> Sintético\n"
            "Somente ativos: Marcado -> Desmarcado\n"
            "clbLojas Item: Loja 2: Desmarcado -> Marcado\n");

  // Restore into a fresh screen: Edit1 reads its own value although MyEdit1 comes first.
  TTelaPeriodo r;
  const QString ultimo = geral->CarregaConfTelaPeriodo(1, 2, 4500, Ini(), Fim(), &r.form);
  EXPECT_EQ(ultimo, "mmoObs");
  EXPECT_EQ(r.MyEdit1->text(), "meu");
  EXPECT_EQ(r.Edit1->text(), "dois");
  EXPECT_EQ(r.rgpTipo->ItemIndex(), 1);
  EXPECT_FALSE(r.chkAtivo->isChecked());
  EXPECT_TRUE(r.clbLojas->Checked(1));
  EXPECT_EQ(r.mmoObs->toPlainText(), t.mmoObs->toPlainText());
  // Another period has nothing to restore.
  TTelaPeriodo n;
  n.Edit1->setText("fica");
  EXPECT_EQ(geral->CarregaConfTelaPeriodo(1, 2, 4501, Ini(), Fim(), &n.form), "");
  EXPECT_EQ(n.Edit1->text(), "fica");
}

TEST_F(PeriodoExportacaoTest, ArquivoDeConfiguracaoIdaEVoltaELimpaTabelas) {
  TTelaPeriodo t;
  t.Edit1->setText("um");
  t.mmoObs->setPlainText("a\r\nb");
  t.rgpTipo->SetItemIndex(1);
  Salva("G", &t.form);
  const QString arquivo = pasta.filePath("config.ini");
  geral->GravaConfig(arquivo, 1, 2, 4500, Ini(), Fim(), &t.form, false, true);
  EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join(" | ").toStdString();
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString conteudo = QString::fromLocal8Bit(f.readAll());
  EXPECT_TRUE(conteudo.startsWith("[frmPeriodo]\r\nComponents=")) << conteudo.toStdString();
  EXPECT_TRUE(conteudo.contains("mmoObs||a$|#b;;")) << conteudo.toStdString();
  EXPECT_EQ(Conta("GER_PERIODO_MOV_CONFTELA"), 0);  // cleaned

  // Loading the file: controls without an entry get an empty value.
  TTelaPeriodo r;
  r.MyEdit1->setText("apagado");
  r.chkAtivo->setChecked(true);
  geral->CarregaConfig(arquivo, &r.form, false);
  EXPECT_EQ(r.Edit1->text(), "um");
  EXPECT_EQ(r.mmoObs->toPlainText(), "a\nb");
  EXPECT_EQ(r.rgpTipo->ItemIndex(), 1);
  EXPECT_EQ(r.MyEdit1->text(), "");
  EXPECT_FALSE(r.chkAtivo->isChecked());

  // The settings rows are gone: the file holds the form's line only.
  const QString outro = pasta.filePath("outro.ini");
  geral->GravaConfig(outro, 1, 2, 4500, Ini(), Fim(), &t.form, false, false);
  QFile o(outro);
  ASSERT_TRUE(o.open(QIODevice::ReadOnly));
  EXPECT_EQ(o.readAll(), QByteArray("[frmPeriodo]\r\n"));
  // Another period has no settings: nothing is written.
  const QString nenhum = pasta.filePath("nenhum.ini");
  geral->GravaConfig(nenhum, 1, 2, 4501, Ini(), Fim(), &t.form, false, false);
  EXPECT_FALSE(QFile::exists(nenhum));
  // A missing file leaves the screen alone.
  geral->CarregaConfig(pasta.filePath("nao.ini"), &r.form, false);
  EXPECT_EQ(r.Edit1->text(), "um");
}

TEST_F(PeriodoExportacaoTest, RestauracaoExtZeraOsSemEntrada) {
  TTelaPeriodo t;
  t.Edit1->setText("um");
  Salva("G", &t.form);
  db->Exec("update GER_PERIODO_MOV_CONFTELA set CONFIGURACAO = 'Edit1||um;;cbxOrdem||x;;'");
  TTelaPeriodo r;
  r.MyEdit1->setText("some");
  r.rgpTipo->SetItemIndex(1);
  r.cbxOrdem->setCurrentIndex(1);
  geral->CarregaConfTelaPeriodoExt(1, 2, 4500, Ini(), Fim(), &r.form);
  EXPECT_EQ(r.Edit1->text(), "um");
  EXPECT_EQ(r.MyEdit1->text(), "");
  EXPECT_EQ(r.rgpTipo->ItemIndex(), 0);   // no entry: the first item
  EXPECT_EQ(r.cbxOrdem->currentIndex(), 1);  // a bad value stops that control only
}

// The value of an entry: the first entry of the name (at the text's start or after ";;").
struct CasoLeValor {
  const char* nome;
  const char* texto;
  const char* valor;
};

class LeValorTest : public ::testing::TestWithParam<CasoLeValor> {};

TEST_P(LeValorTest, Caso) {
  const CasoLeValor c = GetParam();
  EXPECT_EQ(TdmGeral::LeValor(c.nome, c.texto), c.valor);
}

INSTANTIATE_TEST_SUITE_P(Casos, LeValorTest,
                         ::testing::Values(CasoLeValor{"Edit1", "MyEdit1||a;;Edit1||b;;", "b"},
                                           CasoLeValor{"Edit1", "Edit1||b;;MyEdit1||a;;", "b"},
                                           CasoLeValor{"Edit1", "MyEdit1||a;;", ""},
                                           CasoLeValor{"Edit1", "Edit1||;;", ""},
                                           CasoLeValor{"Edit1", "Edit1||x;;Edit1||y;;", "x"},
                                           CasoLeValor{"clb[1]", "clb[0]||False;;clb[1]||True;;", "True"},
                                           CasoLeValor{"Edit1", "", ""}));

// Another workstation takes the next ID between the read of the highest and the insert: the row
// is written again with the number after it.
TEST_F(PeriodoExportacaoTest, IdTomadoPorOutraEstacaoTentaOProximo) {
  db->Exec(
      "CREATE TRIGGER TRG_TESTE_CONCORRENTE FOR GER_PERIODO BEFORE INSERT AS BEGIN "
      "IF (NEW.EMPRESA <> 9 AND RDB$GET_CONTEXT('USER_TRANSACTION', 'CONCORRENTE') IS NULL) THEN BEGIN "
      "RDB$SET_CONTEXT('USER_TRANSACTION', 'CONCORRENTE', '1'); "
      "IN AUTONOMOUS TRANSACTION DO "
      "INSERT INTO GER_PERIODO (ID, EMPRESA, REVENDA, MENU, DATA_INICIO, DATA_FIM, STATUS) "
      "VALUES (NEW.ID, 9, 9, 9, NEW.DATA_INICIO, NEW.DATA_FIM, 'A'); END END");
  Salva("F");
  // The other workstation's row stays (it wrote without the numbering routine's lock); ours took
  // the next number.
  EXPECT_EQ(Conta("GER_PERIODO"), 2);
  EXPECT_EQ(db->Scalar("select ID from GER_PERIODO where EMPRESA = 1").toInt(), 2);
  EXPECT_EQ(db->Scalar("select ID_PERIODO from GER_PERIODO_MOVIMENTACAO").toInt(), 2);
}

// The rows of a dataset shown in a grid of the screen are kept with the settings ("C" row under
// the dataset's name) and come back with them, also through the settings file.
TEST_F(PeriodoExportacaoTest, LinhasDoDatasetDaGradeIdaEVolta) {
  TTelaPeriodo t;
  TClientDataSet cds;
  cds.SetName("cdsLojas");
  cds.FieldDefs().Add("LOJA", ftInteger);
  cds.FieldDefs().Add("NOME", ftString, 20);
  cds.FieldDefs().Add("VALOR", ftFloat);
  cds.CreateDataSet();
  for (auto [l, n, v] : {std::tuple{1, "Matriz", 12.5}, std::tuple{2, "Filial", 0.0}}) {
    cds.Append();
    cds.FieldByName("LOJA")->SetAsInteger(l);
    cds.FieldByName("NOME")->SetAsString(n);
    if (v != 0) cds.FieldByName("VALOR")->SetAsFloat(v);
    cds.Post();
  }
  TDataSource fonte;
  fonte.SetName("dtsLojas");
  fonte.SetDataSet(&cds);
  auto* grade = new TDBGridQel(&t.form);
  grade->setObjectName("grdLojas");
  grade->GravarEstado = false;
  grade->SetDataSource(&fonte);
  Salva("G", &t.form);
  EXPECT_EQ(db->Scalar("select count(*) from GER_PERIODO_MOV_CONFTELA where TIPO = 'C' and CAMPO = 'cdsLojas'").toInt(), 1);

  auto confere = [&](const char* quando) {
    ASSERT_EQ(cds.RecordCount(), 2) << quando;
    cds.First();
    EXPECT_EQ(cds.FieldByName("NOME")->AsString(), "Matriz") << quando;
    EXPECT_DOUBLE_EQ(cds.FieldByName("VALOR")->AsFloat(), 12.5) << quando;
    cds.Next();
    EXPECT_EQ(cds.FieldByName("LOJA")->AsInteger(), 2) << quando;
    EXPECT_TRUE(cds.FieldByName("VALOR")->IsNull()) << quando;
  };
  cds.EmptyDataSet();
  EXPECT_EQ(geral->CarregaConfTelaPeriodo(1, 2, 4500, Ini(), Fim(), &t.form), "cdsLojas");
  confere("restore");

  const QString arquivo = pasta.filePath("dados.ini");
  geral->GravaConfig(arquivo, 1, 2, 4500, Ini(), Fim(), &t.form, false, false);
  cds.EmptyDataSet();
  geral->CarregaConfig(arquivo, &t.form, false);
  confere("file");

  cds.EmptyDataSet();
  geral->CarregaConfTelaPeriodoExt(1, 2, 4500, Ini(), Fim(), &t.form);
  confere("ext");
}

// A dataset shown in a table view of a dealership grid is kept with the settings as well.
TEST_F(PeriodoExportacaoTest, LinhasDoDatasetDeUmaVisaoDaGradeDaRevendaIdaEVolta) {
  TClientDataSet cds;
  cds.SetName("cdsResumo");
  cds.FieldDefs().Add("LOJA", ftInteger);
  cds.FieldDefs().Add("NOME", ftString, 20);
  cds.CreateDataSet();
  for (auto [l, n] : {std::tuple{1, "Matriz"}, std::tuple{2, "Filial"}}) {
    cds.Append();
    cds.FieldByName("LOJA")->SetAsInteger(l);
    cds.FieldByName("NOME")->SetAsString(n);
    cds.Post();
  }
  TDataSource fonte;
  fonte.SetName("dtsResumo");
  fonte.SetDataSet(&cds);
  TTelaPeriodo t;  // goes before the dataset its grid shows
  auto* grade = new TcxDBGridQel(&t.form);
  grade->setObjectName("grdResumo");
  grade->RestauraConfig = false;
  grade->CreateView("tvResumo")->SetDataSource(&fonte);
  Salva("G", &t.form);
  EXPECT_EQ(
      db->Scalar("select count(*) from GER_PERIODO_MOV_CONFTELA where TIPO = 'C' and CAMPO = 'cdsResumo'").toInt(), 1);
  cds.EmptyDataSet();
  EXPECT_EQ(geral->CarregaConfTelaPeriodo(1, 2, 4500, Ini(), Fim(), &t.form), "cdsResumo");
  ASSERT_EQ(cds.RecordCount(), 2);
  cds.Last();
  EXPECT_EQ(cds.FieldByName("NOME")->AsString(), "Filial");
}

// Restoring into the screen passes over a combo box's value that is no index and goes on with the
// next controls; a radio group's such value still stops the restore with the conversion error.
TEST_F(PeriodoExportacaoTest, RestauracaoIgnoraValorRuimDaCombo) {
  TTelaPeriodo t;
  Salva("G", &t.form);
  db->Exec("update GER_PERIODO_MOV_CONFTELA set CONFIGURACAO = 'Edit1||um;;cbxOrdem||x;;chkAtivo||True;;'");
  TTelaPeriodo r;
  r.cbxOrdem->setCurrentIndex(1);
  EXPECT_EQ(geral->CarregaConfTelaPeriodo(1, 2, 4500, Ini(), Fim(), &r.form), "mmoObs");
  EXPECT_EQ(r.Edit1->text(), "um");
  EXPECT_EQ(r.cbxOrdem->currentIndex(), 1);
  EXPECT_TRUE(r.chkAtivo->isChecked());

  db->Exec("update GER_PERIODO_MOV_CONFTELA set CONFIGURACAO = 'rgpTipo||x;;chkAtivo||True;;'");
  TTelaPeriodo g;
  EXPECT_THROW(geral->CarregaConfTelaPeriodo(1, 2, 4500, Ini(), Fim(), &g.form), EConvertError);
  EXPECT_FALSE(g.chkAtivo->isChecked());
}

// A check-list item without an entry: unchecked when the component is configured (the restore
// from the settings rows or from the file), left as it is by the restore into the screen.
TEST_F(PeriodoExportacaoTest, ItemDaListaSemEntradaDesmarcadoAoConfigurar) {
  TTelaPeriodo t;
  Salva("G", &t.form);
  db->Exec("update GER_PERIODO_MOV_CONFTELA set CONFIGURACAO = 'clbLojas[1]||True;;'");
  auto marcada = [] {
    auto r = std::make_unique<TTelaPeriodo>();
    r->clbLojas->SetChecked(0, true);
    return r;
  };
  auto ext = marcada();
  geral->CarregaConfTelaPeriodoExt(1, 2, 4500, Ini(), Fim(), &ext->form);
  EXPECT_FALSE(ext->clbLojas->Checked(0));
  EXPECT_TRUE(ext->clbLojas->Checked(1));

  auto direto = marcada();
  geral->ConfiguraComponente(direto->clbLojas, QString(), "clbLojas[1]||True;;");
  EXPECT_FALSE(direto->clbLojas->Checked(0));
  EXPECT_TRUE(direto->clbLojas->Checked(1));

  auto tela = marcada();
  geral->CarregaConfTelaPeriodo(1, 2, 4500, Ini(), Fim(), &tela->form);
  EXPECT_TRUE(tela->clbLojas->Checked(0));
  EXPECT_TRUE(tela->clbLojas->Checked(1));
}

// The wait window of each operation: 500 x 200 centred on the desktop, its label placed and sized
// for its text; gone when the operation returns.
TEST_F(PeriodoExportacaoTest, JanelaDeEsperaDeCadaOperacao) {
  struct TVisto {
    bool Visivel = false;
    QString Texto;
    QSize Tamanho;
    QPoint Centro;
    QRect Rotulo;
    int Fonte = 0;
  };
  auto observa = [](const std::function<void()>& operacao) {
    TVisto v;
    QObject contexto;
    QTimer::singleShot(0, &contexto, [&v] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmAguarde" && w->isVisible()) {
          v.Visivel = true;
          v.Tamanho = w->size();
          v.Centro = w->geometry().center();
          if (auto* l = w->findChild<QLabel*>("lblMensagem")) {
            v.Texto = l->text();
            v.Rotulo = l->geometry();
            v.Fonte = l->font().pointSize();
          }
        }
    });
    operacao();
    for (QWidget* w : QApplication::topLevelWidgets())
      EXPECT_FALSE(w->objectName() == "frmAguarde" && w->isVisible()) << "released";
    return v;
  };
  TTelaPeriodo t;
  const QString arquivo = pasta.filePath("config.ini");
  struct Caso {
    const char* texto;
    QRect rotulo;
    int fonte;
    std::function<void()> operacao;
  };
  const std::vector<Caso> casos{
      {"Aguarde, salvando os dados para exportação...", QRect(50, 80, 400, 100), 14,
       [&] { geral->SalvaPeriodo(1, 2, 4500, Ini(), Fim(), "G", &t.form, QString(), true); }},
      {"Aguarde, gerando o arquivo...", QRect(100, 80, 300, 100), 14,
       [&] { geral->GravaConfig(arquivo, 1, 2, 4500, Ini(), Fim(), &t.form, true, false); }},
      {"Aguarde, carregando o arquivo...", QRect(80, 80, 340, 100), 16,
       [&] { geral->CarregaConfig(arquivo, &t.form, true); }},
  };
  const QPoint centro = QGuiApplication::primaryScreen()->geometry().center();
  for (const Caso& c : casos) {
    const TVisto v = observa(c.operacao);
    EXPECT_TRUE(v.Visivel) << c.texto;
    EXPECT_EQ(v.Texto, QString::fromUtf8(c.texto));
    EXPECT_EQ(v.Tamanho, QSize(500, 200)) << c.texto;
    EXPECT_EQ(v.Centro, centro) << c.texto;
    EXPECT_EQ(v.Rotulo, c.rotulo) << c.texto;
    EXPECT_EQ(v.Fonte, c.fonte) << c.texto;
  }
  EXPECT_TRUE(QFile::exists(arquivo));
  EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join(" | ").toStdString();
}
