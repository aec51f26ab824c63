#pragma once
// What the sources of the work form share: their includes, the logging category and the small
// helpers of more than one family. Private to taxswitch/Form1*.cpp.
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QTabWidget>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "billing/dmFaturamento.h"
#include "controls/CamposColumns.h"
#include "controls/DBLookupComboBox.h"
#include "controls/DatePicker.h"
#include "controls/EditNumero.h"
#include "controls/RadioGroup.h"
#include "controls/SelRegistro.h"
#include "core/Aplicacao.h"
#include "core/SQLDataSetQuarn.h"
#include "core/dmConexao.h"
#include "forms/BuscaUmCliente.h"
#include "forms/DefaultTela.h"
#include "general/dmGeralServer.h"
#include "general/functions/dmFuncoesGerais.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/ui/Dialogs.h"
#include "taxswitch/ApuracaoPecas.h"
#include "taxswitch/ApuracaoVeiculos.h"
#include "taxswitch/ArquivosApuracao.h"
#include "taxswitch/EmissorNotaAjuste.h"
#include "taxswitch/EmissorNotaAjustePadrao.h"
#include "taxswitch/GuardaApuracao.h"
#include "taxswitch/NotaAjuste.h"
#include "taxswitch/RelSInventarioItens.h"
#include "taxswitch/RelSInventarioVeic.h"
#include "taxswitch/ServicosNFeAjuste.h"
#include "taxswitch/ServicosNFeAjusteQuarn.h"
#include "taxswitch/TrocaCodigosTributacao.h"
#include "util/QelUtils.h"

Q_DECLARE_LOGGING_CATEGORY(lcForm1)

namespace {

// The key of a lookup as an integer, -1 when none is chosen.
inline int Chave(const TDBLookupComboBox* l) {
  const QVariant v = l->KeyValue();
  if (v.isNull() || !v.isValid()) return -1;
  bool ok = false;
  const int k = v.toInt(&ok);
  return ok ? k : -1;
}

// The rate as a number: the general numeric test (digits with one decimal comma or point, no
// blanks or thousands separators inside), then its value; no range check.
inline bool NumeroAliquota(const QString& Texto, double& Valor) {
  Valor = 0;
  const QString t = Texto.trimmed();
  if (t.isEmpty() || !EhNumero(t)) return false;
  QString n = t;
  n.replace(QLatin1Char(','), QLatin1Char('.'));
  TFormatSettings fs = FormatSettings();
  fs.DecimalSeparator = '.';
  double v = 0;
  if (!TryStrToFloat(n, v, fs) || !std::isfinite(v)) return false;
  Valor = v;
  return true;
}

}  // namespace
