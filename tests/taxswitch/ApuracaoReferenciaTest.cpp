// The run files of fixed dealerships against references kept beside this test, byte for byte:
// the synthetic dealership of the benchmark and the demo dealership, each in a trial run. Only
// the date-time in the file names and the date and time prefixes of the error log may differ.
// The references are the files as the run writes them; when a change of the run's results is
// intended, QUARN_GRAVA_REFERENCIA=1 writes them anew (and the change shows in the diff).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <functional>

#include "db/DbCreate.h"
#include "platform/ui/ScriptedDialogs.h"
#include "taxswitch/ApuracaoPecas.h"
#include "taxswitch/ArquivosApuracao.h"
#include "taxswitch/BaseSTUltimasCompras.h"
#include "taxswitch/ConsultaApuracao.h"
#include "tests/core/ConexaoTeste.h"
#include "tests/support/PastaTestes.h"
#include "tools/bench/GeradorRevendaSintetica.h"

namespace {

struct TCasoReferencia {
  const char* Nome;
  std::function<bool(QSqlDatabase&, QString*)> Prepara;
  QString UF;
  double Aliquota;
  TCasoSemBaseRetido CasoSemBase;
  std::function<void(TParametrosApuracao&)> Ajusta = {};  // other choices of the form
};

class ApuracaoReferenciaTest : public ConexaoTeste {
 protected:
  // The name with the run's date-time replaced, and the content with the error log's prefixes.
  static QString NomeNeutro(const QString& nome) {
    return QString(nome).replace(QRegularExpression(QStringLiteral("_\\d{14}\\.")), QStringLiteral("_DATAHORA."));
  }
  static QByteArray ConteudoNeutro(const QString& nome, QByteArray dados) {
    if (!nome.startsWith(QStringLiteral("LogSubstTribt_")) && nome != QLatin1String("LogCFOP.txt")) return dados;
    static const QRegularExpression prefixo(QStringLiteral("^\\[[^\\]]*\\] \\[[^\\]]*\\] : "),
                                            QRegularExpression::MultilineOption);
    return QString::fromUtf8(dados).replace(prefixo, QStringLiteral("[DATA] [HORA] : ")).toUtf8();
  }

  void Confere(const TCasoReferencia& c) {
    {
      QSqlDatabase banco = db->OpenConnection();
      QString erro;
      ASSERT_TRUE(c.Prepara(banco, &erro)) << erro.toStdString();
    }
    apl->SetRevenda(1);
    TParametrosApuracao p;
    p.Empresa = 1;
    p.Revenda = 1;
    p.UFRevenda = c.UF;
    p.DataCorte = EncodeDate(2021, 7, 1);
    p.DataCorteTexto = "01/07/2021";
    p.DataNotaAjuste = EncodeDate(2021, 6, 30);
    p.DataNotaAjusteTexto = "30/06/2021";
    p.Hoje = EncodeDate(2021, 7, 2);
    p.InicioExecucao = EncodeDateTime(2021, 7, 2, 9, 30, 0, 0);
    p.AliquotaTexto = FormatFloat("0.00", c.Aliquota);
    p.Aliquota = c.Aliquota;
    p.CasoSemBase = c.CasoSemBase;
    p.PastaTrabalho = pasta.path();
    if (c.Ajusta) c.Ajusta(p);
    TApuracaoPecas run(*con, p);
    const TResultadoApuracao r = run.Executa();
    ASSERT_FALSE(r.Erro);

    const QDir saida(pasta.path());
    const QDir referencia(PastaTestes() + QStringLiteral("/taxswitch/referencia/") + c.Nome);
    QStringList nomes = saida.entryList(QDir::Files, QDir::Name);
    // The run records (which run the dataset files are of) have tests of their own.
    nomes.removeAll(TArquivosApuracao::NomeExecucaoPecas);
    nomes.removeAll(TArquivosApuracao::NomeExecucaoVeiculos);
    // So do the kept files of a committed switch (company, dealership and base date in the name).
    nomes.removeIf([](const QString& n) { return QRegularExpression("_E\\d+_R\\d+_\\d{8}\\.").match(n).hasMatch(); });
    if (qEnvironmentVariable("QUARN_GRAVA_REFERENCIA") == QLatin1String("1")) {
      QDir(referencia.path()).removeRecursively();
      ASSERT_TRUE(QDir().mkpath(referencia.path()));
      for (const QString& n : nomes) {
        QFile de(saida.filePath(n)), para(referencia.filePath(NomeNeutro(n)));
        ASSERT_TRUE(de.open(QIODevice::ReadOnly) && para.open(QIODevice::WriteOnly));
        para.write(ConteudoNeutro(n, de.readAll()));
      }
      GTEST_SKIP() << "references written to " << referencia.path().toStdString();
    }
    QStringList esperados = referencia.entryList(QDir::Files, QDir::Name);
    QStringList obtidos;
    for (const QString& n : nomes) obtidos << NomeNeutro(n);
    obtidos.sort();
    ASSERT_FALSE(esperados.isEmpty()) << "no reference in " << referencia.path().toStdString();
    EXPECT_EQ(obtidos, esperados);
    for (const QString& n : nomes) {
      SCOPED_TRACE(n.toStdString());
      QFile a(saida.filePath(n)), b(referencia.filePath(NomeNeutro(n)));
      ASSERT_TRUE(a.open(QIODevice::ReadOnly));
      ASSERT_TRUE(b.open(QIODevice::ReadOnly));
      const QByteArray obtido = ConteudoNeutro(n, a.readAll());
      const QByteArray esperado = b.readAll();
      if (obtido == esperado) continue;
      // The first line that differs, to find the cause.
      const QList<QByteArray> lo = obtido.split('\n'), le = esperado.split('\n');
      qsizetype i = 0;
      while (i < lo.size() && i < le.size() && lo[i] == le[i]) ++i;
      ADD_FAILURE() << "line " << i + 1 << "\n  got:      " << lo.value(i).toStdString()
                    << "\n  expected: " << le.value(i).toStdString();
    }
  }
  TScriptedDialogsScope dialogos;
};

TEST_F(ApuracaoReferenciaTest, RevendaSinteticaDoBenchmark) {
  Confere({"sintetica_150x5", [](QSqlDatabase& b, QString* e) { return TGeradorRevendaSintetica::Gera(b, 150, 5, e); },
           "SC", 17, TCasoSemBaseRetido::ConsiderarCustoMedio});
}

bool Demo(QSqlDatabase& b, QString* e) { return TDbCreate::RunScriptDir(b, TDbCreate::DefaultDemoDir(), e); }

TEST_F(ApuracaoReferenciaTest, RevendaDeDemonstracaoConsideraOCustoMedio) {
  Confere({"demo_considera", Demo, "SP", 18, TCasoSemBaseRetido::ConsiderarCustoMedio});
}

TEST_F(ApuracaoReferenciaTest, RevendaDeDemonstracaoDesconsideraSemBase) {
  Confere({"demo_desconsidera", Demo, "SP", 18, TCasoSemBaseRetido::Desconsiderar});
}

// The walk's hard cases drawn at random: shuffled dates, processing times and operations,
// cancelled and "EP" notes, transfers, notes of several lines or counters, missing registers.
bool Embaralhada(QSqlDatabase& b, QString* e) { return TGeradorRevendaSintetica::GeraEmbaralhada(b, 400, 15, e); }

TEST_F(ApuracaoReferenciaTest, RevendaEmbaralhadaConsideraOCustoMedio) {
  Confere({"embaralhada_considera", Embaralhada, "SC", 17, TCasoSemBaseRetido::ConsiderarCustoMedio});
}

TEST_F(ApuracaoReferenciaTest, RevendaEmbaralhadaDesconsideraSemBase) {
  Confere({"embaralhada_desconsidera", Embaralhada, "SC", 12, TCasoSemBaseRetido::Desconsiderar});
}

TEST_F(ApuracaoReferenciaTest, RevendaEmbaralhadaComTransacoesEFornecedores) {
  Confere({"embaralhada_filtros", Embaralhada, "SC", 17, TCasoSemBaseRetido::ConsiderarCustoMedio,
           [](TParametrosApuracao& p) {
             p.TransacoesEntrada = QStringLiteral("'P01', 'T01'");
             // Supplier 9999 of some notes is not in the customer register: a run naming it is
             // refused (ApuracaoEntradasTest), so the list names the registered ones.
             p.Fornecedores = QStringLiteral("9001, 2");
           }});
}

// The part's notes read at once choose, search by search, the notes the note statements choose:
// every part of the shuffled dealerships gets the same newest entry, base, texts and CSV values.
TEST_F(ApuracaoReferenciaTest, LeituraUnicaEscolheAsMesmasNotasQueOsComandos) {
  {
    QSqlDatabase banco = db->OpenConnection();
    QString erro;
    ASSERT_TRUE(TGeradorRevendaSintetica::GeraEmbaralhada(banco, 400, 29, &erro)) << erro.toStdString();
  }
  apl->SetRevenda(1);
  struct TVariante {
    TCasoSemBaseRetido Caso;
    QString Transacoes, Fornecedores;
  };
  const TVariante variantes[] = {{TCasoSemBaseRetido::ConsiderarCustoMedio, {}, {}},
                                 {TCasoSemBaseRetido::Desconsiderar, {}, {}},
                                 {TCasoSemBaseRetido::ConsiderarCustoMedio, "P01, P2", "9001, 9002, 9999"}};
  for (const TVariante& va : variantes) {
    TParametrosApuracao p;
    p.Empresa = 1;
    p.Revenda = 1;
    p.DataCorte = EncodeDate(2021, 7, 1);
    p.Aliquota = 17;
    p.CasoSemBase = va.Caso;
    p.TransacoesEntrada = va.Transacoes;
    p.Fornecedores = va.Fornecedores;
    p.PastaTrabalho = pasta.path();
    const std::vector<TPecaApuracao> pecas = TApuracaoPecas(*con, p).SelecionaPecas();
    ASSERT_GT(pecas.size(), 350u);
    TConsultaApuracao consulta(*con->SQLConnection);
    TBaseSTUltimasCompras unica(consulta, p), comandos(consulta, p), blocos(consulta, p);
    ASSERT_TRUE(unica.LeituraUnica());
    comandos.SetLeituraUnica(false);
    // The notes read block by block: every part, or every fifth part (scattered codes: several
    // blocks, the other parts read alone).
    const bool espalhadas = &va == &variantes[1];
    std::vector<int> plano;
    for (size_t i = 0; i < pecas.size(); ++i)
      if (!espalhadas || i % 5 == 0) plano.push_back(pecas[i].ItemEstoque);
    blocos.PlanejaLeituraEmBlocos(plano);
    if (espalhadas)
      EXPECT_GT(blocos.QuantidadeBlocos(), 1);
    else
      EXPECT_EQ(blocos.QuantidadeBlocos(), 1);
    int comBase = 0;
    for (const TPecaApuracao& peca : pecas) {
      SCOPED_TRACE(peca.ItemEstoque);
      struct TResultado {
        bool Achou = false;
        QString Dados, Numero, Transacao, Texto, Fornecedores, NF;
        QDate Data;
        double Base = 0, Unitaria = 0, ICMSUnit = 0, Quantidade = 0, Retido = 0, Icms = 0;
        int Buscas = 0;
      };
      const auto calcula = [&](TBaseSTUltimasCompras& b) {
        TResultado r;
        b.sPvDadosNotaUltimaCompra.clear();
        b.dPvBaseICMSUnit = 0;
        const int antes = b.ConsultasNotas();
        TEntradaMaisRecente e;
        r.Achou = b.BuscaEntradaMaisRecente(peca.ItemEstoque, QDate(2021, 6, 30), e);
        if (r.Achou) {
          TCVSItem item;
          r.Base = b.CalculaBase(peca, e, item);
          r.Fornecedores = item.sefCodForn + '|' + item.sefNomeForn + '|' + item.sefCNPJForn;
          r.NF = item.arqNFUtCompra;
          r.Quantidade = item.fQuantidade;
          r.Retido = item.fBaseIcmsRetido + item.fBaseIcmsRetArec;
          r.Icms = item.fBaseIcms + item.fValIcms + item.fBaseIcmsAux + item.fValIcmsAux + item.fValIcmsRetido;
        }
        r.Dados = e.Dados;
        r.Data = e.Data;
        r.Numero = e.Numero;
        r.Transacao = e.Transacao;
        r.Texto = b.sPvDadosNotaUltimaCompra;
        r.Unitaria = b.dPvBaseICMSUnit;
        r.ICMSUnit = b.dPvValICMSUit;
        r.Buscas = b.ConsultasNotas() - antes;
        return r;
      };
      const TResultado a = calcula(unica), c = calcula(comandos), bl = calcula(blocos);
      for (const TResultado* x : {&a, &bl}) {
        SCOPED_TRACE(x == &a ? "leitura da peça" : "leitura em blocos");
        const TResultado& a = *x;
        EXPECT_EQ(a.Achou, c.Achou);
        EXPECT_EQ(a.Dados, c.Dados);
        EXPECT_EQ(a.Data, c.Data);
        EXPECT_EQ(a.Numero, c.Numero);
        EXPECT_EQ(a.Transacao, c.Transacao);
        EXPECT_EQ(a.Texto, c.Texto);
        EXPECT_EQ(a.Fornecedores, c.Fornecedores);
        EXPECT_EQ(a.NF, c.NF);
        // The same values, not nearly the same: the same note rows give the same doubles.
        EXPECT_EQ(a.Base, c.Base);
        EXPECT_EQ(a.Unitaria, c.Unitaria);
        EXPECT_EQ(a.ICMSUnit, c.ICMSUnit);
        EXPECT_EQ(a.Quantidade, c.Quantidade);
        EXPECT_EQ(a.Retido, c.Retido);
        EXPECT_EQ(a.Icms, c.Icms);
        EXPECT_EQ(a.Buscas, c.Buscas);
      }
      if (a.Base > 0) ++comBase;
      if (HasFailure()) return;
    }
    EXPECT_GT(comBase, 80);
    // One statement per part, a few searches sent as statements where the choice is not the
    // part's notes' alone; the statements per search otherwise.
    EXPECT_LT(unica.ComandosNotas(), static_cast<int>(pecas.size()) * 11 / 10);
    EXPECT_GT(comandos.ComandosNotas(), static_cast<int>(pecas.size()) * 2);
    // One statement per block instead of one per planned part; the same searches sent besides.
    EXPECT_EQ(blocos.ComandosNotas(),
              unica.ComandosNotas() - static_cast<int>(plano.size()) + blocos.QuantidadeBlocos());
  }
}

}  // namespace
