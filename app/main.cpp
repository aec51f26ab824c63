// Entry point. Until the shell with its login and main window is in place, the program reads
// its configuration files, connects through the connection module and reports the result.

#include <QApplication>

#include "controls/TextosComponentes.h"
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "platform/data/SQLConnection.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8("Quarn Kovo Savrel (Troca Tipo de Tributação)"));
  FormatSettings() = TFormatSettings::PtBr();

  TAplicacao::DefineTextosComponentes(&TextosComponentes::RegistraTextosPortugues);
  auto* conexao = new TdmConexao();
  auto* aplicacao = new TAplicacao();

  int rc = 1;
  if (aplicacao->AbriArqIni() && aplicacao->AbriArqDat() && aplicacao->VersaoOk()) {
    try {
      conexao->AtribuiConexao();
      conexao->SQLConnection->Open();
      const QString versao =
          conexao->ExecutaSQLString("select rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database");
      MessageDlg(QString::fromUtf8("Conectado ao banco de dados %1 (Firebird %2).").arg(aplicacao->DataBase(), versao),
                 mtInformation, mbOKOnly);
      rc = 0;
    } catch (const Exception&) {
      MessageDlg(QString::fromUtf8("[Erro 2004] Não consegui conectar com o banco de dados."), mtError, mbOKOnly);
    }
  }
  delete aplicacao;
  delete conexao;
  return rc;
}
