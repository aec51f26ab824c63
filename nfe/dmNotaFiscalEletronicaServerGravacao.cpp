// The recording of the transmission's outcomes: the note's rows and history, the processed XML,
// the automatic switch to DPEC, the SAT payment identifiers, the voiding of a number returned by
// the middleware, the XML files and the DF-e service log. They address the note of the
// transmission call under way (Requisicao; counter 0) on the module's connection.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStringList>

#include "EnvioNfe.h"
#include "NfeKovoServer.h"
#include "core/Aplicacao.h"
#include "dmNotaFiscalEletronicaServer.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/numeracao/Numeracao.h"
#include "platform/rtl/SysUtils.h"
#include "util/QelUtils.h"

// Writes the result of a transmission to the database with parameterised commands, and to disk as
// XML and log files. Most updates are collected in a TAtualizacao, which joins its SET list to the
// shared key clause; ParametrosChave then binds that key from Requisicao and the counter held by
// FEnvio. Requisicao must therefore describe the right note before a recording method runs, while
// FEnvio may be null. Nothing here starts or commits a transaction, which leaves that to the
// caller. The file writers turn failures into false, a warning or silence, whereas errors of the
// SQL commands are not caught here.
Q_DECLARE_LOGGING_CATEGORY(lcEnvioNfe)

namespace {

// The caller owns the returned data set, and it is destroyed at the end of the caller's scope.
// That is why several queries below sit in blocks of their own: each is released before the next
// step begins.
std::unique_ptr<TSQLDataSet> ComandoGravacao(TdmNotaFiscalEletronicaServer& M, const QString& Sql) {
  auto ds = std::make_unique<TSQLDataSet>();
  ds->SetSQLConnection(M.SQLConnection());
  ds->SetNoMetadata(true);
  ds->SetCommandText(Sql);
  return ds;
}

// Starts with a space so that it can be appended directly to a statement. Its parameter names are
// taken: a SET column called EMPRESA, REVENDA, NUMERO, SERIE, TIPO or CONTADOR would share a
// parameter with the key.
const QString kChaveNota = QStringLiteral(
    " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :NUMERO and SERIE_NOTA_FISCAL = :SERIE "
    "and TIPO_TRANSACAO = :TIPO and CONTADOR = :CONTADOR");

// The counter of the note's rows: the one the transmission read (0 outside a transmission).
int ContadorNota(const TEnvioNfe* Envio) { return Envio ? Envio->Contador() : 0; }

// Binds the six names of kChaveNota. The insert into FAT_MOVIMENTO_NFE uses the same names, so
// this serves it as well; a renamed parameter has to change in all three places.
void ParametrosChave(TSQLDataSet& ds, const TRequisicaoEnvioNfe& R, int Contador) {
  ds.ParamByName(QStringLiteral("CONTADOR")).SetAsInteger(Contador);
  ds.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(R.Empresa);
  ds.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(R.Revenda);
  ds.ParamByName(QStringLiteral("NUMERO")).SetAsInteger(R.NroNota);
  ds.ParamByName(QStringLiteral("SERIE")).SetAsString(R.Serie);
  ds.ParamByName(QStringLiteral("TIPO")).SetAsString(R.TipoTransacao);
}

// A status written to CSTAT: a whole number of at least 1.
bool StatusNumerico(const QString& Status, int& Valor) {
  bool ok = false;
  Valor = Status.trimmed().toInt(&ok);
  return ok && Valor >= 1;
}

// A SET list with its bound values, built column by column.
struct TAtualizacao {
  QStringList Colunas;
  QList<std::function<void(TSQLDataSet&)>> Valores;
  // Column NFE_SITUACAO becomes "NFE_SITUACAO = :NFE_SITUACAO". The column name goes into the SQL
  // as it is, so pass only fixed names; the value is bound as a parameter. The three methods below
  // follow the same pattern and differ in the type bound.
  void Texto(const QString& Coluna, const QString& Valor) {
    Colunas << Coluna + QStringLiteral(" = :") + Coluna;
    Valores << [Coluna, Valor](TSQLDataSet& ds) { ds.ParamByName(Coluna).SetAsString(Valor); };
  }
  void Inteiro(const QString& Coluna, int Valor) {
    Colunas << Coluna + QStringLiteral(" = :") + Coluna;
    Valores << [Coluna, Valor](TSQLDataSet& ds) { ds.ParamByName(Coluna).SetAsInteger(Valor); };
  }
  void DataHora(const QString& Coluna, TDateTime Valor) {
    Colunas << Coluna + QStringLiteral(" = :") + Coluna;
    Valores << [Coluna, Valor](TSQLDataSet& ds) { ds.ParamByName(Coluna).SetAsDateTime(Valor); };
  }
  void Bytes(const QString& Coluna, const QByteArray& Valor) {
    Colunas << Coluna + QStringLiteral(" = :") + Coluna;
    Valores << [Coluna, Valor](TSQLDataSet& ds) { ds.ParamByName(Coluna).SetAsBlob(Valor); };
  }
  // Returns the count given by ExecSQL, which AtualizaMovimentoNfe uses to tell whether the row
  // exists. Without columns it returns 0 and runs nothing, since an empty SET list would not be
  // valid SQL.
  int Executa(TdmNotaFiscalEletronicaServer& M, const QString& Tabela, const TRequisicaoEnvioNfe& R, int Contador) {
    if (Colunas.isEmpty()) return 0;
    auto ds = ComandoGravacao(M, QStringLiteral("update ") + Tabela + QStringLiteral(" set ") +
                                     Colunas.join(QStringLiteral(", ")) + kChaveNota);
    for (auto& v : Valores) v(*ds);
    ParametrosChave(*ds, R, Contador);
    return ds->ExecSQL();
  }
};

// Situation "A" has no phrase here because its history line carries the protocol number instead.
const QString kFrasesSituacao[][2] = {
    {QStringLiteral("V"), QStringLiteral("NF-e com problema de validação dos dados.")},
    {QStringLiteral("E"), QStringLiteral("NF-e não pode ser enviada/consultada por problema técnico.")},
    {QStringLiteral("C"), QStringLiteral("NF-e foi enviada em contingência DPEC.")},
    {QStringLiteral("D"), QStringLiteral("NF-e denegada.")},
    {QStringLiteral("R"), QStringLiteral("NF-e rejeitada.")},
};

// An unlisted situation gives an empty text, so the caller can append the result without testing
// it.
QString FraseSituacao(const QString& Situacao) {
  for (const auto& f : kFrasesSituacao)
    if (f[0] == Situacao) return f[1];
  return {};
}

}  // namespace

// Records one outcome in order: history, header row, XML row, then the DANFE where one is needed.
// An empty optional argument means "keep the column", so a later outcome without a receipt or
// protocol does not erase an earlier one. The situation, the batch number and the two integration
// flags are written on every call.
void TdmNotaFiscalEletronicaServer::AtualizaMovimentoNfe(
    const QString& Chave, const QString& Recibo, const QString& Protocolo, const QString& Situacao,
    const QString& Status, const QString& Descricao, const QString& NroRegDpec, double DtHrRegDpec, double Lote,
    const QByteArray& Xml, const QString& FormaEnvio, const QByteArray& XmlDpec, const QString& UrlDanfe,
    const QString& Danfe, const QString& NumeroCfeSat, const QString& SerieCfeSat) {
  const TRequisicaoEnvioNfe& R = Requisicao;

  // History line.
  QString historico = QStringLiteral("Chave: [") + Chave + QStringLiteral("]\r\nStatus: [") + Status +
                      QStringLiteral("]-[") + Descricao + QStringLiteral("]\r\n");
  if (Situacao == u"A") historico += QStringLiteral("Protocolo: [") + Protocolo + u']';
  historico += FraseSituacao(Situacao);
  // The full description goes to the history, while the header keeps only its first 255
  // characters. User 0 is recorded when there is no application object.
  GravaLogNfe(R.Empresa, R.Revenda, R.NroNota, ContadorNota(FEnvio), Aplicacao ? Aplicacao->Usuario() : 0, R.TipoTransacao, R.Serie,
              Chave, historico);

  // Header row.
  TAtualizacao capa;
  // The cast drops any fraction, so 1234.0 becomes 1234. The value must fit an int, and the same
  // number goes into both columns.
  const int lote = static_cast<int>(Lote);
  capa.Inteiro(QStringLiteral("NFE_COD_MUMERICO"), lote);
  capa.Inteiro(QStringLiteral("NFE_LOTE_ENVIO"), lote);
  capa.Texto(QStringLiteral("NFE_SITUACAO"), Situacao);
  if (!Chave.trimmed().isEmpty()) capa.Texto(QStringLiteral("NFE_CHAVE_ACESSO"), Chave.trimmed());
  if (!Recibo.isEmpty()) {
    capa.Texto(QStringLiteral("NFE_RECIBO_SEFAZ"), Recibo);
    // This is the moment of recording, not a time taken from the receipt.
    capa.DataHora(QStringLiteral("NFE_DATA_HORA_RECIBO"), Now());
  }
  if (!Protocolo.isEmpty()) capa.Texto(QStringLiteral("NFE_PROTOCOLO_EMISSAO"), Protocolo);
  int cstat = 0;
  // A status that is not a positive whole number leaves CSTAT as it was, though its text still
  // appears in the history.
  if (StatusNumerico(Status, cstat)) capa.Inteiro(QStringLiteral("CSTAT"), cstat);
  if (!Descricao.isEmpty()) capa.Texto(QStringLiteral("NFE_XMOTIVO"), Descricao.left(255));
  // Number and time of the DPEC registration are written as a pair; the time is ignored when the
  // number is empty.
  if (!NroRegDpec.isEmpty()) {
    capa.Texto(QStringLiteral("DPEC_NRO_REGISTRO"), NroRegDpec);
    capa.DataHora(QStringLiteral("DPEC_DTHR_REGISTRO"), DtHrRegDpec);
  }
  if (!FormaEnvio.isEmpty()) capa.Texto(QStringLiteral("NFE_FORMA_ENVIO"), FormaEnvio);
  if (!NumeroCfeSat.isEmpty()) capa.Texto(QStringLiteral("NUMERO_CFE_SAT"), NumeroCfeSat);
  if (!SerieCfeSat.isEmpty()) capa.Texto(QStringLiteral("SERIE_CFE_SAT"), SerieCfeSat);
  // Only "E" and "V" keep the note out of the fiscal book and SPED integration. Other situations,
  // "R" and "D" included, are marked "S".
  const QString integra = Situacao == u"E" || Situacao == u"V" ? QStringLiteral("N") : QStringLiteral("S");
  capa.Texto(QStringLiteral("INTEGRACAO_LIVRO_FISCAL"), integra);
  capa.Texto(QStringLiteral("INTEGRA_SPED_PIS_COFINS"), integra);
  capa.Executa(*this, QStringLiteral("FAT_MOVIMENTO_CAPA"), R, ContadorNota(FEnvio));

  // XML row: the XML's bytes as they are.
  if (!Xml.trimmed().isEmpty()) {
    TAtualizacao nfe;
    nfe.Bytes(QStringLiteral("XML_NFE"), Xml);
    if (!XmlDpec.isEmpty()) nfe.Bytes(QStringLiteral("XML_NFE_DPEC"), XmlDpec);
    if (!Danfe.isEmpty()) nfe.Texto(QStringLiteral("NFCE_DANFE"), Danfe);
    if (!UrlDanfe.isEmpty()) nfe.Texto(QStringLiteral("NFCE_URL_DANFE"), UrlDanfe);
    // Zero means no row matched the key. The insert then creates a row holding only the key, and
    // the same update is run again to fill it, so the column choices above exist in one place.
    if (nfe.Executa(*this, QStringLiteral("FAT_MOVIMENTO_NFE"), R, ContadorNota(FEnvio)) == 0) {
      // The generation makes this row; a note without it still keeps its XML.
      auto ds = ComandoGravacao(
          *this, QStringLiteral("insert into FAT_MOVIMENTO_NFE (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                                "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR) values (:EMPRESA, :REVENDA, :NUMERO, "
                                ":SERIE, :TIPO, :CONTADOR)"));
      ParametrosChave(*ds, R, ContadorNota(FEnvio));
      ds->ExecSQL();
      nfe.Executa(*this, QStringLiteral("FAT_MOVIMENTO_NFE"), R, ContadorNota(FEnvio));
    }
  }

  // The DANFE of special notes (rental integration, vehicle notes of the BYD brand), after the
  // record: a DANFE that cannot be made never keeps the outcome from being recorded.
  if (!Danfe.isEmpty() || Xml.trimmed().isEmpty()) return;
  bool veiculoByd = false, locacao = false;
  {
    auto ds = ComandoGravacao(*this, QStringLiteral("select count(*) from FAT_MOVIMENTO_VEICULO") + kChaveNota);
    ParametrosChave(*ds, R, ContadorNota(FEnvio));
    ds->Open();
    // A count query returns one row even when nothing matches, so the field is read without
    // testing for the end of the data.
    veiculoByd = Aplicacao && Aplicacao->Marca() == u"BYD" && ds->Fields()[0]->AsInteger() > 0;
  }
  {
    // The left join still returns the dealer's row when the contact has no additional data. The
    // contract is then null, hence the null test below; a rental note needs both the flag "S" and
    // a contract that is not blank.
    auto ds = ComandoGravacao(
        *this, QStringLiteral("select R.INTEGRACAO_MOVIDA, D.MOVIDA_CONTRATO from GER_REVENDA R left join "
                              "FAT_DADO_ADICIONAL D on D.EMPRESA = R.EMPRESA and D.REVENDA = R.REVENDA and "
                              "D.CONTATO = :CONTATO where R.EMPRESA = :EMPRESA and R.REVENDA = :REVENDA"));
    ds->ParamByName(QStringLiteral("CONTATO")).SetAsInteger(R.Contato);
    ds->ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(R.Empresa);
    ds->ParamByName(QStringLiteral("REVENDA")).SetAsInteger(R.Revenda);
    ds->Open();
    locacao = !ds->Eof() && ds->Fields()[0]->AsString().trimmed() == u"S" && !ds->Fields()[1]->IsNull() &&
              !ds->Fields()[1]->AsString().trimmed().isEmpty();
  }
  if (!veiculoByd && !locacao) return;
  QString danfe;
  try {
    // Only the making of the DANFE is guarded. A failure is logged, passed on as a warning if a
    // transmission is under way, and ends the method with the earlier writes kept.
    GeraDanfeBase64(R.Empresa, R.Revenda, danfe, Chave, QString::fromUtf8(Xml));
  } catch (const std::exception& e) {
    const QString aviso = QStringLiteral("A NF-e %1 foi registrada, mas o DANFE não pôde ser gerado: %2")
                              .arg(Chave, QString::fromUtf8(e.what()));
    qCWarning(lcEnvioNfe).noquote() << aviso;
    if (FEnvio) FEnvio->Avisa(QStringLiteral("mtWarning"), aviso);
    return;
  }
  TAtualizacao nfe;
  // Both conditions can hold for one note, in which case the same DANFE goes into both columns.
  if (veiculoByd) nfe.Texto(QStringLiteral("NFCV_DANFE"), danfe);
  if (locacao) nfe.Texto(QStringLiteral("NFCE_DANFE"), danfe);
  nfe.Executa(*this, QStringLiteral("FAT_MOVIMENTO_NFE"), R, ContadorNota(FEnvio));
}

// Produces the processed XML in one of two ways: a return that is already a complete nfeProc is
// taken byte for byte, otherwise the sent XML is joined with the return by MontaNfeProc, after
// being signed here if it carries no certificate data.
void TdmNotaFiscalEletronicaServer::MontaNfeProcComAssinatura(const QByteArray& Xml, const QByteArray& Retorno,
                                                               QByteArray& XmlProc) {
  // The two closing tags must be adjacent. A return with a line break between them takes the
  // assembly path instead.
  if (Retorno.contains("</protNFe></nfeProc>")) {
    XmlProc = Retorno;
    return;
  }
  QString xml = QString::fromUtf8(Xml);
  if (!xml.contains(QStringLiteral("<X509Data>"))) {
    const QString nfe = ExtraiTagXML(xml, QStringLiteral("NFe"), true);
    if (!nfe.isEmpty() && FEnvio) {
      TAssinaNFe a;
      FEnvio->Prepara(a);
      a.XmlNfe = nfe;
      a.TipoAssinatura = QStringLiteral("LN");
      // Only the stretch holding the note is exchanged for its signed form, and the text around it
      // stays. When signing does not succeed, the XML goes on to the assembly unchanged.
      if (a.Executa()) xml.replace(xml.indexOf(nfe), nfe.size(), a.XmlRetorno());
    }
  }
  XmlProc = MontaNfeProc(xml, QString::fromUtf8(Retorno)).toUtf8();
}

// Sets the state's web service rows to inactive, then sends a message to each user concerned.
// Aplicacao is used without a null test, so the application object must exist before this is
// called.
void TdmNotaFiscalEletronicaServer::AtivaDpecAutomatico(const QString& UF) {
  const QString texto =
      QStringLiteral("O WebService: [") + UF + QStringLiteral("] entrou em DPEC automatico às [") +
      FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), Aplicacao->DataHora(false, true)) +
      QStringLiteral("].\r\n\r\nTodas as NF-e emitidas a partir deste momento serão enviadas desta forma\r\naté que "
                     "seja ativado o envio normal, pelo menu [Quarn Kovo > Configuração > Cadastros > Status dos "
                     "WebService de NF-e].");
  {
    auto ds = ComandoGravacao(*this, QStringLiteral("update GER_NFE_WEBSERVICE set ATIVO = 'N' where WS_UF = :UF"));
    ds->ParamByName(QStringLiteral("UF")).SetAsString(UF);
    ds->ExecSQL();
  }
  // The recipients are read in full before any message is written, so the query is finished by
  // then. A user found by both halves of the union gets one message.
  QList<int> usuarios;
  {
    auto ds = ComandoGravacao(*this, QStringLiteral("select USUARIO from GER_USUARIO where GRUPO = 0 union "
                                                    "select USUARIO from GER_USUARIO_MENU where MENU = 15195"));
    ds->Open();
    for (; !ds->Eof(); ds->Next()) {
      const int u = ds->Fields()[0]->AsInteger();
      if (!usuarios.contains(u)) usuarios << u;
    }
  }
  const TDateTime agora = Aplicacao->DataHora(true, true);
  TSQLConnection* con = SQLConnection();
  // GravaMensagem takes the database handle itself rather than a TSQLDataSet, so the connection is
  // checked and opened here first.
  if (!con) throw EDatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
  if (!con->Connected()) con->Open();
  for (int u : usuarios)
    Numeracao::GravaMensagem(con->Database(), {DateTimeToQDateTime(agora), Aplicacao->Usuario(), u,
                                               QStringLiteral("Ativação de DPEC"), texto});
  qCWarning(lcEnvioNfe).noquote() << "DPEC automático ativado para o web service" << UF;
}

// Expects an object whose RetornoIntegradorList holds entries with IdPagamento, IdFila and
// Retorno. Text that is not valid JSON yields an empty list, and nothing is updated.
void TdmNotaFiscalEletronicaServer::AtualizaPagamentosSat(const QString& RetornoSat) {
  const QJsonObject raiz = QJsonDocument::fromJson(RetornoSat.toUtf8()).object();
  const QJsonArray lista = raiz.value(QStringLiteral("RetornoIntegradorList")).toArray();
  const TRequisicaoEnvioNfe& R = Requisicao;
  auto ds = ComandoGravacao(*this, QStringLiteral("select FATOPERACAO from FAT_MOVIMENTO_CAPA") + kChaveNota);
  ParametrosChave(*ds, R, ContadorNota(FEnvio));
  ds->Open();
  // Payments are keyed by the operation, not by the note. Without an operation there is no row to
  // address.
  if (ds->Eof() || ds->Fields()[0]->IsNull()) return;
  const int operacao = ds->Fields()[0]->AsInteger();
  // The identifiers may arrive as numbers or as text: 12 and "12" both give 12. A missing or
  // unreadable one gives 0.
  auto numero = [](const QJsonValue& v) {
    return v.isString() ? v.toString().trimmed().toInt() : v.toInt();
  };
  for (const QJsonValue& v : lista) {
    const QJsonObject e = v.toObject();
    const int pagamento = numero(e.value(QStringLiteral("IdPagamento")));
    const int fila = numero(e.value(QStringLiteral("IdFila")));
    const int retorno = numero(e.value(QStringLiteral("Retorno")));
    // Each column has its own update so that each can skip rows already holding its value. With
    // IdFila 7 stored and 7 received, the first statement changes nothing, while the second can
    // still store a new return identifier. The "is null" test is needed because comparing null
    // with <> is never true in SQL. VALOR2 repeats the value under a second parameter name.
    for (const auto& [coluna, valor] : {std::pair{QStringLiteral("ID_FILA_SEFAZ_SAT"), fila},
                                        std::pair{QStringLiteral("ID_RETORNO_SEFAZ_SAT"), retorno}}) {
      auto u = ComandoGravacao(*this, QStringLiteral("update FAT_OPERACAO_CONDICAO set %1 = :VALOR where "
                                                     "EMPRESA = :EMPRESA and REVENDA = :REVENDA and OPERACAO = "
                                                     ":OPERACAO and ID_PAGAMENTO_SEFAZ_SAT = :PAGAMENTO and (%1 is "
                                                     "null or %1 <> :VALOR2)")
                                          .arg(coluna));
      u->ParamByName(QStringLiteral("VALOR")).SetAsInteger(valor);
      u->ParamByName(QStringLiteral("VALOR2")).SetAsInteger(valor);
      u->ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(R.Empresa);
      u->ParamByName(QStringLiteral("REVENDA")).SetAsInteger(R.Revenda);
      u->ParamByName(QStringLiteral("OPERACAO")).SetAsInteger(operacao);
      u->ParamByName(QStringLiteral("PAGAMENTO")).SetAsInteger(pagamento);
      u->ExecSQL();
    }
  }
}

// Updates the note's header on each call, then adds the number to the table of voided ranges
// unless the same entry is already there.
void TdmNotaFiscalEletronicaServer::RegistraInutilizacao(const QString& Justificativa, const QString& Status,
                                                         const QString& Descricao, const QString& Modelo,
                                                         const QString& Protocolo) {
  const TRequisicaoEnvioNfe& R = Requisicao;
  TAtualizacao capa;
  capa.Texto(QStringLiteral("NFE_JUSTIFICA_CANCEL"), Justificativa);
  int cstat = 0;
  if (StatusNumerico(Status, cstat)) capa.Inteiro(QStringLiteral("CSTAT"), cstat);
  if (!Descricao.isEmpty()) capa.Texto(QStringLiteral("NFE_XMOTIVO"), Descricao.left(255));
  if (!Protocolo.isEmpty()) capa.Texto(QStringLiteral("NFE_PROTOCOLO_CANCEL"), Protocolo);
  // Unlike in AtualizaMovimentoNfe, the flags do not depend on a situation: a voided number is
  // marked for integration every time.
  capa.Texto(QStringLiteral("INTEGRACAO_LIVRO_FISCAL"), QStringLiteral("S"));
  capa.Texto(QStringLiteral("INTEGRA_SPED_PIS_COFINS"), QStringLiteral("S"));
  capa.Executa(*this, QStringLiteral("FAT_MOVIMENTO_CAPA"), R, ContadorNota(FEnvio));

  int ano = 0, mes = 0, dia = 0;
  // The year comes from the application's processing date, or from today's date without an
  // application object. Month and day are decoded but not used.
  DecodeDate(Aplicacao ? Aplicacao->DataProcessamento() : Date(), ano, mes, dia);
  // A single number is stored as a range of one: note 120 has 120 as both first and last. A wider
  // stored range such as 100 to 150 does not match this clause.
  const QString onde = QStringLiteral(
      " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ANO = :ANO and MODELO = :MODELO and SERIE = :SERIE and "
      "NRO_INICIAL = :NUMERO and NRO_FINAL = :NUMERO2");
  auto parametros = [&](TSQLDataSet& ds) {
    ds.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(R.Empresa);
    ds.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(R.Revenda);
    ds.ParamByName(QStringLiteral("ANO")).SetAsInteger(ano);
    ds.ParamByName(QStringLiteral("MODELO")).SetAsString(Modelo);
    ds.ParamByName(QStringLiteral("SERIE")).SetAsString(R.Serie);
    ds.ParamByName(QStringLiteral("NUMERO")).SetAsInteger(R.NroNota);
    ds.ParamByName(QStringLiteral("NUMERO2")).SetAsInteger(R.NroNota);
  };
  auto existe = ComandoGravacao(*this, QStringLiteral("select count(*) from FAT_INUTILIZA_NUMEROS_NFE") + onde);
  parametros(*existe);
  existe->Open();
  // A repeated call keeps the stored entry with its first justification.
  if (existe->Fields()[0]->AsInteger() > 0) return;
  auto ds = ComandoGravacao(*this, QStringLiteral("insert into FAT_INUTILIZA_NUMEROS_NFE (EMPRESA, REVENDA, ANO, "
                                                  "MODELO, SERIE, NRO_INICIAL, NRO_FINAL, JUSTIFICATIVA) values "
                                                  "(:EMPRESA, :REVENDA, :ANO, :MODELO, :SERIE, :NUMERO, :NUMERO2, "
                                                  ":JUSTIFICATIVA)"));
  // The insert uses the parameter names of the search clause, so the same lambda fills both. Only
  // JUSTIFICATIVA is extra.
  parametros(*ds);
  ds->ParamByName(QStringLiteral("JUSTIFICATIVA")).SetAsString(Justificativa);
  ds->ExecSQL();
}

// Reports every failure as false and lets no exception out, so a caller can treat the file as
// optional.
bool TdmNotaFiscalEletronicaServer::SalvaXmlNaPasta(const QString& Pasta, const QString& NomeArquivo,
                                                     const QByteArray& Texto) {
  try {
    // A plain file name only: a name that reaches into another folder writes nothing.
    if (NomeArquivo.isEmpty() || NomeArquivo.contains(u'/') || NomeArquivo.contains(u'\\') ||
        NomeArquivo.contains(QChar(0)) || NomeArquivo == u"." || NomeArquivo == u"..")
      return false;
    // mkpath creates missing parent folders and also succeeds when the folder already exists.
    if (Pasta.trimmed().isEmpty() || !QDir().mkpath(Pasta)) return false;
    // Written whole: a file that cannot be finished is never left half-written.
    QSaveFile f(QDir(Pasta).filePath(NomeArquivo));
    if (!f.open(QIODevice::WriteOnly)) return false;
    // write returns the number of bytes taken, or -1 on error; either one differs from the size
    // when the text was not fully accepted.
    if (f.write(Texto) != Texto.size()) {
      f.cancelWriting();
      return false;
    }
    // The file appears under its final name only here. Until then, an earlier file of that name
    // keeps its contents.
    return f.commit();
  } catch (...) {
    return false;
  }
}

// Name "123" and type "can" give the file "123-can.xml". A failure is only logged, so the event's
// processing goes on without the file.
void TdmNotaFiscalEletronicaServer::SalvaXmlEvento(const QString& Pasta, const QString& Nome, const QString& Tipo,
                                                    const QByteArray& Texto) {
  if (!SalvaXmlNaPasta(Pasta, Nome + u'-' + Tipo + QStringLiteral(".xml"), Texto))
    qCWarning(lcEnvioNfe).noquote() << "arquivo do evento" << Nome << Tipo << "não gravado na pasta" << Pasta;
}

// Returns a reference to the static text, so assigning to it redirects the log for later calls.
// The temporary folder is looked up once, on the first call.
QString& ArquivoLogBrivoNfe() {
  static QString arquivo = QDir(QDir::tempPath()).filePath(QStringLiteral("LogEnvioNfeBrivo.txt"));
  return arquivo;
}

// Logging must not disturb the work it describes: a file that cannot be opened ends the call
// silently, and exceptions are swallowed.
void TdmNotaFiscalEletronicaServer::GravaLogBrivo(const QString& Texto) {
  try {
    const QString arquivo = ArquivoLogBrivoNfe();
    const QDateTime agora = QDateTime::currentDateTime();
    {
      // The inner block closes the file, so that its size below includes the new line and it is no
      // longer open when renamed.
      QFile f(arquivo);
      if (!f.open(QIODevice::Append)) return;
      f.write((agora.toString(QStringLiteral("yyyy/MM/dd - HH:mm:ss:zzz")) + QStringLiteral(" : ") + Texto +
               QStringLiteral("\r\n"))
                  .toUtf8());
    }
    // The size is checked after writing, so the line that passes the limit stays in the old file:
    // 500000 bytes remain, 500001 are moved aside under a name with the time down to milliseconds.
    // The next call's append creates a new file. If the rename fails, the log keeps growing and
    // the next call tries again.
    if (QFileInfo(arquivo).size() > 500000) {
      const QString novo = QFileInfo(arquivo).dir().filePath(
          QStringLiteral("Log") + agora.toString(QStringLiteral("yyyyMMddHHmmsszzz")) + QStringLiteral(".txt"));
      QFile::rename(arquivo, novo);
    }
  } catch (...) {
  }
}
