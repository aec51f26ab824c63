// The billing client module: the rules of the stored invoices edited row by row — the
// entry/exit date of a header against its document date, the closed accounting journal, the
// month of a consolidated invoice and the processing date of free-text transaction types; the
// change audit of headers and lines under their keys; and the change of a cash-desk contact
// for which invoices were already issued.
#include "billing/dmFaturamento.h"
#include "core/Aplicacao.h"
#include "core/SQLDataSetQuarn.h"
#include "general/dmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"

namespace {

// The message is shown before EAbort is thrown, and the exception is what stops the running Post.
// Since the function does not return, callers need no return after it.
[[noreturn]] void RecusaMovimento(const QString& texto, TMsgDlgType tipo) {
  MessageDlg(texto, tipo, mbOKOnly);
  throw EAbort();
}

// A missing column and a null both give 0, the zero date, so they count as earlier than a real
// date in the comparisons below.
TDateTime DataMovimento(TDataSet& d, const char* campo) {
  TField* f = d.FindField(QString::fromLatin1(campo));
  return f && !f->IsNull() ? f->AsDateTime() : 0;
}

QString TextoMovimento(TDataSet& d, const char* campo) {
  TField* f = d.FindField(QString::fromLatin1(campo));
  return f && !f->IsNull() ? f->AsString().trimmed() : QString();
}

// An absent or null field gives an invalid QVariant, which ValorRateio binds as a null parameter.
QVariant ValorMovimento(TDataSet& d, const char* campo) {
  TField* f = d.FindField(QString::fromLatin1(campo));
  return f && !f->IsNull() ? f->Value() : QVariant();
}

// These columns identify one invoice header; LigaRegrasMovimento appends ORDEM to them for the
// line tables.
QStringList ChaveCapaMovimento() {
  return {QStringLiteral("EMPRESA"),           QStringLiteral("REVENDA"),        QStringLiteral("NUMERO_NOTA_FISCAL"),
          QStringLiteral("SERIE_NOTA_FISCAL"), QStringLiteral("TIPO_TRANSACAO"), QStringLiteral("CONTADOR")};
}

}  // namespace

bool TdmFaturamento::UsuarioTemFuncaoFaturamento(int Usuario, int Funcao) {
  return ValorRateio(QStringLiteral("select count(*) from GER_FUNCAO_USUARIO where USUARIO = :V0 and FUNCAO = :V1"),
                     {Usuario, Funcao})
             .toInt() > 0;
}

// Keeps the date as it stood when editing began, because at BeforePost the field already holds the
// new one and the month could no longer be compared.
void TdmFaturamento::cdsMovtoCapaAfterEdit(TDataSet& DataSet) {
  DataEntradaSaida = DataMovimento(DataSet, "DTA_ENTRADA_SAIDA");
}

void TdmFaturamento::cdsMovtoCapaBeforePost(TDataSet& DataSet) {
  const TDateTime entrada = DataMovimento(DataSet, "DTA_ENTRADA_SAIDA");
  const QDate diaEntrada = DateTimeToQDate(entrada);
  // Only calendar days are compared: with a document stamped 15:00 on 10 March, an entry at 08:00
  // on the same day is accepted.
  if (diaEntrada < DateTimeToQDate(DataMovimento(DataSet, "DTA_DOCUMENTO")))
    RecusaMovimento(QStringLiteral("Data de entrada/saída não pode ser menor que a data do documento."), mtError);

  const int usuario = Aplicacao ? Aplicacao->Usuario() : 0;
  // The journal exemption is the general module's permission (user 0 holds every function);
  // without that module nobody is exempt.
  if (!(dmGeral && dmGeral->PermissaoFuncao(usuario, 121))) {
    // No journal row, or no date: the zero date, so any later date passes.
    const QVariant diario = ValorRateio(
        QStringLiteral("select DTA_LIVRO_DIARIO from FAT_NUMERACAO_LIVROS where EMPRESA = :V0 and REVENDA = :V1"),
        {ValorMovimento(DataSet, "EMPRESA"), ValorMovimento(DataSet, "REVENDA")});
    const TDateTime fechamento = diario.isValid() ? DateTimeFromQDateTime(diario.toDateTime()) : 0;
    // The entry must be strictly later, so a date equal to the journal's is refused. Without a
    // journal row a missing entry date is refused too, since 0 > 0 is false.
    if (!(entrada > fechamento))
      RecusaMovimento(
          QStringLiteral("[Erro 2358] Data de Entrada/Saída não pode ser menor que a data do diário contábil."),
          mtError);
  }

  // In a consolidated invoice the day may move only inside its month: 3 May to 28 May passes, 31
  // May to 1 June fails on the month, and the same month of another year fails on the year.
  if (TextoMovimento(DataSet, "STATUS") == QLatin1String("F")) {
    const QDate antes = DateTimeToQDate(DataEntradaSaida);
    if (diaEntrada.month() != antes.month() || diaEntrada.year() != antes.year())
      RecusaMovimento(QStringLiteral("Não é possível alterar o mês/ano da data de entrada/saída em uma nota fiscal "
                                     "já consolidada."),
                      mtError);
  }

  QString descLivre = ValorRateio(QStringLiteral("select UTILIZA_DESCLIVRE from FAT_TIPO_TRANSACAO where "
                                                 "TIPO_TRANSACAO = :V0"),
                                  {TextoMovimento(DataSet, "TIPO_TRANSACAO")})
                          .toString()
                          .trimmed();
  if (descLivre.isEmpty()) descLivre = QStringLiteral("N");
  // Function 1011 restricts its holder, whereas function 121 above exempts. The free-text test
  // comes first, which spares the permission query for other types. Only an entry earlier than the
  // processing date is refused.
  if (descLivre == QLatin1String("S") && usuario > 0 && UsuarioTemFuncaoFaturamento(usuario, 1011) && Aplicacao &&
      Aplicacao->DataProcessamento() > entrada)
    RecusaMovimento(QStringLiteral("Usuário não autorizado a dar entrada na nota com data diferente da data atual!"),
                    mtInformation);

  // The audit comes after every check, so a refused post does not reach it.
  AuditaPost(DataSet, QStringLiteral("FAT_MOVIMENTO_CAPA"), ChaveCapaMovimento());
}

void TdmFaturamento::cdsContatosFCXBeforePost(TDataSet& DataSet) {
  TClientDataSet* contatos = Cds(QStringLiteral("cdsContatosFC"));
  // The contact is read from cdsContatosFC, not from the dataset being posted; without a current
  // row there is nothing to check and the post goes on.
  if (!contatos || !contatos->Active() || contatos->IsEmpty()) return;
  const int empresa = Aplicacao ? Aplicacao->Empresa() : 0;
  const int revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  const QVariant contato = ValorMovimento(*contatos, "CONTATO");
  const QString tipoOS = TextoMovimento(*contatos, "TIPO_OS");
  QString sql = QStringLiteral(
      "select first 1 NUMERO_NOTA_FISCAL from FAT_MOVIMENTO_CAPA where CONTATO = :V0 and EMPRESA = :V1 and REVENDA = "
      ":V2 and STATUS = 'F' and SERIE_NOTA_FISCAL <> 'DL'");
  QVariantList valores{contato, empresa, revenda};
  // Type X looks for invoices of any order type; another type adds :V3, matching its index in
  // valores after the three fixed values.
  if (tipoOS != QLatin1String("X")) {
    sql += QStringLiteral(" and TIPO_OS = :V3");
    valores << tipoOS;
  }
  if (ValorRateio(sql, valores).isValid()) {
    // The contact's changes are discarded before the user is told.
    DataSet.Cancel();
    RecusaMovimento(QStringLiteral("[Erro 2490] Já existe nota fiscal emitida para este contato.\r\n Não será "
                                   "possível alterar sua Situação para Pendente."),
                    mtError);
  }
  // Only Oracle holds the cash desk's lock on the contact's row.
  if (Aplicacao && Aplicacao->BancoDados().toUpper() == QLatin1String("ORACLE")) {
    // With "nowait" Oracle raises an error at once if another session holds the row, instead of
    // waiting. The value read is not used; only success or failure matters.
    try {
      ValorRateio(QStringLiteral("select SITUACAO from FAT_FRENTE_CAIXA where EMPRESA = :V0 and REVENDA = :V1 and "
                                 "CONTATO = :V2 and ORIGEM = :V3 and TIPO_OS = :V4 for update nowait"),
                  {empresa, revenda, contato, ValorMovimento(*contatos, "ORIGEM"), tipoOS});
    } catch (const EAbort&) {
      // EAbort has to be caught first and passed on, or the handler below would replace it with
      // the lock message.
      throw;
    } catch (const std::exception&) {
      // When Open throws, ValorRateio does not reach its own final Close, so the shared dataset is
      // closed here.
      sdsAux->Close();
      RecusaMovimento(QStringLiteral("O contato está bloqueado pelo Frente de Caixa, favor fechar o frente de caixa "
                                     "antes de alterar a situação do contato."),
                      mtError);
    }
  }
}

void TdmFaturamento::LigaRegrasMovimento() {
  for (const char* nome : {"cdsMovtoCapa", "cdsMovtoCapaaux"})
    if (TClientDataSet* c = Cds(QLatin1String(nome))) {
      c->AfterEdit = [this](TDataSet& d) { cdsMovtoCapaAfterEdit(d); };
      c->BeforePost = [this](TDataSet& d) { cdsMovtoCapaBeforePost(d); };
    }
  const struct {
    const char* Nome;
    const char* Tabela;
  } linhas[] = {{"cdsMovtoNotaDLivre", "FAT_MOVIMENTO_DESC_LIVRE"},
                {"cdsMovtoNotaItem", "FAT_MOVIMENTO_ITEM"},
                {"cdsMovtoNotaServico", "FAT_MOVIMENTO_SERVICO"},
                {"cdsMovtoNotaVeiculo", "FAT_MOVIMENTO_VEICULO"}};
  for (const auto& l : linhas)
    if (TClientDataSet* c = Cds(QLatin1String(l.Nome))) {
      const QString tabela = QLatin1String(l.Tabela);
      // The table name is captured by value because the handler runs after this method and its
      // local array are gone.
      c->BeforePost = [this, tabela](TDataSet& d) {
        AuditaPost(d, tabela, ChaveCapaMovimento() << QStringLiteral("ORDEM"));
      };
    }
  if (TClientDataSet* c = Cds(QStringLiteral("cdsContatosFCX")))
    c->BeforePost = [this](TDataSet& d) { cdsContatosFCXBeforePost(d); };
}
