#pragma once
// Helpers of the NF-e binding tests: the canonical form of a subtree, validation against the
// official schema packages, and the reference data folder.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "nfe/bindings/XMLDoc.h"

// Inclusive canonical XML 1.0 (without comments) of the element and its descendants, as a
// signature over it sees them.
QByteArray CanonicalForm(const IXMLNode& element);
// The errors of validating the text against the schema file; empty when it is valid.
QStringList SchemaErrors(const QByteArray& xml, const QString& schemaFile);
// A path under the reference data (official schemas and published samples); empty when the
// folder is not there.
QString Refdata(const QString& relative);
QByteArray ReadFile(const QString& path);
