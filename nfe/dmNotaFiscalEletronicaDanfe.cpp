// The NF-e client module's DANFE printing and PDF saving through the DANFE module. Every call
// reports its real outcome: a missing or failing module gives false and a warning with the reason.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include "core/Aplicacao.h"
#include "nfe/dmNotaFiscalEletronica.h"
#include "nfe/dmNotaFiscalEletronicaServer.h"
#include "platform/data/Field.h"
#include "platform/data/SQLDataSet.h"
#include "platform/ui/Dialogs.h"

namespace {
Q_LOGGING_CATEGORY(lcNfeDanfe, "quarn.nfe.danfe")

// LOCAL_IMG_LOGO_DANFE and TEXTO_MARCA_DAGUA of the session's dealership (empty when none).
void LogoEMarcaDagua(TSQLDataSet& ds, QString& Logo, QString& Marca) {
  // The data set is FServidor's shared sdsAux1NFE, so an earlier query may still be open on it: it
  // is closed before the new text goes in and again once the row has been read. Without an
  // Aplicacao both keys are bound as 0.
  ds.Close();
  ds.SetCommandText(
      QStringLiteral("select LOCAL_IMG_LOGO_DANFE, TEXTO_MARCA_DAGUA from GER_REVENDA where EMPRESA = "
                     ":EMPRESA and REVENDA = :REVENDA"));
  ds.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao ? Aplicacao->Empresa() : 0);
  ds.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(Aplicacao ? Aplicacao->Revenda() : 0);
  ds.Open();
  // With no row, Logo and Marca are not written at all, so the caller's fields keep the values
  // they already had.
  if (!ds.IsEmpty()) {
    Logo = ds.FieldByName(QStringLiteral("LOCAL_IMG_LOGO_DANFE"))->AsString();
    Marca = ds.FieldByName(QStringLiteral("TEXTO_MARCA_DAGUA"))->AsString();
  }
  ds.Close();
}

// The application object's program folder, or the folder of the running executable when there is
// no Aplicacao or it gives an empty folder.
QString PastaPrograma() {
  const QString p = Aplicacao ? Aplicacao->PastaPrograma() : QString();
  return p.isEmpty() ? QCoreApplication::applicationDirPath() : p;
}

// The folder part of a path, without a trailing separator: "/srv/cgi/danfe.cgi" and "/srv/cgi/"
// both give "/srv/cgi". CaminhoCGI names a file (the CGI, or the PDF a reprint saved there).
QString PastaCaminho(const QString& Caminho) { return QFileInfo(Caminho).path(); }

}  // namespace

// Writes over the module name and module folder just where a setting is filled, so a blank setting
// leaves the values TDanfe was built with. The program folder is set in both cases because
// PastaPrograma() has its own fallback.
void TdmNotaFiscalEletronica::PreparaDanfe(TDanfe& Danfe) const {
  if (Aplicacao && !Aplicacao->ModuloDanfe().isEmpty()) Danfe.NomeModulo = Aplicacao->ModuloDanfe();
  if (!PastaModuloDanfe.isEmpty()) Danfe.PastaModulo = PastaModuloDanfe;
  Danfe.PastaPrograma = PastaPrograma();
}

// The common exit of a failed print or save: it keeps the reason in FErroDanfe, logs it, shows it
// and returns false, so callers can write "return FalhaDanfe(...)". EnviaEmailNFe and
// EnviaEmailNFePDF read FErroDanfe afterwards to put the reason into their own outcome text.
bool TdmNotaFiscalEletronica::FalhaDanfe(const QString& Acao, const QString& Erro) {
  FErroDanfe = Erro.isEmpty() ? QStringLiteral("O módulo de DANFE não gerou o documento.") : Erro;
  qCWarning(lcNfeDanfe) << Acao << FErroDanfe;
  MessageDlg(Acao + QStringLiteral(": ") + FErroDanfe, mtWarning, mbOKOnly);
  return false;
}

// What a print and a reprint of the DANFE set alike: the note, its logo and watermark, the
// direct-print setting and the number format of the brand.
void TdmNotaFiscalEletronica::PreparaImpressaoDanfe(TDanfe& d, const QString& PChave,
                                                    TTipoIntegracaoNFe PTipoIntegracaoNFe, const QString& PXml,
                                                    const QString& PLogo, const QString& PMarcaDagua,
                                                    const QString& PPdfDanfe, const QString& PRegimeEspecialST,
                                                    bool PUtiliza4DecimaisPecas) const {
  d.ChaveNfe = PChave;
  // An empty argument leaves the field as TDanfe set it, while the fields around it are assigned
  // even when their argument is empty.
  if (!PPdfDanfe.isEmpty()) d.PdfDanfe = PPdfDanfe;
  d.TipoIntegracaoNFe = PTipoIntegracaoNFe;
  d.NFe = PXml;
  d.Logotipo = PLogo;
  d.MarcaDagua = PMarcaDagua;
  PreparaDanfe(d);
  d.ImprimirDireto = Aplicacao && Aplicacao->ImprimirDireto();
  d.RegimeEspecialST = PRegimeEspecialST;
  d.Utiliza4DecimaisPecas = PUtiliza4DecimaisPecas;
  // Brand type "P" gives 2 decimals with a thousands separator; any other type, or no Aplicacao,
  // gives 4 decimals without one.
  if (Aplicacao && Aplicacao->TipoMarca() == QLatin1String("P")) {
    d.CasasDecimais = 2;
    d.ImprimeSeparadorMilhar = true;
  } else {
    d.CasasDecimais = 4;
    d.ImprimeSeparadorMilhar = false;
  }
  // Runs a query on the server module's shared data set, so a row a caller still has open there is
  // lost. Callers must copy what they need from it first.
  LogoEMarcaDagua(*FServidor->sdsAux1NFE, d.LocalArquivoLogo, d.TextoEmMarcaDagua);
}

// Clears the last error, fills a fresh TDanfe and prints it. An empty PXml returns true without
// calling Imprime, so true does not prove that paper came out; the logo query has already run by
// then.
bool TdmNotaFiscalEletronica::ImprimeDanfe(const QString& PChave, TTipoIntegracaoNFe PTipoIntegracaoNFe,
                                           const QString& PXml, const QString& PLogo, const QString& PMarcaDagua,
                                           const QString& PPdfDanfe, bool PImpVlrLiquido,
                                           const QString& PRegimeEspecialST, bool PUtiliza4DecimaisPecas) {
  FErroDanfe.clear();
  TDanfe d;
  PreparaImpressaoDanfe(d, PChave, PTipoIntegracaoNFe, PXml, PLogo, PMarcaDagua, PPdfDanfe, PRegimeEspecialST,
                        PUtiliza4DecimaisPecas);
  d.ValorLiquido = PImpVlrLiquido;
  // Nothing to print without the note's XML.
  if (PXml.isEmpty()) return true;
  if (!d.Imprime()) return FalhaDanfe(QStringLiteral("DANFE da NF-e [%1] não impresso").arg(PChave), d.Erro());
  return true;
}

// Fills the same base as ImprimeDanfe and adds the reprint data: user, time, and the flags for the
// reprint and cancelled watermarks. CaminhoCGI then decides the output: empty prints, filled saves
// a PDF instead.
bool TdmNotaFiscalEletronica::ReImprimeDanfe(const QString& PChave, TTipoIntegracaoNFe PTipoIntegracaoNFe,
                                             const QString& PXml, const QString& PLogo, const QString& PMarcaDagua,
                                             const QString& PPdfDanfe, bool PImprimeMarcaReimpressao,
                                             const QString& PRegimeEspecialST, bool PUtiliza4DecimaisPecas,
                                             bool PImpMarcaAguaCancelada, bool bPfIncluiICMSSTDestacNaDescrProd) {
  FErroDanfe.clear();
  TDanfe d;
  PreparaImpressaoDanfe(d, PChave, PTipoIntegracaoNFe, PXml, PLogo, PMarcaDagua, PPdfDanfe, PRegimeEspecialST,
                        PUtiliza4DecimaisPecas);
  d.sPbUsuario = Aplicacao ? Aplicacao->NomeUsuario() : QString();
  d.tPbDataHora = Aplicacao ? Aplicacao->DataHora(false, true) : 0;
  d.ImpMarcaAguaReimpNF = PImprimeMarcaReimpressao;
  d.ImpMarcaAguaCancelada = PImpMarcaAguaCancelada;
  d.IncluiICMSSTDestacNaDescrProd = bPfIncluiICMSSTDestacNaDescrProd;
  d.ValorLiquido = false;
  if (CaminhoCGI.isEmpty()) {
    if (!d.Imprime()) return FalhaDanfe(QStringLiteral("DANFE da NF-e [%1] não reimpresso").arg(PChave), d.Erro());
    return true;
  }
  QString arquivo;
  // A save that reports success but gives back no file name counts as a failure too, since there
  // would be no path to hand on.
  if (!d.SalvaPDF(PastaCaminho(CaminhoCGI), arquivo) || arquivo.isEmpty())
    return FalhaDanfe(QStringLiteral("DANFE da NF-e [%1] não salvo").arg(PChave), d.Erro());
  // CaminhoCGI is input and output at once: it goes in naming a file whose folder receives the PDF
  // and comes out naming the PDF itself. With "/srv/cgi/danfe.cgi" the PDF is asked for in
  // "/srv/cgi".
  CaminhoCGI = arquivo;
  return true;
}

// Saves the DANFE as a PDF and returns its path in vArqPdf, which is cleared first and therefore
// stays empty on failure. It does not go through PreparaImpressaoDanfe, so neither the
// dealership's logo file and watermark text nor the direct-print setting is loaded here.
bool TdmNotaFiscalEletronica::SalvarDanfePDF(const QString& PXml, const QString& PPdfDanfe, const QString& PLogo,
                                             const QString& PChaveNFe, QString& vArqPdf) {
  FErroDanfe.clear();
  vArqPdf.clear();
  TDanfe d;
  d.NFe = PXml;
  d.ChaveNfe = PChaveNFe;
  d.PdfDanfe = PPdfDanfe;
  PreparaDanfe(d);
  // The number format is fixed for the PDF: 2 decimals with a thousands separator, whatever the
  // brand type that PreparaImpressaoDanfe looks at.
  d.CasasDecimais = 2;
  d.ImprimeSeparadorMilhar = true;
  if (!PLogo.isEmpty()) d.Logotipo = PLogo;
  // The same CaminhoCGI rule as in a reprint chooses the folder, but here CaminhoCGI is left
  // unchanged and an empty one means the program folder.
  const QString pasta = CaminhoCGI.isEmpty() ? PastaPrograma() : PastaCaminho(CaminhoCGI);
  QString arquivo;
  const bool ok = d.SalvaPDF(pasta, arquivo) && !arquivo.isEmpty();
  if (!ok) return FalhaDanfe(QStringLiteral("DANFE da NF-e [%1] não salvo em PDF").arg(PChaveNFe), d.Erro());
  vArqPdf = arquivo;
  // A vehicle note of a BYD dealership keeps the ready DANFE with its NF-e rows.
  if (Aplicacao && Aplicacao->Marca() == QLatin1String("BYD") && !PPdfDanfe.isEmpty()) {
    // Done in two steps: the access key finds the note's number, series, transaction and counter,
    // and these then address the FAT_MOVIMENTO_NFE row. The "exists" on FAT_MOVIMENTO_VEICULO is
    // what limits it to vehicle notes.
    TSQLDataSet& ds = *FServidor->sdsAux1NFE;
    ds.Close();
    ds.SetCommandText(QStringLiteral(
        "select first 1 C.NUMERO_NOTA_FISCAL, C.SERIE_NOTA_FISCAL, C.TIPO_TRANSACAO, C.CONTADOR from "
        "FAT_MOVIMENTO_CAPA C where C.EMPRESA = :EMPRESA and C.REVENDA = :REVENDA and C.NFE_CHAVE_ACESSO = :CHAVE and "
        "exists (select 1 from FAT_MOVIMENTO_VEICULO V where V.EMPRESA = C.EMPRESA and V.REVENDA = C.REVENDA and "
        "V.NUMERO_NOTA_FISCAL = C.NUMERO_NOTA_FISCAL and V.TIPO_TRANSACAO = C.TIPO_TRANSACAO and "
        "V.SERIE_NOTA_FISCAL = C.SERIE_NOTA_FISCAL and V.CONTADOR = C.CONTADOR)"));
    ds.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa());
    ds.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda());
    ds.ParamByName(QStringLiteral("CHAVE")).SetAsString(PChaveNFe);
    ds.Open();
    // No match means the note has no vehicle row or the key is not in this dealership; nothing is
    // stored and the call still returns true, because the PDF itself was saved.
    if (!ds.IsEmpty()) {
      // The four values are copied to locals because the same data set is closed and given the
      // update text next.
      const int numero = ds.FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL"))->AsInteger();
      const QString serie = ds.FieldByName(QStringLiteral("SERIE_NOTA_FISCAL"))->AsString();
      const QString tipo = ds.FieldByName(QStringLiteral("TIPO_TRANSACAO"))->AsString();
      const int contador = ds.FieldByName(QStringLiteral("CONTADOR"))->AsInteger();
      ds.Close();
      ds.SetCommandText(QStringLiteral(
          "update FAT_MOVIMENTO_NFE set NFCV_DANFE = :DANFE where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
          "NUMERO_NOTA_FISCAL = :NUMERO and SERIE_NOTA_FISCAL = :SERIE and TIPO_TRANSACAO = :TIPO and CONTADOR = "
          ":CONTADOR"));
      // What is stored is the ready DANFE passed in by the caller, not the path of the PDF just
      // saved.
      ds.ParamByName(QStringLiteral("DANFE")).SetAsString(PPdfDanfe);
      ds.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa());
      ds.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda());
      ds.ParamByName(QStringLiteral("NUMERO")).SetAsInteger(numero);
      ds.ParamByName(QStringLiteral("SERIE")).SetAsString(serie);
      ds.ParamByName(QStringLiteral("TIPO")).SetAsString(tipo);
      ds.ParamByName(QStringLiteral("CONTADOR")).SetAsInteger(contador);
      ds.ExecSQL();
    }
    ds.Close();
  }
  return true;
}
