-- The store's base tables: identity, users, audit log, network, stations,
-- synchronisation, backup settings and protected settings.

CREATE TABLE loja (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    nome TEXT NOT NULL CHECK (length(trim(nome)) BETWEEN 1 AND 40),
    razao_social TEXT,
    cnpj TEXT,
    telefone TEXT,
    cep TEXT,
    criado_em TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    atualizado_em TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
) STRICT;

CREATE TABLE usuarios (
    id INTEGER PRIMARY KEY,
    login TEXT NOT NULL UNIQUE COLLATE NOCASE CHECK (length(login) BETWEEN 1 AND 40),
    nome TEXT NOT NULL CHECK (length(trim(nome)) BETWEEN 1 AND 80),
    perfil TEXT NOT NULL CHECK (perfil IN ('operador', 'fiscal', 'gerente', 'dono')),
    senha_hash TEXT NOT NULL,
    ativo INTEGER NOT NULL DEFAULT 1 CHECK (ativo IN (0, 1)),
    tentativas_falhas INTEGER NOT NULL DEFAULT 0,
    bloqueado_ate TEXT
) STRICT;

CREATE TABLE auditoria (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    quando TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    usuario TEXT NOT NULL,
    computador TEXT NOT NULL,
    acao TEXT NOT NULL,
    detalhe TEXT NOT NULL DEFAULT '{}',
    hash_anterior TEXT NOT NULL,
    hash TEXT NOT NULL UNIQUE
) STRICT;

CREATE TRIGGER auditoria_sem_update BEFORE UPDATE ON auditoria
BEGIN
    SELECT RAISE(ABORT, 'a auditoria não pode ser alterada');
END;

CREATE TRIGGER auditoria_sem_delete BEFORE DELETE ON auditoria
BEGIN
    SELECT RAISE(ABORT, 'a auditoria não pode ser apagada');
END;

CREATE TABLE rede_config (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    papel TEXT NOT NULL DEFAULT 'sozinho' CHECK (papel IN ('sozinho', 'servidor', 'caixa')),
    porta INTEGER NOT NULL DEFAULT 47800 CHECK (porta BETWEEN 1024 AND 65535),
    cert_der BLOB,
    chave_protegida BLOB,
    servidor_endereco TEXT CHECK (servidor_endereco IS NULL OR length(servidor_endereco) BETWEEN 3 AND 110),
    servidor_impressao TEXT CHECK (servidor_impressao IS NULL OR length(servidor_impressao) = 64),
    servidor_nome TEXT CHECK (servidor_nome IS NULL OR length(servidor_nome) <= 80),
    estacao_id TEXT,
    pareado_em TEXT,
    catalogo_versao INTEGER NOT NULL DEFAULT 0,
    ultima_sinc TEXT,
    CHECK ((cert_der IS NULL) = (chave_protegida IS NULL)),
    CHECK (papel <> 'servidor' OR cert_der IS NOT NULL),
    CHECK (papel <> 'caixa' OR (cert_der IS NOT NULL AND servidor_endereco IS NOT NULL
                                AND servidor_impressao IS NOT NULL AND estacao_id IS NOT NULL))
) STRICT;

INSERT INTO rede_config (id) VALUES (1);

CREATE TRIGGER rede_config_sem_delete BEFORE DELETE ON rede_config
BEGIN
    SELECT RAISE(ABORT, 'configuração da rede não pode ser apagada');
END;

CREATE TABLE estacoes (
    id TEXT PRIMARY KEY,
    nome TEXT NOT NULL CHECK (length(trim(nome)) BETWEEN 1 AND 40),
    impressao TEXT NOT NULL UNIQUE CHECK (length(impressao) = 64),
    pareada_em TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    ultimo_ip TEXT,
    ultimo_contato TEXT,
    removida_em TEXT,
    removida_por TEXT,
    CHECK ((removida_em IS NULL) = (removida_por IS NULL))
) STRICT;

CREATE TRIGGER estacoes_sem_delete BEFORE DELETE ON estacoes
BEGIN
    SELECT RAISE(ABORT, 'caixa pareado não pode ser apagado: remova');
END;

CREATE TRIGGER estacoes_sem_alteracao BEFORE UPDATE ON estacoes
WHEN NEW.id IS NOT OLD.id OR NEW.nome IS NOT OLD.nome OR NEW.impressao IS NOT OLD.impressao
     OR NEW.pareada_em IS NOT OLD.pareada_em
     OR (OLD.removida_em IS NOT NULL
         AND (NEW.removida_em IS NOT OLD.removida_em OR NEW.removida_por IS NOT OLD.removida_por))
BEGIN
    SELECT RAISE(ABORT, 'caixa pareado não pode ser alterado');
END;

CREATE TABLE sinc_versao (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    versao INTEGER NOT NULL DEFAULT 1
) STRICT;

INSERT INTO sinc_versao (id, versao) VALUES (1, 1);

CREATE TABLE sinc_fila (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    tipo TEXT NOT NULL CHECK (length(tipo) BETWEEN 1 AND 40),
    chave TEXT NOT NULL
) STRICT;

CREATE TABLE backup_config (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    ativo INTEGER NOT NULL DEFAULT 1 CHECK (ativo IN (0, 1)),
    intervalo_horas INTEGER NOT NULL DEFAULT 4 CHECK (intervalo_horas BETWEEN 1 AND 24),
    pasta_extra TEXT CHECK (pasta_extra IS NULL OR length(pasta_extra) BETWEEN 3 AND 500),
    chave_protegida BLOB,
    chave_id TEXT CHECK (chave_id IS NULL OR length(chave_id) = 16),
    recuperacao_vista_em TEXT,
    recuperacao_vista_por TEXT,
    CHECK ((chave_protegida IS NULL) = (chave_id IS NULL))
) STRICT;

INSERT INTO backup_config (id) VALUES (1);

CREATE TRIGGER backup_config_sem_delete BEFORE DELETE ON backup_config
BEGIN
    SELECT RAISE(ABORT, 'configuração do backup não pode ser apagada');
END;

CREATE TABLE config_protegida (
    chave TEXT PRIMARY KEY CHECK (chave IN ('sessao_pm')),
    valor BLOB NOT NULL,
    atualizado_em TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
) STRICT;

-- Triggers that raise the catalogue version the stations follow.
CREATE TRIGGER sinc_loja_i AFTER INSERT ON loja
BEGIN
    UPDATE sinc_versao SET versao = versao + 1 WHERE id = 1;
END;

CREATE TRIGGER sinc_loja_u AFTER UPDATE ON loja
BEGIN
    UPDATE sinc_versao SET versao = versao + 1 WHERE id = 1;
END;

CREATE TRIGGER sinc_usuarios_i AFTER INSERT ON usuarios
BEGIN
    UPDATE sinc_versao SET versao = versao + 1 WHERE id = 1;
END;

CREATE TRIGGER sinc_usuarios_u AFTER UPDATE OF login, nome, perfil, senha_hash, ativo ON usuarios
BEGIN
    UPDATE sinc_versao SET versao = versao + 1 WHERE id = 1;
END;

CREATE TRIGGER usuarios_sem_delete BEFORE DELETE ON usuarios
BEGIN
    SELECT RAISE(ABORT, 'usuário não pode ser apagado: desative');
END;

CREATE TRIGGER usuarios_ultimo_dono AFTER UPDATE OF perfil, ativo ON usuarios
WHEN OLD.perfil = 'dono' AND OLD.ativo = 1 AND (NEW.perfil <> 'dono' OR NEW.ativo = 0)
     AND NOT EXISTS (SELECT 1 FROM usuarios WHERE perfil = 'dono' AND ativo = 1)
BEGIN
    SELECT RAISE(ABORT, 'a loja precisa de pelo menos um dono ativo');
END;

CREATE TRIGGER usuarios_login_fixo BEFORE UPDATE OF login ON usuarios
WHEN NEW.login <> OLD.login COLLATE NOCASE
BEGIN
    SELECT RAISE(ABORT, 'o login não pode ser alterado');
END;
