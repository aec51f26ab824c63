// "Executar" of the work form in the main window, as a user meets it after the event loop: the
// codes typed in the vehicle lists filter the run, every typed code is checked before the run
// asks anything, and a run that finds its selection already switched says so in one kind of box.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "controls/DBLookupComboBox.h"
#include "controls/EditNumero.h"
#include "controls/RadioGroup.h"
#include "taxswitch/Form1.h"
#include "taxswitch/RelSInventarioItens.h"
#include "taxswitch/RelSInventarioVeic.h"
#include "tests/app/ShellTeste.h"

namespace {

class ExecucaoShell : public ShellTeste {
 protected:
  // ADMIN logged in, the work form in the main window; the inventory options a run opens are
  // closed with "Cancelar" as soon as they show.
  TForm1* Entra() {
    if (!Inicia({"/USU=ADMIN", "/SEN=demo"})) return nullptr;
    Eventos();
    vigia.callOnTimeout([this] {
      if (auto* v = qobject_cast<TfrmSRelInventarioVeic*>(QApplication::activeModalWidget())) {
        ++opcoes;
        QTest::mouseClick(v->btnCancelar, Qt::LeftButton);
      } else if (auto* p = qobject_cast<TfrmSRelInventarioItens*>(QApplication::activeModalWidget())) {
        ++opcoes;
        QTest::mouseClick(p->btnCancelar, Qt::LeftButton);
      }
    });
    vigia.start(0);
    return dynamic_cast<TForm1*>(menu->Form1());
  }
  static void Veiculos(TForm1& f) {
    f.rdgPecVeic->SetItemIndex(1);
    f.rdgPecVeicClick();
    f.RdgTipoVeiculo->SetItemIndex(2);  // "Todos"
    Eventos();
  }
  static void Revenda(TForm1& f, const char* empresa, const char* revenda) {
    f.edtCodEmpresa->setText(empresa);
    emit f.edtCodEmpresa->editingFinished();
    f.edtCodRevenda->setText(revenda);
    emit f.edtCodRevenda->editingFinished();
  }
  // "Executar" clicked, the question on the NCM answered Resposta when it comes; the boxes shown.
  QStringList Executa(TForm1& f, int Resposta = mrYes) {
    dialogos->Clear();
    dialogos->PushAnswer(Resposta);
    QTest::mouseClick(f.btnGerar, Qt::LeftButton);
    Eventos();
    return dialogos->Texts();
  }
  static bool Escolhe(QComboBox* c, const QString& texto) {
    const int i = c->findText(texto);
    c->setCurrentIndex(i);
    return i >= 0;
  }
  // "Geração Definitiva" with the adjustment invoice's transaction, department and transport.
  static bool Definitiva(TForm1& f, const char* transacao, const char* departamento) {
    f.chkGeraDefinitiva->setChecked(true);
    f.edtCodTransacao->setText(transacao);
    f.edtCodTransacaoExit();
    return Escolhe(f.dblckDepartamento, departamento) && Escolhe(f.dblckViaTransporte, "RODOVIARIO");
  }

  QTimer vigia;
  int opcoes = 0;
};

const QString kPerguntaNCM = QString::fromUtf8(
    "Atenção, você não informou as Classificações Fiscais a serem consideradas neste processo!\nConfirma a "
    "execução do processo mesmo assim? ");

// A transaction or situation typed into the vehicles fields filters the head office's trial run as
// the picker's quoted code does; a code no vehicle has finds none; text that is no list of codes
// is refused naming the field, before the question on the NCM.
TEST_F(ExecucaoShell, TypedVehicleCodesFilterTheRun) {
  TForm1* f = Entra();
  ASSERT_NE(f, nullptr);
  Veiculos(*f);
  f->edtAliquota->setText("12,00");
  // Every movement counts: 1003 was sold on the base date (20,040.00, as without a filter); its
  // sale (S10) left out, it is in stock (its 8,400.00 more).
  const QString total = QStringLiteral(" Valor Total do ICMS Calculado = 20.040,00");
  const QString semVenda = QStringLiteral(" Valor Total do ICMS Calculado = 28.440,00");
  const QString nenhum = QString::fromUtf8("Não foram encontrados veículos!");
  const struct {
    const char* transacoes;
    const char* situacoes;
    QString esperado;  // the box after the question, or the refusal (no question)
    bool pergunta;
  } casos[] = {
      {"E10", "", semVenda, true},
      {"'E10'", "", semVenda, true},
      {" E10 , S10 ", "", total, true},
      {"'E10', 'S10'", "", total, true},
      {"", "EST", total, true},
      {"E10", "'EST'", semVenda, true},
      {"P01", "", nenhum, true},
      {"", "VEN", nenhum, true},
      {"E10 S10", "", QString::fromUtf8("Código inválido [E10 S10] em Transações."), false},
      {"'E10", "", QString::fromUtf8("Código inválido ['E10] em Transações."), false},
      {"E100", "", QString::fromUtf8("Código inválido [E100] em Transações."), false},
      {"E10", "ES'T", QString::fromUtf8("Código inválido [ES'T] em Situações."), false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.transacoes) + " / " + c.situacoes);
    f->edtTipoTransacao->setText(QString::fromUtf8(c.transacoes));
    f->edtSituacoes->setText(QString::fromUtf8(c.situacoes));
    const QStringList textos = Executa(*f);
    ASSERT_FALSE(textos.isEmpty());
    EXPECT_EQ(textos.first() == kPerguntaNCM, c.pergunta) << textos.join(" | ").toStdString();
    EXPECT_TRUE(textos.contains(c.esperado)) << textos.join(" | ").toStdString();
    if (!c.pergunta) {
      EXPECT_EQ(textos, QStringList{c.esperado});
      EXPECT_EQ(dialogos->LastCall().Type, mtError);
    }
    for (const QString& t : textos) EXPECT_FALSE(t.contains("filtro SQL")) << t.toStdString();
  }
}

// The program's own checks of typed codes (suppliers, entry transactions, the user's access to the
// dealership) refuse "Executar" before the question on the NCM; the checks of the rate and of the
// invoice's fields come first, as before; with a test code no question is asked at all.
TEST_F(ExecucaoShell, TypedCodesAreCheckedBeforeTheQuestion) {
  TForm1* f = Entra();
  ASSERT_NE(f, nullptr);
  const QString semAcesso = QString::fromUtf8(
      "Atenção, o usuário não tem acesso à Empresa 1 / Revenda 9!\nInforme uma empresa e revenda às quais o usuário "
      "esteja vinculado.");
  const struct {
    const char* nome;
    bool veiculos;
    const char* aliquota;
    const char* revenda;
    const char* fornecedores;
    const char* transacoes;
    const char* teste;
    QStringList esperado;  // every box, in order ("?" the question, answered No)
  } casos[] = {
      {"negative supplier", false, "18,00", "1", "-100", "", "", {QString::fromUtf8("Código inválido [-100] em Fornecedores.")}},
      {"no such supplier", false, "18,00", "1", "999999", "", "",
       {QString::fromUtf8("Código não cadastrado [999999] em Fornecedores.")}},
      {"no such entry transaction", false, "18,00", "1", "", "ZZZ", "",
       {QString::fromUtf8("Código não cadastrado [ZZZ] em Transações de entrada.")}},
      {"no access to the dealership", false, "18,00", "9", "", "", "", {semAcesso}},
      {"a vehicles run's entry transaction", true, "12,00", "1", "", "ZZZ", "",
       {QString::fromUtf8("Código não cadastrado [ZZZ] em Transações de entrada.")}},
      {"the rate first", false, "", "1", "-100", "", "", {QString::fromUtf8("É preciso informar a Alíquota de ICMS!")}},
      {"with a test code", false, "18,00", "1", "-100", "", "100001",
       {QString::fromUtf8("Código inválido [-100] em Fornecedores.")}},
      {"good codes reach the question", false, "18,00", "1", "9001", "P60", "", {"?"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    if (c.veiculos != (f->rdgPecVeic->ItemIndex() == 1)) {
      f->rdgPecVeic->SetItemIndex(c.veiculos ? 1 : 0);
      f->rdgPecVeicClick();
      Eventos();
    }
    Revenda(*f, "1", c.revenda);
    f->edtAliquota->setText(c.aliquota);
    f->edtFornecedores->setText(c.fornecedores);
    f->edtTransEntradas->setText(c.transacoes);
    f->EdtCodigoTeste->setText(c.teste);
    QStringList textos = Executa(*f, mrNo);
    textos.replaceInStrings(QRegularExpression("^" + QRegularExpression::escape(kPerguntaNCM) + "$"), "?");
    EXPECT_EQ(textos, c.esperado) << textos.join(" | ").toStdString();
    EXPECT_EQ(f->property(TForm1::kPropriedadeSituacao).toInt(), int(TForm1::seRecusada));
    EXPECT_EQ(db->Count("GER_APURACAO_NOTA", "1 = 1"), 0);
  }
}

// After the head office's definitive parts and vehicles runs, a run whose every selected item is
// on their invoices and one whose other items bring no ICMS say so in the same kind of box, each
// in the items' own words.
TEST_F(ExecucaoShell, NothingToSwitchIsToldAlike) {
  TForm1* f = Entra();
  ASSERT_NE(f, nullptr);
  const auto caixas = [this] {
    QStringList r;
    for (const auto& c : dialogos->Calls)
      if (c.Text != kPerguntaNCM) r << QStringLiteral("%1: %2").arg(int(c.Type)).arg(c.Text);
    return r;
  };
  const QString info = QString::number(int(mtInformation)) + ": ";
  const auto mostra = [&] { return caixas().join(" | ").toStdString(); };
  // The parts: part 100001 alone, definitive, then a trial of the same part.
  f->edtAliquota->setText("18,00");
  f->EdtCodigoTeste->setText("100001");
  ASSERT_TRUE(Definitiva(*f, "A90", "PECAS BALCAO"));
  Executa(*f);
  ASSERT_EQ(db->Count("FAT_MOVIMENTO_ITEM", "SERIE_NOTA_FISCAL = 'AJST' and TIPO_TRANSACAO = 'A90'"), 1)
      << dialogos->Texts().join(" | ").toStdString();
  f->chkGeraDefinitiva->setChecked(false);
  Executa(*f);
  EXPECT_EQ(caixas(), QStringList{info + QString::fromUtf8(
                                             "Todas as peças selecionadas já constam em N.F. de Ajuste de Inventário "
                                             "de execução anterior desta empresa e revenda (nro./série: 1/AJST): o "
                                             "ICMS já foi apurado e nada foi alterado.")})
      << mostra();
  // The vehicles, definitive; then a trial of the new ones and one of all.
  Veiculos(*f);
  f->EdtCodigoTeste->clear();
  f->edtAliquota->setText("12,00");
  ASSERT_TRUE(Definitiva(*f, "A91", "VEICULOS NOVOS"));
  Executa(*f);
  ASSERT_EQ(db->Count("FAT_MOVIMENTO_VEICULO", "SERIE_NOTA_FISCAL = 'AJST' and TIPO_TRANSACAO = 'A91'"), 2)
      << dialogos->Texts().join(" | ").toStdString();
  f->chkGeraDefinitiva->setChecked(false);
  f->RdgTipoVeiculo->SetItemIndex(0);  // "Novos": 1001 and 1004, both on the invoice
  Executa(*f);
  EXPECT_EQ(caixas(), QStringList{info + QString::fromUtf8(
                                             "Todos os veículos selecionados já constam em N.F. de Ajuste de "
                                             "Inventário de execução anterior desta empresa e revenda (nro./série: "
                                             "2/AJST): o ICMS já foi apurado e nada foi alterado.")})
      << mostra();
  f->RdgTipoVeiculo->SetItemIndex(2);  // "Todos": the used 1002 has no retained base
  Executa(*f);
  EXPECT_EQ(caixas(), QStringList{info + QString::fromUtf8(
                                             "A troca de tributação desta empresa e revenda já foi feita: 2 veículos "
                                             "selecionados já constam em N.F. de Ajuste de Inventário de execução "
                                             "anterior (nro./série: 2/AJST) e foram desconsiderados; os demais não "
                                             "têm ICMS a apurar.")})
      << mostra();
}

}  // namespace
