#pragma once
// The document downloads (NF-e and CT-e distribution) of the general-functions server against the
// local authority: the authority for the suite, the dealership 1/2 of a CNPJ set up to download
// with its certificate, the documents the authority hands out, and the register's counts.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "SefazLocalTeste.h"
#include "platform/rtl/DBXCallback.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

// A docZip's text: the bytes gzipped, then Base64.
inline QByteArray DocZipTeste(const QByteArray& Dados) {
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  QByteArray saida(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(Dados.size())) + 32), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Dados.constData()));
  z.avail_in = static_cast<uInt>(Dados.size());
  z.next_out = reinterpret_cast<Bytef*>(saida.data());
  z.avail_out = static_cast<uInt>(saida.size());
  deflate(&z, Z_FINISH);
  saida.resize(static_cast<qsizetype>(z.total_out));
  deflateEnd(&z);
  return saida.toBase64();
}

// The warnings a download sends through its message callback (answered false).
class TAvisosDistribuicao : public TDBXCallback {
 public:
  TJSONValue Execute(const TJSONValue& Arg) override {
    if (Arg.isString()) Mensagens << Arg.toString();
    return TJSONValue(false);
  }
  QStringList Mensagens;
};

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
  // The control line that queues the file's text as a docZip sent as it is.
  QString DocZipBruto(const char* Schema, const QByteArray& Texto, const char* Nome) {
    return Documento(Schema, Texto, Nome).replace(QStringLiteral("documento="), QStringLiteral("docZip="));
  }
  int Linhas() { return db->Count(QStringLiteral("FAT_NFE_DOWNLOAD")); }
  int Recebidos() { return db->Count(QStringLiteral("FAT_XMLNFE_RECEBIDO")); }

  inline static TSefazLocalTeste* Sefaz = nullptr;
  QTemporaryDir pastaDocs;
};
