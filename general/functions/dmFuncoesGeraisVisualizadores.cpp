// Viewers of the general-functions client: a customer's scanned images (by the dealership's
// image settings) and a web link in a given browser.
#include <QFileInfo>
#include <QStringList>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/functions/dmFuncoesGerais.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ProgramaExterno.h"
#include "util/QelUtils.h"

namespace {

QString SoDigitos(const QString& s) {
  QString r;
  for (QChar c : s)
    if (c.isDigit()) r += c;
  return r;
}

}  // namespace

// Fills the members that VisualizaImagemCliente builds its paths from, using the row of the
// current company and branch, or 0 and 0 without Aplicacao. A missing row leaves all four texts
// empty and so ends in the same message as an incomplete one.
bool TdmFuncoesGerais::CarregaParametrosImagem() {
  TSQLDataSet ds;
  ds.SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
  ds.SetNoMetadata(true);
  ds.SetCommandText(QStringLiteral("SELECT DIR_IMAGEM_CLIENTE, DIR_IMAGEM_NOTA_FISCAL, SEPARADOR_IMAGEM, "
                                   "TERMINACAO_IMAGEM FROM GER_REVENDA WHERE EMPRESA = :EMPRESA AND REVENDA = :REVENDA"));
  ds.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao ? Aplicacao->Empresa() : 0);
  ds.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(Aplicacao ? Aplicacao->Revenda() : 0);
  ds.Open();
  const bool achou = !ds.Eof();
  dir_imagem_cliente = achou ? ds.FieldByName(QStringLiteral("DIR_IMAGEM_CLIENTE"))->AsString().trimmed() : QString();
  dir_imagem_nota_fiscal =
      achou ? ds.FieldByName(QStringLiteral("DIR_IMAGEM_NOTA_FISCAL"))->AsString().trimmed() : QString();
  separador = achou ? ds.FieldByName(QStringLiteral("SEPARADOR_IMAGEM"))->AsString().trimmed() : QString();
  terminacao = achou ? ds.FieldByName(QStringLiteral("TERMINACAO_IMAGEM"))->AsString().trimmed() : QString();
  ds.Close();
  // All four settings are required, even the invoice folder, which the customer viewer does not
  // use.
  if (dir_imagem_cliente.isEmpty() || dir_imagem_nota_fiscal.isEmpty() || separador.isEmpty() || terminacao.isEmpty()) {
    MessageDlg(QStringLiteral("Parâmetros de visualização de imagens incorretos."), mtInformation, mbOKOnly);
    return false;
  }
  return true;
}

bool TdmFuncoesGerais::DocumentoClienteImagem(int PCliente, QString& Documento) {
  TSQLDataSet ds;
  ds.SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
  ds.SetNoMetadata(true);
  ds.SetCommandText(QStringLiteral("SELECT PF.CPF, PJ.CGC FROM FAT_CLIENTE C LEFT JOIN FAT_PESSOA_FISICA PF ON "
                                   "PF.CLIENTE = C.CLIENTE LEFT JOIN FAT_PESSOA_JURIDICA PJ ON PJ.CLIENTE = C.CLIENTE "
                                   "WHERE C.CLIENTE = :CLIENTE"));
  ds.ParamByName(QStringLiteral("CLIENTE")).SetAsInteger(PCliente);
  ds.Open();
  // With no such customer, Documento keeps the value it had.
  if (ds.Eof()) return false;
  // A null or empty number converts to 0, so for a customer with just one of the two documents the
  // sum is that document.
  const qlonglong documento = SoDigitos(ds.FieldByName(QStringLiteral("CPF"))->AsString()).toLongLong() +
                              SoDigitos(ds.FieldByName(QStringLiteral("CGC"))->AsString()).toLongLong();
  ds.Close();
  // Pads with zeros to 14 digits: a CPF of 123.456.789-09 becomes 00012345678909.
  Documento = QStringLiteral("%1").arg(documento, 14, 10, QLatin1Char('0'));
  return true;
}

// False means that the customer was not found or that no image file exists.
bool TdmFuncoesGerais::VisualizaImagemCliente(int PCliente, int PSequencia) {
  if (!CarregaParametrosImagem()) return true;  // the message was shown
  if (!DocumentoClienteImagem(PCliente, Cliente)) return false;
  bool abriu = false;
  const QStringList extensoes = terminacao.split(QLatin1Char(','));
  // At most the first 12 extensions of the comma-separated list are tried, and every file found is
  // opened, not just the first.
  for (int i = 0; i < extensoes.size() && i < 12; ++i) {
    const QString ext = extensoes[i].trimmed();
    // No slash is added, so the folder setting must end with one. With separator "_", sequence 3
    // and extension jpg, the name ends in 00012345678909_3.jpg.
    const QString arquivo = dir_imagem_cliente + Cliente + separador + QString::number(PSequencia) +
                            QLatin1Char('.') + ext;
    if (!QFileInfo::exists(arquivo)) continue;
    AbreEnderecoExterno(arquivo);
    abriu = true;
  }
  return abriu;
}

// True only when ExecutaProgramaAguarda returns 0.
bool TdmFuncoesGerais::VisualizaLink(const QString& PNavegador, const QString& PLink) {
  // The browser gets the link as its one argument: no command line is parsed, so the link
  // cannot add options or commands.
  return ExecutaProgramaAguarda(PNavegador, {PLink}, 1) == 0;
}
