-- The period report lists the unsold products in stock with the date of each
-- one's last sale. That date was found by walking every line the product ever
-- sold and looking up each line's sale, so a shop's history slowed the
-- month's report (about 0.11 s at 100,000 sales, 0.38 s at 1,000,000). Sales
-- and their lines are never changed or deleted, so each variation's latest
-- sale only moves forward: it is kept here as lines are written, and a
-- product's last sale is the latest of its variations'. Cancelled sales
-- count, as they did.

CREATE TABLE variacao_ultima_venda (
    variacao_id INTEGER PRIMARY KEY REFERENCES variacoes (id),
    quando TEXT NOT NULL
);

INSERT INTO variacao_ultima_venda (variacao_id, quando)
SELECT i.variacao_id, MAX(v.criada_em)
FROM venda_itens i JOIN vendas v ON v.id = i.venda_id
GROUP BY i.variacao_id;

CREATE TRIGGER venda_itens_ultima_venda AFTER INSERT ON venda_itens
BEGIN
    INSERT INTO variacao_ultima_venda (variacao_id, quando)
    SELECT NEW.variacao_id, v.criada_em FROM vendas v WHERE v.id = NEW.venda_id
    ON CONFLICT (variacao_id) DO UPDATE SET quando = excluded.quando WHERE excluded.quando > quando;
END;
