#!/usr/bin/python3
"""Local SMTP server of the mail tests (127.0.0.1, a free port printed as "PORTA <n>").

Modes:
  starttls  aiosmtpd, STARTTLS offered and required before AUTH and MAIL
  tls       aiosmtpd, TLS from the first byte (implicit TLS)
  semtls    a bare server that offers AUTH but no STARTTLS; it records every line it receives
Each accepted message is written to <pasta>/<n>.eml (the envelope in <n>.env); every line a
"semtls" server receives goes to <pasta>/sessao.log. The login accepted is usuario / segredo.
"""
import asyncio
import socket
import ssl
import sys
import time
from pathlib import Path


def porta_livre():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    p = s.getsockname()[1]
    s.close()
    return p


def main():
    modo, pasta = sys.argv[1], Path(sys.argv[2])
    cert, chave = (sys.argv[3], sys.argv[4]) if len(sys.argv) > 4 else (None, None)
    pasta.mkdir(parents=True, exist_ok=True)
    porta = porta_livre()
    if modo == "semtls":
        asyncio.run(sem_tls(porta, pasta))
        return

    from aiosmtpd.controller import Controller
    from aiosmtpd.smtp import AuthResult

    class Gravador:
        def __init__(self):
            self.n = 0

        async def handle_DATA(self, server, session, envelope):
            self.n += 1
            (pasta / f"{self.n}.eml").write_bytes(envelope.original_content or envelope.content)
            (pasta / f"{self.n}.env").write_text(
                envelope.mail_from + "\n" + "\n".join(envelope.rcpt_tos) + "\n" +
                ("tls" if (session.ssl or server.transport.get_extra_info("sslcontext")) else "clear") + "\n" +
                (session.auth_data.login.decode() if session.authenticated and session.auth_data else "-"))
            return "250 OK"

    def autentica(server, session, envelope, mechanism, auth_data):
        ok = auth_data.login == b"usuario" and auth_data.password == b"segredo"
        return AuthResult(success=ok, handled=False, auth_data=auth_data)

    ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ctx.minimum_version = ssl.TLSVersion.TLSv1_2
    ctx.load_cert_chain(cert, chave)
    if modo == "starttls":
        ctl = Controller(Gravador(), hostname="127.0.0.1", port=porta, tls_context=ctx, require_starttls=True,
                         authenticator=autentica, auth_require_tls=True)
    else:
        ctl = Controller(Gravador(), hostname="127.0.0.1", port=porta, ssl_context=ctx,
                         authenticator=autentica, auth_require_tls=False)
    ctl.start()
    print(f"PORTA {porta}", flush=True)
    try:
        sys.stdin.read()  # ends when the test closes the pipe
    finally:
        ctl.stop()


async def sem_tls(porta, pasta):
    registro = (pasta / "sessao.log").open("a")

    async def atende(leitor, escritor):
        escritor.write(b"220 127.0.0.1 ESMTP teste\r\n")
        await escritor.drain()
        while True:
            linha = await leitor.readline()
            if not linha:
                break
            registro.write(linha.decode(errors="replace"))
            registro.flush()
            cmd = linha.strip().upper()
            if cmd.startswith(b"EHLO"):
                escritor.write(b"250-127.0.0.1\r\n250-AUTH PLAIN LOGIN\r\n250 8BITMIME\r\n")
            elif cmd.startswith(b"QUIT"):
                escritor.write(b"221 bye\r\n")
                await escritor.drain()
                break
            else:
                escritor.write(b"250 OK\r\n")
            await escritor.drain()
        escritor.close()

    servidor = await asyncio.start_server(atende, "127.0.0.1", porta)
    print(f"PORTA {porta}", flush=True)
    loop = asyncio.get_running_loop()
    await loop.run_in_executor(None, sys.stdin.read)
    servidor.close()


if __name__ == "__main__":
    main()
