/*
 * Holds the datasets of a parts module and runs its database work on a connection supplied by the
 * caller. Prepara binds that connection and the opening rule to the datasets, after which Abre and
 * Executa reuse them for one statement after another. Number generation, database time and
 * replacement cost are delegated to the general library, which first receives the session values
 * and then has its error text checked. The customer classification run combines these parts and
 * keeps its progress, cancellation and outcome in member flags that Envia and the loop share.
 */
#include "parts/dmIntegracaoQuarnKovoPecas.h"

#include <QLoggingCategory>

#include "core/Aplicacao.h"
#include "core/RegraAberturaPadrao.h"
#include "general/BibliotecaDinamica.h"
#include "general/dmGeralServer.h"
#include "general/functions/dmIntegracaoQuarnKovoFuncoesGerais.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/libs/ZbGeral01/ZbGeral01.h"
#include "platform/rtl/DBXCallback.h"
#include "util/MessageCallback.h"
#include "util/QelUtils.h"

using BibliotecaC::ChaveSessao;
using BibliotecaC::DeU16;
using BibliotecaC::U16;

// Blank text gives an empty list, not a list with one empty entry. Inner empty entries are kept,
// so "a,,b" with "," gives three entries and positions stay meaningful. The text is trimmed at its
// outer ends; the entries are not trimmed one by one.
QStringList SeparaLista(const QString& Texto, const QString& Separador) {
  const QString texto = Texto.trimmed();
  if (texto.isEmpty()) return {};
  if (Separador.isEmpty()) return {texto};
  return texto.split(Separador, Qt::KeepEmptyParts);
}

// ============================================================================================
// Frame
// ============================================================================================

TdmIntegracaoQuarnKovoPecas::TdmIntegracaoQuarnKovoPecas(TComponent* AOwner) : TComponent(AOwner) {
  SetName(QStringLiteral("dmIntegracaoQuarnKovoPecas"));
  // Creates a dataset owned by this module. The ownership matters beyond cleanup: Prepara and the
  // destructor find the datasets by walking the owned components.
  auto cria = [this](const char* nome) {
    auto* ds = new TSQLDataSet(this);
    ds->SetName(QString::fromLatin1(nome));
    return ds;
  };
  sdsAuxA = cria("sdsAuxA");
  sdsAuxB = cria("sdsAuxB");
  sdsEncerra = cria("sdsEncerra");
  sdsClassifica = cria("sdsClassifica");
  sdsModReposicao = cria("sdsModReposicao");
  sdsModFreq = cria("sdsModFreq");
  sdsAux = cria("sdsAux");
  sdsConsultaLoc1 = cria("sdsConsultaLoc1");
  sdsAAux = cria("sdsAAux");
  // The frequency model of the item's group with the consumption model of the group.
  sdsModFreq->SetCommandText(QStringLiteral(
      "select PMF.*, PMC.MES01 CMES01, PMC.MES02 CMES02, PMC.MES03 CMES03, PMC.MES04 CMES04, PMC.MES05 CMES05, "
      "PMC.MES06 CMES06, PMC.MES07 CMES07, PMC.MES08 CMES08, PMC.MES09 CMES09, PMC.MES10 CMES10, "
      "PMC.MES11 CMES11, PMC.MES12 CMES12 from PEC_ITEM_ESTOQUE PIE "
      "inner join PEC_GRUPO PGR on PGR.EMPRESA = PIE.EMPRESA and PGR.MARCA = PIE.MARCA and PGR.GRUPO = PIE.GRUPO "
      "inner join PEC_MODELO_FREQUENCIA PMF on PMF.EMPRESA = PGR.EMPRESA and PMF.MODELO = PGR.MODELO "
      "left outer join PEC_MODELO_CONSUMO PMC on PMC.EMPRESA = PGR.EMPRESA and PMC.MODELO = PGR.MODELO_CONSUMO "
      "where PIE.EMPRESA = :Empresa and PIE.ITEM_ESTOQUE = :ItemEstoque"));
  dspAAux = TdmGeralServer::CriaProvedor(this, QStringLiteral("dspAAux"), sdsAAux, QString());
  dspClassifica = TdmGeralServer::CriaProvedor(this, QStringLiteral("dspClassifica"), sdsClassifica, QString());
  FRegra =
      std::make_unique<TRegraAberturaPadrao>(ConfiguracaoRegraAbertura(QStringLiteral("TdmIntegracaoQuarnKovoPecas")));
  // The rule asks for the database and dealership through these functions when it needs them, so
  // values changed later by Prepara are seen without building the rule again.
  FRegra->BancoDadosModulo = [this] { return sPbBanco; };
  FRegra->RevendaModulo = [this] { return iPbRevenda; };
  FGeral01 = std::make_unique<TBibliotecaDinamica>(QStringLiteral("ZbGeral01"));
}

TdmIntegracaoQuarnKovoPecas::~TdmIntegracaoQuarnKovoPecas() {
  // Runs before the members are destroyed, so FRegra still exists while open datasets are being
  // closed.
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* ds = dynamic_cast<TSQLDataSet*>(Components(i)); ds && ds->Active()) ds->Close();
}

// Has to run before a dataset is opened through Abre, because Abre sets no connection itself.
// Calling it again moves the datasets to another connection.
void TdmIntegracaoQuarnKovoPecas::Prepara(TSQLConnection* pConexao, const QString& pBancoDados, int pRevenda) {
  sPbBanco = pBancoDados;
  iPbRevenda = pRevenda;
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* ds = dynamic_cast<TSQLDataSet*>(Components(i));
    // Owned components that are not SQL datasets, such as providers, are passed over.
    if (!ds) continue;
    ds->SetNoMetadata(true);
    ds->BeforeOpen = [this](TDataSet& d) { sdsPadraoBeforeOpen(d); };
    ds->SetSQLConnection(pConexao);
  }
}

void TdmIntegracaoQuarnKovoPecas::sdsPadraoBeforeOpen(TDataSet& DataSet) { FRegra->sdsPadraoBeforeOpen(DataSet); }

void TdmIntegracaoQuarnKovoPecas::AtualizaStatus(TDBXCallback* /*cbPfMensagem*/, const QString& /*Texto*/) {}

// Values are bound by position, not by name, so their order must follow the parameters of the
// statement. Surplus values are ignored. The dataset returned is the one passed in, left open;
// opening another statement on it discards the current rows.
TSQLDataSet& TdmIntegracaoQuarnKovoPecas::Abre(TSQLDataSet& ds, const QString& sql, const QVariantList& valores) {
  ds.Close();
  ds.SetCommandText(sql);
  for (int i = 0; i < valores.size() && i < ds.ParamCount(); ++i) ds.Params()[i].SetValue(valores[i]);
  ds.Open();
  return ds;
}

int TdmIntegracaoQuarnKovoPecas::Executa(TSQLDataSet& ds, const QString& sql, const QVariantList& valores) {
  // Closed first because the same dataset may still be open on an earlier statement.
  ds.Close();
  ds.SetCommandText(sql);
  for (int i = 0; i < valores.size() && i < ds.ParamCount(); ++i) ds.Params()[i].SetValue(valores[i]);
  return ds.ExecSQL();
}

void TdmIntegracaoQuarnKovoPecas::Envia(TDBXCallback* cbPfMensagem, const QString& Tipo, const QString& Texto) {
  if (!cbPfMensagem) return;
  // The reply to each message replaces the continue flag, which is how the receiver cancels a run.
  // Without a callback the flag keeps its value.
  bPvProcessando = RespostaPermiteContinuar(EnviaMensagemServidor(cbPfMensagem, Tipo, Texto));
}

// ============================================================================================
// Working days and the general library
// ============================================================================================

double TdmIntegracaoQuarnKovoPecas::DiasUteisEmpRev(int Empresa, int Revenda, int Mes, int Ano,
                                                    const QString& pBancoDados, TDBXCallback* cbPfMensagem) {
  // Lets the method work on a dataset that has no connection yet by borrowing the one of sdsAuxA;
  // a connection already set is kept.
  if (!sdsConsultaLoc1->SQLConnection() && sdsAuxA->SQLConnection())
    sdsConsultaLoc1->SetSQLConnection(sdsAuxA->SQLConnection());
  // A database name set earlier wins over the argument.
  if (sPbBanco.isEmpty()) sPbBanco = pBancoDados;
  return TdmGeralServer::DiasUteisEmpRev(*sdsConsultaLoc1, Empresa, Revenda, Mes, Ano, cbPfMensagem);
}

// Hands the session values of the application object and the caller's connection to the library.
void TdmIntegracaoQuarnKovoPecas::AtualizaLibGeral(TComponent* pAplicacao, TSQLConnection* pConexao,
                                                   const QString& pBancoDados) {
  // Checked before anything else, because the connection is dereferenced below and callers rely on
  // this test before they use it themselves.
  if (!pConexao) throw EDatabaseError(QStringLiteral("Conexão não informada."));
  auto* apl = dynamic_cast<TAplicacao*>(pAplicacao);
  // An object of another type, or none, falls back to the global application object; if that is
  // missing too, the session numbers go out as 0.
  if (!apl) apl = Aplicacao;
  static thread_local QString banco;  // the library reads the text during the call only
  // The caller's name comes first, then the application's, then the one stored in this module.
  banco = !pBancoDados.isEmpty() ? pBancoDados : (apl ? apl->BancoDados() : sPbBanco);
  ZbAplicacao a{};
  a.Empresa = apl ? apl->Empresa() : 0;
  a.Revenda = apl ? apl->Revenda() : 0;
  a.Usuario = apl ? apl->Usuario() : 0;
  a.BancoDados = U16(banco);
  a.QtdHorasDifServidor = apl ? apl->QtdHorasDifServidor() : 0;
  a.DataProcessamento = apl ? apl->DataProcessamento() : 0;
  a.NfeAmbiente = apl ? apl->NfeAmbiente() : 0;
  // The connection crosses to the library as its Qt connection name, not as an object.
  const QString nome = pConexao->QtConnectionName();
  DLL_AtualizaTAplicacaoGeral01(&a, U16(nome), ChaveSessao());
}

namespace {
// The library reports failure through a text it keeps, so this must follow the call it checks,
// before the result is used.
void VerificaErroGeral01() {
  const QString erro = DeU16(DLL_UltimoErroGeral01());
  if (!erro.isEmpty()) throw EDatabaseError(erro);
}
}  // namespace

int TdmIntegracaoQuarnKovoPecas::BuscaProximoNumeroTran(TComponent* pAplicacao, TSQLConnection* PConexao, int PEmpresa,
                                                        int PRevenda, const QString& PTabela, const QString& PCampo,
                                                        const QString& pBancoDados, int pVersaoSQLServer,
                                                        int PIncremento) {
  // Must come first: it raises for a null connection before the next line uses it, and it gives
  // the library its session values.
  AtualizaLibGeral(pAplicacao, PConexao, pBancoDados);
  const QString nome = PConexao->QtConnectionName();
  const int n = DLL_BuscaProximoNumeroTran(U16(nome), PEmpresa, PRevenda, U16(PTabela), U16(PCampo), PIncremento,
                                           U16(pBancoDados), pVersaoSQLServer, ChaveSessao());
  VerificaErroGeral01();
  return n;
}

QString TdmIntegracaoQuarnKovoPecas::DataHoraBD(TComponent* pAplicacao, TSQLConnection* pConexao, bool DataBanco,
                                                bool FusoHorario) {
  // The empty database name makes the application's name, or the stored one, apply.
  AtualizaLibGeral(pAplicacao, pConexao, QString());
  const double v = DLL_DataHoraBD(DataBanco, FusoHorario, ChaveSessao());
  VerificaErroGeral01();
  return DateTimeToStr(v);
}

double TdmIntegracaoQuarnKovoPecas::CalculaCustoReposicao(TComponent* pAplicacao, TSQLConnection* pConexao,
                                                          int PEmpresa, int PRevenda, int Codigo_Interno) {
  AtualizaLibGeral(pAplicacao, pConexao, QString());
  // Loaded on its first call, as the general server module does.
  auto f = FGeral01->Funcao<decltype(&DLL_CalculaCustoReposicao)>("DLL_CalculaCustoReposicao");
  // The function type is taken from the declaration, so the arguments are checked against it even
  // though the function is obtained by name.
  const double custo = f(PEmpresa, PRevenda, Codigo_Interno, 0);
  VerificaErroGeral01();
  return custo;
}

// ============================================================================================
// Customer classification run
// ============================================================================================

void TdmIntegracaoQuarnKovoPecas::ExecutaClassificacaoCliente(TSQLConnection* pConexao, const QString& pBancoDados,
                                                              int pEmpresa, int pRevenda,
                                                              const QDateTime& pDataProcessamento,
                                                              TDBXCallback* cbPfMensagem, bool pMotrarMensagem) {
  // Both numbers are replaced together if either is 0; a pair already set takes precedence over
  // the arguments.
  if (iPvEmpresa == 0 || iPvRevenda == 0) {
    iPvEmpresa = pEmpresa;
    iPvRevenda = pRevenda;
  }
  bPvProcessando = true;
  // Set in advance so that a run with no customer to classify ends as processed and without error.
  bPvProcessou = true;
  bPvErro = false;
  // A date already set is kept. Starting from 10 March 2024, the step below reaches 31 March, then
  // 5 April after adding 5 days, and ends at 30 April.
  if (tPvDataNova2 == 0) tPvDataNova2 = DateTimeFromQDateTime(pDataProcessamento);
  // The last day of the month after the processing month.
  tPvDataNova = RetornaUltimoDia(RetornaUltimoDia(tPvDataNova2) + 5);
  Prepara(pConexao, pBancoDados, pRevenda);
  AtualizaStatus(cbPfMensagem, QStringLiteral("Carregando parâmetros."));

  // The provider's packet: every customer is read before the first one is classified.
  QList<int> clientes;
  {
    // The loop stamps customers with this same date, so those already handled no longer match. A
    // run repeated after a cancellation therefore continues with the ones left over.
    TSQLDataSet& q = Abre(*sdsClassifica,
                          QStringLiteral("Select CLIENTE from FAT_CLIENTE where TIPOCLI in ('1','2','3')   and "
                                         "DTA_ULTIMA_CLASSIFICACAO < :DataNova"),
                          {DateTimeToQDateTime(tPvDataNova)});
    for (; !q.Eof(); q.Next()) clientes << q.Fields()[0]->AsInteger();
    // The list is complete at this point, so the updates in the loop do not touch a query that is
    // still being read.
    q.Close();
  }
  if (clientes.isEmpty()) return;

  bPvProcessou = false;
  const int t = static_cast<int>(clientes.size());
  int n = 0;
  int ultimo = 0;
  sPvFiltro_RevendaMsg = QStringLiteral("%1.%2 ").arg(iPvEmpresa).arg(iPvRevenda);
  if (pMotrarMensagem) {
    Envia(cbPfMensagem, QStringLiteral("pgbClassifica"), QStringLiteral("0"));
    Envia(cbPfMensagem, QStringLiteral("lblInfo.Caption"),
          QStringLiteral("Classificando clientes. Aguarde... Emp/Rev: ") + sPvFiltro_RevendaMsg);
  }
  TdmIntegracaoQuarnKovoFuncoesGerais regras;
  AtualizaStatus(cbPfMensagem, QStringLiteral("Atualizando Classificação do Cliente."));
  // Built from the processing date argument, not from the month-end date that is written to the
  // customers.
  const QString data = DateTimeToStr(DateTimeFromQDateTime(pDataProcessamento));
  for (const int cliente : clientes) {
    // Outside the try block: an exception here ends the whole run and reaches the caller.
    regras.ClassificaCliente(pConexao, iPvEmpresa, iPvRevenda, cliente, pBancoDados, data, 1);
    try {
      Executa(*sdsAux,
              QStringLiteral("update FAT_CLIENTE   set DTA_ULTIMA_CLASSIFICACAO = :DataNova where CLIENTE = :Cliente"),
              {DateTimeToQDateTime(tPvDataNova), cliente});
    } catch (const std::exception& e) {
      // A failed date update is logged and flagged, and the loop goes on. The customer keeps the
      // old date, so a later run can select it again.
      qWarning("customer %d: classification date not written: %s", cliente, e.what());
      bPvErro = true;
    }
    if (pMotrarMensagem) {
      ++n;
      // Widened before multiplying so that a large count times 100 does not overflow. With 250
      // customers, the first two give 0 and the third gives 1.
      const int p = static_cast<int>(static_cast<long long>(n) * 100 / t);
      // Sends a message when the whole percentage rises, which limits a run to 100 of them however
      // many customers there are.
      if (p > ultimo) {
        ultimo = p;
        Envia(cbPfMensagem, QStringLiteral("pgbClassifica"), QString::number(p));
      }
      // Tested after the customer has been classified and stamped, so cancelling does not leave
      // one half done.
      if (!bPvProcessando) break;
    }
  }
  if (pMotrarMensagem) {
    const QString e = QStringLiteral("%1.%2 ").arg(iPvEmpresa).arg(iPvRevenda);
    // The outcome is recorded before the closing message is sent, because the reply to that
    // message changes bPvProcessando again.
    if (bPvProcessando) {
      bPvProcessou = true;
      Envia(cbPfMensagem, QStringLiteral("lblInfo.Caption"),
            QStringLiteral("3a. parte do encerramento Executado! ") + e);
    } else {
      // A cancelled run counts as an error as well as not processed.
      bPvErro = true;
      bPvProcessou = false;
      Envia(cbPfMensagem, QStringLiteral("lblInfo.Caption"),
            QStringLiteral("3a. parte do encerramento Cancelado! ") + e);
    }
  }
}
