#include "vehicles/dmVeiculoCompartilhadoServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "core/Aplicacao.h"
#include "core/RegraAberturaPadrao.h"
#include "core/dmConexao.h"
#include "general/BibliotecaDinamica.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/libs/ZbGeral01/ZbTipos.h"
#include "platform/rtl/DBXCallback.h"
#include "util/CustoVeiculoSQL.h"
#include "util/MessageCallback.h"

TdmVeiculoCompartilhadoServer* dmVeiculoCompartilhadoServer = nullptr;

namespace {

using BibliotecaC::ChaveSessao;
using BibliotecaC::DeU16;
using BibliotecaC::ExecutaCallback;
using BibliotecaC::U16;

QString NomeConexao(TSQLConnection* c) { return c ? c->QtConnectionName() : QString(); }

// A packet crosses the library's interface as its XML text; a packet without fields as "".
QString PacoteTexto(const TDataPacket& p) { return p.IsEmpty() ? QString() : QString::fromUtf8(p.ToXml()); }
TDataPacket TextoPacote(const QString& t) {
  return t.trimmed().isEmpty() ? TDataPacket() : TDataPacket::FromXml(t.toUtf8());
}
// The packet the library left for a client dataset object: loaded into it when there is one.
void CarregaPacote(TClientDataSet* cds, const QString& t) {
  if (cds && !t.trimmed().isEmpty()) cds->SetData(TDataPacket::FromXml(t.toUtf8()));
}

// The module's datasets: name, query (empty: set by whoever uses it), whether its provider
// accepts a command text from the client.
struct TDefSds {
  const char* Nome;
  const char* SQL;
  bool TextoCliente;
};

const TDefSds kDatasets[] = {
    {"sdsVeiculo", nullptr, true},
    {"sdsFormulaLinha",
     "select * from VEI_FORMULA_LINHA where EMPRESA = :Empresa and FORMULA = :Formula order by LINHA_FORMULA", true},
    {"sdsLinha",
     "select * from VEI_FORMULA_LINHA where EMPRESA = :Empresa and FORMULA = :Formula and LINHA_FORMULA = :Linha",
     false},
    {"sdsDespesa",
     "select * from VEI_DESPESA_VEICULO DV join VEI_DESPESA D on D.EMPRESA = DV.EMPRESA and D.DESPESA = DV.DESPESA "
     "where DV.EMPRESA = :Empresa and DV.VEICULO = :Veiculo",
     false},
    {"sdsIndice", "select * from FIN_INDICE_FINANCEIRO where EMPRESA = :Empresa", false},
    {"sdsIndice1", "select * from FIN_INDICE_FINANCEIRO where EMPRESA = :Empresa and INDICE = :Indice", false},
    {"sdsValorIndice",
     "select * from FIN_VALOR_INDICE where EMPRESA = :Empresa and INDICE = :Indice and DTA_INDICE = :Data", false},
    {"sdsMovimento",
     "select * from FAT_MOVIMENTO_CAPA where EMPRESA = :Empresa and REVENDA = :Revenda and TIPO_TRANSACAO = :Tipo and "
     "NUMERO_NOTA_FISCAL = :Numero and SERIE_NOTA_FISCAL = :Serie and CONTADOR = :Contador",
     false},
    {"sdsMovimentoVeiculo",
     "select * from FAT_MOVIMENTO_VEICULO where EMPRESA = :Empresa and REVENDA = :Revenda and TIPO_TRANSACAO = :Tipo "
     "and NUMERO_NOTA_FISCAL = :Numero and SERIE_NOTA_FISCAL = :Serie and CONTADOR = :Contador and VEICULO = :Veiculo",
     false},
    {"sdsBonusOpcVei",
     "select O.OPCIONAL from OFI_FICHA_OPCIONAL O join OFI_FICHA_SEGUIMENTO S on S.CHASSI = O.CHASSI and S.EMPRESA = "
     "O.EMPRESA where O.CHASSI = :Chassi and S.MODELO = :Modelo",
     false},
    {"sdsBonus",
     "select * from VEI_BONUS where EMPRESA = :Empresa and MODELO = :Modelo and (DTA_COMPRA_INICIAL is null or "
     ":DataCompra between DTA_COMPRA_INICIAL and DTA_COMPRA_FINAL) and (DTA_VENDA_INICIAL is null or :DataVenda "
     "between DTA_VENDA_INICIAL and DTA_VENDA_FINAL) and (DTA_PRODUCAO_INICIAL is null or :DataProducao between "
     "DTA_PRODUCAO_INICIAL and DTA_PRODUCAO_FINAL) order by GRUPO_BONUS",
     false},
    {"sdsBonusPacote", "select * from VEI_BONUS_PACOTE where EMPRESA = :Empresa and BONUS = :Bonus", false},
    {"sdsBonusEdicao", "select * from VEI_BONUS_EDICAO where EMPRESA = :Empresa and BONUS = :Bonus", false},
    {"sdsBonusRevenda", "select * from VEI_BONUS_REVENDA where EMPRESA = :Empresa and BONUS = :Bonus", false},
    {"sdsBonusOpcional",
     "select * from VEI_BONUS_OPCIONAL where EMPRESA = :Empresa and BONUS = :Bonus and MODELO = :Modelo", false},
    {"sdsBonusOpcionalSem",
     "select * from VEI_BONUS_OPCIONAL_SEM where EMPRESA = :Empresa and BONUS = :Bonus and MODELO = :Modelo", false},
    {"sdsRetornoTotal",
     "select * from VEI_RETORNO where EMPRESA = :Empresa and REVENDA = :Revenda and PROPOSTA = :Proposta and "
     "NEGOCIACAO = :Negociacao",
     false},
    {"sdsRetorno",
     "select * from VEI_RETORNO where EMPRESA = :Empresa and REVENDA = :Revenda and PROPOSTA = :Proposta and "
     "NEGOCIACAO = :Negociacao and TIPO_RETORNO = :Tipo",
     false},
    {"sdsParametro", "select * from VEI_PARAMETRO where EMPRESA = :Empresa and REVENDA = :Revenda", false},
    {"sdsRevenda", "select * from GER_REVENDA where EMPRESA = :Empresa and REVENDA = :Revenda", false},
    {"sdsSubsidio", "select * from VEI_SUBSIDIO where EMPRESA = :Empresa order by SUBSIDIO", false},
    {"sdsSubsidioPeriodo",
     "select * from VEI_SUBSIDIO_PERIODO where EMPRESA = :Empresa and SUBSIDIO = :Subsidio order by PERIODO", false},
    {"sdsEdicao",
     "select E.*, coalesce(E.VAL_PINTURA_S, M.VAL_PINTURA_S, 0) as VAL_PINTURA_S1, coalesce(E.VAL_PINTURA_M, "
     "M.VAL_PINTURA_M, 0) as VAL_PINTURA_M1, coalesce(E.VAL_PINTURA_P, M.VAL_PINTURA_P, 0) as VAL_PINTURA_P1, "
     "coalesce(E.VAL_PINTURA_E, M.VAL_PINTURA_E, 0) as VAL_PINTURA_E1 from VEI_MODELO_EDICAO E left join VEI_MODELO M "
     "on M.EMPRESA = E.EMPRESA and M.MODELO = E.MODELO where E.EMPRESA = :Empresa and E.MODELO = :Modelo order by "
     "E.MODELO",
     false},
    {"sdsPacote", "select * from VEI_PACOTE where EMPRESA = :Empresa and PACOTE = :Pacote", true},
    {"sdsPacoteAno",
     "select * from VEI_PACOTE_ANO where EMPRESA = :Empresa and PACOTE = :Pacote and ANO_MODELO = :AnoModelo and "
     "TIPO_PINTURA = :TipoPintura and TIPO_PRECO = :TipoPreco",
     true},
    {"sdsRevendaOrigem", "select REVENDA_ORIGEM from VEI_VEICULO where EMPRESA = :Empresa and VEICULO = :Veiculo",
     false},
    {"sdsProposta",
     "select NEGOCIACAO_FINAL, SITUACAO, OBSERVACAO, EMPRESA, REVENDA, PROPOSTA from VEI_PROPOSTA where EMPRESA = "
     ":EMPRESA and REVENDA = :REVENDA and PROPOSTA = :PROPOSTA",
     false},
    {"sdsAux", nullptr, true},
    {"sdsConsulta", nullptr, true},
    {"sdsExecuta", nullptr, true},
    {"sdsAuxiliar", nullptr, true},
    {"sdsConsultaLoc", nullptr, false},
    {"sdsEstoqueIntermediario", nullptr, true},
};

// The server's own client datasets, bound by provider name in the module.
const char* const kCdsServidor[] = {
    "cdsVeiculo",       "cdsFormulaLinha",    "cdsLinha",         "cdsDespesa",          "cdsIndice",
    "cdsIndice1",       "cdsValorIndice",     "cdsMovimento",     "cdsMovimentoVeiculo", "cdsBonus",
    "cdsBonusOpcVei",   "cdsBonusPacote",     "cdsBonusOpcional", "cdsBonusEdicao",      "cdsBonusOpcionalSem",
    "cdsBonusRevenda",  "cdsRetornoTotal",    "cdsRetorno",       "cdsParametro",        "cdsRevenda",
    "cdsSubsidio",      "cdsSubsidioPeriodo", "cdsEdicao",        "cdsPacote",           "cdsPacoteAno",
    "cdsRevendaOrigem", "cdsProposta"};

bool SomenteLeitura(const QString& nome) {
  return nome.startsWith(QLatin1String("cdsBonus")) || nome == QLatin1String("cdsRevendaOrigem");
}

}  // namespace

QString BancoDadosDoDriver(const QString& DriverName) {
  if (DriverName == QLatin1String("ORACLE") || DriverName == QLatin1String("DevartOracle"))
    return QStringLiteral("ORACLE");
  if (DriverName == QLatin1String("Firebird") || DriverName == QLatin1String("Interbase") ||
      DriverName == QLatin1String("DevartInterBase"))
    return QStringLiteral("INTERBASE");
  return QStringLiteral("SQLSERVER");
}

TdmVeiculoCompartilhadoServer::TdmVeiculoCompartilhadoServer(TComponent* AOwner) : TComponent(AOwner) {
  SetName(QStringLiteral("dmVeiculoCompartilhadoServer"));
  if (!dmVeiculoCompartilhadoServer) dmVeiculoCompartilhadoServer = this;
  FLib = std::make_unique<TBibliotecaDinamica>(QStringLiteral("ZbVeiculoCompartilhado01"));
  FChrysler = std::make_unique<TBibliotecaDinamica>(QStringLiteral("ZbFuncoesSalesForceChrysler01"));
  for (const TDefSds& d : kDatasets) {
    auto* ds = new TSQLDataSet(this);
    ds->SetName(QLatin1String(d.Nome));
    if (qstrcmp(d.Nome, "sdsVeiculo") == 0)
      ds->SetCommandText(CustoVeiculoSQL::SQLVeiculo(QStringLiteral(":Empresa"), QStringLiteral(":Veiculo")));
    else if (d.SQL)
      ds->SetCommandText(QString::fromUtf8(d.SQL));
    if (qstrcmp(d.Nome, "sdsConsultaLoc") == 0) continue;
    auto* p = new TDataSetProvider(this);
    p->SetName(QStringLiteral("dsp") + QString::fromLatin1(d.Nome + 3));
    p->SetDataSet(ds);
    TProviderOptions o = 0;
    if (d.TextoCliente) o |= poAllowCommandText;
    if (d.TextoCliente && qstrcmp(d.Nome, "sdsAuxiliar") != 0) o |= poUseQuoteChar;
    if (qstrcmp(d.Nome, "sdsVeiculo") == 0) o |= poFetchBlobsOnDemand;
    p->SetOptions(o);
    const QString n = QString::fromLatin1(d.Nome);
    if (n == QLatin1String("sdsSubsidio") || n == QLatin1String("sdsSubsidioPeriodo") ||
        n == QLatin1String("sdsEdicao"))
      p->SetUpdateMode(upWhereKeyOnly);
  }
  for (const char* nome : kCdsServidor) {
    auto* c = new TClientDataSet(this);
    c->SetName(QLatin1String(nome));
    c->SetProviderName(QStringLiteral("dsp") + QString::fromLatin1(nome + 3));
    c->SetProvider(dynamic_cast<TDataSetProvider*>(FindComponent(c->ProviderName())));
    // The parameters of the query it reads.
    if (auto* sds = dynamic_cast<TSQLDataSet*>(FindComponent(QStringLiteral("sds") + QString::fromLatin1(nome + 3))))
      for (int i = 0; i < sds->Params().Count(); ++i) c->Params().AddParam(sds->Params()[i]);
    if (SomenteLeitura(c->Name())) c->SetReadOnly(true);
  }
  cdsVeiculo = dynamic_cast<TClientDataSet*>(FindComponent(QStringLiteral("cdsVeiculo")));
  cdsParametro = dynamic_cast<TClientDataSet*>(FindComponent(QStringLiteral("cdsParametro")));
  cdsProposta = dynamic_cast<TClientDataSet*>(FindComponent(QStringLiteral("cdsProposta")));
  cdsVeiculo->AddIndex(QStringLiteral("IDX_PRIMARIO"), QStringLiteral("EMPRESA;VEICULO"), ixPrimary | ixUnique);
  cdsVeiculo->SetIndexName(QStringLiteral("IDX_PRIMARIO"));
  // The proposal row goes to the database at once; a refused change puts it back in edit (post)
  // or undoes every pending change (delete).
  cdsProposta->AfterPost = [](TDataSet& ds) {
    auto& c = static_cast<TClientDataSet&>(ds);
    if (c.ApplyUpdates(-1) > 0) c.Edit();
  };
  cdsProposta->AfterDelete = [](TDataSet& ds) {
    auto& c = static_cast<TClientDataSet&>(ds);
    if (c.ApplyUpdates(-1) > 0) c.CancelUpdates();
  };
  cdsProposta->AfterCancel = [](TDataSet& ds) {
    auto& c = static_cast<TClientDataSet&>(ds);
    if (c.ChangeCount() > 0) c.CancelUpdates();
  };
  auto pega = [this](const char* n) { return dynamic_cast<TSQLDataSet*>(FindComponent(QLatin1String(n))); };
  sdsVeiculo = pega("sdsVeiculo");
  sdsFormulaLinha = pega("sdsFormulaLinha");
  sdsLinha = pega("sdsLinha");
  sdsDespesa = pega("sdsDespesa");
  sdsIndice = pega("sdsIndice");
  sdsIndice1 = pega("sdsIndice1");
  sdsValorIndice = pega("sdsValorIndice");
  sdsMovimento = pega("sdsMovimento");
  sdsMovimentoVeiculo = pega("sdsMovimentoVeiculo");
  sdsBonusOpcVei = pega("sdsBonusOpcVei");
  sdsBonus = pega("sdsBonus");
  sdsBonusPacote = pega("sdsBonusPacote");
  sdsBonusEdicao = pega("sdsBonusEdicao");
  sdsBonusRevenda = pega("sdsBonusRevenda");
  sdsBonusOpcional = pega("sdsBonusOpcional");
  sdsBonusOpcionalSem = pega("sdsBonusOpcionalSem");
  sdsRetornoTotal = pega("sdsRetornoTotal");
  sdsRetorno = pega("sdsRetorno");
  sdsParametro = pega("sdsParametro");
  sdsRevenda = pega("sdsRevenda");
  sdsSubsidio = pega("sdsSubsidio");
  sdsSubsidioPeriodo = pega("sdsSubsidioPeriodo");
  sdsEdicao = pega("sdsEdicao");
  sdsPacote = pega("sdsPacote");
  sdsPacoteAno = pega("sdsPacoteAno");
  sdsRevendaOrigem = pega("sdsRevendaOrigem");
  sdsProposta = pega("sdsProposta");
  sdsAux = pega("sdsAux");
  sdsConsulta = pega("sdsConsulta");
  sdsExecuta = pega("sdsExecuta");
  sdsAuxiliar = pega("sdsAuxiliar");
  sdsConsultaLoc = pega("sdsConsultaLoc");
  sdsEstoqueIntermediario = pega("sdsEstoqueIntermediario");
  DataModuleCreate(this);
}

TdmVeiculoCompartilhadoServer::~TdmVeiculoCompartilhadoServer() {
  try {
    DSServerModuleDestroy(this);
  } catch (...) {
    // A destructor lets nothing out: the library's refusal at the end changes nothing now.
  }
  if (dmVeiculoCompartilhadoServer == this) dmVeiculoCompartilhadoServer = nullptr;
}

void TdmVeiculoCompartilhadoServer::DataModuleCreate(TComponent* /*Sender*/) {
  FRegra = std::make_unique<TRegraAberturaPadrao>(
      ConfiguracaoRegraAbertura(QStringLiteral("TdmVeiculoCompartilhadoServer")));
  FRegra->BancoDadosModulo = [this] { return sPvBancoDados; };
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* ds = dynamic_cast<TSQLDataSet*>(Components(i));
    if (!ds) continue;
    FRegra->VinculaDataSet(*ds);
    ds->SetNoMetadata(true);
  }
  bPvCriouChrysler = false;
}

void TdmVeiculoCompartilhadoServer::sdsPadraoBeforeOpen(TDataSet& DataSet) {
  if (FRegra) FRegra->sdsPadraoBeforeOpen(DataSet);
}

void TdmVeiculoCompartilhadoServer::DSServerModuleDestroy(TComponent* /*Sender*/) {
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* ds = dynamic_cast<TSQLDataSet*>(Components(i)); ds && ds->Active()) ds->Close();
  if (!FIniciada) return;
  FIniciada = false;
  FLib->Funcao<void (*)(int32_t)>("DLL_FinalizaVeiculoCompartilhado01")(iPvIDSessao);
  if (bPvCriouChrysler && ExisteSalesChrysler()) {
    try {
      FChrysler->Funcao<void (*)(int32_t)>("DLL_FinalizaFuncoesSalesForceChrysler01")(iPvIDSessao);
    } catch (...) {
      // The CRM library's end is not reported.
    }
  }
}

void TdmVeiculoCompartilhadoServer::CriadmServer() {
  iPvIDSessao = ChaveSessao();
  FLib->Funcao<bool (*)(const char16_t*, int32_t)>("DLL_InicializaVeiculoCompartilhado01")(U16(QString()),
                                                                                           ChaveSessao());
  FIniciada = true;
  if (ExisteSalesChrysler()) {
    bPvCriouChrysler = true;
    FChrysler->Funcao<void (*)(const char16_t*, int32_t)>("DLL_InicializaFuncoesSalesForceChrysler01")(U16(QString()),
                                                                                                       ChaveSessao());
  }
}

QString TdmVeiculoCompartilhadoServer::UltimoErro() {
  return DeU16(FLib->Funcao<const char16_t* (*)()>("DLL_UltimoErroVeiculoCompartilhado01")());
}

void TdmVeiculoCompartilhadoServer::VerificaErro() {
  const QString erro = UltimoErro();
  if (!erro.isEmpty()) throw Exception(erro);
}

void TdmVeiculoCompartilhadoServer::AtribuiConexao(TSQLConnection* pfConexao) {
  Conexao = pfConexao;
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* ds = dynamic_cast<TSQLDataSet*>(Components(i))) {
      ds->Close();
      ds->SetSQLConnection(Conexao);
    }
  sPvBancoDados = BancoDadosDoDriver(Conexao ? Conexao->DriverName() : QString());
  const QString nome = NomeConexao(Conexao);
  FLib->Funcao<void (*)(const char16_t*, int32_t)>("DLL_AtribuiConexaoVeiculoCompartilhado01")(U16(nome),
                                                                                               ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::AlteraCommandText(const QString& pNomeCds, const QString& pCommandText) {
  FLib->Funcao<void (*)(const char16_t*, const char16_t*, int32_t)>("DLL_AlteraCommandText")(
      U16(pNomeCds), U16(pCommandText), ChaveSessao());
  if (auto* c = dynamic_cast<TClientDataSet*>(FindComponent(pNomeCds))) {
    if (c->Active()) c->Close();
    c->SetCommandText(pCommandText);
  }
  if (pCommandText.isEmpty()) return;
  const int i = pNomeCds.indexOf(QLatin1String("cds"), 0, Qt::CaseInsensitive);
  if (i < 0) return;
  QString nomeSds = pNomeCds;
  nomeSds.replace(i, 3, QStringLiteral("sds"));
  if (auto* ds = dynamic_cast<TSQLDataSet*>(FindComponent(nomeSds))) ds->SetCommandText(pCommandText);
}

void TdmVeiculoCompartilhadoServer::FechaSds(const QString& pNomeSds) {
  FLib->Funcao<void (*)(const char16_t*, int32_t)>("DLL_FechaSds")(U16(pNomeSds), ChaveSessao());
  // A name of no dataset of the module closes nothing here.
  if (auto* ds = dynamic_cast<TSQLDataSet*>(FindComponent(pNomeSds))) ds->Close();
}

void TdmVeiculoCompartilhadoServer::LimpaSQLConnection() {
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* ds = dynamic_cast<TSQLDataSet*>(Components(i))) {
      ds->Close();
      ds->SetSQLConnection(nullptr);
    }
  Conexao = nullptr;
  FLib->Funcao<void (*)(int32_t)>("DLL_LimpaSQLConnection")(ChaveSessao());
}

bool TdmVeiculoCompartilhadoServer::LerVeiculo(int pfEmpresa, const QString& pfVeiculo, bool pfUtilizaFindKey) {
  const bool r = FLib->Funcao<bool (*)(int32_t, const char16_t*, bool, int32_t)>("DLL_LerVeiculo")(
      pfEmpresa, U16(pfVeiculo), pfUtilizaFindKey, ChaveSessao());
  VerificaErro();
  return r;
}

bool TdmVeiculoCompartilhadoServer::LerVeiculoServer(int pfEmpresa, const QString& pfVeiculo, TDataPacket& pcdsVeiculo,
                                                     TDataPacket& pcdsFormulaLinha, bool pfUtilizaFindKey) {
  const QString v = PacoteTexto(pcdsVeiculo), l = PacoteTexto(pcdsFormulaLinha);
  const char16_t* pv = U16(v);
  const char16_t* pl = U16(l);
  const bool r = FLib->Funcao<bool (*)(int32_t, const char16_t*, const char16_t**, const char16_t**, bool, int32_t)>(
      "DLL_LerVeiculoServer")(pfEmpresa, U16(pfVeiculo), &pv, &pl, pfUtilizaFindKey, ChaveSessao());
  VerificaErro();
  pcdsVeiculo = TextoPacote(DeU16(pv));
  pcdsFormulaLinha = TextoPacote(DeU16(pl));
  return r;
}

bool TdmVeiculoCompartilhadoServer::LerParametro(int pfEmpresa, int pfRevenda) {
  const bool r =
      FLib->Funcao<bool (*)(int32_t, int32_t, int32_t)>("DLL_LerParametro")(pfEmpresa, pfRevenda, ChaveSessao());
  VerificaErro();
  cdsParametro->Close();
  cdsParametro->SetProvider(nullptr);
  cdsParametro->SetData(
      TextoPacote(DeU16(FLib->Funcao<const char16_t* (*)(int32_t)>("DLL_BuscaCdsParametro")(ChaveSessao()))));
  if (!cdsParametro->Active()) cdsParametro->Open();
  return r;
}

bool TdmVeiculoCompartilhadoServer::LerParametroServer(int pfEmpresa, int pfRevenda, TDataPacket& pcdsParametro,
                                                       TDataPacket& pcdsRevenda, int& pUB, int& pUF,
                                                       double& pPis_Cofins) {
  const QString p = PacoteTexto(pcdsParametro), rv = PacoteTexto(pcdsRevenda);
  const char16_t* pp = U16(p);
  const char16_t* pr = U16(rv);
  int32_t ub = pUB, uf = pUF;
  const bool r = FLib->Funcao<bool (*)(int32_t, int32_t, const char16_t**, const char16_t**, int32_t*, int32_t*,
                                       double*, int32_t)>("DLL_LerParametroServer")(pfEmpresa, pfRevenda, &pp, &pr, &ub,
                                                                                    &uf, &pPis_Cofins, ChaveSessao());
  VerificaErro();
  pUB = ub;
  pUF = uf;
  pcdsParametro = TextoPacote(DeU16(pp));
  pcdsRevenda = TextoPacote(DeU16(pr));
  return r;
}

double TdmVeiculoCompartilhadoServer::CalculaCustoContabil(int PEmpresa, int PRevenda, const QString& PVeiculo,
                                                           const QString& PFormula, TDateTime PDataProcessamento,
                                                           const QString& PTipo) {
  const double r = FLib->Funcao<double (*)(int32_t, int32_t, const char16_t*, const char16_t*, ZbDateTime,
                                           const char16_t*, int32_t)>("DLL_CalculaCustoContabil")(
      PEmpresa, PRevenda, U16(PVeiculo), U16(PFormula), PDataProcessamento, U16(PTipo), ChaveSessao());
  VerificaErro();
  return r;
}

double TdmVeiculoCompartilhadoServer::CalculaCustoContabilStr(int PEmpresa, int PRevenda, const QString& PVeiculo,
                                                              const QString& PFormula,
                                                              const QString& PDataProcessamento, const QString& PTipo) {
  return CalculaCustoContabil(PEmpresa, PRevenda, PVeiculo, PFormula, StrToDateTime(PDataProcessamento), PTipo);
}

TDateTime TdmVeiculoCompartilhadoServer::BuscaReferencia(const QString& pfVeiculo, const QString& pfFormula,
                                                         int pfEmpresa, int pfLinha, TDateTime pfDataProcessamento) {
  return FLib->Funcao<ZbDateTime (*)(const char16_t*, const char16_t*, int32_t, int32_t, ZbDateTime, int32_t)>(
      "DLL_BuscaReferencia")(U16(pfVeiculo), U16(pfFormula), pfEmpresa, pfLinha, pfDataProcessamento, ChaveSessao());
}

QString TdmVeiculoCompartilhadoServer::BuscaReferenciaStr(const QString& pfVeiculo, const QString& pfFormula,
                                                          int pfEmpresa, int pfLinha,
                                                          const QString& pfDataProcessamento) {
  return DateTimeToStr(BuscaReferencia(pfVeiculo, pfFormula, pfEmpresa, pfLinha, StrToDateTime(pfDataProcessamento)));
}

QString TdmVeiculoCompartilhadoServer::BuscaDadosBonus(const QString& pfVeiculo, const QString& pfChassi,
                                                       const QString& pfModelo, const QString& pfEdicao,
                                                       const QString& pfPacote, const QString& pfDataCompra,
                                                       const QString& pfDataVenda, int pfEmpresa, int pfAnoFab,
                                                       int pfAnoMod, int pfPortas, const QString& pfBonus, int pfTipo) {
  using F = const char16_t* (*)(const char16_t*, const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                const char16_t*, const char16_t*, int32_t, int32_t, int32_t, int32_t, const char16_t*,
                                int32_t, int32_t);
  return DeU16(FLib->Funcao<F>("DLL_BuscaDadosBonus")(
      U16(pfVeiculo), U16(pfChassi), U16(pfModelo), U16(pfEdicao), U16(pfPacote), U16(pfDataCompra), U16(pfDataVenda),
      pfEmpresa, pfAnoFab, pfAnoMod, pfPortas, U16(pfBonus), pfTipo, ChaveSessao()));
}

double TdmVeiculoCompartilhadoServer::BuscaValorBonus(const QString& pfVeiculo, const QString& pfChassi,
                                                      const QString& pfModelo, const QString& pfEdicao,
                                                      const QString& pfPacote, const QString& pfDataCompra,
                                                      const QString& pfDataVenda, int pfEmpresa, int pfAnoFab,
                                                      int pfAnoMod, int pfPortas, const QString& pfBonus) {
  const QString t = BuscaDadosBonus(pfVeiculo, pfChassi, pfModelo, pfEdicao, pfPacote, pfDataCompra, pfDataVenda,
                                    pfEmpresa, pfAnoFab, pfAnoMod, pfPortas, pfBonus, 1);
  double v = 0;
  // A plain decimal in the process-wide format (its decimal separator, no thousands separator).
  const QString limpo = t.trimmed();
  if (limpo.contains(FormatSettings().ThousandSeparator) &&
      FormatSettings().ThousandSeparator != FormatSettings().DecimalSeparator)
    return 0;
  return TryStrToFloat(limpo, v) ? v : 0;
}

QString TdmVeiculoCompartilhadoServer::BuscaComunicadoBonus(const QString& pfVeiculo, const QString& pfChassi,
                                                            const QString& pfModelo, const QString& pfEdicao,
                                                            const QString& pfPacote, const QString& pfDataCompra,
                                                            const QString& pfDataVenda, int pfEmpresa, int pfAnoFab,
                                                            int pfAnoMod, int pfPortas, const QString& pfBonus,
                                                            int pfTipo) {
  return BuscaDadosBonus(pfVeiculo, pfChassi, pfModelo, pfEdicao, pfPacote, pfDataCompra, pfDataVenda, pfEmpresa,
                         pfAnoFab, pfAnoMod, pfPortas, pfBonus, pfTipo);
}

QString TdmVeiculoCompartilhadoServer::RejeitarProposta(TSQLConnection* pfConexao, const QString& pfBancoDados,
                                                        int pfEmpresa, int pfRevenda, int pfProposta, int pfUsuario,
                                                        TDateTime pfDataProcessamento, int pfIntegracaoFI,
                                                        const QString& pfMotivo, const QString& pfConcessionaria,
                                                        const QString& pfFormaContato, bool pGerarProvidencia,
                                                        const QString& pfAcaoRejeicao) {
  using F =
      const char16_t* (*)(const char16_t*, const char16_t*, int32_t, int32_t, int32_t, int32_t, ZbDateTime, int32_t,
                          const char16_t*, const char16_t*, const char16_t*, bool, int32_t, const char16_t*);
  const QString con = NomeConexao(pfConexao);
  return DeU16(FLib->Funcao<F>("DLL_RejeitarProposta")(U16(con), U16(pfBancoDados), pfEmpresa, pfRevenda, pfProposta,
                                                       pfUsuario, pfDataProcessamento, pfIntegracaoFI, U16(pfMotivo),
                                                       U16(pfConcessionaria), U16(pfFormaContato), pGerarProvidencia,
                                                       ChaveSessao(), U16(pfAcaoRejeicao)));
}

QString TdmVeiculoCompartilhadoServer::RejeitarPropostaStr(TSQLConnection* pfConexao, const QString& pfBancoDados,
                                                           int pfEmpresa, int pfRevenda, int pfProposta, int pfUsuario,
                                                           const QString& pfDataProcessamento, TDataPacket& pAgenda,
                                                           int pfIntegracaoFI, const QString& pfMotivo,
                                                           const QString& pfConcessionaria,
                                                           const QString& pfFormaContato, bool pGerarProvidencia,
                                                           const QString& pfAcaoRejeicao) {
  using F = const char16_t* (*)(const char16_t*, const char16_t*, int32_t, int32_t, int32_t, int32_t, const char16_t*,
                                const char16_t**, int32_t, const char16_t*, const char16_t*, const char16_t*, bool,
                                int32_t, const char16_t*);
  const QString con = NomeConexao(pfConexao);
  const QString agenda = PacoteTexto(pAgenda);
  const char16_t* pa = U16(agenda);
  const QString r = DeU16(FLib->Funcao<F>("DLL_RejeitarPropostaStr")(
      U16(con), U16(pfBancoDados), pfEmpresa, pfRevenda, pfProposta, pfUsuario, U16(pfDataProcessamento), &pa,
      pfIntegracaoFI, U16(pfMotivo), U16(pfConcessionaria), U16(pfFormaContato), pGerarProvidencia, ChaveSessao(),
      U16(pfAcaoRejeicao)));
  pAgenda = TextoPacote(DeU16(pa));
  return r;
}

bool TdmVeiculoCompartilhadoServer::ExisteSalesChrysler() { return QFileInfo::exists(FChrysler->Arquivo()); }

void TdmVeiculoCompartilhadoServer::AtualizaSalesforce(int iPfEmpresa, int iPfRevenda, const QString& sPfVeiculo,
                                                       const QString& sPfSubTipo, const QString& pMarca,
                                                       const QString& pDataProcessamento, TAplicacao* pAplicacao) {
  ZbAplicacao apl{};
  QString banco;
  if (pAplicacao) {
    banco = pAplicacao->BancoDados();
    apl.Empresa = pAplicacao->Empresa();
    apl.Revenda = pAplicacao->Revenda();
    apl.Usuario = pAplicacao->Usuario();
    apl.BancoDados = U16(banco);
    apl.DataProcessamento = pAplicacao->DataProcessamento();
  }
  FLib->Funcao<void (*)(int32_t, int32_t, const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                        const ZbAplicacao*, int32_t)>("DLL_AtualizaSalesforce")(
      iPfEmpresa, iPfRevenda, U16(sPfVeiculo), U16(sPfSubTipo), U16(pMarca), U16(pDataProcessamento),
      pAplicacao ? &apl : nullptr, ChaveSessao());
  if ((pMarca == QLatin1String("CHRY") || pMarca == QLatin1String("JEEP")) && sPfSubTipo == QLatin1String("D"))
    SalesChrAtualizaEstoque(pAplicacao, nullptr, iPfEmpresa, iPfRevenda, sPfVeiculo, QStringLiteral("Estoque"),
                            sPvBancoDados, StrToDateTime(pDataProcessamento));
}

void TdmVeiculoCompartilhadoServer::AtualizaChrysler(TAplicacao* pAplicacao, TSQLConnection* pConexao,
                                                     const QString& pBanco, TDateTime pDataProcessamento,
                                                     int pRevenda) {
  ZbAplicacao apl{};
  QString banco;
  if (pAplicacao) {
    banco = pAplicacao->BancoDados();
    apl.Empresa = pAplicacao->Empresa();
    apl.Revenda = pAplicacao->Revenda();
    apl.Usuario = pAplicacao->Usuario();
    apl.BancoDados = U16(banco);
    apl.DataProcessamento = pAplicacao->DataProcessamento();
  }
  const QString con = NomeConexao(pConexao);
  FChrysler->Funcao<void (*)(const ZbAplicacao*, const char16_t*, const char16_t*, ZbDateTime, int32_t, int32_t)>(
      "DLL_AtualizaTAplicacaoFuncoesSalesForceChrysler01")(pAplicacao ? &apl : nullptr, U16(con), U16(pBanco),
                                                           pDataProcessamento, pRevenda, ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SalesChrAtualizaEstoque(TAplicacao* pAplicacao, TSQLConnection* pConexao,
                                                            int pEmpresa, int pRevenda, const QString& pVeiculo,
                                                            const QString& pOperacao, const QString& pBanco,
                                                            TDateTime pDataProcessamento) {
  if (!ExisteSalesChrysler()) return;
  AtualizaChrysler(pAplicacao, pConexao, pBanco, pDataProcessamento, pRevenda);
  FChrysler->Funcao<void (*)(int32_t, int32_t, const char16_t*, const char16_t*, int32_t)>("DLL_SFChr_AtualizaEstoque")(
      pEmpresa, pRevenda, U16(pVeiculo), U16(pOperacao), ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SalesChrAtualizaEstoqueStr(TAplicacao* pAplicacao, TSQLConnection* pConexao,
                                                               int pEmpresa, int pRevenda, const QString& pVeiculo,
                                                               const QString& pOperacao, const QString& pBanco,
                                                               const QString& pDataProcessamento) {
  if (!ExisteSalesChrysler()) return;
  SalesChrAtualizaEstoque(pAplicacao, pConexao, pEmpresa, pRevenda, pVeiculo, pOperacao, pBanco,
                          StrToDateTime(pDataProcessamento));
}

void TdmVeiculoCompartilhadoServer::SalesChrAtualizaPedido(TAplicacao* pAplicacao, TSQLConnection* pConexao,
                                                           int pEmpresa, int pRevenda, int pProposta,
                                                           const QString& pOperacao, const QString& pBanco,
                                                           const QString& pDataProcessamento) {
  if (!ExisteSalesChrysler()) return;
  AtualizaChrysler(pAplicacao, pConexao, pBanco, StrToDateTime(pDataProcessamento), pRevenda);
  FChrysler->Funcao<void (*)(int32_t, int32_t, int32_t, const char16_t*, int32_t)>("DLL_SFChr_AtualizaPedido")(
      pEmpresa, pRevenda, pProposta, U16(pOperacao), ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SalesChrAtualizaReserva(TAplicacao* pAplicacao, TSQLConnection* pConexao,
                                                            int pEmpresa, int pRevenda, int pProposta,
                                                            const QString& pVeiculo, const QString& pOperacao,
                                                            const QString& pBanco, const QString& pDataProcessamento) {
  if (!ExisteSalesChrysler()) return;
  AtualizaChrysler(pAplicacao, pConexao, pBanco, StrToDateTime(pDataProcessamento), pRevenda);
  FChrysler->Funcao<void (*)(int32_t, int32_t, int32_t, const char16_t*, const char16_t*, int32_t)>(
      "DLL_SFChr_AtualizaReserva")(pEmpresa, pRevenda, pProposta, U16(pVeiculo), U16(pOperacao), ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SalesChrAtualizaEntrega(TAplicacao* pAplicacao, TSQLConnection* pConexao,
                                                            int pEmpresa, int pRevenda, int pProposta,
                                                            const QString& pBanco, const QString& pDataProcessamento) {
  if (!ExisteSalesChrysler()) return;
  AtualizaChrysler(pAplicacao, pConexao, pBanco, StrToDateTime(pDataProcessamento), pRevenda);
  FChrysler->Funcao<void (*)(int32_t, int32_t, int32_t, int32_t)>("DLL_SFChr_AtualizaEntrega")(
      pEmpresa, pRevenda, pProposta, ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SalesChrGeraCargaEstoqueOnline(TAplicacao* pAplicacao, TSQLConnection* pConexao,
                                                                   bool bPfUsaPrecoEdicao, bool bPfUsaPrecoPacote,
                                                                   int iPfEmpresa, int iPfRevenda,
                                                                   const QString& sPfBanco,
                                                                   TDateTime tPfDataProcessamento) {
  if (!ExisteSalesChrysler()) return;
  AtualizaChrysler(pAplicacao, pConexao, sPfBanco, tPfDataProcessamento, iPfRevenda);
  FChrysler->Funcao<void (*)(bool, bool, int32_t, int32_t, int32_t)>("DLL_SFChr_GeraCargaEstoqueOnline")(
      bPfUsaPrecoEdicao, bPfUsaPrecoPacote, iPfEmpresa, iPfRevenda, ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SalesChrGeraCargaEstoqueOnlineStr(TAplicacao* pAplicacao, TSQLConnection* pConexao,
                                                                      bool bPfUsaPrecoEdicao, bool bPfUsaPrecoPacote,
                                                                      int iPfEmpresa, int iPfRevenda,
                                                                      const QString& sPfBanco,
                                                                      const QString& tPfDataProcessamento) {
  if (!ExisteSalesChrysler()) return;
  SalesChrGeraCargaEstoqueOnline(pAplicacao, pConexao, bPfUsaPrecoEdicao, bPfUsaPrecoPacote, iPfEmpresa, iPfRevenda,
                                 sPfBanco, StrToDateTime(tPfDataProcessamento));
}

// ---- Forwarders of the calculations, proposals, financing, invoicing and CRM notices ----

QString TdmVeiculoCompartilhadoServer::CalculoCustoVeiculo(TSQLConnection* pfConexao, const QString& pfBancoDados,
                                                           const QString& pfVeiculo, TDateTime pfDataRef, int pfEmpresa,
                                                           int pfRevenda, int pfProposta, int pfNegociacao) {
  const QString _pfConexao = NomeConexao(pfConexao);
  const QString r = DeU16(FLib->Funcao<const char16_t* (*)(const char16_t*, const char16_t*, const char16_t*,
                                                           ZbDateTime, int32_t, int32_t, int32_t, int32_t, int32_t)>(
      "DLL_CalculoCustoVeiculo")(U16(_pfConexao), U16(pfBancoDados), U16(pfVeiculo), pfDataRef, pfEmpresa, pfRevenda,
                                 pfProposta, pfNegociacao, ChaveSessao()));
  return r;
}

QString TdmVeiculoCompartilhadoServer::CalculoCustoVeiculoStr(TSQLConnection* pfConexao, const QString& pfBancoDados,
                                                              const QString& pfVeiculo, const QString& pfDataRef,
                                                              int pfEmpresa, int pfRevenda, int pfProposta,
                                                              int pfNegociacao) {
  return CalculoCustoVeiculo(pfConexao, pfBancoDados, pfVeiculo, StrToDateTime(pfDataRef), pfEmpresa, pfRevenda,
                             pfProposta, pfNegociacao);
}

QString TdmVeiculoCompartilhadoServer::BuscaCalculoVeiculo(TSQLConnection* pfConexao, TClientDataSet*& pfCDSFormula,
                                                           int pfEmpresa, const QString& pfVeiculo, double pfValVenda) {
  const QString _pfConexao = NomeConexao(pfConexao);
  const QString _pfCDSFormula = pfCDSFormula ? PacoteTexto(pfCDSFormula->Data()) : QString();
  const char16_t* p_pfCDSFormula = U16(_pfCDSFormula);
  const QString r = DeU16(
      FLib->Funcao<const char16_t* (*)(const char16_t*, const char16_t**, int32_t, const char16_t*, double, int32_t)>(
          "DLL_BuscaCalculoVeiculo")(U16(_pfConexao), &p_pfCDSFormula, pfEmpresa, U16(pfVeiculo), pfValVenda,
                                     ChaveSessao()));
  CarregaPacote(pfCDSFormula, DeU16(p_pfCDSFormula));
  return r;
}

TDataPacket TdmVeiculoCompartilhadoServer::CalculaCusteio(
    int pEmpresa, int pE, int pR, const QString& pV, const QString& pF, double& pControleNovo, double& pValor_PV,
    double& pLucroHistorico, double& pLucroPresente, double& pValorPresente, double& pPercHistoricoPV,
    double& pPercPresentePV, double& pPercLucroBrutoP, double& pPercLucroBrutoH, double& pPercMargemP,
    double& pPercMargemH, double& pPercPresente, double& pPercHistorico, double& pCustoPresente,
    double& pCustoHistorico, double& pMargemP, double& pMargemH, double& pLucroBrutoP, double& pLucroBrutoH,
    const TDataPacket& pcdsCusteio, const TDataPacket& pcdsDatas, const TDataPacket& pcdsLocalCadastro) {
  const QString _pcdsCusteio = PacoteTexto(pcdsCusteio);
  const QString _pcdsDatas = PacoteTexto(pcdsDatas);
  const QString _pcdsLocalCadastro = PacoteTexto(pcdsLocalCadastro);
  TDataPacket r = TextoPacote(DeU16(
      FLib->Funcao<const char16_t* (*)(int32_t, int32_t, int32_t, const char16_t*, const char16_t*, double*, double*,
                                       double*, double*, double*, double*, double*, double*, double*, double*, double*,
                                       double*, double*, double*, double*, double*, double*, double*, double*,
                                       const char16_t*, const char16_t*, const char16_t*, int32_t)>(
          "DLL_CalculaCusteio")(
          pEmpresa, pE, pR, U16(pV), U16(pF), &pControleNovo, &pValor_PV, &pLucroHistorico, &pLucroPresente,
          &pValorPresente, &pPercHistoricoPV, &pPercPresentePV, &pPercLucroBrutoP, &pPercLucroBrutoH, &pPercMargemP,
          &pPercMargemH, &pPercPresente, &pPercHistorico, &pCustoPresente, &pCustoHistorico, &pMargemP, &pMargemH,
          &pLucroBrutoP, &pLucroBrutoH, U16(_pcdsCusteio), U16(_pcdsDatas), U16(_pcdsLocalCadastro), ChaveSessao())));
  return r;
}

double TdmVeiculoCompartilhadoServer::CalculaBaseFinanceiro(int pfEmpresa, int pfRevenda, const QString& pfVeiculo,
                                                            const QString& pfFormula, TDateTime pfDataProcessamento) {
  const double r = FLib->Funcao<double (*)(int32_t, int32_t, const char16_t*, const char16_t*, ZbDateTime, int32_t)>(
      "DLL_CalculaBaseFinanceiro")(pfEmpresa, pfRevenda, U16(pfVeiculo), U16(pfFormula), pfDataProcessamento,
                                   ChaveSessao());
  return r;
}

double TdmVeiculoCompartilhadoServer::CalculaBaseFinanceiroStr(int pfEmpresa, int pfRevenda, const QString& pfVeiculo,
                                                               const QString& pfFormula,
                                                               const QString& pfDataProcessamento) {
  return CalculaBaseFinanceiro(pfEmpresa, pfRevenda, pfVeiculo, pfFormula, StrToDateTime(pfDataProcessamento));
}

double TdmVeiculoCompartilhadoServer::BuscaIncidencia(const QString& pfVeiculo, const QString& pfFormula, int pfEmpresa,
                                                      int pfRevenda, int pfLinha, double pfPercentual,
                                                      TDateTime pfDataProcessamento, bool pfAux,
                                                      const QString& pfTipo) {
  const double r = FLib->Funcao<double (*)(const char16_t*, const char16_t*, int32_t, int32_t, int32_t, double,
                                           ZbDateTime, bool, const char16_t*, int32_t)>("DLL_BuscaIncidencia")(
      U16(pfVeiculo), U16(pfFormula), pfEmpresa, pfRevenda, pfLinha, pfPercentual, pfDataProcessamento, pfAux,
      U16(pfTipo), ChaveSessao());
  return r;
}

double TdmVeiculoCompartilhadoServer::BuscaIncidenciaStr(const QString& pfVeiculo, const QString& pfFormula,
                                                         int pfEmpresa, int pfRevenda, int pfLinha, double pfPercentual,
                                                         const QString& pfDataProcessamento, bool pfAux,
                                                         const QString& pfTipo) {
  return BuscaIncidencia(pfVeiculo, pfFormula, pfEmpresa, pfRevenda, pfLinha, pfPercentual,
                         StrToDateTime(pfDataProcessamento), pfAux, pfTipo);
}

double TdmVeiculoCompartilhadoServer::BuscaPercentualVariavel(int pfEmpresa, int pfLinhaFormula,
                                                              const QString& pfFormula, double pfPercHistorico,
                                                              double pfPercPresente, double pfPercMargemP,
                                                              double pfPercMargemH, double pfPercLucroBrutoP,
                                                              double pfPercLucroBrutoH, bool& pfEhVariavel) {
  const double r = FLib->Funcao<double (*)(int32_t, int32_t, const char16_t*, double, double, double, double, double,
                                           double, bool*, int32_t)>("DLL_BuscaPercentualVariavel")(
      pfEmpresa, pfLinhaFormula, U16(pfFormula), pfPercHistorico, pfPercPresente, pfPercMargemP, pfPercMargemH,
      pfPercLucroBrutoP, pfPercLucroBrutoH, &pfEhVariavel, ChaveSessao());
  return r;
}

TDataPacket TdmVeiculoCompartilhadoServer::AtualizaEstMedio(const TDataPacket& pData, TDateTime pDataProcessamento) {
  const QString _pData = PacoteTexto(pData);
  TDataPacket r = TextoPacote(DeU16(FLib->Funcao<const char16_t* (*)(const char16_t*, ZbDateTime, int32_t)>(
      "DLL_AtualizaEstMedio")(U16(_pData), pDataProcessamento, ChaveSessao())));
  return r;
}

TDataPacket TdmVeiculoCompartilhadoServer::AtualizaEstMedioStr(const TDataPacket& pData,
                                                               const QString& pDataProcessamento) {
  return AtualizaEstMedio(pData, StrToDateTime(pDataProcessamento));
}

double TdmVeiculoCompartilhadoServer::BuscaValorNotaEntrada(int pfEmpresa, int pfRevenda, const QString& pfIncidencia) {
  const double r = FLib->Funcao<double (*)(int32_t, int32_t, const char16_t*, int32_t)>("DLL_BuscaValorNotaEntrada")(
      pfEmpresa, pfRevenda, U16(pfIncidencia), ChaveSessao());
  return r;
}

double TdmVeiculoCompartilhadoServer::BuscaValorNotaSaida(int pfEmpresa, int pfRevenda,
                                                          const QString& pfIdentificacao) {
  const double r = FLib->Funcao<double (*)(int32_t, int32_t, const char16_t*, int32_t)>("DLL_BuscaValorNotaSaida")(
      pfEmpresa, pfRevenda, U16(pfIdentificacao), ChaveSessao());
  return r;
}

double TdmVeiculoCompartilhadoServer::CalculoValorVenda(int PEmpresa, int PRevenda, const QString& PValorCR,
                                                        const QString& PVeiculo, TDateTime PDataProcessamento,
                                                        bool PUsaPrecoEdicao, bool PUsaPrecoPacote,
                                                        TDBXCallback* cbPfMensagem) {
  ZbCallback cb_cbPfMensagem{cbPfMensagem, &ExecutaCallback};
  const double r = FLib->Funcao<double (*)(int32_t, int32_t, const char16_t*, const char16_t*, ZbDateTime, bool, bool,
                                           const ZbCallback*, int32_t)>("DLL_CalculoValorVenda")(
      PEmpresa, PRevenda, U16(PValorCR), U16(PVeiculo), PDataProcessamento, PUsaPrecoEdicao, PUsaPrecoPacote,
      cbPfMensagem ? &cb_cbPfMensagem : nullptr, ChaveSessao());
  return r;
}

double TdmVeiculoCompartilhadoServer::CalculoValorVendaStr(int PEmpresa, int PRevenda, const QString& PValorCR,
                                                           const QString& PVeiculo, const QString& PDataProcessamento,
                                                           bool PUsaPrecoEdicao, bool PUsaPrecoPacote,
                                                           TDBXCallback* cbPfMensagem) {
  return CalculoValorVenda(PEmpresa, PRevenda, PValorCR, PVeiculo, StrToDateTime(PDataProcessamento), PUsaPrecoEdicao,
                           PUsaPrecoPacote, cbPfMensagem);
}

TDataPacket TdmVeiculoCompartilhadoServer::CalculaVenda(const TDataPacket& pData, TDateTime PDataProcessamento,
                                                        bool PUsaPrecoEdicao, bool PUsaPrecoPacote,
                                                        TDBXCallback* cbPfMensagem, bool PCalculaBonus) {
  const QString _pData = PacoteTexto(pData);
  ZbCallback cb_cbPfMensagem{cbPfMensagem, &ExecutaCallback};
  TDataPacket r = TextoPacote(DeU16(
      FLib->Funcao<const char16_t* (*)(const char16_t*, ZbDateTime, bool, bool, const ZbCallback*, bool, int32_t)>(
          "DLL_CalculaVenda")(U16(_pData), PDataProcessamento, PUsaPrecoEdicao, PUsaPrecoPacote,
                              cbPfMensagem ? &cb_cbPfMensagem : nullptr, PCalculaBonus, ChaveSessao())));
  return r;
}

TDataPacket TdmVeiculoCompartilhadoServer::CalculaVendaStr(const TDataPacket& pData, const QString& PDataProcessamento,
                                                           bool PUsaPrecoEdicao, bool PUsaPrecoPacote,
                                                           TDBXCallback* cbPfMensagem, bool PCalculaBonus) {
  return CalculaVenda(pData, StrToDateTime(PDataProcessamento), PUsaPrecoEdicao, PUsaPrecoPacote, cbPfMensagem,
                      PCalculaBonus);
}

TDataPacket TdmVeiculoCompartilhadoServer::CalculaVendaDiasEstoque(const TDataPacket& pData,
                                                                   TDateTime PDataProcessamento, bool PUsaPrecoEdicao,
                                                                   bool PUsaPrecoPacote, TDBXCallback* cbPfMensagem,
                                                                   bool PCalculaVendaDireta, bool PCalculaVenda) {
  const QString _pData = PacoteTexto(pData);
  ZbCallback cb_cbPfMensagem{cbPfMensagem, &ExecutaCallback};
  TDataPacket r =
      TextoPacote(DeU16(FLib->Funcao<const char16_t* (*)(const char16_t*, ZbDateTime, bool, bool, const ZbCallback*,
                                                         bool, bool, int32_t)>("DLL_CalculaVendaDiasEstoque")(
          U16(_pData), PDataProcessamento, PUsaPrecoEdicao, PUsaPrecoPacote, cbPfMensagem ? &cb_cbPfMensagem : nullptr,
          PCalculaVendaDireta, PCalculaVenda, ChaveSessao())));
  return r;
}

TDataPacket TdmVeiculoCompartilhadoServer::CalculaVendaDiasEstoqueStr(const TDataPacket& pData,
                                                                      const QString& PDataProcessamento,
                                                                      bool PUsaPrecoEdicao, bool PUsaPrecoPacote,
                                                                      TDBXCallback* cbPfMensagem,
                                                                      bool PCalculaVendaDireta, bool PCalculaVenda) {
  return CalculaVendaDiasEstoque(pData, StrToDateTime(PDataProcessamento), PUsaPrecoEdicao, PUsaPrecoPacote,
                                 cbPfMensagem, PCalculaVendaDireta, PCalculaVenda);
}

double TdmVeiculoCompartilhadoServer::BuscaValorCadastroModelos(int PEmpresa, bool PUsaPrecoEdicao,
                                                                bool PUsaPrecoPacote) {
  const double r = FLib->Funcao<double (*)(int32_t, bool, bool, int32_t)>("DLL_BuscaValorCadastroModelos")(
      PEmpresa, PUsaPrecoEdicao, PUsaPrecoPacote, ChaveSessao());
  return r;
}

double TdmVeiculoCompartilhadoServer::BuscaValorEdicao(int PEmpresa, const QString& PModelo,
                                                       const QString& PTipoPintura, const QString& PEdicao,
                                                       int PAnoModelo) {
  const double r =
      FLib->Funcao<double (*)(int32_t, const char16_t*, const char16_t*, const char16_t*, int32_t, int32_t)>(
          "DLL_BuscaValorEdicao")(PEmpresa, U16(PModelo), U16(PTipoPintura), U16(PEdicao), PAnoModelo, ChaveSessao());
  return r;
}

double TdmVeiculoCompartilhadoServer::BuscaValorPacote(int PEmpresa, const QString& PPacote, int pAnomodelo,
                                                       const QString& pTipoPintura) {
  const double r = FLib->Funcao<double (*)(int32_t, const char16_t*, int32_t, const char16_t*, int32_t)>(
      "DLL_BuscaValorPacote")(PEmpresa, U16(PPacote), pAnomodelo, U16(pTipoPintura), ChaveSessao());
  return r;
}

double TdmVeiculoCompartilhadoServer::SomaOpcionais(int pfEmpresa, const QString& pfConsideraOpc,
                                                    const QString& pfChassi) {
  const double r = FLib->Funcao<double (*)(int32_t, const char16_t*, const char16_t*, int32_t)>("DLL_SomaOpcionais")(
      pfEmpresa, U16(pfConsideraOpc), U16(pfChassi), ChaveSessao());
  return r;
}

QString TdmVeiculoCompartilhadoServer::AtualizaPrecoMinimo(TSQLConnection* pfConexao, const QString& pfBancoDados,
                                                           int pfEmpresa, const QString& pfModelo, double pfValMinimo) {
  const QString _pfConexao = NomeConexao(pfConexao);
  const QString r = DeU16(
      FLib->Funcao<const char16_t* (*)(const char16_t*, const char16_t*, int32_t, const char16_t*, double, int32_t)>(
          "DLL_AtualizaPrecoMinimo")(U16(_pfConexao), U16(pfBancoDados), pfEmpresa, U16(pfModelo), pfValMinimo,
                                     ChaveSessao()));
  return r;
}

QString TdmVeiculoCompartilhadoServer::MontaClassificacaoVeiculo() {
  const QString r = DeU16(FLib->Funcao<const char16_t* (*)(int32_t)>("DLL_MontaClassificacaoVeiculo")(ChaveSessao()));
  return r;
}

double TdmVeiculoCompartilhadoServer::BuscaValorPresente(int pfEmpresa, int pfIndice, double pfValor, TDateTime pfData1,
                                                         TDateTime pfData2, const QString& pfIncidencia) {
  const double r = FLib->Funcao<double (*)(int32_t, int32_t, double, ZbDateTime, ZbDateTime, const char16_t*, int32_t)>(
      "DLL_BuscaValorPresente")(pfEmpresa, pfIndice, pfValor, pfData1, pfData2, U16(pfIncidencia), ChaveSessao());
  return r;
}

double TdmVeiculoCompartilhadoServer::BuscaValorPresenteStr(int pfEmpresa, int pfIndice, double pfValor,
                                                            const QString& pfData1, const QString& pfData2,
                                                            const QString& pfIncidencia) {
  return BuscaValorPresente(pfEmpresa, pfIndice, pfValor, StrToDateTime(pfData1), StrToDateTime(pfData2), pfIncidencia);
}

double TdmVeiculoCompartilhadoServer::CalculaValorPresente(int pfEmpresa, int pfRevenda, int pfIndice,
                                                           const QString& pfIncidencia, const QString& pfVeiculo,
                                                           double pfValor, TDateTime pfData1, TDateTime pfData2) {
  const double r = FLib->Funcao<double (*)(int32_t, int32_t, int32_t, const char16_t*, const char16_t*, double,
                                           ZbDateTime, ZbDateTime, int32_t)>("DLL_CalculaValorPresente")(
      pfEmpresa, pfRevenda, pfIndice, U16(pfIncidencia), U16(pfVeiculo), pfValor, pfData1, pfData2, ChaveSessao());
  return r;
}

double TdmVeiculoCompartilhadoServer::CalculaValorPresenteStr(int pfEmpresa, int pfRevenda, int pfIndice,
                                                              const QString& pfIncidencia, const QString& pfVeiculo,
                                                              double pfValor, const QString& pfData1,
                                                              const QString& pfData2) {
  return CalculaValorPresente(pfEmpresa, pfRevenda, pfIndice, pfIncidencia, pfVeiculo, pfValor, StrToDateTime(pfData1),
                              StrToDateTime(pfData2));
}

double TdmVeiculoCompartilhadoServer::CalculaRentabilidade(int PEmpresa, int PRevenda, const QString& PVeiculo,
                                                           const QString& PRetorno, TDateTime PDataProcessamento) {
  const double r = FLib->Funcao<double (*)(int32_t, int32_t, const char16_t*, const char16_t*, ZbDateTime, int32_t)>(
      "DLL_CalculaRentabilidade")(PEmpresa, PRevenda, U16(PVeiculo), U16(PRetorno), PDataProcessamento, ChaveSessao());
  return r;
}

double TdmVeiculoCompartilhadoServer::CalculaRentabilidadeStr(int PEmpresa, int PRevenda, const QString& PVeiculo,
                                                              const QString& PRetorno,
                                                              const QString& PDataProcessamento) {
  return CalculaRentabilidade(PEmpresa, PRevenda, PVeiculo, PRetorno, StrToDateTime(PDataProcessamento));
}

double TdmVeiculoCompartilhadoServer::CalculaValorCfeLucroDesejado(
    int PEmpresa, int PRevenda, const QString& PVeiculo, const QString& PRentabilidade, const QString& PValorizacao,
    double PPercentual, TDateTime PDataProcessamento, bool PUsaPrecoEdicao, bool PUsaPrecoPacote,
    TDBXCallback* cbPfMensagem, const TDataPacket& cdsFormulaAlterada, bool pPassouCds) {
  ZbCallback cb_cbPfMensagem{cbPfMensagem, &ExecutaCallback};
  const QString _cdsFormulaAlterada = PacoteTexto(cdsFormulaAlterada);
  const double r = FLib->Funcao<double (*)(int32_t, int32_t, const char16_t*, const char16_t*, const char16_t*, double,
                                           ZbDateTime, bool, bool, const ZbCallback*, const char16_t*, bool, int32_t)>(
      "DLL_CalculaValorCfeLucroDesejado")(PEmpresa, PRevenda, U16(PVeiculo), U16(PRentabilidade), U16(PValorizacao),
                                          PPercentual, PDataProcessamento, PUsaPrecoEdicao, PUsaPrecoPacote,
                                          cbPfMensagem ? &cb_cbPfMensagem : nullptr, U16(_cdsFormulaAlterada),
                                          pPassouCds, ChaveSessao());
  return r;
}

int TdmVeiculoCompartilhadoServer::CalculoDiasEstoque(int PEmpresa, const QString& PVeiculo,
                                                      TDateTime PDataProcessamento) {
  const int r = FLib->Funcao<int32_t (*)(int32_t, const char16_t*, ZbDateTime, int32_t)>("DLL_CalculoDiasEstoque")(
      PEmpresa, U16(PVeiculo), PDataProcessamento, ChaveSessao());
  return r;
}

int TdmVeiculoCompartilhadoServer::CalculoDiasEstoqueStr(int PEmpresa, const QString& PVeiculo,
                                                         const QString& PDataProcessamento) {
  return CalculoDiasEstoque(PEmpresa, PVeiculo, StrToDateTime(PDataProcessamento));
}

TDataPacket TdmVeiculoCompartilhadoServer::BuscaEstoqueIntermediario(
    TSQLConnection* pfConexao, const QString& pfBancoDados, const QString& pfDataRef, const QString& pfDataInicioVenda,
    const QString& pfDataFimVenda, const QString& pfChassi, const QString& pfCodigoVeiculo, const QString& pfAnoModelo,
    const QString& pfRevenda, const QString& pfFamilia, const QString& pfTransDevolucaoVenda, const QString& pfPacotes,
    const QString& pfDepartamento, const QString& pfSituacao, const QString& pfRevendaVendas, const QString& pfModelo,
    int pfNovoUsadoTodos, int pfConsiderarRevenda, TDBXCallback* cbPfMensagem, bool pfListarVenda, bool pfListarBonus,
    bool pfUsaPrecoEdicao, bool pfUsaPrecoPacote, bool pfAtualizaEstMedio, bool pfListarPedido, bool pCalcEstoque,
    bool pICarros) {
  const QString _pfConexao = NomeConexao(pfConexao);
  ZbCallback cb_cbPfMensagem{cbPfMensagem, &ExecutaCallback};
  TDataPacket r = TextoPacote(
      DeU16(FLib->Funcao<const char16_t* (*)(const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                             const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                             const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                             const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                             int32_t, int32_t, const ZbCallback*, bool, bool, bool, bool, bool, bool,
                                             bool, bool, int32_t)>("DLL_BuscaEstoqueIntermediario")(
          U16(_pfConexao), U16(pfBancoDados), U16(pfDataRef), U16(pfDataInicioVenda), U16(pfDataFimVenda),
          U16(pfChassi), U16(pfCodigoVeiculo), U16(pfAnoModelo), U16(pfRevenda), U16(pfFamilia),
          U16(pfTransDevolucaoVenda), U16(pfPacotes), U16(pfDepartamento), U16(pfSituacao), U16(pfRevendaVendas),
          U16(pfModelo), pfNovoUsadoTodos, pfConsiderarRevenda, cbPfMensagem ? &cb_cbPfMensagem : nullptr,
          pfListarVenda, pfListarBonus, pfUsaPrecoEdicao, pfUsaPrecoPacote, pfAtualizaEstMedio, pfListarPedido,
          pCalcEstoque, pICarros, ChaveSessao())));
  return r;
}

QString TdmVeiculoCompartilhadoServer::AprovacaoGerencialProposta(TSQLConnection* pfConexao,
                                                                  const QString& pfBancoDados, int pfEmpresa,
                                                                  int pfRevenda, int pfProposta, int pfNegociacao,
                                                                  int pfUsuario, TDateTime pfDataProcessamento,
                                                                  int pfIntegracaoFI) {
  const QString _pfConexao = NomeConexao(pfConexao);
  const QString r = DeU16(FLib->Funcao<const char16_t* (*)(const char16_t*, const char16_t*, int32_t, int32_t, int32_t,
                                                           int32_t, int32_t, ZbDateTime, int32_t, int32_t)>(
      "DLL_AprovacaoGerencialProposta")(U16(_pfConexao), U16(pfBancoDados), pfEmpresa, pfRevenda, pfProposta,
                                        pfNegociacao, pfUsuario, pfDataProcessamento, pfIntegracaoFI, ChaveSessao()));
  return r;
}

QString TdmVeiculoCompartilhadoServer::AprovacaoGerencialPropostaStr(TSQLConnection* pfConexao,
                                                                     const QString& pfBancoDados, int pfEmpresa,
                                                                     int pfRevenda, int pfProposta, int pfNegociacao,
                                                                     int pfUsuario, const QString& pfDataProcessamento,
                                                                     int pfIntegracaoFI) {
  return AprovacaoGerencialProposta(pfConexao, pfBancoDados, pfEmpresa, pfRevenda, pfProposta, pfNegociacao, pfUsuario,
                                    StrToDateTime(pfDataProcessamento), pfIntegracaoFI);
}

QString TdmVeiculoCompartilhadoServer::RejeitarNegociacao(TSQLConnection* pfConexao, const QString& pfBancoDados,
                                                          int pfEmpresa, int pfRevenda, int pfProposta,
                                                          int pfNegociacao, int pfUsuario,
                                                          TDateTime pfDataProcessamento, int pfIntegracaoFI) {
  const QString _pfConexao = NomeConexao(pfConexao);
  const QString r = DeU16(FLib->Funcao<const char16_t* (*)(const char16_t*, const char16_t*, int32_t, int32_t, int32_t,
                                                           int32_t, int32_t, ZbDateTime, int32_t, int32_t)>(
      "DLL_RejeitarNegociacao")(U16(_pfConexao), U16(pfBancoDados), pfEmpresa, pfRevenda, pfProposta, pfNegociacao,
                                pfUsuario, pfDataProcessamento, pfIntegracaoFI, ChaveSessao()));
  return r;
}

QString TdmVeiculoCompartilhadoServer::RejeitarNegociacaoStr(TSQLConnection* pfConexao, const QString& pfBancoDados,
                                                             int pfEmpresa, int pfRevenda, int pfProposta,
                                                             int pfNegociacao, int pfUsuario,
                                                             const QString& pfDataProcessamento, int pfIntegracaoFI) {
  return RejeitarNegociacao(pfConexao, pfBancoDados, pfEmpresa, pfRevenda, pfProposta, pfNegociacao, pfUsuario,
                            StrToDateTime(pfDataProcessamento), pfIntegracaoFI);
}

int TdmVeiculoCompartilhadoServer::BuscaProposta(int pfEmpresa, int& pfRevenda, const QString& pfVeiculo,
                                                 int pfCliente) {
  const int r = FLib->Funcao<int32_t (*)(int32_t, int32_t*, const char16_t*, int32_t, int32_t)>("DLL_BuscaProposta")(
      pfEmpresa, &pfRevenda, U16(pfVeiculo), pfCliente, ChaveSessao());
  return r;
}

int TdmVeiculoCompartilhadoServer::BuscaNegociacao(int pfEmpresa, int pfRevenda, int pfProposta) {
  const int r = FLib->Funcao<int32_t (*)(int32_t, int32_t, int32_t, int32_t)>("DLL_BuscaNegociacao")(
      pfEmpresa, pfRevenda, pfProposta, ChaveSessao());
  return r;
}

int TdmVeiculoCompartilhadoServer::BuscaRevendaProposta(int pfEmpresa, int pfProposta, const QString& pfVeiculo) {
  const int r = FLib->Funcao<int32_t (*)(int32_t, int32_t, const char16_t*, int32_t)>("DLL_BuscaRevendaProposta")(
      pfEmpresa, pfProposta, U16(pfVeiculo), ChaveSessao());
  return r;
}

QString TdmVeiculoCompartilhadoServer::BuscaAcessoriosProposta(TSQLConnection* pfConexao, int pfEmpresa, int pfRevenda,
                                                               int pfProposta, int pfNegociacao) {
  const QString _pfConexao = NomeConexao(pfConexao);
  const QString r =
      DeU16(FLib->Funcao<const char16_t* (*)(const char16_t*, int32_t, int32_t, int32_t, int32_t, int32_t)>(
          "DLL_BuscaAcessoriosProposta")(U16(_pfConexao), pfEmpresa, pfRevenda, pfProposta, pfNegociacao,
                                         ChaveSessao()));
  return r;
}

void TdmVeiculoCompartilhadoServer::CongelaValoresDaProposta(const QString& pfChassi, int pfEmpresa, int pfRevenda,
                                                             int pfProposta) {
  FLib->Funcao<void (*)(const char16_t*, int32_t, int32_t, int32_t, int32_t)>("DLL_CongelaValoresDaProposta")(
      U16(pfChassi), pfEmpresa, pfRevenda, pfProposta, ChaveSessao());
}

bool TdmVeiculoCompartilhadoServer::GravaDiferencaAvaliacaoSaida(const QString& pfBancoDados,
                                                                 const QString& pfDataProcessamento, int pfEmpresa,
                                                                 int pfRevenda, int pfProposta, int pfNegociacao,
                                                                 int pfDifAvaliacaoSaida) {
  const bool r =
      FLib->Funcao<bool (*)(const char16_t*, const char16_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>(
          "DLL_GravaDiferencaAvaliacaoSaida")(U16(pfBancoDados), U16(pfDataProcessamento), pfEmpresa, pfRevenda,
                                              pfProposta, pfNegociacao, pfDifAvaliacaoSaida, ChaveSessao());
  return r;
}

bool TdmVeiculoCompartilhadoServer::GravaRetornoFin(int pfEmpresa, int pfRevenda, int pfProposta, int pfNegociacao,
                                                    int pfFinanceira, int pfContaFI, const QString& pfDescricaoFI,
                                                    double pfValorFI, double pfComissao, TDateTime pfDataProcessamento,
                                                    QString& pfSQLText, QString& pfSQLEMessage) {
  QString _pfSQLText = pfSQLText;
  const char16_t* p_pfSQLText = U16(_pfSQLText);
  QString _pfSQLEMessage = pfSQLEMessage;
  const char16_t* p_pfSQLEMessage = U16(_pfSQLEMessage);
  const bool r =
      FLib->Funcao<bool (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const char16_t*, double, double,
                            ZbDateTime, const char16_t**, const char16_t**, int32_t)>("DLL_GravaRetornoFin")(
          pfEmpresa, pfRevenda, pfProposta, pfNegociacao, pfFinanceira, pfContaFI, U16(pfDescricaoFI), pfValorFI,
          pfComissao, pfDataProcessamento, &p_pfSQLText, &p_pfSQLEMessage, ChaveSessao());
  pfSQLText = DeU16(p_pfSQLText);
  pfSQLEMessage = DeU16(p_pfSQLEMessage);
  return r;
}

bool TdmVeiculoCompartilhadoServer::GravaRetornoFinStr(int pfEmpresa, int pfRevenda, int pfProposta, int pfNegociacao,
                                                       int pfFinanceira, int pfContaFI, const QString& pfDescricaoFI,
                                                       double pfValorFI, double pfComissao,
                                                       const QString& pfDataProcessamento, QString& pfSQLText,
                                                       QString& pfSQLEMessage) {
  return GravaRetornoFin(pfEmpresa, pfRevenda, pfProposta, pfNegociacao, pfFinanceira, pfContaFI, pfDescricaoFI,
                         pfValorFI, pfComissao, StrToDateTime(pfDataProcessamento), pfSQLText, pfSQLEMessage);
}

void TdmVeiculoCompartilhadoServer::AtualizaContato(int pfEmpresa, int pfRevenda, int pfContato, int pfProposta,
                                                    const QString& pfSituacao, const QString& pfFormaContato) {
  FLib->Funcao<void (*)(int32_t, int32_t, int32_t, int32_t, const char16_t*, const char16_t*, int32_t)>(
      "DLL_AtualizaContato")(pfEmpresa, pfRevenda, pfContato, pfProposta, U16(pfSituacao), U16(pfFormaContato),
                             ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::GravaMensagem(TDateTime pfDataProcessamento, int pfEmpresa, int pfRevenda,
                                                  int pfUsuarioOri, int pfUsuarioDes, int pfProposta,
                                                  const QString& pfAssunto, const QString& pfMensagem) {
  FLib->Funcao<void (*)(ZbDateTime, int32_t, int32_t, int32_t, int32_t, int32_t, const char16_t*, const char16_t*,
                        int32_t)>("DLL_GravaMensagem")(pfDataProcessamento, pfEmpresa, pfRevenda, pfUsuarioOri,
                                                       pfUsuarioDes, pfProposta, U16(pfAssunto), U16(pfMensagem),
                                                       ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::GravaMensagemStr(const QString& pfDataProcessamento, int pfEmpresa, int pfRevenda,
                                                     int pfUsuarioOri, int pfUsuarioDes, int pfProposta,
                                                     const QString& pfAssunto, const QString& pfMensagem) {
  GravaMensagem(StrToDateTime(pfDataProcessamento), pfEmpresa, pfRevenda, pfUsuarioOri, pfUsuarioDes, pfProposta,
                pfAssunto, pfMensagem);
}

QString TdmVeiculoCompartilhadoServer::IniciaVendaFIB(int pfEmpresa, int pfRevenda, int pfProposta,
                                                      const QString& pfVeiculo, double pfValor) {
  const QString r =
      DeU16(FLib->Funcao<const char16_t* (*)(int32_t, int32_t, int32_t, const char16_t*, double, int32_t)>(
          "DLL_IniciaVendaFIB")(pfEmpresa, pfRevenda, pfProposta, U16(pfVeiculo), pfValor, ChaveSessao()));
  return r;
}

QString TdmVeiculoCompartilhadoServer::FechaVendaFIB(int pfEmpresa, int pfRevenda, int pfProposta, int pfNegociacao,
                                                     int pfPropostaFIB, const QString& pfChassi,
                                                     TDateTime pfDataProcessamento) {
  const QString r = DeU16(FLib->Funcao<const char16_t* (*)(int32_t, int32_t, int32_t, int32_t, int32_t, const char16_t*,
                                                           ZbDateTime, int32_t)>("DLL_FechaVendaFIB")(
      pfEmpresa, pfRevenda, pfProposta, pfNegociacao, pfPropostaFIB, U16(pfChassi), pfDataProcessamento,
      ChaveSessao()));
  return r;
}

QString TdmVeiculoCompartilhadoServer::FechaVendaFIBStr(int pfEmpresa, int pfRevenda, int pfProposta, int pfNegociacao,
                                                        int pfPropostaFIB, const QString& pfChassi,
                                                        const QString& pfDataProcessamento) {
  return FechaVendaFIB(pfEmpresa, pfRevenda, pfProposta, pfNegociacao, pfPropostaFIB, pfChassi,
                       StrToDateTime(pfDataProcessamento));
}

QString TdmVeiculoCompartilhadoServer::FechaVendaConfirmadaFIB(int pfEmpresa, int pfRevenda, int pfProposta,
                                                               int pfPropostaFIB, int pfStatus,
                                                               const QString& pfChassi) {
  const QString r =
      DeU16(FLib->Funcao<const char16_t* (*)(int32_t, int32_t, int32_t, int32_t, int32_t, const char16_t*, int32_t)>(
          "DLL_FechaVendaConfirmadaFIB")(pfEmpresa, pfRevenda, pfProposta, pfPropostaFIB, pfStatus, U16(pfChassi),
                                         ChaveSessao()));
  return r;
}

QString TdmVeiculoCompartilhadoServer::ReabrirVendaFIB(int pfEmpresa, int pfRevenda, int pfPropostaFIB) {
  const QString r = DeU16(FLib->Funcao<const char16_t* (*)(int32_t, int32_t, int32_t, int32_t)>("DLL_ReabrirVendaFIB")(
      pfEmpresa, pfRevenda, pfPropostaFIB, ChaveSessao()));
  return r;
}

QString TdmVeiculoCompartilhadoServer::StatusFIB(int pfEmpresa, int pfRevenda) {
  const QString r = DeU16(FLib->Funcao<const char16_t* (*)(int32_t, int32_t, int32_t)>("DLL_StatusFIB")(
      pfEmpresa, pfRevenda, ChaveSessao()));
  return r;
}

int TdmVeiculoCompartilhadoServer::StatusVendaFIB(int pfEmpresa, int pfRevenda, int pfProposta) {
  const int r = FLib->Funcao<int32_t (*)(int32_t, int32_t, int32_t, int32_t)>("DLL_StatusVendaFIB")(
      pfEmpresa, pfRevenda, pfProposta, ChaveSessao());
  return r;
}

QString TdmVeiculoCompartilhadoServer::VendasAndamentoFIB(int pfEmpresa, int pfRevenda) {
  const QString r = DeU16(FLib->Funcao<const char16_t* (*)(int32_t, int32_t, int32_t)>("DLL_VendasAndamentoFIB")(
      pfEmpresa, pfRevenda, ChaveSessao()));
  return r;
}

QString TdmVeiculoCompartilhadoServer::FaturaPedido(int pfEmpresa, int pfRevenda, int pfProposta, int pfNota,
                                                    TDateTime pfDataProcessamento) {
  const QString r = DeU16(FLib->Funcao<const char16_t* (*)(int32_t, int32_t, int32_t, int32_t, ZbDateTime, int32_t)>(
      "DLL_FaturaPedido")(pfEmpresa, pfRevenda, pfProposta, pfNota, pfDataProcessamento, ChaveSessao()));
  return r;
}

QString TdmVeiculoCompartilhadoServer::FaturaPedidoStr(int pfEmpresa, int pfRevenda, int pfProposta, int pfNota,
                                                       const QString& pfDataProcessamento) {
  return FaturaPedido(pfEmpresa, pfRevenda, pfProposta, pfNota, StrToDateTime(pfDataProcessamento));
}

QString TdmVeiculoCompartilhadoServer::CancelaFaturamento(int pfEmpresa, int pfRevenda, int pfProposta, int pfNota) {
  const QString r = DeU16(FLib->Funcao<const char16_t* (*)(int32_t, int32_t, int32_t, int32_t, int32_t)>(
      "DLL_CancelaFaturamento")(pfEmpresa, pfRevenda, pfProposta, pfNota, ChaveSessao()));
  return r;
}

void TdmVeiculoCompartilhadoServer::SalesAtualizaEstoque(int Empresa, int Revenda, const QString& Veiculo,
                                                         const QString& Operacao, TDateTime DataProcessamento) {
  FLib->Funcao<void (*)(int32_t, int32_t, const char16_t*, const char16_t*, ZbDateTime, int32_t)>(
      "DLL_SalesAtualizaEstoque")(Empresa, Revenda, U16(Veiculo), U16(Operacao), DataProcessamento, ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SalesAtualizaEstoqueStr(int Empresa, int Revenda, const QString& Veiculo,
                                                            const QString& Operacao, const QString& DataProcessamento) {
  SalesAtualizaEstoque(Empresa, Revenda, Veiculo, Operacao, StrToDateTime(DataProcessamento));
}

void TdmVeiculoCompartilhadoServer::SalesAtualizaPedido(int Empresa, int Revenda, int Proposta,
                                                        const QString& Operacao) {
  FLib->Funcao<void (*)(int32_t, int32_t, int32_t, const char16_t*, int32_t)>("DLL_SalesAtualizaPedido")(
      Empresa, Revenda, Proposta, U16(Operacao), ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SalesAtualizaReserva(int Empresa, int Revenda, const QString& Veiculo,
                                                         const QString& Operacao) {
  FLib->Funcao<void (*)(int32_t, int32_t, const char16_t*, const char16_t*, int32_t)>("DLL_SalesAtualizaReserva")(
      Empresa, Revenda, U16(Veiculo), U16(Operacao), ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SalesGeraCargaEstoqueOnline(bool UsaPrecoEdicao, bool UsaPrecoPacote, int Empresa,
                                                                int Revenda, const QString& BancoDados,
                                                                TDateTime DataProcessamento) {
  FLib->Funcao<void (*)(bool, bool, int32_t, int32_t, const char16_t*, ZbDateTime, int32_t)>(
      "DLL_SalesGeraCargaEstoqueOnline")(UsaPrecoEdicao, UsaPrecoPacote, Empresa, Revenda, U16(BancoDados),
                                         DataProcessamento, ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SalesGeraCargaEstoqueOnlineStr(bool UsaPrecoEdicao, bool UsaPrecoPacote,
                                                                   int Empresa, int Revenda, const QString& BancoDados,
                                                                   const QString& DataProcessamento) {
  SalesGeraCargaEstoqueOnline(UsaPrecoEdicao, UsaPrecoPacote, Empresa, Revenda, BancoDados,
                              StrToDateTime(DataProcessamento));
}

void TdmVeiculoCompartilhadoServer::ProcessaSalesForce(const QString& pDataProcessamento, const QString& pTipo,
                                                       const QString& pSub_Tipo, const QString& pVeiculo, int pEmpresa,
                                                       int pRevenda, int pProposta) {
  FLib->Funcao<void (*)(const char16_t*, const char16_t*, const char16_t*, const char16_t*, int32_t, int32_t, int32_t,
                        int32_t)>("DLL_ProcessaSalesForce")(
      U16(pDataProcessamento), U16(pTipo), U16(pSub_Tipo), U16(pVeiculo), pEmpresa, pRevenda, pProposta, ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::ProcCanSalesForce(const QString& pDataProcessamento, const QString& pTipo,
                                                      const QString& pSubTipo, const QString& pVeiculo, int pEmpresa,
                                                      int pRevenda) {
  FLib->Funcao<void (*)(const char16_t*, const char16_t*, const char16_t*, const char16_t*, int32_t, int32_t, int32_t)>(
      "DLL_ProcCanSalesForce")(U16(pDataProcessamento), U16(pTipo), U16(pSubTipo), U16(pVeiculo), pEmpresa, pRevenda,
                               ChaveSessao());
}

int TdmVeiculoCompartilhadoServer::GetiPvProposta() {
  return FLib->Funcao<int32_t (*)(int32_t)>("DLL_GetiPvProposta")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetiPvProposta(int Valor) {
  FLib->Funcao<void (*)(int32_t, int32_t)>("DLL_SetiPvProposta")(Valor, ChaveSessao());
}

int TdmVeiculoCompartilhadoServer::GetiPvNegociacao() {
  return FLib->Funcao<int32_t (*)(int32_t)>("DLL_GetiPvNegociacao")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetiPvNegociacao(int Valor) {
  FLib->Funcao<void (*)(int32_t, int32_t)>("DLL_SetiPvNegociacao")(Valor, ChaveSessao());
}

int TdmVeiculoCompartilhadoServer::GetiPvUsuario() {
  return FLib->Funcao<int32_t (*)(int32_t)>("DLL_GetiPvUsuario")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetiPvUsuario(int Valor) {
  FLib->Funcao<void (*)(int32_t, int32_t)>("DLL_SetiPvUsuario")(Valor, ChaveSessao());
}

int TdmVeiculoCompartilhadoServer::GetiPvIndicePagamento() {
  return FLib->Funcao<int32_t (*)(int32_t)>("DLL_GetiPvIndicePagamento")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetiPvIndicePagamento(int Valor) {
  FLib->Funcao<void (*)(int32_t, int32_t)>("DLL_SetiPvIndicePagamento")(Valor, ChaveSessao());
}

int TdmVeiculoCompartilhadoServer::GetProposta() {
  return FLib->Funcao<int32_t (*)(int32_t)>("DLL_GetProposta")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetProposta(int Valor) {
  FLib->Funcao<void (*)(int32_t, int32_t)>("DLL_SetProposta")(Valor, ChaveSessao());
}

int TdmVeiculoCompartilhadoServer::GetNegociacao() {
  return FLib->Funcao<int32_t (*)(int32_t)>("DLL_GetNegociacao")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetNegociacao(int Valor) {
  FLib->Funcao<void (*)(int32_t, int32_t)>("DLL_SetNegociacao")(Valor, ChaveSessao());
}

int TdmVeiculoCompartilhadoServer::GetIndicePagamento() {
  return FLib->Funcao<int32_t (*)(int32_t)>("DLL_GetIndicePagamento")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetIndicePagamento(int Valor) {
  FLib->Funcao<void (*)(int32_t, int32_t)>("DLL_SetIndicePagamento")(Valor, ChaveSessao());
}

int TdmVeiculoCompartilhadoServer::GetMens_Proposta() {
  return FLib->Funcao<int32_t (*)(int32_t)>("DLL_GetMens_Proposta")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetMens_Proposta(int Valor) {
  FLib->Funcao<void (*)(int32_t, int32_t)>("DLL_SetMens_Proposta")(Valor, ChaveSessao());
}

int TdmVeiculoCompartilhadoServer::GetMens_UsuarioDestino() {
  return FLib->Funcao<int32_t (*)(int32_t)>("DLL_GetMens_UsuarioDestino")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetMens_UsuarioDestino(int Valor) {
  FLib->Funcao<void (*)(int32_t, int32_t)>("DLL_SetMens_UsuarioDestino")(Valor, ChaveSessao());
}

int TdmVeiculoCompartilhadoServer::GetUB() { return FLib->Funcao<int32_t (*)(int32_t)>("DLL_GetUB")(ChaveSessao()); }

void TdmVeiculoCompartilhadoServer::SetUB(int Valor) {
  FLib->Funcao<void (*)(int32_t, int32_t)>("DLL_SetUB")(Valor, ChaveSessao());
}

int TdmVeiculoCompartilhadoServer::GetUF() { return FLib->Funcao<int32_t (*)(int32_t)>("DLL_GetUF")(ChaveSessao()); }

void TdmVeiculoCompartilhadoServer::SetUF(int Valor) {
  FLib->Funcao<void (*)(int32_t, int32_t)>("DLL_SetUF")(Valor, ChaveSessao());
}

TDateTime TdmVeiculoCompartilhadoServer::GettPvDataProcessamento() {
  return FLib->Funcao<ZbDateTime (*)(int32_t)>("DLL_GettPvDataProcessamento")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SettPvDataProcessamento(TDateTime Valor) {
  FLib->Funcao<void (*)(ZbDateTime, int32_t)>("DLL_SettPvDataProcessamento")(Valor, ChaveSessao());
}

QString TdmVeiculoCompartilhadoServer::GettPvDataProcessamentoStr() { return DateTimeToStr(GettPvDataProcessamento()); }

void TdmVeiculoCompartilhadoServer::SettPvDataProcessamentoStr(const QString& Valor) {
  SettPvDataProcessamento(StrToDateTime(Valor));
}

QString TdmVeiculoCompartilhadoServer::GetMens_Assunto() {
  return DeU16(FLib->Funcao<const char16_t* (*)(int32_t)>("DLL_GetMens_Assunto")(ChaveSessao()));
}

void TdmVeiculoCompartilhadoServer::SetMens_Assunto(const QString& Valor) {
  FLib->Funcao<void (*)(const char16_t*, int32_t)>("DLL_SetMens_Assunto")(U16(Valor), ChaveSessao());
}

QString TdmVeiculoCompartilhadoServer::GetMens_Mensagem() {
  return DeU16(FLib->Funcao<const char16_t* (*)(int32_t)>("DLL_GetMens_Mensagem")(ChaveSessao()));
}

void TdmVeiculoCompartilhadoServer::SetMens_Mensagem(const QString& Valor) {
  FLib->Funcao<void (*)(const char16_t*, int32_t)>("DLL_SetMens_Mensagem")(U16(Valor), ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetdPbValorVenda() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetdPbValorVenda")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetdPbValorVenda(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetdPbValorVenda")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetdPbValorAuxiliar() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetdPbValorAuxiliar")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetdPbValorAuxiliar(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetdPbValorAuxiliar")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetrPbDeflacaoPagamento() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_getrPbDeflacaoPagamento")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetrPbDeflacaoPagamento(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_setrPbDeflacaoPagamento")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetdPvPrecoPublico() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetdPvPrecoPublico")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetdPvPrecoPublico(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetdPvPrecoPublico")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetdPvPrecoPublicoOri() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetdPvPrecoPublicoOri")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetdPvPrecoPublicoOri(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetdPvPrecoPublicoOri")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetdPvFreteVenda() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetdPvFreteVenda")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetdPvFreteVenda(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetdPvFreteVenda")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetdPvValorSeguro() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetdPvValorSeguro")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetdPvValorSeguro(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetdPvValorSeguro")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetdPvValorFixo() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetdPvValorFixo")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetdPvValorFixo(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetdPvValorFixo")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetBaseComissaoVendedor() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetBaseComissaoVendedor")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetBaseComissaoVendedor(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetBaseComissaoVendedor")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetPrecoAVista() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetPrecoAVista")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetPrecoAVista(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetPrecoAVista")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetBase_Financeiro() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetBase_Financeiro")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetBase_Financeiro(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetBase_Financeiro")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetPreco_Publico() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetPreco_Publico")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetPreco_Publico(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetPreco_Publico")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetPreco_PublicoOri() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetPreco_PublicoOri")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetPreco_PublicoOri(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetPreco_PublicoOri")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetFrete_Venda() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetFrete_Venda")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetFrete_Venda(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetFrete_Venda")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetValor_Seguro() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetValor_Seguro")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetValor_Seguro(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetValor_Seguro")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetValor_Venda_presente() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetValor_Venda_presente")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetValor_Venda_presente(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetValor_Venda_presente")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetValor_Auxiliar() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetValor_Auxiliar")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetValor_Auxiliar(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetValor_Auxiliar")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetCV_Custo_Total_H() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetCV_Custo_Total_H")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetCV_Custo_Total_H(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetCV_Custo_Total_H")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetCV_Lucro_H() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetCV_Lucro_H")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetCV_Lucro_H(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetCV_Lucro_H")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetCV_Per_Lucro_H() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetCV_Per_Lucro_H")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetCV_Per_Lucro_H(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetCV_Per_Lucro_H")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetCV_Custo_Total_P() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetCV_Custo_Total_P")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetCV_Custo_Total_P(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetCV_Custo_Total_P")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetCV_Lucro_P() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetCV_Lucro_P")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetCV_Lucro_P(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetCV_Lucro_P")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetCV_Per_Lucro_P() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetCV_Per_Lucro_P")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetCV_Per_Lucro_P(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetCV_Per_Lucro_P")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetCVd_Custo_Total_H() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetCVd_Custo_Total_H")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetCVd_Custo_Total_H(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetCVd_Custo_Total_H")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetCVd_Lucro_H() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetCVd_Lucro_H")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetCVd_Lucro_H(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetCVd_Lucro_H")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetCVd_Per_Lucro_H() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetCVd_Per_Lucro_H")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetCVd_Per_Lucro_H(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetCVd_Per_Lucro_H")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetCVd_Custo_Total_P() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetCVd_Custo_Total_P")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetCVd_Custo_Total_P(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetCVd_Custo_Total_P")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetCVd_Lucro_P() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetCVd_Lucro_P")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetCVd_Lucro_P(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetCVd_Lucro_P")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetCVd_Per_Lucro_P() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetCVd_Per_Lucro_P")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetCVd_Per_Lucro_P(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetCVd_Per_Lucro_P")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::GetPis_Cofins() {
  return FLib->Funcao<double (*)(int32_t)>("DLL_GetPis_Cofins")(ChaveSessao());
}

void TdmVeiculoCompartilhadoServer::SetPis_Cofins(double Valor) {
  FLib->Funcao<void (*)(double, int32_t)>("DLL_SetPis_Cofins")(Valor, ChaveSessao());
}

double TdmVeiculoCompartilhadoServer::CalculaValorCfeLucroDesejadoStr(
    int PEmpresa, int PRevenda, const QString& PVeiculo, const QString& PRentabilidade, const QString& PValorizacao,
    double PPercentual, const QString& PDataProcessamento, bool PUsaPrecoEdicao, bool PUsaPrecoPacote,
    TDBXCallback* cbPfMensagem, const TDataPacket& cdsFormulaAlterada, bool pPassouCds) {
  return CalculaValorCfeLucroDesejado(PEmpresa, PRevenda, PVeiculo, PRentabilidade, PValorizacao, PPercentual,
                                      StrToDateTime(PDataProcessamento), PUsaPrecoEdicao, PUsaPrecoPacote, cbPfMensagem,
                                      cdsFormulaAlterada, pPassouCds);
}
