/*
 * Gives each test a session with the same rows already stored, so that searches and edits have
 * known results. The base fixture supplies apl and db; the set-up here then sets the database
 * version, creates the billing module and runs the insert statements one by one. The tear-down
 * frees the module before the base fixture is taken down.
 */
#pragma once
// Fixture of the customer forms: the connected modules, the billing client module and a small
// customer base (natural and legal persons, telephones, a vehicle with its owners, an inactive
// customer and a supplier of outsourced services).
#include <memory>

#include "billing/dmFaturamento.h"
#include "tests/core/ConexaoTeste.h"

class ClienteTeste : public ConexaoTeste {
 protected:
  void SetUp() override {
    ConexaoTeste::SetUp();
    // A skip or fatal failure in the base set-up ends just that function, so it is checked here;
    // going on would use apl and db that may not be there.
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetVersaoBD(QStringLiteral("1"));
    fat = std::make_unique<TdmFaturamento>();
    // Customers 10 to 14 come first, then the rows that carry their codes. Chassis 9BWZZZ1 has two
    // owner rows: customer 11 is marked as the current owner ('S'), customer 10 is not ('N').
    const char* clientes[] = {
        "insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, DDD_TELEFONE, TELEFONE, DDD_CELULAR, CELULAR, DDD_FAX, FAX, "
        "LOGRADOURO_ENTREGA, MUNICIPIO_ENTREGA, UF_ENTREGA, CLIFOR, LIMITE_CREDITO, BLOQUEIO_CREDITO) values (10, "
        "'JOAO DA SILVA', 'F', '48', '33334444', '48', '999990000', '48', '33335555', 'RUA A', 'FLORIANOPOLIS', 'SC', "
        "'C', 1000, 0)",
        "insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, TELEFONE, CELULAR, CLIFOR, LIMITE_CREDITO, "
        "INATIVO_CONSULTAS) values (11, 'JOANA PRADO', 'F', '32320000', '988880000', 'C', 6000, 'N')",
        "insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, CLIFOR, LIMITE_CREDITO) values (12, 'MARIA JOAO', 'F', 'C', "
        "0)",
        "insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, INATIVO_CONSULTAS) values (13, 'JOSE INATIVO', 'F', 'S')",
        "insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, FORNEC_SERVICO_TERCEIRO, CLIFOR, TELEFONE) values (14, "
        "'JOTA PECAS LTDA', 'J', 'S', 'F', '30300000')",
        "insert into FAT_PESSOA_FISICA (CLIENTE, CPF, IDENTIDADE) values (10, '12345678909', '445566')",
        "insert into FAT_PESSOA_FISICA (CLIENTE, CPF) values (11, '98765432100')",
        "insert into FAT_PESSOA_JURIDICA (CLIENTE, CGC, DN) values (14, '11222333000181', '12345')",
        "insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, MODELO, PLACA, ANO_MODELO) values (1, '9BWZZZ1', 'GOL', "
        "'ABC1234', 2019)",
        "insert into OFI_FICHA_PROPRIETARIO (CHASSI, CLIENTE, PROPRIETARIO_ATUAL) values ('9BWZZZ1', 10, 'N')",
        "insert into OFI_FICHA_PROPRIETARIO (CHASSI, CLIENTE, PROPRIETARIO_ATUAL, VENDEDOR) values ('9BWZZZ1', 11, "
        "'S', 3)",
        "insert into VEI_MODELO (EMPRESA, MODELO, DES_MODELO) values (1, 'GOL', 'GOL 1.0')",
    };
    for (const char* s : clientes) db->Exec(QString::fromLatin1(s));
  }
  void TearDown() override {
    // gtest calls TearDown even when SetUp returned early; fat is then null and reset does
    // nothing.
    fat.reset();
    ConexaoTeste::TearDown();
  }
  std::unique_ptr<TdmFaturamento> fat;
};
