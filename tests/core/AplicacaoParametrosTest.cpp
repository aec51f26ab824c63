// The parameter cache of the application object: the cached value with its time of last change,
// the fifteen-minute rule on a clock the test moves, the project rule of GER_PROJETOS, the
// feature checks built on them, the VW revision series and the web documents folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "core/Aplicacao.h"
#include "core/DataStore.h"
#include "tests/core/ConexaoTeste.h"

namespace {

// A clock for the stores that only moves when told.
class TRelogio {
 public:
  // The lambda captures this object and reads m_agora at every call, so a later advance is seen at
  // once by the stores. The clock that was in force comes back from the call and is kept for the
  // destructor. Starting from a fixed date keeps the tests independent of the real time.
  TRelogio() : m_agora(EncodeDateTime(2024, 5, 10, 9, 0, 0, 0)) {
    m_anterior = DefineRelogioDataStore([this] { return m_agora; });
  }
  // Without this the stores would go on calling a lambda that points to a destroyed object.
  ~TRelogio() { DefineRelogioDataStore(m_anterior); }
  // TDateTime counts days, so seconds are divided by 86400: 899 seconds add about 0.0104 of a day.
  void AvancaSegundos(int s) { m_agora += s / 86400.0; }
  TDateTime Agora() const { return m_agora; }

 private:
  TDateTime m_agora;
  std::function<TDateTime()> m_anterior;
};

TEST(DataStore, NewStoreIsStaleAndSetDataStampsIt) {
  TRelogio relogio;
  auto store = TDataStore::Cria();
  // 480 hours are 20 days, far past the validity limit, so a new store has to be loaded before its
  // first use. The tolerance absorbs rounding in the date arithmetic.
  EXPECT_NEAR(store->LastChange(), relogio.Agora() - 20, 1e-9) << "480 hours before its creation";
  EXPECT_FALSE(DataStoreValido(*store));
  EXPECT_TRUE(store->GetDataAsString().isEmpty());
  EXPECT_FALSE(store->GetDataAsBoolean());

  // Time moves before SetData so that the new stamp cannot be confused with the moment of
  // creation.
  relogio.AvancaSegundos(60);
  std::shared_ptr<IDataStore> mesmo = store->SetData(QStringLiteral("texto"));
  EXPECT_EQ(mesmo.get(), store.get()) << "SetData returns the store itself";
  EXPECT_EQ(store->LastChange(), relogio.Agora());
  EXPECT_EQ(store->GetDataAsString(), "texto");
  EXPECT_TRUE(DataStoreValido(*store));

  // The two steps reach 899 and 901 seconds after SetData, one on each side of the limit. Exactly
  // 900 is not tried, since rounding of day fractions could decide it either way.
  relogio.AvancaSegundos(899);
  EXPECT_TRUE(DataStoreValido(*store));
  relogio.AvancaSegundos(2);
  EXPECT_FALSE(DataStoreValido(*store)) << "older than 900 seconds";
}

TEST(DataStore, BooleansAreTAndF) {
  auto store = TDataStore::Cria();
  store->SetData(true);
  EXPECT_EQ(store->GetDataAsString(), "T");
  EXPECT_TRUE(store->GetDataAsBoolean());
  store->SetData(false);
  EXPECT_EQ(store->GetDataAsString(), "F");
  EXPECT_FALSE(store->GetDataAsBoolean());
  // Only the exact text "T" reads as true. Lower case, a leading space, other words for yes and an
  // empty text all read as false.
  for (const char* texto : {"t", "TRUE", "S", " T", ""}) {
    store->SetData(QString(texto));
    EXPECT_FALSE(store->GetDataAsBoolean()) << texto;
  }
}

class AplicacaoParametros : public ConexaoTeste {
 protected:
  void SetUp() override {
    ConexaoTeste::SetUp();
    // A skip raised in the base SetUp only returns from that function, so it has to be checked
    // again here before the session object is touched.
    if (IsSkipped()) return;
    relogio = std::make_unique<TRelogio>();
    // Session: company 1, dealership 2, user 7, a VW automobile dealer.
    apl->SetMarca("VW");
    apl->SetTipoMarca("A");
  }
  void TearDown() override {
    // The clock is put back before the base class cleans up. After a skipped SetUp the pointer is
    // empty and reset does nothing.
    relogio.reset();
    ConexaoTeste::TearDown();
  }

  // Inserts an active project. Both extra arguments are pieces of SQL and must list the same
  // number of items, with the values bringing their own quotes. For example, "USUARIO" with
  // "'11,21'" gives columns (PROJETO, ATIVO, USUARIO) and values ('P300', 'S', '11,21').
  void Projeto(const QString& projeto, const QString& colunas, const QString& valores) {
    // The texts go into a single arg call, which fills all places in one pass, so a percent sign
    // inside a value is not taken for another placeholder.
    db->Exec(QString("insert into GER_PROJETOS (PROJETO, ATIVO%1) values ('%2', 'S'%3)")
                 .arg(colunas.isEmpty() ? QString() : ", " + colunas, projeto,
                      valores.isEmpty() ? QString() : ", " + valores));
  }

  std::unique_ptr<TRelogio> relogio;
};

// ---- Cached flags of parameter tables ----

TEST_F(AplicacaoParametros, ParameterFlagIsCachedFifteenMinutes) {
  db->Exec("insert into OFI_PARAMETRO (EMPRESA, REVENDA, UTILIZA_GAR_RECALL) values (1, 2, 'S')");
  EXPECT_TRUE(apl->ParOfi_UtilizaGarRecall());
  // This lookup only reports what is cached and loads nothing, as the tests that expect an empty
  // result after clearing rely on.
  auto store = TAplicacao::ParametroEmCache("PGER", "ParOfi_UtilizaGarRecall");
  ASSERT_TRUE(store);
  EXPECT_EQ(store->GetDataAsString(), "T");
  EXPECT_EQ(store->LastChange(), relogio->Agora());

  db->Exec("update OFI_PARAMETRO set UTILIZA_GAR_RECALL = 'N'");
  relogio->AvancaSegundos(899);
  EXPECT_TRUE(apl->ParOfi_UtilizaGarRecall()) << "still fresh";
  relogio->AvancaSegundos(2);
  EXPECT_FALSE(apl->ParOfi_UtilizaGarRecall()) << "reloaded once stale";
  // The pointer was taken before the reload and still shows the new value, so a reload refills the
  // same store instead of replacing it.
  EXPECT_EQ(store->GetDataAsString(), "F");
}

TEST_F(AplicacaoParametros, CacheKeysCarryNoDealership) {
  db->Exec("insert into REN_PARAMETRO (EMPRESA, REVENDA, UTILIZA_AGENDA_ONLINE) values (1, 2, 'S')");
  EXPECT_TRUE(apl->UtilizaAgendaOnline());
  // The key is made of "PGER" and the method name, so changing the dealership does not touch the
  // entry. Code that switches dealership gets the old answer until the entry is stale or the cache
  // is cleared.
  apl->SetRevenda(3);
  EXPECT_TRUE(apl->UtilizaAgendaOnline()) << "answered for the previous dealership";
  TAplicacao::RelerParametros_GERProjeto();
  EXPECT_FALSE(TAplicacao::ParametroEmCache("PGER", "UtilizaAgendaOnline"));
  EXPECT_FALSE(apl->UtilizaAgendaOnline()) << "no row for dealership 3";
}

TEST_F(AplicacaoParametros, CreatingTheApplicationObjectEmptiesTheCache) {
  // A false answer is cached as well. The assertion that follows proves the entry exists,
  // otherwise the final check could pass without anything having been emptied.
  EXPECT_FALSE(apl->ParOfi_UtilizaGarRecall());
  ASSERT_TRUE(TAplicacao::ParametroEmCache("PGER", "ParOfi_UtilizaGarRecall"));
  // The cache is shared by all application objects, so building a second one also drops the
  // entries loaded through the first.
  TAplicacao outra;
  EXPECT_FALSE(TAplicacao::ParametroEmCache("PGER", "ParOfi_UtilizaGarRecall"));
}

TEST_F(AplicacaoParametros, DatabaseErrorsReachTheCallerExceptWhereStated) {
  Projeto("P639", "TIPO, SITUACAO, MARCA", "'P', 'H', 'VW'");
  Projeto("P521", "TIPO, SITUACAO, MARCA", "'P', 'H', 'VW'");
  TdmConexao* anterior = dmConexao;
  // With no connection every load fails. The checks below use EXPECT, which continues after a
  // failure, so the pointer is restored; a failing ASSERT would return and leave it null for the
  // fixture.
  dmConexao = nullptr;
  EXPECT_THROW(apl->ParOfi_UtilizaGarRecall(), EDatabaseError);
  EXPECT_THROW(apl->UtilizaGrupoEconomico(), EDatabaseError);
  // These two checks turn the database error into false, while the two above let it through.
  EXPECT_FALSE(apl->UtilizaGarantiaRemessaPertencenteTerceiro());
  EXPECT_FALSE(apl->UtilizaLeadsNok());
  dmConexao = anterior;
  // The clock has not moved since the failure, so this true answer shows that a failed load does
  // not stamp the entry as fresh.
  EXPECT_TRUE(apl->UtilizaLeadsNok()) << "the failed load left a stale entry, loaded now";
}

// ---- Project rule ----

TEST_F(AplicacaoParametros, RestrictionColumnsOfTheProjectRow) {
  // Each row becomes one active project, tested with user 7, company 1, dealership 2, brand VW and
  // type A. A blank column restricts nothing, and every filled one must match: in the last row the
  // user fits but the brand does not, so the answer is false. An "X" in TIPO_MARCA admits the
  // session although its type is A.
  struct {
    const char* colunas;
    const char* valores;
    bool ativo;
  } casos[] = {
      {"", "", true},  // every restriction blank
      {"USUARIO, EMPRESA_REVENDA, TIPO_MARCA, MARCA", "' ', '', '  ', ''", true},
      {"USUARIO", "'11,21'", false},  // user 7 is not in the text
      {"USUARIO", "'5,7,9'", true},
      {"USUARIO", "'17'", false},  // whole items only
      {"USUARIO", "'70,77'", false},
      {"USUARIO", "' 5 , 7 '", true},  // items are trimmed
      {"EMPRESA_REVENDA", "'1.2'", true},
      {"EMPRESA_REVENDA", "'\"1.1\",\"1.2\"'", true},
      {"EMPRESA_REVENDA", "'1.3,2.2'", false},
      {"EMPRESA_REVENDA", "'1-2'", false},  // the dot is literal
      {"EMPRESA_REVENDA", "'11.2,1.22'", false},
      {"EMPRESA_REVENDA", "'\"11.22\"'", false},
      {"TIPO_MARCA", "'X'", true},
      {"TIPO_MARCA", "'C,M'", false},
      {"TIPO_MARCA", "'C,A'", true},
      {"MARCA", "'FORD,VW'", true},
      {"MARCA", "'FORD'", false},
      {"MARCA", "'vw'", true},  // case ignored
      {"MARCA", "'VWX,AVW'", false},
      {"TIPO_MARCA", "'AA'", false},
      {"USUARIO, MARCA", "'7', 'FORD'", false},
  };
  int n = 0;
  for (const auto& c : casos) {
    // Every case gets its own project, P100 to P121, because answers are cached by project and a
    // reused name would return the result of the case before.
    const QString projeto = QString("P%1").arg(100 + n++);
    Projeto(projeto, c.colunas, c.valores);
    EXPECT_EQ(apl->ProjetoAtivo_GerProjetos(projeto), c.ativo) << c.colunas << " = " << c.valores;
  }
  db->Exec("insert into GER_PROJETOS (PROJETO, ATIVO) values ('P900', 'N')");
  EXPECT_FALSE(apl->ProjetoAtivo_GerProjetos("P900")) << "inactive";
  EXPECT_FALSE(apl->ProjetoAtivo_GerProjetos("P901")) << "no row";
  // The entry sits under the project with an empty procedure name, and a missing row is stored as
  // "F".
  EXPECT_EQ(TAplicacao::ParametroEmCache("P901", "")->GetDataAsString(), "F") << "cached like any answer";
}

TEST_F(AplicacaoParametros, UserListComparesWholeItems) {
  Projeto("P300", "USUARIO", "'11,21'");
  apl->SetUsuario(1);
  // User 1 appears as a digit inside both "11" and "21" but equals neither item. The next call
  // uses another procedure name, so user 21 is not answered from this entry.
  EXPECT_FALSE(apl->ProjetoAtivo_GerProjeto("P300", "um", false, false, "", true));
  apl->SetUsuario(21);
  EXPECT_TRUE(apl->ProjetoAtivo_GerProjeto("P300", "vinte-e-um", false, false, "", true));
}

TEST_F(AplicacaoParametros, ProjectTypeAndBrandReachTheQueryAsValues) {
  // Texts with quotes are compared as they are, never read as SQL.
  db->Exec(
      "insert into GER_PROJETOS (PROJETO, ATIVO, TIPO, SITUACAO, MARCA) values ('P''1', 'S', 'P''', 'L', "
      "'FORD,V''W')");
  apl->SetMarca("V'W");
  EXPECT_TRUE(apl->ProjetoAtivo_GerProjetos("P'1"));
  EXPECT_FALSE(apl->ProjetoAtivo_GerProjetos("P' or '1'='1")) << "longer than the column: no match, no error";
  EXPECT_TRUE(apl->ProjetoAtivo_GerProjeto("P'1", "a", false, false, "P'", false));
  // This type would make the condition true if it were pasted into the statement. Bound as a value
  // it simply equals no TIPO. The brand below tests the same for the session brand.
  EXPECT_FALSE(apl->ProjetoAtivo_GerProjeto("P'1", "b", false, false, "' or ''='", false));
  apl->SetMarca("VW,') > 0 or (1 = 1");
  EXPECT_FALSE(apl->ProjetoAtivo_GerProjeto("P'1", "c", false, false, "P'", false));
}

TEST_F(AplicacaoParametros, ValidatedQueryFiltersTypeBrandAndSituation) {
  // Type "P", the session brand in MARCA, situation H or L (L only when released is asked).
  Projeto("P649", "TIPO, SITUACAO, MARCA", "'P', 'H', 'FORD,VW'");
  // The names "a" to "g" give each call its own cache entry, so each one reads the row as it
  // stands without the cache being cleared.
  EXPECT_TRUE(apl->ProjetoAtivo_GerProjeto("P649", "a", false, false, "P", false));
  EXPECT_FALSE(apl->ProjetoAtivo_GerProjeto("P649", "b", false, true, "P", false)) << "not released";
  EXPECT_FALSE(apl->ProjetoAtivo_GerProjeto("P649", "c", false, false, "O", false)) << "other type";
  db->Exec("update GER_PROJETOS set MARCA = 'VWX' where PROJETO = 'P649'");
  EXPECT_FALSE(apl->ProjetoAtivo_GerProjeto("P649", "d", false, false, "P", false)) << "whole codes only";
  // Situation L now satisfies the released condition, which leaves the empty brand list as the
  // only reason for the next false. Passing true as third argument drops the brand filter and the
  // same row is accepted.
  db->Exec("update GER_PROJETOS set MARCA = null, SITUACAO = 'L' where PROJETO = 'P649'");
  EXPECT_FALSE(apl->ProjetoAtivo_GerProjeto("P649", "e", false, true, "P", false)) << "no brand list";
  EXPECT_TRUE(apl->ProjetoAtivo_GerProjeto("P649", "f", true, true, "P", false)) << "every brand";
  EXPECT_TRUE(apl->ProjetoAtivo_GerProjetos("P649")) << "without validation";

  apl->SetMarca("V'W");
  EXPECT_FALSE(apl->ProjetoAtivo_GerProjeto("P649", "g", false, false, "P", false)) << "a quote stays text";
}

TEST_F(AplicacaoParametros, ProjectAnswersAreCachedPerProcedureName) {
  Projeto("P417", "", "");
  EXPECT_TRUE(apl->ProjetoAtivo_GerProjeto("P417", "Rotina", false, false, "", true));
  db->Exec("update GER_PROJETOS set ATIVO = 'N'");
  EXPECT_TRUE(apl->ProjetoAtivo_GerProjeto("P417", "Rotina", false, false, "", true)) << "from the cache";
  EXPECT_FALSE(apl->ProjetoAtivo_GerProjeto("P417", "Outra", false, false, "", true)) << "a new entry loads at once";
  // The cached hit did not renew the stamp, so "Rotina" is now past the limit and reads the 'N'
  // written earlier.
  relogio->AvancaSegundos(901);
  EXPECT_FALSE(apl->ProjetoAtivo_GerProjeto("P417", "Rotina", false, false, "", true));
}

TEST_F(AplicacaoParametros, StatusOfP537NamesThePartsXmlLog) {
  EXPECT_FALSE(apl->ProjetoAtivo_StatusGerProjetos("P537"));
  EXPECT_EQ(apl->NomeLogXMLPPSo(), "ILS_PPSVW_XML");
  // The false answer for P537 is already cached, so the row inserted next would stay unseen
  // without this.
  TAplicacao::RelerParametros_GERProjeto();
  Projeto("P537", "", "");
  EXPECT_TRUE(apl->ProjetoAtivo_StatusGerProjetos("P537"));
  EXPECT_EQ(apl->NomeLogXMLPPSo(), "ILS_PPSVW_XML_RWIL");
  // P537 is still active here, yet once P538 is active and asked last the plain name returns.
  Projeto("P538", "", "");
  EXPECT_TRUE(apl->ProjetoAtivo_StatusGerProjetos("P538"));
  EXPECT_EQ(apl->NomeLogXMLPPSo(), "ILS_PPSVW_XML");
}

// ---- Feature checks ----

TEST_F(AplicacaoParametros, FeatureChecks) {
  for (const char* p : {"P639", "P649", "P521", "P027", "P519"}) Projeto(p, "TIPO, SITUACAO, MARCA", "'P', 'L', 'VW'");
  EXPECT_TRUE(apl->UtilizaGrupoEconomico());
  EXPECT_TRUE(apl->UtilizaLeadsNok());
  EXPECT_TRUE(apl->UtilizaServiceBoxPSA());
  EXPECT_FALSE(apl->UtilizaGarantiaRemessaPertencenteTerceiro()) << "needs the workshop flag too";
  EXPECT_FALSE(apl->UtilizaReagendamentoRenault()) << "needs the online schedule too";
  // The project was looked up even though the workshop flag is off, and its entry is kept under a
  // procedure name that differs from the feature method.
  EXPECT_TRUE(TAplicacao::ParametroEmCache("P639", "ProjetoGarRecallAtivo"));

  // The flags were cached as false above, so the new parameter rows count only after clearing.
  TAplicacao::RelerParametros_GERProjeto();
  db->Exec("insert into OFI_PARAMETRO (EMPRESA, REVENDA, UTILIZA_GAR_RECALL) values (1, 2, 'S')");
  db->Exec("insert into REN_PARAMETRO (EMPRESA, REVENDA, UTILIZA_AGENDA_ONLINE) values (1, 2, 'S')");
  EXPECT_TRUE(apl->UtilizaGarantiaRemessaPertencenteTerceiro());
  EXPECT_TRUE(apl->UtilizaReagendamentoRenault());

  // The keys do not carry the brand either, so the answers given for VW must go before FIAT is
  // tried.
  TAplicacao::RelerParametros_GERProjeto();
  apl->SetMarca("FIAT");
  EXPECT_FALSE(apl->UtilizaGrupoEconomico()) << "brand filter on";
}

TEST_F(AplicacaoParametros, NoAccountingIsReadOnce) {
  // The dealership row may already exist, so the statement updates it or creates it, matched on
  // company and dealership.
  db->Exec(
      "update or insert into GER_REVENDA (EMPRESA, REVENDA, NAO_USA_CONTABILIDADE) values (1, 2, 'S') "
      "matching (EMPRESA, REVENDA)");
  EXPECT_TRUE(apl->NaoUsaContabilidade());
  db->Exec("update GER_REVENDA set NAO_USA_CONTABILIDADE = 'N'");
  // Neither the time passed nor the cleared cache changes the answer, so this value does not live
  // in the parameter cache.
  relogio->AvancaSegundos(100000);
  TAplicacao::RelerParametros_GERProjeto();
  EXPECT_TRUE(apl->NaoUsaContabilidade()) << "kept for the object's lifetime";
}

// ---- VW revision series ----

TEST_F(AplicacaoParametros, VehicleInTheRevisionSeries) {
  // This flagged row belongs to company 1. CH-EDICAO has the same model, year and edition in
  // company 5, so its first answer of false shows that the edition is looked up with the company
  // of the vehicle's own record.
  db->Exec(
      "insert into VEI_MODELO_EDICAO (EMPRESA, MODELO, ANO_MODELO, EDICAO, PROG_REVISAO_SERIE) "
      "values (1, 'GOL', 2024, 'E1', 'S')");
  // This vehicle carries the flag itself, and no edition row exists for E0, so it qualifies
  // without the edition.
  db->Exec(
      "insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, MODELO, ANO_MODELO, EDICAO, PROG_REVISAO_SERIE) values "
      "(1, 'CH-PROPRIO', 'GOL', 2023, 'E0', 'S')");
  db->Exec(
      "insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, MODELO, ANO_MODELO, EDICAO) values "
      "(5, 'CH-EDICAO', 'GOL', 2024, 'E1')");
  db->Exec("insert into VEI_MODELO_EDICAO (EMPRESA, MODELO, ANO_MODELO, EDICAO) values (5, 'GOL', 2024, 'E1')");
  db->Exec(
      "insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, MODELO, ANO_MODELO, EDICAO) values "
      "(1, 'CH-NADA', 'GOL', 2022, 'E1')");
  EXPECT_FALSE(apl->VeiculoValidaRevisaoSerieVW("CH-PROPRIO")) << "P417 inactive";

  TAplicacao::RelerParametros_GERProjeto();
  Projeto("P417", "", "");
  EXPECT_TRUE(apl->VeiculoValidaRevisaoSerieVW("CH-PROPRIO"));
  EXPECT_FALSE(apl->VeiculoValidaRevisaoSerieVW("CH-EDICAO")) << "its edition row (company 5) has no flag";
  // The answer changes without clearing the cache or moving the clock, so the vehicle's flag is
  // read anew at each call; only the project answer is cached.
  db->Exec("update VEI_MODELO_EDICAO set PROG_REVISAO_SERIE = 'S' where EMPRESA = 5");
  EXPECT_TRUE(apl->VeiculoValidaRevisaoSerieVW("CH-EDICAO")) << "across companies, through the edition";
  EXPECT_FALSE(apl->VeiculoValidaRevisaoSerieVW("CH-NADA"));
  EXPECT_FALSE(apl->VeiculoValidaRevisaoSerieVW("X' or '1'='1"));
  EXPECT_FALSE(apl->VeiculoValidaRevisaoSerieVW("CH-PROPRIO-MAIS-LONGO-QUE-A-COLUNA-DO-CHASSI"));
  db->Exec(
      "insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, PROG_REVISAO_SERIE, DTA_VENDA) values "
      "(1, 'CH''Q', 'S', '2024-01-10')");
  EXPECT_TRUE(apl->VeiculoValidaRevisaoSerieVW("CH'Q")) << "the typed chassis is a value, quote and all";
  // From 10 January to 10 June 2024 there are 152 days, about 4.99 months, which falls in the
  // first period.
  EXPECT_TRUE(apl->PeriodoValidoRevisaoSerieVW("CH'Q", 1, EncodeDate(2024, 6, 10)));
  EXPECT_FALSE(apl->PeriodoValidoRevisaoSerieVW("CH'Q", 2, EncodeDate(2024, 6, 10)));
}

TEST_F(AplicacaoParametros, RevisionPeriodsFromTheSaleDate) {
  // CH1 has a first sale date earlier than its sale date, and CH2 has only the sale date. Equal
  // results for both show that the first sale counts when present and the sale date otherwise.
  db->Exec(
      "insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, DTA_VENDA, DTA_PRIMEIRA_VENDA) values "
      "(1, 'CH1', '2023-06-01', '2023-01-10')");
  db->Exec("insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, DTA_VENDA) values (1, 'CH2', '2023-01-10')");
  const TDateTime venda = EncodeDate(2023, 1, 10);
  // Days are divided by 30.4375: 487 gives exactly 16 months and opens the second period, 944
  // gives 31.01 and opens the third, 1400 gives 45.996 and is still inside, 1401 gives 46.03 and
  // is out. The cases fit whole months 0 to 15, 16 to 30 and 31 to 45. Periods 0 and 4 do not
  // exist and are never valid.
  struct {
    int dias;
    int periodo;
    bool valido;
  } casos[] = {
      {0, 1, true},     {487, 1, false}, {487, 2, true},  {487, 3, false},  // 16 months of 30.4375 days
      {486, 1, true},   {486, 2, false},                                    // 15.97 months: still the first
      {930, 2, true},   {944, 2, false}, {944, 3, true},  {1400, 3, true},
      {1401, 3, false}, {100, 4, false}, {100, 0, false},
  };
  for (const char* chassi : {"CH1", "CH2"}) {
    for (const auto& c : casos)
      EXPECT_EQ(apl->PeriodoValidoRevisaoSerieVW(chassi, c.periodo, venda + c.dias), c.valido)
          << chassi << " " << c.dias << " days, period " << c.periodo;
  }
  apl->SetDataProcessamento(venda + 487);
  EXPECT_TRUE(apl->PeriodoValidoRevisaoSerieVW("CH1", 2, 0)) << "the processing date when none is given";
}

TEST_F(AplicacaoParametros, InvalidPeriodMessages) {
  // A sale on the 31st shows how month ends are handled: 15 months later is 30 April 2024, since
  // April has no 31st.
  db->Exec("insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, DTA_VENDA) values (1, 'CH1', '2023-01-31')");
  const TDateTime venda = EncodeDate(2023, 1, 31);
  EXPECT_EQ(apl->RetornaMsgPeriodoInvalidoRevisaoSerieVW("CH1", 1),
            "Data da 1º revisão não está dentro do período valido de " + DateTimeToStr(venda) + " a " +
                DateTimeToStr(EncodeDate(2024, 4, 30)));
  // The end is 30 months from the sale, not 15 from the shortened 30 April, which would give 30
  // July.
  EXPECT_EQ(apl->RetornaMsgPeriodoInvalidoRevisaoSerieVW("CH1", 2),
            "Data da 2º revisão não está dentro do período valido de " + DateTimeToStr(EncodeDate(2024, 4, 30)) +
                " a " + DateTimeToStr(EncodeDate(2025, 7, 31)));
  EXPECT_EQ(apl->RetornaMsgPeriodoInvalidoRevisaoSerieVW("CH1", 3),
            "Data da 3º revisão não está dentro do período valido de " + DateTimeToStr(EncodeDate(2025, 7, 31)) +
                " a " + DateTimeToStr(EncodeDate(2026, 10, 31)));
  EXPECT_TRUE(apl->RetornaMsgPeriodoInvalidoRevisaoSerieVW("CH1", 4).isEmpty());
}

TEST_F(AplicacaoParametros, RevisionRangeOfARequest) {
  // The requests are numbered 1 to 6 in this order. Number 4 names no revision and takes range 3
  // from the one before it. Number 6 has the same text but follows an oil change, so it gets 0 and
  // the search does not go back further.
  const char* descricoes[] = {"PRIMEIRA REVISAO",       "SEGUNDA REVISAO", "terceira revisao",
                              "COMPONENTES DA REVISAO", "TROCA DE OLEO",   "COMPONENTES DA REVISAO"};
  for (int i = 0; i < 6; ++i)
    db->Exec(
        "insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, DES_SOLICITACAO) "
        "values (1, 2, 40, ?, ?)",
        {i + 1, descricoes[i]});
  const std::pair<int, int> casos[] = {{1, 1}, {2, 2}, {3, 3}, {4, 3}, {5, 0}, {6, 0}, {9, 0}};
  for (const auto& [solicitacao, faixa] : casos)
    EXPECT_EQ(apl->RetornaFaixaSolicitacaoRevisaoVW(40, solicitacao), faixa) << solicitacao;
  EXPECT_EQ(apl->RetornaFaixaSolicitacaoRevisaoVW(41, 1), 0) << "another contact";
}

TEST_F(AplicacaoParametros, WebDocumentsFolder) {
  QTemporaryDir web;
  // The "docs" folder does not exist yet, so the method has to create the whole path below the
  // temporary folder.
  apl->SetDirArquivosWeb(web.path() + "/docs/");
  // The result is relative to the configured folder, ends with a slash and names company and
  // dealership as "1.2".
  EXPECT_EQ(apl->VerificaDiretorioWeb(), "DocumentosWeb/1.2/");
  EXPECT_TRUE(QDir(web.path() + "/docs/DocumentosWeb/1.2").exists());
  EXPECT_EQ(apl->VerificaDiretorioWeb(), "DocumentosWeb/1.2/") << "existing folders are fine";
}

}  // namespace
