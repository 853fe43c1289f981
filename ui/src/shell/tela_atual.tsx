// Which props each screen receives from the App root, and the screen drawn in
// the main area.
import type { ComponentType } from "react";
import type { Loja, Sessao } from "./api";
import type { TelaId } from "./menu";
import type { AcaoNavegacao, Inicio, Navegacao } from "./navegacao";
import type { LinhaEtiqueta } from "../telas/fila_etiquetas";
import { temAcesso } from "./ajudantes";
import { TelaConfiguracoes } from "../telas/configuracoes/tela";
import { TelaProdutos } from "../telas/produtos/tela";
import { TelaEstoque } from "../telas/estoque/tela";
import { TelaEtiquetas } from "../telas/etiquetas/tela";
import { TelaClientes } from "../telas/clientes/tela";
import { TelaPromocoes } from "../telas/promocoes/tela";
import { TelaOrcamentos } from "../telas/orcamentos/tela";
import { TelaCaixa } from "../telas/caixa/tela";
import { TelaConsulta } from "../telas/consulta/tela";
import { TelaTrocas } from "../telas/trocas/tela";
import { TelaCondicionais } from "../telas/condicionais/tela";
import { TelaPainel } from "../telas/painel/tela";
import { TelaRelatorios } from "../telas/relatorios/tela";
import { TelaVendedores } from "../telas/vendedores/tela";
import { TelaContas } from "../telas/contas/tela";
import { TelaFiscal } from "../telas/fiscal/tela";
import { TelaImpressora } from "../telas/impressora/tela";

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
  relatorios: ComSessao;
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
    relatorios: comSessao,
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

const componentes: { [K in TelaId]: ComponentType<PropsDasTelas[K]> } = {
  painel: TelaPainel,
  caixa: TelaCaixa,
  consulta: TelaConsulta,
  clientes: TelaClientes,
  condicionais: TelaCondicionais,
  orcamentos: TelaOrcamentos,
  trocas: TelaTrocas,
  produtos: TelaProdutos,
  estoque: TelaEstoque,
  etiquetas: TelaEtiquetas,
  promocoes: TelaPromocoes,
  relatorios: TelaRelatorios,
  vendedores: TelaVendedores,
  contas: TelaContas,
  fiscal: TelaFiscal,
  impressora: TelaImpressora,
  configuracoes: TelaConfiguracoes,
};

export function TelaAtual<K extends TelaId>(props: { tela: K; props: PropsDasTelas[K] }) {
  const Tela = componentes[props.tela] as ComponentType<PropsDasTelas[K]>;
  return <Tela {...props.props} />;
}
