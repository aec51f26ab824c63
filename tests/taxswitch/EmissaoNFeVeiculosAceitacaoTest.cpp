// The definitive vehicles run of a dealership that prints its adjustment invoice, end to end
// through the program's own modules: the work form with "Veículos", the vehicles run over the
// hand-worked dealership of ApuracaoVeiculosTeste.h (dealership 2, run total 11,414.81 on the
// lines of vehicles 1 and 3), the accounting posting, the NF-e generation of the vehicle lines
// through the NF-e database library, the transmission to the local tax authority, the recording,
// the "<key>-nfe.xml" file and the DANFE.
#include <QDir>
#include <QFile>

#include "controls/RadioGroup.h"
#include "tests/taxswitch/ApuracaoVeiculosTeste.h"
#include "tests/taxswitch/EmissaoNFeAceitacao.h"
#include "vehicles/dmVeiculo.h"

namespace emissao_nfe_veiculos_aceitacao_test {

// The VINs of the fixture's vehicles of company 1 (its chassis codes are not VINs).
QString Vin(int Veiculo) { return QStringLiteral("9BWAB45U0LT00000%1").arg(Veiculo); }

class EmissaoNFeVeiculosTest : public EmissaoNFeAceitacaoTeste {
 protected:
  int RevendaNotas() const override { return 2; }
  QString TransacaoNotas() const override { return QStringLiteral("AJV"); }
  // The vehicles dealership, set for the NF-e as the parts one is: its own customer (900) and
  // adjustment transaction (AJV); its new vehicles with their VINs, colour and chassis records.
  void PreparaBanco() override {
    TFrotaVeiculosTeste::Prepara(*db);
    TRevendaNFeLocal c = Configuracao();
    c.Revenda = 2;
    c.Cliente = 900;
    c.Transacao = QStringLiteral("AJV");
    QSqlDatabase banco = db->OpenConnection();
    QString erro;
    ASSERT_TRUE(PreparaRevendaNFe(banco, c, &erro)) << erro.toStdString();
    for (int v : {1, 2, 3, 4, 6}) {
      const QString antigo = QStringLiteral("9BWCHASSI%1E1").arg(v);
      db->Exec(QStringLiteral("update VEI_VEICULO set CHASSI = ?, COR = '0040' where EMPRESA = 1 and VEICULO = ?"),
               {Vin(v), v});
      db->Exec(QStringLiteral("update OFI_FICHA_SEGUIMENTO set CHASSI = ?, ANO_MODELO = 2021, ANO_FABRICACAO = 2020, "
                              "TIPO_PINTURA = 'S' where EMPRESA = 1 and CHASSI = ?"),
               {Vin(v), antigo});
    }
    apl->SetRevenda(2);
    apl->SetUFRevenda(QStringLiteral("SC"));
    apl->SetClienteRevenda(900);
  }
  void SetUp() override {
    EmissaoNFeAceitacaoTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    veiculo = std::make_unique<TdmVeiculo>();
    dialogos->Clear();
  }
  void TearDown() override {
    veiculo.reset();
    EmissaoNFeAceitacaoTeste::TearDown();
  }
  // The work form on "Veículos", set for the definitive run of the vehicles' adjustment invoice.
  std::unique_ptr<TForm1> AbreDefinitivaVeiculos() {
    auto f = std::make_unique<TForm1>(nullptr, con.get());
    f->show();
    f->rdgPecVeic->SetItemIndex(1);
    f->rdgPecVeicClick();
    f->RdgTipoVeiculo->SetItemIndex(2);  // "Todos"
    f->edtAliquota->setText(QStringLiteral("12,00"));
    f->edtClassFiscais->setText(QStringLiteral("87032100"));
    f->chkGeraDefinitiva->setChecked(true);
    f->chkGeraDefinitivaClick();
    f->edtCodTransacao->setText(QStringLiteral("AJV"));
    f->edtCodTransacaoChange();
    f->dblckDepartamento->SetKeyValue(5);
    f->dblckViaTransporte->SetKeyValue(1);
    return f;
  }

  std::unique_ptr<TdmVeiculo> veiculo;
};

TEST_F(EmissaoNFeVeiculosTest, DefinitivaImprimivelEmiteANFeDosVeiculosAutorizadaNaAutoridadeLocal) {
  auto f = AbreDefinitivaVeiculos();
  const QStringList textos = Executa(*f);
  const QString todos = textos.join(QStringLiteral(" | "));
  EXPECT_FALSE(f->Erro) << todos.toStdString();
  EXPECT_TRUE(textos.contains(QStringLiteral(" Valor Total do ICMS Calculado = 11.414,81"))) << todos.toStdString();
  EXPECT_TRUE(textos.contains(QStringLiteral("Processo Concluído! \n Foi gerada a N.F. de Ajuste nro.: %1\n Série: 3\n "
                                             "Tipo Transação: AJV")
                                  .arg(primeiroNumero)))
      << todos.toStdString();
  for (const QString& t : textos) EXPECT_FALSE(t.startsWith(QStringLiteral("NF-e"))) << t.toStdString();
  EXPECT_FALSE(con->EmTransacao());

  // The invoice: authorised, recorded with its protocol and the authorised XML.
  const QList<TNotaEmitida> notas = Notas();
  ASSERT_EQ(notas.size(), 1) << todos.toStdString();
  const TNotaEmitida& n = notas[0];
  EXPECT_EQ(n.Numero, primeiroNumero);
  EXPECT_EQ(n.Serie, "3");
  EXPECT_EQ(n.Linhas, 2);  // vehicles 1 and 3; the used vehicle 2 brings no ICMS
  EXPECT_DOUBLE_EQ(n.Total, 11414.81);
  EXPECT_EQ(n.Situacao, "A");
  EXPECT_EQ(n.Cstat, 100);
  ASSERT_FALSE(n.Protocolo.isEmpty());
  ASSERT_EQ(n.Chave.size(), 44) << n.Chave.toStdString();
  EXPECT_EQ(n.Chave.mid(6, 14), "11222333000181");
  EXPECT_EQ(n.Chave.mid(25, 9).toInt(), n.Numero);
  EXPECT_TRUE(n.Xml.contains("<nProt>" + n.Protocolo.toUtf8() + "</nProt>"));
  EXPECT_TRUE(n.Xml.contains("<cStat>100</cStat>"));

  // The file of the authorised note holds the stored bytes; the official schema and the
  // signature hold.
  const QString arquivo = QDir(PastaNfe()).filePath(n.Chave + QStringLiteral("-nfe.xml"));
  QFile x(arquivo);
  ASSERT_TRUE(x.open(QIODevice::ReadOnly)) << arquivo.toStdString();
  EXPECT_EQ(x.readAll(), n.Xml);
  x.close();
  VerificaXml(arquivo);

  // Each vehicle line is an item with its new-vehicle group, in the invoice's order.
  const QString xml = QString::fromUtf8(n.Xml);
  EXPECT_EQ(xml.count(QStringLiteral("<det nItem=")), 2);
  EXPECT_EQ(xml.count(QStringLiteral("<veicProd>")), 2);
  const int l1 = xml.indexOf(QStringLiteral("<chassi>") + Vin(1) + QStringLiteral("</chassi>"));
  const int l3 = xml.indexOf(QStringLiteral("<chassi>") + Vin(3) + QStringLiteral("</chassi>"));
  EXPECT_GT(l1, 0);
  EXPECT_GT(l3, l1);
  EXPECT_FALSE(xml.contains(Vin(2)));
  EXPECT_EQ(xml.count(QStringLiteral("<tpOp>0</tpOp>")), 2);  // an adjustment, not a sale
  EXPECT_EQ(xml.count(QStringLiteral("<anoMod>2021</anoMod><anoFab>2020</anoFab>")), 2);
  EXPECT_TRUE(xml.contains(QStringLiteral("<cProd>") + Vin(1) + QStringLiteral("</cProd>")));
  EXPECT_TRUE(xml.contains(QStringLiteral("<NCM>87032100</NCM>")));
  EXPECT_TRUE(xml.contains(QStringLiteral("<vProd>5400.00</vProd>")));
  EXPECT_TRUE(xml.contains(QStringLiteral("<vProd>6014.81</vProd>")));
  EXPECT_TRUE(xml.contains(QStringLiteral("<vNF>11414.81</vNF>")));
  EXPECT_TRUE(xml.contains(QStringLiteral("<finNFe>3</finNFe>")));

  // Posted to accounting; the costs rewritten in the invoice's transaction.
  EXPECT_GT(
      db->Count(QStringLiteral("CTB_LANCAMENTO_INTEGRACAO"), QStringLiteral("NUMERO_NOTA_FISCAL = ?"), {n.Numero}), 0);
  EXPECT_DOUBLE_EQ(db->Scalar(QStringLiteral("select VAL_CUSTO_CONTABIL from VEI_VEICULO where EMPRESA = 1 and "
                                             "VEICULO = 1"))
                       .toDouble(),
                   44600);
  EXPECT_DOUBLE_EQ(db->Scalar(QStringLiteral("select VAL_CUSTO_CONTABIL from VEI_VEICULO where EMPRESA = 1 and "
                                             "VEICULO = 3"))
                       .toDouble(),
                   55219.75);

  // The DANFE printed (no printer: to a PDF file) shows the key, as text and as barcode.
  const QString pdf = QDir(PastaDanfe()).filePath(n.Chave + QStringLiteral("-nfe.pdf"));
  ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
  const QString texto = TextoPdf(pdf);
  EXPECT_TRUE(texto.contains(ChaveFormatada(n.Chave))) << texto.toStdString();
  EXPECT_EQ(CodigoBarrasPdf(pdf), n.Chave);
}

TEST_F(EmissaoNFeVeiculosTest, VeiculoNovoSemVINNaoGeraANFeEDesfazTudo) {
  // Vehicle 3's chassis is no VIN: its NF-e cannot be generated, and the run rolls back whole.
  db->Exec(QStringLiteral("update VEI_VEICULO set CHASSI = 'CHASSI3' where EMPRESA = 1 and VEICULO = 3"));
  db->Exec(QStringLiteral("update OFI_FICHA_SEGUIMENTO set CHASSI = 'CHASSI3' where EMPRESA = 1 and CHASSI = ?"),
           {Vin(3)});
  const QStringList antes = Foto();
  auto f = AbreDefinitivaVeiculos();
  const QStringList textos = Executa(*f);
  EXPECT_TRUE(f->Erro);
  QStringList geracao;
  for (const QString& t : textos)
    if (t.startsWith(QStringLiteral("Nota Fiscal Eletrônica não pôde ser gerada!"))) geracao << t;
  ASSERT_EQ(geracao.size(), 1) << textos.join(" | ").toStdString();
  EXPECT_TRUE(
      geracao[0].contains(QStringLiteral("Chassi [CHASSI3] do veículo novo [3] não é um VIN de 17 caracteres.")))
      << geracao[0].toStdString();
  EXPECT_TRUE(textos.contains(QStringLiteral("As alterações deste processo foram desfeitas (rollback).")))
      << textos.join(" | ").toStdString();
  EXPECT_FALSE(con->EmTransacao());
  // Only the request counter moved (drawn on its own, before the invoice was posted).
  const QStringList depois = Foto();
  QStringList novas;
  for (const QString& l : depois)
    if (!antes.contains(l)) novas << l;
  ASSERT_EQ(novas.size(), 1) << novas.join("\n").toStdString();
  EXPECT_TRUE(novas[0].contains(QStringLiteral("FAT_REQUISICAO_NFE"))) << novas[0].toStdString();
  EXPECT_TRUE(Notas().isEmpty());
  EXPECT_TRUE(QDir(PastaDanfe()).isEmpty());
}

}  // namespace emissao_nfe_veiculos_aceitacao_test
