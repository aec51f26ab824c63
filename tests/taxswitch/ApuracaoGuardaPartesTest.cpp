// The kept set of a switch of several invoices: each invoice's rows are written once, in a part of
// the book of their own; a set kept by an earlier version (one book of every invoice's rows, its
// record naming the invoices and their rows) still prints, takes the next invoices and lets one
// that the database no longer holds go with its group totals; a stop after some commits is
// refused in words true whether the last invoice was committed or not. On the Firebird server.
#include <gtest/gtest.h>

#include <QDir>

#include "platform/data/DataPacketXml.h"
#include "taxswitch/GuardaApuracao.h"
#include "tests/taxswitch/ApuracaoParadaTeste.h"

namespace apuracao_guarda_partes_test {

class ApuracaoGuardaPartesTest : public ApuracaoParadaTeste {
 protected:
  QString Guardado(const QString& Nome) const { return TGuardaApuracao::NomeGuardado(Nome, 1, 2, "01/07/2021"); }
  TExecucaoArquivos RegistroGuardado() {
    TExecucaoArquivos e;
    EXPECT_TRUE(TArquivosApuracao::LeRegistro(Arquivo(Guardado(TArquivosApuracao::NomeExecucaoPecas)), e));
    return e;
  }
  // The kept set as an earlier version left it: the rows of all its invoices in the book itself,
  // their group totals in the group file, a record without the parts.
  void ConjuntoDeUmSoLivro() {
    const QString livro = Arquivo(Guardado(TArquivosApuracao::NomeDatasetPecas));
    TClientDataSet linhas, grupos;
    TGuardaApuracao::CarregaLivro(livro, linhas, &grupos);
    const TExecucaoArquivos e = RegistroGuardado();
    const QDir pasta(Arquivo(""));
    for (const QString& n : pasta.entryList({"Apur_ICMS_E1_R2_*", "Apur_ICMS_Grupo_E1_R2_*"}, QDir::Files))
      ASSERT_TRUE(QFile::remove(pasta.filePath(n)));
    linhas.SaveToFile(livro, dfXMLUTF8);
    grupos.SaveToFile(Arquivo(Guardado(TArquivosApuracao::NomeDatasetGrupo)), dfXMLUTF8);
    QFile registro(Arquivo(Guardado(TArquivosApuracao::NomeExecucaoPecas)));
    ASSERT_TRUE(registro.open(QIODevice::ReadOnly));
    QStringList texto;
    for (const QString& l : QString::fromUtf8(registro.readAll()).split('\n', Qt::SkipEmptyParts))
      if (!l.startsWith("ARQUIVOS=")) texto << l;
    registro.close();
    ASSERT_TRUE(registro.open(QIODevice::WriteOnly | QIODevice::Truncate));
    registro.write((texto.join('\n') + '\n').toUtf8());
    registro.close();
    const TExecucaoArquivos antigo = RegistroGuardado();
    EXPECT_TRUE(antigo.ArquivosNotas.isEmpty());
    EXPECT_EQ(antigo.Notas, e.Notas);
    EXPECT_EQ(antigo.LinhasNotas, e.LinhasNotas);
  }
  void RecusaAposParada(int Pecas, bool AposUltimoCommit, const QString& Notas) {
    const QString texto = "e antes de registrar o seu fim (só ficou gravado o que entrou nessas notas)";
    // In blocks of at most 1,000 (the recursion of the statement that writes them).
    for (int primeira = 1; primeira <= Pecas; primeira += 1000)
      MuitasPecas(qMin(1000, Pecas - primeira + 1), 2, primeira);
    TEmissorParada emissor(*con);
    if (AposUltimoCommit) {
      ASSERT_TRUE(Executa(Definitiva(0), &emissor, nullptr, [](TApuracaoPecas& run) {
        auto vezes = std::make_shared<int>(0);
        run.Arquivos().AoPassoGuarda = [vezes](TPassoGuarda p) {
          if (p == TPassoGuarda::Guardada && ++*vezes == 2) throw TParada{};
        };
      }));
      ASSERT_EQ(LinhasAjuste(), Pecas);
    } else {
      emissor.PararNaLinha = 995;
      ASSERT_TRUE(Executa(Definitiva(0), &emissor));
      ASSERT_EQ(LinhasAjuste(), 990);
    }
    auto f = Form();
    LivrosRecusam(*f, {Notas + " " + texto});
    for (const QString& m : dialogos->Texts()) EXPECT_FALSE(m.contains("desfeitas")) << m.toStdString();
    QString m;
    EXPECT_FALSE(TArquivosApuracao::ConfereExecucao(Arquivo(""), TArquivosApuracao::NomeDatasetPecas, 1, 2, "", m));
    EXPECT_TRUE(m.contains(Notas + " " + texto)) << m.toStdString();
    TResultadoApuracao r;
    ASSERT_FALSE(Executa(Definitiva(5), &emissor, &r));
    ASSERT_FALSE(r.Erro) << Textos(r).toStdString();
    LivrosCom(*f, Pecas);
  }
  // The rows of the ".tmp" files of the book's parts now in the folder.
  int LinhasTemporarias() const {
    const QDir pasta(Arquivo(""));
    int n = 0;
    for (const QString& nome : pasta.entryList({"Apur_ICMS_E1_R2_20210701*.XML.tmp"}, QDir::Files)) {
      TLeitorPacoteXml leitor(pasta.filePath(nome));
      QVector<QVariant> linha;
      while (leitor.Proxima(linha)) ++n;
    }
    return n;
  }
};

// A switch of 3,000 parts (invoices of 990, 990, 990 and 30 lines): the keeping of each invoice
// writes that invoice's rows and none of the earlier ones (990 + 990 + 990 + 30 = 3,000 rows in
// all, where writing the earlier ones again at each invoice is 990 + 1,980 + 2,970 + 3,000).
TEST_F(ApuracaoGuardaPartesTest, CadaNotaGuardaSoAsSuasLinhas) {
  for (int primeira : {1, 1001, 2001}) MuitasPecas(1000, 2, primeira);
  TEmissorParada emissor(*con);
  QList<int> escritas;
  ASSERT_FALSE(Executa(Definitiva(0), &emissor, nullptr, [&](TApuracaoPecas& run) {
    run.Arquivos().AoPassoGuarda = [&](TPassoGuarda p) {
      if (p == TPassoGuarda::Preparada) escritas << LinhasTemporarias();
    };
  }));
  ASSERT_EQ(LinhasAjuste(), 3000);
  EXPECT_EQ(escritas, (QList<int>{990, 990, 990, 30}));
  const TExecucaoArquivos e = RegistroGuardado();
  EXPECT_EQ(e.Situacao, TExecucaoArquivos::Concluida);
  EXPECT_EQ(e.LinhasNotas, (QList<int>{990, 990, 990, 30}));
  EXPECT_EQ(e.ArquivosNotas, (QList<int>{1, 2, 3, 4}));
  EXPECT_TRUE(LinhasTemporarias() == 0);
  auto f = Form();
  LivrosCom(*f, 3000);
}

// A switch stopped after its first invoice, whose set is in the earlier version's form: the books
// refuse it naming the invoice; the run again adds the second invoice in a part of its own, the
// first invoice's rows staying as they were, and the books print all 1,000 parts.
TEST_F(ApuracaoGuardaPartesTest, ConjuntoDeUmSoLivroRecebeANotaSeguinte) {
  MilPecas();
  TEmissorParada emissor(*con);
  emissor.PararNaLinha = 995;
  ASSERT_TRUE(Executa(Definitiva(0), &emissor));
  ASSERT_EQ(LinhasAjuste(), 990);
  ASSERT_NO_FATAL_FAILURE(ConjuntoDeUmSoLivro());
  const QString livro = Arquivo(Guardado(TArquivosApuracao::NomeDatasetPecas));
  const QByteArray antes = [&] {
    QFile l(livro);
    return l.open(QIODevice::ReadOnly) ? l.readAll() : QByteArray();
  }();
  auto f = Form();
  LivrosRecusam(*f, {"1/AJST"});
  TerminaATroca(*f, emissor, 5, 0);
  const TExecucaoArquivos e = RegistroGuardado();
  EXPECT_EQ(e.Notas.size(), 2);
  EXPECT_EQ(e.LinhasNotas, (QList<int>{990, 10}));
  EXPECT_EQ(e.ArquivosNotas, (QList<int>{1, 2}));
  QFile l(livro);
  ASSERT_TRUE(l.open(QIODevice::ReadOnly));
  EXPECT_TRUE(l.readAll() == antes) << "the first invoice's rows are not written again";
}

// A switch of two invoices kept in the earlier version's form prints its 1,000 parts; its second
// invoice cancelled, the books refuse it; the run again switches those 10 parts anew: the first
// invoice's rows are taken out of the one book into a part of their own, the cancelled invoice's
// rows and group totals go, and the books print the 1,000 parts with group totals of them all.
TEST_F(ApuracaoGuardaPartesTest, ConjuntoDeUmSoLivroImprimeEPerdeANotaCancelada) {
  MilPecas();
  TEmissorParada emissor(*con);
  TResultadoApuracao r;
  ASSERT_FALSE(Executa(Definitiva(0), &emissor, &r));
  ASSERT_FALSE(r.Erro) << Textos(r).toStdString();
  ASSERT_NO_FATAL_FAILURE(ConjuntoDeUmSoLivro());
  auto f = Form();
  LivrosCom(*f, 1000);
  db->Exec("UPDATE FAT_MOVIMENTO_CAPA SET STATUS = 'C' WHERE SERIE_NOTA_FISCAL = 'AJST' AND NUMERO_NOTA_FISCAL = 2");
  LivrosRecusam(*f, {"2/AJST", "cancelada"});
  ASSERT_FALSE(Executa(Definitiva(5), &emissor, &r));
  ASSERT_FALSE(r.Erro) << Textos(r).toStdString();
  const TExecucaoArquivos e = RegistroGuardado();
  ASSERT_EQ(e.Notas.size(), 2);
  EXPECT_EQ(e.Notas.value(0), "1/AJST");
  EXPECT_NE(e.Notas.value(1), "2/AJST");
  EXPECT_EQ(e.LinhasNotas, (QList<int>{990, 10}));
  EXPECT_EQ(e.ArquivosNotas, (QList<int>{2, 3}));
  EXPECT_FALSE(QFile::exists(Arquivo(Guardado(TArquivosApuracao::NomeDatasetPecas))))
      << "the one book goes once no invoice of the set is in it";
  LivrosCom(*f, 1000);
}

// A definitive run stopped after committing some invoices is refused until it is run again, with
// words that hold for a stop before its last invoice's commit and for one after it (before the run
// recorded its end): both in the book of the kept set and for the run's working file.
TEST_F(ApuracaoGuardaPartesTest, RecusaAposParadaAntesDoUltimoCommit) {
  // 1,000 parts: stopped in the second invoice, the first (990 lines) committed.
  RecusaAposParada(1000, false, "1/AJST");
}

TEST_F(ApuracaoGuardaPartesTest, RecusaAposParadaDepoisDoUltimoCommit) {
  // 1,980 parts: the second invoice is issued at its cut, and the run stops once it is kept.
  RecusaAposParada(1980, true, "1/AJST, 2/AJST");
}

}  // namespace apuracao_guarda_partes_test
