-- For the fashion trade: wholesale prices, customers' birthdays, promotions,
-- cashback, consignment loans (condicional), quotes with reservation, the
-- pieces off the shelf, and the bills to pay. None of these moves stock: only
-- the sale does.

ALTER TABLE produtos ADD COLUMN preco_atacado INTEGER CHECK (preco_atacado IS NULL OR preco_atacado > 0);
-- Counts the pieces of all the product's variations in one sale.
ALTER TABLE produtos ADD COLUMN atacado_minimo INTEGER
    CHECK (atacado_minimo IS NULL OR atacado_minimo BETWEEN 2 AND 999);

-- IS, not =: date() gives NULL for a text that is no date, and a CHECK lets NULL pass.
ALTER TABLE clientes ADD COLUMN nascimento TEXT
    CHECK (nascimento IS NULL OR (length(nascimento) = 10 AND date(nascimento) IS nascimento));

ALTER TABLE venda_itens ADD COLUMN preco_cheio INTEGER CHECK (preco_cheio IS NULL OR preco_cheio > 0);
ALTER TABLE venda_itens ADD COLUMN promocao TEXT CHECK (promocao IS NULL OR length(promocao) <= 40);

-- The payment form cashback: the CHECK only changes by rebuilding the table.
DROP VIEW vendas_dinheiro;

CREATE TABLE venda_pagamentos_nova (
    venda_id INTEGER NOT NULL REFERENCES vendas (id),
    numero INTEGER NOT NULL CHECK (numero >= 1),
    forma TEXT NOT NULL
        CHECK (forma IN ('dinheiro', 'pix', 'debito', 'credito', 'crediario', 'vale_troca', 'cashback')),
    valor INTEGER NOT NULL CHECK (valor > 0),
    PRIMARY KEY (venda_id, numero)
);

INSERT INTO venda_pagamentos_nova (venda_id, numero, forma, valor)
SELECT venda_id, numero, forma, valor FROM venda_pagamentos;

DROP TABLE venda_pagamentos;

ALTER TABLE venda_pagamentos_nova RENAME TO venda_pagamentos;

CREATE TRIGGER venda_pagamentos_sem_update BEFORE UPDATE ON venda_pagamentos
BEGIN
    SELECT RAISE(ABORT, 'pagamento não pode ser alterado');
END;

CREATE TRIGGER venda_pagamentos_sem_delete BEFORE DELETE ON venda_pagamentos
BEGIN
    SELECT RAISE(ABORT, 'pagamento não pode ser apagado');
END;

CREATE VIEW vendas_dinheiro AS
SELECT v.id AS venda_id, v.turno_id,
       coalesce((SELECT sum(p.valor) FROM venda_pagamentos p
                 WHERE p.venda_id = v.id AND p.forma = 'dinheiro'), 0) - v.troco AS dinheiro
FROM vendas v;

-- Promotions for one product or one whole category, from inicio to fim
-- inclusive in the computer's local dates.
CREATE TABLE promocoes (
    id INTEGER PRIMARY KEY,
    nome TEXT NOT NULL CHECK (length(trim(nome)) BETWEEN 2 AND 40),
    tipo TEXT NOT NULL CHECK (tipo IN ('percentual', 'leve_pague')),
    percentual INTEGER CHECK (percentual IS NULL OR percentual BETWEEN 100 AND 9000),
    leve INTEGER CHECK (leve IS NULL OR leve BETWEEN 2 AND 20),
    pague INTEGER CHECK (pague IS NULL OR pague >= 1),
    produto_id INTEGER REFERENCES produtos (id),
    categoria_id INTEGER REFERENCES categorias (id),
    inicio TEXT NOT NULL CHECK (date(inicio) IS inicio),
    fim TEXT NOT NULL CHECK (date(fim) IS fim),
    ativa INTEGER NOT NULL DEFAULT 1 CHECK (ativa IN (0, 1)),
    criada_por TEXT NOT NULL,
    criada_em TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    CHECK (fim >= inicio),
    CHECK ((produto_id IS NULL) <> (categoria_id IS NULL)),
    CHECK ((tipo = 'percentual' AND percentual IS NOT NULL AND leve IS NULL AND pague IS NULL)
           OR (tipo = 'leve_pague' AND percentual IS NULL AND leve IS NOT NULL AND pague IS NOT NULL
               AND pague < leve))
);

CREATE INDEX promocoes_periodo ON promocoes (fim, inicio) WHERE ativa = 1;

CREATE TRIGGER promocoes_sem_delete BEFORE DELETE ON promocoes
BEGIN
    SELECT RAISE(ABORT, 'promoção não pode ser apagada: encerre');
END;

-- A promotion can only be ended, so its rule and period stay as they were
-- when pieces were sold with it.
CREATE TRIGGER promocoes_so_encerra BEFORE UPDATE ON promocoes
WHEN NEW.id IS NOT OLD.id OR NEW.nome IS NOT OLD.nome OR NEW.tipo IS NOT OLD.tipo
     OR NEW.percentual IS NOT OLD.percentual OR NEW.leve IS NOT OLD.leve OR NEW.pague IS NOT OLD.pague
     OR NEW.produto_id IS NOT OLD.produto_id OR NEW.categoria_id IS NOT OLD.categoria_id
     OR NEW.inicio IS NOT OLD.inicio OR NEW.fim IS NOT OLD.fim
     OR NEW.criada_por IS NOT OLD.criada_por OR NEW.criada_em IS NOT OLD.criada_em
     OR (OLD.ativa = 0 AND NEW.ativa = 1)
BEGIN
    SELECT RAISE(ABORT, 'promoção não muda: encerre e crie outra');
END;

-- The part of a sale's discount that came from promotions; the sale's
-- desconto stays the whole discount.
CREATE TABLE venda_promocoes (
    venda_id INTEGER PRIMARY KEY REFERENCES vendas (id),
    valor INTEGER NOT NULL CHECK (valor > 0)
);

CREATE TRIGGER venda_promocoes_sem_update BEFORE UPDATE ON venda_promocoes
BEGIN
    SELECT RAISE(ABORT, 'promoção da venda não pode ser alterada');
END;

CREATE TRIGGER venda_promocoes_sem_delete BEFORE DELETE ON venda_promocoes
BEGIN
    SELECT RAISE(ABORT, 'promoção da venda não pode ser apagada');
END;

CREATE TABLE cashback_regras (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    percentual INTEGER NOT NULL CHECK (percentual BETWEEN 0 AND 2000),
    validade_dias INTEGER NOT NULL CHECK (validade_dias BETWEEN 7 AND 365)
);

INSERT INTO cashback_regras (id, percentual, validade_dias) VALUES (1, 0, 90);

CREATE TABLE cashback_creditos (
    id INTEGER PRIMARY KEY,
    cliente_id INTEGER NOT NULL REFERENCES clientes (id),
    venda_id INTEGER NOT NULL UNIQUE REFERENCES vendas (id),
    valor INTEGER NOT NULL CHECK (valor > 0),
    restante INTEGER NOT NULL CHECK (restante BETWEEN 0 AND valor),
    vence_em TEXT NOT NULL CHECK (date(vence_em) IS vence_em),
    criado_em TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);

CREATE INDEX cashback_creditos_cliente ON cashback_creditos (cliente_id, vence_em) WHERE restante > 0;

CREATE TRIGGER cashback_creditos_sem_delete BEFORE DELETE ON cashback_creditos
BEGIN
    SELECT RAISE(ABORT, 'crédito de cashback não pode ser apagado');
END;

CREATE TRIGGER cashback_creditos_fixos BEFORE UPDATE ON cashback_creditos
WHEN NEW.id IS NOT OLD.id OR NEW.cliente_id IS NOT OLD.cliente_id OR NEW.venda_id IS NOT OLD.venda_id
     OR NEW.valor IS NOT OLD.valor OR NEW.vence_em IS NOT OLD.vence_em OR NEW.criado_em IS NOT OLD.criado_em
BEGIN
    SELECT RAISE(ABORT, 'crédito de cashback não muda');
END;

CREATE TABLE cashback_usos (
    venda_id INTEGER NOT NULL REFERENCES vendas (id),
    credito_id INTEGER NOT NULL REFERENCES cashback_creditos (id),
    valor INTEGER NOT NULL CHECK (valor > 0),
    PRIMARY KEY (venda_id, credito_id)
);

CREATE TRIGGER cashback_usos_sem_update BEFORE UPDATE ON cashback_usos
BEGIN
    SELECT RAISE(ABORT, 'uso de cashback não pode ser alterado');
END;

CREATE TRIGGER cashback_usos_sem_delete BEFORE DELETE ON cashback_usos
BEGIN
    SELECT RAISE(ABORT, 'uso de cashback não pode ser apagado');
END;

CREATE TABLE condicionais (
    id INTEGER PRIMARY KEY,
    cliente_id INTEGER NOT NULL REFERENCES clientes (id),
    vendedor_id INTEGER REFERENCES vendedores (id),
    prazo TEXT NOT NULL CHECK (date(prazo) IS prazo),
    observacao TEXT NOT NULL DEFAULT '' CHECK (length(observacao) <= 200),
    usuario TEXT NOT NULL,
    saiu_em TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    fechado_em TEXT,
    fechado_por TEXT,
    venda_id INTEGER UNIQUE REFERENCES vendas (id),
    CHECK ((fechado_em IS NULL) = (fechado_por IS NULL)),
    CHECK (venda_id IS NULL OR fechado_em IS NOT NULL)
);

CREATE INDEX condicionais_abertos ON condicionais (prazo) WHERE fechado_em IS NULL;
CREATE INDEX condicionais_cliente ON condicionais (cliente_id);

CREATE TRIGGER condicionais_sem_delete BEFORE DELETE ON condicionais
BEGIN
    SELECT RAISE(ABORT, 'condicional não pode ser apagado');
END;

-- A loan closes once; afterwards nothing changes.
CREATE TRIGGER condicionais_fecha_uma_vez BEFORE UPDATE ON condicionais
WHEN OLD.fechado_em IS NOT NULL
     OR NEW.id IS NOT OLD.id OR NEW.cliente_id IS NOT OLD.cliente_id OR NEW.vendedor_id IS NOT OLD.vendedor_id
     OR NEW.prazo IS NOT OLD.prazo OR NEW.observacao IS NOT OLD.observacao OR NEW.usuario IS NOT OLD.usuario
     OR NEW.saiu_em IS NOT OLD.saiu_em
BEGIN
    SELECT RAISE(ABORT, 'condicional já fechado não muda');
END;

-- preco_unitario is only printed on the loan's receipt: the sale uses the till's price.
CREATE TABLE condicional_itens (
    condicional_id INTEGER NOT NULL REFERENCES condicionais (id),
    variacao_id INTEGER NOT NULL REFERENCES variacoes (id),
    quantidade INTEGER NOT NULL CHECK (quantidade BETWEEN 1 AND 999),
    preco_unitario INTEGER NOT NULL CHECK (preco_unitario > 0),
    devolvida INTEGER NOT NULL DEFAULT 0 CHECK (devolvida BETWEEN 0 AND quantidade),
    PRIMARY KEY (condicional_id, variacao_id)
);

CREATE TRIGGER condicional_itens_sem_delete BEFORE DELETE ON condicional_itens
BEGIN
    SELECT RAISE(ABORT, 'peça do condicional não pode ser apagada');
END;

-- The returned counts are written before the loan is closed.
CREATE TRIGGER condicional_itens_so_devolucao BEFORE UPDATE ON condicional_itens
WHEN NEW.condicional_id IS NOT OLD.condicional_id OR NEW.variacao_id IS NOT OLD.variacao_id
     OR NEW.quantidade IS NOT OLD.quantidade OR NEW.preco_unitario IS NOT OLD.preco_unitario
     OR EXISTS (SELECT 1 FROM condicionais WHERE id = OLD.condicional_id AND fechado_em IS NOT NULL)
BEGIN
    SELECT RAISE(ABORT, 'peça do condicional não muda depois do acerto');
END;

CREATE TRIGGER condicional_itens_so_aberto BEFORE INSERT ON condicional_itens
WHEN EXISTS (SELECT 1 FROM condicionais WHERE id = NEW.condicional_id AND fechado_em IS NOT NULL)
BEGIN
    SELECT RAISE(ABORT, 'condicional já fechado não recebe peças');
END;

-- An expired quote stays 'aberto' here; "vencido" is worked out when read.
CREATE TABLE orcamentos (
    id INTEGER PRIMARY KEY,
    cliente_id INTEGER REFERENCES clientes (id),
    nome TEXT NOT NULL DEFAULT '' CHECK (length(nome) <= 60),
    validade TEXT NOT NULL CHECK (date(validade) IS validade),
    reservar INTEGER NOT NULL DEFAULT 0 CHECK (reservar IN (0, 1)),
    vendedor_id INTEGER REFERENCES vendedores (id),
    usuario TEXT NOT NULL,
    criado_em TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    situacao TEXT NOT NULL DEFAULT 'aberto' CHECK (situacao IN ('aberto', 'vendido', 'cancelado')),
    fechado_em TEXT,
    fechado_por TEXT,
    venda_id INTEGER UNIQUE REFERENCES vendas (id),
    CHECK ((situacao = 'aberto') = (fechado_em IS NULL)),
    CHECK ((situacao = 'vendido') = (venda_id IS NOT NULL))
);

CREATE INDEX orcamentos_abertos ON orcamentos (validade) WHERE situacao = 'aberto';

CREATE TRIGGER orcamentos_sem_delete BEFORE DELETE ON orcamentos
BEGIN
    SELECT RAISE(ABORT, 'orçamento não pode ser apagado: cancele');
END;

CREATE TRIGGER orcamentos_fecha_uma_vez BEFORE UPDATE ON orcamentos
WHEN OLD.situacao <> 'aberto'
     OR NEW.id IS NOT OLD.id OR NEW.cliente_id IS NOT OLD.cliente_id OR NEW.nome IS NOT OLD.nome
     OR NEW.validade IS NOT OLD.validade OR NEW.reservar IS NOT OLD.reservar
     OR NEW.vendedor_id IS NOT OLD.vendedor_id OR NEW.usuario IS NOT OLD.usuario
     OR NEW.criado_em IS NOT OLD.criado_em
BEGIN
    SELECT RAISE(ABORT, 'orçamento já fechado não muda');
END;

CREATE TABLE orcamento_itens (
    orcamento_id INTEGER NOT NULL REFERENCES orcamentos (id),
    variacao_id INTEGER NOT NULL REFERENCES variacoes (id),
    quantidade INTEGER NOT NULL CHECK (quantidade BETWEEN 1 AND 999),
    preco_unitario INTEGER NOT NULL CHECK (preco_unitario > 0),
    PRIMARY KEY (orcamento_id, variacao_id)
);

CREATE TRIGGER orcamento_itens_sem_update BEFORE UPDATE ON orcamento_itens
BEGIN
    SELECT RAISE(ABORT, 'item do orçamento não pode ser alterado');
END;

CREATE TRIGGER orcamento_itens_sem_delete BEFORE DELETE ON orcamento_itens
BEGIN
    SELECT RAISE(ABORT, 'item do orçamento não pode ser apagado');
END;

-- Pieces out on consignment or reserved by a quote: still in the balance, off
-- the shelf. One row per variation that has any.
CREATE VIEW estoque_fora AS
SELECT variacao_id,
       sum(em_condicional) + sum(reservado) AS quantidade,
       sum(em_condicional) AS em_condicional,
       sum(reservado) AS reservado
FROM (
    SELECT ci.variacao_id, ci.quantidade - ci.devolvida AS em_condicional, 0 AS reservado
    FROM condicional_itens ci
    JOIN condicionais c ON c.id = ci.condicional_id
    WHERE c.fechado_em IS NULL
    UNION ALL
    SELECT oi.variacao_id, 0, oi.quantidade
    FROM orcamento_itens oi
    JOIN orcamentos o ON o.id = oi.orcamento_id
    WHERE o.situacao = 'aberto' AND o.reservar = 1 AND o.validade >= date('now', 'localtime')
)
GROUP BY variacao_id
HAVING sum(em_condicional) + sum(reservado) > 0;

CREATE TABLE contas_pagar (
    id INTEGER PRIMARY KEY,
    descricao TEXT NOT NULL CHECK (length(trim(descricao)) BETWEEN 2 AND 80),
    fornecedor TEXT NOT NULL DEFAULT '' CHECK (length(fornecedor) <= 80),
    vencimento TEXT NOT NULL CHECK (date(vencimento) IS vencimento),
    valor INTEGER NOT NULL CHECK (valor BETWEEN 1 AND 100000000),
    nota_compra_id INTEGER REFERENCES notas_compra (id),
    duplicata TEXT NOT NULL DEFAULT '' CHECK (length(duplicata) <= 60),
    criada_por TEXT NOT NULL,
    criada_em TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    paga_em TEXT,
    pago_por TEXT,
    forma TEXT CHECK (forma IS NULL OR forma IN ('caixa', 'fora')),
    sangria_id INTEGER UNIQUE REFERENCES caixa_movimentos (id),
    cancelada_em TEXT,
    cancelada_por TEXT,
    motivo TEXT NOT NULL DEFAULT '' CHECK (length(motivo) <= 120),
    CHECK ((paga_em IS NULL) = (pago_por IS NULL) AND (paga_em IS NULL) = (forma IS NULL)),
    CHECK (sangria_id IS NULL OR forma = 'caixa'),
    CHECK ((cancelada_em IS NULL) = (cancelada_por IS NULL)),
    CHECK (paga_em IS NULL OR cancelada_em IS NULL)
);

CREATE INDEX contas_pagar_abertas ON contas_pagar (vencimento) WHERE paga_em IS NULL AND cancelada_em IS NULL;
-- An invoice's instalment makes at most one live bill.
CREATE UNIQUE INDEX contas_pagar_duplicata ON contas_pagar (nota_compra_id, duplicata)
    WHERE nota_compra_id IS NOT NULL AND cancelada_em IS NULL;

CREATE TRIGGER contas_pagar_sem_delete BEFORE DELETE ON contas_pagar
BEGIN
    SELECT RAISE(ABORT, 'conta a pagar não pode ser apagada: cancele');
END;

-- An open bill only receives its payment or its cancellation.
CREATE TRIGGER contas_pagar_fecha_uma_vez BEFORE UPDATE ON contas_pagar
WHEN OLD.paga_em IS NOT NULL OR OLD.cancelada_em IS NOT NULL
     OR NEW.id IS NOT OLD.id OR NEW.descricao IS NOT OLD.descricao OR NEW.fornecedor IS NOT OLD.fornecedor
     OR NEW.vencimento IS NOT OLD.vencimento OR NEW.valor IS NOT OLD.valor
     OR NEW.nota_compra_id IS NOT OLD.nota_compra_id OR NEW.duplicata IS NOT OLD.duplicata
     OR NEW.criada_por IS NOT OLD.criada_por OR NEW.criada_em IS NOT OLD.criada_em
BEGIN
    SELECT RAISE(ABORT, 'conta a pagar já paga ou cancelada não muda');
END;
