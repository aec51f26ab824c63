#include "parts/dmIntegracaoQuarnKovoPecas.h"

// Placeholder bodies: the classification rules are being written on their own branch.
TdmIntegracaoQuarnKovoPecas::TdmIntegracaoQuarnKovoPecas(TComponent* AOwner) : TComponent(AOwner) {}
TdmIntegracaoQuarnKovoPecas::~TdmIntegracaoQuarnKovoPecas() = default;

void TdmIntegracaoQuarnKovoPecas::ExecutaClassificacao(TComponent*, TSQLConnection*, const QString&, const QString&,
                                                       int, int, int, int, const QDateTime&, TDBXCallback*,
                                                       const QString&, bool, bool, const QString&, int,
                                                       const QString&) {}
void TdmIntegracaoQuarnKovoPecas::ExecutaClassificacao(TComponent*, TSQLConnection*, const QString&, const QString&,
                                                       int, int, int, int, const QDateTime&, TDBXCallback*, bool,
                                                       bool, bool, const QString&, int, const QString&) {}
void TdmIntegracaoQuarnKovoPecas::ExecutaClassificacaoCliente(TSQLConnection*, const QString&, int, int,
                                                              const QDateTime&, TDBXCallback*, bool) {
  bPvProcessou = true;
}
