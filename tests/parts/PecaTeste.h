#pragma once
// Fixture of the parts tests: the connected modules of the connection tests and the parts client
// module on them (which creates its server module and starts the parts library), with helpers
// that read whole rows of a table for before/after comparisons.
#include <QDate>
#include <QMap>
#include <functional>
#include <QSqlQuery>
#include <QSqlRecord>
#include <memory>

#include "parts/dmPeca.h"
#include "parts/dmPecaServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Param.h"
#include "platform/data/ReconcileError.h"
#include "platform/rtl/DBXCallback.h"
#include "tests/core/ConexaoTeste.h"
#include "tests/general_functions/FuncoesGeraisTeste.h"

// Records the texts sent through the message callback (the one just sent already in Mensagens);
// answers true (go on) unless Responde says otherwise.
class TCallbackPecas : public TDBXCallback {
 public:
  TJSONValue Execute(const TJSONValue& Arg) override {
    const QString t = Arg.toString();
    Mensagens << t;
    return TJSONValue(Responde ? Responde(t) : true);
  }
  // Answers false from the n-th text on.
  void ParaApos(int n) {
    Responde = [this, n](const QString&) { return Mensagens.size() < n; };
  }
  // The texts of one kind, without the kind.
  QStringList DoTipo(const QString& tipo) const {
    QStringList r;
    for (const QString& m : Mensagens)
      if (m.startsWith(tipo + QStringLiteral("#$#"))) r << m.mid(tipo.size() + 3);
    return r;
  }
  QStringList Mensagens;
  std::function<bool(const QString&)> Responde;
};

class PecaTeste : public ConexaoTeste {
 protected:
  void SetUp() override {
    ConexaoTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetVersaoBD(QStringLiteral("1"));
    peca = std::make_unique<TdmPeca>();
  }
  void TearDown() override {
    peca.reset();
    ConexaoTeste::TearDown();
  }
  TdmPecaServer& Servidor() { return *peca->Servidor(); }

  // Every row of a table, ordered by its first columns, as "COLUMN=value" texts (NULL as "<null>").
  QStringList Linhas(const QString& tabela, const QString& ordem, const QStringList& semColunas = {}) {
    QSqlQuery q(con->SQLConnection->Database());
    EXPECT_TRUE(q.exec(QStringLiteral("select * from %1 order by %2").arg(tabela, ordem))) << tabela.toStdString();
    QStringList linhas;
    while (q.next()) {
      QStringList campos;
      const QSqlRecord r = q.record();
      for (int i = 0; i < r.count(); ++i) {
        if (semColunas.contains(r.fieldName(i))) continue;
        const QVariant v = q.value(i);
        campos << r.fieldName(i) + u'=' + (v.isNull() ? QStringLiteral("<null>") : v.toString());
      }
      linhas << campos.join(u';');
    }
    return linhas;
  }

  // ---- Classification fixtures ----
  // The first Uteis days of the month are working days ("N"), the rest Saturdays ("S").
  void CalendarioMes(int empresa, int revenda, int ano, int mes, int uteis = 20) {
    const int dias = QDate(ano, mes, 1).daysInMonth();
    for (int d = 1; d <= dias; ++d)
      db->Exec("insert into GER_CALENDARIO (EMPRESA, REVENDA, DTA_CALENDARIO, TIPO_DA_DATA) values (?, ?, ?, ?)",
               {empresa, revenda, QDate(ano, mes, d), d <= uteis ? "N" : "S"});
  }
  // Parts parameters of the classification (fractions in 1/100000).
  void ParametroClassificacao(int empresa, int revenda, double valPeca1, double valPeca3, int fracao01, int fracao12,
                              const QString& regraMaximo = "P", const QVariant& encerramento = {}) {
    db->Exec("insert into PEC_PARAMETRO (EMPRESA, REVENDA, VAL_PECA_1, VAL_PECA_3, FRACAO_0_1, FRACAO_1_2, "
             "REPOSICAO_MARCA_GRUPO, CALCULO_ESTOQUE_MAXIMO, DATA_ENCERRAMENTO, VALOR_MEIO_TURNO) values "
             "(?, ?, ?, ?, ?, ?, 'N', ?, ?, 0.5)",
             {empresa, revenda, valPeca1, valPeca3, fracao01, fracao12, regraMaximo,
              encerramento.isValid() ? encerramento : QVariant(QMetaType(QMetaType::QDate))});
  }
  // A frequency model (weights of the twelve months before the base month, score limits) and a
  // consumption model bound to a group of the brand.
  void ModeloGrupo(int empresa, const QString& marca, int grupo, int modelo, const QList<int>& pesos,
                   const QList<int>& consumo, int a, int b, int c, const QString& itemNovo) {
    QStringList mes, vals;
    QVariantList v{empresa, modelo};
    for (int k = 0; k < 12; ++k) {
      mes << QStringLiteral("MES%1").arg(k + 1, 2, 10, QLatin1Char('0'));
      vals << "?";
      v << pesos.value(k);
    }
    v << a << b << c << itemNovo;
    db->Exec(QStringLiteral("insert into PEC_MODELO_FREQUENCIA (EMPRESA, MODELO, %1, VAL_PONTUACAO_A, "
                            "VAL_PONTUACAO_B, VAL_PONTUACAO_C, CLASSIFICA_ITEM_NOVO) values (?, ?, %2, ?, ?, ?, ?)")
                 .arg(mes.join(", "), vals.join(", ")),
             v);
    QVariantList w{empresa, modelo};
    for (int k = 0; k < 12; ++k) w << consumo.value(k);
    db->Exec(QStringLiteral("insert into PEC_MODELO_CONSUMO (EMPRESA, MODELO, %1) values (?, ?, %2)")
                 .arg(mes.join(", "), vals.join(", ")),
             w);
    db->Exec("insert into PEC_GRUPO (EMPRESA, MARCA, GRUPO, MODELO, MODELO_CONSUMO) values (?, ?, ?, ?, ?)",
             {empresa, marca, grupo, modelo, modelo});
  }
  // An active part of a group with its dealership row (replacement cost, registration date).
  void ItemClassificacao(int empresa, int revenda, int item, const QString& marca, int grupo, double custo,
                         const QDate& cadastro, const QString& abc = "D", const QString& xyz = "3") {
    db->Exec("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, MARCA, GRUPO, SITUACAO, DTA_DO_CADASTRO) values "
             "(?, ?, ?, ?, 'A', ?)",
             {empresa, item, marca, grupo, cadastro});
    db->Exec("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, CUSTO_REPOSICAO, QTD_CONTABIL, "
             "VAL_ESTOQUE, CLASS_ABC, CLASS_XYZ) values (?, ?, ?, ?, 0, 0, ?, ?)",
             {empresa, revenda, item, custo, abc, xyz});
  }
  void Demanda(int empresa, int revenda, int item, int ano, int mes, double balcao, double oficina = 0,
               double telemark = 0, const QString& abc = "D") {
    db->Exec("insert into PEC_DEMANDA_HISTORICA (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO, MES, DEMANDABALCAO, "
             "DEMANDAOFICINA, DEMANDATELEMARK, CLASS_ABC) values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {empresa, revenda, item, ano, mes, balcao, oficina, telemark, abc});
  }
  void ModeloReposicao(int empresa, int revenda, const QString& abc, const QString& xyz, double giro, int reserva,
                       int entrega) {
    db->Exec("insert into PEC_MODELO_REPOSICAO (EMPRESA, REVENDA, CLASS_ABC, CLASS_XYZ, GIRO_IDEAL, PRAZO_RESERVA, "
             "PRAZO_ENTREGA) values (?, ?, ?, ?, ?, ?, ?)",
             {empresa, revenda, abc, xyz, giro, reserva, entrega});
  }

  std::unique_ptr<TdmPeca> peca;
};

// ---- Register rules ----
// The modules as the main window creates them for the register rules: the general client module
// (rights, numbering, clock), the general functions (change audit, price history) and the parts
// module; scripted dialogs answer every box. The session's processing date is 10/03/2026.

class CadastroPecaTeste : public FuncoesGeraisTeste {
 protected:
  void SetUp() override {
    FuncoesGeraisTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    apl->SetDataProcessamento(EncodeDate(2026, 3, 10));
    peca = std::make_unique<TdmPeca>();
    // A refused apply is recorded instead of the reconcile window, and abandoned.
    for (const QString& nome : TdmPeca::NomesClientes())
      peca->Cds(nome)->OnReconcileError = [this](TClientDataSet&, EReconcileError& e, TUpdateKind,
                                                 TReconcileAction& acao) {
        recusas << e.Message();
        acao = raAbort;
      };
    dialogos->Clear();
  }
  void TearDown() override {
    peca.reset();
    FuncoesGeraisTeste::TearDown();
  }

  // The session user (7) may run these functions.
  void Concede(std::initializer_list<int> funcoes) {
    for (int f : funcoes) db->Exec("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, ?)", {f});
  }

  // Opens a client dataset of the module with its parameters, as a form does.
  TClientDataSet& Abre(const QString& nome, std::initializer_list<std::pair<const char*, QVariant>> parametros = {}) {
    TClientDataSet& cds = *peca->Cds(nome);
    cds.Close();
    for (const auto& [n, v] : parametros) {
      TParam* p = cds.Params().FindParam(QString::fromLatin1(n));
      if (!p)
        p = &cds.Params().CreateParam(v.typeId() == QMetaType::QString ? ftString : ftInteger, QString::fromLatin1(n));
      p->SetValue(v);
    }
    cds.Open();
    return cds;
  }

  // The audit headers of a table, in order, as "kind|key" (the key of the header's items).
  QStringList Auditoria(const QString& tabela) {
    QSqlDatabase c = db->OpenConnection();
    QSqlQuery q(c);
    q.prepare(
        "select L.TIPO_ALTERACAO, max(I.CONTEUDO_CHAVE) from GER_LOG_CADASTROS L join GER_LOG_CADASTROS_ITENS I on "
        "I.LOG_CADASTROS = L.LOG_CADASTROS where L.TABELA = ? group by L.LOG_CADASTROS, L.TIPO_ALTERACAO order by "
        "L.LOG_CADASTROS");
    q.addBindValue(tabela);
    q.exec();
    QStringList r;
    while (q.next()) r << q.value(0).toString() + u'|' + q.value(1).toString();
    return r;
  }

  std::unique_ptr<TdmPeca> peca;
  QStringList recusas;
};
