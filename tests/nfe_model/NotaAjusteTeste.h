#pragma once
// An inventory-adjustment NF-e (layout 4.00) of the tax-regime switch, built through the object
// model: ICMS credit of parts, or of vehicles, brought from ICMS-ST to normal ICMS.

#include <memory>

#include "nfe/NotaFiscalEletronica.h"

enum class TTipoAjuste { taPecas, taVeiculos };

std::unique_ptr<TNotaFiscalEletronica> NotaAjuste(int Itens, int Numero, TTipoAjuste Tipo = TTipoAjuste::taPecas);

// The NFe text with a placeholder XML-DSig signature over the key's Id appended, so that it can
// be validated against the official schema packages without a certificate.
QString Assinado(const QString& Xml, const QString& Chave);
