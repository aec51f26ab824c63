/*
 * Creates the server-side datasets and providers of billing from one table, prepares their SQL for
 * the database in use and decides which fields may be written back. The constructor builds the
 * components and then connects them; from there each open adapts the statement and marks the
 * fields, and each close can bring the earlier text back. A separate part passes session data to a
 * dynamically loaded billing library, whose session is started by CriadmServer and ended with the
 * module. The auxiliary datasets are shared, so their users close them before setting a new
 * statement.
 */
#include "billing/dmFaturamentoServer.h"
#include "util/MessageCallback.h"

#include <QLoggingCategory>

#include "core/Aplicacao.h"
#include "core/RegraAberturaPadrao.h"
#include "core/dmConexao.h"
#include "general/BibliotecaDinamica.h"
#include "general/dmGeralServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/libs/ZbGeral01/ZbTipos.h"
#include "util/AdaptaSQLBanco.h"

Q_LOGGING_CATEGORY(lcFaturamentoServer, "quarn.billing.server")

TdmFaturamentoServer* dmFaturamentoServer = nullptr;

namespace {

using BibliotecaC::ChaveSessao;
using BibliotecaC::U16;
using BibliotecaC::DeU16;

// Compared with the session's database name exactly, including case; a match selects the branch of
// sdsPadraoBeforeOpen that saves and rewrites the text.
const QString kSQLServer = QStringLiteral("SQLSERVER");

// One register, query or command dataset of the module.
struct TDefinicao {
  // Each name gets a dataset and provider of its own: "sdsCEP,sdsCEPCad" yields two datasets, with
  // dspCEP and dspCEPCad. Lista does not trim, so no blanks may follow the commas.
  const char* Sds;       // datasets sharing the statement and the marking, separated by ","
  const char* Comando;   // design-time text (nullptr: none, the client sends it)
  // These fields locate the row when a change is written back, so together they should identify
  // one row. A name the opened statement does not return is passed over.
  const char* Chaves;    // key fields marked at open, separated by "," (nullptr: no key marking)
  // Needed for columns the written table does not have, such as ATIVO_INVERTIDO, which a case
  // expression computes, or DES_REGIAO, which comes from a joined table. Marked as updatable they
  // would end up in the update statement.
  const char* SemPapel;  // fields never written, separated by ","
  // Letters can be combined, as in "KCQ", and an empty text still creates a provider. The "-" must
  // stand alone, because it is compared as the whole text.
  const char* Opcoes;    // provider: K key only, C command text allowed, Q quoted names, - no provider
  // With false the fields outside the key list keep the flags they had on opening, instead of
  // being reset to plain updatable.
  bool PadraoPrimeiro;   // the key marking starts from the standard marking
  // The name applies to every dataset of the row, so a row that sets it should list one dataset
  // only.
  const char* Provedor;  // provider name when not "dsp" + the dataset's suffix
};

// A macro rather than a constant, because the rows join it with ",ORDEM" as adjacent literals,
// giving one text of seven names. The six columns are the same as in ChaveCapaMovimento, the
// client's audit key.
#define NOTA_CHAVES "EMPRESA,REVENDA,NUMERO_NOTA_FISCAL,SERIE_NOTA_FISCAL,TIPO_TRANSACAO,CONTADOR"
// The leading blank separates the clause from the table name or alias written before it. The
// clause limits by company and dealership only, not by a single invoice.
#define NOTA_SEL " where EMPRESA = :EMPRESA and REVENDA = :REVENDA order by NUMERO_NOTA_FISCAL, ORDEM"

// One row is enough to add a dataset, its provider and its key marking, and the row order is also
// the order of creation. Statements with impossible-looking keys, such as EMPRESA = -1 or CEP = 0,
// stand in rows whose options include C, so the client can send its own text. Dataset names need a
// three-letter prefix, which NomeProvedor cuts off.
const TDefinicao kDefinicoes[] = {
    // ---- Registers (key marking at every open) ----
    {"sdsVendedor", "select * from FAT_VENDEDOR where EMPRESA = :Empresa and REVENDA = :Revenda order by VENDEDOR",
     "EMPRESA,REVENDA,VENDEDOR", nullptr, "K", true, nullptr},
    {"sdsVendedorA",
     "select * from FAT_VENDEDOR where EMPRESA = :Empresa and REVENDA = :Revenda and VENDEDOR <> :Vendedor and "
     "ATIVO = 'S' order by VENDEDOR",
     "EMPRESA,REVENDA,VENDEDOR", nullptr, "K", true, nullptr},
    {"sdsCadVendedor",
     "select FVE.*, case when FVE.ATIVO = 'N' then 'S' else 'N' end ATIVO_INVERTIDO from FAT_VENDEDOR FVE where "
     "FVE.EMPRESA = :Empresa and FVE.REVENDA = :Revenda order by FVE.VENDEDOR",
     "EMPRESA,REVENDA,VENDEDOR", "ATIVO_INVERTIDO", "K", true, nullptr},
    {"sdsRegiaoVendedor",
     "select FRV.*, FRE.DES_REGIAO from FAT_REGIAO_VENDEDOR FRV join FAT_REGIAO FRE on FRE.REGIAO = FRV.REGIAO "
     "where FRV.EMPRESA = :Empresa and FRV.REVENDA = :Revenda and FRV.VENDEDOR = :Vendedor order by FRE.DES_REGIAO",
     "EMPRESA,REVENDA,VENDEDOR,REGIAO", "DES_REGIAO", "K", true, nullptr},
    {"sdsObjetivoVendedor",
     "select * from FAT_OBJETIVO_VENDEDOR where EMPRESA = :Empresa and REVENDA = :Revenda and VENDEDOR = :Vendedor "
     "order by ANO_MES desc",
     "EMPRESA,REVENDA,VENDEDOR,ANO_MES", nullptr, "K", true, nullptr},
    {"sdsCondicaoPagto", "select * from FAT_CONDICAO_PAGAMENTO where EMPRESA = :Empresa", "EMPRESA,CONDICAO", nullptr,
     "KC", true, nullptr},
    {"sdsBuscaCondicao,sdsCondicaoPgto",
     "select * from FAT_CONDICAO_PAGAMENTO where EMPRESA = :Empresa and CONDICAO = :Condicao", "EMPRESA,CONDICAO",
     nullptr, "K", true, nullptr},
    {"sdsRefCondicaoPagto", "select * from FAT_CONDICAO_PAGAMENTO where EMPRESA = :Empresa", "EMPRESA,CONDICAO",
     nullptr, "KC", true, nullptr},
    {"sdsCondicaoDias", "select * from FAT_CONDICAO_DIAS where EMPRESA = :Empresa order by QUANTIDADE_DIAS",
     "EMPRESA,CONDICAO,QUANTIDADE_DIAS", nullptr, "K", true, nullptr},
    {"sdsDadosCliente,sdsIncluiCliente", "select * from FAT_CLIENTE where CLIENTE = :Cliente", "CLIENTE", nullptr, "K",
     true, nullptr},
    {"sdsPessoaFisica", "select * from FAT_PESSOA_FISICA where CLIENTE = :Cliente", "CLIENTE", nullptr, "K", true,
     nullptr},
    {"sdsPessoaJuridica", "select * from FAT_PESSOA_JURIDICA where CLIENTE = :Cliente", "CLIENTE", nullptr, "K", true,
     nullptr},
    {"sdsClienteSocio", "select * from FAT_CLIENTE_SOCIO where CLIENTE = :Cliente and CLIENTE_SOCIO = :cliente_socio",
     "CLIENTE,CLIENTE_SOCIO", nullptr, "K", true, nullptr},
    {"sdsClienteReferencia", "select * from FAT_CLIENTE_REFERENCIA where CLIENTE = :Cliente and SEQUENCIA = :Sequencia",
     "CLIENTE,SEQUENCIA", nullptr, "K", true, nullptr},
    {"sdsClienteHistorico",
     "select * from FAT_CLIENTE_HISTORICO where CLIENTE = :Cliente and DTA_REGISTRO = :Dta_Registro and TIPO = :Tipo",
     "CLIENTE,DTA_REGISTRO,TIPO", nullptr, "K", true, nullptr},
    {"sdsClienteBens", "select * from FAT_CLIENTE_BENS where CLIENTE = :Cliente and SEQUENCIA = :Sequencia",
     "CLIENTE,SEQUENCIA", nullptr, "K", true, nullptr},
    {"sdsClienteBanco", "select * from FAT_CLIENTE_BANCO where CLIENTE = :Cliente and CONTA_CORRENTE = :Corrente",
     "CLIENTE,CONTA_CORRENTE", nullptr, "K", true, nullptr},
    {"sdsCategoriaCliente", "select * from FAT_CATEGORIA_CLIENTE order by CATEGORIA", "CATEGORIA", nullptr, "K", true,
     nullptr},
    {"sdsProfissao", "select * from FAT_PROFISSAO where PROFISSAO > 0", "PROFISSAO", nullptr, "K", true, nullptr},
    {"sdsOrigemCadastro", "select * from FAT_ORIGEM_CADASTRO where ORIGEM_CADASTRO > 0", "ORIGEM_CADASTRO", nullptr,
     "K", true, nullptr},
    {"sdsSegmento", "select * from FAT_SEGMENTO where SEGMENTO is not null order by SEGMENTO", "SEGMENTO", nullptr, "K",
     true, nullptr},
    {"sdsFonteFornecedora", "select * from FAT_FONTE order by FONTE", "FONTE", nullptr, "K", true, nullptr},
    {"sdsTipoSaida", "select * from FAT_TIPO_SAIDA order by TIPO_SAIDA", "TIPO_SAIDA", nullptr, "K", true, nullptr},
    {"sdsViaTransporte", "select * from FAT_VIA_TRANSPORTE order by VIA_TRANSPORTE", "VIA_TRANSPORTE", nullptr, "K",
     true, nullptr},
    {"sdsCEP,sdsCEPCad", "select * from FAT_CEP where CEP = 0", "CEP", nullptr, "KC", true, nullptr},
    {"sdsConUmCEP", "select * from FAT_CEP where CEP = :Cep", "CEP", nullptr, "K", true, nullptr},
    {"sdsCodMunic", "select * from fat_cod_municipio", "cod_municipio", nullptr, "K", true, nullptr},
    {"sdsTipoTransacao,sdsTipoTransacaoE", "select * from FAT_TIPO_TRANSACAO where TIPO_TRANSACAO is not null",
     "TIPO_TRANSACAO", nullptr, "K", true, nullptr},
    {"sdsCodigoContabil",
     "select * from FAT_CODIGO_CONTABIL where EMPRESA = :EMPRESA and REVENDA = :REVENDA order by CODIGO_CONTABIL",
     "EMPRESA,REVENDA,CODIGO_CONTABIL", nullptr, "K", true, nullptr},
    {"sdsCodFiscalOperacao",
     "select * from FAT_CODFISCAL_OPERACAO where EMPRESA = :EMPRESA and REVENDA = :REVENDA order by "
     "CODFISCAL_OPERACAO",
     "EMPRESA,REVENDA,CODFISCAL_OPERACAO", nullptr, "K", true, nullptr},
    {"sdsCFOPorUF",
     "select * from FAT_CFOP_UF where EMPRESA = :Empresa and REVENDA = :Revenda and CODFISCAL_OPERACAO = :CFOP order "
     "by UF, CODFISCAL_OPERACAO",
     "EMPRESA,REVENDA,CODFISCAL_OPERACAO,UF", nullptr, "K", true, nullptr},
    {"sdsReferenciaCruzada",
     "select * from FAT_REFERENCIA_CRUZADA where EMPRESA = :EMPRESA and REVENDA = :REVENDA order by TIPO_TRANSACAO",
     "EMPRESA,REVENDA,TIPO_TRANSACAO", nullptr, "K", true, nullptr},
    {"sdsRefCodigoFiscal",
     "select * from FAT_REF_CODIGO_FISCAL where EMPRESA = :Empresa and REVENDA = :revenda order by TIPO_TRANSACAO",
     "EMPRESA,REVENDA,TIPO_TRANSACAO,CATEGORIA,UF,CODIGO_TRIBUTACAO_ORI", nullptr, "KC", true, nullptr},
    {"sdsRefTributacao",
     "select * from FAT_REF_CODIGO_TRIBUTACAO where EMPRESA = :Empresa and REVENDA = :revenda order by "
     "TIPO_TRANSACAO",
     "EMPRESA,REVENDA,TIPO_TRANSACAO,CODIGO_TRIBUTACAO", nullptr, "K", true, nullptr},
    {"sdsRefCFPS", "select * from FAT_REF_CFPS where EMPRESA = :Empresa and REVENDA = :revenda order by TIPO_TRANSACAO",
     "EMPRESA,REVENDA,TIPO_TRANSACAO,UF,DENTRO_FORA_MUNICIPIO,COM_SEM_SERVICOS,SERVICO", nullptr, "KC", true, nullptr},
    {"sdsRefCSTIPI",
     "select * from FAT_CST_IPI where EMPRESA = :Empresa and REVENDA = :revenda order by TIPO_TRANSACAO",
     "EMPRESA,REVENDA,TIPO_TRANSACAO,CODFISCAL_OPERACAO,PESSOA_FISICA_JURIDICA,COM_SEM_BASE_IPI,COM_SEM_VALOR_IPI,"
     "POSICAO_FISCAL1,POSICAO_FISCAL2",
     nullptr, "KC", true, nullptr},
    {"sdsCodEnquadramentoIPI",
     "select * from FAT_ENQUADRAMENTO_IPI where EMPRESA = :EMPRESA and REVENDA = :REVENDA order by TIPO_TRANSACAO, "
     "CODIGO_TRIBUTACAO",
     "EMPRESA,REVENDA,TIPO_TRANSACAO,CODIGO_TRIBUTACAO", nullptr, "K", true, nullptr},
    {"sdsRefCruzadaPagto", "select * from FAT_REFCRUZADA_PAGTO where EMPRESA = :Empresa and REVENDA = :Revenda",
     "EMPRESA,REVENDA,TIPO_TRANSACAO,CONDICAO", nullptr, "K", true, nullptr},
    {"sdsMapaTransferencia",
     "select * from FAT_MAPA_TIPO_TRANSACAO where EMPRESA = :EMPRESA and REVENDA = :REVENDA order by EMPRESA, "
     "REVENDA, REVENDA_ORIGEM, TIPO_TRANSACAO_ORIGEM",
     "EMPRESA,REVENDA,REVENDA_ORIGEM,TIPO_TRANSACAO_ORIGEM", nullptr, "K", true, nullptr},
    {"sdsRefTransacaoOrigem",
     "select EMPRESA, REVENDA, TIPO_TRANSACAO_ORIGEM, ORIGEM from FAT_REF_TRANSACAO_ORIGEM where EMPRESA = :EMPRESA "
     "and REVENDA = :REVENDA",
     "EMPRESA,REVENDA,ORIGEM,TIPO_TRANSACAO_ORIGEM", nullptr, "K", true, nullptr},
    {"sdsReferenciaInterna", "select * from FAT_REFERENCIA_INTERNA where EMPRESA = :Empresa and REVENDA = :Revenda",
     "EMPRESA,REVENDA,CATEGORIA_OS", nullptr, "K", true, nullptr},
    {"sdsCategoriaOS",
     "select * from OFI_CATEGORIA_OS where EMPRESA = :Empresa and REVENDA = :Revenda order by CATEGORIA_OS",
     "EMPRESA,REVENDA,CATEGORIA_OS", nullptr, "K", true, nullptr},
    {"sdsSituacao", "select * from VEI_SITUACAO where EMPRESA = :Empresa order by SITUACAO", "EMPRESA,SITUACAO",
     nullptr, "K", true, nullptr},
    {"sdsTolerancia", "select * from FAT_TOLERANCIA where EMPRESA = :Empresa and REVENDA = :Revenda", "EMPRESA,REVENDA",
     nullptr, "K", true, nullptr},
    {"sdsNroLivros", "select * from FAT_NUMERACAO_LIVROS where EMPRESA = :Empresa and REVENDA = :Revenda",
     "EMPRESA,REVENDA", nullptr, "K", true, nullptr},
    {"sdsBanco", "select * from FIN_BANCO where EMPRESA = :EMPRESA and REVENDA = :REVENDA order by BANCO",
     "EMPRESA,REVENDA,BANCO", nullptr, "K", true, nullptr},
    {"sdsCaixa", "select * from FIN_CAIXA where EMPRESA = :Empresa and REVENDA = :Revenda", "EMPRESA,REVENDA,CAIXA",
     nullptr, "K", true, nullptr},
    {"sdsDuplicata", "select * from FIN_TITULO where EMPRESA = -1", "EMPRESA,REVENDA,TITULO,DUPLICATA,CLIENTE,TIPO",
     nullptr, "KC", true, nullptr},
    {"sdsPagamentos",
     "select * from OFI_FORMA_PAGAMENTO where EMPRESA = :Empresa and REVENDA = :Revenda and CONTATO = :Contato order "
     "by CONTADOR, NRO_DIAS",
     "EMPRESA,REVENDA,CONTATO,CONTADOR,CONDICAO,NRO_DIAS", nullptr, "KCQ", true, nullptr},
    {"sdsOperCondicao",
     "select * from FAT_OPERACAO_CONDICAO where EMPRESA = :Empresa and REVENDA = :Revenda and OPERACAO = :Operacao and "
     "CONDICAO = :Condicao and CONTADOR = :Contador",
     "EMPRESA,REVENDA,OPERACAO,CONDICAO,CONTADOR", nullptr, "K", true, nullptr},
    {"sdsOperCondicoes",
     "select * from FAT_OPERACAO_CONDICAO where EMPRESA = :Empresa and REVENDA = :Revenda and OPERACAO = :Operacao",
     "EMPRESA,REVENDA,OPERACAO,CONDICAO,CONTADOR", nullptr, "K", true, nullptr},
    {"sdsMovtoNotaCapa", "select * from FAT_MOVIMENTO_CAPA" NOTA_SEL, NOTA_CHAVES, nullptr, "KC", true, nullptr},
    {"sdsMovtoNotaItem", "select * from FAT_MOVIMENTO_ITEM" NOTA_SEL, NOTA_CHAVES ",ORDEM", nullptr, "KC", true,
     nullptr},
    {"sdsMovtoNotaServico", "select * from FAT_MOVIMENTO_SERVICO" NOTA_SEL, NOTA_CHAVES ",ORDEM", nullptr, "KC", true,
     nullptr},
    {"sdsMovtoNotaVeiculo", "select 0 ARRENDATARIO, FMV.* from FAT_MOVIMENTO_VEICULO FMV" NOTA_SEL,
     NOTA_CHAVES ",ORDEM", nullptr, "KC", true, nullptr},
    {"sdsMovtoNotaDLivre", "select * from FAT_MOVIMENTO_DESC_LIVRE" NOTA_SEL, NOTA_CHAVES ",ORDEM", nullptr, "KC", true,
     nullptr},
    {"sdsRateioDespesa", "select * from FAT_RATEIO_DESPESA where EMPRESA = 0 and REVENDA = 0 and CONTATO = 0",
     "EMPRESA,REVENDA,CONTATO,CENTRO_CUSTO,SEQUENCIA", nullptr, "KC", true, nullptr},
    {"sdsRateioDespesaGerencial",
     "select * from FAT_RATEIO_DESPESA_GER where EMPRESA = 0 and REVENDA = 0 and CONTATO = 0",
     "EMPRESA,REVENDA,CONTATO,SEQUENCIA", nullptr, "KC", true, nullptr},
    {"sdsRateioDespesacompra",
     "select * from GMA_RATEIO_DESPESA where EMPRESA = 0 and REVENDA = 0 and NUMERO_NOTA_FISCAL = 0",
     "EMPRESA,REVENDA,NUMERO_NOTA_FISCAL,SERIE_NOTA_FISCAL,TIPO_TRANSACAO,CENTRO_CUSTO,SEQUENCIA", nullptr, "KC", true,
     nullptr},
    {"sdsDespesaRateio",
     "select * from FAT_PROCESSO_DESPESA_RATEIO where EMPRESA = :Empresa and REVENDA = :Revenda and NRO_PROCESSO = "
     ":Nro_processo order by SEQUENCIA",
     "EMPRESA,REVENDA,NRO_PROCESSO,CENTRO_CUSTO,SEQUENCIA", nullptr, "K", true, nullptr},
    {"sdsProcessoDespesaPagto",
     "select * from FAT_PROCESSO_DESPESA_PAGTO where EMPRESA = :Empresa and REVENDA = :Revenda and NRO_PROCESSO = "
     ":Nro_Processo",
     "EMPRESA,REVENDA,NRO_PROCESSO,TIPO_TRANSACAO,CONDICAO,NRO_DIAS", nullptr, "KC", true, nullptr},
    {"sdsPolAlcada1",
     "select FPA.*, CCA.DES_CARGO from FAT_POLITICA_ALCADAS FPA join CAC_CARGO CCA on CCA.EMPRESA = FPA.EMPRESA "
     "and CCA.CARGO = FPA.CARGO where FPA.EMPRESA = :Empresa and FPA.REVENDA = :Revenda and FPA.CENTRO_CUSTO = "
     ":Centro_Custo and FPA.ALCADA = 1",
     "EMPRESA,REVENDA,CENTRO_CUSTO,ALCADA,CARGO", nullptr, "K", false, nullptr},
    {"sdsPolAlcada2",
     "select FPA.*, CCA.DES_CARGO from FAT_POLITICA_ALCADAS FPA join CAC_CARGO CCA on CCA.EMPRESA = FPA.EMPRESA "
     "and CCA.CARGO = FPA.CARGO where FPA.EMPRESA = :Empresa and FPA.REVENDA = :Revenda and FPA.CENTRO_CUSTO = "
     ":Centro_Custo and FPA.ALCADA = 2",
     "EMPRESA,REVENDA,CENTRO_CUSTO,ALCADA,CARGO", nullptr, "K", false, nullptr},
    {"sdsPolAlcada3",
     "select FPA.*, CCA.DES_CARGO from FAT_POLITICA_ALCADAS FPA join CAC_CARGO CCA on CCA.EMPRESA = FPA.EMPRESA "
     "and CCA.CARGO = FPA.CARGO where FPA.EMPRESA = :Empresa and FPA.REVENDA = :Revenda and FPA.CENTRO_CUSTO = "
     ":Centro_Custo and FPA.ALCADA = 3",
     "EMPRESA,REVENDA,CENTRO_CUSTO,ALCADA,CARGO", nullptr, "K", false, nullptr},
    // sdsAlcadas marks as sdsConveniados does (its keys only), by the keys of FAT_ALCADAS.
    {"sdsAlcadas", "select * from FAT_ALCADAS where EMPRESA = :Empresa and REVENDA = :Revenda", "EMPRESA,REVENDA",
     nullptr, "K", false, nullptr},
    {"sdsTipoConvenio",
     "select * from FAT_TIPO_CONVENIO where EMPRESA = :Empresa and REVENDA = :Revenda and TIPO_CONVENIO > 0 order by "
     "TIPO_CONVENIO",
     "EMPRESA,REVENDA,TIPO_CONVENIO", nullptr, "K", false, nullptr},
    {"sdsConvenio",
     "select * from FAT_CONVENIO where EMPRESA = :Empresa and REVENDA = :Revenda and CONVENIO > 0 order by CONVENIO",
     "EMPRESA,REVENDA,CONVENIO", nullptr, "K", false, nullptr},
    {"sdsConveniados",
     "select FCC.EMPRESA, FCC.REVENDA, FCC.CONVENIO, FCC.CLIENTE, FCL.NOME, coalesce(cast(FPF.CPF as numeric(18,0)), "
     "0) + coalesce(cast(FPJ.CGC as numeric(18,0)), 0) CNPJ from FAT_CONVENIO_CONVENIADOS FCC join FAT_CLIENTE FCL on "
     "FCL.CLIENTE = FCC.CLIENTE left outer join FAT_PESSOA_FISICA FPF on FPF.CLIENTE = FCC.CLIENTE left outer join "
     "FAT_PESSOA_JURIDICA FPJ on FPJ.CLIENTE = FCC.CLIENTE where FCC.EMPRESA = :empresa and FCC.REVENDA = :revenda "
     "and FCC.CONVENIO = :convenio",
     "EMPRESA,REVENDA,CONVENIO,CLIENTE", nullptr, "K", false, nullptr},
    {"sdsAutorizaDownloadNfe", "select * from GER_NFE_AUTXML order by EMPRESA, REVENDA, CLIENTE",
     "EMPRESA,REVENDA,CLIENTE", nullptr, "K", true, nullptr},
    {"sdsCadatroMaqCartaoPOS", "select * from FAT_CADASTRO_POS where EMPRESA = :EMPRESA and REVENDA = :REVENDA",
     "EMPRESA,REVENDA,ID_POS,NUMERO_SERIE,MODELO_POS,MARCA_IMPRESSORA,CODIGO_MD5,VERSAO_SOFTWARE_BASICO", nullptr, "K",
     true, nullptr},
    {"sdsPAFECF", "select * from GER_DADOS_PAF_ECF", "LAUDO_MD5,UF", nullptr, "K", true, nullptr},

    // ---- Read-only queries (no key marking) ----
    {"sdsCamposNF", "select * from FAT_CAMPOS_NF order by DES_CAMPO", nullptr, nullptr, "KC", true, nullptr},
    {"sdsConNroPagamentos",
     "select * from FAT_CONDICAO_DIAS where EMPRESA = :Empresa and CONDICAO = :Condicao order by QUANTIDADE_DIAS",
     nullptr, nullptr, "", true, nullptr},
    {"sdsSomaQtdeDias",
     "select count(*) NROPARCELAS, sum(PERAMORTIZA) TOTAMOR from FAT_CONDICAO_DIAS where EMPRESA = :Empresa and "
     "CONDICAO = :Condicao",
     nullptr, nullptr, "", true, nullptr},
    {"sdsConCEP", "select * from FAT_CEP order by cidade", nullptr, nullptr, "C", true, nullptr},
    {"sdsFinanceira", "select * from FAT_FINANCEIRA order by CLIENTE", nullptr, nullptr, "K", true, nullptr},
    {"sdsFrenteCaixa",
     "select * from FAT_FRENTE_CAIXA where EMPRESA = :Empresa and REVENDA = :Revenda and CONTATO = :Contato", nullptr,
     nullptr, "", true, nullptr},
    {"sdsCondicaoUmPagto",
     "select FCP.* from FAT_CONDICAO_PAGAMENTO FCP where FCP.EMPRESA = :Empresa1 and (select count(*) from "
     "FAT_CONDICAO_DIAS FCD where FCD.EMPRESA = :Empresa2 and FCD.CONDICAO = FCP.CONDICAO) <= 1",
     nullptr, nullptr, "", true, nullptr},
    {"sdsConPagFinanciamento",
     "select * from FAT_CONDICAO_PAGAMENTO where EMPRESA = :Empresa and TIPO_PAGTO = 'N' order by DES_CONDICAO",
     nullptr, nullptr, "KC", true, nullptr},
    {"sdsConCondicaoPagto", "select * from FAT_CONDICAO_PAGAMENTO where EMPRESA = :Empresa", nullptr, nullptr, "KC",
     true, nullptr},
    {"sdsBancosCondPag",
     "select FRB.BANCO, FBA.DES_BANCO from FAT_REF_CONDICAO_BANCO FRB join FIN_BANCO FBA on FBA.EMPRESA = FRB.EMPRESA "
     "and FBA.REVENDA = FRB.REVENDA and FBA.BANCO = FRB.BANCO where FRB.EMPRESA = :Empresa and FRB.CONDICAO = "
     ":Condicao order by FRB.BANCO",
     nullptr, nullptr, "K", true, nullptr},
    {"sdsRegiao", "select * from FAT_REGIAO order by DES_REGIAO", nullptr, nullptr, "C", true, nullptr},
    {"sdsClienteVendedor", "select * from FAT_CLIENTE_VENDEDOR where CLIENTE = :Cliente", nullptr, nullptr, "K", true,
     nullptr},
    {"sdsGrupoCliente", "select * from FAT_GRUPO_CLIENTE where GRUPO_CLIENTE > 0 order by GRUPO_CLIENTE", nullptr,
     nullptr, "", true, nullptr},
    {"sdsTimeVenda", "select * from FAT_TIME_VENDA where EMPRESA = :Empresa and REVENDA = :Revenda order by TIME_VENDA",
     nullptr, nullptr, "", true, nullptr},
    {"sdsConTimeVendas",
     "select FVE.VENDEDOR, FVE.USUARIO, FVE.NOME, GDE.NOME NOME_DEPARTAMENTO from FAT_TIME_VENDA FTV join FAT_VENDEDOR "
     "FVE on FVE.EMPRESA = FTV.EMPRESA and FVE.REVENDA = FTV.REVENDA and FVE.TIME_VENDA = FTV.TIME_VENDA join "
     "GER_DEPARTAMENTO GDE on GDE.EMPRESA = FVE.EMPRESA and GDE.REVENDA = FVE.REVENDA and GDE.DEPARTAMENTO = "
     "FVE.DEPARTAMENTO where FTV.EMPRESA = :Empresa and FTV.REVENDA = :Revenda and FTV.TIME_VENDA = :TimeVenda order "
     "by FVE.NOME",
     nullptr, nullptr, "", true, nullptr},
    {"sdsConSolicitacoes",
     "select * from OFI_SOLICITACAO where EMPRESA = :Empresa and REVENDA = :Revenda and CONTATO = :Contato and "
     "SITUACAO <> 8 order by NRO_SOLICITACAO",
     nullptr, nullptr, "", true, nullptr},
    // The service types are kept per dealership.
    {"sdsConPecaOS",
     "select OPO.*, PIE.ITEM_ESTOQUE_PUB, PIE.DES_ITEM_ESTOQUE, OTS.TIPO_SERVICO_OS, OPO.QUANTIDADE * "
     "OPO.VAL_UNITARIO - coalesce(OPO.VAL_DESCONTO, 0) VAL_TOTAL from OFI_PECA_OS OPO left join PEC_ITEM_ESTOQUE PIE "
     "on PIE.EMPRESA = OPO.EMPRESA and PIE.ITEM_ESTOQUE = OPO.ITEM_ESTOQUE left join OFI_TIPO_SERVICO OTS on "
     "OTS.EMPRESA = OPO.EMPRESA and OTS.REVENDA = OPO.REVENDA and OTS.TIPO_SERVICO = OPO.TIPO_SERVICO where "
     "OPO.EMPRESA = :Empresa and OPO.REVENDA = :Revenda and OPO.NRO_OS = :Nro_OS",
     nullptr, nullptr, "", true, nullptr},
    {"sdsConServicoOS",
     "select OSO.*, OSE.ACRESCIMO_DESCONTO, OSE.MODELO_SERVICO, OSE.MAODEOBRA, OSE.DETALHAMENTO_ENGENHARIA, "
     "OSE.ADICIONAL_SERVICO, OSE.CODIGO_TRIBUTACAO COD_TRIBUT, OMO.DES_RESUMIDA, OTS.TIPO_SERVICO_OS, OSO.QUANTIDADE "
     "* OSO.VAL_SERVICO - coalesce(OSO.VAL_DESCONTO, 0) VAL_TOTAL from OFI_SERVICO_OS OSO left join OFI_SERVICO OSE on "
     "OSE.EMPRESA = OSO.EMPRESA and OSE.SERVICO = OSO.SERVICO left join OFI_MAODEOBRA OMO on OMO.EMPRESA = "
     "OSE.EMPRESA and OMO.MAODEOBRA = OSE.MAODEOBRA left join OFI_TIPO_SERVICO OTS on OTS.EMPRESA = OSO.EMPRESA and "
     "OTS.REVENDA = OSO.REVENDA and OTS.TIPO_SERVICO = OSO.TIPO_SERVICO where OSO.EMPRESA = :Empresa and OSO.REVENDA "
     "= :Revenda and OSO.NRO_OS = :Nro_OS",
     nullptr, nullptr, "", true, nullptr},
    {"sdsMotivoCanNFSe", "select * from GER_MOTIVO_CAN_NFSE order by CODIGO", nullptr, nullptr, "C", true, nullptr},
    {"sdsTipoTransacaoA",
     "select * from FAT_TIPO_TRANSACAO where TIPO_TRANSACAO is not null and (INATIVO_CONSULTAS is null or "
     "INATIVO_CONSULTAS = 'N')",
     nullptr, nullptr, "K", true, nullptr},
    {"sdsMovtoNotaItemBiTribut",
     "select * from FAT_MOVIMENTO_ITEM_REFERENCIA where EMPRESA = :EMPRESA and REVENDA = :REVENDA order by "
     "NUMERO_NOTA_FISCAL, ORDEM",
     nullptr, nullptr, "KC", true, "dSpMovtoNotaItemBiTribut"},
    {"sdsAliqICMSEfetivo", "select * from FAT_ALIQ_EFETIVA", nullptr, nullptr, "C", true, nullptr},
    {"sdsOperacao",
     "select TT.UTILIZA_PECAS, TT.ISENTO_CALCULA_PIS_COFINS_ZFM, CF.CODIGO_TRIBUTACAO_ORI, TT.UTILIZA_VEICULOS, "
     "TT.UTILIZA_VEICULOS_NOVOS, TT.UTILIZA_VEICULOS_USADOS, TT.UTILIZA_OFICINA, TT.UTILIZA_DESPESAS, "
     "TT.UTILIZA_DESCLIVRE, PCT_MARGEM_LUCRO_CFOP, CF.TIPO_TRANSACAO, CF.UF, CF.CATEGORIA, CF.CODIGO_TRIBUTACAO, "
     "CF.CODFISCAL_OPERACAO, CF.SITUACAO, CT.OPERACAO_FISCAL, ST.DES_SITUACAO, CO.DES_CODFISCAL_OPERACAO, "
     "CO.ALIQUOTA_ICMS, CO.ICMS_RETIDO, CO.ICMS_RETIDO_SUBST, CO.SOMA_ICMS_RETIDO, CO.ARREDONDA_ICMS, CO.CODIGO_ECF, "
     "CO.PAGA_COMISSAO, CO.ENVIA_GARANTIA, TT.DES_TIPO_TRANSACAO, TT.TIPO, TT.SUBTIPO_TRANSACAO, TT.ATUALIZA_DEMANDA, "
     "TT.VALORIZACAO, TT.CALCULA_PIS_COFINS, CC.DES_CATEGORIA_CLIENTE, CC.LINHA_RMP, CC.LINHA_RMP_VW, "
     "CC.CONHECIMENTO_FRETE, CC.OBJETIVO_VENDAS, CC.PERDESCONTO, CC.INDICA_CONTRATO, CC.VENDAS_REALIZADAS, "
     "CC.INDICA_SEGURADORA, CC.ISS_RETIDO, ES.NOME, TT.ARMAZENAGEM from FAT_REF_CODIGO_FISCAL CF join "
     "FAT_CODFISCAL_OPERACAO CO on CO.EMPRESA = CF.EMPRESA and CO.REVENDA = CF.REVENDA and CO.CODFISCAL_OPERACAO = "
     "CF.CODFISCAL_OPERACAO join FAT_TIPO_TRANSACAO TT on TT.TIPO_TRANSACAO = CF.TIPO_TRANSACAO join "
     "FAT_CATEGORIA_CLIENTE CC on CC.CATEGORIA = CF.CATEGORIA join VEI_SITUACAO ST on ST.EMPRESA = CF.EMPRESA and "
     "ST.SITUACAO = CF.SITUACAO join GER_ESTADO ES on ES.UF = CF.UF join GER_CODIGO_TRIBUTACAO CT on CT.EMPRESA = "
     "CF.EMPRESA and CT.CODIGO_TRIBUTACAO = CF.CODIGO_TRIBUTACAO_ORI where CF.EMPRESA = :Empresa and CF.REVENDA = "
     ":Revenda order by CO.DES_CODFISCAL_OPERACAO, CF.CODFISCAL_OPERACAO",
     nullptr, nullptr, "", true, nullptr},
    {"sdsOperacaoEV",
     "select TT.UTILIZA_PECAS, TT.UTILIZA_VEICULOS, TT.UTILIZA_VEICULOS_NOVOS, TT.UTILIZA_VEICULOS_USADOS, "
     "TT.UTILIZA_OFICINA, TT.UTILIZA_DESPESAS, TT.UTILIZA_DESCLIVRE, TT.ISENTO_CALCULA_PIS_COFINS_ZFM, "
     "CF.TIPO_TRANSACAO, CF.UF, CF.CATEGORIA, CF.CODIGO_TRIBUTACAO, CF.CODIGO_TRIBUTACAO_ORI, CF.CODFISCAL_OPERACAO, "
     "CF.SITUACAO, CT.OPERACAO_FISCAL, CO.DES_CODFISCAL_OPERACAO, TT.TIPO, TT.SUBTIPO_TRANSACAO, "
     "TT.CALCULA_PIS_COFINS, TT.DES_TIPO_TRANSACAO, TT.GERAR_FICHA_INDIVIDUAL, TT.ARMAZENAGEM from "
     "FAT_REF_CODIGO_FISCAL CF join GER_CODIGO_TRIBUTACAO CT on CT.EMPRESA = CF.EMPRESA and CT.CODIGO_TRIBUTACAO = "
     "CF.CODIGO_TRIBUTACAO join FAT_CODFISCAL_OPERACAO CO on CO.EMPRESA = CF.EMPRESA and CO.REVENDA = CF.REVENDA and "
     "CO.CODFISCAL_OPERACAO = CF.CODFISCAL_OPERACAO join FAT_TIPO_TRANSACAO TT on TT.TIPO_TRANSACAO = "
     "CF.TIPO_TRANSACAO where CF.EMPRESA = :Empresa and CF.REVENDA = :Revenda and CF.SITUACAO is not null and TT.TIPO "
     "= 'E' order by CO.DES_CODFISCAL_OPERACAO, CF.CODFISCAL_OPERACAO",
     nullptr, nullptr, "", true, nullptr},
    {"sdsOperacaoEVa",
     "select TT.UTILIZA_PECAS, TT.UTILIZA_VEICULOS, TT.UTILIZA_VEICULOS_NOVOS, TT.UTILIZA_VEICULOS_USADOS, "
     "TT.UTILIZA_OFICINA, TT.UTILIZA_DESPESAS, TT.UTILIZA_DESCLIVRE, TT.ISENTO_CALCULA_PIS_COFINS_ZFM, "
     "CF.TIPO_TRANSACAO, CF.UF, CF.CATEGORIA, CF.CODIGO_TRIBUTACAO, CF.CODIGO_TRIBUTACAO_ORI, CF.CODFISCAL_OPERACAO, "
     "CF.SITUACAO, CT.OPERACAO_FISCAL, CO.DES_CODFISCAL_OPERACAO, CO.ALIQUOTA_ICMS, CO.ALIQ_DIFERIMENTO_ICMS, TT.TIPO, "
     "TT.SUBTIPO_TRANSACAO, TT.CALCULA_PIS_COFINS, TT.DES_TIPO_TRANSACAO, TT.GERAR_FICHA_INDIVIDUAL, TT.ARMAZENAGEM, "
     "TT.EXCLUIR_FCP_BASE_PIS_COFINS, TT.EXCL_ICM_DIFER_BASE_PISCOFINS, TT.EXCLUIR_ICMS_BASE_PIS_COFINS from "
     "FAT_REF_CODIGO_FISCAL CF join GER_CODIGO_TRIBUTACAO CT on CT.EMPRESA = CF.EMPRESA and CT.CODIGO_TRIBUTACAO = "
     "CF.CODIGO_TRIBUTACAO join FAT_CODFISCAL_OPERACAO CO on CO.EMPRESA = CF.EMPRESA and CO.REVENDA = CF.REVENDA and "
     "CO.CODFISCAL_OPERACAO = CF.CODFISCAL_OPERACAO join FAT_TIPO_TRANSACAO TT on TT.TIPO_TRANSACAO = "
     "CF.TIPO_TRANSACAO where CF.EMPRESA = :Empresa and CF.REVENDA = :Revenda and CF.SITUACAO is not null and TT.TIPO "
     "= 'E' and (TT.INATIVO_CONSULTAS is null or TT.INATIVO_CONSULTAS = 'N') order by CO.DES_CODFISCAL_OPERACAO, "
     "CF.CODFISCAL_OPERACAO",
     nullptr, nullptr, "", true, nullptr},

    // ---- Command datasets: the client sends the statement ----
    {"sdsConCliente", nullptr, nullptr, nullptr, "C", true, nullptr},
    {"sdsConCliente2", nullptr, nullptr, nullptr, "C", true, nullptr},
    {"sdsConClienteLivro", nullptr, nullptr, nullptr, "C", true, nullptr},
    {"sdsConClienteAtendimento", nullptr, nullptr, nullptr, "C", true, nullptr},
    {"sdsConFornecedor", nullptr, nullptr, nullptr, "C", true, nullptr},
    {"sdsConVeiculo", nullptr, nullptr, nullptr, "C", true, nullptr},
    {"sdsMovFiscal", nullptr, nullptr, nullptr, "C", true, nullptr},
    {"sdsItemNotaFiscal", nullptr, nullptr, nullptr, "C", true, nullptr},
    {"sdsServicoNotaFiscal", nullptr, nullptr, nullptr, "C", true, nullptr},
    {"sdsVeiculoNotaFiscal", nullptr, nullptr, nullptr, "C", true, nullptr},
    {"sdsItemEstoque", nullptr, nullptr, nullptr, "C", true, nullptr},
    {"sdsQtdeTerceiros", nullptr, nullptr, nullptr, "C", true, nullptr},
    {"sdsQtdePertenceTerc", nullptr, nullptr, nullptr, "C", true, nullptr},
    {"sdsQtdFulfillment", nullptr, nullptr, nullptr, "C", true, nullptr},
    {"sdsQtdFulfillmentNeg", nullptr, nullptr, nullptr, "C", true, nullptr},
    {"sdsMovtoNotaGNRE", nullptr, nullptr, nullptr, "CQ", true, nullptr},
    {"sdsCentralTelefonica", nullptr, nullptr, nullptr, "CQ", true, nullptr},
    {"sdsAux", nullptr, nullptr, nullptr, "CQ", true, nullptr},
    {"sdsBux", nullptr, nullptr, nullptr, "CQ", true, nullptr},
    {"sdsAuxB", nullptr, nullptr, nullptr, "C", true, nullptr},
    {"sdsAuxC", nullptr, nullptr, nullptr, "C", true, nullptr},
    {"sdsCon", "select EMPRESA from GER_EMPRESA where EMPRESA = -1", nullptr, nullptr, "C", true, nullptr},
    {"sdsLivroAux", "select EMPRESA from GER_EMPRESA where EMPRESA = -1", nullptr, nullptr, "C", true, nullptr},
    {"sdsMovtoCapa", "select EMPRESA from FAT_MOVIMENTO_CAPA where EMPRESA = -1", nullptr, nullptr, "C", true, nullptr},
    {"sdsMovtoCapaaux", "select EMPRESA from FAT_MOVIMENTO_CAPA where EMPRESA = -1", nullptr, nullptr, "C", true,
     nullptr},
    {"sdsMovtoNotaCapaRel", "select EMPRESA from FAT_MOVIMENTO_CAPA where EMPRESA = -1", nullptr, nullptr, "C", true,
     nullptr},
    {"sdsContatosFC", "select EMPRESA from FAT_FRENTE_CAIXA where EMPRESA = -1", nullptr, nullptr, "C", true, nullptr},
    {"sdsContatosFCX", "select EMPRESA from FAT_FRENTE_CAIXA where EMPRESA = -1", nullptr, nullptr, "C", true, nullptr},
    {"sdsConsultaLoc", nullptr, nullptr, nullptr, "-", true, nullptr},
};

// A null pointer and an empty text both give an empty list, so callers can loop over the result or
// test isEmpty() without a check for null.
QStringList Lista(const char* t) {
  return t ? QString::fromLatin1(t).split(QLatin1Char(','), Qt::SkipEmptyParts) : QStringList();
}

// The first three characters are replaced: "sdsVendedor" becomes "dspVendedor". CriaComponentes
// and NomesProvedores both use this rule, which keeps the listed names equal to the created ones.
QString NomeProvedor(const TDefinicao& d, const QString& sds) {
  if (d.Provedor) return QString::fromLatin1(d.Provedor);
  return QStringLiteral("dsp") + sds.mid(3);
}

}  // namespace

// ============================================================================================
// Frame
// ============================================================================================

TdmFaturamentoServer::TdmFaturamentoServer(TComponent* AOwner) : TComponent(AOwner) {
  SetName(QStringLiteral("dmFaturamentoServer"));
  // The first instance becomes the global one and later instances do not replace it; the
  // destructor clears the pointer only if it refers to the object being destroyed.
  if (!dmFaturamentoServer) dmFaturamentoServer = this;
  FFaturamento01 = std::make_unique<TBibliotecaDinamica>(QStringLiteral("ZbFaturamento01"));
  FAplicacaoLib = std::make_unique<ZbAplicacao>();
  // The components must exist before DataModuleCreate runs, because SetaConexao walks through them
  // to attach the connection and the events.
  CriaComponentes();
  DataModuleCreate(this);
}

TdmFaturamentoServer::~TdmFaturamentoServer() {
  // The library session is ended while FFaturamento01 still exists; members are destroyed only
  // after this body.
  DSServerModuleDestroy(this);
  if (dmFaturamentoServer == this) dmFaturamentoServer = nullptr;
}

// Reads the definition table alone, so the list does not depend on which components have been
// created.
QStringList TdmFaturamentoServer::NomesProvedores() {
  QStringList nomes;
  for (const TDefinicao& d : kDefinicoes) {
    // Rows marked "-" have a dataset but no provider, so their names must not be offered;
    // CriaComponentes applies the same test.
    if (QLatin1String(d.Opcoes) == QLatin1String("-")) continue;
    for (const QString& sds : Lista(d.Sds)) nomes << NomeProvedor(d, sds);
  }
  return nomes;
}

// The module is passed as owner, and the name set here is what the later searches by
// FindComponentAs rely on.
TSQLDataSet* TdmFaturamentoServer::CriaSds(const QString& nome, const QString& comando) {
  auto* ds = new TSQLDataSet(this);
  ds->SetName(nome);
  // Parameter parsing has to be switched off before the text is assigned, since the assignment is
  // what builds the parameters.
  if (nome == QLatin1String("sdsPAFECF")) ds->SetParamCheck(false);
  // Command datasets start without a statement and receive it from the client.
  if (!comando.isEmpty()) ds->SetCommandText(comando);
  return ds;
}

TDataSetProvider* TdmFaturamentoServer::CriaDsp(const QString& nome, TSQLDataSet* ds, const QString& opcoes) {
  return TdmGeralServer::CriaProvedor(this, nome, ds, opcoes);
}

// Works in two passes: the table loop creates everything with its general behaviour, then the
// lines below add the exceptions, which look up finished components by name.
void TdmFaturamentoServer::CriaComponentes() {
  for (const TDefinicao& d : kDefinicoes) {
    const QString opcoes = QString::fromLatin1(d.Opcoes);
    const QStringList chaves = Lista(d.Chaves);
    const QStringList semPapel = Lista(d.SemPapel);
    const bool padrao = d.PadraoPrimeiro;
    for (const QString& nome : Lista(d.Sds)) {
      TSQLDataSet* ds = CriaSds(nome, d.Comando ? QString::fromUtf8(d.Comando) : QString());
      if (opcoes != QLatin1String("-")) CriaDsp(NomeProvedor(d, nome), ds, opcoes);
      // The lists are copied into the handler because it runs at each open, when these loop
      // variables no longer exist. Rows without keys get no handler here.
      if (!chaves.isEmpty())
        ds->AfterOpen = [this, chaves, semPapel, padrao](TDataSet& s) { MarcaChaves(s, chaves, semPapel, padrao); };
    }
  }
  // Its row has no keys, so the loop left AfterOpen unset. This gives it the standard marking:
  // every field updatable, none marked as key.
  if (auto* ds = FindComponentAs<TSQLDataSet>(QStringLiteral("sdsCon")))
    ds->AfterOpen = [this](TDataSet& s) { sdsPadraoAfterOpen(s); };
  if (auto* ds = FindComponentAs<TSQLDataSet>(QStringLiteral("sdsMovtoCapa")))
    ds->AfterOpen = [](TDataSet& s) {
      // The column is taken out of updates. It is searched by name because the statement comes
      // from the client and may not include it; the default text returns EMPRESA only.
      if (TField* f = s.FindField(QStringLiteral("MOVIDA_STATUS_ENVIO_DESC"))) f->SetProviderFlags(0);
    };
  // The apportionment lines run per contact (per note for purchases) as their highest + 1: the
  // number a new line shows is drawn again when it is written.
  const struct {
    const char* Provedor;
    // The columns must match the series the client builds in NumeraRateio. With a different set,
    // the number shown on a new line and the one drawn when writing would be counted over
    // different groups of lines.
    const char* Chave;
  } rateios[] = {{"dspRateioDespesa", "EMPRESA,REVENDA,CONTATO"},
                 {"dspRateioDespesaGerencial", "EMPRESA,REVENDA,CONTATO"},
                 {"dspRateioDespesacompra", "EMPRESA,REVENDA,NUMERO_NOTA_FISCAL,SERIE_NOTA_FISCAL,TIPO_TRANSACAO"}};
  for (const auto& r : rateios)
    if (auto* p = FindComponentAs<TDataSetProvider>(QLatin1String(r.Provedor)))
      p->SetNumeracao(QStringLiteral("SEQUENCIA"), Lista(r.Chave), QStringLiteral("a linha de rateio"));
  // These pointers save a search by name at each use. They can only be taken after the loop, and
  // the module remains the owner of the datasets.
  sdsAux = FindComponentAs<TSQLDataSet>(QStringLiteral("sdsAux"));
  sdsBux = FindComponentAs<TSQLDataSet>(QStringLiteral("sdsBux"));
  sdsAuxB = FindComponentAs<TSQLDataSet>(QStringLiteral("sdsAuxB"));
  sdsAuxC = FindComponentAs<TSQLDataSet>(QStringLiteral("sdsAuxC"));
  sdsConsultaLoc = FindComponentAs<TSQLDataSet>(QStringLiteral("sdsConsultaLoc"));
}

// Connection set-up is kept in SetaConexao; the argument passed is ignored there, and the global
// Aplicacao is read instead.
void TdmFaturamentoServer::DataModuleCreate(TComponent* /*Sender*/) { SetaConexao(Aplicacao); }

// Attaches each dataset to the current connection and translates the parameterised statements
// once. Without a connection module the datasets get a null connection, and without an application
// the database name is empty and the dealership 0.
void TdmFaturamentoServer::SetaConexao(TComponent* /*apl*/) {
  // The cache is created before the datasets can be opened through the events below, since
  // sdsPadraoBeforeOpen writes to it. Running this method again replaces it and drops the texts
  // saved so far.
  FComandos = CriaCacheComandos(QStringLiteral("cdsComandosds"));

  TSQLConnection* con = dmConexao ? dmConexao->SQLConnection : nullptr;
  const QString banco = Aplicacao ? Aplicacao->BancoDados() : QString();
  const int revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  for (int i = 0; i < ComponentCount(); ++i) {
    // The component list also contains the providers, so everything that is not a SQL dataset is
    // skipped.
    auto* ds = dynamic_cast<TSQLDataSet*>(Components(i));
    if (!ds) continue;
    // Events are set only where none is present, so a handler assigned earlier stays and a second
    // run does not attach another. AfterOpen is not touched, which preserves the key marking.
    if (!ds->BeforeOpen) ds->BeforeOpen = [this](TDataSet& s) { sdsPadraoBeforeOpen(s); };
    if (!ds->AfterClose) ds->AfterClose = [this](TDataSet& s) { sdsPadraoAfterClose(s); };
    ds->SetNoMetadata(true);
    ds->SetSQLConnection(con);
    const QString cmd = ds->CommandText();
    // Only texts containing a colon, the mark of a parameter, are adapted here, with the last
    // argument true. Other texts wait for sdsPadraoBeforeOpen, which adapts at each open and
    // passes false.
    if (!cmd.isEmpty() && cmd.contains(QLatin1Char(':'))) ds->SetCommandText(AdaptaSQLBanco(cmd, banco, revenda, true));
  }
}

// Requires the cache, which SetaConexao has already created by the time the constructor ends.
void TdmFaturamentoServer::GuardaComando(const QString& nome, const QString& comando) {
  GuardaComandoCache(*FComandos, nome, comando);
}

// Not SQL Server: the standard rule. SQL Server: every text is adapted at every open (there is no
// test for a second SELECT), and a parameterised text shorter than the cache limit is kept so the
// closing can bring it back. The price adjustment is never forced here; values stay bound.
void TdmFaturamentoServer::sdsPadraoBeforeOpen(TDataSet& DataSet) {
  auto* sds = dynamic_cast<TSQLDataSet*>(&DataSet);
  if (!sds) return;
  const QString banco = Aplicacao ? Aplicacao->BancoDados() : QString();
  const int revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  QString texto = sds->CommandText();
  // Outside SQL Server nothing is saved for the close, so an adapted text stays in the dataset. A
  // text the adaptation leaves equal is not assigned again.
  if (banco != kSQLServer) {
    const QString adaptado = AdaptaSQLBanco(texto, banco, revenda, false);
    if (adaptado != texto) sds->SetCommandText(adaptado);
    return;
  }
  // The text is saved under the dataset's name before the changes below, so the close restores it
  // with its original line breaks. A text without parameters, or one at or above the size limit,
  // is not saved and keeps its adapted form after closing.
  if (sds->ParamCount() > 0 && texto.size() < kTamanhoMaximoComandoCache) GuardaComando(sds->Name(), texto);
  // The adaptation receives the statement on one line, ending in a blank.
  texto.replace(QLatin1Char('\n'), QLatin1Char(' '));
  texto += QLatin1Char(' ');
  const QString adaptado = AdaptaSQLBanco(texto, banco, revenda, false);
  // The comparison is with the text the dataset holds, not with the flattened copy, so replaced
  // line breaks alone are enough for a new assignment.
  if (adaptado != sds->CommandText()) sds->SetCommandText(adaptado);
}

// Counterpart of sdsPadraoBeforeOpen: brings back the statement saved at the open, so the next
// open adapts the original again and not an already adapted text. An empty cache, the normal case
// outside SQL Server, ends it at once.
void TdmFaturamentoServer::sdsPadraoAfterClose(TDataSet& DataSet) {
  auto* sds = dynamic_cast<TSQLDataSet*>(&DataSet);
  if (!sds || !FComandos || FComandos->IsEmpty()) return;
  // Locate also moves the cache to the row it finds, and COMANDO is read from that row. A dataset
  // without a saved text keeps its current one.
  if (FComandos->Locate(QStringLiteral("SDS"), sds->Name())) {
    const QString guardado = FComandos->FieldByName(QStringLiteral("COMANDO"))->AsString();
    if (guardado != sds->CommandText()) sds->SetCommandText(guardado);
  }
}

// Each field gets exactly one flag, and any key or where flag is removed. A dataset that is to be
// written by key therefore needs its keys marked afterwards, as MarcaChaves does.
void TdmFaturamentoServer::sdsPadraoAfterOpen(TDataSet& DataSet) {
  for (TField* f : DataSet.Fields()) f->SetProviderFlags(pfInUpdate);
}

// The order decides the result: the standard marking would erase key flags set before it, and the
// excluded fields come last so that they end with no flag. For sdsCadVendedor all fields become
// updatable, then EMPRESA, REVENDA and VENDEDOR also become keys, and ATIVO_INVERTIDO drops to 0.
void TdmFaturamentoServer::MarcaChaves(TDataSet& DataSet, const QStringList& chaves, const QStringList& semPapel,
                                       bool padraoPrimeiro) {
  if (padraoPrimeiro) sdsPadraoAfterOpen(DataSet);
  // A key field stays updatable too, so its value is written on an insert; pfInWhere and pfInKey
  // make it part of the row search.
  for (const QString& n : chaves)
    if (TField* f = DataSet.FindField(n)) f->SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
  for (const QString& n : semPapel)
    if (TField* f = DataSet.FindField(n)) f->SetProviderFlags(0);
}

// An unknown name is ignored. Closing also triggers AfterClose, so a saved statement is restored
// at this point.
void TdmFaturamentoServer::FechaSds(const QString& pNomeSds) {
  if (auto* ds = FindComponentAs<TSQLDataSet>(pNomeSds)) ds->Close();
}

// The module is handed to the application, which returns the result; without an application the
// answer is 0.
int TdmFaturamentoServer::ShowModalQuarn() { return Aplicacao ? Aplicacao->SolicitaFormularioWeb(*this) : 0; }

// ============================================================================================
// Billing library
// ============================================================================================

TBibliotecaDinamica& TdmFaturamentoServer::BibliotecaFaturamento01() { return *FFaturamento01; }

// Fills the structure the library reads its session from. ValidarAlteracaoNotaFiscal calls this
// before each validation, so a change of company, user or processing date reaches the library with
// the next call. Without an application the numbers are 0 and the database name is empty.
void TdmFaturamentoServer::PreencheAplicacao() {
  ZbAplicacao& a = *FAplicacaoLib;
  // The name is kept in a member because the structure is read by the library after this method
  // has returned; a local string would be gone by then.
  FBancoDadosLib = Aplicacao ? Aplicacao->BancoDados() : QString();
  a.Empresa = Aplicacao ? Aplicacao->Empresa() : 0;
  a.Revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  a.Usuario = Aplicacao ? Aplicacao->Usuario() : 0;
  a.BancoDados = U16(FBancoDadosLib);
  a.QtdHorasDifServidor = Aplicacao ? Aplicacao->QtdHorasDifServidor() : 0;
  a.DataProcessamento = Aplicacao ? Aplicacao->DataProcessamento() : 0;
  a.NfeAmbiente = Aplicacao ? Aplicacao->NfeAmbiente() : 0;
}

// Starts the library's session for this module. The constructor does not do it, so a caller has
// to, and only then does DSServerModuleDestroy have something to end.
void TdmFaturamentoServer::CriadmServer() {
  // The key is stored so that the session is ended later under the same key it was started with.
  FIDSessao = ChaveSessao();
  TSQLConnection* con = dmConexao ? dmConexao->SQLConnection : nullptr;
  // The library receives the connection by its Qt name, not as an object; without a connection the
  // name is empty.
  const QString nome = con ? con->QtConnectionName() : QString();
  const QString versao = Aplicacao ? Aplicacao->VersaoBD() : QString();
  auto inicializa =
      FFaturamento01->Funcao<bool (*)(const char16_t*, const char16_t*, int32_t)>("DLL_InicializaFaturamento01");
  // Set after the entry point has been obtained but before it is called, so the session is also
  // finalised when the library rejects the database version.
  FBibliotecaIniciada = true;
  // A rejected version is only logged, and the module goes on working.
  if (!inicializa(U16(nome), U16(versao), FIDSessao))
    qCInfo(lcFaturamentoServer) << "billing library did not accept database version" << versao;
}

// Does nothing unless CriadmServer got as far as the library call. The flag is cleared first, so a
// second call does not finalise twice.
void TdmFaturamentoServer::DSServerModuleDestroy(TComponent* /*Sender*/) {
  if (!FBibliotecaIniciada) return;
  FBibliotecaIniciada = false;
  // This runs from the destructor, where an exception that escaped would terminate the program, so
  // errors while ending the session are swallowed.
  try {
    FFaturamento01->Funcao<void (*)(int32_t)>("DLL_FinalizaFaturamento01")(FIDSessao);
  } catch (...) {
  }
}

// Asks the library whether a stored invoice may be changed. The library's return code is passed on
// unchanged and its text goes to pMensagem; interpreting both is left to the caller.
int TdmFaturamentoServer::ValidarAlteracaoNotaFiscal(int pEmpresa, int pRevenda, int pNumeroNotaFiscal, int pContador,
                                                     const QString& pSerie, const QString& pTipoTransacao,
                                                     TSQLConnection* Conexao, QVariant& pMensagem) {
  // Both entry points are obtained before either is called, so the session data is not sent when
  // the validation function cannot be obtained by an exception-raising lookup.
  auto atualiza = FFaturamento01->Funcao<void (*)(const ZbAplicacao*, const char16_t*, int32_t)>(
      "DLL_AtualizaTAplicacaoFaturamento01");
  auto valida = FFaturamento01->Funcao<int32_t (*)(int32_t, int32_t, int32_t, int32_t, const char16_t*, const char16_t*,
                                                   const char16_t**, int32_t)>("DLL_ValidarAlteracaoNotaFiscal");
  // The structure has to be filled before the next call, which passes its address to the library.
  PreencheAplicacao();
  // The name is that of the connection given by the caller, not the module's own, so the library
  // is pointed to the connection the caller works on.
  const QString nome = Conexao ? Conexao->QtConnectionName() : QString();
  atualiza(FAplicacaoLib.get(), U16(nome), ChaveSessao());
  // Starts as null, so the pointer has a defined value even if the library writes no message.
  const char16_t* mensagem = nullptr;
  // The library expects the invoice number and counter before the series and transaction type. The
  // first four are integers, so the compiler would not notice if two of them were swapped.
  const int r = valida(pEmpresa, pRevenda, pNumeroNotaFiscal, pContador, U16(pSerie), U16(pTipoTransacao), &mensagem,
                       ChaveSessao());
  // The text is converted straight after the call; this code does not free the library's pointer.
  pMensagem = DeU16(mensagem);
  return r;
}

// ============================================================================================
// Customer rules
// ============================================================================================

bool TdmFaturamentoServer::VerificaObrigaCamposCliente(const QString& Categoria) {
  // Each customer category has its own parameter column saying whether the extra customer fields
  // are required. A new category needs a row here, or it counts as not required.
  static const struct {
    const char* Tipo;
    const char* Coluna;
  } kColunas[] = {{"E", "OBRIGA_CAMPOS_CLI_ESPECIAL"},   {"N", "OBRIGA_CAMPOS_CLI_NORMAL"},
                  {"P", "OBRIGA_CAMPOS_CLI_PROSPECCAO"}, {"L", "OBRIGA_CAMPOS_CLI_LISTA_NEGRA"},
                  {"1", "OBRIGA_CAMPOS_CLI_OURO"},       {"2", "OBRIGA_CAMPOS_CLI_PRATA"},
                  {"3", "OBRIGA_CAMPOS_CLI_BRONZE"}};
  QString coluna;
  // The match is exact: "E" selects OBRIGA_CAMPOS_CLI_ESPECIAL, while "e" or "E " finds nothing
  // and the method returns false without a query.
  for (const auto& c : kColunas)
    if (Categoria == QLatin1String(c.Tipo)) coluna = QString::fromLatin1(c.Coluna);
  if (coluna.isEmpty()) return false;
  // sdsAux is shared and may still be open from an earlier use, so it is closed before its
  // statement is replaced.
  sdsAux->Close();
  // The column comes from the fixed table above, never from the caller.
  sdsAux->SetCommandText(
      QStringLiteral("select %1 from FAT_PARAMETRO where EMPRESA = :Empresa and REVENDA = :Revenda").arg(coluna));
  // The parameters exist only once the text has been set, so the values follow it. They are bound
  // before Open, whose BeforeOpen event may still adapt the statement.
  sdsAux->ParamByName(QStringLiteral("Empresa")).SetAsInteger(Aplicacao ? Aplicacao->Empresa() : 0);
  sdsAux->ParamByName(QStringLiteral("Revenda")).SetAsInteger(Aplicacao ? Aplicacao->Revenda() : 0);
  sdsAux->Open();
  // Only S in the first row makes the fields required; no parameter row, a blank or another letter
  // means they are not. The trim allows for padded character columns.
  const bool obriga = !sdsAux->IsEmpty() && sdsAux->Fields()[0]->AsString().trimmed() == QLatin1String("S");
  // The answer is already in a local variable, so the dataset can be closed. On SQL Server this
  // close also brings back the statement saved at the open.
  sdsAux->Close();
  return obriga;
}
