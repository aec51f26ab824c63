#pragma once
// The client-dataset XML packet written to a device a block of rows at a time, so that a large
// dataset's file never needs its whole text in memory. The bytes are those of ToXml.
class QIODevice;
class TDataPacket;

// False when a write fails.
bool EscreveXmlPacote(const TDataPacket& Pacote, QIODevice& Dispositivo);
