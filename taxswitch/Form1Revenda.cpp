// The work form's company and dealership: the checks of the codes typed, the invoice lists of the
// dealership and the form's window size.
#include <QEvent>
#include <QLineEdit>
#include <algorithm>
#include <limits>
#include <QLoggingCategory>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "controls/DBLookupComboBox.h"
#include "core/dmConexao.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/ui/Dialogs.h"
#include "taxswitch/Form1.h"

Q_LOGGING_CATEGORY(lcForm1Revenda, "quarn.taxswitch.form1.revenda")

void TForm1::edtCodEmpresaRevendaExit() {
  bool okEmpresa = false, okRevenda = false;
  const int empresa = edtCodEmpresa->text().trimmed().toInt(&okEmpresa);
  const int revenda = edtCodRevenda->text().trimmed().toInt(&okRevenda);
  // A code that is no number is refused when the run starts; the lists stay as they are.
  if (!okEmpresa || !okRevenda) return;
  if (empresa == FEmpresaListas && revenda == FRevendaListas) return;
  LeDadosRevenda();
  if (empresa != FEmpresaListas)
    CarregaListas();
  else
    CarregaListasNota(true);
}

void TForm1::CarregaListasNota(bool MantemVia) {
  FEmpresaListas = Empresa();
  FRevendaListas = Revenda();
  const QString transacao = edtCodTransacao->text().trimmed();
  const QString utiliza = Veiculos() ? QStringLiteral("UTILIZA_VEICULOS") : QStringLiteral("UTILIZA_PECAS");
  FCarregandoTransacao = true;
  CarregaLookup(*dblckTransacao,
                QStringLiteral("select DES_TIPO_TRANSACAO, TIPO_TRANSACAO from FAT_TIPO_TRANSACAO where "
                               "SUBTIPO_TRANSACAO = 'A' and TIPO = 'S' and ") +
                    utiliza + QStringLiteral(" = 'S' order by DES_TIPO_TRANSACAO"),
                {}, QStringLiteral("TIPO_TRANSACAO"), QStringLiteral("DES_TIPO_TRANSACAO"));
  if (!transacao.isEmpty()) dblckTransacao->SetKeyValue(transacao);
  FCarregandoTransacao = false;
  const QVariant via = dblckViaTransporte->KeyValue();
  CarregaLookup(*dblckViaTransporte,
                QStringLiteral("select VIA_TRANSPORTE, DES_VIA_TRANSPORTE from FAT_VIA_TRANSPORTE where "
                               "VIA_TRANSPORTE > 0 order by DES_VIA_TRANSPORTE"),
                {}, QStringLiteral("VIA_TRANSPORTE"), QStringLiteral("DES_VIA_TRANSPORTE"));
  // A full reload leaves no transport mode chosen; a change of dealership keeps it.
  if (MantemVia && via.isValid() && !via.isNull()) dblckViaTransporte->SetKeyValue(via);
  CarregaLookup(*dblckDepartamento,
                QStringLiteral("select DEPARTAMENTO, NOME, IDENTIFICACAO from GER_DEPARTAMENTO where EMPRESA = "
                               ":Empresa and REVENDA = :Revenda and IDENTIFICACAO = :Identificacao order by NOME"),
                {Empresa(), Revenda(), Veiculos() ? QStringLiteral("V") : QStringLiteral("B")},
                QStringLiteral("DEPARTAMENTO"), QStringLiteral("NOME"));
}

bool TForm1::ConfereEmpresaRevenda() {
  const struct {
    QLineEdit* Edit;
    const char* Nome;
  } campos[] = {{edtCodEmpresa, "Empresa"}, {edtCodRevenda, "Revenda"}};
  for (const auto& c : campos) {
    const QString texto = c.Edit->text().trimmed();
    bool ok = false;
    const int codigo = texto.toInt(&ok);
    if (ok && codigo > 0) continue;
    MessageDlg(QStringLiteral("Atenção, a %1 informada (\"%2\") não é um código válido! Informe um número de 1 a %3.")
                   .arg(QString::fromLatin1(c.Nome), texto)
                   .arg(std::numeric_limits<int>::max()),
               mtError, mbOKOnly);
    c.Edit->setFocus();
    return false;
  }
  return true;
}

bool TForm1::DepartamentoDaRevenda(int Departamento) const {
  // Departamento -1: any department of the run's kind (B parts, V vehicles).
  const bool doTipo = Departamento == -1;
  try {
    TSQLDataSet q;
    q.SetSQLConnection(FConexao->SQLConnection);
    q.SetCommandText(
        QStringLiteral("select count(*) as QTD from GER_DEPARTAMENTO where EMPRESA = :Empresa and "
                       "REVENDA = :Revenda and ") +
        (doTipo ? QStringLiteral("IDENTIFICACAO = :Identificacao") : QStringLiteral("DEPARTAMENTO = :Departamento")));
    q.Params()[0].SetValue(Empresa());
    q.Params()[1].SetValue(Revenda());
    if (doTipo)
      q.Params()[2].SetValue(Veiculos() ? QStringLiteral("V") : QStringLiteral("B"));
    else
      q.Params()[2].SetValue(Departamento);
    q.Open();
    const bool da = !q.IsEmpty() && q.FieldByName(QStringLiteral("QTD"))->AsInteger() > 0;
    q.Close();
    return da;
  } catch (const std::exception& e) {
    qCWarning(lcForm1Revenda) << "departments of the dealership not read:" << e.what();
    // Unread, the dealership is taken to have them: the choice's own message follows.
    return doTipo;
  }
}

void TForm1::AjustaTamanhoJanela() {
  const QSize tamanho(850, 680);
  auto* janela = qobject_cast<QMdiSubWindow*>(parentWidget());
  if (!janela) {
    resize(tamanho);
    return;
  }
  // Inside the main window the child window takes the size, within the area it is shown in
  // (moved up and left when it would reach past the area's edge).
  QMdiArea* area = janela->mdiArea();
  QSize livre;
  if (area) livre = area->viewport()->size();
  const bool limita = livre.width() > 100 && livre.height() > 100;
  const QSize dado = limita ? tamanho.boundedTo(livre) : tamanho;
  janela->resize(dado);
  if (limita)
    janela->move(std::min(janela->x(), livre.width() - dado.width()),
                 std::min(janela->y(), livre.height() - dado.height()));
  // A size cut by an area still growing (the main window is maximised after the login) is given
  // again when the area grows, as long as nobody has resized the window since.
  FTamanhoDado = dado;
  if (area && !FSegueArea) {
    FSegueArea = area->viewport();
    FSegueArea->installEventFilter(this);
  }
}

bool TForm1::eventFilter(QObject* o, QEvent* e) {
  if (o == FSegueArea && e->type() == QEvent::Resize) {
    auto* janela = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (janela && FTamanhoDado != QSize(850, 680) && janela->size() == FTamanhoDado) AjustaTamanhoJanela();
  }
  return QWidget::eventFilter(o, e);
}
