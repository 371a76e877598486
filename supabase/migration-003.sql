-- Tessarine Box, server script 3: the players' own tokens and their change feed.
-- Needs script 1. Safe to run again.

create table if not exists public.player_tokens (
  campaign uuid not null references public.campaigns (id) on delete cascade,
  token_id integer not null,
  owner uuid not null default auth.uid(),
  data jsonb not null default '{}',
  updated_at timestamptz not null default now(),
  primary key (campaign, token_id)
);

drop trigger if exists player_tokens_stamp on public.player_tokens;
create trigger player_tokens_stamp before insert or update on public.player_tokens
  for each row execute function private.stamp_row('owner', 'none');

alter table public.player_tokens enable row level security;

drop policy if exists player_tokens_select on public.player_tokens;
create policy player_tokens_select on public.player_tokens for select to authenticated
  using (owner = auth.uid() or private.is_gm(campaign));
drop policy if exists player_tokens_insert on public.player_tokens;
create policy player_tokens_insert on public.player_tokens for insert to authenticated
  with check (owner = auth.uid() and private.is_member(campaign));
drop policy if exists player_tokens_update on public.player_tokens;
create policy player_tokens_update on public.player_tokens for update to authenticated
  using (owner = auth.uid() and private.is_member(campaign))
  with check (owner = auth.uid() and private.is_member(campaign));
drop policy if exists player_tokens_delete on public.player_tokens;
create policy player_tokens_delete on public.player_tokens for delete to authenticated
  using (private.is_gm(campaign));

do $$
begin
  if not exists (select 1 from pg_publication_tables
                 where pubname = 'supabase_realtime' and schemaname = 'public' and tablename = 'player_tokens') then
    alter publication supabase_realtime add table public.player_tokens;
  end if;
end $$;
