/*
 * Sorts a customer into class 1, 2 or 3, or none, by testing up to three rules from CAC_PARAMETRO,
 * and stores the result in FAT_CLIENTE. ClassificaCliente loads the rules and has
 * TestaParametroClassificacao try them in turn; that method counts the customer's matching
 * vehicles and asks BuscaNroRevisoes, for each one, how many services were due and done. The list
 * routines turn the texts of a rule into SQL parameters. The rules and vehicles go through sdsAux
 * and the services through sdsAuxClassificacao, so a service count does not disturb the other
 * dataset. Both need Prepara and a current sPbBanco before they are opened.
 */
#include "general/functions/dmIntegracaoQuarnKovoFuncoesGerais.h"

#include <QRegularExpression>
#include <cmath>

#include "core/RegraAberturaPadrao.h"
#include "general/dmGeralServer.h"
#include "general/dmIntegracaoQuarnKovoGeral.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "util/QelUtils.h"

namespace {

// Values are bound by position, not by name, so each list must follow the order of the markers in
// the SQL. Surplus values or parameters are skipped without an error. The result is the same
// dataset that was passed in, so the next call on it replaces these rows.
TSQLDataSet& Abre(TSQLDataSet& ds, const QString& sql, const QVariantList& valores) {
  ds.Close();
  ds.SetCommandText(sql);
  for (int i = 0; i < valores.size() && i < ds.ParamCount(); ++i) ds.Params()[i].SetValue(valores[i]);
  ds.Open();
  return ds;
}

// A missing column and a null both give an empty text, so callers can't tell them apart from a
// blank value.
QString Texto(TSQLDataSet& q, const QString& campo) {
  TField* f = q.FindField(campo);
  return f && !f->IsNull() ? f->AsString().trimmed() : QString();
}

// A missing column or a null counts as 0, which the rules below treat as "not set".
int Inteiro(TSQLDataSet& q, const QString& campo) {
  TField* f = q.FindField(campo);
  return f && !f->IsNull() ? f->AsInteger() : 0;
}

// The join from a vehicle's follow-up record to the items of its maintenance cycle, and the
// conditions of the match (model year, sale-date window, a sale date, the maintenance group).
const char* const JuncaoCiclo =
    " inner join VEI_MODELO VM on VM.EMPRESA = OFS.EMPRESA and VM.MODELO = OFS.MODELO"
    " inner join VEI_FAMILIA VF on VF.EMPRESA = VM.EMPRESA and VF.FAMILIA = VM.FAMILIA"
    " inner join OFI_CICLO_MODELO OCM on OCM.MARCA = VF.MARCA and OCM.MODELO = VM.MODELO"
    " inner join OFI_CICLO_MODELO_ANO OCA on OCA.ID_CICLO_MODELO = OCM.ID"
    " inner join OFI_CICLO_TAB_PERIODICOS_ITENS OCI on OCI.ID_CICLO_TAB_PERIODICO = OCA.ID_PERIODICO and"
    " OCI.GRUPO_MANUTENCAO = coalesce(OFS.GRUPO_MANUTENCAO, 2)";
// Adds two markers, :VendaIni and :VendaFim, in this order. They stand in for an open start or end
// of the sale-date window, and their values come from JanelaVenda.
const char* const CondicaoCiclo =
    " and OFS.ANO_MODELO between OCA.ANO_INI and OCA.ANO_FIM"
    " and coalesce(OFS.DTA_PRIMEIRA_VENDA, OFS.DTA_VENDA) is not null"
    " and coalesce(OFS.DTA_PRIMEIRA_VENDA, OFS.DTA_VENDA) between coalesce(OCA.DTA_VENDA_INI, :VendaIni) and"
    " coalesce(OCA.DTA_VENDA_FIM, :VendaFim)";

// Bounds wide enough that a null window limit excludes no ordinary sale date. Appended to a value
// list, they fill two positions, not one.
QVariantList JanelaVenda() { return {QDate(1900, 1, 1), QDate(2999, 12, 31)}; }

}  // namespace

TdmIntegracaoQuarnKovoFuncoesGerais::TdmIntegracaoQuarnKovoFuncoesGerais(TComponent* AOwner) : TComponent(AOwner) {
  SetName(QStringLiteral("dmIntegracaoQuarnKovoFuncoesGerais"));
  sdsAux = new TSQLDataSet(this);
  sdsAux->SetName(QStringLiteral("sdsAux"));
  sdsAuxClassificacao = new TSQLDataSet(this);
  sdsAuxClassificacao->SetName(QStringLiteral("sdsAuxClassificacao"));
  dspAux = TdmGeralServer::CriaProvedor(this, QStringLiteral("dspAux"), sdsAux, QString());
  FRegra = std::make_unique<TRegraAberturaPadrao>(
      ConfiguracaoRegraAbertura(QStringLiteral("TdmIntegracaoQuarnKovoFuncoesGerais")));
  // The lambda reads sPbBanco when it is called, so the rule sees the database name of the current
  // call and not the one at construction.
  FRegra->BancoDadosModulo = [this] { return sPbBanco; };
}

TdmIntegracaoQuarnKovoFuncoesGerais::~TdmIntegracaoQuarnKovoFuncoesGerais() {
  for (TSQLDataSet* ds : {sdsAux, sdsAuxClassificacao})
    if (ds->Active()) ds->Close();
}

void TdmIntegracaoQuarnKovoFuncoesGerais::sdsPadraoBeforeOpen(TDataSet& DataSet) {
  FRegra->sdsPadraoBeforeOpen(DataSet);
}

// Closes the dataset before its connection changes and hooks the opening rule to it. The handler
// stays on the dataset, so later openings through Abre run it as well.
void TdmIntegracaoQuarnKovoFuncoesGerais::Prepara(TSQLDataSet& ds, TSQLConnection* Conexao) {
  ds.Close();
  ds.SetNoMetadata(true);
  ds.BeforeOpen = [this](TDataSet& d) { sdsPadraoBeforeOpen(d); };
  ds.SetSQLConnection(Conexao);
}

// ============================================================================================
// List routines
// ============================================================================================

QString TdmIntegracaoQuarnKovoFuncoesGerais::AjustaListaAspas(const QString& Texto) {
  // Cuts a quoted list back to its last complete item. For 'A','B the three quotes are an odd
  // number: the first loop drops the B, then the unmatched quote goes, and the last loop removes
  // the comma, leaving 'A'. A text without quotes ends up empty.
  if (Texto.isEmpty()) return QString();
  QString t = Texto;
  const int aspas = static_cast<int>(t.count(u'\''));
  while (!t.isEmpty() && !t.endsWith(u'\'')) t.chop(1);
  if (aspas % 2 != 0 && !t.isEmpty()) {
    t.chop(1);
    while (!t.isEmpty() && !t.endsWith(u'\'')) t.chop(1);
  }
  return t;
}

// Returns the items without their quotes, so 'A','B' gives A and B. Text outside the quotes is
// ignored, and an empty pair of quotes yields an empty item.
QStringList TdmIntegracaoQuarnKovoFuncoesGerais::ItensListaAspas(const QString& Texto) {
  static const QRegularExpression item(QStringLiteral("'([^']*)'"));
  QStringList itens;
  for (auto it = item.globalMatch(AjustaListaAspas(Texto)); it.hasNext();) itens << it.next().captured(1);
  return itens;
}

// Appends the numbers to Valores in marker order and returns only the SQL text, empty when there
// are no pairs. In mode 0, "1.2,1.3" with prefix Local gives two pairs joined by "or", with
// markers :Local1 to :Local4 and values 1, 2, 1, 3. In other modes only the part before the dot is
// used, in an "in" list.
QString TdmIntegracaoQuarnKovoFuncoesGerais::MontaCondicaoPares(const QString& Texto, const QString& Campo1,
                                                                const QString& Campo2, int Modo,
                                                                const QString& Separador, const QString& Prefixo,
                                                                QVariantList& Valores) {
  auto numero = [](const QString& s) {
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    // An empty text fails too, so in mode 0 a pair without a dot raises this error.
    if (!ok) throw EConvertError(QStringLiteral("'%1' não é um número válido.").arg(s));
    return v;
  };
  QStringList partes;
  int n = 0;
  for (const QString& par : Texto.split(Separador, Qt::SkipEmptyParts)) {
    const int ponto = static_cast<int>(par.indexOf(u'.'));
    const QString esquerda = ponto < 0 ? par : par.left(ponto);
    const QString direita = ponto < 0 ? QString() : par.mid(ponto + 1);
    if (Modo == 0) {
      const QString p1 = QStringLiteral(":%1%2").arg(Prefixo).arg(++n);
      const QString p2 = QStringLiteral(":%1%2").arg(Prefixo).arg(++n);
      Valores << numero(esquerda) << numero(direita);
      partes << QStringLiteral("(%1 = %2 and %3 = %4)").arg(Campo1, p1, Campo2, p2);
    } else {
      Valores << numero(esquerda);
      partes << QStringLiteral(":%1%2").arg(Prefixo).arg(++n);
    }
  }
  if (partes.isEmpty()) return QString();
  return Modo == 0 ? partes.join(QStringLiteral(" or "))
                   : Campo1 + QStringLiteral(" in (") + partes.join(QStringLiteral(",")) + QStringLiteral(")");
}

// ============================================================================================
// The classification of one customer
// ============================================================================================

int TdmIntegracaoQuarnKovoFuncoesGerais::ClassificaCliente(TSQLConnection* Conexao, int Empresa, int Revenda,
                                                           int Cliente, const QString& BancoDados,
                                                           const QString& DataProcessamento, int /*Opcao*/) {
  // Must be set before the first opening, because the opening rule gets the database name from it.
  sPbBanco = BancoDados;
  Prepara(*sdsAux, Conexao);
  TSQLDataSet& p =
      Abre(*sdsAux, QStringLiteral("select * from CAC_PARAMETRO where EMPRESA = :Empresa and REVENDA = :Revenda"),
           {Empresa, Revenda});
  // Without a parameter row or with the classification switched off, the method returns 0 and
  // leaves the customer's record alone.
  if (p.IsEmpty() || Texto(p, QStringLiteral("CLASSIFICA_CLIENTE_ESPECIAL")) != QLatin1String("S")) {
    p.Close();
    return 0;
  }
  struct TRegra {
    int NroVeiculos, Aquisicao, Condicao;
    QString Marca, Modelo, Local, NovoUsado, Revisao;
  };
  // The rules are copied out of the row, from columns ending in _C1 to _C3, because the tests
  // below reuse sdsAux for their own queries.
  QList<TRegra> regras;
  for (int r = 1; r <= 3; ++r) {
    const QString s = QStringLiteral("_C%1").arg(r);
    regras << TRegra{Inteiro(p, QStringLiteral("NRO_VEICULO") + s), Inteiro(p, QStringLiteral("PERIODO_AQUISICAO") + s),
                     Inteiro(p, QStringLiteral("CONDICAO") + s),    Texto(p, QStringLiteral("MARCA") + s),
                     Texto(p, QStringLiteral("MODELO") + s),        Texto(p, QStringLiteral("LOCAL_COMPRA") + s),
                     Texto(p, QStringLiteral("TIPO_VEICULO") + s),  Texto(p, QStringLiteral("REVISAO") + s)};
  }
  p.Close();

  // A customer with any credit restriction keeps the class stored before.
  {
    TdmIntegracaoQuarnKovoGeral credito;
    if (credito.VerificaCreditoClienteA(Conexao, Empresa, Revenda, 0, 0, 0, Cliente, 1, QString(), DataProcessamento,
                                        BancoDados, QString()) > 0)
      return 0;
  }

  int classe = 0;
  // The first rule that matches wins, so the order of the rules is their priority: if rules 2 and
  // 3 would both match, the class is 2.
  for (int r = 0; r < regras.size() && classe == 0; ++r) {
    const TRegra& g = regras[r];
    // A rule with no vehicle count is tried only when its REVISAO column holds S.
    if (g.NroVeiculos <= 0 && g.Revisao != QLatin1String("S")) continue;
    if (TestaParametroClassificacao(Conexao, Empresa, Cliente, g.NroVeiculos, g.Aquisicao, g.Condicao, g.Marca,
                                    g.Modelo, g.Local, g.NovoUsado, BancoDados, DataProcessamento))
      classe = r + 1;
  }

  Prepara(*sdsAux, Conexao);
  sdsAux->SetCommandText(QStringLiteral(
      "update FAT_CLIENTE set TIPOCLI = :TipoCli, DTA_INCLUSAO_ESPECIAL = :Inclusao where CLIENTE = :Cliente"));
  // A customer who meets no rule is written too: the type becomes N and the inclusion date null,
  // which clears an earlier class. The null carries the QDate type so that the parameter still has
  // a type.
  sdsAux->ParamByName(QStringLiteral("TipoCli")).SetValue(classe > 0 ? QString::number(classe) : QStringLiteral("N"));
  sdsAux->ParamByName(QStringLiteral("Inclusao"))
      .SetValue(classe > 0 ? QVariant(DateTimeToQDate(StrToDateTime(DataProcessamento)))
                           : QVariant(QMetaType(QMetaType::QDate)));
  sdsAux->ParamByName(QStringLiteral("Cliente")).SetValue(Cliente);
  sdsAux->ExecSQL();
  return classe;
}

bool TdmIntegracaoQuarnKovoFuncoesGerais::TestaParametroClassificacao(
    TSQLConnection* Conexao, int /*Empresa*/, int Cliente, int NroVeiculos, int Aquisicao, int Condicao,
    const QString& Marca, const QString& Modelo, const QString& Local, const QString& NovoUsado,
    const QString& BancoDados, const QString& DataProcessamento) {
  // Sets only the connection; the opening handler is the one ClassificaCliente attached through
  // Prepara.
  sdsAux->Close();
  sdsAux->SetSQLConnection(Conexao);
  const TDateTime processamento = StrToDateTime(DataProcessamento);

  // The vehicle filter; every listed value is a parameter.
  QString filtro;
  // The customer comes first because :Cliente is the first marker in the SQL. Each filter below
  // must add its text and its values together, in the same order, or Abre would bind them to the
  // wrong markers.
  QVariantList valores{Cliente};
  // An empty list adds no condition, so a rule without makes or models accepts them all. Two makes
  // give "in (:Marca1,:Marca2)" and two more values.
  auto lista = [&](const QString& campo, const QStringList& itens, const QString& prefixo) {
    if (itens.isEmpty()) return;
    QStringList marcas;
    for (int i = 0; i < itens.size(); ++i) {
      marcas << QStringLiteral(":%1%2").arg(prefixo).arg(i + 1);
      valores << itens[i];
    }
    filtro += QStringLiteral(" and ") + campo + QStringLiteral(" in (") + marcas.join(QStringLiteral(",")) +
              QStringLiteral(")");
  };
  lista(QStringLiteral("VF.MARCA"), ItensListaAspas(Marca), QStringLiteral("Marca"));
  lista(QStringLiteral("VM.MODELO"), ItensListaAspas(Modelo), QStringLiteral("Modelo"));
  if (!Local.trimmed().isEmpty()) {
    const QString locais = MontaCondicaoPares(Local, QStringLiteral("OFS.EMPRESA"), QStringLiteral("OFS.REVENDA"), 0,
                                              QStringLiteral(","), QStringLiteral("Local"), valores);
    // The pairs are joined by "or", so without the parentheses they would escape the customer
    // condition.
    if (!locais.isEmpty()) filtro += QStringLiteral(" and (") + locais + QStringLiteral(")");
  }
  // Only the first letter counts, in either case; a text starting with anything but N or U sets no
  // filter.
  const QString tipo = NovoUsado.left(1).toUpper();
  if (tipo == QLatin1String("N") || tipo == QLatin1String("U")) {
    filtro += QStringLiteral(" and VV.NOVO_USADO = :NovoUsado");
    valores << tipo;
  }
  if (Aquisicao > 0) {
    filtro += QStringLiteral(" and OFS.DTA_VENDA >= :Aquisicao");
    // Int drops the time of day, so the period starts on a whole day: an Aquisicao of 12 goes back
    // twelve months from the processing day.
    valores << DateTimeToQDate(SomaMeses(Int(processamento), -Aquisicao));
  }
  // Shared by the count and the chassis list, so both see the same vehicles: those the customer
  // currently owns, joined to the latest sale of each chassis.
  const QString origem = QStringLiteral(
      " from OFI_FICHA_PROPRIETARIO OFP"
      " inner join OFI_FICHA_SEGUIMENTO OFS on OFS.CHASSI = OFP.CHASSI"
      " inner join VEI_MODELO VM on VM.EMPRESA = OFS.EMPRESA and VM.MODELO = OFS.MODELO"
      " inner join VEI_FAMILIA VF on VF.EMPRESA = VM.EMPRESA and VF.FAMILIA = VM.FAMILIA"
      " inner join VEI_VEICULO VV on VV.CHASSI = OFS.CHASSI and VV.DTA_VENDA = (select max(V2.DTA_VENDA) from"
      " VEI_VEICULO V2 where V2.CHASSI = OFS.CHASSI)"
      " where OFP.CLIENTE = :Cliente and OFP.PROPRIETARIO_ATUAL = 'S'");

  TSQLDataSet& c = Abre(*sdsAux, QStringLiteral("select count(*) QTD") + origem + filtro, valores);
  const bool quantidade = c.Fields()[0]->AsInteger() >= NroVeiculos;
  c.Close();

  bool revisoes = false;
  if (quantidade) {
    // The chassis are read into a list and the query closed before the services are counted one
    // vehicle at a time.
    QStringList chassis;
    TSQLDataSet& l = Abre(*sdsAux, QStringLiteral("select OFS.CHASSI") + origem + filtro, valores);
    for (; !l.Eof(); l.Next()) chassis << l.Fields()[0]->AsString();
    l.Close();
    revisoes = true;
    for (const QString& chassi : chassis) {
      int devidas = 0;
      const int feitas = BuscaNroRevisoes(Conexao, chassi, BancoDados, 0, DataProcessamento, devidas);
      // One vehicle whose done and due counts differ is enough to fail the service test.
      if (feitas != devidas) revisoes = false;
    }
  }
  // Condition 1 asks for both the vehicle count and the services; a value other than 1 or 2 never
  // matches.
  if (Condicao == 1) return quantidade && revisoes;
  if (Condicao == 2) return quantidade || revisoes;
  return false;
}

// Returns the number of services done and gives the number due in TotalRevisoes, which is reset
// first so that no earlier count survives.
int TdmIntegracaoQuarnKovoFuncoesGerais::BuscaNroRevisoes(TSQLConnection* Conexao, const QString& Chassi,
                                                          const QString& BancoDados, int /*Empresa*/,
                                                          const QString& DataProcessamento, int& TotalRevisoes) {
  TotalRevisoes = 0;
  sPbBanco = BancoDados;
  Prepara(*sdsAuxClassificacao, Conexao);
  const TDateTime processamento = StrToDateTime(DataProcessamento);

  TSQLDataSet& f = Abre(*sdsAuxClassificacao,
                        QStringLiteral("select KM_MEDIA, DTA_PRIMEIRA_VENDA, DTA_VENDA from OFI_FICHA_SEGUIMENTO "
                                       "where CHASSI = :Chassi"),
                        {Chassi});
  // Without a follow-up record or a sale date, the age and the expected distance stay 0.
  int meses = 0;
  double kmMedia = 0;
  if (!f.IsEmpty()) {
    kmMedia = Inteiro(f, QStringLiteral("KM_MEDIA"));
    TField* prim = f.FieldByName(QStringLiteral("DTA_PRIMEIRA_VENDA"));
    TField* venda = f.FieldByName(QStringLiteral("DTA_VENDA"));
    // The first sale date takes precedence; the other sale date is used only when it is null.
    const TDateTime dataVenda = !prim->IsNull() ? prim->AsDateTime() : (!venda->IsNull() ? venda->AsDateTime() : 0);
    if (dataVenda > 0) {
      // Whole months of 30.4375 days, counted in milliseconds.
      const long long ms = std::llround((processamento - dataVenda) * 86400000.0);
      // The division drops the remainder: 365 days are 11 months, and 366 days are 12.
      meses = static_cast<int>(ms / std::llround(30.4375 * 86400000.0));
    }
  }
  f.Close();
  // Expected distance from the monthly average: 12 months at 1000 km give 12000.
  const double kmEsperado = meses * kmMedia;

  QVariantList v{Chassi};
  // Order of the markers: chassis, the two window bounds, distance, months. An item is due once
  // either limit is reached, so one set at 10000 km or 12 months is due after 14 months even at
  // 7000 km.
  v << JanelaVenda() << kmEsperado << meses;
  TSQLDataSet& d =
      Abre(*sdsAuxClassificacao,
           QStringLiteral("select count(*) QTD from OFI_FICHA_SEGUIMENTO OFS") + QString::fromLatin1(JuncaoCiclo) +
               QStringLiteral(" where OFS.CHASSI = :Chassi") + QString::fromLatin1(CondicaoCiclo) +
               QStringLiteral(" and (OCI.KM <= :KmEsperado or OCI.QTD_MESES <= :Meses)"),
           v);
  TotalRevisoes = d.Fields()[0]->AsInteger();
  d.Close();

  // This SQL has no distance or month markers, so just three values are bound. An item counts as
  // done when a contact for the chassis has the same service type and its service order includes
  // the item's labour code with status N.
  QVariantList w{Chassi};
  w << JanelaVenda();
  TSQLDataSet& r = Abre(
      *sdsAuxClassificacao,
      QStringLiteral("select count(*) QTD from OFI_FICHA_SEGUIMENTO OFS") + QString::fromLatin1(JuncaoCiclo) +
          QStringLiteral(" inner join CAC_CONTATO CC on CC.CHASSI = OFS.CHASSI and CC.TIPO_REVISAO_SERVICO = "
                         "OCI.TIPO_REVISAO_SERVICO where OFS.CHASSI = :Chassi") +
          QString::fromLatin1(CondicaoCiclo) +
          QStringLiteral(" and OCI.MAODEOBRA in (select OSV.MAODEOBRA from OFI_SERVICO_OS SOS inner join OFI_SERVICO "
                         "OSV on OSV.EMPRESA = SOS.EMPRESA and OSV.SERVICO = SOS.SERVICO where SOS.EMPRESA = "
                         "CC.EMPRESA and SOS.REVENDA = CC.REVENDA and SOS.CONTATO = CC.CONTATO and SOS.SITUACAO = "
                         "'N')"),
      w);
  const int feitas = r.Fields()[0]->AsInteger();
  r.Close();
  return feitas;
}
