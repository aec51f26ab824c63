#pragma once
// Reader of the JSON record-write request taken by the connection module's generic write:
//   {"tabela": "GER_EMPRESA", "where": "EMPRESA", "acao": "E", "dataset": [{"EMPRESA": 1, ...}, ...]}
// "where" (key field names separated by commas) and "acao" may be absent.

#include <QString>

class TClientDataSet;

// Tabela := "tabela"; Where := "where" or empty; Acao := "acao" or empty; DataSet := a new client
// dataset (owned by the caller) with one field per member name of the rows (in the order of the
// names, as the JSON object model keeps them) and one record per row, positioned on the first (closed, without
// fields, when there are no rows). Field types follow the values:
// texts ftString, whole numbers ftLargeint, other numbers ftFloat, true/false ftBoolean (a column
// mixing kinds becomes ftString; nested arrays and objects are kept as their JSON text).
// Raises EConvertError when the text is not such an object.
void LeJSONGravacao(const QString& JSON, TClientDataSet*& DataSet, QString& Tabela, QString& Acao, QString& Where);
