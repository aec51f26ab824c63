#pragma once
// What the sources of the posting of a parts invoice share: their includes, what a posting knows
// of its note and of each line, and the small helpers of every stage. Private to
// parts/dmPecaServerTransaciona*.cpp.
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

inline const QString kOnde = QStringLiteral(" where EMPRESA = ? and REVENDA = ? and ITEM_ESTOQUE = ?");
inline const QString kChaveNota = QStringLiteral(
    " where EMPRESA = ? and REVENDA = ? and NUMERO_NOTA_FISCAL = ? and SERIE_NOTA_FISCAL = ? and TIPO_TRANSACAO = ? "
    "and CONTADOR = ?");

inline QVariantList Chave(const TNotaPostagem& n) {
  return {n.Empresa, n.Revenda, n.NotaFiscal, n.Serie, n.Transacao, n.Contador};
}
inline QVariantList Item(const TNotaPostagem& n, int item) { return {n.Empresa, n.Revenda, item}; }

inline bool Subtipo(const TNotaPostagem& n, const char* letras) {
  return n.Subtipo.size() == 1 && QByteArray(letras).contains(n.Subtipo.at(0).toLatin1());
}

inline double R2(double v) { return ArredondaValor(-2, v); }
// Halves away from zero, as the unit values of a purchase are rounded.
inline double R2Longe(double v) { return std::round(v * 100.0 + (v >= 0 ? 1e-9 : -1e-9)) / 100.0; }

// An exception whose message is the text the posting reports.
class EPostagem : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace
