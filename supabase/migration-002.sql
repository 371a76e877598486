-- Tessarine Box, server script 2: the game master's full table state and the
-- campaign journal, with their row rules. Needs script 1. Safe to run again.

create table if not exists public.campaign_secrets (
  campaign uuid primary key references public.campaigns (id) on delete cascade,
  state jsonb not null default '{}',
  updated_at timestamptz not null default now()
);

create table if not exists public.journal (
  id uuid primary key default gen_random_uuid(),
  campaign uuid not null references public.campaigns (id) on delete cascade,
  author uuid not null default auth.uid(),
  title text not null default '' check (char_length(title) <= 120),
  body text not null default '',
  visibility text not null default 'all' check (visibility in ('all', 'gm', 'me')),
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index if not exists journal_campaign_idx on public.journal (campaign, updated_at);

drop trigger if exists campaign_secrets_stamp on public.campaign_secrets;
create trigger campaign_secrets_stamp before insert or update on public.campaign_secrets
  for each row execute function private.stamp_row('', 'none');
drop trigger if exists journal_stamp on public.journal;
create trigger journal_stamp before insert or update on public.journal
  for each row execute function private.stamp_row('author', 'uuid');

alter table public.campaign_secrets enable row level security;
alter table public.journal enable row level security;

drop policy if exists campaign_secrets_gm on public.campaign_secrets;
create policy campaign_secrets_gm on public.campaign_secrets for all to authenticated
  using (private.is_gm(campaign)) with check (private.is_gm(campaign));

-- Entries: "all" for the table, "gm" for the author and the game master, "me" for the
-- author; the game master updates and deletes what he reads, a player his own entries.
create or replace function private.journal_readable(camp uuid, entry_author uuid, entry_visibility text)
returns boolean language sql stable security definer set search_path = '' as $$
  select private.is_member(camp)
     and (entry_visibility = 'all' or entry_author = auth.uid()
          or (entry_visibility = 'gm' and private.is_gm(camp)))
$$;

drop policy if exists journal_select on public.journal;
create policy journal_select on public.journal for select to authenticated
  using (private.journal_readable(campaign, author, visibility));
drop policy if exists journal_insert on public.journal;
create policy journal_insert on public.journal for insert to authenticated
  with check (author = auth.uid() and private.is_member(campaign));
drop policy if exists journal_update on public.journal;
create policy journal_update on public.journal for update to authenticated
  using (private.journal_readable(campaign, author, visibility) and (author = auth.uid() or private.is_gm(campaign)))
  with check (private.is_member(campaign));
drop policy if exists journal_delete on public.journal;
create policy journal_delete on public.journal for delete to authenticated
  using (private.journal_readable(campaign, author, visibility) and (author = auth.uid() or private.is_gm(campaign)));
