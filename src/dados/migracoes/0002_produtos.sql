-- The catalogue: categories (with the twelve factory ones), products, their
-- size x colour variations, the internal-code counter and the stock movements
-- with the balance computed from them.

CREATE TABLE categorias (
    id INTEGER PRIMARY KEY,
    nome TEXT NOT NULL CHECK (length(trim(nome)) BETWEEN 1 AND 40),
    chave TEXT NOT NULL UNIQUE CHECK (length(chave) BETWEEN 1 AND 40),
    de_fabrica INTEGER NOT NULL DEFAULT 0 CHECK (de_fabrica IN (0, 1)),
    ativa INTEGER NOT NULL DEFAULT 1 CHECK (ativa IN (0, 1)),
    criado_por TEXT,
    criado_em TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);

INSERT INTO categorias (id, nome, chave, de_fabrica) VALUES
    (1, 'Moda masculina', 'moda masculina', 1),
    (2, 'Moda feminina', 'moda feminina', 1),
    (3, 'Bonés', 'bones', 1),
    (4, 'Relógios', 'relogios', 1),
    (5, 'Bolsas', 'bolsas', 1),
    (6, 'Meias', 'meias', 1),
    (7, 'Acessórios de celular', 'acessorios de celular', 1),
    (8, 'Mochilas', 'mochilas', 1),
    (9, 'Bolas', 'bolas', 1),
    (10, 'Canecas', 'canecas', 1),
    (11, 'Óculos', 'oculos', 1),
    (12, 'Eletrônicos', 'eletronicos', 1);

CREATE TRIGGER categorias_sem_delete BEFORE DELETE ON categorias
BEGIN
    SELECT RAISE(ABORT, 'categoria não pode ser apagada: desative');
END;

-- Fires even when the values do not change: a factory category keeps its name.
CREATE TRIGGER categorias_de_fabrica_fixas BEFORE UPDATE OF nome, chave, de_fabrica ON categorias
WHEN OLD.de_fabrica = 1
BEGIN
    SELECT RAISE(ABORT, 'categoria de fábrica não pode ser renomeada');
END;

CREATE TABLE produtos (
    id INTEGER PRIMARY KEY,
    descricao TEXT NOT NULL CHECK (length(trim(descricao)) BETWEEN 1 AND 120),
    categoria_id INTEGER NOT NULL REFERENCES categorias (id),
    preco INTEGER NOT NULL CHECK (preco > 0),
    custo INTEGER NOT NULL DEFAULT 0 CHECK (custo >= 0),
    garantia_meses INTEGER CHECK (garantia_meses IS NULL OR garantia_meses BETWEEN 1 AND 60),
    ativo INTEGER NOT NULL DEFAULT 1 CHECK (ativo IN (0, 1)),
    criado_em TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    atualizado_em TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);

CREATE INDEX produtos_categoria ON produtos (categoria_id);

CREATE TRIGGER produtos_sem_delete BEFORE DELETE ON produtos
BEGIN
    SELECT RAISE(ABORT, 'produto não pode ser apagado: desative');
END;

CREATE TABLE variacoes (
    id INTEGER PRIMARY KEY,
    produto_id INTEGER NOT NULL REFERENCES produtos (id),
    tamanho TEXT NOT NULL DEFAULT '' CHECK (length(tamanho) <= 20),
    cor TEXT NOT NULL DEFAULT '' CHECK (length(cor) <= 20),
    codigo TEXT NOT NULL UNIQUE CHECK (length(codigo) BETWEEN 1 AND 20),
    estoque_minimo INTEGER NOT NULL DEFAULT 0 CHECK (estoque_minimo BETWEEN 0 AND 1000000),
    ativa INTEGER NOT NULL DEFAULT 1 CHECK (ativa IN (0, 1)),
    criado_em TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    UNIQUE (produto_id, tamanho COLLATE NOCASE, cor COLLATE NOCASE)
);

CREATE TRIGGER variacoes_sem_delete BEFORE DELETE ON variacoes
BEGIN
    SELECT RAISE(ABORT, 'variação não pode ser apagada: desative');
END;

-- No condition on purpose: the code may already be printed on labels, so an
-- update of a variation names only estoque_minimo and ativa.
CREATE TRIGGER variacoes_identidade_fixa BEFORE UPDATE OF produto_id, tamanho, cor, codigo ON variacoes
BEGIN
    SELECT RAISE(ABORT, 'tamanho, cor e código da variação não mudam: crie outra variação');
END;

CREATE TABLE codigo_interno_seq (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    ultimo INTEGER NOT NULL CHECK (ultimo >= 0)
);

INSERT INTO codigo_interno_seq (id, ultimo) VALUES (1, 0);

CREATE TABLE estoque_movimentos (
    id INTEGER PRIMARY KEY,
    variacao_id INTEGER NOT NULL REFERENCES variacoes (id),
    tipo TEXT NOT NULL CHECK (tipo IN ('inicial', 'entrada', 'ajuste', 'venda', 'troca')),
    quantidade INTEGER NOT NULL CHECK (quantidade <> 0 AND quantidade BETWEEN -1000000 AND 1000000),
    motivo TEXT CHECK (motivo IS NULL OR length(motivo) <= 200),
    usuario TEXT NOT NULL,
    quando TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);

CREATE INDEX estoque_movimentos_variacao ON estoque_movimentos (variacao_id);

CREATE TRIGGER estoque_movimentos_sem_update BEFORE UPDATE ON estoque_movimentos
BEGIN
    SELECT RAISE(ABORT, 'movimento de estoque não pode ser alterado: lance um ajuste');
END;

CREATE TRIGGER estoque_movimentos_sem_delete BEFORE DELETE ON estoque_movimentos
BEGIN
    SELECT RAISE(ABORT, 'movimento de estoque não pode ser apagado: lance um ajuste');
END;

CREATE VIEW estoque_saldos AS
SELECT v.id AS variacao_id, coalesce(sum(m.quantidade), 0) AS saldo
FROM variacoes v
LEFT JOIN estoque_movimentos m ON m.variacao_id = v.id
GROUP BY v.id;
