-- Supplier invoices brought into stock (each one once, its XML kept for the
-- accountant) and the memory of each supplier's codes.

CREATE TABLE notas_compra (
    id INTEGER PRIMARY KEY,
    chave TEXT NOT NULL UNIQUE CHECK (length(chave) = 44),
    numero INTEGER NOT NULL,
    serie INTEGER NOT NULL,
    emissao TEXT NOT NULL,
    fornecedor_cnpj TEXT NOT NULL CHECK (length(fornecedor_cnpj) BETWEEN 11 AND 14),
    fornecedor_nome TEXT NOT NULL CHECK (length(fornecedor_nome) <= 120),
    valor_total INTEGER NOT NULL CHECK (valor_total >= 0),
    xml TEXT NOT NULL CHECK (length(xml) <= 3145728),
    usuario TEXT NOT NULL,
    quando TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
) STRICT;

CREATE TRIGGER notas_compra_sem_delete BEFORE DELETE ON notas_compra
BEGIN
    SELECT RAISE(ABORT, 'nota de compra lançada não pode ser apagada: lance um ajuste de estoque');
END;

CREATE TRIGGER notas_compra_sem_update BEFORE UPDATE ON notas_compra
BEGIN
    SELECT RAISE(ABORT, 'nota de compra lançada não pode ser alterada');
END;

-- A link is replaced when the user links the code again: no trigger.
CREATE TABLE fornecedor_codigos (
    fornecedor_cnpj TEXT NOT NULL,
    codigo_fornecedor TEXT NOT NULL CHECK (length(codigo_fornecedor) BETWEEN 1 AND 60),
    variacao_id INTEGER NOT NULL REFERENCES variacoes (id),
    fator INTEGER NOT NULL CHECK (fator BETWEEN 1 AND 10000),
    atualizado_em TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    PRIMARY KEY (fornecedor_cnpj, codigo_fornecedor)
) STRICT;
