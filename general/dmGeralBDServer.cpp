/*
 * Supplies the rows behind the parts picker, the message lists and the objective and cost tables,
 * and works out the picker's price, stock and class for one part. Construction first builds each
 * SQL dataset with a provider on top, then hands the finished set to the shared binding step with
 * the connection and the open rule. The two computations run their own queries on a separate pair
 * of datasets that have no provider. Each such query closes the previous result of its dataset, so
 * values must be read before the next query on it. Company and dealership come from the
 * application object, stock and cost from the general server module.
 */
#include "general/dmGeralBDServer.h"

#include <QLoggingCategory>
#include <cmath>

#include "core/Aplicacao.h"
#include "core/RegraAberturaPadrao.h"
#include "core/VinculaDataSetsModulo.h"
#include "core/dmConexao.h"
#include "general/dmGeralServer.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/Field.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "util/AdaptaSQLBanco.h"

Q_LOGGING_CATEGORY(lcGeralBDServer, "quarn.general.bdserver")

TdmGeralBDServer* dmGeralBDServer = nullptr;

namespace {

// Rounds to 2 places, halves away from zero (a tiny allowance keeps values such as 12.345 that
// are not exact in binary on the right side).
double Arredonda2(double v) {
  // Scales to hundredths before rounding. 1.005 * 100 gives 100.49999999999999 in binary; the
  // allowance lifts it past 100.5, so it becomes 101 and the result 1.01. The allowance takes the
  // sign of the value, so -1.005 gives -1.01 in the same way.
  const double x = v * 100.0;
  return std::round(x + (x >= 0 ? 1e-7 : -1e-7)) / 100.0;
}

// Columns of the parts picker list, in order.
const char* const kColunasSelPeca =
    "PIE.ITEM_ESTOQUE, PIE.ITEM_ESTOQUE_PUB, PIE.ITEM_EDICAO, PIE.DES_ITEM_ESTOQUE, PIE.GRUPO_DESCONTO, "
    "PIE.ITEM_ESTOQUE_SUBSTITUTO, PIE.UNIDADE_MEDIDA, PIE.UTILIZACAO_ITEM, PIE.PRECO_PUBLICO_ATUAL as PRECO, "
    "PIE.PRECO_GARANTIA, PIE.PRECO_BASE_GARANTIA, PIE.PRECO_GARANTIA_BALCAO, PIE.PRECO_A_VISTA, PIE.GRUPO, "
    "PIE.DTA_DO_CADASTRO, PIE.QTD_EMBALAGEM, PIE.CATEGORIA, PIE.ALIQUOTA_IPI, PIE.DTA_PRECO_ATUAL, "
    "PIE.CLASSE_FABRICA, PIE.DEMANDA_DIARIA_GMB, PIE.ITEM_DE_FABRICA, PIE.ACRESCIMO_DESCONTO, PIE.IPI_VENDA, "
    "PIE.FORNECEDOR, PIE.LOTE_ECONOMICO, PGR.GRUPO_DA_MONTADORA, PGD.PCT_DESCONTO_VENDA, PGD.PCT_DESCONTO, "
    "PIE.PRECO_ALTERNATIVO, PIE.CANCEL_DISTRIB, PIE.DTA_CANCEL_DISTRIB, PIE.CODIGO_TRIBUTACAO_S";

// The condition on item -1 makes this a command that defines the columns rather than one that
// lists parts. The constant columns ('N' and the casts of 0) are there so that the result has
// fields of those names and types. The inner join to PEC_ITEM_REVENDA drops parts without a
// dealership row and, unless a condition limits PIR.REVENDA, repeats a part for each dealership.
// ITEM_PUB_REFERENCIADO takes the lowest-numbered alternative: with alternatives 40 and 25 it
// shows the public code of 25.
QString SqlSelPeca() {
  return QStringLiteral("select ") + QLatin1String(kColunasSelPeca) +
         QStringLiteral(
             ", PIE.ITEM_RECON, cast(0 as numeric(5,2)) as MVA, "
             "(select first 1 ALT.ITEM_ESTOQUE_PUB from PEC_ITEM_ESTOQUE ALT where ALT.EMPRESA = PIE.EMPRESA and "
             "ALT.ITEM_ESTOQUE = (select min(PIA.ITEM_ESTOQUE_REFERENCIADO) from PEC_ITEM_ALTERNATIVO PIA where "
             "PIA.EMPRESA = PIE.EMPRESA and PIA.ITEM_ESTOQUE = PIE.ITEM_ESTOQUE)) as ITEM_PUB_REFERENCIADO, "
             "PIE.PCT_PIS_IMPORTA, PIR.CODIGO_ITEM_PELVAR, "
             // The client's picker list has persistent fields of these too (TdmGeralBD).
             "'N' as TEM_PROMOCAO, cast(0 as double precision) as DISPONIVEL, "
             "cast(0 as double precision) as PRECO_ACRESCIMO_PARTILHA, cast(0 as double precision) as "
             "QTD_PERTENCE_TERCEIROS, cast(0 as double precision) as QTD_CLIENTE_CWS, cast(0 as double precision) as "
             "QTD_ESTOQUE_PADRAO, case when PIE.DRT_MBB = 'S' then 'Sim' else 'Não' end as DRT_MBB, PIE.SITUACAO, "
             "PIE.ORIGEM_PECA "
             "from PEC_ITEM_ESTOQUE PIE "
             "left join PEC_GRUPO_DESCONTO PGD on PGD.EMPRESA = PIE.EMPRESA and PGD.GRUPO_DESCONTO = "
             "PIE.GRUPO_DESCONTO "
             "left join PEC_GRUPO PGR on PGR.EMPRESA = PIE.EMPRESA and PGR.MARCA = PIE.MARCA and PGR.GRUPO = "
             "PIE.GRUPO "
             "join PEC_ITEM_REVENDA PIR on PIR.EMPRESA = PIE.EMPRESA and PIR.ITEM_ESTOQUE = PIE.ITEM_ESTOQUE "
             "where PIE.ITEM_ESTOQUE = -1");
}

// Shares the column list with the other picker command but does not join PEC_ITEM_REVENDA, so its
// rows do not depend on a dealership. Both joins here are left joins: a part without a discount
// group or group row still appears, with those columns null.
QString SqlSelPeca2() {
  return QStringLiteral("select ") + QLatin1String(kColunasSelPeca) +
         QStringLiteral(
             ", cast(0 as numeric(5,2)) as MVA, "
             "(select first 1 ALT.ITEM_ESTOQUE_PUB from PEC_ITEM_ESTOQUE ALT where ALT.EMPRESA = PIE.EMPRESA and "
             "ALT.ITEM_ESTOQUE = (select min(PIA.ITEM_ESTOQUE_REFERENCIADO) from PEC_ITEM_ALTERNATIVO PIA where "
             "PIA.EMPRESA = PIE.EMPRESA and PIA.ITEM_ESTOQUE = PIE.ITEM_ESTOQUE)) as ITEM_PUB_REFERENCIADO "
             "from PEC_ITEM_ESTOQUE PIE "
             "left join PEC_GRUPO_DESCONTO PGD on PGD.EMPRESA = PIE.EMPRESA and PGD.GRUPO_DESCONTO = "
             "PIE.GRUPO_DESCONTO "
             "left join PEC_GRUPO PGR on PGR.EMPRESA = PIE.EMPRESA and PGR.MARCA = PIE.MARCA and PGR.GRUPO = "
             "PIE.GRUPO "
             "where PIE.ITEM_ESTOQUE = -1");
}

}  // namespace

TdmGeralBDServer::TdmGeralBDServer(TComponent* AOwner) : TComponent(AOwner) {
  SetName(QStringLiteral("dmGeralBDServer"));
  // The first instance becomes the shared one; a later instance leaves the pointer alone.
  if (!dmGeralBDServer) dmGeralBDServer = this;
  // The components must exist before DataModuleCreate, because that call binds the datasets this
  // module owns at that moment.
  CriaComponentes();
  DataModuleCreate(this);
}

TdmGeralBDServer::~TdmGeralBDServer() {
  // Clears the shared pointer when it refers to this object, so destroying a second instance does
  // not unset the first.
  if (dmGeralBDServer == this) dmGeralBDServer = nullptr;
}

// Builds a dataset and its provider as a pair, both owned by this module. An empty command leaves
// the text to be set later. An empty key list means that no field flags are set and that updates
// compare the whole row.
TSQLDataSet* TdmGeralBDServer::CriaSds(const QString& nome, const QString& comando, const QStringList& chaves) {
  auto* ds = new TSQLDataSet(this);
  ds->SetName(nome);
  if (!comando.isEmpty()) ds->SetCommandText(comando);
  if (!chaves.isEmpty()) {
    // Every field is written; the key fields that the command returns find the row.
    ds->AfterOpen = [chaves](TDataSet& d) {
      // The flags are set after each open because they belong to the fields of the opened result.
      // Plain fields get pfInUpdate alone, which keeps them out of the where clause; the second
      // loop then adds the where and key flags to the key fields, so the two loops cannot be
      // swapped.
      for (TField* f : d.Fields()) f->SetProviderFlags(pfInUpdate);
      for (const QString& c : chaves)
        if (TField* f = d.FindField(c)) f->SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
    };
  }
  // The provider name swaps the three-letter prefix: sdsRevenda gives dspRevenda. Client datasets
  // find their provider by this name, so every name passed in has to begin with a prefix of three
  // letters.
  QString nomeDsp = nome;
  nomeDsp.replace(0, 3, QStringLiteral("dsp"));
  auto* dsp = new TDataSetProvider(this);
  dsp->SetName(nomeDsp);
  dsp->SetDataSet(ds);
  // Lets a client dataset send its own command text in place of the one set here, which the
  // commands that select on -1 and the datasets without a command depend on.
  dsp->SetOptions(poAllowCommandText);
  // With keys, an update finds its row by the key fields alone; without them it compares the old
  // values of the row.
  dsp->SetUpdateMode(chaves.isEmpty() ? upWhereAll : upWhereKeyOnly);
  return ds;
}

void TdmGeralBDServer::CriaComponentes() {
  // These lists must identify exactly one row of their table. With too few fields, an update by
  // key would match several rows.
  const QStringList chavePeca{QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("ITEM_ESTOQUE")};
  const QStringList chaveMensagem{QStringLiteral("DTA_MENSAGEM"), QStringLiteral("USUARIO_ORIGEM"),
                                  QStringLiteral("USUARIO_DESTINO")};
  const QStringList chaveObjetivo{QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("DEPARTAMENTO"),
                                  QStringLiteral("ANO_MES")};
  // DISPONIVEL is here the same column as QTD_CONTABIL under a second name, not a computed
  // availability.
  CriaSds(QStringLiteral("sdsRevenda"),
          QStringLiteral("select EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, QTD_PEDIDA, DEMANDA_MEDIA, QTD_CONTABIL "
                         "DISPONIVEL from PEC_ITEM_REVENDA where EMPRESA = :Empresa and ITEM_ESTOQUE = :Item_Estoque "
                         "order by REVENDA"),
          chavePeca);
  CriaSds(QStringLiteral("sdsDetPeca"),
          QStringLiteral("select * from PEC_ITEM_REVENDA where EMPRESA = :Empresa and REVENDA = :Revenda and "
                         "ITEM_ESTOQUE = :Item_Estoque"),
          chavePeca);
  // The left join to PEC_ITEM_REVENDA yields an alternative once for each dealership that has a
  // row for it, and once with a null REVENDA when none has. The price and public code are those of
  // the referenced part, not of the part asked for.
  CriaSds(QStringLiteral("sdsAlternativa"),
          QStringLiteral("select PIA.EMPRESA, PIA.ITEM_ESTOQUE, PIA.ITEM_ESTOQUE_REFERENCIADO, PIA.COD_REFERENCIA_MBB, "
                         "PIE.ITEM_ESTOQUE_PUB, PIE.PRECO_PUBLICO_ATUAL as PRECO, PIE.PRECO_ALTERNATIVO, PIR.REVENDA "
                         "from PEC_ITEM_ALTERNATIVO PIA "
                         "join PEC_ITEM_ESTOQUE PIE on PIE.EMPRESA = PIA.EMPRESA and PIE.ITEM_ESTOQUE = "
                         "PIA.ITEM_ESTOQUE_REFERENCIADO "
                         "left join PEC_ITEM_REVENDA PIR on PIR.EMPRESA = PIA.EMPRESA and PIR.ITEM_ESTOQUE = "
                         "PIA.ITEM_ESTOQUE_REFERENCIADO "
                         "where PIA.EMPRESA = :Empresa and PIA.ITEM_ESTOQUE = :Item_Estoque"),
          {});
  CriaSds(QStringLiteral("sdsSelPeca"), SqlSelPeca(), {});
  CriaSds(QStringLiteral("sdsSelPeca2"), SqlSelPeca2(), {});
  // Lists the parts of one kit by public code. PEC_ITEM_RELACAO is joined by a left join, so a
  // part without a relation stays in the list and one with several relations appears once for
  // each.
  CriaSds(QStringLiteral("sdsKitCon"),
          QStringLiteral("select PIR.EMPRESA, PIR.ITEM_PUBLICO, PK.KIT as PK_KIT, PK.EMPRESA as PK_EMPRESA, "
                         "PK.ITEM_ESTOQUE as PK_ITEM_ESTOQUE, PK.QUANTIDADE, PIE.ITEM_ESTOQUE as IE_ITEM_ESTOQUE, "
                         "PIE.ITEM_ESTOQUE_PUB, PIE.PRECO_PUBLICO_ATUAL as PRECO "
                         "from PEC_PECAS_KIT PK "
                         "join PEC_ITEM_ESTOQUE PIE on PIE.EMPRESA = PK.EMPRESA and PIE.ITEM_ESTOQUE = PK.ITEM_ESTOQUE "
                         "left join PEC_ITEM_RELACAO PIR on PIR.EMPRESA = PK.EMPRESA and PIR.ITEM_ESTOQUE = "
                         "PK.ITEM_ESTOQUE "
                         "where PK.EMPRESA = :Empresa and PK.KIT = :Kit order by PIE.ITEM_ESTOQUE_PUB"),
          {});
  // Received and sent messages come from the same table with the same key; they differ in whether
  // :Usuario is compared with the recipient or with the sender.
  CriaSds(QStringLiteral("sdsMensagemRec"),
          QStringLiteral("select * from GER_MENSAGEM where DTA_MENSAGEM >= :DataIni and USUARIO_DESTINO = :Usuario"),
          chaveMensagem);
  CriaSds(QStringLiteral("sdsMensagemEnv"),
          QStringLiteral("select * from GER_MENSAGEM where DTA_MENSAGEM >= :DataIni and USUARIO_ORIGEM = :Usuario"),
          chaveMensagem);
  CriaSds(QStringLiteral("sdsMensagemRec2"),
          QStringLiteral("select * from GER_MENSAGEM where DTA_MENSAGEM is null and USUARIO_ORIGEM = -1 and "
                         "USUARIO_DESTINO = -1"),
          {});
  CriaSds(QStringLiteral("sdsObjetivoDepartamento"),
          QStringLiteral("select * from GER_OBJETIVO_DEPARTAMENTO where EMPRESA = -1"), chaveObjetivo);
  CriaSds(QStringLiteral("sdsCustoRentabilidade"),
          QStringLiteral("select * from GER_CUSTO_RENTABILIDADE where EMPRESA = -1"), chaveObjetivo);
  // LOTE_ECONOMICO completes the key, since this table can hold several rows for one department
  // and month that differ by lot.
  CriaSds(QStringLiteral("sdsCustoRentabilidadeLote"),
          QStringLiteral("select * from GER_CUSTO_RENTABILIDADE_LOTE where EMPRESA = -1"),
          chaveObjetivo + QStringList{QStringLiteral("LOTE_ECONOMICO")});
  // These two start without a command, so a text has to be supplied before they are opened.
  CriaSds(QStringLiteral("sdsItensPromo"), QString(), {});
  CriaSds(QStringLiteral("sdsAux"), QString(), {});
  // The two query datasets are made directly instead of through CriaSds, so they get no provider
  // and clients cannot reach them.
  sdsConsultaLoc = new TSQLDataSet(this);
  sdsConsultaLoc->SetName(QStringLiteral("sdsConsultaLoc"));
  sdsConsultaLoc1 = new TSQLDataSet(this);
  sdsConsultaLoc1->SetName(QStringLiteral("sdsConsultaLoc1"));
}

void TdmGeralBDServer::DataModuleCreate(TComponent* /*Sender*/) { SetaConexao(); }

void TdmGeralBDServer::SetaConexao() {
  // The rule object is created first because the binding takes a reference to it, and the member
  // keeps it alive afterwards. Without a connection module or application object the binding
  // receives a null connection, an empty database kind and dealership 0.
  FRegra = std::make_unique<TRegraAberturaPadrao>(ConfiguracaoRegraAbertura(QStringLiteral("TdmGeralBDServer")));
  TSQLConnection* con = dmConexao ? dmConexao->SQLConnection : nullptr;
  const QString banco = Aplicacao ? Aplicacao->BancoDados() : QString();
  const int revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  VinculaDataSetsModulo(*this, *FRegra, con, banco, revenda);
}

void TdmGeralBDServer::sdsPadraoBeforeOpen(TDataSet& DataSet) {
  if (FRegra) FRegra->sdsPadraoBeforeOpen(DataSet);
}

void TdmGeralBDServer::FechaSds(const QString& pNomeSds) {
  // A name that matches no SQL dataset of this module is ignored.
  if (auto* ds = FindComponentAs<TSQLDataSet>(pNomeSds)) ds->Close();
}

int TdmGeralBDServer::ShowModalQuarn() { return Aplicacao ? Aplicacao->SolicitaFormularioWeb(*this) : 0; }

TSQLDataSet& TdmGeralBDServer::Abre(TSQLDataSet& ds, const QString& sql, const QVariantList& valores) {
  ds.Close();
  // The connection is assigned for each query, so the current one is used even if it did not exist
  // when the module was created.
  ds.SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
  ds.SetCommandText(sql);
  // Values go in by position, not by name: with :Empresa, :Revenda, :Item the list {1, 2, 345}
  // must come in that order. The loop stops at the shorter of the two lists.
  for (int i = 0; i < valores.size() && i < ds.ParamCount(); ++i) ds.Params()[i].SetValue(valores[i]);
  ds.Open();
  return ds;
}

void TdmGeralBDServer::RetornaPercAcrePartilha(int pCFOP, const QString& pUFCliente, double& pPercAcrescimoPartilha) {
  TSQLDataSet& q = Abre(
      *sdsConsultaLoc,
      QStringLiteral("select CUF.UF, CUF.ALIQ_ICMS_UF_DESTINO, CUF.ALIQ_ICMS_UF_ENVOLVI, CUF.PER_ACRESCIMO_PARTILHA "
                     "from FAT_CFOP_UF CUF "
                     "join FAT_CODFISCAL_OPERACAO FCO on FCO.EMPRESA = CUF.EMPRESA and FCO.REVENDA = CUF.REVENDA and "
                     "FCO.CODFISCAL_OPERACAO = CUF.CODFISCAL_OPERACAO "
                     "join GER_REVENDA GRE on GRE.EMPRESA = CUF.EMPRESA and GRE.REVENDA = CUF.REVENDA "
                     "where CUF.EMPRESA = :Empresa and CUF.REVENDA = :Revenda and CUF.CODFISCAL_OPERACAO = :Cfop and "
                     "CUF.ALIQ_ICMS_UF_DESTINO <> CUF.ALIQ_ICMS_UF_ENVOLVI and GRE.USAR_PER_ACRESCIMO_PARTILHA = 'S'"),
      {Aplicacao->Empresa(), Aplicacao->Revenda(), pCFOP});
  // The customer's state and the positive rates are tested here, row by row, not in the query.
  // When no row passes, the output argument is not touched, so the caller has to set it
  // beforehand.
  for (q.First(); !q.Eof(); q.Next()) {
    if (q.FieldByName(QStringLiteral("UF"))->AsString() == pUFCliente &&
        q.FieldByName(QStringLiteral("ALIQ_ICMS_UF_DESTINO"))->AsFloat() > 0 &&
        q.FieldByName(QStringLiteral("ALIQ_ICMS_UF_ENVOLVI"))->AsFloat() > 0) {
      pPercAcrescimoPartilha = q.FieldByName(QStringLiteral("PER_ACRESCIMO_PARTILHA"))->AsFloat();
      break;
    }
  }
  q.Close();
}

void TdmGeralBDServer::AtualizaSelPeca(double& pGiroIdeal, double& pPrecoReal, double& pPrecoCusto, double& pDisponivel,
                                       int& pPrazoEntrega, QString& pClABC123, QString& pTemPromocao, int pItemEstoque,
                                       int pItemEstoqueSubstituto, bool pPreco, const QString& pValorizacao,
                                       const QString& pPromocoes, double pPctPolitica1Gar, double pPctPolitica2Gar,
                                       double pPctPolitica3Gar, double pPctPolitica4Gar, double pValPreco,
                                       bool pUtilizaPoliticaItem, int pDepartamento, double dLcPctPoliticaOrigem) {
  const int empresa = Aplicacao->Empresa();
  const int revenda = Aplicacao->Revenda();
  // These four outputs are reset on every call. The real price, cost and available quantity are
  // not, so with pPreco they return as the caller passed them.
  pGiroIdeal = 0;
  pPrazoEntrega = 0;
  pClABC123.clear();
  pTemPromocao = QStringLiteral("N");

  // 1. Class, ideal turnover and delivery days (of the substitute when there is one).
  QString classeABC;
  // An item number of 0 or less skips the lookup and leaves the class empty, which also rules out
  // the department policy in step 2.
  if (pItemEstoque > 0) {
    const int item = pItemEstoqueSubstituto > 0 ? pItemEstoqueSubstituto : pItemEstoque;
    TSQLDataSet& q =
        Abre(*sdsConsultaLoc,
             QStringLiteral("select CLASS_ABC, CLASS_XYZ from PEC_ITEM_REVENDA where EMPRESA = :Empresa and "
                            "REVENDA = :Revenda and ITEM_ESTOQUE = :Item"),
             {empresa, revenda, item});
    if (!q.IsEmpty()) {
      classeABC = q.FieldByName(QStringLiteral("CLASS_ABC"))->AsString();
      const QString classeXYZ = q.FieldByName(QStringLiteral("CLASS_XYZ"))->AsString();
      pClABC123 = classeABC + classeXYZ;
      // Uses the second query dataset because q is still open on the first. The model row is found
      // by both class letters, for example "A" and "X", which the caller receives joined as "AX".
      TSQLDataSet& m = Abre(*sdsConsultaLoc1,
                            QStringLiteral("select GIRO_IDEAL, PRAZO_ENTREGA from PEC_MODELO_REPOSICAO where EMPRESA = "
                                           ":Empresa and CLASS_ABC = :Abc and CLASS_XYZ = :Xyz"),
                            {empresa, classeABC, classeXYZ});
      if (!m.IsEmpty()) {
        pGiroIdeal = m.FieldByName(QStringLiteral("GIRO_IDEAL"))->AsFloat();
        pPrazoEntrega = m.FieldByName(QStringLiteral("PRAZO_ENTREGA"))->AsInteger();
      }
      m.Close();
    }
    q.Close();
  }
  if (pPreco) return;

  // 2. Real price and the price policy.
  pPrecoReal = Arredonda2(pValPreco);
  bool usaPolitica = Aplicacao->Usa_Politica_Preco();
  // The parameter of the dealership is read when the application-wide switch is off; either one
  // being on is enough to apply a policy.
  if (!usaPolitica) {
    TSQLDataSet& q =
        Abre(*sdsConsultaLoc,
             QStringLiteral("select UTILIZA_POLT_DEPTO_ABC from PEC_PARAMETRO where EMPRESA = :Empresa and "
                            "REVENDA = :Revenda"),
             {empresa, revenda});
    usaPolitica = !q.IsEmpty() && q.Fields()[0]->AsString() == QLatin1String("S");
    q.Close();
  }
  if (usaPolitica) {
    double politicaDepto = 0;
    // The class comes from step 1, so with a substitute part the department policy follows the
    // substitute's class, while promotions, stock and cost below use pItemEstoque.
    if (pUtilizaPoliticaItem && !classeABC.isEmpty()) {
      // A failed read is logged and counts as no department policy, so the price calculation goes
      // on with the next source instead of stopping.
      try {
        TSQLDataSet& q = Abre(*sdsConsultaLoc,
                              QStringLiteral("select POLITICA from PEC_POLT_DEPTO_ABC where EMPRESA = :Empresa and "
                                             "REVENDA = :Revenda and DEPTO = :Depto and CURVA = :Curva and "
                                             "VALORIZACAO = :Valorizacao"),
                              {empresa, revenda, pDepartamento, classeABC, pValorizacao});
        if (!q.IsEmpty()) politicaDepto = q.Fields()[0]->AsFloat();
        q.Close();
      } catch (const std::exception& e) {
        qCInfo(lcGeralBDServer) << "Política do departamento não lida:" << e.what();
        politicaDepto = 0;
      }
    }
    const int atual = Aplicacao->Politica_Atual();
    // Both branches take the first source that applies: origin percentage, department policy, then
    // the current policy 1 to 4. For "G" the surcharge is rounded before it is added: 10.05 at 5 %
    // gives 0.5025, added as 0.50, so 10.55. The other branch adds it unrounded, giving 10.5525.
    if (pValorizacao == QLatin1String("G")) {
      const double pcts[] = {pPctPolitica1Gar, pPctPolitica2Gar, pPctPolitica3Gar, pPctPolitica4Gar};
      // -1 stands for no origin percentage. A value of 0 counts as given: it leaves the price
      // unchanged and still keeps the later sources from applying.
      if (dLcPctPoliticaOrigem > -1)
        pPrecoReal += Arredonda2(pPrecoReal * dLcPctPoliticaOrigem / 100.0);
      else if (politicaDepto != 0)
        pPrecoReal += Arredonda2(pPrecoReal * politicaDepto / 100.0);
      else if (atual >= 1 && atual <= 4 && pcts[atual - 1] != 0)
        pPrecoReal += Arredonda2(pPrecoReal * pcts[atual - 1] / 100.0);
    } else {
      if (dLcPctPoliticaOrigem > -1) {
        pPrecoReal += pPrecoReal * dLcPctPoliticaOrigem / 100.0;
      } else if (politicaDepto != 0) {
        pPrecoReal += pPrecoReal * politicaDepto / 100.0;
      } else if (atual >= 1 && atual <= 4) {
        // These policies are fractions, not percentages, hence no division by 100: 0.05 turns 100
        // into 105. Policy numbers start at 1 and the array at 0.
        const double fracoes[] = {Aplicacao->Politica_1(), Aplicacao->Politica_2(), Aplicacao->Politica_3(),
                                  Aplicacao->Politica_4()};
        pPrecoReal += pPrecoReal * fracoes[atual - 1];
      }
    }
  }

  // 3. Promotions, in the order given.
  for (const QString& linha : pPromocoes.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    // Each line holds one promotion code; trimming also removes a carriage return left by the
    // split at line feeds.
    bool ok = false;
    const int promocao = linha.trimmed().toInt(&ok);
    if (!ok) continue;  // codes are whole numbers
    TSQLDataSet& q = Abre(*sdsConsultaLoc,
                          QStringLiteral("select PRECO_PROMOCAO from PEC_ITEM_PROMOCAO where EMPRESA = :Empresa and "
                                         "REVENDA = :Revenda and PROMOCAO = :Promocao and ITEM_ESTOQUE = :Item"),
                          {empresa, revenda, promocao, pItemEstoque});
    // The result is kept in a variable so that the query can be closed before the loop ends. The
    // first promotion that contains the part wins.
    const bool achou = !q.IsEmpty();
    if (achou) {
      // The promotion price replaces the price and its policy surcharge; nothing is added to it. A
      // promotion price of 0 still marks the part with "S" and then goes on to step 4.
      pPrecoReal = q.Fields()[0]->AsFloat();
      pTemPromocao = QStringLiteral("S");
    }
    q.Close();
    if (achou) break;
  }

  // 4. No price: the average stock value, except in the menus that price at zero.
  const int menu = Aplicacao->UltimoMenuChamado();
  // Prices below a tenth of a cent count as no price, which avoids comparing a floating-point
  // value with exactly 0.
  if (pPrecoReal < 0.001 && menu != 83100 && menu != 81000) {
    TSQLDataSet& q =
        Abre(*sdsConsultaLoc,
             QStringLiteral("select VAL_ESTOQUE, QTD_CONTABIL from PEC_ITEM_REVENDA where EMPRESA = :Empresa "
                            "and REVENDA = :Revenda and ITEM_ESTOQUE = :Item"),
             {empresa, revenda, pItemEstoque});
    // A positive quantity is required for the division; otherwise the price stays as it was. A
    // stock value of 250 for 20 pieces gives 12.5, and the quotient is not rounded.
    if (!q.IsEmpty() && q.FieldByName(QStringLiteral("QTD_CONTABIL"))->AsFloat() > 0)
      pPrecoReal = q.FieldByName(QStringLiteral("VAL_ESTOQUE"))->AsFloat() /
                   q.FieldByName(QStringLiteral("QTD_CONTABIL"))->AsFloat();
    q.Close();
  }

  // 5. Availability and cost price.
  const bool oficina = menu == 70200 || menu == 70730 || menu == 70780;
  // The area decides which availability is asked for: "OFICINA" in the three menus tested above,
  // "BALCAO" in the others. Without the general server module, quantity and cost are 0.
  pDisponivel = dmGeralServer ? dmGeralServer->MovimentaItem(
                                    dmConexao ? dmConexao->SQLConnection : nullptr, empresa, revenda, pItemEstoque,
                                    QStringLiteral("DISPONIVEL"),
                                    oficina ? QStringLiteral("OFICINA") : QStringLiteral("BALCAO"), 0, true)
                              : 0;
  pPrecoCusto = dmGeralServer ? dmGeralServer->CalculaPrecoCusto(empresa, revenda, pItemEstoque, QString(), 0) : 0;
}
