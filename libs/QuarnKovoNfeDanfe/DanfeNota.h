#pragma once
// What the DANFE prints of an NF-e, read from its XML (the signed NFe or the nfeProc) without
// touching the document.

#include <QByteArray>
#include <QString>
#include <vector>

struct TDanfeEndereco {
  QString xLgr, nro, xCpl, xBairro, xMun, UF, CEP, fone;
};

struct TDanfeItem {
  QString cProd, xProd, NCM, CST, CFOP, uCom, qCom, vUnCom, vProd, vDesc, vBC, vICMS, pICMS, vIPI, pIPI, infAdProd;
  QString vBCST, vICMSST;  // the item's ICMS-ST, when it has one
};

struct TDanfeDuplicata {
  QString nDup, dVenc, vDup;
};

struct TDanfeNota {
  QString Chave;  // 44 digits
  // ide
  QString natOp, mod, serie, nNF, dhEmi, dhSaiEnt, tpNF, tpAmb, tpEmis;
  // emit
  QString emitCNPJ, emitNome, emitFant, emitIE, emitIEST;
  TDanfeEndereco emitEnder;
  // dest
  QString destDoc, destNome, destIE;
  TDanfeEndereco destEnder;
  // totals
  QString vBC, vICMS, vBCST, vST, vProd, vFrete, vSeg, vDesc, vOutro, vIPI, vNF, vTotTrib;
  // transport
  QString modFrete, transpDoc, transpNome, transpIE, transpEnder, transpMun, transpUF, placa, placaUF, rntc;
  QString qVol, esp, marca, nVol, pesoB, pesoL;
  // invoice
  QString nFat, vOrig, vLiq;
  std::vector<TDanfeDuplicata> Duplicatas;
  std::vector<TDanfeItem> Itens;
  QString infCpl, infAdFisco;
  // protocol
  QString nProt, dhRecbto;
};

// Raises std::runtime_error when the text is not an NF-e.
TDanfeNota LeNotaDanfe(const QByteArray& Xml);
