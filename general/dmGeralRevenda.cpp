// The dealership register (GER_REVENDA through cdsRevenda): defaults of a new dealership, the
// CNPJ checks, the chat integration's required settings, the e-commerce pricing mark, the one
// head office of the database, the copy of the settings to the sister companies' same dealership
// and the management-information (EIS) link.
#include <QDate>
#include <QLoggingCategory>
#include <QVariant>

#include "core/Aplicacao.h"
#include "core/ClientBinding.h"
#include "core/dmConexao.h"
#include "general/dmGeral.h"
#include "general/dmGeralServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "util/MensagemDlg.h"
#include "util/QelUtils.h"

// Keeps the dealership register consistent through the events of cdsRevenda. Opening binds the
// dataset and sets its company, inserting fills the defaults, and BeforePost refuses a bad row
// before anything is stored. AfterPost then refreshes the EIS link, applies the row and, once it
// is in the database, settles the head office and copies the settings to sister companies. Those
// last steps are direct SQL on GER_REVENDA, so they bypass the events and checks of cdsRevenda.
// Reads throw on failure, while the direct statements only log it.
Q_LOGGING_CATEGORY(lcGeralRevenda, "quarn.general.dealership")

namespace {

// One statement with its values bound in order; a failure is logged by the connection module.
bool ExecutaRevenda(const QString& sql, const QVariantList& valores) {
  // Without a connection the statement is reported as failed rather than thrown. The callers here
  // go on after a false result, so a failed copy or mark does not interrupt a save that has
  // already happened.
  if (!dmConexao) return false;
  TSQLDataSet ds;
  ds.SetSQLConnection(dmConexao->SQLConnection);
  ds.SetCommandText(sql);
  // Values go in by position, not by name, so their order must follow the markers in the
  // statement. The loop stops at the shorter of the two lists.
  for (int i = 0; i < valores.size() && i < ds.ParamCount(); ++i) ds.Params().Items(i).SetValue(valores.at(i));
  const bool ok = dmConexao->ExecutaDMLParam(ds);
  if (!ok) qCWarning(lcGeralRevenda).noquote() << "statement failed:" << dmConexao->GetMensagemErro();
  return ok;
}

// The first column of every row of a query with bound values.
QVariantList LeColunaRevenda(const QString& sql, const QVariantList& valores) {
  // This throws where ExecutaRevenda returns false, because an empty list has a meaning for the
  // callers: in cdsRevendaBeforePost it would read as no other CNPJ to compare with and let the
  // row through.
  if (!dmConexao) throw EDatabaseError(QStringLiteral("O módulo de conexão não foi criado."));
  TSQLDataSet ds;
  ds.SetSQLConnection(dmConexao->SQLConnection);
  ds.SetNoMetadata(true);
  ds.SetCommandText(sql);
  for (int i = 0; i < valores.size() && i < ds.ParamCount(); ++i) ds.Params().Items(i).SetValue(valores.at(i));
  ds.Open();
  QVariantList linhas;
  // Null columns stay in the list as null values, so the count matches the rows;
  // cdsRevendaAfterInsert tests for them.
  for (ds.First(); !ds.Eof(); ds.Next()) linhas << ds.Fields()[0]->Value();
  return linhas;
}

// A field the dataset does not have reads as empty text. A caller comparing with S therefore takes
// a missing column as switched off, and the check of required settings takes it as not filled in.
QString TextoCampoRevenda(const TDataSet& DataSet, const char* campo) {
  const TField* f = DataSet.FindField(QLatin1String(campo));
  return f ? f->AsString() : QString();
}

// Tells whether an edit changed a field, by comparing its old and current values. A field the
// dataset does not have counts as unchanged.
bool MudouCampoRevenda(const TDataSet& DataSet, const char* campo) {
  const TField* f = DataSet.FindField(QLatin1String(campo));
  if (!f) return false;
  const QVariant antes = f->OldValue(), agora = f->Value();
  const bool antesNulo = !antes.isValid() || antes.isNull(), agoraNulo = !agora.isValid() || agora.isNull();
  // When one side is null the texts are not compared: null to 0 is a change, null to null is not.
  // Testing this first keeps a null from being taken for an empty text.
  if (antesNulo || agoraNulo) return antesNulo != agoraNulo;
  // Both sides are turned into text by the field's type, so that a different variant type for the
  // same value does not look like a change.
  return f->AsString() != TField::ValueToString(antes, f->DataType());
}

}  // namespace

// Names the settings that CopiaParametrosRevenda carries to a sister company. The keys, the CNPJ,
// the head office mark and the FlyChat fields are absent, so each sister keeps its own. A new
// setting is copied only once it is added here. Each name must be a column of GER_REVENDA and
// appear once, because all of them go into a single statement and one bad name makes the whole
// copy fail.
const QStringList& TdmGeral::ColunasCopiaRevenda() {
  // Built at the first call and shared afterwards, so returning a reference is valid for the life
  // of the program.
  static const QStringList colunas{"TRIBUTA_FRETE",
                                   "TRIBUTA_SEGURO",
                                   "TRIBUTA_ENCARGOS",
                                   "TRIBUTA_FRANQUIA",
                                   "MODELO_NFVEICULOS",
                                   "MODELO_NFPECAS",
                                   "MODELO_NFOFICINA",
                                   "MODELO_NFENTRADA",
                                   "MODELO_FATURA",
                                   "MODELO_DUPLICATA",
                                   "MODELO_BLOQUETO",
                                   "CODFISCAL_OPERACAO",
                                   "CODFISCAL_OPERACAO_ENTRADAS",
                                   "PCT_ISSQN",
                                   "PCT_PIS",
                                   "PCT_COFINS",
                                   "PCT_IR",
                                   "CDCI_AUTOMATICO",
                                   "LUCRO_PRESUMIDO",
                                   "IPI_BASE_PIS",
                                   "DIR_ARQUIVOS",
                                   "DESC_ICMS",
                                   "PCT_PIS_USADOS",
                                   "OBS_PADRAO_BCRED",
                                   "PCT_CSLL",
                                   "PCT_PIS_ST",
                                   "PCT_COFINS_ST",
                                   "IMP_BRUTO_SERV_NF",
                                   "COD_TRIBUT_BCRED",
                                   "PCT_COFINS_USADOS",
                                   "OBS_ISS_RETIDO",
                                   "BLOQ_VENDA_PRAZO",
                                   "ESTPECAS_ST",
                                   "MARGEM_LUCRO",
                                   "SOMA_FRETEPF_ICMRET",
                                   "OBRIGATORIO_CGCCPF",
                                   "USUARIO_NOTIFICACAO_CGCCPF",
                                   "OBRIGATORIO_CFOP",
                                   "USUARIO_NOTIFICACAO_CFOP",
                                   "CODFISCAL_OPERACAO_FRANQUIA",
                                   "IPI_VENDA",
                                   "CODFISCAL_OPERACAO_FRANQUIA_FE",
                                   "PROCESSO_DESPESA",
                                   "ICMS_INTERESTADUAL",
                                   "CODFISCAL_OPERACAODE_NFCUPOM",
                                   "CODFISCAL_OPERACAOFE_NFCUPOM",
                                   "TEMPO_NOTA",
                                   "CALCULAR_RETENCAO_ISSQN",
                                   "IMPRIME_NF_AJUSTE_INV",
                                   "DIR_ARQUIVOS_EXPORTACAO",
                                   "SEPARAR_NOTAS_PECAS_ST",
                                   "ALIQUOTA_ISSQN_LEASING",
                                   "MODELO_NFPRESTSERV",
                                   "BASE_ISSQN_BRUTA",
                                   "EMITIR_CONTRANOTA",
                                   "PCT_PIS_MAQ_USADA",
                                   "PCT_COFINS_MAQ_USADA",
                                   "ISSQN_MINIMO_RETENCAO",
                                   "BLOQUEAR_CLI_VEND_OFI",
                                   "BLOQUEAR_CLI_VEND_PEC",
                                   "BLOQUEAR_CLI_VEND_VEI",
                                   "CONTROLA_ECF_SC",
                                   "FRETE_RATEADO_NOTA",
                                   "OBS_FRETE",
                                   "DIR_IMAGEM_CLIENTE",
                                   "DIR_IMAGEM_NOTA_FISCAL",
                                   "TERMINACAO_IMAGEM",
                                   "SEPARADOR_IMAGEM",
                                   "IMPRIME_NSU",
                                   "IMP_VLRBRUTO_NF_ISSRET",
                                   "EH_ENCERRAMES_CONVERSAO",
                                   "LIMPAR_PARAMETROS_CONSULTAS",
                                   "IMPNF_PECSERV_FORM_SEPARADO",
                                   "MODELO_NFENTRADA_VEICULO",
                                   "CONTROLA_ECF_MG",
                                   "PCT_INSS",
                                   "OBS_INSS_RETIDO",
                                   "USUARIO_EMAIL",
                                   "SENHA_EMAIL",
                                   "HOST_EMAIL",
                                   "PORT_EMAIL",
                                   "EMAIL_AGENDA",
                                   "HORARIO_BLOQUEIO_INI",
                                   "HORARIO_BLOQUEIO_FIM",
                                   "QTDE_DIAS_PERMITIDOS",
                                   "OBS_ICMS_COMO_DESC",
                                   "USUARIO_RETORNO",
                                   "COD_SERVICO_ISSQN",
                                   "COD_CNAE_FISCAL",
                                   "DEVOLVE_COM_ADJUDICACAO",
                                   "VERIFICA_MUNICIPIO",
                                   "TROCA_SENHA_PERIODICA",
                                   "QTDE_DIAS_TROCA_SENHA",
                                   "QTDE_DIAS_AVISA_TROCA",
                                   "ORDENA_NOTA",
                                   "OBS_SUFRAMA",
                                   "IMP_VLRBRUTO_NF_INSSRET",
                                   "IMP_TOTAL_CST_ALIQICMS_NF",
                                   "IMPRIME_NFSERVICOS_OUTROFORM",
                                   "RATEIO_DESPESA_CONTABIL",
                                   "RATEIO_DESPESA_GERENCIAL",
                                   "PCT_LIVRE_BD",
                                   "TAMANHO_MAXIMO_BD",
                                   "CONTABILIDADE_SUMARIZADA",
                                   "LOGOMARCA",
                                   "PRECISA_SECAOOFI_NFDESPESA",
                                   "PERGUNTA_SEPARA_PECSERV",
                                   "GERA_DET_VEICULO",
                                   "USUARIO_SMS",
                                   "SENHA_SMS",
                                   "IMP_TITULOS_VLR_PROPORC",
                                   "GERA_NRO_CUPOM_RAPIDO",
                                   "DET_VEICULOS_USADO",
                                   "PERMITE_NF_DESP_CLIENTE",
                                   "OBS_DADOS_ADICIONAIS",
                                   "EXTENSAO_RELATORIO",
                                   "PCT_IR_PECAS",
                                   "OBS_PCC",
                                   "TIPO_MARCA",
                                   "NAO_IMP_DADOS_VEIC_OS",
                                   "PCT_IR_SERVICOS_GOVERNO",
                                   "COD_REGIME_TRIBUTARIO",
                                   "ENV_HORA_SAIDA",
                                   "IMP_DATAHORA_SAIDA",
                                   "MODELO_FICHA_INDIVIDUAL",
                                   "ARREDONDA_ISSQN",
                                   "CONSISTE_SIMULACAO_RES",
                                   "REVENDA_MONTADORA",
                                   "USA_CONVENIO_DESPESAS",
                                   "OBS_RECIBOS",
                                   "BLOQ_VENDA_VEIC_NOVO_OS_INT",
                                   "BLOQ_VENDA_VEIC_USADO_OS_INT",
                                   "HOMOLOGACAO",
                                   "NAOTIRA_ICMS_FRETEPF_ICMRET",
                                   "PCT_MVA_ICMSST_FPF",
                                   "PCT_ALIQICMS_ICMSRET_PF",
                                   "IMP_OBSERVACAO_REVENDA_NFSE",
                                   "INTEGRA_TITULOPGTO_CONT",
                                   "QUEBRA_LINHA",
                                   "NF_SEM_IMPRIMIR_VAL_IPI",
                                   "ARRENDONDA_ISSQN",
                                   "ARREDONDAMENTO_DECIMAIS",
                                   "SELECIONA_MUNICIPIO_ISSQN",
                                   "OBRIGAR_FONTE_FORNEC_NFENTRADA",
                                   "TEMPOESPERA_SAP",
                                   "ALTERA_PLANO_CONTAS",
                                   "TEMPO_MAXIMO_CANC_NOTA",
                                   "QDT_HORAS_DIF_SERVIDOR",
                                   "ENVIA_QTD_IGUAL_1_DSF",
                                   "VER_ORCAMENTO_DESPESA",
                                   "IMP_DADOS_DI_NF_SAIDA",
                                   "CALCULA_ISSQN_COM_ISSQN_RETIDO",
                                   "SO_CANCELAR_RPS_VALIDADA",
                                   "DIAS_UTILIZAR_NFRETROATIVA",
                                   "MODELO_NFRETROATIVA",
                                   "PATH_SCHEMA_NFE",
                                   "IMP_MARCA_AGUA_NOTAS",
                                   "UTILIZA_OFFICE_365",
                                   "GERA_ISS_NORMAL_COM_ISS_RET",
                                   "REALIZA_ASSINATURA",
                                   "TEMPO_CONSULTA_ENVIO",
                                   "EMPRESA_RODAPE_CORVANE",
                                   "BLOQ_EMISSAO_DATA_DIF_ATUAL",
                                   "CONSISTIR_QELXML",
                                   "EXIGE_REFER_CST_PIS_COFINS",
                                   "READTIMEOUT",
                                   "BLOQ_CLIENTE_OUTROS",
                                   "CODIGO_DUPLICATA_ESPECIAL",
                                   "VAL_MINIMO_RETER_IRRF",
                                   "TROCAR_REVENDA_FRENTE_CAIXA",
                                   "OBS_SIMPLES_NACIONAL",
                                   "TRIBUTA_PCC_VALOR_VENDA",
                                   "PCC_EMNOME_CLIENTE",
                                   "DOWNLOAD_NFE",
                                   "CONF_OPERACAO_AUTO",
                                   "DOWNLOAD_RAIZ_CNPJ",
                                   "PCT_PARTILHA_ICMS_INTER",
                                   "FORMA_CALC_IMPOSTOS_NT2015_03",
                                   "UF_NAO_ACEITAM_ISENTO_NFST",
                                   "MODELO_NFDEBITO",
                                   "DIR_ARQUIVOS_TXT",
                                   "WS_PAF_ECF_ENVIAR",
                                   "WS_PAF_ECF_CONSULTAR",
                                   "WS_PAF_ECF_VALIDAR",
                                   "CEST_NCM_DESC_CUPOM",
                                   "INTEGRA_TITULOPGTO_CONT_CP",
                                   "USAR_4DECIMAIS_PECAS",
                                   "INTEGRA_DESCONTO_SEPARADO",
                                   "IMPRIMIR_ROMANEIO_DANFE",
                                   "RESPEITA_LIMITE_FUNCIONARIO",
                                   "IMPORTAR_DESPESAS_SAIDAS",
                                   "CLICAR_UMA_VEZ_NFE",
                                   "NFSE_XML_HYUNDAI",
                                   "OBS_RETENCAO_PIS_COFINS",
                                   "USAR_PER_ACRESCIMO_PARTILHA",
                                   "FCI_USA_PEPS",
                                   "OBS_VERTICAL_DUPL_LASER",
                                   "OBS_HORIZONTAL_DUPL_LASER",
                                   "TIPO_LANCAMENTO_PREVISAO",
                                   "INTEGRA_NFDESCLIV_CONT",
                                   "IMPEDENFSE_NOME_REVENDA",
                                   "SUBTRICMSRET_TOTNF_LANCCONTAB",
                                   "USAR_CTRL_EXPEDICAO_FCX",
                                   "VERIFICA_EMPREV_IMP_ATIVO",
                                   "ALTERAR_DTA_ENTRADA_SAIDA",
                                   "COMO_CALCULAR_ICMS_COMO_DESC",
                                   "VALIDA_CHAVE_NFE_ENTRADA",
                                   "PCC_REGIME_CAIXA",
                                   "SUBTRAI_VAL_ISS_BASE_PISCOFINS",
                                   "USA_CONTROLE_SENHAS",
                                   "NRO_SENHAS_UTILIZADAS",
                                   "LIMITE_SENHAS_DIGITADAS",
                                   "RETER_PISCOFINS_ST_MONO_OP",
                                   "INTEGRAR_NF_BRUTO",
                                   "WS_CAPTURA_LEADS_ITAU",
                                   "CALCULA_SN_TRATAMENTODIF",
                                   "CONTRIBUINTE_IPI",
                                   "REVENDA_VENDE_OUTRA_MARCA",
                                   "HABILITA_FECHPERIODO_MENU55845",
                                   "HABILITA_FECHPERIODO_MENU55859",
                                   "DIR_IMAGEM_ITEM",
                                   "ICMSRET_ULT_COMPRA_NFTRANSF",
                                   "DIR_ARQUIVOS_WEB",
                                   "SUBTRAI_ICMSST_PIS_COFINS",
                                   "TROCA_SENHA_USR_NOVO",
                                   "URL_QUARN_KOVO",
                                   "GRAVA_LANC_CX_NFCANCEL",
                                   "ICMSDESONERADO_NOVAFORMULA",
                                   "BASE_PCC_TPROD_ICMSST",
                                   "NAODESCONTAR_ICMSDESONERADO",
                                   "UTILIZA_ICMS125_SP",
                                   "OBS_ITENS_SEM_FCP",
                                   "OBS_CAPANF_SEM_FCP",
                                   "VALIDA_LANC_CONTRAPARTIDA",
                                   "REQUER_TLS_EMAIL",
                                   "EFDICMSIPI_COMPLETO",
                                   "PRECIFICACAO_QUARNCOMMERCE",
                                   "COEF_PADRAO_QUARNCOMMERCE",
                                   "USA_LGPD",
                                   "NAO_PERMITE_LANC_MSM_CONTA",
                                   "INTEGRA_IRDESPNOTA_CP",
                                   "CONTROLA_MULTI_EMISSOES",
                                   "PERMITE_ALTERAR_ENDERECO_NF",
                                   "VENDE_VEI_INACABADO",
                                   "URL_API_QUARN_KOVO_PUBLICA",
                                   "DTA_ALTERACAO",
                                   "PIS_COFINS_NFDESP_CONCILIADOR",
                                   "TIPO_CC_CTB_IMP_OS",
                                   "SOLICITA_FATURAS",
                                   "TEMPO_MAX_RETORNO_SEFAZ",
                                   "IMPRIME_NFAJUSTE_SAIDA",
                                   "UTILIZA_PROC_APROVA_USADO",
                                   "OBRIGA_APROV_UTILIZ_TRANSAC",
                                   "TRANSACAO_APROV_UTILIZACAO",
                                   "LOCAL_IMG_LOGO_DANFE",
                                   "TEXTO_MARCA_DAGUA",
                                   "USA_MOV_CENTRO_CUSTO",
                                   "UTILIZA_PROC_APROVA_ZERO",
                                   "CALCULA_FUNRURAL",
                                   "INSS_FUNRURAL",
                                   "RAT_FUNRURAL",
                                   "SENAR_FUNRURAL",
                                   "SUBIR_APROVACOES",
                                   "APROVACAO_NOVO_PRODUTO",
                                   "APROVACAO_NOVO_SERVICO",
                                   "DADOS_RECEB_BENEF",
                                   "VAL_LIMITE_TROCO",
                                   "NAO_USA_CONTABILIDADE",
                                   "CNPJ_EMPRESA_DESENV",
                                   "CONSIDERA_DATA_REVENDA_TITULO",
                                   "SERVICO_AGRUP_SERV_OS",
                                   "DESCR_SERV_AGRUP_SERV_OS",
                                   "TIPO_CALC_IR_PEC",
                                   "TIPO_CALC_IR_SER",
                                   "ARREDONDA_TRUNCA_IR",
                                   "TIPO_CALC_PCC_SER",
                                   "ARREDONDA_TRUNCA_PCC",
                                   "GERA_LCTO_TRANSITORIO_IMPOSTOS",
                                   "HABILITA_BOTAO_ALTPAGTO",
                                   "EXCL_PIS_COFINS_SUFRAMA_NORDT",
                                   "SERVIDOR_NFE",
                                   "SERVIDOR_NFE_BKP",
                                   "NFE_CERTIFICADO",
                                   "NFE_AMBIENTE",
                                   "NFE_UF_NORMAL",
                                   "NFE_UF_CONTINGENCIA",
                                   "NFE_ENVIA_EMAIL",
                                   "NFE_SERVIDOR_EMAIL",
                                   "NFE_PORTA_EMAIL",
                                   "NFE_USUARIO_EMAIL",
                                   "NFE_SENHA_EMAIL",
                                   "NFE_ASSUNTO_EMAIL",
                                   "NFE_MENSAGEM_EMAIL",
                                   "NFE_EMAIL_ENVIO",
                                   "IMPRIMIR_DEDUCOES_NFSE",
                                   "ENVIA_NFE_TRANSPORTADORA",
                                   "IMPRIMIR_INFCOMPLEM_OUTRASINF",
                                   "NFS_ENVIA_EMAIL",
                                   "NFS_SERVIDOR_EMAIL",
                                   "NFS_PORTA_EMAIL",
                                   "NFS_USUARIO_EMAIL",
                                   "NFS_SENHA_EMAIL",
                                   "NFS_ASSUNTO_EMAIL",
                                   "NFS_MENSAGEM_EMAIL",
                                   "NFS_EMAIL_ENVIO",
                                   "NFS_EMAIL_COPIA"};
  return colunas;
}

// ============================================================================================
// Opening and a new dealership
// ============================================================================================

void TdmGeral::cdsRevendaBeforeOpen(TDataSet& DataSet) {
  // Prepares cdsRevenda to read the dealerships of the current company. The cast is unchecked, so
  // this handler may only be attached to a client dataset.
  auto& cds = static_cast<TClientDataSet&>(DataSet);
  // The binding comes before FetchParams below, which needs a provider to ask for the parameters.
  if (FServidor) BindClientDataSet(cds, *FServidor, false);
  // Without the application object the company is 0.
  const int empresa = Aplicacao ? Aplicacao->Empresa() : 0;
  if (!cdsEmpresa->Active()) {
    // Opening the companies must not reload the dealerships being opened here.
    bPvAbrindoRevenda = true;
    // The flag must go down on both ways out. If it stayed up after a failed open, later openings
    // of the companies would still be treated as part of this one.
    try {
      cdsEmpresa->Open();
      // Positions the companies on the current one, since cdsRevendaAfterInsert takes the company
      // of a new dealership from that row. When cdsEmpresa was already open its position is left
      // alone.
      cdsEmpresa->Locate(QStringLiteral("EMPRESA"), empresa);
    } catch (...) {
      bPvAbrindoRevenda = false;
      throw;
    }
    bPvAbrindoRevenda = false;
  }
  // The parameters are fetched before the company is set, because the value needs an existing
  // parameter to go into. A query without EMPRESA is opened as it is.
  cds.FetchParams();
  if (cds.Params().FindParam(QStringLiteral("EMPRESA")))
    cds.Params().ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(empresa);
}

// Sets the edit masks each time the dataset opens. Fields not in the query are passed over.
void TdmGeral::cdsRevendaAfterOpen(TDataSet& DataSet) {
  // The CNPJ is stored without the mask's literals; the blocking hours are edited as hour and
  // minute of the time stamp.
  if (TField* f = DataSet.FindField(QStringLiteral("CNPJ")))
    f->SetEditMask(QStringLiteral("99\\.999\\.999\\.0000\\-00;0;_"));
  // The two last zeros of the mask are literals and the 1 keeps literals in the text, so the user
  // types only hour and minute: 18 and 30 give 18:30:00. The 9 lets the first digit of the hour
  // stay blank.
  for (const char* c : {"HORARIO_BLOQUEIO_INI", "HORARIO_BLOQUEIO_FIM"})
    if (TField* f = DataSet.FindField(QLatin1String(c))) f->SetEditMask(QStringLiteral("!90:00:\\0\\0;1;_"));
}

// Fills in a new dealership before the user sees it. These are starting values only; the user may
// change them, and the checks wait for cdsRevendaBeforePost.
void TdmGeral::cdsRevendaAfterInsert(TDataSet& DataSet) {
  // The row selected in cdsEmpresa wins over the application's current company, so a dealership
  // can be added to a company other than the one the user is logged in to.
  const int empresa = cdsEmpresa->Active() && !cdsEmpresa->IsEmpty()
                          ? cdsEmpresa->FieldByName(QStringLiteral("EMPRESA"))->AsInteger()
                          : (Aplicacao ? Aplicacao->Empresa() : 0);
  QString raiz;
  // Dealership 1 serves as the model for the CNPJ base. If it does not exist yet, as in a new
  // company, or has a null CNPJ, the base stays empty and the user types the whole number.
  const QVariantList cnpj = LeColunaRevenda(
      QStringLiteral("select CNPJ from GER_REVENDA where EMPRESA = :EMPRESA and REVENDA = 1"), {empresa});
  if (!cnpj.isEmpty() && !cnpj.first().isNull()) raiz = TAplicacao::BuscaCnpjBase(cnpj.first().toString());

  // Defaults for columns the dataset does not have are skipped, so a shorter query does not break
  // the insert.
  auto define = [&DataSet](const char* campo, const QVariant& valor) {
    if (TField* f = DataSet.FindField(QLatin1String(campo))) f->SetValue(valor);
  };
  define("EMPRESA", empresa);
  define("DTA_PROCESSAMENTO", QDate::currentDate());
  // These switches start as an explicit N instead of null, so a reader of the stored row finds a
  // definite answer.
  for (const char* campo : {"DESC_ICMS", "SEPARAR_NOTAS_PECAS_ST", "BLOQ_VENDA_VEIC_NOVO_OS_INT",
                            "BLOQ_VENDA_VEIC_USADO_OS_INT", "CDCI_AUTOMATICO", "ESTPECAS_ST", "SOMA_FRETEPF_ICMRET"})
    define(campo, QStringLiteral("N"));
  // Only the base goes in, so the number is still incomplete. The user has to add the rest, and
  // cdsRevendaBeforePost validates the whole and compares its base with the company's other
  // dealerships.
  define("CNPJ", raiz);
  // The percentages start at 0 and not null, so a field the user leaves untouched is stored as a
  // number.
  for (const char* campo : {"PCT_IR", "PCT_IR_SERVICOS_GOVERNO", "PCT_ISSQN", "PCT_PIS", "PCT_COFINS", "MARGEM_LUCRO"})
    define(campo, 0);
  define("EH_ENCERRAMES_CONVERSAO", QStringLiteral("S"));
}

// ============================================================================================
// Saving
// ============================================================================================

void TdmGeral::cdsRevendaBeforePost(TDataSet& DataSet) {
  // Decides whether the row may be stored. Each failed check shows its own message and then calls
  // Abort, which leaves by an exception without a second message, so the row stays in edit and
  // nothing after that check runs.
  const QString cnpj = TextoCampoRevenda(DataSet, "CNPJ").trimmed();
  if (!ValidaCNPJ(cnpj)) {
    ExibeMensagemDlg(QStringLiteral("CNPJ informado não é válido."), mtWarning, mbOKOnly);
    Abort();
  }

  const QString raiz = TAplicacao::BuscaCnpjBase(cnpj);
  // The comparison uses the stored rows of the row's own company, not those loaded on screen. When
  // an existing dealership is edited its own stored CNPJ is among them, so its base cannot be
  // changed here, even if it is the company's only dealership. The first dealership of a company
  // finds no rows and passes.
  const QVariantList guardados =
      LeColunaRevenda(QStringLiteral("select CNPJ from GER_REVENDA where EMPRESA = :EMPRESA"),
                      {DataSet.FieldByName(QStringLiteral("EMPRESA"))->Value()});
  for (const QVariant& v : guardados) {
    // One difference is enough to refuse the row. Both numbers go through the same BuscaCnpjBase,
    // so they are reduced in the same way before they are compared.
    if (TAplicacao::BuscaCnpjBase(v.toString()) != raiz) {
      ExibeMensagemDlg(
          QStringLiteral("[Erro 2011] Parte inicial do CNPJ deve ser igual em todas as revendas cadastradas."), mtError,
          mbOKOnly);
      Abort();
    }
  }

  // The chat settings are required only while the integration is switched on; with any value other
  // than S they may stay empty.
  if (TextoCampoRevenda(DataSet, "USA_INTEGRACAO_FLYCHAT") == QLatin1String("S")) {
    // The missing settings are gathered and shown in one message, so the user can complete them
    // all before trying again. With the user and the department missing, the message lists two
    // lines.
    QString faltam;
    auto vazio = [&DataSet](const char* campo) { return TextoCampoRevenda(DataSet, campo).trimmed().isEmpty(); };
    // For the numeric codes 0 means not chosen, so it counts as missing, as does a field the
    // dataset lacks.
    auto zero = [&DataSet](const char* campo) {
      const TField* f = DataSet.FindField(QLatin1String(campo));
      return !f || f->AsInteger() == 0;
    };
    const QString fim = QStringLiteral("\r\n");
    if (vazio("TIPO_TRANSACAO_FLYCHAT")) faltam += QStringLiteral("Tipos de Transação na aba FlyChats.") + fim;
    if (zero("USUARIO_FLYCHAT")) faltam += QStringLiteral("Usuário na aba FlyChats.") + fim;
    if (vazio("VENDEDORES_FLYCHAT")) faltam += QStringLiteral("Vendedores na aba FlyChats.") + fim;
    if (zero("DEPARTAMENTO_FLYCHAT")) faltam += QStringLiteral("Departamento na aba FlyChats.") + fim;
    if (!faltam.isEmpty()) {
      ExibeMensagemDlg(
          QStringLiteral("ATENÇÃO. É necessário informar os campos abaixo: ") + QStringLiteral("\n") + faltam,
          mtWarning, mbOKOnly);
      Abort();
    }
  }

  // The mark is set once even if both pricing fields changed, because the second test is skipped
  // when the first is true. A save that leaves both fields as they were does not set it.
  if (MudouCampoRevenda(DataSet, "COEF_PADRAO_QUARNCOMMERCE") ||
      MudouCampoRevenda(DataSet, "PRECIFICACAO_QUARNCOMMERCE"))
    MarcaAlteracaoEcommerce();

  // The audit comes last, after the checks that can abort, so a refused row leaves no audit entry.
  // The two names given are the key that identifies the dealership.
  AuditaCadastro(DataSet, QStringLiteral("GER_REVENDA"), {QStringLiteral("EMPRESA"), QStringLiteral("REVENDA")});
}

// Does the work that follows a save. Order matters: the key and the head office mark are read
// first, then the row is applied, and only then do the direct statements run, because they work on
// what the database holds. The EIS link is handled ahead of all this, while the dataset is still
// on the posted row.
void TdmGeral::cdsRevendaAfterPost(TDataSet& DataSet) {
  int empresaEIS = 0, revendaEIS = 0;
  // The link is refreshed only if ParRevendaEIS is set and returns true, which also supplies the
  // two EIS codes. In the NFE system it is skipped; without an application object that test does
  // not apply and the link is still handled.
  if (!(Aplicacao && Aplicacao->Sistema() == QLatin1String("NFE")) && ParRevendaEIS &&
      ParRevendaEIS(empresaEIS, revendaEIS))
    AtualizaVinculoRevendaEIS(DataSet, empresaEIS, revendaEIS);

  // The row's values, read before the apply may put it back into edit.
  const QVariant empresa = DataSet.FieldByName(QStringLiteral("EMPRESA"))->Value();
  const QVariant revenda = DataSet.FieldByName(QStringLiteral("REVENDA"))->Value();
  // When this is true, one update over the whole table gives S to this dealership and N to the
  // rest: saving dealership 2 of company 1 as head office takes the mark from whichever row had
  // it. When it is false nothing is updated, so removing the mark does not choose another head
  // office.
  const bool matriz = TextoCampoRevenda(DataSet, "EMPRESA_REVENDA_MATRIZ") == QLatin1String("S");

  // The apply must come before the statements below. A new dealership has no row in the database
  // until then, so the head office update could not mark it and the copy would have no origin row
  // to read.
  cdsPadraoAfterPost(DataSet);

  // One head office in the whole database.
  if (matriz)
    ExecutaRevenda(QStringLiteral("update GER_REVENDA set EMPRESA_REVENDA_MATRIZ = case when EMPRESA = :EMPRESA and "
                                  "REVENDA = :REVENDA then 'S' else 'N' end"),
                   {empresa, revenda});
  // EmpresasDuplicacao gives the companies that follow this one; when it is not set there is no
  // copying. Each company has its own statement, so a failure in one is logged and the next is
  // still tried.
  if (EmpresasDuplicacao)
    for (const int irma : EmpresasDuplicacao(empresa.toInt()))
      CopiaParametrosRevenda(empresa.toInt(), revenda.toInt(), irma);
}

// Overwrites the settings of one dealership with those of the same dealership number in another
// company. Null settings are copied too and clear what the sister had. If the sister company has
// no dealership with that number, no row is changed. Statements are built from the column list
// because both databases need each column named, but in different syntax.
void TdmGeral::CopiaParametrosRevenda(int PEmpresaOrigem, int PRevendaOrigem, int PEmpresaDestino) {
  const QStringList& colunas = ColunasCopiaRevenda();
  QStringList atribuicoes;
  QString sql;
  if (Aplicacao && Aplicacao->BancoDados() == QLatin1String("ORACLE")) {
    // An update of the join of the two rows.
    QStringList destino, origem;
    // One pass builds all three lists, so they stay in step. Both rows have the same column names,
    // so each side needs its own prefix: PCT_PIS becomes "d.PCT_PIS d_PCT_PIS" and "o.PCT_PIS
    // o_PCT_PIS", and the assignment reads "d_PCT_PIS = o_PCT_PIS".
    for (const QString& c : colunas) {
      destino << QStringLiteral("d.") + c + QStringLiteral(" d_") + c;
      origem << QStringLiteral("o.") + c + QStringLiteral(" o_") + c;
      atribuicoes << QStringLiteral("d_") + c + QStringLiteral(" = o_") + c;
    }
    // Oracle updates through a join only when each target row can meet a single origin row, which
    // it judges by a unique key. EMPRESA with REVENDA must therefore be such a key of GER_REVENDA.
    sql = QStringLiteral("update (select ") + destino.join(QStringLiteral(", ")) + QStringLiteral(", ") +
          origem.join(QStringLiteral(", ")) +
          QStringLiteral(
              " from GER_REVENDA d, GER_REVENDA o where o.EMPRESA = :ORIGEM and o.REVENDA = :REVENDA and d.EMPRESA = "
              ":DESTINO "
              "and d.REVENDA = o.REVENDA) set ") +
          atribuicoes.join(QStringLiteral(", "));
  } else {
    // Firebird: the target row merged with the origin row (no row is inserted).
    for (const QString& c : colunas) atribuicoes << QStringLiteral("d.") + c + QStringLiteral(" = o.") + c;
    // This branch serves any database not named ORACLE, and also runs without an application
    // object. Here the prefixes are enough, as in "d.PCT_PIS = o.PCT_PIS". With no branch for
    // unmatched rows, a missing sister dealership is left missing.
    sql =
        QStringLiteral(
            "merge into GER_REVENDA d using (select * from GER_REVENDA where EMPRESA = :ORIGEM and REVENDA = :REVENDA) "
            "o on (d.EMPRESA = :DESTINO and d.REVENDA = o.REVENDA) when matched then update set ") +
        atribuicoes.join(QStringLiteral(", "));
  }
  // Both statements have their markers in the order ORIGEM, REVENDA, DESTINO, so one list of
  // values serves them. A change to either text must keep that order, since the binding is by
  // position.
  ExecutaRevenda(sql, {PEmpresaOrigem, PRevendaOrigem, PEmpresaDestino});
}

// ============================================================================================
// The management-information link
// ============================================================================================

void TdmGeral::AtualizaVinculoRevendaEIS(TDataSet& DataSet, int pEmpresaEIS, int pRevendaEIS) {
  // Moves the EIS link of a dealership in two steps: the row now pointing to it is released, then
  // GravaVinculoRevendaEIS points the new one to it. Releasing first keeps two EIS rows from
  // claiming the same dealership. If the new codes are not positive the second step does nothing,
  // and the dealership ends without a link.
  cdsRevendaEIS->Close();
  // The same dataset serves both steps with different queries, so each one closes it, changes the
  // text and fetches the parameters again before opening.
  cdsRevendaEIS->SetCommandText(
      QStringLiteral("select * from EIS_REVENDA where EMPRESA_SAVREL = :EMPRESA_SAVREL and REVENDA_SAVREL = "
                     ":REVENDA_SAVREL"));
  cdsRevendaEIS->FetchParams();
  cdsRevendaEIS->Params()
      .ParamByName(QStringLiteral("EMPRESA_SAVREL"))
      .SetValue(DataSet.FieldByName(QStringLiteral("EMPRESA"))->Value());
  cdsRevendaEIS->Params()
      .ParamByName(QStringLiteral("REVENDA_SAVREL"))
      .SetValue(DataSet.FieldByName(QStringLiteral("REVENDA"))->Value());
  cdsRevendaEIS->Open();
  // A dealership that had no link yet has nothing to release.
  if (!cdsRevendaEIS->IsEmpty()) {
    cdsRevendaEIS->First();
    cdsRevendaEIS->Edit();
    // A released row stays in the table with 0 in both columns, which stands for no dealership.
    // Only the first row found is released, so this counts on a dealership having at most one.
    cdsRevendaEIS->FieldByName(QStringLiteral("EMPRESA_SAVREL"))->SetAsInteger(0);
    cdsRevendaEIS->FieldByName(QStringLiteral("REVENDA_SAVREL"))->SetAsInteger(0);
    cdsRevendaEIS->Post();
  }
  cdsRevendaEIS->Close();
  GravaVinculoRevendaEIS(DataSet, pEmpresaEIS, pRevendaEIS);
}

// Points one EIS row, found by its own key, to the dealership, creating it if needed. If that row
// was linked to another dealership, the new link replaces the old one.
void TdmGeral::GravaVinculoRevendaEIS(TDataSet& DataSet, int pEmpresaEIS, int pRevendaEIS) {
  // Zero or negative codes mean that no EIS dealership was chosen, so no row is created for them.
  if (pEmpresaEIS <= 0 || pRevendaEIS <= 0) return;
  cdsRevendaEIS->Close();
  cdsRevendaEIS->SetCommandText(
      QStringLiteral("select * from EIS_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA"));
  cdsRevendaEIS->FetchParams();
  cdsRevendaEIS->Params().ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(pEmpresaEIS);
  cdsRevendaEIS->Params().ParamByName(QStringLiteral("REVENDA")).SetAsInteger(pRevendaEIS);
  cdsRevendaEIS->Open();
  if (!cdsRevendaEIS->IsEmpty()) {
    cdsRevendaEIS->Edit();
  } else {
    // A new EIS dealership may belong to an EIS company that is not registered yet. The company is
    // inserted first, with its code alone, so that the parent row is there before the dealership
    // is posted.
    if (LeColunaRevenda(QStringLiteral("select EMPRESA from EIS_EMPRESA where EMPRESA = :EMPRESA"), {pEmpresaEIS})
            .isEmpty())
      ExecutaRevenda(QStringLiteral("insert into EIS_EMPRESA (EMPRESA) values (:EMPRESA)"), {pEmpresaEIS});
    cdsRevendaEIS->Append();
  }
  // Set in both cases. For an appended row these are the key; for an edited one they repeat the
  // values it was found by.
  cdsRevendaEIS->FieldByName(QStringLiteral("EMPRESA"))->SetAsInteger(pEmpresaEIS);
  cdsRevendaEIS->FieldByName(QStringLiteral("REVENDA"))->SetAsInteger(pRevendaEIS);
  // The SAVREL pair comes from the current row of the dataset that was saved, so DataSet must
  // still be on that dealership. cdsRevendaAfterPost ensures this by handling the link before its
  // apply.
  cdsRevendaEIS->FieldByName(QStringLiteral("EMPRESA_SAVREL"))
      ->SetValue(DataSet.FieldByName(QStringLiteral("EMPRESA"))->Value());
  cdsRevendaEIS->FieldByName(QStringLiteral("REVENDA_SAVREL"))
      ->SetValue(DataSet.FieldByName(QStringLiteral("REVENDA"))->Value());
  cdsRevendaEIS->Post();
  cdsRevendaEIS->Close();
}
