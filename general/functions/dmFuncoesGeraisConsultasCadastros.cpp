// Small services of the general functions over the shared registers: pick-list query texts,
// single-value lookups and yes/no tests, each with its values bound.
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QVariant>
#include <memory>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeral.h"
#include "general/functions/dmFuncoesGerais.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/numeracao/Numeracao.h"
#include "util/MensagemDlg.h"
#include "util/MontaSQL.h"
#include "util/QelUtils.h"

// Answers small questions about the shared registers for the rest of the program. The pick-list
// methods only build query text, which the caller runs, so their values are written into the text.
// The lookups run their own queries with bound values, through PrimeiroValorCadastros for a single
// value or AbreConsultaConexao for several rows. Several of the tests log a failed read and answer
// false or empty, so a database error there looks like a plain "no" to the caller.
Q_DECLARE_LOGGING_CATEGORY(lcFuncoesGerais)

namespace {

// The first column of the first row of a query with bound values; invalid when there is no row.
QVariant PrimeiroValorCadastros(const QString& sql, const QVariantList& valores) {
  if (!dmConexao) throw EDatabaseError(QStringLiteral("O módulo de conexão não foi criado."));
  TSQLDataSet ds;
  ds.SetSQLConnection(dmConexao->SQLConnection);
  ds.SetNoMetadata(true);
  ds.SetCommandText(sql);
  // Values are bound by position, not by name, so the list must follow the order of the markers in
  // the text. The shorter of the two lists ends the loop.
  for (int i = 0; i < valores.size() && i < ds.ParamCount(); ++i) ds.Params().Items(i).SetValue(valores.at(i));
  ds.Open();
  // An invalid result means no row. A row whose column is null is a different case, so callers
  // that care test isNull() as well.
  return ds.Eof() ? QVariant() : ds.Fields()[0]->Value();
}

// A text as an SQL literal (quotes doubled).
QString LiteralCadastros(const QString& t) {
  // Works on a copy, because replace() changes the string in place. The text A'B becomes 'A''B'.
  return QLatin1Char('\'') + QString(t).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// Kept for the run: the Sales Force switch of the Ford dealership.
QString sUtilizaSalesForceFord;

}  // namespace

// Reads the target companies of a master company from a comma-separated column. A company that
// isn't a master has no row here and gives an empty list.
QList<int> TdmFuncoesGerais::EmpresasDuplicacao(int PEmpresaOrigem) {
  const QString destino =
      PrimeiroValorCadastros(QStringLiteral("select EMPRESAS_DESTINO from GER_EMPRESA where EMPRESA = :EMPRESA and "
                                            "EMPRESA_MASTER = 'S'"),
                             {PEmpresaOrigem})
          .toString();
  QList<int> empresas;
  if (destino.trimmed().isEmpty()) return empresas;
  for (const QString& parte : destino.split(QLatin1Char(','))) {
    bool ok = false;
    const int n = parte.trimmed().toInt(&ok);
    // A piece that isn't a number is kept as 0 instead of being dropped: "2, 5,x" gives 2, 5 and
    // 0.
    empresas << (ok ? n : 0);
  }
  return empresas;
}

// ============================================================================================
// Pick-list query texts
// ============================================================================================

namespace {

// Shared tail of the per-user lists: the branches in which the user has the given menu. It ends
// inside the where clause, so callers can add " and ..." and must put the order by last. Columns
// need the GR prefix, as GUM also has EMPRESA and REVENDA.
QString RestricaoMenuUsuario(int PMenu, int PUsuario) {
  return QStringLiteral(
             " from GER_USUARIO_MENU GUM join GER_REVENDA GR on GR.EMPRESA = GUM.EMPRESA and GR.REVENDA = "
             "GUM.REVENDA where GUM.USUARIO = %1 and GUM.MENU = %2")
      .arg(PUsuario)
      .arg(PMenu);
}

}  // namespace

// User 0 and users of group 0 get the branches without the menu restriction; others get those
// where they have the menu. For user 0 the group isn't looked up. The lists below use the same
// test.
QString TdmFuncoesGerais::BuscaEmpresaRevendaUsuario(int PMenu, int PUsuario) {
  if (PUsuario == 0 || BuscaGrupo(PUsuario) == 0)
    return QStringLiteral("select EMPRESA, REVENDA, NOME_FANTASIA from GER_REVENDA order by EMPRESA, REVENDA");
  return QStringLiteral("select GR.EMPRESA, GR.REVENDA, GR.NOME_FANTASIA") + RestricaoMenuUsuario(PMenu, PUsuario) +
         QStringLiteral(" order by GR.EMPRESA, GR.REVENDA");
}

// Like BuscaEmpresaRevendaUsuario, but a restricted user must also have VISUALIZAR_VENDEDORES =
// 'S' in the branch. The arg() call applies only to the exists text, since the shared tail already
// has its numbers filled in.
QString TdmFuncoesGerais::BuscaEmpresaRevendaUsuarioVendedorPadrao(int PMenu, int PUsuario) {
  if (PUsuario == 0 || BuscaGrupo(PUsuario) == 0)
    return QStringLiteral("select EMPRESA, REVENDA, NOME_FANTASIA from GER_REVENDA order by EMPRESA, REVENDA");
  return QStringLiteral("select GR.EMPRESA, GR.REVENDA, GR.NOME_FANTASIA") + RestricaoMenuUsuario(PMenu, PUsuario) +
         QStringLiteral(
             " and exists (select 1 from GER_USUARIO_REVENDA GUR where GUR.EMPRESA = GR.EMPRESA and "
             "GUR.REVENDA = GR.REVENDA and GUR.USUARIO = %1 and GUR.VISUALIZAR_VENDEDORES = 'S')")
             .arg(PUsuario) +
         QStringLiteral(" order by GR.EMPRESA, GR.REVENDA");
}

// Limited to the current company for both kinds of user. Without an application object the company
// is 0.
QString TdmFuncoesGerais::BuscaRevendaUsuario(int PMenu, int PUsuario) {
  const int empresa = Aplicacao ? Aplicacao->Empresa() : 0;
  if (PUsuario == 0 || BuscaGrupo(PUsuario) == 0)
    return QStringLiteral("select REVENDA, NOME_FANTASIA from GER_REVENDA where EMPRESA = %1 order by EMPRESA, REVENDA")
        .arg(empresa);
  return QStringLiteral("select GR.REVENDA, GR.NOME_FANTASIA") + RestricaoMenuUsuario(PMenu, PUsuario) +
         QStringLiteral(" and GR.EMPRESA = %1 order by GR.EMPRESA, GR.REVENDA").arg(empresa);
}

// Companies are taken from the branch table, so distinct is needed to fold the branches of one
// company into one row. Branches with different RAZAO_SOCIAL values still give separate rows.
QString TdmFuncoesGerais::BuscaEmpresaUsuario(int PMenu, int PUsuario) {
  if (PUsuario == 0 || BuscaGrupo(PUsuario) == 0)
    return QStringLiteral("select distinct EMPRESA, RAZAO_SOCIAL from GER_REVENDA order by EMPRESA");
  return QStringLiteral("select distinct GR.EMPRESA, GR.RAZAO_SOCIAL") + RestricaoMenuUsuario(PMenu, PUsuario) +
         QStringLiteral(" order by GR.EMPRESA");
}

// Spells out its own restriction instead of using RestricaoMenuUsuario, because the join to
// GER_MARCA has to stand before the where clause that the shared text already contains. It is an
// inner join, so a brand without a row in GER_MARCA isn't listed.
QString TdmFuncoesGerais::BuscaMarcaUsuario(int PMenu, int PUsuario) {
  if (PUsuario == 0 || BuscaGrupo(PUsuario) == 0)
    return QStringLiteral(
        "select distinct GR.MARCA, M.NOME_MARCA from GER_REVENDA GR join GER_MARCA M on M.MARCA = "
        "GR.MARCA order by GR.MARCA");
  return QStringLiteral(
             "select distinct GR.MARCA, M.NOME_MARCA from GER_USUARIO_MENU GUM join GER_REVENDA GR on "
             "GR.EMPRESA = GUM.EMPRESA and GR.REVENDA = GUM.REVENDA join GER_MARCA M on M.MARCA = GR.MARCA "
             "where GUM.USUARIO = %1 and GUM.MENU = %2 order by GR.MARCA")
      .arg(PUsuario)
      .arg(PMenu);
}

QString TdmFuncoesGerais::BuscaRevendaMarcaUsuario(int PMenu, int PUsuario, const QString& PMarca,
                                                   const QString& PSelecao) {
  // With "N", PMarca is a list of brands and neither the menu nor the user narrows the result.
  // Otherwise PMarca is one brand, compared as a quoted literal.
  if (PSelecao == QLatin1String("N")) {
    QString filtro;
    MontaFiltroListaOperador(QStringLiteral("MARCA"), PMarca, QStringLiteral("in"), filtro, true, 995);
    return QStringLiteral("select EMPRESA, REVENDA, NOME_FANTASIA from GER_REVENDA where ") + filtro +
           QStringLiteral(" order by EMPRESA, REVENDA");
  }
  if (PUsuario == 0 || BuscaGrupo(PUsuario) == 0)
    return QStringLiteral("select EMPRESA, REVENDA, NOME_FANTASIA from GER_REVENDA where MARCA = ") +
           LiteralCadastros(PMarca) + QStringLiteral(" order by EMPRESA, REVENDA");
  return QStringLiteral("select GR.EMPRESA, GR.REVENDA, GR.NOME_FANTASIA") + RestricaoMenuUsuario(PMenu, PUsuario) +
         QStringLiteral(" and GR.MARCA = ") + LiteralCadastros(PMarca) +
         QStringLiteral(" order by GR.EMPRESA, GR.REVENDA");
}

// ============================================================================================
// Lookups and tests
// ============================================================================================

QString TdmFuncoesGerais::BuscaStringNaGer_CST(const QString& sPfImposto, const QString& sPfCOD_CLASSIF_CBSIBS_Atual,
                                               const QString& sPfField) {
  // An empty result covers a blank classification, a refused or unknown column, no row, a null
  // value and a failed read. The last and the unknown column also leave a line in the log.
  if (sPfCOD_CLASSIF_CBSIBS_Atual.trimmed().isEmpty()) return QString();
  // The column is a name given by the caller: only a plain identifier that is a column of
  // GER_CST in the catalogue reaches the statement.
  static const QRegularExpression identificador(QStringLiteral("^[A-Z][A-Z0-9_$]{0,62}$"));
  // Upper case is needed twice: the pattern accepts only capitals, and the catalogue holds
  // unquoted names in capitals.
  const QString campo = sPfField.trimmed().toUpper();
  if (!identificador.match(campo).hasMatch()) return QString();
  try {
    // Only the presence of a row counts, so isValid() is enough. The trim() removes the padding
    // that the catalogue keeps after the name.
    if (!PrimeiroValorCadastros(QStringLiteral("select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = "
                                               "'GER_CST' and trim(RDB$FIELD_NAME) = :CAMPO"),
                                {campo})
             .isValid()) {
      qCWarning(lcFuncoesGerais) << "GER_CST has no column" << campo;
      return QString();
    }
    // A column name can't be a bound parameter, so it is put into the text, while the two values
    // compared are still bound.
    const QVariant v = PrimeiroValorCadastros(
        QStringLiteral("select %1 from GER_CST where IMPOSTO = :IMPOSTO and COD_CLASSIF_TRIB = :CLASSIF").arg(campo),
        {sPfImposto, sPfCOD_CLASSIF_CBSIBS_Atual.trimmed()});
    return v.isValid() && !v.isNull() ? v.toString() : QString();
  } catch (const std::exception& e) {
    qCWarning(lcFuncoesGerais) << "GER_CST not read:" << e.what();
    return QString();
  }
}

bool TdmFuncoesGerais::TestaSomarAoTotalNF(const QString& pCodCFO) {
  try {
    // A null INDTOT counts as 1, so an operation code with no indicator is added to the total. A
    // code with no row for the current company and branch gives false.
    const QVariant v = PrimeiroValorCadastros(
        QStringLiteral("select coalesce(INDTOT, 1) from FAT_CODFISCAL_OPERACAO where EMPRESA = :EMPRESA and REVENDA = "
                       ":REVENDA and CODFISCAL_OPERACAO = :CFOP"),
        {Aplicacao ? Aplicacao->Empresa() : 0, Aplicacao ? Aplicacao->Revenda() : 0, pCodCFO});
    return v.isValid() && !v.isNull() && v.toInt() == 1;
  } catch (const std::exception& e) {
    qCWarning(lcFuncoesGerais) << "CFOP total indicator not read:" << e.what();
    return false;
  }
}

bool TdmFuncoesGerais::PermissaoMenuLancamentos(int Menu, int Empresa, int Revenda, qint64 Titulo,
                                                const QString& Duplicata, const QString& txtTipo,
                                                const QString& txtCaminho, const QString& txtTipoOrig) {
  // Without dmGeral the permission counts as denied.
  if (dmGeral && dmGeral->PermissaoMenu(Menu, Empresa, Revenda)) return true;
  // The texts go in through one arg() call, which replaces all the markers together; a "%1" inside
  // Duplicata therefore stays as it is.
  const QString msg =
      QStringLiteral(
          "Para consultar o %1 [%2-%3] da revenda %4.%5 é necessário ter permissão no menu Financeiro > "
          "Lançamentos > %6 na revenda do %7.")
          .arg(txtTipo, QString::number(Titulo), Duplicata, QString::number(Empresa), QString::number(Revenda),
               txtCaminho, txtTipoOrig);
  if (Aplicacao) Aplicacao->ExibeMensagemDlgAplicacao(msg, mtWarning, mbOKOnly);
  return false;
}

int TdmFuncoesGerais::BuscaProximoNroLancamento(int Contato) {
  try {
    // The contact's highest + 1 as committed now; a caller that inserts it draws through the
    // numbering routine.
    if (!dmConexao || !dmConexao->SQLConnection)
      throw EDatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
    TSQLConnection* c = dmConexao->SQLConnection;
    if (!c->Connected()) c->Open();
    // The number is sought per company, branch and contact: if the contact's highest is 4, the
    // result is 5. Nothing is reserved, so two callers can get the same number until one of them
    // commits.
    return Numeracao::Previsto(c->Database(),
                               {QStringLiteral("OFI_PECA_SOLICITADA"),
                                QStringLiteral("NRO_LANCAMENTO"),
                                {QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("CONTATO")},
                                {Aplicacao ? Aplicacao->Empresa() : 0, Aplicacao ? Aplicacao->Revenda() : 0, Contato},
                                QStringLiteral("a peça solicitada do contato %1").arg(Contato)});
  } catch (const std::exception& e) {
    // The user sees the error here and the caller gets 1, not an exception.
    ExibeMensagemDlg(QString::fromUtf8(e.what()), mtError, mbOKOnly);
    return 1;
  }
}

bool TdmFuncoesGerais::UtilizaSalesForceFord() {
  if (!Aplicacao || Aplicacao->Marca() != QLatin1String("FORD")) return false;
  // Empty means not read yet. A stored "S" or "N" spares later queries, while a missing row, an
  // empty column or a failed read leaves the text empty and the next call tries again.
  if (sUtilizaSalesForceFord.isEmpty()) {
    try {
      sUtilizaSalesForceFord =
          PrimeiroValorCadastros(QStringLiteral("select UTILIZA_SALES_FORCE from FOR_PARAMETRO where EMPRESA = "
                                                ":EMPRESA and REVENDA = :REVENDA"),
                                 {Aplicacao->Empresa(), Aplicacao->Revenda()})
              .toString();
    } catch (const std::exception& e) {
      qCWarning(lcFuncoesGerais) << "FOR_PARAMETRO not read:" << e.what();
    }
  }
  return sUtilizaSalesForceFord == QLatin1String("S");
}

// Unlike the Sales Force switch, this one is read from the database on each call, so a changed
// parameter takes effect at once.
bool TdmFuncoesGerais::UtilizaAgendaOnlineFCA() {
  if (!Aplicacao) return false;
  const QString marca = Aplicacao->Marca();
  // The brand test comes first, so other brands don't cost a query.
  if (!VerificaMarcaLeap(marca, true) && marca != QLatin1String("CHRY") && marca != QLatin1String("JEEP")) return false;
  try {
    return PrimeiroValorCadastros(QStringLiteral("select UTILIZA_AGENDAMENTO_ONLINE_FCA from FCA_PARAMETRO where "
                                                 "EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                                  {Aplicacao->Empresa(), Aplicacao->Revenda()})
               .toString() == QLatin1String("S");
  } catch (const std::exception& e) {
    qCWarning(lcFuncoesGerais) << "FCA_PARAMETRO not read:" << e.what();
    return false;
  }
}

// A proposal is released when its query returns rows and none of them has SITUACAO "N". The date
// handed back is DTA_ENTREGA_PREVISTA, the planned delivery, from the last row read. When there is
// no row it keeps the caller's value.
bool TdmFuncoesGerais::PortariaLiberada(int pProposta, int pEmpresa, int pRevenda, TDateTime& pDtLiberacao) {
  // The left joins keep the proposal even without a movement, gate record or delivery entry.
  // SITUACAO is then null, which isn't "N" and so doesn't block. The bound values follow the
  // markers: company, branch, proposal.
  auto ds = AbreConsultaConexao(
      QStringLiteral("select GP.SITUACAO, ENT.DTA_ENTREGA_PREVISTA from VEI_PROPOSTA VP left join FAT_MOVIMENTO_CAPA "
                     "FMC on FMC.EMPRESA = VP.EMPRESA and FMC.REVENDA = VP.REVENDA and FMC.CONTATO = VP.CONTATO left "
                     "join GER_PORTARIA GP on GP.EMPRESA = VP.EMPRESA and GP.REVENDA = VP.REVENDA and GP.OPERACAO = "
                     "FMC.FATOPERACAO left outer join VEI_AGENDA_ENTREGA ENT on ENT.EMPRESA = VP.EMPRESA and "
                     "ENT.REVENDA = VP.REVENDA and ENT.PROPOSTA = VP.PROPOSTA where VP.EMPRESA = :EMPRESA and "
                     "VP.REVENDA = :REVENDA and VP.PROPOSTA = :PROPOSTA"),
      {pEmpresa, pRevenda, pProposta});
  if (ds->Eof()) return false;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    pDtLiberacao = ds->Fields()[1]->AsDateTime();
    // The first blocking row ends the search, and pDtLiberacao keeps that row's date.
    if (ds->Fields()[0]->AsString() == QLatin1String("N")) return false;
  }
  return true;
}

// For callers that don't need the date; it goes into a local variable and is dropped.
bool TdmFuncoesGerais::PortariaLiberada(int pProposta, int pEmpresa, int pRevenda) {
  TDateTime data = 0;
  return PortariaLiberada(pProposta, pEmpresa, pRevenda, data);
}

// Checks that the vehicle's last invoice is of a type linked to the new transaction. The result is
// true when the transaction has no links, the vehicle has no matching invoice, or the last type is
// among the linked ones. Only a false result fills sPfMensErro, which is cleared on entry.
bool TdmFuncoesGerais::VerificaTransacoesVinculadas(int iPfEmpresa, const QString& sPfVeiculo,
                                                    const QString& sPfTransacao, QString& sPfMensErro) {
  sPfMensErro.clear();
  auto vinculadas = AbreConsultaConexao(
      QStringLiteral("select V.TIPO_TRANSACAO, V.TIPO_TRANSACAO_VINCULADA, T.DES_TIPO_TRANSACAO from "
                     "FAT_TIPO_TRANSACAO_VINCULADA V, FAT_TIPO_TRANSACAO T where V.TIPO_TRANSACAO_VINCULADA = "
                     "T.TIPO_TRANSACAO and V.TIPO_TRANSACAO = :TRANSACAO"),
      {sPfTransacao});
  if (vinculadas->Eof()) return true;
  // Newest first by processing date, so the first row is the last invoice. The filter has the
  // company but no branch, so invoices of any branch of the company count.
  auto notas = AbreConsultaConexao(
      QStringLiteral("select MC.EMPRESA, MC.REVENDA, MC.NUMERO_NOTA_FISCAL, MC.SERIE_NOTA_FISCAL, MC.TIPO_TRANSACAO, "
                     "MC.DTA_ENTRADA_SAIDA, MV.VEICULO, VE.SITUACAO, VE.REVENDA_ORIGEM from FAT_MOVIMENTO_VEICULO MV "
                     "join FAT_MOVIMENTO_CAPA MC on MC.EMPRESA = MV.EMPRESA and MC.REVENDA = MV.REVENDA and "
                     "MC.NUMERO_NOTA_FISCAL = MV.NUMERO_NOTA_FISCAL and MC.SERIE_NOTA_FISCAL = MV.SERIE_NOTA_FISCAL "
                     "and MC.TIPO_TRANSACAO = MV.TIPO_TRANSACAO and MC.CONTADOR = MV.CONTADOR join VEI_VEICULO VE on "
                     "VE.EMPRESA = MV.EMPRESA and VE.VEICULO = MV.VEICULO where MV.EMPRESA = :EMPRESA and MV.VEICULO = "
                     ":VEICULO and MC.STATUS = 'F' order by MC.DTA_PROCESSAMENTO desc"),
      {iPfEmpresa, sPfVeiculo});
  if (notas->Eof()) return true;
  notas->First();
  const QString ultimaTransacao = notas->FieldByName(QStringLiteral("TIPO_TRANSACAO"))->AsString();
  QStringList linhas;
  // With links from X to U and W, a last invoice of type W passes, and one of type Z goes on to
  // the message.
  for (vinculadas->First(); !vinculadas->Eof(); vinculadas->Next())
    if (vinculadas->Fields()[0]->AsString() == sPfTransacao && vinculadas->Fields()[1]->AsString() == ultimaTransacao)
      return true;
  linhas << QStringLiteral("Nota do tipo [") + sPfTransacao +
                QStringLiteral("] está vinculada as seguintes transações:")
         << QString();
  // The search above ran to the end of the rows, so First() is needed to go through them again for
  // the message.
  for (vinculadas->First(); !vinculadas->Eof(); vinculadas->Next())
    linhas << QStringLiteral("[") + vinculadas->Fields()[1]->AsString() + QStringLiteral("] ") +
                  vinculadas->Fields()[2]->AsString();
  linhas << QString() << QStringLiteral("Última nota emitida para o veículo [") + sPfVeiculo + QStringLiteral("]:")
         << QStringLiteral("-Nota: ") + notas->FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL"))->AsString()
         << QStringLiteral("-Série: ") + notas->FieldByName(QStringLiteral("SERIE_NOTA_FISCAL"))->AsString()
         << QStringLiteral("-Transação: ") + ultimaTransacao
         << QStringLiteral("-Data: ") + notas->FieldByName(QStringLiteral("DTA_ENTRADA_SAIDA"))->AsString() << QString()
         << QStringLiteral("*VERIFIQUE O CADASTRO DE TIPOS DE TRANSAÇÃO*");
  // Each line, the last one too, ends in a carriage return and line feed.
  for (const QString& l : linhas) sPfMensErro += l + QStringLiteral("\r\n");
  return false;
}

QString TdmFuncoesGerais::PegaDescricaoCategoria(const QString& pTipoCategPeca) {
  // Only the first character decides, and only in upper case: "PX" gives Peças, while "p" gives
  // Item. An empty text becomes the zero character and also falls to the default.
  const char16_t letra = pTipoCategPeca.isEmpty() ? u'\0' : pTipoCategPeca.at(0).unicode();
  switch (letra) {
    case 'A':
      return QStringLiteral("Acessórios");
    case 'C':
      return QStringLiteral("Combustíveis");
    case 'L':
      return QStringLiteral("Lubrificantes");
    case 'O':
      return QStringLiteral("Outros");
    case 'P':
      return QStringLiteral("Peças");
    case 'S':
      return QStringLiteral("Serviços");
    case 'V':
      return QStringLiteral("Veículos");
    default:
      return QStringLiteral("Item");
  }
}

// Returns one field of a delimited line, counted from 1, with its dots removed. From
// "10;1.234,56;X" with ";" and 2 it returns "1234,56". A decimal dot goes as well, so "12.50"
// becomes "1250".
QString TdmFuncoesGerais::BuscaValorCampo(const QString& LinhaArq, const QString& Separador, int Campo) {
  if (Separador.isEmpty() || Campo < 1) return QString();
  // Only the first character of the separator is used. Empty pieces are kept by split(), so the
  // positions after them don't shift.
  const QStringList campos = LinhaArq.split(Separador.at(0));
  // A field beyond the end of the line gives an empty text, the same result as a field that is
  // empty.
  if (Campo > campos.size()) return QString();
  return QString(campos.at(Campo - 1)).remove(QLatin1Char('.'));
}
