#pragma once
// The remote path of the shared controls: a client dataset reads through a named provider of
// the server module given as RemoteServer ("dspSelRegistro", "dspBuscaInativo", ...).

#include <QString>

class TClientDataSet;
class TComponent;

// Binds cds to the provider of that name owned by Servidor; raises EDatabaseError when there is
// no server module or it has no such provider.
void LigaProvedorRemoto(TClientDataSet& cds, TComponent* Servidor, const QString& Provedor);
