// A definitive parts run stopped in the keeping of an invoice's rows (before its commit, while the
// earlier rows are written beside the new ones, between the book's and the record's renames,
// between the kept record and the working one), and what the user does next: the books print
// every part of the switch or refuse naming what is missing, a run again finishes the switch,
// another dealership's run in the same folder changes nothing of it. On the Firebird server.
#include <gtest/gtest.h>

#include "taxswitch/GuardaApuracao.h"
#include "tests/taxswitch/ApuracaoParadaTeste.h"

namespace apuracao_parada_guarda_test {

class ApuracaoParadaGuardaTest : public ApuracaoParadaTeste {
 protected:
  // The run stops at the Vez-th time it reaches Passo.
  static std::function<void(TApuracaoPecas&)> ParaEm(TPassoGuarda Passo, int Vez) {
    return [Passo, Vez](TApuracaoPecas& run) {
      auto vezes = std::make_shared<int>(0);
      run.Arquivos().AoPassoGuarda = [Passo, Vez, vezes](TPassoGuarda p) {
        if (p == Passo && ++*vezes == Vez) throw TParada{};
      };
    };
  }
  TExecucaoArquivos RegistroGuardado() {
    TExecucaoArquivos e;
    EXPECT_TRUE(TArquivosApuracao::LeRegistro(
        Arquivo(TGuardaApuracao::NomeGuardado(TArquivosApuracao::NomeExecucaoPecas, 1, 2, "01/07/2021")), e));
    return e;
  }
  // The switch of the 1,000 parts stopped at Passo of its last invoice, after its commit: the
  // switch is whole and stays so (TrocaJaCompleta), its set of both invoices.
  void ParadaNaUltimaNota(TPassoGuarda Passo) {
    MilPecas();
    TEmissorParada emissor(*con);
    ASSERT_TRUE(Executa(Definitiva(0), &emissor, nullptr, ParaEm(Passo, 2)));
    ASSERT_EQ(LinhasAjuste(), 1000);
    TrocaJaCompleta();
    const TExecucaoArquivos e = RegistroGuardado();
    EXPECT_EQ(e.Situacao, TExecucaoArquivos::Concluida);
    EXPECT_EQ(e.Notas, (QStringList{"1/AJST", "2/AJST"}));
    EXPECT_EQ(e.LinhasNotas, (QList<int>{990, 10}));
  }
};

// Between the book's rename and the record's, at the last invoice.
TEST_F(ApuracaoParadaGuardaTest, ParadaDuranteACopiaGuardada) { ParadaNaUltimaNota(TPassoGuarda::Livro); }

// The kept set whole, the working record not yet told of the last invoice.
TEST_F(ApuracaoParadaGuardaTest, ParadaAposORegistroGuardadoAntesDoDeTrabalho) {
  ParadaNaUltimaNota(TPassoGuarda::Guardada);
}

// The cut's rows prepared, its commit not made: nothing of the switch counts.
TEST_F(ApuracaoParadaGuardaTest, ParadaAntesDoCommitDoCorte) {
  MilPecas();
  TEmissorParada emissor(*con);
  ASSERT_TRUE(Executa(Definitiva(0), &emissor, nullptr, ParaEm(TPassoGuarda::Preparada, 1)));
  ASSERT_EQ(LinhasAjuste(), 0);
  auto f = Form();
  LivrosRecusam(*f, {"Apur_ICMS.XML"});
  TResultadoApuracao r;
  TerminaATroca(*f, emissor, 5, 0);
  const TExecucaoArquivos e = RegistroGuardado();
  EXPECT_EQ(e.LinhasNotas, (QList<int>{990, 10}));
}

// A switch stopped after its first invoice, resumed, and the resume stopped while the first
// invoice's rows are written beside its own: the earlier set is as it was; the next run finishes.
TEST_F(ApuracaoParadaGuardaTest, ParadaDuranteAMesclaComOConjuntoAnterior) {
  MilPecas();
  TEmissorParada emissor(*con);
  emissor.PararNaLinha = 995;
  ASSERT_TRUE(Executa(Definitiva(0), &emissor));
  ASSERT_EQ(LinhasAjuste(), 990);
  TExecucaoArquivos antes = RegistroGuardado();
  EXPECT_EQ(antes.Notas, QStringList{"1/AJST"});
  EXPECT_EQ(antes.LinhasNotas, QList<int>{990});
  ASSERT_TRUE(Executa(Definitiva(5), &emissor, nullptr, ParaEm(TPassoGuarda::Mescla, 1)));
  ASSERT_EQ(LinhasAjuste(), 990);
  const TExecucaoArquivos depois = RegistroGuardado();
  EXPECT_EQ(depois.Notas, antes.Notas);
  EXPECT_EQ(depois.LinhasNotas, antes.LinhasNotas);
  EXPECT_EQ(depois.Situacao, TExecucaoArquivos::Parcial);
  auto f = Form();
  LivrosRecusam(*f, {"1/AJST"});
  TResultadoApuracao r;
  ASSERT_FALSE(Executa(TesteOutraRevenda(0), nullptr, &r));
  LivrosRecusam(*f, {"1/AJST"});
  TerminaATroca(*f, emissor, 10, 5);
  const TExecucaoArquivos e = RegistroGuardado();
  EXPECT_EQ(e.Situacao, TExecucaoArquivos::Concluida);
  EXPECT_EQ(e.LinhasNotas.size(), 2);
  EXPECT_EQ(e.LinhasNotas.value(0), 990);
  EXPECT_EQ(e.LinhasNotas.value(1), 10);
}

}  // namespace apuracao_parada_guarda_test
