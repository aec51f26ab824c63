-- Demo dealership, the branch's NF-e events and downloads (company 1, dealership 2, PR), against
-- the local tax authority that `tools/dev.sh run` starts on 127.0.0.1:18443: the correction letter
-- and the cancellation of its authorised NF-e, the voiding of numbers 5 to 9 of its series 1, the
-- recipient's manifestations (national environment, 91) and the DF-e and CT-e downloads of the
-- batch the authority queues at its start (the published samples). Written with UPDATE OR INSERT
-- on the state's service row, so the order against pec_nfe.sql does not matter.

UPDATE OR INSERT INTO GER_NFE_WEBSERVICE (WS_UF, HOM_ORGAO_EVENTO, HOM_ORGAO_CCORRECAO, HOM_ORGAO_MANDEST,
                                         HOM_MANIFESTO_DEST, HOM_DISTRIBUICAO_NFE, HOM_DISTRIBUICAO_CTE)
VALUES ('PR', '41', '41', '91', 'https://127.0.0.1:18443/ws/NFeRecepcaoEvento4',
        'https://127.0.0.1:18443/ws/NFeDistribuicaoDFe', 'https://127.0.0.1:18443/ws/CTeDistribuicaoDFe')
MATCHING (WS_UF);

-- The branch wants the documents of the head office too (the same CNPJ root, 11222333).
UPDATE GER_REVENDA SET DOWNLOAD_RAIZ_CNPJ = 'S' WHERE EMPRESA = 1 AND REVENDA = 2;
