-- Tessarine Box, server script 8: deleting chat lines. The author deletes his own
-- lines, the game master any line of his campaign. Needs script 1. Safe to run again.

drop policy if exists messages_delete on public.messages;
create policy messages_delete on public.messages for delete to authenticated
  using ((author = auth.uid() and private.is_member(campaign)) or private.is_gm(campaign));
