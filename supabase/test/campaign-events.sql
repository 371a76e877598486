-- The procedure send_campaign_event: who may publish through it, what it refuses, and what
-- reaches the channel (the rows of realtime.messages that the database broadcast wrote).
insert into auth.users (id, email, raw_user_meta_data)
select gen_random_uuid(), who || '@events.test', jsonb_build_object('name', initcap(who))
from unnest(array['gm', 'player', 'neighbour', 'outsider']) who;
insert into t.ids select split_part(email, '@', 1), id::text from auth.users where email like '%@events.test';

select t.keep('camp', 'gm', $q$insert into campaigns (name) values ('Les Brumes') returning id$q$);
select t.keep('code', 'postgres', 'select invite from campaigns where id = {camp}');
select t.keep('other', 'neighbour', $q$insert into campaigns (name) values ('À côté') returning id$q$);
select t.check('joins', 'player', 'select 1 where join_campaign({code}) = {camp}::text', 'n=1');
select t.check('a spectator link', 'gm', $q$update campaigns set watch_key = 'regarde' where id = {camp}$q$, 'n=1');

-- The statement sending one event; camp is a placeholder ({camp}) or a quoted literal.
create function t.send(camp text, event text, payload text) returns text language sql as $$
  select format('select public.send_campaign_event(%s, %L, %L::jsonb)', camp, event, payload)
$$;
-- What the channel of a campaign received, in order.
create function t.published(camp text) returns table (event text, payload jsonb) language sql as $$
  select event, payload from realtime.messages
  where topic = 'camp:' || camp and extension = 'broadcast' and private order by id
$$;

-- Published: the sender written by the database, whatever the payload claimed.
select t.check('a move', 'player', t.send('{camp}', 'mv', '{"id": 1, "x": 2, "y": 3}'), 'n=1');
select t.check('a payload naming another sender', 'player', t.send('{camp}', 'mine', '{"u": "x", "by": "someone-else", "tokens": []}'), 'n=1');
select t.check('the game master may use it too', 'gm', t.send('{camp}', 'ping', '{}'), 'n=1');
select t.check('the channel got them stamped, on the campaign''s private topic', 'postgres',
  $q$select 1 from (select array_agg(event || ' ' || payload::text) a from t.published({camp})) p
     where a = array['mv ' || jsonb_build_object('id', 1, 'x', 2, 'y', 3, 'by', {player})::text,
                     'mine ' || jsonb_build_object('u', 'x', 'tokens', '[]'::jsonb, 'by', {player})::text,
                     'ping ' || jsonb_build_object('by', {gm})::text]$q$, 'n=1');

-- Refused: who may not send, on which campaign.
select t.check('a signed-in non-member', 'outsider', t.send('{camp}', 'mv', '{"id": 1}'), 'err:42501');
select t.check('anon, though the campaign has a spectator link', 'anon', t.send('{camp}', 'ping', '{}'), 'err:42501');
select t.check('a member of another campaign', 'neighbour', t.send('{camp}', 'mv', '{"id": 1}'), 'err:42501');
select t.check('a member, to another campaign', 'player', t.send('{other}', 'mv', '{"id": 1}'), 'err:42501');
select t.check('a campaign that does not exist', 'player', t.send(quote_literal(gen_random_uuid()::text), 'mv', '{"id": 1}'), 'err:42501');

-- Refused: forged names, payloads that are no object, and sizes.
select t.check('the game master''s ' || name, 'player', t.send('{camp}', name, '{"s": "{}"}'), 'err:22023')
from unnest(array['state', 'stateFor', 'delta', 'refetch', 'members', 'cam', 'chatclear']) name;
select t.check('the forged name ' || quote_literal(name), who, t.send('{camp}', name, '{}'), 'err:22023')
from unnest(array['STATE', 'Mv', 'mv ', '', 'roll', 'phx_join', 'presence']) name, unnest(array['player', 'gm']) who;
select t.check('no event name', 'player', 'select public.send_campaign_event({camp}, null, ''{}'')', 'err:22023');
select t.check('a payload of kind ' || kind, 'player', t.send('{camp}', 'mv', payload), 'err:22023')
from (values ('array', '[1]'), ('text', '"x"'), ('number', '1'), ('null', 'null')) v(kind, payload);
select t.check('no payload', 'player', 'select public.send_campaign_event({camp}, ''mv'', null)', 'err:22023');
-- {"s": "…"} is 9 characters beside the text.
select t.check('a payload at the size cap', 'player',
  format('select public.send_campaign_event({camp}, ''journal'', jsonb_build_object(''s'', repeat(''x'', %s)))', 250000 - 9), 'n=1');
select t.check('a payload one byte above it', 'player',
  format('select public.send_campaign_event({camp}, ''journal'', jsonb_build_object(''s'', repeat(''x'', %s)))', 250000 - 8), 'err:22001');
select t.check('the stamp does not count against the cap', 'player',
  format('select public.send_campaign_event({camp}, ''journal'', jsonb_build_object(''s'', repeat(''x'', %s), ''by'', repeat(''y'', 100)))', 250000 - 9), 'n=1');

select t.check('nothing refused reached a channel', 'postgres',
  $q$select 1 from realtime.messages where extension = 'broadcast' and topic in ('camp:' || {camp}, 'camp:' || {other})$q$, 'n=5');
select t.check('a removed player no longer sends', 'gm', 'delete from members where campaign = {camp} and user_id = {player}', 'n=1');
select t.check('after his removal', 'player', t.send('{camp}', 'mv', '{"id": 1}'), 'err:42501');
select t.check('the procedure cannot be called without a session', 'postgres',
  $q$select 1 from information_schema.routine_privileges where routine_name = 'send_campaign_event' and grantee in ('anon', 'PUBLIC')$q$, 'n=0');
