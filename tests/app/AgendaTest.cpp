// A scheduled run (/PRO= with /MEN=) of the work form on the demo dealership: the agenda saved from
// the form is restored, its dates moved, the trial run goes through with nobody answering its
// boxes (they go to the unattended log), the run's files are written, the agenda stored again
// and the program ends.
#include <QCheckBox>
#include <QDate>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <cstdlib>

#include "controls/DBLookupComboBox.h"
#include "controls/DatePicker.h"
#include "controls/EditNumero.h"
#include "finance/dmIntegracaoContabil.h"
#include "finance/dmIntegracaoContabilServer.h"
#include "general/dmGeral.h"
#include "general/dmGeralBD.h"
#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/libs/ZbFuncoesGerais01/ZbFuncoesGerais01.h"
#include "taxswitch/Form1.h"
#include "tests/app/ShellTeste.h"
#include "tests/general/SelPecaTeste.h"

using AgendaShell = ShellTeste;

TEST_F(AgendaShell, ScheduledTrialRunOfTheWorkFormRestoresRunsAndStoresItsAgenda) {
  // The user saves the schedule of the work form (menu 982000, counter 5).
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  auto* form = dynamic_cast<TForm1*>(menu->Form1());
  ASSERT_NE(form, nullptr);
  const TDateTime corte = form->dtAnoMes->Date();
  form->edtAliquota->setText("17,00");
  form->edtClassFiscais->setText("");
  ASSERT_NE(dmFuncoesGerais, nullptr);
  dmFuncoesGerais->GravaAgenda(form, form, true, 5, 982000, "btnGerar");
  ASSERT_EQ(db->Count("GER_AGENDAMENTO", "MENU = 982000 and CONTADOR = 5"), 1);
  EXPECT_EQ(db->Scalar("select FORMULARIO || '/' || PANEL || '/' || BOTAO || '/' || FREQUENCIA || '/' || PERIODO || "
                       "'/' || SITUACAO from GER_AGENDAMENTO where CONTADOR = 5")
                .toString(),
            "Form1/Form1/btnGerar/M/AU/A");
  EXPECT_EQ(db->Scalar("select DIRETORIO from GER_AGENDAMENTO where CONTADOR = 5").toString(), pasta.path()) << "the working folder";
  const QString salvo = db->Scalar("select CONFIGURACAO from GER_AGENDAMENTO where CONTADOR = 5").toString();
  EXPECT_TRUE(salvo.contains("edtAliquota||17,00;;")) << salvo.toStdString();
  // The last run was three days ago; the schedule's preset moves the dates by the elapsed days.
  db->Exec("update GER_AGENDAMENTO set PERIODO = 'AU', ULTIMA_GERACAO = ?, PROCESSO = 77 where CONTADOR = 5",
           {QDateTime::currentDateTime().addDays(-3)});
  menu.reset();
  dialogos->Clear();
  // The schedule's rate differs from what the form's saved screen values hold, so the run shows
  // which of the two it was given.
  QString agendado = salvo;
  agendado.replace("edtAliquota||17,00;;", "edtAliquota||18,00;;");
  db->Exec("update GER_AGENDAMENTO set CONFIGURACAO = ? where CONTADOR = 5", {agendado});

  // The scheduled run.
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo", "/PRO=5", "/MEN=982000"}));
  EXPECT_TRUE(menu->Encerrado());
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(dialogos->CallCount(), 0) << "no box waits for a click: " << dialogos->Texts().join("|").toStdString();
  EXPECT_EQ(Aplicacao->ProcessoAgenda(), 77);
  EXPECT_EQ(menu->CodigoSaida(), csNormal) << LogLogin().toStdString();
  // The trial run wrote its files.
  const QStringList logs = QDir(pasta.path()).entryList({"Confere_SEFAZ_*.txt"}, QDir::Files);
  ASSERT_EQ(logs.size(), 1) << LogLogin().toStdString();
  QFile log(pasta.path() + "/" + logs[0]);
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString texto = QString::fromUtf8(log.readAll());
  EXPECT_TRUE(texto.contains(QString::fromUtf8("Geração Definitiva do Arquivo?  NÃO"))) << texto.toStdString();
  EXPECT_TRUE(texto.contains(QString::fromUtf8(" % da Alíquota do ICMS: 18,00"))) << "the restored agenda's rate";
  EXPECT_TRUE(texto.contains("Data Base  para calcular o Novo Estoque Inicial : " +
                             FormatDateTime("dd/mm/yyyy", corte + 3)))
      << "the moved date";
  // Its boxes went to the unattended log, answered as their default button.
  const QString unattended = LogLogin();
  EXPECT_TRUE(unattended.contains(QString::fromUtf8("Classificações Fiscais"))) << unattended.toStdString();
  EXPECT_TRUE(unattended.contains("Valor Total do ICMS Calculado = ")) << unattended.toStdString();
  EXPECT_TRUE(
      unattended.contains(QString::fromUtf8("Confirmação: Atenção, você não informou as Classificações "
                                            "Fiscais a serem consideradas neste processo! Confirma")))
      << "one line per box";
  // The agenda was stored again with the moved date, and the run's time recorded.
  const QString depois = db->Scalar("select CONFIGURACAO from GER_AGENDAMENTO where CONTADOR = 5").toString();
  EXPECT_TRUE(depois.contains("dtAnoMes||" + FormatDateTime("dd/mm/yyyy", corte + 3) + ";;")) << depois.toStdString();
  EXPECT_TRUE(depois.contains("edtAliquota||18,00;;")) << depois.toStdString();
  EXPECT_EQ(db->Count("GER_AGENDAMENTO", "MENU = 982000 and CONTADOR = 5"), 1) << "stored on its own row";
  EXPECT_GE(db->Scalar("select ULTIMA_GERACAO from GER_AGENDAMENTO where CONTADOR = 5").toDateTime(),
            QDateTime::currentDateTime().addSecs(-120));
}

using FuncoesGeraisShell = ShellTeste;

TEST_F(FuncoesGeraisShell, LoginRunsTheFourDecimalsAndVersionSteps) {
  db->Exec("update GER_REVENDA set USAR_4DECIMAIS_PECAS = 'S'");
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  ASSERT_NE(dmFuncoesGerais, nullptr);
  EXPECT_TRUE(dmFuncoesGerais->Servidor()->bPvUtiliza4DecimaisPecas);
  // The version check reported the running program (upper-cased file name) for the user.
  EXPECT_EQ(db->Count("GER_VERSAO_PROGRAMA", "PROGRAMA = 'TEST_APP' and USUARIO = ?", {Aplicacao->Usuario()}), 1);
  // The change audit of the general registers and of the numbering register is the module's.
  ASSERT_NE(dmGeralBD, nullptr);
  EXPECT_TRUE(static_cast<bool>(dmGeralBD->GravaLogAlteracao));
  EXPECT_TRUE(static_cast<bool>(dmGeralBD->UtilizaPoliticaOrigemPercentual));
  EXPECT_TRUE(static_cast<bool>(dmGeral->GravaLogNumerador));
  EXPECT_TRUE(static_cast<bool>(dmGeral->GravaLogAlteracao));
  EXPECT_TRUE(static_cast<bool>(dmGeral->EmpresasDuplicacao));
  // The NF-e services are connected to the general functions, and the accounting module is up.
  EXPECT_TRUE(dmFuncoesGerais->Servidor()->ServicosNFeLigados());
  EXPECT_TRUE(static_cast<bool>(dmFuncoesGerais->ConsultaSituacaoChaveAcesso));
  ASSERT_NE(dmIntegracaoContabil, nullptr);
  EXPECT_EQ(dmIntegracaoContabilServer, dmIntegracaoContabil->Servidor());
}

// A web-build version check that fails is written to the error log by the general functions: the
// row carries the session's processing date, not the machine's day.
TEST_F(FuncoesGeraisShell, AFailedWebVersionCheckIsLoggedOnTheProcessingDate) {
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  ASSERT_NE(dmGeral, nullptr);
  const QDate processamento = QDate::currentDate().addDays(-40);
  Aplicacao->SetDataProcessamento(EncodeDate(processamento.year(), processamento.month(), processamento.day()));
  const int antes = db->Count("GER_LOG_ERRO");
  EXPECT_FALSE(dmGeral->QuarnKovoWebDesatualizado());
  ASSERT_EQ(db->Count("GER_LOG_ERRO"), antes + 1);
  const QString mensagem =
      QString::fromUtf8("Não foi possível verificar a versão do Quarn Kovo Web na abertura do programa.");
  EXPECT_EQ(db->Count("GER_LOG_ERRO", "FORMULARIO = 'udmGeral' and QUARN_KOVO = 'N' and MENSAGEM = ? and USUARIO = ?",
                      {mensagem, Aplicacao->Usuario()}),
            1);
  EXPECT_EQ(db->Scalar("select DTA_ERRO from GER_LOG_ERRO where FORMULARIO = 'udmGeral'").toDateTime().date(),
            processamento);
}

// The parts picker list opened through its module after start-up: each row is priced with its
// origin's percentage from the parts parameters (imported 12 %, national 5 %).
TEST_F(FuncoesGeraisShell, ThePartsPickerPricesEachRowWithItsOriginsPercentage) {
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  ASSERT_NE(dmGeralBD, nullptr);
  const int empresa = Aplicacao->Empresa(), revenda = Aplicacao->Revenda();
  db->Exec(
      "update PEC_PARAMETRO set UTILIZA_POLT_DEPTO_ABC = 'S', UTILIZA_POLITICA_ORIGEM_PC_IT = 'S', "
      "PER_ORIGEM_IMPORTADO_PC_IT = 12, PER_ORIGEM_NACIONAL_PC_IT = 5 where EMPRESA = ? and REVENDA = ?",
      {empresa, revenda});
  const struct {
    int Item;
    const char* Origem;
    double Preco, PrecoReal;
  } pecas[] = {{990001, "I", 100.0, 112.0}, {990002, "N", 50.0, 52.5}};
  for (const auto& p : pecas) {
    db->Exec(
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, DES_ITEM_ESTOQUE, "
        "PRECO_PUBLICO_ATUAL, ORIGEM_PECA, SITUACAO, DRT_MBB) values (?, ?, ?, 'PECA', ?, ?, 'A', 'S')",
        {empresa, p.Item, QString::number(p.Item), p.Preco, QString::fromLatin1(p.Origem)});
    db->Exec("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL) values (?, ?, ?, 0)",
             {empresa, revenda, p.Item});
  }
  TClientDataSet& cds = *dmGeralBD->cdsSelPeca;
  cds.Close();
  cds.SetCommandText(ComandoSelPeca(empresa, revenda, QStringLiteral("PIE.ITEM_ESTOQUE >= 990001")));
  cds.Open();
  ASSERT_EQ(cds.RecordCount(), 2);
  for (const auto& p : pecas) {
    SCOPED_TRACE(p.Origem);
    ASSERT_TRUE(cds.Locate("ITEM_ESTOQUE", QVariant(p.Item)));
    EXPECT_EQ(cds.FieldByName("ORIGEM_PECA")->AsString(), QString::fromLatin1(p.Origem));
    EXPECT_EQ(cds.FieldByName("DRT_MBB")->AsString().trimmed(), "Sim");
    EXPECT_NEAR(cds.FieldByName("PRECO_REAL")->AsFloat(), p.PrecoReal, 1e-9);
  }
  cds.Close();
}

TEST_F(FuncoesGeraisShell, DatabaseNewerThanTheLibraryEndsTheStart) {
  db->Exec("insert into GER_DBVERSAO (VERSAO, ATUALIZADO) values ('99.5', 'S')");
  EXPECT_FALSE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  EXPECT_TRUE(menu->Encerrado());
  EXPECT_EQ(dmFuncoesGerais, nullptr);
  const QString esperado = QString::fromUtf8("Versão da DLL ZbFuncoesGerais01.dll " ZBFUNCOESGERAIS01_VERSAO
                                             " incompatível com banco versão 99.5");
  EXPECT_TRUE(dialogos->Texts().contains(esperado)) << dialogos->Texts().join(" | ").toStdString();
  // An error box with one OK button; the modules after it in the start-up order are not created.
  for (const TDialogCall& c : dialogos->Calls)
    if (c.Text == esperado) {
      EXPECT_EQ(c.Type, mtError);
      EXPECT_EQ(c.Buttons, mbOKOnly);
    }
  EXPECT_FALSE(menu->ModulosCriados().contains("TdmFuncoesGerais"));
  EXPECT_FALSE(menu->ModulosCriados().contains("TdmGeralBD"));
}

TEST_F(FuncoesGeraisShell, EditOfAGeneralRegisterIsAuditedOrRefusedWithItsAudit) {
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  ASSERT_NE(dmGeralBD, nullptr);
  db->Exec(
      "insert into GER_OBJETIVO_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, ANO_MES, VAL_OBJETIVO_PECAS) "
      "values (1, 1, 3, 202601, 1000)");
  TClientDataSet& cds = *dmGeralBD->cdsObjetivoDepartamento;
  cds.Close();
  cds.SetCommandText("select * from GER_OBJETIVO_DEPARTAMENTO where EMPRESA = 1");
  cds.Open();
  const int antes = db->Count("GER_LOG_CADASTROS");
  cds.Edit();
  cds.FieldByName("VAL_OBJETIVO_PECAS")->SetAsFloat(1250);
  cds.Post();
  EXPECT_EQ(db->Scalar("select VAL_OBJETIVO_PECAS from GER_OBJETIVO_DEPARTAMENTO").toDouble(), 1250.0);
  ASSERT_EQ(db->Count("GER_LOG_CADASTROS"), antes + 1);
  // The header: the session's company, dealership and user, the time, the kind, the table.
  const int numero = db->Scalar("select max(LOG_CADASTROS) from GER_LOG_CADASTROS").toInt();
  const auto cab = [&](const char* coluna) {
    return db->Scalar(QStringLiteral("select %1 from GER_LOG_CADASTROS where LOG_CADASTROS = ?").arg(coluna),
                      {numero});
  };
  EXPECT_EQ(cab("EMPRESA").toInt(), Aplicacao->Empresa());
  EXPECT_EQ(cab("REVENDA").toInt(), Aplicacao->Revenda());
  EXPECT_EQ(cab("USUARIO").toInt(), Aplicacao->Usuario());
  EXPECT_LT(std::abs(cab("DTA_ALTERACAO").toDateTime().secsTo(QDateTime::currentDateTime())), 24 * 3600);
  EXPECT_EQ(cab("TIPO_ALTERACAO").toString().trimmed(), "A");
  EXPECT_EQ(cab("TABELA").toString().trimmed(), "GER_OBJETIVO_DEPARTAMENTO");
  // Its one item: the field, old and new values and the key.
  ASSERT_EQ(db->Count("GER_LOG_CADASTROS_ITENS", "LOG_CADASTROS = ?", {numero}), 1);
  const auto item = [&](const char* coluna) {
    return db->Scalar(QStringLiteral("select %1 from GER_LOG_CADASTROS_ITENS where LOG_CADASTROS = ?").arg(coluna),
                      {numero})
        .toString();
  };
  EXPECT_EQ(item("CAMPO").trimmed(), "VAL_OBJETIVO_PECAS");
  EXPECT_EQ(item("VALOR_ANTERIOR"), TField::ValueToString(1000.0, ftBCD));
  EXPECT_EQ(item("VALOR_ATUAL"), TField::ValueToString(1250.0, ftBCD));
  EXPECT_EQ(item("CONTEUDO_CHAVE"), "1-1-3-202601");

  // The audit cannot be written: the edit is refused with a clear error and nothing is kept.
  db->Exec("alter table GER_LOG_CADASTROS_ITENS add constraint CK_TESTE_FALHA check (VALOR_ATUAL <> '999')");
  cds.Edit();
  cds.FieldByName("VAL_OBJETIVO_PECAS")->SetAsFloat(999);
  try {
    cds.Post();
    ADD_FAILURE() << "the post went through";
  } catch (const EGravaLogAlteracao& e) {
    EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8("Não foi possível gravar o log de alteração do cadastro")))
        << e.Message().toStdString();
  }
  cds.Cancel();
  EXPECT_EQ(db->Scalar("select VAL_OBJETIVO_PECAS from GER_OBJETIVO_DEPARTAMENTO").toDouble(), 1250.0);
  EXPECT_EQ(db->Count("GER_LOG_CADASTROS"), antes + 1) << "no header without its items";
}

// The demo's schedule: the head office's trial run, started as a scheduler starts it; then the
// same row given a selection that finds nothing and a rate the checks refuse. Each start ends
// with the code of how its run ended and says why in the unattended log.
TEST_F(AgendaShell, TheDemosScheduleEndsWithTheCodeOfItsRun) {
  const QString salvo =
      db->Scalar("select CONFIGURACAO from GER_AGENDAMENTO where MENU = 982000 and CONTADOR = 1").toString();
  ASSERT_FALSE(salvo.isEmpty());
  {
    // The row holds what the form saves for those values.
    ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
    auto* form = dynamic_cast<TForm1*>(menu->Form1());
    ASSERT_NE(form, nullptr);
    form->edtAliquota->setText("18,00");
    form->edtClassFiscais->setText("");
    dmFuncoesGerais->GravaAgenda(form, form, true, 99, 982000, "btnGerar");
    EXPECT_EQ(db->Scalar("select CONFIGURACAO from GER_AGENDAMENTO where CONTADOR = 99").toString(), salvo);
    menu.reset();
  }
  struct Caso {
    const char* De;
    const char* Para;
    TCodigoSaida Codigo;
    const char* Log;
  };
  const Caso casos[] = {
      {"", "", csNormal, " Valor Total do ICMS Calculado = 83.651,64"},
      {"edtClassFiscais||;;", "edtClassFiscais||99999999;;", csNadaAFazer, "Não foram encontradas peças!"},
      {"edtAliquota||18,00;;", "edtAliquota||;;", csExecucaoRecusada, "É preciso informar a Alíquota de ICMS!"},
      // Codes that name nothing (a saved value the user cannot type in the read-only field too).
      {"edtFornecedores||;;", "edtFornecedores||-100;;", csExecucaoRecusada, "Código inválido [-100] em Fornecedores."},
      {"edtTransEntradas||;;", "edtTransEntradas||'P0é';;", csExecucaoRecusada,
       "Código não cadastrado [P0é] em Transações de entrada."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Para);
    QString config = salvo;
    config.replace(QString::fromUtf8(c.De), QString::fromUtf8(c.Para));
    db->Exec("update GER_AGENDAMENTO set CONFIGURACAO = ? where CONTADOR = 1", {config});
    QFile::remove(pasta.path() + QStringLiteral("/logsavrel.txt"));
    ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo", "/PRO=1", "/MEN=982000"}));
    EXPECT_TRUE(menu->Encerrado());
    EXPECT_EQ(menu->CodigoSaida(), c.Codigo) << LogLogin().toStdString();
    EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join("|").toStdString();
    EXPECT_TRUE(LogLogin().contains(QString::fromUtf8(c.Log))) << LogLogin().toStdString();
    menu.reset();
  }
  EXPECT_FALSE(db->Scalar("select ULTIMA_GERACAO from GER_AGENDAMENTO where CONTADOR = 1").isNull());
  EXPECT_EQ(db->Count("GER_APURACAO_NOTA"), 0) << "trial runs";
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA", "SERIE_NOTA_FISCAL = 'AJST'"), 0);
}

// The head office's definitive run saved as a schedule and started twice, as a monthly schedule
// does: the first switches and issues its invoice; the second issues nothing, names the first's
// invoice and ends with the code of a run that had nothing to do.
TEST_F(AgendaShell, ScheduledDefinitiveRunsSwitchOnceAndTheNextHasNothingToDo) {
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  {
    auto* form = dynamic_cast<TForm1*>(menu->Form1());
    ASSERT_NE(form, nullptr);
    form->edtAliquota->setText("18,00");
    form->edtClassFiscais->setText("");
    form->chkGeraDefinitiva->setChecked(true);
    form->chkGeraDefinitivaClick();
    form->edtCodTransacao->setText("A90");
    form->edtCodTransacaoExit();
    const auto escolhe = [](QComboBox* c, const QString& texto) {
      const int i = c->findText(texto, Qt::MatchContains);
      c->setCurrentIndex(i);
      return i >= 0;
    };
    ASSERT_TRUE(escolhe(form->dblckDepartamento, "PECAS BALCAO"));
    ASSERT_TRUE(escolhe(form->dblckViaTransporte, "RODOVIARIO"));
    dmFuncoesGerais->GravaAgenda(form, form, true, 2, 982000, "btnGerar");
  }
  menu.reset();
  const TCodigoSaida codigos[] = {csNormal, csNadaAFazer};
  const QString nomeia = QString::fromUtf8("Ajuste de Inventário de execução anterior (nro./série: 1/AJST)");
  for (int execucao = 0; execucao < 2; ++execucao) {
    SCOPED_TRACE(execucao + 1);
    QFile::remove(pasta.path() + QStringLiteral("/logsavrel.txt"));
    ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo", "/PRO=2", "/MEN=982000"}));
    EXPECT_TRUE(menu->Encerrado());
    EXPECT_EQ(menu->CodigoSaida(), codigos[execucao]) << LogLogin().toStdString();
    EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join("|").toStdString();
    const QString log = LogLogin();
    if (execucao == 0) {
      EXPECT_TRUE(log.contains(" Valor Total do ICMS Calculado = 83.651,64")) << log.toStdString();
      EXPECT_TRUE(log.contains("Foi gerada a N.F. de Ajuste nro.: 1")) << log.toStdString();
    } else {
      EXPECT_FALSE(log.contains("Foi gerada a N.F. de Ajuste")) << log.toStdString();
      EXPECT_TRUE(log.contains(nomeia)) << log.toStdString();
    }
    // One invoice, the first run's, with its lines; nothing else numbered.
    EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA", "SERIE_NOTA_FISCAL = 'AJST'"), 1);
    EXPECT_EQ(db->Count("GER_APURACAO_NOTA"), 1);
    menu.reset();
  }
  // The demo's scheduled trial after the switch says so once, and only that: the naming box is the
  // last line of its log, after the "Classificações Fiscais" question; it had nothing to do.
  QFile::remove(pasta.path() + QStringLiteral("/logsavrel.txt"));
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo", "/PRO=1", "/MEN=982000"}));
  EXPECT_TRUE(menu->Encerrado());
  EXPECT_EQ(menu->CodigoSaida(), csNadaAFazer) << LogLogin().toStdString();
  const QStringList linhas = LogLogin().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  QStringList daExecucao;  // the lines from the question on
  for (const QString& l : linhas)
    if (!daExecucao.isEmpty() || l.contains(QString::fromUtf8("Classificações Fiscais"))) daExecucao << l;
  ASSERT_GE(daExecucao.size(), 2) << LogLogin().toStdString();
  EXPECT_TRUE(daExecucao.last().contains(nomeia)) << LogLogin().toStdString();
  EXPECT_FALSE(LogLogin().contains(" Valor Total do ICMS Calculado")) << LogLogin().toStdString();
  EXPECT_FALSE(LogLogin().contains(QString::fromUtf8("Informações adicionais"))) << LogLogin().toStdString();
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA", "SERIE_NOTA_FISCAL = 'AJST'"), 1);
}
