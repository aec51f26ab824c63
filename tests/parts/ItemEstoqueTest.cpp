// The part master and the dealership part record through cdsItemEstoque and cdsItemRevenda as
// the catalogue form uses them: the rights with their refusals, the defaults of a new part, its
// relation row and first dealership record, the inactivation date, the price history, the
// new-product alert, the e-commerce change dates and the audit of every change.
#include <QDate>

#include "platform/data/Field.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/parts/PecaTeste.h"
#include "util/QelTexto.h"

class ItemEstoqueTeste : public CadastroPecaTeste {
 protected:
  TClientDataSet& Pecas() { return *peca->Cds("cdsItemEstoque"); }
  // A new part through the form's dataset (ITEM_ESTOQUE 0: numbered by the rules).
  void NovaPeca(const QString& publico, int item = 0, double preco = 25.5) {
    TClientDataSet& cds = Pecas();
    cds.Append();
    cds.FieldByName("EMPRESA")->SetAsInteger(1);
    cds.FieldByName("ITEM_ESTOQUE")->SetAsInteger(item);
    cds.FieldByName("ITEM_ESTOQUE_PUB")->SetAsString(publico);
    cds.FieldByName("DES_ITEM_ESTOQUE")->SetAsString("FILTRO DE OLEO");
    cds.FieldByName("PRECO_PUBLICO_ATUAL")->SetAsFloat(preco);
    cds.Post();
  }
  QVariant Coluna(const char* coluna, const QString& publico) {
    return db->Scalar(
        QStringLiteral("select %1 from PEC_ITEM_ESTOQUE where ITEM_ESTOQUE_PUB = ?").arg(QString::fromLatin1(coluna)),
        {publico});
  }
  void Existente(int item, const QString& publico) {
    db->Exec(
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, ITEM_EDICAO, SITUACAO, "
        "PRECO_PUBLICO_ATUAL, PRECO_A_VISTA) values (1, ?, ?, ?, 'A', 10, 10)",
        {item, publico, publico});
  }
};

TEST_F(ItemEstoqueTeste, WithoutAnyOfTheSixFunctionsThePartIsCancelledWithTheError) {
  Abre("cdsItemEstoque", {{"Empresa", 1}});
  EXPECT_THROW(NovaPeca("X1"), EAbort);
  EXPECT_EQ(dialogos->LastCall().Text,
            "[Erro 2170] Usuário não possui permissão para alterar/incluir itens do estoque. (Funções: 39 ou 47 ou 326 "
            "ou 377 ou 518 ou 519)");
  EXPECT_EQ(dialogos->LastCall().Type, mtError);
  EXPECT_EQ(Pecas().State(), dsBrowse);
  EXPECT_TRUE(Pecas().IsEmpty());
  EXPECT_EQ(db->Count("PEC_ITEM_ESTOQUE"), 0);
  EXPECT_EQ(db->Count("GER_LOG_CADASTROS"), 0);
}

TEST_F(ItemEstoqueTeste, NewPartIsNumberedFilledRelatedAndGetsItsFirstDealershipRecord) {
  Concede({326});  // any one of the six functions is enough
  db->Exec(
      "insert into PEC_PARAMETRO (EMPRESA, REVENDA, LOCACAO_ZONA_DEFAULT, LOCACAO_RUA_DEFAULT, "
      "LOCACAO_ESTANTE_DEFAULT, LOCACAO_PRATELEIRA_DEFAULT, LOCACAO_NUMERO_DEFAULT) values (1, 2, 'B', 3, 0, ' ', 7)");
  Abre("cdsItemEstoque", {{"Empresa", 1}});
  EXPECT_EQ(Pecas().FieldByName("PRECO_PUBLICO_ATUAL")->DisplayFormat(), "###,###,###,##0.000");
  NovaPeca("5W30");
  EXPECT_TRUE(recusas.isEmpty()) << recusas.join(" | ").toStdString();
  const int item = Coluna("ITEM_ESTOQUE", "5W30").toInt();
  EXPECT_GT(item, 0);
  // Drawn from the company's numbering with dealership 1 (which keeps the number to give next).
  EXPECT_EQ(db->Scalar("select PROXIMO_NUMERO from GER_NUMERADOR where EMPRESA = 1 and REVENDA = 1 and TABELA = "
                       "'PEC_ITEM_ESTOQUE'")
                .toInt(),
            item + 1);
  EXPECT_EQ(Coluna("DTA_DO_CADASTRO", "5W30").toDate(), QDate(2026, 3, 10));
  EXPECT_DOUBLE_EQ(Coluna("PRECO_A_VISTA", "5W30").toDouble(), 25.5);
  EXPECT_DOUBLE_EQ(Coluna("PRECO_CUSTO", "5W30").toDouble(), 0);
  EXPECT_EQ(Coluna("SITUACAO", "5W30").toString(), "A");
  EXPECT_TRUE(Coluna("DTA_INATIVACAO", "5W30").isNull());
  EXPECT_EQ(Coluna("MANUFATURA_PROPRIA_TERCEIROS", "5W30").toString(), "T");
  EXPECT_EQ(Coluna("ARREDONDA_TRUNCA", "5W30").toString(), "T");
  EXPECT_EQ(Coluna("BASE_DA_TROCA", "5W30").toString(), "N");
  EXPECT_EQ(Coluna("ITEM_EDICAO", "5W30").toString(), "5W30");
  EXPECT_TRUE(Coluna("PENDENTE_APROVACAO", "5W30").isNull());
  // Its own relation row.
  EXPECT_EQ(db->Scalar("select EMPRESA || '/' || ITEM_PUBLICO || '/' || ITEM_ESTOQUE from PEC_ITEM_RELACAO").toString(),
            QStringLiteral("1/%1/%1").arg(item));
  // Its first dealership record, in the session's dealership, with the location defaults (an
  // empty or 0 default leaves the record's own default).
  EXPECT_EQ(db->Scalar("select EMPRESA || '/' || REVENDA || '/' || LOCACAO_ZONA || '/' || LOCACAO_RUA || '/' || "
                       "LOCACAO_ESTANTE || '/' || LOCACAO_PRATELEIRA || '/' || LOCACAO_NUMERO || '/' || CLASS_ABC || "
                       "'/' || SITUACAO_ITEM || '/' || ORDEM_TRANSACAO from PEC_ITEM_REVENDA where ITEM_ESTOQUE = ?",
                       {item})
                .toString(),
            "1/2/B/3/1/A/7/N/A/1");
  EXPECT_EQ(db->Scalar("select DTA_PRIM_ENTRADA from PEC_ITEM_REVENDA").toDate(), QDate(1900, 1, 1));
  EXPECT_FALSE(peca->Cds("cdsItemRevenda")->Active());
  EXPECT_EQ(Auditoria("PEC_ITEM_ESTOQUE"), QStringList{"I|5W30"});
  EXPECT_EQ(Auditoria("PEC_ITEM_REVENDA"), QStringList{"I|5W30"});

  // Saved again, it gets no second relation row nor dealership record.
  Pecas().Edit();
  Pecas().FieldByName("DES_ITEM_ESTOQUE")->SetAsString("FILTRO");
  Pecas().Post();
  EXPECT_EQ(db->Count("PEC_ITEM_RELACAO"), 1);
  EXPECT_EQ(db->Count("PEC_ITEM_REVENDA"), 1);
  EXPECT_EQ(Auditoria("PEC_ITEM_ESTOQUE"), (QStringList{"I|5W30", "A|5W30"}));

  // A part that another dealership of the company already has gets none in this one.
  db->Exec("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE) values (1, 1, 900)");
  NovaPeca("OUTRA", 900);
  EXPECT_EQ(db->Count("PEC_ITEM_REVENDA", "ITEM_ESTOQUE = 900"), 1);
  EXPECT_EQ(db->Count("PEC_ITEM_RELACAO", "ITEM_ESTOQUE = 900"), 1);
}

// The first dealership record takes its defaults from the lookup of the parts parameters of every
// dealership (by company and dealership), open while the record is posted and freed after it.
TEST_F(ItemEstoqueTeste, FirstDealershipRecordTakesTheDefaultsFromTheParametersLookup) {
  Concede({326});
  db->Exec(
      "insert into PEC_PARAMETRO (EMPRESA, REVENDA, LOCACAO_ZONA_DEFAULT, LOCACAO_RUA_DEFAULT, "
      "LOCACAO_ESTANTE_DEFAULT, LOCACAO_PRATELEIRA_DEFAULT, LOCACAO_NUMERO_DEFAULT) values (1, 1, 'C', 9, 9, 'Z', 9)");
  db->Exec(
      "insert into PEC_PARAMETRO (EMPRESA, REVENDA, LOCACAO_ZONA_DEFAULT, LOCACAO_RUA_DEFAULT, "
      "LOCACAO_ESTANTE_DEFAULT, LOCACAO_PRATELEIRA_DEFAULT, LOCACAO_NUMERO_DEFAULT) values (1, 2, 'B', 3, 4, 'D', 7)");
  TClientDataSet& revenda = *peca->Cds("cdsItemRevenda");
  const auto original = revenda.BeforePost;
  QStringList vistos;
  revenda.BeforePost = [&](TDataSet& d) {
    if (TClientDataSet* p = peca->cdsPvParametro) {
      vistos << QString::number(p->RecordCount());
      if (p->Locate("EMPRESA;REVENDA", QVariantList{1, 1})) vistos << p->FieldByName("LOCACAO_ZONA_DEFAULT")->AsString();
    }
    if (original) original(d);
  };
  Abre("cdsItemEstoque", {{"Empresa", 1}});
  NovaPeca("5W30");
  revenda.BeforePost = original;
  EXPECT_TRUE(recusas.isEmpty()) << recusas.join(" | ").toStdString();
  EXPECT_EQ(vistos, (QStringList{"2", "C"}));
  EXPECT_EQ(peca->cdsPvParametro, nullptr);
  // The record has the session's dealership's defaults, whatever row the lookup stood on.
  EXPECT_EQ(db->Scalar("select REVENDA || '/' || LOCACAO_ZONA || '/' || LOCACAO_RUA || '/' || LOCACAO_ESTANTE || '/' || "
                       "LOCACAO_PRATELEIRA || '/' || LOCACAO_NUMERO from PEC_ITEM_REVENDA")
                .toString(),
            "2/B/3/4/D/7");
}

TEST_F(ItemEstoqueTeste, PublicCodeOfAStoredPartNeedsFunction88) {
  Concede({39});
  Existente(10, "AB-1");
  Abre("cdsItemEstoque", {{"Empresa", 1}});
  for (const char* campo : {"ITEM_ESTOQUE_PUB", "ITEM_EDICAO"}) {
    Pecas().Edit();
    Pecas().FieldByName(campo)->SetAsString("ZZ-9");
    EXPECT_THROW(Pecas().Post(), EAbort) << campo;
    EXPECT_EQ(dialogos->LastCall().Text,
              "[Erro 2232] Usuário não possui permissão para alterar código público do item. (Função: 88)");
    EXPECT_EQ(Pecas().State(), dsBrowse);
    EXPECT_EQ(Pecas().FieldByName(campo)->AsString(), "AB-1");
  }
  EXPECT_EQ(db->Scalar("select ITEM_ESTOQUE_PUB || '/' || ITEM_EDICAO from PEC_ITEM_ESTOQUE").toString(), "AB-1/AB-1");
  EXPECT_EQ(db->Count("GER_LOG_CADASTROS"), 0);
  // Other fields of the same part are saved.
  Pecas().Edit();
  Pecas().FieldByName("DES_ITEM_ESTOQUE")->SetAsString("VELA");
  Pecas().Post();
  EXPECT_EQ(db->Scalar("select DES_ITEM_ESTOQUE from PEC_ITEM_ESTOQUE").toString(), "VELA");
}

TEST_F(ItemEstoqueTeste, InactivationIsStampedAndClearedWithTheProcessingDate) {
  Concede({47});
  Existente(10, "AB-1");
  Abre("cdsItemEstoque", {{"Empresa", 1}});
  Pecas().Edit();
  Pecas().FieldByName("SITUACAO")->SetAsString("E");
  Pecas().Post();
  EXPECT_EQ(Coluna("DTA_INATIVACAO", "AB-1").toDate(), QDate(2026, 3, 10));
  Pecas().Edit();
  Pecas().FieldByName("SITUACAO")->SetAsString("A");
  Pecas().Post();
  EXPECT_TRUE(Coluna("DTA_INATIVACAO", "AB-1").isNull());
  // The cleaned ANP description.
  Pecas().Edit();
  Pecas().FieldByName("DES_ITEM_ESTOQUE_ANP")->SetAsString("ÓLEO LUBRIFICANTE & ADITIVO");
  Pecas().Post();
  EXPECT_EQ(Coluna("DES_ITEM_ESTOQUE_ANP", "AB-1").toString(), LimpaTexto("ÓLEO LUBRIFICANTE & ADITIVO"));
  EXPECT_NE(Coluna("DES_ITEM_ESTOQUE_ANP", "AB-1").toString(), "ÓLEO LUBRIFICANTE & ADITIVO");
}

TEST_F(ItemEstoqueTeste, APublicPriceChangeAboveHalfACentIsRecordedInTheHistory) {
  Concede({518});
  const struct {
    double Anterior, Novo;
    bool Historico;
  } casos[] = {{10.0, 10.004, false}, {10.0, 10.01, true}, {0.0, 12.0, false}, {10.0, 9.99, true}};
  int item = 10;
  for (const auto& c : casos) {
    ++item;
    const QString publico = QStringLiteral("P%1").arg(item);
    Existente(item, publico);
    Abre("cdsItemEstoque", {{"Empresa", 1}});
    ASSERT_TRUE(Pecas().Locate("ITEM_ESTOQUE", item));
    peca->dPbPrecoPublicoAnter = c.Anterior;
    peca->dpbdatanter = EncodeDate(2026, 1, 5);
    Pecas().Edit();
    Pecas().FieldByName("PRECO_PUBLICO_ATUAL")->SetAsFloat(c.Novo);
    Pecas().Post();
    EXPECT_EQ(db->Count("PEC_PRECO_HISTORICO", "ITEM_ESTOQUE = ?", {item}), c.Historico ? 1 : 0) << c.Novo;
    if (!c.Historico) {
      EXPECT_TRUE(Coluna("DTA_PRECO_ANTER", publico).isNull());
      continue;
    }
    EXPECT_DOUBLE_EQ(
        db->Scalar("select PRECO_PUBLICO from PEC_PRECO_HISTORICO where ITEM_ESTOQUE = ?", {item}).toDouble(),
        c.Anterior);
    EXPECT_EQ(db->Scalar("select DTA_PRECO from PEC_PRECO_HISTORICO where ITEM_ESTOQUE = ?", {item}).toDate(),
              QDate(2026, 3, 10));
    EXPECT_DOUBLE_EQ(Coluna("PRECO_PUBLICO_ANTER", publico).toDouble(), c.Anterior);
    EXPECT_EQ(Coluna("DTA_PRECO_ANTER", publico).toDate(), QDate(2026, 1, 5));
    EXPECT_EQ(Coluna("DTA_PRECO_ATUAL", publico).toDate(), QDate(2026, 3, 10));
  }
  peca->dPbPrecoPublicoAnter = 0;
}

TEST_F(ItemEstoqueTeste, DealershipsThatApproveNewProductsAlertTheirUsers) {
  Concede({377});
  db->Exec(
      "update or insert into GER_REVENDA (EMPRESA, REVENDA, APROVACAO_NOVO_PRODUTO) values (1, 2, 'S') matching "
      "(EMPRESA, REVENDA)");
  db->Exec("insert into GER_ALERTA_USUARIO (ID_ALERTA, USUARIO) values (4, 9)");
  db->Exec("insert into GER_ALERTA_USUARIO (ID_ALERTA, USUARIO) values (4, 10)");  // not in this dealership
  db->Exec("insert into GER_ALERTA_USUARIO (ID_ALERTA, USUARIO) values (3, 11)");  // another alert
  db->Exec("insert into GER_USUARIO_REVENDA (USUARIO, EMPRESA, REVENDA) values (9, 1, 2)");
  db->Exec("insert into GER_USUARIO_REVENDA (USUARIO, EMPRESA, REVENDA) values (10, 1, 1)");
  db->Exec("insert into GER_USUARIO_REVENDA (USUARIO, EMPRESA, REVENDA) values (11, 1, 2)");
  Abre("cdsItemEstoque", {{"Empresa", 1}});
  // Until the alert is initialised, nothing is raised.
  NovaPeca("ANTES");
  EXPECT_EQ(db->Count("GER_ALERTA_PRODUTO"), 0);
  EXPECT_TRUE(peca->InicializaAlertaProdutoGarnola());
  NovaPeca("NOVA");
  const int item = Coluna("ITEM_ESTOQUE", "NOVA").toInt();
  EXPECT_EQ(Coluna("PENDENTE_APROVACAO", "NOVA").toString(), "S");
  EXPECT_EQ(db->Scalar("select list(USUARIO || '/' || EMPRESA || '/' || REVENDA || '/' || ITEM_ESTOQUE || '/' || "
                       "STATUS || '/' || ATENDEU_ALERTA) from GER_ALERTA_PRODUTO")
                .toString(),
            QStringLiteral("9/1/2/%1/P/N").arg(item));
  EXPECT_FALSE(db->Scalar("select DTA_INCLUSAO from GER_ALERTA_PRODUTO").isNull());
  // An edited part raises none.
  Pecas().Edit();
  Pecas().FieldByName("DES_ITEM_ESTOQUE")->SetAsString("OUTRA");
  Pecas().Post();
  EXPECT_EQ(db->Count("GER_ALERTA_PRODUTO"), 1);
  // A dealership that does not approve them.
  db->Exec("update GER_REVENDA set APROVACAO_NOVO_PRODUTO = 'N' where EMPRESA = 1 and REVENDA = 2");
  EXPECT_FALSE(peca->InicializaAlertaProdutoGarnola());
}

TEST_F(ItemEstoqueTeste, ECommerceDatesFollowTheirFields) {
  Concede({39});
  Existente(10, "AB-1");
  db->Exec("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE) values (1, 2, 10)");
  Abre("cdsItemEstoque", {{"Empresa", 1}});
  TClientDataSet& revenda = Abre("cdsItemRevenda", {{"Empresa", 1}, {"Revenda", 2}, {"Item_Estoque", 10}});
  ASSERT_FALSE(revenda.IsEmpty());
  // A description for the shop: the content date only.
  Pecas().Edit();
  Pecas().FieldByName("DES_TITULO_ECOMMERCE")->SetAsString("Filtro de óleo");
  Pecas().Post();
  EXPECT_FALSE(Coluna("DTA_ALTER_ECOMMERCE", "AB-1").isNull());
  EXPECT_TRUE(Coluna("DTA_ALTER_PRECO_ECOMMERCE", "AB-1").isNull());
  // A price: the price date.
  Pecas().Edit();
  Pecas().FieldByName("PRECO_PUBLICO_ATUAL")->SetAsFloat(11);
  Pecas().Post();
  EXPECT_FALSE(Coluna("DTA_ALTER_PRECO_ECOMMERCE", "AB-1").isNull());
  // The dealership record saved while the part is edited: a new last entry after the last stock
  // change moves that date.
  Pecas().Edit();
  revenda.Edit();
  revenda.FieldByName("DTA_ULT_ENTRADA")->SetAsDateTime(EncodeDate(2026, 3, 1));
  revenda.FieldByName("DTA_ESTOQUE_ALTERADO")->SetAsDateTime(EncodeDate(2026, 2, 1));
  revenda.FieldByName("QTD_RES_OFICINA")->Clear();
  revenda.Post();
  EXPECT_TRUE(recusas.isEmpty()) << recusas.join(" | ").toStdString();
  EXPECT_GT(db->Scalar("select DTA_ESTOQUE_ALTERADO from PEC_ITEM_REVENDA").toDate(), QDate(2026, 3, 1));
  EXPECT_EQ(db->Scalar("select QTD_RES_OFICINA from PEC_ITEM_REVENDA").toDouble(), 0.0);
  EXPECT_EQ(Auditoria("PEC_ITEM_REVENDA"), QStringList{"A|AB-1"});
  Pecas().Cancel();
  // Saved alone, the dealership record leaves the date as the form set it.
  revenda.Edit();
  revenda.FieldByName("DTA_ULT_ENTRADA")->SetAsDateTime(EncodeDate(2026, 3, 5));
  revenda.FieldByName("DTA_ESTOQUE_ALTERADO")->SetAsDateTime(EncodeDate(2026, 2, 1));
  revenda.Post();
  EXPECT_EQ(db->Scalar("select DTA_ESTOQUE_ALTERADO from PEC_ITEM_REVENDA").toDate(), QDate(2026, 2, 1));
}

TEST_F(ItemEstoqueTeste, DeletesAreAuditedByThePublicCode) {
  Concede({39});
  Existente(10, "AB-1");
  Existente(11, "CD-2");
  db->Exec("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE) values (1, 2, 11)");
  TClientDataSet& revenda = Abre("cdsItemRevenda", {{"Empresa", 1}, {"Revenda", 2}, {"Item_Estoque", 11}});
  revenda.Delete();
  EXPECT_EQ(db->Count("PEC_ITEM_REVENDA"), 0);
  EXPECT_EQ(Auditoria("PEC_ITEM_REVENDA"), QStringList{"E|CD-2"});
  Abre("cdsItemEstoque", {{"Empresa", 1}});
  ASSERT_TRUE(Pecas().Locate("ITEM_ESTOQUE", 10));
  Pecas().Delete();
  EXPECT_EQ(db->Count("PEC_ITEM_ESTOQUE"), 1);
  EXPECT_EQ(Auditoria("PEC_ITEM_ESTOQUE"), QStringList{"E|AB-1"});
  // A delete the database refuses is undone in the dataset and not audited.
  db->Exec("delete from PEC_ITEM_ESTOQUE where ITEM_ESTOQUE = 11");
  ASSERT_TRUE(Pecas().Locate("ITEM_ESTOQUE", 11));
  Pecas().Delete();
  EXPECT_FALSE(recusas.isEmpty());
  EXPECT_TRUE(Pecas().Locate("ITEM_ESTOQUE", 11));
  EXPECT_EQ(Pecas().ChangeCount(), 0);
  EXPECT_EQ(Auditoria("PEC_ITEM_ESTOQUE"), QStringList{"E|AB-1"});
}

TEST_F(ItemEstoqueTeste, APartTheDatabaseRefusesStaysInEditWithoutTheEffectsOfASavedOne) {
  Concede({39});
  Existente(10, "AB-1");
  Abre("cdsItemEstoque", {{"Empresa", 1}});
  db->Exec("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB) values (1, 20, 'OUTRA')");
  // Another session took number 20 meanwhile: the key refuses the new part.
  NovaPeca("NOVA", 20);
  EXPECT_FALSE(recusas.isEmpty());
  EXPECT_EQ(Pecas().State(), dsEdit);
  EXPECT_EQ(Pecas().FieldByName("ITEM_ESTOQUE_PUB")->AsString(), "NOVA");
  EXPECT_EQ(db->Count("PEC_ITEM_RELACAO"), 0);
  EXPECT_EQ(db->Count("PEC_ITEM_REVENDA"), 0);
  EXPECT_EQ(db->Scalar("select ITEM_ESTOQUE_PUB from PEC_ITEM_ESTOQUE where ITEM_ESTOQUE = 20").toString(), "OUTRA");
}

TEST_F(ItemEstoqueTeste, PriceHistoryKeepsOnePricePerDay) {
  ASSERT_TRUE(dmFuncoesGerais->GravaPrecoHistorico(1, 10, 12.5, false));
  ASSERT_TRUE(dmFuncoesGerais->GravaPrecoHistorico(1, 10, 13.25, false));
  apl->SetDataProcessamento(EncodeDate(2026, 3, 11));
  ASSERT_TRUE(dmFuncoesGerais->GravaPrecoHistorico(1, 10, 14, false));
  EXPECT_EQ(db->Scalar("select list(DTA_PRECO || '=' || cast(PRECO_PUBLICO * 100 as integer), ' ') from (select * from "
                       "PEC_PRECO_HISTORICO "
                       "order by DTA_PRECO)")
                .toString(),
            "2026-03-10=1325 2026-03-11=1400");
}

// A saved part goes to the warehouse system of a dealership that uses one; a refusal is shown with
// the part's public code and the answer, and the part stays saved.
TEST_F(ItemEstoqueTeste, ASavedPartThatTheWarehouseSystemRefusesIsReported) {
  Concede({326});
  db->Exec("insert into GER_MARCA (MARCA, NOME_MARCA) values ('VW', 'VOLKSWAGEN')");
  db->Exec("update or insert into GER_REVENDA (EMPRESA, REVENDA, USAR_INTEGRACAO_WMS) values (1, 2, 'S') "
           "matching (EMPRESA, REVENDA)");
  apl->SetAPIQuarnKovo(QString());  // no web API address: the call cannot be made
  Abre("cdsItemEstoque", {{"Empresa", 1}});
  TClientDataSet& cds = Pecas();
  cds.Append();
  cds.FieldByName("EMPRESA")->SetAsInteger(1);
  cds.FieldByName("ITEM_ESTOQUE_PUB")->SetAsString("5W30");
  cds.FieldByName("DES_ITEM_ESTOQUE")->SetAsString("FILTRO DE OLEO");
  cds.FieldByName("PRECO_PUBLICO_ATUAL")->SetAsFloat(25.5);
  cds.FieldByName("MARCA")->SetAsString("VW");
  cds.Post();
  EXPECT_TRUE(recusas.isEmpty()) << recusas.join(" | ").toStdString();
  EXPECT_EQ(db->Count("PEC_ITEM_ESTOQUE", "ITEM_ESTOQUE_PUB = '5W30'"), 1);
  ASSERT_GT(dialogos->CallCount(), 0);
  EXPECT_TRUE(dialogos->LastCall().Text.startsWith("Erro ao enviar item [5W30] para o WMS: "))
      << dialogos->LastCall().Text.toStdString();
  EXPECT_EQ(dialogos->LastCall().Type, mtError);
}
