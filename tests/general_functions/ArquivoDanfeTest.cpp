// DANFE image files: stored in the dealership's folder under the customer's document, note and
// series, and opened from it through the external-program service (recorded, nothing started).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "FuncoesGeraisTeste.h"
#include "platform/ui/ProgramaExternoGravador.h"

namespace arquivo_danfe_test {

// The tests run the store and open routines against two temporary directories and the test
// database. SetUp registers a dealership whose image folder is a subfolder of one directory, plus
// a customer with a CPF and one with a CGC; source files are written to the other directory, so a
// stored copy can't be confused with its source. Storing is judged by the file name, the content
// on disk and sPbNomeArquivo, opening by the return value and the recorded program calls. The base
// SetUp must come first, because it prepares the apl and db used here.
struct ArquivoDanfeTest : FuncoesGeraisTeste {
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    // Leaving the base SetUp early does not end this one, so a skip or fatal failure there has to
    // be passed on before apl and db are used.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(pasta.isValid());
    ASSERT_TRUE(origem.isValid());
    // The routines under test receive no company or dealership, so these two values must match the
    // key of the GER_REVENDA row inserted below.
    apl->SetEmpresa(1);
    apl->SetRevenda(2);
    QDir().mkpath(Pasta());
    db->Exec("INSERT INTO GER_REVENDA (EMPRESA, REVENDA, NOME, DIR_IMAGEM_NOTA_FISCAL, SEPARADOR_IMAGEM) VALUES (1, 2, "
             "'Revenda Teste', ?, '_')",
             {Pasta() + "/"});
    db->Exec("INSERT INTO FAT_CLIENTE (CLIENTE, NOME, FISJUR) VALUES (10, 'Ana', 'F')");
    // The CPF is stored with punctuation and has 11 digits, so the expected file name shows both
    // steps: 123.456.789-01 becomes 12345678901, then 00012345678901 at 14 digits.
    db->Exec("INSERT INTO FAT_PESSOA_FISICA (CLIENTE, CPF) VALUES (10, '123.456.789-01')");
    db->Exec("INSERT INTO FAT_CLIENTE (CLIENTE, NOME, FISJUR) VALUES (20, 'Oficina', 'J')");
    db->Exec("INSERT INTO FAT_PESSOA_JURIDICA (CLIENTE, CGC) VALUES (20, '11222333000181')");
  }
  // A subfolder rather than the temporary directory itself, so that a test can place a file just
  // outside the image folder.
  QString Pasta() const { return pasta.filePath("danfes"); }
  // Writing under a name already used truncates the old file. The local QFile closes on return, so
  // the content is on disk before a routine reads it.
  QString Origem(const QString& nome, const QByteArray& conteudo = "%PDF-1.4 danfe") {
    const QString arq = QDir(origem.path()).filePath(nome);
    QFile f(arq);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
    return arq;
  }
  // A file that can't be opened yields an empty array, so a missing copy shows up as a content
  // mismatch.
  static QByteArray Conteudo(const QString& arq) {
    QFile f(arq);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QTemporaryDir pasta, origem;
  TProgramaExternoGravadorScope programas;
};

TEST_F(ArquivoDanfeTest, TheFileIsStoredUnderTheCustomersDocumentNoteAndSeries) {
  EXPECT_TRUE(funcoes->GravaArquivoDanfe(Origem("nota.pdf"), 10, "1234", "1"));
  EXPECT_EQ(funcoes->sPbNomeArquivo, "00012345678901_1234_1_Danfe.pdf");
  // Comparing the content as well as the name shows that the bytes were copied, not just a file
  // created.
  EXPECT_EQ(Conteudo(Pasta() + "/00012345678901_1234_1_Danfe.pdf"), "%PDF-1.4 danfe");
  // A second copy replaces the first.
  EXPECT_TRUE(funcoes->GravaArquivoDanfe(Origem("nota.pdf", "%PDF-1.4 nova"), 10, "1234", "1"));
  EXPECT_EQ(Conteudo(Pasta() + "/00012345678901_1234_1_Danfe.pdf"), "%PDF-1.4 nova");
  // A CGC already has 14 digits and needs no padding. The extension follows the source file, here
  // .jpg instead of .pdf.
  EXPECT_TRUE(funcoes->GravaArquivoDanfe(Origem("nota.jpg"), 20, "77", "2"));
  EXPECT_EQ(funcoes->sPbNomeArquivo, "11222333000181_77_2_Danfe.jpg");
  EXPECT_TRUE(dialogos->Texts().isEmpty());
}

// Each case spoils one input and keeps the others valid, so a refusal can only come from that
// input.
struct TCasoGravaDanfe {
  const char* Nome;
  int Cliente;
  const char* Nota;
  const char* Serie;
  bool OrigemExiste;
};

// WithParamInterface adds just the parameter to the existing fixture; TestWithParam would bring in
// a second ::testing::Test base.
class GravaArquivoDanfeFalhaTest : public ArquivoDanfeTest, public ::testing::WithParamInterface<TCasoGravaDanfe> {};

TEST_P(GravaArquivoDanfeFalhaTest, NothingIsStored) {
  const TCasoGravaDanfe& c = GetParam();
  // A known customer first: an unknown one must not take its document.
  ASSERT_TRUE(funcoes->GravaArquivoDanfe(Origem("antes.pdf"), 10, "1", "1"));
  // The successful first call left a file; with it removed, whatever is found later comes from the
  // refused call.
  QFile::remove(Pasta() + "/00012345678901_1_1_Danfe.pdf");
  const QString arq = c.OrigemExiste ? Origem("nota.pdf") : QDir(origem.path()).filePath("falta.pdf");
  EXPECT_FALSE(funcoes->GravaArquivoDanfe(arq, c.Cliente, c.Nota, c.Serie));
  EXPECT_TRUE(QDir(Pasta()).entryList(QDir::Files).isEmpty()) << QDir(Pasta()).entryList().join(",").toStdString();
  // The parent folder is searched too, because one series contains "../". QDir::Files is needed:
  // name filters ignore case, so the danfes folder itself would match *Danfe*.
  EXPECT_TRUE(QDir(pasta.path()).entryList({"*Danfe*"}, QDir::Files).isEmpty());
}

// The case name becomes part of the test name, so it must be unique and use only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Casos, GravaArquivoDanfeFalhaTest,
                         ::testing::Values(TCasoGravaDanfe{"ClienteDesconhecido", 99, "1234", "1", true},
                                           TCasoGravaDanfe{"OrigemInexistente", 10, "1234", "1", false},
                                           TCasoGravaDanfe{"SerieComSeparador", 10, "1234", "../1", true},
                                           TCasoGravaDanfe{"NotaComBarraInvertida", 10, "12\\34", "1", true}),
                         [](const ::testing::TestParamInfo<TCasoGravaDanfe>& i) { return std::string(i.param.Nome); });

struct TCasoVisualizaDanfe {
  const char* Nome;
  const char* Arquivo;
  bool Esperado;
  // Separate from Esperado because an empty name answers true without opening anything.
  bool Abre;
};

class VisualizaArquivoDanfeTest : public ArquivoDanfeTest,
                                  public ::testing::WithParamInterface<TCasoVisualizaDanfe> {};

TEST_P(VisualizaArquivoDanfeTest, OnlyAnImageOfTheFolderIsOpened) {
  const TCasoVisualizaDanfe& c = GetParam();
  // The .exe and .sh files really exist, so those cases are refused for their extension and not
  // for a missing file. Empty files are enough, as the call is only recorded.
  for (const char* n : {"00012345678901_1234_1_Danfe.pdf", "a_Danfe.JPG", "a_Danfe.jpeg", "a_Danfe.png",
                        "a_Danfe.bmp", "a_Danfe.tif", "a_Danfe.exe", "a_Danfe.sh"}) {
    QFile f(Pasta() + "/" + n);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // This file exists and has an accepted extension, so "../fora.pdf" is refused for its place
  // alone.
  QFile fora(pasta.filePath("fora.pdf"));
  ASSERT_TRUE(fora.open(QIODevice::WriteOnly));
  EXPECT_EQ(funcoes->VisualizaArquivoDanfe(QString::fromUtf8(c.Arquivo)), c.Esperado);
  if (c.Abre) {
    // Fatal on purpose: the next line reads the last call, which must exist.
    ASSERT_EQ(programas->CallCount(), 1);
    EXPECT_EQ(programas->UltimaChamada().Endereco, Pasta() + "/" + c.Arquivo);
  } else {
    EXPECT_EQ(programas->CallCount(), 0);
  }
  // A refusal shows no message here; the caller learns of it only from the return value.
  EXPECT_TRUE(dialogos->Texts().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, VisualizaArquivoDanfeTest,
    ::testing::Values(TCasoVisualizaDanfe{"Pdf", "00012345678901_1234_1_Danfe.pdf", true, true},
                      TCasoVisualizaDanfe{"JpgMaiusculo", "a_Danfe.JPG", true, true},
                      TCasoVisualizaDanfe{"Jpeg", "a_Danfe.jpeg", true, true},
                      TCasoVisualizaDanfe{"Png", "a_Danfe.png", true, true},
                      TCasoVisualizaDanfe{"Bmp", "a_Danfe.bmp", true, true},
                      TCasoVisualizaDanfe{"Tif", "a_Danfe.tif", true, true},
                      TCasoVisualizaDanfe{"Executavel", "a_Danfe.exe", false, false},
                      TCasoVisualizaDanfe{"Script", "a_Danfe.sh", false, false},
                      TCasoVisualizaDanfe{"Inexistente", "outro_Danfe.pdf", false, false},
                      TCasoVisualizaDanfe{"ForaDaPasta", "../fora.pdf", false, false},
                      TCasoVisualizaDanfe{"ComBarra", "sub/a.pdf", false, false},
                      TCasoVisualizaDanfe{"ComBarraInvertida", "..\\fora.pdf", false, false},
                      TCasoVisualizaDanfe{"SemNome", "", true, false}),
    [](const ::testing::TestParamInfo<TCasoVisualizaDanfe>& i) { return std::string(i.param.Nome); });

TEST_F(ArquivoDanfeTest, WithoutAnImageFolderBothRoutinesShowTheSettingsMessage) {
  // A missing file alone is refused silently, so the messages counted below come from the null
  // folder.
  db->Exec("UPDATE GER_REVENDA SET DIR_IMAGEM_NOTA_FISCAL = NULL");
  EXPECT_FALSE(funcoes->GravaArquivoDanfe(Origem("nota.pdf"), 10, "1234", "1"));
  EXPECT_FALSE(funcoes->VisualizaArquivoDanfe("00012345678901_1234_1_Danfe.pdf"));
  ASSERT_EQ(dialogos->Calls.size(), 2u);
  for (const TDialogCall& c : dialogos->Calls) {
    EXPECT_EQ(c.Text, QString::fromUtf8("Parâmetros de visualização de imagens incorretos."));
    EXPECT_EQ(c.Type, mtInformation);
  }
  // An empty name reads nothing and answers true.
  EXPECT_TRUE(funcoes->VisualizaArquivoDanfe(""));
  // Still two messages with the folder still null, so the empty name is answered without the
  // settings message.
  EXPECT_EQ(dialogos->Calls.size(), 2u);
  EXPECT_EQ(programas->CallCount(), 0);
}

}  // namespace arquivo_danfe_test
