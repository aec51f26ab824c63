// The dialog model handed to the web front end: the dialog kinds, the first interruption, the
// answers and the JSON form.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "platform/rtl/SysUtils.h"
#include "util/DlgFrontend.h"

// The three kinds are added with no interruption, so ErroProcesso must still be false at the end.
// Messages keep the order of the calls, which lets the table below be matched by index.
TEST(DlgFrontend, DialogKindsCarryTheirIconStatusAndButtons) {
  TDlgFrontend f;
  EXPECT_TRUE(f.SemInterrupcao());
  EXPECT_FALSE(f.TemMensagem());
  f.DialogoAviso("Aviso", 7, itSemInterrupcao, 15020, QJsonObject{{"nota", 10}});
  f.DialogoAbortar("Abortar", -1, itSemInterrupcao, -1);
  f.DialogoConfirmacao("Confirma?", 9, itSemInterrupcao, 300, "CONFIRMA_NOTA");
  ASSERT_EQ(f.TotalMsgs(), 3);
  const struct {
    QChar icone;
    int status;
    QStringList botoes;
    // One character per button, at the same index as in botoes: for the confirmation, U belongs to
    // "Sim" and D to "Não".
    QString icones;
  } esperado[] = {{'!', 412, {"Ok"}, "V"}, {'!', 413, {"Ok"}, "V"}, {'?', 208, {"Sim", "Não"}, "UD"}};
  for (int i = 0; i < 3; ++i) {
    const TDlgMensagem& d = *f.ListaDlgMsg[i];
    EXPECT_EQ(d.IdentificadorIcone, esperado[i].icone);
    EXPECT_EQ(d.StatusCode, esperado[i].status);
    // This has to be a fatal check: the loop below runs over the real buttons and would index past
    // the expected lists if there were more of them.
    ASSERT_EQ(d.ListaDeBotoes.size(), size_t(esperado[i].botoes.size()));
    for (size_t b = 0; b < d.ListaDeBotoes.size(); ++b) {
      EXPECT_EQ(d.ListaDeBotoes[b]->TextoDoBotao, esperado[i].botoes[int(b)]);
      EXPECT_EQ(d.ListaDeBotoes[b]->IdentificadorIcone, esperado[i].icones[int(b)]);
      EXPECT_EQ(d.ListaDeBotoes[b]->PosicaoDoIcone, QChar('L'));
    }
  }
  EXPECT_EQ(f.ListaDlgMsg[0]->FFuncao, 15020);
  EXPECT_EQ(f.ListaDlgMsg[0]->UsuarioAprovador, 7);
  EXPECT_EQ(f.ListaDlgMsg[2]->VarResposta, QStringLiteral("CONFIRMA_NOTA"));
  EXPECT_EQ(f.BuscarMensagem(2), QStringLiteral("Confirma?"));
  EXPECT_THROW(f.BuscarMensagem(3), EListError);
  EXPECT_FALSE(f.ErroProcesso);
}

// The exit asked for by the second dialog does not replace the abort of the first. Limpar frees
// the slot, after which AtualizarInterrupcao can set a new interruption.
TEST(DlgFrontend, FirstInterruptionWins) {
  TDlgFrontend f;
  f.DialogoAbortar("a", -1, itAbort, -1);
  f.DialogoAviso("b", -1, itExit, -1);
  EXPECT_TRUE(f.InterrupcaoAbort());
  EXPECT_FALSE(f.InterrupcaoExit());
  EXPECT_TRUE(f.ErroProcesso);
  // The list takes ownership of the answer through the unique_ptr.
  f.AddRespostaFront(std::make_unique<TRespostaFront>("X", 'S'));
  f.Limpar();
  EXPECT_TRUE(f.SemInterrupcao());
  EXPECT_FALSE(f.ErroProcesso);
  EXPECT_FALSE(f.TemMensagem());
  EXPECT_EQ(f.BuscarResposta("X"), QStringLiteral("S")) << "answers stay after Limpar";
  f.AtualizarInterrupcao(itExit);
  EXPECT_TRUE(f.InterrupcaoExit());
}

// A repeated name is appended, not overwritten, as the returned positions 0, 1 and 2 show. The
// lookup then yields the newest entry, "N".
TEST(DlgFrontend, LaterAnswerWins) {
  TDlgFrontend f;
  EXPECT_EQ(f.AddRespostaFront(std::make_unique<TRespostaFront>("CONFIRMA", 'S')), 0);
  EXPECT_EQ(f.AddRespostaFront(std::make_unique<TRespostaFront>("OUTRA", 'S')), 1);
  EXPECT_EQ(f.AddRespostaFront(std::make_unique<TRespostaFront>("CONFIRMA", 'N')), 2);
  EXPECT_EQ(f.BuscarResposta("CONFIRMA"), QStringLiteral("N"));
  // An unknown name gives an empty string and no error, so a caller cannot tell a missing answer
  // from an empty one.
  EXPECT_TRUE(f.BuscarResposta("NENHUMA").isEmpty());
  f.LimparRespFront();
  EXPECT_TRUE(f.BuscarResposta("CONFIRMA").isEmpty());
}

TEST(DlgFrontend, MessageClearAndJson) {
  TDlgFrontend f;
  f.DialogoConfirmacao("Gerar nota?", 3, itExit, 12, "GERA");
  const QJsonObject o = QJsonDocument::fromJson(f.ToJsonString().toUtf8()).object();
  // itExit travels as the number 1, so renumbering the enum would change what the front end
  // receives.
  EXPECT_EQ(o.value("Interrupcao").toInt(), 1);
  EXPECT_TRUE(o.value("ErroProcesso").toBool());
  const QJsonObject d = o.value("ListaDlgMsg").toArray().at(0).toObject();
  EXPECT_EQ(d.value("TextoDeConfirmacao").toString(), QStringLiteral("Gerar nota?"));
  EXPECT_EQ(d.value("IdentificadorIcone").toString(), QStringLiteral("?"));
  EXPECT_EQ(d.value("StatusCode").toInt(), 208);
  EXPECT_EQ(d.value("ListaDeBotoes").toArray().at(1).toObject().value("TextoDoBotao").toString(),
            QStringLiteral("Não"));
  // This refers to the message still owned by f, so clearing it empties the fields and buttons but
  // leaves the entry in the list.
  TDlgMensagem& m = *f.ListaDlgMsg[0];
  m.Limpar();
  EXPECT_TRUE(m.TextoDeConfirmacao.isEmpty());
  EXPECT_EQ(m.FFuncao, -1);
  EXPECT_EQ(m.UsuarioAprovador, -1);
  EXPECT_EQ(m.IdentificadorIcone, QChar(' '));
  EXPECT_TRUE(m.ListaDeBotoes.empty());
}
