// The parts run against input and data a dealership really has: supplier and code lists as
// typed (wrong ones refused, long ones selected), notes without an operation number, short
// transaction codes, stock that no older note covers, a cut-over month without opening stock,
// suppliers' CNPJs and texts outside the CSV's code page, and a file that cannot be written
// before the invoice is committed.
//
// Fixture of ApuracaoTeste: company 1, dealership 2 (SC), cut-over 01/07/2021, 17%.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "taxswitch/ApuracaoPecas.h"
#include "taxswitch/ArquivosApuracao.h"
#include "tests/taxswitch/ApuracaoTeste.h"

namespace {

class ApuracaoEntradasTest : public ApuracaoTeste {
 protected:
  TResultadoApuracao Roda(const TParametrosApuracao& p, TEmissorNotaAjuste* emissor = nullptr) {
    TApuracaoPecas run(*con, p, emissor);
    return run.Executa();
  }
  static QString Textos(const TResultadoApuracao& r) {
    QStringList t;
    for (const auto& m : r.Mensagens) t << m.Texto;
    return t.join(" | ");
  }
  QStringList LinhasLog(const TResultadoApuracao& r) {
    return LeArquivo(r.NomeLogProcesso).split('\n', Qt::SkipEmptyParts);
  }
  QString LinhaDaPeca(const TResultadoApuracao& r, int item) {
    for (const QString& l : LinhasLog(r))
      if (l.startsWith(QStringLiteral("Código reduzido da Peça : %1 ").arg(item))) return l;
    return {};
  }
  QStringList LinhasCSV(const TResultadoApuracao& r) {
    QFile f(Arquivo(r.NomeCSV));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(f.readAll()).split('\n', Qt::SkipEmptyParts);
  }
  // BASE_ICMS of a part in the dataset file of the run.
  double BaseNoArquivo(int item) {
    TClientDataSet c;
    c.LoadFromFile(Arquivo(TArquivosApuracao::NomeDatasetPecas));
    if (!c.Locate("ITEM_ESTOQUE", QVariantList{item})) return -1;
    return c.FieldByName("BASE_ICMS")->AsFloat();
  }
};

// Supplier codes are bound as numbers: a list that is not plain comma-separated numbers stops
// the run with its text instead of matching no note (and falling back to the average cost).
TEST_F(ApuracaoEntradasTest, FornecedoresQueNaoSaoCodigosInterrompemOProcesso) {
  Peca(1, "A1", "87089990", 10, 500);
  Compra(1, 1, QDate(2021, 6, 10), 1, 10, 200, 100);
  struct Caso {
    const char* texto;
    bool aceito;
  };
  const Caso casos[] = {{"100;200", false}, {"100 200", false}, {"1OO", false}, {"100, 200", true}, {"'100'", true}};
  int segundo = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    TParametrosApuracao p = Parametros();
    p.Fornecedores = c.texto;
    p.InicioExecucao = EncodeDateTime(2021, 6, 30, 15, 0, segundo++, 0);
    const auto r = Roda(p);
    if (c.aceito) {
      EXPECT_FALSE(r.Erro) << Textos(r).toStdString();
      EXPECT_DOUBLE_EQ(r.TotalICMS, 34.00);  // 17% of the note's base 200.00, not of the stock 500.00
    } else {
      EXPECT_TRUE(r.Erro);
      EXPECT_TRUE(r.Abandonada);
      EXPECT_TRUE(Textos(r).contains(QStringLiteral("Código inválido [%1] em Fornecedores").arg(c.texto)))
          << Textos(r).toStdString();
      EXPECT_FALSE(QFile::exists(Arquivo(r.NomeCSV)));
    }
  }
}

// A supplier or an entry transaction that names nothing would match no note and quietly change the
// base to the average cost (17% of the stock 500.00 is 85.00 where the note's base 200.00 gives
// 34.00): a negative supplier code, a code that is no customer, and a transaction that
// FAT_TIPO_TRANSACAO does not hold refuse the run, trial or definitive, with the codes named,
// before it writes anything (no log, no CSV, no invoice, the stock as it was).
TEST_F(ApuracaoEntradasTest, CodigosDeEntradaQueNaoNomeiamNadaRecusamOProcesso) {
  Peca(1, "A1", "87089990", 10, 500);
  Compra(1, 1, QDate(2021, 6, 10), 1, 10, 200, 100);
  struct Caso {
    const char* fornecedores;
    const char* transacoes;
    const char* mensagem;  // empty: accepted
  };
  const Caso casos[] = {
      {"-100", "", "Código inválido [-100] em Fornecedores."},
      {"100, -100, -7", "", "Código inválido [-100, -7] em Fornecedores."},
      {"999", "", "Código não cadastrado [999] em Fornecedores."},
      {"100, 998, 999, 998", "", "Código não cadastrado [998, 999] em Fornecedores."},
      {"0", "", "Código não cadastrado [0] em Fornecedores."},
      {"", "'P0é'", "Código não cadastrado [P0é] em Transações de entrada."},
      {"", "'P01', 'X99', 'p01'", "Código não cadastrado [X99, p01] em Transações de entrada."},
      {"100", "'P01', 'T01'", ""},
  };
  int segundo = 0;
  for (bool definitiva : {false, true})
    for (const Caso& c : casos) {
      SCOPED_TRACE(std::string(c.fornecedores) + " | " + c.transacoes + (definitiva ? " definitive" : " trial"));
      TParametrosApuracao p = Parametros();
      p.Fornecedores = QString::fromUtf8(c.fornecedores);
      p.TransacoesEntrada = QString::fromUtf8(c.transacoes);
      p.GeraDefinitiva = definitiva;
      p.InicioExecucao = EncodeDateTime(2021, 6, 30, 16, 0, segundo++, 0);
      const QString mensagem = QString::fromUtf8(c.mensagem);
      TEmissorNotaAjusteTeste emissor(*con);
      const int notas = db->Count("FAT_MOVIMENTO_CAPA");
      const auto r = Roda(p, &emissor);
      if (mensagem.isEmpty()) {
        EXPECT_FALSE(r.Erro) << Textos(r).toStdString();
        EXPECT_DOUBLE_EQ(r.TotalICMS, 34.00);
        break;  // a definitive run that went through has switched the part
      }
      EXPECT_TRUE(r.Erro);
      EXPECT_TRUE(r.Abandonada);
      EXPECT_EQ(Textos(r), mensagem);
      EXPECT_FALSE(QFile::exists(Arquivo(r.NomeLogProcesso)));
      EXPECT_FALSE(QFile::exists(Arquivo(r.NomeCSV)));
      EXPECT_FALSE(QFile::exists(Arquivo(r.NomeLogErro)));
      EXPECT_TRUE(emissor.Linhas.empty());
      EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA"), notas);
      EXPECT_DOUBLE_EQ(Valor("SELECT VAL_ESTOQUE FROM PEC_ITEM_REVENDA WHERE ITEM_ESTOQUE = 1"), 500);
    }
}

// An entry transaction is a code of at most 3 printable characters: a longer one, or one with a
// control character (a saved or scheduled value can hold one), stops the run before the parts
// with its text, even next to valid codes (it would match no note and the run would take the
// average cost: 17% of the stock 500.00 is 85.00 where the note's base 200.00 gives 34.00).
TEST_F(ApuracaoEntradasTest, TransacoesDeEntradaLongasDemaisInterrompemOProcesso) {
  Peca(1, "A1", "87089990", 10, 500);
  Compra(1, 1, QDate(2021, 6, 10), 1, 10, 200, 100);
  struct Caso {
    QString texto;
    QString invalido;  // as the message shows it; empty: accepted
  };
  const Caso casos[] = {{"'P01', 'P6000'", "P6000"},
                        {"'P0001'", "P0001"},
                        {QString(QChar(0)) + "1", "\\u00001"},
                        {"'P01', '" + QString(QChar(0x7)) + "P6'", "\\u0007P6"},
                        {"'P01', 'P60'", ""}};
  int segundo = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto.toStdString());
    TParametrosApuracao p = Parametros();
    p.TransacoesEntrada = c.texto;
    p.InicioExecucao = EncodeDateTime(2021, 6, 30, 15, 30, segundo++, 0);
    const double estoque = Valor("select sum(VAL_ESTOQUE) from PEC_ESTOQUEINICIAL");
    const auto r = Roda(p);
    if (c.invalido.isEmpty()) {
      EXPECT_FALSE(r.Erro) << Textos(r).toStdString();
      EXPECT_DOUBLE_EQ(r.TotalICMS, 34.00);
      continue;
    }
    EXPECT_TRUE(r.Erro);
    EXPECT_TRUE(r.Abandonada);
    EXPECT_DOUBLE_EQ(r.TotalICMS, 0);
    EXPECT_TRUE(Textos(r).contains(QStringLiteral("Código inválido [%1] em Transações de entrada.").arg(c.invalido)))
        << Textos(r).toStdString();
    EXPECT_FALSE(QFile::exists(Arquivo(r.NomeCSV)));
    EXPECT_FALSE(LeArquivo(r.NomeLogErro).contains("Erro na busca da base"));
    EXPECT_EQ(Valor("select sum(VAL_ESTOQUE) from PEC_ESTOQUEINICIAL"), estoque);
  }
}

// A part whose note search fails leaves one line in the error log naming the part and the
// database's cause, without the statement (here the statement of another database kind).
TEST_F(ApuracaoEntradasTest, ErroNaBuscaDaBaseNomeiaAPecaSemOComando) {
  Peca(1, "A1", "87089990", 10, 500);
  Compra(1, 1, QDate(2021, 6, 10), 1, 10, 200, 100);
  Peca(2, "A2", "87089990", 10, 500);
  TParametrosApuracao p = Parametros();
  p.BancoDados = "SQLSERVER";
  const auto r = Roda(p);
  EXPECT_TRUE(r.Erro);
  const QString log = LeArquivo(r.NomeLogErro);
  EXPECT_EQ(log.count(QStringLiteral("Erro na busca da base do ICMS retido da peça ")), 2) << log.toStdString();
  for (int item : {1, 2}) {
    const QString inicio = QStringLiteral("Erro na busca da base do ICMS retido da peça %1: ").arg(item);
    const qsizetype pos = log.indexOf(inicio);
    ASSERT_GE(pos, 0) << log.toStdString();
    EXPECT_FALSE(log.mid(pos + inicio.size(), 5).trimmed().isEmpty());  // the cause follows
  }
  EXPECT_FALSE(log.contains("SELECT", Qt::CaseInsensitive)) << log.toStdString();
  EXPECT_FALSE(log.contains("FAT_MOVIMENTO")) << log.toStdString();
}

// A user may pick more codes than Firebird takes in one IN list (1,500): they are selected in
// several bound lists, and no statement reaches the user's messages.
TEST_F(ApuracaoEntradasTest, ListasDeMaisDeMilEQuinhentosCodigosSelecionam) {
  Peca(1, "A1", "87089990", 10, 500);
  Peca(2, "A2", "87089990", 10, 500, 5, 20);
  QStringList muitos;
  for (int i = 1000; i < 2600; ++i) muitos << QString::number(i);
  struct Caso {
    const char* campo;
    QString TParametrosApuracao::*membro;
    QString acrescimo;
    int selecionadas;
  };
  const Caso casos[] = {{"test codes", &TParametrosApuracao::CodigoTeste, "1", 1},
                        {"groups", &TParametrosApuracao::Grupos, "20", 1},
                        {"entry transactions", &TParametrosApuracao::TransacoesEntrada, "'P01'", 2}};
  int segundo = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.campo);
    TParametrosApuracao p = Parametros();
    QStringList lista = muitos;
    if (QString(c.campo) == "entry transactions") {
      for (QString& t : lista) t = u'\'' + t.right(3) + u'\'';
      // A run takes only transactions of the register: the thousand codes are entry transactions.
      db->Exec(
          "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 1000) DO BEGIN INSERT INTO "
          "FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) VALUES "
          "(LPAD(:I, 3, '0'), 'ENTRADA', 'E', 'N'); I = I + 1; END END");
    }
    lista << c.acrescimo;
    p.*(c.membro) = lista.join(QStringLiteral(", "));
    p.InicioExecucao = EncodeDateTime(2021, 6, 30, 16, 0, segundo++, 0);
    const auto r = Roda(p);
    EXPECT_FALSE(r.Erro) << Textos(r).toStdString();
    EXPECT_EQ(r.PecasSelecionadas, c.selecionadas);
    EXPECT_FALSE(Textos(r).contains("SELECT", Qt::CaseInsensitive));
  }
}

// The walk of the notes, with the run's own figures (17%):
// - a note whose OPERACAO is null is read once (base 6 x 20.00 = 120.00, not 200.00);
// - transaction codes of two and one characters are read back from the newest-entry key;
// - stock that no older note covers takes the last unit base found, in the base, the dataset
//   file and the CSV alike (7 in stock, one 3-unit note at 35.00: 245.00 everywhere).
TEST_F(ApuracaoEntradasTest, CaminhadaDasNotasComOsValoresDoProcesso) {
  for (const char* t : {"('P1', 'COMPRA CURTA', 'E', 'N')", "('X', 'COMPRA X', 'E', 'N')"})
    db->Exec(QStringLiteral("INSERT INTO FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO, TIPO,"
                            " SUBTIPO_TRANSACAO) VALUES ") +
             t);
  Peca(1, "SEMOPER", "87089990", 10, 500);
  Compra(1, 1, QDate(2021, 6, 10), 1, 6, 120);
  db->Exec("UPDATE FAT_MOVIMENTO_CAPA SET OPERACAO = NULL WHERE NUMERO_NOTA_FISCAL = 1");
  Peca(2, "CURTA2", "87089990", 10, 500);
  Compra(2, 2, QDate(2021, 6, 11), 2, 10, 150, 100, "P1");
  Peca(3, "CURTA1", "87089990", 10, 500);
  Compra(3, 3, QDate(2021, 6, 12), 3, 10, 160, 100, "X");
  Peca(4, "DESCOBERTA", "87089990", 7, 700);
  Compra(4, 4, QDate(2021, 6, 13), 4, 3, 105);

  struct Caso {
    int item;
    double base;
  };
  // With the discard choice the uncovered 4 units of part 4 get no credit: 3 x 35.00.
  const Caso casos[] = {{1, 120.00}, {2, 150.00}, {3, 160.00}, {4, 105.00}};
  TParametrosApuracao p = Parametros();
  p.CasoSemBase = TCasoSemBaseRetido::Desconsiderar;
  const auto r = Roda(p);
  ASSERT_FALSE(r.Erro) << Textos(r).toStdString();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.item);
    EXPECT_DOUBLE_EQ(BaseNoArquivo(c.item), c.base);
    EXPECT_TRUE(LinhaDaPeca(r, c.item).contains(" Base ICMS Total do Item : " + FormatFloat("#,##0.00", c.base)))
        << LinhaDaPeca(r, c.item).toStdString();
  }
  // The note without an operation appears once in the notes text.
  EXPECT_EQ(LinhaDaPeca(r, 1).count(" N.F. Última Compra : 1 "), 1);
  EXPECT_TRUE(LinhaDaPeca(r, 2).contains(" Tipo de Transação : P1 ")) << LinhaDaPeca(r, 2).toStdString();

  // The consider choice: the uncovered 4 units take the last unit base, as the text says.
  p.CasoSemBase = TCasoSemBaseRetido::ConsiderarCustoMedio;
  p.CodigoTeste = "4";
  p.InicioExecucao = EncodeDateTime(2021, 6, 30, 17, 0, 0, 0);
  const auto c = Roda(p);
  ASSERT_FALSE(c.Erro) << Textos(c).toStdString();
  EXPECT_DOUBLE_EQ(BaseNoArquivo(4), 245.00);
  EXPECT_DOUBLE_EQ(c.TotalICMS, 41.65);
  const QString linha = LinhaDaPeca(c, 4);
  EXPECT_TRUE(linha.contains(" Base ICMS Total do Item : 245,00 Valor ICMS Total do Item : 41,65"))
      << linha.toStdString();
  EXPECT_TRUE(linha.contains("Repete o valor da nota encontrada  base ICMS Retido da NF anterior : 35,00"))
      << linha.toStdString();
  const QStringList csv = LinhasCSV(c);
  ASSERT_EQ(csv.size(), 2);
  EXPECT_EQ(csv[1].split(';').value(4), "245,00");
}

// A cut-over month without opening stock (a date in the future) ends as an empty selection:
// the last good run's dataset files stay, and no file the run did not write is named.
TEST_F(ApuracaoEntradasTest, MesSemEstoqueInicialNaoApagaOsArquivosDaUltimaExecucao) {
  Peca(1, "A1", "87089990", 10, 500);
  Compra(1, 1, QDate(2021, 6, 10), 1, 10, 200);
  const auto boa = Roda(Parametros());
  ASSERT_FALSE(boa.Erro) << Textos(boa).toStdString();
  EXPECT_TRUE(Textos(boa).contains(boa.NomeCSV + " (para abrir no Excel)"));
  QFile f(Arquivo(TArquivosApuracao::NomeDatasetPecas));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray antes = f.readAll();
  f.close();

  TParametrosApuracao p = Parametros();
  p.DataCorte = EncodeDate(2099, 1, 1);
  p.DataCorteTexto = "01/01/2099";
  p.InicioExecucao = EncodeDateTime(2021, 6, 30, 18, 0, 0, 0);
  const auto r = Roda(p);
  EXPECT_TRUE(r.Abandonada);
  ASSERT_EQ(r.Mensagens.size(), 1u) << Textos(r).toStdString();
  EXPECT_EQ(r.Mensagens[0].Texto,
            "Não foram encontradas peças!\nNenhuma peça tem estoque inicial no mês 01/2099 da data base.");
  EXPECT_FALSE(QFile::exists(Arquivo(r.NomeCSV)));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), antes);
}

// Figures and texts as the files give them: log numbers with two decimals in the session's
// format, the supplier's CNPJ with its leading zero, the CSV in windows-1252 with the characters
// it cannot hold replaced and counted in the process log.
TEST_F(ApuracaoEntradasTest, FormatosDoLogEDoCSV) {
  Fornecedor(300, "FORNECEDOR ZERO", "04.252.011/0001-10");
  Peca(1, QString::fromUtf8("PÇ€→1"), "87089990", 10, 500);
  Compra(1, 1, QDate(2021, 6, 10), 1, 10, 1064, 300);  // 106.40 a unit, ICMS 180.88
  const auto r = Roda(Parametros());
  ASSERT_FALSE(r.Erro) << Textos(r).toStdString();
  const QString linha = LinhaDaPeca(r, 1);
  EXPECT_TRUE(linha.contains(" CNPJ do Fornecedor : 04252011000110 ")) << linha.toStdString();
  EXPECT_TRUE(linha.contains(" Base ICMS Total do Item : 1.064,00 Valor ICMS Total do Item : 180,88"))
      << linha.toStdString();
  EXPECT_TRUE(linha.contains(" Base do ICMS Retido: 106,40 Quantidade: 10,00")) << linha.toStdString();
  EXPECT_TRUE(linha.contains(" Qtde. em estoque  : 10,00")) << linha.toStdString();
  EXPECT_TRUE(Textos(r).contains(" Valor Total do ICMS Calculado = 180,88")) << Textos(r).toStdString();
  EXPECT_TRUE(LinhasLog(r).contains(
      "Arquivo CSV gravado em windows-1252: 1 caractere(s) sem representação foram substituídos por \"?\"."));

  QFile f(Arquivo(r.NomeCSV));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray csv = f.readAll();
  EXPECT_TRUE(
      csv.startsWith("C\xF3"
                     "d Item;Custo M\xE9"
                     "dio;"));
  EXPECT_TRUE(csv.contains("\nP\xC7\x80?1;50,00;10,00;1;1.064,00;"));
}

// The CSV and the dataset files are written before the invoice is committed: when one cannot be
// written the invoice and the stock changes are rolled back, and the message says so truly.
TEST_F(ApuracaoEntradasTest, ArquivoQueNaoGravaDesfazANotaAntesDoCommit) {
  Peca(1, "A1", "87089990", 10, 500);
  Compra(1, 1, QDate(2021, 6, 10), 1, 10, 200);
  TParametrosApuracao p = Parametros();
  p.GeraDefinitiva = true;
  // A folder where the group file goes: the dataset files cannot be written.
  ASSERT_TRUE(QDir(pasta.path()).mkdir(TArquivosApuracao::NomeDatasetGrupo));
  TEmissorNotaAjusteTeste emissor(*con);
  const auto r = Roda(p, &emissor);
  EXPECT_TRUE(r.Erro);
  EXPECT_EQ(r.CodigoErro, "e2");
  EXPECT_EQ(emissor.Fechamentos, 0);
  EXPECT_EQ(r.NotasEmitidas, 0);
  EXPECT_FALSE(con->EmTransacao());
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_CAPA"), 1);  // only the entry note
  EXPECT_DOUBLE_EQ(Valor("SELECT VAL_ESTOQUE FROM PEC_ITEM_REVENDA WHERE ITEM_ESTOQUE = 1"), 500);
  EXPECT_TRUE(Textos(r).contains("As alterações deste processo foram desfeitas (rollback)."))
      << Textos(r).toStdString();
  EXPECT_TRUE(LeArquivo(r.NomeLogErro).contains("Erro na gravação dos arquivos do processo"));
}

}  // namespace
