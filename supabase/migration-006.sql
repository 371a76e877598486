-- Tessarine Box, server script 6: the spectator link. A campaign's watch key lets
-- anyone without an account read its published state and public chat lines.
-- Needs script 1. Safe to run again.

alter table public.campaigns add column if not exists watch_key text;
create unique index if not exists campaigns_watch_key_key on public.campaigns (watch_key);

-- Script 11 adds a column to the answer: a second run of this script puts the old one back.
drop function if exists public.spectate(text);
create function public.spectate(k text)
returns table (id uuid, name text, state jsonb)
language sql stable security definer set search_path = '' as $$
  select c.id, c.name, c.state from public.campaigns c
  where k is not null and k <> '' and c.watch_key = k
$$;

-- Script 13 adds columns to this answer too: a second run puts the old one back until it runs again.
drop function if exists public.spectate_messages(text);
create function public.spectate_messages(k text)
returns table (id bigint, data jsonb, created_at timestamptz)
language sql stable security definer set search_path = '' as $$
  select m.id, m.data, m.created_at
  from public.campaigns c join public.messages m on m.campaign = c.id
  where k is not null and k <> '' and c.watch_key = k and m.to_users is null
  order by m.id desc
  limit 150
$$;

grant execute on function public.spectate(text) to anon, authenticated;
grant execute on function public.spectate_messages(text) to anon, authenticated;
