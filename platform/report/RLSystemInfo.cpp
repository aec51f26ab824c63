/*
 * Builds the printed text from a prefix and either page marks or the report's date. The marks are
 * replaced at different times: the page number when the band is placed, the total when the text is
 * read for drawing.
 */
#include "platform/report/RLSystemInfo.h"

#include "platform/report/RLReport.h"
#include "platform/rtl/SysUtils.h"

TRLSystemInfo::TRLSystemInfo(TRLContainer* parent, const QString& name, TRLInfoType info, const QString& text)
    : TRLCustomText(parent, name), m_info(info), m_text(text) {}

QString TRLSystemInfo::GetText() const {
  const TRLReport* r = Report();
  const QString& page = TRLPreparedPages::PageMark();
  const QString& last = TRLPreparedPages::LastPageMark();
  switch (m_info) {
    case itPageNumber:
      return m_text + page;
    case itLastPageNumber:
      return m_text + last;
    case itPagePreview:
      return m_text + page + QLatin1Char('/') + last;
    case itPageOfPages:
      // On page 3 of 12, with the prefix "Folha ", this ends up as "Folha 3 de 12".
      return m_text + page + QStringLiteral(" de ") + last;
    case itDate:
      return m_text + FormatDateTime(QStringLiteral("dd/mm/yyyy"), r->ReportDateTime());
    case itHour:
      return m_text + FormatDateTime(QStringLiteral("hh:nn:ss"), r->ReportDateTime());
    case itFullDate:
      return m_text + FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), r->ReportDateTime());
  }
  return m_text;
}
