#pragma once
// Edit masks of report texts: the same masks as the fields and edits (FormatMaskText).
#include "platform/data/EditMask.h"
