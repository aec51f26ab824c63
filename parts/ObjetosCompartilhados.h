#pragma once
// Plain objects shared by the parts routines and the stations that talk to them in JSON: each
// field is a JSON member of the same name and case.
#include <QJsonObject>
#include <QList>
#include <QString>

// One line of a wholesale conference, as the conference station sends it back.
struct TItemConferencia {
  int Ordem = 0;            // ORDEM of the invoice line
  int ItemEstoque = 0;      // item of the invoice line
  int ItemEstoqueSub = 0;   // item whose conference quantity is lowered (the line's or its substitute)
  double QtdConferencia = 0;  // quantity that was to be conferred
  double Quantidade = 0;      // quantity of the invoice line
  double QtdConferida = 0;    // quantity counted
  QString Conferido;          // "S"/"N": the line was already conferred
  QString Conferencia;        // "S"/"N": the line is in conference
  int NumeroNotaFiscal = 0;
  QString SerieNotaFiscal;
  QString TipoTransacao;
  int Contador = 0;
  QString Pedido;             // order of the line ("null" or empty: none)
  bool SemQuantidade = false; // nothing of the line was found

  QJsonObject ToJson() const;
  // A member of the wrong kind raises Exception naming it; a missing member keeps its default.
  static TItemConferencia FromJson(const QJsonObject& o);
};
using TItensConferencia = QList<TItemConferencia>;

// Reads a JSON array of conference lines. Anything else (bad JSON, not an array, an element that
// is not an object, a member of the wrong kind) raises Exception "Marshalling error: " followed by
// the reason.
TItensConferencia LeItensConferencia(const QString& Json);
QString EscreveItensConferencia(const TItensConferencia& Itens);
