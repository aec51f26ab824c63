// Server operations of the vehicle module about sale proposals: the list of approved proposals
// for invoicing and the customer-relationship system, and the invoicing release (every payment
// of the final negotiation settled). Every value is bound.
#include <QVariantList>

#include "core/Aplicacao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SQLDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "vehicles/dmVeiculoServer.h"

namespace {

// Opens the statement with the values bound in order; true when it found a row.
bool AbrePropostaVenda(TSQLDataSet& ds, const QString& sql, const QVariantList& valores) {
  // The datasets are shared and go from one statement to the next, so the previous result is
  // closed first. Values still needed from the old row must be copied out before this call.
  ds.Close();
  ds.SetCommandText(sql);
  // Binding goes by position and not by name: the first value goes to the first parameter of the
  // text. The loop stops at the shorter of the two lists, so a surplus value is ignored and a
  // parameter without a value is not set, with no error from here.
  for (int i = 0; i < ds.Params().Count() && i < valores.size(); ++i) ds.Params()[i].SetValue(valores[i]);
  ds.Open();
  // The dataset stays open whether or not it found a row; the caller reads from it and closes it.
  return !ds.IsEmpty();
}

// The helpers use the returned field without a null test, so each name passed must be a column of
// that dataset.
TField* CampoPropostaVenda(TDataSet& ds, const char* nome) { return ds.FieldByName(QLatin1String(nome)); }
QVariant ValorPropostaVenda(TDataSet& ds, const char* nome) { return CampoPropostaVenda(ds, nome)->Value(); }

void CopiaPropostaVenda(TDataSet& destino, const char* campoDestino, TDataSet& origem, const char* campoOrigem) {
  CampoPropostaVenda(destino, campoDestino)->SetValue(ValorPropostaVenda(origem, campoOrigem));
}
// Serves only columns that have the same name on both sides; a renamed column goes through
// CopiaPropostaVenda with both names.
void CopiaIguaisPropostaVenda(TDataSet& destino, TDataSet& origem, std::initializer_list<const char*> nomes) {
  for (const char* n : nomes) CopiaPropostaVenda(destino, n, origem, n);
}
// A null date is written as TDateTime(0), the zero day of that type (30 December 1899), and not as
// null. Readers of the packet must therefore test these columns for zero.
void DataZeroPropostaVenda(TDataSet& destino, TDataSet& origem, std::initializer_list<const char*> nomes) {
  for (const char* n : nomes) {
    TField* o = CampoPropostaVenda(origem, n);
    CampoPropostaVenda(destino, n)->SetAsDateTime(o->IsNull() ? TDateTime(0) : o->AsDateTime());
  }
}

// Whether every title the statement finds is settled ("PT") or of a kind that settles at once.
bool TitulosQuitadosPropostaVenda(TSQLDataSet& ds) {
  // Starts again from the first row, because the caller has only tested that there is one. An
  // empty result would give true, so callers check that a title was found before they rely on
  // this.
  for (ds.First(); !ds.Eof(); ds.Next()) {
    const QString status = CampoPropostaVenda(ds, "STATUS")->AsString();
    const QString tipo = CampoPropostaVenda(ds, "TIPO")->AsString();
    // One title that fails is enough for false. A title of type "CR" passes only with status "PT",
    // while one of type "CX" passes whatever its status is.
    if (status != QLatin1String("PT") && tipo != QLatin1String("CT") && tipo != QLatin1String("CX") &&
        tipo != QLatin1String("BC"))
      return false;
  }
  return true;
}

// Ends in "where " so that each search adds its own condition. STATUS and TIPO feed the settlement
// test, and OPERACAO leads from an advance to the other titles of its operation.
const QString kTitulosPropostaVenda = QStringLiteral("select STATUS, TIPO, OPERACAO from FIN_TITULO where ");

}  // namespace

// ============================================================================================
// Invoicing release
// ============================================================================================

bool TdmVeiculoServer::LiberaEmissaoNotaPub(int pEmpresa, int pRevenda, int pfProposta) {
  // pag stays open on the current payment through the whole loop, while ds is reopened for each
  // lookup. Both belong to the module, so whatever a caller had open in them is lost.
  // MontaPropostaVenda keeps its own rows in two other datasets and can therefore call this method
  // in the middle of its loop.
  TSQLDataSet& pag = *sdsAuxiliar;
  TSQLDataSet& ds = *sdsConsulta;
  // One row per payment of the final negotiation, taken as number 1 when the proposal names none.
  // REVENDA_TITULO falls back to the payment's own dealership only if the payment has a title. The
  // note comes by a left join on status 'F': without such a note OPERACAO is null, and with
  // several the payment is repeated and checked once for each.
  const bool temPagamentos = AbrePropostaVenda(
      pag,
      QStringLiteral(
          "select PAG.EMPRESA, PAG.REVENDA, PAG.NUMERO_PAGAMENTO, PAG.CONDICAO, PAG.RECIBO, PAG.IDENTIFICACAO, "
          "PAG.DES_PAGAMENTO, PAG.SITUACAO, PAG.VAL_PAGAMENTO, PAG.DTA_VENCIMENTO, PAG.TITULO, PAG.DUPLICATA, PAG.TIPO, "
          "PAG.CLIENTE, case when PAG.TITULO is null then PAG.REVENDA_TITULO else coalesce(PAG.REVENDA_TITULO, "
          "PAG.REVENDA) end REVENDA_TITULO, FMC.OPERACAO, FCP.DES_CONDICAO, FCP.TIPO_PAGTO from VEI_PROPOSTA PRO join "
          "VEI_NEGOCIACAO NEG on NEG.EMPRESA = PRO.EMPRESA and NEG.REVENDA = PRO.REVENDA and NEG.PROPOSTA = "
          "PRO.PROPOSTA and NEG.NEGOCIACAO = coalesce(PRO.NEGOCIACAO_FINAL, 1) join VEI_PAGAMENTO PAG on PAG.EMPRESA = "
          "NEG.EMPRESA and PAG.REVENDA = NEG.REVENDA and PAG.PROPOSTA = NEG.PROPOSTA and PAG.NEGOCIACAO = "
          "NEG.NEGOCIACAO join FAT_CONDICAO_PAGAMENTO FCP on FCP.EMPRESA = PAG.EMPRESA and FCP.CONDICAO = PAG.CONDICAO "
          "left join VEI_VEICULO VEI on VEI.EMPRESA = PRO.EMPRESA and VEI.VEICULO = PRO.VEICULO left join "
          "FAT_MOVIMENTO_CAPA FMC on FMC.EMPRESA = PRO.EMPRESA and FMC.REVENDA = PRO.REVENDA and FMC.CONTATO = "
          "PRO.CONTATO and FMC.STATUS = 'F' where PRO.EMPRESA = :Empresa and PRO.REVENDA = :Revenda and PRO.PROPOSTA "
          "= :Proposta order by PAG.NUMERO_PAGAMENTO"),
      {pEmpresa, pRevenda, pfProposta});
  // Without this exit a proposal with no payments would pass the loop untouched and be released.
  if (!temPagamentos) {
    pag.Close();
    return false;
  }
  // Starts as released and can only be turned to false. The loop does not stop at the first open
  // payment; it goes through them all.
  bool libera = true;
  for (pag.First(); !pag.Eof(); pag.Next()) {
    // A payment of zero or less has nothing to settle and cannot hold the release back.
    if (CampoPropostaVenda(pag, "VAL_PAGAMENTO")->AsFloat() <= 0) continue;
    // Situation "A" is accepted without a look at the titles. If this test and the one before skip
    // every row, the result is true.
    if (CampoPropostaVenda(pag, "SITUACAO")->AsString() == QLatin1String("A")) continue;
    const QVariant empresa = ValorPropostaVenda(pag, "EMPRESA");
    const QVariant revendaTitulo = ValorPropostaVenda(pag, "REVENDA_TITULO");
    const QString identificacao = CampoPropostaVenda(pag, "IDENTIFICACAO")->AsString();
    const QString tipo = CampoPropostaVenda(pag, "TIPO")->AsString();
    // The values stand in the order of the parameters in porChave below, and the two must change
    // together. The dealership is the title's, not the payment's. A null among them matches no
    // row, since SQL equality with null is not true.
    const QVariantList chaveTitulo{empresa, revendaTitulo, ValorPropostaVenda(pag, "TITULO"),
                                   ValorPropostaVenda(pag, "DUPLICATA"), ValorPropostaVenda(pag, "CLIENTE"), tipo};
    const QString porChave = QStringLiteral(
        "EMPRESA = :Empresa and REVENDA = :Revenda and TITULO = :Titulo and DUPLICATA = :Duplicata and CLIENTE = "
        ":Cliente and TIPO = :Tipo");

    // This test comes before the one on the type, so a payment marked "AV." is treated as a
    // trade-in even if its type is "AD".
    if (identificacao.startsWith(QLatin1String("AV."))) {
      // A used vehicle taken in payment: its appraisal, and the used vehicle that entered by it.
      bool numero = false;
      // Reads up to eight characters after the three of the prefix: "AV.123" gives 123, and
      // "AV.00012345/1" gives "00012345" and so 12345.
      int avaliacao = identificacao.mid(3, 8).trimmed().toInt(&numero);
      // Text that is no number, such as "12/3", becomes appraisal 0, and the lookup below decides
      // with that number.
      if (!numero) avaliacao = 0;
      if (!AbrePropostaVenda(ds,
                             QStringLiteral("select CHASSI from VEI_AVALIACAO where EMPRESA = :Empresa and AVALIACAO = :Avaliacao"),
                             {empresa, avaliacao})) {
        libera = false;
      } else {
        // Copied out because the next statement reuses ds and closes the appraisal's row.
        const QVariant chassi = ds.Fields()[0]->Value();
        // Only the existence of a row counts. The inner join demands that the vehicle's entry note
        // be on file, so a used vehicle registered without one blocks the release, as does a note
        // with status 'C'. The coalesce lets a null status pass, which a bare comparison would
        // reject.
        if (!AbrePropostaVenda(
                ds,
                QStringLiteral("select first 1 1 from VEI_VEICULO VEI join FAT_MOVIMENTO_CAPA FMC on FMC.EMPRESA = "
                               "VEI.EMPRESA_NFENTRADA and FMC.REVENDA = VEI.REVENDA_NFENTRADA and FMC.NUMERO_NOTA_FISCAL "
                               "= VEI.NUMERO_NOTA_NFENTRADA and FMC.SERIE_NOTA_FISCAL = VEI.SERIE_NOTA_NFENTRADA and "
                               "FMC.TIPO_TRANSACAO = VEI.TIPO_TRANSACAO_NFENTRADA and FMC.CONTADOR = "
                               "VEI.CONTADOR_NFENTRADA where VEI.EMPRESA = :Empresa and VEI.NOVO_USADO = 'U' and "
                               "VEI.CHASSI = :Chassi and coalesce(FMC.STATUS, '') <> 'C'"),
                {empresa, chassi}))
          libera = false;
      }
      ds.Close();
    } else if (tipo == QLatin1String("AD")) {
      // An advance: the titles of its operation, else the proposal's receivable of that duplicate.
      if (AbrePropostaVenda(ds, kTitulosPropostaVenda + porChave, chaveTitulo)) {
        // Taken from the advance's own title before ds is reopened.
        const QVariant operacao = CampoPropostaVenda(ds, "OPERACAO")->Value();
        // The condition on TIPO leaves out the titles of the advance's own type, so the judgement
        // falls on the other titles of the same operation.
        bool achou = AbrePropostaVenda(ds,
                                       kTitulosPropostaVenda +
                                           QStringLiteral("EMPRESA = :Empresa and REVENDA = :Revenda and OPERACAO = "
                                                          ":Operacao and TIPO <> :Tipo"),
                                       {empresa, revendaTitulo, operacao, tipo});
        // Tried only when the operation has no other title: the 'CR' title that carries the
        // payment's duplicate and this proposal's number.
        if (!achou)
          achou = AbrePropostaVenda(ds,
                                    kTitulosPropostaVenda +
                                        QStringLiteral("EMPRESA = :Empresa and REVENDA = :Revenda and TIPO = 'CR' and "
                                                       "DUPLICATA = :Duplicata and PROPOSTA = :Proposta"),
                                    {empresa, revendaTitulo, ValorPropostaVenda(pag, "DUPLICATA"), pfProposta});
        // Here only an unsettled title that was found blocks the release; an advance for which the
        // searches find nothing leaves the result as it was. Other payments are judged more
        // strictly in the branch below.
        if (achou && !TitulosQuitadosPropostaVenda(ds)) libera = false;
      }
      ds.Close();
    } else {
      // Any other payment: its titles by key, by the note's operation and identification, or by
      // the operation and condition of the payment's dealership.
      const QVariant operacao = ValorPropostaVenda(pag, "OPERACAO");
      const QVariant condicao = ValorPropostaVenda(pag, "CONDICAO");
      // Three searches from the narrowest to the widest, each tried only if the one before found
      // no row. The rows of the first search that succeeds are the ones judged at the end.
      bool achou = AbrePropostaVenda(ds, kTitulosPropostaVenda + porChave, chaveTitulo);
      if (!achou)
        achou = AbrePropostaVenda(ds,
                                  kTitulosPropostaVenda +
                                      QStringLiteral("EMPRESA = :Empresa and REVENDA = :Revenda and OPERACAO = "
                                                     ":Operacao and IDENTIFICACAO = :Identificacao and DES_PAGAMENTO = "
                                                     ":DesPagamento and CONDICAO = :Condicao"),
                                  {empresa, revendaTitulo, operacao, identificacao,
                                   ValorPropostaVenda(pag, "DES_PAGAMENTO"), condicao});
      // Uses the payment's own dealership where the first two searches used the title's. For a
      // payment of dealership 1 with titles in 2, the earlier searches look in 2 and this one in
      // 1. Without the identification it can also reach titles of other payments with the same
      // operation and condition, and these must be settled too.
      if (!achou)
        achou = AbrePropostaVenda(ds,
                                  kTitulosPropostaVenda +
                                      QStringLiteral("EMPRESA = :Empresa and REVENDA = :Revenda and OPERACAO = "
                                                     ":Operacao and CONDICAO = :Condicao"),
                                  {empresa, ValorPropostaVenda(pag, "REVENDA"), operacao, condicao});
      // Unlike an advance, a payment for which no title was found holds the release back.
      if (!achou || !TitulosQuitadosPropostaVenda(ds)) libera = false;
      ds.Close();
    }
  }
  pag.Close();
  return libera;
}

// ============================================================================================
// Approved proposals
// ============================================================================================

void TdmVeiculoServer::MontaPropostaVenda(const QString& /*sLcComando*/, const QString& pParVinculaFin,
                                          const QString& pParPropostaQuitada, TDataPacket& pcdsProposta) {
  // The caller's packet supplies the columns as well as any rows already there, so it must arrive
  // with every field written below. New rows are appended to it, and the whole replaces the packet
  // at the end.
  TClientDataSet cds;
  cds.SetData(pcdsProposta);
  // Without the application object the method works for company 1 and dealership 1 with an empty
  // brand, which turns the brand-specific steps off.
  const int empresa = Aplicacao ? Aplicacao->Empresa() : 1;
  const int revenda = Aplicacao ? Aplicacao->Revenda() : 1;
  const QString marca = Aplicacao ? Aplicacao->Marca() : QString();
  // Only an exact capital "S" switches a flag on; any other text counts as off.
  const bool vinculaFin = pParVinculaFin == QLatin1String("S");
  const bool quitada = pParPropostaQuitada == QLatin1String("S");

  // 1. The approved proposals with a vehicle.
  TSQLDataSet& pro = *sdsConsultaLoc1;
  // Each lookup below replaces the result of the one before in ds, while pro must keep its place
  // for the loop. Values needed by a later lookup are therefore copied into variables first.
  TSQLDataSet& ds = *sdsConsultaLoc;
  // With the financial link on and the settled flag off, only situation '5' is listed. With both
  // on, '2' is listed as well but has to pass the release check. With the link off, both
  // situations are listed and no check is made.
  AbrePropostaVenda(pro,
                    QStringLiteral("select * from VEI_PROPOSTA where EMPRESA = :Empresa and REVENDA = :Revenda and "
                                   "VEICULO is not null and ") +
                        (vinculaFin && !quitada ? QStringLiteral("SITUACAO = '5'")
                                                : QStringLiteral("SITUACAO in ('2', '5')")) +
                        QStringLiteral(" order by PROPOSTA"),
                    {empresa, revenda});
  int sequencia = 0;
  for (pro.First(); !pro.Eof(); pro.Next()) {
    const int proposta = CampoPropostaVenda(pro, "PROPOSTA")->AsInteger();
    // Situation "5" skips the release check. A refused "2" is left out before Append, so it leaves
    // no half-filled row behind.
    const QString situacao = CampoPropostaVenda(pro, "SITUACAO")->AsString();
    // 2. A manager-approved proposal only when its payments are settled.
    if (vinculaFin && quitada && situacao == QLatin1String("2") && !LiberaEmissaoNotaPub(empresa, revenda, proposta))
      continue;

    // 3. The proposal's own fields.
    cds.Append();
    // Counts the rows written and not the proposals read: if the second of three is refused, the
    // other two get 1 and 2. The count starts at 1 even if the packet already held rows.
    CampoPropostaVenda(cds, "SEQUENCIA")->SetAsInteger(++sequencia);
    CopiaIguaisPropostaVenda(cds, pro,
                             {"EMPRESA", "REVENDA", "PROPOSTA", "VENDEDOR", "NEGOCIACAO_FINAL", "EMPRESA_VEICULO",
                              "VEICULO", "CONTATO"});
    DataZeroPropostaVenda(cds, pro, {"DTA_EMISSAO"});
    CopiaIguaisPropostaVenda(cds, pro, {"SITUACAO"});
    DataZeroPropostaVenda(cds, pro, {"DTA_APROVACAO_GERENTE", "DTA_APROVACAO_FINANCEIRO"});
    CopiaIguaisPropostaVenda(cds, pro,
                             {"OBSERVACAO", "OBSERVACAO_INTERNA", "CODTRIBUTACAO_VEICULO", "ORDEM_COMPRA_CLIENTE",
                              "COD_ITEM_PEDIDO_COMPRA"});
    // Stays an invalid QVariant unless the brand is "TOYO" and the proposal names an owner. Steps
    // 9 and 10 test exactly that to choose between the owner and the contact's customer.
    QVariant proprietario;
    if (marca == QLatin1String("TOYO") && !CampoPropostaVenda(pro, "CLIENTE_PROPRIETARIO")->IsNull())
      proprietario = ValorPropostaVenda(pro, "CLIENTE_PROPRIETARIO");
    const QVariant veiculo = ValorPropostaVenda(pro, "VEICULO");
    const QVariant contato = ValorPropostaVenda(pro, "CONTATO");

    // 4. Salesperson.
    if (AbrePropostaVenda(ds,
                          QStringLiteral("select NOME, USUARIO, ATIVO from FAT_VENDEDOR where EMPRESA = :Empresa and "
                                         "REVENDA = :Revenda and VENDEDOR = :Vendedor"),
                          {empresa, revenda, ValorPropostaVenda(pro, "VENDEDOR")})) {
      // As in most lookups here, a missing row is no error: the proposal is still listed, and
      // these fields stay as Append left them.
      CopiaPropostaVenda(cds, "NOME_VENDEDOR", ds, "NOME");
      CopiaPropostaVenda(cds, "VENDEDOR_USUARIO", ds, "USUARIO");
      CopiaPropostaVenda(cds, "VENDEDOR_ATIVO", ds, "ATIVO");
    }
    // 5. Contact.
    if (AbrePropostaVenda(ds,
                          QStringLiteral("select REFERE_OUTRA_NF, CONTATO_CANCEL_INDEVIDA from CAC_CONTATO where "
                                         "EMPRESA = :Empresa and REVENDA = :Revenda and CONTATO = :Contato"),
                          {empresa, revenda, contato}))
      CopiaIguaisPropostaVenda(cds, ds, {"REFERE_OUTRA_NF", "CONTATO_CANCEL_INDEVIDA"});
    // 6. Financing of the final negotiation.
    CampoPropostaVenda(cds, "CATEGORIA_FINANCEIRA")->SetAsInteger(0);
    // Both defaults are set before the lookups, so a proposal without a financier, or with one not
    // on file as a customer, still carries 0 and an empty state.
    CampoPropostaVenda(cds, "UF_FINANCEIRA")->SetAsString(QString());
    if (AbrePropostaVenda(ds,
                          QStringLiteral("select QTD_PARCELAS, FINANCEIRA from VEI_NEGOCIACAO where EMPRESA = :Empresa "
                                         "and REVENDA = :Revenda and PROPOSTA = :Proposta and NEGOCIACAO = :Negociacao"),
                          {empresa, revenda, proposta, ValorPropostaVenda(pro, "NEGOCIACAO_FINAL")})) {
      // The financier is kept here and the number of instalments read on the next line, because
      // the customer lookup below reopens ds and drops the negotiation's row.
      const QVariant financeira = ValorPropostaVenda(ds, "FINANCEIRA");
      CampoPropostaVenda(cds, "PRAZO_CRM")->SetAsFloat(CampoPropostaVenda(ds, "QTD_PARCELAS")->AsFloat());
      if (!financeira.isNull()) {
        // Set as soon as a financier is named, even if its customer record is missing. The
        // customer step reads this mark again, so it has to come later.
        CampoPropostaVenda(cds, "ALIENACAO")->SetAsString(QStringLiteral("S"));
        if (AbrePropostaVenda(ds, QStringLiteral("select CATEGORIA, UF_ENTREGA from FAT_CLIENTE where CLIENTE = :Cliente"),
                              {financeira})) {
          CopiaPropostaVenda(cds, "CATEGORIA_FINANCEIRA", ds, "CATEGORIA");
          CopiaPropostaVenda(cds, "UF_FINANCEIRA", ds, "UF_ENTREGA");
        }
      }
    }
    // 7. Vehicle, or the proposal's own vehicle data when the vehicle is not registered.
    if (AbrePropostaVenda(ds,
                          QStringLiteral("select MODELO, COR, CHASSI, NOVO_USADO, TRIBUTA_VEICULO, DES_VEICULO, "
                                         "SITUACAO, CATEGORIA_VEICULO, LOCALIZACAO from VEI_VEICULO where EMPRESA = "
                                         ":Empresa and VEICULO = :Veiculo"),
                          {empresa, veiculo})) {
      CopiaIguaisPropostaVenda(cds, ds,
                               {"MODELO", "COR", "CHASSI", "NOVO_USADO", "TRIBUTA_VEICULO", "DES_VEICULO", "LOCALIZACAO"});
      CopiaPropostaVenda(cds, "SITUACAO_VEICULO", ds, "SITUACAO");
      CopiaPropostaVenda(cds, "CATEGORIA", ds, "CATEGORIA_VEICULO");
      // Overwrites the tax code copied from the proposal in step 3: for a registered vehicle, the
      // vehicle's own code wins.
      CopiaPropostaVenda(cds, "CODTRIBUTACAO_VEICULO", ds, "TRIBUTA_VEICULO");
      // Kept before ds moves on to the service record, which is searched by chassis alone, without
      // company.
      const QVariant chassi = ValorPropostaVenda(ds, "CHASSI");
      if (AbrePropostaVenda(ds,
                            QStringLiteral("select ANO_FABRICACAO, ANO_MODELO, PLACA, COMBUSTIVEL, PACOTE, KM_MEDIA from "
                                           "OFI_FICHA_SEGUIMENTO where CHASSI = :Chassi"),
                            {chassi})) {
        CopiaPropostaVenda(cds, "ANO_FABRICA", ds, "ANO_FABRICACAO");
        CopiaIguaisPropostaVenda(cds, ds, {"ANO_MODELO", "PLACA", "COMBUSTIVEL", "KM_MEDIA"});
        CopiaPropostaVenda(cds, "CATALOGO", ds, "PACOTE");
      }
    } else {
      // The proposal's table already uses the packet's names for these columns, so they need no
      // renaming, unlike those of the service record above.
      CopiaIguaisPropostaVenda(cds, pro, {"MODELO", "COR", "ANO_FABRICA", "ANO_MODELO", "COMBUSTIVEL", "CATALOGO",
                                          "NOVO_USADO"});
      CopiaPropostaVenda(cds, "CATEGORIA", pro, "CATEGORIA_VEICULO");
      CampoPropostaVenda(cds, "DES_VEICULO")->Clear();
      CampoPropostaVenda(cds, "KM_MEDIA")->Clear();
    }
    // 8. Descriptions.
    if (AbrePropostaVenda(ds, QStringLiteral("select DES_MODELO from VEI_MODELO where EMPRESA = :Empresa and MODELO = :Modelo"),
                          {empresa, ValorPropostaVenda(cds, "MODELO")}))
      CopiaIguaisPropostaVenda(cds, ds, {"DES_MODELO"});
    // The colour, like the model above and the category below, is read back from the row being
    // built. The lookup thus works whichever branch of step 7 filled it, but it has to stay after
    // that step.
    if (AbrePropostaVenda(ds, QStringLiteral("select DES_COR from VEI_COR where EMPRESA = :Empresa and COR = :Cor"),
                          {empresa, ValorPropostaVenda(cds, "COR")}))
      CopiaIguaisPropostaVenda(cds, ds, {"DES_COR"});
    if (AbrePropostaVenda(ds,
                          QStringLiteral("select DES_CATEGORIA_VEICULO from VEI_CATEGORIA_VEICULO where EMPRESA = "
                                         ":Empresa and CATEGORIA_VEICULO = :Categoria"),
                          {empresa, ValorPropostaVenda(cds, "CATEGORIA")}))
      CopiaPropostaVenda(cds, "DES_CATEGORIA", ds, "DES_CATEGORIA_VEICULO");
    // 9, 10. Customer of the contact (the owner for a Toyota dealership) and the customer's data.
    if (AbrePropostaVenda(ds,
                          QStringLiteral("select CLIENTE, DEPARTAMENTO from CAC_CONTATO where EMPRESA = :Empresa and "
                                         "REVENDA = :Revenda and CONTATO = :Contato"),
                          {empresa, revenda, contato})) {
      // An owner set in step 3 takes the place of the contact's customer in both customer fields
      // and in all the lookups that follow. The contact must still exist, since its department
      // comes from the same row.
      const QVariant cliente = proprietario.isValid() ? proprietario : ValorPropostaVenda(ds, "CLIENTE");
      CampoPropostaVenda(cds, "CLIENTE")->SetValue(cliente);
      CampoPropostaVenda(cds, "CLIENTE_EMISSAO_NF")->SetValue(cliente);
      CopiaIguaisPropostaVenda(cds, ds, {"DEPARTAMENTO"});
      if (AbrePropostaVenda(ds,
                            QStringLiteral("select NOME, DDD_TELEFONE, TELEFONE, RAMAL, CELULAR, CATEGORIA, "
                                           "LOGRADOURO_ENTREGA, COMPLEMENTO_ENTREGA, BAIRRO_ENTREGA, CEP_ENTREGA, "
                                           "MUNICIPIO_ENTREGA, UF_ENTREGA, CLIENTE_ESTRANGEIRO, TIPOVIA_ENTREGA from "
                                           "FAT_CLIENTE where CLIENTE = :Cliente"),
                            {cliente})) {
        CopiaPropostaVenda(cds, "NOME_CLIENTE", ds, "NOME");
        CopiaIguaisPropostaVenda(cds, ds, {"DDD_TELEFONE", "TELEFONE", "RAMAL"});
        CampoPropostaVenda(cds, "CELULAR")->SetAsFloat(CampoPropostaVenda(ds, "CELULAR")->AsFloat());
        CopiaPropostaVenda(cds, "CATEGORIA_CLIENTE", ds, "CATEGORIA");
        // "Rua A, 10" with the complement "Sala 2" becomes "Rua A, 10 - Sala 2"; an empty
        // complement adds no dash.
        const QString complemento = CampoPropostaVenda(ds, "COMPLEMENTO_ENTREGA")->AsString();
        CampoPropostaVenda(cds, "LOGRADOURO_ENTREGA")
            ->SetAsString(CampoPropostaVenda(ds, "LOGRADOURO_ENTREGA")->AsString() +
                          (complemento.isEmpty() ? QString() : QStringLiteral(" - ") + complemento));
        CopiaIguaisPropostaVenda(cds, ds, {"BAIRRO_ENTREGA", "CEP_ENTREGA", "MUNICIPIO_ENTREGA", "UF_ENTREGA"});
        // The main telephone stands in as the business one. A customer with an individual's record
        // gets it replaced below, while a company keeps it.
        CopiaPropostaVenda(cds, "DDD_COMERCIAL", ds, "DDD_TELEFONE");
        CopiaPropostaVenda(cds, "TELEFONE_COMERCIAL", ds, "TELEFONE");
        CopiaIguaisPropostaVenda(cds, ds, {"CLIENTE_ESTRANGEIRO"});
        // The document fields are blanked first, so the kind of document the customer does not
        // have stays blank and not null. The lookups below fill CPF and RG for an individual or
        // CGC for a company.
        CampoPropostaVenda(cds, "CPF")->SetAsString(QString());
        CampoPropostaVenda(cds, "RG")->SetAsInteger(0);
        CampoPropostaVenda(cds, "CGC")->SetAsString(QString());
        CopiaIguaisPropostaVenda(cds, ds, {"TIPOVIA_ENTREGA"});
        // Must run before the next lookup, while ds still stands on the customer's row; afterwards
        // NOME would no longer be there.
        if (CampoPropostaVenda(cds, "ALIENACAO")->AsString() == QLatin1String("S"))
          CopiaPropostaVenda(cds, "NOME_ARRENDATARIO_CRM", ds, "NOME");
        if (AbrePropostaVenda(ds,
                              QStringLiteral("select DDD_COMERCIAL, TELEFONE_COMERCIAL, CPF, IDENTIDADE from "
                                             "FAT_PESSOA_FISICA where CLIENTE = :Cliente"),
                              {cliente})) {
          // An individual's record is tried first, and the company table is read only if there is
          // none. A customer present in both is therefore shown as an individual.
          CampoPropostaVenda(cds, "DDD_COMERCIAL")->SetAsFloat(CampoPropostaVenda(ds, "DDD_COMERCIAL")->AsFloat());
          CopiaIguaisPropostaVenda(cds, ds, {"TELEFONE_COMERCIAL"});
          CampoPropostaVenda(cds, "CPF")->SetAsString(CampoPropostaVenda(ds, "CPF")->AsString());
          CampoPropostaVenda(cds, "RG")->SetAsString(CampoPropostaVenda(ds, "IDENTIDADE")->AsString());
        } else if (AbrePropostaVenda(ds,
                                     QStringLiteral("select CGC, INSCRICAO_ESTADUAL from FAT_PESSOA_JURIDICA where "
                                                    "CLIENTE = :Cliente"),
                                     {cliente})) {
          CampoPropostaVenda(cds, "CGC")->SetAsString(CampoPropostaVenda(ds, "CGC")->AsString());
          CampoPropostaVenda(cds, "INSCRICAO_ESTADUAL")
              ->SetAsString(CampoPropostaVenda(ds, "INSCRICAO_ESTADUAL")->AsString());
        }
      }
    }
    // 11. Situation texts.
    static const char* const kSituacoes[][2] = {{"0", "Aberta"},    {"1", "Pendente"},  {"2", "Gerente"},
                                                {"5", "Financeiro"}, {"7", "NF Emitida"}, {"8", "Cancelada"},
                                                {"9", "Encerrada"}};
    // Compares only the first character of the situation. The filter in step 1 lets through '2'
    // and '5', which give "Gerente" and "Financeiro"; the other texts do not come up with that
    // filter.
    for (const auto& s : kSituacoes)
      if (situacao.left(1) == QLatin1String(s[0])) CampoPropostaVenda(cds, "DES_SITUACAO")->SetAsString(QString::fromUtf8(s[1]));
    CampoPropostaVenda(cds, "AG")->SetAsString(QStringLiteral("A"));
    // Situation "2" leaves AF untouched, so the two marks together tell the two kinds of approval
    // apart.
    if (situacao == QLatin1String("5")) CampoPropostaVenda(cds, "AF")->SetAsString(QStringLiteral("A"));
    // 12. Fuel.
    const QString combustivel = CampoPropostaVenda(cds, "COMBUSTIVEL")->AsString();
    // The fuel is looked up by its first character alone, so "AG" is searched as "A". A code that
    // is not on file writes an empty description, while an empty code leaves the field untouched.
    if (!combustivel.isEmpty()) {
      const bool achou = AbrePropostaVenda(
          ds, QStringLiteral("select DES_COMBUSTIVEL from VEI_COMBUSTIVEL where COMBUSTIVEL = :Combustivel"),
          {combustivel.left(1)});
      CampoPropostaVenda(cds, "DES_COMBUSTIVEL")->SetAsString(achou ? ds.Fields()[0]->AsString() : QString());
    }
    // 13. The trade-in's market reference, for Renault and Nissan.
    if (marca == QLatin1String("RENA") || marca == QLatin1String("NISS")) {
      // A proposal may have several appraisals, but only the first row is read, which the ordering
      // makes the one with the lowest number. The left joins keep that row even when the chassis
      // has no service record or no reference.
      if (AbrePropostaVenda(ds,
                            QStringLiteral("select FSE.MOLICAR, AVA.ANO_MODELO, MOL.MODELO from VEI_AVALIACAO_PROPOSTA "
                                           "APR join VEI_AVALIACAO AVA on AVA.EMPRESA = APR.EMPRESA and AVA.AVALIACAO = "
                                           "APR.AVALIACAO left join OFI_FICHA_SEGUIMENTO FSE on FSE.CHASSI = AVA.CHASSI "
                                           "left join REN_MOLICAR MOL on MOL.MOLICAR = FSE.MOLICAR where APR.EMPRESA = "
                                           ":Empresa and APR.REVENDA = :Revenda and APR.PROPOSTA = :Proposta order by "
                                           "APR.AVALIACAO"),
                            {empresa, revenda, proposta})) {
        // Read by position, so these three indexes depend on the column order of the select:
        // reference, model year, model.
        CampoPropostaVenda(cds, "MOLICAR_CRM")->SetAsString(ds.Fields()[0]->AsString());
        CampoPropostaVenda(cds, "ANO_MOLICAR_CRM")->SetAsFloat(ds.Fields()[1]->AsFloat());
        CampoPropostaVenda(cds, "MODELO_CRM")->SetAsString(ds.Fields()[2]->AsString());
      }
    }
    // 14. Front cashier.
    if (AbrePropostaVenda(ds,
                          QStringLiteral("select first 1 1 from FAT_FRENTE_CAIXA where EMPRESA = :Empresa and REVENDA = "
                                         ":Revenda and CONTATO = :Contato"),
                          {empresa, revenda, contato}))
      CampoPropostaVenda(cds, "FRENTE_CAIXA")->SetAsString(QStringLiteral("S"));
    ds.Close();
    // 15.
    cds.Post();
  }
  pro.Close();
  // The packet is replaced only here, after the last row. If an exception leaves the method
  // earlier, the caller keeps the packet it passed in.
  pcdsProposta = cds.Data();
}
