// Forwards of the general-functions client to the server method of the same name.
#include <QCoreApplication>
#include <QFileInfo>

#include "general/dmGeralCallback.h"
#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/dmFuncoesGeraisServer.h"

// Hands calls to FServidor and returns its answers, adapting the arguments where the two sides
// differ. Dates leave as text, the processing time of ConsultaNfe returns as text and is turned
// into a date, and several calls gain the callback from CallbackRelatorioErro(). Reference
// parameters pass through, so the server writes directly into the caller's variables. FServidor is
// used without a test and has to be set first. LigaServicosNFe also installs a callback that leads
// back to this object.
void TdmFuncoesGerais::PovoaUsa4CasasDecimais() { FServidor->PovoaUsa4CasasDecimais(); }

void TdmFuncoesGerais::VerificaVersao(const QString& pVersao, const QString& pAplicacao) {
  QString programa = pAplicacao;
  // An empty name falls back to the running executable's file name in upper case, extension
  // included: a program file "abc.exe" is passed as "ABC.EXE".
  if (programa.isEmpty()) programa = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUpper();
  // The server takes the program first and the version second, the reverse of this method. Both
  // are text, so a swap would compile unnoticed.
  FServidor->VerificaVersao(programa, pVersao);
}

QString TdmFuncoesGerais::RetornaCodPropriedadeVeiculoInventario(int pEmpresa, int pRevenda, const QString& Veiculo,
                                                                 TDateTime DataLimite, int& pCliente,
                                                                 QString& pFisJur) {
  // The limit date travels as day, month and four-digit year in a fixed pattern, unlike the
  // DateTimeToStr calls further down. pCliente and pFisJur are references the server can write to,
  // in addition to the returned code.
  return FServidor->RetornaCodPropriedadeVeiculoInventario(pEmpresa, pRevenda, Veiculo,
                                                           FormatDateTime(QStringLiteral("dd/mm/yyyy"), DataLimite),
                                                           pCliente, pFisJur);
}

int TdmFuncoesGerais::BuscaFrequenciaSMS(int iPfEmpresa, int iPfRevenda) {
  return FServidor->BuscaFrequenciaSMS(iPfEmpresa, iPfRevenda);
}

void TdmFuncoesGerais::VerificaCertificados() { FServidor->VerificaCertificados(); }

QString TdmFuncoesGerais::EnviaSMS(int iPfEmpresa, int iPfRevenda, int iPfContato, const QString& sPfProvedor) {
  // The callback is obtained anew for each call and goes last, after the provider.
  return FServidor->EnviaSMS(iPfEmpresa, iPfRevenda, iPfContato, sPfProvedor, CallbackRelatorioErro());
}

QString TdmFuncoesGerais::EnviaSMSProvidencia(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfProvidencia,
                                              const QString& sPfProvedor) {
  return FServidor->EnviaSMSProvidencia(iPfEmpresa, iPfRevenda, iPfContato, iPfProvidencia, sPfProvedor,
                                        CallbackRelatorioErro());
}

void TdmFuncoesGerais::AtualizaVMotors(int pAvaliacao, int pIDVMotors, const QString& pJSon) {
  FServidor->AtualizaVMotors(pAvaliacao, pIDVMotors, pJSon);
}

QString TdmFuncoesGerais::BuscaAtributoTransacao(const QString& Transacao, const QString& Atributo,
                                                 bool ExibirMsgErro) {
  // The callback goes between the attribute and ExibirMsgErro, so the argument order differs from
  // this method's own.
  return FServidor->BuscaAtributoTransacao(Transacao, Atributo, CallbackRelatorioErro(), ExibirMsgErro);
}

double TdmFuncoesGerais::BuscaValorCompraVeicUsado(const QString& pEmpresa, const QString& pVeiculo) {
  return FServidor->BuscaValorCompraVeicUsado(pEmpresa, pVeiculo);
}

QString TdmFuncoesGerais::EscreveLogSemData(const QString& sLcArquivo, const QString& sLcErro) {
  return FServidor->EscreveLogSemData(sLcArquivo, sLcErro);
}

void TdmFuncoesGerais::CarregaParamNfeRevenda(int pEmpresa, int pRevenda, const QString& pTipoNota) {
  FServidor->CarregaParamNfeRevenda(pEmpresa, pRevenda, pTipoNota);
}

bool TdmFuncoesGerais::VerificaServidoNFeQel(int pEmpresa, int pRevenda, QString& PDescrStatusNFE, QString& PStatusNFE,
                                             bool pEmissaoNfe, const QString& pTipoNota) {
  // Besides the returned flag, the server can fill PDescrStatusNFE and PStatusNFE, the description
  // coming before the status.
  return FServidor->VerificaServidoNFeQel(pEmpresa, pRevenda, PDescrStatusNFE, PStatusNFE, pEmissaoNfe, pTipoNota);
}

void TdmFuncoesGerais::CriaImprimeDanfe(int pEmpresa, int pRevenda, const QString& pChaveNFe, int& pTipoIntegracaoNFe,
                                        QString& pLogotipo, QString& pMarcaDagua, bool PUtiliza4DecimaisPecas) {
  // pTipoIntegracaoNFe, pLogotipo and pMarcaDagua are the caller's own variables here, though only
  // the first two are open to change; pMarcaDagua is a const reference.
  FServidor->CriaImprimeDanfe(pEmpresa, pRevenda, pChaveNFe, pTipoIntegracaoNFe, pLogotipo, pMarcaDagua,
                              PUtiliza4DecimaisPecas);
}

void TdmFuncoesGerais::ConsultaNfe(const QString& pChaveNFe, QString& pStatus, QString& pMotivo, QString& pProtoco,
                                   TDateTime& pDtHrProcessamento, int pRequisicao) {
  // The server delivers the processing time as text, so a local string stands in for the caller's
  // date during the call.
  QString dataHora;
  FServidor->ConsultaNfe(pChaveNFe, pStatus, pMotivo, pProtoco, dataHora, CallbackRelatorioErro(), pRequisicao);
  // Runs after the server call, which fills the text. An empty or unreadable text gives 0, so the
  // caller's earlier date never survives a completed call and 0 has to be read as no known time.
  pDtHrProcessamento = StrToDateTimeDef(dataHora.trimmed(), 0);
}

bool TdmFuncoesGerais::IniciaVendaSatNorvel(int pEmpresa, int pRevenda, const QString& pEstabelecimento,
                                            const QString& pSerialPos, const QString& pCnpj, double pIcmsBaseSAT,
                                            double pValorTotalVenda, QString& pReferenciaClient,
                                            QString& pIdPagamento, const QString& pGuidPOS) {
  // The sale's reference and payment id are references, so they can change in the caller along
  // with the returned result.
  return FServidor->IniciaVendaSatNorvel(pEmpresa, pRevenda, pEstabelecimento, pSerialPos, pCnpj, pIcmsBaseSAT,
                                         pValorTotalVenda, pReferenciaClient, pIdPagamento, pGuidPOS);
}

// Hands the services to the server side, then points the access-key query at this object's own
// SituacaoChaveAcessoSefaz. Code that relies on that query has to run after this call.
void TdmFuncoesGerais::LigaServicosNFe(const TServicosNFeFuncoesGerais& Servicos) {
  FServidor->LigaServicosNFe(Servicos);
  // The callback captures this, so it must not be called once this object is destroyed. Status and
  // Descricao stay references all the way through, which lets the answer reach whoever calls it.
  ConsultaSituacaoChaveAcesso = [this](int pEmpresa, int pRevenda, const QString& Chave, QString& Status,
                                       QString& Descricao) {
    return SituacaoChaveAcessoSefaz(pEmpresa, pRevenda, Chave, Status, Descricao);
  };
}

int TdmFuncoesGerais::BuscaFrequenciaFordFacil(int pEmpresa, int pRevenda) {
  return FServidor->BuscaFrequenciaFordFacil(pEmpresa, pRevenda);
}
int TdmFuncoesGerais::BuscaFrequenciaFordSEIS(int pEmpresa, int pRevenda) {
  return FServidor->BuscaFrequenciaFordSEIS(pEmpresa, pRevenda);
}
int TdmFuncoesGerais::BuscaFrequenciaAgendaFord(int pEmpresa, int pRevenda) {
  return FServidor->BuscaFrequenciaAgendaFord(pEmpresa, pRevenda);
}
int TdmFuncoesGerais::BuscaFrequenciaAgendaRemessa(int pEmpresa, int pRevenda) {
  return FServidor->BuscaFrequenciaAgendaRemessa(pEmpresa, pRevenda);
}
int TdmFuncoesGerais::BuscaFrequenciaPartnet(int iPfTipo, int iPfEmpresa, int iPfRevenda) {
  // The type comes before company and dealership, unlike the neighbouring frequency queries. All
  // three are int, so a wrong order would compile without a warning.
  return FServidor->BuscaFrequenciaPartnet(iPfTipo, iPfEmpresa, iPfRevenda);
}
int TdmFuncoesGerais::BuscaFormularioNotaLocacao(const QString& PTransacao, int PContato) {
  return FServidor->BuscaFormularioNotaLocacao(PTransacao, PContato);
}
int TdmFuncoesGerais::BuscaFormularioBloquetoLocacao(const QString& PTransacao, int PContato) {
  return FServidor->BuscaFormularioBloquetoLocacao(PTransacao, PContato);
}
bool TdmFuncoesGerais::AutopartLiberado(int PEmpresa, int PRevenda, bool ExibirMensagem) {
  // Here the callback is the server's first argument, ahead of the company and dealership.
  return FServidor->AutopartLiberado(CallbackRelatorioErro(), PEmpresa, PRevenda, ExibirMensagem);
}
QString TdmFuncoesGerais::BuscaAtributoFonteFornecedora(int Fonte, const QString& Atributo, bool ExibirMsgErro) {
  return FServidor->BuscaAtributoFonteFornecedora(Fonte, Atributo, CallbackRelatorioErro(), ExibirMsgErro);
}
void TdmFuncoesGerais::AtualizaClienteBolsao(int pCliente, const QString& pValor) {
  // No result comes back from this call; the callback passed last is the only extra channel the
  // server is given.
  FServidor->AtualizaClienteBolsao(pCliente, pValor, CallbackRelatorioErro());
}
bool TdmFuncoesGerais::EnquadramentoIPI(int pEmpresa, int pRevenda, const QString& pTipoTransacao, int pCodigo_tribut,
                                        int pCodCliente) {
  return FServidor->EnquadramentoIPI(pEmpresa, pRevenda, pTipoTransacao, pCodigo_tribut, pCodCliente);
}
double TdmFuncoesGerais::DescontoLoteEconomico(int cod_item, int num_lote) {
  return FServidor->DescontoLoteEconomico(cod_item, num_lote);
}

int TdmFuncoesGerais::ClassificaCliente(TSQLConnection* Conexao, int Empresa, int Revenda, int Cliente,
                                        const QString& BancoDados, TDateTime DataProcessamento, int Opcao) {
  // The date is sent as text in the process's current date and time format, so the reading side
  // has to expect that same format. Conexao is passed on as received, with no default put in for
  // null.
  return FServidor->ClassificaCliente(Conexao, Empresa, Revenda, Cliente, BancoDados,
                                      DateTimeToStr(DataProcessamento), Opcao);
}

bool TdmFuncoesGerais::TestaParametroClassificacao(TSQLConnection* Conexao, int Empresa, int Cliente, int NroVeiculos,
                                                   int Aquisicao, int Condicao, const QString& Marca,
                                                   const QString& Modelo, const QString& Local,
                                                   const QString& NovoUsado, const QString& BancoDados,
                                                   TDateTime DataProcessamento) {
  // The five int values and the five texts that follow keep the same order on both sides; the
  // compiler cannot catch a swap within either group, so a new parameter has to be added at the
  // same place in both.
  return FServidor->TestaParametroClassificacao(Conexao, Empresa, Cliente, NroVeiculos, Aquisicao, Condicao, Marca,
                                                Modelo, Local, NovoUsado, BancoDados, DateTimeToStr(DataProcessamento));
}

int TdmFuncoesGerais::BuscaNroRevisoes(TSQLConnection* Conexao, const QString& Chassi, int Empresa,
                                       TDateTime DataProcessamento, int& TotalRevisoes) {
  // Two numbers come back: the function result and TotalRevisoes, which the server writes through
  // the reference.
  return FServidor->BuscaNroRevisoes(Conexao, Chassi, Empresa, DateTimeToStr(DataProcessamento), TotalRevisoes);
}

bool TdmFuncoesGerais::KmValida(TSQLConnection* Conexao, const QString& pChassi, int pKM, int pNroVirada,
                                const QString& pDataEmissao) {
  // The callback goes in between pKM and pNroVirada. pDataEmissao is already text and is passed as
  // given, without the date conversion used by the methods above.
  return FServidor->KmValida(Conexao, pChassi, pKM, CallbackRelatorioErro(), pNroVirada, pDataEmissao);
}

QString TdmFuncoesGerais::BuscaTipoFamilia(const QString& sPfChassi) { return FServidor->BuscaTipoFamilia(sPfChassi); }

void TdmFuncoesGerais::RestauraPadraoGrid(int pUsuario, const QString& pUnit, TcxGridDBTableView* pView,
                                          int pContador) {
  // The view is passed as a pointer, so the server side works on the caller's live grid, not on a
  // copy.
  FServidor->RestauraPadraoGrid(pUsuario, pUnit, pView, pContador);
}

void TdmFuncoesGerais::GravaPadraoGrid(int pUsuario, const QString& pUnit, TcxGridDBTableView* pView,
                                       int iLcPContador, const QString& sLcPDesConfiguracao) {
  FServidor->GravaPadraoGrid(pUsuario, pUnit, pView, iLcPContador, sLcPDesConfiguracao);
}

bool TdmFuncoesGerais::DeveReabrirOS(int iPfFatOperacaoOri, QString& sPfTipoOS, QString& sPfTipoNFOS,
                                     int& iPfContatoOS, QString& sPfSolicitacoesOs) {
  // The flag is only part of the answer: the two type texts, the contact and the requests are
  // references the server can fill in the same call.
  return FServidor->DeveReabrirOS(iPfFatOperacaoOri, sPfTipoOS, sPfTipoNFOS, iPfContatoOS, sPfSolicitacoesOs);
}
