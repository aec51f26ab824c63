#pragma once
// A break on one or more fields of its dataset: its header bands print before the first record
// of each run of equal values, its footer bands after the last one. An outer group's break also
// breaks the groups nested inside it.

#include <QString>
#include <QStringList>
#include <vector>

#include "platform/report/RLTypes.h"
#include "platform/rtl/Component.h"

class TRLBand;
class TRLDataController;
class TRLSubDetail;

class TRLGroup : public TComponent {
 public:
  TRLGroup(TRLDataController* controller, const QString& name, const QString& dataFields);

  TRLDataController* Controller() const { return m_controller; }
  const QString& DataFields() const { return m_dataFields; }
  void SetDataFields(const QString& f) { m_dataFields = f; }

  // type: btGroupHeader or btGroupFooter.
  TRLBand* AddBand(TRLBandType type, const QString& name, double height = 5);
  const std::vector<TRLBand*>& Headers() const { return m_headers; }
  const std::vector<TRLBand*>& Footers() const { return m_footers; }

  // The break value of the dataset's current record.
  QString Key() const;

  // A sub-detail of the group's controller (positioning spGroup) that runs after the group's
  // footers each time its break value ends: a summary of the group.
  void AttachSubDetail(TRLSubDetail* subDetail) { m_subDetails.push_back(subDetail); }
  const std::vector<TRLSubDetail*>& SubDetails() const { return m_subDetails; }

 private:
  friend class TRLDataController;
  void AddBandToList(TRLBand* band);

  TRLDataController* m_controller;
  QString m_dataFields;
  std::vector<TRLBand*> m_headers;
  std::vector<TRLBand*> m_footers;
  std::vector<TRLSubDetail*> m_subDetails;
};
