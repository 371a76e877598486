-- Tessarine Box, server script 5: each user's personal library of characters and
-- maps. Needs script 1. Safe to run again.

create table if not exists public.library (
  id uuid primary key default gen_random_uuid(),
  owner uuid not null default auth.uid() references auth.users (id) on delete cascade,
  kind text not null check (kind in ('char', 'map')),
  name text not null default '',
  data jsonb not null default '{}',
  created_at timestamptz not null default now()
);
create index if not exists library_owner_idx on public.library (owner, created_at);

drop trigger if exists library_stamp on public.library;
create trigger library_stamp before insert or update on public.library
  for each row execute function private.stamp_row('owner', 'uuid');

alter table public.library enable row level security;

drop policy if exists library_own on public.library;
create policy library_own on public.library for all to authenticated
  using (owner = auth.uid()) with check (owner = auth.uid());
