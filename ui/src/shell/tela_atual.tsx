// Which props each screen receives from the App root, and the screen drawn in
// the main area.
import { lazy, Suspense, useEffect, type ComponentType } from "react";
import type { Loja, Sessao } from "./api";
import type { TelaId } from "./menu";
import type { AcaoNavegacao, Inicio, Navegacao } from "./navegacao";
import type { LinhaEtiqueta } from "../telas/fila_etiquetas";
import { temAcesso } from "./ajudantes";
import { esquecerDesfazer } from "./desfazer";

interface ComSessao {
  aoSessaoPerdida: () => void;
}
interface ComUsuario extends ComSessao {
  usuario: Sessao;
}

export interface PropsDasTelas {
  painel: { usuario: Sessao; aoIr: (tela: TelaId) => void };
  caixa: ComUsuario & { inicio: Inicio; aoUsarInicio: () => void };
  consulta: ComSessao;
  clientes: ComUsuario;
  condicionais: ComSessao & { aoAcertarNoCaixa: (id: number) => void };
  orcamentos: ComSessao & { aoVenderNoCaixa: (id: number) => void };
  trocas: ComSessao;
  produtos: ComUsuario;
  estoque: ComUsuario & { aoImprimirEtiquetas: (linhas: readonly LinhaEtiqueta[]) => void };
  etiquetas: { nomeLoja: string; fila: LinhaEtiqueta[]; aoMudarFila: (fila: LinhaEtiqueta[]) => void };
  promocoes: ComUsuario;
  relatorios: ComSessao & { nomeLoja: string };
  vendedores: ComSessao;
  contas: ComSessao;
  fiscal: ComSessao;
  impressora: ComSessao;
  configuracoes: ComSessao & {
    empresa: Loja;
    podeAlterarEmpresa: boolean;
    podeVerCashback: boolean;
    podeAlterarCashback: boolean;
    aoAlterarEmpresa: (loja: Loja) => void;
  };
}

// The screens' requests that move the root's navigation. Built once per page so
// that a screen may list them among an effect's dependencies without re-running it.
export function retornosDeNavegacao(navegar: (acao: AcaoNavegacao) => void) {
  return {
    aoIr: (tela: TelaId) => navegar({ tipo: "ir", tela }),
    aoUsarInicio: () => navegar({ tipo: "usarInicio" }),
    aoAcertarNoCaixa: (id: number) => navegar({ tipo: "aoCaixa", inicio: { tipo: "condicional", id } }),
    aoVenderNoCaixa: (id: number) => navegar({ tipo: "aoCaixa", inicio: { tipo: "orcamento", id } }),
    aoImprimirEtiquetas: (linhas: readonly LinhaEtiqueta[]) => navegar({ tipo: "imprimirEtiquetas", linhas }),
    aoMudarFila: (fila: LinhaEtiqueta[]) => navegar({ tipo: "mudarFila", fila }),
  };
}

export interface ContextoTelas {
  usuario: Sessao;
  loja: Loja;
  navegacao: Navegacao;
  retornos: ReturnType<typeof retornosDeNavegacao>;
  aoSessaoPerdida: () => void;
  aoAlterarEmpresa: (loja: Loja) => void;
}

export function propsDasTelas(c: ContextoTelas): PropsDasTelas {
  const { usuario, aoSessaoPerdida, retornos: r } = c;
  const comSessao = { aoSessaoPerdida };
  const comUsuario = { usuario, aoSessaoPerdida };
  return {
    painel: { usuario, aoIr: r.aoIr },
    caixa: { ...comUsuario, inicio: c.navegacao.inicio, aoUsarInicio: r.aoUsarInicio },
    consulta: comSessao,
    clientes: comUsuario,
    condicionais: { ...comSessao, aoAcertarNoCaixa: r.aoAcertarNoCaixa },
    orcamentos: { ...comSessao, aoVenderNoCaixa: r.aoVenderNoCaixa },
    trocas: comSessao,
    produtos: comUsuario,
    estoque: { ...comUsuario, aoImprimirEtiquetas: r.aoImprimirEtiquetas },
    etiquetas: { nomeLoja: c.loja.nome, fila: c.navegacao.fila, aoMudarFila: r.aoMudarFila },
    promocoes: comUsuario,
    relatorios: { ...comSessao, nomeLoja: c.loja.nome },
    vendedores: comSessao,
    contas: comSessao,
    fiscal: comSessao,
    impressora: comSessao,
    configuracoes: {
      ...comSessao,
      empresa: c.loja,
      podeAlterarEmpresa: usuario.perfil === "dono" || usuario.perfil === "gerente",
      // The cashback rules are read with the management right and saved with the store's.
      podeVerCashback: temAcesso(usuario, "acessar_gerencia"),
      podeAlterarCashback: temAcesso(usuario, "configurar_loja"),
      aoAlterarEmpresa: c.aoAlterarEmpresa,
    },
  };
}

// Each screen is a chunk of its own: the first page (the opening, the login or
// the installation) loads without them, and they all load right after it
// (carregarTelas). A screen already loaded is drawn at once, without the
// empty moment of a chunk still on its way.
type Carregadores = { [K in TelaId]: () => Promise<ComponentType<PropsDasTelas[K]>> };
const carregadores: Carregadores = {
  painel: () => import("../telas/painel/tela").then((m) => m.TelaPainel),
  caixa: () => import("../telas/caixa/tela").then((m) => m.TelaCaixa),
  consulta: () => import("../telas/consulta/tela").then((m) => m.TelaConsulta),
  clientes: () => import("../telas/clientes/tela").then((m) => m.TelaClientes),
  condicionais: () => import("../telas/condicionais/tela").then((m) => m.TelaCondicionais),
  orcamentos: () => import("../telas/orcamentos/tela").then((m) => m.TelaOrcamentos),
  trocas: () => import("../telas/trocas/tela").then((m) => m.TelaTrocas),
  produtos: () => import("../telas/produtos/tela").then((m) => m.TelaProdutos),
  estoque: () => import("../telas/estoque/tela").then((m) => m.TelaEstoque),
  etiquetas: () => import("../telas/etiquetas/tela").then((m) => m.TelaEtiquetas),
  promocoes: () => import("../telas/promocoes/tela").then((m) => m.TelaPromocoes),
  relatorios: () => import("../telas/relatorios/tela").then((m) => m.TelaRelatorios),
  vendedores: () => import("../telas/vendedores/tela").then((m) => m.TelaVendedores),
  contas: () => import("../telas/contas/tela").then((m) => m.TelaContas),
  fiscal: () => import("../telas/fiscal/tela").then((m) => m.TelaFiscal),
  impressora: () => import("../telas/impressora/tela").then((m) => m.TelaImpressora),
  configuracoes: () => import("../telas/configuracoes/tela").then((m) => m.TelaConfiguracoes),
};

const carregadas = new Map<TelaId, ComponentType<never>>();
const emCurso = new Map<TelaId, Promise<ComponentType<never>>>();

function carregar(tela: TelaId): Promise<ComponentType<never>> {
  let p = emCurso.get(tela);
  if (!p) {
    p = (carregadores[tela] as () => Promise<ComponentType<never>>)().then((c) => {
      carregadas.set(tela, c);
      return c;
    });
    emCurso.set(tela, p);
  }
  return p;
}

// Loads every screen's chunk in the background (after the first page is drawn).
export function carregarTelas(): Promise<void> {
  return Promise.all((Object.keys(carregadores) as TelaId[]).map(carregar)).then(() => {});
}

function sobDemanda<K extends TelaId>(tela: K): ComponentType<PropsDasTelas[K]> {
  // A loaded screen is handed over in a thenable that answers at once, which
  // React takes without suspending.
  type Modulo = { default: ComponentType<PropsDasTelas[K]> };
  return lazy((): Promise<Modulo> => {
    const pronta = carregadas.get(tela) as ComponentType<PropsDasTelas[K]> | undefined;
    if (pronta) return { then: (ok: (m: Modulo) => void) => ok({ default: pronta }) } as unknown as Promise<Modulo>;
    return carregar(tela).then((c) => ({ default: c as ComponentType<PropsDasTelas[K]> }));
  }) as unknown as ComponentType<PropsDasTelas[K]>;
}

const componentes = Object.fromEntries(
  (Object.keys(carregadores) as TelaId[]).map((t) => [t, sobDemanda(t)]),
) as { [K in TelaId]: ComponentType<PropsDasTelas[K]> };

export function TelaAtual<K extends TelaId>(props: { tela: K; props: PropsDasTelas[K] }) {
  const Tela = componentes[props.tela] as ComponentType<PropsDasTelas[K]>;
  // What was typed on the screen left cannot be undone from this one.
  useEffect(() => { esquecerDesfazer(); }, [props.tela]);
  return (
    <Suspense fallback={null}>
      <Tela {...props.props} />
    </Suspense>
  );
}
