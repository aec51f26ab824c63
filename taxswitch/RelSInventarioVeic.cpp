/*
 * Shows the options form of the vehicle inventory book and feeds the report from it.
 * AbreRelInventarioVeic gets a form through PreparaRelInventarioVeic, loads the kept rows into
 * cds5 and runs the form modally. From there btnVisualizarClick builds a new report over the same
 * cds5, so the rows must be loaded and ordered before the form is shown. The caller's QPointer is
 * empty again after a missing file, a failed load or a closed form.
 */
#include "taxswitch/RelSInventarioVeic.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>

#include "controls/DatePicker.h"
#include "general/dmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/RLLabel.h"
#include "platform/report/RLReport.h"
#include "platform/ui/Dialogs.h"
#include "taxswitch/ArquivosApuracao.h"
#include "taxswitch/GuardaApuracao.h"
#include "taxswitch/RelInventarioVeic.h"
#include "vehicles/dmVeiculo.h"

Q_LOGGING_CATEGORY(lcRelVeiculos, "quarn.taxswitch.relatorio.veiculos", QtInfoMsg)

namespace {
// Rows of one company, dealership and new/used group must lie next to each other for the book to
// be read group by group; VEICULO orders the rows inside a group.
const QString kOrdemVeiculos = QStringLiteral("QUEBRA_EMPRESA;QUEBRA_REVENDA;NOVO_USADO;VEICULO");
}

TfrmSRelInventarioVeic::TfrmSRelInventarioVeic(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSRelInventarioVeic"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Inventário de Veículos"));
  // Fcds5 owns the dataset and cds5 is only a plain pointer to it, so cds5 must not be deleted or
  // used after the form is gone.
  Fcds5 = std::make_unique<TClientDataSet>();
  cds5 = Fcds5.get();
  cds5->SetName(QStringLiteral("cds5"));

  auto* layout = new QHBoxLayout(this);
  Label1 = new QLabel(QStringLiteral("Data Referência"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  dpDataInventario = new TDatePicker(this);
  dpDataInventario->setObjectName(QStringLiteral("dpDataInventario"));
  btnVisualizar = new QPushButton(QStringLiteral("Visualizar"), this);
  btnVisualizar->setObjectName(QStringLiteral("btnVisualizar"));
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
  layout->addWidget(Label1);
  layout->addWidget(dpDataInventario);
  layout->addWidget(btnVisualizar);
  layout->addWidget(btnCancelar);
  connect(btnVisualizar, &QPushButton::clicked, this, [this] { btnVisualizarClick(); });
  connect(btnCancelar, &QPushButton::clicked, this, [this] { btnCancelarClick(); });
}

// Defined here because the header only forward-declares TClientDataSet, and unique_ptr needs the
// complete type to delete it.
TfrmSRelInventarioVeic::~TfrmSRelInventarioVeic() = default;

TClientDataSet* TfrmSRelInventarioVeic::dtsVeiculo() const { return dmVeiculo ? dmVeiculo->cdsAuxVeiculo : nullptr; }

void TfrmSRelInventarioVeic::btnVisualizarClick() {
  // No exception may leave a Qt slot. EAbort ends the preview without a message; other failures
  // are logged and shown, and the form stays open for another try.
  try {
    VisualizaInventario();
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    qCWarning(lcRelVeiculos) << e.what();
    MessageDlg(QString::fromUtf8(e.what()), mtError, mbOKOnly);
  }
}

void TfrmSRelInventarioVeic::VisualizaInventario() {
  auto rel = std::make_unique<TfrmRelInventarioVeic>();
  {
    // The inner block ends the cursor guard before the modal preview opens.
    TCursorGuard ampulheta;
    if (TClientDataSet* revenda = rel->dtsRevendaAtual()) revenda->Close();
    rel->AcumuladorCusto = 0;
    rel->AcumuladorICMS = 0;
    rel->AcumuladorNovoCusto = 0;
    rel->Folha = 0;
    // The date is read at the moment of the preview, so a date changed in the picker is printed
    // but does not select other rows.
    rel->rllData->SetCaption(dpDataInventario->Text());
    rel->AtribuiDados(cds5);
  }
  rel->rlrPadrao->Preview();
  // The form stays open for another preview; the focus moves to "Cancelar", so an Enter now
  // closes it rather than opening the preview again.
  btnCancelar->setFocus();
  btnCancelar->setDefault(true);
}

void PreparaRelInventarioVeic(QPointer<TfrmSRelInventarioVeic>& Form, double DataAnoMes) {
  // An existing form is reused. The QPointer turns null by itself when the form is destroyed, so
  // this test cannot meet a dangling pointer.
  if (!Form) Form = new TfrmSRelInventarioVeic;
  Form->dpDataInventario->SetDate(DataAnoMes);
  Form->cds5->Close();
  Form->cds5->SetIndexFieldNames(kOrdemVeiculos);
}

void AbreRelInventarioVeic(QPointer<TfrmSRelInventarioVeic>& Form, double DataAnoMes, const QString& Pasta,
                           const QString& NomeArquivo) {
  PreparaRelInventarioVeic(Form, DataAnoMes);
  const QString nome = NomeArquivo;
  const QString arquivo = QDir(Pasta).filePath(nome);
  if (!TGuardaApuracao::ExisteLivro(arquivo)) {
    // Deleting the form also empties the caller's QPointer, so the next call starts with a new
    // form.
    delete Form.data();
    MessageDlg(QStringLiteral("Arquivo ") + nome +
                   QStringLiteral(" não foi encontrado, Não será possível gerar o Inventário sem antes refazer o "
                                  "processo de cálculo!"),
               mtWarning, mbOKOnly);
    return;
  }
  try {
    TGuardaApuracao::CarregaLivro(arquivo, *Form->cds5);
    Form->cds5->SetIndexFieldNames(kOrdemVeiculos);
    Form->cds5->First();
  } catch (const std::exception& e) {
    delete Form.data();
    MessageDlg(QString::fromUtf8(e.what()), mtError, mbOKOnly);
    return;
  }
  // Form refers to the caller's variable, so a second QPointer follows the form itself.
  // QDialog::exec deletes a WA_DeleteOnClose dialog before it returns, which empties f; the
  // cleanup below runs only for a form still alive.
  QPointer<TfrmSRelInventarioVeic> f = Form;
  f->exec();
  Form = nullptr;  // forgotten: the next report makes a new form
  MessageDlg(QStringLiteral("Processo Encerrado"), mtInformation, mbOKOnly);
  if (f) {
    f->cds5->Close();
    f->deleteLater();
  }
}
