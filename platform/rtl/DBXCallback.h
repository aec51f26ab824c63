#pragma once
// The callback object server code receives to talk to the user: one synchronous call that
// takes a JSON value and answers one. Server methods take it as a plain pointer; the client
// side owns the object.

#include <QJsonValue>
#include <functional>

using TJSONValue = QJsonValue;
// The handler a callback object runs.
using TDSCallbackMethod = std::function<TJSONValue(const TJSONValue&)>;

class TDBXCallback {
 public:
  virtual ~TDBXCallback() = default;
  virtual TJSONValue Execute(const TJSONValue& Arg) = 0;
};
