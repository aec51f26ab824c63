// The parts run over the demo dealership of db/demo: a trial run of the head office at the
// default cut-over date finds its parts, their notes and their credit without a failure.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "db/DbCreate.h"
#include "platform/data/SQLConnection.h"
#include "taxswitch/ApuracaoPecas.h"
#include "tests/support/TestDatabase.h"

namespace {

TEST(ApuracaoDemo, ExecucaoDeTesteNaRevendaDeDemonstracao) {
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  TDbCreateOptions o;
  o.Target = TestDatabase::NewFilePath();
  o.ExtraDirs << TDbCreate::DefaultDemoDir();
  QString erro;
  ASSERT_TRUE(TDbCreate::Create(o, &erro)) << erro.toStdString();

  TAplicacao apl;
  Aplicacao = &apl;
  apl.SetBancoDados("INTERBASE");
  apl.SetDataBase(o.Target);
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

    TParametrosApuracao p;
    p.Empresa = 1;
    p.Revenda = 1;
    p.UFRevenda = "SP";
    p.DataCorte = EncodeDate(2021, 7, 1);
    p.DataCorteTexto = "01/07/2021";
    p.AliquotaTexto = "18,00";
    p.Aliquota = 18;
    p.PastaTrabalho = pasta.path();
    TApuracaoPecas run(con, p);
    const TResultadoApuracao r = run.Executa();
    EXPECT_FALSE(r.Erro);
    EXPECT_EQ(r.PecasSelecionadas, 300);
    // Every 23rd part has no stock; the others all get a credit (base or average cost).
    EXPECT_EQ(r.PecasComICMS, 300 - 300 / 23);
    EXPECT_GT(r.TotalICMS, 0);
    EXPECT_TRUE(QFile::exists(QDir(pasta.path()).filePath(r.NomeCSV)));

    // With the discard choice the parts without any note are left out.
    p.CasoSemBase = TCasoSemBaseRetido::Desconsiderar;
    p.InicioExecucao = EncodeDateTime(2021, 7, 1, 8, 0, 0, 0);
    TApuracaoPecas semBase(con, p);
    const TResultadoApuracao d = semBase.Executa();
    EXPECT_FALSE(d.Erro);
    EXPECT_LT(d.PecasComICMS, r.PecasComICMS);
    if (dmConexao == &con) dmConexao = nullptr;
  }
  Aplicacao = nullptr;
  TDbCreate::DropDatabase(o.Target, o.User, TDbCreate::DefaultPassword(), &erro);
}

}  // namespace
