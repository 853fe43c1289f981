// The till: this computer's cash shift, the sale built by barcode, quantity
// form or name, loose lines, salesperson and discount, then the payment.
import { useCallback, useEffect, useMemo, useRef, useState, type FormEvent, type KeyboardEvent as TeclaReact } from "react";
import { flushSync } from "react-dom";
import {
  apiCaixa, apiCashback, apiClientes, apiCondicionais, apiCrediario, apiOrcamentos, apiProdutos, itemDaVariacao,
  type ProdutoDaLista, type Sessao,
} from "../../shell/api";
import { formatarDinheiro, formatarPercentual, juntarEspacos, lerDinheiro, textoData } from "../../shell/ajudantes";
import { esquecerDesfazer } from "../../shell/desfazer";
import { textoDoErro } from "../../shell/erros";
import type { Inicio } from "../../shell/navegacao";
import { CampoRotulado, Mensagem } from "../../shell/widgets";
import {
  avisoDeEstoque, contasDoPagamento, lerCodigoComQuantidade, novaChaveVenda, precosDaVenda, precosOrcados,
  assuntoDaRecusa, campoAposRecusa, cortarAosTetos, seguirTotal, teclaDeCodigo, textoValor, totaisDaVenda,
  type AssuntoDaRecusa,
  type ItemAvulso, type ItemDoCaixa, type ItemOrcado, type LinhaDoCaixa, type TipoDesconto,
} from "./regras_caixa";
import {
  PainelPagamento, VendaConcluida, pagamentoVazio, pixPendente, tetosDoPagamento, type ClienteDaVenda,
  type EstadoPagamento, type ResultadoVenda,
} from "./pagamento";
import {
  ConferenciaFechamento, FormAbrirCaixa, FormFecharCaixa, FormMovimentoCaixa, VendasRecentes, horaLocal,
  type RelatorioFechamento,
} from "./turno";
import { ItensDaVenda } from "./itens_venda";
import { useFalha } from "../../shell/falha";

interface Turno {
  id: number;
  aberto_por: string;
  aberto_em: string;
  fundo: number;
}

interface Situacao {
  computador: string;
  turno: Turno | null;
  vendedores: { id: number; codigo: string; nome: string; ativo: boolean }[];
  limite_desconto: number;
  impressora_configurada: boolean;
}

type Painel = "pagamento" | "orcamento" | "sangria" | "suprimento" | "vendas" | "fechar" | null;
// A message may name what made it (a form, a line's stock, the voucher lookup):
// a change there or that action's success clears it, so it never outlives its cause.
type Aviso = { tipo: "ok" | "erro" | "info"; texto: string; origem?: string } | null;
interface Origem {
  tipo: "condicional" | "orcamento";
  id: number;
  descricao: string;
  orcado: ItemOrcado[];
}

const LIMITE_PECAS = 999;

// Arrow keys move between the buttons of a choice list drawn as a grid: left
// and right one button, up and down one row. Answers whether the key was one.
function moverNaLista(e: TeclaReact<HTMLElement>): boolean {
  const botoes = [...e.currentTarget.querySelectorAll("button")];
  const topo = (b: HTMLElement) => Math.round(b.getBoundingClientRect().top);
  const colunas = Math.max(1, botoes.filter((b) => topo(b) === topo(botoes[0])).length);
  const passo = { ArrowRight: 1, ArrowLeft: -1, ArrowDown: colunas, ArrowUp: -colunas }[e.key];
  if (passo === undefined) return false;
  e.preventDefault();
  const i = botoes.indexOf(document.activeElement as HTMLButtonElement);
  botoes[Math.min(botoes.length - 1, Math.max(0, i + passo))]?.focus();
  return true;
}

export function TelaCaixa(props: {
  usuario: Sessao; aoSessaoPerdida: () => void; inicio: Inicio; aoUsarInicio: () => void;
}) {
  const [situacao, setSituacao] = useState<Situacao | null>(null);
  const [parcelasMax, setParcelasMax] = useState(10);
  const [linhas, setLinhas] = useState<LinhaDoCaixa[]>([]);
  // The lines as the last reading left them: two readings answered before the
  // till draws again must both count.
  const linhasAtuais = useRef(linhas);
  linhasAtuais.current = linhas;
  const [avulsos, setAvulsos] = useState<ItemAvulso[]>([]);
  const [vendedor, setVendedor] = useState<number | null>(props.usuario.vendedorId);
  const [tipoDesconto, setTipoDesconto] = useState<TipoDesconto>("nenhum");
  const [textoDesconto, setTextoDesconto] = useState("");
  const [pagamento, setPagamento] = useState<EstadoPagamento>(pagamentoVazio);
  const [origem, setOrigem] = useState<Origem | null>(null);
  const [chave, setChave] = useState(novaChaveVenda);
  const [painel, setPainel] = useState<Painel>(null);
  const [mensagem, setMensagem] = useState<Aviso>(null);
  const [ocupado, setOcupado] = useState(false);
  const [concluida, setConcluida] = useState<ResultadoVenda | null>(null);
  // A concluded sale's typing cannot be undone any more.
  useEffect(() => { if (concluida !== null) esquecerDesfazer(); }, [concluida]);
  const [relatorio, setRelatorio] = useState<RelatorioFechamento | null>(null);
  const [produtos, setProdutos] = useState<ProdutoDaLista[] | null>(null);
  const [escolhas, setEscolhas] = useState<ItemDoCaixa[] | null>(null);
  const [avulsaAberta, setAvulsaAberta] = useState(false);
  const [avulsaDescricao, setAvulsaDescricao] = useState("");
  const [avulsaValor, setAvulsaValor] = useState("");
  const [orcNome, setOrcNome] = useState("");
  const [orcDias, setOrcDias] = useState("7");
  const [orcReservar, setOrcReservar] = useState(false);
  const leitor = useRef<HTMLInputElement | null>(null);
  const seletorVendedor = useRef<HTMLSelectElement | null>(null);
  const listaEscolha = useRef<HTMLElement | null>(null);
  const { aoSessaoPerdida } = props;
  // What is typed in the reader lives in the field, not in the screen's state:
  // a barcode's every character would otherwise draw the whole till again.
  const leitura = useRef("");
  const escreverNoLeitor = (texto: string) => {
    leitura.current = texto;
    const campo = leitor.current;
    if (!campo) return;
    // The engine redraws the whole window when the text of the field that has
    // the focus is replaced from a script; the same text written while the
    // field has no focus redraws the field alone. The focus comes back at once,
    // with the caret after the text, as typing would leave it.
    if (document.activeElement !== campo) {
      campo.value = texto;
      return;
    }
    campo.blur();
    campo.value = texto;
    campo.focus();
    campo.setSelectionRange(texto.length, texto.length);
  };

  const falhar = useFalha(aoSessaoPerdida, setMensagem);
  // The failure rule, the message tagged with what made it.
  const falharEm = (origem: string) => (falha: unknown) => {
    const texto = falhar(falha);
    setMensagem({ tipo: "erro", texto, origem });
  };
  const limparMensagem = (origem: string) => setMensagem((m) => (m?.origem === origem ? null : m));
  // The reader takes the focus once this render is drawn, unless a field took it
  // meanwhile (an F10 right after a scan puts it in the payment): that one keeps it.
  const depoisDoDesenho = (fazer: (l: HTMLInputElement) => void) => {
    const antes = document.activeElement;
    setTimeout(() => {
      const agora = document.activeElement;
      if (agora !== antes && agora !== null && agora !== document.body && agora !== leitor.current) return;
      if (leitor.current) fazer(leitor.current);
    }, 0);
  };
  const focarLeitor = () => depoisDoDesenho((l) => l.focus());
  // The reader keeps what was typed but selected, so the next reading replaces it instead of joining it.
  const selecionarLeitor = () => depoisDoDesenho((l) => { l.focus(); l.select(); });
  const mudarPagamento = (parcial: Partial<EstadoPagamento>) => setPagamento((p) => ({ ...p, ...parcial }));

  const carregar = useCallback(async () => {
    try {
      setSituacao(await apiCaixa.situacao());
    } catch (falha) {
      falhar(falha);
    }
  }, [falhar]);

  // The cashback row is cut to the customer's balance as soon as it is known,
  // before the sale is sent and anyone is asked for a password.
  const escolherCliente = useCallback((c: ClienteDaVenda | null) => {
    setPagamento((p) => ({ ...p, cliente: c, encontrados: null, busca: "" }));
    if (c === null) return;
    apiCashback.saldo(c.id).then(
      (saldo: { saldo: number; proximo_vencimento: string | null }) =>
        setPagamento((p) => (p.cliente?.id !== c.id ? p : {
          ...p, cashback: { cliente: c.id, saldo }, linhas: cortarAosTetos(p.linhas, { cashback: saldo.saldo }),
        })),
      () => {},
    );
  }, []);

  // The situation, the instalment ceiling and the hand-off are read once, when the screen opens.
  const inicio = useRef(props.inicio);
  useEffect(() => {
    let vivo = true;
    void carregar();
    apiCrediario.regras().then((r: { parcelas_max: number }) => { if (vivo) setParcelasMax(r.parcelas_max); }, () => {});
    const pedido = inicio.current;
    if (pedido) {
      props.aoUsarInicio();
      void (async () => {
        try {
          const doc = pedido.tipo === "condicional" ? await apiCondicionais.obter(pedido.id)
            : await apiOrcamentos.obter(pedido.id);
          if (doc === null) {
            throw pedido.tipo === "condicional" ? `Condicional nº ${pedido.id} não encontrado.`
              : `Orçamento nº ${pedido.id} não encontrado.`;
          }
          const itens: { variacao_id: number; quantidade: number; devolvida?: number; preco_unitario?: number }[] =
            pedido.tipo === "condicional"
              ? doc.itens.filter((i: { quantidade: number; devolvida: number }) => i.quantidade > i.devolvida)
              : doc.itens;
          const lidos: (ItemDoCaixa | null)[] = await Promise.all(itens.map((i) => itemDaVariacao(i.variacao_id)));
          const novas = lidos.flatMap((item, k) => item === null ? []
            : [{ ...item, quantidade: itens[k].quantidade - (itens[k].devolvida ?? 0) }]);
          const cliente = doc.cliente_id === null ? null : await apiClientes.obter(doc.cliente_id);
          if (!vivo) return;
          setLinhas(novas);
          if (cliente) escolherCliente(cliente);
          setOrigem(pedido.tipo === "condicional"
            ? { tipo: "condicional", id: doc.id, descricao: `Acerto do condicional nº ${doc.id} de ${doc.cliente}`,
              orcado: [] }
            : { tipo: "orcamento", id: doc.id, orcado: doc.itens,
              descricao: `Orçamento nº ${doc.id} de ${doc.cliente} (preço garantido até ${textoData(doc.validade)})` });
        } catch (falha) {
          if (vivo) falhar(falha);
        }
      })();
    }
    return () => { vivo = false; };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const precos = useMemo(
    () => precosDaVenda(linhas, precosOrcados(origem?.orcado ?? [], linhas),
      origem?.tipo === "orcamento" ? origem.id : null),
    [linhas, origem]);
  const totais = totaisDaVenda(linhas, avulsos, precos, tipoDesconto, textoDesconto);
  const vazia = linhas.length === 0 && avulsos.length === 0;

  // The amounts the till filled follow the total (a piece taken out, the
  // discount changed), panel open or not; what the cashier typed stays.
  const totalSeguido = useRef(totais.total);
  useEffect(() => {
    if (totalSeguido.current === totais.total) return;
    totalSeguido.current = totais.total;
    setPagamento((p) => {
      const novas = seguirTotal(p.linhas, totais.total, tetosDoPagamento(p));
      return novas === p.linhas ? p : { ...p, linhas: novas };
    });
  }, [totais.total]);

  // A refusal of the core speaks of one part of the payment; it goes once that part changed.
  const linhaDe = (forma: string) => pagamento.linhas.find((l) => l.forma === forma)?.texto ?? null;
  const assuntos: Record<AssuntoDaRecusa, unknown[]> = {
    crediario: [pagamento.cliente?.id, pagamento.parcelas, linhaDe("crediario")],
    vale: [pagamento.vale, linhaDe("vale_troca")],
    cashback: [pagamento.cliente?.id, pagamento.cashback?.saldo.saldo, linhaDe("cashback")],
  };
  const chaveDoAssunto = (a: AssuntoDaRecusa) => JSON.stringify(assuntos[a]);
  const chaveCrediario = chaveDoAssunto("crediario");
  const chaveVale = chaveDoAssunto("vale");
  const chaveCashback = chaveDoAssunto("cashback");
  // eslint-disable-next-line react-hooks/exhaustive-deps
  useEffect(() => limparMensagem("crediario"), [chaveCrediario]);
  // eslint-disable-next-line react-hooks/exhaustive-deps
  useEffect(() => limparMensagem("vale"), [chaveVale]);
  // eslint-disable-next-line react-hooks/exhaustive-deps
  useEffect(() => limparMensagem("cashback"), [chaveCashback]);

  function limparVenda() {
    setLinhas([]);
    setAvulsos([]);
    setTipoDesconto("nenhum");
    setTextoDesconto("");
    setPagamento(pagamentoVazio());
    setOrigem(null);
    setPainel(null);
    setMensagem(null);
    setOrcNome("");
    setOrcDias("7");
    setOrcReservar(false);
    setConcluida(null);
    setVendedor(null);
    setChave(novaChaveVenda());
    setAvulsaAberta(false);
    setProdutos(null);
    setEscolhas(null);
    focarLeitor();
  }

  // Whether the piece went into the sale (a refusal says why instead).
  function adicionar(item: ItemDoCaixa, quantidade: number): boolean {
    if (origem?.tipo === "condicional") {
      setMensagem({ tipo: "erro", texto: "Esta venda é o acerto do condicional: só entram as peças que ficaram com o "
        + "cliente. Faça outra venda para as demais." });
      return false;
    }
    const antes = linhasAtuais.current;
    const atual = antes.find((l) => l.variacao_id === item.variacao_id);
    const nova = (atual?.quantidade ?? 0) + quantidade;
    if (nova > LIMITE_PECAS) {
      setMensagem({ tipo: "erro", texto: "Use no máximo 999 peças do mesmo item." });
      return false;
    }
    linhasAtuais.current = atual ? antes.map((l) => (l === atual ? { ...l, quantidade: nova } : l))
      : [...antes, { ...item, quantidade: nova }];
    setLinhas(linhasAtuais.current);
    // A piece taken from the list of a name leaves the reader empty; a code's
    // reading emptied it at its Enter, and what is there now is the next one's.
    if (produtos !== null || escolhas !== null) escreverNoLeitor("");
    setProdutos(null);
    setEscolhas(null);
    const aviso = avisoDeEstoque(item, nova);
    // A piece the NFC-e cannot take is said at once, before the customer pays.
    setMensagem(item.pendencia_fiscal
      ? { tipo: "erro", texto: item.pendencia_fiscal, origem: `fiscal-${item.variacao_id}` }
      : aviso === null ? null : { tipo: "info", texto: aviso, origem: `estoque-${item.variacao_id}` });
    focarLeitor();
    return true;
  }

  // Readings whose answer has not come yet. An F10 pressed meanwhile (a cashier
  // quicker than the lookup on a busy computer) opens the payment once they are
  // all in the sale, instead of saying that no piece was read; a reading that
  // does not end in the sale drops it, so its sentence stays on screen. Both
  // counts are asked: the reference knows a reading the moment it starts, the
  // state is the drawn one (a reading's end is drawn with its piece), so an F10
  // between an answer and its drawing waits too. With none in the air the F10
  // acts at once, and the Enter right after it finds the payment's field.
  const leiturasNoAr = useRef(0);
  const [noAr, setNoAr] = useState(0);
  const [receberAoLer, setReceberAoLer] = useState(false);
  // An Enter after that F10 concludes, as it would in the payment's field.
  const [concluirAoLer, setConcluirAoLer] = useState(false);
  const contarNoAr = (d: number) => {
    leiturasNoAr.current += d;
    setNoAr((n) => n + d);
  };

  async function ler(e: FormEvent) {
    e.preventDefault();
    const texto = leitura.current.trim();
    if (texto === "") return;
    // A reader sends the next code without waiting for this one's answer: the
    // field is emptied at once, so that code's characters never join this
    // one's. A text that turns out to be a name (or whose search failed) comes
    // back, selected, unless something was typed meanwhile.
    escreverNoLeitor("");
    const devolver = () => {
      if (leitura.current === "") escreverNoLeitor(texto);
      selecionarLeitor();
    };
    let entrou = false;
    contarNoAr(1);
    try {
      const lido = lerCodigoComQuantidade(texto);
      if (lido) {
        const item: ItemDoCaixa | null = await apiCaixa.ler(lido.codigo);
        if (item) {
          entrou = adicionar(item, lido.quantidade);
          return;
        }
        if (/^\d+$/.test(lido.codigo)) {
          setMensagem({ tipo: "erro", texto: `Código ${lido.codigo} não encontrado no cadastro.` });
          return;
        }
      }
      const lista = await apiProdutos.listar(texto);
      setProdutos(lista.filter((p) => p.ativo && p.variacoes > 0));
      setEscolhas(null);
      devolver();
    } catch (falha) {
      falhar(falha);
      devolver();
    } finally {
      if (!entrou) {
        setReceberAoLer(false);
        setConcluirAoLer(false);
      }
      contarNoAr(-1);
    }
  }

  // From the reader the down arrow enters the list shown under it.
  function teclaNoLeitor(e: TeclaReact<HTMLInputElement>) {
    if (e.key !== "ArrowDown" || !listaEscolha.current) return;
    e.preventDefault();
    listaEscolha.current.querySelector("button")?.focus();
  }

  // In a choice list: arrows move, Enter takes (the button's own), Esc goes back
  // to the reader, and a typed character (a code read meanwhile) goes to the
  // reader, replacing what was there.
  function teclaNaLista(e: TeclaReact<HTMLElement>) {
    if (moverNaLista(e)) return;
    if (e.key === "Escape") {
      e.preventDefault();
      e.stopPropagation();
      setProdutos(null);
      setEscolhas(null);
      leitor.current?.focus();
    } else if (teclaDeCodigo(e)) {
      leitor.current?.focus();
      leitor.current?.select();
    }
  }

  async function escolherProduto(id: number) {
    try {
      const itens: ItemDoCaixa[] = await apiCaixa.itensDoProduto(id);
      if (itens.length === 1) adicionar(itens[0], 1);
      else {
        setProdutos(null);
        setEscolhas(itens);
      }
    } catch (falha) {
      falhar(falha);
    }
  }

  // The quote form opens whole in view, its first field focused.
  const formOrcamento = useRef<HTMLFormElement | null>(null);
  useEffect(() => {
    if (painel !== "orcamento" || !formOrcamento.current) return;
    formOrcamento.current.scrollIntoView?.({ block: "nearest" });
    formOrcamento.current.querySelector("input")?.focus({ preventScroll: true });
  }, [painel]);

  // The size and colour choice takes the focus as soon as it shows.
  useEffect(() => {
    if (escolhas !== null) listaEscolha.current?.querySelector("button")?.focus();
  }, [escolhas]);

  function mudarQuantidade(variacao: number, delta: number) {
    const linha = linhas.find((l) => l.variacao_id === variacao);
    if (!linha) return;
    const q = delta === -Infinity ? 0 : Math.min(LIMITE_PECAS, linha.quantidade + delta);
    setLinhas(linhas.flatMap((l) => (l !== linha ? [l] : q <= 0 ? [] : [{ ...l, quantidade: q }])));
    // The line's own stock notice follows its new quantity.
    setMensagem((m) => {
      if (q <= 0 && m?.origem === `fiscal-${variacao}`) return null;
      if (m?.origem !== `estoque-${variacao}`) return m;
      const aviso = q <= 0 ? null : avisoDeEstoque(linha, q);
      return aviso === null ? null : { ...m, texto: aviso };
    });
    // The next scan goes into the sale, not into the button just clicked.
    focarLeitor();
  }
  // The same functions for every render, so the list draws again only the lines that changed.
  const mudarQuantidadeAgora = useRef(mudarQuantidade);
  mudarQuantidadeAgora.current = mudarQuantidade;
  const mudarQuantidadeFixa = useCallback(
    (variacao: number, delta: number) => mudarQuantidadeAgora.current(variacao, delta), []);
  const tirarAvulso = useCallback((i: number) => {
    setAvulsos((a) => a.filter((_, j) => j !== i));
    setTimeout(() => leitor.current?.focus(), 0);
  }, []);

  function lancarAvulsa(e: FormEvent) {
    e.preventDefault();
    const descricao = juntarEspacos(avulsaDescricao);
    const valor = lerDinheiro(avulsaValor);
    const erro = [...descricao].length < 2 || [...descricao].length > 60
      ? "Venda avulsa: escreva a descrição (de 2 a 60 letras)."
      : valor === null || valor < 1 || valor > 5_000_000 ? "Venda avulsa: o valor vai de R$ 0,01 a R$ 50.000,00."
        : avulsos.length >= 20 ? "Venda avulsa: use no máximo 20 linhas avulsas numa venda." : null;
    if (erro) {
      setMensagem({ tipo: "erro", texto: erro });
      return;
    }
    setAvulsos([...avulsos, { descricao, valor: valor! }]);
    setAvulsaDescricao("");
    setAvulsaValor("");
    setAvulsaAberta(false);
    setMensagem(null);
    focarLeitor();
  }

  function receber() {
    if (vazia) {
      setMensagem({ tipo: "erro", texto: "Passe pelo menos uma peça (ou lance uma venda avulsa) antes de receber." });
      return;
    }
    if (totais.desconto === null) {
      setMensagem({ tipo: "erro", texto: "Desconto inválido: use números como 10 (%) ou 15,00 (R$)." });
      return;
    }
    if (totais.desconto.quanto >= totais.valor) {
      setMensagem({ tipo: "erro", texto: "O desconto precisa ser menor que o valor da venda." });
      return;
    }
    setMensagem(null);
    setPainel("pagamento");
    setPagamento((p) => (p.linhas.length > 0 ? p
      : { ...p, linhas: [{ forma: "dinheiro", texto: textoValor(totais.total), preenchida: true }] }));
  }

  // What a reader sends while the sale is being concluded (the cashier's Enter
  // given, the answer not come yet) is the next customer's: it is kept instead
  // of landing in the payment about to close, and read into the next sale once
  // this one is concluded, as a code read on the concluded sale is. Codes whose
  // Enter came are read; the characters after the last Enter wait in the reader.
  // Keys are kept until the hand-over is done (the answer drawn, the sale
  // cleared and drawn again), so none falls between; a sale that fails keeps
  // the payment open, and what was kept is dropped.
  const lidoAoConcluir = useRef<{ lidas: string[]; atual: string } | null>(null);
  const [entregarLido, setEntregarLido] = useState(false);
  const formLeitor = useRef<HTMLFormElement | null>(null);
  useEffect(() => {
    const lido = lidoAoConcluir.current;
    if (concluida !== null && lido !== null) {
      if (lido.lidas.length === 0 && lido.atual === "") lidoAoConcluir.current = null;
      else {
        limparVenda();
        setEntregarLido(true);
      }
    } else if (concluida === null && lido !== null && entregarLido) {
      lidoAoConcluir.current = null;
      setEntregarLido(false);
      for (const texto of lido.lidas) {
        escreverNoLeitor(texto);
        formLeitor.current?.requestSubmit();
      }
      escreverNoLeitor(lido.atual);
      leitor.current?.focus();
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [concluida, entregarLido]);

  async function concluir() {
    const p = pagamento;
    if (ocupado || totais.desconto === null) return;
    const contas = contasDoPagamento(p.linhas, totais.total);
    if (contas.falta > 0 || pixPendente(p, totais.total)) return;
    if (contas.valores.some((v) => v === null)) {
      setMensagem({ tipo: "erro", texto: "Valor de pagamento inválido: use números como 50,00." });
      return;
    }
    const pagamentos = p.linhas.map((l, i) => ({ forma: l.forma, valor: contas.valores[i]! }))
      .filter((x) => x.valor > 0);
    const formas = pagamentos.map((x) => x.forma);
    const pedido = {
      chave,
      itens: linhas.map((l) => ({ variacao_id: l.variacao_id, quantidade: l.quantidade })),
      desconto: totais.desconto.desconto,
      pagamentos,
      vendedor_id: vendedor,
      cliente_id: p.cliente?.id ?? null,
      parcelas: formas.includes("crediario") ? p.parcelas : null,
      vale_troca: formas.includes("vale_troca") ? p.vale : null,
      cpf_nota: p.cpf.trim() === "" ? null : p.cpf.trim(),
      condicional_id: origem?.tipo === "condicional" ? origem.id : null,
      orcamento_id: origem?.tipo === "orcamento" ? origem.id : null,
      avulsos,
    };
    const autorizacao = p.autorizacao && p.login !== "" ? { login: p.login, senha: p.senha } : null;
    setOcupado(true);
    lidoAoConcluir.current = { lidas: [], atual: "" };
    try {
      const r: ResultadoVenda = await apiCaixa.vender(pedido, autorizacao);
      setConcluida(r);
      setPainel(null);
      setMensagem(null);
      mudarPagamento({ senha: "" });
    } catch (falha) {
      lidoAoConcluir.current = null;
      const texto = textoDoErro(falha);
      const autorizacao = p.autorizacao || texto.includes("senha do gerente");
      mudarPagamento({ senha: "", autorizacao, recusasAutorizacao: p.recusasAutorizacao + (autorizacao ? 1 : 0),
        campoAutorizacao: campoAposRecusa(texto, p.login) });
      const assunto = assuntoDaRecusa(texto);
      if (assunto) falharEm(assunto)(falha);
      else falhar(falha);
    } finally {
      setOcupado(false);
    }
  }

  async function salvarOrcamento(e: FormEvent) {
    e.preventDefault();
    const dias = /^\d+$/.test(orcDias.trim()) ? Number(orcDias.trim()) : 0;
    if (dias < 1 || dias > 30) {
      setMensagem({ tipo: "erro", texto: "A validade do orçamento vai de 1 a 30 dias." });
      return;
    }
    setOcupado(true);
    try {
      const r = await apiOrcamentos.criar({
        cliente_id: pagamento.cliente?.id ?? null, nome: pagamento.cliente ? "" : orcNome, validade_dias: dias,
        reservar: orcReservar, vendedor_id: vendedor,
        itens: linhas.map((l) => ({ variacao_id: l.variacao_id, quantidade: l.quantidade })),
      }, true);
      limparVenda();
      const texto = `Orçamento nº ${r.orcamento.id} salvo: ${formatarDinheiro(r.orcamento.total)}, válido até `
        + `${textoData(r.orcamento.validade)}.`;
      setMensagem(r.aviso_impressao ? { tipo: "info", texto: `${texto} O impresso não saiu: ${r.aviso_impressao}` }
        : { tipo: "ok", texto });
    } catch (falha) {
      falhar(falha);
    } finally {
      setOcupado(false);
    }
  }

  // The keys act on what is on screen now; kept in a ref so the listener is added once.
  const teclas = useRef<(e: KeyboardEvent) => void>(() => {});
  teclas.current = (e: KeyboardEvent) => {
    if (e.key === "F2") {
      e.preventDefault();
      leitor.current?.focus();
    } else if (e.key === "F4") {
      e.preventDefault();
      seletorVendedor.current?.focus();
    } else if (e.key === "Enter" && receberAoLer) {
      e.preventDefault();
      setConcluirAoLer(true);
    } else if (e.key === "Escape" && receberAoLer) {
      setReceberAoLer(false);
      setConcluirAoLer(false);
    } else if (e.key === "F10") {
      e.preventDefault();
      if (leiturasNoAr.current > 0 || noAr > 0) setReceberAoLer(true);
      else receberPelaTecla();
    } else if (e.key === "Escape" && painel !== null) {
      setPainel(null);
      focarLeitor();
    } else if (concluida !== null && painel === null && teclaDeCodigo(e)
      && !(e.target instanceof HTMLInputElement || e.target instanceof HTMLTextAreaElement)) {
      // A code read on the completed sale starts the next one: the sale is cleared
      // at once and the reader takes the focus before the character lands.
      flushSync(limparVenda);
      leitor.current?.focus();
    } else if (concluida === null && painel === null && teclaDeCodigo(e) && leitor.current
      && (e.target === document.body
        || (e.target instanceof HTMLButtonElement && leitor.current.closest(".tela-caixa")?.contains(e.target)))) {
      // A code read while one of the till's buttons has the focus (just clicked,
      // the reader's turn not come yet), or nothing has (the button clicked went
      // with what it cleared, as "Limpar venda" does): the reader takes the
      // focus before the character lands, so the code and its Enter are not lost.
      leitor.current.focus();
    }
  };
  const receberPelaTecla = () => {
    if (concluida === null && painel === null && situacao?.turno && !relatorio) receber();
  };
  // The F10 that waited, once no reading is waiting for its answer.
  useEffect(() => {
    if (!receberAoLer || noAr > 0) return;
    setReceberAoLer(false);
    receberPelaTecla();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [receberAoLer, noAr]);
  // The payment drawn, its field focused: that Enter is the field's own.
  useEffect(() => {
    if (!concluirAoLer || receberAoLer) return;
    setConcluirAoLer(false);
    const campo = document.activeElement;
    if (painel === "pagamento" && campo instanceof HTMLInputElement && campo.closest(".caixa-pagamento")) {
      campo.form?.requestSubmit();
    }
  }, [concluirAoLer, receberAoLer, painel]);
  useEffect(() => {
    const ouvir = (e: KeyboardEvent) => teclas.current(e);
    // Before any field sees them: the keys read while the sale is being concluded.
    const reter = (e: KeyboardEvent) => {
      const lido = lidoAoConcluir.current;
      if (lido === null) return;
      if (teclaDeCodigo(e)) lido.atual += e.key;
      else if (e.key === "Enter" && lido.atual !== "") {
        lido.lidas.push(lido.atual);
        lido.atual = "";
      } else return;
      e.preventDefault();
      e.stopPropagation();
    };
    window.addEventListener("keydown", ouvir);
    window.addEventListener("keydown", reter, true);
    return () => {
      window.removeEventListener("keydown", ouvir);
      window.removeEventListener("keydown", reter, true);
    };
  }, []);

  const msg = mensagem ? <Mensagem tipo={mensagem.tipo}>{mensagem.texto}</Mensagem> : null;

  // Until the till's state arrives; a refusal (a station, no permission) replaces the wait.
  if (situacao === null) return <section className="tela-caixa">{msg ?? <p className="nota">Abrindo o caixa…</p>}</section>;
  if (relatorio) {
    return (
      <section className="tela-caixa">
        <ConferenciaFechamento relatorio={relatorio} aoNovoCaixa={() => { setRelatorio(null); void carregar(); }} />
      </section>
    );
  }
  const turno = situacao.turno;
  if (turno === null) {
    return (
      <section className="tela-caixa">
        {msg}
        <FormAbrirCaixa aoErro={falharEm("abrir")} aoMudar={() => limparMensagem("abrir")}
          aoAbrir={() => { setMensagem(null); void carregar(); }} />
      </section>
    );
  }

  const nomeVendedor = situacao.vendedores.find((v) => v.id === vendedor)?.nome;
  const fechar = () => {
    if (!vazia && concluida === null) {
      setMensagem({ tipo: "erro", texto: "Termine ou limpe a venda em andamento antes de fechar o caixa." });
      return;
    }
    setPainel("fechar");
  };
  const barra = (
    <div className="caixa-barra">
      <span className="caixa-turno">
        Caixa aberto por {turno.aberto_por} às {horaLocal(turno.aberto_em)} · fundo {formatarDinheiro(turno.fundo)}
        {situacao.impressora_configurada ? "" : " · sem impressora configurada"}
      </span>
      <div className="lado-a-lado">
        <button type="button" className="botao-secundario" onClick={() => setPainel("sangria")}>Sangria</button>
        <button type="button" className="botao-secundario" onClick={() => setPainel("suprimento")}>Suprimento</button>
        <button type="button" className="botao-secundario" onClick={() => setPainel("vendas")}>Vendas</button>
        <button type="button" className="botao-secundario" onClick={fechar}>Fechar caixa</button>
      </div>
    </div>
  );
  const voltar = () => { setPainel(null); focarLeitor(); };

  let corpo;
  if (painel === "sangria" || painel === "suprimento") {
    corpo = <>{msg}<FormMovimentoCaixa key={painel} tipo={painel} aoErro={falharEm(painel)} aoVoltar={voltar}
      aoMudar={() => limparMensagem(painel)}
      aoRegistrar={(texto) => { setPainel(null); setMensagem({ tipo: "ok", texto }); focarLeitor(); }} /></>;
  } else if (painel === "fechar") {
    corpo = <>{msg}<FormFecharCaixa aoErro={falharEm("fechar")} aoMudar={() => limparMensagem("fechar")}
      aoVoltar={voltar} aoFechar={(r) => { limparVenda(); setRelatorio(r); }} /></>;
  } else if (painel === "vendas") {
    corpo = <>{msg}<VendasRecentes aoErro={falhar} aoVoltar={voltar}
      aoAviso={(texto) => setMensagem({ tipo: "ok", texto })} /></>;
  } else {
    const pagando = painel === "pagamento";
    const cartaoTotais = (
      <div className="cartao caixa-totais" aria-label="Total da venda">
        <div className="caixa-linha-total"><span>{totais.pecas === 1 ? "1 peça" : `${totais.pecas} peças`}</span>
          <span className="numero">{formatarDinheiro(totais.subtotal)}</span></div>
        <div className="caixa-linha-total"><span>Promoção (leve e pague)</span>
          <span className="numero">{totais.promocao > 0 ? "−" : ""}{formatarDinheiro(totais.promocao)}</span></div>
        <div className="caixa-linha-total"><span>Desconto</span>
          <span className="numero">{(totais.desconto?.quanto ?? 0) > 0 ? "−" : ""}
            {formatarDinheiro(totais.desconto?.quanto ?? 0)}</span></div>
        <div className="caixa-linha-total caixa-total"><span>Total</span>
          <b className="numero">{formatarDinheiro(totais.total)}</b></div>
      </div>
    );
    // While paying, the totals and the summary join the cart on the left, so the
    // payment column has the window's whole height for the rows, the PIX QR code
    // and "Concluir venda".
    // A concluded sale shows in the till's place; the till stays in the page, hidden, with
    // its lines' table: the engine keeps a few KB for every table it ever drew
    // (about 3.5 KB each in a bare web view), so a table made again at every sale
    // grew the page's process all day.
    corpo = (<>
      {concluida ? (
        <VendaConcluida resultado={concluida} mensagem={mensagem} aoErro={falhar} aoNovaVenda={limparVenda}
          aoAviso={(texto) => setMensagem({ tipo: "ok", texto })} />
      ) : null}
      <div className={pagando ? "caixa-colunas pagando" : "caixa-colunas"} hidden={concluida !== null}>
        <div className="caixa-esquerda">
          <form ref={formLeitor} className="caixa-leitor" role="search" onSubmit={ler}>
            <label htmlFor="caixa-leitor" className="so-leitor">Código ou nome da peça</label>
            <input id="caixa-leitor" ref={leitor} className="entrada grande" maxLength={60} autoFocus
              placeholder="Passe o código de barras (ou 3*código) ou digite o nome · F2" defaultValue={leitura.current}
              onChange={(e) => { leitura.current = e.target.value; }} onKeyDown={teclaNoLeitor} />
            <button type="submit" className="botao-primario">Lançar</button>
            <button type="button" className="botao-secundario" onClick={() => setAvulsaAberta(!avulsaAberta)}>
              Venda avulsa</button>
          </form>
          {avulsaAberta ? (
            <form className="caixa-destaque" aria-label="Venda avulsa" onSubmit={lancarAvulsa}>
              <div className="linha-campos">
                <CampoRotulado id="avulsa-descricao" rotulo="Descrição">
                  <input id="avulsa-descricao" className="entrada" maxLength={60} autoFocus
                    placeholder="Ex.: conserto de bolsa" value={avulsaDescricao}
                    onChange={(e) => setAvulsaDescricao(e.target.value)} />
                </CampoRotulado>
                <CampoRotulado id="avulsa-valor" rotulo="Valor (R$)">
                  <input id="avulsa-valor" className="entrada numero" inputMode="decimal" placeholder="0,00"
                    value={avulsaValor} onChange={(e) => setAvulsaValor(e.target.value)} />
                </CampoRotulado>
              </div>
              <button type="submit" className="botao-primario">Lançar avulsa</button>
              <p className="nota">Sem produto cadastrado: entra no total e nos relatórios, mas não mexe no estoque.</p>
            </form>
          ) : null}
          {produtos !== null ? (
            produtos.length === 0 ? <p className="nota">Nenhum produto ativo encontrado.</p> : (
              <ul className="lista-escolha" aria-label="Produtos encontrados" onKeyDown={teclaNaLista}
                ref={(e) => { listaEscolha.current = e; }}>
                {produtos.slice(0, 12).map((p) => (
                  <li key={p.id}><button type="button" className="botao-secundario escolha"
                    onClick={() => void escolherProduto(p.id)}>
                    <span className="escolha-nome">{p.descricao}</span>
                    <span className="nota">{formatarDinheiro(p.preco)} · estoque {p.estoque}</span>
                  </button></li>
                ))}
              </ul>
            )
          ) : null}
          {escolhas !== null ? (
            <div>
              <p>Escolha o tamanho e a cor:</p>
              <div className="lista-escolha" role="group" aria-label="Tamanho e cor" onKeyDown={teclaNaLista}
                ref={(e) => { listaEscolha.current = e; }}>
                {escolhas.map((i) => (
                  <button key={i.variacao_id} type="button" className="botao-secundario escolha"
                    onClick={() => adicionar(i, 1)}>
                    <span className="escolha-nome">{i.variacao}</span><span className="nota">estoque {i.saldo}</span>
                  </button>
                ))}
              </div>
            </div>
          ) : null}
          {origem ? <Mensagem tipo="info">{origem.descricao}</Mensagem> : null}
          {pagando ? (
            <div className="caixa-pagando-resumo">
              {cartaoTotais}
              <div className="cartao caixa-resumo">
                <div>Vendedor(a): {nomeVendedor ?? "sem vendedor"}</div>
                {(totais.desconto?.quanto ?? 0) > 0
                  ? <div>Desconto: {formatarDinheiro(totais.desconto!.quanto)}</div> : null}
              </div>
            </div>
          ) : msg}
          <div className="cartao caixa-itens">
            {vazia ? <p className="nota centro-texto">Passe o código de barras da peça para começar a venda.</p> : null}
            <ItensDaVenda linhas={linhas} avulsos={avulsos} precos={precos.linhas} oculta={vazia}
              aoMudarQuantidade={mudarQuantidadeFixa} aoTirarAvulso={tirarAvulso} />
          </div>
        </div>
        <div className="caixa-direita">
          {pagando ? (
            <PainelPagamento total={totais.total} estado={pagamento} mudar={mudarPagamento} parcelasMax={parcelasMax}
              podeTrocarCliente={origem?.tipo !== "condicional"} ocupado={ocupado} mensagem={mensagem}
              aoErro={falhar} aoErroVale={falharEm("vale")} aoValeMudou={() => limparMensagem("vale")}
              aoEscolherCliente={escolherCliente} aoVoltar={voltar} aoConcluir={() => void concluir()} />
          ) : (
            <>
              {cartaoTotais}
              <div className="cartao caixa-vendedor">
                <CampoRotulado id="caixa-vendedor" rotulo="Vendedor(a) · F4">
                  <select id="caixa-vendedor" ref={seletorVendedor} className="entrada" value={vendedor ?? ""}
                    onChange={(e) => setVendedor(e.target.value === "" ? null : Number(e.target.value))}>
                    <option value="">Sem vendedor</option>
                    {situacao.vendedores.map((v) => <option key={v.id} value={v.id}>{v.codigo} · {v.nome}</option>)}
                  </select>
                </CampoRotulado>
                <div className="linha-campos">
                  <CampoRotulado id="caixa-desconto-tipo" rotulo="Desconto">
                    <select id="caixa-desconto-tipo" className="entrada" value={tipoDesconto}
                      onChange={(e) => { setTipoDesconto(e.target.value as TipoDesconto); setTextoDesconto(""); }}>
                      <option value="nenhum">Sem desconto</option>
                      <option value="percentual">Em %</option>
                      <option value="valor">Em R$</option>
                    </select>
                  </CampoRotulado>
                  <CampoRotulado id="caixa-desconto" rotulo={tipoDesconto === "valor" ? "Valor (R$)" : "Percentual"}>
                    <input id="caixa-desconto" className="entrada numero" inputMode="decimal" value={textoDesconto}
                      disabled={tipoDesconto === "nenhum"} onChange={(e) => setTextoDesconto(e.target.value)} />
                  </CampoRotulado>
                </div>
                <p className="nota">Seu limite de desconto: {formatarPercentual(situacao.limite_desconto)}. Acima disso,
                  o gerente ou o dono autoriza com a senha.</p>
              </div>
              <button type="button" className="botao-primario grande" disabled={vazia} onClick={receber}>
                Receber · F10</button>
              {linhas.length > 0 && avulsos.length === 0 && origem === null ? (
                <button type="button" className="botao-secundario"
                  onClick={() => setPainel(painel === "orcamento" ? null : "orcamento")}>Salvar como orçamento</button>
              ) : null}
              {!vazia ? (
                <button type="button" className="botao-secundario" onClick={limparVenda}>
                  {origem ? "Cancelar e limpar" : "Limpar venda"}</button>
              ) : null}
              {painel === "orcamento" ? (
                <form className="cartao" aria-label="Salvar orçamento" ref={formOrcamento} onSubmit={salvarOrcamento}>
                  <h3>Salvar orçamento</h3>
                  {pagamento.cliente ? <p>Cliente: {pagamento.cliente.nome}</p> : (
                    <CampoRotulado id="orcamento-nome" rotulo="Nome de quem pediu">
                      <input id="orcamento-nome" className="entrada" maxLength={60} value={orcNome}
                        onChange={(e) => setOrcNome(e.target.value)} />
                    </CampoRotulado>
                  )}
                  <CampoRotulado id="orcamento-dias" rotulo="Validade (dias)"
                    dica="O preço fica garantido até lá; se baixar, vale o menor.">
                    <input id="orcamento-dias" className="entrada numero" inputMode="numeric" value={orcDias}
                      onChange={(e) => setOrcDias(e.target.value)} />
                  </CampoRotulado>
                  <label className="marcar"><input type="checkbox" checked={orcReservar}
                    onChange={(e) => setOrcReservar(e.target.checked)} />Separar as peças até a validade (reserva)</label>
                  <button type="submit" className="botao-primario" disabled={ocupado}>Salvar e imprimir orçamento</button>
                </form>
              ) : null}
            </>
          )}
        </div>
      </div>
    </>);
  }
  return <section className="tela-caixa">{barra}{corpo}</section>;
}
