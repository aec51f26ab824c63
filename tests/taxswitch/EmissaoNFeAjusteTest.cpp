// The issue of a printable adjustment invoice on a real database, with the modules behind it
// answering as each case needs: what is committed and what is rolled back at each step, the
// messages of every transmission outcome, and the DANFE and e-mail calls that follow.
#include <QDir>

#include "core/dmConexao.h"
#include "platform/ui/ScriptedDialogs.h"
#include "taxswitch/NotaAjuste.h"
#include "taxswitch/ServicosNFeAjuste.h"
#include "tests/general/GeralServerTeste.h"

namespace emissao_nfe_ajuste_test {

// Each step answers as the case sets it and writes what the real module would leave in the
// invoice's transaction: the generation a FAT_MOVIMENTO_NFE row (series "GER"), the
// transmission another (series "ENV").
class TServicosRoteiro : public TServicosNFeAjuste {
 public:
  // The connection is kept by reference, so it must outlive this object. Inserts made through it
  // land in whatever transaction the invoice code has open, which lets the tests see them
  // committed or rolled back.
  explicit TServicosRoteiro(TdmConexao& c) : Con(c) {}
  // The first call on a new object gives 701 and the next 702, while Requisicoes stays a plain
  // count of the calls. A test can thus check both the number used and whether one was requested
  // at all.
  int ProximaRequisicaoNFe() override { return ++Requisicoes + 700; }
  // The operation number is recorded before the outcome is decided, so it can be checked even when
  // the posting is refused. Erro is written only on failure.
  bool IntegraContabilidade(int Operacao, QString& Erro) override {
    OperacaoContabil = Operacao;
    if (!ContabilOk) Erro = "lote fechado";
    return ContabilOk;
  }
  QString CodigoMD5() override { return "MD5"; }
  // On failure D is left as the caller passed it and only Erro is filled.
  bool BuscaEmpresaDesenvolvedora(TEmpresaDesenvolvedoraNFe& D, QString& Erro) override {
    if (!DesenvolvedoraOk) {
      Erro = "resposta vazia";
      return false;
    }
    D.Cnpj = "11222333000181";
    D.Responsavel = "Responsável";
    return true;
  }
  // The row is inserted before the outcome is looked at, so a failed generation still leaves
  // something behind. Finding no row afterwards therefore proves a rollback, not that nothing was
  // written.
  bool GeraNFeletronica(const TGeracaoNFeAjuste& P, QString& Status, QString& Descricao) override {
    Pedido = P;
    Con.ExecutaDML(QString("insert into FAT_MOVIMENTO_NFE (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                           "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR) values (%1, %2, %3, 'GER', 'AJI', 0)")
                       .arg(P.Empresa)
                       .arg(P.Revenda)
                       .arg(P.NroNota));
    // The failure status and description reappear in the text expected by the "geracao" case, as
    // [225] and [Falha no Schema XML].
    Status = GeracaoOk ? "1" : "225";
    Descricao = GeracaoOk ? "Gerada" : "Falha no Schema XML";
    return GeracaoOk;
  }
  bool EnviaNfe(int, int NroNota, const QString&, const QString&, TRetornoEnvioNFe& R) override {
    // Read before this method's own insert, so the value tells whether the caller had already
    // opened a transaction, not whether the insert started one.
    EmTransacaoAoEnviar = Con.EmTransacao();
    Con.ExecutaDML(QString("insert into FAT_MOVIMENTO_NFE (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR) values (1, 2, %1, 'ENV', 'AJI', 0)")
                       .arg(NroNota));
    // The throw comes after the insert and before R is filled: the caller is left with a written
    // row and no answer, which is the state the exception test needs.
    if (LancaNoEnvio) throw std::runtime_error("conexão perdida");
    R = Retorno;
    // Only these two statuses return true. The others, such as 124 or 302, return false with R
    // filled, so the caller must read R to tell them apart.
    return R.Status == "100" || R.Status == "150";
  }
  // The three outputs are filled even when the result is false, so a caller must go by the return
  // value and not by whether Emails is empty.
  bool RetornaNomeEmailCliente(int, QString& Nome, QString& Emails, QString& Primeiro) override {
    Nome = "REVENDA";
    Emails = "fiscal@revenda.com.br;contador@revenda.com.br";
    Primeiro = "fiscal@revenda.com.br";
    return EmailClienteOk;
  }
  bool Utiliza4DecimaisPecas(int, int) override { return true; }
  bool EnviaEmailNFe(const TEmailNFeAjuste& E, QString&) override {
    Emails << E;
    return true;
  }
  bool ImprimeDanfe(int, int, const QString& Chave, const QByteArray& Xml, bool Quatro, QString&) override {
    Danfes << Chave;
    XmlDanfe = Xml;
    DanfeQuatroDecimais = Quatro;
    return true;
  }
  void Aguarde(bool Mostra, const QString& M) override {
    // A call that hides the window is stored as "-" and its text is dropped, so one list shows
    // both the messages and the point where the window closed.
    Aguardes << (Mostra ? M : QString("-"));
  }

  TdmConexao& Con;
  // The defaults describe a run in which everything works; each test changes only the flag it is
  // about.
  bool ContabilOk = true, DesenvolvedoraOk = true, GeracaoOk = true, EmailClienteOk = true, LancaNoEnvio = false;
  bool EmTransacaoAoEnviar = false, DanfeQuatroDecimais = false;
  TRetornoEnvioNFe Retorno;
  int Requisicoes = 0, OperacaoContabil = 0;
  TGeracaoNFeAjuste Pedido;
  QList<TEmailNFeAjuste> Emails;
  QStringList Danfes, Aguardes;
  QByteArray XmlDanfe;
};

// Prepares one dealership, its form, customer, tax rows and stock item, and the matching invoice
// data. Tests alter that data or the rows before calling Emite.
class EmissaoNFeAjusteTest : public GeralServerTeste {
 protected:
  void SetUp() override {
    GeralServerTeste::SetUp();
    // A skip or a fatal failure in the base SetUp returns only from that function, so without this
    // check the inserts below would run on a fixture that is not ready.
    if (IsSkipped() || HasFatalFailure()) return;
    // The last value, 10, is the form number that the next insert marks as NF-e with series 3. The
    // first test finds both again in the generation request, as Formulario 10 and Serie "3".
    db->Exec("insert into GER_REVENDA (EMPRESA, REVENDA, UF, CLIENTE, MODELO_NFPECAS) values (1, 2, 'SC', 900, 10)");
    db->Exec("insert into GER_FORMULARIO_CAPA (EMPRESA, FORMULARIO, NF_E, SERIE) values (1, 10, 'S', '3')");
    db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, UF) values (900, 'REVENDA', 'J', 'SC')");
    db->Exec("insert into FAT_TRANSACAO_CFOP values (1, 1, 2, 'AJI', 'D', 'P', 60, 5949)");
    db->Exec("insert into FAT_TRANSACAO_TRIBUTACAO values (1, 1, 2, 'AJI', 60, 41, null)");
    db->Exec(
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, CODIGO_TRIBUTACAO_E, CODIGO_TRIBUTACAO_S) values "
        "(1, 100, 10, 60)");
    // The dealership's state and customer are given to the application object and again in dados;
    // both must agree with the rows inserted above.
    apl->SetUFRevenda("SC");
    apl->SetClienteRevenda(900);
    dados.Empresa = 1;
    dados.Revenda = 2;
    dados.TipoTransacao = "AJI";
    dados.DataNota = EncodeDate(2021, 6, 30);
    dados.DataCorte = EncodeDate(2021, 7, 1);
    dados.ClienteRevenda = 900;
    dados.UFRevenda = "SC";
    // With both flags on, the form row still decides: when NF_E is changed to 'N', the invoice is
    // committed without any NF-e being generated.
    dados.Imprime = true;
    dados.UsaNFe = true;
    dados.PastaTrabalho = pasta.path();
    dados.ArquivoErros = QDir(pasta.path()).filePath("LogSubstTribt_teste.txt");
  }
  // Creates, fills and closes one invoice through the services; the result of the close.
  bool Emite(TServicosRoteiro& s, TNotaAjuste*& nota) {
    // The object is handed out before any step can fail, so the caller can read MensagemErro()
    // after a false result. The caller owns it and must delete it.
    nota = new TNotaAjuste(*con, *dm, dados);
    // Set before the first step and kept as a plain pointer, so the services object must live as
    // long as the invoice uses it. The tests declare it first, which makes it the last to be
    // destroyed.
    nota->ServicosNFe = &s;
    if (!nota->CriaNotaAjuste()) return false;
    if (!nota->IncluiItemNotaAjuste(100, 1, 1, 10)) return false;
    return nota->FechaNotaAjuste();
  }
  int Capas() { return db->Count("FAT_MOVIMENTO_CAPA"); }
  int Nfe(const QString& serie) { return db->Count("FAT_MOVIMENTO_NFE", "SERIE_NOTA_FISCAL = ?", {serie}); }
  TScriptedDialogsScope dialogos;
  TDadosNotaAjuste dados;
};

TEST_F(EmissaoNFeAjusteTest, AutorizadaComitaTransmiteImprimeEEnviaAosEnderecosDoCliente) {
  TServicosRoteiro s(*con);
  // The answer carries a single address, while the e-mail is expected to go to the two that
  // RetornaNomeEmailCliente gives. That difference shows which source was used.
  s.Retorno = {"100", "Autorizado o uso da NF-e", "A", "fiscal@revenda.com.br", "42210611222333000181550030000000011000000019",
               QByteArray("<nfeProc>\xc3\xa7</nfeProc>")};
  TNotaAjuste* n = nullptr;
  const bool ok = Emite(s, n);
  // Ownership is taken before the first ASSERT, which returns from the test on failure and would
  // otherwise leak the invoice.
  std::unique_ptr<TNotaAjuste> nota(n);
  ASSERT_TRUE(ok) << nota->MensagemErro().toStdString();
  EXPECT_TRUE(nota->Comitada());
  EXPECT_FALSE(con->EmTransacao());
  // The invoice, its generated NF-e and what the transmission recorded are all committed.
  EXPECT_EQ(Capas(), 1);
  EXPECT_EQ(Nfe("GER"), 1);
  EXPECT_EQ(Nfe("ENV"), 1);
  EXPECT_TRUE(s.EmTransacaoAoEnviar);  // the transmission's own transaction
  EXPECT_EQ(s.Requisicoes, 1);
  EXPECT_EQ(nota->iPvRequisicaoNfe, 701);
  EXPECT_EQ(s.Pedido.Requisicao, 701);
  EXPECT_EQ(s.Pedido.NroNota, nota->iPvNrNotaAjuste);
  EXPECT_EQ(s.Pedido.Serie, "3");
  EXPECT_EQ(s.Pedido.Formulario, 10);
  EXPECT_EQ(s.Pedido.Desenvolvedora.Cnpj, "11222333000181");
  EXPECT_EQ(s.OperacaoContabil, nota->Operacao);
  EXPECT_TRUE(nota->bPvTransacionou);
  EXPECT_TRUE(nota->bPvGerouNFAjusteInvent);
  // The exact list fixes the order too: the generation message, then the validation message, then
  // a single close.
  EXPECT_EQ(s.Aguardes, QStringList({"Gerando Nota Fiscal Eletronica.", "Validando Nota Fiscal Eletronica.", "-"}));
  ASSERT_EQ(s.Emails.size(), 1);
  EXPECT_EQ(s.Emails[0].Destinatario, "fiscal@revenda.com.br;contador@revenda.com.br");
  EXPECT_EQ(s.Emails[0].ChaveNFe, "42210611222333000181550030000000011000000019");
  EXPECT_EQ(s.Emails[0].Serie, "3");
  EXPECT_EQ(s.Emails[0].Contador, 0);
  EXPECT_EQ(s.Danfes, QStringList({"42210611222333000181550030000000011000000019"}));
  EXPECT_EQ(s.XmlDanfe, QByteArray("<nfeProc>\xc3\xa7</nfeProc>"));  // bytes as stored
  EXPECT_TRUE(s.DanfeQuatroDecimais);
  EXPECT_EQ(dialogos->CallCount(), 0);
}

TEST_F(EmissaoNFeAjusteTest, CadaRetornoDaTransmissaoMostraSuaMensagemEMantemANota) {
  struct TCasoRetorno {
    const char* Status;
    const char* Situacao;
    int Danfes;
    int Emails;
    TMsgDlgType Tipo;  // of the last dialog (no dialog: mtCustom)
    QString Texto;
  };
  // The situation alone does not settle the outcome: 124 and 108 both come with "C", but the first
  // prints the DANFE with an information message and the second prints nothing and warns.
  const QList<TCasoRetorno> casos = {
      {"150", "A", 1, 0, mtCustom, ""},
      {"124", "C", 1, 0, mtInformation,
       "NF-e emitida em contingência DPEC e será transmitida posteriormente automaticamente."},
      {"302", "D", 0, 0, mtWarning,
       "NF-e com problema de validação na SEFAZ: [302]-[Denegado].\r\nSerá cancelada no sistema"},
      {"204", "E", 0, 0, mtInformation,
       "NF-e [%1]-[3] não foi transmitida para a SEFAZ por problemas técnicos no envio.\r\nSerá transmitida "
       "automaticamente, caso o Gerenciador de NF-e estiver ativo.\r\nSomente poderá ser impresso o DANFE após o envio "
       "e autorização."},
      {"108", "C", 0, 0, mtWarning,
       "SEFAZ de origem continua com problema e a NF-e já foi enviada em DPEC anteriormente."},
      {"225", "R", 0, 0, mtWarning,
       "NF-e com problema de validação nos dados: [225]-[Rejeitado].\r\nDeve ser corrigida e reenviada para a SEFAZ "
       "para a impressão do DANFE."},
  };
  int comitadas = 0;
  for (const TCasoRetorno& c : casos) {
    SCOPED_TRACE(c.Status);
    dialogos->Clear();
    // The cases share one database and each leaves its invoice there, so the checks compare with
    // the counts taken just before. The sixth case, for instance, starts with five invoices.
    const int capas = Capas(), enviadas = Nfe("ENV");
    TServicosRoteiro s(*con);
    const QString descricao = c.Situacao == QString("D") ? "Denegado" : "Rejeitado";
    s.Retorno = {c.Status, descricao, c.Situacao, "", "CHAVE", QByteArray("<nfeProc/>")};
    TNotaAjuste* n = nullptr;
    const bool ok = Emite(s, n);
    std::unique_ptr<TNotaAjuste> nota(n);
    // Success here means that the invoice was closed and committed; a denied or rejected NF-e
    // still gives true.
    EXPECT_TRUE(ok) << nota->MensagemErro().toStdString();
    EXPECT_FALSE(con->EmTransacao());
    EXPECT_EQ(Capas(), capas + 1);  // the committed invoice stays, whatever the authority said
    EXPECT_EQ(Nfe("ENV"), enviadas + 1);
    EXPECT_EQ(nota->StatusNFe, c.Status);
    EXPECT_EQ(s.Danfes.size(), c.Danfes);
    EXPECT_EQ(s.Emails.size(), c.Emails);
    // mtCustom marks the case that must show no dialog at all, so its empty text is never
    // compared.
    if (c.Tipo == mtCustom) {
      EXPECT_EQ(dialogos->CallCount(), 0);
    } else {
      // Stops the test here when no dialog was shown, since LastCall() would have nothing to
      // return.
      ASSERT_GE(dialogos->CallCount(), 1);
      EXPECT_EQ(dialogos->LastCall().Type, c.Tipo);
      // Only the 204 text holds %1, which becomes the number given to this invoice; the other
      // texts pass through unchanged.
      EXPECT_EQ(dialogos->LastCall().Text, QString(c.Texto).replace("%1", QString::number(nota->iPvNrNotaAjuste)));
    }
    comitadas += ok;
  }
  EXPECT_EQ(comitadas, casos.size());
}

TEST_F(EmissaoNFeAjusteTest, FalhasAntesDaTransmissaoDesfazemTudoMenosORequisicao) {
  struct TCasoFalha {
    const char* Nome;
    // A plain function pointer is enough because the lambdas capture nothing; each receives the
    // services object and turns off one step.
    void (*Prepara)(TServicosRoteiro&);
    const char* Mensagem;  // part of MensagemErro()
    bool Dialogo;
  };
  const QList<TCasoFalha> casos = {
      {"contabil", [](TServicosRoteiro& s) { s.ContabilOk = false; }, "a integração contábil falhou (lote fechado)",
       false},
      {"desenvolvedora", [](TServicosRoteiro& s) { s.DesenvolvedoraOk = false; },
       "os dados da empresa desenvolvedora não foram obtidos (resposta vazia)", false},
      {"geracao", [](TServicosRoteiro& s) { s.GeracaoOk = false; },
       "Nota Fiscal Eletrônica não pôde ser gerada!\r\nMotivo [225] - [Falha no Schema XML] ", true},
  };
  for (const TCasoFalha& c : casos) {
    SCOPED_TRACE(c.Nome);
    dialogos->Clear();
    TServicosRoteiro s(*con);
    c.Prepara(s);
    TNotaAjuste* n = nullptr;
    const bool ok = Emite(s, n);
    std::unique_ptr<TNotaAjuste> nota(n);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(nota->Erro);
    EXPECT_FALSE(nota->Comitada());
    EXPECT_FALSE(con->EmTransacao());
    EXPECT_TRUE(nota->MensagemErro().contains(c.Mensagem)) << nota->MensagemErro().toStdString();
    // The counts can be compared with zero, not with a previous value, because every case must
    // leave the tables empty. A row left by one case would also fail the ones after it.
    EXPECT_EQ(Capas(), 0);
    EXPECT_EQ(db->Count("FAT_MOVIMENTO_NFE"), 0);
    EXPECT_EQ(db->Count("GER_OPERACAO"), 0);
    EXPECT_TRUE(s.Danfes.isEmpty());
    // Only the generation failure is shown to the user in a dialog; the other two are reported
    // through MensagemErro() alone.
    EXPECT_EQ(dialogos->CallCount(), c.Dialogo ? 1 : 0);
    EXPECT_EQ(s.Aguardes.last(), "-");  // the waiting window never stays open
  }
}

TEST_F(EmissaoNFeAjusteTest, IntegracaoMUsaOContatoEFormularioSemNFeComitaAposAContabilizacao) {
  // Must be changed before Emite, which builds the invoice from dados. It stays "M" for both
  // invoices of this test.
  dados.TipoIntegracao = "M";
  {
    TServicosRoteiro s(*con);
    s.Retorno = {"100", "Autorizado", "A", "", "CHAVE", "<x/>"};
    TNotaAjuste* n = nullptr;
    const bool ok = Emite(s, n);
    std::unique_ptr<TNotaAjuste> nota(n);
    ASSERT_TRUE(ok);
    // With this integration type no request number is drawn: the invoice's contact number takes
    // its place.
    EXPECT_EQ(s.Requisicoes, 0);
    EXPECT_EQ(nota->iPvRequisicaoNfe, nota->NrContato);
  }
  // A printed invoice whose form is not NF-e: posted and committed, nothing generated or sent.
  db->Exec("update GER_FORMULARIO_CAPA set NF_E = 'N'");
  TServicosRoteiro s(*con);
  TNotaAjuste* n = nullptr;
  const bool ok = Emite(s, n);
  std::unique_ptr<TNotaAjuste> nota(n);
  ASSERT_TRUE(ok) << nota->MensagemErro().toStdString();
  EXPECT_TRUE(nota->Comitada());
  EXPECT_GT(s.OperacaoContabil, 0);
  // One invoice from each half of the test: both were committed, although only the first has an
  // NF-e.
  EXPECT_EQ(Capas(), 2);
  EXPECT_EQ(Nfe("GER"), 1);  // only the first invoice's
  EXPECT_FALSE(nota->bPvGerouNFAjusteInvent);
}

TEST_F(EmissaoNFeAjusteTest, ExcecaoNaTransmissaoMantemANotaEOQueFoiGravado) {
  TServicosRoteiro s(*con);
  s.LancaNoEnvio = true;
  TNotaAjuste* n = nullptr;
  const bool ok = Emite(s, n);
  std::unique_ptr<TNotaAjuste> nota(n);
  // The exception does not escape the close or turn it into a failure, because the invoice was
  // already committed when the transmission began.
  EXPECT_TRUE(ok);
  EXPECT_FALSE(nota->Erro);
  EXPECT_FALSE(con->EmTransacao());
  EXPECT_EQ(Capas(), 1);
  EXPECT_EQ(Nfe("ENV"), 1);  // committed although the transmission raised after writing it
  // The services object never filled its answer, so this situation was set by the invoice code
  // itself. It is the same "E" that the 204 case uses for a note not transmitted.
  EXPECT_EQ(nota->SituacaoNFe, "E");
  ASSERT_FALSE(nota->Avisos().isEmpty());
  EXPECT_TRUE(nota->Avisos().first().contains("conexão perdida"));
  ASSERT_GE(dialogos->CallCount(), 1);
  // The literal 1 holds because this is the first invoice of the test's database; a second Emite
  // in this test would need iPvNrNotaAjuste instead.
  EXPECT_TRUE(dialogos->LastCall().Text.startsWith("NF-e [1]-[3] não foi transmitida"));
}

TEST_F(EmissaoNFeAjusteTest, ClienteSemEmailAvisaEImprimeODanfe) {
  TServicosRoteiro s(*con);
  s.EmailClienteOk = false;
  s.Retorno = {"100", "Autorizado", "A", "", "CHAVE", "<x/>"};
  TNotaAjuste* n = nullptr;
  const bool ok = Emite(s, n);
  std::unique_ptr<TNotaAjuste> nota(n);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(s.Emails.isEmpty());
  // The DANFE does not depend on the e-mail: it is printed once even though no message could be
  // sent.
  EXPECT_EQ(s.Danfes.size(), 1);
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Text, "Cliente [900 - REVENDA] com problemas no E-mail.");
}

}  // namespace emissao_nfe_ajuste_test
