/*
 * Gives the text helper class a JSON form, an empty object.
 */
#include "core/Utils.h"

QJsonObject TUtils::ToJson(bool /*SomenteLinhaDataSet*/) const { return QJsonObject(); }
