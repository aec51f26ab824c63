// The consolidation of a free-discount invoice on its header, item and CBS/IBS datasets (as the
// invoice form opens them from the database): hand-computed shares of the header's charges and
// their residues, the warnings that stop it, PIS/COFINS of entries, retained ISS, INSS and IRRF
// with their minimums, the discount spread, the totals written into the header and the finished
// invoice's status.
#include <gtest/gtest.h>

#include <QMap>

#include "controls/DataSource.h"
#include "general/functions/dmFuncoesGerais.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "tests/parts/PecaRotinasTeste.h"

namespace {

// Shared where clause of the item and tax queries. Its six parameter names must match the ones
// TConjunto creates when parametros is true, since a name that differs would leave part of the key
// unbound.
const char* kChaveNota =
    "EMPRESA = :Empresa and REVENDA = :Revenda and NUMERO_NOTA_FISCAL = :NumeroNota and SERIE_NOTA_FISCAL = :SerieNota "
    "and TIPO_TRANSACAO = :TipoTransacao and CONTADOR = :Contador";

// The same six columns as in kChaveNota, flagged as key fields so that a post updates rows by
// them. They identify an invoice, not a line of it, so the item and tax datasets add their own
// order column. Without it, an update of one item would match every item of the invoice.
const QStringList kChaves = {"EMPRESA",        "REVENDA",  "NUMERO_NOTA_FISCAL", "SERIE_NOTA_FISCAL",
                             "TIPO_TRANSACAO", "CONTADOR"};

// A dataset of the invoice form: a client dataset on a provider of its own over the database.
// Like the form's datasets, each post is applied at once (by the key fields given), so a dataset
// opened again reads what was posted.
struct TConjunto {
  // Chains connection, query, provider, client dataset and data source, and leaves the dataset
  // closed. The links are pointers to the struct's own members, so an instance must stay where it
  // was built; the fixture keeps each one behind a unique_ptr.
  TConjunto(TSQLConnection* con, const QString& sql, bool parametros, const QStringList& chaves) {
    sds.SetSQLConnection(con);
    sds.SetCommandText(sql);
    // The key flags can be set only once the query has fields, hence the event. The list is
    // captured by copy because callers pass a temporary (kChaves plus an order column) that is
    // gone by the time the query opens.
    sds.AfterOpen = [chaves](TDataSet& d) {
      for (const QString& c : chaves) d.FieldByName(c)->SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
    };
    dsp.SetDataSet(&sds);
    dsp.SetUpdateMode(upWhereKeyOnly);
    cds.SetProvider(&dsp);
    // ApplyUpdates returns the number of errors. With -1 it doesn't stop at a failing row, so the
    // count is what reveals a post that didn't reach the table. The cast holds because this
    // handler is installed on a TClientDataSet.
    cds.AfterPost = [](TDataSet& d) {
      EXPECT_EQ(static_cast<TClientDataSet&>(d).ApplyUpdates(-1), 0) << "the post reaches the database";
    };
    // Creates the parameters with placeholder values. Consolida passes the item and tax datasets
    // unopened, so ValidaItensDescLivre has to fill in the invoice's key and open them itself.
    if (parametros) {
      cds.Params().CreateParam(ftInteger, "Empresa").SetAsInteger(0);
      cds.Params().CreateParam(ftInteger, "Revenda").SetAsInteger(0);
      cds.Params().CreateParam(ftInteger, "NumeroNota").SetAsInteger(0);
      cds.Params().CreateParam(ftString, "SerieNota").SetAsString("");
      cds.Params().CreateParam(ftString, "TipoTransacao").SetAsString("");
      cds.Params().CreateParam(ftInteger, "Contador").SetAsInteger(0);
    }
    dts.SetDataSet(&cds);
  }
  // Declared from source to consumer. Members are destroyed in reverse order, so the data source
  // and the client dataset go before the provider and query they point to.
  TSQLDataSet sds;
  TDataSetProvider dsp;
  TClientDataSet cds;
  TDataSource dts;
};

// Fixture for one invoice, number 1000 of series U. A test inserts rows with Nota and Item, runs
// Consolida, then reads the header through N and the items through I. Those two look at the
// datasets the consolidation worked on, while Valor queries the database.
class DescontoLivreTeste : public PecaRotinasTeste {
 protected:
  void SetUp() override {
    PecaRotinasTeste::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function alone, so it must be
    // checked here before db and dialogos are used.
    if (IsSkipped() || HasFatalFailure()) return;
    funcoes = std::make_unique<TdmFuncoesGerais>();  // the relieved ICMS of a line
    dialogos->Clear();
    // Defaults behind the expected amounts: INSS at 11 % turns a service of 200 into 22, and an
    // IRRF of 8 stays below the minimum of 10. The minimum for ISS starts at 0 and the
    // municipality check is off, so the cases turn them on as needed.
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, UF, CIDADE, CALCULAR_RETENCAO_ISSQN, PCT_INSS, ARREDONDA_ISSQN, "
             "PCT_ISSQN, VERIFICA_MUNICIPIO, ISSQN_MINIMO_RETENCAO, VAL_MINIMO_RETER_IRRF) values (1, 2, 'SC', "
             "'JOINVILLE', 'S', 11, 'S', 2, 'N', 0, 10)");
    // The billing city is Joinville and the delivery city Itajaí, so the municipality cases can
    // tell which address was used: ENDERECO_MALA 2 leads to billing, 1 to delivery.
    db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, UF, ISENTAR_ISS, RETER_INSS, ICMS_COMO_DESCONTO, ENDERECO_MALA, "
             "MUNICIPIO_COBRANCA, UF_COBRANCA, MUNICIPIO_ENTREGA, UF_ENTREGA) values (500, 'CLIENTE', 'SC', 'N', 'N', "
             "'N', 2, 'Joinville', 'SC', 'ITAJAI', 'SC')");
    db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('S01', 'S', 'N')");
    db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO, EXCLUIR_ICMS_BASE_PIS_COFINS) "
             "values ('E01', 'E', 'N', 'S')");
    db->Exec("insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, NAO_RETER_ISSQN) values (1, 2, 3, 'S')");
    // Tax codes: 10 taxed part, 20 service (ISS 5 %), 30 taxed with 60 % base (rest exempt),
    // 40 exempt, 50 other.
    for (const auto& [codigo, operacao, base, isento, iss] :
         {std::tuple{10, "1", 100.0, "O", QVariant()}, std::tuple{20, "5", 100.0, "O", QVariant(5.0)},
          std::tuple{30, "1", 60.0, "I", QVariant()}, std::tuple{40, "2", 0.0, "O", QVariant()},
          std::tuple{50, "3", 0.0, "O", QVariant()}})
      db->Exec("insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL, BASE_ICM, "
               "BCRED_ISEN_OUT, ALIQUOTA_ISSQN) values (1, ?, ?, ?, ?, ?)",
               {codigo, QString::fromLatin1(operacao), base, QString::fromLatin1(isento), iss});
  }

  // The header 1000/U of transaction S01 (or as given), customer 500, with the columns given.
  void Nota(double totMercadoria, const QVariantMap& colunas = {}, int contador = 0) {
    // The transaction here is fixed to S01 and doesn't follow the Transacao field, which Item
    // uses. A test of another transaction must set both, or the items won't carry the header's
    // key.
    QVariantMap c{{"EMPRESA", 1},   {"REVENDA", 2}, {"NUMERO_NOTA_FISCAL", 1000}, {"SERIE_NOTA_FISCAL", "U"},
                  {"TIPO_TRANSACAO", "S01"}, {"CONTADOR", contador}, {"CLIENTE", 500}, {"STATUS", "A"},
                  {"TOT_MERCADORIA", totMercadoria}};
    // Assigning by key replaces a default instead of adding a second column, so a caller can
    // override any of the values above, key columns included.
    for (auto it = colunas.begin(); it != colunas.end(); ++it) c[it.key()] = it.value();
    Insere("FAT_MOVIMENTO_CAPA", c);
  }
  // Item ordem of kind tipo ("I" part, "S" service) and value; tax code 10 for parts, 20 for services.
  void Item(int ordem, const char* tipo, double valor, const QVariantMap& colunas = {}) {
    // INDTOT 1 makes the line count in the invoice total. The order columns and the stock item
    // share one number, so each item of a test needs a different ordem.
    QVariantMap c{{"EMPRESA", 1},
                  {"REVENDA", 2},
                  {"NUMERO_NOTA_FISCAL", 1000},
                  {"SERIE_NOTA_FISCAL", "U"},
                  {"TIPO_TRANSACAO", Transacao},
                  {"CONTADOR", 0},
                  {"ORDEM_TRANSACAO", ordem},
                  {"ORDEM", ordem},
                  {"ITEM_ESTOQUE", ordem},
                  {"TIPO", tipo},
                  {"INDTOT", 1},
                  {"VAL_TOTAL_NOTA_ITEM", valor},
                  {"VAL_DESCONTO", 0},
                  {"CODIGO_TRIBUTACAO", QString::fromLatin1(tipo) == "I" ? 10 : 20}};
    for (auto it = colunas.begin(); it != colunas.end(); ++it) c[it.key()] = it.value();
    Insere("FAT_MOVIMENTO_ITEM", c);
  }
  // QMap returns keys and values in the same key order, so the column list and the bound values
  // line up. The table and column names go into the SQL text as they are; the values are bound.
  void Insere(const QString& tabela, const QVariantMap& c) {
    QStringList marcas;
    for (int i = 0; i < c.size(); ++i) marcas << "?";
    db->Exec(QStringLiteral("insert into %1 (%2) values (%3)").arg(tabela, c.keys().join(", "), marcas.join(", ")),
             c.values());
  }

  // Opens the form's datasets and consolidates.
  bool Consolida(bool gravar = false, bool imprime = false, int tipoDesconto = 0, bool consNota = false,
                 bool icmsRet = false, bool reforma = false) {
    // Builds new datasets on each call, so a second consolidation reads what the first one posted
    // and what the test changed by SQL in between. The header is chosen without its transaction
    // type, which lets the same query serve S01 and E01; counter 0 keeps out the reissued invoice.
    nota = std::make_unique<TConjunto>(con->SQLConnection,
                                       "select * from FAT_MOVIMENTO_CAPA where EMPRESA = 1 and REVENDA = 2 and "
                                       "NUMERO_NOTA_FISCAL = 1000 and CONTADOR = 0",
                                       false, kChaves);
    itens = std::make_unique<TConjunto>(
        con->SQLConnection,
        QStringLiteral("select * from FAT_MOVIMENTO_ITEM where %1 order by ORDEM_TRANSACAO").arg(kChaveNota), true,
        kChaves + QStringList{"ORDEM_TRANSACAO"});
    impostos = std::make_unique<TConjunto>(
        con->SQLConnection, QStringLiteral("select * from FAT_MOVIMENTO_IMPOSTOS where %1 order by ORDEM").arg(kChaveNota),
        true, kChaves + QStringList{"ORDEM"});
    // The header must be open before the call, because it's the one dataset here whose query needs
    // no parameters and it holds the key for the other two.
    nota->cds.Open();
    return peca->ValidaItensDescLivre(&nota->dts, &itens->dts, &impostos->dts, gravar, imprime, tipoDesconto, consNota,
                                      icmsRet, reforma);
  }
  double N(const char* campo) { return nota->cds.FieldByName(campo)->AsFloat(); }
  // N returns a plain number and can't report a null, so this is used where a column must have
  // been written, even if with 0.
  bool NNulo(const char* campo) { return nota->cds.FieldByName(campo)->IsNull(); }
  // A column of every item, in order.
  QList<double> I(const char* campo) {
    // Leaves the cursor past the last item. Code that reads a field of itens directly afterwards
    // has to call First again.
    QList<double> r;
    for (itens->cds.First(); !itens->cds.Eof(); itens->cds.Next()) r << itens->cds.FieldByName(campo)->AsFloat();
    return r;
  }
  // The tolerance absorbs binary rounding and nothing more, so a share that is a cent off still
  // fails. A size mismatch ends this helper but not the test that called it.
  static void Iguais(const QList<double>& a, const QList<double>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-9) << "item " << i + 1;
  }

  // The datasets use the connection of the base fixture, so they're released before its TearDown.
  // Left to the destructor, they would outlive that step. Resetting is harmless when SetUp
  // returned early and the pointers are null.
  void TearDown() override {
    nota.reset();
    itens.reset();
    impostos.reset();
    funcoes.reset();
    PecaRotinasTeste::TearDown();
  }

  // Transaction type given to the items by Item; Nota doesn't read it.
  QString Transacao = "S01";
  std::unique_ptr<TConjunto> nota, itens, impostos;
  std::unique_ptr<TdmFuncoesGerais> funcoes;
};

TEST_F(DescontoLivreTeste, SharesOfTheHeaderChargesAndTheirResidues) {
  // Each share is charge x item / goods, rounded to cents, and the first item takes the
  // difference. Freight 10 over three equal parts gives 3.33 x 3 = 9.99, so the first gets 3.34.
  // Charges of 0.05 over 33.33 and 66.67 give 0.0167 and 0.0333, rounded to 0.02 and 0.03, with no
  // residue. The total is goods plus charge.
  const struct {
    const char* caso;
    QVariantMap cabecalho;
    QList<double> pecas;
    const char* campo;
    QList<double> partes;
    double total;
  } casos[] = {
      {"frete 100 sobre 30 e 70", {{"VAL_FRETE", 100}}, {30, 70}, "VAL_FRETE", {30, 70}, 200},
      {"frete 10 em três partes", {{"VAL_FRETE", 10}}, {10, 10, 10}, "VAL_FRETE", {3.34, 3.33, 3.33}, 40},
      // 3 x 6.67 passes 20 by a cent: the first share gives it back, so the shares add up.
      {"frete 20 em três partes", {{"VAL_FRETE", 20}}, {10, 10, 10}, "VAL_FRETE", {6.66, 6.67, 6.67}, 50},
      {"seguro", {{"VAL_SEGURO", 1}}, {50, 50}, "VAL_SEGURO", {0.5, 0.5}, 101},
      {"embalagem", {{"VAL_EMBALAGEM", 2}}, {25, 75}, "VAL_EMBALAGEM", {0.5, 1.5}, 102},
      {"encargos", {{"VAL_ENCARGOS_FINANCEIROS", 0.05}}, {33.33, 66.67}, "VAL_ENCARGOS_FINANCEIROS", {0.02, 0.03}, 100.05},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.caso);
    // The cases reuse one invoice key, so the rows of the previous case must go first; items left
    // behind would also enter the goods total.
    db->Exec("delete from FAT_MOVIMENTO_ITEM");
    db->Exec("delete from FAT_MOVIMENTO_CAPA");
    // The header's goods total has to equal the sum of the parts, or the consolidation stops
    // before sharing anything.
    double soma = 0;
    for (double p : k.pecas) soma += p;
    Nota(soma, k.cabecalho);
    for (int i = 0; i < k.pecas.size(); ++i) Item(i + 1, "I", k.pecas[i]);
    ASSERT_TRUE(Consolida());
    Iguais(I(k.campo), k.partes);
    EXPECT_NEAR(N("TOT_NOTA_FISCAL"), k.total, 1e-9);
    for (itens->cds.First(); !itens->cds.Eof(); itens->cds.Next())
      EXPECT_EQ(itens->cds.FieldByName("CALCULADO")->AsString(), "S");
  }
  EXPECT_TRUE(dialogos->Texts().isEmpty());
}

TEST_F(DescontoLivreTeste, WarningsStopTheConsolidation) {
  // One case per charge, each with its own warning text. The invoice has a charge of 5 but goods
  // of 0, so there's nothing to share it by.
  const struct {
    const char* campo;
    const char* aviso;
  } casos[] = {
      {"VAL_FRETE", "Para informar valor de frete é necessário informar o total de mercadorias!"},
      {"VAL_SEGURO", "Para informar valor de seguro é necessário informar o total de mercadorias!"},
      {"VAL_EMBALAGEM", "Para informar valor de embalagem é necessário informar o total de mercadorias!"},
      {"VAL_ENCARGOS_FINANCEIROS", "Para informar valor de encargos é necessário informar o total de mercadorias!"},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.campo);
    db->Exec("delete from FAT_MOVIMENTO_ITEM");
    db->Exec("delete from FAT_MOVIMENTO_CAPA");
    dialogos->Clear();
    // The 77 is a marker: if it's still there afterwards, the stopped consolidation wrote no
    // total. The single item is a service, which doesn't count as goods.
    Nota(0, {{k.campo, 5}, {"TOT_NOTA_FISCAL", 77}});
    Item(1, "S", 50);
    EXPECT_FALSE(Consolida());
    EXPECT_EQ(dialogos->Texts(), QStringList({QString::fromUtf8(k.aviso)}));
    EXPECT_EQ(dialogos->LastCall().Type, mtWarning);
    EXPECT_EQ(itens->cds.State(), dsBrowse) << "the item being shared is not left half-edited";
    EXPECT_DOUBLE_EQ(N("TOT_NOTA_FISCAL"), 77);
  }
}

TEST_F(DescontoLivreTeste, GoodsTotalMustMatchTheHeader) {
  // The parts add up to 60 + 40 = 100, and a header one cent above or below is refused. The
  // service of 25 stays out of this comparison but enters the invoice total: 100 + 25 + 10 freight
  // = 135.
  const struct {
    double informado;
    bool passa;
  } casos[] = {{100.02, false}, {100.01, false}, {99.99, false}, {100.00, true}};
  for (const auto& k : casos) {
    SCOPED_TRACE(k.informado);
    db->Exec("delete from FAT_MOVIMENTO_ITEM");
    db->Exec("delete from FAT_MOVIMENTO_CAPA");
    dialogos->Clear();
    Nota(k.informado, {{"TOT_NOTA_FISCAL", 1}, {"VAL_FRETE", 10}});
    Item(1, "I", 60);
    Item(2, "I", 40);
    Item(3, "S", 25);
    EXPECT_EQ(Consolida(), k.passa);
    if (k.passa) {
      EXPECT_TRUE(dialogos->Texts().isEmpty());
      EXPECT_DOUBLE_EQ(N("TOT_NOTA_FISCAL"), 135);
      continue;
    }
    // The message shows both amounts with two decimals and a decimal comma, so the expected text
    // is formatted the same way and not taken from the double's default output.
    EXPECT_EQ(dialogos->Texts(),
              QStringList({QStringLiteral("Atenção! Total de Mercadorias Informado: [%1].\r\nTotal de Mercadorias "
                                          "Calculado: [100,00].\r\nConsolidação não será executada!")
                               .arg(QString::number(k.informado, 'f', 2).replace('.', ','))}));
    EXPECT_DOUBLE_EQ(N("TOT_NOTA_FISCAL"), 1) << "no header value is written";
    EXPECT_EQ(itens->cds.State(), dsBrowse);
  }
}

TEST_F(DescontoLivreTeste, WithholdingsOfServices) {
  // A single service of 200 runs through each case; total is 200 less the withholdings and the
  // item's own discount. In these cases ISENTAR_ISS = 'S' is what makes ISS be retained. The
  // item's rate (4) wins over the customer's (3), which wins over the tax code's (5). With a
  // discount of 20 the ISS is 180 x 5 % = 9, total 171; on the gross base it's 10, total 170.
  const struct {
    const char* caso;
    const char* cliente;  // update of customer 500
    const char* revenda;  // update of the dealership
    QVariantMap cabecalho;
    QVariantMap item;
    bool imprime;
    double baseIss, iss, inss, irrf, pctIrrf, total;
  } casos[] = {
      {"sem retenções", "", "", {}, {}, false, 0, 0, 0, 0, 0, 200},
      {"ISS pela tributação", "ISENTAR_ISS = 'S'", "", {}, {}, false, 200, 10, 0, 0, 0, 190},
      {"ISS do cliente", "ISENTAR_ISS = 'S', PCT_ISSQN_RETIDO = 3", "", {}, {}, false, 200, 6, 0, 0, 0, 194},
      {"ISS do item", "ISENTAR_ISS = 'S', PCT_ISSQN_RETIDO = 3", "", {}, {{"ALIQUOTA_ISSQN", 4}}, false, 200, 8, 0, 0,
       0, 192},
      // The item's own discount also leaves the total.
      {"ISS sobre o líquido", "ISENTAR_ISS = 'S'", "", {}, {{"VAL_DESCONTO", 20}}, false, 180, 9, 0, 0, 0, 171},
      {"ISS sobre o bruto", "ISENTAR_ISS = 'S'", "", {{"BASE_ISSQN_BRUTA", "S"}}, {{"VAL_DESCONTO", 20}}, false, 200,
       10, 0, 0, 0, 170},
      {"ISS abaixo do mínimo ao imprimir", "ISENTAR_ISS = 'S'", "ISSQN_MINIMO_RETENCAO = 20", {}, {}, true, 0, 0, 0, 0,
       0, 200},
      {"ISS acima do mínimo ao imprimir", "ISENTAR_ISS = 'S'", "ISSQN_MINIMO_RETENCAO = 5", {}, {}, true, 200, 10, 0, 0,
       0, 190},
      {"revenda não retém", "ISENTAR_ISS = 'S'", "CALCULAR_RETENCAO_ISSQN = 'N'", {}, {}, false, 0, 0, 0, 0, 0, 200},
      {"outro município", "ISENTAR_ISS = 'S'", "VERIFICA_MUNICIPIO = 'S', CIDADE = 'BLUMENAU'", {}, {}, false, 0, 0, 0,
       0, 0, 200},
      {"mesmo município sem acento", "ISENTAR_ISS = 'S', MUNICIPIO_COBRANCA = 'São José'",
       "VERIFICA_MUNICIPIO = 'S', CIDADE = 'Sao Jose'", {}, {}, false, 200, 10, 0, 0, 0, 190},
      {"outro estado", "ISENTAR_ISS = 'S'", "VERIFICA_MUNICIPIO = 'S', CIDADE = 'Joinville', UF = 'PR'", {}, {}, false,
       0, 0, 0, 0, 0, 200},
      {"endereço de entrega", "ISENTAR_ISS = 'S', ENDERECO_MALA = 1", "VERIFICA_MUNICIPIO = 'S', CIDADE = 'Joinville'",
       {}, {}, false, 0, 0, 0, 0, 0, 200},
      {"endereço de cobrança", "ISENTAR_ISS = 'S'", "VERIFICA_MUNICIPIO = 'S', CIDADE = 'Joinville'", {}, {}, false,
       200, 10, 0, 0, 0, 190},
      {"departamento não retém", "ISENTAR_ISS = 'S'", "", {{"DEPARTAMENTO", 3}}, {}, false, 0, 0, 0, 0, 0, 200},
      {"ISS já retido fica", "", "", {}, {{"VAL_ISS_RETIDO", 4}, {"VAL_BASE_ISSQN_RETIDO", 200}}, false, 200, 4, 0, 0,
       0, 196},
      {"ISS já retido sai ao imprimir", "", "", {}, {{"VAL_ISS_RETIDO", 4}, {"VAL_BASE_ISSQN_RETIDO", 200}}, true, 0, 0,
       0, 0, 0, 200},
      {"INSS", "RETER_INSS = 'S'", "", {}, {}, false, 0, 0, 22, 0, 0, 178},
      {"INSS pelo cabeçalho com base", "", "", {{"IMP_VLRBRUTO_INSSRET", "S"}}, {{"BASE_INSS", 100}}, false, 0, 0, 11,
       0, 0, 189},
      {"IRRF abaixo do mínimo", "", "",
       {},
       {{"INCIDE_IRRF", "S"}, {"BASE_DESCONTO_IRRF", 200}, {"VAL_DESCONTO_IRRF", 8}, {"PCT_IRRF", 4},
        {"DESC_CATEGORIA_IRRF", "SERVICOS"}},
       false, 0, 0, 0, 0, 0, 200},
      {"IRRF com o mínimo do cliente", "VAL_MINIMO_RETER_IRRF_CLI = 5", "",
       {},
       {{"INCIDE_IRRF", "S"}, {"BASE_DESCONTO_IRRF", 200}, {"VAL_DESCONTO_IRRF", 8}, {"PCT_IRRF", 4}},
       false, 0, 0, 0, 8, 4, 192},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.caso);
    db->Exec("delete from FAT_MOVIMENTO_ITEM");
    db->Exec("delete from FAT_MOVIMENTO_CAPA");
    // Restores each customer and dealership column that some case changes, because the updates
    // below stay in the database. A new case that touches another column must add it here, or it
    // will affect the cases after it.
    db->Exec("update FAT_CLIENTE set ISENTAR_ISS = 'N', RETER_INSS = 'N', PCT_ISSQN_RETIDO = null, "
             "VAL_MINIMO_RETER_IRRF_CLI = null, ENDERECO_MALA = 2, MUNICIPIO_COBRANCA = 'Joinville'");
    db->Exec("update GER_REVENDA set CALCULAR_RETENCAO_ISSQN = 'S', ISSQN_MINIMO_RETENCAO = 0, VERIFICA_MUNICIPIO = "
             "'N', CIDADE = 'JOINVILLE', UF = 'SC'");
    // cliente and revenda hold SET clauses. An empty one is skipped, since an update without
    // assignments isn't valid SQL.
    if (*k.cliente) db->Exec(QStringLiteral("update FAT_CLIENTE set %1").arg(QString::fromUtf8(k.cliente)));
    if (*k.revenda) db->Exec(QStringLiteral("update GER_REVENDA set %1").arg(QString::fromUtf8(k.revenda)));
    // The department's answer stays in peca between consolidations. Without this reset, the case
    // with department 3 would suppress the ISS of the cases that follow it.
    peca->bPvNaoReterISSQNDepto = false;
    Nota(0, k.cabecalho);
    Item(1, "S", 200, k.item);
    ASSERT_TRUE(Consolida(false, k.imprime));
    // The amounts are checked on the header and on the item, as a minimum that cancels a
    // withholding has to clear both; otherwise the header would no longer be the sum of its items.
    EXPECT_DOUBLE_EQ(N("VAL_BASE_ISSQN_RETIDO"), k.baseIss);
    EXPECT_DOUBLE_EQ(N("VAL_ISS_RETIDO"), k.iss);
    EXPECT_DOUBLE_EQ(I("VAL_ISS_RETIDO").value(0), k.iss);
    EXPECT_DOUBLE_EQ(N("VAL_INSS_RETIDO"), k.inss);
    EXPECT_DOUBLE_EQ(I("VAL_INSS_RETIDO").value(0), k.inss);
    EXPECT_DOUBLE_EQ(N("VAL_IMPOSTO_RENDA"), k.irrf);
    EXPECT_DOUBLE_EQ(I("VAL_DESCONTO_IRRF").value(0), k.irrf);
    EXPECT_DOUBLE_EQ(N("PCT_IRRF"), k.pctIrrf);
    EXPECT_DOUBLE_EQ(N("TOT_SERVICOS"), 200);
    EXPECT_DOUBLE_EQ(N("TOT_NOTA_FISCAL"), k.total);
    // Selects the case below the minimum by its name, so renaming that case would silently skip
    // these checks. An IRRF of 8 against a minimum of 10 loses its base, rate and category too,
    // not just its value.
    if (k.irrf == 0 && QString::fromLatin1(k.caso).startsWith("IRRF")) {
      EXPECT_DOUBLE_EQ(N("BASE_DESCONTO_IRRF"), 0);
      itens->cds.First();
      EXPECT_TRUE(itens->cds.FieldByName("DESC_CATEGORIA_IRRF")->IsNull());
      EXPECT_DOUBLE_EQ(itens->cds.FieldByName("PCT_IRRF")->AsFloat(), 0);
    }
  }
  // The department's answer is kept for the next invoice, which names no department.
  EXPECT_FALSE(peca->bPvNaoReterISSQNDepto);
  db->Exec("delete from FAT_MOVIMENTO_ITEM");
  db->Exec("delete from FAT_MOVIMENTO_CAPA");
  db->Exec("update FAT_CLIENTE set ISENTAR_ISS = 'S'");
  // The customer is subject to retention but department 3 isn't, which sets the flag checked
  // below.
  Nota(0, {{"DEPARTAMENTO", 3}});
  Item(1, "S", 200);
  ASSERT_TRUE(Consolida());
  EXPECT_TRUE(peca->bPvNaoReterISSQNDepto);
  // With the flag cleared, this invoice would retain 200 x 5 % = 10, as in the case "ISS pela
  // tributação". The 0 expected below therefore comes from the answer kept from the previous run.
  db->Exec("update FAT_MOVIMENTO_CAPA set DEPARTAMENTO = null");
  ASSERT_TRUE(Consolida());
  EXPECT_DOUBLE_EQ(N("VAL_ISS_RETIDO"), 0);
  EXPECT_TRUE(dialogos->Texts().isEmpty());
}

TEST_F(DescontoLivreTeste, DiscountSpreadAndDiscountFields) {
  // The header's discount over the items, by their share of the invoice.
  Nota(100, {{"VALDESCONTO", 10}});
  Item(1, "I", 30);
  Item(2, "I", 70);
  ASSERT_TRUE(Consolida());
  // A discount of 10 on 100 is 10 % for each item: 3 of 30 and 7 of 70. No cent is left over here.
  Iguais(I("VAL_DESCONTO"), {3, 7});
  Iguais(I("PER_DESCONTO"), {10, 10});
  EXPECT_DOUBLE_EQ(N("VALDESCONTO"), 10);
  EXPECT_DOUBLE_EQ(N("TOT_NOTA_FISCAL"), 90);
  // The items' own discounts kept (Tipo_Desconto 1): the header takes their sums.
  // Tipo_Desconto 1 keeps the items' own discounts; what they pass the header's discount by is
  // taken off the first item (4 + 8 against 10).
  db->Exec("update FAT_MOVIMENTO_ITEM set VAL_DESCONTO = VAL_DESCONTO + 1");
  // The update above went straight to the table, and the items are seen as 4 and 8 because
  // Consolida opens them again. The excess of 2 comes off the first item: 4 - 2 = 2.
  ASSERT_TRUE(Consolida(false, false, 1));
  Iguais(I("VAL_DESCONTO"), {2, 8});
  EXPECT_DOUBLE_EQ(N("VALDESCONTO"), 10);

  // A header without discount takes the sums of the items' own discounts; ConsNota keeps the
  // invoice's total.
  for (const bool consNota : {false, true}) {
    SCOPED_TRACE(consNota);
    db->Exec("delete from FAT_MOVIMENTO_ITEM");
    db->Exec("delete from FAT_MOVIMENTO_CAPA");
    Nota(100);
    Item(1, "I", 30, {{"VAL_DESCONTO", 2}});
    Item(2, "I", 70, {{"VAL_DESCONTO", 3}});
    Item(3, "S", 50, {{"VAL_DESCONTO", 1}});
    ASSERT_TRUE(Consolida(false, false, 0, consNota));
    // The items' discounts are split by kind: 2 + 3 of the parts go to VALDESCONTO and 1 of the
    // service to VALDESCONTO_MO. The total is 150 - 6 = 144, while consNota leaves the full 150.
    EXPECT_DOUBLE_EQ(N("VALDESCONTO"), 5);
    EXPECT_DOUBLE_EQ(N("VALDESCONTO_MO"), 1);
    EXPECT_DOUBLE_EQ(N("TOT_NOTA_FISCAL"), consNota ? 150 : 144);
    Iguais(I("VAL_DESCONTO"), {2, 3, 1});
  }
}

TEST_F(DescontoLivreTeste, FinishedInvoiceIsMarkedByItsWholeKey) {
  Nota(100, {{"VALDESCONTO", 10}});
  Nota(100, {{"VALDESCONTO", 10}}, 1);  // the same number, reissued under counter 1
  Item(1, "I", 100);
  // The first argument, gravar, is what finishes the invoice. Both headers differ in the counter
  // alone, so an update that left it out of the key would also mark the second one as F.
  ASSERT_TRUE(Consolida(true));
  // Read from the database and not through nota, which holds the header of counter 0 only and
  // couldn't show a change to the other.
  EXPECT_EQ(Valor("select STATUS from FAT_MOVIMENTO_CAPA where CONTADOR = 0").toString(), "F");
  EXPECT_EQ(Valor("select STATUS from FAT_MOVIMENTO_CAPA where CONTADOR = 1").toString(), "A");
  EXPECT_DOUBLE_EQ(N("TOT_NOTA_FISCAL"), 100) << "the discount is added back to the finished total";
  Iguais(I("VAL_DESCONTO"), {10});
}

TEST_F(DescontoLivreTeste, TaxesOfPartsAndTheHeaderTotals) {
  // An entry that leaves ICMS out of the PIS/COFINS base: the bases lose the Simples credit.
  Transacao = "E01";
  Nota(100, {{"TIPO_TRANSACAO", "E01"}});
  // The credit of 18 and the ICMS of 17 differ on purpose in effect: a base of 82 shows that the
  // credit was subtracted, as the ICMS would give 83. Then 82 x 1.65 % = 1.353 gives 1.35 and 82 x
  // 7.6 % = 6.232 gives 6.23.
  Item(1, "I", 100,
       {{"BASE_PIS", 100}, {"PCT_PIS", 1.65}, {"VAL_PIS", 1.65}, {"BASE_COFINS", 100}, {"PCT_COFINS", 7.6},
        {"VAL_COFINS", 7.6}, {"VAL_CREDITO_ICMS_SIMPLES_NAC", 18}, {"BASE_ICMS", 100}, {"VAL_ICMS", 17}});
  ASSERT_TRUE(Consolida());
  Iguais(I("BASE_PIS"), {82});
  Iguais(I("VAL_PIS"), {1.35});
  Iguais(I("VAL_COFINS"), {6.23});
  // With a single item, the header's sums must equal that item's recalculated values, not the 100,
  // 1.65 and 7.6 that were stored.
  EXPECT_DOUBLE_EQ(N("VAL_BASE_PIS"), 82);
  EXPECT_DOUBLE_EQ(N("VAL_PIS"), 1.35);
  EXPECT_DOUBLE_EQ(N("VAL_BASE_COFINS"), 82);
  EXPECT_DOUBLE_EQ(N("VAL_COFINS"), 6.23);
  EXPECT_DOUBLE_EQ(N("VAL_BASE_ICMS"), 100);
  EXPECT_DOUBLE_EQ(N("VAL_ICMS"), 17);
  EXPECT_DOUBLE_EQ(N("VAL_CREDITO_ICMS_SIMPLES_NAC"), 18);

  // An exit keeps the stored PIS; exempt and other portions by the tax code.
  db->Exec("delete from FAT_MOVIMENTO_ITEM");
  db->Exec("delete from FAT_MOVIMENTO_CAPA");
  Transacao = "S01";
  Nota(400, {{"SOMA_ICMS_RETIDO", "S"}, {"VAL_ICMS_RETIDO", 12}, {"VAL_FCP_ST", 1}, {"TOT_IPI", 5}});
  // Carries the same credit of 18 as the entry above, yet its PIS base must stay at 100, because
  // S01 doesn't exclude ICMS from the base.
  Item(1, "I", 100, {{"BASE_PIS", 100}, {"PCT_PIS", 1.65}, {"VAL_PIS", 1.65}, {"VAL_CREDITO_ICMS_SIMPLES_NAC", 18}});
  Item(2, "I", 100, {{"CODIGO_TRIBUTACAO", 30}});
  Item(3, "I", 100, {{"CODIGO_TRIBUTACAO", 40}, {"VAL_DESCONTO", 5}});
  Item(4, "I", 100, {{"CODIGO_TRIBUTACAO", 50}, {"VAL_CSLL", 3}, {"VAL_BASE_PCC", 100}});
  ASSERT_TRUE(Consolida(false, false, 1));
  Iguais(I("BASE_PIS"), {100, 0, 0, 0});
  EXPECT_DOUBLE_EQ(N("VAL_PIS"), 1.65);
  // Code 30 taxes 60 % of 100 and leaves 40 exempt. Code 40 is wholly exempt, net of its discount:
  // 100 - 5 = 95. Code 50 puts the whole 100 under other, and code 10 leaves nothing in either
  // column.
  Iguais(I("VAL_ISENTO"), {0, 40, 95, 0});
  Iguais(I("VAL_OUTROS"), {0, 0, 0, 100});
  // The CSLL of 3 stored on the fourth item is cleared by the consolidation, so the header's sum
  // is 0 as well.
  Iguais(I("VAL_CSLL"), {0, 0, 0, 0});
  EXPECT_DOUBLE_EQ(N("VAL_CSLL"), 0);
  // 400 goods + 5 IPI + 13 retained ICMS and FCP, less the items' own discount.
  EXPECT_DOUBLE_EQ(N("TOT_NOTA_FISCAL"), 413);
  EXPECT_DOUBLE_EQ(N("VALDESCONTO"), 5);
}

TEST_F(DescontoLivreTeste, RetainedIcmsToCollectAndReformTotals) {
  // The header's base of 300 is the sum of the two flagged items, not the 350 of all goods. The
  // tax of 30 is shared over that base: 30 x 100 / 300 = 10 and 30 x 200 / 300 = 20. The unflagged
  // item gets 0.
  Nota(350, {{"BASE_ICMSRET_ARECOLHER", 300}, {"VALOR_ICMSRET_ARECOLHER", 30}});
  Item(1, "I", 100, {{"TEM_ICMSRET_ARECOLHER", "S"}});
  Item(2, "I", 200, {{"TEM_ICMSRET_ARECOLHER", "S"}});
  Item(3, "I", 50, {{"TEM_ICMSRET_ARECOLHER", "N"}});
  // Two tax rows for three items; the header takes the sums of the rows that exist: base 100 + 50
  // = 150, CBS 0.9 + 0.45 = 1.35, IBS 1 + 1 = 2.
  for (const auto& [ordem, base, cbs, ref] : {std::tuple{1, 100.0, 0.9, 100.0}, std::tuple{2, 50.0, 0.45, 50.0}})
    db->Exec("insert into FAT_MOVIMENTO_IMPOSTOS (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
             "TIPO_TRANSACAO, CONTADOR, ORDEM, BASE_CBSIBS, VAL_CBS, VAL_VITEM_REF_TRIB, VAL_IBS) values (1, 2, 1000, "
             "'U', 'S01', 0, ?, ?, ?, ?, 1)",
             {ordem, base, cbs, ref});
  // The last two arguments turn on the sharing of the retained ICMS and the reform totals; the
  // other tests leave both off.
  ASSERT_TRUE(Consolida(false, false, 0, false, true, true));
  Iguais(I("BASE_ICMSRET_ARECOLHER"), {100, 200, 0});
  Iguais(I("VALOR_ICMSRET_ARECOLHER"), {10, 20, 0});
  EXPECT_DOUBLE_EQ(N("BASE_CBSIBS"), 150);
  EXPECT_NEAR(N("VAL_CBS"), 1.35, 1e-9);
  EXPECT_DOUBLE_EQ(N("VAL_IBS"), 2);
  EXPECT_DOUBLE_EQ(N("VAL_VNFTOT_REF_TRIB"), 150);
  // Without the reform totals the header's CBS/IBS columns are written as 0.
  ASSERT_TRUE(Consolida());
  EXPECT_DOUBLE_EQ(N("BASE_CBSIBS"), 0);
  EXPECT_DOUBLE_EQ(N("VAL_CBS"), 0);
  EXPECT_DOUBLE_EQ(N("VAL_VNFTOT_REF_TRIB"), 0);
  // Checks for a written value, as a null here would mean the column was skipped and not set to 0.
  EXPECT_FALSE(NNulo("VAL_IBS"));
}

}  // namespace

namespace {

TEST_F(DescontoLivreTeste, ItemOutsideTheInvoiceTotalTakesNoShare) {
  // The goods total is 50 although the parts add up to 70. The item with INDTOT 0 must be left out
  // of the comparison too, or the consolidation would stop with the goods warning. The whole
  // freight goes to the first item: 50 + 10 = 60.
  Nota(50, {{"VAL_FRETE", 10}});
  Item(1, "I", 50);
  Item(2, "I", 20, {{"INDTOT", 0}});
  ASSERT_TRUE(Consolida());
  Iguais(I("VAL_FRETE"), {10, 0});
  EXPECT_DOUBLE_EQ(N("TOT_NOTA_FISCAL"), 60);
  EXPECT_TRUE(dialogos->Texts().isEmpty());
}

TEST_F(DescontoLivreTeste, FreeTradeZoneFinalConsumerLosesPisCofinsWhenIcmsIsADiscount) {
  // The customer's category, zone and ICMS setting and the invoice's contact stay the same in both
  // runs. Only the transaction type's flag changes, so the difference in PIS and COFINS can be put
  // down to it.
  db->Exec("insert into FAT_CATEGORIA_CLIENTE (CATEGORIA, CONSUMIDOR_FINAL) values (4, 'S')");
  db->Exec("update FAT_CLIENTE set ICMS_COMO_DESCONTO = 'S', EH_ZONA_FRANCA_MANAUS = 'S', CATEGORIA = 4");
  db->Exec("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE) values (1, 2, 900, 500)");
  const QVariantMap pis{{"BASE_PIS", 100},   {"PCT_PIS", 1.65},   {"VAL_PIS", 1.65},
                        {"BASE_COFINS", 100}, {"PCT_COFINS", 7.6}, {"VAL_COFINS", 7.6}};
  for (const char* isento : {"N", "S"}) {
    SCOPED_TRACE(isento);
    db->Exec("update FAT_TIPO_TRANSACAO set ISENTO_CALCULA_PIS_COFINS_ZFM = ? where TIPO_TRANSACAO = 'S01'",
             {QString::fromLatin1(isento)});
    db->Exec("delete from FAT_MOVIMENTO_ITEM");
    db->Exec("delete from FAT_MOVIMENTO_CAPA");
    Nota(100, {{"CONTATO", 900}});
    Item(1, "I", 100, pis);
    ASSERT_TRUE(Consolida());
    // With the flag at S both the amounts and the rates become 0; with N the stored 1.65 and 7.6
    // stay. The invoice total is 100 either way, as no ICMS is relieved here.
    Iguais(I("VAL_PIS"), {QString::fromLatin1(isento) == "S" ? 0.0 : 1.65});
    Iguais(I("PCT_COFINS"), {QString::fromLatin1(isento) == "S" ? 0.0 : 7.6});
    Iguais(I("VAL_ICMS_COMO_DESCONTO"), {0});
    EXPECT_DOUBLE_EQ(N("VAL_ICMS_COMO_DESCONTO"), 0);
    EXPECT_DOUBLE_EQ(N("TOT_NOTA_FISCAL"), 100);
  }
}

TEST_F(DescontoLivreTeste, RelievedIcmsOfALineBecomesTheInvoicesDiscount) {
  // The customer's state relieves by gross-up; tax code 60 is exempt (CST 40) on a taxed
  // operation kind, CFOP 5102 carries 18 %.
  db->Exec("update FAT_CLIENTE set ICMS_COMO_DESCONTO = 'S'");
  db->Exec("insert into GER_ESTADO (UF, ICMSDESONERADO_NOVAFORMULA) values ('SC', 'D')");
  db->Exec("insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL, BASE_ICM, BCRED_ISEN_OUT, "
           "CODIGO_CST) values (1, 60, '1', 100, 'O', '40')");
  // Maps each tax code of the two lines to itself for transaction S01.
  for (int codigo : {10, 60})
    db->Exec("insert into FAT_TRANSACAO_TRIBUTACAO (ID_REF, EMPRESA, REVENDA, TIPO_TRANSACAO, CODIGO_TRIBUTACAO_ORI, "
             "CODIGO_TRIBUTACAO) values (?, 1, 2, 'S01', ?, ?)",
             {codigo, codigo, codigo});
  db->Exec("insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, ALIQUOTA_ICMS) "
           "values (1, 2, 5102, 18)");
  for (const char* descontado : {"S", "N"}) {
    SCOPED_TRACE(descontado);
    db->Exec("delete from FAT_MOVIMENTO_ITEM");
    db->Exec("delete from FAT_MOVIMENTO_CAPA");
    Nota(1500, {{"ICMSDESONERADO_DESCONTADONOTA", QString::fromLatin1(descontado)}, {"VAL_FRETE", 30}});
    // Line 1 takes 1000 / 1500 of the header's 30 freight: net 1000 + 20 - 20 discount = 1000;
    // 1000 / 0.82 x 0.18 = 219.512... Line 2 (code 10, no CST) has no relief under the gross-up.
    Item(1, "I", 1000, {{"CODIGO_TRIBUTACAO", 60}, {"CODFISCAL_OPERACAO", 5102}, {"VAL_DESCONTO", 20}});
    Item(2, "I", 500, {{"CODFISCAL_OPERACAO", 5102}});
    ASSERT_TRUE(Consolida());
    Iguais(I("VAL_FRETE"), {20, 10});
    Iguais(I("VAL_ICMS_COMO_DESCONTO"), {219.51, 0});
    EXPECT_NEAR(N("VAL_ICMS_COMO_DESCONTO"), 219.51, 1e-9);
    // 1500 goods + 30 freight less the items' 20 discount, less the relief when the invoice discounts it.
    EXPECT_NEAR(N("TOT_NOTA_FISCAL"), QString::fromLatin1(descontado) == "S" ? 1510 - 219.51 : 1510, 1e-9);
  }
  EXPECT_EQ(dialogos->CallCount(), 0) << dialogos->Texts().join(" | ").toStdString();

  // Without the general functions the relief cannot be computed: the consolidation stops before
  // it changes anything, instead of taking no relief for granted.
  funcoes.reset();
  db->Exec("delete from FAT_MOVIMENTO_ITEM");
  db->Exec("delete from FAT_MOVIMENTO_CAPA");
  Nota(1500, {{"VAL_FRETE", 30}});
  Item(1, "I", 1500, {{"CODIGO_TRIBUTACAO", 60}, {"CODFISCAL_OPERACAO", 5102}});
  EXPECT_THROW(Consolida(), Exception);
  EXPECT_DOUBLE_EQ(Valor("select VAL_FRETE from FAT_MOVIMENTO_ITEM").toDouble(), 0);
  EXPECT_TRUE(Valor("select TOT_NOTA_FISCAL from FAT_MOVIMENTO_CAPA").isNull());
}

}  // namespace
