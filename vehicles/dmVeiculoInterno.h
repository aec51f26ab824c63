#pragma once
// What the client vehicle module's sources share (not part of its interface).
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <exception>

#include "core/dmConexao.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/numeracao/Numeracao.h"

namespace veiculo_interno {

// A statement or query on the shared connection, its values bound in the order of its parameters.
class TComandoVeiculo {
 public:
  TComandoVeiculo(const QString& sql, const QVariantList& valores) {
    FDs.SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
    FDs.SetCommandText(sql);
    for (int i = 0; i < FDs.Params().Count() && i < valores.size(); ++i) FDs.Params()[i].SetValue(valores[i]);
  }
  int Executa() { return FDs.ExecSQL(); }
  TSQLDataSet& Abre() {
    FDs.Open();
    return FDs;
  }
  // First column of the first row; invalid when there is none.
  QVariant Escalar() {
    Abre();
    QVariant v;
    if (!FDs.IsEmpty() && !FDs.Fields()[0]->IsNull()) v = FDs.Fields()[0]->Value();
    FDs.Close();
    return v;
  }

 private:
  TSQLDataSet FDs;
};

}  // namespace veiculo_interno
