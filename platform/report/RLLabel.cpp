/*
 * Stores the caption that GetText hands to the base class for printing.
 */
#include "platform/report/RLLabel.h"

TRLLabel::TRLLabel(TRLContainer* parent, const QString& name, const QString& caption)
    : TRLCustomText(parent, name), m_caption(caption) {}
