#pragma once
// The whole application state: the light record (app/estado_base.hpp) with
// every area's part and the signals defined, for the setup sequence, the
// hosts and tests. Command modules include estado_base.hpp and the parts
// they use.
#include "app/atualizacao/estado_atualizacao.hpp"
#include "app/backup/situacao_backup.hpp"
#include "app/estado_base.hpp"
#include "app/nuvem/estado_conta.hpp"
#include "app/rede/estado_rede.hpp"
#include "app/rede/servicos_rede.hpp"
#include "app/sinal.hpp"
#include "app/suporte/estado_suporte.hpp"
