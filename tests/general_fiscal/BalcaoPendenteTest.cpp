// The cash closing's counter lines never invoiced: each gives its quantity back to the entry
// invoice item it took under dual taxation and is deleted; a line whose give-back failed stays.
#include <gtest/gtest.h>

#include "general/MsgErro.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace balcao_pendente_test {

class BalcaoPendenteTest : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("insert into FAT_FRENTE_CAIXA (EMPRESA, REVENDA, CONTATO, ORIGEM, CAIXA) values (1, 2, 1, 'P', 'CX1')");
    for (int nota : {100, 101})
      db->Exec("insert into PEC_PECA_DUAS_TRIBUTACOES (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
               "TIPO_TRANSACAO, CONTADOR, ITEM_ESTOQUE, ORDEM_ITEM_NF, OPERACAO_ENTRADA_SAIDA, STATUS, QTDE_NOTA, "
               "QTDE_SALDO) values (1, 2, ?, 'A''1', 'E01', 1, 500, 1, 'E', 'F', 10, 4)",
               {nota});
    db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO) values (1, 2, 50, ?)",
             {QDateTime(QDate(2026, 3, 10), QTime(9, 30))});
    db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO) values (1, 2, 51, ?)",
             {QDateTime(QDate(2026, 3, 9), QTime(9, 30))});
    Linha(50, 1, 100, 1.5);
    Linha(50, 2, 101, 2);
    Linha(51, 1, 100, 3);  // another day
  }
  void Linha(int contato, int ordem, int nota, double quantidade, const QString& situacao = "N") {
    db->Exec("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ORDEM, ITEM_ESTOQUE, QUANTIDADE, SITUACAO, "
             "EMPRESA_NOTA_FISCAL_E, REVENDA_NOTA_FISCAL_E, NUMERO_NOTA_FISCAL_E, SERIE_NOTA_FISCAL_E, "
             "TIPO_TRANSACAO_E, CONTADOR_E, ORDEM_ITEM_NF_E) values (1, 2, ?, ?, 500, ?, ?, 1, 2, ?, 'A''1', 'E01', 1, "
             "1)",
             {contato, ordem, quantidade, situacao, nota});
  }
  double Saldo(int nota) {
    return db->Scalar("select QTDE_SALDO from PEC_PECA_DUAS_TRIBUTACOES where NUMERO_NOTA_FISCAL = ?", {nota})
        .toDouble();
  }
};

TEST_F(BalcaoPendenteTest, DevolveSaldoEExcluiAsLinhasDoDia) {
  // The series carries an apostrophe: it reaches the statements bound, not pasted.
  funcoes->VerificaAtendemintosBalcaoPendentes("CX1", "10/03/2026");
  EXPECT_DOUBLE_EQ(Saldo(100), 5.5);
  EXPECT_DOUBLE_EQ(Saldo(101), 6);
  EXPECT_EQ(db->Count("PEC_PECA_BALCAO", "ATENDE_BALCAO = 50"), 0);
  EXPECT_EQ(db->Count("PEC_PECA_BALCAO", "ATENDE_BALCAO = 51"), 1);
  // A second closing finds nothing more to give back.
  funcoes->VerificaAtendemintosBalcaoPendentes("CX1", "'2026-03-10'");
  EXPECT_DOUBLE_EQ(Saldo(100), 5.5);
  // An unknown register changes nothing.
  funcoes->VerificaAtendemintosBalcaoPendentes("CX9", "09/03/2026");
  EXPECT_DOUBLE_EQ(Saldo(100), 5.5);
  EXPECT_EQ(db->Count("PEC_PECA_BALCAO", "ATENDE_BALCAO = 51"), 1);
}

// The give-back of one line fails: it is reported and that line stays, so its balance is not lost;
// the other line goes on as usual.
TEST_F(BalcaoPendenteTest, LinhaCujaDevolucaoFalhouFica) {
  db->Exec("CREATE EXCEPTION EX_TESTE_SALDO 'saldo bloqueado'");
  db->Exec("CREATE TRIGGER TRG_TESTE_SALDO FOR PEC_PECA_DUAS_TRIBUTACOES BEFORE UPDATE AS BEGIN "
           "IF (NEW.NUMERO_NOTA_FISCAL = 101) THEN EXCEPTION EX_TESTE_SALDO; END");
  QString mensagem;
  AoAbrirModal<TfrmMsgErro>([&mensagem](TfrmMsgErro* f) {
    mensagem = f->findChild<QWidget*>() ? QStringLiteral("aberto") : QString();
    f->close();
  });
  funcoes->VerificaAtendemintosBalcaoPendentes("CX1", "10/03/2026");
  EXPECT_EQ(mensagem, QString("aberto"));
  EXPECT_DOUBLE_EQ(Saldo(100), 5.5);
  EXPECT_DOUBLE_EQ(Saldo(101), 4);
  EXPECT_EQ(db->Count("PEC_PECA_BALCAO", "ATENDE_BALCAO = 50 and NUMERO_NOTA_FISCAL_E = 101"), 1);
  EXPECT_EQ(db->Count("PEC_PECA_BALCAO", "ATENDE_BALCAO = 50 and NUMERO_NOTA_FISCAL_E = 100"), 0);
  EXPECT_EQ(db->Scalar("select MENSAGEM from GER_LOG_ERRO").toString(),
            QString("Erro ao atualizar a quantidade de saldo da tabela PEC_PECA_DUAS_TRIBUTACOES"));
  EXPECT_THROW(funcoes->VerificaAtendemintosBalcaoPendentes("CX1", "ontem"), EConvertError);
}

}  // namespace balcao_pendente_test
