// The products screen's pure rules: variation labels, the margin, category
// names, the size × colour grid and the photo's size.
import { lerDinheiro } from "../../shell/ajudantes";

export function rotuloVariacao(tamanho: string, cor: string): string {
  if (tamanho && cor) return `${tamanho} · ${cor}`;
  return tamanho || cor || "Único";
}

export function margemDoPreco(preco: number, custo: number): string {
  if (preco <= 0) return "—";
  const decimos = Math.floor(((preco - custo) * 1000) / preco);
  return `${(decimos / 10).toFixed(1).replace(".", ",")}%`;
}

// The margin of the typed texts; an unreadable text counts as 0.
export function margemDosTextos(preco: string, custo: string): string {
  return margemDoPreco(lerDinheiro(preco) ?? 0, lerDinheiro(custo) ?? 0);
}

const palavras = (texto: string) => texto.split(/\s+/).filter((p) => p !== "");

// A short all-capitals word (a sigla) stays as typed; any other word is capitalised.
export function nomeDeCategoria(texto: string): string {
  return palavras(texto)
    .map((p) => {
      const letras = Array.from(p).filter((c) => c.toLowerCase() !== c.toUpperCase());
      const sigla = letras.length > 1 && Array.from(p).length <= 4 && letras.every((c) => c === c.toUpperCase());
      if (sigla) return p;
      const [primeira, ...resto] = Array.from(p);
      return primeira.toUpperCase() + resto.join("").toLowerCase();
    })
    .join(" ");
}

export function validarNomeCategoria(texto: string): string | null {
  const ps = palavras(texto);
  if (ps.length === 0) return "Digite o nome da categoria.";
  if (ps.some((p) => !/^[\p{L}\p{N}&/-]+$/u.test(p)))
    return "Use só letras, números, espaço e os sinais - & / no nome da categoria.";
  if (Array.from(nomeDeCategoria(texto)).length > 40) return "O nome da categoria pode ter no máximo 40 caracteres.";
  return null;
}

export function chaveDaGrade(tamanho: string, cor: string): string {
  return `${tamanho.toUpperCase()}|${cor.toLowerCase()}`;
}

export interface LinhaGrade {
  chave: string;
  id: number | null;
  tamanho: string;
  cor: string;
  codigo: string;
  saldo: number;
  fora: number;
  estoqueInicial: string;
  minimo: string;
  ativa: boolean;
}

export function linhaNova(tamanho: string, cor: string): LinhaGrade {
  return { chave: chaveDaGrade(tamanho, cor), id: null, tamanho, cor, codigo: "", saldo: 0, fora: 0,
    estoqueInicial: "0", minimo: "2", ativa: true };
}

function pedacos(texto: string): string[] {
  return texto.split(",").map((p) => p.trim()).filter((p) => p !== "");
}

function semRepetir(lista: string[], chave: (s: string) => string): string[] {
  const vistos = new Set<string>();
  return lista.filter((s) => {
    const k = chave(s);
    if (vistos.has(k)) return false;
    vistos.add(k);
    return true;
  });
}

// Saved lines always stay; then the combinations not saved yet, each keeping
// what was typed in its unsaved line; unsaved lines out of the grid are dropped.
export function montarGrade(tamanhos: string, cores: string, linhas: readonly LinhaGrade[]): LinhaGrade[] {
  const ts = semRepetir(pedacos(tamanhos).map((t) => t.toUpperCase()), (t) => t);
  const cs = semRepetir(pedacos(cores), (c) => c.toLowerCase());
  const salvas = linhas.filter((l) => l.id !== null);
  const chavesSalvas = new Set(salvas.map((l) => l.chave));
  const novas: LinhaGrade[] = [];
  for (const t of ts.length ? ts : [""]) {
    for (const c of cs.length ? cs : [""]) {
      const chave = chaveDaGrade(t, c);
      if (chavesSalvas.has(chave)) continue;
      novas.push(linhas.find((l) => l.id === null && l.chave === chave) ?? linhaNova(t, c));
    }
  }
  return [...salvas, ...novas];
}

// One to seven digits is a quantity; anything else is sent as −1, which the
// store refuses with its own sentence.
export function lerQuantidade(texto: string): number {
  const t = texto.trim();
  return /^\d{1,7}$/.test(t) ? Number(t) : -1;
}

// A number for the grid's cells: 0 when the text is not a number.
export function numeroOuZero(texto: string): number {
  const n = Number(texto.trim());
  return texto.trim() !== "" && Number.isFinite(n) ? n : 0;
}

export const LADO_MAXIMO_FOTO = 640;
export const LIMITE_ARQUIVO_FOTO = 15728640;
export const LIMITE_JPEG_FOTO = 204800;
export const QUALIDADES_FOTO = [0.82, 0.7, 0.55, 0.4] as const;

// Never enlarged; the longer side at most 640; each side at least 1 pixel.
export function dimensoesDaFoto(largura: number, altura: number): { largura: number; altura: number } {
  const escala = Math.min(1, LADO_MAXIMO_FOTO / Math.max(largura, altura));
  return {
    largura: Math.max(1, Math.round(largura * escala)),
    altura: Math.max(1, Math.round(altura * escala)),
  };
}

// The Base64 text's JPEG size is three quarters of its length.
export function cabeNoLimite(base64: string): boolean {
  return base64.length * 0.75 <= LIMITE_JPEG_FOTO;
}
