// The password change: the rules of TdmSenhaFrm.TrocaSenha and the dialog around it.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/dmSenhaFrm.h"
#include "app/frmMntSenha.h"
#include "general/dmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "tests/app/ShellTeste.h"
#include "util/QelUtils.h"

namespace {

// Exercises the password change at two levels on a database where user 1 is already logged in.
// Some tests call TrocaSenha directly with a filled TTrocaSenha and read the message, the action
// and Ok from its result; the others type into TfrmMntSenha, press its buttons and read the
// scripted dialog. Effects are then compared in the stored row, the session password and the
// general module's user list. The history check and the history writer are static hooks shared by
// the whole process, so a test that replaces one must not leave its own lambda behind.
class SenhaShell : public ShellTeste {
 protected:
  void SetUp() override {
    ShellTeste::SetUp();
    // An ASSERT in the base SetUp only leaves that function, so without this test the login would
    // run on a half-built fixture.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Inicia({"/USU=ADMIN", "/SEN=demo"})) << dialogos->Texts().join("|").toStdString();
    // Drops whatever the start-up showed, so LastCall speaks only of the test's own dialogs.
    dialogos->Clear();
  }
  void TearDown() override {
    // HistoryRefusesARecentPassword installs a lambda that captures its locals by reference. This
    // one captures nothing and accepts every password, so nothing dangling is called later.
    TdmSenhaFrm::VerificaUltimasSenhas() = [](int, int, const QString&) { return true; };
    ShellTeste::TearDown();
  }
  // Leaves UsaControleSenhas and NroSenhas untouched; a test of the history rule sets them itself.
  static TTrocaSenha Troca(double forca, const QString& atual, const QString& nova) {
    TTrocaSenha t;
    t.ForcaSenha = forca;
    t.SenhaAtual = atual;
    t.SenhaNova = nova;
    return t;
  }
  QString SenhaGuardada() { return db->Scalar("select SENHA from GER_USUARIO where USUARIO = 1").toString(); }
};

TEST_F(SenhaShell, ChangeRules) {
  struct TCaso {
    const char* nome;
    TTrocaSenha troca;
    const char* mensagem;  // empty: accepted
  };
  // The order matters, since all cases share one database: the three refusals must leave "demo"
  // stored, and the last case replaces it with "Ab1#xyz", the starting point of the checks after
  // the loop.
  const TCaso casos[] = {
      {"senha atual errada", Troca(0, "outra", "Nova#123"), "Senha atual não é válida."},
      {"nova em branco", Troca(0, "demo", "   "), "Senha não pode estar em branco."},
      {"fraca para media", Troca(1, "demo", "abc1234"),
       "Nível mínimo de segurança da senha exigido deve ser igual ou superior a [Média]"},
      {"media basta", Troca(1, "demo", "Ab1#xyz"), ""},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nome);
    // A new module for each case, so only the database carries over from one to the next.
    TdmSenhaFrm dm;
    const auto r = dm.TrocaSenha(c.troca);
    if (*c.mensagem) {
      EXPECT_EQ(r->MensagemErro, QString::fromUtf8(c.mensagem));
      EXPECT_EQ(r->Acao, arRetry);
      EXPECT_FALSE(r->Ok);
    } else {
      EXPECT_TRUE(r->Ok) << r->MensagemErro.toStdString();
      EXPECT_EQ(r->MensagemErro, "Senha alterada com sucesso.");
    }
  }
  // Stored as typed; the strength rule 1 then compares the current password exactly.
  EXPECT_EQ(SenhaGuardada(), Criptografa("Ab1#xyz"));
  TdmSenhaFrm dm;
  EXPECT_EQ(dm.TrocaSenha(Troca(2, "AB1#XYZ", "Ab1#xyzW"))->MensagemErro,
            QString::fromUtf8("Senha atual não é válida."));
  // "Ab1#xyw" mixes upper case, lower case, a digit and a symbol but has 7 characters, which is
  // not enough for level 2; the 8 characters of "Ab1#xyzW" below are.
  EXPECT_EQ(dm.TrocaSenha(Troca(2, "Ab1#xyz", "Ab1#xyw"))->MensagemErro,
            QString::fromUtf8("Nível mínimo de segurança da senha exigido deve ser igual ou superior a [Forte]"));
  EXPECT_TRUE(dm.TrocaSenha(Troca(2, "Ab1#xyz", "Ab1#xyzW"))->Ok);
}

TEST_F(SenhaShell, HistoryRefusesARecentPassword) {
  QStringList vistas;
  // The hook receives the new password already encrypted, and answering false refuses it.
  TdmSenhaFrm::VerificaUltimasSenhas() = [&](int usuario, int n, const QString& cifrada) {
    vistas << QString("%1:%2").arg(usuario).arg(n);
    return cifrada != Criptografa("Velha#12");
  };
  TTrocaSenha t = Troca(0, "demo", "Velha#12");
  t.UsaControleSenhas = "S";
  t.NroSenhas = 3;
  TdmSenhaFrm dm;
  const auto r = dm.TrocaSenha(t);
  EXPECT_EQ(r->MensagemErro,
            QString::fromUtf8("A nova senha não pode ser igual a uma das últimas [3] senhas já utilizadas."));
  // Asked exactly once, for user 1 and the last 3 passwords.
  EXPECT_EQ(vistas, QStringList{"1:3"});
  // The hook would still refuse "Velha#12", so acceptance now shows that "N" skips the history.
  // "demo" still being valid as current password shows that the refused attempt stored nothing.
  t.UsaControleSenhas = "N";
  EXPECT_TRUE(dm.TrocaSenha(t)->Ok);
}

// While the password maintenance lives, the general module's user list is writable and holds
// the password columns; when it ends the list is read-only again, with the users' names.
TEST_F(SenhaShell, TheUserListIsWritableOnlyWhileTheMaintenanceLives) {
  ASSERT_NE(dmGeral, nullptr);
  // The general module's own dataset, not a copy, which is why the dialog's effect on it can be
  // seen from here.
  TClientDataSet& usuarios = *dmGeral->cdsUsuarioConAlt;
  // Joined in dataset order, so the comparisons below check the order of the columns as well as
  // their names.
  auto campos = [&usuarios] {
    QStringList l;
    for (int i = 0; i < usuarios.FieldCount(); ++i) l << usuarios.Fields()[i]->FieldName();
    return l.join(',');
  };
  // Also moves the cursor: the FieldByName reads that follow depend on it standing on the located
  // user.
  auto usuario = [&usuarios](int u) { return usuarios.Locate("USUARIO", QVariant(u)); };
  {
    TfrmMntSenha dlg;
    dlg.FormShow();
    ASSERT_TRUE(usuarios.Active());
    EXPECT_FALSE(usuarios.ReadOnly());
    EXPECT_EQ(campos(), "USUARIO,SENHA,DTA_ULT_TROCA_SENHA");
    EXPECT_TRUE(usuario(1));
    EXPECT_EQ(usuarios.FieldByName("SENHA")->AsString(), SenhaGuardada());
    // Cancelling ends the maintenance at once; the list is checked while the dialog object still
    // exists, before its destructor runs.
    dlg.btnCancelar->click();
    ASSERT_TRUE(usuarios.Active());
    EXPECT_TRUE(usuarios.ReadOnly());
    EXPECT_EQ(campos(), "NOME,USUARIO,SENHA,DTA_ULT_TROCA_SENHA");
    EXPECT_TRUE(usuario(1));
    EXPECT_EQ(usuarios.FieldByName("NOME")->AsString(),
              db->Scalar("select NOME from GER_USUARIO where USUARIO = 1").toString());
  }
  // The logic module alone: the same two steps.
  TdmSenhaFrm dm;
  // An empty MensagemErro means success. The list then stays writable until FinalizaMntSenha is
  // called.
  EXPECT_TRUE(dm.PreparaSenha()->MensagemErro.isEmpty());
  EXPECT_FALSE(usuarios.ReadOnly());
  dm.FinalizaMntSenha();
  EXPECT_TRUE(usuarios.ReadOnly());
}

TEST_F(SenhaShell, DialogChecksAndSessionPasswordOnlyAfterTheStore) {
  // Set to 'S' beforehand, so that the refused store can be seen to keep it and the successful one
  // to turn it into 'N'.
  db->Exec("update GER_USUARIO set ALTERA_SENHA_PRIMEIRO_ACESSO = 'S' where USUARIO = 1");
  const QString antes = Aplicacao->sPbSenhaUsuario();
  TfrmMntSenha dlg;
  dlg.FormShow();
  // Returns the last dialog's text, so each attempt must raise a dialog of its own; otherwise the
  // previous message would be read again.
  auto preenche = [&](const QString& atual, const QString& nova, const QString& conf) {
    dlg.edtSenhaAtual->setText(atual);
    dlg.edtNovaSenha->setText(nova);
    dlg.edtConfirmacao->setText(conf);
    dlg.btnOk->click();
    return dialogos->LastCall().Text;
  };
  EXPECT_EQ(preenche("demo", "abc", "abd"), QString::fromUtf8("\"Senha\" e \"Confirma senha\" devem ser iguais."));
  // Surrounding blanks do not make a password new: " demo " counts as equal to "demo".
  EXPECT_EQ(preenche("demo", " demo ", " demo "), QString::fromUtf8("Nova Senha não pode ser igual Senha Atual."));

  // A store the database refuses is reported; nothing of the session changes.
  db->Exec("create exception E_SENHA_TESTE 'gravacao recusada'");
  // Fails the update inside the database, after the dialog's checks have passed. The exception
  // must exist before the trigger that names it.
  db->Exec("create trigger T_SENHA_TESTE for GER_USUARIO before update as begin exception E_SENHA_TESTE; end");
  EXPECT_TRUE(
      preenche("demo", "Nova#123", "Nova#123").startsWith(QString::fromUtf8("Não foi possível gravar a nova senha.")));
  EXPECT_EQ(Aplicacao->sPbSenhaUsuario(), antes);
  EXPECT_EQ(db->Scalar("select ALTERA_SENHA_PRIMEIRO_ACESSO from GER_USUARIO where USUARIO = 1").toString().trimmed(),
            "S");
  EXPECT_FALSE(dlg.Alterou());

  // The same dialog stays open, so the next attempt also shows that a failed store can be retried.
  db->Exec("drop trigger T_SENHA_TESTE");
  EXPECT_EQ(preenche("demo", "Nova#123", "Nova#123"), "Senha alterada com sucesso.");
  EXPECT_TRUE(dlg.Alterou());
  // The session keeps the password as typed, while the row holds it encrypted.
  EXPECT_EQ(Aplicacao->sPbSenhaUsuario(), "Nova#123");
  EXPECT_EQ(SenhaGuardada(), Criptografa("Nova#123"));
  EXPECT_EQ(db->Scalar("select ALTERA_SENHA_PRIMEIRO_ACESSO from GER_USUARIO where USUARIO = 1").toString().trimmed(),
            "N");
}

TEST_F(SenhaShell, UnwrittenHistoryUndoesTheChange) {
  db->Exec("update GER_USUARIO set ALTERA_SENHA_PRIMEIRO_ACESSO = 'S' where USUARIO = 1");
  const QString antes = Aplicacao->sPbSenhaUsuario();
  const QString guardadaAntes = SenhaGuardada();
  const QVariant dataAntes = db->Scalar("select DTA_ULT_TROCA_SENHA from GER_USUARIO where USUARIO = 1");
  const auto historico = [&] { return db->Count("GER_USUARIO_HISTORICO", "USUARIO = 1"); };
  const int historicoAntes = historico();
  // auto makes a copy, not a reference, so the real writer survives the replacement below and can
  // be put back.
  const auto gravaReal = TdmSenhaFrm::GravaHistoricoSenha();
  TfrmMntSenha dlg;
  dlg.FormShow();
  auto troca = [&](const QString& nova) {
    dlg.edtSenhaAtual->setText("demo");
    dlg.edtNovaSenha->setText(nova);
    dlg.edtConfirmacao->setText(nova);
    dlg.btnOk->click();
    return dialogos->LastCall().Text;
  };

  // The history refuses: reported, the stored row and the session stay as they were.
  int pedidos = 0;
  TdmSenhaFrm::GravaHistoricoSenha() = [&](int, const QString&) {
    ++pedidos;
    return false;
  };
  EXPECT_EQ(troca("Nova#123"),
            QString::fromUtf8("Não foi possível gravar o histórico de senhas. A senha não foi alterada."));
  // One request proves that the change got as far as the history and was undone from there, not
  // refused earlier.
  EXPECT_EQ(pedidos, 1);
  EXPECT_FALSE(dlg.Alterou());
  EXPECT_EQ(Aplicacao->sPbSenhaUsuario(), antes);
  EXPECT_EQ(SenhaGuardada(), guardadaAntes);
  EXPECT_EQ(db->Scalar("select DTA_ULT_TROCA_SENHA from GER_USUARIO where USUARIO = 1"), dataAntes);
  EXPECT_EQ(db->Scalar("select ALTERA_SENHA_PRIMEIRO_ACESSO from GER_USUARIO where USUARIO = 1").toString().trimmed(),
            "S");

  // The main window's history (the general client module) records the new password.
  TdmSenhaFrm::GravaHistoricoSenha() = gravaReal;
  // "demo" is accepted again as the current password, which confirms the undo.
  EXPECT_EQ(troca("Nova#123"), "Senha alterada com sucesso.");
  EXPECT_TRUE(dlg.Alterou());
  EXPECT_EQ(Aplicacao->sPbSenhaUsuario(), "Nova#123");
  // Just one row more than at the start: the refused attempt left none.
  EXPECT_EQ(historico(), historicoAntes + 1);
  EXPECT_EQ(db->Scalar("select first 1 SENHA from GER_USUARIO_HISTORICO where USUARIO = 1 order by DTA_SENHA desc")
                .toString(),
            Criptografa("Nova#123"));
}

// The bars follow the text of the new password alone, without OK or FormShow. They add up: a
// medium password shows two bars, a strong one all three.
TEST_F(SenhaShell, StrengthBars) {
  TfrmMntSenha dlg;
  struct TCaso {
    const char* senha;
    bool fraca, media, forte;
    const char* texto;
  };
  const TCaso casos[] = {{"", false, false, false, ""},
                         {"abcdef", true, false, false, "Fraca"},
                         {"Ab1#xyz", true, true, false, "Media"},
                         {"Ab1#xyzW", true, true, true, "Forte"}};
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.senha);
    dlg.edtNovaSenha->setText(c.senha);
    // The dialog is never shown here, and Qt reports children of an unshown window as not visible;
    // isHidden tells the bar's own state.
    EXPECT_EQ(!dlg.pnlFraca->isHidden(), c.fraca);
    EXPECT_EQ(!dlg.pnlMedia->isHidden(), c.media);
    EXPECT_EQ(!dlg.pnlForte->isHidden(), c.forte);
    // The text is expected on the highest bar shown: "Ab1#xyz" gives media without forte, hence
    // pnlMedia. For the empty password this falls through to pnlFraca, whose text is then not
    // compared.
    const QLabel* comTexto = c.forte ? dlg.pnlForte : c.media ? dlg.pnlMedia : dlg.pnlFraca;
    if (c.fraca) {
      EXPECT_EQ(comTexto->text(), c.texto);
    }
  }
}

}  // namespace
