/*
 * Cleans text and code values of an invoice item as they are stored, so the getters return the
 * adjusted form and not the caller's input.
 */
#include "nfe/Produto.h"

#include "util/QelTexto.h"
#include "util/QelUtils.h"

void TVeiculos::SetxCor(const QString& Valor) { FxCor = NormalizaTextoUnicode(Valor, {}, false); }

void TIcms::SetCST(const QString& Valor) { FCST = Valor.size() == 3 ? Valor : CompletaTexto(Valor, 2, true, u'0'); }

void TIPI::SetCST(const QString& Valor) { FCST = CompletaTexto(Valor, 2, true, u'0'); }

TProduto::TProduto() = default;

TProduto::~TProduto() = default;

void TProduto::SetcProd(const QString& Valor) { FcProd = NormalizaTextoUnicode(Valor, {}, false); }
void TProduto::SetxProd(const QString& Valor) { FxProd = NormalizaTextoUnicode(Valor, {}, false); }
// Longer codes are cut, "123456789" to "12345678"; shorter ones are kept as they are, without
// padding.
void TProduto::SetNCM(const QString& Valor) { FNCM = Valor.size() <= 8 ? Valor : Valor.left(8); }
void TProduto::SetxPed(const QString& Valor) { FxPed = NormalizaTextoUnicode(Valor, {}, false); }
void TProduto::SetinfAdProd(const QString& Valor) {
  FinfAdProd = NormalizaTextoUnicode(Valor, QStringLiteral(".,%"), false);
}
