#pragma once
// The layouts the local authority checks element by element, as no schema of them is stored:
// the detail (detEvento) of each event kind sent through the generic event package, and the
// CT-e distribution request (distDFeInt of the CT-e namespace).

#include <QString>

struct _xmlNode;

// Whether the event kind is one of the recipient's manifestations (210200, 210210, 210220,
// 210240), registered by the national environment (cOrgao 91) for notes of other issuers.
bool ManifestacaoSefazLocal(const QString& Tipo);

// Whether the event kind has a detail layout checked here.
bool EventoConhecidoSefazLocal(const QString& Tipo);

// The detail of an event of kind Tipo, element by element and in order: empty when it follows
// the layout, else the first fault found (the element and what was expected).
QString ConfereDetEventoSefazLocal(const QString& Tipo, _xmlNode* Det);

// The CT-e distribution request (root distDFeInt, versao 1.00): empty when it follows the
// layout, else the first fault found.
QString ConfereDistDFeCTeSefazLocal(_xmlNode* Raiz);
