-- The pieces out are read on every barcode scan and for every row of the
-- product list. The consignment side walked every item ever lent and looked
-- up its loan, so each read grew with the shop's whole consignment history
-- (about 1 ms per scan at 10,000 items, 9 ms at 50,000). The same view now
-- starts from the open loans, through their partial index, and reads only
-- their items: the same rows, in time that follows what is out today.

DROP VIEW estoque_fora;

CREATE VIEW estoque_fora AS
SELECT variacao_id,
       sum(em_condicional) + sum(reservado) AS quantidade,
       sum(em_condicional) AS em_condicional,
       sum(reservado) AS reservado
FROM (
    SELECT ci.variacao_id, ci.quantidade - ci.devolvida AS em_condicional, 0 AS reservado
    FROM condicionais c
    CROSS JOIN condicional_itens ci ON ci.condicional_id = c.id
    WHERE c.fechado_em IS NULL
    UNION ALL
    SELECT oi.variacao_id, 0, oi.quantidade
    FROM orcamento_itens oi
    JOIN orcamentos o ON o.id = oi.orcamento_id
    WHERE o.situacao = 'aberto' AND o.reservar = 1 AND o.validade >= date('now', 'localtime')
)
GROUP BY variacao_id
HAVING sum(em_condicional) + sum(reservado) > 0;
