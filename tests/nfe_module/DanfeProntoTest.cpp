// A DANFE that came ready from the fiscal middleware (a Base64 PDF): written under the program's
// folder as "NFCeDanfe/<key>-nfe.pdf" and opened with the desktop's viewer, or printed by the
// system's print command when direct printing is set, through the external-program service (a
// recorder here, which starts nothing); a viewer or print command that does not start is reported.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "NfeModuloTeste.h"
#include "core/Aplicacao.h"
#include "platform/ui/ProgramaExternoGravador.h"

namespace nfe_danfe_pronto_test {

const QString kChavePronta = QStringLiteral("42261211222333000181650010000001231000001234");
const QByteArray kPdfPronto = "%PDF-1.4\n% DANFE NFC-e\n%%EOF\n";

class DanfeProntoTest : public NfeModuloTeste {
 protected:
  void SetUp() override {
    NfeModuloTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetPastaPrograma(pastaNfe.path());
    // The module is never needed for a ready PDF.
    apl->SetModuloDanfe(QStringLiteral("ModuloDanfeQueNaoExiste"));
  }
  bool Imprime() {
    return nfe->ImprimeDanfe(kChavePronta, TTipoIntegracaoNFe::tiNorvelQuarn, QStringLiteral("<nfeProc/>"), "", "",
                             QString::fromLatin1(kPdfPronto.toBase64()), false, "", false);
  }
  QString Arquivo() const { return QDir(pastaNfe.path()).filePath(QStringLiteral("NFCeDanfe/") + kChavePronta + "-nfe.pdf"); }
  QByteArray Conteudo() const {
    QFile f(Arquivo());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

TEST_F(DanfeProntoTest, TheReadyPdfIsOpenedOrPrintedHidden) {
  TProgramaExternoGravadorScope programas;
  apl->SetImprimirDireto(false);
  ASSERT_TRUE(Imprime()) << nfe->UltimoErroDanfe().toStdString();
  EXPECT_EQ(Conteudo(), kPdfPronto);
  ASSERT_EQ(programas->CallCount(), 1);
  EXPECT_EQ(programas->UltimaChamada().Tipo, TChamadaProgramaExterno::tpAbreEndereco);
  EXPECT_EQ(programas->UltimaChamada().Endereco, Arquivo());

  programas->Clear();
  apl->SetImprimirDireto(true);
  ASSERT_TRUE(Imprime()) << nfe->UltimoErroDanfe().toStdString();
  ASSERT_EQ(programas->CallCount(), 1);
  EXPECT_EQ(programas->UltimaChamada().Tipo, TChamadaProgramaExterno::tpPrograma);
  EXPECT_EQ(programas->UltimaChamada().Programa, QStringLiteral("lp"));
  EXPECT_EQ(programas->UltimaChamada().Argumentos, QStringList{Arquivo()});
  EXPECT_TRUE(dialogos->Texts().isEmpty());

  SCOPED_TRACE("a reprint takes the same road");
  programas->Clear();
  ASSERT_TRUE(nfe->ReImprimeDanfe(kChavePronta, TTipoIntegracaoNFe::tiNorvelQuarn, QString(), "", "",
                                  QString::fromLatin1(kPdfPronto.toBase64()), true, "", false, false, false))
      << nfe->UltimoErroDanfe().toStdString();
  EXPECT_EQ(programas->CallCount(), 1);
}

TEST_F(DanfeProntoTest, AViewerOrPrintCommandThatDoesNotStartIsReported) {
  struct TCaso {
    bool Direto;
    int Resultado;
  };
  for (const TCaso& c : {TCaso{false, ResultadoInicioSemAssociacao}, TCaso{true, ResultadoInicioNaoEncontrado}}) {
    SCOPED_TRACE(c.Direto ? "print" : "open");
    TProgramaExternoGravadorScope programas;
    programas->PushResultado(c.Resultado);
    apl->SetImprimirDireto(c.Direto);
    dialogos->Clear();
    EXPECT_FALSE(Imprime());
    EXPECT_FALSE(nfe->UltimoErroDanfe().isEmpty());
    EXPECT_TRUE(nfe->UltimoErroDanfe().contains(Arquivo())) << nfe->UltimoErroDanfe().toStdString();
    ASSERT_EQ(dialogos->Texts().size(), 1);
    EXPECT_TRUE(dialogos->Texts().value(0).contains(kChavePronta)) << dialogos->Texts().value(0).toStdString();
    EXPECT_EQ(Conteudo(), kPdfPronto) << "the file stays";
  }
}

}  // namespace nfe_danfe_pronto_test
