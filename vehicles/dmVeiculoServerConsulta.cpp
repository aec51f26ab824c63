// Server operations of the vehicle module that list vehicles for a screen: the stock and cost
// consultation and the vehicle search. The calling screen composes the selections; the lookups
// made here bind every value.
#include <QVariantList>
#include <cmath>
#include <memory>

#include "core/Aplicacao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SQLDataSet.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "util/MessageCallback.h"
#include "util/MontaSQL.h"
#include "util/QelUtils.h"
#include "vehicles/dmVeiculoCompartilhadoServer.h"
#include "vehicles/dmVeiculoServer.h"

namespace {

// Values are bound by position, not by name, so the list must follow the order of the statement's
// parameters. The close comes first because the command text is being replaced, which also means
// that opening a new lookup on the same dataset drops the rows of the previous one. The dataset is
// left open on return; the caller reads what it needs and closes it.
void AbreConsultaVeiculos(TSQLDataSet& ds, const QString& sql, const QVariantList& valores) {
  ds.Close();
  ds.SetCommandText(sql);
  for (int i = 0; i < ds.Params().Count() && i < valores.size(); ++i) ds.Params()[i].SetValue(valores[i]);
  ds.Open();
}

// Gives access to the shared calculation module, or raises when the global pointer is not set, so
// callers can use the reference without a check of their own. Both operations call it before
// opening the caller's selection, and the parameter cache goes through it too.
TdmVeiculoCompartilhadoServer& CalculosConsultaVeiculos() {
  if (!dmVeiculoCompartilhadoServer)
    throw Exception(QStringLiteral("Os cálculos de veículos não foram iniciados."));
  return *dmVeiculoCompartilhadoServer;
}

// Lines 1 to 5 of a filter list (a list of fewer lines raises), with whether any is filled.
struct TLinhasFiltroConsulta {
  QStringList Linhas;
  bool Vazio = true;
};

// Blank lines are kept in place rather than dropped, because the photo filter relies on the
// position of a line. With the lines "A12", "", "B07", "", "" the list holds those five entries
// and Vazio becomes false; five blank lines leave Vazio true. Lines after the fifth are ignored.
TLinhasFiltroConsulta LeLinhasFiltroConsulta(const QString& texto) {
  TStringList lista;
  lista.SetText(texto);
  TLinhasFiltroConsulta r;
  for (int i = 0; i < 5; ++i) {
    r.Linhas << lista[i];
    if (!lista[i].isEmpty()) r.Vazio = false;
  }
  return r;
}

// Drops the blank lines and keeps the order of the rest, so that one placeholder is made for each
// real code: "A12", "", "B07", "", "" gives A12 and B07.
QStringList CodigosPreenchidosConsulta(const TLinhasFiltroConsulta& f) {
  QStringList codigos;
  for (const QString& l : f.Linhas)
    if (!l.isEmpty()) codigos << l;
  return codigos;
}

// Whether one of the options the statement finds (company, key and model bound first, then the
// codes) has its public code among the filled lines.
bool PassaOpcionaisConsulta(TSQLDataSet& ds, const QString& sqlOpcionais, const QVariantList& chave,
                            const TLinhasFiltroConsulta& filtro) {
  // An empty filter lets the vehicle through without a query. The early return is also needed for
  // the SQL: with no codes the text below would end in "in ()", which is not a valid condition.
  if (filtro.Vazio) return true;
  const QStringList codigos = CodigosPreenchidosConsulta(filtro);
  // The condition is appended as text, so the statement handed in must end inside its where
  // clause. For the codes A12 and B07 the result is " and VOM.OPCIONAL_PUB in (:Cod0, :Cod1)",
  // with the values being the key followed by A12 and B07. The placeholders and the values are
  // added in the same loop, which keeps their positions aligned.
  QString sql = sqlOpcionais + QStringLiteral(" and VOM.OPCIONAL_PUB in (");
  QVariantList valores = chave;
  for (int i = 0; i < codigos.size(); ++i) {
    sql += (i ? QStringLiteral(", :Cod%1") : QStringLiteral(":Cod%1")).arg(i);
    valores << codigos[i];
  }
  sql += u')';
  AbreConsultaVeiculos(ds, sql, valores);
  // The answer is taken before the close, since the dataset can no longer tell whether rows were
  // found once it is closed.
  const bool passa = !ds.IsEmpty();
  ds.Close();
  return passa;
}

// Asks just whether a row exists: "first 1" stops at one row and the selected 1 is a constant.
// :Modelo stands in the join and so comes before :Chassi in the text, which is why the key is
// passed as model, then chassis. It ends in a where clause so that the list of codes can be
// appended.
const QString kOpcionaisFichaConsulta = QStringLiteral(
    "select first 1 1 from OFI_FICHA_OPCIONAL FOP join OFI_FICHA_SEGUIMENTO FSE on FSE.EMPRESA = FOP.EMPRESA and "
    "FSE.CHASSI = FOP.CHASSI join VEI_OPCIONAL_MODELO VOM on VOM.EMPRESA = FOP.EMPRESA and VOM.MODELO = :Modelo and "
    "VOM.OPCIONAL = FOP.OPCIONAL where FOP.CHASSI = :Chassi");

// Reads the model and chassis from the current row of the selection, so that dataset must be open
// and positioned on the vehicle being tested. The lookup runs on a different dataset and leaves
// that position alone.
bool PassaOpcionaisFichaConsulta(TSQLDataSet& ds, TDataSet& origem, const TLinhasFiltroConsulta& filtro) {
  if (filtro.Vazio) return true;
  return PassaOpcionaisConsulta(ds, kOpcionaisFichaConsulta,
                                {origem.FieldByName(QStringLiteral("MODELO"))->AsString(),
                                 origem.FieldByName(QStringLiteral("CHASSI"))->AsString()},
                                filtro);
}

// The vehicle parameters of the last company and origin dealership loaded.
struct TParametroConsultaVeiculo {
  // Tells a first load from a real pair: without it, a first request for company 0 and dealership
  // 0 would match the initial values and return with nothing loaded.
  bool Carregado = false;
  int Empresa = 0, Revenda = 0;
  QString ImprimeValorOpcionais, ValVeiculoCR, ConcederDescBonus;

  // Keeps one pair at a time, so neighbouring vehicles of the same company and origin dealership
  // share one load, while a selection that alternates between two pairs reloads at each change.
  // The texts are copied out of the library's dataset, and so the rows can use them without going
  // back to it.
  void Carrega(int empresa, int revenda) {
    if (Carregado && empresa == Empresa && revenda == Revenda) return;
    TdmVeiculoCompartilhadoServer& calc = CalculosConsultaVeiculos();
    calc.LerParametro(empresa, revenda);
    // Gives an empty text when the parameter dataset is absent, closed or empty, or has no such
    // column. An empty text matches none of the values compared later ("S", "1", "2"), so a
    // missing parameter behaves like an option that is switched off.
    auto texto = [&calc](const char* campo) {
      TField* f = calc.cdsParametro && calc.cdsParametro->Active()
                      ? calc.cdsParametro->FindField(QLatin1String(campo))
                      : nullptr;
      return f && !calc.cdsParametro->IsEmpty() ? f->AsString() : QString();
    };
    ImprimeValorOpcionais = texto("IMPRIME_VALOR_OPCIONAIS_REL");
    ValVeiculoCR = texto("VAL_VEICULO_C_R");
    ConcederDescBonus = texto("CONCEDER_DESC_BONUS");
    // The flag and the pair are stored after the reads. If LerParametro raises, the previous pair
    // and its texts stay together and a later call for the new pair tries again.
    Carregado = true;
    Empresa = empresa;
    Revenda = revenda;
  }
};

// Shorthand for reaching a field by name. Callers use the returned pointer without a null check,
// so the names given must exist in the dataset they are looked up in.
TField* CampoConsulta(TDataSet& ds, const char* nome) { return ds.FieldByName(QLatin1String(nome)); }

// Passes the value through unconverted, so a null in the source reaches the target as that same
// value. The variants below convert on the way and are used where the target should get a number,
// a text or a particular treatment of missing dates.
void CopiaCamposConsulta(TDataSet& destino, TDataSet& origem, std::initializer_list<const char*> nomes) {
  for (const char* n : nomes) CampoConsulta(destino, n)->SetValue(CampoConsulta(origem, n)->Value());
}
// Goes through a floating-point number, so the target receives a number even where the source is
// null, unlike the plain copy above.
void CopiaNumerosConsulta(TDataSet& destino, TDataSet& origem, std::initializer_list<const char*> nomes) {
  for (const char* n : nomes) CampoConsulta(destino, n)->SetAsFloat(CampoConsulta(origem, n)->AsFloat());
}
void CopiaTextosConsulta(TDataSet& destino, TDataSet& origem, std::initializer_list<const char*> nomes) {
  for (const char* n : nomes) CampoConsulta(destino, n)->SetAsString(CampoConsulta(origem, n)->AsString());
}
// A null date becomes the zero date-time.
void CopiaDatasZeroConsulta(TDataSet& destino, TDataSet& origem, std::initializer_list<const char*> nomes) {
  for (const char* n : nomes) {
    TField* o = CampoConsulta(origem, n);
    CampoConsulta(destino, n)->SetAsDateTime(o->IsNull() ? TDateTime(0) : o->AsDateTime());
  }
}
// Keeps a missing date missing. It serves the columns where the absence has a meaning of its own,
// such as DATA_VENDA for a vehicle not yet sold; the zero date-time of the other variant would
// look like a filled value.
void CopiaDatasNulasConsulta(TDataSet& destino, TDataSet& origem, std::initializer_list<const char*> nomes) {
  for (const char* n : nomes) {
    TField* o = CampoConsulta(origem, n);
    if (o->IsNull())
      CampoConsulta(destino, n)->Clear();
    else
      CampoConsulta(destino, n)->SetAsDateTime(o->AsDateTime());
  }
}
void AnulaCamposConsulta(TDataSet& destino, std::initializer_list<const char*> nomes) {
  for (const char* n : nomes) CampoConsulta(destino, n)->Clear();
}
void ZeraCamposConsulta(TDataSet& destino, std::initializer_list<const char*> nomes) {
  for (const char* n : nomes) CampoConsulta(destino, n)->SetAsFloat(0);
}
double NumeroConsulta(TDataSet& ds, const char* nome) { return CampoConsulta(ds, nome)->AsFloat(); }

// The current moment the expiry of reservations takes: the server's clock with the configured
// hour difference, on the session's processing date, as text.
QString MomentoReservasConsulta() {
  // Without an application object the local clock is used as it is, with no hour difference and no
  // processing date applied.
  return Aplicacao ? DateTimeToStr(Aplicacao->DataHora(false, true)) : DateTimeToStr(Now());
}

// The null check prevents a missing date from being formatted as a date; the text is simply empty.
QString TextoDataConsulta(TField* f) { return f->IsNull() ? QString() : DateToStr(f->AsDateTime()); }

// The customer's name, the salesperson's name and user, and that user's name (the login when
// PeloLogin), each when its inputs are present; a lookup that finds nothing leaves its fields.
void NomesReservaConsulta(TSQLDataSet& ds, TDataSet& destino, const QVariant& cliente, const QVariant& empresaVend,
                          const QVariant& revendaVend, const QVariant& vendedor, bool PeloLogin, bool usuarioNuloZero) {
  // An absent customer skips the query altogether. A caller that wants the lookup made regardless
  // has to pass a real value, as the stock part of the search does with 0.
  if (cliente.isValid() && !cliente.isNull()) {
    AbreConsultaVeiculos(ds, QStringLiteral("select NOME from FAT_CLIENTE where CLIENTE = :Cliente"), {cliente});
    if (!ds.IsEmpty()) CampoConsulta(destino, "NOME_CLIENTE_RESERVA")->SetValue(ds.Fields()[0]->Value());
    ds.Close();
  }
  // Covers both an invalid variant and a valid one holding null. The salesperson is looked up with
  // three values, company, dealership and code, so one missing value skips that query, and
  // USUARIO_RESERVA is then not touched here.
  auto presente = [](const QVariant& v) { return v.isValid() && !v.isNull(); };
  if (presente(vendedor) && presente(empresaVend) && presente(revendaVend)) {
    AbreConsultaVeiculos(ds,
                         QStringLiteral("select NOME, USUARIO from FAT_VENDEDOR where EMPRESA = :Empresa and REVENDA = "
                                        ":Revenda and VENDEDOR = :Vendedor"),
                         {empresaVend, revendaVend, vendedor});
    if (!ds.IsEmpty()) {
      CampoConsulta(destino, "NOME_VENDEDOR_RESERVA")->SetValue(ds.Fields()[0]->Value());
      // The user code comes from the second column of the same row, so it must be read before the
      // close. With usuarioNuloZero a salesperson without a user gets the integer read from the
      // null field; without it the column is cleared, and the user query further down is then
      // skipped.
      TField* usuario = ds.Fields()[1];
      if (usuario->IsNull() && !usuarioNuloZero)
        CampoConsulta(destino, "USUARIO_RESERVA")->Clear();
      else
        CampoConsulta(destino, "USUARIO_RESERVA")->SetAsInteger(usuario->AsInteger());
    }
    ds.Close();
  }
  // The user is read back from the target row, not from the lookup, which is already closed. A
  // code that was in the row before the call is therefore used as well. The row has to be in
  // insert or edit state for the whole method, so callers run it before Post.
  TField* usuario = CampoConsulta(destino, "USUARIO_RESERVA");
  if (!usuario->IsNull()) {
    AbreConsultaVeiculos(ds,
                         PeloLogin ? QStringLiteral("select LOGIN from GER_USUARIO where USUARIO = :Usuario")
                                   : QStringLiteral("select NOME from GER_USUARIO where USUARIO = :Usuario"),
                         {usuario->AsInteger()});
    if (!ds.IsEmpty()) CampoConsulta(destino, "NOME_USUARIO_RESERVA")->SetValue(ds.Fields()[0]->Value());
    ds.Close();
  }
}

QVariant ValorConsulta(TDataSet& ds, const char* nome) { return CampoConsulta(ds, nome)->Value(); }

// A range limit as the screen writes it, in the pt-BR form: "." groups thousands, "," decimals.
double LimiteFaixaBuscaVeiculos(const QString& texto) {
  // Grouping points are removed before the conversion, and the comma then acts as the decimal
  // separator: "45.900,50" becomes "45900,50" and then 45900.5. A point is never taken as a
  // decimal mark here, so "1.5" reads as 15. Callers test for an empty text first, so it does not
  // reach the conversion.
  const TFormatSettings pt = TFormatSettings::PtBr();
  QString t = texto;
  t.remove(pt.ThousandSeparator);
  return StrToFloat(t, pt);
}

}  // namespace

// ============================================================================================
// Stock and cost consultation
// ============================================================================================

void TdmVeiculoServer::ConsultaCustoVeiculo(const QString& pFiltro_Empresa, const QString& pSQL,
                                            const QString& plstLcOpcional, const QString& plstLcPacote,
                                            const QString& plstTipoFoto, const QString& pedtConMinimo,
                                            const QString& pedtConMaximo, bool pchkVeiculoSemFoto,
                                            bool pchkMostraDadosPedido, int pPar_Proposta, int pPar_Negociacao,
                                            TDataPacket& pcdsLocalCadastro, TDataPacket& pcdsLocalOpcionais) {
  // The incoming packets supply the columns, and rows already in them are kept, with the new ones
  // appended. The parameters are overwritten at the very end, so when something raises midway the
  // caller still holds the packets it passed in.
  TClientDataSet cad, opc;
  cad.SetData(pcdsLocalCadastro);
  opc.SetData(pcdsLocalOpcionais);

  // 1. Expired reservations of the companies listed, before anything else (they stay lifted).
  if (!pFiltro_Empresa.isEmpty()) {
    // The list is comma separated and blanks around a code are accepted: "1, 3" handles companies
    // 1 and 3. An entry that is no number raises in StrToInt, and companies before it have been
    // processed by then. Running this first lets the selection opened below read the reservation
    // columns as they stand after the cancellation.
    const QStringList empresas = pFiltro_Empresa.split(u',');
    for (const QString& e : empresas) CancelaReservasVencidas(StrToInt(e.trimmed()), MomentoReservasConsulta(), QString());
  }

  const TLinhasFiltroConsulta opcionais = LeLinhasFiltroConsulta(plstLcOpcional);
  const TLinhasFiltroConsulta pacotes = LeLinhasFiltroConsulta(plstLcPacote);
  const TLinhasFiltroConsulta fotos = LeLinhasFiltroConsulta(plstTipoFoto);
  // The flags, not the numbers, decide whether a limit applies. The 0 stored for an empty text is
  // just a filler, while a limit entered as "0" is compared like other limits.
  const bool temMinimo = !pedtConMinimo.isEmpty(), temMaximo = !pedtConMaximo.isEmpty();
  const double minimo = temMinimo ? StrToFloat(pedtConMinimo) : 0;
  const double maximo = temMaximo ? StrToFloat(pedtConMaximo) : 0;

  TdmVeiculoCompartilhadoServer& calc = CalculosConsultaVeiculos();
  // Taken once for the whole run, so that the vehicles listed are measured against the same day.
  // Without an application object the system date is used and the package and edition prices are
  // off.
  const TDateTime dataProc = Aplicacao ? Aplicacao->DataProcessamento() : Date();
  const bool usaPacote = Aplicacao && Aplicacao->Usa_Preco_Pacote();
  const bool usaEdicao = Aplicacao && Aplicacao->Usa_Preco_Edicao();
  TParametroConsultaVeiculo parametro;
  // One dataset serves the lookups made per vehicle. Each use must be finished and closed before
  // the next begins. It has to be a different one from the selection's, because the lookups run
  // while the selection is still being walked.
  TSQLDataSet& lookup = *sdsConsultaLoc;

  // 2. The caller's selection, as it comes.
  TSQLDataSet& sel = *sdsConVeiculoLoc;
  sel.Close();
  sel.SetCommandText(pSQL);
  sel.Open();
  // Numbers the vehicles and links the two results: the option rows carry the number of their
  // vehicle. It is raised before use, so the first vehicle gets 1.
  int sequencia = 0;
  for (sel.First(); !sel.Eof(); sel.Next()) {
    // 3. Filters: options, package, photos.
    if (!PassaOpcionaisFichaConsulta(lookup, sel, opcionais)) continue;
    // The test for an empty package is needed because the list keeps its blank lines: a vehicle
    // without a package would otherwise match one of them. The code must equal one of the five
    // lines exactly.
    if (!pacotes.Vazio) {
      const QString pacote = CampoConsulta(sel, "PACOTE")->AsString();
      if (pacote.isEmpty() || !pacotes.Linhas.contains(pacote)) continue;
    }
    if (pchkVeiculoSemFoto) {
      static const char* const kFotos[] = {"FOTO_INTERNA", "FOTO_FRENTE", "FOTO_LATERAL", "FOTO_TRASEIRA",
                                           "FOTO_DOCUMENTO"};
      bool falta = false;
      for (int i = 0; i < 5 && !falta; ++i)
        falta = ConverteTextoBool(fotos.Linhas[i]) && CampoConsulta(sel, kFotos[i])->IsNull();
      if (!falta) continue;
    }

    const int empresa = CampoConsulta(sel, "EMPRESA")->AsInteger();
    const int revenda = CampoConsulta(sel, "REVENDA")->AsInteger();
    const QString veiculo = CampoConsulta(sel, "VEICULO")->AsString();
    const QString chassi = CampoConsulta(sel, "CHASSI")->AsString();
    // 4. Parameters of the company and origin dealership.
    parametro.Carrega(empresa, CampoConsulta(sel, "REVENDA_ORIGEM")->AsInteger());

    // 5. The vehicle for the library, and the row.
    calc.LerVeiculo(empresa, veiculo, false);
    calc.SetiPvProposta(pPar_Proposta);
    calc.SetiPvNegociacao(pPar_Negociacao);
    cad.Append();
    CampoConsulta(cad, "SEQUENCIA")->SetAsInteger(++sequencia);
    CopiaCamposConsulta(cad, sel, {"CHASSI", "DES_MARCA", "EMPRESA", "VEICULO", "MODELO", "DES_MODELO", "PRECO_PUBLICO"});
    // Keeps the price as selected. PRECO_PUBLICO itself may still change twice, by the package
    // value just below and by the choice of price source in step 9.
    CampoConsulta(cad, "PRECO_PUBLICO_ORI")->SetValue(ValorConsulta(sel, "PRECO_PUBLICO"));
    CopiaNumerosConsulta(cad, sel, {"PRECO_CONCESSIONARIA", "PRECO_MINIMO_COMERCIALIZACAO"});
    CopiaCamposConsulta(cad, sel,
                        {"PRECO_REPOSICAO", "PERCENTUAL_LUCRO", "PER_PRECO_MINIMO", "VALOR_REVISAO", "CUSTO",
                         "FRETE_VENDA", "VAL_SEGURO"});
    // Adds the package value to the price already copied into the row, so it must follow that
    // copy: 50,000 with a package of 2,000 gives 52,000, while PRECO_PUBLICO_ORI stays at 50,000.
    if (usaPacote)
      CampoConsulta(cad, "PRECO_PUBLICO")
          ->SetAsFloat(NumeroConsulta(cad, "PRECO_PUBLICO") +
                       calc.BuscaValorPacote(empresa, CampoConsulta(sel, "PACOTE")->AsString(),
                                             CampoConsulta(sel, "ANO_MODELO")->AsInteger(),
                                             CampoConsulta(sel, "TIPO_PINTURA")->AsString()));

    // 6. Options and the zero values.
    CampoConsulta(cad, "VAL_OPCIONAIS")->SetAsFloat(calc.SomaOpcionais(empresa, parametro.ImprimeValorOpcionais, QString()));
    ZeraCamposConsulta(cad, {"VAL_ACESSORIOS", "VAL_DESCONTO", "PER_DESCONTO"});

    // 7, 8. Bonus and its notices.
    const QString modelo = CampoConsulta(sel, "MODELO")->AsString();
    const QString edicao = CampoConsulta(sel, "EDICAO")->AsString();
    const QString pacote = CampoConsulta(sel, "PACOTE")->AsString();
    const QString dataFatura = DateToStr(CampoConsulta(sel, "DATA_FATURA")->AsDateTime());
    TField* dataVenda = CampoConsulta(sel, "DATA_VENDA");
    // A vehicle without a sale date is treated as leaving on the processing date, so the bonus
    // search has an end date for it too.
    const QString dataSaida = dataVenda->IsNull() ? DateToStr(dataProc) : DateToStr(dataVenda->AsDateTime());
    const int anoFab = CampoConsulta(sel, "ANO_FABRICACAO")->AsInteger();
    const int anoMod = CampoConsulta(sel, "ANO_MODELO")->AsInteger();
    const int portas = CampoConsulta(sel, "PORTAS")->AsInteger();
    // The bonus is calculated just when the parameter is "S". Otherwise it is 0, which the next
    // step stores as null, so the column shows nothing instead of a zero.
    const double bonus = parametro.ConcederDescBonus == QLatin1String("S")
                             ? calc.BuscaValorBonus(veiculo, chassi, modelo, edicao, pacote, dataFatura, dataSaida,
                                                    empresa, anoFab, anoMod, portas, QString())
                             : 0.0;
    if (bonus == 0)
      CampoConsulta(cad, "VAL_BONUS")->Clear();
    else
      CampoConsulta(cad, "VAL_BONUS")->SetAsFloat(bonus);
    // The two notice columns are filled by the same search and differ only in the last argument, 4
    // here and 3 for the next one. Both are looked up whatever the bonus parameter says, so a
    // notice can appear on a row whose VAL_BONUS is null.
    CampoConsulta(cad, "NRO_COMUNICADO_RESULTADO")
        ->SetAsString(calc.BuscaComunicadoBonus(veiculo, chassi, modelo, edicao, pacote, dataFatura, dataSaida, empresa,
                                                anoFab, anoMod, portas, QString(), 4));
    CampoConsulta(cad, "NRO_COMUNICADO")
        ->SetAsString(calc.BuscaComunicadoBonus(veiculo, chassi, modelo, edicao, pacote, dataFatura, dataSaida, empresa,
                                                anoFab, anoMod, portas, QString(), 3));

    // 9. Price source.
    const QString novoUsado = CampoConsulta(sel, "NOVO_USADO")->AsString();
    // Replaces the price built in step 5, package included, with the dealership price, and zeroes
    // the amounts that step 12 would add to it. A used vehicle takes this path whatever the
    // parameter says. With 40,000 the subtotal is 40,000, and a bonus of 1,000 still comes off
    // afterwards in the sale value.
    if (parametro.ValVeiculoCR == QLatin1String("2") || novoUsado == QLatin1String("U")) {
      CampoConsulta(cad, "PRECO_PUBLICO")->SetAsFloat(NumeroConsulta(sel, "PRECO_CONCESSIONARIA"));
      ZeraCamposConsulta(cad, {"FRETE_VENDA", "VAL_SEGURO", "VAL_OPCIONAIS", "VALOR_SUBST_TRIBUT"});
    } else if (parametro.ValVeiculoCR == QLatin1String("1") && novoUsado == QLatin1String("N")) {
      // Reached for a new vehicle when the parameter is "1". The setting belongs to the company
      // and the vehicle's own dealership, not the origin one used for the parameters. If its row
      // is missing or the value is not 1, the price from step 5 stands.
      AbreConsultaVeiculos(lookup,
                           QStringLiteral("select UTILIZA_NISSAN_DI from NIS_PARAMETRO where EMPRESA = :Empresa and "
                                          "REVENDA = :Revenda"),
                           {empresa, revenda});
      const bool nissan = !lookup.IsEmpty() && lookup.Fields()[0]->AsInteger() == 1;
      lookup.Close();
      if (nissan)
        CampoConsulta(cad, "PRECO_PUBLICO")
            ->SetAsFloat(calc.CalculoValorVenda(empresa, revenda, parametro.ValVeiculoCR, veiculo, dataProc, usaEdicao,
                                                usaPacote, CallbackMensagem()));
    }

    // 10. The descriptive columns.
    CopiaCamposConsulta(cad, sel,
                        {"COR", "DES_COR", "LOCALIZACAO", "OPCIONAIS", "ANO_FABRICACAO", "ANO_MODELO", "PLACA",
                         "CATEGORIA", "DES_CATEGORIA", "NOVO_USADO", "RENAVAM", "COMBUSTIVEL", "IDENTIFICACAO",
                         "OBSERVACAO"});
    // The next two calls treat missing dates differently: here they become the zero date-time,
    // while a missing sale, end or repurchase date stays null so that its absence can still be
    // seen.
    CopiaDatasZeroConsulta(cad, sel, {"DATA_FATURA", "DATA_ENTRADA", "DATA_INICIO"});
    CopiaDatasNulasConsulta(cad, sel, {"DATA_VENDA", "DATA_FIM", "DATA_RECOMPRA"});
    CopiaCamposConsulta(cad, sel,
                        {"NOTA_ENTRADA", "EMPRESA_NFENTRADA", "REVENDA_NFENTRADA", "SERIE_NOTA_NFENTRADA",
                         "TIPO_TRANSACAO_NFENTRADA", "CONTADOR_NFENTRADA", "SITUACAO", "DES_SITUACAO", "DES_VEICULO",
                         "TEMPO_ESTOQUE_DIF", "QTD_DIAS_INI_PRETO", "QTD_DIAS_FIM_PRETO", "QTD_DIAS_INI_CINZA",
                         "QTD_DIAS_FIM_CINZA", "QTD_DIAS_INI_VERDE", "QTD_DIAS_FIM_VERDE", "QTD_DIAS_INI_VERMELHO",
                         "QTD_DIAS_FIM_VERMELHO", "QTD_DIAS_INI_AZUL", "QTD_DIAS_FIM_AZUL"});
    CopiaDatasNulasConsulta(cad, sel, {"DATA_FIM_RESERVA"});
    CopiaCamposConsulta(cad, sel,
                        {"OBSERVACAO_RESERVA", "CLIENTE_RESERVA", "VENDEDOR_RESERVA", "RESERVADO",
                         "TIPO_COMERCIALIZACAO", "DES_COMERCIALIZACAO", "EDICAO", "TIPO_VEICULO", "DEPARTAMENTO",
                         "REVENDA_ORIGEM", "FOTO_FRENTE", "FOTO_TRASEIRA", "FOTO_LATERAL", "FOTO_INTERNA",
                         "FOTO_DOCUMENTO", "FORMULA"});
    CopiaNumerosConsulta(cad, sel, {"PLANO_CAPITALIZACAO", "VAL_PRESENTE_VENDA", "VAL_COMPRA"});
    AnulaCamposConsulta(cad, {"VAL_ICMS", "FRETE_ENTRADA", "VAL_ICMS_RETIDO"});
    CopiaCamposConsulta(cad, sel, {"PACOTE", "SIT_LOCALIZACAO", "VENDEDOR_VEICULO", "ITENS_SERIE", "PORTAS"});

    // 11. Stock age.
    CampoConsulta(cad, "DIAS_EST")->SetAsInteger(veiculo.isEmpty() ? 0 : calc.CalculoDiasEstoque(empresa, veiculo, dataProc));

    // 12. Sale value.
    if (CampoConsulta(sel, "SIT_LOCALIZACAO")->AsString() == QLatin1String("V")) {
      // For a vehicle in situation "V" the value of the outgoing invoice takes the place of the
      // calculated one. The same amount goes into price, subtotal and sale value, and the separate
      // components are zeroed because the invoice total is not broken down into them.
      const double nota = calc.BuscaValorNotaSaida(empresa, revenda, QStringLiteral("T"));
      for (const char* n : {"PRECO_PUBLICO", "SUBTOTAL", "VALOR_VENDA"}) CampoConsulta(cad, n)->SetAsFloat(nota);
      ZeraCamposConsulta(cad, {"VAL_OPCIONAIS", "FRETE_VENDA", "VAL_SEGURO", "VAL_IPI", "VAL_ACESSORIOS",
                               "VAL_DESCONTO", "PER_DESCONTO", "VAL_BONUS"});
    } else {
      // The amounts are read from the row being built, not from the selection, since steps 5 to 9
      // may have changed them. A price of 52,000 with options of 3,000, freight of 1,200 and
      // insurance of 300 gives a subtotal of 56,500; with a bonus of 1,500 and nothing else, the
      // sale value is 55,000.
      const double subtotal = NumeroConsulta(cad, "PRECO_PUBLICO") + NumeroConsulta(cad, "VAL_OPCIONAIS") +
                              NumeroConsulta(cad, "FRETE_VENDA") + NumeroConsulta(cad, "VAL_SEGURO");
      CampoConsulta(cad, "SUBTOTAL")->SetAsFloat(subtotal);
      CampoConsulta(cad, "VALOR_VENDA")
          ->SetAsFloat(subtotal + NumeroConsulta(cad, "VAL_IPI") + NumeroConsulta(cad, "VAL_ACESSORIOS") +
                       NumeroConsulta(cad, "VALOR_SUBST_TRIBUT") - NumeroConsulta(cad, "VAL_DESCONTO") -
                       NumeroConsulta(cad, "VAL_BONUS"));
    }

    // 13. Value range: the row goes, its number stays used.
    const double valorVenda = NumeroConsulta(cad, "VALOR_VENDA");
    // Both comparisons are strict, so a vehicle priced exactly at a limit stays: a minimum of
    // 50,000 keeps one at 50,000.00. The test needs the finished sale value, which is why the row
    // is already built when it is dropped.
    if ((temMinimo && minimo > valorVenda) || (temMaximo && maximo < valorVenda)) {
      // Cancel discards the appended row, which is possible because it has not been posted. If the
      // second of three vehicles falls out here, the result holds the numbers 1 and 3. Leaving now
      // also spares the name lookups and keeps its options out of the second result.
      cad.Cancel();
      continue;
    }

    // 14. Reservation names (the user by login).
    NomesReservaConsulta(lookup, cad, ValorConsulta(sel, "CLIENTE_RESERVA"), ValorConsulta(sel, "EMPRESA_VENDEDOR_RESERVA"),
                         ValorConsulta(sel, "REVENDA_VENDEDOR_RESERVA"), ValorConsulta(sel, "VENDEDOR_RESERVA"), true,
                         true);

    // 15. The car-maker order columns.
    static const std::initializer_list<const char*> kTextosPedido = {"COR_PED", "OPCIONAIS_PED", "CHASSI_PED"};
    // The order columns are grouped by the way they are copied: text, zero date, plain value or
    // number. Both branches below work from the same lists, so a column added to a list is copied
    // and cleared consistently; a new list has to be added to both branches.
    static const std::initializer_list<const char*> kDatasPedido1 = {"DTA_FATURA_PED", "DTA_LIBERACAO_PED"};
    static const std::initializer_list<const char*> kCopiaPedido1 = {"NUMERO_NOTA_FISCAL_PED", "REVENDA_NOTA_FISCAL_PED"};
    static const std::initializer_list<const char*> kTextosPedido2 = {"SERIE_NOTA_FISCAL_PED", "TIPO_TRANSACAO_PED"};
    static const std::initializer_list<const char*> kCopiaPedido2 = {"CONTADOR_PED", "SITUACAO_PED", "ANO_FABRICACAO_PED",
                                                                     "ANO_MODELO_PED"};
    static const std::initializer_list<const char*> kTextosPedido3 = {"DES_SITUACAO_PED", "OBSERVACAO_RESERVA_PED"};
    static const std::initializer_list<const char*> kCopiaPedido3 = {"CLIENTE_RESERVA_PED"};
    static const std::initializer_list<const char*> kTextosPedido4 = {"NOME_CLIENTE_RESERVA_PED",
                                                                      "NOME_VENDEDOR_RESERVA_PED"};
    static const std::initializer_list<const char*> kNumerosPedido = {"REVENDA_RESERVA_PED", "VENDEDOR_RESERVA_PED"};
    static const std::initializer_list<const char*> kCopiaPedido4 = {"REVENDA_ORIGEM_PED", "PEDIDO", "PEDIDO_FABRICA",
                                                                     "ACABAMENTO_PED"};
    static const std::initializer_list<const char*> kDatasPedido2 = {"DTA_PROGRAMADA_PED", "DTA_PROVAVEL_PED",
                                                                     "DTA_FATURADA_PED", "DTA_FIM_RESERVA_PED"};
    static const std::initializer_list<const char*> kTextosPedido5 = {"DES_TIPO_PEDIDO_PED", "DES_COMBUSTIVEL_PED"};
    // In this branch the selection must supply the columns named in the lists. In the other one
    // they are not read from it, so a selection without order data works as long as the switch is
    // off.
    if (pchkMostraDadosPedido) {
      CopiaTextosConsulta(cad, sel, kTextosPedido);
      CopiaDatasZeroConsulta(cad, sel, kDatasPedido1);
      CopiaCamposConsulta(cad, sel, kCopiaPedido1);
      CopiaTextosConsulta(cad, sel, kTextosPedido2);
      CopiaCamposConsulta(cad, sel, kCopiaPedido2);
      CopiaTextosConsulta(cad, sel, kTextosPedido3);
      CopiaCamposConsulta(cad, sel, kCopiaPedido3);
      CopiaTextosConsulta(cad, sel, kTextosPedido4);
      CopiaNumerosConsulta(cad, sel, kNumerosPedido);
      CopiaCamposConsulta(cad, sel, kCopiaPedido4);
      CopiaDatasZeroConsulta(cad, sel, kDatasPedido2);
      CopiaTextosConsulta(cad, sel, kTextosPedido5);
    } else {
      // Clears the same columns group by group, because how a column would have been copied makes
      // no difference when it is set to null.
      for (const auto& grupo : {kTextosPedido, kDatasPedido1, kCopiaPedido1, kTextosPedido2, kCopiaPedido2,
                                kTextosPedido3, kCopiaPedido3, kTextosPedido4, kNumerosPedido, kCopiaPedido4,
                                kDatasPedido2, kTextosPedido5})
        AnulaCamposConsulta(cad, grupo);
    }

    // 16. Post, then the vehicle's factory options.
    cad.Post();
    // Runs after the range test and the post, so option rows exist just for vehicles that were
    // kept. The joins are inner: an option without a row for the vehicle's model, or without a
    // description record, does not appear. A vehicle with no options adds no rows here.
    AbreConsultaVeiculos(
        lookup,
        QStringLiteral("select VOM.EMPRESA, VOM.MODELO, VOM.OPCIONAL, VOM.OPCIONAL_PUB, VOP.DES_OPCIONAL from "
                       "OFI_FICHA_OPCIONAL FOP join OFI_FICHA_SEGUIMENTO FSE on FSE.EMPRESA = FOP.EMPRESA and "
                       "FSE.CHASSI = FOP.CHASSI join VEI_OPCIONAL_MODELO VOM on VOM.EMPRESA = FOP.EMPRESA and "
                       "VOM.MODELO = FSE.MODELO and VOM.OPCIONAL = FOP.OPCIONAL join VEI_OPCIONAL VOP on "
                       "VOP.OPCIONAL = FOP.OPCIONAL where FOP.CHASSI = :Chassi order by VOM.EMPRESA, VOM.OPCIONAL"),
        {chassi});
    // Nothing inside this loop may open another statement on the lookup dataset, since that would
    // replace the rows being walked. The vehicle's number written to each option is what ties it
    // to the row just posted.
    for (lookup.First(); !lookup.Eof(); lookup.Next()) {
      opc.Append();
      CampoConsulta(opc, "SEQUENCIA")->SetAsInteger(sequencia);
      CopiaCamposConsulta(opc, lookup, {"EMPRESA", "MODELO", "OPCIONAL", "OPCIONAL_PUB", "DES_OPCIONAL"});
      opc.Post();
    }
    lookup.Close();
  }
  sel.Close();

  // 17. Both results back.
  pcdsLocalCadastro = cad.Data();
  pcdsLocalOpcionais = opc.Data();
}

// ============================================================================================
// Vehicle search
// ============================================================================================

void TdmVeiculoServer::BuscaVeiculos(TDataPacket& pcdsCadastro, const QString& sqlVeiculo, const QString& sqlBolsa,
                                     const QString& sqlPedido, const QString& sqlAvaliacao, const QString& pedtFilial,
                                     const QString& pedtConMinimo, const QString& pedtConMaximo,
                                     const QString& pLstOpcional, bool pcbxIncluirBolsa, bool pcbxIncluirPedido,
                                     bool pcbxIncluirAvaliacao, TDBXCallback* cbPfMensagem) {
  // 1. The result as plain data.
  TClientDataSet cad;
  cad.SetData(pcdsCadastro);
  // With the change log off, the appended rows are stored directly as data and not also recorded
  // as pending inserts, so the packet returned at the end carries plain rows.
  cad.SetLogChanges(false);
  TSQLDataSet& lookup = *sdsConsultaLoc;

  // 2. Expired reservations of the companies of the dealerships chosen (the session's company
  // without a choice); they stay lifted when the search then fails.
  QList<int> empresas;
  if (pedtFilial.trimmed().isEmpty()) {
    empresas << (Aplicacao ? Aplicacao->Empresa() : 1);
  } else {
    // The distinct makes a company with several chosen dealerships come up once, so its
    // reservations are handled a single time.
    AbreConsultaVeiculos(lookup,
                         QStringLiteral("select distinct EMPRESA from GER_REVENDA where ") +
                             MontaSQLEmpresaRevenda(pedtFilial, QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), 2) +
                             QStringLiteral(" order by EMPRESA"),
                         {});
    // The codes are collected and the dataset closed before the cancellations start, so no lookup
    // is left open while they run.
    for (lookup.First(); !lookup.Eof(); lookup.Next()) empresas << lookup.Fields()[0]->AsInteger();
    lookup.Close();
  }
  for (int e : empresas) CancelaReservasVencidas(e, MomentoReservasConsulta(), QString());

  const TLinhasFiltroConsulta opcionais = LeLinhasFiltroConsulta(pLstOpcional);
  const bool temMinimo = !pedtConMinimo.isEmpty(), temMaximo = !pedtConMaximo.isEmpty();
  const double minimo = temMinimo ? LimiteFaixaBuscaVeiculos(pedtConMinimo) : 0;
  const double maximo = temMaximo ? LimiteFaixaBuscaVeiculos(pedtConMaximo) : 0;

  TdmVeiculoCompartilhadoServer& calc = CalculosConsultaVeiculos();
  const TDateTime dataProc = Aplicacao ? Aplicacao->DataProcessamento() : Date();
  const bool usaPacote = Aplicacao && Aplicacao->Usa_Preco_Pacote();
  const bool usaEdicao = Aplicacao && Aplicacao->Usa_Preco_Edicao();
  // Used for the appraisal rows, whose dealership is taken from the session; 1 is the fallback
  // without an application object.
  const int revendaSessao = Aplicacao ? Aplicacao->Revenda() : 1;
  TParametroConsultaVeiculo parametro;
  int sequencia = 0;
  TSQLDataSet& sel = *sdsBuscaVeiculos;
  // The four sources are read one after another through this one dataset, so a source must be
  // completely walked before the next is opened. The running number is not reset between them and
  // stays unique across the whole result.
  auto abreSelecao = [&sel](const QString& sql) {
    sel.Close();
    sel.SetCommandText(sql);
    sel.Open();
  };

  // 3-5. Stock.
  abreSelecao(sqlVeiculo);
  for (sel.First(); !sel.Eof(); sel.Next()) {
    if (!PassaOpcionaisFichaConsulta(lookup, sel, opcionais)) continue;
    const int empresa = CampoConsulta(sel, "EMPRESA")->AsInteger();
    const int revendaOrigem = CampoConsulta(sel, "REVENDA_ORIGEM")->AsInteger();
    const QString veiculo = CampoConsulta(sel, "VEICULO")->AsString();
    // The same order as in the consultation: parameters, then the vehicle, then the calculations
    // that depend on both.
    parametro.Carrega(empresa, revendaOrigem);
    calc.LerVeiculo(empresa, veiculo, false);
    // A new vehicle gets a calculated sale value, with messages going to the caller's callback;
    // the others take the dealership price. The value is worked out before a row is appended, so a
    // vehicle outside the range leaves nothing to undo.
    const double valorVenda =
        CampoConsulta(sel, "NOVO_USADO")->AsString() == QLatin1String("N")
            ? calc.CalculoValorVenda(empresa, revendaOrigem, QString(), veiculo, dataProc, usaEdicao, usaPacote,
                                     cbPfMensagem)
            : NumeroConsulta(sel, "PRECO_CONCESSIONARIA");
    // A difference of at most 0.005 from a limit counts as equal.
    if ((temMinimo && minimo - valorVenda > 0.005) || (temMaximo && valorVenda - maximo > 0.005)) continue;

    cad.Append();
    // Taken after the filters, so vehicles that drop out do not use up a number, unlike in the
    // consultation.
    CampoConsulta(cad, "SEQUENCIA")->SetAsInteger(++sequencia);
    CopiaCamposConsulta(cad, sel,
                        {"EMPRESA", "REVENDA_ORIGEM", "VEICULO", "CHASSI", "MODELO", "DES_MODELO", "COR", "DES_COR",
                         "ANO_FABRICACAO", "ANO_MODELO", "COMBUSTIVEL", "PRECO_PUBLICO", "NOVO_USADO", "SITUACAO",
                         "DES_SITUACAO", "CATEGORIA", "DES_CATEGORIA", "OBSERVACAO_RESERVA", "CLIENTE_RESERVA",
                         "EMPRESA_VENDEDOR_RESERVA", "REVENDA_VENDEDOR_RESERVA", "VENDEDOR_RESERVA", "OPCIONAIS",
                         "RESERVADO", "DES_VEICULO", "FRETE_VENDA", "VAL_SEGURO", "VAL_WEB", "RENAVAM", "IDENTIFICACAO",
                         "OBSERVACAO", "NOTA_ENTRADA", "TIPO_COMERCIALIZACAO", "TIPO_VEICULO", "DEPARTAMENTO", "PACOTE",
                         "FOTO_FRENTE", "FOTO_TRASEIRA", "FOTO_LATERAL", "FOTO_INTERNA", "FOTO_DOCUMENTO",
                         "PRECO_CONCESSIONARIA"});
    CampoConsulta(cad, "PLACA")->SetAsString(QString());
    CampoConsulta(cad, "VALOR_VENDA")->SetAsFloat(valorVenda);
    // A missing date leaves the column as the append created it, with no zero date-time written.
    for (const char* n : {"DATA_ENTRADA", "DATA_FIM_RESERVA", "DATA_FATURA", "DATA_VENDA", "DATA_INICIO", "DATA_FIM"})
      if (!CampoConsulta(sel, n)->IsNull()) CampoConsulta(cad, n)->SetAsDateTime(CampoConsulta(sel, n)->AsDateTime());
    CampoConsulta(cad, "REVISAO_ENTREGA")->SetAsString(CampoConsulta(sel, "REVISAO_ENTREGA")->AsString());
    CampoConsulta(cad, "DIAS_EST")->SetAsInteger(calc.CalculoDiasEstoque(empresa, veiculo, dataProc));
    CampoConsulta(cad, "VAL_OPCIONAL")->SetAsFloat(calc.SomaOpcionais(empresa, parametro.ImprimeValorOpcionais, QString()));
    CampoConsulta(cad, "PRECO_MINIMO_COMERCIALIZACAO")->SetAsFloat(NumeroConsulta(sel, "PRECO_MINIMO_COMERCIALIZACAO"));
    // The customer's name always looked up (no customer counts as 0); the user by name.
    const QVariant cliente = ValorConsulta(sel, "CLIENTE_RESERVA");
    // Without a salesperson an invalid variant is passed, which makes NomesReservaConsulta skip
    // that lookup and leave the salesperson's name and the user code alone.
    const QVariant vendedor = CampoConsulta(cad, "VENDEDOR_RESERVA")->IsNull() ? QVariant() : ValorConsulta(sel, "VENDEDOR_RESERVA");
    NomesReservaConsulta(lookup, cad, cliente.isNull() ? QVariant(0) : cliente,
                         ValorConsulta(sel, "EMPRESA_VENDEDOR_RESERVA"), ValorConsulta(sel, "REVENDA_VENDEDOR_RESERVA"),
                         vendedor, false, true);
    // ORIGEM tells the four kinds of row apart: CADASTRO, BOLSA, PEDIDO and AVALIACAO. The columns
    // filled differ by kind, so a reader of the result should look at it first.
    CampoConsulta(cad, "ORIGEM")->SetAsString(QStringLiteral("CADASTRO"));
    cad.Post();
  }
  sel.Close();

  // 6. Exchange offers.
  if (pcbxIncluirBolsa) {
    // The minimum and maximum are applied to stock rows alone; from here on the option filter is
    // the one filter made in this method, and the appraisals do not use that one either.
    abreSelecao(sqlBolsa);
    for (sel.First(); !sel.Eof(); sel.Next()) {
      // Testing for an empty filter first avoids reading the key for nothing, as the helper would
      // return true anyway. The key is given as company, plate and model, in the order their
      // placeholders stand in the statement.
      if (!opcionais.Vazio &&
          !PassaOpcionaisConsulta(lookup,
                                  QStringLiteral("select first 1 1 from VEI_BOLSA_OPCIONAL BOP join VEI_OPCIONAL_MODELO "
                                                 "VOM on VOM.EMPRESA = BOP.EMPRESA and VOM.MODELO = BOP.MODELO and "
                                                 "VOM.OPCIONAL = BOP.OPCIONAL where BOP.EMPRESA = :Empresa and BOP.PLACA "
                                                 "= :Placa and BOP.MODELO = :Modelo"),
                                  {ValorConsulta(sel, "EMPRESA"), ValorConsulta(sel, "PLACA"), ValorConsulta(sel, "MODELO")},
                                  opcionais))
        continue;
      cad.Append();
      CampoConsulta(cad, "SEQUENCIA")->SetAsInteger(++sequencia);
      CopiaCamposConsulta(cad, sel,
                          {"EMPRESA", "REVENDA_ORIGEM", "MODELO", "DES_MODELO", "COR", "DES_COR", "ANO_FABRICACAO",
                           "ANO_MODELO", "COMBUSTIVEL", "PLACA", "SITUACAO", "DES_SITUACAO"});
      // An offer has no stock code here, so the plate fills VEICULO as well. The asking value
      // likewise serves as both the public price and the sale value, with no calculation by the
      // library.
      CampoConsulta(cad, "VEICULO")->SetValue(ValorConsulta(sel, "PLACA"));
      CampoConsulta(cad, "PRECO_PUBLICO")->SetValue(ValorConsulta(sel, "VAL_PRETENDIDO"));
      CampoConsulta(cad, "VALOR_VENDA")->SetValue(ValorConsulta(sel, "VAL_PRETENDIDO"));
      CampoConsulta(cad, "NOVO_USADO")->SetAsString(QStringLiteral("U"));
      TField* data = CampoConsulta(sel, "DATA_BOLSA");
      CampoConsulta(cad, "DATA_ENTRADA")->SetAsDateTime(data->IsNull() ? TDateTime(0) : data->AsDateTime());
      CampoConsulta(cad, "ORIGEM")->SetAsString(QStringLiteral("BOLSA"));
      cad.Post();
    }
    sel.Close();
  }

  // 7. Car-maker orders.
  if (pcbxIncluirPedido) {
    abreSelecao(sqlPedido);
    for (sel.First(); !sel.Eof(); sel.Next()) {
      // Works like the filter on the offers, with the order number in place of the plate as the
      // second key value.
      if (!opcionais.Vazio &&
          !PassaOpcionaisConsulta(lookup,
                                  QStringLiteral("select first 1 1 from VEI_PEDIDO_OPCIONAL POP join VEI_OPCIONAL_MODELO "
                                                 "VOM on VOM.EMPRESA = POP.EMPRESA and VOM.MODELO = POP.MODELO and "
                                                 "VOM.OPCIONAL = POP.OPCIONAL where POP.EMPRESA = :Empresa and "
                                                 "POP.PEDIDO = :Pedido and POP.MODELO = :Modelo"),
                                  {ValorConsulta(sel, "EMPRESA"), ValorConsulta(sel, "PEDIDO"), ValorConsulta(sel, "MODELO")},
                                  opcionais))
        continue;
      cad.Append();
      CampoConsulta(cad, "SEQUENCIA")->SetAsInteger(++sequencia);
      CopiaCamposConsulta(cad, sel,
                          {"EMPRESA", "REVENDA_ORIGEM", "MODELO", "DES_MODELO", "COR", "DES_COR", "ANO_FABRICACAO",
                           "ANO_MODELO", "COMBUSTIVEL", "DES_CATEGORIA", "OBSERVACAO_RESERVA", "CLIENTE_RESERVA",
                           "EMPRESA_VENDEDOR_RESERVA", "REVENDA_VENDEDOR_RESERVA", "VENDEDOR_RESERVA", "OPCIONAIS",
                           "PEDIDO", "PEDIDO_FABRICA"});
      CampoConsulta(cad, "NOVO_USADO")->SetAsString(QStringLiteral("N"));
      // The selection names this column differently from the result, so it cannot go in the list
      // of same-named columns above.
      CampoConsulta(cad, "CATEGORIA")->SetValue(ValorConsulta(sel, "CATEGORIA_VEICULO"));
      // A missing reservation end becomes the zero date-time on an order, whereas a stock row
      // leaves the column unset.
      CopiaDatasZeroConsulta(cad, sel, {"DATA_FIM_RESERVA"});
      const QString crlf = QStringLiteral("\r\n");
      // Composes a text of several lines: the model, a blank line, then the order number with the
      // factory's number, as in "Número do Pedido: 123 / 456", and the two dates on lines of their
      // own. A missing date leaves its label with nothing after it.
      CampoConsulta(cad, "DES_VEICULO")
          ->SetAsString(CampoConsulta(sel, "DES_MODELO")->AsString() + crlf + crlf + QStringLiteral("Número do Pedido: ") +
                        CampoConsulta(sel, "PEDIDO")->AsString() + QStringLiteral(" / ") +
                        CampoConsulta(sel, "PEDIDO_FABRICA")->AsString() + crlf + QStringLiteral("Data Programada: ") +
                        TextoDataConsulta(CampoConsulta(sel, "DTA_PROGRAMADA")) + crlf +
                        QStringLiteral("Data Provável: ") + TextoDataConsulta(CampoConsulta(sel, "DTA_PROVAVEL")) +
                        crlf);
      // The values go in as selected, so an order without a customer makes no customer query; the
      // stock rows, by contrast, look up customer 0.
      const QVariant vendedor = ValorConsulta(sel, "VENDEDOR_RESERVA");
      NomesReservaConsulta(lookup, cad, ValorConsulta(sel, "CLIENTE_RESERVA"),
                           ValorConsulta(sel, "EMPRESA_VENDEDOR_RESERVA"), ValorConsulta(sel, "REVENDA_VENDEDOR_RESERVA"),
                           vendedor, false, true);
      // Either a customer or a salesperson is enough to mark the order as reserved. With neither,
      // RESERVADO is not written, so it should not be expected to hold a "no" value.
      if (!CampoConsulta(sel, "CLIENTE_RESERVA")->IsNull() || !CampoConsulta(sel, "VENDEDOR_RESERVA")->IsNull())
        CampoConsulta(cad, "RESERVADO")->SetAsString(QStringLiteral("S"));
      CampoConsulta(cad, "ORIGEM")->SetAsString(QStringLiteral("PEDIDO"));
      cad.Post();
    }
    sel.Close();
  }

  // 8. Appraisals.
  if (pcbxIncluirAvaliacao) {
    // Rows come straight from the selection, with no reservation names and no library calculation.
    abreSelecao(sqlAvaliacao);
    for (sel.First(); !sel.Eof(); sel.Next()) {
      cad.Append();
      CampoConsulta(cad, "SEQUENCIA")->SetAsInteger(++sequencia);
      CopiaCamposConsulta(cad, sel,
                          {"EMPRESA", "CHASSI", "DES_MODELO", "COR", "DES_COR", "ANO_FABRICACAO", "ANO_MODELO",
                           "COMBUSTIVEL", "PLACA"});
      CampoConsulta(cad, "REVENDA_ORIGEM")->SetAsInteger(revendaSessao);
      // As with the offers, the plate fills the vehicle code, and the appraised value fills both
      // price columns.
      CampoConsulta(cad, "VEICULO")->SetValue(ValorConsulta(sel, "PLACA"));
      CampoConsulta(cad, "MODELO")->Clear();
      CampoConsulta(cad, "PRECO_PUBLICO")->SetValue(ValorConsulta(sel, "VAL_AVALIACAO"));
      CampoConsulta(cad, "VALOR_VENDA")->SetValue(ValorConsulta(sel, "VAL_AVALIACAO"));
      CampoConsulta(cad, "NOVO_USADO")->SetAsString(QStringLiteral("U"));
      TField* data = CampoConsulta(sel, "DATA_AVALIACAO");
      CampoConsulta(cad, "DATA_ENTRADA")->SetAsDateTime(data->IsNull() ? TDateTime(0) : data->AsDateTime());
      // An appraisal has no stock situation, so the code is cleared and the fixed description
      // below is what identifies its state. The AVALIACAO number written afterwards leads back to
      // the appraisal itself.
      CampoConsulta(cad, "SITUACAO")->Clear();
      CampoConsulta(cad, "DES_SITUACAO")->SetAsString(QStringLiteral("AVALIAÇÃO"));
      CampoConsulta(cad, "AVALIACAO")->SetAsInteger(CampoConsulta(sel, "AVALIACAO")->AsInteger());
      CampoConsulta(cad, "ORIGEM")->SetAsString(QStringLiteral("AVALIACAO"));
      cad.Post();
    }
    sel.Close();
  }

  // 9. The result back.
  pcdsCadastro = cad.Data();
}
