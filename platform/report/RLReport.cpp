/*
 * Lays a banded report out into pages, then paints them to PDF or a printer. Prepare resets the
 * run state and calls RunController, which walks a dataset, finds group changes and recurses into
 * sub-details. Bands reach the page through PrintBand, which opens and closes pages as space runs
 * out, and Place, which stores the items. These methods share the vertical position, the body
 * start and the break and fixed flags, so their order matters.
 */
#include "platform/report/RLReport.h"

#include <QLoggingCategory>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>

#include "platform/data/DataSet.h"
#include "platform/report/RLBand.h"
#include "platform/report/RLDBResult.h"
#include "platform/report/RLGroup.h"
#include "platform/report/RLPreview.h"
#include "platform/report/RLSubDetail.h"

Q_LOGGING_CATEGORY(lcRelatorio, "quarn.report", QtInfoMsg)

namespace {
constexpr double kA4Width = 210;
constexpr double kA4Height = 297;
// Tolerance in millimetres, so that rounding in summed heights does not push out a band that fits
// exactly.
constexpr double kEpsilon = 1e-6;
constexpr int kPdfResolution = 300;  // dots per inch of the PDF device

// Zero margins, because Place has already added the report's margins to the items.
QPageLayout LayoutOf(const TRLReport& r) {
  return QPageLayout(QPageSize(QPageSize::A4),
                     r.Orientation() == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}
}  // namespace

TRLReport::TRLReport(TComponent* owner, const QString& name) : TRLDataController(owner, nullptr) {
  // The report is its own controller; sub-details take their report from their master, so this
  // must be set before they are built.
  SetReport(this);
  SetName(name);
  m_font = QFont(QStringLiteral("DejaVu Sans"));
  m_font.setPointSizeF(8);
}

TRLReport::~TRLReport() = default;

double TRLReport::PaperWidth() const { return m_orientation == poLandscape ? kA4Height : kA4Width; }
double TRLReport::PaperHeight() const { return m_orientation == poLandscape ? kA4Width : kA4Height; }

void TRLReport::SetMargins(double left, double top, double right, double bottom) {
  m_marginLeft = left;
  m_marginTop = top;
  m_marginRight = right;
  m_marginBottom = bottom;
}

bool TRLReport::Prepare() {
  m_pages.Clear();
  m_pages.SetPageSize(PaperWidth(), PaperHeight());
  m_prepared = false;
  m_pageNo = 0;
  m_inPage = false;
  m_fixed = false;
  m_breakPending = false;
  m_active.clear();
  // Read once per run, so every page shows the same moment.
  if (!m_fixedDateTime) m_dateTime = Now();
  for (TRLDBResult* r : m_results) r->Reset();
  bool printIt = true;
  if (BeforePrint) BeforePrint(*this, printIt);
  if (!printIt) return false;
  if (DataSet()) DataSet()->DisableControls();
  try {
    RunController(*this);
  } catch (...) {
    // Controls are enabled again on this path too; m_prepared stays false, so a partial layout
    // does not count as done.
    if (DataSet()) DataSet()->EnableControls();
    throw;
  }
  if (DataSet()) DataSet()->EnableControls();
  // A run that printed no band still yields one page with its page-start and page-end bands.
  if (m_pages.Count() == 0) StartPage();
  if (m_inPage) EndPage();
  m_prepared = true;
  qCDebug(lcRelatorio) << Name() << "laid out in" << m_pages.Count() << "pages";
  if (AfterPrint) AfterPrint(*this);
  return true;
}

// Runs one controller: the report itself or, recursively, a sub-detail. Any controller other than
// this report must be a TRLSubDetail, since the cast is unchecked. With no active dataset the
// records are skipped, but the summary still prints.
void TRLReport::RunController(TRLDataController& c) {
  const bool isReport = &c == this;
  auto* sub = isReport ? nullptr : static_cast<TRLSubDetail*>(&c);
  if (sub) {
    if (!sub->Visible()) return;
    if (sub->PageBreaking() == pbBeforePrint) BreakIfUsed();
    PrintBands(c.BandsOfType(btHeader));
    PrintBands(c.BandsOfType(btTitle));
    if (!m_inPage) StartPage();
    PrintBands(c.BandsOfType(btColumnHeader));
    // Joins the active list only after its column headers have printed; earlier, a page started
    // for them would print them twice.
    m_active.push_back(&c);
  }
  TDataSet* ds = c.DataSet();
  if (ds && ds->Active()) {
    const auto& groups = c.Groups();
    const int n = static_cast<int>(groups.size());
    // The break values of every record first, so that a footer knows its group ends while the
    // cursor still stands on the group's last record.
    std::vector<QStringList> keys;
    if (n > 0) {
      for (ds->First(); !ds->Eof(); ds->Next()) {
        QStringList k;
        for (const TRLGroup* g : groups) k << g->Key();
        keys.push_back(k);
      }
    }
    // Index of the outermost group whose value differs, or n if none does. With keys (A,1), (A,2),
    // (B,2), records 0 and 1 give 1, and records 1 and 2 give 0. Inner groups restart along with
    // an outer one.
    const auto firstChange = [&](size_t a, size_t b) {
      for (int g = 0; g < n; ++g)
        if (keys[a][g] != keys[b][g]) return g;
      return n;
    };
    const auto details = c.BandsOfType(btDetail);
    size_t i = 0;
    for (ds->First(); !ds->Eof(); ds->Next(), ++i) {
      // False without groups, or if this pass meets more records than the first one did; keys must
      // not be indexed then.
      const bool known = i < keys.size();
      const int from = (i == 0 || !known) ? 0 : firstChange(i - 1, i);
      if (n > 0 && known)
        for (int g = from; g < n; ++g) PrintBands(groups[g]->Headers());
      // Counted before the details print, so running results include the current record there and
      // in the group footers.
      Accumulate(ds);
      PrintBands(details);
      for (TRLSubDetail* s : c.SubDetails())
        if (s->Positioning() == spDetail) RunController(*s);
      if (n > 0 && known) {
        // After the last record every group ends. Footers run from the innermost group outwards,
        // the reverse of the headers.
        const int to = i + 1 >= keys.size() ? 0 : firstChange(i, i + 1);
        for (int g = n - 1; g >= to; --g) {
          PrintBands(groups[g]->Footers());
          for (TRLSubDetail* s : groups[g]->SubDetails()) RunController(*s);
        }
      }
    }
  }
  PrintBands(c.BandsOfType(btSummary));
  if (sub) {
    PrintBands(c.BandsOfType(btFooter));
    // Leaves only after its footers, so a page break among them still repeats the column headers.
    // Sub-details run below no longer repeat them.
    m_active.pop_back();
  }
  for (TRLSubDetail* s : c.SubDetails())
    if (s->Positioning() == spSummary) RunController(*s);
}

void TRLReport::PrintBands(const std::vector<TRLBand*>& bands) {
  for (TRLBand* b : bands) PrintBand(*b);
}

void TRLReport::BreakIfUsed() {
  // Only marks the break; the next visible band carries it out, so a break with nothing after it
  // leaves no blank page.
  if (m_inPage && m_curY > m_bodyStart + kEpsilon) m_breakPending = true;
}

// Evaluates the band before checking the space, then moves to a new page if it does not fit.
// Returns false if the band is hidden or its Evaluate declines.
bool TRLReport::PrintBand(TRLBand& b) {
  if (!b.Visible()) return false;
  if (!m_fixed) {
    if (b.PageBreaking() == pbBeforePrint) BreakIfUsed();
    if (m_breakPending) {
      m_breakPending = false;
      if (m_inPage) EndPage();
    }
    if (!m_inPage) StartPage();
  }
  std::vector<TRLDrawItem> items;
  if (!b.Evaluate(items, ClientWidth())) return false;
  // With a limit of 277 mm, a band of 8 mm at 270 moves to the next page. A band too tall for any
  // page prints at the body start instead of leaving an empty page behind.
  if (!m_fixed && m_curY + b.Height() > BodyLimit() + kEpsilon && m_curY > m_bodyStart + kEpsilon) {
    EndPage();
    StartPage();
  }
  Place(items, m_curY);
  m_curY += b.Height();
  if (b.AfterPrint) b.AfterPrint(b);
  return true;
}

void TRLReport::StartPage() {
  m_pages.AddPage();
  ++m_pageNo;
  m_inPage = true;
  m_curY = m_marginTop;
  if (OnPageStarting) OnPageStarting(*this);
  const bool wasFixed = m_fixed;
  // Page-start bands must not break pages themselves, or StartPage could be entered again from
  // within.
  m_fixed = true;
  PrintBands(BandsOfType(btHeader));
  if (m_pageNo == 1) PrintBands(BandsOfType(btTitle));
  PrintBands(BandsOfType(btColumnHeader));
  for (TRLDataController* c : m_active) PrintBands(c->BandsOfType(btColumnHeader));
  m_fixed = wasFixed;
  // Anything below this point counts as body content for the break checks.
  m_bodyStart = m_curY;
}

double TRLReport::BodyLimit() const {
  double footers = 0;
  for (const TRLBand* b : BandsOfType(btFooter))
    if (b->Visible()) footers += b->Height();
  return PaperHeight() - m_marginBottom - footers;
}

void TRLReport::EndPage() {
  const bool wasFixed = m_fixed;
  m_fixed = true;
  // Footers start at the body limit, so they end at the bottom margin: with 10 mm of margin and 10
  // mm of footers on 297 mm, at 277.
  m_curY = BodyLimit();
  PrintBands(BandsOfType(btFooter));
  m_fixed = wasFixed;
  m_inPage = false;
}

void TRLReport::Accumulate(TDataSet* ds) {
  for (TRLDBResult* r : m_results)
    if (r->DataSet() == ds) r->Accumulate();
}

// Page-number marks are filled here, after any page break, so a band moved to a new page gets that
// page's number.
void TRLReport::Place(const std::vector<TRLDrawItem>& items, double y) {
  TRLPage& page = m_pages.Page(m_pages.Count() - 1);
  const QString number = QString::number(m_pageNo);
  for (TRLDrawItem item : items) {
    // Only the left margin is added, since y already counts from the paper's top.
    item.Rect.translate(m_marginLeft, y);
    if (item.Kind == TRLDrawItem::dkText) item.Text.replace(TRLPreparedPages::PageMark(), number);
    page.Items.push_back(std::move(item));
  }
}

void TRLReport::SaveToPdf(const QString& fileName) {
  if (!m_prepared) Prepare();
  // QSaveFile replaces the target only on commit, so a failure before that leaves an existing file
  // untouched.
  QSaveFile f(fileName);
  if (!f.open(QIODevice::WriteOnly))
    throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
  {
    QPdfWriter writer(&f);
    writer.setResolution(kPdfResolution);
    writer.setPageLayout(LayoutOf(*this));
    writer.setTitle(m_title);
    writer.setCreator(QStringLiteral("Quarn Kovo Savrel"));
    QPainter painter;
    if (!painter.begin(&writer)) throw EInOutError(QStringLiteral("Cannot write file \"%1\".").arg(fileName));
    for (int i = 0; i < m_pages.Count(); ++i) {
      // The device already begins on its first page.
      if (i > 0) writer.newPage();
      m_pages.PaintPage(painter, i, kPdfResolution / 25.4);
    }
    painter.end();
  }
  if (!f.commit()) throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, f.errorString()));
}

void TRLReport::PrintTo(QPrinter& printer) {
  if (!m_prepared) Prepare();
  printer.setFullPage(true);
  printer.setPageLayout(LayoutOf(*this));
  if (!m_title.isEmpty()) printer.setDocName(m_title);
  PaintPages(printer);
}

void TRLReport::PaintPages(QPrinter& printer) const {
  QPainter painter;
  if (!painter.begin(&printer)) throw EInOutError(QStringLiteral("Cannot print the report \"%1\".").arg(m_title));
  const double dotsPerMm = printer.resolution() / 25.4;
  for (int i = 0; i < m_pages.Count(); ++i) {
    if (i > 0) printer.newPage();
    m_pages.PaintPage(painter, i, dotsPerMm);
  }
  painter.end();
}

bool TRLReport::Print() {
  if (!m_prepared && !Prepare()) return false;
  QPrinter printer(QPrinter::HighResolution);
  printer.setFullPage(true);
  printer.setPageLayout(LayoutOf(*this));
  QPrintDialog dialog(&printer);
  if (dialog.exec() != QDialog::Accepted) return false;
  // Applies the report's own page layout again, over any paper or orientation picked in the
  // dialog.
  PrintTo(printer);
  return true;
}

void TRLReport::Preview() {
  if (!Prepare()) return;
  TRLPreview::Show(*this);
}
