/*
 * Builds the parts module's datasets from two static tables, pairs most of them with providers,
 * and fits their SQL to the connected database. The constructor creates the components first, and
 * SetaConexao then gives them the connection, the opening handler and the adapted text. When a
 * dataset opens, sdsPadraoBeforeOpen applies the standard rule or, on SQL Server, its own
 * treatment; once it is open, MarcaChaves tells the provider which fields to write and which find
 * the row. The external parts library runs beside this: CriadmServer starts it, and the destructor
 * finishes it under the same session key.
 */
#include "parts/dmPecaServer.h"
#include "util/MessageCallback.h"

#include <QLoggingCategory>

#include "core/Aplicacao.h"
#include "core/RegraAberturaPadrao.h"
#include "core/dmConexao.h"
#include "general/BibliotecaDinamica.h"
#include "general/dmGeralServer.h"
#include "parts/InlineParametros.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/libs/ZbGeral01/ZbTipos.h"
#include "util/AdaptaSQLBanco.h"

Q_LOGGING_CATEGORY(lcPecaServer, "quarn.parts.server")

TdmPecaServer* dmPecaServer = nullptr;

namespace {

using BibliotecaC::U16;

const QString kSQLServer = QStringLiteral("SQLSERVER");

// One catalogue dataset with its provider.
struct TDefinicao {
  const char* Sds;
  const char* Provedor;
  // Read as UTF-8 because a text may hold accented literals, as 'Emergência' does in
  // sdsPrevisaoEntregaPedido. The other columns of this table are read as Latin-1 and therefore
  // stay plain ASCII.
  const char* Comando;
  // Comma-separated without blanks, since Lista does not trim. A name may be missing from the
  // select: sdsItemKit returns only KIT, and MarcaChaves passes over the EMPRESA and ITEM_ESTOQUE
  // listed with it.
  const char* Chaves;    // key fields marked at open (nullptr: the default marks)
  // Holds names such as DES_TIPO_PEDIDO, which a CASE expression computes, or NOME, which comes
  // from a joined table. The table being written has no such column of its own, so an update that
  // included one would fail.
  const char* SemPapel;  // fields never written
  // Each entry here gets a provider, so a dataset without options carries an empty string. The
  // nullptr that means "no provider" belongs to TRascunho alone.
  const char* Opcoes;    // K key-only where, C client text allowed, Q quoted names
  // CriaComponentes only tests that this is set; the name itself comes from dspPreOCGetTableName,
  // so an entry for a different table needs a handler of its own.
  const char* Tabela;    // table name the provider writes to, when the text does not say it
  bool SemParamCheck;
};

// Values are positional, and the order of the entries is the order of creation and of
// NomesProvedores. The condition 0 <= :Empresa holds for any company from 0 up, so it filters
// nothing but lets the client bind the same parameter as elsewhere; 0 >= :Empresa in
// sdsAux2Mensagem matches no row for company 1. Joined selects meant for reading, such as
// sdsItemAlternativo, have no key list and keep the default marks, whereas sdsInserePecaKit lists
// the keys of PEC_PECAS_KIT and shuts out the two columns it borrows from PEC_ITEM_ESTOQUE.
const TDefinicao kDefinicoes[] = {
    {"sdsCategoria", "dspCategoria", "select * from PEC_CATEGORIA where EMPRESA = :Empresa order by CATEGORIA",
     "EMPRESA,CATEGORIA", nullptr, "K", nullptr, false},
    {"sdsUnidadeMedida", "dspUnidadeMedida",
     "select * from PEC_UNIDADE_MEDIDA where UNIDADE_MEDIDA <= 'zz' order by UNIDADE_MEDIDA", "UNIDADE_MEDIDA", nullptr,
     "K", nullptr, false},
    {"sdsTipoPedido", "dspTipoPedido", "select * from PEC_TIPO_PEDIDO where TIPO > 0 order by TIPO", "TIPO", nullptr,
     "K", nullptr, false},
    {"sdsConfImpressora", "dspConfImpressora",
     "select * from PEC_CONFIG_IMP where EMPRESA = :Empresa and REVENDA = :Revenda order by CONFIGURACAO",
     "EMPRESA,REVENDA,CONFIGURACAO", nullptr, "K", nullptr, false},
    {"sdsGrupoDesconto", "dspGrupoDesconto",
     "select * from PEC_GRUPO_DESCONTO where EMPRESA = :Empresa order by GRUPO_DESCONTO", "EMPRESA,GRUPO_DESCONTO",
     nullptr, "K", nullptr, false},
    {"sdsGrupo", "dspGrupo", "select * from PEC_GRUPO where 0 <= :Empresa order by GRUPO", "MARCA,GRUPO", nullptr, "K",
     nullptr, false},
    {"sdsIndiceFinanceiro", "dspIndiceFinanceiro",
     "select * from FIN_INDICE_FINANCEIRO where EMPRESA = :Empresa order by INDICE", "EMPRESA,INDICE", nullptr, "K",
     nullptr, false},
    {"sdsParametros", "dspParametros", "select * from PEC_PARAMETRO where EMPRESA = :Empresa and REVENDA = :Revenda",
     "EMPRESA,REVENDA", nullptr, "K", nullptr, false},
    {"sdsLocalAtendimento", "dspLocalAtendimento",
     "select * from PEC_LOCAL_ATENDIMENTO where EMPRESA = :Empresa and REVENDA = :Revenda order by LOCAL",
     "EMPRESA,REVENDA,LOCAL", nullptr, "K", nullptr, false},
    {"sdsItemEstoque", "dspItemEstoque", "select * from PEC_ITEM_ESTOQUE where EMPRESA = :Empresa",
     "EMPRESA,ITEM_ESTOQUE", nullptr, "KC", nullptr, false},
    {"sdsModFrequencia", "dspModFrequencia",
     "select * from PEC_MODELO_FREQUENCIA where EMPRESA = :Empresa order by MODELO", "EMPRESA,MODELO", nullptr, "K",
     nullptr, false},
    {"sdsIEConAnterior", "dspIEConAnterior",
     "select ITEM_ESTOQUE, DES_ITEM_ESTOQUE, ITEM_EDICAO from PEC_ITEM_ESTOQUE where EMPRESA = :Empresa and "
     "ITEM_ESTOQUE = :Item_Estoque_Anterior",
     "EMPRESA,ITEM_ESTOQUE", nullptr, "K", nullptr, false},
    {"sdsIEConSubstituto", "dspIEConSubstituto",
     "select ITEM_ESTOQUE, ITEM_EDICAO, DES_ITEM_ESTOQUE from PEC_ITEM_ESTOQUE where EMPRESA = :Empresa and "
     "ITEM_ESTOQUE = :Item_Estoque_Substituto",
     "EMPRESA,ITEM_ESTOQUE", nullptr, "K", nullptr, false},
    {"sdsSelecionado", "dspSelecionado", "select * from PEC_ITEM_ESTOQUE where EMPRESA = :Empresa",
     "EMPRESA,ITEM_ESTOQUE", nullptr, "KC", nullptr, false},
    {"sdsItemAlternativo", "dspItemAlternativo",
     "select TBR.EMPRESA, TBR.ITEM_PUBLICO, IA.EMPRESA, IA.ITEM_ESTOQUE, IA.ITEM_ESTOQUE_REFERENCIADO, "
     "IE.ITEM_ESTOQUE, IE.ITEM_EDICAO, IE.ITEM_ESTOQUE_PUB,  IE.DES_ITEM_ESTOQUE, IE.PRECO_PUBLICO_ATUAL from "
     "PEC_ITEM_RELACAO TBR, PEC_ITEM_ALTERNATIVO IA, PEC_ITEM_ESTOQUE IE where IA.EMPRESA = :Empresa and "
     "IA.ITEM_ESTOQUE = :Item_Estoque and IA.EMPRESA = TBR.EMPRESA and  IA.ITEM_ESTOQUE_REFERENCIADO = "
     "TBR.ITEM_PUBLICO and IA.EMPRESA = IE.EMPRESA and TBR.ITEM_ESTOQUE = IE.ITEM_ESTOQUE",
     nullptr, nullptr, "", nullptr, false},
    {"sdsPrecoMinimo", "dspPrecoMinimo",
     "select * from PEC_PRECO_MINIMO where EMPRESA = :Empresa and REVENDA = :Revenda",
     "EMPRESA,REVENDA,DEPARTAMENTO,GRUPO_DESCONTO,CLASS_ABC,CLASS_XYZ", nullptr, "K", nullptr, false},
    {"sdsPrecoMinimoUF", "dspPrecoMinimoUF",
     "select * from PEC_PRCMINIMO_UF where EMPRESA = :Empresa and REVENDA = :Revenda and DEPARTAMENTO = :Departamento "
     "and GRUPO_DESCONTO = :Grupo_Desconto and CLASS_ABC = :Class_ABC and CLASS_XYZ = :Class_XYZ",
     "EMPRESA,REVENDA,DEPARTAMENTO,GRUPO_DESCONTO,CLASS_ABC,CLASS_XYZ,UF", nullptr, "K", nullptr, false},
    {"sdsKit", "dspKit", "select * from PEC_KIT where KIT > 0 Order By KIT", "EMPRESA,KIT", nullptr, "KC", nullptr,
     false},
    {"sdsPecasKit", "dspPecasKit",
     "select KIT, EMPRESA, ITEM_ESTOQUE, QUANTIDADE,VAL_UNITARIO, COEFICIENTE from PEC_PECAS_KIT where EMPRESA = "
     ":Empresa and KIT = :Kit Order By ITEM_ESTOQUE",
     "KIT,EMPRESA,ITEM_ESTOQUE", nullptr, "K", nullptr, false},
    {"sdsPecasKitCon", "dspPecasKitCon",
     "select TBR.EMPRESA, TBR.ITEM_PUBLICO, PK.KIT PK_KIT, PK.EMPRESA PK_EMPRESA, PK.ITEM_ESTOQUE PK_ITEM_ESTOQUE, "
     "PK.QUANTIDADE, IE.DES_ITEM_ESTOQUE, IE.ITEM_EDICAO, IE.ITEM_ESTOQUE_PUB, IE.PRECO_PUBLICO_ATUAL from "
     "PEC_ITEM_RELACAO TBR, PEC_PECAS_KIT PK, PEC_ITEM_ESTOQUE IE where PK.EMPRESA = TBR.EMPRESA and PK.ITEM_ESTOQUE = "
     "TBR.ITEM_PUBLICO and TBR.EMPRESA = IE.EMPRESA and TBR.ITEM_ESTOQUE = IE.ITEM_ESTOQUE and PK.EMPRESA = :Empresa "
     "and PK.KIT = :Kit Order By IE.ITEM_EDICAO",
     nullptr, nullptr, "", nullptr, false},
    {"sdsServicosKit", "dspServicosKit", "select * from PEC_KIT_SERVICO where EMPRESA = :Empresa and KIT = :Kit",
     "EMPRESA,KIT,SERVICO", nullptr, "KC", nullptr, false},
    {"sdsServicosKitCon", "dspServicosKitCon",
     "Select KS.EMPRESA KSEMPRESA, KS.KIT KSKIT, (Select SERVICO from OFI_SERVICO where EMPRESA = KS.EMPRESA and "
     "SERVICO = KS.SERVICO) SERVICO, (Select ANO_MODELO from OFI_SERVICO where EMPRESA = KS.EMPRESA and SERVICO = "
     "KS.SERVICO) ANO_MODELO, (Select MAODEOBRA from OFI_SERVICO where EMPRESA = KS.EMPRESA and SERVICO = KS.SERVICO) "
     "COD_MO, (Select MODELO_SERVICO from OFI_SERVICO where EMPRESA = KS.EMPRESA and SERVICO = KS.SERVICO) COD_MS, "
     "(Select DETALHAMENTO_ENGENHARIA from OFI_SERVICO where EMPRESA = KS.EMPRESA and SERVICO = KS.SERVICO) DET_ENG, "
     "KS.UNIDADE_TEMPO UNI_TEMPO, (Select MO.DES_RESUMIDA from OFI_SERVICO SE,  OFI_MAODEOBRA MO where SE.EMPRESA = "
     "KS.EMPRESA and SE.SERVICO = KS.SERVICO and MO.EMPRESA = SE.EMPRESA and MO.MAODEOBRA = SE.MAODEOBRA) DES_MO, "
     "(Select MO.AUTORIZACAO from OFI_SERVICO SE,  OFI_MAODEOBRA MO where SE.EMPRESA = KS.EMPRESA and SE.SERVICO = "
     "KS.SERVICO and MO.EMPRESA = SE.EMPRESA and MO.MAODEOBRA = SE.MAODEOBRA) AUTORIZACAO, (Select "
     "MS.DES_MODELO_SERVICO from OFI_SERVICO SE,  OFI_MODELO_SERVICO MS where SE.EMPRESA = KS.EMPRESA and SE.SERVICO = "
     "KS.SERVICO and MS.EMPRESA = SE.EMPRESA and MS.MODELO_SERVICO = SE.MODELO_SERVICO) DES_MS from PEC_KIT_SERVICO KS "
     "where KS.EMPRESA = :Empresa and KS.KIT = :Kit order by 10",
     nullptr, nullptr, "C", nullptr, false},
    {"sdsItemEstoqueCursor", "dspItemEstoqueCursor", "select * from PEC_ITEM_ESTOQUE where EMPRESA = :Empresa",
     "EMPRESA,ITEM_ESTOQUE", nullptr, "KC", nullptr, false},
    {"sdsItemRevenda", "dspItemRevenda",
     "select * from PEC_ITEM_REVENDA where EMPRESA = :Empresa and REVENDA = :Revenda and ITEM_ESTOQUE = :Item_Estoque",
     "EMPRESA,REVENDA,ITEM_ESTOQUE", nullptr, "K", nullptr, false},
    {"sdsItemSubstituido", "dspItemSubstituido",
     "select * from PEC_ITEM_SUBSTITUIDO where EMPRESA = :Empresa and ITEM_ESTOQUE = :Item_Estoque and "
     "ITEM_ESTOQUE_ANT = :Item_Estoque_Ant",
     "EMPRESA,ITEM_ESTOQUE,DTA_ALTERACAO", nullptr, "K", nullptr, false},
    {"sdsItemKit", "dspItemKit",
     "select KIT from PEC_PECAS_KIT where EMPRESA = :Empresa and ITEM_ESTOQUE = :Item_Estoque",
     "KIT,EMPRESA,ITEM_ESTOQUE", nullptr, "K", nullptr, false},
    {"sdsIESelecionado", "dspIESelecionado",
     "select * from PEC_ITEM_ESTOQUE where EMPRESA = :Empresa and ITEM_ESTOQUE = :ItemEstoque", "EMPRESA,ITEM_ESTOQUE",
     nullptr, "K", nullptr, false},
    {"sdsModConsumo", "dspModConsumo", "select * from PEC_MODELO_CONSUMO where EMPRESA = :Empresa", "EMPRESA,MODELO",
     nullptr, "K", nullptr, false},
    {"sdsModReposicao", "dspModReposicao",
     "select * from PEC_MODELO_REPOSICAO where EMPRESA = :Empresa  and REVENDA = :Revenda and CLASS_ABC = :Cabc and "
     "CLASS_XYZ = :Cxyz",
     "EMPRESA,REVENDA,CLASS_ABC,CLASS_XYZ", nullptr, "K", nullptr, false},
    {"sdsItensRevenda", "dspItensRevenda",
     "select PIR.EMPRESA, PIR.REVENDA, PIR.ITEM_ESTOQUE, PIR.CLASS_ABC, PIR.CLASS_XYZ, PIR.DTA_PRIM_ENTRADA, "
     "PIR.DEMANDA_BALCAO, PIR.DEMANDA_OFICINA, PIR.DEMANDA_TELEMARK, PIR.OCORRENCIA_VENDAS, PIR.VAL_ESTOQUE, "
     "PIR.QTD_CONTABIL, PIR.QTD_PEDIDA, PIR.QTD_RES_OFICINA, PIR.QTD_NEGOCIACAO, PIR.QTD_ALOCADA, PIR.QTD_ORCADA, "
     "PIR.QTD_LITIGIO, PIR.QTD_TRANSITO, PIR.QTD_TERCEIROS, PIR.VAL_EST_MOEDA1, PIR.VAL_EST_MOEDA2, "
     "PIR.VAL_EST_MOEDA3, PIR.ORDEM_TRANSACAO, PIR.BASE_ICMS_RETIDO, PIR.QTD_CONFERENCIA, PIR.QTD_COMPROMETIDA, "
     "PIR.QTD_FABRICACAO, PIE.MARCA, PIE.GRUPO from PEC_ITEM_REVENDA PIR, PEC_ITEM_ESTOQUE PIE where PIE.EMPRESA = "
     "PIR.EMPRESA and PIE.ITEM_ESTOQUE = PIR.ITEM_ESTOQUE and PIR.EMPRESA = :Empresa and PIR.REVENDA = :Revenda",
     nullptr, nullptr, "", nullptr, false},
    {"sdsModFreq", "dspModFreq",
     "select PMF.*, PGR.EMPRESA, PGR.MODELO, PIE.GRUPO, PIE.MARCA, PMC.MES01 CMES01, PMC.MES02 CMES02, PMC.MES03 "
     "CMES03, PMC.MES04 CMES04, PMC.MES05 CMES05, PMC.MES06 CMES06, PMC.MES07 CMES07, PMC.MES08 CMES08, PMC.MES09 "
     "CMES09, PMC.MES10 CMES10, PMC.MES11 CMES11, PMC.MES12 CMES12 from PEC_MODELO_FREQUENCIA PMF, PEC_GRUPO PGR, "
     "PEC_ITEM_ESTOQUE PIE, PEC_MODELO_CONSUMO PMC where PMF.EMPRESA = PGR.EMPRESA and PMF.MODELO = PGR.MODELO and "
     "PGR.MARCA = PIE.MARCA and PGR.GRUPO = PIE.GRUPO and PMC.EMPRESA = PIE.EMPRESA and PMC.MODELO = "
     "PGR.MODELO_CONSUMO and PIE.EMPRESA = :Empresa and PIE.ITEM_ESTOQUE = :ItemEstoque",
     nullptr, nullptr, "", nullptr, false},
    {"sdsDemanda", "dspDemanda",
     "select * from PEC_DEMANDA_HISTORICA where EMPRESA = :Empresa and REVENDA = :Revenda and ITEM_ESTOQUE = "
     ":ItemEstoque and ANO = :Ano and MES = :Mes",
     "EMPRESA,REVENDA,ITEM_ESTOQUE,ANO,MES", nullptr, "K", nullptr, false},
    {"sdsPreOC", "dspPreOC", "select * from pec_pre_ordem_compra order by item_estoque_pub",
     "EMPRESA,REVENDA,ITEM_ESTOQUE", "SEL", "KC", "PEC_PRE_ORDEM_COMPRA", false},
    {"sdsItemSelec", "dspItemSelec", "select * from PEC_ITEM_ESTOQUE where EMPRESA = :Empresa", "EMPRESA,ITEM_ESTOQUE",
     nullptr, "KC", nullptr, false},
    {"sdsGrpItem", "dspGrpItem", "select * from PEC_GRUPO where 0 <= :Empresa and MARCA = :Marca order by GRUPO",
     "MARCA,GRUPO", nullptr, "K", nullptr, false},
    {"sdsAux2Mensagem", "dspAux2Mensagem", "select * from PEC_GRUPO where 0 >= :Empresa order by GRUPO", nullptr,
     nullptr, "C", nullptr, false},
    {"sdsClassFiscal", "dspClassFiscal", "select * from PEC_CLASS_FISCAL order by CLASSIFICACAO",
     "CLASSIFICACAO,COD_SEGMENTO_NCM", nullptr, "KCQ", nullptr, false},
    {"sdsStatusNBM", "dspStatusNBM", "select * from PEC_CLASS_FISCAL where CLASSIFICACAO = :Classificacao",
     "CLASSIFICACAO", nullptr, "K", nullptr, false},
    {"sdsInserePecaKit", "dspInserePecaKit",
     "select PK.KIT, PK.EMPRESA, PK.ITEM_ESTOQUE, PK.QUANTIDADE, PK.VAL_UNITARIO, PK.COEFICIENTE, IE.ITEM_ESTOQUE_PUB, "
     "IE.DES_ITEM_ESTOQUE from PEC_PECAS_KIT PK, PEC_ITEM_ESTOQUE IE where PK.EMPRESA = :Empresa and PK.KIT = :Kit and "
     "IE.EMPRESA = PK.EMPRESA and IE.ITEM_ESTOQUE = PK.ITEM_ESTOQUE Order By IE.DES_ITEM_ESTOQUE",
     "KIT,EMPRESA,ITEM_ESTOQUE", "ITEM_ESTOQUE_PUB,DES_ITEM_ESTOQUE", "K", nullptr, false},
    {"sdsInsereServicoKit", "dspInsereServicoKit",
     "select KS.EMPRESA, KS.KIT, KS.SERVICO, KS.UNIDADE_TEMPO, KS.VAL_UNITARIO, SE.MAODEOBRA, SE.MODELO_SERVICO, "
     "MO.DES_RESUMIDA from PEC_KIT_SERVICO KS, OFI_SERVICO SE, OFI_MAODEOBRA MO where KS.EMPRESA = :Empresa and KS.KIT "
     "= :Kit and SE.EMPRESA = KS.EMPRESA and SE.SERVICO = KS.SERVICO and MO.EMPRESA = SE.EMPRESA and MO.MAODEOBRA = "
     "SE.MAODEOBRA order by MO.DES_RESUMIDA",
     "KIT,EMPRESA,SERVICO", "MAODEOBRA,MODELO_SERVICO,DES_RESUMIDA", "K", nullptr, false},
    {"sdsSegmento", "dspSegmento", "select * from FAT_SEGMENTO where SEGMENTO IS NOT NULL order by SEGMENTO",
     "SEGMENTO", nullptr, "K", nullptr, false},
    {"sdsLoteEconomico", "dspLoteEconomico", "SELECT * FROM PEC_LOTE_ECONOMICO WHERE EMPRESA = :Empresa",
     "EMPRESA,COD_LOTE", nullptr, "K", nullptr, false},
    {"sdsItemAssociado", "dspItemAssociado",
     "select TBR.EMPRESA, TBR.ITEM_PUBLICO, IA.EMPRESA, IA.ITEM_ESTOQUE,  IA.ITEM_ESTOQUE_ASSOCIADO, IE.ITEM_ESTOQUE, "
     "IE.ITEM_EDICAO, IE.ITEM_ESTOQUE_PUB,   IE.DES_ITEM_ESTOQUE, IE.PRECO_PUBLICO_ATUAL  from PEC_ITEM_RELACAO TBR, "
     "PEC_ITEM_ASSOCIADO IA, PEC_ITEM_ESTOQUE IE  where IA.EMPRESA = :Empresa and IA.ITEM_ESTOQUE = :Item_Estoque  and "
     "IA.EMPRESA = TBR.EMPRESA  and IA.ITEM_ESTOQUE_ASSOCIADO = TBR.ITEM_PUBLICO  and IA.EMPRESA = IE.EMPRESA  and "
     "TBR.ITEM_ESTOQUE = IE.ITEM_ESTOQUE",
     nullptr, nullptr, "", nullptr, false},
    {"sdsAredPrecoMarkUp", "dspAredPrecoMarkUp",
     "select * from PEC_ARREDONDA_MARKUP  where EMPRESA = :Empresa  order by COD_ARREDONDA_MARKUP",
     "EMPRESA,COD_ARREDONDA_MARKUP", nullptr, "K", nullptr, false},
    {"sdsReajusteMarkUp", "dspReajusteMarkUp",
     "select * from PEC_REAJUSTE_MARKUP  where EMPRESA = :Empresa  order by COD_REAJUSTE_MARKUP",
     "EMPRESA,COD_REAJUSTE_MARKUP", nullptr, "K", nullptr, false},
    {"sdsIERSelecionado", "dspIERSelecionado",
     "select * from PEC_ITEM_REVENDA where EMPRESA = :Empresa and REVENDA= :Revenda and ITEM_ESTOQUE = :ItemEstoque",
     "EMPRESA,REVENDA,ITEM_ESTOQUE", nullptr, "K", nullptr, false},
    {"sdsEmbalagem", "dspEmbalagem", "select * from PEC_EMBALAGEM where EMPRESA = :Empresa order by ID_EMBALAGEM",
     "EMPRESA,ID_EMBALAGEM", nullptr, "K", nullptr, false},
    {"sdsPrevisaoEntregaPedido", "dspPrevisaoEntregaPedido",
     "select ppe.*, (CASE WHEN ppe.TIPO_PEDIDO = 'N' THEN 'Normal' WHEN ppe.TIPO_PEDIDO = 'C' THEN 'Complementar' WHEN "
     "ppe.TIPO_PEDIDO = 'E' THEN 'Emergência'  WHEN ppe.TIPO_PEDIDO = 'G' THEN 'Garantia' WHEN ppe.TIPO_PEDIDO = 'P' "
     "THEN 'Promocional' ELSE ' ' END) DES_TIPO_PEDIDO  from PEC_PREVISAO_ENTREGA_PED ppe where ppe.EMPRESA = :Empresa "
     "AND ppe.REVENDA = :REVENDA order by ppe.CODIGO",
     "EMPRESA,REVENDA,CODIGO,TIPO_PEDIDO", "DES_TIPO_PEDIDO", "K", nullptr, false},
    {"sdsGrupoDescontoUF", "dspGrupoDescontoUF",
     "select * from PEC_GRUPO_DESCONTO_UF where EMPRESA = :Empresa and GRUPO_DESCONTO = :Grupo order by "
     "GRUPO_DESCONTO, UF",
     "EMPRESA,GRUPO_DESCONTO,UF", nullptr, "K", nullptr, false},
    {"sdsFornecedores", "dspFornecedores",
     "select PIF.EMPRESA,PIF.FORNECEDOR,PIF.ITEM_ESTOQUE,PIF.ITEM_XML_FORNECEDOR,FCL.NOME,PIE.DES_ITEM_ESTOQUE from "
     "PEC_ITEM_FORNECEDOR PIF  inner join FAT_CLIENTE FCL on (FCL.CLIENTE = PIF.FORNECEDOR)  inner join "
     "PEC_ITEM_ESTOQUE PIE on (PIE.EMPRESA = PIF.EMPRESA and PIE.ITEM_ESTOQUE = PIF.ITEM_ESTOQUE)  where PIF.EMPRESA = "
     ":Empresa  and PIF.ITEM_ESTOQUE = :Item order by PIF.ITEM_ESTOQUE",
     "EMPRESA,FORNECEDOR,ITEM_ESTOQUE", "NOME,DES_ITEM_ESTOQUE", "K", nullptr, false},
    {"sdsSubGrpItem", "dspSubGrpItem", "select *  from PEC_SUBGRUPO where EMPRESA = :EMPRESA order by SUB_GRUPO",
     "SUB_GRUPO", nullptr, "K", nullptr, false},
    {"sdsreconhist", "dspreconhist",
     "select * from PEC_RECON_HISTORICO  where EMPRESA = :Empresa and  REVENDA = :Revenda and  NUMERO_NOTA_FISCAL= "
     ":numero_nota_fiscal  and  SERIE_NOTA_FISCAL= :serie_nota_fiscal  and  TIPO_TRANSACAO = :tipo_transacao and "
     "ITEM_ESTOQUE = :Item_estoque",
     "EMPRESA,REVENDA,NUMERO_NOTA_FISCAL,SERIE_NOTA_FISCAL,TIPO_TRANSACAO,ITEM_ESTOQUE,CONTADOR,ORDEM,NRO_PRORROGACAO",
     nullptr, "KCQ", nullptr, false},
    {"sdsCorItemEstoque", "dspCorItemEstoque", "select * from PEC_COR_ITEM_ESTOQUE  order by ID", nullptr, nullptr, "",
     nullptr, false},
    {"sdsTamanhoItemEstoque", "dspTamanhoItemEstoque", "select * from PEC_TAMANHO_ITEM_ESTOQUE order by ID", nullptr,
     nullptr, "", nullptr, false},
    {"sdsAgrupaItens", "dspAgrupaItens",
     "select * from PEC_AGRUPA_ITENS where EMPRESA = :EMPRESA and REVENDA = :REVENDA order by EMPRESA,REVENDA,ID",
     nullptr, nullptr, "", nullptr, false},
    {"sdsSelAgrupaItens", "dspSelAgrupaItens",
     "select PIR.EMPRESA, PIR.REVENDA, PIR.ITEM_ESTOQUE, PIR.AGRUPO_ITEM, pie.ITEM_ESTOQUE_PUB, PIE.DES_ITEM_ESTOQUE, "
     "PIE.DESCR_LONGA  from PEC_ITEM_REVENDA PIR,PEC_ITEM_ESTOQUE PIE where PIR.EMPRESA = PIE.EMPRESA AND "
     "PIR.ITEM_ESTOQUE = PIE.ITEM_ESTOQUE AND PIR.EMPRESA = :EMPRESA AND PIR.REVENDA = :REVENDA AND  PIR.AGRUPO_ITEM = "
     ":AGRUPA",
     nullptr, nullptr, "", nullptr, false},
    {"sdsFlagItemEstoque", "dspFlagItemEstoque", "select * from PEC_FLAG_ITEM_ESTOQUE  order by ID", nullptr, nullptr,
     "", nullptr, false},
    {"sdsTagItemEstoque", "dspTagItemEstoque", "select * from PEC_TAG_ITEM_ESTOQUE  order by ID", nullptr, nullptr, "",
     nullptr, false},
    {"sdsSelFlagItens", "dspSelFlagItens",
     "SELECT PFIR.EMPRESA,PFIR.REVENDA,PFIR.TIPO_COD,PFIR.CODIGO,PFIR.FLAG FROM PEC_FLAGS_ITEM_REVENDA PFIR WHERE "
     "PFIR.FLAG = :FLAG",
     nullptr, nullptr, "", nullptr, true},
    {"sdsSelTagItens", "dspSelTagItens",
     "SELECT PTIR.EMPRESA,PTIR.REVENDA,PTIR.TIPO_COD,PTIR.CODIGO,PTIR.TAG FROM PEC_TAGS_ITEM_REVENDA PTIR WHERE "
     "PTIR.TAG = :TAG",
     nullptr, nullptr, "", nullptr, false},
    {"sdsSelItensFlags", "dspSelItensFlags",
     "SELECT  PFIR.FLAG, PFIE.nome FROM PEC_FLAGS_ITEM_REVENDA PFIR INNER JOIN PEC_FLAG_ITEM_ESTOQUE PFIE ON (PFIE.ID "
     "= PFIR.FLAG) WHERE PFIR.EMPRESA = :EMPRESA AND PFIR.REVENDA = :REVENDA AND PFIR.TIPO_COD = :TIPO AND PFIR.CODIGO "
     "= :CODIGO",
     nullptr, nullptr, "", nullptr, false},
    {"sdsSelItensTags", "dspSelItensTags",
     "SELECT  PTIR.TAG, PTIE.nome FROM PEC_TAGS_ITEM_REVENDA PTIR INNER JOIN PEC_TAG_ITEM_ESTOQUE PTIE ON (PTIE.ID = "
     "PTIR.TAG) WHERE PTIR.EMPRESA = :EMPRESA AND PTIR.REVENDA = :REVENDA AND PTIR.TIPO_COD = :TIPO AND PTIR.CODIGO = "
     ":CODIGO",
     nullptr, nullptr, "", nullptr, false},
    {"sdsarmazemhist", "dsparmazemhist",
     "select * from PEC_ARMAZENAGEM_HISTORICO where EMPRESA = :Empresa and  REVENDA = :Revenda and  "
     "NUMERO_NOTA_FISCAL= :numero_nota_fiscal  and  SERIE_NOTA_FISCAL= :serie_nota_fiscal  and  TIPO_TRANSACAO = "
     ":tipo_transacao and ITEM_ESTOQUE = :Item_estoque",
     "EMPRESA,REVENDA,NUMERO_NOTA_FISCAL,SERIE_NOTA_FISCAL,TIPO_TRANSACAO,ITEM_ESTOQUE,CONTADOR,ORDEM,NRO_PRORROGACAO",
     nullptr, "KCQ", nullptr, false},
    {"sdsIntegracoes", "dspIntegracoes",
     "select * from PEC_INTEGRACOES where EMPRESA = :EMPRESA  and REVENDA = :REVENDA", nullptr, nullptr, "", nullptr,
     false},
    {"sdsGrupoCumpas", "dspGrupoCumpas", "select * from PEC_GRUPO where 0 <= :Empresa order by GRUPO", "MARCA,GRUPO",
     nullptr, "K", nullptr, false},
    {"sdsSubCategoria", "dspSubCategoria",
     "select * from PEC_SUB_CATEGORIA where EMPRESA = :Empresa and INATIVO = 'N' order by SUB_CATEGORIA",
     "EMPRESA,SUB_CATEGORIA", nullptr, "K", nullptr, false},
};

// Scratch datasets: the routines (or the client) set the text before each use.
struct TRascunho {
  // Must begin with a three-letter prefix, because the provider's name is dsp plus whatever
  // follows it: sdsAAux gives dspAAux. CriaComponentes and NomesProvedores both apply this rule
  // and have to change together.
  const char* Sds;
  const char* Opcoes;  // provider options; nullptr: no provider
};

// These start with no text, so SetaConexao finds nothing to adapt in them during construction.
// Text set later is dealt with when the dataset opens, in sdsPadraoBeforeOpen.
const TRascunho kRascunhos[] = {
    {"sdsAlteraItem", "CQ"},     {"sdsClassifica", "CQ"},      {"sdsAAux", "CQ"},
    {"sdsBAux", "CQ"},           {"sdsEncerra", "CQ"},         {"sdsFCI", "CQ"},
    {"sdsKitValorPecas", "C"},   {"sdsKitValorServicos", "C"}, {"sdsTrNF01", "C"},
    {"sdsAuxMensagem", "C"},     {"sdsItemEstoqueG", "C"},     {"sdsItemRevendaG", "C"},
    {"sdsAuxPecas", "C"},        {"sdsAuxGeraMarkUp", "C"},    {"sdsAuxPecas1", "C"},
    {"sdsTrNF02", nullptr},      {"sdsTrNF03", nullptr},       {"sdsTrNF04", nullptr},
    {"sdsTrNF05", nullptr},      {"sdsAuxA", nullptr},         {"sdsAuxB", nullptr},
    {"sdsAuxPecasLoc", nullptr}, {"sdsConsultaLoc", nullptr},  {"sdsExecutaSQL", nullptr},
};

QStringList Lista(const char* t) {
  // A null list gives an empty result, which callers read as "nothing to mark". Blanks are kept,
  // so "A, B" would yield " B" and match no field.
  return t ? QString::fromLatin1(t).split(QLatin1Char(','), Qt::SkipEmptyParts) : QStringList();
}

}  // namespace

// ============================================================================================
// Frame
// ============================================================================================

TdmPecaServer::TdmPecaServer(TComponent* AOwner) : TComponent(AOwner) {
  SetName(QStringLiteral("dmPecaServer"));
  // The first instance becomes the global one and later instances leave it alone. The destructor
  // clears the pointer only when it is its own, so destroying a second module does not take the
  // first away from its users.
  if (!dmPecaServer) dmPecaServer = this;
  FPecas02 = std::make_unique<TBibliotecaDinamica>(QStringLiteral("ZbPecas02"));
  FAplicacaoLib = std::make_unique<ZbAplicacao>();
  // The rule has to exist before DataModuleCreate, because SetaConexao ties each dataset to it.
  // CriaComponentes comes in between for the same reason: SetaConexao walks the component list and
  // would find it empty.
  FRegra = std::make_unique<TRegraAberturaPadrao>(ConfiguracaoRegraAbertura(QStringLiteral("TdmPecaServer")));
  CriaComponentes();
  DataModuleCreate(this);
}

TdmPecaServer::~TdmPecaServer() {
  // Runs in the destructor's body, while FPecas02 is still alive; the members are destroyed only
  // after it, and finishing the library needs that one.
  DataModuleDestroy(this);
  if (dmPecaServer == this) dmPecaServer = nullptr;
}

// Works from the two tables and not from the live components, so the list holds just what
// CriaComponentes creates from them. Scratch datasets without options are left out: sdsTrNF01
// contributes dspTrNF01, sdsTrNF02 contributes nothing.
QStringList TdmPecaServer::NomesProvedores() {
  QStringList nomes;
  for (const TDefinicao& d : kDefinicoes) nomes << QString::fromLatin1(d.Provedor);
  for (const TRascunho& r : kRascunhos)
    if (r.Opcoes) nomes << QStringLiteral("dsp") + QString::fromLatin1(r.Sds).mid(3);
  return nomes;
}

// Creates the catalogue datasets, then the scratch ones, then the client datasets, all owned by
// this module. Nothing is opened and no connection is set here; that is left to SetaConexao.
void TdmPecaServer::CriaComponentes() {
  for (const TDefinicao& d : kDefinicoes) {
    auto* ds = new TSQLDataSet(this);
    ds->SetName(QString::fromLatin1(d.Sds));
    // Has to come before the text is set, because assigning the text is the moment at which the
    // parameter list would be built from it.
    if (d.SemParamCheck) ds->SetParamCheck(false);
    ds->SetCommandText(QString::fromUtf8(d.Comando));
    TDataSetProvider* p =
        TdmGeralServer::CriaProvedor(this, QString::fromLatin1(d.Provedor), ds, QString::fromLatin1(d.Opcoes));
    // The provider's own guess at the table is overwritten for these entries. The handler is
    // called later, on an update, so it captures only this module and not the loop variable d.
    if (d.Tabela)
      p->OnGetTableName = [this](TDataSetProvider&, TDataSet* s, QString& t) {
        if (s) dspPreOCGetTableName(*s, t);
      };
    // The lists are split once here and copied into the handler below, which runs at each opening,
    // long after these locals are gone.
    const QStringList chaves = Lista(d.Chaves), semPapel = Lista(d.SemPapel);
    const bool preOC = ds->Name() == QLatin1String("sdsPreOC");
    ds->AfterOpen = [this, chaves, semPapel, preOC](TDataSet& s) {
      // With an empty key list the field flags are not touched at all, not even by
      // sdsPadraoAfterOpen.
      if (!chaves.isEmpty()) MarcaChaves(s, chaves, semPapel);
      // With VisualizarOrdemCompra on, the two replacement price fields stay readable but are kept
      // out of updates. This has to follow MarcaChaves, which gives each field the update flag and
      // would undo it. A field the text does not return is passed over.
      if (preOC && Aplicacao && Aplicacao->VisualizarOrdemCompra())
        for (const char* n : {"PRECO_REPOSICAO", "PRECO_REPOSICAO_QTD"})
          if (TField* f = s.FindField(QString::fromLatin1(n))) f->SetProviderFlags(f->ProviderFlags() & ~pfInUpdate);
    };
  }
  // The extensions of a note item run as its highest + 1: the number a new extension shows is
  // drawn again when it is written.
  for (const char* nome : {"dspreconhist", "dsparmazemhist"})
    if (auto* p = FindComponentAs<TDataSetProvider>(QLatin1String(nome)))
      p->SetNumeracao(
          QStringLiteral("NRO_PRORROGACAO"),
          {QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("NUMERO_NOTA_FISCAL"),
           QStringLiteral("SERIE_NOTA_FISCAL"), QStringLiteral("TIPO_TRANSACAO"), QStringLiteral("ITEM_ESTOQUE")},
          QStringLiteral("a prorrogação do item da nota"));
  // Scratch datasets get no AfterOpen handler, so their fields keep the default marks whatever
  // text is put into them.
  for (const TRascunho& r : kRascunhos) {
    auto* ds = new TSQLDataSet(this);
    ds->SetName(QString::fromLatin1(r.Sds));
    if (r.Opcoes)
      TdmGeralServer::CriaProvedor(this, QStringLiteral("dsp") + ds->Name().mid(3), ds, QString::fromLatin1(r.Opcoes));
  }
  // Only creates and names the client dataset; the owner frees it, so the cdsXxx members must not
  // be deleted separately.
  auto criaCds = [this](const char* nome) {
    auto* c = new TClientDataSet(this);
    c->SetName(QString::fromLatin1(nome));
    return c;
  };
  cdsTrNF02 = criaCds("cdsTrNF02");
  cdsTrNF03 = criaCds("cdsTrNF03");
  cdsPvItemEstoqueG = criaCds("cdsPvItemEstoqueG");
  cdsPvItemRevendaG = criaCds("cdsPvItemRevendaG");
  cdsPvPreMin = criaCds("cdsPvPreMin");
  cdsPvPreMinUF = criaCds("cdsPvPreMinUF");
}

TSQLDataSet* TdmPecaServer::Sds(const QString& Nome) const { return FindComponentAs<TSQLDataSet>(Nome); }

void TdmPecaServer::DataModuleCreate(TComponent* /*Sender*/) { SetaConexao(Aplicacao); }

// Prepares the datasets for the current session and forgets the values kept from the one before.
// The argument is ignored: company, dealer and database kind are read from the global Aplicacao,
// and the connection from dmConexao. Without them the connection is null, the dealer 0 and the
// database name empty.
void TdmPecaServer::SetaConexao(TComponent* /*apl*/) {
  TSQLConnection* con = dmConexao ? dmConexao->SQLConnection : nullptr;
  const QString banco = BancoDados();
  const int revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* ds = dynamic_cast<TSQLDataSet*>(Components(i));
    if (!ds) continue;
    // A handler that is already there is respected, so a dataset may bring its own opening rule,
    // and calling this method again does not replace it.
    if (!ds->BeforeOpen) ds->BeforeOpen = [this](TDataSet& s) { sdsPadraoBeforeOpen(s); };
    FRegra->VinculaDataSet(*ds);  // the command cache and the closing handler
    ds->SetNoMetadata(true);
    ds->SetSQLConnection(con);
    const QString cmd = ds->CommandText();
    // Only texts with a colon, that is with parameters, are adapted at this point. On SQL Server a
    // text without parameters is adapted in sdsPadraoBeforeOpen, which leaves the wording of a
    // parameterised text without a nested select as it was set here.
    if (!cmd.isEmpty() && cmd.contains(QLatin1Char(':'))) ds->SetCommandText(AdaptaSQLBanco(cmd, banco, revenda, true));
  }
  // Rates, company, dealer and customer kept from earlier calculations are reset to -1 and the
  // texts to empty, so a value remembered under the former session is not taken for a current one.
  // New remembered values belong in this block too.
  PPct_ImpostosG = PPct_DespesasG = PPct_MargemG = Pct_PISG = Pct_COFINSG = -1;
  PGrDescG.clear();
  sPvTipoTransAnt.clear();
  sPvCalculaPisCofins.clear();
  sLcBcReduzida.clear();
  EmpresaA = RevendaA = iPvEmpresaRent = iPvRevendaRent = iPvEmpresaAntPreMin = iPvRenvedaAntPreMin = iLcCodClienteAnt =
      -1;
  bPvRelePrecoMinimo = bPvRelePrecoMinimoUF = true;
  dPvPctPIS = dPvPctCOFINS = dPvPPct_Impostos = dPvPPct_Despesas = dPvPPct_Margem = 0;
  iPvCodTbcRed = 0;
}

// An empty name, when there is no Aplicacao, differs from SQLSERVER and so sends
// sdsPadraoBeforeOpen to the standard rule.
QString TdmPecaServer::BancoDados() const { return Aplicacao ? Aplicacao->BancoDados() : QString(); }

// The command cache belongs to FRegra and is only lent out here. It may be null, which
// sdsPadraoBeforeOpen checks before storing a text.
TClientDataSet* TdmPecaServer::cdsComandosds() const { return FRegra->cdsComandos(); }

// Other kinds: the standard rule (parameters stay bound). SQL Server: a parameterised text is kept
// in the command cache (shorter than the cache limit); when it holds a nested SELECT its
// parameter values are written into it in one pass over the caller's text, the parameter list is
// cleared and the result adapted; a parameterised text without a nested SELECT opens as it is.
void TdmPecaServer::sdsPadraoBeforeOpen(TDataSet& DataSet) {
  // Only a TSQLDataSet has a command text to rewrite; another kind of dataset opens untouched.
  auto* sds = dynamic_cast<TSQLDataSet*>(&DataSet);
  if (!sds) return;
  const QString banco = BancoDados();
  if (banco != kSQLServer) {
    FRegra->sdsPadraoBeforeOpen(DataSet);
    return;
  }
  const int revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  // The caller's text: the one it gave, or the one an earlier inlining started from when the
  // dataset still holds that inlining's result (a text too long for the cache).
  QString original = sds->CommandText();
  auto it = FInlinados.find(sds->Name());
  // FInlinados keeps, by dataset name, the text before and after inlining. If the current text
  // equals the stored result, the values in it are those of an earlier opening, so work starts
  // again from the form with parameters. If the caller has set a new text the two differ, and the
  // new one is used.
  if (it != FInlinados.end() && it->second == original) original = it->first;
  // The text is stored with its parameters still in it, before any value is written in. The limit
  // is exclusive: a text of exactly kTamanhoMaximoComandoCache characters is not stored.
  if (sds->ParamCount() > 0 && original.size() < kTamanhoMaximoComandoCache && cdsComandosds())
    GuardaComandoCache(*cdsComandosds(), sds->Name(), original);
  QString texto = original;
  // Turning a line break into a blank keeps neighbouring words apart once the text is on one line.
  // The blank added at the end lasts only while the text is worked on, since trimmed() takes it
  // off before the text is set.
  texto.replace(QLatin1Char('\n'), QLatin1Char(' '));
  texto += QLatin1Char(' ');
  // The count tells whether anything was really replaced. At 0 the parameter list is left as it is
  // and the dataset opens with its parameters bound, because the block at the end of the method
  // applies only to an empty list.
  if (sds->ParamCount() > 0 && TemSelectAninhado(texto)) {
    int inlinados = 0;
    texto = InlineParametrosSQLServer(texto, sds->Params(), &inlinados);
    if (inlinados > 0) {
      sds->Params().Clear();
      const QString adaptado = AdaptaSQLBanco(texto, banco, revenda, false).trimmed();
      // Saved under the dataset's name, replacing the pair of the opening before. The adapted text
      // must be stored exactly as it is set below, since the next opening recognises it by
      // equality.
      FInlinados.insert(sds->Name(), {original, adaptado});
      // The check is off only while the text is assigned. An inlined value may contain a colon, as
      // the time '10:30' does, and would otherwise be read as the start of a parameter. It goes
      // back on so that the caller's next text gets its parameters again.
      sds->SetParamCheck(false);
      sds->SetCommandText(adaptado);
      sds->SetParamCheck(true);
      // Cleared once more after the assignment, so that the dataset opens with no parameter
      // waiting for a value.
      sds->Params().Clear();
      return;
    }
  }
  // Reached with an empty parameter list by texts that never had parameters. The text is assigned
  // only when adapting changed it, so one that is already in its final form is not set again at
  // each opening.
  if (sds->ParamCount() == 0) {
    const QString adaptado = AdaptaSQLBanco(texto, banco, revenda, false).trimmed();
    if (adaptado != sds->CommandText()) sds->SetCommandText(adaptado);
  }
}

void TdmPecaServer::sdsPadraoAfterClose(TDataSet& DataSet) { FRegra->sdsPadraoAfterClose(DataSet); }

// Lets every field be written and takes each one out of the search for the row. Alone this leaves
// an update with nothing to find its row by, which is why MarcaChaves adds the keys right after.
void TdmPecaServer::sdsPadraoAfterOpen(TDataSet& DataSet) {
  for (TField* f : DataSet.Fields()) f->SetProviderFlags(pfInUpdate);
}

// Sets the flags in three passes, the later one winning: all fields writable, then keys, then
// fields without a role. For sdsPreOC, EMPRESA, REVENDA and ITEM_ESTOQUE end up with update, where
// and key, SEL with nothing, and the remaining fields with update alone. A name in both lists
// would end with no flags and no longer identify the row.
void TdmPecaServer::MarcaChaves(TDataSet& DataSet, const QStringList& chaves, const QStringList& semPapel) {
  sdsPadraoAfterOpen(DataSet);
  // The key fields alone carry pfInWhere, so with a key-only provider the row is found by them and
  // not by the old values of other columns.
  for (const QString& n : chaves)
    if (TField* f = DataSet.FindField(n)) f->SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
  for (const QString& n : semPapel)
    if (TField* f = DataSet.FindField(n)) f->SetProviderFlags(0);
}

void TdmPecaServer::dspPreOCGetTableName(TDataSet& /*DataSet*/, QString& TableName) {
  TableName = QStringLiteral("PEC_PRE_ORDEM_COMPRA");
}

// Closes a dataset by its component name. Unlike Sds, which hands the result of the search to its
// caller, a name that is not found raises an exception here, so a misspelt one shows at once.
void TdmPecaServer::FechaSds(const QString& pNomeSds) {
  auto* ds = FindComponentAs<TSQLDataSet>(pNomeSds);
  if (!ds) throw Exception(QStringLiteral("Componente [%1] não encontrado.").arg(pNomeSds));
  ds->Close();
}

// Hands this module over to the application's web form request and returns its answer, or 0 when
// there is no Aplicacao to ask.
int TdmPecaServer::ShowModalQuarn() { return Aplicacao ? Aplicacao->SolicitaFormularioWeb(*this) : 0; }

// The wrapper is created in the constructor, so the reference holds as long as the module does;
// callers must not keep it longer.
TBibliotecaDinamica& TdmPecaServer::BibliotecaPecas02() { return *FPecas02; }

// Copies the session into the record used with the parts library. The copy does not follow later
// changes of company, dealer or user, so it has to be filled again after one. Without Aplicacao
// the numbers are 0 and the database name is empty.
void TdmPecaServer::PreencheAplicacao(TSQLConnection* /*con*/) {
  ZbAplicacao& a = *FAplicacaoLib;
  // The name is kept in a member because the record receives a pointer to its characters and not a
  // copy. With a local string that pointer would be left hanging once this method returns.
  FBancoDadosLib = BancoDados();
  a.Empresa = Aplicacao ? Aplicacao->Empresa() : 0;
  a.Revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  a.Usuario = Aplicacao ? Aplicacao->Usuario() : 0;
  a.BancoDados = U16(FBancoDadosLib);
  a.QtdHorasDifServidor = Aplicacao ? Aplicacao->QtdHorasDifServidor() : 0;
  a.DataProcessamento = Aplicacao ? Aplicacao->DataProcessamento() : 0;
  a.NfeAmbiente = Aplicacao ? Aplicacao->NfeAmbiente() : 0;
}

// The session key is 0: the module runs in the program's own process.
void TdmPecaServer::CriadmServer() {
  iPvIDSessao = 0;
  const QString versao = Aplicacao ? Aplicacao->VersaoBD() : QString();
  // The signature written here must match the library's export exactly, since the function is
  // found by name at run time and the compiler cannot compare the two.
  auto inicializa = FPecas02->Funcao<bool (*)(const char16_t*, int32_t)>("DLL_InicializaPecas02");
  // Set after the lookup and before the call. If the lookup throws, there is nothing to finish; if
  // the library answers false or the call throws, DataModuleDestroy still finishes it.
  FBibliotecaIniciada = true;
  // A refusal does not stop the module: the answer is kept in FRespostaInicializacao and a line
  // goes to the log. The version text has to live until the call returns, as the library gets a
  // pointer to it.
  FRespostaInicializacao = inicializa(U16(versao), iPvIDSessao);
  if (!FRespostaInicializacao) qCInfo(lcPecaServer) << "parts library did not accept database version" << versao;
}

void TdmPecaServer::DataModuleDestroy(TComponent* /*Sender*/) {
  // Does nothing unless CriadmServer got as far as calling the library. The flag is dropped before
  // the call, so a second run cannot finish the library twice.
  if (!FBibliotecaIniciada) return;
  FBibliotecaIniciada = false;
  // This runs from the destructor, where an escaping exception would end the program, so a failure
  // to find or run the closing function is dropped.
  try {
    // Passes the same session key that CriadmServer gave when it started the library.
    FPecas02->Funcao<void (*)(int32_t)>("DLL_FinalizaPecas02")(iPvIDSessao);
  } catch (...) {
  }
}
