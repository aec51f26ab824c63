/*
 * Finds customers and their vehicles for a search dialog. RealizaBuscaCliente validates the
 * inputs, has MontaSQLCliente build the query text, binds the values and runs it on the billing
 * module's dataset; RetornaVeiculo does the same with a fixed query for one customer. Both copy
 * the rows into a dataset this module keeps and give the caller a result that only points to it.
 * MontaSQLCliente and RealizaBuscaCliente must test the same inputs in the same way, since each
 * placeholder in the text needs its parameter.
 */
#include "forms/dmBuscaUmClienteFrm.h"

#include "billing/dmFaturamento.h"
#include "core/Aplicacao.h"
#include "general/dmGeralServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Param.h"
#include "platform/rtl/SysUtils.h"

namespace {

const QString kCampoRequerido = QStringLiteral("Campo requerido não informado. [%1]");

// NOME must stay the second column, because the customer query ends in "order by 2". The trailing
// space separates the list from the "from" that Origem returns.
QString Colunas() {
  return QStringLiteral(
      "select FCL.CLIENTE, FCL.NOME, FCL.LOGRADOURO_ENTREGA, FCL.BLOQUEIO_CREDITO, FCL.UF_ENTREGA, "
      "FCL.DDD_TELEFONE, FCL.TELEFONE, FPF.CPF, FPJ.CGC, FCL.MUNICIPIO_ENTREGA, FCL.FAX, FCL.DDD_FAX, "
      "FCL.DDD_CELULAR, FCL.CELULAR, FPJ.DN ");
}

// FROM and the outer joins of the customer to its natural- and legal-person rows; on Oracle the
// joins are written in the where clause (returned in juncaoOracle).
QString Origem(const QString& banco, QString& juncaoOracle) {
  // Any other kind, an empty one included, gets the standard joins. In the Oracle form (+) marks
  // the side that may have no row, so customers lacking a natural- or legal-person row are still
  // found.
  if (banco == QLatin1String("ORACLE")) {
    juncaoOracle = QStringLiteral(" FPF.CLIENTE(+) = FCL.CLIENTE and FPJ.CLIENTE(+) = FCL.CLIENTE ");
    return QStringLiteral("from FAT_CLIENTE FCL, FAT_PESSOA_FISICA FPF, FAT_PESSOA_JURIDICA FPJ");
  }
  juncaoOracle.clear();
  return QStringLiteral(
      "from FAT_CLIENTE FCL left join FAT_PESSOA_FISICA FPF on FPF.CLIENTE = FCL.CLIENTE left join "
      "FAT_PESSOA_JURIDICA FPJ on FPJ.CLIENTE = FCL.CLIENTE");
}

void Param(TParams& params, TFieldType tipo, const QString& nome, const QVariant& valor) {
  params.CreateParam(tipo, nome).SetValue(valor);
}

}  // namespace

QJsonObject TParametrosRealizaBusca::ToJson() const {
  return {{"EdtNomeCliText", EdtNomeCliText},
          {"EdtCelularCliText", EdtCelularCliText},
          {"iPvClienteSelecionado", iPvClienteSelecionado},
          {"EdtPlacaVeiText", EdtPlacaVeiText},
          {"EdtDNText", EdtDNText},
          {"BuscaFornecedoreServicoTerceiro", BuscaFornecedoreServicoTerceiro},
          {"BuscaPossivelConjugeDependente", BuscaPossivelConjugeDependente}};
}

QJsonObject TResultadoRealizaBusca::ToJson(bool SomenteLinhaDataSet) const {
  // The base class decides what to do with SomenteLinhaDataSet; this override adds just the two
  // permissions and does not write the dataset itself.
  QJsonObject o = TResposta::ToJson(SomenteLinhaDataSet);
  o.insert("PermissaoFuncao82", PermissaoFuncao82);
  o.insert("PermissaoFuncao83", PermissaoFuncao83);
  return o;
}

QJsonObject TParametrosRetornaVeiculo::ToJson() const { return {{"Cliente", Cliente}}; }

QJsonObject TResultadoRetornaVeiculo::ToJson(bool SomenteLinhaDataSet) const {
  return TResposta::ToJson(SomenteLinhaDataSet);
}

QJsonObject TResultadoBuscaOnShow::ToJson(bool SomenteLinhaDataSet) const {
  QJsonObject o = TResposta::ToJson(SomenteLinhaDataSet);
  o.insert("PermissaoFuncao82", PermissaoFuncao82);
  o.insert("PermissaoFuncao83", PermissaoFuncao83);
  return o;
}

TdmBuscaUmClienteFrm::TdmBuscaUmClienteFrm(TComponent* AOwner, TdmFaturamento* Faturamento)
    : TdmModeloPadrao(AOwner), FFaturamento(Faturamento) {
  SetName(QStringLiteral("dmBuscaUmClienteFrm"));
  // The globals are read when the permission is asked, not here, so they may be created later.
  // Without the general server module the answer is no; without an application object the user is
  // 0.
  PermissaoFuncao = [](int funcao) {
    return dmGeralServer && dmGeralServer->PermissaoFuncao(Aplicacao ? Aplicacao->Usuario() : 0, funcao);
  };
}

// Defined here, where TClientDataSet is a complete type; the header only declares it, and the
// unique_ptr members need the full class to delete it.
TdmBuscaUmClienteFrm::~TdmBuscaUmClienteFrm() = default;

// The global is looked up at each call, so the billing module may be created after this one.
TdmFaturamento* TdmBuscaUmClienteFrm::Faturamento() const { return FFaturamento ? FFaturamento : dmFaturamento; }

// One filter is enough. The name counts as typed, spaces included, while the other texts are
// trimmed first. Asking for third-party suppliers is a filter by itself, but
// BuscaPossivelConjugeDependente alone is not and still needs another input.
bool TdmBuscaUmClienteFrm::EntradaValida(const TParametrosRealizaBusca& p) {
  return !p.EdtNomeCliText.isEmpty() || !p.EdtCelularCliText.trimmed().isEmpty() ||
         !p.EdtPlacaVeiText.trimmed().isEmpty() || !p.EdtDNText.trimmed().isEmpty() || p.iPvClienteSelecionado > 0 ||
         p.BuscaFornecedoreServicoTerceiro;
}

// Builds text only; values appear as placeholders. Outside Oracle, the name alone gives "where
// FCL.NOME like :Nome", then the active-customer condition and the ordering.
QString TdmBuscaUmClienteFrm::MontaSQLCliente(const TParametrosRealizaBusca& p, const QString& BancoDados) {
  QString juncao;
  const QString origem = Origem(BancoDados, juncao);
  QStringList cond;
  if (!juncao.isEmpty()) cond << juncao.trimmed();
  const QString conjuge = QStringLiteral("FCL.FISJUR = 'F' and FCL.TIPO_DEPENDENTE not in ('C', 'D')");
  const QString fornecedor = QStringLiteral("FCL.FORNEC_SERVICO_TERCEIRO = 'S'");
  // A null flag counts as active; comparing with 'N' alone would drop those rows.
  const QString ativo = QStringLiteral("(FCL.INATIVO_CONSULTAS = 'N' or FCL.INATIVO_CONSULTAS is null)");
  // A plate takes precedence: name, telephone, DN and customer code are then ignored, and only the
  // two flags still narrow the result. The join goes through the chassis to the current owner, so
  // former owners of the vehicle are not returned.
  if (!p.EdtPlacaVeiText.trimmed().isEmpty()) {
    cond << QStringLiteral("OFS.CHASSI = OFP.CHASSI") << QStringLiteral("OFP.CLIENTE = FCL.CLIENTE")
         << QStringLiteral("OFP.PROPRIETARIO_ATUAL = 'S'") << QStringLiteral("OFS.PLACA = :Placa") << ativo;
    if (p.BuscaPossivelConjugeDependente) cond << conjuge;
    if (p.BuscaFornecedoreServicoTerceiro) cond << fornecedor;
    return Colunas() + origem + QStringLiteral(", OFI_FICHA_SEGUIMENTO OFS, OFI_FICHA_PROPRIETARIO OFP where ") +
           cond.join(QStringLiteral(" and ")) + QStringLiteral(" order by 2");
  }
  if (p.BuscaPossivelConjugeDependente) cond << conjuge;
  if (!p.EdtNomeCliText.isEmpty()) cond << QStringLiteral("FCL.NOME like :Nome");
  // The one number typed may be in either column, so it is bound twice, as Telefone and as
  // Celular.
  if (!p.EdtCelularCliText.trimmed().isEmpty())
    cond << QStringLiteral("(FCL.TELEFONE = :Telefone or FCL.CELULAR = :Celular)");
  if (!p.EdtDNText.trimmed().isEmpty()) cond << QStringLiteral("FPJ.DN like :DN");
  if (p.iPvClienteSelecionado > 0) cond << QStringLiteral("FCL.CLIENTE = :Cliente");
  if (p.BuscaFornecedoreServicoTerceiro) cond << fornecedor;
  // This condition is always added, so the "where" is never left without one.
  cond << ativo;
  return Colunas() + origem + QStringLiteral(" where ") + cond.join(QStringLiteral(" and ")) +
         QStringLiteral(" order by 2");
}

// Throws EDatabaseError when there is no billing module, but reports missing input through Status
// and MensagemErro, with cdsConCliente left null. Callers must check the status before using the
// dataset.
std::unique_ptr<TResultadoRealizaBusca> TdmBuscaUmClienteFrm::RealizaBuscaCliente(
    const TParametrosRealizaBusca& pFiltros) {
  auto r = std::make_unique<TResultadoRealizaBusca>();
  if (!EntradaValida(pFiltros)) {
    r->Status = QStringLiteral("00001");
    r->MensagemErro = kCampoRequerido.arg(QStringLiteral("Nome do Cliente ou Telefone"));
    return r;
  }
  TdmFaturamento* fat = Faturamento();
  if (!fat) throw EDatabaseError(QStringLiteral("Módulo de faturamento não criado."));
  TClientDataSet* cds = fat->cdsConCliente;
  // Closed first because the command text and the parameters are about to be replaced.
  cds->Close();
  cds->SetCommandText(MontaSQLCliente(pFiltros, Aplicacao ? Aplicacao->BancoDados() : QString()));
  TParams& params = cds->Params();
  params.Clear();
  // Follows the branches of MontaSQLCliente: with a plate, :Placa is the only placeholder in the
  // text, so nothing else is bound.
  if (!pFiltros.EdtPlacaVeiText.trimmed().isEmpty()) {
    Param(params, ftString, QStringLiteral("Placa"), pFiltros.EdtPlacaVeiText.trimmed());
  } else {
    // The "%" is added to the value, not to the SQL: "SILVA" is bound as "SILVA%" and finds names
    // that start with it. DN works the same way.
    if (!pFiltros.EdtNomeCliText.isEmpty())
      Param(params, ftString, QStringLiteral("Nome"), pFiltros.EdtNomeCliText + QStringLiteral("%"));
    if (!pFiltros.EdtCelularCliText.trimmed().isEmpty()) {
      Param(params, ftString, QStringLiteral("Telefone"), pFiltros.EdtCelularCliText.trimmed());
      Param(params, ftString, QStringLiteral("Celular"), pFiltros.EdtCelularCliText.trimmed());
    }
    if (!pFiltros.EdtDNText.trimmed().isEmpty())
      Param(params, ftString, QStringLiteral("DN"), pFiltros.EdtDNText.trimmed() + QStringLiteral("%"));
    // The code is held as a double and bound as an integer; 0 means no customer was chosen.
    if (pFiltros.iPvClienteSelecionado > 0)
      Param(params, ftInteger, QStringLiteral("Cliente"), static_cast<int>(pFiltros.iPvClienteSelecionado));
  }
  // Vehicles listed for an earlier customer are dropped, so they cannot be shown beside the new
  // results.
  fat->cdsConVeiculo->Close();
  cds->Open();
  // Replacing the copy destroys the one before it, so the pointer in an earlier result is valid
  // only until the next search or the end of this module.
  FcdsConCliente = std::make_unique<TClientDataSet>();
  FcdsConCliente->SetName(QStringLiteral("cdsConCliente"));
  FcdsConCliente->SetData(cds->Data());
  r->cdsConCliente = FcdsConCliente.get();
  // The permissions matter only when nobody was found. With rows present both flags stay false,
  // which means they were not asked, not that they were denied.
  if (cds->IsEmpty()) {
    // An empty std::function throws when called, so it is tested first and counts as no
    // permission.
    r->PermissaoFuncao82 = PermissaoFuncao && PermissaoFuncao(82);
    r->PermissaoFuncao83 = PermissaoFuncao && PermissaoFuncao(83);
  }
  return r;
}

std::unique_ptr<TResultadoRetornaVeiculo> TdmBuscaUmClienteFrm::RetornaVeiculo(
    const TParametrosRetornaVeiculo& pFiltros) {
  auto r = std::make_unique<TResultadoRetornaVeiculo>();
  bool ok = false;
  // Text that is not a whole number leaves ok false, and -1 is bound below: " 1234 " gives 1234,
  // "12a" gives -1. The query runs either way, so the caller gets a dataset instead of an error.
  const int cliente = pFiltros.Cliente.trimmed().toInt(&ok);
  if (!Faturamento()) throw EDatabaseError(QStringLiteral("Módulo de faturamento não criado."));
  TClientDataSet* cds = Faturamento()->cdsConVeiculo;
  cds->Close();
  // The subquery returns the highest contract number in force for the chassis, or null if there is
  // none. The left join keeps vehicles whose model is not registered.
  cds->SetCommandText(QStringLiteral(
      "select OFS.MODELO, OFS.DTA_VENDA, OFS.CHASSI, OFS.PLACA, OFS.COD_FROTA, OFP.VENDEDOR, OFS.ANO_MODELO, "
      "OFS.ANO_FABRICACAO, OFS.LISTA_NEGRA, VMO.DES_MODELO, (select max(OCM.CONTRATO) from OFI_CONTRATO_MANUTENCAO "
      "OCM join OFI_CONTRATO_CHASSI OCC on OCC.EMPRESA = OCM.EMPRESA and OCC.REVENDA = OCM.REVENDA and OCC.CONTRATO = "
      "OCM.CONTRATO where OCC.CHASSI = OFS.CHASSI and OCM.DTA_INICIAL <= :DataIni and (OCM.DTA_FINAL is null or "
      "OCM.DTA_FINAL >= :DataFim)) CONTRATO from OFI_FICHA_PROPRIETARIO OFP join OFI_FICHA_SEGUIMENTO OFS on "
      "OFS.CHASSI = OFP.CHASSI left join VEI_MODELO VMO on VMO.EMPRESA = OFS.EMPRESA and VMO.MODELO = OFS.MODELO "
      "where OFP.PROPRIETARIO_ATUAL = 'S' and OFP.CLIENTE = :Cliente"));
  TParams& params = cds->Params();
  params.Clear();
  // Both limits take the processing date, not the computer's clock. For 15/03, a contract counts
  // if it started by 15/03 and either has no end date or ends on 15/03 or later.
  const TDateTime dataProc = Aplicacao ? Aplicacao->DataProcessamento() : 0;
  params.CreateParam(ftDate, QStringLiteral("DataIni")).SetAsDate(dataProc);
  params.CreateParam(ftDate, QStringLiteral("DataFim")).SetAsDate(dataProc);
  params.CreateParam(ftInteger, QStringLiteral("Cliente")).SetAsInteger(ok ? cliente : -1);
  cds->Open();
  // As with the customers, the next call frees this copy, so earlier results must not be used
  // after it.
  FcdsConVeiculo = std::make_unique<TClientDataSet>();
  FcdsConVeiculo->SetName(QStringLiteral("cdsConVeiculo"));
  FcdsConVeiculo->SetData(cds->Data());
  r->cdsConVeiculo = FcdsConVeiculo.get();
  return r;
}

// Runs no query and asks for both permissions unconditionally, unlike the search, which asks only
// when it finds nothing.
std::unique_ptr<TResultadoBuscaOnShow> TdmBuscaUmClienteFrm::BuscaOnShow() {
  auto r = std::make_unique<TResultadoBuscaOnShow>();
  r->PermissaoFuncao82 = PermissaoFuncao && PermissaoFuncao(82);
  r->PermissaoFuncao83 = PermissaoFuncao && PermissaoFuncao(83);
  return r;
}
