// Forwarders of the general client module to the server services of the contact fiscal
// profile, the item discount check and promotions, the parts library calls, the after-sales
// contact and the internal messages.
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeral.h"
#include "general/dmGeralServer.h"

// Offers shorter call forms for stock movement, discount, promotion and after-sales contact, and
// ends in one FServidor call for each task. The short overloads fill in the missing arguments and
// call the longer one, so a default is set in one place and the server is reached from the longest
// form. Where no connection is given, the one of dmConexao is used, or null when that module does
// not exist. The remaining methods forward directly, and FServidor must be set before any of them
// is called.
void TdmGeral::IntervaloMsgTimer(int pUsuario, bool& pAbreMensagem, bool& pAbreAutoriza, bool& pAbreSolicita) {
  FServidor->IntervaloMsgTimer(pUsuario, pAbreMensagem, pAbreAutoriza, pAbreSolicita);
}

double TdmGeral::ArredondamentoISSQN(const QString& PArredondaISSQN, double PBaseISSQN, double PAliquotaISSQN) {
  return FServidor->ArredondamentoISSQN(PArredondaISSQN, PBaseISSQN, PAliquotaISSQN);
}

// The starting date crosses as text through DateTimeToStr, the same form ItemEmPromocao uses for
// its date.
bool TdmGeral::LancaEncerramentoItem(int PEmpresa, int PRevenda, int Codigo_Interno, TDateTime pDataInicialMovimento,
                                     bool pEncerramento) {
  return FServidor->LancaEncerramentoItem(PEmpresa, PRevenda, Codigo_Interno, DateTimeToStr(pDataInicialMovimento),
                                          pEncerramento);
}

void TdmGeral::GravaMensagem(int UsuarioOrigem, int UsuarioDestino, const QString& Assunto, const QString& Mensagem) {
  FServidor->GravaMensagem(UsuarioOrigem, UsuarioDestino, Assunto, Mensagem);
}

bool TdmGeral::ExisteIndicadorPresenca(int PEmpresa, int PRevenda, int PContato) {
  return FServidor->ExisteIndicadorPresenca(PEmpresa, PRevenda, PContato);
}

// Two answers come back through PIndPres and PConsFinal and a third through PEhZonaFrancaManaus.
// PUFRevenda sits between them but is an input, so mind the order when calling.
void TdmGeral::RetornaIndPresEConsFinal(int PEmpresa, int PRevenda, int PContato, int& PIndPres, QString& PConsFinal,
                                        const QString& PUFRevenda, bool& PEhZonaFrancaManaus) {
  FServidor->RetornaIndPresEConsFinal(PEmpresa, PRevenda, PContato, PIndPres, PConsFinal, PUFRevenda,
                                      PEhZonaFrancaManaus);
}

// The shortest form turns the transaction on: MovimentaItem(1, 2, 500, campo, opcao, 3) becomes
// the same call with UsaTransacao true, and the next overload then adds the connection. A caller
// that already runs a transaction can choose the flag itself in the longer forms.
double TdmGeral::MovimentaItem(int PEmpresa, int PRevenda, int Codigo_Interno, const QString& PCampo,
                               const QString& Opcao, double Quantidade) {
  return MovimentaItem(PEmpresa, PRevenda, Codigo_Interno, PCampo, Opcao, Quantidade, true);
}

// Supplies the shared connection. The test on dmConexao avoids reading a member of a missing
// module; the server then receives a null connection.
double TdmGeral::MovimentaItem(int PEmpresa, int PRevenda, int Codigo_Interno, const QString& PCampo,
                               const QString& Opcao, double Quantidade, bool UsaTransacao) {
  return MovimentaItem(dmConexao ? dmConexao->SQLConnection : nullptr, PEmpresa, PRevenda, Codigo_Interno, PCampo,
                       Opcao, Quantidade, UsaTransacao);
}

// Last link of the chain and the only one that talks to the server, so a change meant for all
// three forms belongs here.
double TdmGeral::MovimentaItem(TSQLConnection* PConexao, int PEmpresa, int PRevenda, int Codigo_Interno,
                               const QString& PCampo, const QString& Opcao, double Quantidade, bool UsaTransacao) {
  return FServidor->MovimentaItem(PConexao, PEmpresa, PRevenda, Codigo_Interno, PCampo, Opcao, Quantidade,
                                  UsaTransacao);
}

// Fills in 0 for the part value and 0 for the policy. The zeros stand at different places, the
// third and the sixth argument, because the longer form puts Vlr_Peca before the permission flag.
int TdmGeral::Desconto_Individual(int Item_Estoque, double Pct_Desconto, bool VerificarPermissaoItem, int Nro_cliente,
                                  const QString& OrigemContato) {
  return Desconto_Individual(Item_Estoque, Pct_Desconto, 0, VerificarPermissaoItem, Nro_cliente, 0, OrigemContato);
}

int TdmGeral::Desconto_Individual(int Item_Estoque, double Pct_Desconto, double Vlr_Peca, bool VerificarPermissaoItem,
                                  int Nro_cliente, int Politica, const QString& OrigemContato) {
  return FServidor->Desconto_Individual(Item_Estoque, Pct_Desconto, Vlr_Peca, VerificarPermissaoItem, Nro_cliente,
                                        Politica, OrigemContato);
}

// Takes the program's processing date as the day to check, which need not be today. Without an
// Aplicacao object the system date is used.
int TdmGeral::ItemEmPromocao(int PEmpresa, int PRevenda, int CodigoInterno, double& PrecoPromocao) {
  return ItemEmPromocao(PEmpresa, PRevenda, CodigoInterno, PrecoPromocao,
                        Aplicacao ? Aplicacao->DataProcessamento() : Date());
}

// For callers that need just the int answer: the price goes into a local variable and is dropped.
int TdmGeral::ItemEmPromocao(int PEmpresa, int PRevenda, int CodigoInterno) {
  double preco = 0;
  return ItemEmPromocao(PEmpresa, PRevenda, CodigoInterno, preco);
}

int TdmGeral::ItemEmPromocao(int PEmpresa, int PRevenda, int CodigoInterno, double& PrecoPromocao, TDateTime PData) {
  return FServidor->ItemEmPromocao(PEmpresa, PRevenda, CodigoInterno, PrecoPromocao, DateTimeToStr(PData));
}

// Follows the same pattern as MovimentaItem: the shared connection is added, or null without
// dmConexao, and the overload below does the call.
void TdmGeral::GravaContatoPosVenda(int Empresa, int Revenda, int Cliente, int Contato, int Usuario,
                                    const QString& Tipo, const QString& Banco, const QString& TipoServicoOS,
                                    const QString& TipoVeiculo, const QString& pChassi) {
  GravaContatoPosVenda(dmConexao ? dmConexao->SQLConnection : nullptr, Empresa, Revenda, Cliente, Contato, Usuario,
                       Tipo, Banco, TipoServicoOS, TipoVeiculo, pChassi);
}

void TdmGeral::GravaContatoPosVenda(TSQLConnection* Conexao, int Empresa, int Revenda, int Cliente, int Contato,
                                    int Usuario, const QString& Tipo, const QString& Banco,
                                    const QString& TipoServicoOS, const QString& TipoVeiculo, const QString& pChassi) {
  FServidor->GravaContatoPosVenda(Conexao, Empresa, Revenda, Cliente, Contato, Usuario, Tipo, Banco, TipoServicoOS,
                                  TipoVeiculo, pChassi);
}
