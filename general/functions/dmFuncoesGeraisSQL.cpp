// SQL text and key-list routines: company/dealership conditions, composite keys held as one text
// with the field separator "<|>", an exact replace-all and a "yyyy-mm-dd" date reader. None
// touches the database.
#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "platform/rtl/StringList.h"
#include "util/MontaSQL.h"

namespace {
const QString kSepCampos = QStringLiteral("<|>");

// A key field of a record as it goes into the SQL text unquoted: a number (an empty field stays
// empty). Anything else is refused, naming the record.
void ValidaCampoSemAspas(const QString& Campo, const QString& Registro) {
  if (!Campo.trimmed().isEmpty() && !EhNumeroSQL(Campo.trimmed()))
    throw EConvertError(QStringLiteral("Chave inválida para a lista sem aspas: \"%1\" (só números são aceitos)")
                            .arg(QString(Registro).replace(kSepCampos, QStringLiteral(";"))));
}
}  // namespace

QString TdmFuncoesGerais::SQLEmpresaRevenda(const QString& PListaEmpresas, const QString& PCampoEmpresa,
                                            const QString& PCampoRevenda, int Opcao, const QString& Separador) {
  // The server's walk of the items; here an empty list gives the empty text for every option.
  if (PListaEmpresas.isEmpty()) return QString();
  return TdmFuncoesGeraisServer::SQLEmpresaRevenda(PListaEmpresas, PCampoEmpresa, PCampoRevenda, Opcao, Separador);
}

QString TdmFuncoesGerais::SQLChaveComposta(const QString& PLista, const QString& PCampos,
                                           const QString& SeparadorCampos, const QString& SeparadorRegistros,
                                           const QString& PFormato) {
  return MontaSQLChaveComposta(PLista, PCampos, SeparadorCampos, SeparadorRegistros, PFormato);
}

std::unique_ptr<TStringList> TdmFuncoesGerais::SeparaCamposChave(const QString& XStr, const QString& SeparadorRegistros,
                                                                 bool aspasSimples, const QString& SeparadorCampos) {
  auto lista = std::make_unique<TStringList>();
  QString texto = XStr.trimmed();
  if (texto.isEmpty()) return lista;
  auto campos = [&](QString r) {
    if (!SeparadorCampos.isEmpty()) r.replace(SeparadorCampos, kSepCampos);
    return r;
  };
  if (!SeparadorRegistros.isEmpty()) {
    int pos;
    while ((pos = texto.indexOf(SeparadorRegistros)) >= 0) {
      QString registro;
      if (!aspasSimples) {
        registro = campos(texto.left(pos));
      } else {
        // The quoted record: from its second character (past the opening quote) up to the
        // separator, whatever the separator's length, its quotes removed.
        registro = pos > 1 ? campos(texto.mid(1, pos - 1)) : QString();
        registro.remove(QLatin1Char('\''));
      }
      lista->Add(registro);
      texto = texto.mid(pos + SeparadorRegistros.size());
    }
  }
  QString ultimo = campos(texto);
  ultimo.remove(QLatin1Char('\''));
  lista->Add(ultimo);
  return lista;
}

QString TdmFuncoesGerais::AgrupaCamposChave(const TStringList& XStrs, const QString& separadorRegistros,
                                            bool entreAspas, const QString& separadorCampos) {
  if (XStrs.Count() == 0) return QString();
  // Each record goes into the SQL text either quoted, its quotes doubled so that it cannot leave
  // them, or bare, when every field of it must be a number.
  QStringList itens;
  for (int i = 0; i < XStrs.Count(); ++i) {
    QString registro = XStrs[i];
    if (entreAspas)
      registro.replace(QLatin1Char('\''), QStringLiteral("''"));
    else
      for (const QString& campo : registro.split(kSepCampos)) ValidaCampoSemAspas(campo, registro);
    itens << registro;
  }
  QString texto = itens.join(separadorRegistros);
  texto.replace(kSepCampos, separadorCampos);
  if (entreAspas) {
    QString r;
    const QStringList registros = separadorRegistros.isEmpty() ? QStringList{texto} : texto.split(separadorRegistros);
    for (int i = 0; i < registros.size(); ++i) {
      if (i > 0) r += QStringLiteral("'") + separadorRegistros + QStringLiteral("'");
      r += registros[i];
    }
    texto = QStringLiteral("'") + r + QStringLiteral("'");
  }
  return texto;
}

QString TdmFuncoesGerais::ReplaceString(const QString& Value, const QString& Search, const QString& Replace) {
  if (Value.isEmpty()) return QString();
  if (Search.isEmpty()) return Value;
  QString r = Value;
  return r.replace(Search, Replace, Qt::CaseSensitive);
}

TDateTime TdmFuncoesGerais::StrParaData(const QString& pTexto) {
  bool ok = false;
  int ano = pTexto.mid(0, 4).toInt(&ok);
  if (!ok) ano = 1980;
  int mes = pTexto.mid(5, 2).toInt(&ok);
  if (!ok) mes = 1;
  int dia = pTexto.mid(8, 2).toInt(&ok);
  if (!ok) dia = 1;
  return EncodeDate(ano, mes, dia);
}
