-- The head office's integrations (company 1, dealership 1): the data lake, the payment hub and the
-- automatic mail, all on 127.0.0.1. The data lake and the hub are reached over HTTPS only: run the
-- local web API with a certificate (tools/apilocal/apilocal.py 18081 <certificate> <key>) and let
-- the program trust it. Mail goes to a local SMTP server on port 2525 with STARTTLS (user
-- "demo", password "demo", enciphered as the users' passwords); failures reach user 1.
UPDATE GER_EMPRESA SET URL_DATALAKE = 'https://127.0.0.1:18081', DMN_DATALAKE = 'demonstracao'
 WHERE EMPRESA = 1;

UPDATE GER_REVENDA SET HOST_EMAIL = '127.0.0.1', PORT_EMAIL = 2525, USUARIO_EMAIL = 'demo',
       SENHA_EMAIL = '/KkJcBKLfmvDDYCl', UTILIZA_SSL_EMAIL = 'S', REQUER_TLS_EMAIL = 'S', UTILIZA_OFFICE_365 = 'N',
       EMAIL_AGENDA = 'agenda@demonstracao.com.br', USUARIO_RETORNO = 1, READTIMEOUT = 10,
       USA_TRELVIX = 'S', USR_TRELVIX = 'demo', PWD_TRELVIX = 'demo',
       URL_CREDENCIAL_TRELVIX = 'https://127.0.0.1:18081/trelvix/oauth/token',
       URL_ENVIO_PAGTO_TRELVIX = 'https://127.0.0.1:18081/trelvix/precheckout',
       URL_BUSCA_PAGTO_TRELVIX = 'https://127.0.0.1:18081/trelvix/orders/checkout',
       URL_LOJA_TRELVIX = 'https://127.0.0.1:18081/loja', ENVIADO_DATALAKE = 'N'
 WHERE EMPRESA = 1 AND REVENDA = 1;

-- The receivable-title mail and the storage-return reminder of the head office.
UPDATE FIN_PARAMETRO SET EMAIL_TITULOS_ASSUNTO = 'Títulos em aberto',
       EMAIL_TITULOS_CONTEUDO = 'Prezado(a) <NOME_CLIENTE>,' || ASCII_CHAR(13) || ASCII_CHAR(10) ||
                                'seguem seus títulos em aberto:' || ASCII_CHAR(13) || ASCII_CHAR(10) || '<RELACAO_TITULOS>',
       EMAIL_ARMAZENAGEM_CONTEUDO = '<NOME_VENDEDOR>, verifique os retornos de armazenagem: <RELACAO_NOTAS>'
 WHERE EMPRESA = 1 AND REVENDA = 1;
