// The per-user look of the program: the skin (a named window style kept in GER_USUARIO.SKIN)
// and the saved column layout of the data grids (GER_USUARIO_GRID), applied and written through
// the grid's own column-state rows. Values always travel as bound parameters.
#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <exception>

#include "controls/DBGridQel.h"
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeral.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "util/MensagemDlg.h"

namespace {

// The name that means no skin at all: TrocaSkin answers it by going back to the start style and
// never searches the list for it.
const QString kSkinPadrao = QStringLiteral("Padrão");
const QString kSkinUsuario = QStringLiteral("UserSkin");

int AparenciaUsuarioSessao() { return Aplicacao ? Aplicacao->Usuario() : 0; }

// The connection is checked before the dataset is touched. VerificaSkin and LeGrid pass the
// exception on to their caller, while SalvaGrid and RemoveGrid catch it.
void AparenciaPreparaSql(TSQLDataSet& sds, const QString& sql) {
  if (!dmConexao || !dmConexao->SQLConnection) throw EDatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
  sds.SetSQLConnection(dmConexao->SQLConnection);
  sds.SetNoMetadata(true);
  sds.SetCommandText(sql);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Skins

QStringList* TdmGeral::RetornaListaSkins() {
  // Built on demand, so TrocaSkin can walk the list before VerificaSkin has run; it is then empty
  // and matches nothing. The module keeps ownership, and a pointer taken here ends when
  // VerificaSkin replaces the list.
  if (!sPvSkinList) sPvSkinList = std::make_unique<QStringList>();
  return sPvSkinList.get();
}

void TdmGeral::VerificaSkin() {
  sPvSkinList = std::make_unique<QStringList>();
  // Each entry has the form name=resource, with the style key on both sides, as in Fusion=Fusion.
  // TrocaSkin splits it at the first equals sign.
  for (const QString& estilo : QStyleFactory::keys()) sPvSkinList->append(estilo + QLatin1Char('=') + estilo);
  TSQLDataSet sds;
  AparenciaPreparaSql(sds, QStringLiteral("select SKIN from GER_USUARIO where USUARIO = :USUARIO"));
  sds.ParamByName("USUARIO").SetAsInteger(AparenciaUsuarioSessao());
  sds.Open();
  // A missing row and a blank column both give an empty name, which selects the default skin
  // below.
  const QString skin = sds.IsEmpty() ? QString() : sds.FieldByName("SKIN")->AsString().trimmed();
  sds.Close();
  if (!skin.isEmpty()) {
    sPvNomeSkin = kSkinUsuario;
    TrocaSkin(skin);
  } else {
    TrocaSkin(kSkinPadrao);
  }
}

void TdmGeral::TrocaSkin(const QString& pSkin) {
  if (pSkin == kSkinPadrao) {
    // Nothing is restored while sPvEstiloPadrao is empty, because CarregaSkin fills it just before
    // the first style change: until then the start style is still the current one.
    bPvSkinsAtivos = false;
    sPvNomeSkin.clear();
    sPvSkinCarregado.clear();
    // The program's own look: the style it started with.
    if (qApp && !sPvEstiloPadrao.isEmpty() && QApplication::style()->name() != sPvEstiloPadrao)
      QApplication::setStyle(QStyleFactory::create(sPvEstiloPadrao));
    return;
  }
  sPvNomeSkin = kSkinUsuario;
  for (const QString& linha : *RetornaListaSkins()) {
    const int igual = linha.indexOf(QLatin1Char('='));
    if (igual < 0 || linha.left(igual) != pSkin) continue;
    CarregaSkin(pSkin, linha.mid(igual + 1));
    break;
  }
  bPvSkinsAtivos = true;
}

void TdmGeral::CarregaSkin(const QString& Nome, const QString& Recurso) {
  if (Nome.isEmpty() || Recurso.isEmpty()) return;
  try {
    if (!qApp) throw Exception(QStringLiteral("sem aplicação gráfica"));
    // Read once, ahead of the first setStyle. Going from skin A to skin B must not store A here,
    // or the default skin would bring back A instead of the style the program started with.
    if (sPvEstiloPadrao.isEmpty()) sPvEstiloPadrao = QApplication::style()->name();
    QStyle* estilo = QStyleFactory::create(Recurso);
    if (!estilo) throw Exception(QStringLiteral("estilo \"") + Recurso + QStringLiteral("\" não encontrado"));
    QApplication::setStyle(estilo);  // the application takes ownership
    // Set only after the style change, so a failed load keeps the former name.
    sPvSkinCarregado = Nome;
  } catch (const std::exception& e) {
    ExibeMensagemDlg(QStringLiteral("Error loading skin ") + Nome + QStringLiteral(": ") + QString::fromUtf8(e.what()),
                     mtError, mbOKOnly);
  }
}

// ---------------------------------------------------------------------------------------------
// Grid layouts

void TdmGeral::LeGrid(const QString& NomeUnit, TDBGridQel& XGrid) {
  // One query serves all grids of a unit: the rows are kept in cdsPvLeGrid until another unit asks
  // or a layout is saved or removed. Upper case matches what SalvaGrid writes.
  const QString unit = NomeUnit.toUpper();
  if (!cdsPvLeGrid || sPvNomeUnitAnt != unit) {
    // Rows gather in a local list and replace the cache only after the last one is read, so an
    // exception on the way leaves the old cache together with its own unit name.
    auto linhas = std::make_shared<QList<TEstadoColunaGrid>>();
    TSQLDataSet sds;
    AparenciaPreparaSql(sds, QStringLiteral("select NOME_CAMPO, NOME_GRID, TITULO_CAMPO, LARGURA, POSICAO, FIXO "
                                            "from GER_USUARIO_GRID where USUARIO = :USUARIO and NOME_UNIT = :UNIT "
                                            "order by NOME_GRID, POSICAO"));
    sds.ParamByName("USUARIO").SetAsInteger(AparenciaUsuarioSessao());
    sds.ParamByName("UNIT").SetAsString(unit);
    sds.Open();
    while (!sds.Eof()) {
      TEstadoColunaGrid e;
      e.Grade = sds.FieldByName("NOME_GRID")->AsString();
      e.Campo = sds.FieldByName("NOME_CAMPO")->AsString();
      e.Titulo = sds.FieldByName("TITULO_CAMPO")->AsString();
      e.Largura = sds.FieldByName("LARGURA")->AsInteger();
      e.Posicao = sds.FieldByName("POSICAO")->AsInteger();
      e.Fixo = sds.FieldByName("FIXO")->AsString();
      linhas->append(e);
      sds.Next();
    }
    sds.Close();
    cdsPvLeGrid = std::move(linhas);
    sPvNomeUnitAnt = unit;
  }
  const QString grade = XGrid.objectName().toUpper();
  // The filter keeps the POSICAO order of the query. A grid with no saved rows hands over an empty
  // list.
  QList<TEstadoColunaGrid> daGrade;
  for (const TEstadoColunaGrid& e : *cdsPvLeGrid)
    if (e.Grade == grade) daGrade.append(e);
  XGrid.AplicaEstadoColunas(daGrade);
}

void TdmGeral::SalvaGrid(const QString& NomeUnit, TDBGridQel& XGrid) {
  cdsPvLeGrid.reset();
  if (NomeUnit.trimmed().isEmpty()) return;
  // Deleting first clears columns that are no longer in the grid and avoids a second row for those
  // that are.
  RemoveGrid(NomeUnit, XGrid);
  for (const TEstadoColunaGrid& e : XGrid.EstadoColunas()) {
    try {
      TSQLDataSet ins;
      AparenciaPreparaSql(ins, QStringLiteral("insert into GER_USUARIO_GRID (USUARIO, NOME_UNIT, NOME_GRID, NOME_CAMPO, "
                                              "POSICAO, LARGURA, FIXO, TITULO_CAMPO) values (:USUARIO, :UNIT, :GRADE, "
                                              ":CAMPO, :POSICAO, :LARGURA, :FIXO, :TITULO)"));
      ins.ParamByName("USUARIO").SetAsInteger(AparenciaUsuarioSessao());
      ins.ParamByName("UNIT").SetAsString(NomeUnit.toUpper());
      ins.ParamByName("GRADE").SetAsString(XGrid.objectName().toUpper());
      ins.ParamByName("CAMPO").SetAsString(e.Campo);
      ins.ParamByName("POSICAO").SetAsInteger(e.Posicao);
      ins.ParamByName("LARGURA").SetAsInteger(e.Largura);
      ins.ParamByName("FIXO").SetAsString(e.Fixo);
      ins.ParamByName("TITULO").SetAsString(e.Titulo);
      ins.ExecSQL();
    } catch (const std::exception&) {
      // This column's row is not kept; the next column is tried.
    }
  }
}

void TdmGeral::RemoveGrid(const QString& NomeUnit, TDBGridQel& XGrid) {
  // Cleared before the delete, so the next LeGrid reads the table again whether or not the
  // statement succeeds.
  cdsPvLeGrid.reset();
  const QString sql = QStringLiteral(
      "delete from GER_USUARIO_GRID where USUARIO = :USUARIO and NOME_UNIT = :UNIT and NOME_GRID = :GRADE");
  try {
    TSQLDataSet sds;
    AparenciaPreparaSql(sds, sql);
    sds.ParamByName("USUARIO").SetAsInteger(AparenciaUsuarioSessao());
    sds.ParamByName("UNIT").SetAsString(NomeUnit.toUpper());
    sds.ParamByName("GRADE").SetAsString(XGrid.objectName().toUpper());
    sds.ExecSQL();
  } catch (const std::exception& e) {
    MensagemErro(Name(), QStringLiteral("Erro ao apagar configuração da grade."), sql, QString::fromUtf8(e.what()),
                 AparenciaUsuarioSessao(), Aplicacao ? Aplicacao->Empresa() : 0, Aplicacao ? Aplicacao->Revenda() : 0,
                 Aplicacao ? Aplicacao->DataHora(false, true) : Now());
  }
}
