// The parts picker, messages and objectives module: its datasets bound to the server module's
// providers, the persistent fields it prepares, the apply and audit rules of the message,
// objective and cost tables, and the two computations of its server module.
#include "core/SQLDataSetQuarn.h"
#include "general/dmGeralBD.h"
#include "general/dmGeralBDServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/Field.h"
#include "tests/general/GeralClienteTeste.h"
#include "tests/general/SelPecaTeste.h"

// Runs the module against the test database. A test seeds rows with SQL through the fixture's
// connection, opens one of the module's client datasets, edits, posts or deletes through it, then
// compares the tables with the audit calls collected in Auditorias. The module is built after the
// base fixture is ready and released before the base is torn down. The opening helpers close their
// dataset first, so a test can change the module's settings and call them again to have the
// opening rules run afresh.
class GeralBDTest : public GeralClienteTeste {
 protected:
  // Filled by position from the audit hook as table, key, kind, company, dealership. The first
  // three are all strings, so swapping them would still compile and would show up as failed
  // comparisons in the tests.
  struct TAuditoria {
    QString Tabela, Chave, Tipo;
    int Empresa, Revenda;
  };
  void SetUp() override {
    GeralClienteTeste::SetUp();
    // A skip or a fatal failure in the base SetUp returns from that function alone, so without
    // this check the module would be built on a fixture that is not ready.
    if (IsSkipped() || HasFatalFailure()) return;
    bd = std::make_unique<TdmGeralBD>();
    // The hook replaces the real audit log. It captures this, which outlives the module because
    // TearDown resets bd while the fixture still exists. The kind is the third string: "I" for
    // insertion, "A" for a change, "E" for a deletion.
    bd->GravaLogAlteracao = [this](TDataSet&, const QString& t, const QString& c, const QString& k, int e, int r) {
      Auditorias.push_back({t, c, k, e, r});
    };
  }
  void TearDown() override {
    // The module goes first, while whatever the base fixture set up for it is still there.
    bd.reset();
    GeralClienteTeste::TearDown();
  }
  // The sender comes before the addressee, and the subject is fixed. No user is created here, so a
  // test that checks a sender's or addressee's login must insert that user itself.
  void Mensagem(const char* quando, int origem, int destino, const char* situacao) {
    db->Exec(
        "insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO, SITUACAO) values "
        "(?, ?, ?, 'OI', ?)",
        {QDateTime::fromString(QString::fromLatin1(quando), Qt::ISODate), origem, destino,
         QString::fromLatin1(situacao)});
  }
  TClientDataSet& AbreRecebidas(int usuario) {
    TClientDataSet& cds = *bd->cdsMensagemRec;
    cds.Close();
    // Clearing before creating keeps a second call from stacking another DataIni and Usuario on
    // the first pair. The start date is 1 January 2026, so the messages seeded in March 2026 fall
    // inside the period.
    cds.Params().Clear();
    cds.Params().CreateParam(ftTimeStamp, "DataIni").SetValue(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    cds.Params().CreateParam(ftInteger, "Usuario").SetAsInteger(usuario);
    cds.Open();
    return cds;
  }
  TClientDataSet& AbreObjetivos() {
    TClientDataSet& cds = *bd->cdsObjetivoDepartamento;
    cds.Close();
    // With no objective stored for company 1 the dataset still opens with its fields, which lets a
    // test append the first row.
    cds.SetCommandText("select * from GER_OBJETIVO_DEPARTAMENTO where EMPRESA = 1");
    cds.Open();
    return cds;
  }
  // The picker list as a picker form opens it: the company's parts priced in the session's
  // dealership, in the list's own shape, through the module (its before-open and per-row rules).
  TClientDataSet& AbreSelPeca() {
    TClientDataSet& cds = *bd->cdsSelPeca;
    cds.Close();
    cds.SetCommandText(ComandoSelPeca(1, 2));
    cds.Open();
    return cds;
  }
  // A part needs both rows to be listed: the company's stock item, which carries the price, and
  // its record in dealership 2. The book quantity is zero, so any available stock a test expects
  // must come from a PEC_ITEM_AREA row of its own.
  void Peca(int item, double preco) {
    db->Exec(
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, DES_ITEM_ESTOQUE, "
        "PRECO_PUBLICO_ATUAL) values (1, ?, ?, 'PECA', ?)",
        {item, QString::number(item), preco});
    db->Exec("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL) values (1, 2, ?, 0)", {item});
  }
  std::unique_ptr<TdmGeralBD> bd;
  std::vector<TAuditoria> Auditorias;
};

TEST_F(GeralBDTest, DataSetsLigadosAosProvedoresDoServidor) {
  // The global pointer must be the server module this data module owns, so that code reaching it
  // through the global and code reaching it through the component talk to the same providers.
  ASSERT_EQ(dmGeralBDServer, dynamic_cast<TdmGeralBDServer*>(bd->FindComponent("dmGeralBDServer")));
  struct Caso {
    TClientDataSet* DataSet;
    const char* Provedor;  // "" = none
  };
  // The pairs are written out because they cannot be derived from the dataset names: two of the
  // datasets begin with sds, and cdsPrecoRegiao has no provider. The comparison is case sensitive.
  const Caso casos[] = {{bd->cdsRevenda, "dspRevenda"},
                        {bd->cdsDetPeca, "dspDetPeca"},
                        {bd->cdsSelPeca, "dspSelPeca"},
                        {bd->cdsKitCon, "dspKitCon"},
                        {bd->cdsMensagemEnv, "dspMensagemEnv"},
                        {bd->cdscustoRentabilidade, "dspCustoRentabilidade"},
                        {bd->cdsCustoRentabilidadeLote, "dspCustoRentabilidadeLote"},
                        {bd->sdsMensagemRec2, "dspMensagemRec2"},
                        {bd->sdsAux, "dspAux"},
                        {bd->cdsPrecoRegiao, ""}};
  for (const Caso& c : casos) {
    const TDataSetProvider* p = c.DataSet->Provider();
    // A missing provider is read as an empty name, so a lost binding is reported as a mismatch
    // with the dataset's name, not as a crash on a null pointer.
    EXPECT_EQ(p ? p->Name() : QString(), QString::fromLatin1(c.Provedor)) << c.DataSet->Name().toStdString();
  }
  EXPECT_EQ(bd->sdsAux->Tecnologia(), tClientServer);
}

TEST_F(GeralBDTest, MensagensComCamposPreparadosUmaSoVez) {
  db->Exec("insert into GER_USUARIO (USUARIO, NOME, LOGIN) values (8, 'BIA', 'bia')");
  // Two messages go to user 7 and one leaves from him, so his received list must have 2 rows and
  // his sent list 1. The situations differ so that the two received rows can be told apart.
  Mensagem("2026-03-01T10:00:00", 8, 7, "N");
  Mensagem("2026-03-02T10:00:00", 8, 7, "S");
  Mensagem("2026-03-03T10:00:00", 7, 8, "N");
  TClientDataSet& cds = AbreRecebidas(7);
  EXPECT_TRUE(bd->dtsspreparados);
  ASSERT_EQ(cds.RecordCount(), 2);
  // The count after the first open is the baseline. Persistent fields stay in the dataset when it
  // closes, so preparing them again on a later open would add duplicates.
  const int campos = cds.FieldCount();
  ASSERT_TRUE(cds.FindField("LIDA"));
  ASSERT_TRUE(cds.FindField("ENVIADOPOR"));
  EXPECT_EQ(cds.FieldByName("ASSUNTO")->DisplayLabel(), "Assunto");
  EXPECT_EQ(cds.FieldByName("DTA_MENSAGEM")->DisplayLabel(), "Data/Hora");
  // The rows are found by situation, so the test does not depend on the order of the list. LIDA
  // must follow SITUACAO: "N" gives "N" and "S" gives "S".
  ASSERT_TRUE(cds.Locate("SITUACAO", QVariant("N")));
  EXPECT_EQ(cds.FieldByName("LIDA")->AsString(), "N");
  EXPECT_EQ(cds.FieldByName("ENVIADOPOR")->AsString(), "bia");
  ASSERT_TRUE(cds.Locate("SITUACAO", QVariant("S")));
  EXPECT_EQ(cds.FieldByName("LIDA")->AsString(), "S");
  AbreRecebidas(7);
  EXPECT_EQ(cds.FieldCount(), campos) << "no second set of fields";
  // A direct call after the fields are prepared must change nothing, just like the second open
  // above.
  bd->PreparaCampos();
  EXPECT_EQ(cds.FieldCount(), campos);
  TClientDataSet& env = *bd->cdsMensagemEnv;
  // This dataset has not been opened yet in the test, so its parameters are created without
  // clearing. The one message sent by 7 went to 8, hence the login "bia" as addressee.
  env.Params().CreateParam(ftTimeStamp, "DataIni").SetValue(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
  env.Params().CreateParam(ftInteger, "Usuario").SetAsInteger(7);
  env.Open();
  EXPECT_EQ(env.RecordCount(), 1);
  ASSERT_TRUE(env.FindField("ENVIADOPARA"));
  EXPECT_EQ(env.FieldByName("ENVIADOPARA")->AsString(), "bia");
}

TEST_F(GeralBDTest, MensagemEditadaAuditadaEExcluidaComAChaveAntiga) {
  Mensagem("2026-03-01T10:00:00", 8, 7, "N");
  TClientDataSet& cds = AbreRecebidas(7);
  ASSERT_EQ(cds.RecordCount(), 1);
  // The key is the date as the field writes it, then the sender and the addressee. It is taken now
  // because the row is gone by the time the deletion's audit is compared with it.
  const QString chave = cds.FieldByName("DTA_MENSAGEM")->AsString() + "-8-7";
  cds.Edit();
  cds.FieldByName("SITUACAO")->SetAsString("S");
  cds.Post();
  ASSERT_EQ(Auditorias.size(), 1u);
  EXPECT_EQ(Auditorias[0].Tipo, "A");
  EXPECT_EQ(Auditorias[0].Tabela, "GER_MENSAGEM");
  EXPECT_EQ(Auditorias[0].Chave, chave);
  EXPECT_EQ(Auditorias[0].Empresa, -1);
  // The audit is recorded at Post although the change is still pending, so a message edit reaches
  // the table with the explicit ApplyUpdates that follows.
  EXPECT_EQ(cds.ChangeCount(), 1) << "posted messages are applied by the forms";
  cds.ApplyUpdates(0);

  // Unlike an edit, a deletion is applied at once: the table is empty with no ApplyUpdates call.
  // The audit must still name the deleted row, with the same key as the edit, although the dataset
  // no longer has it.
  cds.Delete();
  EXPECT_EQ(db->Scalar("select count(*) from GER_MENSAGEM").toInt(), 0);
  ASSERT_EQ(Auditorias.size(), 2u);
  EXPECT_EQ(Auditorias[1].Tipo, "E");
  EXPECT_EQ(Auditorias[1].Chave, chave);
}

TEST_F(GeralBDTest, ExclusaoRecusadaDesfazSemAuditar) {
  Mensagem("2026-03-01T10:00:00", 8, 7, "N");
  TClientDataSet& cds = AbreRecebidas(7);
  db->Exec("delete from GER_MENSAGEM");  // someone else removed it: the delete finds no row
  cds.Delete();
  // The failed deletion must not stay pending, or a later apply would try it again. Undoing it is
  // also what brings the row back to the list, and the audit is left out because nothing was
  // deleted.
  EXPECT_EQ(cds.ChangeCount(), 0);
  EXPECT_EQ(cds.RecordCount(), 1) << "the row comes back";
  EXPECT_TRUE(Auditorias.empty());
}

TEST_F(GeralBDTest, ObjetivoSemChaveCompletaNaoGrava) {
  TClientDataSet& cds = AbreObjetivos();
  // The mask splits the six digits of year and month, so 202603 is shown as 2026/03.
  EXPECT_EQ(cds.FieldByName("ANO_MES")->DisplayFormat(), "0000/00");
  EXPECT_EQ(cds.FieldByName("VAL_OBJETIVO_PECAS")->DisplayFormat(), "###,###,##0.00");
  cds.Append();
  cds.FieldByName("EMPRESA")->SetAsInteger(1);
  cds.FieldByName("REVENDA")->SetAsInteger(2);
  cds.FieldByName("DEPARTAMENTO")->SetAsInteger(10);
  // ANO_MES, the last part of the key, is still empty, so Post aborts before anything is written.
  // The dataset stays in insert with the typed values, which lets the test add the month and post
  // the same row below.
  EXPECT_THROW(cds.Post(), EAbort);
  EXPECT_EQ(cds.State(), dsInsert);
  EXPECT_TRUE(Auditorias.empty());

  cds.FieldByName("ANO_MES")->SetAsInteger(202603);
  cds.FieldByName("VAL_OBJETIVO_PECAS")->SetAsFloat(1000);
  cds.Post();
  // Objectives are applied by Post itself, unlike messages, so no change is left pending.
  EXPECT_EQ(cds.ChangeCount(), 0);
  EXPECT_EQ(db->Scalar("select VAL_OBJETIVO_PECAS from GER_OBJETIVO_DEPARTAMENTO where EMPRESA = 1 and REVENDA = 2 "
                       "and DEPARTAMENTO = 10 and ANO_MES = 202603")
                .toDouble(),
            1000);
  ASSERT_EQ(Auditorias.size(), 1u);
  EXPECT_EQ(Auditorias[0].Tipo, "I");
  EXPECT_EQ(Auditorias[0].Tabela, "GER_OBJETIVO_DEPARTAMENTO");
  // Company, dealership, department and month, in that order.
  EXPECT_EQ(Auditorias[0].Chave, "1-2-10-202603");

  cds.Edit();
  cds.FieldByName("VAL_OBJETIVO_PECAS")->SetAsFloat(1500);
  cds.Post();
  EXPECT_EQ(Auditorias.back().Tipo, "A");
  EXPECT_EQ(db->Scalar("select VAL_OBJETIVO_PECAS from GER_OBJETIVO_DEPARTAMENTO").toDouble(), 1500);

  // The deletion too is applied at once, and its audit carries the key of the row that was
  // removed.
  cds.Delete();
  EXPECT_EQ(db->Scalar("select count(*) from GER_OBJETIVO_DEPARTAMENTO").toInt(), 0);
  EXPECT_EQ(Auditorias.back().Tipo, "E");
  EXPECT_EQ(Auditorias.back().Chave, "1-2-10-202603");
}

TEST_F(GeralBDTest, CustoPorLoteExigeOLoteAntesDoMes) {
  TClientDataSet& cds = *bd->cdsCustoRentabilidadeLote;
  cds.SetCommandText("select * from GER_CUSTO_RENTABILIDADE_LOTE where EMPRESA = 1");
  cds.Open();
  EXPECT_EQ(cds.FieldByName("PERCENTUAL")->DisplayFormat(), "##,##0");
  cds.Append();
  // The four columns get the same value because the check is about presence. LOTE_ECONOMICO is
  // left empty, and that alone must stop the Post.
  for (const char* n : {"EMPRESA", "REVENDA", "DEPARTAMENTO", "ANO_MES"}) cds.FieldByName(n)->SetAsInteger(1);
  EXPECT_THROW(cds.Post(), EAbort);
  cds.FieldByName("LOTE_ECONOMICO")->SetAsInteger(4);
  cds.Post();
  // The lot comes last in the audit key: four ones, then 4.
  EXPECT_EQ(Auditorias.back().Chave, "1-1-1-1-4");
  EXPECT_EQ(Auditorias.back().Tabela, "GER_CUSTO_RENTABILIDADE_LOTE");
  EXPECT_EQ(db->Scalar("select count(*) from GER_CUSTO_RENTABILIDADE_LOTE").toInt(), 1);
  // A refused write leaves the row in edit for correction.
  cds.Append();
  for (const char* n : {"EMPRESA", "REVENDA", "DEPARTAMENTO", "ANO_MES"}) cds.FieldByName(n)->SetAsInteger(1);
  cds.FieldByName("LOTE_ECONOMICO")->SetAsInteger(4);  // same key: refused
  // The key is complete this time, so the required-field check passes and it is the database that
  // refuses the duplicate. Post does not throw here. The sign of the refusal is the state, dsEdit
  // where a successful Post would leave dsBrowse.
  cds.Post();
  EXPECT_EQ(cds.State(), dsEdit);
  cds.Cancel();
  // Cancelling must also drop the refused insertion, otherwise the next apply would send the
  // duplicate again.
  EXPECT_EQ(cds.ChangeCount(), 0);
}

TEST_F(GeralBDTest, AcrescimoDaPartilhaPorUF) {
  // The dealership has to opt in with this flag. The end of the test turns it off and expects the
  // same SP row to give nothing.
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, USAR_PER_ACRESCIMO_PARTILHA) values (1, 2, 'S')");
  db->Exec("insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO) values (1, 2, 6102)");
  const char* ufs =
      "insert into FAT_CFOP_UF (EMPRESA, REVENDA, CODFISCAL_OPERACAO, UF, ALIQ_ICMS_UF_DESTINO, "
      "ALIQ_ICMS_UF_ENVOLVI, PER_ACRESCIMO_PARTILHA) values (1, 2, 6102, ?, ?, ?, ?)";
  // The surcharge applies when the two rates are both above zero and differ: 18 against 12 gives
  // SP its 3.5.
  db->Exec(ufs, {"SP", 18.0, 12.0, 3.5});
  db->Exec(ufs, {"RJ", 12.0, 12.0, 9.0});  // same rates: out
  db->Exec(ufs, {"MG", 18.0, 0.0, 7.0});   // a rate of zero: no surcharge
  struct Caso {
    const char* UF;
    double Esperado;
  };
  // PR has no row for this CFOP, which must behave like a state without surcharge.
  const Caso casos[] = {{"SP", 3.5}, {"RJ", -1}, {"MG", -1}, {"PR", -1}};
  for (const Caso& c : casos) {
    // The method leaves the variable alone when there is no surcharge. Starting at -1 tells "not
    // written" apart from a written zero.
    double pct = -1;
    bd->RetornaPercAcrePartilha(6102, c.UF, pct);
    EXPECT_DOUBLE_EQ(pct, c.Esperado) << c.UF;
  }
  db->Exec("update GER_REVENDA set USAR_PER_ACRESCIMO_PARTILHA = 'N'");
  double pct = -1;
  bd->RetornaPercAcrePartilha(6102, "SP", pct);
  EXPECT_DOUBLE_EQ(pct, -1);
}

TEST_F(GeralBDTest, ValoresDoSeletorDePecas) {
  // Part 100 has stock worth 50 for 4 units, which gives the average of 12.5 used further down.
  // Class A/X has no replenishment model, while the B/Y class of part 200 has one.
  db->Exec(
      "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, CLASS_ABC, CLASS_XYZ, VAL_ESTOQUE, "
      "QTD_CONTABIL) values (1, 2, 100, 'A', 'X', 50, 4)");
  db->Exec(
      "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, CLASS_ABC, CLASS_XYZ) values "
      "(1, 2, 200, 'B', 'Y')");
  db->Exec(
      "insert into PEC_MODELO_REPOSICAO (EMPRESA, CLASS_ABC, CLASS_XYZ, GIRO_IDEAL, PRAZO_ENTREGA) values "
      "(1, 'B', 'Y', 6.5, 12)");
  db->Exec(
      "insert into PEC_ITEM_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, ITEM_ESTOQUE, PRECO_PROMOCAO) values "
      "(1, 2, 31, 100, 77.7)");
  // The values start as nonsense, so that a result left untouched can be told from one that was
  // computed.
  double giro = 9, real = 9, custo = 9, disp = 9;
  int prazo = 9;
  QString classe = "?", promo = "?";
  // Only the class part: the substitute's class, the price values untouched.
  bd->AtualizaSelPeca(giro, real, custo, disp, prazo, classe, promo, 100, 200, true, "", "", 0, 0, 0, 0, 10, false, 0,
                      -1);
  EXPECT_EQ(classe, "BY");
  EXPECT_DOUBLE_EQ(giro, 6.5);
  EXPECT_EQ(prazo, 12);
  EXPECT_EQ(promo, "N");
  EXPECT_DOUBLE_EQ(real, 9);
  EXPECT_DOUBLE_EQ(custo, 9);

  // Promotions in order: the first that prices the part wins.
  bd->AtualizaSelPeca(giro, real, custo, disp, prazo, classe, promo, 100, 0, false, "", "30\n31\n", 0, 0, 0, 0, 10,
                      false, 0, -1);
  EXPECT_EQ(classe, "AX");
  EXPECT_DOUBLE_EQ(giro, 0);  // no replenishment model for A/X
  EXPECT_EQ(promo, "S");
  EXPECT_DOUBLE_EQ(real, 77.7);

  // No price: the average stock value.
  bd->AtualizaSelPeca(giro, real, custo, disp, prazo, classe, promo, 100, 0, false, "", "", 0, 0, 0, 0, 0, false, 0,
                      -1);
  EXPECT_DOUBLE_EQ(real, 12.5);
  // With this menu as the last one called, the stock average is not used and the price stays zero.
  apl->SetUltimoMenuChamado(83100);
  bd->AtualizaSelPeca(giro, real, custo, disp, prazo, classe, promo, 100, 0, false, "", "", 0, 0, 0, 0, 0, false, 0,
                      -1);
  EXPECT_DOUBLE_EQ(real, 0);

  // Price policies of the session: the origin percentage first, then the one in force.
  apl->SetUltimoMenuChamado(0);
  apl->SetUsa_Politica_Preco(true);
  apl->SetPolitica_Atual(2);
  apl->SetPolitica_2(0.10);
  // The price is rounded to cents before the policy is applied: 10.005 becomes 10.01, and 10% on
  // top gives 11.011, which is not rounded again. The final -1 stands for no origin percentage.
  bd->AtualizaSelPeca(giro, real, custo, disp, prazo, classe, promo, 100, 0, false, "V", "", 0, 0, 0, 0, 10.005, false,
                      0, -1);
  EXPECT_NEAR(real, 11.011, 1e-9);  // 10.01 + 10%
  bd->AtualizaSelPeca(giro, real, custo, disp, prazo, classe, promo, 100, 0, false, "G", "", 0, 5, 0, 0, 10.01, false,
                      0, -1);
  EXPECT_DOUBLE_EQ(real, 10.51);  // 10.01 + 0.5005 rounded
  // Both percentages are given: 5% would make 10.50, the origin's 20% makes 12.
  bd->AtualizaSelPeca(giro, real, custo, disp, prazo, classe, promo, 100, 0, false, "G", "", 0, 5, 0, 0, 10, false, 0,
                      20);
  EXPECT_DOUBLE_EQ(real, 12);  // the origin's 20% wins
}

TEST_F(GeralBDTest, DisponivelNegativoApareceComoZero) {
  db->Exec("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL) values (1, 2, 100, 3)");
  db->Exec("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL) values (1, 3, 100, 1)");
  db->Exec(
      "insert into PEC_ITEM_AREA (EMPRESA, REVENDA, ITEM_ESTOQUE, AREA, DISPONIVEL) values (1, 2, 100, 'BALCAO', "
      "1234.5)");
  db->Exec(
      "insert into PEC_ITEM_AREA (EMPRESA, REVENDA, ITEM_ESTOQUE, AREA, DISPONIVEL) values (1, 3, 100, 'BALCAO', "
      "-2)");
  TClientDataSet& cds = *bd->cdsRevenda;
  // The parameters come from the server's query. Without this call ParamByName would have nothing
  // to find.
  cds.FetchParams();
  cds.Params().ParamByName("Empresa").SetAsInteger(1);
  cds.Params().ParamByName("Item_Estoque").SetAsInteger(100);
  cds.Open();
  ASSERT_EQ(cds.RecordCount(), 2);
  TField& disponivel = *cds.FieldByName("DISPONIVEL");
  // The handlers are called directly here and return the text for the current row. The reference
  // stays good after Next because a field reads whatever row the cursor is on.
  EXPECT_EQ(bd->cdsRevendaDISPONIVELGetText(disponivel), "1.234,500");
  cds.Next();
  EXPECT_EQ(bd->cdsRevendaDISPONIVELGetText(disponivel), "0,000");
  // The field passed in holds -2, yet the text is 1,00: the handler takes the value from another
  // column of the same row.
  EXPECT_EQ(bd->cdsSelPecaPRC_CUSTOGetText(disponivel), "1,00");  // QTD_CONTABIL of the row: 1
}

// The lists show the available counter stock through their fields' own texts, as a grid reads
// them: the stock list after it opens, the alternatives (a calculated field) as well.
TEST_F(GeralBDTest, ListasMostramODisponivelPeloTextoDoCampo) {
  db->Exec("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB) values (1, 100, 'A-100')");
  db->Exec("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB) values (1, 200, 'B-200')");
  // Part 200 is the alternative of part 100. Their stocks differ, 1234.5 and -2, so the text shown
  // tells which of the two parts was read.
  db->Exec("insert into PEC_ITEM_ALTERNATIVO (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_REFERENCIADO) values (1, 100, 200)");
  db->Exec("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL) values (1, 2, 100, 3)");
  db->Exec("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL) values (1, 2, 200, 5)");
  db->Exec(
      "insert into PEC_ITEM_AREA (EMPRESA, REVENDA, ITEM_ESTOQUE, AREA, DISPONIVEL) values (1, 2, 100, 'BALCAO', "
      "1234.5)");
  db->Exec(
      "insert into PEC_ITEM_AREA (EMPRESA, REVENDA, ITEM_ESTOQUE, AREA, DISPONIVEL) values (1, 2, 200, 'BALCAO', -2)");
  TClientDataSet& revendas = *bd->cdsRevenda;
  revendas.FetchParams();
  revendas.Params().ParamByName("Empresa").SetAsInteger(1);
  revendas.Params().ParamByName("Item_Estoque").SetAsInteger(100);
  revendas.Open();
  ASSERT_EQ(revendas.RecordCount(), 1);
  // DisplayText goes through the handler attached to the field, so this also proves that the
  // handler is connected, which the direct calls of the previous test cannot show.
  EXPECT_EQ(revendas.FieldByName("DISPONIVEL")->DisplayText(), "1.234,500");
  revendas.Close();

  TClientDataSet& alternativas = *bd->cdsAlternativa;
  alternativas.FetchParams();
  alternativas.Params().ParamByName("Empresa").SetAsInteger(1);
  alternativas.Params().ParamByName("Item_Estoque").SetAsInteger(100);
  alternativas.Open();
  ASSERT_EQ(alternativas.RecordCount(), 1);
  // A value worked out for the part asked for, 100, would read 1.234,500 here.
  EXPECT_EQ(alternativas.FieldByName("DISPONIVEL")->DisplayText(), "0,000");  // part 200: -2
  alternativas.Close();
}

// The picker list opened with the server's own command: the persistent fields the module gives it
// (origin, situation, the maker's list flag among them) are all there, the list is empty.
TEST_F(GeralBDTest, SeletorDePecasAbreComOComandoDoServidor) {
  TClientDataSet& cds = *bd->cdsSelPeca;
  cds.Close();
  cds.SetCommandText(QString());
  // A persistent field with no matching column in the command's result would make Open fail, so
  // opening without an exception already checks the field list against the server's query.
  ASSERT_NO_THROW(cds.Open());
  EXPECT_EQ(cds.RecordCount(), 0);
  for (const char* campo : {"ORIGEM_PECA", "SITUACAO", "DRT_MBB", "TEM_PROMOCAO", "DISPONIVEL", "PRECO_REAL"})
    EXPECT_NE(cds.FindField(QLatin1String(campo)), nullptr) << campo;
  cds.Close();
}

// Each row of the picker list carries what was worked out for it: the promotion flag "S" with the
// promotional price for a part in a promotion of the day valid for the sale's department, "N"
// with the part's own price for one whose promotion is another department's or has ended, and
// the part's available counter stock. The current row and the rows a grid reads in place alike.
TEST_F(GeralBDTest, SeletorDePecasMostraAPromocaoEODisponivelDeCadaLinha) {
  // The date and the department have to be set before the list opens, because the promotions in
  // force are picked at that moment.
  apl->SetDataProcessamento(EncodeDate(2026, 3, 10));
  bd->sPbDeptoPromo = "5";
  const char* promocao =
      "insert into PEC_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, DTA_INICIO, DTA_FIM, DEPARTAMENTOS_VALIDADE) values "
      "(1, 2, ?, ?, ?, ?)";
  // The departments are stored as a list of quoted codes, so department 5 is matched inside "'3',
  // '5'".
  db->Exec(promocao, {31, QDate(2026, 3, 1), QDate(2026, 3, 31), "'3', '5'"});
  db->Exec(promocao, {32, QDate(2026, 3, 1), QDate(2026, 3, 31), "'3'"});      // another department
  db->Exec(promocao, {33, QDate(2026, 2, 1), QDate(2026, 3, 9), "'3', '5'"});  // ended the day before
  const char* itemPromocao =
      "insert into PEC_ITEM_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, ITEM_ESTOQUE, PRECO_PROMOCAO) values (1, 2, ?, ?, ?)";
  db->Exec(itemPromocao, {31, 100, 77.7});
  // The promotional prices of parts 200 and 300, 30 and 20, are below their own 40 and 25, so a
  // promotion accepted by mistake would change PRECO_REAL as well as the flag.
  db->Exec(itemPromocao, {32, 200, 30.0});
  db->Exec(itemPromocao, {33, 300, 20.0});
  const struct {
    int Item;
    double Preco;
    const char* TemPromocao;
    double PrecoReal;
    const char* TextoPreco;
    double Disponivel;
  } casos[] = {
      {100, 90.0, "S", 77.7, "77,70", 4.0}, {200, 40.0, "N", 40.0, "40,00", 0.0}, {300, 25.0, "N", 25.0, "25,00", 2.5}};
  // Part 200 gets no counter stock row below, so its available stock must come out as zero and not
  // as an empty value or an error.
  for (const auto& c : casos) Peca(c.Item, c.Preco);
  db->Exec(
      "insert into PEC_ITEM_AREA (EMPRESA, REVENDA, ITEM_ESTOQUE, AREA, DISPONIVEL) values (1, 2, 100, 'BALCAO', 4)");
  db->Exec(
      "insert into PEC_ITEM_AREA (EMPRESA, REVENDA, ITEM_ESTOQUE, AREA, DISPONIVEL) values (1, 2, 300, 'BALCAO', "
      "2.5)");

  TClientDataSet& cds = AbreSelPeca();
  ASSERT_EQ(cds.RecordCount(), 3);
  // The list of promotions is cut down to those that qualify when the dataset opens, before the
  // rows are worked out.
  EXPECT_EQ(bd->Promocoes, QStringList({"31"}));
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Item);
    ASSERT_TRUE(cds.Locate("ITEM_ESTOQUE", QVariant(c.Item)));
    EXPECT_EQ(cds.FieldByName("TEM_PROMOCAO")->AsString(), QLatin1String(c.TemPromocao));
    EXPECT_NEAR(cds.FieldByName("PRECO_REAL")->AsFloat(), c.PrecoReal, 1e-9);
    EXPECT_EQ(cds.FieldByName("PRECO_REAL")->DisplayText(), QLatin1String(c.TextoPreco));
    EXPECT_NEAR(cds.FieldByName("DISPONIVEL")->AsFloat(), c.Disponivel, 1e-9);
    EXPECT_DOUBLE_EQ(cds.FieldByName("PRECO_ACRESCIMO_PARTILHA")->AsFloat(), 0);
  }
  // Read in place, the cursor on the last row.
  EXPECT_EQ(cds.Lookup("ITEM_ESTOQUE", {100}, "TEM_PROMOCAO").toString(), "S");
  EXPECT_EQ(cds.Lookup("ITEM_ESTOQUE", {200}, "TEM_PROMOCAO").toString(), "N");
  EXPECT_NEAR(cds.Lookup("ITEM_ESTOQUE", {100}, "DISPONIVEL").toDouble(), 4.0, 1e-9);
  cds.Close();
}

// An interstate sale with the buyer away (presence 2) whose CFOP goes to another state shows the
// price raised by the state's surcharge in PRECO_ACRESCIMO_PARTILHA and prices the part with it;
// with the buyer present (1), or a CFOP of the state itself, the row keeps the list's zero.
TEST_F(GeralBDTest, SeletorDePecasMostraOPrecoComOAcrescimoDaPartilha) {
  apl->SetUFRevenda("SC");
  db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, UF, USAR_PER_ACRESCIMO_PARTILHA) values (1, 2, 'SC', 'S')");
  // There is no column list, so the values depend on the column order of the table. The
  // transaction A01 set on the module below leads through this row to CFOP 6102.
  db->Exec("insert into FAT_TRANSACAO_CFOP values (1, 1, 2, 'A01', 'F', null, null, 6102)");
  db->Exec(
      "insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, IDENT_DESTINO) values "
      "(1, 2, 6102, '2')");
  db->Exec(
      "insert into FAT_CFOP_UF (EMPRESA, REVENDA, CODFISCAL_OPERACAO, UF, ALIQ_ICMS_UF_DESTINO, "
      "ALIQ_ICMS_UF_ENVOLVI, PER_ACRESCIMO_PARTILHA) values (1, 2, 6102, 'SP', 18, 12, 3.5)");
  Peca(100, 100.0);
  bd->sPbUFCLiente = "SP";
  bd->sPbTipoTransacao = "A01";
  // The surcharge is 3.5% of 100, hence 103.5. Presence 9 and destination "3" count like presence
  // 2 and destination "2". The last two cases each break one of the two conditions, and the part
  // keeps its price of 100.
  const struct {
    int Presenca;
    const char* Destino;
    double Acrescimo, PrecoReal;
  } casos[] = {{2, "2", 103.5, 103.5}, {9, "3", 103.5, 103.5}, {1, "2", 0, 100.0}, {2, "1", 0, 100.0}};
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << c.Presenca << "/" << c.Destino);
    bd->iPbIndicadorPresenca = c.Presenca;
    // The destination is changed in the table, so the list has to be opened again for the rows to
    // be worked out with it.
    db->Exec("update FAT_CODFISCAL_OPERACAO set IDENT_DESTINO = ?", {QString::fromLatin1(c.Destino)});
    TClientDataSet& cds = AbreSelPeca();
    ASSERT_EQ(cds.RecordCount(), 1);
    EXPECT_NEAR(cds.FieldByName("PRECO_ACRESCIMO_PARTILHA")->AsFloat(), c.Acrescimo, 1e-9);
    EXPECT_NEAR(cds.FieldByName("PRECO_REAL")->AsFloat(), c.PrecoReal, 1e-9);
    cds.Close();
  }
}
