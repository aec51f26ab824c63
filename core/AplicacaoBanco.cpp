// The application object: the database clock by database kind, the web front end's forms and
// messages, and the memory use.
#include "core/Aplicacao.h"

#include "core/AplicacaoInterno.h"

// ---------------------------------------------------------------------------------------------
// Database clock

TDateTime TAplicacao::LeRelogioServidor() {
  // Each branch pairs a command with the way its result is read: texto stays true where the
  // database formats the time as text, and false where the field is read as a date and time.
  QString comando;
  bool texto = true;
  if (FBancoDados == QLatin1String("ORACLE")) {
    comando = "select TO_CHAR(SYSDATE, 'DD/MM/YYYY HH24:MI:SS') from DUAL";
  } else if (FBancoDados == QLatin1String("SQLSERVER")) {
    // Styles 103 and 108 give dd/mm/yyyy and hh:mm:ss, so the joined text has the same layout as
    // the Oracle branch and one parser serves both.
    comando =
        "SELECT convert(varchar, CURRENT_TIMESTAMP, 103) + ' ' + convert(varchar, CURRENT_TIMESTAMP, 108) Campo1 "
        "from GER_DBVERSAO where VERSAO is not null";
  } else {
    comando = "SELECT CURRENT_TIMESTAMP Campo1 from GER_DBVERSAO where VERSAO is not null";
    texto = false;
  }

  // The query borrows the connection module's shared cdsConsulta and closes whatever was open on
  // it, so a caller must not be reading that dataset at the time.
  TConsulta q(*ModuloConexao().cdsConsulta, comando);
  // The GER_DBVERSAO forms return no row when no VERSAO is filled in; that is an error here, not a
  // zero date.
  if (q.Vazia()) throw EDatabaseError(QStringLiteral("Não foi possível ler a data e hora do banco de dados."));
  TDateTime valor = 0;
  TField* f = q->Fields()[0];
  if (texto) {
    // A local copy of the settings fixes the layout the SQL produces, so parsing does not depend
    // on the machine's locale and the global settings stay unchanged.
    TFormatSettings fs = FormatSettings();
    fs.ShortDateFormat = "dd/mm/yyyy";
    fs.DateSeparator = '/';
    fs.TimeSeparator = ':';
    if (!TryStrToDateTime(f->AsString().trimmed(), valor, fs))
      throw EConvertError(QStringLiteral("'%1' não é uma data e hora válida").arg(f->AsString()));
  } else {
    valor = f->AsDateTime();
  }
  return valor;
}

TDateTime TAplicacao::DataHora(bool DataBanco, bool FusoHorario) {
  TDateTime valor = LeRelogioServidor();
  // A TDateTime counts days, so hours are divided by 24: a difference of 3 adds 0.125.
  if (FusoHorario) valor += FQtdHorasDifServidor / 24.0;
  // Only the time of day comes from the server here. The offset is already in it, so 23:00 plus 2
  // hours gives 01:00 on the processing date, without moving to the next day.
  if (!DataBanco) valor = Int(FDataProcessamento) + Frac(valor);
  return valor;
}

TDateTime TAplicacao::DataAtualBanco() {
  const bool oracle = FBancoDados == QLatin1String("ORACLE");
  TConsulta q(*ModuloConexao().cdsConsulta,
              oracle ? QStringLiteral("select TO_CHAR(SYSDATE, 'DD/MM/RRRR') from DUAL")
                     : QStringLiteral("SELECT cast(CURRENT_TIMESTAMP as date) Campo1 from GER_DBVERSAO "
                                      "where VERSAO is not null"));
  if (q.Vazia()) throw EDatabaseError(QStringLiteral("Não foi possível ler a data do banco de dados."));
  TField* f = q->Fields()[0];
  // Int drops any time of day, so the result compares equal to other pure dates.
  if (!oracle) return Int(f->AsDateTime());
  TFormatSettings fs = FormatSettings();
  fs.ShortDateFormat = "dd/mm/yyyy";
  fs.DateSeparator = '/';
  TDateTime valor = 0;
  if (!TryStrToDate(f->AsString().trimmed(), valor, fs))
    throw EConvertError(QStringLiteral("'%1' não é uma data válida").arg(f->AsString()));
  return Int(valor);
}

int TAplicacao::SolicitaFormularioWeb(TComponent& DataModule) {
  auto pergunta = std::make_shared<TMensagemWebPergunta>(90000, ttForm);
  int estado = 0;
  // Turns the compiler's type name into the class name, for example "10TdmConexao" into
  // "TdmConexao". When that fails, the raw name is sent instead.
  char* nome = abi::__cxa_demangle(typeid(DataModule).name(), nullptr, nullptr, &estado);
  pergunta->nomeComponente = estado == 0 && nome ? QString::fromLatin1(nome) : QString::fromLatin1(typeid(DataModule).name());
  // __cxa_demangle allocates with malloc, so the buffer goes back through free, which also accepts
  // the null of a failed call.
  std::free(nome);
  // The member shares the question with the local pointer, which keeps the object alive until
  // Resposta() returns even if the member is replaced meanwhile.
  FMensagemPergunta = pergunta;
  FRetornoCallback = pergunta->ToJsonString();
  // The counter is 0 while the answer is awaited and gets its earlier value back afterwards, so
  // the caller's count is unaffected.
  const int pilha = FPilhaCallback;
  FPilhaCallback = 0;
  const int resposta = pergunta->Resposta();
  FPilhaCallback = pilha;
  return resposta;
}

QString TAplicacao::ExecutaSelRegistroJson(const QJsonObject& dadosSelRegistro) {
  auto pergunta = std::make_shared<TMensagemWebPergunta>(900000, ttSelecionaRegistro);
  pergunta->dadosSelRegistro = dadosSelRegistro;
  FMensagemPergunta = pergunta;
  FRetornoCallback = pergunta->ToJsonString();
  pergunta->Resposta();
  // Without an answer there is no result to read: nothing selected.
  TResultadoSelRegistro resultado;
  // The selection is taken over before the confirmation is released below; both an answer and a
  // confirmation object are needed.
  if (pergunta->Respondeu() && FMensagemWebConfirmacao) resultado = FMensagemWebConfirmacao->ResultadoSelRegistro;
  // Both objects are dropped so that a later request cannot pick up this answer.
  FMensagemWebConfirmacao.reset();
  FMensagemPergunta.reset();
  return QString::fromUtf8(QJsonDocument(resultado.ToJson()).toJson(QJsonDocument::Compact));
}

void TAplicacao::VerificaCallBack() {
  int esperas = 0;
  // The body runs before the test, so even an empty FRetornoCallback costs one round. The wait
  // ends when the text is found empty after a round, or after 30 rounds, about 30 seconds.
  do {
    for (int i = 0; i < 50; ++i) {  // one second, the window kept alive
      ProcessMessages();
      QThread::msleep(20);
    }
    ++esperas;
  } while (!FRetornoCallback.isEmpty() && esperas < 30);
}

int TAplicacao::ExibeMensagemDlgAplicacao(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
  QString titulo;
  switch (DlgType) {
    case mtConfirmation:
      titulo = QStringLiteral("Confirmação");
      break;
    case mtWarning:
      titulo = QStringLiteral("Aviso");
      break;
    case mtError:
      titulo = QStringLiteral("Erro");
      break;
    case mtInformation:
      titulo = QStringLiteral("Informação");
      break;
    default:
      titulo = DefaultCaption(DlgType);
      break;
  }
  const int resultado = MessageDlgCaption(titulo, Msg, DlgType, Buttons);
  // The text is stored only once the dialog has closed; the dialog's result goes back to the
  // caller.
  FMensagemWebService = Msg;
  return resultado;
}

// The results are left in members: the report text, the log file name and the load percentage. If
// the file cannot be opened, the map stays empty and the figures come out as 0.
void TAplicacao::AtualizaMemoriaUsada(bool /*compheap*/) {
  // The figures of /proc/meminfo (kB): physical memory, swap as the paging file, and the
  // address space of this process as the virtual memory.
  QHash<QString, qint64> info;
  QFile arquivo(QStringLiteral("/proc/meminfo"));
  if (arquivo.open(QIODevice::ReadOnly)) {
    for (const QByteArray& linha : arquivo.readAll().split('\n')) {
      const QList<QByteArray> partes = linha.simplified().split(' ');
      // "MemTotal:   16384 kB" becomes the key MemTotal with 16384 * 1024 = 16777216 bytes; lines
      // with fewer than two parts are skipped.
      if (partes.size() >= 2) info.insert(QString::fromLatin1(partes[0]).remove(QLatin1Char(':')), partes[1].toLongLong() * 1024);
    }
  }
  const qint64 total = info.value(QStringLiteral("MemTotal"));
  // MemFree stands in where the kernel does not report MemAvailable.
  const qint64 livre = info.value(QStringLiteral("MemAvailable"), info.value(QStringLiteral("MemFree")));
  const qint64 swapTotal = info.value(QStringLiteral("SwapTotal"));
  const qint64 swapLivre = info.value(QStringLiteral("SwapFree"));
  const qint64 virtualTotal = info.value(QStringLiteral("CommitLimit"), total + swapTotal);
  // Linux can commit more memory than CommitLimit, so the difference is kept from going below
  // zero.
  const qint64 virtualLivre = std::max<qint64>(0, virtualTotal - info.value(QStringLiteral("Committed_AS")));
  // Multiplying before the integer division keeps the percentage: 16000 total and 4000 free give
  // 12000 * 100 / 16000 = 75. A total of 0 gives 0 instead of a division by zero.
  const int carga = total > 0 ? static_cast<int>((total - livre) * 100 / total) : 0;
  const auto bytes = [](qint64 v) { return FormatFloat(QStringLiteral("#,##0"), static_cast<double>(v)) + QStringLiteral(" bytes"); };
  FStrMensagem = QStringLiteral("Current memory load: %1%").arg(carga) + QLatin1Char('\n') +
                 QStringLiteral("Total physical memory: ") + bytes(total) + QLatin1Char('\n') +
                 QStringLiteral("Total available physical memory: ") + bytes(livre) + QLatin1Char('\n') +
                 QStringLiteral("Total paging file size: ") + bytes(swapTotal) + QLatin1Char('\n') +
                 QStringLiteral("Total available paging file memory: ") + bytes(swapLivre) + QLatin1Char('\n') +
                 QStringLiteral("Total virtual memory: ") + bytes(virtualTotal) + QLatin1Char('\n') +
                 QStringLiteral("Total available virtual memory: ") + bytes(virtualLivre);
  // The name is chosen only while it is empty, so a name already set is kept. The separator is
  // added only if the folder lacks one, as the root "/" does not.
  if (FNomeArquivoLog.isEmpty()) {
    const QString pasta = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    FNomeArquivoLog = pasta + (pasta.endsWith(QLatin1Char('/')) || pasta.endsWith(QLatin1Char('\\')) ? QString() : QStringLiteral("/")) +
                      QStringLiteral("logmemo.txt");
  }
  FPctMemoriaUsada = carga;
}
