// The billing registers on embedded Firebird: insert, edit and delete applied at once with the
// change audit under the register's key text, the defaults of new rows and the normalisation
// before a post, refused posts and deletions (the reconcile dialog, the row back, the audit only
// where the register audits before the deletion), the details opened from their master.
#include <gtest/gtest.h>

#include <QPushButton>

#include "billing/dmFaturamento.h"
#include "billing/dmFaturamentoServer.h"
#include "core/ReconcileError.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace {

// Shared ground for the billing register tests. Each test gets its own TdmFaturamento over the
// base fixture's database, takes a client dataset from it with Cds, opens it with Abre and drives
// it as a screen would: Append, Edit, Post, Delete. The outcome is then read back with direct SQL
// through db, so a change that stayed only in the client's memory is not mistaken for a written
// one. Auditorias and AuditoriasTabela do the same for the change audit.
class FaturamentoCadastros : public FuncoesGeraisTeste {
 protected:
  // The base comes first because the module works on the session and database it prepares. A skip
  // or fatal failure inside the base only returns from the base's own SetUp, so it has to be
  // tested again here, or the module would be built on a half-prepared session. Clearing the
  // dialogs leaves only the texts a test itself causes.
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    modulo = std::make_unique<TdmFaturamento>();
    dialogos->Clear();
  }
  // The module goes before the base takes its environment down. Left to the member's destructor,
  // it would outlive the base's TearDown and be destroyed after the session it was built on.
  void TearDown() override {
    modulo.reset();
    FuncoesGeraisTeste::TearDown();
  }
  TClientDataSet& Cds(const char* nome) {
    TClientDataSet* c = modulo->Cds(QLatin1String(nome));
    EXPECT_NE(c, nullptr) << nome;
    return *c;
  }
  // Opens a dataset with "Name=value" parameters, so "Revenda=3" becomes parameter Revenda with 3.
  // The dataset is closed first so that the new values take effect at the Open. Values pass
  // through toInt, so only integers can be given: any other text would become 0. Parameters that
  // are not listed keep what they had.
  void Abre(TClientDataSet& c, const QStringList& valores) {
    c.Close();
    for (const QString& v : valores) {
      const QString nome = v.section(u'=', 0, 0);
      TParam* p = c.Params().FindParam(nome);
      // A parameter the dataset does not have yet is created as an integer; an existing one is
      // reused, so the same name is not added twice.
      if (!p) p = &c.Params().CreateParam(ftInteger, nome);
      p->SetAsInteger(v.section(u'=', 1).toInt());
    }
    c.Open();
  }
  // Counts the audit entries of one table, one kind of change ('I' insert, 'A' edit, 'E' deletion)
  // and one key text. The key text is on the item rows, so the header is joined to them and
  // counted with distinct: an entry with three item rows counts as 1, not 3.
  int Auditorias(const QString& tabela, const QString& tipo, const QString& chave) {
    return db->Scalar("select count(distinct LC.LOG_CADASTROS) from GER_LOG_CADASTROS LC join "
                      "GER_LOG_CADASTROS_ITENS LI on LI.LOG_CADASTROS = LC.LOG_CADASTROS where LC.TABELA = ? and "
                      "LC.TIPO_ALTERACAO = ? and LI.CONTEUDO_CHAVE = ?",
                      {tabela, tipo, chave})
        .toInt();
  }
  // Counts the headers of a table whatever their kind or key, for the checks that nothing at all
  // was audited.
  int AuditoriasTabela(const QString& tabela) { return db->Count("GER_LOG_CADASTROS", "TABELA = ?", {tabela}); }
  std::unique_ptr<TdmFaturamento> modulo;
};

// One register's whole cycle as data. Insere must produce a row that Onde finds, and Campo must
// stay out of Onde, because the same clause has to find the row after the insert and prove it gone
// after the deletion. Parametros goes through Abre, so its values are integers.
struct TCasoCadastroFaturamento {
  const char* Cds;
  const char* Tabela;
  const char* Parametros;  // "Name=value|..."
  const char* Insere;      // "FIELD=value|..."
  const char* Campo;       // field edited
  const char* Valor;       // its new value
  const char* Onde;        // where clause of the row
  const char* Chave;       // audit key text ("" when not audited)
  const char* Padrao;      // "FIELD=value" the row holds after the insert ("" none)
};

// The key text follows each register's own order and parts, for example "1-2-V21-10" for company,
// dealership, transaction type and taxation code. The last case types neither EMPRESA nor REVENDA
// although its clause filters on both, so it passes only if the new row receives them by default.
const TCasoCadastroFaturamento kCasosFaturamento[] = {
    {"cdsProfissao", "FAT_PROFISSAO", "", "PROFISSAO=3|DES_PROFISSAO=Médico", "DES_PROFISSAO", "Médica",
     "PROFISSAO = 3", "3", ""},
    {"cdsViaTransporte", "FAT_VIA_TRANSPORTE", "", "VIA_TRANSPORTE=2|DES_VIA_TRANSPORTE=Rodoviário",
     "DES_VIA_TRANSPORTE", "Rodovia", "VIA_TRANSPORTE = 2", "2", ""},
    {"cdsTimeVenda", "FAT_TIME_VENDA", "Empresa=1|Revenda=3", "EMPRESA=1|REVENDA=3|TIME_VENDA=7|DES_TIME_VENDA=Frota",
     "DES_TIME_VENDA", "Frotistas", "EMPRESA = 1 and REVENDA = 3 and TIME_VENDA = 7", "1-3-7", "ATIVO=S"},
    // Dealership first, company second.
    {"cdsReferenciaCruzada", "FAT_REFERENCIA_CRUZADA", "EMPRESA=1|REVENDA=3",
     "EMPRESA=1|REVENDA=3|TIPO_TRANSACAO=V21|CODFISCAL_OPERACAO=5102", "CODFISCAL_OPERACAO", "6102",
     "EMPRESA = 1 and REVENDA = 3 and TIPO_TRANSACAO = 'V21'", "3-1-V21", ""},
    {"cdsTipoSaida", "FAT_TIPO_SAIDA", "", "TIPO_SAIDA=4|DES_TIPO_SAIDA=Brinde", "DES_TIPO_SAIDA", "Brindes",
     "TIPO_SAIDA = 4", "4", "ATUALIZA_DEMANDA=N"},
    {"cdsRefTributacao", "FAT_REF_CODIGO_TRIBUTACAO", "Empresa=1|revenda=2",
     "EMPRESA=1|REVENDA=2|TIPO_TRANSACAO=V21|CODIGO_TRIBUTACAO=10", "CFO_ORIGEM", "O",
     "EMPRESA = 1 and REVENDA = 2 and TIPO_TRANSACAO = 'V21' and CODIGO_TRIBUTACAO = 10", "1-2-V21-10",
     "CFO_ORIGEM=D"},
    {"cdsFonteFornecedora", "FAT_FONTE", "", "FONTE=5|DES_FONTE=Montadora", "DES_FONTE", "Fábrica", "FONTE = 5", "5",
     "TIPO_FONTE=0"},
    {"cdsOrigemCadastro", "FAT_ORIGEM_CADASTRO", "", "ORIGEM_CADASTRO=2|DES_ORIGEM_CADASTRO=Site",
     "DES_ORIGEM_CADASTRO", "Portal", "ORIGEM_CADASTRO = 2", "2", "ATIVO=S"},
    {"cdsConvenio", "FAT_CONVENIO", "Empresa=1|Revenda=2", "EMPRESA=1|REVENDA=2|CONVENIO=8|DES_CONVENIO=Sindicato",
     "DES_CONVENIO", "Sindicato A", "EMPRESA = 1 and REVENDA = 2 and CONVENIO = 8", "1-2-8", ""},
    {"cdsCodFiscalOperacao", "FAT_CODFISCAL_OPERACAO", "EMPRESA=1|REVENDA=2",
     "EMPRESA=1|REVENDA=2|CODFISCAL_OPERACAO=5102|DES_CODFISCAL_OPERACAO=Venda", "DES_CODFISCAL_OPERACAO",
     "Venda de mercadoria", "EMPRESA = 1 and REVENDA = 2 and CODFISCAL_OPERACAO = 5102", "1-2-5102",
     "ENVIA_GARANTIA=N"},
    // Not audited: applied at once all the same.
    {"cdsRefTransacaoOrigem", "FAT_REF_TRANSACAO_ORIGEM", "EMPRESA=1|REVENDA=3", "ORIGEM=4|TIPO_TRANSACAO_ORIGEM=E21",
     "TIPO_TRANSACAO_ORIGEM", "E22", "EMPRESA = 1 and REVENDA = 3 and ORIGEM = 4", "", "REVENDA=3"},
};

// Fills the current row from "FIELD=value|FIELD=value". Every value is set as text and left to the
// field to convert. Only the first '=' separates, so a value may contain another one, but not a
// '|'. The dataset must already be in insert or edit state.
void PreencheFaturamento(TDataSet& d, const QString& valores) {
  for (const QString& v : valores.split(u'|', Qt::SkipEmptyParts))
    d.FieldByName(v.section(u'=', 0, 0))->SetAsString(v.section(u'=', 1));
}

}  // namespace

// Runs insert, edit and deletion on the same row of each register, without ever calling
// ApplyUpdates: the changes have to reach the database through Post and Delete alone.
TEST_F(FaturamentoCadastros, EachRegisterIsWrittenAtOnceByItsKeyAndAudited) {
  for (const TCasoCadastroFaturamento& c : kCasosFaturamento) {
    SCOPED_TRACE(c.Cds);
    TClientDataSet& cds = Cds(c.Cds);
    Abre(cds, QString::fromUtf8(c.Parametros).split(u'|', Qt::SkipEmptyParts));
    const QString tabela = QString::fromLatin1(c.Tabela);
    const QString onde = QString::fromLatin1(c.Onde);
    const QString chave = QString::fromUtf8(c.Chave);
    const bool auditado = !chave.isEmpty();

    cds.Append();
    PreencheFaturamento(cds, QString::fromUtf8(c.Insere));
    cds.Post();
    // A change count of 0 straight after the Post means the row was already sent and accepted,
    // with nothing left in the client's log.
    EXPECT_EQ(cds.ChangeCount(), 0);
    // Fatal, because the edit and the deletion below make no sense without the row.
    ASSERT_EQ(db->Count(tabela, onde), 1);
    EXPECT_EQ(Auditorias(tabela, "I", chave), auditado ? 1 : 0);
    if (*c.Padrao) {
      const QString campo = QString::fromLatin1(c.Padrao).section(u'=', 0, 0);
      // The default is read from the table and not from the dataset, which proves it was written.
      // The trim removes the padding of fixed-length CHAR columns, so 'S' compares equal whatever
      // the column's width.
      EXPECT_EQ(db->Scalar(QStringLiteral("select %1 from %2 where %3").arg(campo, tabela, onde)).toString().trimmed(),
                QString::fromLatin1(c.Padrao).section(u'=', 1));
    }

    cds.Edit();
    cds.FieldByName(QLatin1String(c.Campo))->SetAsString(QString::fromUtf8(c.Valor));
    cds.Post();
    EXPECT_EQ(cds.ChangeCount(), 0);
    // The kind is part of the count, so the insert's entry under the same key does not add to this
    // one.
    EXPECT_EQ(Auditorias(tabela, "A", chave), auditado ? 1 : 0);

    cds.Delete();
    EXPECT_EQ(cds.ChangeCount(), 0);
    EXPECT_EQ(db->Count(tabela, onde), 0);
    EXPECT_EQ(Auditorias(tabela, "E", chave), auditado ? 1 : 0);
  }
  // Refusals and errors would have shown a dialog, so an empty list means the whole loop ran
  // without one.
  EXPECT_TRUE(dialogos->Texts().isEmpty()) << dialogos->Texts().join(" | ").toStdString();
}

// Both tables refuse deletions through a trigger, but the two registers audit at different
// moments: the transport route after the deletion succeeded, the profession before trying it. The
// same refusal therefore leaves no entry for the first and one for the second.
TEST_F(FaturamentoCadastros, RefusedDeletionsComeBackAuditedOnlyWhenAuditedBefore) {
  db->Exec("insert into FAT_PROFISSAO (PROFISSAO, DES_PROFISSAO) values (1, 'Advogado')");
  db->Exec("insert into FAT_VIA_TRANSPORTE (VIA_TRANSPORTE, DES_VIA_TRANSPORTE) values (1, 'Aéreo')");
  db->Exec("create exception E_FATURAMENTO_TESTE 'em uso'");
  db->Exec("create trigger T_PROF_TESTE for FAT_PROFISSAO before delete as begin exception E_FATURAMENTO_TESTE; end");
  db->Exec("create trigger T_VIA_TESTE for FAT_VIA_TRANSPORTE before delete as begin exception E_FATURAMENTO_TESTE; "
           "end");
  int reconcile = 0;
  // The answer has to be in place before the Delete, since the dialog opens modally inside that
  // call. It is set again for the second deletion, and the total of 2 further down shows one
  // dialog for each.
  AoAbrirModal<TReconcileErrorForm>([&](TReconcileErrorForm* f) {
    ++reconcile;
    f->OK->click();
  });
  TClientDataSet& via = Cds("cdsViaTransporte");
  Abre(via, {});
  via.Delete();
  // The row is back in the client and no deletion is pending, so a later apply would not try it
  // again.
  EXPECT_EQ(via.RecordCount(), 1);
  EXPECT_EQ(via.ChangeCount(), 0);
  EXPECT_EQ(AuditoriasTabela("FAT_VIA_TRANSPORTE"), 0);
  AoAbrirModal<TReconcileErrorForm>([&](TReconcileErrorForm* f) {
    ++reconcile;
    f->OK->click();
  });
  TClientDataSet& prof = Cds("cdsProfissao");
  Abre(prof, {});
  prof.Delete();
  EXPECT_EQ(prof.RecordCount(), 1);
  EXPECT_EQ(prof.ChangeCount(), 0);
  // The entry exists although the row was not deleted: it was written before the attempt and the
  // refusal did not undo it.
  EXPECT_EQ(Auditorias("FAT_PROFISSAO", "E", "1"), 1);
  EXPECT_EQ(reconcile, 2);
  EXPECT_EQ(db->Count("FAT_PROFISSAO", "PROFISSAO = 1"), 1);
  EXPECT_EQ(db->Count("FAT_VIA_TRANSPORTE", "VIA_TRANSPORTE = 1"), 1);
}

// A goal without its month is stopped by the module before anything is sent. EAbort leaves the
// dataset in insert state with the typed values, so the same row can be completed and posted
// again.
TEST_F(FaturamentoCadastros, ARefusedPostLeavesNothingPendingAndNoAudit) {
  TClientDataSet& objetivo = Cds("cdsObjetivoVendedor");
  Abre(objetivo, {"Empresa=1", "Revenda=2", "Vendedor=4"});
  objetivo.Append();
  objetivo.FieldByName("EMPRESA")->SetAsInteger(1);
  objetivo.FieldByName("REVENDA")->SetAsInteger(2);
  objetivo.FieldByName("VENDEDOR")->SetAsInteger(4);
  EXPECT_THROW(objetivo.Post(), EAbort);
  EXPECT_EQ(objetivo.State(), dsInsert);
  EXPECT_EQ(objetivo.ChangeCount(), 0);
  EXPECT_EQ(AuditoriasTabela("FAT_OBJETIVO_VENDEDOR"), 0);
  // With the month the goal is written, its value 0 when none was typed.
  objetivo.FieldByName("ANO_MES")->SetAsInteger(202701);
  objetivo.Post();
  EXPECT_EQ(db->Scalar("select VAL_OBJETIVO from FAT_OBJETIVO_VENDEDOR where VENDEDOR = 4").toDouble(), 0);
  EXPECT_EQ(Auditorias("FAT_OBJETIVO_VENDEDOR", "I", "1-2-4-202701"), 1);
  // The format puts the slash before the last two digits: 202701 shows as 2027/01.
  EXPECT_EQ(objetivo.FieldByName("ANO_MES")->DisplayFormat(), "0000/00");
}

// The state rows take company, dealership and fiscal code from the master's current row, with no
// parameter set by the caller. The master must therefore be open on its row before the detail
// opens. Of the two seeded rows only SP belongs to 5102; RJ belongs to 6102 and must not appear.
TEST_F(FaturamentoCadastros, TheStatesOfAFiscalCodeOpenFromItAndCopyItsKey) {
  db->Exec("insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO) values (1, 2, 5102)");
  db->Exec("insert into FAT_CFOP_UF (EMPRESA, REVENDA, CODFISCAL_OPERACAO, UF) values (1, 2, 5102, 'SP')");
  db->Exec("insert into FAT_CFOP_UF (EMPRESA, REVENDA, CODFISCAL_OPERACAO, UF) values (1, 2, 6102, 'RJ')");
  TClientDataSet& mestre = Cds("cdsCodFiscalOperacao");
  Abre(mestre, {"EMPRESA=1", "REVENDA=2"});
  TClientDataSet& uf = Cds("cdsCFOPorUF");
  uf.Close();
  uf.Open();
  EXPECT_EQ(uf.RecordCount(), 1);
  uf.Append();
  // Checked before the Post, so the key can only have come from the defaults of the new row and
  // not from a reread.
  EXPECT_EQ(uf.FieldByName("EMPRESA")->AsInteger(), 1);
  EXPECT_EQ(uf.FieldByName("REVENDA")->AsInteger(), 2);
  EXPECT_EQ(uf.FieldByName("CODFISCAL_OPERACAO")->AsInteger(), 5102);
  uf.FieldByName("UF")->SetAsString("MG");
  uf.Post();
  // The seeded SP and the new MG; had the key not been copied, MG would not be counted under 5102.
  EXPECT_EQ(db->Count("FAT_CFOP_UF", "CODFISCAL_OPERACAO = 5102"), 2);
}

namespace {

// A register whose every write the database refuses: the seeded row, a new row and the edit.
struct TCasoRecusaFaturamento {
  const char* Cds;
  const char* Tabela;
  const char* Parametros;  // "Name=value|..."
  // Split at the first '|': the left part is the column list and the right part the values, both
  // placed as they are into the insert statement.
  const char* Semente;     // "COLUMNS|values" of the row already there
  const char* Onde;        // where clause of that row
  // Audit key of the seeded row, expected for its edit and deletion. Empty marks a register
  // without audit.
  const char* ChaveSemente;
  const char* Insere;  // "FIELD=value|..." of the refused new row
  const char* ChaveNova;
  const char* Campo;  // field edited
  const char* Valor;
  char Exclusao;  // 'B' deletion audited before it, 'S' after it succeeded, 0 not audited
};

// The cases cover the three audit behaviours of a deletion. Each new row has a key different from
// the seeded one, such as profession 2 beside 1, so the refusal comes from the trigger and not
// from a duplicate key.
const TCasoRecusaFaturamento kRecusasFaturamento[] = {
    {"cdsProfissao", "FAT_PROFISSAO", "", "PROFISSAO, DES_PROFISSAO|1, 'Advogado'", "PROFISSAO = 1", "1",
     "PROFISSAO=2|DES_PROFISSAO=Dentista", "2", "DES_PROFISSAO", "Advogada", 'B'},
    {"cdsViaTransporte", "FAT_VIA_TRANSPORTE", "", "VIA_TRANSPORTE, DES_VIA_TRANSPORTE|1, 'Aereo'", "VIA_TRANSPORTE = 1",
     "1", "VIA_TRANSPORTE=2|DES_VIA_TRANSPORTE=Fluvial", "2", "DES_VIA_TRANSPORTE", "Aéreo", 'S'},
    {"cdsTimeVenda", "FAT_TIME_VENDA", "Empresa=1|Revenda=3", "EMPRESA, REVENDA, TIME_VENDA, DES_TIME_VENDA|1, 3, 7, 'Frota'",
     "EMPRESA = 1 and REVENDA = 3 and TIME_VENDA = 7", "1-3-7", "EMPRESA=1|REVENDA=3|TIME_VENDA=8|DES_TIME_VENDA=Varejo",
     "1-3-8", "DES_TIME_VENDA", "Frotistas", 'S'},
    {"cdsRefTransacaoOrigem", "FAT_REF_TRANSACAO_ORIGEM", "EMPRESA=1|REVENDA=3",
     "EMPRESA, REVENDA, ORIGEM, TIPO_TRANSACAO_ORIGEM|1, 3, 4, 'E21'", "EMPRESA = 1 and REVENDA = 3 and ORIGEM = 4", "",
     "ORIGEM=5|TIPO_TRANSACAO_ORIGEM=E23", "", "TIPO_TRANSACAO_ORIGEM", "E22", 0},
};

}  // namespace

// Registers × insert, edit and delete refused by the database: the reconcile dialog each time; a
// refused post goes back into edit with its change pending until the cancel discards it (the
// audit of an insert or edit stays); a refused deletion brings the row back, audited only where
// the register audits before the deletion; the database keeps its row as it was.
TEST_F(FaturamentoCadastros, EachRegisterRefusedByTheDatabaseKeepsItsRowAndUndoesThePending) {
  db->Exec("create exception E_FATURAMENTO_RECUSA 'recusado'");
  int reconcile = 0;
  // Arms the answer to one reconcile dialog and counts it. It must be called before each Post or
  // Delete, because the dialog opens inside them.
  auto responde = [&] {
    AoAbrirModal<TReconcileErrorForm>([&](TReconcileErrorForm* f) {
      ++reconcile;
      f->OK->click();
    });
  };
  for (const TCasoRecusaFaturamento& c : kRecusasFaturamento) {
    SCOPED_TRACE(c.Cds);
    const QString tabela = QString::fromLatin1(c.Tabela);
    const QString semente = QString::fromUtf8(c.Semente);
    // The seed must go in before the trigger is created, since the trigger refuses inserts too.
    db->Exec(QStringLiteral("insert into %1 (%2) values (%3)")
                 .arg(tabela, semente.section(u'|', 0, 0), semente.section(u'|', 1)));
    // The dialog counter makes the trigger names distinct: every case adds three dialogs, so the
    // suffixes are 0, 3, 6 and 9. A change in the number of dialogs per case must keep them
    // different.
    db->Exec(QStringLiteral("create trigger T_RECUSA_%1 for %2 before insert or update or delete as begin exception "
                            "E_FATURAMENTO_RECUSA; end")
                 .arg(QString::number(reconcile), tabela));
    const QString onde = QString::fromLatin1(c.Onde);
    const bool auditado = *c.ChaveSemente != 0;
    TClientDataSet& cds = Cds(c.Cds);
    Abre(cds, QString::fromUtf8(c.Parametros).split(u'|', Qt::SkipEmptyParts));
    ASSERT_EQ(cds.RecordCount(), 1);
    const int antes = reconcile;

    // Insert.
    responde();
    cds.Append();
    PreencheFaturamento(cds, QString::fromUtf8(c.Insere));
    cds.Post();
    EXPECT_EQ(reconcile, antes + 1);
    // The refused row stays open for correction: the state is edit and not insert, because the row
    // is already in the client's log.
    EXPECT_EQ(cds.State(), dsEdit);
    EXPECT_GT(cds.ChangeCount(), 0);
    EXPECT_EQ(db->Count(tabela), 1);
    EXPECT_EQ(Auditorias(tabela, "I", QString::fromLatin1(c.ChaveNova)), auditado ? 1 : 0);
    // Cancel has to drop the refused insert from the log as well as leave the edit. Only the
    // seeded row remains, ready for the next step.
    cds.Cancel();
    EXPECT_EQ(cds.ChangeCount(), 0);
    EXPECT_EQ(cds.RecordCount(), 1);

    // Edit.
    cds.First();
    const QString original = cds.FieldByName(QLatin1String(c.Campo))->AsString();
    responde();
    cds.Edit();
    cds.FieldByName(QLatin1String(c.Campo))->SetAsString(QString::fromUtf8(c.Valor));
    cds.Post();
    EXPECT_EQ(reconcile, antes + 2);
    EXPECT_EQ(cds.State(), dsEdit);
    EXPECT_EQ(Auditorias(tabela, "A", QString::fromLatin1(c.ChaveSemente)), auditado ? 1 : 0);
    cds.Cancel();
    EXPECT_EQ(cds.ChangeCount(), 0);
    EXPECT_EQ(cds.FieldByName(QLatin1String(c.Campo))->AsString(), original);
    // The trigger refused the update, so the table must still hold the old text. Both sides are
    // trimmed because a CHAR column may come back padded.
    EXPECT_EQ(db->Scalar(QStringLiteral("select %1 from %2 where %3").arg(QLatin1String(c.Campo), tabela, onde))
                  .toString()
                  .trimmed(),
              original.trimmed());

    // Delete.
    responde();
    cds.Delete();
    EXPECT_EQ(reconcile, antes + 3);
    EXPECT_EQ(cds.RecordCount(), 1);
    EXPECT_EQ(cds.ChangeCount(), 0);
    EXPECT_EQ(db->Count(tabela, onde), 1);
    // Only 'B' leaves an entry for a deletion that failed. 'S' waits for a success that never
    // comes, and 0 does not audit, so both expect none.
    EXPECT_EQ(Auditorias(tabela, "E", QString::fromLatin1(c.ChaveSemente)), c.Exclusao == 'B' ? 1 : 0);
  }
}
