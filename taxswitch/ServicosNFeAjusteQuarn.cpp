/*
 * Carries out the steps of issuing an adjustment invoice by handing them to the program's global
 * modules, adding session data from Aplicacao where the request holds none. The posting, the
 * generation and the decimals query use the shared connection FConexao.SQLConnection, while the
 * request number moves to a connection of its own when a transaction is open there. The module
 * pointers are tested at the call and not kept. Exceptions from the modules pass to the caller,
 * except those that BuscaEmpresaDesenvolvedora turns into Erro.
 */
#include "taxswitch/ServicosNFeAjusteQuarn.h"

#include <memory>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "finance/dmIntegracaoContabil.h"
#include "general/dmGeralServer.h"
#include "general/fiscal/EmpresaDesenvolvedora.h"
#include "general/functions/dmFuncoesGerais.h"
#include "nfe/dmNotaFiscalEletronica.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"

namespace {

// The argument brings its own preposition: "de NF-e" gives "o módulo de NF-e não foi criado".
QString ModuloAusente(const char* Modulo) {
  return QStringLiteral("o módulo %1 não foi criado").arg(QLatin1String(Modulo));
}

}  // namespace

// Only references are kept, so the connection module and the general library must outlive this
// object.
TServicosNFeAjusteQuarn::TServicosNFeAjusteQuarn(TdmConexao& Conexao, TdmGeralServer& Geral)
    : FConexao(Conexao), FGeral(Geral) {}

int TServicosNFeAjusteQuarn::ProximaRequisicaoNFe() {
  // The request counter is kept under company 1, dealership 1 whatever the session. It is drawn
  // outside the invoice's transaction: the general library takes a number inside the transaction
  // its connection holds, and the invoice's, open on the shared connection, may still be rolled
  // back; a request number must stay used. So it is drawn on a connection of its own and
  // committed at once.
  TSQLConnection* principal = FConexao.SQLConnection;
  // With no transaction open on the shared connection, nothing pending could take the number back,
  // so the library draws it directly.
  if (!principal || !principal->InTransaction())
    return FGeral.BuscaProximoNumero(1, 1, QStringLiteral("FAT_REQUISICAO_NFE"), QStringLiteral("REQUISICAO"), nullptr,
                                    1);
  // The clone is opened before the try block: when it cannot connect there is no transaction to
  // undo, and unique_ptr releases it.
  std::unique_ptr<TSQLConnection> propria(principal->CloneConnection());
  propria->Open();
  try {
    propria->StartTransaction();
    const int n = FGeral.BuscaProximoNumeroTran(propria.get(), 1, 1, QStringLiteral("FAT_REQUISICAO_NFE"),
                                                QStringLiteral("REQUISICAO"), 1);
    propria->Commit();
    propria->Close();
    return n;
  } catch (...) {
    // The failure may come before the transaction began or after it ended, hence the test. The
    // rethrow leaves the caller without a number rather than with one that was undone.
    if (propria->InTransaction()) propria->Rollback();
    propria->Close();
    throw;
  }
}

bool TServicosNFeAjusteQuarn::IntegraContabilidade(int Operacao, QString& Erro) {
  if (!dmIntegracaoContabil) {
    Erro = ModuloAusente("de integração contábil");
    return false;
  }
  // The posting gets the shared connection, so it stands or falls with the invoice's transaction.
  // User, company and dealership are those of the session; only the operation comes from the
  // caller.
  return dmIntegracaoContabil->IntegraContabilidade(QStringLiteral("A"), FConexao.SQLConnection, Aplicacao->Usuario(),
                                                    Aplicacao->Empresa(), Aplicacao->Revenda(), Operacao, 0, 0, false,
                                                    false, false);
}

// A missing functions module gives the empty code, just as a session outside that regime does; it
// does not fail the step.
QString TServicosNFeAjusteQuarn::CodigoMD5() {
  if (!Aplicacao->UsaPAFECF() || !dmFuncoesGerais) return {};
  return dmFuncoesGerais->RetornaCodigoMD5();
}

// Asks the service with the session's data as JSON and parses the reply. No reply, an empty reply
// and an unreadable reply return false with their own texts in Erro.
bool TServicosNFeAjusteQuarn::BuscaEmpresaDesenvolvedora(TEmpresaDesenvolvedoraNFe& Dados, QString& Erro) {
  TRequest_RetornaEmpresaDesenvolvedora pedido;
  pedido.PreencheSessao();
  TEmpresaDesenvolvedoraMetodos api;
  QString resposta;
  try {
    resposta = api.BuscaEmpresaDesenvedora(pedido.AsJSON());
  } catch (const EAbort&) {
    // The service was not reached; its dialog was shown.
    Erro = QStringLiteral("o serviço da empresa desenvolvedora não respondeu");
    return false;
  }
  if (resposta.isEmpty()) {
    Erro = QStringLiteral("a empresa desenvolvedora não foi encontrada");
    return false;
  }
  // Parsed into a local object first, so Dados keeps its earlier contents when the reply turns out
  // to be invalid.
  TResponse_GerEmpresaDesenvolvedora emp;
  try {
    emp.AssignFromJSON(resposta);
  } catch (const std::exception& e) {
    Erro = QStringLiteral("resposta inválida do serviço da empresa desenvolvedora: ") + QString::fromUtf8(e.what());
    return false;
  }
  Dados.Cnpj = emp.CnpjEmpresaDesenv;
  Dados.Responsavel = emp.ResponsavelTecnicoDesenv;
  Dados.Email = emp.EmailDesenv;
  Dados.Telefone = emp.TelefoneDesenv;
  return true;
}

bool TServicosNFeAjusteQuarn::GeraNFeletronica(const TGeracaoNFeAjuste& P, QString& Status, QString& Descricao) {
  if (!dmNotaFiscalEletronica) {
    // Status and Descricao are filled here as well, so a missing module reaches the caller by the
    // same route as a refused generation.
    Status = QStringLiteral("99");
    Descricao = ModuloAusente("de NF-e");
    return false;
  }
  TdmNotaFiscalEletronica& nfe = *dmNotaFiscalEletronica;
  // Must come before the generation: the NF-e module is a shared instance, and the NF-e has to be
  // written on the connection that holds the still uncommitted invoice.
  nfe.AtribuiConexao(FConexao.SQLConnection);
  QString situacao;
  // The invoice's keys, the MD5 code and the developer's data come from the request; brand,
  // database and date come from the session. The arguments are positional, with many neighbours of
  // the same type, so a swapped pair would still compile. The situation the call returns is
  // dropped, as this interface has no place for it.
  return nfe.GeraNFeletronica(P.Empresa, P.Revenda, P.Requisicao, P.NroNota, P.Contato, P.TipoTransacao, P.Serie,
                              QStringLiteral("S"), QStringLiteral("P"), nfe.sPbFormaEmissao(), Aplicacao->Marca(),
                              Aplicacao->TipoMarca(), Aplicacao->BancoDados(), Aplicacao->DataHora(false, true), 10,
                              Status, Descricao, situacao, P.Formulario, false, false, QString(), P.CodigoMD5, false,
                              QString(), P.Desenvolvedora.Cnpj, P.Desenvolvedora.Responsavel, P.Desenvolvedora.Email,
                              P.Desenvolvedora.Telefone);
}

// Takes no company or dealership: the session's are used, so the session must still be the one the
// invoice was issued under. The module writes its answer straight into the fields of R.
bool TServicosNFeAjusteQuarn::EnviaNfe(int Requisicao, int NroNota, const QString& TipoTransacao, const QString& Serie,
                                       TRetornoEnvioNFe& R) {
  if (!dmNotaFiscalEletronica) {
    R.Status = QStringLiteral("99");
    R.Descricao = ModuloAusente("de NF-e");
    R.Situacao = QStringLiteral("E");
    return false;
  }
  return dmNotaFiscalEletronica->EnviaNfe(Aplicacao->Empresa(), Aplicacao->Revenda(), Requisicao, NroNota,
                                          TipoTransacao, Serie, QStringLiteral("P"), R.Status, R.Descricao,
                                          R.Situacao, R.EmailCliente, R.Chave, R.Xml, QString(), QString(), QString(),
                                          QString(), QString(), QString(), QString());
}

bool TServicosNFeAjusteQuarn::RetornaNomeEmailCliente(int Cliente, QString& Nome, QString& Emails,
                                                      QString& PrimeiroEmail) {
  // A missing module looks the same to the caller as a customer without a usable address, and the
  // output strings stay as they were.
  if (!dmNotaFiscalEletronica) return false;
  return dmNotaFiscalEletronica->RetornaNomeEmailCliente(Cliente, Nome, Emails, PrimeiroEmail);
}

bool TServicosNFeAjusteQuarn::Utiliza4DecimaisPecas(int Empresa, int Revenda) {
  TSQLDataSet q;
  q.SetSQLConnection(FConexao.SQLConnection);
  q.SetCommandText(
      QStringLiteral("select USAR_4DECIMAIS_PECAS from GER_REVENDA where EMPRESA = :Empresa and REVENDA = :Revenda"));
  q.ParamByName(QStringLiteral("Empresa")).SetAsInteger(Empresa);
  q.ParamByName(QStringLiteral("Revenda")).SetAsInteger(Revenda);
  q.Open();
  // Only an exact "S" counts as yes; a dealership without a row gives false, and the row test
  // comes first so that no field is read from an empty result.
  const bool sim = !q.IsEmpty() && q.Fields()[0]->AsString() == QLatin1String("S");
  q.Close();
  return sim;
}

bool TServicosNFeAjusteQuarn::EnviaEmailNFe(const TEmailNFeAjuste& E, QString& Erro) {
  if (!dmNotaFiscalEletronica) {
    Erro = ModuloAusente("de NF-e");
    return false;
  }
  const bool ok = dmNotaFiscalEletronica->EnviaEmailNFe(E.Empresa, E.Revenda, E.NumeroNota, E.Contador, E.Serie,
                                                        E.Transacao, E.ChaveNFe, E.Destinatario, false, false,
                                                        QByteArray(), QString());
  // The module keeps the reason of its last failure, so it is read right after the call, before
  // another e-mail can replace it.
  if (!ok) Erro = dmNotaFiscalEletronica->UltimaOcorrenciaEmail();
  return ok;
}

// Works in two steps: the general functions supply the layout type, logo and watermark of the
// dealership, then the NF-e module prints with them. Both modules are therefore required; when
// both are absent, the NF-e one is named.
bool TServicosNFeAjusteQuarn::ImprimeDanfe(int Empresa, int Revenda, const QString& Chave, const QByteArray& Xml,
                                           bool Utiliza4Decimais, QString& Erro) {
  if (!dmNotaFiscalEletronica || !dmFuncoesGerais) {
    Erro = ModuloAusente(dmNotaFiscalEletronica ? "de funções gerais" : "de NF-e");
    return false;
  }
  int tipo = 0;
  QString logo, marcaDagua;
  dmFuncoesGerais->CriaImprimeDanfe(Empresa, Revenda, Chave, tipo, logo, marcaDagua, Utiliza4Decimais);
  // Type 1 selects tiNorvelQuarn; another value, including the initial 0, selects tiSavrel. The
  // XML is decoded from UTF-8 for printing only, and the caller's bytes stay untouched.
  const bool ok = dmNotaFiscalEletronica->ImprimeDanfe(
      QString(), tipo == 1 ? TTipoIntegracaoNFe::tiNorvelQuarn : TTipoIntegracaoNFe::tiSavrel, QString::fromUtf8(Xml),
      logo, marcaDagua, QString(), false, QString(), Utiliza4Decimais);
  if (!ok) Erro = dmNotaFiscalEletronica->UltimoErroDanfe();
  return ok;
}

void TServicosNFeAjusteQuarn::Aguarde(bool Mostra, const QString& Mensagem) {
  // Calling an empty std::function would throw, so an unset callback is skipped and the issue runs
  // without a waiting window.
  if (AoAguardar) AoAguardar(Mostra, Mensagem);
}
