-- Tessarine Box, server script 13: the spectator's chat names each line's author. A line
-- naming a character shows as that character only when its author owns it or is the game
-- master, else under the author's own name: the spectator's page needs both to tell.
-- Needs scripts 1 and 6. Safe to run again.

-- A new column in the answer: the old function goes first.
drop function if exists public.spectate_messages(text);
create function public.spectate_messages(k text)
returns table (id bigint, data jsonb, created_at timestamptz, author uuid, author_name text)
language sql stable security definer set search_path = '' as $$
  select m.id, m.data, m.created_at, m.author, p.name
  from public.campaigns c join public.messages m on m.campaign = c.id
  left join public.profiles p on p.id = m.author
  where k is not null and k <> '' and c.watch_key = k and m.to_users is null
  order by m.id desc
  limit 150
$$;
grant execute on function public.spectate_messages(text) to anon, authenticated;
