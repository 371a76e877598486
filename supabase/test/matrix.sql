-- Role matrix of the server scripts. Each check runs one statement as one of the
-- users below (or as anon, or as postgres for looking behind the row rules) and
-- compares the number of rows it returned or touched, or the error code it raised.
-- Placeholders {name} stand for the ids kept in t.ids.
insert into auth.users (id, email, raw_user_meta_data)
select gen_random_uuid(), who || '@example.test', jsonb_build_object('name', initcap(who))
from unnest(array['gm', 'player', 'player2', 'outsider', 'guesser', 'latecomer']) who;
insert into t.ids select split_part(email, '@', 1), id::text from auth.users;

-- Each check below is one statement, so it sees what the earlier ones wrote.

-- Campaign creation and invitations.
select t.keep('camp', 'gm', $q$insert into campaigns (id, name, gm, invite, state, created_at)
  values ('00000000-0000-4000-8000-000000000001', 'Les Brumes', {outsider}, 'zzzzzz', '{"setup":{}}', '2001-01-01')
  returning id$q$);
select t.keep('code', 'postgres', 'select invite from campaigns where id = {camp}');
select t.keep('camp2', 'outsider', $q$insert into campaigns (name) values ('Autre') returning id$q$);
select t.keep('code2', 'postgres', 'select invite from campaigns where id = {camp2}');
select t.check('creation ignores the sent id, gm, invite and created_at', 'postgres',
  $q$select 1 from campaigns where id = {camp} and id <> '00000000-0000-4000-8000-000000000001' and gm = {gm}
     and invite ~ '^[abcdefghjkmnpqrstuvwxyz23456789]{6}$' and invite <> 'zzzzzz' and created_at > '2020-01-01'$q$, 'n=1');
select t.check('creation adds the gm member row and profile', 'postgres',
  $q$select 1 from members m join profiles p on p.id = m.user_id
     where m.campaign = {camp} and m.user_id = {gm} and m.role = 'gm' and p.name = 'Gm'$q$, 'n=1');
select t.check('invite codes differ between campaigns', 'postgres',
  'select 1 from campaigns where id = {camp2} and invite <> {code}', 'n=1');
select t.check('creation needs a session', 'anon', $q$insert into campaigns (name) values ('X')$q$, 'err:42501');
select t.check('name longer than 60 refused', 'gm', $q$insert into campaigns (name) values (repeat('x', 61))$q$, 'err:23514');
select t.check('join with the code in capitals', 'player', 'select 1 where join_campaign(upper({code})) = {camp}::text', 'n=1');
select t.check('join makes a player member with a profile', 'postgres',
  $q$select 1 from members m join profiles p on p.id = m.user_id
     where m.campaign = {camp} and m.user_id = {player} and m.role = 'player'$q$, 'n=1');
select t.check('join', 'player2', 'select 1 where join_campaign({code}) = {camp}::text', 'n=1');
select t.check('joining again keeps the role', 'gm', 'select 1 where join_campaign({code}) = {camp}::text', 'n=1');
select t.check('the gm is still gm', 'postgres', $q$select 1 from members where user_id = {gm} and role = 'gm'$q$, 'n=1');
select t.check('unknown code gives null', 'outsider', $q$select 1 where join_campaign('qqqqqq') is null$q$, 'n=1');
select t.check('empty code gives null', 'outsider', $q$select 1 where join_campaign('') is null$q$, 'n=1');
select t.check('join needs a session', 'anon', 'select join_campaign({code})', 'err:42501');
select t.check('ten wrong codes', 'guesser',
  $q$select 1 from generate_series(1, 10) g where join_campaign('bad' || g) is null$q$, 'n=10');
select t.check('after ten wrong codes even the right one is refused', 'guesser', 'select join_campaign({code})', 'err:P0001');
select t.check('the rate limit is per user', 'latecomer', 'select 1 where join_campaign({code}) = {camp}::text', 'n=1');
select t.check('members cannot be inserted directly', 'outsider',
  $q$insert into members (campaign, user_id, role) values ({camp}, {outsider}, 'gm')$q$, 'err:42501');

-- Profiles.
select t.check('profile insert forces the own id', 'guesser', $q$insert into profiles (id, name) values ({gm}, 'Intrus')$q$, 'n=1');
select t.check('the forged profile went to the caller', 'postgres',
  $q$select 1 from profiles where (id = {guesser} and name = 'Intrus') or (id = {gm} and name = 'Gm')$q$, 'n=2');
select t.check('a second own profile is refused', 'guesser', $q$insert into profiles (name) values ('Bis')$q$, 'err:23505');
select t.check('reads a profile sharing a campaign', 'player', 'select 1 from profiles where id = {gm}', 'n=1');
select t.check('reads no profile of strangers', 'outsider', 'select 1 from profiles where id = {gm}', 'n=0');
select t.check('reads own profile', 'outsider', 'select 1 from profiles where id = {outsider}', 'n=1');
select t.check('reads no profile', 'anon', 'select 1 from profiles', 'n=0');
select t.check('renames own profile', 'player', $q$update profiles set name = 'Pia' where id = {player}$q$, 'n=1');
select t.check('upserts own profile', 'player',
  $q$insert into profiles (id, name) values ({player}, 'Pia') on conflict (id) do update set name = excluded.name$q$, 'n=1');
select t.check('cannot rename another profile', 'player', $q$update profiles set name = 'X' where id = {gm}$q$, 'n=0');
select t.check('name longer than 30 refused', 'player', $q$update profiles set name = repeat('x', 31) where id = {player}$q$, 'err:23514');

-- Campaigns.
select t.check('reads the campaign', 'gm', 'select 1 from campaigns where id = {camp}', 'n=1');
select t.check('reads the campaign', 'player', 'select 1 from campaigns where id = {camp}', 'n=1');
select t.check('reads no campaign', 'outsider', 'select 1 from campaigns where id = {camp}', 'n=0');
select t.check('reads no campaign', 'anon', 'select 1 from campaigns', 'n=0');
select t.check('lobby list with embedded campaigns', 'player',
  $q$select m.role, c.name, c.state -> 'setup' from members m join campaigns c on c.id = m.campaign where m.user_id = {player}$q$, 'n=1');
select t.check('updates state and name', 'gm',
  $q$update campaigns set state = '{"theme":"nuit"}', name = 'Les Brumes II', updated_at = '2001-01-01' where id = {camp}$q$, 'n=1');
select t.check('updated_at is the server time', 'postgres', $q$select 1 from campaigns where id = {camp} and updated_at > '2020-01-01'$q$, 'n=1');
select t.check('cannot update', 'player', $q$update campaigns set name = 'X' where id = {camp}$q$, 'n=0');
select t.check('cannot update', 'outsider', $q$update campaigns set name = 'X' where id = {camp}$q$, 'n=0');
select t.check('cannot update', 'anon', $q$update campaigns set name = 'X'$q$, 'n=0');
select t.check('update keeps gm and id', 'gm', $q$update campaigns set gm = {outsider}, id = gen_random_uuid() where id = {camp}$q$, 'n=1');
select t.check('gm and id unchanged', 'postgres', 'select 1 from campaigns where id = {camp} and gm = {gm}', 'n=1');
-- Taking a code in use is refused like any write the row rules refuse: the answer tells nothing of other campaigns.
select t.check('cannot take another campaign''s code in capitals', 'gm', 'update campaigns set invite = upper({code2}) where id = {camp}', 'err:42501');
select t.check('cannot take another campaign''s code', 'gm', 'update campaigns set invite = {code2} where id = {camp}', 'err:42501');
select t.check('a code outside the alphabet is refused', 'gm', $q$update campaigns set invite = 'k7m2p1' where id = {camp}$q$, 'err:23514');
select t.check('a code of another length is refused', 'gm', $q$update campaigns set invite = 'k7m2pqr' where id = {camp}$q$, 'err:23514');
select t.check('cannot delete', 'player', 'delete from campaigns where id = {camp}', 'n=0');
select t.check('cannot delete', 'outsider', 'delete from campaigns where id = {camp}', 'n=0');

-- Members.
select t.check('reads the campaign''s members', 'gm', 'select 1 from members where campaign = {camp}', 'n=4');
select t.check('reads the campaign''s members', 'player', 'select 1 from members where campaign = {camp}', 'n=4');
select t.check('reads the members'' names', 'player', 'select p.name from members m join profiles p on p.id = m.user_id where m.campaign = {camp}', 'n=4');
select t.check('reads no members', 'outsider', 'select 1 from members where campaign = {camp}', 'n=0');
select t.check('reads own rows only', 'outsider', 'select 1 from members', 'n=1');
select t.check('reads no members', 'anon', 'select 1 from members', 'n=0');
select t.check('cannot remove a player', 'player', 'delete from members where user_id = {player2}', 'n=0');
select t.check('cannot change a role', 'player', $q$update members set role = 'gm' where user_id = {player}$q$, 'n=0');
select t.check('cannot remove the gm row', 'gm', 'delete from members where campaign = {camp} and user_id = {gm}', 'n=0');

-- Messages.
select t.keep('m1', 'player', $q$insert into messages (id, campaign, author, data) values (999999, {camp}, {gm}, '{"t":1}') returning id$q$);
select t.keep('m2', 'player', $q$insert into messages (campaign, data, to_users) values ({camp}, '{"t":2}', array[{player2}]::uuid[]) returning id$q$);
select t.keep('m3', 'gm', $q$insert into messages (campaign, data, to_users) values ({camp}, '{"t":3}', array[{player}]::uuid[]) returning id$q$);
select t.check('insert ignores the sent id and author', 'postgres', 'select 1 from messages where id = {m1} and id <> 999999 and author = {player}', 'n=1');
select t.check('reads public lines and whispers to or from self', 'gm', 'select 1 from messages where campaign = {camp}', 'n=2');
select t.check('reads public lines and whispers to or from self', 'player', 'select 1 from messages where campaign = {camp}', 'n=3');
select t.check('reads public lines and whispers to or from self', 'player2', 'select 1 from messages where campaign = {camp}', 'n=2');
select t.check('reads no lines', 'outsider', 'select 1 from messages', 'n=0');
select t.check('reads no lines', 'anon', 'select 1 from messages', 'n=0');
select t.check('cannot post in another campaign', 'outsider', $q$insert into messages (campaign, data) values ({camp}, '{}')$q$, 'err:42501');
select t.check('cannot post', 'anon', $q$insert into messages (campaign, data) values ({camp}, '{}')$q$, 'err:42501');
select t.check('cannot edit a line', 'player', $q$update messages set data = '{}' where id = {m1}$q$, 'n=0');
select t.check('cannot delete another''s line', 'player2', 'delete from messages where id = {m1}', 'n=0');
select t.check('cannot delete lines', 'outsider', 'delete from messages', 'n=0');
select t.check('deletes own line', 'player', 'delete from messages where id = {m1}', 'n=1');

-- Spectators.
select t.check('sets the watch key', 'gm', $q$update campaigns set watch_key = 'wk-4f1c9e' where id = {camp}$q$, 'n=1');
select t.check('an empty watch key elsewhere', 'postgres', $q$update campaigns set watch_key = '' where id = {camp2}$q$, 'n=1');
select t.check('150 more public lines', 'postgres',
  $q$insert into messages (campaign, author, data) select {camp}, {gm}, jsonb_build_object('t', g) from generate_series(1, 160) g$q$, 'n=160');
select t.check('reads the watch key', 'gm', $q$select watch_key from campaigns where id = {camp} and watch_key = 'wk-4f1c9e'$q$, 'n=1');
select t.check('spectate with the key', 'anon', $q$select id, name, state from spectate('wk-4f1c9e') where id = {camp} and state ->> 'theme' = 'nuit'$q$, 'n=1');
select t.check('spectate with a wrong key', 'anon', $q$select * from spectate('wk-nope')$q$, 'n=0');
select t.check('spectate never matches an empty key', 'anon', $q$select * from spectate('')$q$, 'n=0');
select t.check('spectate without a key', 'anon', 'select * from spectate(null)', 'n=0');
select t.check('spectator lines: public only, at most 150', 'anon', $q$select id, data, created_at from spectate_messages('wk-4f1c9e')$q$, 'n=150');
select t.check('spectator lines newest first', 'postgres',
  $q$select 1 where (select array_agg(id) from spectate_messages('wk-4f1c9e'))
     = (select array_agg(id order by id desc) from (select id from messages where campaign = {camp} and to_users is null order by id desc limit 150) x)$q$, 'n=1');
select t.check('spectator lines without a key', 'anon', $q$select * from spectate_messages('')$q$, 'n=0');
select t.check('spectator lines name their author', 'anon',
  $q$select 1 from spectate_messages('wk-4f1c9e') where author = {gm} and author_name = 'Gm'$q$, 'n=150');

-- The gm clears the chat: every line he reads goes.
select t.check('clears the campaign''s lines', 'gm', 'delete from messages where campaign = {camp}', 'n=161');

-- Secrets.
select t.check('upserts the secret state', 'gm',
  $q$insert into campaign_secrets (campaign, state) values ({camp}, '{"v":1}') on conflict (campaign) do update set state = excluded.state$q$, 'n=1');
select t.check('upserts the secret state again', 'gm',
  $q$insert into campaign_secrets (campaign, state) values ({camp}, '{"v":2}') on conflict (campaign) do update set state = excluded.state$q$, 'n=1');
select t.check('reads the secret state', 'gm', $q$select 1 from campaign_secrets where campaign = {camp} and state ->> 'v' = '2'$q$, 'n=1');
select t.check('reads no secret state', 'player', 'select 1 from campaign_secrets', 'n=0');
select t.check('cannot write the secret state', 'player', $q$insert into campaign_secrets (campaign, state) values ({camp}, '{}')$q$, 'err:42501');
select t.check('cannot overwrite the secret state', 'player', $q$update campaign_secrets set state = '{}'$q$, 'n=0');
select t.check('reads no secret state', 'outsider', 'select 1 from campaign_secrets', 'n=0');
select t.check('reads no secret state', 'anon', 'select 1 from campaign_secrets', 'n=0');

-- Journal.
select t.keep('j_gm_all', 'gm', $q$insert into journal (campaign, title, body, visibility) values ({camp}, 'Carte', '', 'all') returning id$q$);
select t.keep('j_gm_me', 'gm', $q$insert into journal (campaign, title, body, visibility) values ({camp}, 'Secret', '', 'me') returning id$q$);
select t.keep('j_pl_gm', 'player', $q$insert into journal (id, author, campaign, title, visibility) values (gen_random_uuid(), {gm}, {camp}, 'Au MJ', 'gm') returning id$q$);
select t.keep('j_pl_me', 'player', $q$insert into journal (campaign, title, visibility) values ({camp}, 'Moi', 'me') returning id$q$);
select t.keep('j_pl_all', 'player', $q$insert into journal (campaign, title, visibility) values ({camp}, 'Tous', 'all') returning id$q$);
select t.check('insert forces the author', 'postgres', 'select 1 from journal where id = {j_pl_gm} and author = {player}', 'n=1');
select t.check('reads all, own and gm entries', 'gm', 'select 1 from journal where campaign = {camp}', 'n=4');
select t.check('reads all and own entries', 'player', 'select 1 from journal where campaign = {camp}', 'n=4');
select t.check('reads all entries only', 'player2', 'select 1 from journal where campaign = {camp}', 'n=2');
select t.check('reads no entries', 'outsider', 'select 1 from journal', 'n=0');
select t.check('reads no entries', 'anon', 'select 1 from journal', 'n=0');
select t.check('cannot write in another campaign', 'outsider', $q$insert into journal (campaign, title) values ({camp}, 'x')$q$, 'err:42501');
select t.check('title longer than 120 refused', 'player', $q$insert into journal (campaign, title) values ({camp}, repeat('x', 121))$q$, 'err:23514');
select t.check('unknown visibility refused', 'player', $q$insert into journal (campaign, title, visibility) values ({camp}, 'x', 'tous')$q$, 'err:23514');
select t.check('cannot update the gm''s entry', 'player', $q$update journal set title = 'x' where id = {j_gm_all}$q$, 'n=0');
select t.check('updates a player''s public entry, keeping its author', 'gm', $q$update journal set title = 'Relu', author = {gm} where id = {j_pl_all}$q$, 'n=1');
select t.check('author kept', 'postgres', 'select 1 from journal where id = {j_pl_all} and author = {player}', 'n=1');
select t.check('cannot update a player''s private entry', 'gm', $q$update journal set title = 'x' where id = {j_pl_me}$q$, 'n=0');
select t.check('cannot delete a player''s private entry', 'gm', 'delete from journal where id = {j_pl_me}', 'n=0');
select t.check('cannot delete another''s entry', 'player2', 'delete from journal where id = {j_pl_all}', 'n=0');
select t.check('deletes an entry addressed to him', 'gm', 'delete from journal where id = {j_pl_gm}', 'n=1');
select t.check('deletes own entry', 'player', 'delete from journal where id = {j_pl_me}', 'n=1');

-- Player tokens.
select t.check('upserts an own token', 'player',
  $q$insert into player_tokens (campaign, token_id, data, updated_at) values ({camp}, 1, '{}', '2001-01-01')
     on conflict (campaign, token_id) do update set data = excluded.data, updated_at = excluded.updated_at$q$, 'n=1');
select t.check('upserts it again', 'player',
  $q$insert into player_tokens (campaign, token_id, data) values ({camp}, 1, '{"x":2}')
     on conflict (campaign, token_id) do update set data = excluded.data$q$, 'n=1');
select t.check('insert forces the owner', 'player', $q$insert into player_tokens (campaign, token_id, owner, data) values ({camp}, 4, {gm}, '{}')$q$, 'n=1');
select t.check('owner and time are the server''s', 'postgres',
  $q$select 1 from player_tokens where campaign = {camp} and owner = {player} and updated_at > '2020-01-01'$q$, 'n=2');
select t.check('cannot overwrite another''s token', 'player2',
  $q$insert into player_tokens (campaign, token_id, data) values ({camp}, 1, '{}')
     on conflict (campaign, token_id) do update set data = excluded.data$q$, 'err:42501');
select t.check('upserts an own token', 'player2', $q$insert into player_tokens (campaign, token_id, data) values ({camp}, 2, '{}')$q$, 'n=1');
select t.check('cannot write in another campaign', 'outsider', $q$insert into player_tokens (campaign, token_id, data) values ({camp}, 3, '{}')$q$, 'err:42501');
select t.check('cannot write', 'anon', $q$insert into player_tokens (campaign, token_id, data) values ({camp}, 3, '{}')$q$, 'err:42501');
select t.check('reads own tokens', 'player', 'select 1 from player_tokens where campaign = {camp}', 'n=2');
select t.check('reads own tokens', 'player2', 'select 1 from player_tokens where campaign = {camp}', 'n=1');
select t.check('reads the campaign''s tokens', 'gm', 'select 1 from player_tokens where campaign = {camp}', 'n=3');
select t.check('reads no tokens', 'outsider', 'select 1 from player_tokens', 'n=0');
select t.check('reads no tokens', 'anon', 'select 1 from player_tokens', 'n=0');
select t.check('cannot delete tokens', 'player', 'delete from player_tokens where campaign = {camp}', 'n=0');
select t.check('deletes a token up to a time', 'gm',
  'delete from player_tokens where campaign = {camp} and token_id = 2 and updated_at <= now()', 'n=1');

-- Versions.
select t.check('saves a version', 'gm', $q$insert into campaign_backups (id, campaign, state, label) values (5, {camp}, '{}', 'auto')$q$, 'n=1');
select t.check('saves another version', 'gm', $q$insert into campaign_backups (campaign, state, label) values ({camp}, '{}', 'auto')$q$, 'n=1');
select t.check('lists versions', 'gm', 'select id from campaign_backups where campaign = {camp} order by id desc offset 1 limit 1', 'n=1');
select t.check('cannot save a version', 'player', $q$insert into campaign_backups (campaign, state) values ({camp}, '{}')$q$, 'err:42501');
select t.check('reads no versions', 'player', 'select 1 from campaign_backups', 'n=0');
select t.check('reads no versions', 'outsider', 'select 1 from campaign_backups', 'n=0');
select t.check('reads no versions', 'anon', 'select 1 from campaign_backups', 'n=0');
select t.check('cannot prune versions', 'player', 'delete from campaign_backups', 'n=0');
select t.check('prunes older versions', 'gm',
  'delete from campaign_backups where campaign = {camp} and id < (select max(id) from campaign_backups where campaign = {camp})', 'n=1');

-- Library.
select t.keep('lib_gm', 'gm', $q$insert into library (kind, name, data) values ('map', 'Crypte', '{}') returning id$q$);
select t.check('adds to own library, owner forced', 'player', $q$insert into library (owner, kind, name, data) values ({gm}, 'char', 'Elya', '{}')$q$, 'n=1');
select t.check('reads own library', 'player', $q$select 1 from library where name = 'Elya'$q$, 'n=1');
select t.check('reads own library only', 'gm', 'select 1 from library', 'n=1');
select t.check('reads no library', 'anon', 'select 1 from library', 'n=0');
select t.check('cannot delete another''s entry', 'player', 'delete from library where id = {lib_gm}', 'n=0');
select t.check('unknown kind refused', 'player', $q$insert into library (kind, name, data) values ('pnj', 'x', '{}')$q$, 'err:23514');
select t.check('cannot add', 'anon', $q$insert into library (kind, name, data) values ('map', 'x', '{}')$q$, 'err:42501');
select t.check('deletes own entry', 'gm', 'delete from library where id = {lib_gm}', 'n=1');

-- Channel authorization (realtime reads and writes realtime.messages with the topic set).
insert into realtime.messages (topic, extension, event, payload)
select 'camp:' || v, 'broadcast', 'hello', '{}' from t.ids where k = 'camp';
select t.keep('topic', 'postgres', $q$select 'camp:' || {camp}$q$);
select t.check('members may listen', 'gm', 'select 1 from realtime.messages where topic = {topic}', 'n=1', (select v from t.ids where k = 'topic'));
select t.check('members may listen', 'player', 'select 1 from realtime.messages where topic = {topic}', 'n=1', (select v from t.ids where k = 'topic'));
-- A direct broadcast carries no sender: only the game master's are let through.
select t.check('the game master may broadcast', 'gm',
  $q$insert into realtime.messages (topic, extension, event, payload) values ({topic}, 'broadcast', 'state', '{}')$q$, 'n=1', (select v from t.ids where k = 'topic'));
select t.check('players may not broadcast directly', 'player',
  $q$insert into realtime.messages (topic, extension, event, payload) values ({topic}, 'broadcast', 'mv', '{}')$q$, 'err:42501', (select v from t.ids where k = 'topic'));
select t.check('members may track presence', 'player',
  $q$insert into realtime.messages (topic, extension, payload) values ({topic}, 'presence', '{}')$q$, 'n=1', (select v from t.ids where k = 'topic'));
select t.check('non-members may not listen', 'outsider', 'select 1 from realtime.messages', 'n=0', (select v from t.ids where k = 'topic'));
select t.check('non-members may not send', 'outsider',
  $q$insert into realtime.messages (topic, extension, event, payload) values ({topic}, 'broadcast', 'mv', '{}')$q$, 'err:42501', (select v from t.ids where k = 'topic'));
select t.check('anon may not listen', 'anon', 'select 1 from realtime.messages', 'n=0', (select v from t.ids where k = 'topic'));
select t.check('anon may not send', 'anon',
  $q$insert into realtime.messages (topic, extension, event, payload) values ({topic}, 'broadcast', 'mv', '{}')$q$, 'err:42501', (select v from t.ids where k = 'topic'));
select t.check('other topics are closed', 'player', 'select 1 from realtime.messages', 'n=0', 'lobby');
select t.check('the feeds publish messages and player tokens', 'postgres',
  $q$select 1 from pg_publication_tables where pubname = 'supabase_realtime' and schemaname = 'public'
     and tablename in ('messages', 'player_tokens')$q$, 'n=2');

-- Bucket assets.
select t.check('the bucket is public', 'postgres', $q$select 1 from storage.buckets where id = 'assets' and public$q$, 'n=1');
select t.check('uploads into the campaign', 'player', $q$insert into storage.objects (bucket_id, name) values ('assets', {camp} || '/pt-1.png')$q$, 'n=1');
select t.check('uploads into the campaign', 'gm', $q$insert into storage.objects (bucket_id, name) values ('assets', {camp} || '/map:2_a.webp')$q$, 'n=1');
select t.check('cannot upload into another campaign', 'outsider', $q$insert into storage.objects (bucket_id, name) values ('assets', {camp} || '/x.png')$q$, 'err:42501');
select t.check('cannot upload', 'anon', $q$insert into storage.objects (bucket_id, name) values ('assets', {camp} || '/x.png')$q$, 'err:42501');
select t.check('key with ".." refused', 'player', $q$insert into storage.objects (bucket_id, name) values ('assets', {camp} || '/a..png')$q$, 'err:42501');
select t.check('key with a sub-folder refused', 'player', $q$insert into storage.objects (bucket_id, name) values ('assets', {camp} || '/a/b.png')$q$, 'err:42501');
select t.check('key with a blank refused', 'player', $q$insert into storage.objects (bucket_id, name) values ('assets', {camp} || '/a b.png')$q$, 'err:42501');
select t.check('cannot replace another''s upload', 'player2', $q$update storage.objects set metadata = '{}' where name = {camp} || '/pt-1.png'$q$, 'n=0');
select t.check('replaces own upload', 'player', $q$update storage.objects set metadata = '{}' where name = {camp} || '/pt-1.png'$q$, 'n=1');
select t.check('replaces a player''s upload', 'gm', $q$update storage.objects set metadata = '{}' where name = {camp} || '/pt-1.png'$q$, 'n=1');
select t.check('cannot delete uploads', 'player', 'delete from storage.objects', 'n=0');
select t.check('cannot delete uploads', 'gm', 'delete from storage.objects', 'n=0');

-- Removing a member and deleting the campaign.
select t.check('removes a player', 'gm', 'delete from members where campaign = {camp} and user_id = {player2}', 'n=1');
select t.check('a removed player reads no campaign', 'player2', 'select 1 from campaigns where id = {camp}', 'n=0');
select t.check('a removed player may not listen', 'player2', 'select 1 from realtime.messages', 'n=0', (select v from t.ids where k = 'topic'));
select t.check('a removed player cannot post', 'player2', $q$insert into messages (campaign, data) values ({camp}, '{}')$q$, 'err:42501');
select t.check('changes the invitation code', 'gm', $q$update campaigns set invite = 'K7M2PQ' where id = {camp}$q$, 'n=1');
select t.check('the new code is kept in lower case', 'postgres', $q$select 1 from campaigns where id = {camp} and invite = 'k7m2pq'$q$, 'n=1');
select t.check('the old code no longer joins', 'player2', 'select 1 where join_campaign({code}) is null', 'n=1');
select t.check('the new code joins', 'player2', $q$select 1 where join_campaign('K7M2PQ') = {camp}::text$q$, 'n=1');
select t.check('deletes the campaign', 'gm', 'delete from campaigns where id = {camp}', 'n=1');
select t.check('deletion removes the dependent rows', 'postgres',
  $q$select 1 from (select campaign from members union all select campaign from messages
     union all select campaign from player_tokens union all select campaign from campaign_secrets
     union all select campaign from campaign_backups union all select campaign from journal) x where campaign = {camp}$q$, 'n=0');
select t.check('deletion keeps the bucket files', 'postgres', $q$select 1 from storage.objects where name like {camp} || '/%'$q$, 'n=2');
