/*
 * Answers the external-program interface from memory: each interface call is appended to Chamadas,
 * and its answer comes from a queue or a default. Address openings, browser starts and program
 * starts draw on the same result queue, in call order, while waits have a queue of their own.
 * Tests fill the queues before running the code under test and read Chamadas afterwards, with the
 * scope class installing the recorder and restoring the earlier service.
 */
#include "platform/ui/ProgramaExternoGravador.h"

#include "platform/rtl/SysUtils.h"

TInicioPrograma TProgramaExternoGravador::ProximoInicio() {
  TInicioPrograma inicio;
  inicio.Resultado = ResultadoInicioOK;
  if (!m_resultados.empty()) {
    inicio.Resultado = m_resultados.front();
    m_resultados.pop_front();
  }
  // Only a successful start uses up an identifier. After PushResultado(2), the first start gives
  // code 2 with Processo 0, and the next gives 42 with 1001.
  if (inicio.OK()) inicio.Processo = ++m_proximoProcesso;
  return inicio;
}

int TProgramaExternoGravador::AbreEndereco(const QString& endereco) {
  TChamadaProgramaExterno chamada;
  chamada.Tipo = TChamadaProgramaExterno::tpAbreEndereco;
  chamada.Endereco = endereco;
  Chamadas.push_back(chamada);
  // Takes a queued result like the other starts; a success also advances the identifier counter,
  // though the identifier is not recorded.
  return ProximoInicio().Resultado;
}

TInicioPrograma TProgramaExternoGravador::IniciaNavegadorApp(const QString& navegador, const QString& url) {
  TChamadaProgramaExterno chamada;
  chamada.Tipo = TChamadaProgramaExterno::tpNavegadorApp;
  // Recorded as configured: the recorder does not run ResolveNavegador.
  chamada.Programa = navegador;
  chamada.Endereco = url;
  chamada.Argumentos = QStringList{QStringLiteral("--app=") + url};
  // Drawn before the call is stored, so that the record carries the same identifier the caller
  // receives.
  const TInicioPrograma inicio = ProximoInicio();
  chamada.Processo = inicio.Processo;
  Chamadas.push_back(chamada);
  return inicio;
}

TInicioPrograma TProgramaExternoGravador::IniciaPrograma(const QString& programa, const QStringList& argumentos,
                                                         const QString& pasta) {
  TChamadaProgramaExterno chamada;
  chamada.Tipo = TChamadaProgramaExterno::tpPrograma;
  chamada.Programa = programa;
  chamada.Argumentos = argumentos;
  chamada.Pasta = pasta;
  const TInicioPrograma inicio = ProximoInicio();
  chamada.Processo = inicio.Processo;
  Chamadas.push_back(chamada);
  return inicio;
}

TFimEspera TProgramaExternoGravador::AguardaPrograma(qint64 processo, int msLimite) {
  TChamadaProgramaExterno chamada;
  chamada.Tipo = TChamadaProgramaExterno::tpAguarda;
  chamada.Processo = processo;
  chamada.MsLimite = msLimite;
  Chamadas.push_back(chamada);
  // Returns at once whatever msLimite says; the limit is only recorded.
  if (m_esperas.empty()) return TFimEspera::feTerminou;
  const TFimEspera fim = m_esperas.front();
  m_esperas.pop_front();
  return fim;
}

bool TProgramaExternoGravador::ProgramaAtivo(qint64 processo) {
  TChamadaProgramaExterno chamada;
  chamada.Tipo = TChamadaProgramaExterno::tpAtivo;
  chamada.Processo = processo;
  Chamadas.push_back(chamada);
  return m_ativo;
}

// The reference points into Chamadas, so it may dangle after the next recorded call or Clear.
const TChamadaProgramaExterno& TProgramaExternoGravador::UltimaChamada() const {
  if (Chamadas.empty()) throw EListError(QStringLiteral("Nenhum programa externo foi chamado."));
  return Chamadas.back();
}

QStringList TProgramaExternoGravador::Enderecos() const {
  QStringList enderecos;
  for (const auto& chamada : Chamadas)
    if (chamada.Tipo == TChamadaProgramaExterno::tpAbreEndereco ||
        chamada.Tipo == TChamadaProgramaExterno::tpNavegadorApp)
      enderecos << chamada.Endereco;
  return enderecos;
}

// Keeps m_ativo and the identifier counter, so identifiers go on rising after a clear.
void TProgramaExternoGravador::Clear() {
  Chamadas.clear();
  m_resultados.clear();
  m_esperas.clear();
}

TProgramaExternoGravadorScope::TProgramaExternoGravadorScope()
    : m_gravador(std::make_shared<TProgramaExternoGravador>()), m_anterior(SetProgramaExterno(m_gravador)) {}

// Nested scopes must end in reverse order, or a later one would reinstall an earlier recorder.
TProgramaExternoGravadorScope::~TProgramaExternoGravadorScope() { SetProgramaExterno(m_anterior); }
