// Company/dealership filters by the user's menu rights, the small permission lookups and the
// publishing of a user's saved grid query to other users.
#include <QLoggingCategory>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeralServer.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "general/functions/dmFuncoesGeraisServerSQL.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/numeracao/Numeracao.h"
#include "util/MontaSQL.h"

// Builds SQL text from company and dealership lists, cuts such lists down to what a user's menu
// rights allow, and copies one saved grid query to other users. The rights questions meet in
// PermissaoTemMenu, which looks for a matching GER_USUARIO_MENU row, while the company, dealership
// and user of the session come from the global Aplicacao. The copying writes through a shared
// dataset inside one transaction, its own or the caller's, and turns every std::exception into
// false. The other methods catch nothing, so conversion and database errors reach their callers.
Q_LOGGING_CATEGORY(lcFuncoesGeraisPermissao, "quarn.general.functions.permission")

namespace {

// Without an Aplicacao object the three session helpers answer 0 instead of failing, and the
// lookups below then run with 0 as the key value.
int PermissaoEmpresaSessao() { return Aplicacao ? Aplicacao->Empresa() : 0; }
int PermissaoRevendaSessao() { return Aplicacao ? Aplicacao->Revenda() : 0; }
int PermissaoUsuarioSessao() { return Aplicacao ? Aplicacao->Usuario() : 0; }

// The condition is appended to the SQL text, so callers pass constant text with "?" marks. The
// values must follow the marks: user, menu, then those of the condition. One row is enough for a
// yes, hence "first 1".
bool PermissaoTemMenu(const QString& condicao, const QVariantList& valores) {
  return !FuncoesGeraisSQL::PrimeiraLinha(
              QStringLiteral("select first 1 1 from GER_USUARIO_MENU where USUARIO = ? and MENU = ? and ") + condicao,
              valores)
              .isEmpty();
}

// A company or dealership number of a list item as it goes into the SQL text: digits only (blanks
// around them allowed); an empty part stays empty. Anything else is refused, naming the item.
QString NumeroDoItem(const QString& Parte, const QString& Item) {
  // The range is compared by hand because QChar::isDigit would also accept the digits of other
  // scripts. The text is later joined into the SQL without binding, so this check decides what can
  // get there.
  for (QChar c : Parte)
    if (!((c >= u'0' && c <= u'9') || c == u' '))
      throw EConvertError(
          QStringLiteral("Item inválido na lista de empresas e revendas: \"%1\" (só números são aceitos)").arg(Item));
  return Parte;
}

}  // namespace

QString TdmFuncoesGeraisServer::SQLChaveComposta(const QString& PLista, const QString& PCampos,
                                                 const QString& SeparadorCampos, const QString& SeparadorRegistros,
                                                 const QString& PFormato) {
  return MontaSQLChaveComposta(PLista, PCampos, SeparadorCampos, SeparadorRegistros, PFormato);
}

// With ";" as separator, "1.2;3.4" gives "(E = 1 and R = 2) or (E = 3 and R = 4)" for option 0, "E
// in (1,3)" for option 1 and the bare "1,3" for any other option, E and R being the field names
// passed in. Option 0 puts no parentheses around the whole, so a caller that adds further
// conditions with "and" must wrap it.
QString TdmFuncoesGeraisServer::SQLEmpresaRevenda(const QString& PListaEmpresas, const QString& PCampoEmpresa,
                                                  const QString& PCampoRevenda, int Opcao, const QString& Separador) {
  // An empty list filters nothing for options 0 and 2; option 1 keeps its empty "in ()", which
  // the database refuses, so the caller fails instead of silently losing its filter.
  if (PListaEmpresas.isEmpty()) return Opcao == 1 ? PCampoEmpresa + QStringLiteral(" in ()") : QString();
  // QString::split with an empty separator would cut between all characters, so without one the
  // whole list is taken as a single item.
  const QStringList itens = Separador.isEmpty() ? QStringList{PListaEmpresas} : PListaEmpresas.split(Separador);
  QStringList partes;
  for (const QString& item : itens) {
    // The first dot divides the item: in "10.3" it is at index 2, giving company "10" and
    // dealership "3". Both parts are checked even when the option uses only the company, so a bad
    // dealership part still raises.
    const int ponto = item.indexOf(QLatin1Char('.'));
    const QString empresa = NumeroDoItem(ponto < 0 ? QString() : item.left(ponto), item);
    const QString revenda = NumeroDoItem(ponto < 0 ? item : item.mid(ponto + 1), item);
    if (Opcao == 0)
      partes << QStringLiteral("(") + PCampoEmpresa + QStringLiteral(" = ") + empresa + QStringLiteral(" and ") +
                    PCampoRevenda + QStringLiteral(" = ") + revenda + QStringLiteral(")");
    else
      partes << empresa;
  }
  if (Opcao == 0) return partes.join(QStringLiteral(" or "));
  const QString lista = partes.join(QLatin1Char(','));
  return Opcao == 1 ? PCampoEmpresa + QStringLiteral(" in (") + lista + QStringLiteral(")") : lista;
}

// Keeps the items of a comma list for which the user has the menu: "E" reads them as companies,
// "R" as dealerships of the session's company, "ER" as company.dealership pairs. Any other mode
// keeps nothing. An empty answer means that no item passed, not that the user is unrestricted.
QString TdmFuncoesGeraisServer::VerificaEmpresaRevenda(const QString& sPfCampo, const QString& sPfEmpresaRevenda,
                                                      int iPfMenu, int iPfUsuario) {
  // User 0 and users of group 0 get the list back exactly as it came, with no trimming and no
  // check of the items.
  if (iPfUsuario == 0 || BuscaGrupo(iPfUsuario) == 0) return sPfCampo;
  QStringList mantidos;
  QString separador = QStringLiteral(", ");
  for (const QString& bruto : sPfCampo.split(QLatin1Char(','))) {
    const QString item = bruto.trimmed();
    // With "1, 2,,3" the items 1 and 2 are examined and 3 is never reached.
    if (item.isEmpty()) break;  // the walk ends at the first empty item
    bool ok = false;
    if (sPfEmpresaRevenda == QLatin1String("E")) {
      const int empresa = item.toInt(&ok);
      // An item that is not a number fails toInt and is dropped without a query. The kept text is
      // the item itself, so "01" stays "01".
      if (ok && PermissaoTemMenu(QStringLiteral("EMPRESA = ?"), {iPfUsuario, iPfMenu, empresa})) mantidos << item;
    } else if (sPfEmpresaRevenda == QLatin1String("R")) {
      const int revenda = item.toInt(&ok);
      if (ok && PermissaoTemMenu(QStringLiteral("EMPRESA = ? and REVENDA = ?"),
                                 {iPfUsuario, iPfMenu, PermissaoEmpresaSessao(), revenda}))
        mantidos << item;
    } else if (sPfEmpresaRevenda == QLatin1String("ER")) {
      separador = QStringLiteral(",");
      const QString e = item.section(QLatin1Char('.'), 0, 0).trimmed();
      // Everything after the first dot belongs to the dealership, so "1.2.3" yields "2.3", which
      // is no integer, and the item is dropped. So is a plain "1", whose dealership part is empty.
      const QString r = item.section(QLatin1Char('.'), 1).trimmed();
      bool okR = false;
      const int empresa = e.toInt(&ok);
      const int revenda = r.toInt(&okR);
      if (ok && okR &&
          PermissaoTemMenu(QStringLiteral("EMPRESA = ? and REVENDA = ?"), {iPfUsuario, iPfMenu, empresa, revenda}))
        mantidos << e + QLatin1Char('.') + r;
    }
  }
  QString r = mantidos.join(separador);
  if (r.startsWith(QLatin1Char(','))) r.remove(0, 1);
  if (r.endsWith(QLatin1Char(','))) r.chop(1);
  return r.trimmed();
}

bool TdmFuncoesGeraisServer::BuscaMenuLiberado(int PMenu, int PUsuario) {
  // Only user 0 can skip the rights table here, and only while its group is 0. Another user of
  // group 0 is still looked up, unlike in VerificaEmpresaRevenda.
  if (PUsuario == 0 && BuscaGrupo(0) == 0) return true;
  return PermissaoTemMenu(QStringLiteral("EMPRESA = ? and REVENDA = ?"),
                          {PUsuario, PMenu, PermissaoEmpresaSessao(), PermissaoRevendaSessao()});
}

QString TdmFuncoesGeraisServer::BuscaDescricaoFuncao(int pfFuncao) {
  const QVariantList l =
      FuncoesGeraisSQL::PrimeiraLinha(QStringLiteral("select DES_FUNCAO from GER_FUNCAO where FUNCAO = ?"), {pfFuncao});
  // The fallback text stands for a missing row only; a function whose description is null gives an
  // empty string.
  return l.isEmpty() ? QStringLiteral("FUNÇÃO NÃO ENCONTRADA") : l[0].toString();
}

bool TdmFuncoesGeraisServer::PlublicaConsultaCxGrid(const QStringList& LstUsuarios, const QString& pFormulario,
                                                    int PConsultaSalvar) {
  TSQLConnection* con = dmConexao ? dmConexao->SQLConnection : nullptr;
  if (!con) return false;
  // A transaction is started, committed and rolled back here only if none was open. Inside a
  // caller's transaction a false answer leaves earlier rows of this call pending, and the caller
  // has to roll back.
  const bool propria = !con->InTransaction();
  // The rows go through the general server's dataset of the saved settings, which applies each
  // posted row at once; it is left closed.
  TClientDataSet* cds = dmGeralServer ? dmGeralServer->cdsDefault : nullptr;
  // Declared outside the try, so the dataset is closed after the commit or the rollback, whichever
  // way the method ends.
  const FuncoesGeraisSQL::TFechaAoSair fecha(cds);
  try {
    // Raised before StartTransaction, so the handler finds no transaction of its own and skips the
    // rollback.
    if (!cds) throw EDatabaseError(QStringLiteral("O módulo geral do servidor não está disponível."));
    if (propria) con->StartTransaction();
    const int empresa = PermissaoEmpresaSessao();
    const int revenda = PermissaoRevendaSessao();
    const QVariantList origem = FuncoesGeraisSQL::PrimeiraLinha(
        QStringLiteral("select CONFIGURACAO, TITULO from GER_DEFAULT where EMPRESA = ? and REVENDA = ? and "
                       "USUARIO = ? and FORMULARIO = ? and CONTADOR = ?"),
        {empresa, revenda, PermissaoUsuarioSessao(), pFormulario, PConsultaSalvar});
    // QList::value gives an invalid QVariant when the list is shorter, where operator[] would
    // require the element to exist.
    const QVariant configuracao = origem.value(0);
    const QVariant titulo = origem.value(1);
    // All logins share one transaction: if the third of three fails, the rows of the first two are
    // undone as well when the transaction is this method's own.
    for (const QString& login : LstUsuarios) {
      const QVariantList u = FuncoesGeraisSQL::PrimeiraLinha(
          QStringLiteral("select USUARIO from GER_USUARIO where LOGIN = ?"), {login});
      const int destino = u.isEmpty() || u[0].isNull() ? 0 : u[0].toInt();  // a login that does not exist: user 0
      // The user's defaults of the form run as their highest + 1, drawn in this transaction.
      Numeracao::Grava(
          con->Database(),
          {QStringLiteral("GER_DEFAULT"),
           QStringLiteral("CONTADOR"),
           {QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("USUARIO"),
            QStringLiteral("FORMULARIO")},
           {empresa, revenda, destino, pFormulario},
           QStringLiteral("a consulta salva do usuário %1").arg(destino)},
          [&](int proximo) {
            // The dataset is shared and may still hold an open record, so it is cancelled and
            // closed before the parameters change; they take effect at the next Open.
            if (cds->State() == dsEdit || cds->State() == dsInsert) cds->Cancel();
            cds->Close();
            TParams& p = cds->Params();
            p.ParamByName(QStringLiteral("Empresa")).SetValue(empresa);
            p.ParamByName(QStringLiteral("Revenda")).SetValue(revenda);
            p.ParamByName(QStringLiteral("Formulario")).SetValue(pFormulario);
            p.ParamByName(QStringLiteral("Usuario")).SetValue(destino);
            p.ParamByName(QStringLiteral("Contador")).SetValue(proximo);
            p.ParamByName(QStringLiteral("Contador1")).SetValue(0);
            cds->Open();
            cds->Append();
            FuncoesGeraisSQL::PreencheCampos(*cds, {{QStringLiteral("EMPRESA"), empresa},
                                                    {QStringLiteral("REVENDA"), revenda},
                                                    {QStringLiteral("FORMULARIO"), pFormulario},
                                                    {QStringLiteral("USUARIO"), destino},
                                                    {QStringLiteral("CONTADOR"), proximo},
                                                    {QStringLiteral("CONFIGURACAO"), configuracao},
                                                    {QStringLiteral("TITULO"), titulo}});
            cds->Post();
            // A refused apply (shown by the reconcile dialog) leaves the row pending.
            if (cds->State() != dsBrowse || cds->ChangeCount() > 0)
              throw EDatabaseError(
                  QStringLiteral("O banco de dados não aceitou a consulta salva do usuário %1.").arg(destino));
            cds->Close();
          });
    }
    if (propria) con->Commit();
    return true;
  } catch (const std::exception& e) {
    qCWarning(lcFuncoesGeraisPermissao) << "publicação da consulta desfeita:" << e.what();
    if (propria && con->InTransaction()) con->Rollback();
    return false;
  }
}
