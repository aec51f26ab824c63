/*
 * Options dialog that takes a date and, according to sPbTipoRel, previews one of two inventory
 * reports or writes the goods list as a CSV file. The button clicks pass through Executa, which
 * turns exceptions into messages. The preview and export handlers share cds5: they reload it from
 * the file remembered by CarregaArquivo, sort it as their output needs and stop with a message if
 * it has no rows. A preview then fills a temporary report form, shows it and closes the dialog,
 * while an export leaves the dialog open. The report type and codes must be set before the dialog
 * is shown.
 */
#include "taxswitch/RelSInventarioItens.h"

#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSaveFile>
#include <QStyle>
#include <QVBoxLayout>

#include "controls/DatePicker.h"
#include "core/Aplicacao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/RLLabel.h"
#include "platform/report/RLReport.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "taxswitch/ArquivosApuracao.h"
#include "taxswitch/GuardaApuracao.h"
#include "taxswitch/RelInventarioItens.h"
#include "taxswitch/RelMerSemST.h"
#include "taxswitch/RelRevenda.h"

Q_LOGGING_CATEGORY(lcRelOpcoes, "quarn.taxswitch.relatorio.opcoes", QtInfoMsg)

namespace {
const QString kNenhumRegistro = QStringLiteral("Nenhum registro foi encontrado para as opções informadas.");
const QString kBrancos = QString(15, QLatin1Char(' '));
// The export goes out in the code page the spreadsheets of the dealerships read.
constexpr const char* kCodificacaoCSV = "windows-1252";
}  // namespace

TfrmSRelInventarioItens::TfrmSRelInventarioItens(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSRelInventarioItens"));
  // The dialog deletes itself once closed, so it must be created with new and its pointer not used
  // after that. Qt defers the deletion, so a handler that calls close() can still return through
  // Executa.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Inventário de Itens"));

  Fcds5 = std::make_unique<TClientDataSet>();
  cds5 = Fcds5.get();
  cds5->SetName(QStringLiteral("cds5"));

  auto* layout = new QVBoxLayout(this);
  GroupBox1 = new QGroupBox(QStringLiteral("Opções "), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto* opcoes = new QHBoxLayout(GroupBox1);
  Label1 = new QLabel(QStringLiteral("Data"), GroupBox1);
  Label1->setObjectName(QStringLiteral("Label1"));
  dpDataInventario = new TDatePicker(GroupBox1);
  dpDataInventario->setObjectName(QStringLiteral("dpDataInventario"));
  opcoes->addWidget(Label1);
  opcoes->addWidget(dpDataInventario);
  opcoes->addStretch();
  layout->addWidget(GroupBox1);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* botoes = new QHBoxLayout(Panel1);
  btnExportaExcel = new QPushButton(QStringLiteral("Excel"), Panel1);
  btnExportaExcel->setObjectName(QStringLiteral("btnExportaExcel"));
  btnExportaExcel->setToolTip(QStringLiteral("Exportar o conteúdo deste relatório para uma Planilha Excel"));
  btnVisualizar = new QPushButton(QStringLiteral("Visualizar"), Panel1);
  btnVisualizar->setObjectName(QStringLiteral("btnVisualizar"));
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"), Panel1);
  btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
  botoes->addWidget(btnExportaExcel);
  botoes->addStretch();
  botoes->addWidget(btnVisualizar);
  botoes->addWidget(btnCancelar);
  layout->addWidget(Panel1);

  connect(btnVisualizar, &QPushButton::clicked, this,
          [this]() { Executa(&TfrmSRelInventarioItens::btnVisualizarClick); });
  connect(btnExportaExcel, &QPushButton::clicked, this,
          [this]() { Executa(&TfrmSRelInventarioItens::btnExportaExcelClick); });
  connect(btnCancelar, &QPushButton::clicked, this, [this]() { Executa(&TfrmSRelInventarioItens::btnCancelarClick); });
}

// Defined here because the header's unique_ptr members need the complete TClientDataSet to delete
// it.
TfrmSRelInventarioItens::~TfrmSRelInventarioItens() = default;

// Keeps exceptions from escaping into Qt's event loop, which cannot carry them. EAbort ends the
// action silently; other standard exceptions are logged and shown, and the dialog stays usable.
void TfrmSRelInventarioItens::Executa(void (TfrmSRelInventarioItens::*handler)()) {
  try {
    (this->*handler)();
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    qCWarning(lcRelOpcoes) << e.what();
    MessageDlg(QString::fromUtf8(e.what()), mtError, mbOKOnly);
  }
}

// An explicitly set folder wins over the application's work folder; the current directory is the
// last resort.
QString TfrmSRelInventarioItens::Pasta() const {
  if (!sPbPasta.isEmpty()) return sPbPasta;
  if (Aplicacao) return Aplicacao->PastaTrabalho();
  return QDir::currentPath();
}

void TfrmSRelInventarioItens::CarregaArquivo(const QString& caminho, TClientDataSet* Grupos) {
  // Remembered because each preview or export reads the file again through ReabreDados.
  FArquivoDados = caminho;
  cds5->Close();
  TGuardaApuracao::CarregaLivro(caminho, *cds5, Grupos);
}

// The codes come from the application, not from sPbCodEmpresa and sPbCodRevenda, which the CSV
// heading uses. Company 1 and dealership 2 give EstoqueSemST12.csv; without an application object
// both count as 0.
QString TfrmSRelInventarioItens::NomeArquivoCSV() {
  const int empresa = Aplicacao ? Aplicacao->Empresa() : 0;
  const int revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  return QStringLiteral("EstoqueSemST") + QString::number(empresa) + QString::number(revenda) + QStringLiteral(".csv");
}

// With a file name the rows are read again from disk; with an empty one the rows already in memory
// are kept and only put in the new order. Either way an open dataset ends on its first row.
void TfrmSRelInventarioItens::ReabreDados(TClientDataSet& cds, const QString& arquivo, const QString& indice) {
  if (!arquivo.isEmpty()) {
    cds.Close();
    cds.SetIndexFieldNames(indice);
    TGuardaApuracao::CarregaLivro(arquivo, cds);
  }
  cds.SetIndexFieldNames(indice);
  if (cds.Active()) cds.First();
}

// Prefers the work form's dataset, even a closed one. Otherwise a private dataset is created on
// first use and kept as long as the dialog, so the returned reference stays valid through a
// preview.
TClientDataSet& TfrmSRelInventarioItens::DadosGrupo() {
  if (cdsInventarioPorGrupo) return *cdsInventarioPorGrupo;
  if (!FcdsGrupo) FcdsGrupo = std::make_unique<TClientDataSet>();
  return *FcdsGrupo;
}

// Only the goods list has a CSV export. The type is read on every show, so it has to be set
// beforehand.
void TfrmSRelInventarioItens::FormShow() { btnExportaExcel->setVisible(sPbTipoRel == TipoMercSemST); }

void TfrmSRelInventarioItens::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Keeps the dialog wide enough for its whole title. It already runs during the constructor, when
// the title is set and the child widgets do not exist yet, so it must not touch them.
void TfrmSRelInventarioItens::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() != QEvent::WindowTitleChange) return;
  // Title bars set their text in bold, beside the window's icon and its three buttons.
  QFont negrito = font();
  negrito.setBold(true);
  // One title bar height for the icon and one for each of the three buttons: a bar of 24 pixels
  // reserves 96.
  const int botoes = 4 * style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
  setMinimumWidth(QFontMetrics(negrito).horizontalAdvance(windowTitle()) + botoes);
}

void TfrmSRelInventarioItens::btnVisualizarClick() {
  if (sPbTipoRel == TipoInventario)
    VisualizaInventario();
  else if (sPbTipoRel == TipoMercSemST)
    VisualizaMercSemST();
  else
    close();
}

void TfrmSRelInventarioItens::VisualizaInventario() {
  auto rel = std::make_unique<TfrmRelInventarioItens>();
  TClientDataSet& grupo = DadosGrupo();
  {
    // The inner block ends the guard before a message or the preview opens.
    TCursorGuard ampulheta;
    // The group rows: the work form's dataset as it stands when it is open, else the file of
    // the last run.
    const bool emMemoria = cdsInventarioPorGrupo && cdsInventarioPorGrupo->Active();
    // An empty name makes ReabreDados only reorder the open dataset, which leaves the work form's
    // own rows sorted by group and on the first one. If that dataset is closed, the file is loaded
    // into it.
    ReabreDados(grupo, emMemoria ? QString() : QDir(Pasta()).filePath(NomeArquivoGrupo),
                QStringLiteral("GRUPO;DES_GRUPO"));
    ReabreDados(*cds5, FArquivoDados, QStringLiteral("GRUPO;MARCA;POSICAO_FISCAL"));
  }
  // Only the item rows decide whether there is a report; an empty group dataset does not stop it.
  if (!cds5->Active() || cds5->IsEmpty()) {
    MessageDlg(kNenhumRegistro, mtInformation, mbOKOnly);
    return;
  }
  rel->AtribuiDados(cds5, &grupo);
  rel->sPbCodEmpresa = sPbCodEmpresa;
  rel->sPbCodRevenda = sPbCodRevenda;
  // The running total and the page count start from zero before the preview prints.
  rel->Acumulador = 0;
  rel->Folha = 0;
  rel->LabNomeBaseConsiderado->SetVisible(false);
  rel->labBaseConsiderada->SetVisible(false);
  rel->rllData->SetCaption(dpDataInventario->Text());
  rel->rlrPadrao->Preview();
  rel->close();
  // The report form points to cds5, which this dialog owns, so it is released before close() sets
  // off the dialog's deletion.
  rel.reset();
  close();
}

void TfrmSRelInventarioItens::VisualizaMercSemST() {
  auto rel = std::make_unique<TfrmRelMerSemST>();
  {
    TCursorGuard ampulheta;
    // Sorted by item, unlike the other report, which needs its rows sorted by group.
    ReabreDados(*cds5, FArquivoDados, QStringLiteral("ITEM_ESTOQUE;POSICAO_FISCAL"));
  }
  if (!cds5->Active() || cds5->IsEmpty()) {
    MessageDlg(kNenhumRegistro, mtInformation, mbOKOnly);
    return;
  }
  rel->AtribuiDados(cds5);
  // Both codes must be in place before Preview, because the page header looks up the dealership
  // with them.
  rel->sPbCodEmpresa = sPbCodEmpresa;
  rel->sPbCodRevenda = sPbCodRevenda;
  rel->labDataEstoque->SetCaption(dpDataInventario->Text());
  rel->rlrRelMerSemST->Preview();
  rel.reset();
  close();
}

void TfrmSRelInventarioItens::btnExportaExcelClick() {
  ReabreDados(*cds5, FArquivoDados, QStringLiteral("ITEM_ESTOQUE;POSICAO_FISCAL"));
  if (!cds5->Active() || cds5->IsEmpty()) {
    MessageDlg(kNenhumRegistro, mtInformation, mbOKOnly);
    return;
  }
  sPvNomeArqAux = NomeArquivoCSV();
  const QString caminho = QDir(Pasta()).filePath(sPvNomeArqAux);

  // The CNPJ is written as stored: no edit mask is applied here, so it is not reduced to digits.
  const auto revenda = CarregaRevendaRelatorio(QStringLiteral("CNPJ, RAZAO_SOCIAL"), sPbCodEmpresa, sPbCodRevenda);
  QStringList linhas;
  const auto campo = [](const QString& t) { return TArquivosApuracao::CampoCSV(t); };
  linhas << QStringLiteral("Empresa : ;") + campo(CampoRevenda(*revenda, QStringLiteral("RAZAO_SOCIAL"))) +
                QLatin1Char(';') + kBrancos + QStringLiteral(";CNPJ: ;") +
                campo(CampoRevenda(*revenda, QStringLiteral("CNPJ")));
  linhas << campo(kBrancos + QStringLiteral("ESTOQUE EM : ") + dpDataInventario->Text());
  linhas << kBrancos + QStringLiteral(" Mercadorias Recebidas SEM a Retenção do ICMS por Substituição Tributária");
  linhas << QStringLiteral(
      "Descrição Mercadoria ;NCM;Valor da Mercadoria;Base de Cálculo;Alíquota Interna Aplicável;Valor Imposto Devido");
  // Two decimals and no thousands separator, so 1234.5 keeps its four integer digits together and
  // gets a second decimal.
  const auto numero = [this](const char* campo) {
    return FormatFloat(QStringLiteral("0.00"), cds5->FieldByName(QLatin1String(campo))->AsFloat());
  };
  for (cds5->First(); !cds5->Eof(); cds5->Next()) {
    // Six values in the order of the heading line. Each is followed by a semicolon, the last one
    // too, so data lines end with an empty seventh column.
    linhas << campo(cds5->FieldByName(QStringLiteral("DES_ITEM_ESTOQUE"))->AsString()) + QLatin1Char(';') +
                  campo(cds5->FieldByName(QStringLiteral("POSICAO_FISCAL"))->AsString()) + QLatin1Char(';') +
                  numero("VALOR_ULT_COMPRA") + QLatin1Char(';') + numero("BASE_ICMS") + QLatin1Char(';') +
                  numero("ALIQUOTA") + QLatin1Char(';') + numero("VALOR_ICMS") + QLatin1Char(';');
  }
  cds5->First();

  // The same code page as the run's CSV; characters it cannot hold become "?" and are counted.
  int fora = 0;
  QByteArray conteudo;
  for (const QString& l : linhas) conteudo += TArquivosApuracao::CodificaWindows1252(l + QLatin1Char('\n'), &fora);
  if (fora > 0)
    qCWarning(lcRelOpcoes).noquote() << QStringLiteral(
                                            "%1: %2 caractere(s) sem representação em %3 substituídos por \"?\".")
                                            .arg(sPvNomeArqAux)
                                            .arg(fora)
                                            .arg(QLatin1String(kCodificacaoCSV));
  // Written whole: a failure leaves any former file of this name as it was.
  QSaveFile arquivo(caminho);
  if (!arquivo.open(QIODevice::WriteOnly))
    throw EInOutError(QStringLiteral("Não foi possível criar o arquivo %1: %2").arg(caminho, arquivo.errorString()));
  // commit() puts the finished file in place. If an exception leaves before that, QSaveFile
  // discards its temporary file.
  if (arquivo.write(conteudo) != conteudo.size() || !arquivo.commit())
    throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(caminho, arquivo.errorString()));
  MessageDlg(QStringLiteral("Arquivo ") + sPvNomeArqAux + QStringLiteral(" foi gerado com sucesso! "), mtInformation,
             mbOKOnly);
}

void TfrmSRelInventarioItens::btnCancelarClick() { close(); }

void TfrmSRelInventarioItens::FormClose() {}

// Cancel and the end of a preview both arrive here through close(); the deletion set up in the
// constructor follows once the base class accepts the event.
void TfrmSRelInventarioItens::closeEvent(QCloseEvent* event) {
  FormClose();
  QDialog::closeEvent(event);
}
