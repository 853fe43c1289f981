-- Speed for large stores. Summing every movement at each read of a balance
-- took seconds per barcode on databases with millions of movements, so the
-- balance becomes a table kept by triggers, under the same name and columns,
-- filled here with the sums so far. Plus the indexes the big queries need.

DROP VIEW estoque_saldos;

CREATE TABLE estoque_saldos (
    variacao_id INTEGER PRIMARY KEY REFERENCES variacoes (id),
    saldo INTEGER NOT NULL DEFAULT 0
);

INSERT INTO estoque_saldos (variacao_id, saldo)
SELECT v.id, coalesce((SELECT sum(m.quantidade) FROM estoque_movimentos m WHERE m.variacao_id = v.id), 0)
FROM variacoes v;

CREATE TRIGGER variacoes_cria_saldo AFTER INSERT ON variacoes
BEGIN
    INSERT OR IGNORE INTO estoque_saldos (variacao_id, saldo) VALUES (NEW.id, 0);
END;

CREATE TRIGGER estoque_movimentos_soma_saldo AFTER INSERT ON estoque_movimentos
BEGIN
    INSERT OR IGNORE INTO estoque_saldos (variacao_id, saldo) VALUES (NEW.variacao_id, 0);
    UPDATE estoque_saldos SET saldo = saldo + NEW.quantidade WHERE variacao_id = NEW.variacao_id;
END;

CREATE TRIGGER estoque_saldos_sem_delete BEFORE DELETE ON estoque_saldos
BEGIN
    SELECT RAISE(ABORT, 'saldo de estoque não pode ser apagado');
END;

-- Lets the product list read its first rows in order straight from the index.
CREATE INDEX produtos_ordem ON produtos (ativo DESC, descricao COLLATE NOCASE);
CREATE INDEX caixa_movimentos_turno ON caixa_movimentos (turno_id);
CREATE INDEX vendas_cliente ON vendas (cliente_id) WHERE cliente_id IS NOT NULL;
CREATE INDEX venda_itens_variacao ON venda_itens (variacao_id);
CREATE INDEX venda_cancelamentos_turno ON venda_cancelamentos (turno_id);
CREATE INDEX crediario_pagamentos_turno ON crediario_pagamentos (turno_id);
CREATE INDEX crediario_pagamentos_quando ON crediario_pagamentos (quando);
CREATE INDEX trocas_turno ON trocas (turno_id);
CREATE INDEX vale_usos_vale ON vale_usos (vale_id);
