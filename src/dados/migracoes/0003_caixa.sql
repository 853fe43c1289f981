-- The till and the sale: salespeople, shifts, cash in and out, sales with
-- items, payments and cancellations, the cash each sale left in the drawer,
-- and each computer's receipt printer.

CREATE TABLE vendedores (
    id INTEGER PRIMARY KEY,
    codigo INTEGER NOT NULL UNIQUE CHECK (codigo BETWEEN 1 AND 999),
    nome TEXT NOT NULL CHECK (length(trim(nome)) BETWEEN 2 AND 60),
    comissao INTEGER NOT NULL DEFAULT 0 CHECK (comissao BETWEEN 0 AND 3000),
    ativo INTEGER NOT NULL DEFAULT 1 CHECK (ativo IN (0, 1)),
    criado_em TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);

CREATE TRIGGER vendedores_sem_delete BEFORE DELETE ON vendedores
BEGIN
    SELECT RAISE(ABORT, 'vendedor não pode ser apagado: desative');
END;

-- No condition: the number is typed at the till and printed on past receipts.
CREATE TRIGGER vendedores_codigo_fixo BEFORE UPDATE OF codigo ON vendedores
BEGIN
    SELECT RAISE(ABORT, 'o número do vendedor não muda');
END;

CREATE TABLE turnos (
    id INTEGER PRIMARY KEY,
    computador TEXT NOT NULL CHECK (length(computador) BETWEEN 1 AND 100),
    aberto_por TEXT NOT NULL,
    aberto_em TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    fundo INTEGER NOT NULL CHECK (fundo >= 0),
    fechado_por TEXT,
    fechado_em TEXT,
    contado INTEGER CHECK (contado IS NULL OR contado >= 0),
    esperado INTEGER,
    CHECK ((fechado_em IS NULL) = (fechado_por IS NULL)
           AND (fechado_em IS NULL) = (contado IS NULL)
           AND (fechado_em IS NULL) = (esperado IS NULL))
);

CREATE UNIQUE INDEX turnos_um_aberto ON turnos (computador) WHERE fechado_em IS NULL;

CREATE TRIGGER turnos_sem_delete BEFORE DELETE ON turnos
BEGIN
    SELECT RAISE(ABORT, 'turno de caixa não pode ser apagado');
END;

CREATE TRIGGER turnos_fecha_uma_vez BEFORE UPDATE ON turnos
WHEN OLD.fechado_em IS NOT NULL
     OR NEW.id IS NOT OLD.id OR NEW.computador IS NOT OLD.computador
     OR NEW.aberto_por IS NOT OLD.aberto_por OR NEW.aberto_em IS NOT OLD.aberto_em
     OR NEW.fundo IS NOT OLD.fundo
BEGIN
    SELECT RAISE(ABORT, 'turno de caixa já fechado não muda');
END;

CREATE TABLE caixa_movimentos (
    id INTEGER PRIMARY KEY,
    turno_id INTEGER NOT NULL REFERENCES turnos (id),
    tipo TEXT NOT NULL CHECK (tipo IN ('sangria', 'suprimento')),
    valor INTEGER NOT NULL CHECK (valor > 0),
    motivo TEXT NOT NULL DEFAULT '' CHECK (length(motivo) <= 100),
    usuario TEXT NOT NULL,
    quando TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);

CREATE TRIGGER caixa_movimentos_sem_update BEFORE UPDATE ON caixa_movimentos
BEGIN
    SELECT RAISE(ABORT, 'movimento de caixa não pode ser alterado');
END;

CREATE TRIGGER caixa_movimentos_sem_delete BEFORE DELETE ON caixa_movimentos
BEGIN
    SELECT RAISE(ABORT, 'movimento de caixa não pode ser apagado');
END;

CREATE TABLE vendas (
    id INTEGER PRIMARY KEY,
    chave TEXT NOT NULL UNIQUE CHECK (length(chave) BETWEEN 8 AND 64),
    turno_id INTEGER NOT NULL REFERENCES turnos (id),
    operador TEXT NOT NULL,
    vendedor_id INTEGER REFERENCES vendedores (id),
    subtotal INTEGER NOT NULL CHECK (subtotal > 0),
    desconto INTEGER NOT NULL CHECK (desconto >= 0 AND desconto < subtotal),
    total INTEGER NOT NULL CHECK (total = subtotal - desconto),
    troco INTEGER NOT NULL CHECK (troco >= 0),
    desconto_autorizado_por TEXT,
    comissao_taxa INTEGER NOT NULL DEFAULT 0 CHECK (comissao_taxa BETWEEN 0 AND 3000),
    comissao INTEGER NOT NULL DEFAULT 0 CHECK (comissao >= 0),
    criada_em TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);

CREATE INDEX vendas_turno ON vendas (turno_id);
CREATE INDEX vendas_criada_em ON vendas (criada_em);
CREATE INDEX vendas_vendedor ON vendas (vendedor_id);

CREATE TRIGGER vendas_sem_update BEFORE UPDATE ON vendas
BEGIN
    SELECT RAISE(ABORT, 'venda não pode ser alterada: cancele com a senha do dono');
END;

CREATE TRIGGER vendas_sem_delete BEFORE DELETE ON vendas
BEGIN
    SELECT RAISE(ABORT, 'venda não pode ser apagada: cancele com a senha do dono');
END;

CREATE TABLE venda_itens (
    venda_id INTEGER NOT NULL REFERENCES vendas (id),
    numero INTEGER NOT NULL CHECK (numero >= 1),
    variacao_id INTEGER NOT NULL REFERENCES variacoes (id),
    descricao TEXT NOT NULL,
    variacao TEXT NOT NULL,
    codigo TEXT NOT NULL,
    quantidade INTEGER NOT NULL CHECK (quantidade BETWEEN 1 AND 999),
    preco_unitario INTEGER NOT NULL CHECK (preco_unitario > 0),
    total INTEGER NOT NULL CHECK (total = preco_unitario * quantidade),
    PRIMARY KEY (venda_id, numero)
);

CREATE TRIGGER venda_itens_sem_update BEFORE UPDATE ON venda_itens
BEGIN
    SELECT RAISE(ABORT, 'item de venda não pode ser alterado');
END;

CREATE TRIGGER venda_itens_sem_delete BEFORE DELETE ON venda_itens
BEGIN
    SELECT RAISE(ABORT, 'item de venda não pode ser apagado');
END;

CREATE TABLE venda_pagamentos (
    venda_id INTEGER NOT NULL REFERENCES vendas (id),
    numero INTEGER NOT NULL CHECK (numero >= 1),
    forma TEXT NOT NULL CHECK (forma IN ('dinheiro', 'pix', 'debito', 'credito')),
    valor INTEGER NOT NULL CHECK (valor > 0),
    PRIMARY KEY (venda_id, numero)
);

CREATE TRIGGER venda_pagamentos_sem_update BEFORE UPDATE ON venda_pagamentos
BEGIN
    SELECT RAISE(ABORT, 'pagamento não pode ser alterado');
END;

CREATE TRIGGER venda_pagamentos_sem_delete BEFORE DELETE ON venda_pagamentos
BEGIN
    SELECT RAISE(ABORT, 'pagamento não pode ser apagado');
END;

CREATE TABLE venda_cancelamentos (
    venda_id INTEGER PRIMARY KEY REFERENCES vendas (id),
    turno_id INTEGER REFERENCES turnos (id),
    motivo TEXT NOT NULL CHECK (length(trim(motivo)) BETWEEN 3 AND 200),
    autorizado_por TEXT NOT NULL,
    operador TEXT NOT NULL,
    quando TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);

CREATE TRIGGER venda_cancelamentos_sem_update BEFORE UPDATE ON venda_cancelamentos
BEGIN
    SELECT RAISE(ABORT, 'cancelamento não pode ser alterado');
END;

CREATE TRIGGER venda_cancelamentos_sem_delete BEFORE DELETE ON venda_cancelamentos
BEGIN
    SELECT RAISE(ABORT, 'cancelamento não pode ser apagado');
END;

-- Cancelled sales stay in the view; the till subtracts their cash itself.
CREATE VIEW vendas_dinheiro AS
SELECT v.id AS venda_id, v.turno_id,
       coalesce((SELECT sum(p.valor) FROM venda_pagamentos p
                 WHERE p.venda_id = v.id AND p.forma = 'dinheiro'), 0) - v.troco AS dinheiro
FROM vendas v;

CREATE TABLE config_impressora (
    computador TEXT PRIMARY KEY CHECK (length(computador) BETWEEN 1 AND 100),
    json TEXT NOT NULL CHECK (length(json) <= 4000),
    atualizado_em TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
