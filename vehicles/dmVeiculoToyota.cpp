// The Toyota network's vehicle orders: the copy of an order under a new number with the
// adjustments of the old order and of its sale proposal, and the release of the reservations
// whose time has run out.
#include <QDateTime>

#include "core/Aplicacao.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "vehicles/dmVeiculo.h"
#include "vehicles/dmVeiculoInterno.h"

using veiculo_interno::TComandoVeiculo;

namespace {

int EmpresaToyota() { return Aplicacao ? Aplicacao->Empresa() : 0; }
int RevendaToyota() { return Aplicacao ? Aplicacao->Revenda() : 0; }

// The columns an order's copy takes from it (the car maker's order number and the order's place
// in the maker's queue stay with the original).
const char* const kColunasCopiaPedidoToyota =
    "COR, COR_INTERNA, MODELO, REVENDA_ORIGEM, TIPO_PEDIDO, ANO_FABRICACAO, ANO_MODELO, COMBUSTIVEL, CHASSI, "
    "DTA_PEDIDO, DTA_VALIDACAO, DTA_REVALIDACAO";

}  // namespace

int TdmVeiculo::CriaEditaPedidoToyota(const QString& sPfNumeroPedidoOriginal, const QString& sPfSituacaoPedidoOriginal,
                                      bool bPfLimpaOrdemPedidoOriginal, bool bPfCriaNovoPedidoCopiaOriginal,
                                      const QString& sPfSituacaoNovoPedido, bool bPfAtualizaPropostaComNovoPedido,
                                      bool bPfRemoveVeiculoProposta, bool bPfLimpaPedidoFabrica) {
  if (sPfNumeroPedidoOriginal.isEmpty() || !dmConexao) return 0;
  const int empresa = EmpresaToyota();
  const int pedido = StrToInt(sPfNumeroPedidoOriginal.trimmed());
  const QVariant situacaoOriginal =
      TComandoVeiculo(QStringLiteral("select coalesce(cast(SITUACAO as varchar(11)), '') from VEI_PEDIDO where "
                                     "EMPRESA = :Empresa and PEDIDO = :Pedido"),
                      {empresa, pedido})
          .Escalar();
  if (!situacaoOriginal.isValid()) {
    MessageDlg(QStringLiteral("Nenhum pedido encontrado com o número informado."), mtWarning, MsgButtons({mbOK}));
    return 0;
  }
  // Everything below in one transaction (the caller's, when there is one): a failure leaves the
  // order and the proposal as they were.
  const bool propria = !dmConexao->EmTransacao();
  if (propria) dmConexao->IniciaTransacao();
  auto desfaz = [propria] {
    if (propria && dmConexao->EmTransacao()) dmConexao->RollbackTransacao();
  };
  QVariant situacaoCopia = situacaoOriginal.toString().isEmpty() ? QVariant() : QVariant(situacaoOriginal.toInt());
  try {
    const QVariantList chave{empresa, pedido};
    if (!sPfSituacaoPedidoOriginal.isEmpty()) {
      situacaoCopia = StrToInt(sPfSituacaoPedidoOriginal);
      TComandoVeiculo(QStringLiteral("update VEI_PEDIDO set SITUACAO = :Situacao where EMPRESA = :Empresa and PEDIDO "
                                     "= :Pedido"),
                      {situacaoCopia, empresa, pedido})
          .Executa();
    }
    if (bPfLimpaPedidoFabrica)
      TComandoVeiculo(QStringLiteral("update VEI_PEDIDO set PEDIDO_FABRICA = null where EMPRESA = :Empresa and PEDIDO "
                                     "= :Pedido"),
                      chave)
          .Executa();
    if (bPfLimpaOrdemPedidoOriginal)
      TComandoVeiculo(QStringLiteral("update VEI_PEDIDO set ORDEM_PEDIDO = null where EMPRESA = :Empresa and PEDIDO = "
                                     ":Pedido"),
                      chave)
          .Executa();
  } catch (...) {
    desfaz();
    throw;
  }
  int resultado = 0;
  try {
    if (bPfCriaNovoPedidoCopiaOriginal) {
      if (!sPfSituacaoNovoPedido.isEmpty()) situacaoCopia = StrToInt(sPfSituacaoNovoPedido);
      // The new number is the highest of every company + 1, drawn through the numbering routine
      // inside this transaction, so two copies at once get different numbers.
      const QString copia = QStringLiteral(
                                "insert into VEI_PEDIDO (EMPRESA, PEDIDO, SITUACAO, %1) select EMPRESA, :Novo, "
                                ":Situacao, %1 from VEI_PEDIDO where EMPRESA = :Empresa and PEDIDO = :Pedido")
                                .arg(QLatin1String(kColunasCopiaPedidoToyota));
      resultado = Numeracao::Grava(dmConexao->SQLConnection->Database(),
                                   {QStringLiteral("VEI_PEDIDO"),
                                    QStringLiteral("PEDIDO"),
                                    {},
                                    {},
                                    QStringLiteral("a cópia do pedido %1").arg(pedido)},
                                   [&](int novo) {
                                     TComandoVeiculo(copia, {novo, situacaoCopia, empresa, pedido}).Executa();
                                   });
    }
    // The proposal that points to the old order, when there is one: it takes the copy's number
    // when a copy was made, and gives up its vehicle whether or not.
    QStringList atribuicoes;
    QVariantList valores;
    if (bPfAtualizaPropostaComNovoPedido && resultado != 0) {
      atribuicoes << QStringLiteral("PEDIDO = :Novo");
      valores << resultado;
    }
    if (bPfRemoveVeiculoProposta) atribuicoes << QStringLiteral("VEICULO = null");
    if (!atribuicoes.isEmpty()) {
      valores << empresa << RevendaToyota() << pedido;
      TComandoVeiculo(QStringLiteral("update VEI_PROPOSTA set ") + atribuicoes.join(QStringLiteral(", ")) +
                          QStringLiteral(" where EMPRESA = :Empresa and REVENDA = :Revenda and PEDIDO = :Pedido"),
                      valores)
          .Executa();
    }
  } catch (const std::exception& e) {
    desfaz();
    MessageDlg(QStringLiteral("O seguinte erro foi gerado durante a criação do novo pedido:\r\n") +
                   QString::fromUtf8(e.what()),
               mtWarning, MsgButtons({mbOK}));
    return 0;
  }
  if (propria) dmConexao->ComitaTransacao();
  return resultado;
}

void TdmVeiculo::CancelaReservaToyota(int iPfEmpresa) {
  const QDateTime agora = QDateTime::currentDateTime();
  try {
    TComandoVeiculo(
        QStringLiteral(
            "update VEI_VEICULO VEI set CLIENTE_RESERVA = null, EMPRESA_VENDEDOR_RESERVA = null, "
            "REVENDA_VENDEDOR_RESERVA = null, VENDEDOR_RESERVA = null, DTA_RESERVA = null, DTA_FIM_RESERVA = null, "
            "OBSERVACAO_RESERVA = null, TIPO_RESERVA = null, LOC_PROPOSTA_RESERVA = null, LOC_CONTRATO_RESERVA = null, "
            "RESERVADO = 'N' where VEI.EMPRESA = :Empresa and VEI.RESERVADO = 'S' and VEI.DTA_FIM_RESERVA < :Agora and "
            "(VEI.SITUACAO is null or VEI.SITUACAO not in (select VSI.SITUACAO from VEI_SITUACAO VSI where VSI.EMPRESA "
            "= VEI.EMPRESA and VSI.LOCALIZACAO = 'V')) and not exists (select 1 from VEI_PROPOSTA VPR where "
            "VPR.EMPRESA = VEI.EMPRESA and VPR.VEICULO = VEI.VEICULO and VPR.SITUACAO in ('2', '5'))"),
        {iPfEmpresa, agora})
        .Executa();
    TComandoVeiculo(QStringLiteral("update VEI_PEDIDO VPE set CLIENTE_RESERVA = null, REVENDA_RESERVA = null, "
                                   "VENDEDOR_RESERVA = null, DTA_FIM_RESERVA = null, OBSERVACAO_RESERVA = null where "
                                   "VPE.EMPRESA = :Empresa and VPE.DTA_FIM_RESERVA < :Agora and not exists (select 1 "
                                   "from VEI_PROPOSTA VPR where VPR.EMPRESA = VPE.EMPRESA and VPR.PEDIDO = VPE.PEDIDO "
                                   "and VPR.SITUACAO in ('2', '5'))"),
                    {iPfEmpresa, agora})
        .Executa();
  } catch (const std::exception& e) {
    GravaLog(QStringLiteral("LogControleVendasToyota.txt"),
             QStringLiteral("Erro ao executar rotina de cancelamento de reservas de veículos: ") +
                 QString::fromUtf8(e.what()));
  }
}
