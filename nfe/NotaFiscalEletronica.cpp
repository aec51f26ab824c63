/*
 * Cleans the texts put into a note and derives its two computed codes, the access key and the
 * contingency data code. The setters normalise free text, complete CPF and CNPJ numbers with zeros
 * and strip blanks from state registrations, so later readers get values already in shape.
 * GeraChave takes the identification and emitter data, checks the length and stores the key, which
 * then stays fixed until it is set anew. DadosAdicionais instead works from the current totals
 * each time. The version, emission form, date, numbers and emitter CNPJ must therefore be in place
 * before the key is first read.
 */
#include "nfe/NotaFiscalEletronica.h"

#include "nfe/NFeSerializer.h"
#include "util/DigitoModulo11.h"
#include "util/QelTexto.h"
#include "util/QelUtils.h"

namespace {

// Setters that keep "&" call NormalizaTextoUnicode directly, since they also pass that character
// in the second argument, which is empty here.
QString Normalizado(const QString& Valor, bool ManterEComercial = false) {
  return NormalizaTextoUnicode(Valor, {}, ManterEComercial);
}

QString Completa(const QString& Valor, int Tamanho) { return CompletaTexto(Valor, Tamanho, true, u'0'); }

// Removes only the space character; tabs and punctuation stay.
QString SemBrancos(const QString& Valor) {
  QString r = Valor;
  r.remove(u' ');
  return r;
}

// Each break character becomes one blank, so a CR LF pair leaves two.
QString SemQuebras(QString Valor) {
  Valor.replace(u'\n', u' ');
  Valor.replace(u'\r', u' ');
  return Valor;
}

// The whole-number text of a value held as a double (cNF, nNF).
QString TextoInteiro(double Valor) { return QString::number(static_cast<long long>(Int(Valor))); }

// Pads but never cuts: 7 at width 3 gives "007", while 1234 stays "1234". GeraChave relies on
// this, because an oversized part then shows up in the total length.
QString Digitos(long long Valor, int Tamanho) { return QString::number(Valor).rightJustified(Tamanho, u'0'); }

// Two digits of year, then two of month: a date in March 2024 gives "2403".
QString AnoMes(TDateTime Data) {
  int a = 0, m = 0, d = 0;
  DecodeDate(Data, a, m, d);
  return Digitos(a % 100, 2) + Digitos(m, 2);
}

// The emitter CNPJ must be the 14 digits the key carries; letters (the alphanumeric CNPJ)
// are refused here with a text that says so instead of a bare conversion error.
void ConfereCnpjEmitente(const QString& Cnpj) {
  // Letters are looked for first so that they get their own message; the general test below would
  // refuse them with a less helpful one.
  for (QChar c : Cnpj) {
    if (c.isLetter())
      throw EConvertError(QStringLiteral("O CNPJ do emitente \"%1\" contém letras: a chave de acesso ainda não "
                                         "aceita o CNPJ alfanumérico.")
                              .arg(Cnpj));
  }
  // The size test also catches an empty CNPJ.
  if (!SomenteDigitos(Cnpj) || Cnpj.size() != 14)
    throw EConvertError(
        QStringLiteral("O CNPJ do emitente \"%1\" deve ter 14 dígitos para compor a chave de acesso.").arg(Cnpj));
}

}  // namespace

// The digits cannot be taken from the enum's ordinals: feSVCAN is at position 4 but gives 6, and
// feContingenciaNFCE at position 6 gives 9. A new emission form needs its own case here.
int DigitoFormaEmissao(TFormaEmissao Forma) {
  switch (Forma) {
    case feNormal:
      return 1;
    case feContingenciaOFF:
      return 2;
    case feContingenciaSCAN:
      return 3;
    case feDPEC:
      return 4;
    case feSVCAN:
      return 6;
    case feSVCRS:
      return 7;
    case feContingenciaNFCE:
      return 9;
  }
  // Reached only by a value outside the enum, which is treated as normal emission.
  return 1;
}

void TIde::SetnatOp(const QString& Valor) { FnatOp = Normalizado(Valor); }
void TIde::SetxJust(const QString& Valor) { FxJust = Normalizado(Valor); }

void TEndereco::SetxLgr(const QString& Valor) { FxLgr = Normalizado(Valor); }
void TEndereco::Setnro(const QString& Valor) { Fnro = Normalizado(Valor); }
void TEndereco::SetxCpl(const QString& Valor) { FxCpl = Normalizado(Valor); }
void TEndereco::SetxBairro(const QString& Valor) { FxBairro = Normalizado(Valor); }
void TEndereco::SetxMun(const QString& Valor) { FxMun = Normalizado(Valor); }
void TEndereco::SetUF(const QString& Valor) { FUF = Normalizado(Valor); }
void TEndereco::SetxPais(const QString& Valor) { FxPais = Normalizado(Valor); }

void TEmitente::SetCNPJ(const QString& Valor) { FCNPJ = Completa(Valor, 14); }
void TEmitente::SetCPF(const QString& Valor) { FCPF = Completa(Valor, 11); }
void TEmitente::SetxNome(const QString& Valor) { FxNome = Normalizado(Valor); }
void TEmitente::SetxFant(const QString& Valor) { FxFant = Normalizado(Valor); }
void TEmitente::SetEmail(const QString& Valor) { FEmail = Normalizado(Valor); }

void TDestinatario::SetCNPJCPF(const QString& Valor) {
  // TipoPessoa must be set before the number, as a later change does not complete it again.
  // tpOutros takes the 11-digit width, like tpPessoaFisica.
  FCNPJCPF = Completa(Valor, TipoPessoa == tpPessoaJuridica ? 14 : 11);
}
void TDestinatario::SetxNome(const QString& Valor) { FxNome = NormalizaTextoUnicode(Valor, QStringLiteral("&"), true); }
void TDestinatario::SetIE(const QString& Valor) { FIE = SemBrancos(Valor); }
void TDestinatario::SetEmail(const QString& Valor) { FEmail = Normalizado(Valor); }

void TautXML::SetCNPJCPF(const QString& Valor) {
  // A blank input leaves the number already held, so this setter cannot clear it.
  if (SemBrancos(Valor).isEmpty()) return;
  // There is no person type here, so the length as received decides: 11 characters or fewer go to
  // 11, 12 or more to 14. Blanks inside the text count too.
  FCNPJCPF = Completa(Valor, Valor.size() < 12 ? 11 : 14);
}

void TFrete::SetCNPFCPF(const QString& Valor) {
  if (SemBrancos(Valor).isEmpty()) return;
  // The width follows TipoPessoa, as for the recipient, so the type must be set first.
  FCNPFCPF = Completa(Valor, TipoPessoa == tpPessoaJuridica ? 14 : 11);
}
void TFrete::SetxNome(const QString& Valor) { FxNome = Normalizado(Valor); }
void TFrete::SetIE(const QString& Valor) { FIE = SemBrancos(Valor); }
void TFrete::SetxEnder(const QString& Valor) { FxEnder = Normalizado(Valor); }
void TFrete::SetxMun(const QString& Valor) { FxMun = Normalizado(Valor); }

void TCompra::SetxPed(const QString& Valor) { FxPed = Normalizado(Valor); }

void TLocal::SetNome(const QString& Valor) { FNome = Normalizado(Valor); }
void TLocal::SetLogradouro(const QString& Valor) { FLogradouro = Normalizado(Valor); }
void TLocal::SetComplemento(const QString& Valor) { FComplemento = Normalizado(Valor); }
void TLocal::SetBairro(const QString& Valor) { FBairro = Normalizado(Valor); }
void TLocal::SetNomeMunicipio(const QString& Valor) { FNomeMunicipio = Normalizado(Valor); }

// Every group is created here, so the accessors can be used at once without a null test.
TNotaFiscalEletronica::TNotaFiscalEletronica()
    : FIdentificacao(std::make_unique<TIde>()),
      FEmitente(std::make_unique<TEmitente>()),
      FDestinatario(std::make_unique<TDestinatario>()),
      FTotalICMS(std::make_unique<TTotalICMS>()),
      FTotalISSQN(std::make_unique<TTotalISSQN>()),
      FTotalRetencaoTributos(std::make_unique<TTotalRetencaoTributos>()),
      FTotalISeletivo(std::make_unique<TTotalISeletivo>()),
      FTotalIBSCBSTot(std::make_unique<TTotalIBSCBSTot>()),
      FFrete(std::make_unique<TFrete>()),
      FProtocolo(std::make_unique<TProtocolo>()),
      FExporta(std::make_unique<TExporta>()),
      FCompra(std::make_unique<TCompra>()),
      FRespTecnico(std::make_unique<TRespTec>()),
      FLocalRetirada(std::make_unique<TLocal>()),
      FLocalEntrega(std::make_unique<TLocal>()) {}

TNotaFiscalEletronica::~TNotaFiscalEletronica() = default;

void TNotaFiscalEletronica::SetinfAdFisco(const QString& Valor) {
  // Breaks are replaced after normalising, so the stored text is a single line whatever the
  // normaliser leaves.
  FinfAdFisco = SemQuebras(NormalizaTextoUnicode(Valor, QStringLiteral("&"), true));
}

void TNotaFiscalEletronica::SetinfCpl(const QString& Valor) { FinfCpl = SemQuebras(Normalizado(Valor)); }

void TNotaFiscalEletronica::SetCompra(std::unique_ptr<TCompra> Valor) {
  // A null argument is ignored, which keeps Compra() from ever returning null; the three setters
  // below follow the same rule. A pointer obtained from the getter earlier is dead after a
  // replacement.
  if (Valor) FCompra = std::move(Valor);
}
void TNotaFiscalEletronica::SetRespTecnico(std::unique_ptr<TRespTec> Valor) {
  if (Valor) FRespTecnico = std::move(Valor);
}
void TNotaFiscalEletronica::SetLocalRetirada(std::unique_ptr<TLocal> Valor) {
  if (Valor) FLocalRetirada = std::move(Valor);
}
void TNotaFiscalEletronica::SetLocalEntrega(std::unique_ptr<TLocal> Valor) {
  if (Valor) FLocalEntrega = std::move(Valor);
}

QString TNotaFiscalEletronica::ChaveDeAcesso() {
  // The key is made once and kept: changing the number or date afterwards has no effect on it.
  // Setting an empty key makes the next read compute it again.
  if (FChaveDeAcesso.isEmpty()) GeraChave();
  return FChaveDeAcesso;
}

void TNotaFiscalEletronica::GeraChave() {
  if (!FChaveDeAcesso.isEmpty()) return;
  const TIde& ide = *FIdentificacao;
  ConfereCnpjEmitente(FEmitente->CNPJ());
  // These parts take 2 + 4 + 14 + 2 + 3 + 9 = 34 characters. modNF is inserted as text without
  // padding, so it must already have two characters.
  QString Corpo = Digitos(ide.cUF, 2) + AnoMes(ide.dhEmi) + FEmitente->CNPJ() + ide.modNF + Digitos(ide.serie, 3) +
                  TextoInteiro(ide.nNF).rightJustified(9, u'0');
  const QString Codigo = TextoInteiro(ide.cNF);
  // Both layouts add nine characters, 34 + 9 = 43. Version 1.10 uses nine digits of cNF; later
  // ones use the emission digit and eight. With cNF 123456789 and normal emission the later form
  // adds "1" and "23456789"; with cNF 42 it adds "1" and "00000042".
  if (Versao == tv110) {
    Corpo += Codigo.right(9).rightJustified(9, u'0');
  } else {
    Corpo += QString::number(DigitoFormaEmissao(ide.tpEmis));
    Corpo += Codigo.right(8).rightJustified(8, u'0');
  }
  // Catches any part that is too long or too short, for example a series of 1000, which would give
  // 44 characters.
  if (Corpo.size() != 43)
    throw EConvertError(QStringLiteral("A chave de acesso \"%1\" teria %2 dígitos antes do dígito verificador, "
                                       "e não 43: confira o estado, o modelo, a série e o número da nota.")
                            .arg(Corpo)
                            .arg(Corpo.size()));
  const QString Digito = CalculaDigitoModulo11(Corpo, 9, false);
  FIdentificacao->cDV = Digito.toInt();
  // Assigned last, so an exception in the steps above leaves the key empty and a later read tries
  // again.
  FChaveDeAcesso = Corpo + Digito;
}

QString TNotaFiscalEletronica::DadosAdicionais() {
  // The separators are fixed here so that the result does not depend on regional settings; both
  // are then removed. A total of 1234.56 becomes "000000001234.56" and then the 14 digits
  // "00000000123456".
  TFormatSettings fs;
  fs.DecimalSeparator = u'.';
  fs.ThousandSeparator = u',';
  QString Valor = FormatFloat(QStringLiteral("000000000000.00"), FTotalICMS->vNF, fs);
  Valor.remove(u',');
  Valor.remove(u'.');
  int a = 0, m = 0, d = 0;
  DecodeDate(FIdentificacao->dhEmi, a, m, d);
  // The length is 2 + 1 + 14 + 14 + 1 + 1 + 2 = 35, and the check digit makes 36. The two flags
  // are 1 when the ICMS or ST total is above zero and 2 otherwise; the last part is the day of
  // issue.
  const QString Texto = Digitos(FIdentificacao->cUF, 2) + u'2' + FEmitente->CNPJ() + Valor +
                        (FTotalICMS->vICMS > 0 ? u'1' : u'2') + (FTotalICMS->vST > 0 ? u'1' : u'2') + Digitos(d, 2);
  FDadosAdicionais = Texto + CalculaDigitoModulo11(Texto, 9, false);
  return FDadosAdicionais;
}

bool CarregaNotaDeXML(const QString& Xml, TNotaFiscalEletronica& Nota, QString& Erro) {
  try {
    TNFeSerializer Serializador;
    TNotaFiscalEletronica* p = &Nota;
    // The serializer's result is passed on as it is, so its true must also mean failure.
    return Serializador.XMLToNota(Xml, p, Erro);
  } catch (const std::exception& e) {
    // The serializer itself could not be made (its unit table unreadable).
    Erro = QString::fromUtf8(e.what());
    return true;
  }
}
