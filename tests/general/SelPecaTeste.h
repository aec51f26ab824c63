#pragma once
// The parts picker list's command as a picker form sets it: every column of the list's shape, for
// the company's parts priced in a dealership (and the extra condition given), in part order.
#include <QString>

inline QString ComandoSelPeca(int empresa, int revenda, const QString& condicao = QString()) {
  return QStringLiteral(
             "select PIE.ITEM_ESTOQUE, PIE.ITEM_ESTOQUE_PUB, PIE.ITEM_EDICAO, PIE.DES_ITEM_ESTOQUE, "
             "PIE.GRUPO_DESCONTO, PIE.ITEM_ESTOQUE_SUBSTITUTO, PIE.UNIDADE_MEDIDA, PIE.UTILIZACAO_ITEM, "
             "PIE.PRECO_PUBLICO_ATUAL as PRECO, PIE.PRECO_GARANTIA, PIE.PRECO_A_VISTA, PIE.GRUPO, PIE.ALIQUOTA_IPI, "
             "PGD.PCT_DESCONTO_VENDA, PGD.PCT_DESCONTO, PIE.PRECO_ALTERNATIVO, PIE.CODIGO_TRIBUTACAO_S, "
             "'N' as TEM_PROMOCAO, cast(0 as numeric(5,2)) as MVA, cast(0 as double precision) as DISPONIVEL, "
             "cast(0 as double precision) as PRECO_ACRESCIMO_PARTILHA, cast(0 as double precision) as "
             "QTD_PERTENCE_TERCEIROS, cast(0 as double precision) as QTD_CLIENTE_CWS, cast(0 as double precision) as "
             "QTD_ESTOQUE_PADRAO, cast(null as varchar(24)) as ITEM_PUB_REFERENCIADO, "
             "case when PIE.DRT_MBB = 'S' then 'Sim' else 'Não' end as DRT_MBB, PIE.SITUACAO, PIE.ORIGEM_PECA "
             "from PEC_ITEM_ESTOQUE PIE "
             "left join PEC_GRUPO_DESCONTO PGD on PGD.EMPRESA = PIE.EMPRESA and PGD.GRUPO_DESCONTO = "
             "PIE.GRUPO_DESCONTO "
             "join PEC_ITEM_REVENDA PIR on PIR.EMPRESA = PIE.EMPRESA and PIR.ITEM_ESTOQUE = PIE.ITEM_ESTOQUE "
             "where PIE.EMPRESA = %1 and PIR.REVENDA = %2%3 order by PIE.ITEM_ESTOQUE")
      .arg(empresa)
      .arg(revenda)
      .arg(condicao.isEmpty() ? QString() : QStringLiteral(" and ") + condicao);
}
