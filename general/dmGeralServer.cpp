#include "general/dmGeralServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTimeZone>
#include <cmath>

#include "core/Aplicacao.h"
#include "core/ReconcileError.h"
#include "core/RegraAberturaPadrao.h"
#include "core/VinculaDataSetsModulo.h"
#include "core/dmConexao.h"
#include "core/dmConexaoServer.h"
#include "general/BibliotecaDinamica.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/libs/ZbCRM01/ZbCRM01.h"
#include "platform/libs/ZbGeral01/ZbGeral01.h"
#include "platform/libs/ZbPecas01/ZbPecas01.h"
#include "platform/rtl/DBXCallback.h"
#include "util/AdaptaSQLBanco.h"
#include "util/Log.h"
#include "util/MessageCallback.h"
#include "util/QelUtils.h"
#include "util/StringLista.h"

Q_LOGGING_CATEGORY(lcGeralServer, "quarn.general.server")

TdmGeralServer* dmGeralServer = nullptr;

namespace {

using BibliotecaC::ChaveSessao;
using BibliotecaC::U16;
using BibliotecaC::DeU16;
using BibliotecaC::ExecutaCallback;

// Halves to even at two decimals (the platform's banker's rounding of money).
[[maybe_unused]] double ArredondaPar2(double v) {
  const double x = v * 100.0;
  const double r = std::nearbyint(x);
  if (std::fabs(std::fabs(x - std::trunc(x)) - 0.5) < 1e-7) {
    const double t = std::trunc(x);
    return (std::fmod(t, 2.0) == 0 ? t : t + (x > 0 ? 1 : -1)) / 100.0;
  }
  return r / 100.0;
}

// Halves away from zero at two decimals.
double ArredondaLonge2(double v) { return std::round(v * 100.0 + (v >= 0 ? 1e-9 : -1e-9)) / 100.0; }

QString Trim(const QString& s) { return s.trimmed(); }

}  // namespace

// ============================================================================================
// Frame
// ============================================================================================

TdmGeralServer::TdmGeralServer(TComponent* AOwner) : TComponent(AOwner) {
  SetName(QStringLiteral("dmGeralServer"));
  if (!dmGeralServer) dmGeralServer = this;
  FGeral01 = std::make_unique<TBibliotecaDinamica>(QStringLiteral("ZbGeral01"));
  FPecas01 = std::make_unique<TBibliotecaDinamica>(QStringLiteral("ZbPecas01"));
  FCRM01 = std::make_unique<TBibliotecaDinamica>(QStringLiteral("ZbCRM01"));
  FAplicacaoLib = std::make_unique<ZbAplicacao>();
  CriaComponentes();
  DataModuleCreate(this);
}

TdmGeralServer::~TdmGeralServer() {
  DSServerModuleDestroy(this);
  if (dmGeralServer == this) dmGeralServer = nullptr;
}

void TdmGeralServer::DataModuleCreate(TComponent* /*Sender*/) { SetaConexao(Aplicacao); }

TSQLDataSet* TdmGeralServer::CriaSds(const QString& nome, const QString& comando) {
  if (auto* existente = FindComponentAs<TSQLDataSet>(nome)) return existente;
  auto* ds = new TSQLDataSet(this);
  ds->SetName(nome);
  if (!comando.isEmpty()) ds->SetCommandText(comando);
  return ds;
}

TDataSetProvider* TdmGeralServer::CriaProvedor(TComponent* Dono, const QString& nome, TSQLDataSet* ds,
                                               const QString& opcoes) {
  auto* p = new TDataSetProvider(Dono);
  p->SetName(nome);
  p->SetDataSet(ds);
  unsigned o = 0;
  if (opcoes.contains(QLatin1Char('C'))) o |= poAllowCommandText;
  if (opcoes.contains(QLatin1Char('Q'))) o |= poUseQuoteChar;
  p->SetOptions(o);
  p->SetUpdateMode(opcoes.contains(QLatin1Char('K')) ? upWhereKeyOnly : upWhereAll);
  return p;
}

TDataSetProvider* TdmGeralServer::CriaDsp(const QString& nome, TSQLDataSet* ds, const QString& opcoes) {
  return CriaProvedor(this, nome, ds, opcoes);
}

TClientDataSet* TdmGeralServer::CriaCds(const QString& nome, bool comHandlers) {
  auto* cds = new TClientDataSet(this);
  cds->SetName(nome);
  QString dsp = nome;
  dsp.replace(0, 3, QStringLiteral("dsp"));
  cds->SetProviderName(dsp);
  cds->SetProvider(FindComponentAs<TDataSetProvider>(dsp));
  if (comHandlers) {
    cds->AfterPost = [this](TDataSet& d) { cdsPadraoAfterPost(d); };
    cds->AfterDelete = [this](TDataSet& d) { cdsPadraoAfterDelete(d); };
    cds->AfterCancel = [this](TDataSet& d) { cdsPadraoAfterCacel(d); };
  }
  cds->OnReconcileError = [this](TClientDataSet& d, EReconcileError& e, TUpdateKind k, TReconcileAction& a) {
    cdsPadraoReconcileError(d, e, k, a);
  };
  return cds;
}

void TdmGeralServer::CriaComponentes() {
  struct TDef {
    const char* Providers;  // several providers sharing one statement, separated by ","
    const char* Opcoes;
    const char* Comando;
    const char* Sds;  // when not sds + the first provider's suffix
  };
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
      {"dspConsultaOperacoes", "C", "select * from GER_LOG_CADASTROS where TIPO_OPERACAO is not null", nullptr},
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
    const QStringList provs = QString::fromLatin1(d.Providers).split(QLatin1Char(','));
    QString sdsComum;  // providers on one line share the first one's dataset
    for (const QString& prov : provs) {
      QString nomeSds = d.Sds ? QString::fromLatin1(d.Sds) : QStringLiteral("sds") + prov.mid(3);
      TSQLDataSet* ds = CriaSds(nomeSds, d.Comando ? QString::fromUtf8(d.Comando) : QString());
      CriaDsp(prov, ds, QString::fromLatin1(d.Opcoes));
      Q_UNUSED(sdsComum);
    }
  }
  sdsConsultaLoc = CriaSds(QStringLiteral("sdsConsultaLoc"));
  sdsConsultaLoc1 = CriaSds(QStringLiteral("sdsConsultaLoc1"));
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
    QStringList SemFlag;
    bool Testa;
  };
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
  };
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* ds = dynamic_cast<TSQLDataSet*>(Components(i)))
      ds->AfterOpen = [this](TDataSet& d) { sdsPadraoAfterOpen(d); };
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
  cdsValorPorNCM = CriaCds(QStringLiteral("cdsValorPorNCM"), false);
}

void TdmGeralServer::MarcaChaves(TDataSet& DataSet, const QStringList& chaves, const QStringList& semFlag,
                                 bool testaPresenca) {
  sdsPadraoAfterOpen(DataSet);
  for (const QString& n : chaves) {
    TField* f = testaPresenca ? DataSet.FindField(n) : DataSet.FieldByName(n);
    if (f) f->SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
  }
  for (const QString& n : semFlag) {
    TField* f = testaPresenca ? DataSet.FindField(n) : DataSet.FieldByName(n);
    if (f) f->SetProviderFlags(0);
  }
}

void TdmGeralServer::SetaConexao(TComponent* /*apl*/) {
  iPvUsuarioFuncao = -1;
  FRegra = std::make_unique<TRegraAberturaPadrao>(ConfiguracaoRegraAbertura(QStringLiteral("TdmGeralServer")));
  TSQLConnection* con = Conexao();
  VinculaDataSetsModulo(*this, *FRegra, con, BancoDados(), Revenda());
  EmpresaA = -1;
  RevendaA = -1;
  sPvPromocoes = std::make_unique<TStringLista>();
  iPvEmpresaPromocaoAnt = -1;
  iPvRevendaPromocaoAnt = -1;
  tLcDataPromocaoAnt = 0;
  sPvDepartamentoPromocaoAnt.clear();
  sPbDepartamentoPromocao.clear();
  AtendeLigacao = false;
  cdsDefault->FetchParams();
  if (cdsDefault->Params().FindParam(QStringLiteral("CONTADOR1")))
    cdsDefault->Params().ParamByName(QStringLiteral("CONTADOR1")).SetDataType(ftBCD);
}

TClientDataSet* TdmGeralServer::cdsComandosds() const { return FRegra ? FRegra->cdsComandos() : nullptr; }

void TdmGeralServer::sdsPadraoBeforeOpen(TDataSet& DataSet) {
  if (FRegra) FRegra->sdsPadraoBeforeOpen(DataSet);
}

void TdmGeralServer::sdsPadraoAfterClose(TDataSet& DataSet) {
  if (FRegra) FRegra->sdsPadraoAfterClose(DataSet);
}

void TdmGeralServer::sdsPadraoAfterOpen(TDataSet& DataSet) {
  for (TField* f : DataSet.Fields()) f->SetProviderFlags(pfInUpdate);
}

void TdmGeralServer::SetsdsMenuAfterOpen(bool pbNulo) {
  if (!sdsMenu) return;
  if (pbNulo)
    sdsMenu->AfterOpen = nullptr;
  else
    sdsMenu->AfterOpen = [this](TDataSet& d) { MarcaChaves(d, {"MENU"}, {"ICONE"}, true); };
}

void TdmGeralServer::cdsPadraoAfterPost(TDataSet& DataSet) {
  auto& cds = static_cast<TClientDataSet&>(DataSet);
  if (cds.ApplyUpdates(-1) > 0) cds.Edit();
}

void TdmGeralServer::cdsPadraoAfterDelete(TDataSet& DataSet) {
  auto& cds = static_cast<TClientDataSet&>(DataSet);
  if (cds.ApplyUpdates(-1) > 0) cds.CancelUpdates();
}

void TdmGeralServer::cdsPadraoAfterCacel(TDataSet& DataSet) {
  auto& cds = static_cast<TClientDataSet&>(DataSet);
  if (cds.ChangeCount() > 0) cds.CancelUpdates();
}

void TdmGeralServer::cdsPadraoReconcileError(TClientDataSet& DataSet, EReconcileError& E, TUpdateKind UpdateKind,
                                             TReconcileAction& Action) {
  Action = TrataErroReconciliacao(DataSet, UpdateKind, E);
}

void TdmGeralServer::FechaSds(const QString& pNomeSds) {
  if (auto* ds = FindComponentAs<TSQLDataSet>(pNomeSds)) ds->Close();
}

namespace {

// A read statement: its first word is SELECT or WITH (blanks and comments before it skipped).
bool EhConsulta(const QString& cmd) {
  int i = 0;
  const int n = cmd.size();
  for (;;) {
    while (i < n && cmd[i].isSpace()) ++i;
    if (cmd.mid(i, 2) == QLatin1String("--")) {
      while (i < n && cmd[i] != QLatin1Char('\n')) ++i;
    } else if (cmd.mid(i, 2) == QLatin1String("/*")) {
      const int fim = cmd.indexOf(QLatin1String("*/"), i + 2);
      if (fim < 0) return false;
      i = fim + 2;
    } else {
      break;
    }
  }
  int j = i;
  while (j < n && cmd[j].isLetter()) ++j;
  const QString palavra = cmd.mid(i, j - i).toUpper();
  return palavra == QLatin1String("SELECT") || palavra == QLatin1String("WITH");
}

}  // namespace

QString TdmGeralServer::SelQueryStr(const QString& pCmd) {
  if (!EhConsulta(pCmd)) return QString();
  auto ds = std::make_unique<TSQLDataSet>();
  ds->SetSQLConnection(Conexao());
  ds->SetNoMetadata(true);
  ds->SetParamCheck(false);
  ds->SetCommandText(pCmd);
  ds->Open();
  if (!ds->IsEmpty() && ds->FieldCount() > 0 && !ds->Fields()[0]->AsString().trimmed().isEmpty())
    return ds->Fields()[0]->AsString();
  return QString();
}

int TdmGeralServer::SelQueryInt(const QString& pCmd) {
  if (!EhConsulta(pCmd)) return -1;
  auto ds = std::make_unique<TSQLDataSet>();
  ds->SetSQLConnection(Conexao());
  ds->SetNoMetadata(true);
  ds->SetParamCheck(false);
  ds->SetCommandText(pCmd);
  ds->Open();
  if (!ds->IsEmpty() && ds->FieldCount() > 0 && !ds->Fields()[0]->AsString().trimmed().isEmpty())
    return ds->Fields()[0]->AsInteger();
  return -1;
}

bool TdmGeralServer::EncontrouCampo(const QString& lista, const QString& Campo) {
  QString item;
  bool pula = false;
  const int n = lista.size();
  for (int i = 0; i < n; ++i) {
    const QChar c = lista[i];
    const bool ultimo = i == n - 1;
    if (pula) {
      pula = false;
      if (ultimo && item == Campo) return true;
      continue;
    }
    if (c == QLatin1Char(',')) {
      if (item == Campo) return true;
      item.clear();
      pula = true;
      continue;
    }
    if (c != QLatin1Char('\'')) item += c;
    if (ultimo && item == Campo) return true;
  }
  return false;
}

QString TdmGeralServer::CapitalizaPalavras(const QString& Texto) {
  if (Texto.isEmpty()) return QString();
  QString r = Texto;
  r[0] = r[0].toUpper();
  for (int i = 1; i < r.size(); ++i) r[i] = r[i - 1] == QLatin1Char(' ') ? r[i].toUpper() : r[i].toLower();
  return r;
}

TField* TdmGeralServer::IncluiCampoInteiroCalculado(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo) {
  TField* f = MDataSet.CreateField(Nome, ftInteger, 0, fkCalculated);
  f->SetDisplayLabel(Rotulo);
  return f;
}

TField* TdmGeralServer::IncluiCampoFloatCalculado(TDataSet& MDataSet, const QString& Nome, const QString& Mascara,
                                                  const QString& Rotulo, int Precisao) {
  TField* f = MDataSet.CreateField(Nome, ftFloat, 0, fkCalculated);
  f->SetDisplayLabel(Rotulo);
  f->SetPrecision(Precisao);
  f->SetDisplayFormat(Mascara);
  return f;
}

TField* TdmGeralServer::IncluiCampoStringCalculado(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo,
                                                   int Tamanho) {
  TField* f = MDataSet.CreateField(Nome, ftString, Tamanho, fkCalculated);
  f->SetDisplayLabel(Rotulo);
  return f;
}

TField* TdmGeralServer::IncluiCampoDataCalculado(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo) {
  TField* f = MDataSet.CreateField(Nome, ftDate, 0, fkCalculated);
  f->SetDisplayLabel(Rotulo);
  return f;
}

TField* TdmGeralServer::IncluiCampoLargeIntCalculado(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo) {
  TField* f = MDataSet.CreateField(Nome, ftLargeint, 0, fkCalculated);
  f->SetDisplayLabel(Rotulo);
  return f;
}

QString TdmGeralServer::ListaDLL() {
  const QString pasta = QCoreApplication::applicationDirPath();
  QString r = QStringLiteral("DLL pasta Client ") + pasta + QLatin1Char('\n');
  const QFileInfoList arquivos = QDir(pasta).entryInfoList(QDir::Files, QDir::Name);
  for (const QFileInfo& fi : arquivos) {
    if (fi.fileName().startsWith(QLatin1Char('.'))) continue;
    const QString ext = fi.suffix().toUpper();
    if (ext != QLatin1String("DLL") && ext != QLatin1String("BPL") && ext != QLatin1String("SO")) continue;
    r += fi.fileName() + QLatin1Char('|') + DateTimeToStr(DateTimeFromQDateTime(fi.lastModified().toUTC())) +
         QLatin1Char('\n');
  }
  return r;
}

int TdmGeralServer::ShowModalQuarn() { return Aplicacao ? Aplicacao->SolicitaFormularioWeb(*this) : 0; }

// ---- Small helpers ----

TSQLConnection* TdmGeralServer::Conexao() const { return dmConexao ? dmConexao->SQLConnection : nullptr; }
QString TdmGeralServer::BancoDados() const { return Aplicacao ? Aplicacao->BancoDados() : QString(); }
int TdmGeralServer::Empresa() const { return Aplicacao ? Aplicacao->Empresa() : 0; }
int TdmGeralServer::Revenda() const { return Aplicacao ? Aplicacao->Revenda() : 0; }

TSQLDataSet& TdmGeralServer::Abre(TSQLDataSet& ds, const QString& sql, const QVariantList& valores) {
  ds.Close();
  ds.SetSQLConnection(Conexao());
  ds.SetCommandText(sql);
  for (int i = 0; i < valores.size() && i < ds.ParamCount(); ++i) ds.Params()[i].SetValue(valores[i]);
  ds.Open();
  return ds;
}

int TdmGeralServer::Executa(TSQLDataSet& ds, const QString& sql, const QVariantList& valores) {
  ds.Close();
  ds.SetSQLConnection(Conexao());
  ds.SetCommandText(sql);
  for (int i = 0; i < valores.size() && i < ds.ParamCount(); ++i) ds.Params()[i].SetValue(valores[i]);
  return ds.ExecSQL();
}

// ============================================================================================
// Service libraries
// ============================================================================================

TBibliotecaDinamica& TdmGeralServer::BibliotecaGeral01() { return *FGeral01; }
TBibliotecaDinamica& TdmGeralServer::BibliotecaPecas01() { return *FPecas01; }
TBibliotecaDinamica& TdmGeralServer::BibliotecaCRM01() { return *FCRM01; }

void TdmGeralServer::PreencheAplicacao() {
  ZbAplicacao& a = *FAplicacaoLib;
  FBancoDadosLib = BancoDados();
  a.Empresa = Empresa();
  a.Revenda = Revenda();
  a.Usuario = Aplicacao ? Aplicacao->Usuario() : 0;
  a.BancoDados = U16(FBancoDadosLib);
  a.QtdHorasDifServidor = Aplicacao ? Aplicacao->QtdHorasDifServidor() : 0;
  a.DataProcessamento = Aplicacao ? Aplicacao->DataProcessamento() : 0;
  a.NfeAmbiente = Aplicacao ? Aplicacao->NfeAmbiente() : 0;
}

void TdmGeralServer::AtualizaGeral01() {
  PreencheAplicacao();
  TSQLConnection* con = Conexao();
  const QString nome = con ? con->QtConnectionName() : QString();
  DLL_AtualizaTAplicacaoGeral01(FAplicacaoLib.get(), U16(nome), ChaveSessao());
}

void TdmGeralServer::AtualizaPecas01() {
  PreencheAplicacao();
  TSQLConnection* con = Conexao();
  const QString nome = con ? con->QtConnectionName() : QString();
  auto f = FPecas01->Funcao<void (*)(const ZbAplicacao*, const char16_t*, int32_t)>("DLL_AtualizaTAplicacaoPecas01");
  f(FAplicacaoLib.get(), U16(nome), ChaveSessao());
}

void TdmGeralServer::VerificaErroGeral01() {
  const QString erro = DeU16(DLL_UltimoErroGeral01());
  if (!erro.isEmpty()) throw EDatabaseError(erro);
}

void TdmGeralServer::VerificaErroPecas01() {
  auto f = FPecas01->Funcao<const char16_t* (*)()>("DLL_UltimoErroPecas01");
  const QString erro = DeU16(f());
  if (!erro.isEmpty()) throw EDatabaseError(erro);
}

bool TdmGeralServer::CriadmServer(QString& pVersaoDll) {
  iPvIDSessao = ChaveSessao();
  const QString versaoBD = Aplicacao ? Aplicacao->VersaoBD() : QString();
  QString textoPecas;
  bool ok = DLL_InicializaGeral01(U16(versaoBD), iPvIDSessao);
  if (ok) {
    auto iniciaPecas = FPecas01->Funcao<bool (*)(const char16_t*, int32_t)>("DLL_InicializaPecas01");
    if (!iniciaPecas(U16(versaoBD), iPvIDSessao)) {
      ok = false;
      const char16_t* v = nullptr;
      FPecas01->Funcao<void (*)(const char16_t**)>("DLL_VersaoPecas01")(&v);
      textoPecas = QStringLiteral(" e ZbPecas01.dll ") + DeU16(v);
    }
  }
  const char16_t* v = nullptr;
  DLL_VersaoGeral01(&v);
  pVersaoDll = DeU16(v) + textoPecas;
  FBibliotecasIniciadas = true;
  if (!ok) qCWarning(lcGeralServer) << "service libraries refused database version" << versaoBD << pVersaoDll;
  return ok;
}

void TdmGeralServer::DSServerModuleDestroy(TComponent* /*Sender*/) {
  if (!FBibliotecasIniciadas) return;
  FBibliotecasIniciadas = false;
  try {
    DLL_FinalizaGeral01(iPvIDSessao);
    if (FPecas01->Carregada()) FPecas01->Funcao<void (*)(int32_t)>("DLL_FinalizaPecas01")(iPvIDSessao);
  } catch (...) {
  }
}

// ============================================================================================
// Numbering, invoice form, series and number
// ============================================================================================

int TdmGeralServer::BuscaProximoNumero(int PEmpresa, int PRevenda, const QString& PTabela, const QString& PCampo,
                                       TDBXCallback* cbPfMensagem, int PIncremento) {
  AtualizaGeral01();
  ZbCallback cb{cbPfMensagem, &ExecutaCallback};
  const int n =
      DLL_BuscaProximoNumero(PEmpresa, PRevenda, U16(PTabela), U16(PCampo), cbPfMensagem ? &cb : nullptr, PIncremento,
                             U16(FBancoDadosLib), Aplicacao ? Aplicacao->VersaoSQLServer() : 0, ChaveSessao());
  VerificaErroGeral01();
  return n;
}

int TdmGeralServer::BuscaProximoNumeroTran(TSQLConnection* PConexao, int PEmpresa, int PRevenda, const QString& PTabela,
                                           const QString& PCampo, int PIncremento) {
  if (!PConexao) throw EDatabaseError(QStringLiteral("Conexão não informada."));
  PreencheAplicacao();
  const QString nome = PConexao->QtConnectionName();
  DLL_AtualizaTAplicacaoGeral01(FAplicacaoLib.get(), U16(nome), ChaveSessao());
  const int n =
      DLL_BuscaProximoNumeroTran(U16(nome), PEmpresa, PRevenda, U16(PTabela), U16(PCampo), PIncremento,
                                 U16(FBancoDadosLib), Aplicacao ? Aplicacao->VersaoSQLServer() : 0, ChaveSessao());
  VerificaErroGeral01();
  return n;
}

int TdmGeralServer::BuscaFormularioNotas(const QString& PSaidaEntrada, const QString& POrigem,
                                         TDBXCallback* cbPfMensagem) {
  bPbFormularioEhNFe = false;
  sPbSerieNFe.clear();
  sPbSerieNFeContingencia.clear();
  int formulario = -1;
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select MODELO_NFVEICULOS, MODELO_NFPECAS, MODELO_NFOFICINA, MODELO_NFENTRADA "
                                       "from GER_REVENDA where EMPRESA = :Empresa and REVENDA = :Revenda"),
                        {Empresa(), Revenda()});
  if (q.IsEmpty()) {
    q.Close();
    EnviaMensagemServidor(
        cbPfMensagem, QStringLiteral("mtError"),
        QStringLiteral("[Erro 2050] A Revenda [%1] não possui formulário de nota fiscal cadastrado.").arg(Revenda()));
    return -1;
  }
  const QString origem = POrigem.left(1).toUpper();
  if (PSaidaEntrada == QLatin1String("E") && !q.FieldByName(QStringLiteral("MODELO_NFENTRADA"))->IsNull())
    formulario = q.FieldByName(QStringLiteral("MODELO_NFENTRADA"))->AsInteger();
  else if (origem == QLatin1String("A") || origem == QLatin1String("P"))
    formulario = q.FieldByName(QStringLiteral("MODELO_NFPECAS"))->AsInteger();
  else if (!origem.isEmpty() && QStringLiteral("FLOS").contains(origem))
    formulario = q.FieldByName(QStringLiteral("MODELO_NFOFICINA"))->AsInteger();
  else if (origem == QLatin1String("V"))
    formulario = q.FieldByName(QStringLiteral("MODELO_NFVEICULOS"))->AsInteger();
  q.Close();
  Abre(q,
       QStringLiteral("select NF_E, SERIE_CONTINGENCIA, SERIE from GER_FORMULARIO_CAPA where EMPRESA = :Empresa and "
                      "FORMULARIO = :Formulario"),
       {Empresa(), formulario});
  if (!q.IsEmpty()) {
    bPbFormularioEhNFe = q.FieldByName(QStringLiteral("NF_E"))->AsString() == QLatin1String("S");
    sPbSerieNFe = q.FieldByName(QStringLiteral("SERIE"))->AsString();
    sPbSerieNFeContingencia = q.FieldByName(QStringLiteral("SERIE_CONTINGENCIA"))->AsString();
  }
  q.Close();
  return formulario;
}

QString TdmGeralServer::BuscaSerieNota(int CodFormulario, TDBXCallback* cbPfMensagem) {
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select SERIE from GER_FORMULARIO_CAPA where EMPRESA = :Empresa and "
                                       "FORMULARIO = :Formulario"),
                        {Empresa(), CodFormulario});
  if (q.IsEmpty()) {
    q.Close();
    EnviaMensagemServidor(cbPfMensagem, QStringLiteral("mtError"),
                          QStringLiteral("[Erro 2064] Não foi encontrada a séria da nota fiscal,\r\n código do "
                                         "formulário [%1], Empresa [%2], Revenda [%3]")
                              .arg(CodFormulario)
                              .arg(Empresa())
                              .arg(Revenda()));
    return QString();
  }
  const QString serie = q.FieldByName(QStringLiteral("SERIE"))->AsString();
  q.Close();
  return serie;
}

namespace {

bool EhConflitoBanco(const QString& erro) {
  const QString e = erro.toLower();
  return e.contains(QLatin1String("deadlock")) || e.contains(QLatin1String("update conflict")) ||
         e.contains(QLatin1String("lock conflict")) || e.contains(QLatin1String("violation of primary or unique key"));
}

}  // namespace

int TdmGeralServer::BuscaNumeroNF(int PCodFormulario, const QString& PScan) {
  const QString numerador =
      (PScan == QLatin1String("S") ? QStringLiteral("NUMERO_NOTA_SCAN_") : QStringLiteral("NUMERO_NOTA_")) +
      QString::number(PCodFormulario);
  const QString tabela = QStringLiteral("FAT_MOVIMENTO_CAPA");
  const QVariantList chave{Empresa(), Revenda(), numerador, tabela};
  auto umaVez = [&]() -> int {
    const int alterados = Executa(*sdsConsultaLoc1,
                                  QStringLiteral("update GER_NUMERADOR set PROXIMO_NUMERO = PROXIMO_NUMERO + 1 where "
                                                 "EMPRESA = :Empresa and REVENDA = :Revenda and NUMERADOR = :Numerador "
                                                 "and TABELA = :Tabela"),
                                  chave);
    if (alterados <= 0) {
      // The key of GER_NUMERADOR refuses a second first row made by another session meanwhile.
      Executa(*sdsConsultaLoc1,
              QStringLiteral("insert into GER_NUMERADOR (EMPRESA, REVENDA, NUMERADOR, TABELA, PROXIMO_NUMERO) values "
                             "(:Empresa, :Revenda, :Numerador, :Tabela, 2)"),
              chave);
      return 1;
    }
    TSQLDataSet& q = Abre(*sdsConsultaLoc1,
                          QStringLiteral("select PROXIMO_NUMERO from GER_NUMERADOR where EMPRESA = :Empresa and "
                                         "REVENDA = :Revenda and NUMERADOR = :Numerador and TABELA = :Tabela"),
                          chave);
    const int n = q.Fields()[0]->AsInteger() - 1;
    q.Close();
    return n;
  };
  if (dmConexao && dmConexao->EmTransacao()) return umaVez();
  for (int tentativa = 1;; ++tentativa) {
    if (!dmConexao || !dmConexao->IniciaTransacao())
      throw EDatabaseError(dmConexao ? dmConexao->GetMensagemErro() : QStringLiteral("Sem conexão."));
    try {
      const int n = umaVez();
      if (!dmConexao->ComitaTransacao()) throw EDatabaseError(dmConexao->GetMensagemErro());
      return n;
    } catch (const Exception& e) {
      if (dmConexao->EmTransacao()) dmConexao->RollbackTransacao();
      if (tentativa >= 50 || !EhConflitoBanco(e.Message())) throw;
    }
  }
}

bool TdmGeralServer::ExisteNFMesmaNumeracaoSerieFornecedor(const QString& pNroNotaDigitada,
                                                           const QString& pSerieNotaDigitada,
                                                           const QString& pClienteNotaDigitada,
                                                           QString& pNroNotaExistente, QString& pSerieExistente,
                                                           QString& pCodFornecNotaExistente, QString& pEmpRevenda) {
  bool okCliente = false;
  const qlonglong cliente = pClienteNotaDigitada.trimmed().toLongLong(&okCliente);
  if (!okCliente) return false;
  TSQLDataSet& q =
      Abre(*sdsConsultaLoc, QStringLiteral("select FISJUR from FAT_CLIENTE where CLIENTE = :Cliente"), {cliente});
  const QString fisjur = q.IsEmpty() ? QString() : q.Fields()[0]->AsString();
  q.Close();
  QString tabela, coluna;
  if (fisjur == QLatin1String("F")) {
    tabela = QStringLiteral("FAT_PESSOA_FISICA");
    coluna = QStringLiteral("CPF");
  } else if (fisjur == QLatin1String("J")) {
    tabela = QStringLiteral("FAT_PESSOA_JURIDICA");
    coluna = QStringLiteral("CGC");
  } else {
    return false;
  }
  Abre(q,
       QStringLiteral("select CLIENTE from %1 where %2 = (select %2 from %1 where CLIENTE = :Cliente)")
           .arg(tabela, coluna),
       {cliente});
  QVariantList clientes;
  for (q.First(); !q.Eof(); q.Next()) clientes << q.Fields()[0]->Value();
  q.Close();
  if (clientes.isEmpty()) return false;
  bool okNota = false;
  const qlonglong nota = pNroNotaDigitada.trimmed().toLongLong(&okNota);
  if (!okNota) return false;
  for (const QVariant& c : clientes) {
    Abre(q,
         QStringLiteral("select FMC.EMPRESA, FMC.REVENDA, FMC.NUMERO_NOTA_FISCAL, FMC.SERIE_NOTA_FISCAL, FMC.CLIENTE "
                        "from FAT_MOVIMENTO_CAPA FMC, FAT_TIPO_TRANSACAO FTT where FMC.NUMERO_NOTA_FISCAL = :Nota and "
                        "FMC.SERIE_NOTA_FISCAL = :Serie and FMC.STATUS = 'F' and FMC.CLIENTE = :Cliente and "
                        "FTT.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO and FTT.TIPO = 'E'"),
         {nota, pSerieNotaDigitada, c});
    if (!q.IsEmpty()) {
      pNroNotaExistente = q.FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL"))->AsString();
      pSerieExistente = q.FieldByName(QStringLiteral("SERIE_NOTA_FISCAL"))->AsString();
      pCodFornecNotaExistente = q.FieldByName(QStringLiteral("CLIENTE"))->AsString();
      pEmpRevenda = q.FieldByName(QStringLiteral("EMPRESA"))->AsString() + QLatin1Char('.') +
                    q.FieldByName(QStringLiteral("REVENDA"))->AsString();
      q.Close();
      return true;
    }
    q.Close();
  }
  return false;
}

QString TdmGeralServer::DataBD() {
  TDateTime d = 0;
  if (BancoDados() == QLatin1String("ORACLE")) {
    TSQLDataSet& q = Abre(*sdsConsultaLoc, QStringLiteral("select TO_CHAR(SYSDATE, 'DD/MM/RRRR') from DUAL"));
    d = Int(StrToDate(q.Fields()[0]->AsString()));
    q.Close();
  } else {
    TSQLDataSet& q = Abre(*sdsConsultaLoc, QStringLiteral("SELECT cast(CURRENT_TIMESTAMP as date) Campo1 from "
                                                          "GER_DBVERSAO where VERSAO is not null"));
    if (!q.IsEmpty()) d = Int(q.Fields()[0]->AsDateTime());
    q.Close();
  }
  return DateTimeToStr(d);
}

QString TdmGeralServer::DataHoraBD(bool DataBanco, bool FusoHorario) {
  AtualizaGeral01();
  const double v = DLL_DataHoraBD(DataBanco, FusoHorario, ChaveSessao());
  VerificaErroGeral01();
  return DateTimeToStr(v);
}

// ============================================================================================
// Tax codes, CFOP and fiscal benefits
// ============================================================================================

int TdmGeralServer::RetornaCFO(int Empresa, int Revenda, const QString& UF, const QString& TipoTransacao, int Cliente,
                               int Tributacao, const QString& TipoItem, const QString& UFForaMunicipio,
                               const QString& NCM, int PIndicadorPresenca, double EndClienteEmissaoNF) {
  auto f = FGeral01->Funcao<decltype(&DLL_RetornaCFO)>("DLL_RetornaCFO");
  AtualizaGeral01();
  const int r = f(Empresa, Revenda, U16(UF), U16(TipoTransacao), Cliente, Tributacao, U16(TipoItem),
                  U16(UFForaMunicipio), U16(NCM), PIndicadorPresenca, EndClienteEmissaoNF, ChaveSessao());
  VerificaErroGeral01();
  return r;
}

int TdmGeralServer::RetornaCodTributacaoBenef(int Empresa, int Revenda, const QString& TipoTransacao, int CodTributacao,
                                              QString& vCodigoBeneficioFiscal, int pCodCliente, const QString& NCM,
                                              int PIndicadorPresenca) {
  auto f = FGeral01->Funcao<decltype(&DLL_RetornaCodTributacao)>("DLL_RetornaCodTributacao");
  AtualizaGeral01();
  const char16_t* beneficio = nullptr;
  const int r = f(Empresa, Revenda, U16(TipoTransacao), CodTributacao, &beneficio, pCodCliente, U16(NCM),
                  PIndicadorPresenca, ChaveSessao());
  const QString texto = DeU16(beneficio);
  VerificaErroGeral01();
  vCodigoBeneficioFiscal = texto;
  return r;
}

int TdmGeralServer::RetornaCodTributacao(int Empresa, int Revenda, const QString& TipoTransacao, int CodTributacao,
                                         int pCodCliente, const QString& NCM, int PIndicadorPresenca) {
  QString descartado;
  return RetornaCodTributacaoBenef(Empresa, Revenda, TipoTransacao, CodTributacao, descartado, pCodCliente, NCM,
                                   PIndicadorPresenca);
}

int TdmGeralServer::PegaCodTributacaoPeca(const QString& ItemEstoque, const QString& EntradaSaida, double& PBasePis,
                                          double& PBaseCofins) {
  auto f = FGeral01->Funcao<decltype(&DLL_PegaCodTributacaoPeca)>("DLL_PegaCodTributacaoPeca");
  AtualizaGeral01();
  const int r = f(U16(ItemEstoque), U16(EntradaSaida), &PBasePis, &PBaseCofins, ChaveSessao());
  VerificaErroGeral01();
  return r;
}

void TdmGeralServer::CalculaImpostoNFAjuste(int PCodTributacao, int PCodFiscalOperacao, double PMargemLucro,
                                            double PValor_Item, bool PEstPecas_St, const QString& PEntradaSaida,
                                            const QString& PCalculaPisCofins, double PPctPis, double PPctCofins,
                                            double PPercentPis, double PPercentCofins, double& PBaseICMS,
                                            double& PAliqICMS, double& PValorICMS, double& PIsento, double& POutros,
                                            double& PBaseICMSRet, double& PValorICMSRet, double& PBaseICMS_Outros,
                                            double& PAliqICMS_Outros, double& PValorICMS_Outros, double& PBasePis,
                                            double& PValorPis, double& PBaseCofins, double& PValorCofins) {
  auto f = FGeral01->Funcao<decltype(&DLL_CalculaImpostoNFAjuste)>("DLL_CalculaImpostoNFAjuste");
  AtualizaGeral01();
  f(PCodTributacao, PCodFiscalOperacao, PMargemLucro, PValor_Item, PEstPecas_St, U16(PEntradaSaida),
    U16(PCalculaPisCofins), PPctPis, PPctCofins, PPercentPis, PPercentCofins, &PBaseICMS, &PAliqICMS, &PValorICMS,
    &PIsento, &POutros, &PBaseICMSRet, &PValorICMSRet, &PBaseICMS_Outros, &PAliqICMS_Outros, &PValorICMS_Outros,
    &PBasePis, &PValorPis, &PBaseCofins, &PValorCofins, ChaveSessao());
  VerificaErroGeral01();
}

QString TdmGeralServer::RetornaCodigoCST(int PEmpresa, int PCodTributacao) {
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select CODIGO_CST from GER_CODIGO_TRIBUTACAO where EMPRESA = :Empresa and "
                                       "CODIGO_TRIBUTACAO = :Codigo"),
                        {PEmpresa, PCodTributacao});
  const QString r = q.IsEmpty() ? QString() : q.Fields()[0]->AsString();
  q.Close();
  return r;
}

QString TdmGeralServer::RetornaSubstituicao(int PEmpresa, int PCodTributacao) {
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select SUBSTITUICAO from GER_CODIGO_TRIBUTACAO where EMPRESA = :Empresa and "
                                       "CODIGO_TRIBUTACAO = :Codigo"),
                        {PEmpresa, PCodTributacao});
  const QString r = q.IsEmpty() ? QString() : q.Fields()[0]->AsString();
  q.Close();
  return r;
}

double TdmGeralServer::BuscaAliquotaICMS(int PCfop, int pEmpresa, int pRevenda) {
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select ALIQUOTA_ICMS from FAT_CODFISCAL_OPERACAO where EMPRESA = :Empresa and "
                                       "REVENDA = :Revenda and CODFISCAL_OPERACAO = :Cfop"),
                        {pEmpresa == -1 ? Empresa() : pEmpresa, pRevenda == -1 ? Revenda() : pRevenda, PCfop});
  const double r = q.IsEmpty() ? 0 : q.Fields()[0]->AsFloat();
  q.Close();
  return r;
}

double TdmGeralServer::BuscaAliquotaFCPSTARecolher(int pEmpresa, int pRevenda, int PCFOP,
                                                   const QString& PUFFornecedor) {
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select ALIQ_FCP_ST from FAT_CFOP_UF where EMPRESA = :Empresa and REVENDA = "
                                       ":Revenda and CODFISCAL_OPERACAO = :Cfop and UF = :UF"),
                        {pEmpresa, pRevenda, PCFOP, PUFFornecedor});
  const double r = q.IsEmpty() ? 0 : q.Fields()[0]->AsFloat();
  q.Close();
  return r;
}

bool TdmGeralServer::ItemTributaIPI(int PEmpresa, int CodigoInterno) {
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select IPI_VENDA from PEC_ITEM_ESTOQUE where EMPRESA = :Empresa and "
                                       "ITEM_ESTOQUE = :Item"),
                        {PEmpresa, CodigoInterno});
  const bool r = !q.IsEmpty() && q.Fields()[0]->AsString() == QLatin1String("S");
  q.Close();
  return r;
}

void TdmGeralServer::RetornaPctPisPctCofins(int Empresa, int Revenda, const QString& UF, const QString& TipoTransacao,
                                            int Cliente, int Tributacao, const QString& TipoItem,
                                            const QString& UFForaMunicipio, const QString& NCM, double& PctPISRefNCM,
                                            double& PctCOFINSRefNCM, double& PBasePISNCM, double& PBaseCOFINSNCM) {
  TSQLDataSet& q =
      Abre(*sdsConsultaLoc, QStringLiteral("select UF_ENTREGA, CATEGORIA from FAT_CLIENTE where CLIENTE = :Cliente"),
           {Cliente});
  if (q.IsEmpty()) {
    q.Close();
    return;
  }
  QString estado = Trim(q.FieldByName(QStringLiteral("UF_ENTREGA"))->AsString());
  if (estado.isEmpty()) estado = UF;
  const int categoria = q.FieldByName(QStringLiteral("CATEGORIA"))->AsInteger();
  q.Close();
  if (!UFForaMunicipio.isEmpty()) estado = UFForaMunicipio;
  if (estado.isEmpty() || NCM.isEmpty() || TipoItem == QLatin1String("S")) return;
  bool ok = false;
  const qlonglong ncm = NCM.trimmed().toLongLong(&ok);
  if (!ok) return;
  Abre(q,
       QStringLiteral("select PCT_PIS, PCT_COFINS, PCT_BASE_PIS, PCT_BASE_COFINS from FAT_REF_NCM_COD_TRIB where "
                      "EMPRESA = :Empresa and REVENDA = :Revenda and :Ncm between NCM_INICIAL and NCM_FINAL and "
                      "TIPO_TRANSACAO = :Tipo and UF = :UF and CATEGORIA = :Categoria and COD_TRIBUTACAO_ORI = :Trib"),
       {Empresa, Revenda, ncm, TipoTransacao, estado, categoria, Tributacao});
  if (q.IsEmpty()) {
    PctPISRefNCM = PctCOFINSRefNCM = PBasePISNCM = PBaseCOFINSNCM = 0;
  } else {
    PctPISRefNCM = q.FieldByName(QStringLiteral("PCT_PIS"))->AsFloat();
    PctCOFINSRefNCM = q.FieldByName(QStringLiteral("PCT_COFINS"))->AsFloat();
    PBasePISNCM = q.FieldByName(QStringLiteral("PCT_BASE_PIS"))->AsFloat();
    PBaseCOFINSNCM = q.FieldByName(QStringLiteral("PCT_BASE_COFINS"))->AsFloat();
  }
  q.Close();
}

QString TdmGeralServer::RetornaCodBenef(const QString& coluna, int pEmpresa, int pRevenda, int pCliente,
                                        int PCodTributacao, const QString& pTipoTransacao, const QString& pUF,
                                        const QString& PNCM, int PIndicadorPresenca) {
  int categoria = 0;
  QString estado;
  TSQLDataSet& q =
      Abre(*sdsConsultaLoc, QStringLiteral("select UF_ENTREGA, CATEGORIA from FAT_CLIENTE where CLIENTE = :Cliente"),
           {pCliente});
  if (!q.IsEmpty()) {
    const QString entrega = Trim(q.FieldByName(QStringLiteral("UF_ENTREGA"))->AsString());
    estado = (PIndicadorPresenca == 0 || PIndicadorPresenca == 1 || entrega.isEmpty()) ? pUF : entrega;
    categoria = q.FieldByName(QStringLiteral("CATEGORIA"))->AsInteger();
    q.Close();
    Abre(q,
         QStringLiteral("select %1 from FAT_REF_CODIGO_FISCAL where EMPRESA = :Empresa and REVENDA = :Revenda and "
                        "CATEGORIA = :Categoria and CODIGO_TRIBUTACAO = :Trib and TIPO_TRANSACAO = :Tipo and UF = :UF")
             .arg(coluna),
         {pEmpresa, pRevenda, categoria, PCodTributacao, pTipoTransacao, estado});
    if (!q.IsEmpty() && !q.Fields()[0]->IsNull()) {
      const QString r = q.Fields()[0]->AsString();
      q.Close();
      return r;
    }
  }
  q.Close();
  if (PNCM.isEmpty()) return QString();
  bool ok = false;
  const qlonglong ncm = PNCM.trimmed().toLongLong(&ok);
  if (!ok) return QString();
  Abre(q,
       QStringLiteral("select %1 from FAT_REF_NCM_COD_TRIB where EMPRESA = :Empresa and REVENDA = :Revenda and :Ncm "
                      "between NCM_INICIAL and NCM_FINAL and TIPO_TRANSACAO = :Tipo and UF = :UF and CATEGORIA = "
                      ":Categoria and COD_TRIBUTACAO_DEST = :Trib")
           .arg(coluna),
       {pEmpresa, pRevenda, ncm, pTipoTransacao, estado, categoria, PCodTributacao});
  const QString r = q.IsEmpty() || q.Fields()[0]->IsNull() ? QString() : q.Fields()[0]->AsString();
  q.Close();
  return r;
}

QString TdmGeralServer::RetornaCodBenefFiscalRBC(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                                                 const QString& pTipoTransacao, const QString& pUF, const QString& PNCM,
                                                 int PIndicadorPresenca) {
  if (RetornaCodigoCST(Empresa(), PCodTributacao) != QLatin1String("51")) return QString();
  const QString parametro = Aplicacao && Aplicacao->NfeAmbiente() == 1 ? QStringLiteral("NT2019.001_PROD_CBENEFRBC")
                                                                       : QStringLiteral("NT2019.001_HOM_CBENEFRBC");
  TSQLDataSet& q = Abre(
      *sdsConsultaLoc, QStringLiteral("select VALOR from GER_PARAM_CORINGA where PARAMETRO = :Parametro"), {parametro});
  if (q.IsEmpty()) {
    q.Close();
    return QString();
  }
  const TDateTime inicio = q.Fields()[0]->IsNull() ? -693593.0 : StrToDateTime(q.Fields()[0]->AsString());
  q.Close();
  if (!(Now() > inicio)) return QString();
  return RetornaCodBenef(QStringLiteral("COD_BENEF_FISCAL_RBC"), pEmpresa, pRevenda, pCliente, PCodTributacao,
                         pTipoTransacao, pUF, PNCM, PIndicadorPresenca);
}

QString TdmGeralServer::RetornaCodBenefCredPresumido(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                                                     const QString& pTipoTransacao, const QString& pUF,
                                                     const QString& PNCM, int PIndicadorPresenca) {
  return RetornaCodBenef(QStringLiteral("COD_BENEF_CREDPRESUMIDO"), pEmpresa, pRevenda, pCliente, PCodTributacao,
                         pTipoTransacao, pUF, PNCM, PIndicadorPresenca);
}

void TdmGeralServer::CalculaValorCredPresumido(double pBaseICMS, double pAliqICMS, double pValICMS, int PCodFiscal,
                                               double& pAliqICMSEFetiva, double& pValCredPresumido) {
  pAliqICMSEFetiva = 0;
  pValCredPresumido = 0;
  if (pBaseICMS <= 0 || pAliqICMS <= 0 || pValICMS <= 0) return;
  TSQLDataSet& q =
      Abre(*sdsConsultaLoc,
           QStringLiteral("select ALIQ_ICMS_EF from FAT_ALIQ_EFETIVA where CODFISCAL_OPERACAO = :Cfop"), {PCodFiscal});
  const double ef = q.IsEmpty() ? 0 : q.Fields()[0]->AsFloat();
  q.Close();
  if (ef > 0) {
    pAliqICMSEFetiva = ef;
    pValCredPresumido = pValICMS - ArredondaValor(-2, pBaseICMS * ef / 100.0);
  }
}

// ============================================================================================
// Users: the CRM user lookup
// ============================================================================================

int TdmGeralServer::BuscaUsuarioResgate(int iPfEmpresa, int iPfRevenda, int iPfUsuario) {
  auto atualiza = FCRM01->Funcao<void (*)(const ZbAplicacao*, const char16_t*, int32_t)>("DLL_AtualizaTAplicacaoCRM01");
  auto busca = FCRM01->Funcao<int32_t (*)(int32_t, int32_t, int32_t, int32_t)>("DLL_BuscaUsuarioResgateCRM01");
  auto erro = FCRM01->Funcao<const char16_t* (*)()>("DLL_UltimoErroCRM01");
  PreencheAplicacao();
  TSQLConnection* con = Conexao();
  const QString nome = con ? con->QtConnectionName() : QString();
  atualiza(FAplicacaoLib.get(), U16(nome), ChaveSessao());
  const int r = busca(iPfEmpresa, iPfRevenda, iPfUsuario, ChaveSessao());
  const QString texto = DeU16(erro());
  if (!texto.isEmpty()) throw EDatabaseError(texto);
  return r;
}

// ============================================================================================
// Login variables, agenda parameters and invoice tax totals
// ============================================================================================

void TdmGeralServer::AtualizaVarLogin(int pUsuario, int pEmpresa, int pRevenda, const QString& pIP,
                                      QString& pRamalUsuario, QString& pModalidade, QString& pTipoMarca,
                                      int& pVendedorUsuario, int& pDepartamentoUsuario, int& pMecanicoUsuario) {
  if (!Aplicacao) return;
  TAplicacao& a = *Aplicacao;
  try {
    Executa(*sdsConsultaLoc1,
            QStringLiteral("update GER_USUARIO set IP = :IP, DTA_DIGITACAO_SENHA_ERRADA = NULL, "
                           "NRO_DIGITACAO_SENHA_ERRADA = NULL where USUARIO = :Usuario"),
            {pIP, pUsuario});

    TSQLDataSet& q =
        Abre(*sdsConsultaLoc, QStringLiteral("select RAMAL_TELEFONICO from GER_USUARIO where USUARIO = :Usuario"),
             {pUsuario});
    if (!q.IsEmpty()) a.SetRamalUsuario(q.Fields()[0]->AsString());
    q.Close();

    // Salesman, department, modality and mechanic belong to the user logging in: without a row
    // they are cleared, never left at the values of an earlier login in the same process.
    Abre(q,
         QStringLiteral("select VENDEDOR, DEPARTAMENTO from FAT_VENDEDOR where EMPRESA = :Empresa and REVENDA = "
                        ":Revenda and USUARIO = :Usuario"),
         {pEmpresa, pRevenda, pUsuario});
    if (!q.IsEmpty()) {
      a.SetVendedorUsuario(q.Fields()[0]->AsInteger());
      a.SetDepartamentoUsuario(q.Fields()[1]->AsInteger());
    } else {
      a.SetVendedorUsuario(0);
      a.SetDepartamentoUsuario(0);
    }
    q.Close();

    Abre(q,
         QStringLiteral("select MODALIDADE from GER_DEPARTAMENTO where EMPRESA = :Empresa and REVENDA = :Revenda and "
                        "DEPARTAMENTO = :Departamento"),
         {pEmpresa, pRevenda, a.DepartamentoUsuario()});
    a.SetModalidade(q.IsEmpty() ? QString() : q.Fields()[0]->AsString());
    q.Close();

    Abre(q,
         QStringLiteral("select MECANICO from OFI_MECANICO where EMPRESA = :Empresa and REVENDA = :Revenda and "
                        "USUARIO = :Usuario"),
         {pEmpresa, pRevenda, pUsuario});
    a.SetMecanicoUsuario(q.IsEmpty() ? 0 : q.Fields()[0]->AsInteger());
    q.Close();

    Abre(q, QStringLiteral("select TIPO_MARCA from GER_REVENDA where EMPRESA = :Empresa and REVENDA = :Revenda"),
         {pEmpresa, pRevenda});
    if (!q.IsEmpty()) a.SetTipoMarca(q.Fields()[0]->AsString());
    q.Close();

    pRamalUsuario = a.RamalUsuario();
    pModalidade = a.Modalidade();
    pTipoMarca = a.TipoMarca();
    pVendedorUsuario = a.VendedorUsuario();
    pDepartamentoUsuario = a.DepartamentoUsuario();
    pMecanicoUsuario = a.MecanicoUsuario();
  } catch (const std::exception& e) {
    qCWarning(lcGeralServer) << "AtualizaVarLogin:" << e.what();
  }
}

void TdmGeralServer::AtualizaParametros(int& pClienteOSGarantiaFabrica, int& iDiasLembrar, int& iDiasPreAgendado,
                                        int& iDiasToleranciaPre, int& iDiasToleranciaLem, bool& pBuscarDados,
                                        QString& pDataLembrar, QString& pDataPreAgendado, QString& pDataToleranciaPre,
                                        QString& pDataToleranciaLem, TDBXCallback* cbPfMensagem) {
  if (!Aplicacao) return;
  TAplicacao& a = *Aplicacao;
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select FABRICANTE from OFI_PARAMETRO where EMPRESA = :Empresa and REVENDA = "
                                       ":Revenda and OS_GARANTIA_FABRICA = 'S'"),
                        {Empresa(), Revenda()});
  a.SetClienteOSGarantiaFabrica(q.IsEmpty() ? 0 : q.Fields()[0]->AsInteger());
  q.Close();

  Abre(q,
       QStringLiteral("select AGENDA_DIAS_LEMBRAR, AGENDA_DIAS_PREAGENDA, AGENDA_DIAS_TOLER_PRE, "
                      "AGENDA_DIAS_TOLER_LEM from OFI_PARAMETRO where EMPRESA = :Empresa and REVENDA = :Revenda"),
       {Empresa(), Revenda()});
  const bool temParametro = !q.IsEmpty();
  iDiasLembrar = temParametro ? q.Fields()[0]->AsInteger() : 0;
  iDiasPreAgendado = temParametro ? q.Fields()[1]->AsInteger() : 0;
  iDiasToleranciaPre = temParametro ? q.Fields()[2]->AsInteger() : 0;
  iDiasToleranciaLem = temParametro ? q.Fields()[3]->AsInteger() : 0;
  q.Close();

  QList<TDateTime> diasUteis;
  Abre(q,
       QStringLiteral("select DTA_CALENDARIO from GER_CALENDARIO where EMPRESA = :Empresa and REVENDA = :Revenda and "
                      "DTA_CALENDARIO > %1 and TIPO_DA_DATA = 'N' order by DTA_CALENDARIO")
           .arg(FormataDataSQL(BancoDados(), Int(a.DataProcessamento()))),
       {Empresa(), Revenda()});
  for (; !q.Eof(); q.Next()) diasUteis << q.Fields()[0]->AsDateTime();
  q.Close();

  if (diasUteis.size() < 15) {
    EnviaMensagemServidor(cbPfMensagem, QStringLiteral("mtInformation"),
                          QStringLiteral("O calendário para o próximo mês não está cadastrado.\rAcesse o menu: "
                                         "Configuração > Cadastros > Calendário, e inclua os dados solicitados."));
    pBuscarDados = false;
  }

  if (pBuscarDados && !diasUteis.isEmpty()) {
    TDateTime atual = Now();
    auto avanca = [&](int n) {
      if (n > 0) atual = diasUteis[std::min<qsizetype>(n, diasUteis.size()) - 1];
      return atual;
    };
    a.SetDataLembrar(avanca(iDiasLembrar));
    a.SetDataPreAgendado(avanca(iDiasPreAgendado));
    a.SetDataToleranciaPre(avanca(iDiasToleranciaPre));
    a.SetDataToleranciaLem(avanca(iDiasToleranciaLem));
  }

  pClienteOSGarantiaFabrica = a.ClienteOSGarantiaFabrica();
  pDataLembrar = DateTimeToStr(a.DataLembrar());
  pDataPreAgendado = DateTimeToStr(a.DataPreAgendado());
  pDataToleranciaPre = DateTimeToStr(a.DataToleranciaPre());
  pDataToleranciaLem = DateTimeToStr(a.DataToleranciaLem());
}

namespace {

// An amount sent as text with a point as decimal separator.
double ValorTexto(const QString& nome, const QString& texto) {
  bool ok = false;
  const double v = texto.trimmed().toDouble(&ok);
  if (!ok) throw EConvertError(QStringLiteral("'%1' não é um valor válido para %2").arg(texto, nome));
  return v;
}

int InteiroTexto(const QString& nome, const QString& texto) {
  bool ok = false;
  const int v = texto.trimmed().toInt(&ok);
  if (!ok) throw EConvertError(QStringLiteral("'%1' não é um número inteiro válido para %2").arg(texto, nome));
  return v;
}

}  // namespace

void TdmGeralServer::AtualizaTotalOutros(const QString& PNrContato, const QString& PNrNota, const QString& PTransacao,
                                         const QString& PSerie, const QString& PBaseICMS, const QString& PValorICMS,
                                         const QString& PIsento, const QString& POutros, const QString& PBaseICMSRet,
                                         const QString& PValorICMSRet, const QString& PBaseICMS_Outros,
                                         const QString& PValorICMS_Outros, const QString& PBasePis,
                                         const QString& PValorPis, const QString& PBaseCofins,
                                         const QString& PValorCofins, const QString& PCustoComICMSRet,
                                         const QString& PCustoSemICMSRet, const QString& PBaseICMSRetARecol,
                                         const QString& PValorICMSRetARecol) {
  const QVariantList valores = {
      ValorTexto("VAL_BASE_ICMS", PBaseICMS),
      ValorTexto("VAL_ICMS", PValorICMS),
      ValorTexto("VAL_ISENTO", PIsento),
      ValorTexto("VAL_OUTROS_ICMS", POutros),
      ValorTexto("TOT_CUSTO_MEDIO", PCustoComICMSRet),
      ValorTexto("TOT_CUSTO_MEDIO_SEM_ICMSRET", PCustoSemICMSRet),
      ValorTexto("VAL_BASE_ICM_RETIDO", PBaseICMSRet),
      ValorTexto("VAL_ICMS_RETIDO", PValorICMSRet),
      ValorTexto("BASE_ICMS_AUX_OUTROS", PBaseICMS_Outros),
      ValorTexto("VALOR_ICMS_AUX_OUTROS", PValorICMS_Outros),
      ValorTexto("VAL_BASE_PIS", PBasePis),
      ValorTexto("VAL_PIS", PValorPis),
      ValorTexto("VAL_BASE_COFINS", PBaseCofins),
      ValorTexto("VAL_COFINS", PValorCofins),
      ValorTexto("BASE_ICMSRET_ARECOLHER", PBaseICMSRetARecol),
      ValorTexto("VALOR_ICMSRET_ARECOLHER", PValorICMSRetARecol),
      Empresa(),
      Revenda(),
      InteiroTexto("CONTATO", PNrContato),
      InteiroTexto("NUMERO_NOTA_FISCAL", PNrNota),
      PSerie,
      PTransacao,
  };
  const int alterados = Executa(
      *sdsConsultaLoc1,
      QStringLiteral("update FAT_MOVIMENTO_CAPA set VAL_BASE_ICMS = :BaseICMS, VAL_ICMS = :ValorICMS, VAL_ISENTO = "
                     ":Isento, VAL_OUTROS_ICMS = :Outros, TOT_CUSTO_MEDIO = :CustoComICMSRet, "
                     "TOT_CUSTO_MEDIO_SEM_ICMSRET = :CustoSemICMSRet, VAL_BASE_ICM_RETIDO = :BaseICMSRet, "
                     "VAL_ICMS_RETIDO = :ValorICMSRet, BASE_ICMS_AUX_OUTROS = :BaseICMSOutros, "
                     "VALOR_ICMS_AUX_OUTROS = :ValorICMSOutros, VAL_BASE_PIS = :BasePis, VAL_PIS = :ValorPis, "
                     "VAL_BASE_COFINS = :BaseCofins, VAL_COFINS = :ValorCofins, BASE_ICMSRET_ARECOLHER = "
                     ":BaseICMSRetARecol, VALOR_ICMSRET_ARECOLHER = :ValorICMSRetARecol where EMPRESA = :Empresa "
                     "and REVENDA = :Revenda and CONTATO = :Contato and NUMERO_NOTA_FISCAL = :Nota and "
                     "SERIE_NOTA_FISCAL = :Serie and TIPO_TRANSACAO = :Transacao"),
      valores);
  if (alterados <= 0)
    throw EDatabaseError(QStringLiteral("Nota fiscal não encontrada para gravar os totais: contato [%1], nota [%2], "
                                        "série [%3], transação [%4], Empresa [%5], Revenda [%6]")
                             .arg(PNrContato, PNrNota, PSerie, PTransacao)
                             .arg(Empresa())
                             .arg(Revenda()));
}

// ============================================================================================
// Working-day calendar
// ============================================================================================

double TdmGeralServer::PesoDia(const QString& TipoDaData, double MeioTurno) {
  if (TipoDaData == QLatin1String("N")) return 1;
  if (TipoDaData == QLatin1String("1") || TipoDaData == QLatin1String("2")) return MeioTurno;
  return 0;
}

double TdmGeralServer::ValorMeioTurno(int pEmpresa, int pRevenda) {
  TSQLDataSet& q = Abre(*sdsConsultaLoc1,
                        QStringLiteral("select VALOR_MEIO_TURNO from PEC_PARAMETRO where EMPRESA = :Empresa and "
                                       "REVENDA = :Revenda"),
                        {pEmpresa, pRevenda});
  const double v = q.IsEmpty() || q.Fields()[0]->IsNull() ? 0 : q.Fields()[0]->AsFloat();
  q.Close();
  return v;
}

double TdmGeralServer::DiasUteisA(int Mes, int Ano, TDBXCallback* cbPfMensagem) {
  return DiasUteisEmpRev(Empresa(), Revenda(), Mes, Ano, cbPfMensagem);
}

double TdmGeralServer::DiasUteisEmpRev(int Empresa, int Revenda, int Mes, int Ano, TDBXCallback* cbPfMensagem) {
  sdsConsultaLoc->Close();
  sdsConsultaLoc->SetSQLConnection(Conexao());
  return DiasUteisEmpRev(*sdsConsultaLoc, Empresa, Revenda, Mes, Ano, cbPfMensagem);
}

double TdmGeralServer::DiasUteisEmpRev(TSQLDataSet& Consulta, int Empresa, int Revenda, int Mes, int Ano,
                                       TDBXCallback* cbPfMensagem) {
  const TDateTime inicio = EncodeDate(Ano, Mes, 1);
  const TDateTime fim = (Mes == 12 ? EncodeDate(Ano + 1, 1, 1) : EncodeDate(Ano, Mes + 1, 1)) - 1;
  auto abre = [&Consulta](const QString& sql, const QVariantList& valores) -> TSQLDataSet& {
    Consulta.Close();
    Consulta.SetCommandText(sql);
    for (int i = 0; i < valores.size() && i < Consulta.ParamCount(); ++i) Consulta.Params()[i].SetValue(valores[i]);
    Consulta.Open();
    return Consulta;
  };
  TSQLDataSet& p = abre(QStringLiteral("select VALOR_MEIO_TURNO from PEC_PARAMETRO where EMPRESA = :Empresa and "
                                       "REVENDA = :Revenda"),
                        {Empresa, Revenda});
  const double meioTurno = p.IsEmpty() || p.Fields()[0]->IsNull() ? 0 : p.Fields()[0]->AsFloat();
  TSQLDataSet& q = abre(QStringLiteral("select TIPO_DA_DATA from GER_CALENDARIO where EMPRESA = :Empresa and "
                                       "REVENDA = :Revenda and DTA_CALENDARIO between :Inicio and :Fim order by "
                                       "DTA_CALENDARIO"),
                        {Empresa, Revenda, DateTimeToQDate(inicio), DateTimeToQDate(fim)});
  if (q.IsEmpty()) {
    q.Close();
    EnviaMensagemServidor(cbPfMensagem, QStringLiteral("mtError"),
                          QStringLiteral("[Erro 2043] Emp/Rev/Mes/Ano [%1.%2] [%3] [%4] não possui calendário "
                                         "definido.\r\nDefinir em Configuração > Cadastros > Calendário.")
                              .arg(Empresa)
                              .arg(Revenda)
                              .arg(Mes)
                              .arg(Ano));
    return 0;
  }
  double total = 0;
  for (; !q.Eof(); q.Next()) total += PesoDia(q.Fields()[0]->AsString(), meioTurno);
  q.Close();
  return total;
}

double TdmGeralServer::DiasUteisB(const QString& pDataIni, const QString& pDataFim) {
  const TDateTime inicio = StrToDateTime(pDataIni);
  const TDateTime fim = StrToDateTime(pDataFim);
  const double meioTurno = ValorMeioTurno(Empresa(), Revenda());
  double total = 0;
  TDateTime cursor = inicio;
  while (cursor <= fim) {
    const TDateTime primeiro = RetornaPrimeiroDia(cursor);
    const TDateTime ultimo = RetornaUltimoDia(cursor);
    TSQLDataSet& q =
        Abre(*sdsConsultaLoc,
             QStringLiteral("select DTA_CALENDARIO, TIPO_DA_DATA from GER_CALENDARIO where EMPRESA = "
                            ":Empresa and REVENDA = :Revenda and DTA_CALENDARIO between %1 and %2 "
                            "order by DTA_CALENDARIO")
                 .arg(FormataDataSQL(BancoDados(), Int(primeiro)), FormataDataSQL(BancoDados(), Int(ultimo))),
             {Empresa(), Revenda()});
    if (q.IsEmpty()) {
      q.Close();
      total = 0;
      break;
    }
    for (; !q.Eof(); q.Next()) {
      const TDateTime dia = q.Fields()[0]->AsDateTime();
      if (dia >= cursor && dia <= fim) total += PesoDia(q.Fields()[1]->AsString(), meioTurno);
    }
    q.Close();
    cursor = Int(ultimo) + 1;
  }
  return total;
}

double TdmGeralServer::DiasUteisC(const QString& DataRef) {
  const TDateTime dia = StrToDateTime(DataRef);
  const double meioTurno = ValorMeioTurno(Empresa(), Revenda());
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select TIPO_DA_DATA from GER_CALENDARIO where EMPRESA = :Empresa and REVENDA "
                                       "= :Revenda and DTA_CALENDARIO = %1")
                            .arg(FormataDataSQL(BancoDados(), Int(dia))),
                        {Empresa(), Revenda()});
  const double peso = q.IsEmpty() ? 0 : PesoDia(q.Fields()[0]->AsString(), meioTurno);
  q.Close();
  return peso;
}

int TdmGeralServer::NroFeriados(const QString& DataIni, const QString& DataFim) {
  const TDateTime inicio = StrToDateTime(DataIni);
  const TDateTime fim = StrToDateTime(DataFim);
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select FERIADO_NACIONAL from CAC_PARAMETRO where EMPRESA = :Empresa and "
                                       "REVENDA = :Revenda"),
                        {Empresa(), Revenda()});
  const bool soNacionais = !q.IsEmpty() && q.Fields()[0]->AsString() == QLatin1String("S");
  q.Close();
  const TDateTime processamento = Aplicacao ? Int(Aplicacao->DataProcessamento()) : 0;
  // Whole minutes from the end of the range to the last second of its day.
  const int restoDoDia = Trunc64(((Int(fim) + EncodeTime(23, 59, 59, 0)) - fim) * 1440.0 + 1e-7);
  Abre(q,
       QStringLiteral("select DTA_CALENDARIO, TIPO_DA_DATA, TIPO_FERIADO from GER_CALENDARIO where EMPRESA = "
                      ":Empresa and REVENDA = :Revenda and DTA_CALENDARIO between %1 and %2 order by DTA_CALENDARIO")
           .arg(FormataDataSQL(BancoDados(), Int(inicio)), FormataDataSQL(BancoDados(), Int(fim))),
       {Empresa(), Revenda()});
  int minutos = 0;
  for (; !q.Eof(); q.Next()) {
    if (q.Fields()[1]->AsString() == QLatin1String("N")) continue;
    if (soNacionais && q.Fields()[2]->AsString() == QLatin1String("R")) continue;
    minutos += 1440;
    if (Int(q.Fields()[0]->AsDateTime()) == processamento) minutos -= restoDoDia;
  }
  q.Close();
  return minutos;
}

TDateTime TdmGeralServer::DiaUtilSeguinte(TDateTime Data) {
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select DTA_CALENDARIO from GER_CALENDARIO where EMPRESA = :Empresa and REVENDA "
                                       "= :Revenda and DTA_CALENDARIO > %1 and TIPO_DA_DATA = 'N' order by "
                                       "DTA_CALENDARIO")
                            .arg(FormataDataSQL(BancoDados(), Int(Data))),
                        {Empresa(), Revenda()});
  if (q.IsEmpty()) {
    q.Close();
    Abort();
  }
  const TDateTime dia = Int(q.Fields()[0]->AsDateTime());
  q.Close();
  int h = 0, m = 0, s = 0, ms = 0;
  DecodeTime(Data, h, m, s, ms);
  return dia + EncodeTime(h, 0, 0, 0);
}

QString TdmGeralServer::CalculaDataValidade(int Empresa, int Revenda, int NroDias, const QString& DataBase) {
  TDateTime candidato = StrToDateTime(DataBase) + NroDias;
  for (;;) {
    TSQLDataSet& q = Abre(*sdsConsultaLoc,
                          QStringLiteral("select TIPO_DA_DATA from GER_CALENDARIO where EMPRESA = :Empresa and "
                                         "REVENDA = :Revenda and DTA_CALENDARIO = %1")
                              .arg(FormataDataSQL(BancoDados(), Int(candidato))),
                          {Empresa, Revenda});
    const bool feriado = !q.IsEmpty() && q.Fields()[0]->AsString() == QLatin1String("F");
    q.Close();
    if (!feriado) break;
    candidato += 1;
  }
  return DateTimeToStr(candidato);
}

// ============================================================================================
// Users and permissions
// ============================================================================================

namespace {

TDataPacket AbreCdsUsuario(TClientDataSet& cds, int usuario) {
  cds.Close();
  cds.FetchParams();
  cds.Params().ParamByName(QStringLiteral("USUARIO")).SetAsInteger(usuario);
  cds.Open();
  return cds.Data();
}

}  // namespace

TDataPacket TdmGeralServer::PermissaoMenuA(int pUsuario) { return AbreCdsUsuario(*cdsPermissaoMenuA, pUsuario); }

TDataPacket TdmGeralServer::PermissaoFuncaoA(int PUsuario) {
  TDataPacket pacote = AbreCdsUsuario(*cdsPermissaoFuncao, PUsuario);
  iPvUsuarioFuncao = PUsuario;
  return pacote;
}

bool TdmGeralServer::PermissaoFuncao(int PUsuario, int PFuncao) {
  if (PUsuario == 0) return true;
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select FUNCAO from GER_FUNCAO_USUARIO where USUARIO = :Usuario and FUNCAO = "
                                       ":Funcao"),
                        {PUsuario, PFuncao});
  const bool tem = !q.IsEmpty();
  q.Close();
  return tem;
}

bool TdmGeralServer::PermissaoFuncaoServer(int PUsuario, int PFuncao) {
  TClientDataSet& cache = *cdsPermissaoFuncao;
  if (!cache.Active() || cache.IsEmpty() || iPvUsuarioFuncao != PUsuario) {
    PermissaoFuncaoA(PUsuario);
    if (!cache.IndexNames().contains(QStringLiteral("IDX_CHAVE")))
      cache.AddIndex(QStringLiteral("IDX_CHAVE"), QStringLiteral("FUNCAO"));
    cache.SetIndexName(QStringLiteral("IDX_CHAVE"));
  }
  if (PUsuario == 0) return true;
  return cache.Locate(QStringLiteral("FUNCAO"), QVariant(PFuncao));
}

bool TdmGeralServer::ValidaFuncao(int /*iPfEmpresa*/, int /*iPfRevenda*/, int iPfUsuario, int iPfFuncao) {
  try {
    if (PermissaoFuncao(iPfUsuario, iPfFuncao)) return false;
    TSQLDataSet& q =
        Abre(*sdsConsultaLoc, QStringLiteral("select count(*) from FIN_USUARIO_ORIGEM where USUARIO = :Usuario"),
             {iPfUsuario});
    const bool restrito = !q.IsEmpty() && q.Fields()[0]->AsInteger() > 0;
    q.Close();
    return restrito;
  } catch (const std::exception& e) {
    qCWarning(lcGeralServer) << "ValidaFuncao:" << e.what();
    return false;
  }
}

bool TdmGeralServer::ValidaSenhaUsuario(int PUsuario, const QString& PSenha) {
  TSQLDataSet& q =
      Abre(*sdsConsultaLoc, QStringLiteral("select SENHA from GER_USUARIO where USUARIO = :Usuario"), {PUsuario});
  if (q.IsEmpty()) {
    q.Close();
    return false;
  }
  const QString guardada = Criptografa(Descriptografa(q.Fields()[0]->AsString()).toUpper());
  q.Close();
  return guardada == Criptografa(PSenha.toUpper());
}

int TdmGeralServer::BuscaGerenteUsuario(int PUsuario) {
  TSQLDataSet& q =
      Abre(*sdsConsultaLoc, QStringLiteral("select GERENTE from GER_USUARIO where USUARIO = :Usuario"), {PUsuario});
  const int gerente = q.IsEmpty() ? 0 : q.Fields()[0]->AsInteger();
  q.Close();
  return gerente;
}

int TdmGeralServer::BuscaVendedorPorUsuario(int Empresa, int Revenda, int Usuario, int& Departamento) {
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select VENDEDOR, DEPARTAMENTO from FAT_VENDEDOR where EMPRESA = :Empresa and "
                                       "REVENDA = :Revenda and USUARIO = :Usuario"),
                        {Empresa, Revenda, Usuario});
  const int vendedor = q.IsEmpty() ? 0 : q.Fields()[0]->AsInteger();
  Departamento = q.IsEmpty() ? 0 : q.Fields()[1]->AsInteger();
  q.Close();
  return vendedor;
}

int TdmGeralServer::BuscaUsuarioPorVendedor(int Empresa, int Revenda, int Vendedor) {
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select USUARIO from FAT_VENDEDOR where EMPRESA = :Empresa and REVENDA = "
                                       ":Revenda and VENDEDOR = :Vendedor"),
                        {Empresa, Revenda, Vendedor});
  const int usuario = q.IsEmpty() ? 0 : q.Fields()[0]->AsInteger();
  q.Close();
  return usuario;
}

// ============================================================================================
// Last purchase invoice of a product
// ============================================================================================

void TdmGeralServer::MontaSql(int PEmpresa, int PRevenda, const QString& PCodigoProduto, const QString& PTipoProduto,
                              const QString& PTipoSql, TDateTime PDataEntSai, TDateTime PDataProcessamento) {
  const bool peca = PTipoProduto == QLatin1String("P");
  // Result column -> column of the line table (parts, vehicles).
  struct TColuna {
    const char* Resultado;
    const char* Peca;
    const char* Veiculo;
  };
  static const TColuna Colunas[] = {
      {"BASE_ICMS_ULT_COMPRA", "BASE_ICMS_ULT_COMPRA", "BASE_ICMS_ULT_COMPRA"},
      {"VAL_ICMS_ULT_COMPRA", "VAL_ICMS_ULT_COMPRA", "VAL_ICMS_ULT_COMPRA"},
      {"ALIQ_ICMS_ULT_COMPRA", "ALIQ_ICMS_ULT_COMPRA", "ALIQ_ICMS_ULT_COMPRA"},
      {"BASE_ICMS_RET_ULT_COMPRA", "BASE_ICMS_RET_ULT_COMPRA", "BASE_ICMS_RET_ULT_COMPRA"},
      {"VAL_ICMS_RET_ULT_COMPRA", "VAL_ICMS_RET_ULT_COMPRA", "VAL_ICMS_RET_ULT_COMPRA"},
      {"ALIQ_ICMS_RET_ULT_COMPRA", "ALIQ_ICMS_RET_ULT_COMPRA", "ALIQ_ICMS_RET_ULT_COMPRA"},
      {"BASE_ICMS", "BASE_ICMS", "VAL_BASE_ICMS"},
      {"VALOR_ICMS", "VAL_ICMS", "VAL_ICMS"},
      {"ALIQ_ICMS", "ALIQUOTA_ICMS", "ALIQUOTA_ICMS"},
      {"BASE_ICMS_RETIDO", "VAL_BASE_ICM_RETIDO", "VAL_BASE_ICMS_RETIDO"},
      {"VAL_ICMS_RETIDO", "VAL_ICMS_RETIDO", "VAL_ICMS_RETIDO"},
      {"ALIQ_ICMS_RETIDO", "ALIQ_ICMS_RETIDO", "ALIQ_ICMS_RETIDO"},
      {"BASE_ICMSRET_ARECOLHER", "BASE_ICMSRET_ARECOLHER", "BASE_ICMSRET_ARECOLHER"},
      {"VALOR_ICMSRET_ARECOLHER", "VALOR_ICMSRET_ARECOLHER", "VALOR_ICMSRET_ARECOLHER"},
      {"BASE_ICMS_AUX_OUTROS", "BASE_ICMS_AUX_OUTROS", "BASE_ICMS_AUX_OUTROS"},
      {"VALOR_ICMS_AUX_OUTROS", "VALOR_ICMS_AUX_OUTROS", "VALOR_ICMS_AUX_OUTROS"},
      {"ALIQ_ICMS_AUX_OUTROS", "ALIQ_ICMS_AUX_OUTROS", "ALIQ_ICMS_AUX_OUTROS"},
      {"BASE_PIS", "BASE_PIS", "VAL_BASE_PIS"},
      {"VALOR_PIS", "VAL_PIS", "VAL_PIS"},
      {"ALIQ_PIS", "PCT_PIS", "PCT_PIS"},
      {"BASE_COFINS", "BASE_COFINS", "VAL_BASE_COFINS"},
      {"VALOR_COFINS", "VAL_COFINS", "VAL_COFINS"},
      {"ALIQ_COFINS", "PCT_COFINS", "PCT_COFINS"},
      {"QUANTIDADE", "QUANTIDADE", nullptr},
  };
  QStringList linhas, externas;
  for (const TColuna& c : Colunas) {
    const char* origem = peca ? c.Peca : c.Veiculo;
    linhas << (origem ? QStringLiteral("cast(coalesce(%1, 0) as double precision) %2")
                            .arg(QLatin1String(origem), QLatin1String(c.Resultado))
                      : QStringLiteral("1 %1").arg(QLatin1String(c.Resultado)));
    externas << QStringLiteral("I.") + QLatin1String(c.Resultado);
  }
  const QString tabela = peca ? QStringLiteral("FAT_MOVIMENTO_ITEM") : QStringLiteral("FAT_MOVIMENTO_VEICULO");
  const QString chave = peca ? QStringLiteral("ITEM_ESTOQUE") : QStringLiteral("VEICULO");
  const QString ordem = peca ? QStringLiteral("ORDEM_TRANSACAO") : QStringLiteral("ORDEM");
  QString sql =
      QStringLiteral(
          "select C.EMPRESA, C.REVENDA, C.NUMERO_NOTA_FISCAL, C.SERIE_NOTA_FISCAL, C.TIPO_TRANSACAO, C.CONTADOR, "
          "C.DTA_ENTRADA_SAIDA, C.DTA_PROCESSAMENTO, C.NFE_CHAVE_ACESSO, (select first 1 S.DTA_PROCESSAMENTO from "
          "FAT_MOVIMENTO_CAPA S where S.EMPRESA = C.EMPRESA_ORIGINAL_TRANS and S.REVENDA = C.REVENDA_ORIGINAL_TRANS "
          "and S.NUMERO_NOTA_FISCAL = C.NUMERO_NOTA_FISCAL and S.OPERACAO = C.OPERACAO_ORIGINAL_TRANS and S.STATUS = "
          "'F') DTA_PROCESSAMENTO_SAIDA, %1, C.EMPRESA_ORIGINAL_TRANS, C.REVENDA_ORIGINAL_TRANS, "
          "C.NF_ORIGINAL_TRANS, C.OPERACAO_ORIGINAL_TRANS, T.SUBTIPO_TRANSACAO, row_number() over (order by "
          "C.DTA_ENTRADA_SAIDA desc, I.ORDEM_TRANSACAO desc) ORDEM from FAT_MOVIMENTO_CAPA C join (select distinct "
          "EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, %2 ORDEM_TRANSACAO, %3 "
          "from %4 where EMPRESA = :EmpresaItem and REVENDA = :RevendaItem and %5 = :Produto) I on I.EMPRESA = "
          "C.EMPRESA and I.REVENDA = C.REVENDA and I.NUMERO_NOTA_FISCAL = C.NUMERO_NOTA_FISCAL and "
          "I.SERIE_NOTA_FISCAL = C.SERIE_NOTA_FISCAL and I.TIPO_TRANSACAO = C.TIPO_TRANSACAO and I.CONTADOR = "
          "C.CONTADOR join FAT_TIPO_TRANSACAO T on T.TIPO_TRANSACAO = C.TIPO_TRANSACAO where C.EMPRESA = :Empresa "
          "and C.REVENDA = :Revenda and C.STATUS = 'F' and C.DTA_ENTRADA_SAIDA <= %6 and T.TIPO = 'E' and "
          "(T.SUBTIPO_TRANSACAO = 'N' or (T.SUBTIPO_TRANSACAO = 'T' and C.OPERACAO_ORIGINAL_TRANS is not null))")
          .arg(externas.join(QStringLiteral(", ")), ordem, linhas.join(QStringLiteral(", ")), tabela, chave,
               FormataDataSQL(BancoDados(), Int(PDataEntSai)));
  if (PTipoSql == QLatin1String("R"))
    sql += QStringLiteral(" and C.DTA_PROCESSAMENTO < %1").arg(FormataDataHoraSQL(BancoDados(), PDataProcessamento));
  sql += QStringLiteral(" order by C.DTA_ENTRADA_SAIDA desc, I.ORDEM_TRANSACAO desc");
  if (bPvDebugando)
    GravaLog(sPvArquivoLog, (PTipoSql == QLatin1String("N") ? QStringLiteral("01 - ") : QStringLiteral("02 - ")) + sql);

  TSQLDataSet& q = *sdsConsultaLoc1;
  q.Close();
  q.SetSQLConnection(Conexao());
  q.SetCommandText(sql);
  q.Params().ParamByName(QStringLiteral("EmpresaItem")).SetAsInteger(PEmpresa);
  q.Params().ParamByName(QStringLiteral("RevendaItem")).SetAsInteger(PRevenda);
  q.Params().ParamByName(QStringLiteral("Produto")).SetValue(PCodigoProduto);
  q.Params().ParamByName(QStringLiteral("Empresa")).SetAsInteger(PEmpresa);
  q.Params().ParamByName(QStringLiteral("Revenda")).SetAsInteger(PRevenda);
  TDataSetProvider provedor;
  provedor.SetDataSet(&q);
  const TDataPacket pacote = provedor.GetPacket();
  cdsNotaEntrada = std::make_unique<TClientDataSet>();
  cdsNotaEntrada->SetData(pacote);
  cdsNotaEntrada->Open();
  cdsNotaEntrada->First();
}

void TdmGeralServer::FazRecursividade(int PEmpresa, int PRevenda, const QString& PCodigoProduto,
                                      const QString& PTipoProduto, TDateTime PDataEntSai,
                                      TDateTime PDataProcessamento) {
  int empresa = PEmpresa, revenda = PRevenda;
  TDateTime entrada = PDataEntSai, processamento = PDataProcessamento;
  for (int busca = 0; busca < 50; ++busca) {
    MontaSql(empresa, revenda, PCodigoProduto, PTipoProduto, QStringLiteral("R"), entrada, processamento);
    TClientDataSet& n = *cdsNotaEntrada;
    if (n.IsEmpty()) return;
    if (n.FieldByName(QStringLiteral("SUBTIPO_TRANSACAO"))->AsString() == QLatin1String("N")) return;
    if (n.FieldByName(QStringLiteral("BASE_ICMS_RET_ULT_COMPRA"))->AsFloat() != 0 &&
        n.FieldByName(QStringLiteral("VAL_ICMS_RET_ULT_COMPRA"))->AsFloat() != 0)
      return;
    empresa = n.FieldByName(QStringLiteral("EMPRESA_ORIGINAL_TRANS"))->AsInteger();
    revenda = n.FieldByName(QStringLiteral("REVENDA_ORIGINAL_TRANS"))->AsInteger();
    entrada = n.FieldByName(QStringLiteral("DTA_ENTRADA_SAIDA"))->AsDateTime();
    processamento = n.FieldByName(QStringLiteral("DTA_PROCESSAMENTO_SAIDA"))->AsDateTime();
  }
}

void TdmGeralServer::RecalculaValores() {
  TClientDataSet& n = *cdsNotaEntrada;
  n.First();
  const double quantidade = n.FieldByName(QStringLiteral("QUANTIDADE"))->AsFloat();
  if (quantidade <= 0.001) return;
  auto valor = [&n](const char* nome) { return n.FieldByName(QLatin1String(nome))->AsFloat(); };
  auto unitario = [&](const char* nome) { return ArredondaValor(-2, valor(nome) / quantidade); };
  // New values, all read before the record is edited.
  QList<QPair<const char*, double>> novos;
  if (valor("BASE_ICMS_RET_ULT_COMPRA") != 0 && valor("VAL_ICMS_RET_ULT_COMPRA") != 0) {
    novos << qMakePair("BASE_ICMS_RET_ULT_COMPRA", unitario("BASE_ICMS_RET_ULT_COMPRA"))
          << qMakePair("VAL_ICMS_RET_ULT_COMPRA", unitario("VAL_ICMS_RET_ULT_COMPRA"));
  } else {
    novos << qMakePair("BASE_ICMS_RET_ULT_COMPRA", unitario("BASE_ICMS_RETIDO"))
          << qMakePair("VAL_ICMS_RET_ULT_COMPRA", unitario("VAL_ICMS_RETIDO"))
          << qMakePair("ALIQ_ICMS_RET_ULT_COMPRA", valor("ALIQ_ICMS_RETIDO"));
  }
  if (valor("BASE_ICMS_ULT_COMPRA") != 0 && valor("VAL_ICMS_ULT_COMPRA") != 0) {
    novos << qMakePair("BASE_ICMS_ULT_COMPRA", unitario("BASE_ICMS_ULT_COMPRA"))
          << qMakePair("VAL_ICMS_ULT_COMPRA", unitario("VAL_ICMS_ULT_COMPRA"));
  } else if (valor("BASE_ICMS") <= 0 || valor("VALOR_ICMS") <= 0) {
    novos << qMakePair("BASE_ICMS_ULT_COMPRA", unitario("BASE_ICMS_AUX_OUTROS"))
          << qMakePair("VAL_ICMS_ULT_COMPRA", unitario("VALOR_ICMS_AUX_OUTROS"))
          << qMakePair("ALIQ_ICMS_ULT_COMPRA", valor("ALIQ_ICMS_AUX_OUTROS"));
  } else {
    novos << qMakePair("BASE_ICMS_ULT_COMPRA", unitario("BASE_ICMS"))
          << qMakePair("VAL_ICMS_ULT_COMPRA", unitario("VALOR_ICMS"))
          << qMakePair("ALIQ_ICMS_ULT_COMPRA", valor("ALIQ_ICMS"));
  }
  // The first row of the packet takes the new values; the dataset is reloaded from it.
  TDataPacket pacote = n.Data();
  for (const auto& [nome, v] : novos) {
    const int i = pacote.FieldDefs.IndexOf(QLatin1String(nome));
    if (i >= 0 && !pacote.Rows.empty() && i < pacote.Rows[0].Values.size()) pacote.Rows[0].Values[i] = v;
  }
  n.Close();
  n.SetData(pacote);
  n.Open();
  n.First();
}

TDataPacket TdmGeralServer::BuscaUltimaNotaCompra(int PEmpresa, int PRevenda, const QString& PCodigoProduto,
                                                  const QString& PTipoProduto, TDateTime PDataEntSai) {
  // The trace switch and the trace file live in the working folder (the program's by default).
  const QString pasta = Aplicacao ? Aplicacao->PastaTrabalho() : QCoreApplication::applicationDirPath();
  bPvDebugando = QFileInfo::exists(QDir(pasta).filePath(QStringLiteral("DEBUGANDO.TXT")));
  const double sessao = dmConexao ? dmConexao->RetornaIDSessaoUsuario() : 0;
  sPvArquivoLog = QDir(pasta).filePath(QString::number(sessao, 'f', 0) + QStringLiteral("_SQL_Recursividade.txt"));
  if (bPvDebugando) QFile::remove(sPvArquivoLog);

  MontaSql(PEmpresa, PRevenda, PCodigoProduto, PTipoProduto, QStringLiteral("N"), PDataEntSai, 0);
  if (!cdsNotaEntrada->IsEmpty()) {
    TClientDataSet& n = *cdsNotaEntrada;
    if (n.FieldByName(QStringLiteral("SUBTIPO_TRANSACAO"))->AsString() == QLatin1String("T") &&
        (n.FieldByName(QStringLiteral("BASE_ICMS_RET_ULT_COMPRA"))->AsFloat() == 0 ||
         n.FieldByName(QStringLiteral("VAL_ICMS_RET_ULT_COMPRA"))->AsFloat() == 0))
      FazRecursividade(n.FieldByName(QStringLiteral("EMPRESA_ORIGINAL_TRANS"))->AsInteger(),
                       n.FieldByName(QStringLiteral("REVENDA_ORIGINAL_TRANS"))->AsInteger(), PCodigoProduto,
                       PTipoProduto, n.FieldByName(QStringLiteral("DTA_ENTRADA_SAIDA"))->AsDateTime(),
                       n.FieldByName(QStringLiteral("DTA_PROCESSAMENTO_SAIDA"))->AsDateTime());
  }
  if (!cdsNotaEntrada->IsEmpty()) RecalculaValores();
  TDataPacket pacote = cdsNotaEntrada->Data();
  cdsNotaEntrada.reset();
  return pacote;
}

// ============================================================================================
// Parts cost price
// ============================================================================================

double TdmGeralServer::CalculaPrecoCusto(int Empresa, int Revenda, int ItemEstoque, const QString& TipoTransacao,
                                         int pCliente) {
  QString aplicaAcrescimo = QStringLiteral("N"), acrescimoPisCofins, operacao = QStringLiteral("S"), tipo;
  double pctAcrescimo = 0, pctAcrescimoPisCofins = 0;
  if (!TipoTransacao.isEmpty()) {
    TSQLDataSet& c = Abre(
        *sdsConsultaLoc,
        QStringLiteral("select EH_ZONA_FRANCA_MANAUS, FISJUR from FAT_CLIENTE where CLIENTE = :Cliente"), {pCliente});
    bPvEhZonaFrancaManaus = !c.IsEmpty() && c.Fields()[0]->AsString() == QLatin1String("S");
    const QString fisJur = c.IsEmpty() ? QString() : c.Fields()[1]->AsString();
    c.Close();
    TSQLDataSet& t = Abre(*sdsConsultaLoc,
                          QStringLiteral("select VALORIZACAO, PCT_ACRESC_CUSTO_MED, PCT_ACRE_CUSMED_PISCOF, TIPO, "
                                         "APLICA_PCT_ACRESC_CUSTOMED, ISENTO_CALCULA_PIS_COFINS_ZFM, "
                                         "CALCULA_PIS_COFINS, APLICA_ACRESC_CUSTMED_PISCOF from FAT_TIPO_TRANSACAO "
                                         "where TIPO_TRANSACAO = :Tipo"),
                          {TipoTransacao});
    if (!t.IsEmpty() && t.Fields()[0]->AsString() == QLatin1String("M")) {
      pctAcrescimo = t.Fields()[1]->AsFloat();
      pctAcrescimoPisCofins = t.Fields()[2]->AsFloat();
      tipo = t.Fields()[3]->AsString();
      aplicaAcrescimo = t.Fields()[4]->IsNull() ? QStringLiteral("N") : t.Fields()[4]->AsString();
      bPvIsentoCalculaPisCofinsZFM = t.Fields()[5]->AsString() == QLatin1String("S");
      QString calculaPisCofins = t.Fields()[6]->AsString();
      if (fisJur != QLatin1String("J") && bPvEhZonaFrancaManaus && bPvIsentoCalculaPisCofinsZFM)
        calculaPisCofins = QStringLiteral("N");
      acrescimoPisCofins = t.Fields()[7]->AsString() == QLatin1String("S") && calculaPisCofins == QLatin1String("S")
                               ? QStringLiteral("S")
                               : QStringLiteral("N");
    }
    t.Close();
  }

  const QString banco = BancoDados().toUpper();
  const QString custoSql = banco == QLatin1String("INTERBASE") || banco == QLatin1String("FIREBIRD")
                               ? QStringLiteral("cast(VAL_ESTOQUE / QTD_CONTABIL as numeric(13,2))")
                               : QStringLiteral("round(VAL_ESTOQUE / QTD_CONTABIL, 2)");
  TSQLDataSet& r = Abre(*sdsConsultaLoc,
                        QStringLiteral("select %1 from PEC_ITEM_REVENDA where EMPRESA = :Empresa and REVENDA = "
                                       ":Revenda and ITEM_ESTOQUE = :Item and QTD_CONTABIL > 0")
                            .arg(custoSql),
                        {Empresa, Revenda, ItemEstoque});
  if (r.IsEmpty()) {
    r.Close();
    return 0;
  }
  const double unitario = r.Fields()[0]->AsFloat();
  r.Close();

  bool temBases = false;
  if (aplicaAcrescimo == QLatin1String("S") || acrescimoPisCofins == QLatin1String("S")) {
    TSQLDataSet& i = Abre(*sdsConsultaLoc,
                          QStringLiteral("select CODIGO_TRIBUTACAO_E, CODIGO_TRIBUTACAO_S, BASE_PIS, BASE_COFINS from "
                                         "PEC_ITEM_ESTOQUE where EMPRESA = :Empresa and ITEM_ESTOQUE = :Item"),
                          {Empresa, ItemEstoque});
    int tributacao = 0;
    if (!i.IsEmpty()) {
      tributacao = tipo == QLatin1String("E") ? i.Fields()[0]->AsInteger() : i.Fields()[1]->AsInteger();
      temBases = i.Fields()[2]->AsFloat() > 0 && i.Fields()[3]->AsFloat() > 0;
    }
    i.Close();
    const int tributacaoOperacao =
        RetornaCodTributacao(Empresa, Revenda, TipoTransacao, tributacao, pCliente, QString(), 0);
    if (aplicaAcrescimo == QLatin1String("S")) {
      TSQLDataSet& g = Abre(*sdsConsultaLoc,
                            QStringLiteral("select OPERACAO_FISCAL from GER_CODIGO_TRIBUTACAO where EMPRESA = "
                                           ":Empresa and CODIGO_TRIBUTACAO = :Codigo"),
                            {Empresa, tributacaoOperacao});
      operacao =
          !g.IsEmpty() && g.Fields()[0]->AsString() == QLatin1String("1") ? QStringLiteral("S") : QStringLiteral("N");
      g.Close();
    }
  }
  double custo = operacao == QLatin1String("N") ? unitario : unitario * (1 + pctAcrescimo / 100.0);
  if (acrescimoPisCofins == QLatin1String("S") && temBases)
    custo += ArredondaPar2(pctAcrescimoPisCofins / 100.0 * unitario);
  return ArredondaPar2(custo);
}

double TdmGeralServer::CalculaPrecoAcrescimo(int /*PEmpresa*/, int /*PRevenda*/, int /*PItemEstoque*/,
                                             const QString& PTipoTransacao, double PValor) {
  if (PTipoTransacao.isEmpty()) return PValor;
  TSQLDataSet& t = Abre(*sdsConsultaLoc,
                        QStringLiteral("select USA_PCT_ACRESC_DESC_TRAN, PCT_ACRESC_CUSTO_MED from "
                                       "FAT_TIPO_TRANSACAO where TIPO_TRANSACAO = :Tipo"),
                        {PTipoTransacao});
  double valor = PValor;
  if (!t.IsEmpty() && t.Fields()[0]->AsString() == QLatin1String("S"))
    valor = PValor * (1 + t.Fields()[1]->AsFloat() / 100.0);
  t.Close();
  return valor;
}

int TdmGeralServer::ItemSubstituido(int codempresa, int coditem) {
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select ITEM_ESTOQUE, ITEM_PUBLICO from PEC_ITEM_RELACAO where EMPRESA = "
                                       ":Empresa and ITEM_PUBLICO = :Item"),
                        {codempresa, coditem});
  int item = 0;
  if (!q.IsEmpty() && q.Fields()[0]->AsInteger() != q.Fields()[1]->AsInteger()) item = q.Fields()[0]->AsInteger();
  q.Close();
  return item;
}

double TdmGeralServer::ArredondaUmValor(const QString& PTipoArredondamento, double PValor) {
  return PTipoArredondamento == QLatin1String("S") ? ArredondaValor(-2, PValor) : TruncaCasasDecimais(2, PValor);
}

std::unique_ptr<TClientDataSet> TdmGeralServer::CarregaCds(const QString& sql, const QVariantList& valores) {
  TSQLDataSet& q = *sdsConsultaLoc1;
  q.Close();
  q.SetSQLConnection(Conexao());
  q.SetCommandText(sql);
  for (int i = 0; i < valores.size() && i < q.ParamCount(); ++i) q.Params()[i].SetValue(valores[i]);
  TDataSetProvider provedor;
  provedor.SetDataSet(&q);
  auto cds = std::make_unique<TClientDataSet>();
  cds->SetData(provedor.GetPacket());
  cds->Open();
  return cds;
}

double TdmGeralServer::CalculaCustoFidelidade(int PEmpresa, int PRevenda, int Codigo_Interno, double Perc_Lote,
                                              bool pGeral) {
  const QString sqlItens = QStringLiteral(
      "select ITEM_ESTOQUE, GRUPO_DESCONTO, PRECO_A_VISTA, MARCA, ALIQUOTA_IPI, BASE_PIS, BASE_COFINS from "
      "PEC_ITEM_ESTOQUE where EMPRESA = :Empresa");
  const QString sqlFor = QStringLiteral(
      "select PERC_FIDELIDADE, FAT_AJUSTE_BA, FAT_AJUSTE_SP, OPC_CALC_REPOS from FOR_PARAMETRO where EMPRESA = "
      ":Empresa and REVENDA = :Revenda");
  const QString sqlGrupos = QStringLiteral(
      "select GRUPO_DESCONTO, PCT_DESCONTO, PCT_DESC_MONOFASICAS from PEC_GRUPO_DESCONTO where EMPRESA = :Empresa");
  if (pGeral && (PEmpresa != EmpresaA || PRevenda != RevendaA || !cdsPvItemEstoque || !cdsPvForParametro ||
                 !cdsPvGrupoDesconto)) {
    // The cache belongs to a dealership only once all three tables are read: a failed read
    // leaves it empty, so the next call reads them again.
    EmpresaA = -1;
    RevendaA = -1;
    cdsPvItemEstoque.reset();
    cdsPvForParametro.reset();
    cdsPvGrupoDesconto.reset();
    auto itensCache = CarregaCds(sqlItens, {PEmpresa});
    itensCache->AddIndex(QStringLiteral("IDX_ITEM"), QStringLiteral("ITEM_ESTOQUE"));
    itensCache->SetIndexName(QStringLiteral("IDX_ITEM"));
    auto parametrosCache = CarregaCds(sqlFor, {PEmpresa, PRevenda});
    auto gruposCache = CarregaCds(sqlGrupos, {PEmpresa});
    gruposCache->AddIndex(QStringLiteral("IDX_GRUPO"), QStringLiteral("GRUPO_DESCONTO"));
    gruposCache->SetIndexName(QStringLiteral("IDX_GRUPO"));
    cdsPvItemEstoque = std::move(itensCache);
    cdsPvForParametro = std::move(parametrosCache);
    cdsPvGrupoDesconto = std::move(gruposCache);
    EmpresaA = PEmpresa;
    RevendaA = PRevenda;
  }
  std::unique_ptr<TClientDataSet> itens, parametros, grupos;
  TClientDataSet* item = nullptr;
  if (pGeral) {
    item = cdsPvItemEstoque.get();
    if (!item->Locate(QStringLiteral("ITEM_ESTOQUE"), QVariant(Codigo_Interno))) return 0;
  } else {
    itens = CarregaCds(sqlItens + QStringLiteral(" and ITEM_ESTOQUE = :Item"), {PEmpresa, Codigo_Interno});
    item = itens.get();
    if (item->IsEmpty()) return 0;
  }
  if (item->FieldByName(QStringLiteral("MARCA"))->AsString() != QLatin1String("FORD")) return 0;
  const int grupo = item->FieldByName(QStringLiteral("GRUPO_DESCONTO"))->AsInteger();
  const double precoAVista = item->FieldByName(QStringLiteral("PRECO_A_VISTA"))->AsFloat();
  const double aliquotaIPI = item->FieldByName(QStringLiteral("ALIQUOTA_IPI"))->AsFloat();
  const double basePis = item->FieldByName(QStringLiteral("BASE_PIS"))->AsFloat();
  const double baseCofins = item->FieldByName(QStringLiteral("BASE_COFINS"))->AsFloat();

  TClientDataSet* par =
      pGeral ? cdsPvForParametro.get() : (parametros = CarregaCds(sqlFor, {PEmpresa, PRevenda})).get();
  par->First();
  const bool temPar = !par->IsEmpty();
  const double percFidelidade = temPar ? par->FieldByName(QStringLiteral("PERC_FIDELIDADE"))->AsFloat() : 0;
  const double ajusteBA = temPar ? par->FieldByName(QStringLiteral("FAT_AJUSTE_BA"))->AsFloat() : 0;
  const double ajusteSP = temPar ? par->FieldByName(QStringLiteral("FAT_AJUSTE_SP"))->AsFloat() : 0;
  const QString opcao = temPar ? par->FieldByName(QStringLiteral("OPC_CALC_REPOS"))->AsString() : QString();

  double pctDesconto = 0, pctMonofasicas = 0;
  TClientDataSet* g = nullptr;
  bool achouGrupo = false;
  if (pGeral) {
    g = cdsPvGrupoDesconto.get();
    achouGrupo = g->Locate(QStringLiteral("GRUPO_DESCONTO"), QVariant(grupo));
  } else {
    grupos = CarregaCds(sqlGrupos + QStringLiteral(" and GRUPO_DESCONTO = :Grupo"), {PEmpresa, grupo});
    g = grupos.get();
    achouGrupo = !g->IsEmpty();
  }
  if (achouGrupo) {
    pctDesconto = g->FieldByName(QStringLiteral("PCT_DESCONTO"))->AsFloat();
    pctMonofasicas = g->FieldByName(QStringLiteral("PCT_DESC_MONOFASICAS"))->AsFloat();
  }

  double c = precoAVista;
  c = basePis == 0 && baseCofins == 0 ? c * (1 - pctMonofasicas / 100.0) : c * (1 - pctDesconto / 100.0);
  c = opcao == QLatin1String("B") ? c * ajusteBA : c * ajusteSP;
  c = c * (1 - percFidelidade / 100.0);
  c = c * (1 - Perc_Lote / 100.0);
  c = c / (1 + aliquotaIPI / 100.0);
  return c;
}

void TdmGeralServer::CalculaCustoFidelidadeDataset(TDataPacket& pCds) {
  TClientDataSet cds;
  cds.SetData(pCds);
  cds.Open();
  cds.SetLogChanges(false);
  const bool ford = Aplicacao && Aplicacao->Marca() == QLatin1String("FORD");
  struct TColuna {
    const char* Destino;
    const char* Lote;
  };
  static const TColuna Colunas[] = {{"CUSTO_MEDIO_CALC", "DESCONTO_1"},
                                    {"CUSTO_TOTAL", "DESCONTO_2"},
                                    {"PUBLICO", "DESCONTO_3"},
                                    {"CUSTO_REPOSICAO", "DESCONTO_4"},
                                    {"LUCRO", "DESCONTO_5"}};
  for (cds.First(); !cds.Eof(); cds.Next()) {
    const int item = cds.FieldByName(QStringLiteral("ITEM_ESTOQUE"))->AsInteger();
    QList<QPair<const char*, double>> novos;
    if (ford)
      novos << qMakePair("VAL_UNITARIO", ArredondaLonge2(CalculaCustoFidelidade(Empresa(), Revenda(), item, 0, true)));
    for (const TColuna& c : Colunas) {
      const double lote = cds.FieldByName(QLatin1String(c.Lote))->AsFloat();
      novos << qMakePair(c.Destino, ArredondaLonge2(CalculaCustoFidelidade(Empresa(), Revenda(), item, lote, true)));
    }
    cds.Edit();
    for (const auto& [nome, v] : novos) cds.FieldByName(QLatin1String(nome))->SetAsFloat(v);
    cds.Post();
  }
  pCds = cds.Data();
}

double TdmGeralServer::CalculaCustoReposicao(int PEmpresa, int PRevenda, int Codigo_Interno) {
  AtualizaGeral01();
  auto f = FGeral01->Funcao<decltype(&DLL_CalculaCustoReposicao)>("DLL_CalculaCustoReposicao");
  const double custo = f(PEmpresa, PRevenda, Codigo_Interno, ChaveSessao());
  VerificaErroGeral01();
  return custo;
}

// ============================================================================================
// Contact fiscal profile, ICMS and ISSQN values
// ============================================================================================

void TdmGeralServer::RetornaIndPresEConsFinal(int PEmpresa, int PRevenda, int PContato, int& PIndPres,
                                              QString& PConsFinal, const QString& PUFRevenda,
                                              bool& PEhZonaFrancaManaus) {
  if (PContato <= 0) return;
  TSQLDataSet& q = *sdsConsultaLoc;

  Abre(q, QStringLiteral("select USAR_PER_ACRESCIMO_PARTILHA from GER_REVENDA where EMPRESA = :E and REVENDA = :R"),
       {Empresa(), Revenda()});
  bPvUsarPctAcrescPartilha = !q.IsEmpty() && Trim(q.Fields()[0]->AsString()) == QLatin1String("S");

  // The department of the contact decides which parameter table holds the default contact form.
  Abre(q,
       QStringLiteral("select D.IDENTIFICACAO from CAC_CONTATO C join GER_DEPARTAMENTO D on (D.EMPRESA = C.EMPRESA "
                      "and D.REVENDA = C.REVENDA and D.DEPARTAMENTO = C.DEPARTAMENTO) where C.EMPRESA = :E and "
                      "C.REVENDA = :R and C.CONTATO = :C"),
       {Empresa(), Revenda(), PContato});
  QString identificacao = q.IsEmpty() ? QString() : Trim(q.Fields()[0]->AsString());
  if (identificacao.isEmpty()) identificacao = QStringLiteral("P");
  const QString tabela = identificacao == QLatin1String("V")   ? QStringLiteral("VEI_PARAMETRO")
                         : identificacao == QLatin1String("O") ? QStringLiteral("OFI_PARAMETRO")
                                                               : QStringLiteral("PEC_PARAMETRO");

  Abre(q,
       QStringLiteral("select F.INDICADOR_PRESENCA from %1 P join CAC_FORMA_CONTATO F on (F.EMPRESA = P.EMPRESA and "
                      "F.FORMA_CONTATO = P.FORMA_CONTATO) where P.EMPRESA = :E and P.REVENDA = :R")
           .arg(tabela),
       {Empresa(), Revenda()});
  const QString presencaPadrao = q.IsEmpty() ? QString() : Trim(q.Fields()[0]->AsString());

  // The presence indicator when the contact or its extra data do not give one.
  auto indicador = [&](TField* explicito, const QString& ufEntrega) {
    if (explicito && !explicito->IsNull()) return explicito->AsInteger();
    if (!presencaPadrao.isEmpty() && !bPvUsarPctAcrescPartilha) return presencaPadrao.toInt();
    if (bPvUsarPctAcrescPartilha && ufEntrega != PUFRevenda) return 3;
    return 1;
  };

  Abre(q,
       QStringLiteral("select A.INDICADOR_PRESENCA, A.CONSUMIDOR_FINAL, CL.EH_ZONA_FRANCA_MANAUS, CL.UF_ENTREGA, "
                      "CL.FISJUR, CAT.CONSUMIDOR_FINAL as CONSUMIDOR_FINAL_CATEGORIA from FAT_DADO_ADICIONAL A "
                      "left join CAC_CONTATO C on (C.EMPRESA = A.EMPRESA and C.REVENDA = A.REVENDA and "
                      "C.CONTATO = A.CONTATO) left join FAT_CLIENTE CL on (CL.CLIENTE = C.CLIENTE) "
                      "join FAT_CATEGORIA_CLIENTE CAT on (CAT.CATEGORIA = CL.CATEGORIA) "
                      "where A.EMPRESA = :E and A.REVENDA = :R and A.CONTATO = :C"),
       {PEmpresa, PRevenda, PContato});
  if (!q.IsEmpty()) {
    PEhZonaFrancaManaus = Trim(q.FieldByName(QStringLiteral("EH_ZONA_FRANCA_MANAUS"))->AsString()) == QLatin1String("S");
    const QString doContato = Trim(q.FieldByName(QStringLiteral("CONSUMIDOR_FINAL"))->AsString());
    const QString daCategoria = Trim(q.FieldByName(QStringLiteral("CONSUMIDOR_FINAL_CATEGORIA"))->AsString());
    if (!doContato.isEmpty())
      PConsFinal = doContato;
    else if (!daCategoria.isEmpty())
      PConsFinal = daCategoria;
    if (PConsFinal == QLatin1String("N") && Trim(q.FieldByName(QStringLiteral("FISJUR"))->AsString()) == QLatin1String("F") &&
        daCategoria == QLatin1String("S"))
      PConsFinal = QStringLiteral("S");
    PIndPres = indicador(q.FieldByName(QStringLiteral("INDICADOR_PRESENCA")),
                         Trim(q.FieldByName(QStringLiteral("UF_ENTREGA"))->AsString()));
    q.Close();
    return;
  }

  Abre(q,
       QStringLiteral("select F.INDICADOR_PRESENCA, CL.EH_ZONA_FRANCA_MANAUS, CL.UF_ENTREGA, CAT.CONSUMIDOR_FINAL "
                      "from CAC_CONTATO C left join CAC_FORMA_CONTATO F on (F.EMPRESA = C.EMPRESA and "
                      "F.FORMA_CONTATO = C.FORMA_CONTATO) left join FAT_CLIENTE CL on (CL.CLIENTE = C.CLIENTE) "
                      "left join FAT_CATEGORIA_CLIENTE CAT on (CAT.CATEGORIA = CL.CATEGORIA) "
                      "where C.EMPRESA = :E and C.REVENDA = :R and C.CONTATO = :C"),
       {PEmpresa, PRevenda, PContato});
  if (!q.IsEmpty()) {
    PEhZonaFrancaManaus = Trim(q.FieldByName(QStringLiteral("EH_ZONA_FRANCA_MANAUS"))->AsString()) == QLatin1String("S");
    const QString daCategoria = Trim(q.FieldByName(QStringLiteral("CONSUMIDOR_FINAL"))->AsString());
    if (!daCategoria.isEmpty()) PConsFinal = daCategoria;
    PIndPres = indicador(q.FieldByName(QStringLiteral("INDICADOR_PRESENCA")),
                         Trim(q.FieldByName(QStringLiteral("UF_ENTREGA"))->AsString()));
  } else if (!presencaPadrao.isEmpty() && !bPvUsarPctAcrescPartilha) {
    PIndPres = presencaPadrao.toInt();
  }
  q.Close();
}

bool TdmGeralServer::ExisteIndicadorPresenca(int PEmpresa, int PRevenda, int PContato) {
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select INDICADOR_PRESENCA from FAT_DADO_ADICIONAL where EMPRESA = :E and "
                                       "REVENDA = :R and CONTATO = :C"),
                        {PEmpresa, PRevenda, PContato});
  const bool existe = !q.IsEmpty() && !q.Fields()[0]->IsNull();
  q.Close();
  return existe;
}

double TdmGeralServer::CalculaICMSFSEE(const QString& PArredonda, const QString& PBCReduz, double PValor,
                                       double PAliq_ICMS, int PCodtributacao, double& PValIsento, double& PValOutros,
                                       double& PValBase, double& PICMS_Reduzido, bool& PSubstituicao) {
  PValIsento = PValOutros = PValBase = PICMS_Reduzido = 0;
  PSubstituicao = false;
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select BASE_ICM, OPERACAO_FISCAL, SUBSTITUICAO, BCRED_ISEN_OUT from "
                                       "GER_CODIGO_TRIBUTACAO where EMPRESA = :E and CODIGO_TRIBUTACAO = :T"),
                        {Empresa(), PCodtributacao});
  if (q.IsEmpty()) {
    q.Close();
    return 0;
  }
  const double baseIcm = q.FieldByName(QStringLiteral("BASE_ICM"))->AsFloat();
  const QString operacao = Trim(q.FieldByName(QStringLiteral("OPERACAO_FISCAL"))->AsString());
  const QString isentoOutros = Trim(q.FieldByName(QStringLiteral("BCRED_ISEN_OUT"))->AsString());
  PSubstituicao = Trim(q.FieldByName(QStringLiteral("SUBSTITUICAO"))->AsString()) == QLatin1String("S");
  q.Close();

  if (operacao != QLatin1String("1")) {
    (operacao == QLatin1String("3") ? PValOutros : PValIsento) = PValor;
    return 0;
  }
  const bool trunca = PArredonda == QLatin1String("N");
  auto arredonda = [trunca](double v) { return trunca ? TruncaCasasDecimais(2, v) : ArredondaPar2(v); };
  const bool reduz = PBCReduz == QLatin1String("S");
  const double icms = arredonda(PValor * baseIcm / 100.0 * PAliq_ICMS / 100.0);
  PValBase = (baseIcm < 100 && reduz) ? PValor : arredonda(PValor * baseIcm / 100.0);
  if (reduz) {
    auto arredondaLonge = [trunca](double v) { return trunca ? TruncaCasasDecimais(2, v) : ArredondaLonge2(v); };
    PICMS_Reduzido = arredondaLonge(arredondaLonge(PAliq_ICMS / 100.0 * PValBase) - icms / 100.0);
  }
  const double resto = PValor - PValBase;
  if (reduz && baseIcm < 100 && isentoOutros == QLatin1String("O"))
    PValOutros = resto;
  else
    PValIsento = resto;
  return icms;
}

double TdmGeralServer::ArredondamentoISSQN(const QString& PArredondaISSQN, double PBaseISSQN, double PAliquotaISSQN) {
  const double valor = PBaseISSQN * PAliquotaISSQN / 100.0;
  if (PArredondaISSQN == QLatin1String("S")) return ArredondaValor(-2, valor);
  if (PArredondaISSQN == QLatin1String("C")) return ArredondaABNT(2, 0.00001, valor);
  return TruncaValorTexto(2, true, valor);
}

// ============================================================================================
// Item discount check and promotions
// ============================================================================================

void TdmGeralServer::DefinirUtilizaPrecoMarkup(int Departamento) {
  TSQLDataSet& q = Abre(*sdsConsultaLoc,
                        QStringLiteral("select USA_PRECO_MARKUP, DEPTOS_USAM_PRECO_MARCKUP from PEC_PARAMETRO where "
                                       "EMPRESA = :E and REVENDA = :R"),
                        {Empresa(), Revenda()});
  const QString usa = q.IsEmpty() ? QString() : Trim(q.Fields()[0]->AsString());
  const QString deptos = q.IsEmpty() ? QString() : Trim(q.Fields()[1]->AsString());
  q.Close();
  bpvUsaPrecoMarkUp = usa == QLatin1String("S");
  if (!bpvUsaPrecoMarkUp) return;
  if (PermissaoFuncao(Aplicacao ? Aplicacao->Usuario() : 0, 566)) return;
  if (deptos.isEmpty()) return;
  bool listado = false;
  for (const QString& d : deptos.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    bool ok = false;
    if (d.trimmed().toInt(&ok) == Departamento && ok) listado = true;
  }
  if (!listado) {
    bpvUsaPrecoMarkUp = false;
    return;
  }
  Abre(q,
       QStringLiteral("select DEPARTAMENTO from GER_DEPARTAMENTO where EMPRESA = :E and REVENDA = :R and "
                      "DEPARTAMENTO = :D"),
       {Empresa(), Revenda(), Departamento});
  bpvUsaPrecoMarkUp = !q.IsEmpty();
  q.Close();
}

int TdmGeralServer::ItemEmPromocao(int PEmpresa, int PRevenda, int CodigoInterno, double& PrecoPromocao,
                                   const QString& PData) {
  const TDateTime data = std::floor(StrToDateTime(PData));
  if (!sPvPromocoes) sPvPromocoes = std::make_unique<TStringLista>();
  TSQLDataSet& q = *sdsConsultaLoc;
  if (PEmpresa != iPvEmpresaPromocaoAnt || PRevenda != iPvRevendaPromocaoAnt || data != tLcDataPromocaoAnt ||
      sPbDepartamentoPromocao != sPvDepartamentoPromocaoAnt) {
    // The list answers for its key only once it was read whole: a failed read raises and leaves
    // no key, so the next call reads it again instead of answering "no promotion".
    iPvEmpresaPromocaoAnt = -1;
    iPvRevendaPromocaoAnt = -1;
    tLcDataPromocaoAnt = 0;
    sPvDepartamentoPromocaoAnt.clear();
    sPvPromocoes->Clear();
    const QDate dia = DateTimeToQDate(data);
    TStringLista lidas;
    try {
      Abre(q,
           QStringLiteral("select PROMOCAO, DEPARTAMENTOS_VALIDADE from PEC_PROMOCAO where EMPRESA = :E and "
                          "REVENDA = :R and DTA_INICIO <= :D1 and DTA_FIM >= :D2 order by PROMOCAO"),
           {PEmpresa, PRevenda, dia, dia});
      for (q.First(); !q.Eof(); q.Next()) {
        if (!sPbDepartamentoPromocao.isEmpty() &&
            !EncontrouCampo(Trim(q.Fields()[1]->AsString()), sPbDepartamentoPromocao))
          continue;
        lidas.Add(q.Fields()[0]->AsString());
      }
      q.Close();
    } catch (...) {
      q.Close();
      throw;
    }
    for (int i = 0; i < lidas.Count(); ++i) sPvPromocoes->Add(lidas[i]);
    iPvEmpresaPromocaoAnt = PEmpresa;
    iPvRevendaPromocaoAnt = PRevenda;
    tLcDataPromocaoAnt = data;
    sPvDepartamentoPromocaoAnt = sPbDepartamentoPromocao;
  }
  for (int i = 0; i < sPvPromocoes->Count(); ++i) {
    Abre(q,
         QStringLiteral("select PRECO_PROMOCAO from PEC_ITEM_PROMOCAO where EMPRESA = :E and REVENDA = :R and "
                        "PROMOCAO = :P and ITEM_ESTOQUE = :I"),
         {PEmpresa, PRevenda, (*sPvPromocoes)[i].toInt(), CodigoInterno});
    if (!q.IsEmpty()) {
      PrecoPromocao = q.Fields()[0]->AsFloat();
      q.Close();
      return (*sPvPromocoes)[i].toInt();
    }
    q.Close();
  }
  return 0;
}

// Result codes: 0 allowed; 1 above the batch or discount-group maximum; 2 above the user's
// percentage; 3 the price falls below the average cost; 4 not a valid item (or a surcharge without
// the item check); 5 the item accepts no change; 6 discount-only item whose price would rise
// above the reference; 7 surcharge-only item whose price would fall below it; 8 above the
// customer's limit; 9 above the customer's segment limit. A later check overrides an earlier one.
int TdmGeralServer::Desconto_Individual(int Item_Estoque, double Pct_Desconto, double Vlr_Peca,
                                        bool VerificarPermissaoItem, int Nro_cliente, int Politica,
                                        const QString& OrigemContato) {
  TSQLDataSet& q = *sdsConsultaLoc;
  Abre(q, QStringLiteral("select CONSISTE_DESC_LOTE from PEC_PARAMETRO where EMPRESA = :E and REVENDA = :R"),
       {Empresa(), Revenda()});
  const bool consisteLote = !q.IsEmpty() && Trim(q.Fields()[0]->AsString()) == QLatin1String("S");
  q.Close();
  DefinirUtilizaPrecoMarkup(Aplicacao ? Aplicacao->DepartamentoUsuario() : 0);
  if (Item_Estoque <= 0) return 4;

  double publico = 0, markup = 0, maximo = 0, valEstoque = 0, qtdContabil = 0;
  bool achou = false;
  if (consisteLote) {
    Abre(q,
         QStringLiteral("select I.PRECO_PUBLICO_ATUAL, I.PRECO_MARKUP, L.DESCONTO_MAXIMO from PEC_ITEM_ESTOQUE I "
                        "join PEC_LOTE_ECONOMICO L on (L.EMPRESA = I.EMPRESA and L.COD_LOTE = I.LOTE_ECONOMICO) "
                        "where I.EMPRESA = :E and I.ITEM_ESTOQUE = :I"),
         {Empresa(), Item_Estoque});
    if ((achou = !q.IsEmpty())) {
      publico = q.Fields()[0]->AsFloat();
      markup = q.Fields()[1]->AsFloat();
      maximo = q.Fields()[2]->AsFloat();
    }
  } else {
    Abre(q,
         QStringLiteral("select R.VAL_ESTOQUE, R.QTD_CONTABIL, I.PRECO_PUBLICO_ATUAL, I.PRECO_MARKUP, "
                        "G.PCT_DESCONTO_VENDA from PEC_ITEM_REVENDA R join PEC_ITEM_ESTOQUE I on (I.EMPRESA = "
                        "R.EMPRESA and I.ITEM_ESTOQUE = R.ITEM_ESTOQUE) left join PEC_GRUPO_DESCONTO G on "
                        "(G.EMPRESA = I.EMPRESA and G.GRUPO_DESCONTO = I.GRUPO_DESCONTO) where R.EMPRESA = :E and "
                        "R.REVENDA = :R and R.ITEM_ESTOQUE = :I"),
         {Empresa(), Revenda(), Item_Estoque});
    if ((achou = !q.IsEmpty())) {
      valEstoque = q.Fields()[0]->AsFloat();
      qtdContabil = q.Fields()[1]->AsFloat();
      publico = q.Fields()[2]->AsFloat();
      markup = q.Fields()[3]->AsFloat();
      maximo = q.Fields()[4]->AsFloat();
    }
  }
  q.Close();
  if (!achou) {
    Abre(q,
         QStringLiteral("select I.PRECO_PUBLICO_ATUAL, I.PRECO_MARKUP, G.PCT_DESCONTO_VENDA from PEC_ITEM_ESTOQUE I "
                        "left join PEC_GRUPO_DESCONTO G on (G.EMPRESA = I.EMPRESA and G.GRUPO_DESCONTO = "
                        "I.GRUPO_DESCONTO) where I.EMPRESA = :E and I.ITEM_ESTOQUE = :I"),
         {Empresa(), Item_Estoque});
    if (!q.IsEmpty()) {
      publico = q.Fields()[0]->AsFloat();
      markup = q.Fields()[1]->AsFloat();
      maximo = q.Fields()[2]->AsFloat();
    }
    q.Close();
  }

  const double pct = Pct_Desconto;
  const double base = Vlr_Peca > 0 ? Vlr_Peca : ((bpvUsaPrecoMarkUp && markup > 0) ? markup : publico);
  const double preco = pct > 100 ? base * pct / 100.0 : base * (1 - pct / 100.0);

  int codigo = 0;
  const double pctUsuario = Aplicacao ? Aplicacao->Pct_Usuario() : 0;
  if (pct > 100)
    codigo = 4;
  else if (pct > maximo && maximo > 0.009)
    codigo = 1;
  else if (pct > pctUsuario + 0.00001)
    codigo = 2;

  const double custoMedio = (valEstoque > 0 && qtdContabil > 0) ? ArredondaValor(-2, valEstoque / qtdContabil) : 0;
  if (custoMedio > preco + 0.001) codigo = 3;

  if (VerificarPermissaoItem) {
    Abre(q, QStringLiteral("select ACRESCIMO_DESCONTO from PEC_ITEM_ESTOQUE where EMPRESA = :E and ITEM_ESTOQUE = :I"),
         {Empresa(), Item_Estoque});
    const QString regra = q.IsEmpty() ? QString() : Trim(q.Fields()[0]->AsString());
    q.Close();
    if (!regra.isEmpty()) {
      double referencia = Politica != 0 ? Vlr_Peca : publico;
      double promocao = 0;
      if (ItemEmPromocao(Empresa(), Revenda(), Item_Estoque, promocao,
                         FormatDateTime(QStringLiteral("dd/mm/yyyy"),
                                        Aplicacao ? Aplicacao->DataProcessamento() : TDateTime(0))) > 0)
        referencia = promocao;
      if (regra == QLatin1String("N"))
        codigo = 5;
      else if (regra == QLatin1String("D") && preco > referencia)
        codigo = 6;
      else if (regra == QLatin1String("A") && preco < referencia)
        codigo = 7;
      else if (codigo == 4)
        codigo = 0;
    } else if (codigo == 4) {
      codigo = 0;
    }
    if (Nro_cliente > 0 && pct <= 100) {
      Abre(q, QStringLiteral("select PCT_DESCONTO from FAT_CLIENTE where CLIENTE = :C"), {Nro_cliente});
      const double limite = q.IsEmpty() ? 0 : q.Fields()[0]->AsFloat();
      q.Close();
      if (limite > 0 && limite < pct) codigo = 8;
    }
  }
  if (Nro_cliente > 0 && pct <= 100 && OrigemContato == QLatin1String("P") && codigo != 8) {
    Abre(q,
         QStringLiteral("select S.PCTO_DESC_PERMITIDO from FAT_CLIENTE C join FAT_SEGMENTO S on (S.SEGMENTO = "
                        "C.SEGMENTO_PADRAO) where C.CLIENTE = :C"),
         {Nro_cliente});
    const double limite = q.IsEmpty() ? 0 : q.Fields()[0]->AsFloat();
    q.Close();
    if (limite > 0 && limite < pct) codigo = 9;
  }
  return codigo;
}

// ============================================================================================
// Internal messages, approval poll, error report, after-sales contact
// ============================================================================================

void TdmGeralServer::IntervaloMsgTimer(int /*pUsuario*/, bool& pAbreMensagem, bool& pAbreAutoriza,
                                       bool& pAbreSolicita) {
  const int usuario = Aplicacao ? Aplicacao->Usuario() : 0;
  TSQLDataSet& q = *sdsConsultaLoc;
  Abre(q,
       QStringLiteral("select distinct SITUACAO from GER_MENSAGEM where USUARIO_DESTINO = :U and SITUACAO = 'N'"),
       {usuario});
  if (!q.IsEmpty()) pAbreMensagem = true;
  q.Close();

  if (Aplicacao && !Aplicacao->ProcessoLoginAutomatico().isEmpty()) {
    pAbreAutoriza = false;
  } else {
    // Any pending request addressed to the user counts (a request of the workshop addressed to
    // the department may carry no approver and must not hide the others).
    Abre(q,
         QStringLiteral("select A.USUARIO_APROV, A.APROVADO from GER_APROVACAO A where A.USUARIO_APROV = :U1 and "
                        "coalesce(A.APROVADO, '') = '' and coalesce(A.ITEM_PARTNET, '') = '' and "
                        "coalesce(A.ITEM_CUMPAS, '') = '' union select O.USUARIO_APROV, O.APROVADO from "
                        "OFI_APROVACAO O where coalesce(O.APROVADO, '') = '' and exists (select 1 from "
                        "OFI_DEPARTAMENTO_USUARIO_APROV D where D.EMPRESA = O.EMPRESA and D.REVENDA = O.REVENDA and "
                        "D.DEPARTAMENTO = O.DEPARTAMENTO and D.USUARIO = :U2)"),
         {usuario, usuario});
    for (q.First(); !q.Eof(); q.Next())
      if (!Trim(q.Fields()[0]->AsString()).isEmpty()) {
        pAbreAutoriza = true;
        break;
      }
    q.Close();
  }

  Abre(q,
       QStringLiteral("select first 1 A.APROVACAO from GER_APROVACAO A where A.USUARIO_SOLIC = :U and A.APROVADO in "
                      "('B', 'C') and coalesce(A.ITEM_PARTNET, '') = '' and coalesce(A.ITEM_CUMPAS, '') = '' and "
                      "A.FUNCAO in (select F.FUNCAO from GER_FUNCAO F where F.TRATAMENTO = 'A')"),
       {usuario});
  if (!q.IsEmpty()) pAbreSolicita = true;
  q.Close();

  if (!pAbreAutoriza && !pAbreSolicita) return;
  Abre(q, QStringLiteral("select TIPO_TELA_AUTORIZACAO from GER_USUARIO where USUARIO = :U"), {usuario});
  if (!q.IsEmpty() && Trim(q.Fields()[0]->AsString()) == QLatin1String("M")) pAbreAutoriza = pAbreSolicita = false;
  q.Close();
}

void TdmGeralServer::GravaMensagem(int UsuarioOrigem, int UsuarioDestino, const QString& Assunto,
                                   const QString& Mensagem) {
  AtualizaGeral01();
  DLL_GravaMensagem(UsuarioOrigem, UsuarioDestino, U16(Assunto), U16(Mensagem), ChaveSessao());
  VerificaErroGeral01();
}

void TdmGeralServer::MensagemErro(const QString& PForm, const QString& PMens, const QString& PSQL,
                                  const QString& PEmesage, int PUsuario, int PEmpresa, int PRevenda,
                                  const QString& /*PDataHora*/, TDBXCallback* cbPfMensagem) {
  if (!cbPfMensagem) throw Exception(QStringLiteral("MensagemErro sem callback de retorno."));
  QJsonObject relatorio;
  relatorio.insert(QStringLiteral("PForm"), PForm);
  relatorio.insert(QStringLiteral("PMens"), PMens);
  relatorio.insert(QStringLiteral("PSQL"), PSQL);
  relatorio.insert(QStringLiteral("PEmesage"), PEmesage);
  relatorio.insert(QStringLiteral("PUsuario"), QString::number(PUsuario));
  relatorio.insert(QStringLiteral("PEmpresa"), QString::number(PEmpresa));
  relatorio.insert(QStringLiteral("PRevenda"), QString::number(PRevenda));
  cbPfMensagem->Execute(TJSONValue(relatorio));
}

void TdmGeralServer::GravaContatoPosVenda(TSQLConnection* /*Conexao*/, int Empresa, int Revenda, int Cliente,
                                          int Contato, int Usuario, const QString& Tipo, const QString& Banco,
                                          const QString& TipoServicoOS, const QString& TipoVeiculo,
                                          const QString& pChassi) {
  AtualizaGeral01();
  DLL_GravaContatoPosVenda(Empresa, Revenda, Cliente, Contato, Usuario, U16(Tipo), U16(Banco), U16(TipoServicoOS),
                           U16(TipoVeiculo), U16(pChassi), ChaveSessao());
  VerificaErroGeral01();
}

// ============================================================================================
// Parts library calls
// ============================================================================================

double TdmGeralServer::MovimentaItem(TSQLConnection* PConexao, int PEmpresa, int PRevenda, int Codigo_Interno,
                                     const QString& PCampo, const QString& Opcao, double Quantidade,
                                     bool UsaTransacao) {
  AtualizaPecas01();
  auto f = FPecas01->Funcao<decltype(&DLL_MovimentaItemCon)>("DLL_MovimentaItemCon");
  TSQLConnection* con = PConexao ? PConexao : Conexao();
  const QString nome = con ? con->QtConnectionName() : QString();
  const double quantidade =
      f(U16(nome), PEmpresa, PRevenda, Codigo_Interno, U16(PCampo), U16(Opcao), Quantidade, UsaTransacao, 0);
  VerificaErroPecas01();
  return quantidade;
}

bool TdmGeralServer::LancaEncerramentoItem(int PEmpresa, int PRevenda, int Codigo_Interno,
                                           const QString& pDataInicialMovimento, bool pEncerramento) {
  const TDateTime inicio = StrToDateTime(pDataInicialMovimento);
  AtualizaPecas01();
  auto f = FPecas01->Funcao<decltype(&DLL_LancaEncerramentoItem)>("DLL_LancaEncerramentoItem");
  const bool ok = f(PEmpresa, PRevenda, Codigo_Interno, inicio, 0, pEncerramento);
  if (!ok && dmConexao) {
    auto ultimo = FPecas01->Funcao<const char16_t* (*)()>("DLL_UltimoErroPecas01");
    dmConexao->SetMensagemErro(DeU16(ultimo()));
  }
  return ok;
}
