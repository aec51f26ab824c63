// The appraisal registers on embedded Firebird: the signature, the numbering and own audit, the
// edit lock and the deletion cascade that changes nothing when any deletion is refused.
#include <gtest/gtest.h>

#include <QPushButton>

#include "core/Aplicacao.h"
#include "core/ReconcileError.h"
#include "core/SegredosConexao.h"
#include "core/dmConexao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/rtl/SysUtils.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"
#include "vehicles/dmVeiculo.h"

namespace {

// Adds a fresh TdmVeiculo to the database and scripted dialogs of the base fixture, so no test
// inherits open datasets from another.
class VeiculoAvaliacao : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    // A skip or fatal failure in the base SetUp returns here as usual; without this check the
    // module would be built on a fixture that is not ready.
    if (IsSkipped() || HasFatalFailure()) return;
    modulo = std::make_unique<TdmVeiculo>();
    // Forgets the dialogs recorded so far, so the tests count just the ones they cause themselves.
    dialogos->Clear();
  }
  void TearDown() override {
    // The module is destroyed before the base fixture takes down what it was built on.
    modulo.reset();
    FuncoesGeraisTeste::TearDown();
  }
  // Reopens the register with a fixed query, which rereads the database and runs the signature
  // check made on opening. The same dataset object is returned each time, so a reference taken
  // earlier stays usable and shows the new rows.
  TClientDataSet& Avaliacoes() {
    TClientDataSet* c = modulo->Cds("cdsAvaliacao");
    c->Close();
    c->SetCommandText("select * from VEI_AVALIACAO where EMPRESA = 1 order by AVALIACAO");
    c->Open();
    return *c;
  }
  // Appraisal numero (10 unless given) of company 1, signed, with one row of each detail.
  void AvaliacaoComDetalhes(int numero = 10) {
    // Signed so that opening the register raises no message. The four inserts below put one row in
    // each detail table, which is why the tests expect Detalhes to be 4.
    db->Exec("insert into VEI_AVALIACAO (EMPRESA, AVALIACAO, PLACA, ASSINATURA) values (1, ?, 'ABC1D23', ?)",
             {numero, TdmVeiculo::AssinaturaAvaliacao(1, numero)});
    db->Exec("insert into VEI_AVALIACAO_OPC (EMPRESA, AVALIACAO, OPCIONAL_AVAL) values (1, ?, 1)", {numero});
    db->Exec("insert into VEI_AVALIACAO_COMP (EMPRESA, AVALIACAO, COMPONETE_AVAL) values (1, ?, 2)", {numero});
    db->Exec("insert into VEI_AVALIACAO_SERV (EMPRESA, AVALIACAO, SEQUENCIA, VAL_SERVICO) values (1, ?, 1, 350)",
             {numero});
    db->Exec("insert into VEI_AVALIACAO_ATEST (EMPRESA, AVALIACAO, CODIGO) values (1, ?, 3)", {numero});
  }
  // The detail rows (of appraisal numero, or of all).
  int Detalhes(int numero = 0) {
    // 0 means no filter, so the rows of all appraisals are counted.
    const QString filtro = numero ? QStringLiteral("AVALIACAO = %1").arg(numero) : QString();
    return db->Count("VEI_AVALIACAO_OPC", filtro) + db->Count("VEI_AVALIACAO_COMP", filtro) +
           db->Count("VEI_AVALIACAO_SERV", filtro) + db->Count("VEI_AVALIACAO_ATEST", filtro);
  }
  std::unique_ptr<TdmVeiculo> modulo;
};

}  // namespace

TEST_F(VeiculoAvaliacao, TheSignatureIsTheMd5OfTheFixedTextCompanyAndNumber) {
  // MD5 of "Zb4Qk91C10", worked out apart.
  EXPECT_EQ(TdmVeiculo::AssinaturaAvaliacao(1, 10), "34db85b57fd8277f0a943b7494023a83");
  EXPECT_NE(TdmVeiculo::AssinaturaAvaliacao(1, 11), TdmVeiculo::AssinaturaAvaliacao(1, 10));
}

TEST_F(VeiculoAvaliacao, TheSignatureTextIsASettingWithTheInstallationDefault) {
  // The text is a setting of the application object, not a constant of the code: another text
  // gives another signature, and the default is the one above.
  ASSERT_NE(Aplicacao, nullptr);
  // The application object outlives this change, so the text is kept and put back before the
  // checks; other signatures are computed from it too.
  const QString padrao = Aplicacao->Segredos().ChaveAssinaturaAvaliacao;
  EXPECT_EQ(padrao, TSegredosConexao{}.ChaveAssinaturaAvaliacao);
  Aplicacao->Segredos().ChaveAssinaturaAvaliacao = QStringLiteral("outro");
  // The setting is read at each call, so the new text applies without rebuilding the module.
  const QString outra = TdmVeiculo::AssinaturaAvaliacao(1, 10);
  Aplicacao->Segredos().ChaveAssinaturaAvaliacao = padrao;
  EXPECT_NE(outra, "34db85b57fd8277f0a943b7494023a83");
  EXPECT_EQ(TdmVeiculo::AssinaturaAvaliacao(1, 10), "34db85b57fd8277f0a943b7494023a83");
}

TEST_F(VeiculoAvaliacao, AnAppraisalWithoutTheSignatureIsReportedOnOpen) {
  // Inserted by plain SQL, past the register that would have signed it.
  db->Exec("insert into VEI_AVALIACAO (EMPRESA, AVALIACAO) values (1, 5)");
  Avaliacoes();
  ASSERT_EQ(dialogos->Texts().size(), 1);
  EXPECT_EQ(dialogos->Texts()[0], "Avaliação 5 não foi criada pelo Quarn Kovo.");
  dialogos->Clear();
  // The right signature on the same row is enough to silence the message.
  db->Exec("update VEI_AVALIACAO set ASSINATURA = ?", {TdmVeiculo::AssinaturaAvaliacao(1, 5)});
  Avaliacoes();
  EXPECT_TRUE(dialogos->Texts().isEmpty());
}

TEST_F(VeiculoAvaliacao, ANewAppraisalIsNumberedSignedAndAudited) {
  TClientDataSet& c = Avaliacoes();
  c.Append();
  c.FieldByName("EMPRESA")->SetAsInteger(1);
  c.FieldByName("PLACA")->SetAsString("XYZ9A99");
  c.Post();
  // No change is left pending, so Post has already sent the record to the database without a
  // separate apply step.
  EXPECT_EQ(c.ChangeCount(), 0);
  // The test did not fill in this field; the number comes from the module.
  const int numero = c.FieldByName("AVALIACAO")->AsInteger();
  EXPECT_GT(numero, 0);
  EXPECT_EQ(modulo->AntAvaliacao, numero);
  EXPECT_EQ(c.FieldByName("ID_TIPO_VEICULO")->AsInteger(), 1);
  EXPECT_EQ(db->Scalar("select ASSINATURA from VEI_AVALIACAO where AVALIACAO = ?", {numero}).toString(),
            TdmVeiculo::AssinaturaAvaliacao(1, numero));
  EXPECT_EQ(db->Count("GER_LOG_CADASTROS", "TABELA = 'VEI_AVALIACAO' and TIPO_ALTERACAO = 'I'"), 1);
  // The audit item names the record by company and number joined with a hyphen, as in "1-10".
  EXPECT_EQ(db->Count("GER_LOG_CADASTROS_ITENS", "CONTEUDO_CHAVE = ?", {QStringLiteral("1-%1").arg(numero)}), 1);
  // An appraisal in situation "A" is not edited.
  db->Exec("update VEI_AVALIACAO set SITUACAO = 'A'");
  // Brings the situation just written by SQL into the dataset that c refers to. EAbort is the
  // silent exception, so the refusal shows no message.
  Avaliacoes();
  EXPECT_THROW(c.Edit(), EAbort);
  EXPECT_TRUE(dialogos->Texts().isEmpty());
}

TEST_F(VeiculoAvaliacao, DeletingAnAppraisalTakesItsDetailsWithIt) {
  AvaliacaoComDetalhes();
  TClientDataSet& c = Avaliacoes();
  c.Delete();
  EXPECT_EQ(db->Count("VEI_AVALIACAO"), 0);
  EXPECT_EQ(Detalhes(), 0);
  // The cascade runs in a transaction of its own, which must be closed once Delete returns.
  EXPECT_FALSE(dmConexao->EmTransacao());
  EXPECT_EQ(db->Count("GER_LOG_CADASTROS", "TABELA = 'VEI_AVALIACAO' and TIPO_ALTERACAO = 'E'"), 1);
}

TEST_F(VeiculoAvaliacao, AFailedAppraisalDeletionChangesNothing) {
  AvaliacaoComDetalhes();
  db->Exec("create exception E_AVAL_TESTE 'em uso'");
  // The refusal is tried on the appraisal itself and on one of its detail tables. Each round has
  // to leave every row in place, so the second can use the rows inserted before the loop.
  for (const char* tabela : {"VEI_AVALIACAO", "VEI_AVALIACAO_SERV"}) {
    SCOPED_TRACE(tabela);
    db->Exec(QStringLiteral("create trigger T_AVAL_TESTE for %1 before delete as begin exception E_AVAL_TESTE; end")
                 .arg(QLatin1String(tabela)));
    int recusas = 0;
    // Answers the error form that a refusal opens, since a modal form would otherwise wait for a
    // user, and counts how often it appears.
    AoAbrirModal<TReconcileErrorForm>([&](TReconcileErrorForm* f) {
      ++recusas;
      f->OK->click();
    });
    TClientDataSet& c = Avaliacoes();
    // Delete may end normally or with EAbort after a refusal; both are accepted, and the state
    // checked below is what matters.
    try {
      c.Delete();
    } catch (const EAbort&) {
    }
    EXPECT_EQ(recusas, 1) << "the cascade stops at the first refusal";
    EXPECT_EQ(db->Count("VEI_AVALIACAO"), 1);
    EXPECT_EQ(Detalhes(), 4);
    // The deleted record has to return to the client dataset too, not just remain in the database.
    EXPECT_EQ(c.RecordCount(), 1);
    EXPECT_EQ(modulo->Cds("cdsAvaliacaoOpc")->RecordCount(), 1) << "the details show their rows again";
    EXPECT_EQ(modulo->Cds("cdsAvaliacaoServ")->RecordCount(), 1);
    EXPECT_FALSE(dmConexao->EmTransacao());
    EXPECT_EQ(db->Count("GER_LOG_CADASTROS", "TIPO_ALTERACAO = 'E'"), 0);
    // The trigger name is reused in the next round, so it must be free again.
    db->Exec("drop trigger T_AVAL_TESTE");
  }
}

TEST_F(VeiculoAvaliacao, DeletingThroughTheConsultationEndsItsTransaction) {
  // The consultation shares the before-delete (the cascade in one transaction) and has the
  // standard after-delete: the deletion is committed, or rolled back when the database refuses it.
  for (const bool recusa : {false, true}) {
    SCOPED_TRACE(recusa ? "refused" : "applied");
    // Details go before the appraisals and the audit is emptied last, so the counts below belong
    // to this round alone, without the audit of the previous deletion.
    db->Exec("delete from VEI_AVALIACAO_OPC");
    db->Exec("delete from VEI_AVALIACAO_COMP");
    db->Exec("delete from VEI_AVALIACAO_SERV");
    db->Exec("delete from VEI_AVALIACAO_ATEST");
    db->Exec("delete from VEI_AVALIACAO");
    db->Exec("delete from GER_LOG_CADASTROS_ITENS");
    db->Exec("delete from GER_LOG_CADASTROS");
    AvaliacaoComDetalhes();
    // The refusing round is the last one, so the trigger need not be dropped for a later round.
    if (recusa) {
      db->Exec("create exception E_AVAL_CONSULTA 'em uso'");
      db->Exec(
          "create trigger T_AVAL_CONSULTA for VEI_AVALIACAO before delete as begin exception E_AVAL_CONSULTA; "
          "end");
    }
    int recusas = 0;
    AoAbrirModal<TReconcileErrorForm>([&](TReconcileErrorForm* f) {
      ++recusas;
      f->OK->click();
    });
    Avaliacoes();
    TClientDataSet* consulta = modulo->Cds("cdsConAvaliacao");
    consulta->Close();
    consulta->SetCommandText("select * from VEI_AVALIACAO where EMPRESA = 1 order by AVALIACAO");
    consulta->Open();
    ASSERT_EQ(consulta->RecordCount(), 1);
    // Called without a try: here a refusal must not reach the caller as an exception, which would
    // fail the test.
    consulta->Delete();
    EXPECT_FALSE(dmConexao->EmTransacao()) << "no transaction is left open";
    EXPECT_EQ(recusas, recusa ? 1 : 0);
    // Seen from another connection.
    EXPECT_EQ(db->Count("VEI_AVALIACAO"), recusa ? 1 : 0);
    EXPECT_EQ(db->Count("VEI_AVALIACAO_SERV"), recusa ? 1 : 0);
    EXPECT_EQ(Detalhes(), recusa ? 4 : 0);
    EXPECT_EQ(consulta->RecordCount(), recusa ? 1 : 0);
    // The consultation writes no appraisal audit of its own; the service row's deletion is audited.
    EXPECT_EQ(db->Count("GER_LOG_CADASTROS", "TABELA = 'VEI_AVALIACAO' and TIPO_ALTERACAO = 'E'"), 0);
    // A rolled-back deletion takes its audit row with it, so the refused round finds none.
    EXPECT_EQ(db->Count("GER_LOG_CADASTROS", "TABELA = 'VEI_AVALIACAO_SERV' and TIPO_ALTERACAO = 'E'"), recusa ? 0 : 1);
  }
}

TEST_F(VeiculoAvaliacao, TheConsultationDeletesTheDetailsOfTheAppraisalItDeletes) {
  // The register stands on appraisal 11 while the consultation deletes appraisal 10: 10 leaves no
  // detail behind and 11 keeps its four.
  AvaliacaoComDetalhes(10);
  AvaliacaoComDetalhes(11);
  TClientDataSet& avaliacoes = Avaliacoes();
  // Sets the register on a different record from the one about to be deleted; a cascade that
  // followed the register's current row would remove the details of 11.
  ASSERT_TRUE(avaliacoes.Locate("AVALIACAO", 11));
  TClientDataSet* consulta = modulo->Cds("cdsConAvaliacao");
  consulta->Close();
  consulta->SetCommandText("select * from VEI_AVALIACAO where EMPRESA = 1 and AVALIACAO = 10");
  consulta->Open();
  ASSERT_EQ(consulta->RecordCount(), 1);
  consulta->Delete();
  EXPECT_FALSE(dmConexao->EmTransacao()) << "no transaction is left open";
  EXPECT_EQ(db->Count("VEI_AVALIACAO", "AVALIACAO = 10"), 0);
  // The filter by number matters here, since an unfiltered count would also be 4 if the wrong
  // appraisal had lost its details.
  EXPECT_EQ(Detalhes(10), 0) << "the deleted appraisal leaves no detail";
  EXPECT_EQ(db->Count("VEI_AVALIACAO", "AVALIACAO = 11"), 1);
  EXPECT_EQ(Detalhes(11), 4) << "the other appraisal keeps its details";
  // Deleting through the consultation must not move the register off its record.
  EXPECT_EQ(avaliacoes.FieldByName("AVALIACAO")->AsInteger(), 11);
}
