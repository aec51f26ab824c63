// The billing library through its loader: the invoice-change validation and the failures of a
// missing library or function.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include "general/BibliotecaDinamica.h"
#include "tests/billing/FaturamentoTeste.h"

// Calls the invoice-change check of the billing library through the server and separates its two
// ways of failing. An answered check returns a code and fills a message: 0 allows the change, 1 to
// 3 give the reason for refusing it, and -1 reports a missing connection. A library that cannot be
// loaded, or lacks the functions, throws EBibliotecaDinamica instead.
TEST_F(FaturamentoTeste, LibraryIsLoadedAtCreationAndAnswersTheInvoiceCheck) {
  EXPECT_TRUE(Servidor().BibliotecaFaturamento01().Carregada());
  EXPECT_EQ(Servidor().iPvIDSessao(), 0);
  db->Exec(
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, STATUS, NFE_CHAVE_ACESSO) values (1, 2, 100, '1', 'E01', 0, 'N', null)");
  db->Exec(
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, STATUS) values (1, 2, 101, '1', 'E01', 0, 'C')");
  db->Exec(
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, STATUS, NFE_CHAVE_ACESSO) values (1, 2, 102, '1', 'E01', 0, 'N', "
      "'42200311222333000181550010000001021000001020')");
  // Invoice 100 appears twice: with series "1" it may be changed, with series "2" it is not found,
  // so the series is part of the search.
  const struct {
    int Nota;
    const char* Serie;
    int Esperado;
    const char* Mensagem;
  } casos[] = {{100, "1", 0, ""},
               {100, "2", 1, "Nota fiscal não encontrada."},
               {101, "1", 2, "Nota fiscal cancelada não pode ser alterada."},
               {102, "1", 3, "Nota fiscal eletrônica já emitida não pode ser alterada."}};
  for (const auto& c : casos) {
    // Fresh for each case, so an earlier message cannot stand in for the empty one expected on
    // success.
    QVariant mensagem;
    EXPECT_EQ(fat->ValidarAlteracaoNotaFiscal(1, 2, c.Nota, 0, QString::fromLatin1(c.Serie), QStringLiteral("E01"),
                                              con->SQLConnection, mensagem),
              c.Esperado)
        << c.Nota;
    EXPECT_EQ(mensagem.toString(), QString::fromUtf8(c.Mensagem)) << c.Nota;
  }
}

TEST_F(FaturamentoTeste, InvoiceCheckWithoutConnectionReportsTheFailure) {
  QVariant mensagem;
  EXPECT_EQ(Servidor().ValidarAlteracaoNotaFiscal(1, 2, 100, 0, QStringLiteral("1"), QStringLiteral("E01"), nullptr,
                                                  mensagem),
            -1);
  EXPECT_FALSE(mensagem.toString().isEmpty());
}

TEST_F(FaturamentoTeste, MissingLibraryOrFunctionFailsTheCall) {
  // A server of its own, so the wrong paths do not touch the fixture's. The file must be set
  // before CriadmServer, which loads it.
  TdmFaturamentoServer servidor;
  servidor.BibliotecaFaturamento01().SetArquivo(QDir::temp().filePath(QStringLiteral("libNaoExiste.so")));
  EXPECT_THROW(servidor.CriadmServer(), EBibliotecaDinamica);
  // A library without the billing functions.
  servidor.BibliotecaFaturamento01().SetArquivo(
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libZbCRM01.so")));
  EXPECT_THROW(servidor.CriadmServer(), EBibliotecaDinamica);
  QVariant mensagem;
  // After the failed creation the call throws as well; it does not answer -1.
  EXPECT_THROW(servidor.ValidarAlteracaoNotaFiscal(1, 2, 1, 0, "1", "E01", con->SQLConnection, mensagem),
               EBibliotecaDinamica);
}
