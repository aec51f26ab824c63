#!/usr/bin/python3
"""The maker's web API as the demo needs it: a local stand-in on 127.0.0.1 (plain HTTP, the demo
only) that answers the developer-company lookup of the NF-e issue with the demo's developer
company, and 404 to anything else. Started by `tools/dev.sh run`:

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


class Api(BaseHTTPRequestHandler):
    def do_POST(self):
        tamanho = int(self.headers.get("Content-Length") or 0)
        self.rfile.read(tamanho)
        if self.path.endswith("/Geral/GerEmpresaDesenvolvedora/BuscaEmpresaDesenvolvedora"):
            corpo = json.dumps(EMPRESA).encode()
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
