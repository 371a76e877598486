-- Tessarine Box, server script 12: live play with senders the database vouches for. The
-- realtime service does not tell who sent a broadcast, so on a campaign's channel only its
-- game master broadcasts directly; every other member's event goes through
-- send_campaign_event, which checks his membership, writes his user id into the payload
-- (field "by", whatever the page put there) and publishes it with the database broadcast.
-- A direct broadcast is thus the game master's, and any other event carries a sender the
-- database wrote. Members still receive (script 7) and track their presence.
-- Needs scripts 1 and 7. Safe to run again.

-- Replaces the rule of script 7 that let every member send.
drop policy if exists camp_channel_send on realtime.messages;
drop policy if exists camp_channel_presence on realtime.messages;
create policy camp_channel_presence on realtime.messages for insert to authenticated
  with check (realtime.messages.extension = 'presence'
              and private.is_member(private.channel_campaign(realtime.topic())));
drop policy if exists camp_channel_gm_broadcast on realtime.messages;
create policy camp_channel_gm_broadcast on realtime.messages for insert to authenticated
  with check (realtime.messages.extension = 'broadcast'
              and private.is_gm(private.channel_campaign(realtime.topic())));
-- The procedure publishes as its owner, the role running this script: its broadcasts pass
-- whether or not that role bypasses row rules on the platform.
drop policy if exists camp_channel_event_procedure on realtime.messages;
create policy camp_channel_event_procedure on realtime.messages for insert to current_user
  with check (realtime.messages.extension = 'broadcast'
              and private.channel_campaign(realtime.messages.topic) is not null);

-- The events a player sends, by their exact names: the game master's own events (the
-- table, the members list, the camera, clearing the chat) never pass here.
create or replace function public.send_campaign_event(campaign_id uuid, event text, payload jsonb)
returns void language plpgsql volatile security definer set search_path = '' as $$
declare
  MEMBER_EVENTS constant text[] := array['hello', 'mine', 'mv', 'door', 'stow', 'place', 'init',
                                         'chatdel', 'vfx', 'vfxadd', 'vfxdel', 'ping', 'journal'];
  -- The payload as JSON text; the realtime service refuses messages much above it.
  PAYLOAD_MAX constant int := 250000;
  SENDER_FIELD constant text := 'by';
begin
  if event is null or not (event = any (MEMBER_EVENTS)) then
    raise exception 'Unknown event' using errcode = '22023';
  end if;
  if jsonb_typeof(payload) is distinct from 'object' then
    raise exception 'The payload must be an object' using errcode = '22023';
  end if;
  if octet_length((payload - SENDER_FIELD)::text) > PAYLOAD_MAX then
    raise exception 'The event is too large' using errcode = '22001';
  end if;
  -- Anon (a spectator's key included) has no user id, and so no membership.
  if auth.uid() is null or not private.is_member(campaign_id) then
    raise exception 'Only the campaign''s members send its events' using errcode = '42501';
  end if;
  perform realtime.send(payload || jsonb_build_object(SENDER_FIELD, auth.uid()), event,
                        'camp:' || campaign_id, true);
end $$;
revoke execute on function public.send_campaign_event(uuid, text, jsonb) from public, anon;
grant execute on function public.send_campaign_event(uuid, text, jsonb) to authenticated;
