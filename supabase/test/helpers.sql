-- Helpers of the checks: each runs one statement as one of the users kept in t.ids
-- (or as anon, or as postgres for looking behind the row rules). Loaded afresh before
-- each list of checks.
\set ON_ERROR_STOP 1
set client_min_messages = warning;
drop schema if exists t cascade;
create schema t;
create table t.ids (k text primary key, v text);

-- Runs stmt as who; 'n=<rows>' or 'err:<sqlstate>'. Writes get "returning 1" so that
-- their rows are counted like those of a select.
create function t.run_as(who text, stmt text, topic text default null) returns text
language plpgsql as $$
declare
  sql text := stmt;
  entry record;
  n bigint;
  result text;
begin
  for entry in select k, v from t.ids loop
    sql := replace(sql, '{' || entry.k || '}', quote_literal(entry.v));
  end loop;
  if sql !~* '^\s*(select|with)' then sql := sql || ' returning 1'; end if;
  perform set_config('realtime.topic', coalesce(topic, ''), true);
  if who = 'anon' then
    perform set_config('request.jwt.claim.sub', '', true);
    perform set_config('role', 'anon', true);
  elsif who <> 'postgres' then
    perform set_config('request.jwt.claim.sub', (select v from t.ids where k = who), true);
    perform set_config('role', 'authenticated', true);
  end if;
  begin
    execute format('with q as (%s) select count(*) from q', sql) into n;
    result := 'n=' || n;
  exception when others then
    result := 'err:' || sqlstate || ' ' || sqlerrm;
  end;
  perform set_config('role', 'none', true);
  perform set_config('request.jwt.claim.sub', '', true);
  return result;
end $$;

create function t.check(label text, who text, stmt text, expected text, topic text default null)
returns text language plpgsql as $$
declare got text := t.run_as(who, stmt, topic);
begin
  if got = expected or (expected like 'err:%' and got like expected || ' %') then
    return 'ok ' || who || ': ' || label;
  end if;
  return 'FAIL ' || who || ': ' || label || ' (expected ' || expected || ', got ' || got || ')';
end $$;

-- Runs a statement returning one value as who and keeps that value under k.
create function t.keep(k text, who text, stmt text) returns text
language plpgsql as $$
declare
  sql text := stmt;
  entry record;
  value text;
begin
  for entry in select i.k, i.v from t.ids i loop
    sql := replace(sql, '{' || entry.k || '}', quote_literal(entry.v));
  end loop;
  if who <> 'postgres' then
    perform set_config('request.jwt.claim.sub', (select v from t.ids where t.ids.k = who), true);
    perform set_config('role', 'authenticated', true);
  end if;
  execute sql into value;
  perform set_config('role', 'none', true);
  insert into t.ids values (k, value);
  return 'ok ' || who || ': keeps ' || k;
exception when others then
  perform set_config('role', 'none', true);
  return 'FAIL ' || who || ': keeps ' || k || ' (' || sqlstate || ' ' || sqlerrm || ')';
end $$;
