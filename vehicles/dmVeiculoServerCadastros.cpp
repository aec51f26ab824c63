// The vehicle registers of the server module: one SQL dataset and one provider per register,
// created from the table below, and the key marking after each open that makes the providers
// write each register back by its primary key (every column written, the key columns also
// locating the row; joined and computed columns neither written nor required).
#include <QHash>

#include "general/dmGeralServer.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SQLDataSet.h"
#include "vehicles/dmVeiculoServer.h"

namespace {

// One register, query or command dataset of the module.
struct TDefinicaoVeiculo {
  // Each name becomes a dataset of its own, so "sdsFormulaCusteio,sdsFormulaCusteio2" gives two
  // that can be open at the same time on different companies. A name must start with a
  // three-letter prefix, because the provider's name is made by cutting off three characters.
  // Write no blanks around the commas: the split does not trim them.
  const char* Sds;           // datasets sharing the statement and the marking, separated by ","
  // Read as UTF-8, since some statements carry accented words such as 'Não'. The rows without a
  // text either have the C option or have no provider. The texts with "where 1 = 0" return no rows
  // and also have C, so a client statement can take their place.
  const char* Comando;       // design-time text (nullptr: none, the client sends it)
  // Names as the result returns them, without the table alias: sdsModeloMarca selects VMO.* but
  // lists "EMPRESA,MODELO". A name that the result does not have is passed over without an error,
  // so a misspelled key shows up only as a column that no longer helps to find the row.
  // COMPONETE_AVAL must stay spelled as it is, because the statements use the same spelling.
  const char* Chaves;        // key columns marked at open, "," separated (nullptr: no marking; "*": every
                             // column of the result but the SemPapel ones)
  const char* SemPapel;      // columns never written and not required
  // Used for the LOGIN that sdsBonusUsuario, sdsTipoReservaU and sdsTipoRetornoU join from
  // GER_USUARIO. The column belongs to another table, so it must not be written with the register,
  // but its required flag stays as the field came.
  const char* SemPapelObrig;  // columns never written that keep their required flag
  // The letters combine freely, as in "KCN". CriaProvedor receives the whole string, while N is
  // carried out in CriaCadastros itself. The "-" is compared as the complete value, so it must
  // stand alone and cannot be joined with letters.
  const char* Opcoes;        // provider: K key only (else all columns), C command text allowed, Q quoted
                             // names, N no insert/delete; "-" no provider
};

#define SITUACOES_VEICULO "EMPRESA,VEICULO"
// The text stops after "TIPO_RETORNO = " so that each use completes it by joining literals:
// RETORNO_SEL "'D'" ends in "TIPO_RETORNO = 'D'". The three registers built on it share the table
// and the four parameters and differ in that letter alone. The blank that ends each piece is
// needed, because adjacent literals are joined with nothing between them.
#define RETORNO_SEL                                                                                           \
  "select * from VEI_RETORNO where EMPRESA = :Empresa and REVENDA = :Revenda and PROPOSTA = :Proposta and " \
  "NEGOCIACAO = :Negociacao and TIPO_RETORNO = "
// Shared by the three registers built on RETORNO_SEL. TIPO_RETORNO is not among the columns, so a
// row is located for writing by these five values and not by its letter.
#define RETORNO_CHAVES "EMPRESA,REVENDA,PROPOSTA,NEGOCIACAO,SEQUENCIA"

// Table order is also the order in which the components are created and in which NomesProvedores
// lists them. A new row is enough to get a dataset, its provider and its marking. When a marked
// register joins or computes a column, list that column in SemPapel or SemPapelObrig, because the
// marking starts by making every column written. Some names are looked up in code and must not
// change: those the constructor stores in members, sdsOpcionalPacote, and sdsFormulaLinhaPer,
// whose provider gets its numbering there.
const TDefinicaoVeiculo kDefinicoesVeiculo[] = {
    // ---- Registers with key marking ----
    {"sdsTipoSituacao", "select * from VEI_SITUACAO where EMPRESA = :Empresa order by SITUACAO", "EMPRESA,SITUACAO",
     nullptr, nullptr, "K"},
    {"sdsTipoSituacaoDestino",
     "select * from VEI_SITUACAO_DESTINO where EMPRESA = :Empresa and SITUACAO = :SITUACAO order by SITUACAO",
     "EMPRESA,SITUACAO_DESTINO,SITUACAO", nullptr, nullptr, "K"},
    {"sdsCor", "select * from VEI_COR where EMPRESA = :Empresa order by DES_COR", "EMPRESA,COR", nullptr, nullptr, "K"},
    {"sdsCorInterna", "select * from VEI_COR_INTERNA where EMPRESA = :Empresa order by DES_COR", "EMPRESA,COR", nullptr,
     nullptr, "K"},
    {"sdsFamilia", "select * from VEI_FAMILIA where EMPRESA = :Empresa order by FAMILIA", "EMPRESA,FAMILIA", nullptr,
     nullptr, "K"},
    {"sdsFamiliaGrupo", "select * from VEI_FAMILIA_GRUPO where EMPRESA = :Empresa order by DES_FAMILIA_GRUPO",
     "EMPRESA,FAMILIA_GRUPO", nullptr, nullptr, "K"},
    {"sdsPacote", "select * from VEI_PACOTE where EMPRESA = :Empresa order by PACOTE", "EMPRESA,PACOTE", nullptr,
     nullptr, "K"},
    {"sdsModelo", "select * from VEI_MODELO where EMPRESA = :Empresa order by DES_MODELO", "EMPRESA,MODELO", nullptr,
     nullptr, "K"},
    {"sdsModeloMarca",
     "select VMO.*, VFA.MARCA from VEI_MODELO VMO join VEI_FAMILIA VFA on VFA.EMPRESA = VMO.EMPRESA and "
     "VFA.FAMILIA = VMO.FAMILIA where VMO.EMPRESA = :Empresa and (VMO.OCULTAR_REGISTRO = 'N' or VMO.OCULTAR_REGISTRO "
     "is null) order by VMO.DES_MODELO",
     "EMPRESA,MODELO", "MARCA", nullptr, "K"},
    {"sdsModelo2", "select * from VEI_MODELO where EMPRESA = 0 order by DES_MODELO", "EMPRESA,MODELO", nullptr, nullptr,
     "KCQ"},
    {"sdsEdicao",
     "select * from VEI_MODELO_EDICAO where EMPRESA = :Empresa and MODELO = :Modelo order by ANO_MODELO desc, EDICAO",
     "EMPRESA,MODELO,ANO_MODELO,EDICAO", nullptr, nullptr, "K"},
    {"sdsItensSerie",
     "select * from VEI_ITENS_SERIE where EMPRESA = :Empresa and MODELO = :Modelo order by ANO_MODELO desc, EDICAO",
     "EMPRESA,MODELO,ANO_MODELO,EDICAO", nullptr, nullptr, "K"},
    {"sdsModeloAcessorio", "select * from VEI_MODELO_ACESSORIO where EMPRESA = :EMPRESA order by ACESSORIO",
     "EMPRESA,ACESSORIO,MODELO", nullptr, nullptr, "K"},
    {"sdsModeloPoliticaPreco",
     "select VMP.*, OPP.DES_POLITICA from VEI_MODELO_POLITICA_PRECO VMP join OFI_POLITICA_PRECO OPP on "
     "OPP.EMPRESA = VMP.EMPRESA and OPP.REVENDA = VMP.REVENDA and OPP.POLITICA_PRECO = VMP.POLITICA_PRECO where "
     "VMP.EMPRESA = :Empresa and VMP.MODELO = :Modelo order by VMP.EMPRESA, VMP.REVENDA, VMP.POLITICA_PRECO",
     "EMPRESA,MODELO,REVENDA,POLITICA_PRECO", "DES_POLITICA", nullptr, ""},
    {"sdsOpcionalModelo", "select * from VEI_OPCIONAL_MODELO where EMPRESA = :Empresa order by MODELO, OPCIONAL",
     "EMPRESA,MODELO,OPCIONAL", nullptr, nullptr, "K"},
    {"sdsOpcionalPacote",
     "select * from VEI_OPCIONAL_PACOTE where EMPRESA = :Empresa and PACOTE = :Pacote and MODELO = :Modelo order by "
     "EMPRESA, PACOTE, MODELO, OPCIONAL",
     "EMPRESA,PACOTE,MODELO,OPCIONAL", nullptr, nullptr, "K"},
    {"sdsOpcional", "select * from VEI_OPCIONAL order by OPCIONAL", "OPCIONAL", nullptr, nullptr, "K"},
    {"sdsConteudo", "select * from VEI_CONTEUDO order by CONTEUDO", "CONTEUDO", nullptr, nullptr, "K"},
    {"sdsCheckList", "select * from VEI_CHECK_LIST where EMPRESA = :Empresa and REVENDA = :Revenda order by CHECKLIST",
     "EMPRESA,REVENDA,CHECKLIST", nullptr, nullptr, "K"},
    {"sdsTipoComercializacao",
     "select * from VEI_TIPO_COMERCIALIZACAO where EMPRESA = :Empresa order by TIPO_COMERCIALIZACAO",
     "EMPRESA,TIPO_COMERCIALIZACAO", nullptr, nullptr, "K"},
    {"sdsDespesa", "select * from VEI_DESPESA where EMPRESA = :Empresa order by DES_DESPESA", "EMPRESA,DESPESA", nullptr,
     nullptr, "K"},
    {"sdsCategoriaVeiculo", "select * from VEI_CATEGORIA_VEICULO where EMPRESA = :Empresa order by CATEGORIA_VEICULO",
     "EMPRESA,CATEGORIA_VEICULO", nullptr, nullptr, "K"},
    {"sdsAcessorio", "select * from VEI_ACESSORIO where EMPRESA = :Empresa order by ACESSORIO", "EMPRESA,ACESSORIO",
     nullptr, nullptr, "K"},
    {"sdsBuscaAcessorio", "select * from VEI_ACESSORIO where EMPRESA = :Empresa and ACESSORIO = :Acessorio",
     "EMPRESA,ACESSORIO", nullptr, nullptr, "K"},
    {"sdsFormulaCusteio,sdsFormulaCusteio2", "select * from VEI_FORMULA_CUSTEIO where EMPRESA = :Empresa order by FORMULA",
     "EMPRESA,FORMULA", nullptr, nullptr, "K"},
    {"sdsFormulaLinha",
     "select * from VEI_FORMULA_LINHA where EMPRESA = :Empresa and FORMULA = :Formula order by EMPRESA, FORMULA, "
     "LINHA_FORMULA",
     "EMPRESA,FORMULA,LINHA_FORMULA", nullptr, nullptr, "K"},
    {"sdsFormulaLinhaPer",
     "select * from VEI_FORMULA_LINHA_PER where EMPRESA = :Empresa and FORMULA = :Formula and LINHA_FORMULA = "
     ":LinhaFormula",
     "EMPRESA,FORMULA,LINHA_FORMULA,CONTADOR", nullptr, nullptr, "K"},
    {"sdsDescricao", "select * from VEI_DESCRICAO_PADRAO where EMPRESA = :Empresa order by DESCRICAO_PADRAO",
     "EMPRESA,DESCRICAO_PADRAO", nullptr, nullptr, "K"},
    {"sdsTaxa", "select * from VEI_TAXA where EMPRESA = :EMPRESA order by TAXA", "EMPRESA,TAXA", nullptr, nullptr, "K"},
    {"sdsTaxaCapa", "select * from VEI_TAXA_CAPA where EMPRESA = :EMPRESA order by CODIGO", "EMPRESA,CODIGO", nullptr,
     nullptr, "K"},
    {"sdsTaxaPrazo",
     "select * from VEI_TAXA_PRAZO where EMPRESA = :EMPRESA and CODIGO = :CODIGO and TABELA_RETORNO = :TABELA_RETORNO "
     "order by PRAZO",
     "EMPRESA,CODIGO,TABELA_RETORNO,PRAZO", nullptr, nullptr, "K"},
    {"sdsTaxaRetorno",
     "select * from VEI_TAXA_RETORNO where EMPRESA = :EMPRESA and CODIGO = :CODIGO order by TABELA_RETORNO",
     "EMPRESA,CODIGO,TABELA_RETORNO", nullptr, nullptr, "K"},
    {"sdsTaxaRevenda",
     "select VTR.*, GRE.RAZAO_SOCIAL from VEI_TAXA_REVENDA VTR join GER_REVENDA GRE on GRE.EMPRESA = VTR.EMPRESA "
     "and GRE.REVENDA = VTR.REVENDA where VTR.EMPRESA = :EMPRESA and VTR.CODIGO = :CODIGO order by VTR.EMPRESA, "
     "VTR.CODIGO, VTR.REVENDA",
     "EMPRESA,CODIGO,REVENDA", "RAZAO_SOCIAL", nullptr, "K"},
    {"sdsTaxaModelo",
     "select VTM.*, VMO.DES_MODELO from VEI_TAXA_MODELO VTM join VEI_MODELO VMO on VMO.EMPRESA = VTM.EMPRESA and "
     "VMO.MODELO = VTM.MODELO where VTM.EMPRESA = :EMPRESA and VTM.CODIGO = :CODIGO",
     "EMPRESA,CODIGO,MODELO", "DES_MODELO", nullptr, "K"},
    {"sdsModalidade", "select * from VEI_MODALIDADE where EMPRESA = :Empresa order by DESCRICAO",
     "EMPRESA,COD_MODALIDADE", nullptr, nullptr, "K"},
    {"sdsContaFI", "select * from VEI_CONTA_FI where EMPRESA = :Empresa order by DES_CONTA", "EMPRESA,CONTA", nullptr,
     nullptr, "K"},
    {"sdsParametroVeiculo", "select * from VEI_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = :REVENDA",
     "EMPRESA,REVENDA", nullptr, nullptr, "K"},
    {"sdsPlanilhaTipoBonus", "select * from VEI_PLANILHA_TIPOBONUS where EMPRESA = :Empresa order by COD_BONUS",
     "EMPRESA,COD_BONUS", nullptr, nullptr, "K"},
    {"sdsBonusUsuario",
     "select VBU.*, GUS.LOGIN from VEI_BONUS_USUARIO VBU join GER_USUARIO GUS on GUS.USUARIO = VBU.USUARIO where "
     "VBU.EMPRESA = :Empresa and VBU.BONUS = :Bonus order by GUS.LOGIN",
     "EMPRESA,BONUS,USUARIO", nullptr, "LOGIN", "K"},
    {"sdsSubsidio", "select * from VEI_SUBSIDIO where EMPRESA = :Empresa order by SUBSIDIO", "EMPRESA,SUBSIDIO", nullptr,
     nullptr, "K"},
    {"sdsSubsidioPeriodo",
     "select * from VEI_SUBSIDIO_PERIODO where EMPRESA = :Empresa and SUBSIDIO = :Subsidio order by PERIODO",
     "EMPRESA,SUBSIDIO,PERIODO", nullptr, nullptr, "K"},
    {"sdsComponenteAval", "select * from VEI_COMPONENTE_AVAL where EMPRESA = :Empresa order by COMPONENTE_AVAL",
     "EMPRESA,COMPONENTE_AVAL", nullptr, nullptr, "K"},
    {"sdsOpcionalAval", "select * from VEI_OPCIONAL_AVAL where EMPRESA = :Empresa order by OPCIONAL_AVAL",
     "EMPRESA,OPCIONAL_AVAL", nullptr, nullptr, "K"},
    {"sdsAvaliacao", "select * from VEI_AVALIACAO where EMPRESA = 0", "EMPRESA,AVALIACAO", nullptr, nullptr, "KC"},
    {"sdsAvaliacaoServ",
     "select * from VEI_AVALIACAO_SERV where EMPRESA = :Empresa and AVALIACAO = :Avaliacao order by SEQUENCIA",
     "EMPRESA,AVALIACAO,SEQUENCIA", nullptr, nullptr, "K"},
    {"sdsAvaliacaoOpc",
     "select * from VEI_AVALIACAO_OPC where EMPRESA = :Empresa and AVALIACAO = :Avaliacao order by OPCIONAL_AVAL",
     "EMPRESA,AVALIACAO,OPCIONAL_AVAL", nullptr, nullptr, "K"},
    {"sdsConAvaliacaoOpc",
     "select * from VEI_AVALIACAO_OPC where EMPRESA = :Empresa and AVALIACAO = :Avaliacao and OPCIONAL_AVAL = "
     ":Opcional order by OPCIONAL_AVAL",
     "EMPRESA,AVALIACAO,OPCIONAL_AVAL", nullptr, nullptr, "K"},
    {"sdsAvaliacaoComp",
     "select * from VEI_AVALIACAO_COMP where EMPRESA = :Empresa and AVALIACAO = :Avaliacao order by COMPONETE_AVAL",
     "EMPRESA,AVALIACAO,COMPONETE_AVAL", nullptr, nullptr, "K"},
    {"sdsConAvaliacaoComp",
     "select * from VEI_AVALIACAO_COMP where EMPRESA = :Empresa and AVALIACAO = :Avaliacao and COMPONETE_AVAL = "
     ":Componente order by COMPONETE_AVAL",
     "EMPRESA,AVALIACAO,COMPONETE_AVAL", nullptr, nullptr, "K"},
    {"sdsValorMercado", "select EMPRESA from VEI_VALOR_MERCADO where EMPRESA = -1", "EMPRESA,MARCA,MODELO,ANO,PORTAS",
     nullptr, nullptr, "KC"},
    {"sdsVeiculo,sdsVeiculo2,sdsCompraVeiculo,sdsMntVeiculo,sdsMntVeiculoECommerce",
     "select * from VEI_VEICULO where EMPRESA = 0", "EMPRESA,VEICULO", nullptr, nullptr, "KCN"},
    {"sdsMntVeiculoECommerceEnvio",
     "select NEE.*, case when NEE.PRECO_ATUALIZADO_NDI = 'S' then 'Sim' else 'Não' end ATUALIZADO_NDI, case NEE.TIPO "
     "when 1 then 'Físico' when 2 then 'Trânsito' when 3 then 'Devolução' else cast(NEE.TIPO as varchar(20)) end "
     "TIPO_ESTOQUE, case NEE.DISPONIVEL when 1 then 'Sim' when 0 then 'Não' else cast(NEE.DISPONIVEL as varchar(20)) "
     "end DISP_VENDA, case NEE.TIPO_RESERVA when 1 then 'Venda Ecom' when 2 then 'Bloqueio Manual Ecom' when 3 then "
     "'Venda Showroom' when 99 then 'Outros' else cast(NEE.TIPO_RESERVA as varchar(20)) end TIPO_RESERVA_DESC from "
     "NIS_ECOMMERCE_ESTOQUE NEE where NEE.EMPRESA = :EMPRESA and NEE.CHASSI = :CHASSI and NEE.VEICULO = :VEICULO",
     "EMPRESA,VEICULO", "ATUALIZADO_NDI,TIPO_ESTOQUE,DISP_VENDA,TIPO_RESERVA_DESC", nullptr, "KCN"},
    {"sdsDespesaVeic", "select * from VEI_DESPESA_VEICULO where EMPRESA = -1 order by EMPRESA, VEICULO", "*",
     "REVENDA_ORIGEM,LOCALIZACAO,ACEITA_LANCAMENTO,DES_MODELO", nullptr, "KC"},
    {"sdsListaNegraVei", "select * from VEI_LISTA_NEGRA where EMPRESA = -1", "EMPRESA,CHASSI", nullptr, nullptr, "KC"},
    {"sdsLocalizacao", "select * from VEI_LOCALIZACAO where LOCALIZACAO is not null", "LOCALIZACAO", nullptr, nullptr,
     "K"},
    {"sdsSite",
     "select VVS.EMPRESA, VVS.VEICULO, VVS.DATA_HORA, GUS.USUARIO, VVS.OBSERVACAO, VVS.EXIBE_CARCLICK, GUS.NOME, case "
     "when VVS.EXIBE_CARCLICK = 'S' then 'Sim' else 'Não' end EXIBE from VWB_VEIC_SITECARCLICK VVS left outer join "
     "GER_USUARIO GUS on GUS.USUARIO = VVS.USUARIO where VVS.EMPRESA = :EMPRESA and VVS.VEICULO = :VEICULO",
     "EMPRESA,VEICULO,DATA_HORA", "NOME,EXIBE", nullptr, "KCQ"},
    {"sdsTipoReserva", "select * from VEI_TIPO_RESERVA where EMPRESA = :Empresa order by TIPO_RESERVA",
     "EMPRESA,TIPO_RESERVA", nullptr, nullptr, "K"},
    {"sdsTipoReservaU",
     "select VTU.*, GUS.LOGIN from VEI_TIPO_RESERVA_USUARIO VTU join GER_USUARIO GUS on GUS.USUARIO = VTU.USUARIO "
     "where VTU.EMPRESA = :Empresa and VTU.TIPO_RESERVA = :Tipo order by GUS.LOGIN",
     "EMPRESA,TIPO_RESERVA,USUARIO", nullptr, "LOGIN", "K"},
    {"sdsTipoRetorno", "select * from VEI_TIPO_RETORNO where EMPRESA = :Empresa order by TIPO_RETORNO",
     "EMPRESA,TIPO_RETORNO", nullptr, nullptr, "K"},
    {"sdsTipoRetornoU",
     "select VTU.*, GUS.LOGIN from VEI_TIPO_RETORNO_USUARIO VTU join GER_USUARIO GUS on GUS.USUARIO = VTU.USUARIO "
     "where VTU.EMPRESA = :Empresa and VTU.TIPO_RETORNO = :Tipo order by GUS.LOGIN",
     "EMPRESA,TIPO_RETORNO,USUARIO", nullptr, "LOGIN", "K"},
    {"sdsRetDespachante", RETORNO_SEL "'D'", RETORNO_CHAVES, nullptr, nullptr, "K"},
    {"sdsRetSeguradora", RETORNO_SEL "'S'", RETORNO_CHAVES, nullptr, nullptr, "K"},
    {"sdsRetFinanceira", RETORNO_SEL "'F'", RETORNO_CHAVES, nullptr, nullptr, "K"},
    {"sdsRevalidacao", nullptr, "EMPRESA,REVENDA,CODIGO_SERIE", nullptr, nullptr, "KCQ"},
    {"sdsRecibo", "select * from FIN_RECIBO where EMPRESA = :Empresa and REVENDA = :Revenda and RECIBO = :Recibo",
     "EMPRESA,REVENDA,RECIBO", nullptr, nullptr, "K"},
    {"sdsTitulo",
     "select * from FIN_TITULO where EMPRESA = :Empresa and REVENDA = :Revenda and TITULO = :Titulo and CLIENTE = "
     ":Cliente and TIPO = :Tipo",
     "EMPRESA,REVENDA,TITULO,DUPLICATA,CLIENTE,TIPO", nullptr, nullptr, "K"},
    {"sdsBanco", "select * from FIN_BANCO where EMPRESA = :Empresa and REVENDA = :Revenda and BANCO = :Banco",
     "EMPRESA,REVENDA,BANCO", nullptr, nullptr, "K"},
    {"sdsSelDadosCliente", "select * from FAT_CLIENTE where CLIENTE = :Cliente", "CLIENTE", nullptr, nullptr, "K"},

    // ---- Registers without key marking (written back by all their columns unless "K") ----
    {"sdsBonus", "select * from VEI_BONUS where EMPRESA = :Empresa order by MODELO", nullptr, nullptr, nullptr, "CQ"},
    {"sdsAtestadoAvaliacao", "select * from VEI_ATESTADO_AVAL where EMPRESA = :Empresa order by CODIGO", nullptr,
     nullptr, nullptr, ""},
    {"sdsAvaliacaoAtestado",
     "select * from VEI_AVALIACAO_ATEST where EMPRESA = :Empresa and AVALIACAO = :Avaliacao order by CODIGO", nullptr,
     nullptr, nullptr, ""},
    {"sdsAcabamento", "select * from VEI_ACABAMENTO where EMPRESA = :Empresa order by ACABAMENTO", nullptr, nullptr,
     nullptr, ""},
    {"sdsListaVerificacao",
     "select * from VEI_LISTA_VERIFICACAO where EMPRESA = :EMPRESA and REVENDA = :REVENDA order by LISTA_VERIFICACAO",
     nullptr, nullptr, nullptr, ""},
    {"sdsListaVerificacaoItem",
     "select * from VEI_LISTA_VERIFICACAO_ITEM where EMPRESA = :Empresa and REVENDA = :REVENDA and LISTA_VERIFICACAO = "
     ":LISTA_VERIFICACAO order by ORDEM",
     nullptr, nullptr, nullptr, ""},
    {"sdsVeiculoTransf",
     "select * from FAT_MOVIMENTO_VEICULO where EMPRESA = :Empresa and REVENDA = :Revenda and NUMERO_NOTA_FISCAL = "
     ":Nota and SERIE_NOTA_FISCAL = :Serie and CONTADOR = :Contador and TIPO_TRANSACAO = :Tipo",
     nullptr, nullptr, nullptr, ""},
    {"sdsFormaPagto",
     "select * from OFI_FORMA_PAGAMENTO where EMPRESA = :empresa and REVENDA = :revenda and CONTATO = :contato", nullptr,
     nullptr, nullptr, ""},
    {"sdsCategoriaOs",
     "select * from OFI_CATEGORIA_OS where EMPRESA = :empresa and REVENDA = :revenda order by DES_CATEGORIA", nullptr,
     nullptr, nullptr, ""},
    {"sdsConsDepartamento",
     "select DEPARTAMENTO, NOME, IDENTIFICACAO from GER_DEPARTAMENTO where EMPRESA = :EMPRESA and REVENDA = :REVENDA "
     "order by DEPARTAMENTO",
     nullptr, nullptr, nullptr, ""},
    {"sdsSeguimento", "select * from OFI_SEGUIMENTO", nullptr, nullptr, nullptr, ""},
    {"sdsTransacaoVenda",
     "select TIPO_TRANSACAO, DES_TIPO_TRANSACAO, UTILIZA_VEICULOS from FAT_TIPO_TRANSACAO where TIPO_TRANSACAO is not "
     "null and TIPO = 'S' and SUBTIPO_TRANSACAO = 'N' order by DES_TIPO_TRANSACAO",
     nullptr, nullptr, nullptr, ""},
    {"sdsPropostaDoc",
     "select DOCUMENTO, DESCRICAO from GER_DOCUMENTO where EMPRESA = :EMPRESA and TIPO = 'V' order by DESCRICAO",
     nullptr, nullptr, nullptr, "K"},
    {"sdsConTipoReservaU",
     "select VTR.EMPRESA, VTR.TIPO_RESERVA, VTU.USUARIO from VEI_TIPO_RESERVA VTR join VEI_TIPO_RESERVA_USUARIO VTU on "
     "VTU.EMPRESA = VTR.EMPRESA and VTU.TIPO_RESERVA = VTR.TIPO_RESERVA where VTR.EMPRESA = :Empresa and "
     "VTR.TIPO_RESERVA = :Tipo and VTU.USUARIO = :Usuario",
     nullptr, nullptr, nullptr, "K"},
    {"sdsBuscaSituacaoProposta",
     "select VPR.SITUACAO, (select count(*) from FAT_FRENTE_CAIXA FFC where FFC.EMPRESA = VPR.EMPRESA and FFC.REVENDA "
     "= VPR.REVENDA and FFC.CONTATO = VPR.CONTATO and FFC.SITUACAO = 'P') FRENTE_CAIXA from VEI_PROPOSTA VPR where "
     "VPR.EMPRESA = :Empresa and VPR.REVENDA = :Revenda and VPR.PROPOSTA = :Proposta",
     nullptr, nullptr, nullptr, "C"},
    {"sdsConOS",
     "select OOS.*, FVE.NOME NOME_VENDEDOR from OFI_ORDEM_SERVICO OOS join FAT_VENDEDOR FVE on FVE.EMPRESA = "
     "OOS.EMPRESA and FVE.REVENDA = OOS.REVENDA and FVE.VENDEDOR = OOS.VENDEDOR where OOS.SITUACAO_OS in (0, 1) and "
     "OOS.CONTATO in (select OAT.CONTATO from OFI_ATENDIMENTO OAT where OAT.EMPRESA = :Empresa and OAT.REVENDA = "
     ":Revenda and OAT.CHASSI = :Chassi)",
     nullptr, nullptr, nullptr, "C"},
    {"sdsConFinanceira", "select * from FAT_FINANCEIRA where 1 = 0", nullptr, nullptr, nullptr, "C"},
    {"sdsNotaTransf", "select * from FAT_MOVIMENTO_CAPA where 1 = 0", nullptr, nullptr, nullptr, "C"},
    {"sdsOutrasDesp", "select * from VEI_DESPESA_VEICULO where 1 = 0", nullptr, nullptr, nullptr, "C"},
    {"sdsConAvaliacao", "select * from VEI_AVALIACAO where 1 = 0", nullptr, nullptr, nullptr, "C"},
    {"sdsAplicacao,sdsAux,sdsRelVendaVei,sdsCondPagto", nullptr, nullptr, nullptr, nullptr, "CQ"},
    {"sdsConCliente,sdsAuxVeiculo,sdsAuxReserva,sdsSelEmpresa,sdsAuxiliarFormulario", nullptr, nullptr, nullptr,
     nullptr, "C"},

    // ---- The server operations' own datasets (no provider) ----
    {"sdsConsultaLoc,sdsConVeiculoLoc,sdsBuscaVeiculos,sdsConsultaLoc1,sdsAuxiliar,sdsConsulta", nullptr, nullptr,
     nullptr, nullptr, "-"},
};

// Splits a comma list of the table into names: "EMPRESA,COR" gives EMPRESA and COR. A null pointer
// gives an empty list, so the callers can loop over an absent column list without testing it
// first.
QStringList ListaVeiculo(const char* t) {
  return t ? QString::fromLatin1(t).split(QLatin1Char(','), Qt::SkipEmptyParts) : QStringList();
}

}  // namespace

// Works from the table alone, with no instance of the module, so the names can be asked for before
// one is created. The result is right only while this loop and CriaCadastros follow the same two
// rules: which rows get a provider, and how its name is made. Change both together.
QStringList TdmVeiculoServer::NomesProvedores() {
  QStringList nomes;
  for (const TDefinicaoVeiculo& d : kDefinicoesVeiculo) {
    // These rows get a dataset but no provider in CriaCadastros, so listing them would promise a
    // name that FindComponent could not find.
    if (QLatin1String(d.Opcoes) == QLatin1String("-")) continue;
    // Replaces the first three characters: "sdsCor" becomes "dspCor". A row with several datasets
    // adds one name for each, so "sdsFormulaCusteio,sdsFormulaCusteio2" adds dspFormulaCusteio and
    // dspFormulaCusteio2.
    for (const QString& sds : ListaVeiculo(d.Sds)) nomes << QStringLiteral("dsp") + sds.mid(3);
  }
  return nomes;
}

// Makes one pass over the table and, for each dataset name, creates the dataset, then its
// provider, then the handler that marks the keys. Nothing is opened here. The marking waits for
// AfterOpen because it works on the fields of a result, and a statement sent by the client can
// change which fields those are. The constructor must call this before it fills its dataset
// members and before DataModuleCreate binds the datasets to the connection.
void TdmVeiculoServer::CriaCadastros() {
  for (const TDefinicaoVeiculo& d : kDefinicoesVeiculo) {
    const QString opcoes = QString::fromLatin1(d.Opcoes);
    // The three lists are split once per row, since all datasets of the row share them.
    const QStringList chaves = ListaVeiculo(d.Chaves);
    const QStringList semPapel = ListaVeiculo(d.SemPapel);
    const QStringList semPapelObrig = ListaVeiculo(d.SemPapelObrig);
    for (const QString& nome : ListaVeiculo(d.Sds)) {
      // Giving the module as owner makes the dataset one of its components. FindComponent,
      // FechaSds and the closing loop of DSServerModuleDestroy reach it that way, so a dataset
      // created without the owner would be missed by all of them.
      auto* ds = new TSQLDataSet(this);
      ds->SetName(nome);
      // A row without a text leaves the dataset with no statement, and it needs one before it can
      // be opened.
      if (d.Comando) ds->SetCommandText(QString::fromUtf8(d.Comando));
      if (opcoes != QLatin1String("-")) {
        // The provider follows the same naming rule as NomesProvedores and reads from the dataset
        // just created, so every dataset of a shared row has a provider to itself.
        TDataSetProvider* p = TdmGeralServer::CriaProvedor(this, QStringLiteral("dsp") + nome.mid(3), ds, opcoes);
        // The two flags are added to the options that CriaProvedor has set; assigning them alone
        // would wipe those out. Changes to existing rows still pass: through dspVeiculo, whose row
        // has "KCN", a vehicle can be altered but neither inserted nor deleted.
        if (opcoes.contains(QLatin1Char('N'))) p->SetOptions(p->Options() | poDisableInserts | poDisableDeletes);
      }
      // A dataset without key columns gets no handler, so its fields keep the flags they come
      // with. A "*" is a list of one entry and does get the handler. The lambda copies the lists
      // because these locals are gone by the time a dataset opens, and it runs again at each later
      // open.
      if (!chaves.isEmpty())
        ds->AfterOpen = [this, chaves, semPapel, semPapelObrig](TDataSet& s) {
          MarcaChaves(s, chaves, semPapel, semPapelObrig);
        };
    }
  }
  // The lookup result is used directly, so the table must keep a dataset of exactly this name.
  auto* pacote = FindComponentAs<TSQLDataSet>(QStringLiteral("sdsOpcionalPacote"));
  // This is the register selected by Empresa, Pacote and Modelo together, and the handler deals
  // with those three parameters by name.
  pacote->BeforeOpen = [this](TDataSet& s) { sdsOpcionalPacoteBeforeOpen(s); };
}

// Setting the flags replaces whatever a field had, including a where or key role from before. Used
// by itself, this leaves an update no column to find its row by. MarcaChaves depends on that clean
// start and then gives the locating role back to the key columns.
void TdmVeiculoServer::sdsPadraoAfterOpen(TDataSet& DataSet) {
  for (TField* f : DataSet.Fields()) f->SetProviderFlags(pfInUpdate);
}

// Runs in steps where a later one overrides an earlier one, so their order must stay: all columns
// written, then the keys, then the columns without a role. For sdsModeloMarca every field first
// gets pfInUpdate, EMPRESA and MODELO then also get pfInWhere and pfInKey, and MARCA, which comes
// from the joined VEI_FAMILIA, ends with 0 and not required. An update thus sets columns of
// VEI_MODELO and finds the row by company and model.
void TdmVeiculoServer::MarcaChaves(TDataSet& DataSet, const QStringList& Chaves, const QStringList& SemPapel,
                                   const QStringList& SemPapelObrigatorio) {
  sdsPadraoAfterOpen(DataSet);
  // The star counts only as the sole entry; next to other names it would be looked up as a column
  // called "*".
  const bool todas = Chaves.size() == 1 && Chaves.first() == QLatin1String("*");
  if (todas) {
    // sdsDespesaVeic uses this. Its provider has the K option and so locates by key columns, which
    // is why each field needs pfInKey here: the row is then found by comparing all the columns
    // that keep the role.
    for (TField* f : DataSet.Fields()) f->SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
  } else {
    // A key that the current result lacks is skipped. The design-time text of sdsValorMercado
    // returns EMPRESA alone, so of its five keys only that one is marked; MARCA, MODELO, ANO and
    // PORTAS get their role once a statement returns them.
    for (const QString& n : Chaves)
      if (TField* f = DataSet.FindField(n)) f->SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
  }
  // Must come after the keys. Under "*" the fields named here have just been given all three
  // roles, and this step takes them away again, for example from DES_MODELO in sdsDespesaVeic.
  // Done earlier, it would be undone.
  for (const QString& n : SemPapel)
    if (TField* f = DataSet.FindField(n)) {
      // Zero clears the written, where and key roles at once, so the column appears neither among
      // the values set nor in the search for the row.
      f->SetProviderFlags(0);
      // A joined or computed column has no value in a newly added row, and a required flag left on
      // it could keep that row from being posted.
      f->SetRequired(false);
    }
  // Takes away the roles but, unlike the loop above, does not touch the required flag. A name
  // absent from the result is passed over here too.
  for (const QString& n : SemPapelObrigatorio)
    if (TField* f = DataSet.FindField(n)) f->SetProviderFlags(0);
}

// Each parameter is tested by itself and a filled one is left alone: with Empresa 1, Pacote null
// and Modelo filled, only Pacote changes and the query looks for package -1. The empty result
// rests on no record using -1 as a code. The -1 stays in the parameter after the open, so a later
// open finds it no longer null until the caller binds a new value.
void TdmVeiculoServer::sdsOpcionalPacoteBeforeOpen(TDataSet& DataSet) {
  // The cast is not checked, so attach this handler to a TSQLDataSet only, as CriaCadastros does.
  auto& sds = static_cast<TSQLDataSet&>(DataSet);
  // A statement that lacks one of these parameters is accepted: the missing name is skipped and
  // the others are still handled.
  for (const char* nome : {"Empresa", "Pacote", "Modelo"})
    if (TParam* p = sds.Params().FindParam(QLatin1String(nome)); p && p->IsNull()) p->SetAsInteger(-1);
}
