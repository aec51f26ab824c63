// The general server module: tax codes, CFOP, fiscal benefits, the contact's fiscal profile,
// ICMS and ISSQN values.
#include "general/dmGeralServer.h"

#include "general/dmGeralServerInterno.h"

// ============================================================================================
// Tax codes, CFOP and fiscal benefits
// ============================================================================================

int TdmGeralServer::RetornaCFO(int Empresa, int Revenda, const QString& UF, const QString& TipoTransacao, int Cliente,
                               int Tributacao, const QString& TipoItem, const QString& UFForaMunicipio,
                               const QString& NCM, int PIndicadorPresenca, double EndClienteEmissaoNF) {
  // The calls into this library follow one sequence: find the function, bring the library's state
  // up to date, call it, then check for an error before the result is used. Taking the type from
  // the declared function lets the compiler check the arguments of the call, which a hand-written
  // pointer type would not.
  auto f = FGeral01->Funcao<decltype(&DLL_RetornaCFO)>("DLL_RetornaCFO");
  AtualizaGeral01();
  const int r = f(Empresa, Revenda, U16(UF), U16(TipoTransacao), Cliente, Tributacao, U16(TipoItem),
                  U16(UFForaMunicipio), U16(NCM), PIndicadorPresenca, EndClienteEmissaoNF, ChaveSessao());
  // A failure inside the library is looked for here, so the number in r must not be used before
  // this line.
  VerificaErroGeral01();
  return r;
}

int TdmGeralServer::RetornaCodTributacaoBenef(int Empresa, int Revenda, const QString& TipoTransacao, int CodTributacao,
                                              QString& vCodigoBeneficioFiscal, int pCodCliente, const QString& NCM,
                                              int PIndicadorPresenca) {
  auto f = FGeral01->Funcao<decltype(&DLL_RetornaCodTributacao)>("DLL_RetornaCodTributacao");
  AtualizaGeral01();
  // The library hands back the benefit code by setting this pointer. It starts as null so that a
  // call that sets nothing can be recognised.
  const char16_t* beneficio = nullptr;
  const int r = f(Empresa, Revenda, U16(TipoTransacao), CodTributacao, &beneficio, pCodCliente, U16(NCM),
                  PIndicadorPresenca, ChaveSessao());
  // The text is copied at once, so nothing later depends on memory the library manages. The
  // caller's variable is assigned only after the error check and keeps its old value if that check
  // throws.
  const QString texto = DeU16(beneficio);
  VerificaErroGeral01();
  vCodigoBeneficioFiscal = texto;
  return r;
}

int TdmGeralServer::RetornaCodTributacao(int Empresa, int Revenda, const QString& TipoTransacao, int CodTributacao,
                                         int pCodCliente, const QString& NCM, int PIndicadorPresenca) {
  // For callers that need only the tax code. The benefit code is still worked out and then
  // dropped, so both methods give the same tax code for the same arguments.
  QString descartado;
  return RetornaCodTributacaoBenef(Empresa, Revenda, TipoTransacao, CodTributacao, descartado, pCodCliente, NCM,
                                   PIndicadorPresenca);
}

int TdmGeralServer::PegaCodTributacaoPeca(const QString& ItemEstoque, const QString& EntradaSaida, double& PBasePis,
                                          double& PBaseCofins) {
  auto f = FGeral01->Funcao<decltype(&DLL_PegaCodTributacaoPeca)>("DLL_PegaCodTributacaoPeca");
  AtualizaGeral01();
  // The two bases are written directly into the caller's variables, before the error check. After
  // an exception their contents should not be relied on.
  const int r = f(U16(ItemEstoque), U16(EntradaSaida), &PBasePis, &PBaseCofins, ChaveSessao());
  VerificaErroGeral01();
  return r;
}

void TdmGeralServer::CalculaImpostoNFAjuste(int PCodTributacao, int PCodFiscalOperacao, double PMargemLucro,
                                            double PValor_Item, bool PEstPecas_St, const QString& PEntradaSaida,
                                            const QString& PCalculaPisCofins, double PPctPis, double PPctCofins,
                                            double PPercentPis, double PPercentCofins, double& PBaseICMS,
                                            double& PAliqICMS, double& PValorICMS, double& PIsento, double& POutros,
                                            double& PBaseICMSRet, double& PValorICMSRet, double& PBaseICMS_Outros,
                                            double& PAliqICMS_Outros, double& PValorICMS_Outros, double& PBasePis,
                                            double& PValorPis, double& PBaseCofins, double& PValorCofins) {
  auto f = FGeral01->Funcao<decltype(&DLL_CalculaImpostoNFAjuste)>("DLL_CalculaImpostoNFAjuste");
  AtualizaGeral01();
  // Long runs of these arguments have the same type, so two swapped amounts or two swapped
  // addresses would still compile and put a tax value in the wrong output. Check the order against
  // the library declaration when changing it. As in PegaCodTributacaoPeca, the outputs are written
  // before the error check.
  f(PCodTributacao, PCodFiscalOperacao, PMargemLucro, PValor_Item, PEstPecas_St, U16(PEntradaSaida),
    U16(PCalculaPisCofins), PPctPis, PPctCofins, PPercentPis, PPercentCofins, &PBaseICMS, &PAliqICMS, &PValorICMS,
    &PIsento, &POutros, &PBaseICMSRet, &PValorICMSRet, &PBaseICMS_Outros, &PAliqICMS_Outros, &PValorICMS_Outros,
    &PBasePis, &PValorPis, &PBaseCofins, &PValorCofins, ChaveSessao());
  VerificaErroGeral01();
}

// The code is kept as text, so one with a leading zero is not shortened. An unknown tax code gives
// an empty string; RetornaCodBenefFiscalRBC compares the result with "51".
QString TdmGeralServer::RetornaCodigoCST(int PEmpresa, int PCodTributacao) {
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select CODIGO_CST from GER_CODIGO_TRIBUTACAO where EMPRESA = :Empresa and "
                                       "CODIGO_TRIBUTACAO = :Codigo"),
                        {PEmpresa, PCodTributacao});
  const QString r = q.IsEmpty() ? QString() : q.Fields()[0]->AsString();
  q.Close();
  return r;
}

// Returns the column as stored, without trimming. CalculaICMSFSEE reads the same column itself and
// treats only "S" as true.
QString TdmGeralServer::RetornaSubstituicao(int PEmpresa, int PCodTributacao) {
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select SUBSTITUICAO from GER_CODIGO_TRIBUTACAO where EMPRESA = :Empresa and "
                                       "CODIGO_TRIBUTACAO = :Codigo"),
                        {PEmpresa, PCodTributacao});
  const QString r = q.IsEmpty() ? QString() : q.Fields()[0]->AsString();
  q.Close();
  return r;
}

// The value -1 stands for the company or dealership of the session, and each is replaced on its
// own: company 2 with dealership -1 searches company 2 and the session's dealership. A rate of 0
// can mean either a stored zero or no row.
double TdmGeralServer::BuscaAliquotaICMS(int PCfop, int pEmpresa, int pRevenda) {
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select ALIQUOTA_ICMS from FAT_CODFISCAL_OPERACAO where EMPRESA = :Empresa and "
                                       "REVENDA = :Revenda and CODFISCAL_OPERACAO = :Cfop"),
                        {pEmpresa == -1 ? Empresa() : pEmpresa, pRevenda == -1 ? Revenda() : pRevenda, PCfop});
  const double r = q.IsEmpty() ? 0 : q.Fields()[0]->AsFloat();
  q.Close();
  return r;
}

// Unlike BuscaAliquotaICMS, this one takes company and dealership literally, so -1 finds no
// session default. The rate is kept per supplier state as well as per CFOP.
double TdmGeralServer::BuscaAliquotaFCPSTARecolher(int pEmpresa, int pRevenda, int PCFOP,
                                                   const QString& PUFFornecedor) {
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select ALIQ_FCP_ST from FAT_CFOP_UF where EMPRESA = :Empresa and REVENDA = "
                                       ":Revenda and CODFISCAL_OPERACAO = :Cfop and UF = :UF"),
                        {pEmpresa, pRevenda, PCFOP, PUFFornecedor});
  const double r = q.IsEmpty() ? 0 : q.Fields()[0]->AsFloat();
  q.Close();
  return r;
}

// Only an exact "S" counts. A missing item, a null or any other mark means that the item is not
// taxed.
bool TdmGeralServer::ItemTributaIPI(int PEmpresa, int CodigoInterno) {
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select IPI_VENDA from PEC_ITEM_ESTOQUE where EMPRESA = :Empresa and "
                                       "ITEM_ESTOQUE = :Item"),
                        {PEmpresa, CodigoInterno});
  const bool r = !q.IsEmpty() && q.Fields()[0]->AsString() == QLatin1String("S");
  q.Close();
  return r;
}

// The four outputs have two different "nothing found" results. They stay untouched when the search
// can't be made (unknown client, no state, no usable NCM, item type "S") and become 0 when it is
// made and no rule matches. Callers should therefore set them before the call.
void TdmGeralServer::RetornaPctPisPctCofins(int Empresa, int Revenda, const QString& UF, const QString& TipoTransacao,
                                            int Cliente, int Tributacao, const QString& TipoItem,
                                            const QString& UFForaMunicipio, const QString& NCM, double& PctPISRefNCM,
                                            double& PctCOFINSRefNCM, double& PBasePISNCM, double& PBaseCOFINSNCM) {
  TSQLDataSet& q =
      Abre(*sdsConsultaLoc, QStringLiteral("select UF_ENTREGA, CATEGORIA from FAT_CLIENTE where CLIENTE = :Cliente"),
           {Cliente});
  if (q.IsEmpty()) {
    q.Close();
    return;
  }
  // The state is chosen in steps: UFForaMunicipio wins over the client's delivery state, which
  // wins over UF. With UF "SP" and delivery "RJ" the search uses "RJ"; if UFForaMunicipio is "MG"
  // it uses "MG".
  QString estado = Trim(q.FieldByName(QStringLiteral("UF_ENTREGA"))->AsString());
  if (estado.isEmpty()) estado = UF;
  // Read before the close, because the same dataset is opened again below with other columns.
  const int categoria = q.FieldByName(QStringLiteral("CATEGORIA"))->AsInteger();
  q.Close();
  if (!UFForaMunicipio.isEmpty()) estado = UFForaMunicipio;
  if (estado.isEmpty() || NCM.isEmpty() || TipoItem == QLatin1String("S")) return;
  bool ok = false;
  // The rules cover numeric ranges, so the NCM is compared as a number: 87089990 lies between
  // 87080000 and 87089999. A text with points such as "8708.99.90" does not convert and ends the
  // search.
  const qlonglong ncm = NCM.trimmed().toLongLong(&ok);
  if (!ok) return;
  // The tax code is matched with COD_TRIBUTACAO_ORI here, while RetornaCodBenef matches
  // COD_TRIBUTACAO_DEST in the same table. The two searches can therefore pick different rows for
  // one code.
  Abre(q,
       QStringLiteral("select PCT_PIS, PCT_COFINS, PCT_BASE_PIS, PCT_BASE_COFINS from FAT_REF_NCM_COD_TRIB where "
                      "EMPRESA = :Empresa and REVENDA = :Revenda and :Ncm between NCM_INICIAL and NCM_FINAL and "
                      "TIPO_TRANSACAO = :Tipo and UF = :UF and CATEGORIA = :Categoria and COD_TRIBUTACAO_ORI = :Trib"),
       {Empresa, Revenda, ncm, TipoTransacao, estado, categoria, Tributacao});
  if (q.IsEmpty()) {
    PctPISRefNCM = PctCOFINSRefNCM = PBasePISNCM = PBaseCOFINSNCM = 0;
  } else {
    PctPISRefNCM = q.FieldByName(QStringLiteral("PCT_PIS"))->AsFloat();
    PctCOFINSRefNCM = q.FieldByName(QStringLiteral("PCT_COFINS"))->AsFloat();
    PBasePISNCM = q.FieldByName(QStringLiteral("PCT_BASE_PIS"))->AsFloat();
    PBaseCOFINSNCM = q.FieldByName(QStringLiteral("PCT_BASE_COFINS"))->AsFloat();
  }
  q.Close();
}

// Searches in two stages: first the table by tax code, category and state, then the NCM ranges if
// the first gives nothing. The column name is inserted into the SQL text because a column can't be
// a bound parameter, so it must come from fixed names in the code, as in the callers below.
QString TdmGeralServer::RetornaCodBenef(const QString& coluna, int pEmpresa, int pRevenda, int pCliente,
                                        int PCodTributacao, const QString& pTipoTransacao, const QString& pUF,
                                        const QString& PNCM, int PIndicadorPresenca) {
  int categoria = 0;
  QString estado;
  TSQLDataSet& q =
      Abre(*sdsConsultaLoc, QStringLiteral("select UF_ENTREGA, CATEGORIA from FAT_CLIENTE where CLIENTE = :Cliente"),
           {pCliente});
  if (!q.IsEmpty()) {
    const QString entrega = Trim(q.FieldByName(QStringLiteral("UF_ENTREGA"))->AsString());
    // Presence indicators 0 and 1 use the state passed in, and other values use the delivery state
    // when there is one. With pUF "SP" and delivery "RJ", indicator 1 searches "SP" and indicator
    // 2 searches "RJ".
    estado = (PIndicadorPresenca == 0 || PIndicadorPresenca == 1 || entrega.isEmpty()) ? pUF : entrega;
    categoria = q.FieldByName(QStringLiteral("CATEGORIA"))->AsInteger();
    q.Close();
    Abre(q,
         QStringLiteral("select %1 from FAT_REF_CODIGO_FISCAL where EMPRESA = :Empresa and REVENDA = :Revenda and "
                        "CATEGORIA = :Categoria and CODIGO_TRIBUTACAO = :Trib and TIPO_TRANSACAO = :Tipo and UF = :UF")
             .arg(coluna),
         {pEmpresa, pRevenda, categoria, PCodTributacao, pTipoTransacao, estado});
    // Only a null sends the search on to the NCM ranges. A stored empty text counts as an answer
    // and is returned.
    if (!q.IsEmpty() && !q.Fields()[0]->IsNull()) {
      const QString r = q.Fields()[0]->AsString();
      q.Close();
      return r;
    }
  }
  // Reached with the dataset still open, either on the client query or on the first table, so this
  // one close covers both paths.
  q.Close();
  if (PNCM.isEmpty()) return QString();
  // The same numeric rule as in RetornaPctPisPctCofins: an NCM that is not a whole number gives no
  // code instead of an error.
  bool ok = false;
  const qlonglong ncm = PNCM.trimmed().toLongLong(&ok);
  if (!ok) return QString();
  Abre(q,
       QStringLiteral("select %1 from FAT_REF_NCM_COD_TRIB where EMPRESA = :Empresa and REVENDA = :Revenda and :Ncm "
                      "between NCM_INICIAL and NCM_FINAL and TIPO_TRANSACAO = :Tipo and UF = :UF and CATEGORIA = "
                      ":Categoria and COD_TRIBUTACAO_DEST = :Trib")
           .arg(coluna),
       {pEmpresa, pRevenda, ncm, pTipoTransacao, estado, categoria, PCodTributacao});
  const QString r = q.IsEmpty() || q.Fields()[0]->IsNull() ? QString() : q.Fields()[0]->AsString();
  q.Close();
  return r;
}

QString TdmGeralServer::RetornaCodBenefFiscalRBC(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                                                 const QString& pTipoTransacao, const QString& pUF, const QString& PNCM,
                                                 int PIndicadorPresenca) {
  // This benefit applies to CST 51 alone. The test comes first and spares the parameter and
  // benefit queries for all other tax codes.
  if (RetornaCodigoCST(Empresa(), PCodTributacao) != QLatin1String("51")) return QString();
  // Environment 1 reads the production start date. Any other environment, and a missing session
  // object, reads the one for the test environment.
  const QString parametro = Aplicacao && Aplicacao->NfeAmbiente() == 1 ? QStringLiteral("NT2019.001_PROD_CBENEFRBC")
                                                                       : QStringLiteral("NT2019.001_HOM_CBENEFRBC");
  TSQLDataSet& q = Abre(
      *sdsConsultaLoc, QStringLiteral("select VALOR from GER_PARAM_CORINGA where PARAMETRO = :Parametro"), {parametro});
  // A missing parameter row switches the benefit off, whereas a row with a null value switches it
  // on, as the next step shows.
  if (q.IsEmpty()) {
    q.Close();
    return QString();
  }
  // A null start date becomes 1 January of year 1, since TDateTime counts days from 30 December
  // 1899. The comparison with the current time then succeeds for any present date.
  const TDateTime inicio = q.Fields()[0]->IsNull() ? -693593.0 : StrToDateTime(q.Fields()[0]->AsString());
  q.Close();
  // The comparison is strict and includes the time of day, so the rule starts just after the
  // stored moment.
  if (!(Now() > inicio)) return QString();
  return RetornaCodBenef(QStringLiteral("COD_BENEF_FISCAL_RBC"), pEmpresa, pRevenda, pCliente, PCodTributacao,
                         pTipoTransacao, pUF, PNCM, PIndicadorPresenca);
}

// Uses the same two-stage search as the RBC code but without its CST and start date conditions.
QString TdmGeralServer::RetornaCodBenefCredPresumido(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                                                     const QString& pTipoTransacao, const QString& pUF,
                                                     const QString& PNCM, int PIndicadorPresenca) {
  return RetornaCodBenef(QStringLiteral("COD_BENEF_CREDPRESUMIDO"), pEmpresa, pRevenda, pCliente, PCodTributacao,
                         pTipoTransacao, pUF, PNCM, PIndicadorPresenca);
}

void TdmGeralServer::CalculaValorCredPresumido(double pBaseICMS, double pAliqICMS, double pValICMS, int PCodFiscal,
                                               double& pAliqICMSEFetiva, double& pValCredPresumido) {
  // Both outputs are cleared before any exit, so a caller never sees values from a previous item.
  pAliqICMSEFetiva = 0;
  pValCredPresumido = 0;
  // A base, rate or tax of zero or less leaves nothing to compute and skips the query. The nominal
  // rate is used only in this test and not in the calculation.
  if (pBaseICMS <= 0 || pAliqICMS <= 0 || pValICMS <= 0) return;
  TSQLDataSet& q =
      Abre(*sdsConsultaLoc,
           QStringLiteral("select ALIQ_ICMS_EF from FAT_ALIQ_EFETIVA where CODFISCAL_OPERACAO = :Cfop"), {PCodFiscal});
  const double ef = q.IsEmpty() ? 0 : q.Fields()[0]->AsFloat();
  q.Close();
  if (ef > 0) {
    pAliqICMSEFetiva = ef;
    // The credit is the tax charged minus the tax at the effective rate. With a base of 1000, tax
    // of 180 and an effective rate of 7, the second amount is 70 and the credit 110. Only the
    // amount at the effective rate is rounded here.
    pValCredPresumido = pValICMS - ArredondaValor(-2, pBaseICMS * ef / 100.0);
  }
}

// ============================================================================================
// Contact fiscal profile, ICMS and ISSQN values
// ============================================================================================

void TdmGeralServer::RetornaIndPresEConsFinal(int PEmpresa, int PRevenda, int PContato, int& PIndPres,
                                              QString& PConsFinal, const QString& PUFRevenda,
                                              bool& PEhZonaFrancaManaus) {
  // Without a contact the outputs keep the caller's values. They also act as defaults further
  // down, wherever no source gives a value.
  if (PContato <= 0) return;
  TSQLDataSet& q = *sdsConsultaLoc;

  // The settings (this flag, the parameter table and the default contact form) are read for the
  // session's company and dealership. The contact data below uses the company and dealership
  // passed in.
  Abre(q, QStringLiteral("select USAR_PER_ACRESCIMO_PARTILHA from GER_REVENDA where EMPRESA = :E and REVENDA = :R"),
       {Empresa(), Revenda()});
  // The flag is a member and outlasts this call, but it is written again on each call with a valid
  // contact. It must be set before the lambda below runs, because the lambda reads it.
  bPvUsarPctAcrescPartilha = !q.IsEmpty() && Trim(q.Fields()[0]->AsString()) == QLatin1String("S");

  // The department of the contact decides which parameter table holds the default contact form.
  Abre(q,
       QStringLiteral("select D.IDENTIFICACAO from CAC_CONTATO C join GER_DEPARTAMENTO D on (D.EMPRESA = C.EMPRESA "
                      "and D.REVENDA = C.REVENDA and D.DEPARTAMENTO = C.DEPARTAMENTO) where C.EMPRESA = :E and "
                      "C.REVENDA = :R and C.CONTATO = :C"),
       {Empresa(), Revenda(), PContato});
  QString identificacao = q.IsEmpty() ? QString() : Trim(q.Fields()[0]->AsString());
  // A contact without a department, or one whose department has no identification, is handled as
  // "P". Any mark other than "V" and "O" also ends at PEC_PARAMETRO.
  if (identificacao.isEmpty()) identificacao = QStringLiteral("P");
  const QString tabela = identificacao == QLatin1String("V")   ? QStringLiteral("VEI_PARAMETRO")
                         : identificacao == QLatin1String("O") ? QStringLiteral("OFI_PARAMETRO")
                                                               : QStringLiteral("PEC_PARAMETRO");

  // The table name goes into the SQL text because it can't be bound. It is one of the three
  // literals above and never comes from data.
  Abre(q,
       QStringLiteral("select F.INDICADOR_PRESENCA from %1 P join CAC_FORMA_CONTATO F on (F.EMPRESA = P.EMPRESA and "
                      "F.FORMA_CONTATO = P.FORMA_CONTATO) where P.EMPRESA = :E and P.REVENDA = :R")
           .arg(tabela),
       {Empresa(), Revenda()});
  const QString presencaPadrao = q.IsEmpty() ? QString() : Trim(q.Fields()[0]->AsString());

  // The presence indicator when the contact or its extra data do not give one.
  auto indicador = [&](TField* explicito, const QString& ufEntrega) {
    if (explicito && !explicito->IsNull()) return explicito->AsInteger();
    if (!presencaPadrao.isEmpty() && !bPvUsarPctAcrescPartilha) return presencaPadrao.toInt();
    if (bPvUsarPctAcrescPartilha && ufEntrega != PUFRevenda) return 3;
    return 1;
  };

  // The category is an inner join, so a contact with extra data but no client category returns no
  // row here and goes on to the second query, where all joins are left joins.
  Abre(q,
       QStringLiteral("select A.INDICADOR_PRESENCA, A.CONSUMIDOR_FINAL, CL.EH_ZONA_FRANCA_MANAUS, CL.UF_ENTREGA, "
                      "CL.FISJUR, CAT.CONSUMIDOR_FINAL as CONSUMIDOR_FINAL_CATEGORIA from FAT_DADO_ADICIONAL A "
                      "left join CAC_CONTATO C on (C.EMPRESA = A.EMPRESA and C.REVENDA = A.REVENDA and "
                      "C.CONTATO = A.CONTATO) left join FAT_CLIENTE CL on (CL.CLIENTE = C.CLIENTE) "
                      "join FAT_CATEGORIA_CLIENTE CAT on (CAT.CATEGORIA = CL.CATEGORIA) "
                      "where A.EMPRESA = :E and A.REVENDA = :R and A.CONTATO = :C"),
       {PEmpresa, PRevenda, PContato});
  if (!q.IsEmpty()) {
    PEhZonaFrancaManaus = Trim(q.FieldByName(QStringLiteral("EH_ZONA_FRANCA_MANAUS"))->AsString()) == QLatin1String("S");
    const QString doContato = Trim(q.FieldByName(QStringLiteral("CONSUMIDOR_FINAL"))->AsString());
    const QString daCategoria = Trim(q.FieldByName(QStringLiteral("CONSUMIDOR_FINAL_CATEGORIA"))->AsString());
    // The contact's own mark wins over that of the client's category. If both are empty,
    // PConsFinal keeps the value the caller passed in.
    if (!doContato.isEmpty())
      PConsFinal = doContato;
    else if (!daCategoria.isEmpty())
      PConsFinal = daCategoria;
    // An exception to that priority: a contact marked "N" becomes "S" when the client has FISJUR
    // "F" and the category says "S". If either of these differs, the "N" stands.
    if (PConsFinal == QLatin1String("N") && Trim(q.FieldByName(QStringLiteral("FISJUR"))->AsString()) == QLatin1String("F") &&
        daCategoria == QLatin1String("S"))
      PConsFinal = QStringLiteral("S");
    // The field belongs to the open dataset, so the indicator has to be worked out before the
    // close.
    PIndPres = indicador(q.FieldByName(QStringLiteral("INDICADOR_PRESENCA")),
                         Trim(q.FieldByName(QStringLiteral("UF_ENTREGA"))->AsString()));
    q.Close();
    return;
  }

  // For contacts without usable extra data. The explicit indicator now comes from the contact's
  // own contact form, and the lambda applies the same priority to it.
  Abre(q,
       QStringLiteral("select F.INDICADOR_PRESENCA, CL.EH_ZONA_FRANCA_MANAUS, CL.UF_ENTREGA, CAT.CONSUMIDOR_FINAL "
                      "from CAC_CONTATO C left join CAC_FORMA_CONTATO F on (F.EMPRESA = C.EMPRESA and "
                      "F.FORMA_CONTATO = C.FORMA_CONTATO) left join FAT_CLIENTE CL on (CL.CLIENTE = C.CLIENTE) "
                      "left join FAT_CATEGORIA_CLIENTE CAT on (CAT.CATEGORIA = CL.CATEGORIA) "
                      "where C.EMPRESA = :E and C.REVENDA = :R and C.CONTATO = :C"),
       {PEmpresa, PRevenda, PContato});
  if (!q.IsEmpty()) {
    PEhZonaFrancaManaus = Trim(q.FieldByName(QStringLiteral("EH_ZONA_FRANCA_MANAUS"))->AsString()) == QLatin1String("S");
    // This column is the category's mark, because here there is no mark from the contact itself.
    // In the first query the same name holds the contact's mark.
    const QString daCategoria = Trim(q.FieldByName(QStringLiteral("CONSUMIDOR_FINAL"))->AsString());
    if (!daCategoria.isEmpty()) PConsFinal = daCategoria;
    PIndPres = indicador(q.FieldByName(QStringLiteral("INDICADOR_PRESENCA")),
                         Trim(q.FieldByName(QStringLiteral("UF_ENTREGA"))->AsString()));
  } else if (!presencaPadrao.isEmpty() && !bPvUsarPctAcrescPartilha) {
    // No contact was found, so only the default form can give an indicator. With the flag on, or
    // without a default, PIndPres stays as the caller passed it.
    PIndPres = presencaPadrao.toInt();
  }
  q.Close();
}

// A row whose indicator is null counts as missing, which matches the way RetornaIndPresEConsFinal
// ignores such a value.
bool TdmGeralServer::ExisteIndicadorPresenca(int PEmpresa, int PRevenda, int PContato) {
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select INDICADOR_PRESENCA from FAT_DADO_ADICIONAL where EMPRESA = :E and "
                                       "REVENDA = :R and CONTATO = :C"),
                        {PEmpresa, PRevenda, PContato});
  const bool existe = !q.IsEmpty() && !q.Fields()[0]->IsNull();
  q.Close();
  return existe;
}

double TdmGeralServer::CalculaICMSFSEE(const QString& PArredonda, const QString& PBCReduz, double PValor,
                                       double PAliq_ICMS, int PCodtributacao, double& PValIsento, double& PValOutros,
                                       double& PValBase, double& PICMS_Reduzido, bool& PSubstituicao) {
  // All outputs are reset first, so an unknown tax code returns 0 with every amount at 0 and no
  // substitution.
  PValIsento = PValOutros = PValBase = PICMS_Reduzido = 0;
  PSubstituicao = false;
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select BASE_ICM, OPERACAO_FISCAL, SUBSTITUICAO, BCRED_ISEN_OUT from "
                                       "GER_CODIGO_TRIBUTACAO where EMPRESA = :E and CODIGO_TRIBUTACAO = :T"),
                        {Empresa(), PCodtributacao});
  if (q.IsEmpty()) {
    q.Close();
    return 0;
  }
  const double baseIcm = q.FieldByName(QStringLiteral("BASE_ICM"))->AsFloat();
  const QString operacao = Trim(q.FieldByName(QStringLiteral("OPERACAO_FISCAL"))->AsString());
  const QString isentoOutros = Trim(q.FieldByName(QStringLiteral("BCRED_ISEN_OUT"))->AsString());
  // Set before the fiscal operation is examined, so the caller learns about substitution even when
  // no ICMS is calculated.
  PSubstituicao = Trim(q.FieldByName(QStringLiteral("SUBSTITUICAO"))->AsString()) == QLatin1String("S");
  q.Close();

  // Only operation "1" is taxed. For the others the whole amount goes to one output, PValOutros
  // for "3" and PValIsento for the rest, while the base stays 0.
  if (operacao != QLatin1String("1")) {
    (operacao == QLatin1String("3") ? PValOutros : PValIsento) = PValor;
    return 0;
  }
  // Only "N" truncates to two decimals; any other text, including an empty one, rounds.
  const bool trunca = PArredonda == QLatin1String("N");
  auto arredonda = [trunca](double v) { return trunca ? TruncaCasasDecimais(2, v) : ArredondaPar2(v); };
  const bool reduz = PBCReduz == QLatin1String("S");
  // The tax is calculated from the unrounded base and rounded once at the end. A value of 1000
  // with BASE_ICM 60 and a rate of 18 gives 108.
  const double icms = arredonda(PValor * baseIcm / 100.0 * PAliq_ICMS / 100.0);
  // With PBCReduz "S" and BASE_ICM below 100 the full value is reported as the base, although the
  // tax above uses the reduced one. In the same example the base is 1000 with "S" and 600 without
  // it.
  PValBase = (baseIcm < 100 && reduz) ? PValor : arredonda(PValor * baseIcm / 100.0);
  if (reduz) {
    auto arredondaLonge = [trunca](double v) { return trunca ? TruncaCasasDecimais(2, v) : ArredondaLonge2(v); };
    PICMS_Reduzido = arredondaLonge(arredondaLonge(PAliq_ICMS / 100.0 * PValBase) - icms / 100.0);
  }
  // The part of the value outside the reported base. In the example without PBCReduz it is 1000 -
  // 600 = 400 and goes to PValIsento.
  const double resto = PValor - PValBase;
  if (reduz && baseIcm < 100 && isentoOutros == QLatin1String("O"))
    PValOutros = resto;
  else
    PValIsento = resto;
  return icms;
}

// The mode picks the treatment of the third decimal: "S" rounds, "C" uses the ABNT routine and
// anything else cuts. A base of 200.38 at 5 percent is 10.019, which "S" turns into 10.02 and the
// cut into 10.01.
double TdmGeralServer::ArredondamentoISSQN(const QString& PArredondaISSQN, double PBaseISSQN, double PAliquotaISSQN) {
  const double valor = PBaseISSQN * PAliquotaISSQN / 100.0;
  if (PArredondaISSQN == QLatin1String("S")) return ArredondaValor(-2, valor);
  if (PArredondaISSQN == QLatin1String("C")) return ArredondaABNT(2, 0.00001, valor);
  return TruncaValorTexto(2, true, valor);
}
