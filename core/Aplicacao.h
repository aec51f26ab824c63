#pragma once
// The application object: the session and the settings of the whole program, read by every
// module through the global Aplicacao. This holds the connection settings and the session
// values the connection and server modules read; the configuration files, the login loaders
// and the remaining parameters are added to it by their own modules.

#include <QString>

#include "core/SegredosConexao.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/SysUtils.h"

class TAplicacao : public TComponent {
 public:
  // Becomes the global Aplicacao when none is set.
  explicit TAplicacao(TComponent* owner = nullptr);
  ~TAplicacao() override;

  // ---- Connection and installation ----
  // "ORACLE", "INTERBASE", "DB2" or "SQLSERVER".
  const QString& BancoDados() const { return FBancoDados; }
  void SetBancoDados(const QString& v) { FBancoDados = v; }
  const QString& DataBase() const { return FDataBase; }
  void SetDataBase(const QString& v) { FDataBase = v; }
  const QString& Espelhado() const { return FEspelhado; }
  void SetEspelhado(const QString& v) { FEspelhado = v; }
  const QString& DriverBanco() const { return FDriverBanco; }
  void SetDriverBanco(const QString& v) { FDriverBanco = v; }
  const QString& SenhadoBanco() const { return FSenhadoBanco; }
  void SetSenhadoBanco(const QString& v) { FSenhadoBanco = v; }
  const QString& UsuarioOracle() const { return FUsuarioOracle; }
  void SetUsuarioOracle(const QString& v) { FUsuarioOracle = v; }
  bool UsuarioPadraoFirebird() const { return FUsuarioPadraoFirebird; }
  void SetUsuarioPadraoFirebird(bool v) { FUsuarioPadraoFirebird = v; }
  const QString& VersaoBD() const { return FVersaoBD; }
  void SetVersaoBD(const QString& v) { FVersaoBD = v; }
  int VersaoSQLServer() const { return FVersaoSQLServer; }
  void SetVersaoSQLServer(int v) { FVersaoSQLServer = v; }
  double VersaoOracle() const { return FVersaoOracle; }
  void SetVersaoOracle(double v) { FVersaoOracle = v; }

  // Passwords, keys and fixed user names of the connections (defaults overridable by the
  // environment and the configuration).
  TSegredosConexao& Segredos() { return FSegredos; }
  const TSegredosConexao& Segredos() const { return FSegredos; }

  // Folder of the run files and logs (the SQL monitor's file among them): the program's
  // folder unless the configuration names another.
  QString PastaTrabalho() const;
  void SetPastaTrabalho(const QString& v) { FPastaTrabalho = v; }

  // ---- Session ----
  int Empresa() const { return FEmpresa; }
  void SetEmpresa(int v) { FEmpresa = v; }
  int Revenda() const { return FRevenda; }
  void SetRevenda(int v) { FRevenda = v; }
  int Usuario() const { return FUsuario; }
  void SetUsuario(int v) { FUsuario = v; }
  // Processing (business) date: today at creation.
  TDateTime DataProcessamento() const { return FDataProcessamento; }
  void SetDataProcessamento(TDateTime v) { FDataProcessamento = v; }
  // Hours added to the database server's clock for the session dealership.
  int QtdHorasDifServidor() const { return FQtdHorasDifServidor; }
  void SetQtdHorasDifServidor(int v) { FQtdHorasDifServidor = v; }
  // The database server's date and time as last read by the processing-date check.
  TDateTime DataDB() const { return FDataDB; }
  void SetDataDB(TDateTime v) { FDataDB = v; }

  // The database server's current date and time. With FusoHorario the dealership's hour
  // difference is added; without DataBanco the date part is the processing date's, the time of
  // day the server's. Raises EDatabaseError when the clock cannot be read.
  TDateTime DataHora(bool DataBanco, bool FusoHorario);

  // Asks the web front end to show the form of a module and waits for the answer. The desktop
  // program has no front end attached: the answer is mrNone (0).
  int SolicitaFormularioWeb(TComponent& DataModule);

 private:
  QString FBancoDados;
  QString FDataBase;
  QString FEspelhado;
  QString FDriverBanco;
  QString FSenhadoBanco;
  QString FUsuarioOracle = QStringLiteral("Qel");
  bool FUsuarioPadraoFirebird = false;
  QString FVersaoBD;
  int FVersaoSQLServer = 0;
  double FVersaoOracle = 12;
  TSegredosConexao FSegredos = TSegredosConexao::DoAmbiente();
  QString FPastaTrabalho;

  int FEmpresa = 0;
  int FRevenda = 0;
  int FUsuario = 0;
  TDateTime FDataProcessamento = 0;
  int FQtdHorasDifServidor = 0;
  TDateTime FDataDB = 0;
};

// The one application object.
extern TAplicacao* Aplicacao;
