// The document downloads of a dealership whose company issues through the fiscal middleware
// (integration kind "M"): its settings put the NF-e distribution on the middleware's route, where
// the local middleware hands its batch, and keep the CT-e distribution at the authority's address,
// where the local authority hands its own.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include "DistribuicaoTeste.h"
#include "NorvelLocalTeste.h"
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "nfe/ParamNfeRevenda.h"
#include "platform/data/SQLConnection.h"
#include "util/QelUtils.h"

namespace {

// The taker of the first published CT-e (its toma3 "3": the recipient), the dealership here.
const QString kCnpjIntegradorDistribuicao = QStringLiteral("01318353000105");
const QString kChaveCTeIntegrador = QStringLiteral("24210231626841000132570010000007811746401259");
const QString kChaveNFeIntegrador = QStringLiteral("26180875335849000115550010000016871192213331");
const QString kChaveResumoIntegrador = QStringLiteral("42240399888777000166550010000012341000012345");

class DistribuicaoIntegradorTest : public DistribuicaoTeste {
 protected:
  static void SetUpTestSuite() {
    DistribuicaoTeste::SetUpTestSuite();
    Norvel = new TNorvelLocalTeste();
  }
  static void TearDownTestSuite() {
    delete Norvel;
    Norvel = nullptr;
    DistribuicaoTeste::TearDownTestSuite();
  }

  void SetUp() override {
    // The batches are made of published documents.
    QUARN_PULA_SEM_AMOSTRAS();
    FuncoesGeraisTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    PreparaRevenda(kCnpjIntegradorDistribuicao);
    if (HasFatalFailure()) return;
    Norvel->Normal();
    // The company issues its NF-e through the middleware; the state's row names the authority's
    // distribution addresses (the NF-e one is not the one the middleware dealership uses).
    db->Exec("UPDATE OR INSERT INTO GER_EMPRESA (EMPRESA, NOME, TIPOINT_NFE) VALUES (1, 'EMPRESA', 'M') "
             "MATCHING (EMPRESA)");
    db->Exec("UPDATE OR INSERT INTO GER_ESTADO (UF, COD_UF) VALUES ('SC', 42) MATCHING (UF)");
    db->Exec("UPDATE GER_REVENDA SET CNPJ = ?, UF = 'SC', NFE_AMBIENTE = 2, NFE_UF_NORMAL = 'SC', NFE_CERTIFICADO = "
             "'1', PATH_CERTIFICADO = ?, PASSWORD_CERTIFICADO = ?, NFCE_ENDERECO = ?, SISTEMA_SAT = 0 WHERE EMPRESA = 1 "
             "AND REVENDA = 2",
             {kCnpjIntegradorDistribuicao, Sefaz->Certificado(), Criptografa(Sefaz->Senha()), Norvel->Base()});
    db->Exec("UPDATE OR INSERT INTO GER_NFE_WEBSERVICE (WS_UF, VERSAO, TIPO_SINCRONIA, HOM_DISTRIBUICAO_NFE, "
             "HOM_DISTRIBUICAO_CTE) VALUES ('SC', '4.00', '1', ?, ?) MATCHING (WS_UF)",
             {Sefaz->Url(QStringLiteral("NFeDistribuicaoDFe")), Sefaz->Url(QStringLiteral("CTeDistribuicaoDFe"))});
    CarregaParamNfeRevenda(*apl, dmConexao->SQLConnection, 1, 2, QStringLiteral("NFe"));

    Completa = LeAmostraDistribuicao("nfe400-proc-01.xml");
    Resumo = QStringLiteral(
                 "<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><chNFe>%1</chNFe><CNPJ>"
                 "99888777000166</CNPJ><xNome>Fornecedor de Peças Ltda</xNome><IE>253346251</IE><dhEmi>"
                 "2024-03-05T10:20:30-03:00</dhEmi><tpNF>1</tpNF><vNF>1500.25</vNF><digVal>"
                 "vFL68WETQ+mvj1aJAMDx+oVi928=</digVal><dhRecbto>2024-03-05T10:21:00-03:00</dhRecbto><nProt>"
                 "142240000012345</nProt><cSitNFe>1</cSitNFe></resNFe>")
                 .arg(kChaveResumoIntegrador)
                 .toUtf8();
    Cte = LeAmostraDistribuicao("cte300-proc-01.xml");
    // The middleware's batch: the complete note and the summary; the authority's: the CT-e only.
    Norvel->Controle(Documento("procNFe_v4.00.xsd", Completa, "a.xml") + Documento("resNFe_v1.01.xsd", Resumo, "b.xml"));
    Sefaz->Controle(QStringLiteral("distribuicao=limpa\n") + Documento("procCTe_v3.00.xsd", Cte, "c.xml"));
  }
  QVariant NsuGravado(const char* Tabela) {
    return db->Scalar(QStringLiteral("select PROXIMO_NUMERO from GER_NUMERADOR where EMPRESA = 1 and REVENDA = 2 and "
                                     "NUMERADOR = 'ULTIMO_NSU' and TABELA = '%1'")
                          .arg(QLatin1String(Tabela)));
  }
  // The distribution requests the middleware received: their ultNSU.
  QStringList NsusPedidosAoIntegrador() const {
    QStringList r;
    for (const QJsonValue& p : Norvel->Pedidos())
      if (p.toObject().value("Rota").toString().endsWith(QStringLiteral("NFe/GetChaves_Destinacao")))
        r << p.toObject().value("Corpo").toObject().value("ultNSU").toString();
    return r;
  }
  // The distribution lines of the authority's log ("distribuição" NF-e, "distribuição CT-e").
  QStringList DistribuicoesNaSefaz() const {
    QFile f(Sefaz->Pasta() + QStringLiteral("/sefazlocal.log"));
    QStringList r;
    if (!f.open(QIODevice::ReadOnly)) return r;
    for (const QString& l : QString::fromUtf8(f.readAll()).split(u'\n'))
      if (l.contains(QStringLiteral(" distribuição "))) r << l.section(QStringLiteral(" distribuição "), 1);
    return r;
  }

  inline static TNorvelLocalTeste* Norvel = nullptr;
  QByteArray Completa, Resumo, Cte;
};

TEST_F(DistribuicaoIntegradorTest, TheNfeBatchComesFromTheMiddlewareAndTheCteBatchFromTheAuthority) {
  ASSERT_EQ(apl->NfeTipoUtilizacao(), QStringLiteral("MI"));
  EXPECT_EQ(apl->WsNfeDistribuicaoDFe(), Norvel->Base() + QStringLiteral("NFe/GetChaves_Destinacao"));
  EXPECT_EQ(apl->WsNfeDistribuicaoCTe(), Sefaz->Url(QStringLiteral("CTeDistribuicaoDFe")));
  const QStringList antes = DistribuicoesNaSefaz();

  QString status, motivo;
  ASSERT_TRUE(Servidor().DistribuicaoDFe(1, 2, 0, nullptr, status, motivo, QString()));
  EXPECT_EQ(status, QStringLiteral("138")) << motivo.toStdString();
  EXPECT_EQ(Linhas(), 2);
  EXPECT_EQ(Recebidos(), 1);
  EXPECT_EQ(db->Scalar(QStringLiteral("select XML_NOTA from FAT_XMLNFE_RECEBIDO where CHAVE_NFE = '%1'")
                           .arg(kChaveNFeIntegrador))
                .toByteArray(),
            Completa);
  EXPECT_EQ(db->Scalar(QStringLiteral("select NSU from FAT_NFE_DOWNLOAD where CHAVE_NFE = '%1'")
                           .arg(kChaveResumoIntegrador))
                .toInt(),
            2);
  EXPECT_EQ(NsuGravado("FAT_NFE_DOWNLOAD").toInt(), 2);
  ASSERT_TRUE(Servidor().DistribuicaoDFe(1, 2, 0, nullptr, status, motivo, QString()));
  EXPECT_EQ(status, QStringLiteral("137")) << "the middleware's batch is over";
  EXPECT_EQ(Linhas(), 2);
  EXPECT_EQ(NsusPedidosAoIntegrador(), QStringList({QStringLiteral("000000000000000"), QStringLiteral("000000000000002")}));
  const QJsonObject pedido = Norvel->Pedidos().last().toObject().value("Corpo").toObject();
  EXPECT_EQ(pedido.value("Cnpj").toString(), kCnpjIntegradorDistribuicao);
  EXPECT_EQ(pedido.value("TipoServico").toString(), QStringLiteral("MI"));
  EXPECT_EQ(DistribuicoesNaSefaz(), antes) << "the authority was not asked for the NF-e";

  ASSERT_TRUE(Servidor().DistribuicaoCTe(1, 2, 0, nullptr, status, motivo, QString()));
  EXPECT_EQ(status, QStringLiteral("138")) << motivo.toStdString();
  EXPECT_EQ(Linhas(), 3);
  EXPECT_EQ(Recebidos(), 2);
  EXPECT_EQ(db->Scalar(QStringLiteral("select XML_NOTA from FAT_XMLNFE_RECEBIDO where CHAVE_NFE = '%1'")
                           .arg(kChaveCTeIntegrador))
                .toByteArray(),
            Cte);
  EXPECT_EQ(NsuGravado("FAT_CTE_DOWNLOAD").toInt(), 1);
  EXPECT_EQ(DistribuicoesNaSefaz(), antes + QStringList{QStringLiteral("CT-e 0 138")});
  EXPECT_EQ(NsusPedidosAoIntegrador().size(), 2) << "the CT-e does not go to the middleware";
}

TEST_F(DistribuicaoIntegradorTest, TheSatAndNfceKindsAskTheAuthoritysAddress) {
  // Their settings keep the state's distribution addresses: the request goes there, as without a
  // middleware (the local authority answers only the certificate's company: 593 for this one).
  for (const char* tipo : {"SS", "MD"}) {
    SCOPED_TRACE(tipo);
    apl->SetNfeTipoUtilizacao(QLatin1String(tipo));
    apl->SetWsNfeDistribuicaoDFe(Sefaz->Url(QStringLiteral("NFeDistribuicaoDFe")));
    const QStringList antes = DistribuicoesNaSefaz();
    QString status, motivo;
    ASSERT_TRUE(Servidor().DistribuicaoDFe(1, 2, 0, nullptr, status, motivo, QString()));
    EXPECT_EQ(status, QStringLiteral("593")) << motivo.toStdString();
    EXPECT_EQ(DistribuicoesNaSefaz(), antes + QStringList{QStringLiteral("0 593")});
    ASSERT_TRUE(Servidor().DistribuicaoCTe(1, 2, 0, nullptr, status, motivo, QString()));
    EXPECT_EQ(status, QStringLiteral("138")) << motivo.toStdString();
    EXPECT_EQ(Linhas(), 1);
    db->Exec(QStringLiteral("update GER_NUMERADOR set PROXIMO_NUMERO = 0"));
  }
  EXPECT_TRUE(NsusPedidosAoIntegrador().isEmpty()) << "nothing went to the middleware";
}

}  // namespace
