// DANFE image files of the general-functions client: a printed DANFE's file stored in the
// dealership's image folder under the customer's document, note and series, and opened from it.
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/functions/dmFuncoesGerais.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ProgramaExterno.h"

namespace {

// A plain name inside the folder: no path separator, no parent reference.
bool NomeSimplesDanfe(const QString& Nome) {
  return !Nome.contains(QLatin1Char('/')) && !Nome.contains(QLatin1Char('\\')) && !Nome.contains(QStringLiteral(".."));
}

bool ExtensaoImagemDanfe(const QString& Nome) {
  static const QStringList extensoes{QStringLiteral("pdf"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                     QStringLiteral("png"), QStringLiteral("bmp"), QStringLiteral("tif")};
  return extensoes.contains(QFileInfo(Nome).suffix().toLower());
}

}  // namespace

// The folder and separator of the session dealership; false (with the settings message) without
// a folder.
static bool CarregaPastaDanfe(QString& Pasta, QString& Separador) {
  Pasta.clear();
  Separador.clear();
  TSQLDataSet ds;
  ds.SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
  ds.SetNoMetadata(true);
  ds.SetCommandText(QStringLiteral("SELECT DIR_IMAGEM_NOTA_FISCAL, SEPARADOR_IMAGEM FROM GER_REVENDA WHERE EMPRESA = "
                                   ":EMPRESA AND REVENDA = :REVENDA"));
  ds.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao ? Aplicacao->Empresa() : 0);
  ds.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(Aplicacao ? Aplicacao->Revenda() : 0);
  ds.Open();
  if (!ds.Eof()) {
    Pasta = ds.FieldByName(QStringLiteral("DIR_IMAGEM_NOTA_FISCAL"))->AsString().trimmed();
    Separador = ds.FieldByName(QStringLiteral("SEPARADOR_IMAGEM"))->AsString().trimmed();
  }
  ds.Close();
  if (Pasta.isEmpty()) {
    MessageDlg(QStringLiteral("Parâmetros de visualização de imagens incorretos."), mtInformation, mbOKOnly);
    return false;
  }
  return true;
}

bool TdmFuncoesGerais::GravaArquivoDanfe(const QString& PArquivoOrigem, int PCliente, const QString& Pnota,
                                         const QString& PSerie) {
  if (!CarregaPastaDanfe(dir_imagem_nota_fiscal, separador)) return false;
  // An unknown customer never takes the previous customer's document.
  if (!DocumentoClienteImagem(PCliente, Cliente)) return false;
  const QString sufixo = QFileInfo(PArquivoOrigem).suffix();
  sPbNomeArquivo = Cliente + separador + Pnota + separador + PSerie + separador + QStringLiteral("Danfe") +
                   (sufixo.isEmpty() ? QString() : QLatin1Char('.') + sufixo);
  if (!NomeSimplesDanfe(sPbNomeArquivo)) return false;
  QFile origem(PArquivoOrigem);
  if (!origem.exists() || !origem.open(QIODevice::ReadOnly)) return false;
  // Written whole under a temporary name, then put in place of an earlier file of that name.
  QSaveFile destino(dir_imagem_nota_fiscal + sPbNomeArquivo);
  if (!destino.open(QIODevice::WriteOnly)) return false;
  while (!origem.atEnd()) {
    const QByteArray bloco = origem.read(1 << 16);
    if (bloco.isEmpty() && origem.error() != QFileDevice::NoError) {
      destino.cancelWriting();
      return false;
    }
    if (destino.write(bloco) != bloco.size()) {
      destino.cancelWriting();
      return false;
    }
  }
  return destino.commit();
}

bool TdmFuncoesGerais::VisualizaArquivoDanfe(const QString& PNomeArquivo) {
  if (PNomeArquivo.isEmpty()) return true;
  if (!CarregaPastaDanfe(dir_imagem_nota_fiscal, separador)) return false;
  if (!NomeSimplesDanfe(PNomeArquivo) || !ExtensaoImagemDanfe(PNomeArquivo)) return false;
  const QString arquivo = dir_imagem_nota_fiscal + PNomeArquivo;
  if (!QFileInfo(arquivo).isFile()) return false;
  return InicioOK(AbreEnderecoExterno(arquivo));
}
