#pragma once
// Process-wide settings of the connection technology, read by the shared controls and the
// command dataset. Tecnologia stays empty after the connection check, so the controls run their
// SQL directly on their own connection; "DATASNAP" routes them through the providers of the
// server module named by RemoteServer. BancoDados holds the database kind ("INTERBASE",
// "ORACLE", "SQLSERVER", ...). MenuAtual is the number of the menu entry in use (0 when none);
// UltimoMenuTipoTela and UltimoTipoTelaManutencao cache the last screen-type check of the
// lookup edits.

#include <QString>

class TComponent;
class TdmConexaoServerClient;

namespace UVariaveis {

extern QString Tecnologia;
extern QString BancoDados;
// The module that holds the remote providers ("dspSelRegistro", ...); none in this program.
extern TComponent* RemoteServer;
// The server-method proxy of the remote path; none in this program.
extern TdmConexaoServerClient* ConexaoSC;
extern int MenuAtual;
extern int UltimoMenuTipoTela;
extern bool UltimoTipoTelaManutencao;
// Export folder of the session dealership, set with the application object's
// DirArquivosExportacao and read by the grids' export.
extern QString DirArquivosExportacao;

// Puts every value back to its start (tests, and a new login).
void Reinicia();

}  // namespace UVariaveis
