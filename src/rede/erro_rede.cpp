/*
 * Turns each kind of network error into the Portuguese sentence for the user. The sentences are
 * fixed, except that a refusal also carries the text stored in the error.
 */
#include "rede/erro_rede.hpp"

namespace balcora::rede {

std::string mensagem(const ErroRede& e) {
    using T = ErroRede::Tipo;
    switch (e.tipo) {
        case T::Identidade: return "Não foi possível criar a identidade deste computador na rede.";
        case T::EnderecoInvalido: return "Endereço do servidor inválido. Use o IP do servidor, por exemplo 192.168.0.10.";
        case T::CodigoFormato: return "O código de pareamento tem 6 números.";
        case T::CodigoRecusado: return "Código de pareamento errado ou vencido. Gere um código novo no servidor.";
        case T::SemResposta: return "O servidor não respondeu. Confira se ele está ligado e na mesma rede.";
        case T::ServidorTrocado:
            return "O servidor encontrado não é o servidor pareado. Ninguém deve trocar o servidor sem avisar: chame "
                   "o responsável pela loja.";
        case T::NaoPareada:
            return "Esta estação não está pareada com o servidor (ou foi removida). Faça o pareamento de novo.";
        case T::VersaoDiferente: return "Servidor e estação estão em versões diferentes do sistema. Atualize os dois.";
        // For refusals built by `erro_de_recusa`, `texto` is already cut to LIMITE_TEXTO_RECUSA,
        // and is empty when the body was not the expected JSON.
        case T::Recusado: return "O servidor recusou: " + e.texto;
        case T::RespostaInvalida: return "Resposta inválida do servidor.";
        case T::PortaEmUso: return "Não foi possível ligar o servidor da loja nesta porta (ela pode estar em uso).";
        // `erro_de_recusa` compares the text of a 403 answer with this exact sentence. If server
        // and station word it differently, a wrong code is reported as CodigoRecusado instead.
        case T::CodigoErrado:
            return "Código de pareamento errado. Confira os 6 números que aparecem no servidor e digite de novo.";
    }
    return {};
}

}  // namespace balcora::rede
