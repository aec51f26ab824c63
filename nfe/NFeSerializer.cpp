#include "nfe/NFeSerializer.h"

#include <libxml/tree.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringDecoder>
#include <cmath>

#include "platform/rtl/SysUtils.h"
#include "util/QelUtils.h"

namespace {

const QStringList& CfopsExportacao() {
  static const QStringList lista = {QStringLiteral("1501"), QStringLiteral("2501"), QStringLiteral("5501"),
                                    QStringLiteral("5502"), QStringLiteral("5504"), QStringLiteral("5505"),
                                    QStringLiteral("6501"), QStringLiteral("6502"), QStringLiteral("6504"),
                                    QStringLiteral("6505")};
  return lista;
}

QString Dois(int v) { return QString::number(v).rightJustified(2, u'0'); }

// The first child element named Nome (in any namespace) of Pai, never created.
xmlNodePtr Filho(xmlNodePtr Pai, const char* Nome) {
  if (!Pai) return nullptr;
  for (xmlNodePtr n = Pai->children; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST Nome)) return n;
  return nullptr;
}

QString Texto(xmlNodePtr No) {
  if (!No) return {};
  xmlChar* c = xmlNodeGetContent(No);
  const QString r = QString::fromUtf8(reinterpret_cast<const char*>(c));
  xmlFree(c);
  return r;
}

}  // namespace

TNFeSerializer::TNFeSerializer() { CarregaNT2016001(); }

TNFeSerializer::~TNFeSerializer() = default;

bool TNFeSerializer::NotaToXML(TNotaFiscalEletronica* Nota, QString& Xml, QString& Erro) {
  FNota = Nota;
  FErroXML.clear();
  bool Resultado = false;
  if (Nota) {
    switch (Nota->Versao) {
      case tv400:
        Resultado = GeraXmlV400();
        break;
      case tv310:
        Resultado = GeraXmlV310();
        break;
      case tv200:
        Resultado = GeraXmlV200();
        break;
      default:
        break;
    }
  }
  Erro = FErroXML;
  Xml = FXML;
  return Resultado;
}

void TNFeSerializer::CarregaNT2016001() {
  CarregaNT2016001(QFileInfo(RetornaNomeModulo()).absolutePath() + QStringLiteral("/NT2016-001.csv"));
}

namespace {

// The table of the bytes of a file.
QHash<QString, QString> TabelaUnidades(const QByteArray& Bytes) {
  QHash<QString, QString> Tabela;
  // UTF-8 (with or without byte-order mark) unless the bytes are not valid UTF-8: then Latin-1.
  QString Conteudo;
  {
    QStringDecoder d(QStringDecoder::Utf8);
    Conteudo = d.decode(Bytes);
    if (d.hasError()) Conteudo = QString::fromLatin1(Bytes);
  }
  if (Conteudo.startsWith(QChar(0xFEFF))) Conteudo.remove(0, 1);
  const QStringList Linhas = Conteudo.split(u'\n');
  for (int i = 1; i < Linhas.size(); ++i) {
    QString Linha = Linhas.at(i);
    if (Linha.endsWith(u'\r')) Linha.chop(1);
    const QStringList Campos = Linha.split(u';');
    if (Campos.size() == 2) Tabela.insert(Campos.at(0), Campos.at(1));
  }
  return Tabela;
}

}  // namespace

// Every serializer of the process loads the table (one per reading of a note): the file is read
// each time, and the table made from the same bytes last time is taken again.
void TNFeSerializer::CarregaNT2016001(const QString& Arquivo) {
  FNT2016001.clear();
  QFile f(Arquivo);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    if (!f.exists()) return;
    throw EInOutError(
        QStringLiteral("Não foi possível ler a tabela de unidades \"%1\": %2").arg(Arquivo, f.errorString()));
  }
  const QByteArray Bytes = f.readAll();
  static QMutex Guarda;
  static QByteArray BytesLidos;
  static QHash<QString, QString> TabelaLida;
  {
    const QMutexLocker trava(&Guarda);
    if (!BytesLidos.isNull() && BytesLidos == Bytes) {
      FNT2016001 = TabelaLida;
      return;
    }
  }
  FNT2016001 = TabelaUnidades(Bytes);
  const QMutexLocker trava(&Guarda);
  BytesLidos = Bytes;
  TabelaLida = FNT2016001;
}

QString TNFeSerializer::FormataDataHoraUTC(TDateTime DataHora) const {
  const int Fuso = FNota ? FNota->TimeZone : 0;
  return FormataDataHora(DataHora) + (Fuso < 0 ? u'-' : u'+') + Dois(std::abs(Fuso)) + QStringLiteral(":00");
}

TDateTime TNFeSerializer::AgoraNoFusoDaNota() const {
  return DateTimeFromQDateTime(QDateTime::currentDateTimeUtc().toOffsetFromUtc(3600 * (FNota ? FNota->TimeZone : 0)));
}

QString TNFeSerializer::UnidadeTributavelExportacao(const QString& CFOP, const QString& NCM,
                                                    const QString& uTribPadrao) const {
  QString Resultado = uTribPadrao;
  if (CFOP.isEmpty() || FNT2016001.isEmpty()) return Resultado;
  const bool Exportacao = CfopsExportacao().contains(CFOP) || CFOP.startsWith(u'7');
  if (Exportacao) {
    const auto it = FNT2016001.constFind(NCM);
    if (it != FNT2016001.constEnd()) Resultado = it.value();
  }
  if (Resultado.isEmpty()) Resultado = uTribPadrao;
  return Resultado;
}

bool TNFeSerializer::NaoEhVendaInterestadualNaoContribuinte() const {
  if (!FDocEscrita) return true;
  xmlNodePtr Raiz = xmlDocGetRootElement(FDocEscrita);
  // The document may be rooted at nfeProc or at NFe.
  xmlNodePtr NFe = Raiz && xmlStrEqual(Raiz->name, BAD_CAST "NFe") ? Raiz : Filho(Raiz, "NFe");
  xmlNodePtr inf = Filho(NFe, "infNFe");
  xmlNodePtr ide = Filho(inf, "ide");
  if (Texto(Filho(ide, "idDest")) != u"2") return true;
  if (Texto(Filho(ide, "indFinal")) != u"1") return true;
  if (Texto(Filho(Filho(inf, "dest"), "indIEDest")) != u"9") return true;
  return false;
}

QString TNFeSerializer::FormataNumero(const QString& Padrao, double Valor) {
  const qsizetype Ponto = Padrao.indexOf(u'.');
  if (Ponto >= 0) {
    const int Casas = static_cast<int>(Padrao.size() - Ponto - 1);
    const double Fator = std::pow(10.0, Casas);
    // Half away from zero on the decimal value, guarding against binary representation
    // (82.345 held as 82.3449999... rounds to 82.35).
    double Arredondado = std::round(Valor * Fator + (Valor >= 0 ? 1e-7 : -1e-7)) / Fator;
    if (Arredondado == 0) Arredondado = 0;  // no "-0.00"
    return QString::number(Arredondado, 'f', Casas);
  }
  long long Inteiro = std::llround(Valor);
  QString t = QString::number(std::llabs(Inteiro));
  int Minimo = 0;
  for (QChar c : Padrao)
    if (c == u'0') ++Minimo;
  t = t.rightJustified(Minimo, u'0');
  return Inteiro < 0 ? u'-' + t : t;
}

QString TNFeSerializer::FormataData(TDateTime Data) {
  int a = 0, m = 0, d = 0;
  DecodeDate(Data, a, m, d);
  return QString::number(a).rightJustified(4, u'0') + u'-' + Dois(m) + u'-' + Dois(d);
}

int TNFeSerializer::BiasDaMaquina() { return -QDateTime::currentDateTime().offsetFromUtc() / 60; }

int TNFeSerializer::BiasEfetivo(int Bias) { return Bias > 0 ? Bias : BiasDaMaquina(); }

TDateTime TNFeSerializer::AgoraNoFuso(int Bias) {
  // Whole hours, as the offsets the notes and events write.
  const QDateTime agora = QDateTime::currentDateTimeUtc().toOffsetFromUtc(3600 * TimeZoneDoBias(Bias));
  // The wall-clock fields of that offset.
  return DateTimeFromQDateTime(agora);
}

int TNFeSerializer::TimeZoneDoBias(int Bias) { return -BiasEfetivo(Bias) / 60; }

QString TNFeSerializer::FormataDataHora(TDateTime Data) {
  int h = 0, n = 0, s = 0, z = 0;
  // The second the instant is in (12:12.6 is still 12:12, never the second after it). The value is
  // first taken to the millisecond, so that a value a hair under the next second (what a sum of
  // fractions of a day leaves, 12:12.9999999) reads as that next second.
  const long long ms = std::llround(Data * 86400000.0);
  const TDateTime Segundo = static_cast<double>(ms - ms % 1000) / 86400000.0;
  DecodeTime(Segundo, h, n, s, z);
  return FormataData(Segundo) + u'T' + Dois(h) + u':' + Dois(n) + u':' + Dois(s);
}
