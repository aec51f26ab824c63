// The billing client module: the duplicate CPF check that lets a customer and a supplier share a
// CPF, and the user right behind it.
#include "billing/dmFaturamento.h"

#include "core/Aplicacao.h"
#include "core/SQLDataSetQuarn.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/ui/Dialogs.h"

// Decides whether a CPF is already taken, showing a warning that names the holders it finds. The
// longer ExisteCPFCNPJ applies the shared-CPF rule only when the caller asks for it, the user has
// the right and the record is a customer or a supplier; otherwise the shorter overload decides.
// The queries here share sdsAux, so each one closes it before another can use it.
bool TdmFaturamento::GetPermiteDuplicidadeCadastroCpf() {
  try {
    sdsAux->Close();
    sdsAux->SetCommandText(
        QStringLiteral("select count(*) from GER_FUNCAO_USUARIO where FUNCAO = 1018 and USUARIO = :Usuario"));
    sdsAux->Params().Clear();
    sdsAux->Params().CreateParam(ftInteger, QStringLiteral("Usuario")).SetAsInteger(Aplicacao ? Aplicacao->Usuario() : 0);
    sdsAux->Open();
    const bool tem = !sdsAux->IsEmpty() && sdsAux->Fields()[0]->AsInteger() > 0;
    sdsAux->Close();
    return tem;
  } catch (const std::exception&) {
    // A failed query counts as not having the right, so the ordinary check applies.
    sdsAux->Close();
    return false;
  }
}

// Only the first letter counts, in either case; an empty text is neither kind.
bool TdmFaturamento::GetClienteFornecedor(const QString& ACliFor) {
  if (ACliFor.isEmpty()) return false;
  const QChar c = ACliFor.at(0).toUpper();
  return c == u'C' || c == u'F';
}

bool TdmFaturamento::ExisteCPFCNPJ(const QString& sPfCodigo, const QString& sPfTipoPessoa, const QString& sPfCliFor,
                                   bool bPEhDPA, int iPfCliente) {
  // The caller's flag is tested first, so the query on the user's right is skipped when the flag
  // is off.
  if (!bPEhDPA || !GetPermiteDuplicidadeCadastroCpf() || !GetClienteFornecedor(sPfCliFor))
    return ExisteCPFCNPJ(sPfCodigo, sPfTipoPessoa, iPfCliente);
  if (sPfCodigo.trimmed().isEmpty()) return false;
  // The holders other than the customer being edited.
  sdsAux->Close();
  sdsAux->SetCommandText(QStringLiteral(
      "select FCL.CLIENTE, FCL.NOME, FCL.CLIFOR from FAT_PESSOA_FISICA FPF join FAT_CLIENTE FCL on FCL.CLIENTE = "
      "FPF.CLIENTE where FPF.CPF = :Codigo and FCL.CLIFOR in ('C', 'F') and FCL.CLIENTE <> :Cliente order by "
      "FCL.CLIENTE"));
  sdsAux->Params().Clear();
  sdsAux->Params().CreateParam(ftString, QStringLiteral("Codigo")).SetAsString(sPfCodigo.trimmed());
  sdsAux->Params().CreateParam(ftInteger, QStringLiteral("Cliente")).SetAsInteger(iPfCliente);
  sdsAux->Open();
  struct TTitular {
    QString Cliente, Nome, CliFor;
  };
  // The rows are copied out so that sdsAux is closed before a message waits for the user.
  QList<TTitular> titulares;
  for (sdsAux->First(); !sdsAux->Eof(); sdsAux->Next())
    titulares << TTitular{sdsAux->Fields()[0]->AsString(), sdsAux->Fields()[1]->AsString(),
                          sdsAux->Fields()[2]->AsString().trimmed()};
  sdsAux->Close();
  if (titulares.isEmpty()) return false;
  if (titulares.size() == 1) {
    const TTitular& t = titulares.first();
    // A single holder of the other kind is allowed: with one supplier 'F' on the CPF, a customer
    // 'C' may use it too.
    if (t.CliFor != sPfCliFor.left(1)) return false;
    MessageDlg(QStringLiteral("CPF/CNPJ já cadastrado para o cliente ") + t.Cliente + QStringLiteral(" - ") + t.Nome +
                   QStringLiteral(" - ") + t.CliFor,
               mtWarning, mbOKOnly);
    return true;
  }
  // Two or more holders block the CPF whatever their kinds, since the customer and supplier places
  // may already be filled.
  QString texto = QStringLiteral("CPF/CNPJ já cadastrado para os clientes: \r\n\r\n");
  for (const TTitular& t : titulares) texto += t.Cliente + QStringLiteral(" - ") + t.Nome + QStringLiteral("\r\n");
  MessageDlg(texto, mtWarning, mbOKOnly);
  return true;
}
