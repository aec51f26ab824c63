/*
 * Builds the error dialog and records the error it shows. GravaLogErro inserts one row through the
 * dataset the constructor took from dmGeral, and fills the labels and the memo after the row has
 * gone through. While it writes, a guard object replaces the dataset's reconcile handler, so that
 * a refused row comes back to the caller as an exception. Open forms are chained through
 * FAnterior, with frmMsgErro naming the newest.
 */
#include "general/MsgErro.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

#include "controls/DataSource.h"
#include "general/dmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/ReconcileError.h"

TfrmMsgErro* frmMsgErro = nullptr;

namespace {

// While it lives, a refused row of the dataset raises instead of opening the reconcile dialog.
class TErroLevanta {
 public:
  // The previous handler is copied into FAnterior before the next statement overwrites it. The
  // lambda captures nothing, so it does not depend on this object.
  explicit TErroLevanta(TClientDataSet& cds) : FCds(cds), FAnterior(cds.OnReconcileError) {
    cds.OnReconcileError = [](TClientDataSet&, EReconcileError& E, TUpdateKind, TReconcileAction&) {
      throw EDatabaseError(E.Message());
    };
  }
  // Runs on the exception paths too, so the dataset gets its usual handler back even when the
  // write fails.
  ~TErroLevanta() { FCds.OnReconcileError = FAnterior; }
  TErroLevanta(const TErroLevanta&) = delete;
  TErroLevanta& operator=(const TErroLevanta&) = delete;

 private:
  TClientDataSet& FCds;
  TClientDataSet::TReconcileErrorEvent FAnterior;
};

// Cuts by characters from the left: with tamanho 100, a text of 120 keeps its first 100 and a
// shorter one is stored whole.
void Texto(TClientDataSet& cds, const char* campo, const QString& valor, int tamanho) {
  cds.FieldByName(QString::fromLatin1(campo))->SetAsString(valor.left(tamanho));
}

}  // namespace

TfrmMsgErro::TfrmMsgErro(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmMsgErro"));
  setWindowTitle(QStringLiteral("Aviso de Erro"));
  // CustomizeWindowHint drops the default title-bar buttons and WindowTitleHint brings back just
  // the title, so the window shows no close button.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(456, 263);

  auto* grade = new QGridLayout(this);
  IconImage = new QLabel(this);
  IconImage->setObjectName(QStringLiteral("IconImage"));
  IconImage->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
  lblForm = new QLabel(QStringLiteral("Form:"), this);
  lblForm->setObjectName(QStringLiteral("lblForm"));
  lblData = new QLabel(QStringLiteral("Data:"), this);
  lblData->setObjectName(QStringLiteral("lblData"));
  labFormulario = new QLabel(this);
  labFormulario->setObjectName(QStringLiteral("labFormulario"));
  labDataErro = new QLabel(this);
  labDataErro->setObjectName(QStringLiteral("labDataErro"));
  memoLog = new QPlainTextEdit(this);
  memoLog->setObjectName(QStringLiteral("memoLog"));
  memoLog->setReadOnly(true);
  pnlConsulta = new QLabel(QStringLiteral("Consultar Configuração/Log de erros para maiores detalhes"), this);
  pnlConsulta->setObjectName(QStringLiteral("pnlConsulta"));
  pnlConsulta->setFrameShape(QFrame::Panel);
  pnlConsulta->setAlignment(Qt::AlignCenter);
  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

  grade->addWidget(IconImage, 0, 0, 2, 1);
  grade->addWidget(lblForm, 0, 1);
  grade->addWidget(labFormulario, 0, 2);
  grade->addWidget(lblData, 1, 1);
  grade->addWidget(labDataErro, 1, 2);
  grade->addWidget(memoLog, 2, 0, 1, 3);
  grade->addWidget(pnlConsulta, 3, 0, 1, 3);
  grade->addWidget(btnOk, 4, 2, Qt::AlignRight);
  grade->setColumnStretch(2, 1);
  btnOk->setFocus();

  FDataSource = std::make_unique<TDataSource>();
  dtsLogErro = FDataSource.get();
  dtsLogErro->SetName(QStringLiteral("dtsLogErro"));
  // The dataset is taken once, here. A form built while dmGeral is null has no dataset, and
  // GravaLogErro then raises.
  if (dmGeral) dtsLogErro->SetDataSet(dmGeral->cdsLogErro);
  // Works as a stack: with form A open, creating B stores A in B's FAnterior and makes B current;
  // destroying B makes A current again.
  FAnterior = frmMsgErro;
  frmMsgErro = this;
}

TfrmMsgErro::~TfrmMsgErro() {
  if (frmMsgErro == this) frmMsgErro = FAnterior;
}

// The row is written before the form is filled, so an exception leaves the labels and the memo as
// they were.
void TfrmMsgErro::GravaLogErro(const QString& PForm, const QString& PMens, const QString& PSQL, const QString& PEmesage,
                               int PUsuario, int PEmpresa, int PRevenda, TDateTime PDataHora) {
  auto* cds = static_cast<TClientDataSet*>(dtsLogErro->DataSet());
  if (!cds) throw EDatabaseError(QStringLiteral("O módulo geral não foi criado."));
  {
    // Lives to the end of this block, so the usual handler is back before the form is filled.
    TErroLevanta erro(*cds);
    cds->Close();
    // The insert needs the table's columns, not its rows, hence a filter on a user number of -1.
    // The dataset is closed first because the command text changes.
    cds->SetCommandText(QStringLiteral("select * from GER_LOG_ERRO where USUARIO = -1"));
    cds->Open();
    // The key comes from the table's insert trigger.
    if (TField* id = cds->FindField(QStringLiteral("ID"))) id->SetRequired(false);
    cds->Insert();
    cds->FieldByName(QStringLiteral("USUARIO"))->SetAsInteger(PUsuario);
    cds->FieldByName(QStringLiteral("DTA_ERRO"))->SetAsDateTime(PDataHora);
    Texto(*cds, "FORMULARIO", PForm, 100);
    Texto(*cds, "MENSAGEM", PMens, 500);
    Texto(*cds, "SQL", PSQL, 4000);
    Texto(*cds, "EMESSAGE", PEmesage, 4000);
    cds->FieldByName(QStringLiteral("EMPRESA"))->SetAsInteger(PEmpresa);
    cds->FieldByName(QStringLiteral("REVENDA"))->SetAsInteger(PRevenda);
    cds->FieldByName(QStringLiteral("QUARN_KOVO"))->SetAsString(QStringLiteral("N"));
    try {
      cds->Post();  // the module's after-post sends the row
    } catch (...) {
      // A failed Post can leave the row in insert state; it is cancelled before the dataset
      // closes, and the original exception goes on to the caller.
      if (cds->State() != dsBrowse) cds->Cancel();
      cds->Close();
      throw;
    }
    // Read before Close, which discards the change log. A count above zero after Post means that
    // the row stayed in the local log and did not reach the database, which is raised as an error
    // below.
    const bool pendente = cds->ChangeCount() > 0;
    if (cds->State() != dsBrowse) cds->Cancel();
    cds->Close();
    if (pendente) throw EDatabaseError(QStringLiteral("O registro do log de erros não foi gravado."));
  }
  labFormulario->setText(PForm);
  labDataErro->setText(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), PDataHora));
  memoLog->setPlainText(PMens);
}
