/*
 * Holds one fiscal note as a tree of plain objects that callers fill and read through pointers and
 * lists owned by the note. Fields that need cleaning or padding sit behind setters, while the
 * others are public and stored exactly as assigned. Nothing here adds up items or checks one group
 * against another: totals are whatever the caller writes. Only the access key and the contingency
 * code are derived, the first once and then kept, the second on each read. Some setters depend on
 * state set earlier, so the person type comes before the document number, and the version and
 * identification before the first read of the key.
 */
#pragma once
// The in-memory NF-e (or NFC-e), independent of the XML layout: identification, parties,
// items (Produto.h), totals, transport, billing, payments, additional information and the
// authorisation protocol, with the 44-digit access key and the contingency data code.
// Member groups exist from construction and are released with their owner; lists own their
// entries. Property names are the element names of the published layout.

#include <QString>
#include <memory>

#include "nfe/ListaObjetos.h"
#include "nfe/Produto.h"
#include "platform/rtl/SysUtils.h"

// For the access key only tv110 differs; the other versions share the layout with the emission
// digit.
enum TVersao { tv110, tv200, tv300, tv310, tv400 };
enum TFormaPagamento { fpAVista, fpAPrazo, fpOutros };
enum TTipoNota { tnEntrada, tnSaida };
enum TTipoImpressao { tiRetrato, tiPaisagem };
// The ordinals are not the digits written to the key; convert with DigitoFormaEmissao, never with
// a cast.
enum TFormaEmissao { feNormal, feContingenciaOFF, feContingenciaSCAN, feDPEC, feSVCAN, feSVCRS, feContingenciaNFCE };
enum TTipoAmbiente { taProducao, taHomologacao };
enum TFinalidade { fnNormal, fnComplementar, fnAjuste, fnDevolucaoRetorno, fnCredito, fnDebito };
enum TProcessoEmissao { peAplicativoContribuinte, peAvusaFisco, peAvulsaSiteFisco, peAvulsaAplicativoFisco };
// When a document number is completed, only tpPessoaJuridica leads to 14 digits; the other two
// lead to 11.
enum TTipoPessoa { tpPessoaJuridica, tpPessoaFisica, tpOutros };
enum TModalidadeFrete { pcEmitente, pcDestinatario, pcTerceito, pcProprioRemetente, pcProprioDestinataio, pcSemFrete };

// The emission-form digit of the access key and of tpEmis (1, 2, 3, 4, 6, 7, 9).
int DigitoFormaEmissao(TFormaEmissao Forma);

class TGCompraGov {
 public:
  int tpEnteGov = 0;
  double pRedutor = 0;
  int tpOperGov = 0;
};

class TGPagAntecipado {
 public:
  QString refNFe;
};

class TRefNF {
 public:
  int cUF = 0;
  QString AAMM, CNPJ, modelo;
  int serie = 0, nNF = 0;
};

class TRefNFP {
 public:
  int cUF = 0;
  QString AAMM, CNPJCPF, IE, modelo;
  int serie = 0, nNF = 0;
};

class TRefECF {
 public:
  QString modelo, nECF, nCOO;
};

// One reference to another document. The three groups are always created, so a non-null pointer
// does not tell which kind of reference is in use; the contents have to be looked at.
class TNFref {
 public:
  QString refNFe;
  TRefNF* RefNF() const { return FRefNF.get(); }
  TRefNFP* RefNFP() const { return FRefNFP.get(); }
  QString refCTe;
  TRefECF* RefECF() const { return FRefECF.get(); }
  QString RefNFeSig;

 private:
  // Created with the reference and never replaced, so pointers from the getters stay valid as long
  // as the reference lives.
  std::unique_ptr<TRefNF> FRefNF = std::make_unique<TRefNF>();
  std::unique_ptr<TRefNFP> FRefNFP = std::make_unique<TRefNFP>();
  std::unique_ptr<TRefECF> FRefECF = std::make_unique<TRefECF>();
};

class TIde {
 public:
  int cUF = 0;
  // A double, of which GeraChave uses only the whole part and the last nine or eight digits,
  // depending on the version.
  double cNF = 0;
  const QString& natOp() const { return FnatOp; }
  void SetnatOp(const QString& Valor);  // normalised, "&" -> "e"
  TFormaPagamento indPag = fpAVista;
  // Goes into the access key as it stands, so it must be exactly two characters, such as "55"; an
  // empty text makes GeraChave raise an error.
  QString modNF;
  // The key has room for three digits; a larger series is refused when the key is made.
  int serie = 0;
  // The key reserves nine digits. A number above 999999999 is not cut but makes the key too long,
  // and GeraChave raises an error.
  double nNF = 0;
  // dhEmi supplies the year and month of the access key and the day in the contingency code, so it
  // must be set before either is read.
  TDateTime dhEmi = 0, dhSaiEnt = 0, dtPrevEntrega = 0;
  TTipoNota tpNF = tnEntrada;
  int idDest = 0;
  int cMunFG = 0;
  // The pair of overloads lets a const identification be read while only a non-const one can be
  // changed.
  TListaObjetos<TNFref>& NFref() { return FNFref; }
  const TListaObjetos<TNFref>& NFref() const { return FNFref; }
  TTipoImpressao tpImp = tiRetrato;
  // From version 2.00 on this becomes one digit of the key. Switching to contingency after the key
  // was made does not alter the key already held.
  TFormaEmissao tpEmis = feNormal;
  // GeraChave returns early when a key is already held, so a key given from outside leaves this
  // untouched.
  int cDV = 0;  // written by GeraChave only
  TTipoAmbiente tpAmb = taProducao;
  TFinalidade finNFe = fnNormal;
  QString indFinal, indPres;
  TProcessoEmissao procEmi = peAplicativoContribuinte;
  QString verProc;
  TGCompraGov* gCompraGov() const { return FgCompraGov.get(); }
  TDateTime dhCont = 0;
  const QString& xJust() const { return FxJust; }
  void SetxJust(const QString& Valor);  // normalised, "&" -> "e"
  int indIntermed = 0;
  QString tpNFCredito, tpNFDebito;
  TGPagAntecipado* gPagAntecipado() const { return FgPagAntecipado.get(); }

 private:
  QString FnatOp, FxJust;
  TListaObjetos<TNFref> FNFref;
  // Always present, even when the note has no such data; presence has to be judged from the values
  // inside.
  std::unique_ptr<TGCompraGov> FgCompraGov = std::make_unique<TGCompraGov>();
  std::unique_ptr<TGPagAntecipado> FgPagAntecipado = std::make_unique<TGPagAntecipado>();
};

// Shared by emitter and recipient. The texts pass through normalising setters, while codes and
// telephone are stored as given.
class TEndereco {
 public:
  const QString& xLgr() const { return FxLgr; }
  void SetxLgr(const QString& Valor);
  const QString& nro() const { return Fnro; }
  void Setnro(const QString& Valor);
  const QString& xCpl() const { return FxCpl; }
  void SetxCpl(const QString& Valor);
  const QString& xBairro() const { return FxBairro; }
  void SetxBairro(const QString& Valor);
  int cMun = 0;
  const QString& xMun() const { return FxMun; }
  void SetxMun(const QString& Valor);
  const QString& UF() const { return FUF; }
  void SetUF(const QString& Valor);
  // Held as a number, so leading zeros are lost: 01234567 is kept as 1234567 and has to be padded
  // to eight digits when written.
  int CEP = 0;
  int cPais = 0;
  const QString& xPais() const { return FxPais; }
  void SetxPais(const QString& Valor);
  QString fone;

 private:
  QString FxLgr, Fnro, FxCpl, FxBairro, FxMun, FUF, FxPais;
};

// The emitter's CNPJ is part of both derived codes, so it must be set before either is read.
class TEmitente {
 public:
  const QString& CNPJ() const { return FCNPJ; }
  // Only completes the length. Whether the result is 14 digits without letters is tested when the
  // key is made.
  void SetCNPJ(const QString& Valor);  // padded to 14
  const QString& CPF() const { return FCPF; }
  void SetCPF(const QString& Valor);  // padded to 11
  const QString& xNome() const { return FxNome; }
  void SetxNome(const QString& Valor);
  const QString& xFant() const { return FxFant; }
  void SetxFant(const QString& Valor);
  TEndereco* enderEmit() const { return FenderEmit.get(); }
  QString IE, IEST, IM, CNAE;
  const QString& Email() const { return FEmail; }
  void SetEmail(const QString& Valor);
  QString CRT;

 private:
  QString FCNPJ, FCPF, FxNome, FxFant, FEmail;
  std::unique_ptr<TEndereco> FenderEmit = std::make_unique<TEndereco>();
};

class TDestinatario {
 public:
  // Padded to 14 when TipoPessoa is tpPessoaJuridica at the moment of setting, else to 11.
  const QString& CNPJCPF() const { return FCNPJCPF; }
  void SetCNPJCPF(const QString& Valor);
  QString idEstrangeiro;
  // Set this before SetCNPJCPF; the default already suits a company, so a natural person needs it
  // changed first.
  TTipoPessoa TipoPessoa = tpPessoaJuridica;
  const QString& xNome() const { return FxNome; }
  void SetxNome(const QString& Valor);  // normalised, "&" kept
  TEndereco* enderDest() const { return FenderDest.get(); }
  QString indIEDest;
  const QString& IE() const { return FIE; }
  // Only blanks go; dots and dashes in the registration are kept.
  void SetIE(const QString& Valor);  // blanks removed
  QString ISUF, IM;
  const QString& Email() const { return FEmail; }
  void SetEmail(const QString& Valor);
  bool TpFisProdRural = false;

 private:
  QString FCNPJCPF, FxNome, FIE, FEmail;
  std::unique_ptr<TEndereco> FenderDest = std::make_unique<TEndereco>();
};

// A CPF or CNPJ entry without a person type: its setter tells the two apart by length and ignores
// blank input.
class TautXML {
 public:
  const QString& CNPJCPF() const { return FCNPJCPF; }
  void SetCNPJCPF(const QString& Valor);

 private:
  QString FCNPJCPF;
};

class TFrete {
 public:
  // The default is the first enumerator and not pcSemFrete, so a note without freight has to say
  // so.
  TModalidadeFrete modFrete = pcEmitente;
  const QString& CNPFCPF() const { return FCNPFCPF; }
  // Ignores blank input and completes the number by TipoPessoa, which must be set beforehand.
  void SetCNPFCPF(const QString& Valor);
  TTipoPessoa TipoPessoa = tpPessoaJuridica;
  const QString& xNome() const { return FxNome; }
  void SetxNome(const QString& Valor);
  const QString& IE() const { return FIE; }
  void SetIE(const QString& Valor);
  const QString& xEnder() const { return FxEnder; }
  void SetxEnder(const QString& Valor);
  const QString& xMun() const { return FxMun; }
  void SetxMun(const QString& Valor);
  QString UF;
  double vServ = 0, vBCRet = 0, pICMSRet = 0, vICMSRet = 0;
  QString CFOP;
  int cMunFG = 0;
  QString placa, UFPlaca, RNTC;
  int qVol = 0;
  QString esp, marca, nVol;
  double pesoL = 0, pesoB = 0;

 private:
  QString FCNPFCPF, FxNome, FIE, FxEnder, FxMun;
};

class TTitulo {
 public:
  QString nDup;
  TDateTime dVenc = 0;
  double vDup = 0;
};

class TObsCont {
 public:
  QString xCampo, xTexto;
};

// Same fields as TObsCont but a type of its own, so an entry of one list cannot be put into the
// other by mistake.
class TObsFisco {
 public:
  QString xCampo, xTexto;
};

class TExporta {
 public:
  QString UFEmbarq, xLocEmbarq;
};

class TProtocolo {
 public:
  TDateTime DtHrAutorizacao = 0;
  QString nProt, CMsg, XMsg;
};

class Tcard {
 public:
  QString CNPJ;
  int tBand = 0;
  QString cAut;
  int tpIntegra = 0;
  QString CNPJReceb, idTermPag;
};

// One payment entry. Its card group exists for every kind of payment, so a non-null card() does
// not mean that a card was used.
class TTPag {
 public:
  int tPag = 0;
  QString xPag;
  double vPag = 0;
  QString CNPJPag, UFPag;
  Tcard* card() const { return Fcard.get(); }
  TDateTime dPag = 0;

 private:
  std::unique_ptr<Tcard> Fcard = std::make_unique<Tcard>();
};

class TInfIntermed {
 public:
  QString CNPJ, idCadIntTran;
};

class TCompra {
 public:
  QString xNEmp;
  const QString& xPed() const { return FxPed; }
  void SetxPed(const QString& Valor);
  QString xCont;

 private:
  QString FxPed;
};

// Used for both the pickup and the delivery place. Name, street, complement, district and town are
// normalised by their setters; number, state, codes and contacts are kept exactly as assigned.
class TLocal {
 public:
  QString CpfCnpj;
  const QString& Nome() const { return FNome; }
  void SetNome(const QString& Valor);
  const QString& Logradouro() const { return FLogradouro; }
  void SetLogradouro(const QString& Valor);
  QString Numero;
  const QString& Complemento() const { return FComplemento; }
  void SetComplemento(const QString& Valor);
  const QString& Bairro() const { return FBairro; }
  void SetBairro(const QString& Valor);
  QString CodMunicipio;
  const QString& NomeMunicipio() const { return FNomeMunicipio; }
  void SetNomeMunicipio(const QString& Valor);
  QString UF, CEP, CodPais, NomePais, Telefone, Email, IE;

 private:
  QString FNome, FLogradouro, FComplemento, FBairro, FNomeMunicipio;
};

class TRespTec {
 public:
  QString CNPJ, XContato, Email, Fone, IdCSRT, CSRT;
};

// Plain amounts with no link between them: changing one does not recompute another. vNF, vICMS and
// vST also feed DadosAdicionais, the last two only as above zero or not.
class TTotalICMS {
 public:
  double vBC = 0, vICMS = 0, vICMSDeson = 0, vFCPUFDest = 0, vICMSUFDest = 0, vICMSUFRemet = 0, vBCST = 0, vST = 0,
         vProd = 0, vFrete = 0, vSeg = 0, vDesc = 0, vII = 0, vIPI = 0, vPIS = 0, vCOFINS = 0, vOutro = 0, vNF = 0,
         vFCP = 0, vFCPST = 0, vFCPSTRet = 0, vIPIDevol = 0, vBCFCPUFDest = 0;
};

class TTotalISSQN {
 public:
  double vServ = 0, vBC = 0, vISS = 0, vPIS = 0, vCOFINS = 0;
  TDateTime dCompet = 0;
  double vDeducao = 0, vOutro = 0, vDescIncond = 0, vDescCond = 0, vISSRet = 0;
  QString cRegTrib;
};

class TTotalRetencaoTributos {
 public:
  double vRetPIS = 0, vRetCOFINS = 0, vRetCSLL = 0, vBCIRRF = 0, vIRRF = 0, vBCRetPrev = 0, vRetPrev = 0;
};

class TTotalISeletivo {
 public:
  double vIS = 0;
};

// vIS appears here as well as in TTotalISeletivo; the two are separate fields and nothing in these
// classes keeps them equal.
class TTotalIBSCBSTot {
 public:
  double vIS = 0, vBCIBSCBS = 0, vNFTot = 0, vDif_IBSUF = 0, vDevTrib_IBSUF = 0, vIBSUF = 0, vDif_IBSMun = 0,
         vDevTrib_IBSMun = 0, vIBSMun = 0, vIBS = 0, vCredPresIBS = 0, vCredPresCondSusIBS = 0, vDif_CBS = 0,
         vDevTrib_CBS = 0, vCBS = 0, vCredPresCBS = 0, vCredPresCondSusCBS = 0, vIBSEstCred = 0, vCBSEstCred = 0;
};

class TNotaFiscalEletronica {
 public:
  TNotaFiscalEletronica();
  ~TNotaFiscalEletronica();
  // Copying is forbidden because the note is sole owner of its groups; pass it by reference or
  // pointer.
  TNotaFiscalEletronica(const TNotaFiscalEletronica&) = delete;
  TNotaFiscalEletronica& operator=(const TNotaFiscalEletronica&) = delete;

  int TimeZone = 0;
  // The pointers returned here are borrowed: they live as long as the note and must not be
  // deleted.
  TIde* Identificacao() const { return FIdentificacao.get(); }
  TEmitente* Emitente() const { return FEmitente.get(); }
  TDestinatario* Destinatario() const { return FDestinatario.get(); }
  TListaObjetos<TProduto>& Produtos() { return FProdutos; }
  // Of the lists held directly by the note, only this one has a const overload, so the others need
  // a non-const note even for reading.
  const TListaObjetos<TProduto>& Produtos() const { return FProdutos; }
  TTotalICMS* TotalICMS() const { return FTotalICMS.get(); }
  TTotalISSQN* TotalISSQN() const { return FTotalISSQN.get(); }
  TTotalRetencaoTributos* TotalRetencaoTributos() const { return FTotalRetencaoTributos.get(); }
  TTotalISeletivo* TotalISeletivo() const { return FTotalISeletivo.get(); }
  TTotalIBSCBSTot* TotalIBSCBSTot() const { return FTotalIBSCBSTot.get(); }
  TFrete* Frete() const { return FFrete.get(); }
  const QString& infAdFisco() const { return FinfAdFisco; }
  void SetinfAdFisco(const QString& Valor);  // normalised keeping "&", line breaks -> blanks
  const QString& infCpl() const { return FinfCpl; }
  void SetinfCpl(const QString& Valor);  // normalised ("&" -> "e"), line breaks -> blanks
  TListaObjetos<TObsCont>& ObsCont() { return FObsCont; }
  TListaObjetos<TTitulo>& Titulos() { return FTitulos; }

  // The access key; reading it while empty runs GeraChave first.
  QString ChaveDeAcesso();
  // Stores the text unchecked and leaves cDV alone. A non-empty value stops GeraChave from
  // computing; an empty one makes the next read of ChaveDeAcesso compute the key from the current
  // data.
  void SetChaveDeAcesso(const QString& Valor) { FChaveDeAcesso = Valor; }
  // The key as held, never computed (empty when none was read or made).
  const QString& ChaveDeAcessoAtual() const { return FChaveDeAcesso; }
  // Computes the key when none is set: 43 digits of the document data and the mod-11 digit
  // (also stored in cDV). Raises EConvertError with a clear text when the emitter CNPJ, or
  // another part of the key, holds something else than digits; the key then stays empty.
  void GeraChave();
  // The contingency data code (36 characters), recomputed on every read.
  QString DadosAdicionais();

  TProtocolo* Protocolo() const { return FProtocolo.get(); }
  bool ImpPerDesc = false, ImpValDesc = false, ImpTotDesc = false, ImpDtHrSaida = false;
  // A text flag, unlike its neighbours: it starts as "N" and is not a bool.
  QString ImpCRT = QStringLiteral("N");
  bool NaoImpIPIItem = false;
  // The one switch of the note that starts switched on; callers that do not want it must turn it
  // off.
  bool PreencherXPag = true;
  QString TranspBranco;
  QString RegDpec;
  // The default selects the 1.10 key layout, so a note in a later version must set this before the
  // key is first read.
  TVersao Versao = tv110;
  TExporta* Exporta() const { return FExporta.get(); }
  TListaObjetos<TautXML>& AutXML() { return FAutXML; }
  TListaObjetos<TTPag>& Pag() { return FPag; }
  TListaObjetos<TInfIntermed>& InfIntermed() { return FInfIntermed; }
  // xNEmp and xCont also exist in TCompra; these are independent copies, and setting one side does
  // not change the other.
  QString xNEmp, xPedEmp, xCont;
  double vTroco = 0;
  // Assignable groups: the note takes the object given and releases the one it held.
  TCompra* Compra() const { return FCompra.get(); }
  void SetCompra(std::unique_ptr<TCompra> Valor);
  TRespTec* RespTecnico() const { return FRespTecnico.get(); }
  void SetRespTecnico(std::unique_ptr<TRespTec> Valor);
  TLocal* LocalRetirada() const { return FLocalRetirada.get(); }
  void SetLocalRetirada(std::unique_ptr<TLocal> Valor);
  TLocal* LocalEntrega() const { return FLocalEntrega.get(); }
  void SetLocalEntrega(std::unique_ptr<TLocal> Valor);
  bool GeraIndSomaPISCOFINSST = false, GeraCBarra = false, GeraICMSPART = false;
  QString NProc;
  int IndProc = 0;
  QString TpAto;
  TListaObjetos<TObsFisco>& ObsFisco() { return FObsFisco; }
  // Only stored here: no method of the note reads these switches, and setting one does not set
  // another.
  bool Vigencia_NT2023_004 = false, GeraTagsReforma = false, DeveGerarTotaisCBSIBS = false,
       DeveGerarTotaisEstCred = false, DeveGerarTotaisIS = false, DeveGerarIBSeCBSNosTotais = false;
  bool EhOrgaoPublico = false;
  QString Modalidade;

 private:
  // Members are constructed in this order, whatever the order of the initialiser list, and
  // released in reverse.
  std::unique_ptr<TIde> FIdentificacao;
  std::unique_ptr<TEmitente> FEmitente;
  std::unique_ptr<TDestinatario> FDestinatario;
  TListaObjetos<TProduto> FProdutos;
  std::unique_ptr<TTotalICMS> FTotalICMS;
  std::unique_ptr<TTotalISSQN> FTotalISSQN;
  std::unique_ptr<TTotalRetencaoTributos> FTotalRetencaoTributos;
  std::unique_ptr<TTotalISeletivo> FTotalISeletivo;
  std::unique_ptr<TTotalIBSCBSTot> FTotalIBSCBSTot;
  std::unique_ptr<TFrete> FFrete;
  QString FinfAdFisco, FinfCpl;
  TListaObjetos<TObsCont> FObsCont;
  TListaObjetos<TTitulo> FTitulos;
  // Being empty is the only mark that no key was made yet, so it must never hold a partial key.
  QString FChaveDeAcesso;
  // Keeps the latest result only; it is overwritten on each call and not used as a cache.
  QString FDadosAdicionais;
  std::unique_ptr<TProtocolo> FProtocolo;
  std::unique_ptr<TExporta> FExporta;
  TListaObjetos<TautXML> FAutXML;
  TListaObjetos<TTPag> FPag;
  TListaObjetos<TInfIntermed> FInfIntermed;
  std::unique_ptr<TCompra> FCompra;
  std::unique_ptr<TRespTec> FRespTecnico;
  std::unique_ptr<TLocal> FLocalRetirada;
  std::unique_ptr<TLocal> FLocalEntrega;
  TListaObjetos<TObsFisco> FObsFisco;
};

// Fills the caller's note from NF-e XML through the serializer's reading entry
// (TNFeSerializer::XMLToNota). Returns true when the reading failed, with the reason in Erro;
// never throws.
bool CarregaNotaDeXML(const QString& Xml, TNotaFiscalEletronica& Nota, QString& Erro);
