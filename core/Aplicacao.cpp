/*
 * Creates the application object, resolves its folders, classifies the brand and loads the
 * settings of the company and branch being logged into. BuscaRevendaPadraoUsuarioWeb chooses
 * FEmpresa and FRevenda for FUsuario; BuscaDadosRevendaWeb then checks that pair and the
 * processing date and fills the fields from the branch's row, with the Verifica methods adding
 * settings from other tables. These methods communicate through the object's fields, so user,
 * company and branch must be set before the queries that use them. Failures go through Reporta,
 * which picks log, returned text or dialog.
 */
#include "core/Aplicacao.h"

#include "core/AplicacaoInterno.h"

// Sources: this one (creation, brand, login), AplicacaoConfiguracao.cpp (the configuration files),
// AplicacaoBanco.cpp (the database clock by database kind, the web front end's forms and messages,
// memory use) and AplicacaoParametros.cpp (the parameter cache, the feature checks and the revision
// series of VW vehicles); what they share in AplicacaoInterno.h.

TAplicacao* Aplicacao = nullptr;

Q_LOGGING_CATEGORY(lcAplicacao, "quarn.core.aplicacao")

namespace {

// A function-local static is constructed at its first use, so the callback can be registered
// during static initialisation of another unit, whatever the order.
std::function<void()>& RegistraTextos() {
  static std::function<void()> registra;
  return registra;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation

TAplicacao::TAplicacao(TComponent* owner) : TComponent(owner) {
  SetName(QStringLiteral("Aplicacao"));
  FDataProcessamento = Date();
  // The installation's default database password, used when "senhabd.dat" is absent.
  FSenhadoBanco = FSegredos.SenhaBancoPadrao;
  for (qint64 menu : {10000, 19000, 980000, 982000, 983000, 984000, 990000, 999000}) LstMenuSempreVisivel.Add(menu);
  LstMenuSempreVisivel.Sort();

  // The callback has to be registered through DefineTextosComponentes before this constructor
  // runs; one registered later is not run for this object.
  if (RegistraTextos()) RegistraTextos()();
  FDesenvolvimento.clear();
  FURLAzure.clear();
  FMarcaCherry.SetCommaText(QStringLiteral("CHE,CH,CHER,CAOA"));
  FMarcaHyundai.SetCommaText(QStringLiteral("HYU,HYUN,HYD,HMB"));
  RelerParametros_GERProjeto();
  // The first object becomes the global one; a further object leaves the pointer alone, and the
  // destructor clears it only when it points to the object being destroyed.
  if (!Aplicacao) Aplicacao = this;
}

TAplicacao::~TAplicacao() {
  if (Aplicacao == this) Aplicacao = nullptr;
}

void TAplicacao::DefineTextosComponentes(std::function<void()> Registra) { RegistraTextos() = std::move(Registra); }

// The folder set on the object wins, then the environment variable, then the executable's folder.
// Without a QCoreApplication instance Qt cannot tell the executable's folder, so the current
// directory is used.
QString TAplicacao::PastaPrograma() const {
  if (!FPastaPrograma.isEmpty()) return FPastaPrograma;
  const QString ambiente = qEnvironmentVariable("QUARN_PASTA_PROGRAMA");
  if (!ambiente.isEmpty()) return ambiente;
  return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

// Falls back to the program folder, with that folder's own order of precedence.
QString TAplicacao::PastaTrabalho() const {
  if (!FPastaTrabalho.isEmpty()) return FPastaTrabalho;
  return PastaPrograma();
}

QString TAplicacao::ArquivoIni() const { return PastaPrograma() + QStringLiteral("/savrel.ini"); }

QString TAplicacao::ArquivoConexao() const { return FLocalServidor + QStringLiteral("/conexao.dat"); }

QString TAplicacao::ArquivoAtualizacao(const QString& Nome) const {
  // Either kind of slash at the end is kept as it is, so the folder and the name are joined by
  // exactly one separator of the two.
  if (FDirAtualizacao.endsWith(u'\\') || FDirAtualizacao.endsWith(u'/')) return FDirAtualizacao + Nome;
  return FDirAtualizacao + u'/' + Nome;
}

QString TAplicacao::ArquivoLogEIS() const { return PastaTrabalho() + QStringLiteral("/logeis.txt"); }

// ---------------------------------------------------------------------------------------------
// Brand

void TAplicacao::SetMarca(const QString& v) {
  FMarca = v;
  // Uses the FTipoMarca held at this moment. Whoever sets the type after the brand must compute
  // this flag again, as BuscaDadosRevendaWeb does.
  SetSavrelVW((FMarca == QLatin1String("VW") && FTipoMarca == QLatin1String("A")) || FMarca == QLatin1String("AUDI"));
}

void TAplicacao::SetSavrelVW(bool v) {
  // AUDI keeps the flag on whatever the caller asks for.
  if (!v && FMarca == QLatin1String("AUDI")) v = true;
  FSavrelVW = v;
  // The brand icons belong to the editions; none is on in this program.
}

void TAplicacao::SetDirArquivosExportacao(const QString& v) {
  FDirArquivosExportacao = v;
  // The folder is mirrored in a global variable; assigning the field directly would leave the two
  // different.
  UVariaveis::DirArquivosExportacao = v;
}

TMarca TAplicacao::Get_Marca() const {
  const QString m = FMarca.trimmed().toUpper();
  // This test comes before the table, so a brand it accepts gives tmFiat even if the table lists
  // the code too. The table needs an exact match after trimming and upper-casing; an unknown code
  // gives tmNone.
  if (VerificaMarcaLeap(m, true)) return tmFiat;
  static const std::pair<const char*, TMarca> marcas[] = {
      {"MBB", tmMercedes}, {"GM", tmGM},     {"HYUN", tmHyundai}, {"NISS", tmNissan},   {"NIS", tmNissan},
      {"TOYO", tmToyota},  {"AUDI", tmAudi}, {"JEEP", tmJeep},    {"CHRY", tmChrysler}, {"VW", tmVolkswagen},
      {"BYD", tmBYD},      {"CHER", tmCHER}, {"CH", tmCH},        {"CAOA", tmCAOA},     {"CHE", tmCHE}};
  for (const auto& [codigo, marca] : marcas)
    if (m == QLatin1String(codigo)) return marca;
  return tmNone;
}

bool TAplicacao::Get_Marca(TMarca AMarca, TTipoMarca ATipoMarca) const {
  // tmNone and ttmNone act as wildcards: (tmVolkswagen, ttmNone) asks for the brand alone, and two
  // wildcards always match.
  return (AMarca == tmNone || AMarca == Get_Marca()) && (ATipoMarca == ttmNone || ATipoMarca == Get_TipoMarca());
}

TTipoMarca TAplicacao::Get_TipoMarca() const {
  const QString t = FTipoMarca.trimmed().toUpper();
  if (t == QLatin1String("Q")) return ttmMaquinas;
  if (t == QLatin1String("A")) return ttmAutomoveis;
  if (t == QLatin1String("C")) return ttmCaminhoes;
  if (t == QLatin1String("M")) return ttmMotos;
  if (t == QLatin1String("T")) return ttmTratores;
  if (t == QLatin1String("P")) return ttmPostos;
  return ttmNone;
}

bool TAplicacao::Get_TipoMarca(TTipoMarca ATipoMarca) const { return ATipoMarca == Get_TipoMarca(); }

// Searches the list filled in the constructor, which is wider than the table in Get_Marca: "HMB"
// is found here, while that table only knows "HYUN".
bool TAplicacao::IsHyundai() const { return FMarcaHyundai.IndexOf(FMarca) >= 0; }

QString TAplicacao::TabelaAGCO(TTipoTabela ATipoTabela) const {
  // Any brand other than FEND gets the MAS_ tables; the parameter table is common to both.
  const bool fendt = FMarca == QLatin1String("FEND");
  switch (ATipoTabela) {
    case tttTabelaDIn:
      return fendt ? QStringLiteral("FEN_D_IN") : QStringLiteral("MAS_D_IN");
    case tttTabelaParametro:
      return QStringLiteral("AGC_PARAMETRO");
    case tttTabelaXML:
      return fendt ? QStringLiteral("FEN_XML") : QStringLiteral("MAS_XML");
  }
  return QString();
}

QString TAplicacao::BuscaCnpjBase(const QString& PCNPJ) {
  const QString t = PCNPJ.trimmed();
  // A CNPJ has 14 characters, of which the last six are the branch number and check digits, so
  // "12345678000195" gives "12345678". The text must come without punctuation for this count to
  // hold; six characters or fewer give an empty text.
  return t.left(std::max<qsizetype>(0, t.size() - 6));
}

// ---------------------------------------------------------------------------------------------
// Login

void TAplicacao::Reporta(const QString& Mensagem, bool bLcExibeMsg, bool pQuarnKovo, QString& pMensagem,
                         TMsgDlgType Tipo) {
  // With bLcExibeMsg false nothing is reported and pMensagem stays untouched, so the caller has
  // only the return value. Otherwise hidden mode takes precedence over the web text, and the
  // dialog is the last choice.
  if (!bLcExibeMsg) return;
  if (FOcultoEIS) {
    try {
      GravaLog(ArquivoLogEIS(), Mensagem);
    } catch (const std::exception& e) {
      // A log that cannot be written leaves only a warning, so the failure does not replace the
      // message being reported or interrupt the login.
      qCWarning(lcAplicacao) << "não foi possível gravar" << ArquivoLogEIS() << e.what();
    }
  } else if (pQuarnKovo) {
    pMensagem = Mensagem;
  } else {
    ExibeMensagemDlg(Mensagem, Tipo, mbOKOnly);
  }
}

bool TAplicacao::BuscaRevendaPadraoUsuarioWeb(const QString& EmpresaAutomatico, const QString& RevendaAutomatico,
                                              bool bLcExibeMsg, bool pQuarnKovo, QString& pMensagem) {
  TConsulta q(Aux(), QStringLiteral("select EMPRESA, REVENDA, CAIXA, IMPRESSORA, PADRAO from GER_USUARIO_REVENDA "
                                    "where USUARIO = %1")
                         .arg(FUsuario));
  if (q.Vazia()) {
    Reporta(
        QStringLiteral("[Erro 2009] Nenhuma Revenda vinculada a este usuário. Comunique o administrador do sistema."),
        bLcExibeMsg, pQuarnKovo, pMensagem, mtError);
    return false;
  }
  auto tomaCaixa = [&] {
    FCaixaUsuarioRevenda = q.Campo("CAIXA").AsInteger();
    FImpressoraUsuarioRomaneio = q.Campo("IMPRESSORA").AsInteger();
  };
  // The automatic choice needs both texts; with only one of them the user's own rows decide.
  if (!EmpresaAutomatico.isEmpty() && !RevendaAutomatico.isEmpty()) {
    FEmpresa = StrToInt(EmpresaAutomatico);
    FRevenda = StrToInt(RevendaAutomatico);
    if (q->Locate(QStringLiteral("EMPRESA;REVENDA"), QVariantList{FEmpresa, FRevenda})) tomaCaixa();
    return true;
  }
  auto toma = [&] {
    FEmpresa = q.Campo("EMPRESA").AsInteger();
    FRevenda = q.Campo("REVENDA").AsInteger();
    tomaCaixa();
  };
  // The first row is taken as a fallback and then overwritten by the row marked PADRAO = "S", if
  // there is one. Without a marked row the first one stands.
  q->First();
  toma();
  if (q->Locate(QStringLiteral("PADRAO"), QStringLiteral("S"))) toma();
  return true;
}

bool TAplicacao::BuscaRevendaPadraoUsuario(const QString& EmpresaAutomatico, const QString& RevendaAutomatico,
                                           bool bLcExibeMsg) {
  QString mensagem;
  // The text variable only satisfies the signature: with pQuarnKovo false, Reporta never writes to
  // it.
  return BuscaRevendaPadraoUsuarioWeb(EmpresaAutomatico, RevendaAutomatico, bLcExibeMsg, false, mensagem);
}

bool TAplicacao::BuscaDadosRevenda(bool bLcExibeMsg) {
  QString mensagem;
  return BuscaDadosRevendaWeb(bLcExibeMsg, false, mensagem);
}

bool TAplicacao::BuscaDadosRevendaWeb(bool bLcExibeMsg, bool pQuarnKovo, QString& pMensagem) {
  // The steps run from cheap checks to loading: company, branch, permission for the date, month of
  // the date, then the fields. Each failed check returns at once, so the brand, folder and tax
  // fields are replaced only after the checks have passed. The names cleared here are not restored
  // on a failure.
  FsPbMsgSavrelWeb.clear();
  FRazaoSocial.clear();
  FNomeFantasia.clear();
  FRevendaRodape.clear();
  FQtdHorasDifServidor = 0;

  auto falha = [&](const QString& Mensagem, TMsgDlgType Tipo = mtError) {
    // The message is kept in the field even when Reporta shows nothing, so a silent caller can
    // still read it. Returning false lets a check report and leave in one statement.
    FsPbMsgSavrelWeb = Mensagem;
    Reporta(Mensagem, bLcExibeMsg, pQuarnKovo, pMensagem, Tipo);
    return false;
  };
  // A read that fails is reported like the other failures, with the database's text.
  auto le = [&](const QString& Comando, std::unique_ptr<TClientDataSet>& Destino) {
    try {
      Destino = RetornaDados(Comando);
      return true;
    } catch (const EDatabaseError& e) {
      falha(e.Message());
      return false;
    }
  };

  std::unique_ptr<TClientDataSet> empresas;
  if (!le(QStringLiteral("select EMPRESA from GER_EMPRESA order by EMPRESA"), empresas)) return false;
  // Must run before VerificaMesProcessamento, which compares against the closing date read here.
  VerificaDataEncerramento();
  if (empresas->IsEmpty()) return falha(QStringLiteral("[Erro 2005] Nenhuma empresa cadastrada."));
  if (!empresas->Locate(QStringLiteral("EMPRESA"), FEmpresa))
    return falha(QStringLiteral("[Erro 2006] Empresa não encontrada. Código [%1]").arg(FEmpresa));

  std::unique_ptr<TClientDataSet> revendas;
  if (!le(QStringLiteral("select REVENDA, RAZAO_SOCIAL, CNPJ, CLIENTE, REVENDA_MONTADORA, NOME_FANTASIA, "
                         "USA_NOME_FANTASIA_RODAPE, QDT_HORAS_DIF_SERVIDOR, MARCA, TIPO_MARCA, DIR_ARQUIVOS, "
                         "DIR_ARQUIVOS_WEB, DIR_ARQUIVOS_EXPORTACAO, EXTENSAO_RELATORIO, UF, ESTPECAS_ST, IPI_VENDA, "
                         "USA_PAF_ECF, HOMOLOGACAO, ID_NO_ICARROS, USA_NFCE, NFCE_ENDERECO, SISTEMA_SAT, "
                         "URL_QUARN_KOVO, DOWNLOAD_DOC_CNPJ_REVENDA from GER_REVENDA where EMPRESA = %1 "
                         "order by REVENDA")
              .arg(FEmpresa),
          revendas))
    return false;
  if (revendas->IsEmpty()) return falha(QStringLiteral("[Erro 2007] Nenhuma revenda cadastrada."));
  auto texto = [&](const char* campo) { return revendas->FieldByName(QLatin1String(campo))->AsString(); };
  auto sim = [&](const char* campo) { return texto(campo) == QLatin1String("S"); };

  // Branch 1 supplies the company's name. The next Locate then moves the same data set to the
  // branch being entered, and the later calls of texto and sim read that row, so the two searches
  // cannot be swapped.
  FNomeEmpresa = revendas->Locate(QStringLiteral("REVENDA"), 1) ? texto("RAZAO_SOCIAL") : QString();
  if (!revendas->Locate(QStringLiteral("REVENDA"), FRevenda))
    return falha(QStringLiteral("[Erro 2008] Revenda não encontrada. Código [%1]").arg(FRevenda));

  // User 0 and users with function 247 may work with a processing date other than the server's;
  // for the rest the two dates must be equal.
  bool alteraData = FUsuario == 0;
  if (!alteraData) {
    TConsulta q(
        Aux(),
        QStringLiteral("select USUARIO from GER_FUNCAO_USUARIO where USUARIO = %1 and FUNCAO = 247").arg(FUsuario));
    alteraData = !q.Vazia();
  }

  FDataDB = LeRelogioServidor();
  // The offset in hours is turned into a fraction of a day and the time is cut off afterwards.
  // With -3 hours, 01:00 on the 10th becomes 22:00 on the 9th and yields the 9th; cutting first
  // would lose this change of day.
  const TDateTime dataServidor =
      Int(FDataDB + revendas->FieldByName(QStringLiteral("QDT_HORAS_DIF_SERVIDOR"))->AsInteger() / 24.0);

  if (!alteraData && Int(FDataProcessamento) != dataServidor)
    return falha(
        QStringLiteral("[Erro 2454] Usuário não possui permissão para alterar a Data de Processamento.(Função 247)"));
  if (!VerificaMesProcessamento(dataServidor))
    return falha(QStringLiteral("Mês/Ano da Data de processamento não pode ser superior a dois meses que a data de "
                                "encerramento. \r\n\r\nAltere o login para Mês/Ano [%1] e execute a classificação em: "
                                "[Peças - Gerenciamento do Estoque - Planejamento - Classificação por frequência e "
                                "valor] selecione as empresas e clique em [Executar].")
                     .arg(FormatDateTime(QStringLiteral("mm/yyyy"), SomaMesesData(FDataEncerramento, 1))),
                 mtWarning);

  FCNPJ = texto("CNPJ");
  FClienteRevenda = revendas->FieldByName(QStringLiteral("CLIENTE"))->AsInteger();
  FRevendaMontadora = texto("REVENDA_MONTADORA");
  FRazaoSocial = texto("RAZAO_SOCIAL");
  FNomeFantasia = texto("NOME_FANTASIA");
  FRevendaRodape = sim("USA_NOME_FANTASIA_RODAPE") ? FNomeFantasia : FRazaoSocial;
  FQtdHorasDifServidor = revendas->FieldByName(QStringLiteral("QDT_HORAS_DIF_SERVIDOR"))->AsInteger();
  QString marca = texto("MARCA");
  // A branch stored as LX is handled as TOYO from here on, in FMarca as well.
  if (marca == QLatin1String("LX")) marca = QStringLiteral("TOYO");
  SetMarca(marca);
  FMostrarAGCO = FMarca == QLatin1String("MASS") || FMarca == QLatin1String("FEND") || FMarca == QLatin1String("VALT");
  FTipoMarca = texto("TIPO_MARCA");
  FDirArquivos = texto("DIR_ARQUIVOS");
  FDirArquivosWeb = texto("DIR_ARQUIVOS_WEB");
  SetDirArquivosExportacao(texto("DIR_ARQUIVOS_EXPORTACAO"));
  FExtensao_agendaProc = revendas->FieldByName(QStringLiteral("EXTENSAO_RELATORIO"))->AsInteger() != 0
                             ? QStringLiteral(".pdf")
                             : QStringLiteral(".rpf");
  FUFRevenda = texto("UF");
  FRegime_Pecas_ST = sim("ESTPECAS_ST");
  FTributa_IPI_Pecas = sim("IPI_VENDA");
  FUsaPAFECF = sim("USA_PAF_ECF");
  FHomologacao = sim("HOMOLOGACAO");
  FIntegraICarros = !revendas->FieldByName(QStringLiteral("ID_NO_ICARROS"))->IsNull();
  // An address in FURLAzure takes precedence over the branch's own.
  FURLQuarnKovo = FURLAzure.trimmed().isEmpty() ? texto("URL_QUARN_KOVO") : FURLAzure;
  // The replacement works on a temporary copy, because replace changes the string it is called on
  // and FURLQuarnKovo must keep its value.
  FAPIQuarnKovo = QString(FURLQuarnKovo).replace(QLatin1String("QuarnKovoPrincipal"), QLatin1String("QuarnKovo"));
  FDownloadDocCnpjRevenda = sim("DOWNLOAD_DOC_CNPJ_REVENDA");
  VerificaPolitica();
  VerificaParametrosVeiculos();
  VerificaUsaPPSoJSON();
  // Repeats the computation of SetMarca, which ran before FTipoMarca was loaded and so saw the
  // previous type.
  SetSavrelVW((FMarca == QLatin1String("VW") && FTipoMarca == QLatin1String("A")) || FMarca == QLatin1String("AUDI"));
  FUsaNFCe = sim("USA_NFCE");
  FUrlNorvelClient = texto("NFCE_ENDERECO");
  FSistemaSAT = revendas->FieldByName(QStringLiteral("SISTEMA_SAT"))->AsInteger();
  if (FMarca == QLatin1String("FORD")) FUsa_FordSEIS = VerificaFordSEIS();
  return true;
}

bool TAplicacao::VerificaMesProcessamento(TDateTime DataServidor) const {
  // These four systems are exempt from the month check.
  if (FSistema == QLatin1String("AFX") || FSistema == QLatin1String("PDM") || FSistema == QLatin1String("NFE") ||
      FSistema == QLatin1String("GMA"))
    return true;
  const int p = AnoMes(FDataProcessamento);
  const int e = AnoMes(FDataEncerramento);
  const int s = AnoMes(DataServidor);
  // Months are numbers of the form yyyymm, so December needs its own step: 202312 gives 202401,
  // where adding one would give 202313.
  const int n = e % 100 == 12 ? (e / 100 + 1) * 100 + 1 : e + 1;
  // The processing month must be the closing month or the one after it, and not later than the
  // server's month. With closing 202403, the months 202403 and 202404 pass these three tests if
  // the server has reached them.
  if (p < e) return false;
  if (s < p) return false;
  if (n < p) return false;
  // Once the server is in a later month, the closing month itself is no longer accepted. With
  // closing 202403 and server 202404, processing in 202403 is refused and in 202404 accepted.
  if (s > p && p == e) return false;
  return true;
}

void TAplicacao::VerificaDataEncerramento() {
  TConsulta q(Aux(), QStringLiteral("select DATA_ENCERRAMENTO, PECA_MAIS_DE_UMA_TRIBUTACAO from PEC_PARAMETRO "
                                    "where EMPRESA = %1 and REVENDA = %2")
                         .arg(FEmpresa)
                         .arg(FRevenda));
  // A branch without a parameter row leaves both fields as they were.
  if (q.Vazia()) return;
  FDataEncerramento = q.Campo("DATA_ENCERRAMENTO").AsDateTime();
  FBitributacao = q.Sim("PECA_MAIS_DE_UMA_TRIBUTACAO");
}

void TAplicacao::VerificaPolitica() {
  // Reset first, so that nothing remains from a previous login. The branch's four percentages are
  // loaded next, and the user's own policy is applied last because it overrides the result of the
  // earlier steps.
  FUsa_Politica_Preco = false;
  FPolitica_Unica.clear();
  {
    TConsulta q(Aux(), QStringLiteral("select POLITICA_VENDAPC from GER_USUARIO where USUARIO = %1").arg(FUsuario));
    if (!q.Vazia()) FPolitica_Unica = q.Texto("POLITICA_VENDAPC");
  }

  double* politicas[] = {&FPolitica_1, &FPolitica_2, &FPolitica_3, &FPolitica_4};
  QString* descricoes[] = {&FDes_Politica_1, &FDes_Politica_2, &FDes_Politica_3, &FDes_Politica_4};
  {
    TConsulta q(Aux(), QStringLiteral("select PCT_POLITICA_1, PCT_POLITICA_2, PCT_POLITICA_3, PCT_POLITICA_4, "
                                      "PCT_POLITICA1_GAR, PCT_POLITICA2_GAR, PCT_POLITICA3_GAR, PCT_POLITICA4_GAR, "
                                      "DES_POLITICA_1, DES_POLITICA_2, DES_POLITICA_3, DES_POLITICA_4 "
                                      "from PEC_PARAMETRO where EMPRESA = %1 and REVENDA = %2")
                           .arg(FEmpresa)
                           .arg(FRevenda));
    if (q.Vazia()) {
      for (int i = 0; i < 4; ++i) {
        *politicas[i] = 0;
        descricoes[i]->clear();
      }
    } else {
      bool usa = false;
      for (int i = 1; i <= 4; ++i) {
        const double pct = q.Campo(QStringLiteral("PCT_POLITICA_%1").arg(i)).AsFloat();
        const double garantia = q.Campo(QStringLiteral("PCT_POLITICA%1_GAR").arg(i)).AsFloat();
        *politicas[i - 1] = pct;
        *descricoes[i - 1] = q.Texto(QStringLiteral("DES_POLITICA_%1").arg(i));
        // Tested on the percentages as stored, before the division below. A guarantee percentage
        // alone is enough to turn the policies on, and a negative one counts too.
        if (std::fabs(pct) > 0.00001 || std::fabs(garantia) > 0.00001) usa = true;
      }
      FUsa_Politica_Preco = usa;
      // From here on the four values are fractions: 5 percent is held as 0.05.
      for (double* p : politicas) *p /= 100;
    }
  }

  // A current policy outside 1 to 4, or one held while the policies are off, falls back to 0.
  if (!FUsa_Politica_Preco || FPolitica_Atual < 1 || FPolitica_Atual > 4) FPolitica_Atual = 0;
  bool algumaPolitica = false;
  // Looks at the sale percentages only and at positive values only. A branch with none of them
  // ignores the user's own policy, even if a guarantee percentage turned the policies on.
  for (const double* p : politicas) algumaPolitica = algumaPolitica || *p > 0.00001;
  if (!FPolitica_Unica.trimmed().isEmpty() && algumaPolitica) {
    // A value that is no number is no policy of the user's own: the login goes on without it.
    int politica = 0;
    if (TryStrToInt(FPolitica_Unica.trimmed(), politica)) {
      FPolitica_Atual = politica;
      FUsa_Politica_Preco = true;
    } else {
      qCWarning(lcAplicacao) << "POLITICA_VENDAPC do usuário" << FUsuario << "não é um número; ignorada";
      FPolitica_Unica.clear();
    }
  }
}

void TAplicacao::VerificaParametrosVeiculos() {
  // Cleared before the query, so a branch without a row has both options off instead of keeping
  // those of the previous branch.
  FUsa_Preco_Pacote = false;
  FUsa_Preco_Edicao = false;
  TConsulta q(Aux(), QStringLiteral("select UTILIZA_PRECO_PACOTE, UTILIZA_PRECO_EDICAO from VEI_PARAMETRO "
                                    "where EMPRESA = %1 and REVENDA = %2")
                         .arg(FEmpresa)
                         .arg(FRevenda));
  if (q.Vazia()) return;
  FUsa_Preco_Pacote = q.Sim("UTILIZA_PRECO_PACOTE");
  FUsa_Preco_Edicao = q.Sim("UTILIZA_PRECO_EDICAO");
}

void TAplicacao::VerificaUsaPPSoJSON() {
  // The same rule as for the vehicle options: no row means off.
  FUsaPPSoJSON = false;
  TConsulta q(Aux(), QStringLiteral("select USA_PPSO_JSON from GER_PARAMETRO_PPS where EMPRESA = %1 and REVENDA = %2")
                         .arg(FEmpresa)
                         .arg(FRevenda));
  if (!q.Vazia()) FUsaPPSoJSON = q.Sim("USA_PPSO_JSON");
}

bool TAplicacao::VerificaFordSEIS() {
  const QString comando = AdaptaSQLBanco(QStringLiteral("select coalesce(UTILIZA_FORDSEIS, 'N') UTILIZA_FORDSEIS "
                                                        "from FOR_PARAMETRO where EMPRESA = %1 and REVENDA = %2")
                                             .arg(FEmpresa)
                                             .arg(FRevenda),
                                         FBancoDados, 1, false);
  TConsulta q(Aux(), comando);
  // A null column arrives as "N" through coalesce. No row means false, and any text other than "N"
  // means true.
  return !q.Vazia() && q.Texto("UTILIZA_FORDSEIS") != QLatin1String("N");
}

bool TAplicacao::VerificaTrocaSenha() {
  bool periodica = false;
  int diasTroca = 0;
  int diasAviso = 0;
  {
    // The rule is read from company 1, branch 1, whatever branch the user enters, so it holds for
    // the whole installation.
    TConsulta q(Aux(), QStringLiteral("select TROCA_SENHA_PERIODICA, QTDE_DIAS_TROCA_SENHA, QTDE_DIAS_AVISA_TROCA "
                                      "from GER_REVENDA where EMPRESA = 1 and REVENDA = 1"));
    if (!q.Vazia()) {
      periodica = q.Sim("TROCA_SENHA_PERIODICA");
      diasTroca = q.Campo("QTDE_DIAS_TROCA_SENHA").AsInteger();
      diasAviso = q.Campo("QTDE_DIAS_AVISA_TROCA").AsInteger();
    }
  }
  FUsuarioSenhaExpirada = false;
  // A zero date of last change means there is nothing to count from, and no question is asked.
  if (!periodica || FDtaUltTrocaSenha == 0) return false;

  // The return value tells whether a question was asked, not how it was answered; the answer is in
  // FUsuarioTrocaSenha. With 30 days allowed and 25 elapsed, 5 remain, so a warning period of 7
  // days brings up the second question.
  const TDateTime limite = FDtaUltTrocaSenha + diasTroca;
  const TDateTime hoje = DataAtualBanco();
  // The limit day itself already counts as expired.
  if (hoje >= limite) {
    FUsuarioSenhaExpirada = true;
    // No is the default answer of both questions: Enter does not start the change.
    FUsuarioTrocaSenha = ExibeMensagemDlgPadrao(QStringLiteral("Sua Senha expirou.\r\nDeseja alterá-la agora?"),
                                                mtWarning, mbYesNo, mbNo) == mrYes;
    return true;
  }
  // Dates are floating-point days, and Trunc would turn 4.9999999999 into 4. Adding half a
  // millisecond, as a part of the 86400000 in a day, absorbs such rounding errors.
  const int restantes = Trunc(limite - hoje + 0.5 / 86400000.0);
  if (restantes > diasAviso) return false;
  FUsuarioTrocaSenha =
      ExibeMensagemDlgPadrao(QStringLiteral("Sua Senha expira em [%1] dias.\r\nDeseja alterá-la agora?").arg(restantes),
                             mtConfirmation, mbYesNo, mbNo) == mrYes;
  return true;
}

bool TAplicacao::BuscaUsuarioAutenticacaoFederada(const QString& email) {
  // Cleared before the search, so each refusal below leaves an empty identity and not that of an
  // earlier sign-in.
  FUsuarioAutenticacaoFederada = TUsuarioAutenticacaoFederada{};
  // The identity comes from the checked sign-in: the stored password is neither read nor
  // deciphered, so Passwd stays empty.
  const QString procurado = email.trimmed().toUpper();
  // An empty e-mail is refused here, since it could otherwise match users whose EMAIL is stored
  // empty.
  if (procurado.isEmpty()) return false;
  // Both sides are upper-cased, so the case of the letters does not matter. The e-mail travels as
  // a parameter, so a quote in it remains part of the value and does not end the SQL text.
  TConsulta q(Aux(), QStringLiteral("select USUARIO, LOGIN from GER_USUARIO where upper(EMAIL) = :EMAIL"),
              [&procurado](TParams& p) { p.CreateParam(ftString, QStringLiteral("EMAIL")).SetAsString(procurado); });
  if (q.Vazia()) return false;
  // An e-mail shared by several users names none of them: the sign-in is refused rather than
  // given to whichever row comes first.
  if (q->RecordCount() > 1) {
    qCWarning(lcAplicacao).noquote() << "federated sign-in refused:" << q->RecordCount()
                                     << "users share the signed-in e-mail";
    return false;
  }
  FUsuarioAutenticacaoFederada.Usuario = q.Campo("USUARIO").AsInteger();
  FUsuarioAutenticacaoFederada.Login = q.Texto("LOGIN");
  return true;
}
