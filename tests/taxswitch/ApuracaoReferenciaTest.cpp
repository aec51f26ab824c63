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
#include "tests/core/ConexaoTeste.h"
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
    const QDir referencia(QStringLiteral(QUARN_REFERENCIA_APURACAO "/") + c.Nome);
    QStringList nomes = saida.entryList(QDir::Files, QDir::Name);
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
             p.Fornecedores = QStringLiteral("9001, 2, 9999");
           }});
}

}  // namespace
