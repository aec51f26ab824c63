#pragma once
// One row of the parts selection of the run: the part, its opening stock of the cut-over month
// and its dealership stock row.

#include <QString>

struct TPecaApuracao {
  int ItemEstoque = 0;     // internal code
  QString ItemEstoquePub;  // public code
  QString PosicaoFiscal;   // NCM
  QString DesItemEstoque;
  QString UnidadeMedida;
  QString ItemEdicao;
  int Grupo = 0;
  QString Marca;
  QString Categoria;
  QString DesGrupo;
  int CodigoTributacaoE = 0;
  int CodigoTributacaoS = 0;
  bool TemEstoqueInicial = false;  // the part has a PEC_ESTOQUEINICIAL row for the cut-over month
  double ValEstoque = 0;           // PEC_ESTOQUEINICIAL.VAL_ESTOQUE (0 when there is no row)
  double QtdContabil = 0;          // PEC_ESTOQUEINICIAL.QTD_CONTABIL
  double CusUltCompra = 0;
  double QtdUltCompra = 0;
  double PctMargemLucro = 0;
  int OrdemTransacao = 0;  // PEC_ITEM_REVENDA.ORDEM_TRANSACAO
  double PrecoPublicoAtual = 0;
  double PctPisImporta = 0;
  double PctCofinsImporta = 0;
};
