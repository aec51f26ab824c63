/*
 * Fills a database with a made-up dealership in either of two ways. Gera builds the parts and
 * notes with a few set-based inserts over generated number sequences, so their values follow by
 * formula from the part and note numbers. GeraEmbaralhada inserts row by row with values drawn
 * from a seeded generator, so the same seed and part count give the same data. Both work in one
 * transaction on the caller's open connection, roll back when a required insert fails, and refresh
 * the index statistics after the commit.
 */
#include "tools/bench/GeradorRevendaSintetica.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QDate>
#include <QDateTime>
#include <QVariantList>
#include <cmath>
#include <random>

#include "db/DbCreate.h"

namespace {

// The parts 1..N (N bound as the first value) and the notes 1..K of each (K bound second).
const QString kSequencias = QStringLiteral(
    "WITH RECURSIVE D (I) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM D WHERE I < 999),"
    " N (I) AS (SELECT A.I * 1000 + B.I + 1 FROM D A CROSS JOIN D B WHERE A.I * 1000 + B.I < CAST(? AS INTEGER)),"
    " K (J) AS (SELECT 1 FROM RDB$DATABASE UNION ALL SELECT J + 1 FROM K WHERE J < CAST(? AS INTEGER)) ");

// Puts the driver's text and the statement into erro when it is not null, and leaves the rollback
// to the caller. The statement is prepared anew on each call, with values bound in the order of v.
bool Executa(QSqlDatabase& db, const QString& sql, const QVariantList& v, QString* erro) {
  QSqlQuery q(db);
  if (!q.prepare(sql)) {
    if (erro) *erro = q.lastError().text() + " - " + sql;
    return false;
  }
  for (int i = 0; i < v.size(); ++i) q.bindValue(i, v[i]);
  if (!q.exec()) {
    if (erro) *erro = q.lastError().text() + " - " + sql;
    return false;
  }
  return true;
}

}  // namespace

bool TGeradorRevendaSintetica::Gera(QSqlDatabase& Banco, int QtdPecas, int NotasPorPeca, QString* Erro) {
  // The two values fill the two placeholders of kSequencias, so statements that use only the parts
  // bind both as well. D gives 0 to 999 and N joins it with itself: part 2500 comes from A = 2 and
  // B = 499, and the parts end at 1000000 even if QtdPecas is higher.
  const QVariantList nk{QtdPecas, NotasPorPeca};
  const QStringList fixos{
      "INSERT INTO GER_EMPRESA (EMPRESA, NOME) VALUES (1, 'EMPRESA SINTETICA')",
      "INSERT INTO GER_REVENDA (EMPRESA, REVENDA, NOME, CLIENTE, UF) VALUES (1, 1, 'REVENDA SINTETICA', 1, 'SC')",
      "INSERT INTO GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, DES_CODIGO_TRIBUTACAO, SUBSTITUICAO)"
      " VALUES (1, 60, 'ST', 'S')",
      "INSERT INTO FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO, UTILIZA_PECAS)"
      " VALUES ('P01', 'COMPRA', 'E', 'N', 'S')",
      "INSERT INTO FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO, UTILIZA_PECAS)"
      " VALUES ('A90', 'AJUSTE', 'S', 'A', 'S')",
      "INSERT INTO FAT_CLIENTE (CLIENTE, NOME, FISJUR) VALUES (1, 'REVENDA SINTETICA', 'J')",
      "INSERT INTO FAT_CLIENTE (CLIENTE, NOME, FISJUR) VALUES (9001, 'FORNECEDOR SINTETICO', 'J')",
      "INSERT INTO FAT_PESSOA_JURIDICA (CLIENTE, CGC) VALUES (9001, '59104422000150')",
      // What the adjustment invoice writer needs: the line's tax code and CFOP of A90.
      "INSERT INTO FAT_TRANSACAO_TRIBUTACAO (ID_REF, EMPRESA, REVENDA, TIPO_TRANSACAO, CODIGO_TRIBUTACAO_ORI,"
      " CODIGO_TRIBUTACAO) VALUES (1, 1, 1, 'A90', 60, 60)",
      "INSERT INTO FAT_TRANSACAO_CFOP (ID_REF, EMPRESA, REVENDA, TIPO_TRANSACAO, ABRANGENCIA, TIPO_ITEM,"
      " CODIGO_TRIBUTACAO, CODFISCAL_OPERACAO) VALUES (1, 1, 1, 'A90', 'D', 'P', NULL, 5949)",
  };
  Banco.transaction();
  for (const QString& s : fixos)
    if (!Executa(Banco, s, {}, Erro)) return Banco.rollback(), false;
  for (int g = 1; g <= 10; ++g)
    if (!Executa(Banco, "INSERT INTO PEC_GRUPO (EMPRESA, MARCA, GRUPO, DES_GRUPO) VALUES (1, 'VW', ?, ?)",
                 {g, QStringLiteral("GRUPO %1").arg(g)}, Erro))
      return Banco.rollback(), false;

  // Worked example for part 27: MOD(27, 10) = 7 gives group 8, and MOD(27, 20) = 7 gives 12 units
  // worth 12 * 31.17 = 374.04, the same in the current and the opening stock. Its note 2 has
  // number 20000027, a date 30 + 7 = 37 days before 2021-06-28, which is 2021-05-22, and operation
  // 980000027. The line quantity uses integer division, 2 + 7 / 3 = 4, and its retained base is 4
  // * 41.5 = 166. The factor 10000000 lies above the highest part number, so note numbers never
  // collide.
  const QStringList porPeca{
      "INSERT INTO PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, POSICAO_FISCAL, DES_ITEM_ESTOQUE,"
      " UNIDADE_MEDIDA, GRUPO, MARCA, CODIGO_TRIBUTACAO_E, CODIGO_TRIBUTACAO_S) " +
          kSequencias +
          "SELECT 1, I, 'S' || I, '8708999' || MOD(I, 10), 'PECA ' || I, 'PC', MOD(I, 10) + 1, 'VW', 60, 60 FROM N",
      "INSERT INTO PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, VAL_ESTOQUE, QTD_CONTABIL, ORDEM_TRANSACAO) " +
          kSequencias + "SELECT 1, 1, I, (5 + MOD(I, 20)) * 31.17, 5 + MOD(I, 20), 0 FROM N",
      "INSERT INTO PEC_ESTOQUEINICIAL (EMPRESA, REVENDA, ANO, MES, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE) " +
          kSequencias + "SELECT 1, 1, 2021, 7, I, 5 + MOD(I, 20), (5 + MOD(I, 20)) * 31.17 FROM N",
      // Note J of part I: number J * 10000000 + I, a month older for each J, the operation
      // growing with the processing time.
      "INSERT INTO FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO,"
      " CONTADOR, CLIENTE, STATUS, DTA_ENTRADA_SAIDA, DTA_PROCESSAMENTO, OPERACAO) " +
          kSequencias +
          "SELECT 1, 1, J * 10000000 + I, '1', 'P01', 0, 9001, 'F',"
          " DATEADD(-(30 * (J - 1) + MOD(I, 20)) DAY TO DATE '2021-06-28'),"
          " DATEADD(MOD(I, 36000) SECOND TO CAST(DATEADD(-(30 * (J - 1) + MOD(I, 20)) DAY TO DATE '2021-06-28')"
          " AS TIMESTAMP)), (100 - J) * 10000000 + I FROM N CROSS JOIN K",
      "INSERT INTO FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO,"
      " CONTADOR, ORDEM_TRANSACAO, ITEM_ESTOQUE, ORDEM, QUANTIDADE, VAL_TOTAL_NOTA_ITEM, BASE_ICMS, VAL_ICMS,"
      " VAL_BASE_ICM_RETIDO, VAL_ICMS_RETIDO) " +
          kSequencias +
          "SELECT 1, 1, J * 10000000 + I, '1', 'P01', 0, 1, I, 1, 2 + MOD(I, 20) / 3, (2 + MOD(I, 20) / 3) * 30,"
          " (2 + MOD(I, 20) / 3) * 30, (2 + MOD(I, 20) / 3) * 3.6, (2 + MOD(I, 20) / 3) * 41.5,"
          " (2 + MOD(I, 20) / 3) * 3.87 FROM N CROSS JOIN K",
  };
  for (const QString& s : porPeca)
    if (!Executa(Banco, s, nk, Erro)) return Banco.rollback(), false;
  // Once this commit succeeds the rows stay, so a false from the statistics step below does not
  // mean that the data is missing.
  if (!Banco.commit()) {
    if (Erro) *Erro = Banco.lastError().text();
    return false;
  }
  // The indexes were built on empty tables: the optimizer needs their statistics of the rows now in.
  return TDbCreate::UpdateIndexStatistics(Banco, Erro);
}

bool TGeradorRevendaSintetica::GeraEmbaralhada(QSqlDatabase& Banco, int QtdPecas, unsigned Semente, QString* Erro) {
  // std::mt19937 gives the same sequence on every platform; only its raw output is used.
  std::mt19937 gerador(Semente);
  // Yields 0 to n - 1 and needs n above zero. Every call advances the one shared sequence, so
  // adding, removing or reordering a draw changes the data that follows for the same seed.
  const auto sorteia = [&](unsigned n) { return static_cast<int>(gerador() % n); };
  const QStringList fixos{
      "INSERT INTO GER_EMPRESA (EMPRESA, NOME) VALUES (1, 'EMPRESA EMBARALHADA')",
      "INSERT INTO GER_REVENDA (EMPRESA, REVENDA, NOME, CLIENTE, UF) VALUES (1, 1, 'REVENDA UM', 1, 'SC')",
      "INSERT INTO GER_REVENDA (EMPRESA, REVENDA, NOME, CLIENTE, UF) VALUES (1, 2, 'REVENDA DOIS', 2, 'SC')",
      "INSERT INTO GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, DES_CODIGO_TRIBUTACAO, SUBSTITUICAO)"
      " VALUES (1, 60, 'ST', 'S')",
      "INSERT INTO FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO, UTILIZA_PECAS)"
      " VALUES ('P01', 'COMPRA', 'E', 'N', 'S')",
      "INSERT INTO FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO, UTILIZA_PECAS)"
      " VALUES ('P2', 'COMPRA 2', 'E', 'N', 'S')",
      "INSERT INTO FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO, UTILIZA_PECAS)"
      " VALUES ('T01', 'TRANSFERENCIA', 'E', 'T', 'S')",
      "INSERT INTO FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO, UTILIZA_PECAS)"
      " VALUES ('D01', 'DEVOLUCAO', 'E', 'D', 'S')",
      "INSERT INTO FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO, UTILIZA_PECAS)"
      " VALUES ('V01', 'VENDA', 'S', 'N', 'S')",
      "INSERT INTO FAT_CLIENTE (CLIENTE, NOME, FISJUR) VALUES (1, 'REVENDA UM', 'J')",
      "INSERT INTO FAT_CLIENTE (CLIENTE, NOME, FISJUR) VALUES (2, 'REVENDA DOIS', 'J')",
      "INSERT INTO FAT_CLIENTE (CLIENTE, NOME, FISJUR) VALUES (9001, 'FORNECEDOR A', 'J')",
      "INSERT INTO FAT_CLIENTE (CLIENTE, NOME, FISJUR) VALUES (9002, 'FORNECEDOR B; SEM CNPJ', 'J')",
      "INSERT INTO FAT_CLIENTE (CLIENTE, NOME, FISJUR) VALUES (9003, 'FORNECEDOR \"C\"', 'J')",
      "INSERT INTO FAT_CLIENTE (CLIENTE, NOME, FISJUR) VALUES (7, 'FILIAL DE FORA', 'J')",
      "INSERT INTO FAT_PESSOA_JURIDICA (CLIENTE, CGC) VALUES (1, '11.222.333/0001-81')",
      "INSERT INTO FAT_PESSOA_JURIDICA (CLIENTE, CGC) VALUES (9001, '59104422000150')",
      "INSERT INTO FAT_PESSOA_JURIDICA (CLIENTE, CGC) VALUES (9003, '04.252.011/0001-10')",
  };
  Banco.transaction();
  for (const QString& s : fixos)
    if (!Executa(Banco, s, {}, Erro)) return Banco.rollback(), false;
  for (int g = 1; g <= 4; ++g)
    if (!Executa(Banco, "INSERT INTO PEC_GRUPO (EMPRESA, MARCA, GRUPO, DES_GRUPO) VALUES (1, 'VW', ?, ?)",
                 {g, QStringLiteral("GRUPO %1").arg(g)}, Erro))
      return Banco.rollback(), false;

  const QString sqlPeca = QStringLiteral(
      "INSERT INTO PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, POSICAO_FISCAL, DES_ITEM_ESTOQUE,"
      " UNIDADE_MEDIDA, GRUPO, MARCA, CODIGO_TRIBUTACAO_E, CODIGO_TRIBUTACAO_S) VALUES (1, ?, ?, ?, ?, 'PC', ?, 'VW',"
      " 60, 60)");
  const QString sqlRevenda = QStringLiteral(
      "INSERT INTO PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, VAL_ESTOQUE, QTD_CONTABIL, ORDEM_TRANSACAO)"
      " VALUES (1, 1, ?, ?, ?, 0)");
  const QString sqlInicial = QStringLiteral(
      "INSERT INTO PEC_ESTOQUEINICIAL (EMPRESA, REVENDA, ANO, MES, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE)"
      " VALUES (1, 1, 2021, 7, ?, ?, ?)");
  const QString sqlCapa = QStringLiteral(
      "INSERT INTO FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO,"
      " CONTADOR, CLIENTE, STATUS, DTA_ENTRADA_SAIDA, DTA_PROCESSAMENTO, OPERACAO) VALUES (1, 1, ?, ?, ?, ?, ?, ?, ?,"
      " ?, ?)");
  const QString sqlItem = QStringLiteral(
      "INSERT INTO FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO,"
      " CONTADOR, ORDEM_TRANSACAO, ITEM_ESTOQUE, ORDEM, QUANTIDADE, VAL_TOTAL_NOTA_ITEM, BASE_ICMS, VAL_ICMS,"
      " VAL_BASE_ICM_RETIDO, VAL_ICMS_RETIDO, BASE_ICMSRET_ARECOLHER, VALOR_ICMSRET_ARECOLHER,"
      " BASE_ICMS_RET_ULT_COMPRA, BASE_ICMS_AUX_OUTROS, VALOR_ICMS_AUX_OUTROS)"
      " VALUES (1, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  const QVariant nulo(QMetaType(QMetaType::Int));
  const QVariant nuloHora(QMetaType(QMetaType::QDateTime));
  const QDate inicio(2020, 1, 1);
  const QDateTime inicioHora(inicio, QTime(0, 0));
  int numero = 1000;
  // The start at 500000 keeps the operations positive, since up to 400000 is taken off them below.
  int operacao = 500000;
  QList<int> operacoesDadas;  // for the operations shared with an earlier part's note
  for (int i = 1; i <= QtdPecas; ++i) {
    // Within one part no two notes share an operation (the walk would then depend on the order
    // the database returns them in).
    const qsizetype dadasAntes = operacoesDadas.size();
    // The count taken above marks where this part's own operations begin in operacoesDadas; these
    // two variables hold the date and number that a repeated note takes over.
    QDate dataAnterior;
    int numeroAnterior = 0;
    const int grupo = 1 + sorteia(4);
    if (!Executa(Banco, sqlPeca,
                 {i, QStringLiteral("E%1").arg(i), QStringLiteral("870899%1").arg(sorteia(3)),
                  QStringLiteral("PECA %1").arg(i), grupo},
                 Erro))
      return Banco.rollback(), false;
    // Stock: mostly a few units, now and then none, a fraction or none of value.
    const int caso = sorteia(20);
    // Of the twenty cases, 0 gives no stock, 1 gives 2.5 units and the others 1 to 30.
    const double qtd = caso == 0 ? 0 : caso == 1 ? 2.5 : 1 + sorteia(30);
    // The unit price is drawn in cents, 5.00 to 204.99, and the product is rounded to whole cents:
    // 2.5 units at 1733 cents give 4332.5, rounded to 4333, or 43.33. Case 2 keeps units with no
    // value.
    const double valor = caso == 2 ? 0 : std::round(qtd * (500 + sorteia(20000))) / 100.0;
    if (!Executa(Banco, sqlRevenda, {i, valor, qtd}, Erro)) return Banco.rollback(), false;
    // The opening stock takes quantity before value, the reverse of the statement above. About one
    // part in 25 gets no opening row.
    if (sorteia(25) != 0 && !Executa(Banco, sqlInicial, {i, qtd, valor}, Erro)) return Banco.rollback(), false;

    const int notas = sorteia(10) == 0 ? 0 : 1 + sorteia(8);
    for (int j = 0; j < notas; ++j) {
      // Now and then a note of the same number and date as the part's previous note (another
      // series or transaction, or a second counter).
      const bool repete = j > 0 && sorteia(8) == 0;
      const int n = repete ? numeroAnterior : ++numero;
      const QDate data = repete ? dataAnterior : inicio.addDays(sorteia(570));  // to 2021-07-24
      dataAnterior = data;
      numeroAnterior = n;
      const int t = sorteia(24);
      const QString transacao = t < 14   ? QStringLiteral("P01")
                                : t < 17 ? QStringLiteral("P2")
                                : t < 21 ? QStringLiteral("T01")
                                : t < 23 ? QStringLiteral("D01")
                                         : QStringLiteral("V01");
      const int s = sorteia(14);
      const QString serie = s == 0 ? QStringLiteral("EP") : s == 1 ? QStringLiteral("2") : QStringLiteral("1");
      const int contador = repete && sorteia(2) == 0 ? 1 : 0;
      const int c = sorteia(12);
      // Transfers come from dealership 2, from the dealership's own customer 1 or from customer 7,
      // in shares of 6, 3 and 3 out of 12. Of the other customers, 9002 is registered but has no
      // company record.
      const int cliente = transacao == QLatin1String("T01") ? (c < 6 ? 2 : c < 9 ? 1 : 7)
                          : c < 6                           ? 9001
                          : c < 9                           ? 9002
                          : c < 11                          ? 9003
                                                            : 9999;  // not in the customer register
      const QString status = sorteia(10) == 0 ? QStringLiteral("C") : QStringLiteral("F");
      // Processing: usually some days after the entry date, now and then before it or missing.
      const int p = sorteia(30);
      // Up to 39 days before the entry date in 3 draws of 30, otherwise 0 to 59 days after it;
      // draw 0 ends up with no processing time at all.
      const int dias = p < 3 ? -sorteia(40) : sorteia(60);
      const int segundos = sorteia(86400);
      const QVariant processamento =
          p == 0 ? nuloHora : QVariant(inicioHora.addSecs((inicio.daysTo(data) + dias) * 86400 + segundos));
      const int o = sorteia(40);
      // Picks only among operations of earlier parts, the first dadasAntes entries. While there
      // are none, the 0 is never used, because the reuse below requires dadasAntes > 0.
      const int outra = dadasAntes > 0 ? operacoesDadas.at(sorteia(static_cast<unsigned>(dadasAntes))) : 0;
      QVariant op;
      if (o == 0)
        op = nulo;
      else if (o < 3 && dadasAntes > 0 && !operacoesDadas.mid(dadasAntes).contains(outra))
        op = outra;
      else {
        // At most 8 notes of a part add at most 50 each, so the counter moves by no more than 400
        // within a part; taking off 0, 200000 or 400000 therefore cannot make two fresh operations
        // of that part coincide. Counter 500120 with a draw of 2 gives 100120.
        operacao += 1 + sorteia(50);
        op = operacao - sorteia(3) * 200000;  // not in the order of the dates
      }
      if (!op.isNull()) operacoesDadas << op.toInt();
      // A failed insert undoes only itself in Firebird, so after a refused repeat the transaction
      // stays usable and the loop goes on to the next j. Erro then holds the text of that refusal
      // even when the method returns true, so callers must go by the return value.
      if (!Executa(Banco, sqlCapa, {n, serie, transacao, contador, cliente, status, data, processamento, op}, Erro)) {
        // The key of a repeated note already taken: drawn again as a note of its own.
        if (repete) continue;
        return Banco.rollback(), false;
      }
      const int linhas = sorteia(6) == 0 ? 2 : 1;  // now and then the part on two lines of the note
      for (int l = 1; l <= linhas; ++l) {
        const int qi = sorteia(15);
        const double q = qi == 0 ? 0 : qi == 1 ? 0.5 : 1 + sorteia(12);
        const double unit = (1000 + sorteia(15000)) / 100.0;
        const int b = sorteia(10);
        // The draw b chooses which base the line carries: 0 to 5 retido at 130% of the line value,
        // 6 and 7 aRecolher at 125%, 8 ultCompra at 120%, and 9 none. With q = 2 and unit = 15.50,
        // retido is 4030 / 100 = 40.30.
        const double retido = b < 6 ? std::round(q * unit * 130) / 100.0 : 0;
        const double aRecolher = b == 6 || b == 7 ? std::round(q * unit * 125) / 100.0 : 0;
        const double ultCompra = b == 8 ? std::round(q * unit * 120) / 100.0 : 0;
        // About one line in four is drawn without an ICMS base, and only a line whose base is zero
        // gets outros, at 90% of its value; at quantity 0 both are zero.
        const double baseIcms = sorteia(4) == 0 ? 0 : std::round(q * unit * 100) / 100.0;
        const double outros = baseIcms == 0 ? std::round(q * unit * 90) / 100.0 : 0;
        // l is bound twice, as ORDEM_TRANSACAO and as ORDEM, with the part between them. The taxes
        // are fixed shares of their bases, 12%, 5%, 4% and 7%, rounded to cents: a baseIcms of
        // 31.00 gives 372 / 100 = 3.72.
        if (!Executa(Banco, sqlItem,
                     {n, serie, transacao, contador, l, i, l, q, std::round(q * unit * 100) / 100.0, baseIcms,
                      std::round(baseIcms * 12) / 100.0, retido, std::round(retido * 5) / 100.0, aRecolher,
                      std::round(aRecolher * 4) / 100.0, ultCompra, outros, std::round(outros * 7) / 100.0},
                     Erro))
          return Banco.rollback(), false;
      }
    }
  }
  if (!Banco.commit()) {
    if (Erro) *Erro = Banco.lastError().text();
    return false;
  }
  return TDbCreate::UpdateIndexStatistics(Banco, Erro);
}
