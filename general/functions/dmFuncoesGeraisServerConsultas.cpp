// Parameter and register lookups of the general-functions server: one question each, answered
// from the database with bound values on the shared connection. A missing row gives the neutral
// answer; a database error raises to the caller.
#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "general/functions/dmFuncoesGeraisServerSQL.h"
#include "platform/data/SQLConnection.h"
#include "platform/rtl/DBXCallback.h"
#include "platform/rtl/SysUtils.h"

// The first row of a query (empty when there is none); the rest is read to the end, so the
// statement's own transaction ends with it.
QVariantList FuncoesGeraisSQL::PrimeiraLinha(const QString& sql, const QVariantList& valores) {
  if (!dmConexao || !dmConexao->SQLConnection)
    throw EDatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
  QSqlQuery q(dmConexao->SQLConnection->Database());
  q.setForwardOnly(true);
  if (!q.prepare(sql)) throw EDatabaseError(q.lastError().text());
  for (const QVariant& v : valores) q.addBindValue(v);
  if (!q.exec()) throw EDatabaseError(q.lastError().text());
  QVariantList linha;
  if (q.next())
    for (int i = 0; i < q.record().count(); ++i) linha << q.value(i);
  while (q.next()) {
  }
  return linha;
}

int FuncoesGeraisSQL::ExecutaComando(const QString& sql, const QVariantList& valores) {
  if (!dmConexao || !dmConexao->SQLConnection)
    throw EDatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
  QSqlQuery q(dmConexao->SQLConnection->Database());
  if (!q.prepare(sql)) throw EDatabaseError(q.lastError().text());
  for (const QVariant& v : valores) q.addBindValue(v);
  if (!q.exec()) throw EDatabaseError(q.lastError().text());
  return q.numRowsAffected();
}

using FuncoesGeraisSQL::PrimeiraLinha;

void TdmFuncoesGeraisServer::PovoaUsa4CasasDecimais() {
  const QVariantList l =
      PrimeiraLinha(QStringLiteral("select USAR_4DECIMAIS_PECAS from GER_REVENDA where EMPRESA = ? and REVENDA = ?"),
                    {Aplicacao ? Aplicacao->Empresa() : 0, Aplicacao ? Aplicacao->Revenda() : 0});
  bPvUtiliza4DecimaisPecas = !l.isEmpty() && l[0].toString().trimmed() == QLatin1String("S");
}

QString TdmFuncoesGeraisServer::RetornaCodPropriedadeVeiculoInventario(int pEmpresa, int pRevenda,
                                                                       const QString& Veiculo,
                                                                       const QString& DataLimite, int& pCliente,
                                                                       QString& pFisJur) {
  const QDate limite = QDate::fromString(DataLimite.trimmed(), QStringLiteral("dd/MM/yyyy"));
  if (!limite.isValid()) throw EConvertError(QStringLiteral("'%1' não é uma data válida").arg(DataLimite));
  bool okVeiculo = false;
  const qlonglong veiculo = Veiculo.trimmed().toLongLong(&okVeiculo);
  if (!okVeiculo) throw EConvertError(QStringLiteral("'%1' não é um veículo válido").arg(Veiculo));
  const QVariantList l = PrimeiraLinha(
      QStringLiteral("select FTT.TIPO, FTT.SUBTIPO_TRANSACAO, FMC.CLIENTE, FCL.FISJUR "
                     "from FAT_MOVIMENTO_VEICULO FMV "
                     "join FAT_MOVIMENTO_CAPA FMC on FMC.EMPRESA = FMV.EMPRESA and FMC.REVENDA = FMV.REVENDA "
                     " and FMC.NUMERO_NOTA_FISCAL = FMV.NUMERO_NOTA_FISCAL "
                     " and FMC.SERIE_NOTA_FISCAL = FMV.SERIE_NOTA_FISCAL "
                     " and FMC.TIPO_TRANSACAO = FMV.TIPO_TRANSACAO and FMC.CONTADOR = FMV.CONTADOR "
                     "join FAT_TIPO_TRANSACAO FTT on FTT.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO "
                     "left join FAT_CLIENTE FCL on FCL.CLIENTE = FMC.CLIENTE "
                     "where FMV.EMPRESA = ? and FMV.REVENDA = ? and FMV.VEICULO = ? and FMC.STATUS = 'F' "
                     " and FMC.CONTATO is not null and FMC.DTA_ENTRADA_SAIDA <= ? "
                     "order by FMC.CONTATO desc"),
      {pEmpresa, pRevenda, veiculo, limite});
  pCliente = 0;
  pFisJur.clear();
  if (l.isEmpty()) return QStringLiteral("0");
  const QString tipo = l[0].toString().trimmed();
  const QString subtipo = l[1].toString().trimmed();
  pCliente = l[2].toInt();
  pFisJur = l[3].toString().trimmed();
  if (tipo == QLatin1String("S") && subtipo == QLatin1String("S")) return QStringLiteral("1");
  if (tipo == QLatin1String("E") || subtipo == QLatin1String("S")) return QStringLiteral("0");
  return QStringLiteral("2");
}

QString TdmFuncoesGeraisServer::BuscaAtributoTransacao(const QString& Transacao, const QString& Atributo,
                                                       TDBXCallback* cbPfMensagem, bool ExibirMsgErro) {
  static const QRegularExpression coluna(QStringLiteral("^[A-Z_][A-Z0-9_]{0,30}$"));
  const QString nome = Atributo.trimmed().toUpper();
  try {
    if (!coluna.match(nome).hasMatch()) throw EDatabaseError(QStringLiteral("column name not acceptable"));
    const QVariantList l = PrimeiraLinha(
        QStringLiteral("select %1 from FAT_TIPO_TRANSACAO where TIPO_TRANSACAO = ?").arg(nome), {Transacao});
    return l.isEmpty() || l[0].isNull() ? QString() : l[0].toString().trimmed();
  } catch (const std::exception&) {
    if (ExibirMsgErro && cbPfMensagem)
      cbPfMensagem->Execute(TJSONValue(
          QStringLiteral("mtError#$#") +
          QString::fromUtf8("[Erro 2368] Não foi possível obter o campo [%1] da transação [%2].")
              .arg(nome, QStringLiteral("'") + QString(Transacao).replace(QLatin1Char('\''), QStringLiteral("''")) +
                             QStringLiteral("'"))));
    return QString();
  }
}

double TdmFuncoesGeraisServer::BuscaValorCompraVeicUsado(const QString& pEmpresa, const QString& pVeiculo) {
  bool okE = false, okV = false;
  const int empresa = pEmpresa.trimmed().toInt(&okE);
  const qlonglong veiculo = pVeiculo.trimmed().toLongLong(&okV);
  if (!okE || !okV)
    throw EConvertError(QStringLiteral("empresa '%1' ou veículo '%2' inválido").arg(pEmpresa, pVeiculo));
  const QVariantList l = PrimeiraLinha(
      QStringLiteral("select MV.VAL_CUSTO from VEI_VEICULO VV join FAT_MOVIMENTO_VEICULO MV on MV.EMPRESA = "
                     "VV.EMPRESA_NFENTRADA and MV.REVENDA = VV.REVENDA_NFENTRADA and MV.NUMERO_NOTA_FISCAL = "
                     "VV.NUMERO_NOTA_NFENTRADA and MV.SERIE_NOTA_FISCAL = VV.SERIE_NOTA_NFENTRADA and "
                     "MV.TIPO_TRANSACAO = VV.TIPO_TRANSACAO_NFENTRADA and MV.CONTADOR = VV.CONTADOR_NFENTRADA where "
                     "VV.EMPRESA = ? and VV.VEICULO = ? order by MV.ORDEM"),
      {empresa, veiculo});
  return l.isEmpty() ? 0 : l[0].toDouble();
}

QString TdmFuncoesGeraisServer::EscreveLogSemData(const QString& sLcArquivo, const QString& sLcErro) {
  QString texto;
  QFile atual(sLcArquivo);
  if (atual.open(QIODevice::ReadOnly)) texto = QString::fromUtf8(atual.readAll());
  atual.close();
  if (!texto.isEmpty() && !texto.endsWith(QLatin1Char('\n'))) texto += QLatin1Char('\n');
  texto += sLcErro + QLatin1Char('\n');
  // Written whole under a temporary name, then renamed: never half a file.
  QSaveFile f(sLcArquivo);
  if (!f.open(QIODevice::WriteOnly) || f.write(texto.toUtf8()) < 0 || !f.commit())
    throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(sLcArquivo, f.errorString()));
  return QStringLiteral("NULL");
}
