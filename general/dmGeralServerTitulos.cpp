// The general server module: whether a financial title of a document type may be changed by the
// user (the functions for titles of the user's own dealership and of another one).
#include "general/dmGeralServer.h"
#include "general/dmGeralServerInterno.h"

namespace {

// The code of a document type: "CH" 1, "AD" 2, "CR" 3, "CP" 4, "CT" 5, anything else 0. The
// type is compared upper-cased, so "ch" is checked as a cheque title.
int CodigoTipoDocumentoTitulo(const QString& tipo) {
  const QString t = tipo.toUpper();
  if (t == QLatin1String("CH")) return 1;
  if (t == QLatin1String("AD")) return 2;
  if (t == QLatin1String("CR")) return 3;
  if (t == QLatin1String("CP")) return 4;
  if (t == QLatin1String("CT")) return 5;
  return 0;
}

struct TFuncaoTitulo {
  int Funcao;
  const char16_t* Linha;
};

// Functions by code (1..5, "AD" of payables last) for the own and for another dealership.
const TFuncaoTitulo kFuncoesTituloPropria[] = {
    {1002, u"[1002] MANUTENÇÃO DE TÍTULOS DO TIPO CH -> CHEQUE PRÉ-DATADO"},
    {1003, u"[1003] MANUTENÇÃO DE TÍTULOS DO TIPO AD -> ADIANTAMENTO (A RECEBER)"},
    {1005, u"[1005] MANUTENÇÃO DE TÍTULOS DO TIPO CR -> CONTAS A RECEBER"},
    {1006, u"[1006] MANUTENÇÃO DE TÍTULOS DO TIPO CP -> CONTAS A PAGAR"},
    {1007, u"[1007] MANUTENÇÃO DE TÍTULOS DO TIPO CT -> CARTÃO DE CRÉDITO"},
    {1004, u"[1004] MANUTENÇÃO DE TÍTULOS DO TIPO AD -> ADIANTAMENTO (A PAGAR)"},
};
const TFuncaoTitulo kFuncoesTituloOutra[] = {
    {996, u"[0996] MANUTENÇÃO EM OUTRA REVENDA DE TÍTULOS DO TIPO CH -> CHEQUE PRÉ-DATADO"},
    {997, u"[0997] MANUTENÇÃO EM OUTRA REVENDA DE TÍTULOS DO TIPO AD -> ADIANTAMENTO (A RECEBER)"},
    {999, u"[0999] MANUTENÇÃO EM OUTRA REVENDA DE TÍTULOS DO TIPO CR -> CONTAS A RECEBER"},
    {1000, u"[1000] MANUTENÇÃO EM OUTRA REVENDA DE TÍTULOS DO TIPO CP -> CONTAS A PAGAR"},
    {1001, u"[1001] MANUTENÇÃO EM OUTRA REVENDA DE TÍTULOS DO TIPO CT -> CARTÃO DE CRÉDITO"},
    {998, u"[0998] MANUTENÇÃO EM OUTRA REVENDA DE TÍTULOS DO TIPO AD -> ADIANTAMENTO (A PAGAR)"},
};

}  // namespace

bool TdmGeralServer::PermiteAlterarPorTipoDocumento(const QString& sPfTipoDocumento, const QString& sPfPagarReceber,
                                                    bool bPfBotaoHabilitado, bool bPfManutencaoTitulo,
                                                    bool bPfManutencaoOutra, int iPfUsuario,
                                                    bool& bPfExistemFuncoesComplementares, QString& sPfMsge) {
  bPfExistemFuncoesComplementares = false;
  sPfMsge.clear();
  bool resultado = false;
  const int codigo = CodigoTipoDocumentoTitulo(sPfTipoDocumento);
  if (codigo == 0) return bPfBotaoHabilitado;
  sPfMsge = QStringLiteral("Não é possível prosseguir! Alteração do Título depende de permissão da função: \r\n");

  auto passo = [&](const TFuncaoTitulo (&funcoes)[6], const QString& lista) {
    try {
      TSQLDataSet& q = Abre(*sdsConsultaLoc,
                            QStringLiteral("select count(*) from GER_FUNCAO_USUARIO where USUARIO = :Usuario and "
                                           "FUNCAO in (") +
                                lista + QLatin1Char(')'),
                            {iPfUsuario});
      const int conta = q.IsEmpty() ? 0 : q.Fields()[0]->AsInteger();
      q.Close();
      if (conta <= 0) {
        resultado = bPfBotaoHabilitado;
        return;
      }
      bPfExistemFuncoesComplementares = true;
      const TFuncaoTitulo* f = nullptr;
      if (codigo == 2) {
        if (sPfPagarReceber == QLatin1String("R"))
          f = &funcoes[1];
        else if (sPfPagarReceber == QLatin1String("P"))
          f = &funcoes[5];
      } else {
        f = &funcoes[codigo - 1];
      }
      if (!f) {
        resultado = false;
        return;
      }
      resultado = PermissaoFuncao(iPfUsuario, f->Funcao);
      if (!resultado) sPfMsge += QString::fromUtf16(f->Linha);
    } catch (const std::exception& e) {
      // A failed check never lets the change through.
      sdsConsultaLoc->Close();
      qCWarning(lcGeralServer) << "PermiteAlterarPorTipoDocumento:" << e.what();
      resultado = false;
    }
  };
  if (bPfManutencaoTitulo) passo(kFuncoesTituloPropria, QStringLiteral("1002, 1003, 1004, 1005, 1006, 1007"));
  if (bPfManutencaoOutra) passo(kFuncoesTituloOutra, QStringLiteral("996, 997, 998, 999, 1000, 1001"));
  sPfMsge += QStringLiteral("\r\n\r\nCaso o Título tenha sido criado de forma indesejada, cancele este Título e refaça o "
                            "processo.");
  return resultado;
}
