// The general-functions client's workshop services: the printed inspection check-list of a
// service order, and the grid of diagnostic trouble codes (DTC) by system with its check and its
// copy into the order's DTC rows.
#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/functions/dmFuncoesGerais.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/Field.h"
#include "platform/data/SQLDataSet.h"

namespace {

// The seven systems of the trouble-code grid.
const struct {
  // The key that ties a grid row to the source and destination rows, through their TIPO_DTC field.
  int Tipo;
  // Holds accented text, so it is read with fromUtf8 when the grid is filled.
  const char* Descricao;
} kSistemasDTC[] = {{1, "Motor & Câmbio (PCM) - KOEO"},
                    {2, "Motor & Câmbio (PCM) - KOEC"},
                    {3, "Motor & Câmbio (PCM) - KOER"},
                    {4, "Carroceria"},
                    {5, "Chassis"},
                    {6, "Comunicação"},
                    {7, "Outros"}};

// Reads the current row without moving the cursor. Index 0 holds DTC1 and index 5 holds DTC6, the
// order AtualizaDTC relies on when it writes COD_DTC_1 to COD_DTC_6.
QStringList CodigosGradeDTC(TDataSet& grade) {
  QStringList codigos;
  for (int i = 1; i <= 6; ++i) codigos << grade.FieldByName(QStringLiteral("DTC%1").arg(i))->AsString();
  return codigos;
}

// A code made of blanks counts as empty, so a row of blanks is treated like an untouched one.
bool VaziosDTC(const QStringList& codigos) {
  for (const QString& c : codigos)
    if (!c.trimmed().isEmpty()) return false;
  return true;
}

}  // namespace

// Turns the four print switches into service kinds, queries the check-list items of the kits on
// the order's parts and services, and loads them into cdsRelCheckListInspecao. The result is false
// when no item was found, and the data set is then open but empty.
bool TdmFuncoesGerais::GravaCheckListInspecao(int pNrOS, const QString& Impressao_Externa,
                                              const QString& Impressao_Interna, const QString& Impressao_Garantia,
                                              const QString& Impressao_Revisao) {
  cdsRelCheckListInspecao->Close();
  QStringList tipos;
  // Any value other than "N", an empty one included, turns a kind on.
  if (Impressao_Externa != QLatin1String("N")) tipos << QStringLiteral("E");
  if (Impressao_Interna != QLatin1String("N")) tipos << QStringLiteral("I");
  if (Impressao_Garantia != QLatin1String("N")) {
    tipos << QStringLiteral("G");
    // Warranty also brings in kind C, except for brand SCA; without a session C is included.
    if (!Aplicacao || Aplicacao->Marca() != QLatin1String("SCA")) tipos << QStringLiteral("C");
  }
  if (Impressao_Revisao != QLatin1String("N")) tipos << QStringLiteral("R");
  // The query has six fixed parameters, so the unused ones are filled with X. With external
  // printing alone the list is E, X, X, X, X, X; with all four switches on it is E, I, G, C, R, X.
  tipos << QStringLiteral("X");
  while (tipos.size() < 6) tipos << QStringLiteral("X");  // the six marks of the kinds' list
  const int empresa = Aplicacao ? Aplicacao->Empresa() : 0;
  const int revenda = Aplicacao ? Aplicacao->Revenda() : 0;
  const QString lista = QStringLiteral(":T1, :T2, :T3, :T4, :T5, :T6");
  TSQLDataSet ds;
  ds.SetSQLConnection(dmConexao ? dmConexao->SQLConnection : nullptr);
  // The placeholder list replaces both %1 marks, one for parts and one for services. The union
  // inside the subquery lets a kit present on both sides count once.
  ds.SetCommandText(
      QStringLiteral(
          "select K.KIT, P.DES_KIT, C.TIPO, K.ORDEM, K.CHECKLIST, C.DES_CHECKLIST, P.VERSAO_CHECKLIST, cast(case "
          "C.TIPO when '0' then 'INSPEÇÃO INTERNA' when '1' then 'INSPEÇÃO EXTERNA' when '2' then 'VEÍCULO ELEVADO' "
          "when '3' then 'VEÍCULO NO SOLO' when '4' then 'VIAGEM DE TESTE' end as varchar(20)) DES_TIPO, "
          "cast(:NrOS as integer) NRO_OS from PEC_KIT_CHECKLIST K join PEC_CHECKLIST C on C.EMPRESA = K.EMPRESA and "
          "C.CHECKLIST = K.CHECKLIST join PEC_KIT P on P.EMPRESA = K.EMPRESA and P.KIT = K.KIT where K.EMPRESA = "
          ":Empresa and K.KIT in (select PO.KIT from OFI_PECA_OS PO join OFI_TIPO_SERVICO T on T.EMPRESA = "
          "PO.EMPRESA and T.REVENDA = PO.REVENDA and cast(T.TIPO_SERVICO as varchar(10)) = PO.TIPO_SERVICO where "
          "PO.EMPRESA = :Empresa and PO.REVENDA = :Revenda and PO.NRO_OS = :NrOS and PO.KIT is not null and "
          "T.TIPO_SERVICO_OS in (%1) union select SO.KIT from OFI_SERVICO_OS SO join OFI_TIPO_SERVICO T on "
          "T.EMPRESA = SO.EMPRESA and T.REVENDA = SO.REVENDA and T.TIPO_SERVICO = SO.TIPO_SERVICO where SO.EMPRESA "
          "= :Empresa and SO.REVENDA = :Revenda and SO.NRO_OS = :NrOS and SO.KIT is not null and T.TIPO_SERVICO_OS "
          "in (%1)) order by K.KIT, C.TIPO, K.ORDEM")
          .arg(lista));
  ds.ParamByName(QStringLiteral("NrOS")).SetValue(pNrOS);
  ds.ParamByName(QStringLiteral("Empresa")).SetValue(empresa);
  ds.ParamByName(QStringLiteral("Revenda")).SetValue(revenda);
  for (int i = 0; i < 6; ++i) ds.ParamByName(QStringLiteral("T%1").arg(i + 1)).SetValue(tipos[i]);
  TDataSetProvider provedor;
  provedor.SetDataSet(&ds);
  // The rows travel in the packet because the query and its provider are local and end with this
  // method.
  cdsRelCheckListInspecao->SetData(provedor.GetPacket());
  cdsRelCheckListInspecao->Open();
  return !cdsRelCheckListInspecao->IsEmpty();
}

// With bPfCriarLinhas the grid is rebuilt with one empty row per system; without it the grid must
// already have these fields and rows. Codes of systems missing from the source then stay as they
// were.
void TdmFuncoesGerais::CarregaGridDTC(TClientDataSet& dPfCdsGrid, TClientDataSet& dPfCdsFonte, bool bPfCriarLinhas) {
  if (bPfCriarLinhas) {
    dPfCdsGrid.Close();
    dPfCdsGrid.FieldDefs().Clear();
    dPfCdsGrid.FieldDefs().Add(QStringLiteral("TIPO_DTC"), ftInteger);
    dPfCdsGrid.FieldDefs().Add(QStringLiteral("DES_TIPO_DTC"), ftString, 60);
    for (int i = 1; i <= 6; ++i) dPfCdsGrid.FieldDefs().Add(QStringLiteral("DTC%1").arg(i), ftString, 10);
    dPfCdsGrid.CreateDataSet();
    dPfCdsGrid.SetIndexFieldNames(QStringLiteral("TIPO_DTC"));
    for (const auto& s : kSistemasDTC) {
      dPfCdsGrid.Append();
      dPfCdsGrid.FieldByName(QStringLiteral("TIPO_DTC"))->SetAsInteger(s.Tipo);
      dPfCdsGrid.FieldByName(QStringLiteral("DES_TIPO_DTC"))->SetAsString(QString::fromUtf8(s.Descricao));
      for (int i = 1; i <= 6; ++i) dPfCdsGrid.FieldByName(QStringLiteral("DTC%1").arg(i))->SetAsString(QString());
      dPfCdsGrid.Post();
    }
  }
  // From the source's current row on (the source is not rewound).
  for (; !dPfCdsFonte.Eof(); dPfCdsFonte.Next()) {
    // A source row of a system not in the grid is skipped; if a system occurs twice, the later row
    // overwrites the earlier.
    if (!dPfCdsGrid.Locate(QStringLiteral("TIPO_DTC"), dPfCdsFonte.FieldByName(QStringLiteral("TIPO_DTC"))->Value()))
      continue;
    dPfCdsGrid.Edit();
    for (int i = 1; i <= 6; ++i)
      dPfCdsGrid.FieldByName(QStringLiteral("DTC%1").arg(i))
          ->SetAsString(dPfCdsFonte.FieldByName(QStringLiteral("COD_DTC_%1").arg(i))->AsString());
    dPfCdsGrid.Post();
  }
  dPfCdsGrid.First();
}

// True when a system 1, 2, 3 or 6 has at least one code; codes under 4, 5 and 7 do not count. The
// scan moves the grid's cursor and rewinds it only when nothing was found.
bool TdmFuncoesGerais::VerificaDTC(TClientDataSet& dPfCdsGrid) {
  bool achou = false;
  for (dPfCdsGrid.First(); !dPfCdsGrid.Eof(); dPfCdsGrid.Next()) {
    const int tipo = dPfCdsGrid.FieldByName(QStringLiteral("TIPO_DTC"))->AsInteger();
    if ((tipo >= 1 && tipo <= 3) || tipo == 6)
      if (!VaziosDTC(CodigosGradeDTC(dPfCdsGrid))) achou = true;
  }
  if (!achou) dPfCdsGrid.First();
  return achou;
}

// Brings the destination in line with the grid, system by system: filled rows are inserted or
// updated, emptied ones deleted. The match is on TIPO_DTC alone, so the destination must hold just
// the rows of this order and line.
void TdmFuncoesGerais::AtualizaDTC(TClientDataSet& dPfCdsGrid, TClientDataSet& dPfCdsDestino, int iPfNroOS,
                                   int iPfNroLinha) {
  for (dPfCdsGrid.First(); !dPfCdsGrid.Eof(); dPfCdsGrid.Next()) {
    const int tipo = dPfCdsGrid.FieldByName(QStringLiteral("TIPO_DTC"))->AsInteger();
    const QStringList codigos = CodigosGradeDTC(dPfCdsGrid);
    const bool vazios = VaziosDTC(codigos);
    if (dPfCdsDestino.Locate(QStringLiteral("TIPO_DTC"), tipo)) {
      if (vazios) {
        dPfCdsDestino.Delete();
        continue;
      }
      dPfCdsDestino.Edit();
    } else {
      // A system without codes and without a stored row needs nothing, so no blank row is
      // inserted.
      if (vazios) continue;
      dPfCdsDestino.Append();
      dPfCdsDestino.FieldByName(QStringLiteral("EMPRESA"))->SetAsInteger(Aplicacao ? Aplicacao->Empresa() : 0);
      dPfCdsDestino.FieldByName(QStringLiteral("REVENDA"))->SetAsInteger(Aplicacao ? Aplicacao->Revenda() : 0);
      dPfCdsDestino.FieldByName(QStringLiteral("NRO_OS"))->SetAsInteger(iPfNroOS);
      dPfCdsDestino.FieldByName(QStringLiteral("TIPO_DTC"))->SetAsInteger(tipo);
      // A line number of -1 means the destination rows carry no line, and LINHA and SEQUENCIA are
      // left unset.
      if (iPfNroLinha != -1) {
        dPfCdsDestino.FieldByName(QStringLiteral("LINHA"))->SetAsInteger(iPfNroLinha);
        dPfCdsDestino.FieldByName(QStringLiteral("SEQUENCIA"))->SetAsInteger(1);
      }
    }
    // Shared by the new and the edited row: all six codes are written, so a code cleared in the
    // grid is cleared here too.
    for (int i = 0; i < 6; ++i)
      dPfCdsDestino.FieldByName(QStringLiteral("COD_DTC_%1").arg(i + 1))->SetAsString(codigos[i]);
    dPfCdsDestino.Post();
  }
  dPfCdsGrid.First();
}
