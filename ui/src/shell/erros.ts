// How a failure becomes the text a screen shows, and which failures mean the
// staff session is gone so the page must go back to the login.

const FRASES_DE_SESSAO = [
  "entre na gerência",
  "sessão da gerência",
  "entre com seu usuário",
  "sessão expirou",
  // The guard's sentence for a session lock left unusable also asks the user
  // to log in again; staying on the screen would only repeat the failure.
  "sessão ficou indisponível",
];

export function sessaoPerdida(texto: string): boolean {
  const t = texto.toLocaleLowerCase("pt-BR");
  return FRASES_DE_SESSAO.some((f) => t.includes(f));
}

export function textoDoErro(falha: unknown, padrao = "Não foi possível concluir. Tente de novo."): string {
  return typeof falha === "string" ? falha : padrao;
}

export function textoDoErroAgora(falha: unknown): string {
  return textoDoErro(falha, "Não foi possível concluir agora. Tente de novo.");
}
