// Benchmark of the parts run: for each N, a fresh embedded database with a synthetic dealership
// of N parts and K notes each, then a trial run, a definitive run with the bare invoice of
// EmissorNotaAjusteBench.h and a definitive run with the invoice writer the work form uses
// (TNotaAjuste through TEmissorNotaAjustePadrao), each through TApuracaoPecas, with the parts per
// second of each and the peak memory of the process.
//
//   bench_apuracao [N ...] [--notas K] [--pasta DIR]

#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "db/DbCreate.h"
#include "general/dmGeralServer.h"
#include "platform/data/SQLConnection.h"
#include "taxswitch/ApuracaoPecas.h"
#include "taxswitch/ArquivosApuracao.h"
#include "taxswitch/EmissorNotaAjustePadrao.h"
#include "taxswitch/NotaAjuste.h"
#include "tools/bench/EmissorNotaAjusteBench.h"
#include "tools/bench/GeradorRevendaSintetica.h"

namespace {

long PicoMemoriaKB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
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

bool Mede(int n, int k, const QString& raiz) {
  const QString arquivo = QDir(raiz).filePath(QStringLiteral("bench_%1.fdb").arg(n));
  QFile::remove(arquivo);
  TDbCreateOptions o;
  o.Target = arquivo;
  QString erro;
  QElapsedTimer t;
  t.start();
  if (!TDbCreate::Create(o, &erro)) {
    std::fprintf(stderr, "banco: %s\n", qPrintable(erro));
    return false;
  }
  {
    QSqlDatabase db = TDbCreate::OpenConnection("bench_gerador", arquivo, o.User, TDbCreate::DefaultPassword(), &erro);
    if (!db.isOpen() || !TGeradorRevendaSintetica::Gera(db, n, k, &erro)) {
      std::fprintf(stderr, "gerador: %s\n", qPrintable(erro));
      return false;
    }
    db.close();
  }
  QSqlDatabase::removeDatabase("bench_gerador");
  std::printf("N = %d peças, %d notas por peça: banco gerado em %.1f s\n", n, k, t.elapsed() / 1000.0);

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
    enum TModo { Teste, DefinitivaSimples, DefinitivaReal };
    for (const TModo modo : {Teste, DefinitivaSimples, DefinitivaReal}) {
      const bool definitiva = modo != Teste;
      // The bare invoice numbers its notes itself: its note is taken out before the real writer
      // draws number 1 from the counter.
      if (modo == DefinitivaReal &&
          (!con.ExecutaDML(QStringLiteral("DELETE FROM FAT_MOVIMENTO_ITEM WHERE SERIE_NOTA_FISCAL = 'AJST'")) ||
           !con.ExecutaDML(QStringLiteral("DELETE FROM FAT_MOVIMENTO_CAPA WHERE SERIE_NOTA_FISCAL = 'AJST'")))) {
        std::fprintf(stderr, "nota da execução anterior não apagada\n");
        return false;
      }
      TParametrosApuracao p = Parametros(pasta, definitiva);
      p.InicioExecucao = Now() + static_cast<int>(modo) / 86400.0;  // files of their own
      TApuracaoPecas run(con, p);
      TEmissorNotaAjusteBench simples(con);
      TEmissorNotaAjustePadrao real(con, geral,
                                    DadosNotaAjuste(p, run.Arquivos().Caminho(run.Arquivos().NomeLogErro())));
      if (modo == DefinitivaSimples) run.SetEmissor(&simples);
      if (modo == DefinitivaReal) run.SetEmissor(&real);
      t.restart();
      const TResultadoApuracao r = run.Executa();
      const double s = t.elapsed() / 1000.0;
      const char* nome = modo == Teste ? "teste" : modo == DefinitivaSimples ? "def.simples" : "def.real";
      std::printf("  %-11s %6d peças em %7.2f s: %8.0f peças/s, ICMS %.2f%s\n", nome, r.PecasSelecionadas, s,
                  s > 0 ? r.PecasSelecionadas / s : 0.0, r.TotalICMS, r.Erro ? " (ERRO)" : "");
      if (r.Erro) {
        for (const auto& m : r.Mensagens) std::fprintf(stderr, "    %s\n", qPrintable(m.Texto));
        return false;
      }
      // The second definitive run works on the stock the first one lowered: the same parts,
      // notes and statements, so the same work.
    }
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
  const QStringList args = app.arguments().mid(1);
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == "--notas" && i + 1 < args.size())
      notas = args[++i].toInt();
    else if (args[i] == "--pasta" && i + 1 < args.size())
      pasta = args[++i];
    else if (args[i].toInt() > 0)
      tamanhos << args[i].toInt();
    else {
      std::fprintf(stderr, "uso: bench_apuracao [N ...] [--notas K] [--pasta DIR]\n");
      return 2;
    }
  }
  if (tamanhos.isEmpty()) tamanhos = {5000, 20000};
  if (notas < 1) notas = 1;
  QTemporaryDir temp;
  if (pasta.isEmpty()) pasta = temp.path();
  for (int n : tamanhos)
    if (!Mede(n, notas, pasta)) return 1;
  return 0;
}
