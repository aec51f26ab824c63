// The general server module: its registers and providers (the SQL datasets, providers and
// client datasets the services and the general client module open).
#include "general/dmGeralServer.h"

#include "general/dmGeralServerInterno.h"

// ============================================================================================
// Registers and providers
// ============================================================================================

TSQLDataSet* TdmGeralServer::CriaSds(const QString& nome, const QString& comando) {
  // Names act as the key here. A second call with a name already registered hands back the first
  // dataset and ignores comando, so the first statement stays. Two table rows that lead to the
  // same dataset name would therefore put two providers on one dataset, both running the statement
  // of the earlier row.
  if (auto* existente = FindComponentAs<TSQLDataSet>(nome)) return existente;
  // The module is passed as owner, so the dataset lives as long as the module and callers must not
  // delete the returned pointer. Ownership also puts it in the module's component list, which is
  // what the lookup above and the loop over Components() in CriaComponentes rely on.
  auto* ds = new TSQLDataSet(this);
  ds->SetName(nome);
  // An empty comando leaves the dataset without a statement. Something must supply one before it
  // is opened, either server code or a client whose provider has the C option.
  if (!comando.isEmpty()) ds->SetCommandText(comando);
  return ds;
}

// Builds a provider from a string of option letters, tested one by one, so their order does not
// matter and unknown letters are ignored. C and Q become option bits, while K selects the update
// mode. For example "CQK" gives poAllowCommandText and poUseQuoteChar together with
// upWhereKeyOnly, and "" gives no options with upWhereAll. Dono may be a component other than this
// module, and it then owns the provider while ds keeps its own owner.
TDataSetProvider* TdmGeralServer::CriaProvedor(TComponent* Dono, const QString& nome, TSQLDataSet* ds,
                                               const QString& opcoes) {
  auto* p = new TDataSetProvider(Dono);
  p->SetName(nome);
  p->SetDataSet(ds);
  unsigned o = 0;
  // With this bit a client may replace the provider's statement by its own command text. Without
  // it the statement held by the dataset on the server is the one that runs, so adding C to a row
  // widens what clients can execute.
  if (opcoes.contains(QLatin1Char('C'))) o |= poAllowCommandText;
  if (opcoes.contains(QLatin1Char('Q'))) o |= poUseQuoteChar;
  p->SetOptions(o);
  // This decides how the generated UPDATE and DELETE find their row. upWhereAll compares the old
  // values of the fields flagged pfInWhere, so a row changed meanwhile by another user is not
  // matched and ends as a reconcile error. upWhereKeyOnly compares just the pfInKey fields, so the
  // last writer wins on the other columns. The key fields come from the chaves list in
  // CriaComponentes, and a dataset served with K needs an entry there.
  p->SetUpdateMode(opcoes.contains(QLatin1Char('K')) ? upWhereKeyOnly : upWhereAll);
  return p;
}

// Shorthand for a provider owned by the module itself, which is what lets CriaCds find it later by
// name.
TDataSetProvider* TdmGeralServer::CriaDsp(const QString& nome, TSQLDataSet* ds, const QString& opcoes) {
  return CriaProvedor(this, nome, ds, opcoes);
}

// Creates a client dataset wired to the provider of the same suffix. The link is made by name, so
// the provider has to exist first: CriaComponentes runs its whole provider table before the first
// call to this method. comHandlers adds the common post, delete and cancel handlers.
TClientDataSet* TdmGeralServer::CriaCds(const QString& nome, bool comHandlers) {
  auto* cds = new TClientDataSet(this);
  cds->SetName(nome);
  QString dsp = nome;
  // The first three characters are replaced whatever they are, so nome must start with a three
  // letter prefix. "cdsNota" becomes "dspNota", which is the provider made from the dspNota row.
  dsp.replace(0, 3, QStringLiteral("dsp"));
  cds->SetProviderName(dsp);
  // The pointer is resolved once, at creation. A provider registered later under this name would
  // not be picked up here, and a misspelt name gives no error at this point.
  cds->SetProvider(FindComponentAs<TDataSetProvider>(dsp));
  if (comHandlers) {
    cds->AfterPost = [this](TDataSet& d) { cdsPadraoAfterPost(d); };
    cds->AfterDelete = [this](TDataSet& d) { cdsPadraoAfterDelete(d); };
    cds->AfterCancel = [this](TDataSet& d) { cdsPadraoAfterCacel(d); };
  }
  // Set even when comHandlers is false, because a client dataset without the common handlers can
  // still have updates refused. The handler receives the action by reference, so
  // cdsPadraoReconcileError can choose what happens to the refused record.
  cds->OnReconcileError = [this](TClientDataSet& d, EReconcileError& e, TUpdateKind k, TReconcileAction& a) {
    cdsPadraoReconcileError(d, e, k, a);
  };
  return cds;
}

// Builds everything in a fixed order: datasets with their providers, then the member pointers,
// then the AfterOpen handlers, and last the client datasets. Later steps find the results of
// earlier ones by component name, so moving a step up makes its lookups come back empty.
void TdmGeralServer::CriaComponentes() {
  struct TDef {
    const char* Providers;  // several providers sharing one statement, separated by ","
    // Letters read by CriaProvedor: C lets the client send the command text, Q quotes names in
    // generated SQL, K updates by key only. They apply to every provider named in the row.
    const char* Opcoes;
    // Null when the statement is set at run time. Parameters such as :Empresa stay in the text and
    // must be given values before the dataset is opened.
    const char* Comando;
    const char* Sds;  // when not sds + the first provider's suffix
  };
  // To add a register, add a row here. The name after the dsp prefix also gives the dataset name,
  // and that name is what the key list further down and the member pointers refer to, so renaming
  // a provider means changing those strings too. A row that uses K also needs its keys in that
  // list.
  static const TDef Defs[] = {
      {"dspConCampanha", "C",
       "Select CAC.*, CAC.RETORNO_CAMPANHA RETORNO_CAMPANHA2, CAM.DES_CAMPANHA, CAM.DTA_VALIDADE_INI, "
       "CAM.DTA_VALIDADE_FIM, CAM.TIPO from CAC_CONTATO CAC, CAC_CAMPANHA CAM where CAC.EMPRESA = :Empresa and "
       "CAC.REVENDA = :Revenda and CAC.CLIENTE = :Cliente  and CAM.EMPRESA  = CAC.EMPRESA and CAM.CAMPANHA = "
       "CAC.CAMPANHA and :DataValidade between CAM.DTA_VALIDADE_INI and CAM.DTA_VALIDADE_FIM and CAM.DESTINO in "
       "('M', 'T') and CAC.RETORNO_CAMPANHA is null",
       nullptr},
      {"dspCategoriaCli", "",
       "select CATEGORIA, DES_CATEGORIA_CLIENTE from FAT_CATEGORIA_CLIENTE where CATEGORIA >= 0 order by CATEGORIA",
       nullptr},
      {"dspConAprovacao", "C",
       "select GAP.*,  CTO.NRO_OS ,  CTO.CLIENTE, USU.NOME NOMEUSUARIO, CLI.NOME NOMECLIENTE   from FAT_CLIENTE CLI, "
       "CAC_CONTATO CTO, GER_APROVACAO GAP, GER_USUARIO USU where GAP.EMPRESA = :Empresa and GAP.REVENDA = :Revenda "
       "and GAP.USUARIO_SOLIC = USU.USUARIO and GAP.EMPRESA = CTO.EMPRESA and GAP.REVENDA = CTO.REVENDA and "
       "GAP.CONTATO = CTO.CONTATO and CTO.CLIENTE = CLI.CLIENTE and GAP.USUARIO_APROV = :UsuarioAprovador and "
       "GAP.APROVADO IS NULL",
       nullptr},
      {"dspConsFornecedor", "CQ", "select CLIENTE, NOME from FAT_CLIENTE where CLIENTE =  -1", "sdsConsFornecdor"},
      {"dspCFOP", "",
       "select * from FAT_CODFISCAL_OPERACAO where EMPRESA = :Empresa and REVENDA = :Revenda and CODFISCAL_OPERACAO = "
       ":CodFiscalOperacao",
       nullptr},
      {"dspICMSSimplesNac", "",
       "select *\r\n from FAT_ICMS_SIMPLES_NACIONAL \r\n where EMPRESA = :empresa\r\n and REVENDA = :revenda\r\n order "
       "by EMPRESA, REVENDA, ANO, MES",
       nullptr},
      {"dspNota", "K",
       "select * from FAT_MOVIMENTO_CAPA where EMPRESA = :Empresa and REVENDA = :Revenda and NUMERO_NOTA_FISCAL = "
       ":NumeroNota and SERIE_NOTA_FISCAL = :SerieNota and TIPO_TRANSACAO = :TipoTransacao and CONTADOR = :Contador",
       nullptr},
      {"dspMovtoImpostos", "",
       "select * from FAT_MOVIMENTO_IMPOSTOS\r\n  where EMPRESA = :Empresa \r\n  and REVENDA = :Revenda \r\n  and "
       "NUMERO_NOTA_FISCAL = :NumeroNota \r\n  and SERIE_NOTA_FISCAL = :SerieNota \r\n  and TIPO_TRANSACAO = "
       ":TipoTransacao \r\n  and CONTADOR = :Contador\r\n  and ORDEM_ITEM = :OrdemItem",
       nullptr},
      {"dspItens", "",
       "select * from FAT_MOVIMENTO_ITEM where EMPRESA = :Empresa and REVENDA = :Revenda and NUMERO_NOTA_FISCAL = "
       ":NumeroNota and SERIE_NOTA_FISCAL = :SerieNota and TIPO_TRANSACAO = :TipoTransacao and CONTADOR = :Contador",
       nullptr},
      {"dspTolerancia", "", "select * from FAT_TOLERANCIA where EMPRESA = :Empresa and REVENDA = :Revenda", nullptr},
      {"dspConCaixa", "", "select * from FIN_CAIXA where EMPRESA = :Empresa AND REVENDA = :Revenda order by DES_CAIXA",
       nullptr},
      {"dspAgenda", "K",
       "SELECT * FROM GER_AGENDAMENTO WHERE MENU = :Menu AND CONTADOR = :Contador order by FREQUENCIA", nullptr},
      {"dspAprovacao,dspMntAprovacao", "K",
       "select * from GER_APROVACAO where EMPRESA = :Empresa and REVENDA = :Revenda and APROVACAO = :Aprovacao",
       nullptr},
      {"dspAprovacoes", "CQ",
       "select * from GER_APROVACAO where EMPRESA = :Empresa and REVENDA = :Revenda and USUARIO_APROV = "
       ":UsuarioAprovador and APROVADO = :Status",
       nullptr},
      {"dspCalendario", "C",
       "select * from GER_CALENDARIO where (EMPRESA = :Empresa) and (REVENDA = :Revenda) and (DTA_CALENDARIO between "
       ":DataIni and :DataFim) order by DTA_CALENDARIO",
       nullptr},
      {"dspCodigoTributacao,dspCodigoTributacaoSai,dspCodigoTributacaoBonif", "",
       "select * from GER_CODIGO_TRIBUTACAO where EMPRESA = :EMPRESA order by CODIGO_TRIBUTACAO", nullptr},
      {"dspCSTCBSIBS", "", "select * from ger_cst where imposto = 'CI'", nullptr},
      {"dspCSTIS", "", "select * from ger_cst where imposto = 'IS'", nullptr},
      {"dspDBVersao", "", "select * from GER_DBVERSAO where VERSAO is not null", nullptr},
      {"dspDefault", "K",
       "SELECT * FROM GER_DEFAULT WHERE EMPRESA = :Empresa AND REVENDA = :Revenda AND FORMULARIO = :Formulario AND "
       "USUARIO = :Usuario AND (CONTADOR = :Contador or CONTADOR < :Contador1)",
       nullptr},
      {"dspDepartamento,dspCadDepartamento,dspConDepartamento", "",
       "select * from GER_DEPARTAMENTO where EMPRESA = :EMPRESA and REVENDA = :REVENDA order by DEPARTAMENTO", nullptr},
      {"dspDocumento", "C", "select * from GER_DOCUMENTO where EMPRESA = :Empresa order by DESCRICAO", nullptr},
      {"dspEmpresa", "K", "select * from GER_EMPRESA where EMPRESA < 1000 order by EMPRESA", nullptr},
      {"dspEstado,dspConEstado", "", "select * from GER_ESTADO order by UF", nullptr},
      {"dspFormularios", "", "select * from GER_FORMULARIO_CAPA where EMPRESA = :Empresa", nullptr},
      {"dspFuncao", "", "select * from GER_FUNCAO where FUNCAO > 0", nullptr},
      {"dspFuncaoUsuario", "",
       "select GFU.FUNCAO, GFU.USUARIO, GFF.DES_FUNCAO, GFF.MODULOS from GER_FUNCAO_USUARIO GFU, GER_FUNCAO GFF where "
       "GFU.FUNCAO = GFF.FUNCAO and GFU.USUARIO = :Usuario",
       nullptr},
      {"dspPermissaoFuncao", "", "select USUARIO, FUNCAO from GER_FUNCAO_USUARIO\r\nwhere USUARIO = :USUARIO", nullptr},
      {"dspGrupo", "", "select * from GER_GRUPO order by GRUPO", nullptr},
      {"dspGrupoCon", "", "select * from GER_GRUPO order by DES_GRUPO", nullptr},
      {"dspImpressora", "",
       "select * from GER_IMPRESSORA where EMPRESA = :Empresa and REVENDA = :Revenda order by IMPRESSORA", nullptr},
      // The operations of the change log: its kind of change (TIPO_ALTERACAO "I", "A", "E").
      {"dspConsultaOperacoes", "C", "select * from GER_LOG_CADASTROS where TIPO_ALTERACAO is not null", nullptr},
      {"dspLogCadastro", "C", "select * from GER_LOG_CADASTROS where USUARIO is not null", nullptr},
      {"dspLogItem", "", "select * from GER_LOG_CADASTROS_ITENS where LOG_CADASTROS = :NumLog", nullptr},
      {"dspLogErro", "C", "select * from GER_LOG_ERRO where USUARIO is not null", nullptr},
      {"dspLogSistema", "C", "select DTA_LOG, USUARIO, GERENTE, FUNCAO from GER_LOG_SISTEMA where DTA_LOG is not null",
       nullptr},
      {"dspMarca", "", "select * from GER_MARCA order by MARCA", nullptr},
      {"dspMensagem", "",
       "select * from GER_MENSAGEM where DTA_MENSAGEM is null AND USUARIO_ORIGEM = -1 AND USUARIO_DESTINO = -1",
       nullptr},
      {"dspMenu,dspMntMenu", "C", "select * from GER_MENU where MENU > 0 order by MENU", nullptr},
      {"dspMotivo,dspMotivo1", "",
       "select * from GER_MOTIVO where EMPRESA = :Empresa and REVENDA = :Revenda  and (INATIVO_CONSULTAS = 'N' OR "
       "INATIVO_CONSULTAS IS  NULL) order by MOTIVO",
       nullptr},
      {"dspServidorNFe", "", "select * from GER_NFE_SERVIDOR where COD_SERVIDOR is not null  order by COD_SERVIDOR",
       "sdsServidorNfe"},
      {"dspMntNumerador", "",
       "select * from GER_NUMERADOR where EMPRESA = :Empresa and REVENDA = :Revenda order by TABELA,NUMERADOR",
       nullptr},
      {"dspObservacaoPadrao", "",
       "select * from GER_OBSERVACAO_PADRAO where EMPRESA = :EMPRESA and REVENDA = :REVENDA order by "
       "OBSERVACAO_PADRAO",
       nullptr},
      {"dspConPortaria", "",
       "select * from GER_PORTARIA where EMPRESA = :EMPRESA and REVENDA = :REVENDA AND OPERACAO = :OPERACAO", nullptr},
      {"dspConPortariaVD", "",
       "select * from GER_PORTARIA where EMPRESA = :EMPRESA and REVENDA = :REVENDA AND PROPOSTA = :PROPOSTA", nullptr},
      {"dspConRevenda", "", "select * from GER_REVENDA where EMPRESA = :Empresa", nullptr},
      {"dspRevenda", "K", "select * from GER_REVENDA where EMPRESA = :EMPRESA order by REVENDA", nullptr},
      {"dspRevendaAtual", "", "select * from GER_REVENDA where EMPRESA = :Empresa and REVENDA = :Revenda", nullptr},
      {"dspRevendaCon", "", "select * from GER_REVENDA where EMPRESA < 1000 order by EMPRESA, REVENDA", nullptr},
      {"dspUsuarioConFunc", "",
       "select u.usuario,u.nome,u.ip,(select count(*) from GER_SESSAO_USUARIO GSU where GSU.USUARIO = U.USUARIO and "
       "((upper(GSU.NOME_APLICATIVO) like 'SAVREL%') or (upper(GSU.NOME_APLICATIVO) like 'CORVANE%') or "
       "(upper(GSU.NOME_APLICATIVO) like 'QUARNKOVOTOYOTA%') or  (upper(GSU.NOME_APLICATIVO) like 'QUARNKOVOHPE%') or "
       "(upper(GSU.NOME_APLICATIVO) like 'QUARNGARNOLA%'))) SESSOES_ATIVAS from ger_usuario u, ger_funcao_usuario f "
       "where u.usuario = f.usuario and f.funcao = :FUNCAO and u.ATIVO = 'S' union select U.USUARIO, U.NOME, "
       "U.IP,(select count(*) from GER_SESSAO_USUARIO GSU where GSU.USUARIO = U.USUARIO and "
       "((upper(GSU.NOME_APLICATIVO) like 'SAVREL%') or (upper(GSU.NOME_APLICATIVO) like 'CORVANE%') or "
       "(upper(GSU.NOME_APLICATIVO) like 'QUARNKOVOTOYOTA%') or  (upper(GSU.NOME_APLICATIVO) like 'QUARNKOVOHPE%') or "
       "(upper(GSU.NOME_APLICATIVO) like 'QUARNGARNOLA%'))) SESSOES_ATIVAS from ger_usuario U where U.USUARIO = "
       ":Usuario and U.ATIVO = 'S' order by 2",
       nullptr},
      {"dspTipoVia", "", "select * from GER_TIPOVIA order by TIPOVIA", nullptr},
      {"dspConsUsuario", "", "select * from GER_USUARIO where USUARIO = :Usuario", nullptr},
      {"dspGerente", "", "select * from GER_USUARIO where STATUS = 'G'\r\nand ATIVO = 'S'", nullptr},
      {"dspUsuario", "", "select * from GER_USUARIO where LOGIN = :Login", nullptr},
      {"dspUsuarioCon,dspUsuarioCon1", "", "select * from GER_USUARIO where USUARIO >= 0 order by NOME", nullptr},
      {"dspUsuarioConUsuLog", "", "select USUARIO, LOGIN from GER_USUARIO where USUARIO >= 0 order by NOME", nullptr},
      {"dspUsuarioConAlt", "CQ", "select USUARIO, LOGIN from GER_USUARIO where USUARIO >= 0 order by NOME", nullptr},
      {"dspPermissaoMenu", "", "select MENU from GER_USUARIO_MENU where MENU = :Menu and USUARIO = :Usuario", nullptr},
      {"dspPermissaoMenuA", "", "select DISTINCT MENU, EMPRESA, REVENDA from GER_USUARIO_MENU where USUARIO = :USUARIO",
       nullptr},
      {"dspPermissaoMenuRev", "",
       "select MENU from GER_USUARIO_MENU where MENU = :Menu and USUARIO = :Usuario and EMPRESA = :Empresa and "
       "REVENDA = :Revenda",
       nullptr},
      {"dspUsuarioMenu", "",
       "select * from GER_USUARIO_MENU where EMPRESA = :Empresa and REVENDA = :Revenda and USUARIO = :Usuario and "
       "POP_UP = :Popup order by EMPRESA, REVENDA, MENU",
       nullptr},
      {"dspUsuarioMenuCon", "",
       "select * from GER_USUARIO_MENU where USUARIO = :Usuario order by EMPRESA, REVENDA, MENU", nullptr},
      {"dspUsuarioRevendaCon", "", "SELECT * FROM GER_USUARIO_REVENDA WHERE USUARIO = :Usuario", nullptr},
      {"dspRomaneioUsuario", "",
       "select * from GER_USUARIO_ROMANEIO where EMPRESA = :Empresa and REVENDA = :Revenda and USUARIO = :Usuario",
       nullptr},
      {"dsplocacoes", "",
       "select * from LOC_NOTAS_DESPESAS\r\nwhere empresa = :EMPRESA\r\nand revenda = :REVENDA\r\nand "
       "numero_nota_fiscal = :NOTA\r\nand serie_nota_fiscal = :SERIE\r\nand tipo_transacao= :TRANSACAO\r\nand "
       "contador_nota = :CONTADOR",
       nullptr},
      {"dspContatosPen", "",
       "select * from OFI_PECA_PENDENTE where EMPRESA = :Empresa and REVENDA = :Revenda and ITEM_ESTOQUE = "
       ":ItemEstoque",
       nullptr},
      {"dspPecasPedido", "",
       "select * from PEC_ITEM_PEDIDO where EMPRESA = :Empresa and REVENDA = :Revenda and PEDIDO = :Pedido and "
       "ITEM_ESTOQUE = :ItemEstoque",
       nullptr},
      {"dspItemEstoque", "",
       "select TBR.*, IE.* from PEC_ITEM_RELACAO TBR, PEC_ITEM_ESTOQUE IE where TBR.EMPRESA = :Empresa and "
       "TBR.ITEM_PUBLICO = :ItemEstoque and TBR.EMPRESA = IE.EMPRESA and TBR.ITEM_ESTOQUE = IE.ITEM_ESTOQUE",
       nullptr},
      {"dspItemGPDesconto", "",
       "select PIR.VAL_ESTOQUE, PIR.QTD_CONTABIL, PIE.PRECO_PUBLICO_ATUAL, PIE.PRECO_MARKUP, PGD.PCT_DESCONTO_VENDA "
       "from PEC_ITEM_REVENDA PIR, PEC_ITEM_ESTOQUE PIE, PEC_GRUPO_DESCONTO PGD where PIR.EMPRESA = :Empresa "
       "and\r\nPIR.REVENDA = :Revenda and PIR.ITEM_ESTOQUE = :Item_Estoque and PIE.EMPRESA = PIR.EMPRESA and "
       "PIE.ITEM_ESTOQUE = PIR.ITEM_ESTOQUE and  PGD.GRUPO_DESCONTO = PIE.GRUPO_DESCONTO  and  PGD.EMPRESA = "
       "PIE.EMPRESA",
       nullptr},
      {"dspItemRevenda", "",
       "select * from PEC_ITEM_REVENDA where EMPRESA = :Empresa and REVENDA = :Revenda and ITEM_ESTOQUE = :ItemEstoque",
       nullptr},
      {"dspLogReserva", "CQK", "select * from VEI_HISTORICO_RESERVA where ID_HIST_RESERVA is not null", nullptr},
      {"dspGrupoMenu", "", "select * from GER_GRUPO_MENU where GRUPO = :Grupo order by EMPRESA, REVENDA, MENU",
       nullptr},
      // Statements set at run time.
      {"dspAAux", "CQ", nullptr, nullptr},
      {"dspAcessoRapido", "C", nullptr, nullptr},
      {"dspAgendaPesquisa", "CQ", nullptr, nullptr},
      {"dspAprovAuto", "C", nullptr, nullptr},
      {"dspAux", "C", nullptr, nullptr},
      {"dspAuxLigacao", "CQ", nullptr, nullptr},
      {"dspAuxLogErro", "C", nullptr, nullptr},
      {"dspAuxMenu", "C", nullptr, nullptr},
      {"dspAuxNum", "CQ", nullptr, nullptr},
      {"dspAuxiliar", "C", nullptr, nullptr},
      {"dspBAux", "CQ", nullptr, nullptr},
      {"dspBuscaCliente", "C", nullptr, nullptr},
      {"dspConPrecoCusto", "CQ", nullptr, nullptr},
      {"dspConsFuncaoUsuario", "C", nullptr, nullptr},
      {"dspConsulta", "C", nullptr, nullptr},
      {"dspConsultaLigacao", "C", nullptr, nullptr},
      {"dspContatosAbertos", "CQ", nullptr, nullptr},
      {"dspDataHora", "CQ", nullptr, nullptr},
      {"dspDigitroAux", "CQ", nullptr, nullptr},
      {"dspDigitroStatus", "C", nullptr, nullptr},
      {"dspDisponivel", "CQ", nullptr, nullptr},
      {"dspEnviaMensagem", "CQ", nullptr, nullptr},
      {"dspFunAux", "CQ", nullptr, nullptr},
      {"dspGravaPecaPendente", "CQ", nullptr, nullptr},
      {"dspLogMenu", "CQ", nullptr, nullptr},
      {"dspMensagemRec", "CQ", nullptr, nullptr},
      {"dspNumerador", "", nullptr, nullptr},
      {"dspPecaSolicitada", "CQ", nullptr, nullptr},
      {"dspPosVenda", "CQ", nullptr, nullptr},
      {"dspPosVenda2", "CQ", nullptr, nullptr},
      {"dspPreparaCampos", "CQ", nullptr, nullptr},
      {"dspRealizaChamada", "CQ", nullptr, nullptr},
      {"dspRevendaEIS", "CQ", nullptr, nullptr},
      {"dspUsuarioConfirmacaoEntrega", "C", nullptr, nullptr},
      {"dspUsuarioV", "C", nullptr, nullptr},
      {"dspValorPorNCM", "", nullptr, nullptr},
      {"dspVerAprovacoes", "CQ", nullptr, nullptr},
  };
  for (const TDef& d : Defs) {
    // The split does not trim, so a blank after a comma would become part of the provider name and
    // break lookups by name.
    const QStringList provs = QString::fromLatin1(d.Providers).split(QLatin1Char(','));
    QString sdsComum;  // providers on one line share the first one's dataset
    for (const QString& prov : provs) {
      // The suffix is what follows the three letter prefix, and it is taken per provider.
      // "dspMotivo,dspMotivo1" thus gives sdsMotivo and sdsMotivo1, two datasets with equal
      // statements that can be open at the same time with different parameters. A name in Sds
      // replaces this rule, as for dspServidorNFe, whose dataset is sdsServidorNfe.
      QString nomeSds = d.Sds ? QString::fromLatin1(d.Sds) : QStringLiteral("sds") + prov.mid(3);
      // A null Comando turns into an empty string, which CriaSds takes as no statement. For
      // dspNumerador and dspValorPorNCM, which have neither a statement nor the C option, the text
      // has to be set on the dataset by server code.
      TSQLDataSet* ds = CriaSds(nomeSds, d.Comando ? QString::fromUtf8(d.Comando) : QString());
      CriaDsp(prov, ds, QString::fromLatin1(d.Opcoes));
      Q_UNUSED(sdsComum);
    }
  }
  // These two have no row in the table and so no provider; they are reached through the member
  // pointers. They are created before the loop over the components so that they too receive the
  // common AfterOpen handler.
  sdsConsultaLoc = CriaSds(QStringLiteral("sdsConsultaLoc"));
  sdsConsultaLoc1 = CriaSds(QStringLiteral("sdsConsultaLoc1"));
  // These datasets already exist from the table, so the members are just shortcuts to them and own
  // nothing. Each depends on its row: if dspConsulta were renamed, the lookup would find nothing
  // and sdsConsulta would be null.
  sdsConsulta = FindComponentAs<TSQLDataSet>(QStringLiteral("sdsConsulta"));
  sdsAux = FindComponentAs<TSQLDataSet>(QStringLiteral("sdsAux"));
  sdsAAux = FindComponentAs<TSQLDataSet>(QStringLiteral("sdsAAux"));
  sdsDisponivel = FindComponentAs<TSQLDataSet>(QStringLiteral("sdsDisponivel"));
  sdsConPrecoCusto = FindComponentAs<TSQLDataSet>(QStringLiteral("sdsConPrecoCusto"));
  sdsMenu = FindComponentAs<TSQLDataSet>(QStringLiteral("sdsMenu"));

  // Key marking of the providers' datasets.
  struct TChaves {
    QStringList Datasets;
    QStringList Chaves;
    // Fields kept out of generated SQL altogether. In sdsConCampanha, for instance, DES_CAMPANHA
    // comes from the joined table CAM and RETORNO_CAMPANHA2 is an alias, so neither may appear in
    // an update of CAC_CONTATO.
    QStringList SemFlag;
    // True skips listed fields that the open result does not have, which suits datasets whose
    // statement can vary. False treats a missing field as an error on opening, so any statement
    // given to sdsAcessoRapido must return all six of its key columns.
    bool Testa;
  };
  // Key of an invoice header, shared by its dependent tables. sdsItens appends ORDEM for seven key
  // columns, and sdsMovtoImpostos appends ORDEM and ORDEM_ITEM for eight.
  const QStringList nota{"EMPRESA", "REVENDA", "NUMERO_NOTA_FISCAL", "SERIE_NOTA_FISCAL", "TIPO_TRANSACAO", "CONTADOR"};
  const std::vector<TChaves> chaves = {
      {{"sdsEmpresa"}, {"EMPRESA"}, {}, false},
      {{"sdsRevenda"}, {"EMPRESA", "REVENDA"}, {}, false},
      {{"sdsGrupo"}, {"GRUPO"}, {}, false},
      {{"sdsImpressora"}, {"EMPRESA", "REVENDA", "IMPRESSORA"}, {}, false},
      {{"sdsAcessoRapido"}, {"EMPRESA", "REVENDA", "FORMULARIO", "USUARIO", "CONTADOR", "ORDEM"}, {}, false},
      {{"sdsUsuarioCon", "sdsUsuario", "sdsUsuarioV", "sdsUsuarioConUsuLog", "sdsUsuarioConAlt", "sdsUsuarioCon1",
        "sdsUsuarioConfirmacaoEntrega"},
       {"USUARIO"},
       {},
       true},
      {{"sdsNota"}, nota, {}, true},
      {{"sdsItens"}, nota + QStringList{"ORDEM"}, {}, true},
      {{"sdsMovtoImpostos"}, nota + QStringList{"ORDEM", "ORDEM_ITEM"}, {}, true},
      {{"sdsAprovacao", "sdsMntAprovacao"}, {"EMPRESA", "REVENDA", "APROVACAO"}, {}, true},
      {{"sdsDocumento"}, {"EMPRESA", "DOCUMENTO"}, {}, true},
      {{"sdsDefault"}, {"EMPRESA", "REVENDA", "FORMULARIO", "USUARIO", "CONTADOR"}, {}, true},
      {{"sdsAgenda"}, {"MENU", "CONTADOR"}, {}, true},
      {{"sdsMenu"}, {"MENU"}, {"ICONE"}, true},
      {{"sdsLogReserva"}, {"ID_HIST_RESERVA"}, {}, true},
      {{"sdsRealizaChamada"}, {"CLIENTE"}, {"DDD_PESSOA", "FONE_PESSOA"}, true},
      {{"sdsConCampanha"},
       {"EMPRESA", "REVENDA", "CONTATO"},
       {"RETORNO_CAMPANHA2", "DES_CAMPANHA", "DTA_VALIDADE_INI", "DTA_VALIDADE_FIM", "TIPO"},
       true},
      // The audited registers are changed and deleted by their keys.
      {{"sdsEstado", "sdsConEstado"}, {"UF"}, {}, true},
      {{"sdsMarca"}, {"MARCA"}, {}, true},
      {{"sdsTipoVia"}, {"TIPOVIA"}, {}, true},
      {{"sdsCodigoTributacao", "sdsCodigoTributacaoSai", "sdsCodigoTributacaoBonif"},
       {"EMPRESA", "CODIGO_TRIBUTACAO"},
       {},
       true},
      {{"sdsDepartamento", "sdsCadDepartamento", "sdsConDepartamento"}, {"EMPRESA", "REVENDA", "DEPARTAMENTO"}, {}, true},
      {{"sdsObservacaoPadrao"}, {"EMPRESA", "REVENDA", "OBSERVACAO_PADRAO"}, {}, true},
      {{"sdsMntNumerador"}, {"EMPRESA", "REVENDA", "TABELA", "NUMERADOR"}, {}, true},
      {{"sdsICMSSimplesNac"}, {"EMPRESA", "REVENDA", "ANO", "MES"}, {}, true},
      {{"sdsRevendaAtual"}, {"EMPRESA", "REVENDA"}, {}, true},
      {{"sdsRevendaEIS"}, {"EMPRESA", "REVENDA"}, {}, true},
      {{"sdsGrupoMenu"}, {"GRUPO", "EMPRESA", "REVENDA", "MENU"}, {}, true},
  };
  // Gives the common handler to every SQL dataset the module owns at this moment; the cast passes
  // over providers and other components. A dataset created after this loop gets no handler from
  // it.
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* ds = dynamic_cast<TSQLDataSet*>(Components(i)))
      ds->AfterOpen = [this](TDataSet& d) { sdsPadraoAfterOpen(d); };
  // Must follow the loop above. AfterOpen holds a single handler, so this assignment replaces the
  // common one for the listed datasets, and in the reverse order the key marking would be lost.
  // The lambda copies c because chaves is local and is gone by the time a dataset opens. Names
  // that match no dataset are skipped silently.
  for (const TChaves& c : chaves)
    for (const QString& nome : c.Datasets)
      if (auto* ds = FindComponentAs<TSQLDataSet>(nome))
        ds->AfterOpen = [this, c](TDataSet& d) { MarcaChaves(d, c.Chaves, c.SemFlag, c.Testa); };

  // The module's own client datasets.
  cdsDefault = CriaCds(QStringLiteral("cdsDefault"), true);
  cdsPermissaoMenuA = CriaCds(QStringLiteral("cdsPermissaoMenuA"), true);
  cdsPermissaoFuncao = CriaCds(QStringLiteral("cdsPermissaoFuncao"), true);
  cdsNota = CriaCds(QStringLiteral("cdsNota"), true);
  cdsItens = CriaCds(QStringLiteral("cdsItens"), true);
  cdsMovtoImpostos = CriaCds(QStringLiteral("cdsMovtoImpostos"), true);
  // Created without the common post, delete and cancel handlers; refused updates still reach the
  // common reconcile handler.
  cdsValorPorNCM = CriaCds(QStringLiteral("cdsValorPorNCM"), false);
}

// Runs each time a listed dataset opens, since the flags belong to field objects, and a statement
// changed at run time can bring a different set of fields.
void TdmGeralServer::MarcaChaves(TDataSet& DataSet, const QStringList& chaves, const QStringList& semFlag,
                                 bool testaPresenca) {
  // Called explicitly because this handler took the place of the common one. It comes first so
  // that the flags set below are the final ones.
  sdsPadraoAfterOpen(DataSet);
  for (const QString& n : chaves) {
    // FindField returns null for an absent field, while FieldByName raises an error, so the null
    // test below matters just for the first case.
    TField* f = testaPresenca ? DataSet.FindField(n) : DataSet.FieldByName(n);
    // Replaces the whole flag set. pfInKey makes the field part of the row search under
    // upWhereKeyOnly, pfInWhere does so under upWhereAll, and pfInUpdate keeps the key itself
    // writable.
    if (f) f->SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
  }
  // Handled after the keys, so a name present in both lists would end up with no flags.
  for (const QString& n : semFlag) {
    TField* f = testaPresenca ? DataSet.FindField(n) : DataSet.FieldByName(n);
    if (f) f->SetProviderFlags(0);
  }
}
