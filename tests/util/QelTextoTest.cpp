// Text normalisation for documents and search keys, and the password strength rating.

#include <gtest/gtest.h>

#include "util/QelTexto.h"

namespace {

struct TCasoNormaliza {
  const char* Texto;
  const char* Permitidos;
  bool ManterEComercial;
  const char* Esperado;
};

TEST(NormalizaTexto, DobraAcentosTrocaSinaisEApara) {
  const TCasoNormaliza casos[] = {
      {"Ação & cia", "", false, "Acao e cia"},
      {"Ação & cia", "", true, "Acao & cia"},
      {"Caixa d'água", "", false, "Caixa d\"agua"},
      {"a\tb", "", false, "a b"},
      {"  \t texto \r\n", "", false, "texto"},
      {"linha1\r\nlinha2", "", false, "linha1  linha2"},
      {"é è ê ë É È", "", false, "e e e e E E"},
      {"ÀÁÂÃÄ àáâãä ÇçÑñ", "", false, "AAAAA aaaaa CcNn"},
      {"ÌÍÎÏ ìíîï ÒÓÔÕÖ òóôõö ÙÚÛÜ ùúûü", "", false, "IIII iiii OOOOO ooooo UUUU uuuu"},
      {"1ª via, nº 5", "", false, "1a via, no 5"},
      {"10€ x", "", false, "10  x"},
      {"preço ½ ÿ", "", false, "preco"},  // ½ and ÿ have no plain form: blanks, trimmed away
      {"a😀b", "", false, "a  b"},         // each half of the pair becomes a blank
      {"\"!@#$%*()_+-=\\,.;/[]|<>:?{}", "", false, "\"!@#$%*()_+-=\\,.;/[]|<>:?{}"},
      {"~^`´", "", false, ""},
      // Extra characters are kept as they are, before any folding.
      {"R&D ç ~", "&ç~", false, "R&D ç ~"},
      // The repaired pairs of a UTF-8 text read as Latin-1.
      {"AÃ§Ã£o", "", false, "Acao"},
      {"NÃºmero", "", false, "Numero"},
      {"Ã‡", "", false, "C"},
      {"Ã‡", "Ç", false, "Ç"},
      {"", "", false, ""},
  };
  for (const auto& c : casos) {
    const QString texto = QString::fromUtf8(c.Texto);
    const QString permitidos = QString::fromUtf8(c.Permitidos);
    EXPECT_EQ(NormalizaTexto(texto, permitidos, c.ManterEComercial), QString::fromUtf8(c.Esperado)) << c.Texto;
    EXPECT_EQ(NormalizaTextoUnicode(texto, permitidos, c.ManterEComercial), QString::fromUtf8(c.Esperado)) << c.Texto;
  }
}

TEST(NormalizaTexto, TextoJaLimpoEVazio) {
  // A text already in its plain form comes back as it is (trimmed); an empty one as an empty,
  // not a null, text.
  EXPECT_EQ(NormalizaTexto(QStringLiteral("  GRANOLA 800G, (UN) "), {}, false), QStringLiteral("GRANOLA 800G, (UN)"));
  EXPECT_EQ(NormalizaTexto(QStringLiteral("R&D"), QStringLiteral("&"), false), QStringLiteral("R&D"));
  EXPECT_EQ(NormalizaTexto(QString::fromUtf8("Ã"), QString::fromUtf8("Ã"), false), QString::fromUtf8("Ã"));
  for (const QString& vazio : {QString(), QStringLiteral("")}) {
    const QString r = NormalizaTexto(vazio, {}, false);
    EXPECT_TRUE(r.isEmpty());
    EXPECT_FALSE(r.isNull());
  }
  EXPECT_FALSE(NormalizaTexto(QStringLiteral("   "), {}, false).isNull());
}

TEST(NormalizaTexto, LimpaTextoNaoGuardaEComercial) {
  EXPECT_EQ(LimpaTexto(QString::fromUtf8(" Peças & Serviços ")), QString::fromUtf8("Pecas e Servicos"));
}

TEST(RemoveAcentos, ChaveDePesquisa) {
  const struct {
    const char* Texto;
    const char* Esperado;
  } casos[] = {
      {"Descrição", "Descricao"},
      {"Cód.", "Cod."},
      {"é", "e"},
      {"è", " "},  // not folded here
      {"àáâã ÀÁÂÃ", "aaaa AAAA"},
      {"ä ë ï ö ü ñ", "           "},
      {"éê ÉÊ í Í óôõ ÓÔÕ ú Ú ç Ç", "ee EE i I ooo OOO u U c C"},
      {"  dois  brancos ", "  dois  brancos "},  // not trimmed
      {".:;-\\/[]()*,@_", ".:;-\\/[]()*,@_"},
      {"a&b#c'd\"e", "a b c d e"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(RemoveAcentos(QString::fromUtf8(c.Texto)), QString::fromUtf8(c.Esperado)) << c.Texto;
}

TEST(ForcaSenha, TestesDeClasse) {
  const struct {
    const char* Texto;
    bool Especial, Numero, Maiuscula, Minuscula;
  } casos[] = {
      {"abc", false, false, false, true},
      {"ABC", false, false, true, false},
      {"123", false, true, false, false},
      {"¨", true, false, false, false},
      {"!-,.@#$%&*()_;:?/\\]}{[=+", true, false, false, false},
      {"áÉç~^<>|'\" ", false, false, false, false},  // accented letters and other signs count for none
      {"", false, false, false, false},
  };
  for (const auto& c : casos) {
    const QString t = QString::fromUtf8(c.Texto);
    EXPECT_EQ(TemCaracterEspecial(t), c.Especial) << c.Texto;
    EXPECT_EQ(TemNumero(t), c.Numero) << c.Texto;
    EXPECT_EQ(TemMaiuscula(t), c.Maiuscula) << c.Texto;
    EXPECT_EQ(TemMinuscula(t), c.Minuscula) << c.Texto;
  }
  for (QChar c : QStringLiteral("!-,.@#$%&*()_;:?/\\]}{[=+"))
    EXPECT_TRUE(TemCaracterEspecial(QString(c))) << int(c.unicode());
}

TEST(ForcaSenha, Pontuacao) {
  const struct {
    const char* Senha;
    int Forca;
  } casos[] = {
      {"Ab1!xyz", 1},   // 7 characters, four classes: 90
      {"Ab1!wxyz", 2},  // 8 characters, four classes: 100
      {"AbcdEfgh", 0},  // 8, upper and lower case only: 60
      {"Ab1!xy", 0},    // 6 characters are weak whatever they hold
      {"", 0},
      {"Abcdef1", 1},      // 7, three classes: 70
      {"abcdef1!", 1},     // 8, three classes: 80
      {"abcdefg1", 0},     // 8, two classes: 60
      {"ABCDEFG!", 0},     // 8, two classes: 60
      {"çççççççç", 0},     // accented letters count for nothing: 20
      {"Áb1!wxyzáéB", 2},  // longer with four classes
  };
  for (const auto& c : casos) EXPECT_EQ(VerificaForcaSenha(QString::fromUtf8(c.Senha)), c.Forca) << c.Senha;
}

}  // namespace
