// TdmFuncoesGeraisServer: the data-lake documents of the stores, of the sold items of a period
// and of the product inventories of a period, with their entry points.
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <memory>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SQLDataSet.h"

namespace {

// Runs a select and hands back the open dataset, owned by the caller through the unique_ptr.
// Values are bound by position, not by name, so valores must follow the order in which the
// placeholders appear in the SQL. The loop ends at the shorter of the two lists: spare values are
// ignored and parameters without a value stay unset.
std::unique_ptr<TSQLDataSet> AbreConsultaDlkPeriodo(const QString& sql, const QVariantList& valores) {
  auto ds = std::make_unique<TSQLDataSet>();
  ds->SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
  ds->SetCommandText(sql);
  for (int i = 0; i < valores.size() && i < ds->ParamCount(); ++i) ds->Params()[i].SetValue(valores[i]);
  ds->Open();
  return ds;
}

// Reads a column as text without surrounding blanks, so a field holding only spaces comes out
// empty and the isEmpty tests of the callers treat it as missing. campo must name a column of the
// open query.
QString TextoDlkPeriodo(const TSQLDataSet& ds, const char* campo) {
  return ds.FieldByName(QString::fromLatin1(campo))->AsString().trimmed();
}

// Accepts a barcode unless it is empty or holds the marker text anywhere in it. The comparison is
// case sensitive: "SEM GTIN" is rejected, while "sem gtin" would pass.
bool GtinDlkPeriodo(const QString& gtin) { return !gtin.isEmpty() && !gtin.contains(QLatin1String("SEM GTIN")); }

QString ObjetoDlkPeriodo(const QJsonObject& o) {
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Builds the array by joining texts that are already serialized, so each entry must be a complete
// JSON object. An empty list gives an empty string rather than "[]", which lets a caller tell that
// there was nothing to export.
QString ListaDlkPeriodo(const QStringList& objetos) {
  return objetos.isEmpty() ? QString() : QStringLiteral("[") + objetos.join(QLatin1Char(',')) + QStringLiteral("]");
}

// The period's bounds as dates (the period is asked by day).
QDate DiaDlkPeriodo(TDateTime d) { return DateTimeToQDateTime(d).date(); }

}  // namespace

// Builds one document and one mark per store row, so Json and Marcas describe the same stores.
// Both outputs are cleared first and hold nothing from an earlier call.
void TdmFuncoesGeraisServer::MontaJsonStores(int PEmpresa, int PRevenda, QString& Json,
                                             QList<TMarcaDataLake>& Marcas) {
  CarregaParametrosDataLake(PEmpresa, PRevenda);
  Json.clear();
  Marcas.clear();
  // The left joins keep a store that has no matching customer or street type; an inner join would
  // drop it from the export. The %1 at the end takes the store condition chosen below.
  const QString sql = QStringLiteral(
      "select R.EMPRESA, R.REVENDA, R.CIDADE, R.COMPLEMENTO, R.BAIRRO, R.NRO_ENDERECO, R.UF, R.ENDERECO, R.CEP, "
      "R.MARCA, R.COD_CNAE_FISCAL, R.CNPJ, R.INSC_MUNICIPAL, R.INSC_ESTADUAL, R.RAZAO_SOCIAL, R.NOME_FANTASIA, "
      "C.E_MAIL_TRABALHO, C.E_MAIL_CASA, C.DDD_TELEFONE, C.TELEFONE, C.DDD_CELULAR, C.CELULAR, "
      "cast(T.DES_TIPOVIA as varchar(30)) as DES_TIPOVIA from GER_REVENDA R left join FAT_CLIENTE C on C.CLIENTE = "
      "R.CLIENTE left join GER_TIPOVIA T on T.TIPOVIA = R.TIPOVIA where R.EMPRESA = :EMPRESA and %1");
  // A PRevenda below 1 means the stores of the company whose flag differs from 'S', in store
  // order. From 1 up, that one store is taken whatever its flag says, so a store already marked
  // can be exported again. The value lists differ in length to match the placeholders of each
  // condition.
  const auto ds =
      PRevenda < 1
          ? AbreConsultaDlkPeriodo(sql.arg(QStringLiteral("R.ENVIADO_DATALAKE <> 'S' order by R.REVENDA")), {PEmpresa})
          : AbreConsultaDlkPeriodo(sql.arg(QStringLiteral("R.REVENDA = :REVENDA")), {PEmpresa, PRevenda});
  QStringList objetos;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    QJsonObject end;
    end.insert(QStringLiteral("addressType"), QStringLiteral("billing"));
    end.insert(QStringLiteral("city"), TextoDlkPeriodo(*ds, "CIDADE"));
    end.insert(QStringLiteral("complement"), TextoDlkPeriodo(*ds, "COMPLEMENTO"));
    end.insert(QStringLiteral("country"), QStringLiteral("BR"));
    end.insert(QStringLiteral("district"), TextoDlkPeriodo(*ds, "BAIRRO"));
    end.insert(QStringLiteral("number"), TextoDlkPeriodo(*ds, "NRO_ENDERECO"));
    end.insert(QStringLiteral("state"), TextoDlkPeriodo(*ds, "UF"));
    end.insert(QStringLiteral("street"),
               TextoDlkPeriodo(*ds, "DES_TIPOVIA") + QLatin1Char(' ') + TextoDlkPeriodo(*ds, "ENDERECO"));
    // The postal code read as a number, written with its 8 digits.
    QString cep;
    // Keeping only the digits lets a formatted code convert: "01234-567" becomes 01234567, then
    // the number 1234567, and the padding restores "01234567". A code with no digits converts to 0
    // and gives "00000000".
    for (const QChar c : TextoDlkPeriodo(*ds, "CEP"))
      if (c.isDigit()) cep += c;
    end.insert(QStringLiteral("zipcode"), QString::number(cep.toLongLong()).rightJustified(8, QLatin1Char('0')));
    QJsonObject o;
    o.insert(QStringLiteral("addresses"), QJsonArray{end});
    o.insert(QStringLiteral("brand"), TextoDlkPeriodo(*ds, "MARCA"));
    o.insert(QStringLiteral("channel"), QStringLiteral("offline"));
    const QString cnae = TextoDlkPeriodo(*ds, "COD_CNAE_FISCAL");
    // The key is left out when the code is blank, so the array never carries an empty string. The
    // emails and phones below follow the same rule.
    if (!cnae.isEmpty()) o.insert(QStringLiteral("cnae"), QJsonArray{cnae});
    o.insert(QStringLiteral("cnpj"), TextoDlkPeriodo(*ds, "CNPJ"));
    o.insert(QStringLiteral("division"), QStringLiteral("concessionárias"));
    o.insert(QStringLiteral("domain"), FDominioDataLake);
    QJsonArray emails;
    // The order of the names sets the order in the array: the work address comes before the home
    // one. A blank one is skipped without leaving a gap.
    for (const char* c : {"E_MAIL_TRABALHO", "E_MAIL_CASA"})
      if (const QString e = TextoDlkPeriodo(*ds, c); !e.isEmpty()) emails.append(e);
    if (!emails.isEmpty()) o.insert(QStringLiteral("emails"), emails);
    o.insert(QStringLiteral("municipalRegistration"), TextoDlkPeriodo(*ds, "INSC_MUNICIPAL"));
    o.insert(QStringLiteral("name"), TextoDlkPeriodo(*ds, "RAZAO_SOCIAL"));
    QJsonArray fones;
    // The number alone decides whether a phone is listed; its area code is just put in front. Area
    // code "11" with number "5550100" gives "+55115550100".
    for (const auto& [ddd, num] : {std::pair{"DDD_TELEFONE", "TELEFONE"}, std::pair{"DDD_CELULAR", "CELULAR"}})
      if (const QString t = TextoDlkPeriodo(*ds, num); !t.isEmpty())
        fones.append(QStringLiteral("+55") + TextoDlkPeriodo(*ds, ddd) + t);
    if (!fones.isEmpty()) o.insert(QStringLiteral("phones"), fones);
    o.insert(QStringLiteral("stateRegistration"), TextoDlkPeriodo(*ds, "INSC_ESTADUAL"));
    o.insert(QStringLiteral("tradingName"), TextoDlkPeriodo(*ds, "NOME_FANTASIA"));
    objetos << ObjetoDlkPeriodo(o);
    // The store number comes from the row, not from PRevenda, which may be below 1 when several
    // stores are exported. The values hold just the key; :MOMENTO is not among them, so whoever
    // runs the mark has to supply it.
    Marcas << TMarcaDataLake{QStringLiteral("update GER_REVENDA set ENVIADO_DATALAKE = 'S', DTA_ENVIADO_DATALAKE = "
                                            ":MOMENTO where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                             {PEmpresa, ds->FieldByName(QStringLiteral("REVENDA"))->AsInteger()}};
  }
  Json = ListaDlkPeriodo(objetos);
}

// Exports the parts moved in the period for a single store. PRevenda is compared for equality
// here, so a value below 1 does not stand for several stores as it does in MontaJsonStores. Parts
// already marked are not filtered out, so repeating a period exports them again.
void TdmFuncoesGeraisServer::MontaJsonProductInventories(int PEmpresa, int PRevenda, TDateTime PDtaInicio,
                                                         TDateTime PDtaFim, QString& Json,
                                                         QList<TMarcaDataLake>& Marcas) {
  CarregaParametrosDataLake(PEmpresa, PRevenda);
  Json.clear();
  Marcas.clear();
  // The distinct includes the movement date, so a part gives one row for each different date and
  // not one per invoice line. Price and stock come from the current item records, so those rows
  // repeat the same figures. Available stock is the book quantity less eight reserved quantities,
  // each coalesced because a single null would make the whole result null: 10 booked, 2 allocated
  // and 1 quoted leave 7. Both period bounds are included.
  const auto ds = AbreConsultaDlkPeriodo(
      QStringLiteral(
          "select distinct ITEM.ITEM_ESTOQUE_PUB as PROD_CODIGO, CAPA.DTA_ENTRADA_SAIDA, ITEM.DES_ITEM_ESTOQUE as "
          "PROD_DESCRICAO, ITEM.UNIDADE_MEDIDA as PROD_UNIDADE, ITEM.POSICAO_FISCAL as PROD_CODIGO_NCM, "
          "ITEM.COD_EAN_GTIN, ITEM.PRECO_PUBLICO_ATUAL, NOTA.ITEM_ESTOQUE, coalesce(EST.QTD_CONTABIL, 0) - "
          "(coalesce(EST.QTD_NEGOCIACAO, 0) + coalesce(EST.QTD_BOUTIQUE, 0) + coalesce(EST.QTD_ALOCADA, 0) + "
          "coalesce(EST.QTD_ORCADA, 0) + coalesce(EST.QTD_LITIGIO, 0) + coalesce(EST.QTD_TERCEIROS, 0) + "
          "coalesce(EST.QTD_CONFERENCIA, 0) + coalesce(EST.QTD_COMPROMETIDA, 0)) as QTD_DISPONIVEL from "
          "FAT_MOVIMENTO_ITEM NOTA inner join FAT_MOVIMENTO_CAPA CAPA on CAPA.EMPRESA = NOTA.EMPRESA and CAPA.REVENDA "
          "= NOTA.REVENDA and CAPA.NUMERO_NOTA_FISCAL = NOTA.NUMERO_NOTA_FISCAL and CAPA.SERIE_NOTA_FISCAL = "
          "NOTA.SERIE_NOTA_FISCAL and CAPA.TIPO_TRANSACAO = NOTA.TIPO_TRANSACAO and CAPA.CONTADOR = NOTA.CONTADOR "
          "inner join FAT_TIPO_TRANSACAO TRS on TRS.TIPO_TRANSACAO = CAPA.TIPO_TRANSACAO and TRS.SUBTIPO_TRANSACAO = "
          "'N' inner join PEC_ITEM_ESTOQUE ITEM on ITEM.EMPRESA = NOTA.EMPRESA and ITEM.ITEM_ESTOQUE = "
          "NOTA.ITEM_ESTOQUE inner join PEC_ITEM_REVENDA EST on EST.EMPRESA = NOTA.EMPRESA and EST.REVENDA = "
          "NOTA.REVENDA and EST.ITEM_ESTOQUE = NOTA.ITEM_ESTOQUE where CAPA.STATUS = 'F' and CAPA.CANCELAR = 'C' and "
          "NOTA.EMPRESA = :EMPRESA and NOTA.REVENDA = :REVENDA and CAPA.DTA_ENTRADA_SAIDA between :INICIO and :FIM"),
      {PEmpresa, PRevenda, DiaDlkPeriodo(PDtaInicio), DiaDlkPeriodo(PDtaFim)});
  QStringList objetos;
  // Parts that already have a mark. The documents can outnumber the marks, so positions in objetos
  // and Marcas do not correspond here.
  QSet<int> marcados;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    QJsonObject o;
    o.insert(QStringLiteral("channel"), QStringLiteral("offline"));
    o.insert(QStringLiteral("currency"), QStringLiteral("BRL"));
    o.insert(QStringLiteral("datetime"),
             DateTimeToQDateTime(ds->FieldByName(QStringLiteral("DTA_ENTRADA_SAIDA"))->AsDateTime())
                 .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")));
    o.insert(QStringLiteral("division"), QStringLiteral("concessionárias"));
    o.insert(QStringLiteral("domain"), FDominioDataLake);
    if (const QString gtin = TextoDlkPeriodo(*ds, "COD_EAN_GTIN"); GtinDlkPeriodo(gtin))
      o.insert(QStringLiteral("gtin"), gtin);
    o.insert(QStringLiteral("price"), ds->FieldByName(QStringLiteral("PRECO_PUBLICO_ATUAL"))->AsFloat());
    o.insert(QStringLiteral("productCode"), TextoDlkPeriodo(*ds, "PROD_CODIGO"));
    // Reservations can exceed the book quantity; 2 booked against 5 reserved gives -3, which is
    // sent as 0.
    o.insert(QStringLiteral("stock"), std::max(0.0, ds->FieldByName(QStringLiteral("QTD_DISPONIVEL"))->AsFloat()));
    o.insert(QStringLiteral("storeCnpj"), FCNPJDataLake);
    o.insert(QStringLiteral("unit"), TextoDlkPeriodo(*ds, "PROD_UNIDADE"));
    objetos << ObjetoDlkPeriodo(o);
    const int item = ds->FieldByName(QStringLiteral("ITEM_ESTOQUE"))->AsInteger();
    // The test comes after the document was added, so it skips just the mark. A part moved on the
    // 3rd and on the 5th gives two documents and one update.
    if (marcados.contains(item)) continue;  // a part moved on several days is marked once
    marcados.insert(item);
    Marcas << TMarcaDataLake{QStringLiteral("update PEC_ITEM_REVENDA set ENVIADO_DATALAKE = 'S', DTA_ENVIADO_DATALAKE "
                                            "= :MOMENTO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                                            "ITEM_ESTOQUE = :ITEM"),
                             {PEmpresa, PRevenda, item}};
  }
  Json = ListaDlkPeriodo(objetos);
}

// Collects the sold items of the period invoice by invoice, leaving the content of each to
// MontaSoldItemsNota. Invoices already flagged 'S' are not selected, so a repeated period brings
// just those still unmarked.
void TdmFuncoesGeraisServer::MontaJsonSoldItemsPeriodo(int PEmpresa, int PRevenda, TDateTime PDtaInicio,
                                                       TDateTime PDtaFim, QString& Json,
                                                       QList<TMarcaDataLake>& Marcas) {
  CarregaParametrosDataLake(PEmpresa, PRevenda);
  Json.clear();
  Marcas.clear();
  const auto ds = AbreConsultaDlkPeriodo(
      QStringLiteral("select NF.NUMERO_NOTA_FISCAL, NF.SERIE_NOTA_FISCAL, NF.CONTATO, NF.TIPO_TRANSACAO, NF.CONTADOR "
                     "from FAT_MOVIMENTO_CAPA NF inner join FAT_TIPO_TRANSACAO TR on TR.TIPO_TRANSACAO = "
                     "NF.TIPO_TRANSACAO and TR.TIPO = 'S' and TR.SUBTIPO_TRANSACAO = 'N' where NF.EMPRESA = :EMPRESA "
                     "and NF.REVENDA = :REVENDA and NF.DTA_ENTRADA_SAIDA between :INICIO and :FIM and NF.STATUS = "
                     "'F' and NF.CANCELAR = 'C' and NF.ENVIADO_DATALAKE <> 'S'"),
      {PEmpresa, PRevenda, DiaDlkPeriodo(PDtaInicio), DiaDlkPeriodo(PDtaFim)});
  QStringList partes;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    const int numero = ds->FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL"))->AsInteger();
    // The series and the transaction type are kept untrimmed, since they go back to the database
    // as key values in the mark and must match what is stored.
    const QString serie = ds->FieldByName(QStringLiteral("SERIE_NOTA_FISCAL"))->AsString();
    const QString tipo = ds->FieldByName(QStringLiteral("TIPO_TRANSACAO"))->AsString();
    const int contador = ds->FieldByName(QStringLiteral("CONTADOR"))->AsInteger();
    // Declared inside the loop so that each invoice starts from the same value, whatever the call
    // does with the variable.
    QString detalhe = QStringLiteral("NG");  // no sale detail in the period export
    const QString linhas = MontaSoldItemsNota(PEmpresa, PRevenda, numero,
                                              ds->FieldByName(QStringLiteral("CONTATO"))->AsInteger(), serie, tipo,
                                              contador, detalhe);
    // An invoice without lines adds neither text nor mark. It keeps its flag and is selected again
    // by the next export that covers its date.
    if (linhas.isEmpty()) continue;
    // The text goes into the outer array unparsed, so it must be one or more JSON values already
    // separated by commas.
    partes << linhas;
    // The flag that keeps the invoice out of the next export of the period (no moment column).
    Marcas << TMarcaDataLake{QStringLiteral("update FAT_MOVIMENTO_CAPA set ENVIADO_DATALAKE = 'S' where EMPRESA = "
                                            ":EMPRESA and REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :NUMERO and "
                                            "SERIE_NOTA_FISCAL = :SERIE and TIPO_TRANSACAO = :TIPO and CONTADOR = "
                                            ":CONTADOR"),
                             {PEmpresa, PRevenda, numero, serie, tipo, contador}};
  }
  // Same convention as ListaDlkPeriodo: no invoices means an empty string, not an empty array.
  Json = partes.isEmpty() ? QString() : QStringLiteral("[") + partes.join(QLatin1Char(',')) + QStringLiteral("]");
}

// Entry point for the sold items: builds the text and the marks, then passes them on together. The
// call is made even when nothing was found, with an empty json and no marks.
void TdmFuncoesGeraisServer::EnviaSoldItemsFullDataLake(int pEmpresa, int pRevenda, TDateTime pDtaInicio,
                                                        TDateTime pDtaFim) {
  QString json;
  QList<TMarcaDataLake> marcas;
  MontaJsonSoldItemsPeriodo(pEmpresa, pRevenda, pDtaInicio, pDtaFim, json, marcas);
  IniciaEnvioDataLake(QStringLiteral("sold-items"), json, QString(),
                      DateTimeFromQDateTime(QDateTime::currentDateTime()), marcas, pEmpresa);
}

// Entry point for the stores. pRevenda goes through unchanged, so a value below 1 exports the
// company's unmarked stores.
void TdmFuncoesGeraisServer::EnviaStoresDataLake(int pEmpresa, int pRevenda) {
  QString json;
  QList<TMarcaDataLake> marcas;
  MontaJsonStores(pEmpresa, pRevenda, json, marcas);
  IniciaEnvioDataLake(QStringLiteral("stores"), json, QString(), DateTimeFromQDateTime(QDateTime::currentDateTime()),
                      marcas, pEmpresa);
}

void TdmFuncoesGeraisServer::EnviaProductInventoriesDataLake(int pEmpresa, int pRevenda, TDateTime pDtaInicio,
                                                             TDateTime pDtaFim) {
  QString json;
  QList<TMarcaDataLake> marcas;
  MontaJsonProductInventories(pEmpresa, pRevenda, pDtaInicio, pDtaFim, json, marcas);
  // The period's end is passed where the other two entry points pass the current time, and once
  // more as a last argument that they leave out.
  IniciaEnvioDataLake(QStringLiteral("product-inventories"), json, QString(), pDtaFim, marcas, pEmpresa, pDtaFim);
}
