/*
 * Shows users as a check list and hands back the ticked logins. Each show reads the users once
 * into FUsuarios; after that, changing an option only filters that copy in memory, except that the
 * dealership option queries its members again at each refill. The radio buttons, the two combo
 * boxes and the inactive check box all lead to PreencheListaUsuarios, which rebuilds the list from
 * nothing. Groups and dealerships are loaded the first time their option is chosen and then kept
 * for the life of the dialog.
 */
#include "app/frmSelUsuario.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/ConsultaShell.h"
#include "controls/ExecutaEvento.h"
#include "core/Aplicacao.h"
#include "platform/data/Field.h"
#include "platform/data/SQLQuery.h"

TfrmSelUsuario::TfrmSelUsuario(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSelUsuario"));
  setWindowTitle(QStringLiteral("Seleção de Usuários"));
  resize(420, 420);
  auto* layout = new QHBoxLayout(this);
  clbUsuarios = new QListWidget(this);
  clbUsuarios->setObjectName(QStringLiteral("clbUsuarios"));
  layout->addWidget(clbUsuarios, 1);
  auto* lado = new QVBoxLayout;
  const auto opcao = [this, lado](const char* nome, const QString& texto) {
    auto* r = new QRadioButton(texto, this);
    r->setObjectName(QLatin1String(nome));
    lado->addWidget(r);
    // Switching options toggles two buttons, the one going off and the one coming on. Reacting
    // only to the latter refills the list once, when the new option is already checked.
    connect(r, &QRadioButton::toggled, this, [this](bool ligado) {
      if (ligado) ExecutaEvento([this] { PreencheListaUsuarios(); });
    });
    return r;
  };
  rbTodos = opcao("rbTodos", QStringLiteral("&Todos"));
  rbLogados = opcao("rbLogados", QStringLiteral("&Logados"));
  rbGrupo = opcao("rbGrupo", QStringLiteral("Do &Grupo"));
  cbxGrupo = new QComboBox(this);
  cbxGrupo->setObjectName(QStringLiteral("cbxGrupo"));
  lado->addWidget(cbxGrupo);
  rbRevenda = opcao("rbRevenda", QStringLiteral("Da &Revenda"));
  cbxRevenda = new QComboBox(this);
  cbxRevenda->setObjectName(QStringLiteral("cbxRevenda"));
  lado->addWidget(cbxRevenda);
  rbAcaoCorretiva = opcao("rbAcaoCorretiva", QStringLiteral("Recebem &Ação Corretiva"));
  chkInativos = new QCheckBox(QStringLiteral("Incluir Inativos"), this);
  chkInativos->setObjectName(QStringLiteral("chkInativos"));
  lado->addWidget(chkInativos);
  btnMarcaTodos = new QPushButton(QStringLiteral("Marca Todos"), this);
  btnMarcaTodos->setObjectName(QStringLiteral("btnMarcaTodos"));
  btnDesmarcaTodos = new QPushButton(QStringLiteral("Desmarca Todos"), this);
  btnDesmarcaTodos->setObjectName(QStringLiteral("btnDesmarcaTodos"));
  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
  for (QPushButton* b : {btnMarcaTodos, btnDesmarcaTodos, btnOk, btnCancelar}) {
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then click
    // one of them.
    b->setAutoDefault(false);
    lado->addWidget(b);
  }
  lado->addStretch(1);
  layout->addLayout(lado);
  cbxGrupo->setEnabled(false);
  cbxRevenda->setEnabled(false);
  // The combo matters only while its own option is selected; otherwise a change of index must not
  // rebuild the list, since that would drop the ticks.
  connect(cbxGrupo, &QComboBox::currentIndexChanged, this, [this] {
    if (rbGrupo->isChecked()) ExecutaEvento([this] { PreencheListaUsuarios(); });
  });
  connect(cbxRevenda, &QComboBox::currentIndexChanged, this, [this] {
    if (rbRevenda->isChecked()) ExecutaEvento([this] { PreencheListaUsuarios(); });
  });
  connect(chkInativos, &QCheckBox::toggled, this, [this] { ExecutaEvento([this] { PreencheListaUsuarios(); }); });
  connect(btnMarcaTodos, &QPushButton::clicked, this, [this] { btnMarcaTodosClick(); });
  connect(btnDesmarcaTodos, &QPushButton::clicked, this, [this] { btnDesmarcaTodosClick(); });
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSelUsuario::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  ExecutaEvento([this] { FormShow(); });
}

void TfrmSelUsuario::FormShow() {
  CarregaUsuarios();
  // setChecked(true) on a button already checked emits no toggled signal, so on a later show with
  // this option still selected the list has to be filled directly. In the other case the signal
  // does the filling, and a direct call as well would fill it twice.
  if (rbTodos->isChecked())
    PreencheListaUsuarios();
  else
    rbTodos->setChecked(true);
}

void TfrmSelUsuario::CarregaUsuarios() {
  FUsuarios.clear();
  // The column is optional in the database. It is named in the select and read back only when
  // present; without it AcaoCorretiva stays false for every user and that option lists nobody.
  const bool temAcao = TConsultaShell::TemColuna(QStringLiteral("GER_USUARIO"), QStringLiteral("RECEBE_ACAO_CORRETIVA"));
  auto q = TConsultaShell::Abre(QStringLiteral("select USUARIO, LOGIN, ATIVO, IP, GRUPO%1 from GER_USUARIO "
                                               "where USUARIO >= 0 order by NOME")
                                    .arg(temAcao ? QStringLiteral(", RECEBE_ACAO_CORRETIVA") : QString()));
  while (!q->Eof()) {
    TUsuarioSel u;
    u.Usuario = q->FieldByName(QStringLiteral("USUARIO"))->AsInteger();
    u.Login = q->FieldByName(QStringLiteral("LOGIN"))->AsString();
    u.Ativo = q->FieldByName(QStringLiteral("ATIVO"))->AsString() == QLatin1String("S");
    // A user counts as logged in while the row's IP holds something other than blanks.
    u.Logado = !q->FieldByName(QStringLiteral("IP"))->AsString().trimmed().isEmpty();
    u.Grupo = q->FieldByName(QStringLiteral("GRUPO"))->AsInteger();
    u.AcaoCorretiva = temAcao && q->FieldByName(QStringLiteral("RECEBE_ACAO_CORRETIVA"))->AsString() == QLatin1String("S");
    FUsuarios << u;
    q->Next();
  }
}

void TfrmSelUsuario::CarregaGrupos() {
  if (FGruposCarregados) return;
  FGruposCarregados = true;
  // Adding the first item to an empty combo makes it current and emits currentIndexChanged. As
  // rbGrupo is checked at this point, that would start a nested refill while the groups are still
  // being read.
  const QSignalBlocker bloqueio(cbxGrupo);
  auto q = TConsultaShell::Abre(QStringLiteral("select GRUPO, DES_GRUPO from GER_GRUPO order by DES_GRUPO"));
  while (!q->Eof()) {
    // FGrupos runs parallel to the combo: entry i is the code of the group shown at row i, so both
    // must be appended together.
    FGrupos << q->FieldByName(QStringLiteral("GRUPO"))->AsInteger();
    cbxGrupo->addItem(q->FieldByName(QStringLiteral("DES_GRUPO"))->AsString());
    q->Next();
  }
  // Starts on the session user's group. If it is not in the list, indexOf gives -1 and the combo
  // is left without a selection.
  cbxGrupo->setCurrentIndex(FGrupos.indexOf(Aplicacao ? Aplicacao->GrupoUsu() : 0));
}

void TfrmSelUsuario::CarregaRevendas() {
  if (FRevendasCarregadas) return;
  FRevendasCarregadas = true;
  const QSignalBlocker bloqueio(cbxRevenda);
  auto q = TConsultaShell::Abre(QStringLiteral(
      "select EMPRESA, REVENDA, NOME_FANTASIA from GER_REVENDA where EMPRESA < 1000 order by EMPRESA, REVENDA"));
  while (!q->Eof()) {
    // Kept in step with the combo rows, as FGrupos is; a dealership is identified by the pair of
    // company and dealership numbers.
    FRevendas << qMakePair(q->FieldByName(QStringLiteral("EMPRESA"))->AsInteger(),
                           q->FieldByName(QStringLiteral("REVENDA"))->AsInteger());
    cbxRevenda->addItem(q->FieldByName(QStringLiteral("NOME_FANTASIA"))->AsString());
    q->Next();
  }
  // Without an application object the combo stays on the first dealership, which Qt selected when
  // it was added.
  if (Aplicacao) cbxRevenda->setCurrentIndex(FRevendas.indexOf(qMakePair(Aplicacao->Empresa(), Aplicacao->Revenda())));
}

void TfrmSelUsuario::PreencheListaUsuarios() {
  cbxGrupo->setEnabled(rbGrupo->isChecked());
  cbxRevenda->setEnabled(rbRevenda->isChecked());
  // The combos must be loaded before their current index is read below, or the first use of an
  // option would find no selection.
  if (rbGrupo->isChecked()) CarregaGrupos();
  if (rbRevenda->isChecked()) CarregaRevendas();
  // Stays empty when no dealership is selected, and the filter below then rejects every user.
  QList<int> daRevenda;
  if (rbRevenda->isChecked()) {
    const int i = cbxRevenda->currentIndex();
    if (i >= 0) {
      auto q = TConsultaShell::Abre(
          QStringLiteral("select USUARIO from GER_USUARIO_REVENDA where EMPRESA = :P0 and REVENDA = :P1"),
          {FRevendas[i].first, FRevendas[i].second});
      while (!q->Eof()) {
        daRevenda << q->FieldByName(QStringLiteral("USUARIO"))->AsInteger();
        q->Next();
      }
    }
  }
  // Translates the combo row into a group code: with FGrupos holding 7 and 3, row 1 gives 3. No
  // selection gives -1.
  const int grupo = cbxGrupo->currentIndex() >= 0 ? FGrupos.value(cbxGrupo->currentIndex()) : -1;
  clbUsuarios->clear();
  for (const TUsuarioSel& u : FUsuarios) {
    // The inactive filter applies on top of whichever option is selected. The radio buttons
    // exclude one another, so at most one of the following tests is in force.
    if (!u.Ativo && !chkInativos->isChecked()) continue;
    if (rbLogados->isChecked() && !u.Logado) continue;
    if (rbAcaoCorretiva->isChecked() && !u.AcaoCorretiva) continue;
    if (rbGrupo->isChecked() && u.Grupo != grupo) continue;
    if (rbRevenda->isChecked() && !daRevenda.contains(u.Usuario)) continue;
    // Constructing the item with the list as parent appends it, and the list owns it. Every refill
    // starts unticked, so ticks made under an earlier option are lost.
    auto* item = new QListWidgetItem(u.Login, clbUsuarios);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
}

void TfrmSelUsuario::MarcaTodos(bool marca) {
  // Touches only the rows now shown; users filtered out have no item to tick.
  for (int i = 0; i < clbUsuarios->count(); ++i) clbUsuarios->item(i)->setCheckState(marca ? Qt::Checked : Qt::Unchecked);
}

void TfrmSelUsuario::btnMarcaTodosClick() { MarcaTodos(true); }

void TfrmSelUsuario::btnDesmarcaTodosClick() { MarcaTodos(false); }

void TfrmSelUsuario::btnOkClick() {
  // Emptied first so that a second OK on the same dialog does not add to the earlier choice.
  // Cancel never gets here and leaves the previous result in place.
  lstUsuarios.clear();
  for (int i = 0; i < clbUsuarios->count(); ++i)
    if (clbUsuarios->item(i)->checkState() == Qt::Checked) lstUsuarios << clbUsuarios->item(i)->text();
  accept();
}
