// The ABC/XYZ classification of the items of a dealership: frequency class from the weighted
// demand of the last twelve months, value class from the replacement cost, exhaustion rate and
// the replenishment figures of the model of the two classes; the first run of a month also
// carries the opening stock, the demand history and the warehouse quantities over.
#include <QLoggingCategory>
#include <cmath>

#include "parts/dmIntegracaoQuarnKovoPecas.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "util/MessageCallback.h"
#include "util/MontaSQL.h"
#include "util/QelUtils.h"

// Turns past demand and replacement cost into two class letters and stock figures per item, and
// writes them back with one update for each item. The list form decides for each dealership
// whether its month is still to be closed, hands over to the single form, and stamps the closing
// date once the carry-over is reported done. The single form loads parameters and calendar first,
// then the carry-over, then the items, because later steps update history rows that the carry-over
// creates. The two forms communicate through the bPv flags, and the same datasets are reused
// throughout, so a result has to be read out before its dataset is used again.
Q_LOGGING_CATEGORY(lcClassificacaoPecas, "quarn.parts.classification")

namespace {

// The tiny nudge away from zero repairs products that land just under a half: 1.005 times 100 is
// stored as 100.4999..., becomes a little over 100.5 with the nudge, and so rounds to 1.01 instead
// of 1.00.
double ArredondaCasas(double v, int casas) {
  const double f = std::pow(10.0, casas);
  return std::round(v * f + (v >= 0 ? 1e-9 : -1e-9)) / f;
}

// A column absent from the result and a null value look the same to the caller: both give an empty
// text. The two helpers below follow the same rule with 0.
QString TextoCampo(TSQLDataSet& q, const char* campo) {
  TField* f = q.FindField(QString::fromLatin1(campo));
  return f && !f->IsNull() ? f->AsString() : QString();
}

double NumeroCampo(TSQLDataSet& q, const char* campo) {
  TField* f = q.FindField(QString::fromLatin1(campo));
  return f && !f->IsNull() ? f->AsFloat() : 0;
}

// 0 stands for "no date", and the callers test for it with > 0 or == 0.
TDateTime DataCampo(TSQLDataSet& q, const char* campo) {
  TField* f = q.FindField(QString::fromLatin1(campo));
  return f && !f->IsNull() ? f->AsDateTime() : 0;
}

// The month before (mes, ano).
void MesAnterior(int& mes, int& ano) {
  // January steps back to December of the year before: (1, 2024) becomes (12, 2023).
  if (--mes < 1) {
    mes = 12;
    --ano;
  }
}

}  // namespace

// The added 0.00001 makes a fraction equal to the threshold count as above it. With a threshold of
// 0.3, 2.3 gives 3 and 2.29 gives 2.
double TdmIntegracaoQuarnKovoPecas::ArredondaFracao(double Valor, double FracaoAbaixoDeUm, double FracaoAPartirDeUm) {
  const double inteiro = Int(Valor);
  const double f = Frac(Valor) + 0.00001;
  // Values below 1 have a threshold of their own, so slow items can be rounded by a different rule
  // than those that need one piece or more.
  const double limite = inteiro <= 0 ? FracaoAbaixoDeUm : FracaoAPartirDeUm;
  return f > limite ? inteiro + 1 : inteiro;
}

// The list is cut at the first period without weight: weights 3, 2, 0, 1 give two joins. The
// caller's loops that fill the parameters and read the columns use the same stop condition and
// must stay in step with this one.
QString TdmIntegracaoQuarnKovoPecas::MontaSQLPeriodos(const QList<TPeriodo>& Periodos) {
  QStringList lista;
  QString juncoes;
  for (int k = 0; k < Periodos.size() && k < 12 && Periodos[k].Peso > 0; ++k) {
    const TPeriodo& p = Periodos[k];
    // The alias is both the join name and the result column, for example PER_2_2024; the caller
    // builds the same text to find the column again.
    const QString a = QStringLiteral("PER_%1_%2").arg(p.Mes).arg(p.Ano);
    const QString n = QString::number(k + 1);
    lista << a + QStringLiteral(".DEMANDA_TOTAL ") + a;
    // The outer join keeps the item's row when a month has no history, leaving that month's column
    // null, which the caller reads as 0. The inner coalesce does the same for a single sales
    // channel that is null.
    juncoes += QStringLiteral(
                   " left outer join (select EMPRESA, ITEM_ESTOQUE, "
                   "coalesce(DEMANDABALCAO, 0) + coalesce(DEMANDAOFICINA, 0) + coalesce(DEMANDATELEMARK, 0) "
                   "DEMANDA_TOTAL from PEC_DEMANDA_HISTORICA where REVENDA = :Revenda%1 and ANO = :Ano%1 and "
                   "MES = :Mes%1) %2 on %2.EMPRESA = PIE.EMPRESA and %2.ITEM_ESTOQUE = PIE.ITEM_ESTOQUE")
                   .arg(n, a);
  }
  if (lista.isEmpty()) return QString();
  // The text ends inside the where clause on purpose, so that the caller can append its item
  // condition with a plain "and".
  return QStringLiteral("select ") + lista.join(QStringLiteral(" , ")) + QStringLiteral(" from PEC_ITEM_ESTOQUE PIE ") +
         juncoes + QStringLiteral(" where PIE.EMPRESA = :Empresa");
}

// ============================================================================================
// List form
// ============================================================================================

void TdmIntegracaoQuarnKovoPecas::ExecutaClassificacao(TComponent* pAplicacao, TSQLConnection* pConexao,
                                                       const QString& pBancoDados, const QString& pMarca, int pEmpresa,
                                                       int pRevenda, int pUsuario, int pVersaoSQLServer,
                                                       const QDateTime& pDataProcessamento, TDBXCallback* cbPfMensagem,
                                                       const QString& pEmpresa_revenda, bool pSomenteOrdemCompra,
                                                       bool pExecutaRetroativo, const QString& pDataRetroativa,
                                                       int pItemEstoque, const QString& pModelo) {
  Prepara(pConexao, pBancoDados, pRevenda);
  (void)pEmpresa;
  const TDateTime processamento = DateTimeFromQDateTime(pDataProcessamento);
  // The pairs are handled one after the other, so dealerships before a malformed piece have
  // already been classified when the conversion fails.
  const QStringList pares = SeparaLista(pEmpresa_revenda, QStringLiteral(","));
  for (const QString& par : pares) {
    // A piece that is no pair of numbers stops the list (EConvertError to the caller).
    iPvEmpresa = StrToInt(ExtraiCampo(par, 1, u'.').trimmed());
    iPvRevenda = StrToInt(ExtraiCampo(par, 2, u'.').trimmed());
    TSQLDataSet& q = Abre(*sdsAuxA,
                          QStringLiteral("select DATA_ENCERRAMENTO from PEC_PARAMETRO where EMPRESA = :Empresa and "
                                         "REVENDA = :Revenda"),
                          {iPvEmpresa, iPvRevenda});
    // A dealership without a parameter row or without a closing date gets 0 here, hence year 0 and
    // month 0 below, and so counts as still to be closed.
    const TDateTime encerramento = q.IsEmpty() ? 0 : DataCampo(q, "DATA_ENCERRAMENTO");
    q.Close();
    const int anoEnc = encerramento > 0 ? RetornaAno(encerramento) : 0;
    const int mesEnc = encerramento > 0 ? RetornaMes(encerramento) : 0;
    // Still to be closed: the closing year below the processing year, or, that not being so, the
    // closing month below the processing month (whatever its year).
    const bool lancaEncerramento = anoEnc < RetornaAno(processamento) || mesEnc < RetornaMes(processamento);
    // A retroactive run needs the current month closed first. The first dealership that is still
    // open ends the whole list, so the pairs after it are not run either.
    if (pExecutaRetroativo && lancaEncerramento) break;
    if (pExecutaRetroativo) {
      // lancaEncerramento is false whenever this call is reached, so a retroactive run does not
      // carry the month over and needs no closing stamp afterwards.
      ExecutaClassificacao(pAplicacao, pConexao, pBancoDados, pMarca, iPvEmpresa, iPvRevenda, pUsuario,
                           pVersaoSQLServer, pDataProcessamento, cbPfMensagem, lancaEncerramento, pSomenteOrdemCompra,
                           true, pDataRetroativa, pItemEstoque, pModelo);
      continue;
    }
    ExecutaClassificacao(pAplicacao, pConexao, pBancoDados, pMarca, iPvEmpresa, iPvRevenda, pUsuario, pVersaoSQLServer,
                         pDataProcessamento, cbPfMensagem, lancaEncerramento, pSomenteOrdemCompra, false, QString(),
                         pItemEstoque, pModelo);
    // The month counts as closed only once its carry-over was written: a dealership whose run
    // stopped before it (no calendar, a failing statement) carries the month over on its next
    // run instead of never.
    if (lancaEncerramento && bPvCarregouMes) {
      const QTime agora = QTime::currentTime();
      // The stamp joins the day of the processing date with the present hour and minute, so a run
      // for an earlier processing date closes that date's month and not today's.
      const TDateTime stamp = Int(processamento) + EncodeTime(agora.hour(), agora.minute(), 0, 0);
      // The single form has called Prepara with the pair's dealership; this call puts the caller's
      // dealership back into the open rule before the datasets are used again.
      Prepara(pConexao, pBancoDados, pRevenda);
      Executa(*sdsAuxA,
              QStringLiteral("update PEC_PARAMETRO set DATA_ENCERRAMENTO = :Data where EMPRESA = :Empresa and "
                             "REVENDA = :Revenda"),
              {DateTimeToQDateTime(stamp), iPvEmpresa, iPvRevenda});
      // Customers are classified once per closing, right after the stamp, and without progress
      // messages.
      ExecutaClassificacaoCliente(pConexao, pBancoDados, iPvEmpresa, iPvRevenda, pDataProcessamento, cbPfMensagem,
                                  false);
    }
  }
}

// ============================================================================================
// Single form
// ============================================================================================

void TdmIntegracaoQuarnKovoPecas::ExecutaClassificacao(TComponent* pAplicacao, TSQLConnection* pConexao,
                                                       const QString& pBancoDados, const QString& pMarca, int pEmpresa,
                                                       int pRevenda, int pUsuario, int pVersaoSQLServer,
                                                       const QDateTime& pDataProcessamento, TDBXCallback* cbPfMensagem,
                                                       bool pLancaEncerramento, bool pSomenteOrdemCompra,
                                                       bool pRetroativo, const QString& pDataBaseRetroativo,
                                                       int pItemEstoque, const QString& pModelo) {
  // Both flags are cleared before anything can fail or return, so that the list form cannot take
  // the result of the previous dealership for this one.
  bPvProcessou = false;
  bPvCarregouMes = false;
  Prepara(pConexao, pBancoDados, pRevenda);
  // SQL Server wants the schema name in front of a user-defined scalar function; the prefix is
  // used for custo_repos in the carry-over.
  const QString prefixo = pBancoDados == QLatin1String("SQLSERVER") ? QStringLiteral("dbo.") : QString();
  const TDateTime processamento = DateTimeFromQDateTime(pDataProcessamento);

  // Parameters of the dealership.
  AtualizaStatus(cbPfMensagem, QStringLiteral("Carregando parâmetros."));
  TSQLDataSet& par =
      Abre(*sdsAuxB,
           QStringLiteral("select VAL_PECA_1, VAL_PECA_3, FRACAO_0_1, FRACAO_1_2, REPOSICAO_MARCA_GRUPO, "
                          "CALCULO_ESTOQUE_MAXIMO from PEC_PARAMETRO where EMPRESA = :Empresa and "
                          "REVENDA = :Revenda"),
           {pEmpresa, pRevenda});
  // The cent taken off here and added below makes both limits inclusive in the strict comparisons
  // further down. With VAL_PECA_1 = 100 and VAL_PECA_3 = 10 the limits become 99.99 and 10.01: a
  // cost of 100.00 is class 1, 10.00 is class 3, and 50.00 is class 2.
  const double limiteSuperior = NumeroCampo(par, "VAL_PECA_1") - 0.01;
  const double limiteInferior = NumeroCampo(par, "VAL_PECA_3") + 0.01;
  // The thresholds are stored as whole numbers scaled by 100000: 30000 means a fraction of 0.3.
  const double fracao01 = NumeroCampo(par, "FRACAO_0_1") / 100000.0;
  const double fracao12 = NumeroCampo(par, "FRACAO_1_2") / 100000.0;
  const bool modelosGrupo = TextoCampo(par, "REPOSICAO_MARCA_GRUPO") == QLatin1String("S");
  // Anything other than "A", an empty field included, selects the "P" formula for the maximum
  // stock.
  const QChar regraMaximo = TextoCampo(par, "CALCULO_ESTOQUE_MAXIMO") == QLatin1String("A") ? u'A' : u'P';
  par.Close();

  // Base month.
  const bool datadaRetro = pRetroativo && !pDataBaseRetroativo.trimmed().isEmpty();
  const TDateTime dataRetro = datadaRetro ? StrToDateTime(pDataBaseRetroativo) : 0;
  // A dated retroactive run works from the month of that date, any other run from the processing
  // month. Just the month and year of this value are used, for the calendar and for the twelve
  // periods.
  const TDateTime base = datadaRetro ? RetornaUltimoDia(dataRetro) : processamento;
  const int mesBase = RetornaMes(base);
  const int anoBase = RetornaAno(base);
  sPvFiltro_Revenda = QStringLiteral("%1.%2").arg(pEmpresa).arg(pRevenda);

  // The working days of the base month later turn the daily rate into a monthly demand for the
  // average stock, so the run cannot go on without them.
  const double diasUteis = DiasUteisEmpRev(pEmpresa, pRevenda, mesBase, anoBase, pBancoDados, nullptr);
  if (diasUteis < 1) {
    // Returning here leaves bPvCarregouMes false, and nothing has been written yet. The reply to
    // the message still decides bPvProcessando for the caller.
    bPvProcessando = RespostaPermiteContinuar(EnviaMensagemServidor(
        cbPfMensagem, QStringLiteral("mtError"),
        QStringLiteral("[Erro 2043] Emp/Rev/Mes/Ano [%1] [%2] [%3] não possui calendário definido.\r\nDefinir em "
                       "Configuração > Cadastros > Calendário.%4Classificação Cancelada!")
            .arg(sPvFiltro_Revenda)
            .arg(mesBase)
            .arg(anoBase)
            .arg(SeparadorMensagemServidor)));
    return;
  }

  // The twelve months before the base month; a month without working days gives rate 0.
  QList<TPeriodo> periodos;
  {
    // Period 0 is the month just before the base month. For March 2024 the list runs from February
    // 2024 back to March 2023. The calendar is read once per dealership; the weights are filled in
    // later, for each brand and group.
    int mes = mesBase, ano = anoBase;
    for (int k = 0; k < 12; ++k) {
      MesAnterior(mes, ano);
      TPeriodo p;
      p.Mes = mes;
      p.Ano = ano;
      p.DiasUteis = DiasUteisEmpRev(pEmpresa, pRevenda, mes, ano, pBancoDados, nullptr);
      periodos << p;
    }
  }

  // The items: active parts of the dealership, optionally one item or some brand.group pairs.
  QString filtro = QStringLiteral(
      " from PEC_ITEM_REVENDA PIR, PEC_ITEM_ESTOQUE PIE where PIE.EMPRESA = PIR.EMPRESA and "
      "PIE.ITEM_ESTOQUE = PIR.ITEM_ESTOQUE and PIE.SITUACAO = 'A' and PIR.EMPRESA = :Empresa "
      "and PIR.REVENDA = :Revenda");
  // The values are bound in the order in which their names appear in the text, so a condition
  // added to the filter must append its value at the same point.
  QVariantList valoresFiltro{pEmpresa, pRevenda};
  if (pItemEstoque >= 0) {
    filtro += QStringLiteral(" and PIR.ITEM_ESTOQUE = :ItemEstoque");
    valoresFiltro << pItemEstoque;
  }
  // The pairs are written into the text itself and therefore add nothing to valoresFiltro.
  if (!pModelo.trimmed().isEmpty())
    // The builder admits numbers and closed quoted texts only (it refuses anything else).
    filtro += QStringLiteral(" and (") +
              MontaSQLChaveComposta(pModelo, QStringLiteral("PIE.MARCA;PIE.GRUPO"), QStringLiteral("."),
                                    QStringLiteral(","), QStringLiteral("S")) +
              QStringLiteral(")");
  // Count and item list share the same filter and values, which keeps the percentage in line with
  // the number of items read.
  TSQLDataSet& cnt = Abre(*sdsAuxA, QStringLiteral("select count(PIE.ITEM_ESTOQUE) QTD") + filtro, valoresFiltro);
  const int total = cnt.IsEmpty() ? 0 : cnt.Fields()[0]->AsInteger();
  cnt.Close();

  // What a run may overwrite depends on its kind: a purchase-order run leaves both classes and the
  // rate alone, the TOYO brand keeps its classes but gets a new rate, and the others replace
  // everything. The names of the parameters must match those given to poe below.
  QString atualizacao;
  if (pSomenteOrdemCompra)
    atualizacao = QStringLiteral(
        "update PEC_ITEM_REVENDA set QTD_RESERVA = :XReserva, PONTO_REPOSICAO = :XReposicao, "
        "ESTOQUE_MEDIO = :XEMedio, ESTOQUE_MAXIMO = :XEMaximo, DEMANDA_MEDIA = :XDMedia");
  else if (pMarca == QLatin1String("TOYO"))
    atualizacao = QStringLiteral(
        "update PEC_ITEM_REVENDA set TAXA_ESGOTAMENTO = :XCVlrTaxa, QTD_RESERVA = :XReserva, "
        "PONTO_REPOSICAO = :XReposicao, ESTOQUE_MEDIO = :XEMedio, ESTOQUE_MAXIMO = :XEMaximo, "
        "DEMANDA_MEDIA = :XDMedia");
  else
    atualizacao = QStringLiteral(
        "update PEC_ITEM_REVENDA set CLASS_ABC = :XCFrequ, CLASS_XYZ = :XCValor, "
        "TAXA_ESGOTAMENTO = :XCVlrTaxa, QTD_RESERVA = :XReserva, PONTO_REPOSICAO = :XReposicao, "
        "ESTOQUE_MEDIO = :XEMedio, ESTOQUE_MAXIMO = :XEMaximo, DEMANDA_MEDIA = :XDMedia");
  atualizacao += QStringLiteral(" where EMPRESA = :Empresa and REVENDA = :Revenda and ITEM_ESTOQUE = :ItemEstoque");

  bPvProcessando = true;
  try {
    // The carry-over comes before the items because it creates the previous month's history rows,
    // which the rate updates in the loop can change but not insert.
    if (pLancaEncerramento && !pRetroativo) {
      CarregaMes(pEmpresa, pRevenda, pDataProcessamento, prefixo, cbPfMensagem);
      // Set as soon as the carry-over has ended without an exception. If the classification fails
      // or is cancelled afterwards, the flag stays true and the list form still stamps the month
      // as closed.
      bPvCarregouMes = true;
    }
    // This runs every time, in retroactive runs too; its "not exists" test keeps a repeated run
    // from adding the same item's rows again.
    CarregaArmazem(pEmpresa, pRevenda, pDataProcessamento);

    AtualizaStatus(cbPfMensagem, QStringLiteral("Reclassificando Itens da Revenda."));
    AtualizaStatus(cbPfMensagem, QStringLiteral("TotalRegistros#$#") + QString::number(total));

    // Every item row is read before the first update (the updates touch the same rows).
    struct TItem {
      int Item = 0;
      QString Marca;
      int Grupo = 0;
      TDateTime Cadastro = 0, PrimEntrada = 0, Saida = 0;
    };
    QList<TItem> itens;
    {
      TSQLDataSet& q =
          Abre(*sdsClassifica,
               QStringLiteral("select PIR.ITEM_ESTOQUE, PIR.CLASS_ABC, PIR.CLASS_XYZ, PIR.DTA_PRIM_ENTRADA, "
                              "PIR.DTA_SAIDA, PIR.QTD_CONTABIL, PIR.VAL_ESTOQUE, PIE.MARCA, PIE.GRUPO, "
                              "PIE.DTA_DO_CADASTRO, PIE.SITUACAO") +
                   filtro,
               valoresFiltro);
      for (; !q.Eof(); q.Next()) {
        TItem it;
        it.Item = q.FieldByName(QStringLiteral("ITEM_ESTOQUE"))->AsInteger();
        it.Marca = TextoCampo(q, "MARCA");
        it.Grupo = static_cast<int>(NumeroCampo(q, "GRUPO"));
        it.Cadastro = DataCampo(q, "DTA_DO_CADASTRO");
        it.PrimEntrada = DataCampo(q, "DTA_PRIM_ENTRADA");
        it.Saida = DataCampo(q, "DTA_SAIDA");
        itens << it;
      }
      q.Close();
    }

    int n = 0, ultimoPct = 0;
    bool primeiro = true;
    QString marcaAnt;
    int grupoAnt = 0;
    // The model of the current group.
    int pesos[12] = {}, consumo[12] = {};
    double span = 0, mesesPesados = 0, somaConsumo = 0;
    int limiteA = 0, limiteB = 0, limiteC = 0;
    QString classificaNovo;
    QString sqlPeriodos;
    // The age of an item is measured from the retroactive date as given, not from the last day of
    // its month as the periods are.
    const TDateTime baseNovo = pRetroativo && !pDataBaseRetroativo.trimmed().isEmpty() ? dataRetro : processamento;

    for (const TItem& it : itens) {
      ++n;
      if (total > 0) {
        // The wider type keeps n * 100 from overflowing on very long item lists. With 3 items the
        // values are 33, 66 and 100.
        const int p = static_cast<int>(static_cast<long long>(n) * 100 / total);
        // A message goes out just when the whole percentage has grown, which limits the traffic to
        // the callback.
        if (p > ultimoPct) {
          ultimoPct = p;
          Envia(cbPfMensagem, QStringLiteral("pgbClassifica"), QString::number(p));
          AtualizaStatus(cbPfMensagem, QStringLiteral("Itens Reclassificados: %1/%2").arg(n).arg(total));
        }
      }
      AtualizaStatus(cbPfMensagem, QStringLiteral("RegProcessados#$#") + QString::number(n));
      // A refusal in the reply to the last progress message stops the run before this item is
      // touched; the items already updated keep their new values.
      if (!bPvProcessando) break;

      // The model is loaded again whenever brand or group differs from the previous item, and the
      // item that opens such a stretch is the key of the query. The flag primeiro forces the load
      // for the first item, even if its brand is empty and its group 0.
      if (primeiro || it.Marca != marcaAnt || it.Grupo != grupoAnt) {
        primeiro = false;
        marcaAnt = it.Marca;
        grupoAnt = it.Grupo;
        sdsModFreq->Close();
        sdsModFreq->ParamByName(QStringLiteral("Empresa")).SetValue(pEmpresa);
        sdsModFreq->ParamByName(QStringLiteral("ItemEstoque")).SetValue(it.Item);
        sdsModFreq->Open();
        const bool temModelo = !sdsModFreq->IsEmpty();
        span = mesesPesados = somaConsumo = 0;
        for (int k = 0; k < 12; ++k) {
          // The columns are numbered with two digits: MES01 to MES12 hold the weights for the
          // score, CMES01 to CMES12 those for the consumption rate.
          const QByteArray m = QStringLiteral("MES%1").arg(k + 1, 2, 10, QLatin1Char('0')).toLatin1();
          const QByteArray c = "C" + m;
          pesos[k] = temModelo ? static_cast<int>(NumeroCampo(*sdsModFreq, m.constData())) : 0;
          consumo[k] = temModelo ? static_cast<int>(NumeroCampo(*sdsModFreq, c.constData())) : 0;
          periodos[k].Peso = pesos[k];
          // Each weighted month counts as 30 days, so three of them give a span of 90 days, the
          // age below which an item can still count as new.
          if (pesos[k] > 0) {
            span += 30;
            mesesPesados += 1;
          }
          somaConsumo += consumo[k];
        }
        limiteA = temModelo ? static_cast<int>(NumeroCampo(*sdsModFreq, "VAL_PONTUACAO_A")) : 0;
        limiteB = temModelo ? static_cast<int>(NumeroCampo(*sdsModFreq, "VAL_PONTUACAO_B")) : 0;
        limiteC = temModelo ? static_cast<int>(NumeroCampo(*sdsModFreq, "VAL_PONTUACAO_C")) : 0;
        classificaNovo = temModelo ? TextoCampo(*sdsModFreq, "CLASSIFICA_ITEM_NOVO") : QString();
        sdsModFreq->Close();
        // The statement depends on which periods have a weight, so it is built together with the
        // model and then reused for each item of the stretch.
        sqlPeriodos = MontaSQLPeriodos(periodos);
      }

      // Value class.
      const double custo = CalculaCustoReposicao(pAplicacao, pConexao, pEmpresa, pRevenda, it.Item);
      const QString classeValor = custo > limiteSuperior
                                      ? QStringLiteral("1")
                                      : (custo < limiteInferior ? QStringLiteral("3") : QStringLiteral("2"));

      // Weighted demand of the periods.
      double taxa = 0, demandaTotal = 0;
      int pontuacao = 0;
      if (!sqlPeriodos.isEmpty()) {
        TSQLDataSet& q = *sdsAux;
        q.Close();
        q.SetCommandText(sqlPeriodos + QStringLiteral(" and PIE.ITEM_ESTOQUE = :ItemEstoque"));
        // Parameters exist just for the joins that were built, numbered from 1, so the loop stops
        // where MontaSQLPeriodos stopped.
        for (int k = 0; k < 12 && periodos[k].Peso > 0; ++k) {
          const QString s = QString::number(k + 1);
          q.ParamByName(QStringLiteral("Revenda") + s).SetValue(pRevenda);
          q.ParamByName(QStringLiteral("Ano") + s).SetValue(periodos[k].Ano);
          q.ParamByName(QStringLiteral("Mes") + s).SetValue(periodos[k].Mes);
        }
        q.ParamByName(QStringLiteral("Empresa")).SetValue(pEmpresa);
        q.ParamByName(QStringLiteral("ItemEstoque")).SetValue(it.Item);
        q.Open();
        // The demands are copied out before the dataset is closed; a missing row or a null counts
        // as 0, which keeps the list aligned with the periods.
        QList<int> demandas;
        for (int k = 0; k < 12 && periodos[k].Peso >= 1; ++k) {
          const QString alias = QStringLiteral("PER_%1_%2").arg(periodos[k].Mes).arg(periodos[k].Ano);
          TField* f = q.IsEmpty() ? nullptr : q.FindField(alias);
          demandas << (f && !f->IsNull() ? static_cast<int>(std::llround(f->AsFloat())) : 0);
        }
        q.Close();
        // Example with three periods of 20 working days, score weights 3, 2, 1, consumption
        // weights 2, 1, 1 and demands 4, 0, 5: the total is 9, the score 3 + 1 = 4, the daily
        // rates are 0.2, 0 and 0.25, and the weighted sum is 0.4 + 0 + 0.25 = 0.65.
        for (int k = 0; k < demandas.size(); ++k) {
          const int d = demandas[k];
          if (d > 0) {
            demandaTotal += d;
            pontuacao += periodos[k].Peso;
          }
          // A month without working days gives rate 0 instead of a division by zero, yet its
          // demand still counts in the total and the score.
          const double taxaPeriodo = periodos[k].DiasUteis > 0 ? d / periodos[k].DiasUteis : 0;
          taxa += consumo[k] * taxaPeriodo;
          // Each month's own rate is kept in its history row, rounded to five places; a month
          // without a row stays without one. The unrounded rate goes on into the sum.
          if (!pSomenteOrdemCompra)
            Executa(
                *sdsAuxB,
                QStringLiteral("update PEC_DEMANDA_HISTORICA set TAXA_ESGOTAMENTO = :Taxa where EMPRESA = :Empresa "
                               "and REVENDA = :Revenda and ITEM_ESTOQUE = :ItemEstoque and ANO = :Ano and MES = :Mes"),
                {ArredondaCasas(taxaPeriodo, 5), pEmpresa, pRevenda, it.Item, periodos[k].Ano, periodos[k].Mes});
        }
      }
      // The sum becomes a weighted average: 0.65 divided by the consumption weights 4 gives 0.1625
      // pieces per working day. Without consumption weights the rate is 0.
      taxa = somaConsumo > 0 ? taxa / somaConsumo : 0;
      // The average is per weighted month, including those without demand: 9 pieces over 3 months
      // give 3.00.
      const double demandaMedia = demandaTotal > 0 && mesesPesados > 0 ? ArredondaCasas(demandaTotal / mesesPesados, 2) : 0;

      // Frequency class; items too new to judge.
      QString classe = pontuacao >= limiteA   ? QStringLiteral("A")
                       : pontuacao >= limiteB ? QStringLiteral("B")
                       : pontuacao >= limiteC ? QStringLiteral("C")
                                              : QStringLiteral("D");
      // Just the two lowest classes can turn into "N"; an item that already reached A or B keeps
      // its class however new it is.
      if (classe == QLatin1String("C") || classe == QLatin1String("D")) {
        // The later of registration and first entry counts, so an item registered long ago but
        // first received recently is still new.
        const TDateTime referencia = it.Cadastro == 0 ? it.PrimEntrada : std::max(it.Cadastro, it.PrimEntrada);
        // The difference is in days. With a span of 90, an item dated 60 days back is new and one
        // dated exactly 90 days back is not. Without either date the item is not treated as new.
        const bool novo = referencia > 0 && span > baseNovo - referencia;
        // With "N" in the model each new item gets class N. With "S" it does so just when its last
        // exit lies before the day of the reference date, or when it has none. Other values leave
        // the class as scored.
        if (novo && classificaNovo == QLatin1String("N"))
          classe = QStringLiteral("N");
        else if (novo && classificaNovo == QLatin1String("S") && Int(referencia) > it.Saida)
          classe = QStringLiteral("N");
      }

      // Replenishment model of the two classes.
      double reserva = 0, reposicao = 0, medio = 0, maximo = 0;
      {
        // The replenishment model is looked up with the class after the "N" decision, either per
        // brand and group or for the whole dealership, as REPOSICAO_MARCA_GRUPO says.
        TSQLDataSet& m =
            modelosGrupo
                ? Abre(*sdsModReposicao,
                       QStringLiteral("select * from PEC_MODELO_REPOSICAO_GRUPO where EMPRESA = :Empresa and REVENDA = "
                                      ":Revenda and CLASS_ABC = :Abc and CLASS_XYZ = :Xyz and MARCA= :Marca and GRUPO= "
                                      ":Grupo"),
                       {pEmpresa, pRevenda, classe, classeValor, it.Marca, it.Grupo})
                : Abre(*sdsModReposicao,
                       QStringLiteral("select * from PEC_MODELO_REPOSICAO where EMPRESA = :Empresa and REVENDA = "
                                      ":Revenda and CLASS_ABC = :Abc and CLASS_XYZ = :Xyz"),
                       {pEmpresa, pRevenda, classe, classeValor});
        // Without a model row all four figures stay 0 and are written as such.
        if (!m.IsEmpty()) {
          const double giro = NumeroCampo(m, "GIRO_IDEAL");
          // Example with rate 0.5, thresholds 0.3, PRAZO_RESERVA 5 and PRAZO_ENTREGA 10: the
          // reserve is 2.5, rounded up to 3, the delivery part is 5, and the reorder point is 8.
          // Both parts are rounded before they are added.
          reserva = ArredondaFracao(NumeroCampo(m, "PRAZO_RESERVA") * taxa, fracao01, fracao12);
          const double entrega = ArredondaFracao(NumeroCampo(m, "PRAZO_ENTREGA") * taxa, fracao01, fracao12);
          reposicao = reserva + entrega;
          // An ideal turnover of practically zero would blow up the division below, so the stock
          // is derived from the reserve alone: a reserve of 3 gives an average of 1.5, rounded up
          // to 2 with a threshold of 0.3, and a maximum of 3.
          if (giro < 0.01) {
            medio = ArredondaFracao(reserva / 2, fracao01, fracao12);
            maximo = reserva;
          } else {
            medio = ArredondaFracao(diasUteis * taxa / giro, fracao01, fracao12);
            // With 20 working days, rate 0.5 and turnover 2 the average is 5. With a reserve of 3,
            // rule "A" gives 5 + 3 = 8 and rule "P" gives (5 - 3) * 2 + 3 = 7.
            maximo = regraMaximo == u'A' ? medio + reserva : (medio - reserva) * 2 + reserva;
            // Rule "P" goes negative when the reserve is more than twice the average: average 1
            // and reserve 4 give -2, which is stored as 0.
            if (maximo < 0) maximo = 0;
          }
        }
        m.Close();
      }

      // A retroactive run leaves the item's current figures alone and corrects just the class in
      // the history of the given month.
      if (!pRetroativo) {
        TSQLDataSet& u = *sdsAuxB;
        u.Close();
        u.SetCommandText(atualizacao);
        // Sets every parameter of that name and passes over names the statement does not have,
        // which lets the same list of calls serve all three forms of the update.
        auto poe = [&u](const char* nome, const QVariant& v) {
          const QString n = QString::fromLatin1(nome);
          for (int i = 0; i < u.ParamCount(); ++i)
            if (u.Params()[i].Name().compare(n, Qt::CaseInsensitive) == 0) u.Params()[i].SetValue(v);
        };
        poe("XCFrequ", classe);
        poe("XCValor", classeValor);
        poe("XCVlrTaxa", ArredondaCasas(taxa, 4));
        poe("XReserva", ArredondaCasas(reserva, 4));
        poe("XReposicao", ArredondaCasas(reposicao, 4));
        poe("XEMedio", ArredondaCasas(medio, 4));
        poe("XEMaximo", ArredondaCasas(maximo, 4));
        poe("XDMedia", ArredondaCasas(demandaMedia, 4));
        poe("Empresa", pEmpresa);
        poe("Revenda", pRevenda);
        poe("ItemEstoque", it.Item);
        u.ExecSQL();
      } else {
        const int anoRetro = RetornaAno(dataRetro);
        const int mesRetro = RetornaMes(dataRetro);
        // The log has to come before the update, because it reads the previous class from the very
        // history row that the update overwrites.
        GravaLogClasseABC(pAplicacao, pConexao, pBancoDados, pVersaoSQLServer, pUsuario, pEmpresa, pRevenda, it.Item,
                          classe, anoRetro, mesRetro);
        Executa(*sdsAuxB,
                QStringLiteral("update PEC_DEMANDA_HISTORICA set CLASS_ABC = :Classe where EMPRESA = :Empresa and "
                               "REVENDA = :Revenda and ITEM_ESTOQUE = :ItemEstoque and ANO = :Ano and MES = :Mes"),
                {classe, pEmpresa, pRevenda, it.Item, anoRetro, mesRetro});
      }
    }

    if (bPvProcessando) {
      if (total == 0) AtualizaStatus(cbPfMensagem, QStringLiteral("pgbClassifica#$#100"));
      Envia(cbPfMensagem, QStringLiteral("lblInfo.Caption"), QStringLiteral("Classificação Executada!"));
      bPvProcessou = true;
    } else {
      Envia(cbPfMensagem, QStringLiteral("lblInfo.Caption"), QStringLiteral("Classificação Cancelada!"));
      bPvProcessou = false;
    }
  } catch (const std::exception& e) {
    // Failures inside the try block end here and are not passed on; the caller sees them through
    // bPvProcessou. Errors raised earlier, such as an unreadable retroactive date, do reach the
    // caller.
    qCWarning(lcClassificacaoPecas) << "classification of" << sPvFiltro_Revenda << "cancelled:" << e.what();
    Envia(cbPfMensagem, QStringLiteral("lblInfo.Caption"), QStringLiteral("Classificação Cancelada!"));
    bPvProcessou = false;
  }
  // An exception can leave a dataset open halfway through a read; closing all active ones lets the
  // next dealership start from a clean state.
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* ds = dynamic_cast<TSQLDataSet*>(Components(i)); ds && ds->Active()) ds->Close();
  bPvProcessando = false;
}

// ============================================================================================
// Month carry-over
// ============================================================================================

void TdmIntegracaoQuarnKovoPecas::CarregaMes(int pEmpresa, int pRevenda, const QDateTime& pDataProcessamento,
                                             const QString& pPrefixo, TDBXCallback* cbPfMensagem) {
  // Each insert skips items that already have their target row, so running the carry-over again
  // after a failure partway fills in what is missing without doubling anything. The opening stock
  // goes into the processing month, the demand history into the month before it.
  const TDateTime processamento = DateTimeFromQDateTime(pDataProcessamento);
  const int ano = RetornaAno(processamento), mes = RetornaMes(processamento);
  int anoAnt = ano, mesAnt = mes;
  MesAnterior(mesAnt, anoAnt);

  AtualizaStatus(cbPfMensagem, QStringLiteral("Atualizando Estoque Inicial."));
  // The one list feeds both the insert and the select, so the columns cannot drift apart. It is
  // split at comma plus blank, so a piece of the literal that is followed by another must end with
  // both.
  static const char* const Colunas =
      "EMPRESA, REVENDA, ITEM_ESTOQUE, VAL_ESTOQUE, QTD_CONTABIL, QTD_PEDIDA, QTD_RES_OFICINA, QTD_NEGOCIACAO, "
      "QTD_ALOCADA, QTD_ORCADA, QTD_LITIGIO, QTD_TRANSITO, QTD_TERCEIROS, VAL_EST_MOEDA1, VAL_EST_MOEDA2, "
      "VAL_EST_MOEDA3, ORDEM_TRANSACAO, BASE_ICMS_RETIDO, QTD_CONFERENCIA, QTD_COMPROMETIDA, QTD_FABRICACAO, "
      "PRECO_PUBLICO, VAL_ESTOQUE_SEM_ICMSRET, VAL_ICMS_RETIDO, QTD_PERTENCE_TERCEIROS, QTD_BOUTIQUE, "
      "QTD_NEGOCIACAO_BOUTIQUE, RECIBO_ENVIO_ARQ_ESTQUE, STATUS_ENVIO_ARQ_ESTOQUE, CONTADOR_ENVIO_ARQESTOQ, "
      "DATA_ENVIO_ARQESTOQ, QTD_ENTREGA_FUTURA, QTD_ORDEM, QTD_VENDA_FUTURA";
  const QString colunas = QString::fromLatin1(Colunas);
  QStringList origem;
  for (const QString& c : colunas.split(QStringLiteral(", "))) origem << QStringLiteral("PE1.") + c;
  // The previous month's opening row is copied as the new one, with the cost price worked out
  // afresh by custo_repos. The "distinct" reduces several version rows to one value, as a
  // subselect in a column needs. Year and month are bound twice because the "not exists" test uses
  // names of its own.
  Executa(*sdsEncerra,
          QStringLiteral("insert into PEC_ESTOQUEINICIAL (") + colunas +
              QStringLiteral(", ANO, MES, PRECO_CUSTO) select ") + origem.join(QStringLiteral(", ")) +
              QStringLiteral(", cast(:Ano as integer), cast(:Mes as integer), (select distinct ") + pPrefixo +
              QStringLiteral("custo_repos(PE1.EMPRESA,PE1.REVENDA,PE1.ITEM_ESTOQUE) from GER_DBVERSAO where VERSAO IS "
                             "NOT NULL) from PEC_ESTOQUEINICIAL PE1 where PE1.EMPRESA = :Empresa and PE1.REVENDA = "
                             ":Revenda and PE1.ANO = :AnoAnt and PE1.MES = :MesAnt and not exists (select 1 from "
                             "PEC_ESTOQUEINICIAL PE2 where PE2.EMPRESA = PE1.EMPRESA and PE2.REVENDA = PE1.REVENDA and "
                             "PE2.ITEM_ESTOQUE = PE1.ITEM_ESTOQUE and PE2.ANO = :Ano2 and PE2.MES = :Mes2)"),
          {ano, mes, pEmpresa, pRevenda, anoAnt, mesAnt, ano, mes});

  // The running counters are cleared just for items whose last exit lies before the first day of
  // the month; items that already moved this month keep theirs. The final condition spares rows
  // that have nothing to clear.
  Executa(
      *sdsEncerra,
      QStringLiteral("update PEC_ITEM_REVENDA set DEMANDA_BALCAO = 0, DEMANDA_OFICINA = 0, DEMANDA_TELEMARK = 0, "
                     "OCORRENCIA_VENDAS = 0, DEMANDA_MES = 0 where EMPRESA = :Empresa and REVENDA = :Revenda and "
                     "dta_saida < :Inicio and (DEMANDA_BALCAO > 0 or DEMANDA_OFICINA > 0 or DEMANDA_TELEMARK > 0 or "
                     "OCORRENCIA_VENDAS > 0 or DEMANDA_MES > 0)"),
      {pEmpresa, pRevenda, DateTimeToQDate(RetornaPrimeiroDia(processamento))});

  // Items without a history row for the previous month get one with zero demand and their present
  // classes. The rate starts at 0 and is filled in by the classification if that month has a
  // weight.
  Executa(*sdsEncerra,
          QStringLiteral("insert into PEC_DEMANDA_HISTORICA (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO, MES, DEMANDABALCAO, "
                         "DEMANDAOFICINA, DEMANDATELEMARK, OCORRENCIAVENDAS, CLASS_ABC, CLASS_XYZ, TAXA_ESGOTAMENTO) "
                         "select PIR.EMPRESA, PIR.REVENDA, PIR.ITEM_ESTOQUE, cast(:Ano as integer), cast(:Mes as "
                         "integer), 0, 0, 0, 0, PIR.CLASS_ABC, PIR.CLASS_XYZ, 0 from PEC_ITEM_REVENDA PIR where "
                         "PIR.EMPRESA = :Empresa and PIR.REVENDA = :Revenda and not exists (select 1 from "
                         "PEC_DEMANDA_HISTORICA PDH where PDH.EMPRESA = PIR.EMPRESA and PDH.REVENDA = PIR.REVENDA and "
                         "PDH.ITEM_ESTOQUE = PIR.ITEM_ESTOQUE and PDH.ANO = :Ano2 and PDH.MES = :Mes2)"),
          {anoAnt, mesAnt, pEmpresa, pRevenda, anoAnt, mesAnt});
}

// Copies the previous month's warehouse quantities into the processing month. The months come from
// the processing date, even when the run is a retroactive one for another month.
void TdmIntegracaoQuarnKovoPecas::CarregaArmazem(int pEmpresa, int pRevenda, const QDateTime& pDataProcessamento) {
  const TDateTime processamento = DateTimeFromQDateTime(pDataProcessamento);
  const int ano = RetornaAno(processamento), mes = RetornaMes(processamento);
  int anoAnt = ano, mesAnt = mes;
  MesAnterior(mesAnt, anoAnt);
  Executa(*sdsEncerra,
          QStringLiteral("insert into PEC_ITEM_ARMAZEM (EMPRESA, REVENDA, ITEM_ESTOQUE, CLIENTE_ARMAZEM, ANO, MES, "
                         "QUANTIDADE) select A1.EMPRESA, A1.REVENDA, A1.ITEM_ESTOQUE, A1.CLIENTE_ARMAZEM, cast(:Ano as "
                         "integer), cast(:Mes as integer), A1.QUANTIDADE from PEC_ITEM_ARMAZEM A1 where A1.EMPRESA = "
                         ":Empresa and A1.REVENDA = :Revenda and A1.ANO = :AnoAnt and A1.MES = :MesAnt and not exists "
                         "(select 1 from PEC_ITEM_ARMAZEM A2 where A2.EMPRESA = A1.EMPRESA and A2.REVENDA = A1.REVENDA "
                         "and A2.ITEM_ESTOQUE = A1.ITEM_ESTOQUE and A2.ANO = :Ano2 and A2.MES = :Mes2)"),
          {ano, mes, pEmpresa, pRevenda, anoAnt, mesAnt, ano, mes});
}

// ============================================================================================
// Audit of a frequency class set by a retroactive run
// ============================================================================================

void TdmIntegracaoQuarnKovoPecas::GravaLogClasseABC(TComponent* pAplicacao, TSQLConnection* pConexao,
                                                    const QString& pBancoDados, int pVersaoSQLServer, int pUsuario,
                                                    int pEmpresa, int pRevenda, int pItem, const QString& pClasse,
                                                    int pAno, int pMes) {
  TSQLDataSet& q = Abre(*sdsConsultaLoc1,
                        QStringLiteral("select CLASS_ABC from PEC_DEMANDA_HISTORICA where EMPRESA = :Empresa and "
                                       "REVENDA = :Revenda and ITEM_ESTOQUE = :Item and ANO = :Ano and MES = :Mes"),
                        {pEmpresa, pRevenda, pItem, pAno, pMes});
  // Without a history row there is no previous value to record, and the update that follows this
  // call would find no row either.
  if (q.IsEmpty()) {
    q.Close();
    return;
  }
  const QString anterior = TextoCampo(q, "CLASS_ABC");
  q.Close();
  // The number is requested for company 1 and dealership 1 whatever dealership is being run, so
  // the log entries share a single sequence.
  const int numero = BuscaProximoNumeroTran(pAplicacao, pConexao, 1, 1, QStringLiteral("GER_LOG_CADASTROS"),
                                            QStringLiteral("LOG_CADASTROS"), pBancoDados, pVersaoSQLServer, 1);
  const TDateTime quando = StrToDateTime(DataHoraBD(pAplicacao, pConexao, false, true));
  // The header row goes in first, and the detail row below refers to it by the same number. An
  // entry is written even when the class has not changed.
  Executa(*sdsAAux,
          QStringLiteral("INSERT INTO GER_LOG_CADASTROS (LOG_CADASTROS, EMPRESA, REVENDA, USUARIO, DTA_ALTERACAO, "
                         "TIPO_ALTERACAO, TABELA) values (:Numero, :Empresa, :Revenda, :Usuario, :Data, 'A', "
                         "'PEC_DEMANDA_HISTORICA')"),
          {numero, pEmpresa, pRevenda, pUsuario, DateTimeToQDateTime(quando)});
  // The key joins company, dealership, item, year and month, for example 1-2-345-2024-3, which
  // identifies the changed history row.
  Executa(*sdsAAux,
          QStringLiteral("INSERT INTO GER_LOG_CADASTROS_ITENS (LOG_CADASTROS, CAMPO, VALOR_ANTERIOR, VALOR_ATUAL, "
                         "CONTEUDO_CHAVE) values (:Numero, 'CLASS_ABC', :Anterior, :Atual, :Chave)"),
          {numero, anterior, pClasse,
           QStringLiteral("%1-%2-%3-%4-%5").arg(pEmpresa).arg(pRevenda).arg(pItem).arg(pAno).arg(pMes)});
}
