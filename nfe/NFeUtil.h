#pragma once
// Document helpers of the NF-e services that stand apart from the object model.
#include <QString>

#include "platform/rtl/SysUtils.h"

// The B2B document of an NF-e (nfeProcB2B): the note's whole nfeProc element (or, without one,
// its NFe element) followed by the NFeB2B block with its iCab header and one prod per item
// (tpFornec "4" under automotivo for an automotive supplier). Empty when the XML holds neither
// element or cannot be read as an NF-e.
void MontaNfeProcB2B(const QString& Xml, bool FornecedorAutomotivo, QString& Resultado, TDateTime PrevisaoEntrega);
