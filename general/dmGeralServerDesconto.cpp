// The general server module: item discount check and promotions.
#include "general/dmGeralServer.h"

#include "general/dmGeralServerInterno.h"

// ============================================================================================
// Item discount check and promotions
// ============================================================================================

void TdmGeralServer::DefinirUtilizaPrecoMarkup(int Departamento) {
  // q refers to the shared sdsConsultaLoc, so each result is copied into locals and the dataset
  // closed before the next query reuses it.
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select USA_PRECO_MARKUP, DEPTOS_USAM_PRECO_MARCKUP from PEC_PARAMETRO where "
                                       "EMPRESA = :E and REVENDA = :R"),
                        {Empresa(), Revenda()});
  const QString usa = q.IsEmpty() ? QString() : Trim(q.Fields()[0]->AsString());
  const QString deptos = q.IsEmpty() ? QString() : Trim(q.Fields()[1]->AsString());
  q.Close();
  // From here the flag is already true for "S". The early returns below either keep it
  // (permission, no department list) or the later steps withdraw it.
  bpvUsaPrecoMarkUp = usa == QLatin1String("S");
  if (!bpvUsaPrecoMarkUp) return;
  // A user with permission 566 keeps the markup price whatever the department. Without an
  // application object the question is asked for user 0.
  if (PermissaoFuncao(Aplicacao ? Aplicacao->Usuario() : 0, 566)) return;
  // An empty list restricts nobody: the parameter alone is enough.
  if (deptos.isEmpty()) return;
  bool listado = false;
  for (const QString& d : deptos.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    bool ok = false;
    // toInt gives 0 for text it cannot parse, so ok must be tested too. Otherwise an entry such as
    // "x" would match department 0. With "10, 20" department 20 is found, because each entry is
    // trimmed first.
    if (d.trimmed().toInt(&ok) == Departamento && ok) listado = true;
  }
  if (!listado) {
    bpvUsaPrecoMarkUp = false;
    return;
  }
  Abre(q,
       QStringLiteral("select DEPARTAMENTO from GER_DEPARTAMENTO where EMPRESA = :E and REVENDA = :R and "
                      "DEPARTAMENTO = :D"),
       {Empresa(), Revenda(), Departamento});
  // Being listed is not enough: the department must also exist for the session's company and
  // dealership.
  bpvUsaPrecoMarkUp = !q.IsEmpty();
  q.Close();
}

// Returns the first promotion, in list order, that contains the item, or 0 when none does.
// PrecoPromocao is written only when one is found, so the caller must test the result before using
// it. The day's promotions are kept between calls; the item's price is queried on each call.
int TdmGeralServer::ItemEmPromocao(int PEmpresa, int PRevenda, int CodigoInterno, double& PrecoPromocao,
                                   const QString& PData) {
  // Dropping the time of day lets calls at different hours of one day share the same kept list.
  const TDateTime data = std::floor(StrToDateTime(PData));
  if (!sPvPromocoes) sPvPromocoes = std::make_unique<TStringLista>();
  TSQLDataSet& q = *sdsConsultaLoc;
  // The kept list is valid for one company, dealership, day and department filter. While these
  // four stay the same it is not read again, so a promotion added meanwhile is not noticed here.
  if (PEmpresa != iPvEmpresaPromocaoAnt || PRevenda != iPvRevendaPromocaoAnt || data != tLcDataPromocaoAnt ||
      sPbDepartamentoPromocao != sPvDepartamentoPromocaoAnt) {
    // The list answers for its key only once it was read whole: a failed read raises and leaves
    // no key, so the next call reads it again instead of answering "no promotion".
    iPvEmpresaPromocaoAnt = -1;
    iPvRevendaPromocaoAnt = -1;
    tLcDataPromocaoAnt = 0;
    sPvDepartamentoPromocaoAnt.clear();
    sPvPromocoes->Clear();
    const QDate dia = DateTimeToQDate(data);
    // Rows are gathered in a local list and copied only after the loop, so an error halfway cannot
    // leave a partial list in sPvPromocoes.
    TStringLista lidas;
    try {
      Abre(q,
           QStringLiteral("select PROMOCAO, DEPARTAMENTOS_VALIDADE from PEC_PROMOCAO where EMPRESA = :E and "
                          "REVENDA = :R and DTA_INICIO <= :D1 and DTA_FIM >= :D2 order by PROMOCAO"),
           {PEmpresa, PRevenda, dia, dia});
      for (q.First(); !q.Eof(); q.Next()) {
        // With no department filter set, each promotion valid on that day is accepted.
        if (!sPbDepartamentoPromocao.isEmpty() &&
            !EncontrouCampo(Trim(q.Fields()[1]->AsString()), sPbDepartamentoPromocao))
          continue;
        lidas.Add(q.Fields()[0]->AsString());
      }
      q.Close();
    } catch (...) {
      // The dataset is shared, so it is closed before the error goes on to the caller.
      q.Close();
      throw;
    }
    for (int i = 0; i < lidas.Count(); ++i) sPvPromocoes->Add(lidas[i]);
    // The key is stored last, once the list is complete. An empty list is stored as well, so a day
    // without promotions is not queried again.
    iPvEmpresaPromocaoAnt = PEmpresa;
    iPvRevendaPromocaoAnt = PRevenda;
    tLcDataPromocaoAnt = data;
    sPvDepartamentoPromocaoAnt = sPbDepartamentoPromocao;
  }
  for (int i = 0; i < sPvPromocoes->Count(); ++i) {
    Abre(q,
         QStringLiteral("select PRECO_PROMOCAO from PEC_ITEM_PROMOCAO where EMPRESA = :E and REVENDA = :R and "
                        "PROMOCAO = :P and ITEM_ESTOQUE = :I"),
         {PEmpresa, PRevenda, (*sPvPromocoes)[i].toInt(), CodigoInterno});
    if (!q.IsEmpty()) {
      PrecoPromocao = q.Fields()[0]->AsFloat();
      q.Close();
      return (*sPvPromocoes)[i].toInt();
    }
    q.Close();
  }
  return 0;
}

// Result codes: 0 allowed; 1 above the batch or discount-group maximum; 2 above the user's
// percentage; 3 the price falls below the average cost; 4 not a valid item (or a surcharge without
// the item check); 5 the item accepts no change; 6 discount-only item whose price would rise
// above the reference; 7 surcharge-only item whose price would fall below it; 8 above the
// customer's limit; 9 above the customer's segment limit. A later check overrides an earlier one.
int TdmGeralServer::Desconto_Individual(int Item_Estoque, double Pct_Desconto, double Vlr_Peca,
                                        bool VerificarPermissaoItem, int Nro_cliente, int Politica,
                                        const QString& OrigemContato) {
  // Works in stages: find prices and limits, compute the resulting price, then run the checks.
  // codigo holds the latest verdict, so the order of the checks decides which code the caller
  // gets.
  TSQLDataSet& q = *sdsConsultaLoc;
  Abre(q, QStringLiteral("select CONSISTE_DESC_LOTE from PEC_PARAMETRO where EMPRESA = :E and REVENDA = :R"),
       {Empresa(), Revenda()});
  const bool consisteLote = !q.IsEmpty() && Trim(q.Fields()[0]->AsString()) == QLatin1String("S");
  q.Close();
  // Must run before the base price is chosen, since it sets bpvUsaPrecoMarkUp. It also reuses
  // sdsConsultaLoc, hence the close just before.
  DefinirUtilizaPrecoMarkup(Aplicacao ? Aplicacao->DepartamentoUsuario() : 0);
  if (Item_Estoque <= 0) return 4;

  // Zero means "not known" and switches the related check off: no maximum for code 1, no average
  // cost for code 3.
  double publico = 0, markup = 0, maximo = 0, valEstoque = 0, qtdContabil = 0;
  bool achou = false;
  // With batch checking the maximum comes from the item's economic batch. Stock value and quantity
  // are not read here, so the average cost check does not apply to this branch.
  if (consisteLote) {
    Abre(q,
         QStringLiteral("select I.PRECO_PUBLICO_ATUAL, I.PRECO_MARKUP, L.DESCONTO_MAXIMO from PEC_ITEM_ESTOQUE I "
                        "join PEC_LOTE_ECONOMICO L on (L.EMPRESA = I.EMPRESA and L.COD_LOTE = I.LOTE_ECONOMICO) "
                        "where I.EMPRESA = :E and I.ITEM_ESTOQUE = :I"),
         {Empresa(), Item_Estoque});
    if ((achou = !q.IsEmpty())) {
      publico = q.Fields()[0]->AsFloat();
      markup = q.Fields()[1]->AsFloat();
      maximo = q.Fields()[2]->AsFloat();
    }
  } else {
    Abre(q,
         QStringLiteral("select R.VAL_ESTOQUE, R.QTD_CONTABIL, I.PRECO_PUBLICO_ATUAL, I.PRECO_MARKUP, "
                        "G.PCT_DESCONTO_VENDA from PEC_ITEM_REVENDA R join PEC_ITEM_ESTOQUE I on (I.EMPRESA = "
                        "R.EMPRESA and I.ITEM_ESTOQUE = R.ITEM_ESTOQUE) left join PEC_GRUPO_DESCONTO G on "
                        "(G.EMPRESA = I.EMPRESA and G.GRUPO_DESCONTO = I.GRUPO_DESCONTO) where R.EMPRESA = :E and "
                        "R.REVENDA = :R and R.ITEM_ESTOQUE = :I"),
         {Empresa(), Revenda(), Item_Estoque});
    if ((achou = !q.IsEmpty())) {
      valEstoque = q.Fields()[0]->AsFloat();
      qtdContabil = q.Fields()[1]->AsFloat();
      publico = q.Fields()[2]->AsFloat();
      markup = q.Fields()[3]->AsFloat();
      maximo = q.Fields()[4]->AsFloat();
    }
  }
  q.Close();
  // Reached when the item has no batch, or no row for this dealership. Prices and the discount
  // group's maximum then come from the item alone, and the cost stays unknown.
  if (!achou) {
    Abre(q,
         QStringLiteral("select I.PRECO_PUBLICO_ATUAL, I.PRECO_MARKUP, G.PCT_DESCONTO_VENDA from PEC_ITEM_ESTOQUE I "
                        "left join PEC_GRUPO_DESCONTO G on (G.EMPRESA = I.EMPRESA and G.GRUPO_DESCONTO = "
                        "I.GRUPO_DESCONTO) where I.EMPRESA = :E and I.ITEM_ESTOQUE = :I"),
         {Empresa(), Item_Estoque});
    if (!q.IsEmpty()) {
      publico = q.Fields()[0]->AsFloat();
      markup = q.Fields()[1]->AsFloat();
      maximo = q.Fields()[2]->AsFloat();
    }
    q.Close();
  }

  const double pct = Pct_Desconto;
  // A price given by the caller wins, then the markup price if enabled and filled in, then the
  // public price.
  const double base = Vlr_Peca > 0 ? Vlr_Peca : ((bpvUsaPrecoMarkUp && markup > 0) ? markup : publico);
  // Up to 100 the percentage is taken off; above 100 it is the share of the base to charge. On a
  // base of 200, 15 gives 170 and 120 gives 240.
  const double preco = pct > 100 ? base * pct / 100.0 : base * (1 - pct / 100.0);

  int codigo = 0;
  // Without an application object the user's limit is 0, so a real discount ends in code 2 unless
  // another check decides.
  const double pctUsuario = Aplicacao ? Aplicacao->Pct_Usuario() : 0;
  // Code 4 is provisional here: the item check below can clear it. The maximum is tested before
  // the user's limit, so 12 percent against a maximum of 10 and a user limit of 5 gives 1, not 2.
  if (pct > 100)
    codigo = 4;
  else if (pct > maximo && maximo > 0.009)
    codigo = 1;
  else if (pct > pctUsuario + 0.00001)
    codigo = 2;

  // Stock value divided by book quantity: 1000 over 8 units gives 125. The quantity test also
  // prevents a division by zero.
  const double custoMedio = (valEstoque > 0 && qtdContabil > 0) ? ArredondaValor(-2, valEstoque / qtdContabil) : 0;
  // The 0.001 margin keeps floating-point residue from rejecting a price equal to the cost.
  if (custoMedio > preco + 0.001) codigo = 3;

  if (VerificarPermissaoItem) {
    Abre(q, QStringLiteral("select ACRESCIMO_DESCONTO from PEC_ITEM_ESTOQUE where EMPRESA = :E and ITEM_ESTOQUE = :I"),
         {Empresa(), Item_Estoque});
    const QString regra = q.IsEmpty() ? QString() : Trim(q.Fields()[0]->AsString());
    q.Close();
    if (!regra.isEmpty()) {
      // Under a policy the price passed in is the reference, otherwise the public price. A running
      // promotion replaces either one.
      double referencia = Politica != 0 ? Vlr_Peca : publico;
      double promocao = 0;
      if (ItemEmPromocao(Empresa(), Revenda(), Item_Estoque, promocao,
                         FormatDateTime(QStringLiteral("dd/mm/yyyy"),
                                        Aplicacao ? Aplicacao->DataProcessamento() : TDateTime(0))) > 0)
        referencia = promocao;
      // "N" refuses whatever was found before. When "D" or "A" is respected, codes 1 to 3 remain
      // and only the provisional 4 is cleared.
      if (regra == QLatin1String("N"))
        codigo = 5;
      else if (regra == QLatin1String("D") && preco > referencia)
        codigo = 6;
      else if (regra == QLatin1String("A") && preco < referencia)
        codigo = 7;
      else if (codigo == 4)
        codigo = 0;
    } else if (codigo == 4) {
      // An item without a rule accepts a surcharge, so only code 4 is cleared.
      codigo = 0;
    }
    // The customer's limit concerns discounts, so percentages above 100 skip it. A limit of 0
    // means none is set.
    if (Nro_cliente > 0 && pct <= 100) {
      Abre(q, QStringLiteral("select PCT_DESCONTO from FAT_CLIENTE where CLIENTE = :C"), {Nro_cliente});
      const double limite = q.IsEmpty() ? 0 : q.Fields()[0]->AsFloat();
      q.Close();
      if (limite > 0 && limite < pct) codigo = 8;
    }
  }
  // Runs even without the item check, but only for contact origin "P". Code 8 is kept: with a
  // customer limit of 5, a segment limit of 3 and a discount of 10, the item check gives 8;
  // without it the result is 9.
  if (Nro_cliente > 0 && pct <= 100 && OrigemContato == QLatin1String("P") && codigo != 8) {
    Abre(q,
         QStringLiteral("select S.PCTO_DESC_PERMITIDO from FAT_CLIENTE C join FAT_SEGMENTO S on (S.SEGMENTO = "
                        "C.SEGMENTO_PADRAO) where C.CLIENTE = :C"),
         {Nro_cliente});
    const double limite = q.IsEmpty() ? 0 : q.Fields()[0]->AsFloat();
    q.Close();
    if (limite > 0 && limite < pct) codigo = 9;
  }
  return codigo;
}
