#include "core/RegraAberturaPadrao.h"

#include "platform/data/SQLDataSet.h"

// The dialect adaptation plugs in here; until then the command text reaches the database as
// the module wrote it.
void AplicaRegraAberturaPadrao(TSQLDataSet& /*DataSet*/, const QString& /*BancoDados*/, int /*Revenda*/,
                               TReescritaSQLServer /*Reescrita*/) {}
