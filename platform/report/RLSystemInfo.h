#pragma once
// Page numbers and the report's date: Text is printed before the value. The number of pages is
// filled in when the pages are drawn, after every page was laid out.

#include "platform/report/RLCustomText.h"

class TRLSystemInfo : public TRLCustomText {
 public:
  TRLSystemInfo(TRLContainer* parent, const QString& name, TRLInfoType info = itPageNumber,
                const QString& text = QString());
  TRLInfoType Info() const { return m_info; }
  void SetInfo(TRLInfoType i) { m_info = i; }
  const QString& Text() const { return m_text; }
  void SetText(const QString& t) { m_text = t; }
  QString GetText() const override;

 private:
  TRLInfoType m_info;
  QString m_text;
};
