#pragma once
// Reader and writer of the JSON record-write request taken by the connection modules' generic
// write:
//   {"tabela": "GER_EMPRESA", "where": "EMPRESA", "acao": "E", "dataset": [{"EMPRESA": 1, ...}, ...]}
// "where" (key field names separated by commas) and "acao" may be absent.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "platform/data/ClientDataSet.h"

class TField;

// Tabela := "tabela"; Where := "where" or empty; Acao := "acao" or empty; DataSet := a new client
// dataset (owned by the caller) filled by CarregaDataSetJSON (util/QelHTTP.h) from the rows: one
// field per member name of the rows (in the order of the names, as the JSON object model keeps
// them) and one record per row, positioned on the first (closed, without fields, when there are
// no rows). Field types follow the values: texts ftString, whole numbers ftLargeint, other
// numbers ftFloat, true/false ftBoolean (a column mixing kinds becomes ftString; nested arrays
// and objects are kept as their JSON text).
// Raises EConvertError when the text is not such an object.
void LeJSONGravacao(const QString& JSON, TClientDataSet*& DataSet, QString& Tabela, QString& Acao, QString& Where);

// Raises EDatabaseError "Nome de <Papel> inválido: [<Nome>]" unless Nome is a plain SQL
// identifier (the name goes into a statement's text).
void ValidaIdentificador(const QString& Nome, const QString& Papel);

// A write request read and checked, ready to be written.
struct TGravacaoJSON {
  std::unique_ptr<TClientDataSet> Linhas;  // the rows, as LeJSONGravacao reads them
  QString Tabela;
  QString Acao;        // "E" deletes the rows' records
  QStringList Chaves;  // key field names, trimmed

  // The fields of the rows that are key fields (names compared ignoring case), in the rows' order.
  std::vector<const TField*> CamposChave() const;
  // "select * from <Tabela> where  A = :A and B = :B" over CamposChave, or
  // "select * from <Tabela> where 1 = 0" when no field of the rows is a key field.
  QString ComandoSelecao() const;
};

// Reads JSON (LeJSONGravacao), checks the table name and the rows' field names
// (ValidaIdentificador) and takes the key fields from "where", else from ChavePrimaria(Tabela)
// (names separated by commas).
TGravacaoJSON PreparaGravacaoJSON(const QString& JSON, const std::function<QString(const QString&)>& ChavePrimaria);

// Writes every row of Gravacao through Destino, whose command is Gravacao.ComandoSelecao() and
// whose params are the key fields. For each row, with the program's short date format
// "yyyy-mm-dd" (separator "-") in force: each param takes the row's field of its name (a text
// that reads as a date and time after 10 days from the base date as that date and time) or is
// cleared without one; Destino is reopened; with Acao "E" the record found is deleted, otherwise
// the row's values are copied by name into the record found (appended when none) and posted;
// then LinhaGravada runs when given. Exceptions go to the caller, Destino left as it was then.
void GravaLinhasJSON(const TGravacaoJSON& Gravacao, TClientDataSet& Destino,
                     const std::function<void()>& LinhaGravada = {});
