#pragma once
// What the sources of the shared vehicle server module share: their includes and the helpers
// that carry connections and packets across the vehicle library's interface. Private to
// vehicles/dmVeiculoCompartilhadoServer*.cpp.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "core/Aplicacao.h"
#include "core/RegraAberturaPadrao.h"
#include "core/dmConexao.h"
#include "general/BibliotecaDinamica.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/libs/ZbGeral01/ZbTipos.h"
#include "platform/rtl/DBXCallback.h"
#include "util/CustoVeiculoSQL.h"
#include "util/MessageCallback.h"

namespace {

using BibliotecaC::ChaveSessao;
using BibliotecaC::DeU16;
using BibliotecaC::ExecutaCallback;
using BibliotecaC::U16;

inline QString NomeConexao(TSQLConnection* c) { return c ? c->QtConnectionName() : QString(); }

// A packet crosses the library's interface as its XML text; a packet without fields as "".
inline QString PacoteTexto(const TDataPacket& p) { return p.IsEmpty() ? QString() : QString::fromUtf8(p.ToXml()); }
inline TDataPacket TextoPacote(const QString& t) {
  return t.trimmed().isEmpty() ? TDataPacket() : TDataPacket::FromXml(t.toUtf8());
}
// The packet the library left for a client dataset object: loaded into it when there is one.
inline void CarregaPacote(TClientDataSet* cds, const QString& t) {
  if (cds && !t.trimmed().isEmpty()) cds->SetData(TDataPacket::FromXml(t.toUtf8()));
}

}  // namespace
