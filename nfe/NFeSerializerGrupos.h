#pragma once
// The group steps that the NF-e layout writers share: each rule written once over the generic
// node of the bindings (children reached by element name, in the order first set), so that the
// writers of layouts 2.00, 3.10 and 4.00 run the same code wherever their layouts agree.
//
// A required part that cannot be written (a code outside its group's list, an unset required
// date, a mode the layout has no digit for) raises ENFeEscrita; the writer catches it and puts
// its message into the error text of the write.

#include <stdexcept>

#include "nfe/NotaFiscalEletronica.h"
#include "nfe/bindings/XMLDoc.h"

class ENFeEscrita : public std::runtime_error {
 public:
  explicit ENFeEscrita(const QString& Mensagem) : std::runtime_error(Mensagem.toStdString()) {}
};

namespace NFeGrupos {

enum TLeiaute { lt200, lt310, lt400 };

// The child element Tag of Pai: the existing one, else a new one appended. Never reads through
// a creating getter.
IXMLNode Filho(const IXMLNode& Pai, const char* Tag);
// A new child element Tag appended to Pai (repeating groups).
IXMLNode Novo(const IXMLNode& Pai, const char* Tag);
// Writes the element Tag with Valor.
void Escreve(const IXMLNode& No, const char* Tag, const QString& Valor);
// Writes the element Tag only when Valor is not blank (optional elements).
void EscreveOpcional(const IXMLNode& No, const char* Tag, const QString& Valor);
// The text of a child already written; empty when absent (the document stays as written).
QString Lido(const IXMLNode& No, std::initializer_list<const char*> Caminho);

// The recipient's identifier, empty when the model holds none (the model pads an empty value with
// zeros to the size of the person type).
QString Identificador(const QString& CNPJCPF);

QString Numero(const char* Padrao, double Valor);
bool DifereDeZero(double Valor);

// The referenced documents of ide, one NFref per reference in list order. A reference that
// yields no group raises (NFref cannot be empty).
void GeraNFref(const IXMLNode& Ide, const TListaObjetos<TNFref>& Referencias, TLeiaute Leiaute);
// The parties authorised to obtain the document (layouts 3.10 and 4.00): one autXML per entry
// with an identifier, in list order, holding CPF for up to 11 characters, else CNPJ.
void GeraAutXML(const IXMLNode& Inf, const TListaObjetos<TautXML>& Autorizados);
// The purchase group (layouts 3.10 and 4.00), when the note has a commitment, order or contract:
// each from the note's own field, else from its purchase object, each element when set.
void GeraCompra(const IXMLNode& Inf, const TNotaFiscalEletronica& Nota);
// The export group, when the state of shipment is set: the state and the place, under the names
// of the layout.
void GeraExporta(const IXMLNode& Inf, const TExporta& Exporta, TLeiaute Leiaute);
// An address group (enderEmit, enderDest): required elements always, optional ones when set; the
// postal code always, eight digits (an unset one "00000000"). An unset country is written 1058
// (Brazil) unless PaisComoGuardado, where it goes as held. A blank country name is written
// "BRASIL" in layout 3.10; layout 2.00 writes none.
void GeraEndereco(const IXMLNode& Grupo, const TEndereco& Endereco, TLeiaute Leiaute, bool PaisComoGuardado = false);
// The issuer's tax regime (CRT) as layouts 2.00 and 3.10 write it: an unset one is the normal
// regime "3"; any other code than 1, 2 and 3 has no place in these layouts and raises.
QString CodigoRegime(const QString& CRT, TLeiaute Leiaute);
// The vehicle group of an item. Layouts 2.00 and 3.10 write the years with four digits; an empty
// VIN or DENATRAN colour is written "N" and "99" (layout 4.00: the item writer of 2.00 and 3.10
// refuses such an item first).
void GeraVeiculo(const IXMLNode& Prod, const TVeiculos& Veiculo, TLeiaute Leiaute);
// The import declaration of an item (layouts 2.00 and 3.10); an unset dDI or dDesemb raises. In
// 3.10 the intermediation is always "3", with the issuer's CNPJ and state.
void GeraDI(const IXMLNode& Prod, const TDI& DI, TLeiaute Leiaute);
// The ICMS of an item: the Simples Nacional group by CSOSN when the issuer's CRT is 1 or 4, else
// (CRT 2, 3 or unset) the normal-regime group by CST; a code without a group in the regime and
// layout raises. The Simples credit (101, 201, 900) is the model's pCredSN and vCredICMSSN. Layout 4.00 adds its own elements (poverty funds, deferral, the retained detail).
void GeraICMS(const IXMLNode& Imposto, const TIcms& Icms, const QString& CRT, TLeiaute Leiaute);
// The IPI of an item when it has one: the taxed or the untaxed group by CST; an unknown CST
// raises. Layout 4.00 writes it for a code with a value or a framing code; layouts 2.00 and 3.10
// for a code with a value, an untaxed code (01-05, 51-55), code 50, and a code on an import
// (CFOP 3xxx), and write the value of CST 99 as 0.00 and the seals whenever there are any.
void GeraIPI(const IXMLNode& Imposto, const TIPI& Ipi, const QString& CFOP, TLeiaute Leiaute);
// Whether the item carries the IPI group in the layout (the rule GeraIPI writes by).
bool TemGrupoIPI(const TIPI& Ipi, const QString& CFOP, TLeiaute Leiaute);
// The import tax of an item (layouts 2.00 and 3.10) with an import tax value or on an import
// (CFOP 3xxx).
void GeraII(const IXMLNode& Imposto, const TII& II, const QString& CFOP);
// PIS and COFINS of an item, group by whole CST; an unknown CST raises. Without a CST layout 4.00
// writes "49" and layout 3.10 no group.
// Rates carry two decimals up to layout 3.10 and four in 4.00.
void GeraPIS(const IXMLNode& Imposto, const TPIS& Pis, TLeiaute Leiaute);
void GeraCOFINS(const IXMLNode& Imposto, const TCOFINS& Cofins, TLeiaute Leiaute);
// PIS-ST and COFINS-ST of an item when one of their values is set: base, rate and value, each
// with two decimals. Each follows its own contribution.
void GeraPISST(const IXMLNode& Imposto, const TPISST& PisST);
void GeraCOFINSST(const IXMLNode& Imposto, const TCOFINSST& CofinsST);

}  // namespace NFeGrupos
