// The data-driven menu of the main window: GER_MENU rows of the session user placed on the menu
// bar after the login, children loaded when a menu is first opened, and the menu number of the
// item under the mouse in status panel 2.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QToolButton>
#include <memory>

#include "app/ConsultaShell.h"
#include "app/frmMenu.h"
#include "core/Aplicacao.h"
#include "platform/data/Field.h"
#include "platform/data/SQLQuery.h"

namespace {

// The menu numbers the shell places: its own range, the fixed actions and the window actions.
bool MenuItensNumeroUsado(int menu) {
  if (menu >= 220005 && menu <= 230000) return true;
  for (int fixo : {19000, 10000, 220003, 12000, 14000, 14500, 16000, 18900})
    if (menu == fixo) return true;
  // The open range from 979999 up takes in 980000, the number CriaItemMenu keeps as a menu even
  // when it has no children.
  return menu >= 979999;
}

bool MenuItensContem(const TIntList& lista, int valor) {
  int pos = 0;
  return lista.Find(valor, pos);
}

// Both number lists are used as sets: a value goes in once, and the list is sorted again after
// each addition so that it is in order for the next Find.
void MenuItensAcrescenta(TIntList& lista, int valor) {
  if (MenuItensContem(lista, valor)) return;
  lista.Add(valor);
  lista.Sort();
}

}  // namespace

// Access has three levels: a non-zero group sees granted and always-visible rows, group 0 with a
// user sees every active row, and user 0 sees inactive rows as well. Pai 0 stands for the top
// level.
std::unique_ptr<TSQLQuery> TfrmMenu::LeItensMenu(int Pai, bool ComSeparadores) {
  // The top level needs "is null" and takes no value, so the later parameters shift. With Pai
  // 220010 the parent is :P0, user, company and dealership are :P1 to :P3 and the always-visible
  // numbers start at :P4; with Pai 0 they start at :P3.
  const QString pai = Pai == 0 ? QStringLiteral("M.MENU_PAI is null") : QStringLiteral("M.MENU_PAI = :P0");
  QVariantList valores;
  if (Pai != 0) valores << Pai;
  QString sql;
  if (Aplicacao->GrupoUsu() != 0) {
    // The rows granted to the user here, and those always shown.
    const int base = static_cast<int>(valores.size());
    valores << Aplicacao->Usuario() << Aplicacao->Empresa() << Aplicacao->Revenda();
    QStringList sempre;
    for (int i = 0; i < Aplicacao->LstMenuSempreVisivel.Count(); ++i) {
      // The placeholder takes its number from the list size before the value is appended; swapping
      // these two lines would put every name one position off.
      sempre << QStringLiteral(":P%1").arg(valores.size());
      valores << static_cast<int>(Aplicacao->LstMenuSempreVisivel[i]);
    }
    QStringList alternativas{QStringLiteral("exists (select 1 from GER_USUARIO_MENU U where U.MENU = M.MENU and "
                                            "U.USUARIO = :P%1 and U.EMPRESA = :P%2 and U.REVENDA = :P%3)")
                                 .arg(base)
                                 .arg(base + 1)
                                 .arg(base + 2)};
    // Left out when the list is empty, because "in ()" is not valid SQL.
    if (!sempre.isEmpty()) alternativas << QStringLiteral("M.MENU in (%1)").arg(sempre.join(QLatin1Char(',')));
    // Separators come through without a grant. The flag matters only in this branch: the other two
    // queries return separators regardless, so CarregaPrimeiroFilho tests for them itself.
    if (ComSeparadores) alternativas << QStringLiteral("M.DES_MENU = '-'");
    sql = QStringLiteral("select M.* from GER_MENU M where %1 and M.ATIVO = 'S' and (%2) order by M.MENU")
              .arg(pai, alternativas.join(QStringLiteral(" or ")));
  } else if (Aplicacao->Usuario() != 0) {
    sql = QStringLiteral("select M.* from GER_MENU M where %1 and M.ATIVO = 'S' order by M.MENU").arg(pai);
  } else {
    sql = QStringLiteral("select M.* from GER_MENU M where %1 order by M.MENU").arg(pai);
  }
  return TConsultaShell::Abre(sql, valores);
}

// Whether a row becomes a menu is found by trying: a QMenu is built and CarregaPrimeiroFilho looks
// for a child to put in it. That call comes back here for the child, so a whole chain of first
// children is built at once, while their siblings wait until the menu opens.
QAction* TfrmMenu::CriaItemMenu(QWidget* Destino, TSQLQuery& Linha) {
  const int numero = Linha.FieldByName(QStringLiteral("MENU"))->AsInteger();
  const QString caption = Linha.FieldByName(QStringLiteral("DES_MENU"))->AsString();
  const QString tipo = Linha.FieldByName(QStringLiteral("TIPO"))->AsString();
  const QString programa = Linha.FieldByName(QStringLiteral("PROGRAMA"))->AsString();
  const QString nome = QStringLiteral("mni%1").arg(numero);
  const QString dica = QStringLiteral("MenuOpcao:%1").arg(numero);
  const auto identifica = [&](QAction* a) {
    a->setObjectName(nome);
    a->setData(numero);
    a->setStatusTip(dica);
    a->setToolTip(dica);
  };
  // Recorded before the search for children, so the recursion below already sees this number as
  // placed and cannot put it inside itself.
  MenuItensAcrescenta(lstMenus, numero);
  // A row with children becomes a menu; its action is the menu's own and goes with it.
  auto* submenu = new QMenu(caption, Destino);
  submenu->setObjectName(nome);
  identifica(submenu->menuAction());
  // The child search stands first in the condition so that it also runs for 980000.
  if (CarregaPrimeiroFilho(submenu) || numero == 980000) {
    Destino->addAction(submenu->menuAction());
    connect(submenu, &QMenu::aboutToShow, this, [this, submenu] { MenuPrincipalHighlighted(submenu); });
    connect(submenu, &QMenu::hovered, this, [this](QAction* a) { DisplayHint(a->statusTip()); });
    return submenu->menuAction();
  }
  // No children: a plain item owned by the bar or the menu it is on (a menu's own action would
  // go with the menu).
  delete submenu;
  auto* acao = new QAction(caption, Destino);
  identifica(acao);
  Destino->addAction(acao);
  // Type F wins over a filled PROGRAMA; a row with neither gets no click handler.
  if (tipo == QLatin1String("F"))
    connect(acao, &QAction::triggered, this, [this, acao] { mniItemFixoClick(acao); });
  else if (!programa.isEmpty())
    connect(acao, &QAction::triggered, this, [this, acao] { mniItemVariavelClick(acao); });
  connect(acao, &QAction::hovered, this, [this, dica] { DisplayHint(dica); });
  return acao;
}

void TfrmMenu::CarregaItensMenu(QMenu* Item) {
  QWidget* destino = Item ? static_cast<QWidget*>(Item) : static_cast<QWidget*>(menuBar());
  const int pai = Item ? Item->menuAction()->data().toInt() : 0;
  auto q = LeItensMenu(pai, true);
  bool algum = false;
  bool ultimoSeparador = false;
  while (!q->Eof()) {
    const int numero = q->FieldByName(QStringLiteral("MENU"))->AsInteger();
    const bool separador = q->FieldByName(QStringLiteral("DES_MENU"))->AsString() == QLatin1String("-");
    // A first child placed earlier by CarregaPrimeiroFilho is already in lstMenus, so opening its
    // menu does not add it twice.
    if (MenuItensNumeroUsado(numero) && !MenuItensContem(lstMenus, numero)) {
      if (separador) {
        // A separator goes in only after an item added by this call and never right after another:
        // rows -, A, -, -, B give A, -, B.
        if (algum && !ultimoSeparador) {
          QAction* s = new QAction(destino);
          s->setSeparator(true);
          s->setObjectName(QStringLiteral("mni%1").arg(numero));
          destino->addAction(s);
          MenuItensAcrescenta(lstMenus, numero);
          ultimoSeparador = true;
        }
      } else {
        CriaItemMenu(destino, *q);
        algum = true;
        ultimoSeparador = false;
      }
    }
    q->Next();
  }
  // Recorded even when no row was placed, so an empty menu is not queried again each time it
  // opens.
  MenuItensAcrescenta(lstPossuiTodosFilhos, pai);
}

// Places the eligible child with the lowest number, since the rows come ordered by MENU. False
// also covers children that are all placed already, and CriaItemMenu then makes a plain item.
bool TfrmMenu::CarregaPrimeiroFilho(QMenu* Item) {
  const int numero = Item->menuAction()->data().toInt();
  auto q = LeItensMenu(numero, false);
  while (!q->Eof()) {
    const int filho = q->FieldByName(QStringLiteral("MENU"))->AsInteger();
    const bool separador = q->FieldByName(QStringLiteral("DES_MENU"))->AsString() == QLatin1String("-");
    // 220004 has to be refused by name here; in CarregaItensMenu the range starting at 220005
    // keeps it out.
    if (filho != 220004 && !separador && !MenuItensContem(lstMenus, filho)) {
      CriaItemMenu(Item, *q);
      return true;
    }
    q->Next();
  }
  return false;
}

void TfrmMenu::MenuPrincipalHighlighted(QMenu* Item) {
  const int numero = Item->menuAction()->data().toInt();
  // aboutToShow fires at every opening, but the rows are read only the first time.
  if (!MenuItensContem(lstPossuiTodosFilhos, numero)) CarregaItensMenu(Item);
}

void TfrmMenu::DisplayHint(const QString& Hint) {
  // The prefix is 10 characters long, so "MenuOpcao:220010" shows 220010; any other hint clears
  // the panel.
  SetPainel(2, Hint.startsWith(QLatin1String("MenuOpcao:")) ? Hint.mid(10, 20) : QString());
}

void TfrmMenu::RecarregaMenuPrincipal() {
  // actions() returns a copy, so removing inside the loop does not disturb it. Deletion is
  // deferred because the reload may run under a handler of one of these actions. Actions the bar
  // does not own are only taken off it.
  for (QAction* a : menuBar()->actions()) {
    menuBar()->removeAction(a);
    if (QMenu* m = a->menu())
      m->deleteLater();
    else if (a->parent() == menuBar())
      a->deleteLater();
  }
  // Both lists must be empty before loading: numbers left in lstMenus would make their rows be
  // skipped, and those left in lstPossuiTodosFilhos would stop the new menus from loading the rest
  // of their children.
  lstMenus.Clear();
  lstPossuiTodosFilhos.Clear();
  CarregaItensMenu(nullptr);
}

// The search covers nested widgets at any depth, and each cast also matches derived classes, so a
// QDateEdit is handled as a QDateTimeEdit.
void TfrmMenu::HabilitaDesabilitaCampos(QWidget* Compo, bool Habilita) {
  if (!Compo) return;
  for (QWidget* w : Compo->findChildren<QWidget*>()) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      e->setReadOnly(!Habilita);
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
      m->setReadOnly(!Habilita);
    } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
      t->setReadOnly(!Habilita);
    } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
      // Read-only choices: they keep their look and ignore the mouse and the keyboard.
      w->setAttribute(Qt::WA_TransparentForMouseEvents, !Habilita);
      // The attribute above stops only the mouse; without focus the control cannot be reached by
      // keyboard either.
      w->setFocusPolicy(Habilita ? Qt::StrongFocus : Qt::NoFocus);
    } else if (qobject_cast<QComboBox*>(w) || qobject_cast<QDateTimeEdit*>(w)) {
      w->setEnabled(Habilita);
    } else if (qobject_cast<QToolButton*>(w) && w->objectName() != QLatin1String("btnFechar")) {
      w->setEnabled(Habilita);
    }
  }
}
