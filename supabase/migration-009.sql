-- Tessarine Box, server script 9: a player who leaves a campaign (or is removed)
-- no longer reads his tokens there. Needs script 3. Safe to run again.

drop policy if exists player_tokens_select on public.player_tokens;
create policy player_tokens_select on public.player_tokens for select to authenticated
  using ((owner = auth.uid() and private.is_member(campaign)) or private.is_gm(campaign));
