#pragma once
// The laid-out pages of a report: what to draw on each page, in millimetres from the paper's
// top-left corner. A page-count mark in a text is replaced when the page is drawn, once the
// number of pages is known. The same pages go to PDF, printer and preview.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

struct TRLDrawItem {
  enum TKind { dkText, dkLine, dkFrame, dkFill, dkImage };
  TKind Kind = dkText;
  QRectF Rect;  // mm; for a line, from the top-left to the bottom-right corner
  QString Text;
  QFont Font;
  int Flags = 0;  // Qt alignment flags of a text
  double PenWidth = 0.2;
  QColor Color = Qt::black;
  QImage Image;  // dkImage: scaled into Rect keeping its proportions, centred
};

struct TRLPage {
  std::vector<TRLDrawItem> Items;
};

class QPainter;

class TRLPreparedPages {
 public:
  // The mark a text carries where the number of pages goes.
  static const QString& LastPageMark();
  // The mark of the number of the page the text lands on (replaced when it is placed).
  static const QString& PageMark();

  void Clear() { m_pages.clear(); }
  int Count() const { return static_cast<int>(m_pages.size()); }
  TRLPage& AddPage();
  TRLPage& Page(int index) { return m_pages.at(static_cast<size_t>(index)); }
  const TRLPage& Page(int index) const { return m_pages.at(static_cast<size_t>(index)); }

  double PageWidth() const { return m_width; }
  double PageHeight() const { return m_height; }
  void SetPageSize(double widthMm, double heightMm) {
    m_width = widthMm;
    m_height = heightMm;
  }

  // A text as it prints (page-count marks replaced).
  QString Resolve(const QString& text) const;
  // The texts of a page in drawing order, marks replaced (for checks and logs).
  QStringList PageTexts(int index) const;
  // Draws one page; dotsPerMm maps millimetres to the device.
  void PaintPage(QPainter& painter, int index, double dotsPerMm) const;

 private:
  std::vector<TRLPage> m_pages;
  double m_width = 210;
  double m_height = 297;
};
