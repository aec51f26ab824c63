// The application object: the configuration files read at start ("savrel.ini", "conexao.dat",
// "senhabd.dat", "memoria.txt") and the database version check.
#include "core/Aplicacao.h"

#include "core/AplicacaoInterno.h"

// ---------------------------------------------------------------------------------------------
// Configuration files

void TAplicacao::ReportaInicio(const QString& Mensagem) {
  // With FOcultoEIS set the message goes to the log and no dialog opens, so the start does not
  // wait for someone to press OK.
  if (FOcultoEIS) {
    try {
      GravaLog(ArquivoLogEIS(), Mensagem);
    } catch (const std::exception& e) {
      // A log that cannot be written becomes a warning; the exception does not reach the start
      // sequence.
      qCWarning(lcAplicacao) << "não foi possível gravar" << ArquivoLogEIS() << e.what();
    }
    return;
  }
  ExibeMensagemDlg(Mensagem, mtError, mbOKOnly);
}

bool TAplicacao::AbriArqIni() {
  const QString ini = ArquivoIni();
  // A file that exists but cannot be read ends in false without asking for the folder; the dialog
  // is only for a missing file.
  if (QFileInfo::exists(ini)) {
    QStringList linhas;
    if (LeLinhasArquivo(ini, linhas)) {
      // value(0) gives an empty text for an empty file, which still counts as read.
      FLocalServidor = linhas.value(0);
      return true;
    }
    ReportaInicio(MensagemArquivo(ini));
    return false;
  }

  // Without a widget application there is nobody to ask: the same as a cancelled dialog.
  // Nor is there in an unattended start: its message is logged and it ends.
  bool confirmado = false;
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) && ProcessoLoginAutomatico().isEmpty()) {
    TfrmLocalServidor frm;
    confirmado = frm.exec() == QDialog::Accepted;
    if (confirmado) FLocalServidor = frm.edtLocalServidor->text();
  }
  if (!confirmado) {
    ReportaInicio(MensagemArquivo(ini));
    return false;
  }
  // QSaveFile replaces the target only at commit, so a failed write does not leave a half-written
  // file for the next start to read.
  QSaveFile arquivo(ini);
  bool gravado = arquivo.open(QIODevice::WriteOnly);
  if (gravado) {
    arquivo.write((FLocalServidor + u'\n').toUtf8());
    gravado = arquivo.commit();
  }
  // The folder is known for this run even when it could not be kept for the next one.
  if (!gravado) ReportaInicio(MensagemArquivo(ini));
  return true;
}

void TAplicacao::AplicaLinhaConexao(const QString& Linha) {
  // The closing bracket is part of each key, so a [DIRATUALIZACAOSCRIPT] line does not also match
  // [DIRATUALIZACAO].
  auto tem = [&Linha](const char* chave) { return Linha.contains(QLatin1String(chave)); };
  if (tem("[BANCODADOS]")) FBancoDados = ValorChave(Linha, 20);
  // Keys with an isEmpty test keep the first value found, while plain ones such as [BANCODADOS]
  // take the last line that names them.
  if (tem("[DATABASE]") && FDataBase.isEmpty()) FDataBase = ValorChave(Linha, 100);
  if (tem("[ESPELHADO]") && FEspelhado.isEmpty()) FEspelhado = ValorChave(Linha, 100);
  if (tem("[DESENVOLVIMENTO]") && FDesenvolvimento.isEmpty()) FDesenvolvimento = ValorChave(Linha, 100);
  if (tem("[URL_AZURE]") && FURLAzure.isEmpty()) FURLAzure = ValorChave(Linha, 150);
  // This key and [URL_API_QUARN] count only while no Azure address is held, so their position
  // relative to [URL_AZURE] in the file matters.
  if (tem("[AutenticaQuarnKovo]") && FURLAzure.isEmpty())
    FAutenticaQuarnKovo = ConverteTextoBool(ValorChave(Linha, 150));
  if (tem("[URL_API_QUARN]") && FURLAzure.isEmpty()) FURL_API_QUARN = ValorChave(Linha, 150);
  if (tem("[REDIRECIONADOR]")) FRedirecionador = ValorChave(Linha, 100);
  if (tem("[USUARIO_ORACLE]")) FUsuarioOracle = ValorChave(Linha, 100);
  // A value that is no integer gives -1.
  if (tem("[TEMPO_LOCK]")) FTempoLock = StrToIntDef(ValorChave(Linha, 100), -1);
  if (tem("[CNPJS_EMPRESAS_TESTE]")) {
    // A later line replaces the whole list. Blank items are dropped: "123, ,456" gives two
    // entries.
    FCnpjsEmpresasTeste.clear();
    for (const QString& raiz : ValorChave(Linha, 2000).split(u','))
      if (!raiz.trimmed().isEmpty()) FCnpjsEmpresasTeste << raiz.trimmed();
  }
  if (tem("[LOGINPADRAO]")) FLoginPadrao = ValorChave(Linha, 100);
  if (tem("[SENHAPADRAO]")) FSenhaPadrao = ValorChave(Linha, 100);
  if (tem("[DIRATUALIZACAO]")) FDirAtualizacao = ValorChave(Linha, 100);
  if (tem("[DIRATUALIZACAOSCRIPT]")) FDirAtualizacaoScript = ValorChave(Linha, 100);
  if (tem("[EDITOR]")) FEditorPadrao = ValorChave(Linha, 100);
  // Only NAO, in either case, turns this off; another value such as SIM leaves it on.
  if (tem("[USUARIOPADRAOFIREBIRD]"))
    FUsuarioPadraoFirebird = ValorChave(Linha, 3).trimmed().toUpper() != QLatin1String("NAO");
  if (tem("[MODULO_DANFE]")) FModuloDanfe = ValorChave(Linha, 100);
  if (tem("[CHAVE_REQUISICAO_SAT]")) FChaveRequisicaoSat = ValorChave(Linha, 36).trimmed();
  if (tem("[MEMORIA]")) FPctMaxMemoriaUsada = ValorMemoria(ValorChave(Linha, 100));
  if (tem("[IDIOMA]")) {
    // A value that is no number keeps the language in force.
    int idioma = 0;
    if (TryStrToInt(ValorChave(Linha, 100).trimmed(), idioma))
      FIdioma = idioma;
    else
      qCWarning(lcAplicacao) << "[IDIOMA] inválido em conexao.dat; mantido" << FIdioma;
  }
  if (tem("[NAVEGADOR]")) FNavegadorPadrao = ValorChave(Linha, 100);
  // The comparison is exact after trimming: "S" turns it on, "s" does not.
  if (tem("[MONITORSQL]")) FMonitorSQLNaAbertura = ValorChave(Linha, 100).trimmed() == QLatin1String("S");
  if (tem("[ABRIR_MENUSWEB_NODESKTOP]"))
    FAbrirMenusWebNoDesktop = ValorChave(Linha, 100).trimmed() == QLatin1String("S");
}

bool TAplicacao::AbriArqDat() {
  const QString arquivo = ArquivoConexao();
  QStringList linhas;
  bool lido = false;
  if (QFileInfo(arquivo).isFile() && LeLinhasArquivo(arquivo, linhas)) {
    // Defaults are restored before the lines are applied, since a key may be absent; clearing
    // FDataBase and FEspelhado also lets their first-value rule start afresh on a repeated read.
    FUsuarioPadraoFirebird = true;
    FPorta.clear();
    FCnpjsEmpresasTeste.clear();
    FDataBase.clear();
    FEspelhado.clear();
    for (const QString& linha : std::as_const(linhas))
      if (!linha.startsWith(QLatin1String("//"))) AplicaLinhaConexao(linha);
    if (FPorta.isEmpty()) FPorta = QStringLiteral("211");
    lido = true;
  } else {
    ReportaInicio(MensagemArquivo(arquivo));
  }
  // This comes after the lines because [DIRATUALIZACAO] may have just named the folder. It also
  // runs when conexao.dat could not be read, if a folder is already known.
  if (!FDirAtualizacao.isEmpty()) LeArquivosAtualizacao();
  return lido;
}

void TAplicacao::LeArquivosAtualizacao() {
  QStringList linhas;
  const QString senha = ArquivoAtualizacao(QStringLiteral("senhabd.dat"));
  // Without a readable file the password already held stays in place.
  if (QFileInfo(senha).isFile() && LeLinhasArquivo(senha, linhas)) FSenhadoBanco = DecodificaSenhaBD(linhas.value(0));
  const QString memoria = ArquivoAtualizacao(QStringLiteral("memoria.txt"));
  if (QFileInfo(memoria).isFile() && LeLinhasArquivo(memoria, linhas)) {
    const QString primeira = linhas.value(0);
    // Read after conexao.dat, this limit overrides the one given there: "[MEMORIA]=70" gives 70,
    // while 5 or a text that is no number gives 85.
    if (primeira.contains(QLatin1String("[MEMORIA]"))) FPctMaxMemoriaUsada = ValorMemoria(ValorChave(primeira, 100));
  }
}

// Loads the federated sign-in settings of company 1 into members. It returns true whether the row
// is found, missing or the query fails with a standard exception, so the outcome shows in
// FUtilizaAutenticacaoFederada.
bool TAplicacao::VersaoBDValida() {
  FUtilizaAutenticacaoFederada = false;
  auto limpa = [this] {
    FUtilizaAutenticacaoFederada = false;
    Fscopo.clear();
    FUrl_Callback_Desktop.clear();
    FUrl_Callback_Web.clear();
    FTenand_id.clear();
    FApplication_id.clear();
  };
  // Clearing first means that a missing row leaves the feature off, with no settings from an
  // earlier call.
  limpa();
  try {
    TConsulta q(Aux(),
                "select AUTENTICACAO_FEDERADA, TENANT_ID, APPLICATION_ID, URL_CALLBACK_WEB, URL_CALLBACK_DESKTOP, "
                "ESCOPO_AUTH_FEDERADA from GER_EMPRESA where EMPRESA = 1");
    if (!q.Vazia()) {
      FUtilizaAutenticacaoFederada = q.Sim("AUTENTICACAO_FEDERADA");
      Fscopo = q.Texto("ESCOPO_AUTH_FEDERADA");
      FUrl_Callback_Desktop = q.Texto("URL_CALLBACK_DESKTOP");
      FUrl_Callback_Web = q.Texto("URL_CALLBACK_WEB");
      FTenand_id = q.Texto("TENANT_ID");
      FApplication_id = q.Texto("APPLICATION_ID");
    }
  } catch (const std::exception& e) {
    qCInfo(lcAplicacao) << "autenticação federada não configurada:" << e.what();
    // A failure partway through the reads could leave some fields filled, so all are cleared
    // again.
    limpa();
  }
  return true;
}
