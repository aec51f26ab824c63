#pragma once
// What the sources of the general server module share: their includes, the logging category
// and the small helpers of more than one family. Private to general/dmGeralServer*.cpp.
#include <QLoggingCategory>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QTimeZone>
#include <cmath>

#include "core/Aplicacao.h"
#include "core/ReconcileError.h"
#include "core/RegraAberturaPadrao.h"
#include "core/VinculaDataSetsModulo.h"
#include "core/dmConexao.h"
#include "core/dmConexaoServer.h"
#include "general/BibliotecaDinamica.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/libs/ZbCRM01/ZbCRM01.h"
#include "platform/libs/ZbGeral01/ZbGeral01.h"
#include "platform/libs/ZbPecas01/ZbPecas01.h"
#include "platform/rtl/DBXCallback.h"
#include "util/AdaptaSQLBanco.h"
#include "util/Log.h"
#include "util/MessageCallback.h"
#include "util/QelUtils.h"
#include "util/StringLista.h"

Q_DECLARE_LOGGING_CATEGORY(lcGeralServer)

namespace {

using BibliotecaC::ChaveSessao;
using BibliotecaC::U16;
using BibliotecaC::DeU16;
using BibliotecaC::ExecutaCallback;

// Halves to even at two decimals (the platform's banker's rounding of money).
[[maybe_unused]] inline double ArredondaPar2(double v) {
  const double x = v * 100.0;
  const double r = std::nearbyint(x);
  if (std::fabs(std::fabs(x - std::trunc(x)) - 0.5) < 1e-7) {
    const double t = std::trunc(x);
    return (std::fmod(t, 2.0) == 0 ? t : t + (x > 0 ? 1 : -1)) / 100.0;
  }
  return r / 100.0;
}

// Halves away from zero at two decimals.
inline double ArredondaLonge2(double v) { return std::round(v * 100.0 + (v >= 0 ? 1e-9 : -1e-9)) / 100.0; }

inline QString Trim(const QString& s) { return s.trimmed(); }

}  // namespace
