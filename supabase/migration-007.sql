-- Tessarine Box, server script 7: realtime channel authorization. Only members of a
-- campaign may join, listen to or send on its channel "camp:<campaign id>".
-- Needs script 1. Safe to run again.

create or replace function private.channel_campaign(topic text) returns uuid
language sql immutable set search_path = '' as $$
  select case when topic ~ '^(realtime:)?camp:[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
              then regexp_replace(topic, '^(realtime:)?camp:', '')::uuid end
$$;

drop policy if exists camp_channel_receive on realtime.messages;
create policy camp_channel_receive on realtime.messages for select to authenticated
  using (private.is_member(private.channel_campaign(realtime.topic())));
drop policy if exists camp_channel_send on realtime.messages;
create policy camp_channel_send on realtime.messages for insert to authenticated
  with check (private.is_member(private.channel_campaign(realtime.topic())));
