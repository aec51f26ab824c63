#pragma once
// The document downloads (NF-e and CT-e distribution) of the general-functions server against the
// local authority: the authority for the suite, the dealership 1/2 of a CNPJ set up to download
// with its certificate, the documents the authority hands out, and the register's counts.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "SefazLocalTeste.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

// A published sample of the reference data.
inline QByteArray LeAmostraDistribuicao(const char* Nome) {
  QFile f(QStringLiteral(QUARN_REFDATA "/samples/") + QLatin1String(Nome));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << Nome;
  return f.readAll();
}

class DistribuicaoTeste : public FuncoesGeraisTeste {
 protected:
  static void SetUpTestSuite() { Sefaz = new TSefazLocalTeste(); }
  static void TearDownTestSuite() {
    delete Sefaz;
    Sefaz = nullptr;
  }

  // The dealership 1/2 of Cnpj, in the authority's test environment of SC, with its certificate.
  void PreparaRevenda(const QString& Cnpj) {
    Sefaz->Normal();
    apl->SetEmpresa(1);
    apl->SetRevenda(2);
    apl->SetCNPJ(Cnpj);
    apl->SetNfeAmbiente(2);
    apl->SetNfeCodigoUf(42);
    apl->SetNfeCertificado(QStringLiteral("1"));
    apl->SetPathCertificado(Sefaz->Certificado());
    apl->SetPasswordCertificado(Sefaz->Senha());
    db->Exec("UPDATE OR INSERT INTO GER_REVENDA (EMPRESA, REVENDA, NOME) VALUES (1, 2, 'FILIAL') MATCHING (EMPRESA, "
             "REVENDA)");
    ASSERT_TRUE(pastaDocs.isValid());
  }
  void TearDown() override {
    if (Sefaz) Sefaz->Controle(QStringLiteral("distribuicao=limpa"));
    FuncoesGeraisTeste::TearDown();
  }

  // The authority's control line that queues Xml (checked against Schema), written to Nome.
  QString Documento(const char* Schema, const QByteArray& Xml, const char* Nome) {
    const QString arq = pastaDocs.filePath(QLatin1String(Nome));
    QFile f(arq);
    f.open(QIODevice::WriteOnly);
    f.write(Xml);
    f.close();
    return QStringLiteral("documento=%1 %2\n").arg(QLatin1String(Schema), arq);
  }
  int Linhas() { return db->Count(QStringLiteral("FAT_NFE_DOWNLOAD")); }
  int Recebidos() { return db->Count(QStringLiteral("FAT_XMLNFE_RECEBIDO")); }

  inline static TSefazLocalTeste* Sefaz = nullptr;
  QTemporaryDir pastaDocs;
};
