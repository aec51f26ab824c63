// Whether the service order of a cancelled workshop invoice must be reopened: the issued invoice of
// the billing operation, the service kind condition chosen by the OS kind letters, the contact's
// earlier service invoices of that kind and the latest of them deciding.
#include <gtest/gtest.h>

#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace reabertura_os_test {

class ReaberturaOSTest : public FuncoesGeraisTeste {
 protected:
  // An invoice header of company 1, dealership 2 with one service line.
  void Nota(int numero, int fatOperacao, const QString& status, int contato, const QString& tipoOS,
            const QDateTime& processamento, bool comServico = true) {
    db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
             "TIPO_TRANSACAO, CONTADOR, CONTATO, STATUS, TIPO_OS, TIPO_NF_OS, SOLICITACOES_OS, FATOPERACAO, "
             "DTA_ENTRADA_SAIDA, DTA_PROCESSAMENTO) values (1, 2, ?, '1', 'S21', 1, ?, ?, ?, 'NFS', '7;8', ?, ?, ?)",
             {numero, contato, status, tipoOS, fatOperacao, processamento.date(), processamento});
    if (comServico)
      db->Exec("insert into FAT_MOVIMENTO_SERVICO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
               "TIPO_TRANSACAO, CONTADOR, ORDEM) values (1, 2, ?, '1', 'S21', 1, 1)",
               {numero});
  }
  void Ordem(int os, int contato, int externo, int garantia, int pms = 0) {
    db->Exec("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, SERVICO_EXTERNO, SERVICO_GARANTIA, "
             "SERVICO_REVISAO, SERVICO_INTERNO, SERVICO_PMS_SCANIA) values (1, 2, ?, ?, ?, ?, 0, 0, ?)",
             {os, contato, externo, garantia, pms});
  }
  bool Deve(int fatOperacao) {
    tipoOS = nfOS = solicitacoes = "x";
    contato = -1;
    return Servidor().DeveReabrirOS(fatOperacao, tipoOS, nfOS, contato, solicitacoes);
  }
  static QDateTime Em(int dia) { return QDateTime(QDate(2026, 3, dia), QTime(10, 0)); }
  QString tipoOS, nfOS, solicitacoes;
  int contato = 0;
};

TEST_F(ReaberturaOSTest, SoANotaEmitidaDaOperacaoConta) {
  Ordem(1, 50, 9, 0);
  Nota(10, 900, "C", 50, "E", Em(1));
  EXPECT_FALSE(Deve(900));
  EXPECT_EQ(tipoOS, QString());
  EXPECT_EQ(nfOS, QString());
  EXPECT_EQ(contato, 0);
  EXPECT_EQ(solicitacoes, QString());
  EXPECT_FALSE(Deve(901));  // no invoice at all
}

TEST_F(ReaberturaOSTest, UltimaNotaDoTipoCanceladaReabreComOsDados) {
  Ordem(1, 50, 9, 0);
  Nota(10, 900, "F", 50, "E", Em(1), false);  // the invoice being cancelled, no service line
  Nota(11, 800, "C", 50, "E", Em(5));         // the latest of the kind, cancelled
  Nota(12, 700, "F", 50, "E", Em(3));
  EXPECT_TRUE(Deve(900));
  EXPECT_EQ(tipoOS, QString("E"));
  EXPECT_EQ(nfOS, QString("NFS"));
  EXPECT_EQ(contato, 50);
  EXPECT_EQ(solicitacoes, QString());  // the dealership does not close by request
}

TEST_F(ReaberturaOSTest, PeloClienteAsMesmasRespostas) {
  Ordem(1, 50, 9, 0);
  Nota(10, 900, "F", 50, "E", Em(1), false);
  Nota(11, 800, "C", 50, "E", Em(5));
  QString tipo = "x", nf = "x", solicitacoes = "x";
  int contatoOS = -1;
  EXPECT_TRUE(funcoes->DeveReabrirOS(900, tipo, nf, contatoOS, solicitacoes));
  EXPECT_EQ(tipo, QString("E"));
  EXPECT_EQ(nf, QString("NFS"));
  EXPECT_EQ(contatoOS, 50);
  EXPECT_FALSE(funcoes->DeveReabrirOS(901, tipo, nf, contatoOS, solicitacoes));
  EXPECT_EQ(tipo, QString());
}

TEST_F(ReaberturaOSTest, UltimaNotaAindaEmitidaNaoReabre) {
  Ordem(1, 50, 9, 0);
  Nota(10, 900, "F", 50, "E", Em(1), false);
  Nota(11, 800, "C", 50, "E", Em(3));  // an older one cancelled
  Nota(12, 700, "F", 50, "E", Em(5));  // the latest still issued
  EXPECT_FALSE(Deve(900));
  EXPECT_EQ(contato, 0);
}

TEST_F(ReaberturaOSTest, SemNotaDeServicoDoTipoReabreSoComAsSolicitacoes) {
  apl->SetMarca("SCA");
  db->Exec("insert into OFI_PARAMETRO (EMPRESA, REVENDA, ENCERRAR_OS_POR_SOLICITACAO) values (1, 2, 'S')");
  Ordem(1, 50, 9, 0);
  Nota(10, 900, "F", 50, "E", Em(1), false);
  EXPECT_TRUE(Deve(900));
  EXPECT_EQ(tipoOS, QString());
  EXPECT_EQ(nfOS, QString());
  EXPECT_EQ(contato, 0);
  EXPECT_EQ(solicitacoes, QString("7;8"));
}

TEST_F(ReaberturaOSTest, LetraEVemAntesDaG) {
  Ordem(1, 50, 0, 9);  // warranty services only
  Nota(10, 900, "F", 50, "GE", Em(1), false);
  EXPECT_FALSE(Deve(900));  // "GE" selects on the external services
  db->Exec("update OFI_ORDEM_SERVICO set SERVICO_EXTERNO = 9");
  EXPECT_TRUE(Deve(900));
}

TEST_F(ReaberturaOSTest, LetraCSoSelecionaPlanoDeManutencaoNaScania) {
  Ordem(1, 50, 0, 0, 0);
  Nota(10, 900, "F", 50, "C", Em(1), false);
  apl->SetMarca("FORD");
  EXPECT_TRUE(Deve(900));  // no service-kind condition
  apl->SetMarca("SCA");
  EXPECT_FALSE(Deve(900));  // maintenance plan services needed
}

TEST_F(ReaberturaOSTest, TipoDeOSVazioNaoReabre) {
  Ordem(1, 50, 0, 0);
  Nota(10, 900, "F", 50, "", Em(1), false);
  EXPECT_FALSE(Deve(900));
}

}  // namespace reabertura_os_test
