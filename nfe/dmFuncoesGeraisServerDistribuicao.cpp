// The DF-e distribution download of the general-functions server (DistribuicaoDFe): the batch
// after the stored NSU, the register lines and the received documents. The storage helpers are
// shared with the CT-e download (nfe/DistribuicaoDocumentos.h).
#include <QDateTime>
#include <QLoggingCategory>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeralServer.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "nfe/DistribuicaoDocumentos.h"
#include "nfe/NfeKovoServer.h"
#include "nfe/NotaFiscalEletronica.h"
#include "nfe/bindings/XMLDoc.h"
#include "nfe/bindings/resNFe_v100/resNFe_v100.h"
#include "nfe/bindings/retDistDFeInt_v100/retDistDFeInt_v100.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "util/MessageCallback.h"

// Downloads the batch of fiscal documents that follows a stored sequence number (NSU) and
// registers what it brings. DistribuicaoDFe picks the starting NSU, sends the request and, on
// status 138, passes the reply to ProcessaRetornoDistribuicaoDFe, which unpacks each item, filters
// it by CNPJ and writes a register line, plus the XML for full documents. The NSU reached is saved
// only after the whole batch has been processed, so an exception on the way leaves the stored
// value as it was. The helpers in the namespace rely on the global connection and, for some, on
// the global application object.
Q_LOGGING_CATEGORY(lcDistribuicaoDFe, "quarn.nfe.distribuicao")

namespace distribuicaodfe {

namespace {

TSQLConnection* ConexaoDistribuicaoDFe() { return dmConexao ? dmConexao->SQLConnection : nullptr; }

// The caller owns the returned dataset, binds its parameters and then calls Open or ExecSQL.
std::unique_ptr<TSQLDataSet> ComandoDistribuicaoDFe(const QString& Sql) {
  auto ds = std::make_unique<TSQLDataSet>();
  ds->SetSQLConnection(ConexaoDistribuicaoDFe());
  ds->SetNoMetadata(true);
  ds->SetCommandText(Sql);
  return ds;
}

}  // namespace

// Drops mask characters, so "11.222.333/0001-81" becomes "11222333000181". A text without digits
// gives an empty string.
QString SoDigitosDistribuicao(const QString& Texto) {
  QString r;
  for (QChar c : Texto)
    if (c >= u'0' && c <= u'9') r += c;
  return r;
}

bool MesmaRaizCnpjDistribuicao(const QString& A, const QString& B) {
  const QString a = SoDigitosDistribuicao(A), b = SoDigitosDistribuicao(B);
  // The first eight digits are the company root: 11222333000181 and 11222333000262 match. The
  // length test keeps two empty or short values from counting as equal.
  return a.size() >= 8 && b.size() >= 8 && a.left(8) == b.left(8);
}

// The stored NSU of the kind (table "FAT_NFE_DOWNLOAD" or "FAT_CTE_DOWNLOAD"); the row is made
// with 0 when missing.
qint64 LeNsuDistribuicao(int Empresa, int Revenda, const QString& Tabela) {
  auto ds = ComandoDistribuicaoDFe(QStringLiteral(
      "SELECT PROXIMO_NUMERO FROM GER_NUMERADOR WHERE EMPRESA = :EMPRESA AND REVENDA = :REVENDA AND NUMERADOR = "
      "'ULTIMO_NSU' AND TABELA = :TABELA"));
  ds->ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(Empresa);
  ds->ParamByName(QStringLiteral("REVENDA")).SetAsInteger(Revenda);
  ds->ParamByName(QStringLiteral("TABELA")).SetAsString(Tabela);
  ds->Open();
  if (!ds->Eof()) {
    const qint64 v = ds->Fields()[0]->AsLargeInt();
    ds->Close();
    return v;
  }
  ds->Close();
  // Creating the row here matters because GravaNsuDistribuicao only updates: without it, the first
  // save would match no row and the NSU would be lost.
  auto ins = ComandoDistribuicaoDFe(QStringLiteral(
      "INSERT INTO GER_NUMERADOR (EMPRESA, REVENDA, NUMERADOR, TABELA, PROXIMO_NUMERO) VALUES (:EMPRESA, :REVENDA, "
      "'ULTIMO_NSU', :TABELA, 0)"));
  ins->ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(Empresa);
  ins->ParamByName(QStringLiteral("REVENDA")).SetAsInteger(Revenda);
  ins->ParamByName(QStringLiteral("TABELA")).SetAsString(Tabela);
  ins->ExecSQL();
  return 0;
}

// Writes the value as given, even a lower one. The callers compare it with the stored NSU first,
// and must have called LeNsuDistribuicao so that the row exists.
void GravaNsuDistribuicao(int Empresa, int Revenda, const QString& Tabela, qint64 Nsu) {
  auto ds = ComandoDistribuicaoDFe(QStringLiteral(
      "UPDATE GER_NUMERADOR SET PROXIMO_NUMERO = :NSU WHERE EMPRESA = :EMPRESA AND REVENDA = :REVENDA AND NUMERADOR "
      "= 'ULTIMO_NSU' AND TABELA = :TABELA"));
  ds->ParamByName(QStringLiteral("NSU")).SetAsLargeInt(Nsu);
  ds->ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(Empresa);
  ds->ParamByName(QStringLiteral("REVENDA")).SetAsInteger(Revenda);
  ds->ParamByName(QStringLiteral("TABELA")).SetAsString(Tabela);
  ds->ExecSQL();
}

// "yyyy-mm-ddThh:nn:ss[offset]" as the wall-clock date-time it names; the current one when the
// text cannot be read.
TDateTime DataHoraDistribuicao(const QString& Texto) {
  const QDate d = QDate::fromString(Texto.left(10), QStringLiteral("yyyy-MM-dd"));
  // Takes eight characters after the "T", so "2024-03-05T14:20:30-03:00" gives 14:20:30. The
  // offset is not read and does not shift the time. A date with no time fails the check below and
  // yields the current moment.
  const QTime t = QTime::fromString(Texto.mid(11, 8), QStringLiteral("HH:mm:ss"));
  if (!d.isValid() || !t.isValid()) return Now();
  return DateTimeFromQDateTime(QDateTime(d, t));
}

double ValorDistribuicao(const QString& Texto) {
  bool ok = false;
  // The conversion expects a decimal point whatever the locale: "1234.56" is read, while "1234,56"
  // or an empty text gives 0.
  const double v = Texto.trimmed().toDouble(&ok);
  return ok ? v : 0;
}

bool ExisteLinhaDownload(int Empresa, int Revenda, const QString& Chave) {
  auto ds = ComandoDistribuicaoDFe(QStringLiteral(
      "SELECT COUNT(*) FROM FAT_NFE_DOWNLOAD WHERE EMPRESA = :EMPRESA AND REVENDA = :REVENDA AND CHAVE_NFE = :CHAVE"));
  ds->ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(Empresa);
  ds->ParamByName(QStringLiteral("REVENDA")).SetAsInteger(Revenda);
  ds->ParamByName(QStringLiteral("CHAVE")).SetAsString(Chave);
  ds->Open();
  // COUNT(*) returns one row even with no match, so the field can be read without an Eof test.
  const bool r = ds->Fields()[0]->AsInteger() > 0;
  ds->Close();
  return r;
}

// Inserts the register line of an access key, or refreshes it if the key is already there. The row
// belongs to the company and dealership of the application object, which must exist.
void GravaLinhaDownload(const TLinhaDownload& L) {
  const int empresa = Aplicacao->Empresa(), revenda = Aplicacao->Revenda();
  if (ExisteLinhaDownload(empresa, revenda, L.Chave)) {
    // An existing line keeps its descriptive columns. The flag is only ever switched on here: a
    // full document arriving after its summary sets 'S', and a summary arriving after the full
    // document leaves 'S' in place.
    auto ds = ComandoDistribuicaoDFe(
        QStringLiteral("UPDATE FAT_NFE_DOWNLOAD SET NSU = :NSU%1 WHERE EMPRESA = :EMPRESA AND REVENDA = :REVENDA AND "
                       "CHAVE_NFE = :CHAVE")
            .arg(L.Completo ? QStringLiteral(", NFE_DOWNLOAD = 'S'") : QString()));
    ds->ParamByName(QStringLiteral("NSU")).SetAsLargeInt(L.Nsu);
    ds->ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(empresa);
    ds->ParamByName(QStringLiteral("REVENDA")).SetAsInteger(revenda);
    ds->ParamByName(QStringLiteral("CHAVE")).SetAsString(L.Chave);
    ds->ExecSQL();
    return;
  }
  auto ds = ComandoDistribuicaoDFe(QStringLiteral(
      "INSERT INTO FAT_NFE_DOWNLOAD (EMPRESA, REVENDA, CHAVE_NFE, NRO_DOCUMENTO, SERIE_DOCUMENTO, VAL_DOCUMENTO, "
      "DT_EMISSAO, STATUS_DOCTO, COD_MODELO_NF_USOFISCAL, CNPJ_EMITENTE, IE_EMITENTE, RAZAO_SOCIAL, NSU, "
      "NFE_DOWNLOAD) VALUES (:EMPRESA, :REVENDA, :CHAVE, :NUMERO, :SERIE, :VALOR, :EMISSAO, :STATUS, :MODELO, "
      ":CNPJ, :IE, :RAZAO, :NSU, :DOWNLOAD)"));
  ds->ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(empresa);
  ds->ParamByName(QStringLiteral("REVENDA")).SetAsInteger(revenda);
  ds->ParamByName(QStringLiteral("CHAVE")).SetAsString(L.Chave);
  ds->ParamByName(QStringLiteral("NUMERO")).SetAsInteger(L.Numero);
  ds->ParamByName(QStringLiteral("SERIE")).SetAsInteger(L.Serie);
  ds->ParamByName(QStringLiteral("VALOR")).SetAsFloat(L.Valor);
  ds->ParamByName(QStringLiteral("EMISSAO")).SetAsDateTime(L.Emissao);
  ds->ParamByName(QStringLiteral("STATUS")).SetAsString(L.Status);
  // An empty model is stored as NULL rather than as an empty text.
  if (L.Modelo.isEmpty())
    ds->ParamByName(QStringLiteral("MODELO")).SetValue(QVariant());
  else
    ds->ParamByName(QStringLiteral("MODELO")).SetAsString(L.Modelo);
  // These cuts limit the length but do not remove punctuation, so a masked CNPJ would lose its
  // last digits; pass digits only.
  ds->ParamByName(QStringLiteral("CNPJ")).SetAsString(L.CnpjEmitente.left(14));
  ds->ParamByName(QStringLiteral("IE")).SetAsString(L.IeEmitente.left(20));
  ds->ParamByName(QStringLiteral("RAZAO")).SetAsString(L.Razao.left(100));
  ds->ParamByName(QStringLiteral("NSU")).SetAsLargeInt(L.Nsu);
  // A line without the full document holds NULL here, not 'N', so queries for pending lines must
  // test for NULL.
  if (L.Completo)
    ds->ParamByName(QStringLiteral("DOWNLOAD")).SetAsString(QStringLiteral("S"));
  else
    ds->ParamByName(QStringLiteral("DOWNLOAD")).SetValue(QVariant());
  ds->ExecSQL();
}

// Stores a received XML once per access key, whatever the company; a second arrival is ignored and
// the first content stays.
void GravaXmlRecebido(const TXmlRecebido& X, TDBXCallback* cb) {
  auto existe = ComandoDistribuicaoDFe(
      QStringLiteral("SELECT COUNT(*) FROM FAT_XMLNFE_RECEBIDO WHERE CHAVE_NFE = :CHAVE"));
  existe->ParamByName(QStringLiteral("CHAVE")).SetAsString(X.Chave);
  existe->Open();
  const bool ja = existe->Fields()[0]->AsInteger() > 0;
  existe->Close();
  // Leaving before the sequence is requested keeps repeated documents from using up numbers.
  if (ja) return;
  // This exception is not caught by ProcessaRetornoDistribuicaoDFe, so the batch stops there and
  // its NSU is not saved.
  if (!dmGeralServer) throw Exception(QStringLiteral("O numerador dos XMLs recebidos não está disponível."));
  const int sequencia = dmGeralServer->BuscaProximoNumero(1, 1, QStringLiteral("FAT_XMLNFE_RECEBIDO"),
                                                          QStringLiteral("SEQUENCIA"), cb, 1);
  auto ds = ComandoDistribuicaoDFe(QStringLiteral(
      "INSERT INTO FAT_XMLNFE_RECEBIDO (SEQUENCIA, CHAVE_NFE, CNPJ_EMISSOR, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
      "DTA_EMISSAO, CNPJ_DESTINATARIO, VAL_NOTA, XML_NOTA) VALUES (:SEQUENCIA, :CHAVE, :EMISSOR, :NUMERO, :SERIE, "
      ":EMISSAO, :DESTINATARIO, :VALOR, :XML)"));
  ds->ParamByName(QStringLiteral("SEQUENCIA")).SetAsInteger(sequencia);
  ds->ParamByName(QStringLiteral("CHAVE")).SetAsString(X.Chave);
  ds->ParamByName(QStringLiteral("EMISSOR")).SetAsString(X.CnpjEmissor.left(14));
  ds->ParamByName(QStringLiteral("NUMERO")).SetAsInteger(X.Numero);
  ds->ParamByName(QStringLiteral("SERIE")).SetAsString(X.Serie.left(3));
  ds->ParamByName(QStringLiteral("EMISSAO")).SetAsDateTime(X.Emissao);
  ds->ParamByName(QStringLiteral("DESTINATARIO")).SetAsString(X.CnpjDestinatario.left(14));
  ds->ParamByName(QStringLiteral("VALOR")).SetAsFloat(X.Valor);
  ds->ParamByName(QStringLiteral("XML")).SetAsBlob(X.Xml);
  ds->ExecSQL();
}

// The path starts at the children of Raiz. A missing node gives an empty string, so callers test
// for empty text and cannot tell a missing element from a blank one.
QString TextoCaminhoDistribuicao(const IXMLNode& Raiz, std::initializer_list<const char*> Caminho) {
  const IXMLNode n = XMLFindPath(Raiz, Caminho);
  return n ? n->GetText().trimmed() : QString();
}

bool RaizCnpjRevendaDistribuicao(int Empresa, int Revenda) {
  auto ds = ComandoDistribuicaoDFe(
      QStringLiteral("SELECT DOWNLOAD_RAIZ_CNPJ FROM GER_REVENDA WHERE EMPRESA = :EMPRESA AND REVENDA = :REVENDA"));
  ds->ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(Empresa);
  ds->ParamByName(QStringLiteral("REVENDA")).SetAsInteger(Revenda);
  ds->Open();
  // A missing dealership row, or any value other than "S", means the root flag is off.
  const bool raiz = !ds->Eof() && ds->Fields()[0]->AsString().trimmed() == u"S";
  ds->Close();
  return raiz;
}

// The log line is written even without a callback; the message to the user needs one.
void RecusaDocumentoDistribuicao(qint64 Nsu, const QString& Motivo, TDBXCallback* cb) {
  const QString texto =
      QStringLiteral("Documento de NSU %1 recusado na distribuição de DF-e: %2").arg(Nsu).arg(Motivo);
  qCWarning(lcDistribuicaoDFe).noquote() << texto;
  if (cb) EnviaMensagemServidor(cb, QStringLiteral("mtWarning"), texto);
}

bool DescompactaDocZipDistribuicao(TdmFuncoesGeraisServer& Servidor, const QString& DocZip, qint64 Nsu,
                                   TDBXCallback* cb, QString& Texto) {
  try {
    Texto = Servidor.DescompactaDocZip(DocZip);
    return true;
  } catch (const std::exception& e) {
    // Clears whatever the output held, so a caller never goes on with text from a failed
    // unpacking. The false result makes the callers skip the document.
    Texto.clear();
    RecusaDocumentoDistribuicao(Nsu, QString::fromUtf8(e.what()), cb);
    return false;
  }
}

// Fills what the NF-e and CT-e requests have in common. The starting NSU and the service URL
// differ and are set by each caller. The CNPJ sent is the application's own, even when the caller
// was given another one for filtering.
void PreparaRequisicaoDistribuicao(TNfeObjeto& d) {
  TAplicacao& A = *Aplicacao;
  d.Versao = QStringLiteral("1.00");
  d.SetCnpj(A.CNPJ());
  d.Ambiente = A.NfeAmbiente();
  d.CodigoUF = A.NfeCodigoUf();
  d.UrlWebService = A.WsIntegracaoNfe();
  d.SerialCertificado = A.NfeCertificado();
  d.PathCertificado = A.PathCertificado();
  d.PasswordCertificado = A.PasswordCertificado();
  d.TipoServico = A.NfeTipoUtilizacao();
}

}  // namespace distribuicaodfe

using namespace distribuicaodfe;

QString TdmFuncoesGeraisServer::DescompactaDocZip(const QString& pDocZip) { return DescompactaXmlBase64(pDocZip); }

bool TdmFuncoesGeraisServer::DistribuicaoDFe(int pEmpresa, int pRevenda, qint64 pNSU, TDBXCallback* cbPfMensagem,
                                             QString& pStatus, QString& pMotivo, const QString& pCNPJ) {
  TAplicacao& A = *Aplicacao;
  const QString cnpj = pCNPJ.isEmpty() ? A.CNPJ() : pCNPJ;
  const bool raiz = RaizCnpjRevendaDistribuicao(pEmpresa, pRevenda);
  qint64 inicio = LeNsuDistribuicao(pEmpresa, pRevenda, QStringLiteral("FAT_NFE_DOWNLOAD"));
  // An explicit NSU replaces the stored one as the starting point, for example to fetch older
  // documents again; 0 means continue from the stored value.
  if (pNSU != 0) inicio = pNSU;

  TDistribuicaoDFe d;
  d.ultNSU = inicio;
  PreparaRequisicaoDistribuicao(d);
  d.urlDistribuicaoDFe = A.WsNfeDistribuicaoDFe();
  if (d.Executa() && d.Status() == u"138") {
    qint64 nsu = 0;
    ProcessaRetornoDistribuicaoDFe(d.XmlRetorno(), nsu, cnpj, raiz, cbPfMensagem);
    // The stored NSU only moves forward. With 500 stored, a request from 300 whose batch ends at
    // 350 registers its documents and leaves 500 in place.
    if (nsu > LeNsuDistribuicao(pEmpresa, pRevenda, QStringLiteral("FAT_NFE_DOWNLOAD")))
      GravaNsuDistribuicao(pEmpresa, pRevenda, QStringLiteral("FAT_NFE_DOWNLOAD"), nsu);
  }
  // Status and reason are handed over whether or not the call worked, and the result is true
  // either way, so callers must look at pStatus to know the outcome.
  pStatus = d.Status();
  pMotivo = d.Motivo();
  return true;
}

void TdmFuncoesGeraisServer::ProcessaRetornoDistribuicaoDFe(const QString& pXml, qint64& pNSU, const QString& pCNPJ,
                                                            bool pRaizCnpj, TDBXCallback* cbPfMensagem) {
  auto ret = retDistDFeInt_v100::GetretDistDFeIntData(pXml.toUtf8(), XMLBindingOptions | doReadOnly);
  // The reply's own ultNSU is the starting value, so an empty batch still reports how far the
  // service got. Leading zeros are harmless: "000000000000120" is 120.
  qint64 nsu = ret->Get_ultNSU().toLongLong();
  auto lote = ret->Get_loteDistDFeInt();
  const int total = lote ? lote->GetCount() : 0;
  for (int i = 0; i < total; ++i) {
    auto doc = lote->Items(i);
    // Set before any test, so documents that are skipped or of another schema also move the NSU
    // on. The last item decides the final value, which relies on the batch being in ascending
    // order.
    nsu = doc->Get_NSU().toLongLong();
    const QString schema = doc->Get_schema();
    // A document refused (not Base64/gzip, too large) is named and skipped: the rest of the batch
    // and its NSU are kept, so the same batch is never asked again.
    if (schema.contains(u"procNFe_")) {
      QString texto;
      if (!DescompactaDocZipDistribuicao(*this, doc->GetText(), nsu, cbPfMensagem, texto)) continue;
      IXMLDocument xml;
      try {
        xml = LoadXMLData(texto.toUtf8());
      } catch (const std::exception&) {
        continue;  // not a document: nothing to register
      }
      const IXMLNode raiz = xml->GetDocumentElement();
      // The CNPJs are read straight from the tree, so unwanted documents are dropped before the
      // costlier load of the whole invoice.
      const QString dest = TextoCaminhoDistribuicao(raiz, {"NFe", "infNFe", "dest", "CNPJ"});
      const QString cnpjEmitente = TextoCaminhoDistribuicao(raiz, {"NFe", "infNFe", "emit", "CNPJ"});
      if (!VerificaCnpjDownloadRevenda(dest)) continue;
      // Without the root flag, invoices issued by an establishment of the same company are left
      // out; with it, they are kept.
      if (!pRaizCnpj && MesmaRaizCnpjDistribuicao(cnpjEmitente, pCNPJ)) continue;
      TNotaFiscalEletronica nota;
      QString erro;
      bool lida = false;
      try {
        // The result is negated: CarregaNotaDeXML returning false is taken as a successful read.
        lida = !CarregaNotaDeXML(texto, nota, erro);
      } catch (const std::exception&) {
        lida = false;
      }
      TLinhaDownload l;
      l.Chave = TextoCaminhoDistribuicao(raiz, {"protNFe", "infProt", "chNFe"});
      // In the 44-digit access key, 22 digits (state, year and month, CNPJ, model) come before the
      // series at 22 to 24 and the number at 25 to 33. "001" followed by "000001234" gives series
      // 1 and number 1234.
      l.Numero = l.Chave.mid(25, 9).toInt();
      l.Serie = l.Chave.mid(22, 3).toInt();
      l.Valor = nota.TotalICMS()->vNF;
      l.Emissao = nota.Identificacao()->dhEmi;
      l.Status = QStringLiteral("1");
      l.CnpjEmitente = nota.Emitente()->CNPJ();
      l.IeEmitente = nota.Emitente()->IE;
      l.Razao = nota.Emitente()->xNome();
      l.Nsu = nsu;
      l.Completo = true;
      // The key identifies both the register line and the stored XML, so a document without one
      // cannot be recorded.
      if (l.Chave.isEmpty()) continue;
      GravaLinhaDownload(l);
      // A note that failed to load keeps its register line, but its XML is not stored.
      if (!lida) continue;
      TXmlRecebido x;
      x.Chave = l.Chave;
      x.CnpjEmissor = nota.Emitente()->CNPJ();
      x.Numero = static_cast<int>(nota.Identificacao()->nNF);
      x.Serie = QString::number(nota.Identificacao()->serie);
      x.Emissao = nota.Identificacao()->dhEmi;
      x.CnpjDestinatario = SoDigitosDistribuicao(Aplicacao->CNPJ());  // the 14 digits, never the mask
      x.Valor = nota.TotalICMS()->vNF;
      x.Xml = xml->GetLoadedXML();
      GravaXmlRecebido(x, nullptr);
    } else if (schema.contains(u"resNFe_")) {
      QString texto;
      if (!DescompactaDocZipDistribuicao(*this, doc->GetText(), nsu, cbPfMensagem, texto)) continue;
      resNFe_v100::IXMLResNFe res;
      try {
        // A summary that cannot be parsed is reported through RecusaDocumentoDistribuicao, while
        // an unparsable full document above is skipped silently.
        res = resNFe_v100::GetresNFeData(texto.toUtf8(), XMLBindingOptions | doReadOnly);
      } catch (const std::exception& e) {
        RecusaDocumentoDistribuicao(nsu, QString::fromUtf8(e.what()), cbPfMensagem);
        continue;
      }
      // The issuer is identified by either a CNPJ or a CPF; the absent one is empty, so joining
      // them gives whichever was sent.
      const QString emitente = res->Get_CNPJ().trimmed() + res->Get_CPF().trimmed();
      if (!pRaizCnpj && MesmaRaizCnpjDistribuicao(emitente, pCNPJ)) continue;
      TLinhaDownload l;
      l.Chave = res->Get_chNFe().trimmed();
      if (l.Chave.isEmpty()) continue;
      l.Numero = l.Chave.mid(25, 9).toInt();
      l.Serie = l.Chave.mid(22, 3).toInt();
      l.Valor = ValorDistribuicao(res->Get_vNF());
      l.Emissao = DataHoraDistribuicao(res->Get_dhEmi());
      // The status comes from the summary itself, whereas full documents are registered with the
      // fixed "1".
      l.Status = res->Get_cSitNFe().trimmed();
      l.CnpjEmitente = emitente;
      l.IeEmitente = res->Get_IE().trimmed();
      l.Razao = res->Get_xNome().trimmed();
      l.Nsu = nsu;
      // A summary gets only its register line; no XML is stored for it.
      GravaLinhaDownload(l);
    }
  }
  // Assigned only at the end, so an exception in the loop leaves the caller's value untouched.
  pNSU = nsu;
}
