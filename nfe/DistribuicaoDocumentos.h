#pragma once
// The storage shared by the DF-e and CT-e distribution downloads of the general-functions server
// (dmFuncoesGeraisServerDistribuicao.cpp, dmFuncoesGeraisServerDistribuicaoCTe.cpp): the stored
// NSU, the register lines of FAT_NFE_DOWNLOAD and the received documents of FAT_XMLNFE_RECEBIDO,
// all on the session's connection with bound values.

#include <QByteArray>
#include <QString>
#include <initializer_list>

#include "nfe/bindings/XMLDoc.h"
#include "platform/rtl/SysUtils.h"

class TDBXCallback;
class TNfeObjeto;
class TdmFuncoesGeraisServer;

namespace distribuicaodfe {

// The digits of a document number (a CNPJ as the register shows it, "11.222.333/0001-81").
QString SoDigitosDistribuicao(const QString& Texto);
// Whether both CNPJs (or CPFs) have the same first eight digits.
bool MesmaRaizCnpjDistribuicao(const QString& A, const QString& B);
// DOWNLOAD_RAIZ_CNPJ of the dealership is "S".
bool RaizCnpjRevendaDistribuicao(int Empresa, int Revenda);
// The stored NSU of the kind (table "FAT_NFE_DOWNLOAD" or "FAT_CTE_DOWNLOAD"); the row is made
// with 0 when missing.
qint64 LeNsuDistribuicao(int Empresa, int Revenda, const QString& Tabela);
void GravaNsuDistribuicao(int Empresa, int Revenda, const QString& Tabela, qint64 Nsu);
// "yyyy-mm-ddThh:nn:ss[offset]" as the wall-clock date-time it names; the current one when the
// text cannot be read.
TDateTime DataHoraDistribuicao(const QString& Texto);
// A value written with "." as the decimal point; 0 when unreadable.
double ValorDistribuicao(const QString& Texto);

// The register line of one document: inserted, or its NSU (and download mark) updated.
struct TLinhaDownload {
  QString Chave;
  int Numero = 0, Serie = 0;
  double Valor = 0;
  TDateTime Emissao = 0;
  QString Status, Modelo, CnpjEmitente, IeEmitente, Razao;
  qint64 Nsu = 0;
  bool Completo = false;
};
bool ExisteLinhaDownload(int Empresa, int Revenda, const QString& Chave);
// Keyed by the application's company and dealership.
void GravaLinhaDownload(const TLinhaDownload& L);

// The received document, once per key; its bytes exactly as they were served.
struct TXmlRecebido {
  QString Chave, CnpjEmissor, Serie, CnpjDestinatario;
  int Numero = 0;
  TDateTime Emissao = 0;
  double Valor = 0;
  QByteArray Xml;
};
void GravaXmlRecebido(const TXmlRecebido& X, TDBXCallback* cb);

// The trimmed text at the path under Raiz; empty when any step is missing.
QString TextoCaminhoDistribuicao(const IXMLNode& Raiz, std::initializer_list<const char*> Caminho);

// The document of a docZip (DescompactaDocZip) into Texto. A docZip that is not Base64 and gzip,
// or that inflates past the bound, is refused: false, and a warning naming its NSU goes to the
// log and through cb (when given). The caller goes on with the rest of the batch.
bool DescompactaDocZipDistribuicao(TdmFuncoesGeraisServer& Servidor, const QString& DocZip, qint64 Nsu,
                                   TDBXCallback* cb, QString& Texto);
// A document of the batch refused: the warning naming its NSU, to the log and through cb.
void RecusaDocumentoDistribuicao(qint64 Nsu, const QString& Motivo, TDBXCallback* cb);

// The session's NF-e settings on a distribution request (all but its NSU and service address).
void PreparaRequisicaoDistribuicao(TNfeObjeto& Requisicao);

}  // namespace distribuicaodfe
