#pragma once
// Shared utilities: the wrappers of the utility library (libZbUtils01, linked: it must be
// present when the program starts) and the small stateless routines every module uses to
// round money, check and format CNPJ and CPF numbers, lay out fixed-width text, cut
// separated fields and read dates.

#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"

// ---- Utility library: each routine forwards to its DLL_ function and returns its result
// unchanged (texts and rules in platform/libs/ZbUtils01/ZbUtils01.h). ----

QString FormataDataSQL(const QString& BancoDados, TDateTime Data);
QString FormataDataHoraSQL(const QString& BancoDados, TDateTime DataHora);
QString ConverteDataAnoMes(TDateTime Data);          // "yyyymm"
int ConverteDmaAmd(const QString& Texto);            // "dd/mm/yyyy" -> yyyymmdd, 0 when bad
QString ConverteAnoMesMesAno(const QString& Texto);  // "yyyymm" -> "mm/yyyy"
TDateTime SomaMeses(TDateTime Data, int Meses);
TDateTime SomaAnos(TDateTime Data, int Anos);
QString SomaMesesAnoMes(const QString& AnoMes, int Meses);
// Calendar months from Data2 to Data1 (days ignored).
int CalculaDiferencaMeses(TDateTime Data1, TDateTime Data2);
bool EhData(const QString& Texto);
bool EhNumero(const QString& Texto);
int ContaCaracter(const QString& Texto, QChar Caractere);
QString RetiraCaracteres(const QString& Caractere, const QString& Texto);
int RetornaAno(TDateTime Data);
int RetornaMes(TDateTime Data);
int RetornaJuliano(TDateTime Data);  // remainder by 7: 0 Saturday, 1 Sunday ... 6 Friday
int RetornaDataJuliana(TDateTime Data);
QString RetornaUltimoDiaTexto(const QString& Texto);
TDateTime RetornaUltimoDia(TDateTime Data);
QString RetornaPrimeiroDiaTexto(const QString& Texto);
TDateTime RetornaPrimeiroDia(TDateTime Data);
QString Criptografa(const QString& Texto);
QString Descriptografa(const QString& Texto);  // empty when the text does not decipher
// The self-closing box; P5 is not passed on (0 goes in its place).
int ExibeMensagemTemporizada(const QString& Mensagem, TMsgDlgType Tipo, TMsgDlgButtons Botoes, int P4, int P5,
                             std::uint8_t P6);
// Sets the key of Criptografa/Descriptografa for the process (empty: back to the default).
void DefineChaveCriptografia(const QString& Chave);

// ---- Rounding and truncation ----

// P * round-half-even(Valor / P + P * 0.0001) with P = 10^Casas; -2 rounds to cents.
double ArredondaValor(int Casas, double Valor);
// Rounding by the ABNT rule on |Valor|, the sign restored at the end.
double ArredondaABNT(int Casas, double Tolerancia, double Valor);
// Truncation through the shortest decimal text of Valor; Truncar does not change the result.
double TruncaValorTexto(int Casas, bool Truncar, double Valor);
// int(Valor) + the fraction formatted with Casas + 1 decimals and cut to Casas decimals.
double TruncaDecimais(int Casas, double Valor);
double TruncaCasasDecimais(int Casas, double Valor);
// Modo "A": ABNT, "P": ArredondaValor(-2, x), anything else: truncation to two decimals.
double CalculaPercentualArredondado(const QString& Modo, double Percentual, double Valor);
double DivideArredondado(int Divisor, const QString& Modo, double Valor);
// Total - ValorUnitario * Quantidade; the third mode rounds by formatting (halves away from zero).
double CalculaDiferencaArredondada(int Quantidade, const QString& Modo, double ValorUnitario, double Total);

// ---- Documents, masks and fixed-width text ----

bool ValidaCNPJ(const QString& CNPJ);
bool ValidaCPF(const QString& CPF, bool RejeitaZeros);
QString RetiraMascaraDocumento(const QString& Texto);
QString CompletaCNPJ(const QString& Texto);
QString FormataCNPJ(const QString& Texto);
QString FormataCPF(const QString& Texto);
// "#" filled left to right; else "9" filled from the right; else "0" from a 64-bit integer
// (EConvertError when the text is not one).
QString AplicaMascara(const QString& Texto, const QString& Mascara);
QString AplicaMascaraDireita(const QString& Texto, const QString& Mascara);
// Alinhamento ">", "R" or "D" (either case): right-aligned; anything else: left-aligned.
QString AlinhaTexto(const QString& Texto, int Tamanho, QChar Alinhamento);
QString CompletaEspacosDireita(const QString& Texto, int Tamanho);
QString CompletaTexto(const QString& Texto, int Tamanho, bool AEsquerda, QChar Caractere = u' ');
QString FormataCampoTamanho(const QString& Texto, const QString& Tipo, int Tamanho);
QString RetiraEspacos(const QString& Texto);
QString RetiraEspacosDuplos(const QString& Texto, bool Aparar);
QString RetiraSeparadores(const QString& Texto);
QString RetiraVirgulasExtremas(const QString& Texto);
void SubstituiOcorrencias(const QString& Procura, const QString& Substituto, QString& Texto);
int ContaOcorrencias(const QString& Texto, const QString& Procura);
QString ConverteMaiusculas(const QString& Texto);
QString ConverteCodigoNumerico(const QString& Texto);
QString ReordenaPorMascara(const QString& Texto, const QString& Mascara);
QString RetornaValorOuMenosUm(const QString& Texto);

// ---- Fields and lists ----

QString ExtraiCampo(const QString& Texto, int Indice, QChar Separador);
QString ExtraiCampoWide(const QString& Texto, int Indice, QChar Separador);
int ContaCampos(const QString& Texto, QChar Separador);
// The pieces between separators; a trailing empty piece is not added.
std::unique_ptr<TStringList> SeparaTexto(const QString& Texto, const QString& Separador);

// ---- Dates, conversions and process helpers ----

QString RetornaDiaSemana(int Idioma, TDateTime Data);
int RetornaNumeroMes(const QString& Abreviatura);
TDateTime RetornaInicioMes(TDateTime Data);
// Time stamps such as "2024-03-05T14:30:00" read with Formato as short date format and "-"
// as date separator; the current date and time when the text does not parse.
TDateTime ConverteDataHoraTexto(const QString& Texto, const QString& Formato);
double ConverteTextoFloat(const QString& Texto);
QString ConverteBoolTexto(bool Valor);
bool ConverteTextoBool(const QString& Texto);
bool ValidaEmail(const QString& Email);
bool VerificaMarcaLeap(const QString& Marca, bool IncluiFiat);
QString ExtraiTagXML(const QString& Xml, const QString& Tag, bool Variante);
QString RetornaNomeModulo();
// Runs Programa with its arguments (no shell), with the hourglass, and waits at most one hour
// (a program still running then is left running). 0, or the error number (ENOENT, EACCES,
// ENOEXEC) when it cannot start. ModoJanela is kept for the callers; it has no effect here.
unsigned ExecutaProgramaAguarda(const QString& Programa, const QStringList& Argumentos, int ModoJanela);
void LiberaMemoria();
int RetornaMemoriaUsadaKB();
// Keeps the QtdeManter newest files (by modification time) that match the mask
// ("folder/name*.ext"), deleting the older ones.
void ApagaArquivosExcedentes(const QString& Mascara, int QtdeManter);
// The database password from the scrambled line of "senhabd.dat", and the inverse used by the
// tool that writes the file; characters outside the tables pass unchanged.
QString DecodificaSenhaBD(const QString& Texto);
QString CodificaSenhaBD(const QString& Texto);
