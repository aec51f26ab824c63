// The posting of a parts invoice into stock, its cancellation and its exclusion.
//
// Every statement runs on the caller's connection and transaction, with its values bound. The
// routine opens a savepoint before it touches anything: a refusal (results 1 and 2) or an error
// (result 3) goes back to it, so that the note's tables are left as they were and the caller's
// transaction stays open for the caller to decide; a success releases it. A caller that has no
// transaction open gets one of the posting's own, committed on success and rolled back otherwise.
//
// The stages of the posting: this source (the entry point, the settings and the header of the note),
// dmPecaServerTransacionaLinha.cpp (each line and its stock), dmPecaServerTransacionaPendentes.cpp
// (pending orders and the notices), dmPecaServerTransacionaSituacao.cpp (the note's status, its
// cancellation and exclusion), dmPecaServerTransacionaBalcao.cpp (the counter attendance and the
// boutique document) and dmPecaServerTransacionaCusto.cpp (the costs recomputed after the lines).
#include "parts/dmPecaServer.h"

#include "parts/dmPecaServerTransacionaInterno.h"

// ============================================================================================
// Entry point
// ============================================================================================

int TdmPecaServer::Transaciona_Nota_Fiscal(TSQLConnection* conexao, int Empresa, int Revenda, double NotaFiscal,
                                           const QString& SerieNotaFiscal, const QString& Transacao, int Contador,
                                           const QString& /*BancoDados*/, const QString& Operacao,
                                           const QString& Dta_Processamento, const QString& TipoPeca,
                                           bool AProcessaEstoqueTerceiros) {
  // Both members outlive the call, so what an earlier posting left in them is cleared first. The
  // message is filled here only when an exception is caught, so a refusal returned by PostaNota
  // adds no text at this level.
  FsPbMensagemTran.clear();
  FComandosUltimaPostagem = 0;
  // Declared outside the try because the error handler, the savepoint step and the final count
  // still use it. It stays null when its construction throws, hence the tests of c further down.
  std::unique_ptr<TComandosNota> c;
  // These two flags record what was really opened. Each is set only after its statement succeeded,
  // so the closing steps do not touch a savepoint or a transaction that was never begun.
  bool ponto = false, propria = false;
  int resultado = 3;
  try {
    c = std::make_unique<TComandosNota>(conexao);
    TNotaPostagem n;
    n.Empresa = Empresa;
    n.Revenda = Revenda;
    n.NotaFiscal = NotaFiscal;
    n.Serie = SerieNotaFiscal;
    n.Transacao = Transacao;
    n.Contador = Contador;
    // Normalised before the check below, so " c " is accepted as C. The later comparisons of
    // n.Operacao rely on this exact upper-case form.
    n.Operacao = Operacao.trimmed().toUpper();
    n.TipoPeca = TipoPeca;
    n.Terceiros = AProcessaEstoqueTerceiros;
    // Date and operation are checked before the savepoint exists. A bad value therefore ends with
    // result 3 and no statement to undo.
    if (!TryStrToDateTime(Dta_Processamento, n.Processamento))
      throw EPostagem(QStringLiteral("Data de processamento inválida [%1].").arg(Dta_Processamento));
    if (n.Operacao != QLatin1String("N") && n.Operacao != QLatin1String("C") && n.Operacao != QLatin1String("E"))
      throw EPostagem(QStringLiteral("Operação inválida [%1].").arg(Operacao));
    // Without an Aplicacao the session falls back to the note's own company and dealership, user 0
    // and an empty brand. The steps tied to a session brand (RENA, SCA, TOYO) are then skipped.
    n.EmpresaSessao = Aplicacao ? Aplicacao->Empresa() : Empresa;
    n.RevendaSessao = Aplicacao ? Aplicacao->Revenda() : Revenda;
    n.Usuario = Aplicacao ? Aplicacao->Usuario() : 0;
    n.Marca = Aplicacao ? Aplicacao->Marca() : QString();
    n.TipoMarca = Aplicacao ? Aplicacao->TipoMarca() : QString();
    // The caller's transaction; a caller without one gets a transaction of the posting's own.
    if (!conexao->InTransaction()) {
      conexao->StartTransaction();
      propria = true;
    }
    c->Comando(QStringLiteral("savepoint POSTA_NOTA_PECAS"));
    ponto = true;
    // PostaNota reports a refusal by its return value and an error by an exception. Both leave a
    // nonzero result, which is what sends the steps below to the rollback side.
    resultado = PostaNota(*c, n);
  } catch (const std::exception& e) {
    // The exception stops here and reaches the caller as result 3 plus this text. The log gets the
    // last header, item and update statements kept in c, which is why the stages store their SQL
    // there before running it.
    FsPbMensagemTran = QString::fromUtf8(e.what());
    resultado = 3;
    if (c)
      GravaArquivoIntegraPecas(QStringLiteral("cdsTrNF01: ") + c->UltimoCapa + QStringLiteral("\r\nsdsTrNF02: ") +
                               c->UltimoItens + QStringLiteral("\r\nsdsTrNF03: ") + c->UltimoAtualiza);
  }
  if (ponto) {
    try {
      // The savepoint is closed before the transaction, since a commit or rollback would discard
      // it.
      c->Comando(resultado == 0 ? QStringLiteral("release savepoint POSTA_NOTA_PECAS")
                                : QStringLiteral("rollback to savepoint POSTA_NOTA_PECAS"));
    } catch (const std::exception& e) {
      qCWarning(lcPecaServer) << "savepoint of the posting:" << e.what();
      // A failure to release turns a success into result 3, so an own transaction is rolled back
      // just below. A failure while going back only reaches the log, because the first error's
      // message and result matter more to the caller.
      if (resultado == 0) {
        FsPbMensagemTran = QString::fromUtf8(e.what());
        resultado = 3;
      }
    }
  }
  if (propria) {
    try {
      // This runs only for a transaction begun here. It tests the result as the savepoint step
      // left it, so a failed release cannot be followed by a commit.
      if (resultado == 0)
        conexao->Commit();
      else
        conexao->Rollback();
    } catch (const std::exception& e) {
      // A failed commit means nothing was posted, so the result must not stay 0. After a failed
      // rollback the earlier result and message are kept.
      if (resultado == 0) {
        FsPbMensagemTran = QString::fromUtf8(e.what());
        resultado = 3;
      }
      // A commit that fails can leave the transaction open, and the connection must not go back to
      // the caller with one it did not start.
      if (conexao->InTransaction()) conexao->Rollback();
    }
  }
  // Read on success and on failure alike. It stays at the 0 set on entry when c could not be
  // built.
  if (c) FComandosUltimaPostagem = c->Contador();
  return resultado;
}

// ============================================================================================
// Frame
// ============================================================================================

void TdmPecaServer::LeConfiguracoes(TComandosNota& c, TNotaPostagem& n) {
  // One list serves the three lookups that share ondeSaida. Its values must stay in the order of
  // the question marks in that text, because they are bound by position.
  const QVariantList saida{n.Empresa, n.Revenda, n.NotaFiscal, n.Serie, n.Transacao, n.Contador};
  const QString ondeSaida = QStringLiteral(
      " where EMPRESA = ? and REVENDA = ? and NUMERO_NOTA_SAIDA = ? and SERIE_NOTA_SAIDA = ? and "
      "TIPO_TRANSACAO_SAIDA = ? and CONTADOR_SAIDA = ?");
  n.RecompraGM = c.Existe(QStringLiteral("select 1 from GMC_RECOMPRA") + ondeSaida, saida);
  n.RecompraMBB = c.Existe(QStringLiteral("select 1 from MBB_RECOMPRA") + ondeSaida, saida);
  // The Cummins process is asked by the note's number, in any series.
  if (VerificaSeNotaCumpas(c.Conexao(), QString::number(n.Empresa), QString::number(n.Revenda),
                           QString::number(n.NotaFiscal, 'g', 15))) {
    // For such a note the order is looked up in another table and under another control column;
    // otherwise both names keep the values TNotaPostagem starts with. The number was passed with
    // 15 significant digits because the default of six would turn 1234567 into 1.23457e+06.
    n.TabelaCummins = QStringLiteral("CUM_CUMPAS_PEDIDO_ITENS");
    n.ColunaCummins = QStringLiteral("QTD_CTRL_SALDO_ITENS_CUMPAS");
    n.Cumpas = true;
  }
  // The table name is put into the text with arg, since SQL can bind values but not identifiers.
  // It depends on the choice just made, so this lookup cannot move above it.
  n.PedidoCummins = c.Existe(QStringLiteral("select PEDIDO from %1").arg(n.TabelaCummins) + ondeSaida, saida);
  // Cumpas holds only together with an order row for this note. Without one the mark set above is
  // withdrawn.
  if (!n.PedidoCummins) n.Cumpas = false;
  // The control column is read for the session's company and dealership, unlike the parameters
  // below, which are read for the note's. Only a value of 1 switches the checking column to
  // QTD_COMPROMETIDA.
  if (n.PedidoCummins &&
      Num(c.Escalar(
          QStringLiteral("select %1 from CUM_PARAMETRO where EMPRESA = ? and REVENDA = ?").arg(n.ColunaCummins),
          {n.EmpresaSessao, n.RevendaSessao})) == 1)
    n.ColunaConferencia = QStringLiteral("QTD_COMPROMETIDA");

  // Consulta hands back a query by reference. The readers here call finish before they run the
  // next statement on c.
  QSqlQuery& p = c.Consulta(QStringLiteral("select COMPROMETE_ITEM_PENDENTE, PECA_MAIS_DE_UMA_TRIBUTACAO, "
                                           "CON_TEL_CON_VAL_ULT_AQUISICAO, CON_ICMS_RET_REC_ULT_AQUISICAO, "
                                           "CON_FRET_POR_FOR_ULT_AQUISICAO from PEC_PARAMETRO where EMPRESA = ? and "
                                           "REVENDA = ?"),
                            {n.Empresa, n.Revenda});
  if (p.next()) {
    // Keeps "no parameter row" apart from "row with the flag off". FechaBalcao needs the
    // difference: without a row it leaves the counter's items where they are.
    n.ParametroExiste = true;
    n.Compromete = Txt(p.value(0)) == QLatin1String("S");
    n.MaisDeUmaTributacao = Txt(p.value(1));
    n.UltAquisicao = Txt(p.value(2)) == QLatin1String("S");
    n.UltAquisicaoICMS = Txt(p.value(3)) == QLatin1String("S");
    n.UltAquisicaoFrete = Txt(p.value(4)) == QLatin1String("S");
  }
  p.finish();
  // Decides whether PostaNota handles pending orders at all, both before the lines of an exclusion
  // and after the lines of a normal entry.
  n.AtualizaPendente = Txt(c.Escalar(QStringLiteral("select ATUALIZAR_ITEM_PENDENTE from OFI_PARAMETRO where EMPRESA "
                                                    "= ? and REVENDA = ?"),
                                     {n.Empresa, n.Revenda})) == QLatin1String("S");
  // Note that this tests the session's brand, while the parameter is read for the note's
  // dealership.
  if (n.Marca == QLatin1String("RENA"))
    n.NovaGarantia = Txt(c.Escalar(QStringLiteral("select NOVA_GARANTIA from REN_PARAMETRO where EMPRESA = ? and "
                                                  "REVENDA = ?"),
                                   {n.Empresa, n.Revenda}));
}

void TdmPecaServer::LeCabecalho(TComandosNota& c, TNotaPostagem& n) {
  // The text is stored in c so that the entry point can log it if a later step throws. The left
  // join keeps a header whose transaction type has no record; its type columns then come back
  // null. The values are read by position below, so a column added in the middle shifts all those
  // after it.
  c.UltimoCapa = QStringLiteral(
      "select C.USUARIO, C.FATOPERACAO_ORIGINAL, C.DEPARTAMENTO, C.DTA_DOCUMENTO, C.DTA_ENTRADA_SAIDA, C.CONTATO, "
      "C.CLIENTE, C.ENCOMENDA_ENTREGA_FUTURA, C.ENCOMENDA_VENDA_FUTURA, C.TIPO_OS, T.TIPO, T.SUBTIPO_TRANSACAO, "
      "T.NOTA_ORDEM, C.EMPRESA_ORIGINAL_TRANS, C.REVENDA_ORIGINAL_TRANS, C.OPERACAO_ORIGINAL_TRANS, (select "
      "max(R.REVENDA) from GER_REVENDA R where R.EMPRESA = C.EMPRESA and R.CLIENTE = C.CLIENTE), T.ATUALIZA_DEMANDA, "
      "C.NF_FECHA_MOV_INT from FAT_MOVIMENTO_CAPA C left join FAT_TIPO_TRANSACAO T on T.TIPO_TRANSACAO = "
      "C.TIPO_TRANSACAO where C.EMPRESA = ? and C.REVENDA = ? and C.NUMERO_NOTA_FISCAL = ? and C.SERIE_NOTA_FISCAL = "
      "? and C.TIPO_TRANSACAO = ? and C.CONTADOR = ?");
  QSqlQuery& q = c.Consulta(c.UltimoCapa, Chave(n));
  if (q.next()) {
    n.CabecalhoExiste = true;
    n.UsuarioNota = q.value(0).toInt();
    n.FatOperacaoOriginal = Num(q.value(1));
    n.Departamento = q.value(2);
    n.DtaDocumento = q.value(3);
    n.DtaEntradaSaida = q.value(4);
    n.Contato = q.value(5).toInt();
    n.Cliente = q.value(6).toInt();
    n.EntregaFutura = Txt(q.value(7));
    n.VendaFutura = Txt(q.value(8));
    n.TipoOS = Txt(q.value(9));
    // Only the first character is kept, as the comparisons that follow are made with single
    // letters such as S, E and D.
    n.Direcao = Txt(q.value(10)).left(1);
    n.Subtipo = Txt(q.value(11)).left(1);
    n.NotaOrdem = Txt(q.value(12));
    n.EmpresaOrigTrans = q.value(13).toInt();
    n.RevendaOrigTrans = q.value(14).toInt();
    n.OperacaoOrigTrans = Num(q.value(15));
    // The highest dealership of the same company registered under the note's client. When there is
    // none the null reads as 0.
    n.RevendaDestino = q.value(16).toInt();
    n.AtualizaDemandaTipo = Txt(q.value(17));
    n.MovInterna = Txt(q.value(18)) == QLatin1String("S");
  }
  q.finish();
  // The check waits until the query is finished. A note without a header is an error (result 3),
  // not a refusal, so nothing of it is posted.
  if (!n.CabecalhoExiste)
    throw EPostagem(QStringLiteral("Nota fiscal [%1/%2] não encontrada.").arg(n.NotaFiscal, 0, 'f', 0).arg(n.Serie));
  if (n.Marca == QLatin1String("SCA")) n.TipoOS = n.TipoOS.left(1);
  // Direction S gives -1 and everything else, an empty direction included, gives 1. Cancelling or
  // excluding then flips it: a sale has -1 under N and +1 under C, while an entry goes from +1 to
  // -1. Direcao must be read before this point.
  n.Sinal = n.Direcao == QLatin1String("S") ? -1 : 1;
  if (n.Operacao != QLatin1String("N")) n.Sinal = -n.Sinal;
  n.SerieInterna = n.Serie == QLatin1String("AJMI");
  // A note may have no department, and then the identification keeps its initial value.
  if (!n.Departamento.isNull())
    n.IdentDepto = Txt(c.Escalar(QStringLiteral("select IDENTIFICACAO from GER_DEPARTAMENTO where EMPRESA = ? and "
                                                "REVENDA = ? and DEPARTAMENTO = ?"),
                                 {n.Empresa, n.Revenda, n.Departamento}));
  n.OrigemContato =
      Txt(c.Escalar(QStringLiteral("select ORIGEM from CAC_CONTATO where EMPRESA = ? and REVENDA = ? and CONTATO = ?"),
                    {n.Empresa, n.Revenda, n.Contato}));
  // The type and subtype of the operation this note refers to, found through its FATOPERACAO in
  // the same company and dealership. With a reference of 0, or no such header, TipoRef and
  // SubtipoRef keep their initial values.
  if (Subtipo(n, "DPR") && n.FatOperacaoOriginal != 0) {
    QSqlQuery& r = c.Consulta(QStringLiteral("select T.TIPO, T.SUBTIPO_TRANSACAO from FAT_MOVIMENTO_CAPA C join "
                                             "FAT_TIPO_TRANSACAO T on T.TIPO_TRANSACAO = C.TIPO_TRANSACAO where "
                                             "C.EMPRESA = ? and C.REVENDA = ? and C.FATOPERACAO = ?"),
                              {n.Empresa, n.Revenda, n.FatOperacaoOriginal});
    if (r.next()) {
      n.TipoRef = Txt(r.value(0)).left(1);
      n.SubtipoRef = Txt(r.value(1)).left(1);
    }
    r.finish();
  }
  // This flag makes PostaNota number and write a boutique document before it posts the lines.
  n.Boutique = Txt(c.Escalar(QStringLiteral("select CONTATO_BOUTIQUE from OFI_ATENDIMENTO where EMPRESA = ? and "
                                            "REVENDA = ? and CONTATO = ?"),
                             {n.Empresa, n.Revenda, n.Contato})) == QLatin1String("S");
}

namespace {

// The vehicle and service order of the note's contact (its Honda revision orders first), and the
// vehicle's record of the note.
void VeiculoContato(TComandosNota& c, TNotaPostagem& n) {
  const QVariantList chave{n.Empresa, n.Revenda, n.Contato};
  // The column name is one of two literals and goes into the text with arg, because a column
  // cannot be bound. CONTATO is used only when no order carries this contact in the Honda column.
  QString campo = QStringLiteral("CONTATO_NFREVISAO_HONDA");
  if (!c.Existe(QStringLiteral("select 1 from OFI_ORDEM_SERVICO where EMPRESA = ? and REVENDA = ? and "
                               "CONTATO_NFREVISAO_HONDA = ?"),
                chave))
    campo = QStringLiteral("CONTATO");
  // The attendance is joined through the order's own CONTATO, even when the order was found by the
  // Honda column. With several orders the ordering makes the lowest NRO_OS the one taken.
  QSqlQuery& q = c.Consulta(
      QStringLiteral("select A.CHASSI, O.NRO_OS from OFI_ORDEM_SERVICO O join OFI_ATENDIMENTO A on A.EMPRESA = "
                     "O.EMPRESA and A.REVENDA = O.REVENDA and A.CONTATO = O.CONTATO where O.EMPRESA = ? and O.REVENDA "
                     "= ? and O.%1 = ? order by O.NRO_OS")
          .arg(campo),
      chave);
  if (q.next()) {
    const QString chassi = Txt(q.value(0));
    const int os = q.value(1).toInt();
    // Chassis and order number are accepted only as a pair. If either is absent n is left as it
    // was, and no later order is tried.
    if (!chassi.isEmpty() && os > 0) {
      n.Chassi = chassi;
      n.NroOS = os;
    }
  }
  q.finish();
  if (!n.Chassi.isEmpty()) {
    // The same list feeds the test and the insert, so the conditions of the one and the columns of
    // the other must keep the same order: chassis, the six key values of the note, service order.
    const QVariantList ficha = QVariantList{n.Chassi} + Chave(n) + QVariantList{n.NroOS};
    // Posting, cancelling and excluding a note all pass here, so the test keeps the same record
    // from being inserted again by a later operation.
    if (!c.Existe(
            QStringLiteral("select 1 from OFI_FICHA_MOVIMENTO where CHASSI = ? and EMPRESA = ? and REVENDA = ? and "
                           "NUMERO_NOTA_FISCAL = ? and SERIE_NOTA_FISCAL = ? and TIPO_TRANSACAO = ? and CONTADOR "
                           "= ? and NRO_OS = ?"),
            ficha))
      c.Executa(QStringLiteral("insert into OFI_FICHA_MOVIMENTO (CHASSI, EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                               "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, NRO_OS) values (?, ?, ?, ?, ?, ?, ?, ?)"),
                ficha);
  }
}

}  // namespace

void TdmPecaServer::ContatoVeiculo(TComandosNota& c, TNotaPostagem& n) {
  // The vehicle step needs a contact, while the sellers below do not, so the two tests stay
  // independent.
  if (n.Contato > 0) VeiculoContato(c, n);
  // A return's sellers are those of the operation it returns, whether or not it has a contact.
  if (n.Subtipo == QLatin1String("D")) {
    // The old sellers go first, so posting again does not add to them. An exclusion stops at this
    // delete and leaves the note with no sellers.
    c.Executa(QStringLiteral("delete from FAT_NOTAS_VENDEDOR") + kChaveNota, Chave(n));
    // The first six values are this note's key, selected as constants for the new rows; the last
    // three find the returned operation. Several headers can share that operation, so distinct
    // prevents a seller from being copied twice, and headers without a goods total are left out.
    if (n.Operacao != QLatin1String("E"))
      c.Executa(QStringLiteral("insert into FAT_NOTAS_VENDEDOR (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                               "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, VENDEDOR, TIPO_VENDEDOR) select distinct "
                               "?, ?, ?, ?, ?, ?, V.VENDEDOR, V.TIPO_VENDEDOR from FAT_NOTAS_VENDEDOR V join "
                               "FAT_MOVIMENTO_CAPA C on C.EMPRESA = V.EMPRESA and C.REVENDA = V.REVENDA and "
                               "C.NUMERO_NOTA_FISCAL = V.NUMERO_NOTA_FISCAL and C.SERIE_NOTA_FISCAL = "
                               "V.SERIE_NOTA_FISCAL and C.TIPO_TRANSACAO = V.TIPO_TRANSACAO and C.CONTADOR = "
                               "V.CONTADOR where C.EMPRESA = ? and C.REVENDA = ? and C.FATOPERACAO = ? and "
                               "C.TOT_MERCADORIA > 0"),
                Chave(n) + QVariantList{n.Empresa, n.Revenda, n.FatOperacaoOriginal});
  }
}

// Runs the stages in a fixed order over the shared n. The header must come before the contact
// step, which reads Contato and Subtipo, and before every test of direction or sign. It returns 0,
// or the first nonzero result of a line; errors pass through as exceptions.
int TdmPecaServer::PostaNota(TComandosNota& c, TNotaPostagem& n) {
  LeConfiguracoes(c, n);
  LeCabecalho(c, n);
  ContatoVeiculo(c, n);
  n.GarantiaTerceiros = Aplicacao && Aplicacao->UtilizaGarantiaRemessaPertencenteTerceiro();
  // ATENDE_BALCAO is compared with the note's contact. One committed item is enough to set the
  // flag for the whole note.
  n.BalcaoComprometido = c.Existe(QStringLiteral("select 1 from PEC_PECA_BALCAO where EMPRESA = ? and REVENDA = ? and "
                                                 "ATENDE_BALCAO = ? and COMPROMETIDO = 'S'"),
                                  {n.Empresa, n.Revenda, n.Contato});
  // The brand of the note's dealership, kept apart from n.Marca, which is that of the session.
  n.MarcaRevenda = Txt(c.Escalar(QStringLiteral("select MARCA from GER_REVENDA where EMPRESA = ? and REVENDA = ?"),
                                 {n.Empresa, n.Revenda}));
  {
    QDate banco;
    // A text that cannot be parsed becomes TDateTime 0, which is 30 December 1899. The year test
    // below catches that value and asks the database instead, as it does when dmGeralServer is
    // null.
    if (dmGeralServer) banco = DateTimeToQDate(StrToDateTimeDef(dmGeralServer->DataBD(), 0));
    if (!banco.isValid() || banco.year() < 1900)
      banco = c.Escalar(QStringLiteral("select cast(current_timestamp as date) from RDB$DATABASE")).toDate();
    n.DataBanco = banco;
  }
  // The pending orders of an exclusion are handled before the lines are posted, whereas those of
  // an entry wait until the lines are done.
  if (n.Operacao == QLatin1String("E") && n.AtualizaPendente) PendentesExclusao(c, n);
  if (n.Boutique) {
    // The number must be in n before the header is inserted, since both boutique inserts take it
    // from there. It is drawn for the session's company and dealership, the same pair those
    // inserts write.
    n.DocumentoBoutique = ProximoNumeroTranPecas(c, n.EmpresaSessao, n.RevendaSessao,
                                                 QStringLiteral("PEC_BOUTIQUE_CAPA"), QStringLiteral("DOCUMENTO"));
    const bool cancela = n.Operacao == QLatin1String("C");
    InsereCapaBoutique(c, (cancela ? QStringLiteral("CANCELAMENTO DE NOTA BOUTIQUE - CONTATO: ")
                                   : QStringLiteral("VENDA DA BOUTIQUE - CONTATO: ")) +
                              QString::number(n.Contato),
                       cancela ? QStringLiteral("E") : QStringLiteral("S"), n);
  }
  // The FCI lots of one call lie one minute apart, from the session's date and server time.
  n.DataFCI = DateTimeToQDateTime(Aplicacao ? Aplicacao->DataHora(false, true) : n.Processamento);

  // Stored in c for the error log, like the header's text. The ordering brings the lines of one
  // item together, then those of one order, and the list keeps that sequence for the posting.
  c.UltimoItens = QStringLiteral(
      "select I.ATUALIZA_DEMANDA, TL.ATUALIZA_DEMANDA_TRANSF, I.BASE_ICMS_RETIDO_UNITARIO_AUX, "
      "I.VAL_ICMS_RETIDO_UNITARIO_AUX, I.CONFERENCIA, I.ORDEM, I.ITEM_ESTOQUE, I.ITEM_ESTOQUE_RECEB_TRANSF, I.PEDIDO, "
      "I.REVENDA_PEDIDO, I.QUANTIDADE, I.VAL_BASE_ICM_RETIDO, I.VAL_ICMS_RETIDO, I.VAL_CUSTO_MEDIO, "
      "I.VAL_CUSTO_MEDIO_SEM_ICMSRET, I.VAL_DESCONTO, I.VAL_TOTAL_NOTA_ITEM, I.CLIENTE_ARMAZEM, I.CODIGO_FCI, "
      "I.PRC_IMPORTACAO_CI, I.QTDE_CADA_FCI, I.VAL_IPI, I.VALOR_ICMSRET_ARECOLHER, I.VAL_FRETE_PF, I.REVENDA from "
      "FAT_MOVIMENTO_ITEM I left join FAT_TIPO_TRANSACAO TL on TL.TIPO_TRANSACAO = I.TIPO_TRANSACAO where I.EMPRESA = "
      "? and I.REVENDA = ? and I.NUMERO_NOTA_FISCAL = ? and I.SERIE_NOTA_FISCAL = ? and I.TIPO_TRANSACAO = ? and "
      "I.CONTADOR = ? order by I.ITEM_ESTOQUE, I.PEDIDO, I.ORDEM");
  // All lines are read and the query is finished before the first one is posted, because
  // PostaLinha receives the same c and runs its own work through it.
  QList<TLinhaPostagem> linhas;
  {
    QSqlQuery& q = c.Consulta(c.UltimoItens, Chave(n));
    while (q.next()) {
      TLinhaPostagem l;
      l.AtualizaDemanda = Txt(q.value(0));
      l.AtualizaDemandaTransf = Txt(q.value(1));
      l.BaseRetidoAux = Num(q.value(2));
      l.ValRetidoAux = Num(q.value(3));
      l.Conferencia = Txt(q.value(4));
      l.Ordem = q.value(5).toInt();
      // Both fields start with the line's own item. PostaLinha gets the line by reference, and the
      // weekly demand at the end uses ItemProprio rather than Item. The receiving item of a
      // transfer is kept in the same double form.
      l.ItemProprio = l.Item = q.value(6).toInt();
      l.ItemRecebTransfProprio = l.ItemRecebTransf = q.value(7).toInt();
      l.Pedido = q.value(8).isNull() ? QString() : q.value(8).toString();
      l.RevendaPedido = Txt(q.value(9));
      l.Quantidade = Num(q.value(10));
      l.BaseRetido = Num(q.value(11));
      l.ValRetido = Num(q.value(12));
      l.CustoMedio = Num(q.value(13));
      l.CustoMedioSemST = Num(q.value(14));
      l.Desconto = Num(q.value(15));
      l.TotalItem = Num(q.value(16));
      l.ClienteArmazem = q.value(17).toInt();
      l.CodigoFCI = Txt(q.value(18));
      l.PrcImportacao = Txt(q.value(19));
      l.QtdeCadaFCI = Txt(q.value(20));
      l.IPI = Num(q.value(21));
      l.ICMSRetARecolher = Num(q.value(22));
      l.FretePF = Num(q.value(23));
      l.RevendaLinha = q.value(24).toInt();
      linhas.append(l);
    }
    q.finish();
  }
  // The first nonzero result ends the posting. If the second of three lines returns 1, the third
  // is not tried, the closing stages are skipped, and the entry point's savepoint also takes back
  // the first.
  for (TLinhaPostagem& l : linhas) {
    const int r = PostaLinha(c, n, l);
    if (r != 0) return r;
  }
  StatusNota(c, n);
  // The counter is closed only by a normal posting, not by a cancellation or exclusion. An absent
  // part type may arrive as an empty string or as the literal text null, and both count like ST
  // and ATENDIMENTOBALCAO.
  if (n.Operacao == QLatin1String("N") &&
      (n.TipoPeca == QLatin1String("null") || n.TipoPeca.isEmpty() || n.TipoPeca == QLatin1String("ST") ||
       n.TipoPeca == QLatin1String("ATENDIMENTOBALCAO")))
    FechaBalcao(c, n);
  Recalcula(c, n);
  // This comes after Recalcula so that the zeros are the last word on the average cost. The update
  // goes by the note's key and so covers all its items, not just one line; the header's total is
  // cleared only if the note had lines.
  if (n.TerceirosUltimaLinha) {
    c.Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set VAL_CUSTO_MEDIO = 0") + kChaveNota, Chave(n));
    if (!linhas.isEmpty())
      c.Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set TOT_CUSTO_MEDIO = 0") + kChaveNota, Chave(n));
  }
  const QString data = DateToStr(DateTimeFromQDate(n.DtaEntradaSaida.toDate()));
  // Works through the items gathered in n.ItensExclusao, and does nothing when that list is empty.
  for (int item : n.ItensExclusao) AcertaEstoque(n.Empresa, n.Revenda, item, data, false);
  if (n.Direcao == QLatin1String("E") && n.Operacao == QLatin1String("N") && n.AtualizaPendente)
    PendentesEntrada(c, n);
  // Toyota weekly demand of a cancelled sale.
  if (n.Marca == QLatin1String("TOYO") && n.Operacao == QLatin1String("C") && n.Direcao == QLatin1String("S") &&
      n.AtualizaDemandaTipo == QLatin1String("S")) {
    // A date with no row in the calendar table gives an invalid value, and the demand is then left
    // alone.
    const QVariant semana =
        c.Escalar(QStringLiteral("select SEMANA from TOY_DATA_SEMANA where DATA = ?"), {n.DtaEntradaSaida});
    if (semana.isValid() && semana.toInt() >= 0) {
      // The key is year times 100 plus week: week 7 of a note dated in 2024 gives 7 + 202400 =
      // 202407.
      const int chave = semana.toInt() + n.DtaEntradaSaida.toDate().year() * 100;
      // Each line takes its rounded quantity from the demand and 1 from the frequency. An item on
      // two lines, of 3 and 2 pieces, loses 5 and 2. An update that finds no row for the week
      // changes nothing and creates none.
      for (const TLinhaPostagem& l : linhas)
        c.Executa(QStringLiteral("update TOY_DEMANDA_SEMANA set DEMANDA = DEMANDA - ?, FREQUENCIA = FREQUENCIA - 1 "
                                 "where EMPRESA = ? and REVENDA = ? and ITEM_ESTOQUE = ? and ANO_SEMANA = ?"),
                  {R2(l.Quantidade), n.Empresa, n.Revenda, l.ItemProprio, chave});
    }
  }
  // Only this 0 lets the entry point release the savepoint and commit a transaction of its own.
  return 0;
}
