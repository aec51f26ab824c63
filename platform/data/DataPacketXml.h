#pragma once
// The client-dataset XML packet written to a device a block of rows at a time, so that a large
// dataset's file never needs its whole text in memory (the bytes are those of ToXml), and a packet
// file read a row at a time, so that neither does its reading.
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVector>
#include <memory>

#include "platform/data/FieldDef.h"

class QIODevice;
class TDataPacket;
class TFieldDefs;

// False when a write fails.
bool EscreveXmlPacote(const TDataPacket& Pacote, QIODevice& Dispositivo);

// The file of a dataset that is only ever written, built while its rows come instead of from a
// dataset holding them all: the packet's head at once, each row's bytes as it is added (to the
// file in blocks of about 1 MB), the end at Conclui, when the file takes its name (until then it
// is a temporary file beside it, dropped if Conclui never comes). The bytes are those SaveToFile
// writes for a client dataset of the same field definitions holding the same rows, unchanged.
class TArquivoPacoteXml {
 public:
  TArquivoPacoteXml(const QString& Arquivo, const TFieldDefs& Defs);
  ~TArquivoPacoteXml();
  TArquivoPacoteXml(const TArquivoPacoteXml&) = delete;
  TArquivoPacoteXml& operator=(const TArquivoPacoteXml&) = delete;

  // One row: a value per field definition, NULL an invalid QVariant, each of its field's kind.
  void AcrescentaLinha(const QVector<QVariant>& Valores);
  // One row given value by value, without a QVariant per value: IniciaLinha, one call per field in
  // the order of the definitions (Nulo for NULL; the fields after the last call are NULL), then
  // ConcluiLinha. The bytes are those AcrescentaLinha writes for the same values (QVariant of an
  // int/qlonglong, a double, a QString); a value of another kind than its field's is converted as
  // there. A value that does not convert raises, and none of the row is written.
  void IniciaLinha();
  void Nulo();
  void Inteiro(long long Valor);
  void Real(double Valor);
  void Texto(QStringView Valor);
  void Valor(const QVariant& Valor);
  void ConcluiLinha();
  int Linhas() const;
  // Writes the rest and gives the file its name; EInOutError when this or an earlier write (or the
  // file's creation) failed, with SaveToFile's messages; then no file takes the name.
  void Conclui();

 private:
  struct TDados;
  std::unique_ptr<TDados> d;
};

// A packet file read a row at a time, without its text or its rows held (the reading of FromXml,
// row by row): the field definitions first, then each current row (an unchanged, inserted or
// modified row's values; a deleted row and the first state of a modified one are skipped).
class TLeitorPacoteXml {
 public:
  // EInOutError when the file cannot be opened; EDatabaseError when it does not begin as a packet.
  explicit TLeitorPacoteXml(const QString& Arquivo);
  ~TLeitorPacoteXml();
  TLeitorPacoteXml(const TLeitorPacoteXml&) = delete;
  TLeitorPacoteXml& operator=(const TLeitorPacoteXml&) = delete;

  const TFieldDefs& Defs() const;
  // The position of a field in the rows' values; -1 when the file has none of that name.
  int IndiceDe(const QString& Campo) const;
  // The next row's values (one per field definition, NULL an invalid QVariant); false after the
  // last. EDatabaseError when the text is not such a packet (a file cut short among them).
  bool Proxima(QVector<QVariant>& Valores);

 private:
  struct TDados;
  std::unique_ptr<TDados> d;
};
