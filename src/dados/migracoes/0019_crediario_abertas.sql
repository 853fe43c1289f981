-- What a customer owes is read at the till: on each row of the customer
-- search and on every sale on credit. The open instalments were found by
-- walking every instalment the customer ever had and looking up a payment
-- for each, so a loyal customer's paid years made every read slower (about
-- 0.17 ms at 600 paid instalments, 3 ms at 6,000). Instalments, payments and
-- cancellations are never changed or deleted, so the set of open instalments
-- only loses members: it is kept here, filled when an instalment is written
-- and emptied by its payment or by its sale's cancellation, and the view
-- reads it by customer.

CREATE TABLE crediario_abertas (
    parcela_id INTEGER PRIMARY KEY REFERENCES crediario_parcelas (id),
    cliente_id INTEGER NOT NULL
);

CREATE INDEX crediario_abertas_cliente ON crediario_abertas (cliente_id);

INSERT INTO crediario_abertas (parcela_id, cliente_id)
SELECT p.id, p.cliente_id
FROM crediario_parcelas p
WHERE NOT EXISTS (SELECT 1 FROM crediario_pagamentos g WHERE g.parcela_id = p.id)
  AND NOT EXISTS (SELECT 1 FROM venda_cancelamentos c WHERE c.venda_id = p.venda_id);

CREATE TRIGGER crediario_abertas_nova AFTER INSERT ON crediario_parcelas
WHEN NOT EXISTS (SELECT 1 FROM crediario_pagamentos g WHERE g.parcela_id = NEW.id)
 AND NOT EXISTS (SELECT 1 FROM venda_cancelamentos c WHERE c.venda_id = NEW.venda_id)
BEGIN
    INSERT INTO crediario_abertas (parcela_id, cliente_id) VALUES (NEW.id, NEW.cliente_id);
END;

CREATE TRIGGER crediario_abertas_paga AFTER INSERT ON crediario_pagamentos
BEGIN
    DELETE FROM crediario_abertas WHERE parcela_id = NEW.parcela_id;
END;

CREATE TRIGGER crediario_abertas_venda_cancelada AFTER INSERT ON venda_cancelamentos
BEGIN
    DELETE FROM crediario_abertas
    WHERE parcela_id IN (SELECT id FROM crediario_parcelas WHERE venda_id = NEW.venda_id);
END;

-- The same columns in the same order; the customer comes from the open set,
-- so a read by customer goes through its index.
DROP VIEW crediario_em_aberto;

CREATE VIEW crediario_em_aberto AS
SELECT p.id, p.venda_id, a.cliente_id, p.numero, p.vencimento, p.valor, p.juros_mora
FROM crediario_abertas a
CROSS JOIN crediario_parcelas p ON p.id = a.parcela_id;
