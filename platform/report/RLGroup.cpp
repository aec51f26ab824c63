/*
 * Holds a break's header and footer bands and joins the break fields of the current record into
 * one key, so that a single string stands for the whole break.
 */
#include "platform/report/RLGroup.h"

#include "platform/data/DataSet.h"
#include "platform/report/RLBand.h"
#include "platform/report/RLDataController.h"
#include "platform/report/RLReport.h"
#include "platform/rtl/SysUtils.h"

TRLGroup::TRLGroup(TRLDataController* controller, const QString& name, const QString& dataFields)
    : TComponent(controller->Report()), m_controller(controller), m_dataFields(dataFields) {
  SetName(name);
}

TRLBand* TRLGroup::AddBand(TRLBandType type, const QString& name, double height) {
  if (type != btGroupHeader && type != btGroupFooter)
    throw Exception(QStringLiteral("A group holds only group header and group footer bands (%1)").arg(name));
  // Passing this group makes the band's constructor file it through AddBandToList below, not among
  // the controller's own bands.
  return new TRLBand(m_controller, type, name, height, this);
}

void TRLGroup::AddBandToList(TRLBand* band) {
  (band->BandType() == btGroupHeader ? m_headers : m_footers).push_back(band);
}

QString TRLGroup::Key() const {
  const TDataSet* ds = m_controller->DataSet();
  if (!ds) return QString();
  QStringList parts;
  for (const QString& f : m_dataFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
    parts << ds->FieldByName(f.trimmed())->AsString();
  // The separator keeps values apart: AB with C and A with BC would otherwise both give ABC.
  return parts.join(QChar(0x1f));
}
