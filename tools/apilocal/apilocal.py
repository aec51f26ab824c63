#!/usr/bin/python3
"""The maker's web API as the demo needs it: a local stand-in on 127.0.0.1 (plain HTTP, or HTTPS
when given a certificate and its key) that answers the developer-company lookup of the NF-e issue with the demo's developer
company, the six routes of the parts dual-taxation bookkeeping with a success reply, the tax
calculation of the consumption-tax reform (see the block below), the vehicle pricing check and
price and the BYD vehicle information (the blocks further below), the sign-in of the
authenticated routes, the data lake, payment hub, payroll, loyalty and data-sharing log
routes of the demo (our own replies), and 404 to anything else. Started
by `tools/dev.sh run`:

    python3 tools/apilocal/apilocal.py <port>
"""
import json
import sys
from http.server import BaseHTTPRequestHandler, HTTPServer

EMPRESA = {
    "CnpjEmpresaDesenv": "11222333000181",
    "RazaoSocialDesenv": "Quarn Sistemas Demonstracao Ltda",
    "ResponsavelTecnicoDesenv": "Suporte Quarn",
    "EmailDesenv": "suporte@demonstracao.com.br",
    "TelefoneDesenv": "1133334444",
}

# ---- Parts under two tax regimes: every route succeeds (the demo keeps its balances itself) ----
ROTA_BITRIBUTACAO = "/Pecas/PecPecaDuasTributacoes/"
ROTAS_BITRIBUTACAO = (
    "GravaNotaPecPecaDuasTributacoes",
    "ExcluiNotaEntrada",
    "PermiteCancelarExcluirNotaPecPecaDuasTributacoes",
    "CancelaNotaPecPecaDuasTributacoes",
    "ReprocessaNotasPendentes",
    "SelecionaNotaBiTributacoesPendetes",
)


def resposta_bitributacao(caminho):
    """The reply of a dual-taxation route, or None when the path is not one of them."""
    for rota in ROTAS_BITRIBUTACAO:
        if caminho.endswith(ROTA_BITRIBUTACAO + rota):
            if rota == "ReprocessaNotasPendentes":
                return [{"Codigo": 0, "Mensagem": ""}]
            retorno = {"Codigo": 0, "Mensagem": "demonstracao", "ItensNota": [], "ItensNotaEntradaReferenciada": [],
                       "ItensComMovimentacao": [], "NotasPendentes": []}
            if rota == "PermiteCancelarExcluirNotaPecPecaDuasTributacoes":
                retorno["PermiteCancelarExcluirNota"] = True
            return retorno
    return None


# ---- The tax calculation of the reform (CBS, IBS, IS) of one invoice item ----
# POST .../api/fiscal/tributacao with the item's request (BaseCalculo, Quantidade, ...): a fixed
# calculation for the demo, CST 000 classification 000001, CBS 0.9%, IBS of the state 0.1% and of
# the municipality 0%, no selective tax (the 2026 test rates). Values rounded to cents.
ROTA_TRIBUTACAO = "/api/fiscal/tributacao"
ALIQ_CBS, ALIQ_IBS_UF, ALIQ_IBS_MUN = 0.9, 0.1, 0.0


def calculo_tributacao(pedido):
    base = round(float(pedido.get("BaseCalculo") or 0), 2)
    cbs = round(base * ALIQ_CBS / 100, 2)
    ibs_uf = round(base * ALIQ_IBS_UF / 100, 2)
    ibs_mun = round(base * ALIQ_IBS_MUN / 100, 2)
    return {
        "CstCbsIbs": 0, "CodClassifIbsCbs": 1, "IdCstIbsCbs": 1, "VItemRefTrib": base, "BaseCbsIbs": base,
        "AliquotaCbs": ALIQ_CBS, "AliquotaEfetivaCbs": ALIQ_CBS, "ValorCbs": cbs,
        "AliquotaIbsEstadual": ALIQ_IBS_UF, "AliquotaEfetivaIbsEstadual": ALIQ_IBS_UF, "ValorIbsEstadual": ibs_uf,
        "AliquotaIbsMunicipal": ALIQ_IBS_MUN, "AliquotaEfetivaIbsMunicipal": ALIQ_IBS_MUN,
        "ValorIbsMunicipal": ibs_mun, "EhNullGrupoIs": True, "EhNullGrupoRegular": True,
        "EhPessoaJuridica": True,
    }


def responde_tributacao(corpo):
    """The reply (status, body) of the tax-calculation route; 400 to a body that is not a JSON object."""
    try:
        pedido = json.loads(corpo or b"{}")
        if not isinstance(pedido, dict):
            raise ValueError("not an object")
        return 200, json.dumps(calculo_tributacao(pedido)).encode()
    except ValueError:
        erro = {"error": {"code": "400", "message": "Requisição inválida", "type": 1, "languages": []}}
        return 400, json.dumps(erro).encode()


# ---- Vehicles: the pricing check and price of a sale, the BYD configuration of a VIN ----
# POST .../Veiculos/Precificacao/VerificaPrecificacao and .../BuscaPrecificacaoVeiculo with the
# sale (Empresa, Revenda, Cliente, Veiculo, Transacao; the price query adds CodigoTributacao and
# CodigoFiscal): the demo prices no sale, so the check answers that nothing is calculated and the
# price 0. GET .../Fabrica/BYD/Vehicle/GetVehicleInformation?empresa=&revenda=&vin=: a VIN of 17
# characters gets the configuration "CFG-" + its last six characters; any other, an error object
# without configuration.
ROTA_VERIFICA_PRECIFICACAO = "/Veiculos/Precificacao/VerificaPrecificacao"
ROTA_BUSCA_PRECIFICACAO = "/Veiculos/Precificacao/BuscaPrecificacaoVeiculo"
ROTA_BYD = "/Fabrica/BYD/Vehicle/GetVehicleInformation"


def responde_precificacao(corpo):
    try:
        pedido = json.loads(corpo or b"{}")
        if not isinstance(pedido, dict):
            raise ValueError("not an object")
    except ValueError:
        return 400, json.dumps("Requisição inválida").encode()
    return 200, json.dumps({"ClienteEmpresaGrupo": False, "ValorizacaoTransacaoPrecificacao": False,
                            "CalcularPrecificacao": False, "ValorPrecificacao": 0}).encode()


def responde_byd(caminho):
    from urllib.parse import parse_qs, urlsplit
    vin = (parse_qs(urlsplit(caminho).query).get("vin") or [""])[0]
    if len(vin) != 17:
        return 200, json.dumps({"code": "404", "mesg": "VIN not found", "success": False, "fail": True}).encode()
    return 200, json.dumps({"code": "0", "mesg": "success", "time": "2026-01-01T00:00:00Z", "traceId": "demo",
                            "success": True, "fail": False,
                            "data": {"configNo": "CFG-" + vin[-6:], "modelName": "Demonstracao"}}).encode()


# ---- Data lake, payment hub, payroll, loyalty and data-sharing log of the demo dealership ----
# None of these replies is fixed by the services' own documentation: they are this stand-in's own,
# just enough for the demo's screens (a registered document, a token, an order, a payroll batch
# taken whole, a loyalty customer, a logged hand-over).
ROTAS_INTEGRACOES = {
    "/datalake/restregistra.php": (200, {"status": "registrado"}),            # our own reply
    "/datalake/restconsulta.php": (200, {"cliente": None}),                  # our own reply
    "/trelvix/oauth/token": (200, {"access_token": "demo-token", "token_type": "Bearer", "expires_in": 3600}),
    "/trelvix/precheckout": (200, {"requestId": "demo-1", "url": "https://127.0.0.1/pagamento/demo-1"}),
    "/trelvix/sales/cancel": (200, {"canceled": True}),                      # our own reply
    "/Rhenova/ImportarMovimento": (200, {"naoImportados": []}),
    "/Rhenova/ExcluirMovimento": (200, None),
    "/Lumora/ConsultaCliente": (200, {"Result": True, "Nome": "", "Id": 0}),  # our own reply
    "/Lumora/CadastraCliente": (200, {"Result": True}),                      # our own reply
    "/GerLogLgpd/Gravar": (200, True),                                       # our own reply
}


def resposta_integracoes(caminho):
    """(status, body) of an integration route of the demo, or None."""
    caminho = caminho.split("?")[0]
    if "/trelvix/orders/checkout/" in caminho:
        return 200, {"status": "PENDING", "merchantOrderId": caminho.rsplit("/", 1)[-1]}  # our own reply
    if "/Geral/Cadastros/CadastrosLumora/ObterCadastroLumora/" in caminho:
        return 200, {"UtilizaLumora": "N", "TenantId": 0}                   # our own reply
    for rota, resposta in ROTAS_INTEGRACOES.items():
        if caminho.endswith(rota) or ("/Rhenova/" in rota and rota + "/" in caminho):
            return resposta
    return None


class Api(BaseHTTPRequestHandler):
    def do_POST(self):
        tamanho = int(self.headers.get("Content-Length") or 0)
        pedido = self.rfile.read(tamanho)
        if self.path.endswith("/Geral/GerEmpresaDesenvolvedora/BuscaEmpresaDesenvolvedora"):
            corpo = json.dumps(EMPRESA).encode()
            self.send_response(200)
        elif resposta_bitributacao(self.path) is not None:
            corpo = json.dumps(resposta_bitributacao(self.path), separators=(",", ":")).encode()
            self.send_response(200)
        elif self.path.split("?")[0] == "/token":
            corpo = json.dumps({"token_type": "Bearer", "access_token": "demo"}).encode()
            self.send_response(200)
        elif self.path.split("?")[0].endswith((ROTA_VERIFICA_PRECIFICACAO, ROTA_BUSCA_PRECIFICACAO)):
            estado, corpo = responde_precificacao(pedido)
            self.send_response(estado)
        elif self.path.split("?")[0].endswith(ROTA_BYD):
            estado, corpo = responde_byd(self.path)
            self.send_response(estado)
        elif resposta_integracoes(self.path) is not None:
            estado, dados = resposta_integracoes(self.path)
            corpo = b"" if dados is None else json.dumps(dados).encode()
            self.send_response(estado)
        elif self.path.split("?")[0].endswith(ROTA_TRIBUTACAO):
            estado, corpo = responde_tributacao(pedido)
            self.send_response(estado)
        else:
            corpo = b"{}"
            self.send_response(404)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(corpo)))
        self.end_headers()
        self.wfile.write(corpo)

    do_GET = do_POST
    do_DELETE = do_POST

    def log_message(self, formato, *args):
        sys.stderr.write("apilocal: " + (formato % args) + "\n")


def main():
    porta = int(sys.argv[1]) if len(sys.argv) > 1 else 18080
    servidor = HTTPServer(("127.0.0.1", porta), Api)
    # HTTPS when given a certificate and its key (made at start, never committed):
    #     python3 tools/apilocal/apilocal.py <port> <certificate.pem> <key.pem>
    if len(sys.argv) > 3:
        import ssl
        contexto = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        contexto.minimum_version = ssl.TLSVersion.TLSv1_2
        contexto.load_cert_chain(sys.argv[2], sys.argv[3])
        servidor.socket = contexto.wrap_socket(servidor.socket, server_side=True)
    print(f"PORTA {porta}", flush=True)
    servidor.serve_forever()


if __name__ == "__main__":
    main()
