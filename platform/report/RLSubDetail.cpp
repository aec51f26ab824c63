/*
 * Makes the master's report both owner and report, so nested sub-details share it.
 */
#include "platform/report/RLSubDetail.h"

#include "platform/report/RLReport.h"

TRLSubDetail::TRLSubDetail(TRLDataController* master, const QString& name, TRLSubDetailPositioning positioning)
    : TRLDataController(master->Report(), master->Report()), m_master(master), m_positioning(positioning) {
  SetName(name);
}
