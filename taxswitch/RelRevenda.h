#pragma once
// The dealership row printed in the headers of the parts inventory reports and their CSV: the
// GER_REVENDA row of the company and dealership codes typed in the work form, read with the
// codes bound as parameters. Codes that are not whole numbers, a missing row or a failed read
// give an empty dataset (the reports then print blank names and CNPJ).

#include <QString>
#include <memory>

class TClientDataSet;

// colunas: the select list ("CNPJ, INSC_ESTADUAL, RAZAO_SOCIAL" or "*"). Never null.
// CNPJSoDigitos: the CNPJ is reduced to its digits, so that the reports' edit mask prints a CNPJ
// stored already punctuated ("12.345.678/0001-00") as it prints one stored bare.
std::unique_ptr<TClientDataSet> CarregaRevendaRelatorio(const QString& colunas, const QString& empresa,
                                                        const QString& revenda, bool CNPJSoDigitos = false);
// The text of a field of the dataset's current row; empty when the dataset has no row.
QString CampoRevenda(const TClientDataSet& cds, const QString& campo);
