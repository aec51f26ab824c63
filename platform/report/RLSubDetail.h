#pragma once
// A second dataset run inside a report: after each record of its master (spDetail) or once
// after the master's summary (spSummary). Its btHeader/btTitle bands print once before its
// records, its btColumnHeader bands then and on every new page while its records print, its
// btSummary/btFooter bands once after them. PageBreaking pbBeforePrint starts it on a new page.

#include "platform/report/RLDataController.h"

class TRLSubDetail : public TRLDataController {
 public:
  TRLSubDetail(TRLDataController* master, const QString& name, TRLSubDetailPositioning positioning = spSummary);

  TRLDataController* Master() const { return m_master; }
  TRLSubDetailPositioning Positioning() const { return m_positioning; }
  void SetPositioning(TRLSubDetailPositioning p) { m_positioning = p; }
  TRLPageBreaking PageBreaking() const { return m_pageBreaking; }
  void SetPageBreaking(TRLPageBreaking p) { m_pageBreaking = p; }
  bool Visible() const { return m_visible; }
  void SetVisible(bool v) { m_visible = v; }

 private:
  TRLDataController* m_master;
  TRLSubDetailPositioning m_positioning;
  TRLPageBreaking m_pageBreaking = pbNone;
  bool m_visible = true;
};
