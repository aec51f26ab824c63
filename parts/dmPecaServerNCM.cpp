// The NCM update: the changed rows of the NCM register pushed into the parts and vehicles filed
// under each code, with every value bound, on the module's connection (inside whatever
// transaction the caller holds; none is opened here).
#include <QStringList>

#include "core/dmConexao.h"
#include "parts/ComandosNota.h"
#include "parts/dmPecaServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacket.h"
#include "platform/data/Field.h"
#include "platform/data/SQLError.h"
#include "util/QelUtils.h"

namespace {

// At most this many values in one IN list of the part condition.
constexpr int kPorLista = 995;
// A group of parts is written once its comma-joined numbers pass this length.
constexpr int kTamanhoGrupo = 30000;

// A missing or null rate becomes a typed null, so the update writes SQL null and not 0; a stored
// rate of 0 stays 0.
QVariant Taxa(const TClientDataSet& ncm, const char* campo) {
  const TField* f = ncm.FindField(QLatin1String(campo));
  if (!f || f->IsNull()) return QVariant(QMetaType(QMetaType::Double));
  return ArredondaValor(-2, f->AsFloat());
}
// Trimming lets a padded value such as "P " pass the comparisons below; missing, null and blank
// all give an empty text.
QString Texto(const TClientDataSet& ncm, const char* campo) {
  const TField* f = ncm.FindField(QLatin1String(campo));
  return f && !f->IsNull() ? f->AsString().trimmed() : QString();
}
// Blank gives a null instead of 0, which lets AtualizaNCM tell an unset code from a real 0 and
// skip the column.
QVariant Inteiro(const TClientDataSet& ncm, const char* campo) {
  const QString t = Texto(ncm, campo);
  if (t.isEmpty()) return QVariant(QMetaType(QMetaType::Int));
  return t.toInt();
}

// Parts with the same Empresa, Origem and Extarifario receive identical values, so one update
// covers the group. Tamanho counts digits and commas: items 12 and 345 give 2 + 1 + 3 = 6.
struct TGrupoNCM {
  int Empresa = 0, Extarifario = 0;
  QString Origem;
  QList<int> Itens;
  int Tamanho = 0;  // length of the comma-joined numbers
};

}  // namespace

// Goes through the register rows and returns a text in each case: the number of rows updated,
// "Nenhum registro alterado" for none, or the error followed by the last command. An error ends
// the loop at once, leaving the updates already made to the caller's transaction.
QString TdmPecaServer::AtualizaNCM(const TDataPacket& pcdsNCM, const QString& pCodSegNCMOrig) {
  QString comando;
  int alterados = 0;
  try {
    TComandosNota c(dmConexao ? dmConexao->SQLConnection : nullptr);
    TClientDataSet ncm;
    ncm.SetData(pcdsNCM);
    ncm.Open();
    for (ncm.First(); !ncm.Eof(); ncm.Next()) {
      const QString classificacao = Texto(ncm, "CLASSIFICACAO");
      const QString utilizacao = Texto(ncm, "UTILIZACAO_NCM");
      const QVariant segmentoNovo = Inteiro(ncm, "COD_SEGMENTO_NCM");
      // segmento finds the parts and segmentoNovo is written to them. With pCodSegNCMOrig "10" and
      // 20 in the row, parts under 10 move to 20; when it is blank, both are the row's own
      // segment.
      const QVariant segmento = pCodSegNCMOrig.trimmed().isEmpty() ? segmentoNovo : QVariant(pCodSegNCMOrig.toInt());
      // The CEST goes as the register has it (its leading zeros are part of the code).
      const QString cestTexto = Texto(ncm, "CEST");
      const QVariant cest = cestTexto.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(cestTexto);
      const QVariant tribEntrada = Inteiro(ncm, "CODIGO_TRIBUTACAO_ENTRADA");
      const QVariant tribSaida = Inteiro(ncm, "CODIGO_TRIBUTACAO_SAIDA");
      if (utilizacao == QLatin1String("P") || utilizacao == QLatin1String("A")) {
        // Writes one group. It reads the rates from the current row of ncm, so a group must be
        // written before the outer loop moves to the next row.
        auto grava = [&](const TGrupoNCM& g) {
          if (g.Itens.isEmpty()) return;
          QStringList sets;
          QVariantList v;
          auto poe = [&](const char* coluna, const QVariant& valor) {
            sets << QLatin1String(coluna) + QStringLiteral(" = ?");
            v << valor;
          };
          if (g.Origem == QLatin1String("I")) {
            if (g.Extarifario == 0) {
              poe("BASE_PIS", Taxa(ncm, "BASE_PIS_IMP"));
              poe("BASE_COFINS", Taxa(ncm, "BASE_COFINS_IMP"));
            }
            poe("ALIQUOTA_IPI", Taxa(ncm, "ALIQ_IPI_IMP"));
            poe("PCT_PIS_IMPORTA", Taxa(ncm, "ALIQ_PIS_IMP"));
            poe("PCT_COFINS_IMPORTA", Taxa(ncm, "ALIQ_COFINS_IMP"));
            poe("IMPOSTO_IMPORTACAO", Taxa(ncm, "IMPOSTO_IMPORTACAO"));
            poe("ALIQ_MAJORACAO_COFINS", Taxa(ncm, "ALIQ_MAJORACAO_COFINS"));
          } else {
            if (g.Extarifario == 0) {
              poe("BASE_PIS", Taxa(ncm, "BASE_PIS_NAC"));
              poe("BASE_COFINS", Taxa(ncm, "BASE_COFINS_NAC"));
            }
            QVariant ipi = Taxa(ncm, "ALIQ_IPI_NAC");
            // The general rate stands unless one of the three codes equals the group's
            // Extarifario. For Extarifario 5 with CODIGO_EXTARIFARIO_2 = 5, PCT_IPI_EXTARIFARIO_2
            // is used; the first match wins.
            if (g.Extarifario > 0) {
              for (const auto& [codigo, pct] : {std::pair{"CODIGO_EXTARIFARIO_1", "PCT_IPI_EXTARIFARIO_1"},
                                                std::pair{"CODIGO_EXTARIFARIO_2", "PCT_IPI_EXTARIFARIO_2"},
                                                std::pair{"CODIGO_EXTARIFARIO_3", "PCT_IPI_EXTARIFARIO_3"}}) {
                const QVariant cod = Inteiro(ncm, codigo);
                if (!cod.isNull() && cod.toInt() == g.Extarifario) {
                  ipi = Taxa(ncm, pct);
                  break;
                }
              }
            }
            poe("ALIQUOTA_IPI", ipi);
          }
          poe("COD_SEGMENTO_NCM", segmentoNovo);
          poe("CEST", cest);
          if (g.Origem != QLatin1String("I")) {
            // Clears import rates that a part may still carry from a time when its origin was I.
            sets << QStringLiteral("PCT_PIS_IMPORTA = null") << QStringLiteral("PCT_COFINS_IMPORTA = null")
                 << QStringLiteral("IMPOSTO_IMPORTACAO = null") << QStringLiteral("ALIQ_MAJORACAO_COFINS = null");
          }
          // Blank tax codes leave the part's own codes untouched, in contrast to CEST, which is
          // overwritten with null.
          if (!tribEntrada.isNull()) poe("CODIGO_TRIBUTACAO_E", tribEntrada);
          if (!tribSaida.isNull()) poe("CODIGO_TRIBUTACAO_S", tribSaida);
          QStringList listas;
          // A group of 2000 parts gives lists of 995, 995 and 10, joined with or.
          for (qsizetype i = 0; i < g.Itens.size(); i += kPorLista) {
            QStringList marcas;
            for (qsizetype j = i; j < std::min<qsizetype>(i + kPorLista, g.Itens.size()); ++j) {
              marcas << QStringLiteral("?");
              v << g.Itens.at(j);
            }
            listas << QStringLiteral("ITEM_ESTOQUE in (") + marcas.join(u',') + u')';
          }
          comando = QStringLiteral("update PEC_ITEM_ESTOQUE set ") + sets.join(QStringLiteral(", ")) +
                    QStringLiteral(" where POSICAO_FISCAL = ? and EMPRESA = ? and (") +
                    listas.join(QStringLiteral(" or ")) + QStringLiteral(") and COD_SEGMENTO_NCM = ?");
          // The condition's values come after the item lists in the text: put them in order.
          QVariantList valores = v.mid(0, v.size() - g.Itens.size());
          // With 12 set values and 3 parts, v holds 15: the first 12 are already in valores, then
          // come code and company, the last 3 of v, and the segment.
          valores << classificacao << g.Empresa;
          valores += v.mid(v.size() - g.Itens.size());
          valores << segmento;
          alterados += c.Executa(comando, valores);
        };
        // The sort brings equal groups together, which matters because a group closes at the first
        // part that differs.
        comando = QStringLiteral(
            "select EMPRESA, ITEM_ESTOQUE, ORIGEM_PECA, CODIGO_EXTARIFARIO from PEC_ITEM_ESTOQUE where POSICAO_FISCAL "
            "= ? and COD_SEGMENTO_NCM = ? order by EMPRESA, ORIGEM_PECA, CODIGO_EXTARIFARIO");
        struct TPeca {
          int Empresa, Item, Extarifario;
          QString Origem;
        };
        // The parts are read completely first, because grava updates the same table.
        QList<TPeca> pecas;
        QSqlQuery& q = c.Consulta(comando, {classificacao, segmento});
        while (q.next())
          pecas.append({q.value(0).toInt(), q.value(1).toInt(), q.value(3).isNull() ? 0 : q.value(3).toInt(),
                        Txt(q.value(2))});
        q.finish();
        TGrupoNCM g;
        bool aberto = false;
        for (const TPeca& p : pecas) {
          const QString& origem = p.Origem;
          // The length is tested before a part is added, so a group can pass the limit by one
          // number. With seven-digit numbers each further part adds 8: 3750 parts make 29999, one
          // more gives 30007, and the group closes at 3751.
          if (aberto && (p.Empresa != g.Empresa || p.Extarifario != g.Extarifario || origem != g.Origem ||
                         g.Tamanho > kTamanhoGrupo)) {
            grava(g);
            aberto = false;
          }
          if (!aberto) {
            g = TGrupoNCM{p.Empresa, p.Extarifario, origem, {}, 0};
            aberto = true;
          }
          g.Tamanho += static_cast<int>(QString::number(p.Item).size()) + (g.Itens.isEmpty() ? 0 : 1);
          g.Itens.append(p.Item);
        }
        // The loop writes a group only when a following part arrives, so the last one is written
        // here.
        if (aberto) grava(g);
      }
      if (utilizacao == QLatin1String("V") || utilizacao == QLatin1String("A")) {
        // Vehicles are found by the code alone, without the segment.
        comando = QStringLiteral("select EMPRESA, VEICULO, ORIGEM_VEICULO from VEI_VEICULO where POSICAO_FISCAL = ?");
        struct TVeiculo {
          int Empresa;
          // Kept as a QVariant so that the key is bound back just as it was read.
          QVariant Veiculo;
          bool Importado;
        };
        QList<TVeiculo> veiculos;
        QSqlQuery& q = c.Consulta(comando, {classificacao});
        while (q.next()) veiculos.append({q.value(0).toInt(), q.value(1), Txt(q.value(2)) == QLatin1String("I")});
        q.finish();
        for (const TVeiculo& vei : veiculos) {
          QStringList sets;
          QVariantList v;
          auto poe = [&](const char* coluna, const QVariant& valor) {
            sets << QLatin1String(coluna) + QStringLiteral(" = ?");
            v << valor;
          };
          poe("PCT_BASE_PIS", Taxa(ncm, vei.Importado ? "BASE_PIS_IMP" : "BASE_PIS_NAC"));
          poe("PCT_BASE_COFINS", Taxa(ncm, vei.Importado ? "BASE_COFINS_IMP" : "BASE_COFINS_NAC"));
          poe("ALIQUOTA_IPI", Taxa(ncm, vei.Importado ? "ALIQ_IPI_IMP" : "ALIQ_IPI_NAC"));
          // For a vehicle of another origin these columns are left as they are, whereas parts have
          // theirs set to null.
          if (vei.Importado) {
            poe("PCT_PIS_IMPORTA", Taxa(ncm, "ALIQ_PIS_IMP"));
            poe("PCT_COFINS_IMPORTA", Taxa(ncm, "ALIQ_COFINS_IMP"));
            poe("PCT_IMPOSTO_IMPORTACAO", Taxa(ncm, "IMPOSTO_IMPORTACAO"));
            poe("ALIQ_MAJORACAO_COFINS", Taxa(ncm, "ALIQ_MAJORACAO_COFINS"));
          }
          poe("CEST", cest);
          if (!tribSaida.isNull()) poe("TRIBUTA_VEICULO", tribSaida);
          comando = QStringLiteral("update VEI_VEICULO set ") + sets.join(QStringLiteral(", ")) +
                    QStringLiteral(" where POSICAO_FISCAL = ? and EMPRESA = ? and VEICULO = ?");
          alterados += c.Executa(comando, v + QVariantList{classificacao, vei.Empresa, vei.Veiculo});
        }
      }
    }
  } catch (const std::exception& e) {
    // For database errors the driver's text is reported in place of what().
    const auto* sql = dynamic_cast<const ESQLError*>(&e);
    const QString texto = sql ? sql->DriverText() : QString::fromUtf8(e.what());
    return texto + QStringLiteral(" - Comando: ") + comando;
  }
  return alterados > 0 ? QString::number(alterados) : QStringLiteral("Nenhum registro alterado");
}
