/*
 * Writes with plain SQL the data a parts run reads, and supplies an invoice emitter that a test
 * can make fail at a chosen point. SetUp writes the registers first, because the later part and
 * note rows carry their codes; a test then adds parts and notes, takes Parametros and hands the
 * connection and the emitter to the run. The emitter works on the run's own connection with one
 * guard per invoice: CriaNotaAjuste opens it, IncluiItemNotaAjuste needs it active, and
 * FechaNotaAjuste commits it or DesfazNotaAjuste rolls it back. Its public fields are the switches
 * set before a run and the counts read after it.
 */
#pragma once
// Fixture of the parts-run tests: a fresh embedded database with the connection module open
// (company 1, dealership 2), the registers a run needs (tax code, transactions, group,
// suppliers) and helpers that write parts, opening stock and entry notes.

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <memory>

#include "core/dmConexao.h"
#include "taxswitch/EmissorNotaAjuste.h"
#include "taxswitch/GuardaTransacao.h"
#include "taxswitch/ParametrosApuracao.h"
#include "tests/core/ConexaoTeste.h"
#include "tests/taxswitch/PastaApuracaoTeste.h"

class ApuracaoTeste : public ConexaoTeste {
 protected:
  void SetUp() override {
    ConexaoTeste::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so without this
    // check the inserts below would run on a fixture that is not ready.
    if (IsSkipped() || HasFatalFailure()) return;
    // Peca and MuitasPecas give their parts code 60 for both entry and exit, so those parts fall
    // under the code marked 'S' here; code 0 is the contrast.
    db->Exec(
        "INSERT INTO GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, DES_CODIGO_TRIBUTACAO, SUBSTITUICAO)"
        " VALUES (1, 60, 'ICMS COBRADO POR ST', 'S')");
    db->Exec(
        "INSERT INTO GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, DES_CODIGO_TRIBUTACAO, SUBSTITUICAO)"
        " VALUES (1, 0, 'TRIBUTADA INTEGRALMENTE', 'N')");
    // S90 is the only exit transaction of the list, the one Parametros and the emitter use; P01 is
    // the default of Nota and Compra.
    for (const char* t : {"('P01', 'COMPRA PECAS', 'E', 'N')", "('P60', 'COMPRA PECAS ST', 'E', 'N')",
                          "('T01', 'TRANSF. ENTRADA', 'E', 'T')", "('D01', 'DEVOLUCAO', 'E', 'D')",
                          "('S90', 'AJUSTE INVENTARIO', 'S', 'A')"})
      db->Exec(QStringLiteral("INSERT INTO FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO, TIPO,"
                              " SUBTIPO_TRANSACAO) VALUES ") +
               t);
    db->Exec("INSERT INTO PEC_GRUPO (EMPRESA, MARCA, GRUPO, DES_GRUPO) VALUES (1, 'VW', 10, 'FILTROS')");
    db->Exec("INSERT INTO PEC_GRUPO (EMPRESA, MARCA, GRUPO, DES_GRUPO) VALUES (1, 'VW', 20, 'FREIOS')");
    // The same group code in another company must not double the parts.
    db->Exec("INSERT INTO PEC_GRUPO (EMPRESA, MARCA, GRUPO, DES_GRUPO) VALUES (2, 'VW', 10, 'FILTROS E2')");
    // The session's user (7) works at the dealership of the runs: the work form checks it.
    db->Exec("INSERT INTO GER_USUARIO_REVENDA (USUARIO, EMPRESA, REVENDA, PADRAO) VALUES (7, 1, 2, 'S')");
    // One CGC is written with punctuation and the other as bare digits, so both forms reach the
    // code that reads suppliers.
    Fornecedor(100, "AUTOPECAS SUL LTDA", "12.345.678/0001-95");
    Fornecedor(200, "DISTRIBUIDORA NORTE", "98765432000110");
    ASSERT_TRUE(pasta.isValid());
  }

  // Both rows must carry the same client number: the name is in one table and the CGC in the
  // other.
  void Fornecedor(int cliente, const QString& nome, const QString& cgc) {
    db->Exec("INSERT INTO FAT_CLIENTE (CLIENTE, NOME, FISJUR) VALUES (?, ?, 'J')", {cliente, nome});
    db->Exec("INSERT INTO FAT_PESSOA_JURIDICA (CLIENTE, CGC) VALUES (?, ?)", {cliente, cgc});
  }

  // A part of company 1 with its dealership-2 row and its opening stock of July 2021.
  void Peca(int item, const QString& pub, const QString& ncm, double qtd, double val, int ordem = 5, int grupo = 10,
            int ano = 2021, int mes = 7, int revenda = 2) {
    // The register row is inserted on each call, so stock of the same part at a second dealership
    // goes through EstoqueRevenda and EstoqueInicial, not through a second Peca.
    db->Exec(
        "INSERT INTO PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, POSICAO_FISCAL,"
        " DES_ITEM_ESTOQUE, UNIDADE_MEDIDA, ITEM_EDICAO, GRUPO, MARCA, CODIGO_TRIBUTACAO_E,"
        " CODIGO_TRIBUTACAO_S) VALUES (1, ?, ?, ?, ?, 'PC', ?, ?, 'VW', 60, 60)",
        {item, pub, ncm, QStringLiteral("PECA ") + pub, pub, grupo});
    // Current and opening stock get the same quantity and value; a test that needs them to differ
    // has to change one afterwards.
    EstoqueRevenda(item, revenda, qtd, val, ordem);
    EstoqueInicial(item, revenda, ano, mes, qtd, val);
  }
  void EstoqueRevenda(int item, int revenda, double qtd, double val, int ordem) {
    // The statement takes the value before the quantity, the reverse of the parameters, and the
    // bind list follows the statement. The fixed retained amounts differ from those of
    // EstoqueInicial, so an amount shows which table it was read from.
    db->Exec(
        "INSERT INTO PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, VAL_ESTOQUE, QTD_CONTABIL,"
        " ORDEM_TRANSACAO, VAL_ICMS_RETIDO, BASE_ICMS_RETIDO) VALUES (1, ?, ?, ?, ?, ?, 9.99, 99.99)",
        {revenda, item, val, qtd, ordem});
  }
  void EstoqueInicial(int item, int revenda, int ano, int mes, double qtd, double val) {
    db->Exec(
        "INSERT INTO PEC_ESTOQUEINICIAL (EMPRESA, REVENDA, ANO, MES, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE,"
        " BASE_ICMS_RETIDO, VAL_ICMS_RETIDO) VALUES (1, ?, ?, ?, ?, ?, ?, 55.55, 5.55)",
        {revenda, ano, mes, item, qtd, val});
  }

  // n parts of one unit and 100.00 each at the dealership, opening stock of July 2021 likewise,
  // numbered from Primeira (at most 1000 at once: the depth of a recursive query); the parts'
  // register rows are written for dealership 2's, the others' stock goes on them.
  void MuitasPecas(int n, int revenda = 2, int primeira = 1) {
    // The first arg fills %1 with the last number and the second fills %2 with the first: n = 10
    // from 101 counts 101 to 110. The starting row comes out whatever n is, so n must be at least
    // 1.
    const QString seq =
        QStringLiteral(
            "WITH RECURSIVE N (I) AS (SELECT %2 FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM N WHERE I < %1) ")
            .arg(primeira + n - 1)
            .arg(primeira);
    if (revenda == 2)
      db->Exec(
          "INSERT INTO PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, POSICAO_FISCAL, GRUPO, MARCA,"
          " CODIGO_TRIBUTACAO_E, CODIGO_TRIBUTACAO_S) " +
          seq + "SELECT 1, I, 'P' || I, '87089990', 10, 'VW', 60, 60 FROM N");
    db->Exec(
        "INSERT INTO PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, VAL_ESTOQUE, QTD_CONTABIL,"
        " ORDEM_TRANSACAO) " +
        seq + QStringLiteral("SELECT 1, %1, I, 100, 1, 0 FROM N").arg(revenda));
    // Here arg applies only to the last literal, as seq already has its numbers filled in. At the
    // 17% of Parametros each of these parts gives a credit of 17.00 and keeps 83.00, so 1000 parts
    // give 17000.00.
    db->Exec("INSERT INTO PEC_ESTOQUEINICIAL (EMPRESA, REVENDA, ANO, MES, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE) " +
             seq + QStringLiteral("SELECT 1, %1, 2021, 7, I, 1, 100 FROM N").arg(revenda));
  }

  // Number, series, transaction, counter and dealership tie the lines to their header, so a test
  // with several notes must vary at least one of them.
  struct Nota {
    int numero = 1;
    QString serie = "1";
    QString transacao = "P01";
    int contador = 0;
    QDate entrada = QDate(2021, 6, 1);
    QDateTime processamento;  // invalid: the entry date at 10:00
    int operacao = 1;
    int cliente = 100;
    QString status = "F";
    int revenda = 2;
  };
  struct Linha {
    int item = 0;
    double quantidade = 0;
    double valBaseIcmRetido = 0;
    double baseIcmsRetARecolher = 0;
    double baseIcmsRetUltCompra = 0;
    double baseIcms = 0, valIcms = 0, baseAux = 0, valAux = 0, valIcmsRetido = 0, valRetARecolher = 0;
    int ordemTransacao = 1;
  };
  // Writes the header, then one row per line carrying the same identifying values; an empty list
  // leaves a header without lines.
  void GravaNota(const Nota& n, const std::vector<Linha>& linhas) {
    const QDateTime proc = n.processamento.isValid() ? n.processamento : QDateTime(n.entrada, QTime(10, 0));
    db->Exec(
        "INSERT INTO FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL,"
        " TIPO_TRANSACAO, CONTADOR, CLIENTE, STATUS, DTA_ENTRADA_SAIDA, DTA_PROCESSAMENTO, OPERACAO)"
        " VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {n.revenda, n.numero, n.serie, n.transacao, n.contador, n.cliente, n.status, n.entrada, proc, n.operacao});
    int ordem = 0;
    for (const Linha& l : linhas) {
      // Both orders advance with the position in the list: two lines left at ordemTransacao 1 are
      // stored with ORDEM_TRANSACAO 1 and 2, and ORDEM 1 and 2.
      db->Exec(
          "INSERT INTO FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL,"
          " TIPO_TRANSACAO, CONTADOR, ORDEM_TRANSACAO, ITEM_ESTOQUE, QUANTIDADE, VAL_BASE_ICM_RETIDO,"
          " BASE_ICMSRET_ARECOLHER, BASE_ICMS_RET_ULT_COMPRA, BASE_ICMS, VAL_ICMS, BASE_ICMS_AUX_OUTROS,"
          " VALOR_ICMS_AUX_OUTROS, VAL_ICMS_RETIDO, VALOR_ICMSRET_ARECOLHER, ORDEM)"
          " VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          {n.revenda, n.numero, n.serie, n.transacao, n.contador, l.ordemTransacao + ordem, l.item, l.quantidade,
           l.valBaseIcmRetido, l.baseIcmsRetARecolher, l.baseIcmsRetUltCompra, l.baseIcms, l.valIcms, l.baseAux,
           l.valAux, l.valIcmsRetido, l.valRetARecolher, ordem + 1});
      ++ordem;
    }
  }
  // One note of one part (the common case).
  void Compra(int numero, int operacao, QDate entrada, int item, double qtd, double vbir, int cliente = 100,
              const QString& transacao = "P01") {
    // Amounts other than vbir stay zero and the processing time stays at 10:00 of the entry date,
    // so purchases of one day differ in time order only by operacao.
    Nota n;
    n.numero = numero;
    n.operacao = operacao;
    n.entrada = entrada;
    n.cliente = cliente;
    n.transacao = transacao;
    Linha l;
    l.item = item;
    l.quantidade = qtd;
    l.valBaseIcmRetido = vbir;
    GravaNota(n, {l});
  }

  TParametrosApuracao Parametros() const {
    TParametrosApuracao p = ParametrosApuracaoTeste(pasta.path());
    // The text and the number state the same rate and must be changed together. For example, parts
    // worth 200 and 100 give a credit of 51.00 at 17%, leaving 249.00 in stock.
    p.AliquotaTexto = "17,00";
    p.Aliquota = 17;
    p.TransacaoAjuste = "S90";
    return p;
  }

  QString Arquivo(const QString& nome) const { return QDir(pasta.path()).filePath(nome); }
  QString LeArquivo(const QString& nome) const { return LeArquivoApuracaoTeste(pasta.path(), nome); }
  // A run CSV, written in windows-1252.
  QString LeCSV(const QString& nome) const { return LeArquivoApuracaoTeste(pasta.path(), nome, true); }
  double Valor(const QString& sql, const QVariantList& binds = {}) { return db->Scalar(sql, binds).toDouble(); }
};

// An adjustment invoice that writes a bare header and lines on the shared connection, each
// invoice in its own transaction; it can be told to fail at a given line or at the close.
class TEmissorNotaAjusteTeste : public TEmissorNotaAjuste {
 public:
  // Only a reference is kept, so the connection must outlive the emitter.
  explicit TEmissorNotaAjusteTeste(TdmConexao& c) : FConexao(c) {}

  bool VerificaMapeamentoCFOP(const std::vector<TPecaApuracao>& Pecas) override {
    PecasVerificadas = static_cast<int>(Pecas.size());
    return !FalhaCFOP;
  }
  bool CriaNotaAjuste() override {
    // Looked at before the guard opens its own transaction; afterwards the invoice's own could not
    // be told from one left open earlier. The flag is not reset by later invoices.
    if (FConexao.EmTransacao()) TransacaoJaAberta = true;
    FGuarda = std::make_unique<TGuardaTransacao>(FConexao);
    if (!FGuarda->Ativa()) return Erro("transação: " + FGuarda->MensagemErro());
    // The number is not given back on a rollback: if invoice 1 is committed and 2 undone, the next
    // one is 3.
    ++FNumero;
    Linhas.push_back(0);
    // Company, dealership, series and transaction are fixed in the text, whatever the run's
    // parameters say.
    if (!FConexao.ExecutaDML(QStringLiteral("INSERT INTO FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL,"
                                            " SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, STATUS) VALUES (1, 2, %1,"
                                            " 'AJST', 'S90', 1, 'F')")
                                 .arg(FNumero))) {
      // Undone here so that a refused header leaves no transaction open.
      FGuarda->Desfaz();
      return Erro("header");
    }
    return true;
  }
  bool IncluiItemNotaAjuste(int ItemEstoque, int Ordem, int OrdemTransacao, double ValorICMS) override {
    // Counts attempts over all invoices and runs of this emitter, the failing one included. With
    // FalhaNaLinha = 995 and a first invoice of 990 lines, the fifth line of the second invoice
    // fails; 0 turns the failure off. The transaction stays open for the caller to undo.
    ++LinhasTotais;
    if (FalhaNaLinha > 0 && LinhasTotais == FalhaNaLinha) return Erro("linha");
    if (!FGuarda || !FGuarda->Ativa()) return Erro("sem transação");
    // Keeps the last order received, which equals the number of lines as long as the caller
    // numbers them from 1 in each invoice.
    Linhas.back() = Ordem;
    return FConexao.ExecutaDML(
        QStringLiteral("INSERT INTO FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL,"
                       " TIPO_TRANSACAO, CONTADOR, ORDEM_TRANSACAO, ITEM_ESTOQUE, ORDEM, QUANTIDADE,"
                       " VAL_TOTAL_NOTA_ITEM) VALUES (1, 2, %1, 'AJST', 'S90', 1, %2, %3, %4, 0, %5)")
            .arg(FNumero)
            .arg(OrdemTransacao)
            .arg(ItemEstoque)
            .arg(Ordem)
            .arg(ValorICMS, 0, 'f', 2));
  }
  bool FechaNotaAjuste() override {
    ++Fechamentos;
    if (FalhaNoFechamento) {
      return Erro("fechamento");  // leaves the transaction open: the run must roll it back
    }
    if (DeixaAberta) return true;  // claims success without committing
    if (!FGuarda || !FGuarda->Comita()) return Erro("commit");
    return true;
  }
  void DesfazNotaAjuste() override {
    ++Desfeitas;
    // The request is counted even when no invoice was ever created and there is nothing to undo.
    if (FGuarda) FGuarda->Desfaz();
  }
  // Stays true after a close with DeixaAberta, which lets the caller notice that the claimed
  // success committed nothing.
  bool TransacaoAberta() const override { return FGuarda && FGuarda->Ativa(); }
  int NumeroNota() const override { return FNumero; }
  QString SerieNota() const override { return QStringLiteral("AJST"); }
  QString MensagemErro() const override { return FMensagem; }

  bool FalhaCFOP = false;
  int FalhaNaLinha = 0;
  bool FalhaNoFechamento = false;
  bool DeixaAberta = false;
  int PecasVerificadas = 0;
  int LinhasTotais = 0;
  int Fechamentos = 0;
  int Desfeitas = 0;
  bool TransacaoJaAberta = false;
  std::vector<int> Linhas;  // lines of each invoice

 private:
  // Returns false so that a failing step can store its message and leave in one statement; the
  // message stays until the next error replaces it.
  bool Erro(const QString& m) {
    FMensagem = m;
    return false;
  }
  TdmConexao& FConexao;
  std::unique_ptr<TGuardaTransacao> FGuarda;
  int FNumero = 0;
  QString FMensagem;
};
