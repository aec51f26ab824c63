#pragma once
// Fixture of the vehicles-run and tax-code swap tests: a fresh embedded database with the general
// client module, the general-functions module (the vehicle inventory SQL) and the vehicle module
// (its cdsAuxVeiculo carries the vehicle list), and the registers of a dealership that switches
// its vehicles.
//
// Worked out by hand (company 1, dealership 2 in SC, rate 12%, cut-over 01/07/2021, base date
// 30/06/2021, every vehicle with model GOL, situation EST and tax code 60):
// - vehicle 1, new: bought (nº 101, 10/05/2021, retained base 40,000.00), sold (nº 102,
//   20/05/2021, a sale with a retained base of 52,000.00) and bought again (nº 103, entry
//   10/06/2021, document 09/06/2021, cost 50,000.00, retained base 45,000.00). Inventory cost
//   50,000.00; the newest entry gives the base 45,000.00: ICMS 5,400.00, new cost 44,600.00.
// - vehicle 2, used: bought without ST (nº 201, 15/06/2021, cost 30,000.00, no retained base):
//   ICMS 0, a file row and a CSV row with zeros, no update and no invoice line.
// - vehicle 3, new: transferred in (nº 301, 20/06/2021, cost 61,234.56, base 50,123.45):
//   12% = 6,014.814 -> ICMS 6,014.81, new cost 55,219.75. Note 301 also carries vehicle 6 (sold
//   on 25/06/2021, cost 10,000.00), so its TOT_CUSTO_MEDIO becomes 65,219.75.
// - vehicle 4: bought (nº 401, base 20,000.00) and sold on the base date (nº 402): not in stock.
// - company 2 has a vehicle 1 of its own with a note nº 103 of the same series and transaction
//   at its dealership 1: never touched by a run of company 1.
// Run total 5,400.00 + 6,014.81 = 11,414.81; final stock 44,600.00 + 30,000.00 + 55,219.75 =
// 129,819.75. The invoice of a definitive run holds two lines (1: 5,400.00, 3: 6,014.81).
#include <QDate>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <memory>

#include "platform/data/ClientDataSet.h"
#include "taxswitch/ParametrosApuracao.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"
#include "tests/support/TestDatabase.h"
#include "tests/taxswitch/PastaApuracaoTeste.h"
#include "vehicles/dmVeiculo.h"

// The dealership of the fixture below on a database: its registers, vehicles and notes (no
// module needed; the NF-e acceptance test of vehicles builds on it too).
struct TFrotaVeiculosTeste {
  static void Prepara(TestDatabase& db) {
    for (const char* s : {
             "insert into GER_EMPRESA (EMPRESA, NOME, TIPOINT_NFE) values (1, 'EMPRESA', 'M')",
             "update or insert into GER_REVENDA (EMPRESA, REVENDA, UF, CLIENTE, IMPRIME_NF_AJUSTE_INV, USA_NFE, "
             "MODELO_NFPECAS, MARCA) values (1, 2, 'SC', 900, 'N', 'N', 10, 'VW') matching (EMPRESA, REVENDA)",
             "insert into GER_FORMULARIO_CAPA (EMPRESA, FORMULARIO, NF_E, SERIE) values (1, 10, 'S', '3')",
             "insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, UF) values (900, 'REVENDA', 'J', 'SC')",
             "insert into GER_USUARIO_REVENDA (USUARIO, EMPRESA, REVENDA, PADRAO) values (7, 1, 2, 'S')",
             "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, DES_CODIGO_TRIBUTACAO, SUBSTITUICAO) "
             "values (1, 60, 'ICMS COBRADO POR ST', 'S')",
             "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, DES_CODIGO_TRIBUTACAO, SUBSTITUICAO) "
             "values (1, 61, 'ICMS NORMAL VEICULO', 'N')",
             "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, DES_CODIGO_TRIBUTACAO, SUBSTITUICAO) "
             "values (1, 70, 'OUTRO ST', 'S')",
             "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, DES_CODIGO_TRIBUTACAO, SUBSTITUICAO) "
             "values (1, 71, 'OUTRO NORMAL', 'N')",
             "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, DES_CODIGO_TRIBUTACAO, SUBSTITUICAO) "
             "values (2, 60, 'ICMS COBRADO POR ST', 'S')",
             "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO, "
             "UTILIZA_VEICULOS) values ('V01', 'COMPRA VEICULO', 'E', 'N', 'S')",
             "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO, "
             "UTILIZA_VEICULOS) values ('V02', 'TRANSF. ENTRADA VEICULO', 'E', 'T', 'S')",
             "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO, "
             "UTILIZA_VEICULOS) values ('V50', 'VENDA VEICULO', 'S', 'V', 'S')",
             "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO, "
             "UTILIZA_VEICULOS) values ('AJV', 'AJUSTE VEICULOS', 'S', 'A', 'S')",
             "insert into FAT_TRANSACAO_CFOP values (1, 1, 2, 'AJV', 'D', 'P', 60, 5949)",
             "insert into FAT_TRANSACAO_TRIBUTACAO values (1, 1, 2, 'AJV', 60, 41, null)",
             "insert into FAT_VIA_TRANSPORTE values (1, 'RODOVIARIO')",
             "insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, NOME, IDENTIFICACAO) values (1, 2, 5, "
             "'VEICULOS', 'V')",
             "insert into VEI_FAMILIA (EMPRESA, FAMILIA, MARCA) values (1, 'F1', 'VW')",
             "insert into VEI_FAMILIA (EMPRESA, FAMILIA, MARCA) values (2, 'F1', 'VW')",
             "insert into VEI_MODELO (EMPRESA, MODELO, DES_MODELO, FAMILIA) values (1, 'GOL', 'GOL 1.0', 'F1')",
             "insert into VEI_MODELO (EMPRESA, MODELO, DES_MODELO, FAMILIA) values (2, 'GOL', 'GOL 1.0', 'F1')",
             "insert into VEI_SITUACAO (EMPRESA, SITUACAO, DES_SITUACAO) values (1, 'EST', 'ESTOQUE')",
             "insert into VEI_SITUACAO (EMPRESA, SITUACAO, DES_SITUACAO) values (2, 'EST', 'ESTOQUE')",
             "insert into VEI_CATEGORIA_VEICULO (EMPRESA, CATEGORIA_VEICULO, DES_CATEGORIA_VEICULO) values (1, 1, "
             "'AUTOMOVEL')",
         })
      db.Exec(s);
    Veiculo(db, 1, 1, "N", 50000, 49000);
    Nota(db, 1, 2, 101, "V01", QDate(2021, 5, 10), {{1, 48000, 48000, 40000}});
    Nota(db, 1, 2, 102, "V50", QDate(2021, 5, 20), {{1, 48000, 55000, 52000}});
    Nota(db, 1, 2, 103, "V01", QDate(2021, 6, 10), {{1, 50000, 50000, 45000}}, QDate(2021, 6, 9));
    Veiculo(db, 1, 2, "U", 30000, 30000);
    Nota(db, 1, 2, 201, "V01", QDate(2021, 6, 15), {{2, 30000, 30000, 0}});
    Veiculo(db, 1, 3, "N", 61234.56, 60000);
    Veiculo(db, 1, 6, "N", 10000, 10000);
    Nota(db, 1, 2, 301, "V02", QDate(2021, 6, 20), {{3, 61234.56, 61234.56, 50123.45}, {6, 10000, 10000, 9000}});
    Nota(db, 1, 2, 302, "V50", QDate(2021, 6, 25), {{6, 10000, 12000, 0}});
    Veiculo(db, 1, 4, "N", 20000, 20000);
    Nota(db, 1, 2, 401, "V01", QDate(2021, 6, 1), {{4, 20000, 20000, 20000}});
    Nota(db, 1, 2, 402, "V50", QDate(2021, 6, 30), {{4, 20000, 25000, 0}});
    // Company 2: its own vehicle 1 and a note of the same number, series and transaction.
    Veiculo(db, 2, 1, "N", 33000, 33000);
    Nota(db, 2, 1, 103, "V01", QDate(2021, 6, 10), {{1, 33000, 33000, 30000}});
  }
  // A vehicle with its chassis record (the inventory joins it).
  static void Veiculo(TestDatabase& db, int empresa, int v, const char* novoUsado, double custo, double compra,
                      int tributacao = 60, const char* situacao = "EST", const char* ncm = "87032100") {
    const QString chassi = QStringLiteral("9BWCHASSI%1E%2").arg(v).arg(empresa);
    db.Exec(
        "insert into VEI_VEICULO (EMPRESA, VEICULO, REVENDA_ORIGEM, CHASSI, MODELO, NOVO_USADO, SITUACAO, "
        "CATEGORIA_VEICULO, FORMULA, POSICAO_FISCAL, COD_SEGMENTO_NCM, DTA_ENTRADA, VAL_CUSTO_CONTABIL, VAL_COMPRA, "
        "DES_VEICULO, TRIBUTA_VEICULO, TRIBUTA_FRETE, TRIBUTA_SEGURO, TRIBUTA_OPCIONAIS) values (?, ?, 2, ?, "
        "'GOL', ?, ?, 1, 1, ?, 1, '2021-05-01', ?, ?, ?, ?, ?, ?, ?)",
        {empresa, v, chassi, QString::fromLatin1(novoUsado), QString::fromLatin1(situacao), QString::fromLatin1(ncm),
         custo, compra, QStringLiteral("VEICULO %1").arg(v), tributacao, tributacao, tributacao, tributacao});
    db.Exec("insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, IDENTIFICACAO, COMBUSTIVEL) values (?, ?, ?, 'G')",
            {empresa, chassi, QStringLiteral("ID%1").arg(v)});
  }
  struct TLinhaVeiculo {
    int Veiculo;
    double Custo, Total, BaseRetida;
  };
  // A finished note with its vehicle lines; operation = number.
  static void Nota(TestDatabase& db, int empresa, int revenda, int numero, const char* tipo, const QDate& data,
                   const std::vector<TLinhaVeiculo>& linhas, const QDate& documento = QDate()) {
    double custo = 0;
    for (const TLinhaVeiculo& l : linhas) custo += l.Custo;
    db.Exec(
        "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, CLIENTE, STATUS, DTA_ENTRADA_SAIDA, DTA_DOCUMENTO, OPERACAO, MODALIDADE, TOT_CUSTO_MEDIO) values "
        "(?, ?, ?, '1', ?, 0, 77, 'F', ?, ?, ?, 'V', ?)",
        {empresa, revenda, numero, QString::fromLatin1(tipo), data, documento.isValid() ? documento : data, numero,
         custo});
    int ordem = 0;
    for (const TLinhaVeiculo& l : linhas)
      db.Exec(
          "insert into FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
          "TIPO_TRANSACAO, CONTADOR, ORDEM, VEICULO, VAL_CUSTO, VAL_TOTAL, CODFISCAL_OPERACAO, "
          "CODTRIBUTACAO_VEICULO, VAL_BASE_ICMS_RETIDO, VAL_ICMS_RETIDO, BC_OPER_PROPRIA) values (?, ?, ?, '1', ?, "
          "0, ?, ?, ?, ?, 1102, 60, ?, 0, 0)",
          {empresa, revenda, numero, QString::fromLatin1(tipo), ++ordem, l.Veiculo, l.Custo, l.Total, l.BaseRetida});
  }
};

class ApuracaoVeiculosTeste : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    veiculo = std::make_unique<TdmVeiculo>();
    apl->SetUFRevenda("SC");
    apl->SetClienteRevenda(900);
    TFrotaVeiculosTeste::Prepara(*db);
  }
  void TearDown() override {
    veiculo.reset();
    FuncoesGeraisTeste::TearDown();
  }

  // A vehicle with its chassis record; a finished note with its vehicle lines (TFrotaVeiculosTeste).
  using TLinhaVeiculo = TFrotaVeiculosTeste::TLinhaVeiculo;
  void Veiculo(int empresa, int v, const char* novoUsado, double custo, double compra, int tributacao = 60,
               const char* situacao = "EST", const char* ncm = "87032100") {
    TFrotaVeiculosTeste::Veiculo(*db, empresa, v, novoUsado, custo, compra, tributacao, situacao, ncm);
  }
  void Nota(int empresa, int revenda, int numero, const char* tipo, const QDate& data,
            const std::vector<TLinhaVeiculo>& linhas, const QDate& documento = QDate()) {
    TFrotaVeiculosTeste::Nota(*db, empresa, revenda, numero, tipo, data, linhas, documento);
  }

  TParametrosApuracao Parametros() const {
    TParametrosApuracao p = ParametrosApuracaoTeste(pasta.path());
    p.ClienteRevenda = 900;
    p.AliquotaTexto = "12,00";
    p.Aliquota = 12;
    p.TransacaoAjuste = "AJV";
    p.Departamento = 5;
    p.ViaTransporte = 1;
    p.TipoVeiculo = 2;  // all
    return p;
  }

  QString Arquivo(const QString& nome) const { return QDir(pasta.path()).filePath(nome); }
  QString LeArquivo(const QString& nome) const { return LeArquivoApuracaoTeste(pasta.path(), nome); }
  QString LeCSV(const QString& nome) const { return LeArquivoApuracaoTeste(pasta.path(), nome, true); }
  double Valor(const QString& sql, const QVariantList& binds = {}) { return db->Scalar(sql, binds).toDouble(); }
  double CustoVeiculo(int empresa, int v) {
    return Valor("select VAL_CUSTO_CONTABIL from VEI_VEICULO where EMPRESA = ? and VEICULO = ?", {empresa, v});
  }
  double CustoMovimento(int empresa, int numero, int v) {
    return Valor(
        "select VAL_CUSTO from FAT_MOVIMENTO_VEICULO where EMPRESA = ? and NUMERO_NOTA_FISCAL = ? and VEICULO = ? "
        "and SERIE_NOTA_FISCAL = '1'",
        {empresa, numero, v});
  }
  double CustoNota(int empresa, int numero) {
    return Valor(
        "select TOT_CUSTO_MEDIO from FAT_MOVIMENTO_CAPA where EMPRESA = ? and NUMERO_NOTA_FISCAL = ? and "
        "SERIE_NOTA_FISCAL = '1'",
        {empresa, numero});
  }
  // Every row of the tables a vehicles run or swap may write, as text, in a fixed order.
  QStringList Foto() {
    QStringList linhas;
    QSqlDatabase c = db->OpenConnection();
    for (const char* t : {"VEI_VEICULO", "FAT_MOVIMENTO_CAPA", "FAT_MOVIMENTO_VEICULO", "FAT_MOVIMENTO_ITEM",
                          "GER_OPERACAO", "FAT_OPERACAO", "CAC_CONTATO", "PEC_ITEM_ESTOQUE"}) {
      QSqlQuery q(c);
      EXPECT_TRUE(q.exec(QStringLiteral("select * from ") + t)) << t;
      QStringList tabela;
      while (q.next()) {
        QStringList campos;
        for (int i = 0; i < q.record().count(); ++i) campos << q.value(i).toString();
        tabela << QString::fromLatin1(t) + ": " + campos.join('|');
      }
      tabela.sort();
      linhas << tabela;
    }
    return linhas;
  }

  std::unique_ptr<TdmVeiculo> veiculo;
};
