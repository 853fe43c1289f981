#!/usr/bin/python3
"""The support attendant's console, as tests need it: takes the offer a
computer left in the cloud stand-in, answers it with a real WebRTC peer
(aiortc), decodes the picture and talks on the data channel "pm-suporte".

With --senha-ice-errada the answer handed over carries another ICE password
than the one the peer uses, an answer the other side cannot connect with.

With --direto there is no cloud: the first line of standard input is the
offer ({"oferta"}) and the answer is printed as {"e":"resposta","sdp"}.

It speaks JSON lines. Standard output:
  {"e":"oferta","id"}                the offer was found
  {"e":"respondido"}                 the answer was handed to the stand-in
  {"e":"quadro","largura","altura","ms"}  the first decoded picture (ms after the answer)
  {"e":"canal"}                      the data channel opened
  {"e":"mensagem","texto"}           a text received on the channel
  {"e":"fechado"}                    the channel closed
  {"e":"amostras","cores"}           answer to "amostras"
  {"e":"salvo","arquivo"}            answer to "salvar"
  {"e":"contagem","quadros","segundos"}  answer to "contar"
Standard input:
  {"c":"enviar","texto"}             sends a text on the channel
  {"c":"amostras","pontos":[[fx,fy],…]}  RGB of the latest picture at those fractions
  {"c":"salvar","arquivo"}           the latest picture as a PNG file
  {"c":"contar"}                     pictures decoded since the first one
  {"c":"sair"}                       closes the connection and ends
"""
import argparse
import asyncio
import json
import ssl
import struct
import sys
import time
import urllib.request
import zlib

from aiortc import RTCPeerConnection, RTCSessionDescription, RTCConfiguration


def dizer(**campos):
    try:
        sys.stdout.write(json.dumps(campos) + "\n")
        sys.stdout.flush()
    except BrokenPipeError:
        pass  # the test stopped listening


def controle(base, acao, corpo=None):
    contexto = ssl._create_unverified_context()  # the stand-in's throwaway certificate
    dados = None if corpo is None else json.dumps(corpo).encode()
    pedido = urllib.request.Request(f"{base}/__controle/suporte/{acao}", data=dados,
                                    method="GET" if dados is None else "POST")
    with urllib.request.urlopen(pedido, context=contexto, timeout=10) as r:
        return json.loads(r.read() or b"null")


def png(arquivo, rgb):
    altura, largura, _ = rgb.shape
    linhas = b"".join(b"\x00" + rgb[y].tobytes() for y in range(altura))

    def bloco(tipo, dados):
        return struct.pack(">I", len(dados)) + tipo + dados + struct.pack(">I", zlib.crc32(tipo + dados))

    with open(arquivo, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + bloco(b"IHDR", struct.pack(">IIBBBBB", largura, altura, 8, 2, 0, 0, 0))
                + bloco(b"IDAT", zlib.compress(linhas, 3)) + bloco(b"IEND", b""))


async def principal():
    args = argparse.ArgumentParser()
    args.add_argument("--nuvem")
    args.add_argument("--direto", action="store_true")
    args.add_argument("--prazo", type=float, default=60)
    args.add_argument("--senha-ice-errada", action="store_true")
    opcoes = args.parse_args()
    laco = asyncio.get_running_loop()

    leitor = asyncio.StreamReader()
    await laco.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(leitor), sys.stdin)
    if opcoes.direto:
        atendimento = {"id": None, "oferta": json.loads(await leitor.readline())["oferta"]}
    else:
        inicio = time.monotonic()
        atendimento = None
        while atendimento is None:
            if time.monotonic() - inicio > opcoes.prazo:
                dizer(e="erro", texto="nenhuma oferta")
                return
            lista = await laco.run_in_executor(None, controle, opcoes.nuvem, "atendimentos")
            atendimento = next((a for a in lista if a["status"] == "aceito" and a.get("oferta")), None)
            if atendimento is None:
                await asyncio.sleep(0.1)
        dizer(e="oferta", id=atendimento["id"])

    pc = RTCPeerConnection(RTCConfiguration(iceServers=[]))
    estado = {"ultimo": None, "quadros": 0, "primeiro": None, "canal": None, "respondido": None}

    @pc.on("datachannel")
    def ao_canal(canal):
        estado["canal"] = canal

        @canal.on("message")
        def ao_receber(texto):
            dizer(e="mensagem", texto=texto)

        @canal.on("close")
        def ao_fechar():
            dizer(e="fechado")

        if canal.readyState == "open":
            dizer(e="canal")
        else:
            canal.on("open", lambda: dizer(e="canal"))

    @pc.on("track")
    def ao_trilha(trilha):
        async def receber():
            while True:
                try:
                    quadro = await trilha.recv()
                except Exception:
                    return
                estado["ultimo"] = quadro
                estado["quadros"] += 1
                if estado["primeiro"] is None:
                    estado["primeiro"] = time.monotonic()
                    ms = (estado["primeiro"] - estado["respondido"]) * 1000 if estado["respondido"] else 0
                    dizer(e="quadro", largura=quadro.width, altura=quadro.height, ms=round(ms, 1))
        asyncio.ensure_future(receber())

    await pc.setRemoteDescription(RTCSessionDescription(atendimento["oferta"], "offer"))
    await pc.setLocalDescription(await pc.createAnswer())
    resposta = pc.localDescription.sdp
    if opcoes.senha_ice_errada:
        resposta = "\r\n".join("a=ice-pwd:" + "x" * 24 if l.startswith("a=ice-pwd:") else l
                               for l in resposta.split("\r\n"))
    if opcoes.direto:
        estado["respondido"] = time.monotonic()
        dizer(e="resposta", sdp=resposta)
    else:
        await laco.run_in_executor(None, controle, opcoes.nuvem, "responder",
                                   {"id": atendimento["id"], "sdp": resposta})
        estado["respondido"] = time.monotonic()
        dizer(e="respondido")
    while True:
        linha = await leitor.readline()
        if not linha:
            break
        pedido = json.loads(linha)
        c = pedido.get("c")
        if c == "enviar" and estado["canal"] is not None:
            estado["canal"].send(pedido["texto"])
        elif c == "amostras":
            cores = []
            if estado["ultimo"] is not None:
                rgb = estado["ultimo"].to_ndarray(format="rgb24")
                altura, largura, _ = rgb.shape
                for fx, fy in pedido["pontos"]:
                    x, y = min(int(fx * largura), largura - 1), min(int(fy * altura), altura - 1)
                    cores.append([int(v) for v in rgb[y, x]])
            dizer(e="amostras", cores=cores)
        elif c == "salvar" and estado["ultimo"] is not None:
            png(pedido["arquivo"], estado["ultimo"].to_ndarray(format="rgb24"))
            dizer(e="salvo", arquivo=pedido["arquivo"])
        elif c == "contar":
            segundos = time.monotonic() - estado["primeiro"] if estado["primeiro"] else 0
            dizer(e="contagem", quadros=estado["quadros"], segundos=round(segundos, 3))
        elif c == "sair":
            break
    await pc.close()


asyncio.run(principal())
