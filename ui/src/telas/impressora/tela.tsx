// The receipt printer of this computer: how it is connected, the paper width,
// the character table, the four switches, saving and the test page.
import { useCallback, useEffect, useState, type FormEvent } from "react";
import { apiImpressora } from "../../shell/api";
import { useFalha } from "../../shell/falha";
import { IconeDoMenu } from "../../shell/icones";
import { CampoRotulado, Mensagem } from "../../shell/widgets";
import type { Aviso } from "../excluir_cadastro";

export type Conexao =
  | { tipo: "nenhuma" } | { tipo: "windows"; nome: string } | { tipo: "rede"; ip: string; porta: number } | { tipo: "simulada" };
export interface ConfigImpressora {
  conexao: Conexao; colunas: number; pagina: "cp860" | "cp850" | "sem_acento";
  guilhotina: boolean; gaveta: boolean; qr_nativo: boolean; imprimir_cupom: boolean;
}
interface Dados { config: ConfigImpressora; impressoras: string[]; demonstracao: boolean }
type Chave = "imprimir_cupom" | "gaveta" | "guilhotina" | "qr_nativo";

const CHAVES: ReadonlyArray<[Chave, string]> = [
  ["imprimir_cupom", "Imprimir o cupom sozinho ao concluir a venda"],
  ["gaveta", "Abrir a gaveta de dinheiro (ligada na impressora) nas vendas em dinheiro"],
  ["guilhotina", "A impressora corta o papel (guilhotina)"],
  ["qr_nativo", "QR Code pela impressora (DANFE da NFC-e). Desligue se o QR não sair"],
];

// The configuration to save: the edited one with the connection rebuilt
// from its fields.
export function configParaSalvar(c: ConfigImpressora, nome: string, ip: string, porta: string): ConfigImpressora {
  const conexao: Conexao = c.conexao.tipo === "windows" ? { tipo: "windows", nome }
    : c.conexao.tipo === "rede" ? { tipo: "rede", ip: ip.trim(), porta: /^\d+$/.test(porta.trim()) ? Number(porta.trim()) : 0 }
    : c.conexao;
  return { ...c, conexao };
}

export function TelaImpressora(props: { aoSessaoPerdida: () => void }) {
  const [dados, setDados] = useState<Dados | null>(null);
  const [config, setConfig] = useState<ConfigImpressora | null>(null);
  const [nome, setNome] = useState("");
  const [ip, setIp] = useState("");
  const [porta, setPorta] = useState("9100");
  const [mensagem, setMensagem] = useState<Aviso | null>(null);
  const falhou = useFalha(props.aoSessaoPerdida, setMensagem);

  useEffect(() => {
    apiImpressora.obter().then((r) => {
      const d = r as Dados;
      setDados(d);
      setConfig(d.config);
      if (d.config.conexao.tipo === "windows") setNome(d.config.conexao.nome);
      if (d.config.conexao.tipo === "rede") {
        setIp(d.config.conexao.ip);
        setPorta(String(d.config.conexao.porta));
      }
    }, falhou);
  }, [falhou]);

  const salvar = useCallback(async (e: FormEvent) => {
    e.preventDefault();
    if (!config) return;
    const nova = configParaSalvar(config, nome, ip, porta);
    try {
      await apiImpressora.salvar(nova);
      setConfig(nova);
      setMensagem({ tipo: "ok", texto: "Impressora salva." });
    } catch (falha) {
      falhou(falha);
    }
  }, [config, nome, ip, porta, falhou]);

  async function testar() {
    try {
      await apiImpressora.testar();
      setMensagem({ tipo: "ok", texto: "Página de teste enviada. Confira se a régua coube numa linha e se os acentos saíram certos." });
    } catch (falha) {
      falhou(falha);
    }
  }

  if (!dados || !config) {
    return mensagem ? <Mensagem tipo="erro">{mensagem.texto}</Mensagem> : <p className="nota">Carregando…</p>;
  }
  const tipo = config.conexao.tipo;
  const mudarTipo = (t: Conexao["tipo"]) => setConfig({
    ...config,
    conexao: t === "windows" ? { tipo: t, nome } : t === "rede" ? { tipo: t, ip, porta: 0 } : { tipo: t },
  });
  return (
    <form className="cartao tela-impressora" aria-label="Impressora do caixa" onSubmit={salvar}>
      <h1>Impressora térmica deste computador</h1>
      <p className="nota">
        Imprime o cupom da venda sem abrir janela, abre a gaveta de dinheiro e imprime o fechamento do caixa. Funciona com
        impressoras no padrão ESC/POS (Epson, Elgin, Bematech, Daruma, Tanca, Control iD).
      </p>
      <CampoRotulado id="impressora-conexao" rotulo="Como a impressora está ligada">
        <select id="impressora-conexao" className="entrada" value={tipo} onChange={(e) => mudarTipo(e.target.value as Conexao["tipo"])}>
          <option value="nenhuma">Sem impressora</option>
          <option value="windows">USB (instalada no computador)</option>
          <option value="rede">Cabo de rede (IP)</option>
          {dados.demonstracao ? <option value="simulada">Simulada (só demonstração)</option> : null}
        </select>
      </CampoRotulado>
      {tipo === "windows" ? (
        <CampoRotulado id="impressora-nome" rotulo="Impressora"
          dica={'Instale com o driver do fabricante ou como "Generic / Text Only".'}>
          <select id="impressora-nome" className="entrada" value={nome} onChange={(e) => setNome(e.target.value)}>
            <option value="">Escolha…</option>
            {dados.impressoras.map((n) => <option key={n} value={n}>{n}</option>)}
          </select>
        </CampoRotulado>
      ) : null}
      {tipo === "rede" ? (
        <div className="linha-campos">
          <CampoRotulado id="impressora-ip" rotulo="IP da impressora" dica="Aparece no autoteste da impressora.">
            <input id="impressora-ip" className="entrada" placeholder="192.168.0.50" value={ip} onChange={(e) => setIp(e.target.value)} />
          </CampoRotulado>
          <CampoRotulado id="impressora-porta" rotulo="Porta">
            <input id="impressora-porta" className="entrada" inputMode="numeric" value={porta} onChange={(e) => setPorta(e.target.value)} />
          </CampoRotulado>
        </div>
      ) : null}
      {tipo !== "nenhuma" ? (
        <>
          <div className="linha-campos">
            <CampoRotulado id="impressora-colunas" rotulo="Largura da bobina">
              <select id="impressora-colunas" className="entrada" value={String(config.colunas)}
                onChange={(e) => setConfig({ ...config, colunas: Number(e.target.value) })}>
                <option value="48">80 mm (48 colunas)</option>
                <option value="42">80 mm (42 colunas)</option>
                <option value="32">58 mm (32 colunas)</option>
              </select>
            </CampoRotulado>
            <CampoRotulado id="impressora-pagina" rotulo="Acentos">
              <select id="impressora-pagina" className="entrada" value={config.pagina}
                onChange={(e) => setConfig({ ...config, pagina: e.target.value as ConfigImpressora["pagina"] })}>
                <option value="cp860">Português (PC860)</option>
                <option value="cp850">Multilíngue (PC850)</option>
                <option value="sem_acento">Sem acentos</option>
              </select>
            </CampoRotulado>
          </div>
          {CHAVES.map(([chave, rotulo]) => (
            <label key={chave} className="marcar">
              <input type="checkbox" checked={config[chave]} onChange={(e) => setConfig({ ...config, [chave]: e.target.checked })} />
              {` ${rotulo}`}
            </label>
          ))}
        </>
      ) : null}
      {mensagem ? <Mensagem tipo={mensagem.tipo}>{mensagem.texto}</Mensagem> : null}
      <div className="linha-botoes fim">
        {tipo !== "nenhuma" ? (
          <button type="button" className="botao-secundario com-icone" onClick={testar}>
            <IconeDoMenu tela="impressora" /> Imprimir teste
          </button>
        ) : null}
        <button type="submit" className="botao-primario">Salvar</button>
      </div>
      <p className="nota">
        O teste usa a configuração já salva: salve antes de testar. O leitor de código de barras USB não precisa de configuração
        (funciona como teclado).
      </p>
    </form>
  );
}
