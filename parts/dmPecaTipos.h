#pragma once
// Types of the parts client routines: the part read from a scanned code, and the request and
// reply bodies of the warehouse-system and parts-order web calls.
#include <QJsonObject>
#include <QString>
#include <vector>

#include "general/fiscal/CamposJSON.h"
#include "platform/rtl/SysUtils.h"

// A part read from a scanned code (GetItemEstoque): letter prefix, code and colour of a label, or
// the public code of a barcode, with the quantity the code stands for.
struct TItemEstoque {
  QString LETRA;
  QString COD_ITEM;
  QString COD_COR;
  double QUANTIDADE = 0;
  bool COM_LETRA = false;
  // LETRA (only with COM_LETRA) + COD_ITEM + COD_COR.
  QString ITEM_ESTOQUE_PUB() const { return (COM_LETRA ? LETRA : QString()) + COD_ITEM + COD_COR; }
};

// The new part sent to the warehouse system. AsJSON writes the members in the order below.
class TRequestNovoItem {
 public:
  QString NumeroCliente, Nome, CodigoProduto, DescricaoProduto, EstoqueSeguranca, Lote, EntradaEstoque, UnidadeMedida,
      NumeroCasasDecimais, Etiqueta, Zona, Altura, Largura, Profundidade, Peso, Volume, Marca;

  QString AsJSON(bool Ident = false, bool UniversalTime = false) const;
  QJsonObject AsJSONObject() const;
  void AssignFromJSON(const QString& JSON);
  void AssignFromJSON(const QJsonObject& JSON);

 private:
  static const std::vector<CamposJSON::TCampo<TRequestNovoItem>>& Campos();
};

// A parts order as the web API keeps it. The caller of VerificaSituacaoPedido owns the object.
class TPecPedidoModel {
 public:
  int Empresa = 0;
  int Revenda = 0;
  QString Pedido;
  QString Situacao;
  TDateTime DtaEmissao = 0;

  QString AsJSON(bool Ident = false, bool UniversalTime = false) const;
  QJsonObject AsJSONObject() const;
  void AssignFromJSON(const QString& JSON);
  void AssignFromJSON(const QJsonObject& JSON);
};
