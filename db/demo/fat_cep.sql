-- Postal codes of the demo dealership's cities: the branch's street in Curitiba (PR) and an
-- address in São Paulo (SP), the head office's state. Written so that a second load keeps one
-- row per code.
UPDATE OR INSERT INTO FAT_CEP (CEP, UF, COD_MUNICIPIO) VALUES (80020310, 'PR', '4106902') MATCHING (CEP);
UPDATE OR INSERT INTO FAT_CEP (CEP, UF, COD_MUNICIPIO) VALUES (80010000, 'PR', '4106902') MATCHING (CEP);
UPDATE OR INSERT INTO FAT_CEP (CEP, UF, COD_MUNICIPIO) VALUES (1310100, 'SP', '3550308') MATCHING (CEP);
