/*
 * The fixture seeds an embedded database with a few linked vehicles, invoices and formula lines,
 * then creates the shared calculation module over them. SetUp runs the base set-up first, inserts
 * the reference rows, and calls Veiculo before Nota for each vehicle that has invoices, because an
 * entry invoice updates the vehicle's row. Tests reach the calculations through the veiculos
 * member and can ask the loaded library which call it received last. TearDown releases the module
 * before the base fixture takes down what it was built on. A derived fixture has to run this SetUp
 * before its own steps.
 */
#pragma once
// Fixture of the vehicle-module tests: the general functions of their own tests (a fresh embedded
// database, the connection check passed, scripted dialogs), the shared vehicle calculations and
// the vehicle module on it, and a small dealership's vehicles (company 1, dealership 2).
#include <memory>

#include "general/BibliotecaDinamica.h"
#include "platform/libs/ZbGeral01/ZbTipos.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"
#include "util/MessageCallback.h"
#include "vehicles/dmVeiculo.h"
#include "vehicles/dmVeiculoCompartilhado.h"
#include "vehicles/dmVeiculoCompartilhadoServer.h"

class VeiculoCompartilhadoTeste : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    // A skip or a fatal failure in the base set-up ends only that function, so it has to be tested
    // here. Without this return the inserts would run without a prepared database.
    if (IsSkipped() || HasFatalFailure()) return;
    // The dealership is written with "update or insert ... matching", which also works if the base
    // fixture has already created company 1, dealership 2. The other rows are plain inserts and
    // need tables without the same keys.
    for (const char* s : {
             "update or insert into GER_REVENDA (EMPRESA, REVENDA, MARCA) values (1, 2, 'VW') matching (EMPRESA, "
             "REVENDA)",
             "insert into VEI_FAMILIA (EMPRESA, FAMILIA, MARCA) values (1, 'F1', 'VW')",
             "insert into VEI_MODELO (EMPRESA, MODELO, DES_MODELO, FAMILIA, PRECO_PUBLICO, VAL_PINTURA_M, "
             "VAL_PINTURA_S) values (1, 'GOL', 'Gol', 'F1', 70000, 1500, 300)",
             "insert into VEI_MODELO (EMPRESA, MODELO, DES_MODELO, FAMILIA, PRECO_PUBLICO) values (1, 'UP', 'Up', "
             "'F1', 50000)",
             // The dealership's own price and metallic surcharge of the Gol.
             "insert into VEI_MODELO_PRECO (EMPRESA, MODELO, REVENDA, PRECO_PUBLICO, VAL_PINTURA_M) values (1, "
             "'GOL', 2, 72000, 2000)",
             "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('E01', 'E', 'N')",
             "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('S01', 'S', 'V')",
             "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('A01', 'S', 'A')",
             "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('A02', 'E', 'A')",
             "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, CODIGO_CST, ORIGEM, OPERACAO_FISCAL) "
             "values (1, 10, '10', '0', '1')",
             // Formula 1 has a cost line (TIPO 'C') after a first line; formula 2 none.
             "insert into VEI_FORMULA_LINHA (EMPRESA, FORMULA, LINHA_FORMULA, TIPO, INCIDENCIA, CUSTO_CONTABIL, "
             "STATUS) values (1, 1, 1, 'A', 'O', '+', 'A')",
             "insert into VEI_FORMULA_LINHA (EMPRESA, FORMULA, LINHA_FORMULA, TIPO, INCIDENCIA, CUSTO_CONTABIL, "
             "STATUS) values (1, 1, 2, 'C', 'X', ' ', 'A')",
             "insert into VEI_FORMULA_LINHA (EMPRESA, FORMULA, LINHA_FORMULA, TIPO, STATUS) values (1, 2, 1, 'A', "
             "'A')",
             "insert into VEI_FORMULA_LINHA (EMPRESA, FORMULA, LINHA_FORMULA, TIPO, STATUS) values (1, 2, 2, 'B', "
             "'A')",
             "insert into VEI_DESPESA (EMPRESA, DESPESA, DES_DESPESA, SINAL, COMPOE_CUSTO_CONTABIL) values (1, 1, "
             "'Preparação', '-', 'S')",
         })
      db->Exec(s);
    // 1: bought, in stock.
    Veiculo(1, 50000, "GOL", 1, "M");
    // Passing true for the last argument also records invoice 1 on the vehicle as its entry
    // invoice.
    Nota(1, 1, "E01", "2024-05-10", 50000, 50000, true);
    // 2: bought, then adjusted up by 1,500 (and down by 500 after the date).
    Veiculo(2, 40000, "GOL", 2, "S");
    Nota(30, 2, "E01", "2024-05-02", 40000, 40000, true);
    // An adjustment carries its amount in the total and leaves the cost at 0. The amount has no
    // sign; the direction lies in the transaction type, A01 being seeded as 'S' and A02 as 'E'. By
    // movement the cost is 41,500 from 2024-06-01 and 41,000 from 2024-07-02, while the register
    // stays at 40,000.
    Nota(31, 2, "A01", "2024-06-01", 0, 1500);
    Nota(32, 2, "A02", "2024-07-02", 0, 500);
    // 3: bought for 30,000, with an expense of 800 that composes the accounting cost under its
    // formula (the register already holds both).
    Veiculo(3, 30800, "UP", 1, "P");
    Nota(40, 3, "E01", "2024-05-03", 30000, 30000, true);
    // Expense 1 is seeded with COMPOE_CUSTO_CONTABIL 'S', so 30,000 + 800 gives the 30,800
    // registered above.
    db->Exec(
        "insert into VEI_DESPESA_VEICULO (EMPRESA, VEICULO, DESPESA, SEQUENCIA, DTA_DESPESA_VEICULO, "
        "VAL_DESPESA_VEICULO) values (1, 3, 1, 1, '2024-05-20', 800)");
    db->Exec(
        "insert into VEI_VEICULO_CUSTEIO (EMPRESA, VEICULO, FORMULA, LINHA_FORMULA, VAL_HISTORICO, VAL_PRESENTE) "
        "values (1, 3, 1, 1, 0, 0)");
    // 4: registered, without any note.
    Veiculo(4, 12345.67, "UP", 2, "E");
    // The module is created after the rows are in place, and creating it is expected to set the
    // global pointer checked next. That check is fatal, so a derived SetUp must look at
    // HasFatalFailure before going on.
    veiculos = std::make_unique<TdmVeiculoCompartilhado>();
    ASSERT_EQ(dmVeiculoCompartilhado, veiculos.get());
    dialogos->Clear();
  }
  void TearDown() override {
    // The reset does nothing when SetUp returned early and the pointer is still empty.
    veiculos.reset();
    FuncoesGeraisTeste::TearDown();
  }

  // Inserts a vehicle as two rows, the register and the follow-up sheet. Vehicle 3, for example,
  // gets chassis CHASSI3 and identification ID3. The cost goes straight into VAL_CUSTO_CONTABIL,
  // so the caller must keep it in line with the invoices added later.
  void Veiculo(int v, double custo, const char* modelo, int formula, const char* pintura) {
    const QString chassi = QStringLiteral("CHASSI%1").arg(v);
    db->Exec(
        "insert into VEI_VEICULO (EMPRESA, VEICULO, REVENDA_ORIGEM, CHASSI, MODELO, NOVO_USADO, SITUACAO, "
        "CATEGORIA_VEICULO, FORMULA, POSICAO_FISCAL, COD_SEGMENTO_NCM, DTA_ENTRADA, VAL_CUSTO_CONTABIL) values "
        "(1, ?, 2, ?, ?, 'N', 'EST', 1, ?, '87032100', 1, '2024-05-01', ?)",
        {v, chassi, QString::fromLatin1(modelo), formula, custo});
    // The sheet has no vehicle number. Company and chassis are its link to the register, so both
    // inserts use the same chassis value.
    db->Exec(
        "insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, IDENTIFICACAO, COMBUSTIVEL, ANO_FABRICACAO, ANO_MODELO, "
        "PORTAS, TIPO_PINTURA, EDICAO) values (1, ?, ?, 'G', 2023, 2024, 4, ?, 'ED1')",
        {chassi, QStringLiteral("ID%1").arg(v), QString::fromLatin1(pintura)});
  }
  // Inserts an invoice as a header and one vehicle line. The number also serves as contact and
  // operation, which gives each invoice its own operation as long as the numbers differ.
  void Nota(int numero, int veiculo, const char* tipo, const char* data, double custo, double total,
            bool entrada = false) {
    db->Exec(
        "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, CLIENTE, CONTATO, STATUS, DTA_ENTRADA_SAIDA, OPERACAO, MODALIDADE) values "
        "(1, 2, ?, '1', ?, 0, 77, ?, 'F', ?, ?, 'V')",
        {numero, QString::fromLatin1(tipo), numero, QString::fromLatin1(data), numero});
    // The line repeats the header's key: company, dealership, number, series '1', type and counter
    // 0. The entry flag picks fiscal code 1102, otherwise 5102.
    db->Exec(
        "insert into FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, CONTADOR, ORDEM, VEICULO, VAL_CUSTO, VAL_TOTAL, CODFISCAL_OPERACAO, "
        "CODTRIBUTACAO_VEICULO, VAL_BASE_ICMS_RETIDO, VAL_ICMS_RETIDO, BC_OPER_PROPRIA) values (1, 2, ?, '1', ?, "
        "0, 1, ?, ?, ?, ?, 10, 0, 0, 0)",
        {numero, QString::fromLatin1(tipo), veiculo, custo, total, entrada ? 1102 : 5102});
    // The vehicle must already exist, because an update that matches no row changes nothing and
    // raises no error.
    if (entrada)
      db->Exec(
          "update VEI_VEICULO set EMPRESA_NFENTRADA = 1, REVENDA_NFENTRADA = 2, NUMERO_NOTA_NFENTRADA = ?, "
          "SERIE_NOTA_NFENTRADA = '1', TIPO_TRANSACAO_NFENTRADA = ?, CONTADOR_NFENTRADA = 0 where VEICULO = ?",
          {numero, QString::fromLatin1(tipo), veiculo});
  }

  // The reference is valid while veiculos holds the module, that is, between a completed SetUp and
  // TearDown.
  TdmVeiculoCompartilhadoServer& ServidorVeiculo() { return *veiculos->Servidor(); }
  // What the vehicle library received last: "Name;arg;...;key".
  QString UltimaChamada() {
    // The function is looked up by its exported name, so the compiler cannot check the signature
    // given here; it must match the library's. The UTF-16 text it returns is converted to a
    // QString.
    return BibliotecaC::DeU16(ServidorVeiculo().BibliotecaVeiculo().Funcao<const char16_t* (*)(int32_t)>(
        "DLL_UltimaChamadaVeiculoCompartilhado01")(0));
  }

  std::unique_ptr<TdmVeiculoCompartilhado> veiculos;
};
