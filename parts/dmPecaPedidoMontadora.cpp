// TdmPeca: the purchase-order rules of the Toyota network (purchase batch, parts incorporated into
// the maker's suggestion, kinds of the selected purchase orders, body-shop services, emergency
// orders, release of pending requests on receipt).
#include <QDate>
#include <QJsonObject>
#include <vector>

#include "core/Aplicacao.h"
#include "general/dmGeral.h"
#include "parts/ComandosNota.h"
#include "parts/dmPeca.h"
#include "parts/dmPecaApoio.h"
#include "general/fiscal/CamposJSON.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "util/CustomIdHTTP.h"

using namespace ApoioPeca;

namespace {
using ApoioPeca::EmpresaSessao;
using ApoioPeca::RevendaSessao;

// The web API's address is missing or is not an HTTP one: the request never left.
bool SemEnderecoWeb(const std::exception& e) {
  // Protocol and socket errors belong to a request that was at least attempted, so they are turned
  // away before the text test, whatever their message says.
  if (dynamic_cast<const EIdHTTPProtocolException*>(&e) || dynamic_cast<const EIdSocketError*>(&e)) return false;
  const auto* x = dynamic_cast<const EIdException*>(&e);
  // The answer rests on how the message begins, accents and case included. If the HTTP client
  // worded it differently, a missing setting would be reported as a failed connection.
  return x && (x->Message().startsWith(QStringLiteral("URL inválida")) ||
               x->Message().startsWith(QStringLiteral("Protocolo não suportado")));
}
}  // namespace

// Returns an empty text when the batch is current and otherwise the full message for the user; it
// shows nothing itself. The verdict comes from the newest TOY_PROCESSOS row of the session's
// company and dealer.
QString TdmPeca::ValidaLoteCompraPecasToyota() {
  const QString banco = Aplicacao ? Aplicacao->BancoDados() : QString();
  const QString filtro = QStringLiteral(
      "from TOY_PROCESSOS where PROCESSO = 'frmImpLoteCompraToyota' and EMPRESA = ? and REVENDA = ? order by "
      "DTA_PROCESSO desc");
  QString sql;
  // Oracle numbers rows before it sorts them, so the ordered select has to sit inside another one
  // for rownum = 1 to mean the newest row. The last branch serves the remaining names, including
  // the empty one used without Aplicacao.
  if (banco == QLatin1String("ORACLE"))
    sql = QStringLiteral("select * from (select DTA_PROCESSO, STATUS_COMUNICACAO ") + filtro +
          QStringLiteral(") where rownum = 1");
  else if (banco == QLatin1String("INTERBASE"))
    sql = QStringLiteral("select first 1 DTA_PROCESSO, STATUS_COMUNICACAO ") + filtro;
  else if (banco == QLatin1String("DB2"))
    sql = QStringLiteral("select DTA_PROCESSO, STATUS_COMUNICACAO ") + filtro + QStringLiteral(" fetch first 1 rows only");
  else
    sql = QStringLiteral("select top 1 DTA_PROCESSO, STATUS_COMUNICACAO ") + filtro;
  TComandosNota c(Conexao());
  QSqlQuery& q = c.Consulta(sql, {EmpresaSessao(), RevendaSessao()});
  const QString inicio = QStringLiteral(
      "Lote de compra não atualizado - atualize o lote de compra através do Fabrica Toyota -> Peças -> Importa Lote "
      "de Compra.\r");
  if (!q.next()) {
    q.finish();
    return inicio + QStringLiteral("Motivo: Não executou o robo do frmImpLoteCompraToyota");
  }
  const QDateTime processo = q.value(0).toDateTime();
  const QString status = q.value(1).isNull() ? QString() : q.value(1).toString();
  q.finish();
  // Only the calendar day counts: a run at 00:10 today holds until midnight, while one at 23:50
  // yesterday is already out of date. A run of today is still refused when its status contains
  // ERRO, in upper or lower case.
  if (QDate::currentDate() > processo.date() || status.contains(QStringLiteral("ERRO"), Qt::CaseInsensitive))
    return inicio + QStringLiteral("Ultima atualização em: ") + processo.date().toString(QStringLiteral("dd/MM/yyyy")) +
           QStringLiteral(".\rMotivo: ") + status;
  return QString();
}

// Asks the web API about one part and answers true just for a result of "S". A failure does not
// come back as false: the user sees a message and Abort() leaves the method, which also ends the
// loop of a caller such as VerificaOrdemComprasTipoPedidoToyota.
bool TdmPeca::ItemEstoqueIncorporadaToyota(int iPfItemEstoque, const QString& bPfApenasDemanda) {
  const QString url =
      Url(QStringLiteral("/Fabrica/Toyota/ClassificacaoEstoque/ClassificacaoEstoque/VerificaItemEstoqueIncorporado/%1/%2/%3/")
              .arg(EmpresaSessao())
              .arg(RevendaSessao())
              .arg(iPfItemEstoque) +
          bPfApenasDemanda);
  QString resposta;
  try {
    resposta = Requisicao(url, QStringLiteral("GET"), QString(), false);
  } catch (const EIdHTTPProtocolException& e) {
    // For these three codes the reply's own text is shown, passed through dmGeral when that module
    // exists; other codes show the exception's message. The Abort() below is raised inside a
    // handler, so the std::exception handler beside it does not catch it.
    if (e.ErrorCode() == 400 || e.ErrorCode() == 500 || e.ErrorCode() == 412)
      Mostra(dmGeral ? dmGeral->TrataRetornoQuarnKovo(e.ErrorMessage()) : e.ErrorMessage(), mtError);
    else
      Mostra(QStringLiteral("Não foi possível verificar Item Incorporado:[ ") + e.Message() + QStringLiteral("]"),
             mtError);
    Abort();
  } catch (const std::exception& e) {
    if (SemEnderecoWeb(e))
      Mostra(QStringLiteral("Quarn Kovo Web Não configurado no Cadastro de Empresas e Revendas. Não foi possível "
                            "verificar Item Incorporado. :[ ") +
                 TextoDaFalha(e) + QStringLiteral("]"),
             mtError);
    else
      Mostra(QStringLiteral("Não foi possível se conectar no Quarn Kovo Web. Não foi possível verificar Item "
                            "Incorporado:[") +
                 TextoDaFalha(e) + QStringLiteral("]"),
             mtError);
    Abort();
  }
  try {
    // A reply without a result field, or with one that is not a text, reads as an empty string and
    // gives false. An exception while reading the reply is reported below in the same words as a
    // failed connection.
    return CamposJSON::Objeto(resposta).value(QStringLiteral("result")).toString() == QLatin1String("S");
  } catch (const std::exception& e) {
    Mostra(QStringLiteral("Não foi possível se conectar no Quarn Kovo Web. Não foi possível verificar Item "
                          "Incorporado:[") +
               TextoDaFalha(e) + QStringLiteral("]"),
           mtError);
    Abort();
  }
}

// Answers from the local tables, with no web request. A special class, when the part has one,
// settles the question; the weekly demand is consulted only for parts without a class.
bool TdmPeca::VerificaItemEstoqueIncorporadoToyota(int iPfItemEstoque) {
  TComandosNota c(Conexao());
  QString classe;
  {
    QSqlQuery& q = c.Consulta(QStringLiteral("select CLASSE_ESP_PRIORITARIA, CLASSE_ESPECIAL from TOY_ITEM_CLASSE_ESPECIAL "
                                             "where EMPRESA = ? and REVENDA = ? and ITEM_ESTOQUE = ?"),
                              {EmpresaSessao(), RevendaSessao(), iPfItemEstoque});
    if (q.next()) {
      // The priority class wins and the ordinary special class only fills in for it: A1 and B2
      // give A1, empty and B2 give B2.
      classe = Txt(q.value(0));
      if (classe.isEmpty()) classe = Txt(q.value(1));
    }
    q.finish();
  }
  if (!classe.isEmpty())
    return Txt(c.Escalar(QStringLiteral("select FAZ_SUGESTAO from TOY_CLASSE_ESPECIAL where EMPRESA = ? and REVENDA = ? "
                                        "and CLASSE_ESPECIAL = ?"),
                         {EmpresaSessao(), RevendaSessao(), classe})) == QLatin1String("S");
  // Descending weeks put the latest one first, and only that row is read: with N in 202410 and S
  // in 202409 the answer is false. No row also gives false.
  QSqlQuery& d = c.Consulta(QStringLiteral("select INCORPORADO from TOY_DEMANDA_SEMANA where EMPRESA = ? and REVENDA = ? "
                                           "and ITEM_ESTOQUE = ? order by ITEM_ESTOQUE, ANO_SEMANA desc"),
                            {EmpresaSessao(), RevendaSessao(), iPfItemEstoque});
  const bool r = d.next() && Txt(d.value(0)) == QLatin1String("S");
  d.finish();
  return r;
}

// Counts the selected orders by kind, then applies the rules in a fixed order, the first match
// deciding. Returns F for created demand, 4 for counter orders, 2 for workshop orders with a
// contact, an empty text when none of these fits, or ERRO after a warning was shown.
QString TdmPeca::VerificaOrdemComprasTipoPedidoToyota(const TStringList& stlPfOrdemCompra) {
  int sugestao = 0, balcao = 0, oficina = 0, demanda = 0, incorporado = 0, contato = 0;
  bool contatosDiferentes = false;
  TComandosNota c(Conexao());
  for (int i = 0; i < stlPfOrdemCompra.Count(); ++i) {
    bool numero = false;
    // Text that is not a number is not looked up and adds to no counter.
    const int ordem = stlPfOrdemCompra[i].trimmed().toInt(&numero);
    bool existe = false;
    int contatoOrdem = 0;
    if (numero) {
      QString origem, demandaCriada;
      int toySugestao = 0;
      QSqlQuery& q = c.Consulta(QStringLiteral("select ORIGEM, DEMANDA_CRIADA, TOY_SUGESTAO, CONTATO from PEC_ORDEM_COMPRA "
                                               "where EMPRESA = ? and REVENDA = ? and ORDEM_COMPRA = ?"),
                                {EmpresaSessao(), RevendaSessao(), ordem});
      if (q.next()) {
        existe = true;
        origem = Txt(q.value(0));
        demandaCriada = q.value(1).isNull() ? QStringLiteral("N") : Txt(q.value(1));
        toySugestao = q.value(2).isNull() ? 0 : q.value(2).toInt();
        contatoOrdem = q.value(3).isNull() ? 0 : q.value(3).toInt();
      }
      q.finish();
      if (existe) {
        // An order adds to one of these four counters at most. Created demand outranks the rest,
        // and a suggestion number outranks the origin: ORIGEM B with TOY_SUGESTAO 15 counts as
        // sugestao, not balcao.
        if (demandaCriada != QLatin1String("S")) {
          if (toySugestao > 0)
            ++sugestao;
          else if (origem == QLatin1String("B"))
            ++balcao;
          else if (origem == QLatin1String("O"))
            ++oficina;
        } else {
          ++demanda;
        }
        // Each part costs a web request, so the search stops at the first incorporated one. It is
        // also skipped once a created-demand order has turned up, since the rules below then
        // return before they look at incorporado.
        if (demanda == 0 && incorporado == 0) {
          std::vector<int> pecas;
          QSqlQuery& p = c.Consulta(QStringLiteral("select ITEM_ESTOQUE from PEC_PECA_ORDEM_COMPRA where EMPRESA = ? and "
                                                   "REVENDA = ? and ORDEM_COMPRA = ? order by ITEM_ESTOQUE"),
                                    {EmpresaSessao(), RevendaSessao(), ordem});
          while (p.next()) pecas.push_back(p.value(0).toInt());
          p.finish();
          for (int peca : pecas)
            if (ItemEstoqueIncorporadaToyota(peca, QStringLiteral("N"))) {
              ++incorporado;
              break;
            }
        }
      }
    }
    // The first non-zero contact becomes the reference for the orders after it: contacts 15, 15
    // and 20 set the flag at the third.
    if (contato == 0) contato = contatoOrdem;
    if (contatoOrdem != contato) contatosDiferentes = true;
  }

  auto recusa = [](const QString& aviso) {
    Mostra(aviso, mtWarning);
    return QStringLiteral("ERRO");
  };
  if (sugestao > 0)
    return recusa(QStringLiteral("Foi selecionada uma Ordem de Compra gerada através da Sugestão de Compra.\rDeve-se "
                                 "utilizar a tela \"Projeção Sugestão de Compra em Pedido de Compra\""));
  // Created demand returns here, before the contact and incorporated-part rules, so its orders may
  // belong to different contacts.
  if (demanda > 0) {
    if (balcao + oficina != 0)
      return recusa(QStringLiteral("Foi selecionada uma Ordem de Compra de Demanda Criada, juntamente com Balcão e "
                                   "Oficina.\rDeve-se selecionar apenas Demanda Criada."));
    return QStringLiteral("F");
  }
  if (balcao > 0 && oficina > 0)
    return recusa(QStringLiteral("Foi selecionada uma Ordem de Compra de Balcão e Oficina.\rDeve-se selecionar apenas "
                                 "Balcão ou Oficina."));
  if (contatosDiferentes)
    return recusa(QStringLiteral("Foram selecionadas Ordens de Compra com atendimentos diferentes (Contato).\rDeve-se "
                                 "selecionar Ondens de Compra apenas de um Contato."));
  QString resultado;
  if (balcao > 0)
    resultado = QStringLiteral("4");
  else if (oficina > 0 && contato > 0)
    resultado = QStringLiteral("2");
  // An incorporated part overrules the kind already found: one counter order holding such a part
  // ends as ERRO and not as 4.
  if (resultado != QLatin1String("1") && incorporado > 0)
    return recusa(QStringLiteral("Itens incorporados NÃO podem ser incluidos manualmente no pedido de compra.\rDeve-se "
                                 "utilizar a Sugestão de Compra."));
  return resultado;
}

bool TdmPeca::VerificaTipoServicoFunilariaToyota(int iPfEmpresa, int iPfRevenda, int iPfContato) {
  TComandosNota c(Conexao());
  return c.Existe(QStringLiteral("select 1 from OFI_SOLICITACAO where EMPRESA = ? and REVENDA = ? and CONTATO = ? and "
                                 "TIPO_SERVICO in ('CFS', 'CFP', 'CFF', 'CFR')"),
                  {iPfEmpresa, iPfRevenda, iPfContato});
}

bool TdmPeca::VerificaQtdePedidoVORToyota(int iPfEmpresa, int iPfRevenda, const QString& sPfPedido,
                                          const QString& sPfChassi, int iPfNroOS) {
  // Without a chassis there is nothing to count by, so the order passes without a query.
  if (sPfChassi.isEmpty()) return true;
  int quantidade = -1;
  const int limite = sPfPedido.isEmpty() ? 2 : 1;
  try {
    TComandosNota c(Conexao());
    QString sql = QStringLiteral("select count(*) from PEC_PEDIDO where EMPRESA = ? and REVENDA = ? and CHASSI_KIA = ? "
                                 "and NUMERO_OS = ? and SITUACAO <> '9' and TIPO_PEDIDO_TOYOTA = '1'");
    QVariantList valores{iPfEmpresa, iPfRevenda, sPfChassi, iPfNroOS};
    // The order being checked is left out of its own count, and the limit of 1 other order then
    // makes 2 in total. Its number is appended last because the placeholders are bound by
    // position.
    if (!sPfPedido.isEmpty()) {
      sql += QStringLiteral(" and PEDIDO <> ?");
      valores << sPfPedido;
    }
    quantidade = c.Escalar(sql, valores).toInt();
  } catch (const std::exception&) {
    quantidade = -1;  // a count that could not be made lets the order through
  }
  if (quantidade <= limite) return true;
  Mostra(QStringLiteral("Não é permitido incluir mais um pedido VOR para esse Chassis e OS.\rLimite máximo de 2 pedidos "
                        "por Chassis e OS."),
         mtWarning);
  return false;
}

// Releases the pending parts of one contact through AtualizaItemPendente. The result is true both
// when the dealer's parameter turns this off and after the release, so it says nothing about how
// many rows were handled.
bool TdmPeca::AtualizaItensRecebidosToyota(int iPfEmpresa, int iPfRevenda, int iPfContato) {
  TComandosNota c(Conexao());
  if (Txt(c.Escalar(QStringLiteral("select ATUALIZAR_ITEM_PENDENTE from OFI_PARAMETRO where EMPRESA = ? and REVENDA = ?"),
                    {iPfEmpresa, iPfRevenda})) != QLatin1String("S"))
    return true;
  const bool compromete =
      Txt(c.Escalar(QStringLiteral("select COMPROMETE_ITEM_PENDENTE from PEC_PARAMETRO where EMPRESA = ? and REVENDA = ?"),
                    {iPfEmpresa, iPfRevenda})) == QLatin1String("S");
  struct TPendente {
    int Revenda, Item;
    QString Pedido;
    double Quantidade;
  };
  std::vector<TPendente> pendentes;
  // CONTADOR sets the order in which the rows are released. Each row brings its own
  // REVENDA_PEDIDO, which is passed on in place of iPfRevenda.
  QSqlQuery& q = c.Consulta(QStringLiteral("select REVENDA_PEDIDO, ITEM_ESTOQUE, PEDIDO, QUANTIDADE from OFI_PECA_PENDENTE "
                                           "where EMPRESA = ? and REVENDA = ? and CONTATO = ? and STATUS_PROVIDENCIA in "
                                           "('5', '6') order by CONTADOR"),
                            {iPfEmpresa, iPfRevenda, iPfContato});
  while (q.next())
    pendentes.push_back({q.value(0).toInt(), q.value(1).toInt(), Txt(q.value(2)), Num(q.value(3))});
  q.finish();
  // The rows are read first: the release updates the same table.
  for (const TPendente& p : pendentes)
    AtualizaItemPendente(iPfEmpresa, p.Revenda, p.Item, p.Pedido, p.Quantidade, compromete);
  return true;
}
