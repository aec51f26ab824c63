// The error-report callback: message texts shown by kind, error reports kept and, on the timer's
// tick, written to GER_LOG_ERRO and shown in the error form.
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "general/MsgErro.h"
#include "tests/general/GeralClienteTeste.h"

// Feeds JSON values to the object returned by CallbackRelatorioErro(). A string opens a dialog at
// once and its answer becomes the return value; an object is only stored in geral and starts a
// timer. Relatorio builds a full object, and Mostra plays the timer's tick, which writes the
// stored report to the database and opens the modal form. A test must therefore run the callback
// before Mostra, and read the fixture's text fields and the GER_LOG_ERRO row after it.
class GeralClienteErroTest : public GeralClienteTeste {
 protected:
  // The numbers travel as strings because the callback converts them itself. Only the message
  // varies between tests; the other values are fixed so that the row can be compared column by
  // column.
  static QJsonObject Relatorio(const QString& mens = QStringLiteral("Erro ao gravar a nota")) {
    return QJsonObject{{"PForm", "TfrmNotaAjuste"},
                       {"PMens", mens},
                       {"PSQL", "insert into FAT_X values (1)"},
                       {"PEmesage", "violation"},
                       {"PUsuario", "7"},
                       {"PEmpresa", "1"},
                       {"PRevenda", "2"}};
  }
  // Shows the kept report (the timer's tick) and records what the form showed.
  void Mostra() {
    // Set up before the tick, since the form is modal and opens inside the handler. The texts are
    // copied while the form is open, so no test has to touch it after OK closes it.
    AoAbrirModal<TfrmMsgErro>([this](TfrmMsgErro* f) {
      formulario = f->labFormulario->text();
      data = f->labDataErro->text();
      memo = f->memoLog->toPlainText();
      titulo = f->windowTitle();
      f->btnOk->click();
    });
    // The handler is called directly, so the tests neither wait for the interval nor need a
    // running event loop.
    geral->tmrMensagemErroTimer();
  }
  // These stay empty if the form never opened, which makes a comparison with an expected text
  // fail.
  QString formulario, data, memo, titulo;
};

TEST_F(GeralClienteErroTest, MensagensPorTipo) {
  struct Caso {
    QString Texto;
    int Resposta;  // pushed answer (mrNone: none)
    TMsgDlgType Tipo;
    QString Mostrado;
    QJsonValue Retorno;
  };
  // Only the first separator splits the text: "mtError#$#Falhou#$#de novo" gives the kind mtError
  // and the text "Falhou#$#de novo". Without a separator the whole string is shown as a warning.
  // Just a confirmation answered with Yes returns true.
  const Caso casos[] = {
      {"Sem separador", mrNone, mtWarning, "Sem separador", false},
      {"mtInformation#$#Feito", mrNone, mtInformation, "Feito", false},
      {"mtError#$#Falhou#$#de novo", mrNone, mtError, "Falhou#$#de novo", false},
      {"mtConfirmation#$#Continua?", mrYes, mtConfirmation, "Continua?", true},
      {"mtConfirmation#$#Continua?", mrNo, mtConfirmation, "Continua?", false},
      // No separate kind for the library's confirmation: the reply is a Boolean, not "SIM".
      {"mtConfirmationDLL#$#Grava?", mrYes, mtConfirmation, "Grava?", true},
      {"mtCustom#$#Livre", mrNone, mtCustom, "Livre", false},
      {"mtWarning#$#Cuidado", mrNone, mtWarning, "Cuidado", false},
  };
  for (const Caso& c : casos) {
    // The recorded calls are dropped for each case, so that the count of 1 below belongs to this
    // text alone.
    dialogos->Clear();
    if (c.Resposta != mrNone) dialogos->PushAnswer(c.Resposta);
    EXPECT_EQ(CallbackRelatorioErro()->Execute(QJsonValue(c.Texto)), c.Retorno) << c.Texto.toStdString();
    ASSERT_EQ(dialogos->CallCount(), 1) << c.Texto.toStdString();
    EXPECT_EQ(dialogos->LastCall().Type, c.Tipo) << c.Texto.toStdString();
    EXPECT_EQ(dialogos->LastCall().Text, c.Mostrado) << c.Texto.toStdString();
  }
  // Plain texts are finished when Execute returns; they leave no report waiting for the timer.
  EXPECT_FALSE(geral->tmrMensagemErro->isActive());
}

TEST_F(GeralClienteErroTest, CaixaDeTextoDevolveODigitadoOuOPadrao) {
  dialogos->PushInput("42");
  // The four parts are the kind, the caption, the question and the default value. The typed "42"
  // wins over the default "10".
  EXPECT_EQ(CallbackRelatorioErro()->Execute(QJsonValue("InputBox#$#Título#$#Quantos?#$#10")), QJsonValue("42"));
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Caption, "Título");
  EXPECT_EQ(dialogos->LastCall().Text, "Quantos?");
  dialogos->PushInputCancel();
  // Cancelling returns the default, not an empty text, so the caller cannot tell a cancelled box
  // from an accepted "10".
  EXPECT_EQ(CallbackRelatorioErro()->Execute(QJsonValue("InputBox#$#Título#$#Quantos?#$#10")), QJsonValue("10"));
}

TEST_F(GeralClienteErroTest, RelatorioGuardadoGravadoEMostradoNoTimer) {
  EXPECT_EQ(CallbackRelatorioErro()->Execute(Relatorio("Erro \"grave\" na nota")), QJsonValue(false));
  EXPECT_TRUE(geral->tmrMensagemErro->isActive());
  EXPECT_EQ(geral->tmrMensagemErro->interval(), 1000);
  EXPECT_EQ(dialogos->CallCount(), 0);  // nothing is shown while the server call runs
  EXPECT_EQ(db->Count("GER_LOG_ERRO"), 0);

  Mostra();
  // The tick also stops the timer; otherwise the same report would be handled again a second
  // later.
  EXPECT_FALSE(geral->tmrMensagemErro->isActive());
  EXPECT_EQ(titulo, "Aviso de Erro");
  EXPECT_EQ(formulario, "TfrmNotaAjuste");
  EXPECT_EQ(memo, "Erro grave na nota");  // double quotes removed
  // The report built here carries no date, so the label can only be checked for holding a readable
  // date and time.
  TDateTime quando = 0;
  EXPECT_TRUE(TryStrToDateTime(data, quando)) << data.toStdString();

  ASSERT_EQ(db->Count("GER_LOG_ERRO"), 1);
  // The column name is put into the text because SQL takes no parameter in place of a name; the
  // callers pass fixed literals only.
  auto valor = [&](const char* col) { return db->Scalar(QString("select %1 from GER_LOG_ERRO").arg(col)); };
  EXPECT_EQ(valor("USUARIO").toInt(), 7);
  EXPECT_EQ(valor("EMPRESA").toInt(), 1);
  EXPECT_EQ(valor("REVENDA").toInt(), 2);
  EXPECT_EQ(valor("FORMULARIO").toString(), "TfrmNotaAjuste");
  // The quotes are removed before the row is written too, not just for the form.
  EXPECT_EQ(valor("MENSAGEM").toString(), "Erro grave na nota");
  EXPECT_EQ(valor("SQL").toString(), "insert into FAT_X values (1)");
  EXPECT_EQ(valor("EMESSAGE").toString(), "violation");
  EXPECT_EQ(valor("QUARN_KOVO").toString().trimmed(), "N");
  EXPECT_FALSE(valor("DTA_ERRO").isNull());
}

TEST_F(GeralClienteErroTest, DoisRelatoriosAntesDoTimerDaoUmaLinhaComOUltimo) {
  CallbackRelatorioErro()->Execute(Relatorio("primeiro"));
  // A report lacking a key keeps the previous value; unknown members are ignored.
  CallbackRelatorioErro()->Execute(QJsonObject{{"PMens", "segundo"}, {"PRevenda", "5"}, {"POutro", "x"}});
  Mostra();
  // Both reports go into one set of stored values, so the tick finds a single merged report: the
  // message and REVENDA 5 come from the second, the form name and user 7 from the first.
  ASSERT_EQ(db->Count("GER_LOG_ERRO"), 1);
  EXPECT_EQ(db->Scalar("select MENSAGEM from GER_LOG_ERRO").toString(), "segundo");
  EXPECT_EQ(db->Scalar("select REVENDA from GER_LOG_ERRO").toInt(), 5);
  EXPECT_EQ(db->Scalar("select FORMULARIO from GER_LOG_ERRO").toString(), "TfrmNotaAjuste");
  EXPECT_EQ(geral->UltimoRelatorioUsuario(), 7);
}

TEST_F(GeralClienteErroTest, NumeroInvalidoLevantaErroDeConversao) {
  // The conversion error leaves Execute and reaches its caller; it is not turned into a return
  // value of false.
  EXPECT_THROW(CallbackRelatorioErro()->Execute(QJsonObject{{"PUsuario", "sete"}}), EConvertError);
  EXPECT_EQ(CallbackRelatorioErro()->Execute(QJsonValue(3)), QJsonValue(false));  // any other value
}

TEST_F(GeralClienteErroTest, TextosLongosCortadosAoTamanhoDasColunas) {
  CallbackRelatorioErro()->Execute(QJsonObject{{"PForm", QString(300, 'F')},
                                               {"PMens", QString(900, 'M')},
                                               {"PSQL", QString(5000, 'S')},
                                               {"PEmesage", "e"},
                                               {"PUsuario", "1"},
                                               {"PEmpresa", "1"},
                                               {"PRevenda", "1"}});
  Mostra();
  ASSERT_EQ(db->Count("GER_LOG_ERRO"), 1);
  // Each text has its own limit, and the input exceeds all three: 300 characters become 100, 900
  // become 500 and 5000 become 4000. Without the cut the texts would not fit the columns.
  EXPECT_EQ(db->Scalar("select char_length(FORMULARIO) from GER_LOG_ERRO").toInt(), 100);
  EXPECT_EQ(db->Scalar("select char_length(MENSAGEM) from GER_LOG_ERRO").toInt(), 500);
  EXPECT_EQ(db->Scalar("select char_length(SQL) from GER_LOG_ERRO").toInt(), 4000);
  EXPECT_EQ(memo.size(), 900);  // the form shows the whole message
}

TEST_F(GeralClienteErroTest, RelatorioDoServidorChegaAoLogEAoFormulario) {
  // The server method builds the report and hands it to the callback the client gives it.
  ServidorGeral().MensagemErro("TdmPecaServer", "Falha ao baixar o estoque", "update PEC_ITEM_REVENDA set X = 1",
                               "deadlock", 7, 1, 2, "16/12/2026 10:00:00", CallbackRelatorioErro());
  // The server method gets the numbers as integers, in the order user 7, company 1, dealership 2,
  // and the callback has stored them by the time the call returns.
  EXPECT_TRUE(geral->tmrMensagemErro->isActive());
  EXPECT_EQ(geral->UltimoRelatorioForm(), "TdmPecaServer");
  EXPECT_EQ(geral->UltimoRelatorioRevenda(), 2);
  Mostra();
  EXPECT_EQ(formulario, "TdmPecaServer");
  EXPECT_EQ(memo, "Falha ao baixar o estoque");
  // One row in total: the server method adds none of its own beside the one written by the tick.
  ASSERT_EQ(db->Count("GER_LOG_ERRO"), 1);
  EXPECT_EQ(db->Scalar("select SQL from GER_LOG_ERRO").toString(), "update PEC_ITEM_REVENDA set X = 1");
  EXPECT_EQ(db->Scalar("select EMESSAGE from GER_LOG_ERRO").toString(), "deadlock");
  EXPECT_EQ(db->Scalar("select USUARIO from GER_LOG_ERRO").toInt(), 7);
}
