// The shell's windows as a user sees them on a 1366 x 768 screen: Qt's file dialog in Portuguese,
// the program's icon on the main window and its children, the mailbox's buttons and headings,
// the environment's dealerships and the work form's swap tabs, each text whole.
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "app/AplicacaoPrograma.h"
#include "app/frmCorreio.h"
#include "app/frmMntAmbiente.h"
#include "controls/DBGridQel.h"
#include "controls/DBLookupComboBox.h"
#include "controls/RadioGroup.h"
#include "taxswitch/Form1.h"
#include "tests/app/ShellTeste.h"

namespace {

using AparenciaShell = ShellTeste;

// The room a combo box leaves for its text.
int LarguraTextoCombo(const QComboBox& c) {
  QStyleOptionComboBox opcao;
  opcao.initFrom(&c);
  opcao.editable = c.isEditable();
  return c.style()->subControlRect(QStyle::CC_ComboBox, &opcao, QStyle::SC_ComboBoxEditField, &c).width();
}

// Every item of the combo fits its text room.
void ItensInteiros(const QComboBox& c) {
  ASSERT_GT(c.count(), 0) << c.objectName().toStdString();
  for (int i = 0; i < c.count(); ++i)
    EXPECT_GE(LarguraTextoCombo(c), c.fontMetrics().horizontalAdvance(c.itemText(i)))
        << c.objectName().toStdString() << ": " << c.itemText(i).toStdString();
}

// The rectangle of w in the coordinates of an ancestor.
QRect Em(const QWidget& w, const QWidget& ancestral) {
  return QRect(w.mapTo(&ancestral, QPoint(0, 0)), w.size());
}

// Qt's own file dialog (the program's: no desktop dialog) names folders and writes the
// modification dates in Portuguese, the dates whole in their column.
TEST(Aparencia, TheFileDialogNamesFoldersAndDatesInPortuguese) {
  ASSERT_TRUE(TAplicacaoPrograma::CarregaTraducoes()) << "install qt6-translations-l10n";
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  ASSERT_TRUE(QDir(pasta.path()).mkdir(QStringLiteral("notas")));
  QFile arquivo(pasta.filePath(QStringLiteral("carta.txt")));
  ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
  arquivo.write("texto");
  arquivo.close();
  const QDateTime quando(QDate(2021, 3, 5), QTime(14, 30));
  ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
  ASSERT_TRUE(arquivo.setFileTime(quando, QFileDevice::FileModificationTime));
  arquivo.close();

  QFileDialog dialogo(nullptr, QStringLiteral("Abrir"), pasta.path());
  dialogo.setOption(QFileDialog::DontUseNativeDialog);
  dialogo.setViewMode(QFileDialog::Detail);
  dialogo.show();
  auto* detalhes = dialogo.findChild<QTreeView*>(QStringLiteral("treeView"));
  ASSERT_NE(detalhes, nullptr);
  const auto linha = [&](const QString& nome) {
    const QAbstractItemModel* m = detalhes->model();
    for (int l = 0; l < m->rowCount(detalhes->rootIndex()); ++l)
      if (m->index(l, 0, detalhes->rootIndex()).data().toString() == nome) return l;
    return -1;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return linha("notas") >= 0 && linha("carta.txt") >= 0; }, 5000));
  const QAbstractItemModel* m = detalhes->model();
  const QModelIndex raiz = detalhes->rootIndex();
  EXPECT_EQ(m->index(linha("notas"), 2, raiz).data().toString().toStdString(), "Pasta");
  const QString data = m->index(linha("carta.txt"), 3, raiz).data().toString();
  EXPECT_EQ(data.toStdString(), "05/03/2021 14:30");
  EXPECT_GE(detalhes->header()->sectionSize(3), detalhes->fontMetrics().horizontalAdvance(data));
  dialogo.reject();
}

// The main window and its children (the work form, the mailbox) carry the program's own icon.
TEST_F(AparenciaShell, TheMainWindowAndItsChildrenCarryTheProgramsIcon) {
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  menu->ExecutaMenuPorTag(16000);
  Eventos();
  ASSERT_FALSE(QApplication::windowIcon().isNull());
  const QImage icone = QApplication::windowIcon().pixmap(16).toImage();
  EXPECT_EQ(menu->windowIcon().pixmap(16).toImage(), icone);
  const QList<QMdiSubWindow*> filhas = menu->mdiArea->subWindowList();
  ASSERT_EQ(filhas.size(), 2);
  for (QMdiSubWindow* sub : filhas) {
    SCOPED_TRACE(sub->widget()->objectName().toStdString());
    ASSERT_FALSE(sub->windowIcon().isNull());
    EXPECT_EQ(sub->windowIcon().pixmap(16).toImage(), icone);
  }
}

// The mailbox, at its opening width: each button shows its whole text (also "Excluir (342)" on the
// trash page), each grid each heading whole and the messages' dates and times whole.
TEST_F(AparenciaShell, TheMailboxShowsItsButtonsAndHeadingsWhole) {
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  menu->ExecutaMenuPorTag(16000);
  Eventos();
  auto* c = dynamic_cast<TfrmCorreio*>(menu->Correio());
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(c->isVisible());
  const auto botoesInteiros = [c] {
    for (QPushButton* b : {c->btnNova, c->btnExcluir, c->btnEncaminhar, c->btnOpcoes, c->btnResponder, c->btnReceber,
                           c->btnImprimeEmail, c->btnFechar}) {
      const int margem = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
      EXPECT_GE(b->width(), b->fontMetrics().size(Qt::TextShowMnemonic, b->text()).width() + 2 * margem)
          << b->text().toStdString();
      EXPECT_LE(Em(*b, *c).right(), c->width()) << b->text().toStdString();
    }
  };
  botoesInteiros();
  for (QWidget* pagina : {c->tbsEntrada, c->tbsEnviados, c->tbsLixeira}) {
    c->pgeCaixa->setCurrentWidget(pagina);
    Eventos();
    SCOPED_TRACE(pagina->objectName().toStdString());
    botoesInteiros();
  }
  const QString exemploData = QStringLiteral("28/12/2026 23:58:59");
  for (TDBGridQel* g : {c->grdEntrada, c->grdEnviados, c->grdLixeira}) {
    QHeaderView* cab = g->horizontalHeader();
    ASSERT_EQ(cab->count(), 6);
    for (int i = 0; i < cab->count(); ++i)
      EXPECT_GE(cab->sectionSize(i), cab->sectionSizeHint(i))
          << g->objectName().toStdString() << ": " << g->model()->headerData(i, Qt::Horizontal).toString().toStdString();
    EXPECT_GT(cab->sectionSize(3), g->fontMetrics().horizontalAdvance(exemploData)) << g->objectName().toStdString();
  }
}

// "Ambiente" shows each dealership's whole name in its list.
TEST_F(AparenciaShell, TheEnvironmentShowsEachDealershipWhole) {
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  Eventos();
  bool visto = false;
  TRespondeDialogoScope responde([&](QDialog& d) {
    auto* ambiente = dynamic_cast<TfrmMntAmbiente*>(&d);
    if (!ambiente) return int(QDialog::Rejected);
    ambiente->show();
    Eventos();
    visto = true;
    EXPECT_GE(ambiente->cbxRevenda->count(), 2);
    ItensInteiros(*ambiente->cbxRevenda);
    EXPECT_TRUE(menu->screen()->availableGeometry().contains(ambiente->frameGeometry()));
    ambiente->hide();
    return int(QDialog::Rejected);
  });
  menu->TrocaAmbiente();
  EXPECT_TRUE(visto);
}

// The work form's two swap tabs at the form's 850 x 680 in the main window: no scrolling, the
// old and new codes' columns under their headings, every code's description whole, the parts
// tab's notice in view.
TEST_F(AparenciaShell, TheSwapTabsShowTheirPairsAndTheNoticeInView) {
  ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"}));
  Eventos();
  auto* form = dynamic_cast<TForm1*>(menu->Form1());
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(form->parentWidget()->size(), QSize(850, 680));
  auto* rolagem = form->findChild<QScrollArea*>(QStringLiteral("sbxPrincipal"));
  ASSERT_NE(rolagem, nullptr);
  const auto colunas = [](QWidget* pagina, QComboBox* antigo, QComboBox* novo) {
    QLabel* sobreAntigo = nullptr;
    QLabel* sobreNovo = nullptr;
    for (QLabel* l : pagina->findChildren<QLabel*>()) {
      const QRect r = Em(*l, *pagina);
      if (r.bottom() > Em(*antigo, *pagina).top()) continue;
      if (l->text() == QString::fromUtf8("Código antigo") && r.left() == Em(*antigo, *pagina).left()) sobreAntigo = l;
      if (l->text() == QString::fromUtf8("Código novo") && r.left() == Em(*novo, *pagina).left()) sobreNovo = l;
    }
    EXPECT_NE(sobreAntigo, nullptr) << antigo->objectName().toStdString();
    EXPECT_NE(sobreNovo, nullptr) << novo->objectName().toStdString();
  };

  form->PgePrincipal->setCurrentWidget(form->tsCodTribPecas);
  Eventos();
  EXPECT_EQ(rolagem->verticalScrollBar()->maximum(), 0);
  EXPECT_TRUE(rolagem->viewport()->rect().contains(Em(*form->lblAtencaoTrocaCodTribut, *rolagem->viewport())))
      << Em(*form->lblAtencaoTrocaCodTribut, *rolagem->viewport()).bottom() << " of " << rolagem->viewport()->height();
  EXPECT_TRUE(form->lblAtencaoTrocaCodTribut->text().startsWith(QString::fromUtf8("Atenção:")));
  colunas(form->tsCodTribPecas, form->LcCodTribAnt[0], form->LcCodTribNov[0]);
  colunas(form->tsCodTribPecas, form->LcCodTribAnt[5], form->LcCodTribNov[5]);
  for (int i = 0; i < 10; ++i) {
    ItensInteiros(*form->LcCodTribAnt[i]);
    ItensInteiros(*form->LcCodTribNov[i]);
  }
  // The pairs follow their headings without empty bands between them.
  EXPECT_LE(Em(*form->LcCodTribAnt[0], *form->tsCodTribPecas).top(), 3 * form->LcCodTribAnt[0]->height());

  for (QRadioButton* b : form->rdgPecVeic->findChildren<QRadioButton*>())
    if (b->text() == QString::fromUtf8("Veículos")) QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
  Eventos();
  ASSERT_EQ(form->PgePrincipal->indexOf(form->tsCodTribVeic) >= 0 &&
                form->PgePrincipal->isTabVisible(form->PgePrincipal->indexOf(form->tsCodTribVeic)),
            true);
  form->PgePrincipal->setCurrentWidget(form->tsCodTribVeic);
  Eventos();
  EXPECT_EQ(rolagem->verticalScrollBar()->maximum(), 0);
  colunas(form->tsCodTribVeic, form->LcCodTribAntVeic[0], form->LcCodTribNovVeic[0]);
  for (int i = 0; i < 5; ++i) {
    ItensInteiros(*form->LcCodTribAntVeic[i]);
    ItensInteiros(*form->LcCodTribNovVeic[i]);
  }
  EXPECT_LE(Em(*form->LcCodTribAntVeic[0], *form->tsCodTribVeic).top(), 3 * form->LcCodTribAntVeic[0]->height());
  EXPECT_TRUE(rolagem->viewport()->rect().contains(Em(*form->btnTrocarCodigosdeTributVeic, *rolagem->viewport())));

  // The main tab still scrolls to its last field.
  form->PgePrincipal->setCurrentWidget(form->tsVeiculos);
  Eventos();
  EXPECT_GT(rolagem->verticalScrollBar()->maximum(), 0);
}

}  // namespace
