// Privacy masks of personal data by brand, and the fixed-width text layouts.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/Aplicacao.h"
#include "general/functions/LayoutTxt.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/rtl/SysUtils.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace mascaras_layout_test {

using LayoutTexto::ILayoutTXT;
using LayoutTexto::TColuna;
using LayoutTexto::TLayoutTxt;

// Checks how personal data is masked for each brand and how dataset rows become lines of
// fixed-width text. The mask tests compare tables of inputs with expected texts, some through
// static functions and some through the brand held in the session. The layout tests fill the
// shared cds first, then let a layout write it to a buffer or a file, since the writer reads
// whatever rows cds holds. Texts are compared exactly, including separators and the closing CR LF.
// PrintTo lets a failed comparison show a QString as readable text.
[[maybe_unused]] void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

class MascarasTest : public FuncoesGeraisTeste {
 protected:
  // RetornaAnonimizado takes no brand argument and reads both values from the session, so this
  // must run before each call to it.
  void Marca(const char* marca, const char* tipo) {
    apl->SetMarca(QString::fromLatin1(marca));
    apl->SetTipoMarca(QString::fromLatin1(tipo));
  }
};

TEST_F(MascarasTest, CustomerNameByBrand) {
  struct Caso {
    const char* nome;
    const char* marca;
    const char* esperado;
  };
  // AUDI keeps the first word and turns the rest into asterisks, leaving spaces and hyphens; the
  // masked part can be shorter than the original, as MARIA gives three. MBB keeps the first word
  // and the last one's initial, ignoring trailing spaces. VW keeps the first word alone, even
  // after leading spaces. A single word is not masked.
  const Caso casos[] = {
      {"JOAO DA SILVA", "AUDI", "JOAO ** *"}, {"ANA MARIA", "AUDI", "ANA ***"},  {"JOAO", "AUDI", "JOAO"},
      {"JOAO A-B", "AUDI", "JOAO *-*"},       {"JOAO DA SILVA", "MBB", "JOAO S."}, {"JOAO", "MBB", "JOAO"},
      {"JOAO SILVA  ", "MBB", "JOAO S."},     {"  JOAO DA SILVA", "VW", "JOAO"},   {"", "VW", ""},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(TdmFuncoesGerais::AjustaNomeClienteLGPD(c.nome, c.marca), c.esperado) << c.nome << " " << c.marca;
}

TEST_F(MascarasTest, PlatesCountsAndPadding) {
  // The first three characters are hidden, but a text of four characters such as AB12 is returned
  // whole.
  EXPECT_EQ(TdmFuncoesGerais::AjustaPlacaLGPD("ABC1D23"), "***1D23");
  EXPECT_EQ(TdmFuncoesGerais::AjustaPlacaLGPD("AB12"), "AB12");
  EXPECT_EQ(TdmFuncoesGerais::AjustaPlacaLGPD(""), "");
  // The number is how many characters to append, not a final width: 3 turns ab into five
  // characters. Zero and negative counts add nothing.
  EXPECT_EQ(TdmFuncoesGerais::AcrescentaCaracteres("ab", 3, '*'), "ab***");
  EXPECT_EQ(TdmFuncoesGerais::AcrescentaCaracteres("ab", 0, '*'), "ab");
  EXPECT_EQ(TdmFuncoesGerais::AcrescentaCaracteres("ab", -2, '*'), "ab");
  // Case is ignored: three small letters and the capital A make 4.
  EXPECT_EQ(TdmFuncoesGerais::ContaCaractere('a', "Banana A"), 4);
  EXPECT_EQ(TdmFuncoesGerais::ContaCaractere('*', ""), 0);
}

TEST_F(MascarasTest, AnonymisedByKindAndBrand) {
  struct Caso {
    const char* marca;
    const char* tipoMarca;
    TTipoCampoAnonimizacao tipo;
    const char* valor;
    const char* esperado;
  };
  // The result depends on brand, brand type and kind together: VW blanks an address under type A
  // but returns it whole under type C. For MITS, SUZU and SUZ the CPF is reduced to digits and
  // filled with zeros to eleven, so 1234567890 becomes 01234567890 and then 012******90. A phone
  // that already contains X masks gives an empty text for VW, and so does a kind outside the
  // enumeration.
  const Caso casos[] = {
      {"VW", "A", tcaEndereco, "Rua A, 1", ""},
      {"VW", "C", tcaEndereco, "Rua A, 1", "Rua A, 1"},
      {"MITS", "A", tcaEndereco, "Rua A, 1", "Rua A, 1"},
      {"VW", "A", tcaNomes, "JOAO DA SILVA", "JOAO"},
      {"LEAP", "A", tcaNomes, "JOAO DA SILVA", "JOAO D"},
      {"LEAP", "A", tcaNomes, "JOAO", "JOAO"},
      {"FORD", "A", tcaNomes, "JOAO DA SILVA", "JOAO DA SILVA"},
      {"MITS", "A", tcaCPF, "123.456.789-01", "123******01"},
      {"SUZU", "A", tcaCPF, "1234567890", "012******90"},
      {"SUZ", "A", tcaCPF, "12.345.678/0001-90", "123******90"},
      {"LEAP", "A", tcaCPF, "123.456.789-01", "123.***.789-**"},
      {"VW", "A", tcaCPF, "12345678901", "XXX.XXX.X89-01"},
      {"VW", "A", tcaCPF, "123.456.789-01", "XXX.XXX.X89-01"},
      {"FORD", "A", tcaCPF, "123.456.789-01", "123.456.789-01"},
      {"VW", "A", tcaFoneCelular, "(48) 9999-8888", "XXXXX-9888"},
      {"VW", "A", tcaFoneCelular, "(48) XXXX-88XX", ""},
      {"VW", "A", tcaFoneCelular, "", ""},
      {"VW", "A", tcaFoneCelular, "(48)", "XXXXX-"},  // only the area code: what the rule leaves
      {"VW", "A", tcaFoneCelular, "(48)99998888", "XXXXX-9888"},
      {"VW", "A", tcaFoneCelular, "048 99998888", "XXXX-8888"},
      {"MITS", "A", tcaFoneCelular, "048 99998888", "XX99-88XX"},
      {"MITS", "A", tcaFoneCelular, "(48) 9999-8888", "XXX99-98XX"},
      {"FORD", "A", tcaFoneCelular, "(48) 9999-8888", "4899998888"},
      {"VW", "A", tcaPlacaVeiculo, "ABC-1234", "***-1234"},
      {"LEAP", "A", tcaPlacaVeiculo, "ABC 1D23", "***-1D23"},
      {"FORD", "A", tcaPlacaVeiculo, "ABC-1234", "ABC-1234"},
      {"MITS", "A", tcaChassi, "9BWZZZ377VT004251", "9B************25*"},
      {"VW", "C", tcaChassi, "9BWZZZ377VT004251", "9BWZZZ377VT004251"},
      {"FORD", "A", tcaChassi, "9BWZZZ377VT004251", ""},
      {"VW", "A", static_cast<TTipoCampoAnonimizacao>(99), "x", ""},
  };
  for (const Caso& c : casos) {
    // The cases alternate brands, and the session would otherwise keep the one from the case
    // before.
    Marca(c.marca, c.tipoMarca);
    EXPECT_EQ(funcoes->RetornaAnonimizado(QString::fromUtf8(c.valor), c.tipo), QString::fromUtf8(c.esperado))
        << c.marca << "/" << c.tipoMarca << " " << int(c.tipo) << " " << c.valor;
  }
}

// ---------------------------------------------------------------------------------------------

class LayoutTest : public FuncoesGeraisTeste {
 protected:
  // One row per value of a dataset of a float F, an integer I and a text T.
  void Linhas(const QList<QVariantList>& valores) {
    // Each call replaces the former dataset, so no rows or cursor position carry over between
    // cases.
    cds = std::make_unique<TClientDataSet>();
    cds->FieldDefs().Add("F", ftFloat);
    cds->FieldDefs().Add("I", ftInteger);
    cds->FieldDefs().Add("T", ftString, 20);
    cds->CreateDataSet();
    for (const QVariantList& v : valores) {
      cds->Append();
      // QList::value gives an empty QVariant for a missing position, so a short row does not read
      // out of range.
      for (int i = 0; i < 3; ++i) cds->Fields().Fields(i)->SetValue(v.value(i));
      cds->Post();
    }
  }
  // Expects the writer to report success, so it suits datasets with rows only. Latin-1 turns each
  // written byte into one character, which keeps widths comparable.
  QString Escreve(ILayoutTXT& layout) {
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    EXPECT_TRUE(layout.GeraArquivo(cds.get(), b));
    return QString::fromLatin1(b.data());
  }
  std::unique_ptr<TClientDataSet> cds;
};

TEST_F(LayoutTest, ColumnValues) {
  struct Caso {
    const char* campo;
    int tamanho;
    const char* pad;
    QVariant valor;
    QVariant padrao;
    const char* esperado;
  };
  // With pad 0 a float loses its comma and counts in hundredths: 12.5 becomes 1250, then 001250 at
  // width 6. Without a pad it is written as 12,50. Numbers too long keep their leading digits, so
  // 123456 gives 1234. A longer pad is repeated and cut on the left: ab before 12 at width 5 gives
  // bab12. A field the dataset lacks takes the default value, or pure padding without one.
  const Caso casos[] = {
      {"I", 4, "0", 12, QString(), "0012"},      {"I", 4, "0", 0, QString(), "0000"},
      {"I", 4, "0", 123456, QString(), "1234"},  {"I", 4, "0", -5, QString(), "0000"},
      {"F", 8, "", 12.5, QString(), "12,50"},    {"F", 8, "", 12.0, QString(), "12"},
      {"F", 8, "", 1.23456, QString(), "1,23"},  {"F", 6, "0", 12.5, QString(), "001250"},
      {"T", 5, "0", "abc", QString(), "00000"},  {"T", 3, "", "abcdef", QString(), "abc"},
      {"T", 5, "", QVariant(), "-", "-"},        {"X", 2, "M", 1, QString(), "MM"},
      {"X", 6, "0", 1, 2.5, "000250"},           {"X", 4, "0", 1, 7, "0007"},
      {"I", 5, "ab", 12, QString(), "bab12"},    {"I", 4, "ab", 12, QString(), "ab12"},
  };
  for (const Caso& c : casos) {
    const int col = QString(c.campo) == "F" ? 0 : QString(c.campo) == "I" ? 1 : 2;
    QVariantList linha{QVariant(), QVariant(), QVariant()};
    // The dataset has no field X, so the value goes into I, where it must not reach the output.
    linha[col == 2 && QString(c.campo) == "X" ? 1 : col] = c.valor;
    Linhas({linha});
    TLayoutTxt layout(";");
    layout.AddColuna("C", c.campo, c.tamanho, c.pad, c.padrao);
    EXPECT_EQ(Escreve(layout), QString::fromUtf8(c.esperado) + "\r\n") << c.campo << " " << c.valor.toString().toStdString();
  }
}

TEST_F(LayoutTest, LinesSeparatorLookupsAndDescription) {
  Linhas({{1.5, 7, "ab"}, {QVariant(), 12, QVariant()}});
  auto layout = funcoes->CriaLayoutTXT("|");
  // The small t must still find field T, as field names are matched without regard to case.
  layout->AddColuna("Código", "I", 3, "0").AddColuna("Texto", "t", 4, "").AddColuna("Valor", "F", 1, "");
  // Width 1 cuts 1,50 to 1. Null columns without a pad are empty, yet their separators stay, so
  // the second line ends in two bars.
  EXPECT_EQ(Escreve(*layout), "007|ab|1\r\n012||\r\n");
  // The writer moves the dataset's own cursor and leaves it after the last row; a caller that
  // needs its position must restore it.
  EXPECT_TRUE(cds->Eof());
  EXPECT_EQ(layout->ColunaPorID(1)->NomeColuna, "Texto");
  // IDs start at 0, so with three columns 3 is already outside and gives null, as does -1.
  EXPECT_EQ(layout->ColunaPorID(3), nullptr);
  EXPECT_EQ(layout->ColunaPorID(-1), nullptr);
  EXPECT_EQ(layout->ColunaPorFieldName("T")->NomeColuna, "Texto");
  // Ignoring case must also cover accented letters, here ó against Ó.
  EXPECT_EQ(layout->ColunaPorNomeColuna("CÓDIGO")->FieldName, "I");
  EXPECT_EQ(layout->ColunaPorNomeColuna("nada"), nullptr);
  EXPECT_EQ(layout->TextoLayout(), "LAYOUT\r\nCódigo - 3 posições\r\nTexto - 4 posições\r\nValor - 1 posição\r\n");
  EXPECT_EQ(TLayoutTxt("").ColunaPorFieldName("I"), nullptr);
  TColuna copia;
  // A column must survive the trip through JSON with its name, width and pad unchanged.
  copia.AssignFromJSON(layout->ColunaPorID(0)->AsJSON());
  EXPECT_EQ(copia.NomeColuna, "Código");
  EXPECT_EQ(copia.Tamanho, 3);
  EXPECT_EQ(copia.strPad, "0");
}

TEST_F(LayoutTest, PayrollLayout) {
  auto layout = funcoes->CriaLayoutTXTRhenova();
  // The factory returns the interface, while the count and separator are read from the concrete
  // class.
  auto* l = dynamic_cast<TLayoutTxt*>(layout.get());
  ASSERT_TRUE(l);
  EXPECT_EQ(l->Count(), 12);
  EXPECT_EQ(l->Separador, ";");
  EXPECT_EQ(layout->ColunaPorID(3)->NomeColuna, "Tipo de Pessoa");
  EXPECT_EQ(layout->ColunaPorID(11)->FieldName, "VALOR_COMISSAO");
  cds = std::make_unique<TClientDataSet>();
  cds->FieldDefs().Add("USUARIO", ftInteger);
  cds->FieldDefs().Add("VALOR_COMISSAO", ftFloat);
  cds->CreateDataSet();
  cds->Append();
  cds->FieldByName("USUARIO")->SetAsInteger(42);
  cds->FieldByName("VALOR_COMISSAO")->SetAsFloat(1234.5);
  cds->Post();
  // Only USUARIO and VALOR_COMISSAO exist in this dataset. The other ten columns must still
  // appear, as filler or empty, so that every value keeps its place in the line.
  EXPECT_EQ(Escreve(*layout), "0000000042;000;0000;MM;0000;000000;0000;;XXXXXXXXXXXXXXXXX;;;1234,50\r\n");
}

TEST_F(LayoutTest, NamedFiles) {
  QTemporaryDir pasta;
  Linhas({{QVariant(), 1, "Ação"}});
  TLayoutTxt layout("");
  layout.AddColuna("T", "T", 4, "").AddColuna("I", "I", 2, "0");
  // The folders sub and dir do not exist yet, so writing has to create them.
  const QString arquivo = pasta.filePath("sub/dir/saida.txt");
  ASSERT_TRUE(layout.GeraArquivo(cds.get(), arquivo));
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("A\xe7\xe3o01\r\n"));  // the ANSI code page
  f.close();
  // Without an extension: refused, nothing created.
  try {
    // An exception is the expected outcome; the next line is reached only when the name was
    // wrongly accepted.
    layout.GeraArquivo(cds.get(), pasta.filePath("semextensao"));
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Arquivo inválido!");
  }
  EXPECT_FALSE(QFile::exists(pasta.filePath("semextensao")));
  // An empty dataset leaves an empty file and false; a null one too.
  Linhas({});
  // The same path still holds the line written above, so size 0 shows that the old content is
  // dropped even when there are no rows.
  EXPECT_FALSE(layout.GeraArquivo(cds.get(), arquivo));
  EXPECT_EQ(QFileInfo(arquivo).size(), 0);
  QBuffer b;
  b.open(QIODevice::WriteOnly);
  EXPECT_FALSE(layout.GeraArquivo(nullptr, b));
  EXPECT_TRUE(b.data().isEmpty());
}

}  // namespace mascaras_layout_test
