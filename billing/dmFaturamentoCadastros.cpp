// The billing registers' rules on the client: apply at once, reconcile, change audit (before the
// post, and of a deletion either before it or after it succeeded), defaults of new rows,
// normalisation before a post, display formats on open and the detail registers' parameters
// from their master. One table below lists every register with what it adds to the families.
#include "billing/dmFaturamento.h"

#include <functional>

#include "billing/dmFaturamentoServer.h"
#include "core/Aplicacao.h"
#include "core/ClientBinding.h"
#include "core/ReconcileError.h"
#include "general/RegistroExcluido.h"
#include "general/functions/dmFuncoesGerais.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Builds the event handlers of the billing client datasets from a table of registers and from maps
// of rules keyed by dataset name. LigaRegrasCadastros fills the maps, walks the table to attach
// the post, cancel, delete and reconcile handlers, and then attaches the insert and open rules and
// the detail parameters. An event holds one handler, so a later assignment replaces an earlier one
// and the order of these steps matters. Audited deletions that use a copy share cdsLcDelete,
// filled before the deletion and read after it.
TClientDataSet& CdsFaturamento(TDataSet& d) { return static_cast<TClientDataSet&>(d); }

// Null gives an empty list, which is how a register without key fields ends up unaudited. Names
// are not trimmed, so the lists must have no space after a comma: "EMPRESA,REVENDA" gives two
// usable names.
QStringList CamposFaturamento(const char* t) {
  return t ? QString::fromLatin1(t).split(QLatin1Char(','), Qt::SkipEmptyParts) : QStringList();
}

void GravaAuditoriaFaturamento(TDataSet& d, const QString& tabela, const QString& chave, const QString& acao) {
  // The general functions exist whenever the program runs; without them nothing is audited.
  if (dmFuncoesGerais) dmFuncoesGerais->GravaLogAlteracao(d, tabela, chave, acao, -1, -1);
}

// A field the dataset does not have is skipped without error, so one rule can serve datasets with
// different columns. A null value clears the field.
void AtribuiFaturamento(TDataSet& d, const char* campo, const QVariant& valor) {
  if (TField* f = d.FindField(QString::fromLatin1(campo))) {
    if (valor.isNull())
      f->Clear();
    else
      f->SetValue(valor);
  }
}

// Only a null field is filled. A zero or an empty text that is already there stays.
void SeNuloFaturamento(TDataSet& d, const char* campo, const QVariant& valor) {
  if (TField* f = d.FindField(QString::fromLatin1(campo)); f && f->IsNull()) f->SetValue(valor);
}

// Sets how the listed fields are shown and leaves their stored values alone. Names that the
// dataset lacks are skipped.
void FormatoFaturamento(TDataSet& d, const char* campos, const char* formato) {
  for (const QString& c : CamposFaturamento(campos))
    if (TField* f = d.FindField(c)) f->SetDisplayFormat(QString::fromLatin1(formato));
}

void MascaraFaturamento(TDataSet& d, const char* campos, const char* mascara) {
  for (const QString& c : CamposFaturamento(campos))
    if (TField* f = d.FindField(c)) f->SetEditMask(QString::fromLatin1(mascara));
}

// Each entry is either "destination=source" or one name used for both sides. A null in the master
// clears the destination, so the new row does not keep a value the master lacks. With the master
// missing or closed, nothing is copied.
void CopiaDoMestreFaturamento(TDataSet& d, TClientDataSet* mestre, const char* pares) {
  if (!mestre || !mestre->Active()) return;
  for (const QString& par : CamposFaturamento(pares)) {
    const QString destino = par.section(u'=', 0, 0);
    const QString origem = par.contains(u'=') ? par.section(u'=', 1) : destino;
    TField* o = mestre->FindField(origem);
    TField* f = d.FindField(destino);
    if (o && f) {
      if (o->IsNull())
        f->Clear();
      else
        f->SetValue(o->Value());
    }
  }
}

// The audit of a register: table, key fields and the form of a deletion's audit ('B' before the
// deletion, 'S' on the copy after it succeeded, 0 deletions not audited).
struct TAuditoriaFaturamento {
  // When the table or the key is null, neither posts nor deletions are audited. The cdsMovtoCapa
  // row has a table but no key, so it writes no audit.
  const char* Tabela;
  const char* Chave;
  // This governs deletions alone. With 0, as for cdsCEP, posts are still audited as long as table
  // and key are given.
  char Exclusao;
};

// One row of the table of registers. Eventos: letters of the families attached (P after-post,
// C after-cancel, D after-delete, R reconcile).
struct TCadastroFaturamento {
  const char* Nomes;  // the client datasets, comma-separated
  // The letter D counts only when the deletion is not audited. The 'B' and 'S' forms attach their
  // own delete handlers even where D is absent, as in "PCR".
  const char* Eventos;
  TAuditoriaFaturamento Auditoria;
};

// Long name lists are adjacent literals joined by the compiler, so a literal that continues on the
// next line must end in a comma or two names merge into one. An empty {} gives null table and key
// and 0 for deletions, which means no audit. A dataset listed again in a later row would have its
// handlers overwritten.
const TCadastroFaturamento kCadastrosFaturamento[] = {
    {"cdsVendedor,cdsVendedorA", "PCDR", {}},
    {"cdsCadVendedor", "CR", {"FAT_VENDEDOR", "EMPRESA,REVENDA,VENDEDOR", 'S'}},
    {"cdsProfissao", "PCR", {"FAT_PROFISSAO", "PROFISSAO", 'B'}},
    {"cdsViaTransporte", "PCR", {"FAT_VIA_TRANSPORTE", "VIA_TRANSPORTE", 'S'}},
    {"cdsCodEnquadramentoIPI", "PCR",
     {"FAT_ENQUADRAMENTO_IPI", "EMPRESA,REVENDA,TIPO_TRANSACAO,CODIGO_TRIBUTACAO", 'S'}},
    {"cdsCodFiscalOperacao", "PCR", {"FAT_CODFISCAL_OPERACAO", "EMPRESA,REVENDA,CODFISCAL_OPERACAO", 'S'}},
    {"cdsCFOPorUF", "PCDR", {}},
    {"cdsTipoTransacao", "PCR", {"FAT_TIPO_TRANSACAO", "TIPO_TRANSACAO", 'B'}},
    {"cdsTipoTransacaoA", "PCR", {"FAT_TIPO_TRANSACAO", "TIPO_TRANSACAO", 'S'}},
    {"cdsTipoTransacaoE,cdsOperacao,cdsOperacaoEV,cdsOperacaoEVA", "PCDR", {}},
    {"cdsCEP", "PCDR", {"FAT_CEP", "CEP", 0}},
    {"cdsConUmCEP", "PCDR", {}},
    {"cdsCEPCad", "PCR", {"FAT_CEP", "CEP", 'S'}},
    {"cdscodMunic", "PCR", {"FAT_COD_MUNICIPIO", "COD_MUNICIPIO", 'B'}},
    {"cdsTimeVenda", "PCR", {"FAT_TIME_VENDA", "EMPRESA,REVENDA,TIME_VENDA", 'S'}},
    {"cdsTipoConvenio", "PCR", {"FAT_TIPO_CONVENIO", "EMPRESA,REVENDA,TIPO_CONVENIO", 'S'}},
    {"cdsConvenio", "PCR", {"FAT_CONVENIO", "EMPRESA,REVENDA,CONVENIO", 'S'}},
    {"cdsConveniados", "PCR", {"FAT_CONVENIO_CONVENIADOS", "EMPRESA,REVENDA,CONVENIO,CLIENTE", 'S'}},
    {"cdsTipoSaida", "PCR", {"FAT_TIPO_SAIDA", "TIPO_SAIDA", 'S'}},
    {"cdsCondicaoPagto", "PCR", {"FAT_CONDICAO_PAGAMENTO", "EMPRESA,CONDICAO", 'S'}},
    {"cdsBuscaCondicao", "PCDR", {}},
    {"cdsCondicaoDias", "PCDR", {}},
    {"cdsRefCondicaoPagto", "PCR", {"FAT_CONDICAO_PAGAMENTO", "EMPRESA,CONDICAO", 'S'}},
    {"cdsRefCruzadaPagto", "PCR", {"FAT_REFCRUZADA_PAGTO", "EMPRESA,REVENDA,TIPO_TRANSACAO,CONDICAO", 'B'}},
    // Dealership first, company second.
    {"cdsReferenciaCruzada", "PCR", {"FAT_REFERENCIA_CRUZADA", "REVENDA,EMPRESA,TIPO_TRANSACAO", 'S'}},
    {"cdsReferenciaInterna", "PCR", {"FAT_REFERENCIA_INTERNA", "EMPRESA,REVENDA,CATEGORIA_OS", 'B'}},
    {"cdsCodigoContabil", "PCR", {"FAT_CODIGO_CONTABIL", "EMPRESA,REVENDA,CODIGO_CONTABIL", 'S'}},
    {"cdsRefCodigoFiscal", "PCR",
     {"FAT_REF_CODIGO_FISCAL", "EMPRESA,REVENDA,TIPO_TRANSACAO,UF,CATEGORIA,CODIGO_TRIBUTACAO_ORI", 'S'}},
    {"cdsRefTributacao", "PCR", {"FAT_REF_CODIGO_TRIBUTACAO", "EMPRESA,REVENDA,TIPO_TRANSACAO,CODIGO_TRIBUTACAO", 'S'}},
    {"cdsRefCFPS", "PCR",
     {"FAT_REF_CFPS", "EMPRESA,REVENDA,TIPO_TRANSACAO,UF,DENTRO_FORA_MUNICIPIO,COM_SEM_SERVICOS,SERVICO", 'S'}},
    {"cdsSituacao", "PCR", {"VEI_SITUACAO", "EMPRESA,SITUACAO", 'S'}},
    {"cdsOrigemCadastro", "PCR", {"FAT_ORIGEM_CADASTRO", "ORIGEM_CADASTRO", 'S'}},
    {"cdsRegiao", "PCR", {"FAT_REGIAO", "REGIAO", 'S'}},
    {"cdsRegiaoVendedor", "PCR", {"FAT_REGIAO_VENDEDOR", "EMPRESA,REVENDA,VENDEDOR,REGIAO", 'S'}},
    {"cdsObjetivoVendedor", "PCR", {"FAT_OBJETIVO_VENDEDOR", "EMPRESA,REVENDA,VENDEDOR,ANO_MES", 'S'}},
    {"cdsFonteFornecedora", "PCR", {"FAT_FONTE", "FONTE", 'S'}},
    {"cdsGrupoCliente", "PCR", {"FAT_GRUPO_CLIENTE", "GRUPO_CLIENTE", 'S'}},
    {"cdsCategoriaCliente", "PCR", {"FAT_CATEGORIA_CLIENTE", "CATEGORIA", 'S'}},
    {"cdsAutorizaDownloadNfe", "PCR", {"GER_NFE_AUTXML", "EMPRESA,REVENDA,CLIENTE", 'S'}},
    {"cdsAliqICMSEfetivo", "PDR", {}},
    {"cdsMapaTransferencia,cdsRefTransacaoOrigem,cdsCadatroMaqCartaoPOS", "PCDR", {}},
    {"cdsIncluiCliente", "PCDR", {}},
    {"cdsMovtoCapa,cdsMovtoCapaaux", "PCDR", {"FAT_MOVIMENTO_CAPA", nullptr, 0}},
    {"cdsMovtoNotaDLivre,cdsMovtoNotaItem,cdsMovtoNotaServico,cdsMovtoNotaVeiculo,cdsContatosFCX", "PCDR", {}},
    {"cdsRateioDespesa,cdsRateioDespesaCOMPRA,cdsRateioDespesaGerencial", "PCDR", {}},
    {"cdsDespesaRateio", "CR", {}},
    {"cdsProcessoDespesaPagto", "CDR", {}},
    {"cdsConCliente,cdsConCliente2,cdsConFornecedor,cdsConClienteAtendimento,cdsConClienteLivro", "R", {}},
    {"cdsOperCondicoes", "PCDR", {}},
    {"cdsConPecaOS,cdsConServicoOS", "R", {}},
    // Registers with the families alone.
    {"cdsCamposNF,cdsCon,cdsTolerancia,cdsNroLivros,cdsPessoaFisica,cdsPessoaJuridica,cdsFinanceira,"
     "cdsMovtoNotaCapa,cdsPagamentos,cdsOperCondicao,cdsBanco,cdsLivroAux,cdsContatosFC,cdsCategoriaOS,cdsSegmento,"
     "cdsMovtoNotaCapaRel,cdsClienteVendedor,cdsPAFECF,cdsBancosCondPag,cdsPolAlcada1,cdsPolAlcada2,cdsPolAlcada3,"
     "cdsAlcadas,cdsCondicaoPgto,cdsDuplicata,cdsMotivoCanNFSe,cdsQtdeTerceiros,cdsQtdePertenceTerc,"
     "cdsMovtoNotaItemBiTribut,cdsQtdFulfillment,cdsQtdFulfillmentNeg",
     "PCDR",
     {}},
    // A post stays pending until the caller applies it.
    {"cdsItemEstoque", "CDR", {}},
    {"cdsRefCSTIPI", "PCR", {}},
    {"cdsConVeiculo,cdsConNroPagamentos,cdsConCEP,cdsCondicaoUmPagto,cdsAuxB,cdsAuxC,cdsCentralTelefonica,"
     "cdsConTimeVendas,cdsConSolicitacoes",
     "R",
     {}},
};

}  // namespace

// ============================================================================================
// Families
// ============================================================================================

void TdmFaturamento::cdsPadraoAfterPost(TDataSet& DataSet) { PadraoAfterPost(DataSet); }

void TdmFaturamento::cdsPadraoAfterCancel(TDataSet& DataSet) { PadraoAfterCancel(DataSet); }

void TdmFaturamento::cdsPadraoAfterDelete(TDataSet& DataSet) { PadraoAfterDelete(DataSet); }

// Runs from BeforePost, while the row is still being edited or inserted. An empty action from
// AcaoAuditoriaRegistro means there is nothing to record, and the post goes on.
void TdmFaturamento::AuditaPost(TDataSet& DataSet, const QString& Tabela, const QStringList& Chaves) {
  const QString acao = AcaoAuditoriaRegistro(DataSet);
  if (acao.isEmpty()) return;
  GravaAuditoriaFaturamento(DataSet, Tabela, ChaveAuditoriaRegistro(DataSet, Chaves, false), acao);
}

// The key and values are read from the current row of DataSet, so that row must still exist. It is
// therefore called from BeforeDelete, or given the saved copy, as LigaRegrasCondicaoPagto does.
void TdmFaturamento::AuditaExclusaoDireta(TDataSet& DataSet, const QString& Tabela, const QStringList& Chaves) {
  GravaAuditoriaFaturamento(DataSet, Tabela, ChaveAuditoriaRegistro(DataSet, Chaves, true), QStringLiteral("E"));
}

// Applies the deletion itself and audits it only once the server has accepted it. It takes the
// place of cdsPadraoAfterDelete for these registers.
void TdmFaturamento::AuditaExclusaoCopia(TDataSet& DataSet, const QString& Tabela, const QStringList& Chaves) {
  auto& cds = CdsFaturamento(DataSet);
  // ApplyUpdates returns the number of errors, and -1 sets no limit on them. With 1 error,
  // CancelUpdates brings the row back and nothing is audited; with 0 the audit follows.
  if (cds.ApplyUpdates(-1) > 0) {
    cds.CancelUpdates();
    return;
  }
  // The deleted row is gone from the dataset by now, so the audit reads the copy that BeforeDelete
  // left in cdsLcDelete. Without a copy there is nothing to record.
  if (!cdsLcDelete || !cdsLcDelete->Active() || cdsLcDelete->IsEmpty()) return;
  GravaAuditoriaFaturamento(*cdsLcDelete, Tabela, ChaveAuditoriaRegistro(*cdsLcDelete, Chaves, true),
                            QStringLiteral("E"));
}

// ============================================================================================
// Wiring
// ============================================================================================

void TdmFaturamento::LigaRegrasCadastros() {
  // Per-register rules: defaults of a new row, normalisation before the post (before the
  // audit), formats on open, own after-post.
  TRegrasCadastro aposInserir, antesGravar, aposAbrir, aposGravar;
  // These are functions rather than values so that the session's company, dealership and state are
  // read when a row is inserted, not when the handlers are attached.
  auto empresa = [] { return Aplicacao ? Aplicacao->Empresa() : 0; };
  auto revenda = [] { return Aplicacao ? Aplicacao->Revenda() : 0; };
  auto uf = [] { return Aplicacao ? Aplicacao->UFRevenda() : QString(); };
  auto funcaoV = [](TDataSet& d) { AtribuiFaturamento(d, "FUNCAO", QStringLiteral("V")); };
  auto tipoE = [](TDataSet& d) { AtribuiFaturamento(d, "TIPO", QStringLiteral("E")); };
  auto ativoS = [](TDataSet& d) { AtribuiFaturamento(d, "ATIVO", QStringLiteral("S")); };
  // The date is the application's processing date, not the machine's clock, and it replaces the
  // earlier one at each post. Without Aplicacao the field is left as it is.
  auto dataCep = [](TDataSet& d) {
    if (Aplicacao) AtribuiFaturamento(d, "DTA_ULT_ALTERACAO", DateTimeToQDateTime(Aplicacao->DataProcessamento()));
  };
  // A new row of a register opened by company and dealership gets those it was opened for (the
  // session's when the parameters are not set).
  auto empresaRevendaAbertura = [empresa, revenda](TDataSet& d) {
    // If the dataset was opened for company 3 while the session is in company 1, the new row gets
    // company 3 and so belongs to the set being shown.
    auto& c = CdsFaturamento(d);
    const TParam* pe = c.Params().FindParam(QStringLiteral("EMPRESA"));
    const TParam* pr = c.Params().FindParam(QStringLiteral("REVENDA"));
    // Only a missing or null parameter falls back to the session. A parameter holding 0 is used as
    // it is.
    AtribuiFaturamento(d, "EMPRESA", pe && !pe->IsNull() ? pe->AsInteger() : empresa());
    AtribuiFaturamento(d, "REVENDA", pr && !pr->IsNull() ? pr->AsInteger() : revenda());
  };

  // The maps hold one rule for each dataset name, so assigning a second rule to the same name in
  // the same map replaces the first.
  for (const char* n : {"cdsVendedor", "cdsVendedorA"}) aposInserir[QLatin1String(n)] = funcaoV;
  aposInserir[QStringLiteral("cdsCadVendedor")] = [](TDataSet& d) {
    AtribuiFaturamento(d, "FUNCAO", QStringLiteral("V"));
    AtribuiFaturamento(d, "PARTICIPA_CHECKIN", QStringLiteral("N"));
    AtribuiFaturamento(d, "VISIVEL_OPERACOES_SITE", QStringLiteral("N"));
  };
  // The zeros pad a numeric CPF to its eleven digits: 1234567890 shows as 01234567890.
  aposAbrir[QStringLiteral("cdsCadVendedor")] = [](TDataSet& d) { FormatoFaturamento(d, "CPF", "00000000000"); };
  aposInserir[QStringLiteral("cdsCodEnquadramentoIPI")] = [](TDataSet& d) {
    // The null QVariant makes AtribuiFaturamento clear the field, so a new row starts without a
    // customer.
    AtribuiFaturamento(d, "CLIENTE", QVariant());
  };
  aposInserir[QStringLiteral("cdsCodFiscalOperacao")] = [](TDataSet& d) {
    for (const char* c : {"ICMS_RETIDO_SUBST", "SOMA_ICMS_RETIDO", "ARREDONDA_ICMS", "PAGA_COMISSAO", "ENVIA_GARANTIA"})
      AtribuiFaturamento(d, c, QStringLiteral("N"));
  };
  aposInserir[QStringLiteral("cdsCFOPorUF")] = [this](TDataSet& d) {
    // The new row takes its key from the current row of cdsCodFiscalOperacao. If that dataset is
    // closed, the three fields are not filled here.
    CopiaDoMestreFaturamento(d, Cds(QStringLiteral("cdsCodFiscalOperacao")), "EMPRESA,REVENDA,CODFISCAL_OPERACAO");
  };
  for (const char* n : {"cdsTipoTransacao", "cdsTipoTransacaoA", "cdsTipoTransacaoE", "cdsOperacao", "cdsOperacaoEV",
                        "cdsOperacaoEVA"})
    aposInserir[QLatin1String(n)] = tipoE;
  // The date is set before the audit, so the row handed to the log already carries it.
  antesGravar[QStringLiteral("cdsCEP")] = dataCep;
  antesGravar[QStringLiteral("cdsCEPCad")] = dataCep;
  // The postal code shows through its mask wherever it is listed (the municipality codes when
  // their table has the column).
  for (const char* n : {"cdsCEP", "cdsConUmCEP", "cdscodMunic"})
    aposAbrir[QLatin1String(n)] = [](TDataSet& d) { MascaraFaturamento(d, "CEP", "!00000\\-999;0;_"); };
  // This register shows the plain number padded to eight digits instead of the mask: 1310100 shows
  // as 01310100.
  aposAbrir[QStringLiteral("cdsCEPCad")] = [](TDataSet& d) { FormatoFaturamento(d, "CEP", "00000000"); };
  aposInserir[QStringLiteral("cdsTimeVenda")] = ativoS;
  aposInserir[QStringLiteral("cdsOrigemCadastro")] = ativoS;
  antesGravar[QStringLiteral("cdsTipoSaida")] = [](TDataSet& d) {
    SeNuloFaturamento(d, "ATUALIZA_DEMANDA", QStringLiteral("N"));
  };
  aposInserir[QStringLiteral("cdsCondicaoDias")] = [this](TDataSet& d) {
    // Company and condition come from the condition that is current when the day is inserted,
    // which ties the new day to it.
    CopiaDoMestreFaturamento(d, Cds(QStringLiteral("cdsCondicaoPagto")), "EMPRESA,CONDICAO");
  };
  for (const char* n : {"cdsRefCodigoFiscal", "cdsRefCFPS"})
    aposInserir[QLatin1String(n)] = [uf](TDataSet& d) { AtribuiFaturamento(d, "UF", uf()); };
  antesGravar[QStringLiteral("cdsRefTributacao")] = [](TDataSet& d) {
    SeNuloFaturamento(d, "CFO_ORIGEM", QStringLiteral("D"));
  };
  antesGravar[QStringLiteral("cdsObjetivoVendedor")] = [](TDataSet& d) {
    SeNuloFaturamento(d, "VAL_OBJETIVO", 0);
    // The month is part of the key used for the audit, so a goal without it is not posted. EAbort
    // cancels the post without an error message. VAL_OBJETIVO may already have been set to 0 in
    // the row, which stays in edit.
    if (TField* f = d.FindField(QStringLiteral("ANO_MES")); !f || f->IsNull()) throw EAbort();
  };
  aposAbrir[QStringLiteral("cdsObjetivoVendedor")] = [](TDataSet& d) {
    // The month is one number, year first: 202403 shows as 2024/03.
    FormatoFaturamento(d, "ANO_MES", "0000/00");
    FormatoFaturamento(d, "VAL_OBJETIVO_MO,VAL_OBJETIVO,LUC_OBJETIVO_VALOR", "###,###,##0.00");
    FormatoFaturamento(d, "QTD_OBJETIVO,LUC_OBJETIVO,NOTA_DESEMPENHO", "##0.00");
  };
  aposInserir[QStringLiteral("cdsFonteFornecedora")] = [](TDataSet& d) { AtribuiFaturamento(d, "TIPO_FONTE", 0); };
  for (const char* n : {"cdsAutorizaDownloadNfe", "cdsMapaTransferencia"})
    aposInserir[QLatin1String(n)] = [empresa, revenda](TDataSet& d) {
      // These two registers take the session's company and dealership directly, whatever
      // parameters they were opened with, unlike the pair that uses empresaRevendaAbertura.
      AtribuiFaturamento(d, "EMPRESA", empresa());
      AtribuiFaturamento(d, "REVENDA", revenda());
    };
  for (const char* n : {"cdsRefTransacaoOrigem", "cdsCadatroMaqCartaoPOS"})
    aposInserir[QLatin1String(n)] = empresaRevendaAbertura;
  aposInserir[QStringLiteral("cdsIncluiCliente")] = [empresa, revenda](TDataSet& d) {
    AtribuiFaturamento(d, "EMPRESA_ORIGEM", empresa());
    AtribuiFaturamento(d, "REVENDA_ORIGEM", revenda());
  };
  for (const char* n : {"cdsConCliente2", "cdsConFornecedor", "cdsConClienteAtendimento", "cdsConClienteLivro"})
    aposAbrir[QLatin1String(n)] = [](TDataSet& d) {
      // The CPF is formatted as a number, so 1234567890 shows as 012 345 678-90.
      FormatoFaturamento(d, "CPF", "000 000 000-00");
      // The CGC takes an edit mask instead. The 0 between the semicolons keeps the mask's
      // punctuation out of the stored value.
      MascaraFaturamento(d, "CGC", "00 000 000/0000-00;0;_");
    };
  aposAbrir[QStringLiteral("cdsOperCondicoes")] = [](TDataSet& d) {
    FormatoFaturamento(d, "VAL_OPERACAO_CONDICAO", "###,###,##0.00");
  };
  // This dataset and the three NotaFiscal ones below are not in kCadastrosFaturamento. They
  // receive their open handler from the map, and the table loop gives them nothing.
  aposAbrir[QStringLiteral("cdsMovFiscal")] = [](TDataSet& d) {
    FormatoFaturamento(d, "TOT_NOTA_FISCAL,TOT_CUSTO_MEDIO,DIFERENCA", "###,###,##0.00");
  };
  aposAbrir[QStringLiteral("cdsItemNotaFiscal")] = [](TDataSet& d) {
    FormatoFaturamento(d, "VAL_DEVERIA,VAL_CUSTO_MEDIO,VAL_DESCONTO,VAL_TOTAL_NOTA_ITEM", "###,###,##0.00");
    FormatoFaturamento(d, "QUANTIDADE", "##0.00");
  };
  aposAbrir[QStringLiteral("cdsServicoNotaFiscal")] = [](TDataSet& d) {
    FormatoFaturamento(d, "VAL_DEVERIA,VAL_DESCONTO,VAL_NOTA_TOTAL", "###,###,##0.00");
    FormatoFaturamento(d, "QUANTIDADE", "##0.00");
  };
  aposAbrir[QStringLiteral("cdsVeiculoNotaFiscal")] = [](TDataSet& d) {
    FormatoFaturamento(d, "VAL_DEVERIA,VAL_CUSTO,VAL_DESCONTO,VAL_OPCIONAIS,VAL_TOTAL", "###,###,##0.00");
  };
  aposAbrir[QStringLiteral("cdsConPecaOS")] = [](TDataSet& d) {
    FormatoFaturamento(d, "QUANTIDADE", "##,##0.00");
    FormatoFaturamento(d, "PER_DESCONTO", "##0.00");
    FormatoFaturamento(d, "VAL_DESCONTO,VAL_UNITARIO,VAL_TOTAL", "###,###,##0.00");
  };
  aposAbrir[QStringLiteral("cdsConServicoOS")] = [](TDataSet& d) {
    FormatoFaturamento(d, "QUANTIDADE", "##,##0.00");
    FormatoFaturamento(d, "PER_DESCONTO", "##0.00");
    FormatoFaturamento(d, "VAL_DESCONTO,VAL_SERVICO,VAL_TOTAL", "###,###,##0.00");
  };

  // Must come before the loop over the table, which copies each rule out of antesGravar as it
  // builds BeforePost. A rule added after that would not run.
  RegrasCondicaoPagto(aposInserir, antesGravar);

  for (const TCadastroFaturamento& r : kCadastrosFaturamento) {
    const QString eventos = QString::fromLatin1(r.Eventos);
    const QString tabela = r.Auditoria.Tabela ? QString::fromLatin1(r.Auditoria.Tabela) : QString();
    const QStringList chaves = CamposFaturamento(r.Auditoria.Chave);
    const char exclusao = r.Auditoria.Exclusao;
    for (const QString& nome : CamposFaturamento(r.Nomes)) {
      TClientDataSet* c = Cds(nome);
      // A name with no dataset behind it is skipped, so a row can list it without stopping the
      // wiring of the others.
      if (!c) continue;
      // The choice returned by TrataErroReconciliacao goes into the action parameter, which tells
      // the dataset what to do with the refused record.
      if (eventos.contains(u'R'))
        c->OnReconcileError = [](TClientDataSet& d, EReconcileError& e, TUpdateKind k, TReconcileAction& a) {
          a = TrataErroReconciliacao(d, k, e);
        };
      if (aposGravar.contains(nome))
        c->AfterPost = aposGravar.value(nome);
      else if (eventos.contains(u'P'))
        c->AfterPost = [this](TDataSet& d) { cdsPadraoAfterPost(d); };
      if (eventos.contains(u'C')) c->AfterCancel = [this](TDataSet& d) { cdsPadraoAfterCancel(d); };
      // Deletions: audited before them, after them on the copy, or not audited.
      if (!tabela.isEmpty() && !chaves.isEmpty() && exclusao == 'B') {
        // Table and key are captured by value, because these locals are gone by the time a
        // deletion fires the handler. The audit is written here before the deletion is applied.
        c->BeforeDelete = [this, tabela, chaves](TDataSet& d) { AuditaExclusaoDireta(d, tabela, chaves); };
        c->AfterDelete = [this](TDataSet& d) { cdsPadraoAfterDelete(d); };
      } else if (!tabela.isEmpty() && !chaves.isEmpty() && exclusao == 'S') {
        // The copy must be taken before the deletion, while the row can still be read. The
        // registers of this form share cdsLcDelete, so it serves the deletion in progress and is
        // not a history.
        c->BeforeDelete = [this](TDataSet& d) { GuardaCopiaRegistroExcluido(CdsFaturamento(d), cdsLcDelete, this); };
        c->AfterDelete = [this, tabela, chaves](TDataSet& d) { AuditaExclusaoCopia(d, tabela, chaves); };
      } else if (eventos.contains(u'D')) {
        // Reached when no deletion audit applies. Without the letter D as well, the loop attaches
        // no delete handler.
        c->AfterDelete = [this](TDataSet& d) { cdsPadraoAfterDelete(d); };
      }
      // Before the post: the register's own normalisation first, then the audit.
      const auto proprio = antesGravar.value(nome);
      if (!tabela.isEmpty() && !chaves.isEmpty())
        c->BeforePost = [this, proprio, tabela, chaves](TDataSet& d) {
          // The audit sees the values as they will be saved, because the register's own rule has
          // already changed them. If that rule throws, neither the audit nor the post happens.
          if (proprio) proprio(d);
          AuditaPost(d, tabela, chaves);
        };
      else if (proprio)
        c->BeforePost = proprio;
    }
  }
  // The insert and open rules are attached from the maps rather than from the table, so they also
  // reach datasets that have no row there.
  for (auto it = aposInserir.cbegin(); it != aposInserir.cend(); ++it)
    if (TClientDataSet* c = Cds(it.key())) c->AfterInsert = it.value();
  for (auto it = aposAbrir.cbegin(); it != aposAbrir.cend(); ++it)
    if (TClientDataSet* c = Cds(it.key())) c->AfterOpen = it.value();

  // Details opened with their master's keys, bound to their provider before each open.
  auto detalhe = [this](const char* nome, const char* mestre, const char* pares) {
    // The handler keeps mestre and pares as plain pointers, so callers must pass string literals
    // or other text that outlives the dataset.
    TClientDataSet* c = Cds(QLatin1String(nome));
    if (!c) return;
    c->BeforeOpen = [this, mestre, pares](TDataSet& d) {
      auto& cds = CdsFaturamento(d);
      if (Servidor()) BindClientDataSet(cds, *Servidor(), false);
      TClientDataSet* m = Cds(QLatin1String(mestre));
      if (!m) return;
      // The parameters come from the master's current row, so a closed master is opened first.
      if (!m->Active()) m->Open();
      for (const QString& par : CamposFaturamento(pares)) {
        // Here a pair needs both sides, unlike in CopiaDoMestreFaturamento:
        // "CFOP=CODFISCAL_OPERACAO" fills the parameter CFOP from the column CODFISCAL_OPERACAO.
        const QString parametro = par.section(u'=', 0, 0);
        TField* f = m->FindField(par.section(u'=', 1));
        TParam* p = cds.Params().FindParam(parametro);
        if (!p) p = &cds.Params().CreateParam(ftInteger, parametro);
        // Clearing matters when the master has no value. Otherwise the detail would open with the
        // key left from an earlier master row.
        if (!f || f->IsNull())
          p->Clear();
        else
          p->SetValue(f->Value());
      }
    };
  };
  detalhe("cdsCFOPorUF", "cdsCodFiscalOperacao", "Empresa=EMPRESA,Revenda=REVENDA,CFOP=CODFISCAL_OPERACAO");
  // The days are opened for the whole company. The condition is narrowed by the filter that
  // LigaRegrasCondicaoPagto sets when the master scrolls.
  detalhe("cdsCondicaoDias", "cdsCondicaoPagto", "Empresa=EMPRESA");
  LigaRegrasRateio();
  // Must stay after the table loop, because it replaces the delete handlers of cdsCondicaoPagto
  // and cdsBuscaCondicao and the post handlers of cdsCadVendedor that the loop attached.
  LigaRegrasCondicaoPagto();
  LigaRegrasMovimento();
  LigaRegrasContabil();
}
