#!/usr/bin/python3
"""The maker's web API as the demo needs it: a local stand-in on 127.0.0.1 (plain HTTP, the demo
only) that answers the developer-company lookup of the NF-e issue with the demo's developer
company, the six routes of the parts dual-taxation bookkeeping with a success reply, and 404 to
anything else. Started by `tools/dev.sh run`:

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


class Api(BaseHTTPRequestHandler):
    def do_POST(self):
        tamanho = int(self.headers.get("Content-Length") or 0)
        self.rfile.read(tamanho)
        if self.path.endswith("/Geral/GerEmpresaDesenvolvedora/BuscaEmpresaDesenvolvedora"):
            corpo = json.dumps(EMPRESA).encode()
            self.send_response(200)
        elif resposta_bitributacao(self.path) is not None:
            corpo = json.dumps(resposta_bitributacao(self.path), separators=(",", ":")).encode()
            self.send_response(200)
        else:
            corpo = b"{}"
            self.send_response(404)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(corpo)))
        self.end_headers()
        self.wfile.write(corpo)

    do_GET = do_POST

    def log_message(self, formato, *args):
        sys.stderr.write("apilocal: " + (formato % args) + "\n")


def main():
    porta = int(sys.argv[1]) if len(sys.argv) > 1 else 18080
    servidor = HTTPServer(("127.0.0.1", porta), Api)
    print(f"PORTA {porta}", flush=True)
    servidor.serve_forever()


if __name__ == "__main__":
    main()
