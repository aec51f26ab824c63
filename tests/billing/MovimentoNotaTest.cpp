// The stored invoices edited row by row on embedded Firebird: the entry/exit date of a header
// against its document date, the closed accounting journal (unless the user holds function 121),
// the month of a consolidated invoice, the processing date on free-text transaction types for a
// user holding function 1011, the change audit of headers and lines under their keys, and a
// cash-desk contact that cannot go back to pending once an invoice was issued for it.
#include <gtest/gtest.h>

#include "billing/dmFaturamento.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/rtl/SysUtils.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

namespace {

class MovimentoNota : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    modulo = std::make_unique<TdmFaturamento>();
    dialogos->Clear();
    apl->SetDataProcessamento(DateTimeFromQDate(QDate(2027, 3, 10)));
    db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, UTILIZA_DESCLIVRE) values ('E21', 'S')");
    db->Exec("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, UTILIZA_DESCLIVRE) values ('V21', 'N')");
    Nota(100, "E21", "2027-03-10", "2027-03-10", "A");
    Nota(200, "V21", "2027-03-15", "2027-03-15", "F");
  }
  void TearDown() override {
    modulo.reset();
    FuncoesGeraisTeste::TearDown();
  }
  void Nota(int numero, const char* transacao, const char* documento, const char* entrada, const char* status) {
    db->Exec(
        "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, DTA_DOCUMENTO, DTA_ENTRADA_SAIDA, STATUS) values (1, 2, ?, '1', ?, 0, ?, ?, ?)",
        {numero, QLatin1String(transacao), QDate::fromString(QLatin1String(documento), Qt::ISODate),
         QDate::fromString(QLatin1String(entrada), Qt::ISODate), QLatin1String(status)});
  }
  TClientDataSet& Capa(int numero) {
    TClientDataSet& c = *modulo->Cds(QStringLiteral("cdsMovtoCapa"));
    c.Close();
    c.SetCommandText(QStringLiteral("select * from FAT_MOVIMENTO_CAPA where EMPRESA = 1 and REVENDA = 2 and "
                                    "NUMERO_NOTA_FISCAL = %1")
                         .arg(numero));
    c.Open();
    EXPECT_EQ(c.RecordCount(), 1);
    return c;
  }
  // Posts the header with the entry date given; the dialog shown ("" none).
  QString Entrada(TClientDataSet& c, const QDate& data) {
    dialogos->Clear();
    if (c.State() == dsBrowse) c.Edit();
    c.FieldByName("DTA_ENTRADA_SAIDA")->SetAsDateTime(DateTimeFromQDate(data));
    try {
      c.Post();
    } catch (const EAbort&) {
      EXPECT_NE(c.State(), dsBrowse);
      EXPECT_EQ(c.ChangeCount(), 0);
      return dialogos->Texts().join(QStringLiteral(" | "));
    }
    EXPECT_EQ(c.ChangeCount(), 0);
    return QStringLiteral("");
  }
  int Auditorias(const QString& tabela, const QString& chave) {
    return db
        ->Scalar(
            "select count(distinct LC.LOG_CADASTROS) from GER_LOG_CADASTROS LC join "
            "GER_LOG_CADASTROS_ITENS LI on LI.LOG_CADASTROS = LC.LOG_CADASTROS where LC.TABELA = ? and "
            "LC.TIPO_ALTERACAO = 'A' and LI.CONTEUDO_CHAVE = ?",
            {tabela, chave})
        .toInt();
  }
  std::unique_ptr<TdmFaturamento> modulo;
};

const char kAntesDocumento[] = "Data de entrada/saída não pode ser menor que a data do documento.";
const char kDiario[] = "[Erro 2358] Data de Entrada/Saída não pode ser menor que a data do diário contábil.";
const char kConsolidada[] =
    "Não é possível alterar o mês/ano da data de entrada/saída em uma nota fiscal já consolidada.";
const char kDataAtual[] = "Usuário não autorizado a dar entrada na nota com data diferente da data atual!";

}  // namespace

TEST_F(MovimentoNota, TheEntryDateOfAHeaderIsGuarded) {
  TClientDataSet& c = Capa(100);
  EXPECT_EQ(Entrada(c, QDate(2027, 3, 9)), QString::fromUtf8(kAntesDocumento));
  EXPECT_EQ(db->Scalar("select DTA_ENTRADA_SAIDA from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 100").toDate(),
            QDate(2027, 3, 10));
  // No journal row: any date after 30/12/1899 passes; the same day as the document too.
  EXPECT_EQ(Entrada(c, QDate(2027, 3, 12)), "");
  EXPECT_EQ(Auditorias("FAT_MOVIMENTO_CAPA", "1-2-100-1-E21-0"), 1);
  // A journal closed on 12/03: that day is refused, the next passes.
  db->Exec("insert into FAT_NUMERACAO_LIVROS (EMPRESA, REVENDA, DTA_LIVRO_DIARIO) values (1, 2, '2027-03-12 00:00')");
  EXPECT_EQ(Entrada(c, QDate(2027, 3, 12)), QString::fromUtf8(kDiario));
  c.Cancel();
  EXPECT_EQ(Entrada(c, QDate(2027, 3, 13)), "");
  // Function 121 is never tested against the journal.
  db->Exec("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, 121)");
  EXPECT_EQ(Entrada(c, QDate(2027, 3, 11)), "");
}

// The exemption from the journal is the general module's permission: user 0 holds every function.
TEST_F(MovimentoNota, UserZeroIsNotHeldToTheJournal) {
  db->Exec("insert into FAT_NUMERACAO_LIVROS (EMPRESA, REVENDA, DTA_LIVRO_DIARIO) values (1, 2, '2027-03-12 00:00')");
  TClientDataSet& c = Capa(100);
  EXPECT_EQ(Entrada(c, QDate(2027, 3, 11)), QString::fromUtf8(kDiario));
  c.Cancel();
  apl->SetUsuario(0);
  EXPECT_EQ(Entrada(c, QDate(2027, 3, 11)), "");
  EXPECT_EQ(db->Scalar("select DTA_ENTRADA_SAIDA from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 100").toDate(),
            QDate(2027, 3, 11));
}

TEST_F(MovimentoNota, AConsolidatedInvoiceKeepsItsMonth) {
  TClientDataSet& c = Capa(200);
  c.Edit();
  EXPECT_EQ(DateTimeToQDate(modulo->DataEntradaSaida), QDate(2027, 3, 15));
  EXPECT_EQ(Entrada(c, QDate(2027, 4, 1)), QString::fromUtf8(kConsolidada));
  EXPECT_EQ(Entrada(c, QDate(2028, 3, 15)), QString::fromUtf8(kConsolidada));
  EXPECT_EQ(Entrada(c, QDate(2027, 3, 31)), "");
}

TEST_F(MovimentoNota, FreeTextTypesKeepTheProcessingDateForFunction1011) {
  db->Exec("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, 1011)");
  apl->SetDataProcessamento(DateTimeFromQDate(QDate(2027, 4, 10)));
  TClientDataSet& c = Capa(100);
  EXPECT_EQ(Entrada(c, QDate(2027, 4, 9)), QString::fromUtf8(kDataAtual));
  EXPECT_EQ(dialogos->LastCall().Type, mtInformation);
  c.Cancel();
  EXPECT_EQ(Entrada(c, QDate(2027, 4, 10)), "");
  // Another transaction type: no such test.
  TClientDataSet& v = Capa(200);
  EXPECT_EQ(Entrada(v, QDate(2027, 3, 20)), "");
}

TEST_F(MovimentoNota, LinesAreAuditedUnderTheHeadersKeyAndTheirOrder) {
  db->Exec(
      "insert into FAT_MOVIMENTO_DESC_LIVRE (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
      "TIPO_TRANSACAO, CONTADOR, ORDEM, CODIGO_ITEM, QUANTIDADE) values (1, 2, 100, '1', 'E21', 0, 3, 'X1', 1)");
  TClientDataSet& l = *modulo->Cds(QStringLiteral("cdsMovtoNotaDLivre"));
  l.Close();
  for (const char* p : {"EMPRESA", "REVENDA"}) {
    TParam* prm = l.Params().FindParam(QLatin1String(p));
    if (!prm) prm = &l.Params().CreateParam(ftInteger, QLatin1String(p));
    prm->SetAsInteger(p[0] == 'E' ? 1 : 2);
  }
  l.Open();
  ASSERT_EQ(l.RecordCount(), 1);
  l.Edit();
  l.FieldByName("QUANTIDADE")->SetAsFloat(2);
  l.Post();
  EXPECT_EQ(l.ChangeCount(), 0);
  EXPECT_EQ(db->Scalar("select QUANTIDADE from FAT_MOVIMENTO_DESC_LIVRE where ORDEM = 3").toDouble(), 2.0);
  EXPECT_EQ(Auditorias("FAT_MOVIMENTO_DESC_LIVRE", "1-2-100-1-E21-0-3"), 1);
  // Deletions are not audited.
  l.Delete();
  EXPECT_EQ(db->Count("FAT_MOVIMENTO_DESC_LIVRE"), 0);
  EXPECT_EQ(db->Count("GER_LOG_CADASTROS", "TABELA = 'FAT_MOVIMENTO_DESC_LIVRE' and TIPO_ALTERACAO = 'E'"), 0);
}

TEST_F(MovimentoNota, ACashDeskContactWithAnIssuedInvoiceCannotChange) {
  db->Exec(
      "insert into FAT_FRENTE_CAIXA (EMPRESA, REVENDA, CONTATO, ORIGEM, TIPO_OS, SITUACAO) values (1, 2, 55, "
      "'OFI', 'A', 'F')");
  db->Exec(
      "update FAT_MOVIMENTO_CAPA set CONTATO = 55, TIPO_OS = 'A', SERIE_NOTA_FISCAL = 'DL' where "
      "NUMERO_NOTA_FISCAL = 200");
  auto abre = [this](const char* nome) -> TClientDataSet& {
    TClientDataSet& c = *modulo->Cds(QLatin1String(nome));
    c.Close();
    c.SetCommandText(QStringLiteral("select * from FAT_FRENTE_CAIXA where EMPRESA = 1 and REVENDA = 2"));
    c.Open();
    return c;
  };
  abre("cdsContatosFC");
  TClientDataSet& fcx = abre("cdsContatosFCX");
  // Only a "DL" invoice: the change is written.
  fcx.Edit();
  fcx.FieldByName("SITUACAO")->SetAsString("P");
  fcx.Post();
  EXPECT_EQ(db->Scalar("select SITUACAO from FAT_FRENTE_CAIXA where CONTATO = 55").toString(), "P");
  EXPECT_TRUE(dialogos->Texts().isEmpty());
  // An issued invoice of another series: the edit is discarded and the user told on two lines.
  db->Exec("update FAT_MOVIMENTO_CAPA set SERIE_NOTA_FISCAL = '1' where NUMERO_NOTA_FISCAL = 200");
  fcx.Edit();
  fcx.FieldByName("SITUACAO")->SetAsString("F");
  EXPECT_THROW(fcx.Post(), EAbort);
  EXPECT_EQ(fcx.State(), dsBrowse);
  EXPECT_EQ(fcx.FieldByName("SITUACAO")->AsString(), "P");
  EXPECT_EQ(fcx.ChangeCount(), 0);
  EXPECT_EQ(dialogos->LastCall().Text,
            QString::fromUtf8("[Erro 2490] Já existe nota fiscal emitida para este contato.\r\n Não será possível "
                              "alterar sua Situação para Pendente."));
  EXPECT_EQ(db->Scalar("select SITUACAO from FAT_FRENTE_CAIXA where CONTATO = 55").toString(), "P");
  // Invoices of another service type do not count; for a contact of type "X" every type counts.
  db->Exec("update FAT_MOVIMENTO_CAPA set TIPO_OS = 'B' where NUMERO_NOTA_FISCAL = 200");
  fcx.Edit();
  fcx.FieldByName("SITUACAO")->SetAsString("F");
  fcx.Post();
  EXPECT_EQ(db->Scalar("select SITUACAO from FAT_FRENTE_CAIXA where CONTATO = 55").toString(), "F");
  db->Exec("update FAT_FRENTE_CAIXA set TIPO_OS = 'X' where CONTATO = 55");
  abre("cdsContatosFC");
  TClientDataSet& x = abre("cdsContatosFCX");
  x.Edit();
  x.FieldByName("SITUACAO")->SetAsString("P");
  EXPECT_THROW(x.Post(), EAbort);
  EXPECT_EQ(db->Scalar("select SITUACAO from FAT_FRENTE_CAIXA where CONTATO = 55").toString(), "F");
}
