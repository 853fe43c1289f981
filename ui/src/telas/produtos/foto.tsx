// The product's photo: read when shown, replaced by a file reduced in the
// page to a small JPEG, or removed.
import { useEffect, useRef, useState, type ChangeEvent } from "react";
import { apiProdutos } from "../../shell/api";
import { textoDoErro } from "../../shell/erros";
import type { Aviso } from "../excluir_cadastro";
import { cabeNoLimite, dimensoesDaFoto, LIMITE_ARQUIVO_FOTO, QUALIDADES_FOTO } from "./regras_produtos";

const TIPOS = ["image/jpeg", "image/png", "image/webp"];

function decodificar(arquivo: File): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const url = URL.createObjectURL(arquivo);
    const img = new Image();
    img.onload = () => { URL.revokeObjectURL(url); resolve(img); };
    // Not a text: the block shows the common fallback sentence.
    img.onerror = () => { URL.revokeObjectURL(url); reject(new Error("imagem ilegível")); };
    img.src = url;
  });
}

// The file as a Base64 JPEG of at most 640 pixels a side and 200 KiB; a
// refusal is the sentence to show.
export async function prepararFoto(arquivo: File): Promise<string> {
  if (!TIPOS.includes(arquivo.type)) throw "Escolha uma imagem JPG, PNG ou WEBP.";
  if (arquivo.size > LIMITE_ARQUIVO_FOTO) throw "A imagem passou de 15 MB. Escolha outra.";
  const img = await decodificar(arquivo);
  const { largura, altura } = dimensoesDaFoto(img.naturalWidth, img.naturalHeight);
  const tela = document.createElement("canvas");
  tela.width = largura;
  tela.height = altura;
  const ctx = tela.getContext("2d");
  if (!ctx) throw "Não deu para ler a imagem. Escolha outra.";
  ctx.fillStyle = "#ffffff";
  ctx.fillRect(0, 0, largura, altura);
  ctx.drawImage(img, 0, 0, largura, altura);
  for (const qualidade of QUALIDADES_FOTO) {
    const base64 = tela.toDataURL("image/jpeg", qualidade).replace(/^data:[^,]*,/, "");
    if (cabeNoLimite(base64)) return base64;
  }
  throw "A foto ficou grande demais. Escolha outra imagem.";
}

function IconeFoto() {
  return (
    <svg width={40} height={40} viewBox="0 0 24 24" aria-hidden="true" fill="none" stroke="currentColor" strokeWidth={1.5}>
      <rect x={3} y={5} width={18} height={14} rx={2} />
      <circle cx={9} cy={10} r={2} />
      <path d="M21 16l-5-5-9 8" />
    </svg>
  );
}

export function FotoDoProduto(props: { produtoId: number; podeAlterar: boolean; aoAvisar: (aviso: Aviso) => void }) {
  const [foto, setFoto] = useState<string | null>(null);
  const [salvando, setSalvando] = useState(false);
  const escolha = useRef<HTMLInputElement>(null);
  const { produtoId, aoAvisar } = props;

  useEffect(() => {
    let vivo = true;
    setFoto(null);
    apiProdutos.foto(produtoId).then((f) => vivo && setFoto(f ?? null), () => {});
    return () => { vivo = false; };
  }, [produtoId]);

  async function escolher(e: ChangeEvent<HTMLInputElement>) {
    const arquivo = e.target.files?.[0];
    if (!arquivo) return;
    setSalvando(true);
    try {
      const jpeg = await prepararFoto(arquivo);
      await apiProdutos.salvarFoto(produtoId, jpeg);
      setFoto(jpeg);
      aoAvisar({ tipo: "ok", texto: "Foto salva." });
    } catch (falha) {
      aoAvisar({ tipo: "erro", texto: textoDoErro(falha) });
    } finally {
      setSalvando(false);
      if (escolha.current) escolha.current.value = "";
    }
  }

  async function tirar() {
    try {
      await apiProdutos.salvarFoto(produtoId, null);
      setFoto(null);
      aoAvisar({ tipo: "ok", texto: "Foto retirada." });
    } catch (falha) {
      aoAvisar({ tipo: "erro", texto: textoDoErro(falha) });
    }
  }

  return (
    <section className="cartao foto-produto" aria-label="Foto do produto">
      <div className="foto-miniatura">
        {foto ? <img src={`data:image/jpeg;base64,${foto}`} alt="Foto do produto" /> : <IconeFoto />}
      </div>
      <div>
        <h3>Foto (opcional)</h3>
        <p className="nota">
          Ajuda a equipe a achar a peça certa e aparece na consulta de preço. A imagem é reduzida antes de salvar.
        </p>
        {props.podeAlterar ? (
          <div className="linha-botoes">
            <label className={`botao-secundario botao-arquivo${salvando ? " desativado" : ""}`}>
              {salvando ? "Salvando…" : foto ? "Trocar foto" : "Escolher foto"}
              <input ref={escolha} type="file" accept="image/jpeg,image/png,image/webp" disabled={salvando}
                onChange={escolher} />
            </label>
            {foto ? <button type="button" className="botao-secundario" onClick={tirar}>Tirar foto</button> : null}
          </div>
        ) : null}
      </div>
    </section>
  );
}
