/*
 * Loads a dealership's electronic-invoice settings from the database into the shared TAplicacao
 * object, then uses them to probe services and query keys. CarregaParamNfeRevenda is the writer;
 * the two Norvel functions and ConsultaNfe read what it stored, so a load has to come before them.
 * VerificaServidoNFeQel does that load itself, then chooses a probe by note kind and service type.
 * The DANFE part stands apart: it reads its own row and leaves TAplicacao alone.
 */
#include "nfe/ParamNfeRevenda.h"

#include "core/Aplicacao.h"
#include "nfe/NfeKovoServer.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "util/DigitoModulo11.h"
#include "util/QelUtils.h"

namespace {

// Column-name stems of the web-service table, each present there with PRO_ and with HOM_ in front.
// A service read below by prefix plus stem must be listed here, or its column is missing from the
// SELECT.
const char* const kServicos[] = {"NFERECEPCAO",          "NFERETRECEPCAO",   "NFECANCELAMENTO", "NFEINUTILIZACAO",
                                 "NFECONSULTAPROTOCOLO", "NFESTATUSSERVICO", "NFEEVENTO",       "CARTA_CORRECAO",
                                 "MANIFESTO_DEST",       "DISTRIBUICAO_NFE", "DISTRIBUICAO_CTE"};

// "PRO_" gives "WEB.PRO_NFERECEPCAO, WEB.PRO_NFERETRECEPCAO, ...". The alias is fixed, so a query
// using this list has to join the web-service table as WEB.
QString Colunas(const QString& Prefixo) {
  QStringList l;
  for (const char* s : kServicos) l << QStringLiteral("WEB.") + Prefixo + QLatin1String(s);
  return l.join(QStringLiteral(", "));
}

QString Texto(TSQLDataSet& d, const QString& Campo) { return d.FieldByName(Campo)->AsString(); }

}  // namespace

void CarregaParamNfeRevenda(TAplicacao& A, TSQLConnection* Conexao, int pEmpresa, int pRevenda,
                            const QString& pTipoNota) {
  // Each -1 is resolved on its own, so a caller can name a revenda and keep the session's empresa.
  // The same pair keys the contingency query below.
  const int empresa = pEmpresa == -1 ? A.Empresa() : pEmpresa;
  const int revenda = pRevenda == -1 ? A.Revenda() : pRevenda;
  TSQLDataSet d;
  d.SetSQLConnection(Conexao);
  // Both address sets are fetched at once because the choice between them depends on NFE_AMBIENTE
  // and CNPJ from the same row. The left joins keep the dealership row even without a matching
  // state, web-service or company row.
  d.SetCommandText(
      QStringLiteral("SELECT REV.TIPO_UTILIZACAO_NFE, REV.WS_INTEGRACAO_NFE, REV.PATH_SCHEMA_NFE, "
                     "REV.WS_RECEPCAO_DPEC_HOM, REV.WS_RECEPCAO_DPEC_PRO, REV.NFE_AMBIENTE, REV.PATH_CERTIFICADO, "
                     "REV.PASSWORD_CERTIFICADO, REV.NFE_CERTIFICADO, REV.PASTA_NFE_EMITIDA, REV.USA_NFCE, "
                     "REV.NFCE_ENDERECO, REV.DIR_ARQUIVOS_TXT, REV.NFE_TIPO_CONTINGENCIA, REV.NFE_TIPO_SVC, "
                     "REV.SISTEMA_SAT, REV.CNPJ, REV.DOWNLOAD_DOC_CNPJ_REVENDA, EST.COD_UF, EMP.TIPOINT_NFE, "
                     "WEB.VERSAO, WEB.TIPO_SINCRONIA, %1, %2 "
                     "FROM GER_REVENDA REV "
                     "LEFT JOIN GER_ESTADO EST ON EST.UF = REV.UF "
                     "LEFT JOIN GER_NFE_WEBSERVICE WEB ON WEB.WS_UF = REV.NFE_UF_NORMAL "
                     "LEFT JOIN GER_EMPRESA EMP ON EMP.EMPRESA = REV.EMPRESA "
                     "WHERE REV.EMPRESA = :EMPRESA AND REV.REVENDA = :REVENDA")
          .arg(Colunas(QStringLiteral("PRO_")), Colunas(QStringLiteral("HOM_"))));
  d.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(empresa);
  d.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(revenda);
  d.Open();
  A.SetNfeTipoUtilizacao(Texto(d, QStringLiteral("TIPO_UTILIZACAO_NFE")));
  A.SetWsIntegracaoNfe(Texto(d, QStringLiteral("WS_INTEGRACAO_NFE")));
  A.SetPathSchemaNfe(Texto(d, QStringLiteral("PATH_SCHEMA_NFE")));
  A.SetNfeAmbiente(d.FieldByName(QStringLiteral("NFE_AMBIENTE"))->AsInteger());
  A.SetNfeCodigoUf(d.FieldByName(QStringLiteral("COD_UF"))->AsInteger());
  A.SetNfeCertificado(Texto(d, QStringLiteral("NFE_CERTIFICADO")));
  A.SetPathNfeEmitida(Texto(d, QStringLiteral("PASTA_NFE_EMITIDA")));
  A.SetPathCertificado(Texto(d, QStringLiteral("PATH_CERTIFICADO")));
  A.SetPasswordCertificado(Descriptografa(Texto(d, QStringLiteral("PASSWORD_CERTIFICADO"))));
  A.SetUsaNFCe(Texto(d, QStringLiteral("USA_NFCE")) == u"S");
  A.SetSistemaSAT(d.FieldByName(QStringLiteral("SISTEMA_SAT"))->AsInteger());
  A.SetUrlNorvelClient(Texto(d, QStringLiteral("NFCE_ENDERECO")));
  A.SetTipoContingenciaNFe(Texto(d, QStringLiteral("NFE_TIPO_CONTINGENCIA")));
  A.SetVersaoNfeOrigem(Texto(d, QStringLiteral("VERSAO")));
  A.SetSincroniaNfeOrigem(Texto(d, QStringLiteral("TIPO_SINCRONIA")));
  A.SetDiretorioTxtContigencia(Texto(d, QStringLiteral("DIR_ARQUIVOS_TXT")));
  A.SetDownloadDocCnpjRevenda(Texto(d, QStringLiteral("DOWNLOAD_DOC_CNPJ_REVENDA")) == u"S");
  // The mask has to go before the root is cut: the first eight characters of "11.222.333/0001-81"
  // are "11.222.3", while the bare digits give the root "11222333" that the test list is searched
  // for.
  const QString cnpj = RetiraMascaraDocumento(Texto(d, QStringLiteral("CNPJ")));
  const bool producao = A.NfeAmbiente() == 1 && !A.CnpjsEmpresasTeste().contains(cnpj.left(8));
  const QString p = producao ? QStringLiteral("PRO_") : QStringLiteral("HOM_");
  A.SetWsRecepcaoDpec(
      Texto(d, producao ? QStringLiteral("WS_RECEPCAO_DPEC_PRO") : QStringLiteral("WS_RECEPCAO_DPEC_HOM")));
  A.SetWsNfeRecepcao(Texto(d, p + QStringLiteral("NFERECEPCAO")));
  A.SetWsNfeRetRecepcao(Texto(d, p + QStringLiteral("NFERETRECEPCAO")));
  A.SetWsNfeCancelamento(Texto(d, p + QStringLiteral("NFECANCELAMENTO")));
  A.SetWsNfeInutilizacao(Texto(d, p + QStringLiteral("NFEINUTILIZACAO")));
  A.SetWsNfeConsultaProtocolo(Texto(d, p + QStringLiteral("NFECONSULTAPROTOCOLO")));
  A.SetWsNfeStatusServico(Texto(d, p + QStringLiteral("NFESTATUSSERVICO")));
  A.SetWsNfeEvento(Texto(d, p + QStringLiteral("NFEEVENTO")));
  A.SetWsNfeCartaCorrecao(Texto(d, p + QStringLiteral("CARTA_CORRECAO")));
  A.SetWsNfeManifestoDest(Texto(d, p + QStringLiteral("MANIFESTO_DEST")));
  A.SetWsNfeDistribuicaoDFe(Texto(d, p + QStringLiteral("DISTRIBUICAO_NFE")));
  A.SetWsNfeDistribuicaoCTe(Texto(d, p + QStringLiteral("DISTRIBUICAO_CTE")));
  A.SetTipoContingenciaSVC(Texto(d, QStringLiteral("NFE_TIPO_SVC")));
  const QString tipoIntegracao = Texto(d, QStringLiteral("TIPOINT_NFE"));
  d.Close();

  // Middleware mode of the company, applied to NF-e only. The addresses are plain concatenations,
  // so NFCE_ENDERECO has to end in "/": "host/" becomes "host/NFe/Autoriza". The CT-e distribution
  // address keeps its table value.
  if (tipoIntegracao == u"M" && pTipoNota == u"NFe") {
    const QString base = A.UrlNorvelClient();
    A.SetNfeTipoUtilizacao(QStringLiteral("MI"));
    A.SetWsRecepcaoDpec({});
    A.SetWsNfeRetRecepcao({});
    A.SetWsNfeEvento({});
    // Emptying this also turns off the contingency block below, which runs only on "S".
    A.SetTipoContingenciaNFe({});
    A.SetWsNfeRecepcao(base + QStringLiteral("NFe/Autoriza"));
    A.SetWsNfeCancelamento(base + QStringLiteral("NFe/CancelaXML"));
    A.SetWsNfeInutilizacao(base + QStringLiteral("NFe/Inutiliza"));
    A.SetWsNfeConsultaProtocolo(base + QStringLiteral("NFe/Consulta"));
    A.SetWsNfeStatusServico(base + QStringLiteral("Norvel/Consulta_Status"));
    A.SetWsNfeCartaCorrecao(base + QStringLiteral("NFe/CartaCorrecaoXML"));
    A.SetWsNfeManifestoDest(base + QStringLiteral("NFEntrada/ManifestaXml"));
    A.SetWsNfeDistribuicaoDFe(base + QStringLiteral("NFe/GetChaves_Destinacao"));
  }
  if ((pTipoNota == u"NFCe" || pTipoNota == u"CFe") && A.SistemaSAT() > 0) A.SetNfeTipoUtilizacao(QStringLiteral("SS"));

  // Contingency reads the web-service table again through NFE_UF_CONTINGENCIA and fills separate
  // SVC settings, so the normal addresses stay available beside them. Without "S" this function
  // leaves the SVC addresses as they were.
  if (A.TipoContingenciaNFe() == u"S") {
    const QString ps = A.NfeAmbiente() == 1 ? QStringLiteral("PRO_") : QStringLiteral("HOM_");
    TSQLDataSet c;
    c.SetSQLConnection(Conexao);
    c.SetCommandText(QStringLiteral("SELECT REV.NFE_TIPO_SVC, REV.DOWNLOAD_DOC_CNPJ_REVENDA, WEB.VERSAO, "
                                    "WEB.TIPO_SINCRONIA, %1 FROM GER_REVENDA REV "
                                    "LEFT JOIN GER_NFE_WEBSERVICE WEB ON WEB.WS_UF = REV.NFE_UF_CONTINGENCIA "
                                    "WHERE REV.EMPRESA = :EMPRESA AND REV.REVENDA = :REVENDA")
                         .arg(Colunas(ps)));
    c.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(empresa);
    c.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(revenda);
    c.Open();
    A.SetTipoContingenciaSVC(Texto(c, QStringLiteral("NFE_TIPO_SVC")));
    A.SetVersaoNfeSVC(Texto(c, QStringLiteral("VERSAO")));
    A.SetSincroniaNfeSVC(Texto(c, QStringLiteral("TIPO_SINCRONIA")));
    A.SetWsNfeRecepcaoSVC(Texto(c, ps + QStringLiteral("NFERECEPCAO")));
    A.SetWsNfeRetRecepcaoSVC(Texto(c, ps + QStringLiteral("NFERETRECEPCAO")));
    A.SetWsNfeCancelamentoSVC(Texto(c, ps + QStringLiteral("NFECANCELAMENTO")));
    A.SetWsNfeInutilizacaoSVC(Texto(c, ps + QStringLiteral("NFEINUTILIZACAO")));
    A.SetWsNfeConsultaProtocoloSVC(Texto(c, ps + QStringLiteral("NFECONSULTAPROTOCOLO")));
    A.SetWsNfeStatusServicoSVC(Texto(c, ps + QStringLiteral("NFESTATUSSERVICO")));
    A.SetWsNfeEventoSVC(Texto(c, ps + QStringLiteral("NFEEVENTO")));
    A.SetWsNfeCartaCorrecaoSVC(Texto(c, ps + QStringLiteral("CARTA_CORRECAO")));
    A.SetDownloadDocCnpjRevenda(Texto(c, QStringLiteral("DOWNLOAD_DOC_CNPJ_REVENDA")) == u"S");
    c.Close();
  }
}

// Joins state code (2 digits), year and month (4), CNPJ (14) and a fixed tail (23) into 43 digits,
// then appends the check digit. State 35 in March 2025 starts "352503". The state code is not
// padded, so the length of 44 depends on COD_UF having two digits.
QString ChaveSinteticaNorvel(const TAplicacao& A, TDateTime Agora) {
  int a = 0, m = 0, d = 0;
  DecodeDate(Agora, a, m, d);
  const QString corpo = QString::number(A.NfeCodigoUf()) + QString::number(a % 100).rightJustified(2, u'0') +
                        QString::number(m).rightJustified(2, u'0') + CompletaTexto(A.CNPJ(), 14, true, u'0') +
                        QStringLiteral("65871000000009101089178");
  return corpo + CalculaDigitoModulo11(corpo, 9, false);
}

// Sends the synthetic key through the ordinary key query instead of a status service. Service type
// and address match those ConsultaNfe uses for model 65.
QString ConsultaStatusNorvel(TAplicacao& A) {
  TConsultaNFe c;
  c.UrlConsultaNfe.clear();
  c.Ambiente = A.NfeAmbiente();
  c.CodigoUF = A.NfeCodigoUf();
  c.UrlWebService = A.UrlNorvelClient();
  c.TipoServico = QStringLiteral("MD");
  c.Versao = A.VersaoNfeOrigem();
  c.ChaveNfe = ChaveSinteticaNorvel(A, Now());
  c.Executa();
  return c.Status();
}

// Both output strings are written on a refusal and handed to the final status query, but an early
// true leaves them untouched, so old contents must not be read as a result.
bool VerificaServidoNFeQel(TAplicacao& A, TSQLConnection* Conexao, int pEmpresa, int pRevenda, QString& PDescrStatusNFE,
                           QString& PStatusNFE, bool pEmissaoNfe, const QString& pTipoNota) {
  CarregaParamNfeRevenda(A, Conexao, pEmpresa, pRevenda, pTipoNota);
  if (pTipoNota == u"NFCe" && A.UsaNFCe() && A.SistemaSAT() <= 0) {
    const QString status = ConsultaStatusNorvel(A);
    // Only M9999 stops the caller; whatever else is answered about the synthetic key counts as "go
    // on".
    if (status == u"M9999") {
      PStatusNFE = QStringLiteral("M9999");
      PDescrStatusNFE = QStringLiteral("Quarn NORVEL-e Retornou: [") + status + u']';
      return false;
    }
    return true;
  }
  // "MI" and "SS" skip the internet test and also ignore pEmissaoNfe, so their status is queried
  // even outside an emission.
  const bool middleware = A.NfeTipoUtilizacao() == u"MI" || A.NfeTipoUtilizacao() == u"SS";
  if (!middleware) {
    QString erro;
    if (!VerificaAcessoInternet(A.NfeTipoUtilizacao(), A.WsIntegracaoNfe(), erro)) {
      PDescrStatusNFE = QStringLiteral("Sem acesso a internet.");
      PStatusNFE = QStringLiteral("9909");
      return false;
    }
    if (!pEmissaoNfe) return true;
  }
  ConsultaStatusServico(A.VersaoNfeOrigem(), A.WsNfeStatusServico(), A.NfeAmbiente(), A.NfeCodigoUf(),
                        A.WsIntegracaoNfe(), A.CNPJ(), A.NfeCertificado(), A.PathCertificado(), A.PasswordCertificado(),
                        A.NfeTipoUtilizacao(), PStatusNFE, PDescrStatusNFE);
  // True does not mean a good status: "MC009" under "MI" still returns true, and the caller has to
  // look at PStatusNFE.
  return !(PStatusNFE == u"MC009" && A.NfeTipoUtilizacao() == u"SS");
}

void ConsultaNfe(TAplicacao& A, const QString& pChaveNFe, QString& pStatus, QString& pMotivo, QString& pProtoco,
                 QString& pDtHrProcessamento) {
  TConsultaNFe c;
  c.UrlConsultaNfe = A.WsNfeConsultaProtocolo();
  c.Ambiente = A.NfeAmbiente();
  c.CodigoUF = A.NfeCodigoUf();
  c.UrlWebService = A.WsIntegracaoNfe();
  c.SetCnpj(A.CNPJ());
  c.SerialCertificado = A.NfeCertificado();
  c.PathCertificado = A.PathCertificado();
  c.PasswordCertificado = A.PasswordCertificado();
  c.TipoServico = A.NfeTipoUtilizacao();
  c.ChaveNfe = pChaveNFe;
  c.Versao = A.VersaoNfeOrigem();
  // The model follows state (2), year-month (4) and CNPJ (14), hence index 20 counted from zero. A
  // key too short yields an empty model and keeps the type and address set above.
  const QString modelo = pChaveNFe.mid(20, 2);
  if (A.UsaNFCe() && (modelo == u"65" || modelo == u"59")) {
    c.TipoServico = modelo == u"65" ? QStringLiteral("MD") : QStringLiteral("SS");
    c.UrlWebService = A.UrlNorvelClient();
  }
  c.Executa();
  pStatus = c.Status();
  pMotivo = c.Motivo();
  pProtoco = c.Protocolo();
  pDtHrProcessamento = DateTimeToStr(c.DtHrProcessamento());
}

// Without a row, or with a null LOGOMARCA, the logo stays empty. The four-decimal flag turns on
// only for exactly "S". The connection is used during construction and not kept.
TImprimeDanfe::TImprimeDanfe(int PEmpresa, int PRevenda, TSQLConnection* PConexao, const QString& PChaveNfe) {
  Q_UNUSED(PChaveNfe);
  TSQLDataSet d;
  d.SetSQLConnection(PConexao);
  d.SetNoMetadata(true);
  d.SetCommandText(
      QStringLiteral("SELECT LOGOMARCA, USAR_4DECIMAIS_PECAS FROM GER_REVENDA "
                     "WHERE EMPRESA = :EMPRESA AND REVENDA = :REVENDA"));
  d.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(PEmpresa);
  d.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(PRevenda);
  d.Open();
  if (!d.Eof()) {
    if (!d.FieldByName(QStringLiteral("LOGOMARCA"))->IsNull())
      FLogotipo = d.FieldByName(QStringLiteral("LOGOMARCA"))->AsString();
    FUtiliza4DecimaisPecas = d.FieldByName(QStringLiteral("USAR_4DECIMAIS_PECAS"))->AsString() == u"S";
  }
  d.Close();
}

// The getters return references into the local object, so the strings are copied into the caller's
// variables before it goes out of scope.
void CriaImprimeDanfe(TSQLConnection* Conexao, int pEmpresa, int pRevenda, const QString& pChaveNFe,
                      int& pTipoIntegracaoNFe, QString& pLogotipo, QString& pMarcaDagua) {
  TImprimeDanfe d(pEmpresa, pRevenda, Conexao, pChaveNFe);
  pTipoIntegracaoNFe = 0;
  pLogotipo = d.Logotipo();
  pMarcaDagua = d.MarcaDagua();
}
