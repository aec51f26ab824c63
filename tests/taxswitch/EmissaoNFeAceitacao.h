#pragma once
// Fixture of the acceptance tests of the printable parts run: a fresh embedded database with
// the synthetic dealership (company 1, dealership 1, Pecas() parts, one entry note each) set to
// print its adjustment invoice and issue it as NF-e in homologation (RevendaNFeTeste.h), the
// program's modules at their places (general, general functions bound to the NF-e services,
// accounting, NF-e), the local tax authority of the suite (sefazlocal, its test certificate),
// a local SMTP server with STARTTLS, a local HTTPS web API answering the developer company, and
// the work form driven as the user does. DANFE prints go to a PDF file of the test's folder
// (no printer is set up).
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "controls/DBLookupComboBox.h"
#include "controls/DatePicker.h"
#include "controls/EditNumero.h"
#include "finance/dmIntegracaoContabil.h"
#include "general/dmGeral.h"
#include "general/functions/dmFuncoesGerais.h"
#include "nfe/EnvioNfe.h"
#include "nfe/LigacaoFuncoesGerais.h"
#include "nfe/NfeKovoServer.h"
#include "nfe/dmNotaFiscalEletronica.h"
#include "nfe/dmNotaFiscalEletronicaServer.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ScriptedDialogs.h"
#include "taxswitch/Form1.h"
#include "taxswitch/RelSInventarioItens.h"
#include "taxswitch/RelSInventarioVeic.h"
#include "tests/core/ConexaoTeste.h"
#include "tests/general/WebServidorTeste.h"
#include "tests/nfe_model/SefazLocalTeste.h"
#include "tests/support/CertificadoTeste.h"
#include "tests/support/ServidorSMTPTeste.h"
#include "tests/taxswitch/RevendaNFeTeste.h"
#include "tools/bench/GeradorRevendaSintetica.h"
#include "util/CustomIdHTTP.h"
#include "util/QelUtils.h"
#include "util/UVariaveis.h"

// One adjustment invoice of the run as the database keeps it (read on another connection, so
// only what was committed).
struct TNotaEmitida {
  int Numero = 0;
  QString Serie, Situacao, Chave, Protocolo;
  int Cstat = 0;
  int Linhas = 0;
  double Total = 0;
  QByteArray Xml;
};

class EmissaoNFeAceitacaoTeste : public ConexaoTeste {
 protected:
  static void SetUpTestSuite() {
    s_pasta = std::make_unique<QTemporaryDir>();
    s_cert = std::make_unique<TCertificadoTeste>(TCertificadoTeste::Gera(s_pasta->path(), "local", "IP:127.0.0.1"));
    s_sefaz = std::make_unique<TSefazLocalTeste>();
  }
  static void TearDownTestSuite() {
    s_sefaz.reset();
    s_cert.reset();
    s_pasta.reset();
  }

  // The parts of the dealership (each gives one invoice line).
  virtual int Pecas() const { return 3; }
  // The state's sending mode.
  virtual bool Sincrono() const { return true; }
  // The dealership of the test: the synthetic one, set for the NF-e against this suite's peers.
  virtual void PreparaBanco() {
    QSqlDatabase banco = db->OpenConnection();
    QString erro;
    ASSERT_TRUE(TGeradorRevendaSintetica::Gera(banco, Pecas(), 1, &erro)) << erro.toStdString();
    ASSERT_TRUE(PreparaRevendaNFe(banco, Configuracao(), &erro)) << erro.toStdString();
  }
  // The NF-e settings of the dealership for this test's peers.
  TRevendaNFeLocal Configuracao() const {
    TRevendaNFeLocal c;
    c.PastaXsd = QStringLiteral(QUARN_REFDATA_DIR "/xsd");
    c.PastaNfeEmitida = PastaNfe();
    c.UrlAutoridade = QStringLiteral("https://127.0.0.1:%1").arg(Sefaz().Porta());
    c.Certificado = Sefaz().Certificado();
    c.SenhaCriptografada = Criptografa(Sefaz().Senha());
    c.PortaSmtp = smtp->Porta();
    c.SenhaSmtpCriptografada = Criptografa(QStringLiteral("segredo"));
    c.PrimeiroNumero = primeiroNumero;
    c.Sincrono = Sincrono();
    return c;
  }

  void SetUp() override {
    vigia = std::make_unique<QObject>();
    ConexaoTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    UVariaveis::Reinicia();
    Sefaz().Normal();
    apl->SetVersaoBD(QStringLiteral("1"));
    apl->SetEmpresa(1);
    apl->SetRevenda(1);
    apl->SetCNPJ(QStringLiteral("11.222.333/0001-81"));
    apl->SetDataProcessamento(Date());
    ASSERT_TRUE(QDir().mkpath(PastaNfe()));
    ASSERT_TRUE(QDir().mkpath(PastaDanfe()));
    qputenv("QUARN_DANFE_IMPRESSAO", QFile::encodeName(PastaDanfe()));
    TRecepcaoDpec::PastaRetornos() = pasta.path();
    ArquivoLogBrivoNfe() = pasta.filePath(QStringLiteral("LogEnvioNfeBrivo.txt"));

    smtp = std::make_unique<TServidorSMTP>(QStringLiteral("starttls"), pasta.filePath(QStringLiteral("smtp")),
                                           s_cert.get());
    TCustomIdHTTP::ClearCACertificates();
    TCustomIdHTTP::AddCACertificates({s_cert->Certificado});
    api = std::make_unique<TServidorWebTeste>(s_cert->ConfiguracaoServidor());
    api->Responde = [](const TRequisicaoWeb& r) {
      if (r.Caminho.endsWith("/BuscaEmpresaDesenvolvedora"))
        return TRespostaWeb{200, R"({"CnpjEmpresaDesenv":"12345678000195","RazaoSocialDesenv":"Quarn Sistemas Ltda",
"ResponsavelTecnicoDesenv":"Suporte Quarn","EmailDesenv":"suporte@quarn.com.br","TelefoneDesenv":"4733334444"})"};
      return TRespostaWeb{404, "{}"};
    };
    apl->SetURL_API_QUARN(api->Base());
    apl->SetAutenticaQuarnKovo(false);

    // Each test's invoices get numbers (and so access keys) of their own at the suite's authority.
    static int s_numero = 1;
    primeiroNumero = s_numero;
    s_numero += 5000;
    PreparaBanco();
    if (HasFatalFailure()) return;

    // The modules in the program's start-up order.
    geral = std::make_unique<TdmGeral>();
    ASSERT_TRUE(geral->ConexaoOK()) << dialogos->Texts().join(" | ").toStdString();
    funcoes = std::make_unique<TdmFuncoesGerais>();
    LigaNFeAsFuncoesGerais(*funcoes);
    contabil = std::make_unique<TdmIntegracaoContabil>();
    ASSERT_EQ(dmIntegracaoContabil, contabil.get());
    nfe = std::make_unique<TdmNotaFiscalEletronica>();
    ASSERT_EQ(dmNotaFiscalEletronica, nfe.get());
    // The receipt waits of the asynchronous sending are not slept.
    nfe->Servidor()->Espera = [this](int ms) { Esperas << ms; };
    dialogos->Clear();

    // The inventory (of parts or of vehicles) opened after a run without failure is closed as
    // soon as it is shown.
    QObject::connect(&fechaRelatorio, &QTimer::timeout, [] {
      if (auto* f = qobject_cast<TfrmSRelInventarioItens*>(QApplication::activeModalWidget()))
        QTest::mouseClick(f->btnCancelar, Qt::LeftButton);
      if (auto* f = qobject_cast<TfrmSRelInventarioVeic*>(QApplication::activeModalWidget()))
        QTest::mouseClick(f->btnCancelar, Qt::LeftButton);
    });
    fechaRelatorio.setInterval(0);
    fechaRelatorio.start();
  }

  void TearDown() override {
    fechaRelatorio.stop();
    nfe.reset();
    contabil.reset();
    funcoes.reset();
    geral.reset();
    api.reset();
    TCustomIdHTTP::ClearCACertificates();
    smtp.reset();
    vigia.reset();
    qunsetenv("QUARN_DANFE_IMPRESSAO");
    ConexaoTeste::TearDown();
    UVariaveis::Reinicia();
  }

  static TSefazLocalTeste& Sefaz() { return *s_sefaz; }
  QString PastaNfe() const { return pasta.filePath(QStringLiteral("nfe")); }
  QString PastaDanfe() const { return pasta.filePath(QStringLiteral("danfe")); }

  // The work form of the dealership, set for the definitive run of its adjustment invoice.
  std::unique_ptr<TForm1> AbreDefinitiva() {
    auto f = std::make_unique<TForm1>(nullptr, con.get());
    f->show();
    f->edtAliquota->setText(QStringLiteral("17,00"));
    QStringList ncms;
    for (int i = 0; i < 10; ++i) ncms << QStringLiteral("8708999%1").arg(i);
    f->edtClassFiscais->setText(ncms.join(u','));
    f->chkGeraDefinitiva->setChecked(true);
    f->chkGeraDefinitivaClick();
    f->edtCodTransacao->setText(QStringLiteral("A90"));
    f->edtCodTransacaoChange();
    f->dblckDepartamento->SetKeyValue(4);
    f->dblckViaTransporte->SetKeyValue(1);
    return f;
  }
  // A definitive run as the user starts it; the texts of every message it showed.
  QStringList Executa(TForm1& f) {
    dialogos->Clear();
    QTest::mouseClick(f.btnGerar, Qt::LeftButton);
    return dialogos->Texts();
  }

  // The dealership and adjustment transaction of the run's invoices.
  virtual int RevendaNotas() const { return 1; }
  virtual QString TransacaoNotas() const { return QStringLiteral("A90"); }
  // The adjustment invoices committed, by number; their lines are the part and vehicle lines.
  QList<TNotaEmitida> Notas() {
    QList<TNotaEmitida> r;
    QSqlDatabase c = db->OpenConnection();
    QSqlQuery q(c);
    q.setForwardOnly(true);
    EXPECT_TRUE(q.prepare(QStringLiteral(
        "select C.NUMERO_NOTA_FISCAL, C.SERIE_NOTA_FISCAL, C.NFE_SITUACAO, C.NFE_CHAVE_ACESSO, "
        "C.NFE_PROTOCOLO_EMISSAO, C.CSTAT, C.TOT_NOTA_FISCAL, (select count(*) from FAT_MOVIMENTO_ITEM I where "
        "I.EMPRESA = C.EMPRESA and I.REVENDA = C.REVENDA and I.NUMERO_NOTA_FISCAL = C.NUMERO_NOTA_FISCAL and "
        "I.SERIE_NOTA_FISCAL = C.SERIE_NOTA_FISCAL and I.TIPO_TRANSACAO = C.TIPO_TRANSACAO and I.CONTADOR = "
        "C.CONTADOR) + (select count(*) from FAT_MOVIMENTO_VEICULO V where V.EMPRESA = C.EMPRESA and V.REVENDA = "
        "C.REVENDA and V.NUMERO_NOTA_FISCAL = C.NUMERO_NOTA_FISCAL and V.SERIE_NOTA_FISCAL = C.SERIE_NOTA_FISCAL and "
        "V.TIPO_TRANSACAO = C.TIPO_TRANSACAO and V.CONTADOR = C.CONTADOR), (select first 1 N.XML_NFE from "
        "FAT_MOVIMENTO_NFE N where N.EMPRESA = C.EMPRESA and "
        "N.REVENDA = C.REVENDA and N.NUMERO_NOTA_FISCAL = C.NUMERO_NOTA_FISCAL and N.SERIE_NOTA_FISCAL = "
        "C.SERIE_NOTA_FISCAL and N.TIPO_TRANSACAO = C.TIPO_TRANSACAO and N.CONTADOR = C.CONTADOR) from "
        "FAT_MOVIMENTO_CAPA C where C.EMPRESA = 1 and C.REVENDA = ? and C.TIPO_TRANSACAO = ? order by "
        "C.NUMERO_NOTA_FISCAL")))
        << q.lastError().text().toStdString();
    q.addBindValue(RevendaNotas());
    q.addBindValue(TransacaoNotas());
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    while (q.next()) {
      TNotaEmitida n;
      n.Numero = q.value(0).toInt();
      n.Serie = q.value(1).toString().trimmed();
      n.Situacao = q.value(2).toString().trimmed();
      n.Chave = q.value(3).toString().trimmed();
      n.Protocolo = q.value(4).toString().trimmed();
      n.Cstat = q.value(5).toInt();
      n.Total = q.value(6).toDouble();
      n.Linhas = q.value(7).toInt();
      n.Xml = q.value(8).toByteArray();
      r << n;
    }
    return r;
  }

  // Every row of every table of the database as text, table by table, sorted.
  QStringList Foto() {
    QStringList linhas;
    QSqlDatabase c = db->OpenConnection();
    QStringList tabelas;
    {
      QSqlQuery q(c);
      EXPECT_TRUE(q.exec(QStringLiteral("select trim(RDB$RELATION_NAME) from RDB$RELATIONS where "
                                        "coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null")));
      while (q.next()) tabelas << q.value(0).toString();
    }
    tabelas.sort();
    for (const QString& t : tabelas) {
      QSqlQuery q(c);
      q.setForwardOnly(true);
      EXPECT_TRUE(q.exec(QStringLiteral("select * from ") + t)) << t.toStdString();
      QStringList tabela;
      while (q.next()) {
        QStringList campos;
        for (int i = 0; i < q.record().count(); ++i) campos << q.value(i).toString();
        tabela << t + QStringLiteral(": ") + campos.join(u'|');
      }
      tabela.sort();
      linhas << tabela;
    }
    return linhas;
  }

  // A tool of the machine's (xmllint, xmlsec1, pdftotext, zbarimg, pdftoppm); its output.
  static bool Ferramenta(const QString& Programa, const QStringList& Argumentos, QString* Saida = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(Programa, Argumentos);
    p.waitForFinished(120000);
    if (Saida) *Saida = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }
  // The stored XML against the official schema of the processed NF-e, and its signature.
  void VerificaXml(const QString& Arquivo) {
    QString saida;
    EXPECT_TRUE(Ferramenta(QStringLiteral("xmllint"),
                           {QStringLiteral("--noout"), QStringLiteral("--huge"), QStringLiteral("--schema"),
                            QStringLiteral(QUARN_REFDATA_DIR "/xsd/nfe-4.00/procNFe_v4.00.xsd"), Arquivo},
                           &saida))
        << saida.toStdString();
    EXPECT_TRUE(Ferramenta(QStringLiteral("xmlsec1"),
                           {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), Sefaz().Ca(),
                            QStringLiteral("--id-attr:Id"), QStringLiteral("http://www.portalfiscal.inf.br/nfe:infNFe"),
                            Arquivo},
                           &saida))
        << saida.toStdString();
  }
  // The access key as the DANFE prints it: groups of four digits.
  static QString ChaveFormatada(const QString& Chave) {
    QString r;
    for (int i = 0; i < 44; i += 4) r += (i ? QStringLiteral(" ") : QString()) + Chave.mid(i, 4);
    return r;
  }
  // The text of a PDF (pdftotext -layout).
  static QString TextoPdf(const QString& Pdf) {
    QString saida;
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), Pdf, QStringLiteral("-")});
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput());
  }
  // The Code-128 barcode of the first page of a PDF, read with zbarimg.
  QString CodigoBarrasPdf(const QString& Pdf) {
    const QString base = pasta.filePath(QStringLiteral("pagina"));
    QString saida;
    if (!Ferramenta(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-f"),
                                                 QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                                 QStringLiteral("-singlefile"), QStringLiteral("-png"), Pdf, base},
                    &saida))
      return QStringLiteral("pdftoppm: ") + saida;
    // Only the decoded text (zbarimg's standard output).
    QProcess p;
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"),
                                         QStringLiteral("-Scode128.enable"), base + QStringLiteral(".png")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  }

  static inline std::unique_ptr<QTemporaryDir> s_pasta;
  static inline std::unique_ptr<TCertificadoTeste> s_cert;
  static inline std::unique_ptr<TSefazLocalTeste> s_sefaz;

  std::unique_ptr<QObject> vigia;
  TScriptedDialogsScope dialogos;
  std::unique_ptr<TServidorSMTP> smtp;
  std::unique_ptr<TServidorWebTeste> api;
  std::unique_ptr<TdmGeral> geral;
  std::unique_ptr<TdmFuncoesGerais> funcoes;
  std::unique_ptr<TdmIntegracaoContabil> contabil;
  std::unique_ptr<TdmNotaFiscalEletronica> nfe;
  QTimer fechaRelatorio;
  QList<int> Esperas;
  int primeiroNumero = 1;
};
