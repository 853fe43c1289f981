-- Cloud copies of the backups: the owner's consent and the last upload.
ALTER TABLE backup_config ADD COLUMN nuvem_ativa INTEGER NOT NULL DEFAULT 0 CHECK (nuvem_ativa IN (0, 1));
ALTER TABLE backup_config ADD COLUMN nuvem_texto TEXT CHECK (nuvem_texto IS NULL OR length(nuvem_texto) <= 20);
ALTER TABLE backup_config ADD COLUMN nuvem_por TEXT;
ALTER TABLE backup_config ADD COLUMN nuvem_em TEXT;
ALTER TABLE backup_config ADD COLUMN nuvem_ultimo_envio_em TEXT;
ALTER TABLE backup_config ADD COLUMN nuvem_ultimo_erro TEXT
    CHECK (nuvem_ultimo_erro IS NULL OR length(nuvem_ultimo_erro) <= 400);
