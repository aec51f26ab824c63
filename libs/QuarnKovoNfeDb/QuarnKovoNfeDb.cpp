// libQuarnKovoNfeDb.so: the NF-e 4.00 of a note recorded in the billing tables (see NfeParam.h).
//
// Rules of our own over the billing tables:
//  - the note: FAT_MOVIMENTO_CAPA of (Empresa, Revenda, NroNota, Serie, TipoTransacao), the row
//    of the block's contact when it names one, else the highest counter;
//  - emitter: GER_REVENDA of the note's dealership (name RAZAO_SOCIAL, else NOME; CNPJ,
//    INSC_ESTADUAL, CRT (default "3"), address columns, UF with GER_ESTADO.COD_UF as cUF);
//    environment NFE_AMBIENTE (1 production, anything else homologation);
//  - recipient: FAT_CLIENTE of the note's customer (CNPJ and state registration from
//    FAT_PESSOA_JURIDICA, CPF from FAT_PESSOA_FISICA by FISJUR); in homologation its name is the
//    one the authority requires;
//  - items: FAT_MOVIMENTO_ITEM in ORDEM order, the part from PEC_ITEM_ESTOQUE (public code,
//    description, NCM, unit), the CST from GER_CODIGO_TRIBUTACAO, the CFOP from
//    CODFISCAL_OPERACAO; a value line without quantity is one unit of its value; then the
//    vehicle lines of FAT_MOVIMENTO_VEICULO (one unit each, the chassis as code, the vehicle's
//    NCM from VEI_VEICULO; a new vehicle with its veicProd group, see GrupoVeiculo);
//  - finality: FAT_TIPO_TRANSACAO.FINALIDADE_NFE ("1" normal, "2" complementary, "3"
//    adjustment, "4" return; default "1"); tpNF from the block's EntradaSaida ("E" entry);
//  - series: the note's when numeric, else the invoice form's (GER_FORMULARIO_CAPA.SERIE);
//  - the normal XML (tpEmis 1) and the contingency XML (EPEC, tpEmis 4, with "@REG_DPEC@" in its
//    additional information for the registration to come), each validated against the 4.00
//    schema of GER_REVENDA.PATH_SCHEMA_NFE (else QUARN_NFE_SCHEMAS, else the "schemas" folder
//    beside the program) with a placeholder signature;
//  - an authorised note (CSTAT 100 or 150, situation "A") keeps its stored XML untouched.
// Nothing is written unless both documents are valid; the writes (FAT_MOVIMENTO_NFE XML_NFE and
// XML_NFE_DPEC, FAT_MOVIMENTO_CAPA NFE_CHAVE_ACESSO, DPEC_CHAVE_NFE and COD_MODELO_NF_USOFISCAL)
// run under a savepoint of the caller's transaction, undone when one fails.
#include <libxml/parser.h>
#include "platform/libs/VersaoModulo.h"
#include <libxml/xmlschemas.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <memory>
#include <stdexcept>

#include "nfe/NFeSerializer.h"
#include "nfe/NotaFiscalEletronica.h"
#include "nfe/Produto.h"
#include "platform/libs/QuarnKovoNfeDb/NfeParam.h"
#include "util/QelUtils.h"

#define QUARNKOVONFEDB_API __attribute__((visibility("default")))

namespace {

const QString kVersaoBiblioteca = QStringLiteral("QuarnKovoNfeDb 1.0");

struct TFalhaNfeDb : std::runtime_error {
  QString Status;
  QString Texto;
  TFalhaNfeDb(QString status, const QString& texto)
      : std::runtime_error(texto.toStdString()), Status(std::move(status)), Texto(texto) {}
};

[[noreturn]] void Falha(const QString& texto) { throw TFalhaNfeDb(QStringLiteral("99"), texto); }

QSqlQuery Executa(const QSqlDatabase& db, const QString& sql, const QVariantList& valores = {}) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!q.prepare(sql)) Falha(QStringLiteral("Erro de banco de dados: ") + q.lastError().text());
  for (const QVariant& v : valores) q.addBindValue(v);
  if (!q.exec()) Falha(QStringLiteral("Erro de banco de dados: ") + q.lastError().text());
  return q;
}

// One row as name -> value (upper-case names); empty when there is none.
QVariantMap Linha(QSqlQuery& q) {
  QVariantMap m;
  if (!q.next()) return m;
  const QSqlRecord r = q.record();
  for (int i = 0; i < r.count(); ++i) m.insert(r.fieldName(i).toUpper(), q.value(i));
  return m;
}

QVariantMap UmaLinha(const QSqlDatabase& db, const QString& sql, const QVariantList& valores) {
  QSqlQuery q = Executa(db, sql, valores);
  return Linha(q);
}

QString T(const QVariantMap& m, const char* c) { return m.value(QLatin1String(c)).toString().trimmed(); }
int I(const QVariantMap& m, const char* c, int padrao = 0) {
  const QVariant v = m.value(QLatin1String(c));
  bool ok = false;
  const int r = v.toInt(&ok);
  return (v.isNull() || !ok) ? padrao : r;
}
double D(const QVariantMap& m, const char* c) { return m.value(QLatin1String(c)).toDouble(); }
QString Digitos(const QString& s) {
  QString r;
  for (QChar c : s)
    if (c.isDigit()) r += c;
  return r;
}

// ---- Schema validation ----

QString PastaSchemas(const QVariantMap& revenda) {
  QString pasta = T(revenda, "PATH_SCHEMA_NFE");
  if (pasta.isEmpty()) pasta = qEnvironmentVariable("QUARN_NFE_SCHEMAS");
  // Else the packages installed with the program, in its own folder.
  if (pasta.isEmpty() && QCoreApplication::instance()) {
    const QString instalada = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("schemas"));
    if (QFileInfo(instalada).isDir()) pasta = instalada;
  }
  if (pasta.isEmpty())
    Falha(QStringLiteral("Pasta dos schemas da NF-e não configurada (GER_REVENDA.PATH_SCHEMA_NFE)."));
  pasta.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // The folder of the package itself, or the folder holding the packages.
  if (QFile::exists(QDir(pasta).filePath(QStringLiteral("nfe_v4.00.xsd")))) return pasta;
  const QString pacote = QDir(pasta).filePath(QStringLiteral("nfe-4.00"));
  if (QFile::exists(QDir(pacote).filePath(QStringLiteral("nfe_v4.00.xsd")))) return pacote;
  Falha(QStringLiteral("Schema nfe_v4.00.xsd não encontrado em [%1].").arg(pasta));
}

// The parsed schemas by file, kept for the life of the library (parsing is the costly part).
xmlSchemaPtr Schema(const QString& arquivo) {
  static QMutex trava;
  static QHash<QString, xmlSchemaPtr> schemas;
  QMutexLocker l(&trava);
  xmlSchemaPtr& s = schemas[arquivo];
  if (!s) {
    const QByteArray caminho = QFile::encodeName(arquivo);
    xmlSchemaParserCtxtPtr pc = xmlSchemaNewParserCtxt(caminho.constData());
    s = pc ? xmlSchemaParse(pc) : nullptr;
    if (pc) xmlSchemaFreeParserCtxt(pc);
  }
  return s;
}

// The placeholder signature that lets the unsigned document meet the schema (the real one is
// made and checked at signing).
const char* const kAssinaturaProvisoria =
    "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><CanonicalizationMethod "
    "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/><SignatureMethod "
    "Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/><Reference URI=\"#NFe0\"><Transforms><Transform "
    "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/><Transform "
    "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms><DigestMethod "
    "Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</DigestValue>"
    "</Reference></SignedInfo><SignatureValue>QUFBQQ==</SignatureValue><KeyInfo><X509Data><X509Certificate>QUFBQQ=="
    "</X509Certificate></X509Data></KeyInfo></Signature>";

void ValidaSchema(const QString& pasta, const QByteArray& xml, const QString& documento) {
  xmlSchemaPtr schema = Schema(QDir(pasta).filePath(QStringLiteral("nfe_v4.00.xsd")));
  if (!schema) Falha(QStringLiteral("Schema nfe_v4.00.xsd de [%1] não pôde ser lido.").arg(pasta));
  QByteArray completo = xml;
  const int fim = completo.lastIndexOf("</NFe>");
  if (fim < 0) Falha(QStringLiteral("XML da NF-e sem o elemento NFe."));
  completo.insert(fim, kAssinaturaProvisoria);
  std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
      xmlReadMemory(completo.constData(), static_cast<int>(completo.size()), "nfe.xml", "UTF-8", XML_PARSE_NONET),
      xmlFreeDoc);
  if (!doc) Falha(QStringLiteral("XML da NF-e (%1) mal formado.").arg(documento));
  xmlSchemaValidCtxtPtr vc = xmlSchemaNewValidCtxt(schema);
  QString primeiro;
  xmlSchemaSetValidStructuredErrors(
      vc,
      [](void* ctx, xmlErrorPtr e) {
        auto* t = static_cast<QString*>(ctx);
        if (t->isEmpty() && e && e->message) *t = QString::fromUtf8(e->message).trimmed();
      },
      &primeiro);
  const int r = xmlSchemaValidateDoc(vc, doc.get());
  xmlSchemaFreeValidCtxt(vc);
  if (r != 0)
    throw TFalhaNfeDb(
        QStringLiteral("225"),
        QStringLiteral("XML da NF-e (%1) não passou na validação do schema: %2").arg(documento, primeiro));
}

// ---- The note read from the billing tables ----

struct TNotaLida {
  QVariantMap Capa, Revenda, Cliente, Juridica, Fisica, Transacao;
  QList<QVariantMap> Itens;
  int Contador = 0;
  int Serie = 0;
  int CodUF = 0;
};

TNotaLida LeNota(const QSqlDatabase& db, const TNfeParam& p) {
  TNotaLida n;
  const QString serie = NfeTexto(p.Serie).trimmed();
  const QString tipo = NfeTexto(p.TipoTransacao).trimmed();
  {
    QSqlQuery q = Executa(db,
                          QStringLiteral("select * from FAT_MOVIMENTO_CAPA where EMPRESA = ? and REVENDA = ? and "
                                         "NUMERO_NOTA_FISCAL = ? and SERIE_NOTA_FISCAL = ? and TIPO_TRANSACAO = ? "
                                         "order by CONTADOR desc"),
                          {p.Empresa, p.Revenda, p.NroNota, serie, tipo});
    for (QVariantMap l = Linha(q); !l.isEmpty(); l = Linha(q)) {
      if (n.Capa.isEmpty()) n.Capa = l;
      if (p.Contato > 0 && I(l, "CONTATO", -1) == p.Contato) {
        n.Capa = l;
        break;
      }
    }
  }
  if (n.Capa.isEmpty())
    Falha(QStringLiteral("Nota fiscal [%1] série [%2] transação [%3] não encontrada na empresa [%4] revenda [%5].")
              .arg(p.NroNota)
              .arg(serie, tipo)
              .arg(p.Empresa)
              .arg(p.Revenda));
  n.Contador = I(n.Capa, "CONTADOR");
  n.Revenda = UmaLinha(db, QStringLiteral("select * from GER_REVENDA where EMPRESA = ? and REVENDA = ?"),
                       {p.Empresa, p.Revenda});
  if (n.Revenda.isEmpty()) Falha(QStringLiteral("Revenda [%1] não cadastrada.").arg(p.Revenda));
  n.CodUF =
      I(UmaLinha(db, QStringLiteral("select COD_UF from GER_ESTADO where UF = ?"), {T(n.Revenda, "UF")}), "COD_UF");
  if (n.CodUF <= 0) Falha(QStringLiteral("Código IBGE da UF [%1] da revenda não cadastrado.").arg(T(n.Revenda, "UF")));
  const int cliente = I(n.Capa, "CLIENTE", -1);
  n.Cliente = UmaLinha(db, QStringLiteral("select * from FAT_CLIENTE where CLIENTE = ?"), {cliente});
  if (n.Cliente.isEmpty()) Falha(QStringLiteral("Cliente [%1] da nota não cadastrado.").arg(cliente));
  n.Juridica = UmaLinha(db, QStringLiteral("select * from FAT_PESSOA_JURIDICA where CLIENTE = ?"), {cliente});
  n.Fisica = UmaLinha(db, QStringLiteral("select * from FAT_PESSOA_FISICA where CLIENTE = ?"), {cliente});
  n.Transacao = UmaLinha(db, QStringLiteral("select * from FAT_TIPO_TRANSACAO where TIPO_TRANSACAO = ?"), {tipo});
  // The series: the note's when it is a number, else the invoice form's.
  bool numerica = false;
  n.Serie = serie.toInt(&numerica);
  if (!numerica) {
    const QVariantMap form = UmaLinha(db,
                                      QStringLiteral("select SERIE from GER_FORMULARIO_CAPA where EMPRESA = ? and "
                                                     "FORMULARIO = ?"),
                                      {p.Empresa, p.Formulario > 0 ? p.Formulario : I(n.Capa, "FORMULARIO", -1)});
    n.Serie = T(form, "SERIE").toInt(&numerica);
    if (!numerica)
      Falha(QStringLiteral("Série [%1] da nota não é numérica e o formulário não informa a série da NF-e.").arg(serie));
  }
  QSqlQuery itens =
      Executa(db,
              QStringLiteral(
                  "select I.*, P.ITEM_ESTOQUE_PUB, P.DES_ITEM_ESTOQUE, P.DESCRICAO, P.POSICAO_FISCAL, "
                  "P.UNIDADE_MEDIDA, T.CODIGO_CST, T.ORIGEM from FAT_MOVIMENTO_ITEM I left join PEC_ITEM_ESTOQUE P "
                  "on P.EMPRESA = I.EMPRESA and P.ITEM_ESTOQUE = I.ITEM_ESTOQUE left join GER_CODIGO_TRIBUTACAO T on "
                  "T.EMPRESA = I.EMPRESA and T.CODIGO_TRIBUTACAO = I.CODTRIBUTACAO_ITEM where I.EMPRESA = ? and "
                  "I.REVENDA = ? and I.NUMERO_NOTA_FISCAL = ? and I.SERIE_NOTA_FISCAL = ? and I.TIPO_TRANSACAO = ? "
                  "and I.CONTADOR = ? order by I.ORDEM, I.ORDEM_TRANSACAO, I.ITEM_ESTOQUE"),
              {p.Empresa, p.Revenda, p.NroNota, serie, tipo, n.Contador});
  for (QVariantMap l = Linha(itens); !l.isEmpty(); l = Linha(itens)) n.Itens << l;
  // Vehicle lines, under the names of the part lines.
  QSqlQuery veiculos = Executa(
      db,
      QStringLiteral("select V.ORDEM, V.VEICULO ITEM_ESTOQUE, VV.CHASSI ITEM_ESTOQUE_PUB, "
                     "'VEICULO ' || coalesce(VV.MODELO, '') || ' CHASSI ' || coalesce(VV.CHASSI, '') DES_ITEM_ESTOQUE, "
                     "VV.POSICAO_FISCAL, 'UN' UNIDADE_MEDIDA, 1 QUANTIDADE, V.VAL_TOTAL VAL_TOTAL_NOTA_ITEM, "
                     "V.CODFISCAL_OPERACAO, V.VAL_BASE_ICMS BASE_ICMS, V.ALIQUOTA_ICMS, V.VAL_ICMS, V.VAL_BASE_PIS "
                     "BASE_PIS, V.VAL_PIS, V.PCT_PIS, V.VAL_BASE_COFINS BASE_COFINS, V.VAL_COFINS, V.PCT_COFINS, "
                     "T.CODIGO_CST, T.ORIGEM, 'S' LINHA_VEICULO, VV.NOVO_USADO, VV.CHASSI, VV.COR, F.ANO_MODELO, "
                     "F.ANO_FABRICACAO, F.COMBUSTIVEL, F.TIPO_PINTURA from FAT_MOVIMENTO_VEICULO V left join "
                     "VEI_VEICULO VV on VV.EMPRESA = V.EMPRESA and VV.VEICULO = V.VEICULO left join "
                     "OFI_FICHA_SEGUIMENTO F on F.EMPRESA = VV.EMPRESA and F.CHASSI = VV.CHASSI left join "
                     "GER_CODIGO_TRIBUTACAO T on T.EMPRESA = V.EMPRESA "
                     "and T.CODIGO_TRIBUTACAO = V.CODTRIBUTACAO_VEICULO where V.EMPRESA = ? and V.REVENDA = ? and "
                     "V.NUMERO_NOTA_FISCAL = ? and V.SERIE_NOTA_FISCAL = ? and V.TIPO_TRANSACAO = ? and V.CONTADOR = ? "
                     "order by V.ORDEM"),
      {p.Empresa, p.Revenda, p.NroNota, serie, tipo, n.Contador});
  for (QVariantMap l = Linha(veiculos); !l.isEmpty(); l = Linha(veiculos)) n.Itens << l;
  if (n.Itens.isEmpty()) Falha(QStringLiteral("Nota fiscal [%1] sem itens.").arg(p.NroNota));
  if (n.Itens.size() > 990) Falha(QStringLiteral("Nota fiscal [%1] com mais de 990 itens.").arg(p.NroNota));
  return n;
}

void Endereco(TEndereco& e, const QVariantMap& m, const QString& uf) {
  e.SetxLgr(T(m, "LOGRADOURO"));
  e.Setnro(T(m, "NUMERO_ENDERECO").isEmpty() ? QStringLiteral("S/N") : T(m, "NUMERO_ENDERECO"));
  e.SetxCpl(T(m, "COMPLEMENTO"));
  e.SetxBairro(T(m, "BAIRRO"));
  e.cMun = I(m, "COD_MUNICIPIO");
  e.SetxMun(T(m, "MUNICIPIO"));
  e.SetUF(uf);
  e.CEP = Digitos(T(m, "CEP")).toInt();
  e.cPais = 1058;
  e.SetxPais(QStringLiteral("BRASIL"));
  e.fone = Digitos(T(m, "TELEFONE"));
}

// The new-vehicle group (veicProd) of a vehicle line: the chassis (a 17-character VIN), the
// colour code of the vehicle, and the years, fuel and paint of its chassis record. The chassis,
// the two years and the fuel must be recorded (the authority takes no new vehicle without them);
// the technical data our tables do not keep (power, displacement, weights, serial and engine
// numbers, traction, wheelbase, RENAVAM type, species and model code, seating, restriction) go
// as "0", the condition as finished (1), the VIN as not remarked ("N") and the DENATRAN colour as
// "99" (none of DENATRAN's): the register keeps no remarking flag and no DENATRAN colour.
void GrupoVeiculo(TVeiculos& v, const QVariantMap& it, const TNotaLida& n, const TIde& ide) {
  const QString veiculo = T(it, "ITEM_ESTOQUE");
  const QString chassi = T(it, "CHASSI").toUpper();
  static const QRegularExpression vin(QStringLiteral("^[A-Z0-9]{17}$"));
  if (!vin.match(chassi).hasMatch())
    Falha(QStringLiteral("Chassi [%1] do veículo novo [%2] não é um VIN de 17 caracteres.").arg(chassi, veiculo));
  const int anoModelo = I(it, "ANO_MODELO"), anoFabricacao = I(it, "ANO_FABRICACAO");
  if (anoModelo < 1000 || anoModelo > 9999 || anoFabricacao < 1000 || anoFabricacao > 9999)
    Falha(QStringLiteral("Ano modelo e ano de fabricação do chassi [%1] (veículo [%2]) não cadastrados.")
              .arg(chassi, veiculo));
  const QString combustivel = T(it, "COMBUSTIVEL");
  if (combustivel.isEmpty())
    Falha(QStringLiteral("Combustível do chassi [%1] (veículo [%2]) não cadastrado.").arg(chassi, veiculo));
  // A sale of the dealership's own stock; any other operation (adjustment, return, transfer) is "others".
  v.tpOp = (ide.finNFe == fnNormal && T(n.Transacao, "SUBTIPO_TRANSACAO") == u"V") ? toVendaConcessionaria : toOutros;
  v.chassi = chassi;
  const QString cor = T(it, "COR");
  v.cCor = cor.isEmpty() ? QStringLiteral("0") : cor.left(4);
  v.SetxCor(cor.isEmpty() ? QStringLiteral("NAO INFORMADA") : cor);
  v.pot = v.CM3 = v.pesoL = v.pesoB = v.nSerie = v.nMotor = v.CMKG = v.dist = v.cMod = QStringLiteral("0");
  v.tpComb = combustivel.left(2);
  v.anoMod = anoModelo;
  v.anoFab = anoFabricacao;
  v.tpPint = T(it, "TIPO_PINTURA").isEmpty() ? QStringLiteral("0") : T(it, "TIPO_PINTURA").left(1);
  v.tpVeic = v.espVeic = 0;
  v.VIN = QStringLiteral("N");
  v.condVeic = 1;
  v.cCorDENATRAN = QStringLiteral("99");
  v.lota = v.tpRest = 0;
}

// The code of the note (cNF): eight digits of its identity, never its number.
int CodigoNumerico(const TNfeParam& p, int contador) {
  quint64 h = 1469598103934665603ull;
  for (quint64 v : {quint64(p.Empresa), quint64(p.Revenda), quint64(p.NroNota), quint64(contador)}) {
    h ^= v;
    h *= 1099511628211ull;
  }
  int c = static_cast<int>(h % 100000000ull);
  if (c == p.NroNota % 100000000) c = (c + 1) % 100000000;
  return c;
}

std::unique_ptr<TNotaFiscalEletronica> MontaNota(const TNotaLida& n, const TNfeParam& p, bool contingencia) {
  auto nota = std::make_unique<TNotaFiscalEletronica>();
  nota->Versao = tv400;
  // FUSO_HORARIO is the dealership's bias in minutes west of UTC (180 for UTC-3), 0 for this
  // machine's own; the note states the moment of issue as the current instant in that offset,
  // whatever zone the machine runs in.
  const int fuso = I(n.Revenda, "FUSO_HORARIO");
  nota->TimeZone = TNFeSerializer::TimeZoneDoBias(fuso);
  const TDateTime agora = TNFeSerializer::AgoraNoFuso(fuso);
  const bool homologacao = I(n.Revenda, "NFE_AMBIENTE", 2) != 1;
  const QString ufEmit = T(n.Revenda, "UF");
  const QString ufDest = T(n.Cliente, "UF").isEmpty() ? ufEmit : T(n.Cliente, "UF");

  TIde& ide = *nota->Identificacao();
  ide.cUF = n.CodUF;
  ide.cNF = CodigoNumerico(p, n.Contador);
  const QString natOp = T(n.Transacao, "DES_TIPO_TRANSACAO");
  ide.SetnatOp(natOp.isEmpty() ? QStringLiteral("Operação [%1]").arg(NfeTexto(p.TipoTransacao)) : natOp);
  ide.modNF = QStringLiteral("55");
  ide.serie = n.Serie;
  ide.nNF = p.NroNota;
  ide.dhEmi = agora;
  ide.tpNF = NfeTexto(p.EntradaSaida).trimmed().toUpper().startsWith(QLatin1Char('E')) ? tnEntrada : tnSaida;
  ide.idDest = ufDest == ufEmit ? 1 : 2;
  ide.cMunFG = I(n.Revenda, "COD_MUNICIPIO");
  ide.tpImp = tiRetrato;
  ide.tpAmb = homologacao ? taHomologacao : taProducao;
  const QString fin = T(n.Transacao, "FINALIDADE_NFE");
  ide.finNFe = fin == u"2" ? fnComplementar : fin == u"3" ? fnAjuste : fin == u"4" ? fnDevolucaoRetorno : fnNormal;
  ide.indFinal = T(n.Cliente, "FISJUR") == u"F" ? QStringLiteral("1") : QStringLiteral("0");
  ide.indPres = (ide.finNFe == fnNormal) ? QStringLiteral("9") : QStringLiteral("0");
  ide.verProc = kVersaoBiblioteca;
  if (contingencia) {
    ide.tpEmis = feDPEC;
    ide.dhCont = agora;
    ide.SetxJust(QStringLiteral("Servico de autorizacao da SEFAZ de origem indisponivel"));
  } else {
    ide.tpEmis = feNormal;
  }

  TEmitente& e = *nota->Emitente();
  e.SetCNPJ(Digitos(T(n.Revenda, "CNPJ")));
  e.SetxNome(T(n.Revenda, "RAZAO_SOCIAL").isEmpty() ? T(n.Revenda, "NOME") : T(n.Revenda, "RAZAO_SOCIAL"));
  Endereco(*e.enderEmit(), n.Revenda, ufEmit);
  e.IE = Digitos(T(n.Revenda, "INSC_ESTADUAL"));
  e.CRT = T(n.Revenda, "CRT").isEmpty() ? QStringLiteral("3") : T(n.Revenda, "CRT");

  TDestinatario& d = *nota->Destinatario();
  const bool fisica = T(n.Cliente, "FISJUR") == u"F";
  d.TipoPessoa = fisica ? tpPessoaFisica : tpPessoaJuridica;
  d.SetCNPJCPF(Digitos(fisica ? T(n.Fisica, "CPF") : T(n.Juridica, "CGC")));
  d.SetxNome(homologacao ? QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL")
                         : T(n.Cliente, "NOME"));
  Endereco(*d.enderDest(), n.Cliente, ufDest);
  const QString ie = fisica ? QString() : Digitos(T(n.Juridica, "INSCRICAO_ESTADUAL"));
  d.indIEDest = ie.isEmpty() ? QStringLiteral("9") : QStringLiteral("1");
  if (!ie.isEmpty()) d.SetIE(ie);

  double vProd = 0, vBC = 0, vICMS = 0, vPIS = 0, vCOFINS = 0;
  for (const QVariantMap& it : n.Itens) {
    TProduto* pr = nota->Produtos().Add();
    const QString codigo = T(it, "ITEM_ESTOQUE_PUB").isEmpty() ? T(it, "ITEM_ESTOQUE") : T(it, "ITEM_ESTOQUE_PUB");
    pr->SetcProd(codigo);
    pr->cEAN = pr->cEANTrib = QStringLiteral("SEM GTIN");
    const QString descricao = !T(it, "DES_ITEM_ESTOQUE").isEmpty() ? T(it, "DES_ITEM_ESTOQUE") : T(it, "DESCRICAO");
    pr->SetxProd(descricao.isEmpty() ? QStringLiteral("ITEM %1").arg(codigo) : descricao);
    const QString ncm = Digitos(T(it, "POSICAO_FISCAL"));
    pr->SetNCM(ncm.size() == 8 ? ncm : QStringLiteral("00000000"));
    pr->CFOP = QString::number(I(it, "CODFISCAL_OPERACAO"));
    pr->uCom = pr->uTrib = T(it, "UNIDADE_MEDIDA").isEmpty() ? QStringLiteral("UN") : T(it, "UNIDADE_MEDIDA");
    const double valor = ArredondaValor(-2, D(it, "VAL_TOTAL_NOTA_ITEM"));
    const double quantidade = D(it, "QUANTIDADE") > 0 ? D(it, "QUANTIDADE") : 1;
    pr->qCom = pr->qTrib = quantidade;
    pr->vProd = valor;
    pr->vUnCom = pr->vUnTrib = quantidade > 0 ? valor / quantidade : valor;
    pr->indTot = 1;
    if (T(it, "LINHA_VEICULO") == u"S" && T(it, "NOVO_USADO") == u"N") GrupoVeiculo(*pr->veicProd(), it, n, ide);
    TIcms& c = *pr->Imposto()->ICMS();
    const QString cst = T(it, "CODIGO_CST");
    c.orig = !T(it, "ORIGEM").isEmpty() ? T(it, "ORIGEM") : (cst.size() == 3 ? cst.left(1) : QStringLiteral("0"));
    c.SetCST(cst.size() == 3 ? cst.mid(1) : (cst.isEmpty() ? QStringLiteral("90") : cst));
    c.modBC = miValorOperacao;
    c.vBC = ArredondaValor(-2, D(it, "BASE_ICMS"));
    c.pICMS = D(it, "ALIQUOTA_ICMS");
    c.vICMS = ArredondaValor(-2, D(it, "VAL_ICMS"));
    if (D(it, "VAL_PIS") > 0) {
      pr->Imposto()->Pis()->CST = QStringLiteral("01");
      pr->Imposto()->Pis()->vBC = D(it, "BASE_PIS");
      pr->Imposto()->Pis()->pPIS = D(it, "PCT_PIS");
      pr->Imposto()->Pis()->vPIS = ArredondaValor(-2, D(it, "VAL_PIS"));
    } else {
      pr->Imposto()->Pis()->CST = ide.tpNF == tnEntrada ? QStringLiteral("98") : QStringLiteral("49");
    }
    if (D(it, "VAL_COFINS") > 0) {
      pr->Imposto()->Cofins()->CST = QStringLiteral("01");
      pr->Imposto()->Cofins()->vBC = D(it, "BASE_COFINS");
      pr->Imposto()->Cofins()->pCOFINS = D(it, "PCT_COFINS");
      pr->Imposto()->Cofins()->vCOFINS = ArredondaValor(-2, D(it, "VAL_COFINS"));
    } else {
      pr->Imposto()->Cofins()->CST = ide.tpNF == tnEntrada ? QStringLiteral("98") : QStringLiteral("49");
    }
    vProd += pr->vProd;
    vBC += c.vBC;
    vICMS += c.vICMS;
    vPIS += pr->Imposto()->Pis()->vPIS;
    vCOFINS += pr->Imposto()->Cofins()->vCOFINS;
  }
  TTotalICMS& t = *nota->TotalICMS();
  t.vBC = ArredondaValor(-2, vBC);
  t.vICMS = ArredondaValor(-2, vICMS);
  t.vProd = ArredondaValor(-2, vProd);
  t.vPIS = ArredondaValor(-2, vPIS);
  t.vCOFINS = ArredondaValor(-2, vCOFINS);
  t.vNF = t.vProd;
  nota->Frete()->modFrete = pcSemFrete;
  if (contingencia) nota->SetinfCpl(QStringLiteral("Registro EPEC: @REG_DPEC@"));
  const QString cnpjDes = Digitos(NfeTexto(p.CnpjEmpresaDesenvolvedora));
  if (!cnpjDes.isEmpty()) {
    nota->RespTecnico()->CNPJ = cnpjDes;
    nota->RespTecnico()->XContato = NfeTexto(p.ResponsavelEmpresaDesenvolvedora).trimmed();
    nota->RespTecnico()->Email = NfeTexto(p.EmailEmpresaDesenvolvedora).trimmed();
    nota->RespTecnico()->Fone = Digitos(NfeTexto(p.TelefoneEmpresaDesenvolvedora));
  }
  return nota;
}

QByteArray Escreve(TNotaFiscalEletronica& nota, QString& chave, const QString& documento) {
  TNFeSerializer s;
  QString xml, erro;
  try {
    nota.GeraChave();
  } catch (const std::exception& e) {
    Falha(QStringLiteral("Chave de acesso da NF-e (%1) não pôde ser gerada: %2")
              .arg(documento, QString::fromUtf8(e.what())));
  }
  if (!s.NotaToXML(&nota, xml, erro) || !erro.isEmpty())
    Falha(QStringLiteral("XML da NF-e (%1) não gerado: %2").arg(documento, erro));
  chave = nota.ChaveDeAcesso();
  return xml.toUtf8();
}

void Grava(const QSqlDatabase& db, const TNfeParam& p, const TNotaLida& n, const QByteArray& xml,
           const QByteArray& xmlDpec, const QString& chave, const QString& chaveDpec) {
  const QString serie = NfeTexto(p.Serie).trimmed();
  const QString tipo = NfeTexto(p.TipoTransacao).trimmed();
  const QVariantList chaveNota = {p.Empresa, p.Revenda, p.NroNota, serie, tipo, n.Contador};
  QSqlQuery sp(db);
  const bool comSavepoint = sp.exec(QStringLiteral("SAVEPOINT QUARN_NFEDB"));
  try {
    QSqlQuery existe = Executa(
        db,
        QStringLiteral("select count(*) from FAT_MOVIMENTO_NFE where EMPRESA = ? and REVENDA = ? and "
                       "NUMERO_NOTA_FISCAL = ? and SERIE_NOTA_FISCAL = ? and TIPO_TRANSACAO = ? and CONTADOR = ?"),
        chaveNota);
    const bool ha = existe.next() && existe.value(0).toInt() > 0;
    existe.finish();
    if (ha)
      Executa(db,
              QStringLiteral("update FAT_MOVIMENTO_NFE set XML_NFE = ?, XML_NFE_DPEC = ? where EMPRESA = ? and "
                             "REVENDA = ? and NUMERO_NOTA_FISCAL = ? and SERIE_NOTA_FISCAL = ? and TIPO_TRANSACAO = ? "
                             "and CONTADOR = ?"),
              QVariantList{xml, xmlDpec} + chaveNota);
    else
      Executa(db,
              QStringLiteral("insert into FAT_MOVIMENTO_NFE (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                             "TIPO_TRANSACAO, CONTADOR, XML_NFE, XML_NFE_DPEC) values (?, ?, ?, ?, ?, ?, ?, ?)"),
              chaveNota + QVariantList{xml, xmlDpec});
    Executa(
        db,
        QStringLiteral("update FAT_MOVIMENTO_CAPA set NFE_CHAVE_ACESSO = ?, DPEC_CHAVE_NFE = ?, "
                       "COD_MODELO_NF_USOFISCAL = '55' where EMPRESA = ? and REVENDA = ? and NUMERO_NOTA_FISCAL = ? "
                       "and SERIE_NOTA_FISCAL = ? and TIPO_TRANSACAO = ? and CONTADOR = ?"),
        QVariantList{chave, chaveDpec} + chaveNota);
  } catch (...) {
    if (comSavepoint) QSqlQuery(db).exec(QStringLiteral("ROLLBACK TO SAVEPOINT QUARN_NFEDB"));
    throw;
  }
  if (comSavepoint) QSqlQuery(db).exec(QStringLiteral("RELEASE SAVEPOINT QUARN_NFEDB"));
}

void Devolve(TNfeTextoCurto* destino, int capacidade, const QString& texto) {
  if (destino) NfeTextoCurto(*destino, texto, capacidade);
}

}  // namespace

extern "C" QUARNKOVONFEDB_API uint8_t GeraNFeletronica(const char16_t* Conexao, const TNfeTextoCurto* /*Tecnologia*/,
                                                       TNfeParam* Param, TNfeTextoCurto* Status,
                                                       int32_t CapacidadeStatus, TNfeTextoCurto* Descricao,
                                                       int32_t CapacidadeDescricao) {
  try {
    if (!Param || Param->Cabecalho != kNfeParamTipo) Falha(QStringLiteral("Bloco de parâmetros da NF-e inválido."));
    const TNfeParam& p = *Param;
    if (NfeTexto(p.TipoNota) != u"NFe")
      Falha(QStringLiteral("Tipo de nota [%1] não suportado.").arg(NfeTexto(p.TipoNota)));
    const QString nome = Conexao ? QString::fromUtf16(Conexao) : QString();
    if (nome.isEmpty()) Falha(QStringLiteral("Conexão com o banco de dados não informada à biblioteca."));
    const QSqlDatabase db = QSqlDatabase::database(nome, false);
    if (!db.isValid() || !db.isOpen()) Falha(QStringLiteral("Conexão [%1] não está aberta.").arg(nome));

    TNotaLida n = LeNota(db, p);
    // An authorised note keeps the XML the authority accepted.
    const int cstat = I(n.Capa, "CSTAT");
    if ((cstat == 100 || cstat == 150) && T(n.Capa, "NFE_SITUACAO") == u"A") {
      Devolve(Status, CapacidadeStatus, QString::number(cstat));
      Devolve(
          Descricao, CapacidadeDescricao,
          QStringLiteral("NF-e já autorizada: XML autorizado mantido. Chave: [%1]").arg(T(n.Capa, "NFE_CHAVE_ACESSO")));
      return 1;
    }
    const QString pasta = PastaSchemas(n.Revenda);
    auto normal = MontaNota(n, p, false);
    auto contingencia = MontaNota(n, p, true);
    QString chave, chaveDpec;
    const QByteArray xml = Escreve(*normal, chave, QStringLiteral("normal"));
    const QByteArray xmlDpec = Escreve(*contingencia, chaveDpec, QStringLiteral("contingência"));
    ValidaSchema(pasta, xml, QStringLiteral("normal"));
    ValidaSchema(pasta, xmlDpec, QStringLiteral("contingência"));
    Grava(db, p, n, xml, xmlDpec, chave, chaveDpec);
    Devolve(Status, CapacidadeStatus, QStringLiteral("0"));
    Devolve(Descricao, CapacidadeDescricao, QStringLiteral("XML da NF-e gerado. Chave: [%1]").arg(chave));
    return 1;
  } catch (const TFalhaNfeDb& f) {
    Devolve(Status, CapacidadeStatus, f.Status);
    Devolve(Descricao, CapacidadeDescricao, f.Texto);
  } catch (const std::exception& e) {
    Devolve(Status, CapacidadeStatus, QStringLiteral("99"));
    Devolve(Descricao, CapacidadeDescricao, QStringLiteral("Erro ao gerar a NF-e: ") + QString::fromUtf8(e.what()));
  } catch (...) {
    Devolve(Status, CapacidadeStatus, QStringLiteral("99"));
    Devolve(Descricao, CapacidadeDescricao, QStringLiteral("Erro ao gerar a NF-e."));
  }
  return 0;
}

// The module's version, shown by the about box.
QUARN_EXPORTA_VERSAO_MODULO
