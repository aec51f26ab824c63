// The vehicle module's registers on embedded Firebird: the providers' key marking, the client
// datasets' edit discipline (apply at once, reconcile, cancel), the change audit with the "-"
// joined key, master-detail refreshes and the defaults on insert.
#include <gtest/gtest.h>

#include <QDate>
#include <QPushButton>

#include "core/ReconcileError.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SQLDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"
#include "vehicles/dmVeiculo.h"
#include "vehicles/dmVeiculoServer.h"

namespace {

// Each test gets its own TdmVeiculo on the base fixture's database. The tests drive the module's
// client datasets and then query through `db`, so what the dataset reports is compared with what
// was really stored, while `dialogos` holds the messages shown on the way.
class VeiculoCadastros : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    // A skip or a fatal failure in the base SetUp returns from that function alone, so it has to
    // be tested here before `db` is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // Written as update-or-insert so that a row already there for company 1, dealership 2 is
    // reused instead of breaking the key. The joined fee registers later find dealership 2 through
    // this row.
    db->Exec("update or insert into GER_REVENDA (EMPRESA, REVENDA, MARCA) values (1, 2, 'VW') matching (EMPRESA, "
             "REVENDA)");
    modulo = std::make_unique<TdmVeiculo>();
    // Messages raised while the module was being built are dropped, so a test that counts dialogs
    // starts from zero.
    dialogos->Clear();
  }
  void TearDown() override {
    // The module goes first: its datasets must be gone before the base fixture takes down what
    // they work on.
    modulo.reset();
    FuncoesGeraisTeste::TearDown();
  }

  // The check is an EXPECT because a gtest ASSERT can return only from a void function. The name
  // has to be one the module knows, since the pointer is dereferenced straight after.
  TClientDataSet& Cds(const char* nome) {
    TClientDataSet* c = modulo->Cds(QLatin1String(nome));
    EXPECT_NE(c, nullptr) << nome;
    return *c;
  }
  // Opens the register with every parameter set: "Revenda" 2, the others from the list (name=value).
  void Abre(TClientDataSet& c, const QStringList& valores) {
    // Closed first, so that the Open below reads again with the new values even when a test opens
    // the same register twice.
    c.Close();
    for (const QString& v : valores) {
      // Splits at the first equals sign: "Empresa=1" gives the name "Empresa" and the value "1".
      // The value runs to the end of the text, so a further equals sign stays part of it.
      const QString nome = v.section(u'=', 0, 0);
      TParam* p = c.Params().FindParam(nome);
      // A parameter the dataset does not have yet is created as a string instead of failing the
      // test.
      if (!p) p = &c.Params().CreateParam(ftString, nome);
      p->SetAsString(v.section(u'=', 1));
    }
    c.Open();
  }
  // Counts audit headers by table, kind of change ("I" insert, "A" update, "E" deletion) and
  // joined key. The join gives one row for each item of a header, hence the distinct: one change
  // logged with three items still counts as 1.
  int Auditorias(const QString& tabela, const QString& tipo, const QString& chave) {
    return db->Scalar("select count(distinct LC.LOG_CADASTROS) from GER_LOG_CADASTROS LC join "
                      "GER_LOG_CADASTROS_ITENS LI on LI.LOG_CADASTROS = LC.LOG_CADASTROS where LC.TABELA = ? and "
                      "LC.TIPO_ALTERACAO = ? and LI.CONTEUDO_CHAVE = ?",
                      {tabela, tipo, chave})
        .toInt();
  }
  // Takes in every kind and key of the table, so comparing it before and after a step reveals an
  // audit of whatever sort.
  int AuditoriasTabela(const QString& tabela) { return db->Count("GER_LOG_CADASTROS", "TABELA = ?", {tabela}); }

  std::unique_ptr<TdmVeiculo> modulo;
};

// One register of the table test: how it is opened, the row inserted, the field edited and the
// key that finds the row in the database.
struct TCasoCadastro {
  const char* Cds;
  const char* Tabela;
  const char* Parametros;  // "Name=value|..."
  const char* Insere;      // "FIELD=value|..."
  const char* Campo;       // field edited
  const char* Valor;       // its new value
  // Built from key columns and not from the edited one, so the same clause finds the row after the
  // insert, after the edit and, by its absence, after the deletion.
  const char* Onde;        // where clause of the row
  const char* Chave;       // audit key text ("" when the register is not audited)
};

// In each case the edited column lies outside the key, which keeps the audit key the same for the
// three changes. The key joins its values in order: company 1, code 1 and table R1 give "1-1-R1",
// while the optional item, which has no company, gives plain "TETO". Some cases edit a column the
// insert left unset, such as PREFIXO_USADO.
const TCasoCadastro kCasos[] = {
    {"cdsTipoSituacao", "VEI_SITUACAO", "Empresa=1", "EMPRESA=1|SITUACAO=E1|DES_SITUACAO=Estoque", "DES_SITUACAO",
     "Em estoque", "EMPRESA = 1 and SITUACAO = 'E1'", "1-E1"},
    {"cdsCor", "VEI_COR", "Empresa=1", "EMPRESA=1|COR=PR|DES_COR=Prata", "DES_COR", "Prata Sirius",
     "EMPRESA = 1 and COR = 'PR'", "1-PR"},
    {"cdsCorInterna", "VEI_COR_INTERNA", "Empresa=1", "EMPRESA=1|COR=CZ|DES_COR=Cinza", "DES_COR", "Grafite",
     "EMPRESA = 1 and COR = 'CZ'", "1-CZ"},
    {"cdsFamilia", "VEI_FAMILIA", "Empresa=1", "EMPRESA=1|FAMILIA=F9|DES_FAMILIA=Sedãs", "DES_FAMILIA", "Sedans",
     "EMPRESA = 1 and FAMILIA = 'F9'", "1-F9"},
    {"cdsModelo", "VEI_MODELO", "Empresa=1", "EMPRESA=1|MODELO=POLO|DES_MODELO=Polo", "DES_MODELO", "Polo Track",
     "EMPRESA = 1 and MODELO = 'POLO'", "1-POLO"},
    {"cdsTipoReserva", "VEI_TIPO_RESERVA", "Empresa=1", "EMPRESA=1|TIPO_RESERVA=3|DES_TIPO_RESERVA=Locação",
     "DES_TIPO_RESERVA", "Locação longa", "EMPRESA = 1 and TIPO_RESERVA = 3", "1-3"},
    {"cdsParametroVeiculo", "VEI_PARAMETRO", "EMPRESA=1|REVENDA=2", "EMPRESA=1|REVENDA=2|PREFIXO_NOVO=N",
     "PREFIXO_USADO", "U", "EMPRESA = 1 and REVENDA = 2", "1-2"},
    {"cdsOpcional", "VEI_OPCIONAL", "", "OPCIONAL=TETO|DES_OPCIONAL=Teto solar", "DES_OPCIONAL", "Teto",
     "OPCIONAL = 'TETO'", "TETO"},
    {"cdsDespesa", "VEI_DESPESA", "Empresa=1", "EMPRESA=1|DESPESA=7|DES_DESPESA=Lavagem", "DES_DESPESA",
     "Lavagem completa", "EMPRESA = 1 and DESPESA = 7", "1-7"},
    {"cdsTaxaRetorno", "VEI_TAXA_RETORNO", "EMPRESA=1|CODIGO=1", "EMPRESA=1|CODIGO=1|TABELA_RETORNO=R1",
     "TAXA_RETORNO", "2", "EMPRESA = 1 and CODIGO = 1 and TABELA_RETORNO = 'R1'", "1-1-R1"},
    {"cdsSubsidioPeriodo", "VEI_SUBSIDIO_PERIODO", "Empresa=1|Subsidio=S1", "EMPRESA=1|SUBSIDIO=S1|PERIODO=1",
     "VAL_SUBSIDIO", "150", "EMPRESA = 1 and SUBSIDIO = 'S1' and PERIODO = 1", "1-S1-1"},
    // Not audited: applied at once all the same.
    {"cdsPacote", "VEI_PACOTE", "Empresa=1", "EMPRESA=1|PACOTE=P1|DES_PACOTE=Conforto", "DES_PACOTE", "Conforto+",
     "EMPRESA = 1 and PACOTE = 'P1'", ""},
    {"cdsTaxa", "VEI_TAXA", "EMPRESA=1", "EMPRESA=1|TAXA=1|DES_TAXA=TAC", "DES_TAXA", "Tarifa",
     "EMPRESA = 1 and TAXA = 1", ""},
    {"cdsOpcionalModelo", "VEI_OPCIONAL_MODELO", "Empresa=1", "EMPRESA=1|MODELO=GOL|OPCIONAL=TETO|OPCIONAL_PUB=TS1",
     "OPCIONAL_PUB", "TS2", "EMPRESA = 1 and MODELO = 'GOL' and OPCIONAL = 'TETO'", ""},
};

// The dataset must already be in insert or edit state. "EMPRESA=1|COR=PR" becomes two assignments
// made as text, and the field turns the text into its own type, so numeric columns need no special
// case.
void Preenche(TDataSet& d, const QString& valores) {
  for (const QString& v : valores.split(u'|', Qt::SkipEmptyParts))
    d.FieldByName(v.section(u'=', 0, 0))->SetAsString(v.section(u'=', 1));
}

}  // namespace

// Takes each register through insert, empty post, edit and deletion on the same row. The cases
// share one database, so every case removes its row at the end; the trace puts the dataset's name
// on a failure.
TEST_F(VeiculoCadastros, EachRegisterIsWrittenAtOnceByItsKeyAndAudited) {
  for (const TCasoCadastro& c : kCasos) {
    SCOPED_TRACE(c.Cds);
    TClientDataSet& cds = Cds(c.Cds);
    Abre(cds, QString::fromUtf8(c.Parametros).split(u'|', Qt::SkipEmptyParts));
    const QString tabela = QString::fromLatin1(c.Tabela);
    const QString onde = QString::fromLatin1(c.Onde);
    const QString chave = QString::fromUtf8(c.Chave);
    // The audit checks below run for unaudited registers too, expecting 0, so an audit that
    // appears under the empty key is noticed.
    const bool auditado = !chave.isEmpty();

    cds.Append();
    Preenche(cds, QString::fromUtf8(c.Insere));
    cds.Post();
    // The test makes no call to apply updates. A change count of 0 straight after Post therefore
    // means that Post itself sent the row to the database and the log was emptied.
    EXPECT_EQ(cds.ChangeCount(), 0);
    EXPECT_EQ(db->Count(tabela, onde), 1);
    EXPECT_EQ(Auditorias(tabela, "I", chave), auditado ? 1 : 0);

    // Posting without a change writes no audit.
    const int antes = AuditoriasTabela(tabela);
    // The count is taken over the whole table, so the empty post is caught whatever kind or key it
    // might log.
    cds.Edit();
    cds.Post();
    EXPECT_EQ(AuditoriasTabela(tabela), antes);

    cds.Edit();
    cds.FieldByName(QLatin1String(c.Campo))->SetAsString(QString::fromUtf8(c.Valor));
    cds.Post();
    EXPECT_EQ(cds.ChangeCount(), 0);
    const QString gravado =
        db->Scalar(QStringLiteral("select %1 from %2 where %3").arg(QLatin1String(c.Campo), tabela, onde)).toString();
    // A number can come back from the database with other decimals than the "2" or "150" that was
    // typed, so a value that parses to a non-zero number is compared as a double. Text such as "Em
    // estoque" parses to 0 and is compared letter by letter.
    if (gravado.toDouble() != 0)
      EXPECT_DOUBLE_EQ(gravado.toDouble(), QString::fromUtf8(c.Valor).toDouble());
    else
      EXPECT_EQ(gravado, QString::fromUtf8(c.Valor));
    // One update audit after two Edit and Post pairs: had the empty one been logged as an update,
    // this would be 2.
    EXPECT_EQ(Auditorias(tabela, "A", chave), auditado ? 1 : 0);

    // The cursor is still on the row just posted, so no search is needed before deleting it.
    cds.Delete();
    EXPECT_EQ(cds.ChangeCount(), 0);
    EXPECT_EQ(db->Count(tabela, onde), 0);
    EXPECT_EQ(Auditorias(tabela, "E", chave), auditado ? 1 : 0);
  }
  // Checked once for the whole loop; the texts are joined into the failure message because the
  // trace of the single register is gone by now.
  EXPECT_TRUE(dialogos->Texts().isEmpty()) << dialogos->Texts().join(" | ").toStdString();
}

TEST_F(VeiculoCadastros, ASituationUpdateFindsItsRowByCompanyAndSituationAlone) {
  db->Exec("insert into VEI_SITUACAO (EMPRESA, SITUACAO, DES_SITUACAO, LOCALIZACAO) values (1, 'V', 'Vendido', 'V')");
  TClientDataSet& cds = Cds("cdsTipoSituacao");
  Abre(cds, {"Empresa=1"});
  // Fatal on a mismatch, because the edit below works on the current row.
  ASSERT_EQ(cds.RecordCount(), 1);
  // Another writer changes a column the edit does not touch: the row is still found by its key.
  db->Exec("update VEI_SITUACAO set LOCALIZACAO = 'E' where SITUACAO = 'V'");
  // The dataset still holds LOCALIZACAO 'V' while the table now has 'E'. An update whose where
  // clause compared all the old values would match no row and leave the change pending.
  cds.Edit();
  cds.FieldByName("DES_SITUACAO")->SetAsString("Vendida");
  cds.Post();
  EXPECT_EQ(cds.ChangeCount(), 0);
  EXPECT_EQ(db->Scalar("select DES_SITUACAO from VEI_SITUACAO where SITUACAO = 'V'").toString(), "Vendida");
  auto* sds = modulo->Servidor()->FindComponentAs<TSQLDataSet>("sdsTipoSituacao");
  // The key column goes into the where clause and may also be written; the description may only be
  // written. With the key-only mode checked below, this gives the narrow where clause the edit
  // above depends on.
  EXPECT_EQ(sds->FieldByName("SITUACAO")->ProviderFlags(), pfInUpdate | pfInWhere | pfInKey);
  EXPECT_EQ(sds->FieldByName("DES_SITUACAO")->ProviderFlags(), pfInUpdate);
  EXPECT_EQ(modulo->Servidor()->FindComponentAs<TDataSetProvider>("dspTipoSituacao")->UpdateMode(), upWhereKeyOnly);
}

// A receipt is read by its number, which is its key with the company and the dealership.
TEST_F(VeiculoCadastros, AReceiptIsFoundAndKeyedByItsNumber) {
  db->Exec("insert into FIN_RECIBO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, NRO_PAGAMENTO, RECIBO) values "
           "(1, 2, 300, '1', 'AD', 50, 1, 9)");
  TClientDataSet& cds = Cds("cdsRecibo");
  Abre(cds, {"Empresa=1", "Revenda=2", "Recibo=9"});
  ASSERT_EQ(cds.RecordCount(), 1);
  EXPECT_EQ(cds.FieldByName("TITULO")->AsInteger(), 300);
  auto* sds = modulo->Servidor()->FindComponentAs<TSQLDataSet>("sdsRecibo");
  // These three are the parameters the receipt was opened with, so the update looks for its row by
  // the same values as the query.
  for (const char* k : {"EMPRESA", "REVENDA", "RECIBO"})
    EXPECT_EQ(sds->FieldByName(k)->ProviderFlags(), pfInUpdate | pfInWhere | pfInKey) << k;
  EXPECT_EQ(sds->FieldByName("TITULO")->ProviderFlags(), pfInUpdate);
}

TEST_F(VeiculoCadastros, AFailedInsertStaysInEditWithItsInsertAudit) {
  // Takes company 1, colour PR in advance, so that the insert made through the dataset collides
  // with it.
  db->Exec("insert into VEI_COR (EMPRESA, COR, DES_COR) values (1, 'PR', 'Prata')");
  TClientDataSet& cds = Cds("cdsCor");
  Abre(cds, {"Empresa=1"});
  bool dialogo = false;
  // Must be in place before Post: the dialog is modal and opens inside Post, which cannot return
  // until somebody answers it.
  AoAbrirModal<TReconcileErrorForm>([&](TReconcileErrorForm* f) {
    dialogo = true;
    f->OK->click();
  });
  cds.Append();
  cds.FieldByName("EMPRESA")->SetAsInteger(1);
  cds.FieldByName("COR")->SetAsString("PR");
  cds.FieldByName("DES_COR")->SetAsString("Outra prata");
  cds.Post();
  EXPECT_TRUE(dialogo);
  // After the refusal the dataset is put back into edit on the unsaved row, so the user can
  // correct the key instead of typing the row again. The change count shows that the insert is
  // still pending.
  EXPECT_EQ(cds.State(), dsEdit);
  EXPECT_GT(cds.ChangeCount(), 0);
  // The audit stands although the row was refused, so the insert's audit does not depend on the
  // outcome of the apply.
  EXPECT_EQ(Auditorias("VEI_COR", "I", "1-PR"), 1);
  EXPECT_EQ(db->Scalar("select DES_COR from VEI_COR where COR = 'PR'").toString(), "Prata");
  // The cancel discards the pending insert.
  cds.Cancel();
  EXPECT_EQ(cds.ChangeCount(), 0);
}

// Two registers whose deletion is refused in the same way but which differ in when they log it:
// the family leaves no audit, the colour has already written one.
TEST_F(VeiculoCadastros, AFailedDeletionComesBackAuditedOnlyInTheDirectForm) {
  db->Exec("insert into VEI_FAMILIA (EMPRESA, FAMILIA, DES_FAMILIA) values (1, 'F1', 'Hatch')");
  db->Exec("insert into VEI_COR (EMPRESA, COR, DES_COR) values (1, 'AZ', 'Azul')");
  // Rows other writers hold a lock on cannot be deleted: a trigger refuses the deletions.
  db->Exec("create exception E_VEICULO_TESTE 'em uso'");
  // The triggers fire on deletion alone, so the rows can be loaded and read normally and the
  // refusal comes from the database during the apply.
  db->Exec("create trigger T_FAM_TESTE for VEI_FAMILIA before delete as begin exception E_VEICULO_TESTE; end");
  db->Exec("create trigger T_COR_TESTE for VEI_COR before delete as begin exception E_VEICULO_TESTE; end");
  int dialogos_reconcile = 0;
  AoAbrirModal<TReconcileErrorForm>([&](TReconcileErrorForm* f) {
    ++dialogos_reconcile;
    f->OK->click();
  });
  TClientDataSet& familia = Cds("cdsFamilia");
  Abre(familia, {"Empresa=1"});
  familia.Delete();
  // The row is back in the view and the change log is empty: a refused deletion is undone on the
  // client, unlike a refused insert, which stays pending.
  EXPECT_EQ(familia.RecordCount(), 1);
  EXPECT_EQ(familia.ChangeCount(), 0);
  EXPECT_EQ(AuditoriasTabela("VEI_FAMILIA"), 0) << "snapshot form: nothing when the deletion fails";

  // One handler is registered for each dialog expected, so the second deletion needs its own
  // before it starts.
  AoAbrirModal<TReconcileErrorForm>([&](TReconcileErrorForm* f) {
    ++dialogos_reconcile;
    f->OK->click();
  });
  TClientDataSet& cor = Cds("cdsCor");
  Abre(cor, {"Empresa=1"});
  cor.Delete();
  EXPECT_EQ(cor.RecordCount(), 1);
  EXPECT_EQ(Auditorias("VEI_COR", "E", "1-AZ"), 1) << "direct form: written before the deletion";
  // One dialog for each refused deletion, so neither failure passed silently and neither was tried
  // a second time.
  EXPECT_EQ(dialogos_reconcile, 2);
}

TEST_F(VeiculoCadastros, JoinedRegistersListOnlyTheRowsTheirJoinFinds) {
  // Each register below reads its rows joined with the table its added column comes from: a row
  // whose reference is not there is not listed (the second row of each case).
  db->Exec("insert into VEI_FAMILIA (EMPRESA, FAMILIA, MARCA) values (1, 'F1', 'VW')");
  // M1 points to family F1, which exists; M2 points to 'SEM', which does not. The pairs below
  // follow the same pattern: policy 1 against 9, dealership 2 against 77, model M1 against 'NAO'.
  db->Exec("insert into VEI_MODELO (EMPRESA, MODELO, DES_MODELO, FAMILIA) values (1, 'M1', 'Gol', 'F1')");
  db->Exec("insert into VEI_MODELO (EMPRESA, MODELO, DES_MODELO, FAMILIA) values (1, 'M2', 'Fox', 'SEM')");
  db->Exec("insert into OFI_POLITICA_PRECO (EMPRESA, REVENDA, POLITICA_PRECO, DES_POLITICA) values (1, 2, 1, 'Tabela')");
  db->Exec("insert into VEI_MODELO_POLITICA_PRECO (EMPRESA, MODELO, REVENDA, POLITICA_PRECO) values (1, 'M1', 2, 1)");
  db->Exec("insert into VEI_MODELO_POLITICA_PRECO (EMPRESA, MODELO, REVENDA, POLITICA_PRECO) values (1, 'M1', 2, 9)");
  db->Exec("insert into VEI_TAXA_REVENDA (EMPRESA, CODIGO, REVENDA) values (1, 5, 2)");
  db->Exec("insert into VEI_TAXA_REVENDA (EMPRESA, CODIGO, REVENDA) values (1, 5, 77)");
  db->Exec("insert into VEI_TAXA_MODELO (EMPRESA, CODIGO, MODELO) values (1, 5, 'M1')");
  db->Exec("insert into VEI_TAXA_MODELO (EMPRESA, CODIGO, MODELO) values (1, 5, 'NAO')");
  db->Exec("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, NOME) values (1, 2, 1, 'Ana')");
  // Contact 10 ties chassis CH1 to both service orders below, so the chassis given as a parameter
  // cannot tell them apart. Order 101 has another situation and a seller, 99, who is not in
  // FAT_VENDEDOR.
  db->Exec("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, CHASSI) values (1, 2, 10, 'CH1')");
  db->Exec("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, SITUACAO_OS, VENDEDOR) values (1, 2, "
           "100, 10, 0, 1)");
  db->Exec("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, SITUACAO_OS, VENDEDOR) values (1, 2, "
           "101, 10, 1, 99)");
  // The parameters are given by position, in the order the query declares them. The expected value
  // is a variant so that numbers and codes can share one table; it is compared as text.
  const struct {
    const char* Sds;
    QVariantList Parametros;
    const char* Campo;
    QVariant Listado;
  } casos[] = {
      {"sdsModeloMarca", {1}, "MODELO", "M1"},
      {"sdsModeloPoliticaPreco", {1, "M1"}, "POLITICA_PRECO", 1},
      {"sdsTaxaRevenda", {1, 5}, "REVENDA", 2},
      {"sdsTaxaModelo", {1, 5}, "MODELO", "M1"},
      {"sdsConOS", {1, 2, "CH1"}, "NRO_OS", 100},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Sds);
    auto* sds = modulo->Servidor()->FindComponentAs<TSQLDataSet>(QLatin1String(c.Sds));
    ASSERT_NE(sds, nullptr);
    sds->Close();
    // Stops before the indexing below if a query has gained or lost a parameter; otherwise a value
    // would land on the wrong parameter or past the end.
    ASSERT_EQ(sds->Params().Count(), c.Parametros.size());
    for (int i = 0; i < c.Parametros.size(); ++i) sds->Params()[i].SetValue(c.Parametros[i]);
    sds->Open();
    // Two rows were stored for each query's parameters, so 1 means that the one without its
    // reference was dropped.
    EXPECT_EQ(sds->RecordCount(), 1);
    EXPECT_EQ(sds->FieldByName(QLatin1String(c.Campo))->AsString(), c.Listado.toString());
    sds->Close();
  }
}

TEST_F(VeiculoCadastros, JoinedColumnsAreNeitherWrittenNorRequired) {
  db->Exec("update GER_REVENDA set RAZAO_SOCIAL = 'Filial Ltda' where EMPRESA = 1 and REVENDA = 2");
  TClientDataSet& cds = Cds("cdsTaxaRevenda");
  Abre(cds, {"EMPRESA=1", "CODIGO=5"});
  cds.Append();
  cds.FieldByName("EMPRESA")->SetAsInteger(1);
  cds.FieldByName("CODIGO")->SetAsInteger(5);
  cds.FieldByName("REVENDA")->SetAsInteger(2);
  // RAZAO_SOCIAL belongs to the dealership table and is not filled in here. The post can succeed
  // only if the field is not demanded on the client and is left out of the insert statement.
  cds.Post();
  EXPECT_EQ(cds.ChangeCount(), 0);
  EXPECT_EQ(db->Count("VEI_TAXA_REVENDA", "EMPRESA = 1 and CODIGO = 5 and REVENDA = 2"), 1);
  auto* sds = modulo->Servidor()->FindComponentAs<TSQLDataSet>("sdsTaxaRevenda");
  // No flag at all: the column takes part neither in the values written nor in the where clause.
  EXPECT_EQ(sds->FieldByName("RAZAO_SOCIAL")->ProviderFlags(), 0);
  EXPECT_FALSE(sds->FieldByName("RAZAO_SOCIAL")->Required());
}

TEST_F(VeiculoCadastros, PackageOptionsWithOnlyTheCompanyOpenEmpty) {
  db->Exec("insert into VEI_OPCIONAL_PACOTE (EMPRESA, PACOTE, MODELO, OPCIONAL) values (1, 'P1', 'GOL', 'TETO')");
  auto* sds = modulo->Servidor()->FindComponentAs<TSQLDataSet>("sdsOpcionalPacote");
  sds->Params().ParamByName("Empresa").SetAsInteger(1);
  // The package and the model are made null, not merely left over from an earlier use. The stored
  // row P1/GOL must then stay out of the result.
  sds->Params().ParamByName("Pacote").Clear();
  sds->Params().ParamByName("Modelo").Clear();
  sds->Open();
  EXPECT_TRUE(sds->IsEmpty());
  sds->Close();
  // Through the client: the package's row gives the parameters.
  db->Exec("insert into VEI_PACOTE (EMPRESA, PACOTE, DES_PACOTE) values (1, 'P1', 'Conforto')");
  TClientDataSet& pacote = Cds("cdsPacote");
  Abre(pacote, {"Empresa=1"});
  TClientDataSet& opcionais = Cds("cdsOpcionalPacote");
  // Reopened after the detail dataset has been looked up. Nothing here opens the options directly,
  // so finding them active below shows that positioning on a package did it.
  pacote.Close();
  Abre(pacote, {"Empresa=1"});
  EXPECT_TRUE(opcionais.Active()) << "the scroll refresh opened the package's options";
}

TEST_F(VeiculoCadastros, DefaultsAndDetailKeysOnInsert) {
  TClientDataSet& capa = Cds("cdsTaxaCapa");
  Abre(capa, {"EMPRESA=1"});
  capa.Append();
  // Read between Append and Post, so these values come from the insert event and are already
  // visible to the user before saving.
  EXPECT_EQ(capa.FieldByName("EMPRESA")->AsInteger(), 1);
  EXPECT_EQ(capa.FieldByName("TIPO")->AsString(), "L");
  EXPECT_EQ(capa.FieldByName("REGRA_COMISSAO")->AsString(), "V");
  capa.FieldByName("CODIGO")->SetAsInteger(9);
  capa.Post();
  // NOVO_USADO is not assigned in this test; asking for 'N' in the where clause checks that its
  // default reached the table.
  EXPECT_EQ(db->Count("VEI_TAXA_CAPA", "EMPRESA = 1 and CODIGO = 9 and NOVO_USADO = 'N'"), 1);
  // Opening the fee tables refreshes the return tables, terms, dealerships and models.
  Abre(capa, {"EMPRESA=1"});
  TClientDataSet& prazo = Cds("cdsTaxaPrazo");
  // No return table yet: a term cannot be added.
  EXPECT_THROW(prazo.Append(), EAbort);
  // The refusal shows one message and then aborts. EAbort is the silent exception, so the user is
  // not told a second time by the general error handler.
  EXPECT_EQ(dialogos->Texts().size(), 1);
  TClientDataSet& retorno = Cds("cdsTaxaRetorno");
  retorno.Append();
  // The code 9 comes from the current fee table, the master row. The company is not typed either,
  // and the count below finds it as 1.
  EXPECT_EQ(retorno.FieldByName("CODIGO")->AsInteger(), 9);
  retorno.FieldByName("TABELA_RETORNO")->SetAsString("R1");
  retorno.Post();
  EXPECT_EQ(db->Count("VEI_TAXA_RETORNO", "EMPRESA = 1 and CODIGO = 9 and TABELA_RETORNO = 'R1'"), 1);

  TClientDataSet& bonus = Cds("cdsBonus");
  Abre(bonus, {"Empresa=1"});
  bonus.Append();
  // Compared as dates so that a time part in the default does not matter.
  EXPECT_EQ(DateTimeToQDate(bonus.FieldByName("DTA_VENDA_FIM")->AsDateTime()), QDate::currentDate());
  bonus.Cancel();
  TClientDataSet& cor = Cds("cdsCor");
  Abre(cor, {"Empresa=1"});
  cor.Append();
  EXPECT_EQ(cor.FieldByName("OCULTAR_REGISTRO")->AsString(), "N");
  cor.Cancel();
}

TEST_F(VeiculoCadastros, HiddenColoursAndModelsAreFilteredOut) {
  db->Exec("insert into VEI_COR (EMPRESA, COR, DES_COR, OCULTAR_REGISTRO) values (1, 'A', 'Azul', 'S')");
  db->Exec("insert into VEI_COR (EMPRESA, COR, DES_COR, OCULTAR_REGISTRO) values (1, 'B', 'Branco', 'N')");
  db->Exec("insert into VEI_COR (EMPRESA, COR, DES_COR) values (1, 'C', 'Cinza')");
  TClientDataSet& cor = Cds("cdsCor");
  Abre(cor, {"Empresa=1"});
  // Blue is marked 'S' and hidden. White is marked 'N' and grey was stored without a mark, and
  // both stay: a model or colour is hidden by an explicit 'S', not by lacking an 'N'.
  EXPECT_EQ(cor.RecordCount(), 2);
}

// The copy kept for the deletion's audit holds the hidden models as well: the deleted row is found
// in it by its key, not by its place in the filtered view.
TEST_F(VeiculoCadastros, DeletingAVisibleModelAuditsItsOwnKeyBesideHiddenOnes) {
  // The hidden models come before the visible ones in code order. In the view POLO is first and UP
  // second, but in a full copy those places belong to AMK and GOL, so a lookup by position would
  // log "1-AMK" for the deletion of POLO.
  db->Exec("insert into VEI_MODELO (EMPRESA, MODELO, DES_MODELO, OCULTAR_REGISTRO) values (1, 'AMK', 'Amarok', 'S')");
  db->Exec("insert into VEI_MODELO (EMPRESA, MODELO, DES_MODELO, OCULTAR_REGISTRO) values (1, 'GOL', 'Gol', 'S')");
  db->Exec("insert into VEI_MODELO (EMPRESA, MODELO, DES_MODELO, OCULTAR_REGISTRO) values (1, 'POLO', 'Polo', 'N')");
  db->Exec("insert into VEI_MODELO (EMPRESA, MODELO, DES_MODELO) values (1, 'UP', 'Up')");
  TClientDataSet& modelo = Cds("cdsModelo");
  Abre(modelo, {"Empresa=1"});
  ASSERT_EQ(modelo.RecordCount(), 2);
  // Two deletions in a row, so the copy must still lead to the right row after the first one has
  // gone.
  for (const char* visivel : {"POLO", "UP"}) {
    SCOPED_TRACE(visivel);
    ASSERT_TRUE(modelo.Locate("MODELO", QString::fromLatin1(visivel)));
    modelo.Delete();
    EXPECT_EQ(db->Count("VEI_MODELO", "MODELO = ?", {QString::fromLatin1(visivel)}), 0);
    EXPECT_EQ(Auditorias("VEI_MODELO", "E", QStringLiteral("1-") + QLatin1String(visivel)), 1);
  }
  EXPECT_EQ(Auditorias("VEI_MODELO", "E", "1-AMK"), 0);
  EXPECT_EQ(Auditorias("VEI_MODELO", "E", "1-GOL"), 0);
  // The hidden rows survive, so neither the deletion nor its audit touched them.
  EXPECT_EQ(db->Count("VEI_MODELO", "OCULTAR_REGISTRO = 'S'"), 2);
}

TEST_F(VeiculoCadastros, ModelsTellWhetherTheLastPostWasAnInsert) {
  TClientDataSet& modelo = Cds("cdsModelo");
  Abre(modelo, {"Empresa=1"});
  modelo.Append();
  modelo.FieldByName("EMPRESA")->SetAsInteger(1);
  modelo.FieldByName("MODELO")->SetAsString("T1");
  EXPECT_EQ(modelo.FieldByName("GERA_DETALHE_NFE")->AsString(), "S");
  modelo.Post();
  // By now the dataset has left the insert state and can no longer tell, so the module keeps the
  // answer in a flag. The edit below must reset it, or a later reader would take an update for an
  // insert.
  EXPECT_TRUE(modulo->EstadoInsert);
  modelo.Edit();
  modelo.FieldByName("DES_MODELO")->SetAsString("T-Cross");
  modelo.Post();
  EXPECT_FALSE(modulo->EstadoInsert);
}

TEST_F(VeiculoCadastros, ARevalidationRowRefusedTwiceStaysInEditInsteadOfPostingForEver) {
  db->Exec("create exception E_REVALIDA_TESTE 'recusado'");
  db->Exec("create trigger T_REVALIDA_TESTE for TOY_PARAMETRO_REVALIDACAO before insert as begin exception "
           "E_REVALIDA_TESTE; end");
  int recusas = 0;
  // A std::function, since the handler has to refer to itself in order to register again; a plain
  // lambda held in auto could not. It is captured by reference and must live until Post returns.
  std::function<void(TReconcileErrorForm*)> responde = [&](TReconcileErrorForm* f) {
    ++recusas;
    // Re-armed before the click, so that the next dialog finds its answer ready. The limit of 5
    // lets the test end with a wrong count, should the dataset go on posting, instead of answering
    // without end.
    if (recusas < 5) AoAbrirModal<TReconcileErrorForm>(responde);
    f->OK->click();
  };
  AoAbrirModal<TReconcileErrorForm>(responde);
  TClientDataSet& cds = Cds("cdsRevalidacao");
  cds.SetCommandText("select * from TOY_PARAMETRO_REVALIDACAO where EMPRESA = 1 and REVENDA = 2");
  cds.Open();
  cds.Append();
  // Only the series is typed. The company and the dealership checked below are filled in by the
  // insert, and they survive both refusals.
  cds.FieldByName("CODIGO_SERIE")->SetAsString("COROLLA");
  cds.Post();
  EXPECT_EQ(recusas, 2) << "the first apply and one more";
  EXPECT_EQ(cds.State(), dsEdit);
  EXPECT_EQ(cds.FieldByName("EMPRESA")->AsInteger(), 1);
  EXPECT_EQ(cds.FieldByName("REVENDA")->AsInteger(), 2);
  EXPECT_EQ(db->Count("TOY_PARAMETRO_REVALIDACAO"), 0);
  // Discards the refused row so that nothing is pending when the module is destroyed.
  cds.Cancel();
}

TEST_F(VeiculoCadastros, BanksGetNoBonusDefaults) {
  // The event is tested as a truth value: whether a handler is attached at all.
  EXPECT_FALSE(Cds("cdsBanco").AfterInsert);
  EXPECT_TRUE(Cds("cdsBonus").AfterInsert);
  // Every register the forms use has its client dataset, bound to its provider.
  for (const QString& p : TdmVeiculoServer::NomesProvedores()) {
    if (p == "dspAux" || p == "dspAplicacao") continue;
    TClientDataSet* c = modulo->Cds("cds" + p.mid(3));
    ASSERT_NE(c, nullptr) << p.toStdString();
    ASSERT_NE(c->Provider(), nullptr) << p.toStdString();
    EXPECT_EQ(c->Provider()->Name(), p);
  }
  EXPECT_EQ(modulo->cdsVeiculoICarros->Provider(), nullptr);
}

// The in-memory list of the classifieds service: one blob field FOTO from the start, no provider;
// a picture's bytes go in and come back as they were.
TEST_F(VeiculoCadastros, TheClassifiedsListHoldsOnePictureField) {
  TClientDataSet& c = *modulo->cdsVeiculoICarros;
  ASSERT_EQ(c.FieldCount(), 1);
  TField* foto = c.FindField("FOTO");
  ASSERT_NE(foto, nullptr);
  EXPECT_EQ(foto->DataType(), ftBlob);
  // With no provider to fetch from, the dataset is made active and empty from its field
  // definitions.
  c.CreateDataSet();
  const QByteArray jpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01", 14);
  c.Append();
  // Passed as a byte array, not as text: picture data contains zero bytes and values that a text
  // conversion would change.
  c.FieldByName("FOTO")->SetValue(jpeg);
  c.Post();
  c.First();
  EXPECT_EQ(c.RecordCount(), 1);
  EXPECT_EQ(c.FieldByName("FOTO")->Value().toByteArray(), jpeg);
  c.Close();
}
