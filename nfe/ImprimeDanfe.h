#pragma once
// The DANFE of an NF-e: printed or saved as PDF by the DANFE module (libQuarnKovoNfeDanfe.so,
// loaded from the program's folder and unloaded around each call), or, for a note whose DANFE
// came ready as a Base64 PDF, written out from it and opened with the desktop's viewer, or printed
// by the system's print command ("lp") when ImprimirDireto is set, through the external-program
// service (platform/ui/ProgramaExterno.h). Imprime and SalvaPDF report the real outcome: false
// with Erro() set when the module is missing or fails, or the viewer or the print command does
// not start.

#include <QString>

#include "platform/rtl/SysUtils.h"

enum class TTipoIntegracaoNFe { tiSavrel, tiNorvelQuarn };

class TDanfe {
 public:
  QString NFe;
  int CasasDecimais = 0;
  bool ImprimeSeparadorMilhar = false;
  bool ValorLiquido = false;
  QString MarcaDagua;
  TTipoIntegracaoNFe TipoIntegracaoNFe = TTipoIntegracaoNFe::tiSavrel;
  QString Logotipo;
  bool ImpMarcaAguaReimpNF = false;
  QString PdfDanfe;
  QString ChaveNfe;
  QString NomeModulo = QStringLiteral("QuarnKovoNfeDanfe");
  QString RegimeEspecialST;
  bool Utiliza4DecimaisPecas = false;
  bool ImpMarcaAguaCancelada = false;
  bool IncluiICMSSTDestacNaDescrProd = false;
  QString LocalArquivoLogo;
  QString TextoEmMarcaDagua;
  bool ImprimirDireto = false;
  QString sPbUsuario;
  TDateTime tPbDataHora = 0;
  // The folder of the module (default: the program's folder).
  QString PastaModulo;
  // The program's folder, which holds "NFCeDanfe" (default: the executable's folder).
  QString PastaPrograma;

  // Prints the DANFE. A ready PDF is written to "NFCeDanfe/<key>-nfe.pdf" under the program's
  // folder (errors raise), then opened, or printed when ImprimirDireto is set; otherwise the
  // module prints it.
  bool Imprime();
  // Saves the PDF into Pasta; Arquivo its full name (empty on failure).
  bool SalvaPDF(const QString& Pasta, QString& Arquivo);
  const QString& Erro() const { return FErro; }

 private:
  QString ArquivoModulo() const;
  QString FErro;
};

// The decoded bytes of a Base64 text written to the file (created or overwritten, whole);
// raises on malformed Base64 or a file that cannot be written.
void SalvaBase64EmArquivo(const QString& Base64, const QString& Arquivo);
// Base64 in MIME form: lines of 76 characters separated by CR LF.
QString CodificaBase64Mime(const QByteArray& Dados);

// The DANFE of a note as a Base64 PDF (MIME lines) for storage: saved by the module into a
// private folder under TEMP (PastaPrograma, the program's folder, when TEMP is not set; the
// executable's when that is empty too), read whole and removed. Always 2 decimals with
// thousands separators. False with Erro set when no PDF was made; no file is left behind either
// way.
// NomeModulo: the DANFE module's name (empty: the default).
bool GeraDanfeBase64Pdf(const QString& Xml, const QString& Chave, const QString& Logotipo, const QString& NomeModulo,
                        QString& Danfe, QString& Erro, const QString& PastaPrograma = QString());
