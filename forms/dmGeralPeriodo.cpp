// The period record of the report and export screens (GER_PERIODO and its movements, files,
// screen settings and change log), and the settings file of a screen. These operations of the
// general module live with the forms because they walk a screen's controls in the
// saved-screen-values format. All values are bound; a new row's ID is the table's highest plus
// one, written again with the next number when another workstation took it first.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QSpinBox>
#include <QTextEdit>
#include <QWidget>
#include <memory>
#include <optional>

#include "controls/CheckListBox.h"
#include "controls/DBGridQel.h"
#include "controls/DBLookupComboBox.h"
#include "controls/DataSource.h"
#include "controls/DatePicker.h"
#include "controls/RadioGroup.h"
#include "controls/TransacaoConexao.h"
#include "controls/cxDBGridQel.h"
#include "controls/cxGridDBTableView.h"
#include "controls/ValoresTela.h"
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/data/SQLError.h"
#include "platform/numeracao/Numeracao.h"
#include "platform/ui/WaitWindow.h"
#include "util/MensagemDlg.h"

namespace {

// Connection used by the queries and statements here. It throws when the module or its connection
// is missing, so callers get a usable reference and need no null test of their own.
TSQLConnection& PeriodoConexao() {
  if (!dmConexao || !dmConexao->SQLConnection) throw EDatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
  return *dmConexao->SQLConnection;
}

// Values are bound by position and not by name, so the list must follow the order of the markers
// in the SQL. The command text is set before the loop because ParamCount() depends on it, and the
// loop stops at the shorter of the two lists.
void PeriodoPrepara(TSQLDataSet& ds, const QString& sql, const QVariantList& valores) {
  ds.SetSQLConnection(&PeriodoConexao());
  ds.SetNoMetadata(true);
  ds.SetCommandText(sql);
  for (int i = 0; i < valores.size() && i < ds.ParamCount(); ++i) {
    const QVariant& v = valores.at(i);
    // The value is set first and the memo type afterwards: a text of 251 characters becomes
    // ftMemo, one of 250 keeps the type it has.
    ds.Params().Items(i).SetValue(v);
    // Long texts go to text blobs.
    if (v.typeId() == QMetaType::QString && v.toString().size() > 250) ds.Params().Items(i).SetDataType(ftMemo);
  }
}

// Returns the dataset already open and owned by the caller. The cursor lasts as long as the
// pointer, which is why some callers confine it to a block or reset it before their next
// statement.
std::unique_ptr<TSQLDataSet> PeriodoConsulta(const QString& sql, const QVariantList& valores) {
  auto ds = std::make_unique<TSQLDataSet>();
  PeriodoPrepara(*ds, sql, valores);
  ds->Open();
  return ds;
}

void PeriodoExecuta(const QString& sql, const QVariantList& valores) {
  TSQLDataSet ds;
  PeriodoPrepara(ds, sql, valores);
  ds.ExecSQL();
}

// Inserts a row with ID = the table's highest plus one, drawn through the numbering routine in
// the writing transaction. The new ID.
int PeriodoInsere(const QString& tabela, const QString& colunas, const QVariantList& valores) {
  // The markers are built from the number of values. With colunas "A, B" and two values the
  // statement reads "insert into T (ID, A, B) values (:ID, :P0, :P1)", so colunas must name as
  // many columns as there are values, in the same order.
  QString marcas;
  for (int i = 0; i < valores.size(); ++i) marcas += QStringLiteral(", :P%1").arg(i);
  const QString sql = QStringLiteral("insert into %1 (ID, %2) values (:ID%3)").arg(tabela, colunas, marcas);
  TSQLConnection& c = PeriodoConexao();
  // The numbering routine gets the database handle directly, so a closed connection has to be
  // opened before the handle is taken.
  if (!c.Connected()) c.Open();
  // The drawn number is put in front of the values, where it meets the :ID marker. The lambda
  // changes neither sql nor valores, so it can be run again with another number.
  return Numeracao::Grava(c.Database(),
                          {tabela, QStringLiteral("ID"), {}, {}, QStringLiteral("o registro de %1").arg(tabela)},
                          [&](int id) { PeriodoExecuta(sql, QVariantList{id} + valores); });
}

// The five key values in the order of the markers of kPeriodoCondicao. Start and end are reduced
// to dates, so two times on the same day give the same period.
QVariantList PeriodoChave(int empresa, int revenda, int menu, TDateTime inicio, TDateTime fim) {
  return {empresa, revenda, menu, DateTimeToQDate(inicio), DateTimeToQDate(fim)};
}

// Expects GER_PERIODO under the alias p. A query that adds markers of its own must place them
// after these five, because binding goes by position.
const QString kPeriodoCondicao = QStringLiteral(
    "p.EMPRESA = :EMPRESA and p.REVENDA = :REVENDA and p.MENU = :MENU and p.DATA_INICIO = :INICIO and "
    "p.DATA_FIM = :FIM");

// The newest "G" movement of the key's period not cancelled.
std::optional<int> PeriodoUltimaConfiguracao(int empresa, int revenda, int menu, TDateTime inicio, TDateTime fim) {
  // Highest ID means newest. The coalesce matters: in SQL a null STATUS compared with 'C' is
  // neither true nor false, and without it a period with no status would be left out.
  auto ds = PeriodoConsulta(QStringLiteral("select first 1 m.ID from GER_PERIODO_MOVIMENTACAO m join GER_PERIODO p on "
                                           "p.ID = m.ID_PERIODO where ") +
                                kPeriodoCondicao +
                                QStringLiteral(" and coalesce(p.STATUS, '') <> 'C' and m.STATUS = 'G' order by m.ID desc"),
                            PeriodoChave(empresa, revenda, menu, inicio, fim));
  if (ds->IsEmpty()) return std::nullopt;
  return ds->Fields()[0]->AsInteger();
}

// One stored piece of a screen. Tipo "T" holds the text with the control values and has an empty
// Campo; Tipo "C" holds the rows of one dataset as JSON, with the dataset's name in Campo.
// CarregaConfig builds the same structure from a file.
struct TPeriodoConfTela {
  QString Tipo, Campo, Configuracao;
};

// Ordering by ID returns the rows as SalvaPeriodo inserted them, datasets first and the control
// text last. GravaConfig writes its lines in this order, and the loaders take the first row that
// matches a dataset.
QList<TPeriodoConfTela> PeriodoLinhasConfTela(int movimento) {
  QList<TPeriodoConfTela> linhas;
  auto ds = PeriodoConsulta(QStringLiteral("select TIPO, CAMPO, CONFIGURACAO from GER_PERIODO_MOV_CONFTELA where "
                                           "ID_PERIODO_MOVIMENTACAO = :MOV order by ID"),
                            {movimento});
  while (!ds->Eof()) {
    linhas << TPeriodoConfTela{ds->Fields()[0]->AsString(), ds->Fields()[1]->AsString(), ds->Fields()[2]->AsString()};
    ds->Next();
  }
  return linhas;
}

// An absent "T" row and one with no text both give an empty string, which the two loaders from the
// database take as nothing to restore.
QString PeriodoTextoTela(const QList<TPeriodoConfTela>& linhas) {
  for (const auto& l : linhas)
    if (l.Tipo == QLatin1String("T")) return l.Configuracao;
  return QString();
}

// Builds one entry of the saved-values format: "edtAno" and "5" become "edtAno||5;;".
// ConfiguraComponente uses it to hand a single value to a routine that reads entries.
QString PeriodoEntrada(const QString& nome, const QString& valor) {
  return nome + QStringLiteral("||") + valor + QStringLiteral(";;");
}

// Name shown for a control in the change log: its HelpKeyword property, or the object name when
// that is blank. A widget without the property yields an empty text and so also falls back to the
// object name.
QString PeriodoRotulo(const QWidget* w) {
  const QString chave = w->property("HelpKeyword").toString();
  return chave.trimmed().isEmpty() ? w->objectName() : chave;
}

// The caption of item "indice" (a decimal text) of a list; empty when out of range.
QString PeriodoItem(const QStringList& itens, const QString& indice) {
  // toInt() returns 0 when it fails, so ok is tested first; otherwise a text such as "abc" would
  // give the first caption. With three items "2" gives the last one, while "3" and "-1" give an
  // empty text.
  bool ok = false;
  const int i = indice.toInt(&ok);
  return ok && i >= 0 && i < itens.size() ? itens.at(i) : QString();
}

// Only the exact text "True" counts as checked; an empty or different value is shown as unchecked.
QString PeriodoMarcado(const QString& v) {
  return v == QLatin1String("True") ? QStringLiteral("Marcado") : QStringLiteral("Desmarcado");
}

// The change-log rows of one control: (CAMPO, old shown, new shown).
struct TPeriodoMudanca {
  // Campo holds the label from PeriodoRotulo, not necessarily the object name. The two values are
  // already in display form, such as a caption instead of an index.
  QString Campo, Anterior, Atual;
};

// Compares one control with the previous saved text and adds its differences to mudancas. With no
// previous text, as on the first save of a period, nothing is logged.
void PeriodoComparaControle(QWidget* w, const QString& anterior, QList<TPeriodoMudanca>& mudancas) {
  if (anterior.trimmed().isEmpty()) return;
  const QString atuais = TValoresTela::EntradasDe(w);
  // Values are compared as stored and converted for display only once they differ. An entry absent
  // from the old text is skipped, so a control added to the screen since the last save does not
  // appear as a change.
  auto compara = [&](const QString& nome, auto mostra, const QString& campo) {
    bool achou = false;
    const QString velho = TValoresTela::ValorEntrada(anterior, nome, achou);
    if (!achou) return;
    bool tem = false;
    const QString novo = TValoresTela::ValorEntrada(atuais, nome, tem);
    if (velho == novo) return;
    mudancas << TPeriodoMudanca{campo, mostra(velho), mostra(novo)};
  };
  const auto cru = [](const QString& v) { return v; };
  // A check list has one entry per item, named like "lista[0]" and "lista[1]", so each item is
  // compared and logged separately. The return keeps it out of the single-value branches below.
  if (auto* cl = dynamic_cast<TCheckListBox*>(w)) {
    for (int i = 0; i < cl->count(); ++i)
      compara(w->objectName() + QStringLiteral("[%1]").arg(i), PeriodoMarcado,
              PeriodoRotulo(w) + QStringLiteral(" Item: ") + cl->item(i)->text());
    return;
  }
  // The saved value is an item index, turned into a caption through the current items. With items
  // A, B and C a move from "0" to "2" is logged as A to C.
  if (auto* r = dynamic_cast<TRadioGroup*>(w)) {
    const QStringList itens = r->Items();
    compara(w->objectName(), [&itens](const QString& v) { return PeriodoItem(itens, v); }, PeriodoRotulo(w));
  } else if (auto* c = dynamic_cast<QComboBox*>(w); c && !dynamic_cast<TDBLookupComboBox*>(w)) {
    // Lookup combo boxes are kept out of this branch and reach the last one, which logs their
    // stored value unchanged.
    QStringList itens;
    for (int i = 0; i < c->count(); ++i) itens << c->itemText(i);
    compara(w->objectName(), [&itens](const QString& v) { return PeriodoItem(itens, v); }, PeriodoRotulo(w));
  } else if (dynamic_cast<QCheckBox*>(w)) {
    compara(w->objectName(), PeriodoMarcado, PeriodoRotulo(w));
  } else {
    compara(w->objectName(), cru, PeriodoRotulo(w));
  }
}

// The folder with its separator; the stored name reduced to its last part (a name with folder
// parts never leaves the folder). Empty when there is no usable name.
QString PeriodoDestino(const QString& pasta, const QString& nomeGuardado) {
  QString nome = nomeGuardado;
  // Unifying the separators lets one search find the last folder part: "C:\dados\saida.txt" leaves
  // "saida.txt". With no separator lastIndexOf gives -1, so mid(0) keeps the whole name.
  nome.replace(QLatin1Char('\\'), QLatin1Char('/'));
  nome = nome.mid(nome.lastIndexOf(QLatin1Char('/')) + 1).trimmed();
  // A name ending in a separator is empty by now, and "." and ".." name folders and not files.
  if (nome.isEmpty() || nome == QLatin1String(".") || nome == QLatin1String("..")) return QString();
  QString destino = pasta.trimmed();
  // A blank folder would turn into "/" here; both BaixaArquivoPeriodo overloads return before that
  // can happen.
  if (!destino.endsWith(QLatin1Char('/')) && !destino.endsWith(QLatin1Char('\\'))) destino += QLatin1Char('/');
  return destino + nome;
}

// Writes the newest file of a movement into the folder and returns its full path. The result is
// empty when there is no file row or no usable name, while a failure to write raises an exception.
QString PeriodoBaixa(int movimento, const QString& pasta) {
  auto ds = PeriodoConsulta(
      QStringLiteral("select first 1 NOME_ARQUIVO, ARQUIVO from GER_PERIODO_MOV_ARQ where ID_PERIODO_MOVIMENTACAO = :MOV "
                     "order by ID desc"),
      {movimento});
  if (ds->IsEmpty()) return QString();
  const QString guardado = ds->Fields()[0]->AsString();
  if (guardado.trimmed().isEmpty()) return QString();
  const QString destino = PeriodoDestino(pasta, guardado);
  if (destino.isEmpty()) return QString();
  // QSaveFile writes to a temporary file and puts it in place on commit(), so a file of the same
  // name stays intact until then. A failed write also makes commit() return false, so the one test
  // below covers both.
  QSaveFile f(destino);
  if (!f.open(QIODevice::WriteOnly)) throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo ") + destino);
  f.write(ds->Fields()[1]->AsBytes());
  if (!f.commit()) throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo ") + destino);
  return destino;
}

// The datasets of a screen: those its grids show, in the order of the screen's widgets, with the
// names a settings row may give them (the dataset's and its data source's).
struct TPeriodoDataSet {
  // Not owned: the dataset belongs to the screen or its modules.
  TDataSet* DataSet;
  // Never empty. SalvaPeriodo stores the first name, and the loaders accept either one.
  QStringList Nomes;
};

QList<TPeriodoDataSet> PeriodoDataSets(QWidget* PForm) {
  QList<TPeriodoDataSet> lista;
  // Skips a source without a dataset and a dataset already listed, so two grids over the same data
  // are saved once. A dataset is also left out when neither it nor its source has a name, since no
  // settings row could refer to it.
  const auto inclui = [&lista](TDataSource* fonte) {
    TDataSet* ds = fonte ? fonte->DataSet() : nullptr;
    if (!ds) return;
    for (const auto& d : lista)
      if (d.DataSet == ds) return;
    QStringList nomes;
    if (!ds->Name().isEmpty()) nomes << ds->Name();
    if (!fonte->Name().isEmpty()) nomes << fonte->Name();
    if (!nomes.isEmpty()) lista << TPeriodoDataSet{ds, nomes};
  };
  // Data grids and the table views of the dealership grids.
  for (QWidget* w : PForm->findChildren<QWidget*>()) {
    if (auto* g = dynamic_cast<TDBGridQel*>(w)) {
      inclui(g->DataSource());
    } else if (auto* cx = dynamic_cast<TcxDBGridQel*>(w)) {
      for (int i = 0; i < cx->ViewCount(); ++i) inclui(cx->Views(i)->DataSource());
    }
  }
  return lista;
}

// All rows of a dataset as JSON: one object per record, each field's text (null stays null).
QString PeriodoDataSetJson(TDataSet& ds) {
  QJsonArray linhas;
  // The loop moves the cursor, so the position is kept here and restored afterwards. Disabling the
  // controls spares the grids a redraw for each record.
  const int atual = ds.RecNo();
  ds.DisableControls();
  for (ds.First(); !ds.Eof(); ds.Next()) {
    QJsonObject o;
    for (int i = 0; i < ds.FieldCount(); ++i) {
      TField* f = ds.Fields()[i];
      // Null and empty text stay distinct: the loader clears the field for a JSON null and sets an
      // empty text for "". QJsonObject sorts its keys, so the field order is lost and the loader
      // goes by name.
      o.insert(f->FieldName(), f->IsNull() ? QJsonValue() : QJsonValue(f->AsString()));
    }
    linhas.append(o);
  }
  // A position of zero or less names no record to go back to.
  if (atual > 0) ds.SetRecNo(atual);
  ds.EnableControls();
  return QString::fromUtf8(QJsonDocument(linhas).toJson(QJsonDocument::Compact));
}

// Replaces the rows of a client dataset by those of the JSON (fields it lacks are ignored).
void PeriodoCarregaJson(TDataSet& ds, const QString& json) {
  // Only open client datasets are reloaded. Any other dataset keeps its rows without an error,
  // although PeriodoDataSetJson can save it.
  auto* cds = dynamic_cast<TClientDataSet*>(&ds);
  if (!cds || !cds->Active()) return;
  QJsonParseError erro;
  // The text is parsed before anything is emptied, so text that is no valid JSON leaves the
  // current rows untouched.
  const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &erro);
  if (erro.error != QJsonParseError::NoError || !doc.isArray())
    throw EConvertError(QStringLiteral("Configuração de dados inválida: ") + erro.errorString());
  cds->DisableControls();
  try {
    // From here the old rows are gone, and a failure further on leaves just the rows loaded so
    // far.
    cds->EmptyDataSet();
    for (const QJsonValue& v : doc.array()) {
      const QJsonObject o = v.toObject();
      cds->Append();
      for (auto it = o.begin(); it != o.end(); ++it)
        if (TField* f = cds->FindField(it.key())) {
          if (it.value().isNull())
            f->Clear();
          else
            f->SetAsString(it.value().toString());
        }
      cds->Post();
    }
    cds->First();
  } catch (...) {
    // A half-filled row is cancelled so the dataset does not stay in insert state, and the
    // controls are enabled again before the error goes on to the caller.
    if (cds->State() == dsInsert || cds->State() == dsEdit) cds->Cancel();
    cds->EnableControls();
    throw;
  }
  cds->EnableControls();
}

// Loads every dataset of the screen that has a row among linhas (CAMPO = one of its names).
void PeriodoCarregaDataSets(QWidget* PForm, const QList<TPeriodoConfTela>& linhas) {
  // The break makes the first matching row win for each dataset. Rows that name no dataset of this
  // screen are passed over.
  for (const TPeriodoDataSet& d : PeriodoDataSets(PForm))
    for (const TPeriodoConfTela& l : linhas)
      if (l.Tipo == QLatin1String("C") && d.Nomes.contains(l.Campo)) {
        PeriodoCarregaJson(*d.DataSet, l.Configuracao);
        break;
      }
}

// The wait window of the period operations: 500 x 200 with the label placed for each text.
class TPeriodoAguarde {
 public:
  TPeriodoAguarde(bool mostra, const QString& texto, const QRect& rotulo, int fonte) {
    if (mostra) janela.Show(texto, {QSize(500, 200), rotulo, fonte});
  }

 private:
  // Being a member, the window is destroyed with the object at the end of the calling method, also
  // when an exception ends it.
  TWaitWindow janela;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Saving a period

void TdmGeral::SalvaPeriodo(int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataInicio, TDateTime pdDataFim,
                            const QString& psStatus, QWidget* PForm, const QString& pArquivo, bool pExibeTela) {
  // F, A, C and G are the statuses accepted; with another one the method ends before it shows a
  // window or opens a transaction. All the writes below share one transaction, committed on the
  // last line.
  static const QStringList validos{QStringLiteral("F"), QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("G")};
  if (!validos.contains(psStatus)) return;
  TPeriodoAguarde aguarde(pExibeTela, QStringLiteral("Aguarde, salvando os dados para exportação..."),
                          QRect(50, 80, 400, 100), 14);
  const QVariantList chave = PeriodoChave(piEmpresa, piRevenda, piMenu, pdDataInicio, pdDataFim);
  // "G" is kept on the movement only: a period saved with it gets status "A", while F, A and C go
  // to both rows unchanged.
  const QString statusPeriodo = psStatus == QLatin1String("G") ? QStringLiteral("A") : psStatus;
  // Read once, so a new period and its first movement carry the same time.
  const QVariant agora = DateTimeToQDateTime(Now());
  TTransacaoConexao transacao(PeriodoConexao());
  // The period's key is locked before it is looked up: a second workstation saving the same period
  // waits here, then finds the first one's row instead of making another.
  Numeracao::Trava(PeriodoConexao().Database(),
                   {QStringLiteral("GER_PERIODO"),
                    QStringLiteral("ID"),
                    {QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("MENU"),
                     QStringLiteral("DATA_INICIO"), QStringLiteral("DATA_FIM")},
                    chave,
                    QStringLiteral("o período do menu %1").arg(piMenu)});

  // Zero stands for no period found. Cancelled rows are left out of the search, so saving F or G
  // for a cancelled key creates a new period row.
  int periodo = 0;
  {
    auto ds = PeriodoConsulta(QStringLiteral("select first 1 p.ID from GER_PERIODO p where ") + kPeriodoCondicao +
                                  QStringLiteral(" and coalesce(p.STATUS, '') <> 'C' order by p.ID desc"),
                              chave);
    if (!ds->IsEmpty()) periodo = ds->Fields()[0]->AsInteger();
  }
  if (periodo > 0) {
    PeriodoExecuta(QStringLiteral("update GER_PERIODO set STATUS = :STATUS where ID = :ID"), {statusPeriodo, periodo});
  } else {
    // "A" and "C" act on an existing period; without one nothing is written.
    if (psStatus == QLatin1String("A") || psStatus == QLatin1String("C")) return;
    periodo = PeriodoInsere(QStringLiteral("GER_PERIODO"),
                            QStringLiteral("EMPRESA, REVENDA, MENU, DATA_INICIO, DATA_FIM, STATUS, DATA_INCLUSAO"),
                            chave + QVariantList{statusPeriodo, agora});
  }
  // Each save adds a movement, with the status as requested, so the movements keep the sequence
  // that the period row overwrites. The user is 0 when there is no application object.
  const int movimento =
      PeriodoInsere(QStringLiteral("GER_PERIODO_MOVIMENTACAO"), QStringLiteral("ID_PERIODO, STATUS, USUARIO, DATA_INCLUSAO"),
                    {periodo, psStatus, Aplicacao ? Aplicacao->Usuario() : 0, agora});

  // The file is stored with status "F" only, and only when the path names an existing regular
  // file; otherwise the period is saved without it and without an error.
  if (psStatus == QLatin1String("F") && !pArquivo.trimmed().isEmpty() && QFileInfo(pArquivo).isFile()) {
    QFile f(pArquivo);
    if (!f.open(QIODevice::ReadOnly)) throw EInOutError(QStringLiteral("Não foi possível ler o arquivo ") + pArquivo);
    // Only the name without its folder is kept beside the bytes, and PeriodoBaixa later joins it
    // to the folder it is given.
    PeriodoInsere(QStringLiteral("GER_PERIODO_MOV_ARQ"), QStringLiteral("ID_PERIODO_MOVIMENTACAO, NOME_ARQUIVO, ARQUIVO"),
                  {movimento, QFileInfo(pArquivo).fileName(), f.readAll()});
  }

  if (psStatus == QLatin1String("G") && PForm) {
    QString anterior;
    std::optional<int> movimentoAnterior;
    {
      // Finds the last saved screen of this period. The movement just inserted is excluded by its
      // ID, and the text must be read before the delete further down removes it.
      auto ds = PeriodoConsulta(
          QStringLiteral("select first 1 c.CONFIGURACAO, c.ID_PERIODO_MOVIMENTACAO from GER_PERIODO_MOV_CONFTELA c join "
                         "GER_PERIODO_MOVIMENTACAO m on m.ID = c.ID_PERIODO_MOVIMENTACAO where m.ID_PERIODO = :PERIODO "
                         "and m.ID <> :NOVO and c.TIPO = 'T' order by m.ID desc"),
          {periodo, movimento});
      if (!ds->IsEmpty()) {
        anterior = ds->Fields()[0]->AsString();
        movimentoAnterior = ds->Fields()[1]->AsInteger();
      }
    }
    // The rows of each open dataset are stored under its first name, which is what the loaders
    // look for.
    for (const TPeriodoDataSet& d : PeriodoDataSets(PForm))
      if (d.DataSet->Active())
        PeriodoInsere(QStringLiteral("GER_PERIODO_MOV_CONFTELA"),
                      QStringLiteral("ID_PERIODO_MOVIMENTACAO, TIPO, CAMPO, CONFIGURACAO"),
                      {movimento, QStringLiteral("C"), d.Nomes.first(), PeriodoDataSetJson(*d.DataSet)});
    QString texto;
    QList<TPeriodoMudanca> mudancas;
    // One pass builds the new text and compares each control with the old one, so the log and the
    // saved values describe the same state of the screen.
    for (QWidget* w : TValoresTela::ControlesComValor(PForm, PForm)) {
      texto += TValoresTela::EntradasDe(w);
      PeriodoComparaControle(w, anterior, mudancas);
    }
    for (const TPeriodoMudanca& m : mudancas)
      PeriodoInsere(QStringLiteral("GER_PERIODO_MOV_LOG"),
                    QStringLiteral("ID_PERIODO_MOVIMENTACAO, TIPO, CAMPO, VALOR_ANTERIOR, VALOR_ATUAL"),
                    {movimento, QStringLiteral("A"), m.Campo, m.Anterior, m.Atual});
    // The empty field name marks the control text; GravaConfig writes such a row under
    // "Components".
    PeriodoInsere(QStringLiteral("GER_PERIODO_MOV_CONFTELA"), QStringLiteral("ID_PERIODO_MOVIMENTACAO, TIPO, CAMPO, CONFIGURACAO"),
                  {movimento, QStringLiteral("T"), QString(), texto});
    // The previous movement loses its screen settings once they have been compared, while its
    // change log stays. If movement 7 held the last screen and this one is 9, only the settings of
    // 7 are deleted.
    if (movimentoAnterior)
      PeriodoExecuta(QStringLiteral("delete from GER_PERIODO_MOV_CONFTELA where ID_PERIODO_MOVIMENTACAO = :MOV"),
                     {*movimentoAnterior});
  }
  transacao.Commit();
}

QString TdmGeral::BuscaSituacaoPeriodo(int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataInicio,
                                       TDateTime pdDataFim) {
  // Unlike the other lookups, this one does not leave out cancelled periods: the row with the
  // highest ID decides, so the answer can be "C". An empty text means the key has no period.
  auto ds = PeriodoConsulta(
      QStringLiteral("select first 1 p.STATUS from GER_PERIODO p where ") + kPeriodoCondicao + QStringLiteral(" order by p.ID desc"),
      PeriodoChave(piEmpresa, piRevenda, piMenu, pdDataInicio, pdDataFim));
  return ds->IsEmpty() ? QString() : ds->Fields()[0]->AsString();
}

QString TdmGeral::BaixaArquivoPeriodo(int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataInicio,
                                      TDateTime pdDataFim, const QString& pCaminhoArquivo) {
  // Both the period and the movement must have status "F". Once the period has moved to another
  // status its file is no longer found this way, though the overload by movement number still
  // reaches it.
  if (pCaminhoArquivo.trimmed().isEmpty()) return QString();
  auto ds = PeriodoConsulta(QStringLiteral("select first 1 m.ID from GER_PERIODO_MOVIMENTACAO m join GER_PERIODO p on "
                                           "p.ID = m.ID_PERIODO where ") +
                                kPeriodoCondicao +
                                QStringLiteral(" and p.STATUS = 'F' and m.STATUS = 'F' order by m.ID desc"),
                            PeriodoChave(piEmpresa, piRevenda, piMenu, pdDataInicio, pdDataFim));
  if (ds->IsEmpty()) return QString();
  const int movimento = ds->Fields()[0]->AsInteger();
  // The query is closed before PeriodoBaixa opens its own.
  ds.reset();
  return PeriodoBaixa(movimento, pCaminhoArquivo);
}

QString TdmGeral::BaixaArquivoPeriodo(double pdID_PERIODO_MOVIMENTACAO, const QString& pCaminhoArquivo) {
  if (pCaminhoArquivo.trimmed().isEmpty()) return QString();
  // The number arrives as a double and is cut to an integer before it is used as a key.
  return PeriodoBaixa(static_cast<int>(pdID_PERIODO_MOVIMENTACAO), pCaminhoArquivo);
}

// ---------------------------------------------------------------------------------------------
// Restoring a screen

QString TdmGeral::CarregaConfTelaPeriodo(int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataInicio,
                                         TDateTime pdDataFim, QWidget* PForm) {
  // Returns the name of the last control or dataset handled, empty when there was nothing to
  // restore. Errors go up to the caller, in contrast to CarregaConfTelaPeriodoExt.
  QString ultimo;
  const auto movimento = PeriodoUltimaConfiguracao(piEmpresa, piRevenda, piMenu, pdDataInicio, pdDataFim);
  if (!movimento || !PForm) return ultimo;
  const QList<TPeriodoConfTela> linhas = PeriodoLinhasConfTela(*movimento);
  const QString texto = PeriodoTextoTela(linhas);
  if (texto.isEmpty()) return ultimo;
  for (QWidget* w : TValoresTela::ControlesComValor(PForm, PForm)) {
    // Noted before the value is applied, so a combo box whose value is passed over still counts as
    // the last one handled.
    ultimo = w->objectName();
    if (dynamic_cast<QComboBox*>(w) && !dynamic_cast<TDBLookupComboBox*>(w)) {
      // A combo box's value that is no item index is passed over (a radio group's still raises).
      try {
        TValoresTela::DefineValorControle(w, texto);
      } catch (const EConvertError&) {
      }
      continue;
    }
    TValoresTela::DefineValorControle(w, texto);
  }
  // Matches rows to datasets as PeriodoCarregaDataSets does, but also records the name of the last
  // one loaded for the result.
  for (const TPeriodoDataSet& d : PeriodoDataSets(PForm))
    for (const TPeriodoConfTela& l : linhas)
      if (l.Tipo == QLatin1String("C") && d.Nomes.contains(l.Campo)) {
        PeriodoCarregaJson(*d.DataSet, l.Configuracao);
        ultimo = l.Campo;
        break;
      }
  return ultimo;
}

// Whether the entry was found is dropped here, so a caller cannot distinguish a missing entry from
// the text returned for it.
QString TdmGeral::LeValor(const QString& ComponentName, const QString& Config) {
  bool achou = false;
  return TValoresTela::ValorEntrada(Config, ComponentName, achou);
}

void TdmGeral::ConfiguraComponente(QObject* Component, const QString& ValorComp, const QString& Config) {
  // ValorComp is the control's own value and Config the whole saved text; only a check list reads
  // Config, as its items have separate entries.
  auto* w = qobject_cast<QWidget*>(Component);
  if (!w) return;
  try {
    if (auto* cl = dynamic_cast<TCheckListBox*>(w)) {
      // Every item from its own entry: one without an entry is unchecked.
      for (int i = 0; i < cl->count(); ++i)
        cl->SetChecked(i, LeValor(w->objectName() + QStringLiteral("[%1]").arg(i), Config) == QLatin1String("True"));
    } else if (auto* r = dynamic_cast<TRadioGroup*>(w); r && ValorComp.isEmpty()) {
      // A radio group with an empty value goes to its first item instead of staying as it is.
      r->SetItemIndex(0);
    } else if ((dynamic_cast<QSpinBox*>(w) || dynamic_cast<TDatePicker*>(w)) && ValorComp.isEmpty()) {
      // an empty value leaves the control as it is
    } else {
      // DefineValorControle reads entries, so the bare value is wrapped again under the control's
      // name.
      TValoresTela::DefineValorControle(w, PeriodoEntrada(w->objectName(), ValorComp));
    }
  } catch (...) {
    // a value this control cannot take leaves it as it is
  }
}

void TdmGeral::CarregaConfTelaPeriodoExt(int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataIni,
                                         TDateTime pdDataFim, QWidget* PForm) {
  // Errors of a single control are absorbed in ConfiguraComponente, so one bad value does not stop
  // the others. This outer block covers the queries and the dataset loading; controls already
  // restored then keep their new values.
  try {
    const auto movimento = PeriodoUltimaConfiguracao(piEmpresa, piRevenda, piMenu, pdDataIni, pdDataFim);
    if (!movimento || !PForm) return;
    const QList<TPeriodoConfTela> linhas = PeriodoLinhasConfTela(*movimento);
    const QString texto = PeriodoTextoTela(linhas);
    if (texto.isEmpty()) return;
    for (QWidget* w : TValoresTela::ControlesComValor(PForm, PForm))
      ConfiguraComponente(w, LeValor(w->objectName(), texto), texto);
    PeriodoCarregaDataSets(PForm, linhas);
  } catch (...) {
    // a screen that cannot be restored keeps its values
  }
}

// ---------------------------------------------------------------------------------------------
// Settings file

void TdmGeral::GravaConfig(const QString& Arquivo, int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataIni,
                           TDateTime pdDataFim, QWidget* PForm, bool pExibeTela, bool pLimpaTabelas) {
  TPeriodoAguarde aguarde(pExibeTela, QStringLiteral("Aguarde, gerando o arquivo..."), QRect(100, 80, 300, 100), 14);
  try {
    // Without a saved screen for the period no file is created and no message is shown.
    const auto movimento = PeriodoUltimaConfiguracao(piEmpresa, piRevenda, piMenu, pdDataIni, pdDataFim);
    if (!movimento) return;
    // Every line break (CR LF, or a lone LF or CR as the text controls give) is written as "$|#".
    const auto emLinha = [](QString t) {
      // CR LF is replaced first. In another order its two characters would each give a mark, and
      // "a", CR LF, "b" would become "a$|#$|#b" instead of "a$|#b".
      t.replace(QStringLiteral("\r\n"), QStringLiteral("$|#"));
      t.replace(QLatin1Char('\n'), QStringLiteral("$|#"));
      return t.replace(QLatin1Char('\r'), QStringLiteral("$|#"));
    };
    // The heading has no "=" unless the form's name does, so CarregaConfig passes it over.
    QString conteudo = QStringLiteral("[") + (PForm ? PForm->objectName() : QString()) + QStringLiteral("]\r\n");
    for (const TPeriodoConfTela& l : PeriodoLinhasConfTela(*movimento))
      conteudo += (l.Campo.isEmpty() ? QStringLiteral("Components") : emLinha(l.Campo)) + QLatin1Char('=') +
                  emLinha(l.Configuracao) + QStringLiteral("\r\n");
    QSaveFile f(Arquivo);
    if (!f.open(QIODevice::WriteOnly)) throw EInOutError(QStringLiteral("Não foi possível criar o arquivo ") + Arquivo);
    // Written in the local 8-bit encoding, the one CarregaConfig reads with; both sides must
    // change together.
    f.write(conteudo.toLocal8Bit());
    if (!f.commit()) throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo ") + Arquivo);
    // The rows are deleted after the file has been committed to disk. The delete covers all
    // movements of the key, cancelled periods included.
    if (pLimpaTabelas) {
      try {
        PeriodoExecuta(QStringLiteral("delete from GER_PERIODO_MOV_CONFTELA where ID_PERIODO_MOVIMENTACAO in (select m.ID "
                                      "from GER_PERIODO_MOVIMENTACAO m join GER_PERIODO p on p.ID = m.ID_PERIODO "
                                      "where ") +
                           kPeriodoCondicao + QStringLiteral(")"),
                       PeriodoChave(piEmpresa, piRevenda, piMenu, pdDataIni, pdDataFim));
      } catch (const std::exception& e) {
        // The error passes through the connection module's message and is thrown again for the
        // outer handler, which shows it. The file stays in place.
        if (dmConexao) dmConexao->SetMensagemErro(QString::fromUtf8(e.what()));
        throw Exception(dmConexao ? dmConexao->GetMensagemErro() : QString::fromUtf8(e.what()));
      }
    }
  } catch (const std::exception& e) {
    ExibeMensagemDlg(QString::fromUtf8(e.what()), mtError, mbOKOnly);
  }
}

void TdmGeral::CarregaConfig(const QString& Arquivo, QWidget* PForm, bool pExibeTela) {
  TPeriodoAguarde aguarde(pExibeTela, QStringLiteral("Aguarde, carregando o arquivo..."), QRect(80, 80, 340, 100),
                          16);
  try {
    if (!PForm) return;
    QFile f(Arquivo);
    if (!f.open(QIODevice::ReadOnly)) return;
    // Splitting at CR LF alone works because GravaConfig leaves no line break inside a value.
    const QStringList linhas = QString::fromLocal8Bit(f.readAll()).split(QStringLiteral("\r\n"));
    QString texto;
    QList<TPeriodoConfTela> dados;
    for (const QString& l : linhas) {
      // The first "=" divides name from value, so the value may contain others: in
      // "Components=edtAno||5;;" it is at index 10. Lines without one, or starting with it, are
      // skipped.
      const int igual = l.indexOf(QLatin1Char('='));
      if (igual <= 0) continue;
      // Each mark returns as CR LF, whichever kind of line break it stood for.
      const QString valor = l.mid(igual + 1).replace(QStringLiteral("$|#"), QStringLiteral("\r\n"));
      if (l.left(igual) == QLatin1String("Components")) {
        if (texto.isEmpty()) texto = valor;
      } else {
        // Every other name is taken as a dataset, in the form PeriodoCarregaDataSets expects.
        dados << TPeriodoConfTela{QStringLiteral("C"), l.left(igual), valor};
      }
    }
    // An empty control text does not end the load here, unlike in the loaders from the database:
    // each control is still passed to ConfiguraComponente, and the datasets follow.
    for (QWidget* w : TValoresTela::ControlesComValor(PForm, PForm))
      ConfiguraComponente(w, LeValor(w->objectName(), texto), texto);
    PeriodoCarregaDataSets(PForm, dados);
  } catch (...) {
    // a file that cannot be read leaves the screen as it is
  }
}
