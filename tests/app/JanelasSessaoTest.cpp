// The main window as a user meets it on a 1366 x 768 screen: the window arrangements keep it on
// the screen, the work form follows the session's user, the status bar keeps its panels and
// follows the session, and the mailbox marks a message read only when the user views it.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "app/FrmSobre.h"
#include "app/frmCorreio.h"
#include "app/frmLogin.h"
#include "controls/DBGridQel.h"
#include "controls/DBLookupComboBox.h"
#include "controls/DatePicker.h"
#include "controls/EditNumero.h"
#include "general/dmGeralBD.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "taxswitch/Form1.h"
#include "tests/app/ShellTeste.h"

namespace {

class JanelasShell : public ShellTeste {
 protected:
  // "Troca de Usuário" to VENDEDOR, its password typed in the login dialog, and the event loop run.
  void TrocaParaVendedor() {
    TRespondeDialogoScope responde([](QDialog& d) {
      auto& login = dynamic_cast<TfrmLogin&>(d);
      login.edtUsuario->setText("VENDEDOR");
      login.edtSenha->setText("demo");
      login.btnOk->click();
      return login.result();
    });
    menu->ExecutaMenuPorTag(12000);
    Eventos();
  }
};

// "Lado a Lado", "Cascata" and "Fechar Janelas" with the work form and the mailbox open arrange
// the children inside the main window's area: the main window keeps its size and stays
// maximised, and every child lies within the area it is shown in (scrolled to when it is larger).
TEST_F(JanelasShell, TilingAndCascadingNeverResizeTheMainWindow) {
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  Eventos();
  menu->ExecutaMenuPorTag(16000);
  Eventos();
  ASSERT_EQ(menu->mdiArea->subWindowList().size(), 2);
  ASSERT_TRUE(menu->isMaximized());
  const QRect tela = menu->screen()->availableGeometry();
  const QRect antes = menu->frameGeometry();
  ASSERT_TRUE(tela.contains(antes)) << antes.width() << "x" << antes.height();
  for (int tag : {983000, 982000, 983000}) {
    SCOPED_TRACE(tag);
    menu->ExecutaMenuPorTag(tag);
    Eventos();
    EXPECT_TRUE(menu->isMaximized());
    EXPECT_EQ(menu->frameGeometry(), antes);
    EXPECT_TRUE(tela.contains(menu->frameGeometry()));
    EXPECT_EQ(menu->barAmbiente->mapTo(menu.get(), QPoint(0, 0)).y() + menu->barAmbiente->height(), menu->height());
  }
  // Tiled, the two children share the area side by side, each wholly inside it.
  menu->ExecutaMenuPorTag(983000);
  Eventos();
  const QRect area = menu->mdiArea->viewport()->rect();
  for (QMdiSubWindow* w : menu->mdiArea->subWindowList())
    EXPECT_TRUE(area.contains(w->geometry())) << w->widget()->objectName().toStdString() << " " << w->geometry().x()
                                              << "," << w->geometry().y() << " " << w->width() << "x" << w->height()
                                              << " min " << w->minimumSizeHint().width() << " area " << area.width();
  // The mailbox cannot be as narrow as half the area: it keeps its minimum width and the work
  // form takes the rest, beside it.
  const auto filhas = menu->mdiArea->subWindowList();
  ASSERT_EQ(filhas.size(), 2);
  EXPECT_FALSE(filhas[0]->geometry().intersects(filhas[1]->geometry()));
  EXPECT_EQ(filhas[0]->width() + filhas[1]->width(), area.width());
  menu->ExecutaMenuPorTag(984000);
  Eventos();
  EXPECT_TRUE(menu->mdiArea->subWindowList().isEmpty());
  EXPECT_TRUE(menu->isMaximized());
  EXPECT_EQ(menu->frameGeometry(), antes);
}

// "Cascata" with the work form and the mailbox open staggers them inside the area, each at least
// as large as the tiling keeps it (its minimum size) and as the area's corner it reaches from its
// place, so that the work form's fields show their text whole.
TEST_F(JanelasShell, CascadingKeepsEachWindowAtItsMinimumSize) {
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  Eventos();
  menu->ExecutaMenuPorTag(16000);
  Eventos();
  ASSERT_EQ(menu->mdiArea->subWindowList().size(), 2);
  menu->ExecutaMenuPorTag(982000);
  Eventos();
  const QRect area = menu->mdiArea->viewport()->rect();
  for (QMdiSubWindow* w : menu->mdiArea->subWindowList()) {
    SCOPED_TRACE(w->widget()->objectName().toStdString());
    const QSize minimo = w->minimumSizeHint().expandedTo(w->minimumSize());
    EXPECT_GE(w->width(), minimo.width()) << w->width() << "x" << w->height() << " area " << area.width();
    EXPECT_GE(w->height(), minimo.height()) << w->width() << "x" << w->height() << " area " << area.height();
    EXPECT_TRUE(area.contains(w->geometry())) << w->x() << "," << w->y() << " " << w->width() << "x" << w->height();
  }
  // Staggered: the first window's corner is the area's, the next one's lower and to the right.
  const auto filhas = menu->mdiArea->subWindowList(QMdiArea::StackingOrder);
  ASSERT_EQ(filhas.size(), 2);
  EXPECT_EQ(filhas[0]->pos(), area.topLeft());
  EXPECT_GT(filhas[1]->x(), filhas[0]->x());
  EXPECT_GT(filhas[1]->y(), filhas[0]->y());
  auto* form = dynamic_cast<TForm1*>(menu->Form1());
  ASSERT_NE(form, nullptr);
  QLineEdit* data = form->dtAnoMes->Edit();
  ASSERT_NE(data, nullptr);
  EXPECT_GE(data->width(), data->fontMetrics().horizontalAdvance(form->dtAnoMes->Text()))
      << data->width() << " for " << form->dtAnoMes->Text().toStdString();
}

// "Troca de Usuário" to VENDEDOR (company 1, dealership 2): the open work form takes the new
// session's company and dealership and stays open with its other values.
TEST_F(JanelasShell, AUserChangeMovesTheOpenWorkFormToTheNewSession) {
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  Eventos();
  auto* form = dynamic_cast<TForm1*>(menu->Form1());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->edtCodEmpresa->text(), "1");
  EXPECT_EQ(form->edtCodRevenda->text(), "1");
  form->edtAliquota->setText("12,00");
  TrocaParaVendedor();
  ASSERT_FALSE(menu->Encerrado());
  EXPECT_EQ(Aplicacao->LoginUsuario(), "VENDEDOR");
  EXPECT_TRUE(menu->Painel(3).startsWith("Empresa/Revenda [1.2] - ")) << menu->Painel(3).toStdString();
  ASSERT_EQ(menu->Form1(), form) << "the form is not closed";
  EXPECT_EQ(form->edtCodEmpresa->text(), "1");
  EXPECT_EQ(form->edtCodRevenda->text(), "2");
  EXPECT_EQ(form->edtAliquota->text(), "12,00");
  EXPECT_TRUE(form->isVisible());
}

// "Troca de Usuário" with the mailbox open: it is reloaded for the new user. ADMIN's answer, its
// text and its sent message leave the screen; VENDEDOR's unread message is listed, not shown and
// not read, and VENDEDOR's own answer is on the sent page.
TEST_F(JanelasShell, AUserChangeShowsNothingOfTheFormerUsersMail) {
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  Eventos();
  menu->ExecutaMenuPorTag(16000);
  Eventos();
  auto* c = dynamic_cast<TfrmCorreio*>(menu->Correio());
  ASSERT_NE(c, nullptr);
  const auto linhas = [](TDBGridQel* g) {
    QStringList r;
    for (int i = 0; i < g->model()->rowCount(); ++i)
      r << g->model()->index(i, 1).data().toString() + " | " + g->model()->index(i, 2).data().toString();
    return r;
  };
  ASSERT_EQ(linhas(c->grdEntrada), QStringList{"VENDEDOR | RESPOSTA: Inventário de peças"});
  const QRect r = c->grdEntrada->visualRect(c->grdEntrada->model()->index(0, 2));
  QTest::mouseClick(c->grdEntrada->viewport(), Qt::LeftButton, {}, r.center());
  Eventos();
  ASSERT_EQ(c->mmoMensagem->toPlainText(), "Estoque conferido.");
  c->pgeCaixa->setCurrentWidget(c->tbsEnviados);
  Eventos();
  ASSERT_EQ(linhas(c->grdEnviados), QStringList{"VENDEDOR | Inventário de peças"});
  ASSERT_EQ(c->mmoMensagem->toPlainText(), "Confira o estoque da filial antes da troca de tributação.");
  TrocaParaVendedor();
  ASSERT_EQ(Aplicacao->LoginUsuario(), "VENDEDOR");
  ASSERT_EQ(menu->Correio(), c) << "the mailbox stays open";
  EXPECT_TRUE(c->isVisible());
  EXPECT_EQ(c->pgeCaixa->currentWidget(), c->tbsEntrada);
  EXPECT_EQ(linhas(c->grdEntrada), QStringList{"ADMIN | Inventário de peças"});
  EXPECT_EQ(c->mmoMensagem->toPlainText(), "");
  EXPECT_EQ(db->Scalar("select SITUACAO from GER_MENSAGEM where USUARIO_DESTINO = 2").toString(), "N");
  c->pgeCaixa->setCurrentWidget(c->tbsLixeira);
  Eventos();
  EXPECT_EQ(linhas(c->grdLixeira), QStringList{});
  c->pgeCaixa->setCurrentWidget(c->tbsEnviados);
  Eventos();
  EXPECT_EQ(linhas(c->grdEnviados), QStringList{"ADMIN | RESPOSTA: Inventário de peças"});
}

// Hovering a menu item puts its number in panel 2; the date, the user, the dealership and the
// version stay on the bar, and no message replaces them.
TEST_F(JanelasShell, AHighlightedMenuItemLeavesTheOtherPanels) {
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  Eventos();
  QStringList antes;
  for (int i = 0; i < 5; ++i) antes << menu->Painel(i);
  QAction* correio = menu->findChild<QAction*>("mni16000");
  ASSERT_NE(correio, nullptr);
  correio->showStatusText(menu->menuBar());
  Eventos();
  EXPECT_EQ(menu->Painel(2), "16000");
  EXPECT_TRUE(menu->barAmbiente->currentMessage().isEmpty()) << menu->barAmbiente->currentMessage().toStdString();
  for (int i : {0, 1, 3, 4}) {
    EXPECT_EQ(menu->Painel(i), antes[i]) << i;
    EXPECT_TRUE(menu->Panels[i]->isVisible()) << i;
  }
  // Leaving the item (an empty tip) clears panel 2 only.
  QStatusTipEvent vazio{QString()};
  QCoreApplication::sendEvent(menu.get(), &vazio);
  EXPECT_EQ(menu->Painel(2), "");
  EXPECT_EQ(menu->Painel(3), antes[3]);
}

// The work form's swap and reports move the session to the dealership of its fields: the bar
// says so at once.
TEST_F(JanelasShell, TheBarFollowsTheSessionTheWorkFormMoves) {
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  Eventos();
  auto* form = dynamic_cast<TForm1*>(menu->Form1());
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(menu->Painel(3).startsWith("Empresa/Revenda [1.1] - "));
  const auto revenda = [&](const char* e, const char* r) {
    form->edtCodEmpresa->setText(e);
    form->edtCodRevenda->setText(r);
    form->edtCodEmpresaRevendaExit();
  };
  // The parts swap of company 2.
  form->edtAliquota->setText("12,00");
  revenda("2", "1");
  form->PgePrincipal->setCurrentWidget(form->tsCodTribPecas);
  // The row of a description in the drop-down list (code and description side by side).
  const auto escolhe = [](QComboBox* c, const QString& descricao) {
    const QModelIndexList linha =
        c->model()->match(c->model()->index(0, 1), Qt::DisplayRole, descricao, 1, Qt::MatchExactly);
    c->setCurrentIndex(linha.isEmpty() ? -1 : linha.first().row());
    return !linha.isEmpty();
  };
  ASSERT_TRUE(form->btnTrocarCodigosdeTribut->isEnabled());
  ASSERT_TRUE(escolhe(form->LcCodTribAnt[0], "ICMS COBRADO ANTERIORMENTE POR ST"));
  ASSERT_TRUE(escolhe(form->LcCodTribNov[0], "TRIBUTADA INTEGRALMENTE"));
  dialogos->Clear();
  dialogos->PushAnswer(mrYes);
  QTest::mouseClick(form->btnTrocarCodigosdeTribut, Qt::LeftButton);
  Eventos();
  ASSERT_EQ(Aplicacao->Empresa(), 2) << dialogos->Texts().join(" | ").toStdString();
  EXPECT_EQ(dialogos->Texts().value(dialogos->Texts().size() - 1), "Troca dos códigos de tributação realizada com sucesso!")
      << dialogos->Texts().join(" | ").toStdString();
  EXPECT_EQ(menu->Painel(3), QString::fromUtf8("Empresa/Revenda [2.1] - Auto Demonstração Interior Ltda"));
  // A report button at the branch: the session, and the bar, follow the fields before it reads.
  revenda("1", "2");
  form->PgePrincipal->setCurrentWidget(form->tsPecas);
  dialogos->Clear();
  form->btnMerSemSTClick();
  Eventos();
  EXPECT_EQ(Aplicacao->Empresa(), 1);
  EXPECT_EQ(Aplicacao->Revenda(), 2);
  EXPECT_TRUE(menu->Painel(3).startsWith("Empresa/Revenda [1.2] - ")) << menu->Painel(3).toStdString();
}

// Opening the mailbox positions on the first new message, which is not viewing it: with two
// unread messages, both stay unread and the reading pane empty until the user clicks one (or
// moves to it in the grid), which then shows and is read.
TEST_F(JanelasShell, OpeningTheMailboxLeavesEveryMessageUnread) {
  ASSERT_TRUE(Inicia({"/USU=VENDEDOR", "/SEN=demo"}));
  db->Exec("insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO, MENSAGEM, SITUACAO) "
           "values (?, 1, 2, ?, 'segunda', 'N')",
           {QDateTime::currentDateTime().addSecs(-60), QStringLiteral("Segunda")});
  const int naoLidas = db->Scalar("select count(*) from GER_MENSAGEM where USUARIO_DESTINO = 2 and SITUACAO = 'N'").toInt();
  ASSERT_EQ(naoLidas, 2);
  menu->activateWindow();
  QApplication::setActiveWindow(menu.get());
  menu->ExecutaMenuPorTag(16000);
  Eventos();
  auto* c = dynamic_cast<TfrmCorreio*>(menu->Correio());
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(c->isVisible());
  TClientDataSet& rec = *dmGeralBD->cdsMensagemRec;
  ASSERT_EQ(rec.RecordCount(), 2);
  EXPECT_EQ(db->Scalar("select count(*) from GER_MENSAGEM where USUARIO_DESTINO = 2 and SITUACAO = 'N'").toInt(), 2);
  EXPECT_EQ(rec.FieldByName("LIDA")->AsString(), "N");
  // What is not viewed is not shown: the reading pane stays empty until a pick.
  EXPECT_EQ(c->mmoMensagem->toPlainText(), "");
  // The user clicks "Segunda": its text shows and it alone is read, on screen and in the database.
  TDBGridQel* g = c->grdEntrada;
  int linha = -1;
  for (int i = 0; i < g->model()->rowCount(); ++i)
    if (g->model()->index(i, 2).data().toString() == "Segunda") linha = i;
  ASSERT_GE(linha, 0);
  const QRect r = g->visualRect(g->model()->index(linha, 2));
  ASSERT_TRUE(r.isValid());
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
  Eventos();
  EXPECT_EQ(c->mmoMensagem->toPlainText(), "segunda");
  EXPECT_EQ(rec.FieldByName("ASSUNTO")->AsString(), "Segunda");
  EXPECT_EQ(rec.FieldByName("LIDA")->AsString(), "S");
  EXPECT_EQ(db->Scalar("select SITUACAO from GER_MENSAGEM where ASSUNTO = 'Segunda'").toString(), "L");
  EXPECT_EQ(db->Scalar("select count(*) from GER_MENSAGEM where USUARIO_DESTINO = 2 and SITUACAO = 'N'").toInt(), 1);
  // "Receber" sets the page again: the pane is empty until the next pick.
  c->btnReceberClick();
  Eventos();
  EXPECT_EQ(c->mmoMensagem->toPlainText(), "");
  EXPECT_EQ(db->Scalar("select count(*) from GER_MENSAGEM where USUARIO_DESTINO = 2 and SITUACAO = 'N'").toInt(), 1);
  // Closing it marks nothing more.
  menu->ExecutaMenuPorTag(984000);
  Eventos();
  EXPECT_EQ(db->Scalar("select count(*) from GER_MENSAGEM where USUARIO_DESTINO = 2 and SITUACAO = 'N'").toInt(), 1);
}

}  // namespace

namespace {

// The about box opens in the middle of the screen, its modules' grid under readable headings
// with every name and date whole.
TEST_F(JanelasShell, TheAboutBoxShowsItsModulesWholeInTheMiddle) {
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  Eventos();
  menu->ExecutaMenuPorTag(999000);
  Eventos();
  ASSERT_NE(FrmSobre, nullptr);
  TFrmSobre& sobre = *FrmSobre;
  ASSERT_TRUE(sobre.isVisible());
  // The demo database's last update is its creation.
  EXPECT_TRUE(
      QRegularExpression(QString::fromUtf8("^Última busca atualização BD: \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$"))
          .match(sobre.lblUltimaBuscaScript->text())
          .hasMatch())
      << sobre.lblUltimaBuscaScript->text().toStdString();
  QStringList titulos;
  for (int c = 0; c < 3; ++c) titulos << sobre.grdModulos->model()->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(titulos, (QStringList{QString::fromUtf8("Módulo"), QString::fromUtf8("Versão"),
                                  QString::fromUtf8("Data de Compilação")}));
  for (int l = 0; l < sobre.grdModulos->rowCount(); ++l)
    for (int c = 0; c < 3; ++c) {
      const QString t = sobre.grdModulos->item(l, c)->text();
      EXPECT_GE(sobre.grdModulos->columnWidth(c), sobre.grdModulos->fontMetrics().horizontalAdvance(t)) << t.toStdString();
    }
  const QPoint meio = menu->screen()->availableGeometry().center();
  EXPECT_LE((sobre.frameGeometry().center() - meio).manhattanLength(), 60)
      << sobre.frameGeometry().x() << "," << sobre.frameGeometry().y();
  sobre.close();
  Eventos();
}

}  // namespace
