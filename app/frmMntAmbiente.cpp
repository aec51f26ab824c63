/*
 * Fills its combo box, date field and labels on the first show, and turns the user's choice into a
 * change of company and dealership. Each combo item carries its keys in its own text: TextoItem
 * writes them and LeItem reads them back, so the two must agree on the format. Both buttons go
 * through Termina, which lets FormClose check and apply the choice before the dialog closes.
 * FormClose may turn OK into Cancel, and only a surviving OK fills NovaData, NovaEmpresa and
 * NovaRevenda, which the caller reads afterwards.
 */
#include "app/frmMntAmbiente.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ConsultaShell.h"
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "platform/data/Field.h"
#include "platform/data/SQLQuery.h"
#include "platform/ui/Dialogs.h"

Q_LOGGING_CATEGORY(lcAmbiente, "quarn.shell.ambiente")

namespace {
// Decodes a narrow literal as UTF-8; the labels and messages with accented letters go through
// here.
QString Texto(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

// Only builds the widgets and wires the buttons. No data is read until FormShow, so creating the
// dialog needs no database access.
TfrmMntAmbiente::TfrmMntAmbiente(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmMntAmbiente"));
  setWindowTitle(QStringLiteral("Ambiente"));
  auto* raiz = new QVBoxLayout(this);
  auto* grade = new QGridLayout();
  grade->addWidget(new QLabel(Texto("Data de Processamento"), this), 0, 0);
  dtpData = new QDateEdit(this);
  dtpData->setObjectName(QStringLiteral("dtpData"));
  dtpData->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  dtpData->setCalendarPopup(true);
  grade->addWidget(dtpData, 0, 1);
  grade->addWidget(new QLabel(QStringLiteral("Revenda"), this), 1, 0);
  cbxRevenda = new QComboBox(this);
  cbxRevenda->setObjectName(QStringLiteral("cbxRevenda"));
  // Keeps the combo's size hint in step with its items. They are added after the dialog is first
  // shown, and adjustSize in FormShow relies on this hint to widen the window.
  cbxRevenda->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  grade->addWidget(cbxRevenda, 1, 1);
  raiz->addLayout(grade);
  auto* grpBanco = new QGroupBox(QStringLiteral(" Banco de Dados "), this);
  auto* lb = new QVBoxLayout(grpBanco);
  lblBanco = new QLabel(grpBanco);
  lblBanco->setObjectName(QStringLiteral("lblBanco"));
  lb->addWidget(lblBanco);
  raiz->addWidget(grpBanco);
  auto* grpLocal = new QGroupBox(Texto("Usuário - Local"), this);
  auto* ll = new QVBoxLayout(grpLocal);
  lblLocal = new QLabel(grpLocal);
  lblLocal->setObjectName(QStringLiteral("lblLocal"));
  ll->addWidget(lblLocal);
  raiz->addWidget(grpLocal);
  auto* botoes = new QHBoxLayout();
  botoes->addStretch();
  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
  botoes->addWidget(btnOk);
  botoes->addWidget(btnCancelar);
  raiz->addLayout(botoes);
  connect(btnOk, &QPushButton::clicked, this, [this] { Termina(mrOk); });
  connect(btnCancelar, &QPushButton::clicked, this, [this] { Termina(mrCancel); });
}

// Fills the dialog once. FormShow sets FMostrado itself, so a direct call before the first show
// also counts, and a later show keeps the date and dealership already chosen.
void TfrmMntAmbiente::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!FMostrado) FormShow();
}

// Company 1, dealership 2 and the name "Centro" give "[1.2] Centro". Nome is substituted last, so
// a "%1" inside a name stays as it is instead of taking one of the numbers.
QString TfrmMntAmbiente::TextoItem(int Empresa, int Revenda, const QString& Nome) {
  return QStringLiteral("[%1.%2] %3").arg(Empresa).arg(Revenda).arg(Nome);
}

// Uses the first dot and the first closing bracket, so dots or brackets in the name do no harm.
// For "[1.12] Loja S.A." ponto is 2 and fecha is 5, which gives mid(1, 1) = "1" and mid(3, 2) =
// "12". A missing bracket gives fecha = -1 and fails the fecha < ponto test. The outputs count
// only when the result is true: a part that is no number leaves 0 in its variable.
bool TfrmMntAmbiente::LeItem(const QString& Texto, int& Empresa, int& Revenda) {
  const int ponto = Texto.indexOf(QLatin1Char('.'));
  const int fecha = Texto.indexOf(QLatin1Char(']'));
  if (!Texto.startsWith(QLatin1Char('[')) || ponto < 0 || fecha < ponto) return false;
  bool okE = false;
  bool okR = false;
  Empresa = Texto.mid(1, ponto - 1).toInt(&okE);
  Revenda = Texto.mid(ponto + 1, fecha - ponto - 1).toInt(&okR);
  return okE && okR;
}

void TfrmMntAmbiente::FormShow() {
  FMostrado = true;
  dtpData->setDate(DateTimeToQDate(Aplicacao->DataProcessamento()));
  cbxRevenda->clear();
  try {
    // Picks the trade name when the dealership's flag is 'S' and the legal name otherwise, a null
    // flag included. The alias NOME_ITEM lets the loop below read both queries alike.
    const QString nome = QStringLiteral(
        "case when R.USA_NOME_FANTASIA_RODAPE = 'S' then R.NOME_FANTASIA else R.RAZAO_SOCIAL end NOME_ITEM");
    // Users whose group is not 0 get only the dealerships linked to them in GER_USUARIO_REVENDA;
    // group 0 gets the whole of GER_REVENDA. Both branches must return the same columns.
    auto q = Aplicacao->GrupoUsu() != 0
                 ? TConsultaShell::Abre(QStringLiteral("select R.EMPRESA, R.REVENDA, ") + nome +
                                            QStringLiteral(" from GER_USUARIO_REVENDA U join GER_REVENDA R on "
                                                           "R.EMPRESA = U.EMPRESA and R.REVENDA = U.REVENDA where "
                                                           "U.USUARIO = :P0 order by U.EMPRESA, U.REVENDA"),
                                        {Aplicacao->Usuario()})
                 : TConsultaShell::Abre(QStringLiteral("select R.EMPRESA, R.REVENDA, ") + nome +
                                        QStringLiteral(" from GER_REVENDA R order by R.EMPRESA, R.REVENDA"));
    for (q->First(); !q->Eof(); q->Next())
      cbxRevenda->addItem(TextoItem(q->FieldByName(QStringLiteral("EMPRESA"))->AsInteger(),
                                    q->FieldByName(QStringLiteral("REVENDA"))->AsInteger(),
                                    q->FieldByName(QStringLiteral("NOME_ITEM"))->AsString()));
  } catch (const std::exception& e) {
    // The dialog still opens after a failed read. With an empty list LeItem finds nothing to
    // parse, so OK ends as Cancel.
    qCWarning(lcAmbiente) << "leitura das revendas falhou:" << e.what();
  }
  // Preselects the dealership in use by parsing the item texts back. When it is not in the list,
  // index 0 stays and the first item is selected.
  int indice = 0;
  for (int i = 0; i < cbxRevenda->count(); ++i) {
    int emp = 0;
    int rev = 0;
    if (LeItem(cbxRevenda->itemText(i), emp, rev) && emp == Aplicacao->Empresa() && rev == Aplicacao->Revenda()) {
      indice = i;
      break;
    }
  }
  if (cbxRevenda->count() > 0) cbxRevenda->setCurrentIndex(indice);
  lblBanco->setText(Aplicacao->BancoDados());
  lblLocal->setText(Aplicacao->BancoDados() == QLatin1String("ORACLE")
                        ? Aplicacao->UsuarioOracle() + QStringLiteral(" - ") + Aplicacao->DataBase()
                        : QStringLiteral("Qel - ") + Aplicacao->DataBase());
  // The dialog grows to the dealerships' names, about its centre.
  const QPoint centro = frameGeometry().center();
  // The layout must take in the new label texts and combo items before adjustSize can use them.
  // Growing keeps the top left corner, so the move puts the old centre back: a frame widened from
  // 300 to 400 has its centre 50 further right and is moved 50 to the left.
  layout()->activate();
  adjustSize();
  move(pos() + centro - frameGeometry().center());
}

// FormClose gets Resultado by reference, so a refusal there also decides the value kept in
// FModalResult and the code given to done. A refused OK therefore closes the dialog as rejected.
// When the dialog is not visible only the result is recorded, which lets the method run without a
// window.
void TfrmMntAmbiente::Termina(int Resultado) {
  FormClose(Resultado);
  FModalResult = Resultado;
  if (isVisible()) done(Resultado == mrOk ? QDialog::Accepted : QDialog::Rejected);
}

// Works in a fixed order: parse the choice, check for a stock recount, store the new values,
// reload the user's codes, move the session record. The refusals come before the first write, so a
// cancelled change leaves Aplicacao and the database as they were.
void TfrmMntAmbiente::FormClose(int& Resultado) {
  if (Resultado != mrOk) return;
  int empresa = 0;
  int revenda = 0;
  // An empty combo ends here too, so company 0 and dealership 0 are never passed on as a choice.
  if (!LeItem(cbxRevenda->currentText(), empresa, revenda)) {
    Resultado = mrCancel;
    return;
  }
  // Stock-recount guard.
  try {
    // Looks for sessions marked 'S' at the chosen dealership, not at the current one. The left
    // join keeps a session whose user has no GER_USUARIO row, and with several sessions the
    // message names the user with the lowest number.
    auto q = TConsultaShell::Abre(
        QStringLiteral("select S.USUARIO, U.NOME from GER_SESSAO_USUARIO S left join GER_USUARIO U on U.USUARIO = "
                       "S.USUARIO where S.EMPRESA = :P0 and S.REVENDA = :P1 and S.ACERTA_ESTOQUE = 'S' order by "
                       "S.USUARIO"),
        {empresa, revenda});
    if (!q->IsEmpty()) {
      const QString texto = Texto("O usuário ") + q->FieldByName(QStringLiteral("NOME"))->AsString() +
                            Texto(" está executando o processo de Apuração de quantidades ") +
                            Texto("e saldos do estoque, para todo o estoque.");
      // User 0 may go on after confirming; other users are told why and the change is refused.
      if (Aplicacao->Usuario() != 0) {
        MessageDlg(texto + Texto(" Troca de ambiente não permitida."), mtInformation, mbOKOnly);
        Resultado = mrCancel;
      } else if (MessageDlg(texto + Texto(" Continuar a troca de ambiente?"), mtWarning, mbYesNo) != mrYes) {
        Resultado = mrCancel;
      }
    }
  } catch (const std::exception& e) {
    // A failed query leaves Resultado as it was, so the change continues after the warning is
    // logged.
    qCWarning(lcAmbiente) << "leitura do acerto de estoque falhou:" << e.what();
  }
  // Needed a second time because the recount check may have set mrCancel since the first test.
  if (Resultado != mrOk) return;

  // Handed to the caller only: this method sets neither the date nor the dealership in Aplicacao.
  NovaData = DateTimeFromQDate(dtpData->date());
  NovaEmpresa = empresa;
  NovaRevenda = revenda;

  // The user's codes at the new dealership.
  const int usuario = Aplicacao->Usuario();
  const QVariant existe = TConsultaShell::Valor(QStringLiteral("select USUARIO from GER_USUARIO where LOGIN = :P0"),
                                                {Aplicacao->LoginUsuario()});
  // The codes are reloaded only when the login's row in GER_USUARIO has the same number as the
  // session's user. In other cases salesperson, department and cash desk stay untouched.
  if (existe.isValid() && existe.toInt() == usuario) {
    // Cleared before the lookup, so the old dealership's codes do not survive when the user has no
    // FAT_VENDEDOR row at the new one or the query fails.
    Aplicacao->SetVendedorUsuario(0);
    Aplicacao->SetDepartamentoUsuario(0);
    const QVariant caixa = TConsultaShell::Valor(QStringLiteral("select CAIXA from GER_USUARIO_REVENDA where USUARIO = "
                                                                ":P0 and EMPRESA = :P1 and REVENDA = :P2"),
                                                 {usuario, empresa, revenda});
    // Unlike the two codes above, the cash desk is not cleared first: without a valid value the
    // previous one stays.
    if (caixa.isValid()) Aplicacao->SetCaixaUsuarioRevenda(caixa.toInt());
    try {
      auto v = TConsultaShell::Abre(QStringLiteral("select VENDEDOR, DEPARTAMENTO from FAT_VENDEDOR where EMPRESA = "
                                                   ":P0 and REVENDA = :P1 and USUARIO = :P2"),
                                    {empresa, revenda, usuario});
      if (!v->IsEmpty()) {
        Aplicacao->SetVendedorUsuario(v->FieldByName(QStringLiteral("VENDEDOR"))->AsInteger());
        Aplicacao->SetDepartamentoUsuario(v->FieldByName(QStringLiteral("DEPARTAMENTO"))->AsInteger());
      }
    } catch (const std::exception& e) {
      qCWarning(lcAmbiente) << "leitura do vendedor falhou:" << e.what();
    }
  }
  // Move the session record.
  if (dmConexao)
    TConsultaShell::Executa(QStringLiteral("update GER_SESSAO_USUARIO set EMPRESA = :P0, REVENDA = :P1 where ID = :P2"),
                            {empresa, revenda, static_cast<qlonglong>(dmConexao->RetornaIDSessaoUsuario())});
}
