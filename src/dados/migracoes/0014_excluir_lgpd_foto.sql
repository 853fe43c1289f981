-- Deleting a record entered by mistake, removing a customer's personal data
-- on request, early settlement of store credit, the store's exchange policy
-- and product photos.

-- The marker that opens the delete triggers for one record. The application
-- checks that the record has no history, then inserts the marker, deletes the
-- record with its dependants and deletes the marker, in one transaction.
CREATE TABLE exclusoes_em_curso (
    tabela TEXT NOT NULL CHECK (tabela IN ('produtos', 'categorias', 'clientes', 'vendedores')),
    registro_id INTEGER NOT NULL,
    PRIMARY KEY (tabela, registro_id)
) STRICT;

DROP TRIGGER categorias_sem_delete;
-- A factory category never leaves, marker or not.
CREATE TRIGGER categorias_sem_delete BEFORE DELETE ON categorias
WHEN OLD.de_fabrica = 1
     OR NOT EXISTS (SELECT 1 FROM exclusoes_em_curso WHERE tabela = 'categorias' AND registro_id = OLD.id)
BEGIN
    SELECT RAISE(ABORT, 'categoria não pode ser apagada: desative');
END;

DROP TRIGGER produtos_sem_delete;
CREATE TRIGGER produtos_sem_delete BEFORE DELETE ON produtos
WHEN NOT EXISTS (SELECT 1 FROM exclusoes_em_curso WHERE tabela = 'produtos' AND registro_id = OLD.id)
BEGIN
    SELECT RAISE(ABORT, 'produto não pode ser apagado: desative');
END;

DROP TRIGGER variacoes_sem_delete;
CREATE TRIGGER variacoes_sem_delete BEFORE DELETE ON variacoes
WHEN NOT EXISTS (SELECT 1 FROM exclusoes_em_curso WHERE tabela = 'produtos' AND registro_id = OLD.produto_id)
BEGIN
    SELECT RAISE(ABORT, 'variação não pode ser apagada: desative');
END;

-- Only the initial stock of a product deleted by mistake leaves with it;
-- entries, adjustments, sales and exchanges are history.
DROP TRIGGER estoque_movimentos_sem_delete;
CREATE TRIGGER estoque_movimentos_sem_delete BEFORE DELETE ON estoque_movimentos
WHEN OLD.tipo <> 'inicial'
     OR NOT EXISTS (SELECT 1 FROM variacoes v
                    JOIN exclusoes_em_curso e ON e.tabela = 'produtos' AND e.registro_id = v.produto_id
                    WHERE v.id = OLD.variacao_id)
BEGIN
    SELECT RAISE(ABORT, 'movimento de estoque não pode ser apagado: lance um ajuste');
END;

DROP TRIGGER estoque_saldos_sem_delete;
CREATE TRIGGER estoque_saldos_sem_delete BEFORE DELETE ON estoque_saldos
WHEN NOT EXISTS (SELECT 1 FROM variacoes v
                 JOIN exclusoes_em_curso e ON e.tabela = 'produtos' AND e.registro_id = v.produto_id
                 WHERE v.id = OLD.variacao_id)
BEGIN
    SELECT RAISE(ABORT, 'saldo de estoque não pode ser apagado');
END;

DROP TRIGGER vendedores_sem_delete;
CREATE TRIGGER vendedores_sem_delete BEFORE DELETE ON vendedores
WHEN NOT EXISTS (SELECT 1 FROM exclusoes_em_curso WHERE tabela = 'vendedores' AND registro_id = OLD.id)
BEGIN
    SELECT RAISE(ABORT, 'vendedor não pode ser apagado: desative');
END;

DROP TRIGGER clientes_sem_delete;
CREATE TRIGGER clientes_sem_delete BEFORE DELETE ON clientes
WHEN NOT EXISTS (SELECT 1 FROM exclusoes_em_curso WHERE tabela = 'clientes' AND registro_id = OLD.id)
BEGIN
    SELECT RAISE(ABORT, 'cliente não pode ser apagado: desative');
END;

-- Removal of personal data: the record stays so its sales keep their link,
-- rewritten once and frozen afterwards. Its CPF becomes "R" and the id in 10
-- digits, never a real CPF, so the real one is free for a new record.
ALTER TABLE clientes ADD COLUMN removido_em TEXT;
ALTER TABLE clientes ADD COLUMN removido_por TEXT;

DROP TRIGGER clientes_cpf_fixo;
CREATE TRIGGER clientes_cpf_fixo BEFORE UPDATE OF cpf ON clientes
WHEN NOT (OLD.removido_em IS NULL AND NEW.removido_em IS NOT NULL AND NEW.removido_por IS NOT NULL
          AND NEW.cpf IS printf('R%010d', OLD.id))
BEGIN
    SELECT RAISE(ABORT, 'o CPF do cliente não muda: cadastre outro cliente');
END;

CREATE TRIGGER clientes_removido_fixo BEFORE UPDATE ON clientes
WHEN OLD.removido_em IS NOT NULL
BEGIN
    SELECT RAISE(ABORT, 'cadastro removido a pedido do cliente (LGPD) não pode ser alterado');
END;

-- Early settlement: what entered the till is total - desconto.
ALTER TABLE crediario_pagamentos ADD COLUMN desconto INTEGER NOT NULL DEFAULT 0
    CHECK (desconto >= 0 AND desconto < valor);
ALTER TABLE crediario_pagamentos ADD COLUMN desconto_autorizado_por TEXT;

ALTER TABLE loja ADD COLUMN politica_troca TEXT NOT NULL DEFAULT '' CHECK (length(politica_troca) <= 300);

-- Kept apart so that the product list never loads images.
CREATE TABLE produto_fotos (
    produto_id INTEGER PRIMARY KEY REFERENCES produtos (id),
    jpeg BLOB NOT NULL CHECK (length(jpeg) BETWEEN 100 AND 204800 AND substr(hex(jpeg), 1, 6) = 'FFD8FF'),
    atualizado_em TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
) STRICT;
