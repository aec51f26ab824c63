#pragma once
// Price-column rewrite: a dealership may keep the four sale prices of a part in price tables
// (PEC_PARAMETRO names the table of each price, PEC_TABELA_PRECO_ITEM holds the prices). Every
// SQL text that reads the price columns of PEC_ITEM_ESTOQUE is rewritten so that each reference
// becomes a sub-select of the table price, falling back to the register's own column.
//
// Columns, in the order processed: PRECO_PUBLICO_ATUAL, PRECO_GARANTIA, PRECO_ALTERNATIVO,
// PRECO_A_VISTA. Columns after the last " GROUP BY" are never rewritten. A text rewritten
// once (it then reads PEC_TABELA_PRECO_ITEM ZZY) is left alone, so the rewrite is idempotent.

#include <QString>

// The rewritten text; the text unchanged when it does not qualify: it must contain
// " PEC_ITEM_ESTOQUE" (case-sensitive), hold no ":" parameter unless ForcaAjuste, and not
// already read PEC_TABELA_PRECO_ITEM as PTP or ZZY.
QString AjustaColunasPreco(const QString& SQL, int Revenda, bool ForcaAjuste);

// The replacement expression of one price column: the price of the item in the price table
// that dealership Revenda names for Coluna, else Alias.Coluna (PEC_ITEM_ESTOQUE.Coluna when
// Alias is empty), under the column's own name.
QString MontaSubSelectPreco(const QString& Coluna, const QString& Alias, int Revenda);
