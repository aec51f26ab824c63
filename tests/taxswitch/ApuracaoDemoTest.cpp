// The parts run over the demo dealership of db/demo: a trial run of the head office at the
// default cut-over date finds its parts, their notes and their credit without a failure.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "controls/DBLookupComboBox.h"
#include "controls/DatePicker.h"
#include "controls/EditNumero.h"
#include "controls/RadioGroup.h"
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "db/DbCreate.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SQLConnection.h"
#include "platform/ui/ScriptedDialogs.h"
#include "taxswitch/ApuracaoPecas.h"
#include "taxswitch/ArquivosApuracao.h"
#include "taxswitch/EmissorNotaAjustePadrao.h"
#include "taxswitch/Form1.h"
#include "taxswitch/NotaAjuste.h"
#include "taxswitch/RelSInventarioItens.h"
#include "taxswitch/RelSInventarioVeic.h"
#include <QTabWidget>
#include "tests/general/GeralServerTeste.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"
#include "vehicles/dmVeiculo.h"
#include "tests/support/TestDatabase.h"

namespace {

TEST(ApuracaoDemo, ExecucaoDeTesteNaRevendaDeDemonstracao) {
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  TDbCreateOptions o;
  o.Target = TestDatabase::NewFilePath();
  o.ExtraDirs << TDbCreate::DefaultDemoDir();
  QString erro;
  ASSERT_TRUE(TDbCreate::Create(o, &erro)) << erro.toStdString();

  TAplicacao apl;
  Aplicacao = &apl;
  apl.SetBancoDados("INTERBASE");
  apl.SetDataBase(o.Target);
  apl.SetUsuarioPadraoFirebird(false);
  apl.Segredos().UsuarioFirebird = o.User;
  apl.Segredos().SenhaFirebird = TDbCreate::DefaultPassword();
  apl.SetEmpresa(1);
  apl.SetRevenda(1);
  {
    TdmConexao con;
    if (!dmConexao) dmConexao = &con;
    con.AtribuiConexao();
    con.SQLConnection->Open();

    TParametrosApuracao p;
    p.Empresa = 1;
    p.Revenda = 1;
    p.UFRevenda = "SP";
    p.DataCorte = EncodeDate(2021, 7, 1);
    p.DataCorteTexto = "01/07/2021";
    p.AliquotaTexto = "18,00";
    p.Aliquota = 18;
    p.PastaTrabalho = pasta.path();
    TApuracaoPecas run(con, p);
    const TResultadoApuracao r = run.Executa();
    EXPECT_FALSE(r.Erro);
    EXPECT_EQ(r.PecasSelecionadas, 300);
    // Every 23rd part has no stock; the others all get a credit (base or average cost).
    EXPECT_EQ(r.PecasComICMS, 300 - 300 / 23);
    EXPECT_GT(r.TotalICMS, 0);
    EXPECT_TRUE(QFile::exists(QDir(pasta.path()).filePath(r.NomeCSV)));

    // With the discard choice the parts without any note are left out.
    p.CasoSemBase = TCasoSemBaseRetido::Desconsiderar;
    p.InicioExecucao = EncodeDateTime(2021, 7, 1, 8, 0, 0, 0);
    TApuracaoPecas semBase(con, p);
    const TResultadoApuracao d = semBase.Executa();
    EXPECT_FALSE(d.Erro);
    EXPECT_LT(d.PecasComICMS, r.PecasComICMS);
    if (dmConexao == &con) dmConexao = nullptr;
  }
  Aplicacao = nullptr;
  TDbCreate::DropDatabase(o.Target, o.User, TDbCreate::DefaultPassword(), &erro);
}

// The demo's registers let a definitive run through: the head office (non-printable) commits its
// "AJST" invoice with the real invoice writer (CFOP and line tax codes of transaction A90 mapped),
// and the branch (printable) has parts of its own for a trial run.
// The work form ready for the head office's definitive parts run as the README types it: the rate,
// "Geração Definitiva", transaction A90, "PECAS BALCAO" and "RODOVIARIO". False when a list lacks
// its item.
bool PreparaDefinitivaPecas(TForm1& f) {
  f.edtAliquota->setText("18,00");
  QTest::mouseClick(f.chkGeraDefinitiva, Qt::LeftButton);
  f.edtCodTransacao->setText("A90");
  f.edtCodTransacaoExit();
  const auto escolhe = [](QComboBox* c, const QString& texto) {
    const int i = c->findText(texto, Qt::MatchContains);
    c->setCurrentIndex(i);
    return i >= 0;
  };
  return escolhe(f.dblckDepartamento, "PECAS BALCAO") && escolhe(f.dblckViaTransporte, "RODOVIARIO");
}

class ApuracaoDemoDefinitivaTest : public GeralServerTeste {
 protected:
  std::unique_ptr<TestDatabase> CriaBanco() override {
    auto banco = TestDatabase::Create();
    QSqlDatabase c = banco->OpenConnection();
    QString erro;
    if (!TDbCreate::RunScriptDir(c, TDbCreate::DefaultDemoDir(), &erro)) throw std::runtime_error(erro.toStdString());
    return banco;
  }
  TParametrosApuracao Parametros(int revenda, const QString& uf, int cliente, bool imprime) {
    TParametrosApuracao p;
    p.Empresa = 1;
    p.Revenda = revenda;
    p.UFRevenda = uf;
    p.ClienteRevenda = cliente;
    p.ImprimeNFAjusteInv = imprime;
    p.DataCorte = EncodeDate(2021, 7, 1);
    p.DataCorteTexto = "01/07/2021";
    p.DataNotaAjuste = EncodeDate(2021, 6, 30);
    p.AliquotaTexto = "18,00";
    p.Aliquota = 18;
    p.TransacaoAjuste = "A90";
    p.Departamento = 20;
    p.ViaTransporte = 1;
    p.PastaTrabalho = pasta.path();
    return p;
  }
  TScriptedDialogsScope dialogos;
};

TEST_F(ApuracaoDemoDefinitivaTest, MatrizComitaNotaAJSTEFilialTemPecasParaTeste) {
  apl->SetEmpresa(1);
  apl->SetRevenda(1);
  TParametrosApuracao p = Parametros(1, "SP", 1, false);
  p.GeraDefinitiva = true;
  TApuracaoPecas run(*con, p);
  TEmissorNotaAjustePadrao emissor(*con, *dm, DadosNotaAjuste(p, run.Arquivos().Caminho(run.Arquivos().NomeLogErro())));
  run.SetEmissor(&emissor);
  const TResultadoApuracao r = run.Executa();
  QStringList textos;
  for (const auto& m : r.Mensagens) textos << m.Texto;
  ASSERT_FALSE(r.Erro) << textos.join(" | ").toStdString();
  EXPECT_EQ(r.NotasEmitidas, 1);
  EXPECT_EQ(r.SerieNota, "AJST");
  EXPECT_FALSE(QFile::exists(QDir(pasta.path()).filePath(TArquivosApuracao::NomeLogCFOP)));
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA", "SERIE_NOTA_FISCAL = 'AJST' AND TIPO_TRANSACAO = 'A90' AND CONTADOR = 1"),
            1);
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_ITEM", "SERIE_NOTA_FISCAL = 'AJST' AND CODFISCAL_OPERACAO = 5949"),
            r.PecasComICMS);
  EXPECT_NEAR(db->Scalar("select TOT_NOTA_FISCAL from FAT_MOVIMENTO_CAPA where SERIE_NOTA_FISCAL = 'AJST'").toDouble(),
              r.TotalICMS, 0.005);

  apl->SetRevenda(2);
  TParametrosApuracao f = Parametros(2, "PR", 2, true);
  f.InicioExecucao = EncodeDateTime(2021, 7, 2, 9, 0, 0, 0);
  TApuracaoPecas filial(*con, f);
  const TResultadoApuracao t = filial.Executa();
  EXPECT_FALSE(t.Erro);
  EXPECT_EQ(t.PecasComICMS, 40);
  EXPECT_TRUE(t.NomeLogProcesso.startsWith("Confere_SEFAZ_PR_"));
  EXPECT_EQ(db->Scalar("select IMPRIME_NF_AJUSTE_INV from GER_REVENDA where REVENDA = 2").toString().trimmed(), "S");
}

// The switch is finished once: at the head office, whose parts without credit stay selected after
// the first definitive run, later definitive runs and a trial issue nothing and name invoice 1.
TEST_F(ApuracaoDemoDefinitivaTest, TresExecucoesDefinitivasNaMatrizDeixamSoANotaDaPrimeira) {
  apl->SetEmpresa(1);
  apl->SetRevenda(1);
  const int contatos = db->Count("CAC_CONTATO");
  const int operacoes = db->Count("GER_OPERACAO");
  int contatosDaPrimeira = 0, operacoesDaPrimeira = 0;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const bool definitiva = i < 3;
    TParametrosApuracao p = Parametros(1, "SP", 1, false);
    p.GeraDefinitiva = definitiva;
    p.InicioExecucao = EncodeDateTime(2021, 7, 2, 9, i, 0, 0);
    TApuracaoPecas run(*con, p);
    TEmissorNotaAjustePadrao emissor(*con, *dm, DadosNotaAjuste(p, run.Arquivos().Caminho(run.Arquivos().NomeLogErro())));
    run.SetEmissor(&emissor);
    const TResultadoApuracao r = run.Executa();
    QStringList textos;
    for (const auto& m : r.Mensagens) textos << m.Texto;
    ASSERT_FALSE(r.Erro) << textos.join(" | ").toStdString();
    if (i == 0) {
      EXPECT_EQ(r.NotasEmitidas, 1);
      EXPECT_NEAR(r.TotalICMS, 83651.64, 0.005);
      contatosDaPrimeira = db->Count("CAC_CONTATO") - contatos;
      operacoesDaPrimeira = db->Count("GER_OPERACAO") - operacoes;
      continue;
    }
    EXPECT_EQ(r.NotasEmitidas, 0);
    EXPECT_EQ(r.TotalICMS, 0);
    EXPECT_FALSE(textos.join(" | ").contains("Foi gerada a N.F. de Ajuste")) << textos.join(" | ").toStdString();
    const QString nomeia = "já constam em N.F. de Ajuste de Inventário de execução anterior (nro./série: 1/AJST)";
    EXPECT_TRUE(textos.join(" | ").contains(nomeia)) << textos.join(" | ").toStdString();
  }
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA", "SERIE_NOTA_FISCAL = 'AJST'"), 1);
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_ITEM", "SERIE_NOTA_FISCAL = 'AJST'"), 287);
  EXPECT_EQ(db->Count("GER_APURACAO_NOTA", "EMPRESA = 1 AND REVENDA = 1"), 1);
  EXPECT_EQ(db->Count("CAC_CONTATO") - contatos, contatosDaPrimeira);
  EXPECT_EQ(db->Count("GER_OPERACAO") - operacoes, operacoesDaPrimeira);
}

// A second definitive run at the head office switches nothing: one box names the earlier invoice
// (no total, no "Processo Concluído!", no inventory options, no files message) and the run had
// nothing to do; a trial then shows the same box alone and has nothing to do either (a scheduled
// one ends 9).
TEST_F(ApuracaoDemoDefinitivaTest, SegundaExecucaoDefinitivaDizUmaVezQueATrocaJaFoiFeita) {
  apl->SetEmpresa(1);
  apl->SetRevenda(1);
  apl->SetUsuario(1);
  QTimer vigia;
  int opcoes = 0;  // the inventory options shown
  QObject::connect(&vigia, &QTimer::timeout, [&] {
    if (auto* f = qobject_cast<TfrmSRelInventarioItens*>(QApplication::activeModalWidget())) {
      ++opcoes;
      QTest::mouseClick(f->btnCancelar, Qt::LeftButton);
    }
  });
  vigia.start(0);
  TForm1 f(nullptr, con.get());
  f.show();
  ASSERT_TRUE(PreparaDefinitivaPecas(f));
  dialogos->PushAnswer(mrYes);  // no NCM chosen: run anyway
  QTest::mouseClick(f.btnGerar, Qt::LeftButton);
  ASSERT_EQ(db->Count("FAT_MOVIMENTO_CAPA", "SERIE_NOTA_FISCAL = 'AJST'"), 1) << dialogos->Texts().join(" | ").toStdString();
  ASSERT_EQ(opcoes, 1);
  const QString nomeia = QString::fromUtf8(
      "A troca de tributação desta empresa e revenda já foi feita: 287 peças selecionadas já constam em N.F. de "
      "Ajuste de Inventário de execução anterior (nro./série: 1/AJST) e foram desconsideradas; as demais não têm "
      "ICMS a apurar.");
  for (bool definitiva : {true, false}) {
    SCOPED_TRACE(definitiva);
    if (!definitiva) QTest::mouseClick(f.chkGeraDefinitiva, Qt::LeftButton);
    ASSERT_EQ(f.chkGeraDefinitiva->isChecked(), definitiva);
    QTest::qWait(1100);  // the files are named by the second the run starts
    dialogos->Clear();
    dialogos->PushAnswer(mrYes);
    QTest::mouseClick(f.btnGerar, Qt::LeftButton);
    QStringList textos = dialogos->Texts();
    ASSERT_FALSE(textos.isEmpty());
    textos.removeFirst();  // the question about the "Classificações Fiscais"
    // Every box and dialog the run showed: the naming box alone, no inventory options.
    EXPECT_EQ(textos, QStringList{nomeia});
    EXPECT_EQ(opcoes, 1);
    EXPECT_EQ(f.property(TForm1::kPropriedadeSituacao).toInt(), int(TForm1::seNadaAFazer));
  }
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA", "SERIE_NOTA_FISCAL = 'AJST'"), 1);
}

// In the work form, codes that name nothing stop "Executar" with one box naming them before the
// run asks or writes anything: a negative supplier typed in "Fornecedores" (a definitive run at the head
// office) and an unregistered entry transaction restored into the read-only field (a saved screen
// value), in the parts run and in the vehicles run; no invoice, no run files, a refused run.
TEST_F(ApuracaoDemoDefinitivaTest, CodigosQueNaoNomeiamNadaSaoRecusadosNoFormulario) {
  apl->SetEmpresa(1);
  apl->SetRevenda(1);
  apl->SetUsuario(1);
  TForm1 f(nullptr, con.get());
  f.show();
  ASSERT_TRUE(PreparaDefinitivaPecas(f));
  struct Caso {
    QLineEdit* campo;
    const char* texto;
    const char* mensagem;
  };
  const Caso casos[] = {{f.edtFornecedores, "-100", "Código inválido [-100] em Fornecedores."},
                        {f.edtTransEntradas, "'P0é'", "Código não cadastrado [P0é] em Transações de entrada."}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    f.edtFornecedores->clear();
    f.edtTransEntradas->clear();
    c.campo->setText(QString::fromUtf8(c.texto));
    dialogos->Clear();
    QTest::mouseClick(f.btnGerar, Qt::LeftButton);
    // No question about the "Classificações Fiscais" (none chosen) before the refusal.
    EXPECT_EQ(dialogos->Texts(), QStringList{QString::fromUtf8(c.mensagem)});
    EXPECT_EQ(f.property(TForm1::kPropriedadeSituacao).toInt(), int(TForm1::seRecusada));
    EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA", "SERIE_NOTA_FISCAL = 'AJST'"), 0);
    EXPECT_TRUE(QDir(pasta.path()).entryList({"Confere_SEFAZ_*", "LogSubstTribt_*"}, QDir::Files).isEmpty())
        << QDir(pasta.path()).entryList(QDir::Files).join(", ").toStdString();
  }
  // The vehicles trial with a transaction the register does not hold: the same.
  QTest::mouseClick(f.chkGeraDefinitiva, Qt::LeftButton);
  ASSERT_FALSE(f.chkGeraDefinitiva->isChecked());
  f.rdgPecVeic->SetItemIndex(1);
  f.rdgPecVeicClick();
  f.edtAliquota->setText("12,00");
  f.edtFornecedores->clear();
  f.edtTransEntradas->setText("'E10', 'X01'");
  dialogos->Clear();
  QTest::mouseClick(f.btnGerar, Qt::LeftButton);
  EXPECT_EQ(dialogos->Texts(), QStringList{QString::fromUtf8("Código não cadastrado [X01] em Transações de entrada.")});
  EXPECT_EQ(f.property(TForm1::kPropriedadeSituacao).toInt(), int(TForm1::seRecusada));
  EXPECT_TRUE(QDir(pasta.path()).entryList({"Confere_SEFAZ_*", "Apur_ICMSVeic*"}, QDir::Files).isEmpty())
      << QDir(pasta.path()).entryList(QDir::Files).join(", ").toStdString();
}

// The README's walk-through, typed into the work form as written there: a definitive run at the
// head office commits invoice nº 1 series "AJST", then a trial run at the branch; the run files
// go to the working folder.
TEST_F(ApuracaoDemoDefinitivaTest, RoteiroDoREADME) {
  apl->SetEmpresa(1);
  apl->SetRevenda(1);
  apl->SetUsuario(1);
  QTimer vigia;
  QStringList livros;  // each report shown: its title and its parts
  QObject::connect(&vigia, &QTimer::timeout, [&] {
    if (auto* f = qobject_cast<TfrmSRelInventarioItens*>(QApplication::activeModalWidget())) {
      livros << f->windowTitle().left(20) + ": " + QString::number(f->cds5->RecordCount());
      QTest::mouseClick(f->btnCancelar, Qt::LeftButton);
    }
  });
  vigia.start(0);
  TForm1 f(nullptr, con.get());
  f.show();
  ASSERT_EQ(f.edtCodRevenda->text(), "1");
  ASSERT_EQ(f.dtAnoMes->Text(), "01/07/2021");
  ASSERT_TRUE(PreparaDefinitivaPecas(f));
  dialogos->PushAnswer(mrYes);  // no NCM chosen: run anyway
  QTest::mouseClick(f.btnGerar, Qt::LeftButton);
  QStringList textos = dialogos->Texts();
  const QString concluido =
      "Processo Concluído! \n Foi gerada a N.F. de Ajuste nro.: 1\n Série: AJST\n Tipo Transação: A90";
  EXPECT_TRUE(textos.contains(concluido)) << textos.join(" | ").toStdString();
  QString total;
  for (const QString& t : textos)
    if (t.startsWith(" Valor Total do ICMS Calculado = ")) total = t;
  EXPECT_EQ(total, " Valor Total do ICMS Calculado = 83.651,64");
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA", "SERIE_NOTA_FISCAL = 'AJST' AND NUMERO_NOTA_FISCAL = 1"), 1);
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_ITEM", "SERIE_NOTA_FISCAL = 'AJST' AND NUMERO_NOTA_FISCAL = 1"), 287);
  const QStringList arquivos = QDir(pasta.path()).entryList(QDir::Files);
  EXPECT_EQ(arquivos.filter(QRegularExpression("^Confere_SEFAZ_SP_\\d{14}\\.(txt|csv)$")).size(), 2)
      << arquivos.join(", ").toStdString();
  EXPECT_TRUE(arquivos.contains("Apur_ICMS.XML"));

  // The branch: dealership 2, trial run.
  dialogos->Clear();
  f.edtCodRevenda->setText("2");
  QTest::mouseClick(f.chkGeraDefinitiva, Qt::LeftButton);
  ASSERT_FALSE(f.chkGeraDefinitiva->isChecked());
  QTest::qWait(1100);  // the files are named by the second the run starts
  dialogos->PushAnswer(mrYes);
  QTest::mouseClick(f.btnGerar, Qt::LeftButton);
  textos = dialogos->Texts();
  total.clear();
  for (const QString& t : textos)
    if (t.startsWith(" Valor Total do ICMS Calculado = ")) total = t;
  EXPECT_EQ(total, " Valor Total do ICMS Calculado = 4.684,68") << textos.join(" | ").toStdString();
  EXPECT_FALSE(f.Erro);
  EXPECT_EQ(QDir(pasta.path()).entryList({"Confere_SEFAZ_PR_*.csv"}, QDir::Files).size(), 1);
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA", "SERIE_NOTA_FISCAL = 'AJST'"), 1);

  // The branch's trial recreated the working files; the head office's switch kept its own, and
  // its book and no-ST list still print them.
  EXPECT_TRUE(QFile::exists(pasta.filePath("Apur_ICMS_E1_R1_20210701.XML")));
  EXPECT_TRUE(QFile::exists(pasta.filePath("Apur_ICMS_Grupo_E1_R1_20210701.XML")));
  EXPECT_TRUE(QFile::exists(pasta.filePath("Apur_ICMS_Execucao_E1_R1_20210701.txt")));
  EXPECT_FALSE(QFile::exists(pasta.filePath("Apur_ICMS_E1_R2_20210701.XML")));  // a trial keeps nothing
  TClientDataSet guardado;
  guardado.LoadFromFile(pasta.filePath("Apur_ICMS_E1_R1_20210701.XML"));
  const int pecasDaMatriz = guardado.RecordCount();
  EXPECT_GT(pecasDaMatriz, 0);
  dialogos->Clear();
  livros.clear();
  f.edtCodRevenda->setText("1");
  ASSERT_TRUE(f.btnRelInventario->isEnabled());
  QTest::mouseClick(f.btnRelInventario, Qt::LeftButton);
  QTest::mouseClick(f.btnRelMercSemST, Qt::LeftButton);
  textos = dialogos->Texts();
  EXPECT_EQ(textos, (QStringList{"Processo Encerrado", "Processo Encerrado"})) << textos.join(" | ").toStdString();
  EXPECT_EQ(livros, (QStringList{"Inventário de Itens: " + QString::number(pecasDaMatriz),
                                 "Mercadorias Recebida: " + QString::number(pecasDaMatriz)}))
      << livros.join(" | ").toStdString();
}

// The invoice writer takes the parts' exit tax codes from the run's selection instead of asking
// PegaCodTributacaoPeca part by part: on every part of the demo both give the same code.
TEST_F(ApuracaoDemoDefinitivaTest, CodigoDeSaidaDaSelecaoIgualAoDaBiblioteca) {
  apl->SetEmpresa(1);
  apl->SetRevenda(1);
  // Codes 10 and 60 in the demo; a part with another exit code shows the selection follows it.
  db->Exec("update PEC_ITEM_ESTOQUE set CODIGO_TRIBUTACAO_S = 0 where ITEM_ESTOQUE = 100007");
  TApuracaoPecas run(*con, Parametros(1, "SP", 1, false));
  const std::vector<TPecaApuracao> pecas = run.SelecionaPecas();
  ASSERT_EQ(pecas.size(), 300u);
  QSet<int> codigos;
  for (const TPecaApuracao& p : pecas) {
    double pis = 0, cofins = 0;
    EXPECT_EQ(p.CodigoTributacaoS, dm->PegaCodTributacaoPeca(QString::number(p.ItemEstoque), "S", pis, cofins))
        << p.ItemEstoque;
    codigos.insert(p.CodigoTributacaoS);
  }
  EXPECT_EQ(codigos, (QSet<int>{0, 10, 60}));
}

// The demo database with the general-functions module (the vehicle inventory SQL) and the vehicle
// module (its dataset carries the vehicle list), for the vehicles runs and swaps.
class ApuracaoDemoVeiculosTest : public FuncoesGeraisTeste {
 protected:
  std::unique_ptr<TestDatabase> CriaBanco() override {
    auto banco = TestDatabase::Create();
    QSqlDatabase c = banco->OpenConnection();
    QString erro;
    if (!TDbCreate::RunScriptDir(c, TDbCreate::DefaultDemoDir(), &erro)) throw std::runtime_error(erro.toStdString());
    return banco;
  }
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    veiculo = std::make_unique<TdmVeiculo>();
  }
  void TearDown() override {
    veiculo.reset();
    FuncoesGeraisTeste::TearDown();
  }
  std::unique_ptr<TdmVeiculo> veiculo;
};

// The README's walk-through goes on with the vehicles of both dealerships (trial runs and their
// books), the head office's definitive vehicles run and a trial after it, the vehicle swap at the
// head office, company 2's definitive parts run and its parts swap (its only dealership is in SP),
// typed into the work form as written there.
TEST_F(ApuracaoDemoVeiculosTest, RoteiroDoREADMEVeiculosETrocas) {
  apl->SetEmpresa(1);
  apl->SetRevenda(1);
  apl->SetUsuario(1);
  int livros = 0, livrosPecas = 0;
  QStringList veiculosNoLivro;
  QTimer vigia;
  QObject::connect(&vigia, &QTimer::timeout, [&] {
    if (auto* o = qobject_cast<TfrmSRelInventarioVeic*>(QApplication::activeModalWidget())) {
      ++livros;
      for (o->cds5->First(); !o->cds5->Eof(); o->cds5->Next())
        veiculosNoLivro << o->cds5->FieldByName("VEICULO")->AsString();
      QTest::mouseClick(o->btnCancelar, Qt::LeftButton);
    } else if (auto* p = qobject_cast<TfrmSRelInventarioItens*>(QApplication::activeModalWidget())) {
      ++livrosPecas;
      QTest::mouseClick(p->btnCancelar, Qt::LeftButton);
    }
  });
  vigia.start(0);
  TForm1 f(nullptr, con.get());
  f.show();
  const auto total = [&] {
    for (const QString& t : dialogos->Texts())
      if (t.startsWith(" Valor Total do ICMS Calculado = ")) return t;
    return QString();
  };
  const auto revenda = [&](const QString& empresa, const QString& rev) {
    f.edtCodEmpresa->setText(empresa);
    emit f.edtCodEmpresa->editingFinished();
    f.edtCodRevenda->setText(rev);
    emit f.edtCodRevenda->editingFinished();
  };
  const auto escolhe = [](QComboBox* c, const QString& texto) {
    const int i = c->findText(texto);
    c->setCurrentIndex(i);
    return i >= 0;
  };
  // A definitive run as the README types it: "Geração Definitiva" checked, the transaction, the
  // department and "RODOVIARIO", "Executar" and "Sim"; then unchecked again. False when a list
  // lacks the item.
  const auto definitiva = [&](const char* transacao, const char* departamento) {
    QTest::qWait(1100);  // the files are named by the second the run starts
    QTest::mouseClick(f.chkGeraDefinitiva, Qt::LeftButton);
    f.edtCodTransacao->setText(transacao);
    f.edtCodTransacaoExit();
    const bool escolheu = escolhe(f.dblckDepartamento, departamento) && escolhe(f.dblckViaTransporte, "RODOVIARIO");
    dialogos->Clear();
    dialogos->PushAnswer(mrYes);
    if (escolheu) QTest::mouseClick(f.btnGerar, Qt::LeftButton);
    QTest::mouseClick(f.chkGeraDefinitiva, Qt::LeftButton);
    return escolheu && !f.chkGeraDefinitiva->isChecked();
  };
  // Step 4 (RoteiroDoREADME): the head office's parts, definitive, invoice nº 1 of series AJST.
  f.edtAliquota->setText("18,00");
  ASSERT_TRUE(definitiva("A90", "PECAS BALCAO"));
  ASSERT_EQ(db->Count("FAT_MOVIMENTO_CAPA", "SERIE_NOTA_FISCAL = 'AJST' and TIPO_TRANSACAO = 'A90'"), 1)
      << dialogos->Texts().join(" | ").toStdString();
  // Step 8: the branch's vehicles, trial run.
  f.rdgPecVeic->SetItemIndex(1);
  f.rdgPecVeicClick();
  revenda("1", "2");
  f.edtAliquota->setText("12,00");
  f.RdgTipoVeiculo->SetItemIndex(2);  // "Todos"
  ASSERT_FALSE(f.chkGeraDefinitiva->isChecked());
  dialogos->Clear();
  dialogos->PushAnswer(mrYes);  // no NCM chosen: run anyway
  QTest::mouseClick(f.btnGerar, Qt::LeftButton);
  EXPECT_EQ(total(), " Valor Total do ICMS Calculado = 13.200,00") << dialogos->Texts().join(" | ").toStdString();
  EXPECT_EQ(livros, 1);
  EXPECT_EQ(veiculosNoLivro, (QStringList{"2001", "2002"}));
  // Step 9: the head office's: 1003 was sold on the base date, the cancelled note of 1004 does not count.
  revenda("1", "1");
  QTest::qWait(1100);  // the files are named by the second the run starts
  veiculosNoLivro.clear();
  dialogos->Clear();
  dialogos->PushAnswer(mrYes);
  QTest::mouseClick(f.btnGerar, Qt::LeftButton);
  EXPECT_EQ(total(), " Valor Total do ICMS Calculado = 20.040,00") << dialogos->Texts().join(" | ").toStdString();
  EXPECT_EQ(livros, 2);
  EXPECT_EQ(veiculosNoLivro, (QStringList{"1001", "1004", "1002"}));
  // Its book again from the button.
  veiculosNoLivro.clear();
  dialogos->Clear();
  QTest::mouseClick(f.btnRelInventarioVeic, Qt::LeftButton);
  EXPECT_EQ(livros, 3);
  EXPECT_EQ(dialogos->Texts(), QStringList{"Processo Encerrado"});
  // Step 10: the head office's vehicles, definitive: invoice nº 2 of series AJST (after the parts
  // invoice of step 4) with the trial's credit, 11,400.00 + 8,640.00 = 20,040.00; the new costs
  // 68,600.00 and 51,360.00.
  ASSERT_TRUE(definitiva("A91", "VEICULOS NOVOS"));
  EXPECT_EQ(total(), " Valor Total do ICMS Calculado = 20.040,00") << dialogos->Texts().join(" | ").toStdString();
  EXPECT_TRUE(dialogos->Texts().contains(
      "Processo Concluído! \n Foi gerada a N.F. de Ajuste nro.: 2\n Série: AJST\n Tipo Transação: A91"))
      << dialogos->Texts().join(" | ").toStdString();
  EXPECT_EQ(livros, 4);
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_VEICULO", "TIPO_TRANSACAO = 'A91' and SERIE_NOTA_FISCAL = 'AJST'"), 2);
  EXPECT_DOUBLE_EQ(
      db->Scalar("select VAL_CUSTO_CONTABIL from VEI_VEICULO where EMPRESA = 1 and VEICULO = 1001").toDouble(), 68600);
  EXPECT_DOUBLE_EQ(
      db->Scalar("select VAL_CUSTO_CONTABIL from VEI_VEICULO where EMPRESA = 1 and VEICULO = 1004").toDouble(), 51360);
  // A trial after it shows only the box naming that invoice, and no book.
  QTest::qWait(1100);
  dialogos->Clear();
  dialogos->PushAnswer(mrYes);
  QTest::mouseClick(f.btnGerar, Qt::LeftButton);
  QStringList textos = dialogos->Texts();
  ASSERT_FALSE(textos.isEmpty());
  textos.removeFirst();  // the question about the "Classificações Fiscais"
  EXPECT_EQ(textos, QStringList{QString::fromUtf8(
                        "A troca de tributação desta empresa e revenda já foi feita: 2 veículos selecionados já "
                        "constam em N.F. de Ajuste de Inventário de execução anterior (nro./série: 2/AJST) e foram "
                        "desconsiderados; os demais não têm ICMS a apurar.")});
  EXPECT_EQ(livros, 4);
  EXPECT_EQ(f.property(TForm1::kPropriedadeSituacao).toInt(), int(TForm1::seNadaAFazer));
  // Step 11: the vehicle swap at the head office, ST code 60 to 0.
  f.PgePrincipal->setCurrentWidget(f.tsCodTribVeic);
  ASSERT_TRUE(escolhe(f.LcCodTribAntVeic[0], "ICMS COBRADO ANTERIORMENTE POR ST"));
  ASSERT_TRUE(escolhe(f.LcCodTribNovVeic[0], "TRIBUTADA INTEGRALMENTE"));
  ASSERT_TRUE(f.btnTrocarCodigosdeTributVeic->isEnabled());
  dialogos->Clear();
  dialogos->PushAnswer(mrYes);
  QTest::mouseClick(f.btnTrocarCodigosdeTributVeic, Qt::LeftButton);
  EXPECT_EQ(dialogos->Texts().value(dialogos->Texts().size() - 1), "Troca dos códigos de tributação realizada com sucesso em 3 veículo(s)!")
      << dialogos->Texts().join(" | ").toStdString();
  EXPECT_EQ(db->Count("VEI_VEICULO", "EMPRESA = 1 and TRIBUTA_VEICULO = 0 and TRIBUTA_FRETE = 0"), 3);
  EXPECT_EQ(db->Count("VEI_VEICULO", "EMPRESA = 1 and TRIBUTA_VEICULO = 60"), 3);  // 1003 sold, the branch's two

  // Step 12: company 2's parts, definitive: its ten parts have no entry note and take their
  // average cost, 18% of 3 x (25 + I) for I = 1 to 10: 0.54 x 305 = 164.70 (each part's ICMS
  // exact to the cent), invoice nº 1 of its own series AJST.
  f.rdgPecVeic->SetItemIndex(0);
  f.rdgPecVeicClick();
  f.PgePrincipal->setCurrentWidget(f.tsPecas);
  revenda("2", "1");
  f.edtAliquota->setText("18,00");
  ASSERT_TRUE(definitiva("A90", "PECAS INTERIOR"));
  EXPECT_EQ(total(), " Valor Total do ICMS Calculado = 164,70") << dialogos->Texts().join(" | ").toStdString();
  EXPECT_TRUE(dialogos->Texts().contains(
      "Processo Concluído! \n Foi gerada a N.F. de Ajuste nro.: 1\n Série: AJST\n Tipo Transação: A90"))
      << dialogos->Texts().join(" | ").toStdString();
  EXPECT_EQ(livrosPecas, 2);
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_ITEM", "EMPRESA = 2 and SERIE_NOTA_FISCAL = 'AJST' and TIPO_TRANSACAO = 'A90'"),
            10);
  EXPECT_DOUBLE_EQ(db->Scalar("select sum(VAL_ESTOQUE) from PEC_ITEM_REVENDA where EMPRESA = 2").toDouble(),
                   915 - 164.70);
  // Step 13: the parts swap is closed for company 1 (SP and PR) and open for company 2 (SP only).
  revenda("1", "1");
  f.PgePrincipal->setCurrentWidget(f.tsCodTribPecas);
  EXPECT_FALSE(f.btnTrocarCodigosdeTribut->isEnabled());
  f.PgePrincipal->setCurrentWidget(f.tsPecas);
  revenda("2", "1");
  f.PgePrincipal->setCurrentWidget(f.tsCodTribPecas);
  ASSERT_TRUE(f.btnTrocarCodigosdeTribut->isEnabled());
  // The parts pairs list each code beside its description: the user picks the row of the
  // description, and the closed box shows its code.
  const auto escolheNaLista = [](QComboBox* c, const QString& descricao, const QString& codigo) {
    const QModelIndexList linha =
        c->model()->match(c->model()->index(0, 1), Qt::DisplayRole, descricao, 1, Qt::MatchExactly);
    c->setCurrentIndex(linha.isEmpty() ? -1 : linha.first().row());
    return !linha.isEmpty() && c->currentText() == codigo;
  };
  ASSERT_TRUE(escolheNaLista(f.LcCodTribAnt[0], "ICMS COBRADO ANTERIORMENTE POR ST", "60"));
  ASSERT_TRUE(escolheNaLista(f.LcCodTribNov[0], "TRIBUTADA INTEGRALMENTE", "0"));
  ASSERT_TRUE(escolheNaLista(f.LcCodTribAnt[5], "ICMS COBRADO ANTERIORMENTE POR ST", "60"));
  ASSERT_TRUE(escolheNaLista(f.LcCodTribNov[5], "TRIBUTADA INTEGRALMENTE", "0"));
  dialogos->Clear();
  dialogos->PushAnswer(mrYes);
  QTest::mouseClick(f.btnTrocarCodigosdeTribut, Qt::LeftButton);
  EXPECT_EQ(dialogos->Texts().value(dialogos->Texts().size() - 1), "Troca dos códigos de tributação realizada com sucesso!")
      << dialogos->Texts().join(" | ").toStdString();
  EXPECT_EQ(db->Count("PEC_ITEM_ESTOQUE", "EMPRESA = 2 and CODIGO_TRIBUTACAO_E = 0 and CODIGO_TRIBUTACAO_S = 0"), 10);
  EXPECT_EQ(db->Count("PEC_ITEM_ESTOQUE", "EMPRESA = 1 and CODIGO_TRIBUTACAO_S = 0"), 0);
}

// Company 2 has no vehicles department: its definitive vehicles run says so, not that the
// department was not chosen (the text that stays for a list that has items).
TEST_F(ApuracaoDemoVeiculosTest, DefinitivaSemDepartamentoDoTipoDizQueARevendaNaoTem) {
  apl->SetEmpresa(1);
  apl->SetRevenda(1);
  apl->SetUsuario(1);
  TForm1 f(nullptr, con.get());
  f.show();
  f.rdgPecVeic->SetItemIndex(1);
  f.rdgPecVeicClick();
  f.edtCodEmpresa->setText("2");
  emit f.edtCodEmpresa->editingFinished();
  f.edtCodRevenda->setText("1");
  emit f.edtCodRevenda->editingFinished();
  f.edtAliquota->setText("12,00");
  QTest::mouseClick(f.chkGeraDefinitiva, Qt::LeftButton);
  f.edtCodTransacao->setText("A91");
  f.edtCodTransacaoExit();
  const int i = f.dblckViaTransporte->findText("RODOVIARIO");
  f.dblckViaTransporte->setCurrentIndex(i);
  dialogos->Clear();
  QTest::mouseClick(f.btnGerar, Qt::LeftButton);
  EXPECT_EQ(dialogos->Texts(), QStringList{QString::fromUtf8(
                                   "Atenção, a Empresa 2 / Revenda 1 não tem Departamento de Veículos cadastrado para "
                                   "gerar a Nota Fiscal de Ajuste de Inventário! Cadastre um departamento de Veículos "
                                   "(identificação \"V\") desta revenda.")})
      << dialogos->Texts().join(" | ").toStdString();
  EXPECT_EQ(f.property(TForm1::kPropriedadeSituacao).toInt(), int(TForm1::seRecusada));
  // At the head office, which has one, an empty choice is told as such.
  f.edtCodEmpresa->setText("1");
  emit f.edtCodEmpresa->editingFinished();
  f.edtCodTransacao->setText("A91");
  f.edtCodTransacaoExit();
  f.dblckViaTransporte->setCurrentIndex(f.dblckViaTransporte->findText("RODOVIARIO"));
  dialogos->Clear();
  QTest::mouseClick(f.btnGerar, Qt::LeftButton);
  EXPECT_EQ(dialogos->Texts(), QStringList{QString::fromUtf8(
                                   "Atenção, você não informou o Departamento para gerar a Nota Fiscal de Ajuste de "
                                   "Inventário!")})
      << dialogos->Texts().join(" | ").toStdString();
}

// The head office's books show its state registration.
TEST_F(ApuracaoDemoDefinitivaTest, MatrizTemInscricaoEstadual) {
  EXPECT_EQ(db->Scalar("select INSC_ESTADUAL from GER_REVENDA where EMPRESA = 1 and REVENDA = 1").toString(),
            "110222336012");
}

}  // namespace
