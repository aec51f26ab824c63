// The tax-code swaps of parts and vehicles on a real embedded database: exactly the codes of the
// chosen pairs change (a later pair overriding an earlier one, exit code before entry code), each
// swap in one transaction of its own, and a refused update leaves everything as it was.
#include <QFile>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"

#include "taxswitch/ApuracaoPecas.h"
#include "taxswitch/ApuracaoVeiculos.h"
#include "taxswitch/ArquivosApuracao.h"
#include "taxswitch/ExecucaoApuracao.h"
#include "taxswitch/TrocaCodigosTributacao.h"
#include "tests/taxswitch/ApuracaoVeiculosTeste.h"

namespace troca_codigos_test {

class TrocaCodigosTributacaoTest : public ApuracaoVeiculosTeste {
 protected:
  void SetUp() override {
    ApuracaoVeiculosTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (int c : {10, 11, 12, 80})
      db->Exec("insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, DES_CODIGO_TRIBUTACAO) values (1, ?, ?)",
               {c, QString("COD %1").arg(c)});
    db->Exec("insert into PEC_GRUPO (EMPRESA, MARCA, GRUPO, DES_GRUPO) values (1, 'VW', 10, 'FILTROS')");
    // part: entry code, exit code
    Peca(1, 10, 70);  // exit 70 -> 71 (pair 7); entry 10 -> 12 (pair 2 overrides pair 1)
    Peca(2, 20, 60);  // exit 60 -> 61 (pair 6)
    Peca(3, 30, 80);  // no pair: kept
    Peca(4, 10, 80);  // entry only
  }
  void Peca(int item, int entrada, int saida) {
    db->Exec(
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, POSICAO_FISCAL, GRUPO, MARCA, "
        "CODIGO_TRIBUTACAO_E, CODIGO_TRIBUTACAO_S) values (1, ?, ?, '87089990', 10, 'VW', ?, ?)",
        {item, QString("P%1").arg(item), entrada, saida});
  }
  TParametrosApuracao ParesPecas() {
    TParametrosApuracao p = Parametros();
    p.SoAtualizaCodTributPecas = true;
    p.CodTribAnt[0] = "10";  // pair 1: 10 -> 11
    p.CodTribNov[0] = "11";
    p.CodTribAnt[1] = "10";  // pair 2: 10 -> 12
    p.CodTribNov[1] = "12";
    p.CodTribAnt[5] = "60";  // pair 6: 60 -> 61
    p.CodTribNov[5] = "61";
    p.CodTribAnt[6] = "70";  // pair 7: 70 -> 71
    p.CodTribNov[6] = "71";
    p.CodTribAnt[7] = "30";  // pair 8: only the old code given, not a pair
    return p;
  }
  TParametrosApuracao ParesVeiculos() {
    TParametrosApuracao p = Parametros();
    p.SoAtualizaCodTributVeic = true;
    p.CodTribAnt[0] = "60";  // 60 -> 70, then overridden by pair 3
    p.CodTribNov[0] = "70";
    p.CodTribAnt[1] = "70";
    p.CodTribNov[1] = "71";
    p.CodTribAnt[2] = "60";
    p.CodTribNov[2] = "61";
    return p;
  }
  QString Codigos(int item) {
    return db->Scalar("select CODIGO_TRIBUTACAO_E || '/' || CODIGO_TRIBUTACAO_S from PEC_ITEM_ESTOQUE where EMPRESA = "
                      "1 and ITEM_ESTOQUE = ?",
                      {item})
        .toString();
  }
  QString CodigosVeiculo(int empresa, int v) {
    return db->Scalar("select TRIBUTA_VEICULO || '/' || TRIBUTA_FRETE || '/' || TRIBUTA_SEGURO || '/' || "
                      "TRIBUTA_OPCIONAIS from VEI_VEICULO where EMPRESA = ? and VEICULO = ?",
                      {empresa, v})
        .toString();
  }
  static QStringList Textos(const TResultadoTroca& r) {
    QStringList t;
    for (const TMensagemApuracao& m : r.Mensagens) t << m.Texto;
    return t;
  }
  TResultadoTroca TrocaPecas(const TParametrosApuracao& p, bool permitida = true) {
    TApuracaoPecas selecao(*con, p);
    TTrocaCodigosTributacao troca(*con);
    const TResultadoTroca r = troca.TrocaPecas(selecao, permitida);
    EXPECT_FALSE(con->EmTransacao());
    return r;
  }
  TResultadoTroca TrocaVeiculos(const TParametrosApuracao& p) {
    TApuracaoVeiculos selecao(*con, p);
    selecao.cdsVeiculos = veiculo->cdsAuxVeiculo;
    TTrocaCodigosTributacao troca(*con);
    const TResultadoTroca r = troca.TrocaVeiculos(selecao);
    EXPECT_FALSE(con->EmTransacao());
    return r;
  }
  // A trigger that refuses the update of one row of a table.
  void Recusa(const QString& tabela, const QString& condicao) {
    db->Exec("create exception E_RECUSA_TROCA 'troca recusada'");
    db->Exec(QString("create trigger TRG_RECUSA_TROCA for %1 before update as begin if (%2) then exception "
                     "E_RECUSA_TROCA; end")
                 .arg(tabela, condicao));
  }
  QString LogErro() const { return LeArquivo("LogSubstTribt_30062021143005.txt"); }
};

TEST_F(TrocaCodigosTributacaoTest, NovoCodigoPelosParesComOUltimoPrevalecendo) {
  const TParametrosApuracao p = ParesPecas();
  EXPECT_EQ(TTrocaCodigosTributacao::NovoCodigo(p, 5, 5, 70), "71");
  EXPECT_EQ(TTrocaCodigosTributacao::NovoCodigo(p, 5, 5, 60), "61");
  EXPECT_EQ(TTrocaCodigosTributacao::NovoCodigo(p, 5, 5, 80), "");
  EXPECT_EQ(TTrocaCodigosTributacao::NovoCodigo(p, 0, 5, 10), "12");
  EXPECT_EQ(TTrocaCodigosTributacao::NovoCodigo(p, 5, 5, 30), "");  // an old code without its new one
  EXPECT_EQ(TTrocaCodigosTributacao::NovoCodigo(p, 0, 5, 70), "");  // exit pairs are not entry pairs
}

TEST_F(TrocaCodigosTributacaoTest, TrocaDePecasMudaExatamenteOsCodigosEscolhidos) {
  // The order of the updates, as the database sees them.
  db->Exec("create table ORDEM_TROCA (SEQ integer, ITEM integer, COLUNA char(1))");
  db->Exec("create generator GEN_ORDEM_TROCA");
  db->Exec(
      "create trigger TRG_ORDEM_TROCA for PEC_ITEM_ESTOQUE after update as begin insert into ORDEM_TROCA values "
      "(gen_id(GEN_ORDEM_TROCA, 1), new.ITEM_ESTOQUE, case when new.CODIGO_TRIBUTACAO_S is distinct from "
      "old.CODIGO_TRIBUTACAO_S then 'S' else 'E' end); end");
  const QString veiculosAntes = CodigosVeiculo(1, 1);
  const TResultadoTroca r = TrocaPecas(ParesPecas());
  ASSERT_FALSE(r.Erro) << Textos(r).join(" | ").toStdString() << LogErro().toStdString();
  EXPECT_EQ(Textos(r), QStringList{"Troca dos códigos de tributação realizada com sucesso!"});
  EXPECT_EQ(Codigos(1), "12/71");
  EXPECT_EQ(Codigos(2), "20/61");
  EXPECT_EQ(Codigos(3), "30/80");
  EXPECT_EQ(Codigos(4), "12/80");
  EXPECT_EQ(r.Alterados, 3);
  EXPECT_EQ(r.Atualizacoes, 4);
  // Part 1 matches both: two updates, the exit code first.
  QStringList ordem;
  QSqlDatabase c = db->OpenConnection();
  QSqlQuery q(c);
  ASSERT_TRUE(q.exec("select ITEM || COLUNA from ORDEM_TROCA order by SEQ"));
  while (q.next()) ordem << q.value(0).toString().trimmed();
  EXPECT_EQ(ordem, (QStringList{"1S", "1E", "2S", "4E"}));
  EXPECT_EQ(CodigosVeiculo(1, 1), veiculosAntes);  // vehicles untouched
}

TEST_F(TrocaCodigosTributacaoTest, TrocaDePecasSoDosCodigosAntigosQuandoPedido) {
  TParametrosApuracao p = ParesPecas();
  p.UsarEstesCodTribut = true;  // only parts whose exit code is 60 or 70 and whose entry code is 10
  p.CodTribAnt[7].clear();
  const TResultadoTroca r = TrocaPecas(p);
  ASSERT_FALSE(r.Erro);
  EXPECT_EQ(Codigos(1), "12/71");  // exit 70 and entry 10: selected
  EXPECT_EQ(Codigos(2), "20/60");  // entry 20 is not an old entry code: not selected
  EXPECT_EQ(Codigos(4), "10/80");  // exit 80 is not an old exit code: not selected
}

TEST_F(TrocaCodigosTributacaoTest, TrocaDePecasRecusadaNaoMudaNada) {
  Recusa("PEC_ITEM_ESTOQUE", "new.ITEM_ESTOQUE in (2, 4)");
  const QStringList antes = Foto();
  const TResultadoTroca r = TrocaPecas(ParesPecas());
  EXPECT_TRUE(r.Erro);
  EXPECT_EQ(r.CodigoErro, "e4");
  EXPECT_EQ(Foto(), antes);
  EXPECT_EQ(Textos(r), QStringList{"e4 - Ocorreu um erro durante a execução deste processo de Troca dos códigos de "
                                   "tributação! \nVerifique o arquivo de log <LogSubstTribt_30062021143005.txt> para "
                                   "\nidentificar o erro"});
  // Both refused parts were tried: the one after the first failure too.
  EXPECT_EQ(LogErro().count("Erro na atualização tabela PEC_ITEM_ESTOQUE: UPDATE PEC_ITEM_ESTOQUE SET"), 2)
      << LogErro().toStdString();
}

TEST_F(TrocaCodigosTributacaoTest, TrocaDePecasNaoPermitidaNaoMudaNada) {
  const QStringList antes = Foto();
  const TResultadoTroca r = TrocaPecas(ParesPecas(), false);
  EXPECT_TRUE(r.Abandonada);
  EXPECT_FALSE(r.Erro);
  EXPECT_EQ(Foto(), antes);
  EXPECT_EQ(Textos(r), QStringList{"A troca dos códigos de tributação das peças não é permitida: as filiais desta "
                                   "empresa não pertencem todas ao mesmo estado. Nada foi alterado."});
}

TEST_F(TrocaCodigosTributacaoTest, TrocaDeVeiculosMudaOsQuatroCodigosDosVeiculosEmEstoque) {
  db->Exec("update VEI_VEICULO set TRIBUTA_VEICULO = 70 where EMPRESA = 1 and VEICULO = 3");
  const TResultadoTroca r = TrocaVeiculos(ParesVeiculos());
  ASSERT_FALSE(r.Erro) << Textos(r).join(" | ").toStdString() << LogErro().toStdString();
  EXPECT_EQ(Textos(r), QStringList{"Troca dos códigos de tributação realizada com sucesso em 3 veículo(s)!"});
  EXPECT_EQ(CodigosVeiculo(1, 1), "61/61/61/61");  // pair 3 overrides pair 1
  EXPECT_EQ(CodigosVeiculo(1, 2), "61/61/61/61");
  EXPECT_EQ(CodigosVeiculo(1, 3), "71/71/71/71");  // its freight, insurance and options codes follow
  // Not in stock, or of another company: as they were.
  EXPECT_EQ(CodigosVeiculo(1, 4), "60/60/60/60");
  EXPECT_EQ(CodigosVeiculo(1, 6), "60/60/60/60");
  EXPECT_EQ(CodigosVeiculo(2, 1), "60/60/60/60");
}

TEST_F(TrocaCodigosTributacaoTest, TrocaDeVeiculosSoDosCodigosAntigosQuandoPedido) {
  db->Exec("update VEI_VEICULO set TRIBUTA_VEICULO = 70 where EMPRESA = 1 and VEICULO = 3");
  TParametrosApuracao p = ParesVeiculos();
  p.UsarEstesCodTributVeic = true;
  p.CodTribAnt[0] = "70";
  p.CodTribNov[0] = "71";
  p.CodTribAnt[1].clear();
  p.CodTribNov[1].clear();
  p.CodTribAnt[2].clear();
  p.CodTribNov[2].clear();
  const TResultadoTroca r = TrocaVeiculos(p);
  ASSERT_FALSE(r.Erro);
  EXPECT_EQ(Textos(r), QStringList{"Troca dos códigos de tributação realizada com sucesso em 1 veículo(s)!"});
  EXPECT_EQ(CodigosVeiculo(1, 3), "71/71/71/71");
  EXPECT_EQ(CodigosVeiculo(1, 1), "60/60/60/60");
}

TEST_F(TrocaCodigosTributacaoTest, TrocaDeVeiculosSemCodigoAntigoComitaEAvisa) {
  TParametrosApuracao p = ParesVeiculos();
  for (int i = 0; i < 5; ++i) {
    p.CodTribAnt[i].clear();
    p.CodTribNov[i].clear();
  }
  p.CodTribAnt[0] = "80";
  p.CodTribNov[0] = "61";
  const QStringList antes = Foto();
  const TResultadoTroca r = TrocaVeiculos(p);
  EXPECT_FALSE(r.Erro);
  EXPECT_FALSE(r.Abandonada);
  EXPECT_EQ(Textos(r), QStringList{"Não foram encontrados veículos!"});
  EXPECT_EQ(Foto(), antes);
}

TEST_F(TrocaCodigosTributacaoTest, TrocaDeVeiculosRecusadaNaoMudaNada) {
  Recusa("VEI_VEICULO", "new.VEICULO = 1 and new.EMPRESA = 1");
  const QStringList antes = Foto();
  const TResultadoTroca r = TrocaVeiculos(ParesVeiculos());
  EXPECT_TRUE(r.Erro);
  EXPECT_EQ(r.CodigoErro, "e5");
  EXPECT_EQ(Foto(), antes);
  EXPECT_EQ(Textos(r), QStringList{"e5 - Ocorreu um erro durante a execução deste processo de Troca dos códigos de "
                                   "tributação! \nVerifique o arquivo de log <LogSubstTribt_30062021143005.txt> para "
                                   "\nidentificar o erro"});
  EXPECT_TRUE(LogErro().contains("Erro na atualização tabela VEI_VEICULO: UPDATE VEI_VEICULO SET")) << LogErro().toStdString();
}

// Another workstation's swap of the same catalogue going on while a second one starts, on the
// Firebird server: the lock row held on one connection (let go by a rollback, as the run lock
// does) and the swap's updates on another, committed after a moment. The second swap selects
// only once the first has committed, and changes nothing.
class TrocaConcorrenteTest : public TrocaCodigosTributacaoTest {
 protected:
  std::unique_ptr<TestDatabase> CriaBanco() override { return TestDatabase::CreateOnServer(); }

  void OutraTroca(int Revenda, const QString& Atualizacao) {
    std::atomic<bool> pronta{false};
    FOutra = std::thread([this, Revenda, Atualizacao, &pronta] {
      try {
        auto abre = [this](TSQLConnection& c) {
          c.SetDriverName("Firebird");
          c.Params().Add("DataBase=" + db->Path());
          c.Params().Add("User_Name=" + db->User());
          c.Params().Add("Password=" + db->Password());
          c.Open();
          c.StartTransaction();
        };
        TSQLConnection trava, troca;
        abre(trava);
        abre(troca);
        TSQLDataSet q;
        q.SetSQLConnection(&trava);
        q.SetCommandText(QStringLiteral("UPDATE OR INSERT INTO GER_APURACAO_TRAVA (EMPRESA, REVENDA, DTA_INICIO) "
                                        "VALUES (1, %1, CURRENT_TIMESTAMP) MATCHING (EMPRESA, REVENDA)")
                             .arg(Revenda));
        q.ExecSQL();
        TSQLDataSet u;
        u.SetSQLConnection(&troca);
        u.SetCommandText(Atualizacao);
        u.ExecSQL();
        pronta = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        troca.Commit();
        trava.Rollback();
      } catch (const std::exception& e) {
        FErroOutra = QString::fromUtf8(e.what());
        pronta = true;
      }
    });
    while (!pronta) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  void TearDown() override {
    if (FOutra.joinable()) FOutra.join();
    TrocaCodigosTributacaoTest::TearDown();
  }

  std::thread FOutra;
  QString FErroOutra;
};

TEST_F(TrocaConcorrenteTest, DuasTrocasDePecasDaEmpresaAoMesmoTempoASegundaNaoMudaNada) {
  // The first, at dealership 3: every pair of ParesPecas applied.
  OutraTroca(0, QStringLiteral("UPDATE PEC_ITEM_ESTOQUE SET CODIGO_TRIBUTACAO_E = CASE CODIGO_TRIBUTACAO_E WHEN 10 "
                               "THEN 12 ELSE CODIGO_TRIBUTACAO_E END, CODIGO_TRIBUTACAO_S = CASE "
                               "CODIGO_TRIBUTACAO_S WHEN 70 THEN 71 WHEN 60 THEN 61 ELSE CODIGO_TRIBUTACAO_S END "
                               "WHERE EMPRESA = 1"));
  ASSERT_TRUE(FErroOutra.isEmpty()) << FErroOutra.toStdString();
  const TResultadoTroca r = TrocaPecas(ParesPecas());
  FOutra.join();
  ASSERT_TRUE(FErroOutra.isEmpty()) << FErroOutra.toStdString();
  EXPECT_FALSE(r.Erro) << Textos(r).join(" | ").toStdString() << LogErro().toStdString();
  EXPECT_EQ(r.Alterados, 0);
  EXPECT_EQ(r.Atualizacoes, 0);
  EXPECT_EQ(Codigos(1), "12/71");
  EXPECT_EQ(Codigos(2), "20/61");
  EXPECT_EQ(Codigos(4), "12/80");
}

// A definitive parts run of dealership 2 holds its run lock and commits a moment later (part 3's
// exit code written 70): the parts swap of the company waits for it, selects after its commit and
// swaps what the run left (70 -> 71 by pair 7).
TEST_F(TrocaConcorrenteTest, TrocaDePecasAguardaADefinitivaDasPecasDeUmaRevendaDaEmpresa) {
  OutraTroca(2, QStringLiteral("UPDATE PEC_ITEM_ESTOQUE SET CODIGO_TRIBUTACAO_S = 70 WHERE EMPRESA = 1 AND "
                               "ITEM_ESTOQUE = 3"));
  ASSERT_TRUE(FErroOutra.isEmpty()) << FErroOutra.toStdString();
  const auto inicio = std::chrono::steady_clock::now();
  const TResultadoTroca r = TrocaPecas(ParesPecas());
  const auto espera = std::chrono::steady_clock::now() - inicio;
  FOutra.join();
  ASSERT_TRUE(FErroOutra.isEmpty()) << FErroOutra.toStdString();
  EXPECT_FALSE(r.Erro) << Textos(r).join(" | ").toStdString() << LogErro().toStdString();
  EXPECT_GE(espera, std::chrono::milliseconds(1000));
  EXPECT_EQ(Codigos(3), "30/71");
  EXPECT_EQ(Codigos(1), "12/71");
  // Two dealerships' locks of the company are still taken side by side.
  TTravaApuracao revenda2(*con), revenda3(*con);
  EXPECT_TRUE(revenda2.Adquire(1, 2));
  EXPECT_TRUE(revenda3.Adquire(1, 3));
}

TEST_F(TrocaConcorrenteTest, DuasTrocasDeVeiculosAoMesmoTempoASegundaNaoEncontraVeiculos) {
  OutraTroca(2, QStringLiteral("UPDATE VEI_VEICULO SET TRIBUTA_VEICULO = 61, TRIBUTA_FRETE = 61, TRIBUTA_SEGURO = "
                               "61, TRIBUTA_OPCIONAIS = 61 WHERE EMPRESA = 1 AND TRIBUTA_VEICULO = 60"));
  ASSERT_TRUE(FErroOutra.isEmpty()) << FErroOutra.toStdString();
  const TResultadoTroca r = TrocaVeiculos(ParesVeiculos());
  FOutra.join();
  ASSERT_TRUE(FErroOutra.isEmpty()) << FErroOutra.toStdString();
  EXPECT_FALSE(r.Erro) << Textos(r).join(" | ").toStdString() << LogErro().toStdString();
  EXPECT_EQ(Textos(r), QStringList{"Não foram encontrados veículos!"});
  EXPECT_EQ(r.Alterados, 0);
  EXPECT_EQ(CodigosVeiculo(1, 1), "61/61/61/61");
}

}  // namespace troca_codigos_test
