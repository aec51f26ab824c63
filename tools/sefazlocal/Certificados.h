#pragma once
// The test certificates of the local tax authority, made at start with the openssl tool in its
// state folder (never committed): a certificate authority, the server's certificate for
// 127.0.0.1 and localhost, and the dealership's A1 certificate as a PKCS#12 file.

#include <QString>

struct TCertificadosTeste {
  QString Ca;           // ca.pem
  QString ServidorPem;  // servidor.pem
  QString ServidorKey;  // servidor.key
  QString ClienteP12;   // cliente.p12
  QString ClientePem;   // cliente.pem (certificate only)
};

// Raises std::runtime_error with the tool's output when a step fails. CnpjCliente goes into
// the client certificate's subject; SenhaCliente protects cliente.p12.
TCertificadosTeste GeraCertificados(const QString& Pasta, const QString& CnpjCliente, const QString& SenhaCliente);
