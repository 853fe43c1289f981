-- The cost of each piece at the moment it was sold, so margins stay right
-- after the catalogue's costs change (NULL for sales made before this), and
-- indexes for the reports by due date and by exchange date.
ALTER TABLE venda_itens ADD COLUMN custo_unitario INTEGER
    CHECK (custo_unitario IS NULL OR custo_unitario >= 0);

CREATE INDEX crediario_parcelas_vencimento ON crediario_parcelas (vencimento);
CREATE INDEX trocas_criada_em ON trocas (criada_em);
