// Notes of layouts 3.10 and 2.00 for the writer's tests: a sample note of each kind, the schema of
// each layout, the writing, the reading back and the comparison of a note with the one read back.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "nfe/NotaFiscalEletronica.h"

namespace EscritorV310V200Teste {

QString Esquema(TVersao v);
// Elements written with no text, but those the layouts define empty.
QStringList Vazios(const QString& Xml);

enum class TCaso { Venda, ST, Simples, Importacao, Veiculo, NFCe };
std::unique_ptr<TNotaFiscalEletronica> Nota(TVersao Versao, TCaso Caso);

struct TEscrita {
  bool Ok = false;
  QString Xml, Erro;
};
TEscrita Escreve(TNotaFiscalEletronica& n);
// The written text read back into a new note.
std::unique_ptr<TNotaFiscalEletronica> Relida(const QString& Xml);
// Every field that both the writer and the reader of the layout carry compared, o written, r read.
void ConfereLeitura(TNotaFiscalEletronica& o, TNotaFiscalEletronica& r, TVersao v);

}  // namespace EscritorV310V200Teste
