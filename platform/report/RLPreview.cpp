#include "platform/report/RLPreview.h"

#include <QAction>
#include <QFileDialog>
#include <QMessageBox>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

#include "platform/report/RLReport.h"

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

void TRLPreview::Show(TRLReport& report) {
  if (Handler()) {
    Handler()(report);
    return;
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setFullPage(true);
  printer.setPageOrientation(report.Orientation() == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  QPrintPreviewDialog dialog(&printer);
  dialog.setWindowTitle(report.Title().isEmpty() ? report.Name() : report.Title());
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                   [&report](QPrinter* p) { report.PaintPages(*p); });
  if (auto* bar = dialog.findChild<QToolBar*>()) {
    QAction* pdf = bar->addAction(PdfFilterName());
    QObject::connect(pdf, &QAction::triggered, &dialog, [&report, &dialog]() {
      const QString name = QFileDialog::getSaveFileName(&dialog, PdfFilterName(), QString(),
                                                        PdfFilterName() + QStringLiteral(" (*.pdf)"));
      if (name.isEmpty()) return;
      try {
        report.SaveToPdf(name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ? name : name + ".pdf");
      } catch (const std::exception& e) {
        QMessageBox::critical(&dialog, PdfFilterName(), QString::fromUtf8(e.what()));
      }
    });
  }
  dialog.exec();
}
