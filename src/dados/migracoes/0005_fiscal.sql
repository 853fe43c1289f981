-- The fiscal side: the issuer, tax profiles, NFC-e series and numbering, the
-- stored fiscal documents, the store's static PIX, and the products' fiscal
-- data.

-- The CSC is a secret: only its vault-protected form is ever stored.
CREATE TABLE config_fiscal (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    emitente TEXT NOT NULL CHECK (json_valid(emitente) AND length(emitente) <= 4000),
    csc_protegido BLOB,
    nfce_ativa INTEGER NOT NULL DEFAULT 0 CHECK (nfce_ativa IN (0, 1)),
    atualizado_por TEXT NOT NULL,
    atualizado_em TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);

CREATE TABLE perfis_tributarios (
    id INTEGER PRIMARY KEY,
    nome TEXT NOT NULL UNIQUE COLLATE NOCASE CHECK (length(trim(nome)) BETWEEN 1 AND 60),
    dados TEXT NOT NULL CHECK (json_valid(dados) AND length(dados) <= 2000)
);

CREATE TABLE series_nfce (
    computador TEXT PRIMARY KEY CHECK (length(computador) BETWEEN 1 AND 100),
    serie INTEGER NOT NULL UNIQUE CHECK (serie BETWEEN 1 AND 889)
);

CREATE TABLE numeracao_nfce (
    cnpj TEXT NOT NULL,
    serie INTEGER NOT NULL,
    ultimo INTEGER NOT NULL CHECK (ultimo BETWEEN 0 AND 999999999),
    PRIMARY KEY (cnpj, serie)
);

-- A number once reserved never comes back.
CREATE TRIGGER numeracao_nfce_so_sobe BEFORE UPDATE ON numeracao_nfce
WHEN NOT (NEW.ultimo > OLD.ultimo)
BEGIN
    SELECT RAISE(ABORT, 'a numeração da NFC-e só avança');
END;

CREATE TRIGGER numeracao_nfce_sem_apagar BEFORE DELETE ON numeracao_nfce
BEGIN
    SELECT RAISE(ABORT, 'a numeração da NFC-e não pode ser apagada');
END;

CREATE TABLE documentos_fiscais (
    id INTEGER PRIMARY KEY,
    venda_id INTEGER NOT NULL UNIQUE REFERENCES vendas (id),
    modelo INTEGER NOT NULL CHECK (modelo = 65),
    cnpj TEXT NOT NULL,
    serie INTEGER NOT NULL,
    numero INTEGER NOT NULL,
    chave TEXT NOT NULL UNIQUE CHECK (length(chave) = 44),
    ambiente INTEGER NOT NULL CHECK (ambiente IN (1, 2)),
    tp_emis INTEGER NOT NULL CHECK (tp_emis IN (1, 9)),
    situacao TEXT NOT NULL CHECK (situacao IN ('pendente', 'autorizada', 'rejeitada', 'contingencia', 'cancelada')),
    valor_centavos INTEGER NOT NULL CHECK (valor_centavos > 0),
    xml TEXT NOT NULL,
    qr_code TEXT NOT NULL,
    url_chave TEXT NOT NULL,
    data_emissao TEXT NOT NULL,
    consumidor TEXT,
    tentativas INTEGER NOT NULL DEFAULT 0,
    ultimo_retorno TEXT,
    protocolo TEXT,
    criado_em TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    atualizado_em TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    UNIQUE (cnpj, serie, numero)
);

CREATE INDEX documentos_fiscais_situacao ON documentos_fiscais (situacao, id);

CREATE TRIGGER documentos_fiscais_identidade BEFORE UPDATE ON documentos_fiscais
WHEN NEW.chave IS NOT OLD.chave OR NEW.numero IS NOT OLD.numero OR NEW.serie IS NOT OLD.serie
     OR NEW.cnpj IS NOT OLD.cnpj OR NEW.venda_id IS NOT OLD.venda_id
     OR NEW.valor_centavos IS NOT OLD.valor_centavos OR NEW.qr_code IS NOT OLD.qr_code
     OR NEW.data_emissao IS NOT OLD.data_emissao
     OR (OLD.situacao = 'autorizada' AND NEW.xml IS NOT OLD.xml)
BEGIN
    SELECT RAISE(ABORT, 'a identidade do documento fiscal não pode mudar');
END;

CREATE TRIGGER documentos_fiscais_sem_apagar BEFORE DELETE ON documentos_fiscais
BEGIN
    SELECT RAISE(ABORT, 'documento fiscal não pode ser apagado');
END;

CREATE TABLE config_pix (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    chave TEXT NOT NULL CHECK (length(chave) BETWEEN 1 AND 77),
    nome TEXT NOT NULL CHECK (length(nome) BETWEEN 1 AND 25),
    cidade TEXT NOT NULL CHECK (length(cidade) BETWEEN 1 AND 15),
    atualizado_por TEXT NOT NULL,
    atualizado_em TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);

ALTER TABLE produtos ADD COLUMN ncm TEXT
    CHECK (ncm IS NULL OR (length(ncm) = 8 AND ncm NOT GLOB '*[^0-9]*'));
ALTER TABLE produtos ADD COLUMN cest TEXT
    CHECK (cest IS NULL OR (length(cest) = 7 AND cest NOT GLOB '*[^0-9]*'));
ALTER TABLE produtos ADD COLUMN origem INTEGER NOT NULL DEFAULT 0 CHECK (origem BETWEEN 0 AND 8);
ALTER TABLE produtos ADD COLUMN perfil_tributario_id INTEGER REFERENCES perfis_tributarios (id);
