// TdmFuncoesGeraisServer: a user's stored layouts of a grid view (GER_GRID_USUARIO), keyed by the
// user, the unit and the view's name (both in upper case, a to z only: accented letters are
// stored as given) and the layout number.
#include "controls/TransacaoConexao.h"
#include "controls/cxGridDBTableView.h"
#include "core/dmConexao.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Shared by the delete and the select, so that saving and restoring address the same row. The
// parameter names must stay equal to those ChaveGrade binds.
const char* const kChaveGradeUsuario =
    " where USUARIO = :USUARIO and NOME_UNIT = :NOMEUNIT and NOME_GRID = :NOMEGRID and CONTADOR = :CONTADOR";

// Throws when there is no connection, so callers can use the reference without a null test.
TSQLConnection& ConexaoGrade() {
  if (!dmConexao || !dmConexao->SQLConnection) throw EDatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
  return *dmConexao->SQLConnection;
}

// Binds the four key values, for the insert as well. Unit and view name are put in upper case on
// both saving and restoring, so "FrmVendas" and "FRMVENDAS" reach the same layout. Call it after
// SetCommandText, once the statement has its parameters.
void ChaveGrade(TSQLDataSet& sds, int usuario, const QString& unit, const TcxGridDBTableView& view, int contador) {
  sds.ParamByName(QStringLiteral("USUARIO")).SetAsInteger(usuario);
  sds.ParamByName(QStringLiteral("NOMEUNIT")).SetAsString(UpperCase(unit));
  sds.ParamByName(QStringLiteral("NOMEGRID")).SetAsString(UpperCase(view.Name()));
  sds.ParamByName(QStringLiteral("CONTADOR")).SetAsInteger(contador);
}

}  // namespace

// Saves by deleting the row of the key and inserting a new one, so the first save and a later one
// take the same path: on the first, the delete simply finds nothing. A null view is ignored.
void TdmFuncoesGeraisServer::GravaPadraoGrid(int pUsuario, const QString& pUnit, TcxGridDBTableView* pView,
                                             int iLcPContador, const QString& sLcPDesConfiguracao) {
  if (!pView) return;
  TSQLConnection& con = ConexaoGrade();
  // The layout is taken from the view before the transaction starts, so a failure here leaves the
  // table untouched.
  const QByteArray configuracao = pView->StoreToStream();
  // A blank description gets the default text, while "minha grade" is stored as "MINHA GRADE".
  const QString descricao = sLcPDesConfiguracao.trimmed().isEmpty() ? QStringLiteral("CONFIGURAÇÃO PADRÃO")
                                                                     : UpperCase(sLcPDesConfiguracao);
  // The old layout goes only together with the new one.
  TTransacaoConexao transacao(con);
  TSQLDataSet del;
  del.SetSQLConnection(&con);
  del.SetNoMetadata(true);
  del.SetCommandText(QStringLiteral("delete from GER_GRID_USUARIO") + QLatin1String(kChaveGradeUsuario));
  ChaveGrade(del, pUsuario, pUnit, *pView, iLcPContador);
  del.ExecSQL();
  TSQLDataSet ins;
  ins.SetSQLConnection(&con);
  ins.SetNoMetadata(true);
  ins.SetCommandText(QStringLiteral(
      "insert into GER_GRID_USUARIO (USUARIO, NOME_UNIT, NOME_GRID, CONFIGURACAO, CONTADOR, DES_CONFIGURACAO) values "
      "(:USUARIO, :NOMEUNIT, :NOMEGRID, :CONFIGURACAO, :CONTADOR, :DESCONF)"));
  ChaveGrade(ins, pUsuario, pUnit, *pView, iLcPContador);
  ins.ParamByName(QStringLiteral("CONFIGURACAO")).SetAsBlob(configuracao);
  ins.ParamByName(QStringLiteral("DESCONF")).SetAsString(descricao);
  ins.ExecSQL();
  // An exception in the delete or the insert skips this line, so neither change is committed.
  transacao.Commit();
}

// Without a stored row for the key, the view keeps its current layout and nothing is reported to
// the caller.
void TdmFuncoesGeraisServer::RestauraPadraoGrid(int pUsuario, const QString& pUnit, TcxGridDBTableView* pView,
                                                int pContador) {
  if (!pView) return;
  TSQLConnection& con = ConexaoGrade();
  TSQLDataSet sds;
  sds.SetSQLConnection(&con);
  sds.SetNoMetadata(true);
  sds.SetCommandText(QStringLiteral("select CONFIGURACAO from GER_GRID_USUARIO") + QLatin1String(kChaveGradeUsuario));
  ChaveGrade(sds, pUsuario, pUnit, *pView, pContador);
  sds.Open();
  if (sds.IsEmpty()) return;
  // The layout is copied out and the query closed before the view is changed.
  const QByteArray configuracao = sds.FieldByName(QStringLiteral("CONFIGURACAO"))->AsBytes();
  sds.Close();
  // The view takes the stored columns: those it lacks are created, those the layout lacks go.
  pView->BeginUpdate();
  try {
    pView->RestoreFromStream(configuracao, true, true);
  } catch (...) {
    // EndUpdate has to match BeginUpdate on the failing path too, or the view would stay locked
    // for updates. The exception then goes on to the caller.
    pView->EndUpdate();
    throw;
  }
  pView->EndUpdate();
}
