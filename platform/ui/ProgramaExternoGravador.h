#pragma once
// A stand-in for the external-program service in tests: records every call and starts nothing.
// Each start answers with the next queued result (default: started, with an invented process
// identifier); a wait answers feTerminou unless the test queued another ending.

#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

#include "platform/ui/ProgramaExterno.h"

struct TChamadaProgramaExterno {
  enum TTipo { tpAbreEndereco, tpNavegadorApp, tpPrograma, tpAguarda, tpAtivo };
  TTipo Tipo = tpAbreEndereco;
  QString Programa;        // the browser or program (empty for AbreEndereco)
  QStringList Argumentos;  // as they would be handed to the program
  QString Endereco;        // AbreEndereco: the address; NavegadorApp: the url
  QString Pasta;
  qint64 Processo = 0;
  int MsLimite = 0;
};

class TProgramaExternoGravador : public IProgramaExterno {
 public:
  int AbreEndereco(const QString& endereco) override;
  TInicioPrograma IniciaNavegadorApp(const QString& navegador, const QString& url) override;
  TInicioPrograma IniciaPrograma(const QString& programa, const QStringList& argumentos, const QString& pasta) override;
  TFimEspera AguardaPrograma(qint64 processo, int msLimite) override;
  bool ProgramaAtivo(qint64 processo) override;

  void PushResultado(int resultado) { m_resultados.push_back(resultado); }
  void PushFimEspera(TFimEspera fim) { m_esperas.push_back(fim); }
  // Whether ProgramaAtivo answers true (default false: the program already ended).
  void SetAtivo(bool ativo) { m_ativo = ativo; }

  int CallCount() const { return static_cast<int>(Chamadas.size()); }
  const TChamadaProgramaExterno& UltimaChamada() const;  // EListError when nothing was called
  // The urls handed to a browser or opened as addresses, in order.
  QStringList Enderecos() const;
  void Clear();

  std::vector<TChamadaProgramaExterno> Chamadas;

 private:
  TInicioPrograma ProximoInicio();
  std::deque<int> m_resultados;
  std::deque<TFimEspera> m_esperas;
  bool m_ativo = false;
  qint64 m_proximoProcesso = 1000;
};

// Installs a recorder for the scope's lifetime and puts the previous service back.
class TProgramaExternoGravadorScope {
 public:
  TProgramaExternoGravadorScope();
  ~TProgramaExternoGravadorScope();
  TProgramaExternoGravadorScope(const TProgramaExternoGravadorScope&) = delete;
  TProgramaExternoGravadorScope& operator=(const TProgramaExternoGravadorScope&) = delete;
  TProgramaExternoGravador& Gravador() { return *m_gravador; }
  TProgramaExternoGravador* operator->() { return m_gravador.get(); }

 private:
  std::shared_ptr<TProgramaExternoGravador> m_gravador;
  std::shared_ptr<IProgramaExterno> m_anterior;
};
