#include "core/Aplicacao.h"

#include <QCoreApplication>
#include <memory>

#include "core/dmConexao.h"
#include "platform/data/ClientDataSet.h"

TAplicacao* Aplicacao = nullptr;

TAplicacao::TAplicacao(TComponent* owner) : TComponent(owner) {
  SetName(QStringLiteral("Aplicacao"));
  FDataProcessamento = Date();
  if (!Aplicacao) Aplicacao = this;
}

TAplicacao::~TAplicacao() {
  if (Aplicacao == this) Aplicacao = nullptr;
}

QString TAplicacao::PastaTrabalho() const {
  if (!FPastaTrabalho.isEmpty()) return FPastaTrabalho;
  return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString(".");
}

TDateTime TAplicacao::DataHora(bool DataBanco, bool FusoHorario) {
  if (!dmConexao) throw EDatabaseError(QStringLiteral("O módulo de conexão não foi criado."));
  QString comando;
  bool texto = true;
  if (FBancoDados == QLatin1String("ORACLE")) {
    comando = "select TO_CHAR(SYSDATE, 'DD/MM/YYYY HH24:MI:SS') from DUAL";
  } else if (FBancoDados == QLatin1String("SQLSERVER")) {
    comando =
        "SELECT convert(varchar, CURRENT_TIMESTAMP, 103) + ' ' + convert(varchar, CURRENT_TIMESTAMP, 108) Campo1 "
        "from GER_DBVERSAO where VERSAO is not null";
  } else {
    comando = "SELECT CURRENT_TIMESTAMP Campo1 from GER_DBVERSAO where VERSAO is not null";
    texto = false;
  }

  TClientDataSet& cds = *dmConexao->cdsConsulta;
  struct TFecha {
    TClientDataSet& ds;
    ~TFecha() { ds.Close(); }
  } fecha{cds};
  cds.Close();
  cds.SetCommandText(comando);
  cds.Open();
  if (cds.IsEmpty()) throw EDatabaseError(QStringLiteral("Não foi possível ler a data e hora do banco de dados."));
  TDateTime valor = 0;
  TField* f = cds.Fields()[0];
  if (texto) {
    TFormatSettings fs = FormatSettings();
    fs.ShortDateFormat = "dd/mm/yyyy";
    fs.DateSeparator = '/';
    fs.TimeSeparator = ':';
    if (!TryStrToDateTime(f->AsString().trimmed(), valor, fs))
      throw EConvertError(QStringLiteral("'%1' não é uma data e hora válida").arg(f->AsString()));
  } else {
    valor = f->AsDateTime();
  }
  if (FusoHorario) valor += FQtdHorasDifServidor / 24.0;
  if (!DataBanco) valor = Int(FDataProcessamento) + Frac(valor);
  return valor;
}

int TAplicacao::SolicitaFormularioWeb(TComponent& /*DataModule*/) { return 0; }
