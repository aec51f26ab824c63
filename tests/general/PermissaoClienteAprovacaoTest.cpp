// Transaction rights of a user and of the user's group, approvals of requests and values, the
// minimum profitability and the key defaults of a posted approval.
#include "platform/data/ClientDataSet.h"
#include "platform/data/SQLConnection.h"
#include "tests/general/BancoForaTeste.h"

// Seeds users, groups and approvals through db, then compares what geral answers with those rows
// and, where a message matters, with what dialogos recorded. The helpers build the rows, and each
// test picks the values that its own rule turns on. Tests that call SemBanco seed first and cut
// the connection afterwards, so the later exception or refusal comes from the failed read and not
// from absent data.
class PermissaoClienteAprovacaoTest : public BancoForaTeste {
 protected:
  // An invalid transacoes or tela is stored as null, while a string of blanks is stored as it is;
  // the tests need both forms.
  void Usuario(int usuario, int grupo, const QVariant& transacoes, const QString& nome = QStringLiteral("ANA"),
               const QVariant& tela = {}) {
    db->Exec(
        "insert into GER_USUARIO (USUARIO, NOME, GRUPO, TRANSACOES_EMITIR_NOTA, TIPO_TELA_SOLICITACAO) values "
        "(?, ?, ?, ?, ?)",
        {usuario, nome, grupo, Nulo(transacoes), Nulo(tela)});
  }
  void Grupo(int grupo, const QVariant& transacoes) {
    db->Exec("insert into GER_GRUPO (GRUPO, TRANSACOES_EMITIR_NOTA) values (?, ?)", {grupo, Nulo(transacoes)});
  }
  // Gives an absent value a string type, so that it is bound as a typed null. Valid values, blank
  // strings included, pass through unchanged.
  static QVariant Nulo(const QVariant& v) { return v.isValid() ? v : QVariant(QMetaType(QMetaType::QString)); }
  // Each row belongs to 1/2 and has 500 approved under condition 3, figures the value test relies
  // on. An invalid aprovado leaves APROVADO null, which stands for a pending request.
  void Aprovacao(int aprovacao, int contato, int funcao, const QVariant& aprovado, double valSolicitado,
                 double perSolicitado, int aprovador = 20) {
    db->Exec(
        "insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, CONTATO, FUNCAO, USUARIO_APROV, APROVADO, "
        "VAL_SOLICITADO, PER_SOLICITADO, VAL_APROVADO, CONDICAO) values (1, 2, ?, ?, ?, ?, ?, ?, ?, 500, 3)",
        {aprovacao, contato, funcao, aprovador, Nulo(aprovado), valSolicitado, perSolicitado});
  }
};

TEST_F(PermissaoClienteAprovacaoTest, CondicaoDasTransacoesDoUsuarioOuDoGrupo) {
  Grupo(1, "V1 V20");
  Grupo(2, QVariant());
  Usuario(7, 1, "  ");        // blank: the group's list
  Usuario(8, 1, "E1   E2 ");  // own list, several blanks
  Usuario(9, 2, QVariant());  // both null
  Usuario(10, 2, "O'K");      // a quote inside a code
  struct Caso {
    int Usuario;
    bool ComAnd;
    const char* Esperado;
  };
  // The text is compared exactly, leading blank included. Without a list the result is empty even
  // when ComAnd is true, so no dangling "and" is left behind. The quote in O'K is doubled, as an
  // SQL literal requires.
  const Caso casos[] = {{7, false, " T.TIPO in ('V1','V20')"},
                        {8, true, " and T.TIPO in ('E1','E2')"},
                        {9, true, ""},
                        {10, false, " T.TIPO in ('O''K')"},
                        {0, true, ""},
                        {55, true, ""}};
  for (const Caso& c : casos)
    EXPECT_EQ(geral->TransacoesPermitidasGrupoUsuario(c.Usuario, "T.TIPO", c.ComAnd), QString::fromUtf8(c.Esperado))
        << c.Usuario;
}

TEST_F(PermissaoClienteAprovacaoTest, ValidacaoDasTransacoes) {
  Grupo(1, "V1 V20");
  Usuario(7, 1, QVariant());
  Usuario(9, 0, QVariant());
  db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO) values ('V2', 'VENDA BALCAO')");
  struct Caso {
    int Usuario;
    const char* Transacoes;
    bool Valida;
  };
  // Codes are compared whole: V2 is refused although V20 starts with it. One refused code is
  // enough to fail "V1 V2". A blank request passes, and so does XX for user 9, who has no list at
  // all.
  const Caso casos[] = {{7, "V1", true},  {7, "V20 V1", true}, {7, "V2", false}, {7, "V1 V2", false},
                        {7, "   ", true}, {0, "XX", true},     {9, "XX", true}};
  for (const Caso& c : casos) {
    EXPECT_EQ(geral->ValidaTransacaoGrupoUsuario(c.Usuario, c.Transacoes, false, QString()), c.Valida) << c.Transacoes;
  }
  // The third argument was false so far, which keeps refusals silent.
  EXPECT_EQ(dialogos->CallCount(), 0);

  // The message takes the description from FAT_TIPO_TRANSACAO and appends the last argument after
  // two carriage returns. V9 has no row there, so further down it is named by its code alone.
  EXPECT_FALSE(geral->ValidaTransacaoGrupoUsuario(7, "V2 V9", true, "Confira a nota."));
  ASSERT_EQ(dialogos->CallCount(), 1);  // V9 is not examined
  EXPECT_EQ(dialogos->LastCall().Type, mtError);
  EXPECT_EQ(dialogos->LastCall().Text,
            "Usuário não possui permissão para utilização da transação 'V2 - VENDA BALCAO'!\r\rConfira a nota.");
  EXPECT_FALSE(geral->ValidaTransacaoGrupoUsuario(7, "V9", true, QString()));
  EXPECT_EQ(dialogos->LastCall().Text, "Usuário não possui permissão para utilização da transação 'V9'!");
}

TEST_F(PermissaoClienteAprovacaoTest, ListasIlegiveisLevantamErroEmVezDeLiberar) {
  Grupo(1, "V1");
  Usuario(7, 1, QVariant());
  // An empty list means no restriction, so a failed read must raise; taken for an empty list, it
  // would let V2 through.
  SemBanco();
  EXPECT_THROW(geral->TransacoesPermitidasGrupoUsuario(7, "TIPO", false), EDatabaseError);
  EXPECT_THROW(geral->ValidaTransacaoGrupoUsuario(7, "V2", false, QString()), EDatabaseError);
}

TEST_F(PermissaoClienteAprovacaoTest, AutorizacaoDoValor) {
  db->Exec("insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, DES_CONDICAO) values (1, 3, 'A PRAZO')");
  Aprovacao(1, 50, 10, "S", 0, 0);
  // The limit is inclusive: 500 against 500 approved passes, 500.5 does not.
  EXPECT_TRUE(geral->AutorizacaoLiberada(1, 2, 1, 0, 500));
  EXPECT_TRUE(geral->AutorizacaoLiberada(1, 2, 1, 0, 499.99));
  EXPECT_EQ(dialogos->CallCount(), 0);
  EXPECT_FALSE(geral->AutorizacaoLiberada(1, 2, 1, 0, 500.5));
  EXPECT_EQ(dialogos->LastCall().Type, mtWarning);
  // Numbers appear with a decimal comma, and the condition is named from the payment row inserted
  // above.
  EXPECT_EQ(dialogos->LastCall().Text,
            "Valor selecionado [500,5] é maior que o último valor aprovado [500] para a condição [3 - A PRAZO].");
  EXPECT_FALSE(geral->AutorizacaoLiberada(1, 2, 99, 0, 0.01));  // no row: 0 approved
  EXPECT_TRUE(geral->AutorizacaoLiberada(1, 2, 99, 0, 0));
  SemBanco();
  EXPECT_FALSE(geral->AutorizacaoLiberada(1, 2, 1, 0, 1));  // error: denied
}

TEST_F(PermissaoClienteAprovacaoTest, SolicitacaoAprovadaPelaUltimaAprovacao) {
  Usuario(7, 0, QVariant(), "ANA", "L");
  Usuario(8, 0, QVariant(), "BIA", "M");
  Usuario(20, 0, QVariant(), "CHEFE");
  Aprovacao(1, 50, 10, "N", 100, 5);
  Aprovacao(2, 50, 10, "S", 100, 5);  // the latest one decides
  struct Caso {
    double Vlr, Per;
    bool Aprovada;
  };
  // Approval 2 was requested with 100 and 5. A difference of 0.0005 is tolerated and one of 0.002
  // is not. Two zeros pass, but 0 with 4 fails, so staying below the requested figures is not
  // enough.
  const Caso casos[] = {{100, 5, true}, {100.0005, 5, true}, {100.002, 5, false}, {0, 0, true}, {0, 4, false}};
  for (const Caso& c : casos) {
    // Starts as true so that the check below proves the call clears it.
    bool aguardando = true;
    EXPECT_EQ(geral->SolicitacaoAprovada(1, 2, 50, 10, 7, aguardando, c.Vlr, 0, c.Per, 0, false), c.Aprovada)
        << c.Vlr << "/" << c.Per;
    EXPECT_FALSE(aguardando);
  }
  bool aguardando = false;
  EXPECT_FALSE(geral->SolicitacaoAprovada(1, 2, 50, 10, 8, aguardando, 0, 0, 0, 0, true));  // screen kind not 'L'
  // Same question as for user 8, but user 7 has screen kind L.
  EXPECT_TRUE(geral->SolicitacaoAprovada(1, 2, 50, 10, 7, aguardando, 0, 0, 0, 0, true));
  EXPECT_FALSE(geral->SolicitacaoAprovada(1, 2, 51, 10, 7, aguardando, 0, 0, 0, 0, false));  // no request
  EXPECT_EQ(dialogos->CallCount(), 0);

  // Being the latest, this row now outweighs approved row 2.
  Aprovacao(3, 50, 10, QVariant(), 0, 0);  // a pending request
  EXPECT_FALSE(geral->SolicitacaoAprovada(1, 2, 50, 10, 7, aguardando, 0, 0, 0, 0, true));
  EXPECT_TRUE(aguardando);
  EXPECT_EQ(dialogos->LastCall().Text, "Solicitação já enviada para o usuário:\r\n[CHEFE].\r\nAguarde aprovação.");
  // The flag is still true from the call before; with the last argument false it must come back
  // false, though the request is still pending.
  EXPECT_FALSE(geral->SolicitacaoAprovada(1, 2, 50, 10, 7, aguardando, 0, 0, 0, 0, false));  // pending: not 'S'
  EXPECT_FALSE(aguardando);

  // Approved before the connection is cut, so that only the failure can explain the refusal.
  db->Exec("update GER_APROVACAO set APROVADO = 'S' where APROVACAO = 3");
  SemBanco();
  EXPECT_FALSE(geral->SolicitacaoAprovada(1, 2, 50, 10, 7, aguardando, 0, 0, 0, 0, false));  // error: denied
}

TEST_F(PermissaoClienteAprovacaoTest, AprovadorDaAprovacao) {
  Aprovacao(1, 50, 10, "S", 0, 0, 33);
  EXPECT_EQ(geral->BuscaUsuarioAprovacao(1, 2, 50, 10, 1), 33);
  // No row has function 11; the method raises instead of returning a number that could pass for a
  // user.
  EXPECT_THROW(geral->BuscaUsuarioAprovacao(1, 2, 50, 11, 1), EConvertError);
}

TEST_F(PermissaoClienteAprovacaoTest, RentabilidadeMinimaPorDepartamento) {
  db->Exec(
      "insert into GER_USUARIO (USUARIO, NOME, PER_MARGEM_MIN_RENT_ATACADO, PER_MARGEM_MIN_RENT_VAREJO) values "
      "(7, 'ANA', 12.5, 20)");
  db->Exec("insert into GER_USUARIO (USUARIO, NOME, PER_MARGEM_MIN_RENT_ATACADO) values (8, 'BIA', -3)");
  db->Exec("insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, MODALIDADE) values (1, 2, 10, 'A')");
  db->Exec("insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, MODALIDADE) values (1, 2, 11, 'V')");
  // The 99s show that both outputs are overwritten: user 8's negative wholesale margin and null
  // retail margin both come back as 0.
  double atacado = 99, varejo = 99;
  geral->RentabilidadeMinAtacVarejPorUsuario(8, atacado, varejo);
  EXPECT_DOUBLE_EQ(atacado, 0);
  EXPECT_DOUBLE_EQ(varejo, 0);
  geral->RentabilidadeMinAtacVarejPorUsuario(7, atacado, varejo);
  EXPECT_DOUBLE_EQ(atacado, 12.5);
  EXPECT_DOUBLE_EQ(varejo, 20);
  // The department's MODALIDADE picks the margin: A in department 10 gives wholesale 12.5, V in
  // department 11 gives retail 20.
  EXPECT_DOUBLE_EQ(geral->RentabilidadeMinUsuarioDepartamento(7, 10), 12.5);
  EXPECT_DOUBLE_EQ(geral->RentabilidadeMinUsuarioDepartamento(7, 11), 20);
  EXPECT_DOUBLE_EQ(geral->RentabilidadeMinUsuarioDepartamento(7, 99), 20);  // missing department: retail
}

TEST_F(PermissaoClienteAprovacaoTest, ChavesPadraoAoGravarAprovacao) {
  geral->CriaDataSetsPermissao();
  geral->CriaDataSetsPermissao();  // a second call chains nothing more
  TClientDataSet& cds = *geral->cdsAprovacao;
  // The parameters must be fetched before ParamByName can find them. Their values also become the
  // new record's key, since only CONTATO is filled in below.
  cds.FetchParams();
  cds.Params().ParamByName("Empresa").SetAsInteger(1);
  cds.Params().ParamByName("Revenda").SetAsInteger(2);
  cds.Params().ParamByName("Aprovacao").SetAsInteger(77);
  cds.Open();
  cds.Append();
  cds.FieldByName("CONTATO")->SetAsInteger(5);
  cds.Post();
  EXPECT_EQ(cds.ChangeCount(), 0) << "applied by the standard after-post";
  EXPECT_EQ(db->Scalar("select count(*) from GER_APROVACAO where EMPRESA = 1 and REVENDA = 2 and APROVACAO = 77 and "
                       "CONTATO = 5 and DTA_INCLUSAO = CURRENT_DATE")
                .toInt(),
            1);

  // This data set takes its key from the parameters too, but leaves DTA_INCLUSAO null where
  // cdsAprovacao fills in the current date.
  TClientDataSet& mnt = *geral->cdsMntAprovacao;
  mnt.FetchParams();
  mnt.Params().ParamByName("Empresa").SetAsInteger(1);
  mnt.Params().ParamByName("Revenda").SetAsInteger(2);
  mnt.Params().ParamByName("Aprovacao").SetAsInteger(78);
  mnt.Open();
  mnt.Append();
  mnt.FieldByName("CONTATO")->SetAsInteger(6);
  mnt.Post();
  EXPECT_EQ(db->Scalar("select count(*) from GER_APROVACAO where APROVACAO = 78 and DTA_INCLUSAO is null").toInt(), 1);
}
