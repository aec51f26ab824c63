/*
 * Shows a report's pages in Qt's print preview, or passes the report to a replacement handler kept
 * in one process-wide slot. The window adds a PDF action that asks for a file name and goes
 * through ExportaPdf, which tells the outcome in a message box. The dialog only redraws pages
 * already laid out, so the report must be prepared before Show.
 */
#include "platform/report/RLPreview.h"

#include <QAction>
#include <QFileDialog>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

#include "platform/report/RLReport.h"
#include "platform/ui/Dialogs.h"

namespace {
TRLPreview::THandler& Handler() {
  static TRLPreview::THandler handler;
  return handler;
}
}  // namespace

TRLPreview::THandler TRLPreview::SetHandler(THandler handler) {
  THandler previous = std::move(Handler());
  Handler() = std::move(handler);
  return previous;
}

QString TRLPreview::ExportaPdf(TRLReport& report, const QString& Arquivo) {
  // The check ignores case: "Vendas" becomes "Vendas.pdf", while "Vendas.PDF" stays as it is.
  const QString nome = Arquivo.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ? Arquivo : Arquivo + ".pdf";
  try {
    report.SaveToPdf(nome);
  } catch (const std::exception& e) {
    MessageDlgCaption(PdfFilterName(), QString::fromUtf8(e.what()), mtError, mbOKOnly);
    return QString();
  }
  MessageDlgCaption(PdfFilterName(), QStringLiteral("Arquivo %1 gravado com sucesso!").arg(nome), mtInformation,
                    mbOKOnly);
  return nome;
}

void TRLPreview::Show(TRLReport& report) {
  if (Handler()) {
    Handler()(report);
    return;
  }
  QPrinter printer(QPrinter::HighResolution);
  // Full page puts the origin at the paper's corner, where item coordinates start; they already
  // include the margins.
  printer.setFullPage(true);
  printer.setPageOrientation(report.Orientation() == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  QPrintPreviewDialog dialog(&printer);
  dialog.setWindowTitle(report.Title().isEmpty() ? report.Name() : report.Title());
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                   [&report](QPrinter* p) { report.PaintPages(*p); });
  if (auto* bar = dialog.findChild<QToolBar*>()) {
    QAction* pdf = bar->addAction(PdfFilterName());
    // Capturing by reference holds because exec below blocks until the dialog closes.
    QObject::connect(pdf, &QAction::triggered, &dialog, [&report, &dialog]() {
      const QString name = QFileDialog::getSaveFileName(&dialog, PdfFilterName(), QString(),
                                                        PdfFilterName() + QStringLiteral(" (*.pdf)"));
      if (name.isEmpty()) return;
      ExportaPdf(report, name);
    });
  }
  dialog.exec();
}
