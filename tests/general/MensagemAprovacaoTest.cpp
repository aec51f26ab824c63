// The poll of unread messages and approvals, the internal message writer, the error report, the
// after-sales contact and the parts library calls.
#include <QJsonObject>

#include "core/dmConexao.h"
#include "tests/general/GeralServerTeste.h"

// Polls, writes and reports through the server module dm, then checks the flags returned, the rows
// left in the tables or the values handed to the callback cb. SetUp seeds user 7 and two functions
// that differ in TRATAMENTO, and each test adds the rows it needs before calling dm. Within a test
// the steps build on one another: rows from earlier steps stay in place, so a flag that goes off
// again does so because of the setting or update just made.
class MensagemAprovacaoTest : public GeralServerTeste {
 protected:
  void SetUp() override {
    GeralServerTeste::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function alone, so without this
    // check the inserts below would still run on a fixture that was not set up.
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("insert into GER_USUARIO (USUARIO, LOGIN, TIPO_TELA_AUTORIZACAO) values (7, 'U7', null)");
    // Function 1 is treated as 'A' and function 2 as 'X', so a test can tell an answered request
    // that raises Solicita from one that does not.
    db->Exec("insert into GER_FUNCAO (FUNCAO, TRATAMENTO) values (1, 'A')");
    db->Exec("insert into GER_FUNCAO (FUNCAO, TRATAMENTO) values (2, 'X')");
  }
  struct Flags {
    bool Mensagem = false, Autoriza = false, Solicita = false;
  };
  // The flags start false on each call, so a true comes from this poll and is not left over from
  // the one before.
  Flags Poll() {
    Flags f;
    dm->IntervaloMsgTimer(999, f.Mensagem, f.Autoriza, f.Solicita);
    return f;
  }
  // A null aprovado or cumpas is bound as a typed null QVariant and reaches the column as SQL
  // NULL, which is how a request still waiting for its answer is written.
  void Aprovacao(int n, int solic, int aprov, const char* aprovado, int funcao, const char* cumpas = nullptr) {
    db->Exec("insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, FUNCAO, USUARIO_SOLIC, USUARIO_APROV, APROVADO, "
             "ITEM_CUMPAS) values (1, 2, ?, ?, ?, ?, ?, ?)",
             {n, funcao, solic, aprov, aprovado ? QVariant(aprovado) : QVariant(QMetaType(QMetaType::QString)),
              cumpas ? QVariant(cumpas) : QVariant(QMetaType(QMetaType::QString))});
  }
};

TEST_F(MensagemAprovacaoTest, MensagensNaoLidas) {
  auto f = Poll();
  EXPECT_FALSE(f.Mensagem || f.Autoriza || f.Solicita);
  dm->GravaMensagem(3, 7, "Assunto", "Texto da mensagem");
  f = Poll();
  EXPECT_TRUE(f.Mensagem);
  EXPECT_FALSE(f.Autoriza);
  EXPECT_FALSE(f.Solicita);
  EXPECT_EQ(db->Scalar("select count(*) from GER_MENSAGEM where USUARIO_ORIGEM = 3 and USUARIO_DESTINO = 7 and "
                       "SITUACAO = 'N' and ASSUNTO = 'Assunto'")
                .toInt(),
            1);
  // Two messages in the same second both land (the writer moves the time back).
  dm->GravaMensagem(3, 7, "Outro", "Mais um");
  EXPECT_EQ(db->Scalar("select count(*) from GER_MENSAGEM where USUARIO_DESTINO = 7").toInt(), 2);
}

TEST_F(MensagemAprovacaoTest, AprovacoesPendentesERespondidas) {
  Aprovacao(1, 3, 7, nullptr, 1, "CUMPAS-1");  // never counts
  Aprovacao(2, 7, 3, "B", 2);                   // answered, but the function is not "A"
  auto f = Poll();
  EXPECT_FALSE(f.Autoriza);
  EXPECT_FALSE(f.Solicita);

  // Request 3 waits for user 7, with no answer and no ITEM_CUMPAS, and raises Autoriza. Request 4
  // was made by user 7 and answered 'C' under function 1, treated as 'A', and raises Solicita.
  Aprovacao(3, 3, 7, nullptr, 1);
  Aprovacao(4, 7, 3, "C", 1);
  f = Poll();
  EXPECT_TRUE(f.Autoriza);
  EXPECT_TRUE(f.Solicita);

  // The automatic process AGENDA silences Autoriza alone: request 3 is still pending and request 4
  // still raises Solicita.
  apl->SetProcessoLoginAutomatico("AGENDA");
  f = Poll();
  EXPECT_FALSE(f.Autoriza);
  EXPECT_TRUE(f.Solicita);
  // Must be cleared before the next step, or the false Autoriza expected there could still come
  // from AGENDA.
  apl->SetProcessoLoginAutomatico("");

  // With screen type 'M' the poll reports messages but neither kind of approval, although requests
  // 3 and 4 are unchanged.
  db->Exec("update GER_USUARIO set TIPO_TELA_AUTORIZACAO = 'M' where USUARIO = 7");
  dm->GravaMensagem(3, 7, "A", "B");
  f = Poll();
  EXPECT_TRUE(f.Mensagem);
  EXPECT_FALSE(f.Autoriza);
  EXPECT_FALSE(f.Solicita);
}

TEST_F(MensagemAprovacaoTest, AprovacaoDaOficinaPeloDepartamento) {
  // Makes user 7 an approver of department 30 in 1/2, the department both workshop requests below
  // carry.
  db->Exec("insert into OFI_DEPARTAMENTO_USUARIO_APROV (EMPRESA, REVENDA, DEPARTAMENTO, USUARIO) values (1, 2, 30, 7)");
  // A workshop request without approver comes back with the one addressed to the user: it must
  // not hide it.
  db->Exec("insert into OFI_APROVACAO (EMPRESA, REVENDA, APROVACAO, DEPARTAMENTO, USUARIO_APROV) values "
           "(1, 2, 1, 30, null)");
  EXPECT_FALSE(Poll().Autoriza);
  db->Exec("insert into OFI_APROVACAO (EMPRESA, REVENDA, APROVACAO, DEPARTAMENTO, USUARIO_APROV) values "
           "(1, 2, 2, 30, 7)");
  EXPECT_TRUE(Poll().Autoriza);
  // Without a where clause this answers both requests, so nothing pending is left to raise the
  // flag.
  db->Exec("update OFI_APROVACAO set APROVADO = 'S'");
  EXPECT_FALSE(Poll().Autoriza);
}

TEST_F(MensagemAprovacaoTest, RelatorioDeErro) {
  dm->MensagemErro("frmX", "Falhou", "select 1", "EDatabaseError", 0, 1, 2, "16/12/2026 10:00:00", &cb);
  // Fatal on purpose, because the next line reads element 0.
  ASSERT_EQ(cb.Valores.size(), 1);
  const QJsonObject o = cb.Valores[0].toObject();
  // Eight values go in besides the callback but the object has seven keys, all checked below: the
  // date and time text is not among them. The numbers 0, 1 and 2 arrive as strings.
  EXPECT_EQ(o.size(), 7);
  EXPECT_EQ(o.value("PForm").toString(), "frmX");
  EXPECT_EQ(o.value("PMens").toString(), "Falhou");
  EXPECT_EQ(o.value("PSQL").toString(), "select 1");
  EXPECT_EQ(o.value("PEmesage").toString(), "EDatabaseError");
  EXPECT_EQ(o.value("PUsuario").toString(), "0");
  EXPECT_EQ(o.value("PEmpresa").toString(), "1");
  EXPECT_EQ(o.value("PRevenda").toString(), "2");
  // The report needs a callback to go to; a null one throws.
  EXPECT_THROW(dm->MensagemErro("f", "m", "", "", 1, 1, 1, "", nullptr), Exception);
}

TEST_F(MensagemAprovacaoTest, ContatoPosVenda) {
  // Two contacts for the same customer that differ in origin, 900 and 901. Both must land as open
  // 'P' contacts, the second not replacing the first.
  dm->GravaContatoPosVenda(nullptr, 1, 2, 55, 900, 7, "VEN", "", "REV", "NOVO", "9BWZZZ377VT004251");
  dm->GravaContatoPosVenda(nullptr, 1, 2, 55, 901, 7, "OFI", "", "", "", "");
  EXPECT_EQ(db->Scalar("select count(*) from CAC_CONTATO where EMPRESA = 1 and REVENDA = 2 and CLIENTE = 55 and "
                       "TIPO_CONTATO = 'P' and SITUACAO = 'A'")
                .toInt(),
            2);
  EXPECT_EQ(db->Scalar("select CHASSI from CAC_CONTATO where CONTATO_ORIGEM = 900").toString(), "9BWZZZ377VT004251");
  // Each contact draws its own CONTATO number.
  EXPECT_NE(db->Scalar("select CONTATO from CAC_CONTATO where CONTATO_ORIGEM = 900").toInt(),
            db->Scalar("select CONTATO from CAC_CONTATO where CONTATO_ORIGEM = 901").toInt());
}

TEST_F(MensagemAprovacaoTest, BibliotecaDePecas) {
  TSQLConnection* con = dmConexao->SQLConnection;
  // The call returns the balance after the movement, and balances are kept per quantity name:
  // ORCADA goes from 2 to 2 + 1.5 = 3.5 while DISPONIVEL stays at 0. Moving 0 simply reads the
  // balance.
  EXPECT_DOUBLE_EQ(dm->MovimentaItem(con, 1, 2, 500, "DISPONIVEL", "BALCAO", 0, true), 0);
  EXPECT_DOUBLE_EQ(dm->MovimentaItem(con, 1, 2, 500, "ORCADA", "OFICINA", 2, true), 2);
  EXPECT_DOUBLE_EQ(dm->MovimentaItem(con, 1, 2, 500, "ORCADA", "OFICINA", 1.5, true), 3.5);
  EXPECT_DOUBLE_EQ(dm->MovimentaItem(con, 1, 2, 500, "DISPONIVEL", "OFICINA", 0, true), 0);
  EXPECT_THROW(dm->MovimentaItem(con, 1, 2, 500, "QTD; drop table X", "OFICINA", 1, true), EDatabaseError);

  // Stock closing: an item without stock row fails with the library's text in the connection
  // module; with a row every month up to the processing date is written.
  apl->SetDataProcessamento(DateTimeFromQDate(QDate(2026, 12, 16)));
  EXPECT_FALSE(dm->LancaEncerramentoItem(1, 2, 500, "01/10/2026", true));
  EXPECT_FALSE(dmConexao->GetMensagemErro().isEmpty());
  db->Exec("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, VAL_ESTOQUE, QTD_CONTABIL) values "
           "(1, 2, 500, 300, 3)");
  // From 15/10/2026 to the processing date 16/12/2026 the months are October, November and
  // December, hence three rows; starting in mid-month still includes October. The December row
  // carries the 300 of the stock row.
  EXPECT_TRUE(dm->LancaEncerramentoItem(1, 2, 500, "15/10/2026", true));
  EXPECT_EQ(db->Scalar("select count(*) from PEC_ENCERRAMENTO_ITEM where ITEM_ESTOQUE = 500").toInt(), 3);
  EXPECT_EQ(db->Scalar("select VAL_ESTOQUE from PEC_ENCERRAMENTO_ITEM where ANO_MES = '202612'").toDouble(), 300);
}
