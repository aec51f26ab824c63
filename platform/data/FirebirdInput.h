#pragma once
// The input message of a prepared Firebird statement: the bound values laid out as the engine
// reads them. Each value goes in the kind the engine converts best from (a number as a number, a
// date as a date, anything else as text for the engine to convert by its own rules), else in the
// parameter's described kind.
// The layout is kept and used again while the values keep their kinds and lengths (a statement
// run once per row binds values of the same shape every time): then only the values are written.

#include <QVariantList>
#include <vector>

namespace Firebird {
class IAttachment;
class IMessageMetadata;
class ITransaction;
}  // namespace Firebird

class TFirebirdInput {
 public:
  TFirebirdInput() = default;
  ~TFirebirdInput();
  TFirebirdInput(const TFirebirdInput&) = delete;
  TFirebirdInput& operator=(const TFirebirdInput&) = delete;

  // The statement's described parameters (not owned; nullptr: the statement is gone). Drops the
  // kept layout. Raises FbException.
  void SetDescribed(Firebird::IMessageMetadata* Described);
  unsigned Count() const { return static_cast<unsigned>(FDesc.size()); }

  // The message of Values (one per parameter) in Buffer, and its layout, which belongs to this
  // object and stays valid until the next Build or SetDescribed. Text blobs are created in Tra.
  // Raises FbException (engine) or QSqlError (a value that cannot be bound).
  Firebird::IMessageMetadata* Build(const QVariantList& Values, Firebird::IAttachment* Att,
                                    Firebird::ITransaction* Tra, std::vector<unsigned char>& Buffer);

 private:
  enum class TKind { Null, Text, Int64, Double, Date, Time, Timestamp, Blob, Boolean };
  struct TParam {  // as described
    unsigned Type = 0;
    int Scale = 0;
    int SubType = 0;
    unsigned CharSet = 0;
  };
  struct TShape {  // as given to the layout (the described one's where not Set*)
    unsigned Type = 0;
    unsigned Length = 0;
    int Scale = 0;
    unsigned CharSet = 0;
    bool SetLength = false, SetScale = false, SetCharSet = false;
    bool operator==(const TShape&) const = default;
  };

  void Layout();
  void Release();

  Firebird::IMessageMetadata* FDescribed = nullptr;
  std::vector<TParam> FDesc;
  Firebird::IMessageMetadata* FLayout = nullptr;  // owned
  std::vector<TShape> FShape;                      // of FLayout
  std::vector<unsigned> FOffsets, FNullOffsets;
  unsigned FLength = 0;
  // Of the values being built (kept to spare their allocation on every run).
  std::vector<TShape> FNew;
  std::vector<TKind> FKinds;
  std::vector<QByteArray> FTexts;
  std::vector<qint64> FInts;
};
