#pragma once
// The serializer through which the invoice object model becomes NF-e XML and back. One object
// serves one read or one write on its caller's thread. It holds the note lent by the caller,
// the text of the last write, the error text of the current operation and the table of export
// taxable units by NCM ("NT2016-001.csv" beside the program).
//
// Numbers and dates are written locale-free ("." decimal separator, no grouping) without
// touching the process-wide format settings, so a write never disturbs other threads.

#include <QHash>
#include <QString>
#include <functional>
#include <memory>

#include "nfe/NotaFiscalEletronica.h"

struct _xmlDoc;
class TXMLDocument;
class TXMLNode;
namespace procNFe_v400 {
class TXMLIde;
class TXMLDet;
}  // namespace procNFe_v400

class TNFeSerializer {
 public:
  TNFeSerializer();
  ~TNFeSerializer();
  TNFeSerializer(const TNFeSerializer&) = delete;
  TNFeSerializer& operator=(const TNFeSerializer&) = delete;

  // Writes Nota in the layout of its Versao (tv400 here; 2.00 and 3.10 by their writers when
  // present). True exactly when the writer ended without error text. The text is the NFe
  // element alone, declaring the NF-e namespace itself.
  bool NotaToXML(TNotaFiscalEletronica* Nota, QString& Xml, QString& Erro);
  // The reading entry (NFeSerializerLeitura.cpp): fills the caller's Nota from NF-e XML of the
  // layout of its NFe element and returns true when the reading failed (Erro then says why).
  // Nothing is thrown out of it; the key is the Id's 44 digits, or made from the note's data
  // only after a successful reading of a document without one.
  bool XMLToNota(const QString& Xml, TNotaFiscalEletronica*& Nota, QString& Erro);

  // Loads "NT2016-001.csv" from the program's folder into the unit table.
  void CarregaNT2016001();
  // The same from a given file (tests, tools). A missing file leaves the table empty; a file
  // that exists and cannot be read raises.
  void CarregaNT2016001(const QString& Arquivo);

  // "YYYY-MM-DDTHH:NN:SS" followed by the note's UTC offset ("-03:00", "+00:00").
  QString FormataDataHoraUTC(TDateTime DataHora) const;
  // The current instant as the wall-clock time of the note's offset.
  TDateTime AgoraNoFusoDaNota() const;
  // The taxable unit of an item: the table's unit for an export CFOP (the exact codes
  // 1501, 2501, 5501, 5502, 5504, 5505, 6501, 6502, 6504, 6505, or any code beginning "7")
  // whose NCM the table knows, else uTribPadrao.
  QString UnidadeTributavelExportacao(const QString& CFOP, const QString& NCM, const QString& uTribPadrao) const;
  // False exactly for an interstate sale (idDest "2") to a final consumer (indFinal "1") who
  // is not an ICMS contributor (indIEDest "9"), as written so far in the document being built.
  // Reads without creating anything.
  bool NaoEhVendaInterestadualNaoContribuinte() const;

  // Locale-free number patterns of the writers: "0.00", "0.000", "0.0000000000" (fixed
  // decimals), "0", "00", "00000000" (zero-padded whole numbers), "##############0".
  // Rounds half away from zero.
  static QString FormataNumero(const QString& Padrao, double Valor);
  static QString FormataData(TDateTime Data);      // "YYYY-MM-DD"
  static QString FormataDataHora(TDateTime Data);  // "YYYY-MM-DDTHH:NN:SS"

  // Time zones of the dealership, as a bias in minutes west of UTC (180 for UTC-3, as
  // GER_REVENDA.FUSO_HORARIO stores it). A bias of 0 or less stands for this machine's own
  // zone, whose bias BiasDaMaquina gives now.
  static int BiasDaMaquina();
  static int BiasEfetivo(int Bias);
  // The current instant as the wall-clock time of the zone Bias minutes west of UTC (the
  // machine's own zone for 0 or less), whatever zone the machine runs in.
  static TDateTime AgoraNoFuso(int Bias);
  // The note's TimeZone (whole hours, negative west of Greenwich) of such a bias.
  static int TimeZoneDoBias(int Bias);

  // The layout writers: the note into FXML, errors appended to FErroXML. Layout 3.10 serves
  // models 55 and 65; layout 2.00 writes model 55 only (and sets the note's modNF to "55").
  bool GeraXmlV400();
  bool GeraXmlV310();
  bool GeraXmlV200();

  // For the layout writers.
  TNotaFiscalEletronica* Nota() const { return FNota; }
  void SetDocumentoEscrita(_xmlDoc* Documento) { FDocEscrita = Documento; }
  const QHash<QString, QString>& NT2016001() const { return FNT2016001; }
  QString& ErroXML() { return FErroXML; }

 private:
  // The layout readers: each fills FNota from the parsed document (null: the text did not parse)
  // and sets FErroXML when the reading fails.
  void LeXmlV400(const std::shared_ptr<TXMLDocument>& Documento);
  void LeXmlV310(const std::shared_ptr<TXMLDocument>& Documento);
  void LeXmlV200(const std::shared_ptr<TXMLDocument>& Documento);
  void GeraItemV400(procNFe_v400::TXMLDet* Det, TProduto& Produto, int Item);

  // The group steps of the layout writers, run in document order on the infNFe element the
  // running writer holds (FInfEscrita). Each layout's step is named after it; where layouts
  // share a rule they run one implementation (Leiaute: NFeGrupos::TLeiaute).
  // The referenced documents inside ide (only when the note has any).
  void GeraNFrefV200();
  void GeraNFrefV310();
  void GeraNFrefV400();
  // The items, each complete with its taxes before the next (NFeSerializerDet.cpp).
  void GeraDetV310();
  void GeraDetV200();
  void GeraDet(int Leiaute);
  void GeraItem(const std::shared_ptr<TXMLNode>& Det, TProduto& Produto, int Item, int Leiaute);
  // Totals and transport (NFeSerializerTotalTransp.cpp).
  void GeraTotalV310();
  void GeraTotalV200();
  void GeraTotal(int Leiaute);
  void GeraTranspV310();
  void GeraTranspV200();
  void GeraTransp(int Leiaute);
  // Billing and payment; additional information with export; purchase; authorised readers
  // (NFeSerializerCobrInfAdic.cpp).
  void GeraCobrV200();
  void GeraCobrPagV310();
  void GeraDuplicatas();
  void GeraInfAdicV310();
  void GeraInfAdicV200();
  void GeraInfAdic(int Leiaute);
  void GeraCompraV310();
  void GeraAutXMLV310();
  QString DigitoFormaEmissaoLeiaute(int Leiaute) const;
  QString DigitoFinalidadeLeiaute(int Leiaute) const;
  // The empty-element markers and the removal of a zero pMVAST in the finished text.
  static QString AplicaMarcadores(QString Xml);

  TNotaFiscalEletronica* FNota = nullptr;
  QString FXML;
  QString FErroXML;
  QHash<QString, QString> FNT2016001;
  _xmlDoc* FDocEscrita = nullptr;
  // The infNFe element of the document being written (null outside a write).
  std::shared_ptr<TXMLNode> FInfEscrita;
};
