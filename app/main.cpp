// Entry point. Until the shell with its login and main window is in place, the program reads
// the database to use, connects through the connection module and reports the result.

#include <QApplication>
#include <QFileInfo>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "platform/data/SQLConnection.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8("Quarn Kovo Savrel (Troca Tipo de Tributação)"));
  FormatSettings() = TFormatSettings::PtBr();

  QString banco = qEnvironmentVariable("QUARN_DATABASE");
  const QStringList args = QApplication::arguments();
  if (args.size() > 1) banco = args.at(1);
  if (banco.isEmpty()) banco = QStringLiteral("demo.fdb");
  if (!banco.contains(':')) banco = QFileInfo(banco).absoluteFilePath();

  auto* aplicacao = new TAplicacao();
  aplicacao->SetBancoDados(QStringLiteral("INTERBASE"));
  aplicacao->SetDataBase(banco);
  auto* conexao = new TdmConexao();

  int rc = 0;
  try {
    conexao->AtribuiConexao();
    conexao->SQLConnection->Open();
    const QString versao =
        conexao->ExecutaSQLString("select rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database");
    MessageDlg(QString::fromUtf8("Conectado ao banco de dados %1 (Firebird %2).").arg(banco, versao), mtInformation,
               mbOKOnly);
  } catch (const Exception&) {
    MessageDlg(QString::fromUtf8("[Erro 2004] Não consegui conectar com o banco de dados."), mtError, mbOKOnly);
    rc = 1;
  }
  delete conexao;
  delete aplicacao;
  return rc;
}
