// The NF-e access-key check of an incoming note and the origin of an issued note by its key.
#include "billing/dmFaturamentoServer.h"
#include "platform/data/Field.h"
#include "platform/data/SQLDataSet.h"

namespace {

// The dataset closed and its text cleared on the way out, whatever happens.
struct TFechaSdsChaveNFe {
  // A reference only: the dataset belongs to the module and outlives the guard.
  TSQLDataSet& Ds;
  // A destructor must not let an exception out, least of all while another is being handled, since
  // that would end the program; hence the catch of everything.
  ~TFechaSdsChaveNFe() {
    try {
      Ds.Close();
    } catch (...) {
    }
  }
};

// Binds by name, so the order of the pairs is free but each name must occur in the statement. The
// connection is left as the dataset has it.
void AbreChaveNFe(TSQLDataSet& Ds, const QString& Sql, const QList<std::pair<const char*, QVariant>>& Valores) {
  Ds.Close();
  Ds.SetCommandText(Sql);
  for (const auto& [nome, valor] : Valores) Ds.ParamByName(QLatin1String(nome)).SetValue(valor);
  Ds.Open();
}

// Keeps the digits and fills with zeros on the left up to 14: "1.234-5" becomes "00000000012345".
// A longer text is not cut, so it cannot equal the 14 characters taken from the key.
QString DocumentoChaveNFe(const QString& Texto) {
  QString d;
  for (QChar c : Texto)
    if (c.isDigit()) d += c;
  return d.rightJustified(14, u'0');
}

}  // namespace

// Cuts the key at fixed offsets and compares each piece with the note's data: state code at 0,
// year and month at 2, document at 6, model at 20, series at 22 and number at 25. pMensagem is
// written only when at least one comparison fails.
bool TdmFaturamentoServer::ValidarChaveNFe(const QString& pChaveNFe, const QString& pUFCliente,
                                           const QString& pAnoMes, const QString& pModeloNFe,
                                           const QString& pSerieNota, const QString& pNumeroNota, int pCliente,
                                           QString& pMensagem) {
  QString uf, documento;
  {
    // The inner block closes both datasets before the comparisons start. The state code is copied
    // out first because the second query reuses sdsAuxB.
    TFechaSdsChaveNFe fecha{*sdsAuxB};
    AbreChaveNFe(*sdsAuxB, QStringLiteral("SELECT COD_UF FROM GER_ESTADO WHERE UF = :UF"), {{"UF", pUFCliente}});
    if (!sdsAuxB->IsEmpty()) uf = sdsAuxB->Fields()[0]->AsString().trimmed();
    AbreChaveNFe(*sdsAuxB, QStringLiteral("SELECT FISJUR FROM FAT_CLIENTE WHERE CLIENTE = :CLIENTE"),
                 {{"CLIENTE", pCliente}});
    // A customer that is not found, or has another kind than "J", is searched among the natural
    // persons.
    const bool juridica = !sdsAuxB->IsEmpty() && sdsAuxB->Fields()[0]->AsString().trimmed() == u"J";
    TFechaSdsChaveNFe fechaDoc{*sdsAux};
    AbreChaveNFe(*sdsAux,
                 juridica ? QStringLiteral("SELECT DISTINCT CGC FROM FAT_PESSOA_JURIDICA WHERE CLIENTE = :CLIENTE")
                          : QStringLiteral("SELECT CPF FROM FAT_PESSOA_FISICA WHERE CLIENTE = :CLIENTE"),
                 {{"CLIENTE", pCliente}});
    // A CPF of 11 digits and a punctuated CNPJ are compared as the 14 digits the key carries.
    if (!sdsAux->IsEmpty()) documento = DocumentoChaveNFe(sdsAux->Fields()[0]->AsString());
  }
  // A blank or non-numeric series counts as 0, while the number below has no such fallback and
  // must be numeric text.
  const int serie = StrToIntDef(pSerieNota.trimmed(), 0);
  const int numero = StrToInt(pNumeroNota.trimmed());
  bool serieOk = false, numeroOk = false;
  // Series and number are compared as integers, so the key's "001" equals a series typed as "1".
  const int serieChave = pChaveNFe.mid(22, 3).toInt(&serieOk);
  const int numeroChave = pChaveNFe.mid(25, 9).toInt(&numeroOk);
  // A key too short for these pieces gives an empty or partial text here. When either one is not a
  // number the answer is false and pMensagem keeps its former content.
  if (!serieOk || !numeroOk) return false;
  // All differences are collected, not just the first. Each label ends in a space because they are
  // joined without a separator.
  QStringList erradas;
  if (pChaveNFe.mid(0, 2) != uf) erradas << QStringLiteral("Código da UF ");
  if (pChaveNFe.mid(2, 4) != pAnoMes) erradas << QStringLiteral("Mês e Ano ");
  if (pChaveNFe.mid(6, 14) != documento) erradas << QStringLiteral("CNPJ/CPF ");
  if (pChaveNFe.mid(20, 2) != pModeloNFe) erradas << QStringLiteral("Modelo da NF-e ");
  if (serieChave != serie) erradas << QStringLiteral("Sére da Nota ");
  if (numeroChave != numero) erradas << QStringLiteral("Número da Nota ");
  if (erradas.isEmpty()) return true;
  pMensagem = erradas.join(QString());
  return false;
}

// Finds the note by its key, then the origin by the note's transaction type. The results are also
// the test of success at the end, and a key that is not found leaves them untouched, so the caller
// must pass them in empty.
bool TdmFaturamentoServer::BuscaDadosNotaOrigem(const QString& pChaveNFe, QString& pRevenda, QString& pOrigem,
                                                QString& pDepto) {
  try {
    TFechaSdsChaveNFe fecha{*sdsAuxB};
    AbreChaveNFe(*sdsAuxB,
                 QStringLiteral("SELECT FIRST 1 EMPRESA, REVENDA, DEPARTAMENTO, TIPO_TRANSACAO FROM FAT_MOVIMENTO_CAPA "
                                "WHERE NFE_CHAVE_ACESSO = :CHAVE"),
                 {{"CHAVE", pChaveNFe}});
    if (!sdsAuxB->IsEmpty()) {
      TField* revenda = sdsAuxB->FieldByName(QStringLiteral("REVENDA"));
      TField* depto = sdsAuxB->FieldByName(QStringLiteral("DEPARTAMENTO"));
      pRevenda = revenda->IsNull() ? QString() : revenda->AsString().trimmed();
      pDepto = depto->IsNull() ? QString() : depto->AsString().trimmed();
      const QString tipo = sdsAuxB->FieldByName(QStringLiteral("TIPO_TRANSACAO"))->AsString().trimmed();
      if (!tipo.isEmpty()) {
        // Declared in the inner block so that sdsAux closes first; sdsAuxB has to stay open here,
        // as its fields supply the values of this query.
        TFechaSdsChaveNFe fechaOrigem{*sdsAux};
        AbreChaveNFe(*sdsAux,
                     QStringLiteral("SELECT FIRST 1 ORIGEM FROM FAT_REF_TRANSACAO_ORIGEM WHERE EMPRESA = :EMPRESA AND "
                                    "REVENDA = :REVENDA AND TIPO_TRANSACAO_ORIGEM = :TIPO"),
                     {{"EMPRESA", sdsAuxB->FieldByName(QStringLiteral("EMPRESA"))->Value()},
                      {"REVENDA", revenda->Value()},
                      {"TIPO", tipo}});
        pOrigem = sdsAux->IsEmpty() || sdsAux->Fields()[0]->IsNull() ? QString()
                                                                     : sdsAux->Fields()[0]->AsString().trimmed();
      }
    }
  } catch (const std::exception&) {
    // A failure is answered like a note not found, though results assigned before it keep their
    // values.
    return false;
  }
  return !pRevenda.isEmpty() || !pDepto.isEmpty() || !pOrigem.isEmpty();
}
