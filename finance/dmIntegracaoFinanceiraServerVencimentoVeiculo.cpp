// The purchase payables of vehicles while a new note is integrated: the due dates of the
// factory payables of the new vehicles sold, the index of the payable of a new vehicle bought,
// and the due date of the bank-guarantee payable of a used vehicle sold. Their updates never
// fail the run (a failure leaves the date as it was).
#include <exception>

#include "finance/dmIntegracaoFinanceiraServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SQLDataSet.h"

namespace {

// The vehicles of the note MC of transaction kind Tipo, new, with their entry note ME.
QString VeiculosNotaVencimento(const char* tipo) {
  // The text starts at "from" and ends with a space, so callers put a select list before it and
  // further joins or a where after it. The join to V drops used vehicles, while the left join to
  // TC keeps a vehicle without a commercialization type: its TC columns are then null, which the
  // callers test before they override a rule. The kind becomes part of the SQL text; the callers
  // here pass the literals S and E.
  return QStringLiteral(
             "from FAT_MOVIMENTO_CAPA MC join FAT_MOVIMENTO_VEICULO MV on MV.EMPRESA = MC.EMPRESA and MV.REVENDA = "
             "MC.REVENDA and MV.NUMERO_NOTA_FISCAL = MC.NUMERO_NOTA_FISCAL and MV.SERIE_NOTA_FISCAL = "
             "MC.SERIE_NOTA_FISCAL and MV.TIPO_TRANSACAO = MC.TIPO_TRANSACAO and MV.CONTADOR = MC.CONTADOR join "
             "FAT_TIPO_TRANSACAO TT on TT.TIPO_TRANSACAO = MC.TIPO_TRANSACAO and TT.TIPO = '%1' join VEI_VEICULO V on "
             "V.EMPRESA = MV.EMPRESA and V.VEICULO = MV.VEICULO and V.NOVO_USADO = 'N' left join "
             "VEI_TIPO_COMERCIALIZACAO TC on TC.EMPRESA = V.EMPRESA and TC.TIPO_COMERCIALIZACAO = "
             "V.TIPO_COMERCIALIZACAO ")
      .arg(QLatin1String(tipo));
}

// Goes right after the fragment above, whose alias V it uses. It is an inner join on all six
// columns of the entry note's key, so a vehicle without a recorded entry note yields no row and
// none of its payables are touched.
const char* const kNotaEntradaVeiculoVencimento =
    "join FAT_MOVIMENTO_CAPA ME on ME.EMPRESA = V.EMPRESA_NFENTRADA and ME.REVENDA = V.REVENDA_NFENTRADA and "
    "ME.NUMERO_NOTA_FISCAL = V.NUMERO_NOTA_NFENTRADA and ME.SERIE_NOTA_FISCAL = V.SERIE_NOTA_NFENTRADA and "
    "ME.TIPO_TRANSACAO = V.TIPO_TRANSACAO_NFENTRADA and ME.CONTADOR = V.CONTADOR_NFENTRADA ";

}  // namespace

// Steps one day at a time and counts just the days VerificaDiaUtil accepts. The start day is never
// counted, and with Dias of zero or less the start comes back as it is, working day or not. If
// Saturday and Sunday are refused, Friday plus 2 gives Tuesday: Monday is the first day counted,
// Tuesday the second.
TDateTime TdmIntegracaoFinanceiraServer::SomaDiasUteis(int Empresa, int Revenda, const QString& BancoDados,
                                                       TDateTime Data, int Dias) {
  TDateTime d = Data;
  for (int passados = 0; passados < Dias;) {
    d += 1;
    if (VerificaDiaUtil(Empresa, Revenda, d, BancoDados)) ++passados;
  }
  return d;
}

// The rule is layered: the dealership's values come first, a commercialization type with its own
// rule replaces them, and the guarantee's bank can replace the number of days. The date counts
// from the sale and is then raised to the end of the grace period if it falls earlier.
void TdmIntegracaoFinanceiraServer::AtualizaVencimentoVeiculoNovo(int Empresa, int Revenda, const QString& BancoDados,
                                                                  int FatOperacao) {
  // 1. The dealership's rule.
  int dias = 0, politica = 0, carencia = 0;
  // Stays empty when no rule names a kind of day; the date is then counted in calendar days.
  QString tipoDias;
  // Becomes true once either level supplies a rule. While it is false no due date is written.
  bool ativa = false;
  {
    TSQLDataSet& p = Abre(*sdsParametro,
                          QStringLiteral("select DIAS_VENCIMENTO_VEICULO, TIPO_DIAS_VENCIMENTO, POLITICA_COMERCIALIZACAO, "
                                         "DIAS_CARENCIA from FIN_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = "
                                         ":REVENDA"),
                          {Empresa, Revenda});
    // One of the two columns is enough for a rule, since a policy can work without a day count.
    // With both null the zeros above stay and the rule remains inactive.
    if (!p.Eof() && (!Nulo(p, "DIAS_VENCIMENTO_VEICULO") || !Nulo(p, "POLITICA_COMERCIALIZACAO"))) {
      dias = Int(p, "DIAS_VENCIMENTO_VEICULO");
      tipoDias = Txt(p, "TIPO_DIAS_VENCIMENTO");
      politica = Int(p, "POLITICA_COMERCIALIZACAO");
      carencia = Int(p, "DIAS_CARENCIA");
      ativa = true;
    }
    p.Close();
  }
  // The values stand in the order of the three placeholders of daNota. A condition added after
  // daNota needs its values appended after these.
  const QVariantList nota{Empresa, Revenda, FatOperacao};
  const QString daNota =
      QStringLiteral("where MC.EMPRESA = :EMPRESA and MC.REVENDA = :REVENDA and MC.FATOPERACAO = :FATOPERACAO");
  // 2. The origins the rule applies to, from the first new vehicle's commercialization type.
  QString origens;
  {
    // A note can hold several vehicles; ordering by vehicle code makes the choice of the first one
    // repeatable.
    TSQLDataSet& t = Abre(*sdsAuxiliarA,
                          QStringLiteral("select first 1 TC.DIAS_VENCIMENTO_VEICULO, TC.POLITICA_COMERCIALIZACAO, "
                                         "TC.ORIGEM ") +
                              VeiculosNotaVencimento("S") + daNota + QStringLiteral(" order by MV.VEICULO"),
                          nota);
    // The origin list counts only if this type has a rule of its own. Otherwise origens stays
    // empty, which later limits the work to one title.
    if (!t.Eof() && (!Nulo(t, "DIAS_VENCIMENTO_VEICULO") || !Nulo(t, "POLITICA_COMERCIALIZACAO")))
      origens = Txt(t, "ORIGEM");
    t.Close();
  }
  // 3. The open purchase payables; the stored origins are bound, one value each (an element that
  // is not a number matches no title).
  QString filtro;
  QVariantList valores = nota;
  // For example, "3, 7,x" gives the numbers 3 and 7 and skips x: the filter becomes " and
  // FTI.ORIGEM in (:ORIGEM1, :ORIGEM2)" and valores holds five entries, three for the note and two
  // origins.
  if (!origens.isEmpty()) {
    QStringList marcas;
    for (const QString& e : origens.split(u',', Qt::SkipEmptyParts)) {
      bool ok = false;
      const int n = e.trimmed().toInt(&ok);
      if (!ok) continue;
      // Numbered by the markers accepted so far, not by the position in the list, so a skipped
      // element leaves no gap between names and bound values.
      marcas << QStringLiteral(":ORIGEM%1").arg(marcas.size() + 1);
      valores << n;
    }
    // A list without a single number must select nothing. Leaving the filter out would open up all
    // the payables, and an empty "in ()" is not valid SQL.
    filtro = marcas.isEmpty() ? QStringLiteral(" and 1 = 0")
                              : QStringLiteral(" and FTI.ORIGEM in (%1)").arg(marcas.join(QStringLiteral(", ")));
  }
  // The descending order by value matters: without an origin list the loop stops after its first
  // row, which is therefore the largest title. The subselect takes one guarantee bank per title,
  // so several guarantees do not multiply the rows.
  CarregaCds(*cdsTitulosPolitica,
             QStringLiteral("select FTI.EMPRESA, FTI.REVENDA, FTI.TITULO, FTI.DUPLICATA, FTI.CLIENTE, FTI.OPERACAO, "
                            "FTI.VAL_TITULO, MC.DTA_ENTRADA_SAIDA as DTA_VENDA, ME.DTA_DOCUMENTO as DTA_DOCUMENTO_ENTRADA, "
                            "TC.DIAS_VENCIMENTO_VEICULO, TC.TIPO_DIAS_VENCIMENTO, TC.POLITICA_COMERCIALIZACAO, "
                            "TC.DIAS_CARENCIA, (select first 1 G.BANCO from VEI_GARANTIA_BANCARIA G where G.EMPRESA = "
                            "FTI.EMPRESA and G.REVENDA = FTI.REVENDA and G.OPERACAO = FTI.OPERACAO) as BANCO_GARANTIA ") +
                 VeiculosNotaVencimento("S") + QLatin1String(kNotaEntradaVeiculoVencimento) +
                 QStringLiteral("join FIN_TITULO FTI on FTI.EMPRESA = ME.EMPRESA and FTI.REVENDA = ME.REVENDA and "
                                "FTI.OPERACAO = ME.OPERACAO and FTI.TIPO in ('CP', 'AD') and FTI.STATUS = 'EM' ") +
                 daNota + filtro + QStringLiteral(" order by FTI.VAL_TITULO desc"),
             valores);
  TClientDataSet& t = *cdsTitulosPolitica;
  // 4. Each title (the largest only without an origin list).
  for (t.First(); !t.Eof(); t.Next()) {
    // The four values are replaced together, so a type's day count is never combined with the
    // dealership's grace period.
    if (!Nulo(t, "DIAS_VENCIMENTO_VEICULO") || !Nulo(t, "POLITICA_COMERCIALIZACAO")) {
      dias = Int(t, "DIAS_VENCIMENTO_VEICULO");
      tipoDias = Txt(t, "TIPO_DIAS_VENCIMENTO");
      politica = Int(t, "POLITICA_COMERCIALIZACAO");
      carencia = Int(t, "DIAS_CARENCIA");
      ativa = true;
    }
    // The bank changes only the number of days, and only if its column is filled. It does not
    // activate a rule: without one, the title is still left alone.
    if (!Nulo(t, "BANCO_GARANTIA")) {
      const QVariant d = Escalar(QStringLiteral("select DIAS_VENCTO_APOS_VENDA from FIN_BANCO where EMPRESA = :EMPRESA "
                                                "and REVENDA = :REVENDA and BANCO = :BANCO"),
                                 {Empresa, Revenda, Int(t, "BANCO_GARANTIA")});
      if (d.isValid() && !d.isNull()) dias = d.toInt();
    }
    if (ativa) {
      const TDateTime venda = Dta(t, "DTA_VENDA"), documento = Dta(t, "DTA_DOCUMENTO_ENTRADA");
      TDateTime vencimento = 0;
      // Business days from the sale; a count of zero or less means the sale date itself.
      if (tipoDias == u"U") {
        vencimento = dias > 0 ? SomaDiasUteis(Empresa, Revenda, BancoDados, venda, dias) : venda;
      } else if (tipoDias == u"P" && politica != 0) {
        // The policy's condition is looked up by the whole days between the entry document and the
        // sale: a document of the 5th and a sale of the 20th give 15.
        if (BuscaCondicaoPolitica(Empresa, Revenda, politica, static_cast<int>(venda - documento)))
          TransfereTituloPoliticaComercializacao(Empresa, Revenda, Int(t, "OPERACAO"), politica);
        // Leaves the loop whether or not a condition was found, so this branch never reaches the
        // date update below.
        break;
      } else {
        // Calendar days, also for kind P when no policy is set.
        vencimento = venda + dias;
      }
      // The grace period is a lower limit. With a document of 1 March, 30 days of grace, a sale on
      // 10 March and 10 days, the 20 March first computed becomes 31 March. A document date of
      // zero means there is none, and the limit is skipped.
      if (documento > 0 && documento + carencia > vencimento) vencimento = documento + carencia;
      // The try is inside the loop, so a title that can't be updated does not keep the following
      // ones from their new date.
      try {
        // The dealership in the key comes from the title, because the vehicle may have entered
        // through another dealership than the one that sold it.
        Executa(QStringLiteral("update FIN_TITULO set DTA_VENCIMENTO = :DTA where EMPRESA = :EMPRESA and REVENDA = "
                               ":REVENDA and CLIENTE = :CLIENTE and TITULO = :TITULO and DUPLICATA = :DUPLICATA and "
                               "TIPO in ('CP', 'AD')"),
                {DataSQL(vencimento), Empresa, Int(t, "REVENDA"), Int(t, "CLIENTE"), Int(t, "TITULO"),
                 Txt(t, "DUPLICATA")});
      } catch (const std::exception&) {
        // The date stays as it was.
      }
    }
    if (origens.isEmpty()) break;
  }
  t.Close();
}

// Index and index kind are settled separately, unlike the due date rule: a dealership with 2 and A
// and a type with null and B give 2 and B. Only the first open payable by title and duplicate is
// updated.
void TdmIntegracaoFinanceiraServer::AtualizaIndiceTitulosVeiculo(int Empresa, int Revenda,
                                                                 const QString& /*BancoDados*/, int FatOperacao) {
  // Marks "no index found"; zero can't serve because it would count as a real index below.
  int indice = -1;
  QString tipoIndice;
  bool ativa = false;
  {
    TSQLDataSet& p = Abre(*sdsParametro,
                          QStringLiteral("select INDICE, TIPO_INDICE from FIN_PARAMETRO where EMPRESA = :EMPRESA and "
                                         "REVENDA = :REVENDA"),
                          {Empresa, Revenda});
    if (!p.Eof()) {
      if (!Nulo(p, "INDICE")) indice = Int(p, "INDICE");
      tipoIndice = Txt(p, "TIPO_INDICE");
      ativa = !Nulo(p, "INDICE") || !Nulo(p, "TIPO_INDICE");
    }
    p.Close();
  }
  TSQLDataSet& t = Abre(*sdsAuxiliarA,
                        QStringLiteral("select first 1 FTI.REVENDA, FTI.TITULO, FTI.DUPLICATA, FTI.CLIENTE, TC.INDICE, "
                                       "TC.TIPO_INDICE ") +
                            VeiculosNotaVencimento("E") + QLatin1String(kNotaEntradaVeiculoVencimento) +
                            QStringLiteral("join FIN_TITULO FTI on FTI.EMPRESA = ME.EMPRESA and FTI.REVENDA = "
                                           "ME.REVENDA and FTI.OPERACAO = ME.OPERACAO and FTI.TIPO = 'CP' and "
                                           "FTI.STATUS = 'EM' where MC.EMPRESA = :EMPRESA and MC.REVENDA = :REVENDA "
                                           "and MC.FATOPERACAO = :FATOPERACAO order by FTI.TITULO, FTI.DUPLICATA"),
                        {Empresa, Revenda, FatOperacao});
  if (t.Eof()) {
    t.Close();
    return;
  }
  if (!Nulo(t, "INDICE")) {
    indice = Int(t, "INDICE");
    ativa = true;
  }
  if (!Nulo(t, "TIPO_INDICE")) {
    tipoIndice = Txt(t, "TIPO_INDICE");
    ativa = true;
  }
  // The key is copied while the row is still open, in the order of the update's where
  // placeholders.
  const QVariantList chave{Empresa, Int(t, "REVENDA"), Int(t, "CLIENTE"), Int(t, "TITULO"), Txt(t, "DUPLICATA")};
  t.Close();
  if (!ativa) return;
  try {
    // The two flags let one fixed statement change either column alone. With indice at -1 and a
    // kind of B they are 0 and 1: INDICE keeps its stored value and only TIPO_INDICE changes.
    Executa(QStringLiteral("update FIN_TITULO set INDICE = case when :USA_INDICE = 1 then :INDICE else INDICE end, "
                           "TIPO_INDICE = case when :USA_TIPO = 1 then :TIPO_INDICE else TIPO_INDICE end where EMPRESA "
                           "= :EMPRESA and REVENDA = :REVENDA and CLIENTE = :CLIENTE and TITULO = :TITULO and "
                           "DUPLICATA = :DUPLICATA and TIPO = 'CP'"),
            QVariantList{indice != -1 ? 1 : 0, indice, tipoIndice.isEmpty() ? 0 : 1, tipoIndice} + chave);
  } catch (const std::exception&) {
    // The index stays as it was.
  }
}

// Finds the guarantee through the proposal of Contato and counts business days from the date of
// the note being integrated, so cdsInformacaoNota must already stand on that note.
void TdmIntegracaoFinanceiraServer::AtualizaVencimentoGarantia(int Empresa, int Revenda, const QString& BancoDados,
                                                               int Contato) {
  const QVariant dias = Escalar(QStringLiteral("select DIAS_VENCTO_VEICULO_GARANTIA from FIN_PARAMETRO where EMPRESA = "
                                               ":EMPRESA and REVENDA = :REVENDA"),
                                {Empresa, Revenda});
  // A null setting turns the update off. Zero does not: it makes the title due on the note's own
  // date.
  if (!dias.isValid() || dias.isNull()) return;
  TSQLDataSet& t = Abre(*sdsAuxiliarA,
                        QStringLiteral("select first 1 FTI.REVENDA, FTI.TITULO, FTI.DUPLICATA, FTI.CLIENTE from "
                                       "VEI_PROPOSTA P join VEI_VEICULO V on V.EMPRESA = P.EMPRESA and V.VEICULO = "
                                       "P.VEICULO and V.NOVO_USADO = 'U' join VEI_GARANTIA_BANCARIA G on G.EMPRESA = "
                                       "P.EMPRESA and G.REVENDA = P.REVENDA and G.VEICULO = P.VEICULO join FIN_TITULO "
                                       "FTI on FTI.EMPRESA = G.EMPRESA and FTI.REVENDA = G.REVENDA and FTI.OPERACAO = "
                                       "G.OPERACAO and FTI.TIPO = 'CP' and FTI.STATUS = 'EM' where P.EMPRESA = :EMPRESA "
                                       "and P.REVENDA = :REVENDA and P.CONTATO = :CONTATO order by FTI.TITULO, "
                                       "FTI.DUPLICATA"),
                        {Empresa, Revenda, Contato});
  if (t.Eof()) {
    t.Close();
    return;
  }
  const QVariantList chave{Empresa, Int(t, "REVENDA"), Int(t, "CLIENTE"), Int(t, "TITULO"), Txt(t, "DUPLICATA")};
  t.Close();
  const TDateTime vencimento =
      SomaDiasUteis(Empresa, Revenda, BancoDados, Dta(*cdsInformacaoNota, "DTA_ENTRADA_SAIDA"), dias.toInt());
  try {
    // The date is put in front of the key because :DTA is the first placeholder.
    Executa(QStringLiteral("update FIN_TITULO set DTA_VENCIMENTO = :DTA where EMPRESA = :EMPRESA and REVENDA = "
                           ":REVENDA and CLIENTE = :CLIENTE and TITULO = :TITULO and DUPLICATA = :DUPLICATA and TIPO = "
                           "'CP'"),
            QVariantList{DataSQL(vencimento)} + chave);
  } catch (const std::exception&) {
    // The date stays as it was.
  }
}
