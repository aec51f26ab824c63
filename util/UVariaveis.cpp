/*
 * Defines the process-wide variables and their start values, which Reinicia repeats by hand, so a
 * new variable needs a line there too.
 */
#include "util/UVariaveis.h"

namespace UVariaveis {

QString Tecnologia;
QString BancoDados;
TComponent* RemoteServer = nullptr;
TdmConexaoServerClient* ConexaoSC = nullptr;
int MenuAtual = 0;
int UltimoMenuTipoTela = 0;
bool UltimoTipoTelaManutencao = false;
QString DirArquivosExportacao;

void Reinicia() {
  Tecnologia.clear();
  BancoDados.clear();
  // Both pointers are just dropped; nothing is deleted here.
  RemoteServer = nullptr;
  ConexaoSC = nullptr;
  MenuAtual = 0;
  UltimoMenuTipoTela = 0;
  UltimoTipoTelaManutencao = false;
  DirArquivosExportacao.clear();
}

}  // namespace UVariaveis
