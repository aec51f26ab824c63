// Benchmark of the printable parts run (not a test): a synthetic dealership of N parts (one entry
// note each) set to print its adjustment invoice and issue it as NF-e against the local tax
// authority (tools/sefazlocal, started here with its test certificate), timed through the
// parts run with the program's own invoice writer and NF-e services: the accounting posting,
// the generation, the transmission, the recording, "<key>-nfe.xml" and the DANFE printed to a
// PDF file (no printer is set up), every 990 lines and at the end. Three kinds, each on a fresh
// database: the non-printable definitive run of the same dealership, the printable run with the
// synchronous sending and the printable run with the asynchronous sending and its receipt waits
// (slept as in the program).
//
//   bench_emissao_nfe [N] [--modos simples,sincrono,assincrono] [--pasta DIR]   (default N = 2000)
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "db/DbCreate.h"
#include "finance/dmIntegracaoContabil.h"
#include "general/dmGeral.h"
#include "general/dmGeralServer.h"
#include "general/functions/dmFuncoesGerais.h"
#include "nfe/EnvioNfe.h"
#include "nfe/LigacaoFuncoesGerais.h"
#include "nfe/NfeKovoServer.h"
#include "nfe/dmNotaFiscalEletronica.h"
#include "platform/data/SQLConnection.h"
#include "platform/ui/ScriptedDialogs.h"
#include "taxswitch/ApuracaoPecas.h"
#include "taxswitch/ArquivosApuracao.h"
#include "taxswitch/EmissorNotaAjustePadrao.h"
#include "taxswitch/NotaAjuste.h"
#include "taxswitch/ServicosNFeAjusteQuarn.h"
#include "tests/general/WebServidorTeste.h"
#include "tests/nfe_model/SefazLocalTeste.h"
#include "tests/support/CertificadoTeste.h"
#include "tests/taxswitch/RevendaNFeTeste.h"
#include "tools/bench/GeradorRevendaSintetica.h"
#include "util/CustomIdHTTP.h"
#include "util/QelUtils.h"
#include "util/UVariaveis.h"

namespace {

// The values index kNomes and go into the database and folder names, so Assincrono works in
// arquivos_2. A new kind needs its name at the same position below.
enum TModo { NaoImprimivel, Sincrono, Assincrono };
const char* const kNomes[] = {"não imprimível", "imprimível síncrono", "imprimível assíncrono"};

// Adds user and system time of this process over all its threads: 3 s and 250000 us of user time
// plus 1 s of system time give 4.25. Child processes aren't included, and only the difference of
// two calls is meaningful.
double SegundosCPU() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Dates and the rate are given twice, as value and as text, and both forms must change together:
// 17 goes with "17,00". Imprime switches the printed invoice and the electronic one as a pair. The
// transaction A90 is also what the result query in Mede filters by.
TParametrosApuracao Parametros(const QString& Pasta, bool Imprime) {
  TParametrosApuracao p;
  p.Empresa = 1;
  p.Revenda = 1;
  p.BancoDados = "INTERBASE";
  p.UFRevenda = "SC";
  p.ClienteRevenda = 1;
  p.ImprimeNFAjusteInv = Imprime;
  p.UsaNFeletronica = Imprime;
  p.DataCorte = EncodeDate(2021, 7, 1);
  p.DataCorteTexto = "01/07/2021";
  p.DataNotaAjuste = EncodeDate(2021, 6, 30);
  p.DataNotaAjusteTexto = "30/06/2021";
  p.AliquotaTexto = "17,00";
  p.Aliquota = 17;
  p.GeraDefinitiva = true;
  p.TransacaoAjuste = "A90";
  p.Departamento = 4;
  p.ViaTransporte = 1;
  p.PastaTrabalho = Pasta;
  p.InicioExecucao = Now();
  return p;
}

// Measures one kind from an empty database to the printed row. It creates and fills the database,
// points the program's globals at it, runs the parts run under the clock, then counts the invoices
// and PDFs produced. PrimeiroNumero is read for this kind and moved forward for the next. Returns
// false when preparation fails or the run reports an error.
bool Mede(TModo Modo, int N, const QString& Raiz, TSefazLocalTeste& Sefaz, int& PrimeiroNumero) {
  const QString arquivo = QDir(Raiz).filePath(QStringLiteral("emissao_%1_%2.fdb").arg(N).arg(int(Modo)));
  const QString pasta = QDir(Raiz).filePath(QStringLiteral("arquivos_%1").arg(int(Modo)));
  QDir().mkpath(pasta);
  QDir().mkpath(pasta + QStringLiteral("/nfe"));
  QDir().mkpath(pasta + QStringLiteral("/danfe"));
  // The PDFs are counted in this folder after the run; one folder per kind keeps the counts apart.
  qputenv("QUARN_DANFE_IMPRESSAO", QFile::encodeName(pasta + QStringLiteral("/danfe")));
  TRecepcaoDpec::PastaRetornos() = pasta;
  ArquivoLogBrivoNfe() = pasta + QStringLiteral("/LogEnvioNfeBrivo.txt");
  TDbCreateOptions o;
  o.Target = arquivo;
  QString erro;
  // A folder given with --pasta may still hold the database of an earlier run, and each kind must
  // start on a fresh one.
  QFile::remove(arquivo);
  if (!TDbCreate::Create(o, &erro)) {
    std::fprintf(stderr, "banco: %s\n", qPrintable(erro));
    return false;
  }
  {
    // The enclosing block ends the life of db before removeDatabase is called; Qt requires that no
    // QSqlDatabase object still uses a connection when it is removed.
    QSqlDatabase db = TDbCreate::OpenConnection("bench_emissao", arquivo, o.User, TDbCreate::DefaultPassword(), &erro);
    TRevendaNFeLocal c;
    c.PastaXsd = QStringLiteral(QUARN_REFDATA_DIR "/xsd");
    c.PastaNfeEmitida = pasta + QStringLiteral("/nfe");
    c.UrlAutoridade = QStringLiteral("https://127.0.0.1:%1").arg(Sefaz.Porta());
    c.Certificado = Sefaz.Certificado();
    c.SenhaCriptografada = Criptografa(Sefaz.Senha());
    c.PrimeiroNumero = PrimeiroNumero;
    c.Sincrono = Modo != Assincrono;
    // Each step relies on the one before, and || stops at the first failure, so erro holds that
    // step's message. The generator fills in the N parts first, then the dealership is set up for
    // NF-e.
    if (!db.isOpen() || !TGeradorRevendaSintetica::Gera(db, N, 1, &erro) || !PreparaRevendaNFe(db, c, &erro)) {
      std::fprintf(stderr, "dealership: %s\n", qPrintable(erro));
      return false;
    }
    // Must agree with Parametros, which receives Imprime as false for this kind: the setting is
    // switched off both in the database and in the run's parameters.
    if (Modo == NaoImprimivel)
      QSqlQuery(db).exec(QStringLiteral("UPDATE GER_REVENDA SET IMPRIME_NF_AJUSTE_INV = 'N', USA_NFE = 'N'"));
    db.close();
  }
  QSqlDatabase::removeDatabase("bench_emissao");
  // All kinds send to the same local authority, so each starts at numbers not used before: with
  // 2000 parts, at 1, 2001 and 4001. N is ample, since an invoice takes up to 990 lines and 2000
  // parts need three.
  PrimeiroNumero += N;

  TAplicacao apl;
  // The global points at a local object, so it is set back to null before the function returns
  // normally.
  Aplicacao = &apl;
  apl.SetBancoDados("INTERBASE");
  apl.SetDataBase(arquivo);
  apl.SetUsuarioPadraoFirebird(false);
  // The same user and password with which the database was created and filled above.
  apl.Segredos().UsuarioFirebird = o.User;
  apl.Segredos().SenhaFirebird = TDbCreate::DefaultPassword();
  apl.SetEmpresa(1);
  apl.SetRevenda(1);
  apl.SetUsuario(7);
  apl.SetVersaoBD(QStringLiteral("1"));
  apl.SetCNPJ(QStringLiteral("11.222.333/0001-81"));
  apl.SetDataProcessamento(Date());
  apl.SetPastaTrabalho(pasta);

  // The developer company's web API.
  const QString pastaCert = QDir(Raiz).filePath(QStringLiteral("cert"));
  QDir().mkpath(pastaCert);
  const TCertificadoTeste cert = TCertificadoTeste::Gera(pastaCert, "api", "IP:127.0.0.1");
  // Clearing first leaves the certificate just generated as the one registered, which lets the
  // HTTPS client accept the local server below. The list belongs to the class, not to an instance,
  // so it is cleared again after the run.
  TCustomIdHTTP::ClearCACertificates();
  TCustomIdHTTP::AddCACertificates({cert.Certificado});
  TServidorWebTeste api(cert.ConfiguracaoServidor());
  // Answers every request alike, whatever its path, with the developer company's data.
  api.Responde = [](const TRequisicaoWeb&) {
    return TRespostaWeb{200, R"({"CnpjEmpresaDesenv":"12345678000195","ResponsavelTecnicoDesenv":"Suporte Quarn",
"EmailDesenv":"suporte@quarn.com.br","TelefoneDesenv":"4733334444"})"};
  };
  apl.SetURL_API_QUARN(api.Base());
  apl.SetAutenticaQuarnKovo(false);

  // The texts it collects are printed when the connection or the run fails, as they may explain
  // the error.
  TScriptedDialogsScope dialogos;
  UVariaveis::Reinicia();
  bool ok = true;
  {
    TdmConexao con;
    // Takes the global only if nothing has set it; the end of the block clears it only if it still
    // points at con.
    if (!dmConexao) dmConexao = &con;
    con.AtribuiConexao();
    con.SQLConnection->Open();
    auto geral = std::make_unique<TdmGeral>();
    if (!geral->ConexaoOK()) {
      std::fprintf(stderr, "conexão: %s\n", qPrintable(dialogos->Texts().join(" | ")));
      return false;
    }
    auto funcoes = std::make_unique<TdmFuncoesGerais>();
    LigaNFeAsFuncoesGerais(*funcoes);
    auto contabil = std::make_unique<TdmIntegracaoContabil>();
    auto nfe = std::make_unique<TdmNotaFiscalEletronica>();

    const bool imprime = Modo != NaoImprimivel;
    TParametrosApuracao p = Parametros(pasta, imprime);
    // Built before the issuer, which takes the path of the error log from this run's files.
    TApuracaoPecas run(con, p);
    TServicosNFeAjusteQuarn servicos(con, *dmGeralServer);
    TEmissorNotaAjustePadrao emissor(con, *dmGeralServer,
                                     DadosNotaAjuste(p, run.Arquivos().Caminho(run.Arquivos().NomeLogErro())));
    // As the work form sets each invoice.
    emissor.AoCriarNota = [&](TNotaAjuste& nota) {
      // The note keeps a bare pointer, so servicos must outlive the run; both live until the end
      // of this block.
      nota.ServicosNFe = &servicos;
      nota.VerificaServicoNFe = [](QString& status, QString& descricao) {
        // The callback receives status before description while the function takes the description
        // first, so the two are crossed on purpose. Both are QString, and the compiler wouldn't
        // notice a swap.
        return dmFuncoesGerais->VerificaServidoNFeQel(1, 1, descricao, status, true, QStringLiteral("NFe"));
      };
    };
    run.SetEmissor(&emissor);
    QElapsedTimer t;
    // The clocks start only here, so creating the database, generating the parts and opening the
    // connection aren't counted. A wall time well above the CPU time points to waiting, as in the
    // receipt waits of the asynchronous kind.
    t.start();
    const double cpu0 = SegundosCPU();
    const TResultadoApuracao r = run.Executa();
    const double s = t.elapsed() / 1000.0;
    const double cpu = SegundosCPU() - cpu0;
    int notas = 0, autorizadas = 0;
    QStringList linhas;
    {
      QSqlQuery q(con.SQLConnection->Database());
      // One row per adjustment invoice: its NF-e status and its number of lines. The subquery
      // compares all six key columns so that lines of another invoice aren't counted. For 2000
      // parts, all invoiced, the printed list would read 990, 990, 20.
      q.exec(QStringLiteral("select C.NFE_SITUACAO, (select count(*) from FAT_MOVIMENTO_ITEM I where I.EMPRESA = "
                            "C.EMPRESA and I.REVENDA = C.REVENDA and I.NUMERO_NOTA_FISCAL = C.NUMERO_NOTA_FISCAL and "
                            "I.SERIE_NOTA_FISCAL = C.SERIE_NOTA_FISCAL and I.TIPO_TRANSACAO = C.TIPO_TRANSACAO and "
                            "I.CONTADOR = C.CONTADOR) from FAT_MOVIMENTO_CAPA C where C.TIPO_TRANSACAO = 'A90' order "
                            "by C.NUMERO_NOTA_FISCAL"));
      while (q.next()) {
        ++notas;
        // Trimmed because a fixed-width column comes padded with blanks; a null status becomes an
        // empty string and isn't counted.
        autorizadas += q.value(0).toString().trimmed() == QLatin1String("A");
        linhas << q.value(1).toString();
      }
    }
    const int danfes = QDir(pasta + QStringLiteral("/danfe")).entryList({QStringLiteral("*.pdf")}, QDir::Files).size();
    std::printf("  %-22s %5d peças em %6.2f s (CPU %6.2f s): %d nota(s) [%s], %d autorizada(s), %d DANFE%s\n",
                kNomes[Modo], r.PecasSelecionadas, s, cpu, notas, qPrintable(linhas.join(", ")), autorizadas, danfes,
                r.Erro ? " (ERRO)" : "");
    // Records the error without returning, so the modules are still released and the globals reset
    // below.
    if (r.Erro) {
      for (const auto& m : r.Mensagens) std::fprintf(stderr, "    %s\n", qPrintable(m.Texto));
      std::fprintf(stderr, "    %s\n", qPrintable(dialogos->Texts().join("\n    ")));
      ok = false;
    }
    // Released in the reverse order of creation, while con still exists.
    nfe.reset();
    contabil.reset();
    funcoes.reset();
    geral.reset();
    if (dmConexao == &con) dmConexao = nullptr;
  }
  TCustomIdHTTP::ClearCACertificates();
  Aplicacao = nullptr;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Qt reads the platform when QApplication is constructed, so this must come before it. A value
  // already set by the user is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int n = 2000;
  QString pasta;
  QList<TModo> modos{NaoImprimivel, Sincrono, Assincrono};
  const QStringList args = app.arguments().mid(1);
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == "--pasta" && i + 1 < args.size()) {
      pasta = args[++i];
    } else if (args[i] == "--modos" && i + 1 < args.size()) {
      // The list given replaces the default, and the kinds run in the order written.
      modos.clear();
      for (const QString& m : args[++i].split(u',')) {
        if (m == QLatin1String("simples")) modos << NaoImprimivel;
        else if (m == QLatin1String("sincrono")) modos << Sincrono;
        else if (m == QLatin1String("assincrono")) modos << Assincrono;
      }
    } else if (args[i].toInt() > 0) {
      // toInt gives 0 for text that isn't a number, so an unknown option, a zero or an option
      // lacking its value ends in the usage message and exit code 2.
      n = args[i].toInt();
    } else {
      std::fprintf(stderr, "uso: bench_emissao_nfe [N] [--modos simples,sincrono,assincrono] [--pasta DIR]\n");
      return 2;
    }
  }
  // Declared at this level so that the folder lasts until all kinds have run; it is deleted on
  // exit, while a folder given with --pasta stays.
  QTemporaryDir temp;
  if (pasta.isEmpty()) pasta = temp.path();
  std::unique_ptr<TSefazLocalTeste> sefaz;
  try {
    sefaz = std::make_unique<TSefazLocalTeste>();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sefazlocal: %s\n", e.what());
    return 1;
  }
  std::printf("N = %d peças (notas de até 990 linhas), autoridade local na porta %d\n", n, sefaz->Porta());
  int numero = 1;
  // numero is passed by reference and carries the next free invoice number from one kind to the
  // next. The first kind that fails ends the program with code 1.
  for (TModo m : modos)
    if (!Mede(m, n, pasta, *sefaz, numero)) return 1;
  return 0;
}
