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
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/rtl/DBXCallback.h"
#include "platform/rtl/SysUtils.h"

// The first row of a query (empty when there is none); the rest is read to the end, so the
// statement's own transaction ends with it.
QVariantList FuncoesGeraisSQL::PrimeiraLinha(const QString& sql, const QVariantList& valores) {
  // A missing connection module is passed on as a null connection, so the overload below raises
  // the one error for both cases.
  return PrimeiraLinha(dmConexao ? dmConexao->SQLConnection : nullptr, sql, valores);
}

// Values are bound by position, in the order of the question marks. An empty list means no row was
// found, while a row holding a null gives a list with a null entry, so callers test isEmpty()
// before looking at the first value.
QVariantList FuncoesGeraisSQL::PrimeiraLinha(TSQLConnection* conexao, const QString& sql, const QVariantList& valores) {
  if (!conexao) throw EDatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
  // Opens a closed connection on demand, which lets a lookup be the first database access.
  if (!conexao->Connected()) conexao->Open();
  QSqlQuery q(conexao->Database());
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

// Runs the query on a dataset the caller owns, replacing its command text. The dataset is closed
// on every way out, so its rows cannot be read afterwards.
QVariantList FuncoesGeraisSQL::PrimeiraLinha(TSQLDataSet& ds, const QString& sql, const QVariantList& valores) {
  ds.Close();
  ds.SetCommandText(sql);
  // Parameters are filled by position, not by name. The double limit ignores surplus values and
  // leaves surplus parameters as they are.
  for (int i = 0; i < valores.size() && i < ds.ParamCount(); ++i) ds.Params()[i].SetValue(valores[i]);
  QVariantList linha;
  try {
    ds.Open();
    if (!ds.IsEmpty())
      for (TField* f : ds.Fields()) linha << f->Value();
  } catch (...) {
    // Closed before the exception goes on, so a failed read does not leave the dataset open for
    // its next user.
    ds.Close();
    throw;
  }
  ds.Close();
  return linha;
}

// Only fills fields: the caller puts the dataset into insert or edit state beforehand and posts
// afterwards, as PesquisaContatosFordFacil does.
void FuncoesGeraisSQL::PreencheCampos(TDataSet& ds, const QList<QPair<QString, QVariant>>& valores) {
  for (const auto& [campo, valor] : valores) {
    TField* f = ds.FieldByName(campo);
    // A null is written with Clear so that the column becomes null, not an empty text or a zero.
    if (valor.isNull() || !valor.isValid())
      f->Clear();
    else
      f->SetValue(valor);
  }
}

// Runs on every exit from the owning scope, also while an exception is passing through. Errors are
// swallowed because a destructor that throws would end the program.
FuncoesGeraisSQL::TFechaAoSair::~TFechaAoSair() {
  if (!FCds) return;
  try {
    // A half-filled record is cancelled first, so that closing the dataset does not meet an open
    // edit.
    if (FCds->State() == dsEdit || FCds->State() == dsInsert) FCds->Cancel();
    FCds->Close();
  } catch (...) {
  }
}

// Expects a connection that is already open and starts no transaction itself. The result is the
// driver's row count: 0 when an update matched nothing, -1 when the driver cannot tell.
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
  // Anything but 'S', including a missing row or a null, turns the flag off. If the query raises,
  // the flag keeps its former value.
  bPvUtiliza4DecimaisPecas = !l.isEmpty() && l[0].toString().trimmed() == QLatin1String("S");
}

QString TdmFuncoesGeraisServer::RetornaCodPropriedadeVeiculoInventario(int pEmpresa, int pRevenda,
                                                                       const QString& Veiculo,
                                                                       const QString& DataLimite, int& pCliente,
                                                                       QString& pFisJur) {
  // The format is strict: 31/02/2024 or 2024-02-28 is refused before the database is asked.
  const QDate limite = QDate::fromString(DataLimite.trimmed(), QStringLiteral("dd/MM/yyyy"));
  if (!limite.isValid()) throw EConvertError(QStringLiteral("'%1' não é uma data válida").arg(DataLimite));
  // The platform's strict conversion: a character that is no digit (a NUL included) is refused,
  // never read as the number before it.
  long long veiculo = 0;
  if (!TryStrToInt64(Veiculo.trimmed(), veiculo))
    throw EConvertError(QStringLiteral("'%1' não é um veículo válido").arg(Veiculo));
  // Takes the invoices of the vehicle with status 'F' and a contact, dated up to the limit; the
  // highest CONTATO comes first and decides, not the latest date. The customer is left-joined, so
  // an invoice without a customer record still counts.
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
                     " and FMC.CONTATO > 0 and FMC.DTA_ENTRADA_SAIDA <= ? "
                     "order by FMC.CONTATO desc"),
      {pEmpresa, pRevenda, veiculo, limite});
  // The output arguments are reset only after the query has succeeded, so an exception leaves them
  // as the caller had them.
  pCliente = 0;
  pFisJur.clear();
  if (l.isEmpty()) return QStringLiteral("0");
  const QString tipo = l[0].toString().trimmed();
  const QString subtipo = l[1].toString().trimmed();
  // Customer and person type are filled in before the subtype is judged, so they can carry values
  // even when the answer is "0".
  pCliente = l[2].toInt();
  pFisJur = l[3].toString().trimmed();
  // Subtype "S": "1" on an exit, "2" on an entry; any other transaction "0".
  if (subtipo != QLatin1String("S")) return QStringLiteral("0");
  if (tipo == QLatin1String("S")) return QStringLiteral("1");
  return tipo == QLatin1String("E") ? QStringLiteral("2") : QStringLiteral("0");
}

// An empty result can mean no such transaction, a null column or a failure; only the message tells
// the last one apart, and only when it was asked for.
QString TdmFuncoesGeraisServer::BuscaAtributoTransacao(const QString& Transacao, const QString& Atributo,
                                                       TDBXCallback* cbPfMensagem, bool ExibirMsgErro) {
  // A column name cannot be bound as a value and goes into the SQL text, so it must match this
  // pattern: a letter or underscore, then at most 30 letters, digits or underscores. Trimming and
  // upper-casing come first, so " cfop " is accepted as CFOP.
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

// Follows the entry invoice noted on the vehicle to that invoice's vehicle line and returns its
// cost. The result is 0 when there is no such line or its cost is null.
double TdmFuncoesGeraisServer::BuscaValorCompraVeicUsado(const QString& pEmpresa, const QString& pVeiculo) {
  int empresa = 0;
  long long veiculo = 0;
  // Both numbers arrive as text and must convert completely; one bad value is enough to refuse the
  // call.
  if (!TryStrToInt(pEmpresa.trimmed(), empresa) || !TryStrToInt64(pVeiculo.trimmed(), veiculo))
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

// Appends by reading the whole file, adding the line and writing it all back. Success returns the
// fixed text "NULL"; a failed write raises.
QString TdmFuncoesGeraisServer::EscreveLogSemData(const QString& sLcArquivo, const QString& sLcErro) {
  QString texto;
  QFile atual(sLcArquivo);
  // A file that does not exist yet simply starts from an empty text.
  if (atual.open(QIODevice::ReadOnly)) texto = QString::fromUtf8(atual.readAll());
  atual.close();
  // Closes an unfinished last line, so the new entry starts on a line of its own.
  if (!texto.isEmpty() && !texto.endsWith(QLatin1Char('\n'))) texto += QLatin1Char('\n');
  texto += sLcErro + QLatin1Char('\n');
  // Written whole under a temporary name, then renamed: never half a file.
  QSaveFile f(sLcArquivo);
  if (!f.open(QIODevice::WriteOnly) || f.write(texto.toUtf8()) < 0 || !f.commit())
    throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(sLcArquivo, f.errorString()));
  return QStringLiteral("NULL");
}

// ---------------------------------------------------------------------------------------------
// Frequencies of the scheduled exchanges, rental forms, feature switches and register values.

namespace {

int EmpresaSessao() { return Aplicacao ? Aplicacao->Empresa() : 0; }
int RevendaSessao() { return Aplicacao ? Aplicacao->Revenda() : 0; }

// An integer parameter of the session's company and dealership; 0 without a row or value.
int ParametroInteiro(const QString& tabela, const QString& coluna) {
  // Table and column names go into the text unbound; the callers in this file pass fixed names,
  // and that must stay so.
  const QVariantList l = PrimeiraLinha(
      QStringLiteral("select %1 from %2 where EMPRESA = ? and REVENDA = ?").arg(coluna, tabela),
      {EmpresaSessao(), RevendaSessao()});
  return l.isEmpty() || l[0].isNull() ? 0 : l[0].toInt();
}

// Does nothing without a callback, so callers need not test for one.
void Mensagem(TDBXCallback* cb, const QString& texto) {
  if (cb) cb->Execute(TJSONValue(texto));
}

// The form of a rental contact's invoices of one transaction type: the column of LOC_PARAMETRO
// when its invoices carry exactly one modality and it is 'O'; else 0, also on any failure.
int FormularioLocacao(const QString& coluna, const QString& transacao, int contato) {
  try {
    // A missing connection gives 0 here, where PrimeiraLinha would raise.
    if (!dmConexao || !dmConexao->SQLConnection) return 0;
    // Uses its own query because PrimeiraLinha returns one row, and all distinct modalities are
    // needed to see whether there is exactly one.
    QSqlQuery q(dmConexao->SQLConnection->Database());
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("select distinct MODALIDADE from FAT_MOVIMENTO_CAPA where EMPRESA = ? and "
                                  "REVENDA = ? and TIPO_TRANSACAO = ? and CONTATO = ?")))
      return 0;
    for (const QVariant& v : QVariantList{EmpresaSessao(), RevendaSessao(), transacao, contato}) q.addBindValue(v);
    if (!q.exec()) return 0;
    QStringList modalidades;
    while (q.next()) modalidades << q.value(0).toString().trimmed();
    // No invoices at all, or 'O' mixed with another modality, ends here with 0; only the single
    // value 'O' goes on to the parameter.
    if (modalidades.size() != 1 || modalidades[0] != QLatin1String("O")) return 0;
    return ParametroInteiro(QStringLiteral("LOC_PARAMETRO"), coluna);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

int TdmFuncoesGeraisServer::BuscaFrequenciaFordFacil(int /*pEmpresa*/, int /*pRevenda*/) {
  // The arguments are ignored and the session's company and dealership are used, as in the other
  // frequency lookups.
  return ParametroInteiro(QStringLiteral("FOR_PARAMETRO"), QStringLiteral("FREQUENCIA_LEADS"));
}

int TdmFuncoesGeraisServer::BuscaFrequenciaFordSEIS(int /*pEmpresa*/, int /*pRevenda*/) {
  return ParametroInteiro(QStringLiteral("FOR_PARAMETRO"), QStringLiteral("FREQUENCIA_SEIS"));
}

int TdmFuncoesGeraisServer::BuscaFrequenciaAgendaFord(int /*pEmpresa*/, int /*pRevenda*/) {
  // The brand is compared trimmed and in upper case; without a session the FOR_PARAMETRO table is
  // used.
  const bool troller = Aplicacao && Aplicacao->Marca().trimmed().toUpper() == QLatin1String("TROL");
  return ParametroInteiro(troller ? QStringLiteral("TRO_PARAMETRO") : QStringLiteral("FOR_PARAMETRO"),
                          QStringLiteral("FREQUENCIA_AGENDA"));
}

int TdmFuncoesGeraisServer::BuscaFrequenciaAgendaRemessa(int /*pEmpresa*/, int /*pRevenda*/) {
  return ParametroInteiro(QStringLiteral("FIN_PARAMETRO"), QStringLiteral("FREQUENCIA_AGENDA"));
}

int TdmFuncoesGeraisServer::BuscaFrequenciaPartnet(int iPfTipo, int /*iPfEmpresa*/, int /*iPfRevenda*/) {
  // A type of 0 reads FREQUENCIA_IMP, any other value FREQUENCIA_ENV.
  return ParametroInteiro(QStringLiteral("CUM_PARAMETRO"),
                          iPfTipo != 0 ? QStringLiteral("FREQUENCIA_ENV") : QStringLiteral("FREQUENCIA_IMP"));
}

int TdmFuncoesGeraisServer::BuscaFormularioNotaLocacao(const QString& PTransacao, int PContato) {
  return FormularioLocacao(QStringLiteral("MODELO_NFLOCACAO"), PTransacao, PContato);
}

int TdmFuncoesGeraisServer::BuscaFormularioBloquetoLocacao(const QString& PTransacao, int PContato) {
  return FormularioLocacao(QStringLiteral("MODELO_BLOQUETO"), PTransacao, PContato);
}

bool TdmFuncoesGeraisServer::AutopartLiberado(TDBXCallback* cbPfMensagem, int PEmpresa, int PRevenda,
                                              bool ExibirMensagem) {
  bool liberado = false;
  try {
    // Company and dealership are replaced by the session's independently of each other when they
    // are -1.
    const QVariantList l = PrimeiraLinha(
        QStringLiteral("select AUTOPART from VWB_PARAMETRO where EMPRESA = ? and REVENDA = ?"),
        {PEmpresa == -1 ? EmpresaSessao() : PEmpresa, PRevenda == -1 ? RevendaSessao() : PRevenda});
    liberado = !l.isEmpty() && l[0].toString().trimmed() == QLatin1String("S");
  } catch (const std::exception&) {
    // A database error counts as not released, so the user sees the same warning as for a
    // switched-off feature.
    liberado = false;
  }
  if (!liberado && ExibirMensagem)
    Mensagem(cbPfMensagem, QStringLiteral("mtWarning#$#Autopart não liberado para uso nesta revenda."));
  return liberado;
}

// Same procedure as BuscaAtributoTransacao, on FAT_FONTE: the column name is checked before it
// enters the SQL, and failures give an empty text.
QString TdmFuncoesGeraisServer::BuscaAtributoFonteFornecedora(int Fonte, const QString& Atributo,
                                                              TDBXCallback* cbPfMensagem, bool ExibirMsgErro) {
  static const QRegularExpression coluna(QStringLiteral("^[A-Z_][A-Z0-9_]{0,30}$"));
  const QString nome = Atributo.trimmed().toUpper();
  try {
    if (!coluna.match(nome).hasMatch()) throw EDatabaseError(QStringLiteral("column name not acceptable"));
    const QVariantList l =
        PrimeiraLinha(QStringLiteral("select %1 from FAT_FONTE where FONTE = ?").arg(nome), {Fonte});
    return l.isEmpty() || l[0].isNull() ? QString() : l[0].toString().trimmed();
  } catch (const std::exception&) {
    if (ExibirMsgErro)
      Mensagem(cbPfMensagem, QStringLiteral("mtError#$#") +
                                 QString::fromUtf8("[Erro 2369] Não foi possível obter o campo [%1] da fonte fornecedora [%2].")
                                     .arg(nome, QString::number(Fonte)));
    return QString();
  }
}

bool TdmFuncoesGeraisServer::EnquadramentoIPI(int pEmpresa, int pRevenda, const QString& pTipoTransacao,
                                              int pCodigo_tribut, int pCodCliente) {
  const QVariantList l = PrimeiraLinha(
      QStringLiteral("select CST_IPI, CLIENTE, ENQUADRAMENTO_IPI from FAT_ENQUADRAMENTO_IPI where EMPRESA = ? and "
                     "REVENDA = ? and TIPO_TRANSACAO = ? and CODIGO_TRIBUTACAO = ?"),
      {pEmpresa, pRevenda, pTipoTransacao, pCodigo_tribut});
  if (l.isEmpty()) return false;
  const int cliente = l[1].isNull() ? 0 : l[1].toInt();
  // A row with a null or zero customer applies to whoever is asked about; a row for customer 15 is
  // true for 15 alone.
  return cliente <= 0 || cliente == pCodCliente;
}

double TdmFuncoesGeraisServer::DescontoLoteEconomico(int cod_item, int num_lote) {
  // The lot number becomes part of a column name below, 3 giving DESCONTO_3, so numbers outside 1
  // to 5 must stop here.
  if (num_lote < 1 || num_lote > 5) return 0;
  const QVariantList l = PrimeiraLinha(
      QStringLiteral("select L.DESCONTO_%1 from PEC_ITEM_ESTOQUE I join PEC_LOTE_ECONOMICO L on L.EMPRESA = I.EMPRESA "
                     "and L.COD_LOTE = I.LOTE_ECONOMICO where I.EMPRESA = ? and I.ITEM_ESTOQUE = ?")
          .arg(num_lote),
      {EmpresaSessao(), cod_item});
  // An item unknown to the session's company, or one without a matching economic lot, has a
  // discount of 0.
  return l.isEmpty() ? 0 : l[0].toDouble();
}

void TdmFuncoesGeraisServer::AtualizaClienteBolsao(int pCliente, const QString& pValor, TDBXCallback* cbPfMensagem) {
  if (pValor.isEmpty()) return;  // nothing to write, nothing reported
  TSQLConnection* con = dmConexao ? dmConexao->SQLConnection : nullptr;
  // A transaction of its own; inside one the caller already holds, the write joins it and the
  // caller commits or rolls back.
  const bool propria = con && !con->InTransaction();
  // The connection test stands inside the try, so a missing connection is reported like a failed
  // update.
  try {
    if (!con) throw EDatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
    if (propria) con->StartTransaction();
    FuncoesGeraisSQL::ExecutaComando(QStringLiteral("update FAT_CLIENTE set BOLSAO = ? where CLIENTE = ?"),
                                     {pValor, pCliente});
    if (propria) con->Commit();
  } catch (const std::exception&) {
    // Only a transaction started here is rolled back. It is checked again because the failure may
    // have come from starting it, when there is nothing to undo.
    if (propria && con && con->InTransaction()) con->Rollback();
    // The error is reported but not raised, so a caller holding its own transaction gets no
    // exception from a failed write.
    Mensagem(cbPfMensagem, QStringLiteral("mtError#$#") +
                               QString::fromUtf8("[Erro 2479] Erro ao atualizar [%1].")
                                   .arg(QString::fromUtf8("Campo \"Bolsão\" do Cadastro de Clientes")));
  }
}

int TdmFuncoesGeraisServer::BuscaGrupo(int PUsuario) {
  // Uses the module's own dataset; the user fills the first parameter by position. An unknown user
  // or a null group gives 0.
  const QVariantList l =
      PrimeiraLinha(*sdsBuscaGrupo, QStringLiteral("select GRUPO from GER_USUARIO where USUARIO = :Usuario"), {PUsuario});
  return l.isEmpty() || l[0].isNull() ? 0 : l[0].toInt();
}
