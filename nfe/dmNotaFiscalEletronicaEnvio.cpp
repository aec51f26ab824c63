// The NF-e client module's transmission forwards: the time-zone offset of the dealership and the
// call of the server's transmission with the general message callback. The XML passes as its
// bytes both ways.
#include <QBuffer>
#include <QDateTime>
#include <QSaveFile>

#include "core/Aplicacao.h"
#include "nfe/dmNotaFiscalEletronica.h"
#include "nfe/dmNotaFiscalEletronicaServer.h"
#include "platform/data/Field.h"
#include "platform/data/SQLDataSet.h"
#include "util/MessageCallback.h"

// Sends a note through FServidor and then, if the resulting situation calls for it, saves a sale
// notice file to disk. Both send methods run the same sequence: work out the dealership's offset,
// make the server call, then pass the situation that call left behind to the notice step. The
// server's answer is held before the notice step and returned unchanged. The offset query and the
// notice query take turns on the server's sdsAux1NFE, so each closes it before setting its own
// text and again once its values are read.
int TdmNotaFiscalEletronica::FusoHorarioRevenda(int PEmpresa, int PRevenda) {
  TSQLDataSet& ds = *FServidor->sdsAux1NFE;
  ds.Close();
  ds.SetCommandText(
      QStringLiteral("select FUSO_HORARIO from GER_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA"));
  ds.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(PEmpresa);
  ds.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(PRevenda);
  ds.Open();
  // A missing dealership row, a null column and a stored 0 all end up as 0 here, and the test
  // below replaces that with the workstation's value.
  int fuso = ds.IsEmpty() || ds.Fields()[0]->IsNull() ? 0 : ds.Fields()[0]->AsInteger();
  ds.Close();
  // The workstation's bias (minutes to add to local time to reach UTC) when the dealership has
  // none.
  if (fuso == 0) fuso = -QDateTime::currentDateTime().offsetFromUtc() / 60;
  // On a workstation three hours behind UTC, offsetFromUtc gives -10800 seconds, so the fallback
  // returns 180.
  return fuso;
}

// The offset has to be read first because it is an argument of the server call. The notice step
// must come after that call, since it reads PSituacaoNFE as the server left it.
bool TdmNotaFiscalEletronica::EnviaNfe(int PEmpresa, int PRevenda, int PRequisicao, int PNroNota,
                                       const QString& PTipoTransacao, const QString& PSerie,
                                       const QString& PSituacaoEnvio, QString& PStatusNFE, QString& PDescrStatusNFE,
                                       QString& PSituacaoNFE, QString& vEmailCliente, QString& vChaveNFe,
                                       QByteArray& vXMLNFe, const QString& pPagamentosTef,
                                       const QString& pPagamentosPOS, const QString& pPagamentosDigitado,
                                       const QString& pCnpjDes, const QString& pResDes, const QString& pEmailDes,
                                       const QString& pTelDes) {
  const int fuso = FusoHorarioRevenda(PEmpresa, PRevenda);
  const bool r = FServidor->EnviaNfe(PEmpresa, PRevenda, PRequisicao, PNroNota, PTipoTransacao, PSerie,
                                     PSituacaoEnvio, PStatusNFE, PDescrStatusNFE, PSituacaoNFE, vEmailCliente,
                                     vChaveNFe, vXMLNFe, CallbackMensagem(), fuso, pPagamentosTef, pPagamentosPOS,
                                     pPagamentosDigitado, pCnpjDes, pResDes, pEmailDes, pTelDes);
  AvisoDeVendaAposEnvio(PEmpresa, PRevenda, PNroNota, PSerie, PTipoTransacao, PSituacaoNFE);
  return r;
}

bool TdmNotaFiscalEletronica::EnviaNfeServer(
    int PEmpresa, int PRevenda, int PRequisicao, int PNroNota, const QString& PTipoTransacao, const QString& PSerie,
    const QString& PSituacaoEnvio, const QString& PCNPJ, const QString& PNfeTipoUtilizacao,
    const QString& PWsIntegracaoNfe, const QString& PPathSchemaNfe, int PNfeAmbiente, int PNfeCodigoUf,
    const QString& PNfeCertificado, const QString& PPathCertificado, const QString& PPasswordCertificado,
    const QString& PWsRecepcaoDpec, const QString& PWsNferecepcao, const QString& PWsNferetrecepcao,
    const QString& PWsNfecancelamento, const QString& PWsNfeinutilizacao, const QString& PWsNfeconsultaprotocolo,
    const QString& PWsNfestatusservico, const QString& PWsNfeevento, const QString& PWsNfeCartaCorrecao,
    const QString& PPathNfeEmitida, QString& PStatusNFE, QString& PDescrStatusNFE, QString& PSituacaoNFE,
    QString& vEmailCliente, QString& vChaveNFe, QByteArray& vXMLNFe, const QString& pPagamentosTef,
    const QString& pPagamentosPOS, const QString& pPagamentosDigitado, const QString& pCnpjDes, const QString& pResDes,
    const QString& pEmailDes, const QString& pTelDes) {
  const int fuso = FusoHorarioRevenda(PEmpresa, PRevenda);
  // The four identifying numbers travel as one text in this fixed order: company 1, dealership 2,
  // request 30 and note 456 give "1;2;30;456".
  const QString chave = QStringLiteral("%1;%2;%3;%4").arg(PEmpresa).arg(PRevenda).arg(PRequisicao).arg(PNroNota);
  const bool r = FServidor->EnviaNfeServer(
      chave, PTipoTransacao, PSerie, PSituacaoEnvio, PCNPJ, PNfeTipoUtilizacao, PWsIntegracaoNfe, PPathSchemaNfe,
      PNfeAmbiente, PNfeCodigoUf, PNfeCertificado, PPathCertificado, PPasswordCertificado, PWsRecepcaoDpec,
      PWsNferecepcao, PWsNferetrecepcao, PWsNfecancelamento, PWsNfeinutilizacao, PWsNfeconsultaprotocolo,
      PWsNfestatusservico, PWsNfeevento, PWsNfeCartaCorrecao, PPathNfeEmitida, PStatusNFE, PDescrStatusNFE,
      PSituacaoNFE, vEmailCliente, vChaveNFe, vXMLNFe, CallbackMensagem(), fuso, pPagamentosTef, pPagamentosPOS,
      pPagamentosDigitado, pCnpjDes, pResDes, pEmailDes, pTelDes);
  AvisoDeVendaAposEnvio(PEmpresa, PRevenda, PNroNota, PSerie, PTipoTransacao, PSituacaoNFE);
  return r;
}

// Goes on only for situations A and C. The try block covers the query, the server call and the
// file writing, so a standard exception there becomes a warning message and the send that came
// before keeps its result.
void TdmNotaFiscalEletronica::AvisoDeVendaAposEnvio(int PEmpresa, int PRevenda, int PNroNota, const QString& PSerie,
                                                    const QString& PTipoTransacao, const QString& PSituacaoNFE) {
  if (PSituacaoNFE != u"A" && PSituacaoNFE != u"C") return;
  try {
    TSQLDataSet& ds = *FServidor->sdsAux1NFE;
    ds.Close();
    // The left join keeps the header row when the note has no vehicle, leaving VEICULO null.
    // "first 1" limits the result to one row even if the note has several vehicles.
    ds.SetCommandText(QStringLiteral(
        "select first 1 V.VEICULO, C.CONTATO, C.CONTADOR from FAT_MOVIMENTO_CAPA C left join FAT_MOVIMENTO_VEICULO V "
        "on V.EMPRESA = C.EMPRESA and V.REVENDA = C.REVENDA and V.NUMERO_NOTA_FISCAL = C.NUMERO_NOTA_FISCAL and "
        "V.SERIE_NOTA_FISCAL = C.SERIE_NOTA_FISCAL and V.TIPO_TRANSACAO = C.TIPO_TRANSACAO and V.CONTADOR = "
        "C.CONTADOR where C.EMPRESA = :EMPRESA and C.REVENDA = :REVENDA and C.NUMERO_NOTA_FISCAL = :NUMERO and "
        "C.SERIE_NOTA_FISCAL = :SERIE and C.TIPO_TRANSACAO = :TIPO"));
    ds.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(PEmpresa);
    ds.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(PRevenda);
    ds.ParamByName(QStringLiteral("NUMERO")).SetAsInteger(PNroNota);
    ds.ParamByName(QStringLiteral("SERIE")).SetAsString(PSerie);
    ds.ParamByName(QStringLiteral("TIPO")).SetAsString(PTipoTransacao);
    ds.Open();
    // False both for no row and for a null vehicle. The values are copied into locals because the
    // dataset is closed before they are used.
    const bool temVeiculo = !ds.IsEmpty() && !ds.FieldByName(QStringLiteral("VEICULO"))->IsNull();
    const QString veiculo = temVeiculo ? ds.FieldByName(QStringLiteral("VEICULO"))->AsString() : QString();
    const QString contato = ds.IsEmpty() ? QString() : ds.FieldByName(QStringLiteral("CONTATO"))->AsString();
    const QString contador = ds.IsEmpty() ? QStringLiteral("0") : ds.FieldByName(QStringLiteral("CONTADOR"))->AsString();
    ds.Close();
    if (!temVeiculo) return;
    QString nome;
    std::unique_ptr<QBuffer> arquivo;
    // nome and arquivo are filled through references; if either comes back empty there is nothing
    // to write.
    FServidor->VerificaAvisoDeVenda(veiculo, QString::number(PEmpresa), QString::number(PRevenda),
                                    QString::number(PNroNota), contador, PSerie, PTipoTransacao, contato, nome,
                                    arquivo);
    if (nome.isEmpty() || !arquivo) return;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a throw in
    // the loop below leaves an existing file of that name as it was.
    QSaveFile f(nome);
    if (!f.open(QIODevice::WriteOnly)) throw EInOutError(QStringLiteral("Não foi possível criar o arquivo [%1]: %2").arg(nome, f.errorString()));
    char bloco[1024];
    // Reading starts at the buffer's current position, so it is rewound to copy the content from
    // its first byte.
    arquivo->seek(0);
    // Copies in blocks of up to 1024 bytes: 2500 bytes go out as 1024, 1024 and 452, and the next
    // read returns 0 and ends the loop.
    while (true) {
      const qint64 n = arquivo->read(bloco, sizeof bloco);
      if (n <= 0) break;
      if (f.write(bloco, n) != n) throw EInOutError(QStringLiteral("Falha ao gravar o arquivo [%1].").arg(nome));
    }
    // The file appears under its final name only here, so a failed commit has to be reported like
    // a failed write.
    if (!f.commit()) throw EInOutError(QStringLiteral("Falha ao gravar o arquivo [%1].").arg(nome));
  } catch (const std::exception& e) {
    EnviaMensagemServidor(CallbackMensagem(), QStringLiteral("mtWarning"),
                          QStringLiteral("Aviso de venda não gerado: ") + QString::fromUtf8(e.what()));
  }
}
