// Settings fixed when the program is built. The support numbers and the
// contact address are the maker's; the core keeps its own copy for the
// addresses it agrees to open.
export const NUMERO_SUPORTE = "(11) 94000-1234";
export const WHATSAPP_SUPORTE = "5511940001234";
export const PREFIXO_WHATSAPP = "https://wa.me/";
export const FABRICANTE = "Pellmar";

// The demonstration store's manager and fiscal user, as the core seeds them;
// the login hint shows them only in demonstration mode.
export const DEMO_GERENTE = { login: "diego", senha: "3333" };
export const DEMO_SUPERVISOR = { login: "carla", senha: "2222" };

// The licence contract version that creating the first owner accepts.
export const VERSAO_CONTRATO = "1.5";
// The maker's contact address, opened as a new e-mail.
export const EMAIL_CONTATO = "contato@pellmar.com.br";
