#pragma once
// What the sources of the application object share: their includes, the logging category and the
// small helpers of more than one family. Private to core/Aplicacao*.cpp.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QThread>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <cmath>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>
#include <memory>

#include "core/MensagemWebConfirmacao.h"
#include "core/MensagemWebPergunta.h"
#include "core/ResultadoSelRegistro.h"
#include "core/dmConexao.h"
#include "core/frmLocalServidor.h"
#include "platform/data/ClientDataSet.h"
#include "util/AdaptaSQLBanco.h"
#include "util/Log.h"
#include "util/MensagemDlg.h"
#include "util/QelUtils.h"
#include "util/UVariaveis.h"

Q_DECLARE_LOGGING_CATEGORY(lcAplicacao)

namespace {

// The lines of a text file: UTF-8 when the bytes are valid UTF-8, else Latin-1 (the files
// written by the Windows installations use their ANSI code page). CR LF, LF and CR end a line.
inline bool LeLinhasArquivo(const QString& Caminho, QStringList& Linhas) {
  QFile f(Caminho);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = f.readAll();
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString texto = utf8.decode(bytes);
  if (utf8.hasError()) texto = QString::fromLatin1(bytes);
  if (texto.startsWith(QChar(0xFEFF))) texto.remove(0, 1);
  static const QRegularExpression quebra(QStringLiteral("\r\n|\r|\n"));
  Linhas = texto.split(quebra);
  if (!Linhas.isEmpty() && Linhas.last().isEmpty()) Linhas.removeLast();
  return true;
}

// The text after the first "=" of the line, cut to Tamanho characters.
inline QString ValorChave(const QString& Linha, int Tamanho) {
  const auto igual = Linha.indexOf(u'=');
  return igual < 0 ? QString() : Linha.mid(igual + 1, Tamanho);
}

// "[MEMORIA]": no integer gives 85, below 10 gives 85.
inline int ValorMemoria(const QString& Valor) {
  const int v = StrToIntDef(Valor, 85);
  return v < 10 ? 85 : v;
}

inline QString MensagemArquivo(const QString& Caminho) {
  return QStringLiteral("[Erro 2001] Não foi possível abrir o arquivo [%1].").arg(Caminho);
}

inline TdmConexao& ModuloConexao() {
  if (!dmConexao) throw EDatabaseError(QStringLiteral("O módulo de conexão não foi criado."));
  return *dmConexao;
}

// A query opened on a dataset of the connection module for the scope's lifetime: the dataset is
// closed before the command is set and again when the scope ends.
class TConsulta {
 public:
  TConsulta(TClientDataSet& ds, const QString& Comando, const std::function<void(TParams&)>& Parametros = {})
      : m_ds(ds) {
    m_ds.Close();
    m_ds.Params().Clear();
    m_ds.SetCommandText(Comando);
    if (Parametros) Parametros(m_ds.Params());
    try {
      m_ds.Open();
    } catch (...) {
      Fecha();
      throw;
    }
  }
  ~TConsulta() { Fecha(); }
  TConsulta(const TConsulta&) = delete;
  TConsulta& operator=(const TConsulta&) = delete;

  TClientDataSet* operator->() { return &m_ds; }
  bool Vazia() const { return m_ds.IsEmpty(); }
  TField& Campo(const QString& Nome) { return *m_ds.FieldByName(Nome); }
  QString Texto(const QString& Nome) { return Campo(Nome).AsString(); }
  bool Sim(const QString& Nome) { return Texto(Nome) == QLatin1String("S"); }

 private:
  void Fecha() {
    try {
      m_ds.Close();
      m_ds.Params().Clear();
    } catch (const std::exception& e) {
      qCWarning(lcAplicacao) << "falha ao fechar" << m_ds.Name() << e.what();
    }
  }
  TClientDataSet& m_ds;
};

inline TClientDataSet& Aux() { return *ModuloConexao().cdsAux; }

// A query through the connection module's dataset retrieval; the new dataset belongs to the caller.
// EDatabaseError with the connection's text when it fails.
inline std::unique_ptr<TClientDataSet> RetornaDados(const QString& Comando) {
  TdmConexao& con = ModuloConexao();
  TClientDataSet* cds = nullptr;
  if (!con.RetornaDataset(cds, Comando)) {
    delete cds;
    throw EDatabaseError(con.GetMensagemErro());
  }
  return std::unique_ptr<TClientDataSet>(cds);
}

inline TDateTime SomaMesesData(TDateTime Data, int Meses) {
  return DateTimeFromQDate(DateTimeToQDate(Data).addMonths(Meses)) + Frac(Data);
}

inline int AnoMes(TDateTime Data) {
  int ano = 0, mes = 0, dia = 0;
  DecodeDate(Data, ano, mes, dia);
  return ano * 100 + mes;
}

// Whether Valor is one of the comma-separated items of Lista: whole items only (user 1 is not in
// "11,21"), each trimmed and without the double quotes it may be written in, ignoring case.
inline bool ItemDaLista(const QString& Lista, const QString& Valor) {
  const QString procurado = Valor.trimmed();
  for (const QString& bruto : Lista.split(u',')) {
    QString item = bruto.trimmed();
    if (item.size() >= 2 && item.startsWith(u'"') && item.endsWith(u'"')) item = item.mid(1, item.size() - 2).trimmed();
    if (item.compare(procurado, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

// The place of a bound text compared with a column. Cast wide, so that a value longer than the
// column is no match instead of a truncation error.
inline QString TextoLigado(const char* Nome) { return QStringLiteral("CAST(:%1 AS VARCHAR(255))").arg(QLatin1String(Nome)); }

inline void ParametroTexto(TParams& Params, const char* Nome, const QString& Valor) {
  Params.CreateParam(ftString, QLatin1String(Nome)).SetAsString(Valor);
}

}  // namespace
