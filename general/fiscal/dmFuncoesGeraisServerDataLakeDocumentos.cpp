// TdmFuncoesGeraisServer: the data-lake documents built from the database: the sold items of an
// invoice with its parts or labour sale detail, the customers and the products.
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <memory>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SQLDataSet.h"

namespace {

// Binds the values by position, not by name: valores must follow the order in which the :NAME
// markers appear in the SQL. The loop stops at the shorter of the two lists, so a missing or
// surplus value raises nothing here. The caller owns the open dataset, and its fields can be read
// for as long as the pointer lives.
std::unique_ptr<TSQLDataSet> AbreConsultaDataLake(const QString& sql, const QVariantList& valores) {
  auto ds = std::make_unique<TSQLDataSet>();
  ds->SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
  ds->SetCommandText(sql);
  for (int i = 0; i < valores.size() && i < ds->ParamCount(); ++i) ds->Params()[i].SetValue(valores[i]);
  ds->Open();
  return ds;
}

// The column must be one of the query's names or aliases, because the field is dereferenced
// without a test. Trimming lets the callers compare codes and test for emptiness without caring
// about blanks around the stored text.
QString TextoDataLake(const TSQLDataSet& ds, const char* campo) {
  return ds.FieldByName(QString::fromLatin1(campo))->AsString().trimmed();
}

// Drops punctuation and anything else that is not a digit, so "12.345-6" becomes "123456" and a
// text without digits becomes empty.
QString SoDigitosDataLake(const QString& t) {
  QString r;
  for (const QChar c : t)
    if (c.isDigit()) r += c;
  return r;
}

// An empty code or "99" becomes eight zeros, a code of eight or more characters is cut to eight,
// and a shorter one is reduced to its first two: "8708" gives "87". The "0" that the labour query
// supplies has one character and stays "0".
QString NcmDataLake(const QString& ncm) {
  if (ncm.isEmpty() || ncm == QLatin1String("99")) return QStringLiteral("00000000");
  return ncm.size() >= 8 ? ncm.left(8) : ncm.left(2);
}

// The marker is searched anywhere in the text and in this exact case, so a field that merely
// contains it counts as having no GTIN. No length or check digit is tested.
bool GtinValidoDataLake(const QString& gtin) { return !gtin.isEmpty() && !gtin.contains(QLatin1String("SEM GTIN")); }

QString DataHoraZDataLake(TDateTime d) {
  return DateTimeToQDateTime(d).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

// A JSON string value, escaped.
QString JsonTextoDataLake(const QString& t) {
  // Lets Qt do the escaping by writing a one-element array and cutting off its brackets: AB
  // becomes ["AB"], six bytes, and the four bytes from position 1 are the quoted string. Both
  // brackets are single bytes in UTF-8, so the cut cannot split a character.
  const QByteArray a = QJsonDocument(QJsonArray{t}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(a.mid(1, a.size() - 2));
}

// QString::number writes a point as the decimal separator whatever the locale, so the text can go
// into the JSON unquoted as a number: 2.5 with two places gives 2.50.
QString NumeroDataLake(double v, int casas) { return QString::number(v, 'f', casas); }

// The last purchase of a part (quantity and unit value "0.0", date "yyyy-mm-dd", supplier
// document and municipality); all empty when it was never bought.
struct TUltimaEntradaDataLake {
  // Quantidade and Valor are already formatted as JSON numbers, so while they are empty they must
  // not be pasted into the document. MontaVendasPecas tests Data to know whether a purchase was
  // found.
  QString Quantidade, Valor, Data, Fornecedor, Municipio;
};

// Takes the newest entry by date among invoices of status F, with a transaction of type E and
// subtype N and a positive quantity. The unit value is the total less the discount, divided by the
// quantity: 100 less 10 over 4 units gives 22.5. When the total is not positive the net amount is
// used undivided. The item is the first argument but the last bound value, since the SQL names
// company and dealership first.
TUltimaEntradaDataLake BuscaUltimaEntradaItem(int item, int empresa, int revenda) {
  const auto ds = AbreConsultaDataLake(
      QStringLiteral(
          "select first 1 FMC.DTA_ENTRADA_SAIDA, case when CLI.FISJUR = 'J' then FPJ.CGC else cast(FPF.CPF as "
          "varchar(14)) end as CNPJCPF, CP.COD_MUNICIPIO, CPE.COD_MUNICIPIO as COD_MUNICIPIO_E, FMI.QUANTIDADE, "
          "case when FMI.VAL_TOTAL_NOTA_ITEM > 0 and FMI.QUANTIDADE > 0 then (coalesce(FMI.VAL_TOTAL_NOTA_ITEM, 0) - "
          "coalesce(FMI.VAL_DESCONTO, 0)) / coalesce(FMI.QUANTIDADE, 1) else coalesce(FMI.VAL_TOTAL_NOTA_ITEM, 0) - "
          "coalesce(FMI.VAL_DESCONTO, 0) end as VALOR_UNITARIO from FAT_MOVIMENTO_ITEM FMI inner join "
          "FAT_TIPO_TRANSACAO FTT on FTT.TIPO_TRANSACAO = FMI.TIPO_TRANSACAO and FTT.TIPO = 'E' and "
          "FTT.SUBTIPO_TRANSACAO in ('N') inner join FAT_MOVIMENTO_CAPA FMC on FMC.EMPRESA = FMI.EMPRESA and "
          "FMC.REVENDA = FMI.REVENDA and FMC.NUMERO_NOTA_FISCAL = FMI.NUMERO_NOTA_FISCAL and FMC.SERIE_NOTA_FISCAL "
          "= FMI.SERIE_NOTA_FISCAL and FMC.TIPO_TRANSACAO = FMI.TIPO_TRANSACAO and FMC.CONTADOR = FMI.CONTADOR and "
          "FMC.STATUS = 'F' inner join PEC_ITEM_ESTOQUE PIE on PIE.EMPRESA = FMI.EMPRESA and PIE.ITEM_ESTOQUE = "
          "FMI.ITEM_ESTOQUE inner join FAT_CLIENTE CLI on CLI.CLIENTE = FMC.CLIENTE left join FAT_PESSOA_FISICA FPF "
          "on FPF.CLIENTE = FMC.CLIENTE left join FAT_PESSOA_JURIDICA FPJ on FPJ.CLIENTE = FMC.CLIENTE left join "
          "FAT_CEP CP on CP.CEP = CLI.CEP_COBRANCA left join FAT_CEP CPE on CPE.CEP = CLI.CEP_ENTREGA where "
          "FMI.EMPRESA = :EMPRESA and FMI.REVENDA = :REVENDA and FMI.ITEM_ESTOQUE = :ITEM and FMI.QUANTIDADE > 0 "
          "order by FMC.DTA_ENTRADA_SAIDA desc"),
      {empresa, revenda, item});
  TUltimaEntradaDataLake r;
  // The untouched structure is the "not found" answer, and its empty Data sends MontaVendasPecas
  // to the figures stored with the part.
  if (ds->IsEmpty()) return r;
  r.Quantidade = NumeroDataLake(ds->FieldByName(QStringLiteral("QUANTIDADE"))->AsFloat(), 1);
  r.Valor = NumeroDataLake(ds->FieldByName(QStringLiteral("VALOR_UNITARIO"))->AsFloat(), 1);
  r.Data = DateTimeToQDateTime(ds->FieldByName(QStringLiteral("DTA_ENTRADA_SAIDA"))->AsDateTime())
               .toString(QStringLiteral("yyyy-MM-dd"));
  r.Fornecedor = TextoDataLake(*ds, "CNPJCPF");
  r.Municipio = TextoDataLake(*ds, "COD_MUNICIPIO");
  // The municipality of the billing postcode wins; that of the delivery postcode fills in when the
  // first is empty. TNotaDataLake::MunicipioCliente applies the same order to the buyer.
  if (r.Municipio.isEmpty()) r.Municipio = TextoDataLake(*ds, "COD_MUNICIPIO_E");
  return r;
}

// The invoice header of the data-lake documents.
struct TNotaDataLake {
  // Stays false when the header query returns no row, and MontaSoldItemsNota then gives up before
  // building anything.
  bool Achou = false;
  int Cliente = 0;
  // Supplies the datetime of the sold items and, for invoices identified without an access key,
  // the year at the start of the order id.
  TDateTime Processamento = 0;
  // Trimmed texts, empty when the customer has no such data. CPF and CGC come from separate left
  // joins, so either may be missing, and Municipio and MunicipioE belong to the billing and
  // delivery postcodes.
  QString TipoNF, Chave, Modelo, EmailCasa, EmailTrabalho, CPF, CGC, Municipio, MunicipioE;
  // "Cliente" of the sale detail: CNPJ (14) or CPF (11); empty leaves the member out.
  QString DocumentoCliente() const {
    // The CNPJ takes precedence if both documents are filled. Punctuation is removed first and
    // zeros are added on the left: the 13 digits 1234567000199 become 01234567000199. A longer
    // text would not be cut, because rightJustified only pads by default.
    if (!CGC.isEmpty()) return SoDigitosDataLake(CGC).rightJustified(14, QLatin1Char('0'));
    if (!CPF.isEmpty()) return SoDigitosDataLake(CPF).rightJustified(11, QLatin1Char('0'));
    return QString();
  }
  QString MunicipioCliente() const { return Municipio.isEmpty() ? MunicipioE : Municipio; }
};

// Finds the header by its full six-part key, counter included. The customer is an inner join, so a
// header whose customer is missing counts as not found, while the person, company and postcode
// tables are left joins and just leave their fields empty.
TNotaDataLake AbreNotaDataLake(int empresa, int revenda, int numero, const QString& serie, const QString& tipo,
                               int contador) {
  const auto ds = AbreConsultaDataLake(
      QStringLiteral(
          "select M.CLIENTE, M.DTA_PROCESSAMENTO, M.TIPO_NF, M.NFE_CHAVE_ACESSO, M.COD_MODELO_NF_USOFISCAL, "
          "C.E_MAIL_CASA, C.E_MAIL_TRABALHO, FPF.CPF, FPJ.CGC, CP.COD_MUNICIPIO, CPE.COD_MUNICIPIO as COD_MUNICIPIO_E "
          "from FAT_MOVIMENTO_CAPA M inner join FAT_CLIENTE C on C.CLIENTE = M.CLIENTE left join FAT_PESSOA_JURIDICA "
          "FPJ on FPJ.CLIENTE = C.CLIENTE left join FAT_PESSOA_FISICA FPF on FPF.CLIENTE = C.CLIENTE left join FAT_CEP "
          "CP on CP.CEP = C.CEP_COBRANCA left join FAT_CEP CPE on CPE.CEP = C.CEP_ENTREGA where M.EMPRESA = :EMPRESA "
          "and M.REVENDA = :REVENDA and M.NUMERO_NOTA_FISCAL = :NUMERO and M.SERIE_NOTA_FISCAL = :SERIE and "
          "M.TIPO_TRANSACAO = :TIPO and M.CONTADOR = :CONTADOR"),
      {empresa, revenda, numero, serie, tipo, contador});
  TNotaDataLake n;
  // Returned with Achou still false; the caller must test it before trusting the other fields.
  if (ds->IsEmpty()) return n;
  n.Achou = true;
  n.Cliente = ds->FieldByName(QStringLiteral("CLIENTE"))->AsInteger();
  n.Processamento = ds->FieldByName(QStringLiteral("DTA_PROCESSAMENTO"))->AsDateTime();
  n.TipoNF = TextoDataLake(*ds, "TIPO_NF");
  n.Chave = TextoDataLake(*ds, "NFE_CHAVE_ACESSO");
  n.Modelo = TextoDataLake(*ds, "COD_MODELO_NF_USOFISCAL");
  n.EmailCasa = TextoDataLake(*ds, "E_MAIL_CASA");
  n.EmailTrabalho = TextoDataLake(*ds, "E_MAIL_TRABALHO");
  n.CPF = TextoDataLake(*ds, "CPF");
  n.CGC = TextoDataLake(*ds, "CGC");
  n.Municipio = TextoDataLake(*ds, "COD_MUNICIPIO");
  n.MunicipioE = TextoDataLake(*ds, "COD_MUNICIPIO_E");
  return n;
}

// Returns a fragment that begins with a comma, so it has to follow at least one member of an
// object still open. Cliente is left out when there is no document, whereas MunicipioCliente is
// written even if it is empty. The parts, labour and vehicle details share it.
QString ClienteVendaDataLake(const TNotaDataLake& n) {
  const QString doc = n.DocumentoCliente();
  QString r;
  if (!doc.isEmpty()) r += QStringLiteral(",\"Cliente\":") + JsonTextoDataLake(doc);
  r += QStringLiteral(",\"MunicipioCliente\":") + JsonTextoDataLake(n.MunicipioCliente());
  return r;
}

// The parts sale detail: {"vendas": [...]} + "|||P". The sale's unit value is the line's total
// less its discount, per unit, as the last purchase's.
QString MontaVendasPecas(const TNotaDataLake& n, int empresa, int revenda, int numero, const QString& serie,
                         const QString& tipo, int contador) {
  // Taken as the application gives it, without the trimming and upper-casing that
  // MontaSoldItemsNota applies for its comparisons, because here it becomes part of the item code.
  const QString marca = Aplicacao ? Aplicacao->Marca() : QString();
  // The additional-data table is a left join through the invoice's contact and origin, with P
  // standing in for a null origin, so a sale without that record still lists its parts. The part
  // and its dealership record are inner joins, and a line lacking either one is not listed.
  const auto ds = AbreConsultaDataLake(
      QStringLiteral(
          "select FMC.DTA_ENTRADA_SAIDA, FMI.ITEM_ESTOQUE, PIE.ITEM_ESTOQUE_PUB, PIE.COD_EAN_GTIN, "
          "PIE.DES_ITEM_ESTOQUE, FMI.QUANTIDADE, case when FMI.VAL_TOTAL_NOTA_ITEM > 0 and FMI.QUANTIDADE > 0 then "
          "(coalesce(FMI.VAL_TOTAL_NOTA_ITEM, 0) - coalesce(FMI.VAL_DESCONTO, 0)) / coalesce(FMI.QUANTIDADE, 1) else "
          "FMI.VAL_TOTAL_NOTA_ITEM - coalesce(FMI.VAL_DESCONTO, 0) end as VALOR_UNITARIO, PER.DTA_ULT_COMPRA, "
          "PER.QTD_ULT_COMPRA, PER.CUS_ULT_COMPRA, FDA.CONSUMIDOR_FINAL from FAT_MOVIMENTO_ITEM FMI inner join "
          "FAT_MOVIMENTO_CAPA FMC on FMC.EMPRESA = FMI.EMPRESA and FMC.REVENDA = FMI.REVENDA and "
          "FMC.NUMERO_NOTA_FISCAL = FMI.NUMERO_NOTA_FISCAL and FMC.SERIE_NOTA_FISCAL = FMI.SERIE_NOTA_FISCAL and "
          "FMC.TIPO_TRANSACAO = FMI.TIPO_TRANSACAO and FMC.CONTADOR = FMI.CONTADOR inner join PEC_ITEM_ESTOQUE PIE on "
          "PIE.EMPRESA = FMI.EMPRESA and PIE.ITEM_ESTOQUE = FMI.ITEM_ESTOQUE inner join PEC_ITEM_REVENDA PER on "
          "PER.EMPRESA = FMI.EMPRESA and PER.REVENDA = FMI.REVENDA and PER.ITEM_ESTOQUE = FMI.ITEM_ESTOQUE left join "
          "FAT_DADO_ADICIONAL FDA on FDA.EMPRESA = FMC.EMPRESA and FDA.REVENDA = FMC.REVENDA and FDA.CONTATO = "
          "FMC.CONTATO and FDA.ORIGEM = coalesce(FMC.TIPO_OS, 'P') where FMI.EMPRESA = :EMPRESA and FMI.REVENDA = "
          ":REVENDA and FMI.NUMERO_NOTA_FISCAL = :NUMERO and FMI.SERIE_NOTA_FISCAL = :SERIE and FMI.TIPO_TRANSACAO = "
          ":TIPO and FMI.CONTADOR = :CONTADOR"),
      {empresa, revenda, numero, serie, tipo, contador});
  QStringList objetos;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    // Runs one further query per invoice line, keyed by the internal part number rather than by
    // the public code sent in the document.
    const TUltimaEntradaDataLake u =
        BuscaUltimaEntradaItem(ds->FieldByName(QStringLiteral("ITEM_ESTOQUE"))->AsInteger(), empresa, revenda);
    const QString gtin = TextoDataLake(*ds, "COD_EAN_GTIN");
    // A usable GTIN identifies the part by itself. Otherwise the brand qualifies the public code,
    // so brand X and code 123 give X.123.
    const QString item = GtinValidoDataLake(gtin) ? gtin : marca + QLatin1Char('.') + TextoDataLake(*ds, "ITEM_ESTOQUE_PUB");
    // Decides the source of quantity, value and date together, so the three come from the same
    // purchase. Without an entry invoice they come from the part's dealership record, written with
    // two decimals instead of one: 5.00 rather than 5.0. Supplier and municipality then go out as
    // empty strings.
    const bool temEntrada = !u.Data.isEmpty();
    const QString qtEnt = temEntrada ? u.Quantidade : NumeroDataLake(ds->FieldByName(QStringLiteral("QTD_ULT_COMPRA"))->AsFloat(), 2);
    const QString valEnt = temEntrada ? u.Valor : NumeroDataLake(ds->FieldByName(QStringLiteral("CUS_ULT_COMPRA"))->AsFloat(), 2);
    const TField* ult = ds->FieldByName(QStringLiteral("DTA_ULT_COMPRA"));
    // A null stored date becomes an empty string, which keeps the DataCompra member present.
    const QString dataCompra =
        temEntrada ? u.Data
                   : (ult->IsNull() ? QString() : DateTimeToQDateTime(ult->AsDateTime()).toString(QStringLiteral("yyyy-MM-dd")));
    QString o = QStringLiteral("{\"Item\":") + JsonTextoDataLake(item);
    // Semicolons become spaces, and the second trim removes the blank that one at either end would
    // leave: "FILTRO;" ends as "FILTRO".
    o += QStringLiteral(",\"Descricao\":") +
         JsonTextoDataLake(TextoDataLake(*ds, "DES_ITEM_ESTOQUE").replace(QLatin1Char(';'), QLatin1Char(' ')).trimmed());
    o += QStringLiteral(",\"Fornecedor\":") + JsonTextoDataLake(u.Fornecedor);
    o += QStringLiteral(",\"MunicipioFornecedor\":") + JsonTextoDataLake(u.Municipio);
    o += ClienteVendaDataLake(n);
    // B2C needs an explicit S. Any other value, including the absence of an additional-data
    // record, yields B2B.
    o += QStringLiteral(",\"TipoVenda\":") +
         JsonTextoDataLake(TextoDataLake(*ds, "CONSUMIDOR_FINAL") == QLatin1String("S") ? QStringLiteral("B2C")
                                                                                       : QStringLiteral("B2B"));
    // Both figures are pasted without quotes, which is why the fallback above has to deliver
    // formatted numbers and not empty texts.
    o += QStringLiteral(",\"QtEntrada\":") + qtEnt + QStringLiteral(",\"ValUntEnt\":") + valEnt;
    o += QStringLiteral(",\"QtSaida\":") + NumeroDataLake(ds->FieldByName(QStringLiteral("QUANTIDADE"))->AsFloat(), 2);
    o += QStringLiteral(",\"ValUntSai\":") +
         NumeroDataLake(ds->FieldByName(QStringLiteral("VALOR_UNITARIO"))->AsFloat(), 2);
    o += QStringLiteral(",\"DataCompra\":") + JsonTextoDataLake(dataCompra) + QLatin1Char('}');
    objetos << o;
  }
  // Plate and chassis have no meaning for parts, but their two empty places stay between the bars,
  // so the result has the same four sections as the labour and vehicle details. Without lines it
  // is {"vendas":[]}|||P.
  return QStringLiteral("{\"vendas\":[") + objetos.join(QLatin1Char(',')) + QStringLiteral("]}|||P");
}

// The labour sale detail: {"vendas": [...]} + "|" + plate + "|" + chassis + "|S".
QString MontaVendasServicos(const TNotaDataLake& n, int empresa, int revenda, int numero, const QString& serie,
                            const QString& tipo, int contador) {
  const QString marca = Aplicacao ? Aplicacao->Marca() : QString();
  // Reaches the vehicle through the invoice's contact and its chassis. The work order table
  // supplies no column, yet as an inner join it filters: an invoice whose contact has no matching
  // order produces no lines.
  const auto ds = AbreConsultaDataLake(
      QStringLiteral(
          "select OFS.CHASSI, OFS.PLACA, FMS.QUANTIDADE, FMS.VAL_NOTA_UNITARIO, MO.MAODEOBRA, MO.DES_RESUMIDA from "
          "FAT_MOVIMENTO_CAPA FMC inner join FAT_MOVIMENTO_SERVICO FMS on FMS.EMPRESA = FMC.EMPRESA and FMS.REVENDA = "
          "FMC.REVENDA and FMS.NUMERO_NOTA_FISCAL = FMC.NUMERO_NOTA_FISCAL and FMS.SERIE_NOTA_FISCAL = "
          "FMC.SERIE_NOTA_FISCAL and FMS.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO and FMS.CONTADOR = FMC.CONTADOR inner join "
          "OFI_SERVICO SERV on SERV.EMPRESA = FMS.EMPRESA and SERV.SERVICO = FMS.SERVICO inner join OFI_MAODEOBRA MO "
          "on MO.EMPRESA = SERV.EMPRESA and MO.MAODEOBRA = SERV.MAODEOBRA inner join CAC_CONTATO CAC on CAC.EMPRESA = "
          "FMC.EMPRESA and CAC.REVENDA = FMC.REVENDA and CAC.CONTATO = FMC.CONTATO inner join OFI_FICHA_SEGUIMENTO OFS "
          "on OFS.CHASSI = CAC.CHASSI inner join OFI_ORDEM_SERVICO OOS on OOS.EMPRESA = CAC.EMPRESA and OOS.REVENDA = "
          "CAC.REVENDA and OOS.NRO_OS = CAC.NRO_OS where FMC.EMPRESA = :EMPRESA and FMC.REVENDA = :REVENDA and "
          "FMC.NUMERO_NOTA_FISCAL = :NUMERO and FMC.SERIE_NOTA_FISCAL = :SERIE and FMC.TIPO_TRANSACAO = :TIPO and "
          "FMC.CONTADOR = :CONTADOR"),
      {empresa, revenda, numero, serie, tipo, contador});
  QStringList objetos;
  QString placa, chassi;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    // The list is still empty on the first row, as the append comes last in the loop body, so
    // plate and chassis are taken once.
    if (objetos.isEmpty()) {
      placa = TextoDataLake(*ds, "PLACA");
      chassi = TextoDataLake(*ds, "CHASSI");
    }
    // Labour has no GTIN, so its code is qualified by the brand in every case, in the same
    // brand-point-code form as the parts.
    QString o = QStringLiteral("{\"Servico\":") + JsonTextoDataLake(marca + QLatin1Char('.') + TextoDataLake(*ds, "MAODEOBRA"));
    o += QStringLiteral(",\"Descricao\":") +
         JsonTextoDataLake(TextoDataLake(*ds, "DES_RESUMIDA").replace(QLatin1Char(';'), QLatin1Char(' ')).trimmed());
    o += QStringLiteral(",\"Quantidade\":") + NumeroDataLake(ds->FieldByName(QStringLiteral("QUANTIDADE"))->AsFloat(), 2);
    o += QStringLiteral(",\"Valor\":") +
         NumeroDataLake(ds->FieldByName(QStringLiteral("VAL_NOTA_UNITARIO"))->AsFloat(), 2);
    // The customer fragment brings its own leading comma and closes the member list here, so
    // further members belong before this line.
    o += ClienteVendaDataLake(n) + QLatin1Char('}');
    objetos << o;
  }
  // With no rows both plate and chassis are empty, and the text becomes {"vendas":[]}|||S.
  return QStringLiteral("{\"vendas\":[") + objetos.join(QLatin1Char(',')) + QStringLiteral("]}|") + placa +
         QLatin1Char('|') + chassi + QStringLiteral("|S");
}

// The line queries of an invoice: parts (origins P, O, S) and services (origin F, and the
// fallback of O and S).
QString SqlItensPecasDataLake(bool ford) {
  // The PROD_, CAB_ and TOTAL_ aliases are the contract with MontaSoldItemsNota, which reads all
  // line queries with one loop; a renamed alias has to change in every query. Quantity 0 is
  // reported as 1. The unit price is the four-decimal price when positive, else total over
  // quantity (10 over 4 gives 2.5000), else the total itself. The single marker %1 receives the
  // code column, so another percent sign followed by a digit in this text would be taken as a
  // marker as well.
  return QStringLiteral(
             "select distinct %1 as PROD_CODIGO, case when coalesce(ITEM.DES_ITEM_ESTOQUE_ANP, '') <> '' then "
             "ITEM.DES_ITEM_ESTOQUE_ANP else ITEM.DES_ITEM_ESTOQUE end as PROD_DESCRICAO, ITEM.POSICAO_FISCAL as "
             "PROD_POSICAO_FISCAL, case when NOTA.QUANTIDADE = 0 then 1 else NOTA.QUANTIDADE end as PROD_QUANTIDADE, "
             "ITEM.UNIDADE_MEDIDA as PROD_UNIDADE, cast(case when NOTA.VAL_UNITARIO_ITEM_4CASAS > 0 then "
             "cast(NOTA.VAL_UNITARIO_ITEM_4CASAS as numeric(17,4)) when NOTA.VAL_TOTAL_NOTA_ITEM > 0 and "
             "NOTA.QUANTIDADE > 0 then cast(NOTA.VAL_TOTAL_NOTA_ITEM as numeric(17,2)) / cast(NOTA.QUANTIDADE as "
             "numeric(10,2)) else coalesce(NOTA.VAL_TOTAL_NOTA_ITEM, 0) end as numeric(17,4)) as PROD_VAL_UNITARIO, "
             "CFOP.CODIGO_LIVROFISCAL as CAB_CFOP, NOTA.ORDEM, coalesce(NOTA.VAL_DESCONTO, 0) as PROD_VAL_DESCONTO, "
             "coalesce(NOTA.VAL_TOTAL_NOTA_ITEM, 0) as PROD_VAL_TOTAL_BRUTO, ITEM.COD_EAN_GTIN, cast('' as "
             "varchar(20)) as PREF_COD_MUNICIPAL, coalesce(CAPA.VALDESCONTO, 0) + coalesce(CAPA.VALDESCONTO_MO, 0) as "
             "TOTAL_DESCONTO_NOTA from FAT_MOVIMENTO_ITEM NOTA inner join FAT_MOVIMENTO_CAPA CAPA on CAPA.EMPRESA = "
             "NOTA.EMPRESA and CAPA.REVENDA = NOTA.REVENDA and CAPA.NUMERO_NOTA_FISCAL = NOTA.NUMERO_NOTA_FISCAL and "
             "CAPA.SERIE_NOTA_FISCAL = NOTA.SERIE_NOTA_FISCAL and CAPA.TIPO_TRANSACAO = NOTA.TIPO_TRANSACAO and "
             "CAPA.CONTADOR = NOTA.CONTADOR inner join PEC_ITEM_ESTOQUE ITEM on ITEM.EMPRESA = NOTA.EMPRESA and "
             "ITEM.ITEM_ESTOQUE = NOTA.ITEM_ESTOQUE inner join FAT_CODFISCAL_OPERACAO CFOP on CFOP.EMPRESA = "
             "NOTA.EMPRESA and CFOP.REVENDA = NOTA.REVENDA and CFOP.CODFISCAL_OPERACAO = NOTA.CODFISCAL_OPERACAO "
             "inner join GER_CODIGO_TRIBUTACAO TRIB on TRIB.EMPRESA = NOTA.EMPRESA and TRIB.CODIGO_TRIBUTACAO = "
             "NOTA.CODTRIBUTACAO_ITEM where NOTA.EMPRESA = :EMPRESA and NOTA.REVENDA = :REVENDA and "
             "NOTA.NUMERO_NOTA_FISCAL = :NUMERO and NOTA.SERIE_NOTA_FISCAL = :SERIE and NOTA.TIPO_TRANSACAO = :TIPO "
             "order by NOTA.ORDEM")
      .arg(ford ? QStringLiteral("ITEM.ITEM_EDICAO") : QStringLiteral("ITEM.ITEM_ESTOQUE_PUB"));
}

// Fills the columns that labour lacks with constants so the shared reading loop still works:
// fiscal position 0, unit HR, and empty GTIN and municipal code. The labour entry is reached
// through the service record, so the product code is that of the labour entry and the description
// is the one on the invoice line.
QString SqlItensServicosDataLake() {
  return QStringLiteral(
      "select distinct MO.MAODEOBRA as PROD_CODIGO, NOTA.DESCRICAO as PROD_DESCRICAO, cast('0' as varchar(10)) as "
      "PROD_POSICAO_FISCAL, NOTA.QUANTIDADE as PROD_QUANTIDADE, cast('HR' as varchar(6)) as PROD_UNIDADE, "
      "NOTA.VAL_NOTA_UNITARIO as PROD_VAL_UNITARIO, CFOP.CODIGO_LIVROFISCAL as CAB_CFOP, NOTA.ORDEM, NOTA.VAL_DESCONTO "
      "as PROD_VAL_DESCONTO, NOTA.VAL_NOTA_TOTAL as PROD_VAL_TOTAL_BRUTO, cast('' as varchar(20)) as COD_EAN_GTIN, "
      "cast('' as varchar(20)) as PREF_COD_MUNICIPAL, coalesce(CAPA.VALDESCONTO, 0) + coalesce(CAPA.VALDESCONTO_MO, 0) "
      "as TOTAL_DESCONTO_NOTA from FAT_MOVIMENTO_SERVICO NOTA inner join FAT_MOVIMENTO_CAPA CAPA on CAPA.EMPRESA = "
      "NOTA.EMPRESA and CAPA.REVENDA = NOTA.REVENDA and CAPA.NUMERO_NOTA_FISCAL = NOTA.NUMERO_NOTA_FISCAL and "
      "CAPA.SERIE_NOTA_FISCAL = NOTA.SERIE_NOTA_FISCAL and CAPA.TIPO_TRANSACAO = NOTA.TIPO_TRANSACAO and "
      "CAPA.CONTADOR = NOTA.CONTADOR inner join OFI_SERVICO SERV on SERV.EMPRESA = NOTA.EMPRESA and SERV.SERVICO = "
      "NOTA.SERVICO inner join OFI_MAODEOBRA MO on MO.EMPRESA = SERV.EMPRESA and MO.MAODEOBRA = SERV.MAODEOBRA inner "
      "join FAT_CODFISCAL_OPERACAO CFOP on CFOP.EMPRESA = NOTA.EMPRESA and CFOP.REVENDA = NOTA.REVENDA and "
      "CFOP.CODFISCAL_OPERACAO = NOTA.CODFISCAL_OPERACAO inner join GER_CODIGO_TRIBUTACAO TRIB on TRIB.EMPRESA = "
      "NOTA.EMPRESA and TRIB.CODIGO_TRIBUTACAO = NOTA.CODTRIBUTACAO_SERVICO where NOTA.EMPRESA = :EMPRESA and "
      "NOTA.REVENDA = :REVENDA and NOTA.NUMERO_NOTA_FISCAL = :NUMERO and NOTA.SERIE_NOTA_FISCAL = :SERIE and "
      "NOTA.TIPO_TRANSACAO = :TIPO order by NOTA.ORDEM");
}

// The columns every line query shares after the line table's own: the book CFOP, the line's order
// and the invoice's discounts.
const char* const kColunasComunsDataLake =
    "CFOP.CODIGO_LIVROFISCAL as CAB_CFOP, NOTA.ORDEM, ";
// Closes the select list: it carries no trailing comma and its final blank separates it from the
// "from" that follows the marker directly.
const char* const kDescontoNotaDataLake =
    "coalesce(CAPA.VALDESCONTO, 0) + coalesce(CAPA.VALDESCONTO_MO, 0) as TOTAL_DESCONTO_NOTA ";
// Brings in the header under the alias CAPA, which the invoice discount above and the vehicle
// joins refer to. The counter is matched here, between line and header. The trailing blank is
// needed because the next join follows the marker without one.
const char* const kCapaDataLake =
    "inner join FAT_MOVIMENTO_CAPA CAPA on CAPA.EMPRESA = NOTA.EMPRESA and CAPA.REVENDA = NOTA.REVENDA and "
    "CAPA.NUMERO_NOTA_FISCAL = NOTA.NUMERO_NOTA_FISCAL and CAPA.SERIE_NOTA_FISCAL = NOTA.SERIE_NOTA_FISCAL and "
    "CAPA.TIPO_TRANSACAO = NOTA.TIPO_TRANSACAO and CAPA.CONTADOR = NOTA.CONTADOR ";
// Expects the line table to be called NOTA and to have a CODFISCAL_OPERACAO column. As an inner
// join it drops a line whose operation code is not registered for the dealership.
const char* const kCfopDataLake =
    "inner join FAT_CODFISCAL_OPERACAO CFOP on CFOP.EMPRESA = NOTA.EMPRESA and CFOP.REVENDA = NOTA.REVENDA and "
    "CFOP.CODFISCAL_OPERACAO = NOTA.CODFISCAL_OPERACAO ";
// The five markers stand in the order of the key list built in MontaSoldItemsNota, and binding is
// by position, so neither may be reordered alone. It ends in an order by clause and therefore has
// to be the last piece of a query.
const char* const kChaveNotaDataLake =
    "where NOTA.EMPRESA = :EMPRESA and NOTA.REVENDA = :REVENDA and NOTA.NUMERO_NOTA_FISCAL = :NUMERO and "
    "NOTA.SERIE_NOTA_FISCAL = :SERIE and NOTA.TIPO_TRANSACAO = :TIPO order by NOTA.ORDEM";

// The repurchase lines (origin A): the parts lines that the brand's repurchase table ties to its
// exit invoice, the part being the substitute one when the repurchase recorded it. Always by the
// edition code.
QString SqlItensRecompraDataLake(const QString& marca, bool cumpas) {
  // These defaults serve the brands not named below. The extra join stays empty for CUMI and MBB,
  // which so do not require the entry invoice.
  QString tabela = QStringLiteral("GMC_RECOMPRA"), substituto = QStringLiteral("ITEM_SUBSTITUTO"),
          substituido = QStringLiteral("ITEM_ESTOQUE"), situacao = QStringLiteral("X.SITUACAO_ITEM = 'E'"), extra;
  if (marca == QLatin1String("CUMI")) {
    // The two CUMI tables share the substitute columns and the accepted situations set below; the
    // cumpas flag chooses just the table.
    tabela = cumpas ? QStringLiteral("CUM_CUMPAS_PEDIDO_ITENS") : QStringLiteral("CUM_PARTNET");
    substituto = QStringLiteral("ITEM_SUBSTITUTO_CUMMINS");
    substituido = QStringLiteral("ITEM_ESTOQUE_CUMMINS");
    situacao = QStringLiteral("X.SITUACAO_ITEM in ('N', 'E', 'F', 'T', 'P')");
  } else if (marca == QLatin1String("MBB")) {
    tabela = QStringLiteral("MBB_RECOMPRA");
  } else {
    // The repurchase's entry invoice must exist.
    extra = QStringLiteral(
        "inner join FAT_MOVIMENTO_CAPA CAPG on CAPG.EMPRESA = X.EMPRESA and CAPG.REVENDA = X.REVENDA and "
        "CAPG.NUMERO_NOTA_FISCAL = X.NUMERO_NOTA_ENTRADA and CAPG.SERIE_NOTA_FISCAL = X.SERIE_NOTA_ENTRADA and "
        "CAPG.TIPO_TRANSACAO = X.TIPO_TRANSACAO_ENTRADA and CAPG.CONTADOR = X.CONTADOR_ENTRADA ");
  }
  // The argument true selects the edition code whatever the brand, and the rest of the parts query
  // is reused unchanged.
  QString sql = SqlItensPecasDataLake(true);
  // Ties a repurchase row to one invoice line by header key and line order. The part must also
  // agree: with substitute 20 for part 10 the line must hold 20, and with a null substitute it
  // must hold 10. The four-argument arg replaces the markers in one pass, and the text ends in a
  // blank so that the next join can follow.
  const QString recompra =
      QStringLiteral("inner join %1 X on X.EMPRESA = NOTA.EMPRESA and X.REVENDA = NOTA.REVENDA and "
                     "X.NUMERO_NOTA_SAIDA = NOTA.NUMERO_NOTA_FISCAL and X.SERIE_NOTA_SAIDA = NOTA.SERIE_NOTA_FISCAL "
                     "and X.TIPO_TRANSACAO_SAIDA = NOTA.TIPO_TRANSACAO and X.CONTADOR_SAIDA = NOTA.CONTADOR and "
                     "X.ORDEM_NOTA_SAIDA = NOTA.ORDEM and coalesce(X.%2, X.%3) = NOTA.ITEM_ESTOQUE and %4 ")
          .arg(tabela, substituto, substituido, situacao) +
      extra;
  const QString antes = QStringLiteral("inner join PEC_ITEM_ESTOQUE ITEM on ");
  // The repurchase join goes in just before the part join, after NOTA and CAPA are known. The
  // position is found by the exact wording of that join in SqlItensPecasDataLake, so changing the
  // text or spacing there breaks this insertion.
  sql.insert(sql.indexOf(antes), recompra);
  return sql;
}

// The free-discount lines (origin L): coded lines of a free text, the part looked up by its public
// code.
QString SqlItensDescLivreDataLake() {
  return QStringLiteral(
             "select distinct case when NOTA.TIPO = 'I' then coalesce(ITEM.ITEM_EDICAO, NOTA.CODIGO_ITEM) else "
             "NOTA.CODIGO_ITEM end as PROD_CODIGO, NOTA.DESCRICAO as PROD_DESCRICAO, ITEM.POSICAO_FISCAL as "
             "PROD_POSICAO_FISCAL, NOTA.QUANTIDADE as PROD_QUANTIDADE, coalesce(NOTA.UNIDADE_MEDIDA, 'UN') as "
             "PROD_UNIDADE, case when NOTA.VAL_TOTAL_NOTA_ITEM > 0 and NOTA.QUANTIDADE > 0 then "
             "cast(NOTA.VAL_TOTAL_NOTA_ITEM as numeric(17,3)) / cast(NOTA.QUANTIDADE as numeric(10,2)) else "
             "coalesce(NOTA.VAL_TOTAL_NOTA_ITEM, 0) end as PROD_VAL_UNITARIO, %1NOTA.VAL_DESCONTO as "
             "PROD_VAL_DESCONTO, NOTA.VAL_TOTAL_NOTA_ITEM as PROD_VAL_TOTAL_BRUTO, ITEM.COD_EAN_GTIN, "
             "NOTA.PREF_COD_MUNICIPAL, %2from FAT_MOVIMENTO_DESC_LIVRE NOTA %3left join PEC_ITEM_ESTOQUE ITEM on "
             "ITEM.EMPRESA = NOTA.EMPRESA and ITEM.ITEM_ESTOQUE_PUB = NOTA.CODIGO_ITEM %4inner join "
             "GER_CODIGO_TRIBUTACAO TRIB on TRIB.EMPRESA = NOTA.EMPRESA and TRIB.CODIGO_TRIBUTACAO = "
             "NOTA.CODIGO_TRIBUTACAO %5")
      .arg(QLatin1String(kColunasComunsDataLake), QLatin1String(kDescontoNotaDataLake), QLatin1String(kCapaDataLake),
           QLatin1String(kCfopDataLake), QLatin1String(kChaveNotaDataLake));
}

// The vehicle lines (origin V): one unit of each vehicle at its total. The dealership's vehicle
// settings, the colour, the workshop record and the family join as the line's context and are
// left joins, so a vehicle without one of them is still reported.
QString SqlItensVeiculosDataLake() {
  // Price and gross total are both the vehicle's total, as the quantity is fixed at 1. The
  // discount includes the relieved ICMS unless the transaction subtype is D: 100 of discount and
  // 50 of relief give 150, but 100 for subtype D. The left-joined tables supply no column, and
  // distinct folds together equal rows that they might multiply. Vehicle, model and transaction
  // type are inner joins and must exist.
  return QStringLiteral(
             "select distinct cast(NOTA.VEICULO as varchar(20)) as PROD_CODIGO, VM.DES_MODELO as PROD_DESCRICAO, "
             "VV.POSICAO_FISCAL as PROD_POSICAO_FISCAL, 1 as PROD_QUANTIDADE, cast('UN' as varchar(6)) as "
             "PROD_UNIDADE, NOTA.VAL_TOTAL as PROD_VAL_UNITARIO, %1case when FTT.SUBTIPO_TRANSACAO = 'D' then "
             "coalesce(NOTA.VAL_DESCONTO, 0) else coalesce(NOTA.VAL_DESCONTO, 0) + coalesce(NOTA.ICMS_DESONERADO, 0) "
             "end as PROD_VAL_DESCONTO, coalesce(NOTA.VAL_TOTAL, 0) as PROD_VAL_TOTAL_BRUTO, VV.COD_EAN_GTIN, "
             "cast('' as varchar(20)) as PREF_COD_MUNICIPAL, %2from FAT_MOVIMENTO_VEICULO NOTA %3left join "
             "VEI_PARAMETRO VP on VP.EMPRESA = NOTA.EMPRESA and VP.REVENDA = NOTA.REVENDA inner join VEI_VEICULO VV on "
             "VV.EMPRESA = CAPA.EMPRESA and VV.VEICULO = NOTA.VEICULO inner join VEI_MODELO VM on VM.EMPRESA = "
             "VV.EMPRESA and VM.MODELO = VV.MODELO left join VEI_COR VC on VC.EMPRESA = VV.EMPRESA and VC.COR = VV.COR "
             "left join OFI_FICHA_SEGUIMENTO OFS on OFS.CHASSI = VV.CHASSI left join VEI_FAMILIA FA on FA.EMPRESA = "
             "VM.EMPRESA and FA.FAMILIA = VM.FAMILIA inner join FAT_TIPO_TRANSACAO FTT on FTT.TIPO_TRANSACAO = "
             "NOTA.TIPO_TRANSACAO %4inner join GER_CODIGO_TRIBUTACAO TRIB on TRIB.EMPRESA = CAPA.EMPRESA and "
             "TRIB.CODIGO_TRIBUTACAO = NOTA.CODTRIBUTACAO_VEICULO %5")
      .arg(QLatin1String(kColunasComunsDataLake), QLatin1String(kDescontoNotaDataLake), QLatin1String(kCapaDataLake),
           QLatin1String(kCfopDataLake), QLatin1String(kChaveNotaDataLake));
}

// The line queries of an invoice by its origin letter and the session's brand: the one to run
// first (empty for a letter without lines) and the labour one, the fallback of origins O and S.
struct TSQLItensNotaDataLake {
  QString Primeira, Servicos;
};

// Builds texts and runs nothing. The brand has to arrive trimmed and in upper case, as
// MontaSoldItemsNota passes it, because the comparisons are exact. It matters for origins A, O, P
// and S; cumpas matters for A with brand CUMI.
TSQLItensNotaDataLake MontaSQLItensNota(const QString& origem, const QString& marca, bool cumpas) {
  TSQLItensNotaDataLake r;
  // Filled whatever the letter, so a filled Servicos does not mean the fallback applies; the
  // caller decides that by origin.
  r.Servicos = SqlItensServicosDataLake();
  if (origem == QLatin1String("L"))
    r.Primeira = SqlItensDescLivreDataLake();
  else if (origem == QLatin1String("A"))
    r.Primeira = SqlItensRecompraDataLake(marca, cumpas);
  else if (origem == QLatin1String("O") || origem == QLatin1String("P") || origem == QLatin1String("S"))
    r.Primeira = SqlItensPecasDataLake(marca == QLatin1String("FORD"));
  else if (origem == QLatin1String("V"))
    r.Primeira = SqlItensVeiculosDataLake();
  else if (origem == QLatin1String("F"))
    r.Primeira = r.Servicos;
  return r;
}

// The vehicle sale detail: {"vendas": [object]} + "|" + plate + "|" + chassis + "|V". The purchase
// side comes from the vehicle's entry invoice; only the first row is used.
QString MontaVendasVeiculo(const TNotaDataLake& n, int empresa, int revenda, int numero, const QString& serie,
                           const QString& tipo, int contador) {
  // The customer tables here hang on the entry invoice, so CNPJ_CPF and the municipalities are the
  // supplier's. The buyer comes from the header in n. VAL_ENTRADA and VAL_SAIDA are the totals of
  // the two invoices, not of the vehicle line.
  const auto ds = AbreConsultaDataLake(
      QStringLiteral(
          "select VVE.NOVO_USADO, OFI.PLACA, OFI.CHASSI, FMC.TOT_NOTA_FISCAL as VAL_SAIDA, coalesce(FPF.CPF, FPJ.CGC) "
          "as CNPJ_CPF, CP.COD_MUNICIPIO, CPE.COD_MUNICIPIO as COD_MUNICIPIO_E, FME.DTA_ENTRADA_SAIDA, "
          "FME.TOT_NOTA_FISCAL as VAL_ENTRADA from FAT_MOVIMENTO_VEICULO FMV inner join FAT_MOVIMENTO_CAPA FMC on "
          "FMC.EMPRESA = FMV.EMPRESA and FMC.REVENDA = FMV.REVENDA and FMC.NUMERO_NOTA_FISCAL = FMV.NUMERO_NOTA_FISCAL "
          "and FMC.SERIE_NOTA_FISCAL = FMV.SERIE_NOTA_FISCAL and FMC.TIPO_TRANSACAO = FMV.TIPO_TRANSACAO and "
          "FMC.CONTADOR = FMV.CONTADOR inner join VEI_VEICULO VVE on VVE.EMPRESA = FMV.EMPRESA and VVE.VEICULO = "
          "FMV.VEICULO inner join OFI_FICHA_SEGUIMENTO OFI on OFI.CHASSI = VVE.CHASSI left join FAT_MOVIMENTO_CAPA FME "
          "on FME.EMPRESA = VVE.EMPRESA_NFENTRADA and FME.REVENDA = VVE.REVENDA_NFENTRADA and FME.NUMERO_NOTA_FISCAL "
          "= VVE.NUMERO_NOTA_NFENTRADA and FME.SERIE_NOTA_FISCAL = VVE.SERIE_NOTA_NFENTRADA and FME.TIPO_TRANSACAO = "
          "VVE.TIPO_TRANSACAO_NFENTRADA and FME.CONTADOR = VVE.CONTADOR_NFENTRADA inner join FAT_CLIENTE CLI on "
          "CLI.CLIENTE = FME.CLIENTE left join FAT_PESSOA_FISICA FPF on FPF.CLIENTE = CLI.CLIENTE left join "
          "FAT_PESSOA_JURIDICA FPJ on FPJ.CLIENTE = CLI.CLIENTE left join FAT_CEP CP on CP.CEP = CLI.CEP_COBRANCA "
          "left join FAT_CEP CPE on CPE.CEP = CLI.CEP_ENTREGA where FMV.EMPRESA = :EMPRESA and FMV.REVENDA = :REVENDA "
          "and FMV.NUMERO_NOTA_FISCAL = :NUMERO and FMV.SERIE_NOTA_FISCAL = :SERIE and FMV.TIPO_TRANSACAO = :TIPO and "
          "FMV.CONTADOR = :CONTADOR"),
      {empresa, revenda, numero, serie, tipo, contador});
  // All three stay empty when the query has no row, and the result is then {"vendas":[]}|||V, with
  // an empty list and not an empty object in it.
  QString objeto, placa, chassi;
  ds->First();
  if (!ds->Eof()) {
    placa = TextoDataLake(*ds, "PLACA");
    chassi = TextoDataLake(*ds, "CHASSI");
    const TField* entrada = ds->FieldByName(QStringLiteral("DTA_ENTRADA_SAIDA"));
    // A null entry date is sent as an empty string, so the member is present either way.
    const QString dataEntrada =
        entrada->IsNull() ? QString()
                          : DateTimeToQDateTime(entrada->AsDateTime()).toString(QStringLiteral("yyyy-MM-dd"));
    // The supplier's document as a number: its digits without the leading zeros.
    const QString digitos = SoDigitosDataLake(TextoDataLake(*ds, "CNPJ_CPF"));
    // Empty is tested first because converting an empty text would give 0 and send a supplier "0".
    // Otherwise the digits 00012 become 12. A 14-digit CNPJ fits easily in the 64-bit number.
    const QString fornecedor = digitos.isEmpty() ? QString() : QString::number(digitos.toLongLong());
    QString municipio = TextoDataLake(*ds, "COD_MUNICIPIO");
    // Delivery postcode as the second choice, the same order used for the buyer and for the
    // supplier of parts.
    if (municipio.isEmpty()) municipio = TextoDataLake(*ds, "COD_MUNICIPIO_E");
    objeto = QStringLiteral("{\"NovoUsado\":") + JsonTextoDataLake(TextoDataLake(*ds, "NOVO_USADO"));
    objeto += QStringLiteral(",\"DataEntrada\":") + JsonTextoDataLake(dataEntrada);
    objeto += QStringLiteral(",\"ValorCompra\":") +
              NumeroDataLake(ds->FieldByName(QStringLiteral("VAL_ENTRADA"))->AsFloat(), 2);
    objeto += QStringLiteral(",\"ValorVenda\":") +
              NumeroDataLake(ds->FieldByName(QStringLiteral("VAL_SAIDA"))->AsFloat(), 2);
    objeto += QStringLiteral(",\"Fornecedor\":") + JsonTextoDataLake(fornecedor);
    objeto += QStringLiteral(",\"MunicipioFornecedor\":") + JsonTextoDataLake(municipio);
    // Adds the buyer's members with their leading comma and closes the object, which must happen
    // inside the test so that a missing row leaves nothing behind.
    objeto += ClienteVendaDataLake(n) + QLatin1Char('}');
  }
  return QStringLiteral("{\"vendas\":[") + objeto + QStringLiteral("]}|") + placa + QLatin1Char('|') + chassi +
         QStringLiteral("|V");
}

}  // namespace

QString TdmFuncoesGeraisServer::MontaSoldItemsNota(int PEmpresa, int PRevenda, int PNumeroNota, int /*PContato*/,
                                                   const QString& PSerieNota, const QString& PTipoTransacao,
                                                   int PContador, QString& DetalheVenda) {
  // A modifiable copy, since origin S is renamed to O further down once its detail is built.
  QString origem = BuscaOrigem(PEmpresa, PRevenda, PNumeroNota, PContador, PSerieNota, PTipoTransacao);
  const TNotaDataLake n = AbreNotaDataLake(PEmpresa, PRevenda, PNumeroNota, PSerieNota, PTipoTransacao, PContador);
  // An unknown invoice returns no lines and leaves DetalheVenda as the caller passed it.
  if (!n.Achou) return QString();
  // DetalheVenda is both input and output: a text already there is kept, and a caller that wants a
  // fresh one must clear it. Origins P, V and S produce a detail; with the other letters it
  // remains empty.
  if (DetalheVenda.isEmpty()) {
    if (origem == QLatin1String("P")) {
      DetalheVenda = MontaVendasPecas(n, PEmpresa, PRevenda, PNumeroNota, PSerieNota, PTipoTransacao, PContador);
    } else if (origem == QLatin1String("V")) {
      DetalheVenda = MontaVendasVeiculo(n, PEmpresa, PRevenda, PNumeroNota, PSerieNota, PTipoTransacao, PContador);
    } else if (origem == QLatin1String("S")) {
      DetalheVenda = MontaVendasServicos(n, PEmpresa, PRevenda, PNumeroNota, PSerieNota, PTipoTransacao, PContador);
      // Does not change the lines chosen below: O and S take the same parts query and the same
      // labour fallback.
      origem = QStringLiteral("O");
    }
  }
  // Normalised for the exact brand comparisons here and in MontaSQLItensNota.
  const QString marca = Aplicacao ? Aplicacao->Marca().trimmed().toUpper() : QString();
  // The && operators stop at the first false test, so the Cumpas check runs just for origin A
  // under brand CUMI.
  const bool cumpas = origem == QLatin1String("A") && marca == QLatin1String("CUMI") &&
                      VerificaSeNotaCumpas(PEmpresa, PRevenda, QString::number(PNumeroNota));
  const TSQLItensNotaDataLake sql = MontaSQLItensNota(origem, marca, cumpas);
  // An origin letter without a line query ends here, before any line is read.
  if (sql.Primeira.isEmpty()) return QString();
  // Shared by both queries below, in the order of their five markers. The counter is not bound;
  // the line queries match it between line and header.
  const QVariantList chave{PEmpresa, PRevenda, PNumeroNota, PSerieNota, PTipoTransacao};
  auto ds = AbreConsultaDataLake(sql.Primeira, chave);
  // An invoice of origin O or S without parts rows is read again as labour. When parts rows exist
  // the labour query is not run, and no other origin falls back.
  if (ds->IsEmpty() && (origem == QLatin1String("O") || origem == QLatin1String("S")))
    ds = AbreConsultaDataLake(sql.Servicos, chave);
  // The first address containing an @ is used, home before work. With neither, the customerEmail
  // member is omitted.
  const QString email = n.EmailCasa.contains(QLatin1Char('@'))       ? n.EmailCasa
                        : n.EmailTrabalho.contains(QLatin1Char('@')) ? n.EmailTrabalho
                                                                    : QString();
  // An invoice of type E with an access key uses that key as its order id. Otherwise the id is the
  // processing year plus the number padded to 11 digits: 1234 processed in 2024 gives
  // 202400000001234.
  const QString pedido =
      n.TipoNF == QLatin1String("E") && !n.Chave.isEmpty()
          ? n.Chave
          : DateTimeToQDateTime(n.Processamento).toString(QStringLiteral("yyyy")) +
                QString::number(PNumeroNota).rightJustified(11, QLatin1Char('0'));
  QStringList linhas;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    // QJsonObject keeps its members sorted by key, so the order of the inserts below does not
    // affect the text.
    QJsonObject o;
    o.insert(QStringLiteral("NCM"), NcmDataLake(TextoDataLake(*ds, "PROD_POSICAO_FISCAL")));
    o.insert(QStringLiteral("cfop"), TextoDataLake(*ds, "CAB_CFOP"));
    o.insert(QStringLiteral("channel"), QStringLiteral("offline"));
    o.insert(QStringLiteral("currency"), QStringLiteral("BRL"));
    // The two document members are tested separately and omitted when empty. The stripped digits
    // are padded to 14 here and to 11 for the CPF.
    if (!n.CGC.isEmpty())
      o.insert(QStringLiteral("customerCnpj"), SoDigitosDataLake(n.CGC).rightJustified(14, QLatin1Char('0')));
    if (!n.CPF.isEmpty())
      o.insert(QStringLiteral("customerCpf"), SoDigitosDataLake(n.CPF).rightJustified(11, QLatin1Char('0')));
    o.insert(QStringLiteral("customerDatabaseId"), QString::number(n.Cliente));
    if (!email.isEmpty()) o.insert(QStringLiteral("customerEmail"), email);
    o.insert(QStringLiteral("datetime"), DataHoraZDataLake(n.Processamento));
    o.insert(QStringLiteral("device"), QStringLiteral("traditional"));
    // Sent as a JSON number, unlike the identifiers, which go as strings so that their leading
    // zeros survive.
    o.insert(QStringLiteral("discountValue"), ds->FieldByName(QStringLiteral("PROD_VAL_DESCONTO"))->AsFloat());
    o.insert(QStringLiteral("division"), QStringLiteral("concessionárias"));
    o.insert(QStringLiteral("documentModel"), n.Modelo);
    o.insert(QStringLiteral("documentNumber"), QString::number(PNumeroNota));
    o.insert(QStringLiteral("documentSerialNumber"), PSerieNota);
    o.insert(QStringLiteral("domain"), FDominioDataLake);
    const QString gtin = TextoDataLake(*ds, "COD_EAN_GTIN");
    if (GtinValidoDataLake(gtin)) o.insert(QStringLiteral("gtin"), gtin);
    // The discount of the whole invoice, repeated on each of its lines; it should not be added up
    // over them.
    o.insert(QStringLiteral("orderDiscountValue"), ds->FieldByName(QStringLiteral("TOTAL_DESCONTO_NOTA"))->AsFloat());
    o.insert(QStringLiteral("orderId"), pedido);
    o.insert(QStringLiteral("orderTotalValue"), ds->FieldByName(QStringLiteral("PROD_VAL_TOTAL_BRUTO"))->AsFloat());
    QString codigo = TextoDataLake(*ds, "PROD_CODIGO");
    // The code must not go out blank: after the line's own code comes the municipal code, then the
    // word CFOP joined to the fiscal code, as in CFOP5933.
    if (codigo.isEmpty()) codigo = TextoDataLake(*ds, "PREF_COD_MUNICIPAL");
    if (codigo.isEmpty()) codigo = QStringLiteral("CFOP") + TextoDataLake(*ds, "CAB_CFOP");
    o.insert(QStringLiteral("productCode"), codigo);
    const QString descricao = TextoDataLake(*ds, "PROD_DESCRICAO");
    if (!descricao.isEmpty()) o.insert(QStringLiteral("productName"), descricao);
    o.insert(QStringLiteral("quantity"), ds->FieldByName(QStringLiteral("PROD_QUANTIDADE"))->AsFloat());
    o.insert(QStringLiteral("sequenceNumber"), ds->FieldByName(QStringLiteral("ORDEM"))->AsInteger());
    o.insert(QStringLiteral("status"), QStringLiteral("CONFIRMED"));
    // Store and terminal come from the running session, not from the invoice, and become an empty
    // text and 0 when there is no application object.
    o.insert(QStringLiteral("storeCnpj"), Aplicacao ? Aplicacao->CNPJ() : QString());
    o.insert(QStringLiteral("terminalId"), QString::number(Aplicacao ? Aplicacao->Usuario() : 0));
    o.insert(QStringLiteral("unit"), TextoDataLake(*ds, "PROD_UNIDADE"));
    o.insert(QStringLiteral("unitPrice"), ds->FieldByName(QStringLiteral("PROD_VAL_UNITARIO"))->AsFloat());
    linhas << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
  }
  // Returns objects separated by commas and without brackets; MontaJsonSoldItems adds those. No
  // rows give an empty text.
  return linhas.join(QLatin1Char(','));
}

void TdmFuncoesGeraisServer::MontaJsonSoldItems(int PEmpresa, int PRevenda, int PNumeroNota, int PContato,
                                                const QString& PSerieNota, const QString& PTipoTransacao,
                                                int PContador, QString& Json, QString& DetalheVenda) {
  // Has to precede the line building: MontaSoldItemsNota puts FDominioDataLake into the objects
  // and does not load the settings itself.
  CarregaParametrosDataLake(PEmpresa, PRevenda);
  // Without this, a text left from an earlier invoice would be kept, because MontaSoldItemsNota
  // skips the detail when it receives one.
  DetalheVenda.clear();
  const QString linhas =
      MontaSoldItemsNota(PEmpresa, PRevenda, PNumeroNota, PContato, PSerieNota, PTipoTransacao, PContador, DetalheVenda);
  // No lines give an empty Json rather than an empty array, so a caller can test the text for
  // emptiness.
  Json = linhas.isEmpty() ? QString() : QStringLiteral("[") + linhas + QStringLiteral("]");
}

void TdmFuncoesGeraisServer::MontaJsonCustomers(int PEmpresa, int PRevenda, int PCliente, QString& Json,
                                                QList<TMarcaDataLake>& Marcas) {
  CarregaParametrosDataLake(PEmpresa, PRevenda);
  // Both outputs are emptied before the query, so nothing of a former batch is left if it fails or
  // finds no rows.
  Json.clear();
  Marcas.clear();
  // Firebird takes the batch limit as "first 300".
  const QString sql = QStringLiteral(
      "select %1 FC.CLIENTE, FC.E_MAIL_TRABALHO, FC.E_MAIL_CASA, FPF.IDENTIDADE, FC.DDD_TELEFONE, FC.TELEFONE, "
      "FC.DDD_CELULAR, FC.CELULAR, FC.NOME as CLI_NOME, FC.FISJUR as CLI_FISJUR, cast(GTV.DES_TIPOVIA as varchar(30)) "
      "as DES_TIPOVIA, cast(FC.LOGRADOURO_ENTREGA as varchar(70)) as CLI_LOGRADOURO, FC.COMPLEMENTO_ENTREGA as "
      "CLI_COMPLEMENTO, FC.BAIRRO_ENTREGA as CLI_BAIRRO, FC.MUNICIPIO_ENTREGA as CLI_CIDADE, FC.CEP_ENTREGA as "
      "CLI_CEP, FC.NUMERO_ENTREGA as CLI_NUMERO, FC.UF_ENTREGA as CLI_ESTADO, FPF.CPF, FPJ.CGC, FPF.DTA_NASCIMENTO as "
      "PF_DTA_NASCIMENTO, FPJ.DTA_FUNDACAO as PJ_DTA_NASCIMENTO, FPF.CARTEIRA_HABILITACAO, FPF.SEXO, "
      "coalesce(FPF.FORMACAO_ACADEMICA, 0) as FORMACAO_ACADEMICA, FPF.CARGO, coalesce(FPF.ESTADO_CIVIL, -1) as "
      "ESTADO_CIVIL from FAT_CLIENTE FC left join FAT_PESSOA_JURIDICA FPJ on FPJ.CLIENTE = FC.CLIENTE left join "
      "FAT_PESSOA_FISICA FPF on FPF.CLIENTE = FC.CLIENTE left join FAT_CEP FCP on FCP.CEP = FC.CEP_ENTREGA left join "
      "GER_TIPOVIA GTV on GTV.TIPOVIA = FC.TIPOVIA_ENTREGA where %2");
  // A customer number selects that one customer even if already marked as sent. Zero selects a
  // batch of up to 300 not marked S, in no stated order. In the batch form the SQL has no marker
  // and the value list is empty.
  const auto ds = PCliente != 0
                      ? AbreConsultaDataLake(sql.arg(QString(), QStringLiteral("FC.CLIENTE = :CLIENTE")), {PCliente})
                      : AbreConsultaDataLake(sql.arg(QStringLiteral("first 300"),
                                                     QStringLiteral("FC.ENVIADO_DATALAKE <> 'S'")),
                                             {});
  // Indexed by the stored code, 1 to 9; position 0 is a placeholder. Different codes may share a
  // level: 5 and 6 are both master, 7 and 8 both doctor, 3 and 9 both undergraduate.
  static const char* const formacao[] = {nullptr,         "elementary-school", "high-school", "undergraduate",
                                         "bachelor",      "master",            "master",      "doctor",
                                         "doctor",        "undergraduate"};
  // Indexed by the stored code, 1 to 8, with a placeholder at 0. Codes 1 to 3 all mean married,
  // and 5 and 6 divorced. A new code needs an entry here and a higher limit in the test below.
  static const char* const estadoCivil[] = {nullptr,    "married",   "married",   "married", "widowed",
                                            "divorced", "divorced",  "separated", "engaged"};
  QStringList objetos;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    const int cliente = ds->FieldByName(QStringLiteral("CLIENTE"))->AsInteger();
    QJsonObject end;
    end.insert(QStringLiteral("addressType"), QStringLiteral("shipping"));
    end.insert(QStringLiteral("city"), TextoDataLake(*ds, "CLI_CIDADE"));
    end.insert(QStringLiteral("complement"), TextoDataLake(*ds, "CLI_COMPLEMENTO"));
    end.insert(QStringLiteral("country"), QStringLiteral("BR"));
    end.insert(QStringLiteral("district"), TextoDataLake(*ds, "CLI_BAIRRO"));
    end.insert(QStringLiteral("number"), TextoDataLake(*ds, "CLI_NUMERO"));
    end.insert(QStringLiteral("state"), TextoDataLake(*ds, "CLI_ESTADO"));
    end.insert(QStringLiteral("street"), TextoDataLake(*ds, "DES_TIPOVIA") + QLatin1Char(' ') +
                                             TextoDataLake(*ds, "CLI_LOGRADOURO"));
    // Brings the postcode to exactly nine characters, by cutting on the right or adding zeros on
    // the left. One written as 12345-678 already has nine and passes unchanged.
    end.insert(QStringLiteral("zipcode"), TextoDataLake(*ds, "CLI_CEP").left(9).rightJustified(9, QLatin1Char('0')));
    QJsonObject o;
    o.insert(QStringLiteral("addresses"), QJsonArray{end});
    const bool fisica = TextoDataLake(*ds, "CLI_FISJUR") == QLatin1String("F");
    // Persons use the birth date and everyone else the foundation date, both sent under birthDate.
    // A null date is read as 0 and the member is still written.
    const TField* nasc = ds->FieldByName(fisica ? QStringLiteral("PF_DTA_NASCIMENTO") : QStringLiteral("PJ_DTA_NASCIMENTO"));
    const TDateTime dn = nasc->IsNull() ? 0 : nasc->AsDateTime();
    o.insert(QStringLiteral("birthDate"),
             DateTimeToQDateTime(dn).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00Z"));
    o.insert(QStringLiteral("channel"), QStringLiteral("offline"));
    // Normally one of the two documents is empty and converts to 0, so the sum is simply the one
    // that is filled, as a number without its leading zeros.
    const qlonglong cgccpf = SoDigitosDataLake(TextoDataLake(*ds, "CPF")).toLongLong() +
                             SoDigitosDataLake(TextoDataLake(*ds, "CGC")).toLongLong();
    const QString doc = QString::number(cgccpf);
    // The number of digits chooses the member: 1234567890 has 10 and is sent as cpf 01234567890,
    // while 1234567000199 has 13 and is sent as cnpj 01234567000199. The padding restores the
    // zeros lost in the conversion.
    if (doc.size() < 12)
      o.insert(QStringLiteral("cpf"), doc.rightJustified(11, QLatin1Char('0')));
    else
      o.insert(QStringLiteral("cnpj"), doc.rightJustified(14, QLatin1Char('0')));
    o.insert(QStringLiteral("databaseId"), QString::number(cliente));
    o.insert(QStringLiteral("division"), QStringLiteral("concessionárias"));
    o.insert(QStringLiteral("domain"), FDominioDataLake);
    const QString cnh = TextoDataLake(*ds, "CARTEIRA_HABILITACAO");
    // toLongLong returns 0 for a text that is not a number, so this test drops empty, non-numeric
    // and all-zero licences. The original text is sent, with its leading zeros.
    if (cnh.toLongLong() > 0) o.insert(QStringLiteral("driverLicense"), cnh);
    const int f = ds->FieldByName(QStringLiteral("FORMACAO_ACADEMICA"))->AsInteger();
    // The query turns a null into 0, which falls outside the range and leaves the member out. The
    // range test must come before the array access.
    if (f >= 1 && f <= 9 && formacao[f]) o.insert(QStringLiteral("educationLevel"), QString::fromLatin1(formacao[f]));
    QJsonArray emails;
    // Sends both addresses when both contain an @, work before home, whereas the sold items carry
    // a single one with home preferred.
    for (const char* c : {"E_MAIL_TRABALHO", "E_MAIL_CASA"}) {
      const QString e = TextoDataLake(*ds, c);
      if (!e.isEmpty() && e.contains(QLatin1Char('@'))) emails.append(e);
    }
    if (!emails.isEmpty()) o.insert(QStringLiteral("emails"), emails);
    const QString sexo = TextoDataLake(*ds, "SEXO");
    // Any value other than F or M leaves the gender member out.
    if (sexo == QLatin1String("F")) o.insert(QStringLiteral("gender"), QStringLiteral("female"));
    if (sexo == QLatin1String("M")) o.insert(QStringLiteral("gender"), QStringLiteral("male"));
    const QString cargo = TextoDataLake(*ds, "CARGO");
    if (!cargo.isEmpty()) o.insert(QStringLiteral("jobPosition"), cargo);
    const int ec = ds->FieldByName(QStringLiteral("ESTADO_CIVIL"))->AsInteger();
    // A null comes from the query as -1 and fails the lower limit, so the member is omitted and
    // the array is not read out of bounds.
    if (ec >= 1 && ec <= 8) o.insert(QStringLiteral("maritalStatus"), QString::fromLatin1(estadoCivil[ec]));
    o.insert(QStringLiteral("name"), TextoDataLake(*ds, "CLI_NOME"));
    QJsonArray fones;
    // Landline first, then mobile, each read as an area code and number pair of columns.
    for (const auto& [ddd, num] : {std::pair{"DDD_TELEFONE", "TELEFONE"}, std::pair{"DDD_CELULAR", "CELULAR"}}) {
      const QString d = TextoDataLake(*ds, ddd), t = TextoDataLake(*ds, num);
      // A number needs an area code and at least eight characters to be sent; otherwise that phone
      // is skipped.
      if (t.size() > 7 && !d.isEmpty())
        fones.append(QStringLiteral("+55") + d.left(2).rightJustified(2, QLatin1Char('0')) +
                     t.left(8).rightJustified(8, QLatin1Char('0')));
    }
    if (!fones.isEmpty()) o.insert(QStringLiteral("phones"), fones);
    const QString rg = TextoDataLake(*ds, "IDENTIDADE");
    if (!rg.isEmpty()) o.insert(QStringLiteral("rg"), rg);
    o.insert(QStringLiteral("storeBrand"), FMarcaDataLake);
    o.insert(QStringLiteral("storeCnpj"), FCNPJDataLake);
    objetos << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    // Records, in the order of the objects, the update that marks this customer as sent; nothing
    // is executed here. The value list covers CLIENTE alone, so MOMENTO, the first marker, is left
    // to whoever runs it. Until the update runs, the customer is still eligible for the next
    // batch.
    Marcas << TMarcaDataLake{QStringLiteral("update FAT_CLIENTE set ENVIADO_DATALAKE = 'S', DTA_ENVIADO_DATALAKE = "
                                            ":MOMENTO where CLIENTE = :CLIENTE"),
                             {cliente}};
  }
  // Json stays empty, not an empty array, when there is nothing to send; Marcas is then empty too.
  if (!objetos.isEmpty()) Json = QStringLiteral("[") + objetos.join(QLatin1Char(',')) + QStringLiteral("]");
}

void TdmFuncoesGeraisServer::MontaJsonProducts(int PEmpresa, int PRevenda, int PItemEstoque, QString& Json,
                                               QList<TMarcaDataLake>& Marcas) {
  // Must come before the loop, which copies the domain, brand and CNPJ settings into each product.
  CarregaParametrosDataLake(PEmpresa, PRevenda);
  Json.clear();
  Marcas.clear();
  // Firebird takes the batch limit as "first 300"; the dealership only selects the settings.
  const QString sql = QStringLiteral(
      "select %1 ITEM.ITEM_ESTOQUE_PUB as PROD_CODIGO, ITEM.UNIDADE_MEDIDA as PROD_UNIDADE, ITEM.POSICAO_FISCAL as "
      "PROD_CODIGO_NCM, ITEM.COD_EAN_GTIN, ITEM.ITEM_ESTOQUE, ITEM.DES_ITEM_ESTOQUE, ITEM.MARCA, GRP.DES_GRUPO, "
      "PCT.DES_CATEGORIA from PEC_ITEM_ESTOQUE ITEM inner join PEC_CATEGORIA PCT on PCT.EMPRESA = ITEM.EMPRESA and "
      "PCT.CATEGORIA = ITEM.CATEGORIA inner join PEC_GRUPO GRP on GRP.EMPRESA = ITEM.EMPRESA and GRP.GRUPO = "
      "ITEM.GRUPO where ITEM.EMPRESA = :EMPRESA and %2");
  // The company is bound in both forms because its marker precedes the variable condition; the
  // item must stay second in the list. A given item is sent whatever its mark, while zero takes up
  // to 300 of the company's unsent items. Category and group are inner joins, so an item lacking
  // either is not sent.
  const auto ds =
      PItemEstoque != 0
          ? AbreConsultaDataLake(sql.arg(QString(), QStringLiteral("ITEM.ITEM_ESTOQUE = :ITEM")), {PEmpresa, PItemEstoque})
          : AbreConsultaDataLake(sql.arg(QStringLiteral("first 300"), QStringLiteral("ITEM.ENVIADO_DATALAKE <> 'S'")),
                                 {PEmpresa});
  QStringList objetos;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    QJsonObject o;
    o.insert(QStringLiteral("NCM"), NcmDataLake(TextoDataLake(*ds, "PROD_CODIGO_NCM")));
    // The destination member is a list, so the single category is wrapped in an array.
    o.insert(QStringLiteral("categories"), QJsonArray{TextoDataLake(*ds, "DES_CATEGORIA")});
    o.insert(QStringLiteral("channel"), QStringLiteral("offline"));
    o.insert(QStringLiteral("description"), TextoDataLake(*ds, "DES_ITEM_ESTOQUE"));
    o.insert(QStringLiteral("division"), QStringLiteral("concessionárias"));
    o.insert(QStringLiteral("domain"), FDominioDataLake);
    const QString gtin = TextoDataLake(*ds, "COD_EAN_GTIN");
    // An array here, while the sold items carry the GTIN as a plain string. Items without a usable
    // code omit the member.
    if (GtinValidoDataLake(gtin)) o.insert(QStringLiteral("gtin"), QJsonArray{gtin});
    // Name and description are both filled from the same column.
    o.insert(QStringLiteral("name"), TextoDataLake(*ds, "DES_ITEM_ESTOQUE"));
    o.insert(QStringLiteral("productBrand"), TextoDataLake(*ds, "MARCA"));
    o.insert(QStringLiteral("productCode"), TextoDataLake(*ds, "PROD_CODIGO"));
    o.insert(QStringLiteral("storeBrand"), FMarcaDataLake);
    o.insert(QStringLiteral("storeCnpj"), FCNPJDataLake);
    o.insert(QStringLiteral("unit"), TextoDataLake(*ds, "PROD_UNIDADE"));
    objetos << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    // Marks by company and internal item number, the table's key in these queries, not by the
    // public code sent as productCode. As with the customers, MOMENTO is missing from the values
    // and the statement is only handed back, to be run by the caller.
    Marcas << TMarcaDataLake{QStringLiteral("update PEC_ITEM_ESTOQUE set ENVIADO_DATALAKE = 'S', DTA_ENVIADO_DATALAKE "
                                            "= :MOMENTO where EMPRESA = :EMPRESA and ITEM_ESTOQUE = :ITEM"),
                             {PEmpresa, ds->FieldByName(QStringLiteral("ITEM_ESTOQUE"))->AsInteger()}};
  }
  // Leaves Json empty when no item was found, the same signal as in the customers and sold items
  // documents.
  if (!objetos.isEmpty()) Json = QStringLiteral("[") + objetos.join(QLatin1Char(',')) + QStringLiteral("]");
}
