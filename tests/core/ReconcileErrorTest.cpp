/*
 * Checks the dialog that shows a record refused by the server and the action it hands back to the
 * dataset. A row context attached to a client dataset supplies the new, original and conflicting
 * values that the form reads through the dataset's fields. Some tests build the form directly and
 * read its grid, while others go through TrataErroReconciliacao and press its buttons. The context
 * must be attached before the form is built and must live as long as it stays attached. Because
 * the modal call blocks, the action on the form is queued before it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <functional>

#include "core/ReconcileError.h"

namespace {

// Runs acao on the reconcile form once TrataErroReconciliacao has opened it.
void AoAbrirForm(std::function<void(TReconcileErrorForm*)> acao, int tentativas = 200) {
  // The timer fires once an event loop runs, which here means inside the modal call, so this must
  // be called before it. A look that finds no form queues another, up to 201 looks with the
  // default of 200. The captures are copies because this function has returned by then.
  QTimer::singleShot(0, [acao, tentativas] {
    if (auto* f = qobject_cast<TReconcileErrorForm*>(QApplication::activeModalWidget()))
      acao(f);
    else if (tentativas > 0)
      AoAbrirForm(acao, tentativas - 1);
    else
      ADD_FAILURE() << "the reconcile form did not open";
  });
}

QStringList Titulos(const QTableWidget* g) {
  QStringList r;
  // Needs a header item on each column, since the pointer is read without a check.
  for (int c = 0; c < g->columnCount(); ++c) r << g->horizontalHeaderItem(c)->text();
  return r;
}

QStringList Linha(const QTableWidget* g, int l) {
  QStringList r;
  // A cell without an item reads as empty text, so "" in an expected row covers both a missing
  // item and a blank one.
  for (int c = 0; c < g->columnCount(); ++c) r << (g->item(l, c) ? g->item(l, c)->text() : QString());
  return r;
}

class ReconcileErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ds.SetName("cdsCliente");
    ds.FieldDefs().Add("CODIGO", ftInteger);
    ds.FieldDefs().Add("NOME", ftString, 30);
    ds.FieldDefs().Add("FOTO", ftBlob);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("CODIGO")->SetAsInteger(1);
    ds.FieldByName("NOME")->SetAsString("Velho");
    ds.FieldByName("FOTO")->SetAsBytes(QByteArray("abc"));
    ds.Post();
    // Clears the insertion from the change log, so a test that edits the record once finds a
    // ChangeCount of 1.
    ds.MergeChangeLog();
  }
  // The row is declared after the dataset and is destroyed first, so the dataset must let go of
  // its address here.
  void TearDown() override { ds.SetPacketRowContext(nullptr); }

  // A refused record of the kind given, shown through the dataset's fields.
  void Rejeitado(TUpdateStatus status, QVector<QVariant> valores, QVector<QVariant> antigos, QVector<QVariant> atuais) {
    // The value lists follow the field order CODIGO, NOME, FOTO. A null among the current values
    // means no conflicting value for that field, while an empty list means the server sent none at
    // all.
    row.RecordId = 0;
    row.Status = status;
    row.Values = std::move(valores);
    row.OldValues = std::move(antigos);
    row.CurValues = std::move(atuais);
    // The dataset gets the address of the member, so a second call changes what its fields show
    // from then on.
    ds.SetPacketRowContext(&row);
  }

  TClientDataSet ds;
  TDataPacket::TRow row;
  EReconcileError erro{"Violação de chave", "INSERT INTO CLIENTE"};
};

TEST_F(ReconcileErrorTest, RejectedModificationWithConflicts) {
  // CODIGO is unchanged and has no current value, while NOME and FOTO differ in all three lists.
  // Two of the three fields are therefore in conflict.
  Rejeitado(usModified, {1, "Novo", QByteArray("xyz")}, {1, "Velho", QByteArray("abc")},
            {QVariant(), "Outro", QByteArray("def")});
  TReconcileErrorForm f(&ds, ukModify, &erro);
  EXPECT_EQ(f.windowTitle(), "Problema na alteração - cdsCliente");
  EXPECT_EQ(f.UpdateType->text(), "Alteração");
  EXPECT_EQ(f.ErrorMsg->toPlainText(), "Violação de chave\nINSERT INTO CLIENTE");
  EXPECT_TRUE(f.ErrorMsg->isReadOnly());
  EXPECT_EQ(Titulos(f.UpdateData),
            (QStringList{"Nome do Campo", "Alteração Valor", "Valor Conflitante", "Valor Original"}));
  // Column 0 holds the field name, so the value columns start at 1. The conflict column stands
  // between the new and the original one.
  EXPECT_EQ(f.NewColIdx(), 1);
  EXPECT_EQ(f.CurColIdx(), 2);
  EXPECT_EQ(f.OldColIdx(), 3);
  EXPECT_TRUE(f.ConflictsOnly->isEnabled());
  EXPECT_TRUE(f.ConflictsOnly->isChecked());
  EXPECT_TRUE(f.ChangedOnly->isEnabled());

  f.show();
  // Only the fields in conflict.
  ASSERT_EQ(f.UpdateData->rowCount(), 2);
  EXPECT_EQ(Linha(f.UpdateData, 0), (QStringList{"NOME", "Novo", "Outro", "Velho"}));
  EXPECT_EQ(Linha(f.UpdateData, 1), (QStringList{"FOTO", "(Binário)", "(Binário)", "(Binário)"}));

  // Unticking brings CODIGO back. Its new value equals the original 1 and its current one is null,
  // so both cells show the unmodified mark.
  f.ConflictsOnly->click();
  ASSERT_EQ(f.UpdateData->rowCount(), 3);
  EXPECT_EQ(Linha(f.UpdateData, 0), (QStringList{"CODIGO", "<Não Modificado>", "<Não Modificado>", "1"}));

  // Ticking this filter drops CODIGO again, this time because its value did not change.
  f.ChangedOnly->click();
  ASSERT_EQ(f.UpdateData->rowCount(), 2);
  EXPECT_EQ(f.UpdateData->item(0, 0)->text(), "NOME");

  // Every column but the first shares the rest of the width.
  const int largura = (f.UpdateData->viewport()->width() - f.UpdateData->columnWidth(0)) / 3 - 1;
  EXPECT_EQ(f.UpdateData->columnWidth(0), 119);
  // The division is rounded down and one pixel is taken off: a viewport 500 wide would give (500 -
  // 119) / 3 - 1 = 126 for each value column.
  for (int c = 1; c < 4; ++c) EXPECT_EQ(f.UpdateData->columnWidth(c), largura);
  EXPECT_EQ(f.UpdateData->verticalHeader()->defaultSectionSize(),
            QFontMetrics(f.UpdateData->font()).boundingRect("SWgjp").height() + 7);
  EXPECT_EQ(f.UpdateData->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(ReconcileErrorTest, ActionsOfferedAndTheHiddenActionGroup) {
  Rejeitado(usModified, {1, "Novo", QByteArray("abc")}, {1, "Velho", QByteArray("abc")},
            {QVariant(), "Outro", QVariant()});
  TReconcileErrorForm comAtuais(&ds, ukModify, &erro);
  QStringList acoes;
  // The labels are collected in child order, so the comparison fixes the sequence of the buttons
  // as well as their texts.
  for (auto* r : comAtuais.ActionGroup->findChildren<QRadioButton*>()) acoes << r->text();
  EXPECT_EQ(acoes, (QStringList{"Ignorar", "Cancelar", "Corrigir", "Reler", "Unir"}));
  EXPECT_EQ(comAtuais.Action(), raSkip);
  comAtuais.show();
  // In Qt a child of a window not yet shown is never visible, so the check means something only
  // after show().
  EXPECT_FALSE(comAtuais.ActionGroup->isVisible());
  EXPECT_EQ(comAtuais.ActionGroup->title(), " Ação de Ajuste ");

  Rejeitado(usModified, {1, "Novo", QByteArray("abc")}, {1, "Velho", QByteArray("abc")}, {});
  TReconcileErrorForm semAtuais(&ds, ukModify, &erro);
  // Without current values the group falls from five actions to three, and the conflict column and
  // its filter go too.
  EXPECT_EQ(semAtuais.ActionGroup->findChildren<QRadioButton*>().size(), 3);
  EXPECT_EQ(Titulos(semAtuais.UpdateData), (QStringList{"Nome do Campo", "Alteração Valor", "Valor Original"}));
  EXPECT_FALSE(semAtuais.ConflictsOnly->isEnabled());
  EXPECT_FALSE(semAtuais.ConflictsOnly->isChecked());
}

TEST_F(ReconcileErrorTest, RejectedInsert) {
  Rejeitado(usInserted, {2, "Novo", QVariant()}, {}, {2, "Existente", QVariant()});
  TReconcileErrorForm f(&ds, ukInsert, &erro);
  EXPECT_EQ(f.UpdateType->text(), "Inclusão");
  EXPECT_EQ(Titulos(f.UpdateData), (QStringList{"Nome do Campo", "Inclusão Valor", "Valor Conflitante"}));
  EXPECT_TRUE(f.ChangedOnly->isEnabled());
  f.ConflictsOnly->setChecked(false);
  f.show();
  // setChecked does not emit clicked as click() does, so the grid is refilled explicitly after the
  // filter was changed that way.
  f.DisplayFieldValues();
  ASSERT_EQ(f.UpdateData->rowCount(), 3);
  EXPECT_EQ(Linha(f.UpdateData, 0), (QStringList{"CODIGO", "2", "2"}));
  EXPECT_EQ(Linha(f.UpdateData, 1), (QStringList{"NOME", "Novo", "Existente"}));
  // Every value of an insert is being applied, a null one too.
  EXPECT_EQ(Linha(f.UpdateData, 2), (QStringList{"FOTO", "(Binário)", "<Não Modificado>"}));

  Rejeitado(usInserted, {2, "Novo", QVariant()}, {}, {});
  TReconcileErrorForm semAtuais(&ds, ukInsert, &erro);
  EXPECT_EQ(Titulos(semAtuais.UpdateData), (QStringList{"Nome do Campo", "Inclusão Valor"}));
}

TEST_F(ReconcileErrorTest, RejectedDelete) {
  // A deletion carries the record in its plain values, with no original list, and the form shows
  // them under the original column.
  Rejeitado(usDeleted, {1, "Velho", QByteArray("abc")}, {}, {});
  EReconcileError semContexto("Registro alterado por outro usuário");
  TReconcileErrorForm f(&ds, ukDelete, &semContexto);
  EXPECT_EQ(f.UpdateType->text(), "Exclusão");
  // An error without context gives the message alone, with no line break at its end.
  EXPECT_EQ(f.ErrorMsg->toPlainText(), "Registro alterado por outro usuário");
  EXPECT_EQ(Titulos(f.UpdateData), (QStringList{"Nome do Campo", "Valor Original"}));
  EXPECT_FALSE(f.ChangedOnly->isEnabled());
  f.show();
  ASSERT_EQ(f.UpdateData->rowCount(), 3);
  EXPECT_EQ(Linha(f.UpdateData, 1), (QStringList{"NOME", "Velho"}));

  // Showing only fields in conflict when none is: the empty-grid row.
  f.ConflictsOnly->setChecked(true);
  f.DisplayFieldValues();
  ASSERT_EQ(f.UpdateData->rowCount(), 1);
  EXPECT_EQ(Linha(f.UpdateData, 0), (QStringList{"<Nenhum Registro>", ""}));
}

TEST_F(ReconcileErrorTest, FieldClearedToNullIsAChange) {
  Rejeitado(usModified, {1, QVariant(), QByteArray("abc")}, {1, "Velho", QByteArray("abc")}, {});
  TReconcileErrorForm f(&ds, ukModify, &erro);
  f.show();
  ASSERT_EQ(f.UpdateData->rowCount(), 3);
  // The null differs from "Velho", so the cell is blank and not marked as unmodified. FOTO holds
  // equal bytes on both sides and gets the mark.
  EXPECT_EQ(Linha(f.UpdateData, 1), (QStringList{"NOME", "", "Velho"}));
  EXPECT_EQ(Linha(f.UpdateData, 2), (QStringList{"FOTO", "<Não Modificado>", "(Binário)"}));
}

TEST_F(ReconcileErrorTest, CalculatedFieldsAreLeftOut) {
  TClientDataSet calc;
  calc.SetName("cdsCalc");
  calc.FieldDefs().Add("CODIGO", ftInteger);
  calc.CreateField("CODIGO", ftInteger);
  calc.CreateCalcField("DOBRO", ftInteger);
  calc.CreateDataSet();
  calc.Append();
  calc.FieldByName("CODIGO")->SetAsInteger(5);
  calc.Post();
  TDataPacket::TRow r;
  r.Status = usInserted;
  // One value is enough: the calculated field has no place in the packet, so counting it would
  // shift or overrun the values.
  r.Values = {5};
  calc.SetPacketRowContext(&r);
  TReconcileErrorForm f(&calc, ukInsert, &erro);
  ASSERT_EQ(f.DataFields().size(), 1u);
  EXPECT_EQ(f.DataFields()[0].Field->FieldName(), "CODIGO");
  // The fixture detaches only its own dataset, and r is destroyed before calc.
  calc.SetPacketRowContext(nullptr);
}

TEST_F(ReconcileErrorTest, NoDatasetBuildsNothing) {
  TReconcileErrorForm f(nullptr, ukModify, &erro);
  EXPECT_TRUE(f.DataFields().empty());
  // Not even the field name column is created.
  EXPECT_EQ(f.UpdateData->columnCount(), 0);
}

TEST_F(ReconcileErrorTest, OkSkipsCancelAborts) {
  Rejeitado(usModified, {1, "Novo", QByteArray("abc")}, {1, "Velho", QByteArray("abc")}, {});
  AoAbrirForm([](TReconcileErrorForm* f) { f->OK->click(); });
  EXPECT_EQ(TrataErroReconciliacao(ds, ukModify, erro), raSkip);
  AoAbrirForm([](TReconcileErrorForm* f) { f->Cancel->click(); });
  EXPECT_EQ(TrataErroReconciliacao(ds, ukModify, erro), raAbort);
  // Closing the window by its frame counts as Cancel, so a record is not skipped by accident.
  AoAbrirForm([](TReconcileErrorForm* f) { f->close(); });
  EXPECT_EQ(TrataErroReconciliacao(ds, ukModify, erro), raAbort);
}

TEST_F(ReconcileErrorTest, SkippedRecordStaysInTheChangeLog) {
  ds.First();
  ds.Edit();
  ds.FieldByName("NOME")->SetAsString("Novo");
  ds.Post();
  ASSERT_EQ(ds.ChangeCount(), 1);
  ds.OnReconcileError = [](TClientDataSet& d, EReconcileError& e, TUpdateKind k, TReconcileAction& a) {
    a = TrataErroReconciliacao(d, k, e);
  };
  // The delta plays the server's answer: adding an error message to its only row marks that row as
  // refused.
  TDataPacket resposta = ds.Delta();
  ASSERT_EQ(resposta.Rows.size(), 1u);
  resposta.Rows[0].ErrorMessage = "Registro alterado por outro usuário";
  resposta.Rows[0].CurValues = {QVariant(), "Outro", QVariant()};
  QStringList visto;
  // The captures by reference hold because the action runs inside Reconcile, while visto is still
  // in scope.
  AoAbrirForm([&](TReconcileErrorForm* f) {
    for (int l = 0; l < f->UpdateData->rowCount(); ++l) visto << Linha(f->UpdateData, l).join("|");
    f->OK->click();
  });
  // False because the record is still pending: skipping keeps both the edit and its entry in the
  // change log.
  EXPECT_FALSE(ds.Reconcile(resposta));
  EXPECT_EQ(visto, QStringList{"NOME|Novo|Outro|Velho"});
  EXPECT_EQ(ds.ChangeCount(), 1);
  EXPECT_EQ(ds.FieldByName("NOME")->AsString(), "Novo");
}

}  // namespace
