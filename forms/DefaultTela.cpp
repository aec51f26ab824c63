/*
 * Keeps the control values of a form as one text in a row of GER_DEFAULT. Saving gathers the
 * controls into Config and then inserts or updates the row; restoring loads the row into Config
 * and hands it to the controls. Both find the row by the same key, made of the session's company,
 * dealership and user and the form's object name.
 */
#include "forms/DefaultTela.h"

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"

TDefaultTela::TDefaultTela(TSQLConnection* Conexao) : FConexao(Conexao) {}

TSQLConnection* TDefaultTela::Conexao() const {
  if (FConexao) return FConexao;
  // Looked up at each call, so the object can be created before the shared connection exists.
  return dmConexao ? dmConexao->SQLConnection : nullptr;
}

void TDefaultTela::ObjetoToDefault(QWidget* PForm, QWidget* PPai) { Config += TValoresTela::Grava(PForm, PPai); }

void TDefaultTela::DefaultToObjeto(QWidget* PForm, QWidget* PPai) { TValoresTela::Restaura(PForm, PPai, Config); }

namespace {

// The GER_DEFAULT row of the session and the form: the statement with its key bound.
void PreparaChave(TSQLDataSet& sds, const QString& sql, const QString& formulario) {
  sds.SetCommandText(sql);
  // Without a session the three numbers are 0, which is a key like any other.
  sds.ParamByName(QStringLiteral("Empresa")).SetAsInteger(Aplicacao ? Aplicacao->Empresa() : 0);
  sds.ParamByName(QStringLiteral("Revenda")).SetAsInteger(Aplicacao ? Aplicacao->Revenda() : 0);
  sds.ParamByName(QStringLiteral("Formulario")).SetAsString(formulario);
  sds.ParamByName(QStringLiteral("Usuario")).SetAsInteger(Aplicacao ? Aplicacao->Usuario() : 0);
}

const QString kChave = QStringLiteral(
    " where EMPRESA = :Empresa and REVENDA = :Revenda and FORMULARIO = :Formulario and USUARIO = :Usuario and "
    "CONTADOR = 0");

}  // namespace

void TDefaultTela::GravaDefault(QWidget* PForm, QWidget* PPai, bool PGravar) {
  const QString formulario = PForm ? PForm->objectName() : QString();
  TSQLDataSet sds;
  sds.SetSQLConnection(Conexao());
  PreparaChave(sds, QStringLiteral("select count(*) from GER_DEFAULT") + kChave, formulario);
  sds.Open();
  // A count returns one row even when nothing matches, so the first field can be read without an
  // IsEmpty test.
  const bool existe = sds.Fields()[0]->AsInteger() > 0;
  sds.Close();
  if (!PGravar) {
    if (existe) {
      PreparaChave(sds, QStringLiteral("delete from GER_DEFAULT") + kChave, formulario);
      sds.ExecSQL();
    }
    return;
  }
  // ObjetoToDefault appends, so text left from an earlier save or restore would be stored again.
  Config.clear();
  ObjetoToDefault(PForm, PPai);
  PreparaChave(
      sds,
      existe ? QStringLiteral("update GER_DEFAULT set CONFIGURACAO = :Configuracao") + kChave
             : QStringLiteral("insert into GER_DEFAULT (EMPRESA, REVENDA, FORMULARIO, USUARIO, CONTADOR, CONFIGURACAO) "
                              "values (:Empresa, :Revenda, :Formulario, :Usuario, 0, :Configuracao)"),
      formulario);
  sds.ParamByName(QStringLiteral("Configuracao")).SetDataType(ftMemo);
  sds.ParamByName(QStringLiteral("Configuracao")).SetAsString(Config);
  sds.ExecSQL();
}

void TDefaultTela::RestauraDefault(QWidget* PForm, QWidget* PPai) {
  const QString formulario = PForm ? PForm->objectName() : QString();
  TSQLDataSet sds;
  sds.SetSQLConnection(Conexao());
  PreparaChave(sds, QStringLiteral("select CONFIGURACAO from GER_DEFAULT") + kChave, formulario);
  sds.Open();
  // With no row, both Config and the controls keep what they hold.
  if (sds.IsEmpty()) return;
  Config = sds.Fields()[0]->AsString();
  sds.Close();
  DefaultToObjeto(PForm, PPai);
}
