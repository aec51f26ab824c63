/*
 * Serves the checking of received goods: it lists the lines of a delivery box and later releases
 * the counted lines from conference, booking shortages as litigation. Each operation that reaches
 * the database first calls PreparaDataSets, which ties the shared datasets to the given
 * connection; Abre then runs the queries and ExecutaComando the updates. cdsAux1 and cdsAux2 are
 * reused throughout, so a result must be read and closed before the next query on the same
 * dataset. LiberaItens writes in several steps and relies on LiberaItensConferencia for the
 * transaction around them.
 */
#include "parts/FuncoesAtacado.h"

#include <QDate>
#include <QJsonArray>
#include <algorithm>
#include <cmath>

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "util/QelUtils.h"

namespace {

// Company, dealership and box of a content "company.dealership|box".
struct TVolume {
  int Empresa = 0;
  int Revenda = 0;
  QString Caixa;
};

// Splits "1.2|CX7" into company 1, dealership 2 and box "CX7". The dot is searched only in front
// of the bar, so a box code may hold dots itself. Without a bar the whole text is the company and
// dealership, and the box stays empty.
TVolume LeVolume(const QString& Conteudo) {
  const qsizetype barra = Conteudo.indexOf(u'|');
  const QString loja = barra < 0 ? Conteudo : Conteudo.left(barra);
  const qsizetype ponto = loja.indexOf(u'.');
  TVolume v;
  v.Empresa = StrToInt(ponto < 0 ? loja : loja.left(ponto));
  v.Revenda = StrToInt(ponto < 0 ? QString() : loja.mid(ponto + 1));
  v.Caixa = barra < 0 ? QString() : Conteudo.mid(barra + 1);
  return v;
}

// Serves both as the tolerance when two quantities are compared and as the limit under which a
// quantity counts as nothing.
constexpr double kMinimo = 0.0001;

bool Iguais(double a, double b) { return std::abs(a - b) < kMinimo; }

// The order of a line; the box listing writes "null" for a line without one.
bool TemPedido(const QString& Pedido) {
  const QString p = Pedido.trimmed();
  return !p.isEmpty() && p.compare(QLatin1String("null"), Qt::CaseInsensitive) != 0;
}

}  // namespace

TAtacadoUtils::TAtacadoUtils() {
  // The object owns these seven components through plain pointers and deletes them in its
  // destructor. They have no connection yet; that comes with the first PreparaDataSets.
  sdsAux1 = new TSQLDataSet();
  dspAux1 = new TDataSetProvider();
  cdsAux1 = new TClientDataSet();
  sdsAux2 = new TSQLDataSet();
  dspAux2 = new TDataSetProvider();
  cdsAux2 = new TClientDataSet();
  sdsComando = new TSQLDataSet();
  sdsAux1->SetName(QStringLiteral("sdsAux1"));
  dspAux1->SetName(QStringLiteral("dspAux1"));
  cdsAux1->SetName(QStringLiteral("cdsAux1"));
  sdsAux2->SetName(QStringLiteral("sdsAux2"));
  dspAux2->SetName(QStringLiteral("dspAux2"));
  cdsAux2->SetName(QStringLiteral("cdsAux2"));
  sdsComando->SetName(QStringLiteral("sdsComando"));
  dspAux1->SetDataSet(sdsAux1);
  dspAux2->SetDataSet(sdsAux2);
  DataSetsCriados = false;
}

TAtacadoUtils::~TAtacadoUtils() {
  // Goes from the users to the used: client datasets first, then the providers that feed them,
  // then the datasets the providers read.
  delete cdsAux1;
  delete cdsAux2;
  delete dspAux1;
  delete dspAux2;
  delete sdsAux1;
  delete sdsAux2;
  delete sdsComando;
}

void TAtacadoUtils::PreparaDataSets(TSQLConnection* Conexao) {
  if (!Conexao) throw EDatabaseError(QStringLiteral("Conexão com o banco de dados não informada."));
  // The setup in this block is done once per object. The providers need poAllowCommandText because
  // Abre puts its SQL on the client datasets, not on the datasets behind them.
  if (!DataSetsCriados) {
    for (TSQLDataSet* s : {sdsAux1, sdsAux2, sdsComando}) s->SetNoMetadata(true);
    for (TDataSetProvider* p : {dspAux1, dspAux2}) p->SetOptions(p->Options() | poAllowCommandText);
    for (TClientDataSet* c : {cdsAux1, cdsAux2})
      c->BeforeOpen = [this](TDataSet& ds) { VinculaProviderBeforeOpen(ds); };
    DataSetsCriados = true;
  }
  // Bound on every call: an operation always runs on the connection it is given.
  if (Conexao != FConexao) {
    for (TSQLDataSet* s : {sdsAux1, sdsAux2, sdsComando}) {
      // Closed before the switch, so no result from the old connection stays open on a dataset
      // that now belongs to another.
      s->Close();
      s->SetSQLConnection(Conexao);
    }
    FConexao = Conexao;
  }
}

void TAtacadoUtils::VinculaProviderBeforeOpen(TDataSet& DataSet) {
  auto* c = dynamic_cast<TClientDataSet*>(&DataSet);
  // A client dataset that already has a provider, by name or by pointer, keeps it. This makes
  // repeated calls harmless: Abre calls this directly and Open calls it again through BeforeOpen.
  if (!c || !c->ProviderName().isEmpty() || c->Provider()) return;
  c->SetProvider(c == cdsAux1 ? dspAux1 : c == cdsAux2 ? dspAux2 : nullptr);
}

// Binds the values by position, in the order the parameters stand in the text. A count that does
// not match raises before anything is executed. The result is the number of rows changed, which
// LiberaItens uses to see whether a release took effect.
int TAtacadoUtils::ExecutaComando(const QString& Sql, const QVariantList& Valores) {
  sdsComando->Close();
  sdsComando->SetCommandText(Sql);
  if (sdsComando->ParamCount() != Valores.size())
    throw EDatabaseError(QStringLiteral("Comando com %1 parâmetros e %2 valores: %3")
                             .arg(sdsComando->ParamCount())
                             .arg(Valores.size())
                             .arg(Sql));
  for (int i = 0; i < Valores.size(); ++i) sdsComando->Params()[i].SetValue(Valores.at(i));
  return sdsComando->ExecSQL();
}

void TAtacadoUtils::Abre(TClientDataSet& Cds, const QString& Sql, const QVariantList& Valores) {
  Cds.Close();
  Cds.SetCommandText(Sql);
  // The provider has to be in place here, before BeforeOpen would set it, because FetchParams
  // already needs it to learn the parameters of the new text.
  VinculaProviderBeforeOpen(Cds);
  Cds.Params().Clear();
  Cds.FetchParams();
  if (Cds.Params().Count() != Valores.size())
    throw EDatabaseError(QStringLiteral("Consulta com %1 parâmetros e %2 valores: %3")
                             .arg(Cds.Params().Count())
                             .arg(Valores.size())
                             .arg(Sql));
  for (int i = 0; i < Valores.size(); ++i) Cds.Params()[i].SetValue(Valores.at(i));
  Cds.Open();
}

// Works on cdsAux2, so a result open in cdsAux1 survives the call. An item without a row for the
// dealership gives 0.
double TAtacadoUtils::BuscaQtdConferencia(int Empresa, int Revenda, int Item) {
  Abre(*cdsAux2,
       QStringLiteral("select QTD_CONFERENCIA from PEC_ITEM_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA "
                      "and ITEM_ESTOQUE = :ITEM_ESTOQUE"),
       {Empresa, Revenda, Item});
  const double q = cdsAux2->IsEmpty() ? 0 : cdsAux2->FieldByName(QStringLiteral("QTD_CONFERENCIA"))->AsFloat();
  cdsAux2->Close();
  return q;
}

// Unlike BuscaQtdConferencia this one uses cdsAux1, so it must not be called while a result there
// is still being read.
double TAtacadoUtils::BuscaQtdLitigio(int Empresa, int Revenda, int Item) {
  Abre(*cdsAux1,
       QStringLiteral("select QTD_LITIGIO from PEC_ITEM_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                      "ITEM_ESTOQUE = :ITEM_ESTOQUE"),
       {Empresa, Revenda, Item});
  const double q = cdsAux1->IsEmpty() ? 0 : cdsAux1->FieldByName(QStringLiteral("QTD_LITIGIO"))->AsFloat();
  cdsAux1->Close();
  return q;
}

QString TAtacadoUtils::BuscaDadosVolume(TSQLConnection* Conexao, const QString& Conteudo) {
  PreparaDataSets(Conexao);
  const TVolume v = LeVolume(Conteudo);
  QString resultado;
  // Without a box there is nothing to search for, so the answer is empty and no query is sent.
  if (v.Caixa.isEmpty()) return resultado;
  Abre(*cdsAux1,
       QStringLiteral(
           "select A.NUMERO_NOTA_FISCAL, B.ITEM_ESTOQUE_PUB, A.QUANTIDADE, B.QTD_EMBALAGEM, B.DES_ITEM_ESTOQUE, "
           "A.ORDEM, A.ITEM_ESTOQUE, coalesce(A.QTD_CONFERIDA, 0) QTD_CONFERIDA, coalesce(nullif(A.PEDIDO, ''), "
           "'null') PEDIDO, A.CONFERENCIA, A.SERIE_NOTA_FISCAL, A.TIPO_TRANSACAO, A.CONTADOR from FAT_MOVIMENTO_ITEM "
           "A join PEC_ITEM_ESTOQUE B on B.EMPRESA = A.EMPRESA and B.ITEM_ESTOQUE = A.ITEM_ESTOQUE join "
           "FAT_TIPO_TRANSACAO C on C.TIPO_TRANSACAO = A.TIPO_TRANSACAO where C.TIPO = 'E' and A.CAIXA_ENTREGA = "
           ":CAIXA_ENTREGA and A.EMPRESA = :EMPRESA and A.REVENDA = :REVENDA order by B.ITEM_ESTOQUE_PUB, "
           "A.NUMERO_NOTA_FISCAL"),
       {v.Caixa, v.Empresa, v.Revenda});
  static const char* const kCampos[] = {"NUMERO_NOTA_FISCAL", "DES_ITEM_ESTOQUE", "ITEM_ESTOQUE_PUB", "QUANTIDADE",
                                        "QTD_EMBALAGEM",      "ORDEM",            "ITEM_ESTOQUE",     "QTD_CONFERIDA",
                                        "CONFERENCIA",        "SERIE_NOTA_FISCAL", "TIPO_TRANSACAO",  "CONTADOR",
                                        "PEDIDO"};
  cdsAux1->First();
  while (!cdsAux1->Eof()) {
    for (const char* campo : kCampos)
      resultado += cdsAux1->FieldByName(QLatin1String(campo))->AsString() + QStringLiteral("????");
    const bool tudo = cdsAux1->FieldByName(QStringLiteral("QTD_CONFERIDA"))->AsFloat() ==
                      cdsAux1->FieldByName(QStringLiteral("QUANTIDADE"))->AsFloat();
    resultado += (tudo ? QStringLiteral("S") : QStringLiteral("N")) + QStringLiteral("@@@@");
    cdsAux1->Next();
  }
  cdsAux1->Close();
  return resultado;
}

QString TAtacadoUtils::RecebeVolume(TSQLConnection* Conexao, const QString& Conteudo) {
  PreparaDataSets(Conexao);
  const TVolume v = LeVolume(Conteudo);
  return QString::number(v.Empresa) + QString::number(v.Revenda);
}

QString TAtacadoUtils::LiberaItensConferencia(TSQLConnection* Conexao, int Empresa, int Revenda,
                                              const QString& Conteudo, const QString& NumeroCaixa) {
  PreparaDataSets(Conexao);
  const QString resultado = QStringLiteral("Processo realizado com sucesso!");
  if (Conteudo.isEmpty()) return resultado;
  // Read whole before anything is written: a content that does not read changes nothing.
  const TItensConferencia itens = LeItensConferencia(Conteudo);
  // The litigation and the release go in together.
  const bool propria = !Conexao->InTransaction();
  if (propria) Conexao->StartTransaction();
  try {
    LiberaItens(Empresa, Revenda, itens, NumeroCaixa);
    if (propria) Conexao->Commit();
  } catch (...) {
    // The datasets are closed before the rollback so that the shared components are left without
    // open results for the next operation.
    sdsComando->Close();
    cdsAux1->Close();
    cdsAux2->Close();
    if (propria && Conexao->InTransaction()) Conexao->Rollback();
    throw;
  }
  return resultado;
}

void TAtacadoUtils::LiberaItens(int Empresa, int Revenda, const TItensConferencia& Itens,
                                const QString& NumeroCaixa) {
  const bool filtraCaixa = !NumeroCaixa.isEmpty();
  // Shared by the check and the release, so both pick exactly the same rows. The placeholders must
  // stay in the order in which chaveLinha lists its values, with the box last and present only
  // when a box was given. The release puts its date and quantity in front, because the set clause
  // comes first in the text.
  const QString ondeLinha =
      QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :NUMERO_NOTA_FISCAL "
                     "and SERIE_NOTA_FISCAL = :SERIE_NOTA_FISCAL and TIPO_TRANSACAO = :TIPO_TRANSACAO and CONTADOR = "
                     ":CONTADOR and ITEM_ESTOQUE = :ITEM_ESTOQUE and ORDEM = :ORDEM") +
      (filtraCaixa ? QStringLiteral(" and CAIXA_ENTREGA = :CAIXA_ENTREGA") : QString()) +
      QStringLiteral(" and CONFERENCIA = 'S'");
  auto chaveLinha = [&](const TItemConferencia& i) {
    QVariantList v{Empresa, Revenda, i.NumeroNotaFiscal, i.SerieNotaFiscal, i.TipoTransacao, i.Contador,
                   i.ItemEstoque, i.Ordem};
    if (filtraCaixa) v << NumeroCaixa;
    return v;
  };

  // Only lines whose invoice line (in the box given) is still in conference take part: the
  // station's copy of the flag may be stale, and a release sent again must not book twice.
  QList<bool> emConferencia;
  // Runs parallel to Itens, one flag per position, and is filled completely before the first
  // update.
  emConferencia.reserve(Itens.size());
  for (const TItemConferencia& i : Itens) {
    Abre(*cdsAux1, QStringLiteral("select count(*) QTD from FAT_MOVIMENTO_ITEM") + ondeLinha, chaveLinha(i));
    emConferencia << (cdsAux1->FieldByName(QStringLiteral("QTD"))->AsInteger() > 0);
    cdsAux1->Close();
  }

  // First pass: what was counted short, or not found at all, goes to litigation.
  for (qsizetype k = 0; k < Itens.size(); ++k) {
    const TItemConferencia& i = Itens.at(k);
    if (!emConferencia.at(k)) continue;
    // With 10 expected and 7 counted, the line is short and 3 go to litigation; with 0 counted and
    // SemQuantidade set, all 10 go. A line counted as 0 without SemQuantidade takes part in
    // neither pass.
    const bool curto = i.QtdConferencia > i.QtdConferida && i.QtdConferida > kMinimo &&
                       i.Conferencia == QLatin1String("S") && i.Conferido == QLatin1String("N");
    const bool nada = i.QtdConferida < kMinimo && i.SemQuantidade;
    if (!curto && !nada) continue;
    // Read anew for each line, since an earlier line of the same item may just have raised it: a
    // stored 2 plus a shortage of 3 is written as 5.
    const double litigio = BuscaQtdLitigio(Empresa, Revenda, i.ItemEstoque) + (i.QtdConferencia - i.QtdConferida);
    ExecutaComando(QStringLiteral("update PEC_ITEM_REVENDA set QTD_LITIGIO = :QTD_LITIGIO where EMPRESA = :EMPRESA "
                                  "and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM_ESTOQUE"),
                   {litigio, Empresa, Revenda, i.ItemEstoque});
  }

  // Whether the dealership commits the stock of pending orders to the customers waiting for it.
  Abre(*cdsAux1,
       QStringLiteral("select COMPROMETE_ITEM_PENDENTE from PEC_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = "
                      ":REVENDA"),
       {Empresa, Revenda});
  // A dealership without a parameter row, or with a value other than S, commits nothing.
  const bool compromete =
      !cdsAux1->IsEmpty() &&
      cdsAux1->FieldByName(QStringLiteral("COMPROMETE_ITEM_PENDENTE"))->AsString().trimmed() == QLatin1String("S");
  cdsAux1->Close();

  // Second pass: the release of what was counted.
  const QDate data = DateTimeToQDate(DataProcessamento);
  for (qsizetype k = 0; k < Itens.size(); ++k) {
    const TItemConferencia& i = Itens.at(k);
    if (!emConferencia.at(k) || i.Conferencia != QLatin1String("S") || i.QtdConferida <= kMinimo) continue;
    const double contada = ArredondaValor(-3, i.QtdConferida);
    // A count equal to the line's quantity replaces the stored one, so 10 of 10 ends as 10
    // whatever was there. A different count is added: 4 on top of a stored 3 gives 7.
    const QString conferida = Iguais(i.QtdConferida, i.Quantidade)
                                  ? QStringLiteral("QTD_CONFERIDA = :QTD_CONFERIDA")
                                  : QStringLiteral("QTD_CONFERIDA = coalesce(QTD_CONFERIDA, 0) + :QTD_CONFERIDA");
    // The guard on CONFERENCIA also keeps a line listed twice from being released twice.
    if (ExecutaComando(QStringLiteral("update FAT_MOVIMENTO_ITEM set CONFERENCIA = 'N', DTA_CONFERENCIA = "
                                      ":DTA_CONFERENCIA, ") +
                           conferida + ondeLinha,
                       QVariantList{data, contada} + chaveLinha(i)) == 0)
      continue;

    // The balances below belong to the substitute item when there is one, while the invoice line
    // and the pending order are still matched by the original item.
    const int item = i.ItemEstoqueSub > 0 ? i.ItemEstoqueSub : i.ItemEstoque;
    // Takes off the line's full quantity, not the counted one, because the line leaves conference
    // as a whole: a balance of 15 with a line of 10, of which 7 were counted, becomes 5.
    double conferencia = ArredondaValor(-2, BuscaQtdConferencia(Empresa, Revenda, item) - i.Quantidade);
    // Clears small remainders and negative balances: 0.05 or -7 is written as 0.
    if (conferencia <= 0.1) conferencia = 0;
    // The set clause and its values grow together; a column added to one needs its value at the
    // same place in the other, ahead of the key values.
    QString sets = QStringLiteral("QTD_CONFERENCIA = :QTD_CONFERENCIA");
    QVariantList valores{conferencia};

    // The posting of a line that goes to conference commits nothing to the customers waiting
    // for its order: what is released now is committed to them, up to what they wait for.
    if (compromete && TemPedido(i.Pedido)) {
      Abre(*cdsAux1,
           QStringLiteral("select coalesce(sum(PP.QUANTIDADE), 0) QTD from PEC_ITEM_PEDIDO IP join OFI_PECA_PENDENTE "
                          "PP on PP.EMPRESA = IP.EMPRESA and PP.REVENDA = IP.REVENDA and PP.PEDIDO = IP.PEDIDO and "
                          "PP.ITEM_ESTOQUE = IP.ITEM_ESTOQUE where IP.EMPRESA = :EMPRESA and IP.REVENDA = :REVENDA and "
                          "IP.PEDIDO = :PEDIDO and IP.ITEM_ESTOQUE = :ITEM_ESTOQUE and PP.STATUS_PROVIDENCIA in ('0', "
                          "'2', '3', '5')"),
           {Empresa, Revenda, i.Pedido.trimmed(), i.ItemEstoque});
      const double pendente = cdsAux1->FieldByName(QStringLiteral("QTD"))->AsFloat();
      cdsAux1->Close();
      if (pendente > kMinimo) {
        Abre(*cdsAux2,
             QStringLiteral("select QTD_COMPROMETIDA from PEC_ITEM_REVENDA where EMPRESA = :EMPRESA and REVENDA = "
                            ":REVENDA and ITEM_ESTOQUE = :ITEM_ESTOQUE"),
             {Empresa, Revenda, item});
        const double atual =
            cdsAux2->IsEmpty() ? 0 : cdsAux2->FieldByName(QStringLiteral("QTD_COMPROMETIDA"))->AsFloat();
        cdsAux2->Close();
        // Raises the commitment by the counted quantity, but not past what is pending, and never
        // lowers it. With 2 committed, 5 counted and 4 pending the result is 4; with 6 already
        // committed and 4 pending it stays 6.
        const double comprometida = std::min(atual + contada, std::max(atual, pendente));
        sets += QStringLiteral(", QTD_COMPROMETIDA = :QTD_COMPROMETIDA");
        valores << ArredondaValor(-3, comprometida);
      }
    }
    ExecutaComando(QStringLiteral("update PEC_ITEM_REVENDA set ") + sets +
                       QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM_ESTOQUE"),
                   valores + QVariantList{Empresa, Revenda, item});
  }
}

// Puts out plain members only, with the processing date as text; the datasets and their contents
// are left out.
QJsonObject TAtacadoUtils::ToJson(bool /*SomenteLinhaDataSet*/) const {
  return QJsonObject{{QStringLiteral("DataSetsCriados"), DataSetsCriados},
                     {QStringLiteral("DataProcessamento"), DateTimeToStr(DataProcessamento)},
                     {QStringLiteral("BancoDados"), BancoDados}};
}
