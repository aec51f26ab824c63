/*
 * Creates the bands, groups and sub-details that run over one dataset and keeps them in creation
 * order, which for groups means outermost first. Group bands are the exception: they are listed in
 * their group.
 */
#include "platform/report/RLDataController.h"

#include "platform/report/RLBand.h"
#include "platform/report/RLGroup.h"
#include "platform/report/RLSubDetail.h"

TRLDataController::TRLDataController(TComponent* owner, TRLReport* report) : TComponent(owner), m_report(report) {}

TRLBand* TRLDataController::AddBand(TRLBandType type, const QString& name, double height) {
  // No push_back here: the band's constructor calls AddBandToList, and a second entry would list
  // it twice.
  return new TRLBand(this, type, name, height);
}

TRLGroup* TRLDataController::AddGroup(const QString& name, const QString& dataFields) {
  auto* g = new TRLGroup(this, name, dataFields);
  m_groups.push_back(g);
  return g;
}

TRLSubDetail* TRLDataController::AddSubDetail(const QString& name, TDataSet* dataSet,
                                              TRLSubDetailPositioning positioning) {
  auto* s = new TRLSubDetail(this, name, positioning);
  s->SetDataSet(dataSet);
  m_subDetails.push_back(s);
  return s;
}

std::vector<TRLBand*> TRLDataController::BandsOfType(TRLBandType type) const {
  std::vector<TRLBand*> out;
  for (TRLBand* b : m_bands)
    if (b->BandType() == type) out.push_back(b);
  return out;
}

void TRLDataController::AddBandToList(TRLBand* band) {
  // Bands of a group stay out of m_bands, so BandsOfType does not return them.
  if (band->Group())
    band->Group()->AddBandToList(band);
  else
    m_bands.push_back(band);
}
