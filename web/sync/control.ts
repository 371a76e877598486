// Which tokens this participant may move: a player only his own and those he shares.
import type { Token } from '../model/token';
import { ownsToken } from '../core/helpers';
import { session } from '../core/session';

export function canControl(token: Token): boolean {
  return session.role !== 'player' || ownsToken(token);
}
