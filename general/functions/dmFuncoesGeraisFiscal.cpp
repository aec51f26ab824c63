// Fiscal document rules: the NF-e access key check, the fiscal model and the PIS/COFINS book
// register of a document, and the ICMS exemption reason against the tax situation.
#include <QSet>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/ICMSOperInter.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "util/DigitoModulo11.h"
#include "util/MensagemDlg.h"

namespace {

// Applies the fiscal rules of a document and looks up the codes they depend on. ValidaChaveAcesso
// checks the key's digit and then asks ConsultaSituacaoChaveAcesso, if one is set, for its state.
// The model worked out by fRetornaModeloNF, including its own value "SERVICO", is what
// RetornaBlocoPisCofins understands, and both share the CFOP lists. Database lookups go through
// dmConexao, and the interstate ICMS calculation is left to a free function whose results are
// copied to the caller and to two members.
const QString kMsgChave =
    QString::fromUtf8("[Erro 2647] Não foi possível validar a chave de acesso.\r\nMotivo [%1] - [%2] ");

// Exact comparison: "06" matches only "06", not "6" or a padded value.
bool Em(const QString& v, std::initializer_list<const char*> lista) {
  for (const char* i : lista)
    if (v == QLatin1String(i)) return true;
  return false;
}

// Both the model and the register rules use this list, so a change here moves documents in both.
bool CfopCteServico(const QString& cfop) {
  return Em(cfop, {"1301", "1302", "1303", "1304", "2301", "2302", "2303", "2304"});
}

}  // namespace

// Shows the reason in a dialog when it refuses a key, so callers need only the result.
bool TdmFuncoesGerais::ValidaChaveAcesso(int pEmpresa, int pRevenda, const QString& pChaveAcesso) {
  const QString chave = pChaveAcesso.trimmed();
  // Characters 21 and 22 of an access key hold the document model, and only model 55 is checked. A
  // blank key, another model or a text too short to reach that position returns true.
  if (chave.isEmpty() || chave.mid(20, 2) != QLatin1String("55")) return true;
  bool digitoOk = false;
  try {
    // The last of the 44 characters must equal the digit computed from the first 43. The length is
    // tested first, so the calculation gets a full key.
    digitoOk = chave.size() == 44 && CalculaDigitoModulo11(chave.left(43), 9, false) == chave.mid(43, 1);
  } catch (const EConvertError&) {
    // A key with characters that do not convert to digits counts as a wrong digit.
    digitoOk = false;
  }
  if (!digitoOk) {
    ExibeMensagemDlg(
        kMsgChave.arg(QStringLiteral("99"), QString::fromUtf8("Chave de Acesso da Nota Fiscal Eletrônica inválida.")),
        mtWarning, mbOKOnly);
    return false;
  }
  // The status at the tax authority, once the NF-e services are connected.
  if (!ConsultaSituacaoChaveAcesso) return true;
  // Filled by the query when it refuses the key, and shown to the user as the reason.
  QString status, descricao;
  if (ConsultaSituacaoChaveAcesso(pEmpresa, pRevenda, chave, status, descricao)) return true;
  ExibeMensagemDlg(kMsgChave.arg(status, descricao), mtWarning, mbOKOnly);
  return false;
}

// On success Status and Descricao are left as they came; on each refusal both are filled.
bool TdmFuncoesGerais::SituacaoChaveAcessoSefaz(int pEmpresa, int pRevenda, const QString& Chave, QString& Status,
                                                QString& Descricao) {
  // The dealership's NF-e service must answer.
  QString descrServico, statusServico;
  if (!VerificaServidoNFeQel(pEmpresa, pRevenda, descrServico, statusServico, true, QStringLiteral("NFe"))) {
    Status = statusServico;
    Descricao = descrServico;
    return false;
  }
  // The protocol query of the key's own state.
  TAplicacao& apl = *Aplicacao;
  // An access key begins with the code of the issuing state, so the query goes to that state's
  // address and not to the dealership's. Text that is not a number gives 0.
  const int codigoUf = Chave.left(2).toInt();
  TSQLDataSet ds;
  ds.SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
  ds.SetNoMetadata(true);
  ds.SetCommandText(
      QStringLiteral("SELECT W.PRO_NFECONSULTAPROTOCOLO, W.HOM_NFECONSULTAPROTOCOLO FROM GER_NFE_WEBSERVICE W "
                     "JOIN GER_ESTADO E ON E.UF = W.WS_UF WHERE E.COD_UF = :COD_UF"));
  ds.ParamByName(QStringLiteral("COD_UF")).SetAsInteger(codigoUf);
  ds.Open();
  // Environment 1 reads the PRO_ column, any other the HOM_ column. No row and a blank address are
  // handled alike below.
  const QString endereco = ds.Eof()
                               ? QString()
                               : ds.FieldByName(apl.NfeAmbiente() == 1 ? QStringLiteral("PRO_NFECONSULTAPROTOCOLO")
                                                                       : QStringLiteral("HOM_NFECONSULTAPROTOCOLO"))
                                     ->AsString()
                                     .trimmed();
  ds.Close();
  if (endereco.isEmpty()) {
    // Set here, not returned by the service: without an address no query is made.
    Status = QStringLiteral("99");
    Descricao = QString::fromUtf8("Endereço de consulta de protocolo da NF-e não cadastrado para a UF de código %1.")
                    .arg(Chave.left(2));
    return false;
  }
  const QString enderecoAnterior = apl.WsNfeConsultaProtocolo();
  const int ufAnterior = apl.NfeCodigoUf();
  // The address and state code are application-wide settings, borrowed for one query. The
  // destructor puts the old values back on a normal return and on an exception; otherwise later
  // queries would go to this key's state.
  struct Restaura {
    TAplicacao& A;
    QString Endereco;
    int Uf;
    ~Restaura() {
      A.SetWsNfeConsultaProtocolo(Endereco);
      A.SetNfeCodigoUf(Uf);
    }
  } restaura{apl, enderecoAnterior, ufAnterior};
  // Changed only after restaura holds the old values.
  apl.SetWsNfeConsultaProtocolo(endereco);
  apl.SetNfeCodigoUf(codigoUf);
  QString status, motivo, protocolo;
  TDateTime processamento = 0;
  ConsultaNfe(Chave, status, motivo, protocolo, processamento, 0);
  // These three statuses accept the key; any other goes back to the caller with its reason.
  if (status == u"100" || status == u"150" || status == u"124") return true;
  Status = status;
  Descricao = motivo;
  return false;
}

// Either the CFOP or the model is enough: CFOP 1252 gives true even with model 01.
bool TdmFuncoesGerais::VaiParaC500(const QString& sPfModelo, const QString& sPfCFOP) {
  return Em(sPfCFOP, {"1251", "1252", "1253", "1254", "2251", "2252", "2253", "2254"}) ||
         Em(sPfModelo, {"06", "28", "29", "66"});
}

// The order of the tests is the rule: the first match decides. An ECF series wins over everything,
// and the access key is looked at only after the models that keep their own code.
QString TdmFuncoesGerais::fRetornaModeloNF(const QString& sPfSERIE_NOTA_FISCAL,
                                           const QString& sPfCOD_MODELO_NF_USOFISCAL,
                                           const QString& sPfNFE_CHAVE_ACESSO, const QString& sPfNFSE_CHAVE_ACESSO,
                                           const QString& sPfCFOP, double dPfTOT_servicos, const QString& sPfChamadoDe,
                                           const QString& sPfVersaoLayOut) {
  if (sPfSERIE_NOTA_FISCAL == QLatin1String("ECF")) return QStringLiteral("2D");
  const QString modelo = sPfCOD_MODELO_NF_USOFISCAL;
  if (modelo == QLatin1String("65") || modelo == QLatin1String("59")) return modelo;
  // Matters mostly for 21, 22 and 62, which other callers do not keep when there is an NF-e key.
  // The layout version is compared as text and needs two digits: "9" would rank above "17".
  if (sPfChamadoDe == QLatin1String("SpedFiscal") &&
      (Em(modelo, {"21", "22", "06", "28", "29", "66"}) ||
       (modelo == QLatin1String("62") && sPfVersaoLayOut >= QLatin1String("17"))))
    return modelo;
  // The model goes back unchanged even when the CFOP caused the match, so it may be empty.
  // RetornaBlocoPisCofins takes the CFOP as well and can still place such a document.
  if (Em(modelo, {"07", "08", "8B", "09", "10", "11", "26", "27", "57", "63", "67"}) || VaiParaC500(modelo, sPfCFOP) ||
      CfopCteServico(sPfCFOP))
    return modelo;
  // The key outweighs the recorded model: 01 with a key becomes 55.
  if (!sPfNFE_CHAVE_ACESSO.trimmed().isEmpty()) return QStringLiteral("55");
  // Only a call without sPfChamadoDe can get "SERVICO"; named callers get the model, or 01 when it
  // is empty.
  if (sPfChamadoDe.isEmpty() && (!sPfNFSE_CHAVE_ACESSO.trimmed().isEmpty() || dPfTOT_servicos > 0))
    return QStringLiteral("SERVICO");
  return modelo.isEmpty() ? QStringLiteral("01") : modelo;
}

// The model is tested before the CFOP where both could decide: 57 with CFOP 1303 gives D100, while
// 21 with the same CFOP gives D500. What matches nothing gives "F".
QString TdmFuncoesGerais::RetornaBlocoPisCofins(const QString& sPfModeloDoc, const QString& sPfCFOP) {
  if (sPfModeloDoc == QLatin1String("SERVICO")) return QStringLiteral("A100");
  if (Em(sPfModeloDoc, {"01", "1B", "04", "55", "65"})) return QStringLiteral("C100");
  if (VaiParaC500(sPfModeloDoc, sPfCFOP)) return QStringLiteral("C500");
  if (Em(sPfModeloDoc, {"07", "08", "8B", "09", "10", "11", "26", "27", "57", "63", "67"}))
    return QStringLiteral("D100");
  if (CfopCteServico(sPfCFOP)) return QStringLiteral("D500");
  return QStringLiteral("F");
}

// sPCST may hold several situations; the reason must then suit all of them. sPErro is written only
// when the result is false.
bool TdmFuncoesGerais::VerificaMotivoDesoneracaoPorCST(const QString& sPCST, const QString& sPMotivoDesoneracao,
                                                       QString& sPErro) {
  struct TFamilia {
    const char *A, *B;
    QSet<int> Motivos;
  };
  static const TFamilia familias[] = {{"20", "020", {3, 9, 12}},
                                      {"30", "030", {6, 7, 9}},
                                      {"40", "040", {1, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
                                      {"70", "070", {3, 9, 12}}};
  bool alguma = false;
  QSet<int> permitidos;
  // Starts with every reason from 1 to 12, so the first matching family narrows it to its own set.
  for (int m = 1; m <= 12; ++m) permitidos.insert(m);
  for (const TFamilia& f : familias)
    if (sPCST.contains(QLatin1String(f.A)) || sPCST.contains(QLatin1String(f.B))) {
      alguma = true;
      // Keeps what the families have in common: 20 together with 30 leaves only 9, from {3, 9, 12}
      // and {6, 7, 9}.
      permitidos &= f.Motivos;
    }
  // Situations outside the table are not restricted. As the table stands, 9 is in every family, so
  // the set cannot become empty.
  if (!alguma || permitidos.isEmpty()) return true;
  bool ok = false;
  // Blank or non-numeric text clears ok and is refused; "03" is read as 3.
  const int motivo = sPMotivoDesoneracao.trimmed().toInt(&ok);
  if (ok && permitidos.contains(motivo)) return true;
  // Used for the message only. Reason 90 has a text so that it can be named when entered, but it
  // is never in the permitted set.
  static const QMap<int, QString> descricoes{
      {1, QString::fromUtf8("1=Táxi")},
      {3, QString::fromUtf8("3=Produtor Agropecuário")},
      {4, QString::fromUtf8("4=Frotista/Locadora")},
      {5, QString::fromUtf8("5=Diplomático/Consular")},
      {6, QString::fromUtf8("6=Utilitários e Motocicletas da Amazônia Ocidental e Áreas de Livre Comércio "
                            "(Resolução 714/88 e 790/94 - CONTRAN e suas alterações)")},
      {7, QString::fromUtf8("7=SUFRAMA")},
      {8, QString::fromUtf8("8=Venda a Órgão Público")},
      {9, QString::fromUtf8("9=Outros")},
      {10, QString::fromUtf8("10=Deficiente Condutor (Convênio ICMS 38/12)")},
      {11, QString::fromUtf8("11=Deficiente Não Condutor (Convênio ICMS 38/12)")},
      {12, QString::fromUtf8("12=Órgão de fomento e desenvolvimento agropecuário")},
      {90, QString::fromUtf8("90-Solicitado Pelo Fisco")}};
  QStringList aceitos;
  // The map is sorted by key, so the accepted reasons are listed in ascending order.
  for (auto it = descricoes.begin(); it != descricoes.end(); ++it)
    if (permitidos.contains(it.key())) aceitos << it.value();
  sPErro = QString::fromUtf8("Motivo da Desoneração informada \"") + descricoes.value(motivo) +
           QStringLiteral("\" Incorreta.\r\rInforme os seguintes motivos aceitos para esta(s) CST(s) \"") + sPCST +
           QStringLiteral("\":\r") + aceitos.join(QLatin1Char('\r'));
  return false;
}

namespace {

// The first row of a client query with its values bound by name (":P0", ":P1", ...).
QVariantList LinhaConsulta(const QString& sql, const QVariantList& valores) {
  TSQLDataSet ds;
  ds.SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
  ds.SetNoMetadata(true);
  ds.SetCommandText(sql);
  // Parameters are numbered from 0 in the order of valores, so the SQL must use the same order.
  for (int i = 0; i < valores.size(); ++i) ds.ParamByName(QStringLiteral("P%1").arg(i)).SetValue(valores[i]);
  ds.Open();
  // Values follow the column order of the SELECT, which callers index by position. It stays empty
  // when no row is found.
  QVariantList linha;
  if (!ds.Eof())
    for (TField* f : ds.Fields()) linha << f->Value();
  ds.Close();
  return linha;
}

}  // namespace

// Takes the agency from the web service register first, then falls back to a fixed code or to the
// state register.
QString TdmFuncoesGerais::RetornaOrgaoEventoNFe(int Empresa, int Revenda) {
  const TAplicacao* apl = Aplicacao;
  const QVariantList l = LinhaConsulta(
      QStringLiteral("SELECT W.TIPO_AUTORIZADO, W.PRO_ORGAO_EVENTO, W.HOM_ORGAO_EVENTO, W.PRO_ORGAO_CCORRECAO, "
                     "W.HOM_ORGAO_CCORRECAO FROM GER_REVENDA R JOIN GER_NFE_WEBSERVICE W ON W.WS_UF = R.NFE_UF_NORMAL "
                     "WHERE R.EMPRESA = :P0 AND R.REVENDA = :P1"),
      {Empresa, Revenda});
  QString tipo, orgao;
  if (!l.isEmpty()) {
    tipo = l[0].toString().trimmed();
    const bool producao = apl && apl->NfeAmbiente() == 1;
    const bool cartaCorrecao = apl && !apl->WsNfeCartaCorrecao().trimmed().isEmpty();
    // Positions follow the SELECT above: 1 and 2 are the event agencies, 3 and 4 those for
    // correction letters, the PRO_ one first in each pair. A correction-letter address outside
    // environment 1 therefore reads position 4.
    orgao = l[cartaCorrecao ? (producao ? 3 : 4) : (producao ? 1 : 2)].toString().trimmed();
  }
  // "0" counts as not filled in. Type SV then has a fixed agency; other types, or a dealership
  // without a register row, go on to the state lookup.
  if (orgao.isEmpty() || orgao == QLatin1String("0")) {
    if (tipo == QLatin1String("SV")) return QStringLiteral("91");
    const QVariantList e = LinhaConsulta(
        QStringLiteral("SELECT E.ORGAO_RECEPCAO_EVENTO_NFE FROM GER_REVENDA R JOIN GER_ESTADO E ON E.UF = R.UF "
                       "WHERE R.EMPRESA = :P0 AND R.REVENDA = :P1"),
        {apl ? apl->Empresa() : 0, apl ? apl->Revenda() : 0});
    orgao = e.isEmpty() ? QString() : e[0].toString().trimmed();
  }
  return orgao;
}

// Tries the state of the current dealership, then SP, and returns an empty text if neither has a
// row.
QString TdmFuncoesGerais::RetornaCodigoMD5() {
  const TAplicacao* apl = Aplicacao;
  const QVariantList uf = LinhaConsulta(
      QStringLiteral("SELECT UF FROM GER_REVENDA WHERE EMPRESA = :P0 AND REVENDA = :P1"),
      {apl ? apl->Empresa() : 0, apl ? apl->Revenda() : 0});
  for (const QString& estado : {uf.isEmpty() ? QString() : uf[0].toString().trimmed(), QStringLiteral("SP")}) {
    if (estado.isEmpty()) continue;
    const QVariantList l =
        LinhaConsulta(QStringLiteral("SELECT CODIGO_MD5 FROM GER_DADOS_PAF_ECF WHERE UF = :P0"), {estado});
    // The first row found ends the search, even if its code is blank.
    if (!l.isEmpty()) return l[0].toString().trimmed();
  }
  return QString();
}

// PBCFCP goes into the calculation and is then overwritten with its result; the other reference
// parameters are output only.
void TdmFuncoesGerais::VeSeCalcICMSOperInter(
    const QString& PCliente, const QString& PCodCFOP, const QString& Porigem, int PContato, double PValorLiq,
    double PValIPI, QString& PUFCliente, bool& PCalcICMSOperInter, double& PPctParilhaICMSInter,
    double& PAliqICMSUFDest, double& PAliqICMSUFEnvol, double& PAliqICMSCombPobre, double& PValICMSPartilUFRem,
    double& PValICMSPartilUFDest, double& PValICMSCombPobreza, double& PVBCUFDest, double& PBCFCP,
    double& pPCT_FCP_DIFERIDO, double& pVAL_FCP_DIFERIDO, double& pVAL_FCP_EFETIVO, double& pVAL_ICMS_Normal) {
  // Cleared first, so an exception in the calculation does not leave the previous document's
  // values in the members.
  sPvFormaCalcImpostosNT201503.clear();
  dPvValICMSInterUFEnv = 0;
  // The leading :: selects the free function; without it the name would mean this method. A filled
  // sPvTipoOS takes the place of Porigem.
  const TResultadoICMSOperInter r = ::VeSeCalcICMSOperInter(
      dmConexao ? dmConexao->SQLConnection : nullptr, PCliente, PCodCFOP, sPvTipoOS.isEmpty() ? Porigem : sPvTipoOS,
      PContato, PValorLiq, PValIPI, PBCFCP, iPvAnoDevolucao);
  PUFCliente = r.PUFCliente;
  PCalcICMSOperInter = r.PCalcICMSOperInter;
  PPctParilhaICMSInter = r.PPctParilhaICMSInter;
  PAliqICMSUFDest = r.PAliqICMSUFDest;
  PAliqICMSUFEnvol = r.PAliqICMSUFEnvol;
  PAliqICMSCombPobre = r.PAliqICMSCombPobre;
  PValICMSPartilUFRem = r.PValICMSPartilUFRem;
  PValICMSPartilUFDest = r.PValICMSPartilUFDest;
  PValICMSCombPobreza = r.PValICMSCombPobreza;
  PVBCUFDest = r.PVBCUFDest;
  PBCFCP = r.PBCFCP;
  pPCT_FCP_DIFERIDO = r.PCT_FCP_DIFERIDO;
  pVAL_FCP_DIFERIDO = r.VAL_FCP_DIFERIDO;
  pVAL_FCP_EFETIVO = r.VAL_FCP_EFETIVO;
  pVAL_ICMS_Normal = r.VAL_ICMS_Normal;
  sPvFormaCalcImpostosNT201503 = r.FormaCalcImpostosNT201503;
  dPvValICMSInterUFEnv = r.ValICMSInterUFEnv;
}

// The outputs are filled by the free function of the same name; this method only adds the
// connection.
void TdmFuncoesGerais::ConfereEnderecoEntrega(const QString& PCliente, const QString& POrigem, int PContato,
                                              QString& pUF_ClienteEntrega, QString& pConsumidorFinal_ClienteEntrega,
                                              QString& pContribuinte_ClienteEntrega,
                                              QString& pIndicadorPresencao_ClienteEntrega) {
  ::ConfereEnderecoEntrega(dmConexao ? dmConexao->SQLConnection : nullptr, PCliente, POrigem, PContato,
                           pUF_ClienteEntrega, pConsumidorFinal_ClienteEntrega, pContribuinte_ClienteEntrega,
                           pIndicadorPresencao_ClienteEntrega);
}
