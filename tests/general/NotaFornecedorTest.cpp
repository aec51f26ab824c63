// The duplicate supplier-note check of the entry screens: a note with the same number and series
// of a supplier with the same CNPJ blocks the new one; function 456 lets the user go on.
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>

#include "platform/ui/QtDialogService.h"
#include "tests/general/GeralClienteTeste.h"

// Asks the client module whether a supplier note repeats one already entered, and checks the
// returned verdict, the three output strings and the dialog shown. SetUp stores note 555 series 1
// for customer 11, while the tests ask about customer 10, which has the same CNPJ, so a match has
// to come through the CNPJ and not the customer code. Most steps use the scripted dialog service,
// whose answers must be pushed before the check runs; the last test swaps in the real Qt one.
class NotaFornecedorTest : public GeralClienteTeste {
 protected:
  void SetUp() override {
    GeralClienteTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR) values (10, 'Fornecedor A', 'J')");
    db->Exec("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR) values (11, 'Fornecedor A filial', 'J')");
    db->Exec("insert into FAT_PESSOA_JURIDICA (CLIENTE, CGC) values (10, '11222333000181')");
    db->Exec("insert into FAT_PESSOA_JURIDICA (CLIENTE, CGC) values (11, '11222333000181')");
    db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO) values ('E01', 'E')");
    db->Exec("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
             "TIPO_TRANSACAO, CONTADOR, STATUS, CLIENTE) values (1, 2, 555, '1', 'E01', 1, 'F', 11)");
  }
  // True means the new note is blocked. The outputs are cleared first so that values from an
  // earlier call in the same test cannot pass for fresh ones.
  bool Verifica(const char* nota) {
    nro.clear();
    serie.clear();
    fornecedor.clear();
    return geral->ExisteNFMesmaNumeracaoSerieFornecedor(nota, "1", "10", nro, serie, fornecedor);
  }
  // The argument is appended right after [1.2]: empty for the plain warning, ". Prosseguir?" for
  // the question. The comparison is exact, so the two blanks before [11] count.
  static QString Texto(const QString& quinta) {
    return "Nota Fiscal/Série já foi digitada para o mesmo fornecedor(CNPJ/CPF).\nNota Fiscal [555 - 1]\n"
           "Fornecedor  [11]\nEmpresa/Revenda [1.2] " + quinta + "\n\nNão será possível cadastrar a nova nota\n"
           "O usuário deve possuir a função 456 para incluir uma nova nota com a mesma numeração.";
  }
  QString nro, serie, fornecedor;
};

TEST_F(NotaFornecedorTest, SemAFuncaoAvisaEBloqueia) {
  EXPECT_TRUE(Verifica("555"));
  EXPECT_EQ(nro, "555");
  EXPECT_EQ(serie, "1");
  EXPECT_EQ(fornecedor, "11");
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Type, mtWarning);
  EXPECT_EQ(dialogos->LastCall().Text, Texto(""));
}

TEST_F(NotaFornecedorTest, OutraNumeracaoPassaSemAviso) {
  // Series and supplier stay the same; the number alone makes the note a new one.
  EXPECT_FALSE(Verifica("556"));
  EXPECT_EQ(dialogos->CallCount(), 0);
}

TEST_F(NotaFornecedorTest, ComAFuncaoOUsuarioDecide) {
  // With function 456 granted to user 7 the warning turns into a question, and the answer decides:
  // Yes returns false and lets the note in, No returns true.
  db->Exec("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, 456)");
  dialogos->PushAnswer(mrYes);
  EXPECT_FALSE(Verifica("555"));  // goes on
  ASSERT_EQ(dialogos->CallCount(), 1);
  EXPECT_EQ(dialogos->LastCall().Type, mtConfirmation);
  EXPECT_EQ(dialogos->LastCall().Text, Texto(". Prosseguir?"));
  EXPECT_EQ(dialogos->LastCall().DefaultButton, mbNo);
  dialogos->PushAnswer(mrNo);
  EXPECT_TRUE(Verifica("555"));
}

// The question as the user meets it: the box's own default is No, so Enter keeps the duplicate
// note out.
TEST_F(NotaFornecedorTest, ComAFuncaoEnterNaConfirmacaoBloqueiaANota) {
  db->Exec("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, 456)");
  // The previous service is kept so that it can be put back as soon as the check returns, before
  // the expectations run.
  const std::shared_ptr<IDialogService> anterior = SetDialogService(std::make_shared<TQtDialogService>());
  QString padrao, texto;
  bool fechouComEnter = false;
  // Registered before the check, because the modal box holds up Verifica until it closes. The
  // lambda runs while the box is open and writes to locals that outlive it.
  AoAbrirModal<QMessageBox>([&](QMessageBox* box) {
    texto = box->text();
    // The button text may carry a '&' shortcut mark, which is removed so that the plain word can
    // be compared.
    padrao = box->defaultButton() ? box->defaultButton()->text().remove(QLatin1Char('&')) : QString();
    // The key goes to the widget with the focus, as a real key press would, and to the box itself
    // when nothing has the focus.
    QWidget* alvo = box->focusWidget() ? box->focusWidget() : box;
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(alvo, &enter);
    fechouComEnter = !box->isVisible();
  });
  const bool bloqueia = Verifica("555");
  SetDialogService(anterior);
  EXPECT_TRUE(fechouComEnter);
  EXPECT_TRUE(bloqueia);
  EXPECT_EQ(padrao, QString::fromUtf8("Não"));
  EXPECT_EQ(texto, Texto(". Prosseguir?"));
}
