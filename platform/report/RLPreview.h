#pragma once
// The preview of a laid-out report: by default a print-preview window whose tool bar also
// saves the pages as PDF ("Documento PDF"). Tests (and unattended runs) put a handler in its
// place that receives the report instead.

#include <QString>
#include <functional>

class TRLReport;

class TRLPreview {
 public:
  using THandler = std::function<void(TRLReport&)>;
  // Shows the pages of a prepared report (through the handler when one is set).
  static void Show(TRLReport& report);
  // Sets the handler (nullptr: the preview window); returns the one it replaces.
  static THandler SetHandler(THandler handler);
  // The preview's "Documento PDF": the pages saved into Arquivo (".pdf" added when it has no such
  // ending), then a message naming the file; a failure is shown as an error. Returns the file
  // written, empty on failure.
  static QString ExportaPdf(TRLReport& report, const QString& Arquivo);
  // Display name of the PDF output offered by the preview.
  static QString PdfFilterName() { return QStringLiteral("Documento PDF"); }
};

// Puts a preview handler in place for its lifetime.
class TRLPreviewScope {
 public:
  explicit TRLPreviewScope(TRLPreview::THandler handler) : m_previous(TRLPreview::SetHandler(std::move(handler))) {}
  ~TRLPreviewScope() { TRLPreview::SetHandler(std::move(m_previous)); }
  TRLPreviewScope(const TRLPreviewScope&) = delete;
  TRLPreviewScope& operator=(const TRLPreviewScope&) = delete;

 private:
  TRLPreview::THandler m_previous;
};
