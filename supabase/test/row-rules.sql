-- Runs the shared row-rule cases (row-rules.json, passed as the variable cases) against
-- the server scripts, after helpers.sql. Each case becomes one statement run as its user;
-- the same cases run against the self-hosted server with the real client.
insert into auth.users (id, email, raw_user_meta_data)
select gen_random_uuid(), 'rules-' || who || '@example.test', jsonb_build_object('name', initcap(who))
from jsonb_array_elements_text((:'cases')::jsonb -> 'users') who;
insert into t.ids select substr(split_part(email, '@', 1), 7), id::text from auth.users where email like 'rules-%';

-- "col::text = 'value'" for each entry of a filter (values are compared as text, as the REST API sends them).
create function t.where_sql(filter jsonb) returns text language sql as $$
  select coalesce(string_agg(format('%I::text = %L', key, value #>> '{}'), ' and '), 'true')
  from jsonb_each(filter)
$$;

-- The columns of a row, and the same columns read from the row as the table's types.
create function t.columns(row_values jsonb) returns text language sql as $$
  select string_agg(format('%I', key), ', ') from jsonb_object_keys(row_values) key
$$;
create function t.typed(tbl text, row_values jsonb) returns text language sql as $$
  select format('select %s from jsonb_populate_record(null::public.%I, %L::jsonb)', t.columns(row_values), tbl, row_values)
$$;

create function t.primary_key(tbl text) returns text language sql as $$
  select string_agg(format('%I', a.attname), ', ' order by a.attnum)
  from pg_index i join pg_attribute a on a.attrelid = i.indrelid and a.attnum = any (i.indkey)
  where i.indrelid = format('public.%I', tbl)::regclass and i.indisprimary
$$;

-- The statement of one case, as the REST API would run it.
create function t.case_sql(c jsonb) returns text language plpgsql as $$
declare
  tbl text := c ->> 'table';
  keep_column text := (select value from jsonb_each_text(c -> 'keep') limit 1);
begin
  case c ->> 'op'
    when 'select' then
      return format('select %s from public.%I where %s',
                    coalesce(quote_ident(keep_column), '1'), tbl, t.where_sql(c -> 'filter'));
    when 'insert', 'upsert' then
      return format('insert into public.%I (%s) %s', tbl, t.columns(c -> 'row'), t.typed(tbl, c -> 'row'))
        || case when c ->> 'op' = 'upsert' then
             format(' on conflict (%s) do update set %s', t.primary_key(tbl),
                    (select string_agg(format('%I = excluded.%I', key, key), ', ') from jsonb_object_keys(c -> 'row') key))
           else '' end
        || coalesce(' returning ' || quote_ident(keep_column), '');
    when 'update' then
      return format('update public.%I set (%s) = (%s) where %s',
                    tbl, t.columns(c -> 'set'), t.typed(tbl, c -> 'set'), t.where_sql(c -> 'filter'));
    when 'delete' then
      return format('delete from public.%I where %s', tbl, t.where_sql(c -> 'filter'));
    when 'rpc' then
      return format('select 1 where (select public.%I(%s))::text is not distinct from %L',
                    c ->> 'name',
                    (select string_agg(format('%I => %L', key, value), ', ') from jsonb_each_text(c -> 'args')),
                    c ->> 'returns');
  end case;
end $$;

create function t.run_cases(cases jsonb) returns setof text language plpgsql as $$
declare
  c jsonb;
  entry record;
  stmt text;
  label text;
  expected text;
begin
  for c in select value from jsonb_array_elements(cases) loop
    -- {name} becomes the id or the value kept under that name.
    for entry in select k, v from t.ids loop
      c := replace(c::text, '{' || entry.k || '}', entry.v)::jsonb;
    end loop;
    stmt := t.case_sql(c);
    label := coalesce(c ->> 'name', (c ->> 'op') || ' ' || (c ->> 'table')) || ' '
             || coalesce(c -> 'filter', c -> 'row', c -> 'args', '{}')::text;
    if c ? 'keep' then
      return next t.keep((select key from jsonb_each_text(c -> 'keep') limit 1), c ->> 'who', stmt);
      continue;
    end if;
    expected := case when c ->> 'op' = 'rpc' then 'n=1'
                     when jsonb_typeof(c -> 'expect') = 'string' then 'err:' || (c ->> 'expect')
                     else 'n=' || coalesce(c ->> 'expect', '1') end;
    return next t.check(label, c ->> 'who', stmt, expected);
  end loop;
end $$;

select t.run_cases((:'cases')::jsonb -> 'cases');
