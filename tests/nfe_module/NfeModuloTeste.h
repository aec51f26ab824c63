/*
 * Sets up a client module with its server on a fresh database and supplies the note and the call
 * that the tests share. SetUp builds the module after the base fixture and TearDown releases it
 * before, because it works on what the base provides. InsereNota writes the rows that generation
 * reads, and Gera asks for exactly that note, so the numbers, codes and series in the two have to
 * change together.
 */
#pragma once
// Fixture of the NF-e module tests: the general-functions fixture (a fresh embedded database,
// the general and general-functions modules, scripted dialogs) and the NF-e client module with
// its server module on it, plus a recorded adjustment note of the billing tables that the NF-e
// database library can turn into an NF-e 4.00.
#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "nfe/dmNotaFiscalEletronica.h"
#include "nfe/dmNotaFiscalEletronicaServer.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

// A test that needs other data alters the rows after InsereNota and before Gera, or passes another
// series.
class NfeModuloTeste : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // checked here before anything is built on a missing database.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(pastaNfe.isValid());
    nfe = std::make_unique<TdmNotaFiscalEletronica>();
    // Creating the module also registers it in the global pointer, which has to point to this
    // instance and not to one left from an earlier test.
    ASSERT_EQ(dmNotaFiscalEletronica, nfe.get());
    // Drops any dialog recorded during creation, so tests can count from zero.
    dialogos->Clear();
  }
  void TearDown() override {
    // The module has to go first, while the objects of the base fixture that it uses still exist.
    nfe.reset();
    FuncoesGeraisTeste::TearDown();
  }
  // The reference is valid only while nfe exists, from the end of SetUp to TearDown.
  TdmNotaFiscalEletronicaServer& Srv() { return *nfe->Servidor(); }

  // The dealership (1, 2) in Santa Catarina with its address, its own customer 900 and the
  // adjustment note 1234 series "1" of transaction "AJE" (counter 1, contact 77) with Itens lines.
  void InsereNota(int Itens = 3) {
    db->Exec("INSERT INTO GER_ESTADO (UF, COD_UF) VALUES ('SC', 42)");
    // The CNPJ is stored with punctuation here and as bare digits for the customer below; the key
    // and the XML are expected to carry the digits only. Environment 2 is the one for tests, so a
    // generated note has no fiscal value.
    db->Exec(
        "INSERT INTO GER_REVENDA (EMPRESA, REVENDA, NOME, RAZAO_SOCIAL, CNPJ, INSC_ESTADUAL, UF, LOGRADOURO, "
        "NUMERO_ENDERECO, BAIRRO, COD_MUNICIPIO, MUNICIPIO, CEP, TELEFONE, CRT, NFE_AMBIENTE, PATH_SCHEMA_NFE, "
        "CLIENTE, PASTA_NFE_EMITIDA) VALUES (1, 2, 'Revenda Teste', 'Revenda de Veículos Teste Ltda', "
        "'11.222.333/0001-81', '253.346.251', 'SC', 'Avenida das Concessionárias', '1500', 'Centro', 4205407, "
        "'Florianópolis', '88010-000', '(48) 3333-4444', '3', 2, ?, 900, ?)",
        {QStringLiteral(QUARN_REFDATA_DIR "/xsd"), pastaNfe.path()});
    db->Exec(
        "INSERT INTO FAT_CLIENTE (CLIENTE, NOME, FISJUR, UF, LOGRADOURO, NUMERO_ENDERECO, BAIRRO, COD_MUNICIPIO, "
        "MUNICIPIO, CEP, E_MAIL_TRABALHO) VALUES (900, 'Revenda de Veículos Teste Ltda', 'J', 'SC', "
        "'Avenida das Concessionárias', '1500', 'Centro', 4205407, 'Florianópolis', '88010000', "
        "'fiscal@revenda.com.br')");
    db->Exec(
        "INSERT INTO FAT_PESSOA_JURIDICA (CLIENTE, CGC, INSCRICAO_ESTADUAL) VALUES (900, '11222333000181', "
        "'253346251')");
    // Type E makes it an entry and purpose 3 an adjustment; the generated XML is checked for both.
    db->Exec(
        "INSERT INTO FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO, TIPO, FINALIDADE_NFE) VALUES "
        "('AJE', 'Ajuste de estoque - ICMS-ST para ICMS normal', 'E', '3')");
    db->Exec(
        "INSERT INTO GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, DES_CODIGO_TRIBUTACAO, CODIGO_CST, "
        "ORIGEM) VALUES (1, 90, 'Outras', '090', '0')");
    db->Exec(
        "INSERT INTO GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, DES_DEPARTAMENTO, NFE_ENVIA_PDF) VALUES "
        "(1, 2, 5, 'Peças', 'S')");
    db->Exec(
        "INSERT INTO FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, CLIENTE, CONTATO, STATUS, DTA_DOCUMENTO, DEPARTAMENTO) VALUES (1, 2, 1234, '1', 'AJE', 1, 900, 77, "
        "'F', '2026-12-17', 5)");
    // Line i uses stock item i, so names and codes differ between lines: item 1 is P000001. With
    // Itens at 0 the note has a header and no lines.
    for (int i = 1; i <= Itens; ++i) {
      db->Exec(
          "INSERT INTO PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, DES_ITEM_ESTOQUE, "
          "POSICAO_FISCAL, UNIDADE_MEDIDA) VALUES (1, ?, ?, ?, '8708.99.90', 'UN')",
          {i, QStringLiteral("P%1").arg(i, 6, 10, QChar(u'0')), QStringLiteral("PEÇA DE REPOSIÇÃO %1").arg(i)});
      // Each line is worth 82.30 with 15 percent tax, 12.345 rounded to 12.35. Totals checked by
      // the tests are multiples of these, so changing them means changing the expected XML.
      db->Exec(
          "INSERT INTO FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
          "CONTADOR, ORDEM_TRANSACAO, ITEM_ESTOQUE, ORDEM, QUANTIDADE, VAL_TOTAL_NOTA_ITEM, CODTRIBUTACAO_ITEM, "
          "CODFISCAL_OPERACAO, BASE_ICMS, ALIQUOTA_ICMS, VAL_ICMS) VALUES (1, 2, 1234, '1', 'AJE', 1, ?, ?, ?, 2, "
          "82.30, 90, 1949, 82.30, 15, 12.35)",
          {i, i, i});
    }
  }

  // Generation of the note of InsereNota on the module's connection.
  bool Gera(QString& Status, QString& Descricao, const QString& Serie = QStringLiteral("1")) {
    // Required by the call but not handed on; the tests look at status and description.
    QString situacao;
    // The form is passed as -1, so a test that needs one stores it in the note's header.
    return nfe->GeraNFeletronica(1, 2, 55, 1234, 77, QStringLiteral("AJE"), Serie, QStringLiteral("E"),
                                 QStringLiteral("P"), QString(), QString(), QString(), QStringLiteral("INTERBASE"),
                                 EncodeDate(2026, 12, 17) + EncodeTime(9, 30, 0, 0), 10, Status, Descricao, situacao,
                                 -1, false, false, QString(), QString(), false, QString(),
                                 QStringLiteral("11222333000181"), QStringLiteral("Suporte Quarn"),
                                 QStringLiteral("suporte@quarn.com.br"), QStringLiteral("(48) 3333-5555"));
  }

  std::unique_ptr<TdmNotaFiscalEletronica> nfe;
  // InsereNota stores this path as the folder for issued notes. The folder is deleted with the
  // fixture, after TearDown has already released the module.
  QTemporaryDir pastaNfe;
};
