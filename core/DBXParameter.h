#pragma once
// One parameter of a remote server-method call: its declared type and direction and its value,
// set by position before the call and read back by position after it. A null parameter stands
// for nil (an object, a stream) or an unassigned value.

#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <optional>

#include "platform/data/DataPacket.h"
#include "platform/data/Param.h"

enum TDBXParameterDirection { pdIn, pdOut, pdInOut, pdReturn };
enum TDBXDataType { dbxWideString, dbxInt32, dbxBoolean, dbxDouble, dbxVariant, dbxJSONValue, dbxStream, dbxTable };

// A stream value: nullopt is a null stream.
using TDBXStreamValue = std::optional<QByteArray>;

// What a dataset argument carries to the server: its name, command text and parameters and,
// for a client dataset that is open, its rows.
struct TDBXDataSetReader {
  QString Nome;
  QString CommandText;
  TParams Params;
  TDataPacket Dados;
  bool operator==(const TDBXDataSetReader&) const = default;
};

class TDBXParameter {
 public:
  TDBXParameter(TDBXDataType DataType, TDBXParameterDirection Direction) : FDataType(DataType), FDirection(Direction) {}

  TDBXDataType DataType() const { return FDataType; }
  TDBXParameterDirection Direction() const { return FDirection; }
  bool IsNull() const { return FNulo; }
  void SetNull();

  // Setters of another type than the declared one and getters of a value of another type raise
  // EDatabaseError; a null value reads as the empty text, 0, false, an invalid variant, a JSON
  // null, a null stream or an empty reader.
  void SetWideString(const QString& v);
  QString GetWideString() const;
  void SetInt32(int v);
  int GetInt32() const;
  void SetBoolean(bool v);
  bool GetBoolean() const;
  void SetDouble(double v);
  double GetDouble() const;
  void SetVariant(const QVariant& v);
  QVariant GetVariant() const;
  void SetJSONValue(const QJsonValue& v);  // a JSON null makes a null parameter
  QJsonValue GetJSONValue() const;
  void SetStream(const TDBXStreamValue& v);
  TDBXStreamValue GetStream() const;
  void SetDBXReader(const TDBXDataSetReader& v);
  TDBXDataSetReader GetDBXReader() const;

 private:
  void Confere(TDBXDataType tipo) const;

  TDBXDataType FDataType;
  TDBXParameterDirection FDirection;
  bool FNulo = true;
  QVariant FValor;
  QJsonValue FJson;
  TDBXDataSetReader FLeitor;
};
