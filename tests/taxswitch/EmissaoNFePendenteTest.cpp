// The adjustment NF-e that a run left without the authority's answer: a transport failure, or an
// answer that could not be recorded. The next definitive run of the dealership queries them and
// sends again the ones the authority does not know, before anything else; and while a run is
// going the work form refuses another run and its own closing without touching it.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTimer>

#include "core/dmConexao.h"
#include "tests/taxswitch/EmissaoNFeAceitacao.h"

namespace emissao_nfe_pendente_test {

class EmissaoNFePendenteTest : public EmissaoNFeAceitacaoTeste {
 protected:
  int Pecas() const override { return 2; }
  static QString Junta(const QStringList& t) { return t.join(QStringLiteral(" | ")); }
};

TEST_F(EmissaoNFePendenteTest, FalhaDeTransporteEAProximaExecucaoAutorizaUmaVez) {
  Sefaz().Controle(QStringLiteral("derruba=NFeAutorizacao4"));
  auto f = AbreDefinitiva();
  const QStringList primeira = Executa(*f);
  Sefaz().Normal();
  QList<TNotaEmitida> notas = Notas();
  ASSERT_EQ(notas.size(), 1) << Junta(primeira).toStdString();
  ASSERT_EQ(notas[0].Situacao, "E");
  const QString pdf = QDir(PastaDanfe()).filePath(notas[0].Chave + QStringLiteral("-nfe.pdf"));
  EXPECT_FALSE(QFile::exists(pdf)) << "no DANFE before the authority's answer";

  const QStringList segunda = Executa(*f);
  EXPECT_TRUE(Junta(segunda).contains(QStringLiteral("sem autorização da SEFAZ"))) << Junta(segunda).toStdString();
  EXPECT_TRUE(Junta(segunda).contains(QStringLiteral("%1 Série: %2: autorizada").arg(notas[0].Numero).arg(notas[0].Serie)))
      << Junta(segunda).toStdString();
  // The switch itself is not done again.
  EXPECT_TRUE(Junta(segunda).contains(QStringLiteral("já constam em N.F. de Ajuste"))) << Junta(segunda).toStdString();
  notas = Notas();
  ASSERT_EQ(notas.size(), 1);
  EXPECT_EQ(notas[0].Situacao, "A");
  EXPECT_EQ(notas[0].Cstat, 100);
  EXPECT_FALSE(notas[0].Protocolo.isEmpty());
  EXPECT_FALSE(con->EmTransacao());
  // The note authorised on the resend is printed as the one authorised on its first sending.
  ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
  EXPECT_EQ(CodigoBarrasPdf(pdf), notas[0].Chave);

  // Nothing is pending any more: the third run sends nothing.
  const QStringList terceira = Executa(*f);
  EXPECT_FALSE(Junta(terceira).contains(QStringLiteral("sem autorização da SEFAZ"))) << Junta(terceira).toStdString();
  EXPECT_EQ(Notas().size(), 1);
}

TEST_F(EmissaoNFePendenteTest, ProtocoloNaoGravadoEhDitoERecuperadoNaProximaExecucao) {
  // The commit of the authority's answer fails: the first commit that would keep an authorised
  // note, once.
  {
    QSqlDatabase c = db->OpenConnection();
    QSqlQuery q(c);
    for (const char* sql :
         {"create exception E_TESTE_COMMIT 'commit recusado pelo teste'", "create sequence G_TESTE_COMMIT",
          "create trigger T_TESTE_COMMIT on transaction commit as begin if (exists(select 1 from FAT_MOVIMENTO_CAPA "
          "where NFE_SITUACAO = 'A') and gen_id(G_TESTE_COMMIT, 1) = 1) then exception E_TESTE_COMMIT; end"})
      ASSERT_TRUE(q.exec(QString::fromUtf8(sql))) << q.lastError().text().toStdString();
  }
  // An attachment loads the database's triggers when it connects.
  con->SQLConnection->Close();
  con->SQLConnection->Open();
  auto f = AbreDefinitiva();
  const QStringList primeira = Executa(*f);
  const QString todas = Junta(primeira);
  EXPECT_TRUE(todas.contains(QStringLiteral("Processo Concluído!"))) << todas.toStdString();
  EXPECT_TRUE(todas.contains(QStringLiteral("não foi gravado no banco de dados"))) << todas.toStdString();
  EXPECT_TRUE(todas.contains(QStringLiteral("A próxima execução desta revenda consulta a NF-e na SEFAZ")))
      << todas.toStdString();
  QList<TNotaEmitida> notas = Notas();
  ASSERT_EQ(notas.size(), 1);
  EXPECT_TRUE(notas[0].Protocolo.isEmpty());
  {
    QSqlDatabase c = db->OpenConnection();
    QSqlQuery q(c);
    ASSERT_TRUE(q.exec(QStringLiteral("drop trigger T_TESTE_COMMIT"))) << q.lastError().text().toStdString();
  }
  const QStringList segunda = Executa(*f);
  notas = Notas();
  ASSERT_EQ(notas.size(), 1);
  EXPECT_EQ(notas[0].Situacao, "A") << Junta(segunda).toStdString();
  EXPECT_FALSE(notas[0].Protocolo.isEmpty());
}

TEST_F(EmissaoNFePendenteTest, DuranteAExecucaoOutroCliqueEOFechamentoSaoRecusados) {
  auto f = AbreDefinitiva();
  QString statusClique, statusFechar;
  bool visivel = false, tentou = false;
  int dialogosAntes = -1;
  QTimer::singleShot(0, f.get(), [&] {
    tentou = true;
    dialogosAntes = dialogos->CallCount();
    QTest::mouseClick(f->btnGerar, Qt::LeftButton);
    statusClique = f->lblStatusExecucao->text();
    f->btnTrocarCodigosdeTributClick();
    f->close();
    statusFechar = f->lblStatusExecucao->text();
    visivel = f->isVisible();
    EXPECT_EQ(dialogos->CallCount(), dialogosAntes) << "the refusals ask nothing";
  });
  const QStringList textos = Executa(*f);
  ASSERT_TRUE(tentou);
  EXPECT_TRUE(statusClique.contains(QStringLiteral("\"Executar\" não foi aceito"))) << statusClique.toStdString();
  EXPECT_TRUE(statusFechar.contains(QStringLiteral("A tela não pode ser fechada"))) << statusFechar.toStdString();
  EXPECT_TRUE(visivel);
  EXPECT_TRUE(f->isVisible());
  // The running run was not touched: one invoice, authorised.
  EXPECT_FALSE(f->Erro) << Junta(textos).toStdString();
  const QList<TNotaEmitida> notas = Notas();
  ASSERT_EQ(notas.size(), 1);
  EXPECT_EQ(notas[0].Situacao, "A");
  EXPECT_EQ(notas[0].Linhas, 2);
  // After the run the form closes as before.
  EXPECT_FALSE(f->EmExecucao());
  f->close();
  EXPECT_FALSE(f->isVisible());
}

}  // namespace emissao_nfe_pendente_test
