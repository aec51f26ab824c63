// The cancellation of an electronic service note (NFS-e) through the NFS-e connector library.
#include <memory>
#include <mutex>

#include "core/Aplicacao.h"
#include "general/BibliotecaDinamica.h"
#include "nfe/dmNotaFiscalEletronicaServer.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/Field.h"
#include "platform/data/SQLDataSet.h"
#include "platform/libs/QuarnKovoNfseCon/QuarnKovoNfseCon.h"
#include "util/MessageCallback.h"

namespace {

// Guards the one connector library object. It is held while the library file is set and while a
// function is looked up, but not during the cancellation call itself, so a slow connector does not
// hold up other lookups.
std::mutex gConectorNfse;

TBibliotecaDinamica& BibliotecaConectorNfse() {
  // Built on the first call and shared from then on. Both users take gConectorNfse before coming
  // here.
  static TBibliotecaDinamica b(QStringLiteral("QuarnKovoNfseCon"));
  return b;
}

// The longest reason code GER_MOTIVO_CAN_NFSE holds; a longer one has no row.
const int kTamanhoCodigoMotivoNfse = 10;

struct TLeituraNfse {
  bool Achou = false;
  QVariantMap Valores;
  TDateTime Data = 0;  // the DTA_ENTRADA_SAIDA column's value, when read
  // Gives an empty text for a NULL, for a column that was not selected and for a query without a
  // row, so callers need no check of their own.
  QString Texto(const char* Nome) const {
    const QVariant v = Valores.value(QLatin1String(Nome));
    return v.isNull() ? QString() : v.toString().trimmed();
  }
};

// Reads only the first row, on a dataset of its own, and copies the values out before closing.
// Parameters are bound by name, so the order of the pairs is free.
TLeituraNfse LeLinhaNfse(TSQLConnection* Conexao, const QString& Sql,
                         const QList<QPair<QString, QVariant>>& Valores) {
  TSQLDataSet ds;
  ds.SetSQLConnection(Conexao);
  ds.SetNoMetadata(true);
  ds.SetCommandText(Sql);
  for (const auto& v : Valores) ds.ParamByName(v.first).SetValue(v.second);
  ds.Open();
  TLeituraNfse r;
  if (!ds.Eof()) {
    r.Achou = true;
    for (int i = 0; i < ds.FieldCount(); ++i) {
      TField* f = ds.Fields().Fields(i);
      r.Valores.insert(f->FieldName(), f->IsNull() ? QVariant() : f->Value());
      if (f->FieldName() == QLatin1String("DTA_ENTRADA_SAIDA") && !f->IsNull()) r.Data = f->AsDateTime();
    }
  }
  ds.Close();
  return r;
}

// Takes over a text handed out by the connector: copies it, frees the buffer with std::free and
// clears the caller's pointer, so it cannot be freed twice. A null pointer gives an empty text.
QString TomaTextoNfse(NfseTexto& t) {
  const QString r = t ? QString::fromUtf16(t) : QString();
  std::free(t);
  t = nullptr;
  return r;
}

}  // namespace

void TdmNotaFiscalEletronicaServer::DefineArquivoConectorNfse(const QString& Arquivo) {
  std::lock_guard<std::mutex> l(gConectorNfse);
  BibliotecaConectorNfse().SetArquivo(Arquivo);
}

// Gathers the dealership's settings, the credentials and the invoice row, then hands them to the
// connector's function and returns its verdict. Both output texts are replaced on either path: by
// status 9500 and the loader's message when the function cannot be loaded, otherwise by what the
// connector answers.
bool TdmNotaFiscalEletronicaServer::CancelaNFSe(QString& PDescrStatusNFE, QString& PStatusNFE, const QString& pSerieNF,
                                                const QString& pTipoTransacao, int pNumeroNF, int pContador) {
  const int empresa = Aplicacao ? Aplicacao->Empresa() : 0;
  const int revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  const int usuario = Aplicacao ? Aplicacao->Usuario() : 0;

  const TLeituraNfse rev = LeLinhaNfse(
      FSQLConnection,
      QStringLiteral("SELECT CEP.COD_MUNICIPIO, R.NFE_CERTIFICADO, R.CNPJ, R.INSC_MUNICIPAL, R.NFE_SERVICO_URL_SAIDA, "
                     "R.NFE_SERVICO_URL_CANCEL, R.NFSE_MODELO_LAYOUT, R.NFSE_EMPRESA_SERVICO, R.NFS_AEDF "
                     "FROM GER_REVENDA R LEFT JOIN FAT_CLIENTE C ON C.CLIENTE = R.CLIENTE "
                     "LEFT JOIN FAT_CEP CEP ON CEP.CEP = C.CEP_ENTREGA "
                     "WHERE R.EMPRESA = :EMPRESA AND R.REVENDA = :REVENDA"),
      {{QStringLiteral("EMPRESA"), empresa}, {QStringLiteral("REVENDA"), revenda}});
  QString usuarioNfse, senhaNfse;
  CarregaUsuarioSenha(empresa, revenda, usuario, usuarioNfse, senhaNfse);
  const TLeituraNfse nota = LeLinhaNfse(
      FSQLConnection,
      QStringLiteral("SELECT NFSE_CHAVE_ACESSO, NFE_PROTOCOLO_EMISSAO, NFE_JUSTIFICA_CANCEL, DTA_ENTRADA_SAIDA "
                     "FROM FAT_MOVIMENTO_CAPA WHERE EMPRESA = :EMPRESA AND REVENDA = :REVENDA AND "
                     "NUMERO_NOTA_FISCAL = :NUMERO AND SERIE_NOTA_FISCAL = :SERIE AND TIPO_TRANSACAO = :TIPO AND "
                     "CONTADOR = :CONTADOR"),
      {{QStringLiteral("EMPRESA"), empresa},
       {QStringLiteral("REVENDA"), revenda},
       {QStringLiteral("NUMERO"), pNumeroNF},
       {QStringLiteral("SERIE"), pSerieNF},
       {QStringLiteral("TIPO"), pTipoTransacao},
       {QStringLiteral("CONTADOR"), pContador}});
  const QString codigoMotivo = nota.Texto("NFE_JUSTIFICA_CANCEL");
  QString motivo;
  // NFE_JUSTIFICA_CANCEL is used as a reason code. A code of 10 characters is still looked up; an
  // empty one or one of 11 is not, and the description then stays empty while the code itself is
  // passed on unchanged.
  if (!codigoMotivo.isEmpty() && codigoMotivo.size() <= kTamanhoCodigoMotivoNfse)
    motivo = LeLinhaNfse(FSQLConnection,
                         QStringLiteral("SELECT DESCRICAO FROM GER_MOTIVO_CAN_NFSE WHERE CODIGO = :CODIGO"),
                         {{QStringLiteral("CODIGO"), codigoMotivo}})
                 .Texto("DESCRICAO");
  // Skips the first 7 characters of the trimmed key and takes at most the next 20: a key of 30
  // characters gives its 8th to 27th, one of 7 or fewer gives an empty text.
  const QString chaveNfse = nota.Texto("NFSE_CHAVE_ACESSO").mid(7, 20).trimmed();
  const double dataEmissao = nota.Data;

  // The pointer type comes from the declaration in the connector's header, so the two cannot drift
  // apart. The leading :: picks the global function rather than this method of the same name.
  decltype(&::CancelaNFSe) cancela = nullptr;
  try {
    std::lock_guard<std::mutex> l(gConectorNfse);
    cancela = BibliotecaConectorNfse().Funcao<decltype(&::CancelaNFSe)>("CancelaNFSe");
  } catch (const EBibliotecaDinamica& e) {
    PStatusNFE = QStringLiteral("9500");
    PDescrStatusNFE = e.Message();
    return false;
  }

  using nfsecon::ParaShortString;
  // These buffers are named locals because the call below receives bare pointers into them; they
  // have to live until it returns.
  auto municipio = ParaShortString(rev.Texto("COD_MUNICIPIO")), layout = ParaShortString(rev.Texto("NFSE_MODELO_LAYOUT")),
       empresaServico = ParaShortString(rev.Texto("NFSE_EMPRESA_SERVICO")),
       certificado = ParaShortString(rev.Texto("NFE_CERTIFICADO")), cnpj = ParaShortString(rev.Texto("CNPJ")),
       inscMunicipal = ParaShortString(rev.Texto("INSC_MUNICIPAL")), chave = ParaShortString(chaveNfse),
       serie = ParaShortString(pSerieNF), aedf = ParaShortString(rev.Texto("NFS_AEDF")),
       usuarioCurto = ParaShortString(usuarioNfse), senhaCurta = ParaShortString(senhaNfse),
       motivoCurto = ParaShortString(motivo), codigoCurto = ParaShortString(codigoMotivo);
  const QString protocolo = nota.Texto("NFE_PROTOCOLO_EMISSAO");
  const QString urlCancel = rev.Texto("NFE_SERVICO_URL_CANCEL");
  const QString urlSaida = rev.Texto("NFE_SERVICO_URL_SAIDA");
  // Must start as null: TomaTextoNfse frees all four afterwards, including one the connector may
  // have left untouched.
  NfseTexto saida20 = nullptr, status = nullptr, descricao = nullptr, saida23 = nullptr;
  const bool r = cancela(municipio.data(), layout.data(), empresaServico.data(), certificado.data(), cnpj.data(),
                         inscMunicipal.data(), chave.data(), serie.data(), aedf.data(), usuarioCurto.data(),
                         senhaCurta.data(), motivoCurto.data(), codigoCurto.data(), BibliotecaC::U16(motivo),
                         BibliotecaC::U16(motivo), BibliotecaC::U16(protocolo), BibliotecaC::U16(urlCancel),
                         BibliotecaC::U16(urlSaida), dataEmissao, &saida20, &status, &descricao, &saida23) != 0;
  // Wipes the short-string copy of the password as soon as the connector has returned.
  senhaCurta.fill(0);
  PStatusNFE = TomaTextoNfse(status);
  PDescrStatusNFE = TomaTextoNfse(descricao);
  // These two texts are not used; the calls are there to free their buffers.
  TomaTextoNfse(saida20);
  TomaTextoNfse(saida23);
  return r;
}
