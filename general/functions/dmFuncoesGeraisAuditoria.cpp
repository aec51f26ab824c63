// Change audit of register tables (GER_LOG_CADASTROS and GER_LOG_CADASTROS_ITENS) and the error
// log (GER_LOG_ERRO), on the shared connection with bound values.
#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeral.h"
#include "general/functions/dmFuncoesGerais.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "util/QelUtils.h"

// Writes who changed what in the register tables, and the errors reported by the program, to log
// tables. GravaLogAlteracaoBeforePost and GravaLogAlteracaoAfterDelete take the table name and key
// text from the dataset's aggregates and hand them to GravaLogAlteracao. That method compares old
// and new field values, then writes one header row and one item row per changed field under the
// same number. A change that can't be logged raises EGravaLogAlteracao, while GravaLogErro reports
// failure by returning false.
Q_DECLARE_LOGGING_CATEGORY(lcFuncoesGerais)

namespace {

// Longest text, in characters, that an audited value may have; a field whose old or new text is
// longer is left out, not cut.
constexpr int kTamanhoMaximoValor = 400;

// Null and invalid values both become an empty text, so a change between null and an empty string
// counts as no change.
QString TextoValor(const QVariant& v, const TField& f) {
  if (!v.isValid() || v.isNull()) return QString();
  return TField::ValueToString(v, f.DataType());
}

// Runs one statement of the audit on the shared connection; raises with the driver's text.
void ExecutaAuditoria(const QString& sql, const QVariantList& valores) {
  QSqlQuery q(dmConexao->SQLConnection->Database());
  // The lambda runs only when prepare succeeded, so lastError() belongs to whichever of the two
  // steps failed.
  if (!q.prepare(sql) || [&] {
        for (const QVariant& v : valores) q.addBindValue(v);
        return !q.exec();
      }())
    throw EGravaLogAlteracao(QStringLiteral("Não foi possível gravar o log de alteração do cadastro: ") +
                             q.lastError().text());
}

// Blank text becomes a null that still carries the string type; other text is passed on with its
// spaces.
QVariant TextoOuNulo(const QString& t) { return t.trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : t; }

// The key text of a dataset that carries its audit metadata in its aggregates (the first
// aggregate's name is the table; one named "CHAVE:F1;F2;..." lists the key fields).
QString ChaveAgregados(TClientDataSet& cds) {
  QString chave;
  for (int i = 0; i < cds.Aggregates().Count(); ++i) {
    const QString nome = cds.Aggregates()[i].AggregateName;
    if (!nome.contains(QLatin1String("CHAVE:"))) continue;
    const QString campos = ExtraiCampo(nome, 2, QLatin1Char(':'));
    // Pieces are numbered from 1 and the first empty one ends the list. For
    // "CHAVE:EMPRESA;REVENDA" with values 1 and 3 the key text is "1-3".
    for (int n = 1;; ++n) {
      const QString campo = ExtraiCampo(campos, n, QLatin1Char(';')).trimmed();
      if (campo.isEmpty()) break;
      if (!chave.isEmpty()) chave += QLatin1Char('-');
      chave += cds.FieldByName(campo)->AsString();
    }
  }
  return chave;
}

}  // namespace

void TdmFuncoesGerais::GravaLogAlteracao(TDataSet& DataSet, const QString& sPfTabela, const QString& sPfChave,
                                         const QString& sPfTipo, int pEmpresa, int pRevenda) {
  if (!dmConexao || !dmConexao->SQLConnection)
    throw EGravaLogAlteracao(QStringLiteral("Sem conexão com o banco de dados."));
  // -1 means the current company or branch, and 0 is stored when there is no application object.
  if (pEmpresa == -1) pEmpresa = Aplicacao ? Aplicacao->Empresa() : 0;
  if (pRevenda == -1) pRevenda = Aplicacao ? Aplicacao->Revenda() : 0;

  // The items of the change, found before anything is written.
  struct TItem {
    QString Campo, Anterior, Atual;
  };
  QList<TItem> itens;
  // Set once an item has been accepted; it matters only for inserts, where it limits the log to
  // one field.
  bool primeiro = false;
  for (TField* f : DataSet.Fields()) {
    if (f->FieldKind() != fkData) continue;
    QString anterior = TextoValor(f->OldValue(), *f);
    // NewValue is read only while the record is being edited or inserted; in other states the
    // current value stands in for it.
    QString atual =
        TextoValor(DataSet.State() == dsEdit || DataSet.State() == dsInsert ? f->NewValue() : f->Value(), *f);
    if (sPfTipo == QLatin1String("E")) {
      // Without an old value, the deleted content is taken from the field's current text.
      if (!f->OldValue().isValid()) anterior = f->AsString();
      atual.clear();
    }
    if (sPfTipo == QLatin1String("I")) {
      anterior.clear();
      // An insert is logged by a single field rather than by the whole record. For OFI_ATENDIMENTO
      // it is DEPARTAMENTO; for other tables it is the first field with a value. With fields A
      // empty, B = 7 and C = 9, A is skipped as equal, B is logged, and C is cleared and skipped.
      if (sPfTabela == QLatin1String("OFI_ATENDIMENTO")) {
        if (f->FieldName() != QLatin1String("DEPARTAMENTO")) atual.clear();
      } else if (primeiro) {
        atual.clear();
      }
    }
    // This must come before primeiro is set, so that an empty or overlong field doesn't use up the
    // one item of an insert.
    if (anterior.size() > kTamanhoMaximoValor || atual.size() > kTamanhoMaximoValor || anterior == atual) continue;
    primeiro = true;
    itens.append({f->FieldName(), anterior, atual});
  }
  // Nothing changed, so no number is drawn and no transaction is opened.
  if (itens.isEmpty()) return;

  // The header and its items are written together: in the caller's transaction when there is
  // one, else in one of their own.
  const bool propria = !dmConexao->EmTransacao();
  if (propria && !dmConexao->IniciaTransacao())
    throw EGravaLogAlteracao(QStringLiteral("Não foi possível iniciar a transação do log de alteração: ") +
                             dmConexao->GetMensagemErro());
  try {
    // Drawn after the transaction is open; the number links the header to its items. Without
    // dmGeral it stays -1 and the check below raises.
    const int numero =
        dmGeral ? dmGeral->BuscaProximoNumeroTran(dmConexao->SQLConnection, 1, 1, QStringLiteral("GER_LOG_CADASTROS"),
                                                  QStringLiteral("LOG_CADASTROS"), 1)
                : -1;
    if (numero <= 0)
      throw EGravaLogAlteracao(QStringLiteral("Não foi possível numerar o log de alteração do cadastro."));
    const TDateTime quando = dmGeral ? dmGeral->DataHoraBD(false, true) : Now();
    ExecutaAuditoria(QStringLiteral("insert into GER_LOG_CADASTROS (LOG_CADASTROS, EMPRESA, REVENDA, USUARIO, "
                                    "DTA_ALTERACAO, TIPO_ALTERACAO, TABELA) values (?, ?, ?, ?, ?, ?, ?)"),
                     {numero, pEmpresa, pRevenda, Aplicacao ? Aplicacao->Usuario() : 0, DateTimeToQDateTime(quando),
                      sPfTipo, sPfTabela});
    for (const TItem& i : itens)
      ExecutaAuditoria(QStringLiteral("insert into GER_LOG_CADASTROS_ITENS (LOG_CADASTROS, CAMPO, VALOR_ANTERIOR, "
                                      "VALOR_ATUAL, CONTEUDO_CHAVE) values (?, ?, ?, ?, ?)"),
                       {numero, i.Campo, i.Anterior, i.Atual, sPfChave});
    if (propria && !dmConexao->ComitaTransacao())
      throw EGravaLogAlteracao(QStringLiteral("Não foi possível gravar o log de alteração do cadastro: ") +
                               dmConexao->GetMensagemErro());
  } catch (const std::exception& e) {
    // Only a transaction opened here is rolled back; the caller's is left for the caller to end.
    if (propria && dmConexao->EmTransacao()) dmConexao->RollbackTransacao();
    qCWarning(lcFuncoesGerais) << "audit of" << sPfTabela << "not written:" << e.what();
    // An exception already of the audit's type goes on unchanged, so its message doesn't get the
    // prefix twice.
    if (dynamic_cast<const EGravaLogAlteracao*>(&e)) throw;
    throw EGravaLogAlteracao(QStringLiteral("Não foi possível gravar o log de alteração do cadastro: ") +
                             QString::fromUtf8(e.what()));
  }
}

void TdmFuncoesGerais::GravaLogAlteracaoBeforePost(TDataSet& DataSet) {
  // The cast is to a reference, so a dataset of another class raises std::bad_cast.
  auto& cds = dynamic_cast<TClientDataSet&>(DataSet);
  QString tipo;
  if (cds.State() == dsEdit)
    tipo = QStringLiteral("A");
  else if (cds.State() == dsInsert)
    tipo = QStringLiteral("I");
  else
    return;
  const QString chave = ChaveAgregados(cds);
  // An empty or absent first aggregate name means that the dataset isn't audited.
  if (cds.Aggregates().Count() > 0 && !cds.Aggregates()[0].AggregateName.isEmpty())
    GravaLogAlteracao(cds, cds.Aggregates()[0].AggregateName, chave, tipo, -1, -1);
}

void TdmFuncoesGerais::GravaLogAlteracaoAfterDelete(TDataSet& DataSet) {
  auto& cds = dynamic_cast<TClientDataSet&>(DataSet);
  // Goes on only when the dataset is back in browse state, and logs with type "E".
  if (cds.State() != dsBrowse) return;
  const QString chave = ChaveAgregados(cds);
  if (cds.Aggregates().Count() > 0 && !cds.Aggregates()[0].AggregateName.isEmpty())
    GravaLogAlteracao(cds, cds.Aggregates()[0].AggregateName, chave, QStringLiteral("E"), -1, -1);
}

bool TdmFuncoesGerais::GravaLogErro(int PUsuario, const QString& PFormulario, const QString& PEMessage,
                                    const QString& PSQL, const QString& PMensagem, int PEmpresa, int PRevenda,
                                    const QString& pQuarnKovo) {
  if (!dmConexao || !dmConexao->SQLConnection) return false;
  // Company and branch are stored as a pair: with company 1 and branch 0, both columns become
  // null.
  const bool semRevenda = PEmpresa < 1 || PRevenda < 1;
  const QVariant nulo(QMetaType(QMetaType::Int));
  const TDateTime quando = Aplicacao ? Aplicacao->DataHora(false, true) : Now();
  QSqlQuery q(dmConexao->SQLConnection->Database());
  if (!q.prepare(QStringLiteral("insert into GER_LOG_ERRO (USUARIO, DTA_ERRO, FORMULARIO, EMESSAGE, SQL, MENSAGEM, "
                                "EMPRESA, REVENDA, QUARN_KOVO) values (?, ?, ?, ?, ?, ?, ?, ?, ?)")))
    return false;
  // The values follow the column order of the insert. Texts are cut to 100, 4000, 4000 and 500
  // characters before binding, and blank ones become null, except the last value, which is bound
  // as it is.
  for (const QVariant& v :
       QVariantList{PUsuario, DateTimeToQDateTime(quando), TextoOuNulo(PFormulario.left(100)),
                    TextoOuNulo(PEMessage.left(4000)), TextoOuNulo(PSQL.left(4000)), TextoOuNulo(PMensagem.left(500)),
                    semRevenda ? nulo : QVariant(PEmpresa), semRevenda ? nulo : QVariant(PRevenda), pQuarnKovo.left(1)})
    q.addBindValue(v);
  if (!q.exec()) {
    // The failure goes to the program's log and no exception is raised, so the code reporting an
    // error isn't interrupted by a second one.
    qCWarning(lcFuncoesGerais) << "error log not written:" << q.lastError().text();
    return false;
  }
  return true;
}
