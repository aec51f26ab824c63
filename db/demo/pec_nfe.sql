-- Demo dealership, the branch's NF-e (loaded after pec_apuracao.sql): the branch (company 1,
-- dealership 2, PR) prints its adjustment invoice and issues it as NF-e 4.00 in homologation
-- (NFE_AMBIENTE 2) against the local tax authority that `tools/dev.sh run` starts on
-- 127.0.0.1:18443 (tools/sefazlocal, state folder run/sefazlocal). Paths are relative to the run
-- folder the program runs in: the dealership's test A1 certificate that sefazlocal makes at each
-- start (sefazlocal/cliente.p12, its password "demo" enciphered with the utility library's
-- default key, as the demo users' passwords), the NF-e folder (nfe/). The official schemas come
-- from QUARN_NFE_SCHEMAS, set by tools/dev.sh. The head office stays non-printable.

-- ---- The emitter: address, state registration, tax regime, NF-e settings ----
UPDATE GER_REVENDA SET INSC_ESTADUAL = '9022345671', LOGRADOURO = 'Rua XV de Novembro', NUMERO_ENDERECO = '700',
                       BAIRRO = 'Centro', COD_MUNICIPIO = 4106902, MUNICIPIO = 'Curitiba', CEP = '80020-310',
                       TELEFONE = '(41) 3333-4444', CRT = '3', NFE_AMBIENTE = 2, PASTA_NFE_EMITIDA = 'nfe',
                       MODELO_NFPECAS = 20, NFE_UF_NORMAL = 'PR', FUSO_HORARIO = 180, ATIVA_DPEC_AUTOMATICO = 'N',
                       NFE_TIPO_CONTINGENCIA = 'D',
                       WS_RECEPCAO_DPEC_HOM = 'https://127.0.0.1:18443/ws/SCERecepcaoRFB',
                       PATH_CERTIFICADO = 'sefazlocal/cliente.p12', PASSWORD_CERTIFICADO = '/KkJcBKLfmvDDYCl',
                       NFE_CERTIFICADO = '1', NFE_ENVIA_EMAIL = 'N', NFE_ENVIA_PDF = 'S'
WHERE EMPRESA = 1 AND REVENDA = 2;

UPDATE OR INSERT INTO GER_ESTADO (UF, COD_UF) VALUES ('PR', 41) MATCHING (UF);
UPDATE OR INSERT INTO GER_ESTADO (UF, COD_UF) VALUES ('SP', 35) MATCHING (UF);

-- The services of the state (homologation addresses: the local authority), synchronous sending.
UPDATE OR INSERT INTO GER_NFE_WEBSERVICE (WS_UF, VERSAO, TIPO_SINCRONIA, ATIVO, TEMPO_MAX_RETORNO_SEFAZ,
                                         HOM_NFERECEPCAO, HOM_NFERETRECEPCAO, HOM_NFECANCELAMENTO,
                                         HOM_NFEINUTILIZACAO, HOM_NFECONSULTAPROTOCOLO, HOM_NFESTATUSSERVICO,
                                         HOM_NFEEVENTO, HOM_CARTA_CORRECAO)
VALUES ('PR', '4.00', '1', 'S', 3, 'https://127.0.0.1:18443/ws/NFeAutorizacao4',
        'https://127.0.0.1:18443/ws/NFeRetAutorizacao4', 'https://127.0.0.1:18443/ws/NFeRecepcaoEvento4',
        'https://127.0.0.1:18443/ws/NFeInutilizacao4', 'https://127.0.0.1:18443/ws/NFeConsultaProtocolo4',
        'https://127.0.0.1:18443/ws/NFeStatusServico4', 'https://127.0.0.1:18443/ws/NFeRecepcaoEvento4',
        'https://127.0.0.1:18443/ws/NFeRecepcaoEvento4') MATCHING (WS_UF);

-- ---- The branch's invoice form: NF-e, series 1 ----
UPDATE OR INSERT INTO GER_FORMULARIO_CAPA (EMPRESA, FORMULARIO, DES_FORMULARIO, NF_E, SERIE)
VALUES (1, 20, 'NF-E FILIAL', 'S', '1') MATCHING (EMPRESA, FORMULARIO);

-- ---- The recipient (the branch's own customer 2) and the adjustment NF-e ----
UPDATE FAT_CLIENTE SET UF = 'PR', LOGRADOURO = 'Rua XV de Novembro',
                       NUMERO_ENDERECO = '700', BAIRRO = 'Centro', COD_MUNICIPIO = 4106902, MUNICIPIO = 'Curitiba',
                       CEP = '80020310', E_MAIL_TRABALHO = 'fiscal@demonstracao.com.br'
WHERE CLIENTE = 2;
UPDATE FAT_PESSOA_JURIDICA SET INSCRICAO_ESTADUAL = '9022345671' WHERE CLIENTE = 2;
UPDATE FAT_TIPO_TRANSACAO SET FINALIDADE_NFE = '3' WHERE TIPO_TRANSACAO = 'A90';
UPDATE GER_CODIGO_TRIBUTACAO SET ORIGEM = '0' WHERE EMPRESA = 1 AND ORIGEM IS NULL;
UPDATE GER_DEPARTAMENTO SET NFE_ENVIA_PDF = 'S' WHERE EMPRESA = 1 AND REVENDA = 2;

-- The posting of the adjustment invoice: its total (the ICMS credit, carried as "other ICMS" on
-- its lines) goes to the recoverable ICMS against the stock, as the ICMS of a note does.
UPDATE OR INSERT INTO CTB_CONTA_INTEGRACAO (EMPRESA, REVENDA, EVENTO, CONTA_DEBITO, CONTA_CREDITO)
VALUES (1, 0, 'NOTA', '1.1.05.001', '1.1.04.001') MATCHING (EMPRESA, REVENDA, EVENTO);
