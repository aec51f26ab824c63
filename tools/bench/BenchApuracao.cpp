// Benchmark of the parts run: for each N, a fresh embedded database with a synthetic dealership
// of N parts and K notes each, then a trial run, a definitive run with the bare invoice of
// EmissorNotaAjusteBench.h and a definitive run with the invoice writer the work form uses
// (TNotaAjuste through TEmissorNotaAjustePadrao), each through TApuracaoPecas, with the parts per
// second of each and the peak memory of the process.
//
// Calibration: every statement a run sends goes through the Firebird driver, which shows each one
// with its bound values (and every explicit transaction) to a recorder. After each run the same
// statements are sent again in the same order, each text prepared once, with the same values and
// the same transactions, every row of every result read, on the database as it was before the run
// (a copy taken before a definitive run), and each figure is printed beside that raw time.
//
// At the end, for each run kind, the parts per second of the largest N over those of the smallest,
// beside the same ratio of the raw statements (a flat cost per part gives the raw ratio).
//
//   bench_apuracao [N ...] [--notas K] [--pasta DIR] [--sem-calibracao] [--modos teste,simples,real] [--reusa]
// (--reusa: a database of the same N and K left in DIR by an earlier run is used as it is; only
// for trial runs, which change nothing.)

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "db/DbCreate.h"
#include "general/dmGeralServer.h"
#include "platform/data/FirebirdDriver.h"
#include "platform/data/SQLConnection.h"
#include "taxswitch/ApuracaoPecas.h"
#include "taxswitch/ArquivosApuracao.h"
#include "taxswitch/BaseSTUltimasCompras.h"
#include "taxswitch/EmissorNotaAjustePadrao.h"
#include "taxswitch/NotaAjuste.h"
#include "tools/bench/BancoBench.h"
#include "tools/bench/EmissorNotaAjusteBench.h"
#include "tools/bench/GeradorRevendaSintetica.h"
#include "tools/bench/MedidasBench.h"

namespace {

using namespace medidas_bench;

// The statements of one run, in order, each text kept once and the bound values of all of them
// in one buffer (a QVariantList per statement took more memory than the run itself: 150,000
// statements at 50,000 parts).
class TGravador : public TFirebirdRecorder {
 public:
  struct TPasso {
    int Comando = -1;  // index in Textos; -1: a transaction step
    int Quantos = 0;   // values bound: the next ones of Valores
    char Transacao = 0;  // 'S'tart, 'C'ommit, 'R'ollback
    bool SoLeitura = false;
  };
  TGravador() : FEscrita(&Valores, QIODevice::WriteOnly) {}
  void Statement(const QString& sql, const QVariantList& values) override {
    auto i = FIndice.constFind(sql);
    if (i == FIndice.constEnd()) {
      i = FIndice.insert(sql, static_cast<int>(Textos.size()));
      Textos << sql;
    }
    Passos.push_back({*i, static_cast<int>(values.size()), 0, false});
    for (const QVariant& v : values) FEscrita << v;
  }
  void Transaction(const char* what, bool readOnly) override {
    Passos.push_back({-1, 0, what[0], readOnly});
  }
  QStringList Textos;
  std::vector<TPasso> Passos;
  QByteArray Valores;  // QDataStream of every value, in order

 private:
  QHash<QString, int> FIndice;
  QDataStream FEscrita;
};

struct TBruto {
  double Segundos = -1;
  double CPU = -1;
  long long Comandos = 0;
  int Falhas = 0;
};

// Sends the recorded statements again on db: each text prepared once (before the clock starts),
// the values bound, every row read.
TBruto EnviaBruto(QSqlDatabase db, const TGravador& g) {
  TBruto r;
  std::vector<QSqlQuery> consultas;
  consultas.reserve(static_cast<size_t>(g.Textos.size()));
  for (const QString& sql : g.Textos) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
      std::fprintf(stderr, "    bruto: %s [%s]\n", qPrintable(q.lastError().text()), qPrintable(sql.left(80)));
      ++r.Falhas;
    }
    consultas.push_back(std::move(q));
  }
  auto* fb = dynamic_cast<TFirebirdDriver*>(db.driver());
  QElapsedTimer t;
  t.start();
  const double cpu0 = SegundosCPU();
  QDataStream valores(g.Valores);
  for (const TGravador::TPasso& p : g.Passos) {
    if (p.Comando < 0) {
      const bool ok = p.Transacao == 'S'   ? (fb ? fb->BeginTransaction(p.SoLeitura) : db.transaction())
                      : p.Transacao == 'C' ? db.commit()
                                           : db.rollback();
      if (!ok && r.Falhas++ < 3)
        std::fprintf(stderr, "    bruto: %s (passo %zu, %s)\n", qPrintable(db.lastError().text()),
                     static_cast<size_t>(&p - g.Passos.data()),
                     p.Transacao == 'S'   ? (p.SoLeitura ? "início só de leitura" : "início")
                     : p.Transacao == 'C' ? "commit"
                                          : "rollback");
      continue;
    }
    QSqlQuery& q = consultas[static_cast<size_t>(p.Comando)];
    for (int i = 0; i < p.Quantos; ++i) {
      QVariant v;
      valores >> v;
      q.bindValue(i, v);
    }
    ++r.Comandos;
    if (!q.exec()) {
      if (r.Falhas++ < 3) std::fprintf(stderr, "    bruto: %s\n", qPrintable(q.lastError().text()));
      continue;
    }
    if (q.isSelect()) {
      const int n = q.record().count();
      while (q.next())
        for (int i = 0; i < n; ++i) (void)q.value(i);
    }
    q.finish();
  }
  r.Segundos = t.elapsed() / 1000.0;
  r.CPU = SegundosCPU() - cpu0;
  if (db.driver()->hasFeature(QSqlDriver::Transactions) && fb && fb->InTransaction()) db.rollback();
  return r;
}

// The data's own cost: the entry notes of every part of the dealership read raw with the one
// ordered statement the run reads its blocks with, from the first code to the last, every row read.
TBruto PassagemOrdenada(QSqlDatabase db) {
  TBruto r;
  QSqlQuery faixa(db);
  if (!faixa.exec(QStringLiteral("SELECT MIN(ITEM_ESTOQUE), MAX(ITEM_ESTOQUE) FROM PEC_ITEM_ESTOQUE WHERE EMPRESA = 1")) ||
      !faixa.next()) {
    ++r.Falhas;
    return r;
  }
  const QVariantList valores{faixa.value(0).toInt(), faixa.value(1).toInt(), 1, 1, 1, 1};
  faixa.finish();
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!q.prepare(TBaseSTUltimasCompras::SQLNotasBloco(0))) {
    std::fprintf(stderr, "    passagem: %s\n", qPrintable(q.lastError().text()));
    ++r.Falhas;
    return r;
  }
  QElapsedTimer t;
  t.start();
  const double cpu0 = SegundosCPU();
  for (int i = 0; i < valores.size(); ++i) q.bindValue(i, valores.at(i));
  if (!q.exec()) {
    std::fprintf(stderr, "    passagem: %s\n", qPrintable(q.lastError().text()));
    ++r.Falhas;
    return r;
  }
  const int n = q.record().count();
  while (q.next()) {
    for (int i = 0; i < n; ++i) (void)q.value(i);
    ++r.Comandos;  // rows
  }
  q.finish();
  r.Segundos = t.elapsed() / 1000.0;
  r.CPU = SegundosCPU() - cpu0;
  return r;
}

TParametrosApuracao Parametros(const QString& pasta, bool definitiva) {
  TParametrosApuracao p;
  p.Empresa = 1;
  p.Revenda = 1;
  p.BancoDados = "INTERBASE";
  p.UFRevenda = "SC";
  p.DataCorte = EncodeDate(2021, 7, 1);
  p.DataCorteTexto = "01/07/2021";
  p.DataNotaAjuste = EncodeDate(2021, 6, 30);
  p.DataNotaAjusteTexto = "30/06/2021";
  p.AliquotaTexto = "17,00";
  p.Aliquota = 17;
  p.GeraDefinitiva = definitiva;
  p.TransacaoAjuste = "A90";
  p.Departamento = 1;
  p.ViaTransporte = 1;
  p.ClienteRevenda = 1;
  p.PastaTrabalho = pasta;
  return p;
}

enum TModo { Teste, DefinitivaSimples, DefinitivaReal };
const char* const kNomesModos[] = {"teste", "def.simples", "def.real"};

// Parts per second of each run and of its raw statements, by run kind and N.
struct TTaxa {
  int N = 0;
  double Execucao = 0, Bruto = 0, Passagem = 0;
};
std::vector<TTaxa> gTaxas[3];
bool gReusa = false;
bool gPassagem = true;

bool Mede(int n, int k, const QString& raiz, bool calibra, const QList<int>& modos) {
  const QString arquivo = QDir(raiz).filePath(QStringLiteral("bench_%1x%2.fdb").arg(n).arg(k));
  TDbCreateOptions o;
  o.Target = arquivo;
  QString erro;
  QElapsedTimer t;
  t.start();
  // --reusa: the database of an earlier trial-only measurement in the same folder, as it was.
  if (gReusa && QFile::exists(arquivo)) {
    std::printf("N = %d peças, %d notas por peça: banco reaproveitado\n", n, k);
  } else {
    if (!banco_bench::GeraBancoEmOutroProcesso(arquivo, n, k, &erro)) {
      std::fprintf(stderr, "gerador: %s\n", qPrintable(erro));
      return false;
    }
    std::printf("N = %d peças, %d notas por peça: banco gerado em %.1f s\n", n, k, t.elapsed() / 1000.0);
  }

  TAplicacao apl;
  Aplicacao = &apl;
  apl.SetBancoDados("INTERBASE");
  apl.SetDataBase(arquivo);
  apl.SetUsuarioPadraoFirebird(false);
  apl.Segredos().UsuarioFirebird = o.User;
  apl.Segredos().SenhaFirebird = TDbCreate::DefaultPassword();
  apl.SetEmpresa(1);
  apl.SetRevenda(1);
  {
    TdmConexao con;
    if (!dmConexao) dmConexao = &con;
    con.AtribuiConexao();
    con.SQLConnection->Open();
    const QString pasta = QDir(raiz).filePath(QStringLiteral("arquivos_%1").arg(n));
    QDir().mkpath(pasta);
    apl.SetVersaoBD(QStringLiteral("1"));
    TdmGeralServer geral;
    QString versao;
    if (!geral.CriadmServer(versao)) {
      std::fprintf(stderr, "servidor geral: %s\n", qPrintable(versao));
      return false;
    }
    double segundos[3] = {-1, -1, -1}, cpus[3] = {-1, -1, -1};  // of each run kind, for the ratios
    for (const int m : modos) {
      const TModo modo = static_cast<TModo>(m);
      const bool definitiva = modo != Teste;
      // The bare invoice numbers its notes itself: its note is taken out before the real writer
      // draws number 1 from the counter.
      if (modo == DefinitivaReal &&
          (!con.ExecutaDML(QStringLiteral("DELETE FROM FAT_MOVIMENTO_ITEM WHERE SERIE_NOTA_FISCAL = 'AJST'")) ||
           !con.ExecutaDML(QStringLiteral("DELETE FROM FAT_MOVIMENTO_CAPA WHERE SERIE_NOTA_FISCAL = 'AJST'")))) {
        std::fprintf(stderr, "nota da execução anterior não apagada\n");
        return false;
      }
      // A definitive run changes the database: its raw statements go to a copy of it as it was.
      const QString copia = QDir(raiz).filePath(QStringLiteral("bench_%1_bruto.fdb").arg(n));
      if (calibra && definitiva) {
        con.SQLConnection->Close();
        QFile::remove(copia);
        const bool copiou = QFile::copy(arquivo, copia);
        con.SQLConnection->Open();
        if (!copiou) {
          std::fprintf(stderr, "cópia do banco não feita\n");
          return false;
        }
      }
      TGravador gravador;
      TParametrosApuracao p = Parametros(pasta, definitiva);
      p.InicioExecucao = Now() + static_cast<int>(modo) / 86400.0;  // files of their own
      TApuracaoPecas run(con, p);
      TEmissorNotaAjusteBench simples(con);
      TEmissorNotaAjustePadrao real(con, geral,
                                    DadosNotaAjuste(p, run.Arquivos().Caminho(run.Arquivos().NomeLogErro())));
      if (modo == DefinitivaSimples) run.SetEmissor(&simples);
      if (modo == DefinitivaReal) run.SetEmissor(&real);
      // A definitive run holds the dealership's lock in a transaction of a connection of its own
      // (TTravaApuracao) from its start to its end: recorded, its start went first to the one
      // connection of the replay, whose first transaction of the run then failed ("A transaction
      // is already active") and whose statements ran in the lock's. The recording starts once the
      // lock is held.
      if (calibra && definitiva)
        run.AntesDaSelecao = [&gravador](TArquivosApuracao&) { SetFirebirdRecorder(&gravador); };
      else if (calibra)
        SetFirebirdRecorder(&gravador);
      // The run's own peak: from the resident size it starts with.
      const long inicioKB = MemoriaAtualKB();
      ZeraPicoFaixa();
      t.restart();
      const double cpu0 = SegundosCPU();
      const TResultadoApuracao r = run.Executa();
      const double s = t.elapsed() / 1000.0;
      const double cpu = SegundosCPU() - cpu0;
      const long picoExecucaoKB = PicoFaixaKB();
      SetFirebirdRecorder(nullptr);
      const char* nome = kNomesModos[modo];
      TTaxa taxa;
      taxa.N = n;
      taxa.Execucao = s > 0 ? r.PecasSelecionadas / s : 0.0;
      std::printf("  %-11s %6d peças em %7.2f s (CPU %7.2f s): %8.0f peças/s, ICMS %.2f%s; memória máxima até aqui"
                  " %.1f MB (na execução %.1f MB, %.1f MB ao começar)\n",
                  nome, r.PecasSelecionadas, s, cpu, s > 0 ? r.PecasSelecionadas / s : 0.0, r.TotalICMS,
                  r.Erro ? " (ERRO)" : "", PicoMemoriaKB() / 1024.0, picoExecucaoKB / 1024.0, inicioKB / 1024.0);
      if (gPassagem) {
        // On the database as it was before the run (its copy, for a definitive run calibrated).
        TBruto pa;
        const QString nomePassagem = QStringLiteral("bench_passagem");
        if (calibra && definitiva) {
          {
            QSqlDatabase db = TDbCreate::OpenConnection(nomePassagem, copia, o.User, TDbCreate::DefaultPassword(), &erro);
            if (db.isOpen()) pa = PassagemOrdenada(db);
            db.close();
          }
          QSqlDatabase::removeDatabase(nomePassagem);
        } else {
          pa = PassagemOrdenada(con.SQLConnection->Database());
        }
        std::printf("  %-11s passagem ordenada das notas: %lld linhas em %7.2f s (CPU %7.2f s)%s: execução/passagem = %.2f"
                    " (CPU %.2f)\n",
                    "", pa.Comandos, pa.Segundos, pa.CPU, pa.Falhas ? " (FALHA)" : "",
                    pa.Segundos > 0 ? s / pa.Segundos : 0.0, pa.CPU > 0 ? cpu / pa.CPU : 0.0);
        taxa.Passagem = pa.Segundos > 0 ? r.PecasSelecionadas / pa.Segundos : 0.0;
      }
      if (calibra) {
        TBruto b;
        if (definitiva) {
          const QString nomeBruto = QStringLiteral("bench_bruto");
          {
            QSqlDatabase db = TDbCreate::OpenConnection(nomeBruto, copia, o.User, TDbCreate::DefaultPassword(), &erro);
            if (!db.isOpen()) {
              std::fprintf(stderr, "cópia: %s\n", qPrintable(erro));
              return false;
            }
            b = EnviaBruto(db, gravador);
            db.close();
          }
          QSqlDatabase::removeDatabase(nomeBruto);
          QFile::remove(copia);
        } else {
          b = EnviaBruto(con.SQLConnection->Database(), gravador);
        }
        std::printf(
            "  %-11s %6lld comandos brutos em %7.2f s (CPU %7.2f s) (%d falha(s)): execução/bruto = %.2f (CPU %.2f),"
            " %.1f comandos/peça\n",
            "", b.Comandos, b.Segundos, b.CPU, b.Falhas, b.Segundos > 0 ? s / b.Segundos : 0.0,
            b.CPU > 0 ? cpu / b.CPU : 0.0, r.PecasSelecionadas > 0 ? double(b.Comandos) / r.PecasSelecionadas : 0.0);
        taxa.Bruto = b.Segundos > 0 ? r.PecasSelecionadas / b.Segundos : 0.0;
      }
      gTaxas[modo].push_back(taxa);
      segundos[modo] = s;
      cpus[modo] = cpu;
      if (r.Erro) {
        for (const auto& m : r.Mensagens) std::fprintf(stderr, "    %s\n", qPrintable(m.Texto));
        return false;
      }
      // The second definitive run works on the stock the first one lowered: the same parts,
      // notes and statements, so the same work.
    }
    // A definitive run against the trial of the same process.
    for (const TModo d : {DefinitivaSimples, DefinitivaReal})
      if (segundos[d] > 0 && segundos[Teste] > 0)
        std::printf("  %-11s / teste: %.2f (CPU %.2f)\n", kNomesModos[d], segundos[d] / segundos[Teste],
                    cpus[Teste] > 0 ? cpus[d] / cpus[Teste] : 0.0);
    if (dmConexao == &con) dmConexao = nullptr;
  }
  Aplicacao = nullptr;
  std::printf("  memória máxima do processo: %.1f MB\n", PicoMemoriaKB() / 1024.0);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QList<int> tamanhos;
  int notas = 3;
  QString pasta;
  bool calibra = true;
  QList<int> modos{Teste, DefinitivaSimples, DefinitivaReal};
  const QStringList args = app.arguments().mid(1);
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == "--notas" && i + 1 < args.size())
      notas = args[++i].toInt();
    else if (args[i] == "--pasta" && i + 1 < args.size())
      pasta = args[++i];
    else if (args[i] == "--sem-calibracao")
      calibra = false;
    else if (args[i] == "--reusa")
      gReusa = true;
    else if (args[i] == "--sem-passagem")
      gPassagem = false;
    else if (args[i] == "--gera-banco" && i + 3 < args.size())
      return banco_bench::GeraBanco(args[i + 1], args[i + 2].toInt(), args[i + 3].toInt());
    else if (args[i] == "--modos" && i + 1 < args.size()) {
      modos.clear();
      for (const QString& m : args[++i].split(u',')) {
        if (m == QLatin1String("teste")) modos << Teste;
        else if (m == QLatin1String("simples")) modos << DefinitivaSimples;
        else if (m == QLatin1String("real")) modos << DefinitivaReal;
      }
    }
    else if (args[i].toInt() > 0)
      tamanhos << args[i].toInt();
    else {
      std::fprintf(stderr,
                   "uso: bench_apuracao [N ...] [--notas K] [--pasta DIR] [--sem-calibracao]"
                   " [--modos teste,simples,real] [--reusa] [--sem-passagem]\n");
      return 2;
    }
  }
  if (tamanhos.isEmpty()) tamanhos = {5000, 20000};
  if (notas < 1) notas = 1;
  QTemporaryDir temp;
  if (pasta.isEmpty()) pasta = temp.path();
  if (modos.isEmpty()) modos << Teste;
  for (int n : tamanhos)
    if (!Mede(n, notas, pasta, calibra, modos)) return 1;
  // How the rate holds from the smallest to the largest N, beside the raw statements' own.
  for (int m = 0; m < 3; ++m) {
    const std::vector<TTaxa>& t = gTaxas[m];
    if (t.size() < 2 || t.front().Execucao <= 0) continue;
    const double exec = t.back().Execucao / t.front().Execucao;
    std::printf("%-11s peças/s de N = %d sobre N = %d: %.0f %%", kNomesModos[m], t.back().N, t.front().N, 100 * exec);
    if (t.front().Bruto > 0 && t.back().Bruto > 0) {
      const double bruto = t.back().Bruto / t.front().Bruto;
      std::printf(", bruto %.0f %%: execução/bruto %.0f %%", 100 * bruto, 100 * exec / bruto);
    }
    std::printf("\n");
  }
  return 0;
}
