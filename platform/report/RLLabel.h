#pragma once
// A fixed text (a handler may change Caption or the text of one print).

#include "platform/report/RLCustomText.h"

class TRLLabel : public TRLCustomText {
 public:
  TRLLabel(TRLContainer* parent, const QString& name, const QString& caption = QString());
  const QString& Caption() const { return m_caption; }
  void SetCaption(const QString& c) { m_caption = c; }
  QString GetText() const override { return m_caption; }

 private:
  QString m_caption;
};
