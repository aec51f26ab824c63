// The posting of a parts invoice into stock, its cancellation and its exclusion.
//
// Every statement runs on the caller's connection and transaction, with its values bound. The
// routine opens a savepoint before it touches anything: a refusal (results 1 and 2) or an error
// (result 3) goes back to it, so that the note's tables are left as they were and the caller's
// transaction stays open for the caller to decide; a success releases it. A caller that has no
// transaction open gets one of the posting's own, committed on success and rolled back otherwise.
#include <QLoggingCategory>
#include <QSet>
#include <cmath>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeralServer.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "parts/ComandosNota.h"
#include "parts/dmPecaServer.h"
#include "platform/data/SQLConnection.h"
#include "platform/rtl/SysUtils.h"
#include "util/QelUtils.h"

Q_DECLARE_LOGGING_CATEGORY(lcPecaServer)

// What a posting knows of its note, derived once before the lines (the names of the routine).
struct TNotaPostagem {
  // Arguments.
  int Empresa = 0, Revenda = 0, Contador = 0;
  double NotaFiscal = 0;
  QString Serie, Transacao, Operacao, TipoPeca;
  bool Terceiros = false;
  TDateTime Processamento = 0;
  // Session.
  int EmpresaSessao = 0, RevendaSessao = 0, Usuario = 0;
  QString Marca, TipoMarca;
  // Settings.
  bool Compromete = false, AtualizaPendente = false, UltAquisicao = false, UltAquisicaoICMS = false,
       UltAquisicaoFrete = false, ParametroExiste = false;
  QString MaisDeUmaTributacao, NovaGarantia = QStringLiteral("N");
  bool RecompraGM = false, RecompraMBB = false, PedidoCummins = false, Cumpas = false;
  QString TabelaCummins = QStringLiteral("CUM_PARTNET"), ColunaCummins = QStringLiteral("QTD_CONTROLE_SALDO_ITENS"),
          ColunaConferencia = QStringLiteral("QTD_CONFERENCIA");
  // Header.
  bool CabecalhoExiste = false;
  int UsuarioNota = 0, Contato = 0, Cliente = 0, RevendaDestino = 0, EmpresaOrigTrans = 0, RevendaOrigTrans = 0;
  double FatOperacaoOriginal = 0, OperacaoOrigTrans = 0;
  QVariant Departamento, DtaDocumento, DtaEntradaSaida;
  QString EntregaFutura, VendaFutura, TipoOS, NotaOrdem, AtualizaDemandaTipo;
  QString Direcao, Subtipo;
  int Sinal = 1;  // +1 the stock sign " + ", -1 " - "
  bool MovInterna = false, SerieInterna = false, Boutique = false;
  QString IdentDepto, OrigemContato, TipoRef, SubtipoRef;
  QString Chassi;
  int NroOS = 0;
  // Lists and sums of the call.
  QList<int> ItensExclusao;
  QSet<int> ItensDemanda;
  double SomaCusto = 0, SomaCustoSemST = 0;
  bool TerceirosUltimaLinha = false;
  bool AvaliouTerceiros = false;
  int DocumentoBoutique = 0;
  QDateTime DataFCI;
  QDate DataBanco;
  int ItemAnterior = -1;
  QString PedidoAnterior;
  QString PedidoUltimaEntrada;
  // Read once a note: settings the lines do not change.
  bool GarantiaTerceiros = false;
  bool BalcaoComprometido = false;
  bool OrcamentosFechados = false;
  bool OrdensCumminsCanceladas = false;
  QDateTime DataMensagem;  // time of the last internal message sent by the posting
  QString MarcaRevenda;
};

// One line of the note, with the values the phases derive.
struct TLinhaPostagem {
  QString AtualizaDemanda, AtualizaDemandaTransf, Conferencia, Pedido, RevendaPedido, CodigoFCI, PrcImportacao,
      QtdeCadaFCI;
  int Ordem = 0, ItemProprio = 0, ItemRecebTransfProprio = 0, Item = 0, ItemRecebTransf = 0, ClienteArmazem = 0;
  double Quantidade = 0, BaseRetido = 0, ValRetido = 0, BaseRetidoAux = 0, ValRetidoAux = 0, CustoMedio = 0,
         CustoMedioSemST = 0, Desconto = 0, TotalItem = 0, IPI = 0, ICMSRetARecolher = 0, FretePF = 0;
  int RevendaLinha = 0;
  // Derived.
  double CustoEstoqueTotal = 0, ValorCusto = 0, ValorCustoSemST = 0, RetidoBase = 0, RetidoValor = 0, CustoUnitario = 0,
         QtdConferencia = 0, QtdCompromete = 0;
  bool PedidoPendente = false;
  bool UltimaCompra = false;
  // The order line's received sum before this line's receipt (arrival of pending items).
  double SomaRecebida = 0;
  // Renault warranty order of the line (new warranty process only).
  int TipoPedidoRenault = 0, ContatoGarantia = 0, SolicitacaoGarantia = 0, LancamentoGarantia = 0,
      OSGarantia = 0, IndTotGarantia = 1;
  QString SemEstoque, TipoDescontoGarantia, TipoServicoGarantia;
  double QtdGarantia = 0, ValDescontoGarantia = 0, PerDescontoGarantia = 0, ValUnitarioGarantia = 0;
  QVariant VendedorGarantia;
  double ValorUnitario = 0;
};

namespace {

const QString kOnde = QStringLiteral(" where EMPRESA = ? and REVENDA = ? and ITEM_ESTOQUE = ?");
const QString kChaveNota = QStringLiteral(
    " where EMPRESA = ? and REVENDA = ? and NUMERO_NOTA_FISCAL = ? and SERIE_NOTA_FISCAL = ? and TIPO_TRANSACAO = ? "
    "and CONTADOR = ?");

QVariantList Chave(const TNotaPostagem& n) {
  return {n.Empresa, n.Revenda, n.NotaFiscal, n.Serie, n.Transacao, n.Contador};
}
QVariantList Item(const TNotaPostagem& n, int item) { return {n.Empresa, n.Revenda, item}; }

bool Subtipo(const TNotaPostagem& n, const char* letras) {
  return n.Subtipo.size() == 1 && QByteArray(letras).contains(n.Subtipo.at(0).toLatin1());
}

double R2(double v) { return ArredondaValor(-2, v); }
// Halves away from zero, as the unit values of a purchase are rounded.
double R2Longe(double v) { return std::round(v * 100.0 + (v >= 0 ? 1e-9 : -1e-9)) / 100.0; }

// An exception whose message is the text the posting reports.
class EPostagem : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace

// ============================================================================================
// Entry point
// ============================================================================================

int TdmPecaServer::Transaciona_Nota_Fiscal(TSQLConnection* conexao, int Empresa, int Revenda, double NotaFiscal,
                                           const QString& SerieNotaFiscal, const QString& Transacao, int Contador,
                                           const QString& /*BancoDados*/, const QString& Operacao,
                                           const QString& Dta_Processamento, const QString& TipoPeca,
                                           bool AProcessaEstoqueTerceiros) {
  FsPbMensagemTran.clear();
  FComandosUltimaPostagem = 0;
  std::unique_ptr<TComandosNota> c;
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
    n.Operacao = Operacao.trimmed().toUpper();
    n.TipoPeca = TipoPeca;
    n.Terceiros = AProcessaEstoqueTerceiros;
    if (!TryStrToDateTime(Dta_Processamento, n.Processamento))
      throw EPostagem(QStringLiteral("Data de processamento inválida [%1].").arg(Dta_Processamento));
    if (n.Operacao != QLatin1String("N") && n.Operacao != QLatin1String("C") && n.Operacao != QLatin1String("E"))
      throw EPostagem(QStringLiteral("Operação inválida [%1].").arg(Operacao));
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
    resultado = PostaNota(*c, n);
  } catch (const std::exception& e) {
    FsPbMensagemTran = QString::fromUtf8(e.what());
    resultado = 3;
    if (c)
      GravaArquivoIntegraPecas(QStringLiteral("cdsTrNF01: ") + c->UltimoCapa + QStringLiteral("\r\nsdsTrNF02: ") +
                               c->UltimoItens + QStringLiteral("\r\nsdsTrNF03: ") + c->UltimoAtualiza);
  }
  if (ponto) {
    try {
      c->Comando(resultado == 0 ? QStringLiteral("release savepoint POSTA_NOTA_PECAS")
                                : QStringLiteral("rollback to savepoint POSTA_NOTA_PECAS"));
    } catch (const std::exception& e) {
      qCWarning(lcPecaServer) << "savepoint of the posting:" << e.what();
      if (resultado == 0) {
        FsPbMensagemTran = QString::fromUtf8(e.what());
        resultado = 3;
      }
    }
  }
  if (propria) {
    try {
      if (resultado == 0)
        conexao->Commit();
      else
        conexao->Rollback();
    } catch (const std::exception& e) {
      if (resultado == 0) {
        FsPbMensagemTran = QString::fromUtf8(e.what());
        resultado = 3;
      }
      if (conexao->InTransaction()) conexao->Rollback();
    }
  }
  if (c) FComandosUltimaPostagem = c->Contador();
  return resultado;
}

// ============================================================================================
// Frame
// ============================================================================================

void TdmPecaServer::LeConfiguracoes(TComandosNota& c, TNotaPostagem& n) {
  const QVariantList saida{n.Empresa, n.Revenda, n.NotaFiscal, n.Serie, n.Transacao, n.Contador};
  const QString ondeSaida = QStringLiteral(
      " where EMPRESA = ? and REVENDA = ? and NUMERO_NOTA_SAIDA = ? and SERIE_NOTA_SAIDA = ? and "
      "TIPO_TRANSACAO_SAIDA = ? and CONTADOR_SAIDA = ?");
  n.RecompraGM = c.Existe(QStringLiteral("select 1 from GMC_RECOMPRA") + ondeSaida, saida);
  n.RecompraMBB = c.Existe(QStringLiteral("select 1 from MBB_RECOMPRA") + ondeSaida, saida);
  // The Cummins process is asked by the note's whole key.
  if (VerificaSeNotaCumpas(c.Conexao(), n.Empresa, n.Revenda, n.NotaFiscal, n.Serie, n.Transacao, n.Contador)) {
    n.TabelaCummins = QStringLiteral("CUM_CUMPAS_PEDIDO_ITENS");
    n.ColunaCummins = QStringLiteral("QTD_CTRL_SALDO_ITENS_CUMPAS");
    n.Cumpas = true;
  }
  n.PedidoCummins = c.Existe(QStringLiteral("select PEDIDO from %1").arg(n.TabelaCummins) + ondeSaida, saida);
  if (!n.PedidoCummins) n.Cumpas = false;
  if (n.PedidoCummins &&
      Num(c.Escalar(
          QStringLiteral("select %1 from CUM_PARAMETRO where EMPRESA = ? and REVENDA = ?").arg(n.ColunaCummins),
          {n.EmpresaSessao, n.RevendaSessao})) == 1)
    n.ColunaConferencia = QStringLiteral("QTD_COMPROMETIDA");

  QSqlQuery& p = c.Consulta(QStringLiteral("select COMPROMETE_ITEM_PENDENTE, PECA_MAIS_DE_UMA_TRIBUTACAO, "
                                           "CON_TEL_CON_VAL_ULT_AQUISICAO, CON_ICMS_RET_REC_ULT_AQUISICAO, "
                                           "CON_FRET_POR_FOR_ULT_AQUISICAO from PEC_PARAMETRO where EMPRESA = ? and "
                                           "REVENDA = ?"),
                            {n.Empresa, n.Revenda});
  if (p.next()) {
    n.ParametroExiste = true;
    n.Compromete = Txt(p.value(0)) == QLatin1String("S");
    n.MaisDeUmaTributacao = Txt(p.value(1));
    n.UltAquisicao = Txt(p.value(2)) == QLatin1String("S");
    n.UltAquisicaoICMS = Txt(p.value(3)) == QLatin1String("S");
    n.UltAquisicaoFrete = Txt(p.value(4)) == QLatin1String("S");
  }
  p.finish();
  n.AtualizaPendente = Txt(c.Escalar(QStringLiteral("select ATUALIZAR_ITEM_PENDENTE from OFI_PARAMETRO where EMPRESA "
                                                    "= ? and REVENDA = ?"),
                                     {n.Empresa, n.Revenda})) == QLatin1String("S");
  if (n.Marca == QLatin1String("RENA"))
    n.NovaGarantia = Txt(c.Escalar(QStringLiteral("select NOVA_GARANTIA from REN_PARAMETRO where EMPRESA = ? and "
                                                  "REVENDA = ?"),
                                   {n.Empresa, n.Revenda}));
}

void TdmPecaServer::LeCabecalho(TComandosNota& c, TNotaPostagem& n) {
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
    n.Direcao = Txt(q.value(10)).left(1);
    n.Subtipo = Txt(q.value(11)).left(1);
    n.NotaOrdem = Txt(q.value(12));
    n.EmpresaOrigTrans = q.value(13).toInt();
    n.RevendaOrigTrans = q.value(14).toInt();
    n.OperacaoOrigTrans = Num(q.value(15));
    n.RevendaDestino = q.value(16).toInt();
    n.AtualizaDemandaTipo = Txt(q.value(17));
    n.MovInterna = Txt(q.value(18)) == QLatin1String("S");
  }
  q.finish();
  if (!n.CabecalhoExiste)
    throw EPostagem(QStringLiteral("Nota fiscal [%1/%2] não encontrada.").arg(n.NotaFiscal, 0, 'f', 0).arg(n.Serie));
  if (n.Marca == QLatin1String("SCA")) n.TipoOS = n.TipoOS.left(1);
  n.Sinal = n.Direcao == QLatin1String("S") ? -1 : 1;
  if (n.Operacao != QLatin1String("N")) n.Sinal = -n.Sinal;
  n.SerieInterna = n.Serie == QLatin1String("AJMI");
  if (!n.Departamento.isNull())
    n.IdentDepto = Txt(c.Escalar(QStringLiteral("select IDENTIFICACAO from GER_DEPARTAMENTO where EMPRESA = ? and "
                                                "REVENDA = ? and DEPARTAMENTO = ?"),
                                 {n.Empresa, n.Revenda, n.Departamento}));
  n.OrigemContato =
      Txt(c.Escalar(QStringLiteral("select ORIGEM from CAC_CONTATO where EMPRESA = ? and REVENDA = ? and CONTATO = ?"),
                    {n.Empresa, n.Revenda, n.Contato}));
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
  n.Boutique = Txt(c.Escalar(QStringLiteral("select CONTATO_BOUTIQUE from OFI_ATENDIMENTO where EMPRESA = ? and "
                                            "REVENDA = ? and CONTATO = ?"),
                             {n.Empresa, n.Revenda, n.Contato})) == QLatin1String("S");
}

void TdmPecaServer::ContatoVeiculo(TComandosNota& c, TNotaPostagem& n) {
  if (n.Contato <= 0) return;
  const QVariantList chave{n.Empresa, n.Revenda, n.Contato};
  // The orders of the contact (its Honda revision orders first), and their vehicle.
  QString campo = QStringLiteral("CONTATO_NFREVISAO_HONDA");
  if (!c.Existe(QStringLiteral("select 1 from OFI_ORDEM_SERVICO where EMPRESA = ? and REVENDA = ? and "
                               "CONTATO_NFREVISAO_HONDA = ?"),
                chave))
    campo = QStringLiteral("CONTATO");
  QSqlQuery& q = c.Consulta(
      QStringLiteral("select A.CHASSI, O.NRO_OS from OFI_ORDEM_SERVICO O join OFI_ATENDIMENTO A on A.EMPRESA = "
                     "O.EMPRESA and A.REVENDA = O.REVENDA and A.CONTATO = O.CONTATO where O.EMPRESA = ? and O.REVENDA "
                     "= ? and O.%1 = ? order by O.NRO_OS")
          .arg(campo),
      chave);
  if (q.next()) {
    const QString chassi = Txt(q.value(0));
    const int os = q.value(1).toInt();
    if (!chassi.isEmpty() && os > 0) {
      n.Chassi = chassi;
      n.NroOS = os;
    }
  }
  q.finish();
  if (!n.Chassi.isEmpty()) {
    const QVariantList ficha = QVariantList{n.Chassi} + Chave(n) + QVariantList{n.NroOS};
    if (!c.Existe(
            QStringLiteral("select 1 from OFI_FICHA_MOVIMENTO where CHASSI = ? and EMPRESA = ? and REVENDA = ? and "
                           "NUMERO_NOTA_FISCAL = ? and SERIE_NOTA_FISCAL = ? and TIPO_TRANSACAO = ? and CONTADOR "
                           "= ? and NRO_OS = ?"),
            ficha))
      c.Executa(QStringLiteral("insert into OFI_FICHA_MOVIMENTO (CHASSI, EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                               "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, NRO_OS) values (?, ?, ?, ?, ?, ?, ?, ?)"),
                ficha);
  }
  if (n.Subtipo == QLatin1String("D")) {
    c.Executa(QStringLiteral("delete from FAT_NOTAS_VENDEDOR") + kChaveNota, Chave(n));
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

int TdmPecaServer::PostaNota(TComandosNota& c, TNotaPostagem& n) {
  LeConfiguracoes(c, n);
  LeCabecalho(c, n);
  ContatoVeiculo(c, n);
  n.GarantiaTerceiros = Aplicacao && Aplicacao->UtilizaGarantiaRemessaPertencenteTerceiro();
  n.BalcaoComprometido = c.Existe(QStringLiteral("select 1 from PEC_PECA_BALCAO where EMPRESA = ? and REVENDA = ? and "
                                                 "ATENDE_BALCAO = ? and COMPROMETIDO = 'S'"),
                                  {n.Empresa, n.Revenda, n.Contato});
  n.MarcaRevenda = Txt(c.Escalar(QStringLiteral("select MARCA from GER_REVENDA where EMPRESA = ? and REVENDA = ?"),
                                 {n.Empresa, n.Revenda}));
  {
    QDate banco;
    if (dmGeralServer) banco = DateTimeToQDate(StrToDateTimeDef(dmGeralServer->DataBD(), 0));
    if (!banco.isValid() || banco.year() < 1900)
      banco = c.Escalar(QStringLiteral("select cast(current_timestamp as date) from RDB$DATABASE")).toDate();
    n.DataBanco = banco;
  }
  if (n.Operacao == QLatin1String("E") && n.AtualizaPendente) PendentesExclusao(c, n);
  if (n.Boutique) {
    n.DocumentoBoutique =
        dmGeralServer
            ? dmGeralServer->BuscaProximoNumeroTran(c.Conexao(), n.EmpresaSessao, n.RevendaSessao,
                                                    QStringLiteral("PEC_BOUTIQUE_CAPA"), QStringLiteral("DOCUMENTO"), 1)
            : c.Escalar(QStringLiteral("select coalesce(max(DOCUMENTO), 0) + 1 from PEC_BOUTIQUE_CAPA where "
                                       "EMPRESA = ? and REVENDA = ?"),
                        {n.EmpresaSessao, n.RevendaSessao})
                  .toInt();
    const bool cancela = n.Operacao == QLatin1String("C");
    InsereCapaBoutique(c, (cancela ? QStringLiteral("CANCELAMENTO DE NOTA BOUTIQUE - CONTATO: ")
                                   : QStringLiteral("VENDA DA BOUTIQUE - CONTATO: ")) +
                              QString::number(n.Contato),
                       cancela ? QStringLiteral("E") : QStringLiteral("S"), n);
  }
  // The FCI lots of one call lie one minute apart, from the session's date and server time.
  n.DataFCI = DateTimeToQDateTime(Aplicacao ? Aplicacao->DataHora(false, true) : n.Processamento);

  c.UltimoItens = QStringLiteral(
      "select I.ATUALIZA_DEMANDA, TL.ATUALIZA_DEMANDA_TRANSF, I.BASE_ICMS_RETIDO_UNITARIO_AUX, "
      "I.VAL_ICMS_RETIDO_UNITARIO_AUX, I.CONFERENCIA, I.ORDEM, I.ITEM_ESTOQUE, I.ITEM_ESTOQUE_RECEB_TRANSF, I.PEDIDO, "
      "I.REVENDA_PEDIDO, I.QUANTIDADE, I.VAL_BASE_ICM_RETIDO, I.VAL_ICMS_RETIDO, I.VAL_CUSTO_MEDIO, "
      "I.VAL_CUSTO_MEDIO_SEM_ICMSRET, I.VAL_DESCONTO, I.VAL_TOTAL_NOTA_ITEM, I.CLIENTE_ARMAZEM, I.CODIGO_FCI, "
      "I.PRC_IMPORTACAO_CI, I.QTDE_CADA_FCI, I.VAL_IPI, I.VALOR_ICMSRET_ARECOLHER, I.VAL_FRETE_PF, I.REVENDA from "
      "FAT_MOVIMENTO_ITEM I left join FAT_TIPO_TRANSACAO TL on TL.TIPO_TRANSACAO = I.TIPO_TRANSACAO where I.EMPRESA = "
      "? and I.REVENDA = ? and I.NUMERO_NOTA_FISCAL = ? and I.SERIE_NOTA_FISCAL = ? and I.TIPO_TRANSACAO = ? and "
      "I.CONTADOR = ? order by I.ITEM_ESTOQUE, I.PEDIDO, I.ORDEM");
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
  for (TLinhaPostagem& l : linhas) {
    const int r = PostaLinha(c, n, l);
    if (r != 0) return r;
  }
  StatusNota(c, n);
  if (n.Operacao == QLatin1String("N") &&
      (n.TipoPeca == QLatin1String("null") || n.TipoPeca.isEmpty() || n.TipoPeca == QLatin1String("ST") ||
       n.TipoPeca == QLatin1String("ATENDIMENTOBALCAO")))
    FechaBalcao(c, n);
  Recalcula(c, n);
  if (n.TerceirosUltimaLinha) {
    c.Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set VAL_CUSTO_MEDIO = 0") + kChaveNota, Chave(n));
    if (!linhas.isEmpty())
      c.Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set TOT_CUSTO_MEDIO = 0") + kChaveNota, Chave(n));
  }
  const QString data = DateToStr(DateTimeFromQDate(n.DtaEntradaSaida.toDate()));
  for (int item : n.ItensExclusao) AcertaEstoque(n.Empresa, n.Revenda, item, data, false);
  if (n.Direcao == QLatin1String("E") && n.Operacao == QLatin1String("N") && n.AtualizaPendente)
    PendentesEntrada(c, n);
  // Toyota weekly demand of a cancelled sale.
  if (n.Marca == QLatin1String("TOYO") && n.Operacao == QLatin1String("C") && n.Direcao == QLatin1String("S") &&
      n.AtualizaDemandaTipo == QLatin1String("S")) {
    const QVariant semana =
        c.Escalar(QStringLiteral("select SEMANA from TOY_DATA_SEMANA where DATA = ?"), {n.DtaEntradaSaida});
    if (semana.isValid() && semana.toInt() >= 0) {
      const int chave = semana.toInt() + n.DtaEntradaSaida.toDate().year() * 100;
      for (const TLinhaPostagem& l : linhas)
        c.Executa(QStringLiteral("update TOY_DEMANDA_SEMANA set DEMANDA = DEMANDA - ?, FREQUENCIA = FREQUENCIA - 1 "
                                 "where EMPRESA = ? and REVENDA = ? and ITEM_ESTOQUE = ? and ANO_SEMANA = ?"),
                  {R2(l.Quantidade), n.Empresa, n.Revenda, l.ItemProprio, chave});
    }
  }
  return 0;
}

// ============================================================================================
// One line
// ============================================================================================

int TdmPecaServer::PostaLinha(TComandosNota& c, TNotaPostagem& n, TLinhaPostagem& l) {
  const int s = n.Sinal;
  const double q = l.Quantidade;
  const bool lanca = n.Operacao == QLatin1String("N");
  const bool entrada = n.Direcao == QLatin1String("E"), saida = n.Direcao == QLatin1String("S");
  if (n.Operacao == QLatin1String("E")) n.ItensExclusao.append(l.ItemProprio);

  // Monthly demand: the first movement of the month of an item clears its counters.
  if (!n.ItensDemanda.contains(l.ItemProprio)) {
    n.ItensDemanda.insert(l.ItemProprio);
    const QDate proc = DateTimeToQDate(n.Processamento);
    if (proc.month() == n.DataBanco.month()) {
      const QDate ini(proc.year(), proc.month(), 1);
      const QDate fim = ini.addMonths(1).addDays(-1);
      // One statement: rows already at zero, and items with another final note of the month, are
      // left alone.
      c.Executa(
          QStringLiteral("update PEC_ITEM_REVENDA R set DEMANDA_BALCAO = 0, DEMANDA_OFICINA = 0, "
                         "DEMANDA_TELEMARK = 0, OCORRENCIA_VENDAS = 0, DEMANDA_MES = 0 where R.EMPRESA = ? and "
                         "R.REVENDA = ? and R.ITEM_ESTOQUE = ? and (coalesce(R.DEMANDA_BALCAO, 0) <> 0 or "
                         "coalesce(R.DEMANDA_OFICINA, 0) <> 0 or coalesce(R.DEMANDA_TELEMARK, 0) <> 0 or "
                         "coalesce(R.OCORRENCIA_VENDAS, 0) <> 0 or coalesce(R.DEMANDA_MES, 0) <> 0) and not exists "
                         "(select 1 from FAT_MOVIMENTO_ITEM I join FAT_MOVIMENTO_CAPA C on C.EMPRESA = I.EMPRESA "
                         "and C.REVENDA = I.REVENDA and C.NUMERO_NOTA_FISCAL = I.NUMERO_NOTA_FISCAL and "
                         "C.SERIE_NOTA_FISCAL = I.SERIE_NOTA_FISCAL and C.TIPO_TRANSACAO = I.TIPO_TRANSACAO and "
                         "C.CONTADOR = I.CONTADOR where I.EMPRESA = R.EMPRESA and I.REVENDA = R.REVENDA and "
                         "I.ITEM_ESTOQUE = R.ITEM_ESTOQUE and C.STATUS = 'F' and C.DTA_ENTRADA_SAIDA between ? "
                         "and ? and C.NUMERO_NOTA_FISCAL <> ?)"),
          {n.Empresa, n.Revenda, l.ItemProprio, ini, fim, n.NotaFiscal});
    }
  }

  GarantiaRenault(c, n, l);
  // Item codes through the public-to-stock relation.
  auto relacao = [&](int codigo) {
    const QVariant v = c.Escalar(QStringLiteral("select R.ITEM_ESTOQUE from PEC_ITEM_RELACAO R join PEC_ITEM_ESTOQUE E "
                                                "on E.EMPRESA = R.EMPRESA and E.ITEM_ESTOQUE = R.ITEM_ESTOQUE where "
                                                "R.EMPRESA = ? and R.ITEM_PUBLICO = ?"),
                                 {n.Empresa, codigo});
    return v.isValid() ? v.toInt() : codigo;
  };
  l.Item = relacao(l.ItemProprio);
  if (l.ItemRecebTransf > 0) l.ItemRecebTransf = relacao(l.ItemRecebTransf);
  const QVariantList item = Item(n, l.Item);

  // An exit that takes the whole stock takes the whole stock value.
  if (saida && lanca) {
    QSqlQuery& e = c.Consulta(QStringLiteral("select QTD_CONTABIL, VAL_ESTOQUE from PEC_ITEM_REVENDA") + kOnde,
                              {n.Empresa, l.RevendaLinha ? l.RevendaLinha : n.Revenda, l.ItemProprio});
    double qtd = 0, val = 0;
    bool achou = false;
    if (e.next()) {
      achou = true;
      qtd = Num(e.value(0));
      val = Num(e.value(1));
    }
    e.finish();
    if (achou && std::fabs(q - qtd) <= 0.001) {
      l.CustoEstoqueTotal = val;
      c.Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set VAL_CUSTO_MEDIO = ?") + kChaveNota +
                    QStringLiteral(" and ORDEM = ?"),
                QVariantList{val} + Chave(n) + QVariantList{l.Ordem});
    }
  }
  l.ValorCusto = l.CustoMedio <= 0.001 ? 0.01 : (l.CustoEstoqueTotal != 0 ? l.CustoEstoqueTotal : l.CustoMedio);
  l.ValorCustoSemST = l.CustoMedioSemST <= 0.001 ? 0.01 : l.CustoMedioSemST;
  if (l.BaseRetido > 0 && l.ValRetido > 0 && !saida) {
    l.RetidoBase = l.BaseRetido;
    l.RetidoValor = l.ValRetido;
  } else if (l.BaseRetidoAux > 0 && l.ValRetidoAux > 0) {
    l.RetidoBase = l.BaseRetidoAux;
    l.RetidoValor = l.ValRetidoAux;
  }
  l.CustoUnitario = q != 0 ? l.CustoMedio / q : l.CustoMedio;

  // FCI lots.
  if (!l.CodigoFCI.isEmpty()) {
    n.DataFCI = n.DataFCI.addSecs(60);
    AtualizaFCIItem(c, n.Operacao, n.Empresa, n.Revenda, n.Direcao, n.Subtipo, l.Item, l.CodigoFCI, l.PrcImportacao,
                    l.QtdeCadaFCI.isEmpty() ? QString::number(q).replace(u'.', u',') : l.QtdeCadaFCI, n.DataFCI,
                    Chave(n) + QVariantList{l.Ordem});
  }
  if (n.Boutique) InsereItemBoutique(c, n, l.Ordem, s * q, l.Item);

  // Volvo orders: the waits without an order are bound to the line's order, whatever the operation.
  if (n.Marca == QLatin1String("VOLV") && n.TipoMarca == QLatin1String("Q") && !l.Pedido.isNull())
    AtualizaPedidoVolvo(c, l.ItemProprio, l.Pedido, q);
  // Conference quantity and pending orders.
  if (l.Conferencia == QLatin1String("S") && entrada) {
    l.QtdConferencia = q;
    n.Compromete = false;
  }
  if (n.Compromete && !l.Pedido.isNull() && !l.Pedido.isEmpty()) {
    if (!l.RevendaPedido.isEmpty())
      l.PedidoPendente = c.Existe(
          QStringLiteral("select 1 from PEC_ITEM_PEDIDO IP join OFI_PECA_PENDENTE PP on PP.EMPRESA = IP.EMPRESA and "
                         "PP.PEDIDO = IP.PEDIDO and PP.ITEM_ESTOQUE = IP.ITEM_ESTOQUE where IP.EMPRESA = ? and "
                         "IP.PEDIDO = ? and IP.ITEM_ESTOQUE = ? and IP.REVENDA = ? and PP.REVENDA_PEDIDO = IP.REVENDA "
                         "and ((PP.REVENDA = PP.REVENDA_PEDIDO and PP.STATUS_PROVIDENCIA in ('0','2','3','5','6')) or "
                         "(PP.STATUS_PROVIDENCIA = '1' and PP.REVENDA <> PP.REVENDA_PEDIDO))"),
          {n.Empresa, l.Pedido, l.Item, l.RevendaPedido.toInt()});
    else
      l.PedidoPendente = c.Existe(
          QStringLiteral("select 1 from PEC_ITEM_PEDIDO IP join OFI_PECA_PENDENTE PP on PP.EMPRESA = IP.EMPRESA and "
                         "PP.PEDIDO = IP.PEDIDO and PP.ITEM_ESTOQUE = IP.ITEM_ESTOQUE where IP.EMPRESA = ? and "
                         "IP.PEDIDO = ? and IP.ITEM_ESTOQUE = ? and IP.REVENDA = ? and PP.REVENDA = IP.REVENDA and "
                         "PP.STATUS_PROVIDENCIA in ('0','2','3','5')"),
          {n.Empresa, l.Pedido, l.Item, n.Revenda});
  }
  l.QtdCompromete = entrada && n.Compromete && l.PedidoPendente ? q : 0;
  n.SomaCusto += l.CustoEstoqueTotal != 0 ? l.CustoEstoqueTotal : l.CustoMedio;
  n.SomaCustoSemST += l.CustoMedioSemST;

  // Future delivery and future sale.
  auto futura = [&](const char* coluna, int sinal) {
    const QString col = QLatin1String(coluna);
    QString sql = QStringLiteral("update PEC_ITEM_REVENDA set %1 = coalesce(%1, 0) + ?").arg(col) + kOnde;
    if (sinal < 0) sql += QStringLiteral(" and coalesce(%1, 0) >= ?").arg(col);
    c.UltimoAtualiza = sql;
    c.Executa(sql, sinal < 0 ? QVariantList{-q} + item + QVariantList{q} : QVariantList{q} + item);
    c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set %1 = 0").arg(col) + kOnde +
                  QStringLiteral(" and coalesce(%1, 0) < 0.01").arg(col),
              item);
  };
  if (n.EntregaFutura == QLatin1String("S") && entrada) futura("QTD_ENTREGA_FUTURA", -s);
  if (n.VendaFutura == QLatin1String("S") && saida) futura("QTD_VENDA_FUTURA", s);

  // Cummins order quantity of the exits of an order note.
  if (saida && n.NotaOrdem == QLatin1String("S") && n.Marca == QLatin1String("CUMI")) {
    if (n.Operacao != QLatin1String("C")) {
      QString sql = QStringLiteral("update PEC_ITEM_REVENDA set QTD_ORDEM = coalesce(QTD_ORDEM, 0) + ?") + kOnde;
      QVariantList v = QVariantList{s * q} + item;
      if (s < 0) {
        sql += QStringLiteral(" and coalesce(QTD_ORDEM, 0) >= ?");
        v << q;
      }
      c.Executa(sql, v);
      c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_ORDEM = 0") + kOnde +
                    QStringLiteral(" and coalesce(QTD_ORDEM, 0) < 0.01 and QTD_ORDEM <> 0"),
                item);
    } else if (!n.OrdensCumminsCanceladas) {
      n.OrdensCumminsCanceladas = true;
      c.Executa(QStringLiteral("update CUM_NF_ORDEM_ITEM set STATUS = 'C' where EMPRESA = ? and REVENDA = ? and "
                               "CONTATO = ?"),
                {n.EmpresaSessao, n.RevendaSessao, n.Contato});
    }
  }
  if (Subtipo(n, "ADINT")) {
    // Ordered quantity of an entry that fills an order.
    if (s > 0 && !l.Pedido.isEmpty()) {
      const int revPedido = entrada && !l.RevendaPedido.isEmpty() ? l.RevendaPedido.toInt() : l.RevendaLinha;
      const QVariantList ip{n.Empresa, revPedido, l.Item};
      c.Executa(
          QStringLiteral("update PEC_ITEM_REVENDA set QTD_PEDIDA = 0") + kOnde + QStringLiteral(" and QTD_PEDIDA < ?"),
          ip + QVariantList{q});
      c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_PEDIDA = QTD_PEDIDA - ?") + kOnde +
                    QStringLiteral(" and QTD_PEDIDA >= ?"),
                QVariantList{q} + ip + QVariantList{q});
    }
    // Availability.
    const bool recompra = n.RecompraGM || n.RecompraMBB || n.PedidoCummins || n.Cumpas;
    if ((!lanca && s < 0) || (n.Subtipo == QLatin1String("D") && s < 0 && l.QtdConferencia == 0 && !recompra)) {
      QSqlQuery& d = c.Consulta(
          QStringLiteral("select E.ITEM_ESTOQUE_PUB, R.QTD_CONTABIL - (coalesce(R.QTD_NEGOCIACAO, 0) + "
                         "coalesce(R.QTD_BOUTIQUE, 0) + coalesce(R.QTD_ALOCADA, 0) + coalesce(R.QTD_ORCADA, 0) + "
                         "coalesce(R.QTD_LITIGIO, 0) + coalesce(R.QTD_TERCEIROS, 0) + coalesce(R.QTD_CONFERENCIA, 0) + "
                         "coalesce(R.QTD_FULFILLMENT, 0) + coalesce(R.QTD_NEGOCIACAO_FULFILLMEN, 0) + "
                         "coalesce(R.QTD_COMPROMETIDA, 0)) from PEC_ITEM_ESTOQUE E join PEC_ITEM_REVENDA R on "
                         "R.EMPRESA = E.EMPRESA and R.ITEM_ESTOQUE = E.ITEM_ESTOQUE where R.EMPRESA = ? and R.REVENDA "
                         "= ? and R.ITEM_ESTOQUE = ?"),
          item);
      QString publico = QString::number(l.Item);
      double livre = 0;
      if (d.next()) {
        publico = Txt(d.value(0));
        livre = Num(d.value(1));
      }
      d.finish();
      const double disponivel = livre + l.QtdCompromete + q;
      if (q - disponivel > 0.001) {
        FsPbMensagemTran =
            QStringLiteral("Quantidade em Estoque do Item [%1] não permite Cancelamento/Exclusão.").arg(publico);
        return 1;
      }
      if (ExisteQuantidadeNegativa(c, n.Empresa, n.Revenda, l.ItemProprio)) {
        FsPbMensagemTran = QStringLiteral("Item [%1] possui quantidade negativa. Verificar!").arg(publico);
        return 2;
      }
    }
    RelinkaGarantiaRenault(c, n, l);
    // Main update.
    const bool retornoTerceiros = entrada && n.Subtipo == QLatin1String("D") && n.TipoRef == QLatin1String("S") &&
                                  n.SubtipoRef == QLatin1String("S");
    if (!retornoTerceiros) {
      bool terceiros = false;
      if (n.GarantiaTerceiros) {
        const QString tipo = Txt(
            c.Escalar(QStringLiteral("select TIPO from FAT_TIPO_TRANSACAO where TIPO_TRANSACAO = ?"), {n.Transacao}));
        auto cfopRemessa = [&](const QString& sql, const QVariantList& v) {
          return Txt(c.Escalar(sql, v)) == QLatin1String("S");
        };
        if (tipo == QLatin1String("E"))
          terceiros = (n.Subtipo == QLatin1String("D") && n.SubtipoRef == QLatin1String("P")) ||
                      n.Subtipo == QLatin1String("P") ||
                      cfopRemessa(QStringLiteral("select O.SIMPLES_REMESSA_FCA from FAT_MOVIMENTO_ITEM I join "
                                                 "FAT_CODFISCAL_OPERACAO O on O.EMPRESA = I.EMPRESA and O.REVENDA = "
                                                 "I.REVENDA and O.CODFISCAL_OPERACAO = I.CODFISCAL_OPERACAO where "
                                                 "I.EMPRESA = ? and I.REVENDA = ? and I.NUMERO_NOTA_FISCAL = ? and "
                                                 "I.SERIE_NOTA_FISCAL = ? and I.TIPO_TRANSACAO = ? and I.CONTADOR = ? "
                                                 "and I.ORDEM = ?"),
                                  Chave(n) + QVariantList{l.Ordem});
        else
          terceiros = n.Transacao == Txt(c.Escalar(QStringLiteral("select TIPO_TRANSACAO_RECALL from FCA_PARAMETRO "
                                                                  "where EMPRESA = ? and REVENDA = ?"),
                                                   {n.Empresa, n.Revenda}));
        n.AvaliouTerceiros = true;
      }
      n.TerceirosUltimaLinha = terceiros;
      QStringList sets;
      QVariantList v;
      if (n.MovInterna) {
        sets << QStringLiteral("QTD_MOV_INTERNA = coalesce(QTD_MOV_INTERNA, 0) + ?");
        v << -s * q;
      } else if (terceiros) {
        if (n.Terceiros) {
          sets << QStringLiteral("QTD_PERTENCE_TERCEIROS = coalesce(QTD_PERTENCE_TERCEIROS, 0) + ?");
          v << s * q;
        }
      } else {
        sets << QStringLiteral("QTD_CONTABIL = coalesce(QTD_CONTABIL, 0) + ?");
        v << s * q;
      }
      if (n.SerieInterna) {
        sets << QStringLiteral("QTD_MOV_INTERNA = coalesce(QTD_MOV_INTERNA, 0) + ?");
        v << s * q;
      }
      if (n.Boutique) {
        sets << QStringLiteral("QTD_BOUTIQUE = coalesce(QTD_BOUTIQUE, 0) + ?");
        v << s * q;
      }
      sets << QStringLiteral("VAL_ESTOQUE = coalesce(VAL_ESTOQUE, 0) + ?")
           << QStringLiteral("VAL_ESTOQUE_SEM_ICMSRET = coalesce(VAL_ESTOQUE_SEM_ICMSRET, 0) + ?")
           << QStringLiteral("QTD_CONFERENCIA = coalesce(QTD_CONFERENCIA, 0) + ?");
      v << s * l.ValorCusto << s * l.ValorCustoSemST << s * l.QtdConferencia;
      if (n.Compromete && l.PedidoPendente) {
        // Current commitment + the line above the commit quantity: the commit quantity.
        sets << QStringLiteral(
            "QTD_COMPROMETIDA = case when cast(? as double precision) + coalesce(QTD_COMPROMETIDA, 0) > cast(? as "
            "double precision) then cast(? as double precision) else coalesce(QTD_COMPROMETIDA, 0) + cast(? as "
            "double precision) end");
        v << q << l.QtdCompromete << l.QtdCompromete << s * q;
      }
      sets << QStringLiteral("BASE_ICMS_RETIDO = coalesce(BASE_ICMS_RETIDO, 0) + ?")
           << QStringLiteral("VAL_ICMS_RETIDO = coalesce(VAL_ICMS_RETIDO, 0) + ?")
           << QStringLiteral("ORDEM_TRANSACAO = coalesce(ORDEM_TRANSACAO, 0) + 1");
      v << s * l.RetidoBase << s * l.RetidoValor;
      c.UltimoAtualiza = QStringLiteral("update PEC_ITEM_REVENDA set ") + sets.join(QStringLiteral(", ")) + kOnde;
      if (c.Executa(c.UltimoAtualiza, v + item) == 0 && lanca && s > 0) {
        // The item's first entry at the dealership opens its balance row.
        c.Executa(QStringLiteral("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, "
                                 "VAL_ESTOQUE, VAL_ESTOQUE_SEM_ICMSRET, ORDEM_TRANSACAO, DTA_PRIM_ENTRADA) values (?, "
                                 "?, ?, 0, 0, 0, 0, ?)"),
                  item + QVariantList{QDate(1900, 1, 1)});
        c.Executa(c.UltimoAtualiza, v + item);
      }
    }
    // In transit between dealerships of the company.
    if (n.Subtipo == QLatin1String("T")) {
      const int transito = s > 0 ? -1 : 1;
      if (saida && n.RevendaDestino != 0) {
        int itemDestino = l.Item;
        const QString transf =
            Txt(c.Escalar(QStringLiteral("select COD_ITEM_TRANSFERENCIA from PEC_ITEM_REVENDA") + kOnde,
                          {n.Empresa, n.RevendaDestino, l.Item}));
        if (!transf.isEmpty()) {
          const QVariant v = c.Escalar(QStringLiteral("select ITEM_ESTOQUE from PEC_ITEM_ESTOQUE where EMPRESA = ? and "
                                                      "ITEM_ESTOQUE_PUB = ?"),
                                       {n.Empresa, transf});
          if (v.isValid()) itemDestino = v.toInt();
        }
        const QVariantList d{n.Empresa, n.RevendaDestino, itemDestino};
        c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_TRANSITO = coalesce(QTD_TRANSITO, 0) + ?") + kOnde,
                  QVariantList{transito * q} + d);
        c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_TRANSITO = 0") + kOnde +
                      QStringLiteral(" and QTD_TRANSITO < 0"),
                  d);
      } else if (entrada && n.OperacaoOrigTrans != 0) {
        const QString status =
            Txt(c.Escalar(QStringLiteral("select STATUS from FAT_MOVIMENTO_CAPA where EMPRESA = ? and "
                                         "REVENDA = ? and OPERACAO = ?"),
                          {n.EmpresaOrigTrans, n.RevendaOrigTrans, n.OperacaoOrigTrans}));
        if (status != QLatin1String("C")) {
          const QVariantList d = Item(n, l.ItemRecebTransf > 0 ? l.ItemRecebTransf : l.Item);
          c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_TRANSITO = coalesce(QTD_TRANSITO, 0) + ?") + kOnde,
                    QVariantList{transito * q} + d);
          c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_TRANSITO = 0") + kOnde +
                        QStringLiteral(" and QTD_TRANSITO < 0"),
                    d);
        }
      }
    }
    // Buy-back returns and Cummins orders: the quantity waits in the conference column.
    if (n.OrigemContato == QLatin1String("S") &&
        ((n.Subtipo == QLatin1String("D") && n.RecompraGM) || n.RecompraMBB || n.PedidoCummins)) {
      const QString col = n.ColunaConferencia;
      c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set %1 = coalesce(%1, 0) + ?").arg(col) + kOnde,
                QVariantList{s * q} + item);
      c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set %1 = 0").arg(col) + kOnde +
                    QStringLiteral(" and %1 < 0").arg(col),
                item);
      if (n.Operacao == QLatin1String("C")) {
        const QVariantList saidaNota{n.Empresa, n.Revenda, n.NotaFiscal, n.Serie, n.Transacao, n.Contador};
        const QString ondeSaida = QStringLiteral(
            " where EMPRESA = ? and REVENDA = ? and NUMERO_NOTA_SAIDA = ? and SERIE_NOTA_SAIDA = ? and "
            "TIPO_TRANSACAO_SAIDA = ? and CONTADOR_SAIDA = ?");
        if (n.RecompraGM)
          c.Executa(QStringLiteral("update GMC_RECOMPRA set NUMERO_NOTA_SAIDA = null, SERIE_NOTA_SAIDA = '', "
                                   "TIPO_TRANSACAO_SAIDA = '', CONTADOR_SAIDA = 0, ORDEM_NOTA_SAIDA = 0, SITUACAO_ITEM "
                                   "= 'C'") +
                        ondeSaida,
                    saidaNota);
        else if (n.RecompraMBB)
          c.Executa(QStringLiteral("update MBB_RECOMPRA set NUMERO_NOTA_SAIDA = null, SERIE_NOTA_SAIDA = '', "
                                   "TIPO_TRANSACAO_SAIDA = '', CONTADOR_SAIDA = null, ORDEM_NOTA_SAIDA = null, "
                                   "SITUACAO_ITEM = 'C'") +
                        ondeSaida,
                    saidaNota);
        else if (n.PedidoCummins || n.Cumpas) {
          const QString tab = n.TabelaCummins;
          const QString ondeItem =
              ondeSaida + QStringLiteral(" and coalesce(ITEM_SUBSTITUTO_CUMMINS, ITEM_ESTOQUE_CUMMINS) = ?");
          QSqlQuery& r = c.Consulta(
              QStringLiteral("select QUANTIDADE_BO, QTD_ATENDIDA, QTD_SELECAO, SITUACAO_ITEM, PEDIDO from %1")
                      .arg(tab) +
                  ondeItem,
              saidaNota + QVariantList{l.Item});
          bool achou = false;
          double bo = 0, atendida = 0, selecao = 0;
          QString situacao, pedido;
          if (r.next()) {
            achou = true;
            bo = Num(r.value(0));
            atendida = std::trunc(Num(r.value(1)));
            selecao = Num(r.value(2));
            situacao = Txt(r.value(3));
            pedido = Txt(r.value(4));
          }
          r.finish();
          if (achou) {
            const double servida = atendida - std::trunc(ArredondaValor(0, q));
            const bool backorder = bo >= 1;
            const double novaSelecao = backorder && situacao != QLatin1String("N") ? selecao + atendida : selecao;
            c.Executa(QStringLiteral("update %1 set NUMERO_NOTA_SAIDA = null, SERIE_NOTA_SAIDA = '', "
                                     "TIPO_TRANSACAO_SAIDA = '', CONTADOR_SAIDA = 0, ORDEM_NOTA_SAIDA = 0, "
                                     "QTD_ATENDIDA = ?, ROMANEIO_AUTO_GERADO = null, CONTATO_ROMANEIO = null, ROMANEIO "
                                     "= null, SITUACAO_ITEM = ?, QTD_SELECAO = ?")
                              .arg(tab) +
                          ondeItem,
                      QVariantList{servida, backorder ? QStringLiteral("B") : QStringLiteral("S"), novaSelecao} +
                          saidaNota + QVariantList{l.Item});
            if (n.Cumpas) MarcaPedidoCumpasAtualizado(c.Conexao(), n.Empresa, n.Revenda, pedido);
          }
        }
      }
    }
    // Reservations a sale consumes.
    if (Subtipo(n, "DINT") && lanca) {
      // Only items on committed counter lines of the contact move: none when it has none.
      if (n.OrigemContato != QLatin1String("O")) {
        if (n.BalcaoComprometido)
          for (const auto& [col, boutique] :
               {std::pair{"QTD_NEGOCIACAO", "N"}, std::pair{"QTD_NEGOCIACAO_BOUTIQUE", "S"}}) {
            const QString cc = QLatin1String(col);
            const QString naBalcao = QStringLiteral(
                " and exists (select 1 from PEC_PECA_BALCAO B where B.EMPRESA = PEC_ITEM_REVENDA.EMPRESA and B.REVENDA "
                "= "
                "PEC_ITEM_REVENDA.REVENDA and B.ITEM_ESTOQUE = PEC_ITEM_REVENDA.ITEM_ESTOQUE and B.ATENDE_BALCAO = ? "
                "and B.CONTATO_BOUTIQUE = ? and B.COMPROMETIDO = 'S')");
            const QVariantList extra{n.Contato, QString::fromLatin1(boutique)};
            c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set %1 = 0").arg(cc) + kOnde +
                          QStringLiteral(" and coalesce(%1, 0) <= ?").arg(cc) + naBalcao,
                      item + QVariantList{q} + extra);
            c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set %1 = %1 - ?").arg(cc) + kOnde +
                          QStringLiteral(" and %1 > ?").arg(cc) + naBalcao,
                      QVariantList{q} + item + QVariantList{q} + extra);
          }
      } else {
        c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_ALOCADA = 0") + kOnde +
                      QStringLiteral(" and coalesce(QTD_ALOCADA, 0) <= ?"),
                  item + QVariantList{q});
        c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_ALOCADA = QTD_ALOCADA - ?") + kOnde +
                      QStringLiteral(" and QTD_ALOCADA > ?"),
                  QVariantList{q} + item + QVariantList{q});
      }
      // The budgets of the contact, once a note (the same rows for every line).
      if (!n.OrcamentosFechados) {
        n.OrcamentosFechados = true;
        c.Executa(
            QStringLiteral("update OFI_ORCAMENTO set SITUACAO = 9 where EMPRESA = ? and REVENDA = ? and CONTATO = ? "
                           "and SITUACAO <> 8 and SITUACAO <> 9"),
            {n.Empresa, n.Revenda, n.Contato});
      }
    }
    // Automatic sale price and last purchase.
    if (entrada && n.Subtipo == QLatin1String("N") && lanca) {
      const double unitario = q != 0 ? R2Longe((l.TotalItem - l.Desconto) / q) : l.TotalItem - l.Desconto;
      double ultAquisicao = 0;
      if (n.UltAquisicao) {
        ultAquisicao = l.TotalItem + l.IPI - l.Desconto;
        if (n.UltAquisicaoICMS) ultAquisicao += l.ICMSRetARecolher + l.ValRetido;
        if (n.UltAquisicaoFrete) ultAquisicao += l.FretePF;
        if (q > 0) ultAquisicao /= q;
      }
      QSqlQuery& g = c.Consulta(QStringLiteral("select G.PRECO_AUTOMATICO, G.CALCULO_PRECO_AUTOMATICO, G.PCT_LUCRO, "
                                               "G.PRECO_REVENDA, E.PCT_LUCRO_ITEM from PEC_ITEM_ESTOQUE E join "
                                               "PEC_GRUPO G on G.GRUPO = E.GRUPO and G.MARCA = E.MARCA where E.EMPRESA "
                                               "= ? and E.ITEM_ESTOQUE = ?"),
                                {n.Empresa, l.Item});
      bool automatico = false, porRevenda = false;
      QString calculo;
      double margem = 0;
      if (g.next()) {
        automatico = Txt(g.value(0)) == QLatin1String("S");
        calculo = Txt(g.value(1));
        porRevenda = Txt(g.value(3)) == QLatin1String("S");
        margem = Num(g.value(4)) > 0 ? Num(g.value(4)) : Num(g.value(2));
        margem = R2(margem);
      }
      g.finish();
      if (automatico) {
        const double base = calculo == QLatin1String("C")                     ? l.CustoUnitario
                            : calculo == QLatin1String("U") && n.UltAquisicao ? ultAquisicao
                                                                              : unitario;
        const double preco = base + base * margem / 100;
        if (n.RevendaSessao == 1 || !porRevenda) {
          c.Executa(
              QStringLiteral("update PEC_ITEM_ESTOQUE set DTA_PRECO_ANTER = DTA_PRECO_ATUAL, PRECO_PUBLICO_ANTER = "
                             "PRECO_PUBLICO_ATUAL, DTA_PRECO_ATUAL = ?, PRECO_A_VISTA = ?, PRECO_PUBLICO_ATUAL = ? "
                             "where EMPRESA = ? and ITEM_ESTOQUE = ?"),
              {n.DtaDocumento, preco, preco, n.Empresa, l.Item});
        } else {
          for (const char* coluna : {"PRECO_PUBLICO_ATUAL", "PRECO_A_VISTA"}) {
            const QString col = QLatin1String(coluna);
            QVariant tabela =
                c.Escalar(QStringLiteral("select %1 from PEC_PARAMETRO where EMPRESA = ? and REVENDA = ?").arg(col),
                          {n.EmpresaSessao, n.RevendaSessao});
            if (tabela.isNull() || !tabela.isValid() || Txt(tabela).isEmpty()) {
              const int nova = c.Escalar(QStringLiteral("select coalesce(max(TABELA), 0) + 1 from PEC_TABELA_PRECO "
                                                        "where EMPRESA = ?"),
                                         {n.EmpresaSessao})
                                   .toInt();
              c.Executa(QStringLiteral("insert into PEC_TABELA_PRECO (EMPRESA, TABELA, DESCRICAO) values (?, ?, ?)"),
                        {n.EmpresaSessao, nova,
                         (col == QLatin1String("PRECO_A_VISTA") ? QStringLiteral("PRECO_A_VISTA_")
                                                                : QStringLiteral("PRECO_PUBLICO_")) +
                             QString::number(n.EmpresaSessao) + u'.' + QString::number(n.RevendaSessao)});
              c.Executa(QStringLiteral("update PEC_PARAMETRO set %1 = ? where EMPRESA = ? and REVENDA = ?").arg(col),
                        {nova, n.EmpresaSessao, n.RevendaSessao});
              tabela = nova;
            }
            if (c.Executa(
                    QStringLiteral("update PEC_TABELA_PRECO_ITEM set PRECO = ?, DTA_PRECO_ATUAL = ? where EMPRESA = "
                                   "? and TABELA = ? and ITEM_ESTOQUE = ?"),
                    {preco, n.DtaDocumento, n.Empresa, tabela, l.Item}) == 0)
              c.Executa(QStringLiteral("insert into PEC_TABELA_PRECO_ITEM (EMPRESA, TABELA, ITEM_ESTOQUE, PRECO, "
                                       "DTA_PRECO_ATUAL) values (?, ?, ?, ?, ?)"),
                        {n.Empresa, tabela, l.Item, preco, n.DtaDocumento});
          }
        }
      }
      // The last purchase is written with the last entry below (one statement for the row).
      l.UltimaCompra = true;
      l.ValorUnitario = unitario;
    }
  }

  // Third parties, warehouse and litigation.
  if (n.Subtipo == QLatin1String("S")) {
    for (const char* col : {"QTD_NEGOCIACAO", "QTD_NEGOCIACAO_BOUTIQUE"}) {
      const QString cc = QLatin1String(col);
      const QString naBalcao = QStringLiteral(
          " and exists (select 1 from PEC_PECA_BALCAO B where B.EMPRESA = PEC_ITEM_REVENDA.EMPRESA and B.REVENDA = "
          "PEC_ITEM_REVENDA.REVENDA and B.ITEM_ESTOQUE = PEC_ITEM_REVENDA.ITEM_ESTOQUE and B.ATENDE_BALCAO = ? and "
          "B.CONTATO_BOUTIQUE = ? and B.COMPROMETIDO = 'S')");
      const QVariantList extra{n.Contato,
                               cc == QLatin1String("QTD_NEGOCIACAO") ? QStringLiteral("N") : QStringLiteral("S")};
      c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set %1 = 0").arg(cc) + kOnde +
                    QStringLiteral(" and coalesce(%1, 0) <= ?").arg(cc) + naBalcao,
                item + QVariantList{q} + extra);
      c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set %1 = %1 - ?").arg(cc) + kOnde +
                    QStringLiteral(" and %1 > ?").arg(cc) + naBalcao,
                QVariantList{q} + item + QVariantList{q} + extra);
    }
    c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_TERCEIROS = coalesce(QTD_TERCEIROS, 0) + ?, "
                             "ORDEM_TRANSACAO = coalesce(ORDEM_TRANSACAO, 0) + 1") +
                  kOnde,
              QVariantList{-s * q} + item);
    c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_TERCEIROS = 0") + kOnde +
                  QStringLiteral(" and QTD_TERCEIROS < 0.01"),
              item);
  } else if (entrada && n.Subtipo == QLatin1String("D") && n.TipoRef == QLatin1String("S") &&
             n.SubtipoRef == QLatin1String("S")) {
    c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_TERCEIROS = coalesce(QTD_TERCEIROS, 0) + ?, "
                             "ORDEM_TRANSACAO = coalesce(ORDEM_TRANSACAO, 0) + 1") +
                  kOnde,
              QVariantList{-s * q} + item);
  }
  if (Subtipo(n, "PR")) {
    const QString tipo =
        Txt(c.Escalar(QStringLiteral("select TIPO from FAT_TIPO_TRANSACAO where TIPO_TRANSACAO = ?"), {n.Transacao}));
    if (n.Terceiros && (tipo == QLatin1String("E") ||
                        (tipo == QLatin1String("S") && n.TipoPeca == QLatin1String("ATENDIMENTOBALCAO"))))
      c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_PERTENCE_TERCEIROS = coalesce(QTD_PERTENCE_TERCEIROS, "
                               "0) + ?, ORDEM_TRANSACAO = coalesce(ORDEM_TRANSACAO, 0) + 1") +
                    kOnde,
                QVariantList{s * q} + item);
    else
      c.Executa(
          QStringLiteral("update PEC_ITEM_REVENDA set ORDEM_TRANSACAO = coalesce(ORDEM_TRANSACAO, 0) + 1") + kOnde,
          item);
    c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_PERTENCE_TERCEIROS = 0") + kOnde +
                  QStringLiteral(" and coalesce(QTD_PERTENCE_TERCEIROS, 0) < 0.01"),
              item);
    n.TerceirosUltimaLinha = true;
  }
  if (l.ClienteArmazem > 0 && n.DtaEntradaSaida.isValid()) {
    const QDate d = n.DtaEntradaSaida.toDate();
    const QVariantList chave = item + QVariantList{l.ClienteArmazem, d.year(), d.month()};
    const QString onde = kOnde + QStringLiteral(" and CLIENTE_ARMAZEM = ? and ANO = ? and MES = ?");
    auto move = [&]() {
      c.Executa(QStringLiteral("update PEC_ITEM_ARMAZEM set QUANTIDADE = coalesce(QUANTIDADE, 0) + ?") + onde,
                QVariantList{s * q} + chave);
      c.Executa(QStringLiteral("update PEC_ITEM_ARMAZEM set QUANTIDADE = 0") + onde +
                    QStringLiteral(" and QUANTIDADE < 0.01"),
                chave);
    };
    if ((saida && Subtipo(n, "ND")) || n.Subtipo == QLatin1String("D")) {
      if (c.Existe(QStringLiteral("select 1 from PEC_ITEM_ARMAZEM") + onde + QStringLiteral(" and QUANTIDADE > 0"),
                   chave))
        move();
    } else if (n.Subtipo == QLatin1String("Z")) {
      if (c.Existe(QStringLiteral("select 1 from PEC_ITEM_ARMAZEM") + onde, chave))
        move();
      else
        c.Executa(QStringLiteral("insert into PEC_ITEM_ARMAZEM (EMPRESA, REVENDA, ITEM_ESTOQUE, CLIENTE_ARMAZEM, ANO, "
                                 "MES, QUANTIDADE) values (?, ?, ?, ?, ?, ?, ?)"),
                  chave + QVariantList{q});
    }
  }
  if (n.Subtipo == QLatin1String("L")) {
    c.Executa(
        QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = coalesce(QTD_CONTABIL, 0) + ?, ORDEM_TRANSACAO "
                       "= coalesce(ORDEM_TRANSACAO, 0) + 1") +
            kOnde,
        QVariantList{s * q} + item);
    c.Executa(
        QStringLiteral("update PEC_ITEM_REVENDA set QTD_LITIGIO = coalesce(QTD_LITIGIO, 0) + ?, ORDEM_TRANSACAO = "
                       "coalesce(ORDEM_TRANSACAO, 0) + 1") +
            kOnde,
        QVariantList{s * q} + item);
    c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_LITIGIO = 0") + kOnde +
                  QStringLiteral(" and QTD_LITIGIO < 0.01"),
              item);
  }
  // Entry and exit stamps.
  if (entrada && lanca) {
    // Last entry, the last purchase of a purchase entry, and the first entry of A, N and T in one
    // statement (an entry posted with "N").
    QString sql = QStringLiteral(
        "update PEC_ITEM_REVENDA set DTA_ULT_ENTRADA = ?, QTD_ULT_ENTRADA = ?, DTA_ESTOQUE_ALTERADO = ?, "
        "CUS_ULT_ENTRADA = ?");
    QVariantList v{n.DtaEntradaSaida, q, QDateTime::currentDateTime(), l.CustoUnitario};
    if (l.UltimaCompra) {
      sql += QStringLiteral(", DTA_ULT_COMPRA = ?, QTD_ULT_COMPRA = ?, CUS_ULT_COMPRA = ?");
      v << n.DtaDocumento << q << l.ValorUnitario;
    }
    if (Subtipo(n, "ANT")) {
      sql += QStringLiteral(", DTA_PRIM_ENTRADA = case when DTA_PRIM_ENTRADA = ? then ? else DTA_PRIM_ENTRADA end");
      v << QDate(1900, 1, 1) << n.DtaEntradaSaida;
    }
    c.Executa(sql + kOnde, v + item);
  } else if (entrada && Subtipo(n, "ANT"))
    c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set DTA_PRIM_ENTRADA = ?") + kOnde +
                  QStringLiteral(" and DTA_PRIM_ENTRADA = ?"),
              QVariantList{n.DtaEntradaSaida} + item + QVariantList{QDate(1900, 1, 1)});
  if (saida) {
    if (n.Marca == QLatin1String("SCA"))
      c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set DTA_SAIDA = ?, DSM_ENVIO_CORRECAO = 'N'") + kOnde,
                QVariantList{n.DtaEntradaSaida} + item);
    else
      c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set DTA_SAIDA = ?") + kOnde,
                QVariantList{n.DtaEntradaSaida} + item);
  }
  // Transaction order and available quantity of the note's lines of the item.
  if (lanca) {
    QSqlQuery& o = c.Consulta(
        QStringLiteral(
            "select ORDEM_TRANSACAO, (coalesce(QTD_CONTABIL, 0) + coalesce(QTD_PEDIDA, 0)) - "
            "(coalesce(QTD_NEGOCIACAO, 0) + coalesce(QTD_BOUTIQUE, 0) + coalesce(QTD_RES_OFICINA, 0) + "
            "coalesce(QTD_ALOCADA, 0) + coalesce(QTD_ORCADA, 0) + coalesce(QTD_LITIGIO, 0) + "
            "coalesce(QTD_TERCEIROS, 0) + coalesce(QTD_CONFERENCIA, 0) + coalesce(QTD_FULFILLMENT, 0) + "
            "coalesce(QTD_NEGOCIACAO_FULFILLMEN, 0) + coalesce(QTD_COMPROMETIDA, 0)) from PEC_ITEM_REVENDA") +
            kOnde,
        item);
    QVariant ordem;
    double disp = 0;
    if (o.next()) {
      ordem = o.value(0);
      disp = Num(o.value(1));
    }
    o.finish();
    c.Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set ORDEM_TRANSACAO = ?, QTD_DISPONIVEL = QUANTIDADE + ?") +
                  kChaveNota + QStringLiteral(" and ITEM_ESTOQUE = ?"),
              QVariantList{ordem, disp} + Chave(n) + QVariantList{l.ItemProprio});
  }
  // Sales demand of the month.
  const bool contaDemanda = n.Subtipo != QLatin1String("T") || l.AtualizaDemandaTransf == QLatin1String("S");
  if (contaDemanda && l.AtualizaDemanda == QLatin1String("S") && saida && n.DtaEntradaSaida.isValid() &&
      n.DtaEntradaSaida.toDate().month() == n.DataBanco.month()) {
    const int o = -s;  // the opposite sign
    const QString canal = n.IdentDepto == QLatin1String("T")   ? QStringLiteral("DEMANDA_TELEMARK")
                          : n.IdentDepto == QLatin1String("O") ? QStringLiteral("DEMANDA_OFICINA")
                                                               : QStringLiteral("DEMANDA_BALCAO");
    c.Executa(
        QStringLiteral("update PEC_ITEM_REVENDA set DEMANDA_MES = coalesce(DEMANDA_MES, 0) + ?, OCORRENCIA_VENDAS = "
                       "coalesce(OCORRENCIA_VENDAS, 0) + ?, %1 = coalesce(%1, 0) + ?")
                .arg(canal) +
            kOnde,
        QVariantList{o * q, o, o * q} + item);
  }
  // Entries: value notices, order-line receipt and pending items.
  if (entrada && !l.Pedido.trimmed().isEmpty()) {
    AvisoDivergencia(c, n, l);
    const int revPedido = !l.RevendaPedido.isEmpty() ? l.RevendaPedido.toInt() : l.RevendaLinha;
    const QVariantList ip{n.Empresa, revPedido, l.Pedido, l.Item};
    const QString onde = QStringLiteral(" where EMPRESA = ? and REVENDA = ? and PEDIDO = ? and ITEM_ESTOQUE = ?");
    // Only the arrival of pending items reads it.
    if (lanca && n.AtualizaPendente)
      l.SomaRecebida = Num(c.Escalar(QStringLiteral("select sum(QTDE_BAIXADA) from PEC_ITEM_PEDIDO") + onde +
                                       QStringLiteral(" and SITUACAO <> '9'"),
                                   {n.Empresa, n.Revenda, l.Pedido, l.Item}));
    if (lanca) {
      c.Executa(QStringLiteral("update PEC_ITEM_PEDIDO set QTDE_BAIXADA = QTDE_PEDIDA, SITUACAO = '3', DTA_BAIXA = ?") +
                    onde + QStringLiteral(" and QTDE_PEDIDA - coalesce(QTDE_BAIXADA, 0) <= ?"),
                QVariantList{n.DtaEntradaSaida} + ip + QVariantList{q});
      c.Executa(
          QStringLiteral("update PEC_ITEM_PEDIDO set QTDE_BAIXADA = coalesce(QTDE_BAIXADA, 0) + ?, SITUACAO = '2', "
                         "DTA_BAIXA = ?") +
              onde + QStringLiteral(" and QTDE_PEDIDA > coalesce(QTDE_BAIXADA, 0) + ?"),
          QVariantList{q, n.DtaEntradaSaida} + ip + QVariantList{q});
      n.PedidoUltimaEntrada = l.Pedido;
    } else {
      c.Executa(
          QStringLiteral("update PEC_ITEM_PEDIDO set SITUACAO = '0', DTA_BAIXA = null, QTDE_BAIXADA = QTDE_PEDIDA - "
                         "coalesce(QTDE_BAIXADA, 0)") +
              onde,
          ip);
      c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_PEDIDA = coalesce(QTD_PEDIDA, 0) + ?") + kOnde,
                QVariantList{q} + item);
    }
  }
  if (entrada && lanca) ChegadaPendentes(c, n, l);
  // End of the line: a stock that is gone takes its value along; a stock without value gets one.
  {
    QSqlQuery& f = c.Consulta(QStringLiteral("select QTD_CONTABIL, VAL_ESTOQUE from PEC_ITEM_REVENDA") + kOnde, item);
    bool achou = false;
    double qtd = 0, val = 0;
    if (f.next()) {
      achou = true;
      qtd = Num(f.value(0));
      val = Num(f.value(1));
    }
    f.finish();
    if (achou && qtd < 0.01 && qtd >= 0 && (qtd != 0 || val != 0))
      c.Executa(
          QStringLiteral("update PEC_ITEM_REVENDA set VAL_ESTOQUE = 0, BASE_ICMS_RETIDO = 0, VAL_ICMS_RETIDO = 0, "
                         "VAL_ESTOQUE_SEM_ICMSRET = 0, QTD_BOUTIQUE = 0, QTD_CONTABIL = 0") +
              kOnde,
          item);
    else if (achou && qtd >= 0.01 && val < 0.01)
      c.Executa(
          QStringLiteral("update PEC_ITEM_REVENDA set VAL_ESTOQUE = QTD_CONTABIL * 0.01, VAL_ESTOQUE_SEM_ICMSRET = "
                         "QTD_CONTABIL * 0.01") +
              kOnde,
          item);
  }
  n.ItemAnterior = l.Item;
  n.PedidoAnterior = l.Pedido;
  return 0;
}

// ============================================================================================
// Phases around the lines
// ============================================================================================

// The Renault warranty order of a line, read with the line's own item code when the order is a
// warranty order (new warranty process); an entry posted with "N" records the order type and the
// without-stock mark on the note line.
void TdmPecaServer::GarantiaRenault(TComandosNota& c, TNotaPostagem& n, TLinhaPostagem& l) {
  if (n.NovaGarantia != QLatin1String("S") || l.Pedido.isEmpty()) return;
  const int revPedido = l.RevendaPedido.toInt();
  if (Txt(c.Escalar(QStringLiteral("select TIPO from PEC_PEDIDO where EMPRESA = ? and REVENDA = ? and PEDIDO = ?"),
                    {n.Empresa, revPedido, l.Pedido})) != QLatin1String("G"))
    return;
  QSqlQuery& q = c.Consulta(
      QStringLiteral("select PIP.TIPO_PEDIDO_RENAULT, OPS.SEM_ESTOQUE, PIP.CONTATO, OPS.NRO_SOLICITACAO, "
                     "OPS.NRO_LANCAMENTO, OPS.QUANTIDADE, OPS.VAL_DESCONTO, OPS.PER_DESCONTO, OPS.VAL_UNITARIO, "
                     "OPS.TIPO_DESCONTO, PIP.NRO_OS, coalesce(OPS.INDTOT, 1) from PEC_ITEM_PEDIDO PIP join "
                     "OFI_PECA_SOLICITADA OPS on OPS.EMPRESA = PIP.EMPRESA and OPS.REVENDA = PIP.REVENDA and "
                     "OPS.CONTATO = PIP.CONTATO and OPS.ITEM_ESTOQUE = PIP.ITEM_ESTOQUE where PIP.EMPRESA = ? and "
                     "PIP.REVENDA = ? and PIP.PEDIDO = ? and PIP.ITEM_ESTOQUE = ?"),
      {n.Empresa, revPedido, l.Pedido, l.ItemProprio});
  if (q.next()) {
    l.TipoPedidoRenault = q.value(0).toInt();
    l.SemEstoque = Txt(q.value(1));
    l.ContatoGarantia = q.value(2).toInt();
    l.SolicitacaoGarantia = q.value(3).toInt();
    l.LancamentoGarantia = q.value(4).toInt();
    l.QtdGarantia = Num(q.value(5));
    l.ValDescontoGarantia = Num(q.value(6));
    l.PerDescontoGarantia = Num(q.value(7));
    l.ValUnitarioGarantia = Num(q.value(8));
    l.TipoDescontoGarantia = Txt(q.value(9));
    l.OSGarantia = q.value(10).toInt();
    l.IndTotGarantia = q.value(11).toInt();
  }
  q.finish();
  l.VendedorGarantia = c.Escalar(QStringLiteral("select VENDEDOR from OFI_ATENDIMENTO where EMPRESA = ? and REVENDA = ? "
                                                "and CONTATO = ?"),
                                 {n.EmpresaSessao, n.RevendaSessao, l.ContatoGarantia});
  l.TipoServicoGarantia = Txt(c.Escalar(QStringLiteral("select TIPO_SERVICO from OFI_SOLICITACAO where EMPRESA = ? and "
                                                       "REVENDA = ? and CONTATO = ? and NRO_SOLICITACAO = ?"),
                                        {n.EmpresaSessao, n.RevendaSessao, l.ContatoGarantia, l.SolicitacaoGarantia}));
  if (l.TipoServicoGarantia.isEmpty()) l.TipoServicoGarantia = QStringLiteral("GF");
  if (n.Direcao == QLatin1String("E") && n.Operacao == QLatin1String("N") && l.TipoPedidoRenault != 0)
    c.Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set TIPO_PEDIDO_RENAULT = ?, SEM_ESTOQUE = ?") + kChaveNota +
                  QStringLiteral(" and ORDEM = ?"),
              QVariantList{l.TipoPedidoRenault, l.SemEstoque.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                                                       : QVariant(l.SemEstoque)} +
                  Chave(n) + QVariantList{l.Ordem});
}

// A warranty part ordered without stock follows the stock: an entry allocates the request line
// and puts it on the service order, its reversal takes it back.
void TdmPecaServer::RelinkaGarantiaRenault(TComandosNota& c, TNotaPostagem& n, TLinhaPostagem& l) {
  if (l.SemEstoque != QLatin1String("S")) return;
  const int emp = n.EmpresaSessao, rev = n.RevendaSessao;
  const double q = l.Quantidade;
  if (n.Sinal < 0) {
    c.Executa(QStringLiteral("update OFI_PECA_SOLICITADA set SITUACAO = 4, QTD_ALOCADA = coalesce(QTD_ALOCADA, 0) - ? "
                             "where EMPRESA = ? and REVENDA = ? and CONTATO = ? and ITEM_ESTOQUE = ? and SITUACAO = 2"),
              {q, emp, rev, l.ContatoGarantia, l.ItemProprio});
    c.Executa(QStringLiteral("delete from OFI_PECA_OS where EMPRESA = ? and REVENDA = ? and CONTATO = ? and "
                             "ITEM_ESTOQUE = ? and NRO_LANCAMENTO_SOL = ?"),
              {emp, rev, l.ContatoGarantia, l.ItemProprio, l.LancamentoGarantia});
    return;
  }
  c.Executa(QStringLiteral("update OFI_PECA_SOLICITADA set SITUACAO = 2, QTD_ALOCADA = coalesce(QTD_ALOCADA, 0) + ? "
                           "where EMPRESA = ? and REVENDA = ? and CONTATO = ? and ITEM_ESTOQUE = ? and SITUACAO = 4"),
            {q, emp, rev, l.ContatoGarantia, l.ItemProprio});
  const int lancamento =
      dmGeralServer
          ? dmGeralServer->BuscaProximoNumeroTran(c.Conexao(), emp, rev, QStringLiteral("OFI_PECA_OS"),
                                                  QString::number(l.OSGarantia), 1)
          : c.Escalar(QStringLiteral("select coalesce(max(NRO_LANCAMENTO), 0) + 1 from OFI_PECA_OS where EMPRESA = ? "
                                     "and REVENDA = ? and NRO_OS = ?"),
                      {emp, rev, l.OSGarantia})
                .toInt();
  c.Executa(QStringLiteral("insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
                           "NRO_LANCAMENTO_SOL, ITEM_ESTOQUE, VENDEDOR, TIPO_SERVICO, QUANTIDADE, VAL_DESCONTO, "
                           "PER_DESCONTO, VAL_UNITARIO, TIPO_LANCAMENTO, TIPO_DESCONTO, SITUACAO, INDTOT) values (?, ?, "
                           "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, 'A', ?)"),
            {emp, rev, l.OSGarantia, lancamento, l.ContatoGarantia, l.SolicitacaoGarantia, l.LancamentoGarantia,
             l.ItemProprio, l.VendedorGarantia, l.TipoServicoGarantia, l.QtdGarantia, l.ValDescontoGarantia,
             l.PerDescontoGarantia, l.ValUnitarioGarantia,
             l.TipoDescontoGarantia.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                              : QVariant(l.TipoDescontoGarantia),
             l.IndTotGarantia});
}

void TdmPecaServer::PendentesExclusao(TComandosNota& c, TNotaPostagem& n) {
  QList<TLinhaPostagem> linhas;
  QSqlQuery& q = c.Consulta(QStringLiteral("select ITEM_ESTOQUE, QUANTIDADE, PEDIDO, REVENDA_PEDIDO from "
                                           "FAT_MOVIMENTO_ITEM") +
                                kChaveNota +
                                QStringLiteral(" and REVENDA_PEDIDO is not null and PEDIDO is not null and "
                                               "CONFERENCIA = 'N' order by ITEM_ESTOQUE, PEDIDO"),
                            Chave(n));
  while (q.next()) {
    TLinhaPostagem l;
    l.ItemProprio = q.value(0).toInt();
    l.Quantidade = Num(q.value(1));
    l.Pedido = Txt(q.value(2));
    l.RevendaPedido = Txt(q.value(3));
    linhas.append(l);
  }
  q.finish();
  const int emp = n.EmpresaSessao, rev = n.RevendaSessao;
  for (const TLinhaPostagem& l : linhas) {
    double x = l.Quantidade;
    QSqlQuery& w = c.Consulta(QStringLiteral("select CONTATO, NRO_OS, NRO_SOLICITACAO, NRO_LANCAMENTO, CONTADOR, "
                                             "STATUS_PROVIDENCIA, QUANTIDADE from OFI_PECA_PENDENTE where EMPRESA = ? "
                                             "and REVENDA = ? and PEDIDO = ? and ITEM_ESTOQUE = ? order by CONTADOR"),
                              {n.Empresa, l.RevendaPedido.toInt(), l.Pedido, l.ItemProprio});
    if (!w.next()) {
      w.finish();
      continue;
    }
    const int contato = w.value(0).toInt(), os = w.value(1).toInt(), solicitacao = w.value(2).toInt(),
              lancamento = w.value(3).toInt(), contador = w.value(4).toInt();
    const QString status = Txt(w.value(5));
    const double qtdEspera = Num(w.value(6));
    w.finish();
    if (l.Quantidade - qtdEspera > 0.002) x = qtdEspera;
    const QString volta = QStringLiteral(
        "update OFI_PECA_PENDENTE set DTA_CONCLUSAO = null, STATUS_PROVIDENCIA = '3' where EMPRESA = ? and REVENDA = ? "
        "and CONTATO = ? and ITEM_ESTOQUE = ? and CONTADOR = ?");
    const QVariantList espera{emp, rev, contato, l.ItemProprio, contador};
    if (os < 1) {
      if (contato < 1 ||
          Txt(c.Escalar(QStringLiteral("select SITUACAO from CAC_CONTATO where EMPRESA = ? and REVENDA = "
                                       "? and CONTATO = ?"),
                        {emp, rev, contato})) == QLatin1String("F")) {
        c.Executa(volta, espera);
        continue;
      }
      QSqlQuery& b =
          c.Consulta(QStringLiteral("select QTDE_COMPROMETIDA, QUANTIDADE from PEC_PECA_BALCAO where EMPRESA = "
                                    "? and REVENDA = ? and ATENDE_BALCAO = ? and ITEM_ESTOQUE = ? and ORDEM = ?"),
                     {emp, rev, contato, l.ItemProprio, lancamento});
      if (b.next()) {
        const double comprometida = Num(b.value(0)), quantidade = Num(b.value(1));
        if (comprometida > 0.002 && quantidade - comprometida > 0.002 && status != QLatin1String("6")) x = comprometida;
      }
      b.finish();
      c.Executa(QStringLiteral(
                    "update PEC_PECA_BALCAO set COMPROMETIDO = 'N', QTDE_COMPROMETIDA = coalesce(QTDE_COMPROMETIDA, "
                    "0) - ? where EMPRESA = ? and REVENDA = ? and ATENDE_BALCAO = ? and ITEM_ESTOQUE = ? and "
                    "ORDEM = ?"),
                {x, emp, rev, contato, l.ItemProprio, lancamento});
      if (dmGeralServer) {
        const double disponivel = dmGeralServer->MovimentaItem(
            c.Conexao(), emp, rev, l.ItemProprio, QStringLiteral("DISPONIVEL"), QStringLiteral("BALCAO"), 0, true);
        c.Executa(QStringLiteral("update PEC_PECA_BALCAO set QTDE_DISPONIVEL = ? where EMPRESA = ? and REVENDA = ? and "
                                 "ATENDE_BALCAO = ? and ITEM_ESTOQUE = ? and ORDEM = ?"),
                  {disponivel, emp, rev, contato, l.ItemProprio, lancamento});
      }
      c.Executa(volta, espera);
      c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_NEGOCIACAO = coalesce(QTD_NEGOCIACAO, 0) - ?") + kOnde,
                {x, emp, rev, l.ItemProprio});
      continue;
    }
    // A closed order (or closed service of the request's kind) only reopens a wait in state 8.
    if (OrdemServicoFechada(c, emp, rev, contato, solicitacao, os)) {
      c.Executa(
          QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '3' where EMPRESA = ? and REVENDA = ? "
                         "and CONTATO = ? and ITEM_ESTOQUE = ? and CONTADOR = ? and STATUS_PROVIDENCIA = '8'"),
          espera);
      continue;
    }
    QSqlQuery& s =
        c.Consulta(QStringLiteral("select QUANTIDADE, QTD_ALOCADA from OFI_PECA_SOLICITADA where EMPRESA = ? "
                                  "and REVENDA = ? and CONTATO = ? and NRO_SOLICITACAO = ? and NRO_LANCAMENTO "
                                  "= ?"),
                   {emp, rev, contato, solicitacao, lancamento});
    if (s.next()) {
      const double quantidade = Num(s.value(0)), alocada = Num(s.value(1));
      if (alocada > 0.002 && quantidade - alocada > 0.002 && status != QLatin1String("6")) x = alocada;
    }
    s.finish();
    if (c.Executa(
            QStringLiteral("update OFI_PECA_SOLICITADA set SITUACAO = 4, QTD_ALOCADA = coalesce(QTD_ALOCADA, 0) - ? "
                           "where EMPRESA = ? and REVENDA = ? and CONTATO = ? and ITEM_ESTOQUE = ? and SITUACAO = 2"),
            {x, emp, rev, contato, l.ItemProprio}) > 0) {
      c.Executa(QStringLiteral("delete from OFI_PECA_OS where EMPRESA = ? and REVENDA = ? and CONTATO = ? and "
                               "NRO_SOLICITACAO = ? and NRO_LANCAMENTO_SOL = ?"),
                {emp, rev, contato, solicitacao, lancamento});
      c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_ORCADA = coalesce(QTD_ORCADA, 0) - ?") + kOnde,
                {x, emp, rev, l.ItemProprio});
      c.Executa(
          QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '3' where EMPRESA = ? and REVENDA = ? "
                         "and CONTATO = ? and ITEM_ESTOQUE = ? and CONTADOR = ? and STATUS_PROVIDENCIA = '7'"),
          espera);
    }
  }
}

// The received order lines handed to the waits the arrival marked: once for each item, order and
// ordering dealership of the note, with the note's quantity of that item and order (a second call
// for another line of the same order would hand the same quantity again).
void TdmPecaServer::PendentesEntrada(TComandosNota& c, TNotaPostagem& n) {
  struct TPedidoLinha {
    int Revenda, Item;
    QString Pedido;
    double Quantidade;
  };
  QList<TPedidoLinha> pedidos;
  // The quantity is that of every line of the note with the item and order.
  QSqlQuery& q = c.Consulta(
      QStringLiteral("select distinct I.REVENDA_PEDIDO, I.ITEM_ESTOQUE, I.PEDIDO, (select sum(T.QUANTIDADE) from "
                     "FAT_MOVIMENTO_ITEM T where T.EMPRESA = I.EMPRESA and T.REVENDA = I.REVENDA and "
                     "T.NUMERO_NOTA_FISCAL = I.NUMERO_NOTA_FISCAL and T.SERIE_NOTA_FISCAL = I.SERIE_NOTA_FISCAL and "
                     "T.TIPO_TRANSACAO = I.TIPO_TRANSACAO and T.CONTADOR = I.CONTADOR and T.ITEM_ESTOQUE = "
                     "I.ITEM_ESTOQUE and T.PEDIDO = I.PEDIDO) from FAT_MOVIMENTO_ITEM I where I.EMPRESA = ? and "
                     "I.REVENDA = ? and I.NUMERO_NOTA_FISCAL = ? and I.SERIE_NOTA_FISCAL = ? and I.TIPO_TRANSACAO = ? "
                     "and I.CONTADOR = ? and I.REVENDA_PEDIDO is not null and I.PEDIDO is not null and "
                     "I.CONFERENCIA = 'N' order by 2, 3, 1"),
      Chave(n));
  while (q.next()) pedidos.append({q.value(0).toInt(), q.value(1).toInt(), Txt(q.value(2)), Num(q.value(3))});
  q.finish();
  for (const TPedidoLinha& p : pedidos)
    AtualizaItemPendente(c, n.Empresa, p.Revenda, p.Item, p.Pedido, p.Quantidade, n.Compromete);
}

void TdmPecaServer::ChegadaPendentes(TComandosNota& c, TNotaPostagem& n, TLinhaPostagem& l) {
  if (!n.AtualizaPendente) return;
  if (l.Item == n.ItemAnterior && l.Pedido == n.PedidoAnterior) return;
  const QString colRevenda =
      n.Subtipo == QLatin1String("T") ? QStringLiteral("REVENDA") : QStringLiteral("REVENDA_PEDIDO");
  const QString ondeBase = QStringLiteral(" where EMPRESA = ? and %1 = ? and ITEM_ESTOQUE = ?").arg(colRevenda);
  const QDate hoje = DateTimeToQDate(n.Processamento);
  // Contacts and orders served wholly and in part.
  QStringList contatosTotal, contatosParcial;
  const bool comPedido = !l.Pedido.trimmed().isEmpty();
  if (comPedido) {
    const QVariantList filtro{n.Empresa, n.Revenda, l.ItemProprio, l.Pedido};
    const QString onde = ondeBase + QStringLiteral(" and PEDIDO = ?");
    const double recebido = Num(c.Escalar(QStringLiteral("select sum(QUANTIDADE) from FAT_MOVIMENTO_ITEM") +
                                              kChaveNota + QStringLiteral(" and ITEM_ESTOQUE = ? and PEDIDO = ?"),
                                          Chave(n) + QVariantList{l.ItemProprio, l.Pedido}));
    double espera = 0, chegouAntes = 0;
    {
      QSqlQuery& s = c.Consulta(
          QStringLiteral("select sum(case when STATUS_PROVIDENCIA in ('0','2','3','6') or (STATUS_PROVIDENCIA = '1' "
                         "and REVENDA_PEDIDO <> REVENDA) then QUANTIDADE else 0 end), sum(case when "
                         "STATUS_PROVIDENCIA = '5' then QUANTIDADE else 0 end) from OFI_PECA_PENDENTE") +
              onde,
          filtro);
      if (s.next()) {
        espera = Num(s.value(0));
        chegouAntes = Num(s.value(1));
      }
      s.finish();
    }
    // What earlier receipts of the order brought in and no wait took yet.
    double somaRecebida = l.SomaRecebida;
    auto sobra = [&] { return somaRecebida - chegouAntes; };
    if (espera > 0.001) {
      // Arrival state: '5' at the ordering dealership; a wait of another dealership goes to '1' first.
      const QString chega = QStringLiteral(
          "update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = case when REVENDA = REVENDA_PEDIDO then '5' when "
          "STATUS_PROVIDENCIA = '1' then '5' else '1' end, DTA_ULT_ALT = ?");
      auto total = [&](int contato) {
        if (!contatosTotal.contains(QString::number(contato))) contatosTotal << QString::number(contato);
      };
      auto parcial = [&](int contato) {
        if (!contatosParcial.contains(QString::number(contato))) contatosParcial << QString::number(contato);
      };
      // The waits of a contact (all contacts when 0) in the filter "waiting", in the walk's order.
      struct TEspera {
        int Contato, Contador;
        double Quantidade;
      };
      auto esperas = [&](int contato, bool comUm) {
        QList<TEspera> r;
        QString sql = QStringLiteral(
                          "select P.CONTATO, P.CONTADOR, P.QUANTIDADE from OFI_PECA_PENDENTE P left join CAC_CONTATO "
                          "C on C.EMPRESA = P.EMPRESA and C.REVENDA = P.REVENDA and C.CONTATO = P.CONTATO where "
                          "P.EMPRESA = ? and P.%1 = ? and P.ITEM_ESTOQUE = ? and P.PEDIDO = ? and ")
                          .arg(colRevenda);
        sql += comUm ? QStringLiteral("(P.STATUS_PROVIDENCIA in ('0','2','3','6') or (P.STATUS_PROVIDENCIA = '1' and "
                                      "P.REVENDA_PEDIDO <> P.REVENDA))")
                     : QStringLiteral("P.STATUS_PROVIDENCIA in ('0','2','3','6')");
        QVariantList v = filtro;
        if (contato > 0) {
          sql += QStringLiteral(" and P.CONTATO = ?");
          v << contato;
        }
        sql += QStringLiteral(" order by C.DTA_CONTATO, P.CONTATO, P.CONTADOR");
        QSqlQuery& q = c.Consulta(sql, v);
        while (q.next()) r.append({q.value(0).toInt(), q.value(1).toInt(), Num(q.value(2))});
        q.finish();
        return r;
      };
      const QString ondeEspera = ondeBase + QStringLiteral(" and CONTATO = ? and CONTADOR = ?");
      auto chegou = [&](const TEspera& e) {
        c.Executa(chega + ondeEspera, QVariantList{hoje, n.Empresa, n.Revenda, l.ItemProprio, e.Contato, e.Contador});
      };
      // A partly served contact: its waits of the order go to '6'.
      auto emParte = [&](int contato) {
        c.Executa(QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '6', DTA_ULT_ALT = ?") + onde +
                      QStringLiteral(" and CONTATO = ? and STATUS_PROVIDENCIA in ('0','2','3','6')"),
                  QVariantList{hoje} + filtro + QVariantList{contato});
        parcial(contato);
      };
      if (recebido > espera - 0.001 ||
          (recebido < espera && recebido > espera - sobra() - 0.001)) {
        // The note, with what earlier receipts left, covers every wait.
        if (recebido < espera - 0.001) somaRecebida -= espera - recebido;
        for (const TEspera& e : esperas(0, true)) {
          chegou(e);
          total(e.Contato);
        }
      } else {
        // Oldest contacts first, while the received quantity lasts. A contact served through one of
        // its waits has all its waits handled, so its other waits of the walk are passed over.
        double resta = recebido;
        QSet<int> atendidos;
        for (const TEspera& e : esperas(0, false)) {
          if (resta <= 0.001) break;
          if (atendidos.contains(e.Contato)) continue;
          const double r = e.Quantidade;
          if (resta < r && resta < r - sobra()) {
            emParte(e.Contato);
            resta -= r;
          } else if (resta < r) {
            somaRecebida -= r - resta;
            total(e.Contato);
            for (const TEspera& w : esperas(e.Contato, true)) chegou(w);
            atendidos.insert(e.Contato);
            resta -= r;
          } else {
            atendidos.insert(e.Contato);
            for (const TEspera& w : esperas(e.Contato, true)) {
              if (resta <= 0) break;
              const double qw = std::trunc(w.Quantidade);
              if (resta < qw) {
                emParte(w.Contato);
              } else {
                total(w.Contato);
                chegou(w);
              }
              resta -= qw;
            }
          }
        }
      }
    }
  }

  // Who is told: the users of step "U" or "T" of the parameters, and the waiting contacts.
  QString tipoAviso, semPedido;
  int usuarioSemPedido = 0;
  QSqlQuery& p = c.Consulta(QStringLiteral("select TIPO_AVISO_RECEBIMENTO, NOTIFICACAO_SEM_PEDIDO, "
                                           "USUARIO_NOTIFICACAO_SEM_PEDIDO from PEC_PARAMETRO where EMPRESA = ? and "
                                           "REVENDA = ?"),
                            {n.Empresa, n.Revenda});
  if (p.next()) {
    tipoAviso = Txt(p.value(0));
    semPedido = Txt(p.value(1));
    if (!p.value(2).isNull()) usuarioSemPedido = p.value(2).toInt();
  }
  p.finish();
  QList<int> usuarios;
  if (comPedido && (tipoAviso == QLatin1String("U") || tipoAviso == QLatin1String("T"))) {
    QSqlQuery& u =
        tipoAviso == QLatin1String("T")
            ? c.Consulta(QStringLiteral("select USUARIO from GER_USUARIO_REVENDA where EMPRESA = ? and REVENDA = ? and "
                                        "NOTIFICACAO_PECA = 'S' order by USUARIO"),
                         {n.Empresa, n.Revenda})
            : c.Consulta(
                  QStringLiteral("select U.USUARIO from GER_USUARIO_REVENDA U where U.EMPRESA = ? and U.REVENDA = ? "
                                 "and U.NOTIFICACAO_PECA = 'S' and (U.USUARIO in (select P.USUARIO from PEC_PEDIDO "
                                 "P where P.EMPRESA = U.EMPRESA and P.PEDIDO = ?) or U.USUARIO in (select "
                                 "W.USUARIO_SOLICITANTE from OFI_PECA_PENDENTE W where W.EMPRESA = U.EMPRESA and "
                                 "W.%1 = U.REVENDA and W.ITEM_ESTOQUE = ? and W.PEDIDO = ?)) order by U.USUARIO")
                      .arg(colRevenda),
                  {n.Empresa, n.Revenda, l.Pedido, l.ItemProprio, l.Pedido});
    while (u.next()) usuarios << u.value(0).toInt();
    u.finish();
  }
  struct TAviso {
    int Contato;
    bool Total;
    QString Pedido, Observacao;
  };
  QList<TAviso> avisos;
  auto esperasDe = [&](const QStringList& contatos, bool total) {
    for (const QString& ct : contatos) {
      QSqlQuery& w = c.Consulta(QStringLiteral("select distinct PEDIDO, OBSERVACAO from OFI_PECA_PENDENTE") + ondeBase +
                                    QStringLiteral(" and PEDIDO = ? and CONTATO = ?"),
                                {n.Empresa, n.Revenda, l.ItemProprio, l.Pedido, ct.toInt()});
      while (w.next()) avisos.append({ct.toInt(), total, Txt(w.value(0)), Txt(w.value(1))});
      w.finish();
    }
  };
  if (!contatosTotal.isEmpty() || !contatosParcial.isEmpty()) {
    esperasDe(contatosTotal, true);
    esperasDe(contatosParcial, false);
  } else if (!comPedido && semPedido != QLatin1String("N")) {
    QSqlQuery& w = c.Consulta(QStringLiteral("select distinct CONTATO, PEDIDO, OBSERVACAO from OFI_PECA_PENDENTE") +
                                  ondeBase + QStringLiteral(" and STATUS_PROVIDENCIA in ('0','2','3','5') order by 1"),
                              {n.Empresa, n.Revenda, l.ItemProprio});
    while (w.next()) avisos.append({w.value(0).toInt(), true, Txt(w.value(1)), Txt(w.value(2))});
    w.finish();
  }
  if (avisos.isEmpty()) return;
  QString publico, descricao, descricaoItem;
  QSqlQuery& e =
      c.Consulta(QStringLiteral("select ITEM_ESTOQUE_PUB, DES_ITEM_ESTOQUE from PEC_ITEM_ESTOQUE where EMPRESA = "
                                "? and ITEM_ESTOQUE = ?"),
                 {n.Empresa, l.ItemProprio});
  if (e.next()) {
    publico = Txt(e.value(0));
    descricaoItem = Txt(e.value(1));
    descricao = QString(descricaoItem).remove(u'\'');
  }
  e.finish();
  if (!n.DataMensagem.isValid()) n.DataMensagem = DateTimeToQDateTime(n.Processamento);
  auto insere = [&](int destino, const QString& assunto, const QString& texto) {
    // One message a second for the same sender and addressee.
    while (c.Existe(QStringLiteral("select 1 from GER_MENSAGEM where DTA_MENSAGEM = ? and USUARIO_ORIGEM = ? and "
                                   "USUARIO_DESTINO = ?"),
                    {n.DataMensagem, n.UsuarioNota, destino}))
      n.DataMensagem = n.DataMensagem.addSecs(-1);
    c.Executa(
        QStringLiteral("insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO, MENSAGEM, "
                       "SITUACAO) values (?, ?, ?, ?, ?, 'N')"),
        {n.DataMensagem, n.UsuarioNota, destino, assunto, texto});
  };
  const QString empRev = QString::number(n.Empresa) + u'/' + QString::number(n.Revenda);
  for (const TAviso& a : avisos) {
    QString detalhe;
    if (!a.Pedido.isEmpty()) detalhe = QStringLiteral("] DO PEDIDO [") + a.Pedido;
    if (n.Marca == QLatin1String("CUMI")) detalhe += QStringLiteral("] OBSERVACAO [") + a.Observacao;
    int abriu = 0, cliente = 0;
    QSqlQuery& ct = c.Consulta(QStringLiteral("select USUARIO_ABRIU, CLIENTE from CAC_CONTATO where EMPRESA = ? and "
                                              "REVENDA = ? and CONTATO = ?"),
                               {n.Empresa, n.Revenda, a.Contato});
    if (ct.next()) {
      abriu = ct.value(0).toInt();
      cliente = ct.value(1).toInt();
    }
    ct.finish();
    const QString nome = Txt(c.Escalar(QStringLiteral("select NOME from FAT_CLIENTE where CLIENTE = ?"), {cliente}));
    const int destino = semPedido == QLatin1String("S") && usuarioSemPedido > 0 ? usuarioSemPedido : abriu;
    const QString assunto = (a.Total ? QStringLiteral("CHEGADA DE ITEM PENDENTE EMP/REV: ")
                                     : QStringLiteral("CHEGADA PARCIAL DE ITEM PENDENTE EMP/REV: ")) +
                            empRev;
    const QString texto =
        QStringLiteral("ITEM [") + publico + QStringLiteral(" - ") + descricao + detalhe +
        QStringLiteral("] PENDENTE CONFORME CONTATO [") + QString::number(a.Contato) + QStringLiteral("] EMP/REV [") +
        empRev + QStringLiteral("]") + QStringLiteral(" CLIENTE [") + nome +
        (a.Total ? QStringLiteral("] DEU ENTRADA NO ESTOQUE.") : QStringLiteral("] DEU ENTRADA PARCIAL NO ESTOQUE."));
    insere(destino, assunto, texto);
    if (a.Total && n.Marca == QLatin1String("TOYO"))
      c.Executa(QStringLiteral("update PEC_PECA_BALCAO set DEMANDA_CRIADA = 'X' where EMPRESA = ? and REVENDA = ? and "
                               "ATENDE_BALCAO = ? and ITEM_ESTOQUE = ?"),
                {n.Empresa, n.Revenda, a.Contato, l.ItemProprio});
    AvisoSMS(n, cliente, descricaoItem);
    for (int u : usuarios)
      if (u != destino) insere(u, assunto, texto);
  }
}

void TdmPecaServer::AvisoSMS(TNotaPostagem& n, int Cliente, const QString& Descricao) {
  if (!dmFuncoesGeraisServer) {
    // Without the general functions there is nobody to record the SMS contact (said once).
    if (!FAvisouSMS) {
      FAvisouSMS = true;
      qCWarning(lcPecaServer) << "SMS of a pending item's arrival not available: the general-functions module is not "
                                 "created; customers are told by internal message only";
    }
    return;
  }
  if (!dmFuncoesGeraisServer->UsaSMS(n.Empresa, n.Revenda) ||
      !dmFuncoesGeraisServer->SMSConfigurado(n.Empresa, n.Revenda, QStringLiteral("P"), QString()))
    return;
  int pais = 0, ddd = 0, celular = 0;
  if (!dmFuncoesGeraisServer->SMSCliente(Cliente, pais, ddd, celular) || ddd <= 0 || celular <= 0) return;
  // The posting does not look at the answer: a contact that could not be written is reported by
  // the general functions themselves.
  dmFuncoesGeraisServer->GeraContatoSMS(Cliente, pais, ddd, celular, QStringLiteral("P"), Descricao, false, nullptr,
                                        QString(), 0, 0, 0, 0, 0, 0, QString(), QString());
}

void TdmPecaServer::AvisoDivergencia(TComandosNota& c, TNotaPostagem& n, TLinhaPostagem& l) {
  const QString& marca = n.MarcaRevenda;
  if (marca != QLatin1String("FORD") && marca != QLatin1String("GM")) return;
  const bool ford = marca == QLatin1String("FORD");
  const int revPedido = !l.RevendaPedido.isEmpty() ? l.RevendaPedido.toInt() : l.RevendaLinha;
  const QVariant lote =
      c.Escalar(QStringLiteral("select PERC_DESC_LOTE_ECONOMICO from PEC_ITEM_PEDIDO where EMPRESA = ? "
                               "and REVENDA = ? and PEDIDO = ? and ITEM_ESTOQUE = ?"),
                {n.Empresa, revPedido, l.Pedido, l.ItemProprio});
  double tolerancia = 0, unitario = 0;
  int destino = 0;
  QSqlQuery& p =
      c.Consulta(ford ? QStringLiteral("select TOLERANCIA_FP9, USU_EMAIL_FP9 from FOR_PARAMETRO where EMPRESA "
                                       "= ? and REVENDA = ?")
                      : QStringLiteral("select TOLERANCIA_NP, USU_EMAIL_NP from GMC_PARAMETRO where EMPRESA = "
                                       "? and REVENDA = ?"),
                 {n.Empresa, n.Revenda});
  if (p.next()) {
    tolerancia = Num(p.value(0));
    destino = p.value(1).toInt();
  }
  p.finish();
  if (ford) {
    unitario =
        dmGeralServer
            ? R2Longe(dmGeralServer->CalculaCustoFidelidade(n.Empresa, n.Revenda, l.ItemProprio, Num(lote), false))
            : 0;
  } else {
    unitario =
        R2Longe(Num(c.Escalar(QStringLiteral("select PRECO_ALTERNATIVO from PEC_ITEM_ESTOQUE where EMPRESA = ? and "
                                             "ITEM_ESTOQUE = ?"),
                              {n.Empresa, l.ItemProprio})));
    if (lote.isValid()) unitario -= unitario * Num(lote) / 100;
  }
  const double esperado = R2Longe(std::trunc(l.Quantidade) * unitario);
  const double diferenca = l.TotalItem - esperado;
  if (!(diferenca > tolerancia + 0.0000001)) return;
  QString edicao, descricao;
  QSqlQuery& e =
      c.Consulta(QStringLiteral("select ITEM_EDICAO, DES_ITEM_ESTOQUE from PEC_ITEM_ESTOQUE where EMPRESA = ? "
                                "and ITEM_ESTOQUE = ?"),
                 {n.Empresa, l.ItemProprio});
  if (e.next()) {
    edicao = Txt(e.value(0));
    descricao = Txt(e.value(1));
  }
  e.finish();
  QDateTime quando = DateTimeToQDateTime(n.Processamento);
  while (c.Existe(QStringLiteral("select 1 from GER_MENSAGEM where DTA_MENSAGEM = ? and USUARIO_ORIGEM = ? and "
                                 "USUARIO_DESTINO = ?"),
                  {quando, n.UsuarioNota, destino}))
    quando = quando.addSecs(-1);
  const TFormatSettings fs = FormatSettings();
  auto valor = [&fs](const char* mascara, double v) { return FormatFloat(QString::fromLatin1(mascara), v, fs); };
  const QString texto =
      QStringLiteral("DIVERGÊNCIA DE VALORES NA NOTA FISCAL %1 - %2").arg(n.NotaFiscal, 0, 'f', 0).arg(n.Serie) +
      QStringLiteral("\n\nITEM %1 - %2").arg(edicao, descricao) + QStringLiteral("\n\nVALOR DA NOTA FISCAL ") +
      valor("###,###,##0.00", l.TotalItem) + QStringLiteral("\n\nVALOR CALCULADO PELO SISTEMA ") +
      valor("###,###,##0.00", esperado) + QStringLiteral("\n\nVALOR DA DIFERENÇA ") + valor("#,###,##0.00", diferenca) +
      QStringLiteral("\n\nVALOR DE TOLERÂNCIA ") + valor("##0.00", tolerancia);
  c.Executa(
      QStringLiteral("insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO, MENSAGEM, "
                     "SITUACAO) values (?, ?, ?, ?, ?, 'N')"),
      {quando, n.UsuarioNota, destino,
       ford ? QStringLiteral("DIVERGÊNCIA DE VALORES ENTR. PEÇAS FORD")
            : QStringLiteral("DIVERGÊNCIA DE VALORES ENTR. PEÇAS GM"),
       texto});
}

void TdmPecaServer::StatusNota(TComandosNota& c, TNotaPostagem& n) {
  c.Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set CALCULADO = 'F'") + kChaveNota, Chave(n));
  if (n.Operacao == QLatin1String("N")) {
    c.Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set STATUS = 'F', TOT_CUSTO_MEDIO = ?, "
                             "TOT_CUSTO_MEDIO_SEM_ICMSRET = ?") +
                  kChaveNota,
              QVariantList{n.SomaCusto, n.SomaCustoSemST} + Chave(n));
    return;
  }
  if (n.Operacao == QLatin1String("C")) {
    c.Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set STATUS = 'C', DTA_CANCELAMENTO_NOTA = ?, "
                             "USUARIO_CANCELAMENTO = ?") +
                  kChaveNota,
              QVariantList{DateTimeToQDate(n.Processamento), n.Usuario} + Chave(n));
    const int clienteRevenda = Aplicacao ? Aplicacao->ClienteRevenda() : 0;
    QSqlQuery& t =
        c.Consulta(QStringLiteral("select C.REVENDA, C.TIPO_TRANSACAO, C.CONTADOR from FAT_MOVIMENTO_CAPA C "
                                  "join FAT_TIPO_TRANSACAO T on T.TIPO_TRANSACAO = C.TIPO_TRANSACAO where "
                                  "C.EMPRESA = ? and C.CLIENTE = ? and C.NUMERO_NOTA_FISCAL = ? and "
                                  "C.NF_ORIGINAL_TRANS = ? and C.SERIE_NOTA_FISCAL = ? and C.STATUS = 'A' and "
                                  "T.TIPO = 'E' and T.SUBTIPO_TRANSACAO = 'T'"),
                   {n.Empresa, clienteRevenda, n.NotaFiscal, n.NotaFiscal, n.Serie});
    struct TChave {
      int Revenda;
      QString Transacao;
      int Contador;
    };
    QList<TChave> entradas;
    while (t.next()) entradas.append({t.value(0).toInt(), Txt(t.value(1)), t.value(2).toInt()});
    t.finish();
    for (const TChave& e : entradas) {
      const QVariantList k{n.Empresa, e.Revenda, n.NotaFiscal, n.Serie, e.Transacao, e.Contador};
      c.Executa(QStringLiteral("delete from FAT_MOVIMENTO_ITEM") + kChaveNota, k);
      c.Executa(QStringLiteral("delete from FAT_MOVIMENTO_CAPA") + kChaveNota, k);
      c.Executa(QStringLiteral("delete from OFI_FICHA_MOVIMENTO") + kChaveNota, k);
    }
    return;
  }
  QStringList tabelas{"VWB_PEDIDO_RECEBIDO",          "VWB_PEDIDO",         "VWB_PEDIDO_TERCEIRO",
                      "VWB_VENDA_NORMAL_NF",          "FAT_NFE_EVENTO",     "FAT_MOVIMENTO_IMPOSTOS",
                      "FAT_MOVIMENTO_ITEM_DEVOLUCAO", "FAT_MOVIMENTO_ITEM", "FAT_PARAMETROS_IMPORTACAO_XML"};
  for (const QString& t : tabelas) c.Executa(QStringLiteral("delete from ") + t + kChaveNota, Chave(n));
  if (n.Direcao == QLatin1String("S")) {
    c.Executa(QStringLiteral("delete from FAT_MOVIMENTO_SERVICO") + kChaveNota, Chave(n));
    c.Executa(QStringLiteral("delete from FAT_NOTAS_VENDEDOR") + kChaveNota, Chave(n));
    if (!n.Chassi.isEmpty())
      c.Executa(QStringLiteral("delete from OFI_FICHA_MOVIMENTO") + kChaveNota +
                    QStringLiteral(" and CHASSI = ? and NRO_OS = ?"),
                Chave(n) + QVariantList{n.Chassi, n.NroOS});
  }
  c.Executa(QStringLiteral("delete from FAT_MOVIMENTO_NFE") + kChaveNota, Chave(n));
  c.Executa(QStringLiteral("delete from FAT_MOVIMENTO_CAPA") + kChaveNota, Chave(n));
  if (c.Existe(QStringLiteral("select 1 from FAT_MOVIMENTO_CAPA") + kChaveNota, Chave(n)))
    throw EPostagem(QStringLiteral("[Erro 2213] Erro na Exclusão da Capa da Nota Fiscal."));
}

void TdmPecaServer::FechaBalcao(TComandosNota& c, TNotaPostagem& n) {
  if (n.ParametroExiste && n.MaisDeUmaTributacao != QLatin1String("S")) {
    CopiaItensBalcaoNFEmitida(c.Conexao(), n.Empresa, -1, QString::number(n.Contato), n.Revenda);
    c.Executa(QStringLiteral("delete from PEC_PECA_BALCAO where EMPRESA = ? and REVENDA = ? and ATENDE_BALCAO = ?"),
              {n.Empresa, n.Revenda, n.Contato});
  }
  const QDate hoje = DateTimeToQDate(n.Processamento);
  const QVariantList contato{n.Empresa, n.Revenda, n.Contato};
  c.Executa(
      QStringLiteral("update CAC_CONTATO set SITUACAO = 'F', RESULTADO = 'R', DTA_FECHAMENTO = ? where EMPRESA = ? "
                     "and REVENDA = ? and CONTATO = ? and ORIGEM = 'P'"),
      QVariantList{hoje} + contato);
  c.Executa(
      QStringLiteral("update OFI_ATENDIMENTO set SITUACAO = 9 where EMPRESA = ? and REVENDA = ? and CONTATO = ? and "
                     "ORIGEM = 'P'"),
      contato);
  QSqlQuery& q = c.Consulta(QStringLiteral("select USUARIO_ABRIU, FORMA_CONTATO from CAC_CONTATO where EMPRESA = ? and "
                                           "REVENDA = ? and CONTATO = ? and ORIGEM = 'P'"),
                            contato);
  int abriu = 0, forma = 0;
  if (q.next()) {
    abriu = q.value(0).toInt();
    forma = q.value(1).toInt();
  }
  q.finish();
  if (abriu > 0 && forma > 0) {
    const int prov =
        c.Escalar(QStringLiteral("select coalesce(max(PROVIDENCIA), 0) + 1 from CAC_PROVIDENCIA where EMPRESA "
                                 "= ? and REVENDA = ? and CONTATO = ?"),
                  contato)
            .toInt();
    c.Executa(
        QStringLiteral("insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, USUARIO, FORMA_CONTATO, "
                       "TIPO_PROVIDENCIA, SUB_TIPO_PROVIDENCIA, DTA_PROVIDENCIA, DES_PROVIDENCIA, ATIVO_PASSIVO, "
                       "USUARIO_ENCAMINHADO) values (?, ?, ?, ?, ?, ?, 'F', 'N', ?, 'VENDA EXECUTADA', 'P', ?)"),
        contato + QVariantList{prov, abriu, forma, hoje, abriu});
  }
}

void TdmPecaServer::Recalcula(TComandosNota& c, TNotaPostagem& n) {
  QList<int> itens;
  {
    QSqlQuery& q = c.Consulta(QStringLiteral("select ITEM_ESTOQUE from FAT_MOVIMENTO_ITEM") + kChaveNota +
                                  QStringLiteral(" order by ITEM_ESTOQUE"),
                              Chave(n));
    while (q.next()) itens.append(q.value(0).toInt());
    q.finish();
  }
  // An excluded note has no lines left: its items are those of the exclusion list.
  if (itens.isEmpty()) itens = n.ItensExclusao;
  QSet<int> feitos;
  for (int proprio : itens) {
    const QVariant rel =
        c.Escalar(QStringLiteral("select R.ITEM_ESTOQUE from PEC_ITEM_RELACAO R join PEC_ITEM_ESTOQUE E on "
                                 "E.EMPRESA = R.EMPRESA and E.ITEM_ESTOQUE = R.ITEM_ESTOQUE where "
                                 "R.EMPRESA = ? and R.ITEM_PUBLICO = ?"),
                  {n.Empresa, proprio});
    const int item = rel.isValid() ? rel.toInt() : proprio;
    if (feitos.contains(item)) continue;
    feitos.insert(item);
    const QVariantList chave{n.Empresa, n.Revenda, item};
    // The note contact's committed counter lines of the item give their commitment back.
    if (n.BalcaoComprometido)
      c.Executa(QStringLiteral("update PEC_PECA_BALCAO set QTDE_COMPROMETIDA = 0 where EMPRESA = ? and REVENDA = ? and "
                               "ITEM_ESTOQUE = ? and ATENDE_BALCAO = ? and COMPROMETIDO = 'S'"),
                chave + QVariantList{n.Contato});
    // The reservation sums of the item, in one query: requested, on service orders (other contacts
    // and orders, and the note's own of another service kind), counter and boutique commitments.
    const QString somaOS = QStringLiteral(
        "(select sum(OS.QUANTIDADE) from OFI_PECA_OS OS join OFI_SOLICITACAO S on S.EMPRESA = OS.EMPRESA and S.REVENDA "
        "= OS.REVENDA and S.CONTATO = OS.CONTATO and S.NRO_SOLICITACAO = OS.NRO_SOLICITACAO where OS.EMPRESA = ? and "
        "OS.REVENDA = ? and OS.ITEM_ESTOQUE = ? and OS.SITUACAO = 'R' and OS.TIPO_LANCAMENTO in (1, 2) and "
        "coalesce(S.GAR_RECALL_FCA, 'N') = 'N' and %1)");
    const QString balcao = QStringLiteral(
        "(select sum(QTDE_COMPROMETIDA) from PEC_PECA_BALCAO where EMPRESA = ? and REVENDA = ? and ITEM_ESTOQUE = ? "
        "and "
        "COMPROMETIDO = 'S' and CONTATO_BOUTIQUE = '%1')");
    QSqlQuery& somas = c.Consulta(
        QStringLiteral("select (select sum(PS.QTD_ALOCADA) from OFI_PECA_SOLICITADA PS join OFI_SOLICITACAO S on "
                       "S.EMPRESA = PS.EMPRESA and S.REVENDA = PS.REVENDA and S.CONTATO = PS.CONTATO and "
                       "S.NRO_SOLICITACAO = PS.NRO_SOLICITACAO where PS.EMPRESA = ? and PS.REVENDA = ? and "
                       "PS.ITEM_ESTOQUE = ? and PS.SITUACAO in (2, 4) and coalesce(S.GAR_RECALL_FCA, 'N') = 'N'), ") +
            somaOS.arg(QStringLiteral("not (OS.CONTATO = ? and OS.NRO_OS = ?)")) + QStringLiteral(", ") +
            somaOS.arg(QStringLiteral("OS.CONTATO = ? and OS.NRO_OS = ? and coalesce(S.TIPO_SERVICO_OS, '') <> ?")) +
            QStringLiteral(", ") + balcao.arg(QLatin1Char('N')) + QStringLiteral(", ") +
            balcao.arg(QLatin1Char('S')) +
            QStringLiteral(" from RDB$DATABASE"),
        chave + chave + QVariantList{n.Contato, n.NroOS} + chave + QVariantList{n.Contato, n.NroOS, n.TipoOS} + chave +
            chave);
    double solicitado = 0, naOS = 0, negociacao = 0, boutique = 0;
    if (somas.next()) {
      solicitado = Num(somas.value(0));
      naOS = Num(somas.value(1)) + Num(somas.value(2));
      negociacao = Num(somas.value(3));
      boutique = Num(somas.value(4));
    }
    somas.finish();
    if (naOS < 0) naOS = 0;
    QStringList sets{QStringLiteral("QTD_ORCADA = ?"), QStringLiteral("QTD_ALOCADA = ?"),
                     QStringLiteral("QTD_NEGOCIACAO_BOUTIQUE = ?"), QStringLiteral("QTD_NEGOCIACAO = ?")};
    QVariantList v{solicitado, naOS, boutique, negociacao};
    if (n.NovaGarantia == QLatin1String("S") && !n.PedidoUltimaEntrada.isEmpty() &&
        Txt(c.Escalar(QStringLiteral("select TIPO from PEC_PEDIDO where EMPRESA = ? and REVENDA = ? and PEDIDO = ?"),
                      {n.Empresa, n.Revenda, n.PedidoUltimaEntrada})) == QLatin1String("G")) {
      const QString semEstoque = Txt(
          c.Escalar(QStringLiteral(
                        "select OPS.SEM_ESTOQUE from PEC_ITEM_PEDIDO PIP join OFI_PECA_SOLICITADA OPS on OPS.EMPRESA = "
                        "PIP.EMPRESA and OPS.REVENDA = PIP.REVENDA and OPS.CONTATO = PIP.CONTATO and "
                        "OPS.ITEM_ESTOQUE = PIP.ITEM_ESTOQUE where PIP.EMPRESA = ? and PIP.REVENDA = ? and PIP.PEDIDO "
                        "= ? and PIP.ITEM_ESTOQUE = ?"),
                    {n.Empresa, n.Revenda, n.PedidoUltimaEntrada, item}));
      const int fora = semEstoque == QLatin1String("S") ? 0 : 1;
      sets.removeAt(fora);
      v.removeAt(fora);
    }
    // Rows that already hold the sums are not rewritten.
    QStringList difere;
    for (const QString& a : sets) difere << QStringLiteral("coalesce(%1, 0) <> ?").arg(a.section(u' ', 0, 0));
    c.UltimoAtualiza = QStringLiteral("update PEC_ITEM_REVENDA set ") + sets.join(QStringLiteral(", ")) + kOnde +
                       QStringLiteral(" and (") + difere.join(QStringLiteral(" or ")) + u')';
    c.Executa(c.UltimoAtualiza, v + chave + v);
    if (dmGeralServer && n.DtaEntradaSaida.isValid()) {
      const QString data = DateToStr(DateTimeFromQDate(n.DtaEntradaSaida.toDate()));
      if (!dmGeralServer->LancaEncerramentoItem(n.Empresa, n.Revenda, item, data, false)) {
        // The library's own reason, kept by the connection module; a generic text when it kept none.
        const QString motivo = dmConexao ? dmConexao->GetMensagemErro() : QString();
        throw EPostagem(motivo.trimmed().isEmpty() ? QStringLiteral("Encerramento do item [%1] recusado.").arg(item)
                                                   : motivo);
      }
    }
    const QString data = DateToStr(DateTimeFromQDate(n.DtaEntradaSaida.toDate()));
    if (!n.TerceirosUltimaLinha && !n.MovInterna) AcertaEstoque(n.Empresa, n.Revenda, item, data, false);
    if (Subtipo(n, "PR")) AcertaEstoque(n.Empresa, n.Revenda, item, data, false);
  }
}

// The header of the boutique stock document of a posting: the session's company, dealership,
// processing date and user, kind 'A'.
void TdmPecaServer::InsereCapaBoutique(TComandosNota& c, const QString& Observacao, const QString& EntradaSaida,
                                       const TNotaPostagem& n) {
  c.Executa(QStringLiteral("insert into PEC_BOUTIQUE_CAPA (EMPRESA, REVENDA, DOCUMENTO, DATA_EMISSAO, USUARIO, TIPO, "
                           "ENTRADA_SAIDA, OBSERVACAO) values (?, ?, ?, ?, ?, 'A', ?, ?)"),
            {n.EmpresaSessao, n.RevendaSessao, n.DocumentoBoutique,
             DateTimeToQDate(Aplicacao ? Aplicacao->DataProcessamento() : n.Processamento), n.Usuario, EntradaSaida,
             Observacao});
}

// One line of that document: the line's order as the sequence, the quantity with its sign.
void TdmPecaServer::InsereItemBoutique(TComandosNota& c, const TNotaPostagem& n, int Sequencia, double Quantidade,
                                       int ItemEstoque) {
  c.Executa(QStringLiteral("insert into PEC_BOUTIQUE_ITEM (EMPRESA, REVENDA, DOCUMENTO, SEQUENCIA, ITEM_ESTOQUE, "
                           "QUANTIDADE) values (?, ?, ?, ?, ?, ?)"),
            {n.EmpresaSessao, n.RevendaSessao, n.DocumentoBoutique, Sequencia, ItemEstoque, Quantidade});
}
