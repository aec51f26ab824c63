#pragma once
// What the reader and the writer of the client-dataset XML packet share: its row states, the
// text of its dates and times, the escapes of its texts and the attribute names of its fields.
#include <QString>
#include <QStringView>

namespace PacoteXmlTexto {

// Row states of the XML packet.
inline constexpr int rsOriginal = 1;
inline constexpr int rsDeleted = 2;
inline constexpr int rsInserted = 4;
inline constexpr int rsModified = 8;

inline constexpr const char* kDateFormat = "yyyyMMdd";
inline constexpr const char* kTimeFormat = "hh:mm:sszzz";
inline constexpr const char* kDateTimeFormat = "yyyyMMddThh:mm:sszzz";

// Whether a text of the form _xHHHH_ starts at i (the escape of a character in a text value or a
// name; a "_" that starts such a text in a value is itself escaped).
bool IsHexEscapeAt(QStringView s, qsizetype i);

// Field names become ROW attribute names; characters XML names do not allow are written _xHHHH_.
QString AttributeName(const QString& field);

}  // namespace PacoteXmlTexto
