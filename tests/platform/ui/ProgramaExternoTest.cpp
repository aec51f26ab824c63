/*
 * Checks how external programs are started and waited for, first with the real service and then
 * with a recorder that takes its place. The real tests start or try to start actual processes and
 * need a `sh` on the search path. The recorder tests install it through a scope object, which
 * redirects the global functions until it is destroyed, and answers come from queues filled
 * beforehand.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/ui/ProgramaExterno.h"
#include "platform/ui/ProgramaExternoGravador.h"

TEST(ProgramaExterno, StartResultsFollowTheShellConvention) {
  TProgramaExterno real;
  struct Caso {
    QString programa;
    int esperado;
  };
  QTemporaryDir pasta;
  // The file exists but has no execute permission, which must be reported as access denied and not
  // as a missing program.
  const QString naoExecutavel = pasta.filePath(QStringLiteral("dados.txt"));
  QFile arquivo(naoExecutavel);
  ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
  arquivo.write("x");
  arquivo.close();
  const Caso casos[] = {
      {QStringLiteral("programa-que-nao-existe-xyz"), ResultadoInicioNaoEncontrado},
      {pasta.filePath(QStringLiteral("ausente")), ResultadoInicioNaoEncontrado},
      {naoExecutavel, ResultadoInicioAcessoNegado},
      {QString(), ResultadoInicioNaoEncontrado},
  };
  for (const auto& caso : casos) {
    const TInicioPrograma inicio = real.IniciaPrograma(caso.programa, {}, QString());
    EXPECT_EQ(inicio.Resultado, caso.esperado) << caso.programa.toStdString();
    EXPECT_FALSE(inicio.OK());
    // A failed start leaves no process number behind, so 0 can be read as "nothing to wait for".
    EXPECT_EQ(inicio.Processo, 0);
  }
}

TEST(ProgramaExterno, ArgumentsReachTheProgramUntouchedAndTheWaitEnds) {
  TProgramaExterno real;
  QTemporaryDir pasta;
  const QString saida = pasta.filePath(QStringLiteral("args.txt"));
  // Each argument is written on its own line: quotes, spaces and shell characters stay as given.
  const QStringList argumentos{QStringLiteral("-c"),
                               QStringLiteral("printf '%s\\n' \"$@\" > \"$0\""),
                               saida,
                               QStringLiteral("a b"),
                               QStringLiteral("\"c\";rm -rf x"),
                               QStringLiteral("$HOME")};
  // After `-c`, sh takes the first extra argument as $0, here the output path, and the other three
  // as "$@". printf repeats its format for each of them, giving one line apiece.
  const TInicioPrograma inicio = real.IniciaPrograma(QStringLiteral("sh"), argumentos, pasta.path());
  ASSERT_TRUE(inicio.OK()) << inicio.Resultado;
  ASSERT_GT(inicio.Processo, 0);
  // The wait has to come before the file is read, as the shell may not have written it yet.
  EXPECT_EQ(real.AguardaPrograma(inicio.Processo, -1), TFimEspera::feTerminou);
  EXPECT_FALSE(real.ProgramaAtivo(inicio.Processo));
  QFile arquivo(saida);
  ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(arquivo.readAll()), QStringLiteral("a b\n\"c\";rm -rf x\n$HOME\n"));
}

TEST(ProgramaExterno, RecorderTakesEveryCallAndStartsNothing) {
  TProgramaExternoGravadorScope escopo;
  // Two results are queued for three starts: the browser succeeds, the second program is not
  // found, and the address opened last finds the queue empty and succeeds.
  escopo->PushResultado(ResultadoInicioOK);
  escopo->PushResultado(ResultadoInicioNaoEncontrado);

  const TInicioPrograma navegador =
      IniciaNavegadorApp(QStringLiteral("chrome.exe"), QStringLiteral("https://x/#/a?b=1"));
  EXPECT_TRUE(navegador.OK());
  // A recorded success still gets a positive process number, so calling code can go on to wait for
  // it.
  EXPECT_GT(navegador.Processo, 0);
  const TInicioPrograma falha = IniciaProgramaExterno(QStringLiteral("QelUpd.exe"), {QStringLiteral("/S")});
  EXPECT_FALSE(falha.OK());
  EXPECT_EQ(falha.Processo, 0);
  EXPECT_TRUE(InicioOK(AbreEnderecoExterno(QStringLiteral("https://exemplo/"))));
  escopo->PushFimEspera(TFimEspera::feTempoEsgotado);
  EXPECT_EQ(AguardaProgramaExterno(navegador.Processo, 500), TFimEspera::feTempoEsgotado);

  ASSERT_EQ(escopo->CallCount(), 4);
  const auto& chamada = escopo->Chamadas[0];
  EXPECT_EQ(chamada.Tipo, TChamadaProgramaExterno::tpNavegadorApp);
  EXPECT_EQ(chamada.Programa, QStringLiteral("chrome.exe"));
  // The address travels inside one `--app=` argument, with its '#' and '?' unchanged.
  EXPECT_EQ(chamada.Argumentos, QStringList{QStringLiteral("--app=https://x/#/a?b=1")});
  EXPECT_EQ(escopo->Chamadas[1].Argumentos, QStringList{QStringLiteral("/S")});
  EXPECT_EQ(escopo->Chamadas[3].Processo, navegador.Processo);
  EXPECT_EQ(escopo->Chamadas[3].MsLimite, 500);
  // Addresses come from the browser call and the plain open; the program start and the wait add
  // none.
  EXPECT_EQ(escopo->Enderecos(),
            (QStringList{QStringLiteral("https://x/#/a?b=1"), QStringLiteral("https://exemplo/")}));
}

TEST(ProgramaExterno, ScopePutsTheRealServiceBack) {
  IProgramaExterno* antes = &ProgramaExterno();
  {
    TProgramaExternoGravadorScope escopo;
    EXPECT_EQ(&ProgramaExterno(), &escopo.Gravador());
  }
  EXPECT_EQ(&ProgramaExterno(), antes);
}
