#include "core/Aplicacao.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QThread>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <cmath>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>
#include <memory>

#include "core/MensagemWebConfirmacao.h"
#include "core/MensagemWebPergunta.h"
#include "core/ResultadoSelRegistro.h"
#include "core/dmConexao.h"
#include "core/frmLocalServidor.h"
#include "platform/data/ClientDataSet.h"
#include "util/AdaptaSQLBanco.h"
#include "util/Log.h"
#include "util/MensagemDlg.h"
#include "util/QelUtils.h"
#include "util/UVariaveis.h"

TAplicacao* Aplicacao = nullptr;

namespace {

Q_LOGGING_CATEGORY(lcAplicacao, "quarn.core.aplicacao")

std::function<void()>& RegistraTextos() {
  static std::function<void()> registra;
  return registra;
}

// The parameter cache: group key -> entry key -> value.
using TGrupoCache = QHash<QString, std::shared_ptr<IDataStore>>;
QHash<QString, TGrupoCache>& Cache() {
  static QHash<QString, TGrupoCache> cache;
  return cache;
}

// The lines of a text file: UTF-8 when the bytes are valid UTF-8, else Latin-1 (the files
// written by the Windows installations use their ANSI code page). CR LF, LF and CR end a line.
bool LeLinhasArquivo(const QString& Caminho, QStringList& Linhas) {
  QFile f(Caminho);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = f.readAll();
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString texto = utf8.decode(bytes);
  if (utf8.hasError()) texto = QString::fromLatin1(bytes);
  if (texto.startsWith(QChar(0xFEFF))) texto.remove(0, 1);
  static const QRegularExpression quebra(QStringLiteral("\r\n|\r|\n"));
  Linhas = texto.split(quebra);
  if (!Linhas.isEmpty() && Linhas.last().isEmpty()) Linhas.removeLast();
  return true;
}

// The text after the first "=" of the line, cut to Tamanho characters.
QString ValorChave(const QString& Linha, int Tamanho) {
  const auto igual = Linha.indexOf(u'=');
  return igual < 0 ? QString() : Linha.mid(igual + 1, Tamanho);
}

// "[MEMORIA]": no integer gives 85, below 10 gives 85.
int ValorMemoria(const QString& Valor) {
  const int v = StrToIntDef(Valor, 85);
  return v < 10 ? 85 : v;
}

QString MensagemArquivo(const QString& Caminho) {
  return QStringLiteral("[Erro 2001] Não foi possível abrir o arquivo [%1].").arg(Caminho);
}

TdmConexao& ModuloConexao() {
  if (!dmConexao) throw EDatabaseError(QStringLiteral("O módulo de conexão não foi criado."));
  return *dmConexao;
}

// A query opened on a dataset of the connection module for the scope's lifetime: the dataset is
// closed before the command is set and again when the scope ends.
class TConsulta {
 public:
  TConsulta(TClientDataSet& ds, const QString& Comando, const std::function<void(TParams&)>& Parametros = {})
      : m_ds(ds) {
    m_ds.Close();
    m_ds.Params().Clear();
    m_ds.SetCommandText(Comando);
    if (Parametros) Parametros(m_ds.Params());
    try {
      m_ds.Open();
    } catch (...) {
      Fecha();
      throw;
    }
  }
  ~TConsulta() { Fecha(); }
  TConsulta(const TConsulta&) = delete;
  TConsulta& operator=(const TConsulta&) = delete;

  TClientDataSet* operator->() { return &m_ds; }
  bool Vazia() const { return m_ds.IsEmpty(); }
  TField& Campo(const QString& Nome) { return *m_ds.FieldByName(Nome); }
  QString Texto(const QString& Nome) { return Campo(Nome).AsString(); }
  bool Sim(const QString& Nome) { return Texto(Nome) == QLatin1String("S"); }

 private:
  void Fecha() {
    try {
      m_ds.Close();
      m_ds.Params().Clear();
    } catch (const std::exception& e) {
      qCWarning(lcAplicacao) << "falha ao fechar" << m_ds.Name() << e.what();
    }
  }
  TClientDataSet& m_ds;
};

TClientDataSet& Aux() { return *ModuloConexao().cdsAux; }

// A query through the connection module's dataset retrieval; the new dataset belongs to the caller.
// EDatabaseError with the connection's text when it fails.
std::unique_ptr<TClientDataSet> RetornaDados(const QString& Comando) {
  TdmConexao& con = ModuloConexao();
  TClientDataSet* cds = nullptr;
  if (!con.RetornaDataset(cds, Comando)) {
    delete cds;
    throw EDatabaseError(con.GetMensagemErro());
  }
  return std::unique_ptr<TClientDataSet>(cds);
}

TDateTime SomaMesesData(TDateTime Data, int Meses) {
  return DateTimeFromQDate(DateTimeToQDate(Data).addMonths(Meses)) + Frac(Data);
}

int AnoMes(TDateTime Data) {
  int ano = 0, mes = 0, dia = 0;
  DecodeDate(Data, ano, mes, dia);
  return ano * 100 + mes;
}

// Whether Valor is one of the comma-separated items of Lista: whole items only (user 1 is not in
// "11,21"), each trimmed and without the double quotes it may be written in, ignoring case.
bool ItemDaLista(const QString& Lista, const QString& Valor) {
  const QString procurado = Valor.trimmed();
  for (const QString& bruto : Lista.split(u',')) {
    QString item = bruto.trimmed();
    if (item.size() >= 2 && item.startsWith(u'"') && item.endsWith(u'"')) item = item.mid(1, item.size() - 2).trimmed();
    if (item.compare(procurado, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

// The place of a bound text compared with a column. Cast wide, so that a value longer than the
// column is no match instead of a truncation error.
QString TextoLigado(const char* Nome) { return QStringLiteral("CAST(:%1 AS VARCHAR(255))").arg(QLatin1String(Nome)); }

void ParametroTexto(TParams& Params, const char* Nome, const QString& Valor) {
  Params.CreateParam(ftString, QLatin1String(Nome)).SetAsString(Valor);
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

  if (RegistraTextos()) RegistraTextos()();
  FDesenvolvimento.clear();
  FURLAzure.clear();
  FMarcaCherry.SetCommaText(QStringLiteral("CHE,CH,CHER,CAOA"));
  FMarcaHyundai.SetCommaText(QStringLiteral("HYU,HYUN,HYD,HMB"));
  RelerParametros_GERProjeto();
  if (!Aplicacao) Aplicacao = this;
}

TAplicacao::~TAplicacao() {
  if (Aplicacao == this) Aplicacao = nullptr;
}

void TAplicacao::DefineTextosComponentes(std::function<void()> Registra) { RegistraTextos() = std::move(Registra); }

QString TAplicacao::PastaPrograma() const {
  if (!FPastaPrograma.isEmpty()) return FPastaPrograma;
  const QString ambiente = qEnvironmentVariable("QUARN_PASTA_PROGRAMA");
  if (!ambiente.isEmpty()) return ambiente;
  return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

QString TAplicacao::PastaTrabalho() const {
  if (!FPastaTrabalho.isEmpty()) return FPastaTrabalho;
  return PastaPrograma();
}

QString TAplicacao::ArquivoIni() const { return PastaPrograma() + QStringLiteral("/savrel.ini"); }

QString TAplicacao::ArquivoConexao() const { return FLocalServidor + QStringLiteral("/conexao.dat"); }

QString TAplicacao::ArquivoAtualizacao(const QString& Nome) const {
  if (FDirAtualizacao.endsWith(u'\\') || FDirAtualizacao.endsWith(u'/')) return FDirAtualizacao + Nome;
  return FDirAtualizacao + u'/' + Nome;
}

QString TAplicacao::ArquivoLogEIS() const { return PastaTrabalho() + QStringLiteral("/logeis.txt"); }

// ---------------------------------------------------------------------------------------------
// Configuration files

void TAplicacao::ReportaInicio(const QString& Mensagem) {
  if (FOcultoEIS) {
    try {
      GravaLog(ArquivoLogEIS(), Mensagem);
    } catch (const std::exception& e) {
      qCWarning(lcAplicacao) << "não foi possível gravar" << ArquivoLogEIS() << e.what();
    }
    return;
  }
  ExibeMensagemDlg(Mensagem, mtError, mbOKOnly);
}

bool TAplicacao::AbriArqIni() {
  const QString ini = ArquivoIni();
  if (QFileInfo::exists(ini)) {
    QStringList linhas;
    if (LeLinhasArquivo(ini, linhas)) {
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
  auto tem = [&Linha](const char* chave) { return Linha.contains(QLatin1String(chave)); };
  if (tem("[BANCODADOS]")) FBancoDados = ValorChave(Linha, 20);
  if (tem("[DATABASE]") && FDataBase.isEmpty()) FDataBase = ValorChave(Linha, 100);
  if (tem("[ESPELHADO]") && FEspelhado.isEmpty()) FEspelhado = ValorChave(Linha, 100);
  if (tem("[DESENVOLVIMENTO]") && FDesenvolvimento.isEmpty()) FDesenvolvimento = ValorChave(Linha, 100);
  if (tem("[URL_AZURE]") && FURLAzure.isEmpty()) FURLAzure = ValorChave(Linha, 150);
  if (tem("[AutenticaQuarnKovo]") && FURLAzure.isEmpty())
    FAutenticaQuarnKovo = ConverteTextoBool(ValorChave(Linha, 150));
  if (tem("[URL_API_QUARN]") && FURLAzure.isEmpty()) FURL_API_QUARN = ValorChave(Linha, 150);
  if (tem("[REDIRECIONADOR]")) FRedirecionador = ValorChave(Linha, 100);
  if (tem("[USUARIO_ORACLE]")) FUsuarioOracle = ValorChave(Linha, 100);
  if (tem("[TEMPO_LOCK]")) FTempoLock = StrToIntDef(ValorChave(Linha, 100), -1);
  if (tem("[LOGINPADRAO]")) FLoginPadrao = ValorChave(Linha, 100);
  if (tem("[SENHAPADRAO]")) FSenhaPadrao = ValorChave(Linha, 100);
  if (tem("[DIRATUALIZACAO]")) FDirAtualizacao = ValorChave(Linha, 100);
  if (tem("[DIRATUALIZACAOSCRIPT]")) FDirAtualizacaoScript = ValorChave(Linha, 100);
  if (tem("[EDITOR]")) FEditorPadrao = ValorChave(Linha, 100);
  if (tem("[USUARIOPADRAOFIREBIRD]"))
    FUsuarioPadraoFirebird = ValorChave(Linha, 3).trimmed().toUpper() != QLatin1String("NAO");
  if (tem("[MODULO_DANFE]")) FModuloDanfe = ValorChave(Linha, 100);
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
  if (tem("[MONITORSQL]")) FMonitorSQLNaAbertura = ValorChave(Linha, 100).trimmed() == QLatin1String("S");
  if (tem("[ABRIR_MENUSWEB_NODESKTOP]"))
    FAbrirMenusWebNoDesktop = ValorChave(Linha, 100).trimmed() == QLatin1String("S");
}

bool TAplicacao::AbriArqDat() {
  const QString arquivo = ArquivoConexao();
  QStringList linhas;
  bool lido = false;
  if (QFileInfo(arquivo).isFile() && LeLinhasArquivo(arquivo, linhas)) {
    FUsuarioPadraoFirebird = true;
    FPorta.clear();
    FDataBase.clear();
    FEspelhado.clear();
    for (const QString& linha : std::as_const(linhas))
      if (!linha.startsWith(QLatin1String("//"))) AplicaLinhaConexao(linha);
    if (FPorta.isEmpty()) FPorta = QStringLiteral("211");
    lido = true;
  } else {
    ReportaInicio(MensagemArquivo(arquivo));
  }
  if (!FDirAtualizacao.isEmpty()) LeArquivosAtualizacao();
  return lido;
}

void TAplicacao::LeArquivosAtualizacao() {
  QStringList linhas;
  const QString senha = ArquivoAtualizacao(QStringLiteral("senhabd.dat"));
  if (QFileInfo(senha).isFile() && LeLinhasArquivo(senha, linhas)) FSenhadoBanco = DecodificaSenhaBD(linhas.value(0));
  const QString memoria = ArquivoAtualizacao(QStringLiteral("memoria.txt"));
  if (QFileInfo(memoria).isFile() && LeLinhasArquivo(memoria, linhas)) {
    const QString primeira = linhas.value(0);
    if (primeira.contains(QLatin1String("[MEMORIA]"))) FPctMaxMemoriaUsada = ValorMemoria(ValorChave(primeira, 100));
  }
}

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
    limpa();
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Brand

void TAplicacao::SetMarca(const QString& v) {
  FMarca = v;
  SetSavrelVW((FMarca == QLatin1String("VW") && FTipoMarca == QLatin1String("A")) || FMarca == QLatin1String("AUDI"));
}

void TAplicacao::SetSavrelVW(bool v) {
  if (!v && FMarca == QLatin1String("AUDI")) v = true;
  FSavrelVW = v;
  // The brand icons belong to the editions; none is on in this program.
}

void TAplicacao::SetDirArquivosExportacao(const QString& v) {
  FDirArquivosExportacao = v;
  UVariaveis::DirArquivosExportacao = v;
}

TMarca TAplicacao::Get_Marca() const {
  const QString m = FMarca.trimmed().toUpper();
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

bool TAplicacao::IsHyundai() const { return FMarcaHyundai.IndexOf(FMarca) >= 0; }

QString TAplicacao::TabelaAGCO(TTipoTabela ATipoTabela) const {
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
  return t.left(std::max<qsizetype>(0, t.size() - 6));
}

// ---------------------------------------------------------------------------------------------
// Login

void TAplicacao::Reporta(const QString& Mensagem, bool bLcExibeMsg, bool pQuarnKovo, QString& pMensagem,
                         TMsgDlgType Tipo) {
  if (!bLcExibeMsg) return;
  if (FOcultoEIS) {
    try {
      GravaLog(ArquivoLogEIS(), Mensagem);
    } catch (const std::exception& e) {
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
  q->First();
  toma();
  if (q->Locate(QStringLiteral("PADRAO"), QStringLiteral("S"))) toma();
  return true;
}

bool TAplicacao::BuscaRevendaPadraoUsuario(const QString& EmpresaAutomatico, const QString& RevendaAutomatico,
                                           bool bLcExibeMsg) {
  QString mensagem;
  return BuscaRevendaPadraoUsuarioWeb(EmpresaAutomatico, RevendaAutomatico, bLcExibeMsg, false, mensagem);
}

bool TAplicacao::BuscaDadosRevenda(bool bLcExibeMsg) {
  QString mensagem;
  return BuscaDadosRevendaWeb(bLcExibeMsg, false, mensagem);
}

bool TAplicacao::BuscaDadosRevendaWeb(bool bLcExibeMsg, bool pQuarnKovo, QString& pMensagem) {
  FsPbMsgSavrelWeb.clear();
  FRazaoSocial.clear();
  FNomeFantasia.clear();
  FRevendaRodape.clear();
  FQtdHorasDifServidor = 0;

  auto falha = [&](const QString& Mensagem, TMsgDlgType Tipo = mtError) {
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

  FNomeEmpresa = revendas->Locate(QStringLiteral("REVENDA"), 1) ? texto("RAZAO_SOCIAL") : QString();
  if (!revendas->Locate(QStringLiteral("REVENDA"), FRevenda))
    return falha(QStringLiteral("[Erro 2008] Revenda não encontrada. Código [%1]").arg(FRevenda));

  bool alteraData = FUsuario == 0;
  if (!alteraData) {
    TConsulta q(
        Aux(),
        QStringLiteral("select USUARIO from GER_FUNCAO_USUARIO where USUARIO = %1 and FUNCAO = 247").arg(FUsuario));
    alteraData = !q.Vazia();
  }

  FDataDB = LeRelogioServidor();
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
  FURLQuarnKovo = FURLAzure.trimmed().isEmpty() ? texto("URL_QUARN_KOVO") : FURLAzure;
  FAPIQuarnKovo = QString(FURLQuarnKovo).replace(QLatin1String("QuarnKovoPrincipal"), QLatin1String("QuarnKovo"));
  FDownloadDocCnpjRevenda = sim("DOWNLOAD_DOC_CNPJ_REVENDA");
  VerificaPolitica();
  VerificaParametrosVeiculos();
  VerificaUsaPPSoJSON();
  SetSavrelVW((FMarca == QLatin1String("VW") && FTipoMarca == QLatin1String("A")) || FMarca == QLatin1String("AUDI"));
  FUsaNFCe = sim("USA_NFCE");
  FUrlNorvelClient = texto("NFCE_ENDERECO");
  FSistemaSAT = revendas->FieldByName(QStringLiteral("SISTEMA_SAT"))->AsInteger();
  if (FMarca == QLatin1String("FORD")) FUsa_FordSEIS = VerificaFordSEIS();
  return true;
}

bool TAplicacao::VerificaMesProcessamento(TDateTime DataServidor) const {
  if (FSistema == QLatin1String("AFX") || FSistema == QLatin1String("PDM") || FSistema == QLatin1String("NFE") ||
      FSistema == QLatin1String("GMA"))
    return true;
  const int p = AnoMes(FDataProcessamento);
  const int e = AnoMes(FDataEncerramento);
  const int s = AnoMes(DataServidor);
  const int n = e % 100 == 12 ? (e / 100 + 1) * 100 + 1 : e + 1;
  if (p < e) return false;
  if (s < p) return false;
  if (n < p) return false;
  if (s > p && p == e) return false;
  return true;
}

void TAplicacao::VerificaDataEncerramento() {
  TConsulta q(Aux(), QStringLiteral("select DATA_ENCERRAMENTO, PECA_MAIS_DE_UMA_TRIBUTACAO from PEC_PARAMETRO "
                                    "where EMPRESA = %1 and REVENDA = %2")
                         .arg(FEmpresa)
                         .arg(FRevenda));
  if (q.Vazia()) return;
  FDataEncerramento = q.Campo("DATA_ENCERRAMENTO").AsDateTime();
  FBitributacao = q.Sim("PECA_MAIS_DE_UMA_TRIBUTACAO");
}

void TAplicacao::VerificaPolitica() {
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
        if (std::fabs(pct) > 0.00001 || std::fabs(garantia) > 0.00001) usa = true;
      }
      FUsa_Politica_Preco = usa;
      for (double* p : politicas) *p /= 100;
    }
  }

  if (!FUsa_Politica_Preco || FPolitica_Atual < 1 || FPolitica_Atual > 4) FPolitica_Atual = 0;
  bool algumaPolitica = false;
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
  return !q.Vazia() && q.Texto("UTILIZA_FORDSEIS") != QLatin1String("N");
}

bool TAplicacao::VerificaTrocaSenha() {
  bool periodica = false;
  int diasTroca = 0;
  int diasAviso = 0;
  {
    TConsulta q(Aux(), QStringLiteral("select TROCA_SENHA_PERIODICA, QTDE_DIAS_TROCA_SENHA, QTDE_DIAS_AVISA_TROCA "
                                      "from GER_REVENDA where EMPRESA = 1 and REVENDA = 1"));
    if (!q.Vazia()) {
      periodica = q.Sim("TROCA_SENHA_PERIODICA");
      diasTroca = q.Campo("QTDE_DIAS_TROCA_SENHA").AsInteger();
      diasAviso = q.Campo("QTDE_DIAS_AVISA_TROCA").AsInteger();
    }
  }
  FUsuarioSenhaExpirada = false;
  if (!periodica || FDtaUltTrocaSenha == 0) return false;

  const TDateTime limite = FDtaUltTrocaSenha + diasTroca;
  const TDateTime hoje = DataAtualBanco();
  if (hoje >= limite) {
    FUsuarioSenhaExpirada = true;
    FUsuarioTrocaSenha =
        ExibeMensagemDlg(QStringLiteral("Sua Senha expirou.\r\nDeseja alterá-la agora?"), mtWarning, mbYesNo) == mrYes;
    return true;
  }
  const int restantes = Trunc(limite - hoje + 0.5 / 86400000.0);
  if (restantes > diasAviso) return false;
  FUsuarioTrocaSenha =
      ExibeMensagemDlg(QStringLiteral("Sua Senha expira em [%1] dias.\r\nDeseja alterá-la agora?").arg(restantes),
                       mtConfirmation, mbYesNo) == mrYes;
  return true;
}

bool TAplicacao::BuscaUsuarioAutenticacaoFederada(const QString& email) {
  FUsuarioAutenticacaoFederada = TUsuarioAutenticacaoFederada{};
  // The identity comes from the checked sign-in: the stored password is neither read nor
  // deciphered, so Passwd stays empty.
  const QString procurado = email.trimmed().toUpper();
  if (procurado.isEmpty()) return false;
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

// ---------------------------------------------------------------------------------------------
// Database clock

TDateTime TAplicacao::LeRelogioServidor() {
  QString comando;
  bool texto = true;
  if (FBancoDados == QLatin1String("ORACLE")) {
    comando = "select TO_CHAR(SYSDATE, 'DD/MM/YYYY HH24:MI:SS') from DUAL";
  } else if (FBancoDados == QLatin1String("SQLSERVER")) {
    comando =
        "SELECT convert(varchar, CURRENT_TIMESTAMP, 103) + ' ' + convert(varchar, CURRENT_TIMESTAMP, 108) Campo1 "
        "from GER_DBVERSAO where VERSAO is not null";
  } else {
    comando = "SELECT CURRENT_TIMESTAMP Campo1 from GER_DBVERSAO where VERSAO is not null";
    texto = false;
  }

  TConsulta q(*ModuloConexao().cdsConsulta, comando);
  if (q.Vazia()) throw EDatabaseError(QStringLiteral("Não foi possível ler a data e hora do banco de dados."));
  TDateTime valor = 0;
  TField* f = q->Fields()[0];
  if (texto) {
    TFormatSettings fs = FormatSettings();
    fs.ShortDateFormat = "dd/mm/yyyy";
    fs.DateSeparator = '/';
    fs.TimeSeparator = ':';
    if (!TryStrToDateTime(f->AsString().trimmed(), valor, fs))
      throw EConvertError(QStringLiteral("'%1' não é uma data e hora válida").arg(f->AsString()));
  } else {
    valor = f->AsDateTime();
  }
  return valor;
}

TDateTime TAplicacao::DataHora(bool DataBanco, bool FusoHorario) {
  TDateTime valor = LeRelogioServidor();
  if (FusoHorario) valor += FQtdHorasDifServidor / 24.0;
  if (!DataBanco) valor = Int(FDataProcessamento) + Frac(valor);
  return valor;
}

TDateTime TAplicacao::DataAtualBanco() {
  const bool oracle = FBancoDados == QLatin1String("ORACLE");
  TConsulta q(*ModuloConexao().cdsConsulta,
              oracle ? QStringLiteral("select TO_CHAR(SYSDATE, 'DD/MM/RRRR') from DUAL")
                     : QStringLiteral("SELECT cast(CURRENT_TIMESTAMP as date) Campo1 from GER_DBVERSAO "
                                      "where VERSAO is not null"));
  if (q.Vazia()) throw EDatabaseError(QStringLiteral("Não foi possível ler a data do banco de dados."));
  TField* f = q->Fields()[0];
  if (!oracle) return Int(f->AsDateTime());
  TFormatSettings fs = FormatSettings();
  fs.ShortDateFormat = "dd/mm/yyyy";
  fs.DateSeparator = '/';
  TDateTime valor = 0;
  if (!TryStrToDate(f->AsString().trimmed(), valor, fs))
    throw EConvertError(QStringLiteral("'%1' não é uma data válida").arg(f->AsString()));
  return Int(valor);
}

int TAplicacao::SolicitaFormularioWeb(TComponent& DataModule) {
  auto pergunta = std::make_shared<TMensagemWebPergunta>(90000, ttForm);
  int estado = 0;
  char* nome = abi::__cxa_demangle(typeid(DataModule).name(), nullptr, nullptr, &estado);
  pergunta->nomeComponente = estado == 0 && nome ? QString::fromLatin1(nome) : QString::fromLatin1(typeid(DataModule).name());
  std::free(nome);
  FMensagemPergunta = pergunta;
  FRetornoCallback = pergunta->ToJsonString();
  const int pilha = FPilhaCallback;
  FPilhaCallback = 0;
  const int resposta = pergunta->Resposta();
  FPilhaCallback = pilha;
  return resposta;
}

QString TAplicacao::ExecutaSelRegistroJson(const QJsonObject& dadosSelRegistro) {
  auto pergunta = std::make_shared<TMensagemWebPergunta>(900000, ttSelecionaRegistro);
  pergunta->dadosSelRegistro = dadosSelRegistro;
  FMensagemPergunta = pergunta;
  FRetornoCallback = pergunta->ToJsonString();
  pergunta->Resposta();
  // Without an answer there is no result to read: nothing selected.
  TResultadoSelRegistro resultado;
  if (pergunta->Respondeu() && FMensagemWebConfirmacao) resultado = FMensagemWebConfirmacao->ResultadoSelRegistro;
  FMensagemWebConfirmacao.reset();
  FMensagemPergunta.reset();
  return QString::fromUtf8(QJsonDocument(resultado.ToJson()).toJson(QJsonDocument::Compact));
}

void TAplicacao::VerificaCallBack() {
  int esperas = 0;
  do {
    for (int i = 0; i < 50; ++i) {  // one second, the window kept alive
      ProcessMessages();
      QThread::msleep(20);
    }
    ++esperas;
  } while (!FRetornoCallback.isEmpty() && esperas < 30);
}

int TAplicacao::ExibeMensagemDlgAplicacao(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
  QString titulo;
  switch (DlgType) {
    case mtConfirmation:
      titulo = QStringLiteral("Confirmação");
      break;
    case mtWarning:
      titulo = QStringLiteral("Aviso");
      break;
    case mtError:
      titulo = QStringLiteral("Erro");
      break;
    case mtInformation:
      titulo = QStringLiteral("Informação");
      break;
    default:
      titulo = DefaultCaption(DlgType);
      break;
  }
  const int resultado = MessageDlgCaption(titulo, Msg, DlgType, Buttons);
  FMensagemWebService = Msg;
  return resultado;
}

void TAplicacao::AtualizaMemoriaUsada(bool /*compheap*/) {
  // The figures of /proc/meminfo (kB): physical memory, swap as the paging file, and the
  // address space of this process as the virtual memory.
  QHash<QString, qint64> info;
  QFile arquivo(QStringLiteral("/proc/meminfo"));
  if (arquivo.open(QIODevice::ReadOnly)) {
    for (const QByteArray& linha : arquivo.readAll().split('\n')) {
      const QList<QByteArray> partes = linha.simplified().split(' ');
      if (partes.size() >= 2) info.insert(QString::fromLatin1(partes[0]).remove(QLatin1Char(':')), partes[1].toLongLong() * 1024);
    }
  }
  const qint64 total = info.value(QStringLiteral("MemTotal"));
  const qint64 livre = info.value(QStringLiteral("MemAvailable"), info.value(QStringLiteral("MemFree")));
  const qint64 swapTotal = info.value(QStringLiteral("SwapTotal"));
  const qint64 swapLivre = info.value(QStringLiteral("SwapFree"));
  const qint64 virtualTotal = info.value(QStringLiteral("CommitLimit"), total + swapTotal);
  const qint64 virtualLivre = std::max<qint64>(0, virtualTotal - info.value(QStringLiteral("Committed_AS")));
  const int carga = total > 0 ? static_cast<int>((total - livre) * 100 / total) : 0;
  const auto bytes = [](qint64 v) { return FormatFloat(QStringLiteral("#,##0"), static_cast<double>(v)) + QStringLiteral(" bytes"); };
  FStrMensagem = QStringLiteral("Current memory load: %1%").arg(carga) + QLatin1Char('\n') +
                 QStringLiteral("Total physical memory: ") + bytes(total) + QLatin1Char('\n') +
                 QStringLiteral("Total available physical memory: ") + bytes(livre) + QLatin1Char('\n') +
                 QStringLiteral("Total paging file size: ") + bytes(swapTotal) + QLatin1Char('\n') +
                 QStringLiteral("Total available paging file memory: ") + bytes(swapLivre) + QLatin1Char('\n') +
                 QStringLiteral("Total virtual memory: ") + bytes(virtualTotal) + QLatin1Char('\n') +
                 QStringLiteral("Total available virtual memory: ") + bytes(virtualLivre);
  if (FNomeArquivoLog.isEmpty()) {
    const QString pasta = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    FNomeArquivoLog = pasta + (pasta.endsWith(QLatin1Char('/')) || pasta.endsWith(QLatin1Char('\\')) ? QString() : QStringLiteral("/")) +
                      QStringLiteral("logmemo.txt");
  }
  FPctMemoriaUsada = carga;
}

// ---------------------------------------------------------------------------------------------
// Parameter cache and feature checks

void TAplicacao::RelerParametros_GERProjeto() { Cache().clear(); }

std::shared_ptr<IDataStore> TAplicacao::ParametroEmCache(const QString& Grupo, const QString& Entrada) {
  const auto grupo = Cache().constFind(Grupo);
  if (grupo == Cache().constEnd()) return nullptr;
  return grupo->value(Entrada);
}

bool TAplicacao::FlagParametroCacheado(const QString& Entrada, const QString& Comando) {
  TGrupoCache& grupo = Cache()[QStringLiteral("PGER")];
  std::shared_ptr<IDataStore> store = grupo.value(Entrada);
  if (store && DataStoreValido(*store)) return store->GetDataAsBoolean();
  if (!store) {
    store = TDataStore::Cria();
    grupo.insert(Entrada, store);
  }
  const std::unique_ptr<TClientDataSet> ds = RetornaDados(Comando);
  const bool valor = !ds->IsEmpty() && ds->Fields()[0]->AsString() == QLatin1String("S");
  store->SetData(valor);
  return valor;
}

bool TAplicacao::ParOfi_UtilizaGarRecall() {
  return FlagParametroCacheado(
      QStringLiteral("ParOfi_UtilizaGarRecall"),
      QStringLiteral("select UTILIZA_GAR_RECALL from OFI_PARAMETRO where EMPRESA = %1 and REVENDA = %2")
          .arg(FEmpresa)
          .arg(FRevenda));
}

bool TAplicacao::UtilizaAgendaOnline() {
  return FlagParametroCacheado(
      QStringLiteral("UtilizaAgendaOnline"),
      QStringLiteral("select UTILIZA_AGENDA_ONLINE from REN_PARAMETRO where EMPRESA = %1 and REVENDA = %2")
          .arg(FEmpresa)
          .arg(FRevenda));
}

bool TAplicacao::ProjetoAtivo_GerProjeto(const QString& AProjeto, const QString& AProcName, bool AConsideraTodasMarcas,
                                         bool ALiberado, const QString& ATipo, bool ForcaValidacao) {
  TGrupoCache& grupo = Cache()[AProjeto];
  std::shared_ptr<IDataStore> store = grupo.value(AProcName);
  if (store && DataStoreValido(*store)) return store->GetDataAsBoolean();
  if (!store) {
    store = TDataStore::Cria();
    grupo.insert(AProcName, store);
  }
  const bool ativo = RegraProjeto(AProjeto, AConsideraTodasMarcas, ALiberado, ATipo, ForcaValidacao);
  store->SetData(ativo);
  return ativo;
}

bool TAplicacao::RegraProjeto(const QString& AProjeto, bool AConsideraTodasMarcas, bool ALiberado, const QString& ATipo,
                              bool ForcaValidacao) {
  // Project, type and brand are bound values; the brand is looked for as ",code," in the
  // comma-separated MARCA column.
  QString comando = QStringLiteral(
                        "select USUARIO, EMPRESA_REVENDA, TIPO_MARCA, MARCA, SITUACAO, DESCRICAO "
                        "from GER_PROJETOS where PROJETO = %1 and ATIVO = 'S'")
                        .arg(TextoLigado("PROJETO"));
  const bool filtraMarca = !ForcaValidacao && !AConsideraTodasMarcas;
  if (!ForcaValidacao) {
    comando += QStringLiteral(" AND TIPO = ") + TextoLigado("TIPO");
    if (filtraMarca) {
      if (FBancoDados == QLatin1String("ORACLE"))
        comando += QStringLiteral(" AND (INSTR(',' || MARCA || ',', :MARCA) > 0)");
      else if (FBancoDados == QLatin1String("INTERBASE"))
        // Firebird has neither CHARINDEX nor "+" for texts.
        comando += QStringLiteral(" AND (POSITION(%1 IN ',' || MARCA || ',') > 0)").arg(TextoLigado("MARCA"));
      else
        comando += QStringLiteral(" AND (CHARINDEX(:MARCA, ',' + MARCA + ',') > 0)");
    }
    comando += ALiberado ? QStringLiteral(" AND SITUACAO IN('L')") : QStringLiteral(" AND SITUACAO IN('H','L')");
  }

  TConsulta q(*ModuloConexao().cdsConsulta, comando, [&](TParams& p) {
    ParametroTexto(p, "PROJETO", AProjeto);
    if (!ForcaValidacao) ParametroTexto(p, "TIPO", ATipo);
    if (filtraMarca) ParametroTexto(p, "MARCA", u',' + FMarca.trimmed() + u',');
  });
  if (q.Vazia()) return false;
  q->First();
  auto coluna = [&](const char* nome) { return q.Texto(QLatin1String(nome)); };
  auto restrita = [](const QString& valor) { return !valor.trimmed().isEmpty(); };

  const QString usuarios = coluna("USUARIO");
  if (restrita(usuarios) && !ItemDaLista(usuarios, QString::number(FUsuario))) return false;
  const QString empresasRevendas = coluna("EMPRESA_REVENDA");
  if (restrita(empresasRevendas) && !ItemDaLista(empresasRevendas, QStringLiteral("%1.%2").arg(FEmpresa).arg(FRevenda)))
    return false;
  const QString tiposMarca = coluna("TIPO_MARCA");
  if (restrita(tiposMarca) && !ItemDaLista(tiposMarca, FTipoMarca) && tiposMarca != QLatin1String("X")) return false;
  const QString marcas = coluna("MARCA");
  if (restrita(marcas) && !ItemDaLista(marcas, FMarca)) return false;
  return true;
}

bool TAplicacao::ProjetoAtivo_GerProjetos(const QString& AProjeto) {
  return ProjetoAtivo_GerProjeto(AProjeto, QString(), false, false, QString(), true);
}

bool TAplicacao::ProjetoAtivo_StatusGerProjetos(const QString& AProjeto) {
  const bool ativo = ProjetoAtivo_GerProjetos(AProjeto);
  FNomeLogXMLPPSo = AProjeto == QLatin1String("P537") && ativo ? QStringLiteral("ILS_PPSVW_XML_RWIL")
                                                               : QStringLiteral("ILS_PPSVW_XML");
  return ativo;
}

bool TAplicacao::UtilizaGarantiaRemessaPertencenteTerceiro() {
  try {
    return ProjetoAtivo_GerProjeto(QStringLiteral("P639"), QStringLiteral("ProjetoGarRecallAtivo"), false, false,
                                   QStringLiteral("P"), false) &&
           ParOfi_UtilizaGarRecall();
  } catch (const std::exception& e) {
    qCWarning(lcAplicacao) << "UtilizaGarantiaRemessaPertencenteTerceiro:" << e.what();
    return false;
  }
}

bool TAplicacao::UtilizaGrupoEconomico() {
  return ProjetoAtivo_GerProjeto(QStringLiteral("P649"), QString(), false, false, QStringLiteral("P"), false);
}

bool TAplicacao::UtilizaLeadsNok() {
  try {
    return ProjetoAtivo_GerProjeto(QStringLiteral("P521"), QString(), false, false, QStringLiteral("P"), false);
  } catch (const std::exception& e) {
    qCWarning(lcAplicacao) << "UtilizaLeadsNok:" << e.what();
    return false;
  }
}

bool TAplicacao::UtilizaServiceBoxPSA() {
  return ProjetoAtivo_GerProjeto(QStringLiteral("P027"), QString(), false, false, QStringLiteral("P"), false);
}

bool TAplicacao::UtilizaReagendamentoRenault() {
  return ProjetoAtivo_GerProjeto(QStringLiteral("P519"), QString(), false, false, QStringLiteral("P"), false) &&
         UtilizaAgendaOnline();
}

bool TAplicacao::NaoUsaContabilidade() {
  if (!FNaoUsaContabilidadeLido) {
    TConsulta q(Aux(),
                QStringLiteral("select NAO_USA_CONTABILIDADE from GER_REVENDA where EMPRESA = %1 and REVENDA = %2")
                    .arg(FEmpresa)
                    .arg(FRevenda));
    FNaoUsaContabilidade = !q.Vazia() && q.Sim("NAO_USA_CONTABILIDADE");
    FNaoUsaContabilidadeLido = true;
  }
  return FNaoUsaContabilidade;
}

// ---------------------------------------------------------------------------------------------
// Revision series of VW vehicles

bool TAplicacao::VeiculoValidaRevisaoSerieVW(const QString& pChassi) {
  if (!ProjetoAtivo_GerProjetos(QStringLiteral("P417"))) return false;
  TConsulta q(Aux(),
              QStringLiteral("select OFS.CHASSI from OFI_FICHA_SEGUIMENTO OFS "
                             "left join VEI_MODELO_EDICAO VME on VME.EMPRESA = OFS.EMPRESA "
                             "and VME.MODELO = OFS.MODELO and VME.ANO_MODELO = OFS.ANO_MODELO "
                             "and VME.EDICAO = OFS.EDICAO "
                             "where OFS.CHASSI = %1 "
                             "and (OFS.PROG_REVISAO_SERIE = 'S' or VME.PROG_REVISAO_SERIE = 'S')")
                  .arg(TextoLigado("CHASSI")),
              [&pChassi](TParams& p) { ParametroTexto(p, "CHASSI", pChassi); });
  return !q.Vazia();
}

TDateTime TAplicacao::DataVendaChassi(const QString& pChassi) {
  TConsulta q(Aux(),
              QStringLiteral("select DTA_PRIMEIRA_VENDA, DTA_VENDA from OFI_FICHA_SEGUIMENTO "
                             "where EMPRESA = %1 and CHASSI = %2")
                  .arg(FEmpresa)
                  .arg(TextoLigado("CHASSI")),
              [&pChassi](TParams& p) { ParametroTexto(p, "CHASSI", pChassi); });
  if (q.Vazia()) return 0;
  const TDateTime primeira = q.Campo("DTA_PRIMEIRA_VENDA").AsDateTime();
  return primeira != 0 ? primeira : q.Campo("DTA_VENDA").AsDateTime();
}

bool TAplicacao::PeriodoValidoRevisaoSerieVW(const QString& pChassi, int pPeriodo, TDateTime pdtSolicitacao) {
  const TDateTime venda = DataVendaChassi(pChassi);
  const TDateTime solicitacao = pdtSolicitacao == 0 ? FDataProcessamento : pdtSolicitacao;
  // Whole months of 30.4375 days between the two dates.
  const int meses = Trunc((std::fabs(solicitacao - venda) + 0.5 / 86400000.0) / 30.4375);
  switch (pPeriodo) {
    case 1:
      return meses >= 0 && meses <= 15;
    case 2:
      return meses >= 16 && meses <= 30;
    case 3:
      return meses >= 31 && meses <= 45;
    default:
      return false;
  }
}

QString TAplicacao::RetornaMsgPeriodoInvalidoRevisaoSerieVW(const QString& pChassi, int pPeriodo) {
  if (pPeriodo < 1 || pPeriodo > 3) return QString();
  const TDateTime venda = DataVendaChassi(pChassi);
  const int inicio = (pPeriodo - 1) * 15;
  return QStringLiteral("Data da %1º revisão não está dentro do período valido de %2 a %3")
      .arg(pPeriodo)
      .arg(DateTimeToStr(SomaMesesData(venda, inicio)), DateTimeToStr(SomaMesesData(venda, inicio + 15)));
}

int TAplicacao::RetornaFaixaSolicitacaoRevisaoVW(int pContato, int pSolicitacao) {
  auto descricao = [&](int solicitacao) {
    TConsulta q(Aux(), QStringLiteral("select DES_SOLICITACAO from OFI_SOLICITACAO where EMPRESA = %1 and REVENDA = %2 "
                                      "and CONTATO = %3 and NRO_SOLICITACAO = %4")
                           .arg(FEmpresa)
                           .arg(FRevenda)
                           .arg(pContato)
                           .arg(solicitacao));
    return q.Vazia() ? QString() : q.Texto("DES_SOLICITACAO").toUpper();
  };
  QString d = descricao(pSolicitacao);
  // A request that only carries the parts of a revision belongs to the request before it.
  if (d == QLatin1String("COMPONENTES DA REVISAO")) d = descricao(pSolicitacao - 1);
  if (d == QLatin1String("PRIMEIRA REVISAO")) return 1;
  if (d == QLatin1String("SEGUNDA REVISAO")) return 2;
  if (d == QLatin1String("TERCEIRA REVISAO")) return 3;
  return 0;
}

QString TAplicacao::VerificaDiretorioWeb() {
  const QString padrao = QString(FDirArquivosWebPadrao).replace(u'\\', u'/');
  const QString relativo = padrao + QStringLiteral("%1.%2/").arg(FEmpresa).arg(FRevenda);
  if (!FDirArquivosWeb.isEmpty()) {
    for (const QString& pasta : {FDirArquivosWeb, FDirArquivosWeb + padrao, FDirArquivosWeb + relativo})
      if (!QDir().mkpath(pasta)) qCWarning(lcAplicacao) << "não foi possível criar a pasta" << pasta;
  }
  return relativo;
}
