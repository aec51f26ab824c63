#pragma once
// The inventory-adjustment invoice of a definitive run: an outgoing note of the dealership to
// itself, one line per part (or vehicle) whose value is the item's ICMS credit. Writes the CFOP
// check before the run, the header with its operation records and its closed CRM contact, the
// lines and the totals. One object per invoice, holding the invoice's database transaction from
// CriaNotaAjuste to FechaNotaAjuste (commit, or issue) or DesfazNotaAjuste (rollback); the
// run's stock updates of the invoice's parts go into that same transaction of the shared
// connection. The destructor rolls back a transaction left open.
//
//   TNotaAjuste nota(*dmConexao, geralServer, DadosNotaAjuste(params, errorLog));
//   nota.VerificaMapeamentoCFOP(pecas)   // before anything is written; false: "e1"
//   nota.CriaNotaAjuste()                // false: already rolled back, MensagemErro() says why
//   nota.IncluiItemNotaAjuste(...)       // per part; false: Erro set, stop and DesfazNotaAjuste
//   nota.FechaNotaAjuste()               // totals, then issue or commit; false: rolled back
//
// Every failed write (operations, contact, header, lines, totals) sets Erro, goes to the run's
// error log and makes its method return false; nothing is committed while Erro is set.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "taxswitch/ParametrosApuracao.h"
#include "taxswitch/PecaApuracao.h"

class TdmConexao;
class TdmGeralServer;
class TGuardaTransacao;
class TSQLDataSet;
class TServicosNFeAjuste;
struct TRetornoEnvioNFe;

// The line tax code and CFOP of a part, by everything their lookups depend on: the part's exit
// tax code, the company and dealership, the transaction, the dealership's customer and its
// state. A lookup that failed is not kept (it is asked again for the next part).
class TCacheCFOP {
 public:
  struct TChave {
    int CodSaida = 0;
    int Empresa = 0;
    int Revenda = 0;
    QString TipoTransacao;
    int Cliente = 0;
    QString UF;
    bool operator==(const TChave&) const = default;
  };
  const std::pair<int, int>* Busca(const TChave& Chave) const {
    const auto i = FCodigos.constFind(Chave);
    return i == FCodigos.constEnd() ? nullptr : &*i;
  }
  void Guarda(const TChave& Chave, int CodTributacao, int CFOP) { FCodigos.insert(Chave, {CodTributacao, CFOP}); }
  int NovaRefCTCFOP = -1;  // UtilizaNovaRefCTCFOP of the session, read once (-1: not yet)

 private:
  QHash<TChave, std::pair<int, int>> FCodigos;
};

inline size_t qHash(const TCacheCFOP::TChave& c, size_t seed = 0) {
  return qHashMulti(seed, c.CodSaida, c.Empresa, c.Revenda, c.TipoTransacao, c.Cliente, c.UF);
}

// What the invoice takes from the work form.
struct TDadosNotaAjuste {
  int Empresa = 0;                // edtCodEmpresa
  int Revenda = 0;                // edtCodRevenda
  QString TipoTransacao;          // edtCodTransacao (key of the transaction lookup)
  int Departamento = -1;          // key of dblckDepartamento (-1: none)
  int ViaTransporte = -1;         // key of dblckViaTransporte (-1: none)
  TDateTime DataNota = 0;         // dpDataNFInvent
  TDateTime DataCorte = 0;        // dtAnoMes (cut-over date)
  bool IntegraPisCofins = false;  // ckbIntegraPisCofins
  bool Imprime = false;           // bPVImprimeNFAjusteInv: printable invoice
  bool UsaNFe = false;            // bPvUsaNFeletronica
  QString TipoIntegracao;         // sPvTipoIntegracao (GER_EMPRESA.TIPOINT_NFE)
  int ClienteRevenda = 0;         // iPvClienteRevenda
  QString UFRevenda;              // the session dealership's state (UF_CLIENTE)
  QString PastaTrabalho;          // folder of "LogCFOP.txt" (empty: the current folder)
  QString ArquivoErros;           // full path of the run's error log ("" writes none)
};

// The invoice data of a run's parameters; ArquivoErros is the run's error log.
TDadosNotaAjuste DadosNotaAjuste(const TParametrosApuracao& P, const QString& ArquivoErros);

// One part of the selection as the CFOP check needs it.
struct TItemVerificaCFOP {
  int ItemEstoque = 0;     // internal code
  QString ItemEstoquePub;  // public code
};

// An adjustment NF-e the authority authorised (status 100) or registered in contingency (150,
// 124): its DANFE printed and, when authorised, its XML and DANFE mailed to the dealership's own
// customer. Failures go to Falha (the note stays as it is); the customer without a usable address
// is told in a warning box.
struct TNFeAutorizadaAjuste {
  int Empresa = 0, Revenda = 0, ClienteRevenda = 0, Numero = 0, Contador = 0;
  QString Serie, Transacao, Chave;
  QByteArray Xml;
};
void ImprimeEnviaDanfeAjuste(TServicosNFeAjuste& Servicos, const TNFeAutorizadaAjuste& Nota, const QString& Status,
                             const std::function<void(const QString&)>& Falha);

class TNotaAjuste {
 public:
  TNotaAjuste(TdmConexao& Conexao, TdmGeralServer& Geral, const TDadosNotaAjuste& Dados);
  ~TNotaAjuste();
  TNotaAjuste(const TNotaAjuste&) = delete;
  TNotaAjuste& operator=(const TNotaAjuste&) = delete;

  // Checks the CFOP of every part (nothing is written to the database); each part without CFOP
  // adds one "[Erro 2251]" line to "LogCFOP.txt" and sets Erro. True when all have one.
  bool VerificaMapeamentoCFOP(const QList<TItemVerificaCFOP>& Itens);
  bool VerificaMapeamentoCFOP(const std::vector<TPecaApuracao>& Pecas);
  // The parts' exit tax codes by internal code as the run's selection read them
  // (PEC_ITEM_ESTOQUE.CODIGO_TRIBUTACAO_S of the session company, what PegaCodTributacaoPeca
  // answers); a part not in it is asked of PegaCodTributacaoPeca. Not owned; may be null.
  const QHash<int, int>* CodigosSaida = nullptr;
  // The tax codes and CFOPs already worked out, shared by the check and the invoices of a run
  // (the emitter's); null: this invoice keeps its own. Not owned.
  TCacheCFOP* CacheCFOP = nullptr;
  // Begins the transaction, draws the numbers, writes the contact, the operations and the
  // header. False when anything failed or the NF-e service refused (no header then): the
  // transaction is already rolled back, Erro is set and MensagemErro() says why.
  bool CriaNotaAjuste();
  int GravaContatoAjuste();
  TDateTime RetornaDataHoraBD(bool DataBanco);
  // One parts line (money with 2 decimals). False: Erro set.
  bool IncluiItemNotaAjuste(int ItemEstoque, int Ordem, int OrdemTransacao, double ValorICMS);
  // One vehicle line. False: Erro set (also for a vehicle without CFOP, shown and logged).
  bool IncluiVeiculoNotaAjuste(const QString& Veiculo, int Ordem, const QString& CodTributacao, double ValorICMS);
  // Sums the lines into the header. False: Erro set.
  bool AtualizaTotaisNotaAjuste();
  // Issue of a printable invoice: accounting posting, then (NF-e form of a dealership that
  // issues NF-e) generation, commit, transmission, DANFE and e-mail. False: Erro set and the
  // transaction rolled back (posting, form, developer company or generation failed). True: the
  // invoice is committed, whatever the transmission answered (its outcome is shown and kept in
  // StatusNFe/SituacaoNFe). Without ServicosNFe the issue is not available: rolled back, false.
  bool EmiteNFeAjuste();
  // The transmission of the committed invoice, in a transaction of its own that is committed when
  // the transmission returns (also after an exception), so its records never wait for the next
  // invoice's transaction.
  bool TransmiteNFe(int PRequisicao, TRetornoEnvioNFe& Retorno);
  // Mail (status "100" only) and DANFE of an issued invoice.
  void ImprimeEnviaDanfe(const QString& Status);
  // The end of the invoice: with Erro set, rolls back and returns false. Otherwise totals it;
  // a printable invoice with ICMS above 0 goes to EmiteNFeAjuste, a printable one with ICMS 0
  // is rolled back (there is nothing to issue) and false returned, a non-printable one is
  // committed. Whatever it returns, the transaction is closed afterwards.
  bool FechaNotaAjuste();
  // Rolls back when this invoice's transaction is still open.
  void DesfazNotaAjuste();
  bool TransacaoAberta() const;
  bool Comitada() const { return FComitada; }

  // ---- State of the invoice (the form's fields of the same names) ----
  bool Erro = false;
  int iPvNrNotaAjuste = 0;
  QString sPvSerieNfAjuste;
  QString sPvSerie;
  QString sPvContador;
  int Operacao = 0;
  int FatOperacao = 0;
  int NrContato = 0;
  int iPvCodFormulario = -1;
  QString sPvEntradaSaida;
  int iPvRequisicaoNfe = 0;
  bool bPvTransacionou = false;         // the accounting posting succeeded
  bool bPvGerouNFAjusteInvent = false;  // the NF-e was generated (and the invoice committed)
  QString sPvChaveNFe;
  QString sLcMailCliente;
  QByteArray sPvXMLNFe;  // the authorised XML as stored
  QString StatusNFe;    // last transmission status
  QString SituacaoNFe;  // and situation
  int Linhas() const { return FLinhas; }           // lines inserted
  double TotalICMS() const { return FTotalICMS; }  // sum of the ICMS of the lines inserted
  // Text of the last failure (also written to the error log), for the run's messages.
  QString MensagemErro() const { return FMensagemErro; }
  // What failed after the invoice was committed (transmission records, e-mail, DANFE): shown in
  // the error log, the invoice kept.
  QStringList Avisos() const { return FAvisos; }
  // Set when the commit of the authority's answer failed after the invoice was committed.
  QString AvisoProtocolo() const { return FAvisoProtocolo; }
  const TDadosNotaAjuste& Dados() const { return FDados; }

  // ---- Hooks of the form ----
  // The CFOP check shows each part's public code (the form: in EdtCodigoTeste).
  std::function<void(const QString&)> AoMostrarItem;
  // The CFOP check shows (true) and hides (false) its label "Verifica Mapeamento do CFOP.".
  std::function<void(bool, const QString&)> AoMostrarRotulo;
  // The NF-e service check of a printable NF-e invoice: false refuses, with status and
  // description. Unset: the check is not made.
  std::function<bool(QString& Status, QString& Descricao)> VerificaServicoNFe;
  // The modules the issue of a printable invoice goes through. Not owned; null: not available.
  TServicosNFeAjuste* ServicosNFe = nullptr;

  // The tax code and the CFOP of a part line, as the check and the lines work them out.
  void CodTributacaoECFOP(int ItemEstoque, int& CodTributacao, int& CFOP);

 private:
  bool Executa(TSQLDataSet& sds, const QString& TextoErro);
  void Falha(const QString& Texto);
  void GravaErroPosEmissao(const QString& Texto);
  int CFOPDoCodigo(int CodParaCFOP);
  void ChaveLinha(TSQLDataSet& sds, int Ordem);
  static TSQLDataSet& Linha(std::unique_ptr<TSQLDataSet>& Linha, const QString& Comando);

  TdmConexao& FConexao;
  TdmGeralServer& FGeral;
  TDadosNotaAjuste FDados;
  std::unique_ptr<TGuardaTransacao> FTransacao;
  bool FComitada = false;
  QStringList FAvisos;
  QString FAvisoProtocolo;
  int FLinhas = 0;
  TCacheCFOP FCacheProprio;  // CacheCFOP when none is given
  // The line statements of the open invoice, prepared at its first line and run again for the
  // others (CriaNotaAjuste starts them anew).
  std::unique_ptr<TSQLDataSet> FLinhaItem, FLinhaVeiculo;
  double FTotalICMS = 0;
  QString FMensagemErro;
};
