// TdmPeca: the calls of the warehouse management system (new parts, picking orders of a workshop
// service, their invoice key, the quantity on order) and the status of a parts order, through the
// maker's web API.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLoggingCategory>
#include <cmath>
#include <memory>

#include "core/Aplicacao.h"
#include "general/functions/dmFuncoesGerais.h"
#include "parts/ComandosNota.h"
#include "parts/dmPeca.h"
#include "parts/dmPecaApoio.h"
#include "parts/dmPecaTipos.h"
#include "platform/rtl/SysUtils.h"
#include "util/QelUtils.h"

using namespace ApoioPeca;

Q_LOGGING_CATEGORY(lcPecaWms, "quarn.parts.wms")

namespace {

// A call that raised brought no reply: the user is shown the reply received (none), the log
// keeps why the call failed.
void RegistraFalhaWMS(const QString& Chamada, const std::exception& e) {
  qCWarning(lcPecaWms).noquote() << Chamada << "failed:" << TextoDaFalha(e);
}

// The dealership sends its parts data to the warehouse system (USAR_INTEGRACAO_WMS "S").
bool UsaWMS(int Empresa, int Revenda) {
  // Exactly S turns the integration on; another value in the column reads as off.
  TComandosNota c(Conexao());
  return Txt(c.Escalar(QStringLiteral("select USAR_INTEGRACAO_WMS from GER_REVENDA where EMPRESA = ? and REVENDA = ?"),
                       {Empresa, Revenda})) == QLatin1String("S");
}

// Caminho must end with a slash, because the company number is appended straight to it: a path
// ending in CancelamentoPedido/ with company 1 and dealership 2 ends in CancelamentoPedido/1/2.
// The result has no closing slash, so callers that add the service number put one in front of it.
QString Rota(const char* Caminho, int Empresa, int Revenda) {
  return Url(QString::fromLatin1(Caminho) + QString::number(Empresa) + QLatin1Char('/') + QString::number(Revenda));
}

// QJsonObject keeps its members sorted by name, so this suits bodies whose order does not matter.
// Where the order counts, the body is put together as text with TextoJSON.
QString Compacto(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// A text as a JSON string (quoted, escaped).
QString TextoJSON(const QString& v) {
  // A QJsonDocument holds an array or an object, not a bare string, so the text is wrapped in an
  // array and the two brackets are cut off again: ["12"] becomes "12", quotes included.
  const QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(a.mid(1, a.size() - 2));
}

// The accented letters of the part's description, plain, for the warehouse system.
QString SemAcentos(const QString& Texto) {
  // The two strings are paired by position and must keep the same length and order: the third
  // letter of com, ê, is replaced by the third of sem, e. A letter that is not in com passes
  // unchanged.
  static const QString com = QStringLiteral("àâêôûãõáéíóúçüÀÂÊÔÛÃÕÁÉÍÓÚÇÜ");
  static const QString sem = QStringLiteral("aaeouaoaeioucuAAEOUAOAEIOUCU");
  QString r = Texto;
  for (QChar& ch : r) {
    const qsizetype p = com.indexOf(ch);
    if (p >= 0) ch = sem.at(p);
  }
  return r;
}

QString Numero(const QVariant& v) { return FloatToStr(Num(v)); }

// The distinct picking orders of a workshop service.
QStringList Romaneios(int Empresa, int Revenda, int Contato) {
  TComandosNota c(Conexao());
  QSqlQuery& q = c.Consulta(QStringLiteral("select distinct ROMANEIO from PEC_ROMANEIO where EMPRESA = ? and REVENDA = ? "
                                           "and CONTATO = ? and TIPO = 'V' order by ROMANEIO"),
                            {Empresa, Revenda, Contato});
  // The numbers are copied and the query finished before returning, so the callers, which make a
  // web call for each number, do not hold a cursor open meanwhile.
  QStringList r;
  while (q.next())
    if (!q.value(0).isNull()) r << Txt(q.value(0));
  q.finish();
  return r;
}

}  // namespace

// Sends one part as a new item and returns true when the warehouse system answers true, but also
// when there was nothing to send: integration off, or no row for the part. In those two cases
// sPfRetorno is left as the caller passed it. With bPfVerificarUtilizaIntegracao false the switch
// is not looked at.
bool TdmPeca::InsereItemWMS(int iPfEmpresa, int iPfRevenda, int iPfItemEstoque, QString& sPfRetorno,
                            bool bPfVerificarUtilizaIntegracao) {
  // The switch is the session's dealership's: the part master sends the parts of its own.
  if (bPfVerificarUtilizaIntegracao && !UsaWMS(Aplicacao ? Aplicacao->Empresa() : 0, Aplicacao ? Aplicacao->Revenda() : 0))
    return true;
  TComandosNota c(Conexao());
  // The brand is an inner join, so a part is found only if its brand exists in GER_MARCA. The
  // conversion unit is a left join and may be absent.
  QSqlQuery& q = c.Consulta(
      QStringLiteral("select PIR.EMPRESA, PIR.REVENDA, PIR.ITEM_ESTOQUE, PIR.QTD_RES_OFICINA, PIE.ITEM_ESTOQUE_PUB, "
                     "PIE.DES_ITEM_ESTOQUE, PIE.UNIDADE_MEDIDA, PIE.COD_EAN_GTIN, PIE.ALTURA_ITEM, PIE.LARGURA_ITEM, "
                     "PIE.COMPRIMENTO_ITEM, PIE.PESO_ITEM, PUM.FATOR_CONVERSAO_MEDIDA, PUM.MULTIPLO_VENDA, GMA.NOME_MARCA "
                     "from PEC_ITEM_REVENDA PIR "
                     "join PEC_ITEM_ESTOQUE PIE on (PIE.EMPRESA = PIR.EMPRESA and PIE.ITEM_ESTOQUE = PIR.ITEM_ESTOQUE) "
                     "left join PEC_UNIDADE_MEDIDA PUM on (PUM.UNIDADE_MEDIDA = PIE.UNIDADE_MEDIDA_CONVERSAO) "
                     "join GER_MARCA GMA on (GMA.MARCA = PIE.MARCA) "
                     "where PIR.EMPRESA = ? and PIR.REVENDA = ? and PIR.ITEM_ESTOQUE = ?"),
      {iPfEmpresa, iPfRevenda, iPfItemEstoque});
  if (!q.next()) {
    q.finish();
    return true;
  }
  const int empresa = q.value(0).toInt(), revenda = q.value(1).toInt();
  TRequestNovoItem r;
  r.NumeroCliente = Cliente(empresa, revenda);
  r.Nome = SemAcentos(q.value(5).isNull() ? QString() : q.value(5).toString());
  r.DescricaoProduto = r.Nome;
  r.CodigoProduto = q.value(4).isNull() ? QString() : q.value(4).toString();
  r.EstoqueSeguranca = Numero(q.value(3));
  r.Lote = QStringLiteral("0");
  r.EntradaEstoque = QStringLiteral("0");
  r.UnidadeMedida = q.value(6).isNull() ? QString() : q.value(6).toString();
  double inteira = 0;
  // A flag rather than a count of digits: modf leaves the fraction of the sale multiple, so 0.5
  // and 0.25 both give 1, while 2 gives 0.
  r.NumeroCasasDecimais = std::modf(Num(q.value(13)), &inteira) > 0 ? QStringLiteral("1") : QStringLiteral("0");
  const QString gtin = q.value(7).isNull() ? QString() : q.value(7).toString();
  // The text SEM GTIN stands in the column for a part without a barcode and must not go out as a
  // label.
  r.Etiqueta = gtin == QLatin1String("SEM GTIN") ? QString() : gtin;
  r.Zona = QString();
  r.Altura = Numero(q.value(8));
  r.Largura = Numero(q.value(9));
  r.Profundidade = Numero(q.value(10));
  r.Peso = q.value(11).isNull() ? QString() : Numero(q.value(11));  // no "0" for a part never weighed
  r.Volume = QStringLiteral("0");
  r.Marca = q.value(14).isNull() ? QString() : q.value(14).toString();
  q.finish();

  // The request body is put in the output parameter first, so a call that raises leaves the caller
  // with the JSON that was being sent; a reply replaces it.
  sPfRetorno = r.AsJSON();
  try {
    const QString resposta = Requisicao(Rota("/Pecas/IntegracaoWMS/CadastroNovoItem/", empresa, revenda),
                                        QStringLiteral("POST"), sPfRetorno, false);
    sPfRetorno = SemAspas(resposta);
    return sPfRetorno == QLatin1String("true");
  } catch (const std::exception&) {
    // Nothing is shown or logged here, unlike in the other calls: the caller learns of the failure
    // from false and finds the request body in sPfRetorno.
    return false;
  }
}

// Returns the status text as the warehouse system replies it, or N both when the integration is
// off and when the call fails. Only the failure also shows a message.
QString TdmPeca::SituacaoPedidoWMS(int iPfEmpresa, int iPfRevenda, int iPfContato) {
  if (!UsaWMS(iPfEmpresa, iPfRevenda)) return QStringLiteral("N");
  QString resposta;
  try {
    // This route takes the service number as a third segment, so company 1, dealership 2 and
    // service 345 end in /1/2/345.
    resposta = Requisicao(Rota("/Pecas/IntegracaoWMS/ConsultaSituacaoPedido/", iPfEmpresa, iPfRevenda) +
                              QLatin1Char('/') + QString::number(iPfContato),
                          QStringLiteral("GET"), QString(), false);
    return SemAspas(resposta);
  } catch (const std::exception& e) {
    RegistraFalhaWMS(QStringLiteral("order status"), e);
    Mostra(QStringLiteral("Erro ao consultar status do(s) pedido(s) no WMS: ") + resposta, mtError);
    return QStringLiteral("N");
  }
}

// Cancels the picking orders of a workshop service after three checks in turn: the integration is
// on, no part has been requisitioned, and the status is still PARADO. It returns nothing, so the
// outcome reaches the user only through the messages.
void TdmPeca::CancelaPedidoWMS(int iPfEmpresa, int iPfRevenda, int iPfContato) {
  if (!UsaWMS(iPfEmpresa, iPfRevenda)) return;
  {
    // The block ends the life of this command before the web calls below begin.
    TComandosNota c(Conexao());
    const double requisitados =
        Num(c.Escalar(QStringLiteral("select count(ITEM_ESTOQUE) from OFI_PECA_SOLICITADA where EMPRESA = ? and "
                                     "REVENDA = ? and CONTATO = ? and ROMANEIO = 'S'"),
                      {iPfEmpresa, iPfRevenda, iPfContato}));
    // A single requisitioned part stops the cancellation of the whole service.
    if (requisitados > 0) {
      Mostra(QStringLiteral("O.S. possui itens requisitados no agendamento.\r\nO cancelamento automático do pedido no "
                            "WMS não\r\npode ser realizado."),
             mtError);
      return;
    }
  }
  QString status;
  try {
    // The route is asked directly and not through SituacaoPedidoWMS, which turns a failed call
    // into N. Here N would go on to the next check and bring up the second message, that picking
    // has already begun.
    status = Requisicao(Rota("/Pecas/IntegracaoWMS/ConsultaSituacaoPedido/", iPfEmpresa, iPfRevenda) +
                            QLatin1Char('/') + QString::number(iPfContato),
                        QStringLiteral("GET"), QString(), false);
  } catch (const std::exception& e) {
    RegistraFalhaWMS(QStringLiteral("order status"), e);
    Mostra(QStringLiteral("Erro ao consultar status do(s) pedido(s) no WMS: ") + status, mtError);
    return;
  }
  status = SemAspas(status);
  // Only the exact text PARADO lets the cancellation go on; an empty or unknown reply stops it as
  // well.
  if (status != QLatin1String("PARADO")) {
    Mostra(QStringLiteral("Não é possível realizar o cancelamento automático do\r\npedido. A separação do pedido já "
                          "está em andamento."),
           mtWarning);
    return;
  }
  const QString url = Rota("/Pecas/IntegracaoWMS/CancelamentoPedido/", iPfEmpresa, iPfRevenda);
  // The status was asked once for the whole service, but each picking order is cancelled by its
  // own call, so some may succeed and others not.
  for (const QString& romaneio : Romaneios(iPfEmpresa, iPfRevenda, iPfContato)) {
    const QString erro = QStringLiteral("Erro ao cancelar o pedido [") + romaneio + QStringLiteral("] no WMS: ");
    QString resposta;
    try {
      // The body carries just the number as text, such as {"NumeroPedido":"123"}.
      resposta = SemAspas(Requisicao(url, QStringLiteral("POST"),
                                     Compacto(QJsonObject{{QStringLiteral("NumeroPedido"), romaneio}}), false));
    } catch (const std::exception& e) {
      RegistraFalhaWMS(QStringLiteral("cancellation of picking order ") + romaneio, e);
      Mostra(erro + resposta, mtError);
      // A call that raises ends the loop, and the orders cancelled before it stay cancelled. A
      // reply other than true is only reported, and the loop goes on to the next order.
      break;
    }
    if (resposta != QLatin1String("true"))
      Mostra(erro + resposta, mtError);
    else
      Mostra(QStringLiteral("Pedido [") + romaneio + QStringLiteral("] cancelado com sucesso no WMS. "), mtInformation);
  }
}

// Sends the access key of an invoice to each picking order of the service. The invoice parameters
// serve only to find the key and are used only when sPfTipo is V.
void TdmPeca::AtualizaChaveNFWMS(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfNumeroNF, int iPfContador,
                                 const QString& sPfSerieNF, const QString& sPfTransacao, const QString& sPfTipo) {
  if (!UsaWMS(iPfEmpresa, iPfRevenda)) return;
  QString chave;
  // For another type the key stays empty and still goes out, as an empty JSON string in the member
  // Chave.
  if (sPfTipo == QLatin1String("V")) {
    TComandosNota c(Conexao());
    chave = Txt(c.Escalar(QStringLiteral("select NFE_CHAVE_ACESSO from FAT_MOVIMENTO_CAPA where EMPRESA = ? and REVENDA "
                                         "= ? and NUMERO_NOTA_FISCAL = ? and SERIE_NOTA_FISCAL = ? and TIPO_TRANSACAO "
                                         "= ? and CONTADOR = ?"),
                          {iPfEmpresa, iPfRevenda, iPfNumeroNF, sPfSerieNF, sPfTransacao, iPfContador}));
  }
  const QString url = Rota("/Pecas/IntegracaoWMS/InsereChaveNfe/", iPfEmpresa, iPfRevenda);
  // One order that fails does not hold back the rest: the loop has no break, so there is one call
  // and at most one message per order.
  for (const QString& romaneio : Romaneios(iPfEmpresa, iPfRevenda, iPfContato)) {
    QString resposta;
    // Stays false when the call raises, so a failed call and a refusing reply share the message
    // below; after a failed call that message ends without a reply text.
    bool ok = false;
    try {
      // Members in the order the route documents them.
      const QString corpo = QStringLiteral("{\"ReferenciaPedido\":%1,\"Chave\":%2,\"ReferenciaCliente\":%3}")
                                .arg(TextoJSON(romaneio),
                                     TextoJSON(chave),
                                     TextoJSON(Cliente(iPfEmpresa, iPfRevenda)));
      resposta = SemAspas(Requisicao(url, QStringLiteral("POST"), corpo, false));
      ok = resposta == QLatin1String("true");
    } catch (const std::exception& e) {
      RegistraFalhaWMS(QStringLiteral("invoice key of picking order ") + romaneio, e);
    }
    if (!ok)
      Mostra(QStringLiteral("Erro ao atualizar chave da NFE no pedido [") + romaneio + QStringLiteral("] do WMS: ") +
                 resposta,
             mtError);
  }
}

// Asks for the quantity on order of a part. A result of 0 can mean none on order, an empty reply
// or a failure, since whatever std::exception is raised in here ends as 0 without a message. The
// integration switch is not checked.
double TdmPeca::ConsultaEstoqueWMS(int iPfEmpresa, int iPfRevenda, const QString& sPfItem) {
  try {
    // The arg call with several arguments fills the places in one pass, so a part code that itself
    // contains %2 is not taken for a place to fill.
    const QString corpo =
        QStringLiteral("{\"ReferenciaCliente\":%1,\"CodigoItem\":%2}")
            .arg(TextoJSON(Cliente(iPfEmpresa, iPfRevenda)),
                 TextoJSON(sPfItem));
    const QString resposta =
        SemAspas(Requisicao(Rota("/Pecas/IntegracaoWMS/ObterQuantidadePedido/", iPfEmpresa, iPfRevenda),
                            QStringLiteral("POST"), corpo, false))
            .trimmed();
    if (resposta.isEmpty()) return 0;
    // A JSON number carries a decimal point whatever the session's format ("12.5" is not 125).
    const QJsonDocument numero = QJsonDocument::fromJson(QByteArray("[") + resposta.toUtf8() + ']');
    // The reply was wrapped in brackets to be read as a one-element array: 12.5 becomes [12.5] and
    // gives 12.5. A decimal comma, 12,5, becomes an array of two numbers, fails the size test and
    // is left to ConverteTextoFloat.
    if (numero.isArray() && numero.array().size() == 1 && numero.array().at(0).isDouble())
      return numero.array().at(0).toDouble();
    return ConverteTextoFloat(resposta);
  } catch (const std::exception&) {
    return 0;
  }
}

// Looks up an order by company, dealership and number, sending a model with just those set as the
// request body. Errors are not caught here as in the warehouse calls: they reach the caller, and
// the unique_ptr frees the model on the way.
TPecPedidoModel* TdmPeca::VerificaSituacaoPedido(int iPfEmpresa, int iPfRevenda, const QString& sPfPedido) {
  auto modelo = std::make_unique<TPecPedidoModel>();
  modelo->Empresa = iPfEmpresa;
  modelo->Revenda = iPfRevenda;
  modelo->Pedido = sPfPedido;
  const QString resposta =
      Requisicao(Url(QStringLiteral("/Pecas/Cadastros/PecPedido/ObtemRegistro")), QStringLiteral("POST"),
                 modelo->AsJSON(), true);
  // The reply is read as it came (UTF-8): an accented status keeps its letters.
  const QJsonObject o = CamposJSON::Objeto(resposta);
  // A member missing from the reply leaves the model's initial value: date 0 here, an empty status
  // below.
  if (o.contains(QStringLiteral("DtaEmissao")))
    modelo->DtaEmissao = TdmFuncoesGerais::StrParaData(o.value(QStringLiteral("DtaEmissao")).toString());
  if (o.contains(QStringLiteral("Situacao"))) modelo->Situacao = o.value(QStringLiteral("Situacao")).toString();
  // From here on the caller must delete the object.
  return modelo.release();
}
