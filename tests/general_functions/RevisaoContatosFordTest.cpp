// The revision types of the workshop follow-up contacts and the lead programme's records of the
// recent sales contacts.
#include <gtest/gtest.h>

#include "core/ReconcileError.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "tests/general/GeralServerTeste.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace revisao_contatos_ford_test {

class RevisaoContatosFordTest : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetDataProcessamento(EncodeDate(2026, 3, 10));
  }
  TCallbackGravador cb;
};

TEST_F(RevisaoContatosFordTest, TipoDeRevisaoDoContatoPelaMaoDeObra) {
  db->Exec("insert into VEI_FAMILIA (EMPRESA, FAMILIA, DES_FAMILIA, MARCA) values (1, 'FAM', 'KA', 'FORD')");
  db->Exec("insert into VEI_MODELO (EMPRESA, MODELO, DES_MODELO, FAMILIA) values (1, 'KA', 'KA 1.0', 'FAM')");
  db->Exec("insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, MODELO, ANO_MODELO, DTA_VENDA) values (1, 'CH1', 'KA', "
           "2024, '2025-01-15')");
  db->Exec("insert into OFI_CICLO_MODELO (ID, MARCA, MODELO) values (1, 'FORD', 'KA')");
  db->Exec("insert into OFI_CICLO_MODELO_ANO (ID_CICLO_MODELO, ID_PERIODICO, ANO_INI, ANO_FIM) values (1, 10, 2020, "
           "2030)");
  db->Exec("insert into OFI_CICLO_TAB_PERIODICOS_ITENS (ID_CICLO_TAB_PERIODICO, GRUPO_MANUTENCAO, "
           "TIPO_REVISAO_SERVICO, KM, QTD_MESES, MAODEOBRA) values (10, 2, 3, 10000, 12, 501)");
  db->Exec("insert into OFI_FICHA_PERIODICOS (CHASSI, TIPO_REVISAO, STATUS, TIPO_LCTO) values ('CH1', 3, 'P', 'A')");
  db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CHASSI) values (1, 2, 70, 'CH1')");
  db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CHASSI) values (1, 2, 71, 'CH1')");
  db->Exec("insert into OFI_SERVICO (EMPRESA, SERVICO, MAODEOBRA) values (1, 5, 501)");
  db->Exec("insert into OFI_SERVICO (EMPRESA, SERVICO, MAODEOBRA) values (1, 6, 999)");
  db->Exec("insert into OFI_SERVICO_OS (EMPRESA, REVENDA, NRO_OS, ORDEM, CONTATO, SERVICO) values (1, 2, 700, 1, 70, 5)");
  db->Exec("insert into OFI_SERVICO_OS (EMPRESA, REVENDA, NRO_OS, ORDEM, CONTATO, SERVICO) values (1, 2, 701, 1, 71, 6)");
  Servidor().AtualizaTipoRevisaoContatos(nullptr, "11", &cb);  // another table: nothing
  EXPECT_TRUE(db->Scalar("select TIPO_REVISAO_SERVICO from CAC_CONTATO where CONTATO = 70").isNull());
  funcoes->AtualizaTipoRevisaoContatos(nullptr, "10");
  EXPECT_EQ(db->Scalar("select TIPO_REVISAO_SERVICO from CAC_CONTATO where CONTATO = 70").toInt(), 3);
  EXPECT_TRUE(db->Scalar("select TIPO_REVISAO_SERVICO from CAC_CONTATO where CONTATO = 71").isNull());
  EXPECT_EQ(db->Scalar("select EMPRESA_CONTATO || '.' || REVENDA_CONTATO || '.' || CONTATO from OFI_FICHA_PERIODICOS")
                .toString(),
            QString("1.2.70"));
  EXPECT_TRUE(cb.Mensagens.isEmpty());
}

TEST_F(RevisaoContatosFordTest, RegistrosDoProgramaDeLeads) {
  db->Exec("insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, IDENTIFICACAO) values (1, 2, 4, 'V')");
  db->Exec("insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, IDENTIFICACAO) values (1, 2, 5, 'O')");
  const QDateTime ontem(QDate(2026, 3, 9), QTime(15, 0));
  auto contato = [&](int c, int depto, const QString& des, const QString& origem, const QDateTime& data) {
    db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DEPARTAMENTO, DES_CONTATO, ORIGEM, DTA_CONTATO) "
             "values (1, 2, ?, ?, ?, ?, ?)",
             {c, depto, des, origem, data});
  };
  contato(1, 4, "x", "V", ontem);                       // two interests, no proposal: FL once
  contato(2, 4, "x", "V", ontem);                       // invoiced without the maker's order: none
  contato(3, 4, "x", "V", ontem);                       // approved proposal: AP
  contato(4, 4, "RECEBIMENTO VEICULO", "V", ontem);     // RB
  contato(5, 4, "x", "E", ontem);                       // origin E with nothing else: none
  contato(6, 5, "x", "V", ontem);                       // not a sales department
  contato(7, 4, "x", "V", QDateTime(QDate(2026, 1, 1), QTime(9, 0)));  // old, but a recent providence
  db->Exec("insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, DTA_PROVIDENCIA) values (1, 2, 7, 3, "
           "'2026-03-09')");
  for (int i : {1, 2})
    db->Exec("insert into CAC_INTERESSE (EMPRESA, REVENDA, CONTATO, INTERESSE) values (1, 2, 1, ?)", {i});
  db->Exec("insert into VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, CONTATO, SITUACAO, VEICULO) values (1, 2, 20, 2, '7', "
           "900)");
  db->Exec("insert into VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, CONTATO, SITUACAO, VEICULO) values (1, 2, 30, 3, '2', "
           "901)");
  funcoes->PesquisaContatosFordFacil();
  EXPECT_EQ(db->Scalar("select list(CONTATO || ':' || PROVIDENCIA || ':' || TIPO_REMESSA || ':' || coalesce(PROPOSTA, "
                       "'') || ':' || SITUACAO, ' ') from (select * from FOR_FORD_FACIL order by CONTATO)")
                .toString(),
            QString("1:0:FL::0 3:0:AP:30:0 4:0:RB::0 7:3:FL::0"));
  // A recorded contact is never updated, even when its state changed.
  db->Exec("update VEI_PROPOSTA set SITUACAO = '8', PEDIDO_FORD = 'F1' where PROPOSTA = 30");
  funcoes->PesquisaContatosFordFacil();
  EXPECT_EQ(db->Scalar("select TIPO_REMESSA from FOR_FORD_FACIL where CONTATO = 3").toString(), QString("AP"));
  EXPECT_EQ(db->Count("FOR_FORD_FACIL"), 4);
}

// The lead programme's and the SEIS programme's records open from the client by company,
// dealership, contact and providence, and a post there is written back by the key.
TEST_F(RevisaoContatosFordTest, RegistrosDosProgramasAbremNoClienteEGravamPelaChave) {
  const struct {
    TClientDataSet* Cds;
    const char* Tabela;
  } casos[] = {{funcoes->cdsFordFacil, "FOR_FORD_FACIL"}, {funcoes->cdsFordSEIS, "FOR_FORD_SEIS"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Tabela);
    for (int providencia : {0, 3})
      db->Exec(QString("insert into %1 (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, TIPO_REMESSA, SITUACAO) values (1, 2, "
                       "40, ?, 'FL', 0)")
                   .arg(c.Tabela),
               {providencia});
    TClientDataSet& cds = *c.Cds;
    cds.Close();
    cds.Params().ParamByName("Empresa").SetAsInteger(1);
    cds.Params().ParamByName("Revenda").SetAsInteger(2);
    cds.Params().ParamByName("Contato").SetAsInteger(40);
    cds.Params().ParamByName("Providencia").SetAsInteger(3);
    cds.Open();
    ASSERT_EQ(cds.RecordCount(), 1);
    EXPECT_EQ(cds.FieldByName("PROVIDENCIA")->AsInteger(), 3);
    EXPECT_TRUE(cds.FieldByName("CONTATO")->ProviderFlags() & pfInKey);
    EXPECT_FALSE(cds.FieldByName("SITUACAO")->ProviderFlags() & pfInKey);
    cds.Edit();
    cds.FieldByName("SITUACAO")->SetAsInteger(1);
    cds.Post();  // applied at once
    EXPECT_EQ(cds.ChangeCount(), 0);
    EXPECT_EQ(db->Scalar(QString("select list(PROVIDENCIA || ':' || SITUACAO, ' ') from (select * from %1 order by "
                                 "PROVIDENCIA)")
                             .arg(c.Tabela))
                  .toString(),
              QString("0:0 3:1"));
    cds.Close();
  }
  EXPECT_EQ(dialogos->CallCount(), 0);
}

// The server's own datasets of the two programmes: the four parameters over their provider and the
// standard handlers. A post is applied at once; one the database refuses comes back through the
// reconcile dialog and leaves the dataset in edit with the change pending; a cancel then drops
// it; a delete is applied at once.
TEST_F(RevisaoContatosFordTest, OsDatasetsDoServidorGravamCadaPostagemEGuardamARecusada) {
  const struct {
    TClientDataSet* Cds;
    const char* Tabela;
    const char* Provedor;
  } casos[] = {{Servidor().cdsFordFacil, "FOR_FORD_FACIL", "dspFordFacil"},
               {Servidor().cdsFordSEIS, "FOR_FORD_SEIS", "dspFordSEIS"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Tabela);
    ASSERT_NE(c.Cds, nullptr);
    TClientDataSet& cds = *c.Cds;
    ASSERT_NE(cds.Provider(), nullptr);
    EXPECT_EQ(cds.Provider()->Name(), QString::fromLatin1(c.Provedor));
    db->Exec(QString("insert into %1 (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, TIPO_REMESSA, SITUACAO) values (1, 2, "
                     "40, 0, 'FL', 0)")
                 .arg(c.Tabela));
    cds.Params().ParamByName("Empresa").SetAsInteger(1);
    cds.Params().ParamByName("Revenda").SetAsInteger(2);
    cds.Params().ParamByName("Contato").SetAsInteger(40);
    cds.Params().ParamByName("Providencia").SetAsInteger(5);
    cds.Open();
    EXPECT_EQ(cds.RecordCount(), 0);
    auto novo = [&cds](int providencia) {
      cds.Append();
      cds.FieldByName("EMPRESA")->SetAsInteger(1);
      cds.FieldByName("REVENDA")->SetAsInteger(2);
      cds.FieldByName("CONTATO")->SetAsInteger(40);
      cds.FieldByName("PROVIDENCIA")->SetAsInteger(providencia);
      cds.FieldByName("TIPO_REMESSA")->SetAsString("AP");
      cds.FieldByName("SITUACAO")->SetAsInteger(0);
      cds.Post();
    };
    novo(5);
    EXPECT_EQ(cds.ChangeCount(), 0);
    EXPECT_EQ(cds.State(), dsBrowse);
    EXPECT_EQ(db->Count(c.Tabela, "PROVIDENCIA = 5 and TIPO_REMESSA = 'AP'"), 1);
    // The key of a record already stored: refused, shown, kept in edit with the change pending.
    bool dialogo = false;
    AoAbrirModal<TReconcileErrorForm>([&](TReconcileErrorForm* f) {
      dialogo = true;
      f->OK->click();
    });
    novo(0);
    EXPECT_TRUE(dialogo);
    EXPECT_EQ(cds.State(), dsEdit);
    EXPECT_EQ(cds.ChangeCount(), 1);
    EXPECT_EQ(db->Count(c.Tabela), 2);
    cds.Cancel();
    EXPECT_EQ(cds.ChangeCount(), 0);
    EXPECT_EQ(cds.RecordCount(), 1);
    ASSERT_TRUE(cds.Locate("PROVIDENCIA", 5));
    cds.Delete();
    EXPECT_EQ(cds.ChangeCount(), 0);
    EXPECT_EQ(db->Count(c.Tabela, "PROVIDENCIA = 5"), 0);
    cds.Close();
  }
}

// The search records each contact through the server's cdsFordFacil: a record the database refuses
// is shown by the reconcile dialog and stops the search with the error; what was applied before
// stays, and nothing is left pending or open.
TEST_F(RevisaoContatosFordTest, UmRegistroRecusadoAparecePelaReconciliacaoEInterrompeAPesquisa) {
  db->Exec("insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, IDENTIFICACAO) values (1, 2, 4, 'V')");
  for (int c : {1, 2, 3})
    db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DEPARTAMENTO, DES_CONTATO, ORIGEM, DTA_CONTATO) "
             "values (1, 2, ?, 4, 'x', 'V', ?)",
             {c, QDateTime(QDate(2026, 3, 9), QTime(15, 0))});
  db->Exec("create exception E_TESTE_FORD 'registro recusado'");
  db->Exec("create trigger T_TESTE_FORD for FOR_FORD_FACIL before insert as begin if (new.CONTATO = 2) then "
           "exception E_TESTE_FORD; end");
  bool dialogo = false;
  AoAbrirModal<TReconcileErrorForm>([&](TReconcileErrorForm* f) {
    dialogo = true;
    f->OK->click();
  });
  EXPECT_THROW(funcoes->PesquisaContatosFordFacil(), std::exception);
  EXPECT_TRUE(dialogo);
  EXPECT_EQ(db->Scalar("select list(CONTATO, ' ') from FOR_FORD_FACIL").toString(), QString("1"));
  EXPECT_FALSE(Servidor().cdsFordFacil->Active());
  EXPECT_EQ(Servidor().cdsFordFacil->ChangeCount(), 0);
}

}  // namespace revisao_contatos_ford_test
