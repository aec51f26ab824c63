/*
 * Stores laid-out pages and paints them on a QPainter. Layout appends a page with AddPage and
 * fills its items in millimetres; PaintPage later scales them to device dots and draws them in
 * stored order, so later items cover earlier ones. The total page count is substituted on reading,
 * through Resolve, leaving the stored texts unchanged.
 */
#include "platform/report/RLPreparedPages.h"

#include <QPainter>
#include <QPen>

const QString& TRLPreparedPages::LastPageMark() {
  static const QString mark = QStringLiteral("\x01LASTPAGE\x01");
  return mark;
}

const QString& TRLPreparedPages::PageMark() {
  static const QString mark = QStringLiteral("\x01PAGE\x01");
  return mark;
}

// The reference lasts until the next AddPage, which may reallocate the vector.
TRLPage& TRLPreparedPages::AddPage() {
  m_pages.emplace_back();
  return m_pages.back();
}

// Uses the page count at the moment of the call, so the total is final only once layout has ended.
QString TRLPreparedPages::Resolve(const QString& text) const {
  if (!text.contains(LastPageMark())) return text;
  QString t = text;
  return t.replace(LastPageMark(), QString::number(Count()));
}

QStringList TRLPreparedPages::PageTexts(int index) const {
  QStringList out;
  for (const auto& item : Page(index).Items)
    if (item.Kind == TRLDrawItem::dkText) out << Resolve(item.Text);
  return out;
}

void TRLPreparedPages::PaintPage(QPainter& painter, int index, double dotsPerMm) const {
  const auto scaled = [dotsPerMm](const QRectF& r) {
    return QRectF(r.x() * dotsPerMm, r.y() * dotsPerMm, r.width() * dotsPerMm, r.height() * dotsPerMm);
  };
  for (const auto& item : Page(index).Items) {
    const QRectF r = scaled(item.Rect);
    switch (item.Kind) {
      case TRLDrawItem::dkText:
        painter.setPen(item.Color);
        {
          // Plain glyphs, without ligatures: the PDF text reads back as it was written.
          QFont f = item.Font;
          f.setStyleStrategy(QFont::PreferNoShaping);
          painter.setFont(f);
        }
        painter.drawText(r, item.Flags | Qt::TextSingleLine, Resolve(item.Text));
        break;
      case TRLDrawItem::dkLine:
        painter.setPen(QPen(item.Color, item.PenWidth * dotsPerMm));
        painter.drawLine(r.topLeft(), r.bottomRight());
        break;
      case TRLDrawItem::dkFrame:
        painter.setPen(QPen(item.Color, item.PenWidth * dotsPerMm));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
        break;
      case TRLDrawItem::dkFill:
        painter.fillRect(r, item.Color);
        break;
      case TRLDrawItem::dkImage:
        if (!item.Image.isNull()) {
          // Fits the image inside the rectangle and centres it: 200x100 pixels in a 40x40
          // rectangle become 40x20, with 10 left above and below.
          const QSizeF tamanho = QSizeF(item.Image.size()).scaled(r.size(), Qt::KeepAspectRatio);
          const QRectF alvo(r.x() + (r.width() - tamanho.width()) / 2, r.y() + (r.height() - tamanho.height()) / 2,
                            tamanho.width(), tamanho.height());
          painter.drawImage(alvo, item.Image);
        }
        break;
    }
  }
}
