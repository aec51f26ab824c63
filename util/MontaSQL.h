#pragma once
// SQL text builders: condition texts that callers paste after WHERE or AND, built from lists
// of codes, of company and dealership pairs and of composite keys. Long lists are split into
// groups joined by OR (Oracle refuses IN lists of more than 1000 values).
//
// Values reach the SQL text only as numbers (optional sign, digits, optional decimal point) or
// as quoted literals that cannot leave their quotes: any other value is refused with an
// EConvertError that names it. Field names and operators come from the calling code.

#include <QString>
#include <QStringList>

// Condition "Campo in (values)" from a comma-separated list; one value gives "Campo = value";
// groups of QtdePorGrupo values joined by OR. An empty list leaves Resultado unchanged. With
// Aspas every value is quoted (quotes inside the values are dropped).
void MontaFiltroIn(const QString& Campo, const QString& Valores, int QtdePorGrupo, QString& Resultado, bool Aspas);

// The same with another list operator ("in", "not in"); groups are joined by "and" when the
// operator holds NOT (so NOT IN over several groups excludes every group), else by "or".
void MontaFiltroListaOperador(const QString& Campo, const QString& Valores, const QString& Operador, QString& Resultado,
                              bool Aspas, int QtdePorGrupo);

// Condition over composite keys: PCampos names the key fields separated by ";" (a field in
// double quotes is a text field); PLista holds the records separated by SeparadorRegistros and
// the values of one record separated by SeparadorCampos. Empty values become -1. PFormato, when
// given, holds one letter per field separated by ";" ("S" = text). Two fields without PFormato
// give "f1 = a and f2 in (...)" groups of at most 951 values.
QString MontaSQLChaveComposta(const QString& PLista, const QString& PCampos, const QString& SeparadorCampos,
                              const QString& SeparadorRegistros, const QString& PFormato);

// Condition over "empresa.revenda" pairs (for example "1.1,1.2,2.1"); an empty list counts as
// "0.0". Opcao 0: one condition per pair; 1: companies only ("in"); 2: per company, its
// dealerships "in" a list (a new group every 900 pairs).
QString MontaSQLEmpresaRevenda(const QString& PListaEmpresas, const QString& PCampoEmpresa,
                               const QString& PCampoRevenda, int Opcao);

// "((Campos[0] = w1 and Campos[1] = w2 ... ) or ( ...))" from comma-separated records whose
// values are separated by "."; empty text for an empty list.
QString MontaFiltroCamposValores(const QStringList& Campos, const QString& Valores);

// One value for an INSERT or UPDATE value list, followed by ",": "NULL," when empty; Tipo "A"
// text (quotes dropped) in quotes; "D" a date in the session's format written as the date
// literal of BancoDados; "F" a Brazilian-formatted number ("1.234,56" -> 1234.56); "N" a number
// as written. Raises EConvertError on a bad date or number.
QString FormataValorSQL(const QString& Valor, const QString& Tipo, const QString& BancoDados);

// The value checks the builders apply, for callers that paste a value themselves: the trimmed
// value when it is a number or a well-formed quoted literal, else EConvertError naming it.
QString ValidaValorSQL(const QString& Valor);
bool EhNumeroSQL(const QString& Valor);
// The same for a term that may also be a column reference of the caller's query ("COLUNA" or
// "ALIAS.COLUNA", plain identifiers): the trimmed term, else EConvertError naming it.
QString ValidaTermoSQL(const QString& Termo);
