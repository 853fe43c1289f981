-- Who authorised an exchange made by an operador or fiscal, and the database's
-- own refusal of an exchange of a cancelled sale, so that an exchange and a
-- cancellation running at the same moment cannot both succeed.
ALTER TABLE trocas ADD COLUMN autorizado_por TEXT;

CREATE TRIGGER trocas_sem_venda_cancelada BEFORE INSERT ON trocas
WHEN EXISTS (SELECT 1 FROM venda_cancelamentos WHERE venda_id = NEW.venda_id)
BEGIN
    SELECT RAISE(ABORT, 'venda cancelada não aceita troca');
END;
