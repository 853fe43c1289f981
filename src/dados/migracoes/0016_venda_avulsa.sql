-- Loose lines typed at the till with no registered product: they count in the
-- sale's total and never touch stock.
CREATE TABLE venda_avulsos (
    venda_id INTEGER NOT NULL REFERENCES vendas (id),
    numero INTEGER NOT NULL CHECK (numero BETWEEN 1 AND 20),
    descricao TEXT NOT NULL CHECK (length(trim(descricao)) BETWEEN 2 AND 60),
    valor INTEGER NOT NULL CHECK (valor BETWEEN 1 AND 5000000),
    PRIMARY KEY (venda_id, numero)
);

CREATE TRIGGER venda_avulsos_sem_update BEFORE UPDATE ON venda_avulsos
BEGIN
    SELECT RAISE(ABORT, 'linha avulsa da venda não pode ser alterada');
END;

CREATE TRIGGER venda_avulsos_sem_delete BEFORE DELETE ON venda_avulsos
BEGIN
    SELECT RAISE(ABORT, 'linha avulsa da venda não pode ser apagada');
END;
