#pragma once
// A banded report over a dataset. Bands, groups and sub-details are added to it (see
// RLTypes.h for when each kind of band prints); Prepare lays every page out once, running the
// before-print hooks in printing order, and the laid-out pages then go to PDF, a printer or
// the preview without running the hooks again. Page size A4 in the chosen orientation,
// lengths in millimetres. Layout is deterministic: the same data gives the same pages.

#include <QFont>
#include <QString>
#include <functional>
#include <vector>

#include "platform/report/RLDataController.h"
#include "platform/report/RLPreparedPages.h"
#include "platform/rtl/SysUtils.h"

class QPrinter;
class TRLBand;
class TRLDBResult;

class TRLReport : public TRLDataController {
 public:
  explicit TRLReport(TComponent* owner = nullptr, const QString& name = QString());
  ~TRLReport() override;

  // PrintIt false: nothing is laid out.
  std::function<void(TRLReport& Sender, bool& PrintIt)> BeforePrint;
  std::function<void(TRLReport& Sender)> AfterPrint;
  // Called when a page starts, before its page-start bands.
  std::function<void(TRLReport& Sender)> OnPageStarting;

  // ---- Page ----
  TRLPageOrientation Orientation() const { return m_orientation; }
  void SetOrientation(TRLPageOrientation o) { m_orientation = o; }
  double PaperWidth() const;
  double PaperHeight() const;
  void SetMargins(double left, double top, double right, double bottom);
  double MarginLeft() const { return m_marginLeft; }
  double MarginTop() const { return m_marginTop; }
  double MarginRight() const { return m_marginRight; }
  double MarginBottom() const { return m_marginBottom; }
  // Width between the side margins: the width of every band.
  double ClientWidth() const { return PaperWidth() - m_marginLeft - m_marginRight; }
  const QFont& Font() const { return m_font; }
  void SetFont(const QFont& f) { m_font = f; }
  // Title of the PDF document and of the preview window.
  const QString& Title() const { return m_title; }
  void SetTitle(const QString& t) { m_title = t; }
  // The date and time system-information elements print: the moment Prepare starts, unless set.
  TDateTime ReportDateTime() const { return m_dateTime; }
  void SetReportDateTime(TDateTime dt) {
    m_dateTime = dt;
    m_fixedDateTime = true;
  }

  // ---- Running ----
  // Lays out every page; false when BeforePrint said not to print.
  bool Prepare();
  bool Prepared() const { return m_prepared; }
  const TRLPreparedPages& Pages() const { return m_pages; }
  // While laying out: the number of the page being filled (from 1).
  int PageNumber() const { return m_pageNo; }
  // Writes the pages as one PDF file, whole (laid out first when not yet); EInOutError on failure.
  void SaveToPdf(const QString& fileName);
  // Draws the pages on a printer (laid out first when not yet).
  void PrintTo(QPrinter& printer);
  // Draws the laid-out pages on a device already set up (the preview's printer).
  void PaintPages(QPrinter& printer) const;
  // Asks for a printer and prints; false when the user gave up.
  bool Print();
  // Lays out and shows the preview (TRLPreview).
  void Preview();

  // Results take part in the run (called by TRLDBResult).
  void RegisterResult(TRLDBResult* r) { m_results.push_back(r); }

 private:
  void RunController(TRLDataController& c);
  bool PrintBand(TRLBand& b);
  void PrintBands(const std::vector<TRLBand*>& bands);
  void StartPage();
  void EndPage();
  double BodyLimit() const;
  void BreakIfUsed();
  void Accumulate(TDataSet* ds);
  void Place(const std::vector<TRLDrawItem>& items, double y);

  TRLPageOrientation m_orientation = poPortrait;
  double m_marginLeft = 10, m_marginTop = 10, m_marginRight = 10, m_marginBottom = 10;
  QFont m_font;
  QString m_title;
  TDateTime m_dateTime = 0;
  bool m_fixedDateTime = false;

  TRLPreparedPages m_pages;
  std::vector<TRLDBResult*> m_results;
  std::vector<TRLDataController*> m_active;  // sub-details running, outermost first
  bool m_prepared = false;
  bool m_inPage = false;
  bool m_fixed = false;         // placing page-start or page-end bands
  bool m_breakPending = false;  // the next band starts a new page
  int m_pageNo = 0;
  double m_curY = 0;
  double m_bodyStart = 0;
};
