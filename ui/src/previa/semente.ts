// The fictitious store the browser preview starts with. No value here is
// anyone's real data; the users' logins and passwords are the demonstration
// ones that the login hint shows.
import type { Perfil } from "../shell/api";
import type { SituacaoBackup } from "../telas/configuracoes/regras_backup";

export interface UsuarioSimulado {
  id: number;
  login: string;
  nome: string;
  perfil: Perfil;
  senha: string;
}

const horasAtras = (agora: Date, h: number) => new Date(agora.getTime() - h * 3_600_000).toISOString();

export function semente(agora: Date, instalacao: boolean) {
  return {
    loja: instalacao ? null : {
      nome: "Arvoredo Variedades",
      razao_social: "Arvoredo Variedades Comércio Ltda (fictícia)",
      cnpj: "00.000.000/0001-91",
      telefone: "(19) 3232-4545",
      cep: "13010-100",
    },
    usuarios: (instalacao ? [] : [
      { id: 1, login: "bruno", nome: "Bruno Carvalho", perfil: "operador", senha: "1111" },
      { id: 2, login: "carla", nome: "Carla Mendes", perfil: "fiscal", senha: "2222" },
      { id: 3, login: "diego", nome: "Diego Ramos", perfil: "gerente", senha: "3333" },
      { id: 4, login: "helena", nome: "Helena Arvoredo", perfil: "dono", senha: "444444" },
    ]) as UsuarioSimulado[],
    tempoSessao: 30,
    politicaTroca: "",
    cashback: { percentual: 0, validade_dias: 90 },
    backup: {
      disponivel: true, ativo: true, intervaloHoras: 4, pastaPadrao: "C:\\Balcora\\backups", pastaExtra: null,
      chaveId: "d3m0c0ff", recuperacaoVistaEm: null, emAndamento: false, ultimoErro: null, ultimoAviso: null,
      caixaDaRede: false,
      backups: [
        { arquivo: "C:\\Balcora\\backups\\Balcora_automatico_1.pmbk", nome: "Balcora_automatico_1.pmbk", local: "padrao",
          criadoEm: horasAtras(agora, 2), motivo: "automatico", tamanho: 3_355_443, loja: "Arvoredo Variedades",
          computador: "ESTACAO-DEMO", app: "0.1.0", chaveId: "d3m0c0ff" },
        { arquivo: "C:\\Balcora\\backups\\Balcora_fechamento_1.pmbk", nome: "Balcora_fechamento_1.pmbk", local: "padrao",
          criadoEm: horasAtras(agora, 15), motivo: "fechamento", tamanho: 3_145_728, loja: "Arvoredo Variedades",
          computador: "ESTACAO-DEMO", app: "0.1.0", chaveId: "d3m0c0ff" },
      ],
      nuvem: { ativa: false, texto: null, por: null, em: null, ultimoEnvioEm: null, ultimoErro: null },
    } as SituacaoBackup,
  };
}
