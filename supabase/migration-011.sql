-- Tessarine Box, server script 11: clearing the chat and the spectator's first moves.
-- The row rules let the game master delete only the lines he may read, so a whisper
-- between two players would outlive "Effacer la discussion": clear_chat deletes every
-- line of the caller's own campaign and answers how many went (0 for anyone else).
-- spectate also names the game master, whose moves a spectator applies from the start.
-- Needs scripts 1 and 6. Safe to run again.

create or replace function public.clear_chat(c uuid) returns integer
language plpgsql security definer set search_path = '' as $$
declare
  removed integer := 0;
begin
  if c is null or not private.is_gm(c) then
    return 0;
  end if;
  delete from public.messages m where m.campaign = c;
  get diagnostics removed = row_count;
  return removed;
end $$;
revoke execute on function public.clear_chat(uuid) from public, anon;
grant execute on function public.clear_chat(uuid) to authenticated;

-- A new column in the answer: the old function goes first.
drop function if exists public.spectate(text);
create function public.spectate(k text)
returns table (id uuid, name text, state jsonb, gm uuid)
language sql stable security definer set search_path = '' as $$
  select c.id, c.name, c.state, c.gm from public.campaigns c
  where k is not null and k <> '' and c.watch_key = k
$$;
grant execute on function public.spectate(text) to anon, authenticated;
