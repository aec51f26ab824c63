// Number voiding, DPEC, DF-e and CT-e distribution, and the SAT/MFE middleware objects.

#include <QDir>
#include <QFileInfo>

#include "nfe/NFeSerializer.h"
#include "nfe/NfeKovoServer.h"
#include "nfe/NfeKovoServerChamada.h"
#include "util/DigitoModulo11.h"
#include "util/QelTexto.h"
#include "util/QelUtils.h"

namespace {

// Only the value is escaped; the tag name goes in as given. An empty value still yields an opening
// and closing pair, so the element is not left out.
QString El(const QString& Nome, const QString& Valor) {
  return u'<' + Nome + u'>' + Valor.toHtmlEscaped() + QStringLiteral("</") + Nome + u'>';
}
// The mask is a run of n zeros: n = 3 asks for "000". It sets the least width, which is why n = 1
// serves below for plain numbers without padding.
QString Digitos(double v, int n) { return TNFeSerializer::FormataNumero(QString(n, u'0'), v); }
// Length alone picks the width: up to 11 characters are completed with zeros as a CPF, 12 or more
// as a 14-digit CNPJ. An empty text takes the 11 branch.
QString CpfOuCnpj(const QString& Valor) {
  return Valor.size() <= 11 ? CompletaTexto(Valor, 11, true, u'0') : CompletaTexto(Valor, 14, true, u'0');
}
const QString kNs = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

}  // namespace

// ---- TInutilizaNfe ----

void TInutilizaNfe::Setano(int Valor) {
  bool ok = false;
  // Keeps the last two digits, so 2024 and 24 both give 24, and 2005 gives 5; Digitos(Fano, 2)
  // restores the lost zero when the year is written.
  const int v = QString::number(Valor).right(2).toInt(&ok);
  Fano = ok ? v : 0;
}

QString TInutilizaNfe::ChaveDeAcesso() {
  // With a 14-digit CNPJ the parts add up to 2 + 2 + 14 + 2 + 3 + 9 + 9 = 41 characters, with no
  // check digit. The key is rebuilt on each call, so it follows later changes to the fields.
  FChave = Digitos(CodigoUF, 2) + Digitos(Fano, 2) + Cnpj() + Digitos(modNF, 2) + Digitos(serie, 3) +
           Digitos(nNFIni, 9) + Digitos(nNFFin, 9);
  return FChave;
}

bool TInutilizaNfe::Executa() {
  using namespace nfechamada;
  // The request is built inside the callback, so both its text and the connector call run under
  // ChamaConector. FEnvelope is read only after this returns.
  ChamaConector([&] {
    // arg() applies to the first literal alone, before the pieces are joined, so a "%1" typed in
    // the justification is not replaced. The Id carries the range numbers with nine digits, while
    // nNFIni and nNFFin carry them unpadded.
    const QString pedido =
        QStringLiteral("<infInut Id=\"ID%1\">").arg(ChaveDeAcesso()) +
        El(QStringLiteral("tpAmb"), QString::number(Ambiente)) + QStringLiteral("<xServ>INUTILIZAR</xServ>") +
        El(QStringLiteral("cUF"), QString::number(CodigoUF)) + El(QStringLiteral("ano"), Digitos(Fano, 2)) +
        El(QStringLiteral("CNPJ"), Cnpj()) + El(QStringLiteral("mod"), QString::number(modNF)) +
        El(QStringLiteral("serie"), QString::number(serie)) + El(QStringLiteral("nNFIni"), Digitos(nNFIni, 1)) +
        El(QStringLiteral("nNFFin"), Digitos(nNFFin, 1)) + El(QStringLiteral("xJust"), LimpaTexto(xJust)) +
        QStringLiteral("</infInut>");
    // The pointer type comes from the declared function, so the argument list below is checked
    // against that declaration at compile time.
    auto f = FuncaoDe<decltype(&::InutilizaNfe)>("InutilizaNfe");
    NfeTexto r = nullptr;
    f(&r, In(Versao), In(TipoServico), In(UrlWebService), Ambiente, CodigoUF, In(urlInutilizacao),
      In(SerialCertificado), In(PathCertificado), In(PasswordCertificado), In(pedido));
    return Resposta(r);
  });
  const QString I = ExtraiTagXML(FEnvelope, QStringLiteral("inutNFe"), false);
  const QString P = ExtraiTagXML(FEnvelope, QStringLiteral("retInutNFe"), false);
  XmlInutilizacao = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ProcInutNFe versao=\"4.00\" xmlns=\"") +
                    kNs + QStringLiteral("\"><inutNFe xmlns=\"") + kNs + QStringLiteral("\" versao=\"4.00\">") + I +
                    QStringLiteral("</inutNFe><retInutNFe versao=\"4.00\" xmlns=\"") + kNs + QStringLiteral("\">") + P +
                    QStringLiteral("</retInutNFe></ProcInutNFe>");
  FProtocolo = Campo(QStringLiteral("NfeProtocolo"));
  FDtHrRecebimento = DataHora(Campo(QStringLiteral("NfeDtHrProcessamento")));
  LeRetorno();
  // FStatus is tested only after LeRetorno has run. A status such as "102" gives true, one such as
  // "999" gives false.
  return !FStatus.startsWith(u'9');
}

// ---- TRecepcaoDpec ----

void TRecepcaoDpec::SetCpfCnpj(const QString& Valor) { FCpfCnpj = CpfOuCnpj(Valor); }

// Returns a reference to one static text shared by the whole process: assigning through it changes
// the folder for every instance. Left empty, Executa uses the folder of the module.
QString& TRecepcaoDpec::PastaRetornos() {
  static QString pasta;
  return pasta;
}

bool TRecepcaoDpec::Executa() {
  using namespace nfechamada;
  // The CNPJ or CPF tag is chosen by length, which agrees with SetCpfCnpj because that setter
  // completes the value towards 11 or 14. Amounts use the mask "0.00", so 1234.5 is written with
  // two decimals.
  const QString pedido =
      QStringLiteral("<infDPEC Id=\"DPEC%1\"><ideDec>").arg(Cnpj().toHtmlEscaped()) +
      El(QStringLiteral("cUF"), QString::number(CodigoUF)) + El(QStringLiteral("tpAmb"), QString::number(Ambiente)) +
      El(QStringLiteral("verProc"), verProc) + El(QStringLiteral("CNPJ"), Cnpj()) +
      El(QStringLiteral("IE"), IEEmitente) + QStringLiteral("</ideDec><resNFe>") + El(QStringLiteral("chNFe"), chNFe) +
      El(CpfCnpj().size() > 11 ? QStringLiteral("CNPJ") : QStringLiteral("CPF"), CpfCnpj()) +
      El(QStringLiteral("UF"), UF) +
      El(QStringLiteral("vNF"), TNFeSerializer::FormataNumero(QStringLiteral("0.00"), vNF)) +
      El(QStringLiteral("vICMS"), TNFeSerializer::FormataNumero(QStringLiteral("0.00"), vICMS)) +
      El(QStringLiteral("vST"), TNFeSerializer::FormataNumero(QStringLiteral("0.00"), vST)) +
      QStringLiteral("</resNFe></infDPEC>");
  ChamaConector([&] {
    auto f = FuncaoDe<decltype(&::RecepcaoDpec)>("RecepcaoDpec");
    NfeTexto r = nullptr;
    f(&r, In(Versao), In(TipoServico), In(UrlWebService), Ambiente, CodigoUF, In(urlRecepcaoDpec),
      In(SerialCertificado), In(PathCertificado), In(PasswordCertificado), In(pedido));
    return Resposta(r);
  });
  // The reply copy is named after the key: only a 44-digit key makes a file name.
  if (chNFe.size() != 44 || !SomenteDigitos(chNFe))
    throw EInOutError(
        QStringLiteral("A chave \"%1\" não tem 44 dígitos: o retorno do DPEC não foi gravado.").arg(chNFe));
  // The folder is resolved on each run, so a change made through PastaRetornos applies to the next
  // reply. The copy is written before the reply is picked apart, so it exists even if the reading
  // below fails.
  const QString pasta = PastaRetornos().isEmpty() ? QFileInfo(RetornaNomeModulo()).absolutePath() : PastaRetornos();
  GravaArquivoTexto(pasta + QStringLiteral("/Ret_DPec_") + chNFe + QStringLiteral(".xml"), FEnvelope,
                    QStringLiteral("N"), true);
  FNroRegDpec = ExtraiTagXML(FEnvelope, QStringLiteral("nRegDPEC"), false);
  FDtHrRegDpec = DataHora(ExtraiTagXML(FEnvelope, QStringLiteral("dhRegDPEC"), false));
  LeRetorno();
  // The length test makes an empty status count as failure too; only a three-character status not
  // starting with 9 succeeds.
  return FStatus.size() == 3 && !FStatus.startsWith(u'9');
}

// ---- Distribution ----

bool TDistribuicaoDFe::Executa() {
  using namespace nfechamada;
  ChamaConector([&] {
    auto f = FuncaoDe<decltype(&::DistribuicaoNFe)>("DistribuicaoNFe");
    NfeTexto r = nullptr;
    f(&r, In(Versao), In(TipoServico), In(UrlWebService), Ambiente, CodigoUF, ultNSU, In(Cnpj()),
      In(urlDistribuicaoDFe), In(SerialCertificado), In(PathCertificado), In(PasswordCertificado));
    return Resposta(r);
  });
  LeRetorno();
  return !FStatus.startsWith(u'9');
}

bool TDistribuicaoDFe::ExecutaBrivo() {
  using namespace nfechamada;
  // The second argument replaces the default error text of ChamaConector, so a failure here names
  // the BRIVO module.
  ChamaConector(
      [&] {
        auto f = FuncaoDe<decltype(&::DistribuicaoBrivo)>("DistribuicaoBrivo");
        NfeTexto r = nullptr;
        f(&r, BrivoEmpresa, BrivoRevenda, In(UrlWebService), In(TipoServico), In(Cnpj()), In(BrivoCorpoJson));
        return Resposta(r);
      },
      QStringLiteral("Erro ao executar módulo BRIVO [QuarnKovoNfeCon]"));
  // A reply that is just the word null has nothing to read. Returning before LeRetorno leaves the
  // fields it would fill as they were.
  if (FEnvelope == u"null") return false;
  LeRetorno();
  return !FStatus.startsWith(u'9');
}

bool TDistribuicaoCTe::Executa() {
  using namespace nfechamada;
  // Same sequence as the DF-e query, with the CT-e function and its own address; a change to the
  // argument order there does not carry over here.
  ChamaConector([&] {
    auto f = FuncaoDe<decltype(&::DistribuicaoCTe)>("DistribuicaoCTe");
    NfeTexto r = nullptr;
    f(&r, In(Versao), In(TipoServico), In(UrlWebService), Ambiente, CodigoUF, ultNSU, In(Cnpj()),
      In(urlDistribuicaoCTe), In(SerialCertificado), In(PathCertificado), In(PasswordCertificado));
    return Resposta(r);
  });
  LeRetorno();
  return !FStatus.startsWith(u'9');
}

// ---- SAT/MFE middleware ----

bool TIniciaVendaNorvelSat::Executa() {
  using namespace nfechamada;
  try {
    auto f = FuncaoDe<decltype(&::IniciaVendaNorvelSat)>("IniciaVendaNorvelSat");
    NfeTexto r = nullptr;
    // id and ref go in with the current values and may come back replaced, so they are passed by
    // address and need their own copies rather than In().
    NfeTexto id = Copia(IdPagamento), ref = Copia(IdReferenciaClient);
    f(&r, In(UrlServico), In(ChaveRequisicao), In(Estabelecimento), In(SerialPos), In(Cnpj), IcmsBase, ValorTotalVenda,
      In(HabilitarMultiplosPagamentos), In(HabilitarControleAntiFraude), In(CodigoMoeda), In(EmitirCupomNFCE),
      In(OrigemPagamento), &id, &ref);
    // Both identifiers are taken back before Resposta handles the reply. If Resposta throws, they
    // are already stored and only FXmlRetorno is replaced by the error text.
    IdPagamento = Saida(id);
    IdReferenciaClient = Saida(ref);
    FXmlRetorno = Resposta(r);
  } catch (const Exception&) {
    FXmlRetorno = QStringLiteral("Erro ao executar módulo [QuarnKovoNfeCon]");
  }
  // Success is judged by the client reference alone, not by the text in FXmlRetorno.
  return !IdReferenciaClient.isEmpty();
}

bool TConciliarCFeMFE::Executa() {
  using namespace nfechamada;
  try {
    auto f = FuncaoDe<decltype(&::ConciliarCFeMFE)>("ConciliarCFeMFE");
    NfeTexto r = nullptr;
    // Retorno is both input and output, handled like the identifiers of the sale: copied in, read
    // back before the reply, and then used as the sign of success.
    NfeTexto ret = Copia(Retorno);
    f(&r, In(UrlGetConciliacao), In(Chave), &ret);
    Retorno = Saida(ret);
    FXmlRetorno = Resposta(r);
  } catch (const Exception&) {
    FXmlRetorno = QStringLiteral("Erro ao executar módulo [QuarnKovoNfeCon]");
  }
  return !Retorno.isEmpty();
}
