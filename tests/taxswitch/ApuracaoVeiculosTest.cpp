// The vehicles run on a real embedded database, over the hand-worked fixture of
// ApuracaoVeiculosTeste.h: the trial run's files and figures, the definitive run's cost rewrites
// and adjustment invoice (non-printable, and printable issued through scripted NF-e services),
// a forced failure that leaves every table as it was, and the edge cases of the run.
#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/ui/ScriptedDialogs.h"
#include "taxswitch/ApuracaoVeiculos.h"
#include "taxswitch/ArquivosApuracao.h"
#include "taxswitch/ConsultaApuracao.h"
#include "taxswitch/EmissorNotaAjustePadrao.h"
#include "taxswitch/ExecucaoApuracao.h"
#include "taxswitch/GuardaApuracao.h"
#include "taxswitch/NotaAjuste.h"
#include "taxswitch/ServicosNFeAjuste.h"
#include "tests/taxswitch/ApuracaoVeiculosTeste.h"

namespace apuracao_veiculos_test {

// The NF-e services of a printable invoice, answering as a working authority would: the
// generation leaves a FAT_MOVIMENTO_NFE row in the invoice's transaction, the transmission
// authorises.
class TServicosVeiculos : public TServicosNFeAjuste {
 public:
  // Keeps a reference to the test's connection, not a copy, so the connection must outlive this
  // object; TearDown destroys the services before the base fixture closes down.
  explicit TServicosVeiculos(TdmConexao& c) : Con(c) {}
  // The increment comes before the addition, so a fresh object hands out 501 first, then 502, and
  // a number does not repeat within one test.
  int ProximaRequisicaoNFe() override { return ++Requisicoes + 500; }
  bool IntegraContabilidade(int, QString&) override { return true; }
  QString CodigoMD5() override { return "MD5"; }
  bool BuscaEmpresaDesenvolvedora(TEmpresaDesenvolvedoraNFe& D, QString&) override {
    D.Cnpj = "11222333000181";
    return true;
  }
  // Records the request, reads the invoice back through the run's own connection, and inserts the
  // NF-e row there. Because it shares that connection, it sees the invoice while its transaction
  // is still uncommitted, and whatever it reads is the state at the moment of generation.
  bool GeraNFeletronica(const TGeracaoNFeAjuste& P, QString& Status, QString& Descricao) override {
    Pedidos << P;
    // What the generation reads of the invoice: its header totals and vehicle lines.
    QSqlQuery q(Con.SQLConnection->Database());
    q.prepare(
        "select TOT_NOTA_FISCAL from FAT_MOVIMENTO_CAPA where EMPRESA = ? and REVENDA = ? and NUMERO_NOTA_FISCAL = ? "
        "and TIPO_TRANSACAO = ?");
    q.addBindValue(P.Empresa);
    q.addBindValue(P.Revenda);
    q.addBindValue(P.NroNota);
    q.addBindValue(P.TipoTransacao);
    // If the header is missing or the query fails, nothing is appended and the call still
    // succeeds. The tests compare the whole list, so an absent total shows up as a shorter list
    // instead of passing as a zero.
    if (q.exec() && q.next()) TotaisGerados << q.value(0).toDouble();
    // The series written here is the constant 'GER', not P.Serie. The tests count the rows of this
    // table and do not look at the series.
    Con.ExecutaDML(QString("insert into FAT_MOVIMENTO_NFE (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR) values (%1, %2, %3, 'GER', 'AJV', 0)")
                       .arg(P.Empresa)
                       .arg(P.Revenda)
                       .arg(P.NroNota));
    Status = "1";
    Descricao = "Gerada";
    return true;
  }
  // The access key is built from the invoice number, for example CHAVE7 for invoice 7, so a test
  // can tie a printed DANFE back to the invoice that was transmitted.
  bool EnviaNfe(int, int NroNota, const QString&, const QString&, TRetornoEnvioNFe& R) override {
    Enviadas << NroNota;
    R = {"100", "Autorizado o uso da NF-e", "A", "", QString("CHAVE%1").arg(NroNota), QByteArray("<nfeProc/>")};
    return true;
  }
  bool RetornaNomeEmailCliente(int, QString& Nome, QString& Emails, QString& Primeiro) override {
    Nome = "REVENDA";
    Emails = Primeiro = "fiscal@revenda.com.br";
    return true;
  }
  bool Utiliza4DecimaisPecas(int, int) override { return false; }
  bool EnviaEmailNFe(const TEmailNFeAjuste&, QString&) override { return true; }
  // Stores the key it receives, which shows that the key returned by the transmission reached the
  // printing step.
  bool ImprimeDanfe(int, int, const QString& Chave, const QByteArray&, bool, QString&) override {
    Danfes << Chave;
    return true;
  }
  void Aguarde(bool, const QString&) override {}

  TdmConexao& Con;
  int Requisicoes = 0;
  // These lists grow in call order across all runs of a test and are not cleared by Executa. An
  // empty list therefore means no run of the test so far has reached that service.
  QList<TGeracaoNFeAjuste> Pedidos;
  QList<double> TotaisGerados;
  QList<int> Enviadas;
  QStringList Danfes;
};

// Extends the base fixture with the scripted services, the invoice writer and one way to execute a
// run, so the tests state only parameters and expected results. The tests check the outcome
// through the result object, the files in the work folder and the database tables.
class ApuracaoVeiculosTest : public ApuracaoVeiculosTeste {
 protected:
  // The base setup may skip the test or fail fatally, and GoogleTest does not stop this override
  // when that happens. Returning early keeps *con from being dereferenced when the base has not
  // finished preparing it.
  void SetUp() override {
    ApuracaoVeiculosTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    servicos = std::make_unique<TServicosVeiculos>(*con);
  }
  // Order matters: the writer's callback hands out a raw pointer to the services, and the services
  // refer to the connection. Each object is released before the one it depends on, and the base
  // fixture goes last.
  void TearDown() override {
    emissor.reset();
    servicos.reset();
    ApuracaoVeiculosTeste::TearDown();
  }
  // The run as the work form makes it: the vehicle list in the vehicle module's dataset and, in a
  // definitive run, the standard invoice writer (with the scripted services when printable).
  TResultadoApuracaoVeiculos Executa(const TParametrosApuracao& p) {
    // Built from the same folder, state and start time as the run, so the error log path handed to
    // the invoice writer is the one the run itself uses.
    const TArquivosApuracao nomes(p.PastaTrabalho, p.UFRevenda, p.InicioExecucao);
    // The writer is created anew for each definitive run. It is null until the first one, and a
    // later trial in the same test is passed the writer that is still held here.
    if (p.GeraDefinitiva) {
      emissor = std::make_unique<TEmissorNotaAjustePadrao>(*con, ServidorGeral(),
                                                           DadosNotaAjuste(p, nomes.Caminho(nomes.NomeLogErro())));
      // The writer calls this for an invoice it creates, and the services pointer is read at that
      // moment. It is installed for non-printable runs too; those tests check that Pedidos stays
      // empty.
      emissor->AoCriarNota = [this](TNotaAjuste& n) { n.ServicosNFe = servicos.get(); };
    }
    TApuracaoVeiculos run(*con, p, emissor.get());
    run.cdsVeiculos = veiculo->cdsAuxVeiculo;
    // An empty function leaves the run with its own inventory query; a test that sets montaSQL
    // replaces that query for all its later runs.
    if (montaSQL) run.MontaSQL = montaSQL;
    dialogos->Clear();
    TResultadoApuracaoVeiculos r = run.Executa();
    // Checked here for all callers: whether the run commits, rolls back or gives up early, it must
    // not leave a transaction open on the shared connection. A leftover one would also distort the
    // next run or table snapshot.
    EXPECT_FALSE(con->EmTransacao());
    return r;
  }
  // Turns the default parameters into those of a definitive run. For a printable invoice the
  // setting goes both into the parameters and into the dealership's row, and the row stays changed
  // for the rest of the test.
  TParametrosApuracao Definitiva(bool imprime) {
    TParametrosApuracao p = Parametros();
    p.GeraDefinitiva = true;
    // Printing and electronic issue are switched together, so these tests cover both on or both
    // off, not one without the other.
    p.ImprimeNFAjusteInv = imprime;
    p.UsaNFeletronica = imprime;
    if (imprime)
      db->Exec("update GER_REVENDA set IMPRIME_NF_AJUSTE_INV = 'S', USA_NFE = 'S' where EMPRESA = 1 and REVENDA = 2");
    return p;
  }
  // Keeps the messages in the order they were raised. Comparing the list for equality therefore
  // also checks their number and sequence, and catches an extra message.
  static QStringList Textos(const TResultadoApuracao& r) {
    QStringList t;
    for (const TMensagemApuracao& m : r.Mensagens) t << m.Texto;
    return t;
  }
  // Picks the vehicle lines out of the log and drops its header and totals. It relies on each
  // vehicle taking exactly one physical line of the file.
  QStringList LinhasVeiculos(const QString& log) const {
    QStringList l;
    for (const QString& linha : LeArquivo(log).split('\n', Qt::SkipEmptyParts))
      if (linha.startsWith("Código do Veículo : ")) l << linha;
    return l;
  }
  // The digits are day, month, year, hour, minute and second of the start, here 30/06/2021
  // 14:30:05. A run with another start time writes under other names, so these helpers find only
  // the runs that use the default one.
  QString NomeLogErro() const { return "LogSubstTribt_30062021143005.txt"; }
  QString NomeLog() const { return "Confere_SEFAZ_SC_30062021143005.txt"; }
  QString NomeCSV() const { return "Confere_SEFAZ_SC_30062021143005.csv"; }

  // Made in SetUp, so it exists in every test that runs, even those that issue nothing; this lets
  // them assert that no service was called.
  std::unique_ptr<TServicosVeiculos> servicos;
  std::unique_ptr<TEmissorNotaAjustePadrao> emissor;
  std::function<QString(int, int, const TParametrosMontaSQL&)> montaSQL;
};

// The reference run for the hand-worked figures: it checks the same numbers in the result, the
// log, the CSV and the saved dataset, while the tables stay as they were. The definitive tests
// below expect these same values to reach the database.
TEST_F(ApuracaoVeiculosTest, ExecucaoDeTesteGravaLogCSVEArquivoSemAlterarTabelas) {
  const QStringList antes = Foto();
  const TResultadoApuracaoVeiculos r = Executa(Parametros());
  EXPECT_FALSE(r.Erro) << Textos(r).join(" | ").toStdString() << LeArquivo(NomeLogErro()).toStdString();
  EXPECT_EQ(Foto(), antes);
  // Despite its name, this counter holds vehicles here; the test with a thousand vehicles expects
  // 1000 in it.
  EXPECT_EQ(r.PecasSelecionadas, 3);  // 1, 2, 3 in stock; 4 and 6 sold
  EXPECT_EQ(r.VeiculosProcessados, 3);
  // ICMS is 12% of the retained base, rounded to cents: 45,000.00 gives 5,400.00 and 50,123.45
  // gives 6,014.814, rounded to 6,014.81. Vehicle 2 has no base and adds nothing, so the total is
  // 11,414.81.
  EXPECT_DOUBLE_EQ(r.TotalICMS, 11414.81);
  // Sum of the new costs: 44,600.00 + 30,000.00 + 55,219.75. The vehicle without ICMS still
  // counts, at its unchanged cost.
  EXPECT_DOUBLE_EQ(r.ValorFinalEstoque, 129819.75);
  EXPECT_TRUE(r.AbrirRelatorio);
  EXPECT_TRUE(r.HabilitaRelatorio);
  EXPECT_EQ(Textos(r),
            (QStringList{" Valor Total do ICMS Calculado = 11.414,81",
                         "Informações adicionais podem ser encontradas nos seguintes arquivos localizados na pasta "
                         "aonde está instalado este programa.\n\n" +
                             NomeLog() + "\n" + NomeCSV() + " (para abrir no Excel) "}));
  // The error log exists only once something has been logged to it, so its absence is itself a
  // check that no step failed.
  EXPECT_FALSE(QFile::exists(Arquivo(NomeLogErro())));

  const QStringList log = LeArquivo(NomeLog()).split('\n', Qt::SkipEmptyParts);
  EXPECT_TRUE(log.contains("Geração Definitiva do Arquivo?  NÃO"));
  // The last two figures of each line are running totals, so they depend on the order of the
  // vehicles: stock goes 44,600.00, then 74,600.00, then 129,819.75. A change in the processing
  // order breaks these strings even when every vehicle is computed correctly.
  EXPECT_EQ(LinhasVeiculos(NomeLog()),
            (QStringList{
                "Código do Veículo : 1 Classif. Fiscal : 87032100 Valor no inventário : 50.000,00 Custo no "
                "cad.veículo : 50.000,00 Base ICMS Total do Item : 45.000,00 Valor ICMS Total do Item : 5.400,00 "
                "Custo Atual : 50.000,00 - Valor ICMS : 5.400,00 = Custo médio Novo : 44.600,00 Valor TOTAL ICMS até "
                "aqui : 5.400,00 Valor Final do estoque até aqui : 44.600,00",
                "Código do Veículo : 2 Classif. Fiscal : 87032100 Valor no inventário : 30.000,00 Custo no "
                "cad.veículo : 30.000,00 Base ICMS Total do Item : 0,00 Valor ICMS Total do Item : 0,00 Custo Atual "
                ": 30.000,00 - Valor ICMS : 0,00 = Custo médio Novo : 30.000,00 Valor TOTAL ICMS até aqui : 5.400,00 "
                "Valor Final do estoque até aqui : 74.600,00",
                "Código do Veículo : 3 Classif. Fiscal : 87032100 Valor no inventário : 61.234,56 Custo no "
                "cad.veículo : 61.234,56 Base ICMS Total do Item : 50.123,45 Valor ICMS Total do Item : 6.014,81 "
                "Custo Atual : 61.234,56 - Valor ICMS : 6.014,81 = Custo médio Novo : 55.219,75 Valor TOTAL ICMS até "
                "aqui : 11.414,81 Valor Final do estoque até aqui : 129.819,75"}));

  // A vehicle with no entry note keeps the separators of the note reference, so vehicle 2 shows
  // "//" instead of an empty column. It is still listed, with zero base and zero ICMS.
  EXPECT_EQ(LeCSV(NomeCSV()).split('\n', Qt::SkipEmptyParts),
            (QStringList{QString::fromUtf8("Cód Veic;Custo ;Quant. Estoque;N.F. Compra;Base ICMS; Valor ICMS"),
                         "1;50.000,00;1,00;V01/1/103;45.000,00;5.400,00", "2;30.000,00;1,00;//;0,00;0,00",
                         "3;61.234,56;1,00;V02/1/301;50.123,45;6.014,81"}));

  // Loaded from disk into a new dataset, so the checks cover what was really saved and can be read
  // back, not what the run held in memory.
  TClientDataSet f;
  f.LoadFromFile(Arquivo(TArquivosApuracao::NomeDatasetVeiculos));
  ASSERT_EQ(f.RecordCount(), 3);
  f.SetIndexFieldNames("QUEBRA_EMPRESA;QUEBRA_REVENDA;NOVO_USADO;VEICULO");
  ASSERT_TRUE(f.Locate("VEICULO", QVariantList{"1"}));
  EXPECT_EQ(f.FieldByName("POSICAO_FISCAL")->AsString(), "87032100");
  EXPECT_EQ(f.FieldByName("DES_MODELO")->AsString(), "GOL 1.0");
  // The purchase value differs from the cost of 50,000.00 on purpose of the check: if the two
  // fields were swapped, one of these lines would fail.
  EXPECT_DOUBLE_EQ(f.FieldByName("VALOR_ULT_COMPRA")->AsFloat(), 49000);
  EXPECT_DOUBLE_EQ(f.FieldByName("VAL_CUSTO_VEICULO")->AsFloat(), 50000);
  EXPECT_DOUBLE_EQ(f.FieldByName("VAL_CUSTO_CONTABIL")->AsFloat(), 50000);
  EXPECT_DOUBLE_EQ(f.FieldByName("BASE_ICMS")->AsFloat(), 45000);
  EXPECT_DOUBLE_EQ(f.FieldByName("VALOR_ICMS")->AsFloat(), 5400);
  EXPECT_DOUBLE_EQ(f.FieldByName("VAL_CUSTO_CONTABIL_NOVO")->AsFloat(), 44600);
  EXPECT_DOUBLE_EQ(f.FieldByName("ALIQUOTA")->AsFloat(), 12);
  EXPECT_EQ(f.FieldByName("ULT_NOTA")->AsString(), "V01/1/103");
  EXPECT_EQ(DateTimeToQDate(f.FieldByName("DTA_NOTA")->AsDateTime()), QDate(2021, 6, 9));  // the document date
  EXPECT_EQ(f.FieldByName("QUEBRA_EMPRESA")->AsInteger(), 1);
  EXPECT_EQ(f.FieldByName("QUEBRA_REVENDA")->AsInteger(), 2);
  EXPECT_EQ(f.FieldByName("NOVO_USADO")->AsString(), "N");
  EXPECT_EQ(f.FieldByName("CATEGORIA_VEICULO")->AsString(), "1");
  EXPECT_EQ(f.FieldByName("CHASSI")->AsString(), "9BWCHASSI1E1");
  EXPECT_EQ(f.FieldByName("IDENTIFICACAO")->AsString(), "ID1");
  EXPECT_EQ(f.FieldByName("DES_SITUACAO")->AsString(), "ESTOQUE");
  // These fields exist in the file but stay null for vehicles, which differs from holding a zero
  // or an empty text. The same holds below for the note date of a vehicle without an entry.
  EXPECT_TRUE(f.FieldByName("QTD_CONTABIL")->IsNull());
  EXPECT_TRUE(f.FieldByName("GRUPO")->IsNull());
  ASSERT_TRUE(f.Locate("VEICULO", QVariantList{"2"}));
  EXPECT_EQ(f.FieldByName("NOVO_USADO")->AsString(), "U");
  EXPECT_DOUBLE_EQ(f.FieldByName("BASE_ICMS")->AsFloat(), 0);
  EXPECT_DOUBLE_EQ(f.FieldByName("VAL_CUSTO_CONTABIL_NOVO")->AsFloat(), 30000);
  EXPECT_EQ(f.FieldByName("ULT_NOTA")->AsString(), "//");
  EXPECT_TRUE(f.FieldByName("DTA_NOTA")->IsNull());
  ASSERT_TRUE(f.Locate("VEICULO", QVariantList{"3"}));
  EXPECT_DOUBLE_EQ(f.FieldByName("VALOR_ICMS")->AsFloat(), 6014.81);
  EXPECT_DOUBLE_EQ(f.FieldByName("VAL_CUSTO_CONTABIL_NOVO")->AsFloat(), 55219.75);
}

// Calls the selection directly, without a full run or an invoice writer. The return value says
// whether the vehicle passes the filters; whether it has a usable entry note is reported
// separately in TemMovimento.
TEST_F(ApuracaoVeiculosTest, SelecionaVeiculosTomaAEntradaMaisRecenteDaEmpresa) {
  TParametrosApuracao p = Parametros();
  TApuracaoVeiculos run(*con, p);
  TDadosVeiculo d;
  ASSERT_TRUE(run.SelecionaVeiculos("1", d));
  // Not the sale's retained base (52,000.00), nor the older purchase's (40,000.00), nor the other
  // company's note of the same number (30,000.00).
  EXPECT_TRUE(d.TemMovimento);
  EXPECT_DOUBLE_EQ(d.ValBaseICMSRetido, 45000);
  EXPECT_EQ(d.NumeroNotaNFEntrada, "103");
  EXPECT_EQ(d.EmpresaNFEntrada, 1);
  EXPECT_EQ(d.RevendaNFEntrada, 2);
  EXPECT_EQ(d.TributaVeiculo, "60");
  EXPECT_DOUBLE_EQ(d.ValCustoContabil, 50000);
  EXPECT_EQ(d.DesVeiculo, "VEICULO 1");

  // Only the chosen entry transactions count.
  p.TransacoesEntrada = "'V02'";
  TApuracaoVeiculos soTransferencias(*con, p);
  ASSERT_TRUE(soTransferencias.SelecionaVeiculos("1", d));
  // The vehicle is still selected, but without an entry. As d is reused from the call above, this
  // also shows that the selection clears old values: a leftover base of 45,000.00 would be
  // credited to a vehicle that has none.
  EXPECT_FALSE(d.TemMovimento);
  EXPECT_DOUBLE_EQ(d.ValBaseICMSRetido, 0);
  EXPECT_EQ(d.EmpresaNFEntrada, 0);
  // Vehicle 3 came in through note 301 of transaction V02, so the narrower list still finds its
  // base.
  ASSERT_TRUE(soTransferencias.SelecionaVeiculos("3", d));
  EXPECT_DOUBLE_EQ(d.ValBaseICMSRetido, 50123.45);

  // The filters of the run: each leaves the vehicle out.
  struct TCaso {
    const char* Nome;
    std::function<void(TParametrosApuracao&)> Ajusta;
  };
  // Each case changes one filter on fresh parameters, so when one fails the trace names the filter
  // responsible. The vehicle tried is the same one that was found with the defaults.
  const TCaso casos[] = {
      {"other test code", [](TParametrosApuracao& x) { x.CodigoTeste = "3"; }},
      {"other exit codes", [](TParametrosApuracao& x) { x.CodigosTributSaida = "61, 70"; }},
      {"other situations", [](TParametrosApuracao& x) { x.Situacoes = "'VEN'"; }},
      {"other NCM", [](TParametrosApuracao& x) { x.ClassFiscais = "87042100"; }},
      {"swap with other old codes",
       [](TParametrosApuracao& x) {
         // With both flags on, the old codes of the swap act as a filter. Vehicle 1 has code 60,
         // and the only old code given is 70, so it is left out.
         x.SoAtualizaCodTributVeic = true;
         x.UsarEstesCodTributVeic = true;
         x.CodTribAnt[0] = "70";
         x.CodTribNov[0] = "71";
       }},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.Nome);
    TParametrosApuracao x = Parametros();
    c.Ajusta(x);
    TApuracaoVeiculos filtrada(*con, x);
    EXPECT_FALSE(filtrada.SelecionaVeiculos("1", d));
  }
  // A vehicle code of another company only.
  db->Exec("delete from VEI_VEICULO where EMPRESA = 1 and VEICULO = 1");
  EXPECT_FALSE(run.SelecionaVeiculos("1", d));
}

// A newer entry note of vehicle 1 (nº 150, 20/06/2021, retained base 99,999.99) that the vehicle
// inventory does not count never replaces the purchase nº 103 (base 45,000.00): a cancelled note,
// one of the "EV" series, one of modality 'C' and an adjustment entry. A real newer purchase does.
TEST_F(ApuracaoVeiculosTest, SelecionaVeiculosIgnoraEntradasQueOInventarioNaoConta) {
  // Registers the adjustment type as an entry (TIPO 'E') with subtype 'A', so that it differs from
  // an ordinary purchase by its subtype and not by being an unknown transaction.
  db->Exec(
      "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO, "
      "UTILIZA_VEICULOS) values ('AJE', 'AJUSTE ENTRADA VEICULO', 'E', 'A', 'S')");
  struct TCaso {
    const char* Nome;
    const char* Transacao;
    const char* Ajuste;  // applied to note nº 150's header and lines
    // True when note 150 is expected to replace note 103 as the source of the vehicle's figures.
    bool Conta;
  };
  // The last case is the control: the same note without any change is accepted. Without it, the
  // other cases would also pass if note 150 were ignored for some unrelated reason, such as its
  // date. The series case updates lines and header together because both tables carry the series.
  const TCaso casos[] = {
      {"cancelled note", "V01", "update FAT_MOVIMENTO_CAPA set STATUS = 'C' where NUMERO_NOTA_FISCAL = 150", false},
      {"EV series", "V01",
       "update FAT_MOVIMENTO_VEICULO set SERIE_NOTA_FISCAL = 'EV' where NUMERO_NOTA_FISCAL = 150;"
       "update FAT_MOVIMENTO_CAPA set SERIE_NOTA_FISCAL = 'EV' where NUMERO_NOTA_FISCAL = 150",
       false},
      {"modality C", "V01", "update FAT_MOVIMENTO_CAPA set MODALIDADE = 'C' where NUMERO_NOTA_FISCAL = 150", false},
      {"adjustment entry", "AJE", "", false},
      {"newer purchase", "V01", "", true},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.Nome);
    Nota(1, 2, 150, c.Transacao, QDate(2021, 6, 20), {{1, 60000, 60000, 99999.99}});
    // Exec is given one statement at a time, so a case with several updates separates them with
    // semicolons and is split here.
    for (const QString& s : QString::fromLatin1(c.Ajuste).split(';', Qt::SkipEmptyParts)) db->Exec(s);
    TApuracaoVeiculos run(*con, Parametros());
    TDadosVeiculo d;
    ASSERT_TRUE(run.SelecionaVeiculos("1", d));
    EXPECT_TRUE(d.TemMovimento);
    EXPECT_DOUBLE_EQ(d.ValBaseICMSRetido, c.Conta ? 99999.99 : 45000);
    EXPECT_EQ(d.NumeroNotaNFEntrada, c.Conta ? "150" : "103");
    EXPECT_DOUBLE_EQ(d.ValCusto, c.Conta ? 60000 : 50000);
    // Removes the note so that the next case can insert number 150 again and starts from note 103
    // as the latest entry.
    db->Exec("delete from FAT_MOVIMENTO_VEICULO where NUMERO_NOTA_FISCAL = 150");
    db->Exec("delete from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 150");
  }
}

// A definitive run with a cancelled newer note credits the purchase's base: ICMS 5,400.00 and the
// cost 44,600.00, not 12,000.00 and 38,000.00.
TEST_F(ApuracaoVeiculosTest, DefinitivaNaoCreditaANotaCancelada) {
  // Dated after the purchase, so by date alone it would win; only its cancelled status, set next,
  // keeps it from being used.
  Nota(1, 2, 150, "V01", QDate(2021, 6, 20), {{1, 60000, 60000, 100000}});
  db->Exec("update FAT_MOVIMENTO_CAPA set STATUS = 'C' where NUMERO_NOTA_FISCAL = 150");
  const TResultadoApuracaoVeiculos r = Executa(Definitiva(false));
  ASSERT_FALSE(r.Erro) << Textos(r).join(" | ").toStdString() << LeArquivo(NomeLogErro()).toStdString();
  // The same total as the trial run on the untouched fixture, so the cancelled note changes
  // nothing. Using value(0) gives an empty text if there are no messages, where indexing would be
  // invalid.
  EXPECT_EQ(Textos(r).value(0), " Valor Total do ICMS Calculado = 11.414,81");
  EXPECT_DOUBLE_EQ(CustoVeiculo(1, 1), 44600);
}

// An entry transaction longer than a transaction code stops the run before the vehicles, with
// its text, and writes nothing.
TEST_F(ApuracaoVeiculosTest, TransacaoDeEntradaLongaDemaisInterrompeOProcesso) {
  const QStringList antes = Foto();
  TParametrosApuracao p = Definitiva(false);
  // A valid code stands beside the invalid one: the run must refuse the whole list and not go on
  // with the part it can use.
  p.TransacoesEntrada = "'V01', 'V0100'";
  const TResultadoApuracaoVeiculos r = Executa(p);
  EXPECT_TRUE(r.Erro);
  EXPECT_TRUE(r.Abandonada);
  EXPECT_TRUE(Textos(r).join(" | ").contains("Código inválido [V0100] em Transações de entrada"))
      << Textos(r).join(" | ").toStdString();
  EXPECT_FALSE(QFile::exists(Arquivo(NomeCSV())));
  EXPECT_EQ(Foto(), antes);
}

// An entry transaction FAT_TIPO_TRANSACAO does not hold would match no note: the run, trial or
// definitive, is refused naming it before it writes anything.
TEST_F(ApuracaoVeiculosTest, TransacaoDeEntradaNaoCadastradaRecusaOProcesso) {
  const QStringList antes = Foto();
  // A trial is refused as well: with an unknown code its figures would silently lack the entries
  // the user meant to include.
  for (bool definitiva : {false, true}) {
    SCOPED_TRACE(definitiva);
    TParametrosApuracao p = definitiva ? Definitiva(false) : Parametros();
    p.TransacoesEntrada = "'V01', 'X01'";
    const TResultadoApuracaoVeiculos r = Executa(p);
    EXPECT_TRUE(r.Erro);
    EXPECT_TRUE(r.Abandonada);
    // Compared as a whole list, so the refusal must be the only message, with no total or files
    // message after it.
    EXPECT_EQ(Textos(r), QStringList{QString::fromUtf8("Código não cadastrado [X01] em Transações de entrada.")});
    EXPECT_FALSE(QFile::exists(Arquivo(NomeCSV())));
    EXPECT_FALSE(QFile::exists(Arquivo(NomeLog())));
    EXPECT_EQ(Foto(), antes);
  }
}

// Follows the figures of the trial into the database: first the rewritten costs, then the rows
// that must not change, then the invoice with its lines and totals, and last the kept copy of the
// vehicles file.
TEST_F(ApuracaoVeiculosTest, DefinitivaReescreveOsCustosEGravaANotaDosVeiculos) {
  const TParametrosApuracao p = Definitiva(false);
  const TResultadoApuracaoVeiculos r = Executa(p);
  ASSERT_FALSE(r.Erro) << Textos(r).join(" | ").toStdString() << LeArquivo(NomeLogErro()).toStdString();
  EXPECT_EQ(r.NotasEmitidas, 1);
  EXPECT_EQ(r.NumeroNota, 1);
  // A non-printable invoice takes the series AJST; the printable test below expects series 3.
  EXPECT_EQ(r.SerieNota, "AJST");
  EXPECT_EQ(Textos(r),
            (QStringList{" Valor Total do ICMS Calculado = 11.414,81",
                         "Processo Concluído! \n Foi gerada a N.F. de Ajuste nro.: 1\n Série: AJST\n Tipo Transação: AJV",
                         "Informações adicionais podem ser encontradas nos seguintes arquivos localizados na pasta "
                         "aonde está instalado este programa.\n\n" +
                             NomeLog() + "\n" + NomeCSV() + " (para abrir no Excel) "}));

  // The register cost and every non-adjustment movement of the vehicle, with its note's total.
  EXPECT_DOUBLE_EQ(CustoVeiculo(1, 1), 44600);
  // The three notes are different movements of vehicle 1, an older purchase and a sale among them,
  // with different bases. All receive the one new cost of 44,600.00; no separate credit is worked
  // out per note.
  for (int n : {101, 102, 103}) {
    SCOPED_TRACE(n);
    EXPECT_DOUBLE_EQ(CustoMovimento(1, n, 1), 44600);
    EXPECT_DOUBLE_EQ(CustoNota(1, n), 44600);
  }
  EXPECT_DOUBLE_EQ(CustoVeiculo(1, 3), 55219.75);
  EXPECT_DOUBLE_EQ(CustoMovimento(1, 301, 3), 55219.75);
  // Vehicle 6 shares note 301 with vehicle 3 but is sold, so its line keeps 10,000.00. The note's
  // total must then be the sum of its lines, 55,219.75 + 10,000.00 = 65,219.75, and not just the
  // new cost of vehicle 3.
  EXPECT_DOUBLE_EQ(CustoMovimento(1, 301, 6), 10000);
  EXPECT_DOUBLE_EQ(CustoNota(1, 301), 65219.75);
  // Without ICMS, sold, or of another company: as they were.
  EXPECT_DOUBLE_EQ(CustoVeiculo(1, 2), 30000);
  EXPECT_DOUBLE_EQ(CustoMovimento(1, 201, 2), 30000);
  EXPECT_DOUBLE_EQ(CustoVeiculo(1, 4), 20000);
  EXPECT_DOUBLE_EQ(CustoMovimento(1, 402, 4), 20000);
  EXPECT_DOUBLE_EQ(CustoVeiculo(1, 6), 10000);
  // Company 2 has the same vehicle code and the same note number 103. An update that left the
  // company out of its condition would change these rows.
  EXPECT_DOUBLE_EQ(CustoVeiculo(2, 1), 33000);
  EXPECT_DOUBLE_EQ(CustoMovimento(2, 103, 1), 33000);
  EXPECT_DOUBLE_EQ(CustoNota(2, 103), 33000);

  // The invoice: one line per vehicle with ICMS, and its totals summed from those lines.
  QSqlDatabase c = db->OpenConnection();
  QSqlQuery q(c);
  ASSERT_TRUE(q.exec(
      "select ORDEM, VEICULO, VAL_TOTAL, VAL_OUTROS_ICMS, VAL_CUSTO, CODTRIBUTACAO_VEICULO, CODFISCAL_OPERACAO, "
      "VAL_ICMS from FAT_MOVIMENTO_VEICULO where TIPO_TRANSACAO = 'AJV' and SERIE_NOTA_FISCAL = 'AJST' order by "
      "ORDEM"));
  // Vehicle and ICMS amount of each expected line. Vehicle 2 is absent because its ICMS is zero,
  // and the check after the loop proves that no third line exists.
  const std::vector<std::pair<int, double>> esperadas{{1, 5400}, {3, 6014.81}};
  for (size_t i = 0; i < esperadas.size(); ++i) {
    ASSERT_TRUE(q.next()) << i;
    EXPECT_EQ(q.value(0).toInt(), static_cast<int>(i) + 1);
    EXPECT_EQ(q.value(1).toInt(), esperadas[i].first);
    // Total, other ICMS and cost all carry the vehicle's ICMS amount. The VAL_ICMS column stays
    // zero, so the invoice moves the cost without charging ICMS itself.
    for (int k : {2, 3, 4}) EXPECT_DOUBLE_EQ(q.value(k).toDouble(), esperadas[i].second) << k;
    EXPECT_EQ(q.value(5).toInt(), 41);
    EXPECT_EQ(q.value(6).toInt(), 5949);
    EXPECT_DOUBLE_EQ(q.value(7).toDouble(), 0);
  }
  EXPECT_FALSE(q.next());
  ASSERT_TRUE(q.exec(
      "select TOT_MERCADORIA, TOT_NOTA_FISCAL, VAL_OUTROS_ICMS, TOT_CUSTO_MEDIO, TOT_CUSTO_MEDIO_SEM_ICMSRET, "
      "VAL_ICMS, VAL_BASE_ICMS, CLIENTE, DEPARTAMENTO, VIA_TRANSPORTE from FAT_MOVIMENTO_CAPA where TIPO_TRANSACAO = "
      "'AJV'"));
  ASSERT_TRUE(q.next());
  // The first five columns are all the sum of the two lines, 5,400.00 + 6,014.81; the ICMS value
  // and base that follow must stay zero, as on the lines.
  for (int k = 0; k < 5; ++k) EXPECT_DOUBLE_EQ(q.value(k).toDouble(), 11414.81) << k;
  EXPECT_DOUBLE_EQ(q.value(5).toDouble(), 0);
  EXPECT_DOUBLE_EQ(q.value(6).toDouble(), 0);
  EXPECT_EQ(q.value(7).toInt(), 900);
  EXPECT_EQ(q.value(8).toInt(), 5);
  EXPECT_EQ(q.value(9).toInt(), 1);
  EXPECT_FALSE(q.next());
  // Vehicle lines belong in FAT_MOVIMENTO_VEICULO; nothing may be written to the parts' line
  // table.
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_ITEM"), 0);
  EXPECT_TRUE(servicos->Pedidos.isEmpty());  // a non-printable invoice is not issued
  // The committed switch keeps its vehicles file under a name of its own, which the book takes.
  TExecucaoArquivos e;
  // Reads back the execution data recorded for the vehicles file. Its base date goes into the kept
  // name, so the name expected below follows what the run recorded.
  ASSERT_TRUE(TArquivosApuracao::LeExecucao(p.PastaTrabalho, TArquivosApuracao::NomeDatasetVeiculos, e));
  const QString guardado = TGuardaApuracao::NomeGuardado(TArquivosApuracao::NomeDatasetVeiculos, p.Empresa,
                                                         p.Revenda, e.DataBase);
  EXPECT_TRUE(guardado.startsWith("Apur_ICMSVeic_E" + QString::number(p.Empresa) + "_R")) << guardado.toStdString();
  QString recusa;
  TConsultaApuracao consulta(*con->SQLConnection);
  TBancoApuracao banco(consulta, kApuracaoVeiculos);
  // Returns the name of the file the book must use; when it declines, recusa holds the reason,
  // which is printed if the comparison fails.
  EXPECT_EQ(TGuardaApuracao::LivroDaTroca(p.PastaTrabalho, true, p.Empresa, p.Revenda, e.DataBase, banco, recusa),
            guardado)
      << recusa.toStdString();
  TClientDataSet trabalho, livro;
  trabalho.LoadFromFile(QDir(p.PastaTrabalho).filePath(TArquivosApuracao::NomeDatasetVeiculos));
  livro.LoadFromFile(QDir(p.PastaTrabalho).filePath(guardado));
  // Checked first because two empty files would also satisfy the equality below.
  EXPECT_GT(livro.RecordCount(), 0);
  EXPECT_EQ(livro.RecordCount(), trabalho.RecordCount());
}

// Stopped just after its invoice's commit, before its kept set took its names (a kill there): the
// book is the switch's, with the vehicle without ICMS too; a run again finds every vehicle
// switched; another company's run in the same folder leaves the book as it was.
TEST_F(ApuracaoVeiculosTest, ParadaAposOCommitDaNotaDosVeiculosDaOLivroDaTroca) {
  // A type local to this test, so the expected throw can only come from the hook below; any other
  // exception fails the test.
  struct TParadaVeiculos {};
  TParametrosApuracao p = Definitiva(false);
  {
    const TArquivosApuracao nomes(p.PastaTrabalho, p.UFRevenda, p.InicioExecucao);
    emissor = std::make_unique<TEmissorNotaAjustePadrao>(*con, ServidorGeral(),
                                                         DadosNotaAjuste(p, nomes.Caminho(nomes.NomeLogErro())));
    TApuracaoVeiculos run(*con, p, emissor.get());
    run.cdsVeiculos = veiculo->cdsAuxVeiculo;
    // Called at the steps of keeping the files. Throwing at this step cuts the run off when the
    // invoice is already committed but the files still lack their final names.
    run.Arquivos().AoPassoGuarda = [](TPassoGuarda s) {
      if (s == TPassoGuarda::Comitada) throw TParadaVeiculos{};
    };
    EXPECT_THROW(run.Executa(), TParadaVeiculos);
  }
  ASSERT_FALSE(con->EmTransacao());
  // The lines of vehicles 1 and 3 are there, which proves that the interruption came after the
  // commit and not before it.
  ASSERT_EQ(db->Count("FAT_MOVIMENTO_VEICULO", "TIPO_TRANSACAO = 'AJV'"), 2);
  const QString guardado = TGuardaApuracao::NomeGuardado(TArquivosApuracao::NomeDatasetVeiculos, 1, 2, "01/07/2021");
  // Finds the book, checks its name and returns its vehicles. It is called again after each later
  // run, to show that the answer stays the same. It uses EXPECT because GoogleTest's ASSERT macros
  // cannot be used in a function that returns a value.
  const auto livro = [&] {
    QString recusa;
    TConsultaApuracao consulta(*con->SQLConnection);
    TBancoApuracao banco(consulta, kApuracaoVeiculos);
    EXPECT_EQ(TGuardaApuracao::LivroDaTroca(p.PastaTrabalho, true, 1, 2, "01/07/2021", banco, recusa), guardado)
        << recusa.toStdString();
    QStringList veiculos;
    TClientDataSet c;
    c.LoadFromFile(Arquivo(guardado));
    for (c.First(); !c.Eof(); c.Next()) veiculos << c.FieldByName("VEICULO")->AsString().trimmed();
    // The order of rows in the file is not under test, so the codes are sorted before comparing.
    veiculos.sort();
    return veiculos;
  };
  EXPECT_EQ(livro(), (QStringList{"1", "2", "3"}));
  // A later start gives this run log and CSV names of its own, as a real second attempt would
  // have.
  p.InicioExecucao = EncodeDateTime(2021, 6, 30, 15, 0, 0, 0);
  const TResultadoApuracaoVeiculos r = Executa(p);
  // Nothing left to credit (the vehicle without ICMS stays out of any invoice).
  EXPECT_TRUE(Textos(r).join(" | ").contains("já constam em N.F. de Ajuste")) << Textos(r).join(" | ").toStdString();
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_VEICULO", "TIPO_TRANSACAO = 'AJV'"), 2);
  EXPECT_EQ(livro(), (QStringList{"1", "2", "3"}));
  // A trial for another company in the same folder replaces the shared working file. The check on
  // e.Empresa below confirms that it did, so the unchanged book can only come from the kept copy.
  TParametrosApuracao outra = Parametros();
  outra.Empresa = 2;
  outra.Revenda = 1;
  outra.InicioExecucao = EncodeDateTime(2021, 6, 30, 16, 0, 0, 0);
  EXPECT_FALSE(Executa(outra).Erro);
  TExecucaoArquivos e;
  ASSERT_TRUE(TArquivosApuracao::LeExecucao(p.PastaTrabalho, TArquivosApuracao::NomeDatasetVeiculos, e));
  EXPECT_EQ(e.Empresa, 2);
  EXPECT_EQ(livro(), (QStringList{"1", "2", "3"}));
}

TEST_F(ApuracaoVeiculosTest, DefinitivaImprimivelEmiteANFeDosVeiculos) {
  const TResultadoApuracaoVeiculos r = Executa(Definitiva(true));
  ASSERT_FALSE(r.Erro) << Textos(r).join(" | ").toStdString() << LeArquivo(NomeLogErro()).toStdString();
  EXPECT_EQ(r.NotasEmitidas, 1);
  EXPECT_EQ(r.SerieNota, "3");
  ASSERT_EQ(servicos->Pedidos.size(), 1);
  // The invoice sent to the generation, the one transmitted and the one printed must all carry the
  // number the run reports; the checks below follow it through the three services.
  EXPECT_EQ(servicos->Pedidos[0].NroNota, r.NumeroNota);
  EXPECT_EQ(servicos->Pedidos[0].TipoTransacao, "AJV");
  EXPECT_EQ(servicos->Pedidos[0].Serie, "3");
  // The NF-e is generated from an invoice already totalled from its vehicle lines.
  EXPECT_EQ(servicos->TotaisGerados, QList<double>{11414.81});
  EXPECT_EQ(servicos->Enviadas, QList<int>{r.NumeroNota});
  EXPECT_EQ(servicos->Danfes, QStringList{QString("CHAVE%1").arg(r.NumeroNota)});
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_NFE"), 1);  // committed with the invoice
  EXPECT_DOUBLE_EQ(Valor("select TOT_NOTA_FISCAL from FAT_MOVIMENTO_CAPA where TIPO_TRANSACAO = 'AJV' and "
                         "SERIE_NOTA_FISCAL = '3'"),
                   11414.81);
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_VEICULO", "TIPO_TRANSACAO = 'AJV'"), 2);
  EXPECT_DOUBLE_EQ(CustoVeiculo(1, 1), 44600);
  EXPECT_DOUBLE_EQ(CustoNota(1, 301), 65219.75);
  EXPECT_TRUE(Textos(r).contains(QString("Processo Concluído! \n Foi gerada a N.F. de Ajuste nro.: %1\n Série: 3\n "
                                         "Tipo Transação: AJV")
                                     .arg(r.NumeroNota)));
}

TEST_F(ApuracaoVeiculosTest, FalhaNumVeiculoDeixaTodasAsTabelasComoEstavam) {
  // The database refuses the cost of vehicle 3's note 301 (the last vehicle with ICMS): by then
  // vehicle 1's costs and line are written in the invoice's transaction.
  db->Exec("create exception E_RECUSA 'custo recusado'");
  // Fires only when note 301's cost total really changes. The failure therefore comes late in the
  // run, and the rollback has earlier writes to undo.
  db->Exec(
      "create trigger TRG_RECUSA_301 for FAT_MOVIMENTO_CAPA before update as begin if (new.NUMERO_NOTA_FISCAL = 301 "
      "and new.TOT_CUSTO_MEDIO <> old.TOT_CUSTO_MEDIO) then exception E_RECUSA; end");
  struct TCaso {
    bool Imprime;
    const char* Codigo;
    QString Texto;
  };
  // The failure code depends on the kind of invoice: e6 when it is not printable, e7 when it is.
  // The two texts also differ in spacing after "Ocorreu", so they are kept apart and compared
  // exactly.
  const TCaso casos[] = {
      {false, "e6",
       "e6 - Ocorreu  um erro durante a execução deste processo! \nVerifique o arquivo de log <" + NomeLogErro() +
           "> para \nidentificar o erro"},
      {true, "e7",
       "e7 - Ocorreu um erro durante a execução deste processo! \nVerifique o arquivo de log <" + NomeLogErro() +
           "> para \nidentificar o erro"},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.Codigo);
    // Both cases start at the same fixed time and so share one log name. Without the removal, the
    // second case could pass on text written by the first.
    QFile::remove(Arquivo(NomeLogErro()));
    const QStringList antes = Foto();
    const TResultadoApuracaoVeiculos r = Executa(Definitiva(c.Imprime));
    EXPECT_TRUE(r.Erro);
    EXPECT_EQ(r.CodigoErro, c.Codigo);
    EXPECT_EQ(Foto(), antes);
    const QStringList textos = Textos(r);
    EXPECT_TRUE(textos.contains(c.Texto)) << textos.join(" | ").toStdString();
    EXPECT_TRUE(textos.contains("As alterações deste processo foram desfeitas (rollback)."));
    EXPECT_FALSE(textos.join("|").contains("Processo Concluído"));
    EXPECT_FALSE(textos.join("|").contains("Valor Total do ICMS Calculado"));
    // The report is not opened by itself after a failure, but it stays available because the files
    // were written.
    EXPECT_FALSE(r.AbrirRelatorio);
    EXPECT_TRUE(r.HabilitaRelatorio);
    EXPECT_TRUE(LeArquivo(NomeLogErro()).contains("Erro na atualização tabela FAT_MOVIMENTO_CAPA: UPDATE "))
        << LeArquivo(NomeLogErro()).toStdString();
    // The failure comes before the NF-e is generated, so no request reaches the services for an
    // invoice that is then undone.
    EXPECT_TRUE(servicos->Pedidos.isEmpty());
    // The files still show what was computed up to the failure.
    EXPECT_TRUE(QFile::exists(Arquivo(TArquivosApuracao::NomeDatasetVeiculos)));
  }
}

TEST_F(ApuracaoVeiculosTest, DefinitivaSemICMSCancelaAEmissaoEDesfaz) {
  for (bool imprime : {false, true}) {
    SCOPED_TRACE(imprime);
    TParametrosApuracao p = Definitiva(imprime);
    p.CodigoTeste = "2";  // only the used vehicle without a retained base
    const QStringList antes = Foto();
    const TResultadoApuracaoVeiculos r = Executa(p);
    EXPECT_TRUE(r.Erro);
    // Erro is set here as well, so this flag is what tells a cancelled issue from a failure; the
    // messages must not contain e6 or e7.
    EXPECT_TRUE(r.EmissaoCancelada);
    EXPECT_EQ(Foto(), antes);
    const QStringList textos = Textos(r);
    // Stops the test before the indexed reads below when there are too few messages.
    ASSERT_GE(textos.size(), 2);
    EXPECT_EQ(textos[0], " Valor Total do ICMS Calculado = 0,00");
    EXPECT_EQ(textos[1], " Emissão da NFe cancelada!  Valor Total do ICMS Calculado = 0,00");
    EXPECT_FALSE(textos.join("|").contains("Processo Concluído"));
    EXPECT_FALSE(textos.join("|").contains("e6 - "));
    EXPECT_FALSE(textos.join("|").contains("e7 - "));
    EXPECT_FALSE(r.AbrirRelatorio);
    EXPECT_TRUE(servicos->Pedidos.isEmpty());
  }
}

TEST_F(ApuracaoVeiculosTest, SemVeiculosNoInventarioAbandonaAntesDeGravar) {
  TParametrosApuracao p = Definitiva(false);
  // No vehicle of the fixture passes this filter. The run must end with a single message and leave
  // neither a CSV nor a dataset behind, even though it was definitive.
  p.Situacoes = "'VEN'";
  const QStringList antes = Foto();
  const TResultadoApuracaoVeiculos r = Executa(p);
  EXPECT_TRUE(r.Abandonada);
  EXPECT_EQ(Textos(r), QStringList{"Não foram encontrados veículos!"});
  EXPECT_EQ(Foto(), antes);
  EXPECT_FALSE(QFile::exists(Arquivo(NomeCSV())));
  EXPECT_FALSE(QFile::exists(Arquivo(TArquivosApuracao::NomeDatasetVeiculos)));
}

TEST_F(ApuracaoVeiculosTest, VeiculoEmDoisBlocosEhCreditadoUmaVez) {
  // The inventory lists vehicle 1 under dealership 2 and again under dealership 3: the file is
  // unique on the vehicle code, the first block's row stays and the second is refused as a failure.
  montaSQL = [](int, int, const TParametrosMontaSQL&) {
    // RDB$DATABASE is Firebird's system table with a single row, so each select yields exactly one
    // row: vehicle 1 twice, then vehicle 3.
    return QString(
        "select 1 as VEICULO, 1 as QUEBRA_EMPRESA, 2 as QUEBRA_REVENDA, 50000 as VAL_CUSTO_CONTABIL, 'E' as TIPO "
        "from RDB$DATABASE union all select 1, 1, 3, 50000, 'E' from RDB$DATABASE union all select 3, 1, 2, "
        "61234.56, 'E' from RDB$DATABASE");
  };
  const TResultadoApuracaoVeiculos r = Executa(Parametros());
  EXPECT_TRUE(r.Erro);
  EXPECT_EQ(r.CodigoErro, "e7");
  // Three rows come in and one is refused. The refusal does not stop the loop: vehicle 3 is still
  // processed and counted.
  EXPECT_EQ(r.VeiculosProcessados, 2);
  EXPECT_TRUE(LeArquivo(NomeLogErro()).contains("Erro na gravação do arquivo Confere... Código do Veículo : 1 "));
  EXPECT_TRUE(LeArquivo(NomeLogErro()).contains("Veículo [1] já gravado no arquivo Apur_ICMSVeic.XML (empresa/revenda 1/2)."));
  TClientDataSet f;
  f.LoadFromFile(Arquivo(TArquivosApuracao::NomeDatasetVeiculos));
  ASSERT_EQ(f.RecordCount(), 2);
  ASSERT_TRUE(f.Locate("VEICULO", QVariantList{"1"}));
  // Dealership 2 confirms that the first row stayed; the second did not overwrite it.
  EXPECT_EQ(f.FieldByName("QUEBRA_REVENDA")->AsInteger(), 2);

  // In a definitive run nothing of it is kept.
  const QStringList antes = Foto();
  // The replaced query is still in place, so this run meets the same duplicate. A trial just
  // reports it, while here the failure must undo the whole switch.
  const TResultadoApuracaoVeiculos d = Executa(Definitiva(false));
  EXPECT_TRUE(d.Erro);
  EXPECT_EQ(d.CodigoErro, "e6");
  EXPECT_EQ(Foto(), antes);
}

// The earlier invoice is what marks a vehicle as done, so repeating the run must not reduce its
// cost twice. The test runs definitive, definitive, then trial on the same tables.
TEST_F(ApuracaoVeiculosTest, SegundaDefinitivaNaoCreditaOsVeiculosDeNovo) {
  const TResultadoApuracaoVeiculos r = Executa(Definitiva(false));
  ASSERT_FALSE(r.Erro) << Textos(r).join(" | ").toStdString();
  ASSERT_EQ(r.NotasEmitidas, 1);
  const TResultadoApuracaoVeiculos s = Executa(Definitiva(false));
  // Vehicles 1 and 3 are on the first run's invoice: left out, listed in the log; the others
  // bring no ICMS, so nothing is issued or changed.
  EXPECT_EQ(s.NotasEmitidas, 0);
  EXPECT_DOUBLE_EQ(s.TotalICMS, 0);
  // It switched nothing and says so once: the box naming the earlier invoice, no total, no
  // inventory options, no files message; a run with nothing to do.
  EXPECT_EQ(Textos(s), QStringList{QStringLiteral(
                           "A troca de tributação desta empresa e revenda já foi feita: 2 veículos selecionados já "
                           "constam em N.F. de Ajuste de Inventário de execução anterior (nro./série: 1/AJST) e foram "
                           "desconsiderados; os demais não têm ICMS a apurar.")});
  // This flag separates "already done" from the other reasons for issuing nothing. The trial below
  // sets it too, without counting as an error.
  EXPECT_TRUE(s.JaFeita);
  EXPECT_TRUE(s.EmissaoCancelada);
  EXPECT_FALSE(s.AbrirRelatorio);
  // A trial after it says the same once, and only that.
  TParametrosApuracao teste = Parametros();
  const TResultadoApuracaoVeiculos t = Executa(teste);
  EXPECT_EQ(Textos(t), Textos(s));
  EXPECT_TRUE(t.JaFeita);
  EXPECT_FALSE(t.Erro);
  EXPECT_FALSE(t.AbrirRelatorio);
  EXPECT_TRUE(t.HabilitaRelatorio);
  // All three runs use the default start time and so the same log name; this reads it after the
  // trial.
  const QString log = LeArquivo(NomeLog());
  EXPECT_TRUE(log.contains("2 Veículo(s) já constam em N.F. de Ajuste")) << log.toStdString();
  EXPECT_TRUE(log.contains("Veículo 1 - N.F. de Ajuste nro./série: 1/AJST")) << log.toStdString();
  EXPECT_TRUE(log.contains("Veículo 3 - N.F. de Ajuste nro./série: 1/AJST")) << log.toStdString();
  // The costs stay those of the first run; one invoice.
  EXPECT_DOUBLE_EQ(CustoVeiculo(1, 1), 44600);
  EXPECT_DOUBLE_EQ(CustoVeiculo(1, 3), 55219.75);
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA", "TIPO_TRANSACAO = 'AJV'"), 1);
}

}  // namespace apuracao_veiculos_test

namespace apuracao_veiculos_test {

// Covers the limit of lines on a printable invoice: past 990 lines the run must close one invoice
// and open another, with the services called once for each.
TEST_F(ApuracaoVeiculosTest, MilVeiculosImprimiveisDaoDuasNotasDe990E10Linhas) {
  // Only the thousand vehicles below are in stock: each bought on 01/06/2021 at 10,000.00 with a
  // retained base of 1,000.00, so each brings 120.00.
  db->Exec("delete from FAT_MOVIMENTO_VEICULO");
  db->Exec("delete from FAT_MOVIMENTO_CAPA");
  // A single block inserts all rows on the server, so the test does not send thousands of
  // statements. The counter, 1001 to 2000, serves as vehicle code, note number and operation
  // number, which gives each vehicle a purchase note of its own.
  db->Exec(
      "execute block as declare i integer = 1001; begin while (i <= 2000) do begin "
      "insert into VEI_VEICULO (EMPRESA, VEICULO, REVENDA_ORIGEM, CHASSI, MODELO, NOVO_USADO, SITUACAO, "
      "CATEGORIA_VEICULO, FORMULA, POSICAO_FISCAL, COD_SEGMENTO_NCM, DTA_ENTRADA, VAL_CUSTO_CONTABIL, VAL_COMPRA, "
      "TRIBUTA_VEICULO) values (1, :i, 2, 'CH' || :i, 'GOL', 'N', 'EST', 1, 1, '87032100', 1, '2021-06-01', 10000, "
      "10000, 60); "
      "insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, IDENTIFICACAO, COMBUSTIVEL) values (1, 'CH' || :i, 'ID', "
      "'G'); "
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, CLIENTE, STATUS, DTA_ENTRADA_SAIDA, DTA_DOCUMENTO, OPERACAO, MODALIDADE, TOT_CUSTO_MEDIO) values "
      "(1, 2, :i, '1', 'V01', 0, 77, 'F', '2021-06-01', '2021-06-01', :i, 'V', 10000); "
      "insert into FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, ORDEM, VEICULO, VAL_CUSTO, VAL_TOTAL, CODFISCAL_OPERACAO, CODTRIBUTACAO_VEICULO, "
      "VAL_BASE_ICMS_RETIDO, VAL_ICMS_RETIDO, BC_OPER_PROPRIA) values (1, 2, :i, '1', 'V01', 0, 1, :i, 10000, "
      "10000, 1102, 60, 1000, 0, 0); "
      "i = i + 1; end end");
  const TResultadoApuracaoVeiculos r = Executa(Definitiva(true));
  ASSERT_FALSE(r.Erro) << Textos(r).join(" | ").toStdString() << LeArquivo(NomeLogErro()).toStdString();
  EXPECT_EQ(r.PecasSelecionadas, 1000);
  EXPECT_DOUBLE_EQ(r.TotalICMS, 120000);
  EXPECT_EQ(r.NotasEmitidas, 2);
  ASSERT_EQ(servicos->Pedidos.size(), 2);
  // 990 lines of 120.00 make 118,800.00 and the remaining 10 make 1,200.00. Each total must be
  // that of its own invoice, not a running sum.
  EXPECT_EQ(servicos->TotaisGerados, (QList<double>{118800, 1200}));
  // Each invoice numbered from line 1, in its own committed transaction.
  QSqlDatabase c = db->OpenConnection();
  QSqlQuery q(c);
  ASSERT_TRUE(q.exec(
      "select NUMERO_NOTA_FISCAL, count(*), min(ORDEM), max(ORDEM), sum(VAL_TOTAL) from FAT_MOVIMENTO_VEICULO "
      "where TIPO_TRANSACAO = 'AJV' group by NUMERO_NOTA_FISCAL order by NUMERO_NOTA_FISCAL"));
  const int linhas[] = {990, 10};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(q.next()) << i;
    // Ordered by number, the invoices must match the order in which they were requested, so the
    // full one comes first.
    EXPECT_EQ(q.value(0).toInt(), servicos->Pedidos[i].NroNota);
    EXPECT_EQ(q.value(1).toInt(), linhas[i]);
    EXPECT_EQ(q.value(2).toInt(), 1);
    EXPECT_EQ(q.value(3).toInt(), linhas[i]);
    EXPECT_DOUBLE_EQ(q.value(4).toDouble(), linhas[i] * 120.0);
  }
  EXPECT_FALSE(q.next());
  // 10,000.00 less 120.00 is 9,880.00. Counting all thousand vehicles, and all their purchase
  // notes below, shows that none was lost or credited twice at the change of invoice.
  EXPECT_EQ(db->Count("VEI_VEICULO", "EMPRESA = 1 and VEICULO > 1000 and VAL_CUSTO_CONTABIL = 9880"), 1000);
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA", "TIPO_TRANSACAO = 'V01' and TOT_CUSTO_MEDIO = 9880"), 1000);
}

}  // namespace apuracao_veiculos_test
