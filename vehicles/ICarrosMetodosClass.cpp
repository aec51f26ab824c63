// The classifieds service's requests: the dealership's identity on the service, one JSON body per
// service, the library's reply read back.
#include "vehicles/ICarrosMetodosClass.h"

#include <QJsonDocument>

#include "general/BibliotecaDinamica.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SQLDataSet.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Reads "resultado" as text whichever way the library typed it: "OK" stays "OK" and the number 15
// becomes "15". A missing key, a null, a boolean or a nested object gives an empty string, the
// same answer the services give for a dealership outside the service.
QString TextoResultadoICarros(const QJsonObject& r) {
  const QJsonValue v = r.value(QLatin1String("resultado"));
  return v.isString() ? v.toString() : v.isDouble() ? QString::number(v.toDouble()) : QString();
}

// Copies the library's zero-terminated UTF-16 text into a QString, so the result no longer depends
// on the library's buffer. A null pointer becomes an empty string, which lets the error path in
// Executa build its message even when the library has no error text.
QString DeU16ICarros(const char16_t* t) { return t ? QString::fromUtf16(t) : QString(); }

}  // namespace

// The library object is created whatever UtilizaiCarros says; the flag decides only whether the
// start call is made. Executa does not look at FInicializou, so the services can still be called
// on an object built with false.
TICarrosMetodosClass::TICarrosMetodosClass(bool UtilizaiCarros)
    : FBiblioteca(std::make_unique<TBibliotecaDinamica>(QStringLiteral("ZbICarros01"))) {
  if (!UtilizaiCarros) return;
  // A library that cannot be started fails the first service that needs it.
  try {
    // Failing to resolve or run the start function must not stop the object from being built,
    // hence the catch below.
    FBiblioteca->Funcao<bool (*)()>("DLL_Inicializa_iCarros")();
    // Reached just when the start call returned without throwing; the destructor relies on it to
    // pair the end call with a start call.
    FInicializou = true;
  } catch (const std::exception&) {
    FInicializou = false;
  }
}

// Defined here, where TBibliotecaDinamica is complete, because the unique_ptr in the header sees
// just a forward declaration. FBiblioteca is destroyed after this body, so the end call still has
// its library object.
TICarrosMetodosClass::~TICarrosMetodosClass() {
  if (!FInicializou) return;
  try {
    // Destructors are noexcept by default, so an exception leaving this one would terminate the
    // program; everything thrown by the end call is absorbed.
    FBiblioteca->Funcao<void (*)()>("DLL_Finaliza_iCarros")();
  } catch (...) {
  }
}

// Common path of the services: look up the dealership's identity, wrap the parameters in one JSON
// body, call the library and parse its reply. An empty optional means no request was made; an
// optional holding an empty object means the library was called but gave no usable JSON object.
// Nome goes into the body and also labels the error text.
std::optional<QJsonObject> TICarrosMetodosClass::Executa(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda,
                                                         int Servico, const QString& Nome,
                                                         const QJsonObject& Parametros) {
  try {
    TSQLDataSet ds;
    ds.SetSQLConnection(pSQLConnection);
    ds.SetCommandText(
        QStringLiteral("select ID_NO_ICARROS from GER_REVENDA where EMPRESA = :Empresa and REVENDA = :Revenda"));
    // Parameters are filled by position, so these two lines follow the order of :Empresa and
    // :Revenda in the SQL.
    ds.Params()[0].SetValue(pEmpresa);
    ds.Params()[1].SetValue(pRevenda);
    ds.Open();
    // The row test comes first because a field may be read only when a row exists. An unknown
    // dealership and one with a null ID_NO_ICARROS are treated alike.
    const bool usa = !ds.IsEmpty() && !ds.Fields()[0]->IsNull();
    // The identity is taken out before Close, as the field's value belongs to the open dataset.
    const QString dealer = usa ? ds.Fields()[0]->AsString() : QString();
    ds.Close();
    // Leaves before the library is touched, so a dealership outside the service does not need the
    // library installed.
    if (!usa) return std::nullopt;
    // The envelope has the same six keys for every service; what differs between services sits
    // under "parametros", an empty object when there is nothing to pass.
    const QJsonObject corpo{{QStringLiteral("servico"), Servico},     {QStringLiteral("nome"), Nome},
                            {QStringLiteral("empresa"), pEmpresa},    {QStringLiteral("revenda"), pRevenda},
                            {QStringLiteral("dealer"), dealer},       {QStringLiteral("parametros"), Parametros}};
    // Kept in a named variable because utf16() below returns a pointer into this string, which
    // must stay alive until the library call returns.
    const QString texto = QString::fromUtf8(QJsonDocument(corpo).toJson(QJsonDocument::Compact));
    const char16_t* resposta = FBiblioteca->Funcao<const char16_t* (*)(int32_t, const char16_t*)>(
        "DLL_ExecutaServico_iCarros")(Servico, reinterpret_cast<const char16_t*>(texto.utf16()));
    // A null reply is the library's failure signal, and its text is fetched with a second call.
    // The throw sits inside the try, so it gets the same service prefix as a database or loading
    // failure.
    if (!resposta)
      throw Exception(DeU16ICarros(FBiblioteca->Funcao<const char16_t* (*)()>("DLL_UltimoErro_iCarros")()));
    // Text that is not valid JSON, or whose top level is not an object, parses to an empty object
    // instead of raising; callers then see missing keys.
    return QJsonDocument::fromJson(DeU16ICarros(resposta).toUtf8()).object();
  } catch (const std::exception& e) {
    // Names the service that failed: an error "X" in service 14 reads "Erro ao processar serviço
    // [Exclui Anúncio]: X".
    throw Exception(QStringLiteral("Erro ao processar serviço [") + Nome + QStringLiteral("]: ") +
                    QString::fromUtf8(e.what()));
  }
}

// The four credentials travel as separate named keys. All are strings, so swapped arguments
// compile without a warning. An empty answer may mean either that no request was made or that the
// reply had no "resultado".
QString TICarrosMetodosClass::ICarrosServico1(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda, const QString& pPassword, const QString& pUsername, const QString& pPasswordF, const QString& pUsernameF) {
  const auto r = Executa(pSQLConnection, pEmpresa, pRevenda, 1, QStringLiteral("Envia Credenciais"), QJsonObject{{QStringLiteral("Password"), pPassword}, {QStringLiteral("Username"), pUsername}, {QStringLiteral("PasswordF"), pPasswordF}, {QStringLiteral("UsernameF"), pUsernameF}});
  return r ? TextoResultadoICarros(*r) : QString();
}

// The reply is not kept. A normal return means the library answered or the dealership is outside
// the service; an exception is the one sign of failure.
void TICarrosMetodosClass::ICarrosServico2(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda) {
  Executa(pSQLConnection, pEmpresa, pRevenda, 2, QStringLiteral("Obtém Cores"), QJsonObject{});
}

// The segment is sent as given, without a check against the accepted values.
void TICarrosMetodosClass::ICarrosServico3(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda, const QString& pSegmento) {
  Executa(pSQLConnection, pEmpresa, pRevenda, 3, QStringLiteral("Obtém Acessórios"), QJsonObject{{QStringLiteral("segmento"), pSegmento}});
}

// Sends no parameters, so the outcome depends on the dealership's identity alone.
void TICarrosMetodosClass::ICarrosServico4(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda) {
  Executa(pSQLConnection, pEmpresa, pRevenda, 4, QStringLiteral("Obtém Combustíveis"), QJsonObject{});
}

// Differs from service 6 just in number and name; the segment key is spelled in lower case, unlike
// the capitalised keys of the ad services.
void TICarrosMetodosClass::ICarrosServico5(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda, const QString& pSegmento) {
  Executa(pSQLConnection, pEmpresa, pRevenda, 5, QStringLiteral("Obtém Marcas"), QJsonObject{{QStringLiteral("segmento"), pSegmento}});
}

// Takes the segment but no make, so no narrowing by make is asked for.
void TICarrosMetodosClass::ICarrosServico6(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda, const QString& pSegmento) {
  Executa(pSQLConnection, pEmpresa, pRevenda, 6, QStringLiteral("Obtém Modelos"), QJsonObject{{QStringLiteral("segmento"), pSegmento}});
}

// The accented name goes through UTF-8 for the JSON and back to UTF-16 for the call, so it arrives
// intact.
void TICarrosMetodosClass::ICarrosServico7(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda) {
  Executa(pSQLConnection, pEmpresa, pRevenda, 7, QStringLiteral("Obtém Transmissões (Câmbio)"), QJsonObject{});
}

// Takes no segment, unlike services 3, 5 and 6.
void TICarrosMetodosClass::ICarrosServico8(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda) {
  Executa(pSQLConnection, pEmpresa, pRevenda, 8, QStringLiteral("Obtém Versões"), QJsonObject{});
}

// The nine references are both input and output: the value the caller puts in is the fallback for
// a price the reply lacks, so they must be initialised before the call. With 0 in all of them and
// a reply holding just PrecoFipe 52000, pPrecoFipe becomes 52000 and the other eight stay 0.
void TICarrosMetodosClass::ICarrosServico10(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda, int pAno, int pKm, double pVersaoID, double& pPrecoFipe, double& pPrecoFipeBrasil, double& pPrecoMaximoBrasil, double& pPrecoMinimoBrasil, double& pPrecoMedioBrasil, double& pPrecoFipeUF, double& pPrecoMaximoUF, double& pPrecoMinimoUF, double& pPrecoMedioUF) {
  const auto r = Executa(pSQLConnection, pEmpresa, pRevenda, 10, QStringLiteral("Obtém Preços de um determinado modelo/ano/km"), QJsonObject{{QStringLiteral("Ano"), pAno}, {QStringLiteral("Km"), pKm}, {QStringLiteral("VersaoID"), pVersaoID}});
  // For a dealership outside the service the caller's nine values are left untouched.
  if (!r) return;
  // A missing "precos", or one that is not an object, becomes an empty object, and every line
  // below then keeps its fallback.
  const QJsonObject precos = r->value(QLatin1String("precos")).toObject();
  pPrecoFipe = precos.value(QLatin1String("PrecoFipe")).toDouble(pPrecoFipe);
  pPrecoFipeBrasil = precos.value(QLatin1String("PrecoFipeBrasil")).toDouble(pPrecoFipeBrasil);
  pPrecoMaximoBrasil = precos.value(QLatin1String("PrecoMaximoBrasil")).toDouble(pPrecoMaximoBrasil);
  pPrecoMinimoBrasil = precos.value(QLatin1String("PrecoMinimoBrasil")).toDouble(pPrecoMinimoBrasil);
  pPrecoMedioBrasil = precos.value(QLatin1String("PrecoMedioBrasil")).toDouble(pPrecoMedioBrasil);
  pPrecoFipeUF = precos.value(QLatin1String("PrecoFipeUF")).toDouble(pPrecoFipeUF);
  pPrecoMaximoUF = precos.value(QLatin1String("PrecoMaximoUF")).toDouble(pPrecoMaximoUF);
  pPrecoMinimoUF = precos.value(QLatin1String("PrecoMinimoUF")).toDouble(pPrecoMinimoUF);
  pPrecoMedioUF = precos.value(QLatin1String("PrecoMedioUF")).toDouble(pPrecoMedioUF);
}

// Works on the dealership's own identity, since no filter is passed.
void TICarrosMetodosClass::ICarrosServico11(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda) {
  Executa(pSQLConnection, pEmpresa, pRevenda, 11, QStringLiteral("Obtém Dealers"), QJsonObject{});
}

// Passes no ad number or page, and does not hand the list to the caller.
void TICarrosMetodosClass::ICarrosServico12(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda) {
  Executa(pSQLConnection, pEmpresa, pRevenda, 12, QStringLiteral("Obtém Anúncios"), QJsonObject{});
}

// Sends a new ad, so there is no ad number among the parameters; service 16 is the variant that
// carries one. Many neighbouring arguments are plain ints and are matched by position alone, so
// the order at the call site must be checked against this signature.
QString TICarrosMetodosClass::ICarrosServico13(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda, const QString& pVeiculo, int pCor, int pPorta, int pCombustivel, int pKm, int PAnoModelo, int pAnoProd, int pVersao, int pPlanID, int pPrioridade, double pPreco, double pPrecoRevenda, const QString& pPlaca, const QString& pTexto, const QString& pOpcionais, bool pRecurso1) {
  const auto r = Executa(pSQLConnection, pEmpresa, pRevenda, 13, QStringLiteral("Envia Anúncio"), QJsonObject{{QStringLiteral("Veiculo"), pVeiculo}, {QStringLiteral("Cor"), pCor}, {QStringLiteral("Porta"), pPorta}, {QStringLiteral("Combustivel"), pCombustivel}, {QStringLiteral("Km"), pKm}, {QStringLiteral("AnoModelo"), PAnoModelo}, {QStringLiteral("AnoProd"), pAnoProd}, {QStringLiteral("Versao"), pVersao}, {QStringLiteral("PlanID"), pPlanID}, {QStringLiteral("Prioridade"), pPrioridade}, {QStringLiteral("Preco"), pPreco}, {QStringLiteral("PrecoRevenda"), pPrecoRevenda}, {QStringLiteral("Placa"), pPlaca}, {QStringLiteral("Texto"), pTexto}, {QStringLiteral("Opcionais"), pOpcionais}, {QStringLiteral("Recurso1"), pRecurso1}});
  return r ? TextoResultadoICarros(*r) : QString();
}

// The ad number is an integer here, while the market-place deletion, service 71, takes it as text.
QString TICarrosMetodosClass::ICarrosServico14(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda, int pAnuncioID) {
  const auto r = Executa(pSQLConnection, pEmpresa, pRevenda, 14, QStringLiteral("Exclui Anúncio"), QJsonObject{{QStringLiteral("AnuncioID"), pAnuncioID}});
  return r ? TextoResultadoICarros(*r) : QString();
}

// Same fields as service 13 plus "Anuncio", the ad to change, placed between pVersao and pPlanID.
// A call adapted from service 13 must insert it exactly there, or the later integers shift by one.
QString TICarrosMetodosClass::ICarrosServico16(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda, const QString& pVeiculo, int pCor, int pPorta, int pCombustivel, int pKm, int PAnoModelo, int pAnoProd, int pVersao, int pAnuncio, int pPlanID, int pPrioridade, double pPreco, double pPrecoRevenda, const QString& pPlaca, const QString& pTexto, const QString& pOpcionais, bool pRecurso1) {
  const auto r = Executa(pSQLConnection, pEmpresa, pRevenda, 16, QStringLiteral("Atualiza Anúncio"), QJsonObject{{QStringLiteral("Veiculo"), pVeiculo}, {QStringLiteral("Cor"), pCor}, {QStringLiteral("Porta"), pPorta}, {QStringLiteral("Combustivel"), pCombustivel}, {QStringLiteral("Km"), pKm}, {QStringLiteral("AnoModelo"), PAnoModelo}, {QStringLiteral("AnoProd"), pAnoProd}, {QStringLiteral("Versao"), pVersao}, {QStringLiteral("Anuncio"), pAnuncio}, {QStringLiteral("PlanID"), pPlanID}, {QStringLiteral("Prioridade"), pPrioridade}, {QStringLiteral("Preco"), pPreco}, {QStringLiteral("PrecoRevenda"), pPrecoRevenda}, {QStringLiteral("Placa"), pPlaca}, {QStringLiteral("Texto"), pTexto}, {QStringLiteral("Opcionais"), pOpcionais}, {QStringLiteral("Recurso1"), pRecurso1}});
  return r ? TextoResultadoICarros(*r) : QString();
}

// The one service that answers with a number.
int TICarrosMetodosClass::ICarrosServico17(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda, int pAnuncioID, const QString& pFoto, const QString& pTipoFoto) {
  const auto r = Executa(pSQLConnection, pEmpresa, pRevenda, 17, QStringLiteral("Envia Imagem Anúncio"), QJsonObject{{QStringLiteral("AnuncioID"), pAnuncioID}, {QStringLiteral("Foto"), pFoto}, {QStringLiteral("TipoFoto"), pTipoFoto}});
  // toInt gives 0 unless "resultado" is a whole JSON number: 12 gives 12, but the text "12" gives
  // 0. Zero therefore also covers a reply without a result and a dealership outside the service.
  return r ? r->value(QLatin1String("resultado")).toInt() : 0;
}

// Needs both numbers, the ad's and the image's; both are ints and the ad comes first.
QString TICarrosMetodosClass::ICarrosServico18(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda, int pAnuncioID, int pImagemID) {
  const auto r = Executa(pSQLConnection, pEmpresa, pRevenda, 18, QStringLiteral("Exclui Imagem de Anúncio"), QJsonObject{{QStringLiteral("AnuncioID"), pAnuncioID}, {QStringLiteral("ImagemID"), pImagemID}});
  return r ? TextoResultadoICarros(*r) : QString();
}

// The order text comes before the ad number and is forwarded as it stands, with no parsing here.
QString TICarrosMetodosClass::ICarrosServico19(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda, const QString& pOrdem, int pAnuncioID) {
  const auto r = Executa(pSQLConnection, pEmpresa, pRevenda, 19, QStringLiteral("Ordena Imagens"), QJsonObject{{QStringLiteral("Ordem"), pOrdem}, {QStringLiteral("AnuncioID"), pAnuncioID}});
  return r ? TextoResultadoICarros(*r) : QString();
}

// The market-place ad identifies itself by a text pAnuncio, where service 16 uses an integer.
// pDealerPhone is a double because a number such as 11987654321 exceeds the 32-bit int limit of
// 2147483647, while a double holds it exactly.
QString TICarrosMetodosClass::ICarrosServico70(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda, const QString& pAnuncio, const QString& pVeiculo, int pCor, int pPorta, int pCombustivel, int pKm, int PAnoModelo, int pAnoProd, int pVersao, int pPlanID, int pPrioridade, int pMakeId, int pModelId, double pDealerPhone, double pPreco, double pPrecoRevenda, const QString& pPlaca, const QString& pTexto, const QString& pOpcionais, const QString& pState, const QString& pTipoAnuncio, bool pRecurso1) {
  const auto r = Executa(pSQLConnection, pEmpresa, pRevenda, 70, QStringLiteral("Envia Anúncio Market Places"), QJsonObject{{QStringLiteral("Anuncio"), pAnuncio}, {QStringLiteral("Veiculo"), pVeiculo}, {QStringLiteral("Cor"), pCor}, {QStringLiteral("Porta"), pPorta}, {QStringLiteral("Combustivel"), pCombustivel}, {QStringLiteral("Km"), pKm}, {QStringLiteral("AnoModelo"), PAnoModelo}, {QStringLiteral("AnoProd"), pAnoProd}, {QStringLiteral("Versao"), pVersao}, {QStringLiteral("PlanID"), pPlanID}, {QStringLiteral("Prioridade"), pPrioridade}, {QStringLiteral("MakeId"), pMakeId}, {QStringLiteral("ModelId"), pModelId}, {QStringLiteral("DealerPhone"), pDealerPhone}, {QStringLiteral("Preco"), pPreco}, {QStringLiteral("PrecoRevenda"), pPrecoRevenda}, {QStringLiteral("Placa"), pPlaca}, {QStringLiteral("Texto"), pTexto}, {QStringLiteral("Opcionais"), pOpcionais}, {QStringLiteral("State"), pState}, {QStringLiteral("TipoAnuncio"), pTipoAnuncio}, {QStringLiteral("Recurso1"), pRecurso1}});
  return r ? TextoResultadoICarros(*r) : QString();
}

// Market-place ads are keyed by text, so the number is sent as a JSON string.
QString TICarrosMetodosClass::ICarrosServico71(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda, const QString& pAnuncioID) {
  const auto r = Executa(pSQLConnection, pEmpresa, pRevenda, 71, QStringLiteral("Exclui Anúncio Market Places"), QJsonObject{{QStringLiteral("AnuncioID"), pAnuncioID}});
  return r ? TextoResultadoICarros(*r) : QString();
}

// Like service 12, makes the request without returning the list.
void TICarrosMetodosClass::ICarrosServico72(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda) {
  Executa(pSQLConnection, pEmpresa, pRevenda, 72, QStringLiteral("Obtém Anúncios Market Places"), QJsonObject{});
}

// The image's position goes along with the upload, where the classifieds site has service 19 for
// ordering. The answer is text, not the integer of service 17.
QString TICarrosMetodosClass::ICarrosServico73(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda, const QString& pAnuncioID, const QString& pFoto, const QString& pTipoFoto, int pOrdem) {
  const auto r = Executa(pSQLConnection, pEmpresa, pRevenda, 73, QStringLiteral("Envia Imagem Anúncio Market Places"), QJsonObject{{QStringLiteral("AnuncioID"), pAnuncioID}, {QStringLiteral("Foto"), pFoto}, {QStringLiteral("TipoFoto"), pTipoFoto}, {QStringLiteral("Ordem"), pOrdem}});
  return r ? TextoResultadoICarros(*r) : QString();
}

// Both identifiers are text, unlike the integers of service 18, so swapping them compiles
// unnoticed.
QString TICarrosMetodosClass::ICarrosServico74(TSQLConnection* pSQLConnection, int pEmpresa, int pRevenda, const QString& pAnuncioID, const QString& pImagemID) {
  const auto r = Executa(pSQLConnection, pEmpresa, pRevenda, 74, QStringLiteral("Exclui Imagem de Anúncio Market Places"), QJsonObject{{QStringLiteral("AnuncioID"), pAnuncioID}, {QStringLiteral("ImagemID"), pImagemID}});
  return r ? TextoResultadoICarros(*r) : QString();
}
