// A definitive parts run stopped where a kill could stop it, and what the user does next: the
// book and the no-ST list print every part of the switch or refuse naming what is missing, a run
// again finishes the switch, another dealership's run in the same folder changes nothing of it.
// And the books never take the files of another run, of another database, of a cancelled invoice
// or of another base date; a trial's preview shows that trial. On the Firebird server.
#include <gtest/gtest.h>

#include <QDir>

#include "tests/taxswitch/ApuracaoParadaTeste.h"

namespace apuracao_parada_test {

class ApuracaoParadaTest : public ApuracaoParadaTeste {};

// Killed in the second invoice, after the first (990 lines) committed: the books refuse naming
// the committed invoice, the run again finishes the switch, and the book is of its 1,000 parts.
TEST_F(ApuracaoParadaTest, ParadaAposOCommitDoCorteDaUmLivroDeTodasAsPecasAoContinuar) {
  MilPecas();
  TEmissorParada emissor(*con);
  emissor.PararNaLinha = 995;
  ASSERT_TRUE(Executa(Definitiva(0), &emissor));
  ASSERT_EQ(LinhasAjuste(), 990);
  auto f = Form();
  LivrosRecusam(*f, {"1/AJST"});
  TerminaATroca(*f, emissor, 5, 0);
}

// Killed just after the first invoice's commit, before anything else was written.
TEST_F(ApuracaoParadaTest, ParadaLogoAposOCommitDoCorte) {
  MilPecas();
  TEmissorParada emissor(*con);
  emissor.PararAposComitar = 1;
  ASSERT_TRUE(Executa(Definitiva(0), &emissor));
  ASSERT_EQ(LinhasAjuste(), 990);
  auto f = Form();
  LivrosRecusam(*f, {"1/AJST"});
  TResultadoApuracao r;
  ASSERT_FALSE(Executa(TesteOutraRevenda(0), nullptr, &r));
  LivrosRecusam(*f, {"1/AJST"});
  TerminaATroca(*f, emissor, 5, 5);
}

// Killed just after the last invoice's commit, before the run recorded it: the switch is done,
// the books print it, a run again finds everything switched, and so it stays.
TEST_F(ApuracaoParadaTest, ParadaLogoAposOCommitDaUltimaNota) {
  MilPecas();
  TEmissorParada emissor(*con);
  emissor.PararAposComitar = 2;
  ASSERT_TRUE(Executa(Definitiva(0), &emissor));
  ASSERT_EQ(LinhasAjuste(), 1000);
  TrocaJaCompleta();
}

// Killed just before the commit of its invoice: nothing of it counts. Another folder's run (another
// workstation) then commits the invoice of the same number: the books of the killed run's folder
// refuse its files, naming the invoice.
TEST_F(ApuracaoParadaTest, LivroNaoTomaArquivosDeOutraExecucao) {
  Peca(1, "A1", "87089990", 2, 200);
  Peca(2, "A2", "87089990", 1, 100);
  auto p = Definitiva(0);
  p.ImprimeNFAjusteInv = false;
  TEmissorParada morta(*con);
  morta.PararAntesDeComitar = 1;
  ASSERT_TRUE(Executa(p, &morta));
  ASSERT_EQ(LinhasAjuste(), 0);
  QTemporaryDir outraEstacao;
  auto q = Definitiva(5);
  q.ImprimeNFAjusteInv = false;
  q.PastaTrabalho = outraEstacao.path();
  TEmissorParada emissor(*con);
  TResultadoApuracao r;
  ASSERT_FALSE(Executa(q, &emissor, &r));
  ASSERT_FALSE(r.Erro) << Textos(r).toStdString();
  ASSERT_EQ(db->Count("GER_APURACAO_NOTA", "NUMERO_NOTA_FISCAL = 1 AND SERIE_NOTA_FISCAL = 'AJST'"), 1);
  auto f = Form();
  LivrosRecusam(*f, {"1/AJST"});
}

// The switch's invoice cancelled: the books refuse its set, naming it; the run again switches the
// parts anew and the books print them once.
TEST_F(ApuracaoParadaTest, NotaCanceladaRecusaOLivroAteATrocaSerRefeita) {
  TEmissorParada emissor(*con);
  TResultadoApuracao r;
  ASSERT_NO_FATAL_FAILURE(TrocaDeDuasPecas(emissor));
  auto f = Form();
  LivrosCom(*f, 2, 3);
  db->Exec("UPDATE FAT_MOVIMENTO_CAPA SET STATUS = 'C' WHERE SERIE_NOTA_FISCAL = 'AJST'");
  LivrosRecusam(*f, {"1/AJST", "cancelada"});
  ASSERT_FALSE(Executa(Definitiva(5), &emissor, &r));
  ASSERT_FALSE(r.Erro) << Textos(r).toStdString();
  LivrosCom(*f, 2, 3);
}

// The database of the switch replaced by a new one in the same folder (the switch's invoice is
// not in it): a trial's preview shows that trial's parts, and the books refuse the kept set,
// naming the invoice the database lacks.
TEST_F(ApuracaoParadaTest, BancoNovoNaMesmaPastaNaoImprimeOLivroDoOutro) {
  Compra(2, 2, QDate(2021, 6, 10), 1, 2, 120);
  TEmissorParada emissor(*con);
  ASSERT_NO_FATAL_FAILURE(TrocaDeDuasPecas(emissor));
  for (const char* t : {"GER_APURACAO_NOTA", "FAT_MOVIMENTO_ITEM", "FAT_MOVIMENTO_CAPA", "PEC_ESTOQUEINICIAL",
                        "PEC_ITEM_REVENDA", "PEC_ITEM_ESTOQUE"})
    db->Exec(QStringLiteral("DELETE FROM ") + t);
  Peca(1, "A1", "87089990", 2, 200);
  Peca(2, "A2", "87089990", 1, 100);
  Peca(3, "A3", "87089990", 1, 100);
  auto f = Form();
  dialogos->Clear();
  const int vistos = Vistos();
  QTest::mouseClick(f->btnGerar, Qt::LeftButton);
  // The preview at the end of the trial: its 3 parts.
  ASSERT_TRUE(QFile::exists(Arquivo(TArquivosApuracao::NomeDatasetPecas)));
  EXPECT_EQ(Vistos(), vistos + 1) << dialogos->Texts().join(" | ").toStdString();
  EXPECT_EQ(LinhasVistas(), 3);
  LivrosRecusam(*f, {"1/AJST"});
}

// The book of a typed base date takes only the set of that date: the switch of 01/07/2021 is not
// printed under 01/08/2021.
TEST_F(ApuracaoParadaTest, LivroDeOutraDataBaseRecusa) {
  TEmissorParada emissor(*con);
  ASSERT_NO_FATAL_FAILURE(TrocaDeDuasPecas(emissor));
  auto f = Form(EncodeDate(2021, 8, 1));
  LivrosRecusam(*f, {"01/07/2021"});
  auto g = Form();
  LivrosCom(*g, 2, 3);
}

// A committed switch whose working record says it ran through but whose set was never kept (as a
// stop between the record and the keeping left it): another dealership's run in the folder and
// the books still find the switch's book; a run again says everything was switched.
TEST_F(ApuracaoParadaTest, TrocaGravadaSemConjuntoGuardadoNaoViraBecoSemSaida) {
  MuitasPecas(2, 3);
  TEmissorParada emissor(*con);
  TResultadoApuracao r;
  ASSERT_NO_FATAL_FAILURE(TrocaDeDuasPecas(emissor));
  // No kept file; the record as the stop left it: ran through, naming its invoice.
  const QDir pasta(Arquivo(""));
  for (const QString& n : pasta.entryList({"Apur_ICMS_E1_R2_*"}, QDir::Files)) ASSERT_TRUE(QFile::remove(pasta.filePath(n)));
  QFile registro(Arquivo(TArquivosApuracao::NomeExecucaoPecas));
  ASSERT_TRUE(registro.open(QIODevice::ReadOnly));
  QStringList linhas;
  for (const QString& l : QString::fromUtf8(registro.readAll()).split('\n', Qt::SkipEmptyParts))
    if (!l.startsWith("NOTAS=") && !l.startsWith("INICIOS=") && !l.startsWith("LINHAS=") &&
        !l.startsWith("NOTA_FINAL="))
      linhas << l;
  registro.close();
  ASSERT_TRUE(linhas.contains("SITUACAO=CONCLUIDA")) << linhas.join(" | ").toStdString();
  linhas << "NOTA_FINAL=1/AJST";
  ASSERT_TRUE(registro.open(QIODevice::WriteOnly | QIODevice::Truncate));
  registro.write((linhas.join('\n') + '\n').toUtf8());
  registro.close();
  ASSERT_FALSE(Executa(TesteOutraRevenda(0), nullptr, &r));
  ASSERT_FALSE(r.Erro) << Textos(r).toStdString();
  auto f = Form();
  LivrosCom(*f, 2, 3);
  ASSERT_FALSE(Executa(Definitiva(5), &emissor, &r));
  EXPECT_TRUE(Textos(r).contains("já constam em N.F. de Ajuste")) << Textos(r).toStdString();
  LivrosCom(*f, 2, 3);
}

// The kept files cannot take their names (a folder is in the way): the run, whose invoice is
// committed, tells the user; once the way is clear the book is the switch's, whatever ran in
// the folder meanwhile.
TEST_F(ApuracaoParadaTest, ConjuntoQueNaoPodeSerGuardadoAvisaEOLivroORecuperaDepois) {
  Peca(1, "A1", "87089990", 2, 200);
  Peca(2, "A2", "87089990", 1, 100);
  MuitasPecas(2, 3);
  const QString livro = Arquivo("Apur_ICMS_E1_R2_20210701.XML");
  ASSERT_TRUE(QDir().mkpath(livro));
  TEmissorParada emissor(*con);
  TResultadoApuracao r;
  ASSERT_FALSE(Executa(Definitiva(0), &emissor, &r));
  EXPECT_EQ(LinhasAjuste(), 2);
  EXPECT_TRUE(Textos(r).contains("ATENÇÃO")) << Textos(r).toStdString();
  EXPECT_TRUE(Textos(r).contains("Apur_ICMS_E1_R2_20210701.XML")) << Textos(r).toStdString();
  ASSERT_FALSE(Executa(TesteOutraRevenda(0), nullptr, &r));
  ASSERT_TRUE(QDir(livro).removeRecursively());
  auto f = Form();
  LivrosCom(*f, 2, 3);
}

}  // namespace apuracao_parada_test
