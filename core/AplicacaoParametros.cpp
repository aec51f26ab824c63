// The application object: the parameter cache, the feature checks and the revision series of VW
// vehicles.
#include "core/Aplicacao.h"

#include "core/AplicacaoInterno.h"

namespace {

// The parameter cache: group key -> entry key -> value.
using TGrupoCache = QHash<QString, std::shared_ptr<IDataStore>>;
// One map for the whole process, built on first use, so every application object shares its
// entries.
QHash<QString, TGrupoCache>& Cache() {
  static QHash<QString, TGrupoCache> cache;
  return cache;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Parameter cache and feature checks

void TAplicacao::RelerParametros_GERProjeto() { Cache().clear(); }

// Looks up without creating a missing group; a missing group or entry gives nullptr. The store's
// age is not checked, so a caller that needs a fresh value tests DataStoreValido itself.
std::shared_ptr<IDataStore> TAplicacao::ParametroEmCache(const QString& Grupo, const QString& Entrada) {
  const auto grupo = Cache().constFind(Grupo);
  if (grupo == Cache().constEnd()) return nullptr;
  return grupo->value(Entrada);
}

// Answers an S/N column from the cache while its entry is valid, otherwise from Comando, whose
// first column must be the flag. No row, or any text but "S", counts as false, and that answer is
// cached too.
bool TAplicacao::FlagParametroCacheado(const QString& Entrada, const QString& Comando) {
  TGrupoCache& grupo = Cache()[QStringLiteral("PGER")];
  std::shared_ptr<IDataStore> store = grupo.value(Entrada);
  if (store && DataStoreValido(*store)) return store->GetDataAsBoolean();
  // An expired store is kept and refilled, so pointers already handed out see the new value. A new
  // one starts out stale, so if the query raises, the next call asks the database again.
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

// Caches the answer of RegraProjeto under AProjeto and AProcName; the other arguments are not part
// of the key. A caller that needs an entry of its own passes its own AProcName.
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

// The SQL narrows the rows, then the lists in the row found must admit the current user, company,
// brand type and brand. ForcaValidacao drops the type, brand and SITUACAO conditions from the SQL,
// but the list checks still run.
bool TAplicacao::RegraProjeto(const QString& AProjeto, bool AConsideraTodasMarcas, bool ALiberado, const QString& ATipo,
                              bool ForcaValidacao) {
  // Project, type and brand are bound values; the brand is looked for as ",code," in the
  // comma-separated MARCA column.
  QString comando = QStringLiteral(
                        "select USUARIO, EMPRESA_REVENDA, TIPO_MARCA, MARCA, SITUACAO, DESCRICAO "
                        "from GER_PROJETOS where PROJETO = %1 and ATIVO = 'S'")
                        .arg(TextoLigado("PROJETO"));
  // The command text and the bound values below depend on the same two conditions; change them
  // together, or a placeholder is left without its value.
  const bool filtraMarca = !ForcaValidacao && !AConsideraTodasMarcas;
  if (!ForcaValidacao) {
    comando += QStringLiteral(" AND TIPO = ") + TextoLigado("TIPO");
    if (filtraMarca) {
      // The commas on both sides keep codes whole: with MARCA "1,12" the search for ",2," in
      // ",1,12," finds nothing, while ",12," is found.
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
  // Only the first row decides; further matching rows are not looked at.
  q->First();
  auto coluna = [&](const char* nome) { return q.Texto(QLatin1String(nome)); };
  // A blank column sets no restriction, so its check is skipped.
  auto restrita = [](const QString& valor) { return !valor.trimmed().isEmpty(); };

  const QString usuarios = coluna("USUARIO");
  if (restrita(usuarios) && !ItemDaLista(usuarios, QString::number(FUsuario))) return false;
  const QString empresasRevendas = coluna("EMPRESA_REVENDA");
  if (restrita(empresasRevendas) && !ItemDaLista(empresasRevendas, QStringLiteral("%1.%2").arg(FEmpresa).arg(FRevenda)))
    return false;
  const QString tiposMarca = coluna("TIPO_MARCA");
  // A TIPO_MARCA of exactly "X" admits every brand type.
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
  // Set on every call: only an active P537 selects the RWIL name, and asking for any other project
  // puts the plain one back.
  FNomeLogXMLPPSo = AProjeto == QLatin1String("P537") && ativo ? QStringLiteral("ILS_PPSVW_XML_RWIL")
                                                               : QStringLiteral("ILS_PPSVW_XML");
  return ativo;
}

// The parameter is read only when project P639 is active. A std::exception from either check is
// logged and answers false instead of reaching the caller.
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

// A failed query is logged and answers false, but that false is not cached, so the next call tries
// again.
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

// Read once and then kept in the object, outside the shared cache, so neither the 900 seconds nor
// RelerParametros_GERProjeto refreshes it. The read mark is set last, so a query that raises is
// repeated on the next call.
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
  // The left join keeps a chassis whose edition has no VEI_MODELO_EDICAO row, so its own
  // PROG_REVISAO_SERIE can still qualify it.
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

// Prefers the first-sale date and falls back to DTA_VENDA when that is 0. Returns 0 when the
// chassis has no row in this EMPRESA.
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
  // A missing sale date comes back as 0, the zero day of TDateTime, so a present-day request lies
  // far beyond month 45 and fits no period.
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
  // For period 2 this is 15, so the text shows the sale date plus 15 and plus 30 months.
  const int inicio = (pPeriodo - 1) * 15;
  return QStringLiteral("Data da %1º revisão não está dentro do período valido de %2 a %3")
      .arg(pPeriodo)
      .arg(DateTimeToStr(SomaMesesData(venda, inicio)), DateTimeToStr(SomaMesesData(venda, inicio + 15)));
}

// Maps a request's description to 1, 2 or 3, the periods PeriodoValidoRevisaoSerieVW accepts, or
// to 0 for none. The whole text must match after upper-casing.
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

// Returns the relative folder even when FDirArquivosWeb is empty or a folder cannot be created.
// With padrao "web/", EMPRESA 1 and REVENDA 2 it is "web/1.2/".
QString TAplicacao::VerificaDiretorioWeb() {
  const QString padrao = QString(FDirArquivosWebPadrao).replace(u'\\', u'/');
  const QString relativo = padrao + QStringLiteral("%1.%2/").arg(FEmpresa).arg(FRevenda);
  if (!FDirArquivosWeb.isEmpty()) {
    // The parts are joined without a separator, so the configured folders must bring their own
    // slashes.
    for (const QString& pasta : {FDirArquivosWeb, FDirArquivosWeb + padrao, FDirArquivosWeb + relativo})
      if (!QDir().mkpath(pasta)) qCWarning(lcAplicacao) << "não foi possível criar a pasta" << pasta;
  }
  return relativo;
}
