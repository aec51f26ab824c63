// Generation of the NF-e XML of a recorded note through the NF-e database library
// (libQuarnKovoNfeDb, loaded on each call from the program's folder).
#include <QDir>
#include <QLoggingCategory>

#include "general/BibliotecaDinamica.h"
#include "nfe/dmNotaFiscalEletronicaServer.h"
#include "platform/data/SQLConnection.h"
#include "platform/libs/QuarnKovoNfeDb/NfeParam.h"
#include "platform/rtl/SysUtils.h"
#include "util/MessageCallback.h"
#include "util/UVariaveis.h"

namespace {
Q_LOGGING_CATEGORY(lcNfeGeracao, "quarn.nfe.geracao")
}

// Fills a parameter block from the arguments and the module's own fields, has the library build
// the XML, and hands back its texts through the three reference parameters. True means the library
// returned non-zero. Any Exception raised on the way becomes status "99" with a message and false,
// so callers need not catch that type.
bool TdmNotaFiscalEletronicaServer::GeraNFeletronica(
    int PEmpresa, int PRevenda, int /*PRequisicao*/, int PNroNota, int PContato, const QString& PTipoTransacao,
    const QString& PSerie, const QString& PEntraSaida, const QString& POrigem, const QString& /*PTipoEmissao*/,
    const QString& PMarca, const QString& PTipoMarca, const QString& /*PBancoDados*/, const QString& PDataHora,
    int /*PTempo_Espera_NFe*/, QString& PStatusNFE, QString& PDescrStatusNFE, QString& PSituacaoNFE, int PFormulario,
    bool PValorLiquido, bool PImpTitulosVlrProporcional, const QString& PTipoPeca, const QString& PCodigoMD5,
    bool PUsaQuarnTef, const QString& /*Pretransmissao*/, const QString& PCnpjEmpresaDesenvolvedora,
    const QString& PResponsavelEmpresaDesenvolvedora, const QString& PEmailEmpresaDesenvolvedora,
    const QString& PTelefoneEmpresaDesenvolvedora) {
  // 1. The block and the three counted texts.
  TNfeParam p = NfeParamNovo();
  // Declared outside the try block because they are read after it, when the library object has
  // already gone out of scope. Each output starts with the caller's text, so one the library does
  // not write comes back with that text.
  TNfeTextoCurto status, descricao, situacao, tecnologia;
  NfeTextoCurto(status, PStatusNFE);
  NfeTextoCurto(descricao, PDescrStatusNFE);
  NfeTextoCurto(situacao, PSituacaoNFE);
  NfeTextoCurto(tecnologia, UVariaveis::Tecnologia);

  bool resultado = false;
  try {
    // 2. The note as the table of the block says.
    TDateTime dataHora = 0;
    // A date without a time is accepted as a second form. If both parses fail, the throw goes to
    // the catch below and the library is never loaded.
    if (!TryStrToDateTime(PDataHora, dataHora) && !TryStrToDate(PDataHora, dataHora))
      throw EConvertError(QStringLiteral("'%1' não é uma data e hora válida").arg(PDataHora));
    p.DataHora = dataHora;
    p.Revenda = PRevenda;
    NfeTextoCurto(p.EntradaSaida, PEntraSaida);
    NfeTextoCurto(p.TipoNota, QStringLiteral("NFe"));
    p.NroNota = PNroNota;
    NfeTextoCurto(p.Serie, PSerie);
    p.Empresa = PEmpresa;
    NfeTextoCurto(p.TipoPeca, PTipoPeca);
    NfeTextoCurto(p.TipoMarca, PTipoMarca);
    NfeTextoCurto(p.TipoTransacao, PTipoTransacao);
    p.Formulario = PFormulario;
    // Booleans cross the library boundary as integers, 1 for true and 0 for false.
    p.ValorLiquido = PValorLiquido ? 1 : 0;
    p.Contato = PContato;
    NfeTextoCurto(p.Marca, PMarca);
    p.ImpTitulosVlrProporcional = PImpTitulosVlrProporcional ? 1 : 0;
    NfeTextoCurto(p.CodigoMD5, PCodigoMD5);
    NfeTextoCurto(p.Origem, POrigem);
    // From here to the FCX flag the values come from fields of this module, not from arguments, so
    // they must be set before this call.
    NfeTextoCurto(p.SerieNotaCupom, FsPbSerieNotaCupom);
    p.CodCFONFCupom = FiPbCodCFONFCupom;
    p.NumeroNotaCupom = FiPbNumeroNotaCupom;
    NfeTextoCurto(p.OSSelecIVECO, FsPbOSSelecIVECO);
    p.NotaCupom = FbPbNotaCupom ? 1 : 0;
    p.GeraNFSeAposCupom = FbPbGeraNFSeAposCupom ? 1 : 0;
    p.ImprimeVlrLiquidoFCX = FbPbImprimeVlrLiquidoFCX ? 1 : 0;
    p.UsaQuarnTef = PUsaQuarnTef ? 1 : 0;
    NfeTextoCurto(p.CnpjEmpresaDesenvolvedora, PCnpjEmpresaDesenvolvedora);
    NfeTextoCurto(p.ResponsavelEmpresaDesenvolvedora, PResponsavelEmpresaDesenvolvedora);
    NfeTextoCurto(p.EmailEmpresaDesenvolvedora, PEmailEmpresaDesenvolvedora);
    NfeTextoCurto(p.TelefoneEmpresaDesenvolvedora, PTelefoneEmpresaDesenvolvedora);

    // 3. The library, on the connection that holds the caller's transaction.
    TBibliotecaDinamica biblioteca(NomeBibliotecaNfeDb);
    // A configured folder replaces the default place: for a library named X, the file opened is
    // libX.so in that folder.
    if (!PastaBibliotecaNfeDb.isEmpty())
      biblioteca.SetArquivo(QDir(PastaBibliotecaNfeDb).filePath(QStringLiteral("lib%1.so").arg(NomeBibliotecaNfeDb)));
    auto gera = biblioteca.Funcao<TGeraNFeletronica>("GeraNFeletronica");
    // Only the connection's name is passed, empty when there is no connection. The named local
    // keeps the text alive while the library reads it.
    const QString conexao = FSQLConnection ? FSQLConnection->QtConnectionName() : QString();
    resultado = gera(BibliotecaC::U16(conexao), &tecnologia, &p, &status, 255, &descricao, 255) != 0;
  } catch (const Exception& e) {
    // 4. A missing library or export, or a failure before the call.
    PStatusNFE = QStringLiteral("99");
    PDescrStatusNFE =
        QStringLiteral("Não foi possível gerar o XML da NFe. Motivo: [") + e.Message() + QStringLiteral("]");
    qCWarning(lcNfeGeracao) << PDescrStatusNFE;
    return false;
  }
  // 5. The outputs as the library left them.
  PStatusNFE = NfeTexto(status);
  PDescrStatusNFE = NfeTexto(descricao);
  PSituacaoNFE = NfeTexto(situacao);
  return resultado;
}
