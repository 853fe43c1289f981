// The fiscal screen's rules: the states, the tax profile's summary and the
// editor's choices, the rate fields, the product filter and the test PIX text.

export const UFS: ReadonlyArray<[string, string]> = [
  ["AC", "Acre"], ["AL", "Alagoas"], ["AP", "Amapá"], ["AM", "Amazonas"], ["BA", "Bahia"], ["CE", "Ceará"],
  ["DF", "Distrito Federal"], ["ES", "Espírito Santo"], ["GO", "Goiás"], ["MA", "Maranhão"], ["MT", "Mato Grosso"],
  ["MS", "Mato Grosso do Sul"], ["MG", "Minas Gerais"], ["PA", "Pará"], ["PB", "Paraíba"], ["PR", "Paraná"],
  ["PE", "Pernambuco"], ["PI", "Piauí"], ["RJ", "Rio de Janeiro"], ["RN", "Rio Grande do Norte"], ["RS", "Rio Grande do Sul"],
  ["RO", "Rondônia"], ["RR", "Roraima"], ["SC", "Santa Catarina"], ["SP", "São Paulo"], ["SE", "Sergipe"], ["TO", "Tocantins"],
];
export const ufComNfce = (uf: string) => uf === "SP";
export const ufExigeCBenef = (uf: string) => ["RJ", "PR", "SC", "RS", "GO", "DF"].includes(uf);

export type Regime = "simples_nacional" | "simples_excesso" | "normal" | "mei";
export type Icms =
  | { tipo: "csosn"; csosn: number } | { tipo: "cst00"; aliquota: number; fcp?: number | null }
  | { tipo: "cst_isento"; cst: number } | { tipo: "cst60" };
export type PisCofins =
  | { tipo: "tributado"; aliquota_pis: number; aliquota_cofins: number } | { tipo: "sem_valor"; cst: number } | { tipo: "outras" };
export type IbsCbs =
  | { tipo: "integral"; c_class_trib: string } | { tipo: "reduzida"; c_class_trib: string; reducao: number }
  | { tipo: "sem_incidencia"; c_class_trib: string };
export interface Perfil {
  nome: string; cfop: string; icms: Icms; pis_cofins: PisCofins; ibs_cbs?: IbsCbs | null; c_benef?: string | null;
}

// Hundredths of a percent written with at most two decimals and a comma.
export function taxa(centesimos: number): string {
  return `${(centesimos / 100).toLocaleString("pt-BR", { maximumFractionDigits: 2, useGrouping: false })}%`;
}

export function resumoDoPerfil(p: Perfil): string {
  const i = p.icms;
  let t = i.tipo === "csosn" ? `CSOSN ${i.csosn}`
    : i.tipo === "cst00" ? `ICMS ${taxa(i.aliquota)}${i.fcp ? ` + FCP ${taxa(i.fcp)}` : ""}`
    : i.tipo === "cst_isento" ? `CST ${i.cst} (isento)` : "CST 60 (ST)";
  t += ` · CFOP ${p.cfop}`;
  const pc = p.pis_cofins;
  if (pc.tipo === "tributado") t += ` · PIS ${taxa(pc.aliquota_pis)} / COFINS ${taxa(pc.aliquota_cofins)}`;
  if (pc.tipo === "sem_valor") t += ` · PIS/COFINS CST ${String(pc.cst).padStart(2, "0")}`;
  if (p.c_benef) t += ` · cBenef ${p.c_benef}`;
  if (p.ibs_cbs) {
    t += ` · IBS/CBS ${p.ibs_cbs.c_class_trib}`;
    if (p.ibs_cbs.tipo === "reduzida") t += ` (−${taxa(p.ibs_cbs.reducao)})`;
  }
  return t;
}

export const taxaNoCampo = (centesimos: number) => String(centesimos / 100).replace(".", ",");
export function lerTaxa(texto: string): number {
  const t = texto.trim();
  if (t === "") return 0;
  const n = Number(t.replace(",", "."));
  return Number.isFinite(n) ? Math.round(n * 100) : 0;
}

export function perfilNovo(regime: Regime): Perfil {
  if (regime === "normal") {
    return { nome: "", cfop: "5102", icms: { tipo: "cst00", aliquota: 1800 },
      pis_cofins: { tipo: "tributado", aliquota_pis: 165, aliquota_cofins: 760 },
      ibs_cbs: { tipo: "integral", c_class_trib: "000001" } };
  }
  return { nome: "", cfop: "5102", icms: { tipo: "csosn", csosn: 102 }, pis_cofins: { tipo: "outras" } };
}

export function cstMostrado(i: Icms): string {
  return i.tipo === "cst60" ? "60" : i.tipo === "cst_isento" ? String(i.cst) : "00";
}
export function escolherCst(p: Perfil, cst: string): Perfil {
  if (cst === "00") return { ...p, icms: { tipo: "cst00", aliquota: 1800 }, c_benef: null };
  if (cst === "60") return { ...p, icms: { tipo: "cst60" }, c_benef: null };
  return { ...p, icms: { tipo: "cst_isento", cst: Number(cst) } };
}

export function pisCofinsMostrado(pc: PisCofins): string {
  return pc.tipo === "tributado" ? "01" : pc.tipo === "sem_valor" ? String(pc.cst).padStart(2, "0") : "49";
}
export function escolherPisCofins(p: Perfil, cst: string): Perfil {
  const pis_cofins: PisCofins = cst === "01" ? { tipo: "tributado", aliquota_pis: 165, aliquota_cofins: 760 }
    : cst === "49" ? { tipo: "outras" } : { tipo: "sem_valor", cst: Number(cst) };
  return { ...p, pis_cofins };
}

export function ibsCbsMostrado(i: IbsCbs | null | undefined): string {
  return !i ? "" : i.tipo === "integral" ? "000" : i.tipo === "reduzida" ? "200" : "410";
}
export function escolherIbsCbs(p: Perfil, codigo: string): Perfil {
  if (codigo === "") return { ...p, ibs_cbs: null };
  const atual = p.ibs_cbs?.c_class_trib ?? "";
  const padrao = { "000": "000001", "200": "200003", "410": "410001" }[codigo] ?? "000001";
  const c_class_trib = atual.startsWith(codigo) ? atual : padrao;
  const ibs_cbs: IbsCbs = codigo === "000" ? { tipo: "integral", c_class_trib }
    : codigo === "410" ? { tipo: "sem_incidencia", c_class_trib }
    : { tipo: "reduzida", c_class_trib, reducao: p.ibs_cbs?.tipo === "reduzida" ? p.ibs_cbs.reducao : 10000 };
  return { ...p, ibs_cbs };
}

export const soDigitos = (t: string, limite?: number) => t.replace(/\D/g, "").slice(0, limite);

const semAcentos = (t: string) => t.normalize("NFD").replace(/\p{M}/gu, "");

export interface ProdutoFiscal {
  id: number; descricao: string; categoria_id: number; categoria: string; ncm: string | null; cest: string | null;
  origem: number; perfil_id: number | null;
}
export const pendente = (p: ProdutoFiscal) => !p.ncm || p.perfil_id === null;

export function filtrarProdutos(produtos: ProdutoFiscal[], busca: string, soPendentes: boolean): ProdutoFiscal[] {
  const t = semAcentos(busca.trim()).toLowerCase();
  return produtos.filter((p) => (!soPendentes || pendente(p))
    && (t === "" || semAcentos(p.descricao).toLowerCase().includes(t) || (p.ncm ?? "").includes(t)));
}

export function categoriasDosProdutos(produtos: ProdutoFiscal[]): { id: number; nome: string }[] {
  const vistas = new Map<number, string>();
  for (const p of produtos) if (!vistas.has(p.categoria_id)) vistas.set(p.categoria_id, p.categoria);
  return [...vistas].map(([id, nome]) => ({ id, nome }));
}

// A name or city as the PIX text takes it: plain ASCII letters, digits,
// spaces, "." and "-", single spaces, cut to the limit.
export function textoSimples(texto: string, limite: number): string {
  return semAcentos(texto).replace(/[^A-Za-z0-9 .-]/g, "").replace(/ +/g, " ").slice(0, limite).replace(/ $/, "");
}

function campo(id: string, valor: string): string {
  return `${id}${String(valor.length).padStart(2, "0")}${valor}`;
}

export function crc16(texto: string): string {
  let crc = 0xffff;
  for (const b of new TextEncoder().encode(texto)) {
    crc ^= b << 8;
    for (let i = 0; i < 8; i++) crc = crc & 0x8000 ? ((crc << 1) ^ 0x1021) & 0xffff : (crc << 1) & 0xffff;
  }
  return crc.toString(16).toUpperCase().padStart(4, "0");
}

// The "copia e cola" text of R$ 1,00 to the key, or none when the name or
// the city has nothing left once made plain.
export function pixDeTeste(chave: string, nome: string, cidade: string): string | null {
  const n = textoSimples(nome, 25);
  const c = textoSimples(cidade, 15);
  if (chave === "" || n === "" || c === "") return null;
  const corpo = campo("00", "01") + campo("26", campo("00", "br.gov.bcb.pix") + campo("01", chave))
    + campo("52", "0000") + campo("53", "986") + campo("54", "1.00") + campo("58", "BR") + campo("59", n)
    + campo("60", c) + campo("62", campo("05", "***")) + "6304";
  return corpo + crc16(corpo);
}

export const situacoesDocumento: Record<string, string> = {
  pendente: "Aguardando envio", autorizada: "Autorizada", rejeitada: "Rejeitada", contingencia: "Contingência",
  cancelada: "Cancelada",
};
