// The sales-contact check of a month: the sales period from the day marked as the month's closing,
// the processing date against its end, and the promising open contacts of a systematic.
#include <gtest/gtest.h>

#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace verifica_contatos_test {

class VerificaContatosTest : public FuncoesGeraisTeste {
 protected:
  void Dia(int d, const QString& tipo, const QString& ultimo = QString()) {
    db->Exec(
        "insert into GER_CALENDARIO (EMPRESA, REVENDA, DTA_CALENDARIO, TIPO_DA_DATA, ULTIMO_DIA) values (1, 2, ?, "
        "?, ?)",
        {QDate(2026, 3, d), tipo, ultimo.isEmpty() ? QVariant() : QVariant(ultimo)});
  }
  void Contato(int contato, const QDateTime& data, int chance, const QString& situacao = "A",
               const QString& sistematica = "SV", int usuario = 30) {
    db->Exec(
        "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO, USUARIO_ENCAMINHADO, TIPO_SISTEMATICA, "
        "DTA_CONTATO) values (3, 4, ?, ?, ?, ?, ?)",
        {contato, situacao, usuario, sistematica, data});
    db->Exec(
        "insert into CAC_INTERESSE (EMPRESA, REVENDA, CONTATO, INTERESSE, POSSIBILIDADE_FECHAR) values (3, 4, ?, "
        "1, ?)",
        {contato, chance});
  }
  void Processamento(int mes, int dia) { apl->SetDataProcessamento(EncodeDate(2026, mes, dia)); }
  bool Verifica() { return funcoes->VerificaContatos(3, 2026, 30, "SV"); }
};

TEST_F(VerificaContatosTest, PeriodoDoUltimoDiaEContatosPromissores) {
  Dia(26, "N");
  Dia(27, "N", "S");  // the month's sales closing
  Dia(28, "N");
  Dia(29, "S");  // a day off ends the period: 30 does not extend it
  Dia(30, "N");
  // Until the end of the period the check passes.
  Processamento(3, 28);
  EXPECT_TRUE(Verifica());
  // Past it, without a promising contact of the period, it does not.
  Processamento(3, 29);
  EXPECT_FALSE(Verifica());
  Contato(1, QDateTime(QDate(2026, 3, 26), QTime(10, 0)), 1);                 // before the period
  Contato(2, QDateTime(QDate(2026, 3, 28), QTime(10, 0)), 3);                 // chance 3
  Contato(3, QDateTime(QDate(2026, 3, 28), QTime(10, 0)), 2, "F");            // closed
  Contato(4, QDateTime(QDate(2026, 3, 28), QTime(10, 0)), 2, "A", "OF");      // another systematic
  Contato(5, QDateTime(QDate(2026, 3, 28), QTime(10, 0)), 2, "A", "SV", 31);  // another salesperson
  EXPECT_FALSE(Verifica());
  // A promising contact dated at the very start of the day after the period still counts.
  Contato(6, QDateTime(QDate(2026, 3, 29), QTime(0, 0)), 1);
  EXPECT_TRUE(Verifica());
}

TEST_F(VerificaContatosTest, UltimaProvidenciaAbertaNoPeriodo) {
  Dia(27, "N", "S");
  Processamento(4, 1);
  Contato(1, QDateTime(QDate(2026, 3, 2), QTime(9, 0)), 2);
  db->Exec(
      "insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, DTA_PROVIDENCIA, "
      "PROVIDENCIA_ENCERRADA) values (3, 4, 1, 1, '2026-03-27', 'N')");
  db->Exec(
      "insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, DTA_PROVIDENCIA, "
      "PROVIDENCIA_ENCERRADA) values (3, 4, 1, 2, '2026-03-10', 'N')");
  // The latest open step is of the 10th: outside the period.
  EXPECT_FALSE(Verifica());
  db->Exec("update CAC_PROVIDENCIA set PROVIDENCIA_ENCERRADA = 'S' where PROVIDENCIA = 2");
  EXPECT_TRUE(Verifica());
}

TEST_F(VerificaContatosTest, SemDiaMarcadoComparaComOPrimeiroDoMes) {
  Dia(31, "N");
  Processamento(3, 1);
  EXPECT_TRUE(Verifica());
  Processamento(3, 2);
  EXPECT_FALSE(Verifica());
  Contato(1, QDateTime(QDate(2026, 3, 1), QTime(18, 0)), 1);
  db->Exec("update CAC_INTERESSE set POSSIBILIDADE_FECHAR = 2");
  EXPECT_TRUE(Verifica());
}

}  // namespace verifica_contatos_test
