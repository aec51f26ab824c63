#pragma once
// What runs over a dataset: the report itself and its sub-details. It holds its bands, its
// groups (outermost first) and its sub-details, and prints the bands of each record.

#include <QString>
#include <vector>

#include "platform/report/RLTypes.h"
#include "platform/rtl/Component.h"

class TDataSet;
class TRLBand;
class TRLGroup;
class TRLReport;
class TRLSubDetail;

class TRLDataController : public TComponent {
 public:
  TDataSet* DataSet() const { return m_dataSet; }
  void SetDataSet(TDataSet* ds) { m_dataSet = ds; }
  TRLReport* Report() const { return m_report; }

  TRLBand* AddBand(TRLBandType type, const QString& name, double height = 5);
  // dataFields: the break fields, ";"-separated; a new group is nested inside the ones before.
  TRLGroup* AddGroup(const QString& name, const QString& dataFields);
  TRLSubDetail* AddSubDetail(const QString& name, TDataSet* dataSet, TRLSubDetailPositioning positioning = spSummary);

  // Its own bands (group bands not included), in creation order.
  const std::vector<TRLBand*>& Bands() const { return m_bands; }
  std::vector<TRLBand*> BandsOfType(TRLBandType type) const;
  const std::vector<TRLGroup*>& Groups() const { return m_groups; }
  const std::vector<TRLSubDetail*>& SubDetails() const { return m_subDetails; }

 protected:
  // report nullptr: the controller is the report (set by TRLReport).
  TRLDataController(TComponent* owner, TRLReport* report);
  void SetReport(TRLReport* r) { m_report = r; }

 private:
  friend class TRLBand;
  void AddBandToList(TRLBand* band);

  TDataSet* m_dataSet = nullptr;
  TRLReport* m_report;
  std::vector<TRLBand*> m_bands;
  std::vector<TRLGroup*> m_groups;
  std::vector<TRLSubDetail*> m_subDetails;
};
