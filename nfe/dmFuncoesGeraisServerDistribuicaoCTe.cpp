// The CT-e distribution download of the general-functions server (DistribuicaoCTe): the batch
// after the stored CT-e NSU; only the CT-es whose taker is the dealership (or, with the root flag,
// an establishment of its company) are kept, with their register line and their XML as served.
#include <QFile>

#include "core/Aplicacao.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "nfe/DistribuicaoDocumentos.h"
#include "nfe/NfeKovoServer.h"
#include "nfe/bindings/XMLDoc.h"
#include "nfe/bindings/procCTe_v300/procCTe_v300.h"
#include "nfe/bindings/retDistCTeInt_v100/retDistCTeInt_v100.h"

using namespace distribuicaodfe;

namespace {

const QString kTabelaNsuCTe = QStringLiteral("FAT_CTE_DOWNLOAD");

// A replay file of the tests: its bytes, or nothing when no file is named or it cannot be read.
bool LeArquivoTesteDistribuicaoCTe(const QString& Caminho, QByteArray& Conteudo) {
  if (Caminho.isEmpty()) return false;
  QFile f(Caminho);
  if (!f.open(QIODevice::ReadOnly)) return false;
  Conteudo = f.readAll();
  return true;
}

// The CNPJ of the CT-e's taker: toma4's when present, else by toma3 the sender's (0), the
// dispatcher's (1), the receiver's (2) or the recipient's (3); empty otherwise.
QString TomadorCTe(const procCTe_v300::IXMLInfCte& Inf) {
  auto ide = Inf->Get_ide();
  const QString toma4 = ide->Get_toma4()->Get_CNPJ().trimmed();
  if (!toma4.isEmpty()) return toma4;
  if (!ide->Get_toma4()->Get_CPF().trimmed().isEmpty()) return {};
  const QString toma = ide->Get_toma3()->Get_toma().trimmed();
  if (toma == u"0") return Inf->Get_rem()->Get_CNPJ().trimmed();
  if (toma == u"1") return Inf->Get_exped()->Get_CNPJ().trimmed();
  if (toma == u"2") return Inf->Get_receb()->Get_CNPJ().trimmed();
  if (toma == u"3") return Inf->Get_dest()->Get_CNPJ().trimmed();
  return {};
}

}  // namespace

bool TdmFuncoesGeraisServer::DistribuicaoCTe(int pEmpresa, int pRevenda, qint64 pNSU, TDBXCallback* cbPfMensagem,
                                             QString& pStatus, QString& pMotivo, const QString& pCNPJ) {
  TAplicacao& A = *Aplicacao;
  const QString cnpj = SoDigitosDistribuicao(pCNPJ.isEmpty() ? A.CNPJ() : pCNPJ);  // compared with the taker's
  const bool raiz = RaizCnpjRevendaDistribuicao(pEmpresa, pRevenda);
  qint64 inicio = LeNsuDistribuicao(pEmpresa, pRevenda, kTabelaNsuCTe);
  if (pNSU != 0) inicio = pNSU;

  auto processa = [&](const QString& Xml) {
    qint64 nsu = 0;
    ProcessaRetornoDistribuicaoCTe(Xml, nsu, cnpj, raiz, cbPfMensagem);
    if (nsu > LeNsuDistribuicao(pEmpresa, pRevenda, kTabelaNsuCTe))
      GravaNsuDistribuicao(pEmpresa, pRevenda, kTabelaNsuCTe, nsu);
  };
  // A reply replayed by the tests (the file named by ArquivoRetornoTesteCTe, never a fixed path):
  // its lines joined, processed as the service's answer, and no call made.
  QByteArray replay;
  if (LeArquivoTesteDistribuicaoCTe(ArquivoRetornoTesteCTe, replay)) {
    pStatus = QStringLiteral("TESTE");
    pMotivo = QStringLiteral("Leitura de arquivo para testes realizada a partir do [") + ArquivoRetornoTesteCTe +
              u']';
    processa(QString::fromUtf8(replay).remove(u'\r').remove(u'\n'));
    return true;
  }

  TDistribuicaoCTe d;
  d.ultNSU = inicio;
  PreparaRequisicaoDistribuicao(d);
  d.urlDistribuicaoCTe = A.WsNfeDistribuicaoCTe();
  if (d.Executa() && d.Status() == u"138") processa(d.XmlRetorno());
  pStatus = d.Status();
  pMotivo = d.Motivo();
  return true;
}

void TdmFuncoesGeraisServer::ProcessaRetornoDistribuicaoCTe(const QString& pXml, qint64& pNSU, const QString& pCNPJ,
                                                            bool pRaizCnpj, TDBXCallback* cbPfMensagem) {
  auto ret = retDistCTeInt_v100::GetretDistDFeIntData(pXml.toUtf8(), XMLBindingOptions | doReadOnly);
  qint64 nsu = ret->Get_ultNSU().toLongLong();
  auto lote = ret->Get_loteDistDFeInt();
  const int total = lote ? lote->GetCount() : 0;
  QByteArray substituto;
  const bool temSubstituto = LeArquivoTesteDistribuicaoCTe(ArquivoCTeTeste, substituto);
  for (int i = 0; i < total; ++i) {
    auto doc = lote->Items(i);
    nsu = doc->Get_NSU().toLongLong();
    if (!doc->Get_schema().contains(u"procCTe_")) continue;  // events and others: not kept
    // The document's bytes as served (a test may name a cteProc file loaded in its place); one
    // refused (not Base64/gzip, too large) is named and skipped, the batch's NSU kept.
    QByteArray bytes = substituto;
    if (!temSubstituto) {
      QString texto;
      if (!DescompactaDocZipDistribuicao(*this, doc->GetText(), nsu, cbPfMensagem, texto)) continue;
      bytes = texto.toUtf8();
    }
    procCTe_v300::IXMLInfCte inf;
    QString tomador;
    try {
      inf = procCTe_v300::GetcteProcData(bytes, XMLBindingOptions | doReadOnly)->Get_CTe()->Get_infCte();
      tomador = TomadorCTe(inf);
    } catch (const std::exception&) {
      continue;  // not a CT-e: nothing to register
    }
    if (tomador.isEmpty() || !VerificaCnpjDownloadRevenda(tomador)) continue;
    const bool daRevenda = tomador == pCNPJ || (pRaizCnpj && MesmaRaizCnpjDistribuicao(tomador, pCNPJ));
    if (!daRevenda) continue;
    auto ide = inf->Get_ide();
    auto emitente = inf->Get_emit();
    TLinhaDownload l;
    l.Chave = inf->Get_Id().trimmed().remove(QStringLiteral("CTe"));
    if (l.Chave.isEmpty()) continue;
    l.Numero = ide->Get_nCT().trimmed().toInt();
    l.Serie = ide->Get_serie().trimmed().toInt();
    l.Valor = ValorDistribuicao(inf->Get_vPrest()->Get_vTPrest());
    l.Emissao = DataHoraDistribuicao(ide->Get_dhEmi().trimmed());
    l.Status = QStringLiteral("1");
    l.Modelo = ide->Get_mod().trimmed();
    l.CnpjEmitente = emitente->Get_CNPJ().trimmed();
    l.IeEmitente = emitente->Get_IE().trimmed();
    l.Razao = emitente->Get_xNome().trimmed();
    l.Nsu = nsu;
    l.Completo = true;
    GravaLinhaDownload(l);
    TXmlRecebido x;
    x.Chave = l.Chave;
    x.CnpjEmissor = l.CnpjEmitente;
    x.Numero = l.Numero;
    x.Serie = ide->Get_serie().trimmed();
    x.Emissao = static_cast<TDateTime>(static_cast<qint64>(l.Emissao));  // the date part
    x.CnpjDestinatario = tomador;
    x.Valor = l.Valor;
    x.Xml = bytes;
    GravaXmlRecebido(x, nullptr);
  }
  pNSU = nsu;
}
