-- The period report's stock without sales walks the catalogue product by
-- product, in the products' own order; this index hands it each product's
-- active variations without reading their rows.
CREATE INDEX variacoes_produto_ativa ON variacoes (produto_id, ativa);
