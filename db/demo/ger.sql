-- Demo dealership: company 1 with its head office (dealership 1, VW) and a branch
-- (dealership 2, Ford), an administrator and a salesman.

-- The database's last update ("Sobre"): its creation.
INSERT INTO GER_EMPRESA (EMPRESA, NOME, ULTIMA_BUSCA_SCRIPT) VALUES (1, 'Auto Demonstração S.A.', CAST('NOW' AS TIMESTAMP));

INSERT INTO GER_REVENDA (EMPRESA, REVENDA, NOME, RAZAO_SOCIAL, NOME_FANTASIA, USA_NOME_FANTASIA_RODAPE, CNPJ,
                         CLIENTE, REVENDA_MONTADORA, QDT_HORAS_DIF_SERVIDOR, MARCA, TIPO_MARCA, EXTENSAO_RELATORIO,
                         UF, ESTPECAS_ST, IPI_VENDA, USA_PAF_ECF, HOMOLOGACAO, USA_NFCE, SISTEMA_SAT,
                         DOWNLOAD_DOC_CNPJ_REVENDA, TROCA_SENHA_PERIODICA, QTDE_DIAS_TROCA_SENHA,
                         QTDE_DIAS_AVISA_TROCA, NAO_USA_CONTABILIDADE, CRITERIO_SEGURANCA_SENHA, USA_CONTROLE_SENHAS,
                         NRO_SENHAS_UTILIZADAS, LIMITE_SENHAS_DIGITADAS, TROCA_SENHA_USR_NOVO)
VALUES (1, 1, 'Matriz', 'Auto Demonstração Matriz Ltda', 'Auto Demo Matriz', 'S', '11222333000181', 1, 'N', 0,
        'VW', 'A', 1, 'SP', 'S', 'N', 'N', 'N', 'N', 0, 'N', 'N', 90, 5, 'N', 0, 'N', 0, 0, 'N');

INSERT INTO GER_REVENDA (EMPRESA, REVENDA, NOME, RAZAO_SOCIAL, NOME_FANTASIA, USA_NOME_FANTASIA_RODAPE, CNPJ,
                         CLIENTE, REVENDA_MONTADORA, QDT_HORAS_DIF_SERVIDOR, MARCA, TIPO_MARCA, EXTENSAO_RELATORIO,
                         UF, ESTPECAS_ST, IPI_VENDA, USA_PAF_ECF, HOMOLOGACAO, USA_NFCE, SISTEMA_SAT,
                         DOWNLOAD_DOC_CNPJ_REVENDA, NAO_USA_CONTABILIDADE, TROCA_SENHA_USR_NOVO)
VALUES (1, 2, 'Filial', 'Auto Demonstração Filial Ltda', 'Auto Demo Filial', 'N', '11222333000262', 2, 'N', 0,
        'FORD', 'A', 1, 'PR', 'S', 'N', 'N', 'N', 'N', 0, 'N', 'N', 'N');

-- Passwords enciphered by the utility library with its default key: "demo" for both users.
-- Both are active, unlocked, past their first-access change and may open several sessions.
INSERT INTO GER_USUARIO (USUARIO, LOGIN, NOME, SENHA, EMAIL, STATUS, GRUPO, GERENTE, PCTDESC_PERMITIDO,
                         PCTDESC_PERMITIDO_MO, LIMITE_CREDITO, TEMPO_MAXIMO, DTA_ULT_TROCA_SENHA, ATIVO, BLOQUEADO,
                         ALTERA_SENHA_PRIMEIRO_ACESSO, UTILIZAR_SESSAO_UNICA)
VALUES (1, 'ADMIN', 'Administrador', '/KkJcBKLfmvDDYCl', 'admin@demonstracao.com.br', 'A', 0, 1, 100, 100, 999999,
        0, CURRENT_DATE, 'S', 'N', 'N', 'N');
INSERT INTO GER_USUARIO (USUARIO, LOGIN, NOME, SENHA, EMAIL, STATUS, GRUPO, GERENTE, PCTDESC_PERMITIDO,
                         PCTDESC_PERMITIDO_MO, LIMITE_CREDITO, TEMPO_MAXIMO, DTA_ULT_TROCA_SENHA, POLITICA_VENDAPC, ATIVO,
                         BLOQUEADO, ALTERA_SENHA_PRIMEIRO_ACESSO, UTILIZAR_SESSAO_UNICA)
VALUES (2, 'VENDEDOR', 'Vendedor da Filial', '/KkJcBKLfmvDDYCl', 'vendedor@demonstracao.com.br', 'A', 1, 0, 5, 10,
        5000, 0, CURRENT_DATE, NULL, 'S', 'N', 'N', 'N');

INSERT INTO GER_USUARIO_REVENDA (USUARIO, EMPRESA, REVENDA, CAIXA, IMPRESSORA, PADRAO) VALUES (1, 1, 1, 1, 1, 'S');
INSERT INTO GER_USUARIO_REVENDA (USUARIO, EMPRESA, REVENDA, CAIXA, IMPRESSORA, PADRAO) VALUES (1, 1, 2, 2, 2, 'N');
INSERT INTO GER_USUARIO_REVENDA (USUARIO, EMPRESA, REVENDA, CAIXA, IMPRESSORA, PADRAO) VALUES (2, 1, 2, 2, 2, 'S');

-- The administrator may log in on another processing date.
INSERT INTO GER_FUNCAO_USUARIO (USUARIO, FUNCAO) VALUES (1, 247);

-- Parts parameters: the parts month closed at the end of the month before the database was
-- created, so the login's processing-month check passes in the current month.
INSERT INTO PEC_PARAMETRO (EMPRESA, REVENDA, DATA_ENCERRAMENTO, PECA_MAIS_DE_UMA_TRIBUTACAO, PCT_POLITICA_1,
                           PCT_POLITICA_2, PCT_POLITICA_3, PCT_POLITICA_4, DES_POLITICA_1)
VALUES (1, 1, DATEADD(-EXTRACT(DAY FROM CURRENT_DATE) DAY TO CURRENT_DATE), 'N', 0, 0, 0, 0, NULL);
INSERT INTO PEC_PARAMETRO (EMPRESA, REVENDA, DATA_ENCERRAMENTO, PECA_MAIS_DE_UMA_TRIBUTACAO, PCT_POLITICA_1,
                           PCT_POLITICA_2, PCT_POLITICA_3, PCT_POLITICA_4, DES_POLITICA_1)
VALUES (1, 2, DATEADD(-EXTRACT(DAY FROM CURRENT_DATE) DAY TO CURRENT_DATE), 'N', 0, 0, 0, 0, NULL);

INSERT INTO VEI_PARAMETRO (EMPRESA, REVENDA, UTILIZA_PRECO_PACOTE, UTILIZA_PRECO_EDICAO) VALUES (1, 1, 'N', 'N');
INSERT INTO VEI_PARAMETRO (EMPRESA, REVENDA, UTILIZA_PRECO_PACOTE, UTILIZA_PRECO_EDICAO) VALUES (1, 2, 'N', 'N');
INSERT INTO FOR_PARAMETRO (EMPRESA, REVENDA, UTILIZA_FORDSEIS) VALUES (1, 2, 'N');

-- The fixed actions of the main window (type "F"), reached from the command line ("/MEN=") and
-- the scheduled runs; the salesman (group 1) holds them at the branch.
INSERT INTO GER_MENU (MENU, MENU_PAI, DES_MENU, TIPO, ATIVO) VALUES (11000, NULL, 'Troca de Ambiente', 'F', 'S');
INSERT INTO GER_MENU (MENU, MENU_PAI, DES_MENU, TIPO, ATIVO) VALUES (12000, NULL, 'Troca de Usuário', 'F', 'S');
INSERT INTO GER_MENU (MENU, MENU_PAI, DES_MENU, TIPO, ATIVO) VALUES (14000, NULL, 'Altera Senha', 'F', 'S');
INSERT INTO GER_MENU (MENU, MENU_PAI, DES_MENU, TIPO, ATIVO) VALUES (19000, NULL, 'Sair', 'F', 'S');
INSERT INTO GER_MENU (MENU, MENU_PAI, DES_MENU, TIPO, ATIVO) VALUES (982000, NULL, 'Cascata', 'F', 'S');
INSERT INTO GER_MENU (MENU, MENU_PAI, DES_MENU, TIPO, ATIVO) VALUES (983000, NULL, 'Lado a Lado', 'F', 'S');
INSERT INTO GER_MENU (MENU, MENU_PAI, DES_MENU, TIPO, ATIVO) VALUES (984000, NULL, 'Fechar Janelas', 'F', 'S');
INSERT INTO GER_MENU (MENU, MENU_PAI, DES_MENU, TIPO, ATIVO) VALUES (999000, NULL, 'Sobre', 'F', 'S');
INSERT INTO GER_USUARIO_MENU (USUARIO, MENU, EMPRESA, REVENDA) VALUES (2, 11000, 1, 2);
INSERT INTO GER_USUARIO_MENU (USUARIO, MENU, EMPRESA, REVENDA) VALUES (2, 12000, 1, 2);
INSERT INTO GER_USUARIO_MENU (USUARIO, MENU, EMPRESA, REVENDA) VALUES (2, 14000, 1, 2);

-- The accounts the adjustment invoice is posted to, for the company (dealership 0): the ICMS
-- credited on the stock goes to the recoverable ICMS.
INSERT INTO CTB_CONTA_INTEGRACAO (EMPRESA, REVENDA, EVENTO, CONTA_DEBITO, CONTA_CREDITO) VALUES (1, 0, 'ICMS', '1.1.05.001', '1.1.04.001');

-- ---- The shell's menu bar and the internal mail ----
-- The bar of the main window: the mail, a separator before "Sair" and the window actions under
-- "Janelas" (opened on first use).
INSERT INTO GER_MENU (MENU, MENU_PAI, DES_MENU, TIPO, ATIVO) VALUES (16000, NULL, 'Correio Eletrônico', 'F', 'S');
INSERT INTO GER_MENU (MENU, MENU_PAI, DES_MENU, TIPO, ATIVO) VALUES (18900, NULL, '-', NULL, 'S');
INSERT INTO GER_MENU (MENU, MENU_PAI, DES_MENU, TIPO, ATIVO) VALUES (980000, NULL, 'Janelas', NULL, 'S');
UPDATE GER_MENU SET MENU_PAI = 980000 WHERE MENU IN (982000, 983000, 984000);
INSERT INTO GER_USUARIO_MENU (USUARIO, MENU, EMPRESA, REVENDA) VALUES (2, 16000, 1, 2);
INSERT INTO GER_USUARIO_MENU (USUARIO, MENU, EMPRESA, REVENDA) VALUES (2, 19000, 1, 2);
-- Two users exchanging a message (the salesman has not read his yet).
INSERT INTO GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO, MENSAGEM, SITUACAO)
VALUES (DATEADD(-1 DAY TO CURRENT_TIMESTAMP), 1, 2, 'Inventário de peças',
        'Confira o estoque da filial antes da troca de tributação.', 'N');
INSERT INTO GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO, MENSAGEM, SITUACAO)
VALUES (DATEADD(-2 HOUR TO CURRENT_TIMESTAMP), 2, 1, 'RESPOSTA: Inventário de peças', 'Estoque conferido.', 'L');

-- ---- A scheduled run ----
-- The head office's monthly trial run of the parts switch (menu 982000, counter 1): the work
-- form's values as the schedule saves them, a rate of 18,00 and all NCMs. Started with
-- "/USU=ADMIN /SEN=demo /PRO=1 /MEN=982000"; no period preset, so the base date stays.
INSERT INTO GER_AGENDAMENTO (MENU, CONTADOR, FORMULARIO, PANEL, BOTAO, CONFIGURACAO, EMPRESA, REVENDA, USUARIO,
                             SITUACAO, PROGRAMA, FREQUENCIA, DIA_GERACAO, HORA_GERACAO)
VALUES (982000, 1, 'Form1', 'Form1', 'btnGerar',
        'rdgPecVeic||0;;dtAnoMes||01/07/2021;;edtAliquota||18,00;;edtClassFiscais||;;EdtCodigoTeste||;;edtCodigosTribut||;;edtTransEntradas||;;edtCodEmpresa||1;;edtCodRevenda||1;;chkGeraDefinitiva||False;;ckbIntegraPisCofins||False;;edtCodTransacao||;;dblckTransacao||;;dblckDepartamento||;;dblckViaTransporte||;;dpDataNFInvent||30/06/2021;;edtGrupos||;;rdgSelecionarGrupos||0;;edtFornecedores||;;rgBasePecasOriginais||0;;rgCasoNaoTemBaseICMSRetUltCompra||1;;LcCodTribAnt1||;;LcCodTribNov1||;;LcCodTribAnt2||;;LcCodTribNov2||;;LcCodTribAnt3||;;LcCodTribNov3||;;LcCodTribAnt4||;;LcCodTribNov4||;;LcCodTribAnt5||;;LcCodTribNov5||;;LcCodTribAnt6||;;LcCodTribNov6||;;LcCodTribAnt7||;;LcCodTribNov7||;;LcCodTribAnt8||;;LcCodTribNov8||;;LcCodTribAnt9||;;LcCodTribNov9||;;LcCodTribAnt10||;;LcCodTribNov10||;;ckbUsarEstesCodTribut||False;;edtSituacoes||;;edtTipoTransacao||;;RdgTipoVeiculo||0;;LcCodTribAnt1Veic||;;LcCodTribNov1Veic||;;LcCodTribAnt2Veic||;;LcCodTribNov2Veic||;;LcCodTribAnt3Veic||;;LcCodTribNov3Veic||;;LcCodTribAnt4Veic||;;LcCodTribNov4Veic||;;LcCodTribAnt5Veic||;;LcCodTribNov5Veic||;;ckbUsarEstesCodTributVeic||False;;',
        1, 1, 1, 'A', 'QuarnKovoSavrel', 'M', '1', '06:00:00');
