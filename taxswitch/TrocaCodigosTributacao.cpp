#include "taxswitch/TrocaCodigosTributacao.h"

#include <QLoggingCategory>
#include <QSqlQuery>

#include "core/dmConexao.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLError.h"
#include "taxswitch/ApuracaoVeiculos.h"
#include "taxswitch/ArquivosApuracao.h"
#include "taxswitch/ConsultaApuracao.h"
#include "taxswitch/ExecucaoApuracao.h"
#include "taxswitch/GuardaTransacao.h"

Q_LOGGING_CATEGORY(lcTrocaCodigos, "quarn.taxswitch.troca")

namespace {

QString TextoExcecao(const std::exception& e) {
  if (const auto* s = dynamic_cast<const ESQLError*>(&e)) return s->DriverText();
  return QString::fromUtf8(e.what());
}

QString MensagemFalha(const QString& Codigo, const QString& LogErro) {
  return Codigo +
         QStringLiteral(" - Ocorreu um erro durante a execução deste processo de Troca dos códigos de tributação! "
                        "\nVerifique o arquivo de log <") +
         LogErro + QStringLiteral("> para ") + QStringLiteral("\n") + QStringLiteral("identificar o erro");
}

// The swap's failures: to the run's error log, and the swap marked failed.
struct TFalhas {
  TArquivosApuracao& Arquivos;
  bool Erro = false;
  void operator()(const QString& Texto) {
    Erro = true;
    qCWarning(lcTrocaCodigos).noquote() << Texto;
    try {
      Arquivos.GravaErro(Texto);
    } catch (const std::exception& e) {
      qCWarning(lcTrocaCodigos) << "error log not written:" << e.what();
    }
  }
};

// Runs one update of the swap; false (and the failure logged) when the database refused it.
bool Atualiza(TConsultaApuracao& Consulta, TFalhas& Falha, const QString& Tabela, const QString& Sql,
              const QVariantList& Valores, int& Linhas) {
  try {
    Linhas = Consulta.Executa(Sql, Valores);
    return true;
  } catch (const std::exception& e) {
    Linhas = 0;
    Falha(QStringLiteral("Erro na atualização tabela ") + Tabela + QStringLiteral(": ") +
          TConsultaApuracao::TextoComValores(Sql, Valores) + QStringLiteral(" - ") + TextoExcecao(e));
    return false;
  }
}

// A selection step that stopped (checks, no items) or failed: its messages, nothing changed.
bool SelecaoParou(TResultadoTroca& r, TResultadoApuracao& s) {
  if (!s.Abandonada && !s.Erro) return false;
  r.Abandonada = true;
  r.Erro = s.Erro;
  r.Mensagens = std::move(s.Mensagens);
  return true;
}

// The swap's updates (Troca) in one transaction of their own, committed when none failed and
// rolled back otherwise; false when the swap failed (r then holds the failure, CodigoErro, and
// no counts).
bool Transacao(TdmConexao& Conexao, TResultadoTroca& r, TFalhas& falha, const QString& CodigoErro,
               const std::function<void()>& Troca) {
  {
    TGuardaTransacao transacao(Conexao);
    if (!transacao.Ativa()) {
      falha(QStringLiteral("Erro ao iniciar a transação da troca dos códigos de tributação: ") +
            transacao.MensagemErro());
    } else {
      Troca();
      if (!falha.Erro && !transacao.Comita())
        falha(QStringLiteral("Erro ao gravar a troca dos códigos de tributação: ") + transacao.MensagemErro());
      transacao.Desfaz();
    }
  }
  r.Erro = falha.Erro;
  if (!r.Erro) return true;
  r.CodigoErro = CodigoErro;
  r.Alterados = 0;
  r.Atualizacoes = 0;
  r.Mensagens.push_back({mtError, MensagemFalha(r.CodigoErro, r.NomeLogErro)});
  return false;
}

// A swap waits this long for another swap of the same catalogue to finish.
constexpr int kEsperaTroca = 60;

// Takes the swap's lock; false, with the message in r, when another swap (or a definitive run
// sharing the lock) held it longer than the wait, or it could not be taken.
bool Reserva(TTravaApuracao& Trava, TResultadoTroca& r, int Empresa, int Revenda, const QString& Objeto) {
  if (Trava.Adquire(Empresa, Revenda, kEsperaTroca)) return true;
  r.Abandonada = true;
  r.Erro = !Trava.Ocupada();
  r.Mensagens.push_back(
      {Trava.Ocupada() ? mtWarning : mtError,
       Trava.Ocupada()
           ? QStringLiteral("Outra troca dos códigos de tributação %1 está em andamento (nesta ou em outra estação). "
                            "Aguarde o seu término e execute novamente: nada foi alterado.")
                 .arg(Objeto)
           : QStringLiteral("A troca dos códigos de tributação %1 não pôde ser reservada: %2 Nada foi alterado.")
                 .arg(Objeto, Trava.MensagemErro())});
  return false;
}

// Takes the run locks of every dealership of the company (GER_REVENDA), in dealership order,
// each waited for as long as a swap waits; false, with the message in r, when a definitive run of
// one of them went on longer, or the locks could not be taken.
bool ReservaRevendas(TdmConexao& Conexao, TTravaApuracao& Trava, TResultadoTroca& r, int Empresa) {
  QList<int> revendas;
  try {
    TConsultaApuracao consulta(*Conexao.SQLConnection);
    QSqlQuery& q = consulta.Abre(QStringLiteral("SELECT REVENDA FROM GER_REVENDA WHERE EMPRESA = ? ORDER BY REVENDA"),
                                 {Empresa});
    while (q.next()) revendas << q.value(0).toInt();
    q.finish();
  } catch (const std::exception& e) {
    r.Abandonada = true;
    r.Erro = true;
    r.Mensagens.push_back({mtError, QStringLiteral("A troca dos códigos de tributação das peças não pôde ler as revendas "
                                                   "da Empresa %1: %2 Nada foi alterado.")
                                        .arg(Empresa)
                                        .arg(TextoExcecao(e))});
    return false;
  }
  if (revendas.isEmpty() || Trava.Adquire(Empresa, revendas, kEsperaTroca)) return true;
  r.Abandonada = true;
  r.Erro = !Trava.Ocupada();
  r.Mensagens.push_back(
      {Trava.Ocupada() ? mtWarning : mtError,
       Trava.Ocupada()
           ? QStringLiteral("Uma geração definitiva das peças da Empresa %1 / Revenda %2 está em andamento (nesta ou em "
                            "outra estação) e a troca dos códigos de tributação das peças aguardou o seu término por %3 "
                            "segundos. Execute novamente a troca quando ela terminar: nada foi alterado.")
                 .arg(Empresa)
                 .arg(Trava.RevendaOcupada())
                 .arg(kEsperaTroca)
           : QStringLiteral("A troca dos códigos de tributação das peças não pôde reservar as revendas da Empresa %1: %2 "
                            "Nada foi alterado.")
                 .arg(Empresa)
                 .arg(Trava.MensagemErro())});
  return false;
}

}  // namespace

TTrocaCodigosTributacao::TTrocaCodigosTributacao(TdmConexao& Conexao) : FConexao(Conexao) {}

QString TTrocaCodigosTributacao::NovoCodigo(const TParametrosApuracao& P, int Primeiro, int Quantos, int Atual) {
  QString novo;
  for (int i = Primeiro; i < Primeiro + Quantos && i < 10; ++i) {
    const QString antigo = P.CodTribAnt[i].trimmed();
    const QString nov = P.CodTribNov[i].trimmed();
    if (antigo.isEmpty() || nov.isEmpty()) continue;
    bool ok = false;
    if (antigo.toInt(&ok) == Atual && ok) novo = nov;
  }
  return novo;
}

TResultadoTroca TTrocaCodigosTributacao::TrocaPecas(TApuracaoPecas& Selecao, bool Permitida) {
  TResultadoTroca r;
  r.NomeLogErro = Selecao.Arquivos().NomeLogErro();
  if (!Permitida) {
    // The parts catalogue is shared by every dealership of the company: with dealerships in more
    // than one state there is nothing this swap may change.
    r.Abandonada = true;
    r.Mensagens.push_back(
        {mtWarning, QStringLiteral("A troca dos códigos de tributação das peças não é permitida: as filiais desta "
                                   "empresa não pertencem todas ao mesmo estado. Nada foi alterado.")});
    return r;
  }
  const TParametrosApuracao& P = Selecao.Parametros();
  // The catalogue is the company's: one swap at a time for all its dealerships, each selecting
  // after the one before it committed.
  TTravaApuracao trava(FConexao);
  if (!Reserva(trava, r, P.Empresa, 0, QStringLiteral("das peças da Empresa %1").arg(P.Empresa))) return r;
  // Nor beside a definitive parts run of any of them: the locks of its dealerships, in their
  // order, each waited for (two dealerships' runs still go side by side; a run takes its own
  // dealership's only).
  TTravaApuracao revendas(FConexao);
  if (!ReservaRevendas(FConexao, revendas, r, P.Empresa)) return r;
  TResultadoApuracao s = Selecao.Executa();
  if (SelecaoParou(r, s)) return r;

  TFalhas falha{Selecao.Arquivos()};
  const bool ok = Transacao(FConexao, r, falha, QStringLiteral("e4"), [&] {
    TConsultaApuracao consulta(*FConexao.SQLConnection);
    if (AoIniciarProgresso) AoIniciarProgresso(static_cast<int>(s.Selecao.size()));
    // Each update only where the code is still the one read: a row changed meanwhile is left as
    // it is, and only rows changed are counted.
    const QString sqlSaida = QStringLiteral(
        "UPDATE PEC_ITEM_ESTOQUE SET CODIGO_TRIBUTACAO_S = ? WHERE EMPRESA = ? AND ITEM_ESTOQUE = ? AND "
        "CODIGO_TRIBUTACAO_S = ?");
    const QString sqlEntrada = QStringLiteral(
        "UPDATE PEC_ITEM_ESTOQUE SET CODIGO_TRIBUTACAO_E = ? WHERE EMPRESA = ? AND ITEM_ESTOQUE = ? AND "
        "CODIGO_TRIBUTACAO_E = ?");
    for (const TPecaApuracao& peca : s.Selecao) {
      if (AoProcessarItem) AoProcessarItem();
      const QString saida = NovoCodigo(P, 5, 5, peca.CodigoTributacaoS);
      const QString entrada = NovoCodigo(P, 0, 5, peca.CodigoTributacaoE);
      bool alterou = false;
      int linhas = 0;
      if (!saida.isEmpty()) {
        if (Atualiza(consulta, falha, QStringLiteral("PEC_ITEM_ESTOQUE"), sqlSaida,
                     {saida.toInt(), P.Empresa, peca.ItemEstoque, peca.CodigoTributacaoS}, linhas) &&
            linhas > 0) {
          alterou = true;
          ++r.Atualizacoes;
        }
      }
      if (!entrada.isEmpty()) {
        if (Atualiza(consulta, falha, QStringLiteral("PEC_ITEM_ESTOQUE"), sqlEntrada,
                     {entrada.toInt(), P.Empresa, peca.ItemEstoque, peca.CodigoTributacaoE}, linhas) &&
            linhas > 0) {
          alterou = true;
          ++r.Atualizacoes;
        }
      }
      if (alterou) ++r.Alterados;
      if (AoAvancarProgresso) AoAvancarProgresso();
    }
    consulta.Esquece();
  });
  if (ok)
    r.Mensagens.push_back({mtInformation, QStringLiteral("Troca dos códigos de tributação realizada com sucesso!")});
  return r;
}

TResultadoTroca TTrocaCodigosTributacao::TrocaVeiculos(TApuracaoVeiculos& Selecao) {
  TResultadoTroca r;
  r.NomeLogErro = Selecao.Arquivos().NomeLogErro();
  const TParametrosApuracao& P = Selecao.Parametros();
  // With the dealership's run lock: one swap (or definitive run) at a time, each selecting after
  // the one before it committed.
  TTravaApuracao trava(FConexao);
  if (!Reserva(trava, r, P.Empresa, P.Revenda,
               QStringLiteral("dos veículos da Empresa %1 / Revenda %2").arg(P.Empresa).arg(P.Revenda)))
    return r;
  TResultadoApuracaoVeiculos s = Selecao.Executa();
  if (SelecaoParou(r, s)) return r;

  TFalhas falha{Selecao.Arquivos()};
  const bool ok = Transacao(FConexao, r, falha, QStringLiteral("e5"), [&] {
    if (AoIniciarProgresso) AoIniciarProgresso(static_cast<int>(s.Veiculos.size()));
    const QString sql = QStringLiteral(
        "UPDATE VEI_VEICULO SET TRIBUTA_VEICULO = ?, TRIBUTA_FRETE = ?, TRIBUTA_SEGURO = ?, TRIBUTA_OPCIONAIS = ? "
        "WHERE EMPRESA = ? AND VEICULO = ? AND TRIBUTA_VEICULO = ?");
    for (const TVeiculoInventario& v : s.Veiculos) {
      if (AoProcessarItem) AoProcessarItem();
      TDadosVeiculo d;
      bool selecionado = false;
      try {
        selecionado = Selecao.SelecionaVeiculos(v.Veiculo, d);
      } catch (const std::exception& e) {
        falha(QStringLiteral("Erro na seleção do veículo ") + v.Veiculo + QStringLiteral(": ") + TextoExcecao(e));
      }
      if (selecionado) {
        bool numerico = false;
        const int atual = d.TributaVeiculo.toInt(&numerico);
        const QString novo = numerico ? NovoCodigo(P, 0, 5, atual) : QString();
        int linhas = 0;
        if (!novo.isEmpty()) {
          const int n = novo.toInt();
          if (Atualiza(Selecao.Consulta(), falha, QStringLiteral("VEI_VEICULO"), sql,
                       {n, n, n, n, P.Empresa, d.Veiculo.toInt(), atual}, linhas) &&
              linhas > 0) {
            ++r.Alterados;
            ++r.Atualizacoes;
          }
        }
      }
      if (AoAvancarProgresso) AoAvancarProgresso();
    }
    Selecao.Consulta().Esquece();
  });
  if (!ok) return r;
  if (r.Alterados == 0) {
    r.Mensagens.push_back({mtInformation, QStringLiteral("Não foram encontrados veículos!")});
  } else {
    r.Mensagens.push_back({mtInformation, QStringLiteral("Troca dos códigos de tributação realizada com sucesso em ") +
                                              QString::number(r.Alterados) + QStringLiteral(" veículo(s)!")});
  }
  return r;
}
