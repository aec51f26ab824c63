-- Demo dealership, the consumption-tax reform (loaded after pec_nfe.sql): the CBS/IBS and IS tax
-- situation codes with their classifications, one CST reference rule, the IR withholding rates of
-- the head office (company 1, dealership 1) and one customer that withholds IR.
-- The reform stays off: no switch row is written, so the invoices keep the tax rows they had. To
-- try it in homologation at the head office from 1 January 2026, run the commented statement at
-- the end of this file.

-- ---- Tax situation codes of the reform (CI: CBS/IBS, SI: the selective tax) ----
UPDATE OR INSERT INTO GER_CST (ID_CST, IMPOSTO, COD_CST, DESCRICAO_CST, COD_CLASSIF_TRIB, DESCRICAO_CLASSIF_TRIB,
                               IND_GIBSCBS, IND_G_TRIB_REGULAR, VBC_IS)
VALUES (1, 'CI', '000', 'Tributacao integral', '000001', 'Situacoes tributadas integralmente pelo IBS e CBS',
        'S', 0, NULL) MATCHING (ID_CST);
UPDATE OR INSERT INTO GER_CST (ID_CST, IMPOSTO, COD_CST, DESCRICAO_CST, COD_CLASSIF_TRIB, DESCRICAO_CLASSIF_TRIB,
                               IND_GIBSCBS, IND_G_TRIB_REGULAR, VBC_IS)
VALUES (2, 'CI', '200', 'Aliquota reduzida', '200003', 'Vendas de produtos com reducao de aliquota',
        'S', 0, NULL) MATCHING (ID_CST);
UPDATE OR INSERT INTO GER_CST (ID_CST, IMPOSTO, COD_CST, DESCRICAO_CST, COD_CLASSIF_TRIB, DESCRICAO_CLASSIF_TRIB,
                               IND_GIBSCBS, IND_G_TRIB_REGULAR, VBC_IS)
VALUES (3, 'CI', '410', 'Imunidade e nao incidencia', '410001', 'Fornecimento de bonificacoes sem cobranca',
        'N', 0, NULL) MATCHING (ID_CST);
UPDATE OR INSERT INTO GER_CST (ID_CST, IMPOSTO, COD_CST, DESCRICAO_CST, COD_CLASSIF_TRIB, DESCRICAO_CLASSIF_TRIB,
                               IND_GIBSCBS, IND_G_TRIB_REGULAR, VBC_IS)
VALUES (4, 'SI', '000', 'Tributacao integral do imposto seletivo', '000001', 'Veiculos', 'N', 0, '000')
MATCHING (ID_CST);

-- ---- One CST reference rule: sales of parts to customers of SP ----
UPDATE OR INSERT INTO FAT_REF_CST (ID_REFERENCIA_CST, DESCRICAO) VALUES (1, 'Venda de pecas em SP') MATCHING (ID_REFERENCIA_CST);
UPDATE OR INSERT INTO FAT_REF_CST_TIPO_TRANSACAO (ID_REFERENCIA_CST, TIPO_TRANSACAO) VALUES (1, 'P21')
MATCHING (ID_REFERENCIA_CST, TIPO_TRANSACAO);
UPDATE OR INSERT INTO FAT_REF_CST_UF (ID_REFERENCIA_CST, UF) VALUES (1, 'SP') MATCHING (ID_REFERENCIA_CST, UF);

-- ---- IR withholding rates of the head office and a customer that withholds IR ----
UPDATE GER_REVENDA SET PCT_IR = 1.5, PCT_IR_PECAS = 1.2 WHERE EMPRESA = 1 AND REVENDA = 1;
UPDATE OR INSERT INTO FAT_CLIENTE (CLIENTE, NOME, FISJUR, UF, CLIFOR) VALUES (9201, 'TRANSPORTES RETENCAO LTDA', 'J',
                                                                              'SP', 'C') MATCHING (CLIENTE);
UPDATE FAT_CLIENTE SET RETER_IR = 'S', PCT_IR_SERVICO = 1.5, PCT_IR_PECA = 1.2 WHERE CLIENTE = 9201;

-- ---- The reform switch (off in the demo) ----
-- UPDATE OR INSERT INTO GER_PARAM_CORINGA (PARAMETRO, VALOR, NIVEL, EMPRESA, REVENDA)
-- VALUES ('REFORMA_HOM_FACULTATIVO', '01/01/2026', 'R', 1, 1) MATCHING (PARAMETRO);
