// The stored XML of an issued NF-e (GravaXmlNfe).
#include "billing/dmFaturamentoServer.h"
#include "core/Aplicacao.h"
#include "platform/data/SQLDataSet.h"

namespace {

// The auxiliary dataset closed, its text and parameters cleared, on entry and on the way out.
struct TLimpaSdsXmlNfe {
  TSQLDataSet& Ds;
  explicit TLimpaSdsXmlNfe(TSQLDataSet& d) : Ds(d) { Limpa(); }
  ~TLimpaSdsXmlNfe() {
    try {
      Limpa();
    } catch (...) {
    }
  }
  void Limpa() {
    Ds.Close();
    Ds.SetCommandText(QString());
    Ds.Params().Clear();
  }
};

}  // namespace

void TdmFaturamentoServer::GravaXmlNfe(const QString& NumeroNota, const QString& Serie, const QString& TipoTransacao,
                                       const QString& Contador, const QString& XmlNfe) {
  GravaXmlNfe(Aplicacao ? Aplicacao->Empresa() : 0, Aplicacao ? Aplicacao->Revenda() : 0, NumeroNota, Serie,
              TipoTransacao, Contador, XmlNfe);
}

void TdmFaturamentoServer::GravaXmlNfe(int Empresa, int Revenda, const QString& NumeroNota, const QString& Serie,
                                       const QString& TipoTransacao, const QString& Contador, const QString& XmlNfe) {
  TLimpaSdsXmlNfe limpa(*sdsBux);
  sdsBux->SetCommandText(QStringLiteral(
      "UPDATE FAT_MOVIMENTO_NFE SET XML_NFE = :XML_NFE WHERE EMPRESA = :EMPRESA AND REVENDA = :REVENDA AND "
      "NUMERO_NOTA_FISCAL = :NUMERO_NOTA_FISCAL AND SERIE_NOTA_FISCAL = :SERIE_NOTA_FISCAL AND "
      "TIPO_TRANSACAO = :TIPO_TRANSACAO AND CONTADOR = :CONTADOR"));
  // The document's own bytes: a signed XML re-encoded would no longer match its digest.
  sdsBux->ParamByName(QStringLiteral("XML_NFE")).SetAsBlob(XmlNfe.toUtf8());
  sdsBux->ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(Empresa);
  sdsBux->ParamByName(QStringLiteral("REVENDA")).SetAsInteger(Revenda);
  sdsBux->ParamByName(QStringLiteral("NUMERO_NOTA_FISCAL")).SetAsInteger(StrToInt(NumeroNota.trimmed()));
  sdsBux->ParamByName(QStringLiteral("SERIE_NOTA_FISCAL")).SetAsString(Serie);
  sdsBux->ParamByName(QStringLiteral("TIPO_TRANSACAO")).SetAsString(TipoTransacao);
  sdsBux->ParamByName(QStringLiteral("CONTADOR")).SetAsInteger(StrToInt(Contador.trimmed()));
  sdsBux->ExecSQL();
}
