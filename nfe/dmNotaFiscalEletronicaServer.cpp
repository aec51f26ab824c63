// The NF-e server module: frame, datasets, state, the form and series lookup, the NF-e logs, the
// service-status check and the XML file reader.
#include "nfe/dmNotaFiscalEletronicaServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include "core/Aplicacao.h"
#include "core/RegraAberturaPadrao.h"
#include "core/dmConexao.h"
#include "general/dmGeralServer.h"
#include "nfe/NfeKovoServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/numeracao/Numeracao.h"
#include "util/AdaptaSQLBanco.h"
#include "util/MessageCallback.h"
#include "util/QelUtils.h"

// Owns the datasets and providers used for NF-e work, ties them to a database connection and runs
// lookups, log writes and the service-status query over them. The constructor first creates the
// components and then walks them to set the connection, the opening rule and the adapted SQL. The
// user lookup, the form lookup and both log writers share sdsAux, so each one closes it before
// giving it new text, and values are copied out before it is reused. The form lookup also leaves
// its e-note flag and series in members that outlive the call. AtribuiConexao can later move the
// SQL datasets to another connection, which the access log then clones for its own writes.
Q_LOGGING_CATEGORY(lcNfeServer, "quarn.nfe.server")

TdmNotaFiscalEletronicaServer* dmNotaFiscalEletronicaServer = nullptr;

namespace {

// Null while dmConexao does not exist, so callers have to cope: GravaLogNfe throws, while
// GravaLogAcesso returns without logging.
TSQLConnection* ConexaoPrincipal() { return dmConexao ? dmConexao->SQLConnection : nullptr; }

// Runs a query on ds with the values bound by name.
void AbreConsulta(TSQLDataSet& ds, const QString& sql, const QList<QPair<QString, QVariant>>& valores) {
  // The dataset may still be open from an earlier query, so it is closed before the text changes.
  // It is left open on return; the caller reads the fields and closes it.
  ds.Close();
  ds.SetCommandText(sql);
  for (const auto& v : valores) ds.ParamByName(v.first).SetValue(v.second);
  ds.Open();
}

// Gives the executable's file name without its folder, or a fixed name when no path is known.
// GravaLogNfe puts it in front of each observation.
QString NomePrograma() {
  const QString arq = QCoreApplication::applicationFilePath();
  return arq.isEmpty() ? QStringLiteral("QuarnKovo") : QFileInfo(arq).fileName();
}

}  // namespace

TdmNotaFiscalEletronicaServer::TdmNotaFiscalEletronicaServer(TComponent* AOwner) : TComponent(AOwner) {
  SetName(QStringLiteral("dmNotaFiscalEletronicaServer"));
  // Only the first instance registers itself in the global pointer. Later ones leave it alone, and
  // the destructor clears it only if it still points to the instance being destroyed.
  if (!dmNotaFiscalEletronicaServer) dmNotaFiscalEletronicaServer = this;
  // Must come before DataModuleCreate, which can only configure components that already exist.
  CriaComponentes();
  DataModuleCreate(this);
}

TdmNotaFiscalEletronicaServer::~TdmNotaFiscalEletronicaServer() {
  DataModuleDestroy(this);
  if (dmNotaFiscalEletronicaServer == this) dmNotaFiscalEletronicaServer = nullptr;
}

// The module is passed as owner so that the loops over Components() in DataModuleCreate and
// AtribuiConexao find the dataset. An empty comando leaves the text to be set at the time of use.
TSQLDataSet* TdmNotaFiscalEletronicaServer::CriaSds(const char* nome, const QString& comando) {
  auto* ds = new TSQLDataSet(this);
  ds->SetName(QLatin1String(nome));
  if (!comando.isEmpty()) ds->SetCommandText(comando);
  return ds;
}

TDataSetProvider* TdmNotaFiscalEletronicaServer::CriaDsp(const char* nome, TSQLDataSet* ds) {
  return TdmGeralServer::CriaProvedor(this, QLatin1String(nome), ds, QStringLiteral("C"));
}

void TdmNotaFiscalEletronicaServer::CriaComponentes() {
  sdsWebServices = CriaSds("sdsWebServices", QStringLiteral("select * from GER_NFE_WEBSERVICE where WS_UF is not null "
                                                            "order by WS_UF"));
  dspWebServices = CriaDsp("dspWebServices", sdsWebServices);
  sdsServidorNfe = CriaSds("sdsServidorNfe", QStringLiteral("select * from GER_NFE_SERVIDOR where COD_SERVIDOR is not "
                                                            "null order by COD_SERVIDOR"));
  dspServidorNFe = CriaDsp("dspServidorNFe", sdsServidorNfe);
  sdsAux = CriaSds("sdsAux", QString());
  dspAux = CriaDsp("dspAux", sdsAux);
  // NFE_AMBIENTE 1 selects the PRO_ status address and any other value the HOM_ one. The join
  // matches a dealership's normal or contingency state, so one dealership can yield two rows,
  // while distinct merges equal rows from several dealerships. WS_CONTINGENCIA counts the
  // dealerships that name that WS_UF as their contingency. The server name is bound through two
  // parameters, one for the main server and one for the backup.
  sdsWebServicesServidor = CriaSds(
      "sdsWebServicesServidor",
      QStringLiteral(
          "select distinct REV.NFE_AMBIENTE, REV.NFE_CERTIFICADO, EST.COD_UF, WS.WS_UF, EST.NOME DESCRICAO, WS.VERSAO, "
          "case when REV.NFE_AMBIENTE = 1 then WS.PRO_NFESTATUSSERVICO else WS.HOM_NFESTATUSSERVICO end WEBSERVICE, "
          "(select count(*) from GER_REVENDA R2 where R2.NFE_UF_CONTINGENCIA = WS.WS_UF) WS_CONTINGENCIA "
          "from GER_REVENDA REV join GER_ESTADO EST on EST.UF = REV.UF "
          "join GER_NFE_WEBSERVICE WS on (WS.WS_UF = REV.NFE_UF_NORMAL or WS.WS_UF = REV.NFE_UF_CONTINGENCIA) "
          "where REV.SERVIDOR_NFE = :NOME_SERVIDOR or REV.SERVIDOR_NFE_BKP = :NOME_SERVIDOR_BKP"));
  dspWebServicesServidor = CriaDsp("dspWebServicesServidor", sdsWebServicesServidor);
  sdsRequisicoes = CriaSds("sdsRequisicoes", QString());
  dspRequisicoes = CriaDsp("dspRequisicoes", sdsRequisicoes);
  sdsStatusServidor = CriaSds(
      "sdsStatusServidor", QStringLiteral("select COD_SERVIDOR, ATIVO, DTHR_ULTIMA_VERIFICACAO from GER_NFE_SERVIDOR "
                                          "where COD_SERVIDOR = :NOME_SERVIDOR"));
  dspStatusServidor = CriaDsp("dspStatusServidor", sdsStatusServidor);
  sdsAuxNFE = CriaSds("sdsAuxNFE", QString());
  dspAuxNFE = CriaDsp("dspAuxNFE", sdsAuxNFE);
  sdsAux1NFE = CriaSds("sdsAux1NFE", QString());
  dspAux1NFE = CriaDsp("dspAux1NFE", sdsAux1NFE);
  sdsNFeHist = CriaSds("sdsNFeHist", QString());
  dspNFeHist = CriaDsp("dspNFeHist", sdsNFeHist);
  sdsNfePendente = CriaSds("sdsNfePendente", QString());
  dspNfePendente = CriaDsp("dspNfePendente", sdsNfePendente);
  sdsConWebService =
      CriaSds("sdsConWebService", QStringLiteral("select * from GER_NFE_WEBSERVICE where WS_UF = :WSUF"));
  dspConWebService = CriaDsp("dspConWebService", sdsConWebService);
  sdsAutorizaDownloadXml = CriaSds("sdsAutorizaDownloadXml",
                                   QStringLiteral("select * from GER_NFE_AUTXML where EMPRESA = :EMPRESA and REVENDA = "
                                                  ":REVENDA and CLIENTE = :CLIENTE order by EMPRESA, REVENDA"));
  dspAutorizaDownloadXml = CriaDsp("dspAutorizaDownloadXml", sdsAutorizaDownloadXml);

  sdsConsultaLoc = CriaSds("sdsConsultaLoc", QString());
  sdsParNfe = CriaSds("sdsParNfe", QString());
  sdsPlanoRefFCONTCon = CriaSds("sdsPlanoRefFCONTCon", QString());
  sdsPlanoRefFCONTConNota = CriaSds("sdsPlanoRefFCONTConNota", QString());
  sdsCon = CriaSds("sdsCon", QString());
  sdsConNota = CriaSds("sdsConNota", QString());
  sdsConsulta = CriaSds("sdsConsulta", QString());
  sdsExecLoc = CriaSds("sdsExecLoc", QString());

  cdsAuxNFE = new TClientDataSet(this);
  cdsAuxNFE->SetName(QStringLiteral("cdsAuxNFE"));

  // These three datasets get their key columns marked each time they open, because the marking
  // works on the fields of the opened result.
  sdsConWebService->AfterOpen = [this](TDataSet& ds) { sdsConWebServiceAfterOpen(ds); };
  sdsAutorizaDownloadXml->AfterOpen = [this](TDataSet& ds) { sdsAutorizaDownloadXmlAfterOpen(ds); };
  sdsRequisicoes->AfterOpen = [this](TDataSet& ds) { sdsRequisicoesAfterOpen(ds); };
}

void TdmNotaFiscalEletronicaServer::DataModuleCreate(TComponent* /*Sender*/) {
  FRegra = std::make_unique<TRegraAberturaPadrao>(
      ConfiguracaoRegraAbertura(QStringLiteral("TdmNotaFiscalEletronicaServer")));
  TSQLConnection* con = ConexaoPrincipal();
  FSQLConnection = con;
  // Without an Aplicacao the SQL is adapted for an empty database name and dealership 1.
  const QString banco = Aplicacao ? Aplicacao->BancoDados() : QString();
  const int revenda = Aplicacao ? Aplicacao->Revenda() : 1;
  // The cast picks out the SQL datasets; providers and the client dataset are passed over.
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* ds = dynamic_cast<TSQLDataSet*>(Components(i));
    if (!ds) continue;
    // A dataset that already has its own BeforeOpen handler keeps it; the others are bound to the
    // shared rule.
    if (!ds->BeforeOpen) FRegra->VinculaDataSet(*ds);
    ds->SetNoMetadata(true);
    ds->SetSQLConnection(con);
    const QString cmd = ds->CommandText();
    // Only texts with a parameter are adapted: sdsConWebService, with :WSUF, goes through, while
    // sdsServidorNfe and the datasets created without SQL do not. Text assigned later, as
    // AbreConsulta does, does not pass through this step.
    if (!cmd.isEmpty() && cmd.contains(QLatin1Char(':'))) ds->SetCommandText(AdaptaSQLBanco(cmd, banco, revenda, true));
  }
  FbPbFormularioEhNFe = false;
  FbPbTransmitidoSEFAZ = false;
  FsPbSerieNFe.clear();
  FsPbSerieNFeContingencia.clear();
  FsPbFormaEmissao.clear();
  FsPbSituacaoNFe.clear();
}

void TdmNotaFiscalEletronicaServer::DataModuleDestroy(TComponent* /*Sender*/) {}

void TdmNotaFiscalEletronicaServer::sdsPadraoBeforeOpen(TDataSet& DataSet) {
  if (FRegra) FRegra->sdsPadraoBeforeOpen(DataSet);
}

// Marks each field as updatable but neither as key nor as part of the where clause. MarcaChaves
// starts from this state and then raises the key columns.
void TdmNotaFiscalEletronicaServer::sdsPadraoAfterOpen(TDataSet& DataSet) {
  for (TField* f : DataSet.Fields()) f->SetProviderFlags(pfInUpdate);
}

// Resets all fields first, then gives the named ones the where and key flags, so that a changed
// row is located by those columns alone. FindField returns null for a column the select does not
// bring, and such a name is skipped.
void TdmNotaFiscalEletronicaServer::MarcaChaves(TDataSet& DataSet, const QStringList& chaves) {
  sdsPadraoAfterOpen(DataSet);
  for (const QString& n : chaves)
    if (TField* f = DataSet.FindField(n)) f->SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
}

void TdmNotaFiscalEletronicaServer::sdsConWebServiceAfterOpen(TDataSet& DataSet) {
  MarcaChaves(DataSet, {QStringLiteral("WS_UF")});
}

void TdmNotaFiscalEletronicaServer::sdsAutorizaDownloadXmlAfterOpen(TDataSet& DataSet) {
  MarcaChaves(DataSet, {QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("CLIENTE")});
}

// sdsRequisicoes is created without SQL, so its columns depend on the text set later; key columns
// absent from that text are simply not marked.
void TdmNotaFiscalEletronicaServer::sdsRequisicoesAfterOpen(TDataSet& DataSet) {
  MarcaChaves(DataSet,
              {QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("NUMERO_NOTA_FISCAL"),
               QStringLiteral("SERIE_NOTA_FISCAL"), QStringLiteral("TIPO_TRANSACAO"), QStringLiteral("CONTADOR")});
}

// Each dataset is closed before its connection is swapped, so results still open on the old
// connection are lost to their readers. FSQLConnection must be kept in step, because
// GravaLogAcesso clones it and afterwards puts sdsAux back on it.
void TdmNotaFiscalEletronicaServer::AtribuiConexao(TSQLConnection* SQLConnection) {
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* ds = dynamic_cast<TSQLDataSet*>(Components(i));
    if (!ds) continue;
    ds->Close();
    ds->SetSQLConnection(SQLConnection);
    ds->SetNoMetadata(true);
  }
  FSQLConnection = SQLConnection;
}

void TdmNotaFiscalEletronicaServer::MontaServNfeOld(bool /*pbPvVerificaCriado*/, const QString& /*psPbServidorNfe*/,
                                                    QString& /*psLcServidores*/) {}

void TdmNotaFiscalEletronicaServer::CriadmServer() {}

int TdmNotaFiscalEletronicaServer::ShowModalQuarn() { return Aplicacao ? Aplicacao->SolicitaFormularioWeb(*this) : 0; }

// ---- Lookups and logs ----

void TdmNotaFiscalEletronicaServer::CarregaUsuarioSenha(int PEmpresa, int PRevenda, int PUsuario,
                                                        QString& PUsuarioRevenda, QString& PSenhaRevenda) {
  // The dealership and the user are read in turn through the same dataset, so the dealership's
  // values are copied out before the second query replaces them. A missing row gives empty texts,
  // which the choices below treat as not filled in.
  AbreConsulta(*sdsAux,
               QStringLiteral("select CNPJ, USUARIO_NFSE, SENHA_NFSE, NFS_AEDF from GER_REVENDA where EMPRESA = "
                              ":EMPRESA and REVENDA = :REVENDA"),
               {{QStringLiteral("EMPRESA"), PEmpresa}, {QStringLiteral("REVENDA"), PRevenda}});
  const QString cnpj = sdsAux->IsEmpty() ? QString() : sdsAux->FieldByName(QStringLiteral("CNPJ"))->AsString();
  const QString usuarioNfse =
      sdsAux->IsEmpty() ? QString() : sdsAux->FieldByName(QStringLiteral("USUARIO_NFSE"))->AsString().trimmed();
  const QString senhaNfse =
      sdsAux->IsEmpty() ? QString() : sdsAux->FieldByName(QStringLiteral("SENHA_NFSE"))->AsString().trimmed();
  const QString aedf =
      sdsAux->IsEmpty() ? QString() : sdsAux->FieldByName(QStringLiteral("NFS_AEDF"))->AsString().trimmed();
  sdsAux->Close();
  AbreConsulta(*sdsAux,
               QStringLiteral("select CPF, NFE_SERVICO_SENHA_ACESSO from GER_USUARIO where USUARIO = :USUARIO"),
               {{QStringLiteral("USUARIO"), PUsuario}});
  const QString cpf = sdsAux->IsEmpty() ? QString() : sdsAux->FieldByName(QStringLiteral("CPF"))->AsString().trimmed();
  const QString senhaUsuario =
      sdsAux->IsEmpty() ? QString()
                        : sdsAux->FieldByName(QStringLiteral("NFE_SERVICO_SENHA_ACESSO"))->AsString().trimmed();
  sdsAux->Close();
  // The first non-empty value wins: the dealership's NFS-e user, then the user's CPF, then the
  // dealership's CNPJ. The first two were trimmed, so a column holding only blanks counts as
  // empty.
  PUsuarioRevenda = !usuarioNfse.isEmpty() ? usuarioNfse : (!cpf.isEmpty() ? cpf : cnpj);
  // Chosen separately from the user name, in the order SENHA_NFSE, NFS_AEDF, the user's own
  // password. The two passwords are stored encrypted and are decrypted here, while NFS_AEDF is
  // passed on as it is.
  if (!senhaNfse.isEmpty())
    PSenhaRevenda = Descriptografa(senhaNfse);
  else if (!aedf.isEmpty())
    PSenhaRevenda = aedf;
  else
    PSenhaRevenda = Descriptografa(senhaUsuario);
}

// Returns the form number for a kind of note and publishes the form's e-note flag and series in
// members. Those are reset first, so a lookup that finds nothing does not leave the values of an
// earlier one. A result of -1 means either no dealership row, which also sends an error message,
// or no model for the origin, which sends none.
int TdmNotaFiscalEletronicaServer::BuscaFormularioNotas(int PEmpresa, int PRevenda, const QString& PSaidaEntrada,
                                                        const QString& POrigem, TDBXCallback* cbPfMensagem) {
  FbPbFormularioEhNFe = false;
  FsPbSerieNFe.clear();
  FsPbSerieNFeContingencia.clear();
  AbreConsulta(*sdsAux,
               QStringLiteral("select MODELO_NFVEICULOS, MODELO_NFPECAS, MODELO_NFOFICINA, MODELO_NFENTRADA, "
                              "MODELO_NFENTRADA_VEICULO, MODELO_NFPRESTSERV from GER_REVENDA where EMPRESA = :EMPRESA "
                              "and REVENDA = :REVENDA"),
               {{QStringLiteral("EMPRESA"), PEmpresa}, {QStringLiteral("REVENDA"), PRevenda}});
  if (sdsAux->IsEmpty()) {
    sdsAux->Close();
    EnviaMensagemServidor(
        cbPfMensagem, QStringLiteral("mtError"),
        QStringLiteral("[Erro 2050] A Revenda [%1] não possui formulário de nota fiscal cadastrado.").arg(PRevenda));
    return -1;
  }
  // Reports null through nulo as well as returning -1, so that the entry branches can tell an
  // unfilled column and try the next one. It reads the open sdsAux row, so it may only be called
  // before the Close below.
  auto modelo = [this](const char* coluna, bool& nulo) {
    TField* f = sdsAux->FieldByName(QLatin1String(coluna));
    nulo = f->IsNull();
    return nulo ? -1 : f->AsInteger();
  };
  bool nulo = false;
  const QString origem = POrigem.trimmed().toUpper();
  const QChar primeiro = origem.isEmpty() ? QChar() : origem.at(0);
  int formulario = -1;
  bool escolhido = false;
  // An origin of exactly "T" is decided before the entry tests, so it takes the service model even
  // for an entry note. Longer origins starting with T reach that model only in the last block.
  if (origem == QLatin1String("T")) {
    formulario = modelo("MODELO_NFPRESTSERV", nulo);
    escolhido = true;
  }
  // An entry note falls back column by column. With origin "V1", an empty MODELO_NFENTRADA_VEICULO
  // and MODELO_NFENTRADA 7, the result is 7; if both are empty, the last block uses
  // MODELO_NFVEICULOS.
  if (!escolhido && PSaidaEntrada == QLatin1String("E") && primeiro == QLatin1Char('V')) {
    const int v = modelo("MODELO_NFENTRADA_VEICULO", nulo);
    if (!nulo) {
      formulario = v;
      escolhido = true;
    }
  }
  if (!escolhido && PSaidaEntrada == QLatin1String("E")) {
    const int v = modelo("MODELO_NFENTRADA", nulo);
    if (!nulo) {
      formulario = v;
      escolhido = true;
    }
  }
  // Reached by notes that are not entries and by entries whose entry models are empty. Only the
  // first letter counts, and nothing follows this block, so an empty column, an empty origin or an
  // unlisted letter gives -1.
  if (!escolhido) {
    if (primeiro == QLatin1Char('A') || primeiro == QLatin1Char('P'))
      formulario = modelo("MODELO_NFPECAS", nulo);
    else if (primeiro == QLatin1Char('F') || primeiro == QLatin1Char('L') || primeiro == QLatin1Char('O') ||
             primeiro == QLatin1Char('S'))
      formulario = modelo("MODELO_NFOFICINA", nulo);
    else if (primeiro == QLatin1Char('T'))
      formulario = modelo("MODELO_NFPRESTSERV", nulo);
    else if (primeiro == QLatin1Char('V'))
      formulario = modelo("MODELO_NFVEICULOS", nulo);
    else
      formulario = -1;
  }
  // The model columns are no longer needed, so the dataset is freed for the form header, which is
  // searched by company and form without the dealership.
  sdsAux->Close();
  AbreConsulta(*sdsAux,
               QStringLiteral("select NF_E, SERIE_CONTINGENCIA, SERIE from GER_FORMULARIO_CAPA where EMPRESA = "
                              ":EMPRESA and FORMULARIO = :FORMULARIO"),
               {{QStringLiteral("EMPRESA"), PEmpresa}, {QStringLiteral("FORMULARIO"), formulario}});
  if (!sdsAux->IsEmpty()) {
    // Only "S", after trimming, marks the form as electronic. With no header row the flag stays
    // false and both series stay empty, as reset at the start.
    FbPbFormularioEhNFe = sdsAux->FieldByName(QStringLiteral("NF_E"))->AsString().trimmed() == QLatin1String("S");
    FsPbSerieNFe = sdsAux->FieldByName(QStringLiteral("SERIE"))->AsString();
    FsPbSerieNFeContingencia = sdsAux->FieldByName(QStringLiteral("SERIE_CONTINGENCIA"))->AsString();
  }
  sdsAux->Close();
  return formulario;
}

void TdmNotaFiscalEletronicaServer::GravaLogNfe(int pEmpresa, int pRevenda, int pNroNota, int pContador, int pUsuario,
                                                const QString& pTipoTransacao, const QString& pSerie,
                                                const QString& pChaveNfe, const QString& pObservacao) {
  // One list serves two purposes: it limits the sequence to this note's own history and supplies
  // the key values of the insert, so the two cannot drift apart.
  const QList<QPair<QString, QVariant>> chave = {{QStringLiteral("EMPRESA"), pEmpresa},
                                                 {QStringLiteral("REVENDA"), pRevenda},
                                                 {QStringLiteral("NUMERO_NOTA_FISCAL"), pNroNota},
                                                 {QStringLiteral("SERIE_NOTA_FISCAL"), pSerie},
                                                 {QStringLiteral("TIPO_TRANSACAO"), pTipoTransacao},
                                                 {QStringLiteral("CONTADOR"), pContador}};
  // The note's history runs as its highest sequence + 1, drawn in the writing transaction.
  TSerieNumerada serie{QStringLiteral("FAT_MOVIMENTO_NFE_HISTORICO"), QStringLiteral("SEQUENCIA"), {}, {},
                       QStringLiteral("o histórico da NF-e %1").arg(pNroNota)};
  for (const auto& v : chave) {
    serie.Chave << v.first;
    serie.Valores << v.second;
  }
  // The connection of sdsAux comes first, as the insert runs through that dataset; the main
  // connection is the fallback, and having neither is an error.
  TSQLConnection* con = sdsAux->SQLConnection() ? sdsAux->SQLConnection() : ConexaoPrincipal();
  if (!con) throw EDatabaseError(QStringLiteral("Conexão do histórico da NF-e não definida."));
  if (!con->Connected()) con->Open();
  sdsAux->Close();
  // The sequence number exists only inside this callback, so the insert has to be executed here
  // and not after Grava returns.
  Numeracao::Grava(con->Database(), serie, [&](int sequencia) {
    sdsAux->SetCommandText(QStringLiteral(
        "insert into FAT_MOVIMENTO_NFE_HISTORICO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, CONTADOR, SEQUENCIA, DTHR_MOVIMENTO, OBSERVACAO, CHAVE_NFE, USUARIO) values (:EMPRESA, "
        ":REVENDA, :NUMERO_NOTA_FISCAL, :SERIE_NOTA_FISCAL, :TIPO_TRANSACAO, :CONTADOR, :SEQUENCIA, :DTHR_MOVIMENTO, "
        ":OBSERVACAO, :CHAVE_NFE, :USUARIO)"));
    for (const auto& v : chave) sdsAux->ParamByName(v.first).SetValue(v.second);
    sdsAux->ParamByName(QStringLiteral("SEQUENCIA")).SetAsInteger(sequencia);
    sdsAux->ParamByName(QStringLiteral("DTHR_MOVIMENTO"))
        .SetAsDateTime(Aplicacao ? Aplicacao->DataHora(false, true)
                                 : DateTimeFromQDateTime(QDateTime::currentDateTime()));
    // For a program file named app.exe and the observation "Enviada", the stored text is
    // "Aplicacao: [app.exe] - Enviada".
    sdsAux->ParamByName(QStringLiteral("OBSERVACAO"))
        .SetAsString(QStringLiteral("Aplicacao: [") + NomePrograma() + QStringLiteral("] - ") + pObservacao);
    sdsAux->ParamByName(QStringLiteral("CHAVE_NFE")).SetAsString(pChaveNfe);
    sdsAux->ParamByName(QStringLiteral("USUARIO")).SetAsInteger(pUsuario);
    sdsAux->ExecSQL();
  });
}

// Event 0 inserts the log row of a request, and events 1 to 5 each stamp one time column of the
// row with the same company, dealership, request and type. The work runs on a cloned connection,
// so it is committed apart from any transaction open on the module's connection.
void TdmNotaFiscalEletronicaServer::GravaLogAcesso(int Empresa, int Revenda, double Requisicao, int Evento,
                                                   const QString& Tipo, const QString& ChaveAcesso, const QString& Data,
                                                   int /*Status*/, const QString& /*Motivo*/) {
  // Indexed by Evento: event 2, for example, stamps DTHR_GRAVA_SEFAZ. Slot 0 is null because that
  // event inserts and never looks up a column here.
  static const char* const kColunas[] = {nullptr,          "DTHR_LEITURA_SRV", "DTHR_GRAVA_SEFAZ", "DTHR_LEITURA_SEFAZ",
                                         "DTHR_GRAVA_SRV", "DTHR_LEITURA_APL"};
  // This range test must stay ahead of the table access and has to change together with the number
  // of entries.
  if (Evento < 0 || Evento > 5) return;
  TSQLConnection* origem = FSQLConnection ? FSQLConnection : ConexaoPrincipal();
  if (!origem) return;
  std::unique_ptr<TSQLConnection> clone(origem->CloneConnection());
  // A plain pointer for use during this call; the unique_ptr owns the clone, and fecha clears the
  // member before the clone is destroyed.
  FConexaoAux = clone.get();
  TDateTime data = 0;
  // Text holding a date with a time is tried first, then a date alone.
  if (!TryStrToDateTime(Data, data)) TryStrToDate(Data, data);
  // Shared by the normal and the exception path. sdsAux must go back to FSQLConnection before this
  // method ends, or it would keep pointing to a destroyed clone and break the next lookup that
  // uses it.
  auto fecha = [&] {
    sdsAux->Close();
    if (FConexaoAux && FConexaoAux->InTransaction()) FConexaoAux->Commit();
    if (FConexaoAux) FConexaoAux->Close();
    sdsAux->SetSQLConnection(FSQLConnection);
    FConexaoAux = nullptr;
  };
  try {
    clone->Open();
    clone->StartTransaction();
    sdsAux->Close();
    sdsAux->SetSQLConnection(clone.get());
    if (Evento == 0) {
      sdsAux->SetCommandText(QStringLiteral(
          "insert into FAT_LOG_NFE (EMPRESA, REVENDA, REQUISICAO, TIPO, DTHR_GRAVA_APL, CHAVE_ACESSO) values "
          "(:EMPRESA, :REVENDA, :REQUISICAO, :TIPO, :DATA, :CHAVE_ACESSO)"));
      sdsAux->ParamByName(QStringLiteral("CHAVE_ACESSO")).SetAsString(ChaveAcesso);
    } else {
      // The column comes from the fixed table above.
      sdsAux->SetCommandText(QStringLiteral("update FAT_LOG_NFE set %1 = :DATA where EMPRESA = :EMPRESA and REVENDA = "
                                            ":REVENDA and REQUISICAO = :REQUISICAO and TIPO = :TIPO")
                                 .arg(QLatin1String(kColunas[Evento])));
    }
    // Both statements use these five parameter names, so they are bound once here; only the insert
    // needs the access key, bound in its own branch.
    sdsAux->ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(Empresa);
    sdsAux->ParamByName(QStringLiteral("REVENDA")).SetAsInteger(Revenda);
    sdsAux->ParamByName(QStringLiteral("REQUISICAO")).SetAsFloat(Requisicao);
    sdsAux->ParamByName(QStringLiteral("TIPO")).SetAsString(Tipo);
    sdsAux->ParamByName(QStringLiteral("DATA")).SetAsDateTime(data);
    sdsAux->ExecSQL();
  } catch (...) {
    fecha();
    throw;
  }
  fecha();
}

// The check runs on the settings held by Aplicacao, or on empty texts when there is none. Erro is
// cleared first so that a message from an earlier call does not remain.
bool TdmNotaFiscalEletronicaServer::ConexaoInternet(const QString& /*tipoComunicacao*/, const QString& /*webNfeQuarn*/,
                                                    QString& Erro) {
  Erro.clear();
  return VerificaAcessoInternet(Aplicacao ? Aplicacao->NfeTipoUtilizacao() : QString(),
                                Aplicacao ? Aplicacao->WsIntegracaoNfe() : QString(), Erro);
}

// Builds a new query object for each call and touches no dataset. A standard exception is logged
// and not passed on, so the caller learns the outcome only from vStatus and vMotivo.
void TdmNotaFiscalEletronicaServer::VerificaStatusServico(
    const QString& PVersaoNfe, const QString& PWsNfeStatusServico, int PNfeAmbiente, int PNfeCodigoUf,
    const QString& PWsIntegracaoNfe, const QString& PCNPJ, const QString& PNfeCertificado,
    const QString& PPathCertificado, const QString& PPasswordCertificado, const QString& PNfeTipoUtilizacao,
    QString& vStatus, QString& vMotivo) {
  TConsultaServico consulta;
  consulta.UrlConsultaServico = PWsNfeStatusServico;
  consulta.Ambiente = PNfeAmbiente;
  consulta.CodigoUF = PNfeCodigoUf;
  consulta.UrlWebService = PWsIntegracaoNfe;
  consulta.SetCnpj(PCNPJ);
  consulta.SerialCertificado = PNfeCertificado;
  consulta.TipoServico = PNfeTipoUtilizacao;
  consulta.PathCertificado = PPathCertificado;
  consulta.PasswordCertificado = PPasswordCertificado;
  consulta.Versao = PVersaoNfe;
  try {
    consulta.Executa();
  } catch (const std::exception& e) {
    qCWarning(lcNfeServer) << "consulta do status do serviço:" << e.what();
  }
  // Read on both paths: after an exception these are whatever the query object held at that point.
  vStatus = consulta.Status();
  vMotivo = consulta.Motivo();
}

// Returns false, with pArquivo empty, when the file is missing or cannot be opened. An empty file
// also gives empty text but returns true, so callers must test the result and not the text.
bool TdmNotaFiscalEletronicaServer::RetornaXML(const QString& pNomeArquivo, QString& pArquivo) {
  pArquivo.clear();
  QFile f(pNomeArquivo);
  if (!f.exists() || !f.open(QIODevice::ReadOnly)) return false;
  // The bytes are decoded as UTF-8 whatever encoding the XML declares; invalid sequences become
  // replacement characters instead of causing a failure.
  pArquivo = QString::fromUtf8(f.readAll());
  return true;
}
