import type { SupabaseClient } from '@supabase/supabase-js';
import { beforeAll, describe, expect, it } from 'vitest';
import table from '../../supabase/test/row-rules.json';
import { newClient, newUser } from './clients';

// The same cases run against the hosted scripts on PostgreSQL (supabase/test/row-rules.sql).
interface Case {
  who: string;
  op: 'select' | 'insert' | 'upsert' | 'update' | 'delete' | 'rpc';
  table?: string;
  name?: string;
  filter?: Record<string, unknown>;
  row?: Record<string, unknown>;
  set?: Record<string, unknown>;
  args?: Record<string, unknown>;
  keep?: Record<string, string>;
  returns?: unknown;
  expect?: number | string;
}

const values: Record<string, string> = {};
const clients: Record<string, SupabaseClient> = {};

// Replaces {name} in every string of a value with the id or kept value it stands for.
function fill<T>(value: T): T {
  return JSON.parse(JSON.stringify(value).replace(/\{(\w+)\}/g, (whole, name: string) => values[name] ?? whole));
}

function label(c: Case): string {
  const what = c.op === 'rpc' ? c.name : `${c.op} ${c.table}`;
  const detail = JSON.stringify(c.filter ?? c.row ?? c.args ?? {});
  return `${c.who}: ${what} ${detail}`;
}

// What one case gives: rows read or written, or the error code.
async function run(c: Case): Promise<number | string | unknown> {
  const client = clients[c.who];
  if (c.op === 'rpc') {
    const { data, error } = await client.rpc(c.name!, fill(c.args));
    return error ? error.code : data;
  }
  const from = client.from(c.table!);
  if (c.op === 'select') {
    if (c.keep) {
      const [[name, column]] = Object.entries(c.keep);
      const { data, error } = await from.select(column).match(fill(c.filter!)).single();
      if (error) return error.code;
      values[name] = (data as unknown as Record<string, string>)[column];
      return 1;
    }
    const { data, error } = await from.select('*').match(fill(c.filter!));
    return error ? error.code : data!.length;
  }
  if (c.op === 'insert' || c.op === 'upsert') {
    const write = c.op === 'insert' ? from.insert(fill(c.row!)) : from.upsert(fill(c.row!));
    if (c.keep) {
      const [[name, column]] = Object.entries(c.keep);
      const { data, error } = await write.select(column).single();
      if (error) return error.code;
      values[name] = (data as unknown as Record<string, string>)[column];
      return 1;
    }
    const { error } = await write;
    return error ? error.code : 1;
  }
  const query = c.op === 'update' ? from.update(fill(c.set!)) : from.delete();
  const { data, error } = await query.match(fill(c.filter!)).select();
  return error ? error.code : data!.length;
}

describe('shared row-rule cases', () => {
  beforeAll(async () => {
    for (const who of table.users) {
      const user = await newUser(who);
      clients[who] = user.client;
      values[who] = user.id;
    }
    clients.anon = newClient();
  });

  for (const c of table.cases as Case[]) {
    it(label(c), async () => {
      const got = await run(c);
      if (c.op === 'rpc') expect(got).toEqual(fill(c.returns));
      else expect(got).toEqual(c.expect ?? 1);
    });
  }
});
