// The data-driven menu bar and the internal mail of the main window, on the demo dealership.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "app/frmCorreio.h"
#include "app/frmLogin.h"
#include "app/frmMntAmbiente.h"
#include "app/frmMntSenha.h"
#include "app/frmNovaMensagem.h"
#include "app/frmOpcoesCorreio.h"
#include "app/frmSelUsuario.h"
#include "controls/DBGridQel.h"
#include "general/dmGeralBD.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/report/RLPreview.h"
#include "platform/report/RLReport.h"
#include "tests/app/ShellTeste.h"
#include "tests/platform/report/PdfTexto.h"

namespace correio_test {

class CorreioShell : public ShellTeste {
 protected:
  // The bar's entries: captions, "-" for a separator.
  QStringList Barra() const {
    QStringList r;
    for (QAction* a : menu->menuBar()->actions()) r << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return r;
  }
  QAction* Item(int numero) const {
    return menu->findChild<QAction*>(QStringLiteral("mni%1").arg(numero));
  }
  TfrmCorreio* AbreCorreio() {
    QAction* a = Item(16000);
    if (!a) return nullptr;
    a->trigger();
    return dynamic_cast<TfrmCorreio*>(menu->Correio());
  }
  void Mensagem(const QDateTime& quando, int origem, int destino, const char* assunto, const char* situacao,
                const QString& texto = QStringLiteral("texto")) {
    db->Exec("insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO, MENSAGEM, SITUACAO) "
             "values (?, ?, ?, ?, ?, ?)",
             {quando, origem, destino, QString::fromUtf8(assunto), texto, QString::fromLatin1(situacao)});
  }
  static int Linhas(TClientDataSet& cds) { return cds.Active() ? cds.RecordCount() : -1; }
};

TEST_F(CorreioShell, TheBarShowsTheRowsOfTheShellsRangesWithoutDoubleSeparators) {
  // A leading separator, two separators in a row and rows outside the ranges are left out.
  db->Exec("insert into GER_MENU (MENU, DES_MENU, ATIVO) values (10000, '-', 'S')");
  db->Exec("insert into GER_MENU (MENU, DES_MENU, ATIVO) values (981000, '-', 'S')");
  db->Exec("insert into GER_MENU (MENU, DES_MENU, ATIVO) values (981500, '-', 'S')");
  db->Exec("insert into GER_MENU (MENU, DES_MENU, TIPO, ATIVO) values (50000, 'Fora da faixa', 'F', 'S')");
  db->Exec("insert into GER_MENU (MENU, DES_MENU, TIPO, ATIVO) values (225000, 'Inativo', 'F', 'N')");
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  EXPECT_EQ(Barra(), (QStringList{"Troca de Usuário", "Altera Senha", "Correio Eletrônico", "-", "Sair", "Janelas",
                                  "-", "Sobre"}));
  ASSERT_TRUE(Item(980000));
  QMenu* janelas = Item(980000)->menu();
  ASSERT_TRUE(janelas);
  // The first child comes with the bar, the rest when the menu opens.
  ASSERT_EQ(janelas->actions().size(), 1);
  EXPECT_EQ(janelas->actions()[0]->text(), "Cascata");
  emit janelas->aboutToShow();
  QStringList filhos;
  for (QAction* a : janelas->actions()) filhos << a->text();
  EXPECT_EQ(filhos, (QStringList{"Cascata", "Lado a Lado", "Fechar Janelas"}));
  emit janelas->aboutToShow();
  EXPECT_EQ(janelas->actions().size(), 3) << "loaded once";
  // The hovered item's number in the status panel.
  emit Item(16000)->hovered();
  EXPECT_EQ(menu->Painel(2), "16000");
  menu->DisplayHint("outra dica");
  EXPECT_EQ(menu->Painel(2), "");
  // An item of the bar runs its fixed action.
  const int antes = db->Count("GER_LOG_ACESSO_MENU", "MENU = 999000");
  Item(999000)->trigger();
  EXPECT_EQ(db->Count("GER_LOG_ACESSO_MENU", "MENU = 999000"), antes + 1);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "FrmSobre") w->close();
  // The work form still opens at the login.
  EXPECT_TRUE(menu->Form1());
}

// What the user meets once the event loop has run the deletions the loader posted: every item of
// the bar and of "Janelas" is there and runs its own fixed action.
TEST_F(CorreioShell, TheBarKeepsItsItemsOnceThePostedDeletionsRun) {
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  EXPECT_EQ(Barra(), (QStringList{"Troca de Usuário", "Altera Senha", "Correio Eletrônico", "-", "Sair", "Janelas",
                                  "Sobre"}));
  ASSERT_TRUE(Item(980000));
  QMenu* janelas = Item(980000)->menu();
  ASSERT_TRUE(janelas);
  emit janelas->aboutToShow();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Item(11000), nullptr) << "the environment change is reached by the status bar";
  // Every window that would wait for a user is answered: the login is cancelled, the rest closed.
  QStringList janelasAbertas;
  TRespondeDialogoScope responde([&](QDialog& d) {
    if (dynamic_cast<TfrmMntSenha*>(&d)) janelasAbertas << "senha";
    if (dynamic_cast<TfrmLogin*>(&d)) {
      janelasAbertas << "login";
      d.findChild<QPushButton*>("btnCancelar")->click();
    }
    return int(QDialog::Rejected);
  });
  const struct {
    int tag;
    bool naBarra;  // else under "Janelas"
  } casos[] = {{16000, true},   {982000, false}, {983000, false}, {984000, false},
               {999000, true},  {14000, true},  {12000, true},   {19000, true}};
  for (const auto& c : casos) {
    QAction* a = Item(c.tag);
    ASSERT_TRUE(a) << c.tag;
    EXPECT_TRUE(c.naBarra ? menu->menuBar()->actions().contains(a) : janelas->actions().contains(a)) << c.tag;
    const int antes = db->Count("GER_LOG_ACESSO_MENU", QString("MENU = %1").arg(c.tag));
    a->trigger();
    EXPECT_EQ(menu->iPbUltimoTagMenu, c.tag);
    EXPECT_EQ(db->Count("GER_LOG_ACESSO_MENU", QString("MENU = %1").arg(c.tag)), antes + 1)
        << c.tag;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "FrmSobre") w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_EQ(janelasAbertas, (QStringList{"senha", "login"}));
  EXPECT_TRUE(menu->Encerrado());
}

// A click on the status bar, wherever it falls, opens the environment change.
TEST_F(CorreioShell, AClickOnTheStatusBarOpensTheEnvironmentChange) {
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  QCoreApplication::processEvents();
  int aberturas = 0;
  TRespondeDialogoScope responde([&](QDialog& d) {
    if (dynamic_cast<TfrmMntAmbiente*>(&d)) ++aberturas;
    return int(QDialog::Rejected);
  });
  for (int i = 0; i < 5; ++i) {
    QTest::mouseClick(menu->Panels[i], Qt::LeftButton);
    EXPECT_EQ(aberturas, i + 1) << "panel " << i;
  }
  QTest::mouseClick(menu->barAmbiente, Qt::LeftButton, {}, QPoint(menu->barAmbiente->width() - 2, 2));
  EXPECT_EQ(aberturas, 6);
}

TEST_F(CorreioShell, AGroupUserSeesOnlyTheRowsGrantedAtItsDealership) {
  db->Exec("insert into GER_MENU (MENU, DES_MENU, TIPO, ATIVO) values (225000, 'Sempre visível', 'F', 'S')");
  db->Exec("insert into GER_MENU (MENU, DES_MENU, TIPO, ATIVO) values (226000, 'Não concedido', 'F', 'S')");
  TfrmMenu::PreparaAplicacao() = [this, prepara = TfrmMenu::PreparaAplicacao()](TAplicacao& a) {
    prepara(a);
    a.LstMenuSempreVisivel.Add(225000);
  };
  ASSERT_TRUE(Inicia({"/USU=VENDEDOR", "/SEN=demo"}));
  // The program's own always-visible menus (the window actions, the about box) come too.
  EXPECT_EQ(Barra(), (QStringList{"Troca de Usuário", "Altera Senha", "Correio Eletrônico", "-", "Sair",
                                  "Sempre visível", "Janelas", "Sobre"}));
}

TEST_F(CorreioShell, Item16000OpensOneMailboxWithTheReceivedMessages) {
  ASSERT_TRUE(Inicia({"/USU=VENDEDOR", "/SEN=demo"}));
  TfrmCorreio* c = AbreCorreio();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->windowTitle(), "Correio Eletrônico");
  EXPECT_TRUE(menu->JaExiste(c));
  EXPECT_EQ(menu->mdiArea->subWindowList().size(), 2);  // the work form and the mailbox
  TClientDataSet& rec = *dmGeralBD->cdsMensagemRec;
  ASSERT_EQ(Linhas(rec), 1);
  EXPECT_EQ(rec.FieldByName("ASSUNTO")->AsString(), "Inventário de peças");
  EXPECT_EQ(rec.FieldByName("ENVIADOPOR")->AsString(), "ADMIN");
  // Nothing is read until the user picks the message: the pane is empty.
  EXPECT_EQ(c->mmoMensagem->toPlainText(), "");
  // A click on the received grid shows it and marks it read, in the database too.
  c->grdEntrada->setFocus();
  c->MarcaComoLida();
  EXPECT_EQ(c->mmoMensagem->toPlainText(), "Confira o estoque da filial antes da troca de tributação.");
  EXPECT_EQ(db->Scalar("select SITUACAO from GER_MENSAGEM where USUARIO_DESTINO = 2").toString(), "L");
  EXPECT_EQ(rec.FieldByName("LIDA")->AsString(), "S");
  EXPECT_EQ(AbreCorreio(), c) << "one mailbox";
  EXPECT_EQ(menu->mdiArea->subWindowList().size(), 2);
  EXPECT_TRUE(dialogos->Texts().isEmpty()) << dialogos->Texts().join(" | ").toStdString();
}

// The grids show the lists bound to them before the lists were loaded: what ADMIN sends, VENDEDOR
// sees, opens with a click and finds in the trash once deleted.
TEST_F(CorreioShell, TheGridsShowTheRowsOfTheirLists) {
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  {
    TfrmNovaMensagem f;
    f.edtPara->setText("VENDEDOR");
    f.edtAssunto->setText("Contagem");
    f.mmoMensagem->setPlainText("Contagem do estoque na sexta.");
    ASSERT_TRUE(f.btnEnviarClick()) << dialogos->Texts().join(" | ").toStdString();
  }
  const auto linhasDaGrade = [](TDBGridQel* g) { return g->model()->rowCount(); };
  struct Caso {
    const char* usuario;
    const char* pagina;
    int linhas;
  };
  const Caso casos[] = {{"ADMIN", "Enviados", 2}, {"VENDEDOR", "Entrada", 2}, {"VENDEDOR", "Lixeira", 1}};
  QString usuario;
  TfrmCorreio* c = nullptr;
  for (const Caso& caso : casos) {
    if (usuario != caso.usuario) {
      c = nullptr;
      menu.reset();
      usuario = caso.usuario;
      ASSERT_TRUE(Inicia({"/USU=" + usuario, "/SEN=demo"}));
      c = AbreCorreio();
      ASSERT_TRUE(c);
      QCoreApplication::processEvents();
    }
    const QString pagina = QString::fromUtf8(caso.pagina);
    TDBGridQel* grade = pagina == "Enviados" ? c->grdEnviados : pagina == "Entrada" ? c->grdEntrada : c->grdLixeira;
    if (pagina == "Lixeira") {
      // The new message, deleted from the received page, goes to the trash.
      c->pgeCaixa->setCurrentWidget(c->tbsEntrada);
      ASSERT_TRUE(dmGeralBD->cdsMensagemRec->Locate("ASSUNTO", QVariant("Contagem")));
      c->btnExcluirClick();
    }
    c->pgeCaixa->setCurrentWidget(pagina == "Enviados" ? c->tbsEnviados : pagina == "Entrada" ? c->tbsEntrada
                                                                                               : c->tbsLixeira);
    QCoreApplication::processEvents();
    TClientDataSet& lista = pagina == "Enviados" ? *dmGeralBD->cdsMensagemEnv : *dmGeralBD->cdsMensagemRec;
    EXPECT_EQ(Linhas(lista), caso.linhas) << caso.pagina;
    EXPECT_EQ(linhasDaGrade(grade), Linhas(lista)) << caso.pagina;
    if (pagina == "Entrada") {
      // A click on the new message's row opens it and marks it read.
      int linha = -1;
      for (int i = 0; i < grade->model()->rowCount(); ++i)
        if (grade->model()->index(i, 2).data().toString() == "Contagem") linha = i;
      ASSERT_GE(linha, 0);
      const QRect r = grade->visualRect(grade->model()->index(linha, 2));
      ASSERT_TRUE(r.isValid());
      QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, r.center());
      EXPECT_EQ(db->Scalar("select SITUACAO from GER_MENSAGEM where ASSUNTO = 'Contagem'").toString(), "L");
      EXPECT_EQ(c->mmoMensagem->toPlainText(), "Contagem do estoque na sexta.");
    }
  }
}

// A double click on a received counter-service request puts its contact into the parts counter
// form of the main window, opening it through its menu item when needed; without the form, its
// edit or the item, or on another subject, nothing happens. The counter form is not part of
// this program: the test stands one in, as another module of the dealership system would.
TEST_F(CorreioShell, ADoubleClickOnACounterRequestFillsTheCounterFormsContact) {
  enum TFormulario { Aberto, PeloMenu, SemEdit, Nenhum };
  struct Caso {
    const char* nome;
    const char* assunto;
    TFormulario formulario;
    const char* contato;  // nullptr: nothing happens
  };
  const Caso casos[] = {
      {"form open", "Solicitação Atendimento João da Silva", Aberto, "João da Silva"},
      {"opened by its menu item", "Solicitação Atendimento Oficina Sul", PeloMenu, "Oficina Sul"},
      {"form without the edit", "Solicitação Atendimento João da Silva", SemEdit, nullptr},
      {"no form and no item", "Solicitação Atendimento João da Silva", Nenhum, nullptr},
      {"another subject", "Atendimento João da Silva", Aberto, ""},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    menu.reset();
    db->Exec("delete from GER_MENSAGEM");
    Mensagem(QDateTime::currentDateTime().addSecs(-60), 1, 2, caso.assunto, "N");
    ASSERT_TRUE(Inicia({"/USU=VENDEDOR", "/SEN=demo"}));
    // The stand-in counter form: an MDI child with its contact edit.
    QLineEdit* contato = nullptr;
    const auto criaForm = [&](bool comEdit) {
      auto* f = new QWidget;
      f->setObjectName("frmRecepcaoPecas");
      if (comEdit) {
        contato = new QLineEdit(f);
        contato->setObjectName("edtContato");
      }
      menu->mdiArea->addSubWindow(f)->show();
    };
    if (caso.formulario == Aberto) criaForm(true);
    if (caso.formulario == SemEdit) criaForm(false);
    if (caso.formulario == PeloMenu) {
      QMenu* pecas = menu->menuBar()->addMenu("&Peças");
      QObject::connect(pecas->addAction("Atendimento Balcão"), &QAction::triggered, menu.get(),
                       [&] { criaForm(true); });
    }
    TfrmCorreio* c = AbreCorreio();
    ASSERT_TRUE(c);
    QCoreApplication::processEvents();
    TDBGridQel* g = c->grdEntrada;
    ASSERT_EQ(g->model()->rowCount(), 1);
    const QRect r = g->visualRect(g->model()->index(0, 2));
    // A double click as the platform delivers it: a click, then the double click and its release.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, r.center());
    QCoreApplication::processEvents();
    EXPECT_EQ(menu->findChildren<QWidget*>("frmRecepcaoPecas").size(), caso.formulario == Nenhum ? 0 : 1);
    if (caso.contato && *caso.contato) {
      ASSERT_TRUE(contato);
      EXPECT_EQ(contato->text(), QString::fromUtf8(caso.contato));
      EXPECT_TRUE(contato->hasFocus());
      ASSERT_TRUE(menu->mdiArea->activeSubWindow());
      EXPECT_EQ(menu->mdiArea->activeSubWindow()->widget()->objectName(), "frmRecepcaoPecas");
    } else {
      if (contato) {
        EXPECT_EQ(contato->text(), "");
      }
      EXPECT_EQ(menu->mdiArea->activeSubWindow()->widget(), c) << "the mailbox stays in front";
    }
    EXPECT_EQ(db->Scalar("select SITUACAO from GER_MENSAGEM").toString(), "L") << "read by the click";
    EXPECT_TRUE(dialogos->Texts().isEmpty()) << dialogos->Texts().join(" | ").toStdString();
  }
}

TEST_F(CorreioShell, SendingWritesOneRowPerRecipientAndRefusesAnUnknownLogin) {
  db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, NOME, ATIVO) values (3, 'BIA', 'Beatriz', 'S')");
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  const int antes = db->Count("GER_MENSAGEM", "1 = 1");
  struct Caso {
    const char* para;
    const char* assunto;
    const char* texto;
    const char* aviso;  // "" = sent
    int linhas;
  };
  const Caso casos[] = {
      {"", "Oi", "x", "Campo requerido não informado. [Para]", 0},
      {"BIA", " ", "x", "Campo requerido não informado. [Assunto]", 0},
      {"BIA", "Oi", "  ", "Campo requerido não informado. [Mensagem]", 0},
      {"VENDEDOR,BIA,", "Oi", "x", "Usuário não encontrado. [].", 0},
      {"VENDEDOR,NINGUEM", "Oi", "x", "Usuário não encontrado. [NINGUEM].", 0},
      {"bia", "Oi", "x", "Usuário não encontrado. [bia].", 0},
      {"VENDEDOR, \"BIA\" ,ADMIN", "Reunião", "Amanhã às 9h.", "", 3},
  };
  for (const Caso& c : casos) {
    dialogos->Clear();
    TfrmNovaMensagem f;
    f.edtPara->setText(QString::fromUtf8(c.para));
    f.edtAssunto->setText(QString::fromUtf8(c.assunto));
    f.mmoMensagem->setPlainText(QString::fromUtf8(c.texto));
    const bool enviou = f.btnEnviarClick();
    EXPECT_EQ(enviou, QString::fromUtf8(c.aviso).isEmpty()) << c.para;
    EXPECT_EQ(dialogos->Texts().join(" | "), QString::fromUtf8(c.aviso)) << c.para;
    EXPECT_EQ(db->Count("GER_MENSAGEM", "ASSUNTO = 'Reunião'"), c.linhas) << c.para;
  }
  EXPECT_EQ(db->Count("GER_MENSAGEM", "1 = 1"), antes + 3);
  EXPECT_EQ(db->Count("GER_MENSAGEM", "ASSUNTO = 'Reunião' and MENSAGEM = 'Amanhã às 9h.' and USUARIO_ORIGEM = 1 "
                                      "and SITUACAO = 'N' and USUARIO_DESTINO in (1, 2, 3)"),
            3);
}

TEST_F(CorreioShell, PagesTrashAndTheThirtyDayWindow) {
  const QDateTime agora = QDateTime::currentDateTime();
  Mensagem(agora.addDays(-40), 1, 2, "Antiga", "N");
  Mensagem(agora.addSecs(-60), 1, 2, "Na lixeira", "E");
  ASSERT_TRUE(Inicia({"/USU=VENDEDOR", "/SEN=demo"}));
  TfrmCorreio* c = AbreCorreio();
  ASSERT_TRUE(c);
  TClientDataSet& rec = *dmGeralBD->cdsMensagemRec;
  EXPECT_EQ(Linhas(rec), 1) << "the 40-day-old message only with every message";
  c->ckbTodas->click();
  EXPECT_EQ(Linhas(rec), 2);
  c->ckbTodas->click();
  EXPECT_EQ(Linhas(rec), 1);
  // Sent page: the demo's message to the salesman.
  c->pgeCaixa->setCurrentWidget(c->tbsEnviados);
  TClientDataSet& env = *dmGeralBD->cdsMensagemEnv;
  ASSERT_EQ(Linhas(env), 1);
  EXPECT_EQ(env.FieldByName("ENVIADOPARA")->AsString(), "ADMIN");
  EXPECT_FALSE(c->btnResponder->isEnabled());
  c->btnExcluirClick();
  EXPECT_EQ(Linhas(env), 0);
  EXPECT_EQ(db->Scalar("select SITUACAO_ORIGEM from GER_MENSAGEM where USUARIO_ORIGEM = 2").toString(), "E");
  // Received page: delete moves it to the trash.
  c->pgeCaixa->setCurrentWidget(c->tbsEntrada);
  ASSERT_EQ(Linhas(rec), 1);
  c->btnExcluirClick();
  EXPECT_EQ(Linhas(rec), 0);
  c->pgeCaixa->setCurrentWidget(c->tbsLixeira);
  EXPECT_EQ(Linhas(rec), 2);
  EXPECT_EQ(c->btnExcluir->text(), "Ex&cluir (342)");
  EXPECT_FALSE(c->btnExcluir->isEnabled()) << "without function 342";
  db->Exec("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (2, 342)");
  c->pgeCaixaChange();
  EXPECT_TRUE(c->btnExcluir->isEnabled());
  dialogos->PushAnswer(mrNo);
  c->btnExcluirClick();
  EXPECT_EQ(Linhas(rec), 2);
  dialogos->PushAnswer(mrYes);
  c->btnExcluirClick();
  EXPECT_EQ(dialogos->LastCall().Text, "Deseja excluir permanentemente esta mensagem?");
  EXPECT_EQ(Linhas(rec), 1);
  EXPECT_EQ(db->Count("GER_MENSAGEM", "USUARIO_DESTINO = 2 and SITUACAO = 'D'"), 1);
}

// The sent page is read again each time it shows, with the window of days "Todas as Mensagens"
// gives at that moment: ticked on another page, it shows the older messages too; a message sent
// meanwhile (from another workstation) is there the next time the page shows.
TEST_F(CorreioShell, TheSentPageIsReadAgainEachTimeItShows) {
  const QDateTime agora = QDateTime::currentDateTime();
  Mensagem(agora.addDays(-40), 2, 1, "Enviada antiga", "L");
  ASSERT_TRUE(Inicia({"/USU=VENDEDOR", "/SEN=demo"}));
  TfrmCorreio* c = AbreCorreio();
  ASSERT_TRUE(c);
  QCoreApplication::processEvents();
  TClientDataSet& env = *dmGeralBD->cdsMensagemEnv;
  const auto enviados = [&] {
    c->pgeCaixa->setCurrentWidget(c->tbsEnviados);
    QCoreApplication::processEvents();
    EXPECT_EQ(c->grdEnviados->model()->rowCount(), Linhas(env));
    return Linhas(env);
  };
  EXPECT_EQ(enviados(), 1) << "the demo's answer, 2 hours old";
  c->pgeCaixa->setCurrentWidget(c->tbsEntrada);
  c->ckbTodas->click();
  EXPECT_EQ(enviados(), 2) << "the 40-day-old message with every message";
  c->pgeCaixa->setCurrentWidget(c->tbsLixeira);
  c->ckbTodas->click();
  EXPECT_EQ(enviados(), 1);
  c->pgeCaixa->setCurrentWidget(c->tbsEntrada);
  Mensagem(agora.addSecs(-30), 2, 1, "Enviada agora", "N");
  EXPECT_EQ(enviados(), 2);
  EXPECT_TRUE(env.Locate("ASSUNTO", QVariant("Enviada agora")));
}

// A click on a title orders the list by that column; the order and the title's mark stay when
// the pages change and at "Receber". A list the user did not order is by date; a mailbox opened
// again starts by date.
TEST_F(CorreioShell, TheUsersOrderStaysAcrossPagesAndReceive) {
  const QDateTime agora = QDateTime::currentDateTime();
  Mensagem(agora.addDays(-2), 1, 2, "Zebra", "L");
  Mensagem(agora.addSecs(-60), 1, 2, "Agenda", "L");
  Mensagem(agora.addDays(-3), 1, 2, "Zulu", "E");
  Mensagem(agora.addSecs(-90), 1, 2, "Alfa", "E");
  ASSERT_TRUE(Inicia({"/USU=VENDEDOR", "/SEN=demo"}));
  TfrmCorreio* c = AbreCorreio();
  ASSERT_TRUE(c);
  c->show();
  QCoreApplication::processEvents();
  const auto assuntos = [](TDBGridQel* g) {
    QStringList r;
    for (int i = 0; i < g->model()->rowCount(); ++i) r << g->model()->index(i, 2).data().toString();
    return r;
  };
  const QStringList porData{"Zebra", "Inventário de peças", "Agenda"};
  const QStringList porAssunto{"Agenda", "Inventário de peças", "Zebra"};
  ASSERT_EQ(assuntos(c->grdEntrada), porData);
  QHeaderView* h = c->grdEntrada->horizontalHeader();
  QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(2) + h->sectionSize(2) / 2, h->height() / 2));
  QCoreApplication::processEvents();
  ASSERT_EQ(assuntos(c->grdEntrada), porAssunto);
  ASSERT_EQ(c->grdEntrada->Columns(2)->Titulo, "Assunto[*]");
  // The trash is the same list: ordered by the subject too.
  c->pgeCaixa->setCurrentWidget(c->tbsLixeira);
  QCoreApplication::processEvents();
  EXPECT_EQ(assuntos(c->grdLixeira), (QStringList{"Alfa", "Zulu"}));
  const struct {
    const char* passo;
    std::function<void()> faz;
  } passos[] = {
      {"back to Entrada", [&] { c->pgeCaixa->setCurrentWidget(c->tbsEntrada); }},
      {"the sent page and back", [&] {
         c->pgeCaixa->setCurrentWidget(c->tbsEnviados);
         c->pgeCaixa->setCurrentWidget(c->tbsEntrada);
       }},
      {"Receber", [&] { c->btnReceber->click(); }},
      {"Todas as Mensagens", [&] { c->ckbTodas->click(); }},
  };
  for (const auto& p : passos) {
    SCOPED_TRACE(p.passo);
    p.faz();
    QCoreApplication::processEvents();
    EXPECT_EQ(dmGeralBD->cdsMensagemRec->IndexFieldNames(), "ASSUNTO");
    EXPECT_EQ(assuntos(c->grdEntrada), porAssunto);
    EXPECT_EQ(c->grdEntrada->Columns(2)->Titulo, "Assunto[*]");
  }
  // The sent list was not ordered by the user: by date.
  c->pgeCaixa->setCurrentWidget(c->tbsEnviados);
  EXPECT_EQ(dmGeralBD->cdsMensagemEnv->IndexFieldNames(), "DTA_MENSAGEM");
  // Closed and opened again: by date, with no mark.
  menu->ExecutaMenuPorTag(984000);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  ASSERT_EQ(menu->Correio(), nullptr);
  c = AbreCorreio();
  ASSERT_TRUE(c);
  QCoreApplication::processEvents();
  EXPECT_EQ(assuntos(c->grdEntrada), porData);
  EXPECT_EQ(c->grdEntrada->Columns(2)->Titulo, "Assunto");
}

TEST_F(CorreioShell, ReplyAndForwardCarryTheOriginalOnce) {
  ASSERT_TRUE(Inicia({"/USU=VENDEDOR", "/SEN=demo"}));
  TfrmCorreio* c = AbreCorreio();
  ASSERT_TRUE(c);
  QString para, assunto, texto;
  TRespondeDialogoScope responde([&](QDialog& d) {
    auto* f = dynamic_cast<TfrmNovaMensagem*>(&d);
    if (!f) return static_cast<int>(QDialog::Rejected);
    para = f->edtPara->text();
    assunto = f->edtAssunto->text();
    texto = f->mmoMensagem->toPlainText();
    return f->btnEnviarClick() ? static_cast<int>(QDialog::Accepted) : static_cast<int>(QDialog::Rejected);
  });
  c->btnResponderClick();
  EXPECT_EQ(para, "ADMIN");
  EXPECT_EQ(assunto, "RESPOSTA: Inventário de peças");
  EXPECT_TRUE(texto.startsWith("\n\nVendedor da Filial\n")) << texto.toStdString();
  EXPECT_TRUE(texto.contains("-------------- MENSAGEM ORIGINAL --------------\nConfira o estoque"));
  EXPECT_EQ(texto.count("Administrador\n"), 1) << "the sender's header once";
  EXPECT_EQ(db->Count("GER_MENSAGEM", "USUARIO_ORIGEM = 2 and USUARIO_DESTINO = 1 and ASSUNTO starting with "
                                      "'RESPOSTA: Invent'"),
            2);
  // The answer already carries its sender's name: ADMIN replying to it repeats no header.
  const QString resposta = texto;
  EXPECT_EQ(resposta.count("Vendedor da Filial"), 1);
  // Forwarding from the received list: "Para" stays empty, so nothing is sent.
  para = "x";
  c->btnEncaminharClick();
  EXPECT_EQ(para, "");
  EXPECT_EQ(assunto, "ENC.: Inventário de peças");
  EXPECT_EQ(dialogos->LastCall().Text, "Campo requerido não informado. [Para]");
}

TEST_F(CorreioShell, PickerOptionsAndMailOptions) {
  db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, NOME, ATIVO, GRUPO, RECEBE_ACAO_CORRETIVA) values "
           "(3, 'BIA', 'Beatriz', 'N', 1, 'S')");
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  TfrmSelUsuario p;
  p.show();
  QCoreApplication::processEvents();
  const auto logins = [&p] {
    QStringList r;
    for (int i = 0; i < p.clbUsuarios->count(); ++i) r << p.clbUsuarios->item(i)->text();
    return r;
  };
  EXPECT_TRUE(p.rbTodos->isChecked());
  EXPECT_EQ(logins(), (QStringList{"ADMIN", "VENDEDOR"}));
  p.chkInativos->setChecked(true);
  EXPECT_EQ(logins(), (QStringList{"ADMIN", "BIA", "VENDEDOR"}));
  p.rbAcaoCorretiva->setChecked(true);
  EXPECT_EQ(logins(), QStringList{"BIA"});
  p.rbRevenda->setChecked(true);  // the session's dealership 1
  EXPECT_TRUE(p.cbxRevenda->isEnabled());
  EXPECT_EQ(logins(), QStringList{"ADMIN"});
  p.rbGrupo->setChecked(true);  // the session user's group 0
  EXPECT_EQ(logins(), QStringList{});
  p.rbTodos->setChecked(true);
  p.chkInativos->setChecked(false);
  p.btnMarcaTodosClick();
  p.clbUsuarios->item(0)->setCheckState(Qt::Unchecked);
  p.btnOkClick();
  EXPECT_EQ(p.lstUsuarios, QStringList{"VENDEDOR"});
  p.close();

  TfrmOpcoesCorreio o;
  o.show();
  QCoreApplication::processEvents();
  EXPECT_FALSE(o.btnOk->isEnabled());
  o.edtIntervaloMsg->setValue(15);
  EXPECT_TRUE(o.btnOk->isEnabled());
  o.btnOkClick();
  EXPECT_EQ(db->Scalar("select INTERVALO_MSG from GER_USUARIO where USUARIO = 1").toInt(), 15);
  EXPECT_EQ(dialogos->LastCall().Text,
            "A aplicação precisa ser reinicializada para que as novas configurações sejam aplicadas.");
}

TEST_F(CorreioShell, PrintingTheCurrentMessage) {
  ASSERT_TRUE(Inicia({"/USU=VENDEDOR", "/SEN=demo"}));
  TfrmCorreio* c = AbreCorreio();
  ASSERT_TRUE(c);
  QTemporaryDir pasta;
  const QString pdf = pasta.filePath("email.pdf");
  bool previa = false;
  TRLPreviewScope captura([&](TRLReport& r) {
    previa = true;
    r.SaveToPdf(pdf);
  });
  c->btnImprimeEmailClick();
  ASSERT_TRUE(previa);
  if (!PdfToTextDisponivel()) GTEST_SKIP() << "pdftotext not installed";
  const QString texto = PaginasDoPdf(pdf).join("\n");
  for (const char* esperado : {"Email´s do Correio Eletrônico do Quarn Kovo", "Assunto:", "Inventário de peças",
                               "De:", "Administrador", "Para:", "Vendedor da Filial", "Mensagem Recebida",
                               "Confira o estoque da filial"})
    EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
  // An empty page: the warning, no report.
  c->pgeCaixa->setCurrentWidget(c->tbsLixeira);
  previa = false;
  c->btnImprimeEmailClick();
  EXPECT_FALSE(previa);
  EXPECT_EQ(dialogos->LastCall().Text, "Mensagem a ser impressa não encontrada!");
}

}  // namespace correio_test
