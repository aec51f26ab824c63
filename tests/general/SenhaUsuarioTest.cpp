// Password rules: the wrong-password count of the processing day and the block at the daily
// limit, the reset of the count, the history of the last passwords and the stored comparison.
#include "platform/data/SQLConnection.h"
#include "tests/general/BancoForaTeste.h"
#include "util/QelUtils.h"

// Exercises the password functions of geral for a single user, number 7, and then reads the stored
// columns back to see what was really written. The wrong-password count depends on the
// application's processing date and not on the clock, so the tests move that date to change days.
// Warnings are captured by dialogos, which keeps both the last call and the number of calls.
// BancoForaTeste also lets a test cut the database off.
class SenhaUsuarioTest : public BancoForaTeste {
 protected:
  void SetUp() override {
    BancoForaTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetDataProcessamento(EncodeDate(2026, 3, 10));
    apl->SetIP(QStringLiteral("10.0.0.7"));
    db->Exec("insert into GER_USUARIO (USUARIO, NOME, SENHA) values (7, 'ANA', ?)", {Criptografa("Segredo1")});
  }
  // Reads the row again on every call, and returns a QVariant so that a null column can be told
  // from a zero. The column name is put into the SQL text, so it must be a plain identifier.
  QVariant Coluna(const char* coluna) {
    return db->Scalar(QStringLiteral("select %1 from GER_USUARIO where USUARIO = 7").arg(QLatin1String(coluna)));
  }
  // Stores the text exactly as given, without Criptografa, because the history check compares
  // stored forms.
  void Historico(const QString& quando, const QString& senha) {
    db->Exec("insert into GER_USUARIO_HISTORICO (USUARIO, DTA_SENHA, SENHA) values (7, ?, ?)",
             {QDateTime::fromString(quando, Qt::ISODate), senha});
  }
};

TEST_F(SenhaUsuarioTest, TerceiraSenhaErradaDoDiaBloqueia) {
  const char* avisos[] = {
      "Usuário ou senha inválida.\r\nUsuário ainda possui [2] tentativas antes do bloqueio do sistema.",
      "Usuário ou senha inválida.\r\nUsuário ainda possui [1] tentativas antes do bloqueio do sistema.",
      "Usuário ou senha inválida.\r\nUsuário ultrapassou o limite diário de [3] senhas erradas e será bloqueado. "
      "\r\nFavor entrar em contato com o Administrador do Sistema para desbloqueio."};
  for (int i = 0; i < 3; ++i) {
    // With a limit of 3 the calls return true, true and false: the result says whether the user
    // may try again. The count is written on the blocking attempt too, so it ends at 3.
    EXPECT_EQ(geral->GravaSenhaErrada(7, 3, "S"), i < 2) << i;
    EXPECT_EQ(dialogos->LastCall().Text, QString::fromUtf8(avisos[i]));
    EXPECT_EQ(dialogos->LastCall().Type, mtWarning);
    EXPECT_EQ(Coluna("NRO_DIGITACAO_SENHA_ERRADA").toInt(), i + 1);
  }
  EXPECT_EQ(Coluna("BLOQUEADO").toString().trimmed(), "S");
  EXPECT_EQ(Coluna("IP_BLOQUEIO").toString(), "10.0.0.7");
  EXPECT_EQ(Coluna("DTA_DIGITACAO_SENHA_ERRADA").toDate(), QDate(2026, 3, 10));
}

TEST_F(SenhaUsuarioTest, ContagemRecomecaNoNovoDiaDeProcessamento) {
  EXPECT_TRUE(geral->GravaSenhaErrada(7, 3, "S"));
  EXPECT_TRUE(geral->GravaSenhaErrada(7, 3, "S"));
  apl->SetDataProcessamento(EncodeDate(2026, 3, 11));
  // This is the third wrong password overall but the first of the new day, so the count restarts
  // at 1 and the limit of 3 does not block.
  EXPECT_TRUE(geral->GravaSenhaErrada(7, 3, "S"));
  EXPECT_EQ(Coluna("NRO_DIGITACAO_SENHA_ERRADA").toInt(), 1);
  EXPECT_EQ(Coluna("DTA_DIGITACAO_SENHA_ERRADA").toDate(), QDate(2026, 3, 11));
  EXPECT_TRUE(Coluna("BLOQUEADO").isNull());
}

TEST_F(SenhaUsuarioTest, SemControleDeSenhasSoAvisa) {
  struct Caso {
    const char* Controle;
    int Limite;
  };
  // Control that is off or empty, and control with a limit of 0, all mean that nothing is counted
  // and the warning mentions no remaining attempts.
  const Caso casos[] = {{"N", 3}, {"", 3}, {"S", 0}};
  for (const Caso& c : casos) {
    dialogos->Clear();
    EXPECT_TRUE(geral->GravaSenhaErrada(7, c.Limite, c.Controle));
    ASSERT_EQ(dialogos->CallCount(), 1);
    EXPECT_EQ(dialogos->LastCall().Text, "Usuário ou senha inválida.");
  }
  EXPECT_TRUE(Coluna("NRO_DIGITACAO_SENHA_ERRADA").isNull());
  EXPECT_TRUE(Coluna("DTA_DIGITACAO_SENHA_ERRADA").isNull());
}

TEST_F(SenhaUsuarioTest, ErroDoBancoChegaAoChamadorSemAviso) {
  SemBanco();
  // The exception must reach the caller before any warning is shown, or the user would be told
  // about a count that was not saved.
  EXPECT_ANY_THROW(geral->GravaSenhaErrada(7, 3, "S"));
  EXPECT_EQ(dialogos->CallCount(), 0);
}

TEST_F(SenhaUsuarioTest, InicializaContagemLimpaAsColunas) {
  // The limit of 5 keeps two wrong passwords well short of a block, so only the count and its date
  // need clearing.
  geral->GravaSenhaErrada(7, 5, "S");
  geral->GravaSenhaErrada(7, 5, "S");
  geral->InicializaContagemSenha(7);
  EXPECT_TRUE(Coluna("NRO_DIGITACAO_SENHA_ERRADA").isNull());
  EXPECT_TRUE(Coluna("DTA_DIGITACAO_SENHA_ERRADA").isNull());
  EXPECT_EQ(Coluna("NOME").toString(), "ANA");
}

TEST_F(SenhaUsuarioTest, UltimasSenhasNaoSeRepetem) {
  Historico("2026-01-01T10:00:00", "S1");
  Historico("2026-02-01T10:00:00", "S2");
  Historico("2026-03-01T10:00:00", "S3");
  Historico("2026-03-05T10:00:00", "S4");  // newest
  struct Caso {
    int Nro;
    const char* Nova;
    bool Aceita;
  };
  // With 3 the history compared is S4, S3 and S2, so S1 is free again. The comparison is
  // case-sensitive, 0 turns the check off, and a number above the four stored entries compares
  // them all.
  const Caso casos[] = {{3, "S4", false}, {3, "S2", false},  {3, "S1", true}, {3, "s4", true},
                        {0, "S4", true},  {10, "S1", false}, {3, "S9", true}};
  for (const Caso& c : casos) EXPECT_EQ(geral->VerificaUltimasSenhas(7, c.Nro, c.Nova), c.Aceita) << c.Nova;
  EXPECT_TRUE(geral->VerificaUltimasSenhas(8, 3, "S4"));  // no history
}

TEST_F(SenhaUsuarioTest, HistoricoGravadoOuRecusaInformada) {
  EXPECT_TRUE(geral->GravaHistoricoSenha(7, Criptografa("Nova1")));
  EXPECT_EQ(db->Scalar("select count(*) from GER_USUARIO_HISTORICO where USUARIO = 7 and SENHA = ? and DTA_SENHA is "
                       "not null",
                       {Criptografa("Nova1")})
                .toInt(),
            1);
  // The entry just written is the latest one, so a check of a single password already refuses it.
  EXPECT_FALSE(geral->VerificaUltimasSenhas(7, 1, Criptografa("Nova1")));
  // A password longer than the column: refused by the database, and the caller is told.
  EXPECT_FALSE(geral->GravaHistoricoSenha(7, QString(300, QLatin1Char('x'))));
  // The refused insert leaves no row behind.
  EXPECT_EQ(db->Scalar("select count(*) from GER_USUARIO_HISTORICO").toInt(), 1);
}

TEST_F(SenhaUsuarioTest, SenhaConferidaPeloServidor) {
  // The stored text was made from Segredo1, so case does not matter here, unlike in the history
  // check. An unknown user is simply refused, without an error.
  EXPECT_TRUE(geral->ValidaSenhaUsuario(7, "segredo1"));
  EXPECT_FALSE(geral->ValidaSenhaUsuario(7, "outra"));
  EXPECT_FALSE(geral->ValidaSenhaUsuario(99, "segredo1"));
}
