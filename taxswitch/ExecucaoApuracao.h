#pragma once
// A definitive switch run is done once and alone for a dealership.
// - TTravaApuracao: the dealership's run row (GER_APURACAO_TRAVA) held locked on a connection of
//   its own for the whole run, taken without waiting: a second definitive run of the dealership,
//   on this workstation or another, is refused at once.
// - The adjustment invoices a run issued are recorded (GER_APURACAO_NOTA) in the invoice's own
//   transaction; a later run of the company and dealership leaves out the parts or vehicles
//   already on one of them that is not cancelled, whatever transaction and dates it is given, so
//   a run stopped after a 990-line cut resumes where it stopped.

#include <QChar>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/rtl/SysUtils.h"
#include "taxswitch/GuardaApuracao.h"

class TdmConexao;
class TSQLConnection;
class TConsultaApuracao;

class TTravaApuracao {
 public:
  explicit TTravaApuracao(TdmConexao& Conexao);
  ~TTravaApuracao();  // releases the lock
  TTravaApuracao(const TTravaApuracao&) = delete;
  TTravaApuracao& operator=(const TTravaApuracao&) = delete;

  // Takes the lock of the dealership (Revenda 0: of the company's parts catalogue), waiting
  // EsperaSegundos for another holder to finish (0: refused at once). false: Ocupada() when
  // another run holds it, else MensagemErro() says why it could not be taken.
  bool Adquire(int Empresa, int Revenda, int EsperaSegundos = 0);
  // The locks of several dealerships of the company taken in the order given, on the one
  // connection, each waited for at most EsperaSegundos; false when one is not (RevendaOcupada()
  // then says which), and none is held.
  bool Adquire(int Empresa, const QList<int>& Revendas, int EsperaSegundos);
  int RevendaOcupada() const { return FRevendaOcupada; }
  void Libera();
  bool Ativa() const { return FAtiva; }
  bool Ocupada() const { return FOcupada; }
  QString MensagemErro() const { return FMensagemErro; }

  // What the user reads when another definitive run of the dealership is going.
  static QString MensagemOcupada(int Empresa, int Revenda);

 private:
  TdmConexao& FConexao;
  std::unique_ptr<TSQLConnection> FTrava;
  bool FAtiva = false;
  bool FOcupada = false;
  int FRevendaOcupada = -1;
  QString FMensagemErro;
};

// Kind of a switch run, as recorded on its invoices.
inline constexpr QChar kApuracaoPecas = u'P';
inline constexpr QChar kApuracaoVeiculos = u'V';

// The items (parts: ITEM_ESTOQUE; vehicles: VEICULO, as text) on a non-cancelled adjustment
// invoice of an earlier switch run of the kind for the company and dealership, each with the
// invoices ("nro./série") it is on. ESQLError on failure.
QMap<QString, QStringList> ItensJaApurados(TConsultaApuracao& Consulta, int Empresa, int Revenda, QChar Tipo);

// Records the adjustment invoice as one of a switch run of the kind, in the transaction open on
// the connection (the invoice's). ESQLError on failure.
void MarcaNotaApuracao(TConsultaApuracao& Consulta, int Empresa, int Revenda, int Numero, const QString& Serie,
                       const QString& TipoTransacao, QChar Tipo, TDateTime Quando);

// The invoices of a map of ItensJaApurados, each once, in order.
QStringList NotasJaApuradas(const QMap<QString, QStringList>& Itens);

// The switch invoices of one kind (kApuracaoPecas or kApuracaoVeiculos) as the kept sets ask the
// database about them, read on the statements of Consulta (ESQLError on failure).
class TBancoApuracao : public TBancoTroca {
 public:
  TBancoApuracao(TConsultaApuracao& Consulta, QChar Tipo) : FConsulta(Consulta), FTipo(Tipo) {}
  // Each GER_APURACAO_NOTA row of the company, dealership and kind whose FAT_MOVIMENTO_CAPA
  // exists, with its DTA_EXECUCAO and whether the invoice is cancelled (STATUS 'C').
  TNotasDaTroca Notas(int Empresa, int Revenda) override;
  QSet<QString> Itens(int Empresa, int Revenda, const QString& Nota) override;

 private:
  TConsultaApuracao& FConsulta;
  QChar FTipo;
};
