-- Customers, store credit (crediário) and exchanges with their vouchers; the
-- sale's customer, the item's warranty, and the payment forms crediário and
-- vale-troca.

CREATE TABLE clientes (
    id INTEGER PRIMARY KEY,
    nome TEXT NOT NULL CHECK (length(trim(nome)) BETWEEN 2 AND 80),
    cpf TEXT NOT NULL UNIQUE CHECK (length(cpf) = 11),
    telefone TEXT NOT NULL DEFAULT '' CHECK (length(telefone) IN (0, 10, 11)),
    endereco TEXT NOT NULL DEFAULT '' CHECK (length(endereco) <= 120),
    limite INTEGER NOT NULL DEFAULT 0 CHECK (limite BETWEEN 0 AND 10000000),
    ativo INTEGER NOT NULL DEFAULT 1 CHECK (ativo IN (0, 1)),
    criado_em TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);

CREATE TRIGGER clientes_sem_delete BEFORE DELETE ON clientes
BEGIN
    SELECT RAISE(ABORT, 'cliente não pode ser apagado: desative');
END;

CREATE TRIGGER clientes_cpf_fixo BEFORE UPDATE OF cpf ON clientes
BEGIN
    SELECT RAISE(ABORT, 'o CPF do cliente não muda: cadastre outro cliente');
END;

CREATE TABLE crediario_regras (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    juros_mora INTEGER NOT NULL CHECK (juros_mora BETWEEN 0 AND 100),
    tolerancia_dias INTEGER NOT NULL CHECK (tolerancia_dias BETWEEN 0 AND 60),
    parcelas_max INTEGER NOT NULL CHECK (parcelas_max BETWEEN 1 AND 12)
);

INSERT INTO crediario_regras (id, juros_mora, tolerancia_dias, parcelas_max) VALUES (1, 100, 0, 10);

CREATE TABLE crediario_parcelas (
    id INTEGER PRIMARY KEY,
    venda_id INTEGER NOT NULL REFERENCES vendas (id),
    cliente_id INTEGER NOT NULL REFERENCES clientes (id),
    numero INTEGER NOT NULL CHECK (numero BETWEEN 1 AND 12),
    vencimento TEXT NOT NULL CHECK (length(vencimento) = 10),
    valor INTEGER NOT NULL CHECK (valor > 0),
    juros_mora INTEGER NOT NULL CHECK (juros_mora BETWEEN 0 AND 100),
    UNIQUE (venda_id, numero)
);

CREATE INDEX crediario_parcelas_cliente ON crediario_parcelas (cliente_id);

CREATE TRIGGER crediario_parcelas_sem_update BEFORE UPDATE ON crediario_parcelas
BEGIN
    SELECT RAISE(ABORT, 'parcela não pode ser alterada');
END;

CREATE TRIGGER crediario_parcelas_sem_delete BEFORE DELETE ON crediario_parcelas
BEGIN
    SELECT RAISE(ABORT, 'parcela não pode ser apagada');
END;

CREATE TABLE crediario_pagamentos (
    parcela_id INTEGER PRIMARY KEY REFERENCES crediario_parcelas (id),
    turno_id INTEGER NOT NULL REFERENCES turnos (id),
    forma TEXT NOT NULL CHECK (forma IN ('dinheiro', 'pix', 'debito', 'credito')),
    valor INTEGER NOT NULL CHECK (valor > 0),
    multa INTEGER NOT NULL CHECK (multa >= 0 AND multa * 50 <= valor),
    juros INTEGER NOT NULL CHECK (juros >= 0),
    total INTEGER NOT NULL CHECK (total = valor + multa + juros),
    usuario TEXT NOT NULL,
    quando TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);

CREATE TRIGGER crediario_pagamentos_sem_update BEFORE UPDATE ON crediario_pagamentos
BEGIN
    SELECT RAISE(ABORT, 'pagamento de parcela não pode ser alterado');
END;

CREATE TRIGGER crediario_pagamentos_sem_delete BEFORE DELETE ON crediario_pagamentos
BEGIN
    SELECT RAISE(ABORT, 'pagamento de parcela não pode ser apagado');
END;

CREATE VIEW crediario_em_aberto AS
SELECT p.*
FROM crediario_parcelas p
WHERE NOT EXISTS (SELECT 1 FROM crediario_pagamentos g WHERE g.parcela_id = p.id)
  AND NOT EXISTS (SELECT 1 FROM venda_cancelamentos c WHERE c.venda_id = p.venda_id);

CREATE TABLE vales_troca (
    id INTEGER PRIMARY KEY,
    codigo TEXT NOT NULL UNIQUE CHECK (length(codigo) = 10 AND codigo LIKE 'VT%'),
    valor INTEGER NOT NULL CHECK (valor > 0),
    criado_em TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);

CREATE TRIGGER vales_troca_sem_update BEFORE UPDATE ON vales_troca
BEGIN
    SELECT RAISE(ABORT, 'vale-troca não pode ser alterado');
END;

CREATE TRIGGER vales_troca_sem_delete BEFORE DELETE ON vales_troca
BEGIN
    SELECT RAISE(ABORT, 'vale-troca não pode ser apagado');
END;

CREATE TABLE trocas (
    id INTEGER PRIMARY KEY,
    venda_id INTEGER NOT NULL REFERENCES vendas (id),
    turno_id INTEGER REFERENCES turnos (id),
    operador TEXT NOT NULL,
    motivo TEXT NOT NULL CHECK (motivo IN ('tamanho_ou_cor', 'defeito', 'nao_gostou', 'outro')),
    observacao TEXT NOT NULL DEFAULT '' CHECK (length(observacao) <= 200),
    volta_estoque INTEGER NOT NULL CHECK (volta_estoque IN (0, 1)),
    valor INTEGER NOT NULL CHECK (valor > 0),
    vendedor_id INTEGER REFERENCES vendedores (id),
    comissao_estornada INTEGER NOT NULL DEFAULT 0 CHECK (comissao_estornada >= 0),
    vale_id INTEGER NOT NULL UNIQUE REFERENCES vales_troca (id),
    criada_em TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);

CREATE INDEX trocas_venda ON trocas (venda_id);

CREATE TRIGGER trocas_sem_update BEFORE UPDATE ON trocas
BEGIN
    SELECT RAISE(ABORT, 'troca não pode ser alterada');
END;

CREATE TRIGGER trocas_sem_delete BEFORE DELETE ON trocas
BEGIN
    SELECT RAISE(ABORT, 'troca não pode ser apagada');
END;

-- item_numero is the sale item's numero; it has no foreign key of its own.
CREATE TABLE troca_itens (
    troca_id INTEGER NOT NULL REFERENCES trocas (id),
    item_numero INTEGER NOT NULL,
    variacao_id INTEGER NOT NULL REFERENCES variacoes (id),
    quantidade INTEGER NOT NULL CHECK (quantidade BETWEEN 1 AND 999),
    PRIMARY KEY (troca_id, item_numero)
);

CREATE TRIGGER troca_itens_sem_update BEFORE UPDATE ON troca_itens
BEGIN
    SELECT RAISE(ABORT, 'item de troca não pode ser alterado');
END;

CREATE TRIGGER troca_itens_sem_delete BEFORE DELETE ON troca_itens
BEGIN
    SELECT RAISE(ABORT, 'item de troca não pode ser apagado');
END;

-- The last guard behind the application's own check: never more pieces back
-- than the item sold, over every exchange of the same sale.
CREATE TRIGGER troca_itens_ate_o_vendido BEFORE INSERT ON troca_itens
WHEN NEW.quantidade
     + coalesce((SELECT sum(ti.quantidade)
                 FROM troca_itens ti JOIN trocas t ON t.id = ti.troca_id
                 WHERE t.venda_id = (SELECT venda_id FROM trocas WHERE id = NEW.troca_id)
                   AND ti.item_numero = NEW.item_numero), 0)
     > coalesce((SELECT vi.quantidade FROM venda_itens vi
                 WHERE vi.venda_id = (SELECT venda_id FROM trocas WHERE id = NEW.troca_id)
                   AND vi.numero = NEW.item_numero AND vi.variacao_id = NEW.variacao_id), 0)
BEGIN
    SELECT RAISE(ABORT, 'troca acima do vendido');
END;

CREATE TABLE vale_usos (
    id INTEGER PRIMARY KEY,
    vale_id INTEGER NOT NULL REFERENCES vales_troca (id),
    venda_id INTEGER NOT NULL UNIQUE REFERENCES vendas (id),
    valor INTEGER NOT NULL CHECK (valor > 0)
);

CREATE TRIGGER vale_usos_sem_update BEFORE UPDATE ON vale_usos
BEGIN
    SELECT RAISE(ABORT, 'uso de vale-troca não pode ser alterado');
END;

CREATE TRIGGER vale_usos_sem_delete BEFORE DELETE ON vale_usos
BEGIN
    SELECT RAISE(ABORT, 'uso de vale-troca não pode ser apagado');
END;

-- A cancelled sale gives its voucher use back without touching any row.
CREATE VIEW vales_saldo AS
SELECT v.id AS vale_id, v.codigo, v.valor,
       v.valor - coalesce((SELECT sum(u.valor) FROM vale_usos u
                           WHERE u.vale_id = v.id
                             AND NOT EXISTS (SELECT 1 FROM venda_cancelamentos c
                                             WHERE c.venda_id = u.venda_id)), 0) AS saldo
FROM vales_troca v;

CREATE TRIGGER vale_usos_ate_o_saldo BEFORE INSERT ON vale_usos
WHEN NEW.valor > coalesce((SELECT saldo FROM vales_saldo WHERE vale_id = NEW.vale_id), 0)
BEGIN
    SELECT RAISE(ABORT, 'saldo do vale-troca insuficiente');
END;

ALTER TABLE vendas ADD COLUMN cliente_id INTEGER REFERENCES clientes (id);

ALTER TABLE venda_itens ADD COLUMN garantia_meses INTEGER
    CHECK (garantia_meses IS NULL OR garantia_meses BETWEEN 1 AND 60);

-- A CHECK only changes by rebuilding the table; the view that reads it goes
-- and comes back unchanged.
DROP VIEW vendas_dinheiro;

CREATE TABLE venda_pagamentos_nova (
    venda_id INTEGER NOT NULL REFERENCES vendas (id),
    numero INTEGER NOT NULL CHECK (numero >= 1),
    forma TEXT NOT NULL CHECK (forma IN ('dinheiro', 'pix', 'debito', 'credito', 'crediario', 'vale_troca')),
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
